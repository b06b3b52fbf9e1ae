// The values of an isotope reference table (`<System>IsotopeRatios.csv` of
// CommonParameters) checked for what they can contradict, before a run places
// them: every ratio and 1s lies within the range a mass spectrometer measures,
// and the ratios of a material's "_Ref" line that are related agree with each
// other (U-Pb: 207Pb/235U = 207Pb/206Pb x 206Pb/238U x 238U/235U; Pb: 207Pb/206Pb =
// 207Pb/204Pb / 206Pb/204Pb and 208Pb/206Pb = 208Pb/204Pb / 206Pb/204Pb). A typo in
// one ratio (0.1917 for 0.17917) would move every age of the run, secondary
// standards included, without a word.
#pragma once

#include "common/parameter_files.h"
#include "common/thresholds.h"

namespace peltrix::import {

// A ratio, or its 1s, that is not 0 lies within kRatioSpan of 1 either way;
// the related ratios of a line agree within kRelatedRatioAgreement beyond the
// rounding of their digits, and kStatedUncertaintyCoverage times their stated
// 1s where the line's "_1s" gives them (common/thresholds.h).
inline constexpr double kRatioSpan = thresholds::kRatioSpan.value;
inline constexpr double kRelatedRatioAgreement = thresholds::kRelatedRatioAgreement.value;
inline constexpr double kStatedUncertaintyCoverage = thresholds::kStatedUncertaintyCoverage.value;

// Checks table `t` (its header in line 1, the system in field 1, the key
// "<material>_Ref" or "<material>_1s" in field 3, the values from field 5, each
// a number or nothing): throws ParameterFileError naming the line, the field(s)
// and what they contradict.
void checkIsotopeRatioValues(const ParameterTable& t);

}  // namespace peltrix::import
