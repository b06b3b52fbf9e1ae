// The maps of the fixed rows and cells of "Calibration", "Report" and
// "ElementSummary", as cell_map.h is the map of "Information": each row of
// fixed meaning (and the fixed columns beside them) by name, and the R1C1
// texts by which formulas refer to them ("Calibration!R26C",
// "Report!R5C5", "R29C" on the sheet itself). Code reaches a cell as (calibration_rows::kNoteRow, column);
// scripts/check_cells.py refuses the same by its numbers.
//
// Not in the map: the rows whose place the run's geometry gives (the blocks of
// the standards of "Calibration" below row 31, the Hf rows of "Report" below
// its analyses: frame/run_geometry.h), the rows of the tables below the
// fixed rows (the analyses), which their own loops reach from the first row
// named here, and the block of normalised data for the figures, whose rows
// follow the results (FigureDataRows below).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/formula_text.h"

namespace peltrix::frame {

// "Calibration": one column per channel of "Calculation" from column E (the
// element columns), one row per quantity in the header rows 1 to 30; from row
// 31 the blocks of the standard analyses (obtained, given, in use, ...), whose
// anchors the run geometry holds (caliSummaryRow, caliUseFlagRow, ...).
inline constexpr std::string_view kCalibrationSheet = "Calibration";
namespace calibration_rows {
inline constexpr std::int32_t kFactorRow = 1;          // the matrix factor of each element (B1: the matrix key)
inline constexpr std::int32_t kUnitRow = 24;           // the unit chosen in the calibration window
inline constexpr std::int32_t kCaptionRow = 25;        // "(unit) note", the element's caption
inline constexpr std::int32_t kNoteRow = 26;           // the analyst's note, or that the channel cannot be calibrated
inline constexpr std::int32_t kZeroInterceptRow = 27;  // "I0" typed here fits the line through the origin
// The channel's name (element and mass); in the chart mirror column, the
// element on show (its position in the window's list, from 1).
inline constexpr std::int32_t kChannelRow = 28;
inline constexpr std::int32_t kElementRow = 29;        // the element ("Calculation" row 1)
inline constexpr std::int32_t kMassRow = 30;           // the mass ("Calculation" row 2)
inline constexpr std::int32_t kFirstStandardRow = 31;  // the obtained values of the first standard analysis
}  // namespace calibration_rows
namespace calibration_columns {
inline constexpr std::int32_t kNumber = 1;        // A: the running number of the standard analysis
inline constexpr std::int32_t kMatrixKey = 2;     // B1: the matrix key, from "Information"
inline constexpr std::int32_t kLabel = 2;         // B of a standard's rows: the material's label, or "Given"
inline constexpr std::int32_t kStandardName = 3;  // C: the reference material
inline constexpr std::int32_t kFirstElement = 5;  // E: the first element column
// D of the standards' blocks: in the block of the obtained values the
// analysis' key (its number and material, "1_BCR-2G"), in the block of the
// given values the factor they are divided by (a solution run's dilution, a
// laser run's internal standard), in the blocks of the pairs in use the
// analysis' switch ("UAll" keeps it for every element, "DAll" drops it).
inline constexpr std::int32_t kAnalysisKey = 4;
inline constexpr std::int32_t kGivenFactor = 4;
inline constexpr std::int32_t kUseSwitch = 4;
// A of the summary's intercept rows: "I0" (the line through the origin) or
// "Normal" (its own intercept).
inline constexpr std::int32_t kInterceptSwitch = 1;
// The solution oxide step's columns beyond the last element column (n + 4
// for n channels): the matches of Ba and Eu, and in row 1 the caption and the
// median of the average oxide production, which the solution "Report" reads.
constexpr std::int32_t oxideMatchColumn(std::int32_t n) { return n + 6; }
constexpr std::int32_t oxideCaptionColumn(std::int32_t n) { return n + 7; }
constexpr std::int32_t oxideRateColumn(std::int32_t n) { return n + 8; }
}  // namespace calibration_columns

// "Report": the results, one column per quantity, one row per analysis under
// the header rows; the layouts differ in their header rows. Every layout has
// the captions of its columns in row 1.
inline constexpr std::string_view kReportSheet = "Report";
namespace report_rows {
inline constexpr std::int32_t kTitleRow = 1;
// The layouts of contents (solution runs, the drift-corrected values): the
// element symbols in row 1, the masses in row 2, the notes in row 3
// ("Comments" in B3, each element's note of "Calibration"), the analyses from
// row 4. The laser layouts mirrored from "ElementSummary" have the same rows
// 1 to 3 (row 3 the kind of the values of each column) and a fourth header
// row: their analyses stand from row 5.
inline constexpr std::int32_t kMassRow = 2;
inline constexpr std::int32_t kNoteRow = 3;
inline constexpr std::int32_t kFirstAnalysisRow = 4;
inline constexpr std::int32_t kSummaryFirstAnalysisRow = 5;
// The layouts of isotope ratios: the ratios in row 1, what stands under them
// in row 2 (the isotopes, "Ref", the mark of raw ratios), the analyses from
// row 3.
inline constexpr std::int32_t kRatioSubtitleRow = 2;
inline constexpr std::int32_t kRatioFirstRow = 3;
}  // namespace report_rows

// The normalised data for the figures (the block of charts/): the position of
// each element in the header of the results (its index row), the normalising
// values (its normalizing row: the caption in A, the name of the table in B,
// that of the spider diagram's in C),
// the header of the block (its header row: the caption and the elements) and
// analysis k in the header row + k. The block stands below every result row
// of "Report", wherever the results end: from row 998 while they end above row
// 997, else from the second row after the last result row (a laser run of about
// 325 analyses or more: three blocks of N + 4 rows and the reference rows; an
// inclusion run's five blocks from about 195).
struct FigureDataRows {
  std::int32_t index = 998;
  std::int32_t normalizing = 999;
  std::int32_t header = 1000;
  constexpr std::int32_t analysisRow(std::int32_t k) const { return header + k; }
  friend constexpr bool operator==(const FigureDataRows&, const FigureDataRows&) = default;
};
// Where the block stands when the results end above it (rows 998 to 1000).
inline constexpr FigureDataRows kFirstFigureDataRows{};
// The block's rows below results whose last row is `lastResultRow` (0: none).
constexpr FigureDataRows figureDataRowsBelow(std::int32_t lastResultRow) {
  const std::int32_t index = std::max(lastResultRow + 2, kFirstFigureDataRows.index);
  return FigureDataRows{index, index + 1, index + 2};
}
// The caption in column A of the block's header row, by which a saved
// "Report" shows where its block stands.
inline constexpr std::string_view kFigureDataCaption = "Normalized Data For Figures";

namespace report_columns {
inline constexpr std::int32_t kNumber = 1;        // A: "Number"
inline constexpr std::int32_t kSampleName = 2;    // B: "Sample Name"; in the figures' data the normalising set's name
inline constexpr std::int32_t kAnalysisNo = 3;    // C: "Analysis No."
// C of a ratio layout's analysis: its sample (a standard's material); of a
// reference row under the contents: the material.
inline constexpr std::int32_t kMaterial = 3;
inline constexpr std::int32_t kDilution = 4;      // D: "Dilution Factor"
// D of the analysis rows of the figures' data: 1 while the analysis is drawn,
// 2 for an element QC analysis, empty while it is hidden.
inline constexpr std::int32_t kFigureFlag = 4;
inline constexpr std::int32_t kFirstElement = 5;  // E: the first element, or the first ratio
// The Li layout: the background and raw signals of 6Li and 7Li (two columns
// each), δ7Li against L-SVEC and its uncertainty.
inline constexpr std::int32_t kLiBackground = 11;
inline constexpr std::int32_t kLiRawSignal = 13;
inline constexpr std::int32_t kLiDelta = 15;
inline constexpr std::int32_t kLiDeltaSigma = 16;
}  // namespace report_columns
// The results of a Hf run's "Report" (three ratio columns): 176Hf/177Hf and
// 176Lu/177Hf of the analysis with their uncertainties, which the εHf, model
// age and fLu/Hf columns from 2E + 12 (the age typed by the analyst) read.
namespace hf_report_columns {
inline constexpr std::int32_t kHfHf = 5;       // E
inline constexpr std::int32_t kHfHfSigma = 6;  // F
inline constexpr std::int32_t kLuHf = 7;       // G
inline constexpr std::int32_t kLuHfSigma = 8;  // H
}  // namespace hf_report_columns
// The evolution lines of a Hf run's "Report", in rows from the block offset
// BO down: their captions in row BO + 2, the depleted mantle's two points in
// rows BO + 3 and BO + 4, the crust's in rows BO + 5 and BO + 6 (the model in
// E, then the age, 176Lu/177Hf, 176Hf/177Hf, εHf(0) and εHf(t)), the averages
// of each line in L to N, and the results of the analysis on show in row BO + 8.
namespace hf_evolution {
inline constexpr std::int32_t kHeaderRow = 2;
inline constexpr std::int32_t kMantleRow = 3;
inline constexpr std::int32_t kCrustRow = 5;
inline constexpr std::int32_t kActiveRow = 8;
inline constexpr std::int32_t kModel = 5;            // E: "DM", "CC"
inline constexpr std::int32_t kAge = 6;              // F (Ma)
inline constexpr std::int32_t kLuHf = 7;             // G
inline constexpr std::int32_t kHfHf = 8;             // H
inline constexpr std::int32_t kEpsilon0 = 9;         // I
inline constexpr std::int32_t kEpsilonT = 10;        // J
inline constexpr std::int32_t kAverageModel = 12;    // L: "DM", "BCC"
inline constexpr std::int32_t kAverageAge = 13;      // M
inline constexpr std::int32_t kAverageEpsilonT = 14; // N
}  // namespace hf_evolution

// "ElementSummary": one column per channel from column E, as in
// "Calculation" and "Calibration"; the header rows 1 to 10 of the element
// columns, the analyses' raw contents from row 11, the result blocks below at
// the anchors of the run geometry (summaryValueRow, ...).
inline constexpr std::string_view kElementSummarySheet = "ElementSummary";
namespace summary_rows {
// The element symbols and channel labels ("Calculation" rows 1 and 2); in
// the column DataColNum + 6 of an age run the switches that hide the element
// standards (1 in row 1) and the isotope standards (2 in row 2).
inline constexpr std::int32_t kSymbolRow = 1;
inline constexpr std::int32_t kChannelRow = 2;
inline constexpr std::int32_t kHideElementStandardsRow = 1;
inline constexpr std::int32_t kHideIsotopeStandardsRow = 2;
// D3: why the contents have no basis (no internal standard or normalisation
// that fits the run), empty while they have one; every content reads it
// through the factor of its analysis (results/content_basis.h).
inline constexpr std::int32_t kBasisRow = 3;
// In the element columns (from E): why the column holds no contents (the
// isotope deleted from the calibration, no reference value among the
// standards in use, no slope), empty while it holds them; its contents,
// uncertainties and detection limits read it, and the unit rows of the result
// blocks show it (results/element_contents.h).
inline constexpr std::int32_t kColumnBasisRow = 3;
inline constexpr std::int32_t kInTotalRow = 4;          // 1 for the isotope that enters the total (D4 its caption)
// In the Fe column: the label of the host's Fe species. D5: what the major
// elements the run does not measure mean for contents normalised to the total
// (results/content_basis.h), empty where nothing; the contents' heading shows it.
inline constexpr std::int32_t kFeSpeciesRow = 5;
inline constexpr std::int32_t kCaveatRow = 5;
inline constexpr std::int32_t kInclusionFormRow = 6;    // inclusion runs: the compound label of the inclusion's form
inline constexpr std::int32_t kInclusionKValueRow = 7;  // inclusion runs: the K value of the inclusion's form
inline constexpr std::int32_t kClassRow = 8;            // "Trace", or another value for a major element
inline constexpr std::int32_t kKValueRow = 9;           // the K value of the matrix form (A9, D9 captions)
// The compound label of the element in the matrix form (A10 the caption, D10
// the normalisation code: CellId::NormalizationCode).
inline constexpr std::int32_t kFormRow = 10;
inline constexpr std::int32_t kFirstAnalysisRow = 11;  // the raw contents of analysis 1
}  // namespace summary_rows
namespace summary_columns {
inline constexpr std::int32_t kNumber = 1;        // A: the ordinal of the analysis
inline constexpr std::int32_t kName = 2;          // B: the analysis name
inline constexpr std::int32_t kSampleName = 3;    // C: the sample name and the standard's mark
inline constexpr std::int32_t kFactor = 4;        // D: the normalisation factor F of the analysis
inline constexpr std::int32_t kFirstElement = 5;  // E: the first element column
inline constexpr std::int32_t kHfMirrored = 17;   // Q of a Hf run, which "Calculation" mirrors
}  // namespace summary_columns

// The same from another sheet: "Calibration!R26C", "Calibration!R1C5".
inline std::string calibrationRef(std::int32_t row) { return std::string(kCalibrationSheet) + "!" + rowR1C1(row); }
inline std::string calibrationRef(std::int32_t row, std::int32_t col) {
  return std::string(kCalibrationSheet) + "!" + cellR1C1(row, col);
}
// A block: "Calibration!R40C81:R41C81".
inline std::string calibrationRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(kCalibrationSheet) + "!" + areaR1C1(row1, col1, row2, col2);
}
// "ElementSummary!R8C", "ElementSummary!R10C4".
inline std::string summaryRef(std::int32_t row) { return std::string(kElementSummarySheet) + "!" + rowR1C1(row); }
inline std::string summaryRef(std::int32_t row, std::int32_t col) {
  return std::string(kElementSummarySheet) + "!" + cellR1C1(row, col);
}
// A column of a result block (its rows from the geometry's anchors):
// "ElementSummary!R40C17:R64C17".
inline std::string summaryRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(kElementSummarySheet) + "!" + areaR1C1(row1, col1, row2, col2);
}
// "Report!R1000C", "Report!R1000C5".
inline std::string reportRef(std::int32_t row) { return std::string(kReportSheet) + "!" + rowR1C1(row); }
inline std::string reportRef(std::int32_t row, std::int32_t col) {
  return std::string(kReportSheet) + "!" + cellR1C1(row, col);
}

// Where the block of normalised data stands in a "Report" (the run's, or a
// saved one of any layout: rows 998 to 1000, or below results that reach
// further): the rows of its caption in column A, none while it has none.
std::optional<FigureDataRows> findFigureDataRows(const sheet::Sheet& report);
// The same, or the rows where a block stands when the results end above it.
FigureDataRows figureDataRows(const sheet::Sheet& report);

}  // namespace peltrix::frame
