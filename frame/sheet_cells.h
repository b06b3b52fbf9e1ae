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
}  // namespace calculation_columns
// The cells of the variation chart in the column of its band (the fraction of
// the band in row 3): the upper line in rows 4 and 5, the lower in 7 and 8,
// the centre in 10 and 11, how the centre is fitted ("LinearFit",
// "Average") in row 13.
namespace variation_rows {
inline constexpr std::int32_t kBandRow = 3;
inline constexpr std::int32_t kUpperRow = 4;
inline constexpr std::int32_t kLowerRow = 7;
inline constexpr std::int32_t kCentreRow = 10;
inline constexpr std::int32_t kFitRow = 13;
}  // namespace variation_rows

// "Calculation!R1C", "Calculation!R1C5:R1C20".
inline std::string calculationRef(std::int32_t row) { return std::string(kCalculationSheet) + "!" + rowR1C1(row); }
inline std::string calculationRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(kCalculationSheet) + "!" + areaR1C1(row1, col1, row2, col2);
}

// The same with the sheet's name quoted: "'Calculation'!R4C3:R27C3".
inline std::string quotedCalculationRef(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return std::string(1, '\'').append(kCalculationSheet).append("'!").append(areaR1C1(row1, col1, row2, col2));
}

// "ForFigure": the mirror of the analysis on show. Rows 15 to 17 the means of
// the intervals (their readings in A, their times in D), row 20 the scale of
// each channel (C20 and D20 the lowest and largest signal).
inline constexpr std::string_view kForFigureSheet = "ForFigure";
namespace forfigure_rows {
inline constexpr std::int32_t kFirstMeanRow = 15;
inline constexpr std::int32_t kLastMeanRow = 17;
inline constexpr std::int32_t kScaleRow = 20;
}  // namespace forfigure_rows
namespace forfigure_columns {
inline constexpr std::int32_t kMeanValue = 1;      // A: the mean reading of an interval
inline constexpr std::int32_t kMeanTime = 4;       // D: its time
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
