// Distinct sheets written from distinct threads (ParallelWrites): the workbook holds and
// calculates exactly what the same writes made one after another give, before and after
// later changes (which shows that every dependency was registered).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

constexpr int kSheets = 24;
constexpr int kRows = 40;

std::string sheetName(int i) { return "S" + std::to_string(i); }

// Before any writer runs, on one thread: the sheets, a summary reading every sheet (its
// references are registered before the writes reach them), and on each sheet formulas
// reading other sheets that the writers then replace.
void prepare(Application& app) {
  Workbook& wb = app.addWorkbook("Book1");
  for (int i = 1; i <= kSheets; ++i) wb.addSheet(sheetName(i));
  Sheet& sum = wb.addSheet("Summary");
  for (int i = 1; i <= kSheets; ++i) {
    const std::string q = "'" + sheetName(i) + "'!";
    sum.setFormula(i, 1, "=" + q + "R1C6");
    sum.setFormula(i, 2, "=SUM(" + q + "R1C1:R" + std::to_string(kRows) + "C1)");
    sum.setFormula(i, 3, "=" + q + "R3C6*2");
    Sheet& s = *wb.sheet(sheetName(i));
    const std::string other = "'" + sheetName(i % kSheets + 1) + "'!";
    s.setFormula(4, 6, "=" + other + "R2C1+1");         // replaced by a constant
    s.setFormula(5, 6, "=SUM(" + other + "R1C2:R5C2)");  // replaced by another formula
    s.setFormula(8, 6, "=" + other + "R1C1");            // kept: reads a sheet being written
  }
  // Calculated (automatic mode) or entered (manual mode) before the writes: what they reach
  // on other sheets must be marked again.
  sum.value(1, 1);
}

// What one writer puts into sheet i. `late`: constants rewritten after the formulas that
// read them (automatic mode; in manual mode the entry calculation would see the old value).
void writeSheet(Workbook& wb, int i, bool late) {
  Sheet& s = *wb.sheet(sheetName(i));
  std::vector<std::vector<Value>> block(kRows, std::vector<Value>(3));
  for (int r = 0; r < kRows; ++r) {
    block[r][0] = Value(double((r * 7 + i) % 11));
    block[r][1] = Value(r * 0.5 + i);
    block[r][2] = r % 5 == 0 ? Value("x" + std::to_string(i)) : Value(double(r - i));
  }
  s.cells(1, 1, kRows, 3).setValues(block);
  const std::string rows = std::to_string(kRows);
  s.cells(1, 4, kRows, 4).setFormula("=RC[-3]*2+RC[-2]");  // a column of one formula
  s.cells(1, 5, kRows, 5).setFormula("=RC[-1]-R1C1");
  s.setFormula(1, 6, "=SUM(R1C4:R" + rows + "C4)");
  s.setFormula(2, 6, "=SUMIF(R1C1:R" + rows + "C1,\">5\",R1C2:R" + rows + "C2)");
  // Reads a formula of another sheet that another thread writes.
  const std::string prev = "'" + sheetName(i == 1 ? kSheets : i - 1) + "'!";
  s.setFormula(3, 6, "=" + prev + "R1C6+R2C6");
  s.setValue(4, 6, Value(double(i)));
  s.setFormula(5, 6, "=COUNTIF(" + prev + "R1C1:R" + rows + "C1,\">3\")");
  // Written twice, and written then replaced: a reference to another sheet that never lands.
  s.setFormula(6, 6, "=" + prev + "R2C2*3");
  s.setFormula(6, 6, "=" + prev + "R2C2*3");
  s.setFormula(7, 6, "=" + prev + "R3C3");
  s.setValue(7, 6, Value("gone"));
  s.cells(9, 6, 12, 6).setFormula("=SUM(" + prev + "R1C5:R" + rows + "C5)+R[-8]C[-1]");
  if (late) {
    s.setValue(3, 1, Value(100.0 + i));
    s.cells(10, 2, 12, 2).setValue(Value(-1.5));
  }
}

// Every cell of every sheet: value and formula.
std::vector<std::string> snapshot(Workbook& wb) {
  std::vector<std::string> out;
  for (int k = 0; k < wb.sheetCount(); ++k) {
    Sheet& s = wb.sheetAt(k);
    for (int r = 1; r <= kRows + 2; ++r)
      for (int c = 1; c <= 7; ++c)
        out.push_back(s.name() + "!R" + std::to_string(r) + "C" + std::to_string(c) + " " + s.formula(r, c) +
                      " -> " + s.text(r, c));
  }
  return out;
}

// The first cell that differs, if any.
void expectSame(Workbook& got, Workbook& want) {
  const auto g = snapshot(got), w = snapshot(want);
  ASSERT_EQ(g.size(), w.size());
  for (std::size_t i = 0; i < g.size(); ++i)
    if (g[i] != w[i]) {
      ADD_FAILURE() << "parallel " << g[i] << "\n  serial " << w[i];
      return;
    }
}

void buildSerial(Application& app, bool late) {
  prepare(app);
  for (int i = 1; i <= kSheets; ++i) writeSheet(*app.workbook("Book1"), i, late);
}

// write(i) for sheets 1 … n, sheet i on thread (i - 1) % threads.
template <class Write>
void onThreads(int n, int threads, const Write& write) {
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&write, t, n, threads] {
      for (int i = 1 + t; i <= n; i += threads) write(i);
    });
  for (auto& th : pool) th.join();
}

void buildParallel(Application& app, bool late, int threads) {
  prepare(app);
  Workbook& wb = *app.workbook("Book1");
  ParallelWrites scope(app);
  onThreads(kSheets, threads, [&](int i) { writeSheet(wb, i, late); });
  scope.finish();
}

// Later changes reach everything through the registered dependencies.
void change(Application& app) {
  Workbook& wb = *app.workbook("Book1");
  wb.sheet(sheetName(1))->setValue(1, 1, Value(50.0));
  wb.sheet(sheetName(kSheets))->setValue(2, 2, Value(-7.0));
  wb.sheet(sheetName(5))->setValue(2, 1, Value(9.0));  // read by S4's replaced formula no more
  wb.sheet(sheetName(7))->cells(1, 2, kRows, 2).setValue(Value(2.0));
}

TEST(ParallelWrites, SheetsWrittenFromThreadsEqualASerialBuild) {
  struct Case {
    CalcMode mode;
    bool late;
    int threads;
  };
  const Case cases[] = {{CalcMode::Automatic, true, 4}, {CalcMode::Automatic, false, 8},
                        {CalcMode::Manual, false, 3}, {CalcMode::Automatic, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode == CalcMode::Manual ? "manual" : "automatic") + ", " +
                 std::to_string(c.threads) + " threads" + (c.late ? ", late constants" : ""));
    Application serial, parallel;
    serial.setCalculation(c.mode);
    parallel.setCalculation(c.mode);
    buildSerial(serial, c.late);
    buildParallel(parallel, c.late, c.threads);
    // Automatic mode: the same values on the first read. (Manual mode: the entry calculations
    // run as of the finish, so a formula reading a sheet written later in the serial order
    // sees that sheet's values, which the serial build's entry calculation did not yet.)
    if (c.mode == CalcMode::Automatic)
      expectSame(*parallel.workbook("Book1"), *serial.workbook("Book1"));
    serial.calculate();
    parallel.calculate();
    expectSame(*parallel.workbook("Book1"), *serial.workbook("Book1"));
    change(serial);
    change(parallel);
    serial.calculate();
    parallel.calculate();
    expectSame(*parallel.workbook("Book1"), *serial.workbook("Book1"));
  }
}

// A workbook of sheets S1 … S24, sheet i written by write(sheet, i) on `threads` threads
// inside one parallel-writes scope.
template <class Write>
Workbook& writtenSideBySide(Application& app, int threads, const Write& write) {
  Workbook& wb = app.addWorkbook("Book1");
  for (int i = 1; i <= kSheets; ++i) wb.addSheet(sheetName(i));
  ParallelWrites scope(app);
  onThreads(kSheets, threads, [&](int i) { write(*wb.sheet(sheetName(i)), i); });
  scope.finish();
  return wb;
}

TEST(ParallelWrites, CrossSheetChainComputedDirectly) {
  // S1 … S24 each add 1 to the previous sheet's cell: the chain registered at the finish.
  Application app;
  Workbook& wb = writtenSideBySide(app, 4, [](Sheet& s, int i) {
    if (i == 1) s.setValue(1, 1, Value(10.0));
    else s.setFormula(1, 1, "='" + sheetName(i - 1) + "'!R1C1+1");
  });
  EXPECT_EQ(wb.sheet(sheetName(kSheets))->value(1, 1), Value(10.0 + kSheets - 1));
  wb.sheet(sheetName(1))->setValue(1, 1, Value(-3.0));
  EXPECT_EQ(wb.sheet(sheetName(kSheets))->value(1, 1), Value(-3.0 + kSheets - 1));
}

// Sheets large enough that the finish settles them side by side, in manual mode: the
// formulas written owe their entry calculation (as of the finish), also those rewritten
// while a change had them waiting for the calculation; the others keep their old values
// until it. The values are computed here directly.
TEST(ParallelWrites, LargeSheetsOweTheirEntryCalculations) {
  constexpr int kLarge = 8, kLargeRows = 6500;  // over 100,000 formulas
  Application app;
  app.setCalculation(CalcMode::Manual);
  Workbook& wb = app.addWorkbook("Book1");
  for (int i = 1; i <= kLarge; ++i) {
    Sheet& s = wb.addSheet(sheetName(i));
    s.setValue(1, 1, Value(1.0));
    s.cells(1, 2, 10, 2).setFormula("=R1C1*2");
    EXPECT_EQ(s.value(10, 2), Value(2.0));  // entered: calculated
    s.setValue(1, 1, Value(double(i)));     // B1:B10 wait for the calculation
  }
  {
    ParallelWrites scope(app);
    onThreads(kLarge, 4, [&](int i) {
      Sheet& s = *wb.sheet(sheetName(i));
      std::vector<std::vector<Value>> col(kLargeRows, std::vector<Value>(1));
      for (int r = 1; r <= kLargeRows; ++r) col[r - 1][0] = Value(double(r));
      s.cells(1, 3, kLargeRows, 3).setValues(col);
      s.cells(1, 4, kLargeRows, 4).setFormula("=RC[-1]*2+R1C1");
      s.cells(1, 5, kLargeRows, 5).setFormula("=RC[-1]-1");
      s.cells(1, 2, 5, 2).setFormula("=R1C1*5");  // rewritten while waiting
    });
  }
  // A1 of sheet i holds i + shift.
  auto expectSheets = [&](bool calculated, double shift) {
    for (int i = 1; i <= kLarge; ++i) {
      Sheet& s = *wb.sheet(sheetName(i));
      SCOPED_TRACE(sheetName(i) + (calculated ? ", calculated" : ", entered"));
      const double a1 = i + shift;
      for (int r : {1, 2, 5, 6, 10}) EXPECT_EQ(s.value(r, 2), Value(r <= 5 ? 5.0 * a1 : calculated ? 2.0 * a1 : 2.0));
      for (int r : {1, 2, kLargeRows / 2, kLargeRows}) {
        EXPECT_EQ(s.value(r, 4), Value(2.0 * r + a1));
        EXPECT_EQ(s.value(r, 5), Value(2.0 * r + a1 - 1));
      }
    }
  };
  expectSheets(false, 0);
  app.calculate();
  expectSheets(true, 0);
  // Everything calculated again (the formulas listed sheet by sheet side by side).
  for (int i = 1; i <= kLarge; ++i) wb.sheet(sheetName(i))->setValue(1, 1, Value(i + 0.5));
  app.calculateFull();
  expectSheets(true, 0.5);
}

// A summary sheet written inside the scope with tens of thousands of references to other
// sheets (which join the sheets they read side by side at the finish), formulas replaced
// (whose references leave), one written twice: later changes reach exactly what reads them,
// with one calculation thread or eight. The values are computed here directly.
TEST(ParallelWrites, ManyReferencesToOtherSheetsJoinTheSheetsTheyRead) {
  constexpr int kValueRows = 1000;
  for (int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " calculation threads");
    Application app;
    app.setCalculationThreads(threads);
    Workbook& wb = app.addWorkbook("Book1");
    std::vector<std::vector<Value>> col(kValueRows, std::vector<Value>(1));
    for (int i = 1; i <= kSheets; ++i) {
      Sheet& s = wb.addSheet(sheetName(i));
      for (int r = 1; r <= kValueRows; ++r) col[r - 1][0] = Value(double(r * i));
      s.cells(1, 1, kValueRows, 1).setValues(col);
      s.setValue(1, 2, Value(double(i)));
    }
    Sheet& sum = wb.addSheet("Summary");
    const auto q = [](int i) { return "'" + sheetName((i - 1) % kSheets + 1) + "'!"; };
    for (int i = 1; i <= kSheets; ++i) sum.setFormula(i, 30, "=" + q(i) + "R2C1*2");  // replaced below
    EXPECT_EQ(sum.value(3, 30), Value(12.0));
    {
      ParallelWrites scope(app);
      for (int i = 1; i <= kSheets; ++i) {
        sum.cells(1, i, kValueRows, i).setFormula("=" + q(i) + "RC1+" + q(i + 1) + "R1C2");
        sum.setFormula(kValueRows + 1, i, "=SUM(" + q(i) + "R1C1:R" + std::to_string(kValueRows) + "C1)");
        sum.setFormula(i, 30, "=" + q(i + 2) + "R1C2");
        sum.setFormula(i, 30, "=" + q(i + 2) + "R1C2");
      }
    }
    // Sheet i: A(r) = r * a[i], B1 = b[i]; changes below move a[3] (A500 only) and b[7].
    std::vector<double> b(kSheets + 1);
    for (int i = 1; i <= kSheets; ++i) b[i] = i;
    const auto expectSummary = [&](double a500of3) {
      for (int i = 1; i <= kSheets; ++i) {
        const int next = i % kSheets + 1;
        for (int r : {1, 500, kValueRows}) {
          const double a = (i == 3 && r == 500) ? a500of3 : double(r * i);
          EXPECT_EQ(sum.value(r, i), Value(a + b[next])) << "row " << r << " column " << i;
        }
        const double total = i * kValueRows * (kValueRows + 1) / 2.0 + (i == 3 ? a500of3 - 1500 : 0);
        EXPECT_EQ(sum.value(kValueRows + 1, i), Value(total)) << "column " << i;
        EXPECT_EQ(sum.value(i, 30), Value(b[(i + 1) % kSheets + 1])) << "row " << i;
      }
    };
    expectSummary(1500);
    wb.sheet(sheetName(3))->setValue(500, 1, Value(-1.0));
    wb.sheet(sheetName(7))->setValue(1, 2, Value(100.0));
    b[7] = 100;
    expectSummary(-1);
    // The replaced formulas read row 2 no more.
    wb.sheet(sheetName(4))->setValue(2, 1, Value(1e6));
    EXPECT_EQ(sum.value(4, 30), Value(b[6]));
  }
}

TEST(ParallelWrites, InsideReadsCalculateNothingAndStructureWaits) {
  Application app;
  Workbook& wb = app.addWorkbook("Book1");
  Sheet& s = wb.addSheet("A");
  s.setValue(1, 1, Value(2.0));
  s.setFormula(1, 2, "=RC[-1]*10");
  EXPECT_EQ(s.value(1, 2), Value(20.0));
  ParallelWrites scope(app);
  s.setValue(1, 1, Value(3.0));
  s.setFormula(2, 2, "=R1C1+1");
  EXPECT_EQ(s.value(1, 1), Value(3.0));   // a constant as written
  EXPECT_EQ(s.value(1, 2), Value(20.0));  // a formula as last calculated
  EXPECT_TRUE(s.value(2, 2).isEmpty());   // not calculated yet
  EXPECT_THROW(wb.addSheet("B"), SheetError);
  EXPECT_THROW(s.insertRows(1), SheetError);
  EXPECT_THROW(s.rename("C"), SheetError);
  EXPECT_THROW(app.calculate(), SheetError);
  EXPECT_THROW(app.setCalculation(CalcMode::Manual), SheetError);
  EXPECT_THROW(ParallelWrites{app}, SheetError);
  scope.finish();
  EXPECT_EQ(s.value(1, 2), Value(30.0));
  EXPECT_EQ(s.value(2, 2), Value(4.0));
  wb.addSheet("B");
}

// Formulas naming a sheet that is not there yet, written from several threads at once (a
// text of each sheet's own, and one text for every sheet): each reads that sheet once it
// is added.
TEST(ParallelWrites, FormulasNamingASheetAddedLaterReadIt) {
  Application app;
  Workbook& wb = writtenSideBySide(app, 8, [](Sheet& s, int i) {
    s.setFormula(1, 1, "=IFERROR(Later!R1C1*" + std::to_string(i) + ",-1)");
    s.setFormula(2, 1, "=IFERROR(Later!R1C1+1,-1)");
  });
  EXPECT_EQ(wb.sheet(sheetName(3))->value(1, 1), Value(-1.0));
  wb.addSheet("Later").setValue(1, 1, Value(5.0));
  for (int i = 1; i <= kSheets; ++i) {
    EXPECT_EQ(wb.sheet(sheetName(i))->value(1, 1), Value(5.0 * i)) << sheetName(i);
    EXPECT_EQ(wb.sheet(sheetName(i))->value(2, 1), Value(6.0)) << sheetName(i);
  }
}

// Texts read ahead on several threads at once (each its own, one text shared by all, one
// naming a sheet not there yet) are the programs the writes then take: the values follow
// what they name, the sheet added later included; a text that does not read fails there.
TEST(ParallelWrites, FormulasReadAheadOnSeveralThreadsAreTheOnesWritten) {
  Application app;
  Workbook& wb = app.addWorkbook("Book1");
  for (int i = 1; i <= kSheets; ++i) wb.addSheet(sheetName(i)).setValue(1, 1, Value(double(i)));
  Sheet& sum = wb.addSheet("Summary");
  auto texts = [](int i) {
    return std::vector<std::string>{"='" + sheetName(i) + "'!R1C1*2",
                                    "=IFERROR(Later!R1C1*" + std::to_string(i) + ",-1)",
                                    "=COUNT(R1C1:R" + std::to_string(kSheets) + "C1)", "not a formula"};
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 1 + t; i <= kSheets; i += 4) sum.prepareFormulas(texts(i));
      });
  }
  for (int i = 1; i <= kSheets; ++i) {
    const std::vector<std::string> t = texts(i);
    sum.setFormula(i, 1, t[0]);
    sum.setFormula(i, 2, t[1]);
    sum.setFormula(i, 3, t[2]);
  }
  for (int i = 1; i <= kSheets; ++i) {
    EXPECT_EQ(sum.value(i, 1), Value(2.0 * i)) << i;
    EXPECT_EQ(sum.value(i, 2), Value(-1.0)) << i;
    EXPECT_EQ(sum.value(i, 3), Value(double(kSheets))) << i;
    EXPECT_EQ(sum.formula(i, 1), texts(i)[0]);
  }
  wb.addSheet("Later").setValue(1, 1, Value(3.0));
  wb.sheet(sheetName(5))->setValue(1, 1, Value(100.0));
  EXPECT_EQ(sum.value(5, 1), Value(200.0));
  for (int i = 1; i <= kSheets; ++i) EXPECT_EQ(sum.value(i, 2), Value(3.0 * i)) << i;
  EXPECT_THROW(sum.prepareFormulas(std::vector<std::string>{"=1+"}), FormulaError);
}

}  // namespace
