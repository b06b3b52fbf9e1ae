// The sheet and display menus of the calibration window with its
// administrator mode, the results of the standards (solution runs), saving,
// help, the way back to the signal selection window and the deletion of the
// raw-data sheets.
#include <string>

#include "calibration/calibration_figure.h"
#include "calibration/raw_sheets.h"
#include "calibration/run_bridge.h"
#include "calibration/standard_results.h"
#include "calibrationwindow/califigure.h"
#include "calibrationwindow/detail.h"
#include "common/run_state.h"
#include "frame/program_hooks.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "reports/run_bridge.h"
#include "sheet/numfmt.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "shell/admin.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::calibrationwindow {

using namespace peltrix::ui;
using detail::M;
using detail::C;

// Unticks six sheet menus and resets five of their captions to the "show" wording; SHRDSheet is
// only unticked and SHLRSheet is not touched. Each sheet click calls this first, so only the
// clicked item ends up ticked.
void InitialMenu() {
  const RunState& r = run();
  for (const char* m : {"SHISheet", "SHRVSheet", "SHCSheet", "SHCiSheet", "SHESSheet", "SHRDSheet"})
    M(m).setChecked(false);
  M("SHRVSheet").setCaption(r.Captions[Caption::ShowRVSheet]);
  M("SHCiSheet").setCaption(r.Captions[Caption::ShowCalibrationSheet]);
  M("SHCSheet").setCaption(r.Captions[Caption::ShowCalculationSheet]);
  M("SHISheet").setCaption(r.Captions[Caption::ShowInformationSheet]);
  M("SHESSheet").setCaption(r.Captions[Caption::ShowElementSummarySheet]);
}

// Only acts in a solution run. The menu's current caption picks the action, and the window grows
// to kHeightWithResults or shrinks to kHeightWithoutResults to fit the result boxes.
void ShowResultsofStandards() {
  const RunState& r = run();
  if (!detail::solutionRun()) return;
  MenuItem& menu = M("ShowStandResult");
  Window& w = CaliFigure();
  ui::Rect g = w.geometry();
  if (menu.caption() == r.Captions[Caption::ShowStdResults]) {
    // The caption must change before ShowStandardResults runs, because that function returns early
    // unless the caption reads HideStdResults.
    menu.setCaption(r.Captions[Caption::HideStdResults]);
    // Each opening starts at the first page, which holds entries 1 to 6.
    run().StdResultPage = 0;
    detail::ShowStandardResults();
    g.height = kHeightWithResults;
    w.setGeometry(g);
  } else if (menu.caption() == r.Captions[Caption::HideStdResults]) {
    menu.setCaption(r.Captions[Caption::ShowStdResults]);
    g.height = kHeightWithoutResults;
    w.setGeometry(g);
  }
}

namespace detail {

namespace {

// Narrows the long long column to the std::int32_t the sheet calls take, with no range check.
std::int32_t menusI32(long long v) { return static_cast<std::int32_t>(v); }

// ---------------------------------------------------------------- sheet menus

struct SheetMenu {
  // Name of the menu item this entry drives.
  const char* menu;
  // Sheet that the item shows or hides.
  const char* sheet;
  Caption show;
  Caption hide;
  // Sheet selected after hiding, if it is visible; otherwise the calibration figure sheet is
  // selected.
  const char* afterHiding;
};

const SheetMenu kSheetMenus[] = {
    {"SHISheet", "Information", Caption::ShowInformationSheet, Caption::HideInformationSheet,
     "CaliFigure"},
    {"SHRVSheet", "R.V.", Caption::ShowRVSheet, Caption::HideRVSheet, "CaliFigure"},
    {"SHCSheet", "Calculation", Caption::ShowCalculationSheet, Caption::HideCalculationSheet,
     "CaliFigure"},
    {"SHCiSheet", "Calibration", Caption::ShowCalibrationSheet, Caption::HideCalibrationSheet,
     "CaliFigure"},
    {"SHESSheet", "ElementSummary", Caption::ShowElementSummarySheet,
     Caption::HideElementSummarySheet, "SignalSelection"},
    {"SHLRSheet", "LastReport", Caption::ShowLastReportSheet, Caption::HideLastReportSheet,
     "CaliFigure"},
};

// One behaviour for the six sheet menus: the caption says what the next click does.
void sheetMenuClick(const SheetMenu& m) {
  const RunState& r = run();
  MenuItem& item = M(m.menu);
  // Read before InitialMenu, which resets most captions to their "show" wording and would hide
  // what this click is meant to do.
  const std::string before = item.caption();
  const std::string show = r.Captions[m.show], hide = r.Captions[m.hide];
  const std::string name = m.sheet;
  // The report makes "LastReport" (solution runs): until then the menu has
  // nothing to show and says so.
  if (name == "LastReport" && before == show && findSheet(name) == nullptr) {
    ui::msgBox("This calculation has no sheet \"LastReport\" yet: the first report (\"SaveExp\" > \"Export "
               "report\") makes it.",
               MsgButtons::OK, MsgIcon::Information, r.MsgTitle);
    return;
  }
  InitialMenu();
  // Tolerant sheets skip their step when absent, and the caption and tick still flip below.
  const bool tolerant = name == "ElementSummary" || name == "LastReport";
  // Those two are not in every workbook: a missing one is passed over.
  const auto sheetStep = [&](const std::function<void()>& step) {
    // On a non-tolerant sheet, reported catches a thrown failure and shows a message, so the
    // caption flips even when the step failed.
    if (!tolerant)
      reported("Showing or hiding the sheet \"" + name + "\"", step);
    else if (findSheet(name) != nullptr)
      step();
  };
  if (before == show) {
    sheetStep([&] {
      frame::ShowWorkingSheet(sheetOf(name));
      // selectSheet throws on a hidden sheet, so ShowWorkingSheet must run first.
      selectSheet(name);
    });
    item.setCaption(hide);
    item.setChecked(true);
  } else if (before == hide) {
    sheetStep([&] {
      frame::HideWorkingSheet(sheetOf(name));
      const std::string next = m.afterHiding;
      // For example, hiding ElementSummary with SignalSelection visible selects SignalSelection;
      // if that sheet is hidden, the figure sheet is tried instead.
      if (sheet::Sheet* s = findSheet(next); s && s->visibility() == sheet::Visibility::Visible)
        selectSheet(next);
      else if (tolerant)
        selectSheetIfShown(calibration::kCalibrationFigureSheet);
      else
        selectSheet(calibration::kCalibrationFigureSheet);
    });
    item.setCaption(show);
    item.setChecked(false);
  }
}

void ShowCaliFigureClick() {
  InitialMenu();
  // In a CountsInterStandard run the "Calibration" sheet is made very hidden, so it drops out of
  // the sheet tabs.
  if (run().ProDataType == ProDataType::CountsInterStandard)
    if (sheet::Sheet* cal = findSheet("Calibration")) cal->setVisibility(sheet::Visibility::VeryHidden);
  // Without the run's workbook there is no figure to show.
  if (run().ExcelBook != nullptr) {
    sheet::Sheet& s = calibration::EnsureCalibrationFigureSheet();
    s.setVisibility(sheet::Visibility::Visible);
    selectSheet(s.name());
  }
  // The analysis list only serves the REE view of "Figures".
  C<ComboBox>("Analyses").setVisible(false);
}

void ShowREEClick() {
  InitialMenu();
  if (sheet::Sheet* figures = findSheet("Figures")) {
    figures->setVisibility(sheet::Visibility::Visible);
    selectSheet("Figures");
  }
  C<ComboBox>("Analyses").setVisible(true);
}

void SHActiveAnalysisClick() {
  const RunState& r = run();
  // Acts only while "Figures" is the active sheet.
  if (!activeSheetIs("Figures")) return;
  reported("Showing or hiding the analysis", [&] {
    MenuItem& item = M("SHActiveAnalysis");
    sheet::Sheet& report = sheetOf("Report");
    // The row of the active sample in "Report" holds the flag that puts that analysis in the
    // figure.
    const std::int32_t row = frame::figureDataRows(report).analysisRow(r.ActiveSampNum);
    if (item.caption() == r.Captions[Caption::ShowActiveAnalysis]) {
      // A value of 1 marks the analysis as shown; clearing the cell removes the mark.
      report.setValue(row, frame::report_columns::kFigureFlag, Variant(1));
      item.setCaption(r.Captions[Caption::HideActiveAnalysis]);
    } else {
      sheet::clear(report.cell(row, frame::report_columns::kFigureFlag), sheet::ClearWhat::All);
      item.setCaption(r.Captions[Caption::ShowActiveAnalysis]);
    }
  });
}

void ShowReportClick() {
  reported("Showing the sheet \"Report\"", [] { selectSheet("Report"); });
  C<ComboBox>("Analyses").setVisible(false);
}

void AdminClick() {
  MenuItem& admin = M("Admin");
  // The five items that administrator mode reveals; SHLRSheet is not among them.
  static const char* const kWorkingSheets[] = {"SHISheet", "SHRVSheet", "SHCSheet", "SHCiSheet", "SHESSheet"};
  // Leaving administrator mode writes "0" into the dialog's Usertype box without showing the
  // dialog, and hides the items again.
  if (admin.checked()) {
    shell::ConfirmAdminstrator().get<TextBox>("Usertype").setText("0");
    admin.setChecked(false);
    M("Deletesheets").setVisible(false);
    for (const char* m : kWorkingSheets) M(m).setVisible(false);
    return;
  }
  Window& dialog = shell::ConfirmAdminstrator();
  dialog.show(Modality::Modal);
  // Read after the modal dialog closes. Level "1" reveals only Information and Calibration, and
  // level "2" reveals all five. Any other text leaves the mode off and the items as they were.
  const std::string level = dialog.get<TextBox>("Usertype").text();
  if (level == "1") {
    admin.setChecked(true);
    M("Deletesheets").setVisible(true);
    M("SHISheet").setVisible(true);
    M("SHCiSheet").setVisible(true);
  } else if (level == "2") {
    admin.setChecked(true);
    M("Deletesheets").setVisible(true);
    for (const char* m : kWorkingSheets) M(m).setVisible(true);
  }
}

// ---------------------------------------------------------------- save, help, switch

void SaveCalDataClick() {
  // An empty save hook means this program cannot save, and the user is told so.
  if (!frame::programHooks().saveWorkbook) {
    ui::msgBox("This program cannot save the calculation.", MsgButtons::OK, MsgIcon::Exclamation, run().MsgTitle);
    return;
  }
  frame::programHooks().saveWorkbook();
}

// "Export report": the calibration-mode notice, then the report window,
// unless the analyst wants to set the normalising element of a laser run first.
void ExportReportClick() {
  RunState& r = run();
  const frame::ProgramHooks& hooks = frame::programHooks();
  // Without both hooks the click does nothing; FormLoad also disables the menu in that case.
  if (!hooks.showReportWindow || !hooks.showCalibrationModeNotice) return;
  // The decision rests on this click's answer alone, never on one given before.
  r.ISCheckAnswer = 0;
  hooks.showCalibrationModeNotice();
  // Recorded before the report window opens, so the report side can return to this sheet.
  r.PreviousSheetName = frame::spreadsheetView().activeSheet;
  // A solution run always opens the window. A laser run opens it unless the notice left
  // ISCheckAnswer at 6.
  if (solutionRun() || r.ISCheckAnswer != 6) hooks.showReportWindow();
}

void ShowChooseInteClick() {
  RunState& r = run();
  // The way back to signal selection exists only for laser runs.
  if (solutionRun()) return;
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  if (sheet::Sheet* selection = findSheet("SignalSelection")) {
    selection->setVisibility(sheet::Visibility::Visible);
    selectSheet("SignalSelection");
  }
  if (sheet::Sheet* figure = findSheet(calibration::kCalibrationFigureSheet))
    figure->setVisibility(sheet::Visibility::VeryHidden);
  // One of two window-state values, chosen by whether the run is LaserElementContent.
  view.activeWindowState = r.ProDataType == ProDataType::LaserElementContent ? -4137 : -4143;
  // The current element's list index (which may be -1) is passed to the signal selection window.
  const int element = C<ComboBox>("ElementName").listIndex();
  CaliFigure().hide();
  if (frame::programHooks().showSignalSelectionWindow)
    frame::programHooks().showSignalSelectionWindow(element);
  view.screenUpdating = true;
}

// ---------------------------------------------------------------- raw-data sheets

void DeletesheetsClick() {
  RunState& r = run();
  // Raw-data sheets belong to laser runs only.
  if (solutionRun()) return;
  if (ui::msgBox("Do you want to delete the rawdata sheets?", MsgButtons::YesNo, MsgIcon::Question, r.MsgTitle) !=
      MsgYes)
    return;
  std::vector<std::string> names;
  // If listing the sheets fails, the message has already been shown, so nothing is deleted.
  if (!reported("Deleting the raw-data sheets", [&] { names = calibration::RawDataSheets(); })) return;
  if (names.empty()) {
    ui::msgBox("There are no raw-data sheets to delete: they were deleted before.", MsgButtons::OK,
               MsgIcon::Information, r.MsgTitle);
    return;
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Lists at most 12 names when there are more than 14. For example, 20 sheets list 12 names and
    // then "... and 8 more". With 13 or 14 sheets, every name is listed.
    if (i == 12 && names.size() > 14) {
      list += "\n  ... and " + std::to_string(names.size() - 12) + " more";
      break;
    }
    list += "\n  " + names[i];
  }
  if (ui::msgBox("These " + std::to_string(names.size()) + " analysis sheets will be deleted, and their values kept "
                     "in the sheet \"Calculation\":" + list +
                     "\nThe intervals of these analyses cannot be changed afterwards. Delete them?",
                 MsgButtons::YesNo, MsgIcon::Question, r.MsgTitle) != MsgYes)
    return;
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  const bool done = reported("Deleting the raw-data sheets", [] {
    // selectSheet throws on a hidden sheet, so "Calculation" is made visible before it is
    // selected.
    sheetOf("Calculation").setVisibility(sheet::Visibility::Visible);
    selectSheet("Calculation");
    calibration::DeleteRawDataSheets();
  });
  // The hook runs only when deletion succeeded.
  if (done && frame::programHooks().rawDataSheetsDeleted)
    frame::programHooks().rawDataSheetsDeleted();
  selectSheetIfShown("Report");
  view.screenUpdating = true;
}

// ---------------------------------------------------------------- results of standards

void page(int delta) {
  // No bounds check here: ShowStandardResults enables ShowUp5 and ShowDown5 only while a further
  // page exists.
  run().StdResultPage = static_cast<int>(run().StdResultPage + delta);
  ShowStandardResults();
  ui::focusIfAble(C<ComboBox>("ElementName"));
}

}  // namespace

void ShowStandardResults() {
  RunState& r = run();
  // Runs only while the results are open and the run is a solution run. Paging and element changes
  // can call this with the panel closed.
  if (M("ShowStandResult").caption() != r.Captions[Caption::HideStdResults] || !solutionRun()) return;
  // The number of standard analyses stays the one the calibration counted, in
  // every solution type (no template cell is read over it).
  // Without "Calibration" there is no standard result: the boxes are emptied.
  std::vector<calibration::StandardResult> entries;
  if (sheet::Sheet* cal = findSheet("Calibration")) {
    // The frame caption is the channel-row text at the active element's column.
    C<Frame>("ShowElement").setCaption(cal->text(frame::calibration_rows::kChannelRow, menusI32(activeColumn())));
    cal->setVisibility(sheet::Visibility::Visible);
    entries = calibration::CollectStandardResults();
  }
  // Six entries per page. For example, page 2 gives first = 13 and shows entries 13 to 18.
  const int first = r.StdResultPage * 6 + 1;
  for (int j = 1; j <= 6; ++j) C<TextBox>("S" + std::to_string(j) + "CV").setText("");
  for (int j = 1; j <= 6; ++j) {
    const std::string n = std::to_string(j);
    const int e = first + j - 1;
    // Slots past the last entry take a default StandardResult, and their boxes are emptied.
    const bool has = e >= 1 && e <= static_cast<int>(entries.size());
    const calibration::StandardResult entry = has ? entries[static_cast<std::size_t>(e - 1)] : calibration::StandardResult{};
    C<Label>("Stand" + n).setCaption(variantText(entry.name));
    // A missing mean shows "-", and a slot without an entry shows nothing.
    C<TextBox>("S" + n + "CV").setText(has ? (entry.mean ? sheet::formatValue(*entry.mean, "0.000") : "-") : "");
    C<TextBox>("S" + n + "Ref").setText(
        has ? (entry.reference.isNumber() ? sheet::formatValue(entry.reference, "0.000") : variantText(entry.reference))
            : "");
    // No relative error (a reference of 0 or no number): the line says so.
    C<TextBox>("S" + n + "RE").setText(
        has ? (entry.relativeError ? sheet::formatValue(*entry.relativeError, "0.00") : "-") : "");
    // A blank standard name hides the three value boxes of its line.
    const bool shown = !C<Label>("Stand" + n).caption().empty();
    for (const char* suffix : {"CV", "Ref", "RE"}) C<TextBox>("S" + n + suffix).setVisible(shown);
  }
  C<CommandButton>("ShowUp5").setEnabled(first > 1);
  // Paging down is bounded by StdNum, not by the number of collected entries. For example, with
  // StdNum 12, page 0 (first 1) allows paging down because 7 ≤ 12. Page 1 (first 7) does not,
  // because 13 > 12.
  C<CommandButton>("ShowDown5").setEnabled(first + 6 <= static_cast<int>(r.StdNum));
}

void attachMenuHandlers(Window& w) {
  // Each lambda captures a reference into the static table kSheetMenus, so the reference stays
  // valid for the whole program.
  for (const SheetMenu& m : kSheetMenus) w.menu(m.menu).on([&m] { sheetMenuClick(m); });
  w.menu("ShowCaliFigure").on([] { ShowCaliFigureClick(); });
  w.menu("ShowREE").on([] { ShowREEClick(); });
  w.menu("SHActiveAnalysis").on([] { SHActiveAnalysisClick(); });
  w.menu("ShowReport").on([] { ShowReportClick(); });
  w.menu("Admin").on([] { AdminClick(); });
  w.menu("SaveCalData").on([] { SaveCalDataClick(); });
  w.menu("HelpInfor").on([] {
    if (frame::programHooks().showHelp) frame::programHooks().showHelp();
  });
  w.menu("ExportREE").on([] {
    if (frame::programHooks().exportREEFigures) frame::programHooks().exportREEFigures();
  });
  w.menu("ShowChooseInte").on([] { ShowChooseInteClick(); });
  w.menu("ExportReport").on([] { ExportReportClick(); });
  w.menu("ExportIntensity").on([] { reports::ExportSignalIntensity(); });
  w.menu("Deletesheets").on([] { DeletesheetsClick(); });
  w.menu("ShowStandResult").on([] { ShowResultsofStandards(); });
  // Clicking the label toggles the results exactly as the menu does.
  w.get<Label>("MSCLabel6").on(Event::Click, [] { ShowResultsofStandards(); });
  // ShowDown5 moves one page forward and ShowUp5 one page back.
  w.get<CommandButton>("ShowDown5").on(Event::Click, [] { page(1); });
  w.get<CommandButton>("ShowUp5").on(Event::Click, [] { page(-1); });
}

}  // namespace detail

}  // namespace peltrix::calibrationwindow
