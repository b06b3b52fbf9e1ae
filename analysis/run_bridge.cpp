/*
 * Connects the run's shared state, reached through run(), to the analysis routines that take plain
 * input structs. Each public entry builds its inputs from RunState fields and the current
 * geometry, calls one routine, then writes back only the results that routine set. The anonymous
 * helpers build the inputs that several entries share (the proposal run, the statistics layout,
 * the isotope and integral inputs) and copy results back (keepProposal, keepIsotopes).
 * BuildAnalysisSheetTemplate stores the template's geometry, reading rate, proposal and isotope
 * columns into the run, and LastReadingRow and the proposal both read FirstDataRow and
 * DataRowCount from it.
 */
#include "analysis/run_bridge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/channel_checks.h"
#include "analysis/calculation_sheet.h"
#include "analysis/detail.h"
#include "analysis/forfigure_sheet.h"
#include "analysis/reading_limits.h"
#include "analysis/statistics.h"
#include "analysis/template_sheet.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"
#include "frame/run_talk.h"

namespace peltrix::analysis {

namespace {

// Throws RunFailure when the run has no calculation workbook, so every entry that calls it stops
// before touching a sheet.
sheet::Workbook& book() {
  if (!run().ExcelBook) throw RunFailure("no calculation workbook");
  return *run().ExcelBook;
}

// Analyses count from 1; i goes to AnalysisTable unchecked.
std::string analysisName(const RunState& rs, int i) {
  return rs.AnalysisTable(static_cast<std::size_t>(i)).name;
}

// Position k (from 0) holds analysis k+1, which the fileOf lookup in CheckAnalysisLengths relies
// on; the vector is empty when AnalysisNum is below 1.
std::vector<std::string> analysisNames(const RunState& rs) {
  std::vector<std::string> names;
  for (int i = 1; i <= rs.AnalysisNum; ++i) names.push_back(rs.AnalysisTable(static_cast<std::size_t>(i)).name);
  return names;
}

// The run as the interval proposal takes it, the geometry as it stands now.
ProposalRun proposalRun(const RunState& rs) {
  ProposalRun run;
  run.book = rs.ExcelBook;
  run.analyses = analysisNames(rs);
  run.g = frame::runGeometry();
  // For example, FirstDataRow 20 and DataRowCount 5000 give clamp(5019, 3000, 10000) = 5019; with
  // no DataRowCount it is 3000.
  run.lastRow = lastReadingRow(rs.FirstDataRow, rs.DataRowCount);
  run.readingRate = rs.ReadingRate;
  run.subtractBackground = rs.SubtractBKG;
  run.isotopeRatioType = frame::isotopeRatioType();
  run.multiCollectorMake = rs.InstrumentMake == MakeKind::Neptune || rs.InstrumentMake == MakeKind::NuPlasma;
  run.totalTime = rs.TotalTime.value_or(0);
  // The Hf references are set only for Hf runs; other types keep the default.
  if (rs.ProDataType == ProDataType::HfIsoRatio) run.hf = {rs.Hf179Hf177Ref, rs.Yb176Yb173Ref, rs.Lu176Lu175Ref};
  return run;
}

StatisticsLayout statisticsLayout(const RunState& rs) {
  StatisticsLayout layout;
  layout.subtractBackground = rs.SubtractBKG;
  layout.inclusion = rs.SampleType.inclusionLayout();
  layout.fractionFactor = !layout.inclusion && rs.ProDataType == ProDataType::CalFractFactor;
  // Pooled background applies to ratio types and to U-Pb ages, and single-pulse data drops the
  // ratio means. The ratio of means needs the ratio means and applies only to U-Pb, Pb and Li; a
  // single-pulse Pb run therefore gets a pooled background but neither of the means.
  const bool ratios = frame::isotopeRatioType() || rs.ProDataType == ProDataType::LaserIsotopeAge;
  layout.pooledBackground = ratios;
  layout.ratioMeans = ratios && !rs.SinglePulseMode;
  layout.ratioOfMeans = layout.ratioMeans && (rs.ProDataType == ProDataType::LaserIsotopeAge ||
                                              rs.ProDataType == ProDataType::PbIsoRatio ||
                                              rs.ProDataType == ProDataType::LiIsoRatio);
  return layout;
}

void keepProposal(RunState& rs, const ProposalResult& out) {
  // FixedIntegrationTime changes only when the proposal produced one; otherwise the run keeps its
  // earlier value.
  if (out.fixedIntegrationTime) rs.FixedIntegrationTime = *out.fixedIntegrationTime;
}

IsotopeInputs isotopeInputs(const RunState& rs) {
  IsotopeInputs in;
  in.book = rs.ExcelBook;
  in.g = frame::runGeometry();
  in.proDataType = rs.ProDataType;
  in.isotopeSystem = std::string(kindText(rs.IsotopeSystem));
  in.interferingElement = rs.InterfElement(1);
  in.singlePulse = rs.SinglePulseMode;
  IsotopeReferences& r = in.refs;
  r.hf179Hf177 = rs.Hf179Hf177Ref;
  r.lu176Lu175 = rs.Lu176Lu175Ref;
  r.yb176Yb173 = rs.Yb176Yb173Ref;
  r.yb173Yb171 = rs.Yb173Yb171Ref;
  r.yb172Yb171 = rs.Yb172Yb171Ref;
  r.yb173Yb172 = rs.Yb173Yb172Ref;
  r.sr88Sr86 = rs.Sr88Sr86Ref;
  r.rb87Rb85 = rs.Rb87Rb85Ref;
  r.os189Os188 = rs.Os189Os188Ref;
  r.re187Re185 = rs.Re187Re185Ref;
  r.nd146Nd144 = rs.Nd146Nd144Ref;
  r.sm147Sm149 = rs.Sm147Sm149Ref;
  r.sm144Sm149 = rs.Sm144Sm149Ref;
  in.messageTitle = rs.MsgTitle;
  // Points the messages at the run's talk instead of the default, so the "not U-Pb data" question
  // reaches the analyst.
  in.talk = &frame::runTalk();
  return in;
}

void keepIsotopes(RunState& rs, const IsotopeResult& out) {
  // Monitors absent from the map keep the columns they had.
  for (const auto& [k, column] : out.monitorCols) rs.IsoMonitorCol(static_cast<std::size_t>(k)) = column;
  // Present only when the U-Th-Pb block ran; in a Pb run u238 and th232 stay 0.
  if (out.upb) {
    rs.Hg202Col = out.upb->hg202;
    rs.Pb204Col = out.upb->pb204;
    rs.Pb206Col = out.upb->pb206;
    rs.Pb207Col = out.upb->pb207;
    rs.Pb208Col = out.upb->pb208;
    rs.U238Col = out.upb->u238;
    rs.Th232Col = out.upb->th232;
  }
  // The type switch makes the later steps treat the run as an element-content run.
  if (out.elementContent) rs.ProDataType = ProDataType::LaserElementContent;
}

IntegralInputs integralInputs(const RunState& rs) {
  IntegralInputs in;
  in.g = frame::runGeometry();
  in.isotopeAge = rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.plotLowFactor = rs.PlotLowFactor;
  in.plotHighFactor = rs.PlotHighFactor;
  in.plotRatioNum = rs.PlotRatioNum;
  return in;
}

}  // namespace

int LastReadingRow() {
  const RunState& rs = run();
  return lastReadingRow(rs.FirstDataRow, rs.DataRowCount);
}

void RestoreReadingRows() {
  RunState& rs = run();
  std::optional<int> first;
  if (rs.AnalysisNum >= 1 && rs.ExcelBook != nullptr)
    if (sheet::Sheet* s = rs.ExcelBook->sheet(analysisName(rs, 1))) first = firstReadingRow(*s);
  // A first reading above the label row is none the template took.
  rs.FirstDataRow = first && *first > rs.HeaderRow ? *first : rs.HeaderRow + 1;
  // For example, a first reading at row 21 with 500 readings gives 521; without a count,
  // LastDataRow equals FirstDataRow.
  rs.LastDataRow = rs.FirstDataRow + rs.DataRowCount.value_or(0);
}

void CheckAnalysisLengths() {
  const RunState& rs = run();
  checkAnalysisLengths(book(), analysisNames(rs), rs.MsgTitle, frame::runTalk());
  // The length check runs for every data kind; the time-axis check runs only for laser data.
  if (rs.DataKind != DataKind::Laser) return;
  TimeAxisInputs in;
  in.analyses = analysisNames(rs);
  sheet::Sheet* info = book().sheet("Information");
  // Only the files the check names are looked up (the lookup may scan the raw folder), from the record as it
  // stands now.
  in.fileOf = [info, names = in.analyses, folder = rs.RawDataFolder, ext = rs.RawDataExt,
               make = rs.InstrumentMake](std::size_t k) {
    // An index past the analyses gives an empty name.
    return k < names.size() ? rawFileOfAnalysis(info, static_cast<int>(k) + 1, names[k], folder, ext, make)
                            : std::string();
  };
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  checkTimeAxes(book(), in);
}

void SetDefaultIntegrateInterval(std::string_view sheetName, int index) {
  RunState& rs = run();
  sheet::Sheet& s = detail::sheetNamed(book(), sheetName);
  ProposalResult out;
  ProposalRun proposal = proposalRun(rs);
  // The gas-blank check uses this sheet's own reading count as S rather than the run's; without
  // background subtraction no check is made.
  if (proposal.subtractBackground) {
    frame::RunGeometry g = proposal.g;
    g.S = readingSpan(s, g.F0, proposal.lastRow).count;
    ProposalRun sheetRun = proposal;
    sheetRun.g = g;
    proposal.batchGasBlank = batchGasBlankFor(s, sheetRun);
  }
  // Index 0 builds the template's intervals, and any other index resets them.
  proposeIntervals(s, index == 0 ? ProposalCall::Template : ProposalCall::Reset, proposal,
                           out);
  keepProposal(rs, out);
}

void WriteSignalStatistics(int i) {
  const RunState& rs = run();
  writeSignalStatistics(detail::sheetNamed(book(), analysisName(rs, i)), frame::runGeometry(),
                                statisticsLayout(rs));
}

void CheckChannelsOfEachAnalysis() {
  const RunState& rs = run();
  // Ends without any checks when there is no workbook or the data is not laser data.
  if (rs.ExcelBook == nullptr || rs.DataKind != DataKind::Laser) return;
  if (rs.ProDataType != ProDataType::LaserElementContent && rs.ProDataType != ProDataType::LaserIsotopeAge) return;
  ChannelCheckInputs in;
  in.analyses = analysisNames(rs);
  in.g = frame::runGeometry();
  // At most kMaxChannels labels are taken, starting from isotope 1.
  for (int k = 1; k <= std::min(in.g.n, kMaxChannels); ++k)
    in.channels.push_back(rs.IsotopeTable(static_cast<std::size_t>(k)).label);
  // F0 comes from the run state rather than from the geometry.
  in.g.F0 = rs.FirstDataRow;
  in.lastRow = LastReadingRow();
  // Inclusion and precipitation-particle samples use the non-standard layout.
  in.standardLayout =
      !rs.SampleType.is(SampleKind::Inclusion) && !rs.SampleType.is(SampleKind::PrecipitationParticle);
  in.rawFolder = rs.RawDataFolder.string();
  in.rawDataExt = rs.RawDataExt;
  in.make = rs.InstrumentMake;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  checkChannelsOfEachAnalysis(*rs.ExcelBook, in);
}

void SummaryCalculatedData() {
  const RunState& rs = run();
  SummaryInputs in;
  in.g = frame::runGeometry();
  in.analyses = analysisNames(rs);
  in.blockOffset = rs.BlockOffset;
  in.proDataType = rs.ProDataType;
  in.isotopeRatioType = frame::isotopeRatioType();
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.inclusionLayout = rs.SampleType.inclusionLayout();
  in.isotopeSystem = std::string(kindText(rs.IsotopeSystem));
  in.interferingElement = rs.InterfElement(1);
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  summaryCalculatedData(rs.ExcelBook, in);
}

void WriteForFigureSheet() {
  RunState& rs = run();
  ForFigureInputs in;
  in.g = frame::runGeometry();
  in.analyses = analysisNames(rs);
  in.activeAnalysis = rs.ActiveSampNum;
  in.dataRowCount = rs.DataRowCount;
  in.ratioTypes = frame::isotopeRatioType() || rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.make = rs.InstrumentMake;
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  const ForFigureResult out = writeForFigureSheet(rs.ExcelBook, in);
  // The active analysis changes only when the sheet writer returns one.
  if (out.activeAnalysis) rs.ActiveSampNum = *out.activeAnalysis;
}

void CalculateAverageValues(int first, int last) {
  RunState& rs = run();
  AverageInputs in;
  in.run = proposalRun(rs);
  in.layout = statisticsLayout(rs);
  in.proDataType = rs.ProDataType;
  // Os runs take the Re reference ratio; every other type takes the Rb ratio.
  in.interferenceRatio = rs.ProDataType == ProDataType::OsIsoRatio ? rs.Re187Re185Ref : rs.Rb87Rb85Ref;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  in.first = first;
  in.last = last;
  const AverageResult out = averageValues(in);
  // Each field is overwritten only when averageValues set it.
  if (out.templateSlices) rs.TemplateSliceNum = *out.templateSlices;
  if (out.sliceNum) rs.SliceNum = *out.sliceNum;
  if (out.lastDataRow) rs.LastDataRow = *out.lastDataRow;
  keepProposal(rs, out.proposal);
}

void BuildAnalysisSheetTemplate() {
  RunState& rs = run();
  TemplateInputs in;
  in.name = analysisName(rs, 1);
  in.run = proposalRun(rs);
  // Unlike proposalRun, which copies a possibly null pointer, this goes through book() and throws
  // when there is no workbook.
  in.run.book = &book();
  in.dataRowCount = rs.DataRowCount;
  in.make = rs.InstrumentMake;
  in.proDataType = rs.ProDataType;
  in.inclusion = rs.SampleType.inclusionLayout();
  in.fractionFactor = !in.inclusion && rs.ProDataType == ProDataType::CalFractFactor;
  in.intBandFactor = rs.IntBandFactor;
  in.integral = integralInputs(rs);
  in.isotopes = isotopeInputs(rs);
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  const TemplateResult out = buildTemplate(in);
  // The geometry is stored before keepIsotopes, which may switch the run to element content.
  rs.FirstDataRow = out.g.F0;
  rs.HeaderRow = out.g.H;
  rs.IsotopeNum = out.g.n;
  rs.DataColNum = out.g.D;
  rs.SliceNum = out.g.S;
  rs.LastDataRow = out.g.L;
  if (out.totalTime) rs.TotalTime = *out.totalTime;
  rs.ReadingRate = out.readingRate;
  keepProposal(rs, out.proposal);
  keepIsotopes(rs, out.isotopes);
}

bool WriteIsotopeSystemColumns(frame::AnalysisSheet& templateSheet) {
  RunState& rs = run();
  IsotopeResult out;
  // A false result means the run became an element-content run; keepIsotopes has already switched
  // the type.
  const bool kept = writeIsotopeSystemColumns(templateSheet, isotopeInputs(rs), out);
  keepIsotopes(rs, out);
  return kept;
}

void WriteIntegralColumns(frame::AnalysisSheet& templateSheet) {
  // The integral columns are built from the run state as it stands at this call.
  writeIntegralColumns(templateSheet, integralInputs(run()));
}

}  // namespace peltrix::analysis
