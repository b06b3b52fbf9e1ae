// The 204Pb-based common-lead correction of one U-Th-Pb analysis: the common
// lead of the second stage of the Stacey-Kramers model at a given age, the
// five offset cells of the analysis sheet (common 206Pb, 207Pb and 208Pb
// estimated from the 204 signal less the 204Hg of a mercury monitor), the
// marker "CorComPb" of "Information" and the 207Pb/206Pb age that follows.
#pragma once

#include <optional>
#include <string>

#include "common/isotope_constants.h"
#include "common/thresholds.h"
#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::isotopes {

// Where the correction reads and writes: the run's workbook, its geometry
// (the channels n and the header row H of the analysis sheets among them)
// and the name of its first analysis' sheet.
struct CommonPbSheets {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry geometry;
  std::string firstAnalysis;
};

// Common-lead ratios 206Pb/204Pb, 207Pb/204Pb, 208Pb/204Pb.
struct CommonPbComposition {
  double r64 = 0, r74 = 0, r84 = 0;
};

// The oldest age of the model's second stage (Ma), its start; an older age is refused.
inline constexpr double kCommonPbMaxAge = constants::kStaceyKramersStage2Start.value;
// A 204 signal below this (cps) counts as no common lead; the offset formulas
// print it (common/thresholds.h).
inline constexpr double kCommonPbMin204 = thresholds::kCommonPbMin204.value;

// The second stage of the Stacey-Kramers model at t Ma (t <= 3700).
CommonPbComposition StaceyKramersComposition(double t);
// A composition ratio as the window shows it: rounded to three decimals (an
// exact half to the even digit), in its shortest form ("18.7" at 0 Ma).
std::string CompositionText(double ratio);

// The mercury monitor whose signal estimates the 204Hg under 204Pb.
enum class HgMonitor { None, Hg201, Hg202 };
// 6.85 divided by this factor turns the monitor's signal into 204Hg.
double MonitorFactor(HgMonitor m);

// The formula of an offset cell: (P - M * 6.85 / K) times the composition cell
// of row compositionRow (15, 16 or 17, column F), 0 when negative, with P the
// 204 signal of row 2 (0 below 15 cps) and M the monitor's (0 when it was not
// measured). n is IsotopeNum; without a monitor (K 0) the 204 signal is taken
// as common lead whole. A mass bias other than 1 multiplies the product: the
// composition as the instrument reads it (see CommonPbMassBias).
std::string CommonPbOffsetFormula(long long n, HgMonitor monitor, int compositionRow, double massBias = 1.0);

// The measured count rates carry the instrument's mass bias, the common
// composition does not: the common 206Pb, 207Pb and 208Pb that the measured
// 204 signal stands for are its composition times (m/m204)^beta. beta is the
// exponential law's, read from the calibration of 207Pb/206Pb at analysis a
// (the calibrated over the measured ratio, (m206/m207)^beta); 1 for each while
// that column is not calibrated against a reference value. Masses of AME2020.
struct PbMassBias {
  double f64 = 1, f74 = 1, f84 = 1;
};
PbMassBias CommonPbMassBias(const CommonPbSheets& at, int analysis);

// The header label of a channel of the analysis sheets by its isotope ("204Pb",
// "201Hg", "202Hg"), in the label style the run uses; empty when not measured.
std::string MeasuredChannelLabel(const CommonPbSheets& at, const std::string& isotope);


// The common 204 of an analysis as a correction would take it: the mean
// background-subtracted 204 signal less the 204Hg of the monitor (cps), with its
// standard error from the scatter and counts of the 204 readings of the signal
// and of the background. Empty when the analysis sheet has no 204 channel or
// its statistics are not numbers.
struct Common204 {
  double net = 0, standardError = 0;
};
std::optional<Common204> Common204Signal(const CommonPbSheets& at, sheet::Sheet& analysisSheet, HgMonitor monitor);
// Whether a common 204 stands out of its background: at least kDetectionSigmas
// (three) standard errors above zero.
inline bool Common204Significant(const Common204& c) {
  return c.net > 0 && c.net >= thresholds::kDetectionSigmas.value * c.standardError;
}
// What the common-Pb window says of the analysis `name` whose 204 is not
// significant: its net signal and three standard errors in cps (a net signal
// under 0.05 cps with two significant digits), or that it lies below its
// background.
std::string Common204RefusalMessage(const std::string& name, const Common204& c);

// The share of common 206Pb in the 206 signal of an analysis as its 204 reads
// it (with the monitor measured, 201Hg before 202Hg, and the present-day
// 206Pb/204Pb of the model): empty where the 204 does not stand out of its
// background or the sheet has no 204 or 206 channel.
std::optional<double> CommonPbShare(const CommonPbSheets& at, sheet::Sheet& analysisSheet);

// The radiogenic 207Pb (cps) that the correction in force leaves the analysis:
// its background-subtracted 207 signal less the common 207Pb of the offset
// cell. Empty when the sheet has no 207 channel or no number there.
std::optional<double> Radiogenic207(const CommonPbSheets& at, sheet::Sheet& analysisSheet);

// The relative 1 sigma of the common-Pb composition that the correction
// takes (the model's ratios at the age typed): 206Pb/204Pb, 207Pb/204Pb and
// 208Pb/204Pb.
struct CommonPbCompositionSigma {
  double r64 = 0, r74 = 0, r84 = 0;
};
inline constexpr CommonPbCompositionSigma kCommonPbCompositionSigma{0.005, 0.005, 0.005};

struct CommonPbSettings {
  std::string ageText;                    // Ma, as typed
  std::string r64, r74, r84;              // the compositions as the boxes show them
  HgMonitor monitor = HgMonitor::Hg201;
  PbMassBias massBias;                    // of the measured count rates
};

// The monitor and 204Pb positions (H15, H17) of the analysis sheet.
void WriteCommonPbLookups(const CommonPbSheets& at, sheet::Sheet& analysisSheet, HgMonitor monitor);
// Applies the correction to analysis a: its own age and composition cells
// (F14:F17), the five offset cells and the marker "CorComPb".
void ApplyCommonPbOffsets(const CommonPbSheets& at, sheet::Sheet& analysisSheet, int analysis, const CommonPbSettings& settings);
// Removes it: the offset cells and the marker emptied.
void RemoveCommonPbOffsets(const CommonPbSheets& at, sheet::Sheet& analysisSheet, int analysis);
// Whether analysis a carries the marker.
bool CommonPbCorrected(const CommonPbSheets& at, int analysis);
// The 207Pb/206Pb age of analysis a and its uncertainty rewritten (values) from
// its ratio in "ElementSummary".
void RecomputePb76Age(const CommonPbSheets& at, int analysis);

}  // namespace peltrix::isotopes
