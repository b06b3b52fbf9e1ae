// The reports of the two demo roads, made by the program Peltrix itself: the
// main job's script (scripts/demo.ui on the committed sample batch) and the
// solution road's (scripts/demo_solution.ui on a generated Agilent export),
// each with the report asked for before the close. LibreOffice opens every
// report and shows the values of the result workbook's "Report".
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

#include "reportwindow/tests/libreoffice.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size()) s.replace(at, what.size(), with);
}

// The report lines: "Export report" of the calibration window, the report
// window filled in with every switch on, "Next".
std::string reportLines(const std::string& notice, const fs::path& folder, const std::string& owner) {
  return notice + "menu CaliFigure Report > ExportReport\nwait OutputReport\nset OutputReport.SYRen " + owner +
         "\nset OutputReport.Dir1 \"" + folder.string() +
         "\"\nclick OutputReport.FormatCover\nclick OutputReport.FormatData\nclick OutputReport.FormatNotice\n"
         "click OutputReport.Command1\n";
}

class DemoReports : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("peltrix_demo_reports_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    program_ = installPrograms(dir_, dir_ / "laser", dir_ / "solution");
    fs::create_directories(dir_ / "reports");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs the program on a script; its exit code, stderr kept for the failure.
  int runScript(const std::string& script) { return runPeltrixScript(dir_, "script.ui", script); }
  // The script with the report lines before its closing question.
  static std::string withReport(std::string script, const std::string& lines) {
    const std::size_t close = script.find("answer Yes \"Do you want to save the results? \"");
    EXPECT_NE(close, std::string::npos);
    script.insert(close, lines);
    return script;
  }
  // LibreOffice's text of each number of a result sheet is the number of the
  // result workbook's "Report" through the report's format.
  static int compareShown(const lo::Sheets& shown, const std::string& sheetName, sheet::Sheet& printed,
                          const std::function<sheet::Value(std::int32_t, std::int32_t)>& source, std::int32_t rows,
                          std::int32_t cols) {
    int compared = 0;
    for (std::int32_t r = 1; r <= rows; ++r)
      for (std::int32_t c = 1; c <= cols; ++c) {
        const sheet::Value v = source(r, c);
        if (!v.isNumber()) continue;
        const std::string code = printed.decor().numberFormat(r, c);
        std::string text = shown.cell(sheetName, r, c);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (code == "General" || text.empty()) continue;
        const std::size_t dot = code.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(code.find_first_not_of('0', dot + 1) - dot - 1);
        EXPECT_LE(std::fabs(std::stod(text) - v.number()), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + 1e-9 * std::fabs(v.number()))
            << sheetName << " row " << r << " col " << c << " \"" << text << "\" " << code;
        ++compared;
      }
    return compared;
  }
  fs::path dir_, program_;
};

// The rows of the result blocks of a printed "TraceEle": the title row of
// each block (its title in column B, top first), the analyses in the rows
// from two below it.
std::vector<std::int32_t> blockTitleRows(sheet::Sheet& trace, const std::vector<std::string>& blocks) {
  std::vector<std::int32_t> rows;
  for (const std::string& title : blocks)
    for (std::int32_t r = rows.empty() ? 1 : rows.back() + 1; r <= trace.usedRange().row2; ++r)
      if (trace.text(r, 2).starts_with(title)) {
        rows.push_back(r);
        break;
      }
  EXPECT_EQ(rows.size(), blocks.size());
  return rows;
}

// The printed result table read as a reader reads it: on every page, each
// analysis row belongs to the block whose title stands above it on that page
// (contents, uncertainties, detection limits), told by its numbers as
// LibreOffice shows them in that block; no row of a block stands on a page
// without its block's title. `blocks`: the sheet's block titles, top first,
// in the rows `titleRows`; a block's analyses in the N rows from two below its title.
void expectRowsUnderTheirBlock(const std::vector<lo::Page>& pages, const lo::Sheets& shown, const std::string& sheet,
                               const std::vector<std::string>& blocks, const std::vector<std::int32_t>& titleRows,
                               int N) {
  static const std::regex number(R"(^-?\d+(\.\d+)?(E[-+]?\d+)?$)");
  static const std::regex analysis(R"(^LA25\d{3}$)");
  int rowsChecked = 0;
  for (const lo::Page& page : pages) {
    std::istringstream lines(page.text);
    std::string line;
    int title = -1;  // the block whose title stands last above the line
    while (std::getline(lines, line)) {
      for (std::size_t b = 0; b < blocks.size(); ++b)
        if (line.find(blocks[b]) != std::string::npos) title = static_cast<int>(b);
      std::istringstream words(line);
      std::vector<std::string> tokens;
      for (std::string w; words >> w;) tokens.push_back(w);
      const auto name = std::find_if(tokens.begin(), tokens.end(), [](const std::string& t) { return std::regex_match(t, analysis); });
      if (name == tokens.end()) continue;
      std::vector<std::string> numbers;
      for (auto t = name + 1; t != tokens.end(); ++t)
        if (std::regex_match(*t, number)) numbers.push_back(*t);
      if (numbers.empty()) continue;
      const int a = std::stoi(name->substr(4));
      // The blocks whose row of this analysis shows these numbers, side by side.
      std::vector<int> holding;
      for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
        std::vector<std::string> cells;
        for (int c = 4; c <= 200; ++c) {
          std::string t = shown.cell(sheet, titleRows[static_cast<std::size_t>(b)] + 2 + a, c);
          while (!t.empty() && t.back() == ' ') t.pop_back();
          if (!t.empty()) cells.push_back(t);
        }
        if (std::search(cells.begin(), cells.end(), numbers.begin(), numbers.end()) != cells.end()) holding.push_back(b);
      }
      ASSERT_FALSE(holding.empty()) << "page " << page.number << ": numbers of no block: " << line;
      if (holding.size() > 1) continue;  // too few numbers on the page to tell (one column, equal in two blocks)
      ASSERT_GE(title, 0) << "page " << page.number << " shows " << blocks[holding[0]] << " rows without a title: " << line;
      EXPECT_EQ(holding[0], title) << "page " << page.number << ": a row of \"" << blocks[holding[0]]
                                   << "\" under the title \"" << blocks[title] << "\": " << line;
      ++rowsChecked;
    }
  }
  EXPECT_GE(rowsChecked, 3 * N) << "every block's rows printed at least once";
}

TEST_F(DemoReports, TheMainJobsLaserReport) {
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  std::ifstream in(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.ui");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string script = ss.str();
  replaceAll(script, "@BATCH@", (fs::path(PELTRIX_SOURCE_DIR) / "samples" / "demo").string());
  const std::string notice =
      "answer OK \"Element contents were calibrated against multiple reference materials without applying an "
      "internal standard!\"\n";
  ASSERT_EQ(runScript(withReport(script, reportLines(notice, dir_ / "reports", "Demo"))), 0)
      << lo::read(dir_ / "stderr.txt");
  const fs::path report = dir_ / "reports" / "LA25_Report_Demo.xlsx";
  ASSERT_TRUE(fs::exists(report));
  fs::path result;
  for (const auto& e : fs::directory_iterator(dir_ / "laser")) result = e.path();
  sheet::Application app;
  sheet::Workbook& resultBook = sheet::openWorkbook(app, result.string());
  sheet::Sheet& source = *resultBook.sheet("Report");
  EXPECT_EQ(resultBook.sheet("Information")->text(17, 6), "Reported");
  sheet::Sheet& trace = *sheet::openWorkbook(app, report.string()).sheet("TraceEle");
  const lo::ShownAndPrinted converted = lo::shownAndPrinted(report, dir_ / "lo", dir_ / "profile", {"TraceEle"});
  const lo::Sheets& shown = converted.shown;
  // The channel columns up to the Pb isotopes stand where they stand in "Report".
  std::int32_t firstPb = 5;
  while (firstPb < 200 && trace.text(2, firstPb) != "Pb") ++firstPb;
  for (std::int32_t c = 5; c < firstPb; ++c) ASSERT_EQ(trace.text(2, c), source.text(2, c)) << c;
  // Each block's analyses are the block's of "Report"; the reference values
  // of the reference materials (under the blocks in "Report") stand under
  // the contents, before the uncertainties.
  const int N = 30;
  const std::vector<std::string> titles = {"Contents (", "Uncertainty (", "Detection Limit"};
  const std::vector<std::int32_t> titleRows = blockTitleRows(trace, titles);
  ASSERT_EQ(titleRows.size(), 3u);
  std::map<std::int32_t, std::int32_t> sourceRow;  // "TraceEle" row -> "Report" row
  for (std::size_t b = 0; b < 3; ++b)
    for (std::int32_t a = 1; a <= N; ++a)
      sourceRow[titleRows[b] + 2 + a] = static_cast<std::int32_t>(b) * (N + 4) + 4 + a;
  std::int32_t refs = 0;
  for (std::int32_t r = 3 * (N + 4) + 1; r <= 3 * (N + 4) + 10; ++r) {
    if (source.text(r, 1) != "Ref.") continue;
    std::int32_t at = 0;
    for (std::int32_t t = titleRows[0] + N + 3; t < titleRows[1] && at == 0; ++t)
      if (trace.text(t, 1) == "Ref." && trace.text(t, 3) == source.text(r, 3)) at = t;
    EXPECT_GT(at, 0) << source.text(r, 3) << ": its reference values under the contents";
    if (at > 0) sourceRow[at] = r;
    ++refs;
  }
  EXPECT_GE(refs, 3);
  const int compared = compareShown(shown, "TraceEle", trace, [&](std::int32_t r, std::int32_t c) {
    const auto it = sourceRow.find(r);
    return c >= 5 && c < firstPb && it != sourceRow.end() ? source.value(it->second, c) : sheet::Value();
  }, titleRows[2] + N + 2, firstPb - 1);
  EXPECT_GT(compared, 1000);
  // Printed whole, the laboratory's contract on the last page.
  const std::vector<lo::Page>& pages = converted.pages;
  ASSERT_FALSE(pages.empty());
  lo::expectPrintedWhole(pages);
  lo::expectReadableSize(pages);
  // Every page names the block its rows belong to: never detection limits or
  // uncertainties under "Contents".
  expectRowsUnderTheirBlock(pages, shown, "TraceEle", titles, titleRows, N);
  EXPECT_NE(pages.back().text.find("Terms of analysis"), std::string::npos) << pages.back().text;
}

TEST_F(DemoReports, TheSolutionRoadsReport) {
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  samplegen::SolutionOptions o;
  o.outDir = dir_ / "batch";
  const samplegen::SolutionBatch batch = samplegen::generateSolutionBatch(o);
  std::ifstream in(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo_solution.ui");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string script = ss.str();
  replaceAll(script, "@BATCH@", (dir_ / "batch").string());
  replaceAll(script, "@FILE@", batch.exportPath.filename().string());
  replaceAll(script, "@MAKE@", "Agilent");
  replaceAll(script, "@ANSWERS@\n", "");
  ASSERT_EQ(runScript(withReport(script, reportLines("", dir_ / "reports", "Demo"))), 0) << lo::read(dir_ / "stderr.txt");
  const fs::path report = dir_ / "reports" / "S2501_Report_Demo.xlsx";
  ASSERT_TRUE(fs::exists(report));
  sheet::Application app;
  sheet::Workbook& result = sheet::openWorkbook(app, (dir_ / "solution" / "S2501_CalibratedData.xlsx").string());
  ASSERT_NE(result.sheet("LastReport"), nullptr);
  sheet::Sheet& source = *result.sheet("Report");
  sheet::Sheet& printed = *sheet::openWorkbook(app, report.string()).sheet("Report");
  const lo::Sheets shown = lo::asShown(report, dir_ / "lo", dir_ / "profile", {"Report"});
  // Each printed column is a "Report" row: its sample, analysis and number.
  std::map<std::int32_t, std::int32_t> rowOf;
  const std::int32_t x = printed.range(result.sheet("Information")->text(17, 8)).areas().front().col1;
  for (std::int32_t c = 4; c <= x; ++c)
    for (std::int32_t r = 4; r <= source.usedRange().row2; ++r)
      if (source.text(r, 1) == printed.text(1, c) && source.text(r, 2) == printed.text(2, c) &&
          source.text(r, 3) == printed.text(3, c))
        rowOf.emplace(c, r);  // the first: rows far below hold the normalised copies
  EXPECT_EQ(static_cast<std::int32_t>(rowOf.size()), x - 3);
  const int compared = compareShown(shown, "Report", printed, [&](std::int32_t r, std::int32_t c) {
    const auto it = rowOf.find(c);
    return it == rowOf.end() || r < 5 ? sheet::Value() : source.value(it->second, r);
  }, 60, x);
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace peltrix::testing
