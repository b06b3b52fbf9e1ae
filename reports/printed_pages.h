// How the tables of a report print: a table wider than the paper splits over
// pages across at its column groups, with its title columns (marks, analyses,
// samples) on every page; a long table over pages down, with its heading rows
// on every page; the notes beside the analyses wrapped in a column of their
// own width; the print scale as large as the paper lets it, never below the
// readable scale.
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

// The smallest print scale (per cent) of a table of 9-point text: it still
// prints at least 7 points high (11-point text: 55).
inline constexpr int kReadableScale = 70;

// The smallest print scale of a table of text `fontSize` points high.
int ReadableScale(double fontSize);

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

// The rows of a table printed at their own heights: rows first to last
// `rowHeight` points high (a row of 9-point text), a row whose note in column
// `notesColumn` runs longer than the column takes a line more for each line
// of the note. The notes column is wrapped and at most `maxWidth` characters
// wide, so that a long note takes lines of its own row instead of the width
// of the page; its lines are counted with room to spare. notesColumn 0: no notes.
void SetRowHeights(sheet::Sheet& s, std::int32_t first, std::int32_t last, std::int32_t notesColumn,
                   double rowHeight = 12, double maxWidth = 28);

// A text of one line or more printed across the first page of a table,
// beside its title columns (which every page repeats): the cells from column
// `col1` to `col2` of the row merged, wrapped, the row as high as its lines need.
void PrintedLine(sheet::Sheet& s, std::int32_t row, std::int32_t col1, std::int32_t col2, const std::string& text,
                 double fontSize = 9);

// A sheet of several tables one under another (the result blocks of the laser
// report: contents, uncertainties, detection limits), each with its heading
// rows, its rows at the heights they print with (SetRowHeights): every table
// begins a page; a table longer than a page at `scale` goes on on the next
// page under a copy of its heading rows, its title (in column `titleColumn`
// of its first heading row) marked "(continued)". The tables are given top to
// bottom; returns their first rows once the copies are in.
struct StackedTable {
  std::int32_t headingFirst, headingLast;  // the heading rows (title, names, masses, units)
  std::int32_t bodyLast;                   // the last row of the table (analyses, lines below them)
};
std::vector<std::int32_t> PaginateStackedTables(sheet::Sheet& s, std::vector<StackedTable> tables,
                                                std::int32_t titleColumn, int scale);

}  // namespace peltrix::reports
