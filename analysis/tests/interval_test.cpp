// The interval proposal against a direct computation of the moving-deviation
// rule on the same trace.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/interval_rule.h"
#include <tuple>

#include "analysis/tests/analysis_fixture.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::SetDefaultIntegrateInterval;

// The sample standard deviation of v[a..b] (0-based, inclusive); nullopt with
// fewer than two values.
std::optional<double> windowStdev(const std::vector<double>& v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, int(v.size()) - 1);
  const int k = b - a + 1;
  if (k < 2) return std::nullopt;
  double m = 0;
  for (int i = a; i <= b; ++i) m += v[i];
  m /= k;
  double s = 0;
  for (int i = a; i <= b; ++i) s += (v[i] - m) * (v[i] - m);
  return std::sqrt(s / (k - 1));
}
double windowMean(const std::vector<double>& v, int a, int b) {
  double m = 0;
  for (int i = a; i <= b; ++i) m += v[i];
  return m / (b - a + 1);
}
// First index (0-based) of the largest value of v[a..].
int firstMax(const std::vector<double>& v, int a = 0) {
  return int(std::max_element(v.begin() + a, v.end()) - v.begin());
}

struct Proposal {
  int bgEnd, onset, signalLength;
};

// The rule, on the trace x (positions 1..S are x[0..S-1]).
Proposal reference(const std::vector<double>& x) {
  const int S = int(x.size());
  const int w1 = S <= 100 ? 5 : 7, w2 = S <= 100 ? 7 : 9;
  std::vector<double> fwd(S), bwd(S), rsd(S);
  for (int p = 0; p < S; ++p) {
    fwd[p] = windowStdev(x, p, p + w1).value_or(0);
    bwd[p] = windowStdev(x, p - w2, p).value_or(0);
  }
  Proposal r;
  r.bgEnd = firstMax(fwd) + 1 - 3;
  r.onset = firstMax(bwd) + 1;
  // Mean over positions 1 .. 1 + bgEnd (only position 1 when that is not above 1).
  const double level = std::round(windowMean(x, 0, std::max(0, r.bgEnd)) * 1e4) / 1e4;
  std::vector<double> y(S);
  for (int p = 0; p < S; ++p) y[p] = x[p] + level;
  for (int p = 0; p < S; ++p) {
    const auto sd = windowStdev(y, p, p + w2);
    rsd[p] = sd ? *sd / windowMean(y, p, std::min(p + w2, S - 1)) : 0;
  }
  // Flags: from position onset + 11 against the maximum from there, above
  // against the maximum of the whole column.
  const int from = r.onset + 10;  // 0-based index of position onset + 11
  const double maxAll = *std::max_element(rsd.begin(), rsd.end());
  const double maxTail = from < S ? *std::max_element(rsd.begin() + from, rsd.end()) : 0;
  int end = -1;
  for (int p = r.onset - 1; p < S; ++p) {
    const bool flag = p >= from ? rsd[p] == maxTail : rsd[p] == maxAll;
    if (flag) {
      end = p - (r.onset - 1) + 1;
      break;
    }
  }
  r.signalLength = end - (2 * S) / 100;
  return r;
}

class Interval : public AnalysisFixture {};

class MovingDeviationRule : public Interval, public ::testing::WithParamInterface<std::tuple<int, double, bool>> {};
INSTANTIATE_TEST_SUITE_P(Interval, MovingDeviationRule,
                         ::testing::Combine(::testing::Values(60, 100, 101, 300), ::testing::Values(0.05, 0.12, 0.30),
                                            ::testing::Bool()));

TEST_P(MovingDeviationRule, TheProposalMatchesIt) {
  const auto [S, rise, zeroStart] = GetParam();
  SCOPED_TRACE("S " + std::to_string(S) + " rise " + std::to_string(rise) + (zeroStart ? " t0=0" : ""));
  setType("LaserElementContent");
  const int readings = S + (zeroStart ? 1 : 0);
  const Readings r = stepSignal(readings, int(std::lround(rise * S)) + (zeroStart ? 1 : 0), 3, 100, 5000, 0.3,
                                zeroStart ? 0.0 : 0.3);
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  ASSERT_EQ(run().SliceNum, S);
  std::vector<double> x;
  for (int j = zeroStart ? 1 : 0; j < readings; ++j)
    x.push_back(std::accumulate(r.counts[j].begin(), r.counts[j].end(), 0.0) / r.counts[j].size());
  const Proposal want = reference(x);
  const double rate = std::floor(S / r.time.back() * 100 + 0.5) / 100;
  sheet::Sheet& t = sheetNamed("A1");

  // The step holds to the last reading: the useful length runs from the
  // onset to there.
  // (A gas blank of a few readings, shorter than the window in which
  // the proposal measures the gas blank's level, gives a length of the
  // step at most.)
  const int rise0 = int(std::lround(rise * S));
  const bool shortBlank = rise < 0.1;
  int seconds = int(std::floor((S - want.onset + 1) / float(rate)));
  if (shortBlank) {
    EXPECT_LE(number(info(), 82, 5), seconds);
    EXPECT_GE(number(info(), 82, 5), 1);
    seconds = int(number(info(), 82, 5));
  }
  EXPECT_EQ(info().value(82, 5), Value(seconds));
  EXPECT_EQ(num(run().FixedIntegrationTime), seconds);
  const int delay = int(std::floor(seconds * 0.02));
  EXPECT_EQ(info().value(82, 4), Value(delay));
  EXPECT_EQ(number(t, 14, 2), std::floor(delay * float(rate)) + want.onset);
  if (want.onset < 0.15 * S) {
    EXPECT_EQ(t.value(14, 3), Value(1));
  } else {
    expectFormula(t, 14, 3, "=Int(1*R18C1/R18C2)");
    EXPECT_EQ(number(t, 14, 3), std::floor(S / r.time.back()));
  }
  // The background ends before the rise (positions 1 .. rise hold the
  // gas blank): the rule's end where its background holds ten readings
  // there, else the end of the gas blank; one reading (C15 = C14) only
  // where the gas blank holds no more.
  const int bgStart = int(number(t, 14, 3));
  if (rise0 - 1 <= bgStart || (shortBlank && t.formula(15, 3) == "=R14C")) {
    expectFormula(t, 15, 3, "=R14C");
  } else {
    const int bgEnd = int(number(t, 15, 3));
    EXPECT_GT(bgEnd, bgStart);
    EXPECT_LT(bgEnd, rise0);
    if (want.bgEnd - bgStart + 1 >= 10 && want.bgEnd < rise0 - 1) {
      EXPECT_EQ(bgEnd, want.bgEnd);
    }
    expectFormula(t, 15, 3, "=if('Information'!R82C8=\"\"," + std::to_string(bgEnd) + ",'Information'!R82C8)");
    info().setValue(82, 8, Value(7));  // a fixed background end replaces the proposal
    EXPECT_EQ(number(t, 15, 3), 7);
  }
  // The flags follow the proposal: the first signal row is the onset
  // (plus the delay) counted from the first reading.
  const int F0 = run().FirstDataRow;
  const int start = int(number(t, 14, 2));
  EXPECT_EQ(number(t, F0 + start - 1, 3), 3);
  EXPECT_EQ(number(t, F0 + start - 2, 3), 0);
  // Work columns are empty again.
  const int c0 = 3 + 0 + 14;
  for (int c = c0; c <= c0 + 4; ++c)
    for (int row = 19; row <= F0 + S; ++row) ASSERT_TRUE(t.value(row, c).isEmpty()) << row << "," << c;
}

// The rule outside the sheet (used where the proposal is mended) gives what
// the sheet's work formulas give.
TEST(IntervalRule, RuleOutsideTheSheetEqualsTheRule) {
  for (int S : {60, 100, 101, 300})
    for (double rise : {0.05, 0.3}) {
      const Readings r = stepSignal(S, int(std::lround(rise * S)));
      std::vector<double> x;
      for (const auto& row : r.counts) x.push_back(std::accumulate(row.begin(), row.end(), 0.0) / row.size());
      const Proposal want = reference(x);
      const analysis::RuleResult got = analysis::movingDeviationRule(x, S);
      ASSERT_TRUE(got.ok);
      EXPECT_EQ(got.bgEnd, want.bgEnd);
      EXPECT_EQ(got.onset, want.onset);
      EXPECT_EQ(got.signalLength, want.signalLength);
    }
}

TEST(IntervalRule, BatchLength) {
  struct Case {
    std::vector<int> lengths;
    int first, want;
  } cases[] = {
      {{38, 37, 40, 36, 42}, 38, 38},      // the first is representative: kept
      {{38, 37, 40, 36, 42}, 46, 46},      // within a quarter of the median 38
      {{4, 4, 5, 23, 24, 22, 23, 25}, 4, 22},  // glass spots first: the median (lower middle)
      {{17, 12, 11, 10, 12, 13}, 17, 12},  // a long first spot among short ablations
      {{0, -1, 20}, -1, 20},               // lengths below 1 do not count
      {{-1}, -1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(analysis::batchIntegrationLength(c.lengths, c.first), c.want);
}

TEST_F(Interval, OrdinaryCallsKeepTheRunLengthAndTheBackgroundStart) {
  setType("LaserElementContent");
  addAnalysis(1, "A1", stepSignal(100, 30));
  addAnalysis(2, "A2", stepSignal(100, 50));
  BuildAnalysisSheetTemplate();
  const Value e82 = info().value(82, 5);
  sheet::Sheet& s = sheetNamed("A2");
  s.setValue(14, 3, Value(4));
  SetDefaultIntegrateInterval("A2", 2);
  EXPECT_EQ(info().value(82, 5), e82);
  EXPECT_EQ(s.value(14, 3), Value(4));
  std::vector<double> x;
  const Readings r = stepSignal(100, 50);
  for (const auto& row : r.counts) x.push_back(std::accumulate(row.begin(), row.end(), 0.0) / row.size());
  EXPECT_EQ(number(s, 14, 2), std::floor(number(info(), 82, 4) * 3.33f) + reference(x).onset);
}

// The run's integration length comes from the template analysis (or, without
// background subtraction, from the last analysis proposed); an analysis with
// fewer readings, or a late onset, must still get a signal window that ends at
// its own last reading at the latest.
class ShorterAnalysis : public Interval, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Interval, ShorterAnalysis, ::testing::Values(1, 0));

TEST_P(ShorterAnalysis, SignalWindowStaysWithinItsReadings) {
  const int subtract = GetParam();
  SCOPED_TRACE(subtract);
  setType("LaserElementContent");
  run().SubtractBKG = subtract;
  addAnalysis(1, "A1", stepSignal(300, 40));  // the template: 300 readings
  addAnalysis(2, "A2", stepSignal(120, 70));  // shorter, rising late
  addAnalysis(3, "A3", stepSignal(300, 40));
  info().setValue(82, 3, Value("Yes"));       // fixed integration length
  BuildAnalysisSheetTemplate();
  if (subtract == 1) info().setValue(82, 5, Value(30));  // the analyst's length, 100 readings
  analysis::WriteSignalStatistics(1);
  analysis::CalculateAverageValues(2, 3);
  ASSERT_TRUE(services().shownMessages.empty());
  for (const char* name : {"A1", "A2", "A3"}) {
    SCOPED_TRACE(name);
    sheet::Sheet& s = sheetNamed(name);
    const int readings = int(number(s, 18, 1));
    for (int col : {2, 3}) {
      const int start = int(number(s, 16, col)), end = int(number(s, 17, col));
      EXPECT_GE(start, 1);
      EXPECT_LE(start, end);
      EXPECT_LE(end, readings) << "column " << col;
    }
    EXPECT_GE(int(number(s, 14, 3)), 1);
    EXPECT_LE(int(number(s, 15, 3)), readings);
  }
  // The shorter analysis keeps a signal: its window ends at its last reading.
  sheet::Sheet& a2 = sheetNamed("A2");
  EXPECT_EQ(number(a2, 17, 3), 120);
  EXPECT_EQ(number(a2, 9, 5), 120 - number(a2, 16, 3) + 1);
  EXPECT_GT(number(a2, 2, 5), 0);
}

TEST_F(Interval, WithoutBackgroundSubtractionEveryCallSetsTheLength) {
  setType("LaserElementContent");
  run().SubtractBKG = false;
  addAnalysis(1, "A1", stepSignal(100, 30));              // 30 s
  addAnalysis(2, "A2", stepSignal(200, 30, 3, 100, 5000, 0.15));  // 200 readings, 30 s
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(14, 3), Value(1));
  expectFormula(t, 15, 3, "=R14C");
  expectFormula(t, 14, 2, "=int('Information'!R82C4*3.33)");
  EXPECT_EQ(info().value(82, 5), Value(std::floor(0.9 * 100 / 3.33f)));
  expectFormula(info(), 82, 4, "=Int(RC5*0.02)");
  run().SliceNum = 200;
  SetDefaultIntegrateInterval("A2", 2);
  EXPECT_EQ(info().value(82, 5), Value(std::floor(0.9 * 200 / 3.33f)));
  EXPECT_EQ(sheetNamed("A2").value(14, 3), Value(1));
}

}  // namespace
}  // namespace peltrix::testing

namespace peltrix::testing {
namespace {

// A trace as the mean of a run's channels: gas blank, an optional earlier shot
// with its washout, the ablation (with a decline and an uneven start), the
// washout after the laser stops; a little noise of its own.
struct Trace {
  int readings = 300;
  int ablationStart = 100, ablationEnd = 250;  // positions (from 1): first and last with the laser on
  double blank = 100, level = 5000;
  double decline = 0.25;      // share lost over the ablation (down-hole)
  double earlyBump = 0;       // share added in the first five readings (surface Pb, uneven start)
  int shotStart = 0, shotEnd = 0;
  int burst = 0;              // one reading at the ablation's level in the gas blank
  double washoutReadings = 6; // exponential washout, in readings
  std::vector<double> values() const {
    std::vector<double> x;
    double afterShot = 0, atEnd = 0;
    for (int p = 1; p <= readings; ++p) {
      const double noise = 1 + 0.02 * std::sin(2.3 * p) + 0.01 * std::cos(0.7 * p * p);
      double v = 0;
      if (shotStart && p >= shotStart && p <= shotEnd) v = afterShot = 0.6 * level;
      else if (shotStart && p > shotEnd) v = afterShot * std::exp(-(p - shotEnd) / washoutReadings);
      if (p >= ablationStart && p <= ablationEnd) {
        const double depth = double(p - ablationStart) / std::max(1, ablationEnd - ablationStart);
        v += atEnd = level * (1 - decline * depth) * (1 + (p - ablationStart < 5 ? earlyBump : 0));
      } else if (p > ablationEnd) {
        v += atEnd * std::exp(-(p - ablationEnd) / washoutReadings);
      }
      if (p == burst) v += level;
      x.push_back((blank + v) * noise);
    }
    return x;
  }
};

// The end of the ablation lies at the laser's stop (within a reading or two
// before it, never after), whatever the signal does before it.
TEST(IntervalRule, AblationEndsWhereTheLaserStops) {
  struct Case {
    const char* what;
    Trace t;
  } cases[] = {
      {"plain", {}},
      {"steep down-hole decline", [] { Trace t; t.decline = 0.6; return t; }()},
      {"uneven first seconds", [] { Trace t; t.earlyBump = 0.4; t.ablationEnd = 180; return t; }()},
      {"short ablation", [] { Trace t; t.ablationEnd = 130; return t; }()},
      {"fast washout", [] { Trace t; t.washoutReadings = 1.5; return t; }()},
      {"slow washout", [] { Trace t; t.washoutReadings = 15; return t; }()},
      {"acquisition ends with the laser on", [] { Trace t; t.ablationEnd = 300; return t; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> x = c.t.values();
    const analysis::MainAblation m = analysis::findMainAblation(x);
    ASSERT_TRUE(m.found);
    const int end = analysis::ablationEndOf(x, m, c.t.ablationStart + 5);
    EXPECT_LE(end, c.t.ablationEnd);
    EXPECT_GE(end, c.t.ablationEnd - 2);
  }
}

// The background lies in the clean gas blank with ten readings or more: the
// rule's proposal where it does, cut back or moved where it reaches a rise, a
// burst or the washout tail of an earlier shot.
TEST(IntervalRule, BackgroundInTheCleanGasBlank) {
  struct Case {
    const char* what;
    Trace t;
    int start, end;        // the proposal
    int wantA, wantE;      // the background wanted: within [wantA, wantE], 10 readings or more
    bool keeps;            // the proposal stands as it is
  } cases[] = {
      {"clean proposal", {}, 1, 80, 1, 97, true},
      {"into the rise", {}, 1, 100, 1, 98, false},
      {"on the tail of a late shot", [] { Trace t; t.shotStart = 70; t.shotEnd = 78; return t; }(), 85, 97, 1, 69,
       false},
      {"a burst in it", [] { Trace t; t.burst = 30; return t; }(), 1, 90, 32, 98, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> x = c.t.values();
    const analysis::MainAblation m = analysis::findMainAblation(x);
    ASSERT_TRUE(m.found);
    const analysis::Background b = analysis::cleanBackground(x, m, c.start, c.end, 1);
    ASSERT_TRUE(b.ok);
    EXPECT_GE(b.start, c.wantA);
    EXPECT_LE(b.end, c.wantE);
    EXPECT_GE(b.end - b.start + 1, 10);
    if (c.keeps) {
      EXPECT_EQ(b.start, c.start);
      EXPECT_EQ(b.end, c.end);
    }
  }
}

}  // namespace
}  // namespace peltrix::testing
