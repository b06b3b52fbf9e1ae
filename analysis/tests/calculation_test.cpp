// The "Calculation" summary: blocks per calculation type, factor cells, the
// interval links of the analysis list and the hidden analysis sheets.
#include "analysis/tests/analysis_fixture.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::CalculateAverageValues;
using analysis::SummaryCalculatedData;
using analysis::WriteSignalStatistics;

class Calculation : public AnalysisFixture {
 protected:
  // Two analyses "S 1" and "S 2" (four channels, or the channels of a real run
  // of an isotope-ratio type); template, copy loop, summary.
  void runType(peltrix::ProDataType type, const std::string& system = "", const std::string& sampleType = "Silicate") {
    // Run the whole chain for the given type: template on analysis 1, its statistics, the copy
    // loop over analyses 2 to 2, then the summary; the copy loop spreads the others from the
    // template, so the template must be built first.
    setType(type, system);
    run().SampleType = SampleType(sampleType);
    // Overrides the fixture's default of true for every case of this fixture.
    run().SubtractBKG = false;
    // Element content and fractionation-factor runs get four plain channels; every other type gets
    // its real isotope channels so that no isotope block stops on a missing isotope.
    const bool isotopes = type != ProDataType::LaserElementContent && type != ProDataType::CalFractFactor;
    const Readings r = isotopes ? isotopeRun(type, 60, 20) : stepSignal(60, 20, 4);
    addAnalysis(1, "S 1", r, 28, "GJ-1");
    addAnalysis(2, "S 2", r, 28, "91500");
    BuildAnalysisSheetTemplate();
    WriteSignalStatistics(1);
    CalculateAverageValues(2, 2);
    SummaryCalculatedData();
  }
  // With N = 2 analyses R is 6: block k's title sits in row k*R + 3 and analysis i in row k*R + 3
  // + i, e.g. block 2's title in row 15 and analysis 1 in row 16.
  static constexpr int R = 6;  // N + 4
};

TEST_F(Calculation, ElementContentBlocks) {
  runType(ProDataType::LaserElementContent);
  sheet::Sheet& c = calc();
  expectFormula(c, 1, 4, "='Information'!R50C3");
  EXPECT_EQ(c.value(3, 1), Value("Signal intersity of the sample (normalized)"));
  expectFormula(c, R + 3, 1, "='Information'!R79C4 & \" sigma uncertainty of sample (normalized)\"");
  EXPECT_EQ(c.value(2 * R + 3, 1), Value("Background 1 sigma uncertainty (normalized)"));
  for (int i = 1; i <= 2; ++i) {
    const std::string q = "'S " + std::to_string(i) + "'";
    // Rows of analysis i in blocks 0, 1 and 2; for i = 1 these are 4, 10 and 16.
    const int r0 = 3 + i, r1 = R + 3 + i, r2 = 2 * R + 3 + i;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.value(k * R + 3 + i, 1), Value(i));
      EXPECT_EQ(c.value(k * R + 3 + i, 2), Value("S " + std::to_string(i)));
      EXPECT_EQ(c.value(k * R + 3 + i, 3), Value(i == 1 ? "GJ-1" : "91500"));
    }
    // Element content writes three blocks only, so block 3's ordinal cell stays empty.
    EXPECT_TRUE(c.value(3 * R + 3 + i, 1).isEmpty());
    expectFormula(c, r0, 4, "=" + q + "!R2C4");
    // Each of the four channel columns (E to H) is the sheet's row-2 value over its R2C4, the
    // value column D shows.
    expectFormula(c, r0, 5, r0, 8, "=" + q + "!R2C/" + q + "!R2C4");
    expectFormula(c, r1, 5, r1, 8, "='Information'!R79C4*" + q + "!R7C/" + q + "!R2C4");
    // The background's sigma, never below the floor of counting statistics
    // (1.645^2 counts over the channel's signal readings, each counted for the dwell of
    // the export's dwell line, or else a reading's time over the 4 channels);
    // the floor alone without a background reading (no gas blank).
    const std::string signal = q + "!R9C", background = q + "!R6C";  // "SigNum", "BgNum": the channel's readings
    const std::string line = q + "!R28C";
    const std::string dwell = "IF(AND(ISNUMBER(SEARCH(\"dwell\"," + line + "4)),ISNUMBER(" + line + ")," + line +
                              ">0)," + line + "," + q + "!R18C2/" + q + "!R18C1/4)";
    // 0.902008333333333 is 1.645^2 = 2.706025 divided by 3.
    const std::string floor = "0.902008333333333/(" + signal + "*" + dwell + ")";
    // No signal readings: the plain background sigma; no background readings: the floor alone;
    // otherwise the larger of the two, all over R2C4.
    expectFormula(c, r2, 5, r2, 8,
                  "=IF(" + signal + "=0," + q + "!R4C,IF(" + background + "=0," + floor + ",MAX(" + q + "!R4C," + floor +
                      ")))/" + q + "!R2C4");
    EXPECT_FALSE(c.hasFormula(r0, 9));
    // Interval links of the analysis list.
    const char* cells[] = {"R14C3", "R15C3", "R16C3", "R17C3", "R26C1", "R27C1"};
    for (int k = 0; k < 6; ++k) expectFormula(info(), 100 + i, 17 + k, "=" + q + "!" + cells[k]);
    // Column 21 links R26C1, whose empty source cell reads as 0.
    EXPECT_EQ(info().value(100 + i, 21), Value(0));  // empty host row of the standard layout
    sheet::Sheet& s = sheetNamed("S " + std::to_string(i));
    // After the summary each analysis sheet is very hidden and scrolls only to A1.
    EXPECT_EQ(s.visibility(), sheet::Visibility::VeryHidden);
    EXPECT_EQ(s.scrollArea(), "A1");
  }
  // Without internal standard D shows 1 and block 0 the plain net signal.
  EXPECT_EQ(c.value(4, 4), Value(1));
  // Column D is 1, so the normalized value equals the sheet's net signal itself.
  EXPECT_EQ(c.value(4, 5), sheetNamed("S 1").value(2, 5));
  EXPECT_EQ(services().lastProgress, "Summarizing All Analyses in One Sheet!");
}

// block2Ordinals: block 2's column A shows the analysis' ordinal; headers: the correction-factor
// titles are written above the factor columns.
struct RatioTypeCase {
  peltrix::ProDataType type;
  const char* system;
  bool block2Ordinals;
  bool headers;
};
class IsotopeRatioTypes : public Calculation, public ::testing::WithParamInterface<RatioTypeCase> {};
INSTANTIATE_TEST_SUITE_P(Calculation, IsotopeRatioTypes,
                         ::testing::Values(RatioTypeCase{ProDataType::HfIsoRatio, "Hf", false, true},
                                           RatioTypeCase{ProDataType::SrIsoRatio, "Sr", true, true},
                                           RatioTypeCase{ProDataType::NdIsoRatio, "Nd", true, true},
                                           RatioTypeCase{ProDataType::OsIsoRatio, "Os", true, true},
                                           RatioTypeCase{ProDataType::PbIsoRatio, "Pb", true, true},
                                           RatioTypeCase{ProDataType::LiIsoRatio, "Li", true, false}));

TEST_P(IsotopeRatioTypes, Case) {
  const RatioTypeCase& k = GetParam();
  SCOPED_TRACE(kindText(k.type));
  runType(k.type, k.system);
  sheet::Sheet& c = calc();
  // n channels, E ratios and ff factors: columns n + 5 to dc + 4 hold the ratios and factor
  // columns start at dc + 5; K + 8 is the sheet column the Sr and Os block reads in row 26. For
  // Hf, n = 7 and E = 3 give dc = 10.
  const int n = static_cast<int>(isotopeChannels(k.type).size()), E = run().RatioNum, ff = run().FFNum, dc = n + E, K = 4 * n + E + ff;
  for (int i = 1; i <= 2; ++i) {
    const std::string q = "'S " + std::to_string(i) + "'";
    const int r0 = 3 + i, r1 = R + 3 + i, r2 = 2 * R + 3 + i;
    EXPECT_EQ(c.value(r2, 1), k.block2Ordinals ? Value(i) : Value());
    EXPECT_TRUE(c.value(r2, 2).isEmpty());
    const bool li = k.type == ProDataType::LiIsoRatio;
    // Only Li links its channels' row 1 into block 2; the other types leave it without formulas.
    if (li)
      expectFormula(c, r2, 5, r2, n + 4, "=" + q + "!R1C");
    else
      EXPECT_FALSE(c.hasFormula(r2, 5));
    // A ratio the sheet cannot compute shows 0 in the summary rather than an error.
    expectFormula(c, r0, n + 5, r0, dc + 4, "=IF(ISERROR(" + q + "!R2C)=true,0," + q + "!R2C)");
    expectFormula(c, r1, n + 5, r1, dc + 4, "=" + q + "!R7C*'Information'!R79C4");
    // A factor cell shows its source while row 3 of its column is empty; once row 3 names a
    // standard it shows the source only in rows whose column C holds that name, else "".
    const auto factor = [&](int col) {
      const std::string src = q + "!R2C" + std::to_string(col);
      return "=IF(R3C=\"\"," + src + ",IF(RC3=R3C," + src + ",\"\"))";
    };
    expectFormula(c, r0, dc + 5, factor(dc + 5));
    expectFormula(c, r0, dc + E + 6, factor(dc + 6));
    // Li has no factor column to check at dc + E + 5.
    if (!li) expectFormula(c, r0, dc + E + 5, factor(dc + 5));
    expectFormula(c, r0, dc + 6, factor(dc + 6));
    peltrix::ProDataType type = k.type;
    // Sr and Os add one column that tests the row-3 header one column to its left and reads the
    // sheet's R26 at column K + 8.
    if (type == ProDataType::SrIsoRatio || type == ProDataType::OsIsoRatio)
      expectFormula(c, r0, dc + E + ff + 5,
                    "=IF(R3C[-1]=0,\"\",IF(RC3=R3C[-1]," + q + "!R26C" + std::to_string(K + 8) + ",\"\"))");
  }
  if (k.headers) {
    EXPECT_EQ(c.value(2, dc + E + 5), Value("Correction factors from standards"));
    EXPECT_EQ(c.value(1, dc + 5), Value("FF of " + std::string(k.system)));
    EXPECT_EQ(c.value(1, dc + E + 5), Value("FF of " + std::string(k.system)));
    EXPECT_EQ(c.value(1, dc + 6), Value("FF of " + run().InterfElement(1)));
    EXPECT_EQ(c.value(1, dc + E + 7), Value("IsoRatio of " + run().InterfElement(1)));
  } else {
    // Without headers, the block 2 title is the plain background title and the factor title row
    // stays empty.
    EXPECT_EQ(c.value(2 * R + 3, 1), Value("Background intensity (cps)"));
    EXPECT_TRUE(c.value(2, dc + E + 5).isEmpty());
  }
}

TEST_F(Calculation, FactorCellsFollowTheStandardNamedInRowThree) {
  runType(ProDataType::HfIsoRatio, "Hf");
  sheet::Sheet& c = calc();
  // Seven Hf channels and E = 3 give column 18 for the standards' copy of factor column 15.
  const int dc = 10, E = 3;  // seven Hf-run channels
  sheetNamed("S 1").setValue(2, dc + 5, Value(1.5));
  sheetNamed("S 2").setValue(2, dc + 5, Value(2.5));
  EXPECT_EQ(c.value(4, dc + E + 5), Value(1.5));
  EXPECT_EQ(c.value(5, dc + E + 5), Value(2.5));
  // Naming "91500" in row 3 blanks analysis 1 (sample GJ-1) and keeps analysis 2 (sample 91500) at
  // 2.5.
  c.setValue(3, dc + E + 5, Value("91500"));
  EXPECT_EQ(c.value(4, dc + E + 5), Value(""));
  EXPECT_EQ(c.value(5, dc + E + 5), Value(2.5));
}

TEST_F(Calculation, InclusionRun) {
  SCOPED_TRACE("inclusion");
  runType(ProDataType::LaserElementContent, "", "Inclusion");
  sheet::Sheet& c = calc();
  EXPECT_EQ(c.value(3, 1), Value("Host intensity (cps)(BKG cor. and normalized)"));
  expectFormula(c, R + 3, 1, "=\"Host \" & 'Information'!R79C4 & \" sigma uncertainty (normalized)\"");
  EXPECT_EQ(c.value(3 * R + 3, 1), Value("Inclusion intensity (cps)(BKG cor. and normalized)"));
  EXPECT_EQ(c.value(4 * R + 3, 1), Value("Inclusion 1 sigma uncertainty"));
  EXPECT_EQ(c.value(5 * R + 3, 1), Value("Background intensity (cps) (normalized)"));
  // Six blocks in an inclusion run; row k*R + 5 is analysis 2 of each, so column A reads 2.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c.value(k * R + 5, 1), Value(2));
  expectFormula(c, 3 * R + 5, 5, 3 * R + 5, 8, "='S 2'!R3C/'S 2'!R2C4");
  expectFormula(c, 4 * R + 5, 5, 4 * R + 5, 8, "='S 2'!R6C/'S 2'!R2C4");
  expectFormula(c, 5 * R + 5, 5, 5 * R + 5, 8, "='S 2'!R1C/'S 2'!R2C4");
}

TEST_F(Calculation, FractionationFactorRun) {
  SCOPED_TRACE("fractionation factor: the two halves in blocks 0 to 2");
  runType(ProDataType::CalFractFactor);
  sheet::Sheet& c = calc();
  const char* titles[] = {"First half intensity", "First half 1 sigma", "Last half intensity",
                          "Last half 1 sigma",    "Background 1 sigma", "Fractionation Factor"};
  const char* cells[] = {"R2C", "R6C", "R3C", "R7C", "R4C", "R5C"};
  // Each of the six blocks links analysis 1's row in its column to the sheet row listed in cells.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(c.value(k * R + 3, 1), Value(titles[k]));
    EXPECT_EQ(c.value(k * R + 4, 1), Value(1));
    expectFormula(c, k * R + 4, 5, k * R + 4, 8, std::string("='S 1'!") + cells[k]);
  }
  expectFormula(c, 4, 4, "='S 1'!R2C4");
}

// The counting floor of the detection limits ("Calculation" block 2, 1.645^2
// counts over the signal readings of a reading's dwell, a third) counts each
// analysis' own signal readings of the channel: those of an analysis longer
// than the batch's last (the floor counted them only to the last analysis'
// last reading before) and without the values left out of a channel (their
// cells empty). A gas blank of no counts: the floor is the background's sigma.
TEST_F(Calculation, TheCountingFloorTakesEachAnalysisOwnSignalReadings) {
  setType(ProDataType::LaserElementContent);
  const int lengths[] = {100, 120, 80};
  for (int i = 1; i <= 3; ++i)
    addAnalysis(i, "A" + std::to_string(i), stepSignal(lengths[i - 1], 30, 3, 0.0), 28, i == 1 ? "GJ-1" : "91500");
  BuildAnalysisSheetTemplate();
  WriteSignalStatistics(1);
  CalculateAverageValues(2, 3);
  const int F0 = run().FirstDataRow;
  sheet::Sheet& a2 = sheetNamed("A2");
  // Readings 100 to 102 are row F0 + p - 1; column 6 is the second channel.
  for (const int p : {100, 101, 102}) a2.setValue(F0 + p - 1, 6, Value());  // channel 2 beyond A3's readings
  for (int i = 1; i <= 3; ++i) {
    sheet::Sheet& s = sheetNamed("A" + std::to_string(i));
    // Columns C of rows 14 and 15 and B of rows 16 and 17 are interval cells; B16 = 40 and B17 =
    // the last reading give length - 39 signal readings, e.g. 61 for A1.
    s.setValue(14, 3, Value(2));
    s.setValue(15, 3, Value(20));
    s.setValue(16, 2, Value(40));
    s.setValue(17, 2, Value(lengths[i - 1]));
  }
  SummaryCalculatedData();
  // With three analyses R is 7, so block 2 starts at row 17 and analysis i sits in row 17 + i.
  const int blockRow = 2 * (run().AnalysisNum + 4) + 3;
  for (int i = 1; i <= 3; ++i) {
    sheet::Sheet& s = sheetNamed("A" + std::to_string(i));
    // The dwell divides by 3 because these analyses have three channels.
    const double dwell = number(s, 18, 2) / number(s, 18, 1) / 3;
    for (int k = 0; k < 3; ++k) {
      // A2's second channel lost the three readings emptied above: 120 - 39 - 3 = 78.
      const double n = lengths[i - 1] - 39 - (i == 2 && k == 1 ? 3 : 0);
      const double floor = 1.645 * 1.645 / 3 / (n * dwell) / number(s, 2, 4);
      EXPECT_NEAR(number(calc(), blockRow + i, 5 + k), floor, 1e-12 * floor) << "A" << i << ", channel " << k + 1;
    }
  }
}

TEST_F(Calculation, FailureStopsAtTheAnalysisAndShowsItsMessage) {
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  addAnalysis(1, "S 1", stepSignal(60, 20));
  addAnalysis(2, "S 2", stepSignal(60, 20));
  addAnalysis(3, "S 3", stepSignal(60, 20));
  BuildAnalysisSheetTemplate();
  CalculateAverageValues(2, 3);
  // Removing S 2 after the copy loop makes the summary fail at the second analysis.
  book->removeSheet(sheetNamed("S 2"));
  SummaryCalculatedData();
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt, "Wrong was found in SummaryCalculatedData!");
  // Analysis 1 was already done and hidden when the failure stopped the summary; analysis 3 was
  // never reached and got no Information link.
  EXPECT_EQ(sheetNamed("S 1").visibility(), sheet::Visibility::VeryHidden);
  EXPECT_EQ(sheetNamed("S 3").visibility(), sheet::Visibility::Visible);
  EXPECT_FALSE(info().hasFormula(103, 17));
}

}  // namespace
}  // namespace peltrix::testing
