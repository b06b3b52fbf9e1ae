// The set-up of the signal selection window (Form Load) and the companion
// summary workbook of U-Th-Pb and isotope-ratio runs.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/isotope_init.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "frame/summary_cells.h"
#include "navigation/navigation.h"
#include "results/run_bridge.h"
#include "results/isotope_ratios.h"
#include "sheet/decor.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/model.h"

namespace peltrix::signalwindow {

using frame::CellId;
using navigation::calculationSheet;
using navigation::calculationWorkbook;

int asInt(const Variant& v) { return static_cast<int>(variantNumber(v)); }

namespace {

// A whole number for a control: halves go to the even neighbour.
int roundedWhole(const Variant& v) { return static_cast<int>(std::nearbyint(variantNumber(v))); }

// "'[Book]Sheet'": the calculation workbook's sheet in a formula of another
// workbook, quoted, apostrophes doubled.
std::string external(const std::string& workbook, const std::string& sheetName) {
  std::string out = "'[";
  for (char c : workbook + "]" + sheetName) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The companion is opened from its template as a new workbook, so the
// template file itself is never written: it takes the template's name
// followed by a number, as a workbook made from a template does.
sheet::Workbook& openCompanion(const std::string& templateStem) {
  sheet::Application* app = run().ExcelApp;
  if (app == nullptr) throw ui::StatementFailure("the spreadsheet is not running");
  std::string name;
  for (int i = 1;; ++i) {
    name = templateStem + std::to_string(i);
    if (app->workbook(name) == nullptr) break;
  }
  sheet::Workbook& wb = app->addWorkbook(name);
  if (wb.sheetCount() == 0) wb.addSheet("Sheet1");
  return wb;
}

sheet::CellRect rect(int r1, int c1, int r2, int c2) {
  sheet::CellRect r;
  r.row1 = r1;
  r.col1 = c1;
  r.row2 = r2;
  r.col2 = c2;
  return r;
}

// The rows of `area` whose flag in column `flagColumn` is 1 are highlighted.
void highlight(sheet::Sheet& s, const sheet::CellRect& area, int flagColumn) {
  sheet::ConditionalFormat cf;
  cf.ranges.push_back(area);
  cf.type = sheet::CfType::Expression;
  cf.formula1 = frame::fx("{}=1", frame::a1Ref(area, frame::kOwnRow, frame::atCol(flagColumn)));
  cf.interiorColor = 8;
  s.decor().conditionalFormats.push_back(cf);
}

void isotopeRatioCompanion(double w, double h) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int N = geo.N;
  const std::string W = r.WorkbookName;
  sheet::Workbook& wb = openCompanion("16TempFileForIsotopeRatios");
  frame::spreadsheetView().fullScreen = true;
  r.CompanionWorkbookName = wb.name();
  sheet::Sheet& s = wb.sheetAt(0);
  s.cells(1, 1, N + 3, 27).setFormula(CompanionMirrorFormula(W));
  s.setValue(1, 4, Variant("Comments"));
  // Column BA flags the row of the analysis on show, hidden.
  constexpr int kActiveFlagColumn = 53;
  s.cells(3, kActiveFlagColumn, N + 3, kActiveFlagColumn).setFormula(CompanionActiveFlagFormula(W));
  results::FormatIsotopeRatioColumns(s);
  highlight(s, rect(1, 1, N + 3, 27), kActiveFlagColumn);
  s.decor().columnWidths[4] = 12;
  s.decor().hiddenColumns.insert(kActiveFlagColumn);
  s.decor().frozenRows = 2;

  auto& windows = navigation::workbookWindows();
  auto& companion = windows[wb.name()];
  companion.arrangement = "horizontal";
  companion.frozenRows = 2;
  companion.headings = companion.horizontalScrollBar = companion.verticalScrollBar = false;
  companion.sheetTabs = companion.gridlines = false;
  companion.left = 0;
  companion.top = 0;
  companion.width = 3.1 * w;
  companion.height = 2 * h / 3;
  auto& calc = windows[W];
  calc.arrangement = "horizontal";
  calc.width = 3.1 * w;
  calc.left = 0;
  calc.height = 2.1 * h * 2 / 3 + 18;
  calc.top = 2 * h / 3;
}

// The companion workbook of U-Pb runs: the captions in row 1, the view of
// the result window ("Age", "Ratio", ...) in row 2, the analyses from row 3,
// the mark of the analysis on show in column H (hidden).
constexpr int kViewRow = 2, kFirstAnalysisRow = 3, kActiveMarkerColumn = 8;

void upbCompanion(double w, double h) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int N = geo.N, n = geo.n;
  const std::string W = r.WorkbookName;
  const int a = geo.summaryValueRow - 3, u = geo.summaryUncertRow - 3;
  const int b = geo.D + 3, c = n + 2;
  sheet::Workbook& wb = openCompanion("16TempFileForUPbAge");
  r.CompanionWorkbookName = wb.name();
  frame::spreadsheetView().fullScreen = true;
  sheet::Sheet& s = wb.sheetAt(0);
  const char* heads[] = {"Pb76", "Pb7U5", "Pb6U8", "Pb8Th2", "Comment"};
  for (int i = 0; i < 5; ++i) s.setValue(1, 3 + i, Variant(heads[i]));
  s.decor().columnWidths[7] = 20;
  const std::string es = external(W, "ElementSummary"), info = external(W, "Information");
  // A cell of "ElementSummary" at the companion cell's offset.
  const auto summary = [&](int rows, int columns) {
    return es + "!" + frame::r1c1(frame::rowOffset(rows), frame::colOffset(columns));
  };
  s.cells(kViewRow, 3, kViewRow, 6).setFormula("=" + info + "!" + frame::r1c1(CellId::ViewSelector));
  if (N >= 1) {
    const std::string view = frame::rowR1C1(kViewRow);
    s.cells(kFirstAnalysisRow, 3, N + 2, 6)
        .setFormula("=IF(" + view + "=\"Age\"," + summary(a, b) + ",IF(" + view + "=\"Ratio\"," + summary(a, c) +
                    "," + summary(u, b) + "))");
    s.cells(kFirstAnalysisRow, 1, N + 2, 2).setFormula("=" + summary(a, 1));
    // Row 3 of the companion mirrors the row of analysis 1.
    namespace ac = frame::analysis_columns;
    const auto rowOf = [&](int column) {
      return info + "!" + frame::r1c1(frame::rowOffset(frame::analysisRow(1) - kFirstAnalysisRow), frame::atCol(column));
    };
    const std::string comment = rowOf(ac::kComment), commonPb = rowOf(ac::kCommonPb);
    s.cells(kFirstAnalysisRow, 7, N + 2, 7)
        .setFormula("=IF(" + comment + "=\"\",\"\"," + comment + ")&IF(" + commonPb + "=\"\",\"\",\" \"&" + commonPb + ")");
    s.cells(kFirstAnalysisRow, kActiveMarkerColumn, N + 2, kActiveMarkerColumn)
        .setFormula("=" + rowOf(ac::kActiveMarker));
  }
  const int lastRow = std::max(N + 2, 2);
  s.decor().applyFormat(rect(1, 1, lastRow, 8), [](sheet::CellFormat& f) {
    f.font.name = "Times New Roman";
    f.font.size = 8;
  });
  s.decor().setNumberFormat(rect(1, 3, lastRow, 6), "0.0_ ");
  // The row of the current analysis is highlighted, whatever the number of analyses.
  highlight(s, rect(kFirstAnalysisRow, 1, std::max(N + 2, kFirstAnalysisRow), 7), kActiveMarkerColumn);
  s.decor().hiddenColumns.insert(kActiveMarkerColumn);
  s.setScrollArea(frame::a1Area(rect(kFirstAnalysisRow, 1, N + 5, 1)));
  s.decor().frozenRows = 2;

  auto& windows = navigation::workbookWindows();
  auto& companion = windows[wb.name()];
  companion.arrangement = "vertical";
  companion.frozenRows = 2;
  companion.headings = companion.horizontalScrollBar = companion.verticalScrollBar = false;
  companion.top = 0;
  companion.left = 0;
  companion.width = w;
  companion.height = 2.2 * h;
  auto& calc = windows[W];
  calc.arrangement = "vertical";
  calc.top = 0;
  calc.left = w;
  calc.width = 2.1 * w;
  calc.height = 2.2 * h;
}

// The window stands beside the charts of "SignalSelection" (the sheet's top
// left corner at the screen's), so the whole signal stays in view: right of
// the charts of the top row when there is room in the spreadsheet window,
// else below them.
void placeBesideTheCharts(ui::Window& w, double chartW, double chartH) {
  const peltrix::ProDataType type = run().ProDataType;
  int columns = 0, rows = 1;
  if (type == ProDataType::LaserElementContent || type == ProDataType::CalFractFactor) columns = 1;
  else if (type == ProDataType::LaserIsotopeAge) columns = 2, rows = 2;
  else if (type == ProDataType::PbIsoRatio || type == ProDataType::NdIsoRatio) columns = 2;
  else if (frame::isotopeRatioType()) columns = 3;
  if (columns == 0 || chartW <= 0 || chartH <= 0) return;
  constexpr double kGap = 6;  // points
  const ui::Rect outer = w.geometry();
  const double widthPoints = outer.width / static_cast<double>(ui::kTwipsPerPoint);
  double left = columns * chartW + kGap, top = 0;
  if (left + widthPoints > frame::spreadsheetView().windowWidth) {
    left = 0;
    top = rows * chartH + kGap;
  }
  w.setStartPosition(ui::StartPosition::Manual);
  w.setGeometry({static_cast<int>(left * ui::kTwipsPerPoint), static_cast<int>(top * ui::kTwipsPerPoint), outer.width,
                 outer.height});
}

}  // namespace

std::string CompanionMirrorFormula(const std::string& workbookName) {
  const std::string rep = external(workbookName, "Report");
  return "=IF(" + rep + "!RC=\"\",\"\"," + rep + "!RC)";
}

std::string CompanionActiveFlagFormula(const std::string& workbookName) {
  return "=" + external(workbookName, "Information") + "!" +
         frame::r1c1(frame::rowOffset(frame::analysisRow(1) - kFirstAnalysisRow),
                     frame::atCol(frame::analysis_columns::kActiveMarker));
}

namespace {

constexpr int kPageNameGap = 30;  // twips between the bar, its name and the window's lower edge

// The page bar switches the analysis shown: its name under it, as long as the
// bar is in this layout, its tip saying what it does, and the window tall
// enough to show the name (the rows below stay out of view as before).
void nameThePageBar(ui::Window& w) {
  const ui::Rect bar = w.control("ChangPage").geometry();
  auto& name = w.get<ui::Label>("ChangPageLab");
  ui::Rect at = name.geometry();
  at.top = bar.top + bar.height + kPageNameGap;
  name.setGeometry(at);
  w.control("ChangPage").setToolTip(run().Messages.pageBarTip);
  ui::Rect outer = w.geometry();
  outer.height = std::max(outer.height, at.top + at.height + kPageNameGap + kFrameHeight);
  w.setGeometry(outer);
}

// Set-up steps 9 and 10: the window's layout for on-line runs and for the
// inclusion and sulfide samples.
void layoutForSampleType(ui::Window& w) {
  RunState& r = run();
  ui::Rect outer = w.geometry();
  if (r.OnlineMode) {
    outer.height = 5300;
    w.setGeometry(outer);
    w.control("LoadOneNewData").setVisible(true);
  }
  if (r.SampleType.inclusionLayout()) {
    frame::writeCell(calculationWorkbook(), CellId::FixedInterval, Variant(""));
    for (const char* name : {"HostStart", "HostEnd", "Label5", "Label9", "CheckSTD"})
      w.control(name).setVisible(true);
    w.control("SigSLab").move(w.control("SigSLab").geometry().left, 3783);
    w.control("SigELab").move(w.control("SigELab").geometry().left, 4143);
    w.control("SignalStart").move(w.control("SignalStart").geometry().left, 3720);
    w.control("SignalEnd").move(w.control("SignalEnd").geometry().left, 4080);
    ui::Rect page = w.control("ChangPage").geometry();
    page.height = 4320;
    w.control("ChangPage").setGeometry(page);
    outer.height = r.SampleType.is(SampleKind::Inclusion) ? 5400 : 6150;
    w.setGeometry(outer);
    if (r.SampleType.is(SampleKind::Inclusion)) w.menu("CalculateIHRatio").setVisible(true);
  } else if (r.SampleType.is(SampleKind::Sulfide)) {
    w.get<ui::Label>("SampleAgeFe").setCaption("S/Fe Ratio");
  }
  nameThePageBar(w);
}

// Set-up steps 11 to 14: the analysis and element lists, the curve box and the page bar.
void fillAnalysisAndElementLists(ui::Window& w, const frame::RunGeometry& geo) {
  RunState& r = run();
  const int N = geo.N, n = geo.n;
  auto& analyses = w.get<ui::ComboBox>("Analyses");
  for (int i = 1; i <= N; ++i) analyses.addItem(r.AnalysisTable(static_cast<std::size_t>(i)).name);
  auto& elements = w.get<ui::ComboBox>("ElementList");
  {
    sheet::Sheet& es = calculationSheet("ElementSummary");
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      elements.addItem(r.IsotopeTable(k).label);
      r.IsotopeTable(k).compoundFactor = variantNumber(es.value(frame::summary_rows::kKValueRow, i + 4));
    }
  }
  elements.setListIndex(r.ActiveEleCol - 5);
  // "Shown" as the chart's flag cell of that element has it (ticked while the
  // curve is drawn), caption too (the element list's Click returns at once
  // here: no analysis is chosen yet).
  if (sheet::Sheet* ff = navigation::findCalculationSheet("ForFigure")) {
    auto& box = w.get<ui::CheckBox>("SHElement");
    box.setChecked(!variantIsBlank(ff->value(1, r.ActiveEleCol)));
    box.setCaption(r.Captions[box.checked() ? Caption::Shown : Caption::Hidden]);
  }
  w.get<ui::ScrollBar>("ChangPage").setMax(geo.BO - 2);

}

// Set-up step 15: calibration without normalisation for the isotope runs of the
// multi-collectors and Pb ratio runs. An element-content run keeps the
// strategy of every element run, whatever the make: contents normalised to
// the analysis total, the normalising element free to choose.
void calibrateWithoutNormalisation() {
  RunState& r = run();
  const peltrix::ProDataType type = r.ProDataType;
  const bool multiCollector =
      r.InstrumentMake == MakeKind::NuPlasma || r.InstrumentMake == MakeKind::Neptune;
  if ((multiCollector && type != ProDataType::LaserElementContent) || type == ProDataType::PbIsoRatio) {
    sheet::Workbook& wb = calculationWorkbook();
    frame::clearCell(wb, CellId::InternalStandard);
    frame::clearCell(wb, CellId::InternalStdIndex);
    frame::writeCell(wb, CellId::CalibrationStrategy, kindCell(CalibrationStrategy::Simple));
    frame::writeCell(wb, CellId::InternalStdSpare, Variant(""));
    frame::writeCell(wb, CellId::NormalizationCode, Variant("SEC"));
    r.CalibrationStrategy = CalibrationStrategy::Simple;
    r.InternalStandard = "";
  }

}

// Set-up step 16: the controls of the element-content, age and fractionation-factor runs.
void showControlsOfType(ui::Window& w) {
  const peltrix::ProDataType type = run().ProDataType;
  if (type == ProDataType::LaserElementContent || type == ProDataType::LaserIsotopeAge) {
    w.control("FeTotalOxide").setVisible(true);
    w.control("Fe3").setEnabled(true);
    w.control("TotalMetalOxide").setEnabled(true);
    w.menu("REEPattern").setEnabled(true);
  } else if (type == ProDataType::CalFractFactor) {
    ui::MenuItem& exp = w.menu("ExportIntensity");
    exp.setCaption(exp.caption() + "(FF)");
    w.menu("ExportReport").setVisible(false);
    w.menu("ExportREE").setVisible(false);
  }

}

// Set-up step 17: the ratio boxes and companion of the isotope-ratio runs, the
// concordia state and standards menus of the U-Pb runs.
void setUpRatioOrAge(ui::Window& w, const frame::RunGeometry& geo, double chartW, double chartH) {
  RunState& r = run();
  const peltrix::ProDataType type = r.ProDataType;
  auto& elements = w.get<ui::ComboBox>("ElementList");
  if (frame::isotopeRatioType()) {
    w.menu("ShowRawTRA").setVisible(true);
    isotopeRatioCompanion(chartW, chartH);
    calculationWorkbook();  // the calculation workbook's window again
    sheet::Sheet& report = calculationSheet("Report");
    const int active = r.ActiveSampNum;
    w.get<ui::Label>("ConcordanceT").setCaption(r.RatioName(1));
    w.get<ui::TextBox>("Concordance").setText(sheet::formatValue(report.value(active + 2, 5), "0.000000"));
    elements.addItem(r.RatioName(1));
    if (type == ProDataType::HfIsoRatio) {
      // A stored fixed background end is shown; the box's handling keeps the
      // end it shows, so "Information" H82 keeps its value.
      if (!variantIsBlank(frame::readCell(calculationWorkbook(), frame::CellId::FixedBackgroundEnd)))
        w.get<ui::CheckBox>("FixedBKG").setChecked(true);
      w.control("FeTotalOxide").setVisible(true);
      w.get<ui::Label>("SampleAgeFe").setCaption("Sample Age");
      w.get<ui::Label>("DMBCCAgeBulk").setCaption("BCC/DM Age");
      auto& bulk = w.get<ui::Label>("Bulk");
      bulk.setCaption("Ma");
      bulk.move(bulk.geometry().left, 260);
      w.get<ui::TextBox>("Fe3").setText(variantText(report.value(active + 2, 12 + 2 * geo.E)));
      auto& tmo = w.get<ui::TextBox>("TotalMetalOxide");
      tmo.setText(variantText(report.value(geo.BO + 4, 6)));
      tmo.setToolTip("Age of BCC/DM");
      w.menu("AgeeHfPlot").setVisible(true);
    }
    if (type == ProDataType::SrIsoRatio) w.control("Rb85").setVisible(true);
  } else if (type == ProDataType::LaserIsotopeAge) {
    sheet::Sheet& rv = calculationSheet("R.V.");
    namespace cr = frame::concordia_rows;
    r.LastConcordiaD209 = rv.value(cr::kLastTickRow, frame::concordia_columns::kTick);
    r.LastConcordiaD199 = static_cast<int>(roundedWhole(rv.value(cr::kWindowRow, frame::concordia_columns::kTick)));
    for (const char* name : {"RatioAgeError", "SHActiveAnalysis", "SHEStandards", "SHIStandards", "CommonPbCorrection"})
      w.menu(name).setVisible(true);
    sheet::Sheet& es = calculationSheet("ElementSummary");
    const int col = geo.D + 6;
    if (variantEquals(es.value(frame::summary_rows::kSymbolRow, col), Variant(1))) {
      w.menu("SHEStandards").setCaption(r.Captions[Caption::ShowEleStandards]);
      w.menu("SHEStandards").setChecked(true);
    }
    if (variantEquals(es.value(frame::summary_rows::kChannelRow, col), Variant(1))) {
      w.menu("SHIStandards").setCaption(r.Captions[Caption::ShowIsoStandards]);
      w.menu("SHIStandards").setChecked(true);
    }
    upbCompanion(chartW, chartH);
  } else if (type == ProDataType::LaserElementContent || type == ProDataType::CalFractFactor) {
    w.menu("IsoRSetting").setVisible(false);
    w.control("ConcordanceT").setVisible(false);
    w.control("Concordance").setVisible(false);
  }

}

// Set-up steps 18 to 21: the single-pulse export and the fixed or personalised integration time.
void setUpIntegrationTime(ui::Window& w) {
  RunState& r = run();
  if (r.SinglePulseMode) w.menu("ExportSPD").setVisible(true);
  calculationWorkbook();
  const bool fixed = variantText(frame::readCell(calculationWorkbook(), CellId::FixedInterval)) == "Yes";
  w.menu("FixedInteTime").setChecked(fixed);
  if (fixed) w.get<ui::ScrollBar>("InteTime").setValue(roundedWhole(r.FixedIntegrationTime.value_or(0)));
  showIntegrationMode(w, fixed);
  UpdateIntegratingTimeLabel();
}

}  // namespace

void DisableControlsOfDeletedRawSheets() {
  ui::Window& w = ChooseIntegral();
  for (const char* name : {"BKStart", "BKEnd", "SignalStart", "SignalEnd", "SHElement", "InteTime", "Analyses",
                           "ChangPage", "LoadOneNewData"})
    w.control(name).setEnabled(false, run().Messages.rawSheetsDeleted);
}

void FormLoad(ui::Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  const peltrix::ProDataType type = r.ProDataType;

  // 1-4
  Variant cw, ch;
  navigation::GetChartSize(cw, ch);
  const double chartW = variantNumber(cw), chartH = variantNumber(ch);
  view.formulaBar = false;
  view.statusBar = false;
  if (!shell::EnglishInterface()) shell::ChineseChooseIntegral(w);
  view.activeSheet = "SignalSelection";

  sheet::Sheet& info = calculationSheet("Information");
  // 5-8
  r.ActiveEleCol = asInt(frame::readCell(calculationWorkbook(), CellId::ActiveEleCol));
  w.get<ui::ScrollBar>("InteTime").setMax(roundedWhole(r.TotalTime.value_or(0)));
  constexpr const frame::FrameCell& delay = frame::frameCell(CellId::IntervalDelay);
  w.get<ui::TextBox>("DelayTime").setText(info.text(delay.row, delay.col));
  for (const char* name : {"BKStart", "BKEnd", "SignalStart", "SignalEnd"})
    w.get<ui::ScrollBar>(name).setMax(r.DataRowCount.value_or(0));

  layoutForSampleType(w);
  fillAnalysisAndElementLists(w, geo);
  calibrateWithoutNormalisation();
  showControlsOfType(w);
  setUpRatioOrAge(w, geo, chartW, chartH);
  setUpIntegrationTime(w);

  // 22-27
  w.get<ui::ComboBox>("Analyses").setListIndex(r.ActiveSampNum - 1);
  w.get<ui::CheckBox>("ChangeAnalysis").setChecked(false);
  // The grand average of all backgrounds exists only where the run pools the
  // backgrounds ("AllBK" of Sr isotope-ratio runs): elsewhere the boxes would
  // change nothing (element runs) or take a background of 0.
  const bool pooled = type == ProDataType::SrIsoRatio;
  for (const char* name : {"AllSamABG", "GrandAveBK"}) w.control(name).setEnabled(pooled, r.Messages.pooledBackgroundOnly);
  // A workbook without its analysis sheets: nothing acts on them.
  if (variantText(frame::readCell(calculationWorkbook(), CellId::RawSheetsDeleted)) == "DELRaw")
    DisableControlsOfDeletedRawSheets();
  view.visible = true;
  if (type == ProDataType::CalFractFactor) {
    w.menu("mainmenu").setEnabled(false);
    w.menu("ShowReport").setVisible(false);
    w.menu("SHCSheet").setVisible(true);
  }
  placeBesideTheCharts(w, chartW, chartH);
  view.screenUpdating = true;
  shell::HideWelcome();
}

}  // namespace peltrix::signalwindow
