// Readings that begin with the signal apart from the sheet: whether they hold
// no gas blank (against the batch's gas blank where the batch has one), and
// where such a signal leaves its plateau.
#include "analysis/gas_blank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace peltrix::analysis {
namespace {

// n readings: `blank` readings at 0, then the signal at 1 with a small ripple.
std::vector<double> trace(int n, int blank) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int p = 0; p < n; ++p) v[static_cast<std::size_t>(p)] = p < blank ? 1e-5 * ((p % 3) - 1) : 1.0 + 0.01 * std::sin(p);
  return v;
}

TEST(GasBlank, BeginsWithoutAGasBlank) {
  constexpr double none = NAN;  // no analysis of the batch with a gas blank
  std::vector<double> rising = trace(200, 0);
  rising[0] = 0.3;  // the first cycle still rising, the next at the plateau: the laser was on
  std::vector<double> broken = trace(200, 0);
  broken[7] = NAN;
  // Counts: a gas blank of 100 cps under a signal of 1e5 cps, and a file cut in its gas blank.
  std::vector<double> counts(200, 1e5), blankOnly(60, 100);
  for (std::size_t p = 0; p < blankOnly.size(); ++p) blankOnly[p] += 10.0 * ((p % 5) - 2.0);
  struct Case {
    const char* what;
    std::vector<double> x;
    double batchGasBlank;
    bool without;
  };
  const Case cases[] = {
      {"the laser on from the first reading", trace(200, 0), none, true},
      {"a gas blank of 30 readings", trace(200, 30), none, false},
      {"a gas blank of 3 readings", trace(200, 3), none, false},
      {"the first reading still rising", rising, none, true},
      {"no signal at all", std::vector<double>(200, 0.0), none, false},
      {"readings that are no numbers", broken, none, false},
      {"far above the batch's gas blank", counts, 100, true},
      {"within ten times the batch's gas blank", counts, 2e4, false},
      {"a file cut in its gas blank, at the batch's", blankOnly, 100, false},
      {"the same file in a batch without a gas blank", blankOnly, none, true},
      {"baseline-subtracted cycles, the batch's blank a few microvolts", trace(200, 0), 3e-6, true},
      {"baseline-subtracted cycles cut in their gas blank", trace(60, 100), 3e-6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(beginsWithoutGasBlank(c.x, c.batchGasBlank), c.without) << c.what;
  EXPECT_EQ(signalOnset(rising), 1);
  EXPECT_EQ(signalOnset(trace(200, 30)), 31);
}

// Where a signal without a gas blank leaves its plateau (the rule of every
// analysis, with the instrument's baseline for a background).
TEST(GasBlank, PlateauEndWithoutAGasBlank) {
  struct Case {
    const char* what;
    std::vector<double> x;
    int onset;
    int end;
  };
  // Drilled through after reading 50: the signal halves every reading from 51.
  std::vector<double> drilled = trace(200, 0);
  for (int p = 50; p < 200; ++p) drilled[static_cast<std::size_t>(p)] = std::pow(0.5, p - 49);
  // Drilled through, washing out slowly (a tenth per reading) from 121 on.
  std::vector<double> slow = trace(200, 0);
  for (int p = 120; p < 200; ++p) slow[static_cast<std::size_t>(p)] = std::pow(0.9, p - 119);
  // A dip of three readings in the plateau, which the signal comes back from.
  std::vector<double> dip = trace(200, 0);
  dip[100] = dip[101] = dip[102] = 0.01;
  // The laser stops before the last two readings.
  std::vector<double> late = trace(200, 0);
  late[198] = late[199] = 0.0;
  const Case cases[] = {
      {"a whole spot", trace(200, 0), 1, 200},
      {"drilled through", drilled, 1, 49},  // 50 the last at the plateau, the one before it the end
      {"drilled through, a slow washout", slow, 1, 119},
      {"a dip the signal comes back from", dip, 1, 200},
      {"a gas blank and an onset on the rise", trace(200, 20), 21, 200},
      {"the last two readings washed out", late, 1, 197},
      {"no signal", std::vector<double>(200, 0.0), 1, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(plateauEndWithoutGasBlank(c.x, c.onset), c.end) << c.what;
}

}  // namespace
}  // namespace peltrix::analysis
