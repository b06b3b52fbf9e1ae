// An on-line run: only the first analysis is imported at the start; "Load
// Data" brings in the raw file of the analysis shown, reports a malformed file
// and leaves the program open, and is usable until the file is in.
#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/run_fixture.h"
#include "navigation/navigation.h"
#include "signalwindow/choose_integral.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class OnlineRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    navigation::resetNavigationHooks();
    signalwindow::InstallSignalSelectionWindow();
    batch_ = generate(8);
  }
  void TearDown() override {
    signalwindow::InstallSignalSelectionWindow();
    RunTest::TearDown();
  }
  samplegen::Batch batch_;
};

TEST_F(OnlineRun, LoadDataBringsInOneAnalysisAtATime) {
  ASSERT_EQ(start(), -1);
  std::string choices = laserRunChoices();
  // On-line: the start-up window's menu, then the same choices.
  const std::string online = "answer Yes \"Please ensure that you have made a complete analysis list!\"\n"
                             "menu WelcomeF MainFun > CalRawDataontime\n";
  choices.replace(0, choices.find('\n') + 1, online);
  ASSERT_EQ(script(choices + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  ui::Window& w = signalwindow::ChooseIntegral();
  ASSERT_EQ(run().OnlineMode, 1);
  EXPECT_TRUE(w.control("LoadOneNewData").visible());

  const std::string second = run().AnalysisTable(2).name;
  sheet::Sheet& s = sheetOf(second.c_str());
  ASSERT_FALSE(s.value(run().FirstDataRow, 4).isNumber());
  ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + second + "\"\n"), -1);
  EXPECT_TRUE(w.control("LoadOneNewData").enabled());

  // A malformed file is reported; nothing is imported and the button stays.
  const fs::path file = raw_ / (second + ".D") / (second + ".csv");
  std::string good;
  {
    std::ifstream in(file);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(file) << "this is,not,a data file\n";
  ASSERT_EQ(script("answer OK \"Datafile of " + second + " could be wrong!\"\nclick ChooseIntegral.LoadOneNewData\n"), -1);
  EXPECT_TRUE(w.visible());
  EXPECT_TRUE(w.control("LoadOneNewData").enabled());
  EXPECT_FALSE(s.value(run().FirstDataRow, 4).isNumber());

  // The real file: its readings and statistics are in, and the button is off.
  std::ofstream(file) << good;
  ASSERT_EQ(script("click ChooseIntegral.LoadOneNewData\n"), -1);
  EXPECT_TRUE(s.value(run().FirstDataRow, 4).isNumber());
  EXPECT_TRUE(s.value(2, 5).isNumber());
  // The second analysis is a reference material: it keeps its mark, and its
  // Fe2+/total Fe stays that of an off-line run's reference material.
  ASSERT_EQ(batch_.analyses[1].role, "ExternalStandard");
  EXPECT_EQ(sheetOf("Information").value(102, 3), Value("EleSTD"));
  EXPECT_EQ(sheetOf("Information").value(102, 7), Value(0.5));
  // The analyses not loaded yet are not "Ready".
  for (int a = 3; a <= static_cast<int>(batch_.analyses.size()); ++a)
    EXPECT_NE(sheetOf("Information").value(100 + a, 3), Value("Ready")) << a;
  EXPECT_FALSE(w.control("LoadOneNewData").enabled());
  EXPECT_EQ(s.visibility(), sheet::Visibility::Hidden);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
  // The bars follow the new analysis.
  EXPECT_EQ(w.get<ui::ScrollBar>("SignalEnd").value(), static_cast<int>(s.value(17, 3).number()));

  // A file that is missing: "No data was found".
  const std::string third = run().AnalysisTable(3).name;
  fs::remove_all(raw_ / (third + ".D"));
  ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + third + "\"\nanswer OK \"No data was found for " + third +
                   "!\"\nclick ChooseIntegral.LoadOneNewData\n"),
            -1);
  EXPECT_TRUE(w.control("LoadOneNewData").enabled());

  // A value written with its minus after the digits (line 15, the eleventh
  // reading): named with the file and the line, as the import names it; No
  // loads nothing, Yes leaves that value out (its cell empty, the reading's
  // other channels kept, the twelfth reading after it).
  {
    const std::string fourth = run().AnalysisTable(4).name;
    sheet::Sheet& s = sheetOf(fourth.c_str());
    const fs::path file = raw_ / (fourth + ".D") / (fourth + ".csv");
    std::string good;
    {
      std::ifstream in(file);
      good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + fourth + "\"\n"), -1);
    std::size_t at = 0;
    for (int line = 1; line < 15; ++line) at = good.find('\n', at) + 1;
    const std::size_t na = good.find(',', good.find(',', at) + 1) + 1;  // Na23, the second value
    std::string damaged = good;
    damaged.insert(good.find(',', na), "-");
    std::ofstream(file) << damaged;
    const std::string value = good.substr(na, good.find(',', na) - na) + "-";
    const std::size_t next = good.find('\n', at) + 1;
    const double nextTime = std::stod(good.substr(next, good.find(',', next) - next));
    const std::string question = "Readings of the raw file " + file.string() +
                                 " cannot be used as they stand (line 15: Na23 reads \"" + value +
                                 "\", not a number (a minus after the digits: a damaged value)); they are left out. "
                                 "Do you want to continue the following calculation?";
    std::string quoted;  // the question as a line of the script quotes it
    for (const char ch : question) quoted += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
    ASSERT_EQ(script("answer No \"" + quoted + "\"\nclick ChooseIntegral.LoadOneNewData\n"), -1);
    EXPECT_FALSE(s.value(run().FirstDataRow, 4).isNumber());
    EXPECT_TRUE(w.control("LoadOneNewData").enabled());
    ASSERT_EQ(script("answer Yes \"" + quoted + "\"\nclick ChooseIntegral.LoadOneNewData\n"), -1);
    EXPECT_EQ(s.value(run().FirstDataRow + 11, 4), Value(nextTime));
    for (int c = 4; c <= 4 + run().IsotopeNum; ++c)
      EXPECT_EQ(s.value(run().FirstDataRow + 10, c).isNumber(), c != 6) << c;  // column 6: Na23
    EXPECT_TRUE(s.value(run().FirstDataRow + 10, 6).isEmpty());
    EXPECT_FALSE(w.control("LoadOneNewData").enabled());
  }
}

}  // namespace
}  // namespace peltrix::testing
