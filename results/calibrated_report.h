// The "Report" sheet of calibrated results in its three layouts: solution
// contents, laser isotope ratios, and the mirror of the "ElementSummary" result
// blocks with the reference rows of the element reference materials.
#pragma once

#include <functional>

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::results {

void BuildCalibratedReport();

// The mark in the comment column of a laser "Report" for an analysis that
// internal-standard normalisation leaves without contents (no positive content
// of the element in "Information" column H).
inline constexpr const char* kNoInternalStandardContentMark = "(no internal-standard content)";

// The εHf(t) and model-age columns of Hf runs, called with the "Report" sheet
// after the isotope-ratio layout. Empty (nothing happens) until they stand.
using HfColumnsBuilder = std::function<void(sheet::Sheet& report)>;
HfColumnsBuilder& hfIsotopeColumnsHook();

}  // namespace peltrix::results
