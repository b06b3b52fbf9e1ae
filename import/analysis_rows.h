// The analysis rows of "Information" and the block anchors of the result
// sheets "Calculation", "ElementSummary" and "Calibration".
#pragma once

namespace peltrix::import {

// Sets BlockOffset and every anchor of "Calculation" and "ElementSummary"; unless
// ReopenFlag is set also records N and the corrected-block offset in "Information"
// and writes the defaults, formulas and highlight rules of the analysis rows.
void WriteAnalysisTable();

// Reads M from "Information" C29 and sets the anchors of the "Calibration" blocks.
void ComputeCalibrationBlockRows();

}  // namespace peltrix::import
