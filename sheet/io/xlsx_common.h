// Pieces shared by the .xlsx writer and reader: cell addresses, unit
// conversions and the default place of comment boxes, so that what one writes
// the other reads back to the same model.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::io {

inline constexpr std::string_view kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kNsChart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view kNsDrawing = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kNsSheetDrawing = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The application that saved a package, as docProps/app.xml names it. The values of a
// workbook's formulas were calculated by this engine where the part names this engine's
// calculation (kSavedByName, with kCalculationVersion as the application's version) and
// the workbook part does not ask for a calculation on load (fullCalcOnLoad): the reader
// takes them as they are. The version is raised whenever the engine calculates any
// formula otherwise, so that a file saved before is calculated again.
inline constexpr std::string_view kAppPropertiesPart = "docProps/app.xml";
inline constexpr std::string_view kSavedByName = "Peltrix";
inline constexpr std::string_view kCalculationVersion = "1.0000";

inline std::string columnName(std::int32_t col) { return columnLetters(col); }
inline std::string cellName(std::int32_t row, std::int32_t col) { return columnName(col) + std::to_string(row); }
inline std::string rectName(const CellRect& r) {
  std::string a = cellName(r.row1, r.col1);
  if (r.row1 == r.row2 && r.col1 == r.col2) return a;
  return a + ":" + cellName(r.row2, r.col2);
}

// "B12" / "$B$12" -> row, col; false when not a cell address in the sheet's bounds.
inline bool parseCellName(std::string_view s, std::int32_t& row, std::int32_t& col) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  std::int64_t c = 0, r = 0;
  std::size_t start = i;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')) && c <= 16384)
    c = c * 26 + ((s[i++] & 0x1F));
  if (i == start) return false;
  if (i < s.size() && s[i] == '$') ++i;
  start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && r <= 1048576) r = r * 10 + (s[i++] - '0');
  if (i == start || i != s.size() || c < 1 || c > 16384 || r < 1 || r > 1048576) return false;
  row = static_cast<std::int32_t>(r);
  col = static_cast<std::int32_t>(c);
  return true;
}
// "A1:B3" or "A1"; false when invalid.
inline bool parseRectName(std::string_view s, CellRect& out) {
  auto p = s.find(':');
  std::int32_t r1, c1, r2, c2;
  if (p == std::string_view::npos) {
    if (!parseCellName(s, r1, c1)) return false;
    out = {r1, c1, r1, c1};
    return true;
  }
  if (!parseCellName(s.substr(0, p), r1, c1) || !parseCellName(s.substr(p + 1), r2, c2)) return false;
  out = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

// Column width in characters of the standard font (Calibri 11, widest digit
// 7 pixels) <-> the width the file keeps (characters plus the cell padding).
inline double fileColumnWidth(double chars) {
  return std::trunc((chars * 7 + 5) / 7 * 256) / 256;
}
inline double modelColumnWidth(double fileWidth) {
  return std::round((fileWidth * 7 - 5) / 7 * 100) / 100;
}

inline constexpr double kDefaultColumnWidth = 8.43;   // characters
inline constexpr double kDefaultRowHeight = 15;       // points

inline double columnWidthPoints(const SheetDecor& d, std::int32_t col) {
  if (d.hiddenColumns.count(col)) return 0;
  auto it = d.columnWidths.find(col);
  double chars = it == d.columnWidths.end() ? kDefaultColumnWidth : it->second;
  double px = std::trunc(((256 * chars + std::trunc(128.0 / 7)) / 256) * 7);
  return px * 0.75;
}
inline double columnLeftPoints(const SheetDecor& d, std::int32_t col) {
  double x = 0;
  for (std::int32_t c = 1; c < col; ++c) x += columnWidthPoints(d, c);
  return x;
}
inline double rowHeightPoints(const SheetDecor& d, std::int32_t row) {
  if (d.hiddenRows.count(row)) return 0;
  auto h = d.rowHeights.find(row);
  return h == d.rowHeights.end() ? kDefaultRowHeight : h->second;
}
inline double rowTopPoints(const SheetDecor& d, std::int32_t row) {
  double y = 0;
  for (std::int32_t r = 1; r < row; ++r) y += rowHeightPoints(d, r);
  return y;
}

// The default top-left corner of a comment box of cell (row, col): right of
// the cell's column, a little above the cell.
inline void defaultCommentCorner(const SheetDecor& d, std::int32_t row, std::int32_t col, double& left, double& top) {
  left = columnLeftPoints(d, col + 1) + 11.25;
  double t = rowTopPoints(d, row);
  top = t > 7.5 ? t - 7.5 : 1.5;
}

// Palette index <-> the "indexed" colour of the cell styles (index + 7).
inline int indexedFromColor(int colorIndex) { return colorIndex + 7; }
inline int colorFromIndexed(int indexed) {
  if (indexed >= 8 && indexed <= 63) return indexed - 7;
  if (indexed >= 0 && indexed <= 7) return indexed + 1;
  return kColorAutomatic;
}

inline std::string hexColor(std::int32_t rgb) {
  static const char* digits = "0123456789ABCDEF";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, rgb >>= 4) s[i] = digits[rgb & 0xF];
  return s;
}

// Rounds a placement read back from fractions or EMUs to what the model holds.
inline double roundPoints(double v) { return std::round(v * 1e4) / 1e4; }

}  // namespace peltrix::sheet::io
