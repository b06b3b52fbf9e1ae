// The limits of a run through the program's own windows: a list of more than
// 500 analyses and an analysis longer than an analysis sheet takes are refused
// before anything is computed, with a message naming the limit; an analysis
// longer than the template's 3000 rows is used whole.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "run_fixture.h"

namespace peltrix::testing {
namespace {

class BatchLimits : public RunTest {
 protected:
  // A batch of n analyses whose analysis `longOne` (1-based) has `readings` readings.
  void generateLong(int n, int longOne, int readings) {
    samplegen::Options o;
    o.analyses = n;
    o.outDir = raw_;
    o.longAnalysis = longOne;
    o.longReadings = readings;
    samplegen::generateBatch(o);
  }
  bool shown(const std::string& text) const {
    for (const std::string& p : shownPrompts())
      if (p == text) return true;
    return false;
  }
};

TEST_F(BatchLimits, MoreThan500AnalysesAreRefusedAtOnce) {
  generate(501);
  ASSERT_EQ(start(), -1);
  const std::string message =
      "The analysis list LA25_List holds more than 500 analyses! Please split the batch into runs of at most 500 "
      "analyses.";
  // Back to the main setting window, to choose another list.
  EXPECT_EQ(script(laserRunChoices() + "answer OK \"" + message + "\"\nclick PeltrixM.DataCalibration\nwait PeltrixM\n"),
            -1);
  EXPECT_TRUE(shown(message));
  // Nothing was imported.
  EXPECT_EQ(run().ExcelBook == nullptr ? nullptr : run().ExcelBook->sheet("LA25001"), nullptr);
}

TEST_F(BatchLimits, AnAnalysisLongerThanASheetTakesIsRefusedNamingIt) {
  generateLong(12, 4, 100000);
  ASSERT_EQ(start(), -1);
  // The file is read no further than an analysis sheet takes.
  const std::string message =
      "The raw file " + (raw_ / "LA25004.D" / "LA25004.csv").string() +
      " of the analysis LA25004 holds more than 9976 lines, more than an analysis takes (rows 25 to 10000 of its "
      "sheet); it was read no further. Please shorten or split the analysis! The calculation stops.";
  EXPECT_EQ(script(laserRunChoices() + "answer OK \"" + message + "\"\nclick PeltrixM.DataCalibration\n"), 1);
  EXPECT_TRUE(shown(message));
  // Refused before the analysis sheets were built: the template has no statistics.
  ASSERT_NE(run().ExcelBook, nullptr);
  EXPECT_FALSE(sheetOf("LA25001").hasFormula(1, 5));
}

TEST_F(BatchLimits, AnAnalysisBeyondTheTemplateRowsIsUsedWhole) {
  generateLong(12, 4, 4000);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  const int F0 = run().FirstDataRow;
  ASSERT_EQ(F0, 29);
  EXPECT_EQ(analysis::LastReadingRow(), F0 + 3999);
  sheet::Sheet& s = sheetOf("LA25004");
  // Its reading count and every statistics range reach its last reading.
  EXPECT_EQ(s.value(18, 1), sheet::Value(4000.0));
  const std::string last = std::to_string(F0 + 3999);
  EXPECT_NE(s.formula(6, 5).find("R" + last + "C2"), std::string::npos) << s.formula(6, 5);
  EXPECT_NE(s.formula(9, 5).find("R" + last + "C3"), std::string::npos) << s.formula(9, 5);
  // An ordinary analysis counts its own readings with the same range.
  sheet::Sheet& other = sheetOf("LA25005");
  EXPECT_EQ(other.formula(18, 1), s.formula(18, 1));
  EXPECT_LT(other.value(18, 1).number(), 300);
}

}  // namespace
}  // namespace peltrix::testing
