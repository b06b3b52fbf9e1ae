/*
 * Checks the map of an analysis sheet's header block. It covers each AnalysisCell's A1 place, that
 * no id repeats and that every id has a case, and the plain, sheet-qualified and quoted R1C1
 * reference texts. It also checks the interval and interference-switch places, and reading and
 * writing cells of a real sheet through the map.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frame/analysis_cells.h"
#include "sheet/workbook.h"

namespace peltrix::frame {
namespace {

// Where each cell of the header block stands, spelt out by hand.
TEST(AnalysisCells, PlacesAndFormulaTexts) {
  struct Case {
    AnalysisCell id;
    const char* a1;
  } cases[] = {
      {AnalysisCell::GrandAverageFlag, "B1"},   {AnalysisCell::LowestReading, "C1"},
      {AnalysisCell::LargestReading, "D1"},     {AnalysisCell::FilterProportion, "C2"},
      {AnalysisCell::InternalStdSignal, "D2"},  {AnalysisCell::InternalStdSignalLastHalf, "D3"},
      {AnalysisCell::FixedSignalStart, "B14"},  {AnalysisCell::BackgroundStart, "C14"},
      {AnalysisCell::BackgroundEnd, "C15"},     {AnalysisCell::PersonalSignalStart, "B16"},
      {AnalysisCell::PersonalSignalEnd, "B17"}, {AnalysisCell::SignalStart, "C16"},
      {AnalysisCell::SignalEnd, "C17"},         {AnalysisCell::BackgroundCriterionField, "D14"},
      {AnalysisCell::BackgroundCriterion, "D15"}, {AnalysisCell::SignalCriterionField, "D16"},
      {AnalysisCell::SignalCriterion, "D17"},   {AnalysisCell::HostCriterionField, "E14"},
      {AnalysisCell::HostCriterion, "E15"},     {AnalysisCell::CommonPbAge, "F14"},
      {AnalysisCell::CommonPb64, "F15"},        {AnalysisCell::CommonPb74, "F16"},
      {AnalysisCell::CommonPb84, "F17"},        {AnalysisCell::HgMonitorPosition, "H15"},
      {AnalysisCell::Pb204Position, "H17"},     {AnalysisCell::Common204Error, "H16"},
      {AnalysisCell::ReadingCount, "A18"},
      {AnalysisCell::LargestTime, "B18"},       {AnalysisCell::AblationEnd, "C18"},
      {AnalysisCell::SignalEndNote, "D18"},     {AnalysisCell::NoGasBlankNote, "D19"},
      {AnalysisCell::KeptRowOffset, "B13"},
  };
  std::set<int> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1);
    EXPECT_EQ(a1(c.id), c.a1);
    // A second case for the same id fails this insert, so a duplicate entry is caught.
    EXPECT_TRUE(seen.insert(static_cast<int>(c.id)).second);
    EXPECT_LE(rowOf(c.id), kAnalysisHeaderLastRow);
  }
  // With the duplicate check above, equal counts mean each entry of kAnalysisCells is spelt out
  // once.
  EXPECT_EQ(seen.size(), kAnalysisCells.size());

  EXPECT_EQ(r1c1(AnalysisCell::BackgroundStart), "R14C3");
  EXPECT_EQ(ref("LA25001", AnalysisCell::AblationEnd), "'LA25001'!R18C3");
  // The apostrophe inside the sheet name is doubled within the surrounding quotes.
  EXPECT_EQ(ref("O'Neil 1", AnalysisCell::SignalEnd), "'O''Neil 1'!R17C3");
  // quotedRef takes a name already quoted, so it adds no quotes of its own.
  EXPECT_EQ(quotedRef("'LA25001'", AnalysisCell::InternalStdSignal), "'LA25001'!R2C4");
  EXPECT_EQ(statisticsRowRef(statistics_rows::kSignal), "R2C");
  EXPECT_EQ(statisticsRowRef("'LA25001'", statistics_rows::kSignalSigma), "'LA25001'!R7C");
  // Analysis row 24 gives its interval start in row 22 and its end in row 23, the two rows above
  // it.
  EXPECT_EQ(intervalStartRow(24), 22);
  EXPECT_EQ(intervalEndRow(24), 23);
  // The interference switch: row H - 1 of column 4n + E + 5; with 7 channels,
  // 7 ratios and both factor columns the block moves right by 2(7 + 2) + 1 - 14 = 5.
  struct Switch {
    int n, E, ff, col;
  } switches[] = {{20, 7, 2, 92}, {7, 7, 2, 45}, {5, 3, 0, 28}};
  // 20 channels give 4·20 + 7 + 5 = 92 and 5 channels with 3 ratios give 20 + 3 + 5 = 28, both
  // unshifted; 7 channels give 40 + 5 = 45.
  for (const Switch& c : switches) {
    const AnalysisPlace sw = noInterferenceCorrectionCell(24, c.n, c.E, c.ff);
    // Every case stands in row 24 − 1 = 23, whatever the column.
    EXPECT_EQ(sw.row, 23);
    EXPECT_EQ(sw.col, c.col) << c.n << " channels";
  }
}

// Reading and writing a cell of the sheet given: values, texts and formulas.
TEST(AnalysisCells, ReadsAndWritesTheSheetGiven) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  AnalysisSheet& s = wb.addSheet("LA25001");
  // ReadingCount is A18, so the value lands at row 18, column 1.
  writeCell(s, AnalysisCell::ReadingCount, sheet::Value(250.0));
  EXPECT_EQ(s.value(18, 1), sheet::Value(250.0));
  writeFormula(s, AnalysisCell::AblationEnd, "=" + r1c1(AnalysisCell::ReadingCount));
  EXPECT_TRUE(holdsFormula(s, AnalysisCell::AblationEnd));
  EXPECT_FALSE(holdsFormula(s, AnalysisCell::ReadingCount));
  // The formula reads back as the R1C1 text it was written with.
  EXPECT_EQ(readFormula(s, AnalysisCell::AblationEnd), "=R18C1");
  EXPECT_EQ(readCell(s, AnalysisCell::AblationEnd), sheet::Value(250.0));
  // readText gives the value as the cell shows it, "250" without decimals.
  EXPECT_EQ(readText(s, AnalysisCell::AblationEnd), "250");
  // B18 (LargestTime) stays empty: each write touches only its own cell.
  EXPECT_TRUE(s.value(18, 2).isEmpty());
}

}  // namespace
}  // namespace peltrix::frame
