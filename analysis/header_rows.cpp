// The template's header rows in the compiled form the copy loop writes onto
// every analysis sheet.
#include <algorithm>
#include <string>
#include <utility>

#include "analysis/detail.h"
#include "sheet/operations.h"

namespace peltrix::analysis::detail {

// Captures rows 1 to `top` (bounded by the used range) as runs of identical R1C1 formulas,
// non-empty stored constants, and the formats, comments and merges of those rows; writeTo replays
// them onto another sheet.
HeaderRows::HeaderRows(frame::AnalysisSheet& t, int top) : top_(top) {
  const sheet::CellRect used = t.usedRange();
  const int cols = std::min(used.col2, sheet::kMaxCols);
  for (int r = 1; r <= std::min(top, used.row2); ++r) {
    for (int c = 1; c <= cols; ++c) {
      if (t.hasFormula(r, c)) {
        std::string text = t.formula(r, c, sheet::Notation::R1C1);
        // R1C1 text makes relative formulas identical across columns, so a formula equal to its
        // left neighbour's in the same row extends that run: equal text in columns 3, 4 and 5
        // becomes one run c1=3, c2=5.
        if (!formulas_.empty() && formulas_.back().row == r && formulas_.back().c2 == c - 1 &&
            formulas_.back().text == text)
          formulas_.back().c2 = c;
        else
          formulas_.push_back({r, c, c, std::move(text)});
      } else if (const sheet::Value& v = t.storedValue(r, c); !v.isEmpty()) {
        constants_.push_back({r, c, v});
      }
    }
  }
  const sheet::SheetDecor& d = t.decor();
  // Collects from row 1 on and stops at the first entry whose row passes `top`.
  for (auto it = d.formats.lower_bound(sheet::CellKey{1, 0}); it != d.formats.end() && it->first.row <= top; ++it)
    formats_.emplace_back(it->first, it->second);
  for (auto it = d.comments.lower_bound(sheet::CellKey{1, 0}); it != d.comments.end() && it->first.row <= top; ++it)
    comments_.emplace_back(it->first, it->second);
  // Only merges lying wholly within rows 1 to `top` are kept.
  for (const sheet::CellRect& m : d.merges)
    if (m.row1 >= 1 && m.row2 <= top) merges_.push_back(m);
}

void HeaderRows::writeTo(frame::AnalysisSheet& s) const {
  // The header block is cleared across every column before the captured content is written over
  // it.
  sheet::clear(s.cells(1, 1, top_, sheet::kMaxCols));
  for (const FormulaRun& f : formulas_) {
    try {
      s.cells(f.row, f.c1, f.row, f.c2).setFormula(f.text);
    } catch (const sheet::FormulaError& e) {
      // A formula the engine kept as text stays kept text, as a copy keeps it.
      for (int c = f.c1; c <= f.c2; ++c) s.keepUnreadableFormula(f.row, c, f.text, sheet::Notation::R1C1, e.what());
    }
  }
  for (const Constant& v : constants_) s.setValue(v.row, v.col, v.value);
  sheet::SheetDecor& d = s.decor();
  for (const auto& [key, format] : formats_) d.formatAt(key.row, key.col) = format;
  // Merges are appended to the target's list.
  for (const sheet::CellRect& m : merges_) d.merges.push_back(m);
  for (const auto& [key, comment] : comments_) d.setComment(key.row, key.col, comment);
}

}  // namespace peltrix::analysis::detail
