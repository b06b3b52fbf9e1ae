// Text-to-columns, goal seek and the fitting of column widths.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "sheet/numfmt.h"
#include "sheet/operations.h"
#include "sheet/ops_util.h"

namespace peltrix::sheet {

using namespace opsutil;

// --- text to columns ----------------------------------------------------------------

namespace {

std::vector<std::string> splitFields(std::string_view t, const TextToColumnsOptions& o) {
  auto delimAt = [&](std::size_t i) -> std::size_t {
    const char ch = t[i];
    if ((o.tab && ch == '\t') || (o.semicolon && ch == ';') || (o.comma && ch == ',') || (o.space && ch == ' ')) return 1;
    if (!o.other.empty() && t.substr(i, o.other.size()) == o.other) return o.other.size();
    return 0;
  };
  const char q = o.qualifier == TextQualifier::DoubleQuote ? '"' : o.qualifier == TextQualifier::SingleQuote ? '\'' : 0;
  std::vector<std::string> fields;
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (true) {
    std::string field;
    if (q && i < n && t[i] == q) {  // qualified text: delimiters inside belong to it, doubled qualifiers stand for one
      ++i;
      while (i < n) {
        if (t[i] == q) {
          if (i + 1 < n && t[i + 1] == q) {
            field += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += t[i++];
      }
    }
    std::size_t dl = 0;
    while (i < n && (dl = delimAt(i)) == 0) field += t[i++];
    fields.push_back(std::move(field));
    if (i >= n) break;
    i += dl;
    if (o.consecutiveDelimiter)
      while (i < n && (dl = delimAt(i)) != 0) i += dl;
  }
  return fields;
}

Value fieldValue(const std::string& f, bool trailingMinus) {
  if (f.empty()) return Value();
  double d;
  if (parseNumber(f, d)) return Value(d);
  if (trailingMinus) {
    std::string_view v = f;
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (v.size() > 1 && v.back() == '-') {
      v.remove_suffix(1);
      if (v.find_first_of("+-") == std::string_view::npos && parseNumber(v, d)) return Value(-d);
    }
  }
  return Value(f);
}

}  // namespace

void textToColumns(const Range& source, const Range& destination, const TextToColumnsOptions& options) {
  Sheet& s = source.sheet();
  Sheet& ds = destination.sheet();
  const CellRect& a = firstArea(source);
  const CellRect& d = firstArea(destination);
  const CellRect used = s.usedRange();
  if (used.rows() <= 0) return;
  const std::int32_t last = std::min(a.row2, used.row2);
  std::vector<std::pair<std::int32_t, std::vector<std::string>>> rows;  // (row offset, fields)
  for (std::int32_t r = a.row1; r <= last; ++r) {
    const Value v = s.value(r, a.col1);
    if (v.isEmpty() || v.isError()) continue;
    rows.emplace_back(r - a.row1, splitFields(toText(v), options));
  }
  for (const auto& [off, fields] : rows) {
    const std::int32_t r = d.row1 + off;
    if (r > kMaxRows) break;
    for (std::size_t k = 0; k < fields.size() && d.col1 + std::int64_t(k) <= kMaxCols; ++k)
      ds.setValue(r, d.col1 + std::int32_t(k), fieldValue(fields[k], options.trailingMinusNumbers));
  }
}

// --- goal seek ----------------------------------------------------------------------

bool goalSeek(const Range& goalCell, double goal, const Range& changingCell, const GoalSeekOptions& options) {
  Sheet& gs = goalCell.sheet();
  Sheet& cs = changingCell.sheet();
  const CellRect& g = firstArea(goalCell);
  const CellRect& c = firstArea(changingCell);
  if (!gs.hasFormula(g.row1, g.col1) || cs.hasFormula(c.row1, c.col1)) return false;
  const Value start = cs.value(c.row1, c.col1);
  if (!start.isEmpty() && !start.isNumber()) return false;
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // The distance of the goal cell from the goal with x in the changing cell (NaN: no number).
  auto f = [&](double x) {
    cs.setValue(c.row1, c.col1, Value(x));
    recalcIfManual(cs);
    const Value v = gs.value(g.row1, g.col1);
    return v.isNumber() && std::isfinite(v.number()) ? v.number() - goal : nan;
  };
  double bestX = start.isNumber() ? start.number() : 0.0;
  double bestF = f(bestX);
  auto done = [&](double x, double fx) {
    if (!std::isnan(fx) && (std::isnan(bestF) || std::fabs(fx) < std::fabs(bestF))) {
      bestX = x;
      bestF = fx;
    }
    return !std::isnan(fx) && std::fabs(fx) <= options.maxChange;
  };
  if (done(bestX, bestF)) {
    f(bestX);
    return true;
  }
  double x0 = bestX, f0 = bestF;
  double x1 = x0 + (x0 != 0 ? 0.01 * std::fabs(x0) : 0.01);
  double f1 = f(x1);
  bool bracket = false;
  double lo = 0, flo = 0, hi = 0, fhi = 0;  // flo and fhi of opposite signs once bracket
  int kept = 0;  // the end of the bracket that the last step kept: -1 lo, 1 hi
  for (int it = 0; it < options.maxIterations; ++it) {
    if (done(x1, f1)) return true;
    if (!std::isnan(f1) && !std::isnan(f0) && (f0 < 0) != (f1 < 0)) {
      bracket = true;
      lo = x0, flo = f0, hi = x1, fhi = f1;
      kept = 0;
    } else if (bracket && !std::isnan(f1)) {
      // An end kept twice in a row weighs half (Illinois), so that false
      // position also closes in on a root beside a steep or strongly bent part.
      if ((f1 < 0) == (flo < 0)) {
        lo = x1, flo = f1;
        if (kept == 1) fhi /= 2;
        kept = 1;
      } else {
        hi = x1, fhi = f1;
        if (kept == -1) flo /= 2;
        kept = -1;
      }
    }
    double x2;
    if (std::isnan(f1)) {
      x2 = std::isnan(f0) ? x1 + 2 * (x1 - x0) : (x0 + x1) / 2;  // step back towards the last good point
    } else if (bracket) {
      x2 = hi - fhi * (hi - lo) / (fhi - flo);  // false position inside the bracket ...
      const double span = std::fabs(hi - lo);
      if (!std::isfinite(x2) || x2 <= std::min(lo, hi) || x2 >= std::max(lo, hi) ||
          std::fabs(x2 - x1) > 0.5 * span)
        x2 = (lo + hi) / 2;  // ... or bisection when it would not shrink it enough
    } else if (std::isnan(f0) || f1 == f0) {
      x2 = x1 + 2 * (x1 - x0);  // flat: widen the step
    } else {
      x2 = x1 - f1 * (x1 - x0) / (f1 - f0);  // secant step
      if (!std::isfinite(x2)) x2 = x1 + 2 * (x1 - x0);
    }
    if (!std::isfinite(x2) || x2 == x1) break;
    if (!std::isnan(f1)) x0 = x1, f0 = f1;
    x1 = x2;
    f1 = f(x1);
  }
  if (done(x1, f1)) return true;
  f(bestX);  // leave the value that came closest
  return false;
}

// --- column widths ---------------------------------------------------------------

namespace {

// Width of a text in characters of the standard font: a full-width (East
// Asian) character takes two.
double textWidth(std::string_view t) {
  double w = 0;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = c;
    if (len > 1 && i + len <= t.size()) {
      cp = c & (0xFF >> (len + 1));
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    }
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    w += wide ? 2 : 1;
    i += len;
  }
  return w;
}

// The width a cell's shown value needs in its font; nullopt for an empty
// cell and for one inside a merged area.
std::optional<double> neededWidth(Sheet& sheet, std::int32_t r, std::int32_t c) {
  const Value v = sheet.value(r, c);
  if (v.isEmpty()) return std::nullopt;
  const SheetDecor& d = sheet.decor();
  if (std::any_of(d.merges.begin(), d.merges.end(), [&](const CellRect& m) {
        return r >= m.row1 && r <= m.row2 && c >= m.col1 && c <= m.col2;
      }))
    return std::nullopt;
  const CellFormat& f = d.format(r, c);
  return textWidth(formatValue(v, f.numberFormat, sheet.workbook().dateSystem())) * f.font.size / 11.0;
}

double fittedWidth(double widest) { return std::min(255.0, std::ceil((widest + 0.7) * 100) / 100); }

}  // namespace

void autoFitColumns(Sheet& sheet, std::int32_t col1, std::int32_t col2) {
  const CellRect used = sheet.usedRange();
  if (used.rows() == 0) return;
  SheetDecor& d = sheet.decor();
  col1 = std::max(col1, used.col1);
  col2 = std::min(col2, used.col2);
  for (std::int32_t c = col1; c <= col2; ++c) {
    double widest = 0;
    for (std::int32_t r = used.row1; r <= used.row2; ++r)
      if (const auto w = neededWidth(sheet, r, c)) widest = std::max(widest, *w);
    if (widest > 0) d.columnWidths[c] = fittedWidth(widest);
  }
}

void autoFitTitleColumns(Sheet& sheet) {
  SheetDecor& d = sheet.decor();
  const std::int32_t first = d.pageSetup.titleCol1, last = d.pageSetup.titleCol2;
  if (first <= 0 || last < first) return;
  autoFitColumns(sheet, last, last);
  const CellRect used = sheet.usedRange();
  if (used.rows() == 0) return;
  // From the right: the room of the columns right of c is known when c is fitted.
  for (std::int32_t c = last - 1; c >= first; --c) {
    double right = 0;
    for (std::int32_t k = c + 1; k <= last; ++k) {
      const auto known = d.columnWidths.find(k);
      right += known == d.columnWidths.end() ? 8.43 : known->second;  // the standard width
    }
    double widest = 0;
    for (std::int32_t r = used.row1; r <= used.row2; ++r) {
      const auto w = neededWidth(sheet, r, c);
      if (!w) continue;
      bool runsOn = sheet.value(r, c).isText();
      for (std::int32_t k = c + 1; runsOn && k <= last; ++k) runsOn = sheet.value(r, k).isEmpty();
      widest = std::max(widest, runsOn ? *w - right : *w);
    }
    if (widest > 0) d.columnWidths[c] = fittedWidth(widest);
  }
}

}  // namespace peltrix::sheet
