// The real laser U-Pb session beside the repository (../shared/data/real/
// zircon-upb-agilent: 68 Agilent MassHunter exports, bytes as the instrument
// wrote them) run as a laboratory runs it unattended: Peltrix --script, a U-Pb
// run calibrated on 91500 with the program's own intervals, its notices
// passing, no answer to any question about a file. Every file is imported, the
// result is saved, the program ends with 0, no background reading stands on
// the laser's rise, and the secondary zircons GJ-1 and Plešovice come out
// within 1.1 % of their published 206Pb/238U ages (read from the reference
// data, never typed in here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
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

  // No background reading stands on the laser's rise, judged on the raw
  // readings of the channels with a low gas blank and a strong signal (the
  // sum of 238U, 232Th and 206Pb): the rise is where that sum stays above five
  // times the background's median (and 300 cps more) for three readings, and
  // its first reading the earliest before it still above the blank's counting
  // spread (six square roots of its median, and 30 cps). Before the backgrounds
  // ended three readings before the rise, 11 of the 68 ended on it (its U238 at
  // ten times the gas blank).
  sheet::Sheet& info = *wb.sheet("Information");
  for (int a = 1; a <= 68; ++a) {
    const std::string name = info.text(100 + a, 1);
    SCOPED_TRACE(name);
    const int bgStart = static_cast<int>(info.value(100 + a, 17).number());
    const int bgEnd = static_cast<int>(info.value(100 + a, 18).number());
    std::ifstream raw(session / (name + ".D") / (name + ".csv"));
    std::vector<double> sum;
    std::vector<std::size_t> cols;
    for (std::string line; std::getline(raw, line);) {
      const auto f = csvFields(line);
      if (!f.empty() && f[0].rfind("Time", 0) == 0) {
        for (std::size_t c = 0; c < f.size(); ++c)
          if (f[c] == "U238" || f[c] == "Th232" || f[c] == "Pb206") cols.push_back(c);
        continue;
      }
      if (cols.size() != 3 || f.size() <= cols.back() || f[0].empty() || !std::isdigit(static_cast<unsigned char>(f[0][0])))
        continue;
      double v = 0;
      for (std::size_t c : cols) v += std::stod(f[c]);
      sum.push_back(v);
    }
    ASSERT_GT(bgEnd, bgStart);
    ASSERT_GT(static_cast<int>(sum.size()), bgEnd + 5);
    std::vector<double> blank(sum.begin() + (bgStart - 1), sum.begin() + bgEnd);
    std::nth_element(blank.begin(), blank.begin() + static_cast<std::ptrdiff_t>(blank.size() / 2), blank.end());
    const double m = blank[blank.size() / 2];
    int rise = 0;
    for (int p = bgStart; p + 2 < static_cast<int>(sum.size()) && rise == 0; ++p)
      if (sum[p - 1] > std::max(5 * m, m + 300) && sum[p] > std::max(5 * m, m + 300) && sum[p + 1] > std::max(5 * m, m + 300))
        rise = p;
    ASSERT_GT(rise, 0);
    while (rise > 1 && sum[rise - 2] > m + 6 * std::sqrt(m + 10) + 30) --rise;
    EXPECT_LT(bgEnd, rise) << "the background ends on reading " << bgEnd << ", the rise begins at " << rise;
  }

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
    // Both within the 1.1 % promised above (the printed line says by how much):
    // Plesovice's Pb/U rises twice as steeply down the hole as 91500's (15.9 %
    // against 8.9 % over the window), which one calibration on 91500 cannot
    // take out.
    EXPECT_NEAR(mean / published, 1.0, 0.011);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace peltrix::testing
