// Typing into a cell as the analyst types into the workbook window: what an
// entry does to the cell, the mark it leaves when it replaces a formula, and
// undoing the analyst's latest entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/decor.h"
#include "sheet/value.h"

namespace peltrix::sheet {

class Sheet;
class Workbook;

// A cell as an entry finds it and undo puts it back: its formula or its
// constant, and its comment.
struct CellContent {
  bool formula = false;     // `text` is the cell's formula
  bool unreadable = false;  // a formula the engine keeps as text (Sheet::keepUnreadableFormula)
  bool readable = false;    // of such a formula: the text reads, only a name in it is unknown
  std::string text;         // the formula, R1C1 ("=..."); A1 for one kept as text
  std::string problem;      // of a formula kept as text: what the reader found
  Value value;              // the constant; of a formula kept as text, the value it shows
  std::optional<Comment> comment;
  bool operator==(const CellContent&) const = default;
};

CellContent cellContent(Sheet& s, std::int32_t row, std::int32_t col);
void putCellContent(Sheet& s, std::int32_t row, std::int32_t col, const CellContent& content);

// One entry of the analyst: the cell, what it held before and after.
struct CellEdit {
  std::string sheet;
  std::int32_t row = 0, col = 0;
  CellContent before, after;
};

// The line an entry adds to the comment of a cell whose formula it replaced,
// the formula in A1 notation: "Typed over the formula =B5*2".
std::string typedOverFormulaNote(std::string_view formulaA1);

// Types `text` into the cell as a spreadsheet takes typing: "12.5" becomes a
// number, "TRUE" a boolean, "" empties the cell, other text stays text, also
// a text that begins with "=" (only the program writes formulas). An entry
// that replaces a formula says so in the cell's comment (typedOverFormulaNote,
// below what the comment held). Returns the edit; nothing when the entry is
// what the cell holds already (a formula's own text leaves it as it is). What
// the sheet throws for an entry it refuses passes on, the cell unchanged.
std::optional<CellEdit> typeIntoCell(Sheet& s, std::int32_t row, std::int32_t col, std::string_view text);

// The analyst's latest entries into one workbook, the newest last.
class CellEditHistory {
 public:
  static constexpr std::size_t kLimit = 100;  // the oldest entries go beyond it
  void add(CellEdit edit);
  // Undoes the newest entry whose cell still holds what the entry left: the
  // cell back as it was before it (formula, constant and comment). Newer
  // entries whose cells were written since by something else (the program,
  // a window) are dropped unused, so an undo never overwrites that. Returns
  // the entry undone; nothing when none is left.
  std::optional<CellEdit> undo(Workbook& book);
  bool empty() const { return edits_.empty(); }
  void clear() { edits_.clear(); }

 private:
  std::deque<CellEdit> edits_;
};

}  // namespace peltrix::sheet
