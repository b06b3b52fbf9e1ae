// The common-Pb correction as the analyst runs it: the program Peltrix,
// headless with a UI script, on a generated U-Pb batch whose every second spot
// of each unknown zircon carries common lead. The script corrects each
// affected analysis at its zircon's age through the signal selection window
// and the common-Pb window, and saves; our reader opens the result, whose
// 206Pb/238U ages of those analyses lie within 0.5 % of the truth, and whose
// 207Pb/206Pb ratios (the common 207Pb put on the instrument's mass bias)
// within 1 % of it for each zircon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// A program folder with Peltrix and its parameter folders, the result folders
// of Setting.txt and a generated U-Pb batch whose unknowns carry up to 5 %
// common 206Pb, under a scratch folder of its own.
struct ProgramBatch {
  fs::path dir, program, laser;
  samplegen::Batch batch;

  // 30 analyses with up to 5 % common 206Pb, or the 24 of seed 3 with up to 10 %.
  explicit ProgramBatch(const std::string& name, int analyses = 30, double percent = 5, std::uint64_t seed = 1) {
    dir = fs::temp_directory_path() / ("peltrix_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    laser = dir / "results" / "laser";
    program = installPrograms(dir);
    samplegen::Options o;
    o.analyses = analyses;
    o.seed = seed;
    o.outDir = dir / "batch";
    o.kind = samplegen::Kind::UPb;
    o.commonPbPercent = percent;
    batch = samplegen::generateBatch(o);
  }
  ~ProgramBatch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The run to the common-Pb window.
  std::string runToCommonPbWindow() const {
    return "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
           "click PeltrixM.LaserIsoAge\nset PeltrixM.Dir1 \"" + (dir / "batch").string() + "\"\n"
           "pick PeltrixM.File1 LA25_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
           "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
           "menu ChooseIntegral mainmenu > CommonPbCorrection\nwait CommonPbCorr\n";
  }

  // Runs the script with Peltrix; the exit code.
  int runScript(const std::string& lines) const {
    return runPeltrixScript(dir, "commonpb.ui", lines);
  }
  std::string stderrText() const { return readAll(dir / "stderr.txt"); }

  fs::path result() const {
    fs::path out;
    for (const auto& e : fs::directory_iterator(laser)) out = e.path();
    return out;
  }
};

// The age of an analysis' zircon as the script types it.
std::string ageText(const samplegen::AnalysisTruth& a) {
  char age[32];
  std::snprintf(age, sizeof age, "%.0f", a.ratio("206Pb/238U age Ma"));
  return age;
}

TEST(CommonPbProgram, CorrectedAgesOfTheAffectedAnalysesMeetTheTruth) {
  const ProgramBatch p("commonpb", 24, 10, 3);
  const samplegen::Batch& batch = p.batch;
  std::ostringstream ui;
  ui << p.runToCommonPbWindow();
  std::vector<const samplegen::AnalysisTruth*> affected;
  for (const auto& a : batch.analyses) {
    if (!(a.ratio("f206 common") > 0)) continue;
    affected.push_back(&a);
    ui << "pick ChooseIntegral.Analyses " << a.name << "\npick CommonPbCorr.CPbCorrMethod 204Pb\n"
       << "set CommonPbCorr.STMTime " << ageText(a) << "\nclick CommonPbCorr.CommPbCorr\n";
  }
  ui << "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_GE(affected.size(), 8u);
  ASSERT_EQ(p.runScript(ui.str()), 0) << p.stderrText();
  const fs::path result = p.result();
  ASSERT_FALSE(result.empty());

  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
  sheet::Sheet& es = *wb.sheet("ElementSummary");
  sheet::Sheet& info = *wb.sheet("Information");
  // The 206Pb/238U age column of the result block: "Age (Ma)" under "206Pb/238U";
  // the 207Pb/206Pb ratio ("Ratio") and age columns of the same block.
  int header = 0, col = 0, ratio76 = 0, age76 = 0;
  for (int r = 2; r <= 200 && header == 0; ++r)
    for (int c = 1; c <= 60; ++c)
      if (es.text(r, c) == "Age (Ma)" && es.text(r - 1, c) == "206Pb/238U") {
        header = r;
        col = c;
        break;
      }
  ASSERT_GT(header, 0);
  for (int c = 1; c <= 60; ++c) {
    if (es.text(header - 1, c) != "207Pb/206Pb") continue;
    if (es.text(header, c) == "Ratio" && ratio76 == 0) ratio76 = c;
    if (es.text(header, c) == "Age (Ma)") age76 = c;
  }
  ASSERT_GT(ratio76, 0);
  ASSERT_GT(age76, 0);
  std::map<std::string, std::vector<double>> ratios, ages;
  int biased = 0;
  std::cout << "| analysis | f206 % | uncorrected / truth - 1 | corrected 206Pb/238U age / truth - 1 |\n|---|---|---|---|\n";
  for (const samplegen::AnalysisTruth* a : affected) {
    SCOPED_TRACE(a->name);
    int row = 0;
    for (int r = header + 1; r <= header + 40 && row == 0; ++r)
      if (es.text(r, 2) == a->name) row = r;
    ASSERT_GT(row, 0);
    const int i = std::stoi(a->name.substr(4));
    EXPECT_EQ(info.text(100 + i, 11), "CorComPb");
    const double truth = a->ratio("206Pb/238U age Ma");
    const double age = es.value(row, col).number();
    // Uncorrected, the spot's 206Pb/238U holds its common 206Pb too.
    const double uncorrected = std::log1p(a->ratio("total 206Pb/238U")) / std::log1p(a->ratio("206Pb/238U")) - 1;
    biased += uncorrected > 0.005;
    const double r76 = es.value(row, ratio76).number() / a->ratio("207Pb/206Pb");
    const double t76 = es.value(row, age76).number() / a->ratio("207Pb/206Pb age Ma");
    std::cout << "| " << a->name << " | " << 100 * a->ratio("f206 common") << " | " << uncorrected << " | "
              << age / truth - 1 << " | 207Pb/206Pb " << r76 - 1 << ", age " << t76 - 1 << " |\n";
    EXPECT_NEAR(age / truth, 1.0, 0.005);
    ratios[a->sample].push_back(r76);
    ages[a->sample].push_back(t76);
  }
  EXPECT_GE(biased, static_cast<int>(affected.size()) / 2);
  // 207Pb/206Pb of each zircon within 1 % of the truth; its 207Pb/206Pb age
  // within three standard errors of the spots' own scatter (the 204 of a spot
  // is read to a percent or two, and a young zircon's 207Pb/206Pb age moves by
  // three to five times its ratio).
  for (const char* zircon : {"GJ-1", "Plesovice"}) {
    SCOPED_TRACE(zircon);
    const std::vector<double>& r = ratios[zircon];
    const std::vector<double>& t = ages[zircon];
    ASSERT_GE(r.size(), 3u);
    const auto mean = [](const std::vector<double>& v) {
      double sum = 0;
      for (double x : v) sum += x;
      return sum / static_cast<double>(v.size());
    };
    double spread = 0;
    for (double x : t) spread += (x - mean(t)) * (x - mean(t));
    const double standardError = std::sqrt(spread / static_cast<double>(t.size() - 1) / static_cast<double>(t.size()));
    EXPECT_NEAR(mean(r), 1.0, 0.01);
    EXPECT_NEAR(mean(t), 1.0, 3 * standardError);
  }
}

// The 1 sigma of a corrected ratio holds what the correction adds: the
// counting error of the 204 it takes and the spread of the composition. On a
// batch whose affected spots carry 5 to 20 % common 206Pb (of a composition
// scattered about the model as real common Pb is), every affected spot
// corrected at its zircon's age, the corrected 207Pb/206Pb of at least 30 spots
// lie about the truth as their 1 sigma says: z-scores of rms 0.8 to 1.3, and
// no bias of their mean beyond a third of their typical 1 sigma.
TEST(CommonPbProgram, CorrectedRatiosMeetTheTruthWithinTheirUncertainty) {
  const ProgramBatch p("commonpb_z", 100, 20, 1);
  std::ostringstream ui;
  ui << p.runToCommonPbWindow();
  int affected = 0;
  for (const auto& a : p.batch.analyses) {
    if (!(a.ratio("f206 common") > 0)) continue;
    ++affected;
    ui << "pick ChooseIntegral.Analyses " << a.name << "\npick CommonPbCorr.CPbCorrMethod 204Pb\n"
       << "set CommonPbCorr.STMTime " << ageText(a) << "\nclick CommonPbCorr.CommPbCorr\n";
  }
  ui << "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_GE(affected, 30);
  ASSERT_EQ(p.runScript(ui.str()), 0) << p.stderrText();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, p.result().string());
  sheet::Sheet& es = *wb.sheet("ElementSummary");
  sheet::Sheet& info = *wb.sheet("Information");
  // The 207Pb/206Pb column of the result blocks: "Ratio" (block 1) and "1sigma" (block 2) under its label.
  int col = 0, values = 0, sigmas = 0;
  for (int r = 2; r <= 400 && sigmas == 0; ++r)
    for (int c = 1; c <= 60; ++c) {
      if (es.text(r - 1, c) != "207Pb/206Pb") continue;
      if (es.text(r, c) == "Ratio" && values == 0) values = r, col = c;
      if (es.text(r, c) == "1sigma" && c == col) sigmas = r;
    }
  ASSERT_GT(values, 0);
  ASSERT_GT(sigmas, 0);
  std::vector<double> z, deviations, sigma;
  for (std::size_t i = 0; i < p.batch.analyses.size(); ++i) {
    const samplegen::AnalysisTruth& a = p.batch.analyses[i];
    if (!(a.ratio("f206 common") > 0)) continue;
    SCOPED_TRACE(a.name);
    if (info.text(101 + static_cast<int>(i), 11) != "CorComPb") continue;  // refused (its 204 only noise)
    const int r = values + 2 + static_cast<int>(i), u = sigmas + 2 + static_cast<int>(i);  // below the unit row
    ASSERT_EQ(es.text(r, 2), a.name);
    const double ratio = es.value(r, col).number(), s = es.value(u, col).number(), truth = a.ratio("207Pb/206Pb");
    ASSERT_GT(s, 0);
    z.push_back((ratio - truth) / s);
    deviations.push_back(ratio / truth - 1);
    sigma.push_back(s / ratio);
  }
  ASSERT_GE(z.size(), 30u);
  double sum = 0, mean = 0, typical = 0;
  for (std::size_t k = 0; k < z.size(); ++k) {
    sum += z[k] * z[k];
    mean += deviations[k] / static_cast<double>(z.size());
    typical += sigma[k] / static_cast<double>(z.size());
  }
  const double rms = std::sqrt(sum / static_cast<double>(z.size()));
  std::printf("%zu corrected spots: rms z of 207Pb/206Pb %.2f, mean deviation %+.2f %% (typical 1 sigma %.2f %%)\n",
              z.size(), rms, 100 * mean, 100 * typical);
  EXPECT_GE(rms, 0.8);
  EXPECT_LE(rms, 1.3);
  EXPECT_LT(std::fabs(mean), typical / 3);
}

// Corrections that would save a wrong age are not applied, and the window says
// why for that analysis: a 204 that is only noise above its background (an
// unknown without common lead), and common lead that would leave no radiogenic
// 207Pb (a typed 207Pb/204Pb far above any lead's). Each row answers the box
// its correction shows; a correction applied without a word leaves the answer
// unused and fails the script.
TEST(CommonPbProgram, CorrectionsThatWouldSaveAWrongAgeAreRefused) {
  const ProgramBatch p("commonpb_refused");
  const samplegen::AnalysisTruth *clean = nullptr, *affected = nullptr;
  for (const auto& a : p.batch.analyses) {
    if (a.role != "Unknown") continue;
    if (a.ratio("f206 common") > 0.02 && affected == nullptr) affected = &a;
    if (!(a.ratio("f206 common") > 0) && clean == nullptr) clean = &a;
  }
  ASSERT_NE(clean, nullptr);
  ASSERT_NE(affected, nullptr);
  const struct {
    const char* why;
    const samplegen::AnalysisTruth* analysis;
    std::string extra;  // lines between the age and the click
  } rows[] = {
      {"204 only noise", clean, ""},
      {"no radiogenic 207Pb left", affected, "set CommonPbCorr.CommPb74 400\n"},
  };
  std::ostringstream ui;
  ui << p.runToCommonPbWindow();
  for (const auto& r : rows)
    ui << "pick ChooseIntegral.Analyses " << r.analysis->name << "\npick CommonPbCorr.CPbCorrMethod 204Pb\n"
       << "set CommonPbCorr.STMTime " << ageText(*r.analysis) << "\n" << r.extra
       << "answer OK\nclick CommonPbCorr.CommPbCorr\ncheck CommonPbCorr.CommPbCorr.Caption \"校正普通Pb\"\n";
  ui << "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_EQ(p.runScript(ui.str()), 0) << p.stderrText();
  const fs::path result = p.result();
  ASSERT_FALSE(result.empty());
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    const int i = std::stoi(r.analysis->name.substr(4));
    EXPECT_EQ(wb.sheet("Information")->text(100 + i, 11), "");
  }
}

}  // namespace
}  // namespace peltrix::testing
