// The statistics rows of the analysis sheets and the copy of the template.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "analysis/tests/analysis_fixture.h"
#include "analysis/reading_limits.h"
#include "analysis/statistics.h"
#include "analysis/run_bridge.h"
#include "ui/program.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::CalculateAverageValues;
using analysis::WriteSignalStatistics;

class Statistics : public AnalysisFixture {
 protected:
  // Builds the template of a run of `analyses` sheets of stepSignal readings
  // (three channels, or the channels of a real run of an isotope-ratio type).
  void build(int readings = 100, int analyses = 1) {
    peltrix::ProDataType type = run().ProDataType;
    const bool isotopes = type != ProDataType::LaserElementContent && type != ProDataType::CalFractFactor;
    for (int i = 1; i <= analyses; ++i)
      addAnalysis(i, "A" + std::to_string(i), isotopes ? isotopeRun(type, readings, 30) : stepSignal(readings, 30));
    BuildAnalysisSheetTemplate();
    WriteSignalStatistics(1);
  }
};

struct StatisticsLayout {
  const char* layout;
  const char* sampleType;
  peltrix::ProDataType type;
};
class GoldenRowsPerLayout : public Statistics, public ::testing::WithParamInterface<StatisticsLayout> {};
INSTANTIATE_TEST_SUITE_P(
    Statistics, GoldenRowsPerLayout,
    ::testing::Values(StatisticsLayout{"standard", "Silicate", ProDataType::LaserElementContent},
                      StatisticsLayout{"inclusion", "Precipitation particle", ProDataType::LaserElementContent},
                      StatisticsLayout{"fractionation factor", "Silicate", ProDataType::CalFractFactor}));

TEST_P(GoldenRowsPerLayout, Case) {
  const StatisticsLayout& c = GetParam();
  SCOPED_TRACE(c.layout);
  setType(c.type);
  run().SampleType = SampleType(c.sampleType);
  build();
  sheet::Sheet& s = sheetNamed("A1");
  const std::string layout = c.layout;
  // F0 29, L 128, H 28, channels E..G.
  const bool own = layout != "standard";
  const std::string cnt = own ? "R20C" : "R6C", sd = own ? "R19C" : "R5C";
  // Element-content and fractionation-factor workbooks have no "AllBK".
  expectFormula(s, 1, 5, 1, 7, "=IF(" + cnt + "<>0,SUMIF(R29C2:R128C2,1,R29C:R128C)/" + cnt + ",0)");
  expectFormula(s, 4, 5, 4, 7, "=" + sd + "/SQRT(" + cnt + ")");
  const std::string bgStd = "=DSTDEVP(R28C2:R128C,R28C,R14C4:R15C4)";
  // Each channel counts the readings it holds (a value left out leaves its
  // cell empty): the flags' count where every reading holds one.
  const auto held = [](const std::string& flags, const std::string& flag) {
    return "IF(COUNT(R29C:R128C)=COUNT(R29C4:R128C4),COUNTIF(" + flags + "," + flag + "),SUMPRODUCT((" + flags + "=" +
           flag + ")*(R29C:R128C<>\"\")))";
  };
  const std::string bgNum = "=" + held("R29C2:R128C2", "1");
  const std::string sig3 = "SUMIF(R29C3:R128C3,3,R29C:R128C)", cnt3 = held("R29C3:R128C3", "3");
  const std::string sig2 = "SUMIF(R29C2:R128C2,2,R29C:R128C)", cnt2 = held("R29C2:R128C2", "2");
  const std::string mixed = "=IF(" + sig3 + "/" + cnt3 + "<R1C,0," + sig3 + "/" + cnt3 + "-R1C)";
  if (layout == "standard") {
    expectFormula(s, 5, 5, 5, 7, bgStd);
    expectFormula(s, 6, 5, 6, 7, bgNum);
    expectFormula(s, 2, 5, 2, 7, "=IF(" + sig3 + "/R9C<R1C,0," + sig3 + "/R9C-R1C)");
    expectFormula(s, 7, 5, 7, 7, "=R[1]C/SQRT(R[2]C)");
    expectFormula(s, 8, 5, 8, 7, "=DSTDEV(R28C3:R128C,R28C,R16C4:R17C4)");
    expectFormula(s, 9, 5, 9, 7, "=" + cnt3);
    EXPECT_FALSE(s.hasFormula(3, 5));
    EXPECT_FALSE(s.hasFormula(19, 5));
  } else {
    expectFormula(s, 19, 5, 19, 7, bgStd);
    expectFormula(s, 20, 5, 20, 7, bgNum);
    expectFormula(s, 3, 5, 3, 7, mixed);
  }
  if (layout == "inclusion") {
    expectFormula(s, 2, 5, 2, 7,
                  "=IF(" + sig2 + "/(" + cnt2 + "-R9C)<R1C,0," + sig2 + "/(" + cnt2 + "-R9C)-R1C)");
    expectFormula(s, 5, 5, 5, 7, bgStd);
    expectFormula(s, 6, 5, 6, 7, "=DSTDEV(R28C3:R128C,R28C,R16C4:R17C4)/SQRT(" + cnt3 + ")");
    expectFormula(s, 7, 5, 7, 7, "=(DSTDEVP(R28C2:R128C,R28C,R14C5:R15C5)/SQRT(" + cnt2 + "))");
    EXPECT_FALSE(s.hasFormula(9, 5));
  }
  if (layout == "fractionation factor") {
    expectFormula(s, 2, 5, 2, 7, "=IF(" + sig2 + "/" + cnt2 + "<R1C,0," + sig2 + "/" + cnt2 + "-R1C)");
    expectFormula(s, 5, 5, 5, 7, "=(R2C/R2C4)/(R3C/R3C4)");
    expectFormula(s, 6, 5, 6, 7, "=DSTDEVP(R28C2:R128C,R28C,R14C5:R15C5)/SQRT(" + cnt2 + ")");
    expectFormula(s, 7, 5, 7, 7, "=DSTDEV(R28C3:R128C,R28C,R16C4:R17C4)/SQRT(" + cnt3 + ")");
  }
}

TEST_F(Statistics, PooledBranchOnlyWhereTheWorkbookHasAllBK) {
  setType(ProDataType::LaserIsotopeAge);
  build();  // seven channels, 202Hg .. 238U
  expectFormula(sheetNamed("A1"), 1, 5, 1, 11,
                "=IF(RC2=1,'AllBK'!R2C,IF(R6C<>0,SUMIF(R29C2:R128C2,1,R29C:R128C)/R6C,0))");
}

// The mean of a ratio column: in U-Th-Pb, Pb and Li runs the ratio of the
// window's mean signals (its reading formula over the channels' means of the
// readings it integrates; the values in generated_batch_stats_test), in the
// other isotope-ratio runs, whose readings are corrected one by one, the mean
// of the readings' ratios (a Sr run of six channels: its ratio columns from n+5 on).
TEST_F(Statistics, RatioMeansByTheRunsType) {
  setType(ProDataType::SrIsoRatio, "Sr");
  build();
  expectFormula(sheetNamed("A1"), 2, 11, 2, 10 + run().RatioNum, "=AVERAGEIF(R29C[6]:R128C[6],\"INT\",R29C:R128C)");
}

TEST(RatioOfMeansFormula, ChannelsOfTheReadingBecomeTheirWindowMeans) {
  const std::string mean6 = "AVERAGEIF(R29C[6]:R128C[6],\"INT\",R29C6:R128C6)";
  const std::string mean7 = "AVERAGEIF(R29C[6]:R128C[6],\"INT\",R29C7:R128C7)";
  const struct {
    const char* reading;
    std::string mean;  // "" where the mean stays that of the readings' ratios
  } cases[] = {
      // Other rows' cells (background, mean, correction rows) and texts stand as they are.
      {"=IF(RC6*RC7=0,\"Null\",(RC7-R1C7-IF(R26C=0,0,R26C/R2C6)*(RC6-R1C6))/((RC6-R1C6)*(1-IF(R27C=0,0,R27C/R2C6))))",
       "=IF(" + mean6 + "*" + mean7 + "=0,\"Null\",(" + mean7 + "-R1C7-IF(R26C=0,0,R26C/R2C6)*(" + mean6 +
           "-R1C6))/((" + mean6 + "-R1C6)*(1-IF(R27C=0,0,R27C/R2C6))))"},
      {"=round(RC7/RC6,3)", "=round(" + mean7 + "/" + mean6 + ",3)"},
      // What a mean of channels cannot stand for: another column of the reading,
      // the ratio column itself, a row relative to the reading, a cell right of the channels.
      {"=RC[-3]/RC6", ""},
      {"=RC/RC6", ""},
      {"=R[-1]C7/RC6", ""},
      {"=RC7/RC12", ""},
      {"=R1C7/R2C6", ""},  // no reading at all
  };
  for (const auto& c : cases)
    EXPECT_EQ(analysis::ratioOfMeansFormula(c.reading, 29, 128, 6, 11), c.mean) << c.reading;
}

// First reading at t = 0: the last reading must still be counted.
class DirectComputation : public Statistics, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Statistics, DirectComputation, ::testing::Bool());

TEST_P(DirectComputation, ValuesEqualItIncludingTheLastReading) {
  const bool zeroStart = GetParam();
  SCOPED_TRACE(zeroStart ? "t0 = 0" : "t0 > 0");
  setType(ProDataType::LaserElementContent);
  const int readings = 100;
  const Readings r = stepSignal(readings, 30, 3, 100, 5000, 0.3, zeroStart ? 0.0 : 0.3);
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  WriteSignalStatistics(1);
  sheet::Sheet& s = sheetNamed("A1");
  const int F0 = run().FirstDataRow;
  const int first = zeroStart ? 1 : 0;  // index of position 1 in r
  // Background positions 2..20, signal 40..(last reading).
  s.setValue(14, 3, Value(2));
  s.setValue(15, 3, Value(20));
  s.setValue(16, 2, Value(40));
  const int lastPos = readings - first;
  s.setValue(17, 2, Value(lastPos));
  ASSERT_EQ(number(s, F0 + lastPos - 1, 3), 3);
  for (int k = 0; k < 3; ++k) {
    double bs = 0, ss = 0;
    for (int p = 2; p <= 20; ++p) bs += r.counts[first + p - 1][k];
    for (int p = 40; p <= lastPos; ++p) ss += r.counts[first + p - 1][k];
    const double bg = bs / 19, sig = ss / (lastPos - 39);
    double bv = 0, sv = 0;
    for (int p = 2; p <= 20; ++p) bv += std::pow(r.counts[first + p - 1][k] - bg, 2);
    for (int p = 40; p <= lastPos; ++p) sv += std::pow(r.counts[first + p - 1][k] - sig, 2);
    const double bsd = std::sqrt(bv / 19), ssd = std::sqrt(sv / (lastPos - 40));
    EXPECT_NEAR(number(s, 1, 5 + k), bg, 1e-9 * bg);
    EXPECT_NEAR(number(s, 2, 5 + k), sig - bg, 1e-9 * sig);
    EXPECT_NEAR(number(s, 5, 5 + k), bsd, 1e-9 * bsd);
    EXPECT_EQ(number(s, 6, 5 + k), 19);
    EXPECT_NEAR(number(s, 4, 5 + k), bsd / std::sqrt(19.0), 1e-9 * bsd);
    EXPECT_NEAR(number(s, 8, 5 + k), ssd, 1e-9 * ssd);
    EXPECT_EQ(number(s, 9, 5 + k), lastPos - 39);
    EXPECT_NEAR(number(s, 7, 5 + k), ssd / std::sqrt(lastPos - 39.0), 1e-9 * ssd);
  }
}

// Values left out alone (a reading of the raw file that could not be used:
// the cell of that channel empty, the reading's other channels kept): the
// channel's background and signal rows count, average and scatter only the
// readings it holds, against a direct computation; the other channels keep
// every reading. The same for the copy loop's sheets.
TEST_F(Statistics, EachChannelCountsTheReadingsItHolds) {
  setType(ProDataType::LaserElementContent);
  const Readings r = stepSignal(100, 30);
  addAnalysis(1, "A1", r);
  addAnalysis(2, "A2", r);
  BuildAnalysisSheetTemplate();
  WriteSignalStatistics(1);
  CalculateAverageValues(2, 2);
  const int F0 = run().FirstDataRow;
  // Channel 2 (column F) without positions 5, 6 (background) and 50, 51, 52 (signal).
  const std::vector<int> leftOut = {5, 6, 50, 51, 52};
  for (const char* name : {"A1", "A2"}) {
    SCOPED_TRACE(name);
    sheet::Sheet& s = sheetNamed(name);
    for (const int p : leftOut) s.setValue(F0 + p - 1, 6, Value());
    s.setValue(14, 3, Value(2));
    s.setValue(15, 3, Value(20));
    s.setValue(16, 2, Value(40));
    s.setValue(17, 2, Value(90));
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("channel " + std::to_string(k + 1));
      const auto held = [&](int p) {
        return k != 1 || std::find(leftOut.begin(), leftOut.end(), p) == leftOut.end();
      };
      std::vector<double> bg, sig;
      for (int p = 2; p <= 20; ++p)
        if (held(p)) bg.push_back(r.counts[p - 1][k]);
      for (int p = 40; p <= 90; ++p)
        if (held(p)) sig.push_back(r.counts[p - 1][k]);
      const auto mean = [](const std::vector<double>& x) {
        double t = 0;
        for (const double v : x) t += v;
        return t / static_cast<double>(x.size());
      };
      const auto deviation = [&](const std::vector<double>& x, bool sample) {
        const double m = mean(x);
        double t = 0;
        for (const double v : x) t += (v - m) * (v - m);
        return std::sqrt(t / (static_cast<double>(x.size()) - (sample ? 1 : 0)));
      };
      const double nb = static_cast<double>(bg.size()), ns = static_cast<double>(sig.size());
      EXPECT_EQ(number(s, 6, 5 + k), k == 1 ? 17 : 19);
      EXPECT_EQ(number(s, 9, 5 + k), k == 1 ? 48 : 51);
      EXPECT_NEAR(number(s, 1, 5 + k), mean(bg), 1e-9 * mean(bg));
      EXPECT_NEAR(number(s, 2, 5 + k), mean(sig) - mean(bg), 1e-9 * mean(sig));
      EXPECT_NEAR(number(s, 5, 5 + k), deviation(bg, false), 1e-9 * mean(bg));
      EXPECT_NEAR(number(s, 4, 5 + k), deviation(bg, false) / std::sqrt(nb), 1e-9 * mean(bg));
      EXPECT_NEAR(number(s, 8, 5 + k), deviation(sig, true), 1e-9 * mean(sig));
      EXPECT_NEAR(number(s, 7, 5 + k), deviation(sig, true) / std::sqrt(ns), 1e-9 * mean(sig));
    }
  }
}

// A ratio reading of a zero count is "Null" (a young zircon's 207Pb reads 0
// counts in many readings): the column's scatter leaves it out, and so does
// its count, by which the scatter becomes the mean's 1 sigma; against a
// direct computation over the ratio readings that hold numbers.
TEST_F(Statistics, ARatioColumnCountsTheReadingsItHoldsNullLeftOut) {
  setType(ProDataType::LaserIsotopeAge);
  build();  // seven channels, 202Hg .. 238U (E .. K); 207Pb/206Pb in L
  sheet::Sheet& s = sheetNamed("A1");
  const int F0 = run().FirstDataRow, H = run().HeaderRow;
  const int ratio = 12, pb207 = 8;
  ASSERT_EQ(s.text(H, ratio), "207Pb/206Pb");
  s.setValue(14, 3, Value(2));
  s.setValue(15, 3, Value(20));
  s.setValue(16, 2, Value(40));
  s.setValue(17, 2, Value(90));
  for (const int p : {45, 46, 60, 77}) s.setValue(F0 + p - 1, pb207, Value(0));
  std::vector<double> held;
  int nulls = 0;
  for (int p = 40; p <= 90; ++p) {
    const Value v = s.value(F0 + p - 1, ratio);
    if (v.isNumber())
      held.push_back(v.number());
    else
      nulls += s.text(F0 + p - 1, ratio) == "Null";
  }
  ASSERT_EQ(nulls, 4);
  ASSERT_EQ(held.size(), 47u);
  double m = 0, v = 0;
  for (const double x : held) m += x / static_cast<double>(held.size());
  for (const double x : held) v += (x - m) * (x - m);
  const double sd = std::sqrt(v / static_cast<double>(held.size() - 1));
  EXPECT_EQ(number(s, 9, ratio), 47);
  EXPECT_NEAR(number(s, 8, ratio), sd, 1e-9 * sd);
  EXPECT_NEAR(number(s, 7, ratio), sd / std::sqrt(47.0), 1e-9 * sd);
  // A reading removed as a peak (its cell emptied) is not counted either.
  s.setValue(F0 + 70 - 1, ratio, Value());
  EXPECT_EQ(number(s, 9, ratio), 46);
}

TEST_F(Statistics, WithoutBackgroundSubtractionRowOneIsZero) {
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  build();
  sheet::Sheet& s = sheetNamed("A1");
  for (int c = 5; c <= 7; ++c) {
    EXPECT_EQ(s.value(1, c), Value(0));
    EXPECT_FALSE(s.hasFormula(1, c));
    EXPECT_TRUE(s.value(4, c).isEmpty());
    EXPECT_TRUE(s.value(6, c).isEmpty());
  }
}

TEST_F(Statistics, CopyLoopSpreadsTheTemplate) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(100, 30));
  addAnalysis(2, "A2", stepSignal(80, 30));   // fewer readings: copied statistics
  addAnalysis(3, "A 3", stepSignal(120, 40));  // more readings: own statistics; a name that needs quotes
  BuildAnalysisSheetTemplate();
  WriteSignalStatistics(1);
  CalculateAverageValues(2, 3);
  EXPECT_EQ(services().lastProgress, "Calculating Average Values (3 of 3 was FINISHED!)");
  EXPECT_EQ(run().TemplateSliceNum, 100);
  EXPECT_EQ(run().SliceNum, 120);
  EXPECT_EQ(run().LastDataRow, 148);
  sheet::Sheet& a2 = sheetNamed("A2");
  sheet::Sheet& a3 = sheetNamed("A 3");
  expectFormula(a2, 2, 5, "=IF(SUMIF(R29C3:R128C3,3,R29C:R128C)/R9C<R1C,0,SUMIF(R29C3:R128C3,3,R29C:R128C)/R9C-R1C)");
  expectFormula(a3, 2, 5, "=IF(SUMIF(R29C3:R148C3,3,R29C:R148C)/R9C<R1C,0,SUMIF(R29C3:R148C3,3,R29C:R148C)/R9C-R1C)");
  // Flags down to each sheet's own last reading.
  EXPECT_TRUE(a2.hasFormula(108, 3));
  EXPECT_FALSE(a2.hasFormula(109, 3));
  EXPECT_TRUE(a3.hasFormula(148, 1));
  EXPECT_EQ(a3.value(26, 4), Value("A 3"));
  EXPECT_EQ(a3.value(28, 1), Value("Integral"));
  // Each sheet carries its own proposal (the rise of A 3 comes later).
  EXPECT_GT(number(a3, 14, 2), number(a2, 14, 2));
  EXPECT_EQ(number(a3, 9, 5), number(a3, 17, 3) - number(a3, 16, 3) + 1);
}

TEST_F(Statistics, CopyLoopCopiesTheWholeFormulaRegion) {
  // More than 13 channels: the template's formulas reach far right of column
  // n + E + 50; every one of them reaches every analysis.
  setType(ProDataType::LaserElementContent);
  Readings r = stepSignal(60, 20, 20);
  addAnalysis(1, "A1", r);
  addAnalysis(2, "A2", r);
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  t.cells(29, 95, 88, 95).setFormula("=RC5*2");  // a formula column far right
  CalculateAverageValues(2, 2);
  expectFormula(sheetNamed("A2"), 29, 95, 88, 95, "=RC5*2");
}

TEST_F(Statistics, PooledBackgroundOfSrRunsAndCorrectionLinks) {
  setType(ProDataType::SrIsoRatio, "Sr");
  run().Rb87Rb85Ref = 0.385706;
  // Eight channels: the six of a Sr run and the doubly-charged monitors, one
  // channel beyond the seven pooled columns.
  for (int i = 1; i <= 3; ++i)
    addAnalysis(i, "Sr" + std::to_string(i), isotopeRun(ProDataType::SrIsoRatio, 61, 25, {"167Er++", "173Yb++"}));
  BuildAnalysisSheetTemplate();
  WriteSignalStatistics(1);
  CalculateAverageValues(2, 3);
  sheet::Sheet& pooled = sheetNamed("AllBK");
  // S = 61: blocks of 31 rows (the half count rounded up), one shared row each.
  EXPECT_EQ(pooled.value(11, 1), Value("Sr1"));
  EXPECT_EQ(pooled.value(42, 1), Value("Sr2"));
  EXPECT_EQ(pooled.value(73, 1), Value("Sr3"));
  expectFormula(pooled, 11, 5, 41, 11, "=IF('Sr1'!R[18]C2=1,'Sr1'!R[18]C,\"\")");
  expectFormula(pooled, 43, 5, 72, 11, "=IF('Sr2'!R[-13]C2=1,'Sr2'!R[-13]C,\"\")");
  expectFormula(pooled, 2, 1, "=count(R11C5:R113C5)");
  expectFormula(pooled, 2, 5, 2, 11, "=AVERAGE(R11C:R113C)");
  expectFormula(pooled, 3, 5, 3, 11, "=STDEV(R11C:R113C)");
  // The pooled mean equals the mean of the background readings of all analyses.
  double sum = 0;
  int count = 0;
  for (int i = 1; i <= 3; ++i) {
    sheet::Sheet& s = sheetNamed("Sr" + std::to_string(i));
    for (int row = 29; row <= 29 + 30 + (i == 3 ? 1 : 0) && row <= 89; ++row)
      if (s.value(row, 2) == Value(1)) {
        sum += number(s, row, 5);
        ++count;
      }
  }
  EXPECT_EQ(number(pooled, 2, 1), count);
  EXPECT_NEAR(number(pooled, 2, 5), sum / count, 1e-9 * sum / count);
  // Correction links: K = 4n + E + FFNum = 32 + 3 + 2 = 37, row H - 2 = 26.
  for (int i = 1; i <= 3; ++i) {
    sheet::Sheet& s = sheetNamed("Sr" + std::to_string(i));
    const std::string r = std::to_string(i + 3);
    expectFormula(s, 26, 43, "=IF('Calculation'!R" + r + "C43=\"\",\"\",'Calculation'!R" + r + "C43)");
    expectFormula(s, 26, 44, "=IF('Calculation'!R" + r + "C44=\"\",\"\",'Calculation'!R" + r + "C44)");
    // The Rb ratio calibrated on the interference material while the method is
    // "CR" and one stands there, else the natural 87Rb/85Rb.
    const std::string cal = "'Calculation'!R" + r + "C38";
    expectFormula(s, 26, 38,
                  "=IF('Information'!R52C6=\"CR\",IF(ISNUMBER(" + cal + "),IF(" + cal + ">0," + cal +
                      ",0.385706),0.385706),0.385706)");
  }
  // Row 1 of a sheet with B1 = 1 takes the pooled mean.
  sheet::Sheet& s1 = sheetNamed("Sr1");
  s1.setValue(1, 2, Value(1));
  EXPECT_EQ(s1.value(1, 5), pooled.value(2, 5));
  EXPECT_EQ(s1.value(1, 12), Value(0));  // beyond the seven pooled columns: background 0
}

TEST_F(Statistics, SingleAnalysisRunStillLinksAndPools) {
  setType(ProDataType::SrIsoRatio, "Sr");
  addAnalysis(1, "Sr1", isotopeRun(ProDataType::SrIsoRatio, 60, 20));
  BuildAnalysisSheetTemplate();
  CalculateAverageValues(2, 1);
  EXPECT_EQ(sheetNamed("AllBK").value(11, 1), Value("Sr1"));
  EXPECT_TRUE(sheetNamed("Sr1").hasFormula(26, 35));  // K + 6, K = 4 x 6 + 3 + 2
}

TEST_F(Statistics, FailureNamesTheAnalysisAndEndsTheProgram) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(60, 20));
  addAnalysis(2, "A2", stepSignal(60, 20));
  BuildAnalysisSheetTemplate();
  run().AnalysisTable(2).name = "Missing";
  EXPECT_THROW(CalculateAverageValues(2, 2), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt, "Datafile of Missing could be wrong!");
  EXPECT_EQ(services().shownMessages[0].style, MsgStyle::OKWarning);
  EXPECT_EQ(services().shownMessages[0].title, "Information");
}

// The copy loop plans the sheets' proposals side by side, after the header
// blocks of all of them: a failure still stops at the first analysis that
// fails in the loop's order, whether its proposal fails (an error in every
// reading) or its check (readings past the last reading row), and whether the
// loop runs in passes (automatic calculation) or sheet by sheet (manual).
struct FailureOrderCase {
  const char* what;
  int badProposal, readingsBelow;  // analyses (0: none)
  sheet::CalcMode mode;
  const char* named;
};
class CopyLoopFailureOrder : public Statistics, public ::testing::WithParamInterface<FailureOrderCase> {};
INSTANTIATE_TEST_SUITE_P(
    Statistics, CopyLoopFailureOrder,
    ::testing::Values(FailureOrderCase{"proposal before check", 3, 5, sheet::CalcMode::Automatic, "A3"},
                      FailureOrderCase{"check before proposal", 5, 3, sheet::CalcMode::Automatic, "A3"},
                      FailureOrderCase{"proposal only", 4, 0, sheet::CalcMode::Automatic, "A4"},
                      FailureOrderCase{"sheet by sheet, proposal first", 3, 5, sheet::CalcMode::Manual, "A3"},
                      FailureOrderCase{"sheet by sheet, check first", 5, 3, sheet::CalcMode::Manual, "A3"}));

TEST_P(CopyLoopFailureOrder, Case) {
  const FailureOrderCase& c = GetParam();
  SCOPED_TRACE(c.what);
  setType(ProDataType::LaserElementContent);
  for (int i = 1; i <= 6; ++i) {
    sheet::Sheet& s = addAnalysis(i, "A" + std::to_string(i), stepSignal(60, 20));
    if (i == c.badProposal)
      for (int r = 29; r <= 88; ++r) s.setValue(r, 5, Value(sheet::ErrorCode::NA));
    if (i == c.readingsBelow) s.setValue(3005, 4, Value(1.5));
  }
  BuildAnalysisSheetTemplate();
  book->application().setCalculation(c.mode);
  EXPECT_THROW(CalculateAverageValues(2, 6), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt, std::string("Datafile of ") + c.named + " could be wrong!");
  // The analyses before it are done: their names stand above their labels.
  const int named = c.named[1] - '0';
  for (int i = 2; i < named; ++i) EXPECT_EQ(sheetNamed("A" + std::to_string(i)).value(26, 4), Value("A" + std::to_string(i)));
}

// An analysis sheet holding readings (numbers in the first channel's column) past the limit
// row stops the run naming it; cells past that row that are no readings, and sheets within
// the limit, pass.
TEST_F(Statistics, ReadingsPastTheLimitRowStopTheRun) {
  setType(ProDataType::LaserElementContent);
  for (int i = 1; i <= 3; ++i) addAnalysis(i, "A" + std::to_string(i), stepSignal(60, 20));
  sheetNamed("A1").setValue(analysis::kReadingRowLimit + 5, 1, Value("a note below the readings"));
  EXPECT_NO_THROW(analysis::CheckAnalysisLengths());
  EXPECT_TRUE(services().shownMessages.empty());
  for (int k = 1; k <= 3; ++k) sheetNamed("A2").setValue(analysis::kReadingRowLimit + k, 5, Value(1.5));
  EXPECT_THROW(analysis::CheckAnalysisLengths(), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  const std::string& said = services().shownMessages[0].prompt;
  EXPECT_EQ(said.rfind("The analysis A2 has ", 0), 0u) << said;
  EXPECT_NE(said.find("readings, more than an analysis takes"), std::string::npos) << said;
  EXPECT_NE(said.find(" of its sheet). Please shorten or split the analysis! The calculation stops."), std::string::npos)
      << said;
}

// The last reading row the counts and ranges end at, from the first reading
// row and the longest analysis alone: row 3000 for ordinary batches, the
// longest analysis' last reading beyond it, never past row 10000.
TEST(LastReadingRow, FromTheFirstRowAndTheLongestAnalysis) {
  struct Case {
    int F0;
    std::optional<int> longest;
    int row;
  } cases[] = {
      {25, std::nullopt, 3000},  // no analysis read yet
      {0, 5000, 3000},           // no first reading row located yet
      {25, 250, 3000},           // an ordinary batch
      {25, 2976, 3000},          // its last reading in row 3000 itself
      {25, 2977, 3001},          // one reading further down
      {29, 4000, 4028},          // a long analysis reaches its last reading
      {25, 20000, 10000},        // never past the sheet's reading limit
  };
  for (const Case& c : cases)
    EXPECT_EQ(analysis::lastReadingRow(c.F0, c.longest), c.row) << c.F0 << " " << c.longest.value_or(-1);
}

}  // namespace
}  // namespace peltrix::testing
