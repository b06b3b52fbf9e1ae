// The drift correction of a laser run computed here, for tests that check the
// program's contents against a computation of their own: each QC's factor is
// the first kept QC's rate over its own (consecutive QCs averaged as the
// spreadsheet's formulas average them), a QC value whose relative noise
// exceeds 5 % is kept out (its factor on the line through the kept QCs beside
// it, the nearest one's at the ends; a run of consecutive QCs with such a
// value shares the average of its kept values), and each analysis takes the
// line through the two QCs that bracket it (the last two from the last QC
// on), along the analysis numbers or the acquisition times; an analysis
// before the first QC takes the first QC's factor, one after the last QC the
// last QC's. Fewer than two values kept: no correction.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace peltrix::testing {

// The relative noise of a value (mean signal less mean background) from the
// readings of its windows: the larger of its Poisson uncertainty (the counts
// being the readings over the smallest step between two of their values, one
// count, where a reading of one count shows it) and the standard error the
// readings' scatter gives, each reading's
// variance taken as half the mean square difference of neighbours (a trend
// left aside). `tooLow`: the Poisson part alone above 5 % and half the
// variance or more, or the value no larger than its noise.
struct ValueNoise {
  double relative = 0;
  bool tooLow = false;
};
inline ValueNoise relativeNoise(const std::vector<double>& signal, const std::vector<double>& background) {
  const auto average = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  const double net = average(signal) - average(background);
  if (signal.empty() || !(net > 0)) return {std::numeric_limits<double>::infinity(), true};
  const auto meanSquareError = [](const std::vector<double>& v) {
    if (v.size() < 2) return 0.0;
    double steps = 0;
    for (std::size_t k = 0; k + 1 < v.size(); ++k) steps += std::pow(v[k + 1] - v[k], 2);
    const double variance = steps / 2 / static_cast<double>(v.size() - 1);
    return variance / static_cast<double>(v.size());
  };
  const double scatter = std::sqrt(meanSquareError(signal) + meanSquareError(background)) / net;
  std::set<double> values(signal.begin(), signal.end());
  values.insert(background.begin(), background.end());
  double count = 0;
  for (auto it = values.begin(); it != values.end() && std::next(it) != values.end(); ++it) {
    const double step = *std::next(it) - *it;
    if (count == 0 || step < count) count = step;
  }
  // One count only where a reading of one count (within half a count) shows it.
  const auto firstPositive = values.upper_bound(0.0);
  if (firstPositive == values.end() || *firstPositive > 1.5 * count) count = 0;
  double poisson = 0;
  if (count > 0) {
    double variance = count * std::max(0.0, average(signal)) / static_cast<double>(signal.size());
    if (!background.empty()) variance += count * std::max(0.0, average(background)) / static_cast<double>(background.size());
    poisson = std::sqrt(variance) / net;
  }
  const double relative = std::max(scatter, poisson);
  return {relative, relative >= 1 || (poisson > 0.05 && poisson >= scatter / std::sqrt(2.0))};
}

// The readings of column k of a raw file (its rows `raw`, the time in column
// 0) that sheet rows r1 to r2 of its analysis sheet hold, its labels in row H
// and its first reading in row F0.
inline std::vector<double> windowOf(const std::vector<std::vector<double>>& raw, int H, int F0, int r1, int r2,
                                    std::size_t k) {
  std::vector<double> out;
  for (int row = std::max(r1, F0); row <= r2 && row - H - 1 < static_cast<int>(raw.size()); ++row)
    out.push_back(raw[static_cast<std::size_t>(row - H - 1)][k]);
  return out;
}

// A channel's value of an analysis (its mean signal less its mean background,
// none below 0) and the value's relative noise, from the readings of its raw
// file (column k) that its windows hold: background sheet rows b1 to b2,
// signal s1 to s2.
struct WindowValue {
  double net = 0, noise = 0;
};
inline WindowValue windowValue(const std::vector<std::vector<double>>& raw, int H, int F0, int b1, int b2, int s1,
                               int s2, std::size_t k) {
  const std::vector<double> signal = windowOf(raw, H, F0, s1, s2, k), background = windowOf(raw, H, F0, b1, b2, k);
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  return {std::max(0.0, mean(signal) - mean(background)), relativeNoise(signal, background).relative};
}

// A clock time written "2025-03-12 09:04:26" in days (a date-time's scale).
inline double clockDays(const std::string& written) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  std::sscanf(written.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
  const auto days = std::chrono::sys_days{std::chrono::year{y} / mo / d}.time_since_epoch().count();
  return static_cast<double>(days) + (h * 3600 + mi * 60 + se) / 86400.0;
}

// The coefficients of analyses 1 to N (index 0 unused) for one channel: qc the
// QC analyses in measuring order, rate and noise their rates and relative
// noise (by analysis number); `at` the x of each analysis (by analysis number;
// empty: the analysis numbers themselves).
inline std::vector<double> driftCoefficients(int N, const std::vector<int>& qc, const std::vector<double>& rate,
                                             const std::vector<double>& noise, std::vector<double> at = {}) {
  if (at.empty())
    for (int a = 0; a <= N; ++a) at.push_back(a);
  const auto x = [&](int a) { return at[static_cast<std::size_t>(a)]; };
  const std::size_t m = qc.size();
  std::vector<double> coef(static_cast<std::size_t>(N) + 1, 1.0);
  const auto kept = [&](std::size_t i) { return noise[static_cast<std::size_t>(qc[i])] <= 0.05; };
  std::vector<std::size_t> keptAt;
  for (std::size_t i = 0; i < m; ++i)
    if (kept(i)) keptAt.push_back(i);
  if (keptAt.size() < 2) return coef;
  const auto r = [&](std::size_t i) { return rate[static_cast<std::size_t>(qc[i])]; };
  const double ref = r(keptAt.front());
  std::vector<double> f(m, 1.0);
  std::vector<std::size_t> between;  // values of runs without a value kept: on the line through the kept beside them
  for (std::size_t i = 0; i < m;) {
    std::size_t end = i;
    while (end + 1 < m && qc[end + 1] - qc[end] == 1) ++end;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t j = i; j <= end; ++j)
      if (kept(j)) sum += r(j), ++count;
    const bool touched = count < end - i + 1;
    for (std::size_t j = i; j <= end; ++j) {
      if (touched && count > 0) {
        f[j] = ref / (sum / static_cast<double>(count));
      } else if (!kept(j)) {
        between.push_back(j);
      } else if (j > i) {  // the running average of a run without such a value
        double run = 0;
        for (std::size_t k = i; k <= j; ++k) run += r(k);
        f[j - 1] = f[j] = ref / (run / static_cast<double>(j - i + 1));
      } else {
        f[j] = r(j) != 0 ? ref / r(j) : 1;
      }
    }
    i = end + 1;
  }
  for (const std::size_t j : between) {
    const auto after = std::find_if(keptAt.begin(), keptAt.end(), [&](std::size_t k) { return k > j; });
    if (after == keptAt.begin()) {
      f[j] = f[*after];
    } else if (after == keptAt.end()) {
      f[j] = f[keptAt.back()];
    } else {
      const std::size_t b = *(after - 1), e = *after;
      f[j] = f[b] + (f[e] - f[b]) * (x(qc[j]) - x(qc[b])) / (x(qc[e]) - x(qc[b]));
    }
  }
  for (int a = 1; a <= N; ++a) {
    if (a < qc.front() || a > qc.back()) {
      coef[static_cast<std::size_t>(a)] = a < qc.front() ? f.front() : f.back();
      continue;
    }
    std::size_t lo = m - 2;
    for (std::size_t i = 0; i + 1 < m; ++i)
      if (a < qc[i + 1]) {
        lo = i;
        break;
      }
    coef[static_cast<std::size_t>(a)] = f[lo] + (f[lo + 1] - f[lo]) / (x(qc[lo + 1]) - x(qc[lo])) * (x(a) - x(qc[lo]));
  }
  return coef;
}

}  // namespace peltrix::testing
