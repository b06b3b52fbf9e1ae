// The solution settings window: what it reads at load and what each control
// writes into the calculation workbook.
#include <gtest/gtest.h>

#include <memory>

#include "frame/workbook_frame.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "solutionwindow/setting_isfig.h"
#include "tests/support/run_fixture.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::solutionwindow {
namespace {

// Each test starts from the calibrated solution workbook with a three-analysis, two-column run,
// and with the cells the window reads at load seeded: Calculation R3C7 holds the range as a
// fraction (0.05), R.V. R210C2 the oxide value, and Information row 50 columns 8 to 10 the three
// standard boxes.
class SettingWindow : public testing::RunWorkbookTest {
 protected:
  void SetUp() override {
    startRun();
    ui::app().reset();
    // The view is reset here so the later check of the active sheet can only pass if the window
    // switches it.
    frame::spreadsheetView() = frame::SpreadsheetView{};
    openRunWorkbook("S2501_CalibratedData.xlsx", {"Information", "Calculation", "R.V.", "Calibration", "Report"});
    RunState& rs = run();
    rs.DataKind = DataKind::Solution;
    rs.UILanguage = "English";
    rs.AnalysisNum = 3;
    rs.IsotopeNum = 2;
    rs.DataColNum = 2;
    sheetNamed("Information").setValue(50, 8, Variant(50.0));
    sheetNamed("Information").setValue(50, 9, Variant(10.0));
    sheetNamed("Information").setValue(50, 10, Variant(10.0));
    sheetNamed("Calculation").setValue(3, 7, Variant(0.05));
    sheetNamed("R.V.").setValue(210, 2, Variant(0.015));
    // The window is installed before any test calls ShowSettingISFig, so the load handlers read
    // the values seeded above.
    InstallSettingISFig();
  }
  void TearDown() override {
    InstallSettingISFig();
    ui::app().reset();
    RunWorkbookTest::TearDown();
  }
  // Looks up a control of the window by its name; T must be the control's own type.
  template <class T>
  T& ctl(const char* name) {
    return SettingISFig().get<T>(name);
  }
  sheet::Sheet& calc() { return sheetNamed("Calculation"); }
  // The calibration window's chart sheet with the variation chart as the
  // chart step draws it: its second and third series the limit lines.
  void variationChart() {
    // "Chart 1" stands before the variation chart, so the lookup in the first test must pass over
    // it and return "Chart 3". Series 0 gets no label; series 1 and 2 carry the limit labels on
    // point 1.
    sheet::Sheet& s = book->addSheet("CaliFigure");
    sheet::Chart other;
    other.name = "Chart 1";
    sheet::Chart variation;
    variation.name = "Chart 3";  // whatever the locale calls it
    variation.series.resize(3);
    for (auto [k, text] : {std::pair{1, "+5%Err"}, std::pair{2, "-5%Err"}}) {
      sheet::DataLabel l;
      l.point = 1;
      l.text = text;
      variation.series[static_cast<std::size_t>(k)].pointLabels.push_back(l);
    }
    s.decor().charts = {other, variation};
  }
};

TEST_F(SettingWindow, LoadShowsTheWorkbookAndTheRangeRelabelsTheLimitLines) {
  variationChart();
  calc().setValue(13, 7, Variant("Average"));
  ShowSettingISFig();
  // The stored fraction 0.05 is shown as a percentage, "5".
  EXPECT_EQ(ctl<ui::TextBox>("Text1").text(), "5");
  EXPECT_EQ(ctl<ui::TextBox>("Ceoxide").text(), "0.015");
  EXPECT_EQ(ctl<ui::TextBox>("MixedSolSTD").text(), "50");
  EXPECT_EQ(ctl<ui::TextBox>("TGFlow").text(), "");
  // Without the oxide option only the hydroxide box can be edited.
  EXPECT_FALSE(ctl<ui::TextBox>("TGFlow").enabled());
  EXPECT_FALSE(ctl<ui::TextBox>("Ceoxide").enabled());
  EXPECT_TRUE(ctl<ui::TextBox>("HydroxidePro").enabled());
  // The centre line is not read back: "Show linear fit" stands, and a click writes it.
  EXPECT_TRUE(ctl<ui::OptionButton>("linearfit").value());
  EXPECT_FALSE(ctl<ui::OptionButton>("Option1").value());
  EXPECT_FALSE(ctl<ui::OptionButton>("Option2").value());

  // A percentage typed in is stored divided by 100 (10 becomes 0.1), and the limit labels are
  // rewritten with the typed number, "+10%Err" and "-10%Err".
  ctl<ui::TextBox>("Text1").userSet("10");
  EXPECT_EQ(calc().value(3, 7), Variant(0.1));
  const sheet::Chart* chart = findVariationChart(*book);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->name, "Chart 3");
  EXPECT_EQ(chart->series[1].pointLabels[0].text, std::optional<std::string>("+10%Err"));
  EXPECT_EQ(chart->series[2].pointLabels[0].text, std::optional<std::string>("-10%Err"));
  // Text with no leading number is read as 0, as leadingNumber("abc") gives below.
  ctl<ui::TextBox>("Text1").userSet("abc");
  EXPECT_EQ(calc().value(3, 7), Variant(0.0));

  ctl<ui::OptionButton>("averagevalue").userClick();
  EXPECT_EQ(calc().value(13, 7), Variant("Average"));
  ctl<ui::OptionButton>("linearfit").userClick();
  EXPECT_EQ(calc().value(13, 7), Variant("LinearFit"));
  // Check1 toggles Calculation R3C8 between "QC" and the empty string on each click.
  ctl<ui::CheckBox>("Check1").userClick();
  EXPECT_EQ(calc().value(3, 8), Variant("QC"));
  ctl<ui::CheckBox>("Check1").userClick();
  EXPECT_EQ(calc().value(3, 8), Variant(""));
}

TEST_F(SettingWindow, WithoutAVariationChartTheRangeIsStillWritten) {
  ShowSettingISFig();
  ctl<ui::TextBox>("Text1").userSet("7.5");
  EXPECT_EQ(calc().value(3, 7), Variant(0.075));
  // With no variation chart in the book, the lookup returns null and the range is still stored.
  EXPECT_EQ(findVariationChart(*book), nullptr);
}

TEST_F(SettingWindow, ProductionAndConcentrationBoxes) {
  // Turning the oxide option on enables TGFlow, which the first test shows disabled.
  run().OxideCorrOn = 1;
  ShowSettingISFig();
  ASSERT_TRUE(ctl<ui::TextBox>("TGFlow").enabled());
  sheet::Sheet& rv = sheetNamed("R.V.");
  // Only the leading number of the text is stored: "1.05 L/min" gives 1.05, and an empty box gives
  // 0. The boxes map to R.V. column 2, rows 209, 210 and 212.
  ctl<ui::TextBox>("TGFlow").userSet("1.05 L/min");
  EXPECT_EQ(rv.value(209, 2), Variant(1.05));
  ctl<ui::TextBox>("TGFlow").userSet("");
  EXPECT_EQ(rv.value(209, 2), Variant(0.0));
  ctl<ui::TextBox>("Ceoxide").userSet("0.02");
  EXPECT_EQ(rv.value(210, 2), Variant(0.02));
  ctl<ui::TextBox>("HydroxidePro").userSet("5e-4");
  EXPECT_EQ(rv.value(212, 2), Variant(5e-4));
  sheet::Sheet& info = sheetNamed("Information");
  ctl<ui::TextBox>("RockSolSTD").userSet("20");
  EXPECT_EQ(info.value(50, 9), Variant(20.0));
  // Typed text stays text: never a formula.
  ctl<ui::TextBox>("SampleSol").userSet("=1+1");
  EXPECT_EQ(info.value(50, 10), Variant("=1+1"));
  EXPECT_FALSE(info.hasFormula(50, 10));
  // The confirm button makes Calculation visible and sets it as the active sheet of the view.
  ctl<ui::CommandButton>("InputISValue").userClick();
  EXPECT_EQ(calc().visibility(), sheet::Visibility::Visible);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Calculation");
}

TEST_F(SettingWindow, VariationOptionsWriteThePlottedValues) {
  ShowSettingISFig();
  // The sheet is made VeryHidden first, so the check below shows that an option click leaves it
  // merely Hidden.
  calc().setVisibility(sheet::Visibility::VeryHidden);
  ctl<ui::OptionButton>("Option1").userClick();
  EXPECT_EQ(calc().formula(4, 8), "=IF(R3C=\"QC\",IF(RC2=\"ElementQC\",INDEX(RC5:RC6,,R2C),\"\"),INDEX(RC5:RC6,,R2C))");
  // One formula per analysis: with AnalysisNum 3, rows 4 to 6 get it and row 7 stays empty.
  // Option1 indexes columns 5 to 6, which match DataColNum 2.
  EXPECT_EQ(calc().formula(6, 8), calc().formula(4, 8));
  EXPECT_TRUE(calc().formula(7, 8).empty());
  EXPECT_EQ(calc().visibility(), sheet::Visibility::Hidden);
  ctl<ui::OptionButton>("Option2").userClick();
  EXPECT_EQ(calc().formula(4, 8),
            "=IF(R3C=\"QC\",IF(RC2=\"ElementQC\",INDEX(RC9:RC108,,R2C),\"\"),INDEX(RC9:RC108,,R2C))");
  // In a laser run "Content variation" changes nothing.
  run().DataKind = DataKind::Laser;
  // The cell is cleared first, so an empty formula after the click shows that the laser run wrote
  // nothing.
  calc().setValue(4, 8, Variant());
  ctl<ui::OptionButton>("Option1").userClick();
  EXPECT_TRUE(calc().formula(4, 8).empty());
}

TEST_F(SettingWindow, ChineseCaptions) {
  run().UILanguage = "Chinese";
  ShowSettingISFig();
  EXPECT_EQ(SettingISFig().caption(), "内标元素变化图及其他设置");
  EXPECT_EQ(ctl<ui::CommandButton>("InputISValue").caption(), "确认");
  EXPECT_EQ(ctl<ui::Label>("Label8").caption(), "样品溶液");
}

// Reads the longest numeric prefix, skipping leading spaces and taking a sign and an exponent, so
// "-2e-1x" gives -0.2; empty or non-numeric text gives 0.
TEST(VariationRange, LeadingNumber) {
  EXPECT_EQ(leadingNumber("12.5 %"), 12.5);
  EXPECT_EQ(leadingNumber(" 3"), 3);
  EXPECT_EQ(leadingNumber(""), 0);
  EXPECT_EQ(leadingNumber("abc"), 0);
  EXPECT_EQ(leadingNumber("-2e-1x"), -0.2);
}

}  // namespace
}  // namespace peltrix::solutionwindow
