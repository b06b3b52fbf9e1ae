// The number formats of the report. A report is read on paper, so every
// number carries a format by its magnitude (or by its column's kind on the
// laser "Report"): a content of 1234.5678 prints "1235", 12.345 prints
// "12.3", 0.012345 prints "0.012", 0.000012345 "1.2E-05" (never "0.0000").
// Zeros and error values stay visible.
//
// FormatDataInReport prepares the result table of a report: in a solution run
// it builds the sheet "LastReport", a live transposed copy of "Report" (one
// column per row of "Report", one row per column), and marks the run
// "Reported"; in a laser run it formats "Report" in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_types.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::reports {

struct ReportInputs;

// The formats of the report, as the laboratory's spreadsheet writes them
// (the trailing "_ " leaves the room of one character at the right).
inline constexpr std::string_view kFormat0 = "0_ ";
inline constexpr std::string_view kFormat1 = "0.0_ ";
inline constexpr std::string_view kFormat2 = "0.00_ ";
inline constexpr std::string_view kFormat3 = "0.000_ ";
inline constexpr std::string_view kFormat4 = "0.0000_ ";
inline constexpr std::string_view kFormat5 = "0.00000_ ";
inline constexpr std::string_view kFormat6 = "0.000000_ ";
inline constexpr std::string_view kFormatTiny = "0.0E+00_ ";
inline constexpr std::string_view kRatioFormat = "0.0000 ";

// The format of a number by its size (its absolute value, so a negative
// content prints as many digits as a positive one): >= 100 "0_ ", >= 10
// "0.0_ ", >= 0.1 "0.00_ ", >= 0.01 "0.000_ ", >= 0.001 "0.0000_ ", >= 0.0001
// "0.00000_ ", smaller "0.0E+00_ " (two significant digits: a detection limit
// of 0.00002 wt% prints "2.0E-05", not "0.0000"); zero "0_ ".
std::string_view MagnitudeFormat(double v);

// SetNumberFormatByMagnitude: the magnitude rule on one cell of a sheet. A
// number, or a text that reads as one, gets its format (a zero in the
// automatic colour: it prints "0.0000"); other text, an error value and an
// empty cell are left as they are.
void SetNumberFormatByMagnitude(sheet::Sheet& s, std::int32_t row, std::int32_t col);
// The same for a cell given by its address ("$E$7").
void SetNumberFormatByMagnitude(sheet::Sheet& s, std::string_view address);

// The laser "Report" in place: rows 5 (3 in "HfIsoRatio" runs) to the end of
// its result blocks, blocks × (N + 4) (five blocks in inclusion runs, else
// three), and the referenceRows rows of reference values below them ("Ref."),
// columns E to n + 17, by the kind in row 3 of each column ("Ratio" "0.0000 ",
// "Age (Ma)" "0_ " above 100 and "0.0_ " above 0.1, each whatever the column's
// calibration says after it, "Raw ratio" a ratio too; six decimals in Hf runs,
// else the magnitude rule); a row whose column C is empty holds no result and
// is passed over, an empty cell is passed over; a column without a kind in
// row 3 prints white (it holds the sheet's working values). The headings of
// each block (element, mass, unit: its rows 2 to 4) stand right-aligned over
// their numbers.
void FormatLaserReportSheet(sheet::Sheet& report, peltrix::ProDataType proDataType, std::int32_t N, std::int32_t n,
                            std::int32_t blocks = 3, std::int32_t referenceRows = 0);

// The solution "LastReport" of the calculation workbook (replacing an older
// one): cell (r, k) shows "Report" cell (k, r) by the formula
// =IF(Report!R{k}C{r}="","",Report!R{k}C{r}), for r = 1 to n + 5 and k = 1 to
// the last row of "Report"; the values of rows 4 on and columns 3 on get the
// magnitude rule. Writes "Reported" into "Information" F17. The table of a run
// of N analyses, n channels and S reference materials.
void BuildLastReport(sheet::Workbook& calc, std::int32_t N, std::int32_t n, std::int32_t S);

// FormatDataInReport: the solution "LastReport" or the laser "Report" (by the
// kind of the run), then Times New Roman 9 on the whole sheet, A1 selected and
// the calculation workbook saved through the program's save for the report.
// The file it was saved as, which the report names ("" when none was saved).
std::string FormatDataInReport(sheet::Workbook& calc, const ReportInputs& in);

}  // namespace peltrix::reports
