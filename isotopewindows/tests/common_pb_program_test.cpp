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

TEST(CommonPbProgram, CorrectedAgesOfTheAffectedAnalysesMeetTheTruth) {
  const fs::path dir = fs::temp_directory_path() / ("peltrix_commonpb_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path program = dir / "program";
  fs::create_directories(program);
  for (const char* p : {"Peltrix", "Ostrelle"}) fs::copy_file(binFolder() / p, program / p);
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program / d, fs::copy_options::recursive);
  const fs::path laser = dir / "results" / "laser";
  fs::create_directories(laser);
  fs::create_directories(dir / "results" / "solution");
  std::ofstream(program / "PersonalizedSetting" / "Setting.txt")
      << laser.string() << "\r\n" << (dir / "results" / "solution").string() << "\r\n";
  samplegen::Options o;
  o.analyses = 30;
  o.outDir = dir / "batch";
  o.kind = samplegen::Kind::UPb;
  o.commonPbPercent = 5;
  const samplegen::Batch batch = samplegen::generateBatch(o);

  std::ostringstream ui;
  ui << "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
        "click PeltrixM.LaserIsoAge\nset PeltrixM.Dir1 \"" << (dir / "batch").string() << "\"\n"
        "pick PeltrixM.File1 LA25_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
        "answer OK \"The isotope reference table (PbIsotopeRatios.csv) has no reference value of 91500 for "
        "208Pb/232Th and 238U/232Th: these ratios cannot be calibrated against 91500 and their columns stay empty.\"\n"
        "answer OK \"No element reference material was analysed in this run: element contents cannot be "
        "calibrated, and their columns stay empty.\"\n"
        "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
        "menu ChooseIntegral mainmenu > CommonPbCorrection\nwait CommonPbCorr\n";
  std::vector<const samplegen::AnalysisTruth*> affected;
  for (const auto& a : batch.analyses) {
    if (!(a.ratio("f206 common") > 0)) continue;
    affected.push_back(&a);
    char age[32];
    std::snprintf(age, sizeof age, "%.0f", a.ratio("206Pb/238U age Ma"));
    ui << "pick ChooseIntegral.Analyses " << a.name << "\npick CommonPbCorr.CPbCorrMethod 204Pb\n"
       << "set CommonPbCorr.STMTime " << age << "\nclick CommonPbCorr.CommPbCorr\n";
  }
  ui << "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  ASSERT_GE(affected.size(), 8u);
  std::ofstream(dir / "commonpb.ui") << ui.str();
  const std::string cmd = "cd " + dir.string() + " && PELTRIX_CONFIG_DIR=" + (dir / "config").string() + " " +
                          (program / "Peltrix").string() + " --script " + (dir / "commonpb.ui").string() + " 2>" +
                          (dir / "stderr.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readAll(dir / "stderr.txt");
  fs::path result;
  for (const auto& e : fs::directory_iterator(laser)) result = e.path();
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
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace peltrix::testing
