// Copy, paste-special, cut, auto-fill, clear, special cells, unmerge and the
// used range. Find/replace live in ops_find.cpp, sort and autofilter in
// ops_sort.cpp, text-to-columns and goal seek in ops_misc.cpp.
#include "sheet/operations.h"

#include <algorithm>
#include <cmath>

#include "sheet/ops_util.h"

namespace peltrix::sheet {

namespace opsutil {

namespace {

// A box grown from a sheet's used range by the cells its decor gives content (formats
// other than the default, comments).
struct GrowingBox {
  CellRect u;
  bool any;
  explicit GrowingBox(const CellRect& used) : u(used), any(used.rows() > 0 && used.cols() > 0) {}
  void extend(std::int32_t r, std::int32_t c) {
    if (!any) {
      u = CellRect{r, c, r, c};
      any = true;
      return;
    }
    u.row1 = std::min(u.row1, r);
    u.row2 = std::max(u.row2, r);
    u.col1 = std::min(u.col1, c);
    u.col2 = std::max(u.col2, c);
  }
  CellRect box() const { return any ? u : CellRect{1, 1, 0, 0}; }
};

}  // namespace

CellRect contentBox(Sheet& s) {
  GrowingBox b(s.usedRange());
  const SheetDecor& d = s.decor();
  for (const auto& [k, f] : d.formats)
    if (!(f == SheetDecor::defaultFormat())) b.extend(k.row, k.col);
  for (const auto& [k, c] : d.comments) b.extend(k.row, k.col);
  return b.box();
}

CellRect contentBox(Sheet& s, const CellRect& within) {
  GrowingBox b(s.usedRange(within));
  const auto extend = [&](std::int32_t r, std::int32_t c) {
    if (c >= within.col1 && c <= within.col2) b.extend(r, c);
  };
  const SheetDecor& d = s.decor();
  for (auto it = d.formats.lower_bound(CellKey{within.row1, 0}); it != d.formats.end() && it->first.row <= within.row2; ++it)
    if (!(it->second == SheetDecor::defaultFormat())) extend(it->first.row, it->first.col);
  for (auto it = d.comments.lower_bound(CellKey{within.row1, 0}); it != d.comments.end() && it->first.row <= within.row2;
       ++it)
    extend(it->first.row, it->first.col);
  return b.box();
}

std::optional<CellRect> intersect(const CellRect& a, const CellRect& b) {
  CellRect r{std::max(a.row1, b.row1), std::max(a.col1, b.col1), std::min(a.row2, b.row2), std::min(a.col2, b.col2)};
  if (r.row1 > r.row2 || r.col1 > r.col2) return std::nullopt;
  return r;
}

bool contains(const CellRect& a, std::int32_t row, std::int32_t col) {
  return row >= a.row1 && row <= a.row2 && col >= a.col1 && col <= a.col2;
}

const CellRect& firstArea(const Range& r) {
  if (r.areas().empty()) throw SheetError("empty range");
  return r.areas()[0];
}

bool isBlank(Sheet& s, std::int32_t row, std::int32_t col) {
  return !s.hasFormula(row, col) && s.value(row, col).isEmpty();
}

void eraseFormats(SheetDecor& d, const CellRect& r) {
  auto inside = [&](const CellKey& k) { return contains(r, k.row, k.col); };
  if (std::size_t(r.rows()) < d.formats.size()) {
    for (std::int32_t row = r.row1; row <= r.row2; ++row) {
      auto it = d.formats.lower_bound(CellKey{row, r.col1});
      while (it != d.formats.end() && it->first.row == row && it->first.col <= r.col2) it = d.formats.erase(it);
    }
  } else {
    std::erase_if(d.formats, [&](const auto& e) { return inside(e.first); });
  }
}

void eraseComments(SheetDecor& d, const CellRect& r) {
  std::erase_if(d.comments, [&](const auto& e) { return contains(r, e.first.row, e.first.col); });
}

void eraseMerges(SheetDecor& d, const CellRect& r) {
  std::erase_if(d.merges, [&](const CellRect& m) { return intersect(m, r).has_value(); });
}

void recalcIfManual(Sheet& s) {
  Application& app = s.workbook().application();
  if (app.calculation() == CalcMode::Manual) app.calculate();
}

}  // namespace opsutil

using namespace opsutil;

namespace {

// Rows of the first area that a copy takes: all of them, except those an active
// autofilter hides.
std::vector<std::int32_t> copiedRows(Sheet& s, const CellRect& a) {
  const SheetDecor& d = s.decor();
  std::vector<std::int32_t> rows;
  rows.reserve(std::size_t(a.rows()));
  const bool filtered = d.autoFilter.has_value() && !d.hiddenRows.empty();
  for (std::int32_t r = a.row1; r <= a.row2; ++r) {
    if (filtered) {
      const CellRect& f = d.autoFilter->range;
      if (r > f.row1 && r <= f.row2 && d.hiddenRows.count(r)) continue;
    }
    rows.push_back(r);
  }
  return rows;
}

// Where cell (i, j) of a block lands (0-based), transposed or not.
inline std::pair<std::int32_t, std::int32_t> place(std::int32_t top, std::int32_t left, std::int32_t i, std::int32_t j,
                                                   bool transpose) {
  return transpose ? std::pair{top + j, left + i} : std::pair{top + i, left + j};
}

}  // namespace

// --- used range ------------------------------------------------------------------

Range usedRange(Sheet& sheet) {
  CellRect b = contentBox(sheet);
  if (b.rows() <= 0 || b.cols() <= 0) b = CellRect{1, 1, 1, 1};
  return Range(sheet, {b});
}

// --- copy and paste ----------------------------------------------------------------

CopiedCells copyCells(const Range& source, bool formulaValues) {
  Sheet& s = source.sheet();
  const CellRect& a = firstArea(source);
  CopiedCells cp;
  cp.rowMap_ = copiedRows(s, a);
  cp.cols_ = a.cols();
  cp.wholeRows_ = a.col1 == 1 && a.col2 == kMaxCols;
  // Only the copied rectangle's content bounds what is stored (a few cells of a large sheet
  // cost a few cells).
  const CellRect box = contentBox(s, a);
  if (box.rows() > 0 && box.cols() > 0) {
    cp.storedRows_ = std::int32_t(std::upper_bound(cp.rowMap_.begin(), cp.rowMap_.end(), box.row2) - cp.rowMap_.begin());
    cp.storedCols_ = std::clamp(box.col2 - a.col1 + 1, 0, cp.cols_);
  }
  cp.cells_.resize(std::size_t(cp.storedRows_) * std::size_t(cp.storedCols_));
  for (std::int32_t i = 0; i < cp.storedRows_; ++i) {
    const std::int32_t r = cp.rowMap_[std::size_t(i)];
    for (std::int32_t j = 0; j < cp.storedCols_; ++j) {
      const std::int32_t c = a.col1 + j;
      auto& cell = cp.cells_[std::size_t(i) * cp.storedCols_ + j];
      if (s.hasFormula(r, c)) {
        cell.formula = s.formula(r, c, Notation::R1C1);
        if (formulaValues) cell.value = s.value(r, c);
      } else {
        // A constant is what it holds: reading it calculates nothing.
        cell.value = s.storedValue(r, c);
      }
    }
  }
  auto rowIndex = [&](std::int32_t r) -> std::int32_t {
    auto it = std::lower_bound(cp.rowMap_.begin(), cp.rowMap_.end(), r);
    return (it != cp.rowMap_.end() && *it == r) ? std::int32_t(it - cp.rowMap_.begin()) : -1;
  };
  const SheetDecor& d = s.decor();
  for (auto it = d.formats.lower_bound(CellKey{a.row1, 0}); it != d.formats.end() && it->first.row <= a.row2; ++it) {
    if (it->first.col < a.col1 || it->first.col > a.col2) continue;
    std::int32_t i = rowIndex(it->first.row);
    if (i >= 0) cp.formats_.emplace(std::pair{i, it->first.col - a.col1}, it->second);
  }
  for (auto it = d.comments.lower_bound(CellKey{a.row1, 0}); it != d.comments.end() && it->first.row <= a.row2; ++it) {
    if (it->first.col < a.col1 || it->first.col > a.col2) continue;
    std::int32_t i = rowIndex(it->first.row);
    if (i >= 0) cp.comments_.emplace(std::pair{i, it->first.col - a.col1}, it->second);
  }
  if (std::int32_t(cp.rowMap_.size()) == a.rows()) {  // merges only travel with an unfiltered copy
    for (const CellRect& m : d.merges)
      if (m.row1 >= a.row1 && m.row2 <= a.row2 && m.col1 >= a.col1 && m.col2 <= a.col2)
        cp.merges_.push_back(CellRect{m.row1 - a.row1 + 1, m.col1 - a.col1 + 1, m.row2 - a.row1 + 1, m.col2 - a.col1 + 1});
  }
  return cp;
}

void paste(const CopiedCells& cp, const Range& destination, const PasteOptions& opt) {
  Sheet& s = destination.sheet();
  const CellRect& d = firstArea(destination);
  const std::int32_t R = cp.rows(), C = cp.cols();
  if (R == 0 || C == 0) return;
  const std::int32_t BR = opt.transpose ? C : R, BC = opt.transpose ? R : C;
  std::int32_t tilesR = 1, tilesC = 1;
  if (d.rows() >= BR && d.rows() % BR == 0 && d.cols() >= BC && d.cols() % BC == 0) {
    tilesR = d.rows() / BR;
    tilesC = d.cols() / BC;
  }
  const std::int64_t lastRow = std::int64_t(d.row1) + std::int64_t(BR) * tilesR - 1;
  const std::int64_t lastCol = std::int64_t(d.col1) + std::int64_t(BC) * tilesC - 1;
  if (lastRow > kMaxRows || lastCol > kMaxCols)
    throw SheetError("the copied cells do not fit into the sheet at " + destination.address());
  const CellRect area{d.row1, d.col1, std::int32_t(lastRow), std::int32_t(lastCol)};
  const bool contents = opt.type != PasteType::Formats;
  const bool formats = opt.type != PasteType::Values;
  SheetDecor& decor = s.decor();

  if (!opt.skipBlanks) {
    if (contents) s.clearContents(area);
    if (formats) {
      eraseFormats(decor, area);
      eraseMerges(decor, area);
      if (opt.type == PasteType::All) eraseComments(decor, area);
    }
  } else if (formats && !cp.merges_.empty()) {
    eraseMerges(decor, area);
  }

  // One row of formulas copied over the rows below: each of its formulas goes down its
  // column as one range write (the column's storage sized once, its references shared by
  // the column) instead of cell by cell. Only where nothing is calculated as it is entered
  // (automatic mode), so that the order of the writes cannot show.
  const bool byColumn = contents && opt.type == PasteType::All && !opt.transpose && BR == 1 && tilesR > 1 &&
                        cp.storedRows_ == 1 && s.workbook().application().calculation() == CalcMode::Automatic;
  if (byColumn) {
    for (std::int32_t tj = 0; tj < tilesC; ++tj)
      for (std::int32_t j = 0; j < cp.storedCols_; ++j) {
        const auto& cell = cp.cells_[std::size_t(j)];
        if (cell.formula.empty()) continue;
        const std::int32_t c = d.col1 + tj * BC + j;
        try {
          s.cells(d.row1, c, std::int32_t(lastRow), c).setFormula(cell.formula, Notation::R1C1);
        } catch (const FormulaError&) {
          for (std::int32_t r = d.row1; r <= std::int32_t(lastRow); ++r) rewriteFormula(s, r, c, cell.formula, Notation::R1C1);
        }
      }
  }

  for (std::int32_t ti = 0; ti < tilesR; ++ti) {
    for (std::int32_t tj = 0; tj < tilesC; ++tj) {
      const std::int32_t top = d.row1 + ti * BR, left = d.col1 + tj * BC;
      if (contents) {
        for (std::int32_t i = 0; i < cp.storedRows_; ++i) {
          for (std::int32_t j = 0; j < cp.storedCols_; ++j) {
            const auto& cell = cp.cells_[std::size_t(i) * cp.storedCols_ + j];
            if (cell.formula.empty() && cell.value.isEmpty()) continue;  // already cleared, or skipped
            if (byColumn && !cell.formula.empty()) continue;              // written above
            auto [r, c] = place(top, left, i, j, opt.transpose);
            if (opt.type == PasteType::All && !cell.formula.empty()) {
              rewriteFormula(s, r, c, cell.formula, Notation::R1C1);
            } else {
              s.setValue(r, c, cell.value);
            }
          }
        }
      }
      if (formats) {
        for (const auto& [ij, f] : cp.formats_) {
          auto [r, c] = place(top, left, ij.first, ij.second, opt.transpose);
          if (opt.skipBlanks && ij.first < cp.storedRows_ && ij.second < cp.storedCols_) {
            const auto& cell = cp.cells_[std::size_t(ij.first) * cp.storedCols_ + ij.second];
            if (cell.formula.empty() && cell.value.isEmpty()) continue;
          }
          decor.formatAt(r, c) = f;
        }
        for (const CellRect& m : cp.merges_) {
          auto [r1, c1] = place(top, left, m.row1 - 1, m.col1 - 1, opt.transpose);
          auto [r2, c2] = place(top, left, m.row2 - 1, m.col2 - 1, opt.transpose);
          decor.merges.push_back(CellRect{r1, c1, r2, c2});
        }
      }
      if (opt.type == PasteType::All) {
        for (const auto& [ij, cm] : cp.comments_) {
          auto [r, c] = place(top, left, ij.first, ij.second, opt.transpose);
          decor.setComment(r, c, cm);
        }
      }
    }
  }
}

void pasteSpecial(const Range& source, const Range& destination, const PasteOptions& options) {
  // Pasting everything writes a formula cell's formula, never its value.
  paste(copyCells(source, options.type != PasteType::All), destination, options);
}

// --- cut -------------------------------------------------------------------------

void cut(const Range& source, const Range& destination) {
  Sheet& src = source.sheet();
  Sheet& dst = destination.sheet();
  const CellRect& a = firstArea(source);
  const CellRect& d = firstArea(destination);
  if (std::int64_t(d.row1) + a.rows() - 1 > kMaxRows || std::int64_t(d.col1) + a.cols() - 1 > kMaxCols)
    throw SheetError("the cut cells do not fit into the sheet at " + destination.address());
  struct Moved {
    std::int32_t i, j;
    Value value;
    std::string a1;  // formula as the formula bar shows it at the source
  };
  std::vector<Moved> cells;
  const CellRect box = contentBox(src);
  if (auto part = intersect(a, box)) {
    for (std::int32_t r = part->row1; r <= part->row2; ++r)
      for (std::int32_t c = part->col1; c <= part->col2; ++c) {
        if (isBlank(src, r, c)) continue;
        Moved m{r - a.row1, c - a.col1, src.value(r, c), {}};
        if (src.hasFormula(r, c)) m.a1 = src.formula(r, c, Notation::A1);
        cells.push_back(std::move(m));
      }
  }
  SheetDecor& sd = src.decor();
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, CellFormat>> fmts;
  for (auto it = sd.formats.lower_bound(CellKey{a.row1, 0}); it != sd.formats.end() && it->first.row <= a.row2; ++it)
    if (it->first.col >= a.col1 && it->first.col <= a.col2)
      fmts.push_back({{it->first.row - a.row1, it->first.col - a.col1}, it->second});
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, Comment>> comments;
  for (auto it = sd.comments.lower_bound(CellKey{a.row1, 0}); it != sd.comments.end() && it->first.row <= a.row2; ++it)
    if (it->first.col >= a.col1 && it->first.col <= a.col2)
      comments.push_back({{it->first.row - a.row1, it->first.col - a.col1}, it->second});
  std::vector<CellRect> merges;
  for (const CellRect& m : sd.merges)
    if (m.row1 >= a.row1 && m.row2 <= a.row2 && m.col1 >= a.col1 && m.col2 <= a.col2)
      merges.push_back(CellRect{m.row1 - a.row1, m.col1 - a.col1, m.row2 - a.row1, m.col2 - a.col1});

  src.clearContents(a);
  eraseFormats(sd, a);
  eraseComments(sd, a);
  eraseMerges(sd, a);

  const CellRect target{d.row1, d.col1, d.row1 + a.rows() - 1, d.col1 + a.cols() - 1};
  SheetDecor& dd = dst.decor();
  dst.clearContents(target);
  eraseFormats(dd, target);
  eraseComments(dd, target);
  eraseMerges(dd, target);
  for (const Moved& m : cells) {
    if (!m.a1.empty())
      rewriteFormula(dst, d.row1 + m.i, d.col1 + m.j, m.a1, Notation::A1);
    else
      dst.setValue(d.row1 + m.i, d.col1 + m.j, m.value);
  }
  for (const auto& [ij, f] : fmts) dd.formatAt(d.row1 + ij.first, d.col1 + ij.second) = f;
  for (const auto& [ij, cm] : comments) dd.setComment(d.row1 + ij.first, d.col1 + ij.second, cm);
  for (const CellRect& m : merges)
    dd.merges.push_back(CellRect{d.row1 + m.row1, d.col1 + m.col1, d.row1 + m.row2, d.col1 + m.col2});
}

void cutInsert(const Range& source, std::int32_t before) {
  Sheet& s = source.sheet();
  const CellRect& a = firstArea(source);
  const bool rows = a.col1 == 1 && a.col2 == kMaxCols;
  const bool cols = a.row1 == 1 && a.row2 == kMaxRows;
  if (!rows && !cols) throw SheetError("cut and insert needs whole rows or whole columns");
  const std::int32_t first = rows ? a.row1 : a.col1;
  const std::int32_t n = rows ? a.rows() : a.cols();
  const std::int32_t max = rows ? kMaxRows : kMaxCols;
  if (before < 1 || before > max) throw SheetError("insert position outside the sheet");
  if (before >= first && before <= first + n) return;  // already in place
  if (rows) {
    s.insertRows(before, n);
    const std::int32_t moved = first >= before ? first + n : first;
    cut(s.cells(moved, 1, moved + n - 1, kMaxCols), s.cell(before, 1));
    s.deleteRows(moved, n);
  } else {
    s.insertColumns(before, n);
    const std::int32_t moved = first >= before ? first + n : first;
    cut(s.cells(1, moved, kMaxRows, moved + n - 1), s.cell(1, before));
    s.deleteColumns(moved, n);
  }
}

// --- auto-fill -------------------------------------------------------------------

void autoFill(const Range& source, const Range& destination) {
  Sheet& s = source.sheet();
  if (&destination.sheet() != &s) throw SheetError("auto-fill stays on its sheet");
  const CellRect& a = firstArea(source);
  const CellRect& d = firstArea(destination);
  const bool down = d.row1 == a.row1 && d.col1 == a.col1 && d.col2 == a.col2 && d.row2 > a.row2;
  const bool right = d.row1 == a.row1 && d.col1 == a.col1 && d.row2 == a.row2 && d.col2 > a.col2;
  if (!down && !right) throw SheetError("auto-fill needs a destination that extends the source down or to the right");

  const std::int32_t k = down ? a.rows() : a.cols();          // cells of a series
  const std::int32_t lines = down ? a.cols() : a.rows();      // series side by side
  const std::int32_t length = down ? d.rows() : d.cols();
  auto at = [&](std::int32_t line, std::int32_t pos) {
    return down ? std::pair{a.row1 + pos, a.col1 + line} : std::pair{a.row1 + line, a.col1 + pos};
  };
  SheetDecor& decor = s.decor();
  for (std::int32_t line = 0; line < lines; ++line) {
    std::vector<Value> vals(static_cast<std::size_t>(k));
    std::vector<std::string> forms(static_cast<std::size_t>(k));
    std::vector<std::optional<CellFormat>> fmts(static_cast<std::size_t>(k));
    bool numeric = k >= 2;
    for (std::int32_t p = 0; p < k; ++p) {
      auto [r, c] = at(line, p);
      if (s.hasFormula(r, c)) forms[std::size_t(p)] = s.formula(r, c, Notation::R1C1);
      vals[std::size_t(p)] = s.value(r, c);
      if (!forms[std::size_t(p)].empty() || !vals[std::size_t(p)].isNumber()) numeric = false;
      auto it = decor.formats.find(CellKey{r, c});
      if (it != decor.formats.end()) fmts[std::size_t(p)] = it->second;
    }
    double slope = 0, intercept = 0;
    if (numeric) {  // least-squares line through (position, value): the step of a linear series
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (std::int32_t p = 0; p < k; ++p) {
        const double y = vals[std::size_t(p)].number();
        sx += p;
        sy += y;
        sxx += double(p) * p;
        sxy += p * y;
      }
      const double n = k;
      slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
      intercept = (sy - slope * sx) / n;
    }
    for (std::int32_t p = k; p < length; ++p) {
      auto [r, c] = at(line, p);
      const std::size_t from = std::size_t(p % k);
      if (numeric) {
        s.setValue(r, c, Value(intercept + slope * p));
      } else if (!forms[from].empty()) {
        rewriteFormula(s, r, c, forms[from], Notation::R1C1);
      } else {
        s.setValue(r, c, vals[from]);
      }
      if (fmts[from])
        decor.formatAt(r, c) = *fmts[from];
      else
        decor.formats.erase(CellKey{r, c});
    }
  }
}

// --- clear -----------------------------------------------------------------------

void clear(const Range& range, ClearWhat what) {
  Sheet& s = range.sheet();
  SheetDecor& d = s.decor();
  for (const CellRect& a : range.areas()) {
    if (what != ClearWhat::Formats) s.clearContents(a);
    if (what != ClearWhat::Contents) {
      eraseFormats(d, a);
      eraseMerges(d, a);
    }
    if (what == ClearWhat::All) eraseComments(d, a);
  }
}

// --- special cells -----------------------------------------------------------------

std::optional<Range> specialCells(const Range& range, CellType type) {
  Sheet& s = range.sheet();
  const CellRect used = s.usedRange();
  if (used.rows() <= 0 || used.cols() <= 0) return std::nullopt;
  const CellRect limit{1, 1, used.row2, used.col2};
  std::vector<CellRect> out;
  for (const CellRect& area : range.areas()) {
    auto part = intersect(area, limit);
    if (!part) continue;
    for (std::int32_t c = part->col1; c <= part->col2; ++c) {
      std::int32_t runStart = 0;
      for (std::int32_t r = part->row1; r <= part->row2 + 1; ++r) {
        bool hit = false;
        if (r <= part->row2) {
          const bool formula = s.hasFormula(r, c);
          switch (type) {
            case CellType::Blanks: hit = !formula && s.value(r, c).isEmpty(); break;
            case CellType::Constants: hit = !formula && !s.value(r, c).isEmpty(); break;
            case CellType::Formulas: hit = formula; break;
          }
        }
        if (hit && !runStart) runStart = r;
        if (!hit && runStart) {
          out.push_back(CellRect{runStart, c, r - 1, c});
          runStart = 0;
        }
      }
    }
  }
  if (out.empty()) return std::nullopt;
  return Range(s, std::move(out));
}

namespace {
std::vector<std::pair<std::int32_t, std::int32_t>> spans(const Range& range, bool rows) {
  std::vector<std::pair<std::int32_t, std::int32_t>> v;
  for (const CellRect& a : range.areas()) v.push_back(rows ? std::pair{a.row1, a.row2} : std::pair{a.col1, a.col2});
  std::sort(v.begin(), v.end());
  std::vector<std::pair<std::int32_t, std::int32_t>> merged;
  for (const auto& p : v) {
    if (!merged.empty() && p.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, p.second);
    else
      merged.push_back(p);
  }
  return merged;
}
}  // namespace

void deleteEntireRows(const Range& range) {
  auto v = spans(range, true);
  for (auto it = v.rbegin(); it != v.rend(); ++it) range.sheet().deleteRows(it->first, it->second - it->first + 1);
}

void deleteEntireColumns(const Range& range) {
  auto v = spans(range, false);
  for (auto it = v.rbegin(); it != v.rend(); ++it) range.sheet().deleteColumns(it->first, it->second - it->first + 1);
}

// --- merges ----------------------------------------------------------------------

void unmerge(const Range& range) {
  SheetDecor& d = range.sheet().decor();
  for (const CellRect& a : range.areas()) eraseMerges(d, a);
}

}  // namespace peltrix::sheet
