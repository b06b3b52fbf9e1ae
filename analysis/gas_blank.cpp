// Readings that begin with the signal: analyses without a gas blank before
// their ablation, whose background stays empty (nothing of the signal is taken
// for a background), told against the gas blank of the batch's other analyses;
// their signal ends where it leaves its plateau, by the rule of every analysis
// (interval_rule.h), over the batch's gas blank (a multi-collector's baseline).
#include "analysis/gas_blank.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/services.h"
#include "common/side_by_side.h"
#include "frame/analysis_cells.h"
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

double startLevel(std::span<const double> trace) { return trace.empty() ? 0 : medianOf(trace, 0, 2); }

bool beginsWithoutGasBlank(std::span<const double> trace, double batchGasBlank) {
  if (trace.size() < 12 || !allFinite(trace)) return false;
  const double plateau = signalPlateau(trace);
  const double start = startLevel(trace);
  if (!(plateau > 0 && start >= 0.5 * plateau)) return false;
  return std::isnan(batchGasBlank) || start > kAboveGasBlank * std::abs(batchGasBlank);
}

int signalOnset(std::span<const double> trace) {
  const double plateau = signalPlateau(trace);
  for (int p = 0; p < static_cast<int>(trace.size()); ++p)
    if (medianOf(trace, p - 1, p + 1) >= 0.5 * plateau) return p + 1;
  return 1;
}

int plateauEndWithoutGasBlank(std::span<const double> trace, int onset, double blank) {
  const int n = static_cast<int>(trace.size());
  if (n < 5 || !allFinite(trace)) return n;
  const double plateau = signalPlateau(trace);
  if (!std::isfinite(blank) || !(plateau > blank)) blank = 0;
  if (!(plateau > 0)) return n;
  // Over the gas blank (0 where the instrument subtracted its baseline): the
  // signal has washed out below a tenth of the way to its plateau.
  return plateauEndOf(trace, blank, blank + 0.1 * (plateau - blank), onset, n);
}

namespace detail {

void gasBlankInputs(IntervalInputs& in, const ProposalRun& run) { in.batchGasBlank = run.batchGasBlank; }

bool planWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p) {
  if (!beginsWithoutGasBlank(trace, in.batchGasBlank)) return false;
  p = IntervalPlan{};
  p.noGasBlank = true;
  p.onset = signalOnset(trace);
  p.ablationEnd = plateauEndWithoutGasBlank(trace, p.onset, in.batchGasBlank);
  p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
  return true;
}

int signalEndWithoutBackground(const frame::AnalysisSheet& s, const IntervalInputs& in) {
  const std::vector<double> trace = readingsTrace(s, in.g);
  if (beginsWithoutGasBlank(trace, in.batchGasBlank))
    return plateauEndWithoutGasBlank(trace, signalOnset(trace), in.batchGasBlank);
  const MainAblation ablation = findMainAblation(trace);
  return ablation.found ? ablationEndOf(trace, ablation, ablation.start) : 0;
}

double batchGasBlank(const ProposalRun& run) {
  // Each analysis' trace as its sheet holds it (its readings from F0 on), read
  // side by side: the sheets are only read here.
  const std::size_t N = run.analyses.size();
  std::vector<double> level(N, std::numeric_limits<double>::quiet_NaN());
  if (run.book == nullptr) return std::numeric_limits<double>::quiet_NaN();
  std::vector<sheet::Sheet*> sheets(N);
  for (std::size_t k = 0; k < N; ++k) sheets[k] = run.book->sheet(run.analyses[k]);
  sideBySide(N, [&](std::size_t k) {
    sheet::Sheet* s = sheets[k];
    if (s == nullptr) return;
    frame::RunGeometry g = run.g;
    g.S = readingSpan(*s, g.F0, run.lastRow).count;
    const std::vector<double> trace = readingsTrace(*s, g);
    // An analysis whose readings rise from a gas blank: its first readings' level.
    if (trace.size() >= 12 && allFinite(trace) && signalPlateau(trace) > 0 &&
        !beginsWithoutGasBlank(trace, std::numeric_limits<double>::quiet_NaN()))
      level[k] = startLevel(trace);
  });
  // The highest of them, as a size: readings around 0 (a baseline subtracted)
  // stand below and above it by their noise.
  double highest = std::numeric_limits<double>::quiet_NaN();
  for (const double v : level)
    if (!std::isnan(v)) highest = std::isnan(highest) ? std::abs(v) : std::max(highest, std::abs(v));
  return highest;
}

double batchGasBlankFor(const frame::AnalysisSheet& s, const ProposalRun& run) {
  // Only readings that begin high need the batch's gas blank to tell them from a gas blank alone.
  if (!beginsWithoutGasBlank(readingsTrace(s, run.g), std::numeric_limits<double>::quiet_NaN()))
    return std::numeric_limits<double>::quiet_NaN();
  return batchGasBlank(run);
}

namespace {

// The one notice of a run whose analyses hold no gas blank before their
// ablation: which, and what the run subtracted instead.
void showWithoutGasBlankNotice(const std::vector<std::string>& names, bool multiCollector, const std::string& title) {
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) list += (k ? ", " : "") + names[k];
  const std::string what = names.size() == 1 ? "1 analysis" : std::to_string(names.size()) + " analyses";
  showMessage("No gas blank before the ablation in " + what + ": their readings begin with the signal (" + list +
                  "). No background is subtracted from them, none is taken from their signal: " +
                  (multiCollector ? "the instrument subtracted its baseline."
                                  : "their gas blank stays in their signal, and their detection limits are those of "
                                    "their counts alone.") +
                  " Gas blanks kept in files of their own are not read; a background where the readings hold one "
                  "(after the ablation) is chosen with the bars of the signal selection window. \"Report\" marks "
                  "each \"" + std::string(kNoGasBlankMark) + "\".",
              MsgStyle::OKWarning, title);
}

}  // namespace

void noticeAnalysesWithoutGasBlank(const ProposalRun& run, const std::string& title) {
  if (run.book == nullptr) return;
  std::vector<std::string> names;
  for (const std::string& name : run.analyses)
    if (const sheet::Sheet* s = run.book->sheet(name); s != nullptr && holdsFormula(*s, frame::AnalysisCell::NoGasBlankNote))
      names.push_back(name);
  if (!names.empty()) showWithoutGasBlankNotice(names, run.multiCollectorMake, title);
}

}  // namespace detail
}  // namespace peltrix::analysis
