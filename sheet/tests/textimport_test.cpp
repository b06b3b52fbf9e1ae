// The text-query import: delimiters, qualifier, trailing minus, start row,
// code page 936 and placement at a cell over existing cells.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"
#include "tests/support/scratch_folder.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

std::string dataFile(const char* name) { return std::string(PELTRIX_SOURCE_DIR) + "/sheet/tests/data/" + name; }

// The file in a folder of this test program's own (removed when it ends).
std::string writeTemp(const std::string& name, const std::string& text) {
  static const peltrix::testing::ScratchFolder folder("peltrix-ti");
  const fs::path p = folder / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

std::vector<std::vector<Value>> grid(Sheet& s, const CellRect& r) { return s.cells(r.row1, r.col1, r.row2, r.col2).values(); }

}  // namespace

TEST(TextImport, FieldValues) {
  struct Case { const char* field; bool trailingMinus; Value expected; };
  const Case cases[] = {
      {"12", true, 12.0},       {" 2.5e3 ", true, 2500.0}, {"12-", true, -12.0},   {"12-", false, "12-"},
      {"1.5-", true, -1.5},     {"-12-", true, "-12-"},    {"50%", true, 0.5},     {"", true, Value()},
      {"Ref", true, "Ref"},     {"7Li", true, "7Li"},      {"-", true, "-"},       {"1E+00", true, 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(importedValue(c.field, c.trailingMinus), c.expected) << c.field;
}

TEST(TextImport, SplittingTable) {
  struct Case { const char* text; TextQuerySettings set; std::vector<std::vector<std::string>> rows; };
  TextQuerySettings tabComma;
  tabComma.comma = true;
  TextQuerySettings commaOnly;
  commaOnly.tab = false;
  commaOnly.comma = true;
  TextQuerySettings spaces;
  spaces.tab = false;
  spaces.space = true;
  spaces.consecutiveDelimitersAsOne = true;
  TextQuerySettings fromRow3 = tabComma;
  fromRow3.startRow = 3;
  TextQuerySettings noQualifier = commaOnly;
  noQualifier.doubleQuoteQualifier = false;
  const Case cases[] = {
      {"a\tb,c\r\nd", tabComma, {{"a", "b", "c"}, {"d"}}},
      {"a\tb,c\n", commaOnly, {{"a\tb", "c"}}},
      {"\"x, y\",\"say \"\"hi\"\"\",z", commaOnly, {{"x, y", "say \"hi\"", "z"}}},
      {"\"two\nlines\",b", commaOnly, {{"two\nlines", "b"}}},
      {"a,,b", commaOnly, {{"a", "", "b"}}},
      {"1   2  3\n4 5", spaces, {{"1", "2", "3"}, {"4", "5"}}},
      {"h1\nh2\nr1,1\nr2,2", fromRow3, {{"r1", "1"}, {"r2", "2"}}},
      {"\"a,b\"", noQualifier, {{"\"a", "b\""}}},
      {"a\r\rb", commaOnly, {{"a"}, {""}, {"b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitDelimited(c.text, c.set), c.rows) << c.text;
}

TEST(TextImport, PlacesAtCellAndOverwrites) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("Info");
  for (int r = 24; r <= 28; ++r)
    for (int c = 3; c <= 8; ++c) s.setValue(r, c, "old");
  s.setFormula(1, 1, "=SUM(R25C4:R26C6)");
  std::string p = writeTemp("raw.txt", "Time\tLi7\tNa23\n0.5\t100,12-\n1.0\t\t3e2\n2.0\n");
  TextQuerySettings set;
  set.comma = true;
  CellRect r = TextQueryImport(s, "D25", p, set);
  EXPECT_EQ(r, (CellRect{25, 4, 28, 6}));
  auto g = grid(s, r);
  EXPECT_EQ(g[0][0], Value("Time"));
  EXPECT_EQ(g[1][0], Value(0.5));
  EXPECT_EQ(g[1][1], Value(100.0));
  EXPECT_EQ(g[1][2], Value(-12.0));
  EXPECT_TRUE(g[2][1].isEmpty());   // an empty field clears the old cell
  EXPECT_EQ(g[2][2], Value(300.0));
  EXPECT_EQ(g[3][0], Value(2.0));
  EXPECT_TRUE(g[3][1].isEmpty() && g[3][2].isEmpty());  // right of a short row: cleared too
  EXPECT_EQ(s.value(28, 7), Value("old"));
  EXPECT_EQ(s.value(24, 4), Value("old"));  // outside the imported block: untouched
  EXPECT_EQ(s.value(25, 7), Value("old"));
  EXPECT_EQ(s.value(1, 1), Value(0.5 + 100 - 12));  // formulas see the import
  fs::remove(p);
}

TEST(TextImport, Gbk936ChineseLabels) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("Oxide");
  TextQuerySettings set;
  set.tab = false;
  set.comma = true;
  set.codePage = 936;
  CellRect r = TextQueryImport(s, "A1", dataFile("gbk_list.csv"), set);
  EXPECT_EQ(r, (CellRect{1, 1, 3, 3}));
  EXPECT_EQ(s.value(1, 1), Value("样品"));
  EXPECT_EQ(s.value(1, 3), Value("备注"));
  EXPECT_EQ(s.value(2, 1), Value("锆石-1"));
  EXPECT_EQ(s.value(2, 2), Value(12.5));
  EXPECT_EQ(s.value(2, 3), Value("含量, 高"));
  EXPECT_EQ(s.value(3, 2), Value(-7.0));
  // The same bytes read as UTF-8 are refused rather than imported as garbage.
  set.codePage = 65001;
  EXPECT_THROW(TextQueryImport(s, "A10", dataFile("gbk_list.csv"), set), FileError);
  EXPECT_TRUE(s.value(10, 1).isEmpty());
  // Opening the file as a workbook falls back to the system code page.
  Workbook& wb = openWorkbook(app, dataFile("gbk_list.csv"));
  EXPECT_EQ(wb.sheetAt(0).value(1, 1), Value("样品"));
  EXPECT_EQ(wb.sheetAt(0).name(), "gbk_list");
}

TEST(TextImport, MissingFileFails) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  EXPECT_THROW(TextQueryImport(s, "A1", "/nonexistent/peltrix/raw.csv", TextQuerySettings{}), FileError);
}

// A block placed a column at a time leaves the sheet as the same rows written
// with Range::setValues (the cells right of a shorter row cleared): on an empty
// sheet, over cells that hold something, and where formulas read the cells,
// which then see the block.
TEST(TextImport, PlacedColumnsEqualTheRowsWritten) {
  struct Case {
    const char* what;
    void (*prepare)(Sheet&);
  };
  const Case cases[] = {
      {"an empty sheet", [](Sheet&) {}},
      {"cells that hold something", [](Sheet& s) {
         for (int r = 20; r <= 30; ++r) s.setValue(r, 5, "old");
       }},
      {"a formula reads a cell of the block", [](Sheet& s) { s.setFormula(1, 1, "=R26C5*2"); }},
      {"a formula reads a whole row", [](Sheet& s) { s.setFormula(1, 1, "=SUM(R26)"); }},
      {"a formula reads a column below the block", [](Sheet& s) { s.setFormula(1, 1, "=COUNT(C4)"); }},
  };
  // Rows 25..28 from column D: a header, readings (one shorter, one with a negative zero
  // and a denormalized number, which a cell holds as 0), a blank line.
  const std::vector<std::vector<Value>> rows = {
      {Value("Time"), Value("Li7"), Value("Na23")},
      {Value(0.5), Value(100.0), Value(-12.0)},
      {Value(1.0), Value(-0.0), Value(4e-320)},
      {},
      {Value(1.5)},
  };
  for (const Case& c : cases)
    for (const bool ready : {false, true}) {  // readied by prepareColumns first (on a reading thread)
    SCOPED_TRACE(std::string(c.what) + (ready ? ", prepared" : ""));
    Application app;
    Workbook& wb = app.addWorkbook();
    Sheet& placed = wb.addSheet("Placed");
    Sheet& written = wb.addSheet("Written");
    c.prepare(placed);
    c.prepare(written);
    ColumnBlock block;
    block.row1 = 25;
    block.rows = static_cast<std::int32_t>(rows.size());
    block.cols.assign(3, std::vector<Value>(24 + rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t k = 0; k < rows[r].size(); ++k) block.cols[k][24 + r] = rows[r][k];
    if (ready) prepareColumns(block);
    placeColumns(placed, 4, block);
    EXPECT_TRUE(block.lastUsed.empty());
    written.cells(25, 4, 24 + static_cast<int>(rows.size()), 6).setValues(rows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int row = 25 + static_cast<int>(r);
      if (rows[r].size() < 3) written.cells(row, 4 + static_cast<int>(rows[r].size()), row, 6).clearContents();
    }
    EXPECT_EQ(placed.usedRange(), written.usedRange());
    for (int r = 1; r <= 32; ++r)
      for (int col = 1; col <= 8; ++col)
        EXPECT_EQ(placed.value(r, col), written.value(r, col)) << "R" << r << "C" << col;
    for (int col : {5, 6}) {
      ASSERT_TRUE(placed.value(27, col).isNumber());
      EXPECT_EQ(placed.value(27, col).number(), 0.0);
      EXPECT_FALSE(std::signbit(placed.value(27, col).number())) << "a negative zero in C" << col;
    }
    }
}

// A block that does not fit into the sheet is refused whole.
TEST(TextImport, PlacedColumnsBeyondTheSheetAreRefused) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  ColumnBlock block;
  block.row1 = 1;
  block.rows = 1;
  block.cols.assign(3, std::vector<Value>{Value(1.0)});
  EXPECT_THROW(placeColumns(s, kMaxCols - 1, block), SheetError);
  EXPECT_EQ(s.usedRange().rows(), 0);
}
