#include "ui/qt/chart_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::ui::qt {

namespace {

using namespace peltrix::sheet;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString chartQs(const std::string& s) { return QString::fromStdString(s); }

// ---------------------------------------------------------------- data

std::vector<double> numbersOf(Workbook& book, Sheet* home, const ChartData& d) {
  if (d.ref.empty()) return d.numbers;
  std::vector<double> out;
  for (const Value& v : chartReferenceValues(book, home, d.ref)) out.push_back(v.isNumber() ? v.number() : kNaN);
  return out;
}

std::vector<std::string> textsOf(Workbook& book, Sheet* home, const ChartData& d) {
  if (d.ref.empty()) {
    if (!d.texts.empty()) return d.texts;
    std::vector<std::string> t;
    for (double n : d.numbers) t.push_back(formatGeneralNumber(n));
    return t;
  }
  std::vector<std::string> out;
  for (const Value& v : chartReferenceValues(book, home, d.ref)) out.push_back(formatValue(v, "General"));
  return out;
}

// ---------------------------------------------------------------- look

QColor rgbColor(std::int32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A palette colour, or where the model leaves it automatic the colour of the
// series' place in the series palette the saved file uses too.
QColor colorOf(int index, int seriesNo) {
  const std::int32_t rgb = paletteColor(index);
  if (rgb >= 0) return rgbColor(rgb);
  return rgbColor(seriesColor(static_cast<std::size_t>(std::max(0, seriesNo))));
}

// The dash of a series line: a continuous line of automatic colour takes the
// dash of the series' place (so 60 series look different).
sheet::LineStyle seriesDash(const LineFormat& l, int seriesNo) {
  if (l.color == kColorAutomatic && l.style == sheet::LineStyle::Continuous)
    return seriesLineStyle(static_cast<std::size_t>(std::max(0, seriesNo)));
  return l.style;
}

double penWidth(LineWeight w, double scale) {
  switch (w) {
    case LineWeight::Hairline: return 1;
    case LineWeight::Thin: return std::max(1.0, 0.75 * scale * 1.333);
    case LineWeight::Medium: return std::max(1.5, 2.0 * scale);
    case LineWeight::Thick: return std::max(2.5, 3.0 * scale);
  }
  return 1;
}

Qt::PenStyle penStyle(sheet::LineStyle s) {
  switch (s) {
    case sheet::LineStyle::Continuous: return Qt::SolidLine;
    case sheet::LineStyle::Dash: return Qt::DashLine;
    case sheet::LineStyle::DashDot: return Qt::DashDotLine;
    case sheet::LineStyle::DashDotDot: return Qt::DashDotDotLine;
    case sheet::LineStyle::Dot: return Qt::DotLine;
    case sheet::LineStyle::None: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

MarkerStyle autoMarker(int seriesNo) { return seriesMarker(static_cast<std::size_t>(std::max(0, seriesNo))); }

void drawMarker(QPainter& p, MarkerStyle style, QPointF c, double size) {
  const double h = size / 2;
  switch (style) {
    case MarkerStyle::Square: p.drawRect(QRectF(c.x() - h, c.y() - h, size, size)); break;
    case MarkerStyle::Diamond: {
      const QPointF pts[] = {{c.x(), c.y() - h}, {c.x() + h, c.y()}, {c.x(), c.y() + h}, {c.x() - h, c.y()}};
      p.drawPolygon(pts, 4);
      break;
    }
    case MarkerStyle::Triangle: {
      const QPointF pts[] = {{c.x(), c.y() - h}, {c.x() + h, c.y() + h}, {c.x() - h, c.y() + h}};
      p.drawPolygon(pts, 3);
      break;
    }
    case MarkerStyle::X:
      p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
      p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
      break;
    case MarkerStyle::Star:
      p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
      p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
      p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
      break;
    case MarkerStyle::Plus:
      p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y()));
      p.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
      break;
    case MarkerStyle::Dash: p.drawLine(QPointF(c.x() - h, c.y()), QPointF(c.x() + h, c.y())); break;
    case MarkerStyle::Dot: p.drawEllipse(c, h / 2, h / 2); break;
    case MarkerStyle::Circle:
    case MarkerStyle::Picture:
    case MarkerStyle::Automatic: p.drawEllipse(c, h, h); break;
    case MarkerStyle::None: break;
  }
}

// ---------------------------------------------------------------- axes

struct Scale {
  double lo = 0, hi = 1;
  bool log = false;
  double base = 10;
  bool reversed = false;
  std::vector<double> ticks;

  double l = 0, h = 1;  // the ends as drawn (logarithms on a log axis); see finish()
  void finish() {
    l = log ? std::log(lo) : lo;
    h = log ? std::log(hi) : hi;
  }
  double t(double v) const {  // 0..1 along the axis
    const double a = log ? std::log(v) : v;
    const double f = h > l ? (a - l) / (h - l) : 0.5;
    return reversed ? 1 - f : f;
  }
  bool shows(double v) const { return std::isfinite(v) && (!log || v > 0); }
};

double niceStep(double span, int wanted) {
  if (!(span > 0)) return 1;
  const double raw = span / wanted;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / mag;
  const double nice = n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10;
  return nice * mag;
}

Scale makeScale(const Axis& axis, double dataLo, double dataHi) {
  Scale s;
  s.log = axis.logScale;
  s.base = axis.logBase > 1 ? axis.logBase : 10;
  s.reversed = axis.reversed;
  if (s.log) {
    if (!(dataLo > 0) || !std::isfinite(dataLo)) dataLo = 1;
    if (!(dataHi > 0) || !std::isfinite(dataHi)) dataHi = dataLo * s.base;
    const double lb = std::log(s.base);
    double lo = std::pow(s.base, std::floor(std::log(dataLo) / lb + 1e-9));
    double hi = std::pow(s.base, std::ceil(std::log(dataHi) / lb - 1e-9));
    if (hi <= lo) hi = lo * s.base;
    s.lo = axis.minimum && *axis.minimum > 0 ? *axis.minimum : lo;
    s.hi = axis.maximum && *axis.maximum > s.lo ? *axis.maximum : std::max(hi, s.lo * s.base);
    const double factor = axis.majorUnit && *axis.majorUnit > 1 ? *axis.majorUnit : s.base;
    for (double v = std::pow(s.base, std::ceil(std::log(s.lo) / lb - 1e-9)); v <= s.hi * (1 + 1e-9) && s.ticks.size() < 200;
         v *= factor)
      s.ticks.push_back(v);
    s.finish();
    return s;
  }
  if (!std::isfinite(dataLo) || !std::isfinite(dataHi)) { dataLo = 0; dataHi = 1; }
  if (dataLo == dataHi) { dataLo -= dataLo == 0 ? 1 : std::abs(dataLo) * 0.1; dataHi += dataHi == 0 ? 1 : std::abs(dataHi) * 0.1; }
  // The spreadsheet starts a positive range at zero unless the data lie far above it.
  if (dataLo > 0 && dataLo < dataHi * 5.0 / 6.0) dataLo = 0;
  if (dataHi < 0 && dataHi > dataLo * 5.0 / 6.0) dataHi = 0;
  double lo = axis.minimum.value_or(dataLo), hi = axis.maximum.value_or(dataHi);
  if (hi <= lo) hi = lo + 1;
  double step = axis.majorUnit && *axis.majorUnit > 0 ? *axis.majorUnit : niceStep(hi - lo, 6);
  // An automatic end leaves room past the data, as the spreadsheet's does: a
  // value within 5 % of the span below a tick takes the next tick, so no
  // point sits on the frame, cut in half.
  const double room = 0.05 * (hi - lo);
  if (!axis.minimum) lo = std::floor((dataLo < 0 ? lo - room : lo) / step + 1e-9) * step;
  if (!axis.maximum) hi = std::ceil((dataHi > 0 ? hi + room : hi) / step - 1e-9) * step;
  if (hi <= lo) hi = lo + step;
  s.lo = lo;
  s.hi = hi;
  if ((hi - lo) / step > 200) step = niceStep(hi - lo, 6);
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    s.ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
  s.finish();
  return s;
}

QString tickText(double v, const Axis& axis) {
  if (!axis.numberFormat.empty() && axis.numberFormat != "General") return chartQs(formatValue(Value(v), axis.numberFormat));
  // General with the noise of the step arithmetic rounded away.
  const double r = v == 0 ? 0 : std::stod(QString::number(v, 'g', 12).toStdString());
  return chartQs(formatGeneralNumber(r));
}

void rangeOf(const std::vector<double>& v, bool positiveOnly, double& lo, double& hi) {
  for (double d : v) {
    if (!std::isfinite(d) || (positiveOnly && d <= 0)) continue;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
}

double errorAmount(const ErrorBars& e, const std::vector<double>& custom, std::size_t i, double value,
                   double seriesSd, std::size_t n) {
  switch (e.type) {
    case ErrorBarType::FixedValue: return e.amount;
    case ErrorBarType::Percent: return std::abs(value) * e.amount / 100.0;
    case ErrorBarType::StDev: return e.amount * seriesSd;
    case ErrorBarType::StError: return n ? seriesSd / std::sqrt(static_cast<double>(n)) : 0;
    case ErrorBarType::Custom:
      if (custom.empty()) return 0;
      return custom.size() == 1 ? custom[0] : (i < custom.size() ? custom[i] : kNaN);
  }
  return 0;
}

double sdOf(const std::vector<double>& v) {
  double sum = 0, sq = 0;
  std::size_t n = 0;
  for (double d : v)
    if (std::isfinite(d)) { sum += d; sq += d * d; ++n; }
  if (n < 2) return 0;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, (sq - n * mean * mean) / (n - 1)));
}

bool isScatter(ChartType t) {
  return t == ChartType::XYScatter || t == ChartType::XYScatterLines || t == ChartType::XYScatterLinesNoMarkers;
}

// Whether a series joins its points with a line, as the saved file has it: a
// line of style None never; in a markers-only scatter a series only with a
// line of its own (one left as it comes draws its markers alone).
bool drawsLine(ChartType t, const sheet::LineFormat& line) {
  if (line.style == sheet::LineStyle::None) return false;
  return t != ChartType::XYScatter || line != sheet::LineFormat{};
}

// A tick label's extent across the axis and along it when turned by
// `degrees` (counter-clockwise, 90 reads upward).
struct TurnedExtent {
  double across = 0, along = 0;
};
TurnedExtent turnedExtent(double width, double height, int degrees) {
  const double a = std::abs(degrees) * std::numbers::pi / 180.0;
  return {width * std::sin(a) + height * std::cos(a), width * std::cos(a) + height * std::sin(a)};
}

// Draws a tick label below the point `at` of a horizontal axis, turned by
// `degrees`: level labels centred under it, turned ones with the end nearest
// the axis at it (upward labels end there, downward ones start there).
void drawXTickLabel(QPainter& p, const QFontMetricsF& fm, QPointF at, double room, const QString& text, int degrees) {
  const double w = fm.horizontalAdvance(text), h = fm.height();
  if (degrees == 0) {
    p.drawText(QRectF(at.x() - room / 2, at.y(), room, h), Qt::AlignCenter, text);
    return;
  }
  p.save();
  const double a = std::abs(degrees) * std::numbers::pi / 180.0;
  // The label's edge near the axis lies on the axis' side: shift by half its height turned.
  p.translate(at.x(), at.y() + h / 2 * std::cos(a));
  p.rotate(-degrees);
  if (degrees > 0) p.drawText(QRectF(-w - 2, -h / 2, w + 2, h), Qt::AlignRight | Qt::AlignVCenter, text);
  else p.drawText(QRectF(0, -h / 2, w + 2, h), Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

}  // namespace

// ---------------------------------------------------------------- resolve

ResolvedChart resolveChart(Workbook& book, const Chart& chart, Sheet* home) {
  ResolvedChart r;
  for (const ChartSeries& s : chart.series) {
    ResolvedSeries out;
    out.name = sheet::chartTextShown(book, home, s.name);
    if (out.name.empty()) out.name = "Series" + std::to_string(r.series.size() + 1);
    out.y = numbersOf(book, home, s.y);
    if (isScatter(chart.type)) {
      if (s.x.empty()) {
        for (std::size_t i = 0; i < out.y.size(); ++i) out.x.push_back(static_cast<double>(i + 1));
      } else {
        out.x = numbersOf(book, home, s.x);
      }
    } else {
      out.categories = textsOf(book, home, s.x);
    }
    auto custom = [&](const std::optional<ErrorBars>& e, std::vector<double>& plus, std::vector<double>& minus) {
      if (!e || e->type != ErrorBarType::Custom) return;
      plus = numbersOf(book, home, e->plus);
      minus = numbersOf(book, home, e->minus);
    };
    custom(s.xErrorBars, out.xPlus, out.xMinus);
    custom(s.yErrorBars, out.yPlus, out.yMinus);
    r.series.push_back(std::move(out));
  }
  return r;
}

// ---------------------------------------------------------------- paint

namespace {

// What every part of the picture shares: the chart, its pixels per point
// across and down (a chart stretched to fill its room takes more of one than
// of the other), the smaller of the two for the sizes of texts, lines and
// markers, and its font at a size in points (the chart's own size when none
// is given), never below kMinChartTextPixels.
struct ChartFrame {
  const Chart& chart;
  double sx = 1.0, sy = 1.0;
  double scale = 1.0;

  ChartFrame(const Chart& c, const QSizeF& area)
      : chart(c),
        sx(c.placement.width > 0 ? area.width() / c.placement.width : 1.0),
        sy(c.placement.height > 0 ? area.height() / c.placement.height : sx),
        scale(std::min(sx, sy)) {}

  int pixels(double points) const {
    return std::max(kMinChartTextPixels,
                    static_cast<int>(std::lround((points > 0 ? points : chart.fontSize > 0 ? chart.fontSize : 10) * scale)));
  }
  QFont font(double points, bool bold = false) const {
    QFont f(chart.fontName.empty() ? QString("Sans Serif") : chartQs(chart.fontName));
    f.setPixelSize(pixels(points));
    f.setBold(bold);
    return f;
  }
  // A placement inside the chart (points from its top left corner) on the screen.
  QRectF place(const QRectF& area, const Placement& pl) const {
    return QRectF(area.left() + pl.left * sx, area.top() + pl.top * sy, pl.width * sx, pl.height * sy);
  }
};

// The chart area with its fill and border, and the title at its top; returns
// the room left inside for the legend and the plot.
QRectF paintChartArea(QPainter& p, const QRectF& area, const ChartFrame& f) {
  const Chart& chart = f.chart;
  const double scale = f.scale;
  const QColor chartFill = chart.chartArea.interiorColor == kColorNone ? QColor(Qt::transparent)
                           : paletteColor(chart.chartArea.interiorColor) >= 0 ? colorOf(chart.chartArea.interiorColor, 0)
                                                                              : QColor(Qt::white);
  p.fillRect(area, chartFill);
  if (chart.chartArea.border.style != sheet::LineStyle::None) {
    p.setPen(QPen(colorOf(chart.chartArea.border.color == kColorAutomatic ? 1 : chart.chartArea.border.color, 0), 1));
    p.drawRect(area.adjusted(0, 0, -1, -1));
  }

  QRectF inner = area.adjusted(6 * scale, 6 * scale, -6 * scale, -6 * scale);
  if (!chart.title.empty()) {
    p.setFont(f.font(chart.fontSize * 1.2, true));
    p.setPen(Qt::black);
    const double h = QFontMetricsF(p.font()).height();
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), h), Qt::AlignCenter, chartQs(chart.title));
    inner.setTop(inner.top() + h + 4 * scale);
  }
  return inner;
}

// The legend's entries (the series whose entry is not deleted), the width of
// one entry, the height of a line and the legend's box.
struct LegendLayout {
  std::vector<std::size_t> series;
  bool shown = false;
  QFont font;
  double width = 0;
  double lineH = 0;
  QRectF rect;
};

// Places the legend; the room it takes beside the plot is taken off `inner`.
LegendLayout layoutLegend(const QRectF& area, QRectF& inner, const ChartFrame& f, const ResolvedChart& data) {
  const Chart& chart = f.chart;
  const double scale = f.scale;
  LegendLayout l;
  for (std::size_t i = 0; i < data.series.size(); ++i)
    if (std::find(chart.legend.deletedEntries.begin(), chart.legend.deletedEntries.end(), static_cast<int>(i + 1)) ==
        chart.legend.deletedEntries.end())
      l.series.push_back(i);
  l.shown = chart.legend.visible && !l.series.empty();
  l.font = f.font(0);
  QFontMetricsF lfm(l.font);
  for (std::size_t i : l.series) l.width = std::max(l.width, lfm.horizontalAdvance(chartQs(data.series[i].name)));
  l.width += 30 * scale;
  l.lineH = lfm.height() + 2;
  if (!l.shown) return l;
  const double h = l.lineH * l.series.size() + 6;
  if (chart.legend.placement) {
    const Placement& pl = *chart.legend.placement;
    l.rect = f.place(area, pl);
  } else if (chart.legend.position == LegendPosition::Bottom || chart.legend.position == LegendPosition::Top) {
    const double w = std::min(inner.width(), l.width * l.series.size());
    const double hh = l.lineH + 6;
    const double top = chart.legend.position == LegendPosition::Top ? inner.top() : inner.bottom() - hh;
    l.rect = QRectF(inner.center().x() - w / 2, top, w, hh);
    if (chart.legend.position == LegendPosition::Top) inner.setTop(inner.top() + hh + 4);
    else inner.setBottom(inner.bottom() - hh - 4);
  } else if (chart.legend.position == LegendPosition::Left) {
    l.rect = QRectF(inner.left(), inner.center().y() - h / 2, l.width, h);
    inner.setLeft(inner.left() + l.width + 6);
  } else if (chart.legend.position == LegendPosition::Corner) {
    l.rect = QRectF(inner.right() - l.width, inner.top(), l.width, h);
    inner.setRight(inner.right() - l.width - 6);
  } else {
    l.rect = QRectF(inner.right() - l.width, inner.center().y() - h / 2, l.width, h);
    inner.setRight(inner.right() - l.width - 6);
  }
  return l;
}

// The axes' scales over the data (error bars included) and the number of categories.
struct ChartScales {
  bool scatter = false;
  bool columns = false;
  std::size_t categories = 0;
  Scale xs, ys;
};

ChartScales scalesOf(const Chart& chart, const ResolvedChart& data) {
  ChartScales sc;
  sc.scatter = isScatter(chart.type);
  sc.columns = chart.type == ChartType::ColumnClustered;
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (std::size_t i = 0; i < data.series.size(); ++i) {
    const ResolvedSeries& s = data.series[i];
    const ChartSeries& m = chart.series[i];
    rangeOf(s.y, chart.yAxis.logScale, ylo, yhi);
    if (sc.scatter) rangeOf(s.x, chart.xAxis.logScale, xlo, xhi);
    sc.categories = std::max({sc.categories, s.y.size(), s.categories.size()});
    // Error bars widen the range.
    if (m.yErrorBars && m.yErrorBars->include != ErrorBarInclude::None) {
      const double sd = sdOf(s.y);
      for (std::size_t k = 0; k < s.y.size(); ++k) {
        if (!std::isfinite(s.y[k])) continue;
        const double up = errorAmount(*m.yErrorBars, s.yPlus, k, s.y[k], sd, s.y.size());
        const double dn = errorAmount(*m.yErrorBars, s.yMinus.empty() ? s.yPlus : s.yMinus, k, s.y[k], sd, s.y.size());
        std::vector<double> ends;
        if (m.yErrorBars->include != ErrorBarInclude::Minus && std::isfinite(up)) ends.push_back(s.y[k] + up);
        if (m.yErrorBars->include != ErrorBarInclude::Plus && std::isfinite(dn)) ends.push_back(s.y[k] - dn);
        rangeOf(ends, chart.yAxis.logScale, ylo, yhi);
      }
    }
  }
  if (sc.columns && !chart.yAxis.logScale) { ylo = std::min(ylo, 0.0); yhi = std::max(yhi, 0.0); }
  sc.ys = makeScale(chart.yAxis, ylo, yhi);
  if (sc.scatter) {
    sc.xs = makeScale(chart.xAxis, xlo, xhi);
  } else {
    sc.xs.lo = 0;
    sc.xs.hi = static_cast<double>(std::max<std::size_t>(sc.categories, 1));
    sc.xs.reversed = chart.xAxis.reversed;
    sc.xs.finish();
  }
  return sc;
}

// The plot area and what lies around it: the tick labels' font and room, the
// axis titles' fonts and strips, the X labels' turn.
struct PlotLayout {
  QFont tickFont;
  double yLabelW = 0;
  bool yTitle = false, xTitle = false;
  QFont yTitleFont, xTitleFont;
  double yStrip = 0, xStrip = 0;
  int xTurn = 0;
  QRectF outer;
  QRectF plot;
};

// The plot area's placement is the outer rectangle, tick labels included
// (the spreadsheet's PlotArea.Left/Top/Width/Height), kept within the
// chart; an axis title gets a strip of its own outside it, the plot area
// giving up what the chart's edge does not leave (as the saved file
// places them), so no title lies over the tick labels.
PlotLayout layoutPlot(const QRectF& area, const QRectF& inner, const ChartFrame& f, const ResolvedChart& data,
                      const ChartScales& sc) {
  const Chart& chart = f.chart;
  const double scale = f.scale;
  PlotLayout l;
  l.tickFont = f.font(chart.yAxis.fontSize);
  QFontMetricsF tfm(l.tickFont);
  for (double v : sc.ys.ticks) l.yLabelW = std::max(l.yLabelW, tfm.horizontalAdvance(tickText(v, chart.yAxis)));
  l.yTitle = chart.yAxis.visible && !chart.yAxis.title.empty();
  l.xTitle = chart.xAxis.visible && !chart.xAxis.title.empty();
  l.yTitleFont = f.font(chart.yAxis.fontSize, true);
  l.xTitleFont = f.font(chart.xAxis.fontSize, true);
  l.yStrip = l.yTitle ? QFontMetricsF(l.yTitleFont).height() + 4 * scale : 0;
  l.xStrip = l.xTitle ? QFontMetricsF(l.xTitleFont).height() + 4 * scale : 0;
  l.outer = inner;
  if (chart.plotArea.placement) {
    const Placement& pl = *chart.plotArea.placement;
    const double w = std::clamp(pl.width * f.sx, 0.0, area.width()), h = std::clamp(pl.height * f.sy, 0.0, area.height());
    const double x = std::clamp(pl.left * f.sx, 0.0, area.width() - w), y = std::clamp(pl.top * f.sy, 0.0, area.height() - h);
    l.outer = QRectF(area.left() + x, area.top() + y, w, h);
    if (l.outer.left() - area.left() < l.yStrip) l.outer.setLeft(area.left() + l.yStrip);
    if (area.bottom() - l.outer.bottom() < l.xStrip) l.outer.setBottom(area.bottom() - l.xStrip);
  } else {
    l.outer.adjust(l.yStrip, 0, 0, -l.xStrip);
  }
  // Room for the tick labels inside: at the left, below, and half the last X
  // label at the right, so that it is not cut off.
  // Turned X labels (rotation asked by the chart) take the room of their
  // longest text across the axis.
  l.xTurn = std::clamp(chart.xAxis.tickLabelRotation, -90, 90);
  double xLabelAcross = tfm.height();
  if (chart.xAxis.visible && l.xTurn != 0) {
    double widest = 0;
    if (sc.scatter) {
      for (double v : sc.xs.ticks) widest = std::max(widest, tfm.horizontalAdvance(tickText(v, chart.xAxis)));
    } else if (!data.series.empty()) {
      widest = tfm.horizontalAdvance(QString::number(sc.categories));
      for (const std::string& t : data.series.front().categories) widest = std::max(widest, tfm.horizontalAdvance(chartQs(t)));
    }
    xLabelAcross = turnedExtent(widest, tfm.height(), l.xTurn).across;
    // Never more than half the plot area's outer height.
    xLabelAcross = std::min(xLabelAcross, l.outer.height() / 2);
  }
  double right = 4 * scale;
  if (chart.xAxis.visible && sc.scatter && !sc.xs.ticks.empty() && l.xTurn == 0)
    right = std::max(right, tfm.horizontalAdvance(tickText(sc.xs.ticks.back(), chart.xAxis)) / 2 + 2);
  const double left = chart.yAxis.visible ? l.yLabelW + 6 * scale : 0;
  const double bottom = chart.xAxis.visible ? xLabelAcross + 6 * scale : 0;
  const double top = chart.yAxis.visible ? tfm.height() / 2 : 2;
  l.plot = l.outer.adjusted(left, top, -right, -bottom);
  return l;
}

// From the axes' values to the plot's pixels.
struct PlotMap {
  const QRectF& plot;
  const Scale& xs;
  const Scale& ys;
  double px(double x) const { return plot.left() + xs.t(x) * plot.width(); }
  double py(double y) const { return plot.bottom() - ys.t(y) * plot.height(); }
  double catX(std::size_t k) const { return plot.left() + xs.t(static_cast<double>(k) + 0.5) * plot.width(); }
};

// Grid lines, the plot's frame, ticks and tick labels.
void paintAxes(QPainter& p, const ChartFrame& f, const ResolvedChart& data, const ChartScales& sc,
               const PlotLayout& l, const PlotMap& map) {
  const Chart& chart = f.chart;
  const double scale = f.scale;
  const QRectF& plot = l.plot;
  const QFontMetricsF tfm(l.tickFont);
  p.setFont(l.tickFont);
  const QPen gridPen(QColor(0xC0, 0xC0, 0xC0), 1);
  const QPen axisPen(QColor(0x40, 0x40, 0x40), 1);
  if (chart.yAxis.majorGridlines) {
    p.setPen(gridPen);
    for (double v : sc.ys.ticks) p.drawLine(QPointF(plot.left(), map.py(v)), QPointF(plot.right(), map.py(v)));
  }
  if (sc.scatter && chart.xAxis.majorGridlines) {
    p.setPen(gridPen);
    for (double v : sc.xs.ticks) p.drawLine(QPointF(map.px(v), plot.top()), QPointF(map.px(v), plot.bottom()));
  }
  p.setPen(axisPen);
  p.drawRect(plot);
  if (chart.yAxis.visible) {
    for (double v : sc.ys.ticks) {
      const double y = map.py(v);
      p.drawLine(QPointF(plot.left() - 3, y), QPointF(plot.left(), y));
      p.drawText(QRectF(plot.left() - l.yLabelW - 5 * scale, y - tfm.height() / 2, l.yLabelW, tfm.height()),
                 Qt::AlignRight | Qt::AlignVCenter, tickText(v, chart.yAxis));
    }
  }
  if (!chart.xAxis.visible) return;
  if (sc.scatter) {
    for (double v : sc.xs.ticks) {
      const double x = map.px(v);
      p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
      const QString t = tickText(v, chart.xAxis);
      drawXTickLabel(p, tfm, QPointF(x, plot.bottom() + 4), tfm.horizontalAdvance(t) + 4, t, l.xTurn);
    }
    return;
  }
  const std::size_t categories = sc.categories;
  const ResolvedSeries* first = data.series.empty() ? nullptr : &data.series.front();
  std::size_t every = chart.xAxis.tickLabelSpacing > 0 ? static_cast<std::size_t>(chart.xAxis.tickLabelSpacing) : 1;
  if (chart.xAxis.tickLabelSpacing <= 0 && categories > 0) {
    // Every n-th label, so that the widest one fits its slots.
    double widest = tfm.horizontalAdvance(QString::number(categories));
    if (first)
      for (const std::string& t : first->categories) widest = std::max(widest, tfm.horizontalAdvance(chartQs(t)));
    // Turned labels stand side by side by their height, not their width.
    if (l.xTurn != 0) widest = std::min(widest, tfm.height() / std::sin(std::abs(l.xTurn) * std::numbers::pi / 180.0));
    const double slot = plot.width() / categories;
    while (every < categories && slot * every < widest + 6) ++every;
  }
  for (std::size_t k = 0; k < categories; k += every) {
    const QString t = first && k < first->categories.size() && !first->categories[k].empty()
                          ? chartQs(first->categories[k])
                          : QString::number(k + 1);
    drawXTickLabel(p, tfm, QPointF(map.catX(k), plot.bottom() + 4), plot.width() / categories * every, t, l.xTurn);
  }
}

// The axis titles in their strips outside the plot area and its labels.
void paintAxisTitles(QPainter& p, const Chart& chart, const PlotLayout& l) {
  const QRectF& plot = l.plot;
  p.setPen(Qt::black);
  if (l.xTitle) {
    p.setFont(l.xTitleFont);
    p.drawText(QRectF(plot.left(), l.outer.bottom(), plot.width(), l.xStrip), Qt::AlignCenter, chartQs(chart.xAxis.title));
  }
  if (l.yTitle) {
    p.setFont(l.yTitleFont);
    p.save();
    p.translate(l.outer.left() - l.yStrip / 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -l.yStrip / 2, plot.height(), l.yStrip), Qt::AlignCenter,
               chartQs(chart.yAxis.title));
    p.restore();
  }
}

// One series as the painting of its parts sees it: its values, its model, its
// number and colour, and where its k-th point lies (false when not shown).
struct SeriesView {
  const ResolvedSeries& s;
  const ChartSeries& m;
  std::size_t i = 0;
  int no = 0;
  QColor lineColor;
  bool scatter = false;
  const PlotMap& map;

  bool pointAt(std::size_t k, QPointF& out) const {
    if (k >= s.y.size() || !map.ys.shows(s.y[k])) return false;
    if (scatter) {
      if (k >= s.x.size() || !map.xs.shows(s.x[k])) return false;
      out = QPointF(map.px(s.x[k]), map.py(s.y[k]));
    } else {
      out = QPointF(map.catX(k), map.py(s.y[k]));
    }
    return true;
  }
};

void paintColumns(QPainter& p, const SeriesView& v, std::size_t categories, std::size_t nSeries) {
  const PlotMap& map = v.map;
  const QRectF& plot = map.plot;
  const Scale& ys = map.ys;
  const double slot = plot.width() / std::max<std::size_t>(categories, 1);
  const double barW = slot * 0.6 / std::max<std::size_t>(nSeries, 1);
  const double base = map.py(ys.log ? ys.lo : std::clamp(0.0, ys.lo, ys.hi));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(colorOf(v.m.fillColor, v.no));
  for (std::size_t k = 0; k < v.s.y.size(); ++k) {
    if (!ys.shows(v.s.y[k])) continue;
    const double x = plot.left() + map.xs.t(static_cast<double>(k)) * plot.width() + slot * 0.2 + barW * v.i;
    p.drawRect(QRectF(QPointF(x, std::min(base, map.py(v.s.y[k]))), QPointF(x + barW, std::max(base, map.py(v.s.y[k])))));
  }
  p.setBrush(Qt::NoBrush);
}

void paintLine(QPainter& p, const SeriesView& v, double scale) {
  const ResolvedSeries& s = v.s;
  QPen pen(v.lineColor, penWidth(v.m.line.weight, scale), penStyle(seriesDash(v.m.line, v.no)));
  p.setPen(pen);
  // Consecutive points in one pixel column are drawn as that column's
  // first, lowest, highest and last point: the same picture, and a
  // 3000-reading signal draws as fast as a few hundred points.
  const bool dense = s.y.size() > 2 * static_cast<std::size_t>(v.map.plot.width());
  p.setRenderHint(QPainter::Antialiasing, !dense);
  if (dense) {  // whole-pixel pens draw a dense signal several times faster
    pen.setWidthF(std::max(1.0, std::round(pen.widthF())));
    p.setPen(pen);
  }
  QPolygonF run;
  long column = std::numeric_limits<long>::min();
  QPointF first, low, high, last;
  std::size_t lowAt = 0, highAt = 0;
  auto flushColumn = [&] {
    if (column == std::numeric_limits<long>::min()) return;
    run << first;
    if (lowAt < highAt) run << low << high;
    else run << high << low;
    run << last;
    column = std::numeric_limits<long>::min();
  };
  for (std::size_t k = 0; k < s.y.size(); ++k) {
    QPointF pt;
    if (!v.pointAt(k, pt)) {
      flushColumn();
      if (!run.isEmpty()) p.drawPolyline(run);
      run.clear();
      continue;
    }
    if (!dense) {
      run << pt;
      continue;
    }
    const long col = static_cast<long>(std::floor(pt.x()));
    if (col != column) {
      flushColumn();
      column = col;
      first = low = high = pt;
      lowAt = highAt = k;
    }
    if (pt.y() > low.y()) { low = pt; lowAt = k; }
    if (pt.y() < high.y()) { high = pt; highAt = k; }
    last = pt;
  }
  flushColumn();
  if (!run.isEmpty()) p.drawPolyline(run);
  p.setRenderHint(QPainter::Antialiasing, true);
}

void paintMarkers(QPainter& p, const SeriesView& v, ChartType type, double scale) {
  const ChartSeries& m = v.m;
  MarkerStyle style = m.marker.style;
  if (style == MarkerStyle::Automatic) style = drawsAutomaticMarkers(type) ? autoMarker(v.no) : MarkerStyle::None;
  if (style == MarkerStyle::None) return;
  const QColor fg = m.marker.foreground == kColorAutomatic ? v.lineColor : colorOf(m.marker.foreground, v.no);
  const QColor bg = m.marker.background == kColorAutomatic ? v.lineColor : colorOf(m.marker.background, v.no);
  p.setPen(QPen(fg, 1));
  p.setBrush(m.marker.background == kColorNone ? QBrush(Qt::NoBrush) : QBrush(bg));
  const double size = std::max(2.0, m.marker.size * scale);
  for (std::size_t k = 0; k < v.s.y.size(); ++k) {
    QPointF pt;
    if (v.pointAt(k, pt)) drawMarker(p, style, pt, size);
  }
  p.setBrush(Qt::NoBrush);
}

// A series' error bars along Y (vertical) or X.
void paintErrorBars(QPainter& p, const SeriesView& v, const std::optional<ErrorBars>& e, bool vertical, double scale) {
  if (!e || e->include == ErrorBarInclude::None) return;
  const ResolvedSeries& s = v.s;
  const PlotMap& map = v.map;
  const std::vector<double>& vals = vertical || !v.scatter ? s.y : s.x;
  const std::vector<double>& plus = vertical ? s.yPlus : s.xPlus;
  const std::vector<double>& minus0 = vertical ? s.yMinus : s.xMinus;
  const std::vector<double>& minus = minus0.empty() ? plus : minus0;
  const double sd = sdOf(vals);
  const QColor c = e->line.color == kColorAutomatic ? v.lineColor : colorOf(e->line.color, v.no);
  p.setPen(QPen(c, penWidth(e->line.weight, scale), penStyle(e->line.style)));
  const double cap = 3 * scale;
  for (std::size_t k = 0; k < vals.size(); ++k) {
    QPointF pt;
    if (!v.pointAt(k, pt)) continue;
    const double value = vals[k];
    const double up = errorAmount(*e, plus, k, value, sd, vals.size());
    const double dn = errorAmount(*e, minus, k, value, sd, vals.size());
    auto to = [&](double end) { return vertical ? QPointF(pt.x(), map.py(end)) : QPointF(map.px(end), pt.y()); };
    auto draw = [&](double end) {
      const Scale& sc = vertical ? map.ys : map.xs;
      if (!std::isfinite(end)) return;
      if (sc.log && end <= 0) end = sc.lo;
      const QPointF q = to(end);
      p.drawLine(pt, q);
      if (e->endCap) {
        if (vertical) p.drawLine(QPointF(q.x() - cap, q.y()), QPointF(q.x() + cap, q.y()));
        else p.drawLine(QPointF(q.x(), q.y() - cap), QPointF(q.x(), q.y() + cap));
      }
    };
    if (e->include != ErrorBarInclude::Minus && std::isfinite(up)) draw(value + up);
    if (e->include != ErrorBarInclude::Plus && std::isfinite(dn)) draw(value - dn);
  }
}

// Data labels: the series' labels, a point's own label replacing it.
void paintDataLabels(QPainter& p, const SeriesView& v, const ChartFrame& f) {
  const ResolvedSeries& s = v.s;
  const ChartSeries& m = v.m;
  if (!m.labels && m.pointLabels.empty()) return;
  p.setPen(Qt::black);
  for (std::size_t k = 0; k < s.y.size(); ++k) {
    const DataLabel* label = m.labels ? &*m.labels : nullptr;
    for (const DataLabel& d : m.pointLabels)
      if (d.point == static_cast<int>(k + 1)) label = &d;
    if (!label) continue;
    QPointF pt;
    if (!v.pointAt(k, pt)) continue;
    QString text;
    if (label->text) {
      text = chartQs(*label->text);
    } else {
      QStringList parts;
      if (label->showSeriesName) parts << chartQs(s.name);
      if (label->showCategoryName)
        parts << (v.scatter ? chartQs(formatGeneralNumber(s.x[k])) : (k < s.categories.size() ? chartQs(s.categories[k]) : QString()));
      if (label->showValue) parts << chartQs(formatGeneralNumber(s.y[k]));
      text = parts.join(", ");
    }
    if (text.isEmpty()) continue;
    p.setFont(f.font(label->fontSize));
    QFontMetricsF fm(p.font());
    const QSizeF sz(fm.horizontalAdvance(text) + 2, fm.height());
    const double gap = 4 * f.scale;
    QPointF tl;
    switch (label->position) {
      case LabelPosition::Above: case LabelPosition::OutsideEnd:
        tl = QPointF(pt.x() - sz.width() / 2, pt.y() - gap - sz.height()); break;
      case LabelPosition::Below: tl = QPointF(pt.x() - sz.width() / 2, pt.y() + gap); break;
      case LabelPosition::Left: tl = QPointF(pt.x() - gap - sz.width(), pt.y() - sz.height() / 2); break;
      case LabelPosition::Center: case LabelPosition::InsideEnd: case LabelPosition::InsideBase:
        tl = QPointF(pt.x() - sz.width() / 2, pt.y() - sz.height() / 2); break;
      case LabelPosition::Right: case LabelPosition::Automatic:
        tl = QPointF(pt.x() + gap, pt.y() - sz.height() / 2); break;
    }
    p.drawText(QRectF(tl, sz), Qt::AlignCenter, text);
  }
}

// Every series, clipped to the plot area: columns, or line and markers, then
// error bars and data labels.
void paintSeries(QPainter& p, const ChartFrame& f, const ResolvedChart& data, const ChartScales& sc, const PlotMap& map) {
  const Chart& chart = f.chart;
  p.save();
  p.setClipRect(map.plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
  const std::size_t nSeries = data.series.size();
  for (std::size_t i = 0; i < nSeries; ++i) {
    const ChartSeries& m = chart.series[i];
    const int no = static_cast<int>(i);
    const SeriesView v{data.series[i], m, i, no, colorOf(m.line.color, no), sc.scatter, map};
    if (sc.columns) {
      paintColumns(p, v, sc.categories, nSeries);
    } else {
      if (drawsLine(chart.type, m.line)) paintLine(p, v, f.scale);
      paintMarkers(p, v, chart.type, f.scale);
    }
    paintErrorBars(p, v, m.yErrorBars, true, f.scale);
    if (sc.scatter) paintErrorBars(p, v, m.xErrorBars, false, f.scale);
    paintDataLabels(p, v, f);
  }
  p.restore();
}

void paintLegend(QPainter& p, const QRectF& area, const ChartFrame& f, const ResolvedChart& data,
                 const LegendLayout& legend, bool columns) {
  const Chart& chart = f.chart;
  const double scale = f.scale;
  const QRectF& legendRect = legend.rect;
  const double legendWidth = legend.width, lineH = legend.lineH;
  p.setFont(legend.font);
  if (chart.legend.border) {
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(legendRect);
  }
  // A legend above or below the plot runs in rows; placed there with a box
  // of its own, the entries wrap at the box's right edge.
  const bool row = chart.legend.position == LegendPosition::Bottom || chart.legend.position == LegendPosition::Top;
  double x = legendRect.left() + 3, y = legendRect.top() + 3;
  for (std::size_t i : legend.series) {
    if (row && chart.legend.placement && x > legendRect.left() + 3 && x + legendWidth > std::min(legendRect.right(), area.right())) {
      x = legendRect.left() + 3;
      y += lineH;
    }
    const ChartSeries& m = chart.series[i];
    const QColor c = columns ? colorOf(m.fillColor, static_cast<int>(i)) : colorOf(m.line.color, static_cast<int>(i));
    const QPointF mid(x + 10 * scale, y + lineH / 2);
    if (columns) {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(c);
      p.drawRect(QRectF(mid.x() - 4 * scale, mid.y() - 4 * scale, 8 * scale, 8 * scale));
      p.setBrush(Qt::NoBrush);
    } else {
      if (drawsLine(chart.type, m.line)) {
        p.setPen(QPen(c, penWidth(m.line.weight, scale), penStyle(seriesDash(m.line, static_cast<int>(i)))));
        p.drawLine(QPointF(mid.x() - 9 * scale, mid.y()), QPointF(mid.x() + 9 * scale, mid.y()));
      }
      MarkerStyle style = m.marker.style;
      if (style == MarkerStyle::Automatic)
        style = drawsAutomaticMarkers(chart.type) ? autoMarker(static_cast<int>(i)) : MarkerStyle::None;
      p.setPen(QPen(m.marker.foreground == kColorAutomatic ? c : colorOf(m.marker.foreground, static_cast<int>(i)), 1));
      p.setBrush(m.marker.background == kColorNone ? QBrush(Qt::NoBrush)
                 : QBrush(m.marker.background == kColorAutomatic ? c : colorOf(m.marker.background, static_cast<int>(i))));
      drawMarker(p, style, mid, std::max(2.0, m.marker.size * scale));
      p.setBrush(Qt::NoBrush);
    }
    p.setPen(Qt::black);
    const QString name = chartQs(data.series[i].name);
    p.drawText(QRectF(x + 24 * scale, y, legendWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (row) x += legendWidth;
    else y += lineH;
  }
}

}  // namespace

void paintChart(QPainter& p, const QRectF& area, const Chart& chart, const ResolvedChart& data) {
  p.save();
  p.setClipRect(area);  // a long legend or a label stops at the chart's edge
  p.setRenderHint(QPainter::Antialiasing, true);
  const ChartFrame f(chart, area.size());
  QRectF inner = paintChartArea(p, area, f);
  const LegendLayout legend = layoutLegend(area, inner, f, data);
  const ChartScales sc = scalesOf(chart, data);
  const PlotLayout layout = layoutPlot(area, inner, f, data, sc);
  if (layout.plot.width() < 4 || layout.plot.height() < 4) {
    p.restore();
    return;
  }
  if (chart.plotArea.interiorColor != kColorNone && paletteColor(chart.plotArea.interiorColor) >= 0)
    p.fillRect(layout.plot, colorOf(chart.plotArea.interiorColor, 0));
  const PlotMap map{layout.plot, sc.xs, sc.ys};
  paintAxes(p, f, data, sc, layout, map);
  paintAxisTitles(p, chart, layout);
  paintSeries(p, f, data, sc, map);
  if (legend.shown) paintLegend(p, area, f, data, legend, sc.columns);
  p.restore();
}

int chartTextPixels(const Chart& chart, const QSizeF& area) {
  const ChartFrame f(chart, area);
  int smallest = f.pixels(0);
  for (const Axis* a : {&chart.xAxis, &chart.yAxis}) smallest = std::min(smallest, f.pixels(a->fontSize));
  for (const ChartSeries& s : chart.series) {
    if (s.labels) smallest = std::min(smallest, f.pixels(s.labels->fontSize));
    for (const DataLabel& d : s.pointLabels) smallest = std::min(smallest, f.pixels(d.fontSize));
  }
  return smallest;
}

// ---------------------------------------------------------------- widget

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void ChartView::setChart(Workbook* book, Sheet* home, const Chart& chart) {
  book_ = book;
  home_ = home;
  chart_ = chart;
  refresh();
}

void ChartView::refresh() {
  data_ = book_ ? resolveChart(*book_, chart_, home_) : ResolvedChart{};
  update();
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintChart(p, QRectF(rect()), chart_, data_);
}

}  // namespace peltrix::ui::qt
