#include "app/result_windows.h"

#include <stdexcept>
#include <vector>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "reportwindow/report_windows.h"
#include "sheet/typing.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/workbook_display.h"

namespace peltrix::app {

namespace {

// The calibration window's "TRA signal selection": the signal selection
// window with the element last worked on there, back in its time-resolved view.
void showSignalSelectionWindow(int elementIndex) {
  ui::Window& w = signalwindow::ChooseIntegral();
  // An index the list has not (no element chosen there) leaves the list as it is.
  if (auto& list = w.get<ui::ComboBox>("ElementList"); elementIndex >= -1 && elementIndex < list.listCount())
    list.setListIndex(elementIndex);
  ShowResultWindow("ChooseIntegral");
  signalwindow::ShowTRAFigure();
}

// The analysis sheets are gone: the signal window and the isotope windows
// leave alone what acts on them.
void disableSignalIntervalControls() {
  signalwindow::DisableControlsOfDeletedRawSheets();
  isotopewindows::RawDataSheetsDeleted();
}

// The cells of "Information" that "H@name" or "H@*" names, in A1 form.
std::vector<std::string> analysisCells(sheet::Sheet& info, const std::string& cell) {
  namespace ac = frame::analysis_columns;
  const std::size_t at = cell.find('@');
  const std::string column = cell.substr(0, at), name = cell.substr(at + 1);
  const sheet::CellRect head = info.range(column + std::to_string(ac::kHeaderRow)).areas().front();
  std::vector<std::string> out;
  for (int a = 1; a <= run().AnalysisNum; ++a) {
    const int row = frame::analysisRow(a);
    const bool hit = name == "*" ? [&] {
      const sheet::Value v = info.value(row, head.col1);
      return variantIsBlank(v) || (v.isNumber() && v.number() == 0);
    }()
                                 : sheet::textEqualsIgnoreCase(info.text(row, ac::kSheetName), name) ||
                                       sheet::textEqualsIgnoreCase(info.text(row, ac::kListedName), name);
    if (hit) out.push_back(column + std::to_string(row));
  }
  if (out.empty() && name != "*")
    throw ui::StatementFailure("no analysis " + name + " in the table of analyses of \"Information\"");
  return out;
}

}  // namespace

void TypeIntoWorkbookCell(const std::string& sheetName, const std::string& cell, const std::string& text) {
  RunState& r = run();
  if (cell.find('@') != std::string::npos) {
    if (sheetName != "Information")
      throw ui::StatementFailure("a cell given by an analysis (" + cell + ") lies in the sheet \"Information\"");
    sheet::Sheet* info = r.ExcelBook ? r.ExcelBook->sheet("Information") : nullptr;
    if (info == nullptr) throw ui::StatementFailure("no calculation workbook is open");
    for (const std::string& each : analysisCells(*info, cell)) TypeIntoWorkbookCell(sheetName, each, text);
    return;
  }
  if (r.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  if (!frame::spreadsheetView().visible) throw ui::StatementFailure("the calculation workbook is not shown yet");
  sheet::Sheet* s = r.ExcelBook->sheet(sheetName);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + sheetName + "\"");
  if (s->visibility() != sheet::Visibility::Visible)
    throw ui::StatementFailure("the sheet \"" + s->name() +
                             "\" is hidden: the workbook window takes typing only in its visible sheets");
  const sheet::Range target = s->range(cell);
  if (target.count() != 1) throw ui::StatementFailure("\"" + cell + "\" is not one cell");
  const sheet::CellRect at = target.areas().front();
  if (!s->scrollArea().empty()) {
    const sheet::CellRect area = s->range(s->scrollArea()).areas().front();
    if (at.row1 < area.row1 || at.row1 > area.row2 || at.col1 < area.col1 || at.col1 > area.col2)
      throw ui::StatementFailure("the cell " + cell + " lies outside the part of the sheet \"" + s->name() +
                               "\" that the workbook window shows (" + s->scrollArea() + ")");
  }
  // As the workbook window takes typing: an entry over a formula noted in the cell's comment.
  sheet::typeIntoCell(*s, at.row1, at.col1, text);
  if (r.ExcelApp != nullptr && r.ExcelApp->calculation() == sheet::CalcMode::Automatic) r.ExcelApp->calculate();
  ui::ShowWorkbookDisplay(r.ExcelBook, frame::spreadsheetView().activeSheet);
}

void InstallResultWindowHooks() {
  frame::ProgramHooks& hooks = frame::programHooks();
  hooks.showCalibrationWindow = [] { ShowResultWindow("CaliFigure"); };
  hooks.showSignalSelectionWindow = showSignalSelectionWindow;
  hooks.rawDataSheetsDeleted = disableSignalIntervalControls;
  hooks.saveWorkbook = [] { return SaveWorkingWorkbookReported(); };
  hooks.saveWorkbookForReport = [] { return SaveWorkingWorkbookForReport(); };
  hooks.showHelp = [] { ShowHelpInformation(); };
  hooks.exportREEFigures = [] { ExportREEFigures(); };
  // The isotope settings window's methods that the analysis switch and the
  // interval bars call, and the common-Pb window that follows the analysis.
  navigation::NavigationHooks& nav = navigation::navigationHooks();
  nav.ChangeFractionationFactor = [] { isotopewindows::ChangeFractionationFactor(); };
  nav.InterferenceCorrectionCR = [] { isotopewindows::InterferenceCorrectionCR(); };
  nav.ShowCommonPbState = [](bool corrected, const Variant& age) { isotopewindows::ShowCommonPbState(corrected, age); };
  reportwindow::InstallReportWindows();
  hooks.showReportWindow = [] { reportwindow::ShowOutputReport(); };
  hooks.showCalibrationModeNotice = [] { ShowCalibrationModeNotice(); };
  ui::app().setCellAction(TypeIntoWorkbookCell);
}

}  // namespace peltrix::app
