/*
 * Carries a typed entry into a cell and back. typeIntoCell snapshots the cell with cellContent,
 * writes the entry, marks a replaced formula in the comment and snapshots again. CellEditHistory
 * keeps these before/after pairs so that undo can restore one with putCellContent. A snapshot
 * holds either a formula in R1C1, or a formula kept as text in A1 with its problem and shown
 * value, or else the stored constant, always with the comment. Undo compares the cell's current
 * snapshot with the stored after, so cellContent must describe a cell the same way each time.
 */
#include "sheet/typing.h"

#include <utility>

#include "sheet/workbook.h"

namespace peltrix::sheet {

CellContent cellContent(Sheet& s, std::int32_t row, std::int32_t col) {
  CellContent c;
  // A formula kept as text is tested first. Its problem and readable flag come from the workbook's
  // list, matched by sheet name, row and column, and they stay default when nothing matches.
  if (s.hasUnreadableFormula(row, col)) {
    c.unreadable = true;
    c.text = s.formula(row, col, Notation::A1);
    c.value = s.value(row, col);  // the value it shows, calculated
    for (const UnreadableFormula& u : s.workbook().unreadableFormulas())
      if (u.sheet == s.name() && u.row == row && u.col == col) {
        c.problem = u.problem;
        c.readable = u.readable;
        break;
      }
  } else if (s.hasFormula(row, col)) {
    c.formula = true;
    c.text = s.formula(row, col, Notation::R1C1);
  } else {
    c.value = s.storedValue(row, col);
  }
  if (const Comment* comment = s.decor().comment(row, col)) c.comment = *comment;
  return c;
}

void putCellContent(Sheet& s, std::int32_t row, std::int32_t col, const CellContent& content) {
  if (content.unreadable)
    s.keepUnreadableFormula(row, col, content.text, Notation::A1, content.problem, content.value, content.readable);
  else if (content.formula)
    s.setFormula(row, col, content.text, Notation::R1C1);
  else
    s.setValue(row, col, content.value);
  // The comment is always either set or removed, so putting back a snapshot without one drops any
  // mark an entry added.
  if (content.comment)
    s.decor().setComment(row, col, *content.comment);
  else
    s.decor().removeComment(row, col);
}

std::string typedOverFormulaNote(std::string_view formulaA1) {
  return "Typed over the formula " + std::string(formulaA1);
}

std::optional<CellEdit> typeIntoCell(Sheet& s, std::int32_t row, std::int32_t col, std::string_view text) {
  // The formula is read before the write because the note below must name the formula that was
  // replaced.
  const std::string formulaA1 = s.formula(row, col, Notation::A1);
  if (text == formulaA1) return std::nullopt;
  CellEdit edit{s.name(), row, col, cellContent(s, row, col), {}};
  // An entry beginning with "=" is set as a text value, so typing never creates a formula; every
  // other entry is handed to setFormula.
  if (!text.empty() && text.front() == '=')
    s.setValue(row, col, Value(std::string(text)));
  else
    s.setFormula(row, col, text);  // throws for an entry the sheet refuses, before it changes the cell
  // The mark goes below any existing comment text. The before snapshot was taken without it, so
  // undo brings the comment back as it was.
  if (edit.before.formula || edit.before.unreadable) {
    Comment mark = edit.before.comment.value_or(Comment{});
    const std::string note = typedOverFormulaNote(formulaA1);
    mark.text = mark.text.empty() ? note : mark.text + "\n" + note;
    s.decor().setComment(row, col, std::move(mark));
  }
  edit.after = cellContent(s, row, col);
  return edit;
}

void CellEditHistory::add(CellEdit edit) {
  edits_.push_back(std::move(edit));
  while (edits_.size() > kLimit) edits_.pop_front();
}

std::optional<CellEdit> CellEditHistory::undo(Workbook& book) {
  while (!edits_.empty()) {
    CellEdit edit = std::move(edits_.back());
    edits_.pop_back();
    Sheet* s = book.sheet(edit.sheet);
    // An entry whose sheet is gone, or whose cell no longer equals its after snapshot, is
    // discarded and the next older one is tried.
    if (s == nullptr || !(cellContent(*s, edit.row, edit.col) == edit.after)) continue;
    putCellContent(*s, edit.row, edit.col, edit.before);
    return edit;
  }
  return std::nullopt;
}

}  // namespace peltrix::sheet
