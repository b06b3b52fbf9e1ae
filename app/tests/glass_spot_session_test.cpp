// A zircon U-Pb session that opens with short glass spots, run through the
// program: the run's integration length is that of the zircons (not of the
// first analysis, a glass spot of a few seconds), so the zircons are
// integrated over their ablation and the reference zircons measured as
// unknowns keep their true 206Pb/238U ages. Its contents have no basis: the
// run asks for one when it is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "app/tests/run_fixture.h"
#include "signalwindow/choose_integral.h"

namespace peltrix::testing {
namespace {

class GlassSpotSession : public RunTest {
 protected:
  // A generated session of `analyses` that opens with three glass spots, run
  // to the signal selection window: -1 while the program runs on.
  int runSession(samplegen::Batch& batch, int analyses) {
    samplegen::Options o;
    o.outDir = raw_;
    o.kind = samplegen::Kind::UPb;
    o.analyses = analyses;
    o.glassSpots = 3;
    batch = samplegen::generateBatch(o);
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.LaserIsoAge\n"
                  "set PeltrixM.Dir1 \"" + raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\n"
                  "set PeltrixM.ICPQCIso 91500\n"
                  // The glass spots after the first are the element QC: their count rates
                  // stay within 0.5 to 2 of the first's wherever they show a signal, so
                  // the drift correction names none of them (a channel at its background
                  // gives factors of counting noise).
                  "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
};

TEST_F(GlassSpotSession, ZirconsGetTheirOwnIntegrationLengthAndAges) {
  samplegen::Batch batch;
  ASSERT_EQ(runSession(batch, samplegen::Options{}.analyses), -1);
  RunState& rs = run();
  const int N = rs.AnalysisNum;
  ASSERT_EQ(N, static_cast<int>(batch.analyses.size()));
  ASSERT_EQ(batch.analyses[0].sample.rfind("NIST", 0), 0u) << "the session opens with a glass spot";
  const double length = rs.FixedIntegrationTime.value_or(0);
  EXPECT_EQ(sheetOf("Information").value(82, 5), sheet::Value(length));

  // The length covers the zircons' ablations: from the signal start to within a
  // few seconds of each ablation's end.
  sheet::Sheet& es = sheetOf("ElementSummary");
  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int D = rs.DataColNum;
  int zircons = 0;
  double worst = 0;
  for (int a = 1; a <= N; ++a) {
    const samplegen::AnalysisTruth& t = batch.analyses[a - 1];
    if (t.sample.rfind("NIST", 0) == 0) continue;
    ++zircons;
    SCOPED_TRACE(t.name + " " + t.sample);
    const double ablation = t.timeline.ablationEnd - t.timeline.ablationStart;
    EXPECT_GT(length, 0.85 * ablation);
    EXPECT_LT(length, ablation + 3);
    if (t.role != "Unknown") continue;
    // The 206Pb/238U age of each zircon measured as an unknown within 1.5 % of the truth.
    const double t68 = es.value(V + a - 1, D + 8).number();
    EXPECT_NEAR(t68 / t.ratio("206Pb/238U age Ma"), 1.0, 0.015);
    worst = std::max(worst, std::abs(t68 / t.ratio("206Pb/238U age Ma") - 1));
  }
  EXPECT_GT(zircons, 20);
  std::printf("  integration length %.0f s; 206Pb/238U ages of the zircon unknowns within %.2f %% of the truth\n",
              length, 100 * worst);
}

// Its contents, over Hg, Pb, Th and U of a zircon, have no basis: the run
// asks for one only when it is saved, never at the end of its build (the
// options of an unattended run give one after it). Yes keeps the run open and
// leads from the signal selection window to the calibration window; No saves
// it with the contents empty and says why.
TEST_F(GlassSpotSession, ContentsWithoutABasisAskForOneWhenTheRunIsSaved) {
  samplegen::Batch batch;
  ASSERT_EQ(runSession(batch, 14), -1);
  const std::string question =
      "You forget to set the normalizing (IS) element for calibration of trace element contents! Do you want to set "
      "it?";
  const std::string save = "answer Yes \"Do you want to save the results? \"\n";
  const auto asked = [&] {
    int n = 0;
    for (const auto& m : ui::app().headless().shown()) n += m.request.prompt == question;
    return n;
  };
  EXPECT_EQ(asked(), 0) << "asked at the end of the build";
  const auto results = [&] {
    std::error_code ec;
    return fs::is_directory(laserOut(), ec) ? std::distance(fs::directory_iterator(laserOut()), {}) : 0;
  };

  ASSERT_EQ(script(save + "answer Yes \"" + question + "\"\nclose ChooseIntegral\nwait CaliFigure\n"), -1);
  EXPECT_EQ(asked(), 1);
  EXPECT_FALSE(signalwindow::ChooseIntegral().visible());
  EXPECT_EQ(results(), 0) << "saved though the analyst wants to give the contents a basis first";

  ASSERT_EQ(script("notices pass\n" + save + "answer No \"" + question + "\"\nclose CaliFigure\n"), 0);
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(results(), 1);
  int said = 0;
  for (const auto& m : ui::app().headless().shown())
    said += m.request.prompt.starts_with("Element contents are not calibrated: normalised to 100 %, they need the "
                                         "major elements of the sample (Zircon: Si, Zr), and the run measures none");
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace peltrix::testing
