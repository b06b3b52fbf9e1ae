// The calibrated isotope ratios of a laser isotope-ratio run in "ElementSummary",
// and the number formats of the isotope-ratio columns of a sheet in the
// "Report" layout.
#pragma once

namespace peltrix::sheet {
class Sheet;
}
namespace peltrix::frame {
struct RunGeometry;
}

namespace peltrix::results {

// Ratio columns of the analysis rows and of result blocks 1 and 2, as formulas
// into the drift-corrected block of "Calculation".
void CalculateIsotopicRatios();

// The headers over the ratio columns of result blocks 1 and 2 of
// "ElementSummary": the ratio names, "Ratio", and the sigma level.
void WriteRatioHeaders(sheet::Sheet& es, const frame::RunGeometry& g);

// Decimals per column group by isotope system, then font and column widths.
void FormatIsotopeRatioColumns(sheet::Sheet& sheet);

}  // namespace peltrix::results
