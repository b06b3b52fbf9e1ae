// The plots of "Report" data on the sheet "SignalSelection": the sequence plot
// of the first result ratio against the reference values (Li, Sr, Os and Hf
// ratio runs) and the age-εHf(t) plot of Hf runs.
#include <string>

#include "common/run_state.h"
#include "common/variant.h"
#include "frame/run_geometry.h"
#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::navigation {

namespace {

using sheet::Chart;
using sheet::ChartSeries;

std::string str(int v) { return std::to_string(v); }

// "=Sheet!R{r1}C{c}:R{r2}C{c}" in the chart model's A1 form.
sheet::ChartData column(const std::string& sheetName, int r1, int r2, int c) {
  // Builds a one-column range from rows r1 to r2 in column c: the address is made in R1C1 form and
  // then converted by sheet::chartReferenceA1.
  sheet::ChartData d;
  d.ref = sheet::chartReferenceA1("=" + sheetName + "!" + frame::areaR1C1(r1, c, r2, c));
  return d;
}
// The single-cell counterpart of column(), used for the one-point series: the active analysis and
// the line labels.
sheet::ChartData cellData(const std::string& sheetName, int r, int c) {
  sheet::ChartData d;
  d.ref = sheet::chartReferenceA1("=" + sheetName + "!" + frame::cellR1C1(r, c));
  return d;
}
// A series name that refers to a cell, so the name follows whatever that cell holds.
sheet::ChartText cellName(const std::string& sheetName, int r, int c) {
  sheet::ChartText t;
  t.ref = sheet::chartReferenceA1("=" + sheetName + "!" + frame::cellR1C1(r, c));
  return t;
}
sheet::ChartText literal(const std::string& text) {
  sheet::ChartText t;
  t.literal = text;
  return t;
}

// The same range serves as plus and minus, so each bar reaches equally far above and below its
// point.
sheet::ErrorBars customBars(const sheet::ChartData& amount, int color, sheet::LineWeight weight) {
  sheet::ErrorBars e;
  e.include = sheet::ErrorBarInclude::Both;
  e.type = sheet::ErrorBarType::Custom;
  e.plus = e.minus = amount;
  e.endCap = true;
  e.line = sheet::LineFormat{sheet::LineStyle::Continuous, color, weight};
  return e;
}

// Adds the chart to "SignalSelection" and returns its chart-object number.
int place(Chart c) {
  // calculationSheet throws std::runtime_error when "SignalSelection" is missing, so nothing is
  // added then. The name counts the chart being added: with three charts already there, this one
  // is "Chart 4" and 4 is returned.
  auto& charts = calculationSheet("SignalSelection").decor().charts;
  c.name = "Chart " + str(static_cast<int>(charts.size()) + 1);
  charts.push_back(std::move(c));
  return static_cast<int>(charts.size());
}

constexpr int kRed = 3, kGreen = 4, kBlue = 5;

}  // namespace

void DrawReportSequencePlot() {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  // N is the number of analysis rows on "Information". B and R locate the "Report" rows and the
  // standard's column.
  const int N = geo.N, B = geo.BO, R = geo.E;
  const double H = r.ChartHeight;
  Chart c;
  c.type = sheet::ChartType::LineMarkers;

  ChartSeries sample;
  sample.name = literal("Sample");
  const int first = frame::report_rows::kRatioFirstRow;
  // Sample rows run from kRatioFirstRow to B - 2 of "Report". Column 3 gives the x categories,
  // column 5 the ratio and column 6 its error.
  sample.x = column("Report", first, B - 2, 3);
  sample.y = column("Report", first, B - 2, 5);
  sample.line = sheet::LineFormat{sheet::LineStyle::Continuous, kBlue, sheet::LineWeight::Thin};
  sample.marker.foreground = kBlue;
  sample.yErrorBars = customBars(column("Report", first, B - 2, 6), kBlue, sheet::LineWeight::Medium);
  c.series.push_back(sample);

  ChartSeries standard;
  standard.name = literal("Standard");
  standard.x = sample.x;
  // The standard's values lie 2 * R columns right of the sample ratio: with R = 2 that is column
  // 9. The series reuses the sample's x range, so both share the same categories.
  standard.y = column("Report", first, B - 2, 5 + 2 * R);
  standard.line.style = sheet::LineStyle::None;
  standard.marker.foreground = kRed;
  c.series.push_back(standard);

  ChartSeries active;
  constexpr const frame::FrameCell& shown = frame::frameCell(frame::CellId::ActiveSampleName);
  namespace ac = frame::analysis_columns;
  // The name is taken from the ActiveSampleName cell, so the legend entry changes with the
  // switched analysis.
  active.name = cellName(std::string(shown.sheet), shown.row, shown.col);
  // Spans all N analysis rows of "Information"; a green plus is drawn wherever the kActiveValue
  // column holds a value.
  active.x = column("Information", frame::analysisRow(1), frame::analysisRow(N), ac::kSampleName);
  active.y = column("Information", frame::analysisRow(1), frame::analysisRow(N), ac::kActiveValue);
  active.line.style = sheet::LineStyle::None;
  active.marker = sheet::Marker{sheet::MarkerStyle::Plus, 20, kGreen, sheet::kColorNone};
  c.series.push_back(active);

  c.legend.position = sheet::LegendPosition::Top;
  c.legend.border = false;
  // The legend takes the chart's full width and the top tenth of its height: a chart height of 300
  // gives a 30-point band.
  c.legend.placement = sheet::Placement{0, 0, r.ChartWidth, 0.1 * H};
  // An unset scale bound becomes 0.
  c.yAxis.minimum = r.ChartScaleMin.value_or(0);
  c.yAxis.maximum = r.ChartScaleMax.value_or(0);
  c.xAxis.tickLabelRotation = 90;
  c.xAxis.tickMarkSpacing = 1;
  // More than 40 analyses (e.g. 41) label every second category so the rotated labels fit.
  c.xAxis.tickLabelSpacing = N > 40 ? 2 : 1;
  // Entry 5 is the one findChart and ArrangeChartObject read back.
  r.ChartObjectIndex(5) = static_cast<int>(place(std::move(c)));
}

void DrawEpsilonHfPlot() {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  const int B = geo.BO;
  Chart c;
  c.type = sheet::ChartType::XYScatter;

  ChartSeries points;
  const int first = frame::report_rows::kRatioFirstRow;
  // Unlike the sequence plot, these rows run to B itself. Column 18 is the age, 21 is εHf(t) and
  // 22 is its error.
  points.x = column("Report", first, B, 18);
  points.y = column("Report", first, B, 21);
  points.yErrorBars = customBars(column("Report", first, B, 22), kRed, sheet::LineWeight::Thin);
  points.line.style = sheet::LineStyle::None;
  points.marker.foreground = kRed;
  c.series.push_back(points);

  ChartSeries lines;
  // One continuous series through the four rows B + 3 .. B + 6, x from column 6 and y from column
  // 10.
  lines.x = column("Report", B + 3, B + 6, 6);
  lines.y = column("Report", B + 3, B + 6, 10);
  lines.line = sheet::LineFormat{sheet::LineStyle::Continuous, kBlue, sheet::LineWeight::Thin};
  lines.marker.style = sheet::MarkerStyle::None;
  c.series.push_back(lines);

  ChartSeries active;
  // Row B + 8 uses the same columns (18, 21, 22) as the points, so the active analysis is overlaid
  // on its own point.
  active.name = cellName("Report", B + 8, 2);
  active.x = cellData("Report", B + 8, 18);
  active.y = cellData("Report", B + 8, 21);
  active.line.style = sheet::LineStyle::None;
  active.marker = sheet::Marker{sheet::MarkerStyle::Circle, 10, kGreen, sheet::kColorAutomatic};
  active.yErrorBars = customBars(cellData("Report", B + 8, 22), kGreen, sheet::LineWeight::Medium);
  c.series.push_back(active);

  // The labels "DM" and "BCC" at the midpoints of the two lines: points
  // without a marker, labelled with their series name.
  for (int row : {B + 3, B + 4}) {
    ChartSeries label;
    label.name = cellName("Report", row, 12);
    label.x = cellData("Report", row, 13);
    label.y = cellData("Report", row, 14);
    label.line.style = sheet::LineStyle::None;
    label.marker.style = sheet::MarkerStyle::None;
    sheet::DataLabel name;
    name.showSeriesName = true;
    // Only the series name is shown, so each label's text is the cell in column 12 of its row.
    label.labels = name;
    c.series.push_back(label);
  }

  // No legend: the line labels already name the lines.
  c.legend.visible = false;
  c.xAxis.title = "Age (Ma)";
  c.yAxis.title = "eHf(t)";
  r.ChartObjectIndex(6) = static_cast<int>(place(std::move(c)));
}

}  // namespace peltrix::navigation
