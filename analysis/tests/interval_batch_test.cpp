// The interval proposal on generated batches: each proposal inside the right
// part of its analysis (from the generator's truth), the proposals of plain
// batches as the moving-deviation rule gives them, and the batch's
// integration length.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <tuple>

#include "analysis/interval_rule.h"
#include "analysis/tests/analysis_fixture.h"
#include "frame/isotope_init.h"
#include "analysis/run_bridge.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "tests/support/program_files.h"
#include "tests/support/zircon_sessions.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace analysis;

class IntervalBatch : public AnalysisFixture {
 protected:
  void SetUp() override {
    AnalysisFixture::SetUp();
    tmp = freshScratchFolder("interval");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(tmp, ec);
    AnalysisFixture::TearDown();
  }

  // Generates the batch and runs the import, the template and the copy loop.
  samplegen::Batch run(samplegen::Options opts) {
    opts.outDir = tmp / "batch";
    fs::remove_all(opts.outDir);
    samplegen::Batch b = samplegen::generateBatch(opts);
    RunState& rs = peltrix::run();
    useGeneratedBatchFiles(opts.outDir);
    rs.InstrumentMake =
        InstrumentMake(opts.layout == samplegen::Layout::Qtegra ? "iCAP Q" : "Agilent");
    setType(ProDataType::LaserElementContent);
    rs.CalcCode = "EC";
    rs.DataKind = DataKind::Laser;
    LoadAnalysisList();
    LoadAnalyses();
    BuildAnalysisSheetTemplate();
    WriteSignalStatistics(1);
    CalculateAverageValues(2, rs.AnalysisNum);
    EXPECT_TRUE(services().shownMessages.empty());
    return b;
  }

  // The trace of an analysis sheet: the mean of its channels per reading.
  std::vector<double> trace(sheet::Sheet& s) {
    const int F0 = num(peltrix::run().FirstDataRow), n = num(peltrix::run().IsotopeNum);
    std::vector<double> x;
    for (int r = F0; s.value(r, 4).isNumber(); ++r) {
      double m = 0;
      for (int c = 5; c < 5 + n; ++c) m += number(s, r, c);
      x.push_back(m / n);
    }
    return x;
  }
  // The time of reading position p.
  double timeAt(sheet::Sheet& s, int p) { return number(s, num(peltrix::run().FirstDataRow) + p - 1, 4); }

  fs::path tmp;
};

// Where the moving-deviation rule finds the ablation (its onset inside it and
// its background ending before it, by the generator's truth) the proposal is
// the rule's, and the run keeps the first analysis' integration length: every
// analysis of the plain 30-analysis batches of each kind. Where it does not
// (a detector spike in the signal taken for the onset), the proposal lies in
// the right part.
class PlainBatches : public IntervalBatch,
                     public ::testing::WithParamInterface<std::tuple<samplegen::Kind, int>> {};
INSTANTIATE_TEST_SUITE_P(IntervalBatch, PlainBatches,
                         ::testing::Combine(::testing::Values(samplegen::Kind::ElementContent, samplegen::Kind::UPb,
                                                              samplegen::Kind::Hf),
                                            ::testing::Values(12, 30)));

TEST_P(PlainBatches, KeepTheRulesProposalWhereItFindsTheAblation) {
  const auto [kind, analyses] = GetParam();
  SCOPED_TRACE("kind " + std::to_string(int(kind)) + ", " + std::to_string(analyses) + " analyses");
  samplegen::Options o;
  o.kind = kind;
  o.analyses = analyses;
  const samplegen::Batch b = run(o);
  RunState& rs = peltrix::run();
  const double rate = double(rs.ReadingRate);
  int kept = 0;
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
    SCOPED_TRACE(s.name());
    const samplegen::Timeline& tl = b.analyses[i - 1].timeline;
    const std::vector<double> x = trace(s);
    const int S = int(x.size());
    // The rule itself (its hand-worked cases in interval_test.cpp).
    const analysis::RuleResult want = analysis::movingDeviationRule(x, S);
    const bool found = timeAt(s, want.onset) > tl.ablationStart && timeAt(s, want.onset) < tl.ablationEnd &&
                       timeAt(s, std::max(1, want.bgEnd)) < tl.ablationStart;
    if (i == 1) {
      ASSERT_TRUE(found);
      // The run's length: the first analysis' ablation from the onset on
      // (whole seconds), not the rule's first peak of the moving deviation.
      const double ablation = tl.ablationEnd - timeAt(s, want.onset);
      EXPECT_LE(number(info(), 82, 5), ablation + 0.5);  // (the readings per second are rounded)
      EXPECT_GE(number(info(), 82, 5), ablation - 2);
      EXPECT_EQ(s.hasFormula(14, 3), want.onset >= 0.15 * S);
    }
    if (found) {
      ++kept;
      const int delay = int(std::floor(number(info(), 82, 4) * float(rate)));
      EXPECT_EQ(number(s, 14, 2), std::min(delay + want.onset, S));
      if (want.onset >= 0.1 * S) { EXPECT_EQ(number(s, 15, 3), want.bgEnd); }
    } else {
      EXPECT_LT(timeAt(s, int(number(s, 15, 3))), tl.ablationStart);
      EXPECT_GT(timeAt(s, int(number(s, 16, 3))), tl.ablationStart);
    }
  }
  if (analyses == 30) { EXPECT_EQ(kept, 30); }
}

// Each analysis' proposal lies in the right part of its signal: the
// background in the clean gas blank (not on the tail of a shot) with ten
// readings or more and clear of the bursts in it, the signal inside the
// ablation: from the onset to the laser's stop at the latest (the batch's
// length is the median of the analyses' own; a shorter ablation ends early).
struct RightPartCase {
  const char* what;
  void (*set)(samplegen::Options&);
};
const RightPartCase kRightPartCases[] = {
    {"clean", [](samplegen::Options&) {}},
    {"pre-ablation shot", [](samplegen::Options& o) { o.preAblationShot = true; }},
    {"spikes in background and signal", [](samplegen::Options& o) { o.spikes = true; }},
    {"Thermo, shot and spikes", [](samplegen::Options& o) {
       o.layout = samplegen::Layout::Qtegra;
       o.preAblationShot = o.spikes = true;
     }},
    {"12-s ablation", [](samplegen::Options& o) { o.ablationMin = o.ablationMax = 12; }},
    {"carbonates, 10-20 s", [](samplegen::Options& o) {
       o.kind = samplegen::Kind::Carbonate;
       o.ablationMin = 10;
       o.ablationMax = 20;
     }},
    {"detector spike in a signal", [](samplegen::Options& o) { o.seed = 2; }},
    {"Thermo, a late shot whose tail reaches the ablation", [](samplegen::Options& o) {
       o.layout = samplegen::Layout::Qtegra;
       o.lateShot = o.spikes = true;
     }},
    {"carbonates, 7-74 s", [](samplegen::Options& o) {
       o.kind = samplegen::Kind::Carbonate;
       o.ablationMin = 7;
       o.ablationMax = 74;
     }},
    {"zircons, 6 s gas blank and 24 s ablation in 30 s, surface Pb", [](samplegen::Options& o) {
       o.kind = samplegen::Kind::UPb;
       o.gasBlank = 6;
       o.ablationMin = o.ablationMax = 24;
       o.washout = 0;
       o.surfacePb = true;
     }},
    {"QC at the start, 5 s washout", [](samplegen::Options& o) {
       o.qcAtStart = true;
       o.washout = 5;
     }},
    {"carbonates, a spike of twice the level on 43Ca or 44Ca", [](samplegen::Options& o) {
       o.kind = samplegen::Kind::Carbonate;
       o.channelSpike = true;
     }},
    {"zircons, 20-60 s ablations", [](samplegen::Options& o) {
       o.kind = samplegen::Kind::UPb;
       o.ablationMin = 20;
       o.ablationMax = 60;
     }},
    {"zircons, 0.5-s readings, 26 s of gas blank, 50-s ablations opening high, a spike of twice 238U",
     halfSecondZirconSession},
};
class RightPart : public IntervalBatch, public ::testing::WithParamInterface<RightPartCase> {};
INSTANTIATE_TEST_SUITE_P(IntervalBatch, RightPart, ::testing::ValuesIn(kRightPartCases));

TEST_P(RightPart, EachProposalLiesInIt) {
  const RightPartCase& c = GetParam();
  SCOPED_TRACE(c.what);
  samplegen::Options o;
  c.set(o);
  const samplegen::Batch b = run(o);
  RunState& rs = peltrix::run();
  // The batch's median ablation (the lower middle one), by the truth.
  std::vector<double> ablations;
  for (const auto& a : b.analyses) ablations.push_back(a.timeline.ablationEnd - a.timeline.ablationStart);
  std::sort(ablations.begin(), ablations.end());
  const double median = ablations[(ablations.size() - 1) / 2];
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
    SCOPED_TRACE(s.name());
    const samplegen::AnalysisTruth& truth = b.analyses[i - 1];
    const samplegen::Timeline& tl = truth.timeline;
    const int bg1 = int(number(s, 14, 3)), bg2 = int(number(s, 15, 3));
    const int sg1 = int(number(s, 16, 3)), sg2 = int(number(s, 17, 3));
    EXPECT_LE(bg1, bg2);
    EXPECT_GE(timeAt(s, bg1), tl.gasBlankStart);
    EXPECT_LT(timeAt(s, bg2), tl.cleanBlankEnd());
    EXPECT_GE(bg2 - bg1 + 1, 10) << "a background of a few readings";
    for (const samplegen::Spike& k : truth.spikes)
      if (k.channel < 0) {
        EXPECT_FALSE(k.reading >= bg1 && k.reading <= bg2) << "a burst in the background";
      }
    EXPECT_GT(timeAt(s, sg1), tl.ablationStart);
    EXPECT_LT(timeAt(s, sg1), tl.ablationEnd);
    EXPECT_GT(sg2, sg1 + 10);
    // (A reading stamped within half a reading after the laser stops holds the ablation still.)
    EXPECT_LE(timeAt(s, sg2), tl.ablationEnd + 0.5 * (timeAt(s, 2) - timeAt(s, 1)));
    // No signal covers less than half its ablation, unless the ablation is
    // short (under half the batch's median), as its sheet says.
    const double ablation = tl.ablationEnd - tl.ablationStart;
    const bool shortAblation = ablation < 0.5 * median, clearlyLong = ablation > 0.6 * median;
    if (!shortAblation) { EXPECT_GE(timeAt(s, sg2) - timeAt(s, sg1), 0.5 * ablation); }
    const std::string note = s.text(18, 4);
    if (clearlyLong) { EXPECT_EQ(note.find("Short ablation"), std::string::npos) << note; }
    if (ablation < 0.4 * median) { EXPECT_EQ(note.rfind("Short ablation", 0), 0u) << note; }
    // Cut at the ablation's end only where the run's length is longer: the
    // sheet says so. A window shorter than the run's length that covers less
    // than 80 % of its ablation (from the proposed start B14 to C18) says so
    // too, with both lengths; no other window carries a note.
    const int fixed = int(std::floor(number(info(), 82, 5) * float(rs.ReadingRate))) + sg1;
    const int ablationReadings = int(number(s, 18, 3)) - int(number(s, 14, 2)) + 1;
    const bool cut = sg2 - sg1 + 1 < 0.8 * ablationReadings;
    if (sg2 < fixed) {
      EXPECT_FALSE(note.empty());
    } else if (cut) {
      EXPECT_EQ(note.rfind("Window ", 0), 0u) << note;
      EXPECT_NE(note.find("-s ablation (the run's integration length)"), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "");
    }
  }
}

// A signal window that covers less than kWindowShare (80 %) of its ablation
// says so on its sheet (D18, "Window … (set by the analyst)" where the analyst
// moved its end); one that covers more says nothing: the first analysis of a
// generated batch, its window's end (C17) moved to 79 % and to 81 % of its
// ablation (B14 to C18).
TEST_F(IntervalBatch, AWindowShorterThanItsAblationSaysSo) {
  samplegen::Options o;
  o.analyses = 4;
  run(o);
  sheet::Sheet& s = sheetNamed(peltrix::run().AnalysisTable(1).name);
  const int start = int(number(s, 16, 3)), ablation = int(number(s, 18, 3)) - int(number(s, 14, 2)) + 1;
  ASSERT_GT(ablation, 100);
  for (const double share : {0.79, 0.81}) {
    SCOPED_TRACE(share);
    const int window = share < 0.8 ? int(std::floor(share * ablation)) : int(std::ceil(share * ablation));
    s.setValue(17, 3, Value(start + window - 1));
    book->application().calculate();
    const std::string note = s.text(18, 4);
    if (share < 0.8) {
      EXPECT_EQ(note.rfind("Window ", 0), 0u) << note;
      EXPECT_NE(note.find("-s ablation (set by the analyst)"), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "");
    }
  }
}

// A zircon session that opens with glass spots of 5 to 6.5 s among 40-s
// ablations: each glass spot's ablation, under half the batch's median, is
// checked again and stands; its sheet and its comment in the analysis list
// (which the reports show) say so. The zircons carry no such note.
TEST_F(IntervalBatch, ShortAblationsStandAndSaySo) {
  samplegen::Options o;
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 3;
  o.analyses = 12;
  const samplegen::Batch b = run(o);
  RunState& rs = peltrix::run();
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
    SCOPED_TRACE(s.name());
    const samplegen::Timeline& tl = b.analyses[i - 1].timeline;
    const bool glass = b.analyses[i - 1].sample.rfind("NIST", 0) == 0;
    const std::string note = s.text(18, 4), comment = info().text(100 + i, 13);
    if (!glass) {
      EXPECT_EQ(note.find("Short ablation"), std::string::npos) << note;
      EXPECT_EQ(comment, "");
      continue;
    }
    EXPECT_EQ(note.rfind("Short ablation (", 0), 0u) << note;
    EXPECT_NE(note.find("the signal ends with it at reading " + s.text(18, 3)), std::string::npos) << note;
    EXPECT_EQ(comment.rfind("Short ablation (", 0), 0u) << comment;
    // The signal ends with the glass' ablation.
    EXPECT_LE(timeAt(s, int(number(s, 17, 3))), tl.ablationEnd);
    EXPECT_GT(timeAt(s, int(number(s, 17, 3))), tl.ablationEnd - 1.5);
  }
}

// A zircon session that opens with short glass spots: the run's integration
// length is the zircons', not the first glass spot's few seconds, and the
// glass spots' own windows still begin inside their ablation.
TEST_F(IntervalBatch, ZirconBatchOpeningWithGlassSpotsGetsTheZirconsLength) {
  samplegen::Options o;
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 3;
  const samplegen::Batch b = run(o);
  RunState& rs = peltrix::run();
  const double E82 = number(info(), 82, 5);
  EXPECT_EQ(rs.FixedIntegrationTime, int(E82));
  int zircons = 0;
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
    SCOPED_TRACE(s.name());
    const samplegen::Timeline& tl = b.analyses[i - 1].timeline;
    const double sg1 = timeAt(s, int(number(s, 16, 3))), sg2 = timeAt(s, int(number(s, 17, 3)));
    EXPECT_GT(sg1, tl.ablationStart);
    EXPECT_LT(sg1, tl.ablationEnd);
    if (b.analyses[i - 1].sample.rfind("NIST", 0) == 0) continue;
    ++zircons;
    // The window covers the zircon's ablation from its start (plus the delay)
    // to within a few seconds of its end.
    EXPECT_GT(sg2 - sg1, 0.85 * (tl.ablationEnd - tl.ablationStart));
    EXPECT_LT(sg2, tl.ablationEnd + 5);
  }
  EXPECT_GT(zircons, 10);
  EXPECT_GT(E82, 30);
}

// Hf windows of Neptune exports (volts, baseline subtracted, no gas blank)
// through the import, the template and the copy loop: a spot drilled through
// its grain, whose signal falls gradually while its interference-corrected
// 176Hf/177Hf holds, keeps its window to its last reading at half its plateau.
class HfWindows : public IntervalBatch {
 protected:
  // Runs the Neptune batch of `folder` as an Hf isotope-ratio run; the signal
  // end (C17) of each analysis by its name.
  std::map<std::string, int> signalEnds(const fs::path& folder, const std::string& prefix) {
    RunState& rs = peltrix::run();
    rs.RawDataFolder = folder.string();
    rs.SelectedFileName = prefix + "_List.xlsx";
    rs.FilePrefix = prefix;
    rs.RawDataExt = ".exp";
    rs.InstrumentMake = InstrumentMake("Neptune");
    setType(ProDataType::HfIsoRatio, "Hf");
    rs.CalcCode = "Hf";
    rs.DataKind = DataKind::Laser;
    frame::LoadLuYbHfInterference();
    LoadAnalysisList();
    LoadAnalyses();
    BuildAnalysisSheetTemplate();
    WriteSignalStatistics(1);
    CalculateAverageValues(2, rs.AnalysisNum);
    std::map<std::string, int> ends;
    for (int i = 1; i <= rs.AnalysisNum; ++i) {
      sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
      ends[s.name()] = int(number(s, 17, 3));
    }
    return ends;
  }
};

// The real Neptune session beside the repository (hf-neptune-zircon, its
// README): HF17002's grain thins out from cycle 32 on, its 177Hf above half
// its plateau to cycle 47 (0.63 V of 1.24), its cycle-by-cycle corrected
// 176Hf/177Hf the same from cycle 20 to 48; its 178Hf/180Hf rises by 0.26 % as
// it falls (the instrument's mass bias). Its window runs to cycle 46 to 48;
// HF17001, steady over its 200 cycles, keeps all of them.
TEST_F(HfWindows, TheRealDrilledThroughSpotKeepsItsGrainToHalfItsPlateau) {
  const fs::path session = realExportsFolder() / "hf-neptune-zircon";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  const std::map<std::string, int> ends = signalEnds(session, "HF17");
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends.at("HF17001"), 200);
  EXPECT_GE(ends.at("HF17002"), 46);
  EXPECT_LE(ends.at("HF17002"), 48);
}

// Generated Neptune spots of that shape (every third drilled through at
// cycle 31, its grain thinning out over 4.4 s, its surface richer in Yb, the
// mass bias following the load): each drilled spot's window ends within a
// cycle of its last reading at half its plateau (by the truth's shape), every
// other spot's at its last cycle.
TEST_F(HfWindows, GeneratedSpotsDrilledThroughLikeTheRealOneKeepTheirGrain) {
  samplegen::Options o;
  o.kind = samplegen::Kind::Hf;
  o.layout = samplegen::Layout::Neptune;
  o.analyses = 12;
  o.drillThrough = true;
  o.drillThroughAt = {31};
  o.drillFall = 4.4;
  o.earlyYbZoning = 1.25;
  o.loadBias = 0.5;
  o.washoutTail = true;
  o.outDir = tmp / "batch";
  const samplegen::Batch b = samplegen::generateBatch(o);
  const std::map<std::string, int> ends = signalEnds(o.outDir, "LA25");
  int drilled = 0;
  for (const samplegen::AnalysisTruth& a : b.analyses) {
    SCOPED_TRACE(a.name);
    const int n = static_cast<int>(a.shape.size());
    if (std::isnan(a.timeline.drillThrough)) {
      EXPECT_EQ(ends.at(a.name), n);
      continue;
    }
    ++drilled;
    const auto top = std::max_element(a.shape.begin(), a.shape.end());
    int half = static_cast<int>(top - a.shape.begin());  // from the plateau, the last reading at half of it
    while (half < n && a.shape[static_cast<std::size_t>(half)] >= 0.5 * *top) ++half;
    EXPECT_NEAR(ends.at(a.name), half, 1);
  }
  EXPECT_EQ(drilled, 4);
}

// Every analysis sheet keeps its own file's header lines (its acquisition
// time) and channel labels under the template's header block.
class HeaderLines : public IntervalBatch, public ::testing::WithParamInterface<samplegen::Layout> {};
INSTANTIATE_TEST_SUITE_P(IntervalBatch, HeaderLines,
                         ::testing::Values(samplegen::Layout::Agilent, samplegen::Layout::Qtegra));

TEST_P(HeaderLines, EachAnalysisSheetKeepsItsOwn) {
  const samplegen::Layout layout = GetParam();
  SCOPED_TRACE(int(layout));
  samplegen::Options o;
  o.analyses = 4;
  o.layout = layout;
  // Latin-1 "µ" in the Agilent method name, GBK Chinese in the Qtegra tune name.
  const bool latin1 = layout == samplegen::Layout::Agilent;
  o.headerEncoding = latin1 ? samplegen::HeaderEncoding::Latin1 : samplegen::HeaderEncoding::Gbk;
  const samplegen::Batch b = run(o);
  RunState& rs = peltrix::run();
  const int H = rs.HeaderRow;
  ASSERT_NE(b.analyses[0].acquired, b.analyses[1].acquired);
  for (int i = 1; i <= 4; ++i) {
    sheet::Sheet& s = sheetNamed(rs.AnalysisTable(i).name);
    SCOPED_TRACE(s.name());
    // "2025-03-12 09:04:26" as the export writes it: 12/03/2025 09:04:26 or 12.03.2025 09:04:26.
    const std::string& a = b.analyses[i - 1].acquired;
    const std::string day = a.substr(8, 2), month = a.substr(5, 2), year = a.substr(0, 4), time = a.substr(11);
    std::string header;
    for (int r = 25; r < H; ++r)
      for (int c = 4; c <= 6; ++c) header += s.text(r, c) + "|";
    if (layout == samplegen::Layout::Agilent) {
      EXPECT_NE(header.find(day + "/" + month + "/" + year + " " + time), std::string::npos) << header;
      EXPECT_NE(header.find(s.name() + ".D"), std::string::npos) << header;  // its own data-file path
    } else {
      EXPECT_NE(header.find("Started|" + day + "." + month + "." + year + " " + time), std::string::npos) << header;
    }
    EXPECT_NE(header.find(latin1 ? "40\u00b5m" : "\u6fc0\u5149\u5265\u8680"), std::string::npos)
        << "the header's own text: " << header;
    EXPECT_EQ(s.value(H, 5), sheetNamed(rs.AnalysisTable(1).name).value(H, 5));
    // The template's cells of the header block.
    EXPECT_EQ(s.value(H, 2), Value("BgSig"));
    EXPECT_TRUE(s.hasFormula(H - 2, 2));
  }
}

}  // namespace
}  // namespace peltrix::testing
