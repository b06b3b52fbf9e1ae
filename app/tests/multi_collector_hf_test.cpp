// Zircon Hf batches of the multi-collectors as their software exports them,
// run unattended with the program's defaults: Neptune Plus ".exp" files (clock
// times, the instrument's ratio columns, "***" summary lines) with the laser
// on from the first cycle or after a gas blank, and Nu Plasma ".run" files
// converted before the import; every third spot drills through its grain
// (also at the cycles of a real session, with a real cell's washouts).
// The readings are volts after the instrument's own baseline. Each spot's
// 176Hf/177Hf and 176Lu/177Hf recover the generator's truth: nothing of the
// signal is taken for a background where there is no gas blank, a whole spot
// is integrated whole, and a drilled-through spot follows its grain as it thins
// out, down to half its plateau, not into the mount.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <map>

#include "app/tests/run_fixture.h"

namespace peltrix::testing {
namespace {

struct HfSession {
  const char* what;
  samplegen::Layout layout;
  const char* make;
  double gasBlank;  // s; 0: the laser on from the first cycle
  double cycle;     // s between readings: reading p stands at p cycles
  bool subtractBackground = true;
  // A session shaped as a real one: the spots drilled through at these
  // cycles in turn, the aerosol arriving spread and washing out as a cell does.
  std::vector<int> drillAt = {};
  bool washoutTail = false;
};

void PrintTo(const HfSession& s, std::ostream* os) { *os << s.what; }

const HfSession kSessions[] = {
    {"Neptune, no gas blank", samplegen::Layout::Neptune, "Neptune", 0, 0.1342},
    {"Neptune, 6 s of gas blank", samplegen::Layout::Neptune, "Neptune", 6, 0.1342},
    {"Nu Plasma, no gas blank", samplegen::Layout::NuPlasma, "\"Nu Plasma\"", 0, 0.2},
    {"Neptune, no gas blank, background subtraction off", samplegen::Layout::Neptune, "Neptune", 0, 0.1342, false},
    {"Neptune as a real session: drilled through at cycle 40 or 110 of 200, washouts of a real cell",
     samplegen::Layout::Neptune, "Neptune", 0, 0.1342, true, {40, 110}, true},
};

class MultiCollectorHf : public RunTest, public ::testing::WithParamInterface<HfSession> {
 protected:
};

INSTANTIATE_TEST_SUITE_P(Sessions, MultiCollectorHf, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<HfSession>& p) { return std::to_string(p.index); });

TEST_P(MultiCollectorHf, RecoversTheTruthWithTheDefaults) {
  const HfSession& session = GetParam();
  SCOPED_TRACE(session.what);
  samplegen::Options o;
  o.kind = samplegen::Kind::Hf;
  o.layout = session.layout;
  o.gasBlank = session.gasBlank;
  o.drillThrough = true;
  o.drillThroughAt = session.drillAt;
  o.washoutTail = session.washoutTail;
  o.analyses = 60;
  o.outDir = raw_;
  const samplegen::Batch batch = samplegen::generateBatch(o);

  ASSERT_EQ(start(), -1);
  // No question is asked and no box stands in the way: a session exported
  // without a gas blank before any spot, as the instrument writes it (its
  // baseline subtracted), is a note of the run, not a notice (a box the script
  // does not answer fails it).
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\n"
                   "pick PeltrixM.DataForm " + std::string(session.make) + "\n"
                   "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n" +
                   (session.subtractBackground ? "" : "set PeltrixM.SubtractBKG 0\n") +
                   "set PeltrixM.Dir1 \"" + raw_.string() + "\"\n"
                   "pick PeltrixM.File1 LA25_List.xlsx\n"
                   "set PeltrixM.ICPQCIso 91500\n"
                   "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
            -1);
  RunState& rs = run();
  ASSERT_EQ(rs.ProDataType, ProDataType::HfIsoRatio);
  const int N = rs.AnalysisNum;
  ASSERT_EQ(N, static_cast<int>(batch.analyses.size()));
  // The channels are the cups alone: no ratio column of the instrument, no clock time.
  ASSERT_EQ(rs.IsotopeNum, static_cast<int>(batch.channels.size()));
  sheet::Sheet& es = sheetOf("ElementSummary");
  sheet::Sheet& report = sheetOf("Report");
  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int c176 = rs.IsotopeNum + 5, cLu = c176 + 1;
  ASSERT_EQ(es.text(V - 3, c176), "176Hf/177Hf");
  ASSERT_EQ(es.text(V - 3, cLu), "176Lu/177Hf");

  std::map<std::string, std::vector<double>> offsets;
  std::vector<double> drilledOffsets;
  for (int a = 1; a <= N; ++a) {
    const samplegen::AnalysisTruth& t = batch.analyses[a - 1];
    SCOPED_TRACE(t.name + " " + t.sample);
    const bool drilled = !std::isnan(t.timeline.drillThrough);
    const Variant hf = es.value(V + a - 1, c176), lu = es.value(V + a - 1, cLu);
    ASSERT_TRUE(hf.isNumber() && lu.isNumber()) << variantText(hf) << " " << variantText(lu);
    sheet::Sheet& s = sheetOf(rs.AnalysisTable(a).name.c_str());
    const double ppm = (hf.number() / t.ratio("176Hf/177Hf") - 1) * 1e6;
    const double luPercent = (lu.number() / t.ratio("176Lu/177Hf") - 1) * 100;
    // The spot's own standard error of 176Hf/177Hf (row 7 of its ratio column).
    const double se = s.value(7, c176).number() / hf.number() * 1e6;
    std::printf("%s %-10s %-9s 176Hf/177Hf %+8.1f ppm (1 SE %5.1f)  176Lu/177Hf %+6.2f %%\n", t.name.c_str(),
                t.sample.c_str(), drilled ? "drilled" : "", ppm, se, luPercent);
    // Each spot within four of its standard errors (about 30 ppm on a whole
    // spot, 60 on the shortest drilled one) and never beyond 200 ppm; a
    // background taken from the signal or a signal in the mount is thousands
    // of ppm off.
    EXPECT_LT(std::fabs(ppm), std::min(4 * se, 200.0));
    EXPECT_LT(std::fabs(luPercent), 2.0);
    offsets[t.sample].push_back(ppm);

    // The intervals, as reading positions and their times.
    const double bgStart = s.value(14, 3).number(), bgEnd = s.value(15, 3).number();
    const double sigStart = s.value(16, 3).number(), sigEnd = s.value(17, 3).number();
    const auto timeAt = [&](double position) { return position * session.cycle; };
    const std::string mark = report.text(2 + a, 4);
    if (!session.subtractBackground) {
      // Nothing is subtracted anyway: no note, no mark.
      EXPECT_TRUE(s.text(19, 4).empty());
      EXPECT_EQ(mark.find("No gas blank"), std::string::npos) << mark;
    } else if (session.gasBlank == 0) {
      // No gas blank: the background is empty, the sheet says so, the Report marks it.
      EXPECT_LT(bgEnd, bgStart);
      EXPECT_NE(s.text(19, 4).find("No gas blank"), std::string::npos);
      EXPECT_EQ(mark.rfind("No gas blank", 0), 0u) << mark;
    } else {
      // A gas blank: the background lies in it, ten readings or more, as ever.
      EXPECT_GE(bgEnd - bgStart + 1, 10);
      EXPECT_LT(timeAt(bgEnd), t.timeline.ablationStart);
      EXPECT_TRUE(s.text(19, 4).empty());
      EXPECT_EQ(mark.find("No gas blank"), std::string::npos) << mark;
      EXPECT_GT(timeAt(sigStart), t.timeline.ablationStart);
    }
    if (drilled) {
      // The signal follows the grain thinning out past the drill-through, down
      // to half its plateau (by the truth): every cycle from the window's start
      // that holds 60 % of the plateau is in it, none that holds less than 40 %
      // (the mount); its sheet says that the signal ends with the ablation.
      double top = 0;
      for (double v : t.shape) top = std::max(top, v);
      int held = static_cast<int>(sigStart);
      for (int p = held; p <= t.readings; ++p)
        if (t.shape[static_cast<std::size_t>(p - 1)] >= 0.6 * top) held = p;
      EXPECT_GE(sigEnd, held) << "the grain holds 60 % of its plateau until cycle " << held;
      EXPECT_GE(t.shape.at(static_cast<std::size_t>(sigEnd) - 1), 0.4 * top) << "cycle " << sigEnd;
      const std::string note = s.text(18, 4);
      EXPECT_TRUE(note.rfind("Signal ends with the ablation at reading ", 0) == 0 || note.rfind("Short ablation (", 0) == 0)
          << note;
      drilledOffsets.push_back(ppm);
    } else {
      // Whole spots are integrated to their last readings: an isotope-ratio
      // window covers the whole signal, also without background subtraction.
      EXPECT_GE(sigEnd, 0.95 * t.readings);
    }
  }
  // The drilled spots' 176Hf/177Hf: within 50 ppm of the truth over the
  // session (each spot's own counting error lies in the test above); cycles of
  // the mount in the window would take them off by hundreds of ppm.
  ASSERT_GE(drilledOffsets.size(), 10u);
  std::printf("drilled spots: mean %+.1f ppm over %zu\n", mean(drilledOffsets), drilledOffsets.size());
  EXPECT_LT(std::fabs(mean(drilledOffsets)), 50);
  // The means of every material within 30 ppm of the truth.
  for (const auto& [material, v] : offsets) {
    std::printf("%s: mean %+.1f ppm over %zu spots\n", material.c_str(), mean(v), v.size());
    EXPECT_LT(std::fabs(mean(v)), 30) << material;
  }
}

}  // namespace
}  // namespace peltrix::testing
