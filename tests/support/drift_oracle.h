// The drift correction of a laser run computed here, for tests that check the
// program's contents against a computation of their own: each QC's factor is
// the first kept QC's rate over its own (consecutive QCs averaged as the
// spreadsheet's formulas average them), a QC value whose relative counting
// uncertainty exceeds 5 % is kept out (its factor on the line through the kept
// QCs beside it, the nearest one's at the ends; a run of consecutive QCs with
// such a value shares the average of its kept values), and each analysis takes
// the line through the two QCs that bracket it (the first two before the
// second QC, the last two from the last QC on). Fewer than two values kept:
// no correction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace peltrix::testing {

// The coefficients of analyses 1 to N (index 0 unused) for one channel: qc the
// QC analyses in measuring order, rate and noise their rates and relative
// counting uncertainties (by analysis number).
inline std::vector<double> driftCoefficients(int N, const std::vector<int>& qc, const std::vector<double>& rate,
                                             const std::vector<double>& noise) {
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
        const auto after = std::find_if(keptAt.begin(), keptAt.end(), [&](std::size_t k) { return k > j; });
        if (after == keptAt.begin()) {
          f[j] = ref / r(*after);
        } else if (after == keptAt.end()) {
          f[j] = ref / r(keptAt.back());
        } else {
          const std::size_t b = *(after - 1), e = *after;
          f[j] = ref / r(b) + (ref / r(e) - ref / r(b)) * (qc[j] - qc[b]) / (qc[e] - qc[b]);
        }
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
  for (int a = 1; a <= N; ++a) {
    std::size_t lo = m - 2;
    for (std::size_t i = 0; i + 1 < m; ++i)
      if (a < qc[i + 1]) {
        lo = i;
        break;
      }
    coef[static_cast<std::size_t>(a)] = f[lo] + (f[lo + 1] - f[lo]) / (qc[lo + 1] - qc[lo]) * (a - qc[lo]);
  }
  return coef;
}

}  // namespace peltrix::testing
