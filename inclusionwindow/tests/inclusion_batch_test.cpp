// Melt inclusions end to end, as the analyst works: Peltrix driven by a UI
// script on a generated batch of melt inclusions in olivine (host, host with
// inclusion, host again in every inclusion analysis). The script chooses the
// sample type "Inclusion", turns the glasses' signals into their host
// intervals ("STD"), sets each inclusion's host and mixed intervals, calibrates
// with the analysis total normalised on 29Si, opens the inclusion window from
// the signal selection window, normalises the inclusions to their Ca content,
// and solves every inclusion's host proportion by one subtraction method with
// the quantity that the batch's truth gives; then it saves the result.
//
// Each method finds every host proportion within 1 % of the truth, and the
// inclusion contents come back within 3 % (plus, for the elements that the
// host dominates, what the host proportion's own error makes of them). A saved
// result reopened in a new program run shows every inclusion setting again,
// and a second save keeps those changed in the reopened run.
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
#include <string>
#include <unistd.h>
#include <vector>

#include "frame/cell_map.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/shared_work.h"
#include "tests/support/run_fixture.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
namespace ic = frame::inclusion_columns;
using sheet::Value;

std::string num(double v, const char* pattern = "%.8g") {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// A subtraction method as the analyst sets it up, and the target of an
// inclusion from the truth (the inclusion's contents c and the host's h).
struct Method {
  const char* name;
  std::string setUp;  // script lines after the normalising component
  double (*target)(const std::vector<double>& c, const std::vector<double>& h);
};

class InclusionBatch : public ::testing::Test {
 protected:
  // The batch, its runs by every method, each result saved as <method>.xlsx
  // beside its exit code and its error output, all in dir_.
  static void runEveryMethod() {
    installPrograms(dir_, laserOut());
    batch_ = samplegen::generateBatch(batchOptions());
    sweep_ = readRawReadings(samplegen::dataFilePath(batchOptions(), batch_.analyses[0].name)).at(0).at(0);
    for (const Method& m : methods()) {
      const int code = run(m.name, runScript(m));
      std::ofstream(dir_ / (std::string(m.name) + ".code")) << code;
      for (const auto& e : fs::directory_iterator(laserOut())) fs::rename(e.path(), dir_ / (std::string(m.name) + ".xlsx"));
    }
  }
  static samplegen::Options batchOptions() {
    samplegen::Options o;
    o.kind = samplegen::Kind::Inclusion;
    o.analyses = 14;
    o.outDir = dir_ / "batch";
    return o;
  }
  static void SetUpTestSuite() {
    // The runs are done once for the processes of every test case together
    // (tests/support/shared_work.h); each process then has the batch and the
    // saved results in a folder of its own.
    const fs::path shared = sharedWork("inclusion_batch", [](const fs::path& folder) {
      dir_ = folder;
      runEveryMethod();
    });
    dir_ = freshScratchFolder("inclusion_batch");
    installPrograms(dir_, laserOut());
    batch_ = samplegen::generateBatch(batchOptions());
    sweep_ = readRawReadings(samplegen::dataFilePath(batchOptions(), batch_.analyses[0].name)).at(0).at(0);
    const std::string truth = readAll(dir_ / "batch" / "truth.csv");
    const bool sameBatch = !truth.empty() && readAll(shared / "batch" / "truth.csv") == truth;
    for (const Method& m : methods()) {
      const std::string name = m.name;
      int code = -1;
      std::ifstream(shared / (name + ".code")) >> code;
      std::string err = readAll(shared / (name + ".err"));
      if (!sameBatch) code = -1, err = "the batch of the shared runs differs from this process's batch";
      results_[name] = {code, err};
      std::error_code ec;
      fs::copy_file(shared / (name + ".xlsx"), dir_ / (name + ".xlsx"), ec);
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static fs::path laserOut() { return dir_ / "results" / "laser"; }

  static int channel(const std::string& label) {
    for (std::size_t k = 0; k < batch_.channels.size(); ++k)
      if (batch_.channels[k].label() == label) return static_cast<int>(k);
    return -1;
  }
  static bool inclusion(const samplegen::AnalysisTruth& t) { return !t.hostContent.empty(); }

  // The subtraction methods with their elements: Ni, which the melts lack;
  // the Mg content; the Al/Mg ratio; the Mg partition coefficient; Kd(Fe/Mg).
  static const std::vector<Method>& methods() {
    static const std::vector<Method> list = {
        {"count", "menu Inclusion MatrixSubtractMethod1 > Elementcount\nanswer OK\npick Inclusion.Element1 Ni60\n",
         nullptr},
        {"content", "menu Inclusion MatrixSubtractMethod1 > Elementcontent\nanswer OK\npick Inclusion.Element1 Mg24\n",
         [](const std::vector<double>& c, const std::vector<double>&) { return c[channel("Mg24")]; }},
        {"ratio",
         "menu Inclusion MatrixSubtractMethod1 > Elementratio\nanswer OK\npick Inclusion.Element1 Al27\n"
         "answer OK\npick Inclusion.Element2 Mg24\n",
         [](const std::vector<double>& c, const std::vector<double>&) { return c[channel("Al27")] / c[channel("Mg24")]; }},
        {"kd", "menu Inclusion MatrixSubtractMethod1 > KdElement\nanswer OK\npick Inclusion.Element1 Mg24\n",
         [](const std::vector<double>& c, const std::vector<double>& h) {
           return h[channel("Mg24")] / c[channel("Mg24")];
         }},
        {"kdfemg",
         "answer OK \"Please select the elements of Mg and Fe in the two ELEMENT LISTS!\"\n"
         "menu Inclusion MatrixSubtractMethod1 > KdFeMg\n"
         "answer OK \"You did not select Fe! Please try again.\"\npick Inclusion.Element2 Mg24\n"
         "answer OK\npick Inclusion.Element1 Fe57\n",
         [](const std::vector<double>& c, const std::vector<double>& h) {
           const int fe = channel("Fe57"), mg = channel("Mg24");
           return (h[fe] / h[mg]) / (c[fe] / c[mg]);
         }},
    };
    return list;
  }

  // The script's opening: English, the main setting window with the sample
  // type "Inclusion", the run.
  static std::string runChoices() {
    return "menu WelcomeF CEVesion\n"
           "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"
           "pick PeltrixM.DataForm Agilent\nclick PeltrixM.LaserEleContent\n"
           "set PeltrixM.Dir1 \"" + (dir_ / "batch").string() + "\"\n"
           "pick PeltrixM.File1 LA25_List.xlsx\ncheck PeltrixM.prefile LA25\n"
           "pick PeltrixM.SampleType Inclusion\nset PeltrixM.ICPQCEle BCR-2G\n"
           "click PeltrixM.DataCalibration\nwait ChooseIntegral\n";
  }

  // The readings from..to of an interval, moved clear of the one-reading
  // spikes of the channels the subtraction and the normalisation use.
  static std::pair<int, int> clearOfSpikes(const samplegen::AnalysisTruth& t, int from, int to) {
    std::set<int> keys;
    for (const char* l : {"Ca43", "Ni60", "Mg24", "Al27", "Fe57"}) keys.insert(channel(l));
    std::vector<int> readings;
    for (const samplegen::Spike& s : t.spikes)
      if (s.channel < 0 || keys.count(s.channel)) readings.push_back(s.reading);
    std::sort(readings.begin(), readings.end());
    for (int r : readings) {
      if (r < from || r > to) continue;
      if (r - from > to - r) to = r - 2;
      else from = r + 2;
    }
    return {from, to};
  }
  static int reading(double seconds) { return static_cast<int>(std::lround(seconds / sweep_)); }
  // The signal (mixed) and host intervals of an inclusion analysis.
  static std::pair<int, int> mixedInterval(const samplegen::AnalysisTruth& t) {
    return clearOfSpikes(t, reading(t.timeline.mixedStart + 3), reading(t.timeline.mixedEnd - 1));
  }
  static std::pair<int, int> hostInterval(const samplegen::AnalysisTruth& t) {
    return clearOfSpikes(t, reading(t.timeline.ablationStart + 3), reading(t.timeline.mixedStart - 2));
  }

  static std::string runScript(const Method& m) {
    std::string s = runChoices();
    // The intervals: a glass's signal becomes its host interval; an inclusion
    // gets its mixed part as signal and the host before it as host.
    for (const samplegen::AnalysisTruth& t : batch_.analyses) {
      s += "pick ChooseIntegral.Analyses " + t.name + "\n";
      if (!inclusion(t)) {
        s += "click ChooseIntegral.CheckSTD\n";
        continue;
      }
      const auto [ms, me] = mixedInterval(t);
      const auto [hs, he] = hostInterval(t);
      s += "set ChooseIntegral.SignalStart " + std::to_string(ms) + "\nset ChooseIntegral.SignalEnd " +
           std::to_string(me) + "\nset ChooseIntegral.HostEnd " + std::to_string(he) +
           "\nset ChooseIntegral.HostStart " + std::to_string(hs) + "\n";
    }
    // The calibration: the analysis totals normalised, 29Si the normalising element.
    s += "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\ncheck CaliFigure.AYCFData.Checked 1\n"
         "pick CaliFigure.ElementName Si29\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n"
         "menu CaliFigure TRAAnalysis > ShowChooseInte\nwait ChooseIntegral\n";
    // The inclusion window: contents normalised to Ca, the method.
    s += "menu ChooseIntegral mainmenu > CalculateIHRatio\nwait Inclusion\n"
         "check ChooseIntegral.CalculateIHRatio 1\ncheck Inclusion.SilicateI 1\n"
         "answer OK \"Do you want to change component in the inclusion for normalization?\"\n"
         "answer OK \"Please input the contents of Ca in inclusions in the RANGE of X101:X114!\"\n"
         "pick Inclusion.Element3 Ca43\n" +
         m.setUp;
    // Every inclusion: its Ca content, the target, "Subtract host".
    const int ca = channel("Ca43");
    for (const samplegen::AnalysisTruth& t : batch_.analyses) {
      if (!inclusion(t)) continue;
      s += "pick ChooseIntegral.Analyses " + t.name + "\nset Inclusion.FIISCon " + num(t.content[ca]) + "\n";
      if (m.target != nullptr) {
        const double target = m.target(t.content, t.hostContent);
        if (std::string(m.name) == "kdfemg" && (target < 0.2 || target > 0.4))
          s += "answer OK \"Value of Kd(Fe/Mg) range is generally 0.3+/-0.03 for Ol, Cpx and Opx.\"\n";
        s += "set Inclusion.ContentRatioInput " + num(target) + "\n";
      }
      s += "click Inclusion.FindProportion\ncheck Inclusion.FindProportion.Enabled 0\n";
    }
    s += "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
    return s;
  }

  // Runs Peltrix on a script in the program folder, with settings of its own.
  static int run(const std::string& name, const std::string& script) {
    return runPeltrixScript(dir_, name + ".ui", script, {.config = "config-" + name, .err = name + ".err"});
  }

  struct RunResult {
    int code = -1;
    std::string err;
  };
  static fs::path dir_;
  static samplegen::Batch batch_;
  static double sweep_;
  static std::map<std::string, RunResult> results_;
};
fs::path InclusionBatch::dir_;
samplegen::Batch InclusionBatch::batch_;
double InclusionBatch::sweep_ = 0;
std::map<std::string, InclusionBatch::RunResult> InclusionBatch::results_;

// The saved result of a method, recalculated by our reader.
struct Result {
  sheet::Application app;
  sheet::Workbook* wb = nullptr;
  explicit Result(const fs::path& file) {
    wb = &sheet::openWorkbook(app, file.string());
    app.calculateFull();
  }
  sheet::Sheet& operator[](const char* name) { return *wb->sheet(name); }
};

TEST_F(InclusionBatch, EachMethodSolvesEveryHostProportionWithinOnePercent) {
  for (const Method& m : methods()) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(results_[m.name].code, 0) << results_[m.name].err;
    Result r(dir_ / (std::string(m.name) + ".xlsx"));
    int solved = 0;
    for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
      const samplegen::AnalysisTruth& t = batch_.analyses[a];
      const Value f = r["Information"].value(101 + static_cast<int>(a), ic::kHostProportion);
      if (!inclusion(t)) {
        EXPECT_TRUE(f.isEmpty()) << t.name;
        continue;
      }
      ASSERT_TRUE(f.isNumber()) << t.name;
      EXPECT_NEAR(f.number() / t.hostProportion, 1.0, 0.01) << t.name << ": " << f.number() << " for "
                                                             << t.hostProportion;
      ++solved;
      // The active-analysis marker and value keep their formulas beside it.
      EXPECT_TRUE(r["Information"].hasFormula(101 + static_cast<int>(a), 27)) << t.name;
      EXPECT_TRUE(r["Information"].hasFormula(101 + static_cast<int>(a), 28)) << t.name;
    }
    EXPECT_EQ(solved, 6);
  }
}

TEST_F(InclusionBatch, TheInclusionContentsRecoverTheTruth) {
  for (const Method& m : methods()) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(results_[m.name].code, 0) << results_[m.name].err;
    Result r(dir_ / (std::string(m.name) + ".xlsx"));
    sheet::Sheet& es = r["ElementSummary"];
    const int N = static_cast<int>(batch_.analyses.size());
    const int S = 4 * (N + 4) + 11;  // the first row of the inclusion contents
    for (int a = 1; a <= N; ++a) {
      const samplegen::AnalysisTruth& t = batch_.analyses[a - 1];
      if (!inclusion(t)) continue;
      SCOPED_TRACE(t.name);
      const double x = t.hostProportion;
      const double F = r["Information"].value(100 + a, ic::kHostProportion).number();
      const auto [ms, me] = mixedInterval(t);
      const auto [hs, he] = hostInterval(t);
      std::vector<double> deviations;
      int majors = 0;
      for (std::size_t k = 0; k < batch_.channels.size(); ++k) {
        const double truth = t.content[k];
        bool spiked = false;
        for (const samplegen::Spike& s : t.spikes)
          spiked = spiked || ((s.channel < 0 || s.channel == static_cast<int>(k)) &&
                              ((s.reading >= ms && s.reading <= me) || (s.reading >= hs && s.reading <= he)));
        if (truth < 10 || spiked) continue;
        const int col = 5 + static_cast<int>(k);
        const Value v = es.value(S + a - 1, col);
        ASSERT_TRUE(v.isNumber()) << batch_.channels[k].label();
        // Trace elements in µg/g, the others as oxide wt% (factor in row 7).
        const double content =
            sheet::textEqualsIgnoreCase(es.text(8, col), "Trace") ? v.number() : v.number() * 10000 / es.value(7, col).number();
        const double deviation = content / truth - 1;
        deviations.push_back(deviation);
        if (truth < 1000) continue;
        // A major or minor element: within 3 %, plus what the host
        // proportion's error makes of an element that the host dominates
        // (the host's share of the mixture over the inclusion's).
        const double amplification = x * t.hostContent[k] / ((1 - x) * truth);
        EXPECT_LE(std::fabs(deviation), 0.03 + amplification * std::fabs(F / x - 1))
            << batch_.channels[k].label() << ": " << content << " for " << truth;
        ++majors;
      }
      EXPECT_GE(majors, 8);
      EXPECT_LE(std::fabs(median(deviations)), 0.03) << deviations.size() << " channels";
    }
  }
}

TEST_F(InclusionBatch, SaveAndReopenKeepEveryInclusionSetting) {
  ASSERT_EQ(results_["kdfemg"].code, 0) << results_["kdfemg"].err;
  const fs::path saved = dir_ / "kdfemg.xlsx";
  const std::string file = "Reopened_DataSummary.xlsx";
  fs::copy_file(saved, laserOut() / file, fs::copy_options::overwrite_existing);
  const samplegen::AnalysisTruth& first = batch_.analyses[3];   // LA25004, an inclusion
  const samplegen::AnalysisTruth& second = batch_.analyses[4];  // LA25005
  Result before(saved);
  const auto shown = [&](int row, int col) {
    const Value v = before["Information"].value(row, col);
    return v.isNumber() ? num(v.number(), "%.2f") : v.isEmpty() ? std::string() : std::string(v.text());
  };
  const std::string reopen = "menu WelcomeF CEVesion\nmenu WelcomeF MainFun > ChangeCalData\n"
                             "pick ChangeCalibratedData.File1 " + file +
                             "\nclick ChangeCalibratedData.Command1\nwait ChooseIntegral\n"
                             "menu ChooseIntegral mainmenu > CalculateIHRatio\nwait Inclusion\n";

  // The reopened result: the window shows the type, the method, the elements,
  // the normalising component and each analysis' values; the analyst then
  // changes the type, one Fe2+/TFe and the host of all inclusions, recovers
  // one analysis and saves.
  std::string s = reopen +
                  "check Inclusion.SilicateI 1\ncheck Inclusion.KdFeMg 1\ncheck Inclusion.Element1 Fe57\n"
                  "check Inclusion.Element2 Mg24\ncheck Inclusion.Element2.Visible 1\ncheck Inclusion.Element3 Ca43\n"
                  "check Inclusion.Label1.Caption Kd(Fe/Mg)\n"
                  "pick ChooseIntegral.Analyses " + first.name + "\n"
                  "check Inclusion.HostProportion " + shown(104, ic::kHostProportion) + "\n"
                  "check Inclusion.FindProportion.Enabled 0\n"
                  "check Inclusion.FIISCon " + shown(104, ic::kNormalizingContent) + "\n"
                  "check Inclusion.ContentRatioInput " + std::string(before["Information"].text(104, ic::kGivenValue)) + "\n"
                  "click Inclusion.RecoverCalculate\ncheck Inclusion.FindProportion.Enabled 1\n"
                  "click Inclusion.SameMatrix\n"
                  "menu Inclusion Inclusiontype > CarbonateI\n"
                  "pick ChooseIntegral.Analyses " + second.name + "\nset Inclusion.MIFe3 0.8\n"
                  "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_EQ(run("reopen1", s), 0) << readAll(dir_ / "reopen1.err");

  // Reopened once more: the changes are there, and nothing else moved.
  s = reopen +
      "check Inclusion.CarbonateI 1\ncheck Inclusion.SilicateI 0\ncheck Inclusion.KdFeMg 1\n"
      "check Inclusion.Element1 Fe57\ncheck Inclusion.Element3 Ca43\ncheck Inclusion.SameMatrix 1\n"
      "pick ChooseIntegral.Analyses " + first.name + "\ncheck Inclusion.HostProportion 0.00\n"
      "check Inclusion.FindProportion.Enabled 1\n"
      "pick ChooseIntegral.Analyses " + second.name + "\ncheck Inclusion.MIFe3 0.80\n"
      "check Inclusion.HostProportion " + shown(105, ic::kHostProportion) + "\n"
      "check Inclusion.FindProportion.Enabled 0\n"
      "answer No \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_EQ(run("reopen2", s), 0) << readAll(dir_ / "reopen2.err");

  Result after(laserOut() / file);
  sheet::Sheet& b = before["Information"];
  sheet::Sheet& x = after["Information"];
  // The fixed cells: the changed type and host analysis, the others as they were.
  EXPECT_EQ(x.value(10, 8), Value("Carbonate/Ele"));
  EXPECT_EQ(x.value(10, 9), Value("CarbonateForm"));
  EXPECT_EQ(x.value(80, 8), Value(4.0));
  for (const auto& [row, col] : std::vector<std::pair<int, int>>{{50, 8}, {50, 9}, {81, 7}, {81, 8}, {81, 9},
                                                                 {81, 10}, {81, 11}, {81, 12}, {81, 13}})
    EXPECT_EQ(x.value(row, col), b.value(row, col)) << "R" << row << "C" << col;
  // The analysis rows: X to AE, header rows included; the type replaced every
  // Fe2+/TFe with its default, then 0.8 was typed for the second analysis.
  for (int row = 99; row <= 114; ++row) {
    for (int col = ic::kNormalizingContent; col <= ic::kTargetRecord; ++col) {
      SCOPED_TRACE("R" + std::to_string(row) + "C" + std::to_string(col));
      if (col == 27 || col == 28) {  // the active-analysis marker and value
        EXPECT_EQ(x.hasFormula(row, col), b.hasFormula(row, col));
        continue;
      }
      if (col == ic::kFeRatio && row > 100) continue;
      if (col == ic::kHostProportion && row == 104) {
        EXPECT_EQ(x.value(row, col), Value(0.0));
        continue;
      }
      EXPECT_EQ(x.value(row, col), b.value(row, col));
    }
  }
  EXPECT_EQ(x.value(105, ic::kFeRatio), Value(0.8));
  EXPECT_EQ(x.value(104, ic::kFeRatio), Value(0.75));
  EXPECT_EQ(x.value(101, ic::kFeRatio), Value(0.5));  // NIST-610
}

}  // namespace
}  // namespace peltrix::testing
