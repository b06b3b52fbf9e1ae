// The axes of the ratio chart and of the sequence plot at a switch, the
// concordia age labels, and the active analysis taken off the results and
// put back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class Rescale : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices();
    navigation::resetNavigationHooks();
    ui::app().reset();
    frame::spreadsheetView() = frame::SpreadsheetView{};
    excel = std::make_unique<sheet::Application>();
  }
  void TearDown() override {
    window.reset();
    ui::app().reset();
  }

  // Two analyses; K + 5 = column 10 holds the ratio chart's bounds.
  void build(peltrix::ProDataType type, const std::string& system) {
    RunState& r = run();
    book = &excel->addWorkbook("Run1");
    for (const char* s : {"Information", "SignalSelection", "ElementSummary", "R.V.", "Report", "A1", "A2"})
      book->addSheet(s);
    r.ExcelApp = excel.get();
    r.ExcelBook = book;
    r.WorkbookName = "Run1";
    r.ProDataType = type;
    r.IsotopeSystem = kindNamed<IsotopeSystem>(system).value();
    frame::IstopeRatioParameterInit();
    r.IsotopeNum = 3;
    r.DataColNum = 5;
    r.FFNum = 0;
    r.AnalysisNum = 2;
    r.SummaryValueRow = 20;
    r.SummaryUncertRow = 30;
    r.AnalysisTable(1).name = "A1";
    r.AnalysisTable(2).name = "A2";
    r.ActiveSampNum = 1;
    r.Captions[Caption::AgeEHfPlot] = "Age-eHf(t) plot";
    r.Captions[Caption::HfRatioPlot] = "Plot of measured 176/177Hf ratios vs. reference values";
    charts().resize(5);
    r.ChartObjectIndex(2) = 2;
    r.ChartObjectIndex(3) = 3;
    r.ChartObjectIndex(5) = 4;
  }
  std::vector<sheet::Chart>& charts() { return book->sheet("SignalSelection")->decor().charts; }
  sheet::Sheet& sheetNamed(const char* n) { return *book->sheet(n); }
  // The signal window's Hf plot menu with the given caption.
  void plotMenu(const std::string& caption) {
    window = std::make_unique<ui::Window>("ChooseIntegral");
    window->setDesign([caption](ui::Window& w) { w.addMenu("ShowTF", "Display").add("AgeeHfPlot", caption); });
    window->load();
  }

  std::unique_ptr<sheet::Application> excel;
  sheet::Workbook* book = nullptr;
  std::unique_ptr<ui::Window> window;
};

TEST_F(Rescale, RatioChartBoundsAreCutToEightDecimals) {
  build(ProDataType::SrIsoRatio, "Sr");
  sheetNamed("A1").setValue(1, 10, Value(0.123456789));
  sheetNamed("A1").setValue(2, 10, Value(-0.000000015));
  navigation::RescaleSignalCharts();
  EXPECT_EQ(run().ChartScaleMin, 0.12345678);
  EXPECT_EQ(run().ChartScaleMax, -0.00000002);
  EXPECT_EQ(charts()[1].yAxis.minimum, 0.12345678);
  EXPECT_EQ(charts()[1].yAxis.crosses, sheet::AxisCrosses::Minimum);

  // Cells equal to the stored bounds leave the chart as it is.
  sheetNamed("A2").setValue(1, 10, Value(0.7));
  sheetNamed("A2").setValue(2, 10, Value(0.71));
  run().ActiveSampNum = 2;
  navigation::RescaleSignalCharts();
  ASSERT_EQ(charts()[1].yAxis.maximum, 0.71);
  charts()[1].yAxis.maximum = 5.0;  // a mark: untouched by the next call
  navigation::RescaleSignalCharts();
  EXPECT_EQ(charts()[1].yAxis.maximum, 5.0);
}

// The sequence plot of an Hf run: rescaled from "Report" only while it lies in
// front; bounds to 3 decimals; an empty cell keeps the last bounds.
TEST_F(Rescale, SequencePlotOfAnHfRun) {
  build(ProDataType::HfIsoRatio, "Hf");
  ASSERT_EQ(run().PlotLowFactor, 0.995);
  sheetNamed("Report").setValue(3, 5, Value(0.282134));
  plotMenu("Plot of measured 176/177Hf ratios vs. reference values");  // the εHf(t) plot in front
  navigation::RescaleSignalCharts();
  EXPECT_FALSE(charts()[3].yAxis.minimum.has_value());
  window->menu("AgeeHfPlot").setCaption("Age-eHf(t) plot");
  navigation::RescaleSignalCharts();
  EXPECT_EQ(charts()[3].yAxis.minimum, 0.281);
  EXPECT_EQ(charts()[3].yAxis.maximum, 0.284);
  EXPECT_NEAR(*charts()[3].yAxis.majorUnit, 0.0006, 1e-15);
  // An analysis without a result keeps the bounds of the one before.
  run().ActiveSampNum = 2;
  charts()[3].yAxis.minimum.reset();
  navigation::RescaleSignalCharts();
  EXPECT_EQ(charts()[3].yAxis.minimum, 0.281);
}

TEST_F(Rescale, SequenceBoundsBeforeAnyResult) {
  build(ProDataType::SrIsoRatio, "Sr");
  navigation::RescaleSignalCharts();
  EXPECT_FALSE(charts()[3].yAxis.minimum.has_value());
  EXPECT_EQ(charts()[3].yAxis.maximum, 0.0);
}

TEST_F(Rescale, UPbRunsLeaveTheSequenceAlone) {
  build(ProDataType::LaserIsotopeAge, "");
  sheetNamed("Report").setValue(3, 5, Value(0.5));
  navigation::RescaleSignalCharts();
  EXPECT_FALSE(charts()[3].yAxis.maximum.has_value());
}

TEST_F(Rescale, ConcordiaLabelsOnlyWhenTheEndMarksMove) {
  build(ProDataType::LaserIsotopeAge, "");
  sheet::Sheet& rv = sheetNamed("R.V.");
  for (int i = 0; i <= 10; ++i) rv.setValue(199 + i, 4, Value(100.0 * i));
  charts()[2].series.resize(4);
  navigation::UpdateConcordiaAgeLabels();
  ASSERT_EQ(charts()[2].series[3].pointLabels.size(), 10u);
  EXPECT_EQ(*charts()[2].series[3].pointLabels[4].text, "500");
  EXPECT_EQ(run().LastConcordiaD209, Value(1000.0));
  EXPECT_EQ(run().LastConcordiaD199, 0);
  // Marks changed between the ends: nothing is rewritten.
  rv.setValue(204, 4, Value(555.0));
  navigation::UpdateConcordiaAgeLabels();
  EXPECT_EQ(*charts()[2].series[3].pointLabels[4].text, "500");
  // The last mark moved: every label follows.
  rv.setValue(209, 4, Value(1200.0));
  navigation::UpdateConcordiaAgeLabels();
  EXPECT_EQ(*charts()[2].series[3].pointLabels[4].text, "555");
  EXPECT_EQ(*charts()[2].series[3].pointLabels[9].text, "1200");
}

TEST_F(Rescale, TheActiveAnalysisOffTheResultsAndBack) {
  build(ProDataType::LaserIsotopeAge, "");
  sheet::Sheet& es = sheetNamed("ElementSummary");
  sheet::Sheet& info = sheetNamed("Information");
  es.setValue(20, 15, Value(1));  // the shown flag, column D + 10
  es.setValue(20, 8, Value("x"));  // a 207Pb/206Pb ratio that is no number
  info.setValue(17, 6, Value("Reported"));
  // On "Figures" only the pattern flag changes.
  frame::spreadsheetView().activeSheet = "Figures";
  sheetNamed("Report").setValue(1001, 4, Value(1));
  navigation::HideActiveAnalysis();
  EXPECT_TRUE(sheetNamed("Report").value(1001, 4).isEmpty());
  EXPECT_EQ(es.value(20, 15), Value(1));
  EXPECT_EQ(info.value(17, 6), Value("Reported"));
  navigation::ShowActiveAnalysis();
  EXPECT_EQ(sheetNamed("Report").value(1001, 4), Value(1));
  // The normalised data of a run whose results reach beyond row 997 stand below
  // them (here from row 1523, their caption in A1525): the flag there changes.
  sheetNamed("Report").setValue(1525, 1, Value("Normalized Data For Figures"));
  sheetNamed("Report").setValue(1526, 4, Value(1));
  navigation::HideActiveAnalysis();
  EXPECT_TRUE(sheetNamed("Report").value(1526, 4).isEmpty());
  EXPECT_EQ(sheetNamed("Report").value(1001, 4), Value(1)) << "a result row, not the analysis' flag";
  navigation::ShowActiveAnalysis();
  EXPECT_EQ(sheetNamed("Report").value(1526, 4), Value(1));
  // Elsewhere: off the U-Th-Pb results and back; F17 stays empty.
  frame::spreadsheetView().activeSheet = "SignalSelection";
  navigation::HideActiveAnalysis();
  EXPECT_TRUE(es.value(20, 15).isEmpty());
  EXPECT_TRUE(info.value(17, 6).isEmpty());
  navigation::ShowActiveAnalysis();
  EXPECT_EQ(es.value(20, 15), Value(1));
  EXPECT_TRUE(es.value(20, 11).isEmpty());  // a ratio that cannot be dated: an empty age
  EXPECT_TRUE(info.value(17, 6).isEmpty());
}

}  // namespace
}  // namespace peltrix::testing
