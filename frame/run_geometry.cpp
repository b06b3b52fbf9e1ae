#include "frame/run_geometry.h"

#include "common/run_state.h"

namespace peltrix::frame {

namespace {
// The whole number a count member holds, truncated as the steps have always taken it.
std::int32_t whole(const Variant& v) { return static_cast<std::int32_t>(variantNumber(v)); }
}  // namespace

RunGeometry runGeometry() {
  const RunState& rs = run();
  RunGeometry g;
  g.N = whole(rs.AnalysisNum);
  g.n = whole(rs.IsotopeNum);
  g.D = whole(rs.DataColNum);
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
  return g;
}

}  // namespace peltrix::frame
