// The contents of one analysis held against their reference values together:
// every element off by about one factor is the analysis' own (its
// normalisation or internal standard), the few off it are their own; each
// limit at both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "results/reference_check.h"
#include "sheet/workbook.h"
#include "tests/support/drift_oracle.h"

namespace peltrix::results {
namespace {

// Contents at these ratios to reference values of 100 (no uncertainty known).
std::vector<ChannelReading> at(const std::vector<double>& ratios, double uncertainty = 0) {
  std::vector<ChannelReading> out;
  for (double r : ratios) out.push_back({100 * r, 100, uncertainty});
  return out;
}

std::vector<double> times(int n, double ratio) { return std::vector<double>(static_cast<std::size_t>(n), ratio); }

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(JudgeChannels, EveryElementOffByOneFactorIsTheAnalysis) {
  struct Case {
    const char* what;
    std::vector<double> ratios;
    double factor;                   // 1: none
    std::vector<std::size_t> off;    // off by themselves
  };
  // The limits of the tables' rows: the factor's median beyond kReferenceTolerance
  // (20 %) of 1, kCommonFactorShare (two thirds) of ten elements within it of the
  // median (seven, not six), kCommonFactorElements (four) elements.
  const double high = 1 + kReferenceTolerance, low = 1 - kReferenceTolerance;
  const int sharing = static_cast<int>(std::ceil(kCommonFactorShare * 10));
  const int least = kCommonFactorElements;
  const Case cases[] = {
      {"a glass normalised to 100 % without its SiO2 and Na2O", times(39, 6.45), 6.45, {}},
      {"one element off that factor", joined(times(9, 6.45), {3.2}), 6.45, {9}},
      {"every element 21 % high", times(10, high + 0.01), high + 0.01, {}},
      {"every element 19 % high", times(10, high - 0.01), 1, {}},
      {"every element 21 % low", times(10, low - 0.01), low - 0.01, {}},
      {"every element 19 % low", times(10, low + 0.01), 1, {}},
      {"seven of ten share it", joined(times(sharing, 4), times(10 - sharing, 1)), 4, {7, 8, 9}},
      {"six of ten share it", joined(times(sharing - 1, 4), times(11 - sharing, 1)), 1, {0, 1, 2, 3, 4, 5}},
      {"four elements", times(least, 5), 5, {}},
      {"three elements", times(least - 1, 5), 1, {0, 1, 2}},
      {"nothing off", joined(times(9, 1.02), {0.9}), 1, {}},
      {"one element off alone", joined(times(9, 1.0), {1.5}), 1, {9}},
  };
  ASSERT_EQ(sharing, 7);
  ASSERT_EQ(least, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelsJudged j = JudgeChannels(at(c.ratios));
    EXPECT_DOUBLE_EQ(j.commonFactor, c.factor);
    EXPECT_EQ(j.offByThemselves, c.off);
    EXPECT_EQ(j.elements, static_cast<int>(c.ratios.size()));
  }
}

// Within kOneContentNoiseMultiple (twice) its counting uncertainty a content
// shows no deviation (a content near the detection limit), from 1 as from a
// common factor: 50 off a reference value of 100 with an uncertainty of 26 or 24.
TEST(JudgeChannels, WithinTwiceItsUncertaintyNothingShows) {
  struct Case {
    double ratio, uncertainty;  // of a reference value of 100
    bool off;
  };
  const double within = 50 / kOneContentNoiseMultiple * 1.04, beyond = 50 / kOneContentNoiseMultiple * 0.96;
  const Case cases[] = {{1.5, within, false}, {1.5, beyond, true}, {0.5, within, false}, {0.5, beyond, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    std::vector<ChannelReading> readings = at(times(9, 1.0));
    readings.push_back({100 * c.ratio, 100, c.uncertainty});
    EXPECT_EQ(JudgeChannels(readings).offByThemselves.size(), c.off ? 1u : 0u);
    std::vector<ChannelReading> shared = at(times(9, 6));
    shared.push_back({600 * c.ratio, 100, 6 * c.uncertainty});
    const ChannelsJudged j = JudgeChannels(shared);
    EXPECT_DOUBLE_EQ(j.commonFactor, 6);
    EXPECT_EQ(j.offByThemselves.size(), c.off ? 1u : 0u);
  }
}

// The counting noise of a run of many contents: as many counting uncertainties
// as leave each content the run's chance shared out (a normal deviate's two
// tails, erfc), twice for a content judged alone; the normal deviates whose
// two tails hold 0.05 / 600 and 0.05 / 1200 (3.9346 and 4.0980, as Python's
// statistics.NormalDist().inv_cdf gives them).
TEST(CountingNoiseMultiple, LeavesCountingNoiseItsChanceOverTheRunsContents) {
  EXPECT_DOUBLE_EQ(CountingNoiseMultiple(0), 2);
  EXPECT_DOUBLE_EQ(CountingNoiseMultiple(1), 2);
  EXPECT_NEAR(CountingNoiseMultiple(600), 3.9346, 1e-4);
  EXPECT_NEAR(CountingNoiseMultiple(1200), 4.0980, 1e-4);
  double before = 2;
  for (const std::size_t contents : {2u, 10u, 600u, 1200u, 100000u}) {
    SCOPED_TRACE(contents);
    const double k = CountingNoiseMultiple(contents);
    EXPECT_NEAR(static_cast<double>(contents) * std::erfc(k / std::sqrt(2.0)), kCountingNoiseChance, 1e-9);
    EXPECT_GT(k, before);
    before = k;
  }
}

// A reading judged with the run's counting noise: off beyond that many
// uncertainties, from 1 as from a common factor; within them not.
TEST(JudgeChannels, BeyondTheRunsCountingNoiseAContentShows) {
  const double k = CountingNoiseMultiple(1200);
  struct Case {
    double uncertainty;  // of a reference value of 100, the reading at 150
    bool off;
  } cases[] = {{50 / k * 0.99, true}, {50 / k * 1.01, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uncertainty);
    std::vector<ChannelReading> readings = at(times(9, 1.0));
    readings.push_back({150, 100, c.uncertainty});
    EXPECT_EQ(JudgeChannels(readings, k).offByThemselves.size(), c.off ? 1u : 0u);
    // Judged alone it lies beyond twice its uncertainty either way.
    EXPECT_EQ(JudgeChannels(readings).offByThemselves.size(), 1u);
    std::vector<ChannelReading> shared = at(times(9, 6));
    shared.push_back({900, 100, 6 * c.uncertainty});
    const ChannelsJudged j = JudgeChannels(shared, k);
    EXPECT_DOUBLE_EQ(j.commonFactor, 6);
    EXPECT_EQ(j.offByThemselves.size(), c.off ? 1u : 0u);
  }
}

namespace col = frame::analysis_sheet_columns;

// Two analyses on three channels, each sheet's windows from its first reading
// row: background readings of a few counts (flag 1 in column B), signal
// readings that fall (flag 3 in column C); column k + 4 reads k times the first.
class CountingNoisesOfARun : public ::testing::Test {
 protected:
  static constexpr int kFirstReadingRow = 30, kBackgroundReadings = 12, kSignalReadings = 40;
  void SetUp() override {
    g_.N = 2;
    g_.n = 3;
    g_.K = 3;
    g_.F0 = kFirstReadingRow;
    sheet::Workbook& book = app_.addWorkbook("Run");
    info_ = &book.addSheet("Information");
    calc_ = &book.addSheet("Calculation");
    for (int a = 1; a <= g_.N; ++a) {
      const std::string name = "A" + std::to_string(a);
      info_->setValue(frame::analysisRow(a), frame::analysis_columns::kSheetName, name);
      sheet::Sheet& s = book.addSheet(name);
      for (int r = 0; r < kBackgroundReadings + kSignalReadings; ++r) {
        const bool signal = r >= kBackgroundReadings;
        s.setValue(kFirstReadingRow + r, col::kBackgroundFlag, signal ? 0.0 : 1.0);
        s.setValue(kFirstReadingRow + r, col::kSignalFlag, signal ? 3.0 : 0.0);
        for (int k = 1; k <= g_.n; ++k) s.setValue(kFirstReadingRow + r, col::kFirstChannel + k - 1, k * reading(a, r));
      }
      frame::writeCell(s, frame::AnalysisCell::ReadingCount, sheet::Value(kBackgroundReadings + kSignalReadings));
    }
  }
  // Reading r of analysis a's first channel, in counts per second at 100 cps a count.
  static double reading(int a, int r) {
    return r < kBackgroundReadings ? 100.0 * (r % 3) : 100.0 * (4000 / a - 37 * (r - kBackgroundReadings));
  }
  // What the readings of channel column c of analysis sheet a now hold give (the oracle's noise).
  double oracle(int a, std::int32_t c) {
    sheet::Sheet& s = *app_.workbook("Run")->sheet("A" + std::to_string(a));
    std::vector<double> background, signal;
    for (int r = 0; r < kBackgroundReadings + kSignalReadings; ++r)
      (r < kBackgroundReadings ? background : signal).push_back(s.value(kFirstReadingRow + r, c).number());
    return peltrix::testing::relativeNoise(signal, background).relative;
  }
  double relativeOf(int a, std::int32_t c) { return noises_.relativeOf(*calc_, *info_, g_, a, c); }

  static constexpr std::int32_t kFirst = col::kFirstChannel;
  sheet::Application app_;
  sheet::Sheet* info_ = nullptr;
  sheet::Sheet* calc_ = nullptr;
  frame::RunGeometry g_;
  CountingNoises noises_;
};

// What the first read of a close gives is what its later checks judge by, its
// windows read once; a channel no check read ahead is read when asked for,
// from the readings as they stand then. Each the oracle's noise of its readings.
TEST_F(CountingNoisesOfARun, ReadOnceForEveryCheckOfAClose) {
  noises_.readAhead(*calc_, *info_, g_, {1, 2}, {kFirst, kFirst + 1});
  const double first = oracle(1, kFirst);
  ASSERT_GT(first, 0);
  for (const int a : {1, 2})
    for (const std::int32_t c : {kFirst, kFirst + 1}) EXPECT_NEAR(relativeOf(a, c), oracle(a, c), 1e-12 * oracle(a, c));
  // A reading moved after the read: what the checks judge by stays that of the first read.
  sheet::Sheet& a1 = *app_.workbook("Run")->sheet("A1");
  const int moved = kFirstReadingRow + kBackgroundReadings + 5;
  for (const std::int32_t c : {kFirst, kFirst + 2}) a1.setValue(moved, c, 10 * a1.value(moved, c).number());
  noises_.readAhead(*calc_, *info_, g_, {1, 2}, {kFirst});
  EXPECT_EQ(relativeOf(1, kFirst), first);
  EXPECT_NE(oracle(1, kFirst), first);
  // The channel not read ahead: from the readings as they stand now.
  EXPECT_NEAR(relativeOf(1, kFirst + 2), oracle(1, kFirst + 2), 1e-12 * oracle(1, kFirst + 2));
}

}  // namespace
}  // namespace peltrix::results
