// The sheet "CaliFigure": the element-content calibration chart of every run
// and, in solution runs, the QC chart, the element variation chart and the
// cells of "Calculation" that feed the variation chart. Sizes and places are
// fixed fractions of the height H of the spreadsheet's window.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "calibration/calibration_figure.h"
#include "calibration/external_calibration.h"
#include "charts/result_charts.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::charts {

namespace {

using frame::num;
using frame::putFormula;
namespace calc_rows = frame::calculation_rows;
namespace calc_cols = frame::calculation_columns;
namespace variation_rows = frame::variation_rows;
using sheet::Chart;
using sheet::ChartSeries;

std::string chartRef(const std::string& r1c1) { return sheet::chartReferenceA1(r1c1); }
sheet::ChartData data(const std::string& r1c1) {
  sheet::ChartData d;
  d.ref = chartRef(r1c1);
  return d;
}

sheet::LineFormat line(int color, sheet::LineWeight weight) {
  return sheet::LineFormat{sheet::LineStyle::Continuous, color, weight};
}
constexpr sheet::LineFormat kNoLine{sheet::LineStyle::None};

// Adds a chart to "CaliFigure" as its next object.
void placeChart(sheet::Sheet& caliFigure, Chart c) {
  auto& charts = caliFigure.decor().charts;
  c.name = chartObjectName(charts.size() + 1);
  charts.push_back(std::move(c));
}

// ---------------------------------------------------------------- calibration chart

ChartSeries standardSeries(const CalibrationPlotInputs& in, long long k) {
  ChartSeries s;
  // The standard's cell of the chart mirror column in a block of "Calibration".
  const auto mirrored = [&](long long blockRow) {
    return "=" + frame::calibrationRef(static_cast<std::int32_t>(blockRow + k - 1),
                                       static_cast<std::int32_t>(in.mirrorColumn));
  };
  s.x = data(mirrored(in.obtainedUsedRow));
  s.y = data(mirrored(in.givenUsedRow));
  s.name.ref = chartRef(mirrored(in.useFlagRow));
  const int color = calibrationStandardColor(k);
  s.marker = sheet::Marker{sheet::MarkerStyle::Diamond, 12, color, color};
  s.line = kNoLine;
  return s;
}

ChartSeries fitLineSeries(const CalibrationPlotInputs& in) {
  const auto F = static_cast<std::int32_t>(in.fitLineRow), col = static_cast<std::int32_t>(in.mirrorColumn);
  ChartSeries s;
  s.x = data("=" + frame::calibrationRef(F + 2, col, F + 3, col));
  s.y = data("=" + frame::calibrationRef(F, col, F + 1, col));
  s.name.literal = "FitLine";
  s.line = line(5, sheet::LineWeight::Thick);
  s.marker.style = sheet::MarkerStyle::None;
  return s;
}

// The calibration chart with standards first..last (1-based) and the fitted line.
Chart calibrationChart(const CalibrationPlotInputs& in, double H, long long first, long long last) {
  Chart c;
  // An XY scatter whose series say each whether they draw a line (the points
  // none, the fitted line its own): the screen and every spreadsheet program
  // draw the fitted line.
  c.type = sheet::ChartType::XYScatterLines;
  for (long long k = first; k <= last; ++k) c.series.push_back(standardSeries(in, k));
  c.series.push_back(fitLineSeries(in));
  // The legend lists the standard analyses only.
  c.legend.deletedEntries.push_back(static_cast<int>(c.series.size()));
  c.placement = sheet::Placement{20, 20, 0.75 * H, 0.8 * H};
  c.chartArea.border.style = sheet::LineStyle::None;
  c.chartArea.interiorColor = sheet::kColorNone;
  c.fontName = "Times New Roman";
  c.fontSize = 9;
  c.plotArea.border = line(1, sheet::LineWeight::Thin);
  c.plotArea.interiorColor = sheet::kColorNone;
  c.plotArea.placement = sheet::Placement{0.02 * H, 0, 0.73 * H, 0.65 * H};
  c.xAxis.title = "Obtained values";
  c.yAxis.title = "Given (Reference Values)";
  // The axis numbers in scientific notation, one decimal ("1.2E+07", never
  // "12000000"; the axes start at 0, so the ticks differ in that decimal),
  // written across: read at a glance, not turned on their side. The maxima
  // stay automatic: the axes follow the points of whatever element, strategy
  // or normalisation the chart shows, on the screen and in every spreadsheet.
  for (sheet::Axis* a : {&c.xAxis, &c.yAxis}) {
    a->minimum = 0.0;
    a->crosses = sheet::AxisCrosses::Automatic;
    a->logScale = false;
    a->numberFormat = "0.0E+00";
  }
  c.yAxis.majorGridlines = c.yAxis.minorGridlines = false;
  c.legend.position = sheet::LegendPosition::Bottom;
  c.legend.placement = sheet::Placement{0, 0.7 * H, 0.75 * H, 0.11 * H};
  c.legend.border = false;
  return c;
}

// ---------------------------------------------------------------- solution charts

// The time-drift factors of the element QC analyses first..last (1-based),
// one line per QC analysis over the elements.
Chart qcChart(sheet::Sheet& calc, const CalibrationPlotInputs& in, double H, long long first, long long last) {
  const long long D = in.driftRow, n = in.channels;
  Chart c;
  c.type = sheet::ChartType::LineMarkers;
  for (long long j = first; j <= last; ++j) {
    ChartSeries s;
    const auto row = static_cast<std::int32_t>(D + 3 + j);
    s.name.literal = calc.text(row, 2) + " " + calc.text(row, 1);
    s.x = data("=" + frame::calculationRef(static_cast<std::int32_t>(D), calc_cols::kFirstChannel, static_cast<std::int32_t>(D), static_cast<std::int32_t>(n + 4)));
    s.y = data("=" + frame::calculationRef(row, calc_cols::kFirstChannel, row, static_cast<std::int32_t>(n + 4)));
    const int color = visibleSeriesColor(static_cast<int>(std::min<long long>(j + 3, 1000)));
    s.marker = sheet::Marker{sheet::MarkerStyle::Automatic, 6, color, color};
    s.line.color = color;
    c.series.push_back(std::move(s));
  }
  c.placement = sheet::Placement{0.75 * H + 20, 0, 0.75 * H, 0.8 * H / 2};
  c.fontSize = 9;
  // A chart-area border of line style 0 is none of the chart's line styles: no border.
  c.chartArea.border.style = sheet::LineStyle::None;
  c.plotArea.border = line(1, sheet::LineWeight::Thin);
  c.plotArea.interiorColor = 2;
  // The plot area, its axis titles and the legend laid out inside the chart
  // (a plot area 0.65 H high would reach far below a chart 0.4 H high, over
  // the variation chart under it, its axis labels cut).
  c.yAxis.majorGridlines = false;
  c.yAxis.minimum = 0.9;
  c.yAxis.maximum = 1.1;
  c.yAxis.title = "Drift factor";
  c.xAxis.title = "Element";
  c.xAxis.tickLabelSpacing = 1;
  c.xAxis.tickLabelRotation = 90;
  c.legend.position = sheet::LegendPosition::Right;
  c.legend.border = false;
  return c;
}

// The cells of "Calculation" that feed the variation chart.
void layOutVariationCells(sheet::Sheet& calc, const CalibrationPlotInputs& in) {
  const long long N = in.analyses, n = in.channels, d = in.dataColumns;
  const long long band = d + 5, pick = d + 6;
  const std::string symbols = frame::rowR1C1(calc_rows::kSymbolRow);
  const long long first = calc_rows::kFirstAnalysisRow, time = calc_cols::kTime;
  namespace vr = variation_rows;
  // The symbols from the first channel to the column two left of the formula's.
  const frame::RowPart symbolRow = frame::atRow(calc_rows::kSymbolRow);
  putFormula(calc, vr::kShownPositionRow, pick, vr::kShownPositionRow, pick,
             "=MATCH(" + symbols + "," +
                 frame::r1c1(symbolRow, frame::atCol(calc_cols::kFirstChannel), symbolRow, frame::colOffset(-2)) +
                 ",0)");
  calc.setValue(vr::kShownElementRow, static_cast<std::int32_t>(pick), Variant("In"));
  const std::string normalised = frame::colsR1C1(static_cast<std::int32_t>(n + 7), static_cast<std::int32_t>(n + 106));
  putFormula(calc, first, pick, N + 3, pick, frame::variationValue(normalised));
  const auto c = static_cast<std::int32_t>(band);
  calc.setValue(vr::kFirstPointRow, c, Variant(0.0));
  calc.setValue(vr::kLastPointRow, c, Variant(static_cast<double>(N + 1)));
  calc.setValue(vr::kBandRow, c, Variant(0.05));
  // A line through the two points of x in rows 1 and 2 (the rows `back` above the line's first row).
  const auto line = [&](std::int32_t back) {
    return "FORECAST(" + frame::r1c1(frame::rowOffset(-back), frame::kOwnCol) + "," +
           frame::r1c1(frame::atRow(static_cast<std::int32_t>(first)), frame::colOffset(1), frame::atRow(static_cast<std::int32_t>(N + 3)), frame::colOffset(1)) +
           "," + frame::areaR1C1(static_cast<std::int32_t>(first), static_cast<std::int32_t>(time), static_cast<std::int32_t>(N + 3), static_cast<std::int32_t>(time)) + ")";
  };
  const std::string fraction = frame::rowR1C1(vr::kBandRow);
  const std::int32_t upper = vr::kUpperRow, lower = vr::kLowerRow, centre = vr::kCentreRow;
  putFormula(calc, upper, band, upper + 1, band, "=" + line(upper - vr::kFirstPointRow) + "*(1+" + fraction + ")");
  putFormula(calc, lower, band, lower + 1, band, "=" + line(lower - vr::kFirstPointRow) + "*(1-" + fraction + ")");
  putFormula(calc, centre, band, centre + 1, band,
             "=IF(" + frame::rowR1C1(vr::kFitRow) + "=\"Average\",AVERAGE(" +
                 frame::r1c1(frame::atRow(static_cast<std::int32_t>(first)), frame::colOffset(1), frame::atRow(static_cast<std::int32_t>(N + 3)), frame::colOffset(1)) +
                 ")," + line(centre - vr::kFirstPointRow) + ")");
  calc.setValue(vr::kFitRow, static_cast<std::int32_t>(band), Variant("LinearFit"));
}

sheet::DataLabel seriesNameLabel(int point) {
  sheet::DataLabel l;
  l.point = point;
  l.showSeriesName = true;
  return l;
}

Chart variationChart(const CalibrationPlotInputs& in, double H) {
  const long long N = in.analyses, d = in.dataColumns;
  const auto band = static_cast<std::int32_t>(d + 5), pick = static_cast<std::int32_t>(d + 6);
  Chart c;
  c.type = sheet::ChartType::XYScatterLines;  // the points without a line, the three lines without markers
  ChartSeries values;
  const auto column = [&](std::int32_t col) {
    return "=" + frame::calculationRef(calc_rows::kFirstAnalysisRow, col, static_cast<std::int32_t>(N + 3), col);
  };
  values.name.ref = chartRef("=" + frame::calculationRef(frame::atRow(calc_rows::kSymbolRow), frame::atCol(pick)));
  values.x = data(column(calc_cols::kTime));
  values.y = data(column(static_cast<std::int32_t>(d + 6)));
  values.marker = sheet::Marker{sheet::MarkerStyle::Circle, 8, 3, 6};
  values.line = kNoLine;
  c.series.push_back(values);
  const auto bandLine = [&](const char* name, int firstRow, int color, int labelPoint) {
    ChartSeries s;
    s.name.literal = name;
    s.x = data("=" + frame::calculationRef(calc_rows::kSymbolRow, band, calc_rows::kChannelRow, band));
    s.y = data("=" + frame::calculationRef(firstRow, band, firstRow + 1, band));
    s.line = line(color, sheet::LineWeight::Medium);
    s.marker.style = sheet::MarkerStyle::None;
    s.pointLabels.push_back(seriesNameLabel(labelPoint));
    return s;
  };
  // The band lines' labels carry their series name as their text too: the
  // settings window finds the chart by them and rewrites them with the range.
  // Each label stands on the plot's side of its point (the band lines'
  // at the left end, right of it; the centre line's at the right end, left
  // of it), so that none reaches past the chart's edge.
  for (ChartSeries s : {bandLine("+5%Err", 4, 3, 1), bandLine("-5%Err", 7, 5, 1)}) {
    s.pointLabels.front().text = s.name.literal;
    s.pointLabels.front().position = sheet::LabelPosition::Right;
    c.series.push_back(std::move(s));
  }
  ChartSeries centre = bandLine("", 10, 1, 2);
  // "LinearFit" or "Average".
  centre.name.ref = chartRef("=" + frame::calculationRef(frame::atRow(variation_rows::kFitRow), frame::atCol(band)));
  centre.pointLabels.front().position = sheet::LabelPosition::Left;
  c.series.push_back(centre);
  c.placement = sheet::Placement{0.75 * H + 20, 0.4 * H, 0.75 * H, 0.8 * H / 2};
  c.yAxis.majorGridlines = false;
  c.fontSize = 9;
  c.chartArea.border.style = sheet::LineStyle::None;
  c.plotArea.border = line(1, sheet::LineWeight::Thin);
  c.plotArea.interiorColor = 2;
  // Laid out inside the chart with its axis titles, as the QC chart above it.
  c.xAxis.maximum = static_cast<double>(N + 1);
  c.xAxis.minimum = 0.0;
  c.xAxis.title = "Analysis No.";
  c.yAxis.title = "Value of the element";
  c.legend.visible = false;
  return c;
}

}  // namespace

long long chartHelperColumn(bool solution, long long channels, long long dataColumns) {
  if (solution) return dataColumns + 6;
  const long long ratios = dataColumns - channels;
  const long long lastHeader = std::max(2 * channels + 6, dataColumns + ratios + 7);
  return lastHeader + 2;
}

void ShowElementOnCalibrationChart(sheet::Workbook& book, const ChartElementCells& at, long long index,
                                   const std::string& label, std::string_view activeSheet) {
  const auto col = [](long long c) { return static_cast<std::int32_t>(c); };
  if (sheet::Sheet* cal = book.sheet("Calibration")) {
    cal->setValue(frame::calibration_rows::kChannelRow, col(at.mirrorColumn), Variant(static_cast<double>(index)));
    cal->setValue(frame::calibration_rows::kElementRow, col(at.mirrorColumn), Variant(label));
  }
  calibration::SetCalibrationFigureTitle(book, activeSheet, label);
  if (sheet::Sheet* calc = book.sheet("Calculation")) {
    calc->setValue(variation_rows::kShownElementRow, col(at.helperColumn), Variant(label));
    calc->setValue(variation_rows::kShownPositionRow, col(at.helperColumn), Variant(static_cast<double>(index)));
  }
}

void DrawContentCalibrationPlot(sheet::Workbook& book, sheet::Sheet& caliFigure, frame::SpreadsheetView& view,
                                const CalibrationPlotInputs& in) {
  sheet::Sheet& info = sheetOf(book, "Information");
  setProgress("Drawing Plot for Element Content Calibration!");
  view.activeWindowState = -4137;
  caliFigure.decor().charts.clear();  // drawn once: a sheet kept from before holds no chart of this run
  const double H = static_cast<float>(view.windowHeight);
  caliFigure.decor().showGridlines = false;
  caliFigure.decor().showHeadings = false;

  // The calibration chart, continued on further objects beyond the series limit.
  const long long M = std::max<long long>(0, in.standards);
  const long long per = static_cast<long long>(kStandardsPerCalibrationChart);
  placeChart(caliFigure, calibrationChart(in, H, 1, std::min(M, per)));
  frame::writeCell(info, frame::CellId::CaliChartHeight, Variant(0.75 * H));
  frame::writeCell(info, frame::CellId::CaliChartMargin, Variant(0.2 * H));

  if (in.solution) {
    sheet::Sheet& calc = sheetOf(book, "Calculation");
    const long long Q = in.qcAnalyses;
    const long long qcPer = static_cast<long long>(sheet::kMaxChartSeries);
    if (Q > 1) placeChart(caliFigure, qcChart(calc, in, H, 1, std::min(Q, qcPer)));
    layOutVariationCells(calc, in);
    placeChart(caliFigure, variationChart(in, H));
    // QC analyses beyond the series limit: further QC charts below the variation chart.
    for (long long first = qcPer + 1, page = 1; Q > 1 && first <= Q; first += qcPer, ++page) {
      Chart c = qcChart(calc, in, H, first, std::min(Q, first + qcPer - 1));
      c.placement.top = 0.8 * H + (page - 1) * 0.4 * H + 20;
      placeChart(caliFigure, std::move(c));
    }
  }
  // A laser run's chart shows the first element (a solution run's its
  // variation cells' element, until the calibration window shows one).
  if (!in.solution && in.channels >= 1)
    ShowElementOnCalibrationChart(book, {in.mirrorColumn, chartHelperColumn(false, in.channels, in.dataColumns)}, 1,
                                  in.firstElement, view.activeSheet);
  // Standard analyses beyond the series limit: further calibration charts below the first.
  for (long long first = per + 1, page = 1; first <= M; first += per, ++page) {
    Chart c = calibrationChart(in, H, first, std::min(M, first + per - 1));
    c.placement.top = 20 + page * (0.8 * H + 20);
    placeChart(caliFigure, std::move(c));
  }
  caliFigure.setScrollArea("A1");
}

sheet::ChartSeries* calibrationStandardSeries(sheet::Sheet& caliFigure, long long k) {
  if (k < 1) return nullptr;
  const auto per = static_cast<long long>(kStandardsPerCalibrationChart);
  long long page = (k - 1) / per;
  const auto index = static_cast<std::size_t>((k - 1) % per);
  const auto endsWithFitLine = [](const Chart& c) {
    return !c.series.empty() && c.series.back().name.ref.empty() && c.series.back().name.literal == "FitLine";
  };
  // Chart object 1, then the continuation charts in object order (the other
  // charts that end with the fitted line); the standards stand before that line.
  auto& charts = caliFigure.decor().charts;
  for (std::size_t i = 0; i < charts.size(); ++i) {
    Chart& c = charts[i];
    if (i > 0 && !endsWithFitLine(c)) continue;
    if (page-- > 0) continue;
    const std::size_t standards = endsWithFitLine(c) ? c.series.size() - 1 : c.series.size();
    return index < standards ? &c.series[index] : nullptr;
  }
  return nullptr;
}

}  // namespace peltrix::charts
