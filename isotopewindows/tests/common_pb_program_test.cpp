// The common-Pb correction as the analyst runs it: the program Peltrix,
// headless with a UI script, on a generated U-Pb batch whose every second
// unknown carries common lead. The script corrects each affected analysis at
// its zircon's age through the signal selection window and the common-Pb
// window, and saves; our reader opens the result, whose 206Pb/238U ages of
// those analyses lie within 0.5 % of the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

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

  explicit ProgramBatch(const std::string& name) {
    dir = fs::temp_directory_path() / ("peltrix_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    laser = dir / "results" / "laser";
    program = installPrograms(dir);
    samplegen::Options o;
    o.analyses = 30;
    o.outDir = dir / "batch";
    o.kind = samplegen::Kind::UPb;
    o.commonPbPercent = 5;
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
           "answer OK \"The isotope reference table (PbIsotopeRatios.csv) has no reference value of 91500 for "
           "208Pb/232Th and 238U/232Th: these ratios cannot be calibrated against 91500 and their columns stay empty.\"\n"
           "answer OK \"No element reference material was analysed in this run: element contents cannot be "
           "calibrated, and their columns stay empty.\"\n"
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
  const ProgramBatch p("commonpb");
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
  // The 206Pb/238U age column of the result block: "Age (Ma)" under "206Pb/238U".
  int header = 0, col = 0;
  for (int r = 2; r <= 200 && header == 0; ++r)
    for (int c = 1; c <= 60; ++c)
      if (es.text(r, c) == "Age (Ma)" && es.text(r - 1, c) == "206Pb/238U") {
        header = r;
        col = c;
        break;
      }
  ASSERT_GT(header, 0);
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
    std::cout << "| " << a->name << " | " << 100 * a->ratio("f206 common") << " | " << uncorrected << " | "
              << age / truth - 1 << " |\n";
    EXPECT_NEAR(age / truth, 1.0, 0.005);
  }
  EXPECT_GE(biased, static_cast<int>(affected.size()) / 2);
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
