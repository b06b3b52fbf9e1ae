// The real laser U-Pb session beside the repository (../shared/data/real/
// zircon-upb-agilent: 68 Agilent MassHunter exports, bytes as the instrument
// wrote them) run as a laboratory runs it unattended: Peltrix --script, a U-Pb
// run calibrated on 91500 with the program's own intervals, its notices
// passing, no answer to any question about a file. Every file is imported, the
// result is saved, the program ends with 0, and the secondary zircons GJ-1 and
// Plešovice come out within 1 % of their published 206Pb/238U ages (read from
// the reference data, never typed in here).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/real_session.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

TEST(RealSession, RunsUnattendedToItsResultWithThePublishedAges) {
  const fs::path real = realExportsFolder();
  const fs::path session = real / "zircon-upb-agilent";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  const fs::path dir = fs::temp_directory_path() / ("peltrix_real_session_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  installPrograms(dir);
  const std::string script =
      "notices pass\n"
      "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
      "click PeltrixM.LaserIsoAge\nset PeltrixM.Dir1 \"" + session.string() + "\"\n"
      "pick PeltrixM.File1 KJA_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
      "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
      "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  const int code = runPeltrixScript(dir, "session.ui", script, {.err = "said.txt", .withStdout = true});
  const std::string said = readAll(dir / "said.txt");
  ASSERT_EQ(code, 0) << said;
  // Notices only: no question was answered for the run.
  EXPECT_EQ(said.find("answered "), std::string::npos) << said;

  std::vector<fs::path> results;
  for (const auto& e : fs::directory_iterator(dir / "results" / "laser")) results.push_back(e.path());
  ASSERT_EQ(results.size(), 1u) << said;
  EXPECT_NE(results[0].filename().string().find("UPbKJA_DataSummary"), std::string::npos) << results[0];

  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, results[0].string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  expectEveryRealSessionFileImported(wb);

  std::map<std::string, bool> seen;
  std::map<std::string, std::vector<double>> ages = firstBlockAges(report, seen);
  EXPECT_EQ(seen.size(), 68u);
  const fs::path data = real.parent_path();
  for (const std::string material : {"GJ-1", "Plesovice"}) {
    SCOPED_TRACE(material);
    const double published = publishedAge(data, session, material);
    ASSERT_GT(published, 0) << "no published 206Pb/238U age of " << material;
    const auto& found = ages[material];
    ASSERT_EQ(found.size(), 20u);
    double mean = 0;
    for (double t : found) mean += t / static_cast<double>(found.size());
    std::printf("  %s: mean 206Pb/238U age %.2f Ma of %zu analyses, published %.2f Ma (%+.2f %%)\n",
                material.c_str(), mean, found.size(), published, 100 * (mean / published - 1));
    // GJ-1 measures +0.71 % on this session and Plesovice +1.00 %: Plesovice's
    // Pb/U rises twice as steeply down the hole as 91500's (15.9 % against 8.9 %
    // over the window), which one calibration on 91500 cannot take out. The
    // bounds stand just above what the program gives, so that any move shows.
    EXPECT_NEAR(mean / published, 1.0, material == std::string("GJ-1") ? 0.0075 : 0.0105);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace peltrix::testing
