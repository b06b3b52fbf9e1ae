#include "app/laser_run.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>

#include "analysis/analysis_sheets.h"
#include "analysis/channel_checks.h"
#include "analysis/run_bridge.h"
#include "app/inclusion_services.h"
#include "app/reopen.h"
#include "app/result_windows.h"
#include "app/save_close.h"
#include "app/solution_services.h"
#include "calibrationwindow/califigure.h"
#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/time_drift.h"
#include "charts/run_bridge.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "frame/isotope_init.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/analysis_rows.h"
#include "import/isotope_labels.h"
#include "import/laser_import.h"
#include "import/nu_plasma.h"
#include "import/reference_materials.h"
#include "import/standards.h"
#include "inclusionwindow/inclusion_window.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/run_bridge.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "reports/run_bridge.h"
#include "reportwindow/report_windows.h"
#include "results/run_bridge.h"
#include "results/calibrated_report.h"
#include "results/concordia.h"
#include "results/element_contents.h"
#include "results/isotope_ratios.h"
#include "results/uthpb_ages.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "ui/huge_pages.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/start_state.h"
#include "ui/workbook_display.h"

namespace peltrix::app {

namespace {

bool calculatesFractionationFactor() { return mainWindowOptions().CalFF; }

using frame::isotopeRatioType;

bool drawsReeCharts() {
  const RunState& r = run();
  return r.IsotopeNum > 14 && r.InstrumentMake != MakeKind::Neptune &&
         r.ProDataType != ProDataType::PbIsoRatio && r.ProDataType != ProDataType::HfIsoRatio;
}

bool uPbAgeType() { return !isotopeRatioType() && run().ProDataType == ProDataType::LaserIsotopeAge; }

int analysisCount() { return run().AnalysisNum; }

// The program's thread writes much of the run on its own: the end of the averages (the
// calculation's list of the analysis sheets' formulas), the summary sheets and the
// calibration. Their fresh memory (a quarter of a KB for each analysis and channel for the
// list, 3 KB for the rest: the summary sheets, calibration and result windows of a
// 500-analysis run) is made resident beside it, from the averages on.
void prepareOwnHeapForRun() {
  ui::prepareOwnHeap(std::size_t(std::max(analysisCount(), 0)) * std::size_t(std::max(run().IsotopeNum, 1)) * 3328);
}

// The laser run in the order of its steps. A step without a procedure is not
// part of the program yet; fill in its call when it lands.
std::vector<LaserRunStep> programSteps() {
  const auto unlessFF = [] { return !calculatesFractionationFactor(); };
  return {
      {"InitInformationSheet", {}, [] { frame::InitInformationSheet(); }},
      {"LoadReferenceMaterials", {}, [] { import::LoadReferenceMaterials(); }},
      {"LoadAnalysisList", {}, [] { peltrix::LoadAnalysisList(); }},
      {"FormatNuPlasmaData", {}, [] { peltrix::FormatNuPlasmaData(); }},
      {"LoadAnalyses", {}, [] { peltrix::LoadAnalyses(); }},
      // The limits of the run, before anything is computed.
      {"CheckRunLimits", {}, [] {
         analysis::CheckAnalysisLengths();
         import::CheckStandardLimits();
       }},
      {"MarkQCSamples", {}, [] { import::MarkQCSamples(); }},
      {"WriteAnalysisTable", {}, [] { import::WriteAnalysisTable(); }},
      {"BuildAnalysisSheetTemplate", {}, [] { analysis::BuildAnalysisSheetTemplate(); }},
      {"WriteForFigureSheet", {}, [] { analysis::WriteForFigureSheet(); }},
      {"WriteSignalStatistics", {}, [] { analysis::WriteSignalStatistics(1); }},
      // In on-line mode the other analyses are loaded one by one later.
      {"CalculateAverageValues", [] { return !run().OnlineMode; },
       [] {
         prepareOwnHeapForRun();
         analysis::CalculateAverageValues(2, analysisCount());
       }},
      {"NormalizeIsotopeLabels", {}, [] { peltrix::NormalizeIsotopeLabels(); }},
      // The channels each analysis cannot support are found once the summary stands.
      {"SummaryCalculatedData", {}, [] {
         // In on-line mode the averages wait for the analyses: the heap is prepared here.
         if (run().OnlineMode) prepareOwnHeapForRun();
         analysis::SummaryCalculatedData();
         if (!calculatesFractionationFactor()) analysis::CheckChannelsOfEachAnalysis();
       }},
      // A fractionation-factor run goes straight to the signal selection charts.
      {"CollectStandardInformation", unlessFF, [] { import::CollectStandardInformation(); }},
      // The isotope-ratio calibration takes over from the drift step in isotope-ratio and U-Th-Pb runs.
      {"CorrectTimeDrift", unlessFF, [] { calibration::CorrectTimeDrift(isotopes::CalibrateIsotopeRatiosAfterDrift); }},
      {"MakeExternalCalibration", unlessFF, [] { calibration::MakeExternalCalibration(); }},
      {"CalculateElementContents", unlessFF, [] {
         results::CalculateElementContents();
         results::WriteContentBasis();
       }},
      {"CalculateIsotopicRatios", [] { return !calculatesFractionationFactor() && isotopeRatioType(); },
       [] { results::CalculateIsotopicRatios(); }},
      {"CalculateUThPbAges", [] { return !calculatesFractionationFactor() && uPbAgeType(); },
       [] { results::CalculateUThPbAges(); }},
      {"BuildConcordiaCurve", [] { return !calculatesFractionationFactor() && uPbAgeType(); },
       [] { results::BuildConcordiaCurve(); }},
      {"BuildCalibratedReport", unlessFF, [] { results::BuildCalibratedReport(); }},
      {"WriteNormalizedDataForFigures", [] { return !calculatesFractionationFactor() && drawsReeCharts(); },
       [] { charts::WriteNormalizedDataForFigures(); }},
      {"DrawREEAndSpiderDiagrams", [] { return !calculatesFractionationFactor() && drawsReeCharts(); },
       [] { charts::DrawREEAndSpiderDiagrams(); }},
      {"DrawContentCalibrationPlot", unlessFF, [] { charts::DrawContentCalibrationPlot(); }},
      {"DrawSignalSelectionPlots", {}, [] { navigation::DrawSignalSelectionPlots(); }},
      {"HideWorkingSheets", {}, [] { frame::HideWorkingSheets(); }},
      {"ChooseIntegral", {}, [] { ShowResultWindow("ChooseIntegral"); }},
  };
}

}  // namespace

std::vector<LaserRunStep>& laserRunSteps() {
  static std::vector<LaserRunStep> steps = programSteps();
  return steps;
}

void ResetLaserRunSteps() { laserRunSteps() = programSteps(); }

namespace {
const ui::StartState laserRunStepsAtStart(ui::Layer::Programs, ResetLaserRunSteps);
}  // namespace

std::vector<std::string> missingLaserRunSteps() {
  std::vector<std::string> names;
  for (const LaserRunStep& s : programSteps())
    if (!s.call) names.push_back(s.name);
  return names;
}

void CalculateLaserData() {
  // Copied first: a step may not change the table under the running driver.
  const std::vector<LaserRunStep> steps = laserRunSteps();
  for (const LaserRunStep& s : steps) {
    if (s.when && !s.when()) continue;
    if (!s.call) continue;
    ui::runStep(s.name, s.call);
  }
}

ui::Window& ShowResultWindow(const std::string& name) {
  ui::Window* w = nullptr;
  if (name == "ChooseIntegral")
    w = &signalwindow::ChooseIntegral();
  else if (name == "CaliFigure")
    w = &calibrationwindow::CaliFigure();
  else
    throw std::invalid_argument("no result window \"" + name + "\"");
  w->show();
  // The window's load made the spreadsheet visible: on a desktop the workbook appears.
  if (frame::spreadsheetView().visible) ui::ShowWorkbookDisplay(run().ExcelBook, frame::spreadsheetView().activeSheet);
  return *w;
}

void InstallSignalWindowLinks() {
  signalwindow::SignalWindowLinks& links = signalwindow::signalWindowLinks();
  links = {};
  links.showCalibrationModeNotice = [] { ShowCalibrationModeNotice(); };
  links.showIsotopeSettings = [] { isotopewindows::ShowIsotopeCorCal(); };
  links.showUncertaintySettings = [] { isotopewindows::ShowUncertaintySetting(); };
  links.showCommonPbCorrection = [] { isotopewindows::ShowCommonPbCorr(); };
  links.showIsotopeRatioParameters = [] { isotopewindows::ShowParameterWindow(); };
  links.showUPbParameters = [] { isotopewindows::ShowParameterWindow(); };
  links.exportREEPatterns = [] { ExportREEFigures(); };
  links.showInclusionWindow = [] { inclusionwindow::ShowInclusionWindow(); };
  links.showReportWindow = [] { reportwindow::ShowOutputReport(); };
  links.exportSignalIntensity = [] { reports::ExportSignalIntensity(); };
  links.showSinglePulseExport = [] { reportwindow::ShowExportSPData(); };
}

void InstallRunServices() {
  shell::runDrivers().RunLaserCalculation = [] { CalculateLaserData(); };
  isotopewindows::InstallIsotopeWindows();
  InstallReopenWindow();
  shell::shellEnvironment().showHelp = [] { ShowHelpInformation(); };
  frame::programHooks().askCloseQuestion = AskCloseQuestion;
  InstallResultWindowHooks();
  InstallSignalWindowLinks();
  InstallSolutionServices();
  InstallInclusionServices();
  // A save that fails is reported, and the script's action fails with it.
  ui::app().setSaveAction([](const std::string&) {
    if (!SaveWorkingWorkbookReported()) throw ui::StatementFailure("the results were not saved");
  });
  ui::workbookDisplay().title = [](const sheet::Workbook& book) {
    if (WorkbookFile(book) != nullptr || run().RunName.empty()) return book.name();
    return run().RunName;
  };
  ui::workbookDisplay().activeSheet = [] { return frame::spreadsheetView().activeSheet; };
  ui::workbookDisplay().sheetChosen = [](const std::string& sheet) { frame::spreadsheetView().activeSheet = sheet; };
}

}  // namespace peltrix::app
