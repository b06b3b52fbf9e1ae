// εHf(0), εHf(t), TDM1, TDM2 and fLu/Hf on "Report", against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "results/run_bridge.h"
#include "frame/run_geometry.h"
#include "results/calibrated_report.h"
#include "results/hf_isotopes.h"
#include "results/tests/isotope_fixture.h"

namespace peltrix::results {
namespace {

using namespace isotope_testing;

// Constants of the εHf columns: λ(176Lu) per year, CHUR and depleted mantle.
constexpr double kLambda = 1.867e-11, kChurHf = 0.282772, kChurLu = 0.0332, kDmHf = 0.28325, kDmLu = 0.0384;

void hfRun(int N) {
  ratioRun(ProDataType::HfIsoRatio, {"Yb171", "Lu175", "Hf177", "Hf178"}, {"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"},
           std::vector<RatioAnalysis>(static_cast<std::size_t>(N), {"S", {}}));
}

// The columns written by the step itself, on the run's geometry.
void addHfColumns(sheet::Sheet& report) {
  AddHfIsotopeColumns(report, &sheetNamed("Calculation"), frame::runGeometry());
}

void ratios(int i, double hf, double sHf, double lu, double sLu) {
  sheet::Sheet& rep = sheetNamed("Report");
  rep.setValue(i + 2, 5, hf);
  rep.setValue(i + 2, 6, sHf);
  rep.setValue(i + 2, 7, lu);
  rep.setValue(i + 2, 8, sLu);
}

TEST(AddHfIsotopeColumns, FormulaTextsOfTheTenAnalysisLayout) {
  hfRun(10);
  sheet::Sheet& rep = sheetNamed("Report");
  addHfColumns(rep);
  expectFormulas({
      {"Report", 1, 20, "=Information!R79C4 & \"σ\""},
      {"Report", 3, 19, "=(RC5/0.282772-1)*10000"},
      {"Report", 12, 20, "=10000*SQRT((5.127806E-05)^2+(RC6/RC5)^2)*RC5/0.282772"},
      {"Report", 3, 21,
       "=((RC5-RC7*(EXP(1.867E-11*RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1))-1)*10000"},
      {"Report", 3, 22,
       "=sqrt(((RC6+RC8*(EXP(1.867E-11*RC18*10^6)-1))/(RC5-RC7*(EXP(1.867E-11*RC18*10^6)-1)))^2+((1.45E-05+0.0001*"
       "(EXP(1.867E-11*RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1)))^2)*(RC5-RC7*(EXP(1.867E-11*"
       "RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1))*10000"},
      {"Report", 3, 23, "=1/1.867E-11*LN(1+(RC5-0.28325)/(RC7-0.0384))/10^6"},
      {"Report", 3, 24, "=RC23-(RC23-RC18)*((-0.65-RC25)/(-0.8099999))"},
      {"Report", 3, 25, "=RC7/0.0332-1"},
      {"Report", 17, 9, "=(Report!R17C8/0.282772-1)*10000"},
      {"Report", 17, 10, "=Report!R17C9"},
      {"Report", 18, 8, "=0.28325-0.0384*(EXP(0.00000000001867*Report!R18C6*10^6)-1)"},
      {"Report", 18, 10,
       "=((Report!R17C8-Report!R17C7*(EXP(0.00000000001867*Report!R18C6*10^6)-1))/(0.282772-0.0332*"
       "(EXP(0.00000000001867*Report!R18C6*10^6)-1))-1)*10000"},
      {"Report", 19, 8, "=Report!R18C8+0.015*(EXP(0.00000000001867*R18C6*10^6)-1)"},
      {"Report", 20, 6, "=Report!R18C6"},
      {"Report", 20, 10, "=Report!R18C10"},
      {"Report", 18, 14, "=AVERAGE(R19C10:R20C10)"},
      {"Report", 22, 25, "=INDEX(Report!R3C:R14C,Information!R80C3,0)"},
  });
  EXPECT_EQ(rep.value(1, 18), Variant("Age (Ma)"));
  EXPECT_EQ(rep.value(1, 19), Variant("εHf(0)"));
  EXPECT_EQ(rep.value(1, 23), Variant("TDM1"));
  EXPECT_EQ(rep.value(3, 18), Variant(0.0));
  EXPECT_EQ(rep.value(18, 6), Variant(2700.0));
  EXPECT_EQ(rep.value(17, 5), Variant("DM"));
  EXPECT_EQ(rep.value(18, 12), Variant("BCC"));
  EXPECT_EQ(rep.scrollArea(), "A1:Z14");
  ASSERT_EQ(rep.decor().conditionalFormats.size(), 1u);
  EXPECT_EQ(rep.decor().conditionalFormats[0].interiorColor, 6);
}

TEST(AddHfIsotopeColumns, EpsilonHfAndModelAgesAgainstHandComputation) {
  hfRun(3);
  ratios(1, 0.282772, 0.00002, 0.0332, 0.0002);     // CHUR itself
  ratios(2, 0.282482, 0.000016, 0.0008, 0.00001);   // Plesovice-like zircon
  ratios(3, 0.282000, 0.000014, 0.00025, 0.000005); // GJ-1-like zircon
  sheet::Sheet& rep = sheetNamed("Report");
  const int calcLastCol = sheetNamed("Calculation").usedRange().col2;
  addHfColumns(rep);
  sheetNamed("Information").setValue(79, 4, 2);
  EXPECT_EQ(rep.value(1, 20), Variant("2σ"));

  EXPECT_NEAR(value("Report", 3, 19), 0.0, 1e-12);
  rep.setValue(3, 18, 1000.0);
  EXPECT_NEAR(value("Report", 3, 21), 0.0, 1e-9);  // CHUR stays on CHUR at every age
  EXPECT_NEAR(value("Report", 3, 25), 0.0, 1e-12);

  const double ages[] = {0, 337.13, 608.53};
  rep.setValue(4, 18, ages[1]);
  rep.setValue(5, 18, ages[2]);
  for (int i = 2; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int r = i + 2;
    const double hf = rep.value(r, 5).number(), sHf = rep.value(r, 6).number();
    const double lu = rep.value(r, 7).number(), sLu = rep.value(r, 8).number();
    const double t = ages[i - 1];
    const double g = std::exp(kLambda * t * 1e6) - 1;
    EXPECT_NEAR(value("Report", r, 19), (hf / kChurHf - 1) * 1e4, 1e-9);
    const double relChur = 0.0000145 / 0.282772;
    EXPECT_NEAR(value("Report", r, 20), 1e4 * std::sqrt(relChur * relChur + std::pow(sHf / hf, 2)) * hf / kChurHf,
                1e-6);
    const double init = hf - lu * g, chur = kChurHf - kChurLu * g;
    EXPECT_NEAR(value("Report", r, 21), (init / chur - 1) * 1e4, 1e-9);
    const double sInit = sHf + sLu * g, sChur = 0.0000145 + 0.0001 * g;
    EXPECT_NEAR(value("Report", r, 22),
                std::sqrt(std::pow(sInit / init, 2) + std::pow(sChur / chur, 2)) * init / chur * 1e4, 1e-9);
    const double tdm1 = std::log(1 + (hf - kDmHf) / (lu - kDmLu)) / kLambda / 1e6;
    EXPECT_NEAR(value("Report", r, 23), tdm1, 1e-6);
    const double f = lu / kChurLu - 1;
    EXPECT_NEAR(value("Report", r, 25), f, 1e-12);
    const double fDm = -0.8099999;  // as written into the formula
    EXPECT_NEAR(value("Report", r, 24), tdm1 - (tdm1 - t) * ((-0.65 - f) / fDm), 1e-6);
  }

  // Evolution rows (b = 7): DM today, DM at 2700 Ma, crust line ending on it.
  const int b = 7;
  EXPECT_NEAR(value("Report", b + 3, 9), (kDmHf / kChurHf - 1) * 1e4, 1e-9);
  const double g27 = std::exp(kLambda * 2700e6) - 1;
  EXPECT_NEAR(value("Report", b + 4, 8), kDmHf - kDmLu * g27, 1e-12);
  EXPECT_NEAR(value("Report", b + 4, 10), ((kDmHf - kDmLu * g27) / (kChurHf - kChurLu * g27) - 1) * 1e4, 1e-9);
  EXPECT_NEAR(value("Report", b + 5, 8), kDmHf - kDmLu * g27 + 0.015 * g27, 1e-12);
  EXPECT_NEAR(value("Report", b + 6, 10), value("Report", b + 4, 10), 1e-12);
  // Mirror row of the active analysis.
  sheetNamed("Information").setValue(80, 3, 2);
  EXPECT_NEAR(value("Report", b + 8, 5), 0.282482, 1e-15);
  // The "Calculation" link column lies right of everything else in that sheet.
  sheet::Sheet& calc = sheetNamed("Calculation");
  bool found = false;
  for (int c = 1; c <= calc.usedRange().col2; ++c)
    if (calc.hasFormula(4, c) && calc.formula(4, c) == engineText("Calculation", 4, c, "=ElementSummary!R[7]C17")) {
      found = true;
      EXPECT_EQ(c, calcLastCol + 1);
      EXPECT_FALSE(calc.hasFormula(2, c));
    }
  EXPECT_TRUE(found);
}

TEST(AddHfIsotopeColumns, PartOfTheReportOfAnHfRun) {
  hfRun(1);
  CalibratedReportInputs in;
  in.geometry = frame::runGeometry();
  in.laser = true;
  in.isotopeRatioRun = true;
  in.calculationType = ProDataType::HfIsoRatio;
  in.uncertaintyScale = "1000000";  // the relative errors of an Hf run in ppm
  BuildCalibratedReport(*run().ExcelBook, in);
  EXPECT_EQ(sheetNamed("Report").scrollArea(), "A1:Z5");
  EXPECT_EQ(sheetNamed("Report").formula(3, 19), engineText("Report", 3, 19, "=(RC5/0.282772-1)*10000"));
}

}  // namespace
}  // namespace peltrix::results
