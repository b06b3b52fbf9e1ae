// The plots of "Report" data on "SignalSelection": which rows and columns the
// series of the sequence plot and of the age-εHf(t) plot read, their looks,
// and their place in the chart grid.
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

namespace peltrix::testing {
namespace {

using sheet::Value;

class ReportPlots : public ::testing::Test {
 protected:
  // Resets the shared services, navigation hooks and spreadsheet view before a new application is
  // made, so no state from an earlier test reaches the charts drawn here.
  void SetUp() override {
    resetServices();
    navigation::resetNavigationHooks();
    frame::spreadsheetView() = frame::SpreadsheetView{};
    excel = std::make_unique<sheet::Application>();
  }

  // Makes workbook "Run1" with the six sheets the plots read and wires it into the run state.
  // IstopeRatioParameterInit is called after the type and system are set, so RatioNum can be
  // asserted against the case. BlockOffset is analyses + 4; for 20 analyses that is 24.
  void build(peltrix::ProDataType type, const std::string& system, int analyses) {
    RunState& r = run();
    book = &excel->addWorkbook("Run1");
    for (const char* s : {"Information", "SignalSelection", "ForFigure", "ElementSummary", "R.V.", "Report"})
      book->addSheet(s);
    r.ExcelApp = excel.get();
    r.ExcelBook = book;
    r.WorkbookName = "Run1";
    r.ProDataType = type;
    // A system name that kindNamed does not know makes value() fail here instead of later in a
    // drawing call.
    r.IsotopeSystem = kindNamed<IsotopeSystem>(system).value();
    frame::IstopeRatioParameterInit();
    r.AnalysisNum = analyses;
    r.BlockOffset = analyses + 4;
    r.ChartWidth = 300.0;
    r.ChartHeight = 280;
    // These bounds come back as the sequence plot's y-axis minimum and maximum.
    r.ChartScaleMin = 0.703;
    r.ChartScaleMax = 0.712;
    // The signal and ratio charts drawn before.
    charts().resize(2);
  }
  // Reads through book, so it is valid only after build has run.
  std::vector<sheet::Chart>& charts() { return book->sheet("SignalSelection")->decor().charts; }

  std::unique_ptr<sheet::Application> excel;
  sheet::Workbook* book = nullptr;
};

struct SequenceCase {
  peltrix::ProDataType type;
  const char* system;
  int ratios;        // RatioNum of the type
  // For Sr, R = 3 gives column 11, which is K; for Li, R = 1 gives column 7, which is G.
  const char* ref;   // the "Ref" column letter (5 + 2R)
};
class SequencePlot : public ReportPlots, public ::testing::WithParamInterface<SequenceCase> {};
INSTANTIATE_TEST_SUITE_P(ReportPlots, SequencePlot,
                         ::testing::Values(SequenceCase{ProDataType::SrIsoRatio, "Sr", 3, "K"},
                                           SequenceCase{ProDataType::LiIsoRatio, "Li", 1, "G"}));

TEST_P(SequencePlot, Series) {
  const SequenceCase& c = GetParam();
  SCOPED_TRACE(kindText(c.type));
  build(c.type, c.system, 20);
  ASSERT_EQ(run().RatioNum, c.ratios);
  navigation::DrawReportSequencePlot();
  // The two charts made in build plus the new plot give three, and ChartObjectIndex(5) holds that
  // count.
  ASSERT_EQ(charts().size(), 3u);
  EXPECT_EQ(run().ChartObjectIndex(5), 3);
  const sheet::Chart& p = charts()[2];
  EXPECT_EQ(p.type, sheet::ChartType::LineMarkers);
  ASSERT_EQ(p.series.size(), 3u);
  EXPECT_EQ(p.series[0].name.literal, "Sample");
  // With 20 analyses the sample series spans rows 3 to 22, which is analyses + 2 rows deep.
  EXPECT_EQ(p.series[0].x.ref, "Report!$C$3:$C$22");
  EXPECT_EQ(p.series[0].y.ref, "Report!$E$3:$E$22");
  // Plus error bars come from column F, the one after the values in E.
  EXPECT_EQ(p.series[0].yErrorBars->plus.ref, "Report!$F$3:$F$22");
  EXPECT_EQ(p.series[0].yErrorBars->type, sheet::ErrorBarType::Custom);
  EXPECT_EQ(p.series[0].line.color, 5);
  EXPECT_EQ(p.series[1].name.literal, "Standard");
  EXPECT_EQ(p.series[1].y.ref, std::string("Report!$") + c.ref + "$3:$" + c.ref + "$22");
  EXPECT_EQ(p.series[1].line.style, sheet::LineStyle::None);
  EXPECT_EQ(p.series[1].marker.foreground, 3);
  EXPECT_EQ(p.series[2].name.ref, "Information!$D$80");
  // The Information rows run from 101 to 100 + analyses, here 120.
  EXPECT_EQ(p.series[2].x.ref, "Information!$B$101:$B$120");
  EXPECT_EQ(p.series[2].y.ref, "Information!$AB$101:$AB$120");
  EXPECT_EQ(p.series[2].marker.style, sheet::MarkerStyle::Plus);
  EXPECT_EQ(p.series[2].marker.size, 20);
  EXPECT_EQ(p.yAxis.minimum, 0.703);
  EXPECT_EQ(p.yAxis.maximum, 0.712);
  EXPECT_EQ(p.xAxis.tickLabelSpacing, 1);
  EXPECT_EQ(p.legend.position, sheet::LegendPosition::Top);
}

// With more than 40 analyses every second label.
TEST_F(ReportPlots, SequencePlotOfMoreThan40AnalysesLabelsEverySecond) {
  // At 41 analyses the x-axis spacing becomes 2; the next test holds 40 at 1, so 40 is the last
  // count with every label.
  build(ProDataType::SrIsoRatio, "Sr", 41);
  navigation::DrawReportSequencePlot();
  EXPECT_EQ(charts()[2].xAxis.tickLabelSpacing, 2);
}

TEST_F(ReportPlots, SequencePlotOf40AnalysesLabelsEveryOne) {
  build(ProDataType::SrIsoRatio, "Sr", 40);
  navigation::DrawReportSequencePlot();
  EXPECT_EQ(charts()[2].xAxis.tickLabelSpacing, 1);
}

TEST_F(ReportPlots, EpsilonHfPlotSeries) {
  build(ProDataType::HfIsoRatio, "Hf", 20);  // BlockOffset 24
  // The sequence plot is drawn first, so the εHf plot lands fourth and ChartObjectIndex(6) reads
  // 4.
  navigation::DrawReportSequencePlot();
  navigation::DrawEpsilonHfPlot();
  ASSERT_EQ(charts().size(), 4u);
  EXPECT_EQ(run().ChartObjectIndex(6), 4);
  const sheet::Chart& p = charts()[3];
  EXPECT_EQ(p.type, sheet::ChartType::XYScatter);
  ASSERT_EQ(p.series.size(), 5u);
  // The analyses: rows 3 to 24 of columns R, U and V.
  EXPECT_EQ(p.series[0].x.ref, "Report!$R$3:$R$24");
  EXPECT_EQ(p.series[0].y.ref, "Report!$U$3:$U$24");
  EXPECT_EQ(p.series[0].yErrorBars->plus.ref, "Report!$V$3:$V$24");
  EXPECT_EQ(p.series[0].yErrorBars->line.color, 3);
  // The reference lines, rows 27 to 30.
  EXPECT_EQ(p.series[1].x.ref, "Report!$F$27:$F$30");
  EXPECT_EQ(p.series[1].y.ref, "Report!$J$27:$J$30");
  EXPECT_EQ(p.series[1].marker.style, sheet::MarkerStyle::None);
  // The active analysis, row 32.
  EXPECT_EQ(p.series[2].name.ref, "Report!$B$32");
  EXPECT_EQ(p.series[2].x.ref, "Report!$R$32");
  EXPECT_EQ(p.series[2].y.ref, "Report!$U$32");
  EXPECT_EQ(p.series[2].yErrorBars->plus.ref, "Report!$V$32");
  EXPECT_EQ(p.series[2].marker.style, sheet::MarkerStyle::Circle);
  // The labels "DM" and "BCC", rows 27 and 28.
  EXPECT_EQ(p.series[3].name.ref, "Report!$L$27");
  EXPECT_EQ(p.series[3].x.ref, "Report!$M$27");
  EXPECT_EQ(p.series[4].y.ref, "Report!$N$28");
  ASSERT_TRUE(p.series[4].labels.has_value());
  EXPECT_TRUE(p.series[4].labels->showSeriesName);
  EXPECT_FALSE(p.series[4].labels->showValue);
  EXPECT_FALSE(p.legend.visible);
  EXPECT_EQ(p.xAxis.title, "Age (Ma)");
  EXPECT_EQ(p.yAxis.title, "eHf(t)");
}

// The whole drawing of an Hf run: four charts, the two plots in the third cell.
TEST_F(ReportPlots, HfRunDrawsFourChartsTheLastTwoInOneCell) {
  build(ProDataType::HfIsoRatio, "Hf", 6);
  // The charts left by build are removed, so all four charts come from DrawSignalSelectionPlots
  // alone.
  charts().clear();
  RunState& r = run();
  r.IsotopeNum = 6;
  r.DataColNum = 9;
  r.FFNum = 2;
  r.HeaderRow = 28;
  r.FirstDataRow = 29;
  r.SummaryValueRow = 20;
  r.SummaryUncertRow = 40;
  r.DataRowCount = 100;
  // Six analysis sheets, each with 100 data rows in column 4 (rows 29 to 128, values 0.1 to 10),
  // the value 100 in cell (18, 1), and a name in the analysis table.
  for (int i = 1; i <= 6; ++i) {
    sheet::Sheet& s = book->addSheet("A" + std::to_string(i));
    for (int k = 1; k <= 100; ++k) s.setValue(28 + k, 4, Value(0.1 * k));
    s.setValue(18, 1, Value(100));
    r.AnalysisTable(static_cast<std::size_t>(i)).name = "A" + std::to_string(i);
  }
  // The view size is set here because the chart grid is laid out within this window.
  frame::spreadsheetView().windowWidth = 930;
  frame::spreadsheetView().windowHeight = 600;
  navigation::DrawSignalSelectionPlots();
  ASSERT_EQ(charts().size(), 4u);
  const double W = r.ChartWidth;
  // The third and fourth charts share the left edge 2W, that of the third cell.
  EXPECT_DOUBLE_EQ(charts()[2].placement.left, 2 * W);
  EXPECT_DOUBLE_EQ(charts()[3].placement.left, 2 * W);
  // Information row 90, columns 4 to 9, must read 1, 2, 0, 0, 3, 4; for example column 8 takes
  // index 4, which holds 3.
  for (int c = 4; c <= 9; ++c)
    EXPECT_EQ(book->sheet("Information")->value(90, c), Value(std::vector<int>{1, 2, 0, 0, 3, 4}[c - 4]));
}

}  // namespace
}  // namespace peltrix::testing
