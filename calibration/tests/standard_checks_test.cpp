// A material of a calibration on several standards against the line the
// others give: named beyond the floor of kOffTheLineFloor and beyond
// kOffTheLineSpreads times the spread the others and its own uncertainty
// allow, each limit at both sides; the spread computed here from its definition.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/standard_checks.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"
#include "tests/support/run_fixture.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::calibration {
namespace {

// The sample standard deviation of the values, relative to their mean.
double relativeScatter(const std::vector<double>& v) {
  double mean = 0, squares = 0;
  for (double x : v) mean += x / static_cast<double>(v.size());
  for (double x : v) squares += (x - mean) * (x - mean);
  return std::sqrt(squares / static_cast<double>(v.size() - 1)) / mean;
}

// The material judged last, after the others.
AgainstTheOthers judge(const std::vector<double>& others, double material, double ownUncertainty = 0,
                       double runScatter = 0) {
  std::vector<StandardSensitivity> all;
  for (double x : others) all.push_back({x, 0.01});  // the others' own uncertainty enters through their scatter
  all.push_back({material, ownUncertainty});
  return JudgeAgainstTheOthers(all, all.size() - 1, runScatter);
}

TEST(StandardsAgainstTheOthers, TheFloorOfFivePerCentAtBothSides) {
  const std::vector<double> tight = {1.000, 1.001, 0.999};  // agreeing to 0.1 %
  struct Case {
    double material;
    bool off;
  } cases[] = {{0.951, false}, {0.949, true}, {1.049, false}, {1.051, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const AgainstTheOthers j = judge(tight, c.material);
    EXPECT_TRUE(j.judged);
    EXPECT_DOUBLE_EQ(j.ratio, c.material);  // the others' mean is 1
    EXPECT_DOUBLE_EQ(j.allowed, kOffTheLineFloor);
    EXPECT_EQ(j.off(), c.off);
  }
}

// Others that scatter allow more: four times their scatter about their mean,
// widened for the uncertainty of that mean (sqrt(1 + 1/n)), and for the
// material's own uncertainty; the run's scatter where theirs is less.
TEST(StandardsAgainstTheOthers, TheSpreadTheOthersAndTheMaterialAllowAtBothSides) {
  struct Case {
    const char* what;
    std::vector<double> others;
    double own, run;
    double allowed;  // from the definition
  };
  const std::vector<double> wide = {1.00, 1.04, 0.96}, tight = {1.000, 1.001, 0.999};
  const double n = 3;
  const Case cases[] = {
      {"others scattering by 4 %", wide, 0, 0, 4 * relativeScatter(wide) * std::sqrt(1 + 1 / n)},
      {"a run scattering by 3 %", tight, 0, 0.03, 4 * 0.03 * std::sqrt(1 + 1 / n)},
      {"its own uncertainty 2 %", tight, 0.02,
       0, 4 * std::sqrt(relativeScatter(tight) * relativeScatter(tight) * (1 + 1 / n) + 0.02 * 0.02)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.allowed, kOffTheLineFloor);
    for (const double side : {-1.0, 1.0}) {
      EXPECT_FALSE(judge(c.others, 1 + side * 0.98 * c.allowed, c.own, c.run).off());
      EXPECT_TRUE(judge(c.others, 1 + side * 1.02 * c.allowed, c.own, c.run).off());
    }
    EXPECT_NEAR(judge(c.others, 1.3, c.own, c.run).allowed, c.allowed, 1e-12);
  }
  // The run's scatter never narrows what the others allow.
  EXPECT_NEAR(judge(wide, 1.3, 0, 0.001).scatter, relativeScatter(wide), 1e-12);
}

// kLeastOtherStandards (two) others make a line; one other makes none: two
// materials that disagree say nothing of which is off.
TEST(StandardsAgainstTheOthers, TwoOthersMakeALine) {
  const std::vector<double> fewer(static_cast<std::size_t>(kLeastOtherStandards) - 1, 1.0),
      enough(static_cast<std::size_t>(kLeastOtherStandards), 1.0);
  EXPECT_FALSE(judge(fewer, 0.7).judged);
  EXPECT_FALSE(judge(fewer, 0.7).off());
  EXPECT_TRUE(judge(enough, 0.7).off());
  EXPECT_NEAR(judge(enough, 0.7).ratio, 0.7, 1e-12);
}

// An internal standard spiked into every solution reads alike whatever the
// standards' contents; a calibrated element reads as its contents.
TEST(StandardsAgainstTheOthers, ASpikedInternalStandardHoldsNoLine) {
  EXPECT_TRUE(ReadAlikeWhateverTheirContents({{100, 0.1}, {120, 2}, {110, 5}}));
  EXPECT_FALSE(ReadAlikeWhateverTheirContents({{10, 0.1}, {200, 2}, {520, 5}}));
  // Contents that span less than ten times: no telling.
  EXPECT_FALSE(ReadAlikeWhateverTheirContents({{100, 1}, {120, 2}, {110, 5}}));
}

// The check of each element's standards, each limit on both sides, on a
// "Calibration" sheet of one channel (Sr88) written by hand: a standard whose
// sensitivity lies more than kStandardOutlierFactor (ten) times off the
// standards' median, or that reads 0, is left out, where its signal is
// kJudgedSignalShare (1 %) of the standards' usual one or more and
// kLeastStandardsCompared (three) standards show a signal; standards that read
// within kSpikeAlike (1.5 times) of each other while their given contents span
// more than kSpikeSpan (ten times) carry a spike and are not compared.
class StandardChecks : public peltrix::testing::RunWorkbookTest {
 protected:
  // Standard s (from 0) of material "M<s + 1>", analysis s + 1: obtained and given value.
  // `marks`: channel marks of the check of each analysis (their column set here).
  std::string check(const std::vector<std::pair<double, double>>& standards,
                    std::vector<frame::ChannelMark> marks = {}) {
    namespace rows = frame::calibration_rows;
    startRun();
    frame::clearRunNotes();
    for (frame::ChannelMark& m : marks) {
      m.column = frame::calibration_columns::kFirstElement;
      frame::channelMarks().push_back(m);
    }
    openRunWorkbook("Book" + std::to_string(++books_), {"Calibration", "Information"});
    sheet::Sheet& cal = *book->sheet("Calibration");
    const int M = static_cast<int>(standards.size()), c = frame::calibration_columns::kFirstElement;
    const int obtainedRow = rows::kFirstStandardRow, givenRow = obtainedRow + M + 2, useRow = givenRow + M + 2;
    cal.setValue(rows::kElementRow, c, Variant("Sr"));
    cal.setValue(rows::kMassRow, c, Variant(88));
    StandardCheckInputs in;
    in.geometry.M = M;
    in.geometry.n = 1;
    in.geometry.caliUseFlagRow = useRow;
    for (int k = 0; k < M; ++k) {
      const std::string material = "M" + std::to_string(k + 1);
      cal.setValue(obtainedRow + k, frame::calibration_columns::kStandardName, Variant(material));
      cal.setValue(obtainedRow + k, c, Variant(standards[static_cast<std::size_t>(k)].first));
      cal.setValue(givenRow + k, c, Variant(standards[static_cast<std::size_t>(k)].second));
      cal.setValue(useRow + k, c, Variant(1));
      in.standards.push_back({material, material, 0, {{k + 1, std::nullopt, material, "A" + std::to_string(k + 1)}}});
    }
    peltrix::testing::ScriptedTalk talk;
    in.talk = &talk;
    CheckStandardsOfEachElement(*book, in);
    std::string said;
    for (const std::string& t : talk.texts()) said += t + "\n";
    return said;
  }

 private:
  int books_ = 0;
};

TEST_F(StandardChecks, EachLimitOnBothSides) {
  const struct Case {
    const char* what;
    std::vector<std::pair<double, double>> standards;
    const char* leftOut;  // the standard named, "" for none
  } cases[] = {
      // Three at a sensitivity of 10, the fourth 9.9 or 10.1 times it.
      {"9.9 times the others' sensitivity", {{100, 10}, {100, 10}, {100, 10}, {990, 10}}, ""},
      {"10.1 times the others' sensitivity", {{100, 10}, {100, 10}, {100, 10}, {1010, 10}},
       "M4 (analysis A4) reads 1010"},
      // The others' usual signal 1000 (a sensitivity of 100): the fourth at a
      // twentieth of their sensitivity, its signal implied at 0.99 % or 1.01 % of theirs.
      {"an outlier at 0.99 % of the usual signal", {{1000, 10}, {1000, 10}, {1000, 10}, {0.495, 0.099}}, ""},
      {"an outlier at 1.01 % of the usual signal", {{1000, 10}, {1000, 10}, {1000, 10}, {0.505, 0.101}},
       "M4 (analysis A4) reads 0.505"},
      {"a zero at 0.99 % of the usual signal", {{1000, 10}, {1000, 10}, {1000, 10}, {0, 0.099}}, ""},
      {"a zero at 1.01 % of the usual signal", {{1000, 10}, {1000, 10}, {1000, 10}, {0, 0.101}},
       "M4 (analysis A4) reads 0 (its channel shows no signal)"},
      {"two standards with a signal", {{100, 10}, {10000, 10}}, ""},
      {"three standards with a signal", {{100, 10}, {100, 10}, {10000, 10}}, "M3 (analysis A3) reads 1E+04"},
      // Given 1, 1 and 20: the third reads 149 or 151 (alike within 1.5 times, or not).
      {"a spike read within 1.49 times", {{100, 1}, {100, 1}, {149, 20}}, ""},
      {"a spike read within 1.51 times", {{100, 1}, {100, 1}, {151, 20}}, "M3 (analysis A3) reads 151"},
      // Read alike (90 to 100), the contents spanning 10.1 or 9.9 times.
      {"contents spanning 10.1 times", {{100, 1}, {100, 1}, {90, 10.1}}, ""},
      {"contents spanning 9.9 times", {{100, 1}, {100, 1}, {90, 9.9}}, "M3 (analysis A3) reads 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string said = check(c.standards);
    if (*c.leftOut == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(std::string("Sr88: ") + c.leftOut), std::string::npos) << said;
      EXPECT_NE(said.find("left out of the calibration of Sr88."), std::string::npos) << said;
    }
  }
}

// A standard whose channel the check of each analysis marked without signal is left
// out and named by why: one value in every reading, or no reading of it readable.
TEST_F(StandardChecks, AStandardMarkedWithoutSignalIsNamedByWhy) {
  const std::vector<std::pair<double, double>> standards = {{1000, 10}, {1000, 10}, {1000, 10}, {1000, 10}};
  using Kind = frame::ChannelMark::Kind;
  const std::string one = check(standards, {{4, 0, Kind::NoSignal, 0}});
  EXPECT_NE(one.find("Sr88: M4 (analysis A4) reads 0 in every reading (its channel shows no signal) and is left out "
                     "of the calibration of Sr88."),
            std::string::npos)
      << one;
  const std::string none = check(standards, {{4, 0, Kind::NoSignal, 0, true}});
  EXPECT_NE(none.find("Sr88: M4 (analysis A4) holds no readable value (every reading of its channel left out) and is "
                      "left out of the calibration of Sr88."),
            std::string::npos)
      << none;
}

}  // namespace
}  // namespace peltrix::calibration
