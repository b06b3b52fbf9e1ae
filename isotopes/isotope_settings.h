// What the isotope settings window writes into the calculation workbook: the
// three calibration states (the "NoQC" and "NoEs" flag rows of the drift block
// and the standard marks of "ElementSummary"), the per-analysis switch of the
// interference correction, the use flags of the isotope standard's analyses
// (kept in the run state and in "Information" row 907) and the isotope
// standard in force with a recalibration against it.
#pragma once

#include <string>

#include "common/run_types.h"
#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::isotopes {

// Where the settings are written: the run's workbook and geometry and its
// count of plotted ratio columns.
struct SettingsSheets {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry geometry;
  int plotRatios = 0;
};

// Time-drift correction with external calibration against the certified
// values, drift correction only (relative to the standard's first used
// analysis), or neither (the measured ratios pass unchanged).
enum class CalibrationState { DriftAndExternal, DriftOnly, Neither };

// The standard mark of the state; also the mode the recalibration is asked for.
peltrix::StandardMark standardMarkOf(CalibrationState s);

// Writes the state over the first PlotRatioNum ratio columns and the columns
// of their uncertainty terms, and the standard-mark formulas of
// "ElementSummary". The flags of the other ratio columns stay as they are.
void WriteCalibrationState(const SettingsSheets& at, CalibrationState s);
// The state the flag rows hold over the first ratio column.
CalibrationState ReadCalibrationState(const SettingsSheets& at);
// The standard-mark formula with mark k over the analysis rows of "ElementSummary".
void WriteStandardMarks(const SettingsSheets& at, peltrix::StandardMark k);

// The cell of an analysis sheet that switches the interference correction of
// that analysis off: row HeaderRow - 1 of the interference-corrected column.
void SetInterferenceCorrectionIgnored(const frame::RunGeometry& g, sheet::Sheet& analysisSheet, bool ignored);
bool InterferenceCorrectionIgnored(const frame::RunGeometry& g, sheet::Sheet& analysisSheet);
}  // namespace peltrix::isotopes
