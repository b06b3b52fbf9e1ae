// The 207Pb/206Pb age solver, its uncertainty and the deviation from a mean,
// checked against an independent Newton solution of the age equation.
#include <gtest/gtest.h>

#include <cmath>

#include "common/thresholds.h"
#include "results/uthpb_ages.h"
#include "sheet/workbook.h"

namespace peltrix::results {
namespace {

// The age equation written out again, and its root by Newton's method from 1000 Ma.
double modelRatio(double t) {
  const double l235 = 9.8485e-4, l238 = 1.55125e-4;
  return (std::exp(l235 * t) - 1) / 137.88 / (std::exp(l238 * t) - 1);
}
double newtonAge(double r) {
  double t = 1000;
  for (int i = 0; i < 100; ++i) {
    const double h = 1e-4;
    const double f = modelRatio(t) - r;
    const double d = (modelRatio(t + h) - modelRatio(t - h)) / (2 * h);
    const double next = std::max(1e-3, t - f / d);
    if (std::fabs(next - t) < 1e-11) break;
    t = next;
  }
  return t;
}

TEST(Pb76Age, RootOfTheAgeEquationAcrossTheRange) {
  const double ratios[] = {0.04606, 0.0461, 0.0465, 0.047,  0.048, 0.05,  0.055, 0.06, 0.0657994, 0.07,
                           0.07488, 0.08,   0.09,   0.1,    0.12,  0.15,  0.2,   0.3,  0.5,       0.689};
  for (double r : ratios) {
    SCOPED_TRACE(r);
    const Variant age = Pb76Age(r);
    ASSERT_TRUE(age.isNumber());
    const double expected = newtonAge(r);
    EXPECT_NEAR(age.number(), expected, 0.01);
    EXPECT_NEAR(modelRatio(age.number()), r, 1e-9);
  }
  // The bracket midpoint of the old stopping rule would give 400.05 here.
  EXPECT_NEAR(Pb76Age(0.0461).number(), newtonAge(0.0461), 0.01);
  EXPECT_LT(Pb76Age(0.0461).number(), 4.0);
  // 91500: 207Pb/206Pb 0.07488 is about 1065 Ma.
  EXPECT_NEAR(Pb76Age(0.07488).number(), 1065.4, 1.0);
}

TEST(Pb76Age, UnusableRatiosGiveError) {
  const Variant bad[] = {Variant(0.046), Variant(0.69), Variant(0.04604), Variant(0.0), Variant(-0.1),
                         Variant("abc"), Variant(), Variant(""), Variant(sheet::ErrorCode::Div0)};
  for (const Variant& v : bad) EXPECT_EQ(Pb76Age(v), Variant("error")) << variantText(v);
  EXPECT_TRUE(Pb76Age(Variant("0.1")).isNumber());  // a numeric text reads as its number
}

// A ratio gets an age below kLargestPb76Ratio and above the ratio of the
// youngest age the solver gives, none at either limit.
TEST(Pb76Age, RatiosOnBothSidesOfTheirLimits) {
  const double most = thresholds::kLargestPb76Ratio.value, least = Pb76ModelRatio(kYoungestPb76Age);
  EXPECT_TRUE(Pb76Age(most * (1 - 1e-9)).isNumber());
  EXPECT_EQ(Pb76Age(most), Variant("error"));
  EXPECT_EQ(Pb76Age(least), Variant("error"));
  EXPECT_TRUE(Pb76Age(least * (1 + 1e-9)).isNumber());
  EXPECT_NEAR(least, 0.0460474, 1e-7);
}

TEST(Pb76AgeError, AgreesWithTheNumericalDerivative) {
  for (double r : {0.05, 0.0755, 0.1, 0.3, 0.6}) {
    SCOPED_TRACE(r);
    const double sigma = 2e-4;
    const double t = newtonAge(r);
    const double h = 1e-3;
    const double dRdt = (modelRatio(t + h) - modelRatio(t - h)) / (2 * h);
    const Variant e = Pb76AgeError(r, sigma);
    ASSERT_TRUE(e.isNumber());
    EXPECT_NEAR(e.number(), sigma / dRdt, 1e-3 * sigma / dRdt + 1e-6);
  }
  EXPECT_EQ(Pb76AgeError(0.1, 0.0), Variant(0.0));
}

TEST(Pb76AgeError, OneSidedErrorAndEmptyCases) {
  // Upper shifted ratio out of range: the age of the ratio minus the lower age.
  const Variant e = Pb76AgeError(0.68, 0.02);
  ASSERT_TRUE(e.isNumber());
  EXPECT_NEAR(e.number(), Pb76Age(0.68).number() - Pb76Age(0.66).number(), 1e-9);
  // Lower shifted ratio out of range: upper age minus the age of the ratio.
  const Variant f = Pb76AgeError(0.0462, 0.001);
  ASSERT_TRUE(f.isNumber());
  EXPECT_NEAR(f.number(), Pb76Age(0.0472).number() - Pb76Age(0.0462).number(), 1e-9);
  // The ratio itself cannot be dated: empty.
  EXPECT_TRUE(Pb76AgeError(0.70, 0.05).isEmpty());
  // Neither shifted ratio can be dated, or sigma / ratio is no number: "error".
  EXPECT_EQ(Pb76AgeError(0.1, 1.0), Variant("error"));
  EXPECT_EQ(Pb76AgeError(0.1, Variant()), Variant("error"));
  EXPECT_EQ(Pb76AgeError(0.1, Variant("x")), Variant("error"));
  EXPECT_EQ(Pb76AgeError(Variant(), 0.001), Variant("error"));
}

TEST(RelDeviationFromMean, PercentFromTheMeanOfTheMatchingRows) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("S");
  const char* names[] = {"91500", "X", "91500", "91500"};
  const double vals[] = {90, 500, 100, 110};
  for (int i = 0; i < 4; ++i) {
    s.setValue(i + 1, 1, Variant(names[i]));
    s.setValue(i + 1, 2, vals[i]);
  }
  const auto crit = s.range("A1:A4"), avg = s.range("B1:B4");
  EXPECT_DOUBLE_EQ(RelDeviationFromMean(crit, avg, 90.0, "91500").number(), 10.0);
  EXPECT_DOUBLE_EQ(RelDeviationFromMean(crit, avg, 110.0, "91500").number(), 10.0);
  EXPECT_TRUE(RelDeviationFromMean(crit, avg, 90.0, "GJ-1").isEmpty());
  EXPECT_TRUE(RelDeviationFromMean(crit, avg, Variant("x"), "91500").isEmpty());
}

}  // namespace
}  // namespace peltrix::results
