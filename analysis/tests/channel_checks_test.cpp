// A saturated channel through the run's channel checks: Sr88 of one unknown of
// a generated glass batch clipped at half its peak, as a saturated detector
// gives it (exactly flat, alternating by one count, or with one count of noise),
// is named with its file and its readings at the top, and its analysis'
// comment says "Flat top: Sr88"; the batch as generated, and a plateau at the
// same level that scatters by its counting statistics alone, are not. The rule
// takes ten readings at the top: runs of nine are not named, runs of ten are.
// At a low count rate (540 counts of the dwell a reading) a wobble of two
// counts is named, as a clipped detector's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/channel_checks.h"
#include "analysis/run_bridge.h"
#include "analysis/tests/generated_batch_fixture.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "import/analysis_list.h"
#include "import/isotope_labels.h"
#include "import/laser_import.h"
#include "import/run_bridge.h"
#include "tests/support/scripted_talk.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

using namespace analysis;

// Sr88 clipped at `cap` cps (half its peak; or where a reading holds
// `countsAtCap` counts in its time; or `countsOfDwell` counts of its dwell):
// each reading above it becomes `clip(k, cap, count)`, k counting the clipped
// readings from 0, `count` one count of its dwell in cps.
struct Clip {
  const char* what;
  std::function<double(int k, double cap, double count)> clip;
  bool named;
  int run = 0;  // the run of readings at the top the notice names (0: every reading above the cap)
  double countsAtCap = 0;
  double countsOfDwell = 0;
};
void PrintTo(const Clip& c, std::ostream* os) { *os << c.what; }

// A clipped top broken by a reading at 90 % of the cap every `every` readings.
std::function<double(int, double, double)> brokenEvery(int every) {
  return [every](int k, double cap, double count) { return k % every == every - 1 ? 0.9 * cap : cap - count * (k % 2); };
}

// Readings within a thousandth of the cap.
double steadier(int k, double cap, double) { return cap * (1 + 0.001 * ((k * 7 + k / 3) % 3 - 1)); }

// The cap, alternating with a reading `counts` counts below it.
std::function<double(int, double, double)> alternatingBy(int counts) {
  return [counts](int k, double cap, double count) { return cap - count * counts * (k % 2); };
}

// A plateau at the cap that scatters by its counting statistics alone (no flicker).
double countingAlone(int k, double cap, double count) {
  static std::mt19937 random;
  if (k == 0) random.seed(11);
  std::normal_distribution<double> normal;
  const double counts = cap / count;
  return count * std::round(counts + std::sqrt(counts) * normal(random));
}

// 540 counts of the dwell a reading (a calibrant's Ba137 clipped at 9.0e4 cps
// on a 6-ms dwell): the least counting scatter 23.2 counts, kClipBand of it
// 11.6 counts.
constexpr double kLowCounts = 540;
const int kBandCounts = static_cast<int>(thresholds::kClipBand.value * std::sqrt(kLowCounts));
constexpr int kRun = static_cast<int>(thresholds::kSaturatedReadings.value);

const Clip kClips[] = {
    {"as generated", {}, false},
    {"exactly flat", [](int, double cap, double) { return cap; }, true},
    {"alternating by one count", alternatingBy(1), true},
    {"one count of noise", [](int k, double cap, double count) { return cap + count * ((k * 7 + k / 3) % 3 - 1); },
     true},
    {"counting statistics alone", countingAlone, false},
    // kSaturatedReadings (ten) readings at the top in a row, and one fewer.
    {"runs of kSaturatedReadings - 1 readings at the top", brokenEvery(kRun), false},
    {"runs of kSaturatedReadings readings at the top", brokenEvery(kRun + 1), true, kRun},
    // A low count rate whose readings are whole counts of the channel's dwell
    // (its gas blank counts none and one): its dwell sets the counting scatter,
    // a wobble of two counts is a clipped detector's; the top's readings
    // alternating by kClipBand of that scatter (rounded down, 11 counts) or a
    // count more (12) lie on either side of the band.
    {"two counts of noise, 540 counts of the dwell a reading",
     [](int k, double cap, double count) { return cap + count * ((k * 7 + k / 3) % 5 - 2); }, true, 0, 0, kLowCounts},
    {"alternating by kClipBand of the counting scatter, 540 counts of the dwell", alternatingBy(kBandCounts), true, 0, 0,
     kLowCounts},
    {"alternating by a count more, 540 counts of the dwell", alternatingBy(kBandCounts + 1), false, 0, 0, kLowCounts},
    {"counting statistics alone, 540 counts of the dwell", countingAlone, false, 0, 0, kLowCounts},
    // A top steadier than counting statistics allows (a thousandth), its
    // readings no whole counts of a dwell, where a reading at it holds just
    // under or just over kLeastClipCounts (1000) counts in the reading's time:
    // below, only an exactly repeated top is told from counting scatter (volts
    // of a Faraday cup count no ions).
    {"steadier than counting, 0.99 kLeastClipCounts a reading", steadier, false, 0,
     0.99 * thresholds::kLeastClipCounts.value},
    {"steadier than counting, 1.01 kLeastClipCounts a reading", steadier, true, 0,
     1.01 * thresholds::kLeastClipCounts.value},
};

class SaturatedChannel : public GeneratedBatch, public ::testing::WithParamInterface<Clip> {};
INSTANTIATE_TEST_SUITE_P(Clips, SaturatedChannel, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<Clip>& p) { return std::to_string(p.index); });

TEST_P(SaturatedChannel, IsNamedByItsScatterAtTheTop) {
  const Clip& c = GetParam();
  SCOPED_TRACE(c.what);
  samplegen::Options opts;
  opts.analyses = 12;
  opts.outDir = tmp / "batch";
  const samplegen::Batch batch = samplegen::generateBatch(opts);
  RunState& rs = run();
  useGeneratedBatchFiles(opts.outDir);
  setType(ProDataType::LaserElementContent);
  rs.CalcCode = "EC";
  rs.DataKind = DataKind::Laser;
  LoadAnalysisList();
  LoadAnalyses();
  ASSERT_TRUE(services().shownMessages.empty());

  // The first unknown's Sr88 on its sheet, as the import placed it (labels in row 28).
  int unknown = 0;
  while (batch.analyses[static_cast<std::size_t>(unknown)].role != "Unknown") ++unknown;
  const std::string name = batch.analyses[static_cast<std::size_t>(unknown)].name;
  sheet::Sheet& s = sheetNamed(name);
  constexpr int kLabels = 28;
  int sr = 5;
  while (s.text(kLabels, sr) != "Sr88") ASSERT_LT(++sr, 100);
  const int readings = batch.analyses[static_cast<std::size_t>(unknown)].readings;
  std::vector<double> x;
  for (int r = kLabels + 1; r <= kLabels + readings; ++r) x.push_back(s.value(r, sr).number());
  // One count: the smallest count rate read (the gas blank counts single ions).
  double count = std::numeric_limits<double>::infinity(), peak = 0;
  for (const double v : x) {
    if (v > 0) count = std::min(count, v);
    peak = std::max(peak, v);
  }
  const double cap = c.countsOfDwell > 0 ? c.countsOfDwell * count
                    : c.countsAtCap > 0   ? c.countsAtCap / batch.reading
                                          : std::round(peak / 2 / count) * count;
  // The readings above the cap stand in one run (the ablation's plateau): the oracle of the run named.
  int first = 0, above = 0;
  for (int p = 1; p <= readings; ++p)
    if (x[static_cast<std::size_t>(p - 1)] > cap && above++ == 0) first = p;
  ASSERT_GT(above, 100);
  ASSERT_GT(count, 100);  // one count of a dwell of milliseconds
  for (int p = first; p < first + above; ++p) ASSERT_GT(x[static_cast<std::size_t>(p - 1)], cap) << p;
  if (c.clip)
    for (int p = first; p < first + above; ++p) s.setValue(kLabels + p, sr, Value(c.clip(p - first, cap, count)));

  BuildAnalysisSheetTemplate();
  WriteForFigureSheet();
  WriteSignalStatistics(1);
  CalculateAverageValues(2, rs.AnalysisNum);
  NormalizeIsotopeLabels();
  SummaryCalculatedData();
  services().shownMessages.clear();
  CheckChannelsOfEachAnalysis();

  std::string said;
  for (const auto& m : services().shownMessages) said += m.prompt + "\n";
  const int row = frame::analysisRow(unknown + 1);
  const std::string comment = info().text(row, frame::analysis_columns::kComment);
  if (!c.named) {
    EXPECT_EQ(said.find("flat top"), std::string::npos) << said;
    EXPECT_EQ(comment.find("Flat top"), std::string::npos) << comment;
    return;
  }
  const std::string run = std::to_string(c.run > 0 ? c.run : above) + " consecutive readings (from reading " +
                          std::to_string(first) + ")";
  EXPECT_NE(said.find(name + ".csv (" + name + "), Sr88: "), std::string::npos) << said;
  EXPECT_NE(said.find(run), std::string::npos) << run << "\n" << said;
  EXPECT_NE(said.find("a flat top, as a saturated detector gives; the channel reads low there."), std::string::npos)
      << said;
  EXPECT_NE(comment.find("Flat top: Sr88"), std::string::npos) << comment;
  // Only that channel of that analysis.
  EXPECT_EQ(said.find("flat top"), said.rfind("flat top")) << said;
}

// The other limits of the channel checks, each on both sides, on analysis
// sheets written by hand (30 readings of gas blank, background flag 1, then
// 60 of signal, flag 3, 0.3 s apart) through the typed check and its talk:
// - a channel of one value throughout names its detector as likely dead where
//   the batch's other analyses count above kDeadChannelRate (10^4 cps) in it,
//   and only where its analysis was ablated: a channel's signal
//   kAblationRise (ten) times above its first readings and kCountingRate
//   (100 cps) besides;
// - a channel whose background mean lies below 0 by more than
//   kNegativeMeanErrors (three) standard errors of it is named;
// - a top within kClipBand (half) the least counting scatter of the highest
//   reading is a flat top (a reading there of 30000 counts);
// - a channel's readings are whole counts of its dwell where no two of them
//   lie closer than one count less kCountStepShare.
class ChannelLimits : public RunWorkbookTest {
 protected:
  static constexpr int kBlank = 30, kSignal = 60, kF0 = 29;
  // analyses[i][k](p): channel k of analysis i + 1 at reading p (from 1).
  using Channel = std::function<double(int p)>;
  std::string check(const std::vector<std::vector<Channel>>& analyses) {
    startRun();
    openRunWorkbook("Book" + std::to_string(++books_), {"Information"});
    namespace asc = frame::analysis_sheet_columns;
    analysis::ChannelCheckInputs in;
    in.channels = {"Na23", "Sr88"};
    for (std::size_t i = 0; i < analyses.size(); ++i) {
      const std::string name = "A" + std::to_string(i + 1);
      sheet::Sheet& s = book->addSheet(name);
      for (int p = 1; p <= kBlank + kSignal; ++p) {
        const int r = kF0 + p - 1;
        s.setValue(r, p <= kBlank ? asc::kBackgroundFlag : asc::kSignalFlag, Value(p <= kBlank ? 1 : 3));
        s.setValue(r, asc::kTime, Value(0.3 * p));
        for (std::size_t k = 0; k < analyses[i].size(); ++k)
          s.setValue(r, asc::kFirstChannel + static_cast<int>(k), Value(analyses[i][k](p)));
      }
      in.analyses.push_back(name);
    }
    in.g.N = static_cast<int>(analyses.size());
    in.g.n = static_cast<int>(in.channels.size());
    in.g.F0 = kF0;
    in.lastRow = kF0 + kBlank + kSignal - 1;
    ScriptedTalk talk;
    in.talk = &talk;
    analysis::checkChannelsOfEachAnalysis(*book, in);
    std::string said;
    for (const std::string& t : talk.texts()) said += t + "\n";
    return said;
  }
  // A gas blank at `blank`, a signal at `signal`, each varying by a few per cent.
  static Channel rising(double blank, double signal) {
    return [=](int p) { return (p <= kBlank ? blank : signal) * (1 + 0.02 * (p % 5 - 2)); };
  }
  static Channel constant(double v) {
    return [=](int) { return v; };
  }

 private:
  int books_ = 0;
};

TEST_F(ChannelLimits, DeadChannelsOnBothSidesOfTheirLimits) {
  const std::string dead = "Na23: no signal in A4 (every reading the same, the gas blank included)";
  const struct Case {
    const char* what;
    double others;                 // Na23 of analyses 1 to 3 throughout (cps)
    double blank, signal;          // Sr88 of analysis 4
    bool named;
  } cases[] = {
      {"the others at 9900 cps", 9900, 10, 1e5, false},
      {"the others at 10100 cps", 10100, 10, 1e5, true},
      // Sr88 of analysis 4 from a gas blank of 0: ablated above 100 cps.
      {"a signal of 99 cps over no gas blank", 1e5, 0, 99, false},
      {"a signal of 101 cps over no gas blank", 1e5, 0, 101, true},
      // From a gas blank of 1000 cps: ablated above 10 x 1000 + 100.
      {"a signal of 10090 cps over 1000", 1e5, 1000, 10090, false},
      {"a signal of 10110 cps over 1000", 1e5, 1000, 10110, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Channel>> analyses(3, {rising(c.others, c.others), rising(10, 1e5)});
    // Analysis 4's Sr88 steady within its gas blank and its signal (the mean of the first five readings its start).
    analyses.push_back({constant(0), [c](int p) { return p <= kBlank ? c.blank : c.signal; }});
    const std::string said = check(analyses);
    EXPECT_EQ(said.find(dead) != std::string::npos, c.named) << said;
  }
  // The first readings an ablation is judged against are kStartReadings: Sr88
  // of analysis 4 at 0 up to reading `quiet`, at 1000 cps from the next on (its
  // signal's mean 1000). With every first reading quiet it rose from 0 (ablated,
  // its silent Na23 named); with one of them at 1000 their mean of 200 asks for
  // 10 x 200 + 100 = 2100 cps.
  const int start = static_cast<int>(thresholds::kStartReadings.value);
  for (const int quiet : {start, start - 1}) {
    SCOPED_TRACE(quiet);
    std::vector<std::vector<Channel>> analyses(3, {rising(1e5, 1e5), rising(10, 1e5)});
    analyses.push_back({constant(0), [quiet](int p) { return p <= quiet ? 0.0 : 1000.0; }});
    const std::string said = check(analyses);
    EXPECT_EQ(said.find(dead) != std::string::npos, quiet == start) << said;
  }
}

TEST_F(ChannelLimits, NegativeBackgroundsAndClippedTopsOnBothSides) {
  // A background of 30 readings alternating by 1 about -a: its standard error
  // is sqrt(30 / 29) / sqrt(30) = 0.1857, three of them 0.5571.
  const auto negativeBackground = [](double a) -> Channel {
    return [a](int p) { return p <= kBlank ? -a + (p % 2 ? 1 : -1) : 1000.0 + 100 * (p % 7); };
  };
  // A top of 10^5 cps read every 0.3 s (30000 counts: a counting scatter of
  // 577.4 cps) alternating with readings `below` that scatter under it.
  const auto clipped = [](double below) -> Channel {
    return [below](int p) {
      if (p <= kBlank) return 20.0 + p % 3;
      if (p <= kBlank + 20) return 5e4 * (1 + 0.05 * (p % 4));
      return p % 2 ? 1e5 : 1e5 - below * std::sqrt(1e5 / 0.3);
    };
  };
  // A low count rate of a 6-ms dwell (one count 166.67 cps): a gas blank of
  // none, one and two counts, one reading there `step` counts above two, the
  // signal's rise in whole counts, then a top of 540 counts alternating with
  // 538 (two counts below it: 333 cps). Its readings are whole counts of that
  // dwell where no two lie closer than kCountStepShare less than a count:
  // judged by that dwell's counting scatter (1936 cps at the top) the top is
  // flat, by the reading's 0.3 s (274 cps) not.
  const auto lowCountTop = [](double step) -> Channel {
    return [step](int p) {
      const double count = 1 / 0.006;
      if (p == 7) return (2 + step) * count;
      if (p <= kBlank) return (p % 3) * count;
      if (p <= kBlank + 20) return (300 + 15 * (p % 4)) * count;
      return (p % 2 ? 540 : 538) * count;
    };
  };
  const double share = thresholds::kCountStepShare.value;
  const struct Case {
    const char* what;
    Channel na;
    const char* says;  // "" : nothing said
  } cases[] = {
      {"a background 2.9 standard errors below 0", negativeBackground(2.9 * 0.1857), ""},
      {"a background 3.1 standard errors below 0", negativeBackground(3.1 * 0.1857),
       "A1, Na23: 17 % of the readings are negative, and its background reads -0.5757 cps on average"},
      {"a top alternating by 0.45 of its counting scatter", clipped(0.45),
       "A1 (A1), Na23: its count rate stays within 259.8 cps of its highest, 1E+05 cps, over 40 consecutive readings"},
      {"a top alternating by 0.55 of its counting scatter", clipped(0.55), ""},
      {"two counts of wobble, readings kCountStepShare and a half apart", lowCountTop(1 - share + 0.005),
       "A1 (A1), Na23: its count rate stays within 333.3 cps of its highest, 9E+04 cps"},
      {"two counts of wobble, readings kCountStepShare less a half apart", lowCountTop(1 - share - 0.005), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string said = check({{c.na, rising(10, 1e5)}, {rising(10, 1e4), rising(10, 1e5)}});
    if (*c.says == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace peltrix::testing
