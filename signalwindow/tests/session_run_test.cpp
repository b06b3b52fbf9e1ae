// A working session in the signal selection window, as the analyst has it,
// driven by a UI script through the program (Peltrix --script): personal
// intervals, one analysis' signal end moved, a spike filtered, a comment, an
// Fe ratio and a total typed, saved through the menu, more work, saved again.
// The saved result, opened again, holds every value, and the moved analysis'
// contents in "Report" follow the new interval as computed from its raw file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/run_fixture.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
using sheet::Value;

class WorkingSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshScratchFolder("session");
    installPrograms(dir_);
    samplegen::Options o;
    o.analyses = 14;
    o.spikes = true;
    o.outDir = dir_ / "batch";
    batch_ = samplegen::generateBatch(o);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int runScript(const std::string& text) { return runPeltrixScript(dir_, "session.ui", text); }
  fs::path saved() const {
    for (const auto& e : fs::directory_iterator(dir_ / "results" / "laser"))
      if (e.path().filename().string().ends_with("_DataSummary.xlsx")) return e.path();
    return {};
  }
  fs::path dir_;
  samplegen::Batch batch_;
};

TEST_F(WorkingSession, EveryValueOfTheSessionIsInTheReopenedResult) {
  // An unknown with a spike in one channel during its ablation.
  int a = 0, channel = -1, reading = 0;
  for (std::size_t i = 0; i < batch_.analyses.size() && a == 0; ++i) {
    const auto& t = batch_.analyses[i];
    if (t.role != "Unknown") continue;
    for (const auto& sp : t.spikes) {
      // Well inside the ablation: after the signal's fixed start, before its end.
      const double at = sp.reading * (t.timeline.ablationEnd / t.readings);
      if (sp.channel >= 0 && at > t.timeline.ablationStart + 8 && at < t.timeline.ablationEnd - 5) {
        a = static_cast<int>(i) + 1;
        channel = sp.channel;
        reading = sp.reading;
        break;
      }
    }
  }
  ASSERT_GT(a, 0) << "the batch has no unknown with a channel spike in its signal";
  const std::string A = batch_.analyses[static_cast<std::size_t>(a - 1)].name;
  const int b = a == 14 ? 13 : a + 1;
  const std::string B = batch_.analyses[static_cast<std::size_t>(b - 1)].name;
  const std::string label = batch_.channels[static_cast<std::size_t>(channel)].element +
                            std::to_string(batch_.channels[static_cast<std::size_t>(channel)].mass);
  const int newEnd = reading + 20;

  std::ostringstream run;
  run << "menu WelcomeF MainFun > CalRawData\n"
       "pick PeltrixM.DataForm Agilent\n"
       "click PeltrixM.LaserEleContent\n"
       "set PeltrixM.Dir1 \"" << (dir_ / "batch").string() << "\"\n"
       "pick PeltrixM.File1 LA25_List.xlsx\n"
       "pick PeltrixM.SampleType Silicate\n"
       "set PeltrixM.ICPQCEle BCR-2G\n"
       "click PeltrixM.DataCalibration\n"
       "wait ChooseIntegral\n";
  // The run as it comes, saved on closing: the contents before the session.
  ASSERT_EQ(runScript(run.str() + "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n"), 0)
      << readAll(dir_ / "stderr.txt");
  ASSERT_FALSE(saved().empty());
  const fs::path before = dir_ / "before.xlsx";
  fs::rename(saved(), before);

  std::ostringstream s;
  s << run.str() <<
       "pick ChooseIntegral.Analyses \"" << A << "\"\n"
       "answer Yes \"Using personalized integrate time?\"\n"
       "menu ChooseIntegral mainmenu > FixedInteTime\n"
       "check ChooseIntegral.SignalEnd.Enabled True\n"
       "set ChooseIntegral.SignalEnd " << newEnd << "\n"
       "pick ChooseIntegral.ElementList \"" << label << "\"\n"
       "answer Yes\n"
       "menu ChooseIntegral FiltePeak > SAM0 > FilterPeakSig\n"
       "set ChooseIntegral.Comments \"rim, cracked\"\n"
       "set ChooseIntegral.Fe3 0.3\n"
       "set ChooseIntegral.TotalMetalOxide 98\n"
       "menu ChooseIntegral SaveExport > SaveCalData\n"
       "pick ChooseIntegral.Analyses \"" << B << "\"\n"
       "set ChooseIntegral.Comments \"second look\"\n"
       "menu ChooseIntegral SaveExport > SaveCalData\n"
       "answer No\n"
       "close ChooseIntegral\n";
  ASSERT_EQ(runScript(s.str()), 0) << readAll(dir_ / "stderr.txt") << "\n" << s.str();

  const fs::path file = saved();
  ASSERT_FALSE(file.empty());
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, file.string());
  sheet::Sheet& info = *wb.sheet("Information");
  EXPECT_EQ(info.value(100 + a, 13), Value("rim, cracked"));
  EXPECT_EQ(info.value(100 + a, 7), Value(0.3));
  EXPECT_EQ(info.value(100 + a, 6), Value(98.0));
  EXPECT_EQ(info.value(100 + b, 13), Value("second look"));
  EXPECT_EQ(info.value(82, 3), Value(""));
  sheet::Sheet& as = *wb.sheet(A);
  const int H = static_cast<int>(info.value(71, 3).number());
  EXPECT_EQ(as.value(17, 3), Value(newEnd));
  // The spike: its reading empty, its value kept, counted once.
  const int col = 5 + channel;
  const auto raw = readRawReadings(dir_ / "batch" / (A + ".D") / (A + ".csv"));
  ASSERT_GT(static_cast<int>(raw.size()), reading);
  EXPECT_TRUE(as.value(H + reading, col).isEmpty());
  EXPECT_EQ(as.value(H + reading + 2000, col), Value(raw[static_cast<std::size_t>(reading - 1)][static_cast<std::size_t>(channel + 1)]));
  EXPECT_GE(as.value(11, col).number(), 1.0);

  // The signal of the moved analysis from its raw file over the new interval
  // (the removed spike left out), less its background.
  const int bg1 = static_cast<int>(as.value(14, 3).number()), bg2 = static_cast<int>(as.value(15, 3).number());
  const int sg1 = static_cast<int>(as.value(16, 3).number()), sg2 = static_cast<int>(as.value(17, 3).number());
  const auto mean = [&](int r1, int r2, int k, bool skipRemoved) {
    double sum = 0;
    int n = 0;
    for (int r = r1; r <= r2; ++r) {
      if (skipRemoved && as.value(H + r, 5 + k).isEmpty()) continue;
      sum += raw[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k + 1)];
      ++n;
    }
    return sum / n;
  };
  std::vector<double> net(batch_.channels.size());
  for (std::size_t k = 0; k < net.size(); ++k) {
    net[k] = std::max(0.0, mean(sg1, sg2, static_cast<int>(k), true) - mean(bg1, bg2, static_cast<int>(k), true));
    EXPECT_NEAR(as.value(2, 5 + static_cast<int>(k)).number(), net[k], 1e-9 * std::max(1.0, net[k]))
        << batch_.channels[k].element;
  }

  // The contents of "Report": each channel's content follows its net signal
  // (the calibration and drift factors stay), all of them scaled alike by the
  // normalisation of the analysis' oxide sum to the typed total.
  sheet::Application appBefore;
  sheet::Workbook& old = sheet::openWorkbook(appBefore, before.string());
  sheet::Sheet& oldAs = *old.sheet(A);
  sheet::Sheet& report = *wb.sheet("Report");
  sheet::Sheet& oldReport = *old.sheet("Report");
  std::vector<double> scale;
  for (std::size_t k = 0; k < net.size(); ++k) {
    const Value c = report.value(4 + a, 5 + static_cast<int>(k)), c0 = oldReport.value(4 + a, 5 + static_cast<int>(k));
    const double net0 = oldAs.value(2, 5 + static_cast<int>(k)).number();
    if (!c.isNumber() || !c0.isNumber() || c0.number() <= 0 || net[k] <= 0 || net0 <= 0) continue;
    scale.push_back(c.number() / c0.number() / (net[k] / net0));
  }
  ASSERT_GT(scale.size(), batch_.channels.size() / 2);
  for (double f : scale) EXPECT_NEAR(f, scale.front(), 1e-9 * scale.front());
  // The signal end moved: the contents are not those of before.
  EXPECT_NE(report.value(4 + a, 5), oldReport.value(4 + a, 5));
}

}  // namespace
}  // namespace peltrix::testing
