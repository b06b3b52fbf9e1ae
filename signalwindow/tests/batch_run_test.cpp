// End to end: the generated sample batch runs through the program's windows
// and ends in the signal selection window; moving the signal interval of one
// analysis with the bars recalculates its signal mean and contents; closing
// with Yes saves the result.
#include <gtest/gtest.h>

#include <cmath>

#include "app/tests/run_fixture.h"
#include "frame/cell_map.h"
#include "navigation/navigation.h"
#include "signalwindow/choose_integral.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class SignalWindowRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    navigation::resetNavigationHooks();
    signalwindow::InstallSignalSelectionWindow();
    // The driver's step for the charts, as the program wires it.
    for (app::LaserRunStep& s : app::laserRunSteps())
      if (s.name == "DrawSignalSelectionPlots") s.call = [] { navigation::DrawSignalSelectionPlots(); };
    batch_ = generate(12);
  }
  void TearDown() override {
    signalwindow::InstallSignalSelectionWindow();
    RunTest::TearDown();
  }
  // An unknown whose content stands in "Report" (row 4 + analysis, column E).
  int unknown() const {
    for (std::size_t a = 0; a < batch_.analyses.size(); ++a)
      if (batch_.analyses[a].role == "Unknown" && sheetOf("Report").value(5 + static_cast<int>(a), 5).isNumber())
        return static_cast<int>(a) + 1;
    return 0;
  }
  // Mean of channel column c over the readings first..last (inclusive).
  static double mean(sheet::Sheet& s, int c, int first, int last) {
    const int H = run().HeaderRow;
    double sum = 0;
    for (int k = first; k <= last; ++k) sum += s.value(H + k, c).number();
    return sum / (last - first + 1);
  }
  samplegen::Batch batch_;
};

TEST_F(SignalWindowRun, MovingTheSignalRecalculatesThatAnalysisAndYesSaves) {
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  ui::Window& w = signalwindow::ChooseIntegral();
  ASSERT_TRUE(w.visible());
  EXPECT_FALSE(shell::WelcomeF().visible());
  EXPECT_EQ(sheetOf("Information").value(90, 4), Value(1));
  ASSERT_EQ(sheetOf("SignalSelection").decor().charts.size(), 1u);

  const int a = unknown();
  ASSERT_GT(a, 0);
  const std::string name = run().AnalysisTable(static_cast<std::size_t>(a)).name;
  ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + name + "\"\n"), -1);
  // A fresh configuration: the Chinese interface names the window in Chinese.
  EXPECT_EQ(w.caption(), "时间分辨分析信号选择 - " + run().AnalysisTable(static_cast<std::size_t>(a)).sample);
  sheet::Sheet& s = sheetOf(name.c_str());
  sheet::Sheet& report = sheetOf("Report");
  const int other = a == 1 ? 2 : 1;
  const Variant otherBefore = report.value(4 + other, 5);
  const Variant contentBefore = report.value(4 + a, 5);
  const double signalBefore = s.value(2, 5).number();

  // Later start, by the bars: the window is the one the analyst moves.
  // A later start that keeps the fixed window inside the analysis' readings.
  const int start0 = w.get<ui::ScrollBar>("SignalStart").value();
  const int length = static_cast<int>(s.value(17, 3).number()) - start0;
  const int readings = static_cast<int>(s.value(18, 1).number());
  const int newStart = std::min(start0 + 5, readings - length);
  ASSERT_NE(newStart, start0);
  ASSERT_GT(newStart, static_cast<int>(s.value(15, 3).number()));
  ASSERT_EQ(script("set ChooseIntegral.SignalStart " + std::to_string(newStart) + "\n"), -1);
  EXPECT_EQ(s.value(16, 3), Value(newStart));
  const int sigS = static_cast<int>(s.value(16, 3).number()), sigE = static_cast<int>(s.value(17, 3).number());
  const int bgS = static_cast<int>(s.value(14, 3).number()), bgE = static_cast<int>(s.value(15, 3).number());
  const double direct = mean(s, 5, sigS, sigE) - mean(s, 5, bgS, bgE);
  EXPECT_NEAR(s.value(2, 5).number(), direct, 1e-9 * std::fabs(direct));
  EXPECT_NE(s.value(2, 5).number(), signalBefore);
  ASSERT_TRUE(report.value(4 + a, 5).isNumber());
  EXPECT_NE(report.value(4 + a, 5), contentBefore);
  EXPECT_EQ(report.value(4 + other, 5), otherBefore);
  EXPECT_EQ(run().ExcelApp->calculation(), sheet::CalcMode::Automatic);

  // "Reset integrate interval" proposes the interval again; the bars stay.
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > ResetIntervalInterval\n"), -1);
  EXPECT_EQ(s.value(16, 3), Value(start0));
  EXPECT_EQ(w.get<ui::ScrollBar>("SignalStart").value(), newStart);

  const fs::path saved = laserOut() / (run().RunName + "_DataSummary.xlsx");
  EXPECT_EQ(script("answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n"), 0);
  EXPECT_TRUE(fs::exists(saved));
}

// Personalised integration: a window the analyst shortens by hand says so in
// its note, which "Information" column P carries to the comments of "Report";
// "Reset integrate interval" brings the proposed window back, with its note.
TEST_F(SignalWindowRun, PersonalisedWindowSetByHandSaysSoAndResetBringsTheProposalBack) {
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  const int a = unknown();
  ASSERT_GT(a, 0);
  const std::string name = run().AnalysisTable(static_cast<std::size_t>(a)).name;
  sheet::Sheet& s = sheetOf(name.c_str());
  ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + name + "\"\n"
                   "answer Yes \"Using personalized integrate time?\"\n"
                   "menu ChooseIntegral mainmenu > FixedInteTime\n"),
            -1);
  const Value start0 = s.value(16, 3), end0 = s.value(17, 3);
  const std::string note0 = s.text(18, 4);
  EXPECT_EQ(note0.find("set by the analyst"), std::string::npos) << note0;
  // Half the ablation (from the proposed start B14 to its end C18).
  const int ablation = static_cast<int>(s.value(18, 3).number() - s.value(14, 2).number()) + 1;
  const int newEnd = static_cast<int>(start0.number()) + ablation / 2;
  ASSERT_LT(newEnd, static_cast<int>(end0.number()));
  ASSERT_EQ(script("set ChooseIntegral.SignalEnd " + std::to_string(newEnd) + "\n"), -1);
  EXPECT_EQ(s.value(17, 3), Value(newEnd));
  const std::string note = s.text(18, 4);
  EXPECT_EQ(note.rfind("Window ", 0), 0u) << note;
  EXPECT_NE(note.find("-s ablation (set by the analyst)"), std::string::npos) << note;
  EXPECT_EQ(sheetOf("Information").text(100 + a, frame::analysis_columns::kWindowNote), note);

  ASSERT_EQ(script("menu ChooseIntegral mainmenu > ResetIntervalInterval\n"), -1);
  EXPECT_EQ(s.value(16, 3), start0);
  EXPECT_EQ(s.value(17, 3), end0);
  EXPECT_TRUE(s.hasFormula(17, 2));
  EXPECT_EQ(s.text(18, 4), note0);
}

// "Save the calculated data" saves while the work goes on; a save that fails
// is reported and the window stays open; the next save succeeds.
TEST_F(SignalWindowRun, SavingWhileWorking) {
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  const fs::path saved = laserOut() / (run().RunName + "_DataSummary.xlsx");
  fs::remove_all(laserOut());
  ASSERT_EQ(script("answer OK\nmenu ChooseIntegral SaveExport > SaveCalData\n"), -1);
  ASSERT_FALSE(shownPrompts().empty());
  EXPECT_NE(shownPrompts().back().find("The results could not be saved"), std::string::npos) << shownPrompts().back();
  EXPECT_TRUE(signalwindow::ChooseIntegral().visible());
  fs::create_directories(laserOut());
  ASSERT_EQ(script("menu ChooseIntegral SaveExport > SaveCalData\n"), -1);
  EXPECT_TRUE(fs::exists(saved));
  // The work goes on, and the next save goes to the same file.
  ASSERT_EQ(script("set ChooseIntegral.Comments \"after the first save\"\n"
                   "menu ChooseIntegral SaveExport > SaveCalData\n"),
            -1);
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  EXPECT_EQ(wb.sheet("Information")->value(101, 13), Value("after the first save"));
}

// The curve box of the chosen element draws its curve as its caption says:
// ticked and "Shown", the signal chart's series of the element carries its
// readings; cleared and "Hidden", the series is empty. The saved result's
// chart reads the same.
TEST_F(SignalWindowRun, TheCurveBoxDrawsAsItsCaptionSays) {
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  // The numbers the chart's series of the element shows, and how many.
  const auto drawn = [](sheet::Workbook& book, const std::string& element) {
    sheet::Sheet& s = *book.sheet("SignalSelection");
    int points = -1;
    for (const sheet::Chart& c : s.decor().charts)
      for (const sheet::ChartSeries& series : c.series) {
        if (series.name.ref.empty()) continue;
        const auto name = sheet::chartReferenceValues(book, &s, series.name.ref);
        if (name.size() != 1 || !name[0].isText() || name[0].text() != element) continue;
        points = 0;
        for (const Value& v : sheet::chartReferenceValues(book, &s, series.y.ref)) points += v.isNumber();
      }
    return points;
  };
  sheet::Workbook& book = *run().ExcelBook;
  ASSERT_EQ(script("pick ChooseIntegral.ElementList Zn66\n"
                   "check ChooseIntegral.SHElement 1\ncheck ChooseIntegral.SHElement.Caption Shown\n"),
            -1);
  EXPECT_GT(drawn(book, "Zn66"), 20);
  ASSERT_EQ(script("click ChooseIntegral.SHElement\ncheck ChooseIntegral.SHElement.Caption Hidden\n"), -1);
  EXPECT_EQ(drawn(book, "Zn66"), 0);
  EXPECT_GT(drawn(book, "Si29"), 20);
  // Another element and back: the box shows Zn66's state again.
  ASSERT_EQ(script("pick ChooseIntegral.ElementList Si29\ncheck ChooseIntegral.SHElement 1\n"
                   "pick ChooseIntegral.ElementList Zn66\ncheck ChooseIntegral.SHElement 0\n"
                   "menu ChooseIntegral SaveExport > SaveCalData\n"),
            -1);
  sheet::Application reader;
  sheet::Workbook& saved =
      sheet::openWorkbook(reader, (laserOut() / (run().RunName + "_DataSummary.xlsx")).string());
  EXPECT_EQ(drawn(saved, "Zn66"), 0);
  EXPECT_GT(drawn(saved, "Si29"), 20);
  ASSERT_EQ(script("click ChooseIntegral.SHElement\ncheck ChooseIntegral.SHElement.Caption Shown\n"), -1);
  EXPECT_GT(drawn(book, "Zn66"), 20);
}

}  // namespace
}  // namespace peltrix::testing
