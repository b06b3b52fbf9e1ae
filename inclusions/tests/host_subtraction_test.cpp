// The solving of the host proportion on a run whose mixtures are known: each
// method, given the true quantity of its element(s), finds the true host
// proportion, and the inclusion contents then come back as the melt's; the
// host proportion lives in a column of its own (the active-analysis marker in
// AA and its value in AB stay), a goal seek that misses leaves F as it was
// and touches no other analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/cell_map.h"
#include "inclusions/run_bridge.h"
#include "inclusions/tests/inclusion_fixture.h"

namespace peltrix::inclusions {
namespace {

using namespace testing;
namespace ic = frame::inclusion_columns;
using sheet::Value;

class HostSubtraction : public ::testing::Test {
 protected:
  void SetUp() override { run_ = buildInclusionRun(); }
  void TearDown() override {
    frame::QuitSpreadsheet();
    resetServices();
  }
  sheet::Sheet& info() { return sheetNamed("Information"); }
  // The host-subtraction elements as the window records them.
  void elements(Method m, int e1, int e2 = 0) {
    WriteMethod(m);
    MarkElementTrace(e1);
    WriteHostElement1(kLabels[e1 - 1], e1);
    if (e2 > 0) {
      MarkElementTrace(e2);
      WriteHostElement2(kLabels[e2 - 1], e2);
    } else {
      ClearHostElement2(true);
    }
  }
  InclusionRun run_;
};

// Per method: its elements and the target that the truth gives.
struct MethodCase {
  const char* name;
  Method method;
  int e1, e2;
  double (*target)(int e1, int e2);
};

double trueContent(int e1, int) { return kMelt[e1 - 1]; }
double trueRatio(int e1, int e2) { return kMelt[e1 - 1] / kMelt[e2 - 1]; }
double trueKd(int e1, int) { return kHost[e1 - 1] / kMelt[e1 - 1]; }
double trueKdFeMg(int, int) {
  return (kHost[kFe - 1] / kHost[kMg - 1]) / (kMelt[kFe - 1] / kMelt[kMg - 1]);
}
double none(int, int) { return 0; }

class Methods : public HostSubtraction, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(Methods, FindTheTrueHostProportionAndTheMeltsContents) {
  const MethodCase& c = GetParam();
  elements(c.method, c.e1, c.e2);
  for (int n = 4; n <= 8; ++n) {
    SCOPED_TRACE("analysis " + std::to_string(n));
    const SolveOutcome out = SolveHostProportion(n, c.method, c.target(c.e1, c.e2), c.e1);
    ASSERT_EQ(out.status, SolveOutcome::Status::Solved) << out.problem;
    // Within what the goal seek's tolerance (0.001 on the goal cell) leaves.
    const double x = run_.hostProportion[n - 1];
    EXPECT_NEAR(HostProportion(n).number(), x, 1e-3 * x);
    // The melt's contents, and next to no Ni, which it lacks (the host has 2800 µg/g).
    for (int p = 1; p <= 5; ++p) EXPECT_NEAR(inclusionContent(n, p), kMelt[p - 1], 5e-3 * kMelt[p - 1]) << kLabels[p - 1];
    EXPECT_NEAR(inclusionContent(n, kNi), 0, 1e-3 * kHost[kNi - 1]);
    // The marker of the active analysis and its value keep their formulas.
    EXPECT_TRUE(info().hasFormula(100 + n, 27));
    EXPECT_TRUE(info().hasFormula(100 + n, 28));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachMethod, Methods,
    ::testing::Values(MethodCase{"ElementCountOfNi", Method::ElementCount, kNi, 0, none},
                      MethodCase{"ElementContentOfMg", Method::ElementContent, kMg, 0, trueContent},
                      MethodCase{"ElementRatioAlMg", Method::ElementRatio, kAl, kMg, trueRatio},
                      MethodCase{"KdOfMg", Method::KdElement, kMg, 0, trueKd},
                      MethodCase{"KdOfFeOverMg", Method::KdFeMg, kFe, kMg, trueKdFeMg}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostSubtraction, TheKdOfTheElementIsHostOverTheInclusionsOwnSignal) {
  // At the true proportion the Kd of Mg is the contents' ratio, not
  // Kd / (1 - x) (the corrected signal is the inclusion's share of the mixture).
  elements(Method::KdElement, kMg);
  info().setValue(106, ic::kHostProportion, 0.55);
  EXPECT_NEAR(KdOfElement1(6).number(), kHost[kMg - 1] / kMelt[kMg - 1], 1e-9);
}

TEST_F(HostSubtraction, AMissedGoalLeavesFAsItWasAndTheOtherAnalysesAlone) {
  elements(Method::ElementContent, kMg);
  ASSERT_EQ(SolveHostProportion(4, Method::ElementContent, kMelt[kMg - 1], kMg).status,
            SolveOutcome::Status::Solved);
  const Value f4 = HostProportion(4);
  info().setValue(105, ic::kHostProportion, 0.2);
  // A negative content is out of reach: corrected signals never fall below 0.
  const SolveOutcome missed = SolveHostProportion(5, Method::ElementContent, -5000, kMg);
  EXPECT_EQ(missed.status, SolveOutcome::Status::NotReached);
  EXPECT_NE(missed.problem.find("did not reach -5000"), std::string::npos) << missed.problem;
  EXPECT_EQ(HostProportion(5), Value(0.2));
  EXPECT_EQ(HostProportion(4), f4);
  // From an empty F the miss leaves it empty.
  EXPECT_EQ(SolveHostProportion(6, Method::ElementContent, -5000, kMg).status, SolveOutcome::Status::NotReached);
  EXPECT_TRUE(HostProportion(6).isEmpty());
  EXPECT_TRUE(HostProportionOpen(6));
}

TEST_F(HostSubtraction, ACellThatGoalSeekCannotChangeIsReported) {
  elements(Method::KdElement, kMg);
  info().setFormula(104, ic::kHostProportion, "=0.3");
  const SolveOutcome formula = SolveHostProportion(4, Method::KdElement, 8.0, kMg);
  EXPECT_EQ(formula.status, SolveOutcome::Status::NotReached);
  EXPECT_NE(formula.problem.find("holds a formula"), std::string::npos);
  EXPECT_EQ(info().formula(104, ic::kHostProportion), "=0.3");
  info().setValue(105, ic::kHostProportion, Value("n.d."));
  EXPECT_EQ(SolveHostProportion(5, Method::KdElement, 8.0, kMg).status, SolveOutcome::Status::NotReached);
  EXPECT_EQ(HostProportion(5), Value("n.d."));
}

TEST_F(HostSubtraction, ElementCountWithoutAHostSignalSaysSo) {
  elements(Method::ElementCount, kNi);
  // Analysis 4 without Ni in its host rows (block 0).
  sheetNamed("Calculation").setValue(4 + 3, 4 + kNi, 0.0);
  const SolveOutcome out = SolveHostProportion(4, Method::ElementCount, 0, kNi);
  EXPECT_EQ(out.status, SolveOutcome::Status::NotReached);
  EXPECT_NE(out.problem.find("host signal of element 1"), std::string::npos) << out.problem;
  EXPECT_TRUE(HostProportion(4).isEmpty());
}

TEST_F(HostSubtraction, RecoverSetsNoHostAndTheSubtractionOpensAgain) {
  elements(Method::ElementCount, kNi);
  ASSERT_EQ(SolveHostProportion(7, Method::ElementCount, 0, kNi).status, SolveOutcome::Status::Solved);
  EXPECT_FALSE(HostProportionOpen(7));
  RecoverHostProportion(7);
  EXPECT_EQ(HostProportion(7), Value(0.0));
  EXPECT_TRUE(HostProportionOpen(7));
  // With F = 0 the count method copies the mixed over the host signal again.
  EXPECT_NEAR(KdFeMg(7).number(), 0.65, 1e-9);
}

TEST_F(HostSubtraction, TypedValuesAreNumbersOrTextNeverFormulas) {
  EXPECT_EQ(typedValue("0.25"), Value(0.25));
  EXPECT_EQ(typedValue(" 12 "), Value(12.0));
  EXPECT_EQ(typedValue("=1+1"), Value("=1+1"));
  EXPECT_EQ(typedValue("0.3x"), Value("0.3x"));
  EXPECT_TRUE(typedValue("").isEmpty());
  WriteTarget(4, "=A1", false);
  EXPECT_FALSE(info().hasFormula(104, ic::kGivenValue));
  EXPECT_EQ(info().value(104, ic::kTargetRecord), Value("=A1"));
}

}  // namespace
}  // namespace peltrix::inclusions
