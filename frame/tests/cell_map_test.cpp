#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::frame {
namespace {

// Each reference that a formula takes for a cell of the maps and for the table
// of the analyses, written into a formula and calculated, reads the cell at the
// place spelt out here by hand: every such cell holds a number of its own
// (the sheet's number times 10^6 plus 1000 times the row plus the column), so
// a reference to any other cell reads another number or nothing. The A1 texts
// name the block of their cell.
TEST(CellMap, FormulasReadTheCellsTheirReferencesName) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  const char* const sheets[] = {"Information", "ElementSummary", "Calibration", "Report", "S"};
  for (const char* name : sheets) wb.addSheet(name);
  const auto mark = [&](std::string_view name, std::int32_t row, std::int32_t col) {
    const auto at = std::find(std::begin(sheets), std::end(sheets), name) - std::begin(sheets);
    return 1e6 * static_cast<double>(at + 1) + 1000.0 * row + col;
  };
  struct Case {
    std::string formula;
    const char* sheet;  // where the formula stands
    std::int32_t row, col;
    const char* reads;  // the sheet of the cell it reads
    std::int32_t readRow, readCol;
  } cases[] = {
      // "Information" from another sheet and on itself; the table of the analyses from row 101.
      {"=" + ref(CellId::QCIsotopeName), "S", 1, 1, "Information", 33, 4},
      {"=" + quotedRef(CellId::IntervalDelay), "S", 1, 2, "Information", 82, 4},
      {"=" + r1c1(CellId::ViewSelector), "Information", 300, 1, "Information", 84, 4},
      {"=" + r1c1(CellId::ActiveSampleName), "Information", 300, 2, "Information", 80, 4},
      {"=" + ref(CellId::NormalizationCode), "S", 1, 3, "ElementSummary", 10, 4},
      {"=" + analysisRef(analysis_columns::kDilution, 97), "S", 4, 1, "Information", 101, 4},
      {"=" + analysisRef(inclusion_columns::kHostProportion, -3), "S", 110, 1, "Information", 107, 30},
      {"=" + analysisRef(analysis_columns::kComment, 0), "S", 120, 1, "Information", 120, 13},
      {"=" + analysisOwnRowRef(analysis_columns::kSampleName), "S", 130, 1, "Information", 130, 2},
      {"=" + analysisRowRef(analysis_columns::kDilution, 3), "S", 1, 4, "Information", 103, 4},
      // "Calibration" (summary_cells.h), from another sheet in the formula's column and on itself.
      {"=" + calibrationRef(calibration_rows::kNoteRow), "S", 1, 7, "Calibration", 26, 7},
      {"=" + calibrationRef(calibration_rows::kFactorRow, calibration_columns::oxideRateColumn(40)), "S", 1, 5,
       "Calibration", 1, 48},
      {"=" + rowR1C1(calibration_rows::kZeroInterceptRow), "Calibration", 200, 9, "Calibration", 27, 9},
      {"=" + rowR1C1(calibration_rows::kChannelRow), "Calibration", 200, 10, "Calibration", 28, 10},
      {"=" + rowR1C1(calibration_rows::kElementRow), "Calibration", 200, 11, "Calibration", 29, 11},
      {"=" + rowR1C1(calibration_rows::kMassRow), "Calibration", 200, 12, "Calibration", 30, 12},
      {"=" + rowR1C1(calibration_rows::kFirstStandardRow), "Calibration", 200, 13, "Calibration", 31, 13},
      {"=" + cellR1C1(calibration_rows::kFactorRow, calibration_columns::kMatrixKey), "Calibration", 200, 14,
       "Calibration", 1, 2},
      {"=" + rowR1C1(calibration_rows::kUnitRow), "Calibration", 200, 15, "Calibration", 24, 15},
      {"=" + rowR1C1(calibration_rows::kCaptionRow), "Calibration", 200, 16, "Calibration", 25, 16},
      // "Report": the normalised data for the figures and the rows of its layouts.
      {"=" + reportRef(kFirstFigureDataRows.header), "S", 1, 8, "Report", 1000, 8},
      {"=" + reportRef(kFirstFigureDataRows.normalizing, report_columns::kSampleName), "S", 1, 9, "Report", 999, 2},
      {"=" + rowR1C1(kFirstFigureDataRows.index), "Report", 1200, 7, "Report", 998, 7},
      {"=" + cellR1C1(report_rows::kRatioSubtitleRow, report_columns::kFirstElement), "Report", 1200, 1, "Report", 2,
       5},
      {"=" + cellR1C1(report_rows::kNoteRow, report_columns::kDilution), "Report", 1201, 1, "Report", 3, 4},
      {"=" + cellR1C1(report_rows::kFirstAnalysisRow, 1), "Report", 1202, 1, "Report", 4, 1},
      {"=" + cellR1C1(report_rows::kSummaryFirstAnalysisRow, 1), "Report", 1203, 1, "Report", 5, 1},
      {"=" + cellR1C1(report_rows::kRatioFirstRow, 1), "Report", 1204, 1, "Report", 3, 1},
      {"=" + cellR1C1(report_rows::kTitleRow, report_columns::kLiBackground), "Report", 1205, 1, "Report", 1, 11},
      {"=" + cellR1C1(report_rows::kTitleRow, report_columns::kLiRawSignal), "Report", 1206, 1, "Report", 1, 13},
      {"=" + cellR1C1(report_rows::kTitleRow, report_columns::kLiDelta), "Report", 1207, 1, "Report", 1, 15},
      {"=" + cellR1C1(report_rows::kTitleRow, report_columns::kLiDeltaSigma), "Report", 1208, 1, "Report", 1, 16},
      // "ElementSummary" (summary_cells.h), and its normalisation code in the map of cells.
      {"=" + summaryRef(summary_rows::kClassRow), "S", 1, 10, "ElementSummary", 8, 10},
      {"=" + summaryRef(summary_rows::kKValueRow), "S", 1, 11, "ElementSummary", 9, 11},
      {"=" + summaryRef(summary_rows::kFormRow, summary_columns::kFactor), "S", 2, 1, "ElementSummary", 10, 4},
      {"=" + rowR1C1(summary_rows::kSymbolRow), "ElementSummary", 300, 1, "ElementSummary", 1, 1},
      {"=" + rowR1C1(summary_rows::kChannelRow), "ElementSummary", 300, 2, "ElementSummary", 2, 2},
      {"=" + rowR1C1(summary_rows::kInTotalRow), "ElementSummary", 300, 3, "ElementSummary", 4, 3},
      {"=" + rowR1C1(summary_rows::kFeSpeciesRow), "ElementSummary", 300, 4, "ElementSummary", 5, 4},
      {"=" + rowR1C1(summary_rows::kInclusionFormRow), "ElementSummary", 300, 5, "ElementSummary", 6, 5},
      {"=" + rowR1C1(summary_rows::kInclusionKValueRow), "ElementSummary", 300, 6, "ElementSummary", 7, 6},
      {"=" + cellR1C1(summary_rows::kFirstAnalysisRow, summary_columns::kFirstElement), "ElementSummary", 300, 7,
       "ElementSummary", 11, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    wb.sheet(c.reads)->setValue(c.readRow, c.readCol, sheet::Value(mark(c.reads, c.readRow, c.readCol)));
    wb.sheet(c.sheet)->setFormula(c.row, c.col, c.formula);
    EXPECT_EQ(wb.sheet(c.sheet)->value(c.row, c.col), sheet::Value(mark(c.reads, c.readRow, c.readCol)));
  }
  struct A1Case {
    CellId id;
    std::int32_t row, col;
  } a1Cases[] = {{CellId::AllSampleBackground, 82, 11}, {CellId::ExportBlankedCell, 49, 2}};
  for (const A1Case& c : a1Cases) {
    const sheet::Range r = wb.sheet("Information")->range(a1(c.id));
    ASSERT_EQ(r.areas().size(), 1u);
    EXPECT_EQ(r.areas()[0], (sheet::CellRect{c.row, c.col, c.row, c.col})) << a1(c.id);
  }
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
