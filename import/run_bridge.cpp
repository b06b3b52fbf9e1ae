/*
 * Connects the run record returned by run() to the import steps. Each entry point copies record
 * fields into the inputs struct of one step, calls the step and writes its results back into the
 * record, keeping the record's 1-based tables. The record is the only state these functions share,
 * and it carries the order between them. LoadAnalysisList fills AnalysisTable, which LoadAnalyses,
 * FormatNuPlasmaData and NormalizeIsotopeLabels read. WriteAnalysisTable sets CalcCorrectedOffset,
 * which CollectStandardInformation passes on. The material matcher is built from RefMaterialTable,
 * which LoadReferenceMaterials fills.
 */
#include "import/run_bridge.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/run_talk.h"
#include "import/analysis_list.h"
#include "import/analysis_rows.h"
#include "import/isotope_labels.h"
#include "import/nu_plasma.h"
#include "import/reference_materials.h"
#include "import/solution_unify.h"
#include "import/laser_import.h"
#include "import/standards.h"
#include "common/services.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/program.h"

namespace peltrix {

namespace import {

namespace {

// The names of the run's reference materials, {name, alternative name} each.
std::vector<std::vector<std::string>> materialNames(const RunState& rs) {
  // Reads entries 1 to RefMaterialNum, so entry 0 of RefMaterialTable is left out, unlike
  // referenceMaterials below; with RefMaterialNum at 0 the list is empty.
  std::vector<std::vector<std::string>> names;
  for (int k = 1; k <= rs.RefMaterialNum; ++k)
    names.push_back({rs.RefMaterialTable(k).name, rs.RefMaterialTable(k).alternativeName});
  return names;
}

MaterialMatcher materialsOf(std::vector<std::vector<std::string>> names, const ProgramFolder& folder,
                            const std::string& title) {
  try {
    // withAliases also reads the aliases file of the program folder; a ParameterFileError from it
    // is reported through the run's talk as an OK warning under the run's title.
    return MaterialMatcher::withAliases(std::move(names), folder);
  } catch (const ParameterFileError& e) {
    frame::runTalk().stop(ParameterFileMessage(e), MsgStyle::OKWarning, title);
  }
}

}  // namespace

MaterialMatcher runMaterials() {
  const RunState& rs = run();
  return materialsOf(materialNames(rs), programFolder(), rs.MsgTitle);
}

std::function<MaterialMatcher()> runMaterialsWhenAsked() {
  const RunState& rs = run();
  // The lambda copies the names, folder and title when runMaterialsWhenAsked is called, so later
  // changes to RefMaterialTable do not reach it. Each call of the returned function builds a new
  // matcher and reads the aliases file again.
  return [names = materialNames(rs), folder = programFolder(), title = rs.MsgTitle] {
    return materialsOf(names, folder, title);
  };
}

namespace {

sheet::Sheet& infoSheet(RunState& rs) {
  // Both a missing workbook and a missing "Information" sheet throw StatementFailure rather than
  // returning null, so callers can write to the result directly.
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  sheet::Sheet* s = rs.ExcelBook->sheet("Information");
  if (s == nullptr) throw ui::StatementFailure("no sheet Information");
  return *s;
}

// The reference-material table, entries 0 to RefMaterialNum.
std::vector<RefMaterialEntry> referenceMaterials(const RunState& rs) {
  std::vector<RefMaterialEntry> table;
  // Unlike materialNames, this starts at entry 0, so the vector holds RefMaterialNum + 1 entries,
  // and one entry even when RefMaterialNum is 0.
  for (int k = 0; k <= rs.RefMaterialNum; ++k) table.push_back(rs.RefMaterialTable(k));
  return table;
}

}  // namespace

void LoadReferenceMaterials() {
  RunState& rs = run();
  ReferenceMaterialsInputs in;
  in.options = mainWindowOptions();
  in.proDataType = rs.ProDataType;
  in.isotopeRatioFile = rs.IsotopeRatioFile;
  in.isotopeSystem = rs.IsotopeSystem;
  in.isotopeQC = rs.QCIsotope.name;
  // IsotopeStandardList is 1-based up to its upper bound; empty slots are skipped, so the step
  // gets only named standards.
  for (std::size_t i = 1; i <= rs.IsotopeStandardList.upper; ++i)
    if (!rs.IsotopeStandardList(i).empty()) in.isotopeStandards.push_back(rs.IsotopeStandardList(i));
  in.programFolder = programFolder();
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  const std::vector<ParameterFileEntry> files = referenceTableFiles(in);
  // ParameterFileTable is replaced before the tables are loaded, so it lists the run's files even
  // when loadReferenceMaterials then fails, for example without a workbook.
  rs.ParameterFileTable.clear();
  for (std::size_t k = 0; k < files.size(); ++k) rs.ParameterFileTable(k + 1) = files[k];
  const std::vector<RefMaterialEntry> materials = loadReferenceMaterials(rs.ExcelBook, in, files);
  // Entries above the new count are not cleared; every reader in this file stops at
  // RefMaterialNum.
  rs.RefMaterialNum = static_cast<int>(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) rs.RefMaterialTable(i + 1) = materials[i];
}

void WriteAnalysisTable() {
  RunState& rs = run();
  const SummaryRows r = summaryRows(rs.AnalysisNum, rs.SampleType.is(SampleKind::Inclusion));
  rs.BlockOffset = r.blockOffset;
  rs.SummaryBlockCount = r.summaryBlockCount;
  rs.CalcDriftCoefOffset = r.calcDriftCoefOffset;
  rs.CalcCorrectedOffset = r.calcCorrectedOffset;
  rs.CalcFirstRow = r.calcFirstRow;
  rs.CalcDriftRow = r.calcDriftRow;
  rs.CalcQCListRow = r.calcQCListRow;
  rs.KdRowOffset = r.kdRowOffset;
  rs.SummaryValueRow = r.summaryValueRow;
  rs.SummaryUncertRow = r.summaryUncertRow;
  rs.SummaryLODRow = r.summaryLODRow;
  rs.SummaryInclValueRow = r.summaryInclValueRow;
  rs.SummaryInclUncertRow = r.summaryInclUncertRow;
  rs.SummaryHostRow = r.summaryHostRow;
  // The anchors above are set in both cases; a reopened run only skips writing to "Information".
  if (rs.ReopenFlag) return;
  AnalysisTableInputs in;
  in.analyses = rs.AnalysisNum;
  in.correctedOffset = rs.CalcCorrectedOffset;
  in.sampleType = rs.SampleType;
  in.solution = rs.DataKind == DataKind::Solution;
  in.make = rs.InstrumentMake;
  writeAnalysisTable(infoSheet(rs), in);
}

void ComputeCalibrationBlockRows() {
  RunState& rs = run();
  rs.CaliStdAnalysisNum =
      static_cast<int>(variantNumber(frame::readCell(infoSheet(rs), frame::CellId::CaliStdAnalysisNum)));
  const CalibrationRows c = calibrationRows(rs.CaliStdAnalysisNum);
  rs.CaliSummaryRow = c.summary;
  rs.CaliSlopeRow = c.slope;
  rs.CaliInterceptRow = c.intercept;
  rs.CaliFitLineRow = c.fitLine;
  rs.CaliAveObtainedRow = c.aveObtained;
  rs.CaliAveGivenRow = c.aveGiven;
  rs.CaliObtainedOffsetRow = c.obtainedOffset;
  rs.CaliGivenOffsetRow = c.givenOffset;
  rs.CaliObtainedDevRow = c.obtainedDev;
  rs.CaliGivenDevRow = c.givenDev;
  rs.CaliWeightRow = c.weight;
  rs.CaliWeightedSlopeRow = c.weightedSlope;
  rs.CaliWeightedAveSlopeRow = c.weightedAveSlope;
  rs.CaliUseFlagRow = c.useFlag;
  rs.CaliStdResultRow = c.stdResult;
}

void MarkQCSamples() {
  RunState& rs = run();
  QCInputs in;
  in.analyses = rs.AnalysisNum;
  in.solution = rs.DataKind == DataKind::Solution;
  in.qcElement = rs.QCElement.name;
  in.qcIsotope = rs.QCIsotope.name;
  in.qcIsotopeCount = rs.QCIsotope.count;
  in.dataFile = rs.SelectedFileName;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  // The matcher is built before the workbook check, so a damaged aliases file is reported ahead of
  // a missing workbook.
  const MaterialMatcher materials = runMaterials();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  const QCResult out = markQCSamples(*rs.ExcelBook, in, materials);
  // In solution runs the QC element name is always taken back from the step; in other runs it is
  // taken back only when the step renamed it.
  if (in.solution || out.qcElementRenamed) rs.QCElement.name = out.qcElement;
  if (out.qcIsotopeRenamed) rs.QCIsotope.name = out.qcIsotope;
  rs.QCElement.count = out.qcElementCount;
  rs.QCIsotope.count = out.qcIsotopeCount;
  rs.QCAnalysisNum = out.qcAnalyses;
}

int ElementMaterialsInList() {
  const RunState& rs = run();
  std::vector<std::string> samples;
  for (int a = 1; a <= rs.AnalysisNum; ++a) samples.push_back(rs.AnalysisTable(a).sample);
  // Samples are read for analyses 1 to AnalysisNum only, so entries beyond the current count never
  // take part.
  return elementMaterialsInList(referenceMaterials(rs), samples, runMaterials());
}

void CheckStandardLimits() {
  const int materials = ElementMaterialsInList();
  // A count equal to kMaxElementMaterials passes; only a larger count stops the run.
  if (materials <= kMaxElementMaterials) return;
  frame::runTalk().stop(tooManyElementMaterialsMessage(materials), MsgStyle::OKWarning, run().MsgTitle);
}

void CollectStandardInformation() {
  RunState& rs = run();
  StandardsInputs in;
  in.solution = rs.DataKind == DataKind::Solution;
  in.analyses = rs.AnalysisNum;
  in.correctedOffset = rs.CalcCorrectedOffset;
  in.channels = rs.IsotopeNum;
  in.materials = referenceMaterials(rs);
  in.proDataType = rs.ProDataType;
  in.isotopeSystem = rs.IsotopeSystem;
  // A run whose analyses have no names yet (a solution run) leaves the cell empty.
  in.firstAnalysisName = rs.AnalysisTable(1).name;
  StandardsResult out = collectStandardInformation(rs.ExcelBook, in, runMaterials());
  rs.StdAnalysisNum = out.stdAnalysisNum;
  rs.EleStdNum = out.eleStdNum;
  rs.IsoStdNum = out.isoStdNum;
  rs.IsoStdAnalysisNum = out.isoStdAnalysisNum;
  rs.IsoStdAnalysesCounted = out.isoStdAnalysesCounted;
  rs.EleStdAnalysisNum = out.eleStdAnalysisNum;
  // Optional results overwrite the record only when present. StdNum and CaliStdAnalysisNum change
  // only when the step reports its work complete, otherwise their earlier values stay.
  if (out.blankNum) rs.BlankNum = *out.blankNum;
  rs.EleStdTable = std::move(out.eleStdTable);
  rs.IsoStdTable = std::move(out.isoStdTable);
  for (const auto& [n, kind] : out.standardKinds) rs.AnalysisTable(static_cast<std::size_t>(n)).standardKind = kind;
  if (out.complete) {
    rs.StdNum = out.stdNum;
    rs.CaliStdAnalysisNum = out.caliStdAnalysisNum;
  }
}

}  // namespace import

void LoadAnalysisList() {
  RunState& rs = run();
  // The count is reset first, so an empty list leaves AnalysisNum at 0. Each entry's ordinal is
  // its 1-based position in the list.
  rs.AnalysisNum = 0;
  AnalysisListInputs in;
  in.filePrefix = rs.FilePrefix;
  in.rawFolder = rs.RawDataFolder.string();
  in.listFile = rs.SelectedFileName;
  in.useFirstFileName = rs.UseFirstFileName;
  in.materials = import::runMaterials();
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  const std::vector<ListEntry> entries = loadAnalysisList(in);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    rs.AnalysisTable(i).name = entries[k].name;
    rs.AnalysisTable(i).sample = entries[k].sample;
    rs.AnalysisTable(i).ordinal = i;
    rs.AnalysisNum = i;
  }
}

void FormatNuPlasmaData() {
  RunState& rs = run();
  NuPlasmaInputs in;
  in.make = rs.InstrumentMake;
  in.rawDataExt = rs.RawDataExt;
  in.rawFolder = rs.RawDataFolder.string();
  for (int i = 1; i <= rs.AnalysisNum; ++i) in.analyses.push_back(rs.AnalysisTable(i).name);
  in.proDataType = rs.ProDataType;
  // Exactly ten column labels go in, slots 1 to 10; the results below are written back within the
  // same bound.
  for (std::size_t k = 1; k <= 10; ++k) in.columnLabels.push_back(rs.NuPlasmaColumnLabels(k));
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  in.programFolder = programFolder();
  const NuPlasmaResult out = formatNuPlasmaData(in);
  for (std::size_t i = 0; i < out.names.size(); ++i)
    if (out.names[i] != in.analyses[i]) rs.AnalysisTable(i + 1).name = out.names[i];
  if (out.labelLines) {
    rs.NuPlasmaLabelLines.clear();
    // The label lines are cleared and refilled only when the step returns them, at most 20;
    // otherwise the earlier lines stay.
    for (std::size_t k = 0; k < out.labelLines->size() && k < 20; ++k) rs.NuPlasmaLabelLines(k + 1) = (*out.labelLines)[k];
  }
  for (std::size_t k = 0; k < out.columnLabels.size() && k < 10; ++k) rs.NuPlasmaColumnLabels(k + 1) = out.columnLabels[k];
}

void NormalizeIsotopeLabels() {
  RunState& rs = run();
  LabelInputs in;
  in.solution = rs.DataKind == DataKind::Solution;
  in.channels = rs.IsotopeNum;
  in.labelSheet = rs.AnalysisTable(1).name;
  in.headerRow = rs.HeaderRow;
  in.make = rs.InstrumentMake;
  for (int k = 1; k <= std::min(rs.IsotopeNum, kMaxChannels); ++k)
    in.labels.push_back(rs.IsotopeTable(static_cast<std::size_t>(k)).label);
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  in.programFolder = programFolder();
  const LabelResult out = normalizeIsotopeLabels(rs.ExcelBook, in);
  // firstLabel is written before the channel loop, so when the step also returns channels, channel
  // 1's label overwrites it.
  if (out.firstLabel) rs.IsotopeTable(1).label = variantText(*out.firstLabel);
  for (std::size_t k = 1; k <= out.channels.size(); ++k) {
    const ChannelLabel& c = out.channels[k - 1];
    rs.IsotopeTable(k).label = variantText(c.label);
    rs.IsotopeTable(k).symbol = c.symbol;
    rs.IsotopeTable(k).mass = c.mass;
  }
}

void LoadAnalyses() {
  RunState& rs = run();
  LaserImportInputs in;
  for (int i = 1; i <= rs.AnalysisNum; ++i)
    in.analyses.push_back({rs.AnalysisTable(i).name, rs.AnalysisTable(i).sample});
  in.make = rs.InstrumentMake;
  in.allInOne = rs.AllInOneS;
  in.filePrefix = rs.FilePrefix;
  in.rawFolder = rs.RawDataFolder.string();
  in.rawDataExt = rs.RawDataExt;
  in.useFirstFileName = rs.UseFirstFileName;
  in.onlineMode = rs.OnlineMode;
  in.proDataType = rs.ProDataType;
  in.listFile = rs.SelectedFileName;
  in.calcCode = rs.CalcCode;
  in.acquisitionYear = rs.AcquisitionYear;
  in.dataRowCount = rs.DataRowCount;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  in.programFolder = programFolder();
  in.materials = import::runMaterialsWhenAsked();

  const LaserImportResult out = importLaserBatch(calculationBook(), in);

  // The run's tables hold the analyses kept, in their order, each under the
  // name the naming rules gave it.
  const int count = rs.AnalysisNum;
  // The listed analyses are copied out first, because the loop below writes into the same table it
  // would otherwise read from.
  std::vector<AnalysisEntry> listed;
  for (int i = 1; i <= count; ++i) listed.push_back(rs.AnalysisTable(i));
  const int kept = static_cast<int>(out.kept.size());
  for (int k = 1; k <= kept; ++k) {
    const LaserImportResult::Kept& e = out.kept[static_cast<std::size_t>(k - 1)];
    // e.listed is the 1-based list position of the analysis kept. With 5 listed and positions 1, 3
    // and 4 kept, slots 1 to 3 take those entries, and the entries from positions 3 and 4 get
    // ordinals 2 and 3. Slots 4 and 5 are then reset and AnalysisNum becomes 3.
    AnalysisEntry entry = listed[static_cast<std::size_t>(e.listed - 1)];
    if (e.name) entry.name = *e.name;
    if (k != e.listed) entry.ordinal = k;
    rs.AnalysisTable(k) = std::move(entry);
  }
  if (kept < count) {
    // Leftover slots are reset to empty entries, so no dropped analysis stays readable past
    // AnalysisNum.
    for (int j = kept + 1; j <= count; ++j) rs.AnalysisTable(j) = AnalysisEntry{};
    rs.AnalysisNum = kept;
  }
  rs.LoadedAnalysisCount = out.loadedAnalysisCount;
  if (out.isotopeNum) rs.IsotopeNum = *out.isotopeNum;
  if (out.sliceNum) rs.SliceNum = *out.sliceNum;
  if (out.templateSliceNum) rs.TemplateSliceNum = *out.templateSliceNum;
  rs.DataRowCount = out.dataRowCount;
  rs.CurrentDataPath = out.currentDataPath;
  if (out.fileYear) rs.AcquisitionYear = *out.fileYear;
  rs.RunName = out.runName;
}

void UnifySolutionData() {
  RunState& rs = run();
  import::SolutionExportInputs in;
  in.app = rs.ExcelApp;
  in.book = rs.ExcelBook;
  in.rawFolder = rs.RawDataFolder.string();
  in.fileName = rs.SelectedFileName;
  in.filePrefix = rs.FilePrefix;
  in.make = rs.InstrumentMake;
  in.oxideCorrection = rs.OxideCorrOn != 0;
  in.messageTitle = rs.MsgTitle;
  in.programTitle = ui::app().title();
  in.talk = &frame::runTalk();
  in.programFolder = programFolder();
  const import::SolutionExportResult out = import::unifySolutionExport(in);
  rs.AnalysisNum = out.analyses;
  rs.IsotopeNum = out.channels;
  if (out.internalStandard) rs.InternalStandard = *out.internalStandard;
  // Oxide correction is only ever switched off here, never on.
  if (out.oxideCorrectionOff) rs.OxideCorrOn = 0;
  rs.InstrumentCalibrationStandards = out.instrumentCalibrationStandards;
  // DataColNum is derived from the new channel count and the record's RatioNum, which this step
  // does not set: 30 channels and 2 ratios give 32.
  rs.DataColNum = rs.IsotopeNum + rs.RatioNum;
}

}  // namespace peltrix
