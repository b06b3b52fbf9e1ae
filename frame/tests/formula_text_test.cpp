#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
      {rowOffsetR1C1(-3), "R[-3]C", "=E2"},
      {colOffsetR1C1(2), "RC[2]", "=G5"},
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

// The A1 addresses of a conditional format's formula are made of the typed
// parts from the first cell of the range it formats: each names the cell that
// the R1C1 address of the same parts names from that cell, as the spreadsheet
// engine reads it (the formula in the first cell, E5 or BA7, in A1 notation).
// A scroll area's block reads back as the block it was made of.
TEST(FormulaText, A1AddressesNameTheCellsOfTheirTypedParts) {
  struct Case {
    sheet::CellRect formatted;
    RowPart row;
    ColPart col;
    const char* a1;
  } cases[] = {
      {{5, 5, 40, 20}, kOwnRow, kOwnCol, "E5"},
      {{5, 5, 40, 20}, rowOffset(200), kOwnCol, "E205"},
      {{5, 5, 40, 20}, rowOffset(-2), colOffset(3), "H3"},
      {{5, 5, 40, 20}, kOwnRow, atCol(53), "$BA5"},
      {{5, 5, 40, 20}, atRow(3), kOwnCol, "E$3"},
      {{5, 5, 40, 20}, atRow(3), atCol(4), "$D$3"},
      {{7, 53, 7, 60}, kOwnRow, colOffset(-52), "A7"},
      {{7, 53, 7, 60}, rowOffset(0), colOffset(0), "BA7"},  // an offset of 0 is the first cell's own
  };
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("S");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1);
    EXPECT_EQ(a1Ref(c.formatted, c.row, c.col), c.a1);
    s.setFormula(c.formatted.row1, c.formatted.col1, "=" + r1c1(c.row, c.col));
    EXPECT_EQ(s.formula(c.formatted.row1, c.formatted.col1, sheet::Notation::A1),
              "=" + a1Ref(c.formatted, c.row, c.col));
  }
  for (const sheet::CellRect& area : {sheet::CellRect{1, 1, 14, 26}, sheet::CellRect{3, 1, 15, 1},
                                      sheet::CellRect{1, 1, 1, 1}, sheet::CellRect{1, 1, 70, 135}}) {
    const std::string text = a1Area(area);
    SCOPED_TRACE(text);
    ASSERT_EQ(s.range(text).areas().size(), 1u);
    EXPECT_EQ(s.range(text).areas()[0], area);
  }
  EXPECT_EQ(a1Area({1, 1, 14, 26}), "A1:Z14");
  EXPECT_EQ(a1Area({1, 1, 70, 135}), "A1:EE70");
}

// The templates fx takes and refuses. A refused template does not compile (its
// check runs while the template is compiled); the same check, run here, says
// which fault it finds.
TEST(FormulaText, TemplatesPutNoBareNumberIntoAnAddress) {
  struct Case {
    const char* text;
    std::size_t pieces;
    TemplateFault fault;
  } cases[] = {
      // Addresses as whole pieces, numbers beside them, words that hold an R or a C.
      {"=SLOPE({},{})", 2, TemplateFault::None},
      {"={}-COUNTIF({},\"\")", 2, TemplateFault::None},
      {"=IF(R[-1]C-{}<0,0,1)", 1, TemplateFault::None},  // a subtraction after an address
      {"=Calculation!{}", 1, TemplateFault::None},
      {"=IF({}=\"NoQC\",1,{})", 2, TemplateFault::None},
      {"=\"QC{}\"&\"ERR{}\"", 2, TemplateFault::None},
      {"=INDEX({},{})&\"{}Counts\"", 3, TemplateFault::None},
      {"=R[-1]C", 0, TemplateFault::None},
      // A row or a column put in as a piece, wherever it stands in the address.
      {"=Information!R{}C{}", 2, TemplateFault::PlaceholderInAddress},
      {"=R{}C", 1, TemplateFault::PlaceholderInAddress},
      {"=RC{}", 1, TemplateFault::PlaceholderInAddress},
      {"=R12C{}", 1, TemplateFault::PlaceholderInAddress},
      {"=R[-1]C{}", 1, TemplateFault::PlaceholderInAddress},
      {"=R[{}]C", 1, TemplateFault::PlaceholderInAddress},
      {"=R[-{}]C", 1, TemplateFault::PlaceholderInAddress},
      {"=RC[-{}]", 1, TemplateFault::PlaceholderInAddress},
      {"=R.V.!R{}C", 1, TemplateFault::PlaceholderInAddress},
      {"=SUM({}C4)", 1, TemplateFault::PlaceholderInAddress},
      {"={}C", 1, TemplateFault::PlaceholderInAddress},
      {"=INDEX(R1C1:{}]C1,1)", 1, TemplateFault::PlaceholderInAddress},
      // Placeholders and pieces one to one.
      {"=SUM({})", 0, TemplateFault::PiecesMiscounted},
      {"=SUM({})", 2, TemplateFault::PiecesMiscounted},
      {"=R[-1]C", 1, TemplateFault::PiecesMiscounted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(templateFault(c.text, c.pieces), c.fault);
  }
  // The check is the one the template's compilation runs.
  static_assert(templateFault("=R{}C", 1) == TemplateFault::PlaceholderInAddress);
  static_assert(templateFault("=SUM({})", 1) == TemplateFault::None);
}

// fx puts each piece in the place of its "{}", in order: texts as they stand,
// whole numbers of every width in decimals.
TEST(FormulaText, FxPutsThePiecesInOrder) {
  const std::string address = r1c1(rowOffset(-3), kOwnCol);
  EXPECT_EQ(fx("=IF({}=\"\",{},{}/{})", address, std::int32_t{-7}, address, 12345678901LL),
            "=IF(R[-3]C=\"\",-7,R[-3]C/12345678901)");
  EXPECT_EQ(fx("{}{}", std::string_view("a"), std::string("b")), "ab");
  EXPECT_EQ(fx("=INDEX({},{})", "R1C1:R5C5", std::size_t{3}), "=INDEX(R1C1:R5C5,3)");
  EXPECT_EQ(fx("=R[-1]C"), "=R[-1]C");
  EXPECT_EQ(fx("{}", std::string()), "");
}

}  // namespace
}  // namespace peltrix::frame
