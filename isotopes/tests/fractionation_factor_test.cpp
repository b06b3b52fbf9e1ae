// Standard-derived fractionation factors and interference ratios written as numbers.
#include <gtest/gtest.h>

#include "frame/run_geometry.h"
#include "isotopes/isotope_calibration.h"
#include "results/tests/isotope_fixture.h"

namespace peltrix::isotopes {
namespace {

using namespace isotope_testing;

// Sr run, N = 6, n = 4, E = 3: the standard SRM987 at analyses 1, 3, 5; its
// analyte FF in column 15 (n + 2E + 5), its interference ratio in column 17.
void srRun() {
  ratioRun(ProDataType::SrIsoRatio, {"Rb85", "Sr86", "Sr87", "Sr88"}, {"87Sr/86Sr", "87Rb/86Sr", "88Sr/86Sr"},
           {{"SRM987", {}}, {"S", {}}, {"SRM987", {}}, {"S", {}}, {"SRM987", {}}, {"S", {}}});
  // The material carries Rb: its 85Rb/86Sr (the run's third ratio) in the
  // isotope reference table.
  sheet::Sheet& rv = sheetNamed("R.V.");
  rv.setValue(120, 3, Variant("SRM987_Ref"));
  rv.setValue(120, 7, Variant(0.5));
  sheet::Sheet& calc = sheetNamed("Calculation");
  for (int a = 1; a <= 6; ++a) {
    const bool std = a % 2 == 1;
    calc.setValue(a + 3, 15, std ? Variant(1.0 + 0.1 * a) : Variant(""));
    calc.setValue(a + 3, 17, std ? Variant(0.38 + 0.001 * a) : Variant(""));
  }
}

// The Sr run's two fractionation-factor columns, the standard SRM987 in force and the fit of its factors.
StandardFactorInputs srFactors(int fitMode) {
  return {frame::runGeometry(), 2, ProDataType::SrIsoRatio, fitMode, "SRM987"};
}

TEST(IsotopicFractionFactorExtCal, AverageOrLinearFitOfTheStandard) {
  srRun();
  sheet::Workbook& book = *run().ExcelBook;
  // Target column 4n + E + F + 6 = 27.
  IsotopicFractionFactorExtCal(book, srFactors(3), 0, 0);
  for (int a = 1; a <= 6; ++a) EXPECT_NEAR(value("Calculation", a + 3, 27), 1.3, 1e-12) << a;
  IsotopicFractionFactorExtCal(book, srFactors(0), 0, 0);  // no fit chosen yet: linear fit
  for (int a = 1; a <= 6; ++a) EXPECT_NEAR(value("Calculation", a + 3, 27), 1.0 + 0.1 * a, 1e-12) << a;
}

TEST(CalculateRbReRatioBySTD, FollowsTheFitOfK52) {
  srRun();
  sheet::Sheet& info = sheetNamed("Information");
  sheet::Sheet& calc = sheetNamed("Calculation");
  // Target column 4n + E + F + 1 = 22.
  info.setValue(52, 11, 1);
  CalculateRbReRatioBySTD(*run().ExcelBook, srFactors(0));
  EXPECT_EQ(info.value(52, 4), Variant("SRM987"));
  EXPECT_TRUE(calc.value(4, 22).isEmpty());
  info.setValue(52, 11, 3);
  CalculateRbReRatioBySTD(*run().ExcelBook, srFactors(0));
  for (int a = 1; a <= 6; ++a) EXPECT_NEAR(value("Calculation", a + 3, 22), 0.383, 1e-12);
  info.setValue(52, 11, 2);
  CalculateRbReRatioBySTD(*run().ExcelBook, srFactors(0));
  for (int a = 1; a <= 6; ++a) EXPECT_NEAR(value("Calculation", a + 3, 22), 0.38 + 0.001 * a, 1e-12);
  // A single analysis of the standard: the fit fails and leaves the cells as they were.
  for (int a : {3, 5}) calc.setValue(a + 3, 17, Variant(""));
  CalculateRbReRatioBySTD(*run().ExcelBook, srFactors(0));
  EXPECT_NEAR(value("Calculation", 9, 22), 0.386, 1e-12);
}

// A material without the interfering element (no 85Rb/86Sr in the reference
// table) gives neither the Rb ratio nor the Rb factor: the columns it would
// fill are emptied, so that the analyses take the natural ratio and the Sr
// factor; it is not recorded as the interference material. A typed factor
// ("M") stays.
TEST(CalculateRbReRatioBySTD, NothingFromAMaterialWithoutRb) {
  srRun();
  sheetNamed("R.V.").setValue(120, 7, Variant());
  sheet::Sheet& info = sheetNamed("Information");
  sheet::Sheet& calc = sheetNamed("Calculation");
  EXPECT_FALSE(CarriesInterferingElement(&sheetNamed("R.V."), ProDataType::SrIsoRatio, "SRM987"));
  for (int a = 1; a <= 6; ++a) {
    calc.setValue(a + 3, 22, Variant(0.5));
    calc.setValue(a + 3, 28, Variant(-2.0));
  }
  info.setValue(52, 11, 3);
  CalculateRbReRatioBySTD(*run().ExcelBook, srFactors(0));
  EXPECT_TRUE(info.value(52, 4).isEmpty());
  for (int a = 1; a <= 6; ++a) EXPECT_TRUE(calc.value(a + 3, 22).isEmpty()) << a;
  info.setValue(52, 6, Variant("M"));
  IsotopicFractionFactorExtCal(*run().ExcelBook, srFactors(0), 1, 1);  // target 4n + E + F + 7 = 28
  for (int a = 1; a <= 6; ++a) EXPECT_EQ(calc.value(a + 3, 28), Variant(-2.0)) << a;
  info.setValue(52, 6, Variant("CF"));
  IsotopicFractionFactorExtCal(*run().ExcelBook, srFactors(0), 1, 1);
  for (int a = 1; a <= 6; ++a) EXPECT_TRUE(calc.value(a + 3, 28).isEmpty()) << a;
}

}  // namespace
}  // namespace peltrix::isotopes
