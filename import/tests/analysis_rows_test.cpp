/*
 * Tests for the row anchors and cells that WriteAnalysisTable and ComputeCalibrationBlockRows
 * leave in the run state and on the Information sheet. Each test starts a new run, sets a sample
 * type, analysis count or Information cell, and calls the writer. It then compares the anchor rows
 * and the formulas, values and conditional formats written for each analysis row.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "import/analysis_rows.h"
#include "import/run_bridge.h"

namespace peltrix::import {
namespace {

using namespace testing;

class AnchorsTest : public ::testing::Test {
 protected:
  // Quitting the spreadsheet after each test means the next newRun starts from no open workbook.
  void TearDown() override { frame::QuitSpreadsheet(); }
};

// The anchors are Variants, so they are turned into numbers before being compared.
double n(const Variant& v) { return variantNumber(v); }

// In the table, BlockOffset is N + 4 and the first summary row is 11 + BlockOffset, with each
// later summary row another BlockOffset down. For N = 10 that is 25, 39, ..., and for N = 1 it is
// 16, 21, .... The drift-coefficient offset is BlockOffset times (block count + 2), for example 14
// × 5 = 70, and the corrected offset is one more BlockOffset.
TEST_F(AnchorsTest, CalculationAndSummaryAnchors) {
  struct Case {
    int N;
    const char* sampleType;
    double blockCount, driftCoef, corrected, first, drift, qcList, kd;
    double summary[6];
  } cases[] = {
      {10, "Silicate", 3, 70, 84, 87, 46, 50, 128, {25, 39, 53, 67, 81, 95}},
      {10, "Inclusion", 6, 112, 126, 129, 88, 92, 170, {25, 39, 53, 67, 81, 95}},
      {1, "Silicate", 3, 25, 30, 33, 19, 23, 47, {16, 21, 26, 31, 36, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampleType);
    newRun("LaserData", ProDataType::LaserElementContent);
    run().SampleType = SampleType(c.sampleType);
    run().AnalysisNum = c.N;
    WriteAnalysisTable();
    const RunState& rs = run();
    EXPECT_EQ(n(rs.BlockOffset), c.N + 4);
    // Inclusion has three more summary blocks than Silicate, so each calculation anchor for N = 10
    // lies 42 rows lower.
    EXPECT_EQ(n(rs.SummaryBlockCount), c.blockCount);
    EXPECT_EQ(n(rs.CalcDriftCoefOffset), c.driftCoef);
    EXPECT_EQ(n(rs.CalcCorrectedOffset), c.corrected);
    EXPECT_EQ(n(rs.CalcFirstRow), c.first);
    EXPECT_EQ(n(rs.CalcDriftRow), c.drift);
    EXPECT_EQ(n(rs.CalcQCListRow), c.qcList);
    EXPECT_EQ(n(rs.KdRowOffset), c.kd);
    const int* summary[] = {&rs.SummaryValueRow,     &rs.SummaryUncertRow,     &rs.SummaryLODRow,
                            &rs.SummaryInclValueRow, &rs.SummaryInclUncertRow, &rs.SummaryHostRow};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(n(*summary[k]), c.summary[k]) << k;
    sheet::Sheet& info = sheetNamed("Information");
    // The Information sheet keeps the corrected offset in C64 and the analysis count in C5.
    EXPECT_EQ(info.value(64, 3).number(), c.corrected);
    EXPECT_EQ(info.value(5, 3).number(), c.N);
  }
}

// Information C29 holding 5 or nothing changes the calibration layout. With 5, the first nine
// anchors lie 20 rows lower and the last six step by 7 rows instead of 2.
TEST_F(AnchorsTest, CalibrationAnchors) {
  struct Case {
    Variant c29;
    double rows[15];
  } cases[] = {
      {5, {59, 60, 61, 63, 67, 68, 70, 71, 75, 82, 89, 96, 103, 110, 117}},
      {Variant(), {39, 40, 41, 43, 47, 48, 50, 51, 55, 57, 59, 61, 63, 65, 67}},
  };
  for (const auto& c : cases) {
    newRun("LaserData", ProDataType::LaserElementContent);
    sheetNamed("Information").setValue(29, 3, c.c29);
    ComputeCalibrationBlockRows();
    const RunState& rs = run();
    const double got[15] = {n(rs.CaliSummaryRow),      n(rs.CaliSlopeRow),         n(rs.CaliInterceptRow),
                            n(rs.CaliFitLineRow),      n(rs.CaliAveObtainedRow),   n(rs.CaliAveGivenRow),
                            n(rs.CaliObtainedOffsetRow), n(rs.CaliGivenOffsetRow), n(rs.CaliObtainedDevRow),
                            n(rs.CaliGivenDevRow),     n(rs.CaliWeightRow),        n(rs.CaliWeightedSlopeRow),
                            n(rs.CaliWeightedAveSlopeRow), static_cast<double>(rs.CaliUseFlagRow),
                            n(rs.CaliStdResultRow)};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(got[k], c.rows[k]) << k;
  }
}

// The three analyses take Information rows 101 to 103, and C101 marks the first as "EleSTD".
TEST_F(AnchorsTest, AnalysisRowsOfALaserRun) {
  newRun("LaserData", ProDataType::LaserElementContent);
  listAnalyses({{"A01", "NIST-610"}, {"A02", "S1"}, {"A03", "S2"}});
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(101, 3, Variant("EleSTD"));
  WriteAnalysisTable();
  // The formula is stored in R1C1 notation. Row 101 evaluates to 0.5, and row 102 evaluates to
  // 0.75 because Information E10 is not "SulfideForm".
  EXPECT_EQ(info.formula(102, 7), "=IF(RC3<>\"EleSTD\",IF(R10C5=\"SulfideForm\",1,0.75),0.5)");
  EXPECT_EQ(info.value(101, 7).number(), 0.5);
  EXPECT_EQ(info.value(102, 7).number(), 0.75);
  EXPECT_EQ(info.value(103, 6).number(), 100);
  EXPECT_EQ(info.formula(103, 9), "=RC8*10000");
  EXPECT_FALSE(info.hasFormula(101, 8));
  // No formula is written in H for the EleSTD row, and nothing is written below the last analysis.
  EXPECT_FALSE(info.hasFormula(104, 6));
  const auto& cfs = info.decor().conditionalFormats;
  ASSERT_EQ(cfs.size(), 2u);
  // The conditional formats cover only the analysis rows, one over column Z (26) and one over
  // column H (8).
  EXPECT_EQ(cfs[0].ranges[0], (sheet::CellRect{101, 26, 103, 26}));
  EXPECT_EQ(cfs[0].interiorColor, 4);
  EXPECT_EQ(cfs[1].ranges[0], (sheet::CellRect{101, 8, 103, 8}));
  EXPECT_EQ(cfs[1].interiorColor, 6);
  EXPECT_EQ(cfs[1].formula1, "0");
}

// Information H50:J50 hold 11, 22 and 33, and each analysis's H cell takes one of them, as the
// expected values show. In a Sulfide run G uses a different formula, which gives 2 for a row not
// marked EleSTD.
TEST_F(AnchorsTest, SulfideAndSolutionFormulas) {
  newRun("SolutionData", ProDataType::Concentration);
  run().SampleType = SampleType("Sulfide");
  listAnalyses({{"1", "blk-1"}, {"2", "Std2"}, {"3", "s12"}, {"4", "ElementQC"}, {"5", "QC1(QC)"}});
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(50, 8, 11);
  info.setValue(50, 9, 22);
  info.setValue(50, 10, 33);
  WriteAnalysisTable();
  const double expected[] = {11, 11, 22, 22, 33};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(info.value(101 + i, 8).number(), expected[i]) << i;
  EXPECT_EQ(info.formula(101, 7), "=IF(RC3=\"EleSTD\",1,2)");
  EXPECT_EQ(info.value(101, 7).number(), 2);
}

// On a reopened workbook the Information cells and formats are kept as saved, but the anchors are
// still computed: 20 analyses give BlockOffset 24.
TEST_F(AnchorsTest, ReopenedWorkbookKeepsItsCells) {
  newRun("LaserData", ProDataType::LaserElementContent);
  listAnalyses({{"A01", "S1"}});
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(5, 3, Variant("saved"));
  run().ReopenFlag = true;
  run().AnalysisNum = 20;
  WriteAnalysisTable();
  EXPECT_EQ(variantNumber(run().BlockOffset), 24);
  EXPECT_EQ(info.text(5, 3), "saved");
  EXPECT_FALSE(info.hasFormula(101, 7));
  EXPECT_TRUE(info.decor().conditionalFormats.empty());
}

}  // namespace
}  // namespace peltrix::import
