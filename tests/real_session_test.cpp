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

#include "reportwindow/tests/libreoffice.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/drift_oracle.h"
#include "tests/support/program_files.h"
#include "tests/support/real_session.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// A page's text with its lines joined by single spaces (a sentence wraps where the page ends).
std::string oneLine(const std::string& text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == '\n' || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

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

  // Each file's acquisition time ("Acquired      : 2026-03-12 15:27:50 using ...") in
  // the column "Acquired" of the table of the analyses, as a date-time (days since
  // 1899-12-30, 25569 days before 1970-01-01); the run has no element QC, so no
  // drift correction to speak of.
  constexpr double kDaysBefore1970 = 25569;
  for (int a = 1; a <= 68; ++a) {
    const std::string name = info.text(100 + a, 1);
    std::ifstream raw(session / (name + ".D") / (name + ".csv"));
    std::string line;
    std::smatch m;
    while (std::getline(raw, line) && !std::regex_search(line, m, std::regex(R"(Acquired +: (\S+ \S+))"))) {
    }
    ASSERT_FALSE(m.empty()) << name;
    EXPECT_NEAR(info.value(100 + a, 32).number(), clockDays(m[1]) + kDaysBefore1970, 1e-9) << name;
  }
  EXPECT_EQ(said.find("to tell a drift"), std::string::npos) << said;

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

// The session's printed U-Pb report (the report window's three boxes ticked)
// and its saved result, on A4 and on Letter, as LibreOffice prints them: the
// run calibrated no element contents (the session has no element reference
// material), so the report holds no pages of contents, uncertainties and
// detection limits but one line that says why, and its method page says
// what the run calibrated against (the ratios on 91500, GJ-1 and Plešovice as
// secondary reference materials; the contents not calibrated, and why); its
// age table, 68 analyses of some 20 columns, splits over pages across and
// down, every page on the paper chosen, whole, readable (type of 7 points or
// more), under the table's title and with rows of it (never the heading and
// the lines under the table alone); no "#N/A". The saved result (Information, Figures, Report shown)
// prints no empty page, every page on the paper chosen.
TEST(RealSession, UPbReportPrintsReadableOnA4AndLetter) {
  const fs::path session = realExportsFolder() / "zircon-upb-agilent";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const struct {
    const char* paper;
    double across, down;  // the paper's sides in inches
  } papers[] = {{"A4", 11.69, 8.27}, {"Letter", 11.0, 8.5}};
  for (const auto& paper : papers) {
    SCOPED_TRACE(paper.paper);
    const fs::path dir =
        fs::temp_directory_path() / ("peltrix_real_print_" + std::string(paper.paper) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path program = installPrograms(dir);
    std::ofstream(program / "PersonalizedSetting" / "PaperSize.txt") << paper.paper << "\n";
    fs::create_directories(dir / "config" / "VetraApp");
    std::ofstream(dir / "config" / "VetraApp" / "settings.ini") << "[Startup]\nCEV=English\n";
    fs::create_directories(dir / "reports");
    const std::string script =
        "notices pass\n"
        "default No \"You forget to set the normalizing (IS) element\"\n"
        "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
        "click PeltrixM.LaserIsoAge\nset PeltrixM.Dir1 \"" + session.string() + "\"\n"
        "pick PeltrixM.File1 KJA_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
        "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
        "menu ChooseIntegral SaveExport > ExportReport\nwait OutputReport\n"
        "set OutputReport.SYRen Zircon\nset OutputReport.Dir1 \"" + (dir / "reports").string() + "\"\n"
        "click OutputReport.FormatCover\nclick OutputReport.FormatData\nclick OutputReport.FormatNotice\n"
        "click OutputReport.Command1\n"
        "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n";
    ASSERT_EQ(runPeltrixScript(dir, "session.ui", script, {.err = "said.txt", .withStdout = true}), 0)
        << readAll(dir / "said.txt");
    const fs::path report = dir / "reports" / "KJA_Report_Zircon.xlsx";
    ASSERT_TRUE(fs::exists(report)) << readAll(dir / "said.txt");
    std::vector<fs::path> results;
    for (const auto& e : fs::directory_iterator(dir / "results" / "laser")) results.push_back(e.path());
    ASSERT_EQ(results.size(), 1u);
    // The report and the saved result printed by one LibreOffice.
    const std::vector<std::vector<lo::Page>> printed = lo::printedPages({report, results[0]}, dir / "pdf", dir / "profile");

    const std::vector<lo::Page>& pages = printed[0];
    ASSERT_FALSE(pages.empty());
    lo::expectPrintedWhole(pages);
    lo::expectReadableSize(pages);
    int agePages = 0;
    bool said = false, method = false;
    for (const lo::Page& p : pages) {
      EXPECT_TRUE(std::fabs(p.width - paper.across) < 0.1 || std::fabs(p.width - paper.down) < 0.1)
          << "page " << p.number << " is " << p.width << " inches wide";
      // No page of contents: the run calibrated none.
      EXPECT_EQ(p.text.find("Contents (100% total)"), std::string::npos) << "page " << p.number;
      EXPECT_EQ(p.text.find("Detection Limit"), std::string::npos) << "page " << p.number;
      EXPECT_EQ(p.text.find("#N/A"), std::string::npos) << "page " << p.number;
      said = said || p.text.find("no element reference material was analysed in this run") != std::string::npos;
      // The method page as the run did it: the ratios on 91500, GJ-1 and
      // Plešovice as secondary reference materials, the contents not calibrated.
      if (p.text.find("分析方法") != std::string::npos) {
        method = true;
        for (const char* line : {"U-Pb isotope ratios were calibrated against the reference material 91500; GJ-1 and "
                                 "Plesovice were analysed as secondary reference materials.",
                                 "U-Pb同位素比值以标准物质91500外标校正，GJ-1、Plesovice作为监控样测定。",
                                 "Element contents were not calibrated: no element reference material was analysed in "
                                 "this run.",
                                 "元素含量未经校正：本次分析未测定元素含量标准物质。"})
          EXPECT_NE(oneLine(p.text).find(line), std::string::npos) << line << "\n" << p.text;
        EXPECT_EQ(p.text.find("calibrated against the reference materials below"), std::string::npos) << p.text;
      }
      // No page of the table without rows of it (a heading and a footnote alone).
      if (p.text.find("U-Th-Pb ratios and ages") != std::string::npos) {
        EXPECT_NE(p.text.find("KJA0"), std::string::npos) << "page " << p.number << ": " << p.text;
      }
      if (p.text.find("KJA0") == std::string::npos || p.text.find("分析批号") != std::string::npos) continue;
      // A page of the age table: under its title, with rows of analyses and
      // their numbers, not a stray column.
      ++agePages;
      EXPECT_NE(p.text.find("U-Th-Pb ratios and ages"), std::string::npos) << "page " << p.number;
      std::istringstream lines(p.text);
      int rows = 0;
      for (std::string line; std::getline(lines, line);)
        rows += std::regex_search(line, std::regex(R"(KJA0\d\d .*\d\.\d)"));
      EXPECT_GE(rows, 10) << "page " << p.number << ": " << p.text.substr(0, 300);
    }
    EXPECT_TRUE(said) << "a line says why the report holds no element contents";
    EXPECT_TRUE(method) << "the cover's method page";
    EXPECT_GE(agePages, 2) << "68 analyses of some 20 columns split over pages";

    // The saved result: no empty page, each on the paper chosen.
    const std::vector<lo::Page>& saved = printed[1];
    ASSERT_FALSE(saved.empty());
    for (const lo::Page& p : saved) {
      EXPECT_TRUE(std::fabs(p.width - paper.across) < 0.1 || std::fabs(p.width - paper.down) < 0.1)
          << "result page " << p.number << " is " << p.width << " inches wide";
      EXPECT_GT(p.ink, 0.002) << "result page " << p.number << " is (nearly) blank";
    }
    if (!HasFailure()) fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace peltrix::testing
