#include "analysis/interval_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/analysis_sheets.h"
#include "sheet/arithmetic.h"
#include "sheet/value.h"

namespace peltrix::analysis {

namespace {

// The limits of the rule, of the main ablation and of the background
// (common/thresholds.h, each with its reason): counts of readings, factors and shares.
constexpr int readings(double count) { return static_cast<int>(count); }
constexpr int kLeastReadings = readings(thresholds::kLeastGasBlankReadings.value);
constexpr int kSignalReadings = readings(thresholds::kSignalReadings.value);
constexpr int kDipReadings = readings(thresholds::kAblationDipReadings.value);
constexpr int kTailReadings = readings(thresholds::kTailReadings.value);
constexpr int kLeastNoiseSteps = readings(thresholds::kLeastNoiseSteps.value);
constexpr int kLevelBeforeReadings = readings(thresholds::kLevelBeforeReadings.value);
constexpr double kHalf = thresholds::kHalfPlateau.value;
constexpr double kBlankBandNoises = thresholds::kBlankBandNoises.value;
constexpr double kBandFloorShare = thresholds::kBandFloorShare.value;

// The signal length's cut of the rule: kRuleLengthShare of the readings,
// whole readings (a share a little above 0.02 in binary: never a reading less).
int ruleLengthCut(int S) { return static_cast<int>(std::floor(thresholds::kRuleLengthShare.value * S)); }

}  // namespace

RuleWindows ruleWindows(int S) {
  const int wider = S <= readings(thresholds::kLongAcquisitionReadings.value) ? 0 : readings(thresholds::kLongWindowWidening.value);
  return {readings(thresholds::kForwardWindow.value) + wider, readings(thresholds::kBackwardWindow.value) + wider};
}

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  return v[m];
}

// A short window is selected in a copy on the stack.
double windowMedian(std::span<const double> v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, static_cast<int>(v.size()) - 1);
  const std::size_t n = b >= a ? static_cast<std::size_t>(b - a + 1) : 0;
  constexpr std::size_t kShort = 64;
  if (n == 0 || n > kShort)
    return medianOf(std::vector<double>(v.begin() + a, v.begin() + a + static_cast<std::ptrdiff_t>(n)));
  double w[kShort];
  std::copy(v.begin() + a, v.begin() + b + 1, w);
  const std::size_t m = n / 2;
  std::nth_element(w, w + m, w + n);
  return w[m];
}

std::vector<double> slidingMedians(std::span<const double> v, int w) {
  const int n = static_cast<int>(v.size());
  std::vector<double> out;
  if (w < 1 || n < w) return out;
  out.reserve(static_cast<std::size_t>(n - w + 1));
  // A value that is no number has no place in an order: each window selected apart.
  if (std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); })) {
    for (int p = 0; p + w <= n; ++p) out.push_back(windowMedian(v, p, p + w - 1));
    return out;
  }
  // The window kept in order: the value that leaves taken out where it stands, the one that
  // comes in put where it belongs.
  std::vector<double> sorted(v.begin(), v.begin() + w);
  std::sort(sorted.begin(), sorted.end());
  const std::size_t m = static_cast<std::size_t>(w) / 2;
  out.push_back(sorted[m]);
  for (int p = 1; p + w <= n; ++p) {
    sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), v[static_cast<std::size_t>(p - 1)]));
    const double in = v[static_cast<std::size_t>(p + w - 1)];
    sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), in), in);
    out.push_back(sorted[m]);
  }
  return out;
}

std::vector<double> robustTrace(std::span<const double> x) {
  std::vector<double> r(x.begin(), x.end());
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    const double a = x[i - 1], b = x[i], c = x[i + 1];
    r[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
  return r;
}

namespace {

// The worksheet functions of the rule's work columns over n readings, as the
// spreadsheet computes them: a reading that is no number (NaN) is an error
// value, STDEV and AVERAGE go through the readings in order, a window reaching
// beyond the readings takes the empty cells there as nothing, "=" compares to
// the last few bits, and MATCH finds the first 1.
class WorkColumns {
 public:
  explicit WorkColumns(int n) : n_(n) {}

  // STDEV and AVERAGE of positions a..b (0-based, either order, clipped to the
  // readings): NaN for an error in the window, or too few numbers.
  double average(std::span<const double> v, int a, int b) const {
    clip(a, b);
    double s = 0, k = 0;
    for (int i = a; i <= b; ++i) {
      if (std::isnan(v[i])) return kError;
      s += v[i], k += 1;
    }
    return k == 0 ? kError : s / k;
  }
  double stdev(std::span<const double> v, int a, int b) const {
    clip(a, b);
    const double m = average(v, a, b);
    if (std::isnan(m) || b - a + 1 < 2) return kError;
    double ss = 0;
    for (int i = a; i <= b; ++i) ss += (v[i] - m) * (v[i] - m);
    const double sd = std::sqrt(ss / (b - a));
    return std::isfinite(sd) ? sd : kError;
  }
  // =IF(RC[1]=MAX(range),1,0) over positions from..to against the largest of
  // a..b: 1, 0, or NaN (an error) per position.
  void flagsAgainst(const std::vector<double>& dev, int a, int b, std::vector<double>& flags, int from, int to) const {
    const int lo = std::min(a, b), hi = std::max(a, b);
    double m = 0;
    bool any = false, failed = false;
    for (int i = std::max(lo, 0); i <= std::min(hi, n_ - 1); ++i) {
      if (std::isnan(dev[i])) {
        failed = true;
        break;
      }
      if (!any || dev[i] > m) m = dev[i];
      any = true;
    }
    // A MAX of 16 cells or more goes through the engine's running aggregates.
    if (!failed) {
      const sheet::Value v = hi - lo + 1 >= 16 ? sheet::numberResult(m) : sheet::Value(m);
      failed = !v.isNumber();
      if (!failed) m = v.number();
    }
    for (int i = std::max(std::min(from, to), 0); i <= std::min(std::max(from, to), n_ - 1); ++i)
      flags[i] = failed || std::isnan(dev[i]) ? kError : sheet::approxEqual(dev[i], m) ? 1.0 : 0.0;
  }
  // MATCH(1, flags a..b, 0): the 1-based position of the first 1, 0 for none.
  int match(const std::vector<double>& flags, int a, int b) const {
    clip(a, b);
    for (int i = a; i <= b; ++i)
      if (flags[i] == 1.0) return i - a + 1;
    return 0;
  }

  static constexpr double kError = std::numeric_limits<double>::quiet_NaN();

 private:
  void clip(int& a, int& b) const {
    if (a > b) std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, n_ - 1);
  }
  int n_;
};

}  // namespace

RuleResult movingDeviationRule(std::span<const double> x, int S) {
  // The work columns as the spreadsheet computes their formulas (WorkColumns);
  // the last addition of a formula settles near zero.
  RuleResult r;
  const int n = static_cast<int>(x.size());
  if (n == 0) return r;
  const auto [w1, w2] = ruleWindows(S);
  const double error = WorkColumns::kError;
  const WorkColumns wc(n);
  const auto average = [&](std::span<const double> v, int a, int b) { return wc.average(v, a, b); };
  const auto stdev = [&](std::span<const double> v, int a, int b) { return wc.stdev(v, a, b); };
  const auto flagsAgainst = [&](const std::vector<double>& dev, int a, int b, std::vector<double>& flags, int from,
                                int to) { wc.flagsAgainst(dev, a, b, flags, from, to); };
  const auto match = [&](const std::vector<double>& flags, int a, int b) { return wc.match(flags, a, b); };
  std::vector<double> dev(n), flags(n, 0.0);
  // The largest forward deviation: the background end.
  for (int p = 0; p < n; ++p) {
    const double sd = stdev(x, p, p + w1);
    dev[p] = std::isnan(sd) ? 0.0 : sd;
  }
  flagsAgainst(dev, 0, n - 1, flags, 0, n - 1);
  const int bgEnd = match(flags, 0, n - 1);
  // The largest backward deviation: the onset.
  for (int p = 0; p < n; ++p) {
    const double sd = stdev(x, p - w2, p);
    dev[p] = std::isnan(sd) ? 0.0 : sd;
  }
  flagsAgainst(dev, 0, n - 1, flags, 0, n - 1);
  const int onset = match(flags, 0, n - 1);
  if (bgEnd == 0 || onset == 0) return r;
  r.bgEnd = bgEnd - readings(thresholds::kRuleBackgroundBack.value);
  r.onset = onset;
  // The background level over positions 1 to 1 + bgEnd (rows F0 to F0 + bgEnd),
  // rounded to 4 decimals as the formula's literal reads.
  const double mean = average(x, 0, r.bgEnd);
  if (std::isnan(mean)) return r;
  double level = std::round(mean * 1e4) / 1e4;
  if (double literal = 0; sheet::parseNumber(numberText(level), literal)) level = literal;
  std::vector<double> y(n);
  for (int p = 0; p < n; ++p) y[p] = std::isnan(x[p]) ? error : sheet::settledSum(x[p], level);
  // The relative forward deviation of the raised trace: 0 where STDEV fails,
  // an error where AVERAGE fails or is 0.
  for (int p = 0; p < n; ++p) {
    const double sd = stdev(y, p, p + w2);
    if (std::isnan(sd)) {
      dev[p] = 0.0;
      continue;
    }
    const double m = average(y, p, p + w2);
    const sheet::Value v = std::isnan(m) || m == 0 ? sheet::Value(sheet::ErrorCode::Div0) : sheet::numberResult(sd / m);
    dev[p] = v.isNumber() ? v.number() : error;
  }
  // The flags from kRuleFlagDelay readings after the onset on against their
  // own largest value, the earlier ones against the largest of all; the first
  // flag from the reading before the onset on ends the signal.
  const int s10 = r.onset + readings(thresholds::kRuleFlagDelay.value);  // 0-based: position onset + 11
  flagsAgainst(dev, 0, n - 1, flags, 0, std::min(s10, n) - 1);
  flagsAgainst(dev, s10, n - 1, flags, std::min(s10, n - 1), std::max(s10, n - 1));
  const int endPosition = match(flags, std::min(r.onset - 1, n - 1), n - 1);
  if (endPosition == 0) return r;
  r.signalLength = endPosition - ruleLengthCut(S);
  r.ok = true;
  return r;
}

MainAblation findMainAblation(std::span<const double> x) {
  MainAblation m;
  const int n = static_cast<int>(x.size());
  if (n < kLeastReadings) return m;
  for (double v : x)
    if (!std::isfinite(v)) return m;

  // The background: the lowest median over a window of gas-blank length, with
  // its spread; the plateau: the highest median over five readings (a spike
  // of one or two readings moves neither).
  const int wBg = std::clamp(static_cast<int>(thresholds::kGasBlankWindowShare.value * n),
                             readings(thresholds::kGasBlankWindowLeast.value), readings(thresholds::kGasBlankWindowMost.value));
  const std::vector<double> bgMedians = slidingMedians(x, wBg);
  const auto lowest = std::min_element(bgMedians.begin(), bgMedians.end());  // the first of equal ones
  const int bgAt = static_cast<int>(lowest - bgMedians.begin());
  const double bg = *lowest;
  std::vector<double> dev;
  for (int p = bgAt; p < bgAt + wBg; ++p) dev.push_back(std::abs(x[p] - bg));
  const double noise = 1.4826 * medianOf(dev);
  const std::vector<double> plateaus = slidingMedians(x, kPlateauReadings);
  const double top = std::max(bg, *std::max_element(plateaus.begin(), plateaus.end()));
  const double range = top - bg;
  // No signal clearly above the background.
  if (!(range > 0) || range < thresholds::kClearSignalNoises.value * noise) return m;
  const double threshold = bg + kAblationThreshold * range;

  // Runs above the threshold; dips of up to kDipReadings readings do not end a run.
  struct Run {
    int a, e;
  };
  std::vector<Run> runs;
  for (int p = 0; p < n; ++p) {
    if (x[p] <= threshold) continue;
    if (!runs.empty() && p - runs.back().e - 1 <= kDipReadings)
      runs.back().e = p;
    else
      runs.push_back({p, p});
  }
  if (runs.empty()) return m;
  std::size_t main = 0;
  for (std::size_t k = 1; k < runs.size(); ++k)
    if (runs[k].e - runs[k].a > runs[main].e - runs[main].a) main = k;
  m.found = true;
  m.start = runs[main].a + 1;
  m.end = runs[main].e + 1;
  m.background = bg;
  m.noise = noise;
  m.threshold = threshold;
  m.range = range;
  for (std::size_t k = 0; k < main; ++k) {
    if (runs[k].e - runs[k].a + 1 >= kSignalReadings)
      m.earlierEnd = runs[k].e + 1;
    else
      m.bursts.emplace_back(runs[k].a + 1, runs[k].e + 1);
  }

  // The clean gas blank begins where the earlier signal has washed out: the
  // first reading after it whose neighbourhood (three readings) is back at the
  // background; halfway to the ablation when the washout never gets there.
  m.gasBlankStart = 1;
  if (m.earlierEnd > 0) {
    const double back = bg + std::max(thresholds::kBackAtBlankNoises.value * noise, kBandFloorShare * range);
    int g = 0;
    for (int p = m.earlierEnd; p < m.start - 1 && !g; ++p)  // 0-based p: the reading after the earlier signal
      if (windowMedian(x, p - 1, p + 1) <= back) g = p + 1;
    // kWashoutTailReadings more, for the last of the washout.
    g = g ? g + readings(thresholds::kWashoutTailReadings.value) : (m.earlierEnd + m.start) / 2;
    m.gasBlankStart = std::clamp(g, m.earlierEnd + 1, std::max(m.earlierEnd + 1, m.start - 1));
  }
  return m;
}

bool ruleFindsTheAblation(const RuleResult& rule, const MainAblation& ablation, int defaultBgStart, int S) {
  if (!ablation.found) return true;
  const int w2 = ruleWindows(S).backward;
  // A spike late in the ablation can hold the largest backward deviation.
  if (rule.onset < ablation.start ||
      rule.onset > std::min(ablation.end, ablation.start + readings(thresholds::kOnsetWindows.value) * w2))
    return false;
  if (rule.bgEnd >= ablation.start || rule.bgEnd < ablation.start - readings(thresholds::kBackgroundWindows.value) * w2)
    return false;
  if (ablation.earlierEnd != 0 && ablation.earlierEnd >= defaultBgStart) return false;
  for (const auto& [a, e] : ablation.bursts)
    if (e >= defaultBgStart && a <= rule.bgEnd) return false;
  return true;
}

std::vector<double> withoutSpikes(std::span<const double> y, double noise) {
  const int m = static_cast<int>(y.size());
  std::vector<double> cleaned(y.begin(), y.end());
  const int around = kPlateauReadings / 2;
  for (int q = 0; q < m; ++q) {
    const double med = windowMedian(y, q - around, q + around);
    if (y[q] > med + std::max(thresholds::kSpikeNoises.value * noise, thresholds::kSpikeShare.value * std::abs(med)))
      cleaned[q] = med;
  }
  return cleaned;
}

IntervalProposal mendedProposal(std::span<const double> x, int S, const MainAblation& ab, int defaultBgStart) {
  IntervalProposal p;
  p.mended = true;
  const int g = ab.earlierEnd > 0 ? ab.gasBlankStart : 1;
  // The trace from the clean gas blank on, without its one-reading spikes.
  const RuleResult r = movingDeviationRule(withoutSpikes(x.subspan(static_cast<std::size_t>(g - 1)), ab.noise), S);
  const auto [w1, w2] = ruleWindows(S);
  p.onset = g - 1 + r.onset;
  p.bgEnd = std::max(g, g - 1 + r.bgEnd);
  if (p.onset < ab.start || p.onset > std::min(ab.end, ab.start + readings(thresholds::kOnsetWindows.value) * w2) ||
      p.bgEnd >= ab.start) {
    // Where the backward and forward windows meet a sharp rise.
    p.onset = std::min(ab.start + w2 / 2, ab.end);
    p.bgEnd = std::max(g, ab.start - 1 - (w1 + 1) / 2 - readings(thresholds::kRuleBackgroundBack.value));
    p.bgEnd = std::min(p.bgEnd, ab.start - 1);
  }
  const int withinAblation = ab.end - p.onset + 1;
  p.signalLength = r.ok && r.signalLength > 0 ? std::min(r.signalLength, withinAblation)
                                              : std::max(1, withinAblation - ruleLengthCut(S));
  // The background: the longest stretch from its start to its end that keeps
  // a reading away from every spike.
  const int from = ab.earlierEnd > 0 ? std::max(g, defaultBgStart) : defaultBgStart;
  int bestA = from, bestE = p.bgEnd, a = from;
  int bestLength = -1;
  auto consider = [&](int s, int e) {
    if (e - s > bestLength) {
      bestLength = e - s;
      bestA = s;
      bestE = e;
    }
  };
  for (const auto& [ba, be] : ab.bursts) {
    if (be + 1 < a || ba > p.bgEnd) continue;
    consider(a, std::min(ba - 2, p.bgEnd));
    a = be + 2;
  }
  consider(a, p.bgEnd);
  if (bestLength >= 0) {
    p.bgEnd = bestE;
    p.bgStart = bestA != defaultBgStart ? bestA : 0;
  } else {
    p.bgStart = from != defaultBgStart ? from : 0;
  }
  return p;
}

double plateauBand(std::vector<double> ratios) {
  if (ratios.size() < static_cast<std::size_t>(kPlateauReadings)) return kPlateauBandMin;
  const double mid = medianOf(ratios);
  for (double& v : ratios) v = std::abs(v - mid);
  return std::clamp(thresholds::kPlateauBandSpreads.value * 1.4826 * medianOf(std::move(ratios)), kPlateauBandMin,
                    kPlateauBandMax);
}

int plateauEndOf(std::span<const double> x, double background, double threshold, int first, int last) {
  const int n = static_cast<int>(x.size());
  last = std::min(last, n);
  first = std::clamp(first, 1, std::max(1, last));
  if (n == 0 || last < first) return last;
  const std::vector<double> r = robustTrace(x);
  const auto at = [&](int q) { return r[static_cast<std::size_t>(q - 1)] - background; };
  const auto above = [&](int a, int b) {  // median of the robust trace less the background over positions a..b
    return windowMedian(r, a - 1, b - 1) - background;
  };
  // The level held kLevelBeforeReadings (ten) readings and more before
  // position q (a slow washout has not yet lowered it when the signal has
  // halved), from the first reading on: the ten readings before q - 10, or as
  // many as there are.
  const auto levelBefore = [&](int q) {
    const int b = std::max(first, q - kLevelBeforeReadings - 1), a = std::max(first, b - kLevelBeforeReadings + 1);
    return above(a, std::min(b, std::max(first, q - 1)));
  };
  // The final fall: back from the end to the last reading above the
  // threshold that still holds half of its level; p is the first reading after it.
  int p = last + 1;
  for (int q = last; q > first; --q) {
    if (at(q) > threshold - background && at(q) >= kHalf * levelBefore(q)) break;
    p = q;
  }
  if (p > last) return last;  // no fall: the signal holds to the end
  // The plateau before the fall: each reading against the median of the
  // kPlateauWindow readings before it. Its band is kPlateauBandSpreads times the
  // plateau's own scatter of that ratio (robust: 1.4826 times the median
  // absolute deviation, of kPlateauReadings ratios at least), at least
  // kPlateauBandMin and at most kPlateauBandMax.
  const auto levelOf = [&](int q) { return above(std::max(first, q - kPlateauWindow), q - 1); };
  std::vector<double> ratios;
  for (int q = first + kPlateauWindow; q < p; ++q)
    if (const double level = levelOf(q); level > 0) ratios.push_back(at(q) / level);
  const double band = plateauBand(std::move(ratios));
  // Back from the fall, the last reading still within the band of the
  // readings before it; the end is the reading before it, which the laser's
  // stop may already share (the next reading would be washout).
  int q = p - 1;
  while (q > first && !(at(q) >= (1 - band) * levelOf(q))) --q;
  return std::max(first, q - 1);
}

int riseStartOf(std::span<const double> x, const MainAblation& m) {
  const int n = static_cast<int>(x.size());
  if (!m.found || m.start < 2 || m.start > n) return m.found ? m.start : 0;
  const std::vector<double> r = robustTrace(x);
  // The gas blank's band: its level and four times the spread of the steps
  // between its readings (a slow tail hardly changes them).
  double noise = m.noise;
  if (m.start - 2 >= kLeastNoiseSteps) {
    std::vector<double> steps;
    for (int p = 2; p <= m.start - 2; ++p) steps.push_back(std::abs(x[p - 1] - x[p - 2]));
    noise = std::max(noise, 1.4826 * medianOf(steps) / std::sqrt(2.0));
  }
  const double blank =
      m.background + std::max(kBlankBandNoises * noise, thresholds::kRiseBandFloorShare.value * m.range);
  int q = m.start;
  while (q > 1 && r[static_cast<std::size_t>(q - 2)] > blank) --q;
  return q;
}

int ablationEndOf(std::span<const double> x, const MainAblation& m, int onset) {
  const int n = static_cast<int>(x.size());
  if (!m.found || n == 0) return n;
  const std::vector<double> r = robustTrace(x);
  // The washout below the threshold belongs to the main ablation up to the
  // next signal above it (or the acquisition's end).
  int last = std::min(m.end, n);
  while (last < n && r[static_cast<std::size_t>(last)] <= m.threshold) ++last;
  const int first = std::clamp(std::max(onset, m.start), 1, std::min(m.end, n));
  return plateauEndOf(x, m.background, m.threshold, first, last);
}

int recheckedAblationEnd(std::span<const double> x, const MainAblation& m, int onset, int end) {
  const int n = static_cast<int>(x.size());
  if (!m.found || end >= n || end < onset) return end;
  const std::vector<double> r = robustTrace(x);
  const double level = windowMedian(r, onset - 1, end - 1) - m.background;
  if (!(level > 0)) return end;
  // The signal after the washout (the readings at half the level or above
  // right after the end are its first): three readings in a row back at half
  // the level.
  int p0 = end + 1;
  while (p0 <= n && r[static_cast<std::size_t>(p0 - 1)] - m.background >= kHalf * level) ++p0;
  int run = 0, resumed = 0;
  for (int p = p0; p <= n && !resumed; ++p) {
    run = r[static_cast<std::size_t>(p - 1)] - m.background >= kHalf * level ? run + 1 : 0;
    if (run >= kSignalReadings) resumed = p - (kSignalReadings - 1);
  }
  if (!resumed) return end;
  // The ablation goes on: its end is where that signal falls for good.
  MainAblation on = m;
  on.end = n;
  for (int p = n; p > resumed; --p)
    if (x[static_cast<std::size_t>(p - 1)] > m.threshold) {
      on.end = p;
      break;
    }
  return std::max(end, ablationEndOf(x, on, resumed));
}

double shortAblationLimit(std::vector<double> lengths) {
  std::erase_if(lengths, [](double l) { return !(l >= 1); });
  if (lengths.empty()) return 0;
  std::sort(lengths.begin(), lengths.end());
  return thresholds::kShortAblationShare.value * lengths[(lengths.size() - 1) / 2];
}

Background cleanBackground(std::span<const double> x, const MainAblation& m, int start, int end, int from,
                           int minReadings) {
  Background out;
  if (!m.found) return out;
  const int n = static_cast<int>(x.size());
  // Readings before the ablation's rise that stay at the gas blank's level
  // (a tail lifts five readings in a row; detector spikes on one channel do
  // not count, a burst on every channel does), with the
  // neighbours of every reading above it.
  const double range = m.range;
  const int stop = std::min(m.start - 2, n);  // the reading before the rise's first is rising already
  // The spread of the readings before the rise, from the steps between
  // neighbours (a slow tail hardly changes them; a few readings of the
  // gas-blank window alone can make it look smaller than it is).
  double noise = m.noise;
  if (stop >= kLeastNoiseSteps) {
    std::vector<double> steps;
    for (int p = 2; p <= stop; ++p) steps.push_back(std::abs(x[p - 1] - x[p - 2]));
    noise = std::max(noise, 1.4826 * medianOf(steps) / std::sqrt(2.0));
  }
  const double level = m.background + std::max(kBlankBandNoises * noise, kBandFloorShare * range);
  const double burst = m.background + std::max(kBlankBandNoises * noise, thresholds::kBurstShare.value * range);
  std::vector<char> clean(static_cast<std::size_t>(std::max(stop, 0)) + 2, 0);
  // A clean reading's median with its neighbours (kTailReadings in all, the reading in their middle).
  const int half = kTailReadings / 2;
  for (int p = 1; p <= stop; ++p) clean[p] = x[p - 1] <= burst && windowMedian(x, p - 1 - half, p - 1 + half) <= level;
  std::vector<char> usable(clean);
  for (int p = 1; p <= stop; ++p)
    if (!clean[p]) {
      if (p > 1) usable[p - 1] = 0;
      if (p < stop) usable[p + 1] = 0;
    }
  // The clean stretches from `from` on.
  std::vector<std::pair<int, int>> stretches;
  for (int p = std::max(from, 1); p <= stop; ++p) {
    if (!usable[p]) continue;
    int e = p;
    while (e < stop && usable[e + 1]) ++e;
    stretches.emplace_back(p, e);
    p = e;
  }
  if (stretches.empty()) return out;
  const int s0 = std::max(start, 1);
  for (const auto& [a, e] : stretches)  // the proposal stands inside one of them
    if (s0 >= a && end <= e && end - s0 + 1 >= minReadings) return {s0, end, true};
  auto best = stretches.front();
  for (const auto& st : stretches)
    if (st.second - st.first > best.second - best.first) best = st;
  // The proposal cut back to the longest stretch where it begins in it.
  if (s0 >= best.first && s0 <= best.second && std::min(end, best.second) - s0 + 1 >= minReadings)
    return {s0, std::min(end, best.second), true};
  return {best.first, best.second, true};
}

int readingsLeftOut(std::span<const double> times, int first, int last) {
  std::vector<double> steps;
  for (std::size_t k = 1; k < times.size(); ++k)
    if (const double d = times[k] - times[k - 1]; d > 0) steps.push_back(d);
  if (steps.empty()) return 0;
  const double step = medianOf(steps);
  int left = 0;
  for (int p = std::max(first, 1) + 1; p <= std::min(last, static_cast<int>(times.size())); ++p) {
    const double d = times[static_cast<std::size_t>(p - 1)] - times[static_cast<std::size_t>(p - 2)];
    if (d > 0) left += std::max(0, static_cast<int>(std::lround(d / step)) - 1);
  }
  return left;
}

int batchIntegrationLength(const std::vector<int>& lengths, int firstLength) {
  std::vector<int> v;
  for (int l : lengths)
    if (l >= 1) v.push_back(l);
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const int median = v[(v.size() - 1) / 2];
  if (firstLength >= 1 && std::abs(firstLength - median) <= thresholds::kRepresentativeLengthShare.value * median)
    return firstLength;
  return median;
}

}  // namespace peltrix::analysis
