// Batches as real instruments export them, run as the user runs them: the
// program Peltrix driven by a UI script (--script) from the main setting
// window through the signal window to the calibration window, internal
// standard normalisation with each analysis' true internal-standard content,
// saved. The contents of the unknowns in the saved "Report" recover the
// generator's truth:
// - a Thermo iCAP Q (Qtegra) batch whose acquisitions open with a short
//   pre-ablation shot and carry spikes in gas blank and signal (29Si as the
//   internal standard);
// - a carbonate batch of short ablations (10-20 s) against the NIST glasses,
//   43Ca as the internal standard;
// - a Thermo batch whose pre-ablation shot comes late, its washout tail
//   reaching the ablation (the clean gas blank lies before the shot);
// - carbonates of short and long ablations in one batch (7-74 s).
// The program's own intervals lie where they belong: backgrounds in the clean
// gas blank with ten readings or more, no detection limit exactly 0, every
// signal inside its ablation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

struct BatchRun {
  const char* what;
  samplegen::Options options;
  const char* make;
  const char* sampleType;
  const char* qc;
  std::string isElement;
  int isMass;
};

class RealExportBatch : public ::testing::TestWithParam<int> {
 protected:
  static BatchRun batchRun(int k) {
    samplegen::Options thermo;
    thermo.layout = samplegen::Layout::Qtegra;
    thermo.preAblationShot = thermo.spikes = true;
    samplegen::Options carbonate;
    carbonate.kind = samplegen::Kind::Carbonate;
    carbonate.ablationMin = 10;
    carbonate.ablationMax = 20;
    if (k == 0) return {"Thermo, pre-ablation shots and spikes", thermo, "iCAP Q", "Silicate", "BCR-2G", "Si", 29};
    if (k == 1) return {"carbonates, 10-20 s ablations", carbonate, "Agilent", "Carbonate", "NIST-612", "Ca", 43};
    if (k == 2) {
      samplegen::Options late;
      late.layout = samplegen::Layout::Qtegra;
      late.lateShot = late.spikes = true;
      return {"Thermo, a shot whose washout reaches the ablation", late, "iCAP Q", "Silicate", "BCR-2G", "Si", 29};
    }
    carbonate.ablationMin = 7;
    carbonate.ablationMax = 74;
    return {"carbonates, 7-74 s ablations", carbonate, "Agilent", "Carbonate", "NIST-612", "Ca", 43};
  }

  void SetUp() override {
    const BatchRun b = batchRun(GetParam());
    dir_ = fs::temp_directory_path() / ("peltrix_realexport_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(GetParam()));
    fs::remove_all(dir_);
    installPrograms(dir_);
    samplegen::Options o = b.options;
    o.outDir = dir_ / "batch";
    batch_ = samplegen::generateBatch(o);
    for (std::size_t k = 0; k < batch_.channels.size(); ++k)
      if (batch_.channels[k].element == b.isElement && batch_.channels[k].mass == b.isMass) is_ = int(k);
    ASSERT_GE(is_, 0);

    // The user's script: the run, then internal-standard normalisation with
    // each analysis' internal-standard content (wt%) typed into "Information".
    std::string script = "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"
                         "pick PeltrixM.DataForm \"" + std::string(b.make) + "\"\n"
                         "click PeltrixM.LaserEleContent\n"
                         "set PeltrixM.Dir1 \"" + (dir_ / "batch").string() + "\"\n"
                         "pick PeltrixM.File1 LA25_List.xlsx\ncheck PeltrixM.prefile LA25\n"
                         "pick PeltrixM.SampleType " + b.sampleType + "\n"
                         "set PeltrixM.ICPQCEle " + b.qc + "\n"
                         "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                         "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                         "pick CaliFigure.ElementName " + batch_.channels[is_].label() + "\n"
                         "click CaliFigure.ChooseNIS\n";
    for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "cell Information!H%zu %.6g\n", 101 + a, batch_.analyses[a].content[is_] / 10000);
      script += buf;
    }
    script += "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
              "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
              // The glasses of a short batch come out far from some of their values (Fe of
              // NIST-614, near its detection limit): named, and passed by their text.
              "default OK \"from their reference values\"\ndefault OK \"could be wrong!\"\n"
              "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n";
    exitCode_ = runPeltrixScript(dir_, "run.ui", script);
    for (const auto& e : fs::directory_iterator(dir_ / "results" / "laser")) result_ = e.path();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_, result_;
  int exitCode_ = -1;
  samplegen::Batch batch_;
  int is_ = -1;
};

// The program's own intervals: every background in the clean gas blank (not
// on a shot's or a washout's tail, clear of bursts) with ten readings or more,
// so that no detection limit is exactly 0; every signal inside its ablation.
void expectIntervalsInTheGasBlankAndTheAblation(sheet::Workbook& wb, const samplegen::Batch& batch_) {
  sheet::Sheet& info = *wb.sheet("Information");
  const int H = int(info.value(71, 3).number());
  for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
    const samplegen::AnalysisTruth& t = batch_.analyses[a];
    SCOPED_TRACE(t.name + " " + t.sample);
    sheet::Sheet* s = wb.sheet(t.name);
    ASSERT_NE(s, nullptr);
    // Positions count from the first reading (F0, below a Qtegra export's dwell-time row).
    int F0 = H + 1;
    while (F0 < H + 5 && !s->value(F0, 4).isNumber()) ++F0;
    const auto timeAt = [&](double position) { return s->value(F0 - 1 + int(position), 4).number(); };
    // Information Q to T of the analysis' row: background start and end, signal start and end.
    const int row = int(101 + a);
    const double bg1 = info.value(row, 17).number(), bg2 = info.value(row, 18).number();
    const double sg1 = info.value(row, 19).number(), sg2 = info.value(row, 20).number();
    EXPECT_GE(timeAt(bg1), t.timeline.gasBlankStart);
    EXPECT_LT(timeAt(bg2), t.timeline.cleanBlankEnd());
    EXPECT_GE(bg2 - bg1 + 1, 10);
    for (const samplegen::Spike& k : t.spikes)
      if (k.channel < 0) {
        EXPECT_FALSE(k.reading >= bg1 && k.reading <= bg2) << "a burst in the background";
      }
    EXPECT_GT(timeAt(sg1), t.timeline.ablationStart);
    EXPECT_LE(timeAt(sg2), t.timeline.ablationEnd);
  }
  // The detection limits ("ElementSummary", the block under "Detection Limit"):
  // never exactly 0. A channel without a single count in its gas blank has no
  // spread to take three times: its limit is the counting floor, 1.645^2
  // counts (Currie's detection limit of a zero background) over the signal's
  // readings of the channel's dwell (the generator's, 6 ms), in µg/g as the
  // channel's content stands to its net count rate. An export without a dwell
  // line gives the floor of the longest dwell a reading's time allows (0.82 of
  // it with 41 channels, 0.58 with the carbonates' 29): never above Currie's
  // limit. In the Report such a limit
  // stands beside each content, so that a content between 0 and it is marked
  // below detection.
  sheet::Sheet& summary = *wb.sheet("ElementSummary");
  sheet::Sheet& report = *wb.sheet("Report");
  const auto labelRow = [](sheet::Sheet& s, const std::string& prefix) {
    for (int r = 1; r < 3000; ++r)
      if (s.text(r, 2).rfind(prefix, 0) == 0) return r;
    return 0;
  };
  const int label = labelRow(summary, "Detection Limit"), contents = labelRow(summary, "Contents (");
  const int reportLimits = labelRow(report, "Detection Limit");
  ASSERT_GT(label, 0);
  ASSERT_GT(contents, 0);
  ASSERT_GT(reportLimits, 0);
  constexpr double kDwell = 0.006, kCurrieCounts = 1.645 * 1.645;
  int quiet = 0;
  for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
    sheet::Sheet& s = *wb.sheet(batch_.analyses[a].name);
    int F0 = H + 1;
    while (F0 < H + 5 && !s.value(F0, 4).isNumber()) ++F0;
    const int bg1 = int(info.value(int(101 + a), 17).number()), bg2 = int(info.value(int(101 + a), 18).number());
    int signalReadings = 0;
    for (int r = F0; r < F0 + 3000 && s.value(r, 4).isNumber(); ++r) signalReadings += s.value(r, 3) == sheet::Value(3.0);
    for (int k = 0; k < int(batch_.channels.size()); ++k) {
      const std::string what = batch_.analyses[a].name + " " + batch_.channels[k].label();
      const sheet::Value v = summary.value(label + 3 + int(a), 5 + k);
      if (!v.isNumber()) continue;
      EXPECT_GT(v.number(), 0.0) << what;
      bool silent = true;
      for (int p = bg1; p <= bg2; ++p) silent &= s.value(F0 - 1 + p, 5 + k) == sheet::Value(0.0);
      if (!silent) continue;
      ++quiet;
      const double content = summary.value(contents + 3 + int(a), 5 + k).number();
      const double net = s.value(2, 5 + k).number();  // the net count rate of the signal
      if (content > 0 && net > 0) {
        const double floorCps = v.number() / content * net;
        const double currie = kCurrieCounts / (signalReadings * kDwell);
        EXPECT_LE(floorCps, currie * (1 + 1e-9)) << what;
        EXPECT_GT(floorCps, currie * 0.5) << what;
      }
      const sheet::Value shown = report.value(int(5 + a), 5 + k), limit = report.value(reportLimits + 3 + int(a), 5 + k);
      if (shown.isNumber() && shown.number() >= 0 && shown.number() < v.number()) {
        EXPECT_TRUE(limit.isNumber() && limit.number() > shown.number()) << what << ": marked below detection";
      }
    }
  }
  EXPECT_GT(quiet, 0) << "no channel without a count in its gas blank: nothing tried";
}

TEST_P(RealExportBatch, UnknownsRecoverTheTruthWithinThreePercentWithTheProgramsIntervals) {
  SCOPED_TRACE(batchRun(GetParam()).what);
  ASSERT_EQ(exitCode_, 0) << readAll(dir_ / "stderr.txt");
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result_.string());
  sheet::Sheet& report = *wb.sheet("Report");
  sheet::Sheet& summary = *wb.sheet("ElementSummary");
  sheet::Sheet& info = *wb.sheet("Information");
  const int n = int(batch_.channels.size());
  std::vector<double> all;
  std::map<std::string, std::vector<double>> bySample;
  int unknowns = 0;
  for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
    const samplegen::AnalysisTruth& t = batch_.analyses[a];
    if (t.role != "Unknown") continue;
    // A detector spike on the internal standard within the signal window
    // shifts every content of that analysis (no peak filter runs here): left out.
    // (Information S and T of the analysis' row: its signal start and end, in readings.)
    const double first = info.value(int(101 + a), 19).number(), last = info.value(int(101 + a), 20).number();
    bool spiked = false;
    for (const samplegen::Spike& k : t.spikes) spiked |= k.channel == is_ && k.reading >= first && k.reading <= last;
    if (spiked) continue;
    SCOPED_TRACE(t.name + " " + t.sample);
    ASSERT_EQ(report.text(int(5 + a), 2), t.name);
    std::vector<double> ratios;
    for (int k = 0; k < n; ++k) {
      if (k == is_ || t.content[k] < 1) continue;
      const sheet::Value v = report.value(int(5 + a), 5 + k);
      if (!v.isNumber()) continue;
      double ugg = v.number();
      // Majors stand as oxide wt%: back to the element's µg/g.
      if (report.text(4, 5 + k) == "wt%") ugg = ugg * 10000 / summary.value(9, 5 + k).number();
      ratios.push_back(ugg / t.content[k]);
    }
    ASSERT_GE(ratios.size(), 8u);
    ++unknowns;
    std::printf("  %s %s: median %.3f over %zu channels\n", t.name.c_str(), t.sample.c_str(), median(ratios),
                ratios.size());
    // Each spot within 4 % (a carbonate spot of 10 s measures its eleven
    // trace elements at a few counts per reading), each material within 3 %.
    EXPECT_NEAR(median(ratios), 1.0, 0.04);
    bySample[t.sample].insert(bySample[t.sample].end(), ratios.begin(), ratios.end());
    all.insert(all.end(), ratios.begin(), ratios.end());
  }
  EXPECT_GE(unknowns, 10);
  for (const auto& [sample, ratios] : bySample) {
    std::printf("  %s: median %.3f\n", sample.c_str(), median(ratios));
    EXPECT_NEAR(median(ratios), 1.0, 0.03) << sample;
  }
  std::printf("  all %d unknowns: median %.3f\n", unknowns, median(all));
  EXPECT_NEAR(median(all), 1.0, 0.015);
  expectIntervalsInTheGasBlankAndTheAblation(wb, batch_);
}

INSTANTIATE_TEST_SUITE_P(Batches, RealExportBatch, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace peltrix::testing
