// Formula text that comes from outside (files written elsewhere, damaged files):
// the engine never hangs, never exhausts memory on one formula, and never loses a
// formula between printing and reading it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sheet/io/files.h"
#include "sheet/tests/xlsx_fixture.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "peltrix-badinput-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

class BadInputTest : public ::testing::Test {
 protected:
  Application app;
  Workbook& wb = app.addWorkbook("Book");
  Sheet& s = wb.addSheet("Data");
  Sheet& other = wb.addSheet("Other");
};

// A backslash outside quotes in A1 text once sent the fast A1 -> R1C1 rewriting into an
// endless loop (this test then never ends); such text is refused with a FormulaError.
TEST_F(BadInputTest, TextNoFormulaHoldsIsRefusedAtOnce) {
  for (const char* f : {"=A1\\2", "=\\", "=SUM(A1\\B2)", "=\"a\"\\1", "=\\A1"}) {
    SCOPED_TRACE(f);
    EXPECT_THROW(s.setFormula(3, 3, f, Notation::A1), FormulaError);
  }
}

// An element-wise operation whose result would exceed the array limit (a whole row
// times a whole column: 2^34 elements) is #NUM! at once; whole columns within the limit
// still work.
TEST_F(BadInputTest, OversizedArrayOperationsAreNumErrors) {
  s.setValue(1, 1, 3.0);
  s.setValue(2, 1, 4.0);
  struct Case {
    const char* formula;
    Notation n;
    Value expected;
  };
  const Case cases[] = {
      {"=SUM(1:1*A:A)", Notation::A1, Value(ErrorCode::Num)},
      {"=SUM(R1*C1)", Notation::R1C1, Value(ErrorCode::Num)},
      {"=SUMPRODUCT(-(1:1=A:A))", Notation::A1, Value(ErrorCode::Num)},
      {"=SUM(A:A*2)", Notation::A1, Value(14.0)},
      {"=SUMPRODUCT((A:A>3)*A:A)", Notation::A1, Value(4.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    s.setFormula(5, 5, c.formula, c.n);
    EXPECT_EQ(s.value(5, 5), c.expected);
  }
}

// An unknown name or function that reads as an A1 cell beyond the sheet ("MAXo2",
// "XFE1") prints to A1 text that reads back as the same #NAME? formula, in the model
// and through a saved and reopened file.
TEST_F(BadInputTest, UnknownNamesShapedLikeCellsSurvivePrintAndReread) {
  const char* formulas[] = {"=MAXo2", "=XFE1", "=MAXo2+R1C1", "=XFE1(2)", "=A0", "=MAXO2(R1C1)*2"};
  for (const char* f : formulas) {
    SCOPED_TRACE(f);
    s.setFormula(4, 2, f);
    EXPECT_EQ(s.value(4, 2), Value(ErrorCode::Name));
    const std::string r1c1 = s.formula(4, 2);
    const std::string a1 = s.formula(4, 2, Notation::A1);
    other.setFormula(4, 2, a1, Notation::A1);
    EXPECT_EQ(other.formula(4, 2), r1c1);
    EXPECT_EQ(other.formula(4, 2, Notation::A1), a1);
    EXPECT_EQ(other.value(4, 2), Value(ErrorCode::Name));
  }
  TempDir dir;
  s.setFormula(1, 1, "=MAXo2");
  s.setFormula(1, 2, "=XFE1+1");
  saveWorkbook(wb, dir.file("names.xlsx"));
  Application again;
  Sheet& r = *openWorkbook(again, dir.file("names.xlsx")).sheet("Data");
  EXPECT_EQ(r.formula(1, 1), "=MAXo2");
  EXPECT_EQ(r.formula(1, 2), "=XFE1+1");
  EXPECT_EQ(r.value(1, 2), Value(ErrorCode::Name));
}

// A name that the other notation reads as a reference would change meaning between
// printing and reading back (a saved workbook holds A1 text: "ZC3" written in R1C1
// came back as the cell ZC3; "R08C" written in A1 printed to R1C1 as a reference).
// Such names are refused in both notations, as the spreadsheet's rule for names has
// it, and so are R1C1 shapes beyond the sheet ("R0C1"), which R1C1 text cannot hold.
TEST_F(BadInputTest, NamesThatReadAsReferencesInTheOtherNotationAreRefused) {
  struct Case {
    const char* formula;
    Notation n;
  };
  const Case refused[] = {
      {"=ZC3", Notation::R1C1},           {"=Dat3<=0", Notation::R1C1},       {"=RC1&\"_\"&ZC3", Notation::R1C1},
      {"=SC=I6", Notation::R1C1},         {"=a01", Notation::R1C1},           {"=IF(ISERROR(xfd1048576),1,2)", Notation::R1C1},
      {"=RR1+1", Notation::R1C1},         {"=R0C1", Notation::R1C1},          {"=R08C&R30C", Notation::A1},
      {"=RC", Notation::A1},              {"=r", Notation::A1},               {"=C+1", Notation::A1},
      {"=R1C1", Notation::A1},            {"=SUM(r2c3,1)", Notation::A1},     {"=R[1]C", Notation::A1},
      {"=R0C1", Notation::A1},            {"=R2000000C1", Notation::A1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.formula);
    EXPECT_THROW(s.setFormula(2, 2, c.formula, c.n), FormulaError);
    EXPECT_FALSE(s.hasFormula(2, 2));
  }
  try {
    s.setFormula(2, 2, "=Dat3+1");
    ADD_FAILURE() << "=Dat3+1 was accepted";
  } catch (const FormulaError& e) {
    EXPECT_NE(std::string(e.what()).find("reads as a cell reference in A1 notation"), std::string::npos) << e.what();
  }
}

// Every name that stays a name in both notations prints to text that reads back as the
// same formula in both, from either notation.
TEST_F(BadInputTest, NamesPrintAndReadBackInBothNotations) {
  struct Case {
    const char* formula;
    Notation n;
  };
  const Case kept[] = {
      {"=SC", Notation::R1C1},        {"=Dat&RC", Notation::R1C1},    {"=A0", Notation::R1C1},
      {"=XFE1", Notation::R1C1},      {"=ABCD12*2", Notation::R1C1},  {"=R1.5", Notation::R1C1},
      {"=_R1C1", Notation::R1C1},     {"=RCX+R1C1X", Notation::R1C1}, {"=ISERROR(Rx)", Notation::R1C1},
      {"=SC", Notation::A1},          {"=RCX&A1", Notation::A1},      {"=R1C1X", Notation::A1},
      {"=Rx", Notation::A1},          {"=CR", Notation::A1},          {"=IF(ISERROR(C1R),1,2)", Notation::A1},
      {"=A0+XFE1", Notation::A1},     {"=R1.5", Notation::A1},
  };
  for (const Case& c : kept) {
    SCOPED_TRACE(c.formula);
    s.setFormula(5, 3, c.formula, c.n);
    const std::string r1c1 = s.formula(5, 3, Notation::R1C1), a1 = s.formula(5, 3, Notation::A1);
    other.setFormula(5, 3, r1c1, Notation::R1C1);
    EXPECT_EQ(other.formula(5, 3, Notation::R1C1), r1c1);
    EXPECT_EQ(other.formula(5, 3, Notation::A1), a1);
    other.setFormula(5, 3, a1, Notation::A1);
    EXPECT_EQ(other.formula(5, 3, Notation::R1C1), r1c1);
    EXPECT_EQ(other.formula(5, 3, Notation::A1), a1);
    EXPECT_EQ(other.value(5, 3), s.value(5, 3));
  }
}

// A reference that left the sheet prints as #REF! in A1; around the range operator the
// A1 text still reads back (as #REF!, which the operator passes on).
TEST_F(BadInputTest, ReferencesThatLeftTheSheetReadBackAroundTheRangeOperator) {
  const char* cases[][2] = {
      {"=LINEST(R[1]C[-1]:R[4]C[-1]:R[4]C[-1],C[-1],R[5]C[-1]:R[8]C[-1])", "=LINEST(#REF!:#REF!,#REF!,#REF!)"},
      {"=SUM(R[-1]C:INDEX(C[1],2))", "=SUM(#REF!:INDEX(B:B,2))"},
      {"=SUM(INDEX(C[1],2):(R[-1]C))", "=SUM(INDEX(B:B,2):(#REF!))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    s.setFormula(1, 1, c[0]);
    EXPECT_EQ(s.formula(1, 1, Notation::A1), c[1]);
    EXPECT_EQ(s.value(1, 1), Value(ErrorCode::Ref));
    other.setFormula(1, 1, c[1], Notation::A1);
    EXPECT_EQ(other.formula(1, 1, Notation::A1), c[1]);
    EXPECT_EQ(other.value(1, 1), Value(ErrorCode::Ref));
  }
}

// Formulas nested beyond all reason (a fuzzed one of 1,800 bytes overflowed the stack)
// are refused with a message; everything the spreadsheet itself accepts still reads.
TEST_F(BadInputTest, DeeplyNestedFormulasAreRefusedNotACrash) {
  auto repeat = [](const std::string& t, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += t;
    return out;
  };
  struct Case {
    std::string formula;
    const char* refusal;  // null: accepted, value 1
  };
  const Case cases[] = {
      {"=" + repeat("(", 254) + "1" + repeat(")", 254), nullptr},
      {"=" + repeat("(", 255) + "1" + repeat(")", 255), "nested too deeply"},
      {"=" + repeat("ABS(", 64) + "-1" + repeat(")", 64), nullptr},  // the spreadsheet's own limit
      {"=" + repeat("ABS(", 400) + "1" + repeat(")", 400), "nested too deeply"},
      {"=" + repeat("--", 100) + "1", nullptr},
      {"=" + repeat("-", 300) + "1", "nested too deeply"},
      {"=" + repeat("0*", 4000) + "1", nullptr},  // 8,000 characters
      {"=" + repeat("1+", 5000) + "1", "too long a chain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 12) + "... (" + std::to_string(c.formula.size()) + " characters)");
    if (c.refusal) {
      try {
        s.setFormula(1, 1, c.formula, Notation::A1);
        ADD_FAILURE() << "accepted";
      } catch (const FormulaError& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      continue;
    }
    s.setFormula(1, 1, c.formula, Notation::A1);
    EXPECT_EQ(s.formula(1, 1, Notation::A1), c.formula);
    other.setFormula(1, 1, s.formula(1, 1));
    EXPECT_EQ(other.value(1, 1), Value(c.formula.find("0*") != std::string::npos ? 0.0 : 1.0));
  }
}

// The ":" operator between whole rows or columns prints its operands in parentheses:
// bare, "R2" and "R2" would read back as the one reference "R2:R2".
TEST_F(BadInputTest, RangeOperatorOnWholeRowsAndColumnsPrintsBack) {
  const char* cases[][3] = {  // R1C1 at B3, R1C1 printed, A1 printed
      {"=SUM(R2:R2:R2)", "=SUM((R2):(R2))", "=SUM(($2:$2):($2:$2))"},
      {"=SUM(C[1]:C[1]:C3)", "=SUM((C[1]):(C3))", "=SUM((C:C):($C:$C))"},
      {"=SUM(R1C1:R2C2:(R4))", "=SUM(R1C1:R2C2:(R4))", "=SUM($A$1:$B$2:($4:$4))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    s.setFormula(3, 2, c[0]);
    EXPECT_EQ(s.formula(3, 2), c[1]);
    EXPECT_EQ(s.formula(3, 2, Notation::A1), c[2]);
    other.setFormula(3, 2, c[1]);
    EXPECT_EQ(other.formula(3, 2), c[1]);
    other.setFormula(3, 2, c[2], Notation::A1);
    EXPECT_EQ(other.formula(3, 2), c[1]);
    EXPECT_EQ(other.formula(3, 2, Notation::A1), c[2]);
  }
}

// A file written before names were refused, whose formula holds one that reads as an
// R1C1 reference, still opens: the formula is kept as its text, with the value the file
// holds, and listed.
TEST_F(BadInputTest, FileWithANameShapedLikeAnR1C1ReferenceOpens) {
  TempDir dir;
  testfixture::writeBytes(dir.file("names.xlsx"),
                          testfixture::xlsxWithSheetData(
                              R"(<row r="1"><c r="A1"><v>5</v></c><c r="B1"><f>R08C&amp;A1</f><v>7</v></c></row>)"));
  Application again;
  Workbook& book = openWorkbook(again, dir.file("names.xlsx"));
  Sheet& d = *book.sheet("Data");
  EXPECT_EQ(d.formula(1, 2, Notation::A1), "=R08C&A1");
  EXPECT_EQ(d.value(1, 2), Value(7.0));  // the value the file holds
  ASSERT_EQ(book.unreadableFormulas().size(), 1u);
  EXPECT_EQ(book.unreadableFormulas()[0].address, "B1");
}

// A file whose formula holds a backslash opens (it once hung the reader); the formula
// is kept as its text, with the value the file holds, and listed.
TEST_F(BadInputTest, FileWithABackslashFormulaOpens) {
  TempDir dir;
  testfixture::writeBytes(dir.file("slash.xlsx"),
                          testfixture::xlsxWithSheetData(
                              R"(<row r="1"><c r="A1"><v>5</v></c><c r="B1"><f>A1\2</f><v>7</v></c></row>)"));
  Application again;
  Workbook& book = openWorkbook(again, dir.file("slash.xlsx"));
  Sheet& d = *book.sheet("Data");
  EXPECT_EQ(d.value(1, 1), Value(5.0));
  EXPECT_EQ(d.formula(1, 2, Notation::A1), "=A1\\2");
  EXPECT_EQ(d.value(1, 2), Value(7.0));  // the value the file holds
  ASSERT_EQ(book.unreadableFormulas().size(), 1u);
  EXPECT_EQ(book.unreadableFormulas()[0].address, "B1");
}

}  // namespace
