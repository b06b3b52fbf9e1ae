// The charts of the sheet "SignalSelection": the time-resolved signal with its
// integration band, the ratio chart, the concordia and the REE pattern chart,
// placed in a grid of equal cells.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/analysis_sheets.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "common/services.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

namespace peltrix::navigation {

namespace {

using sheet::Chart;
using sheet::ChartSeries;

int asInt(const Variant& v) { return static_cast<int>(variantNumber(v)); }

// Series sources are written in R1C1 with the sheet name quoted, then kept in
// the chart model's A1 form.
std::string rc(const std::string& sheetName, int r1, int r2, int col) {
  return sheet::chartReferenceA1("=" + analysis::quotedSheet(sheetName) + "!" + frame::areaR1C1(r1, col, r2, col));
}
std::string rc(const std::string& sheetName, int r, int col) {
  return sheet::chartReferenceA1("=" + analysis::quotedSheet(sheetName) + "!" + frame::cellR1C1(r, col));
}
std::string rcRow(const std::string& sheetName, int r, int c1, int c2) {
  return sheet::chartReferenceA1("=" + analysis::quotedSheet(sheetName) + "!" + frame::areaR1C1(r, c1, r, c2));
}

sheet::ChartData data(std::string ref) {
  sheet::ChartData d;
  d.ref = std::move(ref);
  return d;
}
sheet::ChartText nameRef(std::string ref) {
  sheet::ChartText t;
  t.ref = std::move(ref);
  return t;
}
sheet::ChartText nameText(std::string text) {
  sheet::ChartText t;
  t.literal = std::move(text);
  return t;
}

sheet::LineFormat line(int color, sheet::LineWeight weight, sheet::LineStyle style = sheet::LineStyle::Continuous) {
  return sheet::LineFormat{style, color, weight};
}

using frame::isotopeRatioType;

sheet::Sheet& selectionSheet() { return calculationSheet("SignalSelection"); }

// The largest time of every analysis sheet: the time axis and the ranges are
// sized to the longest analysis, not to the first one.
double longestTime() {
  RunState& r = run();
  double longest = r.TotalTime.value_or(0);
  const int first = r.FirstDataRow;
  const int last = r.HeaderRow + std::max(r.DataRowCount.value_or(0), 1);
  sheet::Workbook& wb = calculationWorkbook();
  for (int i = 1; i <= r.AnalysisNum && i <= 500; ++i) {
    sheet::Sheet* s = wb.sheet(r.AnalysisTable(static_cast<std::size_t>(i)).name);
    if (s == nullptr) continue;
    constexpr int time = frame::analysis_sheet_columns::kTime;
    const Variant m = sheet::worksheet_function::max(s->cells(first, time, std::max(first, last), time));
    if (m.isNumber()) longest = std::max(longest, m.number());
  }
  return longest;
}

void chartFont(Chart& c) {
  c.fontName = "Times New Roman";
  c.fontSize = 8;
}

// The value axis' numbers: powers of ten on a logarithmic axis ("1E+04"),
// plain decimals on a linear one ("0.2", not "2E-01").
void valueAxisNumbers(Chart& c) { c.yAxis.numberFormat = c.yAxis.logScale ? "0E+00" : "General"; }

void elementGroup(Chart& c, double W, double H) {
  valueAxisNumbers(c);
  c.yAxis.majorGridlines = c.yAxis.minorGridlines = false;
  chartFont(c);
  c.chartArea.border.style = sheet::LineStyle::None;
  c.legend.position = sheet::LegendPosition::Top;
  c.legend.border = false;
  c.legend.placement = sheet::Placement{0, 0, 1.2 * W, 0.18 * H};
  c.plotArea.interiorColor = sheet::kColorNone;
  // The plot area leaves the last tick label of the time axis its half beyond
  // the axis' end, which a spreadsheet would otherwise cut at the chart's edge.
  c.plotArea.placement = sheet::Placement{0, 0.2 * H, 0.97 * W, 0.75 * H};
}

// Chart-area border line style 0 is no line style of the chart layer: it is
// refused, and the drawing goes on without it.
void hfGroup(Chart& c, double W, double H) {
  c.yAxis.minimum = 0.0;
  c.yAxis.crosses = sheet::AxisCrosses::Automatic;
  c.yAxis.majorGridlines = c.yAxis.minorGridlines = false;
  chartFont(c);
  c.legend.border = false;
  c.legend.placement = sheet::Placement{0, 0, W, 0.15 * H};
  c.plotArea.interiorColor = sheet::kColorNone;
  c.plotArea.placement = sheet::Placement{20, 0.2 * H, 0.97 * W - 20, 0.75 * H};  // room for the last tick label
}

void twoChartGroup(Chart& c, double W, double H) {
  valueAxisNumbers(c);
  c.yAxis.majorGridlines = c.yAxis.minorGridlines = false;
  chartFont(c);
  c.plotArea.interiorColor = sheet::kColorNone;
  c.plotArea.placement = sheet::Placement{0, H, 0.9 * W, 0.75 * H};
  c.legend.position = sheet::LegendPosition::Top;
  c.legend.border = false;
  c.legend.placement = sheet::Placement{0, 0, 1.5 * W, 0.2 * H};
}

void lowerRowGroup(Chart& c, double W, double H) {
  valueAxisNumbers(c);
  c.yAxis.majorGridlines = c.yAxis.minorGridlines = false;
  chartFont(c);
  c.plotArea.interiorColor = sheet::kColorNone;
  c.plotArea.placement = sheet::Placement{0, 0, 0.9 * W, 0.75 * H};
}

// A title stands on the chart's first line, over a legend placed at the
// chart's top: the legend of a titled chart starts below the title's line
// (a title's text at 1.2 times the chart's font, its line a quarter more,
// and the chart's inner margin) and still ends where it ended, above the plot.
constexpr double kTitleFontScale = 1.2;
constexpr double kLineSpacing = 1.25;
constexpr double kChartMargin = 6;  // points

void keepLegendBelowTitle(Chart& c) {
  if (c.title.empty() || !c.legend.placement) return;
  const double titleLine = kChartMargin + c.fontSize * kTitleFontScale * kLineSpacing;
  sheet::Placement& legend = *c.legend.placement;
  if (legend.top >= titleLine) return;
  legend.height = std::max(0.0, legend.height - (titleLine - legend.top));
  legend.top = titleLine;
}

// Places the chart of a ChartObjectIndex entry, when the run drew it.
void place(int entry, double left, double top, double W, double H, void (*group)(Chart&, double, double)) {
  Chart* c = findChart(entry);  // none without "SignalSelection": nothing to place
  if (c == nullptr) return;
  c->placement = sheet::Placement{left, top, W, H};
  if (group) group(*c, W, H);
  keepLegendBelowTitle(*c);
}

int addChart(Chart c) {
  auto& charts = selectionSheet().decor().charts;
  c.name = "Chart " + std::to_string(charts.size() + 1);
  charts.push_back(std::move(c));
  return static_cast<int>(charts.size());
}

// ---------------------------------------------------------------- pages of a large chart

// A chart whose series would pass the file format's series limit shows one
// page of them, the page of the shown channel or analysis, named in its title.
constexpr int kPageSize = 250;

struct ChartPage {
  int first = 1, last = 0;  // channels or analyses; for the REE patterns, `last` may be N + 1
  std::string title;        // empty when everything fits
};

ChartPage pageAround(int item, int count, int fixedSeries, int tail, const char* what) {
  ChartPage p;
  if (count + tail + fixedSeries <= static_cast<int>(sheet::kMaxChartSeries)) {
    p.first = 1;
    p.last = count + tail;
    return p;
  }
  const int index = std::clamp(item, 1, count) - 1;
  p.first = index / kPageSize * kPageSize + 1;
  p.last = std::min(count, p.first + kPageSize - 1);
  p.title = std::string(what) + " " + std::to_string(p.first) + "-" + std::to_string(p.last) + " of " +
            std::to_string(count);
  return p;
}

// The channels of the signal chart: all of them and the three curves after
// them, or the page of the chosen channel.
ChartPage signalChannelPage() {
  const RunState& r = run();
  return pageAround(r.ActiveEleCol - 4, r.IsotopeNum, 3, 0, "Channels");
}

// The patterns of the REE chart: every analysis and the row after them (N + 1
// series) and the active analysis, or the page of the shown analysis.
ChartPage reePatternPage() {
  const RunState& r = run();
  return pageAround(r.ActiveSampNum, r.AnalysisNum, 1, 1, "Analyses");
}

// The rows of the signal chart's ranges: those of its time series once it is
// drawn (the ranges run to the row of the drawing), else the run's.
std::pair<int, int> signalRows() {
  const RunState& r = run();
  int F = r.FirstDataRow, L = r.LastDataRow;
  const Chart* c = findChart(1);
  if (c == nullptr || c->series.empty()) return {F, L};
  const std::string& ref = c->series.front().x.ref;
  const std::size_t colon = ref.find(':');
  if (colon == std::string::npos) return {F, L};
  const auto rowOf = [](const std::string& a1) { return std::stoi(a1.substr(a1.find_last_of('$') + 1)); };
  F = rowOf(ref.substr(0, colon));
  L = rowOf(ref.substr(colon + 1));
  return {F, L};
}

ChartSeries channelSeries(int i) {
  const RunState& r = run();
  const int HR = r.HeaderRow;
  const auto [F, L] = signalRows();
  ChartSeries s;
  s.name = nameRef(rc("ForFigure", HR, 4 + i));
  s.x = data(rc("ForFigure", F, L, 4));
  s.y = data(rc("ForFigure", F, L, 4 + i));
  return s;
}

ChartSeries patternSeries(int analysis) {
  // The block of normalised data below the results of "Report".
  const sheet::Sheet* report = findCalculationSheet("Report");
  const int header = report ? frame::figureDataRows(*report).header : frame::kFirstFigureDataRows.header;
  const int row = header + analysis;
  ChartSeries s;
  // The analysis and its sample (block columns B and C): the legend tells
  // two analyses of one sample apart.
  s.name = nameRef(rcRow("Report", row, 2, 3));
  s.x = data(rcRow("Report", header, 5, 18));
  s.y = data(rcRow("Report", row, 5, 18));
  return s;
}

// Puts the page's series in place of the chart's leading series (the ones
// after them, `tail`, stay) when the chart shows another page.
void showPage(Chart& c, const ChartPage& page, int tail, ChartSeries (*make)(int)) {
  if (page.title.empty() || (!c.series.empty() && c.series.front().y == make(page.first).y)) return;
  std::vector<ChartSeries> series;
  for (int i = page.first; i <= page.last; ++i) series.push_back(make(i));
  const std::size_t keep = std::min(c.series.size(), static_cast<std::size_t>(tail));
  series.insert(series.end(), c.series.end() - static_cast<std::ptrdiff_t>(keep), c.series.end());
  c.series = std::move(series);
}

// The title of a chart of the analysis on show, which a printed page names:
// the analysis and its sample ("LA25003 BCR-2G"), then the page of the
// chart's series where it shows one.
std::string analysisChartTitle(const ChartPage& page = {}) {
  const RunState& r = run();
  std::string title;
  if (r.ActiveSampNum >= 1 && r.ActiveSampNum <= r.AnalysisNum) {
    const AnalysisEntry& a = r.AnalysisTable(r.ActiveSampNum);
    title = a.sample.empty() || a.sample == a.name ? a.name : a.name + " " + a.sample;
  }
  if (page.title.empty()) return title;
  return title.empty() ? page.title : title + " (" + page.title + ")";
}

void setTitle(Chart& c, std::string title) {
  c.title = std::move(title);
  keepLegendBelowTitle(c);
}

}  // namespace

sheet::Chart* findChart(int entry) {
  const int object = run().ChartObjectIndex(static_cast<std::size_t>(entry));
  sheet::Sheet* selection = findCalculationSheet("SignalSelection");
  if (selection == nullptr) return nullptr;
  auto& charts = selection->decor().charts;
  if (object < 1 || object > static_cast<int>(charts.size())) return nullptr;
  return &charts[static_cast<std::size_t>(object - 1)];
}

void FollowChartPages() {
  RunState& r = run();
  if (Chart* c = findChart(1)) {
    const ChartPage page = signalChannelPage();
    showPage(*c, page, 3, channelSeries);
    setTitle(*c, analysisChartTitle(page));
  }
  if (r.ChartObjectIndex(2) > 0)
    if (Chart* c = findChart(2)) setTitle(*c, analysisChartTitle());
  if (r.ChartObjectIndex(4) > 0)
    if (Chart* c = findChart(4)) {
      const ChartPage page = reePatternPage();
      showPage(*c, page, 1, patternSeries);
      if (!page.title.empty()) setTitle(*c, page.title);
    }
}

double TimeAxisSpan(double totalTime) { return 10.0 * std::nearbyint((totalTime + 5.0) / 10.0); }

void GetChartSize(Variant& width, Variant& height) {
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.fullScreen = true;
  const double ww = view.windowWidth, wh = view.windowHeight;
  const peltrix::ProDataType type = run().ProDataType;
  if (type == ProDataType::PbIsoRatio || type == ProDataType::LaserIsotopeAge) {
    width = std::floor(ww / 3.1);
    height = std::floor(wh / 2.1);
  } else if (type == ProDataType::CalFractFactor || type == ProDataType::LaserElementContent) {
    width = std::floor(wh);
    height = std::floor(0.9 * wh);
  } else if (isotopeRatioType()) {
    width = std::floor(ww / 3.1);
    height = std::floor(wh / 2);
  }
}

void ArrangeChartObject(int count) {
  RunState& r = run();
  const double W = r.ChartWidth, H = r.ChartHeight;
  for (int e = 5; e <= count + 4; ++e) {
    Chart* c = findChart(e);
    if (c == nullptr) continue;
    c->placement = sheet::Placement{2 * W, 0, W, H};
    if (c->legend.placement) c->legend.placement->top = 0;
    chartFont(*c);
    c->yAxis.majorGridlines = false;
    c->plotArea.placement = sheet::Placement{0, 0.1 * H, 0.9 * W, 0.9 * H};
  }
}

namespace {

// The sizes the charts of "SignalSelection" are drawn with: the run's counts
// and rows, the chart cell (W x H) and the time axis' span (TT).
struct PlotGeometry {
  int n, N, HR, F, L, K, P, U, V;
  double W, H, TT;
  peltrix::ProDataType type = peltrix::ProDataType::None;
  bool inclusion;
};

void prepareSelectionSheet(sheet::Sheet& s) {
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.activeSheet = s.name();
  s.decor().showGridlines = false;
  s.decor().showHeadings = false;
  view.horizontalScrollBar = false;
  view.verticalScrollBar = false;
}

// The time-resolved signal with its integration band and interval means.
Chart signalChart(const PlotGeometry& g) {
  const auto& [n, N, HR, F, L, K, P, U, V, W, H, TT, type, inclusion] = g;
  const std::string ff = "ForFigure";
  Chart c;
  c.type = sheet::ChartType::XYScatterLinesNoMarkers;
  // A page of channels when all of them would pass the file's series limit.
  const ChartPage page = signalChannelPage();
  for (int i = page.first; i <= page.last; ++i) c.series.push_back(channelSeries(i));
  c.title = analysisChartTitle(page);
  c.yAxis.logScale = true;
  if (type == ProDataType::HfIsoRatio) {
    c.xAxis.maximum.reset();
    c.yAxis.logScale = false;
  } else if (inclusion) {
    c.xAxis.maximum.reset();
  } else {
    c.xAxis.majorUnit = 10.0;
    c.xAxis.maximum = TT;
  }
  // The readings are count rates against the time of the analysis.
  c.yAxis.title = "Signal (cps)";
  c.xAxis.title = "Time (s)";
  c.yAxis.crosses = sheet::AxisCrosses::Minimum;
  ChartSeries integral;
  integral.name = nameText("Integral");
  integral.x = data(rc(ff, F, L, 4));
  integral.y = data(rc(ff, F, L, 1));
  integral.fillColor = sheet::kColorNone;
  integral.line = line(3, sheet::LineWeight::Thick);
  c.series.push_back(integral);
  ChartSeries element;
  element.name = nameRef(rc(ff, HR - 1, K + 6));
  element.x = integral.x;
  element.y = data(rc(ff, F, L, K + 6));
  element.line = line(5, sheet::LineWeight::Thick);
  c.series.push_back(element);
  ChartSeries means;
  means.name = nameText(" ");
  const auto meansOf = [&](std::int32_t col) {
    namespace ffr = frame::forfigure_rows;
    return data(sheet::chartReferenceA1("=" + analysis::quotedSheet(ff) + "!" +
                                        frame::areaR1C1(ffr::kFirstMeanRow, col, ffr::kLastMeanRow, col)));
  };
  means.x = meansOf(frame::forfigure_columns::kMeanTime);
  means.y = meansOf(frame::forfigure_columns::kMeanValue);
  means.line.style = sheet::LineStyle::None;
  sheet::DataLabel all;
  all.showSeriesName = true;
  all.position = sheet::LabelPosition::Center;
  means.labels = all;
  const char* texts[] = {"Blank", "Host", "Sample"};
  for (int p = 1; p <= 3; ++p) {
    sheet::DataLabel l = all;
    l.point = p;
    l.text = texts[p - 1];
    means.pointLabels.push_back(l);
  }
  c.series.push_back(means);
  return c;
}

// The ratios of the analysis against its time.
Chart ratioChart(const PlotGeometry& g) {
  const RunState& r = run();
  const auto& [n, N, HR, F, L, K, P, U, V, W, H, TT, type, inclusion] = g;
  const std::string ff = "ForFigure";
  Chart c;
  c.type = sheet::ChartType::XYScatterLinesNoMarkers;
  ChartSeries band;
  band.name = nameText("Integral");
  band.x = data(rc(ff, F, L, 4));
  band.y = data(rc(ff, F, L, K + 5));
  band.line = line(3, sheet::LineWeight::Thick);
  c.series.push_back(band);
  for (int i = 1; i <= P; ++i) {
    ChartSeries s;
    s.name = nameRef(rc(ff, HR, n + 4 + i));
    s.x = band.x;
    s.y = data(rc(ff, F, L, n + 4 + i));
    s.line.style = sheet::LineStyle::None;
    s.marker = sheet::Marker{sheet::MarkerStyle::Dash, 5, i + 3, sheet::kColorAutomatic};
    c.series.push_back(std::move(s));
  }
  c.yAxis.maximum = r.ChartScaleMax.value_or(0);
  c.yAxis.minimum = r.ChartScaleMin.value_or(0);
  c.yAxis.logScale = r.CountAxisScale == AxisScale::Logarithmic;
  c.title = analysisChartTitle();
  c.yAxis.title = "Ratios";
  c.yAxis.crosses = sheet::AxisCrosses::Minimum;
  c.xAxis.maximum = TT;
  c.xAxis.title = "Time (s)";
  return c;
}

// The concordia with the analyses, the ellipse of the shown one and the age marks.
Chart concordiaChart(const PlotGeometry& g) {
  const auto& [n, N, HR, F, L, K, P, U, V, W, H, TT, type, inclusion] = g;
  const std::string es = "ElementSummary", rv = "R.V.";
  Chart c;
  c.type = sheet::ChartType::XYScatter;
  ChartSeries points;
  points.x = data(rc(es, U, U + N - 1, n + 6));
  points.y = data(rc(es, U, U + N - 1, n + 7));
  sheet::ErrorBars ex;
  ex.include = sheet::ErrorBarInclude::Both;
  ex.type = sheet::ErrorBarType::Custom;
  ex.plus = ex.minus = data(rc(es, V, N + V - 1, n + 6));
  ex.line = line(1, sheet::LineWeight::Thin);
  sheet::ErrorBars ey = ex;
  ey.plus = ey.minus = data(rc(es, V, N + V - 1, n + 7));
  points.xErrorBars = ex;
  points.yErrorBars = ey;
  points.line.style = sheet::LineStyle::None;
  points.marker = sheet::Marker{sheet::MarkerStyle::Circle, 3, 1, 0};
  c.series.push_back(points);
  c.legend.visible = false;
  ChartSeries ellipse;
  ellipse.x = data(rc(rv, 403, 582, 4));
  ellipse.y = data(rc(rv, 403, 582, 5));
  ellipse.marker.style = sheet::MarkerStyle::None;
  ellipse.smooth = true;
  ellipse.line = line(5, sheet::LineWeight::Medium);
  c.series.push_back(ellipse);
  ChartSeries curve;
  curve.name = nameText("U-Pb Evo.");
  curve.x = data(rc(rv, 200, 265, 2));
  curve.y = data(rc(rv, 200, 265, 3));
  curve.line = line(48, sheet::LineWeight::Thin);
  curve.marker.style = sheet::MarkerStyle::None;
  c.series.push_back(curve);
  ChartSeries marks;
  marks.name = nameText("U-PbAges");
  marks.x = data(rc(rv, 200, 209, 5));
  marks.y = data(rc(rv, 200, 209, 6));
  marks.marker = sheet::Marker{sheet::MarkerStyle::Plus, 5, 48, sheet::kColorNone};
  marks.line.style = sheet::LineStyle::None;
  // The age marks are named after "R.V." when the run has it.
  if (sheet::Sheet* rvSheet = findCalculationSheet(rv)) {
    for (int i = 1; i <= 10; ++i) {
      sheet::DataLabel l;
      l.point = i;
      l.fontSize = 8;
      l.text = rvSheet->text(199 + i, 4);
      marks.pointLabels.push_back(l);
    }
  }
  c.series.push_back(marks);
  ChartSeries cross;
  cross.name = nameRef(rc(rv, 199, 12));
  cross.x = data(rc(rv, 200, 204, 12));
  cross.y = data(rc(rv, 200, 204, 13));
  cross.marker.style = sheet::MarkerStyle::None;
  cross.line = line(3, sheet::LineWeight::Medium, sheet::LineStyle::DashDotDot);
  c.series.push_back(cross);
  c.xAxis.title = "207Pb/235U";
  c.yAxis.title = "206Pb/238U";
  c.yAxis.minimum = 0.0;
  c.xAxis.minimum = 0.0;
  return c;
}

// The chondrite-normalised REE patterns of the analyses.
Chart reePatternChart() {
  const std::string rv = "R.V.";
  const std::string rep = "Report";
  Chart c;
  c.type = sheet::ChartType::Line;
  c.legend.visible = false;
  // A page of analyses when all of them would pass the file's series limit.
  const ChartPage page = reePatternPage();
  for (int a = page.first; a <= page.last; ++a) c.series.push_back(patternSeries(a));
  c.title = page.title;
  chartFont(c);
  c.xAxis.crosses = sheet::AxisCrosses::Custom;
  c.xAxis.crossesAt = 1;
  c.xAxis.tickLabelSpacing = 1;
  c.xAxis.tickMarkSpacing = 1;
  c.xAxis.betweenCategories = true;
  c.yAxis.title = "CI-Normalized";
  c.yAxis.logScale = true;
  c.yAxis.crosses = sheet::AxisCrosses::Minimum;
  ChartSeries active;
  active.name = nameRef(rc(rv, 199, 12));
  active.x = data(rcRow(rv, 199, 15, 28));
  active.y = data(rcRow(rv, 200, 15, 28));
  active.line = line(5, sheet::LineWeight::Thick);
  c.series.push_back(active);  // series N + 2 (the last one of a page)
  return c;
}

// The charts in a grid of equal cells, and the report plots of the types that have them.
void arrangeCharts(const PlotGeometry& g) {
  const auto& [n, N, HR, F, L, K, P, U, V, W, H, TT, type, inclusion] = g;
  if (type == ProDataType::LaserElementContent || type == ProDataType::CalFractFactor) {
    place(1, 0, 0, W, H, elementGroup);
  } else if (type == ProDataType::HfIsoRatio) {
    place(1, 0, 0, W, H, hfGroup);
    place(2, W, 0, W, H, hfGroup);
    if (navigationHooks().DrawReportSequencePlot) navigationHooks().DrawReportSequencePlot();
    if (navigationHooks().DrawEpsilonHfPlot) navigationHooks().DrawEpsilonHfPlot();
    ArrangeChartObject(2);
  } else if (type == ProDataType::LaserIsotopeAge || isotopeRatioType()) {
    place(1, 0, 0, W, H, twoChartGroup);
    place(2, W, 0, W, H, twoChartGroup);
    if (type == ProDataType::LaserIsotopeAge) {
      place(3, 0, H, W, H, lowerRowGroup);
      place(4, W, H, W, H, lowerRowGroup);
    }
    if (type == ProDataType::LiIsoRatio || type == ProDataType::SrIsoRatio || type == ProDataType::OsIsoRatio) {
      if (navigationHooks().DrawReportSequencePlot) navigationHooks().DrawReportSequencePlot();
      ArrangeChartObject(1);
    }
  }
}

}  // namespace

void DrawSignalSelectionPlots() {
  RunState& r = run();
  setProgress("Drawing Plots for Signal Selection!");
  // Without the sheet "SignalSelection" there is nothing to draw on; the
  // run's ranges and scales are set all the same.
  sheet::Sheet* selection = findCalculationSheet("SignalSelection");
  if (selection != nullptr) prepareSelectionSheet(*selection);
  {
    Variant w = r.ChartWidth, h = Variant(static_cast<double>(r.ChartHeight));
    GetChartSize(w, h);
    r.ChartWidth = variantNumber(w);
    r.ChartHeight = static_cast<int>(variantNumber(h));
  }

  PlotGeometry g{};
  g.n = r.IsotopeNum;
  g.N = r.AnalysisNum;
  g.HR = r.HeaderRow;
  g.F = r.FirstDataRow;
  g.K = r.DataColNum + r.FFNum;
  g.P = r.PlotRatioNum;
  g.U = asInt(r.SummaryValueRow);
  g.V = asInt(r.SummaryUncertRow);
  g.W = r.ChartWidth;
  g.H = r.ChartHeight;
  g.type = r.ProDataType;
  g.inclusion = r.SampleType.is(SampleKind::Inclusion);
  const peltrix::ProDataType type = g.type;

  // Every range runs to the longest analysis (DataRowCount readings), so no
  // analysis is cut at the length of the first one.
  int rows = r.DataRowCount.value_or(0);
  sheet::Sheet* firstSheet = findCalculationSheet(r.AnalysisTable(1).name);
  if (firstSheet != nullptr) rows = std::max(rows, asInt(readCell(*firstSheet, frame::AnalysisCell::ReadingCount)));
  r.LastDataRow = g.HR + rows;
  g.L = r.LastDataRow;
  g.TT = openCalculationWorkbook() != nullptr ? TimeAxisSpan(longestTime()) : 0;

  if (selection != nullptr) {
    addChart(signalChart(g));
    r.ChartObjectIndex(1) = 1;
  }
  if (firstSheet != nullptr) {
    // Halves to the even digit, as the rounding of the program does.
    r.ChartScaleMax = std::nearbyint(variantNumber(firstSheet->value(2, g.K + 5)) * 1000.0) / 1000.0;
    r.ChartScaleMin = std::nearbyint(variantNumber(firstSheet->value(1, g.K + 5)) * 1000.0) / 1000.0;
  }
  if (selection != nullptr && (isotopeRatioType() || type == ProDataType::LaserIsotopeAge)) {
    addChart(ratioChart(g));
    r.ChartObjectIndex(2) = 2;
  }
  sheet::Sheet* info = findCalculationSheet("Information");
  if (type == ProDataType::LaserIsotopeAge) {
    if (selection != nullptr) {
      addChart(concordiaChart(g));
      r.ChartObjectIndex(3) = 3;
    }
    if (info != nullptr) frame::writeCell(*info, frame::CellId::SignalChartLayout, 4);
    if (selection != nullptr && g.n > 10) {
      addChart(reePatternChart());
      r.ChartObjectIndex(4) = 4;
    }
  }

  if (selection != nullptr) arrangeCharts(g);
  if (info != nullptr)
    for (int e = 1; e <= 6; ++e) info->setValue(90, 3 + e, static_cast<int>(r.ChartObjectIndex(static_cast<std::size_t>(e))));
  if (selection != nullptr) selection->setScrollArea("A1");
}

}  // namespace peltrix::navigation
