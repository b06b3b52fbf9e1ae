// Raw files that are not as they should be, run through the program as an
// analyst would: the run stops with the message (nothing saved, no result
// file written) or, where the analyst chooses to go on, reaches the signal
// window without the unusable readings.
#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/run_fixture.h"

namespace peltrix::testing {
namespace {

class BadRawFileRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    batch_ = generate(6);
  }
  fs::path fileOf(int i) const { return raw_ / (batch_.analyses[i - 1].name + ".D") / (batch_.analyses[i - 1].name + ".csv"); }
  std::string readAll(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void writeAll(const fs::path& p, const std::string& text) const { std::ofstream(p, std::ios::binary) << text; }
  // The run up to the signal window with the answers given; the exit code, -1 while it runs.
  int runWith(const std::string& answers) {
    if (start() != -1) return -2;
    return script(laserRunChoices() + answers + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
  bool noResultFile() const { return fs::is_empty(laserOut()); }
  samplegen::Batch batch_;
};

TEST_F(BadRawFileRun, CutFileAsksAndNoEndsTheRunWithoutAResult) {
  const std::string text = readAll(fileOf(3));
  writeAll(fileOf(3), text.substr(0, text.size() / 2 + 7));  // cut within a reading
  EXPECT_EQ(runWith("answer No\n"), 1);
  const auto prompts = shownPrompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find(fileOf(3).string()), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[0].find("cut short"), std::string::npos) << prompts[0];
  EXPECT_TRUE(noResultFile());
}

TEST_F(BadRawFileRun, CutFileAnsweredYesRunsOnWithTheReadingsThatAreThere) {
  const std::string text = readAll(fileOf(3));
  writeAll(fileOf(3), text.substr(0, text.size() * 3 / 4 + 5));
  EXPECT_EQ(runWith("answer Yes\n"), -1);
  EXPECT_TRUE(ui::app().window("ChooseIntegral").visible());
  // The analysis keeps the readings before the cut, each a whole reading.
  const int full = batch_.analyses[2].readings;
  sheet::Sheet& s = sheetOf(batch_.analyses[2].name.c_str());
  const double count = s.value(18, 1).number();
  EXPECT_GT(count, 0.6 * full);
  EXPECT_LT(count, 0.8 * full);
}

TEST_F(BadRawFileRun, RenamedChannelEndsTheRunNamingFileAndChannel) {
  std::string text = readAll(fileOf(4));
  const auto at = text.find(",Sr88,");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 6, ",Sr86,");
  writeAll(fileOf(4), text);
  EXPECT_EQ(runWith("answer OK\n"), 1);
  const auto prompts = shownPrompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find(fileOf(4).string()), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[0].find("Sr88"), std::string::npos) << prompts[0];
  EXPECT_TRUE(noResultFile());
}

TEST_F(BadRawFileRun, BlankLineInTheFirstFileNoLongerLosesTheRun) {
  std::string text = readAll(fileOf(1));
  std::size_t at = text.find("Time [Sec]");
  for (int k = 0; k < 40; ++k) at = text.find('\n', at + 1);
  text.insert(at + 1, "\n");
  writeAll(fileOf(1), text);
  EXPECT_EQ(runWith("answer OK\n"), -1);
  EXPECT_TRUE(ui::app().window("ChooseIntegral").visible());
  // Said once, the run's one notice.
  const std::vector<std::string> prompts = shownPrompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find("a blank line"), std::string::npos) << prompts[0];
  EXPECT_GT(run().FixedIntegrationTime.value_or(0), 30);
}

}  // namespace
}  // namespace peltrix::testing
