// The external-standard (bracketing) calibration of the isotope-ratio columns
// against an isotope reference material measured in the same batch, with drift
// interpolation and propagated uncertainties, and the standard-derived
// fractionation factors and interference ratios of the analysis sheets.
#pragma once

#include <string>

#include "common/variant.h"

namespace peltrix::isotopes {

// caller 1: the call within a run (headings and, except in U-Th-Pb runs, the
// default "NoQC"/"NoEs" flags); any other value: a recalibration. mark: the
// standard mark written for the used analyses of the material (1 "std", 2 "QCS").
void CalibrateIsotopeRatioByStandard(int caller, const Variant& mark);

// The formula of the reference-uncertainty cells (row CalcDriftRow + 3, the
// uncertainty columns): the relative 1s of the material's preferred ratios, or
// with "NoEs" above the 1SE of its first used analysis relative to its ratio.
std::string PreferredRatioUncertaintyFormula();

// Standard-derived fractionation factors, index 0 the analyte, 1 the
// interfering element, by the run's fit mode (3 average, otherwise linear fit).
void IsotopicFractionFactorExtCal(int first, int last);

// The interfering element's isotope ratio calibrated on the isotope standard
// (Sr and Os runs), by the fit of Information K52.
void CalculateRbReRatioBySTD();

// Has the drift step call the calibration above and the "Report" builder the
// εHf(t) columns.
void InstallIsotopeSteps();

}  // namespace peltrix::isotopes
