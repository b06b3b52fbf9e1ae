// Helpers shared by the range operations (operations.cpp, ops_*.cpp).
#pragma once

#include <optional>

#include "sheet/workbook.h"

namespace peltrix::sheet::opsutil {

// Bounding rectangle of the cells with a value, formula, format or comment;
// rows() == 0 when there is none.
CellRect contentBox(Sheet& s);
// The same within `within` only: what holds a value, a formula, a format or a comment there.
CellRect contentBox(Sheet& s, const CellRect& within);
std::optional<CellRect> intersect(const CellRect& a, const CellRect& b);
bool contains(const CellRect& a, std::int32_t row, std::int32_t col);
const CellRect& firstArea(const Range& r);  // throws SheetError for a range without areas
bool isBlank(Sheet& s, std::int32_t row, std::int32_t col);
void eraseFormats(SheetDecor& d, const CellRect& r);
void eraseComments(SheetDecor& d, const CellRect& r);
void eraseMerges(SheetDecor& d, const CellRect& r);  // merges touching r
void recalcIfManual(Sheet& s);

// Writes formula text taken from another cell. A formula the engine could not read
// where it came from (kept text) stays kept text where it goes, instead of failing.
inline void rewriteFormula(Sheet& s, std::int32_t row, std::int32_t col, const std::string& text, Notation n) {
  try {
    s.setFormula(row, col, text, n);
  } catch (const FormulaError& e) {
    s.keepUnreadableFormula(row, col, text, n, e.what());
  }
}

}  // namespace peltrix::sheet::opsutil
