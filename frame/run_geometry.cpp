/*
 * Copies the run state's counts and anchor rows into a RunGeometry value and works out how far the
 * isotope blocks on the analysis sheets move right. runGeometry reads the state on each call, so a
 * value taken earlier keeps the numbers it had then. rightShift passes the value's n, E and ff to
 * isotopeBlockShift.
 */
#include "frame/run_geometry.h"

#include "common/run_state.h"

namespace peltrix::frame {

RunGeometry runGeometry() {
  const RunState& rs = run();
  RunGeometry g;
  g.N = rs.AnalysisNum;
  g.n = rs.IsotopeNum;
  g.D = rs.DataColNum;
  g.E = rs.RatioNum;
  g.M = rs.CaliStdAnalysisNum;
  g.BO = rs.BlockOffset;
  g.K = rs.SummaryBlockCount;
  g.calcFirstRow = rs.CalcFirstRow;
  g.calcDriftRow = rs.CalcDriftRow;
  g.calcQCListRow = rs.CalcQCListRow;
  g.calcDriftCoefOffset = rs.CalcDriftCoefOffset;
  g.calcCorrectedOffset = rs.CalcCorrectedOffset;
  g.kdRowOffset = rs.KdRowOffset;
  g.summaryValueRow = rs.SummaryValueRow;
  g.summaryUncertRow = rs.SummaryUncertRow;
  g.summaryLODRow = rs.SummaryLODRow;
  g.summaryInclValueRow = rs.SummaryInclValueRow;
  g.summaryInclUncertRow = rs.SummaryInclUncertRow;
  g.summaryHostRow = rs.SummaryHostRow;
  g.caliSummaryRow = rs.CaliSummaryRow;
  g.caliSlopeRow = rs.CaliSlopeRow;
  g.caliInterceptRow = rs.CaliInterceptRow;
  g.caliFitLineRow = rs.CaliFitLineRow;
  g.caliAveObtainedRow = rs.CaliAveObtainedRow;
  g.caliAveGivenRow = rs.CaliAveGivenRow;
  g.caliObtainedOffsetRow = rs.CaliObtainedOffsetRow;
  g.caliGivenOffsetRow = rs.CaliGivenOffsetRow;
  g.caliObtainedDevRow = rs.CaliObtainedDevRow;
  g.caliGivenDevRow = rs.CaliGivenDevRow;
  g.caliWeightRow = rs.CaliWeightRow;
  g.caliWeightedSlopeRow = rs.CaliWeightedSlopeRow;
  g.caliWeightedAveSlopeRow = rs.CaliWeightedAveSlopeRow;
  g.caliUseFlagRow = rs.CaliUseFlagRow;
  g.caliStdResultRow = rs.CaliStdResultRow;
  g.ff = rs.FFNum;
  g.H = rs.HeaderRow;
  g.F0 = rs.FirstDataRow;
  g.S = rs.SliceNum;
  g.L = rs.LastDataRow;
  return g;
}

std::int32_t RunGeometry::rightShift() const { return isotopeBlockShift(n, E, ff); }

int isotopeBlockShift(int n, int E, int ff) {
  // Only runs with exactly two factor columns can shift. Any other ff gives 0.
  if (ff != 2) return 0;
  // Example: n = 5 and E = 4 give 2 * (4 + 2) + 1 - 10 = 3. n = 20 and E = 10 give 25 - 40 = -15,
  // which the next line turns into 0.
  const int d = 2 * (E + ff) + 1 - 2 * n;
  return d > 0 ? d : 0;
}

}  // namespace peltrix::frame
