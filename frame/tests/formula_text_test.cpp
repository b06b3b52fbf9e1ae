#include <gtest/gtest.h>

#include <string>

#include "frame/formula_text.h"
#include "sheet/workbook.h"

namespace peltrix::frame {
namespace {

// Each shape of the address builder, the text spelt out by hand and, written
// as a formula into E5 of a sheet, the cell the spreadsheet engine reads it
// as (its A1 form): the builder's text names the cell it means.
TEST(FormulaText, AddressesNameTheirCells) {
  struct Case {
    std::string got;
    const char* r1c1;
    const char* a1;  // the formula in E5
  } cases[] = {
      {r1c1(atRow(12), atCol(4)), "R12C4", "=$D$12"},
      {r1c1(kOwnRow, atCol(4)), "RC4", "=$D5"},
      {r1c1(atRow(3), kOwnCol), "R3C", "=E$3"},
      {r1c1(rowOffset(-1), kOwnCol), "R[-1]C", "=E4"},
      {r1c1(atRow(12), colOffset(-2)), "R12C[-2]", "=C$12"},
      {r1c1(rowOffset(2), colOffset(3)), "R[2]C[3]", "=H7"},
      {r1c1(rowOffset(0), colOffset(0)), "RC", "=E5"},  // an offset of 0 is the formula's own
      {r1c1(kOwnRow, kOwnCol), "RC", "=E5"},
      {r1c1(atRow(12), atCol(4), atRow(20), atCol(4)), "R12C4:R20C4", "=$D$12:$D$20"},
      {cellR1C1(1, 2), "R1C2", "=$B$1"},
      {rowR1C1(29), "R29C", "=E$29"},
      {colR1C1(3), "RC3", "=$C5"},
      {areaR1C1(52, 4, 92, 4), "R52C4:R92C4", "=$D$52:$D$92"},
      {rowsR1C1(52, 92), "R52C:R92C", "=E$52:E$92"},
      {colsR1C1(5, 20), "RC5:RC20", "=$E5:$T5"},
  };
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("S");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r1c1);
    EXPECT_EQ(c.got, c.r1c1);
    s.setFormula(5, 5, "=" + c.got);
    EXPECT_EQ(s.formula(5, 5, sheet::Notation::A1), c.a1);
  }
}

}  // namespace
}  // namespace peltrix::frame
