#include "calibration/element_choices.h"

#include <algorithm>
#include <stdexcept>

#include "common/run_state.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
namespace cal_rows = frame::calibration_rows;

namespace {

using sheet::Sheet;

std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

long long lastElementColumn() { return run().IsotopeNum + 4; }

// The last column that the "all elements" actions clear: column CA, or the
// last element column where more than 75 isotopes are measured.
long long lastClearedColumn() { return std::max<long long>(79, lastElementColumn()); }

// First rows of blocks 2 (obtained values in use) and 3 (given values in use).
long long obtainedUsedRow() { return cal_rows::kFirstStandardRow + 2 * (run().CaliStdAnalysisNum + 2); }
long long givenUsedRow() { return cal_rows::kFirstStandardRow + 3 * (run().CaliStdAnalysisNum + 2); }

// The rows the "every analysis" actions write: the standard rows and, with a
// blank point, the empty row below them.
long long firstFlagRow() { return run().CaliUseFlagRow; }
long long lastFlagRow() {
  const RunState& rs = run();
  return rs.CaliUseFlagRow + rs.BlankNum + rs.CaliStdAnalysisNum - 1;
}

Variant flagValue(const std::string& text) { return text.empty() ? Variant() : Variant(text); }

void checkColumn(long long col) {
  if (col < 5 || col > lastElementColumn())
    throw std::out_of_range("column " + std::to_string(col) + " is not an element column");
}

}  // namespace

// ---------------------------------------------------------------- modes

std::string SimpleFitSlopeFormula(long long c) {
  const long long o = obtainedUsedRow(), g = givenUsedRow(), M = run().CaliStdAnalysisNum;
  return fx("=SLOPE(R{}C{}:R{}C{},R{}C{}:R{}C{})", g, c, g + M, c, o, c, o + M, c);
}

std::string SimpleFitInterceptFormula(long long c) {
  const long long o = obtainedUsedRow(), g = givenUsedRow(), M = run().CaliStdAnalysisNum;
  return fx("=INTERCEPT(R{}C{}:R{}C{},R{}C{}:R{}C{})", g, c, g + M, c, o, c, o + M, c);
}

std::string ContentWeightedSlopeFormula(long long c) {
  return fx("=R{}C{}", num(run().CaliWeightedAveSlopeRow), c);
}

std::string ContentWeightedInterceptFormula(long long c) {
  const RunState& rs = run();
  return fx("=IF(R{}C1=\"Normal\",IF(R{}C{}=\"I0\",0,R{}C{}-R{}C{}*R{}C{}),0)", num(rs.CaliObtainedOffsetRow),
            cal_rows::kZeroInterceptRow, c, num(rs.CaliAveGivenRow), c, num(rs.CaliAveObtainedRow), c,
            num(rs.CaliSlopeRow), c);
}

void ApplyCalibrationMode(CalibrationMode mode, long long col, const TypedFit& typed, bool allElements) {
  if (mode == CalibrationMode::Unchanged) return;
  const RunState& rs = run();
  Sheet& cal = calculationSheet("Calibration");
  const long long slope = num(rs.CaliSlopeRow), intercept = num(rs.CaliInterceptRow);
  switch (mode) {
    case CalibrationMode::Typed:
      checkColumn(col);
      cal.setValue(i32(slope), i32(col), typed.slope);
      cal.setValue(i32(intercept), i32(col), typed.intercept);
      break;
    case CalibrationMode::SimpleLinearFit:
      checkColumn(col);
      cal.setFormula(i32(slope), i32(col), SimpleFitSlopeFormula(col));
      cal.setFormula(i32(intercept), i32(col), SimpleFitInterceptFormula(col));
      break;
    case CalibrationMode::NoCalibration:
      if (allElements) {
        putValue(cal, slope, 5, slope, lastElementColumn(), Variant(1.0));
        putValue(cal, intercept, 5, intercept, lastElementColumn(), Variant(0.0));
      } else {
        checkColumn(col);
        cal.setValue(i32(slope), i32(col), Variant(1.0));
        cal.setValue(i32(intercept), i32(col), Variant(0.0));
      }
      break;
    case CalibrationMode::ContentWeighted:
      checkColumn(col);
      cal.setFormula(i32(slope), i32(col), ContentWeightedSlopeFormula(col));
      cal.setFormula(i32(intercept), i32(col), ContentWeightedInterceptFormula(col));
      break;
    case CalibrationMode::Unchanged: break;
  }
}

// ---------------------------------------------------------------- standards in use

long long UseFlagRow(long long stdIndex) { return run().CaliUseFlagRow + stdIndex - 1; }

std::string UseFlagText(long long row) {
  Sheet& cal = calculationSheet("Calibration");
  return variantText(cal.value(i32(row), 1)) + variantText(cal.value(i32(row), 3));
}

void ApplyStandardAction(StandardAction action, long long col, long long stdIndex, const std::string& material,
                         bool allElements) {
  if (action == StandardAction::None) return;
  Sheet& cal = calculationSheet("Calibration");
  const long long r0 = UseFlagRow(stdIndex);
  const long long first = firstFlagRow(), last = lastFlagRow();
  const auto needStandard = [&] {
    const long long M = run().CaliStdAnalysisNum;
    if (stdIndex < 1 || stdIndex > M)
      throw std::out_of_range("standard analysis " + std::to_string(stdIndex) + " is not one of the " +
                              std::to_string(M) + " standard analyses");
  };
  switch (action) {
    case StandardAction::RemoveFromElement:
      checkColumn(col);
      needStandard();
      cal.setValue(i32(r0), i32(col), Variant());
      break;
    case StandardAction::AddToElement:
      checkColumn(col);
      needStandard();
      cal.setValue(i32(r0), i32(col), flagValue(UseFlagText(r0)));
      break;
    case StandardAction::RemoveFromAllElements:
      needStandard();
      putValue(cal, r0, 5, r0, lastClearedColumn(), Variant());
      break;
    case StandardAction::AddAllToElement:
      checkColumn(col);
      for (long long r = first; r <= last; ++r) cal.setValue(i32(r), i32(col), flagValue(UseFlagText(r)));
      break;
    case StandardAction::RemoveMaterial:
      if (!allElements) checkColumn(col);
      for (long long r = first; r <= last; ++r) {
        if (!variantEquals(cal.value(i32(r), 3), Variant(material)) || material.empty()) continue;
        if (allElements)
          sheet::clear(cal.cells(i32(r), 5, i32(r), i32(lastClearedColumn())), sheet::ClearWhat::All);
        else
          sheet::clear(cal.cell(i32(r), i32(col)), sheet::ClearWhat::All);
      }
      break;
    case StandardAction::RecoverAll:
      for (long long r = first; r <= last; ++r)
        putValue(cal, r, 5, r, lastElementColumn(), flagValue(UseFlagText(r)));
      break;
    case StandardAction::None: break;
  }
}

// ---------------------------------------------------------------- time drift

namespace {
long long driftFlagRow() {
  const long long row = num(run().CalcDriftRow) + 1;
  if (row <= 1) throw ui::StatementFailure("the drift correction block has not been laid out");
  return row;
}
}  // namespace

void SetTimeDriftCorrection(long long col, bool on) {
  checkColumn(col);
  Sheet& calc = calculationSheet("Calculation");
  if (on)
    sheet::clear(calc.cell(i32(driftFlagRow()), i32(col)), sheet::ClearWhat::All);
  else
    calc.setValue(i32(driftFlagRow()), i32(col), Variant("NoQC"));
}

bool TimeDriftCorrectionOn(long long col) {
  return !variantEquals(calculationSheet("Calculation").value(i32(driftFlagRow()), i32(col)), Variant("NoQC"));
}

void SetTimeDriftCorrectionForAll(bool on) {
  const frame::RunGeometry g = frame::runGeometry();
  for (long long col = 5; col <= g.lastChannelCol(); ++col) SetTimeDriftCorrection(col, on);
}

std::vector<ShortDriftSpan> ShortDriftSpans() {
  std::vector<ShortDriftSpan> out;
  RunState& rs = run();
  if (rs.ProDataType != "LaserElementContent" || num(rs.CalcDriftRow) < 2) return out;
  const long long m = rs.QCElement.count;
  const frame::RunGeometry g = frame::runGeometry();
  if (m < 2 || g.N < 2 || g.calcQCListRow < 2) return out;
  Sheet& calc = calculationSheet("Calculation");
  std::vector<long long> qcs;
  for (long long i = 0; i < m; ++i) {
    const sheet::Value a = calc.value(i32(g.calcQCListRow + i), 1);
    if (a.isNumber()) qcs.push_back(static_cast<long long>(a.number()));
  }
  for (long long col = 5; col <= g.lastChannelCol(); ++col) {
    if (!TimeDriftCorrectionOn(col)) continue;
    long long first = 0, last = 0, count = 0;
    for (long long a : qcs) {
      const sheet::Value rate = calc.value(i32(a + 3), i32(col));
      if (a < 1 || a > g.N || !rate.isNumber() || !(rate.number() > 0)) continue;
      if (count++ == 0) first = a;
      last = a;
    }
    if (count >= 2 && 4 * (last - first) < g.N - 1) out.push_back({col, first, last});
  }
  return out;
}

// ---------------------------------------------------------------- matrix sum

std::string MatrixFactorFormula(long long col) {
  const auto c = static_cast<std::int32_t>(col);
  return "=INDEX(" + frame::referenceRef(frame::reference_rows::kMatrixForms, c) + ",MATCH(" +
         frame::cellR1C1(cal_rows::kFactorRow, frame::calibration_columns::kMatrixKey) + "," +
         frame::matrixFormKeysRef() + ",0))";
}

bool IsotopeInCalibration(long long col) {
  Sheet& cal = calculationSheet("Calibration");
  return cal.hasFormula(cal_rows::kFactorRow, i32(col)) || !variantIsBlank(cal.value(cal_rows::kFactorRow, i32(col)));
}

void RemoveIsotopeFromCalibration(long long col) {
  checkColumn(col);
  calculationSheet("Calibration").setValue(cal_rows::kFactorRow, i32(col), Variant());
}

void RestoreIsotopeToCalibration(long long col) {
  checkColumn(col);
  calculationSheet("Calibration").setFormula(cal_rows::kFactorRow, i32(col), MatrixFactorFormula(col));
}

}  // namespace peltrix::calibration
