// The arithmetic of the interval proposal on one trace (the mean of all
// channels of each reading), apart from the sheet: the moving-deviation rule,
// the main ablation of the trace, the check of a proposal against it and the
// integration length of a batch. Positions count readings from 1.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "common/thresholds.h"

namespace peltrix::analysis {

// The median of `v` (of an even count the upper of the two middle values); 0
// for none.
double medianOf(std::vector<double> v);
// The median of v[a..b] (0-based), the window clipped to `v`; 0 where none of
// it lies in `v`.
double windowMedian(std::span<const double> v, int a, int b);
// The median of every window of `w` consecutive values of `v` (w >= 1), in
// order: element p is windowMedian(v, p, p + w - 1); none where `v` is shorter
// than `w`. Each window is the one before it with a value out and one in.
std::vector<double> slidingMedians(std::span<const double> v, int w);

// The rule's forward and backward windows of an acquisition of `S` readings:
// kForwardWindow and kBackwardWindow readings, kLongWindowWidening more each
// beyond kLongAcquisitionReadings readings (5 and 7, or 7 and 9).
struct RuleWindows {
  int forward, backward;
};
RuleWindows ruleWindows(int S);

// The moving-deviation rule as the work formulas of the sheet compute it:
// background end (the largest forward deviation, minus kRuleBackgroundBack),
// onset (the largest backward deviation) and the signal length (the first
// largest relative deviation from the onset on, less kRuleLengthShare of `S`
// readings), over the windows of `S` readings (ruleWindows). ok is false when
// the end cannot be found (the trace is 0 throughout).
struct RuleResult {
  int bgEnd = 0, onset = 0, signalLength = 0;
  bool ok = false;
};
RuleResult movingDeviationRule(std::span<const double> trace, int S);

// A plateau: the highest median of this many readings in a row
// (common/thresholds.h, with its reason).
inline constexpr int kPlateauReadings = static_cast<int>(thresholds::kPlateauReadings.value);

// The main ablation: the longest sustained part of the trace above
// background (its lowest median over kGasBlankWindowShare of the readings;
// more than kAblationThreshold, a tenth, of the way from the background to the
// plateau, which stands kClearSignalNoises above it; dips of up to
// kAblationDipReadings readings do not end it). Shorter signals of
// kSignalReadings readings or more before it (a pre-ablation shot) are earlier
// signals; fewer readings above the threshold are spikes. A tenth of the way
// stands clear of the gas blank and below every dip of a plateau, so that it
// splits the trace into the signal and its washout's tail (common/thresholds.h).
inline constexpr double kAblationThreshold = thresholds::kAblationThreshold.value;
struct MainAblation {
  bool found = false;
  int start = 0, end = 0;     // first and last position of the main ablation
  int earlierEnd = 0;         // last position of the last earlier signal; 0 when none
  int gasBlankStart = 1;      // first position of the clean gas blank before the ablation
  std::vector<std::pair<int, int>> bursts;  // first and last position of each spike before the ablation
  double background = 0, noise = 0, threshold = 0;
  double range = 0;  // from the background to the plateau
};
MainAblation findMainAblation(std::span<const double> trace);

// One analysis' proposal in positions. bgStart 0 keeps the background start the
// run's default gives (reading 1, or the readings of the first second).
struct IntervalProposal {
  int bgStart = 0, bgEnd = 0, onset = 0, signalLength = 0;
  bool mended = false;  // not the moving-deviation rule on the whole trace
};

// The trace as the ends of an ablation are read from it: every reading the
// median of itself and its two neighbours (the first and the last reading as
// they are), so that one reading far off its neighbours (a spike on one
// channel, a one-reading dip) moves no end.
std::vector<double> robustTrace(std::span<const double> trace);

// Whether the rule's proposal on the whole trace stands: the onset inside the
// main ablation's rise (its first two backward windows), the background ending
// before it (where the rule meets the rise, not three backward windows or more
// before it) and neither an earlier signal nor a spike in the background (from
// `defaultBgStart` on). A trace without a clear main ablation keeps the rule's
// proposal.
bool ruleFindsTheAblation(const RuleResult& rule, const MainAblation& ablation, int defaultBgStart, int S);

// The trace with its one-reading spikes replaced by the median of the
// kPlateauReadings readings around them: a reading kSpikeNoises of the gas
// blank's `noise` and kSpikeShare of that median above it.
std::vector<double> withoutSpikes(std::span<const double> trace, double noise);

// The proposal where the rule on the whole trace does not find the main
// ablation: the same rule on the trace from the clean gas blank on, with
// one-reading spikes replaced by their neighbours' median; the background in
// the longest stretch of the gas blank without spikes (from `defaultBgStart`
// on), the onset inside the main ablation and the signal not beyond it.
IntervalProposal mendedProposal(std::span<const double> trace, int S, const MainAblation& ablation,
                                int defaultBgStart);

// Where a signal leaves its plateau, read on the robust trace: the final fall
// is where the signal, searched back from `last`, still stands below half of
// the level it held kLevelBeforeReadings readings and more before (and below `threshold`
// where it has washed out); back from there, the last reading that stands
// within the plateau's band of the median of the kPlateauWindow readings
// before it ends the plateau, and the signal ends one reading before it (the
// laser's stop may share that reading). The band is kPlateauBandSpreads times the
// plateau's own scatter of that ratio (robust), between kPlateauBandMin and
// kPlateauBandMax: a steady signal, a down-hole decline or a heterogeneous
// grain stays in it, a washout or a spot drilling through its grain leaves it
// within a reading or two. `last` when the signal never falls so (the laser
// on until the acquisition ends). Positions from `first` to `last`; levels
// less `background`.
inline constexpr int kPlateauWindow = static_cast<int>(thresholds::kPlateauWindow.value);
inline constexpr double kPlateauBandMin = thresholds::kPlateauBandMin.value;
inline constexpr double kPlateauBandMax = thresholds::kPlateauBandMax.value;
int plateauEndOf(std::span<const double> trace, double background, double threshold, int first, int last);
// The plateau's band of its readings' ratios to the median of the
// kPlateauWindow readings before each: kPlateauBandSpreads times their robust
// scatter (1.4826 times their median absolute deviation), between
// kPlateauBandMin and kPlateauBandMax; kPlateauBandMin for fewer than
// kPlateauReadings ratios.
double plateauBand(std::vector<double> ratios);

// The end of the main ablation: plateauEndOf from the onset (inside the main
// ablation) to the main ablation's end, with the washout below its threshold
// up to the next signal above it; a dip or a decline that the signal rises
// from again ends nothing. The trace's last position when no main ablation is
// found.
int ablationEndOf(std::span<const double> trace, const MainAblation& ablation, int onset);

// The first reading of the main ablation's rise, read on the robust trace:
// back from the main ablation's start (the first reading a tenth of the way
// up), the first reading above the gas blank's band (its level and
// kBlankBandNoises times its spread). The background ends kBackgroundMargin
// readings before it.
inline constexpr int kBackgroundMargin = static_cast<int>(thresholds::kBackgroundMargin.value);
int riseStartOf(std::span<const double> trace, const MainAblation& ablation);

// The end of an ablation checked again (an end much earlier than the batch's
// ablations): where the robust trace, once fallen below half of the
// ablation's level (its median from `onset` to `end`) after `end`, rises back
// to it for kSignalReadings readings or more, the laser went on and the ablation ends
// where that signal ends (ablationEndOf from there); otherwise `end` stands.
int recheckedAblationEnd(std::span<const double> trace, const MainAblation& ablation, int onset, int end);

// kShortAblationShare (half) of the median (the lower middle one of an even
// count) of the ablation lengths of a batch, in readings or seconds: an
// ablation shorter than this is short. Lengths below 1 do not count; 0 when
// none counts.
double shortAblationLimit(std::vector<double> lengths);

// A background in the clean gas blank: readings at the gas blank's level
// (their neighbours too), neither a spike nor the tail of an earlier signal or
// of a washout, before the ablation's rise and from `from` on (the run's
// default start). The proposal [start, end] stands where it lies in one clean
// stretch with at least `minReadings` readings; otherwise the longest clean
// stretch is the background, cut back to the proposal where the proposal
// begins in it and still holds them. ok is false when no clean stretch exists
// (no main ablation, no gas blank before it).
struct Background {
  int start = 0, end = 0;
  bool ok = false;
};
Background cleanBackground(std::span<const double> trace, const MainAblation& ablation, int start, int end, int from,
                           int minReadings = static_cast<int>(thresholds::kLeastBackgroundReadings.value));

// The readings the time column shows left out between positions `first` and
// `last` (from 1; `times` the readings' times in order): each step between
// neighbouring readings that spans n median steps (rounded to whole readings)
// stands for n - 1 readings left out (lines of the raw file that could not be
// used, which the import leaves out). 0 for a steady time column; steps that do
// not increase count none.
int readingsLeftOut(std::span<const double> times, int first, int last);

// The batch's integration length (whole seconds) from the useful lengths of
// its analyses: the first analysis' length where it lies within a quarter of
// the batch's median (kRepresentativeLengthShare), else the median (the lower
// middle one of an even count).
// Lengths below 1 do not count; -1 when none counts.
int batchIntegrationLength(const std::vector<int>& lengths, int firstLength);

}  // namespace peltrix::analysis
