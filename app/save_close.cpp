#include "app/save_close.h"

#include <map>

#include "app/reopen.h"
#include "charts/result_charts.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "frame/workbook_frame.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/program.h"

namespace fs = std::filesystem;

namespace peltrix::app {

namespace {

bool kindIs(const char* kind) { return run().DataKind.isText() && run().DataKind.text() == kind; }

// Activates the window of WorkbookName: the workbook of that name in the
// spreadsheet instance.
sheet::Workbook& activateCalculationWorkbook() {
  RunState& r = run();
  if (r.ExcelApp == nullptr) throw std::runtime_error("the spreadsheet is not running");
  sheet::Workbook* wb = r.ExcelApp->workbook(variantText(r.WorkbookName));
  if (wb == nullptr) throw std::runtime_error("no open workbook " + variantText(r.WorkbookName));
  return *wb;
}

// folder / name, refused (SaveFailure) when the name would leave the folder.
fs::path resultFile(const Variant& folder, const std::string& name) {
  if (variantIsBlank(folder)) throw SaveFailure(name, "no result folder is set");
  try {
    return fileInFolder(fs::path(variantText(folder)), name);
  } catch (const std::invalid_argument&) {
    throw SaveFailure(variantText(folder) + "/" + name,
                      "the result name \"" + name + "\" must not contain a folder separator, \".\" or \"..\"");
  }
}

void saveTo(sheet::Workbook& wb, const fs::path& path) {
  try {
    sheet::saveWorkbook(wb, path.string(), sheet::FileFormat::Xlsx);
  } catch (const sheet::FileError& e) {
    throw SaveFailure(path.string(), e.reason());
  } catch (const std::exception& e) {
    throw SaveFailure(path.string(), e.what());
  }
  RememberWorkbookFile(wb, path);
}

void saveInPlace(sheet::Workbook& wb) {
  const fs::path* file = WorkbookFile(wb);
  if (file == nullptr) throw SaveFailure(wb.name(), "the workbook has not been saved to a file yet");
  saveTo(wb, *file);
}

void quitSession() {
  ForgetWorkbookFiles();
  frame::QuitSpreadsheet();
  ReleaseReopenedInstance();
}

void restoreSpreadsheetWindow() {
  frame::SpreadsheetView& v = frame::spreadsheetView();
  v.fullScreen = false;
  v.alerts = true;
  v.formulaBar = true;
  v.windowState = -4137;
}

}  // namespace

namespace {
std::map<const sheet::Workbook*, fs::path>& workbookFiles() {
  static std::map<const sheet::Workbook*, fs::path> files;
  return files;
}
}  // namespace

void RememberWorkbookFile(const sheet::Workbook& wb, const fs::path& file) { workbookFiles()[&wb] = file; }
const fs::path* WorkbookFile(const sheet::Workbook& wb) {
  const auto it = workbookFiles().find(&wb);
  return it == workbookFiles().end() ? nullptr : &it->second;
}
void ForgetWorkbookFile(const sheet::Workbook& wb) { workbookFiles().erase(&wb); }
void ForgetWorkbookFiles() { workbookFiles().clear(); }

fs::path ResultFilePath() {
  const RunState& r = run();
  if (kindIs("SolutionData"))
    return resultFile(r.SolutionOutputFolder, variantText(r.FilePrefix) + "_CalibratedData.xlsx");
  return resultFile(r.LaserOutputFolder, variantText(r.RunName) + "_DataSummary.xlsx");
}

void SaveWorkingWorkbook() {
  RunState& r = run();
  sheet::Workbook* active = nullptr;
  try {
    active = &activateCalculationWorkbook();
  } catch (const std::exception& e) {
    throw SaveFailure("", e.what());
  }
  // A reopened result goes back to its own file.
  if (!variantIsBlank(r.ReopenedWorkbookFolder) && IsReopenedWorkbook(*active)) {
    saveInPlace(*active);
    return;
  }
  std::string stem;
  if (kindIs("LaserData")) stem = variantText(r.RunName) + "_DataSummary";
  else if (kindIs("SolutionData")) stem = variantText(r.FilePrefix) + "_CalibratedData";
  else {
    saveInPlace(*active);
    return;
  }
  if (variantText(r.WorkbookName).starts_with(stem) && WorkbookFile(*active) != nullptr) {
    saveInPlace(*active);
    return;
  }
  if (r.ExcelBook == nullptr) throw SaveFailure("", "no calculation workbook is open");
  const fs::path path = ResultFilePath();
  saveTo(*r.ExcelBook, path);
  const std::string name = stem + ".xlsx";
  r.ExcelBook->setName(name);
  r.WorkbookName = name;
}

std::string SaveFailedMessage(const SaveFailure& f) {
  return "The results could not be saved: " + std::string(f.what()) +
         "\nThe calculation stays open. Correct the result folder (or free some disk space) and save again.";
}

bool SaveWorkingWorkbookReported() {
  try {
    SaveWorkingWorkbook();
    return true;
  } catch (const SaveFailure& f) {
    ui::msgBox(SaveFailedMessage(f), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
    return false;
  }
}

void AskCloseQuestion(ui::Window& window, bool signalWindow, bool& cancel) {
  const int answer =
      ui::msgBox("Do you want to save the results? ", ui::MsgButtons::YesNoCancel, ui::MsgIcon::None, run().MsgTitle);
  if (answer == ui::MsgYes) {
    if (signalWindow) ui::ignoreFailure([&] { window.hide(); });
    if (!CloseSession()) {
      // The save failed and was reported: the work stays open.
      cancel = true;
      if (signalWindow) ui::ignoreFailure([&] { window.show(); });
    }
    return;
  }
  if (answer == ui::MsgNo) {
    ui::ignoreFailure([] {
      frame::spreadsheetView().fullScreen = false;
      frame::spreadsheetView().formulaBar = true;
    });
    quitSession();
    ui::endProgram(0);
  }
  cancel = true;
}

bool CloseSession() {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  ui::ignoreFailure([&] { view.screenUpdating = false; });
  sheet::Workbook* wb = nullptr;
  ui::ignoreFailure([&] { wb = &activateCalculationWorkbook(); });
  const auto sheetOf = [&](const char* name) -> sheet::Sheet& {
    if (wb == nullptr) throw std::runtime_error("no calculation workbook");
    sheet::Sheet* s = wb->sheet(name);
    if (s == nullptr) throw std::runtime_error(std::string("no sheet ") + name);
    return *s;
  };
  ui::ignoreFailure([&] { sheetOf("CaliFigure").setVisibility(sheet::Visibility::VeryHidden); });
  ui::ignoreFailure([&] { sheetOf("SignalSelection").setVisibility(sheet::Visibility::VeryHidden); });
  ui::ignoreFailure([&] {
    if (sheetOf("Information").value(38, 5) == sheet::Value("ShowEleSum"))
      sheetOf("ElementSummary").setVisibility(sheet::Visibility::Visible);
  });
  bool saved = true;
  if (kindIs("SolutionData")) {
    saved = SaveWorkingWorkbookReported();
  } else if (kindIs("LaserData")) {
    ui::ignoreFailure([&] {
      if (r.ProDataType == "LaserElementContent" || variantIsBlank(r.CompanionWorkbookName)) return;
      sheet::Workbook* companion = r.ExcelApp->workbook(variantText(r.CompanionWorkbookName));
      if (companion == nullptr) throw std::runtime_error("no companion workbook");
      // The companion summary was opened from its template as a new workbook:
      // it is closed without saving, so no shipped file is ever written over.
      r.ExcelApp->closeWorkbook(*companion);
    });
    saved = SaveWorkingWorkbookReported();
  }
  if (!saved) {
    ui::ignoreFailure([&] { view.screenUpdating = true; });
    return false;
  }
  ui::ignoreFailure([] { restoreSpreadsheetWindow(); });
  quitSession();
  ui::endProgram(0);
}

void ExportREEFigures() {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  sheet::Workbook& wb = activateCalculationWorkbook();
  sheet::Sheet* figures = wb.sheet("Figures");
  if (figures == nullptr) throw std::runtime_error("no sheet Figures");
  figures->setVisibility(sheet::Visibility::Visible);
  sheet::Workbook& out = r.ExcelApp->addWorkbook();
  try {
    sheet::Sheet& copy = out.addSheet("Figures");
    const sheet::CellRect used = figures->usedRange();
    if (used.rows() > 0) {
      const sheet::Range from = figures->cells(used.row1, used.col1, used.row2, used.col2);
      sheet::paste(sheet::copyCells(from), copy.cells(used.row1, used.col1, used.row2, used.col2));
    }
    copy.decor() = figures->decor();
    // The charts refer to "Report" of the calculation workbook, which the
    // export does not hold: they keep the values they show now.
    for (sheet::Chart& chart : copy.decor().charts) chart = charts::detachedChart(chart, wb);
    copy.insertRows(1, 2);
    copy.setValue(1, 1, sheet::Value("CI values from Taylor and McLennan (1985)"));
    copy.setValue(2, 1,
                  sheet::Value("Taylor, S.R. and McLennan, S.M., 1985. The continental crust: Its composition and "
                               "evolution. Blackwell Scientific, London, 328 pp."));
    saveTo(out, resultFile(r.SaveFolder, variantText(r.RunName) + "_REE_Figures.xlsx"));
  } catch (const SaveFailure& f) {
    ui::msgBox(SaveFailedMessage(f), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
  }
  ForgetWorkbookFile(out);
  r.ExcelApp->closeWorkbook(out);
  figures->setVisibility(sheet::Visibility::VeryHidden);
  view.screenUpdating = true;
}

void ShowCalibrationModeNotice() {
  RunState& r = run();
  if (!kindIs("LaserData")) return;
  const std::string& strategy = r.CalibrationStrategy;
  int answer = 0;
  if (strategy != "SEC Data" && variantIsBlank(r.InternalStandard)) {
    answer = ui::msgBox(
        "You forget to set the normalizing (IS) element for calibration of trace element contents! Do you want to "
        "set it?",
        ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle);
  } else {
    std::string text;
    if (strategy == "MCF Data")
      text = "Element contents were calibrated against multiple reference materials without applying an internal standard!";
    else if (strategy == "IS Data")
      text = "Element contents were calibrated against multiple reference materials and internal standard normalization!";
    else if (strategy == "SEC Data")
      text = "Element contents were simply calibrated against multiple reference materials!";
    else
      return;
    answer = ui::msgBox(text, ui::MsgButtons::OK, ui::MsgIcon::Question, r.MsgTitle);
  }
  r.ISCheckAnswer = answer;
}

IsotopeStandardCalibration& isotopeStandardCalibrationHook() {
  static IsotopeStandardCalibration hook;
  return hook;
}

void RecalibrateByIsotopeStandard(const std::string& standardName, const std::string& /*entry*/, int mode) {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  activateCalculationWorkbook();
  r.QCIsotope(1) = standardName;
  if (isotopeStandardCalibrationHook()) isotopeStandardCalibrationHook()(2, mode);
  if (r.ExcelBook != nullptr && r.ExcelBook->sheet("SignalSelection") != nullptr) view.activeSheet = "SignalSelection";
  view.screenUpdating = true;
}

void RecalibrateByIsotopeStandard2(const std::string& standardName, const std::string& entry, int mode) {
  RecalibrateByIsotopeStandard(standardName, entry, mode);
}

std::string HelpInformationText() {
  return "For help with Peltrix, please contact the support desk of the laboratory that runs it "
         "(your laboratory manager can tell you how to reach it).";
}

void ShowHelpInformation() { ui::msgBox(HelpInformationText(), ui::MsgButtons::OK, ui::MsgIcon::None, ui::app().title()); }

}  // namespace peltrix::app
