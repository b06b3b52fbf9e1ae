// Range operations against the spreadsheet's documented behaviour.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/operations.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

using Grid = std::vector<std::vector<std::string>>;

class OpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.addWorkbook("Book1");
    s = &wb->addSheet("S");
    t = &wb->addSheet("T");
  }
  // Writes rows of typed entries ("" leaves the cell empty) from the top-left cell.
  static void fill(Sheet& sh, const std::string& topLeft, const Grid& g) {
    CellRect a = sh.range(topLeft).areas()[0];
    for (std::size_t i = 0; i < g.size(); ++i)
      for (std::size_t j = 0; j < g[i].size(); ++j)
        if (!g[i][j].empty()) sh.setFormula(a.row1 + int(i), a.col1 + int(j), g[i][j], Notation::A1);
  }
  // The displayed texts of a block.
  // The cells' values as General shows them (formats are checked apart).
  static Grid texts(Sheet& sh, const std::string& address) {
    CellRect a = sh.range(address).areas()[0];
    Grid g;
    for (int r = a.row1; r <= a.row2; ++r) {
      g.emplace_back();
      for (int c = a.col1; c <= a.col2; ++c) g.back().push_back(toText(sh.value(r, c)));
    }
    return g;
  }
  static std::string at(const std::optional<Range>& r) { return r ? r->address() : "none"; }

  Application app;
  Workbook* wb = nullptr;
  Sheet* s = nullptr;
  Sheet* t = nullptr;
};

// --- find ---------------------------------------------------------------------------

TEST_F(OpsTest, FindOrderWrapAndOptions) {
  fill(*s, "A1", {{"Data", "x", ""},
                  {"QC1", "Sample", "qc2"},
                  {"abc", "QC", "=B3&\"!\""},
                  {"1.5", "Std Blank", ""}});
  struct Case {
    const char* what;
    const char* after;
    LookIn in;
    LookAt look;
    SearchOrder order;
    bool matchCase;
    SearchDirection dir;
    const char* expect;
  };
  const auto R = SearchOrder::ByRows, C = SearchOrder::ByColumns;
  const auto F = LookIn::Formulas, V = LookIn::Values;
  const auto P = LookAt::Part, W = LookAt::Whole;
  const auto N = SearchDirection::Next, B = SearchDirection::Previous;
  const Case cases[] = {
      {"qc", "A1", F, P, R, false, N, "$A$2"},     // by rows, from after A1
      {"qc", "A2", F, P, R, false, N, "$C$2"},
      {"qc", "C2", F, P, R, false, N, "$B$3"},
      {"qc", "B3", F, P, R, false, N, "$A$2"},     // the formula text of C3 holds no "qc": wraps
      {"qc", "B3", V, P, R, false, N, "$C$3"},     // its value "QC!" does
      {"qc", "A1", F, P, C, false, N, "$A$2"},     // by columns
      {"qc", "A2", F, P, C, false, N, "$B$3"},
      {"qc", "B3", F, P, C, false, N, "$C$2"},
      {"QC", "A1", F, P, R, true, N, "$A$2"},      // match case skips "qc2"
      {"QC", "A2", F, P, R, true, N, "$B$3"},
      {"qc", "A1", F, W, R, false, N, "$B$3"},     // whole cell
      {"Data", "A1", F, W, R, false, N, "$A$1"},   // the after cell comes last
      {"qc", "A1", F, P, R, false, B, "$B$3"},     // backwards from A1 wraps to the end
      {"qc", "B3", F, P, R, false, B, "$C$2"},
      {"B3&", "A1", F, P, R, false, N, "$C$3"},    // formulas as the formula bar shows them
      {"1.5", "A1", V, W, R, false, N, "$A$4"},
      {"zzz", "A1", F, P, R, false, N, "none"},    // not found
      {"*", "A1", F, P, R, false, N, "none"},      // literal text, no wildcards
  };
  Range all = s->range("A1:C4");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " after " + c.after);
    FindOptions o;
    o.after = s->range(c.after);
    o.lookIn = c.in;
    o.lookAt = c.look;
    o.order = c.order;
    o.matchCase = c.matchCase;
    o.direction = c.dir;
    EXPECT_EQ(at(find(all, c.what, o)), c.expect);
  }
  // A whole-sheet search reaches only the used cells but keeps the order.
  EXPECT_EQ(at(find(s->range("A:XFD"), "sample", {})), "$B$2");
}

TEST_F(OpsTest, FindRemembersItsSettingsPerApplication) {
  fill(*s, "A1", {{"QC 1", "x"}, {"y", "qc"}, {"QC", ""}});
  Range all = s->range("A1:B3");
  EXPECT_EQ(at(find(all, "QC", {})), "$B$2");  // defaults: part, by rows, any case; A1 comes last
  FindOptions o;
  o.lookAt = LookAt::Part;
  o.order = SearchOrder::ByColumns;
  o.matchCase = false;
  EXPECT_EQ(at(find(all, "qc", o)), "$A$3");
  // A later find that gives nothing of its own, on another sheet, keeps those settings.
  fill(*t, "A1", {{"", "qc", ""}, {"qcx", "", ""}});
  EXPECT_EQ(at(find(t->range("A1:C2"), "qc", {})), "$A$2");  // by columns: A2 before B1
  FindSettings st = lastFindSettings(app);
  EXPECT_EQ(st.order, SearchOrder::ByColumns);
  EXPECT_EQ(st.what, "qc");
  // Find-next steps through every match and wraps back to the first.
  std::vector<std::string> seen;
  Range cur = *find(all, "qc", o);
  for (int i = 0; i < 4; ++i) {
    seen.push_back(cur.address());
    cur = *findNext(all, cur);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"$A$3", "$B$2", "$A$1", "$A$3"}));
  EXPECT_EQ(at(findPrevious(all, s->range("A1"))), "$B$2");
  // Replace sets the remembered look-at too.
  replace(all, "nothing", "x", {.lookAt = LookAt::Whole});
  EXPECT_EQ(lastFindSettings(app).lookAt, LookAt::Whole);
  Application other;
  EXPECT_EQ(lastFindSettings(other).order, SearchOrder::ByRows);
}

// --- replace --------------------------------------------------------------------------

TEST_F(OpsTest, ReplaceWholeAndPart) {
  struct Case {
    const char* what;
    const char* with;
    LookAt look;
    bool matchCase;
    Grid expect;
    int changed;
  };
  const Grid start = {{"Std Blank", "STD BLANK 2", "abc"}, {"abcd", "aAa", "x5"}, {"x=1+1", "Std", "=LEN(\"Std\")"}};
  const Case cases[] = {
      {"std blank", "Blank", LookAt::Part, false, {{"Blank", "Blank 2", "abc"}, {"abcd", "aAa", "x5"}, {"x=1+1", "Std", "3"}}, 2},
      {"abc", "ABC", LookAt::Whole, false, {{"Std Blank", "STD BLANK 2", "ABC"}, {"abcd", "aAa", "x5"}, {"x=1+1", "Std", "3"}}, 1},
      {"a", "b", LookAt::Part, true, {{"Std Blbnk", "STD BLANK 2", "bbc"}, {"bbcd", "bAb", "x5"}, {"x=1+1", "Std", "3"}}, 4},
      {"x", "", LookAt::Part, false, {{"Std Blank", "STD BLANK 2", "abc"}, {"abcd", "aAa", "5"}, {"=1+1", "Std", "3"}}, 2},
      {"Std", "Standard", LookAt::Part, true,
       {{"Standard Blank", "STD BLANK 2", "abc"}, {"abcd", "aAa", "x5"}, {"x=1+1", "Standard", "8"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " -> " + c.with);
    s->clearContents(CellRect{1, 1, 10, 10});
    fill(*s, "A1", start);
    ReplaceOptions o;
    o.lookAt = c.look;
    o.matchCase = c.matchCase;
    EXPECT_EQ(replace(s->range("A1:C3"), c.what, c.with, o), c.changed);
    EXPECT_EQ(texts(*s, "A1:C3"), c.expect);
  }
  // "x5" becomes the number 5; "x=1+1" stays text rather than becoming a formula.
  s->clearContents(CellRect{1, 1, 10, 10});
  fill(*s, "A1", start);
  replace(s->range("A1:C3"), "x", "", {.lookAt = LookAt::Part});
  EXPECT_TRUE(s->value(2, 3).isNumber());
  EXPECT_FALSE(s->hasFormula(3, 1));
  EXPECT_EQ(s->value(3, 1), Value("=1+1"));
}

// --- copy and paste ---------------------------------------------------------------------

TEST_F(OpsTest, PasteValuesTransposed) {
  fill(*s, "A1", {{"a", "1", "=B1*10"}, {"b", "", "=C1+1"}});
  s->setValue(5, 5, Value("old"));  // E5 lies in the pasted block: the empty source cell clears it
  pasteSpecial(s->range("A1:C2"), s->range("D4"), {.type = PasteType::Values, .transpose = true});
  EXPECT_EQ(texts(*s, "D4:E6"), (Grid{{"a", "b"}, {"1", ""}, {"10", "11"}}));
  EXPECT_FALSE(s->hasFormula(6, 4));
  // Skip blanks keeps what the empty source cell would have covered.
  s->setValue(5, 5, Value("keep"));
  pasteSpecial(s->range("A1:C2"), s->range("D4"), {.type = PasteType::Values, .skipBlanks = true, .transpose = true});
  EXPECT_EQ(s->text(5, 5), "keep");
}

TEST_F(OpsTest, CopyAdjustsFormulasAndFillsManyRows) {
  fill(*s, "A1", {{"1", "=A1*2"}, {"2", ""}, {"3", ""}, {"4", ""}});
  s->decor().setNumberFormat(CellRect{1, 2, 1, 2}, "0.00");
  copy(s->range("B1"), s->range("B2:B4"));  // one cell onto many: each gets the relative formula
  EXPECT_EQ(texts(*s, "B1:B4"), (Grid{{"2"}, {"4"}, {"6"}, {"8"}}));
  EXPECT_EQ(s->formula(4, 2, Notation::A1), "=A4*2");
  EXPECT_EQ(s->decor().numberFormat(4, 2), "0.00");
  // Whole rows: row 1 onto rows 6 to 7 fills both; formats-only paste leaves values alone.
  copy(s->range("1:1"), s->range("6:7"));
  EXPECT_EQ(texts(*s, "A6:B7"), (Grid{{"1", "2"}, {"1", "2"}}));
  EXPECT_EQ(s->formula(7, 2, Notation::A1), "=A7*2");
  s->setValue(9, 1, Value(5.0));
  pasteSpecial(s->range("B1"), s->range("A9"), {.type = PasteType::Formats});
  EXPECT_EQ(s->text(9, 1), "5.00");
  EXPECT_EQ(s->decor().numberFormat(9, 1), "0.00");
  // Pasting values onto the source itself freezes the formulas.
  pasteSpecial(s->range("A1:B4"), s->range("A1"), {.type = PasteType::Values});
  EXPECT_FALSE(s->hasFormula(2, 2));
  EXPECT_EQ(s->text(2, 2), "4.00");
  // A whole-row copy pasted away from column A does not fit.
  EXPECT_THROW(copy(s->range("1:1"), s->range("B20")), SheetError);
}

// One row copied over many rows below: values, relative and absolute references, a range,
// a formula the engine keeps as text. In both calculation modes every row holds its own
// formula and value, and later changes reach every copy.
TEST_F(OpsTest, OneRowCopiedDownManyRowsKeepsEveryFormula) {
  for (const CalcMode mode : {CalcMode::Automatic, CalcMode::Manual}) {
    SCOPED_TRACE(mode == CalcMode::Automatic ? "automatic" : "manual");
    Sheet& x = wb->addSheet(mode == CalcMode::Automatic ? "Auto" : "Man");
    app.setCalculation(mode);
    for (int r = 1; r <= 300; ++r) x.setValue(r, 1, Value(double(r)));
    x.setValue(1, 9, Value(10.0));
    x.setFormula(2, 2, "7", Notation::A1);
    x.setFormula(2, 3, "=RC1*2", Notation::R1C1);
    x.setFormula(2, 4, "=RC1+R1C9", Notation::R1C1);
    x.setFormula(2, 5, "=SUM(R1C1:RC1)", Notation::R1C1);
    x.keepUnreadableFormula(2, 6, "=SUM((A1:A3,C1:C3))", Notation::A1, "union");
    copy(x.range("B2:F2"), x.range("B3:F300"));
    auto expectRows = [&](double i9, double a1) {
      for (int r : {3, 4, 150, 299, 300}) {
        SCOPED_TRACE(r);
        const double a = r == 1 ? a1 : double(r);
        EXPECT_EQ(x.value(r, 2).number(), 7.0);
        EXPECT_EQ(x.value(r, 3).number(), 2 * a);
        EXPECT_EQ(x.value(r, 4).number(), a + i9);
        EXPECT_EQ(x.value(r, 5).number(), a1 - 1 + r * (r + 1) / 2.0);
        EXPECT_EQ(x.formula(r, 5, Notation::A1), "=SUM($A$1:$A" + std::to_string(r) + ")");
        EXPECT_TRUE(x.hasFormula(r, 6));
        EXPECT_EQ(x.text(r, 6), "#NAME?");
      }
    };
    if (mode == CalcMode::Manual) app.calculate();
    expectRows(10.0, 1.0);
    x.setValue(1, 9, Value(20.0));
    x.setValue(1, 1, Value(5.0));
    if (mode == CalcMode::Manual) app.calculate();
    expectRows(20.0, 5.0);
  }
  app.setCalculation(CalcMode::Automatic);
}

TEST_F(OpsTest, PasteFormatsCarriesMergesOntoEveryRow) {
  s->decor().merges.push_back(CellRect{30, 1, 30, 13});
  s->decor().formatAt(30, 1).font.bold = true;
  s->decor().merges.push_back(CellRect{32, 2, 32, 3});  // replaced by the pasted merge of its row
  s->setValue(31, 1, Value("line"));
  pasteSpecial(s->range("A30:M30"), s->range("A31:M33"), {.type = PasteType::Formats});
  EXPECT_EQ(s->decor().merges, (std::vector<CellRect>{{30, 1, 30, 13}, {31, 1, 31, 13}, {32, 1, 32, 13}, {33, 1, 33, 13}}));
  EXPECT_TRUE(s->decor().format(33, 1).font.bold);
  EXPECT_EQ(s->text(31, 1), "line");
}

TEST_F(OpsTest, CopyTakesAPictureBeforeTheSourceGoes) {
  fill(*s, "A1", {{"10", "=A1+1"}});
  CopiedCells c = copyCells(s->range("A1:B1"));
  s->clearContents(CellRect{1, 1, 1, 2});
  paste(c, t->range("C3"), {.type = PasteType::Values});
  EXPECT_EQ(texts(*t, "C3:D3"), (Grid{{"10", "11"}}));
}

// --- auto-fill, clear, cut ------------------------------------------------------------------

TEST_F(OpsTest, AutoFillDownAndRight) {
  fill(*s, "A1", {{"=$E$1*2", "1", "3", "x"}});
  s->setValue(1, 5, Value(7.0));
  autoFill(s->range("A1"), s->range("A1:A3"));
  EXPECT_EQ(s->formula(3, 1, Notation::A1), "=$E$1*2");
  autoFill(s->range("B1:C1"), s->range("B1:F1"));  // 1, 3 -> 5, 7, 9 (overwrites D1 and E1)
  EXPECT_EQ(texts(*s, "B1:F1"), (Grid{{"1", "3", "5", "7", "9"}}));
  s->setFormula(2, 2, "=RC[-1]+1");
  autoFill(s->range("B2"), s->range("B2:B4"));
  EXPECT_EQ(s->formula(4, 2, Notation::A1), "=A4+1");
  EXPECT_THROW(autoFill(s->range("A1:A3"), s->range("A1:A3")), SheetError);  // onto its own source
  EXPECT_THROW(autoFill(s->range("A2"), s->range("A1:A3")), SheetError);     // upwards is not a fill down
}

TEST_F(OpsTest, ClearAndUnmerge) {
  fill(*s, "A1", {{"1", "2"}, {"3", "4"}});
  s->decor().setNumberFormat(CellRect{1, 1, 2, 2}, "0.0");
  s->decor().merges.push_back(CellRect{1, 1, 1, 2});
  s->decor().setComment(2, 2, Comment{"note"});
  clear(s->range("A1:A2"), ClearWhat::Contents);
  EXPECT_EQ(texts(*s, "A1:B2"), (Grid{{"", "2"}, {"", "4"}}));
  EXPECT_EQ(s->text(1, 2), "2.0");  // shown through its format
  EXPECT_EQ(s->decor().numberFormat(1, 1), "0.0");
  clear(s->range("B1"), ClearWhat::Formats);
  EXPECT_EQ(s->decor().numberFormat(1, 2), "General");
  EXPECT_TRUE(s->decor().merges.empty());  // clearing formats unmerges
  EXPECT_EQ(s->text(1, 2), "2");
  clear(s->range("B2"), ClearWhat::All);
  EXPECT_TRUE(s->value(2, 2).isEmpty());
  EXPECT_EQ(s->decor().comment(2, 2), nullptr);
  s->decor().merges = {CellRect{5, 1, 5, 3}, CellRect{8, 1, 9, 1}};
  unmerge(s->range("B5"));
  EXPECT_EQ(s->decor().merges, (std::vector<CellRect>{CellRect{8, 1, 9, 1}}));
}

TEST_F(OpsTest, CutAndInsertColumns) {
  fill(*s, "A1", {{"a", "b", "c", "d", "e", "F"}, {"1", "2", "3", "4", "5", "6"}});
  cutInsert(s->range("F:F"), 2);  // column F before column B
  EXPECT_EQ(texts(*s, "A1:F2"), (Grid{{"a", "F", "b", "c", "d", "e"}, {"1", "6", "2", "3", "4", "5"}}));
  cutInsert(s->range("B:B"), 7);  // and back to the end
  EXPECT_EQ(texts(*s, "A1:G1"), (Grid{{"a", "b", "c", "d", "e", "F", ""}}));
  // Cut row 2 to row 1; a moved formula keeps pointing at its cells.
  fill(*t, "A2", {{"x", "=A5"}});
  t->setValue(5, 1, Value(42.0));
  cut(t->range("2:2"), t->range("A1"));
  EXPECT_EQ(texts(*t, "A1:B2"), (Grid{{"x", "42"}, {"", ""}}));
  EXPECT_EQ(t->formula(1, 2, Notation::A1), "=A5");
  EXPECT_THROW(cutInsert(s->range("A1:B2"), 5), SheetError);
}

// --- autofilter -------------------------------------------------------------------------------

TEST_F(OpsTest, AutoFilterCopiesVisibleRows) {
  fill(*s, "B1", {{"Tech", "Name", "Use"},
                  {"Laser", "NIST610", "Ref"},
                  {"Solution", "BHVO", "Ref"},
                  {"laser", "BCR-2G", "ref"},
                  {"Laser", "GSE", ""},
                  {"Laser", "T1G", "Other"}});
  Range table = s->range("B1:D6");
  autoFilter(table, 1, "Laser");
  autoFilter(table, 3, "Ref");  // adds to the filter: both criteria apply
  EXPECT_EQ(s->decor().hiddenRows, (std::set<std::int32_t>{3, 5, 6}));
  pasteSpecial(s->range("1:6"), s->range("A20"), {.type = PasteType::Values});
  EXPECT_EQ(texts(*s, "B20:D23"),
            (Grid{{"Tech", "Name", "Use"}, {"Laser", "NIST610", "Ref"}, {"laser", "BCR-2G", "ref"}, {"", "", ""}}));
  removeAutoFilter(*s);
  EXPECT_TRUE(s->decor().hiddenRows.empty());
  EXPECT_FALSE(s->decor().autoFilter.has_value());

  struct Case {
    int field;
    const char* criterion;
    std::set<std::int32_t> hidden;
  };
  const Case cases[] = {{3, "<>", {5}}, {3, "", {2, 3, 4, 6}}, {3, "=", {2, 3, 4, 6}}, {2, "B*", {2, 5, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion);
    autoFilter(table, c.field, c.criterion);
    EXPECT_EQ(s->decor().hiddenRows, c.hidden);
    toggleAutoFilter(table);  // off again
    EXPECT_TRUE(s->decor().hiddenRows.empty());
  }
  // Whole rows as the filter range: the filter covers the used rows only.
  autoFilter(s->range("1:1000"), 4, "<>");
  EXPECT_EQ(s->decor().autoFilter->range, (CellRect{1, 1, 22, 4}));
}

// --- special cells ------------------------------------------------------------------------------

TEST_F(OpsTest, BlankCellsDeleteTheirRowsAndReferencesFollow) {
  fill(*s, "A1", {{"h", "id"}, {"1", "a"}, {"2", ""}, {"3", "b"}, {"4", ""}, {"5", ""}, {"6", "c"}, {"7", "=\"\""}});
  t->setFormula(1, 1, "=S!A7", Notation::A1);        // row 7 moves up to row 4
  t->setFormula(2, 1, "=SUM(S!A1:A8)", Notation::A1);
  t->setFormula(3, 1, "=S!A5", Notation::A1);        // a deleted row
  auto blanks = specialCells(s->range("B2:B500"), CellType::Blanks);
  ASSERT_TRUE(blanks.has_value());
  EXPECT_EQ(blanks->count(), 3);  // B3, B5, B6; B8 holds a formula; rows beyond the used range do not count
  deleteEntireRows(*blanks);
  EXPECT_EQ(texts(*s, "A1:B5"), (Grid{{"h", "id"}, {"1", "a"}, {"3", "b"}, {"6", "c"}, {"7", ""}}));
  EXPECT_EQ(t->formula(1, 1, Notation::A1), "=S!A4");
  EXPECT_EQ(t->text(1, 1), "6");
  EXPECT_EQ(t->formula(2, 1, Notation::A1), "=SUM(S!A1:A5)");
  EXPECT_EQ(t->text(2, 1), "17");
  EXPECT_EQ(t->text(3, 1), "#REF!");
  EXPECT_FALSE(specialCells(s->range("A1:A5"), CellType::Blanks).has_value());  // "No cells were found"
  EXPECT_EQ(specialCells(s->range("A1:B5"), CellType::Formulas)->address(), "$B$5");
}

// --- text to columns ---------------------------------------------------------------------------

TEST_F(OpsTest, TextToColumns) {
  TextToColumnsOptions space;
  space.space = true;
  TextToColumnsOptions spaces = space;
  spaces.consecutiveDelimiter = true;
  TextToColumnsOptions paren;
  paren.other = ")";
  TextToColumnsOptions comma;
  comma.comma = true;
  TextToColumnsOptions commaNoQ = comma;
  commaNoQ.qualifier = TextQualifier::None;
  struct Case {
    const char* text;
    TextToColumnsOptions opt;
    Grid expect;  // B1:E1 afterwards (E1 holds "keep" before)
  };
  const Case cases[] = {
      {"115 In  Conc", space, {{"115", "In", "", "Conc"}}},
      {"115 In  Conc", spaces, {{"115", "In", "Conc", "keep"}}},
      {"Conc. RSD (%)", paren, {{"Conc. RSD (%", "", "", "keep"}}},
      {"CPS", paren, {{"CPS", "", "", "keep"}}},
      {"\"a,b\",c,\"say \"\"hi\"\"\"", comma, {{"a,b", "c", "say \"hi\"", "keep"}}},
      {"\"a,b\",c", commaNoQ, {{"\"a", "b\"", "c", "keep"}}},
      {"12-,1.5e3,x-", comma, {{"-12", "1500", "x-", "keep"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s->clearContents(CellRect{1, 1, 5, 10});
    s->setValue(1, 1, Value(c.text));
    s->setValue(1, 5, Value("keep"));
    textToColumns(s->range("A1:A5"), s->range("B1"), c.opt);
    EXPECT_EQ(texts(*s, "B1:E1"), c.expect);
  }
  EXPECT_TRUE(s->value(1, 2).isNumber());  // -12
  // Splitting into the source's own column, a row without the delimiter keeps its text.
  s->clearContents(CellRect{1, 1, 5, 10});
  fill(*s, "B1", {{"Label", "CPS"}, {"", "Conc)x"}});
  textToColumns(s->range("C1:C2"), s->range("B1"), paren);
  EXPECT_EQ(texts(*s, "B1:C2"), (Grid{{"CPS", "CPS"}, {"Conc", "x"}}));
}

// --- sort ---------------------------------------------------------------------------------------

TEST_F(OpsTest, SortPinyinAndTypeOrder) {
  fill(*s, "A1", {{"Name", "No"}, {"张三", "1"}, {"李四", "2"}, {"王五", "3"}, {"赵六", "4"}, {"陈七", "5"}});
  EXPECT_TRUE(sort(s->range("A1:B6"), {{1, SortOrder::Ascending}}));  // text over numbers: a header
  EXPECT_EQ(texts(*s, "A1:B6"),
            (Grid{{"Name", "No"}, {"陈七", "5"}, {"李四", "2"}, {"王五", "3"}, {"张三", "1"}, {"赵六", "4"}}));

  struct Case {
    Grid rows;  // one column
    SortOrder order;
    bool matchCase;
    Grid expect;
  };
  const auto A = SortOrder::Ascending, D = SortOrder::Descending;
  const Case cases[] = {
      // numbers, text, booleans, errors; empty cells last in both orders
      {{{"b"}, {""}, {"TRUE"}, {"10"}, {"#N/A"}, {"9"}, {"A"}}, A, false, {{"9"}, {"10"}, {"A"}, {"b"}, {"TRUE"}, {"#N/A"}, {""}}},
      {{{"b"}, {""}, {"TRUE"}, {"10"}, {"#N/A"}, {"9"}, {"A"}}, D, false, {{"#N/A"}, {"TRUE"}, {"b"}, {"A"}, {"10"}, {"9"}, {""}}},
      // ignoring case keeps equal texts in their order; with case, lower case first
      {{{"B"}, {"a"}, {"b"}, {"A"}}, A, false, {{"a"}, {"A"}, {"B"}, {"b"}}},
      {{{"B"}, {"a"}, {"b"}, {"A"}}, A, true, {{"a"}, {"A"}, {"b"}, {"B"}}},
      {{{"Sample 2"}, {"样品"}, {"Blank"}}, A, false, {{"Blank"}, {"Sample 2"}, {"样品"}}},
  };
  for (const Case& c : cases) {
    t->clearContents(CellRect{1, 1, 20, 5});
    fill(*t, "A1", c.rows);
    sort(t->range("A1:A7"), {{1, c.order}}, {.header = Header::No, .matchCase = c.matchCase});
    EXPECT_EQ(texts(*t, "A1:A" + std::to_string(c.expect.size())), c.expect);
  }
}

TEST_F(OpsTest, SortKeysMoveWholeRowsWithFormulasAndFormats) {
  fill(*s, "A1", {{"2", "b", "=A1*10"}, {"1", "b", "=A2*10"}, {"3", "a", "=A3*10"}});
  s->decor().setInteriorColor(CellRect{3, 1, 3, 1}, 6);
  EXPECT_FALSE(sort(s->range("A1:C3"), {{2, SortOrder::Ascending}, {1, SortOrder::Descending}}));
  EXPECT_EQ(texts(*s, "A1:C3"), (Grid{{"3", "a", "30"}, {"2", "b", "20"}, {"1", "b", "10"}}));
  EXPECT_EQ(s->formula(1, 3, Notation::A1), "=A1*10");  // relative references move as a copy
  EXPECT_EQ(s->decor().format(1, 1).interiorColor, 6);
  EXPECT_EQ(s->decor().format(3, 1).interiorColor, SheetDecor::defaultFormat().interiorColor);
  EXPECT_THROW(sort(s->range("A1:B3"), {{3, SortOrder::Ascending}}), SheetError);
}

// --- goal seek -----------------------------------------------------------------------------------

TEST_F(OpsTest, GoalSeekQuadratic) {
  struct Case {
    const char* formula;  // of x in A1
    double start, goal;
    bool reached;
    double root;  // NaN: not checked
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"=A1^2-2*A1-3", 1, 0, true, 3},      // from 1 the secant runs to the root 3
      {"=A1^2-2*A1-3", -5, 0, true, -1},
      {"=A1^2", 1, 2, true, std::sqrt(2.0)},
      {"=A1^2", 0, 2, true, nan},         // from 0: either root will do
      {"=A1^2+1", 3, 0, false, nan},      // no solution
      {"=EXP(A1)", 0, 10, true, std::log(10.0)},
      // Steep and strongly bent before a pole, with errors beyond it (a
      // partition coefficient as a function of the host proportion): the
      // secant overshoots into the errors and false position must not stall.
      {"=IF(14.27-26*A1<=0,1/0,26*(1-A1)/(14.27-26*A1))", 0, 9.7965, true,
       (9.7965 * 14.27 - 26) / (9.7965 * 26 - 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " = " + std::to_string(c.goal));
    s->setValue(1, 1, Value(c.start));
    s->setFormula(1, 2, c.formula, Notation::A1);
    EXPECT_EQ(goalSeek(s->range("B1"), c.goal, s->range("A1")), c.reached);
    const double x = s->value(1, 1).number();
    if (c.reached) {
      EXPECT_LE(std::fabs(s->value(1, 2).number() - c.goal), 0.001);
    }
    if (!std::isnan(c.root)) {
      EXPECT_NEAR(x, c.root, 0.01);
    }
  }
  s->setValue(2, 2, Value(5.0));
  EXPECT_FALSE(goalSeek(s->range("B2"), 1, s->range("A1")));  // the goal cell holds no formula
  app.setCalculation(CalcMode::Manual);
  s->setValue(1, 1, Value(1.0));
  s->setFormula(1, 2, "=A1*3", Notation::A1);
  EXPECT_TRUE(goalSeek(s->range("B1"), 6, s->range("A1")));
  EXPECT_NEAR(s->value(1, 1).number(), 2, 0.001);
}

// --- used range ---------------------------------------------------------------------------------

TEST_F(OpsTest, UsedRangeCountsFormatsAndComments) {
  EXPECT_EQ(usedRange(*s).address(), "$A$1");
  s->setValue(3, 2, Value(1.0));
  s->decor().setNumberFormat(CellRect{5, 4, 5, 4}, "0.0");
  EXPECT_EQ(usedRange(*s).address(), "$B$3:$D$5");
  s->decor().setComment(1, 6, Comment{"c"});
  EXPECT_EQ(usedRange(*s).address(), "$B$1:$F$5");
}

}  // namespace
