// What the isotope settings window writes into the calculation workbook: the
// three calibration states (the "NoQC" and "NoEs" flag rows of the drift block
// and the standard marks of "ElementSummary"), the per-analysis switch of the
// interference correction, the use flags of the isotope standard's analyses
// (kept in the run state and in "Information" row 907) and the isotope
// standard in force with a recalibration against it.
#pragma once

#include <string>

#include "common/variant.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::isotopes {

// Time-drift correction with external calibration against the certified
// values, drift correction only (relative to the standard's first used
// analysis), or neither (the measured ratios pass unchanged).
enum class CalibrationState { DriftAndExternal, DriftOnly, Neither };

// The standard mark of the state: 1 "std", 2 "QCS", 0 none; also the mode the
// recalibration is asked for.
int StandardMark(CalibrationState s);

// Writes the state over the first PlotRatioNum ratio columns and the columns
// of their uncertainty terms, and the standard-mark formulas of
// "ElementSummary". The flags of the other ratio columns stay as they are.
void WriteCalibrationState(CalibrationState s);
// The state the flag rows hold over the first ratio column.
CalibrationState ReadCalibrationState();
// The standard-mark formula with mark k over the analysis rows of "ElementSummary".
void WriteStandardMarks(int k);

// The cell of an analysis sheet that switches the interference correction of
// that analysis off: row HeaderRow - 1 of the interference-corrected column.
void SetInterferenceCorrectionIgnored(sheet::Sheet& analysisSheet, bool ignored);
bool InterferenceCorrectionIgnored(sheet::Sheet& analysisSheet);

// The column of "Information" rows 31 to 34 and 900 to 908 that holds
// analysis j of isotope reference material s (all materials one after the
// other from column E); 0 when (s, j) is not in the table.
int IsotopeStandardColumn(int s, int j);
// Sets the use flag of analysis j of material s in the run state and in
// "Information" row 907, which a reopening reads back.
void SetIsotopeStandardUseFlag(int s, int j, bool used);

// Makes material s (1-based, the window's list position + 1) the isotope
// standard in force: "Information" C33, D33 and D34, QCIsotope.
void SetIsotopeStandardInForce(int s);
// The named material becomes the QCIsotope material (with its number of analyses)
// and the ratios are recalibrated against it with mark `mode`; screen updating
// is off meanwhile and "SignalSelection" is selected afterwards.
void RecalibrateByIsotopeStandard(const std::string& material, int mode);

// The material's 1-based index in the isotope-standard table whose name is
// exactly `name`; 0 when none.
int IsotopeStandardIndex(const std::string& name);
// The number of analyses of material s in the table.
int IsotopeStandardCount(int s);

}  // namespace peltrix::isotopes
