#include "reports/run_bridge.h"

#include <algorithm>

#include "common/paths.h"
#include "common/run_state.h"
#include "common/paper_size.h"
#include "frame/isotope_init.h"
#include "frame/program_hooks.h"
#include "frame/run_geometry.h"
#include "frame/run_talk.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "isotopes/isotope_settings.h"
#include "reports/result_pages.h"
#include "results/calibrated_report.h"
#include "results/isotope_ratios.h"
#include "results/run_bridge.h"
#include "reports/number_formats.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::reports {

namespace {

ReportPlace reportPlace() {
  const RunState& rs = run();
  return ReportPlace{rs.ExcelApp, rs.WorkbookName, rs.SaveFolder, rs.ReopenedWorkbookFolder, rs.ReportFileName,
                     programFolder()};
}

sheet::Workbook& openCalculationWorkbook() {
  sheet::Workbook* calc = calculationWorkbook();
  if (calc == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *calc;
}

void keepFacts(const ReportResult& found) {
  RunState& rs = run();
  rs.AnalysisBatchNo = found.analysisBatchNo;
  rs.DupPairNum = found.duplicatePairs;
  rs.DupPairList = found.duplicatePairList;
  rs.StandardList = found.standardList;
  rs.ReportedSampleNum = found.reportedSamples;
  rs.ReportLastCell = found.reportLastCell;
  for (const SignalRows& r : found.signalRows)
    rs.SignalIntervalRow(static_cast<std::size_t>(r.analysis)) = {r.backgroundStart, r.backgroundEnd, r.signalStart,
                                                                  r.signalEnd};
  for (std::size_t q = 0; q < found.ratioNames.size() && q + 1 < rs.RatioName.size(); ++q)
    rs.RatioName(q + 1) = found.ratioNames[q];
  if (found.reportFileName != rs.ReportFileName) rs.ReportFileName = found.reportFileName;
}

}  // namespace

sheet::Workbook* calculationWorkbook() {
  RunState& r = run();
  if (r.ExcelApp != nullptr && !r.WorkbookName.empty())
    if (sheet::Workbook* wb = r.ExcelApp->workbook(r.WorkbookName)) return wb;
  return r.ExcelBook;
}

ReportInputs reportInputs() {
  const RunState& rs = run();
  ReportInputs in;
  in.geometry = frame::runGeometry();
  in.isobars = rs.IsobarNum;
  in.solution = rs.DataKind == DataKind::Solution;
  in.laser = rs.DataKind == DataKind::Laser;
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.sampleType = rs.SampleType.text();
  in.isotopeSystem = rs.IsotopeSystem;
  in.calculationType = rs.ProDataType;
  in.headerRow = rs.HeaderRow;
  for (int n = 1; n <= std::min(in.geometry.N, 500); ++n)
    in.analysisSheets.push_back(rs.AnalysisTable(static_cast<std::size_t>(n)).name);
  in.laboratory = {rs.LabInfo1, rs.LabInfo2, rs.LabInfo3, rs.LabInfo4, rs.LabInfo5,
                   rs.LabInfo6, rs.LabInfo7, rs.LabInfo8, rs.LabInfo9};
  for (std::size_t e = 1; e <= 20; ++e) {
    const std::string label = rs.UnReportedEle(e);
    if (label.empty()) break;
    in.unreportedElements.push_back(label);
  }
  in.sampleOwner = rs.SampleOwner;
  in.ownerContact = rs.OwnerContact;
  in.analyzerName = rs.AnalyzerName;
  in.sampleGivenTime = rs.SampleGivenTime;
  in.preparedByOwner = rs.PreparedByOwner;
  in.formatReportData = rs.FormatReportData;
  in.formatReportCover = rs.FormatReportCover;
  in.formatChargingNotice = rs.FormatChargingNotice;
  in.referenceMaterials = rs.StdNum;
  in.elementStandards = rs.EleStdNum;
  in.elementStandardAnalyses = rs.EleStdAnalysisNum;
  in.blankPseudoStandard = rs.EleStdTable.materials() >= 1 && rs.EleStdTable.analyses() >= 1 &&
                           rs.EleStdTable(1, 1).name == "Blank" && !rs.EleStdTable(1, 1).analysis;
  in.qcElement = rs.QCElement.name;
  in.qcIsotope = rs.QCIsotope.name;
  in.isotopeRatiosCalibrated = rs.ExcelBook == nullptr || !results::RatiosNotCalibrated(*rs.ExcelBook, in.geometry);
  if (rs.ExcelBook != nullptr && rs.ExcelBook->sheet("Calculation") != nullptr && in.geometry.calcDriftRow >= 1) {
    using State = isotopes::CalibrationState;
    const State state = isotopes::ReadCalibrationState({rs.ExcelBook, in.geometry, rs.PlotRatioNum});
    in.isotopeCalibration = state == State::DriftAndExternal ? ReportInputs::IsotopeCalibration::External
                            : state == State::DriftOnly      ? ReportInputs::IsotopeCalibration::DriftOnly
                                                             : ReportInputs::IsotopeCalibration::None;
  }
  for (int m = 1; m <= rs.IsoStdNum && static_cast<std::size_t>(m) <= rs.IsoStdTable.materials(); ++m)
    if (const std::string& name = rs.IsoStdTable(static_cast<std::size_t>(m), 1).name; !name.empty())
      in.isotopeStandards.push_back(name);
  in.contentsWithoutBasis = results::ContentsWithoutBasis();
  in.place = reportPlace();
  in.title = rs.MsgTitle;
  in.talk = &frame::runTalk();
  in.reportSavedMessage = rs.Messages.reportSaved;
  in.reportSavedWithFailuresMessage = rs.Messages.reportSavedWithFailures;
  in.reportAndResultsSavedMessage = rs.Messages.reportAndResultsSaved;
  in.resultsSavedMessage = rs.Messages.resultsSaved;
  in.previousSheet = rs.PreviousSheetName;
  in.view = &frame::spreadsheetView();
  in.saveCalculation = frame::programHooks().saveWorkbookForReport;
  return in;
}

void SetUpResultPages(sheet::Workbook& wb) {
  const RunState& rs = run();
  ResultPagesInputs in;
  in.paperSize = ReadPaperSize(programFolder()).paperSize;
  in.analyses = rs.AnalysisNum;
  // The figures' data stand below the results, where their caption is found.
  if (const sheet::Sheet* report = wb.sheet("Report"))
    if (const std::optional<frame::FigureDataRows> rows = frame::findFigureDataRows(*report))
      in.firstFigureDataRow = rows->index;
  if (rs.DataKind == DataKind::Solution) {
    in.layout = ResultLayout::Solution;
  } else if (rs.DataKind == DataKind::Laser) {
    if (frame::isotopeRatioType()) {
      in.layout = ResultLayout::Ratios;
    } else {
      const results::SummaryReportExtent e = results::SummaryReportRows(results::calibratedReportInputs());
      in.layout = ResultLayout::Blocks;
      in.blocks = static_cast<std::int32_t>(e.blocks);
      in.blockRows = static_cast<std::int32_t>(e.blockRows);
      in.lastResultRow = static_cast<std::int32_t>(e.lastRow);
    }
  }
  if (in.analyses <= 0) in.layout = ResultLayout::None;
  SetUpResultPages(wb, in);
}

ReportResult reportFactsOfRun() {
  const RunState& rs = run();
  ReportResult found;
  found.analysisBatchNo = rs.AnalysisBatchNo;
  found.duplicatePairs = rs.DupPairNum;
  found.duplicatePairList = rs.DupPairList;
  found.standardList = rs.StandardList;
  found.reportedSamples = rs.ReportedSampleNum;
  found.reportLastCell = rs.ReportLastCell;
  found.reportFileName = rs.ReportFileName;
  return found;
}

void ReadLaboratoryTexts() {
  RunState& r = run();
  std::string* info[] = {&r.LabInfo1, &r.LabInfo2, &r.LabInfo3, &r.LabInfo4, &r.LabInfo5,
                     &r.LabInfo6, &r.LabInfo7, &r.LabInfo8, &r.LabInfo9};
  const std::vector<std::string> lines = LaboratoryTextLines(programFolder());
  for (std::size_t i = 0; i < 9 && i < lines.size(); ++i) *info[i] = lines[i];
}

void ReadUnreportedElements() {
  RunState& r = run();
  const std::vector<std::string> lines = UnreportedElementLines(programFolder());
  for (std::size_t k = 1; k <= 20 && k <= lines.size(); ++k) r.UnReportedEle(k) = lines[k - 1];
}

ReportOutcome MakeLastReport() {
  ReadLaboratoryTexts();
  ReadUnreportedElements();
  const ReportInputs in = reportInputs();
  ReportResult found = reportFactsOfRun();
  const ReportOutcome outcome = MakeLastReport(calculationWorkbook(), in, found);
  keepFacts(found);
  return outcome;
}

std::string FormatDataInReport() { return FormatDataInReport(openCalculationWorkbook(), reportInputs()); }

void BuildLastReport(sheet::Workbook& calc) {
  const frame::RunGeometry geo = frame::runGeometry();
  BuildLastReport(calc, geo.N, geo.n, run().StdNum);
}

DuplicateMarking MarkDuplicateSamples(sheet::Workbook& calc) {
  const ReportInputs in = reportInputs();
  const DuplicateInputs pairs{in.geometry.N, in.geometry.n, in.elementStandardAnalyses, run().DupPairNum,
                              in.blankPseudoStandard};
  const DuplicateMarking marking = MarkDuplicateSamples(calc, pairs);
  run().ReportedSampleNum = static_cast<int>(marking.reportedSamples);
  return marking;
}

namespace {

ExportInputs exportInputs() {
  const RunState& r = run();
  ExportInputs in;
  in.spreadsheet = r.ExcelApp;
  in.calculation = calculationWorkbook();
  in.analyses = r.AnalysisNum;
  in.blocks = r.ExportBlockNum > 0 ? r.ExportBlockNum : 3;
  in.runName = r.RunName;
  in.saveFolder = r.SaveFolder;
  in.reopenedFolder = r.ReopenedWorkbookFolder;
  in.savedMessage = r.Messages.exportSaved;
  in.title = r.MsgTitle;
  in.talk = &frame::runTalk();
  return in;
}

// The screen of the workbook's window not updated for the life of the object (an export's).
struct QuietScreen {
  QuietScreen() { frame::spreadsheetView().screenUpdating = false; }
  ~QuietScreen() { frame::spreadsheetView().screenUpdating = true; }
  QuietScreen(const QuietScreen&) = delete;
  QuietScreen& operator=(const QuietScreen&) = delete;
};

}  // namespace

std::filesystem::path ExportSignalIntensity() {
  QuietScreen quiet;
  return ExportSignalIntensity(exportInputs());
}

void SaveOneSPData() {
  RunState& r = run();
  const frame::RunGeometry g = frame::runGeometry();
  r.SPDataSumLastRow = SaveOneSPData(openCalculationWorkbook(), g.summaryValueRow + r.ActiveSampNum - 1,
                                     r.SPDataSumLastRow);
}

std::filesystem::path ExportLastSPReport() {
  QuietScreen quiet;
  return ExportLastSPReport(exportInputs());
}

}  // namespace peltrix::reports
