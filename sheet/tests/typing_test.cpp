// Typing into a cell as the workbook window takes it: what an entry makes of
// the cell, the comment that names a formula typed over, and undoing the
// latest entries (formula, constant and comment back; an entry whose cell was
// written since by something else left alone).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "sheet/typing.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

struct Typing : ::testing::Test {
  Application app;
  Workbook& book = app.addWorkbook();
  Sheet& s = book.addSheet("Report");
  void SetUp() override {
    s.setValue(1, 1, Value(2.0));                 // A1
    s.setFormula(1, 2, "=RC[-1]*10");             // B1 = A1*10
    s.setFormula(1, 3, "=RC[-1]+1");              // C1 = B1+1
    s.setValue(2, 1, Value(std::string("note")));  // A2
  }
};

TEST_F(Typing, WhatAnEntryMakesOfTheCell) {
  struct Case {
    int row, col;
    const char* typed;
    Value value;         // the cell afterwards
    bool formulaKept;
    const char* comment;  // "" for none
  } cases[] = {
      {1, 1, "12.5", Value(12.5), false, ""},
      {1, 1, "TRUE", Value(true), false, ""},
      {2, 1, "", Value(), false, ""},
      {2, 1, "=A1*2", Value(std::string("=A1*2")), false, ""},  // text: only the program writes formulas
      {1, 2, "999", Value(999.0), false, "Typed over the formula =A1*10"},
      {1, 2, "=A1*10", Value(20.0), true, ""},  // the formula's own text: nothing changes
      {1, 2, "", Value(), false, "Typed over the formula =A1*10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    s.decor().removeComment(c.row, c.col);
    const std::optional<CellEdit> edit = typeIntoCell(s, c.row, c.col, c.typed);
    EXPECT_EQ(s.value(c.row, c.col), c.value);
    EXPECT_EQ(s.hasFormula(c.row, c.col), c.formulaKept);
    EXPECT_EQ(edit.has_value(), !c.formulaKept);
    const Comment* comment = s.decor().comment(c.row, c.col);
    EXPECT_EQ(comment ? comment->text : "", c.comment);
  }
  // The dependents follow an entry over a formula.
  SetUp();
  typeIntoCell(s, 1, 2, "999");
  EXPECT_EQ(s.value(1, 3), Value(1000.0));
}

// A comment the cell had keeps its words; the note goes below them.
TEST_F(Typing, TheNoteGoesBelowACommentTheCellHad) {
  s.decor().setComment(1, 2, Comment{"checked by LZ", "Peltrix"});
  typeIntoCell(s, 1, 2, "7");
  ASSERT_NE(s.decor().comment(1, 2), nullptr);
  EXPECT_EQ(s.decor().comment(1, 2)->text, "checked by LZ\nTyped over the formula =A1*10");
  EXPECT_EQ(s.decor().comment(1, 2)->author, "Peltrix");
}

TEST_F(Typing, UndoPutsBackTheLatestEntriesNewestFirst) {
  s.decor().setComment(1, 2, Comment{"checked by LZ"});
  CellEditHistory history;
  for (const auto& [row, col, text] : {std::tuple{1, 2, "999"}, {1, 1, "5"}, {1, 2, "998"}, {2, 1, "x"}})
    history.add(*typeIntoCell(s, row, col, text));
  EXPECT_EQ(s.value(1, 3), Value(999.0));

  const auto undone = history.undo(book);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->sheet, "Report");
  EXPECT_EQ(s.text(2, 1), "note");
  ASSERT_TRUE(history.undo(book));  // B1 back to 999, its note kept (it still stands over the formula)
  EXPECT_EQ(s.value(1, 2), Value(999.0));
  EXPECT_EQ(s.decor().comment(1, 2)->text, "checked by LZ\nTyped over the formula =A1*10");
  ASSERT_TRUE(history.undo(book));  // A1 back to 2
  ASSERT_TRUE(history.undo(book));  // B1 back to its formula and its comment
  EXPECT_TRUE(s.hasFormula(1, 2));
  EXPECT_EQ(s.formula(1, 2, Notation::A1), "=A1*10");
  EXPECT_EQ(s.value(1, 3), Value(21.0));
  ASSERT_NE(s.decor().comment(1, 2), nullptr);
  EXPECT_EQ(s.decor().comment(1, 2)->text, "checked by LZ");
  EXPECT_FALSE(history.undo(book));
  EXPECT_TRUE(history.empty());
}

// The program wrote a cell after the analyst's entry: undo leaves it and
// goes on to the entry before.
TEST_F(Typing, UndoLeavesACellWrittenSinceAlone) {
  CellEditHistory history;
  history.add(*typeIntoCell(s, 1, 1, "3"));
  history.add(*typeIntoCell(s, 1, 2, "999"));
  s.setFormula(1, 2, "=RC[-1]*100");  // the program's own formula
  ASSERT_TRUE(history.undo(book));
  EXPECT_EQ(s.formula(1, 2, Notation::A1), "=A1*100");
  EXPECT_EQ(s.value(1, 1), Value(2.0));
  EXPECT_EQ(s.value(1, 2), Value(200.0));
  EXPECT_FALSE(history.undo(book));

  // A sheet gone: nothing to put back.
  history.add(*typeIntoCell(book.addSheet("Gone"), 1, 1, "1"));
  book.removeSheet(*book.sheet("Gone"));
  EXPECT_FALSE(history.undo(book));
}

// A formula the engine keeps as text (from a file written elsewhere) comes
// back as it was, with its value and its listing.
TEST_F(Typing, UndoPutsBackAFormulaKeptAsText) {
  s.keepUnreadableFormula(3, 4, "=SUM((A1:A3,C1:C3))", Notation::A1, "union", Value(42.0));
  CellEditHistory history;
  history.add(*typeIntoCell(s, 3, 4, "1"));
  EXPECT_FALSE(s.hasUnreadableFormula(3, 4));
  EXPECT_EQ(s.decor().comment(3, 4)->text, "Typed over the formula =SUM((A1:A3,C1:C3))");
  ASSERT_TRUE(history.undo(book));
  EXPECT_TRUE(s.hasUnreadableFormula(3, 4));
  EXPECT_EQ(s.formula(3, 4, Notation::A1), "=SUM((A1:A3,C1:C3))");
  EXPECT_EQ(s.value(3, 4), Value(42.0));
  ASSERT_EQ(book.unreadableFormulas().size(), 1u);
  EXPECT_EQ(book.unreadableFormulas()[0].problem, "union");
  EXPECT_EQ(s.decor().comment(3, 4), nullptr);
}

TEST_F(Typing, TheHistoryKeepsTheLatestEntries) {
  CellEditHistory history;
  for (int k = 1; k <= static_cast<int>(CellEditHistory::kLimit) + 5; ++k)
    history.add(*typeIntoCell(s, 1, 1, std::to_string(k)));
  int undone = 0;
  while (history.undo(book)) ++undone;
  EXPECT_EQ(undone, static_cast<int>(CellEditHistory::kLimit));
  EXPECT_EQ(s.value(1, 1), Value(5.0));  // the value before the oldest entry kept
}

}  // namespace
