// The interval proposal against positions worked out by hand on small traces.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "analysis/tests/analysis_fixture.h"
#include "common/thresholds.h"
#include "frame/run_geometry.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::SetDefaultIntegrateInterval;

// How the moving-deviation rule meets a step, by hand. The trace holds the
// gas blank b at positions 1 to k and the signal h from k + 1 on. A window of
// n readings holding m readings of h has the sample standard deviation
//   (h - b) * sqrt(m (n - m) / (n (n - 1))),
// the largest where m is nearest n / 2 (n even: m = n / 2).
// - Background end: the forward windows [p, p + w1] (n = w1 + 1 = 6, or 8 when
//   S > 100) hold m = p + w1 - k readings of h; m = 3 at p = k - 2 (m = 4 at
//   p = k - 3), and the end is that position less 3: k - 5 (k - 6).
// - Onset: the backward windows [p - w2, p] (n = 8, or 10) hold m = p - k;
//   m = 4 at p = k + 4 (m = 5 at p = k + 5).
// - Signal length: the trace raised by the background level b (the mean of
//   positions 1 to the background end, all b) has a relative deviation of 0 in
//   every window that holds only h. The flags from ten readings after the onset
//   on compare with the largest value from there, 0: the first of them,
//   position onset + 11, is flagged, the twelfth from the onset; the length is
//   12 less 2 % of S readings (Int(2 S / 100)).
// Rises in the first few readings are left out: there the backward windows are
// cut at position 1 and several of them tie.
struct StepCase {
  int S, k;
  int bgEnd, onset, signalLength;
};
const StepCase kSteps[] = {
    {60, 7, 2, 11, 11},     {60, 18, 13, 22, 11},   {100, 12, 7, 16, 10}, {100, 30, 25, 34, 10},
    {101, 12, 6, 17, 10},   {101, 30, 24, 35, 10},  {300, 15, 9, 20, 6},  {300, 90, 84, 95, 6},
};

// A step of S readings, b = 100 to h = 1000 after position k, with a spike
// (value at one position) where given.
std::vector<double> step(int S, int k, int spikeAt = 0, double spike = 0) {
  std::vector<double> x(static_cast<std::size_t>(S));
  for (int p = 1; p <= S; ++p) x[static_cast<std::size_t>(p - 1)] = p <= k ? 100 : 1000;
  if (spikeAt > 0) x[static_cast<std::size_t>(spikeAt - 1)] = spike;
  return x;
}

TEST(IntervalRule, StepsWorkedOutByHand) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE("S " + std::to_string(c.S) + " k " + std::to_string(c.k));
    const analysis::RuleResult got = analysis::movingDeviationRule(step(c.S, c.k), c.S);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.bgEnd, c.bgEnd);
    EXPECT_EQ(got.onset, c.onset);
    EXPECT_EQ(got.signalLength, c.signalLength);
    // The hand-worked positions are the rule's rows': the forward window's
    // middle less kRuleBackgroundBack, the backward window's middle, and
    // kRuleFlagDelay readings and the two of the flag less kRuleLengthShare of
    // S; the windows wider beyond kLongAcquisitionReadings (S = 100 and 101).
    const analysis::RuleWindows w = analysis::ruleWindows(c.S);
    EXPECT_EQ(c.bgEnd, c.k + 1 - (w.forward + 1) / 2 - static_cast<int>(thresholds::kRuleBackgroundBack.value));
    EXPECT_EQ(c.onset, c.k + (w.backward + 1) / 2);
    EXPECT_EQ(c.signalLength, static_cast<int>(thresholds::kRuleFlagDelay.value) + 2 -
                                  static_cast<int>(std::floor(thresholds::kRuleLengthShare.value * c.S)));
  }
}

// A spike on the plateau, worked out by hand (S = 60, k = 20: background end
// 15, onset 24 as above).
// - Spike 2000 at 45: in the raised trace (200, 1100, 2100 at 45) every
//   eight-reading window that holds it, p = 38 to 45, has the relative deviation
//   353.6 / 1225 = 0.289 (mean 1225, deviations 7 x -125 and 875); it is the
//   largest from position 35 (onset + 11) on, so position 38 is flagged: the
//   fifteenth from the onset, length 15 - 1 = 14. The rise's windows stay the
//   largest forward (493, m = 3 of 6) and backward (481, m = 4 of 8) deviations
//   against the spike's (408 and 354): background end and onset as without it.
// - Spike 5000 at 45: its backward windows (sd 1768) and forward windows
//   (2041) outdo the rise's: the onset is 45, the first window that holds it,
//   and the background end 40 - 3 = 37. The main ablation starts at 21, and an
//   onset more than two backward windows (2 x 7) after it does not stand.
TEST(IntervalRule, SpikesOnThePlateauWorkedOutByHand) {
  const analysis::RuleResult small = analysis::movingDeviationRule(step(60, 20, 45, 2000), 60);
  EXPECT_EQ(small.bgEnd, 15);
  EXPECT_EQ(small.onset, 24);
  EXPECT_EQ(small.signalLength, 14);

  const std::vector<double> x = step(60, 20, 45, 5000);
  const analysis::RuleResult large = analysis::movingDeviationRule(x, 60);
  EXPECT_EQ(large.bgEnd, 37);
  EXPECT_EQ(large.onset, 45);
  const analysis::MainAblation m = analysis::findMainAblation(x);
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.start, 21);
  EXPECT_FALSE(analysis::ruleFindsTheAblation(large, m, 1, 60));
  // The onset in the rise stands (its background before the rise, as above).
  EXPECT_TRUE(analysis::ruleFindsTheAblation({15, 24, 11, true}, m, 1, 60));
  EXPECT_FALSE(analysis::ruleFindsTheAblation({15, 36, 11, true}, m, 1, 60));
}

class Interval : public AnalysisFixture {};

// The proposal of the sheet on the readings of a step (three channels with a
// few per cent of wiggle, their mean the trace): the background end and onset
// of the hand-worked table above.
class MovingDeviationRule : public Interval, public ::testing::WithParamInterface<std::tuple<StepCase, bool>> {};
INSTANTIATE_TEST_SUITE_P(Interval, MovingDeviationRule,
                         ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::Bool()));

TEST_P(MovingDeviationRule, TheProposalMatchesIt) {
  const auto [c, zeroStart] = GetParam();
  const int S = c.S;
  SCOPED_TRACE("S " + std::to_string(S) + " k " + std::to_string(c.k) + (zeroStart ? " t0=0" : ""));
  setType(ProDataType::LaserElementContent);
  const int readings = S + (zeroStart ? 1 : 0);
  const Readings r = stepSignal(readings, c.k + (zeroStart ? 1 : 0), 3, 100, 5000, 0.3, zeroStart ? 0.0 : 0.3);
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  ASSERT_EQ(run().SliceNum, S);
  const double rate = std::floor(S / r.time.back() * 100 + 0.5) / 100;
  sheet::Sheet& t = sheetNamed("A1");

  // The step holds to the last reading: the useful length runs from the
  // onset to there.
  const int rise0 = c.k;
  const int seconds = int(std::floor((S - c.onset + 1) / float(rate)));
  EXPECT_EQ(info().value(82, 5), Value(seconds));
  EXPECT_EQ(run().FixedIntegrationTime, seconds);
  const int delay = int(std::floor(seconds * thresholds::kIntervalDelayShare.value));
  EXPECT_EQ(info().value(82, 4), Value(delay));
  EXPECT_EQ(number(t, 14, 2), std::floor(delay * float(rate)) + c.onset);
  if (c.onset < thresholds::kFirstSecondOnsetShare.value * S) {
    EXPECT_EQ(t.value(14, 3), Value(1));
  } else {
    expectFormula(t, 14, 3, "=Int(1*R18C1/R18C2)");
    EXPECT_EQ(number(t, 14, 3), std::floor(S / r.time.back()));
  }
  // The background ends before the rise (positions 1 .. rise hold the gas
  // blank): the rule's end where its background holds ten readings there,
  // else the end of the gas blank.
  const int bgStart = int(number(t, 14, 3));
  const int bgEnd = int(number(t, 15, 3));
  EXPECT_GT(bgEnd, bgStart);
  EXPECT_LT(bgEnd, rise0);
  if (c.bgEnd - bgStart + 1 >= 10) { EXPECT_EQ(bgEnd, c.bgEnd); }
  expectFormula(t, 15, 3, "=if('Information'!R82C8=\"\"," + std::to_string(bgEnd) + ",'Information'!R82C8)");
  info().setValue(82, 8, Value(7));  // a fixed background end replaces the proposal
  EXPECT_EQ(number(t, 15, 3), 7);
  // The flags follow the proposal: the first signal row is the onset
  // (plus the delay) counted from the first reading.
  const int F0 = run().FirstDataRow;
  const int start = int(number(t, 14, 2));
  EXPECT_EQ(number(t, F0 + start - 1, 3), 3);
  EXPECT_EQ(number(t, F0 + start - 2, 3), 0);
  // Work columns are empty again.
  const int c0 = 3 + 0 + 14;
  for (int col = c0; col <= c0 + 4; ++col)
    for (int row = 19; row <= F0 + S; ++row) ASSERT_TRUE(t.value(row, col).isEmpty()) << row << "," << col;
}

// A rise in the first tenth of the readings: a background of one reading
// where the gas blank holds no more (C15 = C14), the onset inside the rise.
TEST_F(Interval, ARiseInTheFirstReadingsGivesAOneReadingBackground) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(60, 3));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(14, 3), Value(1));
  expectFormula(t, 15, 3, "=R14C");
  EXPECT_GE(number(t, 14, 2), 4);
  EXPECT_LE(number(t, 14, 2), 10);
}

// The template's shares of its readings, each on both sides: a step after
// reading 4 has its onset at 8 (the table above), one after reading 2 at 4
// (the rule's backward windows cut at the first reading). An onset within
// kOneReadingBackgroundShare of the S readings (k = 2: onset 4, S = 41) gives a
// gas blank of two readings a background of one (C15 = C14), at that share (S
// = 40) not; an onset at kFirstSecondOnsetShare of them or later (k = 4: onset
// 8, S = 53) starts the background after the readings of the first second,
// before it (S = 54) at reading 1. At that share the gas blank of two readings
// leaves no background reading before the margin of the rise: the analysis is
// one without a gas blank, its signal from the first reading at half its
// plateau (3).
TEST_F(Interval, TheTemplatesSharesOfItsReadings) {
  const struct Case {
    int S, k, onset;
    bool oneReading, firstSecond, noGasBlank = false;
  } cases[] = {
      {static_cast<int>(4 / thresholds::kOneReadingBackgroundShare.value), 2, 3, false, false, true},
      {static_cast<int>(4 / thresholds::kOneReadingBackgroundShare.value) + 1, 2, 4, true, false},
      {static_cast<int>(8 / thresholds::kFirstSecondOnsetShare.value), 4, 8, false, true},
      {static_cast<int>(8 / thresholds::kFirstSecondOnsetShare.value) + 1, 4, 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("S " + std::to_string(c.S) + " k " + std::to_string(c.k));
    startRun();
    openRunWorkbook("Book" + std::to_string(c.S), {"Information", "Calculation", "R.V.", "ForFigure", "AllBK", "Scratch"});
    run().SubtractBKG = true;
    run().AppFolder = std::string(PELTRIX_SOURCE_DIR);
    setType(ProDataType::LaserElementContent);
    addAnalysis(1, "A1", stepSignal(c.S, c.k));
    BuildAnalysisSheetTemplate();
    sheet::Sheet& t = sheetNamed("A1");
    ASSERT_EQ(number(t, 14, 2), c.onset);
    EXPECT_EQ(t.formula(15, 3, sheet::Notation::R1C1) == "=R14C", c.oneReading);
    EXPECT_EQ(t.hasFormula(14, 3), c.firstSecond);
    EXPECT_EQ(holdsFormula(t, frame::AnalysisCell::NoGasBlankNote), c.noGasBlank);
  }
}

// A gas blank too short for a background: a rise at reading 3 of 40 (k = 2),
// whose background the rule would end at reading -2 (nothing subtracted, and
// nothing saying so), leaves no background reading before the margin of its
// rise. Such an analysis, the template or one of the copy loop, is one without
// a gas blank: no background (C14 1, C15 0), its note says so (which
// "Information" and the notice after the copy loop take), its signal from the
// first reading at half its plateau. A rise at reading 4 (k = 3) keeps a
// background of its first reading, one later (k = 5) of its gas blank.
TEST_F(Interval, AGasBlankTooShortForABackgroundIsNoGasBlank) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(40, 2));
  addAnalysis(2, "A2", stepSignal(40, 2));
  addAnalysis(3, "A3", stepSignal(40, 3));
  addAnalysis(4, "A4", stepSignal(40, 5));
  BuildAnalysisSheetTemplate();
  analysis::WriteSignalStatistics(1);
  analysis::CalculateAverageValues(2, 4);
  const std::string note =
      "No gas blank before the ablation: no background is subtracted (its gas blank stays in the signal)";
  for (const char* name : {"A1", "A2"}) {
    SCOPED_TRACE(name);
    sheet::Sheet& t = sheetNamed(name);
    EXPECT_EQ(t.value(14, 3), Value(1));
    EXPECT_EQ(t.value(15, 3), Value(0));
    EXPECT_EQ(frame::readText(t, frame::AnalysisCell::NoGasBlankNote), note);
    EXPECT_TRUE(holdsFormula(t, frame::AnalysisCell::NoGasBlankNote));
    EXPECT_EQ(frame::readCell(t, frame::AnalysisCell::FixedSignalStart), Value(3));
    for (int c = 5; c <= 7; ++c) EXPECT_EQ(t.value(frame::statistics_rows::kBackgroundMean, c), Value(0)) << c;
  }
  for (const char* name : {"A3", "A4"}) {
    SCOPED_TRACE(name);
    sheet::Sheet& t = sheetNamed(name);
    EXPECT_FALSE(holdsFormula(t, frame::AnalysisCell::NoGasBlankNote));
    EXPECT_EQ(number(t, 14, 3), 1);
    EXPECT_GE(number(t, 15, 3), number(t, 14, 3));
    EXPECT_GT(number(t, frame::statistics_rows::kBackgroundMean, 5), 0);
  }
}

// Values left out of a channel (their cells empty, the readings' other
// channels kept) enter the proposal's trace at their channel's level beside
// them, the straight line between its nearest readings (at an end the nearest
// one): five readings of the strongest channel (twenty times the others) left
// out in the plateau, and its first and last reading, give the trace and the
// intervals of the readings whole (by the mean of the channels left, those
// five readings dipped below a tenth of the plateau, which moved the window).
TEST_F(Interval, ValuesLeftOutKeepTheTraceAndTheIntervals) {
  setType(ProDataType::LaserElementContent);
  Readings r = stepSignal(150, 40);
  for (auto& row : r.counts) row[2] *= 20;
  addAnalysis(1, "A1", r);
  addAnalysis(2, "A2", r);
  BuildAnalysisSheetTemplate();
  analysis::CalculateAverageValues(2, 2);
  const frame::RunGeometry g = frame::runGeometry();
  const int F0 = g.F0;
  sheet::Sheet& a2 = sheetNamed("A2");
  const std::vector<int> leftOut = {1, 90, 91, 92, 93, 94, 150};
  for (const int p : leftOut) a2.setValue(F0 + p - 1, 7, Value());
  frame::RunGeometry sheet = g;
  sheet.S = 150;
  const std::vector<double> trace = analysis::detail::readingsTrace(a2, sheet);
  ASSERT_EQ(trace.size(), 150u);
  const auto x = [&](int p) { return r.counts[static_cast<std::size_t>(p - 1)][2]; };
  // The third channel's level at reading p: its own, or its neighbours' for a value left out.
  const auto third = [&](int p) {
    if (p == 1) return x(2);
    if (p == 150) return x(149);
    if (p >= 90 && p <= 94) return x(89) + (x(95) - x(89)) * (p - 89) / 6.0;
    return x(p);
  };
  for (int p = 1; p <= 150; ++p) {
    const auto row = r.counts[static_cast<std::size_t>(p - 1)];
    const double want = (row[0] + row[1] + third(p)) / 3;
    EXPECT_NEAR(trace[static_cast<std::size_t>(p - 1)], want, 1e-9 * want) << p;
  }
  analysis::CalculateAverageValues(2, 2);
  sheet::Sheet& a1 = sheetNamed("A1");
  for (const auto& [row, col] : {std::pair{14, 2}, {14, 3}, {15, 3}, {16, 2}, {17, 2}, {18, 3}})
    EXPECT_EQ(a2.value(row, col), a1.value(row, col)) << "R" << row << "C" << col;

  // A channel left out whole (no number to stand in for it: out of the mean), an error
  // (the reading's trace an error) and a text (no number) in another.
  for (int p = 1; p <= 150; ++p) a2.setValue(F0 + p - 1, 5, Value());
  a2.setValue(F0 + 9, 6, Value(sheet::ErrorCode::NA));
  a2.setValue(F0 + 19, 6, Value("n/a"));
  const std::vector<double> without = analysis::detail::readingsTrace(a2, sheet);
  ASSERT_EQ(without.size(), 150u);
  for (int p = 1; p <= 150; ++p) {
    const double got = without[static_cast<std::size_t>(p - 1)];
    if (p == 10) {
      EXPECT_TRUE(std::isnan(got)) << got;
      continue;
    }
    const double want = p == 20 ? third(p) : (r.counts[static_cast<std::size_t>(p - 1)][1] + third(p)) / 2;
    EXPECT_NEAR(got, want, 1e-9 * want) << p;
  }
}

// The background ends kBackgroundMargin readings before the rise's first
// reading: a gas blank of 100 to reading 40, a slow rise from 130 to 190 over
// 41 to 47 (above the gas blank's band, below a tenth of the way up), then
// the signal of 5000 (where the rule's forward window meets it, its background
// would end at 43): the background's last reading is 40 - kBackgroundMargin,
// the margin's readings before the rise stand outside it.
TEST_F(Interval, TheBackgroundEndsAMarginBeforeTheRise) {
  setType(ProDataType::LaserElementContent);
  Readings r = stepSignal(150, 47);
  for (int p = 41; p <= 47; ++p)
    for (std::size_t k = 0; k < r.counts[p - 1].size(); ++k) r.counts[p - 1][k] = (k + 1) * (130 + 10 * (p - 41));
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  EXPECT_EQ(number(sheetNamed("A1"), 15, 3), 40 - static_cast<int>(thresholds::kBackgroundMargin.value));
}

// The run's integration length reaches kPastHalfSeconds past half the longest
// useful length: a first analysis of some 20 s of signal beside one of 60 s
// takes the longer one's half and that (32 s), beside one of 30 s keeps its own.
TEST_F(Interval, TheRunsLengthReachesPastHalfTheLongest) {
  // A signal from reading 31 for `length` readings, 0.3 s apart, then the gas blank again.
  const auto pulse = [](int length) {
    Readings r = stepSignal(60 + length, 30);
    for (std::size_t i = 30 + static_cast<std::size_t>(length); i < r.counts.size(); ++i)
      for (double& v : r.counts[i]) v = 100;
    return r;
  };
  for (const int longer : {200, 100}) {
    SCOPED_TRACE(longer);
    startRun();
    openRunWorkbook("Book" + std::to_string(longer), {"Information", "Calculation", "R.V.", "ForFigure", "AllBK", "Scratch"});
    run().SubtractBKG = true;
    run().AppFolder = std::string(PELTRIX_SOURCE_DIR);
    setType(ProDataType::LaserElementContent);
    addAnalysis(1, "A1", pulse(67));
    addAnalysis(2, "A2", pulse(longer));
    BuildAnalysisSheetTemplate();
    const int first = int(number(info(), 82, 5));
    analysis::WriteSignalStatistics(1);
    analysis::CalculateAverageValues(2, 2);
    // The longer analysis' useful length: from its onset (B14, no delay under 50 s) to its ablation's end (C18).
    sheet::Sheet& a2 = sheetNamed("A2");
    const int second = int(std::floor((number(a2, 18, 3) - number(a2, 14, 2) + 1) / 3.33f));
    const int past = (second + 1) / 2 + static_cast<int>(thresholds::kPastHalfSeconds.value);
    EXPECT_EQ(number(info(), 82, 5), std::max(first, past));
    EXPECT_EQ(past > first, longer == 200);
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

// The readings a time column shows left out: a step of n median steps (0.3 s)
// stands for n - 1 readings, rounded to whole readings (a step of 1.49 steps
// for none, of 1.51 for one); a step that does not increase for none.
TEST(IntervalRule, ReadingsLeftOutByTheTimeColumn) {
  // 20 readings 0.3 s apart from 0.3 s, the step after reading 10 `gap` steps long.
  const auto times = [](double gap) {
    std::vector<double> t;
    for (int p = 1; p <= 20; ++p) t.push_back(0.3 * p + (p > 10 ? 0.3 * (gap - 1) : 0.0));
    return t;
  };
  // A reading stamped with the time of the one before it, the later ones a step earlier.
  std::vector<double> repeated = times(0);
  const struct Case {
    const char* what;
    std::vector<double> t;
    int first, last, left;
  } cases[] = {
      {"a steady time column", times(1), 1, 20, 0},
      {"five readings left out", times(6), 1, 20, 5},
      {"five readings left out, outside the window", times(6), 11, 20, 0},
      {"five readings left out, the window's last step", times(6), 1, 11, 5},
      {"a step of 1.49 steps", times(1.49), 1, 20, 0},
      {"a step of 1.51 steps", times(1.51), 1, 20, 1},
      {"a time repeated", repeated, 1, 20, 0},
      {"no readings", {}, 1, 20, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(analysis::readingsLeftOut(c.t, c.first, c.last), c.left) << c.what;
}

TEST_F(Interval, OrdinaryCallsKeepTheRunLengthAndTheBackgroundStart) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(100, 30));
  addAnalysis(2, "A2", stepSignal(100, 50));
  BuildAnalysisSheetTemplate();
  const Value e82 = info().value(82, 5);
  sheet::Sheet& s = sheetNamed("A2");
  s.setValue(14, 3, Value(4));
  SetDefaultIntegrateInterval("A2", 2);
  EXPECT_EQ(info().value(82, 5), e82);
  EXPECT_EQ(s.value(14, 3), Value(4));
  // A step after position 50 of 100 readings: its onset at 50 + 4 (the table above).
  EXPECT_EQ(number(s, 14, 2), std::floor(number(info(), 82, 4) * 3.33f) + 54);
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
  setType(ProDataType::LaserElementContent);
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
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  addAnalysis(1, "A1", stepSignal(100, 30));              // 30 s
  addAnalysis(2, "A2", stepSignal(200, 30, 3, 100, 5000, 0.15));  // 200 readings, 30 s
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(14, 3), Value(1));
  expectFormula(t, 15, 3, "=R14C");
  expectFormula(t, 14, 2, "=int('Information'!R82C4*3.33)");
  // kAcquisitionShare of the acquisition; the delay kIntervalDelayShare of it, its formula written from the row.
  const double share = thresholds::kAcquisitionShare.value;
  EXPECT_EQ(info().value(82, 5), Value(std::floor(share * 100 / 3.33f)));
  expectFormula(info(), 82, 4, "=Int(RC5*0.02)");
  ASSERT_EQ(thresholds::kIntervalDelayShare.value, 0.02);
  run().SliceNum = 200;
  SetDefaultIntegrateInterval("A2", 2);
  EXPECT_EQ(info().value(82, 5), Value(std::floor(share * 200 / 3.33f)));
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

// The end of the ablation, worked out by hand on a trace of 60 readings: gas
// blank 0 at positions 1 to 10, the ablation at 1000 from 11 to 40, then a
// washout that halves with every reading (500 at 41, 250, 125, 62.5 at 44,
// ...). Main ablation: the readings above a tenth of the way up (100), 11 to
// 43. The robust trace (each reading the median of itself and its
// neighbours) reads 1000 up to 40, 500 at 41, 250 at 42, 125 at 43. Back from
// the trace's end: under the threshold up to 44, then 125 and 250 under half
// the level ten readings and more before them (1000); 500 at 41 is not: the
// fall begins at 42. Back from there, the last
// reading within 7 % of the three before it is 40 (41 reads 500 against
// 1000): the end is the reading before it, 39, as the washout shares the
// laser's last reading.
// - A spike of 2500 at the onset reading 15 (the first reading the old search
//   measured the level on: 2500, so that 1000 three readings later was under
//   its half and cut the signal to readings 15 to 17): gone from the robust
//   trace (median of 1000, 2500, 1000), the end stays 39.
// - A dip to 300 at 25 to 27 (above the main ablation's threshold): the
//   search runs back from 43 and never meets it, the end stays 39.
// - An opening at 3000 over 11 to 14, then 1000: the same (its threshold, 300,
//   ends the main ablation at 41, but the washout under it belongs to it).
// - An ablation stopped for good at 20 (washout as above from 21): the fall
//   begins at 22, the end is 19.
// - A washout that holds on at first (a cell emptying slowly, the aerosol
//   spread by the transport): 960, 930, 900 at 41 to 43, then the halving from
//   44 (62.5). Against the median of the eight readings before it (1000), 900
//   and 930 stand outside the plateau's band (5 %: the plateau is flat), 960 at
//   41 within it: the end is 40, the laser's last reading. (Against the three
//   readings before it, 900 lies within 7 %, and an end at 42 took two
//   readings of the washout.)
struct EndCase {
  const char* what;
  int stop = 40;              // the laser's last reading
  int spikeAt = 0;            // one reading of 2500
  int dipFrom = 0, dipTo = 0; // readings at 300
  int openTo = 0;             // readings 11 .. openTo at 3000
  int want;
  bool shoulder = false;      // 960, 930, 900 after the stop, then the halving
};
std::vector<double> endTrace(const EndCase& c) {
  std::vector<double> x;
  for (int p = 1; p <= 60; ++p) {
    double v = p <= 10 ? 0 : p <= c.stop ? 1000 : 1000 * std::pow(0.5, p - c.stop);
    if (c.shoulder && p > c.stop && p <= c.stop + 3) v = 990 - 30 * (p - c.stop);
    if (p == c.spikeAt) v = 2500;
    if (p >= c.dipFrom && p <= c.dipTo) v = 300;
    if (p >= 11 && p <= c.openTo) v = 3000;
    x.push_back(v);
  }
  return x;
}

TEST(IntervalRule, AblationEndsWorkedOutByHand) {
  const EndCase cases[] = {
      {"plain", 40, 0, 0, 0, 0, 39},
      {"spike at the onset", 40, 15, 0, 0, 0, 39},
      {"dip in the middle", 40, 0, 25, 27, 0, 39},
      {"opening peak", 40, 0, 0, 0, 14, 39},
      {"short ablation", 20, 0, 0, 0, 0, 19},
      {"a washout that holds on at first", 40, 0, 0, 0, 0, 40, true},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> x = endTrace(c);
    const analysis::MainAblation m = analysis::findMainAblation(x);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.start, 11);
    EXPECT_EQ(analysis::ablationEndOf(x, m, 15), c.want);
  }
  // The robust trace: each reading the median of three, the ends as they are.
  const std::vector<double> r = analysis::robustTrace(std::vector<double>{5, 1, 9, 2, 2, 7});
  EXPECT_EQ(r, (std::vector<double>{5, 5, 2, 2, 2, 7}));
}

// An end checked again, by hand: the ablation at 1000 over 11 to 35, the laser
// off for 36 to 40 (0), on again over 41 to 50, then the halving washout. The
// main ablation is the longer run, 11 to 35; its fall begins at 36 (0), and 35
// is the last reading within 7 % of the three before it: the end is 34.
// Checked again: after 34 the robust trace falls below half the ablation's
// level (1000) at 36 and is back at it from 41 for three readings and more:
// the ablation goes on, and ends where that signal ends, 49 (the fall begins
// at 52; 50 is the last reading within 7 % of the three before it). Without
// the second part the end stands.
TEST(IntervalRule, AnEndCheckedAgainWorkedOutByHand) {
  std::vector<double> x;
  for (int p = 1; p <= 60; ++p)
    x.push_back(p <= 10 ? 0 : p <= 35 ? 1000 : p <= 40 ? 0 : p <= 50 ? 1000 : 1000 * std::pow(0.5, p - 50));
  const analysis::MainAblation m = analysis::findMainAblation(x);
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.start, 11);
  EXPECT_EQ(m.end, 35);
  EXPECT_EQ(analysis::ablationEndOf(x, m, 15), 34);
  EXPECT_EQ(analysis::recheckedAblationEnd(x, m, 15, 34), 49);

  std::vector<double> once(x.begin(), x.begin() + 40);
  once.resize(60, 0.0);
  const analysis::MainAblation m1 = analysis::findMainAblation(once);
  EXPECT_EQ(analysis::recheckedAblationEnd(once, m1, 15, 34), 34);
  // Half the median of a batch's ablations (the lower middle one).
  EXPECT_EQ(analysis::shortAblationLimit({40, 38, 12, 41, 0}), 19);
  EXPECT_EQ(analysis::shortAblationLimit({}), 0);
}

// An ablation shorter than kShortAblationShare (half) of the batch's median
// ablation is short: its comment says so, with both lengths. Three analyses
// ablated for 40 readings (a reading a second, from reading 21), the fourth
// for 19 (short) or 20 (not); none of them goes on after its end.
class ShortAblations : public AnalysisFixture {};
TEST_F(ShortAblations, HalfTheBatchsMedianOnBothSides) {
  for (const int fourth : {19, 20}) {
    SCOPED_TRACE(fourth);
    startRun();
    openRunWorkbook("Book" + std::to_string(fourth), {"Information"});
    analysis::ProposalRun proposal;
    proposal.book = book;
    proposal.readingRate = 1;
    proposal.subtractBackground = true;
    std::vector<analysis::detail::SheetReadings> readings;
    for (int i = 1; i <= 4; ++i) {
      const int length = i == 4 ? fourth : 40;
      const std::string name = "A" + std::to_string(i);
      sheet::Sheet& s = book->addSheet(name);
      using frame::AnalysisCell;
      s.setValue(frame::rowOf(AnalysisCell::FixedSignalStart), frame::colOf(AnalysisCell::FixedSignalStart), Value(21));
      s.setValue(frame::rowOf(AnalysisCell::AblationEnd), frame::colOf(AnalysisCell::AblationEnd), Value(20 + length));
      s.setValue(frame::rowOf(AnalysisCell::ReadingCount), frame::colOf(AnalysisCell::ReadingCount), Value(100));
      proposal.analyses.push_back(name);
      analysis::detail::SheetReadings r;
      r.read = true;
      for (int p = 1; p <= 100; ++p) r.trace.push_back(p > 20 && p <= 20 + length ? 1000.0 : 1.0);
      readings.push_back(std::move(r));
    }
    analysis::detail::checkShortAblations(proposal, readings);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(info().text(frame::analysisRow(i), frame::analysis_columns::kComment), "");
    EXPECT_EQ(info().text(frame::analysisRow(4), frame::analysis_columns::kComment),
              fourth == 19 ? "Short ablation (19.0 s; the batch's median 40.0 s)" : "");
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
