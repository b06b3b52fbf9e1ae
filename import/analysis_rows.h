// The analysis rows of "Information" and the block anchors of the result
// sheets "Calculation", "ElementSummary" and "Calibration": the anchors are
// numbers of the run's counts alone; import/run_bridge.h keeps them in the run
// record.
#pragma once

#include "common/run_types.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::import {

// The anchors of "Calculation" and "ElementSummary" for N analyses (rows of
// one block: N + 4; six blocks with inclusions, else three).
struct SummaryRows {
  int blockOffset = 0, summaryBlockCount = 0;
  int calcDriftCoefOffset = 0, calcCorrectedOffset = 0, calcFirstRow = 0, calcDriftRow = 0, calcQCListRow = 0;
  int kdRowOffset = 0;
  int summaryValueRow = 0, summaryUncertRow = 0, summaryLODRow = 0, summaryInclValueRow = 0,
      summaryInclUncertRow = 0, summaryHostRow = 0;
};
SummaryRows summaryRows(int analyses, bool inclusion);

// What the analysis rows of "Information" take: the analyses (N), the offset
// of the drift-corrected block, the sample type, the kind of run and the make.
struct AnalysisTableInputs {
  int analyses = 0;
  int correctedOffset = 0;
  SampleType sampleType;
  bool solution = false;
  InstrumentMake make;
};
// Records N and the corrected-block offset in "Information" and writes the
// defaults, formulas and highlight rules of the analysis rows.
void writeAnalysisTable(sheet::Sheet& info, const AnalysisTableInputs& in);

// The anchors of the "Calibration" blocks for M calibration-standard analyses.
struct CalibrationRows {
  int summary = 0, slope = 0, intercept = 0, fitLine = 0, aveObtained = 0, aveGiven = 0, obtainedOffset = 0,
      givenOffset = 0, obtainedDev = 0, givenDev = 0, weight = 0, weightedSlope = 0, weightedAveSlope = 0,
      useFlag = 0, stdResult = 0;
};
CalibrationRows calibrationRows(int M);

}  // namespace peltrix::import
