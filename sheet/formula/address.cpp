// Address conversion: one address read in either notation (parseAddress), and
// formula text rewritten token by token between A1 and R1C1 without compiling
// it (a1ToR1C1, r1c1ToA1), on the tokens of the scanner (scanner.h).
#include <string>
#include <utility>

#include "sheet/formula/program.h"
#include "sheet/formula/scanner.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

// Trims spaces, then reads the text first as A1 and, if that reading fails anywhere, again as
// R1C1. Whole rows or columns are widened to the full sheet with kMaxCols or kMaxRows, and the
// corners are put in order. For example, "B3:A1" reads as rows 3 and 1 and columns 2 and 1, and
// comes back as r1=1, c1=1, r2=3, c2=2.
bool parseAddress(std::string_view text, std::int32_t& r1, std::int32_t& c1, std::int32_t& r2, std::int32_t& c2) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Text that is empty or all spaces is no address in either notation.
  if (text.empty()) return false;
  // Mode 0 is A1 and mode 1 is R1C1. Every rejection uses continue, so text that fails as A1 still
  // gets its R1C1 reading before false is returned.
  for (int mode = 0; mode < 2; ++mode) {
    Corner a, b;
    std::size_t j = 0;
    bool ok = mode == 0 ? scanA1(text, j, a, true) : scanR1C1(text, j, a);
    if (!ok) continue;
    // A single corner counts as a range from that corner to itself, so the cases below treat it
    // like "X:X".
    b = a;
    bool range = false;
    if (j < text.size() && text[j] == ':') {
      ++j;
      ok = mode == 0 ? scanA1(text, j, b, true) : scanR1C1(text, j, b);
      if (!ok) continue;
      range = true;
    }
    // Anything left after the address rejects this notation rather than being ignored.
    if (j != text.size()) continue;
    // A relative R1C1 part such as "R[1]C" has no cell to count from here, so only absolute parts
    // are accepted.
    if (mode == 1 && ((a.hasR && !a.rAbs) || (a.hasC && !a.cAbs) || (b.hasR && !b.rAbs) || (b.hasC && !b.cAbs)))
      continue;
    bool full1 = a.hasR && a.hasC, full2 = b.hasR && b.hasC;
    if (full1 && full2) {
      r1 = a.r, c1 = a.c, r2 = b.r, c2 = b.c;
    } else if (a.hasR && !a.hasC && b.hasR && !b.hasC && (range || mode == 1)) {
      r1 = a.r, r2 = b.r, c1 = 1, c2 = kMaxCols;
    } else if (a.hasC && !a.hasR && b.hasC && !b.hasR && (range || mode == 1)) {
      c1 = a.c, c2 = b.c, r1 = 1, r2 = kMaxRows;
    } else {
      continue;
    }
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    return true;
  }
  return false;
}

// Rewrites A1 formula text as R1C1 relative to the cell at (row, col), copying everything except
// cell references unchanged. It returns false on any piece it cannot convert unambiguously, and
// out then holds only part of the text.
bool a1ToR1C1(std::string_view t, std::int32_t row, std::int32_t col, std::string& out) {
  out.clear();
  out.reserve(t.size() + 16);
  // An absolute part keeps its number. A relative part becomes a bracketed offset from base, or
  // the bare letter when the offset is zero. With base 5: absolute 3 gives "R3", relative 3 gives
  // "R[-2]", relative 5 gives "R".
  auto part = [&](char letter, bool abs, std::int32_t n, std::int32_t base) {
    out += letter;
    if (abs) out += std::to_string(n);
    else if (n != base) out += "[" + std::to_string(n - base) + "]";
  };
  std::size_t i = 0;
  if (!t.empty() && t[0] == '=') out += t[i++];
  while (i < t.size()) {
    char c = t[i];
    unsigned char uc = static_cast<unsigned char>(c);
    // quotedEnd returns the position just past the closing quote, so the quotes are copied as
    // well.
    if (c == '"') {  // text, copied as written
      const std::size_t k = quotedEnd(t, i, '"');
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k - i));
      i = k;
    } else if (c == '\'') {  // quoted sheet name
      const std::size_t k = quotedEnd(t, i, '\'');
      // A quoted sheet name must be followed by '!', which is copied along with it.
      if (k == std::string_view::npos || k >= t.size() || t[k] != '!') return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
    } else if (c == '[' || c == '{') {  // book name, array constant
      // The first closing bracket or brace ends the piece, so nothing inside it is taken for a
      // reference.
      std::size_t k = t.find(c == '[' ? ']' : '}', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
    } else if (c == '#') {  // an error value, exactly: "#REF!/A1" is "#REF!", "/" and a cell
      std::size_t k = i;
      ErrorCode e;
      if (!scanErrorLiteral(t, k, e)) return false;  // the full parser reports it
      out.append(t.substr(i, k - i));
      i = k;
    } else if (isDigit(c) || c == '.') {
      std::size_t k = i;
      while (k < t.size() && (isDigit(t[k]) || t[k] == '.')) ++k;
      if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        while (k < t.size() && isDigit(t[k])) ++k;
      }
      if (k < t.size() && (t[k] == ':' || isAlpha(t[k]) || t[k] == '!')) return false;  // "5:5", "2024!"
      out.append(t.substr(i, k - i));
      i = k;
    } else if (isAlpha(c) || c == '_' || c == '$' || c == '\\' || uc >= 0x80) {
      std::size_t k = i;
      while (k < t.size() && (isNameChar(static_cast<unsigned char>(t[k])) || t[k] == '$')) ++k;
      if (k == i) return false;  // a character no name holds ("\"): the full parser reports it
      std::string_view run = t.substr(i, k - i);
      // A sheet name (before '!') or a function name (before '(') is copied as written. A '$' in
      // either one is refused.
      if (k < t.size() && (t[k] == '!' || t[k] == '(')) {
        if (run.find('$') != std::string_view::npos) return false;
        out.append(run);
        i = k;
        continue;
      }
      std::size_t j = 0;
      Corner cn;
      // The whole run must be one cell. For the cell at row 5, column 3, "$A3" becomes "R[-2]C1".
      // In a range such as "A1:B2" each corner is converted separately, and the ':' is copied by
      // the last branch.
      if (scanA1(run, j, cn, false) && j == run.size()) {
        part('R', cn.rAbs, cn.r, row);
        part('C', cn.cAbs, cn.c, col);
      } else {
        if (run.find('$') != std::string_view::npos) return false;
        std::size_t m = 0;
        while (m < run.size() && isAlpha(run[m])) ++m;
        // Letters followed by a digit, but not a valid cell, would change meaning, so conversion
        // stops.
        if (m > 0 && m < run.size() && isDigit(run[m])) return false;  // out-of-sheet cells ("A0", "XFE1") and such
        std::size_t q = 0;
        Corner r1c1;
        if (scanR1C1(run, q, r1c1)) return false;  // a name that R1C1 would read as a reference ("RC", "R1C1")
        // Names, TRUE/FALSE, column-only pieces ("E:E"), unknown words: only plain words pass.
        if (k < t.size() && t[k] == ':') return false;
        // A word right after ':' is the second half of a column-only or named range, which the
        // R1C1 text could not express.
        if (i > 0 && t[i - 1] == ':') return false;
        out.append(run);
      }
      i = k;
    } else {
      // Operators, commas, spaces and ':' between converted corners pass through one character at
      // a time.
      out += c;
      ++i;
    }
  }
  return true;
}

// Rewrites R1C1 formula text as A1 by resolving relative offsets against (row, col). A reference
// that lands outside the sheet becomes "#REF!" instead of making the call fail. False means text
// that cannot be split safely.
bool r1c1ToA1(std::string_view t, std::int32_t row, std::int32_t col, std::string& out) {
  out.clear();
  out.reserve(t.size() + 16);
  // One corner in A1; false when it leaves the sheet.
  auto corner = [&](const Corner& c, bool wantRow, bool wantCol) {
    if (wantCol) {
      // A relative part is an offset. With col 3, "C[-5]" gives -2, which is below 1, so the
      // corner fails.
      std::int32_t n = c.cAbs ? c.c : col + c.c;
      if (n < 1 || n > kMaxCols) return false;
      if (c.cAbs) out += '$';
      out += columnLetters(n);
    }
    if (wantRow) {
      std::int32_t n = c.rAbs ? c.r : row + c.r;
      if (n < 1 || n > kMaxRows) return false;
      if (c.rAbs) out += '$';
      out += std::to_string(n);
    }
    return true;
  };
  std::size_t i = 0;
  if (!t.empty() && t[0] == '=') out += t[i++];
  while (i < t.size()) {
    const char c = t[i];
    // Text and quoted sheet names are copied to just past their closing quote. A '!' that follows
    // is then copied by the last branch.
    if (c == '"' || c == '\'') {
      std::size_t k = quotedEnd(t, i, c);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k - i));
      i = k;
      continue;
    }
    if (c == '{') {
      std::size_t k = t.find('}', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
      continue;
    }
    // An R or C right after a name character or after ']' (the end of a book name) continues a
    // word such as a sheet or function name, not a reference.
    const bool afterName = i > 0 && (isNameChar(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == ']');
    Corner a;
    std::size_t j = i;
    if (!afterName && (upper(c) == 'R' || upper(c) == 'C') && scanR1C1(t, j, a)) {
      Corner b = a;
      bool range = false;
      std::size_t k = j;
      // A ':' followed by a second corner joins them into one range. Otherwise the ':' stays for
      // the loop to copy.
      if (k < t.size() && t[k] == ':') {
        std::size_t m = k + 1;
        if (scanR1C1(t, m, b)) {
          range = true;
          k = m;
        }
      }
      const bool full = a.hasR && a.hasC && b.hasR && b.hasC;
      const bool rows = a.hasR && !a.hasC && b.hasR && !b.hasC;
      const bool cols = a.hasC && !a.hasR && b.hasC && !b.hasR;
      // Corners of different shapes (a cell with a whole row, for example) have no A1 form.
      if (!full && !rows && !cols) return false;
      std::size_t mark = out.size();
      // A whole row prints only row numbers and a whole column only letters. A lone row or column
      // is printed as a range, so with row 5 "R[-1]" becomes "4:4".
      bool ok = corner(a, !cols, !rows);
      if (range || !full) {
        out += ':';
        ok = ok && corner(b, !cols, !rows);
      }
      // Everything written for this reference since mark is replaced, so a half-printed range
      // cannot remain.
      if (!ok) {
        out.resize(mark);
        out += "#REF!";
      }
      i = k;
      continue;
    }
    // Only a '[' that does not follow a name starts a book name, which is copied up to the first
    // ']'.
    if (c == '[' && !afterName) {  // book name
      std::size_t k = t.find(']', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
      continue;
    }
    // Names are copied in one piece, so an R or C inside them is never read as a reference.
    if (isNameChar(static_cast<unsigned char>(c))) {
      std::size_t k = i;
      while (k < t.size() && isNameChar(static_cast<unsigned char>(t[k]))) ++k;
      out.append(t.substr(i, k - i));
      i = k;
      continue;
    }
    out += c;
    ++i;
  }
  return true;
}

}  // namespace peltrix::sheet::detail
