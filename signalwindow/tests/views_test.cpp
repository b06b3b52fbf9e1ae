// The views and sheet menus: the result views of the companion summary, the
// time-resolved, REE-pattern and result views, the page bar, the curve flag,
// the active analysis and the standards on the charts, the sheet menus.
#include <gtest/gtest.h>

#include "shell/captions.h"
#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class Views : public SignalFixture {
 protected:
  ui::Window& openRun(peltrix::ProDataType type = ProDataType::LaserElementContent, const std::string& system = "",
                      int analyses = 3) {
    RunShape shape;
    shape.type = type;
    shape.system = system;
    shape.analyses = analyses;
    build(shape);
    shell::EnglishSharedCaptions();
    return open();
  }
  int scrolled() { return navigation::workbookWindows()["Run1"].scrolledRows; }
};

// Paging the REE patterns on "Figures" moves by the same number of rows both
// ways: one page down and back returns to the same row.
struct PagingCase {
  int analyses, rowsPerPage;
};
class PagingTheReePatterns : public Views, public ::testing::WithParamInterface<PagingCase> {};
INSTANTIATE_TEST_SUITE_P(Views, PagingTheReePatterns,
                         ::testing::Values(PagingCase{10, 1}, PagingCase{14, 1}, PagingCase{30, 3}));

TEST_P(PagingTheReePatterns, Case) {
  const PagingCase c = GetParam();
  SCOPED_TRACE(c.analyses);
  ui::Window& w = openRun(ProDataType::LaserElementContent, "", c.analyses);
  w.menu("REEPattern").choose();
  ASSERT_EQ(frame::spreadsheetView().activeSheet, "Figures");
  auto& page = bar(w, "ChangPage");
  EXPECT_EQ(page.value(), 3);
  EXPECT_FALSE(w.menu("FiltePeak").enabled());
  EXPECT_FALSE(w.menu("RatioAgeError").enabled());
  page.setValue(5);
  const int at5 = scrolled();
  page.setValue(6);
  EXPECT_EQ(scrolled() - at5, 2 * c.rowsPerPage);
  page.setValue(5);
  EXPECT_EQ(scrolled(), at5);
  EXPECT_EQ(run().LastPageValue, 5);
  // The paging changes no analysis.
  EXPECT_EQ(run().ActiveSampNum, 1);
}

TEST_F(Views, PageBarStepsThroughTheAnalysesOnSignalSelection) {
  ui::Window& w = openRun(ProDataType::LaserElementContent, "", 6);
  ASSERT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
  bar(w, "ChangPage").setValue(7);
  EXPECT_EQ(run().ActiveSampNum, 5);
  EXPECT_EQ(w.get<ui::ComboBox>("Analyses").text(), "A5");
  // The switch keeps the bar at the analysis.
  w.get<ui::ComboBox>("Analyses").setListIndex(1);
  EXPECT_EQ(bar(w, "ChangPage").value(), 4);
}

TEST_F(Views, ReePatternFlags) {
  ui::Window& w = openRun(ProDataType::LaserIsotopeAge);
  w.get<ui::ComboBox>("Analyses").setListIndex(1);
  sheetNamed("Report").setValue(1002, 4, Value(1));
  w.menu("REEPattern").choose();
  w.menu("HAnalysisREE").choose();
  EXPECT_TRUE(sheetNamed("Report").value(1002, 4).isEmpty());
  w.menu("SAnalysisREE").choose();
  EXPECT_EQ(sheetNamed("Report").value(1002, 4), Value(1));
  // Another sheet in front: nothing.
  frame::spreadsheetView().activeSheet = "Report";
  w.menu("HAnalysisREE").choose();
  EXPECT_EQ(sheetNamed("Report").value(1002, 4), Value(1));
  // Back to the signals: the menus come back and the page bar shows the analysis.
  w.menu("TRAFigure").choose();
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
  EXPECT_TRUE(w.menu("FiltePeak").enabled());
  EXPECT_TRUE(w.menu("SHActiveAnalysis").enabled());
  EXPECT_TRUE(w.menu("TRAFigure").checked());
  EXPECT_TRUE(w.menu("ShowReport").enabled());
  EXPECT_EQ(bar(w, "ChangPage").value(), 4);
}

// The sheet menus of a fractionation-factor run.
TEST_F(Views, SheetMenus) {
  ui::Window& w = openRun(ProDataType::CalFractFactor);
  ui::MenuItem& calc = w.menu("SHCSheet");
  ui::MenuItem& infoMenu = w.menu("SHISheet");
  ASSERT_TRUE(calc.visible());
  calc.click();
  EXPECT_EQ(sheetNamed("Calculation").visibility(), sheet::Visibility::Visible);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Calculation");
  EXPECT_EQ(calc.caption(), "Hide CALCULATION sheet");
  EXPECT_TRUE(calc.checked());
  infoMenu.choose();
  EXPECT_EQ(calc.caption(), "Show CALCULATION sheet");
  EXPECT_EQ(sheetNamed("Calculation").visibility(), sheet::Visibility::Visible);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Information");
  EXPECT_EQ(infoMenu.caption(), "Hide INFORMATION sheet");
  infoMenu.choose();
  EXPECT_EQ(sheetNamed("Information").visibility(), sheet::Visibility::VeryHidden);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
  calc.click();
  calc.click();
  EXPECT_EQ(sheetNamed("Calculation").visibility(), sheet::Visibility::VeryHidden);
}

// "Results" selects "Report" and changes no visibility.
TEST_F(Views, ResultsSelectsTheReport) {
  ui::Window& e = openRun();
  e.menu("ShowReport").choose();
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Report");
  EXPECT_TRUE(e.menu("ShowReport").checked());
}

// The result views write the view cell and format the companion's columns.
TEST_F(Views, ResultViews) {
  ui::Window& w = openRun(ProDataType::SrIsoRatio, "Sr");
  info().setValue(79, 4, Value(2));
  w.menu("AgeUncertainty").choose();
  EXPECT_EQ(info().value(84, 4), Value("2s age"));
  EXPECT_TRUE(w.menu("AgeUncertainty").checked());
  EXPECT_FALSE(w.menu("Age").checked());
  sheet::Workbook* companion = excel->workbook(run().CompanionWorkbookName);
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->sheetAt(0).decor().numberFormat(5, 4), "0.0_ ");
  w.menu("Ratio").choose();
  EXPECT_EQ(info().value(84, 4), Value("Ratio"));
  EXPECT_EQ(companion->sheetAt(0).decor().numberFormat(5, 6), "0.0000_ ");
  // Down to the summary's last row (C:F), and not a format for every row of the sheet.
  const int last = companion->sheetAt(0).usedRange().row2;
  EXPECT_EQ(companion->sheetAt(0).decor().numberFormat(last, 3), "0.0000_ ");
  EXPECT_EQ(companion->sheetAt(0).decor().numberFormat(last + 1, 3), sheet::SheetDecor::defaultFormat().numberFormat);
}

// A run without a companion writes the cell only.
TEST_F(Views, ResultViewWithoutACompanion) {
  ui::Window& e = openRun();
  e.menu("Age").choose();
  EXPECT_EQ(info().value(84, 4), Value("Age"));
}

TEST_F(Views, CurveFlagAndStandardsAndActiveAnalysis) {
  ui::Window& w = openRun(ProDataType::LaserIsotopeAge);
  auto& shown = w.get<ui::CheckBox>("SHElement");
  shown.setChecked(true);
  shown.setChecked(false);
  EXPECT_EQ(sheetNamed("ForFigure").value(1, 5), Value(""));
  EXPECT_EQ(shown.caption(), "Hidden");
  shown.setChecked(true);
  EXPECT_EQ(sheetNamed("ForFigure").value(1, 5), Value(1));
  EXPECT_EQ(shown.caption(), "Shown");

  const int col = run().DataColNum + 6;
  info().setValue(17, 6, Value("Reported"));
  w.menu("SHIStandards").choose();
  EXPECT_TRUE(info().value(17, 6).isEmpty());
  EXPECT_EQ(sheetNamed("ElementSummary").value(2, col), Value(1));
  EXPECT_EQ(w.menu("SHIStandards").caption(), "Show isotope standards");
  EXPECT_TRUE(w.menu("SHIStandards").checked());
  w.menu("SHIStandards").choose();
  EXPECT_TRUE(sheetNamed("ElementSummary").value(2, col).isEmpty());
  EXPECT_EQ(w.menu("SHIStandards").caption(), "Hide isotope standards");
  w.menu("SHEStandards").choose();
  EXPECT_EQ(sheetNamed("ElementSummary").value(1, col), Value(1));

  // The active analysis off the results and back.
  const int U = static_cast<int>(variantNumber(run().SummaryValueRow));
  const int D = run().DataColNum;
  // No plotted flag: the menu offers to show the analysis.
  ASSERT_EQ(w.menu("SHActiveAnalysis").caption(), "Show active analysis");
  sheetNamed("ElementSummary").setValue(U, 3 + 5, Value(0.0588));
  w.menu("SHActiveAnalysis").choose();
  EXPECT_EQ(sheetNamed("ElementSummary").value(U, D + 10), Value(1));
  EXPECT_TRUE(sheetNamed("ElementSummary").value(U, D + 6).isNumber());
  EXPECT_EQ(w.menu("SHActiveAnalysis").caption(), "Hide active analysis");
  info().setValue(17, 6, Value("Reported"));
  w.menu("SHActiveAnalysis").choose();
  EXPECT_TRUE(sheetNamed("ElementSummary").value(U, D + 10).isEmpty());
  EXPECT_TRUE(info().value(17, 6).isEmpty());
  EXPECT_EQ(w.menu("SHActiveAnalysis").caption(), "Show active analysis");
}

TEST_F(Views, AgeEpsilonHfPlotSwitch) {
  ui::Window& w = openRun(ProDataType::HfIsoRatio, "Hf");
  auto& charts = sheetNamed("SignalSelection").decor().charts;
  charts.resize(4);
  charts[3].placement.left = 600;
  run().ChartObjectIndex(6) = 4;
  ui::MenuItem& menu = w.menu("AgeeHfPlot");
  ASSERT_EQ(menu.caption(), "Plot of measured 176/177Hf ratios vs. reference values");
  menu.choose();
  EXPECT_EQ(charts[3].placement.left, 1600);
  EXPECT_EQ(menu.caption(), "Age-eHf(t) plot");
  menu.choose();
  EXPECT_EQ(charts[3].placement.left, 600);
  EXPECT_EQ(menu.caption(), "Plot of measured 176/177Hf ratios vs. reference values");
}

}  // namespace
}  // namespace peltrix::testing
