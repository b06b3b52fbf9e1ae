// Charts in the saved file: every series carries its colour, line and marker
// (automatic ones spelled out from the shared series palette, so other
// programs draw what the screen shows), the plot area keeps its labels inside
// the chart, a chart beyond the format's series limit is refused, and
// LibreOffice draws every series of a 44-series signal chart in its colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "sheet/chart.h"
#include "sheet/io/chart_xml.h"
#include "sheet/io/files.h"
#include "sheet/io/xml.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

struct ChartTempDir {
  fs::path path;
  ChartTempDir() {
    std::string t = (fs::temp_directory_path() / "peltrix-chart-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~ChartTempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

const int kChannels = 41;
const int kReadings = 240;

// A signal chart as the signal window draws one: a time column and 41
// channels on "ForFigure" (background, then an ablation signal decaying into
// the washout, each channel at its own level), every channel a line of
// automatic colour, then the interval curve (red, thick), the highlighted
// channel (blue, thick) and a label series without line.
Chart signalChart(Workbook& wb) {
  Sheet& data = wb.addSheet("ForFigure");
  for (int r = 0; r < kReadings; ++r) {
    const double t = r * 0.25;
    data.setValue(r + 2, 1, t);
    for (int k = 0; k < kChannels; ++k) {
      const double level = std::pow(10.0, 1.5 + 3.5 * k / (kChannels - 1));
      const double signal = t < 15 ? 0.01 : t < 45 ? 1.0 : std::exp(-(t - 45) / 4);
      data.setValue(r + 2, k + 2, level * (0.02 + signal) * (1 + 0.05 * std::sin(r * 0.7 + k)));
    }
    data.setValue(r + 2, kChannels + 2, t >= 20 && t <= 40 ? 1e6 : 1.0);
  }
  for (int k = 0; k < kChannels; ++k) data.setValue(1, k + 2, "Ch" + std::to_string(k + 1));
  data.setVisibility(Visibility::Hidden);

  Chart c;
  c.name = "Chart 1";
  c.type = ChartType::XYScatterLinesNoMarkers;
  c.placement = Placement{10, 10, 460, 330};
  auto col = [](int k) { return std::string(1, static_cast<char>('A' + (k - 1) % 26)).insert(0, k > 26 ? "A" : ""); };
  const std::string last = std::to_string(kReadings + 1);
  for (int k = 0; k < kChannels; ++k) {
    ChartSeries s;
    s.name.ref = "ForFigure!$" + col(k + 2) + "$1";
    s.x.ref = "ForFigure!$A$2:$A$" + last;
    s.y.ref = "ForFigure!$" + col(k + 2) + "$2:$" + col(k + 2) + "$" + last;
    c.series.push_back(s);
  }
  ChartSeries interval;
  interval.name.literal = "Integral";
  interval.x.ref = "ForFigure!$A$2:$A$" + last;
  interval.y.ref = "ForFigure!$" + col(kChannels + 2) + "$2:$" + col(kChannels + 2) + "$" + last;
  interval.line = LineFormat{LineStyle::Continuous, 3, LineWeight::Thick};
  c.series.push_back(interval);
  ChartSeries highlighted = c.series[20];
  highlighted.line = LineFormat{LineStyle::Continuous, 5, LineWeight::Thick};
  c.series.push_back(highlighted);
  ChartSeries labels;
  labels.name.literal = " ";
  labels.x.numbers = {7, 30, 55};
  labels.y.numbers = {1e5, 1e5, 1e5};
  labels.line.style = LineStyle::None;
  DataLabel all;
  all.showSeriesName = true;
  all.position = LabelPosition::Center;
  labels.labels = all;
  c.series.push_back(labels);
  c.yAxis.logScale = true;
  c.yAxis.title = "Signal";
  c.yAxis.numberFormat = "0E+00";
  c.yAxis.crosses = AxisCrosses::Minimum;
  c.xAxis.title = "Time (s)";
  c.xAxis.majorUnit = 10.0;
  c.xAxis.maximum = 60.0;
  c.legend.visible = false;
  c.plotArea.placement = Placement{0, 0.05 * 330, 460, 0.9 * 330};  // as the program places it: the whole width
  return c;
}

std::string hex(std::int32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(rgb));
  return buf;
}

}  // namespace

TEST(ChartFile, SeriesPaletteIsDistinctAndApartFromTheCellPalette) {
  std::set<std::int32_t> colours;
  std::set<std::pair<std::int32_t, int>> looks;
  for (std::size_t i = 0; i < 60; ++i) {
    colours.insert(seriesColor(i));
    looks.insert({seriesColor(i), static_cast<int>(seriesLineStyle(i))});
    // Not a colour of the 56-colour palette: a saved automatic colour reads back as automatic.
    EXPECT_EQ(paletteIndex(seriesColor(i)), 0) << hex(seriesColor(i));
    // Visible on white: not too light.
    const std::int32_t c = seriesColor(i);
    EXPECT_LT(0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF), 215) << hex(c);
  }
  EXPECT_EQ(colours.size(), kSeriesPaletteSize);
  EXPECT_EQ(looks.size(), 60u);
  EXPECT_EQ(seriesLineStyle(0), LineStyle::Continuous);
  EXPECT_EQ(seriesLineStyle(kSeriesPaletteSize), LineStyle::Dash);
  EXPECT_EQ(seriesLineStyle(2 * kSeriesPaletteSize), LineStyle::Dot);
  EXPECT_EQ(seriesMarker(0), MarkerStyle::Diamond);
  EXPECT_EQ(seriesMarker(7), MarkerStyle::Diamond);
}

TEST(ChartFile, EverySeriesIsWrittenWithItsColourLineAndMarker) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Chart c = signalChart(wb);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(io::chartPartXml(c, wb).c_str()));
  auto sers = doc.select_nodes("//c:ser");
  ASSERT_EQ(sers.size(), c.series.size());
  for (std::size_t i = 0; i < sers.size(); ++i) {
    SCOPED_TRACE("series " + std::to_string(i + 1));
    pugi::xml_node ser = sers[i].node();
    pugi::xml_node ln = ser.child("c:spPr").child("a:ln");
    ASSERT_TRUE(ln);
    const pugi::xml_node marker = ser.child("c:marker");
    ASSERT_TRUE(marker);
    EXPECT_STREQ(marker.child("c:symbol").attribute("val").value(), "none");  // a line chart without markers
    if (i == c.series.size() - 1) {  // the label series: no line at all
      EXPECT_TRUE(ln.child("a:noFill"));
      continue;
    }
    std::string colour = ln.child("a:solidFill").child("a:srgbClr").attribute("val").value();
    std::string dash = ln.child("a:prstDash").attribute("val").value();
    if (i < static_cast<std::size_t>(kChannels)) {
      EXPECT_EQ(colour, hex(seriesColor(i)));
      EXPECT_EQ(dash, i < 20 ? "solid" : i < 40 ? "dash" : "sysDot");
      EXPECT_EQ(ln.attribute("w").as_int(), 9525);
    } else {
      EXPECT_EQ(colour, i == static_cast<std::size_t>(kChannels) ? "FF0000" : "0000FF");
      EXPECT_EQ(dash, "solid");
      EXPECT_EQ(ln.attribute("w").as_int(), 38100);
    }
  }
  // The plot area: the program's placement (the chart's whole width) as the
  // outer rectangle, tick labels inside it, less a strip at the left for the
  // value axis' title (1.4 x the 10 pt font + 2 pt), which sits in that strip.
  pugi::xml_node ml = doc.select_node("//c:plotArea/c:layout/c:manualLayout").node();
  ASSERT_TRUE(ml);
  EXPECT_FALSE(ml.child("c:layoutTarget")) << "an inner layout leaves no room for the labels";
  EXPECT_NEAR(ml.child("c:x").attribute("val").as_double(), 16.0 / 460, 1e-12);
  EXPECT_NEAR(ml.child("c:w").attribute("val").as_double(), 444.0 / 460, 1e-12);
  EXPECT_NEAR(ml.child("c:y").attribute("val").as_double(), 0.05, 1e-12);
  EXPECT_NEAR(ml.child("c:h").attribute("val").as_double(), 0.9, 1e-12);
  pugi::xml_node yTitle = doc.select_node("//c:valAx[c:axId/@val='1002']/c:title/c:layout/c:manualLayout").node();
  ASSERT_TRUE(yTitle);
  EXPECT_DOUBLE_EQ(yTitle.child("c:x").attribute("val").as_double(), 0);
  pugi::xml_node xTitle = doc.select_node("//c:valAx[c:axId/@val='1001']/c:title/c:layout/c:manualLayout").node();
  ASSERT_TRUE(xTitle);
  EXPECT_NEAR(xTitle.child("c:y").attribute("val").as_double(), 0.95, 1e-12) << "below the plot area";

  // Markers of a markers chart: the symbol of the series' place in its colour,
  // or the series' own.
  Chart points;
  points.type = ChartType::XYScatter;
  for (int k = 0; k < 3; ++k) {
    ChartSeries s;
    s.y.numbers = {1, 2, 3};
    points.series.push_back(s);
  }
  points.series[2].marker = Marker{MarkerStyle::Circle, 7, 3, kColorNone};
  ASSERT_TRUE(doc.load_string(io::chartPartXml(points, wb).c_str()));
  sers = doc.select_nodes("//c:ser");
  ASSERT_EQ(sers.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    pugi::xml_node m = sers[i].node().child("c:marker");
    EXPECT_STREQ(m.child("c:symbol").attribute("val").value(), i == 0 ? "diamond" : "square");
    EXPECT_EQ(std::string(m.child("c:spPr").child("a:solidFill").child("a:srgbClr").attribute("val").value()), hex(seriesColor(i)));
    EXPECT_TRUE(sers[i].node().child("c:spPr").child("a:ln").child("a:noFill")) << "markers only";
  }
  pugi::xml_node m = sers[2].node().child("c:marker");
  EXPECT_STREQ(m.child("c:symbol").attribute("val").value(), "circle");
  EXPECT_STREQ(m.child("c:size").attribute("val").value(), "7");
  EXPECT_TRUE(m.child("c:spPr").child("a:noFill"));
  EXPECT_STREQ(m.child("c:spPr").child("a:ln").child("a:solidFill").child("a:srgbClr").attribute("val").value(), "FF0000");
}

TEST(ChartFile, AutomaticLooksReadBackAsAutomatic) {
  ChartTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Chart c = signalChart(wb);
  Sheet& s = wb.addSheet("SignalSelection", 0);
  s.decor().charts.push_back(c);
  saveWorkbook(wb, dir.file("signal.xlsx"));
  Workbook& back = openWorkbook(app, dir.file("signal.xlsx"));
  const Chart& r = back.sheet("SignalSelection")->decor().charts.at(0);
  ASSERT_EQ(r.series.size(), c.series.size());
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    EXPECT_TRUE(r.series[i].line == c.series[i].line) << i;
    EXPECT_TRUE(r.series[i].marker == c.series[i].marker) << i;
  }
}

TEST(ChartFile, AChartBeyondTheSeriesLimitIsRefused) {
  ChartTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Figures");
  s.setValue(1, 1, 1.0);
  Chart c;
  c.name = "REE";
  for (std::size_t k = 0; k < kMaxChartSeries; ++k) {
    ChartSeries series;
    series.y.ref = "Figures!$A$1";
    c.series.push_back(series);
  }
  s.decor().charts.push_back(c);
  saveWorkbook(wb, dir.file("limit.xlsx"));  // 255 series: saved
  s.decor().charts[0].series.push_back(c.series[0]);
  std::string target = dir.file("beyond.xlsx");
  try {
    saveWorkbook(wb, target);
    ADD_FAILURE() << "a chart of 256 series was saved";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), target);
    EXPECT_EQ(e.reason(), "the chart \"REE\" on sheet \"Figures\" has 256 series; a chart can hold at most 255");
  }
  EXPECT_FALSE(fs::exists(target));
  std::size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) (void)e, ++files;
  EXPECT_EQ(files, 1u) << "only the first file; no temporary file is left";
}

// A chart of much data (the run's chart of every analysis' contents) is written in pieces
// that threads write side by side: the pieces together are the chart's text, for every
// type, a small chart one piece, a chart of one large series one piece; the saved file
// reads back whole.
TEST(ChartFile, AChartOfMuchDataIsWrittenInPiecesThatMakeItsText) {
  ChartTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Figures");
  for (int r = 1; r <= 500; ++r)
    for (int k = 1; k <= 255; ++k) s.setValue(r, k, r * 1000.0 + k + (r % 7 == 0 ? 0.125 : 0));
  auto chartOf = [](ChartType type, std::size_t series, int points) {
    Chart c;
    c.type = type;
    c.name = "Contents";
    c.title = "Every analysis";
    for (std::size_t k = 0; k < series; ++k) {
      ChartSeries one;
      const std::string col = columnLetters(static_cast<int>(k) + 1);
      one.y.ref = "Figures!$" + col + "$1:$" + col + "$" + std::to_string(points);
      if (type != ChartType::ColumnClustered) one.x.ref = "Figures!$A$1:$A$" + std::to_string(points);
      one.name.literal = "element " + std::to_string(k + 1);
      c.series.push_back(one);
    }
    return c;
  };
  struct Case {
    std::size_t series;
    int points;
    bool inPieces;
  };
  for (ChartType type : {ChartType::LineMarkers, ChartType::XYScatterLines, ChartType::ColumnClustered})
    for (const Case& k : {Case{3, 3, false}, Case{44, 500, true}, Case{255, 3, true}, Case{1, 500, false}}) {
      const Chart c = chartOf(type, k.series, k.points);
      const auto pieces = io::chartPartPieces(std::make_shared<const Chart>(c), wb).pieces;
      EXPECT_EQ(pieces.size() > 1, k.inPieces) << k.series << " series of " << k.points << " points";
      std::string joined;
      for (const auto& piece : pieces) joined += piece();
      EXPECT_EQ(joined, io::chartPartXml(c, wb)) << "type " << int(type) << ", " << k.series << " series";
    }

  s.decor().charts.push_back(chartOf(ChartType::LineMarkers, 44, 500));
  saveWorkbook(wb, dir.file("contents.xlsx"));
  Workbook& back = openWorkbook(app, dir.file("contents.xlsx"));
  const Chart& r = back.sheet("Figures")->decor().charts.at(0);
  ASSERT_EQ(r.series.size(), 44u);
  EXPECT_EQ(r.series[0].y.ref, "Figures!$A$1:$A$500");
  EXPECT_EQ(r.series[43].y.ref, "Figures!$AR$1:$AR$500");
  EXPECT_EQ(r.series[43].name.literal, "element 44");
  EXPECT_EQ(r.title, "Every analysis");
}

// LibreOffice opens the saved workbook and draws the chart: the picture is
// not blank and holds the colour of every series (the 20 automatic colours of
// the 41 channels, the red interval curve and the blue highlighted channel).
TEST(ChartFile, LibreOfficeDrawsEverySeriesInItsColour) {
  if (!peltrix::testing::onPath("soffice")) GTEST_SKIP() << "soffice absent";
  if (!peltrix::testing::onPath("pdftoppm")) GTEST_SKIP() << "pdftoppm absent (poppler-utils)";
  ChartTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Chart c = signalChart(wb);
  Sheet& s = wb.addSheet("SignalSelection", 0);
  s.decor().charts.push_back(c);
  const std::string xlsx = dir.file("signal.xlsx");
  saveWorkbook(wb, xlsx);
  std::string cmd = "cd " + dir.path.string() + " && " + peltrix::testing::officeCommand(dir.path / "profile", 180) + " --convert-to pdf --outdir " + dir.path.string() + " " + xlsx + " >/dev/null 2>&1" +
                    " && pdftoppm -r 110 -aa no -aaVector no -f 1 -l 1 signal.pdf page >/dev/null 2>&1";
  ASSERT_EQ(peltrix::testing::runCommand(cmd), 0);
  fs::path ppm;
  for (auto& e : fs::directory_iterator(dir.path))
    if (e.path().extension() == ".ppm") ppm = e.path();
  ASSERT_FALSE(ppm.empty());
  // PELTRIX_KEEP_CHART_PDF=file keeps LibreOffice's rendering to look at.
  if (const char* keep = std::getenv("PELTRIX_KEEP_CHART_PDF"))
    fs::copy_file(dir.path / "signal.pdf", keep, fs::copy_options::overwrite_existing);
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(maxval, 255);
  std::string pixels(static_cast<std::size_t>(w) * h * 3, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  std::map<std::int32_t, int> count;
  long inked = 0;
  for (std::size_t p = 0; p + 2 < pixels.size(); p += 3) {
    const std::int32_t rgb = (static_cast<unsigned char>(pixels[p]) << 16) | (static_cast<unsigned char>(pixels[p + 1]) << 8) |
                             static_cast<unsigned char>(pixels[p + 2]);
    if (rgb != 0xFFFFFF) ++inked;
    ++count[rgb];
  }
  EXPECT_GT(inked, static_cast<long>(w) * h / 50) << "the page is (nearly) blank";
  for (std::size_t i = 0; i < kSeriesPaletteSize; ++i)
    EXPECT_GE(count[seriesColor(i)], 15) << "channel colour " << hex(seriesColor(i)) << " not drawn";
  EXPECT_GE(count[0xFF0000], 100) << "the interval curve is not drawn";
  EXPECT_GE(count[0x0000FF], 100) << "the highlighted channel is not drawn";
}
