#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::frame {
namespace {

// The texts a formula writes for the cells and for the table of the analyses,
// spelt out by hand.
TEST(CellMap, FormulaTexts) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {ref(CellId::QCIsotopeName), "Information!R33C4"},
      {quotedRef(CellId::IntervalDelay), "'Information'!R82C4"},
      {a1(CellId::AllSampleBackground), "K82"},
      {r1c1(CellId::ViewSelector), "R84C4"},
      {r1c1(CellId::ActiveSampleName), "R80C4"},
      {ref(CellId::NormalizationCode), "ElementSummary!R10C4"},
      {analysisRef(analysis_columns::kDilution, 97), "Information!R[97]C4"},
      {analysisRef(inclusion_columns::kHostProportion, -3), "Information!R[-3]C30"},
      {analysisRef(analysis_columns::kComment, 0), "Information!RC13"},  // no offset: the formula's own row
      {analysisOwnRowRef(analysis_columns::kSampleName), "Information!RC2"},
      {analysisRowRef(analysis_columns::kDilution, 3), "Information!R103C4"},
      {a1(CellId::ExportBlankedCell), "B49"},
      // "Calibration" and "Report" (summary_cells.h).
      {calibrationRef(calibration_rows::kNoteRow), "Calibration!R26C"},
      {calibrationRef(calibration_rows::kFactorRow, calibration_columns::oxideRateColumn(40)), "Calibration!R1C48"},
      {rowR1C1(calibration_rows::kZeroInterceptRow), "R27C"},
      {rowR1C1(calibration_rows::kChannelRow) + rowR1C1(calibration_rows::kElementRow) +
           rowR1C1(calibration_rows::kMassRow) + rowR1C1(calibration_rows::kFirstStandardRow),
       "R28CR29CR30CR31C"},
      {cellR1C1(calibration_rows::kFactorRow, calibration_columns::kMatrixKey), "R1C2"},
      {rowR1C1(calibration_rows::kUnitRow) + rowR1C1(calibration_rows::kCaptionRow), "R24CR25C"},
      {reportRef(kFirstFigureDataRows.header), "Report!R1000C"},
      {reportRef(kFirstFigureDataRows.normalizing, report_columns::kSampleName), "Report!R999C2"},
      {rowR1C1(kFirstFigureDataRows.index), "R998C"},
      {cellR1C1(report_rows::kRatioSubtitleRow, report_columns::kFirstElement), "R2C5"},
      {cellR1C1(report_rows::kNoteRow, report_columns::kDilution) + cellR1C1(report_rows::kFirstAnalysisRow, 1) +
           cellR1C1(report_rows::kSummaryFirstAnalysisRow, 1) + cellR1C1(report_rows::kRatioFirstRow, 1),
       "R3C4R4C1R5C1R3C1"},
      {cellR1C1(report_rows::kTitleRow, report_columns::kLiBackground) +
           cellR1C1(report_rows::kTitleRow, report_columns::kLiRawSignal) +
           cellR1C1(report_rows::kTitleRow, report_columns::kLiDelta) +
           cellR1C1(report_rows::kTitleRow, report_columns::kLiDeltaSigma),
       "R1C11R1C13R1C15R1C16"},
      // "ElementSummary" (summary_cells.h), and its normalisation code in the map of cells.
      {summaryRef(summary_rows::kClassRow) + summaryRef(summary_rows::kKValueRow),
       "ElementSummary!R8CElementSummary!R9C"},
      {summaryRef(summary_rows::kFormRow, summary_columns::kFactor), ref(CellId::NormalizationCode)},
      {rowR1C1(summary_rows::kSymbolRow) + rowR1C1(summary_rows::kChannelRow) + rowR1C1(summary_rows::kInTotalRow) +
           rowR1C1(summary_rows::kFeSpeciesRow) + rowR1C1(summary_rows::kInclusionFormRow) +
           rowR1C1(summary_rows::kInclusionKValueRow),
       "R1CR2CR4CR5CR6CR7C"},
      {cellR1C1(summary_rows::kFirstAnalysisRow, summary_columns::kFirstElement), "R11C5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(analysisRow(1), 101);
}

// Every cell of the map lies on a sheet of the frame, in the fixed area above
// the table of the analyses, and no two names are alike.
TEST(CellMap, CellsLieAboveTheTableOfTheAnalyses) {
  std::set<std::string_view> names;
  for (const FrameCell& c : kFrameCells) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_TRUE(names.insert(c.name).second);
    EXPECT_GE(c.row, 1);
    EXPECT_LT(c.row, analysis_columns::kHeaderRow - 1);
    EXPECT_GE(c.col, 1);
    EXPECT_TRUE(c.sheet == "Information" || c.sheet == "ElementSummary");
  }
}

// Reading and writing through a sheet: the cell of the map and nothing else;
// a sheet that is not the cell's is a programming error, not a missing sheet.
TEST(CellMap, ReadsAndWritesTheSheetGiven) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  sheet::Sheet& info = wb.addSheet("Information");
  sheet::Sheet& other = wb.addSheet("Calculation");

  writeCell(info, CellId::CorrectedOffset, sheet::Value(42.0));
  EXPECT_EQ(info.value(64, 3), sheet::Value(42.0));
  EXPECT_EQ(readCell(info, CellId::CorrectedOffset), sheet::Value(42.0));
  EXPECT_EQ(readCell(wb, CellId::CorrectedOffset), sheet::Value(42.0));
  EXPECT_EQ(readText(info, CellId::CorrectedOffset), "42");

  writeCell(info, CellId::SigmaLevel, sheet::Value(2.0));
  writeFormula(info, CellId::ViewSelector, "=" + r1c1(CellId::SigmaLevel) + " & \"s age\"");
  EXPECT_EQ(info.formula(84, 4), "=R79C4&\"s age\"");
  EXPECT_EQ(readCell(info, CellId::ViewSelector), sheet::Value("2s age"));

  // A shown name reads as the text the cell shows.
  info.setValue(33, 4, sheet::Value(1.5));
  EXPECT_EQ(readCell(info, CellId::QCIsotopeName), sheet::Value("1.5"));

  EXPECT_THROW(writeCell(other, CellId::CorrectedOffset, sheet::Value(1.0)), std::logic_error);
  EXPECT_THROW(readCell(other, CellId::CorrectedOffset), std::logic_error);
  EXPECT_TRUE(other.value(64, 3).isEmpty());
  EXPECT_THROW(writeCell(info, CellId::NormalizationCode, sheet::Value("x")), std::logic_error);
}

// The normalised data for the figures stand from row 998 while the results of
// "Report" end above row 997, else from the second row after them; a "Report"
// shows where they stand by the caption in column A of their header row, in
// the first rows or further down.
TEST(FigureDataRows, StandBelowTheResultsAndAreFoundByTheirCaption) {
  struct Place {
    std::int32_t lastResultRow, index;
  } places[] = {{0, 998}, {120, 998}, {996, 998}, {997, 999}, {1519, 1521}, {2555, 2557}};
  for (const Place& p : places)
    EXPECT_EQ(figureDataRowsBelow(p.lastResultRow), (FigureDataRows{p.index, p.index + 1, p.index + 2}))
        << "results ending in row " << p.lastResultRow;

  sheet::Application app;
  sheet::Sheet& report = app.addWorkbook().addSheet("Report");
  EXPECT_EQ(findFigureDataRows(report), std::nullopt);
  EXPECT_EQ(figureDataRows(report), (FigureDataRows{998, 999, 1000}));
  // A caption above row 1000, or one that a formula shows, is no block.
  report.setValue(1, 1, sheet::Value("Normalized Data For Figures"));
  report.setFormula(1200, 1, "=R1C1");
  EXPECT_EQ(findFigureDataRows(report), std::nullopt);
  report.setValue(1523, 1, sheet::Value("Normalized Data For Figures"));
  EXPECT_EQ(findFigureDataRows(report), (FigureDataRows{1521, 1522, 1523}));
  EXPECT_EQ(figureDataRows(report).analysisRow(500), 2023);
  report.setValue(1000, 1, sheet::Value("Normalized Data For Figures"));
  EXPECT_EQ(findFigureDataRows(report), (FigureDataRows{998, 999, 1000}));
}

}  // namespace
}  // namespace peltrix::frame
