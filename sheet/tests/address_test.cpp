// Address conversion on its own: the token-by-token rewriting of formula text
// between A1 and R1C1 (the fast path of the file reader, and the printing of
// text the engine keeps) against the full parser, which reads each side and
// must find the same formula; the texts it leaves to the parser; and one
// address read in either notation.
#include <gtest/gtest.h>

#include <string>

#include "sheet/engine.h"
#include "sheet/formula/program.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

class AddressConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    Workbook& wb = app.addWorkbook("Book1");
    s = &wb.addSheet("Sheet1");
    wb.addSheet("Sheet two");
    wb.addSheet("It's");
    wb.addSheet("R.V.");
  }
  // The formula the full parser reads from the text, printed in R1C1.
  std::string parsed(std::string_view text, Notation n, std::int32_t row, std::int32_t col) {
    s->setFormula(row, col, text, n);
    return s->formula(row, col);
  }
  Application app;
  Sheet* s = nullptr;
};

// A1 text at a cell: the rewriting reads as the same formula as the A1 text.
TEST_F(AddressConversion, A1TextRewrittenAsR1C1ReadsAsTheSameFormula) {
  struct Case {
    const char* a1;
    std::int32_t row, col;
    const char* r1c1;  // as rewritten: the text as written but its references
  };
  const Case cases[] = {
      {"=A1", 1, 1, "=RC"},
      {"=J9+$E10*J$1-$A$1", 10, 10, "=R[-1]C+RC5*R1C-R1C1"},
      {"=sum(B2:C3)", 4, 4, "=sum(R[-2]C[-2]:R[-1]C[-1])"},
      {"='Sheet two'!A1&\"B2 stays\"", 2, 2, "='Sheet two'!R[-1]C[-1]&\"B2 stays\""},
      {"='It''s'!$C$3", 1, 1, "='It''s'!R3C3"},
      {"=R.V.!$C$120*2", 5, 5, "=R.V.!R120C3*2"},
      {"=#REF!/A1", 1, 2, "=#REF!/RC[-1]"},
      {"=IF(XFD1048576>0,TRUE,{1,2})", 1, 1, "=IF(R[1048575]C[16383]>0,TRUE,{1,2})"},
      {"=1.5E-3*B1", 1, 1, "=1.5E-3*RC[1]"},
      {"=INDEX(A1:A3,2):C3", 1, 5, "=INDEX(RC[-4]:R[2]C[-4],2):R[2]C[-2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1);
    std::string out;
    ASSERT_TRUE(detail::a1ToR1C1(c.a1, c.row, c.col, out));
    EXPECT_EQ(out, c.r1c1);
    EXPECT_EQ(parsed(out, Notation::R1C1, c.row, c.col), parsed(c.a1, Notation::A1, c.row, c.col));
  }
}

// What the rewriting leaves to the full parser: whole rows and columns, names
// shaped like references, cells beyond the sheet, unterminated texts.
TEST_F(AddressConversion, TextsTheRewritingLeavesToTheParser) {
  for (const char* a1 : {"=SUM(5:5)", "=SUM(E:E)", "=RC+1", "=R1C1", "=A0", "=XFE1", "=\"open", "='open!A1",
                         "=#FOO!", "=$A1!B2", "=2024!A1", "=A\\B", "={1,2"}) {
    SCOPED_TRACE(a1);
    std::string out;
    EXPECT_FALSE(detail::a1ToR1C1(a1, 3, 3, out));
  }
}

// R1C1 text as A1 at a cell: the A1 text reads as the same formula; a
// reference that leaves the sheet from that cell is #REF!.
TEST_F(AddressConversion, R1C1TextRewrittenAsA1ReadsAsTheSameFormula) {
  struct Case {
    const char* r1c1;
    std::int32_t row, col;
    const char* a1;
  };
  const Case cases[] = {
      {"=RC[-1]*R1C1", 3, 3, "=B3*$A$1"},
      {"=SUM(R[-2]C:R[-1]C)", 5, 2, "=SUM(B3:B4)"},
      {"=SUM(R5)+SUM(C[1]:C[2])", 1, 1, "=SUM($5:$5)+SUM(B:C)"},
      {"='Sheet two'!R2C3&\"RC\"", 1, 1, "='Sheet two'!$C$2&\"RC\""},
      {"=R.V.!R120C3", 7, 7, "=R.V.!$C$120"},
      {"=MAX(R[1]C,0)", 2, 1, "=MAX(A3,0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r1c1);
    std::string out;
    ASSERT_TRUE(detail::r1c1ToA1(c.r1c1, c.row, c.col, out));
    EXPECT_EQ(out, c.a1);
    EXPECT_EQ(parsed(out, Notation::A1, c.row, c.col), parsed(c.r1c1, Notation::R1C1, c.row, c.col));
  }
  std::string out;
  ASSERT_TRUE(detail::r1c1ToA1("=R[-1]C+1", 1, 1, out));
  EXPECT_EQ(out, "=#REF!+1");
  ASSERT_TRUE(detail::r1c1ToA1("=SUM(RC[-2]:RC)", 1, 1, out));
  EXPECT_EQ(out, "=SUM(#REF!)");
  for (const char* bad : {"=\"open", "='open", "=[Book", "={1"}) EXPECT_FALSE(detail::r1c1ToA1(bad, 1, 1, out)) << bad;
}

TEST(AddressOfARange, EitherNotation) {
  struct Case {
    const char* text;
    bool ok;
    CellRect rect;
  };
  const Case cases[] = {
      {" B14:C17 ", true, {14, 2, 17, 3}},   {"$A$1", true, {1, 1, 1, 1}},
      {"D4:B2", true, {2, 2, 4, 4}},         {"E:E", true, {1, 5, kMaxRows, 5}},
      {"5:6", true, {5, 1, 6, kMaxCols}},    {"R1C1:R3C2", true, {1, 1, 3, 2}},
      {"C5", true, {5, 3, 5, 3}},            {"R5", true, {5, 18, 5, 18}},  // A1 first: "R5" is a cell
      {"C", false, {}},
      {"R[1]C1", false, {}},                 {"E", false, {}},
      {"A1:", false, {}},                    {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    EXPECT_EQ(detail::parseAddress(c.text, r1, c1, r2, c2), c.ok);
    if (c.ok) {
      EXPECT_EQ((CellRect{r1, c1, r2, c2}), c.rect);
    }
  }
}

}  // namespace
