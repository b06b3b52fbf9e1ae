// The signal of isotope-ratio analyses apart from the sheet: readings that
// begin without a gas blank, and where such a signal leaves its plateau.
#include "analysis/isotope_signal.h"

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

TEST(IsotopeSignal, BeginsWithoutAGasBlank) {
  EXPECT_TRUE(beginsWithoutGasBlank(trace(200, 0)));
  EXPECT_FALSE(beginsWithoutGasBlank(trace(200, 30)));
  EXPECT_FALSE(beginsWithoutGasBlank(trace(200, 3)));
  // The first cycle still rising, the next at the plateau: the laser was on.
  std::vector<double> rising = trace(200, 0);
  rising[0] = 0.3;
  EXPECT_TRUE(beginsWithoutGasBlank(rising));
  EXPECT_EQ(signalOnset(rising), 1);
  // No signal at all, or readings that are no numbers.
  EXPECT_FALSE(beginsWithoutGasBlank(std::vector<double>(200, 0.0)));
  std::vector<double> broken = trace(200, 0);
  broken[7] = NAN;
  EXPECT_FALSE(beginsWithoutGasBlank(broken));
  EXPECT_EQ(signalOnset(trace(200, 30)), 31);
}

// Where a signal without a gas blank leaves its plateau (the rule of every
// analysis, with the instrument's baseline for a background).
TEST(IsotopeSignal, PlateauEndWithoutAGasBlank) {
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
