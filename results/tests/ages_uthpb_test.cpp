// U-Th-Pb ratios, ages, uncertainties and concordance in "ElementSummary".
#include <gtest/gtest.h>

#include <cmath>

#include "results/run_bridge.h"
#include "results/tests/isotope_fixture.h"
#include "results/uthpb_ages.h"

namespace peltrix::results {
namespace {

using namespace isotope_testing;

const std::vector<std::string> kUPbLabels = {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"};

std::vector<std::string> channels(int n) {
  std::vector<std::string> c;
  for (int i = 0; i < n; ++i) c.push_back("E" + std::to_string(i + 1));
  return c;
}

TEST(CalculateUThPbAges, FormulaTextsOfTheWorkedLayout) {
  // N = 20, n = 30: D = 35, B = 24, V = 35, U = 59, first corrected row 147.
  ratioRun(ProDataType::LaserIsotopeAge, channels(30), kUPbLabels, std::vector<RatioAnalysis>(20, {"S", {}}));
  ASSERT_EQ(variantNumber(run().CalcFirstRow), 147);
  CalculateUThPbAges();
  // The sigma of a ratio or an age says "not calibrated (as measured)" where its ratio's heading does.
  const auto sigmaHead = [](const std::string& heading) {
    return "=Information!R79C4&\"sigma\"&IF(OR(" + heading + "=\"Raw ratio\"," + heading +
           "=\"Ratio not calibrated (as measured)\"),\" not calibrated (as measured)\",\"\")";
  };
  expectFormulas({
      {"ElementSummary", 11, 35,
       "=IF(ISNUMBER(Calculation!R[136]C)=FALSE,\"\",IF(Calculation!R[136]C>0,Calculation!R[136]C,\"\"))"},
      {"ElementSummary", 30, 39,
       "=IF(ISNUMBER(Calculation!R[136]C)=FALSE,\"\",IF(Calculation!R[136]C>0,Calculation!R[136]C,\"\"))"},
      {"ElementSummary", 35, 40,
       "=IF(R1C[1]*R[-24]C[1]=1,\"\",IF(R2C[1]*R[-24]C[1]=2,\"\",RC[5]))"},
      {"ElementSummary", 32, 35, "=R1C"},
      {"ElementSummary", 56, 39, "=R1C"},
      {"ElementSummary", 57, 35, sigmaHead("R33C")},
      {"ElementSummary", 35, 35, "=IF(ISNUMBER(R[-24]C)=FALSE,\"\",IF(RC40=1,R[-24]C,\"\"))"},
      {"ElementSummary", 32, 41, "=RC[-6]"},
      {"ElementSummary", 32, 45, "=RC[-6]"},
      {"ElementSummary", 56, 41, "=RC[-6]"},
      {"ElementSummary", 57, 44, sigmaHead("R33C[-6]")},
      {"ElementSummary", 33, 41,
       "=\"Age (Ma)\"&IF(OR(RC[-6]=\"Raw ratio\",RC[-6]=\"Ratio not calibrated (as measured)\"),"
       "\" not calibrated (as measured)\",\"\")"},
      {"ElementSummary", 59, 35,
       "=IF(ISNUMBER(R[-24]C)=FALSE,\"\",IF(ISNUMBER(Calculation!R[88]C[5])=FALSE,\"\",Calculation!R[88]C[5]))"},
      {"ElementSummary", 35, 42, "=IF(ISNUMBER(RC[-6])=FALSE,\"\",Ln(1+RC[-6])/9.8485*10^4)"},
      {"ElementSummary", 59, 42,
       "=IF(R[-24]C=\"\",\"\",R[-24]C*SQRT(((RC[-6]/(1+R[-24]C[-6]))/LN(1+R[-24]C[-6]))^2+(Information!R78C5)^2))"},
      {"ElementSummary", 35, 43, "=IF(ISNUMBER(RC[-6])=FALSE,\"\",Ln(1+RC[-6])/1.55125*10^4)"},
      {"ElementSummary", 59, 43,
       "=IF(R[-24]C=\"\",\"\",R[-24]C*SQRT(((RC[-6]/(1+R[-24]C[-6]))/LN(1+R[-24]C[-6]))^2+(Information!R78C6)^2))"},
      {"ElementSummary", 54, 44, "=IF(ISNUMBER(RC[-6])=FALSE,\"\",Ln(1+RC[-6])/4.9475*10^5)"},
      {"ElementSummary", 78, 44,
       "=IF(R[-24]C=\"\",\"\",R[-24]C*SQRT(((RC[-6]/(1+R[-24]C[-6]))/LN(1+R[-24]C[-6]))^2+(Information!R78C7)^2))"},
      // Empty without an age, as the concordance without both ages: a value
      // that cannot be computed is an empty cell ("Report" says why).
      {"ElementSummary", 59, 41,
       "=IF(ISNUMBER(R[-24]C)=FALSE,\"\",sqrt((((EXP(0.000155125*R[-24]C)-1)^2*RC[-6]^2)+((R[-24]C*EXP(0.00098485*"
       "R[-24]C)/137.88)^2*(Information!R78C5*0.00098485)^2)+((R[-24]C[-6]*R[-24]C*EXP(0.000155125*R[-24]C))^2*"
       "(Information!R78C6*0.000155125)^2))/(0.00098485*EXP(0.00098485*R[-24]C)/137.88-R[-24]C[-6]*0.000155125*"
       "EXP(0.000155125*R[-24]C))^2))"},
      {"ElementSummary", 35, 46,
       "=IF(ISERROR(INT(100*(1-ABS((RC[-4]-RC[-3])/AVERAGE(RC[-4]:RC[-3]))))&\"%\")=TRUE,\"\","
       "INT(100*(1-ABS((RC[-4]-RC[-3])/AVERAGE(RC[-4]:RC[-3]))))&\"%\")"},
  });
  sheet::Sheet& es = sheetNamed("ElementSummary");
  EXPECT_EQ(es.value(33, 35), Variant("Ratio"));
  EXPECT_EQ(es.value(33, 41), Variant("Age (Ma)"));
  EXPECT_EQ(es.value(33, 44), Variant("Age (Ma)"));
  EXPECT_EQ(es.value(32, 41), Variant("207Pb/206Pb"));
  EXPECT_EQ(es.value(32, 45), Variant("238U/232Th"));
  EXPECT_EQ(es.value(33, 46), Variant("Concordance"));
  EXPECT_EQ(es.value(33, 47), Variant("Rho"));
  EXPECT_EQ(es.value(35, 45), Variant(1.0));  // chart flag
  EXPECT_EQ(es.value(57, 41), Variant("1sigma"));

  // Ratios the calibration titled not calibrated (a run gone on without an
  // isotope standard; 207Pb/206Pb kept raw for want of a reference value):
  // their headings, their ages' and the sigmas' of both say so; a ratio
  // calibrated against another material keeps plain headings.
  sheet::Sheet& calc = sheetNamed("Calculation");
  const int titleRow = static_cast<int>(variantNumber(run().CalcDriftRow)) - 1;
  calc.setValue(titleRow, 35, Variant("Raw ratio"));
  calc.setValue(titleRow, 36, Variant("Ratio vs NIST-612"));
  for (int c = 37; c <= 39; ++c) calc.setValue(titleRow, c, Variant("Ratio not calibrated (as measured)"));
  run().ExcelBook->application().calculate();
  EXPECT_EQ(es.value(33, 35), Variant("Raw ratio"));
  EXPECT_EQ(es.value(33, 41), Variant("Age (Ma) not calibrated (as measured)"));
  EXPECT_EQ(es.value(57, 35), Variant("1sigma not calibrated (as measured)"));
  EXPECT_EQ(es.value(57, 41), Variant("1sigma not calibrated (as measured)"));
  EXPECT_EQ(es.value(33, 36), Variant("Ratio vs NIST-612"));
  EXPECT_EQ(es.value(33, 42), Variant("Age (Ma)"));
  EXPECT_EQ(es.value(57, 42), Variant("1sigma"));
  for (int c = 37; c <= 39; ++c) {
    EXPECT_EQ(es.value(33, c), Variant("Ratio not calibrated (as measured)")) << c;
    EXPECT_EQ(es.value(57, c), Variant("1sigma not calibrated (as measured)")) << c;
  }
  for (int c = 43; c <= 44; ++c) {
    EXPECT_EQ(es.value(33, c), Variant("Age (Ma) not calibrated (as measured)")) << c;
    EXPECT_EQ(es.value(57, c), Variant("1sigma not calibrated (as measured)")) << c;
  }
}

// Corrected ratios and absolute uncertainties written straight into the corrected block.
void setCorrected(int i, const std::vector<double>& ratios, double rel) {
  const RunState& rs = run();
  const int F = static_cast<int>(variantNumber(rs.CalcFirstRow));
  const int n = rs.IsotopeNum;
  sheet::Sheet& calc = sheetNamed("Calculation");
  for (std::size_t k = 0; k < ratios.size(); ++k) {
    calc.setValue(F + i - 1, n + 5 + static_cast<int>(k), ratios[k]);
    calc.setValue(F + i - 1, n + 10 + static_cast<int>(k), ratios[k] * rel);
  }
}

std::vector<double> concordantRatios(double t) {
  const double r68 = std::exp(1.55125e-4 * t) - 1, r75 = std::exp(9.8485e-4 * t) - 1;
  return {r75 / r68 / 137.88, r75, r68, std::exp(4.9475e-5 * t) - 1, 2.5};
}

TEST(CalculateUThPbAges, AgesUncertaintiesAndConcordanceFromTheDecayEquations) {
  ratioRun(ProDataType::LaserIsotopeAge, channels(3), kUPbLabels, std::vector<RatioAnalysis>(5, {"S", {}}));
  RunState& rs = run();
  rs.AnalysisTable(3).standardKind = StandardKind::Element;
  setCorrected(1, concordantRatios(1062.4), 0.01);
  // 207Pb/235U age 500 Ma, 206Pb/238U age 450 Ma.
  setCorrected(2, {0.06, std::exp(9.8485e-4 * 500) - 1, std::exp(1.55125e-4 * 450) - 1, 0.02, 3}, 0.02);
  setCorrected(3, concordantRatios(337.13), 0.01);
  setCorrected(4, {-0.05, 0, 0.1, 0.02, 3}, 0.01);
  sheetNamed("Calculation").setValue(static_cast<int>(variantNumber(rs.CalcFirstRow)) + 3, 3 + 5 + 2,
                                     Variant(sheet::ErrorCode::Div0));  // 206Pb/238U
  setCorrected(5, concordantRatios(4.4), 0.03);
  CalculateUThPbAges();

  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int U = static_cast<int>(variantNumber(rs.SummaryUncertRow));
  const int n = 3, D = 8;
  sheet::Sheet& es = sheetNamed("ElementSummary");
  sheet::Sheet& info = sheetNamed("Information");
  const double e5 = info.value(78, 5).number(), e8 = info.value(78, 6).number();
  ASSERT_GT(e5, 0);
  ASSERT_GT(e8, 0);

  for (int i : {1, 2, 3, 5}) {
    SCOPED_TRACE(i);
    // The workbook's ages against the decay equations of the workbook's own ratios.
    const double r75 = value("ElementSummary", V + i - 1, n + 6);
    const double r68 = value("ElementSummary", V + i - 1, n + 7);
    const double r82 = value("ElementSummary", V + i - 1, n + 8);
    const double t75 = std::log1p(r75) / 9.8485e-4, t68 = std::log1p(r68) / 1.55125e-4;
    const double t82 = std::log1p(r82) / 4.9475e-5;
    EXPECT_NEAR(value("ElementSummary", V + i - 1, D + 7) / t75, 1.0, 1e-9);
    EXPECT_NEAR(value("ElementSummary", V + i - 1, D + 8) / t68, 1.0, 1e-9);
    EXPECT_NEAR(value("ElementSummary", V + i - 1, D + 9) / t82, 1.0, 1e-9);
    // Uncertainty of the 206Pb/238U age.
    const double s68 = value("ElementSummary", U + i - 1, n + 7);
    const double st68 = t68 * std::sqrt(std::pow(s68 / ((1 + r68) * std::log(1 + r68)), 2) + e8 * e8);
    EXPECT_NEAR(value("ElementSummary", U + i - 1, D + 8) / st68, 1.0, 1e-9);
    // The 207Pb/206Pb age and its propagated uncertainty.
    const double r76 = value("ElementSummary", V + i - 1, n + 5);
    const double s76 = value("ElementSummary", U + i - 1, n + 5);
    const double t = value("ElementSummary", V + i - 1, D + 6);
    EXPECT_NEAR(Pb76ModelRatio(t), r76, 1e-9);
    const double l5 = 0.00098485, l8 = 0.000155125;
    const double num = std::pow(std::exp(l8 * t) - 1, 2) * s76 * s76 +
                       std::pow(t * std::exp(l5 * t) / 137.88, 2) * std::pow(e5 * l5, 2) +
                       std::pow(r76 * t * std::exp(l8 * t), 2) * std::pow(e8 * l8, 2);
    const double den = l5 * std::exp(l5 * t) / 137.88 - r76 * l8 * std::exp(l8 * t);
    EXPECT_NEAR(value("ElementSummary", U + i - 1, D + 6) / std::sqrt(num / (den * den)), 1.0, 1e-9);
  }
  EXPECT_NEAR(value("ElementSummary", V, D + 8), 1062.4, 1e-6);
  EXPECT_EQ(es.value(V, D + 11), Variant("100%"));
  EXPECT_EQ(es.value(V + 1, D + 11), Variant("89%"));
  // Marks: the element standard.
  EXPECT_EQ(es.value(13, D + 6), Variant(1.0));

  // Analysis 4: negative, zero and error ratios stay empty, never 0.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(es.value(14, n + 5 + k), Variant("")) << k;
    EXPECT_EQ(es.value(V + 3, n + 5 + k), Variant("")) << k;
    EXPECT_EQ(es.value(U + 3, n + 5 + k), Variant("")) << k;
  }
  EXPECT_TRUE(variantIsBlank(es.value(V + 3, D + 6)));  // no 207Pb/206Pb age: an empty cell
  EXPECT_EQ(es.value(V + 3, D + 7), Variant(""));
  EXPECT_EQ(es.value(U + 3, D + 7), Variant(""));
  EXPECT_EQ(es.value(V + 3, D + 11), Variant(""));

  // Hiding the element standards: analysis 3 leaves the results, also once the
  // run is marked "Reported" (a report changes no use flag).
  es.setValue(1, D + 6, 1);
  EXPECT_EQ(es.value(V + 2, D + 5), Variant(""));
  EXPECT_EQ(es.value(V + 2, n + 7), Variant(""));
  EXPECT_EQ(es.value(U + 2, n + 7), Variant(""));
  EXPECT_EQ(es.value(V + 2, D + 8), Variant(""));
  EXPECT_EQ(es.value(V + 2, D + 11), Variant(""));
  info.setValue(17, 6, Variant("Reported"));
  EXPECT_EQ(es.value(V + 2, D + 5), Variant(""));
  EXPECT_EQ(es.value(V + 2, D + 8), Variant(""));
  es.setValue(1, D + 6, Variant());
  EXPECT_NEAR(value("ElementSummary", V + 2, D + 8), 337.13, 1e-6);
  // A cleared chart flag hides any analysis.
  info.setValue(17, 6, Variant());
  es.setValue(V, D + 10, Variant());
  EXPECT_TRUE(es.value(V, D + 5).isEmpty() || es.value(V, D + 5) == Variant(0.0));
  EXPECT_EQ(es.value(V, n + 7), Variant(""));
}

}  // namespace
}  // namespace peltrix::results
