#include "frame/run_geometry.h"

#include "common/run_state.h"

namespace peltrix::frame {

namespace {
// The whole number a member holds, truncated as the steps have always taken it.
std::int32_t whole(const Variant& v) { return static_cast<std::int32_t>(variantNumber(v)); }
}  // namespace

RunGeometry runGeometry() {
  const RunState& rs = run();
  RunGeometry g;
  g.N = whole(rs.AnalysisNum);
  g.n = whole(rs.IsotopeNum);
  g.D = whole(rs.DataColNum);
  g.E = whole(rs.RatioNum);
  g.M = whole(rs.CaliStdAnalysisNum);
  g.BO = whole(rs.BlockOffset);
  g.K = whole(rs.SummaryBlockCount);
  g.calcFirstRow = whole(rs.CalcFirstRow);
  g.calcDriftRow = whole(rs.CalcDriftRow);
  g.calcQCListRow = whole(rs.CalcQCListRow);
  g.calcDriftCoefOffset = whole(rs.CalcDriftCoefOffset);
  g.calcCorrectedOffset = whole(rs.CalcCorrectedOffset);
  g.kdRowOffset = whole(rs.KdRowOffset);
  g.summaryValueRow = whole(rs.SummaryValueRow);
  g.summaryUncertRow = whole(rs.SummaryUncertRow);
  g.summaryLODRow = whole(rs.SummaryLODRow);
  g.summaryInclValueRow = whole(rs.SummaryInclValueRow);
  g.summaryInclUncertRow = whole(rs.SummaryInclUncertRow);
  g.summaryHostRow = whole(rs.SummaryHostRow);
  g.caliSummaryRow = whole(rs.CaliSummaryRow);
  g.caliSlopeRow = whole(rs.CaliSlopeRow);
  g.caliInterceptRow = whole(rs.CaliInterceptRow);
  g.caliFitLineRow = whole(rs.CaliFitLineRow);
  g.caliAveObtainedRow = whole(rs.CaliAveObtainedRow);
  g.caliAveGivenRow = whole(rs.CaliAveGivenRow);
  g.caliObtainedOffsetRow = whole(rs.CaliObtainedOffsetRow);
  g.caliGivenOffsetRow = whole(rs.CaliGivenOffsetRow);
  g.caliObtainedDevRow = whole(rs.CaliObtainedDevRow);
  g.caliGivenDevRow = whole(rs.CaliGivenDevRow);
  g.caliWeightRow = whole(rs.CaliWeightRow);
  g.caliWeightedSlopeRow = whole(rs.CaliWeightedSlopeRow);
  g.caliWeightedAveSlopeRow = whole(rs.CaliWeightedAveSlopeRow);
  g.caliUseFlagRow = static_cast<std::int32_t>(rs.CaliUseFlagRow);
  g.caliStdResultRow = whole(rs.CaliStdResultRow);
  return g;
}

}  // namespace peltrix::frame
