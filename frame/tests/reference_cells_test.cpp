#include <gtest/gtest.h>

#include <string>

#include "frame/reference_cells.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"

namespace peltrix::frame {
namespace {

// The texts by which formulas name the cells of "R.V.", "Calculation",
// "ForFigure", "ElementSummary" and the report template, spelt out by hand:
// the record of where each table and cell stands, apart from the maps.
TEST(ReferenceCells, FormulaTexts) {
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      // The tables of "R.V." by their key columns, and in the formula's own column.
      {materialNamesRef(), "R.V.!R2C3:R50C3"},
      {materialsRef(), "R.V.!R2C:R50C"},
      {referenceRef(reference_rows::kMaterials, 9), "R.V.!R2C9:R50C9"},
      {matrixFormKeysRef(), "R.V.!R52C4:R92C4"},
      {matrixFormsRef(), "R.V.!R52C:R92C"},
      {normalizingNamesRef(), "R.V.!R102C1:R170C1"},
      {normalizingRef(), "R.V.!R102C:R170C"},
      {isotopeKeysRef(), "R.V.!R120C3:R160C3"},
      {isotopeRatioRef(1), "R.V.!R120C5:R160C5"},
      {isotopeRatiosAt(-12), "R.V.!R120C[-12]:R160C[-12]"},
      {quotedReferenceRef(reference_rows::kIsotopeReference, 3), "'R.V.'!R120C3:R160C3"},
      {matrixFormValue("Information!R33C4"), "INDEX(R.V.!R52C:R92C,MATCH(Information!R33C4,R.V.!R52C4:R92C4,0))"},
      // The oxide-interference table and the concordia block.
      {referenceRowRef(oxide_rows::kElementRow, oxide_columns::kFirst, oxide_columns::kLastOxide),
       "R.V.!R214C5:R214C66"},
      {referenceRowRef(oxide_rows::kKeyRow, oxide_columns::kFirst, oxide_columns::kLastKey), "R.V.!R219C5:R219C86"},
      {referenceCellRef(oxide_rows::kInterferingMassRow, oxide_columns::kFirst), "R.V.!R223C5"},
      {cellR1C1(oxide_rows::kGasFlowRow, oxide_columns::kParameter), "R209C2"},
      {cellR1C1(oxide_rows::kHydroxideRow, oxide_columns::kParameter), "R212C2"},
      {referenceRowRef(oxide_rows::kMixedStandardRow, oxide_columns::kFirst, oxide_columns::kLastStandard),
       "R.V.!R231C5:R231C95"},
      {areaR1C1(concordia_rows::kFirstGridRow, concordia_columns::kAge, concordia_rows::kLastGridRow,
                concordia_columns::kAge),
       "R200C1:R265C1"},
      {cellR1C1(concordia_rows::kLowerBoundRow, concordia_columns::kBoundY), "R197C6"},
      {referenceCellRef(concordia_rows::kWindowRow, concordia_columns::kActiveNumber), "R.V.!R199C13"},
      {cellR1C1(concordia_rows::kEllipseRhoRow, concordia_columns::kEllipseY), "R401C5"},
      // "Calculation", "ForFigure", "ElementSummary".
      {calculationRef(calculation_rows::kKindRow), "Calculation!R3C"},
      {calculationRef(calculation_rows::kSymbolRow, calculation_columns::kFirstChannel, calculation_rows::kSymbolRow, 14),
       "Calculation!R1C5:R1C14"},
      {quotedCalculationRef(calculation_rows::kFirstAnalysisRow, calculation_columns::kKind, 27,
                            calculation_columns::kKind),
       "'Calculation'!R4C3:R27C3"},
      {areaR1C1(forfigure_rows::kFirstMeanRow, forfigure_columns::kMeanTime, forfigure_rows::kLastMeanRow,
                forfigure_columns::kMeanTime),
       "R15C4:R17C4"},
      {cellR1C1(forfigure_rows::kScaleRow, forfigure_columns::kLargestSignal), "R20C4"},
      {summaryRef(40, 17, 64, 17), "ElementSummary!R40C17:R64C17"},
      {rowsR1C1(52, 92), "R52C:R92C"},
      // The report template.
      {coverFactRef(cover_rows::kInstitution), "CoverInformation!R1C2"},
      {coverFactRef(cover_rows::kOwner), "CoverInformation!R6C2"},
      {coverFactRef(cover_rows::kReportDate), "CoverInformation!R10C2"},
      {coverFactRef(cover_rows::kReceived), "CoverInformation!R11C2"},
      {coverOwnerRef(), "Cover!R15C8"},
      {cellR1C1(notice_cells::kRow, notice_cells::kAmount), "R8C14"},
      // The references added for the steps: a row in the formula's column, a block of "Calibration", any
      // address on "Calculation", and a cell of "Calculation" shown empty while it is empty.
      {referenceRowRef(7), "R.V.!R7C"},
      {calibrationRef(40, 81, 41, 81), "Calibration!R40C81:R41C81"},
      {calculationRef(rowOffset(60), colOffset(-12)), "Calculation!R[60]C[-12]"},
      {calculationMirror(rowOffset(-28), kOwnCol), "=IF(Calculation!R[-28]C=\"\",\"\",Calculation!R[-28]C)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Where the import reads each of the laboratory's tables into "R.V.", spelt
// out by hand.
TEST(ReferenceCells, TablesAreReadAtTheirAnchors) {
  struct Case {
    TableAnchor anchor;
    const char* a1;
  } cases[] = {
      {table_anchors::kElementProperties, "E500"}, {table_anchors::kNormalizing, "C100"},
      {table_anchors::kMaterials, "A701"},         {table_anchors::kIsotopeReference, "C119"},
      {table_anchors::kOxideInterference, "A201"},
  };
  for (const Case& c : cases) EXPECT_EQ(anchorA1(c.anchor), c.a1);
  // Line 8 of the oxide table holds the polynomial's first coefficients.
  EXPECT_EQ(table_anchors::kOxideInterference.row + 8 - 1, oxide_rows::kFirstCoefficientRow);
}

}  // namespace
}  // namespace peltrix::frame
