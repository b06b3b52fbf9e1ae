// The calibrated isotope ratios of a laser isotope-ratio run in "ElementSummary",
// and the number formats of the isotope-ratio columns of a sheet in the
// "Report" layout.
#pragma once

#include <string>

#include "common/run_types.h"
#include "frame/run_geometry.h"
#include "results/uncalibrated_contents.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::results {

// Ratio columns of the analysis rows and of result blocks 1 and 2, as formulas
// into the drift-corrected block of "Calculation".
struct IsotopeRatiosInputs {
  frame::RunGeometry geometry;
  std::string systemName;            // the isotope system, as the progress names it ("Sr")
  UncalibratedContents uncalibrated;  // the element contents without a reference material
};

void CalculateIsotopicRatios(sheet::Workbook& book, const IsotopeRatiosInputs& in);

// The headers over the ratio columns of result blocks 1 and 2 of
// "ElementSummary": the ratio names, "Ratio" (or the title the calibration gave
// the column), and the sigma level.
void WriteRatioHeaders(sheet::Sheet& es, const frame::RunGeometry& g);

// A U-Th-Pb ratio column that no isotope standard calibrates (the run went on
// without one): its title (row D - 1 of "Calculation", which "ElementSummary",
// "Report" and the printed report show over "Ratio"), and the words its age's
// heading and the sigma headings of both take after them. A column kept raw
// for want of a reference value ("Raw ratio") is not calibrated either.
inline constexpr const char* kNotCalibratedRatioTitle = "Ratio not calibrated (as measured)";
inline constexpr const char* kNotCalibratedWords = " not calibrated (as measured)";
inline constexpr const char* kRawRatioTitle = "Raw ratio";
// The formula text that adds kNotCalibratedWords where the ratio heading of
// `titleCell` (an R1C1 reference: "Ratio", "Raw ratio", ...) is one of a
// column not calibrated: "IF(OR(...),\" not calibrated (as measured)\",\"\")".
std::string NotCalibratedWordsFormula(const std::string& titleCell);

// Whether the run went on without calibrating its ratios on an isotope
// standard: every ratio column of "Calculation" titled kNotCalibratedRatioTitle.
bool RatiosNotCalibrated(sheet::Workbook& book, const frame::RunGeometry& g);

// Decimals per column group by isotope system, then font and column widths.
struct RatioFormatInputs {
  frame::RunGeometry geometry;
  peltrix::ProDataType calculationType = ProDataType::None;
  long long isobars = 0;        // the isobar columns
};

void FormatIsotopeRatioColumns(sheet::Sheet& sheet, const RatioFormatInputs& in);

}  // namespace peltrix::results
