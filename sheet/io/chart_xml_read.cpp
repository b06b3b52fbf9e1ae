// Reading a chart part (c:chartSpace) into the chart model.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sheet/io/chart_words.h"
#include "sheet/io/chart_xml.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

namespace {

using namespace chart_words;

// Reads the val attribute as a number, giving fallback when the attribute is absent.
double num(const pugi::xml_node& n, double fallback = 0) {
  auto a = attribute(n, "val");
  if (!a) return fallback;
  return a.as_double(fallback);
}
// An absent element is false, and an element without val is true; otherwise only "1" or "true"
// count, so "0", "false" or any other word is false.
bool flag(const pugi::xml_node& n) {
  if (!n) return false;
  auto a = attribute(n, "val");
  if (!a) return true;  // <c:x/> means true
  std::string_view v = a.value();
  return v == "1" || v == "true";
}

// Sets found to whether a noFill or solidFill child was present, so readArea can keep its existing
// colour when neither is. An srgbClr value is parsed as hex and mapped to a palette index. An
// index of 0 or less, or a solidFill without srgbClr, reads as automatic.
int colorOfFill(const pugi::xml_node& parent, bool& found) {
  found = true;
  if (child(parent, "noFill")) return kColorNone;
  if (auto sf = child(parent, "solidFill")) {
    if (auto rgb = child(sf, "srgbClr")) {
      int idx = paletteIndex(static_cast<std::int32_t>(std::strtol(attribute(rgb, "val").value(), nullptr, 16)));
      return idx > 0 ? idx : kColorAutomatic;
    }
    return kColorAutomatic;
  }
  found = false;
  return kColorAutomatic;
}

// Without an ln element the fallback is returned whole. With one, reading starts from a default
// LineFormat rather than the fallback, so anything ln leaves out takes the default.
LineFormat readLine(const pugi::xml_node& spPr, const LineFormat& fallback) {
  auto ln = child(spPr, "ln");
  if (!ln) return fallback;
  LineFormat l;
  if (auto w = attribute(ln, "w")) l.weight = lineWeightOf(w.as_llong());
  // A noFill line keeps the weight just read but returns before colour and dash, so both stay at
  // their defaults.
  if (child(ln, "noFill")) {
    l.style = LineStyle::None;
    return l;
  }
  bool found;
  l.color = colorOfFill(ln, found);
  // A dash word not in kDashWords is read as Continuous.
  if (auto d = child(ln, "prstDash")) l.style = static_cast<LineStyle>(valueOf(kDashWords, valOf(d), int(LineStyle::Continuous)));
  return l;
}

// Paragraphs are joined by a newline and their runs concatenated, so paragraphs "A" and "B" give
// "A\nB". Runs without a t element add nothing.
std::string richTextOf(const pugi::xml_node& rich) {
  std::string out;
  bool firstP = true;
  for (auto p : children(rich, "p")) {
    if (!firstP) out += '\n';
    firstP = false;
    for (auto r : children(p, "r")) out += child(r, "t").text().get();
  }
  return out;
}

// The first paragraph that gives a size wins, and within it only its first run is checked, before
// the paragraph's defRPr. Sizes are in hundredths of a point, so sz="1100" gives 11. Returns 0
// when no size is found.
double richFontSize(const pugi::xml_node& rich) {
  for (auto p : children(rich, "p")) {
    if (auto r = child(p, "r")) if (auto rpr = child(r, "rPr")) if (auto sz = attribute(rpr, "sz")) return sz.as_double() / 100;
    if (auto ppr = child(p, "pPr")) if (auto d = child(ppr, "defRPr")) if (auto sz = attribute(d, "sz")) return sz.as_double() / 100;
  }
  return 0;
}

std::string titleText(const pugi::xml_node& t) {
  if (!t) return "";
  if (auto tx = child(t, "tx")) if (auto rich = child(tx, "rich")) return richTextOf(rich);
  return "";
}

// Chooses the first of numRef, strRef, numLit and strLit that is present. References keep only
// their formula, and their caches are ignored.
ChartData readData(const pugi::xml_node& n) {
  ChartData d;
  if (!n) return d;
  if (auto ref = child(n, "numRef")) d.ref = child(ref, "f").text().get();
  else if (auto sref = child(n, "strRef")) d.ref = child(sref, "f").text().get();
  else if (auto lit = child(n, "numLit")) {
    // The literal's point count is clamped to 0..100000, and points with an idx outside it are
    // dropped. Points not listed stay 0, so ptCount 3 with points 0 and 2 gives {v0, 0, v2}.
    std::size_t count = static_cast<std::size_t>(std::max(0.0, std::min(num(child(lit, "ptCount")), 100000.0)));
    d.numbers.assign(count, 0);
    for (auto pt : children(lit, "pt")) {
      auto idx = attribute(pt, "idx").as_ullong();
      if (idx < count) d.numbers[idx] = child(pt, "v").text().as_double();
    }
  } else if (auto slit = child(n, "strLit")) {
    std::size_t count = static_cast<std::size_t>(std::max(0.0, std::min(num(child(slit, "ptCount")), 100000.0)));
    d.texts.assign(count, "");
    for (auto pt : children(slit, "pt")) {
      auto idx = attribute(pt, "idx").as_ullong();
      if (idx < count) d.texts[idx] = child(pt, "v").text().get();
    }
  }
  return d;
}

// The three show flags are always overwritten (absent means false); position and font size change
// only when their elements exist.
void readLabelFlags(const pugi::xml_node& n, DataLabel& l) {
  l.showValue = flag(child(n, "showVal"));
  l.showCategoryName = flag(child(n, "showCatName"));
  l.showSeriesName = flag(child(n, "showSerName"));
  if (auto pos = child(n, "dLblPos")) l.position = static_cast<LabelPosition>(valueOf(kLabelPosWords, valOf(pos), int(LabelPosition::Automatic)));
  if (auto tx = child(n, "txPr")) l.fontSize = richFontSize(tx);
}

// Unknown or absent words fall back to Both and FixedValue. endCap is the inverse of noEndCap, so
// an absent noEndCap means caps are drawn.
ErrorBars readErrorBars(const pugi::xml_node& e) {
  ErrorBars b;
  b.include = static_cast<ErrorBarInclude>(valueOf(kIncludeWords, valOf(child(e, "errBarType")), int(ErrorBarInclude::Both)));
  b.type = static_cast<ErrorBarType>(valueOf(kErrTypeWords, valOf(child(e, "errValType")), int(ErrorBarType::FixedValue)));
  b.endCap = !flag(child(e, "noEndCap"));
  // Custom bars carry plus and minus data; every other type carries one amount.
  if (b.type == ErrorBarType::Custom) {
    b.plus = readData(child(e, "plus"));
    b.minus = readData(child(e, "minus"));
  } else {
    b.amount = num(child(e, "val"));
  }
  if (auto sp = child(e, "spPr")) b.line = readLine(sp, b.line);
  return b;
}

// index is the series' place in the chart. It is used to recognise the automatic dash and marker
// that the writer spells out for that place.
void readSeries(const pugi::xml_node& s, ChartSeries& out, const Chart& c, std::size_t index) {
  if (auto tx = child(s, "tx")) {
    if (auto sref = child(tx, "strRef")) out.name.ref = child(sref, "f").text().get();
    else out.name.literal = child(tx, "v").text().get();
  }
  if (auto sp = child(s, "spPr")) {
    out.line = readLine(sp, out.line);
    // Only a column chart's series fill is read; other types keep their fill colour.
    if (c.type == ChartType::ColumnClustered) {
      bool found;
      out.fillColor = colorOfFill(sp, found);
    }
  }
  // A scatter line read as none, automatic colour and thin is taken back as the default line.
  if (c.type == ChartType::XYScatter && out.line == LineFormat{LineStyle::None, kColorAutomatic, LineWeight::Thin})
    out.line = LineFormat{};
  // The automatic look of the series' place, as the writer spells it out,
  // is read back as automatic (its colours are none of the palette's).
  if (out.line.color == kColorAutomatic && out.line.style == seriesLineStyle(index)) out.line.style = LineStyle::Continuous;
  if (auto m = child(s, "marker")) {
    if (auto sym = child(m, "symbol")) out.marker.style = static_cast<MarkerStyle>(valueOf(kMarkerWords, valOf(sym), int(MarkerStyle::Automatic)));
    if (auto sz = child(m, "size")) out.marker.size = static_cast<int>(num(sz, 5));
    if (auto sp = child(m, "spPr")) {
      bool found;
      out.marker.background = colorOfFill(sp, found);
      if (auto ln = child(sp, "ln")) out.marker.foreground = colorOfFill(ln, found);
    }
    // For Line and XYScatterLinesNoMarkers, a marker of style None matches what the writer emits
    // for an automatic marker, so it is reset to the default Marker.
    bool noMarkerType = c.type == ChartType::XYScatterLinesNoMarkers || c.type == ChartType::Line;
    if (noMarkerType && out.marker == Marker{MarkerStyle::None}) out.marker = Marker{};
    // Marker colours written out as the series' own colour are automatic.
    if (out.marker.foreground == out.line.color && out.marker.background == out.line.color)
      out.marker.foreground = out.marker.background = kColorAutomatic;
    // A symbol equal to the automatic one of this place, with automatic colours, is read back as
    // Automatic, matching what marker() writes.
    if (drawsAutomaticMarkers(c.type) && out.marker.style == seriesMarker(index) &&
        out.marker.foreground == kColorAutomatic && out.marker.background == kColorAutomatic)
      out.marker.style = MarkerStyle::Automatic;
    if (noMarkerType && out.marker.style == MarkerStyle::None) out.marker.style = MarkerStyle::Automatic;
  }
  if (auto dl = child(s, "dLbls")) {
    for (auto d : children(dl, "dLbl")) {
      DataLabel l;
      // dLbl idx is zero-based and point is one-based, so idx 0 gives point 1.
      l.point = static_cast<int>(num(child(d, "idx"))) + 1;
      if (auto tx = child(d, "tx")) if (auto rich = child(tx, "rich")) {
        l.text = richTextOf(rich);
        l.fontSize = richFontSize(rich);
      }
      readLabelFlags(d, l);
      if (l.text && l.fontSize == 0) if (auto tx = child(d, "tx")) if (auto rich = child(tx, "rich")) l.fontSize = richFontSize(rich);
      out.pointLabels.push_back(std::move(l));
    }
    // The series-wide labels are kept only when some setting differs from the default, since the
    // writer emits all-zero flags when a series has only point labels.
    DataLabel all;
    readLabelFlags(dl, all);
    if (all.showValue || all.showSeriesName || all.showCategoryName || all.fontSize > 0 ||
        all.position != LabelPosition::Automatic)
      out.labels = all;
  }
  // Only errDir "x" fills the X bars. Anything else, including an absent errDir as category charts
  // are written, fills the Y bars.
  for (auto e : children(s, "errBars")) {
    std::string_view dir = valOf(child(e, "errDir"));
    if (dir == "x") out.xErrorBars = readErrorBars(e);
    else out.yErrorBars = readErrorBars(e);
  }
  if (auto x = child(s, "xVal")) out.x = readData(x);
  // When both are present, cat replaces xVal and val replaces yVal.
  if (auto x = child(s, "cat")) out.x = readData(x);
  if (auto y = child(s, "yVal")) out.y = readData(y);
  if (auto y = child(s, "val")) out.y = readData(y);
  out.smooth = flag(child(s, "smooth"));
}

void readAxis(const pugi::xml_node& ax, Axis& a) {
  if (auto sc = child(ax, "scaling")) {
    // A logBase element turns on the log scale, with 10 as the base if its value is missing.
    if (auto lb = child(sc, "logBase")) { a.logScale = true; a.logBase = num(lb, 10); }
    a.reversed = valOf(child(sc, "orientation")) == std::string_view("maxMin");
    if (auto mx = child(sc, "max")) a.maximum = num(mx);
    if (auto mn = child(sc, "min")) a.minimum = num(mn);
  }
  // The delete flag is inverted, so an axis without delete is visible.
  a.visible = !flag(child(ax, "delete"));
  a.majorGridlines = static_cast<bool>(child(ax, "majorGridlines"));
  a.minorGridlines = static_cast<bool>(child(ax, "minorGridlines"));
  a.title = titleText(child(ax, "title"));
  // A number format is kept only when it is not linked to the source.
  if (auto nf = child(ax, "numFmt")) if (!attribute(nf, "sourceLinked").as_bool()) a.numberFormat = attribute(nf, "formatCode").value();
  if (auto tx = child(ax, "txPr")) {
    // rot is in 60000ths of a degree with the opposite sign of the model, so rot="-2700000" gives
    // a rotation of 45.
    if (auto bp = child(tx, "bodyPr")) if (auto rot = attribute(bp, "rot")) a.tickLabelRotation = static_cast<int>(-rot.as_llong() / 60000);
    a.fontSize = richFontSize(tx);
  }
  if (auto u = child(ax, "majorUnit")) a.majorUnit = num(u);
  if (auto u = child(ax, "minorUnit")) a.minorUnit = num(u);
  if (auto s = child(ax, "tickLblSkip")) a.tickLabelSpacing = static_cast<int>(num(s));
  if (auto s = child(ax, "tickMarkSkip")) a.tickMarkSpacing = static_cast<int>(num(s));
}

// Where this axis crosses the other one, as the other axis' Crosses setting.
void readCrossing(const pugi::xml_node& ax, Axis& other) {
  // crossesAt takes precedence over crosses. Words other than "min" and "max", such as "autoZero",
  // are Automatic, and with neither element the other axis is left unchanged.
  if (auto at = child(ax, "crossesAt")) {
    other.crosses = AxisCrosses::Custom;
    other.crossesAt = num(at);
  } else if (auto cr = child(ax, "crosses")) {
    std::string_view v = valOf(cr);
    other.crosses = v == "min" ? AxisCrosses::Minimum : v == "max" ? AxisCrosses::Maximum : AxisCrosses::Automatic;
  }
}

// The layout's fractions are scaled by the chart's own placement, so it must already be set. For
// example, x=0.1 on a chart 400 points wide gives left 40. Without manualLayout the result is
// nullopt.
std::optional<Placement> readLayout(const pugi::xml_node& layout, const Chart& c) {
  auto ml = child(layout, "manualLayout");
  if (!ml) return std::nullopt;
  Placement p;
  p.left = roundPoints(num(child(ml, "x")) * c.placement.width);
  p.top = roundPoints(num(child(ml, "y")) * c.placement.height);
  p.width = roundPoints(num(child(ml, "w")) * c.placement.width);
  p.height = roundPoints(num(child(ml, "h")) * c.placement.height);
  return p;
}

// The interior colour changes only when a fill element was found; the border comes from ln or
// stays as it was.
void readArea(const pugi::xml_node& spPr, ChartArea& a) {
  if (!spPr) return;
  bool found;
  int color = colorOfFill(spPr, found);
  if (found) a.interiorColor = color;
  a.border = readLine(spPr, a.border);
}

}  // namespace

void readChartPart(const pugi::xml_node& cs, Chart& c) {
  auto chart = child(cs, "chart");
  if (!chart) return;
  c.title = titleText(child(chart, "title"));
  auto plot = child(chart, "plotArea");
  pugi::xml_node group;
  // The first recognised chart-type element sets the type and the series group. If none is found,
  // group stays empty and no series or axes are read.
  for (auto n = plot.first_child(); n; n = n.next_sibling()) {
    std::string_view name = localName(n);
    if (name == "scatterChart") {
      std::string_view st = valOf(child(n, "scatterStyle"));
      // "marker" gives XYScatter and "line" gives XYScatterLinesNoMarkers; any other word, such as
      // "lineMarker", gives XYScatterLines.
      c.type = st == "marker" ? ChartType::XYScatter : st == "line" ? ChartType::XYScatterLinesNoMarkers
                                                                     : ChartType::XYScatterLines;
      group = n;
      break;
    }
    if (name == "lineChart") {
      auto m = child(n, "marker");
      // A lineChart without a marker element, or with a true one, is LineMarkers; only an explicit
      // false marker gives Line.
      c.type = m && !flag(m) ? ChartType::Line : ChartType::LineMarkers;
      group = n;
      break;
    }
    if (name == "barChart") {
      c.type = ChartType::ColumnClustered;
      group = n;
      break;
    }
  }
  // Series are cleared first so that each series' index equals its place.
  c.series.clear();
  for (auto s : children(group, "ser")) {
    ChartSeries series;
    readSeries(s, series, c, c.series.size());
    c.series.push_back(std::move(series));
  }
  // Axes in the order the group lists their ids: first the X/category axis.
  std::vector<std::string> ids;
  for (auto id : children(group, "axId")) ids.emplace_back(valOf(id));
  pugi::xml_node axes[2];
  // Axes are matched by id against the first two ids only; any further ids are ignored.
  for (auto n = plot.first_child(); n; n = n.next_sibling()) {
    std::string_view name = localName(n);
    if (name != "valAx" && name != "catAx" && name != "dateAx") continue;
    std::string id(valOf(child(n, "axId")));
    for (std::size_t k = 0; k < ids.size() && k < 2; ++k)
      if (ids[k] == id) axes[k] = n;
  }
  // Each axis' crossing element sets the perpendicular axis' Crosses, mirroring how axis() writes
  // it.
  if (axes[0]) { readAxis(axes[0], c.xAxis); readCrossing(axes[0], c.yAxis); }
  if (axes[1]) { readAxis(axes[1], c.yAxis); readCrossing(axes[1], c.xAxis); }
  // crossBetween on a category chart's value axis sets the X axis' betweenCategories: anything but
  // "midCat", including absence, means between.
  if (axes[1] && c.type != ChartType::XYScatter && c.type != ChartType::XYScatterLines &&
      c.type != ChartType::XYScatterLinesNoMarkers)
    c.xAxis.betweenCategories = valOf(child(axes[1], "crossBetween")) != std::string_view("midCat");
  c.plotArea.placement = readLayout(child(plot, "layout"), c);
  readArea(child(plot, "spPr"), c.plotArea);
  auto legend = child(chart, "legend");
  // The legend is visible exactly when a legend element exists.
  c.legend.visible = static_cast<bool>(legend);
  if (legend) {
    c.legend.position = static_cast<LegendPosition>(valueOf(kLegendWords, valOf(child(legend, "legendPos")), int(LegendPosition::Right)));
    for (auto e : children(legend, "legendEntry"))
      if (flag(child(e, "delete"))) c.legend.deletedEntries.push_back(static_cast<int>(num(child(e, "idx"))) + 1);
    c.legend.placement = readLayout(child(legend, "layout"), c);
    // The border is on when spPr's line has a style other than None. Without an ln element the
    // None fallback makes it off.
    if (auto sp = child(legend, "spPr")) c.legend.border = readLine(sp, LineFormat{LineStyle::None}).style != LineStyle::None;
  }
  readArea(child(cs, "spPr"), c.chartArea);
  // The chart font size is set only when positive. For the font name, each paragraph with a latin
  // typeface overwrites it, so the last one wins.
  if (auto tx = child(cs, "txPr")) {
    double sz = richFontSize(tx);
    if (sz > 0) c.fontSize = sz;
    for (auto p : children(tx, "p"))
      if (auto ppr = child(p, "pPr")) if (auto d = child(ppr, "defRPr")) if (auto lat = child(d, "latin")) c.fontName = attribute(lat, "typeface").value();
  }
}

}  // namespace peltrix::sheet::io
