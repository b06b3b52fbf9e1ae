// Uncertainties: a session whose isotope standard does not bracket the
// unknowns gets per-analysis uncertainties that match their scatter; the
// uncertainty settings window (sigma level, decay constants, the external
// standard's uncertainty) with what it writes and restores.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

#include "isotopes/run_bridge.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/uncertainty_settings.h"
#include "isotopewindows/tests/isotope_fixture.h"
#include "results/uthpb_ages.h"
#include "shell/captions.h"

namespace peltrix::testing {
namespace {

using ui::CheckBox;
using ui::ComboBox;
using ui::OptionButton;
using ui::ScrollBar;

class Uncertainties : public IsotopeWindowTest {
 protected:
  // The caption prefix of the scroll bar's value, in the interface language.
  static std::string prefix() { return run().Captions[Caption::PreferredRatio1s]; }
  struct Spread {
    double mswd = 0;          // pooled over the materials
    double worstRatio = 0;    // largest propagated uncertainty / the analysis' own 1SE
  };
  // 176Hf/177Hf of the unknowns: per material, chi-square about its weighted mean.
  Spread hfSpread() {
    sheet::Sheet& calc = sheetOf("Calculation");
    const int S = static_cast<int>(variantNumber(run().CalcCorrectedOffset));
    const int B = static_cast<int>(variantNumber(run().BlockOffset));
    const int col = n() + 5;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> byMaterial;
    Spread out;
    for (int a = 1; a <= N(); ++a) {
      const auto& t = batch_.analyses[static_cast<std::size_t>(a - 1)];
      if (t.role != "Unknown") continue;
      const double x = calc.value(S + 2 + a, col).number(), s = calc.value(S + 2 + a, DC() + 5).number();
      const double own = calc.value(a + 3 + B, col).number() / calc.value(a + 3, col).number();
      out.worstRatio = std::max(out.worstRatio, s / x / own);
      byMaterial[t.sample].first.push_back(x);
      byMaterial[t.sample].second.push_back(s);
    }
    double chi2 = 0, dof = 0;
    for (auto& [material, v] : byMaterial) {
      double c = 0;
      const double m = mswd(v.first, v.second, &c);
      chi2 += c;
      dof += static_cast<double>(v.first.size() - 1);
      std::cout << "  " << material << ": MSWD " << m << " (" << v.first.size() << " spots)\n";
    }
    out.mswd = chi2 / dof;
    return out;
  }
};

// 91500 measured only at the start of the session (the other 91500 analyses
// taken out in the window): every unknown lies after the standard's last used
// analysis. The two used analyses form one group whose mean both list rows
// hold; the coefficient beyond them is that mean, with the group's own
// uncertainty. Weighting the two rows as independent values with the weight
// extrapolated past the bracket (w up to 28) multiplied that uncertainty by
// sqrt((1-w)^2 + w^2), up to 40-fold.
TEST_F(Uncertainties, SessionWhoseStandardDoesNotBracketTheUnknowns) {
  ASSERT_EQ(runHf(), -1);
  ASSERT_EQ(openSettings(), -1);
  ASSERT_EQ(script("click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\n"), -1);
  std::cout << "91500 bracketing the unknowns:\n";
  const Spread bracketed = hfSpread();
  std::cout << "  pooled MSWD " << bracketed.mswd << ", largest uncertainty / own 1SE " << bracketed.worstRatio << "\n";

  // Take out every 91500 analysis but the first two.
  auto& analyses = corCal().get<ComboBox>("StandardList");
  ASSERT_EQ(corCal().get<ComboBox>("IsoStdList").text(), "91500");
  const int count = analyses.listCount();
  ASSERT_GE(count, 5);
  for (int j = 2; j < count; ++j) {
    analyses.setListIndex(j);
    ASSERT_EQ(script("click IsotopeCorCal.DeleteStd\n"), -1);
  }
  std::cout << "91500 only at analyses 1 and 2:\n";
  const Spread first = hfSpread();
  std::cout << "  pooled MSWD " << first.mswd << ", largest uncertainty / own 1SE " << first.worstRatio << "\n";
  EXPECT_GT(first.mswd, 0.5);
  EXPECT_LT(first.mswd, 2.0);
  EXPECT_LT(first.worstRatio, 2.0);
  // The session's own bracketed figures, for comparison.
  EXPECT_GT(bracketed.mswd, 0.5);
  EXPECT_LT(bracketed.mswd, 2.0);
}

// A sigma level rewrites the 207Pb/206Pb age uncertainty of every analysis
// (values) from the ratio uncertainty at that level.
TEST_F(Uncertainties, SigmaLevelRewritesEveryAgeUncertainty) {
  ASSERT_EQ(runUPb(), -1);
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"), -1);
  ui::Window& w = isotopewindows::UncertaintySetting();
  EXPECT_TRUE(w.get<OptionButton>("sigma1").value());
  sheet::Sheet& es = sheetOf("ElementSummary");
  const int col = n() + 5;
  std::vector<double> oneSigma;
  for (int i = 1; i <= N(); ++i) {
    oneSigma.push_back(es.value(U() + i - 1, col).number());
    es.setValue(U() + i - 1, DC() + 6, Variant(-1.0));  // to see every cell rewritten
  }
  ASSERT_EQ(script("click UncertaintySetting.sigma2\n"), -1);
  EXPECT_EQ(sheetOf("Information").value(79, 4), Variant(2.0));
  int rewritten = 0;
  for (int i = 1; i <= N(); ++i) {
    SCOPED_TRACE(i);
    const Variant r = es.value(V() + i - 1, col), u = es.value(U() + i - 1, col);
    EXPECT_NEAR(u.number(), 2 * oneSigma[static_cast<std::size_t>(i - 1)], 1e-15);
    const Variant age = es.value(U() + i - 1, DC() + 6);
    EXPECT_EQ(age, results::Pb76AgeError(r, u));
    rewritten += age != Variant(-1.0);
  }
  EXPECT_EQ(rewritten, N());
  // The age label of the signal window follows the level.
  EXPECT_EQ(sheetOf("Report").text(36, 2), "Uncertainty (2 Sigma)");
}

// In an isotope-ratio run the column holds no 207Pb/206Pb ages: a sigma
// level writes D79 and nothing else.
TEST_F(Uncertainties, SigmaLevelOfAnIsotopeRatioRunLeavesTheResultsAlone) {
  ASSERT_EQ(runHf(), -1);
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"), -1);
  const CellTexts before = cellTexts({"ElementSummary"});
  ASSERT_EQ(script("click UncertaintySetting.sigma3\n"), -1);
  EXPECT_EQ(changedCells(before, cellTexts({"ElementSummary"})), std::set<std::string>{});
  EXPECT_EQ(sheetOf("Information").value(79, 4), Variant(3.0));
}

// The scroll bar: the caption states the value E79 holds, for every system.
TEST(UncertaintyScale, CaptionAgreesWithTheValueForEverySystem) {
  struct Case {
    peltrix::ProDataType type;
    double scale;  // StandardUncertaintyScale as the calculation type sets it (0: none)
    const char* text25;
    double e79;
  };
  const Case cases[] = {
      {ProDataType::LaserIsotopeAge, 0, "2.5%", 0.025}, {ProDataType::PbIsoRatio, 0, "2.5%", 0.025},
      {ProDataType::LiIsoRatio, 100, "25%", 0.25},      {ProDataType::SrIsoRatio, 10000, "0.25%", 0.0025},
      {ProDataType::OsIsoRatio, 1000, "2.5%", 0.025},   {ProDataType::NdIsoRatio, 1000000, "25 ppm", 25e-6},
      {ProDataType::HfIsoRatio, 1000000, "25 ppm", 25e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindText(c.type));
    FreshRunState state;  // each case on an empty record
    run().ProDataType = c.type;
    if (c.scale > 0) run().StandardUncertaintyScale = c.scale;
    const isotopes::UncertaintyScale s = isotopes::UncertaintyScaleOf(c.type);
    ASSERT_GT(s.divisor, 0);
    EXPECT_EQ(isotopes::UncertaintyScaleText(s, 25), c.text25);
    EXPECT_DOUBLE_EQ(25 / s.divisor, c.e79);
    // The caption's number in its unit is the value written.
    const std::string t = c.text25;
    const double shown = std::stod(t) * (t.find("ppm") != std::string::npos ? 1e-6 : 1e-2);
    EXPECT_NEAR(shown, 25 / s.divisor, 1e-15);
    EXPECT_EQ(isotopes::UncertaintyScrollValue(s, c.e79), 25);
  }
}

// The source of the standard's uncertainty and the scroll bar are restored
// from the workbook, and a recalibration keeps the analyst's choice.
TEST_F(Uncertainties, ScrollBarChoiceIsRestoredAndKept) {
  ASSERT_EQ(runUPb(), -1);
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"
                   "check UncertaintySetting.STDUncer 1\ncheck UncertaintySetting.StandError.Enabled 0\n"
                   "click UncertaintySetting.STDUncer\nset UncertaintySetting.StandError 7\n"),
            -1);
  sheet::Sheet& inf = sheetOf("Information");
  sheet::Sheet& calc = sheetOf("Calculation");
  EXPECT_DOUBLE_EQ(inf.value(79, 5).number(), 0.007);
  EXPECT_EQ(inf.text(79, 6), "SBAnal");
  for (int k = 0; k < R(); ++k) EXPECT_EQ(calc.formula(D() + 3, DC() + 5 + k), "=Information!R79C5");
  ui::Window& w = isotopewindows::UncertaintySetting();
  EXPECT_EQ(w.get<CheckBox>("STDUncer").caption(), prefix() + "0.7%");
  // Reopened: the box, the bar and its caption as the workbook holds them.
  w.unload();
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"), -1);
  EXPECT_FALSE(w.get<CheckBox>("STDUncer").checked());
  EXPECT_TRUE(w.get<ScrollBar>("StandError").enabled());
  EXPECT_EQ(w.get<ScrollBar>("StandError").value(), 7);
  EXPECT_EQ(w.get<CheckBox>("STDUncer").caption(), prefix() + "0.7%");
  EXPECT_DOUBLE_EQ(inf.value(79, 5).number(), 0.007);
  // A recalibration keeps the scroll-bar value as the standard's uncertainty.
  isotopes::CalibrateIsotopeRatioByStandard(2, StandardMark::Calibrated);
  EXPECT_EQ(calc.formula(D() + 3, DC() + 7), "=Information!R79C5");
  // Ticked again: the preferred ratios' 1s.
  ASSERT_EQ(script("click UncertaintySetting.STDUncer\n"), -1);
  EXPECT_EQ(inf.text(79, 6), "UVPR");
  EXPECT_EQ(calc.formula(D() + 3, DC() + 7), isotopes::PreferredRatioUncertaintyFormula());
  // (The interface of a fresh configuration is Chinese: the box's caption of that language.)
  EXPECT_EQ(w.get<CheckBox>("STDUncer").caption(), shell::CaptionText("UncertaintySetting", "STDUncer"));
  EXPECT_FALSE(w.get<ScrollBar>("StandError").enabled());
}

// An Hf run opens on the default value of E79, which its ppm scale cannot
// show: the opening leaves it as it is.
TEST_F(Uncertainties, OpeningAnHfRunKeepsTheStandardUncertainty) {
  ASSERT_EQ(runHf(), -1);
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"), -1);
  EXPECT_DOUBLE_EQ(sheetOf("Information").value(79, 5).number(), 0.005);
  ASSERT_EQ(script("click UncertaintySetting.STDUncer\nset UncertaintySetting.StandError 25\n"), -1);
  EXPECT_DOUBLE_EQ(sheetOf("Information").value(79, 5).number(), 25e-6);
  EXPECT_EQ(isotopewindows::UncertaintySetting().get<CheckBox>("STDUncer").caption(), prefix() + "25 ppm");
}

// The decay-constant box writes the relative uncertainties the age formulas read.
TEST_F(Uncertainties, DecayConstantUncertainties) {
  ASSERT_EQ(runUPb(), -1);
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > Settinguncertainty\nwait UncertaintySetting\n"
                   "check UncertaintySetting.ConDecayUnc 1\n"),
            -1);
  sheet::Sheet& es = sheetOf("ElementSummary");
  sheet::Sheet& inf = sheetOf("Information");
  const double with = es.value(U() + 2, DC() + 8).number();  // 206Pb/238U age uncertainty, analysis 3
  ASSERT_EQ(script("click UncertaintySetting.ConDecayUnc\n"), -1);
  for (int c = 5; c <= 7; ++c) EXPECT_EQ(inf.value(78, c), Variant(0.0));
  EXPECT_LT(es.value(U() + 2, DC() + 8).number(), with);
  ASSERT_EQ(script("click UncertaintySetting.ConDecayUnc\n"), -1);
  EXPECT_EQ(inf.value(78, 5), Variant(static_cast<double>(0.00068f)));
  EXPECT_EQ(inf.value(78, 6), Variant(static_cast<double>(0.00054f)));
  EXPECT_DOUBLE_EQ(es.value(U() + 2, DC() + 8).number(), with);
}

}  // namespace
}  // namespace peltrix::testing
