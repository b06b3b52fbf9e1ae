// The maps of the fixed rows and cells of "Calculation", "ForFigure" and the
// sheets of the report template ("CoverInformation", the cover, the charging
// notice), as summary_cells.h maps "Calibration", "Report" and
// "ElementSummary": each row or cell of fixed meaning by name, and the R1C1
// texts by which formulas refer to them ("Calculation!R1C5:R1C20",
// "CoverInformation!R4C2"). The blocks below the header rows of "Calculation"
// stand at the anchors of the run geometry (frame/run_geometry.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/reference_cells.h"
#include "frame/summary_cells.h"

namespace peltrix::frame {

// "Calculation": one column per channel from column E, the header rows 1 to
// 3, the analyses from row 4; the blocks below at the geometry's anchors.
inline constexpr std::string_view kCalculationSheet = "Calculation";
namespace calculation_rows {
inline constexpr std::int32_t kSymbolRow = 1;         // the element symbols
inline constexpr std::int32_t kChannelRow = 2;        // the channels' labels (masses)
inline constexpr std::int32_t kKindRow = 3;           // the kind of the values ("Counts", "QC", ...)
inline constexpr std::int32_t kFirstAnalysisRow = 4;  // analysis 1
}  // namespace calculation_rows
namespace calculation_columns {
inline constexpr std::int32_t kTime = 1;          // A: the time of the analysis
inline constexpr std::int32_t kName = 2;          // B: the analysis name
inline constexpr std::int32_t kKind = 3;          // C: the kind of the analysis ("EleSTD", a sample's name, ...)
inline constexpr std::int32_t kFirstChannel = 5;  // E: the first channel
// A: the analysis' number in the run, the x of the drift lines.
inline constexpr std::int32_t kNumber = 1;
// D: the internal standard's signal (count rate) of the analysis; in the QC
// list, 1 or "QCErr" by the factors of the QC.
inline constexpr std::int32_t kInternalStd = 4;
inline constexpr std::int32_t kQCCheck = 4;
// D of the coefficient rows of an isotope-ratio run's drift: the weight of the
// first analysis of the bracket.
inline constexpr std::int32_t kBracketWeight = 4;
// C1 of a solution run: "OK" or "ISErr", the check of the internal standard's values.
inline constexpr std::int32_t kInternalStdCheck = 3;
}  // namespace calculation_columns
// The column of a fractionation factor the analyst types (isotope-ratio
// runs): "Input" in row 1, the text typed in row 2, the factor of every
// analysis from row 4.
namespace typed_factor_rows {
inline constexpr std::int32_t kMarkRow = 1;
inline constexpr std::int32_t kTextRow = 2;
}  // namespace typed_factor_rows
// The Kd rows of an inclusion run, below the corrected blocks: B and C the
// partition coefficients (host over inclusion) of the two elements of the
// host ratio, D the Kd.
namespace kd_columns {
inline constexpr std::int32_t kUpperPartition = 2;
inline constexpr std::int32_t kLowerPartition = 3;
inline constexpr std::int32_t kKd = 4;
}  // namespace kd_columns

// The cells of the variation chart of a solution run. In the column of its
// band: the x of the lines' two points in rows 1 and 2 (0 and N + 1), the
// fraction of the band in row 3, the upper line in rows 4 and 5, the lower in
// 7 and 8, the centre in 10 and 11, how the centre is fitted ("LinearFit",
// "Average") in row 13. In the column beside it, the values plotted: the
// element on show in row 1, its position among the channels in row 2, "QC" in
// row 3 while only the element QC analyses are plotted, the analyses' values
// from row 4.
namespace variation_rows {
inline constexpr std::int32_t kFirstPointRow = 1;
inline constexpr std::int32_t kLastPointRow = 2;
inline constexpr std::int32_t kShownElementRow = 1;
inline constexpr std::int32_t kShownPositionRow = 2;
inline constexpr std::int32_t kQCOnlyRow = 3;
inline constexpr std::int32_t kBandRow = 3;
inline constexpr std::int32_t kUpperRow = 4;
inline constexpr std::int32_t kLowerRow = 7;
inline constexpr std::int32_t kCentreRow = 10;
inline constexpr std::int32_t kFitRow = 13;
}  // namespace variation_rows

// The value the variation chart plots for the analysis of the formula's row:
// the element on show among `values` (columns of the row, "RC5:RC20"), none
// while only the element QC analyses are plotted and the analysis is none.
inline std::string variationValue(const std::string& values) {
  const std::string shown = "INDEX(" + values + ",," + rowR1C1(variation_rows::kShownPositionRow) + ")";
  return "=IF(" + rowR1C1(variation_rows::kQCOnlyRow) + "=\"QC\",IF(" + colR1C1(calculation_columns::kName) +
         "=\"ElementQC\"," + shown + ",\"\")," + shown + ")";
}

// "Calculation!R1C", "Calculation!R1C5:R1C20".
inline std::string calculationRef(std::int32_t row) { return std::string(kCalculationSheet) + "!" + rowR1C1(row); }
inline std::string calculationRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(kCalculationSheet) + "!" + areaR1C1(row1, col1, row2, col2);
}

// Any address of the builder: "Calculation!R[60]C", "Calculation!R[60]C5", "Calculation!R1C[-12]".
inline std::string calculationRef(RowPart row, ColPart col) {
  return std::string(kCalculationSheet) + "!" + r1c1(row, col);
}
// A cell of "Calculation" as another sheet shows it, empty while it is empty:
// "=IF(Calculation!R[60]C=\"\",\"\",Calculation!R[60]C)".
inline std::string calculationMirror(RowPart row, ColPart col) {
  const std::string cell = calculationRef(row, col);
  return "=IF(" + cell + "=\"\",\"\"," + cell + ")";
}

// The same with the sheet's name quoted: "'Calculation'!R4C3:R27C3", "'Calculation'!R4C17".
inline std::string quotedCalculationRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(1, '\'').append(kCalculationSheet).append("'!").append(areaR1C1(row1, col1, row2, col2));
}
inline std::string quotedCalculationRef(std::int32_t row, std::int32_t col) {
  return "'" + std::string(kCalculationSheet) + "'!" + cellR1C1(row, col);
}

// Optimass runs: the laboratory's mass table (MeaElementMass.csv) placed at D3
// of "Calculation" for a moment, the element symbols in row 3 and their masses
// in row 4 from column E to column AI, among which row 1 of each channel looks
// up its mass (row 2); rows 3 to 8 are emptied afterwards.
namespace mass_table_cells {
inline constexpr std::int32_t kSymbolRow = 3;
inline constexpr std::int32_t kMassRow = 4;
inline constexpr std::int32_t kLastRow = 8;
inline constexpr std::int32_t kCornerColumn = 4;  // D3: where the table is placed
inline constexpr std::int32_t kFirstColumn = 5;
inline constexpr std::int32_t kLastColumn = 35;
}  // namespace mass_table_cells

// "Calculation" while a solution export is unified (import/solution_unify.cpp):
// the export pasted at A1 and rearranged into the unified layout that the
// later steps read as "Calculation": the channels' labels in row 1 from
// column E, the kind of the values ("Concentration", "CPS") in row 3, one row
// per analysis from row 4 with its ordinal, name, sample name and dilution in
// A to D, the count rates of an Agilent export from column n + 7 (n channels).
namespace unified_rows {
inline constexpr std::int32_t kLabelRow = 1;
inline constexpr std::int32_t kModeRow = 3;
inline constexpr std::int32_t kFirstAnalysisRow = 4;
inline constexpr std::int32_t kLastAnalysisRow = 503;  // the 500th analysis
}  // namespace unified_rows
namespace unified_columns {
inline constexpr std::int32_t kOrdinal = 1;       // A
inline constexpr std::int32_t kName = 2;          // B: the analysis name (an Agilent export's identifier)
inline constexpr std::int32_t kSampleName = 3;    // C
inline constexpr std::int32_t kDilution = 4;      // D
inline constexpr std::int32_t kFirstChannel = 5;  // E
inline constexpr std::int32_t kLastLabel = 150;   // ET: the last column whose label is counted
constexpr std::int32_t firstCountsColumn(std::int32_t n) { return n + 7; }
}  // namespace unified_columns
// Where the unification works on the sheet before the layout stands. The
// export's own rows: its column titles in row 2, its analyses from row 3 to
// row 500 at most. Below them, from row 501, a table turned on its side or a
// pick of its rows, before the rows above go.
namespace unify_rows {
inline constexpr std::int32_t kTitleRow = 2;
inline constexpr std::int32_t kExportFirstRow = 3;
inline constexpr std::int32_t kExportLastRow = 500;
inline constexpr std::int32_t kStagingRow = 501;
// An Agilent table on its side: one row per former column, the identifying
// columns in rows 1 to 4 (the fourth the header of the filter), the channels'
// quantities from row 5 to row 400 at most, their titles in C. Picked at the
// staging row: the identifying rows, then the concentration of each channel
// (from row 505) to row 1000 at most.
inline constexpr std::int32_t kTurnedFirstRow = 1;
inline constexpr std::int32_t kTurnedHeaderRow = 4;
inline constexpr std::int32_t kTurnedFirstQuantityRow = 5;
inline constexpr std::int32_t kTurnedLastQuantityRow = 400;
inline constexpr std::int32_t kPickedLastRow = 1000;
// Thermo X Series II: the export's rows 1 to 1000; its label rows copied from
// row 1001 (the channels in row 1001 from B to column 200, the analyses'
// names from row 1003), its value rows from row 2001.
inline constexpr std::int32_t kThermoLastRow = 1000;
inline constexpr std::int32_t kThermoLabelRow = 1001;
inline constexpr std::int32_t kThermoFirstNameRow = 1003;
inline constexpr std::int32_t kThermoValueRow = 2001;
// Varian: the blocks of the export from row 3, turned into one column per
// analysis from E (its ordinal in row 1, its name in row 2, its values from
// row 3), and these columns turned back into rows at row 201.
inline constexpr std::int32_t kVarianOrdinalRow = 1;
inline constexpr std::int32_t kVarianNameRow = 2;
inline constexpr std::int32_t kVarianFirstRow = 3;
inline constexpr std::int32_t kVarianTurnRow = 201;
}  // namespace unify_rows
namespace unify_columns {
inline constexpr std::int32_t kTurnedLabel = 1;    // A of a table on its side: the channel's label
inline constexpr std::int32_t kTurnedChannel = 2;  // B: the channel each quantity row names
inline constexpr std::int32_t kTurnedTitle = 3;    // C: the quantity's title
inline constexpr std::int32_t kThermoName = 2;          // B: the analysis' label (its name the first word)
inline constexpr std::int32_t kThermoFirstChannel = 2;  // B of the header row: the first channel
inline constexpr std::int32_t kThermoLastChannel = 200;
}  // namespace unify_columns

// "SPDataSum", the summary of single-pulse data: the count of its analyses
// in A1, the captions of the result block in rows 2 to 4, the analyses from
// row 5 (counted to row 5000).
namespace single_pulse_rows {
inline constexpr std::int32_t kCountRow = 1;
inline constexpr std::int32_t kFirstHeaderRow = 2;
inline constexpr std::int32_t kLastHeaderRow = 4;
inline constexpr std::int32_t kFirstRow = 5;
inline constexpr std::int32_t kLastRow = 5000;
}  // namespace single_pulse_rows

// "AllBK", the pooled background of the batch (Sr isotope-ratio runs): from
// row 11 the background readings of every analysis in turn (its name in A of
// its first row, the readings in E to K), their count in A2, their mean and
// standard deviation per column in rows 2 and 3, which the analysis sheets'
// background means take while their grand-average flag is set.
inline constexpr std::string_view kPooledBackgroundSheet = "AllBK";
namespace pooled_rows {
inline constexpr std::int32_t kMeanRow = 2;
inline constexpr std::int32_t kDeviationRow = 3;
inline constexpr std::int32_t kFirstReadingRow = 11;
}  // namespace pooled_rows
namespace pooled_columns {
inline constexpr std::int32_t kName = 1;        // A: the analysis of the readings
inline constexpr std::int32_t kCount = 1;       // A2: the count of the pooled readings
inline constexpr std::int32_t kFirstValue = 5;  // E
inline constexpr std::int32_t kLastValue = 11;  // K
}  // namespace pooled_columns
// The pooled mean in the formula's column: "'AllBK'!R2C".
inline std::string pooledMeanRef() {
  return "'" + std::string(kPooledBackgroundSheet) + "'!" + rowR1C1(pooled_rows::kMeanRow);
}

// "ForFigure": the mirror of the analysis on show. Row 1 the flag of each
// column (empty while its curve is hidden), rows 15 to 17 the means of the
// intervals (their readings in A, their times in D), row 20 the scale of each
// channel (C20 and D20 the lowest and largest signal; 1 in A20 draws the
// readings unscaled).
inline constexpr std::string_view kForFigureSheet = "ForFigure";
namespace forfigure_rows {
inline constexpr std::int32_t kCurveFlagRow = 1;
inline constexpr std::int32_t kFirstMeanRow = 15;
inline constexpr std::int32_t kLastMeanRow = 17;
inline constexpr std::int32_t kScaleRow = 20;
}  // namespace forfigure_rows
namespace forfigure_columns {
inline constexpr std::int32_t kMeanValue = 1;      // A: the mean reading of an interval
inline constexpr std::int32_t kMeanTime = 4;       // D: its time
inline constexpr std::int32_t kRawSignalFlag = 1;  // A20
inline constexpr std::int32_t kLowestSignal = 3;   // C20
inline constexpr std::int32_t kLargestSignal = 4;  // D20
}  // namespace forfigure_columns

// The report template. "CoverInformation": the facts of the job in column B,
// one a row, under their captions in column A.
inline constexpr std::string_view kCoverInformationSheet = "CoverInformation";
namespace cover_rows {
inline constexpr std::int32_t kInstitution = 1;
inline constexpr std::int32_t kLaboratory = 2;
inline constexpr std::int32_t kReportTitle = 3;
inline constexpr std::int32_t kBatchNo = 4;
inline constexpr std::int32_t kSamples = 5;
inline constexpr std::int32_t kOwner = 6;
inline constexpr std::int32_t kAnalyst = 7;
inline constexpr std::int32_t kReportDate = 10;
inline constexpr std::int32_t kReceived = 11;
}  // namespace cover_rows
inline constexpr std::int32_t kCoverFactColumn = 2;  // B
// "CoverInformation!R4C2".
inline std::string coverFactRef(std::int32_t row) {
  return std::string(kCoverInformationSheet) + "!" + cellR1C1(row, kCoverFactColumn);
}
// The cover ("CoverSol" or "CoverLal" in the template, "Cover" in a report):
// the owner's name in H15.
inline constexpr std::string_view kCoverSheet = "Cover";
inline constexpr std::int32_t kCoverOwnerRow = 15, kCoverOwnerColumn = 8;
inline std::string coverOwnerRef() {
  return std::string(kCoverSheet) + "!" + cellR1C1(kCoverOwnerRow, kCoverOwnerColumn);
}
// The charging notice: in row 8, right of the printed area, the count of
// samples (K), the analyses per sample (L), the unit price (M) and the amount (N).
namespace notice_cells {
inline constexpr std::int32_t kRow = 8;
inline constexpr std::int32_t kSamples = 11;
inline constexpr std::int32_t kAnalyses = 12;
inline constexpr std::int32_t kPrice = 13;
inline constexpr std::int32_t kAmount = 14;
}  // namespace notice_cells

}  // namespace peltrix::frame
