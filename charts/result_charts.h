// The result charts of a run: the normalised data for the figures (a block of
// formulas below the results of "Report"), the REE patterns and spider
// diagrams on "Figures", and the sheet "CaliFigure" with the element-content
// calibration chart (and, in solution runs, the QC chart, the element
// variation chart and the cells of "Calculation" that feed it).
//
// The charts are live: every series refers to cells of "Report",
// "Calibration" or "Calculation", so the result windows change what a chart
// shows by writing cells, never by drawing it again. A sheet a step needs and
// the workbook lacks fails the step, naming the sheet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/summary_cells.h"
#include "sheet/chart.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::frame {
struct SpreadsheetView;
}  // namespace peltrix::frame

namespace peltrix::charts {

// ---------------------------------------------------------------- the steps
//
// Each step works on the workbook it is given and on the counts and rows of
// its inputs; charts/run_bridge.h gives them the run's.

// The columns of the block the charts plot: the 14 REE (E to R) and the 18
// elements of the spider diagram (X to AO), in the order of the normalising table.
inline constexpr int kReeFirstColumn = 5, kReeLastColumn = 18;
inline constexpr int kSpiderFirstColumn = 24, kSpiderLastColumn = 41;
// The normalising sets the block starts with: a chondrite set for the REE
// patterns (and the elements no chart shows), a depleted-mantle set that has a
// value for every element of the spider diagram (K and Ti too).
inline constexpr const char* kReeNormalizingSet = "Taylor and McLennan (1985)";
inline constexpr const char* kSpiderNormalizingSet = "Workman and Hart (2005) DMM";

// What the block of normalised data needs of the run.
struct NormalizedDataInputs {
  bool solution = false;           // a solution run: its analyses' rows of "Report" and the element reference materials
  long long analyses = 0;          // N
  long long elementStandards = 0;  // the element reference materials (solution runs)
};

// The block of normalised data in "Report", below its results (rows 998 to
// 1000 + K while the results end above row 997, else from the second row
// after the last result row: frame::FigureDataRows): in its normalizing row
// "Values for normalizing" in A, the name of the normalising set in B
// (kReeNormalizingSet at first; another name of the R.V. table's column A
// changes every value), the name of the spider diagram's set in C
// (kSpiderNormalizingSet at first, chosen the same way) and the sets' values,
// each under its columns; in its header row
// "Normalized Data For Figures" and the element names of the table; in its
// index row the position of each element among the result columns (by the
// element symbols of row 1 of "ElementSummary" in laser runs, whose "Report"
// heads a major element with its compound); and one row per analysis below
// the header row (laser runs: N rows; solution runs: N + the element reference
// materials): the show flag in D (1 shown, 2
// for an element QC analysis), the labels in A to C and the results divided by
// the normalizing row in E to DD (a major element's compound in wt% first
// taken to µg/g of the element), empty unless the flag is 1. A block written
// before keeps its rows. Gives the block's rows.
frame::FigureDataRows WriteNormalizedDataForFigures(sheet::Sheet& report, const NormalizedDataInputs& in);

// What the REE patterns and spider diagrams need of the run.
struct ReeSpiderInputs {
  bool solution = false;             // a solution run: the spider diagrams too
  long long analyses = 0;            // N
  long long referenceMaterials = 0;  // solution runs: the reference materials' rows of the block
};
// What they came to (also written into "Information" C86:F86 and "Figures" A1).
struct ReeSpiderResult {
  int charts = 0;           // the charts drawn, of both kinds
  double chartHeight = 0;  // the height of one chart
};

// The REE patterns (columns E to R of the block) and, in solution runs, the
// spider diagrams (columns X to AO) on "Figures": line charts of at most ten
// block rows each, as many as the rows need, the REE patterns in one column
// down the sheet and the spider diagrams beside them. An element QC row is not
// plotted: its slot takes the next row. A chart whose rows show no value in
// its columns is not drawn (it would print as an empty frame). Writes "Information" C86:F86 and the
// chart count into "Figures" A1. The sizes follow the height of the view's window.
ReeSpiderResult DrawREEAndSpiderDiagrams(sheet::Workbook& book, frame::SpreadsheetView& view,
                                         const ReeSpiderInputs& in);

// What the calibration chart (and the solution charts) need of the run.
struct CalibrationPlotInputs {
  bool solution = false;        // a solution run: the QC and variation charts too
  std::string firstElement;     // the label of the first channel, as the calibration window lists it
  long long analyses = 0;       // N
  long long channels = 0;       // n
  long long dataColumns = 0;    // D: the variation chart's cells stand in columns D + 5 and D + 6 of "Calculation"
  long long standards = 0;      // M: the calibration-standard analyses, one series each
  long long qcAnalyses = 0;     // the element QC analyses (solution runs)
  long long mirrorColumn = 81;  // the mirror column of "Calibration" that the chart shows
  long long obtainedUsedRow = 0, givenUsedRow = 0, useFlagRow = 0;  // "Calibration": the standards' rows in use
  long long fitLineRow = 0;     // "Calibration": the fitted line's two points
  long long driftRow = 0;       // "Calculation": the time-drift factors' header row
};

// The column of "Calculation" whose rows 1 and 2 hold the label and the
// 1-based index of the element the calibration chart shows. A solution
// run's is the variation chart's pick column D + 6, which its formulas read
// (the count rates from column n + 7 after it). A laser run's stands one
// empty column right of the header rows its run writes there (the
// channels' headers again in columns n + 7 to 2n + 6, an isotope-ratio
// run's factor headers up to D + E + 7, E = D - n the ratio columns):
// rows and a column of its own in every run type.
long long chartHelperColumn(bool solution, long long channels, long long dataColumns);

// Where the calibration chart's element on show is kept: the chart mirror
// column of "Calibration" (row 28 its index, row 29 its label) and the
// helper column of "Calculation".
struct ChartElementCells {
  long long mirrorColumn = 81;
  long long helperColumn = 0;
};

// The element the calibration chart shows, by its 1-based index among the
// channels and its label as the calibration window lists it: into the
// chart mirror, the helper cells and the title of "CaliFigure", in those of
// the sheets the workbook has (a "CaliFigure" it lacks is added before
// `activeSheet`, the sheet its window shows). The run writes the first element
// when it draws the chart, the calibration window each element chosen, so that
// a result saved before the window ever opened holds what the window writes.
void ShowElementOnCalibrationChart(sheet::Workbook& book, const ChartElementCells& at, long long index,
                                   const std::string& label, std::string_view activeSheet);

// The charts of the sheet "CaliFigure" (given; its charts of an earlier
// drawing go) with the calibration chart: one series per standard analysis
// (the obtained against the given value of the element selected in the
// calibration window, through the mirror column of "Calibration") and the
// fitted line; in solution runs also the QC chart (with at least two element
// QC analyses), the element variation chart and its cells in "Calculation"
// (band column D + 5, pick column D + 6); in laser runs the chart shows the
// first element (ShowElementOnCalibrationChart). Writes "Information" C53:C54.
void DrawContentCalibrationPlot(sheet::Workbook& book, sheet::Sheet& caliFigure, frame::SpreadsheetView& view,
                                const CalibrationPlotInputs& in);

// The sheet `name` of a workbook; a ui::StatementFailure naming it when the workbook has none.
sheet::Sheet& sheetOf(sheet::Workbook& book, std::string_view name);

// ---------------------------------------------------------------- shared

// The object names of the charts (the spreadsheet's default names "Chart 1",
// "Chart 2", ... in the order of creation on their sheet).
std::string chartObjectName(std::size_t objectNumber);

// A colour index of the default palette for a marker or line on the white
// chart area: an index whose colour is too light to be seen there (white 2,
// yellow 6 and 27, the pale 19, 20, 34, 35, 36) is replaced by a darker
// palette colour (1, 46, 53, 49, 52, 42, 50, 43); an index outside the
// palette (1..56) gives the automatic colour.
int visibleSeriesColor(int paletteIndex);

// The palette index of standard analysis k (1-based) in the calibration
// chart: index k + 1, made visible (so the first standard is black, not white).
int calibrationStandardColor(long long k);

// The calibration chart holds this many standard analyses per chart object
// (the fitted line takes the last series); a run with more standard analyses
// continues them on further chart objects of "CaliFigure", each with the
// fitted line again, so no standard is left out.
inline constexpr std::size_t kStandardsPerCalibrationChart = sheet::kMaxChartSeries - 1;

// The chart series of standard analysis k (1-based) on the sheet
// "CaliFigure": series k of chart object 1, or of the continuation chart that
// holds it; null when there is none.
sheet::ChartSeries* calibrationStandardSeries(sheet::Sheet& caliFigure, long long k);

// A copy of a chart whose series hold the values their references show now
// (names, categories, values and custom error bars as literals): the chart of
// a workbook that does not hold the sheets it refers to.
sheet::Chart detachedChart(const sheet::Chart& chart, sheet::Workbook& source);

}  // namespace peltrix::charts
