// The physical constants of the age, model-age and evolution formulas, in one
// table: each row its value, its uncertainty where the published table gives
// one, its unit and its source. The formula texts print them from the rows
// (formulaText, decimalText, scientificParts), the computations take their
// values, so that a constant stands once in the source. The sources are those
// of the reference tables (tools/samplegen/data/isotope-constants.csv, whose
// rows common/tests/isotope_constants_test.cpp holds the table to), but for
// the chondritic Hf reservoir, which those tables give from a later study.
#pragma once

#include <string>
#include <string_view>

namespace peltrix {

// One row of the table.
struct PhysicalConstant {
  std::string_view name;
  double value;
  double uncertainty;                 // absolute, in the unit of the value; 0 where none is given
  std::string_view uncertaintyKind;   // "1s", "as published", ...; "" where none is given
  std::string_view unit;
  std::string_view source;
};

namespace constants {

// ---------------------------------------------------------------- decay constants
// Per Ma in the U-Th-Pb age equations, per year in the Lu-Hf model ages.

inline constexpr PhysicalConstant kLambda238U{
    "lambda 238U", 1.55125e-4, 8.3e-8, "1s", "Ma^-1", "Jaffey et al. (1971) Phys. Rev. C 4, 1889-1906"};
inline constexpr PhysicalConstant kLambda235U{
    "lambda 235U", 9.8485e-4, 6.7e-7, "1s", "Ma^-1", "Jaffey et al. (1971) Phys. Rev. C 4, 1889-1906"};
inline constexpr PhysicalConstant kLambda232Th{
    "lambda 232Th", 4.9475e-5, 0, "", "Ma^-1",
    "Le Roux & Glendenin (1963); recommended by Steiger & Jaeger (1977) Earth Planet. Sci. Lett. 36, 359-362"};
inline constexpr PhysicalConstant kLambda176Lu{
    "lambda 176Lu", 1.867e-11, 8e-14, "as published", "a^-1",
    "Soderlund et al. (2004) Earth Planet. Sci. Lett. 219, 311-324"};

// ---------------------------------------------------------------- uranium

inline constexpr PhysicalConstant kU238U235Ratio{
    "238U/235U", 137.88, 0, "", "ratio", "Steiger & Jaeger (1977) Earth Planet. Sci. Lett. 36, 359-362"};

// ---------------------------------------------------------------- Lu-Hf reservoirs
// The chondritic uniform reservoir of εHf, with the uncertainties the εHf
// formulas propagate; the depleted mantle of the model ages TDM1 and TDM2 and
// the average continental crust of the crust's evolution line.

inline constexpr PhysicalConstant kChurHf176Hf177{
    "CHUR 176Hf/177Hf", 0.282772, 0.0000145, "as the formulas propagate it", "ratio",
    "Blichert-Toft & Albarede (1997) Earth Planet. Sci. Lett. 148, 243-258"};
inline constexpr PhysicalConstant kChurLu176Hf177{
    "CHUR 176Lu/177Hf", 0.0332, 0.0001, "as the formulas propagate it", "ratio",
    "Blichert-Toft & Albarede (1997) Earth Planet. Sci. Lett. 148, 243-258"};
inline constexpr PhysicalConstant kDepletedMantleHf176Hf177{
    "depleted mantle 176Hf/177Hf", 0.28325, 0, "", "ratio",
    "Griffin et al. (2000) Geochim. Cosmochim. Acta 64, 133-147"};
inline constexpr PhysicalConstant kDepletedMantleLu176Hf177{
    "depleted mantle 176Lu/177Hf", 0.0384, 0, "", "ratio",
    "Griffin et al. (2000) Geochim. Cosmochim. Acta 64, 133-147"};
inline constexpr PhysicalConstant kCrustLu176Hf177{
    "average continental crust 176Lu/177Hf", 0.015, 0, "", "ratio", "Griffin et al. (2002) Lithos 61, 237-269"};

// ---------------------------------------------------------------- Stacey-Kramers 1975
// The second stage of the terrestrial Pb evolution model: its start and the
// ratios of today, and its 238U/204Pb and 232Th/204Pb (with 238U/235U and the
// decay constants above they give the common Pb of an age).

inline constexpr std::string_view kStaceyKramers = "Stacey & Kramers (1975) Earth Planet. Sci. Lett. 26, 207-221";
inline constexpr PhysicalConstant kStaceyKramersStage2Start{"stage 2 start age", 3700, 0, "", "Ma", kStaceyKramers};
inline constexpr PhysicalConstant kStaceyKramersPb206Pb204{"present-day 206Pb/204Pb", 18.700, 0, "", "ratio",
                                                           kStaceyKramers};
inline constexpr PhysicalConstant kStaceyKramersPb207Pb204{"present-day 207Pb/204Pb", 15.628, 0, "", "ratio",
                                                           kStaceyKramers};
inline constexpr PhysicalConstant kStaceyKramersPb208Pb204{"present-day 208Pb/204Pb", 38.630, 0, "", "ratio",
                                                           kStaceyKramers};
inline constexpr PhysicalConstant kStaceyKramersMu2{"stage 2 238U/204Pb (mu2)", 9.735, 0, "", "ratio",
                                                    kStaceyKramers};
inline constexpr PhysicalConstant kStaceyKramersOmega2{"stage 2 232Th/204Pb (omega2)", 36.837, 0, "", "ratio",
                                                       kStaceyKramers};

// The whole table, in the order above.
inline constexpr const PhysicalConstant* kTable[] = {
    &kLambda238U,
    &kLambda235U,
    &kLambda232Th,
    &kLambda176Lu,
    &kU238U235Ratio,
    &kChurHf176Hf177,
    &kChurLu176Hf177,
    &kDepletedMantleHf176Hf177,
    &kDepletedMantleLu176Hf177,
    &kCrustLu176Hf177,
    &kStaceyKramersStage2Start,
    &kStaceyKramersPb206Pb204,
    &kStaceyKramersPb207Pb204,
    &kStaceyKramersPb208Pb204,
    &kStaceyKramersMu2,
    &kStaceyKramersOmega2,
};

}  // namespace constants

// The present-day 238U/235U of the U-Pb columns (their 235U is the 238U signal
// divided by it), of the age equations and of the check of the isotope
// reference table.
inline constexpr double kU238U235 = constants::kU238U235Ratio.value;

// ---- the texts of a constant ---------------------------------------------------
// A constant put into a formula is written as the text of its single-precision
// value: at most seven significant digits, trailing zeros dropped, a point as
// the decimal separator. formulaText: in scientific notation below 0.0001
// ("1.867E-11", "0.282772", "0.00098485", "1.45E-05"); decimalText: always in
// decimals ("0.00000000001867", "0.000049475"); scientificParts: the digits
// and the power of ten of the scientific notation ("9.8485" and -4).
std::string formulaText(float value);
inline std::string formulaText(double value) { return formulaText(static_cast<float>(value)); }
inline std::string formulaText(const PhysicalConstant& c) { return formulaText(c.value); }
std::string decimalText(float value);
inline std::string decimalText(const PhysicalConstant& c) { return decimalText(static_cast<float>(c.value)); }
struct ScientificParts {
  std::string digits;
  int exponent;
};
ScientificParts scientificParts(const PhysicalConstant& c);

// The value as the computations of single precision take it: the
// single-precision number widened to double.
constexpr double singleValue(const PhysicalConstant& c) { return static_cast<double>(static_cast<float>(c.value)); }

// The relative uncertainty to two significant digits, in single precision: of
// λ(235U) 0.00068 and of λ(238U) 0.00054, which the age uncertainties take
// while the analyst counts the decay constants' uncertainties in ("Information"
// E78 and F78).
float relativeUncertainty(const PhysicalConstant& c);

}  // namespace peltrix
