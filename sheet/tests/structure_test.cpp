// Inserting and deleting rows and columns: cells move and references in
// every sheet adjust as the spreadsheet adjusts them.
#include <gtest/gtest.h>

#include "sheet/engine.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Workbook& wb = app.addWorkbook("Book1");
    s = &wb.addSheet("S");
    t = &wb.addSheet("T");
    for (int r = 1; r <= 10; ++r) s->setValue(r, 1, double(r));
    const char* f[][2] = {{"B1", "=SUM(A1:A10)"}, {"B2", "=$A$4+A3"},      {"B5", "=A4*10"},
                          {"B6", "=SUM(A3:A4)"},  {"B9", "=SUM(A1:A2)"},   {"B10", "=SUM(A2:A3)"}};
    for (auto& x : f) s->range(x[0]).setFormula(x[1], Notation::A1);
    t->range("A1").setFormula("=S!A5+S!$A$2", Notation::A1);
    t->range("A2").setFormula("=SUM(S!A:A)", Notation::A1);
    t->range("A3").setFormula("=SUM(S!4:4)", Notation::A1);
  }
  struct Expect {
    Sheet* sheet;
    const char* cell;
    const char* a1;
    Value value;
  };
  void check(const std::vector<Expect>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.cell);
      Range r = c.sheet->range(c.cell);
      EXPECT_EQ(r.formula(Notation::A1), c.a1);
      EXPECT_EQ(r.value(), c.value) << r.text();
    }
  }
  Application app;
  Sheet* s = nullptr;
  Sheet* t = nullptr;
};

TEST_F(StructureTest, InsertRows) {
  s->insertRows(3, 2);
  check({{s, "B1", "=SUM(A1:A12)", 55.0},
         {s, "B2", "=$A$6+A5", 7.0},
         {s, "B7", "=A6*10", 40.0},
         {s, "B8", "=SUM(A5:A6)", 7.0},   // inserting at a range's first row moves it
         {s, "B11", "=SUM(A1:A2)", 3.0},
         {s, "B12", "=SUM(A2:A5)", 5.0},  // inserting inside a range grows it
         {s, "A3", "", Value()},
         {t, "A1", "=S!A7+S!$A$2", 7.0},
         {t, "A2", "=SUM(S!A:A)", 55.0},
         {t, "A3", "=SUM(S!6:6)", 4.0}});
  s->range("A6").setValue(100.0);  // the old A4: dependencies moved with it
  check({{s, "B2", "=$A$6+A5", 103.0}, {s, "B7", "=A6*10", 1000.0}, {s, "B1", "=SUM(A1:A12)", 151.0}});
}

TEST_F(StructureTest, DeleteRows) {
  s->deleteRows(3, 2);
  check({{s, "B1", "=SUM(A1:A8)", 48.0},
         {s, "B2", "=#REF!+#REF!", ErrorCode::Ref},
         {s, "B3", "=#REF!*10", ErrorCode::Ref},
         {s, "B4", "=SUM(#REF!)", ErrorCode::Ref},
         {s, "B7", "=SUM(A1:A2)", 3.0},
         {s, "B8", "=SUM(A2:A2)", 2.0},
         {t, "A1", "=S!A3+S!$A$2", 7.0},
         {t, "A3", "=SUM(S!#REF!)", ErrorCode::Ref}});
  s->range("A3").setValue(1000.0);
  check({{t, "A1", "=S!A3+S!$A$2", 1002.0}, {s, "B1", "=SUM(A1:A8)", 1043.0}});
}

TEST_F(StructureTest, Columns) {
  s->range("C1").setFormula("=A1+B1", Notation::A1);
  s->range("D1").setFormula("=SUM(A1:C1)", Notation::A1);
  s->insertColumns(2);
  check({{s, "D1", "=A1+C1", 56.0},
         {s, "E1", "=SUM(A1:D1)", 112.0},
         {t, "A1", "=S!A5+S!$A$2", 7.0},
         {s, "C1", "=SUM(A1:A10)", 55.0}});
  s->deleteColumns(1, 2);  // A and the inserted column
  check({{s, "B1", "=#REF!+A1", ErrorCode::Ref}, {s, "A1", "=SUM(#REF!)", ErrorCode::Ref},
         {t, "A1", "=S!#REF!+S!#REF!", ErrorCode::Ref}, {t, "A2", "=SUM(S!#REF!)", ErrorCode::Ref}});
}

TEST_F(StructureTest, SharedFormulasStayShared) {
  s->range("R25C2:R324C2").setFormula("=IF(AND(RC4>=R14C2,RC4<=R14C3),1,0)");
  s->insertRows(20, 3);
  EXPECT_EQ(s->formula(28, 2), "=IF(AND(RC4>=R14C2,RC4<=R14C3),1,0)");
  EXPECT_EQ(s->data().formulaAt(28, 2)->prog, s->data().formulaAt(327, 2)->prog);
  s->insertRows(1, 1);
  EXPECT_EQ(s->formula(29, 2), "=IF(AND(RC4>=R15C2,RC4<=R15C3),1,0)");
  EXPECT_FALSE(s->hasFormula(25, 2));
}

// Formula text the engine could not read keeps its text through inserted and deleted
// rows and columns (nothing in it is guessed at); the workbook lists it as not adjusted
// once its sheet, or a sheet its text names, changed shape. Formulas the engine reads
// adjust as before beside it.
TEST_F(StructureTest, UnreadableFormulasKeepTheirTextAndAreListedAsNotAdjusted) {
  Workbook& wb = *app.workbook("Book1");
  Sheet& u = wb.addSheet("U");
  s->keepUnreadableFormula(3, 4, "=SUM((A1:A3,A5))", Notation::A1, "union");   // on the sheet that changes
  t->keepUnreadableFormula(4, 4, "=SUM((S!A1,S!A2))", Notation::A1, "union");  // names it
  t->keepUnreadableFormula(5, 4, "=SUM(('U'!A1,A2,\"S!\"))", Notation::A1, "union");  // names another sheet
  u.keepUnreadableFormula(1, 1, "=SUM((A1,A2))", Notation::A1, "union");
  auto notAdjusted = [&] {
    std::vector<std::string> out;
    for (const UnreadableFormula& k : wb.unreadableFormulas())
      if (k.notAdjusted) {
        out.push_back(k.sheet + "!" + k.address + " " + k.formula);
        EXPECT_NE(k.problem.find("union; rows or columns were inserted or deleted since"), std::string::npos);
      }
    return out;
  };
  EXPECT_TRUE(notAdjusted().empty());
  s->insertRows(2, 2);
  EXPECT_EQ(notAdjusted(), (std::vector<std::string>{"S!D5 =SUM((A1:A3,A5))", "T!D4 =SUM((S!A1,S!A2))"}));
  EXPECT_EQ(s->value(5, 4), Value(ErrorCode::Name));
  EXPECT_EQ(s->range("B11").formula(Notation::A1), "=SUM(A1:A4)");  // B9 before: read formulas adjust
  s->deleteColumns(3, 1);  // the kept cell moves to C5, its text stays
  EXPECT_EQ(s->formula(5, 3, Notation::A1), "=SUM((A1:A3,A5))");
  EXPECT_TRUE(s->hasUnreadableFormula(5, 3));
  u.deleteRows(10, 1);
  EXPECT_EQ(notAdjusted().size(), 4u);
}

}  // namespace

namespace {

// Formats and comments travel with their cells; those in deleted rows or
// columns go with them.
TEST(StructureDecor, FormatsAndCommentsMoveWithTheirCells) {
  Application app;
  Sheet& s = app.addWorkbook("Book1").addSheet("S");
  s.decor().setNumberFormat(CellRect{4, 2, 4, 2}, "0.0000");
  s.decor().setComment(6, 3, Comment{"spike"});
  s.decor().setNumberFormat(CellRect{2, 5, 2, 5}, "0E+00");

  s.insertRows(3, 2);
  EXPECT_EQ(s.decor().numberFormat(6, 2), "0.0000");
  EXPECT_EQ(s.decor().numberFormat(4, 2), "General");
  ASSERT_NE(s.decor().comment(8, 3), nullptr);
  EXPECT_EQ(s.decor().comment(8, 3)->text, "spike");

  s.deleteColumns(3, 1);
  EXPECT_EQ(s.decor().comment(8, 3), nullptr);
  EXPECT_EQ(s.decor().numberFormat(2, 4), "0E+00");
  EXPECT_EQ(s.decor().numberFormat(6, 2), "0.0000");
}

}  // namespace

// A column of values with formulas only at its head keeps formula slots only that far:
// rows inserted or deleted above, among or below those formulas move each cell with its
// row, and a formula written later far down the column still counts.
TEST(StructureShortFormulaColumn, RowsMoveAroundAColumnWithFormulasAtItsHead) {
  struct Case {
    const char* what;
    bool insert;
    int row, count;
  };
  const Case cases[] = {{"insert above", true, 1, 3}, {"insert among", true, 3, 2},   {"insert below", true, 200, 5},
                        {"delete above", false, 1, 1}, {"delete among", false, 3, 1}, {"delete below", false, 150, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Application app;
    Sheet& s = app.addWorkbook("Book1").addSheet("S");
    for (int r = 1; r <= 300; ++r) s.setValue(r, 2, double(r));
    s.setFormula(2, 2, "=R10C1*2");  // formulas at the head of the column of readings
    s.setFormula(4, 2, "=SUM(R100C2:R110C2)");
    s.setValue(10, 1, 7.0);
    auto moved = [&](int r) { return k.insert ? (r >= k.row ? r + k.count : r) : (r >= k.row + k.count ? r - k.count : r); };
    auto gone = [&](int r) { return !k.insert && r >= k.row && r < k.row + k.count; };
    if (k.insert) s.insertRows(k.row, k.count);
    else s.deleteRows(k.row, k.count);
    if (!gone(2)) {
      EXPECT_TRUE(s.hasFormula(moved(2), 2));
      EXPECT_EQ(s.value(moved(2), 2).number(), gone(10) ? -1 : 14.0);
    }
    if (!gone(4)) {
      double sum = 0;
      for (int r = 100; r <= 110; ++r)
        if (!gone(r)) sum += r;
      EXPECT_EQ(s.value(moved(4), 2).number(), sum);
    }
    for (int r : {1, 3, 5, 120, 290})
      if (!gone(r)) {
        EXPECT_FALSE(s.hasFormula(moved(r), 2)) << r;
        EXPECT_EQ(s.value(moved(r), 2).number(), double(r)) << r;
      }
    s.setFormula(280, 2, "=R1C2+1");  // far down the column: its slots grow to reach it
    s.setValue(1, 2, 41.0);
    EXPECT_EQ(s.value(280, 2).number(), 42.0);
    EXPECT_FALSE(s.hasFormula(279, 2));
  }
}
