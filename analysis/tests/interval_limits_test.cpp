// The limits of the interval proposal on its trace (common/thresholds.h), each
// on both sides, on small traces worked out by hand: every case takes its
// numbers from the row of the table it tests, so that a row changed moves its
// cases with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/gas_blank.h"
#include "analysis/interval_rule.h"
#include "common/thresholds.h"

namespace peltrix::analysis {
namespace {

namespace th = thresholds;

int count(const th::Threshold& t) { return static_cast<int>(t.value); }

// A trace of n readings at `blank`, the positions from..to (from 1) at `level`.
std::vector<double> flat(int n, double blank) { return std::vector<double>(static_cast<std::size_t>(n), blank); }
void set(std::vector<double>& x, int from, int to, double level) {
  for (int p = from; p <= to; ++p) x[static_cast<std::size_t>(p - 1)] = level;
}
// Positions from..to alternating between `low` (odd positions) and `high`.
void alternate(std::vector<double>& x, int from, int to, double low, double high) {
  for (int p = from; p <= to; ++p) x[static_cast<std::size_t>(p - 1)] = p % 2 ? low : high;
}

// The rule's windows: kForwardWindow and kBackwardWindow readings up to
// kLongAcquisitionReadings readings, kLongWindowWidening more each beyond.
TEST(IntervalLimits, TheRulesWindows) {
  const int L = count(th::kLongAcquisitionReadings), wider = count(th::kLongWindowWidening);
  const RuleWindows at = ruleWindows(L), beyond = ruleWindows(L + 1);
  EXPECT_EQ(at.forward, count(th::kForwardWindow));
  EXPECT_EQ(at.backward, count(th::kBackwardWindow));
  EXPECT_EQ(beyond.forward, count(th::kForwardWindow) + wider);
  EXPECT_EQ(beyond.backward, count(th::kBackwardWindow) + wider);
}

// The main ablation's limits, by its background, start, earlier signals and
// the clean gas blank after them.
// - kGasBlankWindowShare of the readings, between kGasBlankWindowLeast and
//   kGasBlankWindowMost: a dip to 50 in a gas blank of 100 is the background
//   where it holds the window's median (its upper middle): w / 2 + 1 readings
//   of a window of w, not w / 2 (30 readings: the least window; 100: a tenth;
//   300: the most).
// - kClearSignalNoises: a gas blank alternating 99 and 101 (each window's
//   median 101, its deviations 0 and 2: a noise of 1.4826 x 2) under a signal
//   R above 100: found where R - 1 reaches that many noises.
// - kAblationDipReadings: a dip to 0 of that many readings in an ablation of
//   1000 (21 to 70, from 41) leaves it whole; one more splits it, the longer
//   part after the dip the main ablation and the part before an earlier signal.
// - kSignalReadings: a shot of that many readings before the ablation is an
//   earlier signal, one fewer a burst.
// - kBackAtBlankNoises and kWashoutTailReadings: after a shot (6 to 10) a tail
//   of six readings 2.9 or 3.1 noises above the gas blank's level (101): the
//   clean gas blank begins kWashoutTailReadings after the first reading back
//   at the level (the tail's first, 11; or the first after it, 17).
// - kBandFloorShare: the same with a gas blank of no noise (100 exactly, range
//   900), the tail 0.9 or 1.1 times that share of the range above it.
TEST(IntervalLimits, TheMainAblation) {
  const auto dipped = [](int n, int dip) {
    std::vector<double> x = flat(n, 100);
    set(x, 3, 2 + dip, 50);
    set(x, n / 2, n * 3 / 4, 1000);
    return x;
  };
  const auto window = [](int n) {
    return std::clamp(static_cast<int>(th::kGasBlankWindowShare.value * n), count(th::kGasBlankWindowLeast),
                      count(th::kGasBlankWindowMost));
  };
  ASSERT_EQ(window(30), count(th::kGasBlankWindowLeast));
  ASSERT_EQ(window(300), count(th::kGasBlankWindowMost));
  for (const int n : {30, 100, 300}) {
    SCOPED_TRACE(n);
    const int w = window(n);
    EXPECT_EQ(findMainAblation(dipped(n, w / 2 + 1)).background, 50);
    EXPECT_EQ(findMainAblation(dipped(n, w / 2)).background, 100);
  }

  const double noise = 1.4826 * 2;
  for (const double f : {-0.05, 0.05}) {
    std::vector<double> x = flat(80, 0);
    alternate(x, 1, 40, 99, 101);
    set(x, 41, 80, 100 + 1 + (th::kClearSignalNoises.value + f) * noise);
    EXPECT_EQ(findMainAblation(x).found, f > 0) << f;
  }

  for (const int dip : {count(th::kAblationDipReadings), count(th::kAblationDipReadings) + 1}) {
    std::vector<double> x = flat(100, 0);
    set(x, 21, 70, 1000);
    set(x, 41, 40 + dip, 0);
    const MainAblation m = findMainAblation(x);
    const bool whole = dip == count(th::kAblationDipReadings);
    EXPECT_EQ(m.start, whole ? 21 : 41 + dip) << dip;
    EXPECT_EQ(m.earlierEnd, whole ? 0 : 40) << dip;
  }

  for (const int shot : {count(th::kSignalReadings) - 1, count(th::kSignalReadings)}) {
    std::vector<double> x = flat(100, 0);
    set(x, 11, 10 + shot, 1000);
    set(x, 41, 80, 1000);
    const MainAblation m = findMainAblation(x);
    const bool signal = shot == count(th::kSignalReadings);
    EXPECT_EQ(m.earlierEnd, signal ? 10 + shot : 0) << shot;
    EXPECT_EQ(m.bursts.size(), signal ? 0u : 1u) << shot;
  }

  const int tail = count(th::kWashoutTailReadings);
  for (const double f : {2.9, 3.1}) {
    std::vector<double> x = flat(100, 0);
    alternate(x, 1, 100, 99, 101);
    set(x, 6, 10, 1000);
    set(x, 11, 16, 101 + f / 3 * th::kBackAtBlankNoises.value * noise);
    set(x, 51, 90, 1000);
    const MainAblation m = findMainAblation(x);
    ASSERT_EQ(m.background, 101);
    EXPECT_EQ(m.gasBlankStart, (f < 3 ? 11 : 17) + tail) << f;
  }
  for (const double f : {0.9, 1.1}) {
    std::vector<double> x = flat(100, 100);
    set(x, 6, 10, 1000);
    set(x, 11, 16, 100 + f * th::kBandFloorShare.value * 900);
    set(x, 51, 90, 1000);
    EXPECT_EQ(findMainAblation(x).gasBlankStart, (f < 1 ? 11 : 17) + tail) << f;
  }
}

// The medians of every window, as each window alone gives its median (the
// upper of the two middle values of an even count): on readings with ties, a
// zero, widths from one to the whole trace and beyond it; with a NaN among
// them each window as windowMedian selects it.
TEST(IntervalLimits, TheMediansOfEveryWindow) {
  std::vector<double> x;
  for (int p = 0; p < 60; ++p) x.push_back(static_cast<double>((p * 37) % 11) - (p % 7 == 0 ? 5 : 0));
  x[13] = 0;
  for (const int w : {1, 2, 5, 6, 15, 60, 61}) {
    const std::vector<double> medians = slidingMedians(x, w);
    ASSERT_EQ(static_cast<int>(medians.size()), std::max(0, 61 - w)) << w;
    for (int p = 0; p + w <= 60; ++p) {
      std::vector<double> window(x.begin() + p, x.begin() + p + w);
      std::sort(window.begin(), window.end());
      EXPECT_EQ(medians[static_cast<std::size_t>(p)], window[static_cast<std::size_t>(w / 2)]) << w << " at " << p;
    }
  }
  x[20] = std::nan("");
  const std::vector<double> medians = slidingMedians(x, 5);
  for (int p = 0; p + 5 <= 60; ++p) {
    const double m = medians[static_cast<std::size_t>(p)], alone = windowMedian(x, p, p + 4);
    EXPECT_TRUE(m == alone || (std::isnan(m) && std::isnan(alone))) << p << ": " << m << " against " << alone;
  }
}

// A plateau is the highest median of kPlateauReadings readings: a peak of
// half of them and one more moves it, of half of them not; a trace of fewer
// readings has none.
TEST(IntervalLimits, ThePlateausReadings) {
  const int P = count(th::kPlateauReadings);
  for (const int peak : {P / 2, P / 2 + 1}) {
    std::vector<double> x = flat(40, 1);
    set(x, 20, 19 + peak, 2);
    EXPECT_EQ(signalPlateau(x), peak > P / 2 ? 2 : 1) << peak;
  }
  EXPECT_EQ(signalPlateau(flat(P - 1, 1)), 0);
  EXPECT_EQ(signalPlateau(flat(P, 1)), 1);
}

// The rule's proposal stands where its onset lies within kOnsetWindows
// backward windows of the main ablation's start (41 in a step of 80 readings:
// windows of 7), and its background ends no more than kBackgroundWindows
// windows before it.
TEST(IntervalLimits, TheRulesProposalAgainstTheAblation) {
  std::vector<double> x = flat(80, 100);
  set(x, 41, 80, 1000);
  const MainAblation m = findMainAblation(x);
  ASSERT_EQ(m.start, 41);
  const int w = ruleWindows(80).backward, onset = 41 + count(th::kOnsetWindows) * w,
            bgEnd = 41 - count(th::kBackgroundWindows) * w;
  EXPECT_TRUE(ruleFindsTheAblation({bgEnd, onset, 20, true}, m, 1, 80));
  EXPECT_FALSE(ruleFindsTheAblation({bgEnd, onset + 1, 20, true}, m, 1, 80));
  EXPECT_FALSE(ruleFindsTheAblation({bgEnd - 1, onset, 20, true}, m, 1, 80));
}

// A one-reading spike is replaced where it stands kSpikeNoises of the gas
// blank's noise and kSpikeShare of the median around it above that median:
// on 100, a noise of 10 makes the noises the larger limit (60), of 5 the
// share (50); a spike just under it stays, just over it goes.
TEST(IntervalLimits, OneReadingSpikes) {
  for (const double noise : {10.0, 5.0}) {
    const double limit = std::max(th::kSpikeNoises.value * noise, th::kSpikeShare.value * 100);
    for (const double d : {-1.0, 1.0}) {
      std::vector<double> y = flat(20, 100);
      y[10] = 100 + limit + d;
      EXPECT_EQ(withoutSpikes(y, noise)[10], d < 0 ? y[10] : 100) << noise << " " << d;
    }
  }
}

// The first reading of the rise, back from the main ablation's start (41,
// ablation at 1000), where the two readings before it stand at `level`:
// above the gas blank's band they are the rise's, below it the rise begins
// at 41.
// - kBlankBandNoises: a gas blank alternating 99 and 101 (its window's median
//   101, its noise 1.4826 x 2, more than its steps give), the two readings 3.9
//   or 4.1 noises above 101.
// - kRiseBandFloorShare: a gas blank of 100 exactly (no noise), the two
//   readings 0.9 or 1.1 times that share of the range (900) above it.
// - kLeastNoiseSteps: a gas blank of 101 and 103 in turn before the ablation
//   and of 100 after it (the background, without noise): where the gas blank
//   before the ablation holds kLeastNoiseSteps steps, their spread (1.4826 x
//   2 / sqrt 2) sets the band and its readings lie within it; with one step
//   fewer the band is the floor's, and every reading before the ablation
//   stands above it.
TEST(IntervalLimits, TheRisesFirstReading) {
  const double noise = 1.4826 * 2;
  for (const double f : {3.9, 4.1}) {
    std::vector<double> x = flat(100, 0);
    alternate(x, 1, 40, 99, 101);
    set(x, 39, 40, 101 + f / 4 * th::kBlankBandNoises.value * noise);
    set(x, 41, 80, 1000);
    alternate(x, 81, 100, 99, 101);
    const MainAblation m = findMainAblation(x);
    ASSERT_EQ(m.start, 41);
    EXPECT_EQ(riseStartOf(x, m), f < 4 ? 41 : 39) << f;
  }
  for (const double f : {0.9, 1.1}) {
    std::vector<double> x = flat(100, 100);
    set(x, 39, 40, 100 + f * th::kRiseBandFloorShare.value * 900);
    set(x, 41, 80, 1000);
    const MainAblation m = findMainAblation(x);
    EXPECT_EQ(riseStartOf(x, m), f < 1 ? 41 : 39) << f;
  }
  const int steps = count(th::kLeastNoiseSteps);
  for (const int start : {steps + 1, steps + 2}) {  // the ablation's first reading
    std::vector<double> x = flat(40, 100);
    alternate(x, 1, start - 1, 101, 103);
    set(x, start, start + 14, 1000);
    const MainAblation m = findMainAblation(x);
    ASSERT_EQ(m.start, start);
    EXPECT_EQ(riseStartOf(x, m), start - 2 >= steps ? start : 1) << start;
  }
}

// Where a signal leaves its plateau (plateauEndOf from 11 over a trace of 0,
// the plateau at 1000 from 11 to 40, then what the case says, then 0).
// - kLevelBeforeReadings (L) and kHalfPlateau: a step down to 0.45 of the
//   plateau for M readings is its final fall where the level L readings and
//   more before its last reading is still the plateau's (M = 3L/2 + 1: the
//   median of those L readings the plateau's): the end is 39; with one reading
//   more the level there is the step's, which holds half of it, and the
//   signal ends with the step's last reading but one. A step to 0.55 holds half
//   of the plateau: the signal ends with it.
// - kPlateauWindow (W): a step down by 6 % for K readings, beyond the band of a
//   plateau without scatter (kPlateauBandMin): against the median of the W
//   readings before it, the step's last reading stands in the band where W / 2
//   + 1 of them are the step's (K = W / 2 + 2), and out of it with one fewer:
//   the plateau ends before the step (39).
// - kPlateauBandMin: three readings 1 % inside or outside the band of a
//   plateau without scatter.
// - kPlateauBandSpreads: a plateau alternating 1010 and 990 (its readings
//   against the median of the W before them, 1010: 1 and 0.9802 in turn, a
//   median absolute deviation of 2 d / (1 + d), d = 0.01): its band that many
//   times 1.4826 times it (8.8 %); one reading 1 % inside it ends the signal
//   with it (40), 1 % outside it before it.
TEST(IntervalLimits, WhereASignalLeavesItsPlateau) {
  // The plateau from 11 to 40, then `after` (1-based positions from 41), then 0.
  const auto endOf = [](const std::function<void(std::vector<double>&)>& after) {
    std::vector<double> x = flat(120, 0);
    set(x, 11, 40, 1000);
    after(x);
    return plateauEndOf(x, 0, 100, 11, 120);
  };
  const int L = count(th::kLevelBeforeReadings);
  for (const int M : {3 * L / 2 + 1, 3 * L / 2 + 2}) {
    EXPECT_EQ(endOf([&](std::vector<double>& x) { set(x, 41, 40 + M, 450); }), M == 3 * L / 2 + 1 ? 39 : 39 + M) << M;
    EXPECT_EQ(endOf([&](std::vector<double>& x) { set(x, 41, 40 + M, 550); }), 39 + M) << M;
  }
  ASSERT_EQ(th::kHalfPlateau.value, 0.5);  // the steps of 0.45 and 0.55 stand on either side of it

  const int W = count(th::kPlateauWindow);
  for (const int K : {W / 2 + 1, W / 2 + 2})
    EXPECT_EQ(endOf([&](std::vector<double>& x) { set(x, 41, 40 + K, 940); }), K == W / 2 + 1 ? 39 : 39 + K) << K;

  const double least = th::kPlateauBandMin.value;
  for (const double f : {-0.01, 0.01})
    EXPECT_EQ(endOf([&](std::vector<double>& x) { set(x, 41, 43, 1000 * (1 - least + f)); }), f > 0 ? 42 : 39) << f;

  const double d = 0.01, band = th::kPlateauBandSpreads.value * 1.4826 * 2 * d / (1 + d);
  ASSERT_GT(band, least);
  ASSERT_LT(band, th::kPlateauBandMax.value);
  for (const double f : {-0.01, 0.01})
    EXPECT_EQ(endOf([&](std::vector<double>& x) {
                alternate(x, 11, 40, 990, 1010);
                set(x, 41, 41, 1010 * (1 - band + f));
              }),
              f > 0 ? 40 : 39)
        << f;
}

// The plateau's band: kPlateauBandSpreads times the robust scatter of its
// ratios (1 - s, 1 and 1 + s in turn: a median absolute deviation of s), held
// between kPlateauBandMin and kPlateauBandMax, each on both sides; the least
// for fewer than kPlateauReadings ratios.
TEST(IntervalLimits, ThePlateausBand) {
  const double spread = th::kPlateauBandSpreads.value * 1.4826;
  const auto band = [&](double wanted, std::size_t n = 30) {
    const double s = wanted / spread;
    std::vector<double> ratios;
    for (std::size_t k = 0; k < n; ++k) ratios.push_back(k % 3 == 0 ? 1 - s : k % 3 == 1 ? 1.0 : 1 + s);
    return plateauBand(ratios);
  };
  const double least = th::kPlateauBandMin.value, most = th::kPlateauBandMax.value;
  EXPECT_NEAR(band(0.1), 0.1, 1e-12);
  EXPECT_EQ(band(least - 0.01), least);
  EXPECT_NEAR(band(least + 0.01), least + 0.01, 1e-12);
  EXPECT_NEAR(band(most - 0.01), most - 0.01, 1e-12);
  EXPECT_EQ(band(most + 0.01), most);
  const std::size_t P = static_cast<std::size_t>(count(th::kPlateauReadings));
  EXPECT_EQ(band(0.1, P - 1), least);
  EXPECT_NEAR(band(0.1, P), 0.1, 1e-12);
}

// An end checked again goes on where the signal comes back to half the
// ablation's level for kSignalReadings readings: the ablation at 1000 over 11
// to 35, off for 36 to 40, on again from 41 for that many readings or one
// fewer.
TEST(IntervalLimits, AnEndCheckedAgain) {
  for (const int on : {count(th::kSignalReadings) - 1, count(th::kSignalReadings)}) {
    std::vector<double> x = flat(80, 0);
    set(x, 11, 35, 1000);
    set(x, 41, 40 + on, 1000);
    const MainAblation m = findMainAblation(x);
    ASSERT_EQ(m.start, 11);
    const int end = recheckedAblationEnd(x, m, 15, 34);
    if (on < count(th::kSignalReadings)) {
      EXPECT_EQ(end, 34);
    } else {
      EXPECT_GT(end, 40);
    }
  }
}

// A background in the clean gas blank (100 exactly over 1 to 60, the
// ablation at 1000 from 61 to 90, 100 after it: no noise, a range of 900).
// - kBurstShare: one reading at 30 just under that share of the range above
//   the gas blank (and clean: the proposal 1 to 59 stands) or just over it (a
//   burst: it and its neighbours are no background; the longer stretch before
//   it, 1 to 28).
// - kTailReadings (T): readings at 105 (above the band, no burst) from 30, T /
//   2 of them (no reading's median with its neighbours, T in all, reaches them)
//   or one more (those of 30 to 32 do, and their neighbours go: 1 to 28).
// - kLeastBackgroundReadings: a proposal of that many readings inside the
//   clean gas blank stands, one of a reading fewer gives way to the stretch.
TEST(IntervalLimits, ABackgroundInTheCleanGasBlank) {
  const auto blank = [](const std::function<void(std::vector<double>&)>& damage, int start, int end) {
    std::vector<double> x = flat(110, 100);
    set(x, 61, 90, 1000);
    damage(x);
    const MainAblation m = findMainAblation(x);
    EXPECT_EQ(m.start, 61);
    const Background b = cleanBackground(x, m, start, end, 1);
    EXPECT_TRUE(b.ok);
    return std::pair{b.start, b.end};
  };
  const double burst = th::kBurstShare.value * 900;
  for (const double f : {0.95, 1.05})
    EXPECT_EQ(blank([&](std::vector<double>& x) { x[29] = 100 + f * burst; }, 1, 59),
              (std::pair{1, f < 1 ? 59 : 28}))
        << f;
  const int T = count(th::kTailReadings);
  for (const int k : {T / 2, T / 2 + 1})
    EXPECT_EQ(blank([&](std::vector<double>& x) { set(x, 30, 29 + k, 105); }, 1, 59), (std::pair{1, k > T / 2 ? 28 : 59}))
        << k;
  const int least = count(th::kLeastBackgroundReadings);
  for (const int n : {least - 1, least})
    EXPECT_EQ(blank([](std::vector<double>&) {}, 20, 19 + n), (n < least ? std::pair{1, 59} : std::pair{20, 19 + n}))
        << n;
}

// The first analysis' length stays the run's where it lies within
// kRepresentativeLengthShare of the batch's median (40 s): 50 s at a quarter
// of it, 51 s beyond.
TEST(IntervalLimits, ARepresentativeFirstLength) {
  const std::vector<int> lengths = {36, 38, 40, 42, 44};
  const int within = 40 + static_cast<int>(th::kRepresentativeLengthShare.value * 40);
  EXPECT_EQ(batchIntegrationLength(lengths, within), within);
  EXPECT_EQ(batchIntegrationLength(lengths, within + 1), 40);
}

}  // namespace
}  // namespace peltrix::analysis
