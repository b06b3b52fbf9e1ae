// The engine against the spreadsheet's documented semantics, one table of cases per
// topic: where a differential run against LibreOffice found this engine apart from
// what Microsoft documents for Excel. Each table names the documentation it follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "sheet/tests/xlsx_fixture.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

struct SemanticsTempDir {
  fs::path path;
  SemanticsTempDir() {
    std::string t = (fs::temp_directory_path() / "peltrix-semantics-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~SemanticsTempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// One formula and the value the documentation gives for it.
struct SemanticsCase {
  const char* formula;  // A1 text, written in D20 of sheet "Data"
  Value expected;
};

class ExcelSemantics : public ::testing::Test {
 protected:
  Application app;
  Workbook& wb = app.addWorkbook("Book");
  Sheet& s = wb.addSheet("Data");

  // Numbers are compared to 15 significant digits (what the spreadsheet shows).
  void check(const SemanticsCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const SemanticsCase& c = cases[i];
      SCOPED_TRACE(c.formula);
      s.setFormula(20, 4, c.formula, Notation::A1);
      const Value got = s.value(20, 4);
      if (c.expected.isNumber() && got.isNumber()) {
        const double e = c.expected.number(), g = got.number();
        EXPECT_NEAR(g, e, std::fabs(e) * 1e-15) << formatGeneralNumber(g);
      } else {
        EXPECT_EQ(got, c.expected) << toText(got);
      }
    }
  }
  template <std::size_t N>
  void check(const SemanticsCase (&cases)[N]) {
    check(cases, N);
  }
};

// --- 1. Formula text the engine cannot read ---------------------------------------
// Excel reads the union (",") and intersection (" ") operators ("Calculation operators
// and precedence in Excel", support.microsoft.com); this engine has neither (the
// program's own formulas need them not). A formula that uses them, or anything else the
// engine cannot read, never vanishes: its text stays, the cell shows the value the file
// holds for it (what reads it sees that value), the workbook lists it, and it is saved
// back as it was, with that value. A copy of the cell has no value from the file: #NAME?.
TEST_F(ExcelSemantics, UnreadableFormulasKeepTheirText) {
  SemanticsTempDir dir;
  const std::string rows =
      R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c>)"
      R"(<c r="D1"><f>SUM((A1:A3,C1:C3))</f><v>12</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>4</v></c><c r="B2"><v>5</v></c><c r="C2"><v>6</v></c>)"
      R"(<c r="D2"><f>SUM(A1:C3 B2:C2)</f><v>11</v></c>)"
      R"(<c r="E2"><f t="shared" ref="E2:E3" si="0">SUM((A2,C2))</f><v>10</v></c></row>)"
      R"(<row r="3"><c r="E3"><f t="shared" si="0"/><v>0</v></c><c r="F3"><f>D1+1</f><v>13</v></c></row>)";
  testfixture::writeBytes(dir.file("in.xlsx"), testfixture::xlsxWithSheetData(rows));
  Application a;
  Workbook& book = openWorkbook(a, dir.file("in.xlsx"));
  Sheet& d = *book.sheet("Data");
  struct Kept {
    int row, col;
    const char* text;
    double cached;
  };
  const Kept kept[] = {
      {1, 4, "=SUM((A1:A3,C1:C3))", 12},
      {2, 4, "=SUM(A1:C3 B2:C2)", 11},
      {2, 5, "=SUM((A2,C2))", 10},
      {3, 5, "=SUM((A3,C3))", 0},  // the shared formula's text, moved to its own row
  };
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(d.formula(k.row, k.col, Notation::A1), k.text);
    EXPECT_EQ(d.value(k.row, k.col), Value(k.cached));
    EXPECT_TRUE(d.hasUnreadableFormula(k.row, k.col));
  }
  EXPECT_EQ(d.value(3, 6), Value(13.0));  // what reads it sees that value
  const auto listed = book.unreadableFormulas();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].sheet, "Data");
  EXPECT_EQ(listed[0].address, "D1");
  EXPECT_EQ(listed[3].address, "E3");
  EXPECT_FALSE(listed[0].problem.empty());

  // Copying carries the text (relative references move with the cell).
  paste(copyCells(d.range("E2")), d.range("G5"));
  EXPECT_EQ(d.formula(5, 7, Notation::A1), "=SUM((C5,E5))");
  EXPECT_EQ(d.value(5, 7), Value(ErrorCode::Name));

  // Saved and opened again, the text is still there.
  saveWorkbook(book, dir.file("out.xlsx"));
  Application b;
  Workbook& again = openWorkbook(b, dir.file("out.xlsx"));
  for (const Kept& k : kept) {
    EXPECT_EQ(again.sheet("Data")->formula(k.row, k.col, Notation::A1), k.text);
    EXPECT_EQ(again.sheet("Data")->value(k.row, k.col), Value(k.cached));
  }
  EXPECT_EQ(again.unreadableFormulas().size(), 5u);
}

// --- 2. Text that VALUE and arithmetic read as numbers ------------------------------
// "VALUE function": text "can be in any of the constant number, date, or time formats
// recognized by Microsoft Excel" (=VALUE("$1,000") is 1000, =VALUE("16:48:00")-
// VALUE("12:00:00") is 0.2); Excel "automatically converts text to numbers as
// necessary". Dates are serial numbers of the 1900 date system: "DATEVALUE function"
// (=DATEVALUE("8/22/2011") 40777, =DATEVALUE("22-MAY-2011") 40685,
// =DATEVALUE("2011/02/23") 40597, "1/1/2008" 39448).
TEST_F(ExcelSemantics, TextReadAsNumbers) {
  const SemanticsCase cases[] = {
      {"=VALUE(\"$1,000\")", Value(1000.0)},
      {"=VALUE(\"16:48:00\")-VALUE(\"12:00:00\")", Value(0.2)},
      {"=VALUE(\"123,456.67\")", Value(123456.67)},
      {"=\"1,000\"+0", Value(1000.0)},
      {"=\"(3)\"+0", Value(-3.0)},
      {"=\"($1,234.5)\"*1", Value(-1234.5)},
      {"=VALUE(\"1 1/2\")", Value(1.5)},
      {"=VALUE(\"-2 3/4\")", Value(-2.75)},
      {"=VALUE(\"8/22/2011\")", Value(40777.0)},
      {"=VALUE(\"22-MAY-2011\")", Value(40685.0)},
      {"=VALUE(\"2011/02/23\")", Value(40597.0)},
      {"=\"1/1/2008\"*1", Value(39448.0)},
      {"=\"2024-01-01\"+0", Value(45292.0)},
      {"=INT(\"2024-01-10\")", Value(45301.0)},
      {"=VALUE(\"2-Feb-2026\")", Value(46055.0)},
      {"=VALUE(\"Feb 2, 2026\")", Value(46055.0)},
      {"=VALUE(\"February 2026\")", Value(46054.0)},
      {"=VALUE(\"1-Feb-2006 10:06 AM\")", Value(38749.0 + (10 * 60 + 6) / 1440.0)},
      {"=VALUE(\"4:48 PM\")", Value(0.7)},
      {"=VALUE(\"1900-02-28\")", Value(59.0)},
      {"=VALUE(\"1900-03-01\")", Value(61.0)},
      {"=VALUE(\" 50% \")", Value(0.5)},
      // Not numbers: #VALUE!.
      {"=VALUE(\"1,00\")", Value(ErrorCode::Value)},
      {"=VALUE(\"1899-12-31\")", Value(ErrorCode::Value)},
      {"=VALUE(\"2024-02-30\")", Value(ErrorCode::Value)},
      {"=VALUE(\"25:61\")", Value(ErrorCode::Value)},
      {"=VALUE(\"abc\")", Value(ErrorCode::Value)},
      {"=\"\"*1", Value(ErrorCode::Value)},
      {"=VALUE(\"(-3)\")", Value(ErrorCode::Value)},
      {"=ISNUMBER(\"2024-01-01\")", Value(false)},  // text stays text until arithmetic
  };
  check(cases);
}

// --- 3. Numbers beyond the largest double -----------------------------------------
// "Excel specifications and limits" (largest allowed positive number
// 9.99999999999999E+307, smallest 2.2251E-308) and "Floating-point arithmetic may give
// inaccurate results in Excel" (an overflow is #NUM!, an underflow is 0; no infinities,
// no denormalized numbers): a literal too large is #NUM!, never an infinity.
TEST_F(ExcelSemantics, NumbersBeyondTheLargest) {
  const SemanticsCase cases[] = {
      {"=1E+309", Value(ErrorCode::Num)},
      {"=ISNUMBER(1E+309)", Value(false)},
      {"=1E+309&\"\"", Value(ErrorCode::Num)},
      {"=1E+309-1E+309", Value(ErrorCode::Num)},
      {"=SUM({1,1E+309})", Value(ErrorCode::Num)},
      {"=1E+308*10", Value(ErrorCode::Num)},
      {"=1E-309", Value(0.0)},
      {"=1E-300*1E-10", Value(0.0)},
      {"=1E-300*1E-10*1E+20", Value(0.0)},
      {"=9.99999999999999E+307", Value(9.99999999999999E+307)},
      {"=\"x\"&-AND(FALSE,TRUE)", Value("x0")},  // no negative zero ("-0")
  };
  check(cases);
  s.setFormula(20, 4, "=1E+309", Notation::A1);
  EXPECT_EQ(s.formula(20, 4, Notation::A1), "=1E+309");  // the text stays as written
  // A value from code that is not a finite number is stored as #NUM!, so no file gets one.
  s.setValue(21, 4, Value(HUGE_VAL));
  s.setValue(22, 4, Value(std::nan("")));
  EXPECT_EQ(s.value(21, 4), Value(ErrorCode::Num));
  EXPECT_EQ(s.value(22, 4), Value(ErrorCode::Num));
  SemanticsTempDir dir;
  saveWorkbook(wb, dir.file("big.xlsx"));
  Application b;
  Sheet& again = *openWorkbook(b, dir.file("big.xlsx")).sheet("Data");
  EXPECT_EQ(again.value(20, 4), Value(ErrorCode::Num));
  EXPECT_EQ(again.value(21, 4), Value(ErrorCode::Num));
}

// --- 4. SIN, COS and TAN of huge angles ---------------------------------------------
// "SIN function", "COS function", "TAN function" take an angle in radians; Excel gives
// #NUM! for an angle of 2^27 (134217728) or more in size, where reducing it to one period
// leaves no significant digit.
TEST_F(ExcelSemantics, TrigonometryOfHugeAngles) {
  const SemanticsCase cases[] = {
      {"=COS(1E+308)", Value(ErrorCode::Num)},
      {"=SIN(134217728)", Value(ErrorCode::Num)},
      {"=TAN(-134217728)", Value(ErrorCode::Num)},
      {"=SIN(134217727)", Value(-0.9559933287732995)},
      {"=SIN(PI()/2)", Value(1.0)},
      {"=COS(0)", Value(1.0)},
      {"=SIN(30*PI()/180)", Value(0.49999999999999994)},  // the page's 0.5
  };
  check(cases);
}

// --- 5. MOD --------------------------------------------------------------------------
// "MOD function": "MOD(n, d) = n - d*INT(n/d)"; the result has the sign of the divisor
// (=MOD(3,2) 1, =MOD(-3,2) 1, =MOD(3,-2) -1, =MOD(-3,-2) -1); a divisor of 0 is #DIV/0!.
// The remainder is exact even where n/d is too large for its fraction to survive.
TEST_F(ExcelSemantics, ModFollowsItsDefinitionExactly) {
  const SemanticsCase cases[] = {
      {"=MOD(3,2)", Value(1.0)},
      {"=MOD(-3,2)", Value(1.0)},
      {"=MOD(3,-2)", Value(-1.0)},
      {"=MOD(-3,-2)", Value(-1.0)},
      {"=MOD(3,0)", Value(ErrorCode::Div0)},
      {"=MOD(1E+20,45292)", Value(15336.0)},
      {"=MOD(4,-1E+20)", Value(-1E+20)},
      {"=MOD(5.5,2)", Value(1.5)},
      {"=MOD(-1E+20,7)", Value(5.0)},
  };
  check(cases);
}

// --- 6. INDEX of an error ----------------------------------------------------------
// An error value passes through the functions that receive it ("How to correct a
// #DIV/0! error": a formula that refers to an error shows that error); INDEX of an error
// is that error, whatever the position, not #REF!.
TEST_F(ExcelSemantics, IndexPassesErrorsOn) {
  const SemanticsCase cases[] = {
      {"=INDEX(1/0,2)", Value(ErrorCode::Div0)},
      {"=INDEX(1/0,1)", Value(ErrorCode::Div0)},
      {"=INDEX(NA(),1,1)", Value(ErrorCode::NA)},
      {"=INDEX({1,2},3)", Value(ErrorCode::Ref)},
      {"=INDEX({1,2},2)", Value(2.0)},
  };
  check(cases);
}

// "ROW function", "COLUMN function": the argument is a reference (a cell or a range); an
// array or a value has no row or column.
TEST_F(ExcelSemantics, RowAndColumnTakeReferences) {
  const SemanticsCase cases[] = {
      {"=COLUMN({1,2})", Value(ErrorCode::Value)},
      {"=ROW({1;2})", Value(ErrorCode::Value)},
      {"=ROW(C5:D9)", Value(5.0)},
      {"=COLUMN(C5:D9)", Value(3.0)},
      {"=ROW()", Value(20.0)},
  };
  check(cases);
}

// --- 7. Cancellation near zero ---------------------------------------------------------
// "Floating-point arithmetic may give inaccurate results in Excel", "Example when a value
// reaches zero": when an addition or subtraction results in a value at or very close to
// zero, Excel compensates for the error of converting the operands to binary
// (=1.333+1.225-1.333-1.225 shows 0). The adjustment belongs to the formula's final
// operation: =0.5-0.4-0.1 is 0, =1*(0.5-0.4-0.1) and =(0.5-0.4-0.1) are not, and
// "Example: Adding a negative number": =(43.1-43.2)+1 is 0.899999999999999 (no step is
// adjusted). Integers carry no conversion error: =(1E+15+1)-1E+15 is 1.
TEST_F(ExcelSemantics, CancellationOnlyAtTheFinalOperation) {
  const SemanticsCase cases[] = {
      {"=1.333+1.225-1.333-1.225", Value(0.0)},
      {"=0.5-0.4-0.1", Value(0.0)},
      {"=0.1+0.2-0.3", Value(0.0)},
      {"=1*(0.5-0.4-0.1)", Value(-2.7755575615628914e-17)},
      {"=(0.5-0.4-0.1)", Value(-2.7755575615628914e-17)},
      {"=IF(TRUE,0.5-0.4-0.1)", Value(-2.7755575615628914e-17)},
      {"=(43.1-43.2)+1", Value(0.8999999999999986)},
      {"=(1E+15+1)-1E+15", Value(1.0)},
      {"=1E+15-(1E+15-1)", Value(1.0)},
      {"=0.1+0.2=0.3", Value(true)},  // comparison: equal to 15 digits
  };
  check(cases);
  // A difference that reaches zero in a cell of its own: 0, and what reads it sees 0.
  s.setValue(1, 1, 0.3);
  s.setFormula(1, 2, "=A1-0.1-0.2", Notation::A1);
  s.setFormula(1, 3, "=IF(B1=0,\"zero\",\"not zero\")", Notation::A1);
  EXPECT_EQ(s.value(1, 2), Value(0.0));
  EXPECT_EQ(s.value(1, 3), Value("zero"));
  // INT rounds down the value as the spreadsheet holds it (15 significant digits): a
  // number that shows as 100 is 100. (Excel's INT is observed to behave so; LibreOffice's
  // INT is an approximate floor; Microsoft's page gives no example this close.)
  const SemanticsCase ints[] = {
      {"=INT(100*(1-1E-16))", Value(100.0)},
      {"=INT(8.9)", Value(8.0)},
      {"=INT(-8.9)", Value(-9.0)},
      {"=INT(99.99999999999)", Value(99.0)},
  };
  check(ints);
}

// --- 8. The criteria of the database functions ----------------------------------------
// "DSTDEV function", "DSTDEVP function" (support.microsoft.com): the database's first row
// holds the labels; field is a label or a column number; the criteria range holds labels
// and conditions below them. The conditions follow "Filter by using advanced criteria":
// a text without an operator finds the values that begin with it ("Dav" finds Davolio
// and David), ="=text" the whole value, text comparison ignores case, a comparison with a
// date compares dates. Labels are the header cells as shown (a number, a boolean).
TEST_F(ExcelSemantics, DatabaseCriteria) {
  const std::vector<std::vector<Value>> db = {
      {"City", 2021.0, true, "Date", "Value", "true"},
      {"Berlin", 5.0, 1.0, 45400.0, 10.0, 2.0},
      {"Berlino", 6.0, 2.0, 45474.0, 12.0, 2.0},  // 45474: 1 July 2024
      {"Munich", 7.0, 1.0, 45500.0, 20.0, 2.0},
      {"berlin", 8.0, 2.0, 45300.0, 14.0, 2.0},
  };
  s.range("A1").setValues(db);
  // Criteria in columns H:M, label in row 1 and condition in row 2.
  const std::vector<std::vector<Value>> crit = {
      {"City", "City", "Date", 2021.0, "true", Value()},
      {"Berlin", "=Berlin", ">=2024-07-01", ">6", 2.0, 1.0},
  };
  s.range("H1").setValues(crit);
  const double sq2 = std::sqrt(2.0);
  const SemanticsCase cases[] = {
      {"=DSTDEV(A1:F5,\"Value\",H1:H2)", Value(2.0)},            // Berlin, Berlino, berlin
      {"=DSTDEV(A1:F5,\"Value\",I1:I2)", Value(2 * sq2)},         // Berlin, berlin
      {"=DSTDEV(A1:F5,\"Value\",J1:J2)", Value(4 * sq2)},         // the dates from 1 July 2024
      {"=DSTDEV(A1:F5,\"Value\",K1:K2)", Value(3 * sq2)},         // the column labelled 2021
      {"=DSTDEV(A1:F5,\"Value\",L1:L2)", Value(sq2)},             // "true" meets the TRUE label first
      {"=DSTDEVP(A1:F5,\"2021\",H1:H1)", Value(std::sqrt(1.25))},  // a number label named as text
      {"=DSTDEVP(A1:F5,2,H1:H1)", Value(std::sqrt(1.25))},          // the second column
      {"=DSTDEV(A1:F1,\"Value\",H1:H2)", Value(ErrorCode::Value)},  // labels only, no record
      {"=DSTDEV(A1:F5,\"Value\",M1:M2)", Value(ErrorCode::Div0)},   // a condition under no label
      {"=DSTDEV(A1:F5,\"Zinc\",H1:H2)", Value(ErrorCode::Value)},   // no such field
      {"=DSTDEV(A1:F5,\"Value\",H1:I2)", Value(2 * sq2)},         // conditions of a row all hold
  };
  check(cases);
}

// The program's own statistics: DSTDEVP and DSTDEV over an analysis sheet's reading rows,
// with the background and signal flag columns as criteria (a number 1 or 3, or the text
// "2" the inclusion layout writes), against the deviations computed here.
TEST_F(ExcelSemantics, DatabaseFunctionsOnTheFlagColumns) {
  // Row 28: labels; rows 29-48: readings with time in D and a channel in E.
  s.setValue(28, 1, "Integral");
  s.setValue(28, 2, "BgSig");
  s.setValue(28, 3, "Sig");
  s.setValue(28, 4, "Time");
  s.setValue(28, 5, "Cu63");
  std::vector<double> bg, sig, host;
  for (int r = 29; r <= 48; ++r) {
    const double t = (r - 29) * 0.3, cps = 100.0 + 7.0 * ((r * 37) % 11) + (r >= 36 ? 5000.0 : 0.0);
    s.setValue(r, 4, t);
    s.setValue(r, 5, cps);
    if (r <= 33) bg.push_back(cps);
    if (r >= 38 && r <= 46) sig.push_back(cps);
    if (r >= 36 && r <= 37) host.push_back(cps);
  }
  s.setValue(14, 2, 29.0);  // background rows
  s.setValue(15, 2, 33.0);
  s.setValue(16, 2, 38.0);  // signal rows
  s.setValue(17, 2, 46.0);
  s.range("B29:B48").setFormula("=IF(RC5=\"\",\"\",IF(AND(ROW()>=R14C2,ROW()<=R15C2),1,IF(ROW()>=36,IF(ROW()<=37,2,0),0)))");
  s.range("C29:C48").setFormula("=IF(AND(ROW()>=R16C2,ROW()<=R17C2),3,0)");
  s.setValue(14, 4, "BgSig");
  s.setValue(15, 4, 1.0);
  s.setValue(16, 4, "Sig");
  s.setValue(17, 4, 3.0);
  s.setValue(14, 5, "BgSig");
  s.setValue(15, 5, "2");
  s.setFormula(5, 5, "=DSTDEVP(R28C2:R48C,R28C,R14C4:R15C4)");
  s.setFormula(8, 5, "=DSTDEV(R28C3:R48C,R28C,R16C4:R17C4)");
  s.setFormula(6, 5, "=DSTDEVP(R28C2:R48C,R28C,R14C5:R15C5)");
  auto stdev = [](const std::vector<double>& x, bool sample) {
    double m = 0, q = 0;
    for (double v : x) m += v;
    m /= double(x.size());
    for (double v : x) q += (v - m) * (v - m);
    return std::sqrt(q / (double(x.size()) - (sample ? 1 : 0)));
  };
  EXPECT_NEAR(s.value(5, 5).number(), stdev(bg, false), 1e-9);
  EXPECT_NEAR(s.value(8, 5).number(), stdev(sig, true), 1e-9);
  EXPECT_NEAR(s.value(6, 5).number(), stdev(host, false), 1e-9);
}

// --- 9. AND and OR with an empty text -------------------------------------------------
// "AND function", "OR function": the arguments must evaluate to logical values; text and
// empty cells in arrays and references are ignored, and with no logical value at all the
// result is #VALUE!. An empty text argument is no logical value and is passed over.
TEST_F(ExcelSemantics, AndOrPassOverEmptyText) {
  s.setValue(1, 1, "abc");
  s.setValue(2, 1, "");
  const SemanticsCase cases[] = {
      {"=OR(\"\",TRUE)", Value(true)},
      {"=AND(\"\",TRUE)", Value(true)},
      {"=OR(\"\",FALSE)", Value(false)},
      {"=AND(\"\")", Value(ErrorCode::Value)},
      {"=AND(\"abc\",TRUE)", Value(ErrorCode::Value)},
      {"=AND(\"TRUE\",1)", Value(true)},
      {"=OR(A1:A3)", Value(ErrorCode::Value)},
      {"=OR(A1:A3,TRUE)", Value(true)},
  };
  check(cases);
}

// --- 10. CHOOSE and IF evaluate only the branch they take --------------------------
// "CHOOSE function" and "IF function" (support.microsoft.com): the value chosen by
// index_num / the condition is returned; the other arguments are not evaluated, so a
// branch not taken that names the formula's own cell is no circular reference.
TEST_F(ExcelSemantics, BranchesNotTakenMakeNoCycle) {
  s.setFormula(40, 2, "=CHOOSE(2,B40,\"Not a cycle\")", Notation::A1);
  s.setFormula(41, 2, "=IF(FALSE,B41,7)", Notation::A1);
  s.setFormula(42, 2, "=B42+1", Notation::A1);                    // a real cycle
  s.setFormula(43, 2, "=CHOOSE(1,B43,\"x\")", Notation::A1);     // the branch taken reads itself
  s.setFormula(55, 1, "=SUM(A50:A60)", Notation::A1);             // through a range
  s.setFormula(44, 2, "=B45+1", Notation::A1);                    // two cells that read each other
  s.setFormula(45, 2, "=B44+1", Notation::A1);
  EXPECT_EQ(s.value(40, 2), Value("Not a cycle"));
  EXPECT_EQ(s.value(41, 2), Value(7.0));
  EXPECT_EQ(s.value(42, 2), Value(ErrorCode::Circular));
  EXPECT_EQ(s.value(43, 2), Value(ErrorCode::Circular));
  EXPECT_EQ(s.value(55, 1), Value(ErrorCode::Circular));
  EXPECT_EQ(s.value(44, 2), Value(ErrorCode::Circular));
  EXPECT_EQ(s.value(45, 2), Value(ErrorCode::Circular));

  // A cell that reads a formula whose untaken branch reads it back: calculated in either
  // order, both have their values.
  for (bool chooseFirst : {true, false}) {
    SCOPED_TRACE(chooseFirst);
    Sheet& t = wb.addSheet(chooseFirst ? "T1" : "T2");
    app.setCalculation(CalcMode::Manual);
    if (chooseFirst) t.setFormula(1, 1, "=CHOOSE(2,B1,5)", Notation::A1);
    t.setFormula(1, 2, "=A1+1", Notation::A1);
    if (!chooseFirst) t.setFormula(1, 1, "=CHOOSE(2,B1,5)", Notation::A1);
    app.setCalculation(CalcMode::Automatic);
    EXPECT_EQ(t.value(1, 1), Value(5.0));
    EXPECT_EQ(t.value(1, 2), Value(6.0));
  }

  // The branch taken follows the index: a cycle comes and goes with it.
  s.setValue(1, 3, 2.0);
  s.setFormula(46, 2, "=CHOOSE(C1,B46,\"ok\")", Notation::A1);
  EXPECT_EQ(s.value(46, 2), Value("ok"));
  s.setValue(1, 3, 1.0);
  EXPECT_EQ(s.value(46, 2), Value(ErrorCode::Circular));
  s.setValue(1, 3, 2.0);
  EXPECT_EQ(s.value(46, 2), Value("ok"));
}

// --- 11. The range operator on references a formula computes ------------------------
// "Calculation operators and precedence in Excel": ":" produces one reference to all the
// cells between two references. "INDEX function": the value INDEX returns may be used as
// a reference. Both ends may come from INDEX or CHOOSE.
TEST_F(ExcelSemantics, RangeOperatorOnComputedReferences) {
  for (int r = 9; r <= 12; ++r) s.setValue(r, 1, double(r - 8));  // A9:A12 = 1..4
  Sheet& other = wb.addSheet("Other");
  other.setValue(2, 1, 100.0);
  const SemanticsCase cases[] = {
      {"=SUM(A9:CHOOSE(2,A10,A11,A12))", Value(6.0)},
      {"=SUM(INDEX(A9:A12,2):INDEX(A9:A12,4))", Value(9.0)},
      {"=SUM(CHOOSE(1,A12):A9)", Value(10.0)},
      {"=SUM(A9:A10:A12)", Value(10.0)},
      {"=SUM(IF(TRUE,A11,A9):A12)", Value(7.0)},
      {"=ROWS_UNKNOWN(A9:CHOOSE(1,A12))", Value(ErrorCode::Name)},
      {"=SUM(A9:INDEX(A9:A12,9))", Value(ErrorCode::Ref)},    // INDEX beyond its range
      {"=SUM(A9:CHOOSE(1,Other!A2))", Value(ErrorCode::Value)},  // two sheets
      {"=SUM((A9:CHOOSE(2,A10,A11)))", Value(6.0)},
  };
  check(cases);

  // The formula reads every cell the operator can span: a change inside the span, and a
  // formula cell inside it, are seen.
  s.setFormula(30, 2, "=SUM(A9:CHOOSE(1,A12))", Notation::A1);
  EXPECT_EQ(s.value(30, 2), Value(10.0));
  s.setValue(10, 1, 20.0);
  EXPECT_EQ(s.value(30, 2), Value(28.0));
  app.setCalculation(CalcMode::Manual);
  s.setFormula(11, 1, "=A10*10", Notation::A1);
  s.setFormula(31, 2, "=SUM(A9:CHOOSE(1,A12))", Notation::A1);
  app.setCalculation(CalcMode::Automatic);
  EXPECT_EQ(s.value(31, 2), Value(225.0));

  // Printed and read back in both notations.
  s.setFormula(32, 2, "=SUM(INDEX(A9:A12,2):INDEX(A9:A12,4))", Notation::A1);
  EXPECT_EQ(s.formula(32, 2, Notation::A1), "=SUM(INDEX(A9:A12,2):INDEX(A9:A12,4))");
  EXPECT_EQ(s.formula(32, 2), "=SUM(INDEX(R[-23]C[-1]:R[-20]C[-1],2):INDEX(R[-23]C[-1]:R[-20]C[-1],4))");
  other.setFormula(32, 2, s.formula(32, 2));
  EXPECT_EQ(other.formula(32, 2, Notation::A1), "=SUM(INDEX(A9:A12,2):INDEX(A9:A12,4))");
}

// "STDEVP function", "VAR function", "VARP function": "Logical values and text
// representations of numbers that you type directly into the list of arguments are
// counted"; in a reference they are ignored, and "arguments that are error values or text
// that cannot be translated into numbers cause errors". (LibreOffice refuses the typed
// text, Err:504: tools/golden/make_golden.py leaves those cases out of its table.)
TEST_F(ExcelSemantics, VarianceCountsTypedTextAndLogicalValues) {
  s.setValue(1, 1, Value("3"));
  s.setValue(2, 1, Value(true));
  s.setValue(3, 1, Value(1.0));
  const SemanticsCase cases[] = {
      {"=STDEVP(1,\"3\")", Value(1.0)},
      {"=VAR(1,\"3\")", Value(2.0)},
      {"=VARP(1,\"3\")", Value(1.0)},
      {"=VAR(1,TRUE,5)", Value(16.0 / 3)},
      {"=STDEVP(A1:A3,5)", Value(2.0)},
      {"=VARP(A1:A3,3)", Value(1.0)},
      {"=VAR(1,\"x\")", Value(ErrorCode::Value)},
      {"=STDEVP(1,#N/A)", Value(ErrorCode::NA)},
  };
  check(cases);
}

// "SEARCH, SEARCHB functions": the position of find_text in within_text from start_num
// (1 when omitted), ignoring case, with the wildcards ? and * and ~ before a character
// meant as itself; #VALUE! when it is not found or start_num is not above 0 or beyond
// the length of within_text. "FIND, FINDB functions": an empty find_text matches the
// character numbered start_num. (LibreOffice finds no empty text; the golden set leaves
// those cases out.)
TEST_F(ExcelSemantics, SearchFindsTextIgnoringCase) {
  const SemanticsCase cases[] = {
      {"=SEARCH(\"DWELL\",\"Dwell time (s)\")", Value(1.0)},
      {"=SEARCH(\"\",\"abc\")", Value(1.0)},
      {"=SEARCH(\"\",\"abc\",3)", Value(3.0)},
      {"=SEARCH(\"\",\"abc\",4)", Value(ErrorCode::Value)},
      {"=SEARCH(\"c?\",\"abc\")", Value(ErrorCode::Value)},
      {"=SEARCH(\"~?\",\"a?c\")", Value(2.0)},
  };
  check(cases);
}

}  // namespace

// --- Edges found against workbooks saved by Excel with their values ---------------
// "EXP function": e raised to the power of number (=EXP(2) is 7.3890561); a result beyond
// the largest number ("Excel specifications and limits": 9.99999999999999E+307) is #NUM!
// as every overflow (section 3), an underflow is 0. "DATEVALUE function" and "VALUE
// function": a date or time text in an Excel format is its serial number, and arithmetic
// and INT read it so; the time in a date text is its fraction of a day. The same page says
// the computer's date setting may change the result: this engine reads the month before
// the day, as Excel does with United States settings, so a workbook saved where the day
// comes first ("10/12/1999" as 10 December) differs from it there. The expected serials
// are counted here from the calendar (days since 30 December 1899), not taken from the engine.
TEST_F(ExcelSemantics, ExpAndDateTexts) {
  using namespace std::chrono;
  const auto serial = [](year_month_day d) {
    return double((sys_days(d) - sys_days(1899y / December / 30)).count());
  };
  const double dec10 = serial(1999y / December / 10);
  const SemanticsCase cases[] = {
      {"=EXP(100)", Value(2.6881171418161354484E+43)},
      {"=EXP(\"100\")", Value(2.6881171418161354484E+43)},
      {"=LN(EXP(100))", Value(100.0)},
      {"=EXP(709)", Value(8.21840746155497E+307)},
      {"=EXP(710)", Value(ErrorCode::Num)},
      {"=EXP(1E+300)", Value(ErrorCode::Num)},
      {"=EXP(-746)", Value(0.0)},
      {"=INT(\"12/10/1999\")", Value(dec10)},
      {"=INT(\"12/10/1999 18:00\")", Value(dec10)},
      {"=INT(\"10-Dec-1999\")", Value(dec10)},
      {"=INT(\"1999-12-10 10:30\")", Value(dec10)},
      {"=VALUE(\"12/10/99\")", Value(dec10)},
      {"=VALUE(\"10-Dec-99\")", Value(dec10)},
      {"=VALUE(\"December 10, 1999\")", Value(dec10)},
      {"=VALUE(\"1999/12/10\")", Value(dec10)},
      {"=VALUE(\"12/10/1999 10:30\")", Value(dec10 + 10.5 / 24)},
      {"=VALUE(\"12/10/1999 10:30:15 PM\")", Value(dec10 + (22 * 3600 + 30 * 60 + 15) / 86400.0)},
      {"=VALUE(\"10/12/1999\")", Value(serial(1999y / October / 12))},  // month first
      {"=VALUE(\"22:30:15\")", Value((22 * 3600 + 30 * 60 + 15) / 86400.0)},
      {"=VALUE(\"10:30 AM\")", Value(10.5 / 24)},
      {"=\"12/10/1999\"-\"10/12/1999\"", Value(59.0)},
  };
  check(cases);
}

// A workbook holding formulas this engine cannot read or calculate opens: each such cell
// keeps its text and the value Excel saved for it and is listed, the other cells are
// read as usual, and the saved workbook keeps both (section 1 has the details). Besides
// text the engine cannot read: functions it does not have (ISREF, ISFORMULA, INDIRECT,
// newer ones with their prefix) and names the workbook defines (a table's, "Sales").
TEST_F(ExcelSemantics, AWorkbookWithUnreadableFormulasOpens) {
  SemanticsTempDir dir;
  const char* formulas[] = {"SUM(OFFSET(A1,0,0):OFFSET(A1,2,0))", "SUM(A1:OFFSET(A1,2,0))", "A1:INDIRECT(\"A3\")",
                            "SUM(A:A 1:1)", "Table1[Col]", "Table1[[#This Row],[Col]]*2", "LAMBDA(x,x+1)(2)", "A1#",
                            "ISREF(A1)", "_xlfn.ISFORMULA(E1)", "INDIRECT(\"A1\")", "Sales*2",
                            "_xlfn._xlws.SORT(A1:A3)"};
  for (const char* f : formulas) {
    SCOPED_TRACE(f);
    const std::string rows = std::string(R"(<row r="1"><c r="A1"><v>1</v></c><c r="D1"><f>)") + f +
                             R"(</f><v>12</v></c><c r="E1"><f>A1+1</f><v>2</v></c></row>)";
    testfixture::writeBytes(dir.file("in.xlsx"), testfixture::xlsxWithSheetData(rows));
    Application a;
    Workbook& book = openWorkbook(a, dir.file("in.xlsx"));
    Sheet& d = *book.sheet("Data");
    EXPECT_TRUE(d.hasUnreadableFormula(1, 4));
    EXPECT_EQ(d.formula(1, 4, Notation::A1), std::string("=") + f);
    EXPECT_EQ(d.value(1, 4), Value(12.0));
    EXPECT_EQ(d.value(1, 5), Value(2.0));
    const auto listed = book.unreadableFormulas();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].address, "D1");
    // Text that reads but names what this engine does not calculate, apart from text that does not read.
    const std::string text = f;
    if (text == "ISREF(A1)" || text == "Sales*2") EXPECT_TRUE(listed[0].readable);
    if (text == "Table1[Col]") EXPECT_FALSE(listed[0].readable);
    saveWorkbook(book, dir.file("out.xlsx"));
    Application b;
    Sheet& again = *openWorkbook(b, dir.file("out.xlsx")).sheet("Data");
    EXPECT_EQ(again.formula(1, 4, Notation::A1), std::string("=") + f);
    EXPECT_EQ(again.value(1, 4), Value(12.0));
  }
}
