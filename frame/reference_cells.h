// The map of "R.V.", the sheet of the reference values, as cell_map.h is the
// map of "Information": each table of the sheet by its rows and its key
// column, the fixed cells of the oxide-interference table and of the
// concordia block by name, and the R1C1 texts by which formulas refer to them
// ("R.V.!R52C4:R92C4", "R.V.!R52C:R92C"). The tables are imported from the
// laboratory's parameter files (import/reference_materials.cpp) or laid out
// by the step that owns them; what a table holds beyond its rows and key
// column is read by the formulas through MATCH on the key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/summary_cells.h"

namespace peltrix::frame {

inline constexpr std::string_view kReferenceSheet = "R.V.";

// A table of "R.V.": its first and last row.
struct ReferenceTable {
  std::int32_t first;
  std::int32_t last;
};

namespace reference_rows {
inline constexpr std::int32_t kChannelRow = 1;  // the channels ("Calculation" row 1), from column E
// The reference materials of the run (kind, use, name in column C,
// alternative name; their values from column E under the channels of row 1).
inline constexpr ReferenceTable kMaterials{2, 50};
// The forms of the matrix (their key in column D, the oxide factors of the
// elements from column E).
inline constexpr ReferenceTable kMatrixForms{52, 92};
// The normalising tables of the figures (the table's name in column A, the
// values under the elements of the results).
inline constexpr ReferenceTable kNormalizing{102, 170};
inline constexpr std::int32_t kNormalizingTitleRow = 100;    // the title line of the normalising tables' file
inline constexpr std::int32_t kNormalizingElementRow = 101;  // the elements over the normalising tables
// The isotope reference table of an isotope-ratio run (system in column A,
// the key "<material>_Ref" or "<material>_1s" in column C, a note in D, the
// ratios from column E).
inline constexpr ReferenceTable kIsotopeReference{120, 160};
// The forms filled from the element property table (its 34 rows): rows 52 to 85.
inline constexpr ReferenceTable kFilledForms{52, 85};
inline constexpr std::int32_t kElementPropertyRow = 500;  // the header of the element property table (keys from E)
inline constexpr std::int32_t kStandardHeaderRow = 600;   // the header of the staged materials (rows 601 on)
// The header of the reference-material table as read, its materials below it,
// from which those of the run's technique are staged to rows 600 on.
inline constexpr std::int32_t kMaterialTableRow = 701;
// Once the tables are filled, rows 1 to 200 hold values only and the staging
// rows (400 to 800) go.
inline constexpr std::int32_t kLastFrozenRow = 200;
inline constexpr ReferenceTable kStagingRows{400, 800};
}  // namespace reference_rows

// The system of the isotope table's lines of a U-Th-Pb run's standards
// (column A of PbIsotopeRatios.csv; its "Pb" lines are a Pb run's).
inline constexpr std::string_view kUPbSystem = "U-Pb";

namespace reference_columns {
inline constexpr std::int32_t kNormalizingName = 1;  // A: the name of a normalising table
inline constexpr std::int32_t kIsotopeSystem = 1;    // A: the system of a line of the isotope table ("U-Pb", "Pb")
inline constexpr std::int32_t kMaterialName = 3;     // C: the material's name; the key of the isotope table
inline constexpr std::int32_t kFormKey = 4;          // D: the key of a form of the matrix
inline constexpr std::int32_t kPropertyName = 3;     // C: the name of a line of the element property table
inline constexpr std::int32_t kFirstValue = 5;       // E: the first value column, under the channels of row 1
inline constexpr std::int32_t kRatioBase = 4;      // ratio k (from 1) of the isotope table in column 4 + k (E the first)
inline constexpr std::int32_t kLastProperty = 154;   // the last column of the element property table
inline constexpr std::int32_t kLastStaged = 200;     // the last column of the staged materials
}  // namespace reference_columns

// The oxide-interference table (OxideInterferenceCorrection.csv from row
// 201, solution runs): the parameters of the production rates in column B,
// the coefficients and the rates under the interferences from column E, the
// interferences' elements, masses, abundances and keys, and the contents of
// the mixed multi-element standards under their header row.
namespace oxide_rows {
inline constexpr std::int32_t kFirstLineRow = 201;  // line 1 of the table's file (line k in row 200 + k)
inline constexpr std::int32_t kFirstCoefficientRow = 208;  // the coefficients a, b, c of the oxide polynomial: rows 208 to 210
inline constexpr std::int32_t kGasFlowRow = 209;          // B: the gas flow of the oxide polynomial
inline constexpr std::int32_t kCeOxideRow = 210;          // B: CeO/Ce
inline constexpr std::int32_t kRateRow = 211;             // the production rate of each interference
inline constexpr std::int32_t kHydroxideRow = 212;        // B: the hydroxide production
inline constexpr std::int32_t kElementRow = 214;          // the interfering element
inline constexpr std::int32_t kInterferedMassRow = 216;   // the interfered mass (the isotope's mass + 16 or + 17)
inline constexpr std::int32_t kIsotopeMassRow = 217;      // the mass of the interfering isotope
inline constexpr std::int32_t kAbundanceRow = 218;        // its abundance
inline constexpr std::int32_t kKeyRow = 219;              // element symbol and mass ("Ba138")
inline constexpr std::int32_t kInterferingMassRow = 223;  // D: their count; from E the interfering masses
inline constexpr std::int32_t kCorrectionMassRow = 225;   // from E the masses of the isotopes that may need correction
inline constexpr std::int32_t kCorrectionCountRow = 226;  // D: their count
inline constexpr std::int32_t kCorrectableRow = 226;      // from E: the elements that can be reported oxide-corrected
inline constexpr std::int32_t kMixedStandardRow = 231;    // C: the count of mixed standards; from E the channels
// The mixed standards, one a row below it: the name in C, the contents from E.
inline constexpr std::int32_t kFirstMixedStandardRow = 232;
}  // namespace oxide_rows
namespace oxide_columns {
inline constexpr std::int32_t kParameter = 2;      // B: the gas flow, CeO/Ce, the hydroxide production
inline constexpr std::int32_t kFirst = 5;          // E: the first interference
inline constexpr std::int32_t kLastOxide = 66;     // the last oxide (MO+) interference
inline constexpr std::int32_t kLastKey = 86;       // the last interference of the keyed abundances
inline constexpr std::int32_t kLastStandard = 95;  // the last channel of the mixed standards' contents
inline constexpr std::int32_t kLastInterference = 100;  // CV: the last interference of the table
inline constexpr std::int32_t kCount = 4;         // D223, D226: the counts of the rows' entries
inline constexpr std::int32_t kStandardName = 3;  // C: the count of the mixed standards (C231), then their names
// The production rates of row 211 the correction writes: the oxide
// polynomial in E to BM, the hydroxide production in BP to CH and CM to CR.
inline constexpr std::int32_t kLastOxideRate = 65;
struct ColumnSpan {
  std::int32_t first;
  std::int32_t last;
};
inline constexpr ColumnSpan kHydroxideRates[] = {{68, 86}, {91, 96}};
}  // namespace oxide_columns

// Where the import reads the laboratory's tables into "R.V."
// (import/reference_materials.cpp): the cell of each file's first field of its
// first line. The element property, normalising and isotope tables and the
// reference materials are read before the materials are staged, which drops
// the columns A and B (the reference-material table's number and technique):
// until then the other tables stand that many columns (kStagingColumns) right
// of their places above. The oxide-interference table is read afterwards, at
// its own place (line k of the file in row 200 + k, field j in column j).
struct TableAnchor {
  std::int32_t row;
  std::int32_t col;
};
namespace table_anchors {
inline constexpr std::int32_t kStagingColumns = 2;
inline constexpr std::int32_t kFirstColumn = 1;  // A
// ElementsName.csv: its header ("Property", "Key", the elements) in row 500.
inline constexpr TableAnchor kElementProperties{reference_rows::kElementPropertyRow,
                                                reference_columns::kPropertyName + kStagingColumns};
// NormalizedParameters.csv: a title line above the header of elements.
inline constexpr TableAnchor kNormalizing{reference_rows::kNormalizingTitleRow,
                                          reference_columns::kNormalizingName + kStagingColumns};
// InternationalMaterials_RCV.csv or _SSV.csv: its header ("No.", "Technique", "Kind", ...).
inline constexpr TableAnchor kMaterials{reference_rows::kMaterialTableRow, kFirstColumn};
// The isotope reference table of the run's system: its header above the table's rows.
inline constexpr TableAnchor kIsotopeReference{reference_rows::kIsotopeReference.first - 1,
                                               reference_columns::kIsotopeSystem + kStagingColumns};
// OxideInterferenceCorrection.csv.
inline constexpr TableAnchor kOxideInterference{oxide_rows::kFirstLineRow, kFirstColumn};
}  // namespace table_anchors
// The anchor as the text import names it: "E500".
inline std::string anchorA1(TableAnchor a) { return sheet::columnLetters(a.col) + std::to_string(a.row); }

// The concordia block of U-Th-Pb runs: the age grid and the Wetherill curve
// (rows 200 to 265: the age in A, 207Pb/235U in B, 206Pb/238U in C; the
// flags of the window in G to J, captioned in row 199), the bounds typed into
// E197:F198 (captioned in D), the window found from them in E199:F199, the
// ticks (rows 200 to 209, D to F), the active analysis (L199:M199), its error
// cross (a bar of two points in rows 200 and 201, another in rows 203 and
// 204, x in L and y in M), its element pattern (O199:AB200) and its error
// ellipse (centre in row 399, the 1-sigma values in row 400, the correlation
// in E401, the points under their captions of row 402 from row 403 to 475).
namespace concordia_rows {
inline constexpr std::int32_t kLowerBoundRow = 197;
inline constexpr std::int32_t kUpperBoundRow = 198;
inline constexpr std::int32_t kWindowRow = 199;
inline constexpr std::int32_t kFirstGridRow = 200;
inline constexpr std::int32_t kLastGridRow = 265;
inline constexpr std::int32_t kLastTickRow = 209;
inline constexpr std::int32_t kVerticalBarRow = 200;
inline constexpr std::int32_t kHorizontalBarRow = 203;
inline constexpr std::int32_t kPatternRow = 200;  // its values under the elements of row 199
inline constexpr std::int32_t kEllipseCentreRow = 399;
inline constexpr std::int32_t kEllipseSigmaRow = 400;
inline constexpr std::int32_t kEllipseRhoRow = 401;
inline constexpr std::int32_t kEllipseCaptionRow = 402;
inline constexpr std::int32_t kFirstEllipseRow = 403;
inline constexpr std::int32_t kLastEllipseRow = 475;
}  // namespace concordia_rows
namespace concordia_columns {
inline constexpr std::int32_t kAge = 1;            // A: the age of the grid (Ma)
inline constexpr std::int32_t kX = 2;              // B: 207Pb/235U
inline constexpr std::int32_t kY = 3;              // C: 206Pb/238U
inline constexpr std::int32_t kBoundX = 5;         // E: the bound of 207Pb/235U; E199 the first age of the window
inline constexpr std::int32_t kBoundY = 6;         // F: the bound of 206Pb/238U; F199 the last age of the window
inline constexpr std::int32_t kBelowX = 7;         // G: 1 below the lower bound of B
inline constexpr std::int32_t kAboveX = 8;         // H: 1 at the first point over the upper bound of B
inline constexpr std::int32_t kBelowY = 9;         // I: the same of C
inline constexpr std::int32_t kAboveY = 10;        // J
inline constexpr std::int32_t kActiveNumber = 13;  // M199: the number of the analysis on show
inline constexpr std::int32_t kActiveName = 12;    // L199: its sheet
inline constexpr std::int32_t kBoundCaption = 4;   // D197, D198: "Min", "Max"
inline constexpr std::int32_t kTick = 4;           // D: the tick's age
inline constexpr std::int32_t kTickX = 5;          // E: its 207Pb/235U
inline constexpr std::int32_t kTickY = 6;          // F: its 206Pb/238U
inline constexpr std::int32_t kCrossX = 12;        // L: x of the error cross
inline constexpr std::int32_t kCrossY = 13;        // M: y
inline constexpr std::int32_t kFirstPattern = 15;  // O: the first element of the pattern
inline constexpr std::int32_t kLastPattern = 28;   // AB
inline constexpr std::int32_t kEllipseAngle = 2;   // B: the angle of a point (degrees); C the angle 90 degrees on
inline constexpr std::int32_t kEllipseX = 4;       // D: x of the ellipse's centre and points
inline constexpr std::int32_t kEllipseY = 5;       // E: y
}  // namespace concordia_columns

// From another sheet: "R.V.!R52C4:R92C4" (the key column of a table),
// "R.V.!R52C:R92C" (the table in the formula's own column),
// "R.V.!R214C5:R214C66" (a row from column to column).
inline std::string referenceRef(ReferenceTable t, std::int32_t col) {
  return std::string(kReferenceSheet) + "!" + areaR1C1(t.first, col, t.last, col);
}
inline std::string referenceRef(ReferenceTable t) {
  return std::string(kReferenceSheet) + "!" + rowsR1C1(t.first, t.last);
}
// The same with the sheet's name quoted: "'R.V.'!R120C5:R160C5".
inline std::string quotedReferenceRef(ReferenceTable t, std::int32_t col) {
  return std::string(1, '\'').append(kReferenceSheet).append("'!").append(areaR1C1(t.first, col, t.last, col));
}
// A row in the formula's own column: "R.V.!R7C" (a material's value under the formula's channel).
inline std::string referenceRowRef(std::int32_t row) { return std::string(kReferenceSheet) + "!" + rowR1C1(row); }
inline std::string referenceRowRef(std::int32_t row, std::int32_t col1, std::int32_t col2) {
  return std::string(kReferenceSheet) + "!" + areaR1C1(row, col1, row, col2);
}
inline std::string referenceCellRef(std::int32_t row, std::int32_t col) {
  return std::string(kReferenceSheet) + "!" + cellR1C1(row, col);
}

// The tables by name: the keys and, in the formula's own column, the values.
// "R.V.!R2C3:R50C3", "R.V.!R2C:R50C" (the reference materials),
// "R.V.!R52C4:R92C4", "R.V.!R52C:R92C" (the forms of the matrix),
// "R.V.!R102C1:R170C1", "R.V.!R102C:R170C" (the normalising tables),
// "R.V.!R120C3:R160C3" (the keys of the isotope reference table).
inline std::string materialNamesRef() {
  return referenceRef(reference_rows::kMaterials, reference_columns::kMaterialName);
}
inline std::string materialsRef() { return referenceRef(reference_rows::kMaterials); }
inline std::string matrixFormKeysRef() {
  return referenceRef(reference_rows::kMatrixForms, reference_columns::kFormKey);
}
inline std::string matrixFormsRef() { return referenceRef(reference_rows::kMatrixForms); }
inline std::string normalizingNamesRef() {
  return referenceRef(reference_rows::kNormalizing, reference_columns::kNormalizingName);
}
inline std::string normalizingRef() { return referenceRef(reference_rows::kNormalizing); }
inline std::string isotopeKeysRef() {
  return referenceRef(reference_rows::kIsotopeReference, reference_columns::kMaterialName);
}
// The ratios of the isotope reference table in the column offset columns
// from the formula's own: "R.V.!R120C[-5]:R160C[-5]".
inline std::string isotopeRatiosAt(std::int32_t offset) {
  const ReferenceTable t = reference_rows::kIsotopeReference;
  const ColPart column = colOffset(offset);
  return std::string(kReferenceSheet) + "!" + r1c1(atRow(t.first), column, atRow(t.last), column);
}
// The value of a form of the matrix in the formula's own column, found by
// its key: "INDEX(R.V.!R52C:R92C,MATCH(<key>,R.V.!R52C4:R92C4,0))".
inline std::string matrixFormValue(const std::string& key) {
  return "INDEX(" + matrixFormsRef() + ",MATCH(" + key + "," + matrixFormKeysRef() + ",0))";
}
// Ratio k (from 1) of the isotope reference table: "R.V.!R120C5:R160C5" (k = 1).
inline std::string isotopeRatioRef(std::int32_t k) {
  return referenceRef(reference_rows::kIsotopeReference, reference_columns::kRatioBase + k);
}

}  // namespace peltrix::frame
