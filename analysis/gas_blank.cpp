// The signal of the isotope-ratio analyses: multi-collector exports without a
// gas blank, whose background stays empty (nothing of the signal is taken for
// a background); their signal ends where it leaves its plateau, by the rule
// of every analysis (interval_rule.h), with the instrument's baseline for a
// background.
#include "analysis/isotope_signal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "frame/isotope_init.h"
#include "sheet/value.h"

namespace peltrix::analysis {

namespace {

// Median of x[a..b] (0-based) clipped to x.
double medianOf(std::span<const double> x, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, static_cast<int>(x.size()) - 1);
  std::vector<double> v(x.begin() + a, x.begin() + b + 1);
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  return v[m];
}

bool allFinite(std::span<const double> x) {
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

double signalPlateau(std::span<const double> x) {
  const int n = static_cast<int>(x.size());
  if (n < 5) return 0;
  double top = medianOf(x, 0, 4);
  for (int p = 1; p + 5 <= n; ++p) top = std::max(top, medianOf(x, p, p + 4));
  return top;
}

bool beginsWithoutGasBlank(std::span<const double> trace) {
  if (trace.size() < 12 || !allFinite(trace)) return false;
  const double plateau = signalPlateau(trace);
  return plateau > 0 && medianOf(trace, 0, 2) >= 0.5 * plateau;
}

int signalOnset(std::span<const double> trace) {
  const double plateau = signalPlateau(trace);
  for (int p = 0; p < static_cast<int>(trace.size()); ++p)
    if (medianOf(trace, p - 1, p + 1) >= 0.5 * plateau) return p + 1;
  return 1;
}

int plateauEndWithoutGasBlank(std::span<const double> trace, int onset) {
  const int n = static_cast<int>(trace.size());
  if (n < 5 || !allFinite(trace)) return n;
  const double plateau = signalPlateau(trace);
  if (!(plateau > 0)) return n;
  // The instrument subtracted its baseline: the background is 0, and the
  // signal has washed out below a tenth of its plateau.
  return plateauEndOf(trace, 0.0, 0.1 * plateau, onset, n);
}

namespace detail {

void isotopeSignalInputs(IntervalInputs& in, const ProposalRun& run) {
  if (!run.isotopeRatioType) return;
  in.multiCollector = run.multiCollectorMake;
}

bool planWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p) {
  if (!in.multiCollector || !beginsWithoutGasBlank(trace)) return false;
  p = IntervalPlan{};
  p.noGasBlank = true;
  p.onset = signalOnset(trace);
  p.ablationEnd = plateauEndWithoutGasBlank(trace, p.onset);
  p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
  return true;
}

int signalEndWithoutBackground(const frame::AnalysisSheet& s, const IntervalInputs& in) {
  const std::vector<double> trace = readingsTrace(s, in.g);
  if (in.multiCollector && beginsWithoutGasBlank(trace)) return plateauEndWithoutGasBlank(trace, signalOnset(trace));
  const MainAblation ablation = findMainAblation(trace);
  return ablation.found ? ablationEndOf(trace, ablation, ablation.start) : 0;
}

}  // namespace detail
}  // namespace peltrix::analysis
