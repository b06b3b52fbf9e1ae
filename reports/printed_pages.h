// How the tables of a report print: a table wider than the paper splits over
// pages across at its column groups, with its title columns (marks, analyses,
// samples) on every page; a long table over pages down, with its heading rows
// on every page; every row one line high, the notes beside the analyses
// numbered and printed under the table; the print scale as large as the paper
// lets it, never below the readable scale.
//
// The widths are those of the widest spreadsheet that prints the files
// (LibreOffice with a broad stand-in for the workbook's default font: 7.0
// points a unit of the file's column width), with room to spare, so that no
// spreadsheet breaks a page where the plan does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/decor.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::reports {

// The smallest size, in points, the text of a printed table takes: 7-point
// type, the least a page handed out is read at without strain.
inline constexpr double kLeastPrintedPoints = 7;

// The smallest print scale (per cent, whole, 10 to 100) of a table of text
// `fontSize` points high: the text prints at kLeastPrintedPoints or more
// (9-point text at 78 %, 11-point text at 64 %).
constexpr int ReadableScale(double fontSize) {
  const double points = fontSize > 1 ? fontSize : 1;
  int scale = static_cast<int>(100 * kLeastPrintedPoints / points);
  if (scale * points < 100 * kLeastPrintedPoints) ++scale;  // up to the next whole per cent
  return scale < 10 ? 10 : scale > 100 ? 100 : scale;
}
// The smallest print scale of a table of 9-point text (the reports' tables).
inline constexpr int kReadableScale = ReadableScale(9);
static_assert(kReadableScale == 78 && ReadableScale(11) == 64);

// The room of the paper inside the margins, in points at 100 %.
double PrintableWidth(const sheet::PageSetup& p);
double PrintableHeight(const sheet::PageSetup& p);
// A column's printed width in points at 100 % (hidden: 0).
double PrintedColumnWidth(const sheet::SheetDecor& d, std::int32_t col);

// The print scale (per cent, at most 100) at which the columns of a sheet's
// print area (its used range without one) fit across its paper: a page of
// the laboratory's (the cover, the contract, the charging notice) prints
// whole across whatever stand-in a printing machine takes for its fonts.
int WholeWidthScale(sheet::Sheet& s);

// A table of a report sheet: its title columns (1 to titleColumns, repeated on
// every page across), the row that names its columns (a value and its
// uncertainty share a name and stay on one page), and its extent.
struct PrintedTable {
  std::int32_t titleColumns = 3;
  std::int32_t headingRow = 2;
  std::int32_t firstRow = 1, lastRow = 1;
  std::int32_t lastColumn = 1;
  int readableScale = kReadableScale;  // the smallest scale its text stays readable at
};

// The pages across: the columns that begin a page (manual column breaks) and
// the print scale at which each page's columns, with the title columns, fit
// the paper's width. As few pages as the readable scale allows, their widths
// as even as the column groups let them (no page of one stray column), the
// scale then as large as the widest page allows (at most 100). A break falls
// only before a column that holds something, does not share its name with
// the column before it and that no longer text runs on into. A group wider
// than the paper at the readable scale takes the scale it needs.
struct ColumnPages {
  std::vector<std::int32_t> breaks;
  int scale = 100;
};
ColumnPages PlanColumnPages(sheet::Sheet& s, const PrintedTable& t, const sheet::PageSetup& p);

// Whether a cell shows nothing (empty, or a text of no characters, as a
// formula's "" pasted as a value).
bool ShowsNothing(sheet::Sheet& s, std::int32_t row, std::int32_t col);

// The rows of a table printed one line high: rows first to last `rowHeight`
// points high (a row of 9-point text), on every page across alike; the texts
// beside the numbers (from column E) right-aligned as the numbers are.
void SetRowHeights(sheet::Sheet& s, std::int32_t first, std::int32_t last, double rowHeight = 12);

// The notes beside the analyses (column `notesColumn`, rows first to last)
// longer than a line of `maxWidth` characters as footnotes, so that no row is
// higher than a line on a page that does not show its note: each different
// note numbered in the order of its rows, its cells showing the number
// ("(1)"); the lines that print under the table ("(1) Short ablation …"),
// none without such notes. A shorter note ("(extrapolated)") stays.
std::vector<std::string> NotesAsFootnotes(sheet::Sheet& s, std::int32_t first, std::int32_t last,
                                          std::int32_t notesColumn, double maxWidth = 28);

// Texts of one line or more printed across the first page of a table, one
// under another from row `row`, beside its title columns (which every page
// repeats): the cells from column `col1` to `col2` of each row merged,
// wrapped, in the font of the table above them, the row as high as its lines
// need.
void PrintedLines(sheet::Sheet& s, std::int32_t row, std::int32_t col1, std::int32_t col2,
                  const std::vector<std::string>& texts, double fontSize = 9);

// A sheet of several tables one under another (the result blocks of the laser
// report: contents, uncertainties, detection limits), each with its heading
// rows, its rows at the heights they print with (SetRowHeights): every table
// begins a page; a table longer than a page at `scale` goes on on the next
// page under a copy of its heading rows, its title (in column `titleColumn`
// of its first heading row) marked "(continued)". The tables are given top to
// bottom; returns their first rows once the copies are in.
// The lines under a table (from `linesFirst`, 0: none) never begin a page of
// their own: where they would, the page begins a row of the table earlier.
struct StackedTable {
  std::int32_t headingFirst, headingLast;  // the heading rows (title, names, masses, units)
  std::int32_t bodyLast;                   // the last row of the table (analyses, lines below them)
  std::int32_t linesFirst = 0;             // the first row of the lines under it (footnotes), 0: none
};
std::vector<std::int32_t> PaginateStackedTables(sheet::Sheet& s, std::vector<StackedTable> tables,
                                                std::int32_t titleColumn, int scale);

// The print scale at which rows 1 to `lastRow` fit one page down: `scale`
// where they do, else the largest smaller one at which they do, as long as
// it is `readableScale` or more (a table a few rows longer than a page prints
// on one, a long one keeps its scale and goes on over pages).
int ScaleToFitOnePageDown(sheet::Sheet& s, std::int32_t lastRow, int scale, int readableScale = kReadableScale);

// The last column that lines under a table may run across on its page, from
// column 1: the table's last column `lastColumn` when the table splits over
// pages across (`breaks`: the first page's last column), else as far as the
// paper's width at `scale` allows beyond it (so that a narrow table's notes
// print in long lines, not in a narrow column).
std::int32_t LinesLastColumn(sheet::Sheet& s, std::int32_t lastColumn, const std::vector<std::int32_t>& breaks,
                             int scale);

// The pages down of a table whose heading rows (headingFirst to headingLast)
// the spreadsheet repeats on every page (its title rows), at `scale`: the rows
// that begin a page, as many as the rows from 1 to `lastRow` need. The lines
// under the table (from `linesFirst` to `lastRow`: notes, footnotes) never
// stand on a page without rows of the table: the page they would begin
// begins with the table's last row (or more of them, as the lines allow).
std::vector<std::int32_t> PlanRowPages(sheet::Sheet& s, std::int32_t headingFirst, std::int32_t headingLast,
                                       std::int32_t linesFirst, std::int32_t lastRow, int scale);

}  // namespace peltrix::reports
