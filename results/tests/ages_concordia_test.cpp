// The concordia block of "R.V.": grid, cut beyond the data, ticks, cross and ellipse.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/run_geometry.h"
#include "results/concordia.h"
#include "results/tests/isotope_fixture.h"
#include "results/uthpb_ages.h"

namespace peltrix::results {
namespace {

using namespace isotope_testing;

// A run with 3 analyses whose block-1 207Pb/235U maximum is `maxX`; uncertainties in block 2.
void concordiaRun(double maxX) {
  ratioRun(ProDataType::LaserIsotopeAge, {"Pb206", "Pb207", "U238"},
           {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"},
           std::vector<RatioAnalysis>(3, {"S", {}}));
  const frame::RunGeometry g = frame::runGeometry();
  const int V = g.summaryValueRow, U = g.summaryUncertRow;
  sheet::Sheet& es = sheetNamed("ElementSummary");
  const double xs[] = {1.85, maxX, 0.8}, ys[] = {0.179, 0.6, 0.1};
  for (int i = 0; i < 3; ++i) {
    es.setValue(V + i, 9, xs[i]);
    es.setValue(V + i, 10, ys[i]);
    es.setValue(U + i, 9, 0.02 * xs[i]);
    es.setValue(U + i, 10, 0.01 * ys[i]);
  }
  sheetNamed("Information").setValue(80, 3, 1);
  sheetNamed("Information").setValue(80, 4, Variant("A1"));
}

// The curve of the run's geometry.
void buildConcordiaCurve() { BuildConcordiaCurve(*run().ExcelBook, frame::runGeometry()); }

TEST(BuildConcordiaCurve, GridOnTheDecayEquationsCutBeyondTheData) {
  concordiaRun(20.0);
  buildConcordiaCurve();
  sheet::Sheet& rv = sheetNamed("R.V.");
  // Grid ages: 0..10 by 1, ..100 by 10, ..4800 by 100.
  EXPECT_EQ(rv.value(209, 1), Variant(10.0));
  EXPECT_EQ(rv.value(218, 1), Variant(100.0));
  EXPECT_EQ(rv.value(219, 1), Variant(200.0));
  EXPECT_EQ(rv.value(265, 1), Variant(4800.0));
  int cut = 0;
  for (int r = 200; r <= 265; ++r) {
    const double t = rv.value(r, 1).number();
    const double x = rv.value(r, 2).number(), y = rv.value(r, 3).number();
    if (t <= 3100) {
      EXPECT_NEAR(x, std::exp(9.8485e-4 * t) - 1, 1e-12) << t;
      EXPECT_NEAR(y, std::exp(1.55125e-4 * t) - 1, 1e-12) << t;
    } else {
      if (cut == 0) cut = r;
      EXPECT_NEAR(x, std::exp(9.8485e-4 * 3100) - 1, 1e-12) << t;
      EXPECT_NEAR(y, std::exp(1.55125e-4 * 3100) - 1, 1e-12) << t;
    }
  }
  EXPECT_EQ(rv.value(cut, 1), Variant(3200.0));
  // Window and ticks: 0 to 3100 Ma, ticks every 310 Ma on the curve.
  EXPECT_EQ(rv.value(199, 5), Variant(0.0));
  EXPECT_EQ(rv.value(199, 6), Variant(3100.0));
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(rv.value(199 + k, 4), Variant(310.0 * k));
    if (k > 0) {
      EXPECT_NEAR(rv.value(199 + k, 5).number(), std::exp(9.8485e-4 * 310 * k) - 1, 1e-12);
    }
  }
}

TEST(BuildConcordiaCurve, CrossAndEllipseOfTheActiveAnalysisFromItsUncertaintiesAndRho) {
  concordiaRun(5.0);
  buildConcordiaCurve();
  sheet::Sheet& rv = sheetNamed("R.V.");
  const double x0 = 1.85, y0 = 0.179, sx = 0.037, sy = 0.00179;
  EXPECT_NEAR(rv.value(200, 12).number(), x0, 1e-12);
  EXPECT_NEAR(rv.value(200, 13).number(), y0 - sy, 1e-12);
  EXPECT_NEAR(rv.value(201, 13).number(), y0 + sy, 1e-12);
  EXPECT_NEAR(rv.value(203, 12).number(), x0 - sx, 1e-12);
  EXPECT_NEAR(rv.value(204, 12).number(), x0 + sx, 1e-12);
  EXPECT_NEAR(rv.value(203, 13).number(), y0, 1e-12);
  EXPECT_TRUE(variantIsBlank(rv.value(202, 12)));
  EXPECT_EQ(rv.value(199, 12), Variant("A1"));

  // No error correlation yet: an axis-parallel ellipse.
  for (int r : {403, 420, 475}) {
    const double a = rv.value(r, 2).number() * M_PI / 180;
    EXPECT_NEAR(rv.value(r, 4).number(), x0 + sx * std::sin(a), 1e-12);
    EXPECT_NEAR(rv.value(r, 5).number(), y0 + sy * std::cos(a), 1e-12);
  }
  EXPECT_EQ(rv.value(475, 2), Variant(365.0));
  // With the error correlation of the analysis (block 1, column DataColNum + 12) the
  // ellipse points have that correlation: x, y = sx sin a, sy (rho sin a + sqrt(1-rho^2) cos a).
  sheetNamed("ElementSummary").setValue(frame::runGeometry().summaryValueRow, 8 + 12, 0.8);
  double sxx = 0, syy = 0, sxy = 0;
  for (int r = 403; r <= 474; ++r) {  // 72 points, one full turn
    const double dx = rv.value(r, 4).number() - x0, dy = rv.value(r, 5).number() - y0;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  EXPECT_NEAR(sxy / std::sqrt(sxx * syy), 0.8, 1e-9);
  EXPECT_NEAR(std::sqrt(2 * sxx / 72), sx, 1e-9);
  EXPECT_NEAR(std::sqrt(2 * syy / 72), sy, 1e-9);
  // Switching the active analysis moves cross and ellipse without rewriting the block.
  sheetNamed("Information").setValue(80, 3, 3);
  EXPECT_NEAR(rv.value(399, 4).number(), 0.8, 1e-12);
  EXPECT_NEAR(rv.value(200, 12).number(), 0.8, 1e-12);
}

TEST(BuildConcordiaCurve, FormulaTexts) {
  concordiaRun(20.0);
  buildConcordiaCurve();
  // 3 analyses: block 1 from row 18, block 2 from row 25; 207Pb/235U in column 9.
  expectFormulas({
      {"R.V.", 200, 1, "=R[-1]C+if(R[-1]C<10,1, if(R[-1]C<100,10,if(R[-1]C<4800,100,0)))"},
      {"R.V.", 230, 2,
       "=IF((Exp(0.00098485*RC1)-1)<Max(ElementSummary!R18C9:R21C9)+IF(RC1>1000,1,0.5),(Exp(0.00098485*RC1)-1),"
       "R[-1]C)"},
      {"R.V.", 230, 3,
       "=IF((Exp(0.00098485*RC1)-1)<Max(ElementSummary!R18C9:R21C9)+IF(RC1>1000,1,0.5),(Exp(0.000155125*RC1)-1),"
       "R[-1]C)"},
      {"R.V.", 200, 8, "=IF(RC2<R198C5,IF(RC2<>R[-1]C2,1,0),0)"},
      {"R.V.", 205, 4, "=INT((R199C6-R199C5)/100)*10+R[-1]C"},
      {"R.V.", 201, 13, "=INDEX(ElementSummary!R18C10:R21C10,R199C13)+INDEX(ElementSummary!R25C10:R28C10,R199C13)"},
      {"R.V.", 400, 4, "=INDEX(ElementSummary!R25C9:R28C9,R199C13)"},
      {"R.V.", 200, 15, "=INDEX(Report!R1001C[-10]:R1500C[-10],R.V.!R199C13)"},
      {"R.V.", 440, 4, "=R399C4+R400C*SIN(RC[-2]*PI()/180)"},
  });
  EXPECT_EQ(sheetNamed("R.V.").value(197, 4), Variant("Min"));
  EXPECT_EQ(sheetNamed("R.V.").value(199, 10), Variant("Max"));
}

}  // namespace
}  // namespace peltrix::results
