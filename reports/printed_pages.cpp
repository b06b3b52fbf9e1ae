#include "reports/printed_pages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/variant.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

using sheet::CellRect;
using sheet::Sheet;

namespace {

// Points a unit of the file's column width takes in print: LibreOffice with
// a broad stand-in for the default font takes 7.0, a spreadsheet with the font
// itself about 5.3; the plan counts 7.5.
constexpr double kPointsPerWidthUnit = 7.5;

// Paper width and height in inches: Letter (1), else A4.
double shortSide(const sheet::PageSetup& p) { return p.paperSize == 1 ? 8.5 : 8.27; }
double longSide(const sheet::PageSetup& p) { return p.paperSize == 1 ? 11.0 : 11.69; }

// The width of a text in characters of the standard (11-point) font: a
// full-width (East Asian) character takes two.
double textChars(std::string_view t, double fontSize) {
  double w = 0;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += len >= 3 ? 2 : 1;
    i += len;
  }
  return w * fontSize / 11.0;
}

// The lines a text takes in a column `width` characters wide: its words
// wrapped as a spreadsheet wraps them (a word longer than a line breaks
// where the line ends).
int linesOf(std::string_view text, double fontSize, double width) {
  const double room = std::max(1.0, width - 0.7), space = textChars(" ", fontSize);
  int lines = 1;
  double line = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.find(' ', i), text.size());
    double word = textChars(text.substr(i, end - i), fontSize);
    if (line > 0 && line + space + word > room) {
      ++lines;
      line = 0;
    }
    line += (line > 0 ? space : 0) + word;
    while (line > room) {
      ++lines;
      line -= room;
    }
    i = end + 1;
  }
  return lines;
}

double columnChars(const sheet::SheetDecor& d, std::int32_t col) {
  const auto w = d.columnWidths.find(col);
  return w == d.columnWidths.end() ? sheet::io::kDefaultColumnWidth : w->second;
}

// Whether a column heading names an uncertainty ("1σ", "1sigma", "2 Sigma"),
// which prints beside its value.
bool namesUncertainty(const std::string& heading) {
  return heading.find("\u03c3") != std::string::npos || heading.find("sigma") != std::string::npos ||
         heading.find("Sigma") != std::string::npos;
}

}  // namespace

double PrintableWidth(const sheet::PageSetup& p) {
  const double across = p.orientation == sheet::Orientation::Landscape ? longSide(p) : shortSide(p);
  return (across - p.leftMargin - p.rightMargin) * 72;
}

double PrintableHeight(const sheet::PageSetup& p) {
  const double down = p.orientation == sheet::Orientation::Landscape ? shortSide(p) : longSide(p);
  // A line's room kept for the footer a spreadsheet may put inside the margin.
  return (down - p.topMargin - p.bottomMargin) * 72 - 14;
}

double PrintedColumnWidth(const sheet::SheetDecor& d, std::int32_t col) {
  if (d.hiddenColumns.count(col)) return 0;
  return sheet::io::fileColumnWidth(columnChars(d, col)) * kPointsPerWidthUnit;
}

int WholeWidthScale(Sheet& s) {
  const sheet::PageSetup& p = s.decor().pageSetup;
  const CellRect area = p.printArea ? *p.printArea : s.usedRange();
  double width = 0;
  for (std::int32_t c = area.col1; c <= area.col2 && area.rows() > 0; ++c) width += PrintedColumnWidth(s.decor(), c);
  if (width <= 0) return 100;
  return std::clamp(static_cast<int>(std::floor(100 * PrintableWidth(p) / width)), 10, 100);
}

bool ShowsNothing(Sheet& s, std::int32_t row, std::int32_t col) { return variantIsBlank(s.value(row, col)); }

ColumnPages PlanColumnPages(Sheet& s, const PrintedTable& t, const sheet::PageSetup& p) {
  ColumnPages plan;
  const sheet::SheetDecor& d = s.decor();
  const std::int32_t first = t.titleColumns + 1, last = t.lastColumn;
  double titles = 0;
  for (std::int32_t c = 1; c <= t.titleColumns; ++c) titles += PrintedColumnWidth(d, c);
  const double paper = PrintableWidth(p);
  const auto scaleFor = [&](double width) {
    return std::clamp(static_cast<int>(std::floor(100 * paper / (titles + width))), 10, 100);
  };
  if (last < first) {
    plan.scale = scaleFor(0);
    return plan;
  }
  // A text longer than its cell runs on into the empty cells beside it: no
  // page breaks it.
  std::vector<bool> runOn(static_cast<std::size_t>(last + 2), false);
  for (std::int32_t r = t.firstRow; r <= t.lastRow; ++r)
    for (std::int32_t c = first; c < last; ++c) {
      const sheet::Value v = s.value(r, c);
      if (!v.isText() || v.text().empty()) continue;
      const sheet::CellFormat& f = d.format(r, c);
      if (f.wrapText || (f.horizontal != sheet::HAlign::General && f.horizontal != sheet::HAlign::Left)) continue;
      double room = columnChars(d, c);
      const double need = textChars(v.text(), f.font.size);
      for (std::int32_t k = c + 1; k <= last && room < need && ShowsNothing(s, r, k); ++k) {
        runOn[static_cast<std::size_t>(k)] = true;
        room += columnChars(d, k);
      }
    }
  // The groups no page breaks: a column begins one when it holds something,
  // does not name an uncertainty, is not named as the column before it and no
  // text runs on into it.
  std::vector<std::int32_t> starts = {first};
  std::vector<double> widths;
  double group = 0;
  for (std::int32_t c = first; c <= last; ++c) {
    bool breaks = c > first && !runOn[static_cast<std::size_t>(c)];
    if (breaks) {
      bool holds = false;
      for (std::int32_t r = t.firstRow; r <= t.lastRow && !holds; ++r) holds = !ShowsNothing(s, r, c);
      const std::string name = s.text(t.headingRow, c);
      breaks = holds && !namesUncertainty(name) && !namesUncertainty(s.text(t.headingRow + 1, c)) &&
               (name.empty() || name != s.text(t.headingRow, c - 1));
    }
    if (breaks) {
      widths.push_back(group);
      starts.push_back(c);
      group = 0;
    }
    group += PrintedColumnWidth(d, c);
  }
  widths.push_back(group);
  const std::size_t n = widths.size();
  // As few pages as the readable scale allows (each group that alone is wider
  // takes a page of its own) ...
  const double room = paper * 100.0 / t.readableScale - titles;
  std::size_t pages = 0;
  for (std::size_t i = 0; i < n;) {
    double w = widths[i++];
    while (i < n && w + widths[i] <= room) w += widths[i++];
    ++pages;
  }
  // ... their widths as even as the groups let them: best[j][i] the narrowest
  // widest page of groups 0..i-1 on j pages, cut[j][i] where its last page begins.
  const double none = std::numeric_limits<double>::infinity();
  std::vector<double> prefix(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + widths[i];
  std::vector<std::vector<double>> best(pages + 1, std::vector<double>(n + 1, none));
  std::vector<std::vector<std::size_t>> cut(pages + 1, std::vector<std::size_t>(n + 1, 0));
  best[0][0] = 0;
  for (std::size_t j = 1; j <= pages; ++j)
    for (std::size_t i = j; i <= n; ++i)
      for (std::size_t k = j - 1; k < i; ++k) {
        const double widest = std::max(best[j - 1][k], prefix[i] - prefix[k]);
        if (widest < best[j][i]) {
          best[j][i] = widest;
          cut[j][i] = k;
        }
      }
  for (std::size_t j = pages, i = n; j > 1; --j) {
    i = cut[j][i];
    plan.breaks.push_back(starts[i]);
  }
  std::reverse(plan.breaks.begin(), plan.breaks.end());
  plan.scale = scaleFor(best[pages][n]);
  return plan;
}

void SetRowHeights(Sheet& s, std::int32_t first, std::int32_t last, double rowHeight) {
  sheet::SheetDecor& d = s.decor();
  // Texts beside the numbers ("22%", "b.d.l.") stand right-aligned as the
  // numbers and their headings do.
  constexpr std::int32_t kFirstValueColumn = 5;
  const std::int32_t lastColumn = s.usedRange().col2;
  if (lastColumn >= kFirstValueColumn)
    d.applyFormat(CellRect{first, kFirstValueColumn, last, lastColumn}, [](sheet::CellFormat& f) {
      if (f.horizontal == sheet::HAlign::General) f.horizontal = sheet::HAlign::Right;
    });
  for (std::int32_t r = first; r <= last; ++r) d.rowHeights[r] = rowHeight;
}

std::vector<std::string> NotesAsFootnotes(Sheet& s, std::int32_t first, std::int32_t last, std::int32_t notesColumn,
                                          double maxWidth) {
  std::vector<std::string> notes;
  for (std::int32_t r = first; r <= last; ++r) {
    const std::string note = s.text(r, notesColumn);
    if (note.empty() || textChars(note, s.decor().format(r, notesColumn).font.size) <= maxWidth) continue;
    auto at = std::find(notes.begin(), notes.end(), note);
    if (at == notes.end()) at = notes.insert(notes.end(), note);
    s.setValue(r, notesColumn, sheet::Value("(" + std::to_string(at - notes.begin() + 1) + ")"));
  }
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < notes.size(); ++k) lines.push_back("(" + std::to_string(k + 1) + ") " + notes[k]);
  return lines;
}

void PrintedLines(Sheet& s, std::int32_t row, std::int32_t col1, std::int32_t col2,
                  const std::vector<std::string>& texts, double fontSize) {
  sheet::SheetDecor& d = s.decor();
  double width = 0;
  for (std::int32_t c = col1; c <= col2; ++c) width += sheet::io::fileColumnWidth(columnChars(d, c));
  // In the font of the table above them: of its nearest name (column B).
  std::int32_t named = row - 1;
  while (named > 1 && ShowsNothing(s, named, 2)) --named;
  const std::string font = d.format(std::max(1, named), 2).font.name;
  for (const std::string& text : texts) {
    s.setValue(row, col1, sheet::Value(text));
    std::erase_if(d.merges, [&](const CellRect& m) { return m.row1 <= row && m.row2 >= row; });
    if (col2 > col1) d.merges.push_back(CellRect{row, col1, row, col2});
    d.applyFormat(CellRect{row, col1, row, col2}, [&](sheet::CellFormat& f) {
      f.font.name = font;
      f.font.size = fontSize;
      f.wrapText = true;
      f.horizontal = sheet::HAlign::Left;
      f.vertical = sheet::VAlign::Top;
    });
    const double line = fontSize + 3;
    d.rowHeights[row++] = line * linesOf(text, fontSize, width);
  }
}

std::vector<std::int32_t> PaginateStackedTables(Sheet& s, std::vector<StackedTable> tables, std::int32_t titleColumn,
                                                int scale) {
  sheet::SheetDecor& d = s.decor();
  const double room = PrintableHeight(d.pageSetup) * 100.0 / scale;
  const std::int32_t lastColumn = std::max(1, s.usedRange().col2);
  std::vector<std::int32_t> tops, breaks;
  std::int32_t shift = 0;
  std::int32_t top = 1;
  for (StackedTable& t : tables) {
    t.headingFirst += shift;
    t.headingLast += shift;
    t.bodyLast += shift;
    if (t.linesFirst > 0) t.linesFirst += shift;
    tops.push_back(top);
    if (top > 1) breaks.push_back(top);
    const std::int32_t count = t.headingLast - t.headingFirst + 1;
    double heading = 0;
    for (std::int32_t r = t.headingFirst; r <= t.headingLast; ++r) heading += sheet::io::rowHeightPoints(d, r);
    double used = 0;
    for (std::int32_t r = top; r <= t.headingLast; ++r) used += sheet::io::rowHeightPoints(d, r);
    std::int32_t pageFirst = t.headingLast + 1;  // the first row of the table on this page
    for (std::int32_t r = t.headingLast + 1; r <= t.bodyLast; ++r) {
      const double h = sheet::io::rowHeightPoints(d, r);
      if (used + h <= room || used <= heading) {
        used += h;
        continue;
      }
      // Lines under the table that would begin a page: the page begins with
      // the table's last row (more of them while the lines leave room).
      if (t.linesFirst > 0 && r >= t.linesFirst && t.linesFirst - 1 > pageFirst) {
        double need = heading;
        for (std::int32_t k = t.linesFirst; k <= t.bodyLast; ++k) need += sheet::io::rowHeightPoints(d, k);
        r = t.linesFirst - 1;
        need += sheet::io::rowHeightPoints(d, r);
        while (r - 1 > pageFirst && need + sheet::io::rowHeightPoints(d, r - 1) <= room &&
               t.linesFirst - r < 3)
          need += sheet::io::rowHeightPoints(d, --r);
      }
      // The next page: the heading rows again, the title marked as going on.
      s.insertRows(r, count);
      sheet::copy(s.cells(t.headingFirst, 1, t.headingLast, lastColumn), s.cells(r, 1, r + count - 1, lastColumn));
      for (std::int32_t k = 0; k < count; ++k)
        d.rowHeights[r + k] = sheet::io::rowHeightPoints(d, t.headingFirst + k);
      if (const std::string title = s.text(r, titleColumn); !title.empty())
        s.setValue(r, titleColumn, sheet::Value(title + " (continued)"));
      breaks.push_back(r);
      t.bodyLast += count;
      if (t.linesFirst > 0) t.linesFirst += count;
      shift += count;
      pageFirst = r + count;
      r += count - 1;
      used = heading;
    }
    top = t.bodyLast + 1;
  }
  d.pageSetup.rowBreaks = breaks;
  return tops;
}

std::vector<std::int32_t> PlanRowPages(Sheet& s, std::int32_t headingFirst, std::int32_t headingLast,
                                       std::int32_t linesFirst, std::int32_t lastRow, int scale) {
  const sheet::SheetDecor& d = s.decor();
  const double room = PrintableHeight(d.pageSetup) * 100.0 / scale;
  const auto height = [&](std::int32_t r) { return sheet::io::rowHeightPoints(d, r); };
  double heading = 0;
  for (std::int32_t r = headingFirst; r <= headingLast; ++r) heading += height(r);
  std::vector<std::int32_t> breaks;
  double used = 0;
  for (std::int32_t r = 1; r <= headingLast; ++r) used += height(r);
  std::int32_t pageFirst = headingLast + 1;  // the first row under the heading on this page
  for (std::int32_t r = headingLast + 1; r <= lastRow; ++r) {
    const double h = height(r);
    if (used + h <= room || r == pageFirst) {
      used += h;
      continue;
    }
    // Lines that would begin a page: it begins with the table's last rows
    // instead (one, or up to three while the lines leave room), as long as the
    // page before keeps a row of its own.
    if (linesFirst > 0 && r >= linesFirst && linesFirst - 1 > pageFirst) {
      double need = heading;
      for (std::int32_t k = linesFirst; k <= lastRow; ++k) need += height(k);
      r = linesFirst - 1;
      need += height(r);
      while (r - 1 > pageFirst && need + height(r - 1) <= room && linesFirst - r < 3) need += height(--r);
    }
    breaks.push_back(r);
    pageFirst = r;
    used = heading + height(r);
  }
  return breaks;
}

int ScaleToFitOnePageDown(Sheet& s, std::int32_t lastRow, int scale, int readableScale) {
  double height = 0;
  for (std::int32_t r = 1; r <= lastRow; ++r) height += sheet::io::rowHeightPoints(s.decor(), r);
  if (height <= 0) return scale;
  const int fits = static_cast<int>(std::floor(100 * PrintableHeight(s.decor().pageSetup) / height));
  return fits >= scale ? scale : fits >= readableScale ? fits : scale;
}

std::int32_t LinesLastColumn(Sheet& s, std::int32_t lastColumn, const std::vector<std::int32_t>& breaks, int scale) {
  if (!breaks.empty()) return breaks.front() - 1;
  const sheet::SheetDecor& d = s.decor();
  const double room = PrintableWidth(d.pageSetup) * 100.0 / std::max(scale, 1);
  double width = 0;
  for (std::int32_t c = 1; c <= lastColumn; ++c) width += PrintedColumnWidth(d, c);
  std::int32_t last = lastColumn;
  while (last < sheet::kMaxCols && width + PrintedColumnWidth(d, last + 1) <= room) width += PrintedColumnWidth(d, ++last);
  return last;
}

}  // namespace peltrix::reports
