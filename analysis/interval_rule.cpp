#include "analysis/interval_rule.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace peltrix::analysis {

namespace {

// The sample standard deviation of v[a..b] (0-based, clipped to v), as STDEV
// over a window that reaches beyond the readings: nullopt with fewer than two values.
std::optional<double> stdevOf(std::span<const double> v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, static_cast<int>(v.size()) - 1);
  const int k = b - a + 1;
  if (k < 2) return std::nullopt;
  double m = 0;
  for (int i = a; i <= b; ++i) m += v[i];
  m /= k;
  double s = 0;
  for (int i = a; i <= b; ++i) s += (v[i] - m) * (v[i] - m);
  return std::sqrt(s / (k - 1));
}

double meanOf(std::span<const double> v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, static_cast<int>(v.size()) - 1);
  double m = 0;
  for (int i = a; i <= b; ++i) m += v[i];
  return m / (b - a + 1);
}

// The first index of the largest value from index `from` on.
int firstMax(const std::vector<double>& v, int from = 0) {
  return static_cast<int>(std::max_element(v.begin() + from, v.end()) - v.begin());
}

double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  const std::size_t m = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
  return v[m];
}

// Median of v[a..b] clipped to v.
double windowMedian(std::span<const double> v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, static_cast<int>(v.size()) - 1);
  return medianOf(std::vector<double>(v.begin() + a, v.begin() + b + 1));
}

}  // namespace

std::vector<double> robustTrace(std::span<const double> x) {
  std::vector<double> r(x.begin(), x.end());
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    const double a = x[i - 1], b = x[i], c = x[i + 1];
    r[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
  return r;
}

RuleResult movingDeviationRule(std::span<const double> x, int S) {
  RuleResult r;
  const int n = static_cast<int>(x.size());
  if (n == 0) return r;
  const int w1 = S <= 100 ? 5 : 7;
  const int w2 = S <= 100 ? 7 : 9;
  std::vector<double> fwd(n), bwd(n), rsd(n);
  for (int p = 0; p < n; ++p) {
    fwd[p] = stdevOf(x, p, p + w1).value_or(0);
    bwd[p] = stdevOf(x, p - w2, p).value_or(0);
  }
  r.bgEnd = firstMax(fwd) + 1 - 3;
  r.onset = firstMax(bwd) + 1;
  const double level = std::round(meanOf(x, 0, std::max(0, r.bgEnd)) * 1e4) / 1e4;
  std::vector<double> y(n);
  for (int p = 0; p < n; ++p) y[p] = x[p] + level;
  for (int p = 0; p < n; ++p) {
    const auto sd = stdevOf(y, p, p + w2);
    if (!sd) continue;  // 0, as the sheet writes where STDEV fails
    const double m = meanOf(y, p, p + w2);
    if (m == 0) return r;  // a division error in the sheet: no end is found
    rsd[p] = *sd / m;
  }
  // Flags from position onset + 11 on against the largest value from there,
  // before it against the largest of all; the first flag from the onset on.
  const int from = r.onset + 10;
  const double maxAll = *std::max_element(rsd.begin(), rsd.end());
  const double maxTail = from < n ? *std::max_element(rsd.begin() + from, rsd.end()) : 0;
  for (int p = r.onset - 1; p < n; ++p) {
    if (p >= from ? rsd[p] == maxTail : rsd[p] == maxAll) {
      r.signalLength = (p - (r.onset - 1) + 1) - (2 * S) / 100;
      r.ok = true;
      return r;
    }
  }
  return r;
}

MainAblation findMainAblation(std::span<const double> x) {
  MainAblation m;
  const int n = static_cast<int>(x.size());
  if (n < 12) return m;
  for (double v : x)
    if (!std::isfinite(v)) return m;

  // The background: the lowest median over a window of gas-blank length, with
  // its spread; the plateau: the highest median over five readings (a spike
  // of one or two readings moves neither).
  const int wBg = std::clamp(n / 10, 5, 15);
  int bgAt = 0;
  double bg = windowMedian(x, 0, wBg - 1);
  for (int p = 1; p + wBg <= n; ++p) {
    const double v = windowMedian(x, p, p + wBg - 1);
    if (v < bg) {
      bg = v;
      bgAt = p;
    }
  }
  std::vector<double> dev;
  for (int p = bgAt; p < bgAt + wBg; ++p) dev.push_back(std::abs(x[p] - bg));
  const double noise = 1.4826 * medianOf(dev);
  double top = bg;
  for (int p = 0; p + 5 <= n; ++p) top = std::max(top, windowMedian(x, p, p + 4));
  const double range = top - bg;
  if (!(range > 0) || range < 10 * noise) return m;  // no signal clearly above the background
  const double threshold = bg + 0.1 * range;

  // Runs above the threshold; dips of up to two readings do not end a run.
  struct Run {
    int a, e;
  };
  std::vector<Run> runs;
  for (int p = 0; p < n; ++p) {
    if (x[p] <= threshold) continue;
    if (!runs.empty() && p - runs.back().e - 1 <= 2)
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
  for (std::size_t k = 0; k < main; ++k) {
    if (runs[k].e - runs[k].a + 1 >= 3)
      m.earlierEnd = runs[k].e + 1;
    else
      m.bursts.emplace_back(runs[k].a + 1, runs[k].e + 1);
  }

  // The clean gas blank begins where the earlier signal has washed out: the
  // first reading after it whose neighbourhood (three readings) is back at the
  // background; halfway to the ablation when the washout never gets there.
  m.gasBlankStart = 1;
  if (m.earlierEnd > 0) {
    const double back = bg + std::max(3 * noise, 1e-5 * range);
    int g = 0;
    for (int p = m.earlierEnd; p < m.start - 1 && !g; ++p)  // 0-based p: the reading after the earlier signal
      if (windowMedian(x, p - 1, p + 1) <= back) g = p + 1;
    // Three readings more, for the last of the washout.
    g = g ? g + 3 : (m.earlierEnd + m.start) / 2;
    m.gasBlankStart = std::clamp(g, m.earlierEnd + 1, std::max(m.earlierEnd + 1, m.start - 1));
  }
  return m;
}

bool ruleFindsTheAblation(const RuleResult& rule, const MainAblation& ablation, int defaultBgStart, int S) {
  if (!ablation.found) return true;
  const int w2 = S <= 100 ? 7 : 9;
  // A spike late in the ablation can hold the largest backward deviation.
  if (rule.onset < ablation.start || rule.onset > std::min(ablation.end, ablation.start + 2 * w2)) return false;
  if (rule.bgEnd >= ablation.start || rule.bgEnd < ablation.start - 3 * w2) return false;
  if (ablation.earlierEnd != 0 && ablation.earlierEnd >= defaultBgStart) return false;
  for (const auto& [a, e] : ablation.bursts)
    if (e >= defaultBgStart && a <= rule.bgEnd) return false;
  return true;
}

IntervalProposal mendedProposal(std::span<const double> x, int S, const MainAblation& ab, int defaultBgStart) {
  IntervalProposal p;
  p.mended = true;
  const int g = ab.earlierEnd > 0 ? ab.gasBlankStart : 1;
  // The trace from the clean gas blank on, one-reading spikes replaced by the
  // median of the five readings around them.
  std::vector<double> y(x.begin() + (g - 1), x.end());
  const int m = static_cast<int>(y.size());
  std::vector<double> cleaned = y;
  for (int q = 0; q < m; ++q) {
    const double med = windowMedian(y, q - 2, q + 2);
    if (y[q] > med + std::max(6 * ab.noise, 0.5 * std::abs(med))) cleaned[q] = med;
  }
  const RuleResult r = movingDeviationRule(cleaned, S);
  const int w1 = S <= 100 ? 5 : 7, w2 = S <= 100 ? 7 : 9;
  p.onset = g - 1 + r.onset;
  p.bgEnd = std::max(g, g - 1 + r.bgEnd);
  if (p.onset < ab.start || p.onset > std::min(ab.end, ab.start + 2 * w2) || p.bgEnd >= ab.start) {
    // Where the backward and forward windows meet a sharp rise.
    p.onset = std::min(ab.start + w2 / 2, ab.end);
    p.bgEnd = std::max(g, ab.start - 1 - (w1 + 1) / 2 - 3);
    p.bgEnd = std::min(p.bgEnd, ab.start - 1);
  }
  const int withinAblation = ab.end - p.onset + 1;
  p.signalLength = r.ok && r.signalLength > 0 ? std::min(r.signalLength, withinAblation)
                                              : std::max(1, withinAblation - (2 * S) / 100);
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

int ablationEndOf(std::span<const double> x, const MainAblation& m, int onset) {
  const int n = static_cast<int>(x.size());
  if (!m.found || n == 0) return n;
  const std::vector<double> r = robustTrace(x);
  // The washout below the threshold belongs to the main ablation up to the
  // next signal above it (or the acquisition's end).
  int last = std::min(m.end, n);
  while (last < n && r[static_cast<std::size_t>(last)] <= m.threshold) ++last;
  const int first = std::clamp(std::max(onset, m.start), 1, std::min(m.end, n));
  const auto above = [&](int a, int b) {  // median of the robust trace less the background over positions a..b
    return windowMedian(r, a - 1, b - 1) - m.background;
  };
  // The level held ten readings and more before position q (a slow washout
  // has not yet lowered it when the signal has halved), from the first
  // reading on: the ten readings before q - 10, or as many as there are.
  const auto levelBefore = [&](int q) {
    const int b = std::max(first, q - 11), a = std::max(first, b - 9);
    return above(a, std::min(b, std::max(first, q - 1)));
  };
  // The final fall: back from the main ablation's end to the last reading
  // above the threshold that still holds half of its level; p is the first
  // reading after it.
  int p = last + 1;
  for (int q = last; q > first; --q) {
    const double v = r[static_cast<std::size_t>(q - 1)];
    if (v > m.threshold && v - m.background >= 0.5 * levelBefore(q)) break;
    p = q;
  }
  if (p > last) return last;
  // The laser stopped before p: the last reading still within 7 % of the
  // three readings before it (in the washout each falls further below its
  // forerunners), less one for the reading the washout already shares.
  int q = p;
  while (q > first + 3 && !(r[static_cast<std::size_t>(q - 1)] - m.background >= 0.93 * above(q - 3, q - 1))) --q;
  return std::max(first, q - 1);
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
  while (p0 <= n && r[static_cast<std::size_t>(p0 - 1)] - m.background >= 0.5 * level) ++p0;
  int run = 0, resumed = 0;
  for (int p = p0; p <= n && !resumed; ++p) {
    run = r[static_cast<std::size_t>(p - 1)] - m.background >= 0.5 * level ? run + 1 : 0;
    if (run >= 3) resumed = p - 2;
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
  return 0.5 * lengths[(lengths.size() - 1) / 2];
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
  const double range = 10 * (m.threshold - m.background);  // the threshold stands a tenth of the way up
  const int stop = std::min(m.start - 2, n);  // the reading before the rise's first is rising already
  // The spread of the readings before the rise, from the steps between
  // neighbours (a slow tail hardly changes them; a few readings of the
  // gas-blank window alone can make it look smaller than it is).
  double noise = m.noise;
  if (stop >= 6) {
    std::vector<double> steps;
    for (int p = 2; p <= stop; ++p) steps.push_back(std::abs(x[p - 1] - x[p - 2]));
    noise = std::max(noise, 1.4826 * medianOf(steps) / std::sqrt(2.0));
  }
  const double level = m.background + std::max(4 * noise, 1e-5 * range);
  const double burst = m.background + std::max(4 * noise, 0.02 * range);
  std::vector<char> clean(static_cast<std::size_t>(std::max(stop, 0)) + 2, 0);
  for (int p = 1; p <= stop; ++p) clean[p] = x[p - 1] <= burst && windowMedian(x, p - 3, p + 1) <= level;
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

int batchIntegrationLength(const std::vector<int>& lengths, int firstLength) {
  std::vector<int> v;
  for (int l : lengths)
    if (l >= 1) v.push_back(l);
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const int median = v[(v.size() - 1) / 2];
  if (firstLength >= 1 && std::abs(firstLength - median) <= 0.25 * median) return firstLength;
  return median;
}

}  // namespace peltrix::analysis
