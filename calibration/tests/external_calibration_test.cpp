/*
 * Builds small laser and solution batches through the fixture and runs the time-drift correction.
 * Then MakeExternalCalibration writes the "Calibration" sheet. The tests check the sheet's
 * formulas cell by cell against golden texts. They recompute the content-weighted slope, the
 * intercept and the correlation in closed form from the calculated cells. They also cover the
 * message shown when a run has no external standard, the solution dilution column, and where the
 * chart mirror column sits when there are more than ninety channels.
 */
#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"
#include "frame/formula_text.h"

namespace peltrix::calibration {
namespace {

using namespace testing;

// Eight laser analyses on Na, Fe, Sr: NIST610 at 2 and 7, BCR at 4 (no Sr value), QCs at 1 and 8.
void laserRun(int channelCount = 3) {
  Batch b;
  // The first three channels take Na, Fe and Sr. Any further channel c is labelled "X" followed by
  // c.
  for (int c = 0; c < channelCount; ++c) b.channels.push_back(c < 3 ? std::vector<std::string>{"Na", "Fe", "Sr"}[c] : "X" + std::to_string(c));
  b.qcName = "QC";
  const char* samples[] = {"QC", "NIST610", "S3", "BCR", "S5", "S6", "NIST610", "QC"};
  for (int a = 1; a <= 8; ++a) {
    std::vector<double> cps;
    // Each rate depends on both the analysis and the channel, so no two cells are equal. For
    // example, a = 2, c = 1 gives (1000 + 74 + 11) * 2 = 2170.
    for (int c = 0; c < channelCount; ++c) cps.push_back((1000.0 + 37 * a + 11 * c) * (c + 1));
    b.analyses.push_back({samples[a - 1], cps});
  }
  buildBatch(b);
  // This key selects the matrix-factor row written at row 52 of "R.V." below.
  sheetNamed("Information").setValue(10, 4, Variant("Oxide/Ele"));
  std::vector<Variant> factors, nist, bcr;
  for (int c = 0; c < channelCount; ++c) {
    factors.push_back(1.0 + 0.1 * c);
    nist.push_back(400.0 + 10 * c);
    // BCR's third content is left empty, so Sr has no reference value for BCR.
    bcr.push_back(c == 2 ? Variant() : Variant(20000.0 + 1000 * c));
  }
  matrixRow(52, "Oxide/Ele", factors);
  referenceMaterial(2, "NIST610", nist);
  referenceMaterial(3, "BCR", bcr);
  // NIST610 is measured at analyses 2 and 7 with its values in "R.V." row 2. BCR is measured at
  // analysis 4 with row 3. The blank entry comes first.
  standards({{"NIST610", {2, 7}, 2}, {"BCR", {4}, 3}});
  // The calibration reads the corrected block of "Calculation", so the drift correction must run
  // first.
  CorrectTimeDrift();
  // Messages from building the batch are dropped, so the tests see only the calibration's own
  // messages.
  shown().clear();
}

// Reads a calculated "Calibration" cell as a number; the cell must hold one.
double cal(int r, int c) { return sheetNamed("Calibration").value(r, c).number(); }

// The content-weighted slope in closed form: sum over the pairs in use of (G/sum G) * G/O.
double closedFormSlope(int col, const std::vector<int>& rows0, const std::vector<int>& rows1) {
  double sumG = 0, slope = 0;
  for (int r : rows1) sumG += cal(r, col);
  for (std::size_t i = 0; i < rows0.size(); ++i) {
    const double O = cal(rows0[i], col), G = cal(rows1[i], col);
    // Pairs with a zero on either side add no term, but every given value still enters the sum.
    // The blank, with 0 for both, is therefore skipped.
    if (G != 0 && O != 0) slope += G / sumG * G / O;
  }
  return slope;
}

TEST(MakeExternalCalibration, GoldenFormulasOfEveryBlock) {
  laserRun();
  // Formulas are compared through canonical(), so letter case and blanks outside text constants do
  // not matter.
  MakeExternalCalibration();
  RunState& rs = run();
  // M = 4 (blank + 3): h = 6, B0 31, B1 37, B2 43, B3 49, R 55, B4 71 ... B9 101, B10 107.
  EXPECT_EQ(variantNumber(rs.CaliObtainedUsedRow), 43);
  EXPECT_EQ(variantNumber(rs.CaliGivenUsedRow), 49);
  EXPECT_EQ(variantNumber(rs.CaliSlopeRow), 56);
  expectGolden({
      {"Calibration", 1, 2, "=Information!R10C4"},
      {"Calibration", 1, 7, "=INDEX(R.V.!R52C:R92C,MATCH(R1C2,R.V.!R52C4:R92C4,0))"},
      {"Calibration", 28, 5, "=R29C&R30C"},
      {"Calibration", 30, 6, "=IF(Calculation!R[-28]C=\"\",\"\",Calculation!R[-28]C)"},
      {"Calibration", 31, 1, "1"}, {"Calibration", 31, 3, "Blank"}, {"Calibration", 31, 5, "0"},
      {"Calibration", 37, 6, "0"}, {"Calibration", 37, 4, ""},
      {"Calibration", 32, 1, "2"}, {"Calibration", 32, 2, "NIST610_label"}, {"Calibration", 32, 3, "NIST610"},
      {"Calibration", 32, 4, "=RC1&\"_\"&RC3"},
      {"Calibration", 32, 5, "=Calculation!R76C"},  // analysis 2: corrected block from 72, row 72 + 2 + 2
      {"Calibration", 33, 6, "=Calculation!R81C"},
      {"Calibration", 34, 7, "=Calculation!R78C"},
      {"Calibration", 38, 2, "Given"},
      {"Calibration", 38, 4, "=IF(Information!R50C2=\"\",1,INDEX(R.V.!R2C5:R2C[3],Information!R50C3))"},
      {"Calibration", 40, 5, "=IF(ISERROR(R.V.!R3C*R1C/RC4)=TRUE,0,R.V.!R3C*R1C/RC4)"},
      {"Calibration", 44, 4, "=R[6]C"}, {"Calibration", 50, 4, "UAll"},
      {"Calibration", 44, 5, "=IF(RC4=\"DAll\",\"\",IF(R[58]C=\"\",\"\",IF(RC3=\"Blank\",0,If(R[-12]C=0,\"\",R[-12]C))))"},
      {"Calibration", 52, 7,
       "=IF(R[-6]C=\"\",\"\",IF(RC4=\"DAll\",\"\",IF(R[52]C=\"\",\"\",If(R[-12]C=0,IF(RC3=\"Blank\",0,\"\"),R[-12]C))))"},
      {"Calibration", 55, 5, "=correl(R43C:R46C,R49C:R52C)"},
      {"Calibration", 56, 6, "=R95C"},
      {"Calibration", 57, 7, "=IF(R66C1=\"Normal\",IF(R27C=\"I0\",0,R64C-R63C*R[-1]C),0)"},
      {"Calibration", 58, 5, "FitLine"},
      {"Calibration", 59, 5, "=R[2]C*R[-3]C+R[-2]C"},
      {"Calibration", 60, 5, "=R[2]C*R[-4]C+R[-3]C"},
      {"Calibration", 61, 5, "=Min(R43C:R47C)"},
      {"Calibration", 62, 5, "=Max(R43C:R47C)"},
      {"Calibration", 63, 1, "Ave(Obtained)"}, {"Calibration", 63, 5, "=average(R43C:R47C)"},
      {"Calibration", 64, 1, "Ave(Given)"}, {"Calibration", 64, 5, "=average(R49C:R53C)"},
      {"Calibration", 66, 1, "I0"}, {"Calibration", 67, 1, "I0"},
      {"Calibration", 66, 5, "=if(RC1=\"Normal\",R[-3]C,0)"}, {"Calibration", 67, 7, "=if(RC1=\"Normal\",R[-3]C,0)"},
      {"Calibration", 70, 1, "Obtained-Ave"}, {"Calibration", 71, 1, "=R63C"}, {"Calibration", 72, 3, "=R[-28]C"},
      {"Calibration", 71, 5,
       "=IF(RC3<>\"Blank\",IF(R[-28]C<>\"\",IF(R[-28]C=\"0\",\"\",R[-28]C)-R66C,\"\"),\"\")"},
      {"Calibration", 76, 1, "Given-Ave"}, {"Calibration", 77, 1, "=R64C"},
      {"Calibration", 78, 6,
       "=IF(RC3<>\"Blank\",IF(R[-28]C<>\"\",IF(R[-28]C=\"0\",\"\",R[-28]C)-R67C,\"\"),\"\")"},
      {"Calibration", 82, 1, "Weight of Each Standard"}, {"Calibration", 83, 1, "=R[-34]C"},
      {"Calibration", 83, 2, ""}, {"Calibration", 84, 3, "=R[-34]C"},
      {"Calibration", 84, 5, "=IF(R[-34]C=\"\",0,R[-34]C/Sum(R49C:R53C))"},
      {"Calibration", 88, 1, "Weighted Slope (Given/Obtained) of Each Standard"},
      {"Calibration", 89, 1, "=R[-40]C"},
      {"Calibration", 90, 7, "=IF(R[-12]C=\"\",\"\",IF(R[-18]C=\"\",\"\",R[-6]C*(R[-12]C/R[-18]C)))"},
      {"Calibration", 95, 1, "Content Weighted Average Slope"},
      {"Calibration", 95, 5, "=Sum(R89C:R93C)"},
      {"Calibration", 101, 3, "Blank"}, {"Calibration", 101, 5, "1Blank"}, {"Calibration", 103, 7, "3NIST610"}, {"Calibration", 104, 7, "4BCR"},
      {"Calibration", 28, 81, "1"},
      {"Calibration", 29, 81, "=IF(INDEX(RC5:RC80,R28C81)<>\"\",INDEX(RC5:RC80,R28C81),0)"},
      {"Calibration", 116, 81, "=IF(INDEX(RC5:RC80,R28C81)<>\"\",INDEX(RC5:RC80,R28C81),0)"},
      {"Calibration", 117, 81, ""},
      {"R.V.", 701, 4, "NIST610"},
  });
  for (int spare : {35, 36, 41, 42, 47, 48})  // the two spare rows of blocks 0 to 3 stay empty
    EXPECT_TRUE(sheetNamed("Calibration").formula(spare, 5).empty()) << spare;
  // The progress text is the last one shown when the step ends.
  EXPECT_EQ(services().lastProgress, "Making External Calibration for Element Content!");
  // With reference materials present, no message is shown.
  EXPECT_TRUE(shown().empty());
}

TEST(MakeExternalCalibration, SlopeIsTheContentWeightedMeanOfRatios) {
  laserRun();
  MakeExternalCalibration();
  const std::vector<int> ob = {31, 32, 33, 34}, gv = {37, 38, 39, 40};
  for (int col = 5; col <= 7; ++col) {
    SCOPED_TRACE(col);
    // The tolerance is relative to the slope itself.
    EXPECT_NEAR(cal(56, col), closedFormSlope(col, ob, gv), 1e-12 * cal(56, col));
    // Rows 66 and 67 do not say "Normal", so the intercept formula gives 0.
    EXPECT_EQ(cal(57, col), 0.0);
    // Fit line between the smallest (the blank's 0) and the largest obtained value.
    EXPECT_DOUBLE_EQ(cal(59, col), 0.0);
    // The line passes through 0 at the smallest obtained value, so its end at the largest value is
    // that value times the slope.
    EXPECT_DOUBLE_EQ(cal(60, col), cal(62, col) * cal(56, col));
  }
  // BCR has no Sr value: its obtained value stays in use, its given value, weight and term do not.
  EXPECT_EQ(sheetNamed("Calibration").value(52, 7), Variant(""));
  EXPECT_NE(sheetNamed("Calibration").value(46, 7), Variant(""));
  EXPECT_EQ(cal(86, 7), 0.0);
  // Correlation of the four pairs of Na, blank included.
  {
    std::vector<double> x, y;
    // Rows 43–46 hold the obtained values in use and rows 49–52 the given values in use, blank
    // first.
    for (int s = 0; s < 4; ++s) x.push_back(cal(43 + s, 5)), y.push_back(cal(49 + s, 5));
    double mx = 0, my = 0;
    for (int i = 0; i < 4; ++i) mx += x[i] / 4, my += y[i] / 4;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 4; ++i)
      sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
    EXPECT_NEAR(cal(55, 5), sxy / std::sqrt(sxx * syy), 1e-12);
  }
  // "DAll" takes BCR out for every element; an empty flag the second NIST610 analysis for Fe only.
  sheetNamed("Calibration").setValue(52, 4, Variant("DAll"));
  sheetNamed("Calibration").setValue(103, 6, Variant(""));
  // For Na only BCR is removed, so the pairs are the blank and both NIST610 analyses.
  EXPECT_NEAR(cal(56, 5), closedFormSlope(5, {31, 32, 33}, {37, 38, 39}), 1e-12 * cal(56, 5));
  // For Fe both BCR and the second NIST610 analysis are removed, leaving the blank and the first
  // NIST610.
  EXPECT_NEAR(cal(56, 6), closedFormSlope(6, {31, 32}, {37, 38}), 1e-12 * cal(56, 6));
  // The removed Fe analysis also disappears from the obtained values in use, and its weight row
  // drops to 0.
  EXPECT_EQ(sheetNamed("Calibration").value(45, 6), Variant(""));
  EXPECT_EQ(cal(85, 6), 0.0);
}

TEST(MakeExternalCalibration, NormalModelAndTheRow27Switch) {
  laserRun();
  MakeExternalCalibration();
  sheet::Sheet& c = sheetNamed("Calibration");
  // "Normal" in both rows fills the offsets of rows 66 and 67 with the averages of rows 63 and 64.
  c.setValue(66, 1, Variant("Normal"));
  c.setValue(67, 1, Variant("Normal"));
  // "I0" in row 27 forces a zero intercept for Fe alone. Na keeps the average-based intercept.
  c.setValue(27, 6, Variant("I0"));
  for (int col = 5; col <= 6; ++col) {
    // Slope from the offsets at the averages (blank and every pair in use enter the averages).
    const double aveO = cal(63, col), aveG = cal(64, col);
    double sumG = 0, slope = 0;
    // The blank, at s = 0, enters the averages but contributes no weight and no term to the slope.
    for (int s = 1; s < 4; ++s) sumG += cal(49 + s, col);
    for (int s = 1; s < 4; ++s) slope += cal(49 + s, col) / sumG * (cal(49 + s, col) - aveG) / (cal(43 + s, col) - aveO);
    EXPECT_NEAR(cal(56, col), slope, 1e-9 * std::abs(slope));
    EXPECT_NEAR(cal(57, col), col == 6 ? 0.0 : aveG - slope * aveO, 1e-9 * aveG);
  }
}

// Four analyses on Li and Be without a reference material (a laser run's
// blank alone when `blank`), calibrated: the run says once that no external
// standard was found.
void calibrateWithoutStandards(Batch b, bool blank) {
  b.channels = {"Li", "Be"};
  for (int a = 1; a <= 4; ++a) b.analyses.push_back({"S" + std::to_string(a), {100.0 * a, 50.0 * a}});
  buildBatch(b);
  standards({}, blank);
  CorrectTimeDrift();
  shown().clear();
  MakeExternalCalibration();
  // The message is shown once, however the run lacks standards.
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, "External standards for element content calibration was not found!");
  EXPECT_EQ(shown()[0].style, MsgStyle::OKQuestion);
}

TEST(MakeExternalCalibration, SolutionWithoutStandardsKeepsTheDriftCorrectedMirror) {
  Batch b;
  b.dataKind = "SolutionData";
  b.proDataType = ProDataType::Concentration;
  // A solution run has no blank entry, so the standards table stays empty.
  calibrateWithoutStandards(b, false);
  sheet::Sheet& report = sheetNamed("Report");
  EXPECT_EQ(report.value(1, 1), Variant(""));
  EXPECT_FALSE(report.hasFormula(2, 3));
  // The report mirrors "Calculation" 48 rows down, giving an empty text where the source cell is
  // empty.
  EXPECT_EQ(canonical(report.formula(3, 5)), canonical("=IF(Calculation!R[48]C=\"\",\"\",Calculation!R[48]C)"));
  // 50 is 50 * a for a = 1, the Be rate built for the first analysis.
  EXPECT_DOUBLE_EQ(report.value(3, 6).number(), 50.0);
  EXPECT_EQ(cal(variantNumber(run().CaliSlopeRow), 5), 0.0);  // M = 0: R = 39, slope row 40
  // The correlation row has no pairs to correlate, so it holds an error.
  EXPECT_TRUE(sheetNamed("Calibration").value(39, 5).isError());
}

// A laser element-content run whose list names no reference material: the
// blank alone stands in the calibration, and the run says that no external
// standard was found; with one, nothing is said.
TEST(MakeExternalCalibration, LaserRunWithTheBlankAloneSaysSo) {
  laserRun();
  MakeExternalCalibration();
  EXPECT_TRUE(shown().empty());
  // The blank alone counts as no external standard, and the message appears.
  calibrateWithoutStandards(Batch{}, true);
  EXPECT_EQ(sheetNamed("Calibration").text(31, 3), "Blank");
}

TEST(MakeExternalCalibration, SolutionGivenValuesAndDilution) {
  Batch b;
  b.dataKind = "SolutionData";
  b.proDataType = ProDataType::Concentration;
  b.channels = {"Li", "Be"};
  // Only analysis 2 is the reference material STD1.
  for (int a = 1; a <= 4; ++a) b.analyses.push_back({a == 2 ? "STD1" : "S" + std::to_string(a), {100.0 * a, 50.0 * a}});
  buildBatch(b);
  referenceMaterial(5, "STD1", {10.0, 20.0});
  standards({{"STD1", {2}, 5}}, false);
  // The dilution factor of analysis 2 goes in column D of its analysis row.
  sheetNamed("Information").setValue(102, 4, 4.0);
  // "Counts" above Be makes its given value divide by the dilution; Li keeps the plain reference
  // value.
  sheetNamed("Calculation").setValue(3, 6, Variant("Counts"));
  CorrectTimeDrift();
  MakeExternalCalibration();
  // M = 1: B0 31, B1 34.
  expectGolden({
      {"Calibration", 33, 4, "Dilution Factor"},
      {"Calibration", 34, 4, "=IF(ISNUMBER(Information!R102C4)=TRUE,Information!R102C4,1)"},
      {"Calibration", 34, 5, "=IF(R.V.!R5C=\"\",\"\",if(Calculation!R3C=\"Counts\",R.V.!R5C/RC4,R.V.!R5C))"},
  });
  // Li: the reference value of 10, undivided.
  EXPECT_DOUBLE_EQ(cal(34, 5), 10.0);
  // Be: 20 divided by the dilution factor of 4 gives 5.
  EXPECT_DOUBLE_EQ(cal(34, 6), 5.0);
  // With one standard and no blank, the slope is that given value over the obtained value.
  EXPECT_NEAR(cal(variantNumber(run().CaliSlopeRow), 6), 5.0 / cal(31, 6), 1e-15);
  const auto& cfs = sheetNamed("Calibration").decor().conditionalFormats;
  ASSERT_EQ(cfs.size(), 1u);
  // A single conditional format covers only the dilution cell of STD1.
  EXPECT_EQ(cfs[0].ranges[0], (sheet::CellRect{34, 4, 34, 4}));
}

TEST(MakeExternalCalibration, ChartMirrorMovesPastNinetyChannels) {
  laserRun(90);
  MakeExternalCalibration();
  // With three channels the mirror sits in column 81. Ninety channels fill columns 5–94, which
  // moves it to 99.
  EXPECT_EQ(chartMirrorColumn(), 99);
  sheet::Sheet& c = sheetNamed("Calibration");
  EXPECT_EQ(canonical(c.formula(29, 99)), canonical("=IF(INDEX(RC5:RC94,R28C99)<>\"\",INDEX(RC5:RC94,R28C99),0)"));
  EXPECT_EQ(c.value(28, 99), Variant(1.0));
  // Choosing 90 makes the mirror take the last channel column, 94.
  c.setValue(28, 99, 90.0);  // the last channel
  const int slopeRow = static_cast<int>(variantNumber(run().CaliSlopeRow));
  EXPECT_DOUBLE_EQ(c.value(slopeRow, 99).number(), c.value(slopeRow, 94).number());
  // Column 81 now holds channel 76, whose label is "X76".
  EXPECT_EQ(c.value(29, 81), Variant("X76"));  // column 81 keeps its element label
}

}  // namespace
}  // namespace peltrix::calibration
