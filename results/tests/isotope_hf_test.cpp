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

// The results of row r (analysis r - 2) against their direct computation from
// the ratios in columns E to H and the age in column R.
void expectResultsOfRow(int r) {
  sheet::Sheet& rep = sheetNamed("Report");
  const double hf = rep.value(r, 5).number(), sHf = rep.value(r, 6).number();
  const double lu = rep.value(r, 7).number(), sLu = rep.value(r, 8).number();
  const double t = rep.value(r, 18).number();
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
  const double fDm = -0.8099999;  // -0.65 - 0.16 as written into the formula
  EXPECT_NEAR(value("Report", r, 24), tdm1 - (tdm1 - t) * ((-0.65 - f) / fDm), 1e-6);
}

// The evolution rows below the analyses (b = N + 4): the depleted mantle today
// and at the age of its point, the crust line ending on it.
void expectEvolutionRows(int b) {
  const double t = value("Report", b + 4, 6);
  const double g = std::exp(kLambda * t * 1e6) - 1;
  EXPECT_NEAR(value("Report", b + 3, 9), (kDmHf / kChurHf - 1) * 1e4, 1e-9);
  EXPECT_NEAR(value("Report", b + 3, 10), value("Report", b + 3, 9), 1e-12);
  EXPECT_NEAR(value("Report", b + 4, 8), kDmHf - kDmLu * g, 1e-12);
  EXPECT_NEAR(value("Report", b + 4, 10), ((kDmHf - kDmLu * g) / (kChurHf - kChurLu * g) - 1) * 1e4, 1e-9);
  EXPECT_NEAR(value("Report", b + 5, 8), kDmHf - kDmLu * g + 0.015 * g, 1e-12);
  EXPECT_NEAR(value("Report", b + 5, 9), ((kDmHf - kDmLu * g + 0.015 * g) / kChurHf - 1) * 1e4, 1e-9);
  EXPECT_NEAR(value("Report", b + 6, 6), t, 1e-12);
  EXPECT_NEAR(value("Report", b + 6, 10), value("Report", b + 4, 10), 1e-12);
  // The labels stand in the middle of each line.
  EXPECT_NEAR(value("Report", b + 3, 13), t / 2, 1e-12);
  EXPECT_NEAR(value("Report", b + 4, 14), (value("Report", b + 5, 10) + value("Report", b + 6, 10)) / 2, 1e-9);
}

// Ten analyses: every row of the results and the evolution rows below them
// (b = 14) as a direct computation gives them, with the ages still 0 and
// typed, the DM point moved, and the mirror row following the analysis on show.
TEST(AddHfIsotopeColumns, TenAnalysesComputeTheirResults) {
  hfRun(10);
  for (int i = 1; i <= 10; ++i) ratios(i, 0.28200 + 0.00005 * i, 0.000012 + 0.000001 * i, 0.0003 * i, 0.00001 * i);
  sheet::Sheet& rep = sheetNamed("Report");
  addHfColumns(rep);
  sheetNamed("Information").setValue(79, 4, 1);
  EXPECT_EQ(rep.value(1, 20), Variant("1σ"));
  EXPECT_EQ(rep.value(1, 22), Variant("1σ"));
  for (int r = 3; r <= 12; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rep.value(r, 18), Variant(0.0));
    expectResultsOfRow(r);
  }
  EXPECT_TRUE(rep.value(13, 19).isEmpty()) << "no row beyond the analyses";
  for (int r = 3; r <= 12; ++r) rep.setValue(r, 18, 100.0 * r);
  for (int r = 3; r <= 12; ++r) {
    SCOPED_TRACE(r);
    expectResultsOfRow(r);
  }
  const int b = 14;
  EXPECT_EQ(rep.value(b + 4, 6), Variant(2700.0));
  expectEvolutionRows(b);
  rep.setValue(b + 4, 6, 1500.0);
  expectEvolutionRows(b);
  // The mirror row shows the analysis on show (Information C80), columns A to Y.
  sheetNamed("Information").setValue(80, 3, 7);
  for (int c : {5, 8, 21, 25}) EXPECT_EQ(rep.value(b + 8, c), rep.value(9, c)) << c;
  EXPECT_TRUE(rep.value(b + 8, 26).isEmpty());
  EXPECT_EQ(rep.value(1, 18), Variant("Age (Ma)"));
  EXPECT_EQ(rep.value(1, 19), Variant("εHf(0)"));
  EXPECT_EQ(rep.value(1, 23), Variant("TDM1"));
  EXPECT_EQ(rep.value(b + 3, 5), Variant("DM"));
  EXPECT_EQ(rep.value(b + 4, 12), Variant("BCC"));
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

  rep.setValue(4, 18, 337.13);
  rep.setValue(5, 18, 608.53);
  for (int r = 4; r <= 5; ++r) {
    SCOPED_TRACE(r);
    expectResultsOfRow(r);
  }
  expectEvolutionRows(7);
  // Mirror row of the active analysis.
  sheetNamed("Information").setValue(80, 3, 2);
  EXPECT_NEAR(value("Report", 7 + 8, 5), 0.282482, 1e-15);
  // "Calculation" shows "ElementSummary" column Q of each analysis in the first
  // column right of everything else in that sheet.
  sheet::Sheet& summary = sheetNamed("ElementSummary");
  for (int i = 1; i <= 3; ++i) summary.setValue(10 + i, 17, 100.0 + i);
  sheet::Sheet& calc = sheetNamed("Calculation");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(calc.value(3 + i, calcLastCol + 1), Variant(100.0 + i)) << i;
  EXPECT_FALSE(calc.hasFormula(2, calcLastCol + 1));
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
