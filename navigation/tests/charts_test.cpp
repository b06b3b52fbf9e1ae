// The charts of "SignalSelection": which charts per calculation type, their
// series, the grid, the chart indexes in "Information" and the time axis.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

// Header row of every analysis sheet: readings start one row below (row 29) and series names sit
// in row 28, which is why the expected references run from $29 and name $28.
constexpr int HR = 28;

// SetUp rebuilds the services, the hooks, a 1000 by 600 view and a fresh application for each
// test; TearDown restores the hooks again, so a hook one test replaces cannot reach the next.
class Charts : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices();
    navigation::resetNavigationHooks();
    frame::spreadsheetView() = frame::SpreadsheetView{};
    frame::spreadsheetView().windowWidth = 1000;
    frame::spreadsheetView().windowHeight = 600;
    excel = std::make_unique<sheet::Application>();
  }
  void TearDown() override { navigation::resetNavigationHooks(); }

  // A run of the type with analyses of the given lengths (readings 0.1 s apart
  // unless `seconds` gives the largest time of each).
  void build(peltrix::ProDataType type, const std::string& system, int channels, std::vector<double> seconds,
             std::string sample = "Silicate") {
    // Builds "Run1" with the six fixed sheets plus one sheet per analysis, and sets the run state
    // that the chart drawing reads, so it must run before DrawSignalSelectionPlots.
    RunState& r = run();
    book = &excel->addWorkbook("Run1");
    for (const char* s : {"Information", "SignalSelection", "ForFigure", "ElementSummary", "R.V.", "Report"})
      book->addSheet(s);
    r.ExcelApp = excel.get();
    r.ExcelBook = book;
    r.WorkbookName = "Run1";
    r.ProDataType = type;
    r.IsotopeSystem = kindNamed<IsotopeSystem>(system).value();
    frame::IstopeRatioParameterInit();
    r.SampleType = SampleType(sample);
    r.IsotopeNum = channels;
    // Isotope-age runs carry five ratio columns, other runs one if an isotope system is named and
    // none otherwise; with 4 channels an age run gets DataColNum 9.
    const int ratios = type == ProDataType::LaserIsotopeAge ? 5 : (system.empty() ? 0 : 1);
    r.DataColNum = channels + ratios;
    r.FFNum = 0;
    r.HeaderRow = HR;
    r.FirstDataRow = HR + 1;
    r.AnalysisNum = static_cast<int>(seconds.size());
    // Each run gets the analysis count plus four as its block offset.
    r.BlockOffset = static_cast<int>(seconds.size()) + 4;
    // Value rows of the summary start at 20 and uncertainty rows at 40, so three analyses put
    // their uncertainties in rows 40 to 42, as the concordia's error bars expect.
    r.SummaryValueRow = 20;
    r.SummaryUncertRow = 40;
    int longest = 0;
    for (std::size_t i = 0; i < seconds.size(); ++i) {
      const std::string name = "A" + std::to_string(i + 1);
      sheet::Sheet& s = book->addSheet(name);
      // Ten readings per second at 0.1 s steps in column D: a 30 s analysis fills rows 29 to 328.
      const int readings = static_cast<int>(seconds[i] * 10);
      longest = std::max(longest, readings);
      for (int k = 1; k <= readings; ++k) s.setValue(HR + k, 4, Value(0.1 * k));
      // Row 18 of column A holds the analysis' reading count.
      s.setValue(18, 1, Value(readings));
      // Rows 1 and 2 of column DataColNum + 5 hold the ratio scale's bounds; the ratio chart turns
      // 0.70512 and 0.7125 into 0.705 and 0.712.
      s.setValue(1, r.DataColNum + 5, Value(0.70512));
      s.setValue(2, r.DataColNum + 5, Value(0.7125));
      r.AnalysisTable(i + 1).name = name;
    }
    // The longest analysis sets the data row count, and with it how far every series range
    // reaches.
    r.DataRowCount = longest;
    r.TotalTime = seconds.empty() ? 0 : seconds[0];
  }
  std::vector<sheet::Chart>& charts() { return book->sheet("SignalSelection")->decor().charts; }
  // The seven chart index cells C90 to I90 of "Information", in column order.
  std::vector<Value> indexCells() {
    std::vector<Value> v;
    for (int c = 3; c <= 9; ++c) v.push_back(book->sheet("Information")->value(90, c));
    return v;
  }

  std::unique_ptr<sheet::Application> excel;
  sheet::Workbook* book = nullptr;
};

// GetChartSize writes width and height per calculation type; for ProDataType::None it leaves the 7
// and 8 it was given.
TEST_F(Charts, ChartSizePerType) {
  struct Case {
    peltrix::ProDataType type;
    const char* system;
    double w, h;
  };
  for (const Case& c : {Case{ProDataType::PbIsoRatio, "Pb", 322, 285}, Case{ProDataType::LaserIsotopeAge, "", 322, 285},
                        Case{ProDataType::LaserElementContent, "", 600, 540}, Case{ProDataType::CalFractFactor, "", 600, 540},
                        Case{ProDataType::SrIsoRatio, "Sr", 322, 300}, Case{ProDataType::None, "", 7, 8}}) {
    run().ProDataType = c.type;
    run().IsotopeSystem = kindNamed<IsotopeSystem>(c.system).value();
    Variant w = Value(7), h = Value(8);
    navigation::GetChartSize(w, h);
    EXPECT_EQ(w, Value(c.w)) << kindText(c.type);
    EXPECT_EQ(h, Value(c.h)) << kindText(c.type);
  }
  EXPECT_TRUE(frame::spreadsheetView().fullScreen);
}

// One calculation type: the chart count, the expected index cells, and each chart's place in units
// of one chart's width and height.
struct PerTypeCase {
  peltrix::ProDataType type;
  const char* system;
  int channels;
  std::size_t count;
  std::vector<Value> cells;  // C90 .. I90
  std::vector<std::pair<double, double>> places;  // left, top in chart cells
};
// Isotope-age runs draw a fourth chart only from 11 channels on; the charts fill a grid two charts
// wide, left to right and then down.
const PerTypeCase kPerTypeCases[] = {
    {ProDataType::LaserElementContent, "", 20, 1, {Value(), 1, 0, 0, 0, 0, 0}, {{0, 0}}},
    {ProDataType::CalFractFactor, "", 20, 1, {Value(), 1, 0, 0, 0, 0, 0}, {{0, 0}}},
    {ProDataType::LaserIsotopeAge, "", 10, 3, {Value(), 1, 2, 3, 0, 0, 0}, {{0, 0}, {1, 0}, {0, 1}}},
    {ProDataType::LaserIsotopeAge, "", 11, 4, {Value(), 1, 2, 3, 4, 0, 0}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {ProDataType::PbIsoRatio, "Pb", 6, 2, {Value(), 1, 2, 0, 0, 0, 0}, {{0, 0}, {1, 0}}},
    {ProDataType::NdIsoRatio, "Nd", 6, 2, {Value(), 1, 2, 0, 0, 0, 0}, {{0, 0}, {1, 0}}},
};
class ChartsPerType : public Charts, public ::testing::WithParamInterface<PerTypeCase> {};
INSTANTIATE_TEST_SUITE_P(Charts, ChartsPerType, ::testing::ValuesIn(kPerTypeCases));

TEST_P(ChartsPerType, AndTheirIndexCells) {
  const PerTypeCase& c = GetParam();
  build(c.type, c.system, c.channels, {30, 30});
  navigation::DrawSignalSelectionPlots();
  SCOPED_TRACE(std::string(kindText(c.type)) + " n=" + std::to_string(c.channels));
  ASSERT_EQ(charts().size(), c.count);
  EXPECT_EQ(indexCells(), c.cells);
  const double W = run().ChartWidth, H = run().ChartHeight;
  for (std::size_t i = 0; i < c.count; ++i) {
    EXPECT_DOUBLE_EQ(charts()[i].placement.left, c.places[i].first * W) << "chart " << i + 1;
    EXPECT_DOUBLE_EQ(charts()[i].placement.top, c.places[i].second * H) << "chart " << i + 1;
    EXPECT_DOUBLE_EQ(charts()[i].placement.width, W);
  }
  // Row 87 of column C in "Information" holds 4 for isotope-age runs and stays empty for every
  // other type.
  EXPECT_EQ(book->sheet("Information")->value(87, 3), c.type == ProDataType::LaserIsotopeAge ? Value(4) : Value());
  EXPECT_EQ(book->sheet("SignalSelection")->scrollArea(), "A1");
  EXPECT_FALSE(book->sheet("SignalSelection")->decor().showGridlines);
}

// The replaced hook adds one chart and records its index in slot 5, so H90 reads 3 and the plot
// takes the third cell of the row, two chart widths in.
TEST_F(Charts, SequencePlotIsArrangedInTheThirdCell) {
  build(ProDataType::SrIsoRatio, "Sr", 6, {30});
  navigation::navigationHooks().DrawReportSequencePlot = [this] {
    charts().push_back(sheet::Chart{});
    run().ChartObjectIndex(5) = static_cast<int>(charts().size());
  };
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 3u);
  EXPECT_EQ(indexCells(), (std::vector<Value>{Value(), 1, 2, 0, 0, 3, 0}));
  EXPECT_DOUBLE_EQ(charts()[2].placement.left, 2 * run().ChartWidth);
}

// Four channels give four signal series, then the integral, the ratio and the interval means,
// seven in all.
TEST_F(Charts, SignalAndRatioSeries) {
  build(ProDataType::LaserIsotopeAge, "", 4, {30, 50, 20});  // the second analysis is the longest
  navigation::DrawSignalSelectionPlots();
  ASSERT_GE(charts().size(), 2u);
  const sheet::Chart& sig = charts()[0];
  // Longest analysis 50 s, so 500 readings: 28 + 500 gives row 528.
  const int L = HR + 500;  // ranges run to the longest analysis
  ASSERT_EQ(sig.series.size(), 4u + 3u);
  EXPECT_EQ(sig.series[0].x.ref, "'ForFigure'!$D$29:$D$" + std::to_string(L));
  EXPECT_EQ(sig.series[0].y.ref, "'ForFigure'!$E$29:$E$" + std::to_string(L));
  EXPECT_EQ(sig.series[0].name.ref, "'ForFigure'!$E$28");
  EXPECT_EQ(sig.series[4].name.literal, "Integral");
  EXPECT_EQ(sig.series[4].y.ref, "'ForFigure'!$A$29:$A$" + std::to_string(L));
  EXPECT_EQ(sig.series[4].line.color, 3);
  // Ratio column K + 5 letters after A: 9 + 5 = 14 gives column O.
  const int K = 9;  // DataColNum + FFNum
  EXPECT_EQ(sig.series[5].y.ref, "'ForFigure'!$" + std::string(1, char('A' + K + 5)) + "$29:$" +
                                     std::string(1, char('A' + K + 5)) + "$" + std::to_string(L));
  const sheet::ChartSeries& means = sig.series[6];
  EXPECT_EQ(means.x.ref, "'ForFigure'!$D$15:$D$17");
  ASSERT_EQ(means.pointLabels.size(), 3u);
  EXPECT_EQ(*means.pointLabels[0].text, "Blank");
  EXPECT_EQ(*means.pointLabels[2].text, "Sample");
  // Time axis from the longest analysis: 50 s -> 60.
  EXPECT_EQ(sig.xAxis.maximum, 60.0);
  EXPECT_TRUE(sig.yAxis.logScale);
  // Both axes say what they carry and in which unit.
  EXPECT_EQ(sig.xAxis.title, "Time (s)");
  EXPECT_EQ(sig.yAxis.title, "Signal (cps)");

  const sheet::Chart& ratio = charts()[1];
  ASSERT_EQ(ratio.series.size(), 6u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ratio.series[i].marker.foreground, i + 3);
  EXPECT_EQ(ratio.yAxis.maximum, 0.712);  // 0.7125 to 3 decimals, half to even
  // Lower bound 0.70512 from row 1 of the analysis sheet, at three decimals.
  EXPECT_EQ(ratio.yAxis.minimum, 0.705);
  EXPECT_EQ(ratio.xAxis.maximum, 60.0);
  EXPECT_EQ(ratio.xAxis.title, "Time (s)");
  EXPECT_EQ(ratio.yAxis.title, "Ratios");

  // Every series reference names its sheet quoted.
  const sheet::Chart& conc = charts()[2];
  // The concordia reads rows 200 to 265 of "R.V.".
  EXPECT_EQ(conc.series[2].x.ref, "'R.V.'!$B$200:$B$265");
  // Three analyses, uncertainty rows 40 to 42.
  EXPECT_EQ(conc.series[0].xErrorBars->plus.ref, "'ElementSummary'!$J$40:$J$42");
}

// The charts of the analysis on show (the signal and its ratios) name it and
// its sample in their title, so that a printed page of them says which
// analysis it shows, and follow it; a signal chart of a page of channels
// names the page too.
TEST_F(Charts, ChartsOfTheAnalysisOnShowNameIt) {
  build(ProDataType::LaserIsotopeAge, "", 4, {30, 50, 20});
  run().AnalysisTable(1).sample = "91500";
  run().AnalysisTable(2).sample = "GJ-1";
  run().ActiveSampNum = 1;
  navigation::DrawSignalSelectionPlots();
  ASSERT_GE(charts().size(), 3u);
  const struct {
    int shown;
    const char* title;
  } cases[] = {{1, "A1 91500"}, {2, "A2 GJ-1"}, {3, "A3"}};
  for (const auto& c : cases) {
    run().ActiveSampNum = c.shown;
    navigation::FollowChartPages();
    EXPECT_EQ(charts()[0].title, c.title);
    EXPECT_EQ(charts()[1].title, c.title);
    EXPECT_EQ(charts()[2].title, "") << "the concordia shows every analysis";
    // The title's line (its text 1.2 times the chart's font) stands above the
    // legend placed at the chart's top, which still ends above the plot.
    for (int i : {0, 1}) {
      const sheet::Chart& titled = charts()[static_cast<std::size_t>(i)];
      ASSERT_TRUE(titled.legend.placement && titled.plotArea.placement) << i;
      // The legend starts at least one title line (1.2 times the font size) below the top and ends
      // no lower than the plot area's top.
      EXPECT_GE(titled.legend.placement->top, titled.fontSize * 1.2) << i;
      EXPECT_LE(titled.legend.placement->top + titled.legend.placement->height, titled.plotArea.placement->top) << i;
    }
  }
}

// Active column 259 is channel 255 (channels start after column D), which lies on the page of
// channels 251 to 260; the title gives analysis, sample and page.
TEST_F(Charts, SignalChartOfAPageOfChannelsNamesTheAnalysisAndThePage) {
  build(ProDataType::LaserElementContent, "", 260, {2.0, 2.0});
  run().AnalysisTable(2).sample = "BCR-2G";
  run().ActiveSampNum = 2;
  run().ActiveEleCol = 4 + 255;
  navigation::DrawSignalSelectionPlots();
  EXPECT_EQ(charts()[0].title, "A2 BCR-2G (Channels 251-260 of 260)");
}

// Each pair is the longest analysis in seconds and the time axis span expected for it.
class TimeAxisSpan : public Charts, public ::testing::WithParamInterface<std::pair<double, double>> {};
INSTANTIATE_TEST_SUITE_P(Charts, TimeAxisSpan,
                         ::testing::Values(std::pair{36.0, 40.0}, std::pair{44.0, 50.0}, std::pair{40.0, 40.0},
                                           std::pair{50.0, 60.0}));

// The span is checked twice: from TimeAxisSpan directly and on the drawn chart of a one-analysis
// run.
TEST_P(TimeAxisSpan, OfTheLongestAnalysis) {
  const auto [t, tt] = GetParam();
  EXPECT_EQ(navigation::TimeAxisSpan(t), tt) << t;
  build(ProDataType::LaserElementContent, "", 3, {t});
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 1u);
  EXPECT_EQ(charts()[0].xAxis.maximum, tt) << t;
}

// An inclusion run leaves the time axis maximum unset.
TEST_F(Charts, InclusionAndHfScaleTheirOwnTimeAxis) {
  build(ProDataType::LaserElementContent, "", 3, {30}, "Inclusion");
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 1u);
  EXPECT_FALSE(charts()[0].xAxis.maximum.has_value());
}

// A chart that would pass the file format's series limit shows a page of its
// series, named in its title, that follows the shown analysis or channel; the
// workbook saves.
TEST_F(Charts, LargeChartsArePaged) {
  // 300 one-second analyses put the fourth chart past the series limit, so it shows pages of 250
  // analyses; analysis k reads row 1000 + k of "Report".
  build(ProDataType::LaserIsotopeAge, "", 11, std::vector<double>(300, 1.0));
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 4u);
  sheet::Chart& ree = charts()[3];
  EXPECT_LE(ree.series.size(), sheet::kMaxChartSeries);
  EXPECT_EQ(ree.title, "Analyses 1-250 of 300");
  EXPECT_EQ(ree.series[0].y.ref, "'Report'!$E$1001:$R$1001");
  EXPECT_EQ(ree.series.back().name.ref, "'R.V.'!$L$199");  // the active analysis stays last
  // Analysis 280 lies on the second page: 50 analyses plus the active one's series from "R.V."
  // make 51.
  run().ActiveSampNum = 280;
  navigation::FollowChartPages();
  EXPECT_EQ(ree.title, "Analyses 251-300 of 300");
  EXPECT_EQ(ree.series.size(), 51u);
  EXPECT_EQ(ree.series[0].y.ref, "'Report'!$E$1251:$R$1251");
  EXPECT_EQ(ree.series.back().name.ref, "'R.V.'!$L$199");
  // The process id in the file name keeps test runs from sharing one file; the file is removed
  // after the save.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("peltrix_paged_" + std::to_string(::getpid()) + ".xlsx");
  EXPECT_NO_THROW(sheet::saveWorkbook(*book, file.string(), sheet::FileFormat::Xlsx));
  std::filesystem::remove(file);
}

// A run that fits: no page, every analysis and the row after them.
TEST_F(Charts, LargeChartsOnlyArePaged) {
  // Three analyses fit: three series, one for the row after them, one for the active analysis.
  build(ProDataType::LaserIsotopeAge, "", 11, {1.0, 2.0, 3.0});
  navigation::DrawSignalSelectionPlots();
  EXPECT_EQ(charts()[3].title, "");
  EXPECT_EQ(charts()[3].series.size(), 3u + 1u + 1u);
}

// 260 channels pass the limit, so a page holds 250 channel series plus three others; two-second
// analyses give 20 readings, rows 29 to 48.
TEST_F(Charts, SignalChartOfManyChannelsIsPaged) {
  build(ProDataType::LaserElementContent, "", 260, {2.0});
  run().ActiveEleCol = 5;
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 1u);
  sheet::Chart& c = charts()[0];
  EXPECT_EQ(c.series.size(), 250u + 3u);
  EXPECT_EQ(c.title, "Channels 1-250 of 260");
  EXPECT_EQ(c.series[2].y.ref, "'ForFigure'!$G$29:$G$48");
  // Channel 255 moves to the last page: ten channels plus three series, its first channel 251 in
  // column 255 (IU), the integral after the ten channels.
  run().ActiveEleCol = 4 + 255;
  navigation::FollowChartPages();
  EXPECT_EQ(c.series.size(), 10u + 3u);
  EXPECT_EQ(c.title, "Channels 251-260 of 260");
  EXPECT_EQ(c.series[0].name.ref, "'ForFigure'!$IU$28");
  EXPECT_EQ(c.series[0].x.ref, "'ForFigure'!$D$29:$D$48");
  EXPECT_EQ(c.series[10].name.literal, "Integral");
}

}  // namespace
}  // namespace peltrix::testing
