// Readings that begin with the signal apart from the sheet: whether they hold
// no gas blank (against the batch's gas blank where the batch has one), and
// where such a signal leaves its plateau.
#include "analysis/gas_blank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace peltrix::analysis {
namespace {

// n readings: `blank` readings at 0, then the signal at 1 with a small ripple.
std::vector<double> trace(int n, int blank) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int p = 0; p < n; ++p) v[static_cast<std::size_t>(p)] = p < blank ? 1e-5 * ((p % 3) - 1) : 1.0 + 0.01 * std::sin(p);
  return v;
}

// Whether readings begin without a gas blank, against the batch's gas blank
// where it has one; each limit on both sides: the first readings at
// kHalfPlateau (half) of the plateau or above, kAboveGasBlank (ten) times the
// batch's gas blank, a trace of kLeastGasBlankReadings (12) readings; a first
// reading inside the rise: every reading up to the onset kAboveGasBlank times
// above the batch's gas blank, or where the batch has none, above the gas
// blank's band up to the main ablation and kAboveGasBlank times above the
// file's own gas blank (its lowest level, the washout's end).
TEST(GasBlank, BeginsWithoutAGasBlank) {
  constexpr double none = NAN;  // no analysis of the batch with a gas blank
  // `first` readings at `start`, then the plateau at 1 (200 readings in all, or `n`).
  const auto opening = [](double start, int first = 20, int n = 200) {
    std::vector<double> v(static_cast<std::size_t>(n), 1.0);
    for (int p = 0; p < first && p < n; ++p) v[static_cast<std::size_t>(p)] = start;
    return v;
  };
  std::vector<double> rising = trace(200, 0);
  rising[0] = 0.3;  // the first cycle still rising, the next at the plateau: the laser was on
  std::vector<double> broken = trace(200, 0);
  broken[7] = NAN;
  // Counts: a file begun inside its rise (its first readings at `first` and 0.5 of the
  // plateau of 1e5 cps), the plateau 120 readings, then a washout to a gas blank of
  // `blank` cps; and the same readings with a gas blank of 30 readings before them.
  const auto inRise = [](double first, double blank = 100, int gasBlank = 0) {
    std::vector<double> v;
    for (int p = 0; p < gasBlank; ++p) v.push_back(blank + 10.0 * ((p % 5) - 2.0));
    v.push_back(first);
    v.push_back(5e4);
    for (int p = 0; p < 120; ++p) v.push_back(1e5 * (1 + 0.02 * std::sin(p)));
    for (int p = 0; p < 60; ++p) v.push_back(blank + (1e5 - blank) * std::exp(-(p + 1) / 3.0) + 10.0 * ((p % 5) - 2.0));
    return v;
  };
  // A gas blank at 900 cps that falls toward the washout's end, 100 cps (above its band, within ten times it).
  std::vector<double> falling = inRise(900, 100, 30);
  for (int p = 0; p < 30; ++p) falling[static_cast<std::size_t>(p)] = 900 - 2.0 * p;
  // The washout of an earlier signal at the first readings, back at the gas blank before the rise.
  std::vector<double> washedOut = inRise(9e3, 100, 30);
  for (int p = 0; p < 8; ++p) washedOut[static_cast<std::size_t>(p)] = 5e4 * std::exp(-p / 1.5) + 100;
  // Begun inside its rise and ending in its signal: no washout of its own to tell its gas blank by.
  std::vector<double> noWashout = inRise(9e3);
  noWashout.resize(122);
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
      {"first readings at 0.49 of the plateau", opening(0.49), none, false},
      {"first readings at 0.51 of the plateau", opening(0.51), none, true},
      {"9.9 times the batch's gas blank", opening(1.0), 1 / 9.9, false},
      {"10.1 times the batch's gas blank", opening(1.0), 1 / 10.1, true},
      {"11 readings", opening(1.0, 0, 11), none, false},
      {"12 readings", opening(1.0, 0, 12), none, true},
      // The first reading inside the rise: at 9 % of the plateau, or at 1.1 % (ten times the
      // file's own gas blank, the washout's end, 1100 cps), not at 0.9 % (900 cps).
      {"the first reading on the rise, 9 % of the plateau", inRise(9e3), none, true},
      {"the first reading on the rise, 11 times the file's own gas blank", inRise(1100), none, true},
      {"the first reading on the rise, 9 times the file's own gas blank", inRise(900), none, false},
      {"the first reading on the rise, 10.1 times the batch's gas blank", inRise(9e3), 9e3 / 10.1, true},
      {"the first reading on the rise, 9.9 times the batch's gas blank", inRise(9e3), 9e3 / 9.9, false},
      {"the same readings after a gas blank of 30", inRise(9e3, 100, 30), 100, false},
      {"the first reading on the rise, no washout, against the batch's gas blank", noWashout, 100, true},
      {"the first reading on the rise, no washout, no gas blank of the batch", noWashout, none, false},
      {"a gas blank that falls toward the washout's end", falling, none, false},
      {"an earlier signal washed out to the gas blank before the rise", washedOut, none, false},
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
  // The signal falls after reading 100 to a level it holds: below
  // kAblationThreshold (a tenth) of its plateau it has washed out, above it not.
  const auto fallsTo = [](double level) {
    std::vector<double> v(200, 1.0);
    for (std::size_t p = 100; p < v.size(); ++p) v[p] = level;
    return v;
  };
  const Case cases[] = {
      {"a whole spot", trace(200, 0), 1, 200},
      {"drilled through", drilled, 1, 49},  // 50 the last at the plateau, the one before it the end
      {"drilled through, a slow washout", slow, 1, 119},
      {"a dip the signal comes back from", dip, 1, 200},
      {"a gas blank and an onset on the rise", trace(200, 20), 21, 200},
      {"the last two readings washed out", late, 1, 197},
      {"no signal", std::vector<double>(200, 0.0), 1, 200},
      {"falls to 0.09 of its plateau", fallsTo(0.09), 1, 99},
      {"falls to 0.11 of its plateau", fallsTo(0.11), 1, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(plateauEndWithoutGasBlank(c.x, c.onset), c.end) << c.what;
}

// How far an isotope-ratio window follows a falling signal: eight channels of
// fixed shares of the signal (one small, Yb-like), each with its own counting
// noise and a flicker common to them all (2.5 %), the laser on from the first
// reading. The window (from reading 1, the plateau leaving its band where
// plateauEndOf finds it) follows a grain that thins out slowly down to its last
// reading at half the plateau, and stops at a washout and at another phase.
TEST(IsotopeSignal, TheWindowFollowsAGrainThinningOutToHalfItsPlateau) {
  constexpr int n = 200;
  const std::vector<double> shares = {0.002, 0.01, 0.3, 1.0, 0.8, 1.2, 0.5, 0.7};
  struct Case {
    const char* what;
    double (*level)(int p);             // the signal's share of its plateau at reading p (1 on)
    double (*other)(int p, int k);      // a factor on channel k at reading p (another phase)
    int low, high;                      // the window's end lies in [low, high]
  };
  // Thinning out from reading 100 over 60 readings, slowly at first (its last
  // reading at half its plateau is 129).
  static const auto thinning = [](int p) {
    return p <= 100 ? 1.0 : p >= 160 ? 0.0 : 0.5 * (1 + std::cos(M_PI * (p - 100) / 60.0));
  };
  const Case cases[] = {
      {"a grain thinning out", thinning, [](int, int) { return 1.0; }, 127, 131},
      {"a washout (the cell empties in three readings)",
       [](int p) { return p <= 100 ? 1.0 : std::exp(-(p - 100) / 3.0); }, [](int, int) { return 1.0; }, 97, 100},
      {"a channel that rises from reading 112 (another phase)", thinning,
       [](int p, int k) { return k == 1 && p >= 112 ? 4.0 : 1.0; }, 104, 111},
      {"a ratio that leaves the window's scatter from reading 115", thinning,
       [](int p, int k) { return k == 6 && p >= 115 ? 0.85 : 1.0; }, 104, 114},
      {"a spot whole to the end", [](int) { return 1.0; }, [](int, int) { return 1.0; }, n, n},
  };
  for (const Case& c : cases) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> channels(shares.size(), std::vector<double>(n));
    std::vector<double> trace(n);
    for (int p = 1; p <= n; ++p) {
      const double flicker = 1 + 0.025 * normal(random);
      double sum = 0;
      for (std::size_t k = 0; k < shares.size(); ++k) {
        const double counts = 1e5 * shares[k] * c.level(p) * c.other(p, static_cast<int>(k)) * flicker;
        const double x = counts + std::sqrt(counts + 1) * normal(random);
        channels[k][static_cast<std::size_t>(p - 1)] = x;
        sum += x;
      }
      trace[static_cast<std::size_t>(p - 1)] = sum / static_cast<double>(shares.size());
    }
    const int plateauEnd = plateauEndWithoutGasBlank(trace, 1);
    const int end = followedSignalEnd(trace, 0.0, channels, 1, plateauEnd);
    EXPECT_GE(end, c.low) << c.what << " (the plateau ends at " << plateauEnd << ")";
    EXPECT_LE(end, c.high) << c.what << " (the plateau ends at " << plateauEnd << ")";
  }
}

// The limits of following a falling signal, each on both sides, on readings
// without noise: the plateau ends at reading 100 (given), the signal at 1 until then.
// A washout (the window stops at the plateau's end) reaches half the plateau
// within kWashoutReadings (6) readings of it, from a signal still at
// kSteadyShare (0.9) of its level before; a slower fall, or one from a signal
// already falling, is followed to its last reading at half the plateau.
// Another phase: a channel's ratio to the strongest that leaves the window's
// scatter by kPhaseSigmas (4) standard deviations ends the window before it.
TEST(IsotopeSignal, TheLimitsOfFollowingAFallingSignal) {
  constexpr int n = 200, plateauEnd = 100;
  // The signal's level at reading p (from 1).
  using Level = std::function<double(int)>;
  // Down from 1 by `step` a reading after the plateau's end.
  const auto fallingBy = [](double step) -> Level {
    return [step](int p) { return p <= plateauEnd ? 1.0 : std::max(0.0, 1 - step * (p - plateauEnd)); };
  };
  // The plateau's last eight readings at `share` of its level, then a fall to
  // half the plateau within three readings.
  const auto endingAt = [](double share) -> Level {
    return [share](int p) {
      if (p <= plateauEnd - 8) return 1.0;
      if (p <= plateauEnd) return share;
      return std::max(0.0, share - 0.16 * (p - plateauEnd));
    };
  };
  // Two channels: the strongest (ten times the signal), and one whose ratio to
  // it steps by 1 % about 0.3 over the window's judged part (0.303, 0.3, 0.297
  // in turn: a median absolute deviation of 0.003, a robust scatter of 1.4826
  // times it), then stands `sigmas` of that scatter below 0.3 from reading 93
  // on (the plateau's last eight readings and the fall).
  const auto channels = [](const Level& level, double sigmas) {
    std::vector<std::vector<double>> x(2, std::vector<double>(n));
    const double d = 0.003, scatter = 1.4826 * d;
    for (int p = 1; p <= n; ++p) {
      const double ratio = p <= plateauEnd - 8 ? 0.3 + d * (p % 3 - 1) : 0.3 - sigmas * scatter;
      x[0][static_cast<std::size_t>(p - 1)] = 10 * level(p);
      x[1][static_cast<std::size_t>(p - 1)] = 10 * level(p) * ratio;
    }
    return x;
  };
  struct Case {
    const char* what;
    Level level;
    double sigmas;  // the second channel's ratio after the judged window, below its own
    int end;
  };
  const Case cases[] = {
      // Down by 0.09 a reading: under half the plateau 6 readings on (0.46); by 0.08, 7 readings on.
      {"half the plateau 6 readings on", fallingBy(0.09), 0, plateauEnd},
      {"half the plateau 7 readings on", fallingBy(0.08), 0, plateauEnd + 6},
      {"from 0.91 of its level before", endingAt(0.91), 0, plateauEnd},
      {"from 0.89 of its level before", endingAt(0.89), 0, plateauEnd + 2},
      // A slow fall, followed: down by 0.03 a reading, under half the plateau at 117.
      {"a ratio 3.9 standard deviations off", fallingBy(0.03), 3.9, plateauEnd + 16},
      {"a ratio 4.1 standard deviations off", fallingBy(0.03), 4.1, plateauEnd - 8},
  };
  for (const Case& c : cases) {
    std::vector<double> trace(n);
    for (int p = 1; p <= n; ++p) trace[static_cast<std::size_t>(p - 1)] = c.level(p);
    EXPECT_EQ(followedSignalEnd(trace, 0.0, channels(c.level, c.sigmas), 1, plateauEnd), c.end) << c.what;
  }
}

// An Hf window judged on the interference-corrected 176Hf/177Hf: a zircon's
// channels 173Yb, 175Lu, 176 (176Hf with 176Yb and 176Lu on it), 177Hf, 178Hf
// and 179Hf in counts, an exponential mass bias of 2 on every ratio (the true
// ratio times the mass ratio squared), counting noise and a flicker common to
// all (2.5 %), the grain thinning out from reading 100 as above (its last
// reading at half its plateau is 129). A grain zoned in Yb toward its bottom
// (its Yb doubling over readings 80 to 100 and on) moves the raw 176/177, not
// the corrected ratio: the window follows it to half its plateau, as it
// follows an unzoned grain; judged on the channels' ratios alone, it stops
// where the zone begins to show. A mass bias that follows the signal's load
// (beta lower by 1 where the signal stands at none of its level: by 0.5 at
// half the plateau, where a real Neptune spot's 178Hf/180Hf had risen by
// 0.26 %, beta by some 0.23) moves the ratios of the Hf isotopes to one another
// beyond their scatter as the grain thins out, not the corrected ratio: the
// window follows it to half its plateau, where judged on the Hf isotopes' own
// ratios it stops within the fall.
// Another phase beneath, whose corrected 176Hf/177Hf is 2 % higher from
// reading 112 (its readings scatter by some 0.15 %), ends the window before it.
TEST(IsotopeSignal, AnHfWindowJudgesAnotherPhaseOnTheCorrectedRatio) {
  constexpr int n = 200;
  constexpr double bias = 2.0, yb176Yb173 = 0.79381, lu176Lu175 = 0.02656, hf179Hf177 = 0.7325;
  enum { kYb173, kLu175, k176, kHf177, kHf178, kHf179 };
  CorrectedRatio corrected;
  corrected.analyte = k176;
  corrected.reference = kHf177;
  corrected.biasUpper = kHf179;
  corrected.biasTrueRatio = hf179Hf177;
  corrected.biasMassRatio = 1.0113177;
  corrected.isobars = {{kYb173, yb176Yb173, 1.0173727}, {kLu175, lu176Lu175, 1.0057272}};
  corrected.judgedThrough = {kYb173, kLu175, k176};
  corrected.ratiosThrough = {kHf177, kHf178, kHf179};
  CorrectedRatio ownHfRatios = corrected;
  ownHfRatios.ratiosThrough.clear();
  // The channels' masses over 177Hf's, to which the load's change of beta applies.
  const double massOver177[6] = {1 / 1.0226, 1 / 1.0114, 1 / 1.0057, 1.0, 1.0056478, 1.0113177};
  const auto thinning = [](int p) {
    return p <= 100 ? 1.0 : p >= 160 ? 0.0 : 0.5 * (1 + std::cos(M_PI * (p - 100) / 60.0));
  };
  struct Case {
    const char* what;
    double (*ybZone)(int p);      // the grain's Yb at reading p, of its Yb at the surface
    double (*hfRatio)(int p);     // the grain's true 176Hf/177Hf at reading p
    const CorrectedRatio* judged;  // the corrected ratio judged (none: the channels' ratios alone)
    int low, high;                 // the window's end lies in [low, high]
    double loadBias = 0;           // beta lower by this where the signal stands at none of its level
    double hf177 = 2e6;            // the counts of 177Hf a reading at the plateau
  };
  static const auto unzoned = [](int) { return 1.0; };
  static const auto zoned = [](int p) { return p < 80 ? 1.0 : 1.0 + (p - 80) / 20.0; };
  static const auto oneGrain = [](int) { return 0.282; };
  const Case cases[] = {
      {"an unzoned grain", unzoned, oneGrain, &corrected, 127, 131},
      {"a grain zoned in Yb", zoned, oneGrain, &corrected, 127, 131},
      {"a grain zoned in Yb, judged on the channels' ratios alone", zoned, oneGrain, nullptr, 95, 105},
      // 2e7 counts a reading: a Faraday cup's volt or so over a cycle, the Hf isotopes' ratios
      // scattering by some 0.03 %.
      {"a mass bias that follows the load", unzoned, oneGrain, &corrected, 127, 131, 1.0, 2e7},
      {"a mass bias that follows the load, judged on the Hf isotopes' own ratios", unzoned, oneGrain, &ownHfRatios, 95,
       122, 1.0, 2e7},
      {"another phase beneath from reading 112", unzoned, [](int p) { return p < 112 ? 0.282 : 0.282 * 1.02; },
       &corrected, 104, 111},
  };
  for (const Case& c : cases) {
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> channels(6, std::vector<double>(n));
    std::vector<double> trace(n);
    for (int p = 1; p <= n; ++p) {
      const double flicker = 1 + 0.025 * normal(random), s = c.hf177 * thinning(p) * flicker;
      const double yb173 = s * 0.01 * c.ybZone(p), lu175 = s * 0.01;
      const double truth[6] = {yb173,
                               lu175,
                               s * c.hfRatio(p) * std::pow(0.9943382, bias) +
                                   yb173 * yb176Yb173 * std::pow(1.0173727, bias) +
                                   lu175 * lu176Lu175 * std::pow(1.0057272, bias),
                               s,
                               s * 1.4672 * std::pow(1.0056478, bias),
                               s * hf179Hf177 * std::pow(1.0113177, bias)};
      const double betaShift = -c.loadBias * (1 - thinning(p));
      double sum = 0;
      for (std::size_t k = 0; k < 6; ++k) {
        const double rate = truth[k] * std::pow(massOver177[k], betaShift);
        const double x = rate + std::sqrt(rate + 1) * normal(random);
        channels[k][static_cast<std::size_t>(p - 1)] = x;
        sum += x;
      }
      trace[static_cast<std::size_t>(p - 1)] = sum / 6;
    }
    const int plateauEnd = plateauEndWithoutGasBlank(trace, 1);
    const int end = followedSignalEnd(trace, 0.0, channels, 1, plateauEnd, c.judged);
    EXPECT_GE(end, c.low) << c.what << " (the plateau ends at " << plateauEnd << ")";
    EXPECT_LE(end, c.high) << c.what << " (the plateau ends at " << plateauEnd << ")";
  }
}

}  // namespace
}  // namespace peltrix::analysis
