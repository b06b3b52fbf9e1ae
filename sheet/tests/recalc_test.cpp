// Recalculation: evaluation of operators and references, dependency tracking
// across ranges, sheets and workbooks, manual mode and circular references.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sheet/engine.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

class RecalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.addWorkbook("Book1");
    s = &book->addSheet("Sheet1");
  }
  double num(Sheet& sh, int r, int c) {
    Value v = sh.value(r, c);
    EXPECT_TRUE(v.isNumber()) << sh.formula(r, c) << " gave " << sh.text(r, c);
    return v.isNumber() ? v.number() : -1e300;
  }
  // Formulas waiting for calculation (the marks of changes made first).
  std::size_t pending() {
    peltrix::sheet::detail::flushPendingMarks(app.data());
    return app.data().dirty.size();
  }
  Application app;
  Workbook* book = nullptr;
  Sheet* s = nullptr;
};

TEST_F(RecalcTest, OperatorsAndValueRules) {
  // Inputs: A1 = 3, A2 = "x", A3 = "" (text), A4 empty, A5 = TRUE, A6 = "4"
  s->setValue(1, 1, 3.0);
  s->setValue(2, 1, "x");
  s->setValue(3, 1, "");
  s->setValue(5, 1, true);
  s->setValue(6, 1, "4");
  struct Case {
    const char* f;
    Value expected;
  };
  const Case cases[] = {
      {"=1+2*3", 7.0},
      {"=(1+2)*3", 9.0},
      {"=-2^2", 4.0},
      {"=2^-1", 0.5},
      {"=2^3^2", 64.0},
      {"=10%", 0.1},
      {"=-R1C1", -3.0},
      {"=R1C1&\"a\"", "3a"},
      {"=R1C1&R5C1", "3TRUE"},
      {"=0.1+0.2&\"\"", "0.3"},
      {"=0.1+0.2=0.3", true},
      {"=0.3-0.1-0.2", 0.0},
      {"=1+1E-10>1", true},
      {"=1/0", ErrorCode::Div0},
      {"=R3C1*1", ErrorCode::Value},   // "" * 1
      {"=R2C1+1", ErrorCode::Value},
      {"=R6C1*2", 8.0},                // numeric text
      {"=R4C1+1", 1.0},                // empty is 0
      {"=R4C1", 0.0},                  // a formula showing an empty cell shows 0
      {"=R4C1=\"\"", true},
      {"=R4C1=0", true},
      {"=R3C1=R4C1", true},
      {"=\"A\"=\"a\"", true},
      {"=\"b\">\"A\"", true},
      {"=1<\"a\"", true},
      {"=\"a\"<TRUE", true},
      {"=TRUE+1", 2.0},
      {"=0^0", ErrorCode::Num},
      {"=(-8)^(1/3)", ErrorCode::Num},
      {"=1/0+#N/A", ErrorCode::Div0},
      {"=#N/A=1", ErrorCode::NA},
      {"=NOSUCHFUNCTION(1)", ErrorCode::Name},
      {"=SUM({1,2;3,4})", 10.0},
      {"=IF(TRUE,1,1/0)", 1.0},
      {"=IF(FALSE,1/0,2)", 2.0},
      {"=IF(FALSE,1)", false},
      {"=IF(\"x\",1,2)", ErrorCode::Value},
      {"=IF(1/0,1,2)", ErrorCode::Div0},
      {"=CHOOSE(2,1/0,5,1/0)", 5.0},
      {"=CHOOSE(4,1,2,3)", ErrorCode::Value},
      {"=IFERROR(1/0,7)", 7.0},
      {"=IFERROR(6,7)", 6.0},
      {"=R99999C99", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    s->setFormula(10, 2, c.f);
    EXPECT_EQ(s->value(10, 2), c.expected) << "got " << s->text(10, 2);
  }
}

TEST_F(RecalcTest, ImplicitIntersection) {
  for (int r = 1; r <= 5; ++r) s->setValue(r, 1, double(r));
  for (int c = 1; c <= 5; ++c) s->setValue(20, c, double(10 * c));
  struct Case {
    int row, col;
    const char* f;
    Value expected;
  };
  const Case cases[] = {
      {3, 2, "=R1C1:R5C1", 3.0},
      {3, 2, "=R1C1:R5C1*10", 30.0},
      {4, 3, "=C1+1", 5.0},                 // whole column
      {7, 2, "=R1C1:R5C1", ErrorCode::Value},  // no row in common
      {25, 4, "=R20", 40.0},                // whole row
      {25, 4, "=R20C1:R20C5/10", 4.0},
      {25, 9, "=R20C1:R20C5", ErrorCode::Value},
      {2, 3, "=ABS(R1C1:R5C1)", 2.0},      // a scalar argument intersects
      {2, 3, "=SUM(R1C1:R5C1)", 15.0},     // a block argument stays whole
      {2, 3, "=SUMPRODUCT((R1C1:R5C1>2)*R1C1:R5C1)", 12.0},
      {2, 3, "=SUMPRODUCT((R1C1:R5C1-1)^2)", 30.0},
      {2, 3, "=SUMPRODUCT(R1C1:R5C1*{1;1;1;1;0})", 10.0},
      {2, 3, "=SUMPRODUCT(--(R1C1:R5C1&\"\"=\"3\"))", 1.0},  // text constants against each element
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    s->setFormula(c.row, c.col, c.f);
    EXPECT_EQ(s->value(c.row, c.col), c.expected) << "got " << s->text(c.row, c.col);
    s->setValue(c.row, c.col, Value());
  }
}

TEST_F(RecalcTest, LongChainDoesNotRecurse) {
  s->setValue(1, 1, 1.0);
  s->range("A2:A6000").setFormula("=R[-1]C+1");
  EXPECT_EQ(num(*s, 6000, 1), 6000.0);
  s->setValue(1, 1, 10.0);
  EXPECT_EQ(num(*s, 6000, 1), 6009.0);
  // The same chain built bottom-up (each cell written before the one it reads).
  for (int r = 6000; r >= 2; --r) s->setFormula(r, 2, "=R[-1]C+1");
  s->setValue(1, 2, 0.0);
  EXPECT_EQ(num(*s, 6000, 2), 5999.0);
}

TEST_F(RecalcTest, OnlyWhatAChangeReachesIsRecalculated) {
  s->setValue(1, 1, 1.0);
  s->setValue(1, 2, 1.0);
  s->range("A2:A100").setFormula("=R[-1]C+1");
  s->range("B2:B100").setFormula("=R[-1]C+1");
  s->setFormula(1, 3, "=SUM(R2C1:R100C1)");
  s->setFormula(2, 3, "=SUM(R2C2:R100C2)");
  app.calculate();
  s->setValue(50, 2, 0.0);  // breaks B's chain at row 50
  EXPECT_EQ(pending(), 50u + 1u);  // B51:B100 and C2
  EXPECT_EQ(num(*s, 100, 2), 50.0);
  EXPECT_EQ(num(*s, 2, 3), (2 + 49) * 48 / 2.0 + 0 + (1 + 50) * 50 / 2.0);
  EXPECT_EQ(num(*s, 1, 3), (2 + 100) * 99 / 2.0);
}

// A write, a read of a constant, another write reaching the same formulas: the
// read leaves them dirty (a constant needs no calculation), so they are calculated
// once, after both writes, to the values of both.
TEST_F(RecalcTest, ReadingAConstantCalculatesNothing) {
  s->setValue(1, 1, 1.0);
  s->setValue(1, 2, 2.0);
  s->setValue(1, 4, "label");
  s->range("A2:A100").setFormula("=R[-1]C+R1C2");
  s->setFormula(1, 3, "=SUM(R2C1:R100C1)");
  app.calculate();
  s->setValue(1, 1, 5.0);
  EXPECT_EQ(pending(), 99u + 1u);  // A2:A100 and C1
  struct Read {
    int row, col;
    Value expected;
  };
  const Read constants[] = {{1, 4, "label"}, {1, 1, 5.0}, {1, 2, 2.0}, {7, 7, Value()}};
  for (const Read& r : constants) EXPECT_EQ(s->value(r.row, r.col), r.expected) << r.row << "," << r.col;
  EXPECT_EQ(s->text(1, 4), "label");
  EXPECT_EQ(pending(), 100u);
  EXPECT_EQ(s->storedValue(100, 1), Value(1.0 + 99 * 2.0));  // not yet calculated
  s->setValue(1, 2, 3.0);
  // A(r) = 5 + 3 (r - 1); C1 = the sum over r = 2 … 100.
  EXPECT_EQ(num(*s, 100, 1), 5.0 + 99 * 3.0);
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(num(*s, 1, 3), 99 * 5.0 + 3.0 * (99 * 100 / 2));
}

TEST_F(RecalcTest, RangeDependenciesAndSharedAggregates) {
  // A column of statistics shapes over the same ranges, as the analysis sheets write them.
  for (int r = 25; r <= 324; ++r) {
    s->setValue(r, 4, (r - 25) * 0.25);
    s->setValue(r, 5, double(r));
  }
  s->setValue(14, 2, 0.0);
  s->setValue(14, 3, 10.0);
  s->range("R25C2:R324C2").setFormula("=IF(AND(RC4>=R14C2,RC4<=R14C3),1,0)");
  s->range("R1C5:R1C6").setFormula("=SUMIF(R25C2:R324C2,1,R25C:R324C)/COUNTIF(R25C2:R324C2,1)");
  s->range("R5C5:R9C5").setFormula("=SUMIF(R25C2:R324C2,1,R25C:R324C)");
  s->range("R25C7:R324C7").setFormula("=RC5-R1C5");
  EXPECT_DOUBLE_EQ(num(*s, 1, 5), (25 + 65) / 2.0);  // rows 25..65 have time 0..10
  EXPECT_DOUBLE_EQ(num(*s, 9, 5), (25 + 65) * 41 / 2.0);
  EXPECT_DOUBLE_EQ(num(*s, 324, 7), 324 - 45.0);
  s->setValue(14, 3, 5.0);  // moves the interval end
  EXPECT_DOUBLE_EQ(num(*s, 1, 5), (25 + 45) / 2.0);
  EXPECT_DOUBLE_EQ(num(*s, 7, 5), (25 + 45) * 21 / 2.0);
  EXPECT_DOUBLE_EQ(num(*s, 324, 7), 324 - 35.0);
  // A value written into a range read by a formula.
  s->setValue(30, 5, 1000.0);
  EXPECT_DOUBLE_EQ(num(*s, 5, 5), (25 + 45) * 21 / 2.0 - 30 + 1000);
  // Growing ranges.
  s->range("R25C8:R324C8").setFormula("=MAX(R25C5:RC5)");
  EXPECT_EQ(num(*s, 29, 8), 29.0);
  EXPECT_EQ(num(*s, 324, 8), 1000.0);
}

// Functions over a block of several columns of unequal length read it row by row: the
// first error in that order is the result, and the cells below a column's last one (or of
// a column that holds nothing) are empty.
TEST_F(RecalcTest, BlocksOfColumnsReadRowByRow) {
  s->setValue(1, 1, 1.0);
  s->setValue(2, 1, 5.0);
  s->setValue(3, 1, Value(ErrorCode::NA));
  s->setValue(4, 1, 2.0);
  s->setValue(1, 2, Value("x"));
  s->setValue(2, 2, 7.0);
  const double c[] = {3, 0, 4, 9, 8};
  for (int r = 1; r <= 5; ++r) s->setValue(r, 3, c[r - 1]);
  s->setValue(2, 3, Value(ErrorCode::Div0));
  s->setFormula(1, 8, "=LARGE(R1C1:R6C3,1)");
  s->setFormula(2, 8, "=LARGE(R1C1:R6C3,2)");
  s->setFormula(3, 8, "=COUNT(R1C1:R8C3)");
  s->setFormula(4, 8, "=COUNTA(R1C1:R8C3)");
  s->setFormula(5, 8, "=COUNTIF(R1C1:R8C3,\"\")");
  s->setFormula(6, 8, "=COUNTIF(R1C1:R8C5,\">4\")");
  EXPECT_EQ(s->value(1, 8), Value(ErrorCode::Div0));  // C2 comes before A3
  s->setValue(2, 3, 6.0);
  EXPECT_EQ(s->value(1, 8), Value(ErrorCode::NA));
  s->setValue(3, 1, 0.0);
  EXPECT_EQ(num(*s, 1, 8), 9.0);
  EXPECT_EQ(num(*s, 2, 8), 8.0);
  EXPECT_EQ(num(*s, 3, 8), 10.0);      // every number; "x" is none
  EXPECT_EQ(num(*s, 4, 8), 11.0);      // and "x"
  EXPECT_EQ(num(*s, 5, 8), 24 - 11.0);  // the empty cells, below the columns' last ones too
  EXPECT_EQ(num(*s, 6, 8), 5.0);       // 5, 7, 6, 9, 8; columns D and E hold nothing
}

TEST_F(RecalcTest, GrowingRangesMatchPlainAggregates) {
  // Column A: numbers from formulas (written bottom-up), a text, a gap and, later, an error.
  for (int r = 100; r >= 1; --r) {
    if (r == 7) s->setValue(r, 1, "text");
    else if (r == 9) continue;
    else s->setFormula(r, 1, r % 3 ? "=ROW()*1.5-20" : "=-ROW()");
  }
  const char* fns[] = {"SUM", "MAX", "MIN", "COUNT", "COUNTA", "AVERAGE"};
  for (int k = 0; k < 6; ++k)
    for (int r = 100; r >= 1; --r) s->setFormula(r, 2 + k, std::string("=") + fns[k] + "(R1C1:RC1)");
  auto expected = [&](int k, int last) -> Value {
    double sum = 0, n = 0, mx = 0, mn = 0, na = 0;
    for (int r = 1; r <= last; ++r) {
      Value v = s->value(r, 1);
      if (v.isError() && k != 3 && k != 4) return v;
      if (!v.isEmpty()) na += 1;
      if (!v.isNumber()) continue;
      double d = v.number();
      mx = n == 0 || d > mx ? d : mx;
      mn = n == 0 || d < mn ? d : mn;
      sum += d;
      n += 1;
    }
    switch (k) {
      case 0: return sum;
      case 1: return mx;
      case 2: return mn;
      case 3: return n;
      case 4: return na;
      default: return n == 0 ? Value(ErrorCode::Div0) : Value(sum / n);
    }
  };
  auto checkAll = [&] {
    for (int k = 0; k < 6; ++k)
      for (int r = 1; r <= 100; ++r) EXPECT_EQ(s->value(r, 2 + k), expected(k, r)) << fns[k] << " row " << r;
  };
  checkAll();
  s->setFormula(30, 1, "=1/0");
  s->setValue(9, 1, 1000.0);
  checkAll();
}

TEST_F(RecalcTest, ChangesPropagateAcrossSheetsAndWorkbooks) {
  Sheet& s2 = book->addSheet("R.V.");
  Workbook& other = app.addWorkbook("Summary");
  Sheet& t = other.addSheet("Data");
  s->setValue(1, 1, 2.0);
  s2.setFormula(1, 1, "=Sheet1!R1C1*2");
  t.setFormula(1, 1, "=[Book1]R.V.!R1C1+1");
  t.setFormula(2, 1, "=SUM([Book1]Sheet1!R1C1:R3C1)");
  EXPECT_EQ(num(t, 1, 1), 5.0);
  s->setValue(1, 1, 10.0);
  s->setValue(3, 1, 1.0);
  EXPECT_EQ(num(t, 1, 1), 21.0);
  EXPECT_EQ(num(t, 2, 1), 11.0);
  // Renaming keeps the references; removing turns them into #REF!.
  s2.rename("Values");
  EXPECT_EQ(t.formula(1, 1), "=[Book1]Values!R1C1+1");
  s->setValue(1, 1, 1.0);
  EXPECT_EQ(num(t, 1, 1), 3.0);
  book->removeSheet(s2);
  EXPECT_EQ(t.value(1, 1), Value(ErrorCode::Ref));
  EXPECT_EQ(t.formula(1, 1), "=#REF!+1");
  app.closeWorkbook(*book);
  EXPECT_EQ(t.value(2, 1), Value(ErrorCode::Ref));
}

// One formula naming sheets in turn, one name in two workbooks among them: each
// reference reads the sheet it names.
TEST_F(RecalcTest, AFormulaNamingSheetsInTurnReadsEach) {
  Sheet& a = book->addSheet("A");
  Sheet& b = book->addSheet("B");
  Sheet& otherA = app.addWorkbook("Other").addSheet("A");
  a.setValue(1, 1, 1.0);
  a.setValue(2, 1, 1000.0);
  b.setValue(1, 1, 10.0);
  otherA.setValue(1, 1, 100.0);
  s->setFormula(1, 1, "=A!R1C1+B!R1C1+[Other]A!R1C1+'A'!R2C1+SUM(B!R1C1:R2C1)+a!R1C1");
  EXPECT_EQ(num(*s, 1, 1), 1122.0);
  otherA.setValue(1, 1, 200.0);
  b.setValue(2, 1, 5.0);
  EXPECT_EQ(num(*s, 1, 1), 1227.0);
}

TEST_F(RecalcTest, SheetsWrittenBeforeTheyExistBindLater) {
  s->setFormula(1, 1, "=Later!R1C1+1");
  s->setFormula(2, 1, "=[Future]Data!R1C1+1");
  EXPECT_EQ(s->value(1, 1), Value(ErrorCode::Ref));
  Sheet& later = book->addSheet("Later");
  later.setValue(1, 1, 41.0);
  EXPECT_EQ(num(*s, 1, 1), 42.0);
  app.addWorkbook("Future").addSheet("Data").setValue(1, 1, 1.0);
  EXPECT_EQ(num(*s, 2, 1), 2.0);
}

TEST_F(RecalcTest, ThreadedCalculationGivesTheSameValues) {
  // Enough formulas for the threaded path: analysis-like sheets plus a summary reading them.
  auto build = [](Application& a, int threads) {
    a.setCalculationThreads(threads);
    Workbook& wb = a.addWorkbook("W");
    for (int i = 1; i <= 6; ++i) {
      Sheet& sh = wb.addSheet("A" + std::to_string(i));
      sh.setValue(1, 1, double(i));
      for (int r = 2; r <= 800; ++r) sh.setValue(r, 1, double((r * 37 + i) % 101));
      sh.cells(2, 2, 800, 8).setFormula("=RC1*R1C1+R[-1]C");
      sh.cells(1, 9, 1, 15).setFormula("=SUMIF(R2C1:R800C1,\">50\",R2C[-7]:R800C[-7])+MAX(R2C[-7]:R800C[-7])");
      sh.setFormula(2, 16, "=R3C16+1");  // a cycle inside one sheet
      sh.setFormula(3, 16, "=R2C16+1");
    }
    Sheet& sum = wb.addSheet("Summary");
    for (int i = 1; i <= 6; ++i)
      sum.cells(i, 1, i, 7).setFormula("=A" + std::to_string(i) + "!R1C[8]/A" + std::to_string(i) + "!R800C[1]");
    return &sum;
  };
  Application one, many;
  Sheet* s1 = build(one, 1);
  Sheet* s4 = build(many, 4);
  for (int round = 0; round < 2; ++round) {
    for (int r = 1; r <= 6; ++r)
      for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(s1->value(r, c), s4->value(r, c));
        EXPECT_TRUE(s4->value(r, c).isNumber());
      }
    EXPECT_EQ(many.workbook("W")->sheet("A3")->value(2, 16), Value(ErrorCode::Circular));
    for (Application* a : {&one, &many})
      for (int i = 1; i <= 6; ++i) a->workbook("W")->sheetAt(i - 1).setValue(1, 1, double(10 * i));
  }
}

// The program's workbooks: every analysis sheet reads a few cells of "Information" (one of
// which reads an analysis sheet back), and a summary sheet reads every analysis sheet. The
// analysis sheets still calculate side by side once what they read of "Information" is
// calculated, and 1 and 8 threads give identical values, also after a change of
// "Information" that reaches every sheet.
TEST(RecalcThreads, SheetsReadingAFewSharedCellsCalculateSideBySide) {
  constexpr int kSheets = 12, kRows = 800, kChannels = 6;
  auto build = [](Application& a, int threads) {
    a.setCalculationThreads(threads);
    a.setCalculation(CalcMode::Manual);
    Workbook& wb = a.addWorkbook("Run");
    Sheet& info = wb.addSheet("Information");
    info.setValue(82, 4, 20.0);  // the integration length
    info.setValue(82, 5, 0.3);
    info.setValue(50, 3, 2.0);
    for (int i = 1; i <= kSheets; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "A%03d", i);
      Sheet& sh = wb.addSheet(name);
      std::vector<std::vector<Value>> readings;
      for (int r = 0; r < kRows; ++r) {
        std::vector<Value> row{Value(r * 0.3)};
        for (int c = 0; c < kChannels; ++c) row.emplace_back(double((r * 37 + c * 11 + i) % 97) + (r > 200 ? 500.0 : 0.0));
        readings.push_back(std::move(row));
      }
      sh.range("D25").setValues(readings);
      sh.setValue(18, 1, double(kRows));
      sh.setValue(14, 2, 25.0);
      sh.setFormula(14, 3, "=MIN(INT(Information!R82C4*3.32)+73,R18C1)");
      sh.setFormula(15, 3, "=R14C3+INT(Information!R82C5*100)");
      sh.setFormula(2, 4, "=INDEX(R1C5:R1C10,,Information!R50C3)");
      sh.range("R25C2:R824C2").setFormula("=IF(AND(ROW()>=R14C2,ROW()<=R14C3),1,IF(ROW()>R15C3,2,0))");
      sh.range("R25C11:R824C16").setFormula("=RC[-6]-R1C[-6]");
      sh.range("R25C17:R824C22").setFormula("=MAX(R25C[-6]:RC[-6])");
      sh.range("R1C5:R1C10").setFormula("=SUMIF(R25C2:R824C2,1,R25C:R824C)/COUNTIF(R25C2:R824C2,1)");
      sh.range("R2C5:R2C10").setFormula("=SUMIF(R25C2:R824C2,2,R25C:R824C)/COUNTIF(R25C2:R824C2,2)-R1C");
      sh.range("R5C5:R5C10").setFormula("=DSTDEVP(R24C2:R824C,R24C,R14C4:R15C4)");
      sh.setValue(24, 2, "BgSig");
      for (int c = 5; c <= 10; ++c) sh.setValue(24, c, "Ch" + std::to_string(c));
      sh.setValue(14, 4, "BgSig");
      sh.setValue(15, 4, 1.0);
    }
    info.setFormula(81, 9, "=MATCH(\"Ch7\",'A001'!R24C5:R24C10,0)");  // "Information" reads a sheet back
    Sheet& calc = wb.addSheet("Calculation");
    for (int i = 1; i <= kSheets; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "A%03d", i);
      calc.cells(i, 1, i, kChannels).setFormula(std::string("='") + name + "'!R2C[4]/'" + name + "'!R2C5");
    }
    a.setCalculation(CalcMode::Automatic);
    return &wb;
  };
  auto same = [](Workbook& x, Workbook& y) {
    std::size_t cells = 0;
    for (int k = 0; k < x.sheetCount(); ++k) {
      Sheet& a = x.sheetAt(k);
      Sheet& b = y.sheetAt(k);
      const CellRect u = a.usedRange();
      for (int r = u.row1; r <= u.row2; ++r)
        for (int c = u.col1; c <= u.col2; ++c)
          if (a.hasFormula(r, c)) {
            ++cells;
            ASSERT_EQ(a.value(r, c), b.value(r, c)) << a.name() << " R" << r << "C" << c << " " << a.formula(r, c);
          }
    }
    EXPECT_GT(cells, std::size_t(kSheets * kRows * 13));
  };
  Application one, eight;
  Workbook* w1 = build(one, 1);
  Workbook* w8 = build(eight, 8);
  EXPECT_EQ(one.data().lastParallelSheets, 0u);
  EXPECT_EQ(eight.data().lastParallelSheets, std::size_t(kSheets));
  same(*w1, *w8);
  EXPECT_EQ(w8->sheet("Information")->value(81, 9), Value(3.0));
  EXPECT_TRUE(w8->sheet("Calculation")->value(3, 2).isNumber());
  for (Application* a : {&one, &eight}) a->workbook("Run")->sheet("Information")->setValue(82, 4, 35.0);
  w1->sheet("Calculation")->value(1, 1);
  w8->sheet("Calculation")->value(1, 1);
  EXPECT_EQ(eight.data().lastParallelSheets, std::size_t(kSheets));
  same(*w1, *w8);
}

// One large sheet, nothing to take side by side: its formulas are calculated in rounds
// shared by the threads, with what those cannot take (a chain listed bottom up, a cycle
// and what reads it) left to the usual order. Values against direct sums, and 1 and 8
// threads alike, also after a change that reaches every formula.
TEST(RecalcThreads, OneLargeSheetCalculatesInSharedRounds) {
  constexpr int kRows = 5000;
  auto build = [](Application& a, int threads) {
    a.setCalculationThreads(threads);
    a.setCalculation(CalcMode::Manual);
    Sheet& s = a.addWorkbook("W").addSheet("Data");
    for (int r = 1; r <= kRows; ++r) s.setValue(r, 1, double(r));
    s.range("R1C2:R5000C2").setFormula("=RC1*2");
    for (int r = kRows; r >= 2; --r) s.setFormula(r, 3, "=R[-1]C+RC2");  // listed bottom up
    s.setFormula(1, 3, "=RC2");
    s.range("R1C4:R5000C4").setFormula("=SUM(R1C2:RC2)");
    s.range("R1C5:R5000C5").setFormula("=CHOOSE(2,RC,RC2)");  // its own cell in the branch not taken
    s.range("R1C6:R5000C6").setFormula("=INDEX(R1C3:R5000C3,5001-ROW())");
    s.setFormula(1, 7, "=R2C7+1");
    s.setFormula(2, 7, "=R1C7+1");
    s.range("R3C7:R5000C7").setFormula("=IFERROR(R2C7,RC1)");
    s.range("R5001C2:R5001C6").setFormula("=SUM(R1C:R[-1]C)");
    a.setCalculation(CalcMode::Automatic);
    return &s;
  };
  Application one, eight;
  Sheet* s1 = build(one, 1);
  Sheet* s8 = build(eight, 8);
  EXPECT_EQ(one.data().lastShared, 0u);
  EXPECT_GT(eight.data().lastShared, std::size_t(kRows));
  for (double k : {1.0, 3.0}) {
    double total = 0;
    for (int r = 1; r <= kRows; ++r) {
      const double b = 2 * k * r, c = k * r * (r + 1), back = k * (kRows - r + 1) * (kRows - r + 2);
      total += b;
      ASSERT_EQ(s8->value(r, 2), Value(b)) << r;
      ASSERT_EQ(s8->value(r, 3), Value(c)) << r;
      ASSERT_EQ(s8->value(r, 4), Value(c)) << r;
      ASSERT_EQ(s8->value(r, 5), Value(b)) << r;
      ASSERT_EQ(s8->value(r, 6), Value(back)) << r;
      if (r > 2) { ASSERT_EQ(s8->value(r, 7), Value(k * r)) << r; }
      for (int c2 = 2; c2 <= 7; ++c2) ASSERT_EQ(s1->value(r, c2), s8->value(r, c2)) << r << " " << c2;
    }
    EXPECT_EQ(s8->value(1, 7), Value(ErrorCode::Circular));
    EXPECT_EQ(s8->value(2, 7), Value(ErrorCode::Circular));
    EXPECT_EQ(s8->value(kRows + 1, 2), Value(total));
    for (int c2 = 2; c2 <= 6; ++c2) EXPECT_EQ(s1->value(kRows + 1, c2), s8->value(kRows + 1, c2));
    if (k == 3.0) break;
    for (Sheet* s : {s1, s8}) {
      std::vector<std::vector<Value>> a(kRows);
      for (int r = 1; r <= kRows; ++r) a[r - 1].push_back(Value(3.0 * r));
      s->range("R1C1:R5000C1").setValues(a);
    }
    s8->value(1, 2);  // calculates the change
    EXPECT_GT(eight.data().lastShared, std::size_t(kRows));
  }
}

// A cell that every formula reads, slow to calculate: while one thread calculates it, the
// others pass on every formula they take, so that round calculates few. Those formulas
// were only held up: the rounds go on and calculate them (not the usual order after).
TEST(RecalcThreads, ASlowCellEveryFormulaReadsHoldsTheSharedRoundsUpOnce) {
  constexpr int kRows = 20000, kArray = 50000;
  const double slow = double(kArray) * (kArray + 1) / 2;
  Application a;
  a.setCalculationThreads(8);
  a.setCalculation(CalcMode::Manual);
  Sheet& s = a.addWorkbook("W").addSheet("Data");
  for (int r = 1; r <= kRows; ++r) s.setValue(r, 1, double(r));
  s.setFormula(1, 2, "=SUM(ROW(R1C1:R" + std::to_string(kArray) + "C1))");  // builds an array of kArray rows
  s.range("R2C2:R" + std::to_string(kRows) + "C2").setFormula("=RC1+R1C2");
  a.setCalculation(CalcMode::Automatic);
  EXPECT_GT(a.data().lastShared, std::size_t(kRows / 2));
  EXPECT_EQ(s.value(1, 2), Value(slow));
  for (int r = 2; r <= kRows; ++r) ASSERT_EQ(s.value(r, 2), Value(r + slow)) << r;
}

// Changes written on many sheets in manual mode are marked together at the next
// calculation, the sheets side by side, with what they reach on other sheets after; a
// structure change or a sheet removed in between marks them first. Values against direct
// sums, 1 and 8 threads alike.
TEST(RecalcThreads, ChangesOnManySheetsAreMarkedTogether) {
  constexpr int kSheets = 12, kRows = 50;
  constexpr double kRowSum = kRows * (kRows + 1) / 2;  // 1 + … + 50
  auto name = [](int i) {
    char n[8];
    std::snprintf(n, sizeof n, "A%03d", i);
    return std::string(n);
  };
  auto build = [&](Application& a, int threads) {
    a.setCalculationThreads(threads);
    Workbook& wb = a.addWorkbook("W");
    wb.addSheet("Info").setValue(1, 1, 2.0);
    for (int i = 1; i <= kSheets; ++i) {
      Sheet& sh = wb.addSheet(name(i));
      for (int r = 1; r <= kRows; ++r) sh.setValue(r, 1, double(r));
      sh.setValue(1, 3, 1.0);
      sh.range("R1C2:R50C2").setFormula("=RC1*R1C3*Info!R1C1");
      sh.setFormula(2, 3, "=SUM(R1C2:R50C2)");
    }
    Sheet& sum = wb.addSheet("Summary");
    for (int i = 1; i <= kSheets; ++i) sum.setFormula(i, 1, "='" + name(i) + "'!R2C3");
    sum.setFormula(kSheets + 1, 1, "=SUM(R1C1:R12C1)");
    a.setCalculation(CalcMode::Manual);
    return &wb;
  };
  Application one, eight;
  for (Application* a : {&one, &eight}) {
    Workbook& wb = *build(*a, a == &one ? 1 : 8);
    Sheet& sum = *wb.sheet("Summary");
    a->calculate();
    EXPECT_EQ(sum.value(kSheets + 1, 1), Value(kSheets * 2 * kRowSum));
    for (int i = 1; i <= kSheets; ++i) wb.sheet(name(i))->setValue(1, 3, double(i));
    wb.sheet("Info")->setValue(1, 1, 3.0);
    EXPECT_EQ(sum.value(kSheets + 1, 1), Value(kSheets * 2 * kRowSum));  // manual: not yet
    a->calculate();
    for (int i = 1; i <= kSheets; ++i) ASSERT_EQ(sum.value(i, 1), Value(3.0 * i * kRowSum)) << i;
    EXPECT_EQ(sum.value(kSheets + 1, 1), Value(3.0 * kRowSum * kSheets * (kSheets + 1) / 2));
    // A change, then a row inserted above it: the change is marked where it was written.
    Sheet& first = *wb.sheet(name(1));
    first.setValue(1, 3, 10.0);
    first.insertRows(1);
    a->calculate();
    EXPECT_EQ(first.value(3, 3), Value(30.0 * kRowSum));
    EXPECT_EQ(sum.value(1, 1), Value(30.0 * kRowSum));
    // Changes on sheets removed before they are marked.
    for (int i = 2; i <= kSheets; ++i) wb.sheet(name(i))->setValue(1, 3, 0.0);
    wb.removeSheet(*wb.sheet(name(kSheets)));
    a->calculate();
    EXPECT_EQ(sum.value(2, 1), Value(0.0));
    EXPECT_EQ(sum.value(kSheets, 1), Value(ErrorCode::Ref));
  }
}

// One constant read by every sheet (an analysis sheet's formulas reading a cell of
// "Information"): its change is marked on all of them, round after round through the sheets
// its dependents reach (a sheet reading the next one, a summary, a cell of the first sheet
// reading the summary), with one thread or eight.
TEST(RecalcThreads, AChangeReadByManySheetsReachesEveryDependent) {
  constexpr int kSheets = 16, kRows = 40;
  constexpr double kRowSum = kRows * (kRows + 1) / 2;
  auto name = [](int i) { return "A" + std::to_string(100 + i); };
  for (int threads : {1, 8}) {
    Application a;
    a.setCalculationThreads(threads);
    Workbook& wb = a.addWorkbook("W");
    Sheet& info = wb.addSheet("Info");
    info.setValue(1, 1, 2.0);
    for (int i = 1; i <= kSheets; ++i) {
      Sheet& sh = wb.addSheet(name(i));
      for (int r = 1; r <= kRows; ++r) sh.setValue(r, 1, double(r));
      sh.range("R1C2:R40C2").setFormula("=RC1*Info!R1C1");
      sh.setFormula(1, 3, "=SUM(R1C2:R40C2)");
    }
    // Each sheet's second sum reads the next sheet's first: reached only in the next round.
    for (int i = 1; i <= kSheets; ++i)
      wb.sheet(name(i))->setFormula(2, 3, "='" + name(i % kSheets + 1) + "'!R1C3+R1C3");
    Sheet& sum = wb.addSheet("Summary");
    for (int i = 1; i <= kSheets; ++i) sum.setFormula(i, 1, "='" + name(i) + "'!R2C3");
    sum.setFormula(kSheets + 1, 1, "=SUM(R1C1:R16C1)");
    info.setFormula(2, 1, "=Summary!R17C1/2");  // back on the sheet the change began on
    EXPECT_EQ(info.value(2, 1), Value(kSheets * 2 * 2 * kRowSum / 2));
    for (double v : {3.0, -1.5, 0.0}) {
      info.setValue(1, 1, v);
      for (int i = 1; i <= kSheets; ++i) {
        ASSERT_EQ(wb.sheet(name(i))->value(1, 3), Value(v * kRowSum)) << threads << " " << i;
        ASSERT_EQ(sum.value(i, 1), Value(2 * v * kRowSum)) << threads << " " << i;
      }
      EXPECT_EQ(sum.value(kSheets + 1, 1), Value(kSheets * 2 * v * kRowSum)) << threads;
      EXPECT_EQ(info.value(2, 1), Value(kSheets * v * kRowSum)) << threads;
    }
  }
}

// A summary sheet reading every analysis sheet in each of its columns (a row per sheet) is
// reached from all of them in one round; what depends on it inside it (a block reading it a
// few rows down, row totals, column totals, a grand total) and on a sheet beyond it is
// marked a column at a time: after each change every value follows, with one thread or eight.
TEST(RecalcThreads, ASummaryReachedInEveryRowMarksAllItsDependents) {
  constexpr int kSheets = 24, kCols = 30;
  const int block2 = kSheets + 3, totals = 2 * kSheets + 4, lastCol = kCols + 1;
  const double sumI = kSheets * (kSheets + 1) / 2.0, sumC = (lastCol * (lastCol + 1)) / 2.0 - 1;  // 1..24, 2..31
  auto name = [](int i) { return "A" + std::to_string(100 + i); };
  for (int threads : {1, 8}) {
    Application a;
    a.setCalculationThreads(threads);
    Workbook& wb = a.addWorkbook("W");
    Sheet& info = wb.addSheet("Info");
    info.setValue(1, 1, 2.0);
    for (int i = 1; i <= kSheets; ++i) {
      Sheet& sh = wb.addSheet(name(i));
      sh.setValue(1, 1, double(i));
      sh.setFormula(1, 2, "=RC1*Info!R1C1");
    }
    Sheet& calc = wb.addSheet("Calc");
    const std::string last = "C" + std::to_string(lastCol);
    for (int i = 1; i <= kSheets; ++i) {
      const std::string r = std::to_string(i + 1);
      calc.range("R" + r + "C2:R" + r + last).setFormula("='" + name(i) + "'!R1C2*COLUMN()");
      calc.setFormula(i + 1, lastCol + 1, "=SUM(RC2:R" + last + ")");
    }
    calc.range("R" + std::to_string(block2) + "C2:R" + std::to_string(block2 + kSheets - 1) + last)
        .setFormula("=R[-" + std::to_string(kSheets + 1) + "]C*2");
    calc.range("R" + std::to_string(totals) + "C2:R" + std::to_string(totals) + last)
        .setFormula("=SUM(R2C:R" + std::to_string(kSheets + 1) + "C)");
    calc.setFormula(totals + 1, 2, "=SUM(R" + std::to_string(totals) + "C2:R" + std::to_string(totals) + last + ")");
    Sheet& report = wb.addSheet("Report");
    report.range("R2C2:R" + std::to_string(kSheets + 1) + last).setFormula("=Calc!R[" + std::to_string(kSheets + 1) + "]C+1");
    for (double x : {3.0, -1.5, 0.25}) {
      info.setValue(1, 1, x);
      for (int i = 1; i <= kSheets; ++i) {
        for (int c = 2; c <= lastCol; ++c) {
          ASSERT_EQ(calc.value(i + 1, c), Value(i * x * c)) << threads << " " << i << " " << c;
          ASSERT_EQ(calc.value(block2 + i - 1, c), Value(2 * i * x * c)) << threads << " " << i << " " << c;
          ASSERT_EQ(report.value(i + 1, c), Value(2 * i * x * c + 1)) << threads << " " << i << " " << c;
        }
        ASSERT_EQ(calc.value(i + 1, lastCol + 1), Value(i * x * sumC)) << threads << " " << i;
      }
      for (int c = 2; c <= lastCol; ++c) ASSERT_EQ(calc.value(totals, c), Value(x * c * sumI)) << threads << " " << c;
      EXPECT_EQ(calc.value(totals + 1, 2), Value(x * sumI * sumC)) << threads;
    }
  }
}

// The engine keeps its calculation threads between calls; applications calculated from
// several threads at once (one of them gets the kept threads, the others start their own)
// each get their own values, call after call.
TEST(RecalcThreads, ApplicationsCalculatedFromSeveralThreadsAtOnce) {
  constexpr int kApps = 4, kSheets = 12, kRows = 200, kRounds = 20;
  auto run = [&](int a, std::vector<double>& totals) {
    Application app;
    app.setCalculationThreads(4);
    Workbook& wb = app.addWorkbook("W");
    Sheet& info = wb.addSheet("Info");
    info.setValue(1, 1, double(a));
    Sheet& sum = wb.addSheet("Summary");
    for (int i = 1; i <= kSheets; ++i) {
      Sheet& sh = wb.addSheet("S" + std::to_string(i));
      for (int r = 1; r <= kRows; ++r) sh.setValue(r, 1, double(r));
      sh.range("R1C2:R200C2").setFormula("=RC1*Info!R1C1");
      sh.setFormula(1, 3, "=SUM(R1C2:R200C2)");
      sum.setFormula(i, 1, "=S" + std::to_string(i) + "!R1C3");
    }
    sum.setFormula(kSheets + 1, 1, "=SUM(R1C1:R12C1)");
    for (int k = 0; k < kRounds; ++k) {
      info.setValue(1, 1, double(a + k));
      totals.push_back(sum.value(kSheets + 1, 1).number());
    }
  };
  std::vector<std::vector<double>> totals(kApps);
  std::vector<std::thread> threads;
  for (int a = 0; a < kApps; ++a) threads.emplace_back(run, a, std::ref(totals[a]));
  for (auto& t : threads) t.join();
  constexpr double kRowSum = kRows * (kRows + 1) / 2;
  for (int a = 0; a < kApps; ++a) {
    ASSERT_EQ(totals[a].size(), std::size_t(kRounds));
    for (int k = 0; k < kRounds; ++k) EXPECT_EQ(totals[a][k], (a + k) * kRowSum * kSheets) << a << " " << k;
  }
}

// An area of one formula large enough for its references to be resolved ahead on several
// threads (more than one chunk of cells): every kind of reference is registered for every
// cell, as one after another registers it, so that each later change reaches exactly the
// cells that read it; with one thread (resolved cell by cell as written) and eight, in
// automatic and manual mode, the values agree with each other and with a direct sum.
TEST(RecalcThreads, LargeAreasWrittenAtOnceRegisterEveryReference) {
  constexpr int kFirstRow = 4, kLastRow = 103, kFirstCol = 3, kLastCol = 62;  // 6,000 cells
  // A cell of the column before (the first column reads column 2), a cell two rows up in
  // column 1, an absolute cell, a rectangle moving with the row, one fixed, the same row of
  // another sheet, a cell written twice and a hull of two INDEX references.
  const std::string text =
      "=RC[-1]*0+R[-2]C1+R1C2+SUM(R[-1]C1:R[-1]C2)+SUM(R1C1:R2C2)+Other!RC1+R[-2]C1"
      "+SUM(INDEX(R1C1:R3C3,1,1):INDEX(R1C1:R3C3,2,2))";
  struct Inputs {
    std::vector<double> a;  // column 1 of Sheet1, rows 1 …
    double b1 = 0, b2 = 0, b3 = 0;
    std::vector<double> other;  // column 1 of Other, rows 1 …
  };
  // Every cell's value as the text says: column kFirstCol reads column 2 (0 times it).
  const auto expected = [&](const Inputs& in, int r) {
    const double twoUp = in.a[r - 3];  // row r - 2
    const double corner = in.a[0] + in.a[1] + in.b1 + in.b2;  // R1C1:R2C2
    return 2 * twoUp + in.b1 + in.a[r - 2] + corner + in.other[r - 1] + corner;
  };
  for (const bool manual : {false, true})
    for (const int threads : {1, 8}) {
      Application app;
      app.setCalculationThreads(threads);
      Workbook& wb = app.addWorkbook("W");
      Sheet& s = wb.addSheet("Sheet1");
      Sheet& other = wb.addSheet("Other");
      Inputs in;
      for (int r = 1; r <= kLastRow; ++r) {
        in.a.push_back(r);
        in.other.push_back(1000.0 * r);
        s.setValue(r, 1, in.a.back());
        other.setValue(r, 1, in.other.back());
      }
      in.b1 = 0.5;
      in.b2 = 0.25;
      s.setValue(1, 2, in.b1);
      s.setValue(2, 2, in.b2);
      if (manual) app.setCalculation(CalcMode::Manual);
      s.cells(kFirstRow, kFirstCol, kLastRow, kLastCol).setFormula(text);
      const auto check = [&](const char* after) {
        if (manual) app.calculate();
        for (int c : {kFirstCol, kFirstCol + 1, (kFirstCol + kLastCol) / 2, kLastCol})
          for (int r = kFirstRow; r <= kLastRow; ++r)
            ASSERT_EQ(s.value(r, c), Value(expected(in, r)))
                << after << ", R" << r << "C" << c << ", " << threads << " threads" << (manual ? ", manual" : "");
      };
      check("written");
      // Each kind of reference changed in turn: a cell two rows up (and in a moving rectangle),
      // the absolute cell, the fixed rectangle, the other sheet, what the hull spans.
      in.a[49] = -7;
      s.setValue(50, 1, in.a[49]);
      check("a cell two rows up changed");
      in.b1 = 3;
      s.setValue(1, 2, in.b1);
      check("the absolute cell changed");
      in.a[0] = 11;
      s.setValue(1, 1, in.a[0]);
      check("the fixed rectangle changed");
      in.other[kLastRow - 1] = -1;
      other.setValue(kLastRow, 1, in.other[kLastRow - 1]);
      check("the other sheet changed");
      in.b2 = -2;
      s.setValue(2, 2, in.b2);
      check("the hull's corner changed");
      // Written again over itself: the references of the formulas replaced leave first.
      s.cells(kFirstRow, kFirstCol, kLastRow, kLastCol).setFormula(text);
      in.a[kLastRow - 4] = 0.125;
      s.setValue(kLastRow - 3, 1, in.a[kLastRow - 4]);
      check("written again, then a cell changed");
    }
}

// An area of several chunks of cells (each next chunk resolved while the cells of the one
// before are registered) and a second area of one chunk: each cell registers its own
// references, with the engine's threads free and with them held by another thread
// throughout (every chunk then resolved on the writing thread alone).
TEST(RecalcThreads, AnAreaOfManyChunksRegistersEachCellsOwnReferences) {
  constexpr int kFirstRow = 2, kLastRow = 101, kFirstCol = 3, kLastCol = 132;  // 13,000 cells: four chunks
  constexpr int kSecondFirstCol = 140, kSecondLastCol = 160;                   // 2,100 cells
  for (const bool busy : {false, true}) {
    Application app;
    app.setCalculationThreads(8);
    Workbook& wb = app.addWorkbook("W");
    Sheet& s = wb.addSheet("Sheet1");
    std::vector<double> a(kLastRow + 1);
    double b = 0.5;
    for (int r = 1; r <= kLastRow; ++r) {
      a[r] = r * r;
      s.setValue(r, 1, a[r]);
    }
    s.setValue(1, 2, b);
    // The engine's threads held by another thread until the area is written.
    std::atomic<bool> held{false}, written{false};
    bool heldThem = false;
    std::thread holder;
    if (busy) {
      holder = std::thread([&] {
        heldThem = detail::onKeptThreads(2, [&](unsigned t) {
          if (t != 0) return;
          held = true;
          while (!written) std::this_thread::yield();
        });
      });
      while (!held) std::this_thread::yield();
    }
    Range(s, {CellRect{kFirstRow, kFirstCol, kLastRow, kLastCol}, CellRect{kFirstRow, kSecondFirstCol, kLastRow,
                                                                             kSecondLastCol}})
        .setFormula("=RC1+R1C2+SUM(R[-1]C1:RC1)");
    if (busy) {
      written = true;
      holder.join();
      ASSERT_TRUE(heldThem);
    }
    const auto check = [&](const char* after) {
      for (const auto& [first, last] : {std::pair{kFirstCol, kLastCol}, std::pair{kSecondFirstCol, kSecondLastCol}})
        for (int c = first; c <= last; ++c)
          for (int r = kFirstRow; r <= kLastRow; ++r)
            ASSERT_EQ(s.value(r, c), Value(2 * a[r] + b + a[r - 1]))
                << after << ", R" << r << "C" << c << (busy ? ", the engine's threads busy" : "");
    };
    check("written");
    a[60] = -3;  // read by rows 60 and 61 of every column
    s.setValue(60, 1, a[60]);
    check("a cell of column 1 changed");
    b = 7;
    s.setValue(1, 2, b);
    check("the absolute cell changed");
  }
}

// Calls of fewer jobs than the engine keeps threads wake as many threads as they have jobs:
// each job runs once, and job 1 runs on a kept thread while job 0 waits for it on the
// calling thread (a call that woke no thread would leave job 1 to the caller after job 0).
TEST(RecalcThreads, ACallOfFewJobsRunsThemOnKeptThreads) {
  constexpr auto kPatience = std::chrono::seconds(10);  // far beyond any wake; the call ends either way
  for (const unsigned n : {8u, 2u, 3u, 1u, 9u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(n);
    std::atomic<bool> secondRan{false};
    bool secondBeside = true;
    const bool held = detail::onKeptThreads(n, [&](unsigned t) {
      ++runs[t];
      if (t == 1) secondRan = true;
      if (t != 0 || n < 2) return;
      const auto until = std::chrono::steady_clock::now() + kPatience;
      while (!secondRan && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      secondBeside = secondRan;
    });
    ASSERT_TRUE(held) << n << " jobs";
    EXPECT_TRUE(secondBeside) << n << " jobs: job 1 did not run beside job 0";
    for (unsigned t = 0; t < n; ++t) EXPECT_EQ(runs[t], 1) << "job " << t << " of " << n;
  }
}

// Jobs handed out beside the calling thread (KeptJobs) wake one kept thread, which wakes the
// next as it takes its job, and so on: all of them run at once on kept threads (each waits
// until every one has started) while the caller waits, none left to its finish.
TEST(RecalcThreads, JobsHandedOutBesideTheCallerAllRunAtOnce) {
  constexpr auto kPatience = std::chrono::seconds(10);  // far beyond any wake; the jobs end either way
  for (const unsigned n : {7u, 1u, 3u, 8u, 2u}) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    std::vector<std::atomic<int>> runs(n);
    std::atomic<unsigned> started{0}, together{0}, ended{0};
    detail::KeptJobs jobs;
    ASSERT_TRUE(jobs.start(n, [&](unsigned t) {
      ++runs[t];
      ++started;
      while (started < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (started == n) ++together;
      ++ended;
    }));
    while (ended < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    jobs.finish();
    EXPECT_EQ(together, n) << n << " jobs: not all of them ran at once beside the caller";
    for (unsigned t = 0; t < n; ++t) EXPECT_EQ(runs[t], 1) << "job " << t << " of " << n;
  }
}

TEST_F(RecalcTest, ManualMode) {
  s->setValue(1, 1, 1.0);
  s->setFormula(2, 1, "=R1C1+1");
  s->setFormula(3, 1, "=R2C1*10");
  EXPECT_EQ(num(*s, 3, 1), 20.0);
  app.setCalculation(CalcMode::Manual);
  s->setValue(1, 1, 5.0);
  EXPECT_EQ(num(*s, 3, 1), 20.0);  // stale until calculated
  s->setFormula(4, 1, "=R1C1*2");  // a formula entered in manual mode is calculated on entry
  EXPECT_EQ(num(*s, 4, 1), 10.0);
  app.calculate();
  EXPECT_EQ(num(*s, 3, 1), 60.0);
  s->setValue(1, 1, 6.0);
  app.setCalculation(CalcMode::Automatic);  // switching back recalculates
  EXPECT_EQ(num(*s, 3, 1), 70.0);
  app.setCalculation(CalcMode::Manual);
  app.calculateFull();
  EXPECT_EQ(num(*s, 4, 1), 12.0);
}

// A formula entered in manual mode shows the value it had when entered, whatever is
// written afterwards before the first read: a later change of what it reads (directly, in
// a range, through another sheet, through a stale formula its entry calculated) leaves it
// stale, and overwriting it still leaves the precedents its entry calculated.
TEST(RecalcManualEntry, EnteredFormulasKeepTheirEntryValues) {
  struct Check {
    int sheet, row, col;
    double entered, calculated;  // before and after Application::calculate
  };
  struct Case {
    const char* name;
    std::function<void(Sheet&, Sheet&)> automatic, manual;
    std::vector<Check> checks;
  };
  const std::vector<Case> cases = {
      {"precedent of two entered formulas changes", [](Sheet& a, Sheet&) { a.setValue(1, 1, 1.0); },
       [](Sheet& a, Sheet&) {
         a.setFormula(1, 2, "=R1C1*2");
         a.setFormula(2, 2, "=R1C1*3");
         a.setValue(1, 1, 5.0);
       },
       {{0, 1, 2, 2, 10}, {0, 2, 2, 3, 15}}},
      {"range entry, one precedent changes",
       [](Sheet& a, Sheet&) { a.cells(1, 1, 3, 1).setValues({{1.0}, {2.0}, {3.0}}); },
       [](Sheet& a, Sheet&) {
         a.cells(1, 2, 3, 2).setFormula("=RC[-1]*10");
         a.setValue(2, 1, 7.0);
       },
       {{0, 2, 2, 20, 70}, {0, 3, 2, 30, 30}}},
      {"stale precedent calculated on entry, then its input changes",
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 1.0);
         a.setFormula(1, 2, "=R1C1+1");
       },
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 5.0);
         a.setFormula(1, 3, "=R1C2*10");
         a.setValue(1, 1, 7.0);
       },
       {{0, 1, 2, 6, 8}, {0, 1, 3, 60, 80}}},
      {"entered formula overwritten before any read",
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 1.0);
         a.setFormula(1, 2, "=R1C1+1");
       },
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 5.0);
         a.setFormula(1, 3, "=R1C2*10");
         a.setValue(1, 3, 0.0);
       },
       {{0, 1, 2, 6, 6}, {0, 1, 3, 0, 0}}},
      {"formula entered into a cell an entered formula reads", [](Sheet&, Sheet&) {},
       [](Sheet& a, Sheet&) {
         a.setFormula(1, 2, "=R1C1+1");
         a.setFormula(1, 1, "=5");
       },
       {{0, 1, 2, 1, 6}, {0, 1, 1, 5, 5}}},
      {"sum over entered formulas, then one of its cells changes", [](Sheet&, Sheet&) {},
       [](Sheet& a, Sheet&) {
         a.cells(1, 1, 3, 1).setFormula("=1");
         a.setFormula(1, 2, "=SUM(R1C1:R3C1)");
         a.setValue(2, 1, 10.0);
       },
       {{0, 1, 2, 3, 12}}},
      {"two entered formulas, their precedents change one after the other", [](Sheet&, Sheet&) {},
       [](Sheet& a, Sheet&) {
         a.setFormula(1, 3, "=R1C1+1");
         a.setFormula(2, 3, "=R1C2+1");
         a.setValue(1, 2, 5.0);
         a.setValue(1, 1, 7.0);
       },
       {{0, 1, 3, 1, 8}, {0, 2, 3, 1, 6}}},
      {"two entered formulas share a stale precedent",
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 1.0);
         a.setFormula(1, 2, "=R1C1+1");
       },
       [](Sheet& a, Sheet&) {
         a.setValue(1, 1, 5.0);
         a.setFormula(1, 3, "=R1C2*10");
         a.setFormula(2, 3, "=R1C2+R2C1");
         a.setValue(2, 1, 3.0);
         a.setValue(1, 1, 100.0);
       },
       {{0, 1, 2, 6, 101}, {0, 1, 3, 60, 1010}, {0, 2, 3, 6, 104}}},
      {"other sheet", [](Sheet& a, Sheet&) { a.setValue(1, 1, 1.0); },
       [](Sheet& a, Sheet& b) {
         b.setFormula(1, 1, "=Sheet1!R1C1+1");
         a.setValue(1, 1, 4.0);
         b.setValue(5, 5, 1.0);  // an unrelated write leaves it owed
       },
       {{1, 1, 1, 2, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Application app;
    Workbook& wb = app.addWorkbook();
    Sheet* sh[2] = {&wb.addSheet("Sheet1"), &wb.addSheet("Sheet2")};
    c.automatic(*sh[0], *sh[1]);
    app.setCalculation(CalcMode::Manual);
    c.manual(*sh[0], *sh[1]);
    for (const Check& k : c.checks) EXPECT_EQ(sh[k.sheet]->value(k.row, k.col), Value(k.entered)) << k.row << "," << k.col;
    app.calculate();
    for (const Check& k : c.checks) EXPECT_EQ(sh[k.sheet]->value(k.row, k.col), Value(k.calculated)) << k.row << "," << k.col;
  }
}

// Thousands of formulas entered in manual mode are calculated side by side when something
// reads them: each with what it reads as entry one after another calculates it (a stale
// formula it reads calculated too, another entered formula, a cycle), the same values on
// one thread and on eight.
TEST(RecalcManualEntry, ManyEnteredFormulasGiveTheValuesOfOneAfterAnother) {
  constexpr int kRows = 3000;
  const auto run = [](int threads) {
    Application app;
    app.setCalculationThreads(threads);
    Sheet& a = app.addWorkbook().addSheet("Sheet1");
    for (int r = 1; r <= kRows; ++r) a.setValue(r, 1, double(r));
    a.cells(1, 2, kRows, 2).setFormula("=RC1*2");
    app.calculate();
    app.setCalculation(CalcMode::Manual);
    for (int r = 1; r <= kRows; ++r) a.setValue(r, 1, double(r + 1000));  // column B goes stale
    a.cells(1, 3, kRows, 3).setFormula("=RC2+RC1");     // reads a stale formula
    a.cells(1, 4, kRows, 4).setFormula("=R[1]C3*2");    // reads an entered one, listed before it
    a.setFormula(1, 5, "=R2C5+1");                      // a cycle
    a.setFormula(2, 5, "=R1C5+1");
    a.cells(1, 6, kRows, 6).setFormula("=SUM(R1C1:R5C1)+RC1");
    std::vector<Value> seen;
    for (int c = 2; c <= 6; ++c)
      for (int r = 1; r <= kRows; ++r) seen.push_back(a.value(r, c));
    return seen;
  };
  const std::vector<Value> one = run(1), eight = run(8);
  ASSERT_EQ(one.size(), eight.size());
  for (std::size_t i = 0; i < one.size(); ++i)
    ASSERT_EQ(one[i], eight[i]) << "row " << i % kRows + 1 << ", column " << i / kRows + 2;
  // Column C: the stale B calculated with the new A; D: C of the row below, doubled.
  EXPECT_EQ(eight[std::size_t(kRows) + 9], Value(3.0 * 1010));
  EXPECT_EQ(eight[2 * std::size_t(kRows) + 9], Value(6.0 * 1011));
  EXPECT_EQ(eight[3 * std::size_t(kRows)], Value(ErrorCode::Circular));
  EXPECT_EQ(eight[4 * std::size_t(kRows) + 9], Value(5015.0 + 1010));
}

TEST_F(RecalcTest, CircularReferencesGiveAnErrorAndRecover) {
  s->setFormula(1, 1, "=R2C1+1");
  s->setFormula(2, 1, "=R1C1+1");
  s->setFormula(3, 1, "=R2C1*2");
  s->setFormula(4, 1, "=RC+1");
  s->setFormula(5, 2, "=SUM(C2)");
  s->setFormula(6, 1, "=IFERROR(R1C1,0)");
  const Value circ(ErrorCode::Circular);
  EXPECT_EQ(s->value(1, 1), circ);
  EXPECT_EQ(s->value(2, 1), circ);
  EXPECT_EQ(s->value(3, 1), circ);
  EXPECT_EQ(s->value(4, 1), circ);
  EXPECT_EQ(s->value(5, 2), circ);
  EXPECT_EQ(num(*s, 6, 1), 0.0);
  app.calculateFull();
  EXPECT_EQ(s->value(2, 1), circ);
  s->setValue(2, 1, 5.0);  // breaks the cycle
  EXPECT_EQ(num(*s, 1, 1), 6.0);
  EXPECT_EQ(num(*s, 3, 1), 10.0);
  EXPECT_EQ(num(*s, 6, 1), 6.0);
}

TEST_F(RecalcTest, RangeWriteOfOneFormula) {
  s->range("A1:A3,C1:C3").setValue(2.0);
  s->range("B1:B3,D1:D3").setFormula("=RC[-1]*R1C1");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(num(*s, r, 2), 4.0);
    EXPECT_EQ(num(*s, r, 4), 4.0);
  }
  s->range("E2:F3").setFormula("=$A$1+A2", Notation::A1);  // adjusted like a fill
  EXPECT_EQ(s->formula(3, 6, Notation::A1), "=$A$1+B3");
  EXPECT_EQ(num(*s, 3, 6), 6.0);
  s->range("B1:B3").clearContents();
  EXPECT_FALSE(s->hasFormula(2, 2));
  EXPECT_EQ(s->value(2, 2), Value());
}

TEST_F(RecalcTest, FormulaReplacedOrRemovedUpdatesDependents) {
  s->setValue(1, 1, 1.0);
  s->setFormula(2, 1, "=R1C1+1");
  s->setFormula(3, 1, "=SUM(R1C1:R2C1)");
  EXPECT_EQ(num(*s, 3, 1), 3.0);
  s->setFormula(2, 1, "=R1C1+100");
  EXPECT_EQ(num(*s, 3, 1), 102.0);
  s->setValue(2, 1, Value());
  EXPECT_EQ(num(*s, 3, 1), 1.0);
  s->setValue(1, 1, 7.0);  // the removed formula no longer listens
  EXPECT_EQ(s->value(2, 1), Value());
  EXPECT_EQ(num(*s, 3, 1), 7.0);
}

// A column of formulas written at once over cells already calculated: every reader of the
// column (a range over it, a wide range, a cell, a reader of a reader, another sheet, the
// column's own formulas reading the row above) follows, whatever was written before.
TEST_F(RecalcTest, AColumnWrittenAtOnceMarksEveryReader) {
  Sheet& other = book->addSheet("Other");
  for (int r = 1; r <= 5; ++r) s->setValue(r, 1, double(r));
  s->range("R1C2:R5C2").setFormula("=RC1*2");
  s->setFormula(1, 45, "=SUM(R1C2:R5C2)");
  s->setFormula(2, 45, "=SUM(R1C2:R5C40)");
  s->setFormula(3, 45, "=R3C2+1");
  s->setFormula(4, 45, "=R3C45*10");
  other.setFormula(1, 1, "=Sheet1!R5C2-1");
  const auto check = [&](const std::function<double(int)>& b, const char* what) {
    SCOPED_TRACE(what);
    double sum = 0;
    for (int r = 1; r <= 5; ++r) sum += b(r);
    EXPECT_EQ(num(*s, 1, 45), sum);
    EXPECT_EQ(num(*s, 2, 45), sum);
    EXPECT_EQ(num(*s, 3, 45), b(3) + 1);
    EXPECT_EQ(num(*s, 4, 45), (b(3) + 1) * 10);
    EXPECT_EQ(num(other, 1, 1), b(5) - 1);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(num(*s, r, 2), b(r)) << r;
  };
  check([](int r) { return 2.0 * r; }, "first");
  s->range("R1C2:R5C2").setFormula("=RC1*3");
  check([](int r) { return 3.0 * r; }, "rewritten");
  s->setFormula(1, 2, "=7");
  s->range("R2C2:R5C2").setFormula("=R[-1]C+RC1");  // each row reads the one above
  check([](int r) { return 7.0 + r * (r + 1) / 2 - 1; }, "running");
  s->range("R1C2:R3C2").setFormula("=RC1");
  check([](int r) { return r <= 3 ? double(r) : 3.0 + r * (r + 1) / 2 - 6; }, "partly");
}

// Many formulas over one range (its dependents then kept in an index): overwriting, removing
// and writing them again keeps every dependency exact, and a range nobody reads any more
// leaves the sheet's structures.
TEST_F(RecalcTest, RangeDependentsLeaveAndReturn) {
  for (int r = 1; r <= 10; ++r) s->setValue(r, 1, double(r));
  s->range("R1C2:R100C2").setFormula("=SUM(R1C1:R10C1)");
  s->range("R1C3:R100C3").setFormula("=SUM(R1C1:R10C1)*2");
  EXPECT_EQ(num(*s, 100, 2), 55.0);
  s->range("R1C2:R60C2").setFormula("=R1C1*2");  // 60 leave the range of column 2
  s->setValue(5, 1, 105.0);
  EXPECT_EQ(num(*s, 1, 2), 2.0);
  EXPECT_EQ(num(*s, 61, 2), 155.0);
  EXPECT_EQ(num(*s, 100, 2), 155.0);
  EXPECT_EQ(num(*s, 7, 3), 310.0);
  s->range("R1C2:R60C2").setFormula("=SUM(R1C1:R10C1)");  // and come back
  s->setValue(5, 1, 5.0);
  for (int r : {1, 30, 60, 61, 100}) EXPECT_EQ(num(*s, r, 2), 55.0) << r;
  s->range("R1C2:R100C3").clearContents();
  EXPECT_TRUE(s->data().rangeNodes.empty());
  for (const auto& c : s->data().cols) EXPECT_TRUE(c.ranges.empty());
  s->setFormula(1, 4, "=SUM(R1C1:R10C1)");
  s->setValue(1, 1, 11.0);
  EXPECT_EQ(num(*s, 1, 4), 65.0);
}

// A column of formulas reading a rectangle that stays put (its rows absolute) joins it once
// for the column; each formula is still its dependent exactly once: with the rectangle read
// twice, named with the sheet's own name, or beside a rectangle that moves with the row, and
// when part of the column is written over and written again.
TEST_F(RecalcTest, AColumnReadingAFixedRectangleCountsEachFormulaOnce) {
  for (int r = 1; r <= 41; ++r) s->setValue(r, 1, double(r));
  s->range("R1C2:R40C2").setFormula("=SUM(R1C1:R10C1)+SUM(R1C1:R10C1)");
  s->range("R1C3:R40C3").setFormula("=SUM(Sheet1!R1C1:R10C1)+SUM(R1C1:R10C1)");
  s->range("R1C4:R40C4").setFormula("=SUM(R1C1:R10C1)+SUM(RC1:R[1]C1)");
  const auto dependents = [&] {
    const auto& nodes = s->data().rangeNodes;
    const auto it = nodes.find(CellRect{1, 1, 10, 1});
    return it == nodes.end() ? std::size_t(0) : it->second->deps.size();
  };
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    double sum = 0;
    for (int r = 1; r <= 10; ++r) sum += num(*s, r, 1);
    for (int r = 1; r <= 40; ++r) {
      EXPECT_EQ(num(*s, r, 2), 2 * sum) << r;
      EXPECT_EQ(num(*s, r, 3), 2 * sum) << r;
      EXPECT_EQ(num(*s, r, 4), sum + num(*s, r, 1) + num(*s, r + 1, 1)) << r;
    }
  };
  EXPECT_EQ(dependents(), 120u);
  check("written");
  s->setValue(3, 1, 30.0);
  check("changed");
  s->range("R5C2:R25C3").setFormula("=R1C1");
  EXPECT_EQ(dependents(), 78u);
  s->setValue(4, 1, 40.0);
  EXPECT_EQ(num(*s, 5, 2), 1.0);
  s->range("R5C2:R25C2").setFormula("=SUM(R1C1:R10C1)+SUM(R1C1:R10C1)");
  s->range("R5C3:R25C3").setFormula("=SUM(Sheet1!R1C1:R10C1)+SUM(R1C1:R10C1)");
  EXPECT_EQ(dependents(), 120u);
  s->setValue(9, 1, 90.0);
  check("written again");
  s->range("R1C2:R40C4").clearContents();
  EXPECT_TRUE(s->data().rangeNodes.empty());
}

// A reference written twice in one formula is registered once: the cell's list of dependents
// and the rectangle's node hold the formula once, also after inserted rows move the references,
// and nothing is left once the formula goes.
TEST_F(RecalcTest, AReferenceWrittenTwiceIsRegisteredOnce) {
  for (int r = 1; r <= 10; ++r) s->setValue(r, 1, double(r));
  s->setFormula(1, 3, "=R1C1+R1C1+SUM(R2C1:R5C1)+SUM(R2C1:R5C1)*R1C1");
  const auto edgesOn = [&](int row, int col) {
    const auto& d = s->data();
    const auto& deps = d.cols[std::size_t(col - 1)].deps;
    std::size_t n = 0;
    for (std::uint32_t e = std::size_t(row) <= deps.size() ? deps[std::size_t(row - 1)] : 0; e; e = d.edges[e - 1].next)
      ++n;
    return n;
  };
  const auto nodeDeps = [&](CellRect r) {
    const auto it = s->data().rangeNodes.find(r);
    return it == s->data().rangeNodes.end() ? std::size_t(0) : it->second->deps.size();
  };
  EXPECT_EQ(edgesOn(1, 1), 1u);
  EXPECT_EQ(nodeDeps(CellRect{2, 1, 5, 1}), 1u);
  EXPECT_EQ(num(*s, 1, 3), 1 + 1 + 14 + 14 * 1);
  s->insertRows(1, 2);
  EXPECT_EQ(s->formula(3, 3), "=R3C1+R3C1+SUM(R4C1:R7C1)+SUM(R4C1:R7C1)*R3C1");
  EXPECT_EQ(edgesOn(3, 1), 1u);
  EXPECT_EQ(nodeDeps(CellRect{4, 1, 7, 1}), 1u);
  s->setValue(3, 1, 5.0);
  s->setValue(4, 1, 12.0);
  EXPECT_EQ(num(*s, 3, 3), 5 + 5 + 24 + 24 * 5);
  s->clearContents(CellRect{3, 3, 3, 3});
  EXPECT_EQ(edgesOn(3, 1), 0u);
  EXPECT_TRUE(s->data().rangeNodes.empty());
}

// A rectangle of another sheet is joined by each formula that reads it: each formula is its
// dependent once, whether its references could all be told apart or not (past 16 distinct
// ones, where the rectangle is read twice, written two ways), when some leave and when they
// all go.
TEST_F(RecalcTest, ARectangleOfAnotherSheetCountsEachReaderOnce) {
  Sheet& data = book->addSheet("Data");
  for (int r = 1; r <= 30; ++r) data.setValue(r, 1, double(r));
  s->range("R1C1:R80C1").setFormula("=SUM(Data!R1C1:R10C1)*2");
  std::string many = "=";
  for (int r = 11; r <= 27; ++r) many += "Data!R" + std::to_string(r) + "C1+";
  many += "SUM(Data!R1C1:R10C1)+SUM(Data!R1C1:R[9]C1)";  // in row 1: the same rectangle, written apart
  s->setFormula(1, 2, many);
  const auto dependents = [&] {
    const auto& nodes = data.data().rangeNodes;
    const auto it = nodes.find(CellRect{1, 1, 10, 1});
    return it == nodes.end() ? std::size_t(0) : it->second->deps.size();
  };
  const auto check = [&](int firstReader, const char* what) {
    SCOPED_TRACE(what);
    double sum = 0, cells = 0;
    for (int r = 1; r <= 10; ++r) sum += num(data, r, 1);
    for (int r = 11; r <= 27; ++r) cells += num(data, r, 1);
    for (int r = firstReader; r <= 80; ++r) EXPECT_EQ(num(*s, r, 1), 2 * sum) << r;
    EXPECT_EQ(num(*s, 1, 2), cells + 2 * sum);
  };
  EXPECT_EQ(dependents(), 81u);
  check(1, "written");
  data.setValue(4, 1, 40.0);
  check(1, "changed");
  s->clearContents(CellRect{1, 1, 40, 1});
  EXPECT_EQ(dependents(), 41u);
  data.setValue(7, 1, 70.0);
  check(41, "half gone");
  s->range("R1C1:R40C1").setFormula("=SUM(Data!R1C1:R10C1)*2");
  s->setFormula(1, 2, many);
  EXPECT_EQ(dependents(), 81u);
  data.setValue(2, 1, 20.0);
  check(1, "back");
  s->clearContents(CellRect{1, 1, 80, 2});
  EXPECT_TRUE(data.data().rangeNodes.empty());
}

// A column of one formula shares its per-column references; each cell still counts on its
// own: overwritten cells stop listening, rewrites and structure changes keep it exact.
TEST_F(RecalcTest, ColumnOfOneFormulaTracksEachCell) {
  for (int r = 1; r <= 20; ++r) s->setValue(r, 1, double(r));
  s->setValue(1, 3, 2.0);
  s->range("B1:B20").setFormula("=RC[-1]*R1C3");
  app.calculate();
  s->setValue(5, 1, 50.0);
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(num(*s, 5, 2), 100.0);
  s->setFormula(7, 2, "=5");
  s->setValue(8, 2, 8.0);
  s->setFormula(9, 2, "=RC[-1]*R1C3");  // the same formula written alone
  app.calculate();
  s->setValue(7, 1, 70.0);
  s->setValue(8, 1, 80.0);
  EXPECT_EQ(pending(), 0u);
  s->setValue(9, 1, 90.0);
  EXPECT_EQ(pending(), 1u);
  s->setValue(1, 3, 3.0);
  EXPECT_EQ(pending(), 18u);  // all but B7 and B8
  EXPECT_EQ(num(*s, 7, 2), 5.0);
  EXPECT_EQ(num(*s, 8, 2), 8.0);
  EXPECT_EQ(num(*s, 9, 2), 270.0);
  EXPECT_EQ(num(*s, 20, 2), 60.0);
  // Written again and again, in part with another formula.
  for (int k = 0; k < 40; ++k) s->range("B1:B20").setFormula(k % 2 ? "=RC[-1]*R1C3" : "=RC[-1]+R1C3");
  s->range("B11:B18").setFormula("=RC[-1]+R1C3");
  app.calculate();
  s->setValue(3, 1, 4.0);
  s->setValue(12, 1, 1.0);
  EXPECT_EQ(pending(), 2u);
  EXPECT_EQ(num(*s, 3, 2), 12.0);
  EXPECT_EQ(num(*s, 12, 2), 4.0);
  s->setValue(1, 3, 1.0);
  EXPECT_EQ(pending(), 20u);
  EXPECT_EQ(num(*s, 11, 2), 12.0);
  EXPECT_EQ(num(*s, 19, 2), 19.0);
  // Rows inserted inside the column: each formula reads its own row still.
  s->insertRows(10, 3);
  app.calculate();
  EXPECT_EQ(s->formula(14, 2), "=RC[-1]+R1C3");
  s->setValue(14, 1, 100.0);
  s->setValue(4, 1, 10.0);
  EXPECT_EQ(pending(), 2u);
  EXPECT_EQ(num(*s, 14, 2), 101.0);
  EXPECT_EQ(num(*s, 4, 2), 10.0);
  s->deleteRows(1, 2);  // R1C3 goes: every formula reads #REF!
  EXPECT_TRUE(s->value(2, 2).isError());
}

// One column read by many columns of formulas, as a calibration reads a channel's readings
// block after block: past the records a column keeps for columns of formulas the readers
// register one by one, and every reader follows a change, whatever was written, written
// again or cleared.
TEST_F(RecalcTest, AColumnReadByManyColumnsOfFormulasMarksEachReader) {
  constexpr int kBlocks = 150;  // blocks of ten rows in column B, each reading A1:A10
  for (int r = 1; r <= 10; ++r) s->setValue(r, 1, double(r));
  const auto text = [](int k, const char* op) {
    return "=R[-" + std::to_string(10 * k) + "]C1" + op + std::to_string(k + 1);
  };
  const auto block = [&](int k) {
    return s->range("R" + std::to_string(10 * k + 1) + "C2:R" + std::to_string(10 * k + 10) + "C2");
  };
  for (int k = 0; k < kBlocks; ++k) block(k).setFormula(text(k, "*"));
  for (int k = 0; k < 40; ++k) block(k).setFormula(text(k, "*"));   // the same again
  for (int k = 40; k < 60; ++k) block(k).setFormula(text(k, "+"));  // another formula
  for (int k = 60; k < 70; ++k) block(k).clearContents();
  app.calculate();
  s->setValue(5, 1, 50.0);
  EXPECT_EQ(pending(), std::size_t(kBlocks - 10));
  for (int k = 0; k < kBlocks; ++k) {
    if (k >= 60 && k < 70) {
      EXPECT_TRUE(s->value(10 * k + 5, 2).isEmpty()) << k;
      continue;
    }
    const auto expected = [&](double a) { return k >= 40 && k < 60 ? a + k + 1 : a * (k + 1); };
    EXPECT_EQ(num(*s, 10 * k + 5, 2), expected(50.0)) << k;
    EXPECT_EQ(num(*s, 10 * k + 6, 2), expected(6.0)) << k;
  }
}

}  // namespace

// Many ranges in one column or the sheet's wide list: a range per row across 70 columns
// (wide), across three columns, and a growing column total per row. Enough writes go to
// each column that its list indexes the ranges by row; every formula a write reaches must
// still follow it, also after ranges are removed and others added (which drops the index).
TEST(RecalcRangeIndex, EveryRangeHoldingAChangedCellFollowsIt) {
  Application app;
  Sheet& s = app.addWorkbook("Book1").addSheet("Sheet1");
  constexpr int kRows = 200, kCols = 70;
  std::vector<std::vector<double>> v(kRows + 1, std::vector<double>(kCols + 1, 0.0));
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) s.setValue(r, c, v[r][c] = r + c / 100.0);
  auto writeFormulas = [&](int from, int to) {
    s.range("R" + std::to_string(from) + "C72:R" + std::to_string(to) + "C72").setFormula("=SUM(RC1:RC70)");
    s.range("R" + std::to_string(from) + "C73:R" + std::to_string(to) + "C73").setFormula("=SUM(RC1:RC3)");
    s.range("R" + std::to_string(from) + "C74:R" + std::to_string(to) + "C74").setFormula("=SUM(R1C2:RC2)");
  };
  writeFormulas(1, kRows);
  auto expectRow = [&](int r) {
    double wide = 0, narrow = 0, total = 0;
    for (int c = 1; c <= kCols; ++c) wide += v[r][c];
    for (int c = 1; c <= 3; ++c) narrow += v[r][c];
    for (int k = 1; k <= r; ++k) total += v[k][2];
    if (!s.hasFormula(r, 72)) return;
    EXPECT_DOUBLE_EQ(s.value(r, 72).number(), wide) << "row " << r;
    EXPECT_DOUBLE_EQ(s.value(r, 73).number(), narrow) << "row " << r;
    EXPECT_DOUBLE_EQ(s.value(r, 74).number(), total) << "row " << r;
  };
  auto writes = [&](int round) {
    for (int k = 0; k < 400; ++k) {
      const int r = 1 + (k * 37 + round * 11) % kRows, c = 1 + (k * 13 + round) % 3 + (k % 5 == 0 ? 40 : 0);
      s.setValue(r, c, v[r][c] = 1000.0 * round + k);
      if (k % 25 == 0)
        for (int q : {1, r, kRows}) expectRow(q);
    }
    for (int r = 1; r <= kRows; ++r) expectRow(r);
  };
  writes(1);
  s.range("R50C72:R149C74").clearContents();  // a hundred ranges of each list leave it
  writes(2);
  writeFormulas(50, 149);  // and come back
  writes(3);
  s.setValue(1, 2, 0.5);  // every column total reads row 1
  v[1][2] = 0.5;
  for (int r = 1; r <= kRows; ++r) expectRow(r);
}

// A change that reaches a whole column of formulas (all reading one cell) reaches what reads
// any of them: single cells beside and below, ranges down the column (growing totals, their
// list indexed by row after many single writes) and ranges across it. Every value follows,
// before and after the index, from the top, the middle and the last row.
TEST(RecalcColumnReach, ChangeThroughAColumnOfFormulasReachesEveryReader) {
  Application app;
  Sheet& s = app.addWorkbook("Book1").addSheet("Sheet1");
  constexpr int kRows = 200;
  std::vector<double> a(kRows + 1);
  double factor = 2.0;
  for (int r = 1; r <= kRows; ++r) s.setValue(r, 1, a[r] = r * 0.5);
  s.setValue(1, 3, factor);
  s.range("R1C2:R200C2").setFormula("=RC[-1]*R1C3");   // B: reads A beside it and C1
  s.range("R1C4:R200C4").setFormula("=SUM(R1C2:RC2)");  // D: growing total of B
  s.range("R2C5:R200C5").setFormula("=R[-1]C2+1");       // E: B of the row above
  s.range("R1C6:R200C6").setFormula("=SUM(RC2:RC4)");    // F: B, C and D of its row
  auto expectAll = [&](const char* when) {
    double total = 0;
    for (int r = 1; r <= kRows; ++r) {
      const double b = a[r] * factor;
      total += b;
      const double c = r == 1 ? factor : 0.0;
      EXPECT_DOUBLE_EQ(s.value(r, 2).number(), b) << when << ", row " << r;
      EXPECT_DOUBLE_EQ(s.value(r, 4).number(), total) << when << ", row " << r;
      if (r > 1) { EXPECT_DOUBLE_EQ(s.value(r, 5).number(), a[r - 1] * factor + 1) << when << ", row " << r; }
      EXPECT_DOUBLE_EQ(s.value(r, 6).number(), b + c + total) << when << ", row " << r;
    }
  };
  expectAll("built");
  struct Step {
    const char* what;
    int singleWrites;  // single cells of A written first (each scans B's range list once)
    double newFactor;
  };
  const Step steps[] = {
      {"factor changed", 0, 3.0},
      {"after a few single writes", 5, -1.5},
      {"with B's ranges indexed", 2000, 0.25},
      {"again, index kept", 0, 7.0},
  };
  for (const Step& st : steps) {
    for (int k = 0; k < st.singleWrites; ++k) {
      const int r = 1 + (k * 37) % kRows;
      s.setValue(r, 1, a[r] = k + 0.125);
      if (k % 250 == 0) expectAll(st.what);
    }
    factor = st.newFactor;
    s.setValue(1, 3, factor);
    expectAll(st.what);
    // Rows in the middle and at the end, written as one block.
    std::vector<std::vector<Value>> block;
    for (int r = 99; r <= kRows; ++r) block.push_back({Value(a[r] = a[r] + 1)});
    s.range("R99C1:R200C1").setValues(block);
    expectAll(st.what);
  }
}
