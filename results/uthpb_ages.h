// U-Th-Pb ratios, ages and concordance of a laser dating run in "ElementSummary",
// and the numeric routines that the dating code of several windows shares: the
// 207Pb/206Pb age solver, its uncertainty and the per-cent deviation of a value
// from the mean of a reference material.
#pragma once

#include <vector>

#include "common/isotope_constants.h"
#include "common/run_types.h"
#include "common/variant.h"
#include "frame/run_geometry.h"
#include "results/uncalibrated_contents.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The radiogenic 207Pb/206Pb of an age t (Ma):
// (e^(l235 t) - 1) / 238U/235U / (e^(l238 t) - 1), with the decay constants per
// Ma and the present-day 238U/235U of common/isotope_constants.h.
double Pb76ModelRatio(double t);

// The youngest and the oldest 207Pb/206Pb age the solver gives (Ma).
inline constexpr double kYoungestPb76Age = 0.1, kOldestPb76Age = 4800.0;
// The 207Pb/206Pb age in Ma of a ratio: the root of the age equation between
// kYoungestPb76Age and kOldestPb76Age (to well below 0.01 Ma), or "error" for a
// ratio that is not a number, not below kLargestPb76Ratio (0.69,
// common/thresholds.h), or outside R(0.1)..R(4800).
Variant Pb76Age(const Variant& ratio);

// The uncertainty of that age from the ages at ratio + sigma and ratio - sigma:
// half their difference, or the one-sided difference to the age of the ratio
// when one of them cannot be dated; "error" when neither can, or when the ratio
// or sigma is not a number; empty when the one-sided difference needs the age
// of a ratio that cannot be dated.
Variant Pb76AgeError(const Variant& ratio, const Variant& sigma);

// The same as the result cells hold them: a value that cannot be computed is
// an empty cell (the "Report" comments say why), never the text "error".
Variant Pb76AgeCell(const Variant& ratio);
Variant Pb76AgeErrorCell(const Variant& ratio, const Variant& sigma);

// |100 (m - value) / m| with m = AVERAGEIF(criteriaRange, criteria, averageRange);
// empty when m cannot be formed or is 0, or when value is not a number.
Variant RelDeviationFromMean(const sheet::Range& criteriaRange, const sheet::Range& averageRange,
                             const Variant& value, const Variant& criteria);

// What the ages are computed from: the run's geometry, its Pb ratio columns,
// the standard kind of each analysis (analysis i at i - 1; its mark in
// "ElementSummary" is 1 for an element standard, 2 for the isotope standard)
// and the element contents without a reference material.
struct UThPbInputs {
  frame::RunGeometry geometry;
  long long pbRatios = 0;
  std::vector<StandardKind> standardKinds;
  UncalibratedContents uncalibrated;
};

// Ratios, use flags, ages with uncertainties and concordance of a
// "LaserIsotopeAge" run in "ElementSummary" of `book`.
void CalculateUThPbAges(sheet::Workbook& book, const UThPbInputs& in);

}  // namespace peltrix::results
