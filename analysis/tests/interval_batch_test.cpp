// The interval proposal on generated batches: each proposal inside the right
// part of its analysis (from the generator's truth), the proposals of plain
// batches as the moving-deviation rule gives them, and the batch's
// integration length.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <tuple>

#include "analysis/tests/analysis_fixture.h"
#include "import/analysis_list.h"
#include "import/laser_import.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace analysis;

// The moving-deviation rule written out on its own (positions from 1).
struct Rule {
  int bgEnd, onset, signalLength;
};
std::optional<double> stdev(const std::vector<double>& v, int a, int b) {
  a = std::max(a, 0);
  b = std::min(b, int(v.size()) - 1);
  if (b - a + 1 < 2) return std::nullopt;
  double m = 0;
  for (int i = a; i <= b; ++i) m += v[i];
  m /= (b - a + 1);
  double s = 0;
  for (int i = a; i <= b; ++i) s += (v[i] - m) * (v[i] - m);
  return std::sqrt(s / (b - a));
}
double mean(const std::vector<double>& v, int a, int b) {
  b = std::min(b, int(v.size()) - 1);
  return std::accumulate(v.begin() + a, v.begin() + b + 1, 0.0) / (b - a + 1);
}
Rule rule(const std::vector<double>& x) {
  const int S = int(x.size());
  const int w1 = S <= 100 ? 5 : 7, w2 = S <= 100 ? 7 : 9;
  std::vector<double> f(S), b(S), r(S);
  for (int p = 0; p < S; ++p) {
    f[p] = stdev(x, p, p + w1).value_or(0);
    b[p] = stdev(x, p - w2, p).value_or(0);
  }
  Rule o{};
  o.bgEnd = int(std::max_element(f.begin(), f.end()) - f.begin()) + 1 - 3;
  o.onset = int(std::max_element(b.begin(), b.end()) - b.begin()) + 1;
  const double level = std::round(mean(x, 0, std::max(0, o.bgEnd)) * 1e4) / 1e4;
  std::vector<double> y(S);
  for (int p = 0; p < S; ++p) y[p] = x[p] + level;
  for (int p = 0; p < S; ++p) r[p] = stdev(y, p, p + w2) ? *stdev(y, p, p + w2) / mean(y, p, p + w2) : 0;
  const int from = o.onset + 10;
  const double all = *std::max_element(r.begin(), r.end());
  const double tail = from < S ? *std::max_element(r.begin() + from, r.end()) : 0;
  for (int p = o.onset - 1; p < S; ++p)
    if (p >= from ? r[p] == tail : r[p] == all) {
      o.signalLength = p - o.onset + 2 - (2 * S) / 100;
      break;
    }
  return o;
}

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
    rs.InstrumentMake = Value(opts.layout == samplegen::Layout::Qtegra ? "iCAP Q" : "Agilent");
    setType("LaserElementContent");
    rs.CalcCode = Value("EC");
    rs.DataKind = Value("LaserData");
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
    sheet::Sheet& s = sheetNamed(variantText(rs.AnalysisTable(i).name));
    SCOPED_TRACE(s.name());
    const samplegen::Timeline& tl = b.analyses[i - 1].timeline;
    const std::vector<double> x = trace(s);
    const Rule want = rule(x);
    const int S = int(x.size());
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
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(variantText(rs.AnalysisTable(i).name));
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
    EXPECT_LE(timeAt(s, sg2), tl.ablationEnd);
    // Cut at the ablation's end only where the run's length is longer: the
    // sheet says so.
    const int fixed = int(std::floor(number(info(), 82, 5) * float(rs.ReadingRate))) + sg1;
    EXPECT_EQ(s.text(18, 4).empty(), sg2 >= fixed) << s.text(18, 4);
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
  EXPECT_EQ(num(rs.FixedIntegrationTime), int(E82));
  int zircons = 0;
  for (int i = 1; i <= rs.AnalysisNum; ++i) {
    sheet::Sheet& s = sheetNamed(variantText(rs.AnalysisTable(i).name));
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
    sheet::Sheet& s = sheetNamed(variantText(rs.AnalysisTable(i).name));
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
    EXPECT_EQ(s.value(H, 5), sheetNamed(variantText(rs.AnalysisTable(1).name)).value(H, 5));
    // The template's cells of the header block.
    EXPECT_EQ(s.value(H, 2), Value("BgSig"));
    EXPECT_TRUE(s.hasFormula(H - 2, 2));
  }
}

}  // namespace
}  // namespace peltrix::testing
