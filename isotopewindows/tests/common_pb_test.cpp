// The common-Pb window on a generated U-Pb batch whose every second unknown
// carries common lead: the model compositions in the boxes, the correction of
// one analysis and its removal, the window following the current analysis,
// the reference materials it leaves alone, and the monitor it needs.
#include <gtest/gtest.h>

#include "isotopes/common_pb.h"
#include "isotopewindows/tests/isotope_fixture.h"
#include "results/uthpb_ages.h"

namespace peltrix::testing {
namespace {

using ui::CommandButton;
using ui::ComboBox;
using ui::OptionButton;
using ui::TextBox;

// The button's captions of the interface of a fresh configuration (Chinese).
const std::string kCorrect = "校正普通Pb";
const std::string kCancel = "取消普通Pb校正";

class CommonPb : public IsotopeWindowTest {
 protected:
  static ui::Window& window() { return isotopewindows::CommonPbCorr(); }
  int openWindow() { return script("menu ChooseIntegral mainmenu > CommonPbCorrection\nwait CommonPbCorr\n"); }
  int select(int a) { return script("pick ChooseIntegral.Analyses " + batch_.analyses[a - 1].name + "\n"); }
  // The unknowns with common lead, in measuring order.
  std::vector<int> affected() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < batch_.analyses.size(); ++i)
      if (batch_.analyses[i].ratio("f206 common") > 0) out.push_back(static_cast<int>(i) + 1);
    return out;
  }
  sheet::Sheet& analysisSheet(int a) { return sheetOf(batch_.analyses[a - 1].name.c_str()); }
  double r68(int a) { return sheetOf("ElementSummary").value(V() + a - 1, n() + 7).number(); }
  std::string marker(int a) { return sheetOf("Information").text(100 + a, 11); }
};

TEST_F(CommonPb, ModelCompositionsInTheBoxes) {
  ASSERT_EQ(runUPb(5), -1);
  ASSERT_EQ(openWindow(), -1);
  EXPECT_TRUE(signal().menu("CommonPbCorrection").checked());
  EXPECT_EQ(window().caption(), "普通Pb校正");
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCorrect);
  EXPECT_FALSE(window().control("STMTime").enabled());
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\n"), -1);
  EXPECT_TRUE(window().control("STMTime").enabled());
  // The batch measures 202Hg only: that monitor is taken.
  EXPECT_FALSE(window().control("Hg201").enabled());
  EXPECT_TRUE(window().get<OptionButton>("Hg202").value());

  sheet::Sheet& s = analysisSheet(1);
  ASSERT_EQ(script("set CommonPbCorr.STMTime 0\n"), -1);
  EXPECT_EQ(window().get<TextBox>("CommPb64").text(), "18.7");
  EXPECT_EQ(window().get<TextBox>("CommPb74").text(), "15.628");
  EXPECT_EQ(window().get<TextBox>("CommPb84").text(), "38.63");
  // A box whose text changes writes its cell (15.628 stood in its box already).
  EXPECT_EQ(s.value(14, 6), Variant(0.0));
  EXPECT_EQ(s.value(15, 6), Variant(18.7));
  EXPECT_EQ(s.value(17, 6), Variant(38.63));
  for (const char* age : {"1000", "3700"}) {
    SCOPED_TRACE(age);
    ASSERT_EQ(script(std::string("set CommonPbCorr.STMTime ") + age + "\n"), -1);
    const isotopes::CommonPbComposition pb = isotopes::StaceyKramersComposition(std::stod(age));
    EXPECT_EQ(window().get<TextBox>("CommPb64").text(), isotopes::CompositionText(pb.r64));
    EXPECT_EQ(window().get<TextBox>("CommPb84").text(), isotopes::CompositionText(pb.r84));
    EXPECT_DOUBLE_EQ(s.value(16, 6).number(), std::stod(isotopes::CompositionText(pb.r74)));
  }
  // The start of the model's second stage (11.152 from its own start values;
  // the present-day ratios it is counted back from are rounded).
  const std::string at3700 = window().get<TextBox>("CommPb64").text();
  EXPECT_NEAR(std::stod(at3700), 11.152, 0.002);
  for (const char* age : {"3700.001", ""}) {
    SCOPED_TRACE(age);
    ASSERT_EQ(script("answer OK \"The age must be less than 3700 Ma!\"\nset CommonPbCorr.STMTime \"" +
                     std::string(age) + "\"\n"),
              -1);
    EXPECT_EQ(window().get<TextBox>("CommPb64").text(), at3700);
    EXPECT_EQ(s.value(14, 6), Variant(3700.0));
  }
}

TEST_F(CommonPb, CorrectionFollowsTheCurrentAnalysis) {
  ASSERT_EQ(runUPb(5), -1);
  const std::vector<int> hit = affected();
  ASSERT_GE(hit.size(), 2u);
  const int a1 = hit[0], a2 = hit[1];
  const double truth1 = batch_.analyses[a1 - 1].ratio("206Pb/238U");
  const double before1 = r68(a1), before2 = r68(a2);
  const double age1 = batch_.analyses[a1 - 1].ratio("206Pb/238U age Ma");
  ASSERT_EQ(select(a1), -1);
  ASSERT_EQ(openWindow(), -1);
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\nset CommonPbCorr.STMTime " + std::to_string(age1) +
                   "\nclick CommonPbCorr.CommPbCorr\n"),
            -1);
  EXPECT_EQ(marker(a1), "CorComPb");
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCancel);
  const int H = run().HeaderRow;
  sheet::Sheet& s1 = analysisSheet(a1);
  for (const auto& [row, col] : {std::pair{H - 1, 0}, {H - 2, 0}, {H - 2, 1}, {H - 2, 2}, {H - 2, 3}})
    EXPECT_TRUE(s1.hasFormula(row, n() + 5 + col)) << row << " " << col;
  // The common 206Pb estimate is taken off: closer to the truth than before.
  EXPECT_LT(std::fabs(r68(a1) / truth1 - 1), std::fabs(before1 / truth1 - 1));
  EXPECT_LT(std::fabs(r68(a1) / truth1 - 1), 0.005);
  // The 207Pb/206Pb age of the corrected ratio.
  sheet::Sheet& es = sheetOf("ElementSummary");
  EXPECT_EQ(es.value(V() + a1 - 1, DC() + 6), results::Pb76Age(es.value(V() + a1 - 1, n() + 5)));

  // Another analysis: the window shows its own state.
  ASSERT_EQ(select(a2), -1);
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCorrect);
  EXPECT_EQ(window().get<ComboBox>("CPbCorrMethod").text(), "");
  EXPECT_EQ(window().get<TextBox>("STMTime").text(), "");
  // Corrected with the same composition: its own composition cells are written.
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\nset CommonPbCorr.STMTime " + std::to_string(age1) + "\n"
                   "click CommonPbCorr.CommPbCorr\n"),
            -1);
  EXPECT_EQ(marker(a2), "CorComPb");
  sheet::Sheet& s2 = analysisSheet(a2);
  for (int row : {14, 15, 16, 17}) EXPECT_EQ(s2.value(row, 6), s1.value(row, 6)) << row;
  EXPECT_LT(r68(a2), before2);

  // Back to the first: the window shows it corrected; the click takes the correction back.
  ASSERT_EQ(select(a1), -1);
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCancel);
  EXPECT_EQ(window().get<ComboBox>("CPbCorrMethod").text(), "204Pb");
  EXPECT_EQ(window().get<TextBox>("STMTime").text(), s1.text(14, 6));
  ASSERT_EQ(script("click CommonPbCorr.CommPbCorr\n"), -1);
  EXPECT_EQ(marker(a1), "");
  EXPECT_FALSE(s1.hasFormula(H - 1, n() + 5));
  EXPECT_DOUBLE_EQ(r68(a1), before1);
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCorrect);
  EXPECT_EQ(marker(a2), "CorComPb");

  // Closing the window takes the menu's check mark: switching no longer touches it.
  window().unload();
  EXPECT_FALSE(signal().menu("CommonPbCorrection").checked());
}

// The isotope standard of the calibration, a zircon without common lead, is
// not corrected (its 204 is noise), and a correction needs a measured monitor
// chosen: each says so and writes nothing.
TEST_F(CommonPb, StandardsAndMonitorsAreChecked) {
  ASSERT_EQ(runUPb(5), -1);
  ASSERT_EQ(select(1), -1);  // 91500
  ASSERT_EQ(openWindow(), -1);
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\nset CommonPbCorr.STMTime 1065\n"
                   "answer OK \"LA25001: its 204 signal (16.2 cps) is not significant above its background (3 standard "
                   "errors: 35.6 cps). The analysis is not corrected for common Pb.\"\n"
                   "click CommonPbCorr.CommPbCorr\n"),
            -1);
  EXPECT_EQ(marker(1), "");
  EXPECT_EQ(window().get<CommandButton>("CommPbCorr").caption(), kCorrect);

  const int a = affected().front();
  ASSERT_EQ(select(a), -1);
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\nset CommonPbCorr.STMTime 600\n"), -1);
  window().get<OptionButton>("Hg202").setValue(false);  // no monitor chosen
  ASSERT_EQ(script("answer OK \"Please choose the Hg monitor that was measured (Hg202)!\"\nclick CommonPbCorr.CommPbCorr\n"),
            -1);
  EXPECT_EQ(marker(a), "");
  const int H = run().HeaderRow;
  EXPECT_FALSE(analysisSheet(a).hasFormula(H - 2, n() + 7));
  // A method other than 204Pb: the button cannot be used.
  ASSERT_EQ(script("answer OK \"The age must be less than 3700 Ma!\"\npick CommonPbCorr.CPbCorrMethod 208Pb\n"), -1);
  EXPECT_FALSE(window().control("CommPbCorr").enabled());
}

// NIST SRM 610 spots open the session: an element reference material is left alone.
TEST_F(CommonPb, ElementReferenceMaterialIsLeftAlone) {
  samplegen::Options o;
  o.analyses = 24;
  o.outDir = raw_;
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 2;
  o.commonPbPercent = 5;
  batch_ = samplegen::generateBatch(o);
  // (The drift step takes the glass spots for the element QC; their channels with a signal agree. Hg, which
  // the glass lacks, has no QC signal to correct its drift by: a note of the run, no box.)
  ASSERT_EQ(runBatch("click PeltrixM.LaserIsoAge\n", ""), -1);
  ASSERT_EQ(batch_.analyses[0].sample, "NIST-610");
  ASSERT_EQ(select(1), -1);
  ASSERT_EQ(openWindow(), -1);
  ASSERT_EQ(script("pick CommonPbCorr.CPbCorrMethod 204Pb\nset CommonPbCorr.STMTime 0\n"
                   "answer OK \"NIST-610 is an element reference material: it is not corrected for common Pb.\"\n"
                   "click CommonPbCorr.CommPbCorr\n"),
            -1);
  EXPECT_EQ(marker(1), "");
}

}  // namespace
}  // namespace peltrix::testing
