/*
 * Keeps a worksheet's cell formats, comments, hidden lines, line sizes, merges, conditional
 * formats, auto filter and page setup, and rewrites the font names in header and footer codes.
 * Formats and comments live in maps keyed by cell: reading through format never inserts, while
 * formatAt and the setters built on applyFormat create entries. shiftRows and shiftColumns take an
 * insertion or deletion of lines and renumber every stored position, using moved for single
 * indexes and movedSpan for ranges. Anything lying wholly in deleted lines is dropped.
 */
#include "sheet/decor.h"

#include <algorithm>

namespace peltrix::sheet {

// Only the parts inside &"..." codes are translated, each side of the first comma separately;
// &"宋体,加粗" becomes &"SimSun,Bold", and names not in the table pass through unchanged.
std::string normalizeHeaderFooter(std::string_view text) {
  // Local (Chinese) names of the fonts and styles a header code may name.
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"宋体", "SimSun"},      {"新宋体", "NSimSun"}, {"黑体", "SimHei"},    {"仿宋", "FangSong"},
      {"楷体", "KaiTi"},       {"微软雅黑", "Microsoft YaHei"},
      {"常规", "Regular"},     {"加粗", "Bold"},      {"倾斜", "Italic"},    {"加粗 倾斜", "Bold Italic"}};
  auto standard = [](std::string_view part) {
    for (auto& [local, english] : kNames)
      if (part == local) return std::string(english);
    return std::string(part);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A doubled ampersand is copied as a pair so that its second '&' is not read as the start of a
    // code.
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += "&&";
      i += 2;
      continue;
    }
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '"') {
      const std::size_t end = text.find('"', i + 2);
      // An unterminated quoted code is copied verbatim along with the rest of the text.
      if (end == std::string_view::npos) {
        out.append(text.substr(i));
        break;
      }
      const std::string_view code = text.substr(i + 2, end - i - 2);
      const std::size_t comma = code.find(',');
      out += "&\"";
      if (comma == std::string_view::npos) {
        out += standard(code);
      } else {
        out += standard(code.substr(0, comma));
        out += ',';
        out += standard(code.substr(comma + 1));
      }
      out += '"';
      i = end + 1;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// One shared empty format is returned for cells without an entry, so that format can stay const
// and never inserts.
const CellFormat& SheetDecor::defaultFormat() {
  static const CellFormat f;
  return f;
}

const CellFormat& SheetDecor::format(std::int32_t row, std::int32_t col) const {
  auto it = formats.find(CellKey{row, col});
  return it == formats.end() ? defaultFormat() : it->second;
}

CellFormat& SheetDecor::formatAt(std::int32_t row, std::int32_t col) { return formats[CellKey{row, col}]; }

// Creates an entry for every cell in the rectangle through formatAt, so a large range grows the
// map cell by cell.
void SheetDecor::applyFormat(const CellRect& r, const std::function<void(CellFormat&)>& fn) {
  for (std::int32_t row = r.row1; row <= r.row2; ++row)
    for (std::int32_t col = r.col1; col <= r.col2; ++col) fn(formatAt(row, col));
}

void SheetDecor::setNumberFormat(const CellRect& r, const std::string& code) {
  applyFormat(r, [&](CellFormat& f) { f.numberFormat = code; });
}

void SheetDecor::setInteriorColor(const CellRect& r, int colorIndex) {
  applyFormat(r, [&](CellFormat& f) { f.interiorColor = colorIndex; });
}

void SheetDecor::clearFormats(const CellRect& r) {
  for (std::int32_t row = r.row1; row <= r.row2; ++row) {
    // Relies on the map ordering keys by row, then column: each row starts at col1 and erases
    // until the row changes or col2 is passed.
    auto it = formats.lower_bound(CellKey{row, r.col1});
    while (it != formats.end() && it->first.row == row && it->first.col <= r.col2) it = formats.erase(it);
  }
}

const std::string& SheetDecor::numberFormat(std::int32_t row, std::int32_t col) const {
  return format(row, col).numberFormat;
}

const Comment* SheetDecor::comment(std::int32_t row, std::int32_t col) const {
  auto it = comments.find(CellKey{row, col});
  return it == comments.end() ? nullptr : &it->second;
}

void SheetDecor::setComment(std::int32_t row, std::int32_t col, Comment c) { comments[CellKey{row, col}] = std::move(c); }

void SheetDecor::removeComment(std::int32_t row, std::int32_t col) { comments.erase(CellKey{row, col}); }

namespace {

// New position of index i after `count` lines are inserted (count > 0) or
// deleted (count < 0) at `at`; nullopt when i lies in a deleted line.
std::optional<std::int32_t> moved(std::int32_t i, std::int32_t at, std::int32_t count) {
  if (i < at) return i;
  if (count < 0 && i < at - count) return std::nullopt;
  return i + count;
}

// Shrinks/moves the span [a,b]; false when nothing of it is left.
bool movedSpan(std::int32_t& a, std::int32_t& b, std::int32_t at, std::int32_t count) {
  // Insertion moves only the ends at or after at, so a span straddling at grows.
  if (count >= 0) {
    if (a >= at) a += count;
    if (b >= at) b += count;
    return true;
  }
  std::int32_t d1 = at, d2 = at - count - 1;  // deleted lines
  std::int32_t na = a, nb = b;
  if (na >= d1) na = na > d2 ? na + count : d1;   // start inside the gap moves to its first line
  if (nb > d2) nb += count; else if (nb >= d1) nb = d1 - 1;
  if (nb < na) return false;
  a = na;
  b = nb;
  return true;
}

template <class Map>
void moveKeys(Map& m, std::int32_t at, std::int32_t count, bool rows) {
  // Builds a new map instead of renumbering in place, since rewriting keys in place would break
  // the map's order and could collide with keys not yet moved.
  Map out;
  for (auto& [k, v] : m) {
    auto n = moved(rows ? k.row : k.col, at, count);
    if (!n) continue;
    CellKey nk = k;
    (rows ? nk.row : nk.col) = *n;
    out.emplace(nk, std::move(v));
  }
  m.swap(out);
}

void moveSet(std::set<std::int32_t>& s, std::int32_t at, std::int32_t count) {
  std::set<std::int32_t> out;
  for (auto i : s)
    if (auto n = moved(i, at, count)) out.insert(*n);
  s.swap(out);
}

void moveRects(std::vector<CellRect>& rects, std::int32_t at, std::int32_t count, bool rows) {
  std::vector<CellRect> out;
  for (auto r : rects) {
    bool keep = rows ? movedSpan(r.row1, r.row2, at, count) : movedSpan(r.col1, r.col2, at, count);
    if (keep) out.push_back(r);
  }
  rects.swap(out);
}

void moveHeights(std::map<std::int32_t, double>& m, std::int32_t at, std::int32_t count) {
  std::map<std::int32_t, double> out;
  for (auto& [i, v] : m)
    if (auto n = moved(i, at, count)) out[*n] = v;
  m.swap(out);
}

// The print area and the title lines follow their cells; what is deleted whole goes.
void movePageSetup(PageSetup& p, std::int32_t at, std::int32_t count, bool rows) {
  if (p.printArea) {
    CellRect r = *p.printArea;
    if (rows ? movedSpan(r.row1, r.row2, at, count) : movedSpan(r.col1, r.col2, at, count)) p.printArea = r;
    else p.printArea.reset();
  }
  std::vector<std::int32_t>& kept = rows ? p.rowBreaks : p.colBreaks;
  std::vector<std::int32_t> breaks;
  for (std::int32_t b : kept)
    if (auto n = moved(b, at, count); n && *n > 1) breaks.push_back(*n);
  kept.swap(breaks);
  std::int32_t& a = rows ? p.titleRow1 : p.titleCol1;
  std::int32_t& b = rows ? p.titleRow2 : p.titleCol2;
  // A title start of 0 means no title lines and is left alone; when all title lines are deleted,
  // both ends reset to 0.
  if (a > 0 && !movedSpan(a, b, at, count)) a = b = 0;
}

}  // namespace

void SheetDecor::shiftRows(std::int32_t at, std::int32_t count) {
  // A zero count changes nothing; every container below is renumbered with the same at and count
  // so that formats, comments, merges and print settings stay aligned with their cells.
  if (count == 0) return;
  moveKeys(formats, at, count, true);
  moveKeys(comments, at, count, true);
  moveSet(hiddenRows, at, count);
  moveHeights(rowHeights, at, count);
  movePageSetup(pageSetup, at, count, true);
  moveRects(merges, at, count, true);
  for (auto& cf : conditionalFormats) moveRects(cf.ranges, at, count, true);
  // A conditional format whose ranges were all deleted is removed entirely.
  std::erase_if(conditionalFormats, [](const ConditionalFormat& cf) { return cf.ranges.empty(); });
  // The auto filter goes when all its rows are deleted; otherwise its span shrinks or moves.
  if (autoFilter && !movedSpan(autoFilter->range.row1, autoFilter->range.row2, at, count)) autoFilter.reset();
}

void SheetDecor::shiftColumns(std::int32_t at, std::int32_t count) {
  if (count == 0) return;
  moveKeys(formats, at, count, false);
  moveKeys(comments, at, count, false);
  moveSet(hiddenColumns, at, count);
  std::map<std::int32_t, double> widths;
  for (auto& [c, w] : columnWidths)
    if (auto n = moved(c, at, count)) widths[*n] = w;
  columnWidths.swap(widths);
  movePageSetup(pageSetup, at, count, false);
  moveRects(merges, at, count, false);
  for (auto& cf : conditionalFormats) moveRects(cf.ranges, at, count, false);
  std::erase_if(conditionalFormats, [](const ConditionalFormat& cf) { return cf.ranges.empty(); });
  if (autoFilter && !movedSpan(autoFilter->range.col1, autoFilter->range.col2, at, count)) autoFilter.reset();
}

}  // namespace peltrix::sheet
