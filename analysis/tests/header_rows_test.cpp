// The compiled header rows the copy loop writes onto every analysis sheet
// give the cells, formats, comments and merges a copy of the template's rows
// gives (the engine's own copy is the oracle).
#include <gtest/gtest.h>

#include <string>

#include "analysis/detail.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

using sheet::Notation;
using sheet::Value;

// A template's header rows as the analysis sheets carry them: a statistics
// row of one formula text across the channels with a different one in the
// middle, single formulas reading other rows, labels and numbers, a kept
// formula the engine cannot read, formats, a comment, a merge; below them a
// reading block that neither write may touch.
void fillTemplate(sheet::Sheet& t) {
  t.cells(1, 5, 1, 9).setFormula("=SUMIF(R25C2:R40C2,1,R25C:R40C)/R6C");
  t.setFormula(1, 7, "=R2C*2", Notation::R1C1);
  t.cells(2, 5, 2, 9).setFormula("=AVERAGE(R25C:R40C)");
  t.setFormula(1, 4, "=LARGE(R25C5:R40C9,1)", Notation::R1C1);
  t.setValue(14, 1, Value("Bg"));
  t.setValue(14, 3, Value(3));
  t.setFormula(15, 3, "=R14C+4", Notation::R1C1);
  t.setValue(18, 5, Value(true));
  t.keepUnreadableFormula(19, 6, "=SUM((R25C5:R26C5,R25C6:R26C6))", Notation::R1C1, "union");
  t.decor().setNumberFormat(sheet::CellRect{2, 5, 2, 9}, "0.000");
  t.decor().setInteriorColor(sheet::CellRect{14, 1, 14, 1}, 6);
  t.decor().setComment(15, 3, sheet::Comment{"background end", "Peltrix"});
  t.decor().merges.push_back(sheet::CellRect{16, 1, 16, 3});
  for (int r = 25; r <= 40; ++r)
    for (int c = 2; c <= 9; ++c) t.setValue(r, c, Value(double(r * 10 + c)));
}

// An analysis sheet before the copy: its own file's lines in rows 1 to 20
// (which the header rows replace whole) and readings below.
void fillAnalysis(sheet::Sheet& s) {
  for (int c = 1; c <= 12; ++c) s.setValue(3, c, Value("header " + std::to_string(c)));
  s.setFormula(20, 11, "=R3C1", Notation::R1C1);
  s.decor().setNumberFormat(sheet::CellRect{5, 1, 5, 12}, "0%");
  s.decor().setComment(7, 2, sheet::Comment{"from the file", "x"});
  s.decor().merges.push_back(sheet::CellRect{8, 1, 8, 4});
  s.decor().merges.push_back(sheet::CellRect{20, 1, 22, 1});  // reaches past the rows: erased by both
  for (int r = 25; r <= 40; ++r)
    for (int c = 2; c <= 9; ++c) s.setValue(r, c, Value(double(r + c)));
}

TEST(HeaderRows, WriteGivesWhatACopyOfTheRowsGives) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  sheet::Sheet& t = wb.addSheet("T");
  sheet::Sheet& copied = wb.addSheet("Copied");
  sheet::Sheet& compiled = wb.addSheet("Compiled");
  fillTemplate(t);
  fillAnalysis(copied);
  fillAnalysis(compiled);

  sheet::copy(t.range("1:20"), copied.range("A1"));
  const analysis::detail::HeaderRows rows(t, 20);
  rows.writeTo(compiled);

  for (int r = 1; r <= 42; ++r)
    for (int c = 1; c <= 14; ++c) {
      SCOPED_TRACE("R" + std::to_string(r) + "C" + std::to_string(c));
      ASSERT_EQ(copied.hasFormula(r, c), compiled.hasFormula(r, c));
      if (copied.hasFormula(r, c)) {
        EXPECT_EQ(copied.formula(r, c), compiled.formula(r, c));
      }
      EXPECT_EQ(copied.value(r, c), compiled.value(r, c));
    }
  EXPECT_EQ(copied.decor().formats, compiled.decor().formats);
  EXPECT_EQ(copied.decor().comments, compiled.decor().comments);
  EXPECT_EQ(copied.decor().merges, compiled.decor().merges);
  EXPECT_EQ(copied.workbook().unreadableFormulas().size(), compiled.workbook().unreadableFormulas().size());
  // The written formulas are calculated from the analysis' own readings.
  EXPECT_EQ(compiled.value(2, 5), Value((25 + 40) / 2.0 + 5));
  EXPECT_EQ(compiled.value(15, 3), Value(7));

  // Later changes of the readings reach the written formulas as they reach the copied ones.
  for (sheet::Sheet* s : {&copied, &compiled}) s->setValue(30, 6, Value(1000));
  EXPECT_EQ(copied.value(2, 6), compiled.value(2, 6));
  EXPECT_EQ(copied.value(1, 7), compiled.value(1, 7));
}

}  // namespace
}  // namespace peltrix::testing
