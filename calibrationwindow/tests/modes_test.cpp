// The calibration modes of one element: "Simple Linear Fit" writes SLOPE and
// INTERCEPT over the pairs in use, "Content-weighted" gives back the formulas
// the sheet was built with, "Experiential Correct" stores constants (the full
// values unless the analyst typed one; a typed text that is no number is
// refused), "No Calibration" slope 1 and intercept 0.
#include <cmath>

#include "calibration/run_bridge.h"
#include "calibration/element_choices.h"
#include "calibrationwindow/detail.h"
#include "frame/formula_text.h"
#include "sheet/numfmt.h"
#include "calibrationwindow/tests/window_fixture.h"

namespace peltrix::calibrationwindow::testing {
namespace {

class Modes : public CaliWindowTest {
 protected:
  long long slopeRow() const { return row(run().CaliSlopeRow); }
  long long interceptRow() const { return row(run().CaliInterceptRow); }
  double value(long long r, long long c) { return S("Calibration").value(static_cast<int>(r), static_cast<int>(c)).number(); }

  // Least squares through the pairs in use of column c, computed here.
  std::pair<double, double> leastSquares(long long c) {
    const long long M = row(run().CaliStdAnalysisNum);
    const long long o = 31 + 2 * (M + 2), g = 31 + 3 * (M + 2);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (long long i = 0; i < M; ++i) {
      const Value x = S("Calibration").value(static_cast<int>(o + i), static_cast<int>(c));
      const Value y = S("Calibration").value(static_cast<int>(g + i), static_cast<int>(c));
      if (!x.isNumber() || !y.isNumber()) continue;
      sx += x.number(), sy += y.number(), sxx += x.number() * x.number(), sxy += x.number() * y.number(), ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {slope, (sy - slope * sx) / n};
  }
};

TEST_F(Modes, SimpleLinearFitThenContentWeightedGivesBackTheBuiltFormulas) {
  buildLaser();
  const std::string builtSlope = formulaAt("Calibration", slopeRow(), 7);
  const std::string builtIntercept = formulaAt("Calibration", interceptRow(), 7);
  const double builtValue = value(slopeRow(), 7);
  open();
  pickElement("La139");
  C<ui::OptionButton>("SimpleLinearFit").userClick();

  const long long M = row(run().CaliStdAnalysisNum);
  const long long o = 31 + 2 * (M + 2), g = 31 + 3 * (M + 2);
  // The given and obtained values in use of column G.
  const std::string given = frame::areaR1C1(g, 7, g + M, 7), obtained = frame::areaR1C1(o, 7, o + M, 7);
  EXPECT_EQ(formulaAt("Calibration", slopeRow(), 7), canonical(frame::fx("=SLOPE({},{})", given, obtained)));
  EXPECT_EQ(formulaAt("Calibration", interceptRow(), 7), canonical(frame::fx("=INTERCEPT({},{})", given, obtained)));
  const auto [slope, intercept] = leastSquares(7);
  EXPECT_NEAR(value(slopeRow(), 7), slope, 1e-12 * std::abs(slope));
  EXPECT_NEAR(value(interceptRow(), 7), intercept, 1e-9 * std::abs(slope));
  // The boxes show the fit in four significant digits; the mode is applied and forgotten.
  EXPECT_EQ(C<ui::TextBox>("SlopeValue").text(), detail::boxText(Value(slope)));
  EXPECT_NEAR(std::stod(C<ui::TextBox>("SlopeValue").text()), slope, 5e-4 * std::abs(slope));
  EXPECT_TRUE(C<ui::OptionButton>("Noaction1").value());
  EXPECT_FALSE(C<ui::OptionButton>("SimpleLinearFit").value());

  C<ui::OptionButton>("NormalCal").userClick();
  EXPECT_EQ(formulaAt("Calibration", slopeRow(), 7), canonical(calibration::ContentWeightedSlopeFormula(7)));
  EXPECT_EQ(formulaAt("Calibration", interceptRow(), 7), canonical(calibration::ContentWeightedInterceptFormula(7)));
  EXPECT_DOUBLE_EQ(value(slopeRow(), 7), builtValue);
  EXPECT_EQ(value(interceptRow(), 7), 0.0);
  // With "Normal" typed into the intercept switch the intercept follows the averages,
  // as the built one does.
  S("Calibration").setValue(static_cast<int>(row(run().CaliObtainedOffsetRow)), 1, Value("Normal"));
  const double aveG = value(row(run().CaliAveGivenRow), 7), aveO = value(row(run().CaliAveObtainedRow), 7);
  EXPECT_NEAR(value(interceptRow(), 7), aveG - aveO * value(slopeRow(), 7), 1e-9 * std::abs(aveG));
  EXPECT_NE(value(interceptRow(), 7), 0.0);
  EXPECT_NEAR(value(interceptRow(), 8), value(row(run().CaliAveGivenRow), 8) -
                                            value(row(run().CaliAveObtainedRow), 8) * value(slopeRow(), 8),
              1e-9 * std::abs(value(row(run().CaliAveGivenRow), 8)));
  // The other elements keep the formulas they were built with.
  EXPECT_EQ(formulaAt("Calibration", slopeRow(), 8), canonical(builtSlope));
  EXPECT_EQ(formulaAt("Calibration", interceptRow(), 8), canonical(builtIntercept));
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing

namespace peltrix::calibrationwindow::testing {
namespace {

TEST_F(Modes, ExperientialCorrectKeepsFullValuesAndTakesOnlyNumbers) {
  buildLaser();
  open();
  pickElement("La139");
  const double slope = value(slopeRow(), 7);
  ASSERT_NE(C<ui::TextBox>("SlopeValue").text(), sheet::formatValue(Value(slope), "0.000000000"));

  // Confirmed without typing: the full values become constants.
  C<ui::OptionButton>("RevisedbyHand").userClick();
  EXPECT_TRUE(C<ui::TextBox>("SlopeValue").enabled());
  C<ui::CommandButton>("ConfirmEleC").userClick();
  EXPECT_FALSE(S("Calibration").hasFormula(static_cast<int>(slopeRow()), 7));
  EXPECT_EQ(value(slopeRow(), 7), slope);
  EXPECT_EQ(value(interceptRow(), 7), 0.0);
  EXPECT_FALSE(C<ui::TextBox>("SlopeValue").enabled());

  // Typed numbers are taken as typed; only the typed box changes.
  C<ui::OptionButton>("RevisedbyHand").userClick();
  C<ui::TextBox>("Intercept").userSet(" -0.125 ");
  C<ui::CommandButton>("ConfirmEleC").userClick();
  EXPECT_EQ(value(slopeRow(), 7), slope);
  EXPECT_EQ(value(interceptRow(), 7), -0.125);
  C<ui::OptionButton>("RevisedbyHand").userClick();
  C<ui::TextBox>("SlopeValue").userSet("2.5E-4");
  C<ui::CommandButton>("ConfirmEleC").userClick();
  EXPECT_EQ(value(slopeRow(), 7), 2.5e-4);
  EXPECT_EQ(value(interceptRow(), 7), -0.125);
  EXPECT_EQ(C<ui::TextBox>("SlopeValue").text(), "0.0002500");

  // A text that is no number is refused; nothing changes and the boxes stay open.
  C<ui::OptionButton>("RevisedbyHand").userClick();
  C<ui::TextBox>("SlopeValue").userSet("1,5");
  answer(ui::MsgOK);
  C<ui::CommandButton>("ConfirmEleC").userClick();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("\"1,5\" is not a number"), std::string::npos) << boxes()[0];
  EXPECT_EQ(value(slopeRow(), 7), 2.5e-4);
  EXPECT_TRUE(C<ui::TextBox>("SlopeValue").enabled());
  EXPECT_TRUE(C<ui::OptionButton>("RevisedbyHand").value());
}

// The fit's boxes in four significant digits, whatever the size of the number.
TEST(FitBoxes, ShowFourSignificantDigits) {
  const struct {
    double v;
    const char* shown;
  } cases[] = {{0.0081234, "0.008123"}, {12.3456, "12.35"},  {1234.56, "1235"},   {0.99991, "0.9999"},
               {2.5e-4, "0.0002500"},   {2.5e-5, "2.500E-05"}, {-0.125, "-0.1250"}, {0.0, "0"},         {123456.0, "1.235E+05"}};
  for (const auto& c : cases) EXPECT_EQ(detail::boxText(Value(c.v)), c.shown) << c.v;
}

TEST_F(Modes, AModeActsAtOnceWithAStandardOptionChosenBefore) {
  buildLaser();
  open();
  pickElement("Ce140");
  pickStandard(1);  // the first NIST610 analysis
  C<ui::OptionButton>("DeloneSoneE").userClick();
  const long long flagRow = calibration::UseFlagRow(2);
  EXPECT_FALSE(S("Calibration").value(static_cast<int>(flagRow), 8).isEmpty());  // waits for Confirm
  C<ui::OptionButton>("SimpleLinearFit").userClick();
  EXPECT_TRUE(S("Calibration").value(static_cast<int>(flagRow), 8).isEmpty());
  const auto [slope, intercept] = leastSquares(8);
  EXPECT_NEAR(value(slopeRow(), 8), slope, 1e-12 * std::abs(slope));
  EXPECT_TRUE(C<ui::OptionButton>("Noaction2").value());
}

TEST_F(Modes, NoCalibrationForOneElementOrAll) {
  buildSolution();
  open();
  ASSERT_TRUE(C<ui::OptionButton>("NoCal").enabled());
  pickElement("Ca43");
  C<ui::OptionButton>("NoCal").userClick();
  EXPECT_EQ(value(slopeRow(), 6), 1.0);
  EXPECT_EQ(value(interceptRow(), 6), 0.0);
  EXPECT_TRUE(S("Calibration").hasFormula(static_cast<int>(slopeRow()), 5));
  C<ui::CheckBox>("NoCalAll").userClick();
  C<ui::OptionButton>("NoCal").userClick();
  for (int c = 5; c <= 8; ++c) {
    EXPECT_EQ(value(slopeRow(), c), 1.0) << c;
    EXPECT_EQ(value(interceptRow(), c), 0.0) << c;
  }
  EXPECT_TRUE(S("Calibration").value(static_cast<int>(slopeRow()), 9).isEmpty());
  EXPECT_FALSE(C<ui::CheckBox>("NoCalAll").checked());
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing
