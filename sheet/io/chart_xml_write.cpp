// Writing a chart part (c:chartSpace) from the chart model.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "sheet/io/chart_words.h"
#include "sheet/io/chart_xml.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xml.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::io {

namespace {

using namespace chart_words;

// Set and a number the file can hold (the format has no NaN or infinity).
bool finite(const std::optional<double>& v) { return v && std::isfinite(*v); }

void fill(XmlWriter& w, int color) {
  if (color == kColorAutomatic) return;
  if (color == kColorNone || paletteColor(color) < 0) {
    w.leaf("a:noFill");
    return;
  }
  w.open("a:solidFill").open("a:srgbClr").attr("val", hexColor(paletteColor(color))).close().close();
}

void rgbFill(XmlWriter& w, std::int32_t rgb) {
  w.open("a:solidFill").open("a:srgbClr").attr("val", hexColor(rgb)).close().close();
}

// The colour a series is drawn in: its own, or the automatic one of its place.
std::int32_t seriesRgb(int color, std::size_t index) {
  std::int32_t rgb = paletteColor(color);
  return rgb >= 0 ? rgb : seriesColor(index);
}

void line(XmlWriter& w, const LineFormat& l) {
  w.open("a:ln").attr("w", lineWidthEmu(l.weight));
  if (l.style == LineStyle::None) {
    w.leaf("a:noFill");
  } else {
    fill(w, l.color);
    w.open("a:prstDash").attr("val", wordOf(kDashWords, int(l.style), "solid")).close();
  }
  w.close();
}

void richText(XmlWriter& w, const std::string& text, double fontSize) {
  w.open("c:rich").leaf("a:bodyPr").leaf("a:lstStyle").open("a:p");
  if (fontSize > 0) w.open("a:pPr").open("a:defRPr").attr("sz", static_cast<long long>(std::lround(fontSize * 100))).close().close();
  w.open("a:r").open("a:rPr").attr("lang", "en-US");
  if (fontSize > 0) w.attr("sz", static_cast<long long>(std::lround(fontSize * 100)));
  w.close().open("a:t").text(text).close().close();
  w.close().close();
}

// A title; `at`: the top-left corner of its box as fractions of the chart.
void title(XmlWriter& w, const std::string& text, const std::optional<std::pair<double, double>>& at = std::nullopt) {
  w.open("c:title").open("c:tx");
  richText(w, text, 0);
  w.close();
  if (at) {
    w.open("c:layout").open("c:manualLayout").val("c:xMode", "edge").val("c:yMode", "edge")
        .val("c:x", at->first).val("c:y", at->second).close().close();
  }
  w.val("c:overlay", 0).close();
}

// Where a placed plot area and its axis titles go. The placement is the plot
// area's outer rectangle (tick labels included, as the spreadsheet's
// PlotArea.Left/Top/Width/Height), kept within the chart; an axis title gets
// a strip of its own outside it (left of the value axis' labels, below the
// X axis' labels), the plot area giving up what the chart's edge does not
// leave, so that no title lies over the labels.
struct PlotLayout {
  std::optional<Placement> plot;                          // points
  std::optional<std::pair<double, double>> xTitle, yTitle;  // top-left corners, fractions of the chart
};

PlotLayout plotLayout(const Chart& c) {
  PlotLayout out;
  const double W = c.placement.width, H = c.placement.height;
  if (!c.plotArea.placement || !(W > 0) || !(H > 0)) return out;
  Placement p = *c.plotArea.placement;
  if (!std::isfinite(p.left) || !std::isfinite(p.top) || !std::isfinite(p.width) || !std::isfinite(p.height)) return out;
  p.width = std::clamp(p.width, 0.0, W);
  p.height = std::clamp(p.height, 0.0, H);
  p.left = std::clamp(p.left, 0.0, W - p.width);
  p.top = std::clamp(p.top, 0.0, H - p.height);
  const double size = c.fontSize > 0 ? c.fontSize : 10;
  const double strip = 1.4 * size + 2;
  auto textLength = [&](const std::string& t) {
    std::size_t chars = 0;
    for (unsigned char ch : t) chars += (ch & 0xC0) != 0x80;
    return 0.6 * size * static_cast<double>(chars);
  };
  if (c.yAxis.visible && !c.yAxis.title.empty()) {
    if (p.left < strip) {
      p.width = std::max(0.0, p.width - (strip - p.left));
      p.left = strip;
    }
    double top = p.top + p.height / 2 - textLength(c.yAxis.title) / 2;
    out.yTitle = std::make_pair((p.left - strip) / W, std::clamp(top, 0.0, H) / H);
  }
  if (c.xAxis.visible && !c.xAxis.title.empty()) {
    if (p.top + p.height > H - strip) p.height = std::max(0.0, H - strip - p.top);
    double left = p.left + p.width / 2 - textLength(c.xAxis.title) / 2;
    out.xTitle = std::make_pair(std::clamp(left, 0.0, W) / W, (p.top + p.height) / H);
  }
  out.plot = p;
  return out;
}

void txPrSize(XmlWriter& w, double fontSize, int rotationDeg = 0, const std::string& fontName = "") {
  w.open("c:txPr").open("a:bodyPr");
  if (rotationDeg != 0) w.attr("rot", static_cast<long long>(-rotationDeg) * 60000).attr("vert", "horz");
  w.close().leaf("a:lstStyle").open("a:p").open("a:pPr").open("a:defRPr");
  if (fontSize > 0) w.attr("sz", static_cast<long long>(std::lround(fontSize * 100)));
  if (!fontName.empty()) w.open("a:latin").attr("typeface", fontName).close();
  w.close().close().open("a:endParaRPr").attr("lang", "en-US").close().close().close();
}

// Calls area(sheet name, cells) for each area of a reference ([sheet!]A1[:B2], areas
// apart by commas, the whole in parentheses or not); false, as soon as area does, or
// when an area cannot be read.
template <class Area>
bool forEachReferenceArea(const std::string& ref, Area&& area) {
  std::string_view t = ref;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
  std::size_t pos = 0;
  while (pos <= t.size()) {
    // one area: [sheet!]A1[:B2]
    std::string sheetName;
    std::size_t areaStart = pos;
    if (pos < t.size() && t[pos] == '\'') {
      std::size_t i = pos + 1;
      while (i < t.size()) {
        if (t[i] == '\'') {
          if (i + 1 < t.size() && t[i + 1] == '\'') { sheetName += '\''; i += 2; continue; }
          break;
        }
        sheetName += t[i++];
      }
      areaStart = i + 2;  // past "'!"
    } else {
      std::size_t bang = t.find('!', pos), comma = t.find(',', pos);
      if (bang != std::string_view::npos && (comma == std::string_view::npos || bang < comma)) {
        sheetName = std::string(t.substr(pos, bang - pos));
        areaStart = bang + 1;
      }
    }
    if (areaStart > t.size()) return false;
    std::size_t end = t.find(',', areaStart);
    if (end == std::string_view::npos) end = t.size();
    std::string name(t.substr(areaStart, end - areaStart));
    name.erase(std::remove(name.begin(), name.end(), '$'), name.end());
    CellRect r;
    if (!parseRectName(name, r)) return false;
    if (static_cast<std::int64_t>(r.rows()) * r.cols() > 100000) return false;
    if (!area(sheetName, r)) return false;
    pos = end + 1;
  }
  return true;
}

// Values of a reference for the caches; empty when it cannot be resolved.
std::vector<Value> referenceValues(Workbook& wb, const std::string& ref) {
  std::vector<Value> out;
  const bool read = forEachReferenceArea(ref, [&](const std::string& sheetName, const CellRect& r) {
    Sheet* s = sheetName.empty() ? nullptr : wb.sheet(sheetName);
    if (!s) return false;
    for (std::int32_t row = r.row1; row <= r.row2; ++row)
      for (std::int32_t col = r.col1; col <= r.col2; ++col) out.push_back(s->value(row, col));
    return true;
  });
  if (!read) return {};
  return out;
}

// About how many points a series' data caches (the cells its reference names, or its literals).
std::size_t dataPoints(const ChartData& d) {
  if (d.ref.empty()) return d.numbers.size() + d.texts.size();
  std::size_t n = 0;
  forEachReferenceArea(d.ref, [&](const std::string&, const CellRect& r) {
    n += static_cast<std::size_t>(r.rows()) * static_cast<std::size_t>(r.cols());
    return true;
  });
  return n;
}

// About the bytes of a series' text: its looks and its cached points.
std::size_t seriesBytes(const ChartSeries& s) {
  return 1024 + 48 * (dataPoints(s.x) + dataPoints(s.y));
}

void numCachePoints(XmlWriter& w, const std::vector<Value>& vals) {
  w.val("c:ptCount", static_cast<long long>(vals.size()));
  for (std::size_t i = 0; i < vals.size(); ++i) {
    if (!vals[i].isNumber() || !std::isfinite(vals[i].number())) continue;  // a gap, as an error cell draws
    w.open("c:pt").attr("idx", static_cast<long long>(i)).textElement("c:v", XmlWriter::number(vals[i].number())).close();
  }
}

void strCachePoints(XmlWriter& w, const std::vector<Value>& vals) {
  w.val("c:ptCount", static_cast<long long>(vals.size()));
  for (std::size_t i = 0; i < vals.size(); ++i) {
    if (vals[i].isEmpty()) continue;
    w.open("c:pt").attr("idx", static_cast<long long>(i)).textElement("c:v", toText(vals[i])).close();
  }
}

// A data element (xVal, yVal, cat, val, plus, minus).
void data(XmlWriter& w, std::string_view tag, const ChartData& d, Workbook& wb, bool textAllowed) {
  w.open(tag);
  if (!d.ref.empty()) {
    auto vals = referenceValues(wb, d.ref);
    bool anyText = false;
    for (auto& v : vals) if (v.isText()) anyText = true;
    if (textAllowed && anyText) {
      w.open("c:strRef").textElement("c:f", d.ref).open("c:strCache");
      strCachePoints(w, vals);
      w.close().close();
    } else {
      w.open("c:numRef").textElement("c:f", d.ref).open("c:numCache").textElement("c:formatCode", "General");
      numCachePoints(w, vals);
      w.close().close();
    }
  } else if (!d.texts.empty() && textAllowed) {
    w.open("c:strLit").val("c:ptCount", static_cast<long long>(d.texts.size()));
    for (std::size_t i = 0; i < d.texts.size(); ++i)
      w.open("c:pt").attr("idx", static_cast<long long>(i)).textElement("c:v", d.texts[i]).close();
    w.close();
  } else {
    w.open("c:numLit").textElement("c:formatCode", "General").val("c:ptCount", static_cast<long long>(d.numbers.size()));
    for (std::size_t i = 0; i < d.numbers.size(); ++i)
      if (std::isfinite(d.numbers[i]))
        w.open("c:pt").attr("idx", static_cast<long long>(i)).textElement("c:v", XmlWriter::number(d.numbers[i])).close();
    w.close();
  }
  w.close();
}

void labelFlags(XmlWriter& w, const DataLabel& l, bool scatter) {
  if (l.position != LabelPosition::Automatic) {
    auto word = wordOf(kLabelPosWords, int(l.position), "");
    if (!word.empty()) w.val("c:dLblPos", word);
  }
  w.val("c:showLegendKey", 0).val("c:showVal", l.showValue ? 1 : 0).val("c:showCatName", l.showCategoryName ? 1 : 0)
      .val("c:showSerName", l.showSeriesName ? 1 : 0).val("c:showPercent", 0).val("c:showBubbleSize", 0);
  (void)scatter;
}

void dataLabels(XmlWriter& w, const ChartSeries& s, bool scatter) {
  if (!s.labels && s.pointLabels.empty()) return;
  w.open("c:dLbls");
  for (const auto& p : s.pointLabels) {
    w.open("c:dLbl").val("c:idx", p.point - 1);
    if (p.text) {
      w.open("c:tx");
      richText(w, *p.text, p.fontSize);
      w.close();
    } else if (p.fontSize > 0) {
      txPrSize(w, p.fontSize);
    }
    labelFlags(w, p, scatter);
    w.close();
  }
  if (s.labels) {
    if (s.labels->fontSize > 0) txPrSize(w, s.labels->fontSize);
    labelFlags(w, *s.labels, scatter);
  } else {
    w.val("c:showLegendKey", 0).val("c:showVal", 0).val("c:showCatName", 0).val("c:showSerName", 0)
        .val("c:showPercent", 0).val("c:showBubbleSize", 0);
  }
  w.close();
}

void errorBars(XmlWriter& w, const ErrorBars& e, const char* dir, Workbook& wb) {
  if (e.include == ErrorBarInclude::None) return;
  w.open("c:errBars");
  if (dir) w.val("c:errDir", dir);
  w.val("c:errBarType", wordOf(kIncludeWords, int(e.include), "both"))
      .val("c:errValType", wordOf(kErrTypeWords, int(e.type), "fixedVal"))
      .val("c:noEndCap", e.endCap ? 0 : 1);
  if (e.type == ErrorBarType::Custom) {
    data(w, "c:plus", e.plus, wb, false);
    data(w, "c:minus", e.minus, wb, false);
  } else {
    w.val("c:val", std::isfinite(e.amount) ? e.amount : 0.0);
  }
  w.open("c:spPr");
  line(w, e.line);
  w.close();
  w.close();
}

// The series' marker with its symbol and colours written out, so that every
// program draws what the screen shows: an automatic symbol is the one of the
// series' place, automatic colours are the series' colour; a chart type
// without markers gets "none" unless the series chose a symbol.
void marker(XmlWriter& w, const Marker& m, bool typeHasMarkers, std::int32_t seriesRgbColor, std::size_t index) {
  w.open("c:marker");
  MarkerStyle style = m.style;
  if (style == MarkerStyle::Automatic) style = typeHasMarkers ? seriesMarker(index) : MarkerStyle::None;
  w.val("c:symbol", wordOf(kMarkerWords, int(style), "auto"));
  if (style != MarkerStyle::None) {
    w.val("c:size", m.size);
    w.open("c:spPr");
    if (m.background == kColorAutomatic) rgbFill(w, seriesRgbColor);
    else fill(w, m.background);
    w.open("a:ln");
    if (m.foreground == kColorAutomatic) rgbFill(w, seriesRgbColor);
    else fill(w, m.foreground);
    w.close();
    w.close();
  }
  w.close();
}

void series(XmlWriter& w, const Chart& c, const ChartSeries& s, int i, Workbook& wb) {
  bool scatter = c.type == ChartType::XYScatter || c.type == ChartType::XYScatterLines ||
                 c.type == ChartType::XYScatterLinesNoMarkers;
  bool bar = c.type == ChartType::ColumnClustered;
  w.open("c:ser").val("c:idx", i).val("c:order", i);
  if (!s.name.ref.empty()) {
    // A name of several cells is cached as the one text it shows.
    auto vals = referenceValues(wb, s.name.ref);
    if (vals.size() > 1) vals = {Value(chartTextShown(wb, nullptr, s.name))};
    w.open("c:tx").open("c:strRef").textElement("c:f", s.name.ref).open("c:strCache");
    strCachePoints(w, vals);
    w.close().close().close();
  } else if (!s.name.literal.empty()) {
    w.open("c:tx").textElement("c:v", s.name.literal).close();
  }
  // Series line (and bar fill) with its colour written out: an automatic
  // colour is the one of the series' place in the shared series palette, and
  // a continuous line of automatic colour takes the dash of that place too.
  // A markers-only scatter draws no line unless the series asks for one.
  const std::size_t index = static_cast<std::size_t>(i);
  const std::int32_t rgb = seriesRgb(bar ? s.fillColor : s.line.color, index);
  w.open("c:spPr");
  if (bar) {
    if (s.fillColor == kColorAutomatic) rgbFill(w, rgb);
    else fill(w, s.fillColor);
  }
  LineFormat l = s.line;
  bool markersOnly = c.type == ChartType::XYScatter && s.line == LineFormat{};
  if (markersOnly) l.style = LineStyle::None;
  if (bar) {
    line(w, l);
  } else if (l.style == LineStyle::None) {
    line(w, l);
  } else {
    LineStyle dash = l.color == kColorAutomatic && l.style == LineStyle::Continuous ? seriesLineStyle(index) : l.style;
    w.open("a:ln").attr("w", lineWidthEmu(l.weight));
    rgbFill(w, seriesRgb(l.color, index));
    w.open("a:prstDash").attr("val", wordOf(kDashWords, int(dash), "solid")).close();
    w.close();
  }
  w.close();
  if (!bar) {
    marker(w, s.marker, drawsAutomaticMarkers(c.type), rgb, index);
  } else {
    w.val("c:invertIfNegative", 0);
  }
  dataLabels(w, s, scatter);
  if (scatter) {
    if (s.xErrorBars) errorBars(w, *s.xErrorBars, "x", wb);
    if (s.yErrorBars) errorBars(w, *s.yErrorBars, "y", wb);
    data(w, "c:xVal", s.x, wb, true);
    data(w, "c:yVal", s.y, wb, false);
    w.val("c:smooth", s.smooth ? 1 : 0);
  } else {
    if (s.yErrorBars) errorBars(w, *s.yErrorBars, nullptr, wb);
    if (!s.x.empty()) data(w, "c:cat", s.x, wb, true);
    data(w, "c:val", s.y, wb, false);
    if (!bar) w.val("c:smooth", s.smooth ? 1 : 0);
  }
  w.close();
}

const char* crossesWord(AxisCrosses c) {
  switch (c) {
    case AxisCrosses::Minimum: return "min";
    case AxisCrosses::Maximum: return "max";
    default: return "autoZero";
  }
}

// One axis. `other` is the perpendicular axis: where this axis crosses it is
// the other axis' Crosses setting, as the spreadsheet's model keeps it there.
void axis(XmlWriter& w, const Axis& a, const Axis& other, bool category, bool horizontal, int id, int crossId,
          const Chart& c, const std::optional<std::pair<double, double>>& titleAt) {
  w.open(category ? "c:catAx" : "c:valAx").val("c:axId", id);
  w.open("c:scaling");
  if (a.logScale) w.val("c:logBase", std::isfinite(a.logBase) && a.logBase >= 2 ? a.logBase : 10.0);
  w.val("c:orientation", a.reversed ? "maxMin" : "minMax");
  if (finite(a.maximum)) w.val("c:max", *a.maximum);
  if (finite(a.minimum)) w.val("c:min", *a.minimum);
  w.close();
  w.val("c:delete", a.visible ? 0 : 1).val("c:axPos", horizontal ? "b" : "l");
  if (a.majorGridlines) w.leaf("c:majorGridlines");
  if (a.minorGridlines) w.leaf("c:minorGridlines");
  if (!a.title.empty()) title(w, a.title, titleAt);
  if (!a.numberFormat.empty()) w.open("c:numFmt").attr("formatCode", a.numberFormat).attr("sourceLinked", 0).close();
  w.val("c:majorTickMark", "out").val("c:minorTickMark", "none").val("c:tickLblPos", "nextTo");
  if (a.fontSize > 0 || a.tickLabelRotation != 0) txPrSize(w, a.fontSize, a.tickLabelRotation);
  w.val("c:crossAx", crossId);
  if (other.crosses == AxisCrosses::Custom && std::isfinite(other.crossesAt)) w.val("c:crossesAt", other.crossesAt);
  else w.val("c:crosses", crossesWord(other.crosses));
  if (category) {
    w.val("c:auto", 1).val("c:lblAlgn", "ctr").val("c:lblOffset", 100);
    if (a.tickLabelSpacing > 0) w.val("c:tickLblSkip", a.tickLabelSpacing);
    if (a.tickMarkSpacing > 0) w.val("c:tickMarkSkip", a.tickMarkSpacing);
    w.val("c:noMultiLvlLbl", 0);
  } else {
    bool isValueAxisOfCategoryChart = !horizontal && c.type != ChartType::XYScatter &&
                                      c.type != ChartType::XYScatterLines && c.type != ChartType::XYScatterLinesNoMarkers;
    w.val("c:crossBetween", isValueAxisOfCategoryChart && !other.betweenCategories ? "midCat"
                            : isValueAxisOfCategoryChart ? "between" : "midCat");
    if (finite(a.majorUnit) && *a.majorUnit > 0) w.val("c:majorUnit", *a.majorUnit);
    if (finite(a.minorUnit) && *a.minorUnit > 0) w.val("c:minorUnit", *a.minorUnit);
  }
  w.close();
}

// A placement inside the chart as fractions of the chart's size, kept within
// the chart as the spreadsheet keeps a plot area or legend there. A plot
// area's placement is its outer rectangle, tick labels included (the
// spreadsheet's PlotArea.Left/Top/Width/Height), so axis titles and labels
// stay inside it instead of spilling over its edge.
void manualLayout(XmlWriter& w, const std::optional<Placement>& p, const Chart& c) {
  w.open("c:layout");
  if (p && c.placement.width > 0 && c.placement.height > 0) {
    double fw = std::clamp(p->width / c.placement.width, 0.0, 1.0), fh = std::clamp(p->height / c.placement.height, 0.0, 1.0);
    double fx = std::clamp(p->left / c.placement.width, 0.0, 1.0 - fw), fy = std::clamp(p->top / c.placement.height, 0.0, 1.0 - fh);
    if (std::isfinite(fx) && std::isfinite(fy) && std::isfinite(fw) && std::isfinite(fh)) {
      w.open("c:manualLayout");
      w.val("c:xMode", "edge").val("c:yMode", "edge").val("c:x", fx).val("c:y", fy).val("c:w", fw).val("c:h", fh);
      w.close();
    }
  }
  w.close();
}

void areaShape(XmlWriter& w, const ChartArea& a) {
  w.open("c:spPr");
  fill(w, a.interiorColor);
  line(w, a.border);
  w.close();
}

bool scatterType(const Chart& c) {
  return c.type == ChartType::XYScatter || c.type == ChartType::XYScatterLines ||
         c.type == ChartType::XYScatterLinesNoMarkers;
}

// The element of the chart's type, which holds its series.
const char* typeTag(const Chart& c) {
  return scatterType(c) ? "c:scatterChart" : c.type == ChartType::ColumnClustered ? "c:barChart" : "c:lineChart";
}

// The part up to its series: the writer is left inside the element of the chart's type.
void chartHead(XmlWriter& w, const Chart& c) {
  w.open("c:chartSpace").attr("xmlns:c", kNsChart).attr("xmlns:a", kNsDrawing).attr("xmlns:r", kNsRel);
  w.val("c:roundedCorners", 0);
  w.open("c:chart");
  if (!c.title.empty()) {
    title(w, c.title);
    w.val("c:autoTitleDeleted", 0);
  } else {
    w.val("c:autoTitleDeleted", 1);
  }
  w.open("c:plotArea");
  manualLayout(w, plotLayout(c).plot, c);
  w.open(typeTag(c));
  if (scatterType(c)) {
    const char* style = c.type == ChartType::XYScatter ? "marker"
                        : c.type == ChartType::XYScatterLines ? "lineMarker" : "line";
    w.val("c:scatterStyle", style).val("c:varyColors", 0);
  } else if (c.type == ChartType::ColumnClustered) {
    w.val("c:barDir", "col").val("c:grouping", "clustered").val("c:varyColors", 0);
  } else {
    w.val("c:grouping", "standard").val("c:varyColors", 0);
  }
}

// The part after its series, from inside the element of the chart's type to its end.
std::string chartTail(XmlWriter& w, const Chart& c) {
  const bool scatter = scatterType(c);
  const PlotLayout layout = plotLayout(c);
  if (c.type == ChartType::ColumnClustered) w.val("c:gapWidth", 150);
  if (c.type == ChartType::Line || c.type == ChartType::LineMarkers) w.val("c:marker", c.type == ChartType::LineMarkers ? 1 : 0);
  w.val("c:axId", 1001).val("c:axId", 1002);
  w.close();
  axis(w, c.xAxis, c.yAxis, !scatter, true, 1001, 1002, c, layout.xTitle);
  axis(w, c.yAxis, c.xAxis, false, false, 1002, 1001, c, layout.yTitle);
  areaShape(w, c.plotArea);
  w.close();  // plotArea
  if (c.legend.visible) {
    w.open("c:legend").val("c:legendPos", wordOf(kLegendWords, int(c.legend.position), "r"));
    for (int e : c.legend.deletedEntries) w.open("c:legendEntry").val("c:idx", e - 1).val("c:delete", 1).close();
    manualLayout(w, c.legend.placement, c);
    w.val("c:overlay", 0);
    w.open("c:spPr");
    line(w, c.legend.border ? LineFormat{} : LineFormat{LineStyle::None});
    w.close();
    w.close();
  }
  w.val("c:plotVisOnly", 1).val("c:dispBlanksAs", "gap");
  w.close();  // chart
  areaShape(w, c.chartArea);
  txPrSize(w, c.fontSize, 0, c.fontName);
  return w.take();
}

void writeSeries(XmlWriter& w, const Chart& c, std::size_t from, std::size_t to, Workbook& wb) {
  for (std::size_t i = from; i < to; ++i) series(w, c, c.series[i], static_cast<int>(i), wb);
}

}  // namespace

std::string chartPartXml(const Chart& c, Workbook& wb) {
  XmlWriter w;
  chartHead(w, c);
  writeSeries(w, c, 0, c.series.size(), wb);
  return chartTail(w, c);
}

ChartPieces chartPartPieces(std::shared_ptr<const Chart> chart, Workbook& wb) {
  ChartPieces out;
  const std::size_t n = chart->series.size();
  std::vector<std::size_t> sizes(n);
  out.bytes = 4096;
  for (std::size_t k = 0; k < n; ++k) out.bytes += sizes[k] = seriesBytes(chart->series[k]);
  if (out.bytes < 2 * kChartPieceBytes) {
    out.pieces.push_back([chart, &wb] { return chartPartXml(*chart, wb); });
    return out;
  }
  // Runs of series of about kChartPieceBytes each.
  std::size_t from = 0;
  while (from < n) {
    std::size_t to = from, bytes = 0;
    while (to < n && bytes < kChartPieceBytes) bytes += sizes[to++];
    out.pieces.push_back([chart, &wb, from, to, n] {
      const Chart& c = *chart;
      XmlWriter w = from == 0 ? XmlWriter() : XmlWriter::inside({"c:chartSpace", "c:chart", "c:plotArea", typeTag(c)});
      if (from == 0) chartHead(w, c);
      writeSeries(w, c, from, to, wb);
      return to == n ? chartTail(w, c) : std::move(w.buffer());
    });
    from = to;
  }
  return out;
}

}  // namespace peltrix::sheet::io
