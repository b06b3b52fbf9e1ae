// The time-dependent sensitivity drift of the instrument, corrected element by
// element against the QC analyses of the batch: the QC list and its factors, the
// bracketing drift coefficients and the drift-corrected copy of the stacked
// blocks of "Calculation" (inclusion runs also the host-corrected inclusion
// rates and the Kd cells).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/talk.h"
#include "common/thresholds.h"
#include "frame/run_geometry.h"
#include "import/material_names.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::calibration {

// What the drift correction works from: the run's geometry and kind, the QC
// standard and the title of the run's messages.
struct DriftInputs {
  frame::RunGeometry geometry;
  bool solution = false;           // a solution run: its internal standard checked, its QCs found by their name cells
  bool contentRun = false;         // element contents or U-Th-Pb ages: the sigma blocks corrected too
  bool elementContentRun = false;  // a laser element-content run: a QC's channels are named with its saved results
  bool inclusion = false;          // host-corrected inclusion rates and the Kd cells
  bool elementsCalibrated = true;  // false in a U-Th-Pb run without element reference material (no QC expected)
  std::string qcName;              // the QC standard
  long long qcCount = 0;           // its analyses
  import::MaterialMatcher materials;  // the run's reference materials, by which the QC analyses are found
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// A QC analysis of the correction: its QC-list row, analysis number and row in
// the first block of "Calculation".
struct DriftQC {
  int listRow = 0;
  int analysis = 0;
  int block0Row = 0;
};

struct DriftResult {
  std::optional<std::vector<DriftQC>> qcs;  // set when two QCs or more correct the drift
  std::optional<int> kdRowOffset;           // the Kd row of an inclusion run
  std::string activeSheet;                  // the sheet the workbook's window shows afterwards ("Calculation")
};

// Writes the correction into "Calculation" of `book` (which also holds
// "Information"). A question the analyst answers with Yes ends the run.
DriftResult CorrectTimeDrift(sheet::Workbook& book, const DriftInputs& in);

// A QC factor carries the noise of its QC value into every analysis the line
// through it reaches: a QC value known to worse than kQCNoiseLimit drives no
// drift correction, and the drift step names it (common/thresholds.h).
inline constexpr double kQCNoiseLimit = thresholds::kQCNoiseLimit.value;

// The noise of a QC value (a channel's signal less its background over an
// analysis' windows), relative to that value: infinite where it has no
// signal. A signal that rises or falls inside its window (a deepening pit)
// adds nothing: the noise is the counts' own, or the readings' scatter about
// the window's trend.
struct QCValueNoise {
  // The standard error the drift correction judges by: the larger of the two below.
  double relative = 0;
  // From the counts themselves (Poisson statistics of the summed counts of
  // signal and background), where the readings show their count: a pulse
  // counter's count rates are whole counts over its dwell time, so the
  // smallest step between two readings is one count where a reading of one
  // count stands among them. 0 where none does (readings of many counts each,
  // count rates the instrument scaled, a Faraday cup's volts).
  double counting = 0;
  // From the scatter of the readings about the window's own trend (half the
  // mean square of the steps from one reading to the next, which a smooth rise
  // or fall leaves alone): counting noise, the flicker of the aerosol, a
  // Faraday's noise, a spike of the detector.
  double scatter = 0;
  double countsPerReading = 0;  // the signal's counts in one reading (0 where the readings show none)
  // The signal is too low to tell a drift: its counts alone cannot, and they
  // make most of the noise (kCountingVarianceShare of its variance or more; a
  // spike of the detector among few counts makes the rest), or it stands no
  // higher than its noise.
  bool signalTooLow() const {
    return relative >= 1 || (counting > kQCNoiseLimit &&
                             counting * counting >= thresholds::kCountingVarianceShare.value * scatter * scatter);
  }
};

// The noise of a value from its window's readings, each in measuring order.
QCValueNoise WindowNoise(const std::vector<double>& signal, const std::vector<double>& background);

// The noise of the values of these analyses in these columns of a laser content run's
// "Calculation" (out[i][k] of analyses[i] and columns[k]), from the readings of each
// analysis' windows on its analysis sheet. Where that sheet is gone (the raw-data sheets
// deleted), the standard errors of the signal (block 1, at the run's sigma level in
// "Information") and of the background (block 2) over the signal (block 0), which a rise
// or fall of the signal raises too. 0 in an inclusion run, whose blocks hold the host's
// statistics. Each analysis' windows' readings read once (a column asked for alone reads
// the whole analysis sheet), the analyses side by side once what they read is calculated
// (one after another where the workbook is calculated by hand); the failure of the first
// analysis in order that fails is thrown.
std::vector<std::vector<QCValueNoise>> QCValueNoisesOf(sheet::Sheet& calc, sheet::Sheet& info,
                                                       const frame::RunGeometry& g, const std::vector<int>& analyses,
                                                       const std::vector<std::int32_t>& columns);

// Whether the drift correction of column c of "Calculation" stands: it needs
// two QC analyses or more, and its flag not "NoQC" (the run's or the analyst's).
enum class DriftCorrection : unsigned char { Corrected, SwitchedOff, FewerThanTwoQCs };
DriftCorrection DriftCorrectionOf(sheet::Sheet& calc, const frame::RunGeometry& g, std::int32_t column);

// The normalising or internal-standard element, chosen once the run stands
// (in the calibration window): each of its values is its signal over itself,
// its factors are 1, so what the drift step said of its QC values' noise no
// longer holds: those notes of the run and the QC analyses' comments on it go.
void ForgetQCNoiseOf(sheet::Workbook& book, std::int32_t column);

// A relative uncertainty as the notices write it: "±7.3 %", "±40 %" ("no signal" where infinite).
std::string PlusMinusPercent(double u);

// Drift-only runs: "Report" mirrors the drift-corrected block.
void MirrorDriftCorrectedBlock(sheet::Sheet& report, const frame::RunGeometry& g);

}  // namespace peltrix::calibration
