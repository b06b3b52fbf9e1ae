// The pages of a report's tables: the columns over pages across at their
// groups (never a value from its uncertainty, never inside a text that runs
// on, never a page that starts on an empty column), as few pages as the
// readable scale allows and as even as the groups let them; the stacked result
// blocks each from a page of their own, a block longer than a page going on
// under a copy of its heading rows. The widths and heights are checked
// against the paper directly: A4 landscape, 0.7-inch margins at the sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/printed_pages.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

using reports::ColumnPages;
using reports::PlanColumnPages;
using reports::PrintedTable;
using sheet::Value;

// A4 landscape inside 0.7-inch margins at the sides.
sheet::PageSetup a4Landscape() {
  sheet::PageSetup p;
  p.paperSize = 9;
  p.orientation = sheet::Orientation::Landscape;
  return p;
}
constexpr double kA4Across = (11.69 - 1.4) * 72;

// A table of analyses: marks, names and samples in A to C, then one column a
// heading of row 2 (row 3 says what the column holds), `width` characters
// wide; an empty heading leaves the column empty.
struct Column {
  std::string name, what;
  double width = 8;
};
void fill(sheet::Sheet& s, const std::vector<Column>& columns, int analyses = 10) {
  s.setValue(2, 2, Value("Contents"));
  for (int a = 1; a <= analyses; ++a) {
    s.setValue(4 + a, 1, Value("std"));
    s.setValue(4 + a, 2, Value("LA25" + std::to_string(100 + a)));
    s.setValue(4 + a, 3, Value("NIST-610"));
  }
  for (std::int32_t c = 1; c <= 3; ++c) s.decor().columnWidths[c] = 9;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::int32_t c = static_cast<std::int32_t>(k) + 4;
    s.decor().columnWidths[c] = columns[k].width;
    if (columns[k].name.empty()) continue;
    s.setValue(2, c, Value(columns[k].name));
    s.setValue(3, c, Value(columns[k].what));
    for (int a = 1; a <= analyses; ++a) s.setValue(4 + a, c, Value(0.25 * a));
  }
}

// The width a page of columns first..last takes with the title columns, in
// points at 100 %, as the plan counts it.
double pageWidth(const sheet::Sheet& s, std::int32_t first, std::int32_t last) {
  double w = 0;
  for (std::int32_t c = 1; c <= 3; ++c) w += reports::PrintedColumnWidth(s.decor(), c);
  for (std::int32_t c = first; c <= last; ++c) w += reports::PrintedColumnWidth(s.decor(), c);
  return w;
}

TEST(PrintedPages, ColumnsOverPagesAcrossAtTheirGroups) {
  const struct Case {
    const char* what;
    std::vector<Column> columns;
    std::vector<std::int32_t> breaks;  // the columns that begin a page
  } cases[] = {
      {"a table one page across", std::vector<Column>(10, Column{"Li", "7"}), {}},
      // 40 columns of 8 characters (65.3 points each at 100 %, the title
      // columns 218 together): 11 to a page at the readable scale (78 %), so
      // 4 pages, made even: 10 each.
      {"forty columns, even pages", std::vector<Column>(40, Column{"Li", "7"}), {14, 24, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet::Application app;
    sheet::Sheet& s = app.addWorkbook().addSheet("TraceEle");
    // Names of their own: "Li" "Na" ... are no pairs.
    std::vector<Column> columns = c.columns;
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k].name += std::to_string(k);
    fill(s, columns);
    const std::int32_t last = 3 + static_cast<std::int32_t>(columns.size());
    const ColumnPages plan = PlanColumnPages(s, PrintedTable{3, 2, 1, 14, last}, a4Landscape());
    EXPECT_EQ(plan.breaks, c.breaks);
    EXPECT_GE(plan.scale, reports::kReadableScale);
    std::vector<std::int32_t> starts = {4};
    starts.insert(starts.end(), plan.breaks.begin(), plan.breaks.end());
    starts.push_back(last + 1);
    double widest = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
      widest = std::max(widest, pageWidth(s, starts[k], starts[k + 1] - 1));
    EXPECT_LE(widest * plan.scale / 100, kA4Across) << "every page fits the paper at the scale";
    if (plan.scale < 100) {
      EXPECT_GT(widest * (plan.scale + 1) / 100, kA4Across) << "as large as the widest page allows";
    }
  }
}

// Where no page may begin: between a value and its uncertainty (named "1σ",
// or "1sigma" under the same name), at an empty separator column, inside a
// note that runs on into the empty cells beside it.
TEST(PrintedPages, NoPageBeginsInsideAGroup) {
  std::vector<Column> columns;
  for (int k = 0; k < 12; ++k) {
    columns.push_back({"207Pb/206Pb" + std::to_string(k), "Ratio", 10});
    columns.push_back({"207Pb/206Pb" + std::to_string(k), "1sigma", 10});
    columns.push_back({"1\u03c3", "", 10});
    columns.push_back({"", "", 6});  // a separator
  }
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("Age");
  fill(s, columns);
  // Column 4 + 4k + 2 ("1σ" in row 2) holds values too; a note of row 16
  // runs on from column 8 over the empty cells of columns 9 to 14.
  for (int k = 0; k < 12; ++k) s.setValue(2, 4 + 4 * k + 2, Value("1\u03c3"));
  s.setValue(16, 8, Value(std::string(60, 'x')));
  const std::int32_t last = 3 + static_cast<std::int32_t>(columns.size());
  const ColumnPages plan = PlanColumnPages(s, PrintedTable{3, 2, 1, 16, last}, a4Landscape());
  ASSERT_FALSE(plan.breaks.empty());
  for (std::int32_t b : plan.breaks) {
    EXPECT_EQ((b - 4) % 4, 0) << "column " << b << " begins a page inside a group";
    EXPECT_TRUE(b < 9 || b > 14) << "column " << b << ": the note of row 16 runs on into it";
  }
}

// A group wider than the page at the readable scale takes the scale it needs.
TEST(PrintedPages, AGroupWiderThanThePaperTakesTheScaleItNeeds) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("Age");
  fill(s, {{"Notes", "", 150}});
  const ColumnPages plan = PlanColumnPages(s, PrintedTable{3, 2, 1, 14, 4}, a4Landscape());
  EXPECT_TRUE(plan.breaks.empty());
  EXPECT_LT(plan.scale, reports::kReadableScale);
  EXPECT_LE(pageWidth(s, 4, 4) * plan.scale / 100, kA4Across);
}

// Three blocks of 60 analyses at 12 points a row: each from a page of its
// own, going on under a copy of its heading rows (its title "(continued)")
// wherever a page is full; no page taller than the paper, every analysis row
// kept, in order.
TEST(PrintedPages, StackedBlocksGoOnUnderTheirHeadings) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("TraceEle");
  const int N = 60;
  const char* titles[] = {"Contents", "Uncertainty", "Detection Limit"};
  for (int b = 0; b < 3; ++b) {
    const std::int32_t top = b * (N + 4) + 1;
    s.setValue(top + 1, 2, Value(titles[b]));
    s.setValue(top + 2, 4, Value("Li"));
    s.setValue(top + 3, 4, Value("ppm"));
    for (int a = 1; a <= N; ++a) {
      s.setValue(top + 3 + a, 2, Value(std::string(titles[b]) + " " + std::to_string(a)));
      s.setValue(top + 3 + a, 4, Value(static_cast<double>(a)));
    }
  }
  s.decor().pageSetup = a4Landscape();
  reports::SetRowHeights(s, 1, 3 * (N + 4));
  std::vector<reports::StackedTable> blocks;
  for (int b = 0; b < 3; ++b) blocks.push_back({b * (N + 4) + 2, b * (N + 4) + 4, b * (N + 4) + N + 4});
  const std::vector<std::int32_t> tops = reports::PaginateStackedTables(s, blocks, 2, 100);

  const sheet::PageSetup& p = s.decor().pageSetup;
  const double room = (8.27 - p.topMargin - p.bottomMargin) * 72;
  std::vector<std::int32_t> pages = {1};
  pages.insert(pages.end(), p.rowBreaks.begin(), p.rowBreaks.end());
  pages.push_back(s.usedRange().row2 + 1);
  for (std::size_t k = 1; k < tops.size(); ++k)
    EXPECT_NE(std::find(pages.begin(), pages.end(), tops[k]), pages.end()) << "block " << k << " begins a page";
  int block = -1, next = 1, continued = 0;
  for (std::size_t k = 0; k + 1 < pages.size(); ++k) {
    double height = 0;
    for (std::int32_t r = pages[k]; r < pages[k + 1]; ++r) height += sheet::io::rowHeightPoints(s.decor(), r);
    EXPECT_LE(height, room) << "page " << k + 1;
    // The page's title: its block's, or its block's going on.
    std::string title;
    for (std::int32_t r = pages[k]; r < pages[k + 1] && title.empty(); ++r) title = s.text(r, 2);
    if (title.find("(continued)") != std::string::npos) {
      ++continued;
      EXPECT_EQ(title, std::string(titles[block]) + " (continued)") << "page " << k + 1;
      EXPECT_EQ(s.text(pages[k] + 1, 4), "Li") << "the names under the title again";
    } else {
      ASSERT_LT(block + 1, 3);
      EXPECT_EQ(title, titles[++block]) << "page " << k + 1;
      next = 1;
    }
    for (std::int32_t r = pages[k]; r < pages[k + 1]; ++r) {
      const sheet::Value v = s.value(r, 4);
      if (!v.isNumber()) continue;
      EXPECT_EQ(v.number(), next) << "row " << r;
      EXPECT_EQ(s.text(r, 2), std::string(titles[block]) + " " + std::to_string(next));
      ++next;
    }
  }
  EXPECT_EQ(block, 2);
  EXPECT_EQ(continued, 3) << "each block of 60 goes on over one page more";
}

// Lines under a table (a gap, then notes of two lines) never stand on a page
// without rows of the table, whatever the table's length: with the heading
// repeated by the spreadsheet (PlanRowPages) and with copies of it
// (PaginateStackedTables). Every page within the paper's height, every row
// printed once in order; a table a few rows longer than a page fits it at a
// smaller scale that stays readable, a long one keeps its scale.
TEST(PrintedPages, LinesUnderATableNeverBeginAPageOfTheirOwn) {
  const double rowHeight = 12, lineHeight = 24;
  for (const bool copies : {false, true})
    for (int N = 20; N <= 90; ++N)
      for (const int notes : {1, 4}) {
        SCOPED_TRACE((copies ? "copied headings, " : "repeated headings, ") + std::to_string(N) + " rows, " +
                     std::to_string(notes) + " notes");
        sheet::Application app;
        sheet::Sheet& s = app.addWorkbook().addSheet("Age");
        s.decor().pageSetup = a4Landscape();
        s.setValue(2, 2, Value("U-Th-Pb ratios and ages"));
        s.setValue(3, 4, Value("Ratio"));
        for (int a = 1; a <= N; ++a) s.setValue(4 + a, 2, Value("A" + std::to_string(a)));
        reports::SetRowHeights(s, 1, N + 5);
        for (int k = 0; k < notes; ++k) {
          s.setValue(N + 6 + k, 4, Value("Note " + std::to_string(k + 1)));
          s.decor().rowHeights[N + 6 + k] = lineHeight;
        }
        const std::int32_t last = N + 5 + notes;
        std::vector<std::int32_t> breaks;
        double heading = 3 * rowHeight;  // the repeated rows 2 to 4
        if (copies) {
          reports::PaginateStackedTables(s, {{2, 4, last, N + 5}}, 2, 100);
          breaks = s.decor().pageSetup.rowBreaks;
          heading = 0;  // the copies are rows of the page
        } else {
          breaks = reports::PlanRowPages(s, 2, 4, N + 5, last, 100);
        }
        const double room = reports::PrintableHeight(s.decor().pageSetup);
        std::vector<std::int32_t> pages = {1};
        pages.insert(pages.end(), breaks.begin(), breaks.end());
        pages.push_back(s.usedRange().row2 + 1);
        int next = 1;
        for (std::size_t k = 0; k + 1 < pages.size(); ++k) {
          double height = k == 0 ? 0 : heading;
          int rows = 0;
          for (std::int32_t r = pages[k]; r < pages[k + 1]; ++r) {
            height += sheet::io::rowHeightPoints(s.decor(), r);
            if (s.text(r, 2) == "A" + std::to_string(next)) ++rows, ++next;
          }
          EXPECT_LE(height, room) << "page " << k + 1;
          EXPECT_GT(rows, 0) << "page " << k + 1 << " holds no row of the table";
        }
        EXPECT_EQ(next, N + 1) << "every row printed once, in order";
        // One page down at a smaller scale, while readable.
        const int fit = reports::ScaleToFitOnePageDown(s, s.usedRange().row2, 100);
        double whole = 0;
        for (std::int32_t r = 1; r <= s.usedRange().row2; ++r) whole += sheet::io::rowHeightPoints(s.decor(), r);
        if (whole <= room) {
          EXPECT_EQ(fit, 100);
        } else if (whole * reports::kReadableScale / 100 <= room) {
          EXPECT_LE(whole * fit / 100, room);
          EXPECT_GT(whole * (fit + 1) / 100, room);
        } else {
          EXPECT_EQ(fit, 100) << "too long for one page: it goes on over pages";
        }
      }
}

}  // namespace
}  // namespace peltrix::testing

namespace peltrix::testing {
namespace {

// The notes beside the analyses longer than a line of their column become
// numbered footnotes: the same note one number wherever it stands, the
// numbers in the order of the rows, rows without a note left empty, a note
// of one line ("(extrapolated)", 28 characters of the 11-point font and
// less) in its place, the rows outside the range untouched; no long note, no
// footnote.
TEST(PrintedPages, LongNotesBesideTheAnalysesBecomeNumberedFootnotes) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("Age");
  const std::string shortAblation = "Short ablation (4.0 s; the batch's median 38.4 s)";
  const std::string noGasBlankYet = "No gas blank before its ablation";  // 32 characters: 29.1 at 10 points
  const std::string oneLine = "No gas blank before ablation";        // 28 characters: 25.5 at 10 points
  const std::vector<std::pair<std::int32_t, std::string>> notes = {{4, "the heading row's text, long as it is"},
                                                                   {5, shortAblation},
                                                                   {7, noGasBlankYet},
                                                                   {8, shortAblation},
                                                                   {9, noGasBlankYet},
                                                                   {10, oneLine},
                                                                   {11, "(extrapolated)"}};
  for (const auto& [row, note] : notes) {
    s.setValue(row, 4, Value(note));
    s.decor().applyFormat(sheet::CellRect{row, 4, row, 4}, [](sheet::CellFormat& f) { f.font.size = 10; });
  }
  EXPECT_EQ(reports::NotesAsFootnotes(s, 5, 11, 4), (std::vector<std::string>{"(1) " + shortAblation, "(2) " + noGasBlankYet}));
  std::vector<std::string> shown;
  for (std::int32_t r = 4; r <= 11; ++r) shown.push_back(s.text(r, 4));
  EXPECT_EQ(shown, (std::vector<std::string>{"the heading row's text, long as it is", "(1)", "", "(2)", "(1)", "(2)",
                                             oneLine, "(extrapolated)"}));
  EXPECT_TRUE(reports::NotesAsFootnotes(s, 12, 20, 4).empty());
}

}  // namespace
}  // namespace peltrix::testing
