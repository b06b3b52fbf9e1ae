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
// (Sr and Os runs), by the fit of Information K52; from a material that
// carries the interfering element only (CarriesInterferingElement), else the
// calibrated column is emptied and the analyses take the natural ratio.
void CalculateRbReRatioBySTD();

// A material's reference value of ratio column k (1-based, in the run's order)
// in the run's isotope reference table (rows 120 to 160 of "R.V."); an empty
// value when the table has none.
Variant IsotopeReferenceValue(const std::string& material, int k);

// Whether the ratios of the run's isotope system carry no mass-bias correction
// of their own on the analysis sheets (Pb and Li): the external calibration on
// the isotope standard is their correction, without it they are raw.
bool RatiosWithoutInternalCorrection();

// The interfering element of a Sr, Os or Nd run and the ratio column in which
// the isotope reference table gives a material's share of it (85Rb/86Sr,
// 187Re/187Os, 147Sm/144Nd); 0 in other runs.
int InterferingElementRatioColumn();

// Whether the material carries the interfering element of the run (Rb, Re,
// Sm): its line in the isotope reference table gives that share above 0. Only
// such a material can give the interfering element's factor or ratio. True in
// runs without such a column.
bool CarriesInterferingElement(const std::string& material);

// Has the drift step call the calibration above and the "Report" builder the
// εHf(t) columns.
void InstallIsotopeSteps();

}  // namespace peltrix::isotopes
