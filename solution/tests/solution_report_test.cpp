// The solution "Report": the standards block with its reference rows, the
// list without the standards' analyses, "Corrected Eu" and the mirror in
// "Calibration".
#include <gtest/gtest.h>

#include "solution/run_bridge.h"
#include "solution/tests/solution_fixture.h"

namespace peltrix::solution::testing {
namespace {

class Report : public SolutionRunTest {
 protected:
  // N analyses in "Report" rows 4.. as the calibrated report leaves them (an
  // Agilent export: the data file D1.d..DN.d in column B, the sample name
  // A1..AN in C), channels Ba and Eu, slope 2 and intercept 0 in "Calibration".
  void reportOf(int N) {
    chooseSolutionRun(tmp, "x.xlsx", "Agilent", "S2501", false);
    frame::CreateWorkbook();
    RunState& rs = run();
    rs.AnalysisNum = N;
    rs.IsotopeNum = 2;
    rs.DataColNum = 2;
    rs.CaliSlopeRow = 100;
    rs.CaliInterceptRow = 101;
    rs.CaliStdResultRow = 200;
    sheet::Sheet& report = sheetOf("Report");
    sheet::Sheet& calc = sheetOf("Calculation");
    sheet::Sheet& cal = sheetOf("Calibration");
    report.setValue(1, 5, Variant("Ba"));
    report.setValue(1, 6, Variant("Eu"));
    calc.setValue(3, 5, Variant("Concentration"));
    calc.setValue(3, 6, Variant("Counts"));
    for (int c = 5; c <= 6; ++c) {
      cal.setValue(100, c, Variant(2.0));
      cal.setValue(101, c, Variant(0.0));
    }
    for (int a = 1; a <= N; ++a) {
      report.setValue(a + 3, 1, a);
      report.setValue(a + 3, 2, Variant("D" + std::to_string(a) + ".d"));
      report.setValue(a + 3, 3, Variant("A" + std::to_string(a)));
      report.setValue(a + 3, 5, Variant(100.0 * a));
      report.setValue(a + 3, 6, Variant(1.0 * a));
      // The drift-corrected values of analysis a in "Calculation" row 300 + a.
      calc.setValue(300 + a, 5, Variant(50.0 * a));
      calc.setValue(300 + a, 6, Variant(0.5 * a));
      sheetOf("Information").setValue(100 + a, 4, Variant(10.0 * a));
    }
    sheetOf("R.V.").setValue(3, 5, Variant(683.0));
    sheetOf("R.V.").setValue(3, 6, Variant(1.96));
  }
  // Entry k of the standards table with its analyses.
  static void entry(int k, const std::string& name, const std::vector<int>& analyses, int rvRow) {
    RunState& rs = run();
    for (std::size_t j = 0; j < analyses.size(); ++j) {
      rs.EleStdTable(k, j + 1).name = name;
      rs.EleStdTable(k, j + 1).analysis = analyses[j];
      rs.EleStdTable(k, j + 1).label = "L" + std::to_string(analyses[j]);
      rs.EleStdTable(k, j + 1).calcRow = 300 + analyses[j];
      rs.EleStdTable(k, j + 1).count = static_cast<int>(analyses.size());
      rs.EleStdTable(k, j + 1).refValueRow = rvRow;
    }
  }
};

TEST_F(Report, OneMaterialWithTwoAnalysesBesidesTheBlank) {
  reportOf(10);
  RunState& rs = run();
  // The pseudo-material "Blank" (name and count only), then BCR-2G with analyses 7 and 9.
  rs.EleStdTable(1, 1).name = "Blank";
  rs.EleStdTable(1, 1).count = 1;
  entry(2, "BCR-2G", {7, 9}, 3);
  rs.EleStdNum = 2;
  rs.EleStdAnalysisNum = 3;
  sheetOf("Report").setValue(6, 3, Variant());  // analysis 3 has no sample name
  BuildSolutionReport();
  sheet::Sheet& report = sheetOf("Report");
  // Row 4 the Blank's reference row, rows 5 and 6 the two analyses, row 7 the material's.
  EXPECT_EQ(report.text(4, 2), "Ref");
  EXPECT_EQ(report.text(4, 3), "Blank");
  EXPECT_EQ(report.value(5, 1), Variant(7.0));
  EXPECT_EQ(report.value(6, 1), Variant(9.0));
  // The material's name under "Sample Name", the analysis's label beside it.
  EXPECT_EQ(report.text(5, 2), "BCR-2G");
  EXPECT_EQ(report.text(5, 3), "L7");
  EXPECT_EQ(report.text(6, 2), "BCR-2G");
  EXPECT_EQ(report.text(7, 2), "Ref");
  EXPECT_EQ(report.value(7, 5), Variant(683.0));
  // Calibrated: value times slope; "Counts" channels times the dilution factor.
  EXPECT_EQ(report.value(5, 5), Variant(50.0 * 7 * 2));
  EXPECT_EQ(report.value(5, 4), Variant(70.0));
  EXPECT_DOUBLE_EQ(report.value(5, 6).number(), 0.5 * 7 * 2 * 70);
  // The list goes on in row 8 without 7 and 9; the analysis without a sample name stays.
  std::vector<double> list;
  for (int r = 8; r <= 15; ++r) list.push_back(report.value(r, 1).number());
  EXPECT_EQ(list, (std::vector<double>{1, 2, 3, 4, 5, 6, 8, 10}));
  EXPECT_TRUE(report.text(10, 2).empty());
  // The list rows: the sample name under "Sample Name", the data file under "Analysis No.".
  EXPECT_EQ(report.text(8, 2), "A1");
  EXPECT_EQ(report.text(8, 3), "D1.d");
  EXPECT_EQ(report.text(10, 3), "D3.d");
  EXPECT_TRUE(report.value(16, 1).isEmpty()) << "the table ends in row N + S + 3";
  EXPECT_EQ(report.scrollArea(), "A1:EE22");
  // The mirror in "Calibration": row X + i repeats "Report" row 1 + i, empty as empty.
  sheet::Sheet& cal = sheetOf("Calibration");
  EXPECT_EQ(cal.value(200, 5), Variant("Ba"));
  EXPECT_EQ(cal.value(204, 1), Variant(7.0));
  EXPECT_EQ(cal.value(203, 5), Variant(""));
  EXPECT_EQ(cal.value(207, 5), Variant(100.0)) << "Report row 8, the first list row";
}

TEST_F(Report, CorrectedEuSubtractsBaTimesTheOxideProduction) {
  reportOf(4);
  entry(1, "BCR-2G", {2}, 3);
  run().EleStdNum = 1;
  run().EleStdAnalysisNum = 1;
  sheetOf("Calculation").setValue(3, 6, Variant("Concentration"));
  BuildSolutionReport();
  sheet::Sheet& report = sheetOf("Report");
  sheet::Sheet& cal = sheetOf("Calibration");
  EXPECT_EQ(report.text(1, 7), "Corrected Eu");
  // Rows: 4 analysis 2, 5 its "Ref" row, 6 to 8 the analyses 1, 3 and 4.
  ASSERT_EQ(report.text(5, 2), "Ref");
  // Without the Ba/Eu estimate (empty cell) Eu stays.
  EXPECT_DOUBLE_EQ(report.value(6, 7).number(), report.value(6, 6).number());
  cal.setValue(1, 2 + 8, Variant(0.001));
  for (int r : {4, 6, 7, 8})
    EXPECT_DOUBLE_EQ(report.value(r, 7).number(), report.value(r, 6).number() - report.value(r, 5).number() * 0.001)
        << "row " << r;
  EXPECT_DOUBLE_EQ(report.value(5, 7).number(), 1.96) << "reference rows keep their Eu";
  // No Eu column: empty; no Ba column: Eu as it stands.
  report.setValue(1, 5, Variant("Sr"));
  EXPECT_DOUBLE_EQ(report.value(6, 7).number(), report.value(6, 6).number());
  report.setValue(1, 6, Variant("Nd"));
  EXPECT_EQ(report.value(6, 7), Variant(""));
}

// Which column of the list names the sample depends on the make: the makes
// with a data-file and a sample-name column swap the two, the makes with one
// name column keep it in B.
TEST_F(Report, TheSampleNameStandsUnderSampleName) {
  const struct {
    const char* make;
    const char* b;  // list cells B and C of the analysis as the calibrated report leaves them
    const char* c;
    const char* sampleName;
    const char* analysisNo;
  } cases[] = {
      {"Agilent", "S2501006.d", "HK12", "HK12", "S2501006.d"},
      {"Elan", "S2501006", "HK12", "HK12", "S2501006"},
      {"Thermo X Series II", "HK12", "", "HK12", ""},
      {"Optimass", "HK12", "Sample", "HK12", "Sample"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    reportOf(3);
    run().InstrumentMake = InstrumentMake(c.make);
    entry(1, "BCR-2G", {2}, 3);
    run().EleStdTable(1, 1).label = "S2501002.d";
    run().EleStdNum = 1;
    run().EleStdAnalysisNum = 1;
    sheet::Sheet& report = sheetOf("Report");
    report.setValue(4, 2, Variant(c.b));
    report.setValue(4, 3, *c.c ? Variant(c.c) : Variant());
    BuildSolutionReport();
    EXPECT_EQ(report.text(4, 2), "BCR-2G");
    EXPECT_EQ(report.text(4, 3), "S2501002.d");
    EXPECT_EQ(report.text(5, 2), "Ref");
    EXPECT_EQ(report.value(6, 1), Variant(1.0));
    EXPECT_EQ(report.text(6, 2), c.sampleName);
    EXPECT_EQ(report.text(6, 3), c.analysisNo);
  }
}

TEST_F(Report, WithoutStandardsNothingIsGathered) {
  reportOf(3);
  BuildSolutionReport();
  EXPECT_EQ(sheetOf("Report").value(4, 1), Variant(1.0));
  EXPECT_TRUE(sheetOf("Report").text(1, 7).empty());
}

}  // namespace
}  // namespace peltrix::solution::testing
