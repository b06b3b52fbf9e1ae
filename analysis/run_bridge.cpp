#include "analysis/run_bridge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/channel_checks.h"
#include "analysis/detail.h"
#include "common/run_state.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"

namespace peltrix::analysis {

namespace {

std::vector<std::string> analysisNames(const RunState& rs) {
  std::vector<std::string> names;
  for (int i = 1; i <= rs.AnalysisNum; ++i) names.push_back(variantText(rs.AnalysisTable(static_cast<std::size_t>(i)).name));
  return names;
}

// The run as the interval proposal takes it, the geometry as it stands now.
detail::ProposalRun proposalRun(const RunState& rs) {
  detail::ProposalRun run;
  run.book = rs.ExcelBook;
  run.analyses = analysisNames(rs);
  run.g = frame::runGeometry();
  run.lastRow = detail::lastReadingRow(rs.FirstDataRow, rs.DataRowCount);
  run.readingRate = rs.ReadingRate;
  run.subtractBackground = rs.SubtractBKG;
  run.isotopeRatioType = frame::isotopeRatioType();
  run.multiCollectorMake = rs.InstrumentMake == MakeKind::Neptune || rs.InstrumentMake == MakeKind::NuPlasma;
  run.totalTime = variantNumber(rs.TotalTime);
  return run;
}

detail::StatisticsLayout statisticsLayout(const RunState& rs) {
  detail::StatisticsLayout layout;
  layout.subtractBackground = rs.SubtractBKG;
  layout.inclusion = rs.SampleType.inclusionLayout();
  layout.fractionFactor = !layout.inclusion && rs.ProDataType == ProDataType::CalFractFactor;
  const bool ratios = frame::isotopeRatioType() || rs.ProDataType == ProDataType::LaserIsotopeAge;
  layout.pooledBackground = ratios;
  layout.ratioMeans = ratios && !rs.SinglePulseMode;
  return layout;
}

void keepProposal(RunState& rs, const detail::ProposalResult& out) {
  if (out.fixedIntegrationTime) rs.FixedIntegrationTime = Variant(*out.fixedIntegrationTime);
}

}  // namespace

int LastReadingRow() {
  const RunState& rs = run();
  return detail::lastReadingRow(rs.FirstDataRow, rs.DataRowCount);
}

void CheckAnalysisLengths() {
  const RunState& rs = run();
  detail::checkAnalysisLengths(detail::book(), analysisNames(rs), rs.MsgTitle);
}

void SetDefaultIntegrateInterval(std::string_view sheetName, int index) {
  RunState& rs = run();
  sheet::Sheet& s = detail::sheetNamed(sheetName);
  detail::ProposalResult out;
  detail::proposeIntervals(s, index == 0 ? detail::ProposalCall::Template : detail::ProposalCall::Reset,
                           proposalRun(rs), out);
  keepProposal(rs, out);
}

void WriteSignalStatistics(int i) {
  const RunState& rs = run();
  detail::writeSignalStatistics(detail::sheetNamed(detail::analysisName(i)), frame::runGeometry(),
                                statisticsLayout(rs));
}

void CheckChannelsOfEachAnalysis() {
  const RunState& rs = run();
  if (rs.ExcelBook == nullptr || rs.DataKind != DataKind::Laser) return;
  if (rs.ProDataType != ProDataType::LaserElementContent && rs.ProDataType != ProDataType::LaserIsotopeAge) return;
  ChannelCheckInputs in;
  in.analyses = analysisNames(rs);
  in.g = frame::runGeometry();
  for (int k = 1; k <= std::min(in.g.n, kMaxChannels); ++k)
    in.channels.push_back(variantText(rs.IsotopeTable(static_cast<std::size_t>(k)).label));
  in.g.F0 = rs.FirstDataRow;
  in.lastRow = LastReadingRow();
  in.standardLayout =
      !rs.SampleType.is(SampleKind::Inclusion) && !rs.SampleType.is(SampleKind::PrecipitationParticle);
  in.rawFolder = variantText(rs.RawDataFolder);
  in.rawDataExt = rs.RawDataExt;
  in.make = rs.InstrumentMake;
  in.messageTitle = rs.MsgTitle;
  checkChannelsOfEachAnalysis(*rs.ExcelBook, in);
}

void SummaryCalculatedData() {
  const RunState& rs = run();
  detail::SummaryInputs in;
  in.g = frame::runGeometry();
  in.analyses = analysisNames(rs);
  in.blockOffset = rs.BlockOffset;
  in.proDataType = rs.ProDataType;
  in.isotopeRatioType = frame::isotopeRatioType();
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.isotopeSystem = std::string(kindText(rs.IsotopeSystem));
  in.interferingElement = rs.InterfElement(1);
  in.messageTitle = rs.MsgTitle;
  detail::summaryCalculatedData(rs.ExcelBook, in);
}

void WriteForFigureSheet() {
  RunState& rs = run();
  detail::ForFigureInputs in;
  in.g = frame::runGeometry();
  in.analyses = analysisNames(rs);
  in.activeAnalysis = rs.ActiveSampNum;
  in.dataRowCount = rs.DataRowCount;
  in.ratioTypes = frame::isotopeRatioType() || rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.make = rs.InstrumentMake;
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.messageTitle = rs.MsgTitle;
  const detail::ForFigureResult out = detail::writeForFigureSheet(rs.ExcelBook, in);
  if (out.activeAnalysis) rs.ActiveSampNum = *out.activeAnalysis;
}

void CalculateAverageValues(int first, int last) {
  RunState& rs = run();
  detail::AverageInputs in;
  in.run = proposalRun(rs);
  in.layout = statisticsLayout(rs);
  in.proDataType = rs.ProDataType;
  in.interferenceRatio = variantNumber(rs.ProDataType == ProDataType::OsIsoRatio ? rs.Re187Re185Ref : rs.Rb87Rb85Ref);
  in.messageTitle = rs.MsgTitle;
  in.first = first;
  in.last = last;
  const detail::AverageResult out = detail::averageValues(in);
  if (out.templateSlices) rs.TemplateSliceNum = *out.templateSlices;
  if (out.sliceNum) rs.SliceNum = *out.sliceNum;
  if (out.lastDataRow) rs.LastDataRow = *out.lastDataRow;
  keepProposal(rs, out.proposal);
}

}  // namespace peltrix::analysis
