/*
 * Writes the analyst's per-element choices from the calibration window into the workbook: the
 * slope and intercept mode of "Calibration", which standard analyses each element uses, the "NoQC"
 * time-drift flags of "Calculation", and whether an isotope takes part in the matrix factor. Each
 * action works on element columns 5 to n + 4 and checks the column with checkColumn, which throws
 * out_of_range, before writing. Row positions come from the RunGeometry in ChoiceSheets, so the
 * sheets must have been laid out for that geometry. ShortDriftSpans uses the span test from
 * drift_notices to find corrected columns whose QCs cover too little of the session.
 */
#include "calibration/element_choices.h"

#include <algorithm>
#include <stdexcept>

#include "calibration/drift_notices.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "calibration/workbook_sheets.h"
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

// Narrows sheet coordinates to the sheet's int32 indices, and the callers rely on rows and columns
// staying in range.
std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

// Element columns start at column 5 (E), so n isotopes occupy columns 5 to n + 4.
long long lastElementColumn(const ChoiceSheets& at) { return at.geometry.n + 4; }

// The last column that the "all elements" actions clear: column CA, or the
// last element column where more than 75 isotopes are measured.
long long lastClearedColumn(const ChoiceSheets& at) { return std::max<long long>(79, lastElementColumn(at)); }

// First rows of blocks 2 (obtained values in use) and 3 (given values in use).
long long obtainedUsedRow(const ChoiceSheets& at) { return cal_rows::kFirstStandardRow + 2 * (at.geometry.M + 2); }
// Each block takes M + 2 rows, so block k starts at k times (M + 2) below the first standard row.
// For example, with M = 5 block 3 starts 21 rows down.
long long givenUsedRow(const ChoiceSheets& at) { return cal_rows::kFirstStandardRow + 3 * (at.geometry.M + 2); }
// Rows first to first + M of column c: a block of the standards' values in use.
std::string usedValues(long long first, long long M, long long c) {
  const frame::ColPart column = frame::atCol(i32(c));
  // The range covers M + 1 rows, from first to first + M, in a single column.
  return frame::r1c1(frame::atRow(i32(first)), column, frame::atRow(i32(first + M)), column);
}

// The rows the "every analysis" actions write: the standard rows and, with a
// blank point, the empty row below them.
long long firstFlagRow(const ChoiceSheets& at) { return at.geometry.caliUseFlagRow; }
long long lastFlagRow(const ChoiceSheets& at) {
  // blanks is added to M standard rows. For example, with M = 5 and one blank point, six rows are
  // written, starting at the flag row.
  return at.geometry.caliUseFlagRow + at.blanks + at.geometry.M - 1;
}

// An empty flag text clears the cell instead of writing an empty string.
Variant flagValue(const std::string& text) { return text.empty() ? Variant() : Variant(text); }

void checkColumn(const ChoiceSheets& at, long long col) {
  if (col < 5 || col > lastElementColumn(at))
    throw std::out_of_range("column " + std::to_string(col) + " is not an element column");
}

}  // namespace

// ---------------------------------------------------------------- modes

std::string SimpleFitSlopeFormula(const ChoiceSheets& at, long long c) {
  const long long M = at.geometry.M;
  // SLOPE takes the given values as y and the obtained values as x, so the fit maps obtained
  // values onto given ones.
  return fx("=SLOPE({},{})", usedValues(givenUsedRow(at), M, c), usedValues(obtainedUsedRow(at), M, c));
}

std::string SimpleFitInterceptFormula(const ChoiceSheets& at, long long c) {
  const long long M = at.geometry.M;
  return fx("=INTERCEPT({},{})", usedValues(givenUsedRow(at), M, c), usedValues(obtainedUsedRow(at), M, c));
}

std::string ContentWeightedSlopeFormula(const ChoiceSheets& at, long long c) {
  return "=" + frame::r1c1(frame::atRow(at.geometry.caliWeightedAveSlopeRow), frame::atCol(i32(c)));
}

std::string ContentWeightedInterceptFormula(const ChoiceSheets& at, long long c) {
  const frame::RunGeometry& g = at.geometry;
  const auto cell = [&](std::int32_t row) { return frame::r1c1(frame::atRow(row), frame::atCol(i32(c))); };
  // The intercept goes through the averages (average given minus slope times average obtained)
  // only when the switch reads "Normal" and the zero-intercept cell is not "I0". Otherwise it is
  // 0.
  return "=IF(" + frame::cellR1C1(g.caliObtainedOffsetRow, frame::calibration_columns::kInterceptSwitch) +
         "=\"Normal\"," +
         fx("IF({}=\"I0\",0,{}-{}*{}),0)", cell(cal_rows::kZeroInterceptRow), cell(g.caliAveGivenRow),
            cell(g.caliAveObtainedRow), cell(g.caliSlopeRow));
}

void ApplyCalibrationMode(const ChoiceSheets& at, CalibrationMode mode, long long col, const TypedFit& typed, bool allElements) {
  // Unchanged writes nothing and does not need the "Calibration" sheet.
  if (mode == CalibrationMode::Unchanged) return;
  Sheet& cal = requiredSheet(at.book, "Calibration");
  const long long slope = at.geometry.caliSlopeRow, intercept = at.geometry.caliInterceptRow;
  switch (mode) {
    case CalibrationMode::Typed:
      checkColumn(at, col);
      cal.setValue(i32(slope), i32(col), numberCell(typed.slope));
      cal.setValue(i32(intercept), i32(col), numberCell(typed.intercept));
      break;
    case CalibrationMode::SimpleLinearFit:
      checkColumn(at, col);
      cal.setFormula(i32(slope), i32(col), SimpleFitSlopeFormula(at, col));
      cal.setFormula(i32(intercept), i32(col), SimpleFitInterceptFormula(at, col));
      break;
    case CalibrationMode::NoCalibration:
      if (allElements) {
        // For all elements, slope 1 and intercept 0 are written across every element column,
        // whatever col is.
        putValue(cal, slope, 5, slope, lastElementColumn(at), Variant(1.0));
        putValue(cal, intercept, 5, intercept, lastElementColumn(at), Variant(0.0));
      } else {
        checkColumn(at, col);
        cal.setValue(i32(slope), i32(col), Variant(1.0));
        cal.setValue(i32(intercept), i32(col), Variant(0.0));
      }
      break;
    case CalibrationMode::ContentWeighted:
      checkColumn(at, col);
      cal.setFormula(i32(slope), i32(col), ContentWeightedSlopeFormula(at, col));
      cal.setFormula(i32(intercept), i32(col), ContentWeightedInterceptFormula(at, col));
      break;
    case CalibrationMode::Unchanged: break;
  }
}

// ---------------------------------------------------------------- standards in use

long long UseFlagRow(const ChoiceSheets& at, long long stdIndex) { return at.geometry.caliUseFlagRow + stdIndex - 1; }

std::string UseFlagText(const ChoiceSheets& at, long long row) {
  Sheet& cal = requiredSheet(at.book, "Calibration");
  // The flag is the text of columns A and C of that standard row, joined together. It is written
  // back into element cells to mark the standard as in use.
  return variantText(cal.value(i32(row), 1)) + variantText(cal.value(i32(row), 3));
}

void ApplyStandardAction(const ChoiceSheets& at, StandardAction action, long long col, long long stdIndex, const std::string& material,
                         bool allElements) {
  if (action == StandardAction::None) return;
  Sheet& cal = requiredSheet(at.book, "Calibration");
  // Standards are numbered from 1, so standard k uses flag row caliUseFlagRow + k - 1.
  const long long r0 = UseFlagRow(at, stdIndex);
  const long long first = firstFlagRow(at), last = lastFlagRow(at);
  const auto needStandard = [&] {
    const long long M = at.geometry.M;
    if (stdIndex < 1 || stdIndex > M)
      throw std::out_of_range("standard analysis " + std::to_string(stdIndex) + " is not one of the " +
                              std::to_string(M) + " standard analyses");
  };
  switch (action) {
    case StandardAction::RemoveFromElement:
      checkColumn(at, col);
      needStandard();
      cal.setValue(i32(r0), i32(col), Variant());
      break;
    case StandardAction::AddToElement:
      checkColumn(at, col);
      needStandard();
      cal.setValue(i32(r0), i32(col), flagValue(UseFlagText(at, r0)));
      break;
    case StandardAction::RemoveFromAllElements:
      needStandard();
      // Clears up to the last cleared column (at least CA), beyond the last element column.
      putValue(cal, r0, 5, r0, lastClearedColumn(at), Variant());
      break;
    case StandardAction::AddAllToElement:
      checkColumn(at, col);
      for (long long r = first; r <= last; ++r) cal.setValue(i32(r), i32(col), flagValue(UseFlagText(at, r)));
      break;
    case StandardAction::RemoveMaterial:
      if (!allElements) checkColumn(at, col);
      for (long long r = first; r <= last; ++r) {
        // Only rows whose column C equals the material are cleared. An empty material clears
        // nothing, so blank rows are never matched.
        if (!variantEquals(cal.value(i32(r), 3), Variant(material)) || material.empty()) continue;
        if (allElements)
          sheet::clear(cal.cells(i32(r), 5, i32(r), i32(lastClearedColumn(at))), sheet::ClearWhat::All);
        else
          sheet::clear(cal.cell(i32(r), i32(col)), sheet::ClearWhat::All);
      }
      break;
    case StandardAction::RecoverAll:
      for (long long r = first; r <= last; ++r)
        putValue(cal, r, 5, r, lastElementColumn(at), flagValue(UseFlagText(at, r)));
      break;
    case StandardAction::None: break;
  }
}

// ---------------------------------------------------------------- time drift

namespace {
long long driftFlagRow(const ChoiceSheets& at) {
  const long long row = at.geometry.calcDriftRow + 1;
  // A drift row of 0 or less means the drift block was never laid out. This is raised as a
  // statement failure instead of writing to row 1 or above.
  if (row <= 1) throw ui::StatementFailure("the drift correction block has not been laid out");
  return row;
}
}  // namespace

void SetTimeDriftCorrection(const ChoiceSheets& at, long long col, bool on) {
  checkColumn(at, col);
  Sheet& calc = requiredSheet(at.book, "Calculation");
  // On is stored as a cleared cell and off as the text "NoQC". TimeDriftCorrectionOn treats
  // anything but "NoQC", including blank, as on.
  if (on)
    sheet::clear(calc.cell(i32(driftFlagRow(at)), i32(col)), sheet::ClearWhat::All);
  else
    calc.setValue(i32(driftFlagRow(at)), i32(col), Variant("NoQC"));
}

bool TimeDriftCorrectionOn(const ChoiceSheets& at, long long col) {
  return !variantEquals(requiredSheet(at.book, "Calculation").value(i32(driftFlagRow(at)), i32(col)), Variant("NoQC"));
}

void SetTimeDriftCorrectionForAll(const ChoiceSheets& at, bool on) {
  for (long long col = 5; col <= at.geometry.lastChannelCol(); ++col) SetTimeDriftCorrection(at, col, on);
}

std::vector<ShortDriftSpan> ShortDriftSpans(const ChoiceSheets& at) {
  std::vector<ShortDriftSpan> out;
  // Empty for runs that are not element-content runs, or when the drift block is not laid out.
  if (!at.elementContentRun || at.geometry.calcDriftRow < 2) return out;
  const long long m = at.qcCount;
  const frame::RunGeometry& g = at.geometry;
  // Fewer than two QCs or analyses cannot span anything, and a QC list row below 2 means the list
  // is missing.
  if (m < 2 || g.N < 2 || g.calcQCListRow < 2) return out;
  Sheet& calc = requiredSheet(at.book, "Calculation");
  // The share of the session along the drift's axis: the times, or the analysis numbers.
  const DriftAxis axis = DriftAxisOf(requiredSheet(at.book, "Information"), g, ClockNow());
  std::vector<long long> qcs;
  for (long long i = 0; i < m; ++i) {
    const sheet::Value a = calc.value(i32(g.calcQCListRow + i), 1);
    // List cells that are not numbers are skipped, so qcs keeps only the analysis numbers found,
    // in list order.
    if (a.isNumber()) qcs.push_back(static_cast<long long>(a.number()));
  }
  for (long long col = 5; col <= g.lastChannelCol(); ++col) {
    if (!TimeDriftCorrectionOn(at, col)) continue;
    long long first = 0, last = 0, count = 0;
    for (long long a : qcs) {
      // An analysis's count rate is read three rows below its number. Only QCs with a positive
      // rate in this column count toward the span.
      const sheet::Value rate = calc.value(i32(a + 3), i32(col));
      if (a < 1 || a > g.N || !rate.isNumber() || !(rate.number() > 0)) continue;
      if (count++ == 0) first = a;
      last = a;
    }
    // With fewer than two usable QCs the share is 1, the whole session, which IsShortQCSpan
    // reports only if the threshold exceeds 1.
    const double share = count >= 2 ? SpanShare(axis, static_cast<int>(first), static_cast<int>(last)) : 1;
    if (IsShortQCSpan(share, static_cast<int>(first), static_cast<int>(last), static_cast<int>(g.N)))
      out.push_back({col, first, last, share, axis.alongTime});
  }
  return out;
}

// ---------------------------------------------------------------- matrix sum

std::string MatrixFactorFormula(long long col) {
  const auto c = static_cast<std::int32_t>(col);
  // Looks up the key cell of column kMatrixKey in the matrix-form keys with an exact MATCH (0),
  // and takes the factor from row kMatrixForms of column c.
  return "=INDEX(" + frame::referenceRef(frame::reference_rows::kMatrixForms, c) + ",MATCH(" +
         frame::cellR1C1(cal_rows::kFactorRow, frame::calibration_columns::kMatrixKey) + "," +
         frame::matrixFormKeysRef() + ",0))";
}

bool IsotopeInCalibration(const ChoiceSheets& at, long long col) {
  Sheet& cal = requiredSheet(at.book, "Calibration");
  // An isotope counts as in the calibration when its factor cell holds either a formula or a
  // non-blank value.
  return cal.hasFormula(cal_rows::kFactorRow, i32(col)) || !variantIsBlank(cal.value(cal_rows::kFactorRow, i32(col)));
}

void RemoveIsotopeFromCalibration(const ChoiceSheets& at, long long col) {
  checkColumn(at, col);
  // Clearing the factor cell takes the isotope out, and RestoreIsotopeToCalibration writes the
  // lookup formula back.
  requiredSheet(at.book, "Calibration").setValue(cal_rows::kFactorRow, i32(col), Variant());
}

void RestoreIsotopeToCalibration(const ChoiceSheets& at, long long col) {
  checkColumn(at, col);
  requiredSheet(at.book, "Calibration").setFormula(cal_rows::kFactorRow, i32(col), MatrixFactorFormula(col));
}

}  // namespace peltrix::calibration
