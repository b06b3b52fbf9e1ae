// The workbook model: names, sheets, cell entry, range I/O and the
// worksheet functions called from code.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

using namespace peltrix::sheet;

namespace {

TEST(WorkbookTest, WorkbooksAndSheetsByName) {
  Application app;
  Workbook& b1 = app.addWorkbook();
  Workbook& b2 = app.addWorkbook();
  EXPECT_EQ(b1.name(), "Book1");
  EXPECT_EQ(b2.name(), "Book2");
  EXPECT_EQ(app.workbook("book2"), &b2);
  EXPECT_THROW(app.addWorkbook("BOOK1"), SheetError);
  Sheet& a = b1.addSheet("Calculation");
  Sheet& c = b1.addSheet("Information", 0);
  EXPECT_EQ(b1.sheetIndex(c), 0);
  EXPECT_EQ(b1.sheetIndex(a), 1);
  EXPECT_EQ(b1.sheet("CALCULATION"), &a);
  EXPECT_EQ(b1.sheet("nope"), nullptr);
  b1.moveSheet(c, 5);
  EXPECT_EQ(b1.sheetIndex(c), 1);
  for (const char* bad : {"", "a/b", "x[1]", "'quoted", "q?", "0123456789012345678901234567890123"})
    EXPECT_THROW(b1.addSheet(bad), SheetError) << bad;
  EXPECT_THROW(b1.addSheet("information"), SheetError);
  EXPECT_THROW(a.rename("Information"), SheetError);
  a.rename("CALCULATION");  // a case change of its own name is allowed
  EXPECT_EQ(a.name(), "CALCULATION");
  c.setVisibility(Visibility::VeryHidden);
  EXPECT_EQ(c.visibility(), Visibility::VeryHidden);
  b1.removeSheet(c);
  EXPECT_EQ(b1.sheetCount(), 1);
  app.closeWorkbook(b2);
  EXPECT_EQ(app.workbookCount(), 1u);
}

// Lookups by name follow every change of the sheets' names: each name (ASCII or not, in any
// case) finds the sheet that a comparison with every sheet's name finds.
TEST(WorkbookTest, SheetsByNameAfterChanges) {
  Application app;
  Workbook& b = app.addWorkbook();
  Sheet& a = b.addSheet("A001");
  Sheet& u = b.addSheet("Ärger");
  b.addSheet("Data", 0);
  a.rename("Old");
  u.rename("ÜBER");
  b.removeSheet(*b.sheet("data"));
  b.addSheet("Data");  // the name again, another sheet
  const auto scan = [&](std::string_view name) -> Sheet* {
    for (int i = 0; i < b.sheetCount(); ++i)
      if (b.sheetAt(i).name().size() == name.size() && textEqualsIgnoreCase(b.sheetAt(i).name(), name))
        return &b.sheetAt(i);
    return nullptr;
  };
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"A001", false}, {"old", true},  {"OLD", true}, {"Ärger", false}, {"über", true},
               {"ÜBER", true},  {"DATA", true}, {"data ", false}, {"Über", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(b.sheet(c.name), scan(c.name)) << c.name;
    EXPECT_EQ(b.sheet(c.name) != nullptr, c.found) << c.name;
  }
  EXPECT_EQ(b.sheet("old"), &a);
  EXPECT_EQ(b.sheet("über"), &u);
  EXPECT_THROW(b.addSheet("über"), SheetError);
  EXPECT_THROW(b.addSheet("oLD"), SheetError);
}

// The used range is the box of the cells that hold a value or a formula: columns with gaps
// inside, a formula cell beyond the last value of its column, cells cleared again at either
// end of a column, columns emptied whole.
TEST(WorkbookTest, UsedRangeIsTheBoxOfTheFilledCells) {
  struct Case {
    std::vector<std::pair<int, int>> values, formulas, cleared;
    CellRect want;  // rows() 0: nothing used
  } cases[] = {
      {{{5, 3}, {9, 3}, {2, 6}}, {}, {}, {2, 3, 9, 6}},
      {{{4, 2}}, {{12, 2}, {3, 5}}, {}, {3, 2, 12, 5}},
      {{{1, 1}, {2, 1}, {20, 1}, {7, 4}}, {}, {{1, 1}, {20, 1}}, {2, 1, 7, 4}},
      {{{3, 2}, {8, 7}}, {{6, 9}}, {{3, 2}, {6, 9}}, {8, 7, 8, 7}},
      {{{3, 3}}, {}, {{3, 3}}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Application app;
    Sheet& s = app.addWorkbook().addSheet("S");
    for (auto [r, col] : c.values) s.setValue(r, col, Value(double(r * 100 + col)));
    for (auto [r, col] : c.formulas) s.setFormula(r, col, "=1+1");
    for (auto [r, col] : c.cleared) s.clearContents(CellRect{r, col, r, col});
    const CellRect got = s.usedRange();
    if (c.want.rows() == 0) EXPECT_EQ(got.rows(), 0);
    else EXPECT_EQ(got, c.want) << c.want.row1 << "," << c.want.col1;
    // Within a window: the box of the filled cells inside it, counted cell by cell.
    std::set<std::pair<int, int>> filled(c.values.begin(), c.values.end());
    filled.insert(c.formulas.begin(), c.formulas.end());
    for (auto cell : c.cleared) filled.erase(cell);
    for (const CellRect w : {CellRect{1, 1, kMaxRows, kMaxCols}, CellRect{4, 2, 10, 6}, CellRect{7, 4, 8, 7},
                             CellRect{13, 1, 30, 3}, CellRect{2, 3, 2, 3}}) {
      CellRect box{1, 1, 0, 0};
      bool any = false;
      for (auto [r, col] : filled) {
        if (r < w.row1 || r > w.row2 || col < w.col1 || col > w.col2) continue;
        box = any ? CellRect{std::min(box.row1, r), std::min(box.col1, col), std::max(box.row2, r), std::max(box.col2, col)}
                  : CellRect{r, col, r, col};
        any = true;
      }
      const CellRect inside = s.usedRange(w);
      if (!any) EXPECT_EQ(inside.rows(), 0) << w.row1 << "," << w.col1;
      else EXPECT_EQ(inside, box) << w.row1 << "," << w.col1;
    }
  }
}

TEST(WorkbookTest, ColumnLetters) {
  const std::pair<std::int32_t, const char*> cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},    {52, "AZ"},
                                                        {53, "BA"},  {702, "ZZ"},  {703, "AAA"},  {16384, "XFD"}};
  for (const auto& [col, letters] : cases) EXPECT_EQ(columnLetters(col), letters) << col;
  EXPECT_EQ(columnLetters(0), "");
}

TEST(WorkbookTest, EntryLikeTyping) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  struct Case {
    const char* typed;
    Value value;
    const char* formula;  // what formula() gives back
  };
  const Case cases[] = {
      {"12.5", 12.5, "12.5"},
      {" 3e2 ", 300.0, "300"},
      {"50%", 0.5, "0.5"},
      {"true", true, "TRUE"},
      {"#N/A", ErrorCode::NA, "#N/A"},
      {"abc", "abc", "abc"},
      {"'123", "123", "123"},
      {"", Value(), ""},
      {"=", "=", "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s.setFormula(1, 1, c.typed);
    EXPECT_EQ(s.value(1, 1), c.value);
    EXPECT_EQ(s.formula(1, 1), c.formula);
    EXPECT_FALSE(s.hasFormula(1, 1));
  }
  s.setValue(2, 2, 1.0 / 3.0);
  EXPECT_EQ(s.text(2, 2), "0.333333333333333");
  s.setValue(2, 3, 1e20);
  EXPECT_EQ(s.text(2, 3), "1E+20");
}

TEST(WorkbookTest, RangeValuesAndUsedRange) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  EXPECT_EQ(s.usedRange().rows(), 0);
  s.range("B2:C3").setValues({{1.0, "x"}, {true, Value()}});
  auto v = s.range("B2:C3").values();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0][0], Value(1.0));
  EXPECT_EQ(v[0][1], Value("x"));
  EXPECT_EQ(v[1][0], Value(true));
  EXPECT_EQ(v[1][1], Value());
  s.setFormula(7, 4, "=R2C2*2");
  EXPECT_EQ(s.usedRange(), (CellRect{2, 2, 7, 4}));
  EXPECT_EQ(s.range("D7").value(), Value(2.0));
  EXPECT_EQ(s.range("D7").formula(Notation::A1), "=$B$2*2");
  s.range("A1:Z100").clearContents();
  EXPECT_EQ(s.usedRange().rows(), 0);
  EXPECT_EQ(s.range("A1:B2,D4").count(), 5);
  EXPECT_THROW(s.setValue(0, 1, 1.0), SheetError);
  EXPECT_THROW(s.setFormula(1, kMaxCols + 1, "=1"), SheetError);
}

TEST(WorkbookTest, WorksheetFunctionsFromCode) {
  namespace wf = worksheet_function;
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  s.range("A1:A6").setValues({{1.0}, {3.0}, {"3"}, {Value()}, {2.0}, {"x"}});
  s.range("B1:B6").setFormula("=RC1*10");  // B4 = 0 (empty * 10), B3 = 30, B6 = #VALUE!
  Range a = s.range("A1:A6");
  EXPECT_EQ(wf::count(a), Value(3.0));
  EXPECT_EQ(wf::counta(a), Value(5.0));
  EXPECT_EQ(wf::countif(a, "3"), Value(2.0));
  EXPECT_EQ(wf::countif(a, ">1"), Value(2.0));
  EXPECT_EQ(wf::match(3.0, a, 0), Value(2.0));
  EXPECT_EQ(wf::match("X", a, 0), Value(6.0));
  EXPECT_EQ(wf::min(a), Value(1.0));
  EXPECT_EQ(wf::max(a), Value(3.0));
  EXPECT_EQ(wf::small(a, 2), Value(2.0));
  EXPECT_EQ(wf::large(a, 1), Value(3.0));
  EXPECT_EQ(wf::average(a), Value(2.0));
  EXPECT_EQ(wf::averageif(a, ">=2", s.range("B1:B6")), Value(25.0));
  EXPECT_EQ(wf::max(s.range("B1:B6")), Value(ErrorCode::Value));  // errors come back as values
  EXPECT_EQ(wf::forecast(4.0, std::vector<Value>{2.0, 4.0, 6.0}, std::vector<Value>{1.0, 2.0, 3.0}), Value(8.0));
  EXPECT_EQ(wf::call("SUM", {a, 10.0}), Value(16.0));
  EXPECT_EQ(wf::call("NOPE", {a}), Value(ErrorCode::Name));
}

}  // namespace
