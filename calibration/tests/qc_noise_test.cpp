// The noise a QC value is judged by: its counts and the scatter of its
// readings about the window's trend, never the spread of a signal that rises
// or falls; and the QC values so judged in the drift step, each named by its
// cause in a note of the run (no message box).
#include "calibration/run_bridge.h"
#include "calibration/time_drift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "calibration/tests/calibration_fixture.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_notes.h"
#include "tests/support/drift_oracle.h"

namespace peltrix::calibration {
namespace {

using namespace testing;

// Readings of a pulse counter: Poisson counts over its dwell, as count rates.
std::vector<double> countedReadings(const std::function<double(int)>& rate, int readings, double dwell,
                                    unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<double> out;
  for (int k = 0; k < readings; ++k) {
    std::poisson_distribution<int> counts(rate(k) * dwell);
    out.push_back(counts(rng) / dwell);
  }
  return out;
}
constexpr double kDwell = 0.01;
// A 45-s window and 20 s of gas blank, a reading every 0.75 s.
constexpr int kSignalReadings = 60, kBackgroundReadings = 27;
// A signal that falls fivefold over its window (a deepening pit), from `top` cps.
std::function<double(int)> fallingFivefold(double top) {
  return [top](int k) { return top * std::pow(5.0, -static_cast<double>(k) / (kSignalReadings - 1)); };
}
std::function<double(int)> steady(double level) {
  return [level](int) { return level; };
}

// The standard error of the mean as the spread of the readings gives it,
// which a rising or falling signal raises.
double spreadError(const std::vector<double>& v) {
  double mean = 0, sum = 0;
  for (double x : v) mean += x / static_cast<double>(v.size());
  for (double x : v) sum += (x - mean) * (x - mean);
  return std::sqrt(sum / static_cast<double>(v.size() - 1) / static_cast<double>(v.size())) / mean;
}

TEST(WindowNoise, CountsAndScatterNotTheSignalsFall) {
  const std::vector<double> blank = countedReadings(steady(3), kBackgroundReadings, kDwell, 1);
  // A fall of 1e5 to 2e4 cps: a spread of some 45 % of the mean, a standard
  // error beyond the limit as the spread gives it.
  const std::vector<double> falling = countedReadings(fallingFivefold(1e5), kSignalReadings, kDwell, 2);
  ASSERT_GT(spreadError(falling), kQCNoiseLimit);
  // Two counts a reading at the top, falling fivefold.
  const std::vector<double> few = countedReadings(fallingFivefold(200), kSignalReadings, kDwell, 3);
  // 1e5 cps steady, one reading 30 times higher (a spike of the detector).
  std::vector<double> spiked = countedReadings(steady(1e5), kSignalReadings, kDwell, 4);
  spiked[kSignalReadings / 2] *= 30;
  // A Faraday cup's volts: 0.5 V and 20 µV of noise, none of it counted.
  std::vector<double> volts;
  std::mt19937 rng(5);
  std::normal_distribution<double> johnson(0, 2e-5);
  for (int k = 0; k < kSignalReadings; ++k)
    volts.push_back(0.5 * std::pow(5.0, -static_cast<double>(k) / (kSignalReadings - 1)) + johnson(rng));
  struct Case {
    const char* what;
    std::vector<double> signal, background;
    bool tooLow;
    bool drives;  // within kQCNoiseLimit
  };
  const Case cases[] = {
      {"a fivefold fall at 1e4 to 1e5 cps", falling, blank, false, true},
      {"a few counts a reading", few, blank, true, false},
      {"a spike of the detector", spiked, blank, false, false},
      {"volts, falling fivefold", volts, {}, false, true},
      {"no signal above the background", blank, blank, true, false},
      // Two readings of some 800 counts: their step is no count (no reading of one count shows one).
      {"a window of two readings", {82673, 81426}, std::vector<double>(16, 0.0), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QCValueNoise got = WindowNoise(c.signal, c.background);
    const peltrix::testing::ValueNoise want = peltrix::testing::relativeNoise(c.signal, c.background);
    if (std::isfinite(want.relative)) {
      EXPECT_NEAR(got.relative, want.relative, 1e-9 * want.relative);
    } else {
      EXPECT_FALSE(std::isfinite(got.relative));
    }
    EXPECT_EQ(got.signalTooLow(), want.tooLow);
    EXPECT_EQ(got.signalTooLow(), c.tooLow);
    EXPECT_EQ(got.relative <= kQCNoiseLimit, c.drives) << got.relative;
  }
}

// A noisy QC value's signal is too low where its counts make
// kCountingVarianceShare (half) of its variance or more: counts of 0.49 and
// 0.51 of the variance of a value known to ±10 %.
TEST(WindowNoise, TooLowWhereItsCountsMakeHalfItsVariance) {
  for (const double share : {0.49, 0.51}) {
    QCValueNoise n;
    n.relative = n.scatter = 0.1;
    n.counting = 0.1 * std::sqrt(share);
    ASSERT_GT(n.counting, kQCNoiseLimit);
    EXPECT_EQ(n.signalTooLow(), share >= 0.5) << share;
  }
}

// The readings show their count where their smallest reading above 0 lies
// within kOneCountTolerance (half a count) of their smallest step, one count:
// a background reading of 1.4 steps counts, one of 1.6 steps does not (the
// readings then counted in no unit, their Poisson part unknown).
TEST(WindowNoise, ACountShowsWhereAReadingLiesWithinHalfACountOfOneStep) {
  std::vector<double> signal;
  for (int k = 0; k <= 10; ++k) signal.push_back(1000 + 100 * k);
  for (const double lowest : {1.4, 1.6}) {
    SCOPED_TRACE(lowest);
    const QCValueNoise n = WindowNoise(signal, {100 * lowest});
    EXPECT_EQ(n.counting > 0, lowest < 1 + thresholds::kOneCountTolerance.value) << n.counting;
    EXPECT_EQ(n.countsPerReading > 0, n.counting > 0);
  }
}

// ---- The drift step on QC analyses whose readings stand on their sheets

// Readings of one channel of one analysis: background and signal.
struct ChannelReadings {
  std::vector<double> background, signal;
};

// N analyses on Na, Fe and Sr, the QC standard "QC" at `qcAt`; every QC's
// analysis sheet holds its readings (background rows flagged 1, signal rows
// flagged 3, from the run's first reading row), and its value in block 0 is
// its mean signal less its mean background. Na is the normalising channel:
// every value of it reads 1, its signal over itself.
class QCReadings : public ::testing::Test {
 protected:
  static constexpr int kFirstReadingRow = 30;
  static constexpr int kNa = 0, kFe = 1, kSr = 2;

  void build(int N, const std::set<int>& qcAt,
             const std::function<ChannelReadings(int analysis, int channel)>& readingsOf) {
    Batch b;
    b.channels = {"Na", "Fe", "Sr"};
    b.qcName = "QC";
    for (int a = 1; a <= N; ++a) {
      std::vector<double> cps;
      for (int ch = 0; ch < 3; ++ch) {
        const ChannelReadings r = readingsOf(a, ch);
        cps.push_back(ch == kNa ? 1.0 : mean(r.signal) - mean(r.background));
      }
      b.analyses.push_back({qcAt.count(a) ? "QC" : "S" + std::to_string(a), cps, 0.02, 0.1});
    }
    buildBatch(b);
    run().FirstDataRow = kFirstReadingRow;
    for (int a : qcAt) {
      analysisSheet(a, readingsOf);
      // Block 1 as the statistics rows give it: the spread of the signal's
      // readings over the square root of their number (a falling signal's
      // spread among it).
      for (int ch = kFe; ch <= kSr; ++ch) {
        const ChannelReadings r = readingsOf(a, ch);
        sheetNamed("Calculation").setValue(a + 3 + N + 4, 5 + ch, spreadError(r.signal) * mean(r.signal));
      }
    }
    N_ = N;
    qc_.assign(qcAt.begin(), qcAt.end());
    batch_ = b;
  }
  static double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  }
  static void analysisSheet(int a, const std::function<ChannelReadings(int, int)>& readingsOf) {
    namespace col = frame::analysis_sheet_columns;
    sheet::Sheet& s = run().ExcelBook->addSheet("A" + std::to_string(a), 0);
    int row = kFirstReadingRow;
    std::vector<ChannelReadings> channels;
    for (int ch = 0; ch < 3; ++ch) channels.push_back(readingsOf(a, ch));
    const auto put = [&](bool signal, std::size_t k) {
      s.setValue(row, signal ? col::kSignalFlag : col::kBackgroundFlag, signal ? 3.0 : 1.0);
      s.setValue(row, col::kTime, 0.2 * (row - kFirstReadingRow + 1));
      for (int ch = 0; ch < 3; ++ch)
        s.setValue(row, col::kFirstChannel + ch, (signal ? channels[ch].signal : channels[ch].background)[k]);
      ++row;
    };
    for (std::size_t k = 0; k < channels[0].background.size(); ++k) put(false, k);
    for (std::size_t k = 0; k < channels[0].signal.size(); ++k) put(true, k);
    frame::writeCell(s, frame::AnalysisCell::ReadingCount, Variant(row - kFirstReadingRow));
  }
  // The coefficients the drift step wrote, against the oracle's on the same readings.
  void expectCoefficientsOfTheOracle(const std::function<ChannelReadings(int, int)>& readingsOf) {
    const long long coef = static_cast<long long>(variantNumber(run().CalcDriftCoefOffset));
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<double> rate(N_ + 1), noise(N_ + 1, 0.0);
      for (int a = 1; a <= N_; ++a) rate[a] = batch_.analyses[a - 1].cps[ch];
      for (int a : qc_) {
        const ChannelReadings r = readingsOf(a, ch);
        noise[a] = ch == kNa ? 0.0 : peltrix::testing::relativeNoise(r.signal, r.background).relative;
      }
      const std::vector<double> want = peltrix::testing::driftCoefficients(N_, qc_, rate, noise);
      for (int a = 1; a <= N_; ++a)
        EXPECT_NEAR(sheetNamed("Calculation").value(static_cast<int>(coef + 2 + a), 5 + ch).number(), want[a], 1e-12)
            << "channel " << ch << ", analysis " << a;
    }
  }
  std::string flagOf(int ch) {
    return sheetNamed("Calculation").text(static_cast<int>(variantNumber(run().CalcDriftRow)) + 1, 5 + ch);
  }
  // The notes of the run on the channels' QC values (the axis' note aside);
  // no message box is shown for them.
  std::string noted() const {
    EXPECT_TRUE(shown().empty());
    std::string all;
    for (const std::string& note : frame::runNotes())
      if (!note.starts_with("The drift correction runs along") && !note.starts_with("Analyses outside"))
        all += note + "\n";
    return all;
  }

  int N_ = 0;
  std::vector<int> qc_;
  Batch batch_;
};

// Every QC's Sr falls fivefold within its window at 1e4 to 1e5 cps: its
// drift correction stands, as it does for Fe at a steady 1e5. At two counts
// a reading its correction is dropped and named as counting noise. A spike in
// one QC's Fe leaves that value out, named with its noise. A spike in the
// normalising channel (Na, each value 1) is never named.
TEST_F(QCReadings, EachValueByItsCountsAndTheScatterOfItsReadings) {
  struct Case {
    const char* what;
    std::function<double(int)> sr;  // the QCs' Sr signal, reading by reading
    int spikedChannel;              // a channel of QC 2 with one reading 30 times higher (-1: none)
    std::vector<std::string> says;  // parts of the notes (none: no note)
    std::string srFlag;
  };
  const Case cases[] = {
      {"Sr falling fivefold from 1e5 cps", fallingFivefold(1e5), -1, {}, ""},
      {"Sr at two counts a reading, falling fivefold", fallingFivefold(200), -1,
       {"SrSr_ch: drift not corrected, its QC signal too low to tell a drift from counting noise: no QC analysis is "
        "known to within ±5 % (the best, A", "), and a drift takes two"},
       "NoQC"},
      {"a spike in the Fe of QC 2", fallingFivefold(1e5), kFe,
       {"FeFe_ch: QC A5 too noisy to use (±", "); its drift factor taken from the QC analyses beside it"}, ""},
      {"a spike in the normalising channel", fallingFivefold(1e5), kNa, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto readingsOf = [&](int a, int ch) {
      const unsigned seed = static_cast<unsigned>(10 * a + ch);
      ChannelReadings r{countedReadings(steady(ch == kNa ? 2e4 : 3), kBackgroundReadings, kDwell, seed),
                        countedReadings(ch == kSr ? c.sr : steady(1e5), kSignalReadings, kDwell, seed + 500)};
      if (a == 5 && ch == c.spikedChannel) r.signal[kSignalReadings / 2] *= 30;
      return r;
    };
    build(12, {1, 5, 12}, readingsOf);
    frame::clearRunNotes();
    CorrectTimeDrift();
    const std::string said = noted();
    EXPECT_EQ(said.empty(), c.says.empty()) << said;
    for (const std::string& part : c.says) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
    EXPECT_EQ(said.find("NaNa_ch"), std::string::npos) << said;
    EXPECT_EQ(flagOf(kSr), c.srFlag);
    EXPECT_EQ(flagOf(kNa), "");
    if (c.srFlag.empty()) expectCoefficientsOfTheOracle(readingsOf);
  }
}

// The limit on both sides: a QC value known to ±4.9 % drives the correction,
// one known to ±5.1 % does not. Its readings scatter about their level
// (alternately above and below it, no step of one count among them).
TEST_F(QCReadings, TheNoiseLimitOnBothSides) {
  for (const double u : {0.049, 0.051}) {
    SCOPED_TRACE(u);
    // Alternating readings S(1 ± d): half the mean square step is 2 (S d)^2,
    // so the standard error of 32 readings is S d / 4 over S.
    constexpr int kReadings = 32;
    const auto readingsOf = [&](int a, int ch) {
      ChannelReadings r;
      for (int k = 0; k < kReadings; ++k) {
        const double d = a == 5 && ch == kFe ? 4 * u : 0.01;
        r.signal.push_back(1e5 * (1 + (k % 2 ? d : -d)) + 1e-3 * k * k);
      }
      return r;
    };
    build(12, {1, 5, 12}, readingsOf);
    const peltrix::testing::ValueNoise oracle = peltrix::testing::relativeNoise(readingsOf(5, kFe).signal, {});
    ASSERT_NEAR(oracle.relative, u, 1e-4);
    frame::clearRunNotes();
    CorrectTimeDrift();
    EXPECT_EQ(noted().find("FeFe_ch: QC A5 too noisy to use (±5.1 %)") != std::string::npos, u > kQCNoiseLimit)
        << noted();
    EXPECT_EQ(noted().empty(), u < kQCNoiseLimit) << noted();
    expectCoefficientsOfTheOracle(readingsOf);
  }
}

}  // namespace
}  // namespace peltrix::calibration
