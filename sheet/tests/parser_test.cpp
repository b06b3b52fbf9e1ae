// The formula reader and printers: every reference form of R1C1 and A1, the
// round trip R1C1 -> A1 -> R1C1, shared programs, and malformed formulas.
#include <gtest/gtest.h>

#include "sheet/engine.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

// Fixture with workbook Book1, whose sheets give the tests names with dots, a space, a leading
// letter-and-digits form and an apostrophe, and workbook Other with sheet Data for references into
// another workbook.
class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Workbook& wb = app.addWorkbook("Book1");
    // Only Sheet1 is kept; the tests write their formulas there and reach the other sheets by name
    // through app.
    s = &wb.addSheet("Sheet1");
    wb.addSheet("Calculation");
    wb.addSheet("R.V.");
    wb.addSheet("Sheet two");
    // "A001" reads like an A1 cell address, so kForms expects it printed quoted as 'A001'!, while
    // R.V. and Calculation print bare.
    wb.addSheet("A001");
    // The apostrophe makes the name print quoted, with the apostrophe doubled, as "='It''s'!..."
    // in kForms shows.
    wb.addSheet("It's");
    app.addWorkbook("Other").addSheet("Data");
  }
  Application app;
  Sheet* s = nullptr;
};

struct FormCase {
  const char* r1c1;      // as written
  const char* printed;   // printed back in R1C1
  // The A1 column depends on the host cell: at row 10, column 10, "=R[2]C[-3]" gives row 12,
  // column 7, that is G12, and an absolute part gets a $, so "=RC5" gives $E10.
  const char* a1;        // printed in A1 for the cell J10 (row 10, column 10)
};

// The printed column shows the normal form: function names and TRUE upper-cased, R[+1] as R[1],
// spaces dropped, the sheet name on the far end of a range dropped, and '[Other]Data' unquoted.
const FormCase kForms[] = {
    {"=RC", "=RC", "=J10"},
    {"=R[-1]C", "=R[-1]C", "=J9"},
    {"=RC5", "=RC5", "=$E10"},
    {"=R1C", "=R1C", "=J$1"},
    {"=R1C1", "=R1C1", "=$A$1"},
    {"=R[2]C[-3]", "=R[2]C[-3]", "=G12"},
    {"=r[1]c[1]", "=R[1]C[1]", "=K11"},
    {"=R[+1]C", "=R[1]C", "=J11"},
    {"=R1C1:R3C2", "=R1C1:R3C2", "=$A$1:$B$3"},
    {"=R25C:R324C", "=R25C:R324C", "=J$25:J$324"},
    {"=SUM(R[-1])", "=SUM(R[-1])", "=SUM(9:9)"},
    {"=SUM(R)", "=SUM(R)", "=SUM(10:10)"},
    {"=SUM(R1:R3)", "=SUM(R1:R3)", "=SUM($1:$3)"},
    {"=SUM(C5)", "=SUM(C5)", "=SUM($E:$E)"},
    {"=SUM(C[-1]:C)", "=SUM(C[-1]:C)", "=SUM(I:J)"},
    {"=Calculation!R1C", "=Calculation!R1C", "=Calculation!J$1"},
    {"=R.V.!R120C3", "=R.V.!R120C3", "=R.V.!$C$120"},
    {"='Sheet two'!RC", "='Sheet two'!RC", "='Sheet two'!J10"},
    {"='A001'!R2C/'A001'!R2C5", "='A001'!R2C/'A001'!R2C5", "='A001'!J$2/'A001'!$E$2"},
    {"=[Other]Data!RC", "=[Other]Data!RC", "=[Other]Data!J10"},
    {"='It''s'!R[-9]C[-9]", "='It''s'!R[-9]C[-9]", "='It''s'!A1"},
    {"='[Other]Data'!R1C1", "=[Other]Data!R1C1", "=[Other]Data!$A$1"},
    {"=AVERAGE(Calculation!R2C5:Calculation!R2C34)", "=AVERAGE(Calculation!R2C5:R2C34)",
     "=AVERAGE(Calculation!$E$2:$AH$2)"},
    {"=Count(R25C4:R3000C4)", "=COUNT(R25C4:R3000C4)", "=COUNT($D$25:$D$3000)"},
    {"=IF(ISERROR(RC4)=true,0, int(R1C/3)+1)", "=IF(ISERROR(RC4)=TRUE,0,INT(R1C/3)+1)",
     "=IF(ISERROR($D10)=TRUE,0,INT(J$1/3)+1)"},
    {"=Index(RC5:RC34,,R81C9)", "=INDEX(RC5:RC34,,R81C9)", "=INDEX($E10:$AH10,,$I$81)"},
    {"=1.867E-11*RC18*10^6", "=1.867E-11*RC18*10^6", "=1.867E-11*$R10*10^6"},
    {"=-R1C1^2+5%", "=-R1C1^2+5%", "=-$A$1^2+5%"},
    {"=\"a\"\"b\"&R[-1]C<>\"x\"", "=\"a\"\"b\"&R[-1]C<>\"x\"", "=\"a\"\"b\"&J9<>\"x\""},
    {"=SUM({1,2;3,-4.5})", "=SUM({1,2;3,-4.5})", "=SUM({1,2;3,-4.5})"},
    {"=IF(R1C1>=0,#N/A,FALSE)", "=IF(R1C1>=0,#N/A,FALSE)", "=IF($A$1>=0,#N/A,FALSE)"},
    {"=( R1C1 + ( RC ) )", "=(R1C1+(RC))", "=($A$1+(J10))"},
    {"=NOSUCHFUNC(1)+Foo", "=NOSUCHFUNC(1)+Foo", "=NOSUCHFUNC(1)+Foo"},
};

TEST_F(ParserTest, R1C1FormsPrintBackInBothNotations) {
  for (const auto& c : kForms) {
    SCOPED_TRACE(c.r1c1);
    // Every case writes the same cell, so each formula replaces the one before it.
    s->setFormula(10, 10, c.r1c1);
    EXPECT_EQ(s->formula(10, 10), c.printed);
    EXPECT_EQ(s->formula(10, 10, Notation::A1), c.a1);
  }
}

TEST_F(ParserTest, RoundTripR1C1ToA1ToR1C1) {
  for (const auto& c : kForms) {
    SCOPED_TRACE(c.r1c1);
    s->setFormula(10, 10, c.r1c1);
    std::string a1 = s->formula(10, 10, Notation::A1);
    // The A1 text is read back at the same cell, so its relative references resolve against row
    // 10, column 10 both ways and must reproduce the R1C1 print.
    s->setFormula(10, 10, a1, Notation::A1);
    EXPECT_EQ(s->formula(10, 10), c.printed);
  }
}

TEST_F(ParserTest, A1Forms) {
  struct Case {
    const char* a1;
    const char* r1c1;  // for the cell E25 (row 25, column 5)
    const char* printed = nullptr;  // A1 printed back, when it differs from the input
  };
  const Case cases[] = {
      {"=E25", "=RC"},
      {"=$B$14", "=R14C2"},
      {"=B$14", "=R14C[-3]"},
      {"=$D25>=$B$14", "=RC4>=R14C2"},
      {"=E25-E$1", "=RC-R1C"},
      {"=SUMIF($B$25:$B$324,1,E$25:E$324)/COUNTIF($B$25:$B$324,1)",
       "=SUMIF(R25C2:R324C2,1,R25C:R324C)/COUNTIF(R25C2:R324C2,1)"},
      {"=SUM(E:E)", "=SUM(C)"},
      {"=SUM($A:$C)", "=SUM(C1:C3)"},
      {"=SUM(5:5)", "=SUM(R[-20])"},
      {"=SUM($1:$2)", "=SUM(R1:R2)"},
      {"='A001'!E2/'A001'!$E$2", "='A001'!R[-23]C/'A001'!R2C5"},
      {"=Calculation!XFD1048576", "=Calculation!R[1048551]C[16379]"},
      {"=log10(100)", "=LOG10(100)", "=LOG10(100)"},
      {"=[Other]Data!A1", "=[Other]Data!R[-24]C[-4]"},
      // An error value ends where its text ends ("#REF!/A1" once read "A1" as a name).
      {"=#REF!/A1", "=#REF!/R[-24]C[-4]"},
      {"=#N/A/E25+#DIV/0!/$B$1", "=#N/A/RC+#DIV/0!/R1C2"},
      {"=#num!/E24", "=#NUM!/R[-1]C", "=#NUM!/E24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a1);
    // With the host at E25, "=$B$14" becomes R14C2, while "=B$14" keeps row 14 absolute and column
    // B, three left of E, becomes C[-3].
    s->setFormula(25, 5, c.a1, Notation::A1);
    EXPECT_EQ(s->formula(25, 5), c.r1c1);
    EXPECT_EQ(s->formula(25, 5, Notation::A1), c.printed ? c.printed : c.a1);
  }
}

// Printed to R1C1 they would read back as references (bad_input_test.cpp).
TEST_F(ParserTest, A1NamesThatLookLikeR1C1AreRefused) {
  for (const char* f : {"=RC+1", "=R1C1", "=r+c"}) {
    SCOPED_TRACE(f);
    EXPECT_THROW(s->setFormula(25, 5, f, Notation::A1), FormulaError);
  }
}

TEST_F(ParserTest, MalformedFormulasThrow) {
  const char* bad[] = {
      "=1+",           "=(1",           "=1)",          "=SUM(1,",       "=R[1",         "=R1C1:",
      "='Sheet two!RC", "=IF(1)",       "=IF(1,2,3,4)", "=1 2",          "=\"abc",       "={1,2;3}",
      "=R0C1",         "=RC16385",      "=#FOO!",       "=Sheet1!R1C1:Calculation!R2C2", "=1.2.3",
      "=SUM(R1C1:C)",  "=Sheet1!",      "=*2",          "=R1C1 R2C2",
  };
  for (const char* f : bad) {
    SCOPED_TRACE(f);
    // Each is read in R1C1 at R1C1; "=XFD1048576" in the A1 test reaches column 5 + 16379 = 16384,
    // so "=RC16385" is one column past that, and "=R0C1" names row 0.
    EXPECT_THROW(s->setFormula(1, 1, f), FormulaError);
  }
  // A failed write leaves the cell as it was.
  s->setFormula(1, 1, "=1+1");
  EXPECT_THROW(s->setFormula(1, 1, "=1+"), FormulaError);
  EXPECT_EQ(s->formula(1, 1), "=1+1");
  // ("=A0" and "=XFE1" are unknown names in A1, as in the spreadsheet: bad_input_test.cpp.)
  const char* badA1[] = {"=$", "=A1:", "=A1:B", "=$XFE$1", "=A$0"};
  for (const char* f : badA1) {
    SCOPED_TRACE(f);
    EXPECT_THROW(s->setFormula(1, 1, f, Notation::A1), FormulaError);
  }
}

TEST_F(ParserTest, IdenticalTextsShareOneProgram) {
  s->setFormula(1, 1, "=R[1]C+1");
  s->setFormula(7, 3, "=R[1]C+1");
  // I10 is one row below I9 (row 9, column 9), so this reads as the same relative text "=R[1]C+1"
  // and must get the same program pointer.
  s->setFormula(9, 9, "=I10+1", Notation::A1);  // the same relative formula written in A1
  // Programs are compared by address: equal relative text yields one shared program whatever the
  // cell.
  const auto* p = s->data().formulaAt(1, 1)->prog;
  EXPECT_EQ(s->data().formulaAt(7, 3)->prog, p);
  EXPECT_EQ(s->data().formulaAt(9, 9)->prog, p);
  // A range write gives the whole 11 by 5 block one program, checked at its two corners.
  s->range("R20C1:R30C5").setFormula("=RC1*2");
  EXPECT_EQ(s->data().formulaAt(20, 1)->prog, s->data().formulaAt(30, 5)->prog);
}

TEST_F(ParserTest, SheetNamesFollowRenames) {
  Sheet& calc = *app.workbook("Book1")->sheet("Calculation");
  s->setFormula(1, 1, "=Calculation!R1C1");
  calc.rename("Calc 2");
  // A formula written before the rename prints the new name, quoted because it now holds a space.
  EXPECT_EQ(s->formula(1, 1), "='Calc 2'!R1C1");
  app.workbook("Other")->setName("Other Book");
  // Written after the workbook's rename, the quoted new name is accepted and printed back
  // unchanged.
  s->setFormula(2, 1, "='[Other Book]Data'!R1C1");
  EXPECT_EQ(s->formula(2, 1), "='[Other Book]Data'!R1C1");
}

TEST(AddressTest, RangeAddresses) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  struct Case {
    const char* text;
    std::vector<CellRect> areas;
  };
  // "E:E" spans rows 1 to kMaxRows, and "D4:B2" is stored with its corners ordered as {2, 2, 4,
  // 4}.
  const Case cases[] = {
      {"B14:C17", {{14, 2, 17, 3}}},
      {"$A$1", {{1, 1, 1, 1}}},
      {"A1,C3:D4", {{1, 1, 1, 1}, {3, 3, 4, 4}}},
      {"R1C1:R3C2", {{1, 1, 3, 2}}},
      {"R5C7", {{5, 7, 5, 7}}},
      {"E:E", {{1, 5, kMaxRows, 5}}},
      {"5:6", {{5, 1, 6, kMaxCols}}},
      {"C5", {{5, 3, 5, 3}}},  // A1 wins
      {"D4:B2", {{2, 2, 4, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(s.range(c.text).areas(), c.areas);
  }
  // An empty text, a lone column, an open range, the relative forms "RC" and "R[1]C1", an empty
  // area in "A1,,B2" and the column "ZZZZ" throw SheetError, not FormulaError.
  for (const char* bad : {"", "A", "B14:", "RC", "R[1]C1", "A1,,B2", "ZZZZ1"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(s.range(bad), SheetError);
  }
  // address() prints every area absolute in A1, joined by commas, unless R1C1 is asked for.
  EXPECT_EQ(s.range("A1,C3:D4").address(), "$A$1,$C$3:$D$4");
  EXPECT_EQ(s.range("B2:C3").address(Notation::R1C1), "R2C2:R3C3");
}

}  // namespace
