// The arithmetic of the interval proposal on one trace (the mean of all
// channels of each reading), apart from the sheet: the moving-deviation rule,
// the main ablation of the trace, the check of a proposal against it and the
// integration length of a batch. Positions count readings from 1.
#pragma once

#include <span>
#include <utility>
#include <vector>

namespace peltrix::analysis {

// The moving-deviation rule as the work formulas of the sheet compute it:
// background end (the largest forward deviation, minus 3), onset (the largest
// backward deviation) and the signal length (the first largest relative
// deviation from the onset on, less 2 % of `S` readings). `S` chooses the
// windows (5 and 7 readings up to 100 readings, else 7 and 9). ok is false
// when the end cannot be found (the trace is 0 throughout).
struct RuleResult {
  int bgEnd = 0, onset = 0, signalLength = 0;
  bool ok = false;
};
RuleResult movingDeviationRule(std::span<const double> trace, int S);

// The main ablation: the longest sustained part of the trace above
// background (more than a tenth of the way from the background to the
// plateau; dips of up to two readings do not end it). Shorter signals of
// three readings or more before it (a pre-ablation shot) are earlier signals;
// one or two readings above the threshold are spikes.
struct MainAblation {
  bool found = false;
  int start = 0, end = 0;     // first and last position of the main ablation
  int earlierEnd = 0;         // last position of the last earlier signal; 0 when none
  int gasBlankStart = 1;      // first position of the clean gas blank before the ablation
  std::vector<std::pair<int, int>> bursts;  // first and last position of each spike before the ablation
  double background = 0, noise = 0, threshold = 0;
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

// The proposal where the rule on the whole trace does not find the main
// ablation: the same rule on the trace from the clean gas blank on, with
// one-reading spikes replaced by their neighbours' median; the background in
// the longest stretch of the gas blank without spikes (from `defaultBgStart`
// on), the onset inside the main ablation and the signal not beyond it.
IntervalProposal mendedProposal(std::span<const double> trace, int S, const MainAblation& ablation,
                                int defaultBgStart);

// The last reading of the ablation, read on the robust trace: the laser stops
// after the last reading above the main ablation's threshold (up to the next
// signal above it) that still holds half of the level the signal held ten
// readings and more before it (from `onset` on),
// one reading before the last reading still within 7 % of the three readings
// before it; the main ablation's last reading where the signal never falls so
// (an acquisition that ends with the laser on). The search runs back from the
// main ablation's end, so a dip or a decline that the signal rises from again
// ends nothing. `onset` is a position inside it; the trace's last position
// when no main ablation is found.
int ablationEndOf(std::span<const double> trace, const MainAblation& ablation, int onset);

// The end of an ablation checked again (an end much earlier than the batch's
// ablations): where the robust trace, once fallen below half of the
// ablation's level (its median from `onset` to `end`) after `end`, rises back
// to it for three readings or more, the laser went on and the ablation ends
// where that signal ends (ablationEndOf from there); otherwise `end` stands.
int recheckedAblationEnd(std::span<const double> trace, const MainAblation& ablation, int onset, int end);

// Half the median (the lower middle one of an even count) of the ablation
// lengths of a batch, in readings or seconds: an ablation shorter than this is
// short. Lengths below 1 do not count; 0 when none counts.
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
                           int minReadings = 10);

// The batch's integration length (whole seconds) from the useful lengths of
// its analyses: the first analysis' length where it lies within a quarter of
// the batch's median, else the median (the lower middle one of an even count).
// Lengths below 1 do not count; -1 when none counts.
int batchIntegrationLength(const std::vector<int>& lengths, int firstLength);

}  // namespace peltrix::analysis
