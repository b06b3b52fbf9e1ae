/*
 * Writes and reads the isotope settings held in the calculation workbook: the calibration state as
 * "NoQC"/"NoEs" text in the two rows below the drift row, the standard-mark formulas of
 * "ElementSummary", and the text cell of an analysis sheet that switches off its interference
 * correction. WriteCalibrationState sets or clears the flag rows, then rewrites the marks through
 * standardMarkOf, so the two always describe the same state. ReadCalibrationState reads only the
 * first ratio column, so it relies on the writer having covered that column.
 */
#include "isotopes/isotope_settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/failure.h"
#include "calibration/workbook_sheets.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "frame/summary_cells.h"
#include "results/sheet_access.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

using enum frame::CellId;
using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using results::i32;
using sheet::Sheet;

namespace {

Sheet& settingsSheet(const SettingsSheets& at, const char* name) { return calibration::requiredSheet(at.book, name); }

// The flag cells of one row offset r (1 "NoQC", 2 "NoEs"): the first P ratio
// columns, then the P columns of their uncertainty terms.
void writeFlags(const SettingsSheets& at, Sheet& calc, long long r, const Variant& v) {
  const frame::RunGeometry& g = at.geometry;
  const auto P = at.plotRatios;
  if (P <= 0) return;
  // Offset 1 is the "NoQC" row and offset 2 the "NoEs" row below the drift row.
  const auto row = i32(g.calcDriftRow + r);
  for (const std::int32_t first : {g.n + 5, g.D + 5}) {
    if (variantIsBlank(v))
      calc.clearContents(sheet::CellRect{row, first, row, first + P - 1});
    else
      putValue(calc, row, first, row, first + P - 1, v);
  }
}

}  // namespace

peltrix::StandardMark standardMarkOf(CalibrationState s) {
  switch (s) {
    case CalibrationState::DriftAndExternal: return peltrix::StandardMark::Calibrated;
    case CalibrationState::DriftOnly: return peltrix::StandardMark::DriftOnly;
    case CalibrationState::Neither: return peltrix::StandardMark::Uncalibrated;
  }
  // Reached only by a value outside the three enumerators, which falls back to the uncalibrated
  // mark.
  return peltrix::StandardMark::Uncalibrated;
}

// The formula covers rows kFirstAnalysisRow to N + 10 of column D + 5. Each cell stays empty where
// its right neighbour is empty; otherwise it shows the mark's number when the Calculation row of
// the same analysis names the material in the QCIsotopeName cell. The row offset is the gap
// between the two sheets' first analysis rows: say 5 and 12, giving R[7].
void WriteStandardMarks(const SettingsSheets& at, peltrix::StandardMark k) {
  const frame::RunGeometry& g = at.geometry;
  if (g.N <= 0) return;
  putFormula(
      settingsSheet(at, "ElementSummary"), frame::summary_rows::kFirstAnalysisRow, g.D + 5, g.N + 10, g.D + 5,
      "=IF(RC[1]=\"\",\"\",IF(" + std::string(frame::kCalculationSheet) + "!" +
          frame::r1c1(frame::rowOffset(frame::calculation_rows::kFirstAnalysisRow - frame::summary_rows::kFirstAnalysisRow),
                      frame::atCol(frame::calculation_columns::kKind)) +
          "=" + frame::ref(QCIsotopeName) + "," + std::to_string(static_cast<int>(k)) + ",\"\"))");
}

void WriteCalibrationState(const SettingsSheets& at, CalibrationState s) {
  Sheet& calc = settingsSheet(at, "Calculation");
  switch (s) {
    // Only the "NoEs" row is cleared; a "NoQC" left behind does not matter, because
    // ReadCalibrationState returns DriftAndExternal whenever "NoEs" is absent.
    case CalibrationState::DriftAndExternal:
      writeFlags(at, calc, 2, Variant());
      break;
    case CalibrationState::DriftOnly:
      writeFlags(at, calc, 1, Variant());
      writeFlags(at, calc, 2, Variant("NoEs"));
      break;
    case CalibrationState::Neither:
      writeFlags(at, calc, 2, Variant("NoEs"));
      writeFlags(at, calc, 1, Variant("NoQC"));
      break;
  }
  WriteStandardMarks(at, standardMarkOf(s));
}

CalibrationState ReadCalibrationState(const SettingsSheets& at) {
  const frame::RunGeometry& g = at.geometry;
  Sheet& calc = settingsSheet(at, "Calculation");
  const std::int32_t D = g.calcDriftRow, col = g.n + 5;
  // The "NoEs" row decides first; the "NoQC" row is consulted only when "NoEs" is present.
  if (calc.text(D + 2, col) != "NoEs") return CalibrationState::DriftAndExternal;
  return calc.text(D + 1, col) == "NoQC" ? CalibrationState::Neither : CalibrationState::DriftOnly;
}

namespace {
// The switch cell of the run's geometry.
frame::AnalysisPlace ignoreCell(const frame::RunGeometry& g) { return frame::noInterferenceCorrectionCell(g.H, g.n, g.E, g.ff); }
}  // namespace

void SetInterferenceCorrectionIgnored(const frame::RunGeometry& g, Sheet& analysisSheet, bool ignored) {
  const auto [row, col] = ignoreCell(g);
  // Turning the switch off writes empty text rather than clearing the cell; the reader compares
  // the exact text, so either reads as not ignored.
  analysisSheet.setValue(row, col, ignored ? Variant("NoInterferenceCor") : Variant(""));
}

bool InterferenceCorrectionIgnored(const frame::RunGeometry& g, Sheet& analysisSheet) {
  const auto [row, col] = ignoreCell(g);
  return analysisSheet.text(row, col) == "NoInterferenceCor";
}

}  // namespace peltrix::isotopes
