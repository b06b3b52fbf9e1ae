#include <gtest/gtest.h>

#include <stdexcept>

#include "common/paths.h"
#include "common/run_state.h"
#include "ui/failure.h"

namespace peltrix {
namespace {

TEST(RunState, StartsEmptyAndKeepsWrites) {
  RunState& rs = run();
  EXPECT_TRUE(rs.TotalTime.isEmpty());
  EXPECT_TRUE(variantEquals(rs.TotalTime, 0));
  EXPECT_TRUE(variantEquals(rs.TotalTime, Variant("")));
  EXPECT_EQ(rs.AnalysisNum, 0);
  EXPECT_EQ(rs.ExcelBook, nullptr);
  rs.AnalysisTable(500).name = Variant("A500");
  EXPECT_TRUE(rs.AnalysisTable(0).name.isEmpty());
  EXPECT_EQ(run().AnalysisTable(500).name.text(), "A500");
  resetRunState();
  EXPECT_TRUE(run().AnalysisTable(500).name.isEmpty());
}

// A fresh state is current while it lives; nested ones end in reverse order and
// the record before each comes back with what it held.
TEST(RunState, FreshStatesNestAndRestoreTheRecordBefore) {
  RunState& outer = run();
  outer.RunName = Variant("outer");
  {
    FreshRunState a;
    EXPECT_EQ(&run(), &a.state());
    EXPECT_TRUE(run().RunName.isEmpty());
    run().RunName = Variant("a");
    {
      FreshRunState b;
      EXPECT_TRUE(run().RunName.isEmpty());
      run().AnalysisTable(1).name = Variant("b");
    }
    EXPECT_EQ(&run(), &a.state());
    EXPECT_EQ(run().RunName.text(), "a");
    EXPECT_TRUE(run().AnalysisTable(1).name.isEmpty());
  }
  EXPECT_EQ(&run(), &outer);
  EXPECT_EQ(run().RunName.text(), "outer");
}

// Every test starts on an empty record of its own, whatever the test before wrote.
TEST(RunState, EveryTestStartsOnAnEmptyRecordA) {
  EXPECT_TRUE(run().WorkbookName.isEmpty());
  run().WorkbookName = Variant("left by A");
}
TEST(RunState, EveryTestStartsOnAnEmptyRecordB) {
  EXPECT_TRUE(run().WorkbookName.isEmpty());
  run().WorkbookName = Variant("left by B");
}

TEST(RunState, WritesBeyondABoundFail) {
  RunState& rs = run();
  EXPECT_THROW(rs.AnalysisTable(501).name = 1, std::out_of_range);
  EXPECT_THROW(rs.EleStdTable(101, 1).name = "x", std::out_of_range);
  EXPECT_THROW(rs.IsoStdTable(16, 1).name = 1, std::out_of_range);
  // The standards tables take the bounds the run gives them, and hold no more.
  rs.EleStdTable.resize(3, 120);
  rs.EleStdTable(3, 120).refValueRow = 7;
  EXPECT_THROW(rs.EleStdTable(3, 121).name = "x", std::out_of_range);
  EXPECT_THROW(rs.EleStdTable(4, 1).name = "x", std::out_of_range);
  rs.EleStdTable.resize(1, 1);
  EXPECT_TRUE(rs.EleStdTable(1, 1).name.empty());
  EXPECT_THROW(rs.RefMaterialTable(201).name = "x", std::out_of_range);
  EXPECT_THROW(rs.IsotopeTable(201).label = "x", std::out_of_range);  // at most 200 channels
  EXPECT_THROW(rs.SignalIntervalRow(501).signalStart = 1, std::out_of_range);
}

TEST(Variant, ComparesAsTheSpreadsheet) {
  EXPECT_TRUE(variantEquals(Variant("EleSTD"), Variant("elestd")));
  EXPECT_FALSE(variantEquals(Variant("3"), Variant(3)));
  EXPECT_DOUBLE_EQ(variantNumber(Variant(" 2.5 ")), 2.5);
  EXPECT_DOUBLE_EQ(variantNumber(Variant("abc")), 0);
  EXPECT_EQ(variantText(Variant(0.1)), "0.1");
}

TEST(Paths, ParameterFilesLieBesideTheProgram) {
  run().AppFolder = Variant("/opt/peltrix");
  EXPECT_EQ(commonParameterFile("SampleType.txt"), std::filesystem::path("/opt/peltrix/CommonParameters/SampleType.txt"));
  EXPECT_EQ(personalizedSettingFile("Analyzer.txt"),
            std::filesystem::path("/opt/peltrix/PersonalizedSetting/Analyzer.txt"));
  for (const char* bad : {"../Setting.txt", "a/b.txt", "C:x.txt", "..", "", "*.csv"})
    EXPECT_THROW(commonParameterFile(bad), ui::InputFailure) << bad;
}

}  // namespace
}  // namespace peltrix
