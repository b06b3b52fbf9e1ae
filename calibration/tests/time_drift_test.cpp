#include "calibration/run_bridge.h"
#include "calibration/time_drift.h"
#include "calibration/drift_axis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "calibration/tests/calibration_fixture.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "tests/support/drift_oracle.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::calibration {
namespace {

using namespace testing;
using peltrix::testing::ScriptedTalk;
using frame::fx;

// N analyses on three channels whose sensitivity drifts linearly with the
// analysis number, each well above its background (its rate known to 2 %);
// the analyses in qcAt are the QC standard "QC".
Batch driftBatch(int N, const std::set<int>& qcAt, peltrix::ProDataType type = ProDataType::LaserElementContent,
                 const std::string& sampleType = "Silicate") {
  Batch b;
  b.proDataType = type;
  b.sampleType = sampleType;
  b.channels = {"Na", "Fe", "Sr"};
  b.qcName = "QC";
  for (int a = 1; a <= N; ++a) {
    const double drift = 1 + 0.02 * a + 0.001 * a * a;
    b.analyses.push_back(
        {qcAt.count(a) ? "QC" : "S" + std::to_string(a), {1000 * drift, 5000 * drift, 80 * drift}, 0.02, 0.1});
  }
  return b;
}

double cellNumber(const char* sheet, long long r, long long c) {
  return sheetNamed(sheet).value(static_cast<int>(r), static_cast<int>(c)).number();
}

TEST(CorrectTimeDrift, GoldenFormulasOfTwentyAnalyses) {
  buildBatch(driftBatch(20, {2, 10, 19}));
  CorrectTimeDrift();
  const std::string pair12 = "=IF(R77C=\"NoQC\",1,FORECAST(RC1,R80C:R81C,R80C1:R81C1))";
  const std::string pair23 = "=IF(R77C=\"NoQC\",1,FORECAST(RC1,R81C:R82C,R81C1:R82C1))";
  // Beyond the QC analyses the factor of the nearest one holds.
  const std::string first = "=IF(R77C=\"NoQC\",1,R80C)", last = "=IF(R77C=\"NoQC\",1,R82C)";
  expectGolden({
      {"Calculation", 76, 5, "Na"},
      {"Calculation", 78, 1, "Cps of first QC for element"},
      {"Calculation", 78, 5, "=R5C"},
      {"Calculation", 80, 4, "=IF(Max(RC5:RC7)<2,if(Min(RC5:RC7)>0.5,1,\"QCErr\"),\"QCErr\")"},
      {"Calculation", 80, 5, "=IF(R78C<>0,IF(ISERROR(R78C/R5C)=TRUE,1,R78C/R5C),1)"},
      {"Calculation", 81, 7, "=IF(R78C<>0,IF(ISERROR(R78C/R13C)=TRUE,1,R78C/R13C),1)"},
      {"Calculation", 82, 6, "=IF(R78C<>0,IF(ISERROR(R78C/R22C)=TRUE,1,R78C/R22C),1)"},
      {"Calculation", 120, 1, "Time-drift corr. coef."},
      {"Calculation", 121, 5, "Na"},
      {"Calculation", 123, 5, first},    // analysis 1, before the first QC
      {"Calculation", 124, 6, pair12},   // analysis 2 is QC 1
      {"Calculation", 131, 7, pair12},   // analysis 9
      {"Calculation", 132, 5, pair23},   // analysis 10 is QC 2
      {"Calculation", 140, 5, pair23},   // analysis 18
      {"Calculation", 141, 5, pair23},   // analysis 19 is QC 3, the last
      {"Calculation", 142, 6, last},     // analysis 20, after the last QC
      {"Calculation", 144, 1, "Time-drift corrected sample (=Mea.*Cal.Coef.)"},
      {"Calculation", 147, 5, "=IF(ISNUMBER(R[-143]C)=FALSE,R[-143]C,R[-143]C*R[-24]C)"},
      {"Calculation", 166, 7, "=IF(ISNUMBER(R[-143]C)=FALSE,R[-143]C,R[-143]C*R[-24]C)"},
      {"Calculation", 171, 5, "=R[-143]C*R[-48]C"},
      {"Calculation", 195, 6, "=R[-143]C*R[-72]C"},
  });
  EXPECT_EQ(sheetNamed("Calculation").value(147, 1), Variant(1.0));
  EXPECT_EQ(sheetNamed("Calculation").value(82, 1), Variant(19.0));
  EXPECT_TRUE(sheetNamed("Calculation").formula(167, 5).empty());  // the row after the block stays free
  ASSERT_EQ(sheetNamed("Calculation").decor().conditionalFormats.size(), 1u);
  EXPECT_EQ(sheetNamed("Calculation").decor().conditionalFormats[0].ranges[0], (sheet::CellRect{80, 5, 82, 7}));
  EXPECT_EQ(services().lastProgress, "Correcting Time-Dependent Sensitivity Drift!");
  EXPECT_TRUE(shown().empty());
}

// The coefficients and corrected rates against the bracketing rule computed
// here: the line through the two QCs that bracket an analysis, the first QC's
// factor before it and the last QC's after it.
TEST(CorrectTimeDrift, CoefficientsFollowTheBracketingQCs) {
  struct Case {
    int N;
    std::set<int> qc;
  };
  const Case cases[] = {{20, {2, 10, 19}}, {12, {1, 12}}, {15, {4, 5, 6, 11}}, {9, {3, 4}}, {20, {9, 10, 12}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.N);
    const Batch b = driftBatch(c.N, c.qc);
    buildBatch(b);
    CorrectTimeDrift();
    RunState& rs = run();
    const long long coef = static_cast<long long>(variantNumber(rs.CalcDriftCoefOffset));
    const long long first = static_cast<long long>(variantNumber(rs.CalcFirstRow));
    std::vector<int> q(c.qc.begin(), c.qc.end());
    const int m = static_cast<int>(q.size());
    for (int ch = 0; ch < 3; ++ch) {
      // QC factors, adjacent QCs averaged from the first of their run.
      std::vector<double> f(m);
      int runStart = 0;
      for (int i = 0; i < m; ++i) {
        const auto rate = [&](int k) { return b.analyses[q[k] - 1].cps[ch]; };
        if (i > 0 && q[i] - q[i - 1] == 1) {
          double sum = 0;
          for (int k = runStart; k <= i; ++k) sum += rate(k);
          f[i - 1] = f[i] = rate(0) / (sum / (i - runStart + 1));
        } else {
          f[i] = rate(0) / rate(i);
          runStart = i;
        }
      }
      for (int a = 1; a <= c.N; ++a) {
        int lo = m - 2;
        for (int i = 0; i + 1 < m; ++i)
          if (a < q[i + 1]) {
            lo = i;
            break;
          }
        const double slope = (f[lo + 1] - f[lo]) / (q[lo + 1] - q[lo]);
        // Before the first QC and after the last, the nearest QC's factor.
        const double expected = a < q.front() ? f.front() : a > q.back() ? f.back() : f[lo] + slope * (a - q[lo]);
        EXPECT_NEAR(cellNumber("Calculation", coef + 2 + a, 5 + ch), expected, 1e-12) << "analysis " << a;
        EXPECT_NEAR(cellNumber("Calculation", first + a - 1, 5 + ch), b.analyses[a - 1].cps[ch] * expected,
                    1e-9 * b.analyses[a - 1].cps[ch]);
      }
    }
  }
}

// A QC value too noisy to tell a drift (a spike in its background or signal:
// its standard error beyond 5 % of it) drives no correction: it reads 1.6
// times its rate here, and moves no analysis. Its factor lies on the line
// through the QCs kept beside it (the nearest one's at the ends), the first
// kept QC the reference; a run of consecutive QCs shares the average of its
// values kept; fewer than two values kept: the element is not corrected
// ("NoQC"). Each is named once, in the notes and the QC's comment (a note
// the saved result tells, no box); the other channels keep the bracketing
// rule. (A channel's name: its symbol and its
// label, "SrSr_ch".)
TEST(CorrectTimeDrift, NoisyQCValuesMoveNoAnalysis) {
  struct Case {
    const char* name;
    int N;
    std::vector<int> qc;
    std::set<int> noisy;  // QC analyses whose Sr is noisy
    std::string says;     // the notice's line on Sr
  };
  const Case cases[] = {
      {"Middle", 20, {2, 10, 19}, {10},
       "SrSr_ch: QC A10 too noisy to use (±40 %); its drift factor taken from the QC analyses beside it"},
      {"First", 20, {2, 10, 19}, {2}, "SrSr_ch: QC A2 too noisy to use (±40 %)"},
      {"Last", 20, {2, 10, 19}, {19}, "SrSr_ch: QC A19 too noisy to use (±40 %)"},
      {"TwoOfFour", 24, {2, 8, 15, 23}, {8, 15},
       "SrSr_ch: QC A8 (±40 %) and A15 (±40 %) too noisy to use; their drift factors taken from the QC analyses "
       "beside them"},
      {"InARun", 15, {4, 5, 6, 11}, {5}, "SrSr_ch: QC A5 too noisy to use (±40 %)"},
      {"OneKept", 12, {1, 12}, {12},
       "SrSr_ch: drift not corrected, its QC readings scatter too much to tell a drift: only A1 of the QC analyses "
       "is known to within ±5 % (±2 %), and a drift takes two; the calibration window's \"Time-drift correction\" "
       "can tick it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b = driftBatch(c.N, std::set<int>(c.qc.begin(), c.qc.end()));
    for (int a : c.noisy) b.analyses[a - 1].cps[2] *= 1.6;
    buildBatch(b);
    frame::clearRunNotes();
    RunState& rs = run();
    const int BO = c.N + 4;
    for (int a : c.noisy) sheetNamed("Calculation").setValue(a + 3 + BO, 7, 0.4 * b.analyses[a - 1].cps[2]);
    CorrectTimeDrift();
    const long long coef = static_cast<long long>(variantNumber(rs.CalcDriftCoefOffset));
    const long long first = static_cast<long long>(variantNumber(rs.CalcFirstRow));
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<double> rate(c.N + 1), noise(c.N + 1, 0.02);
      for (int a = 1; a <= c.N; ++a) rate[a] = b.analyses[a - 1].cps[ch];
      if (ch == 2)
        for (int a : c.noisy) noise[a] = 0.4;
      const std::vector<double> expected = peltrix::testing::driftCoefficients(c.N, c.qc, rate, noise);
      int kept = 0;
      for (int a : c.qc) kept += noise[a] <= 0.05;
      const bool corrected = kept >= 2;
      for (int a = 1; a <= c.N; ++a) {
        EXPECT_NEAR(cellNumber("Calculation", coef + 2 + a, 5 + ch), expected[a], 1e-12) << "analysis " << a;
        EXPECT_NEAR(cellNumber("Calculation", first + a - 1, 5 + ch), rate[a] * expected[a], 1e-9 * rate[a]);
      }
      EXPECT_EQ(sheetNamed("Calculation").text(static_cast<int>(variantNumber(rs.CalcDriftRow)) + 1, 5 + ch),
                corrected ? "" : "NoQC");
    }
    // Named once: a note of the run and the QC's comment, no message box.
    EXPECT_TRUE(shown().empty());
    int noted = 0;
    for (const std::string& note : frame::runNotes()) {
      noted += note.find(c.says) != std::string::npos;
      EXPECT_EQ(note.find("NaNa_ch"), std::string::npos) << note;
    }
    EXPECT_EQ(noted, 1);
    if (c.says.find("too noisy to use") != std::string::npos) {
      for (int a : c.noisy) {
        EXPECT_NE(sheetNamed("Information").text(frame::analysisRow(a), frame::analysis_columns::kComment).find(
                      "Left out of the drift correction of SrSr_ch"),
                  std::string::npos);
      }
    }
  }
}

// The drift lines run along the acquisition times ("Information", column
// "Acquired"): two QC pairs two hours apart, the analyses between them
// measured within minutes of the first pair, each takes the line at its own
// time (a QC value set aside too: its factor on the line through the QCs kept
// beside it, at its time). An analysis without its time, or acquired before
// the one listed above it, is placed between its neighbours by its analysis
// number, named in a notice, a note and its comment; the others keep their
// times. Where more than half the analyses lack theirs, or none has one, the
// lines run along the analysis numbers. The notes of "Report" say which, once.
TEST(CorrectTimeDrift, DriftLinesRunAlongTheAcquisitionTimes) {
  constexpr int N = 12;
  const std::vector<int> qcs = {1, 2, 5, 11, 12};
  // Minutes from the start, unevenly apart, so that a place by number is no analysis' own time.
  std::vector<double> minutes(N + 1);
  for (int a = 1; a <= N; ++a) minutes[a] = a <= 10 ? 3.0 * a + (a % 3 == 0 ? 1.5 : 0.0) : 120.0 + 3.0 * a;
  struct Case {
    const char* what;
    std::set<int> missing;  // analyses without a time
    int backwards;          // an analysis acquired before the one listed above it (0: none)
    bool alongTime;
    std::string note;
    std::string notice;     // the notice's line on the analysis placed by number (empty: no notice)
  };
  const Case cases[] = {
      {"every analysis in order", {}, 0, true,
       "The drift correction runs along the acquisition times of the analyses (\"Information\", column \"Acquired\").",
       ""},
      {"one without its time", {7}, 0, true,
       "The drift correction runs along the acquisition times of the analyses (\"Information\", column \"Acquired\"), "
       "A7 placed between its neighbours by its analysis number.",
       "A7: its raw file carries no acquisition time"},
      {"one acquired before the one above it", {}, 8, true,
       "The drift correction runs along the acquisition times of the analyses (\"Information\", column \"Acquired\"), "
       "A8 placed between its neighbours by its analysis number.",
       "A8: acquired 2025-03-12 09:18:30, before A7 listed before it (2025-03-12 09:21:00)"},
      {"seven of twelve without their times", {2, 3, 4, 6, 7, 8, 9}, 0, false,
       "The drift correction runs along the analysis numbers: the acquisition times of 7 of 12 analyses are missing "
       "or out of the order of the list (A2, A3, A4 and 4 more).",
       ""},
      {"none with its time", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, false,
       "The drift correction runs along the analysis numbers: the run holds no acquisition time of its analyses.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Batch b = driftBatch(N, std::set<int>(qcs.begin(), qcs.end()));
    b.analyses[4].cps[2] *= 1.6;  // the Sr of QC 5, noisy
    buildBatch(b);
    sheet::Sheet& info = sheetNamed("Information");
    const double start = 45728.375;  // 12 March 2025, 09:00
    for (int a = 1; a <= N; ++a)
      if (!c.missing.count(a))
        info.setValue(frame::analysisRow(a), frame::analysis_columns::kAcquired,
                      start + (a == c.backwards ? minutes[a - 2] - 1 : minutes[a]) / 1440);
    sheetNamed("Calculation").setValue(5 + 3 + N + 4, 7, 0.4 * b.analyses[4].cps[2]);
    frame::clearRunNotes();
    CorrectTimeDrift();
    RunState& rs = run();
    const long long coef = static_cast<long long>(variantNumber(rs.CalcDriftCoefOffset));
    // The x of each analysis: its time, the place by number between its neighbours of one without.
    std::vector<double> at;
    if (c.alongTime) {
      at = minutes;
      const int placed = c.backwards != 0 ? c.backwards : c.missing.empty() ? 0 : *c.missing.begin();
      if (placed != 0) at[placed] = (minutes[placed - 1] + minutes[placed + 1]) / 2;
    }
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<double> rate(N + 1), noise(N + 1, 0.02);
      for (int a = 1; a <= N; ++a) rate[a] = b.analyses[a - 1].cps[ch];
      if (ch == 2) noise[5] = 0.4;
      const std::vector<double> expected = peltrix::testing::driftCoefficients(N, qcs, rate, noise, at);
      for (int a = 1; a <= N; ++a)
        EXPECT_NEAR(cellNumber("Calculation", coef + 2 + a, 5 + ch), expected[a], 1e-9)
            << "analysis " << a << ", channel " << ch;
    }
    int said = 0;
    for (const std::string& note : frame::runNotes()) said += note == c.note;
    EXPECT_EQ(said, 1);
    if (c.notice.empty()) {
      EXPECT_TRUE(shown().empty()) << shown()[0].prompt;
      continue;
    }
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].prompt.ends_with("\n" + c.notice)) << shown()[0].prompt;
    const int placed = c.backwards != 0 ? c.backwards : *c.missing.begin();
    EXPECT_NE(info.text(frame::analysisRow(placed), frame::analysis_columns::kComment)
                  .find("Acquisition time not used (" + c.notice.substr(4) + "): placed between its neighbours"),
              std::string::npos)
        << info.text(frame::analysisRow(placed), frame::analysis_columns::kComment);
  }
}

// Which times place their analyses, and why the others do not, each time
// fault of a batch of ten analyses two minutes apart on 12 March 2025 (day 12,
// month 3), the clock at 1 June 2026: the one analysis named with its reason
// and placed by its number, the others keeping their times.
TEST(DriftAxis, EachTimeThatBreaksItsNeighboursOrderIsConfinedToItsAnalysis) {
  constexpr int N = 10;
  const double start = 45728.375, now = 46174.5;  // 12 March 2025, 09:00; 1 June 2026, 12:00
  const auto minute = [&](double m) { return start + m / 1440; };
  struct Case {
    const char* what;
    int analysis;
    std::optional<double> time;  // its time (none: no time)
    TimeFault fault;
    int neighbour;
    bool swapped;  // named with its day and month the other way round
  };
  const double december3 = 45994.375 + 10.0 / 1440;  // 3 December 2025, 09:10: 12 March read the other way round
  const Case cases[] = {
      {"no time", 6, std::nullopt, TimeFault::Missing, 0, false},
      {"a century ahead", 6, minute(10) + 36524, TimeFault::Future, 0, false},
      {"the time of the analysis before it", 6, minute(8), TimeFault::SameAsBefore, 5, false},
      {"before the analysis before it", 6, minute(5), TimeFault::BeforeEarlier, 5, false},
      {"day and month the other way round", 6, december3, TimeFault::AfterLater, 7, true},
      {"day and month the other way round, the last analysis", 10, december3 + 8.0 / 1440, TimeFault::DayAndMonth, 9,
       true},
      // Read later than the rest, the first analysis is after the one listed after it.
      {"day and month the other way round, the first analysis", 1, december3 - 10.0 / 1440, TimeFault::AfterLater,
       2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buildBatch(driftBatch(N, {1, N}));
    sheet::Sheet& info = sheetNamed("Information");
    for (int a = 1; a <= N; ++a)
      if (a != c.analysis) info.setValue(frame::analysisRow(a), frame::analysis_columns::kAcquired, minute(2.0 * (a - 1)));
    if (c.time) info.setValue(frame::analysisRow(c.analysis), frame::analysis_columns::kAcquired, *c.time);
    const DriftAxis axis = DriftAxisOf(info, frame::runGeometry(), now);
    ASSERT_TRUE(axis.alongTime);
    ASSERT_EQ(axis.misplaced.size(), 1u);
    const MisplacedTime& m = axis.misplaced[0];
    EXPECT_EQ(m.analysis, c.analysis);
    EXPECT_EQ(m.fault, c.fault);
    EXPECT_EQ(m.neighbour, c.neighbour);
    EXPECT_EQ(m.swapped.has_value(), c.swapped);
    for (int a = 1; a <= N; ++a) {
      EXPECT_EQ(axis.keepsItsTime(a), a != c.analysis) << a;
      // Every analysis at its own time; the one placed by number stands where its number puts it, two minutes
      // from each neighbour (beyond its one neighbour at an end).
      EXPECT_NEAR(axis.x(a), minute(2.0 * (a - 1)), 1e-9) << a;
    }
  }
}

// The limits of the axis on each side: the times of five analyses of ten (at
// least kLeastTimedShare) carry the drift, four do not; a time a day and
// 0.1 past the clock lies in the future, 0.9 past it does not (kClockMargin).
TEST(DriftAxis, TheLimitsOnEachSide) {
  constexpr int N = 10;
  const double start = 45728.375;
  for (const int timed : {4, 5}) {
    SCOPED_TRACE(timed);
    buildBatch(driftBatch(N, {1, N}));
    sheet::Sheet& info = sheetNamed("Information");
    for (int a = 1; a <= timed; ++a)
      info.setValue(frame::analysisRow(a), frame::analysis_columns::kAcquired, start + a / 1440.0);
    EXPECT_EQ(DriftAxisOf(info, frame::runGeometry(), start + 1).alongTime, timed >= kLeastTimedShare * N);
  }
  for (const double past : {0.9, 1.1}) {
    SCOPED_TRACE(past);
    buildBatch(driftBatch(N, {1, N}));
    sheet::Sheet& info = sheetNamed("Information");
    const double now = start + 1;
    for (int a = 1; a <= N; ++a)
      info.setValue(frame::analysisRow(a), frame::analysis_columns::kAcquired, a < N ? start + a / 1440.0 : now + past);
    const DriftAxis axis = DriftAxisOf(info, frame::runGeometry(), now);
    EXPECT_EQ(axis.keepsItsTime(N), past < kClockMargin);
  }
}

// Whether an element's drift correction stands, as the checks of the saved
// results ask: two QC analyses or more, and its flag not "NoQC".
TEST(CorrectTimeDrift, WhetherAnElementsCorrectionStands) {
  struct Case {
    std::set<int> qc;
    bool switchedOff;
    DriftCorrection want;
  };
  const Case cases[] = {{{1, 6}, false, DriftCorrection::Corrected},
                        {{1, 6}, true, DriftCorrection::SwitchedOff},
                        {{3}, false, DriftCorrection::FewerThanTwoQCs}};
  for (const Case& c : cases) {
    buildBatch(driftBatch(6, c.qc));
    services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerNo; };
    CorrectTimeDrift();
    const frame::RunGeometry g = frame::runGeometry();
    if (c.switchedOff) sheetNamed("Calculation").setValue(g.calcDriftRow + 1, 6, Variant("NoQC"));
    EXPECT_EQ(DriftCorrectionOf(sheetNamed("Calculation"), g, 6), c.want);
    EXPECT_EQ(DriftCorrectionOf(sheetNamed("Calculation"), g, 5),
              c.qc.size() < 2 ? DriftCorrection::FewerThanTwoQCs : DriftCorrection::Corrected);
  }
}

// Once an element is the normalising one (its factors 1), what the drift step
// said of its QC values' noise goes from the notes of the run and from the
// QC analyses' comments; what it said of the other elements, and the comments'
// other notes, stay.
TEST(CorrectTimeDrift, TheNormalisingElementsNoiseNotesGo) {
  Batch b = driftBatch(12, {1, 6, 12});
  b.analyses[5].cps[2] *= 1.6;
  b.analyses[5].cps[1] *= 1.6;
  buildBatch(b);
  sheet::Sheet& calc = sheetNamed("Calculation");
  for (int ch : {6, 7}) calc.setValue(6 + 3 + 16, ch, 0.4 * b.analyses[5].cps[static_cast<std::size_t>(ch - 5)]);
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(frame::analysisRow(6), frame::analysis_columns::kComment, Variant("Flat top: Na23"));
  frame::clearRunNotes();
  CorrectTimeDrift();
  const auto noted = [](const std::string& part) {
    int n = 0;
    for (const std::string& note : frame::runNotes()) n += note.find(part) != std::string::npos;
    return n;
  };
  ASSERT_EQ(noted("SrSr_ch: QC A6"), 1);
  ASSERT_EQ(noted("FeFe_ch: QC A6"), 1);
  ForgetQCNoiseOf(*run().ExcelBook, 7);
  EXPECT_EQ(noted("SrSr_ch"), 0);
  EXPECT_EQ(noted("FeFe_ch: QC A6"), 1);
  EXPECT_EQ(info.text(frame::analysisRow(6), frame::analysis_columns::kComment),
            "Flat top: Na23; Left out of the drift correction of FeFe_ch (its readings scatter too much to tell a "
            "drift)");
}

TEST(CorrectTimeDrift, NoQCFlagAndTextValuesPassThrough) {
  buildBatch(driftBatch(10, {1, 5, 10}));
  sheetNamed("Calculation").setValue(6, 6, Variant("n.d."));  // analysis 3, Fe
  CorrectTimeDrift();
  RunState& rs = run();
  const long long drift = static_cast<long long>(variantNumber(rs.CalcDriftRow));
  const long long first = static_cast<long long>(variantNumber(rs.CalcFirstRow));
  EXPECT_EQ(sheetNamed("Calculation").value(static_cast<int>(first + 2), 6), Variant("n.d."));
  EXPECT_NE(cellNumber("Calculation", first + 6, 5), 1000 * (1 + 0.02 * 7 + 0.049));
  sheetNamed("Calculation").setValue(static_cast<int>(drift + 1), 5, Variant("NoQC"));
  EXPECT_DOUBLE_EQ(cellNumber("Calculation", first + 6, 5), 1000 * (1 + 0.02 * 7 + 0.049));
}

TEST(CorrectTimeDrift, FewerThanTwoQCs) {
  // A U-Th-Pb run asks only when it calibrates element contents (it has an
  // element reference material besides the blank); a zircon run without one
  // has no element QC by design.
  struct Case {
    peltrix::ProDataType type;
    std::string system;
    int elementStandards;
    bool asks;
  };
  const Case cases[] = {{ProDataType::LaserElementContent, "", 2, true},
                        {ProDataType::LaserIsotopeAge, "", 2, true},
                        {ProDataType::LaserIsotopeAge, "", 1, false},
                        {ProDataType::SrIsoRatio, "Sr", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kindText(c.type)) + " " + std::to_string(c.elementStandards));
    buildBatch(driftBatch(6, {3}, c.type));
    run().IsotopeSystem = kindNamed<IsotopeSystem>(c.system).value();
    run().EleStdNum = c.elementStandards;
    int handed = 0;
    CorrectTimeDrift([&] { ++handed; });
    RunState& rs = run();
    const long long first = static_cast<long long>(variantNumber(rs.CalcFirstRow));
    EXPECT_DOUBLE_EQ(cellNumber("Calculation", first + 1, 6), cellNumber("Calculation", 5, 6));
    EXPECT_TRUE(sheetNamed("Calculation").formula(static_cast<int>(variantNumber(rs.CalcDriftRow)) + 2, 1).empty());
    ASSERT_EQ(shown().size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(shown()[0].prompt,
                "The number of QC for element analysis is less than 2! Do you want to stop the following calculation?");
      EXPECT_EQ(shown()[0].style, MsgStyle::YesNoQuestion);
    }
    EXPECT_EQ(handed, c.type == ProDataType::LaserElementContent ? 0 : 1);
  }
  // Yes stops the run.
  buildBatch(driftBatch(6, {}));
  services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerYes; };
  EXPECT_TRUE(endsProgram([] { CorrectTimeDrift(); }));
}

// The step asks through the talk of its inputs, without a window behind it:
// No goes on without the drift correction, Yes ends the run with the
// spreadsheet quit.
TEST(CorrectTimeDrift, TheQuestionOfTooFewQCsThroughTheStepsTalk) {
  for (const int answer : {kAnswerNo, kAnswerYes}) {
    SCOPED_TRACE(answer);
    buildBatch(driftBatch(6, {3}));
    ScriptedTalk talk({answer});
    DriftInputs in = driftInputs();
    in.talk = &talk;
    bool stopped = false;
    try {
      const DriftResult result = CorrectTimeDrift(*run().ExcelBook, in);
      EXPECT_FALSE(result.qcs);
    } catch (const ScriptedTalk::Stopped& s) {
      stopped = true;
      EXPECT_EQ(s.how, RunEnd::QuitSpreadsheet);
    }
    EXPECT_EQ(stopped, answer == kAnswerYes);
    ASSERT_EQ(talk.said.size(), 1u);
    EXPECT_TRUE(talk.said[0].question);
    EXPECT_EQ(talk.said[0].style, MsgStyle::YesNoQuestion);
    EXPECT_EQ(talk.said[0].text,
              "The number of QC for element analysis is less than 2! Do you want to stop the following calculation?");
    EXPECT_TRUE(shown().empty());  // no message box
  }
}

// A QC whose factors leave 0.5 to 2 is marked in its check cell. In an
// element-content run it is named once its contents stand (when the results
// are saved), only where they miss their reference values: the drift
// correction takes count rates that moved. A U-Pb run names it now, with the
// elements, their count rates and the first QC's.
TEST(CorrectTimeDrift, QCOutsideHalfToTwiceIsMarkedNotAsked) {
  Batch b = driftBatch(8, {1, 4, 8});
  b.analyses[3].cps[1] *= 0.4;  // QC at analysis 4: factor of Fe above 2
  b.analyses[7].cps[2] = b.analyses[0].cps[2] / 2;  // QC at analysis 8: factor of Sr exactly 2
  buildBatch(b);
  CorrectTimeDrift();
  EXPECT_TRUE(shown().empty());
  const int list = static_cast<int>(variantNumber(run().CalcQCListRow));
  EXPECT_EQ(sheetNamed("Calculation").text(list, 4), "1");
  EXPECT_EQ(sheetNamed("Calculation").text(list + 1, 4), "QCErr");
  EXPECT_EQ(sheetNamed("Calculation").text(list + 2, 4), "QCErr");

  b.proDataType = ProDataType::LaserIsotopeAge;
  buildBatch(b);
  CorrectTimeDrift([] {});
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].prompt.rfind("Some elements of QC (A4) could be wrong! Please check the integration interval "
                                    "of A4 later. Elements outside 0.5 to 2 of the first QC: ",
                                    0),
            0u)
      << shown()[0].prompt;
  EXPECT_NE(shown()[0].prompt.find(" where the first QC reads "), std::string::npos) << shown()[0].prompt;
  EXPECT_EQ(shown()[1].prompt.rfind("Some elements of QC (A8) could be wrong!", 0), 0u);
}

// The check cell's limits on both sides: a QC's factors lie within
// kQCFactorSpan (twice) either way of the first QC's, 0.5 to 2 (Fe of the QC at
// analysis 4 set to a factor of 0.49, 0.51, 1.98 or 2.02).
TEST(CorrectTimeDrift, QCFactorsOnBothSidesOfHalfAndTwice) {
  for (const double factor : {0.49, 0.51, 1.98, 2.02}) {
    SCOPED_TRACE(factor);
    Batch b = driftBatch(8, {1, 4, 8});
    b.analyses[3].cps[1] = b.analyses[0].cps[1] / factor;
    buildBatch(b);
    CorrectTimeDrift();
    const int list = static_cast<int>(variantNumber(run().CalcQCListRow));
    EXPECT_NEAR(sheetNamed("Calculation").value(list + 1, 6).number(), factor, 1e-9);
    EXPECT_EQ(sheetNamed("Calculation").text(list + 1, 4), factor > 0.5 && factor < 2 ? "1" : "QCErr");
  }
}

// A QC value kQCOutlierFactor (ten) times or more off the median of the QC
// values, of kLeastQCsCompared (three) QC analyses or more, is left out of its
// element's drift correction and named: Sr of the QC at analysis 4 set to 9.9,
// 10.1, 1 / 9.9 or 1 / 10.1 times that median (the largest of the other two,
// or the smallest), and of two QC analyses, one 20 times the other.
TEST(CorrectTimeDrift, QCValuesFarOffTheOthersOnBothSides) {
  const struct Case {
    std::set<int> qc;
    double times;  // Sr of the last QC analysis that is not the first, over the median of the others' Sr
    bool named;
  } cases[] = {
      {{1, 4, 8}, 9.9, false}, {{1, 4, 8}, 10.1, true}, {{1, 4, 8}, 1 / 9.9, false},
      {{1, 4, 8}, 1 / 10.1, true}, {{1, 8}, 20, false}, {{1, 4, 8}, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.qc.size()) + " QCs, " + std::to_string(c.times));
    Batch b = driftBatch(8, c.qc);
    const int odd = c.qc.size() == 3 ? 4 : 8, other = c.qc.size() == 3 ? 8 : 1;
    // Of three, the median is the first QC's or the last's, whichever lies on the odd one's side.
    const double median = c.times > 1 ? b.analyses[other - 1].cps[2] : b.analyses[0].cps[2];
    b.analyses[odd - 1].cps[2] = c.times * median;
    buildBatch(b);
    CorrectTimeDrift();
    std::string said;
    for (const auto& m : shown()) said += m.prompt + "\n";
    EXPECT_EQ(said.find("QC A" + std::to_string(odd) + ": SrSr_ch reads ") != std::string::npos, c.named) << said;
    EXPECT_EQ(said.find(" times the median of the QC analyses; it is left out of the drift correction of SrSr_ch.") !=
                  std::string::npos,
              c.named)
        << said;
  }
}

TEST(CorrectTimeDrift, MoreThanNinetyNineQCs) {
  std::set<int> qc;
  for (int a = 1; a <= 230; a += 2) qc.insert(a);  // 115 QCs
  buildBatch(driftBatch(232, qc));
  CorrectTimeDrift();
  RunState& rs = run();
  const long long coef = static_cast<long long>(variantNumber(rs.CalcDriftCoefOffset));
  const long long list = static_cast<long long>(variantNumber(rs.CalcQCListRow));
  // Analysis 228 lies between QC 114 (227) and QC 115 (229); 232 after the last.
  EXPECT_EQ(canonical(sheetNamed("Calculation").formula(static_cast<int>(coef + 2 + 228), 5)),
            canonical(fx("=IF({}=\"NoQC\",1,FORECAST(RC1,{},{}))",
                         frame::rowR1C1(static_cast<int>(variantNumber(rs.CalcDriftRow)) + 1),
                         frame::rowsR1C1(list + 113, list + 114), frame::areaR1C1(list + 113, 1, list + 114, 1))));
  EXPECT_EQ(canonical(sheetNamed("Calculation").formula(static_cast<int>(coef + 2 + 229), 5)),
            canonical(sheetNamed("Calculation").formula(static_cast<int>(coef + 2 + 228), 5)));
  EXPECT_EQ(canonical(sheetNamed("Calculation").formula(static_cast<int>(coef + 2 + 232), 5)),
            canonical(fx("=IF({}=\"NoQC\",1,{})", frame::rowR1C1(static_cast<int>(variantNumber(rs.CalcDriftRow)) + 1),
                         frame::rowR1C1(list + 114))));
}

// The check runs from the first QC analysis: the one named "MIXQC(QC)", or
// else (exports with one name column) the first one the QC tagging relabelled.
TEST(CorrectTimeDrift, SolutionInternalStandardCheck) {
  struct Case {
    int mixqcRow;   // row of "MIXQC(QC)" in column C, 0 for none
    int taggedRow;  // row of the QC tag "ElementQC" in column B, 0 for none
    double outlier;  // internal-standard value of the last analysis (others 1)
    std::vector<std::string> prompts;
    int from;  // first row the check reads
  };
  const std::string question =
      "Internal standard value could be wrong for one or more samples! Do you want to stop the following calculation?";
  const std::string fewQC =
      "The number of QC for element analysis is less than 2! Do you want to stop the following calculation?";
  const std::string noQC =
      "No QC analysis (\"MIXQC(QC)\" or \"ElementQC\") was found in the \"Calculation\" sheet! The check of the "
      "internal standard values is skipped.";
  const Case cases[] = {
      {5, 0, 1.1, {fewQC}, 5},
      {5, 0, 1.6, {question, fewQC}, 5},
      // kInternalStandardSpread (20 %) on both sides: from the QC in row 5, three
      // values of 1 and x lie within 20 % of their mean for x from 0.75 to 1.286.
      {5, 0, 1.28, {fewQC}, 5},
      {5, 0, 1.29, {question, fewQC}, 5},
      {5, 0, 0.76, {fewQC}, 5},
      {5, 0, 0.74, {question, fewQC}, 5},
      {6, 5, 1.6, {question, fewQC}, 6},   // the named QC first
      {0, 6, 1.6, {question, fewQC}, 6},   // one name column: the tagged QC
      {0, 6, 1.1, {fewQC}, 6},
      {0, 0, 1.6, {noQC, fewQC}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mixqcRow) + " " + std::to_string(c.taggedRow) + " " + std::to_string(c.outlier));
    Batch b = driftBatch(5, {});
    b.dataKind = "SolutionData";
    b.proDataType = ProDataType::Concentration;
    buildBatch(b);
    run().QCElement.name = "ElementQC";
    sheet::Sheet& calc = sheetNamed("Calculation");
    if (c.mixqcRow) calc.setValue(c.mixqcRow, 3, Variant("MIXQC(QC)"));
    if (c.taggedRow) calc.setValue(c.taggedRow, 2, Variant("ElementQC"));
    for (int a = 1; a <= 5; ++a) calc.setValue(a + 3, 4, a == 5 ? c.outlier : 1.0);
    CorrectTimeDrift();
    ASSERT_EQ(shown().size(), c.prompts.size());
    for (std::size_t i = 0; i < c.prompts.size(); ++i) EXPECT_EQ(shown()[i].prompt, c.prompts[i]);
    if (c.from) {
      const std::string values = frame::areaR1C1(c.from, 4, 8, 4);
      EXPECT_EQ(canonical(calc.formula(1, 3)),
                canonical(fx("=IF(MAX({})<AVERAGE({})*1.2,IF(MIN({})>AVERAGE({})*0.8,\"OK\",\"ISErr\"),\"ISErr\")",
                             values, values, values, values)));
    }
  }
}

TEST(CorrectTimeDrift, InclusionHostSubtraction) {
  Batch b = driftBatch(10, {1, 10}, ProDataType::LaserElementContent, "Inclusion");
  buildBatch(b);
  CorrectTimeDrift();
  // N = 10: BlockOffset 14, corrected block from 9 * 14 = 126, Kd rows from 126 + 42 + 2 = 170.
  EXPECT_EQ(variantNumber(run().KdRowOffset), 170);
  expectGolden({
      {"Calculation", 126, 1, "Time-drift corrected host (=Mea.*Cal.Coef.)"},
      {"Calculation", 170, 1, "Host-corrected inclusion (Mix-Host*F)"},
      {"Calculation", 170, 5, "=IF(Information!R80C8=\"\",0,INDEX(R[-41]C:R[-30]C,Information!R80C8,0))"},
      {"Calculation", 171, 5,
       "=IF(Information!R80C8=\"\",IF(R[-125]C*R[-56]C-R[-42]C*Information!R[-70]C30<0,0,R[-125]C*R[-56]C-R[-42]C*"
       "Information!R[-70]C30),IF(R[-125]C*R[-56]C-R170C*Information!R[-70]C30<0,0,R[-125]C*R[-56]C-R170C*"
       "Information!R[-70]C30))"},
      {"Calculation", 185, 5, "=R[-125]C*R[-70]C"},
      {"Calculation", 199, 5, "=R[-125]C*R[-84]C"},
      {"Calculation", 171, 2,
       "=IF(Information!R81C8=0,1,Index(R[-42]C5:R[-42]C7,,Information!R81C9)*(1-Information!R[-70]C30)/"
       "Index(RC5:RC7,,Information!R81C9))"},
      {"Calculation", 171, 4,
       "=IF(Information!R81C7=\"Kd(Fe/Mg)\",RC2/RC3,INDEX(RC5:RC7,,Information!R81C9)/IF(Information!R80C8=\"\","
       "INDEX(R[-42]C5:R[-42]C7,,Information!R81C9),INDEX(R170C5:R170C7,,Information!R81C9)))"},
  });
  // Host proportion 0.5 of analysis 3 (column AD, beside the active-analysis
  // marker in AA); a proportion that over-subtracts gives 0.
  sheet::Sheet& info = sheetNamed("Information");
  sheet::Sheet& calc = sheetNamed("Calculation");
  info.setValue(103, 27, 1.0);
  info.setValue(103, 30, 0.5);
  info.setValue(104, 30, 5.0);
  // Analysis 3: mixture in stacked block 3 (row 48), coefficient row 112 + 5, own host row 126 + 5.
  const double mix = calc.value(48, 5).number() * calc.value(117, 5).number();
  const double corrected = mix - 0.5 * calc.value(131, 5).number();
  EXPECT_NEAR(calc.value(173, 5).number(), corrected, 1e-9);
  EXPECT_EQ(calc.value(174, 5), Variant(0.0));
  // The partition coefficient of element 1 (Na): the host over the inclusion's
  // own signal, the corrected signal being its share 1 - F of the mixture.
  info.setValue(81, 8, Variant("Na23"));
  info.setValue(81, 9, 1.0);
  EXPECT_NEAR(calc.value(173, 2).number(), calc.value(131, 5).number() * 0.5 / corrected, 1e-9);
  info.setValue(80, 8, 2.0);  // every inclusion subtracts the host of analysis 2
  EXPECT_DOUBLE_EQ(calc.value(170, 5).number(), calc.value(130, 5).number());
  EXPECT_NEAR(calc.value(173, 5).number(), mix - 0.5 * calc.value(130, 5).number(), 1e-9);
}

TEST(CorrectTimeDrift, DriftOnlyRunMirrorsIntoReport) {
  buildBatch(driftBatch(6, {1, 6}));
  mainWindowOptions().TimeDrifCorr = true;
  CorrectTimeDrift();
  sheet::Sheet& report = sheetNamed("Report");
  EXPECT_EQ(canonical(report.formula(3, 5)), canonical("=IF(Calculation!R[60]C=\"\",\"\",Calculation!R[60]C)"));
  EXPECT_EQ(report.value(1, 5), Variant("Na"));
  EXPECT_EQ(report.value(2, 5), Variant(""));
  EXPECT_DOUBLE_EQ(report.value(4, 6).number(), sheetNamed("Calculation").value(64, 6).number());
  EXPECT_TRUE(report.formula(11, 5).empty());
}

}  // namespace
}  // namespace peltrix::calibration

namespace peltrix::calibration {
namespace {

// The step works from its inputs and hands back the QCs it used; the record
// is the bridge's to write. QC i of the list stands in list row
// calcQCListRow + i - 1 and in block-0 row analysis + 3.
TEST(CorrectTimeDrift, TheStepReturnsTheQCsItUsedAndLeavesTheRecordAlone) {
  struct Case {
    std::set<int> qcAt;
    std::vector<int> used;  // empty: no QC list (fewer than two QCs)
  };
  const std::vector<Case> cases = {{{2, 10, 19}, {2, 10, 19}}, {{1, 20}, {1, 20}}, {{7}, {}}, {{}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qcAt.size());
    buildBatch(driftBatch(20, c.qcAt));
    const DriftInputs in = driftInputs();
    run().DriftQCTable = {{1, 1, 1}};
    const DriftResult result = CorrectTimeDrift(*run().ExcelBook, in);
    ASSERT_EQ(run().DriftQCTable.size(), 1u);
    EXPECT_EQ(run().DriftQCTable[0].analysis, 1);
    EXPECT_FALSE(result.kdRowOffset);  // no inclusion run
    if (c.used.empty()) {
      EXPECT_FALSE(result.qcs);
      continue;
    }
    ASSERT_TRUE(result.qcs);
    ASSERT_EQ(result.qcs->size(), c.used.size());
    for (std::size_t i = 0; i < c.used.size(); ++i) {
      EXPECT_EQ((*result.qcs)[i].analysis, c.used[i]);
      EXPECT_EQ((*result.qcs)[i].block0Row, c.used[i] + 3);
      EXPECT_EQ((*result.qcs)[i].listRow, in.geometry.calcQCListRow + static_cast<int>(i));
    }
  }
}

// A workbook without "Calculation" is said, not dereferenced.
TEST(CorrectTimeDrift, AWorkbookWithoutItsCalculationSheetIsAFailedStep) {
  buildBatch(driftBatch(6, {1, 6}));
  const DriftInputs in = driftInputs();
  sheet::Application app;
  sheet::Workbook& empty = app.addWorkbook("Empty");
  EXPECT_THROW(CorrectTimeDrift(empty, in), ui::RunFailure);
}

}  // namespace
}  // namespace peltrix::calibration

namespace peltrix::calibration {
namespace {

using namespace testing;
using peltrix::testing::ScriptedTalk;

// What the save keeps and tells of the drift notes, once the analyst's
// switches stand: twelve analyses, QCs at 2, 6 and 11 (analyses 1 and 12
// outside them); the Sr of QC 6 too noisy to use, the Fe of QCs 6 and 11 (Fe
// not corrected). A channel's notes on values too noisy to use go, with their
// comments, where its drift correction is off; its "drift not corrected" where
// the analyst switched it on; the note of the analyses outside the QC
// analyses where no channel is corrected. What stays is told as notes, no box.
TEST(SettleDriftNotes, WhatHoldsOnceTheAnalystsSwitchesStand) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> switches;  // column, on
    std::vector<std::string> told;               // the beginnings of the notes told, in order
  };
  const std::string sr = "SrSr_ch: QC A6 too noisy to use", fe = "FeFe_ch: drift not corrected",
                    outside = "Analyses outside the QC analyses (A2 to A11): A1 before them, A12 after them";
  const Case cases[] = {
      {"as the run left them", {}, {fe, sr, outside}},
      {"Sr switched off", {{7, false}}, {fe, outside}},
      {"Fe switched on", {{6, true}}, {sr, outside}},
      {"every channel off", {{5, false}, {6, false}, {7, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Batch b = driftBatch(12, {2, 6, 11});
    b.analyses[5].cps[2] *= 1.6;
    b.analyses[5].cps[1] *= 1.6;
    b.analyses[10].cps[1] *= 1.6;
    buildBatch(b);
    sheet::Sheet& calc = sheetNamed("Calculation");
    for (const auto& [a, ch] : std::vector<std::pair<int, int>>{{6, 7}, {6, 6}, {11, 6}})
      calc.setValue(a + 3 + 16, ch, 0.4 * b.analyses[static_cast<std::size_t>(a - 1)].cps[static_cast<std::size_t>(ch - 5)]);
    frame::clearRunNotes();
    CorrectTimeDrift();
    const frame::RunGeometry g = frame::runGeometry();
    ASSERT_EQ(calc.text(g.calcDriftRow + 1, 6), "NoQC");
    for (const auto& [col, on] : c.switches) calc.setValue(g.calcDriftRow + 1, col, on ? Variant() : Variant("NoQC"));
    ScriptedTalk talk;
    std::vector<int> qcs;
    for (const auto& q : run().DriftQCTable) qcs.push_back(q.analysis);
    SettleDriftNotes(*run().ExcelBook, g, qcs, talk, "Peltrix");
    ASSERT_EQ(talk.said.size(), c.told.size());
    for (std::size_t i = 0; i < c.told.size(); ++i) {
      EXPECT_TRUE(talk.said[i].note);
      EXPECT_TRUE(talk.said[i].text.starts_with(c.told[i])) << talk.said[i].text;
    }
    // The notes of "Report" are those told, beside the axis' own.
    int drift = 0;
    for (const std::string& note : frame::runNotes()) drift += !note.starts_with("The drift correction runs along");
    EXPECT_EQ(drift, static_cast<int>(c.told.size()));
    const bool srOn = std::find(c.told.begin(), c.told.end(), sr) != c.told.end();
    EXPECT_EQ(sheetNamed("Information").text(frame::analysisRow(6), frame::analysis_columns::kComment).find(
                  "Left out of the drift correction of SrSr_ch") != std::string::npos,
              srOn);
    EXPECT_TRUE(shown().empty());
  }
}

// The span of the QC analyses against kShortQCSpanShare of the session, on
// each side (21 analyses without their times, 20 steps): QCs at 1 and 5 span a
// fifth of it, and the save names the analyses beyond them in a notice; at 1
// and 6 a quarter, and it does not (the note of "Report" names them either
// way). And the analyses beyond them against kAnalysesBeyondQCs: QCs at 1 and 2
// of 13 leave 11 after them, named; of 12, 10, not named. No notice where no
// channel is corrected.
TEST(SettleDriftNotes, AShortSpanOfQCAnalysesIsNamedInANotice) {
  struct Case {
    int N;
    std::set<int> qc;
    bool on;
    std::string notice;  // empty: none
  };
  const Case cases[] = {
      {21, {1, 5}, true,
       "The QC analyses span analyses 1 to 5 of 21 (20 % of the session): analyses 6 to 21 (A6 to A21) after them take "
       "the drift factor of the last QC analysis, A5. Their drift beyond the QC analyses is not corrected."},
      {21, {1, 6}, true, ""},
      {21, {1, 5}, false, ""},
      {13, {1, 2}, true,
       "The QC analyses span analyses 1 to 2 of 13 (8 % of the session): analyses 3 to 13 (A3 to A13) after them take "
       "the drift factor of the last QC analysis, A2. Their drift beyond the QC analyses is not corrected."},
      {12, {1, 2}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.N) + " " + std::to_string(*c.qc.rbegin()) + (c.on ? " on" : " off"));
    buildBatch(driftBatch(c.N, c.qc));
    frame::clearRunNotes();
    CorrectTimeDrift();
    const frame::RunGeometry g = frame::runGeometry();
    if (!c.on)
      for (int col = 5; col <= 7; ++col) sheetNamed("Calculation").setValue(g.calcDriftRow + 1, col, Variant("NoQC"));
    ScriptedTalk talk;
    std::vector<int> qcs;
    for (const auto& q : run().DriftQCTable) qcs.push_back(q.analysis);
    SettleDriftNotes(*run().ExcelBook, g, qcs, talk, "Peltrix");
    std::string notice;
    for (const auto& s : talk.said)
      if (!s.note) notice += s.text;
    EXPECT_EQ(notice, c.notice);
  }
}

}  // namespace
}  // namespace peltrix::calibration
