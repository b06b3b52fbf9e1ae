// The statistics of the QC values the drift correction judges: the noise of a
// value from the readings of its windows (its counts and the scatter of its
// readings about the window's trend, never the spread of a signal that rises
// or falls in them), the values far off the session's other QC values, and
// which values are set aside and why.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration/drift_qcs.h"
#include "common/thresholds.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibration {

// A QC factor carries the noise of its QC value into every analysis the line
// through it reaches: a QC value known to worse than kQCNoiseLimit drives no
// drift correction, and the drift step names it (common/thresholds.h).
inline constexpr double kQCNoiseLimit = thresholds::kQCNoiseLimit.value;
// A QC's factors against the first QC lie within kQCFactorSpan either way.
inline constexpr double kQCFactorSpan = thresholds::kQCFactorSpan.value;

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

namespace drift {

// Per element column, the QC analyses whose value lies kQCOutlierFactor or
// more away from the median of the QC analyses, of kLeastQCsCompared or more.
QCOutliers outlyingQCs(sheet::Sheet& calc, const QCList& qc, long long m, std::int32_t lastCol);

// The noise of each QC's value, per element column (noise[c][i], QC i from 1
// to m), in laser content runs (`contentRun`, not a solution run, three
// blocks), whose QC analyses have their readings on their analysis sheets.
// Empty in other runs, and in a column whose QC values all read the same (the
// normalising or internal-standard channel, each of its values its signal over
// itself): its factors are 1, whatever the noise.
using QCNoise = std::vector<std::vector<QCValueNoise>>;
QCNoise qcNoise(sheet::Sheet& calc, sheet::Sheet& info, const QCList& qc, long long m, const frame::RunGeometry& g,
                bool contentRun);

// Which QC values each column sets aside: far off the others, or too noisy;
// a column with fewer than two values kept that can tell a drift is not
// corrected.
QCAside qcValuesAside(const QCOutliers& outliers, const QCNoise& noise, long long m, std::int32_t lastCol);

}  // namespace drift

}  // namespace peltrix::calibration
