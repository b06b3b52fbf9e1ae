// The signal of isotope-ratio analyses apart from the sheet: readings that
// begin without a gas blank, and the end where the ratio's denominator falls.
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

TEST(IsotopeSignal, DenominatorEnd) {
  struct Case {
    const char* what;
    std::vector<double> x;
    int onset;
    int end;
  };
  // Drilled through after reading 50: the signal halves every reading.
  std::vector<double> drilled = trace(200, 0);
  for (int p = 50; p < 200; ++p) drilled[static_cast<std::size_t>(p)] = std::pow(0.5, p - 49);
  // A dip of two readings in the plateau, and one of three.
  std::vector<double> dip2 = trace(200, 0), dip3 = trace(200, 0);
  dip2[100] = dip2[101] = 0.01;
  dip3[100] = dip3[101] = dip3[102] = 0.01;
  // A gas blank and an onset on the rise: the fall is sought after the rise.
  std::vector<double> rise = trace(200, 20);
  rise[20] = 0.05;
  rise[21] = 0.3;
  // The laser stops near the end: the last two readings low do not end it.
  std::vector<double> late = trace(200, 0);
  late[198] = late[199] = 0.0;
  const Case cases[] = {
      {"a whole spot", trace(200, 0), 1, 0},
      {"drilled through", drilled, 1, 53},  // 0.5^4 = 0.0625 from reading 54 on
      {"a dip of two readings", dip2, 1, 0},
      {"three low readings", dip3, 1, 100},
      {"an onset on the rise", rise, 21, 0},
      {"the last two readings low", late, 1, 0},
      {"no signal", std::vector<double>(200, 0.0), 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(denominatorEnd(c.x, c.onset), c.end) << c.what;
}

}  // namespace
}  // namespace peltrix::analysis
