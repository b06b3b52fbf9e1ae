// The standards of every element checked against one another once the
// "Calibration" sheet stands: an analysis whose channel reads 0 while the
// material holds the element (a dead detector channel, a wrong mass), and an
// analysis whose sensitivity (obtained / given) lies more than ten times away
// from the median of the element's other standards (a value corrupted, a wrong
// unit, a wrong reference value), are left out of that element's calibration
// (their use flags cleared), named in one message and kept as notes of the
// run. Both are judged only where the signal is a hundredth of the standards'
// usual one or more: near the detection limit counting noise goes that far. A channel that no standard shows a signal for cannot be calibrated: its
// contents are left empty and its note reads "No signal".
#pragma once

#include <vector>

namespace peltrix::calibration {

// The factor beyond which a standard's sensitivity is no longer that of the others.
inline constexpr double kStandardOutlierFactor = 10.0;
// The note (Calibration row 26) of a channel that cannot be calibrated.
inline constexpr const char* kNoSignalNote = "No signal";

void CheckStandardsOfEachElement();

// The element columns ("Calibration" and "Calculation" column numbers) that no
// standard gave a signal for in this run.
const std::vector<int>& uncalibratedChannels();

}  // namespace peltrix::calibration
