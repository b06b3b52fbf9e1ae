// The analysis switch of the signal selection window and its helpers.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "isotopes/isotope_calibration.h"
#include "navigation/navigation.h"
#include "results/uthpb_ages.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"
#include "shell/captions.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::navigation {

namespace wf = sheet::worksheet_function;

// ---------------------------------------------------------------- workbook access

bool moveBarTo(ui::ScrollBar& b, std::optional<int> position) {
  if (!position || *position < std::min(b.min(), b.max()) || *position > std::max(b.min(), b.max())) return false;
  b.setValue(*position);
  return true;
}

sheet::Workbook* openCalculationWorkbook() {
  RunState& r = run();
  if (r.ExcelApp != nullptr && !r.WorkbookName.empty()) {
    if (sheet::Workbook* wb = r.ExcelApp->workbook(r.WorkbookName)) return wb;
  }
  return r.ExcelBook;
}

sheet::Workbook& calculationWorkbook() {
  if (sheet::Workbook* wb = openCalculationWorkbook()) return *wb;
  throw ui::StatementFailure("no calculation workbook is open");
}

sheet::Sheet* findCalculationSheet(const std::string& name) {
  sheet::Workbook* wb = openCalculationWorkbook();
  return wb == nullptr ? nullptr : wb->sheet(name);
}

std::optional<Variant> calculationCell(frame::CellId id) {
  const frame::FrameCell& c = frame::frameCell(id);
  if (sheet::Sheet* s = findCalculationSheet(std::string(c.sheet))) return frame::readCell(*s, id);
  return std::nullopt;
}

bool setCalculationCell(frame::CellId id, const Variant& v) {
  const frame::FrameCell& c = frame::frameCell(id);
  sheet::Sheet* s = findCalculationSheet(std::string(c.sheet));
  if (s == nullptr) return false;
  frame::writeCell(*s, id, v);
  return true;
}

sheet::Sheet& calculationSheet(const std::string& name) {
  sheet::Sheet* s = calculationWorkbook().sheet(name);
  if (s == nullptr) throw ui::StatementFailure("no sheet \"" + name + "\" in the calculation workbook");
  return *s;
}

void setCalculationManual() {
  sheet::Application* app = run().ExcelApp;
  if (app == nullptr) return;
  // Under automatic calculation every cell is up to date before the switch,
  // as the spreadsheet has it; the engine calculates on reading, so the
  // pending cells are calculated now.
  if (app->calculation() == sheet::CalcMode::Automatic) app->calculate();
  app->setCalculation(sheet::CalcMode::Manual);
}

void setCalculationAutomatic() {
  if (run().ExcelApp != nullptr) run().ExcelApp->setCalculation(sheet::CalcMode::Automatic);
}

ManualCalculation::ManualCalculation() { setCalculationManual(); }
// A recalculation failure must not escape a destructor (the mode is set first):
// the guard swallows it.
ManualCalculation::~ManualCalculation() {
  ignoreFailure([] { setCalculationAutomatic(); });
}

std::map<std::string, WorkbookWindow>& workbookWindows() {
  static std::map<std::string, WorkbookWindow> windows;
  return windows;
}

namespace {
NavigationHooks defaultHooks() {
  NavigationHooks h;
  h.RescaleSignalCharts = RescaleSignalCharts;
  h.UpdateConcordiaAgeLabels = UpdateConcordiaAgeLabels;
  h.DrawReportSequencePlot = DrawReportSequencePlot;
  h.DrawEpsilonHfPlot = DrawEpsilonHfPlot;
  return h;
}
}  // namespace

NavigationHooks& navigationHooks() {
  static NavigationHooks hooks = defaultHooks();
  return hooks;
}

void resetNavigationHooks() {
  navigationHooks() = defaultHooks();
  sequenceScale() = SequenceScale{};
}

namespace {
const ui::StartState navigationAtStart(ui::Layer::Windows, [] {
  resetNavigationHooks();
  workbookWindows().clear();
});
}  // namespace

namespace {

// A bar takes whole numbers: halves go to the even neighbour. A value that is
// no number (or none a bar can hold) gives no position.
std::optional<int> barPosition(const Variant& v) {
  double d = 0;
  if (v.isNumber()) {
    d = v.number();
  } else if (v.isText()) {
    const std::string t(v.text());
    const char* begin = t.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;  // as a number read from text skips them
    char* end = nullptr;
    errno = 0;
    d = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE) return std::nullopt;
  } else if (!v.isEmpty()) {
    return std::nullopt;
  }
  const double r = std::nearbyint(d);
  if (!(r >= -32768 && r <= 32767)) return std::nullopt;
  return static_cast<int>(r);
}

ui::ScrollBar& bar(ui::Window& w, const char* name) { return w.get<ui::ScrollBar>(name); }

void callHook(const std::function<void()>& h) {
  if (h) h();
}

std::string analysisSheetName(int n) { return run().AnalysisTable(static_cast<std::size_t>(n)).name; }

}  // namespace

// ---------------------------------------------------------------- SelectAnalysis

void SelectAnalysis(ui::Window& w) {
  RunState& r = run();
  auto& ca = w.get<ui::CheckBox>("ChangeAnalysis");
  setCalculationManual();
  try {
    ca.setChecked(true);
    sheet::Workbook& wb = calculationWorkbook();
    auto& list = w.get<ui::ComboBox>("Analyses");
    const int n = list.listIndex() + 1;
    if (n < 1) throw ui::StatementFailure("no analysis is selected");
    r.ActiveSampNum = n;

    if (frame::spreadsheetView().activeSheet != "Figures") w.get<ui::ScrollBar>("ChangPage").setValue(n + 2);

    sheet::Sheet& info = calculationSheet("Information");
    frame::writeCell(info, frame::CellId::ActiveSampNum, n);
    frame::writeCell(info, frame::CellId::ActiveSampleName, Variant(list.text()));

    // The window's title in the interface language, then the sample.
    w.setCaption(shell::CaptionText("ChooseIntegral", "") + " - " +
                 r.AnalysisTable(static_cast<std::size_t>(n)).sample);
    w.control("LoadOneNewData").setEnabled(CanLoadAnalysisData(n));

    const Variant comment = info.value(frame::analysisRow(n), frame::analysis_columns::kComment);
    w.get<ui::TextBox>("Comments").setText(variantIsBlank(comment) ? r.NotePlaceholderCaption : variantText(comment));

    sheet::Sheet* as = wb.sheet(list.text());
    if (as == nullptr) {
      // No signal to show: the values of "Report" stay what they were. A
      // workbook whose raw-data sheets were deleted says nothing more (its list
      // is disabled); any other missing sheet is named.
      ca.setChecked(false);
      setCalculationAutomatic();
      if (variantText(frame::readCell(wb, frame::CellId::RawSheetsDeleted)) != "DELRaw")
        ui::msgBox("The workbook has no analysis sheet \"" + list.text() + "\": its signal cannot be shown.",
                   ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
      return;
    }
    const int eleCol = r.ActiveEleCol;
    const Variant sigNum = as->value(9, eleCol);
    const std::string eleText = w.get<ui::ComboBox>("ElementList").text();
    auto& label = w.get<ui::Label>("SHEleName");
    if (!variantIsBlank(sigNum) && !variantEquals(sigNum, Variant(0)))
      label.setCaption(eleText + "(" + variantText(sigNum) + ")");
    else
      label.setCaption(eleText);

    const int first = r.FirstDataRow, header = r.HeaderRow;
    constexpr int time = frame::analysis_sheet_columns::kTime;
    r.SliceNum = static_cast<int>(variantNumber(wf::count(as->cells(first, time, analysis::LastReadingRow(), time))));
    const int lastRow = header + r.SliceNum;
    r.TotalTime = numberUnlessEmpty(lastRow >= first ? wf::max(as->cells(first, time, lastRow, time))
                                                     : wf::max(as->cells(first, time, first, time)));

    w.get<ui::CheckBox>("GrandAveBK")
        .setChecked(variantEquals(readCell(*as, frame::AnalysisCell::GrandAverageFlag), Variant(1)));

    if (r.SampleType.is(SampleKind::Inclusion)) {
      if (navigationHooks().LoadDataForInclusion) navigationHooks().LoadDataForInclusion(1);
      w.get<ui::CheckBox>("CheckSTD").setChecked(false);
    }

    analysis::WriteForFigureSheet();

    if (r.ProDataType == ProDataType::LaserElementContent) {
      const int row = frame::analysisRow(n);
      w.get<ui::TextBox>("Fe3").setText(sheet::formatValue(info.value(row, frame::analysis_columns::kFeRatio), "0.00"));
      w.get<ui::TextBox>("TotalMetalOxide")
          .setText(variantText(info.value(row, frame::analysis_columns::kNormalizedTo)));
    } else if (r.ProDataType == ProDataType::LaserIsotopeAge) {
      RefreshAnalysisState(w);
      callHook(navigationHooks().RescaleSignalCharts);
      CheckZirconStandard();
    } else if (frame::isotopeRatioType()) {
      callHook(navigationHooks().ChangeFractionationFactor);
      const Variant ratio = calculationSheet("Report").value(n + 2, 5);
      w.get<ui::TextBox>("Concordance").setText(ratio.isError() ? std::string("Error")
                                                                : sheet::formatValue(ratio, "0.000000"));
      callHook(navigationHooks().RescaleSignalCharts);
    }

    SyncIntervalBarsFromSheet(w);
    FollowChartPages();
  } catch (...) {
    // Whatever failed, the bars must keep working: the guard box goes off and
    // calculation back to automatic before the failure passes on.
    eachIgnoringFailure({
        [&] { ca.setChecked(false); },
        [] { setCalculationAutomatic(); },
    });
    throw;
  }
  ca.setChecked(false);
  setCalculationAutomatic();
  ScrollFigureWindowToAnalysis();
}

// ---------------------------------------------------------------- RefreshAnalysisState

void RefreshAnalysisState(ui::Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int n = r.ActiveSampNum;
  const int v = geo.summaryValueRow + n - 1;
  const int u = geo.summaryUncertRow + n - 1;
  const int d = geo.D, iso = geo.n;
  sheet::Sheet& es = calculationSheet("ElementSummary");

  const Variant plotted = es.value(v, d + 5);
  w.menu("SHActiveAnalysis")
      .setCaption(r.Captions[variantEquals(plotted, Variant(0)) ? Caption::ShowActiveAnalysis
                                                                 : Caption::HideActiveAnalysis]);
  if (variantEquals(plotted, Variant(1))) {
    const Variant ratio = es.value(v, iso + 5);
    const Variant sigma = es.value(u, iso + 5);
    es.setValue(v, d + 6, results::Pb76AgeCell(ratio));
    es.setValue(u, d + 6, results::Pb76AgeErrorCell(ratio, sigma));
  }
  if (w.menu("CommonPbCorrection").checked() && navigationHooks().ShowCommonPbState) {
    sheet::Sheet& info = calculationSheet("Information");
    const bool corrected = info.text(frame::analysisRow(n), frame::analysis_columns::kCommonPb) == "CorComPb";
    Variant age;
    if (corrected) age = readCell(calculationSheet(analysisSheetName(n)), frame::AnalysisCell::CommonPbAge);
    navigationHooks().ShowCommonPbState(corrected, age);
  }
  w.get<ui::TextBox>("Concordance").setText(variantText(es.value(v, d + 11)));
}

// ---------------------------------------------------------------- SyncIntervalBarsFromSheet

// A bar position is a reading number from the first reading on; the end of
// an empty background stands before it.
constexpr int kFirstReading = 1;
constexpr int kEmptyBackgroundEnd = 0;

void SyncIntervalBarsFromSheet(ui::Window& w) {
  RunState& r = run();
  // Without the analysis' sheet (or a number in its cell) a bar keeps its position.
  sheet::Sheet* as = findCalculationSheet(w.get<ui::ComboBox>("Analyses").text());
  const auto cell = [&](int row, int col) -> std::optional<int> {
    return as != nullptr ? barPosition(as->value(row, col)) : std::nullopt;
  };
  if (r.SliceNum == 0) {
    for (const char* name : {"BKStart", "BKEnd", "SignalStart", "SignalEnd"}) moveBarTo(bar(w, name), 1);
    return;
  }
  if (const std::optional<int> readings = barPosition(Variant(r.SliceNum)))
    for (const char* name : {"HostStart", "HostEnd", "BKStart", "BKEnd", "SignalStart", "SignalEnd"})
      bar(w, name).setMax(*readings);
  const int header = r.HeaderRow;
  if (r.SampleType.is(SampleKind::Inclusion) && as != nullptr) {
    moveBarTo(bar(w, "HostStart"), barPosition(Variant(variantNumber(as->value(header - 2, 1)) - header)));
    moveBarTo(bar(w, "HostEnd"), barPosition(Variant(variantNumber(as->value(header - 1, 1)) - header)));
  }
  // A comparison that cannot be made counts as passed: the bar takes the
  // value cell's position, if it holds one.
  const auto follow = [&](const char* name, int testRow, int testCol, int valueRow, int valueCol) {
    ui::ScrollBar& b = bar(w, name);
    const std::optional<int> now = cell(testRow, testCol);
    if (!now || *now != b.value()) moveBarTo(b, cell(valueRow, valueCol));
  };
  // An analysis without a background (its end before its start, as one
  // without gas blank is left): the end bar reaches below the first reading
  // to show it so, never a background of one reading.
  {
    const std::optional<int> start = cell(14, 3), end = cell(15, 3);
    ui::ScrollBar& bkEnd = bar(w, "BKEnd");
    bkEnd.setRange(start && end && *end < *start ? kEmptyBackgroundEnd : kFirstReading, bkEnd.max());
  }
  follow("BKStart", 14, 3, 14, 3);
  follow("BKEnd", 15, 3, 15, 3);
  follow("SignalStart", 16, 2, 16, 3);
  follow("SignalEnd", 17, 2, 17, 3);
}

// ---------------------------------------------------------------- ScrollFigureWindowToAnalysis

void ScrollFigureWindowToAnalysis() {
  RunState& r = run();
  // The companion's window shows the current analysis with the ScrollThreshold
  // analyses before it: its first row depends on the analysis alone, so going
  // to an analysis and back returns the window to where it was.
  const int t = static_cast<int>(r.ScrollThreshold);
  const int n = r.ActiveSampNum;
  if (!r.CompanionWorkbookName.empty()) {
    const std::string name = r.CompanionWorkbookName;
    if (r.ExcelApp != nullptr && r.ExcelApp->workbook(name) != nullptr)
      workbookWindows()[name].scrolledRows = std::max(0, n - t);
  }
  r.PrevActiveSampNum = r.ActiveSampNum;
}

bool CanLoadAnalysisData(int n) {
  RunState& r = run();
  // An analysis is loaded once its sheet holds readings (its status cell may
  // hold "Ready" or, for a reference material, its mark "EleSTD"; earlier
  // results marked analyses never loaded "Ready" too).
  sheet::Sheet* s = calculationWorkbook().sheet(analysisSheetName(n));
  if (s == nullptr) return false;
  const int first = r.FirstDataRow;
  constexpr int time = frame::analysis_sheet_columns::kTime;
  return !s->value(first, time).isNumber() && variantNumber(wf::count(s->cells(first, time, first + 10, time))) == 0;
}

// ---------------------------------------------------------------- CalConcordance

void CalConcordance(ui::Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int n = r.ActiveSampNum;
  const int valueRow0 = geo.summaryValueRow, uncertRow0 = geo.summaryUncertRow;
  const int d = geo.D, iso = geo.n, count = geo.N;
  // Without the summary sheet there is nothing to show or to calculate.
  sheet::Sheet* es = findCalculationSheet("ElementSummary");
  if (es == nullptr) return;
  const bool withUncertainty = w.menu("AgeUncertainty").checked();
  const auto ageOf = [&](int m) {
    const int v = valueRow0 + m - 1, u = uncertRow0 + m - 1;
    es->setValue(v, d + 6, results::Pb76AgeCell(es->value(v, iso + 5)));
    if (withUncertainty) es->setValue(u, d + 6, results::Pb76AgeErrorCell(es->value(v, iso + 5), es->value(u, iso + 5)));
  };

  w.get<ui::TextBox>("Concordance").setText(variantText(es->value(valueRow0 + n - 1, d + 11)));
  if (variantEquals(es->value(10 + n, d + 5), Variant(1))) {
    for (int i = 0; i <= 19; ++i) {
      const int m = n + 10 - i;
      if (m < 1 || m > count) continue;
      if (variantEquals(es->value(valueRow0 + m - 1, d + 5), Variant(1))) ageOf(m);
    }
  } else {
    ageOf(n);
  }
}

// ---------------------------------------------------------------- zircon standard

void CheckZirconStandard() {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int n = r.ActiveSampNum;
  const int iso = geo.n, count = geo.N;
  sheet::Sheet& es = calculationSheet("ElementSummary");
  if (!variantEquals(es.value(10 + n, iso + 10), Variant(1))) return;
  sheet::Sheet& calc = calculationSheet("Calculation");
  namespace cr = frame::calculation_rows;
  namespace cc = frame::calculation_columns;
  // Against the median of the standard's analyses: one odd analysis cannot move it onto the others.
  const Variant dev =
      isotopes::RelDeviationFromMaterialMedian(calc.cells(cr::kFirstAnalysisRow, cc::kKind, count + 3, cc::kKind),
                                               calc.cells(cr::kFirstAnalysisRow, iso + 7, count + 3, iso + 7),
                                               calc.value(n + 3, iso + 7), Variant(r.QCIsotope.name));
  if (dev.isNumber() && dev.number() > 10) {
    ui::msgBox("The selected zircon standard for U-Pb dating could be wrong!", ui::MsgButtons::OK,
               ui::MsgIcon::Exclamation, r.MsgTitle);
  }
}

}  // namespace peltrix::navigation
