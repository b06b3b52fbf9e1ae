// The geometry of a run as whole numbers: its counts and the anchor rows of
// "Calculation", "ElementSummary" and "Calibration". The import computes the
// anchors into the run state (import/analysis_rows.h); a step takes them
// once with runGeometry() and reads them by name, in place of converting run-
// state members one by one. Rows and columns are the sheet's 1-based indices.
#pragma once

#include <cstdint>

namespace peltrix::frame {

struct RunGeometry {
  // Counts.
  std::int32_t N = 0;   // analyses (AnalysisNum)
  std::int32_t n = 0;   // channels (IsotopeNum): columns 5 to n + 4
  std::int32_t D = 0;   // data columns, channels and ratios (DataColNum)
  std::int32_t E = 0;   // ratio columns (RatioNum)
  std::int32_t M = 0;   // calibration-standard analyses (CaliStdAnalysisNum)
  std::int32_t BO = 0;  // rows of one block of "Calculation" and "ElementSummary", N + 4 (BlockOffset)
  std::int32_t K = 0;   // blocks of the summary: 3, or 6 with inclusions (SummaryBlockCount)
  // "Calculation".
  std::int32_t calcFirstRow = 0;
  std::int32_t calcDriftRow = 0;
  std::int32_t calcQCListRow = 0;
  std::int32_t calcDriftCoefOffset = 0;
  std::int32_t calcCorrectedOffset = 0;
  std::int32_t kdRowOffset = 0;
  // "ElementSummary".
  std::int32_t summaryValueRow = 0;
  std::int32_t summaryUncertRow = 0;
  std::int32_t summaryLODRow = 0;
  std::int32_t summaryInclValueRow = 0;
  std::int32_t summaryInclUncertRow = 0;
  std::int32_t summaryHostRow = 0;
  // "Calibration".
  std::int32_t caliSummaryRow = 0;
  std::int32_t caliSlopeRow = 0;
  std::int32_t caliInterceptRow = 0;
  std::int32_t caliFitLineRow = 0;
  std::int32_t caliAveObtainedRow = 0;
  std::int32_t caliAveGivenRow = 0;
  std::int32_t caliObtainedOffsetRow = 0;
  std::int32_t caliGivenOffsetRow = 0;
  std::int32_t caliObtainedDevRow = 0;
  std::int32_t caliGivenDevRow = 0;
  std::int32_t caliWeightRow = 0;
  std::int32_t caliWeightedSlopeRow = 0;
  std::int32_t caliWeightedAveSlopeRow = 0;
  std::int32_t caliUseFlagRow = 0;
  std::int32_t caliStdResultRow = 0;
  // The analysis sheets: ff fractionation-factor columns, the header row H,
  // the first reading row F0, S readings and the last reading row L (of the
  // analysis at hand; a step that goes through the sheets sets S and L per
  // sheet). Interval positions count readings from F0: position p is row base() + p.
  std::int32_t ff = 0;  // FFNum
  std::int32_t H = 0;   // HeaderRow
  std::int32_t F0 = 0;  // FirstDataRow
  std::int32_t S = 0;   // SliceNum
  std::int32_t L = 0;   // LastDataRow

  // The last channel column and the last data column.
  std::int32_t lastChannelCol() const { return n + 4; }
  std::int32_t lastDataCol() const { return D + 4; }
  // The right-hand region of the isotope blocks on the analysis sheets
  // (background-subtracted copies from column bgOffset() + 5, the interference,
  // corrected and factor columns from interferenceCol()) moves right by
  // rightShift() columns (isotopeBlockShift below).
  std::int32_t rightShift() const;
  std::int32_t bgOffset() const { return 3 * n + rightShift(); }
  std::int32_t interferenceCol() const { return 4 * n + E + ff + rightShift(); }
  std::int32_t base() const { return F0 - 1; }
};

// The geometry as the run state holds it now (an empty member gives 0).
RunGeometry runGeometry();

// The right-hand region of the isotope blocks on the analysis sheets (the
// background-subtracted copies from column 3n + 5, the interference, corrected
// and factor columns from K = 4n + E + ff) moves right by this many columns
// when it would meet the last INTNum flag column: a run of few channels (a Sr
// run of five channels, an Os run of four). 0 otherwise, and in runs without
// the two factor columns. The columns of "Calculation" do not move: the
// sheet's column K + k links to column 4n + E + ff + k there.
int isotopeBlockShift(int n, int E, int ff);

}  // namespace peltrix::frame
