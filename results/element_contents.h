// The element contents of a laser run in "ElementSummary": the frame (header
// rows, analysis rows and result blocks), the normalisation factor of every
// analysis, contents, uncertainties and detection limits; in inclusion runs the
// inclusion blocks; in element-content runs the Fe speciation.
#pragma once

namespace peltrix::results {

void CalculateElementContents();

// The atomic weights of the Fe speciation factors, as the laboratory's
// formulas carry them: the sulfide sample type and the host's oxide form use
// Fe 55.847, S 32.066 and O 16; the host's sulfide form and every inclusion
// factor use Fe 55.88 and S 32 (and O 16).
inline constexpr const char* kFeWeight = "55.847";
inline constexpr const char* kSWeight = "32.066";
inline constexpr const char* kOWeight = "16";
inline constexpr const char* kFeWeightSulfideForm = "55.88";
inline constexpr const char* kSWeightSulfideForm = "32";

// The column of the Fe factor (EU, 151, unless the result columns reach it;
// then the first column after them).
long long feFactorColumn();

}  // namespace peltrix::results
