/*
 * Connects the run's global state to the workbook-level calibration steps. Each wrapper reads what
 * it needs from run() and a freshly computed frame::runGeometry(), calls the overload that takes
 * the workbook explicitly, and writes the results back into RunState or the spreadsheet view's
 * active sheet. CorrectTimeDrift has to run before SettleDriftNotes, because it fills
 * DriftQCTable, which SettleDriftNotes then reads. DeleteRawDataSheets replaces the run's analysis
 * and channel counts with the ones read from the workbook's own cells.
 */
#include "calibration/run_bridge.h"

#include <string>

#include "common/main_window_options.h"
#include "common/run_state.h"
#include "frame/run_talk.h"
#include "frame/workbook_frame.h"
#include "import/analysis_rows.h"
#include "import/run_bridge.h"
#include "calibration/workbook_sheets.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

namespace {

// Returns a reference that is never null. It throws RunFailure both when no workbook is open and
// when the named sheet is missing.
sheet::Sheet& runSheet(RunState& rs, const char* name) {
  sheet::Sheet* s = rs.ExcelBook ? rs.ExcelBook->sheet(name) : nullptr;
  if (s == nullptr) throw ui::RunFailure(std::string("The workbook has no \"") + name + "\" sheet");
  return *s;
}

}  // namespace

// ---------------------------------------------------------------- time drift

DriftInputs driftInputs() {
  const RunState& rs = run();
  DriftInputs in;
  // The geometry is recomputed on every call, so the inputs reflect the run as it stands when the
  // drift step starts.
  in.geometry = frame::runGeometry();
  in.solution = rs.DataKind == DataKind::Solution;
  in.elementContentRun = rs.ProDataType == ProDataType::LaserElementContent;
  // A laser element-content run and a laser isotope-age run both count as content runs, and
  // qcNoise only measures QC noise in content runs.
  in.contentRun = in.elementContentRun || rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  // This is false only for an isotope-age run with at most one element standard.
  in.elementsCalibrated = rs.ProDataType != ProDataType::LaserIsotopeAge || rs.EleStdNum > 1;
  in.qcName = rs.QCElement.name;
  in.qcCount = rs.QCElement.count;
  in.materials = import::runMaterials();
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  return in;
}

void CorrectTimeDrift(const std::function<void()>& calibrateRatios) {
  RunState& rs = run();
  // The workbook check comes before driftInputs() is used, so a run without a workbook fails
  // before the drift step starts.
  if (rs.ExcelBook == nullptr) throw ui::RunFailure("No calculation workbook is open");
  const DriftResult result = CorrectTimeDrift(*rs.ExcelBook, driftInputs());
  frame::spreadsheetView().activeSheet = result.activeSheet;
  // DriftQCTable is replaced as a whole, never appended to, and only when the result lists QCs.
  // Otherwise the previous table is kept for SettleDriftNotes.
  if (result.qcs) {
    rs.DriftQCTable.clear();
    for (const DriftQC& q : *result.qcs) rs.DriftQCTable.push_back({q.listRow, q.analysis, q.block0Row});
  }
  // KdRowOffset keeps its earlier value unless the drift step reports a new one.
  if (result.kdRowOffset) rs.KdRowOffset = *result.kdRowOffset;

  // Isotope ratios: the external-standard calibration takes over.
  if (isIsoRatioTypeOf(rs.ProDataType, rs.IsotopeSystem) || rs.ProDataType == ProDataType::LaserIsotopeAge) {
    // The callback may be an empty std::function, and calling an empty one would throw
    // std::bad_function_call, so it is tested first.
    if (calibrateRatios) calibrateRatios();
  }
  // Drift-only runs: "Report" mirrors the corrected block.
  if (mainWindowOptions().TimeDrifCorr) MirrorDriftCorrectedBlock(runSheet(rs, "Report"), frame::runGeometry());
}

void SettleDriftNotes() {
  RunState& rs = run();
  // Unlike CorrectTimeDrift, this returns quietly when no workbook is open.
  if (rs.ExcelBook == nullptr) return;
  // The QC analyses as the drift step listed them (the isotope calibration of a U-Th-Pb run lists its
  // standard's analyses where the geometry's QC list row then points).
  std::vector<int> qcs;
  // Analyses are listed in DriftQCTable order. The list is empty if the drift step has not yet
  // filled the table.
  for (const auto& q : rs.DriftQCTable) qcs.push_back(q.analysis);
  SettleDriftNotes(*rs.ExcelBook, frame::runGeometry(), qcs, frame::runTalk(), rs.MsgTitle);
}

// ---------------------------------------------------------------- external calibration

std::vector<CalibrationStandard> calibrationStandards() {
  const RunState& rs = run();
  std::vector<CalibrationStandard> out;
  // EleStdTable is indexed from 1 in both dimensions. Entry (k, 1) supplies the standard's name,
  // label, reference row and analysis count.
  for (int k = 1; k <= rs.EleStdNum; ++k) {
    const EleStdEntry& first = rs.EleStdTable(static_cast<std::size_t>(k), 1);
    CalibrationStandard m{first.name, first.label, first.refValueRow, {}};
    for (int j = 1; j <= first.count; ++j) {
      const EleStdEntry& e = rs.EleStdTable(static_cast<std::size_t>(k), static_cast<std::size_t>(j));
      // The analysis number is optional. The analysis name is looked up only when it is present
      // and is otherwise an empty string.
      m.analyses.push_back(
          {e.analysis, e.calcRow, e.label, e.analysis ? rs.AnalysisTable(*e.analysis).name : std::string()});
    }
    out.push_back(std::move(m));
  }
  return out;
}

void MakeExternalCalibration() {
  RunState& rs = run();
  import::ComputeCalibrationBlockRows();
  ExternalCalibrationInputs in;
  in.geometry = frame::runGeometry();
  in.standards = calibrationStandards();
  in.standardAnalyses = rs.EleStdAnalysisNum;
  in.laser = rs.DataKind == DataKind::Laser;
  in.solution = rs.DataKind == DataKind::Solution;
  in.hfRun = rs.ProDataType == ProDataType::HfIsoRatio;
  in.elementContentRun = rs.ProDataType == ProDataType::LaserElementContent;
  in.instrumentCalibrationStandards = rs.InstrumentCalibrationStandards;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  if (rs.ExcelBook == nullptr) throw ui::RunFailure("No calculation workbook is open");
  const ExternalCalibrationResult result = MakeExternalCalibration(*rs.ExcelBook, in);
  frame::spreadsheetView().activeSheet = result.activeSheet;
  // These used rows are kept in the run state for the later calibration steps.
  rs.CaliObtainedUsedRow = result.obtainedUsedRow;
  rs.CaliGivenUsedRow = result.givenUsedRow;
  rs.UncalibratedChannels = result.checks.uncalibratedChannels;
}

void CheckStandardsOfEachElement() {
  RunState& rs = run();
  // The list is cleared before the workbook check, so a run without a workbook is left with no
  // uncalibrated channels instead of a stale list.
  rs.UncalibratedChannels.clear();
  if (rs.ExcelBook == nullptr) return;
  rs.UncalibratedChannels =
      CheckStandardsOfEachElement(*rs.ExcelBook, {frame::runGeometry(), calibrationStandards(), rs.MsgTitle, &frame::runTalk()})
          .uncalibratedChannels;
}

// The returned reference points into the run state. MakeExternalCalibration or
// CheckStandardsOfEachElement replace the vector it refers to.
const std::vector<int>& uncalibratedChannels() { return run().UncalibratedChannels; }

long long chartMirrorColumn() { return chartMirrorColumn(frame::runGeometry()); }

std::vector<StandardResult> CollectStandardResults() {
  RunState& rs = run();
  // The row count passed on is the number of standards plus the number of standard analyses.
  return CollectStandardResults(calculationSheet("Calibration"),
                                {frame::runGeometry(), static_cast<long long>(rs.StdNum) + rs.StdAnalysisNum});
}

// ---------------------------------------------------------------- the analyst's choices

ChoiceSheets choiceSheets() {
  const RunState& rs = run();
  // A new ChoiceSheets is built on each call, so every wrapper below uses the current workbook
  // pointer, geometry, blank count and QC count.
  return {rs.ExcelBook, frame::runGeometry(), rs.BlankNum, rs.ProDataType == ProDataType::LaserElementContent,
          rs.QCElement.count};
}

// Each wrapper here only forwards its arguments, together with choiceSheets(), to the overload of
// the same name.
void ApplyCalibrationMode(CalibrationMode mode, long long col, const TypedFit& typed, bool allElements) { ApplyCalibrationMode(choiceSheets(), mode, col, typed, allElements); }
std::string SimpleFitSlopeFormula(long long col) { return SimpleFitSlopeFormula(choiceSheets(), col); }
std::string SimpleFitInterceptFormula(long long col) { return SimpleFitInterceptFormula(choiceSheets(), col); }
std::string ContentWeightedSlopeFormula(long long col) { return ContentWeightedSlopeFormula(choiceSheets(), col); }
std::string ContentWeightedInterceptFormula(long long col) { return ContentWeightedInterceptFormula(choiceSheets(), col); }
void ApplyStandardAction(StandardAction action, long long col, long long stdIndex, const std::string& material, bool allElements) { ApplyStandardAction(choiceSheets(), action, col, stdIndex, material, allElements); }
long long UseFlagRow(long long stdIndex) { return UseFlagRow(choiceSheets(), stdIndex); }
std::string UseFlagText(long long row) { return UseFlagText(choiceSheets(), row); }
void SetTimeDriftCorrection(long long col, bool on) { SetTimeDriftCorrection(choiceSheets(), col, on); }
bool TimeDriftCorrectionOn(long long col) { return TimeDriftCorrectionOn(choiceSheets(), col); }
void SetTimeDriftCorrectionForAll(bool on) { SetTimeDriftCorrectionForAll(choiceSheets(), on); }
std::vector<ShortDriftSpan> ShortDriftSpans() { return ShortDriftSpans(choiceSheets()); }
bool IsotopeInCalibration(long long col) { return IsotopeInCalibration(choiceSheets(), col); }
void RemoveIsotopeFromCalibration(long long col) { RemoveIsotopeFromCalibration(choiceSheets(), col); }
void RestoreIsotopeToCalibration(long long col) { RestoreIsotopeToCalibration(choiceSheets(), col); }

// ---------------------------------------------------------------- strategy

namespace {
// This copies the strategy, the internal standard and its index from the cells that were written
// or read into the run state, keeping the two in step.
void keep(const StrategyCells& cells) {
  RunState& rs = run();
  rs.CalibrationStrategy = cells.strategy;
  rs.InternalStandard = cells.internalStandard;
  rs.InternalStdIndex = cells.internalStdIndex;
}
}  // namespace

void setCalibrationStrategy(peltrix::CalibrationStrategy strategy, const std::string& elementLabel, int elementIndex) {
  // The workbook is written first. The run state then takes whatever the writer returns, not the
  // arguments passed in.
  keep(writeCalibrationStrategy(calculationBook(), strategy, elementLabel, elementIndex));
}

void loadCalibrationStrategy() { keep(readCalibrationStrategy(calculationBook())); }

void WriteInternalStandardContents(int index, const std::string& elementLabel, const std::string& sampleType,
                                   bool keepTyped) {
  // The analysis count N comes from the current geometry, not from the run state's AnalysisNum.
  WriteInternalStandardContents(calculationBook(), frame::runGeometry().N, index, elementLabel, sampleType,
                                keepTyped);
}
int TypedInternalStandardContents() { return TypedInternalStandardContents(calculationBook(), frame::runGeometry().N); }
std::vector<int> AnalysesWithoutInternalStandardContent() {
  return AnalysesWithoutInternalStandardContent(calculationBook(), frame::runGeometry().N);
}
void WriteInternalStandardCount() { WriteInternalStandardCount(calculationBook(), frame::runGeometry().N); }
std::optional<double> InternalStandardCount() { return InternalStandardCount(calculationBook()); }
void SetSampleMatrix(SampleMatrix m) { SetSampleMatrix(calculationBook(), m); }

// ---------------------------------------------------------------- raw-data sheets

std::vector<std::string> RawDataSheets() { return RawDataSheets(calculationBook()); }

std::vector<std::string> DeleteRawDataSheets() {
  RunState& rs = run();
  // SummaryBlockCount sets how many stacked blocks are frozen. The deletion raises any value below
  // three to three.
  RawSheetDeletion done = DeleteRawDataSheets(calculationBook(), rs.SummaryBlockCount);
  // The counts read from the workbook's cells overwrite the run's analysis and channel counts.
  rs.AnalysisNum = done.analyses;
  rs.IsotopeNum = done.channels;
  // The names are moved out of the local result, which is discarded afterwards.
  return std::move(done.names);
}

bool RawDataSheetsDeleted() { return RawDataSheetsDeleted(calculationBook()); }

// ---------------------------------------------------------------- "CaliFigure"

sheet::Sheet& EnsureCalibrationFigureSheet() {
  const RunState& rs = run();
  std::optional<std::string> first;
  // The first isotope's label is passed only when the run has at least one channel. Otherwise the
  // optional stays empty.
  if (frame::runGeometry().n >= 1) first = rs.IsotopeTable(1).label;
  return EnsureCalibrationFigureSheet(calculationBook(), frame::spreadsheetView().activeSheet, first);
}

void SetCalibrationFigureTitle(const std::string& elementLabel) {
  // The title is set through the current active-sheet value of the spreadsheet view.
  SetCalibrationFigureTitle(calculationBook(), frame::spreadsheetView().activeSheet, elementLabel);
}

}  // namespace peltrix::calibration
