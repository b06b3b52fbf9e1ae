// What the analyst looks at: the result views of the companion summary
// workbook (ages, ratios, age uncertainties), the time-resolved, REE-pattern
// and result views of the calculation workbook, the page bar, the curve flag
// of the chosen element, the active analysis and the standards on the charts,
// and the two sheet menus.
#include <cmath>
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/failure.h"
#include "ui/model.h"
#include "ui/workbook_display.h"

namespace peltrix::signalwindow {

using navigation::calculationSheet;
using navigation::calculationWorkbook;
using ui::Window;

namespace {

constexpr int kNormalWindow = -4143, kMaximisedWindow = -4137;

const std::string& activeSheetName() { return frame::spreadsheetView().activeSheet; }

// ---------------------------------------------------------------- result views

void resultView(Window& w, const char* item) {
  RunState& r = run();
  sheet::Workbook& wb = calculationWorkbook();
  const std::string choice = item;
  if (choice == "Age")
    frame::writeCell(wb, frame::CellId::ViewSelector, Variant("Age"));
  else if (choice == "Ratio")
    frame::writeCell(wb, frame::CellId::ViewSelector, Variant("Ratio"));
  else
    frame::writeFormula(calculationSheet("Information"), frame::CellId::ViewSelector,
                        "=" + frame::r1c1(frame::CellId::SigmaLevel) + " & \"s age\"");
  for (const char* name : {"Age", "Ratio", "AgeUncertainty"}) w.menu(name).setChecked(choice == name);
  // The companion summary shows the new view in its number format; a run
  // without a companion has nothing more to format.
  if (r.CompanionWorkbookName.empty() || r.ExcelApp == nullptr) return;
  sheet::Workbook* companion = r.ExcelApp->workbook(r.CompanionWorkbookName);
  if (companion == nullptr || companion->sheetCount() == 0) return;
  sheet::Sheet& s = companion->sheetAt(0);
  // Columns C:F down to the summary's last row: a sheet keeps a format per cell,
  // and the whole columns would have made a million of them (5 CPU s and
  // 700 MB at each choice of view).
  const sheet::CellRect used = s.usedRange();
  if (used.rows() <= 0) return;
  sheet::CellRect cols;
  cols.row1 = 1;
  cols.row2 = used.row2;
  cols.col1 = 3;
  cols.col2 = 6;
  s.decor().setNumberFormat(cols, choice == "Ratio" ? "0.0000_ " : "0.0_ ");
}

// ---------------------------------------------------------------- views of the calculation workbook

void traFigureClick(Window& w) {
  InitialMenu();
  ShowTRAFigure();
  w.menu("ShowReport").setEnabled(true);
  w.menu("TRAFigure").setChecked(true);
}

void reePatternClick(Window& w) {
  RunState& r = run();
  InitialMenu();
  if (r.ProDataType == ProDataType::LaserElementContent) frame::spreadsheetView().activeWindowState = kMaximisedWindow;
  w.get<ui::CheckBox>("ChangeAnalysis").setChecked(false);
  for (const char* name : {"FiltePeak", "RatioAgeError", "SHActiveAnalysis", "SHIStandards", "SHEStandards"})
    w.menu(name).setEnabled(false);
  selectSheet("Figures");
  navigation::workbookWindows()[r.WorkbookName].scrolledRows = 0;  // cell A1 selected
  w.get<ui::ScrollBar>("ChangPage").setValue(3);
}

// "Show selected analysis" and "Hide selected analysis" act on the patterns
// only while "Figures" is the sheet in front.
void reeFlag(bool shown) {
  if (activeSheetName() != "Figures") return;
  sheet::Sheet& report = calculationSheet("Report");
  const std::int32_t row = frame::figureDataRows(report).analysisRow(activeAnalysis());
  const std::int32_t flag = frame::report_columns::kFigureFlag;
  if (shown)
    report.setValue(row, flag, Variant(1));
  else
    sheet::clear(report.cells(row, flag, row, flag));
}

// The rows one page of the REE patterns takes on "Figures", from the number of
// analyses: the same both ways, so paging down and back returns to the same row.
int pageRows(int analyses) { return static_cast<int>(std::floor(analyses / 10.0 + 0.5)); }

void changPageChange(Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  // Nothing to page through without the calculation workbook.
  if (navigation::openCalculationWorkbook() == nullptr) return;
  {
    auto& page = w.get<ui::ScrollBar>("ChangPage");
    const int v = page.value();
    const std::string sheetName = activeSheetName();
    if (sheetName == "Figures") {
      auto& window = navigation::workbookWindows()[r.WorkbookName];
      if (v == 3) {
        window.scrolledRows = 0;  // cell A1 selected
        r.LastPageValue = 3;
      }
      const int last = r.LastPageValue, N = geo.N;
      if (v <= last)
        window.scrolledRows -= (last - v + 1) * pageRows(N);
      else
        window.scrolledRows += (v - last + 1) * pageRows(N);
      if (window.scrolledRows < 0) window.scrolledRows = 0;
      r.LastPageValue = v;
    } else if (sheetName == "SignalSelection") {
      // A page beyond the list's analyses leaves the list as it is.
      auto& list = w.get<ui::ComboBox>("Analyses");
      if (v != list.listIndex() + 3 && v - 3 >= -1 && v - 3 < list.listCount()) list.setListIndex(v - 3);
    }
  }
}

void ageeHfPlotClick(Window& w) {
  RunState& r = run();
  calculationWorkbook();
  if (activeSheetName() != "SignalSelection") return;
  sheet::Chart* drawn = navigation::findChart(6);
  if (drawn == nullptr) throw StatementFailure("the Age-eHf(t) plot is not drawn");
  sheet::Chart& plot = *drawn;
  ui::MenuItem& menu = w.menu("AgeeHfPlot");
  if (menu.caption() == r.Captions[Caption::HfRatioPlot]) {
    plot.placement.left += 1000;
    menu.setCaption(r.Captions[Caption::AgeEHfPlot]);
  } else {
    plot.placement.left -= 1000;
    menu.setCaption(r.Captions[Caption::HfRatioPlot]);
  }
}

void shElementClick(Window& w) {
  RunState& r = run();
  sheet::Sheet& ff = calculationSheet("ForFigure");
  auto& box = w.get<ui::CheckBox>("SHElement");
  const int col = r.ActiveEleCol;
  // The box is ticked while the curve is drawn, as its caption says: the
  // channel's flag 1 shows its readings on the charts, an empty flag takes
  // them off.
  if (box.checked()) {
    ff.setValue(1, col, Variant(1));
    box.setCaption(r.Captions[Caption::Shown]);
  } else {
    ff.setValue(1, col, Variant(""));
    box.setCaption(r.Captions[Caption::Hidden]);
  }
}

void shActiveAnalysisClick(Window& w) {
  RunState& r = run();
  ui::MenuItem& menu = w.menu("SHActiveAnalysis");
  if (menu.caption() == r.Captions[Caption::ShowActiveAnalysis]) {
    navigation::ShowActiveAnalysis();
    menu.setCaption(r.Captions[Caption::HideActiveAnalysis]);
  } else {
    navigation::HideActiveAnalysis();
    menu.setCaption(r.Captions[Caption::ShowActiveAnalysis]);
  }
  ui::focusIfAble(w.control("Analyses"));
}

void standardsClick(Window& w, const char* item, int flagRow, const Variant& showCaption, const Variant& hideCaption) {
  const frame::RunGeometry geo = frame::runGeometry();
  sheet::Workbook& wb = calculationWorkbook();
  frame::clearCell(wb, frame::CellId::ReportedMark);
  sheet::Sheet& es = calculationSheet("ElementSummary");
  const int col = geo.D + 6;
  ui::MenuItem& menu = w.menu(item);
  if (menu.checked()) {
    menu.setChecked(false);
    menu.setCaption(variantText(hideCaption));
    sheet::clear(es.cells(flagRow, col, flagRow, col));
  } else {
    menu.setChecked(true);
    menu.setCaption(variantText(showCaption));
    es.setValue(flagRow, col, Variant(1));
  }
  navigation::UpdateConcordiaAgeLabels();
}

// ---------------------------------------------------------------- sheet menus

void sheetMenuClick(Window& w, const char* item, const char* sheetName, const Variant& showCaption,
                    const Variant& hideCaption, bool optional) {
  ui::MenuItem& menu = w.menu(item);
  const std::string caption = menu.caption();
  const bool show = caption == variantText(showCaption);
  if (!show && caption != variantText(hideCaption)) return;
  // An optional sheet that the workbook lacks (or no workbook) only turns the
  // item over; a required one is a failure.
  if (!optional || navigation::openCalculationWorkbook() != nullptr) InitialMenu();
  sheet::Sheet* target = optional ? navigation::findCalculationSheet(sheetName) : &calculationSheet(sheetName);
  if (show) {
    if (target != nullptr) {
      frame::ShowWorkingSheet(*target);
      selectSheet(sheetName);
    }
    menu.setCaption(variantText(hideCaption));
    menu.setChecked(true);
  } else {
    if (target != nullptr) frame::HideWorkingSheet(*target);
    if (!optional || navigation::findCalculationSheet("SignalSelection") != nullptr) selectSheet("SignalSelection");
    menu.setCaption(variantText(showCaption));
    menu.setChecked(false);
  }
}

void showReportClick(Window& w) {
  InitialMenu();
  selectSheet("Report");
  w.menu("ShowReport").setChecked(true);
}

}  // namespace

void selectSheet(const std::string& name) {
  sheet::Workbook& wb = calculationWorkbook();
  sheet::Sheet* s = wb.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("no sheet \"" + name + "\" in the calculation workbook");
  if (s->visibility() != sheet::Visibility::Visible) s->setVisibility(sheet::Visibility::Visible);
  frame::spreadsheetView().activeSheet = s->name();
  ui::ShowWorkbookDisplay(&wb, s->name());
}

void InitialMenu() {
  RunState& r = run();
  Window& w = ChooseIntegral();
  calculationWorkbook();
  for (const char* name : {"SHISheet", "SHRVSheet", "SHCSheet", "SHCiSheet", "SHESSheet", "SHFFSheet", "SHASheet",
                           "ShowReport", "TRAFigure"})
    w.menu(name).setChecked(false);
  w.menu("SHRVSheet").setCaption(r.Captions[Caption::ShowRVSheet]);
  w.menu("SHCiSheet").setCaption(r.Captions[Caption::ShowCalibrationSheet]);
  w.menu("SHCSheet").setCaption(r.Captions[Caption::ShowCalculationSheet]);
  w.menu("SHISheet").setCaption(r.Captions[Caption::ShowInformationSheet]);
  w.menu("SHESSheet").setCaption(r.Captions[Caption::ShowElementSummarySheet]);
  w.menu("SHFFSheet").setCaption(r.Captions[Caption::ShowForFigureSheet]);
  w.menu("SHASheet").setCaption(r.Captions[Caption::ShowRawData]);
}

void ShowTRAFigure() {
  RunState& r = run();
  Window& w = ChooseIntegral();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  if (r.ProDataType != ProDataType::LaserElementContent) {
    view.activeWindowState = kNormalWindow;
    for (const char* name : {"RatioAgeError", "SHActiveAnalysis", "SHIStandards", "SHEStandards"})
      w.menu(name).setEnabled(true);
  } else {
    view.activeWindowState = kMaximisedWindow;
  }
  w.menu("FiltePeak").setEnabled(true);
  if (navigation::findCalculationSheet("SignalSelection") != nullptr) selectSheet("SignalSelection");
  navigation::moveBarTo(w.get<ui::ScrollBar>("ChangPage"), activeAnalysis() + 2);
}

void attachViewHandlers(Window& w) {
  w.menu("Age").on([&w] { resultView(w, "Age"); });
  w.menu("Ratio").on([&w] { resultView(w, "Ratio"); });
  w.menu("AgeUncertainty").on([&w] { resultView(w, "AgeUncertainty"); });
  w.menu("TRAFigure").on([&w] { traFigureClick(w); });
  w.menu("REEPattern").on([&w] { reePatternClick(w); });
  w.menu("HAnalysisREE").on([] { reeFlag(false); });
  w.menu("SAnalysisREE").on([] { reeFlag(true); });
  w.control("ChangPage").on(ui::Event::Change, [&w] { changPageChange(w); });
  w.menu("AgeeHfPlot").on([&w] { ageeHfPlotClick(w); });
  w.control("SHElement").on(ui::Event::Click, [&w] { shElementClick(w); });
  w.menu("SHActiveAnalysis").on([&w] { shActiveAnalysisClick(w); });
  w.menu("SHIStandards").on([&w] {
    standardsClick(w, "SHIStandards", 2, run().Captions[Caption::ShowIsoStandards],
                   run().Captions[Caption::HideIsoStandards]);
  });
  w.menu("SHEStandards").on([&w] {
    standardsClick(w, "SHEStandards", 1, run().Captions[Caption::ShowEleStandards],
                   run().Captions[Caption::HideEleStandards]);
  });
  w.menu("ShowReport").on([&w] { showReportClick(w); });
  w.menu("SHISheet").on([&w] {
    sheetMenuClick(w, "SHISheet", "Information", run().Captions[Caption::ShowInformationSheet],
                   run().Captions[Caption::HideInformationSheet], false);
  });
  w.menu("SHCSheet").on([&w] {
    sheetMenuClick(w, "SHCSheet", "Calculation", run().Captions[Caption::ShowCalculationSheet],
                   run().Captions[Caption::HideCalculationSheet], true);
  });
}

}  // namespace peltrix::signalwindow
