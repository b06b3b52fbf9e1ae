// The signal of the isotope-ratio analyses: multi-collector exports without a
// gas blank, whose background stays empty (nothing of the signal is taken for
// a background), and the end of the signal where the ratio's denominator
// falls (a spot drilled through its grain ends there, not in the mount).
#include "analysis/isotope_signal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/detail.h"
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

int denominatorEnd(std::span<const double> x, int onset) {
  const int n = static_cast<int>(x.size());
  const int from = std::clamp(onset, 1, std::max(n, 1)) - 1;
  if (n - from < 5 || !allFinite(x)) return 0;
  const double plateau = signalPlateau(x.subspan(static_cast<std::size_t>(from)));
  if (!(plateau > 0)) return 0;
  // From the first reading at half of the plateau on (an onset on the rise
  // does not end the signal before it began).
  int start = from;
  while (start < n && x[start] < 0.5 * plateau) ++start;
  const double floor = 0.1 * plateau;
  for (int p = start + 1; p + 2 < n; ++p)
    if (x[p] < floor && x[p + 1] < floor && x[p + 2] < floor) return p;  // 1-based, the reading before p
  return 0;
}

namespace detail {

void isotopeSignalInputs(const frame::AnalysisSheet& s, IntervalInputs& in) {
  if (!frame::isotopeRatioType()) return;
  const RunState& rs = run();
  const InstrumentMake make = rs.InstrumentMake;
  in.multiCollector = make == MakeKind::Neptune || make == MakeKind::NuPlasma;
  // The denominator of the run's first ratio ("176Hf/177Hf": 177Hf), found
  // among the channels as the isotope blocks find their labels.
  const std::string ratio = variantText(rs.RatioName[1]);
  const std::size_t slash = ratio.find('/');
  if (slash == std::string::npos) return;
  const std::string label = ratio.substr(slash + 1);
  for (int c = 5; c <= in.g.n + 4; ++c)
    if (sheet::textEqualsIgnoreCase(variantText(s.storedValue(in.g.H, c)), label)) {
      in.denominatorCol = c;
      in.denominatorLabel = label;
      return;
    }
}

namespace {

std::vector<double> channelReadings(const frame::AnalysisSheet& s, int col, const frame::RunGeometry& g) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(std::max(0, g.S)));
  for (int r = g.F0; r < g.F0 + g.S; ++r) {
    const sheet::Value& x = s.storedValue(r, col);
    v.push_back(x.isNumber() ? x.number() : std::nan(""));
  }
  return v;
}

// The note of D18, a text within the note's formula (a quote in the label doubled).
std::string denominatorNote(const std::string& label) {
  std::string quoted;
  for (char c : label) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return "Signal ends where " + quoted + " falls below a tenth of its plateau at reading ";
}

}  // namespace

int denominatorEndOf(const frame::AnalysisSheet& s, const IntervalInputs& in, int onset, std::string& note) {
  if (in.denominatorCol == 0) return 0;
  const int end = denominatorEnd(channelReadings(s, in.denominatorCol, in.g), onset);
  if (end > 0) note = denominatorNote(in.denominatorLabel);
  return end;
}

bool planWithoutGasBlank(const frame::AnalysisSheet& s, const IntervalInputs& in, std::span<const double> trace,
                         IntervalPlan& p) {
  if (!in.multiCollector || !beginsWithoutGasBlank(trace)) return false;
  p = IntervalPlan{};
  p.noGasBlank = true;
  p.onset = signalOnset(trace);
  p.ablationEnd = denominatorEndOf(s, in, p.onset, p.endNote);
  p.signalLength = std::max(1, (p.ablationEnd > 0 ? p.ablationEnd : static_cast<int>(trace.size())) - p.onset + 1);
  return true;
}

void endWithDenominator(const frame::AnalysisSheet& s, const IntervalInputs& in, IntervalPlan& p) {
  std::string note;
  const int end = denominatorEndOf(s, in, p.onset, note);
  if (end <= 0 || (p.ablationEnd > 0 && p.ablationEnd <= end)) return;
  p.ablationEnd = end;
  p.endNote = note;
  p.signalLength = std::max(1, end - p.onset + 1);
}

}  // namespace detail
}  // namespace peltrix::analysis
