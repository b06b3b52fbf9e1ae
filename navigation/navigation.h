// Analysis switching and the signal-selection charts.
//
// The signal selection window always shows one analysis, ActiveSampNum, which
// "Information" C80 (number) and D80 (sheet name) publish to the workbook's
// formulas. SelectAnalysis makes the analysis chosen in the window's list
// current and refreshes the window, the "ForFigure" mirror and the results
// that depend on it. DrawSignalSelectionPlots draws the charts of the sheet
// "SignalSelection" once per laser run.
//
// The procedures take the signal selection window as an argument and reach
// its controls by name, so that this library does not depend on the window's
// own library. Procedures of other windows are reached through
// navigationHooks(); an unset hook does nothing. The hooks of this library's
// own procedures (chart rescaling, concordia labels, report-sheet plots) are
// set to them by default, so a test may replace them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/variant.h"

namespace peltrix::sheet {
class Workbook;
class Sheet;
struct Chart;
}  // namespace peltrix::sheet
namespace peltrix::frame {
enum class CellId : std::uint8_t;
}
namespace peltrix::ui {
class Window;
class ScrollBar;
}

namespace peltrix::navigation {

// ---------------------------------------------------------------- workbook access

// The calculation workbook: the workbook named WorkbookName in the run's
// spreadsheet (the run's own workbook when no name is recorded). Handlers
// that write the calculation workbook reach it through this explicit
// reference, so they never write into the companion summary workbook.
sheet::Workbook& calculationWorkbook();
// A sheet of the calculation workbook; std::runtime_error when it is missing.
sheet::Sheet& calculationSheet(const std::string& name);
// The same, or nullptr when no calculation workbook is open (or it has no
// sheet of that name): for the handlers that skip what they cannot reach.
sheet::Workbook* openCalculationWorkbook();
sheet::Sheet* findCalculationSheet(const std::string& name);
// A fixed cell of the calculation workbook, or nothing when no workbook is
// open or it has not the cell's sheet.
std::optional<Variant> calculationCell(frame::CellId id);
// Writes the cell; false (nothing written) when it is not there.
bool setCalculationCell(frame::CellId id, const Variant& v);

// Moves a bar to a position it can take: no position (a cell that holds no
// number) or one outside the bar's range leaves it where it is. True when the
// bar took the position.
bool moveBarTo(ui::ScrollBar& b, std::optional<int> position);

// Manual calculation for the life of the object; automatic again when it
// ends, also when a failure leaves the procedure.
class ManualCalculation {
 public:
  ManualCalculation();
  ~ManualCalculation();
  ManualCalculation(const ManualCalculation&) = delete;
  ManualCalculation& operator=(const ManualCalculation&) = delete;
};
void setCalculationManual();
void setCalculationAutomatic();

// The windows of the open workbooks as the spreadsheet would show them: the
// engine has no screen, so their place, their hidden parts and how far they
// were scrolled are recorded here for a front end (and for tests).
struct WorkbookWindow {
  double left = 0, top = 0, width = 0, height = 0;
  bool headings = true, horizontalScrollBar = true, verticalScrollBar = true;
  bool sheetTabs = true, gridlines = true;
  int frozenRows = 0;
  int scrolledRows = 0;  // sum of the small scrolls (down positive)
  std::string arrangement;  // "horizontal" or "vertical" after an arrangement
};
std::map<std::string, WorkbookWindow>& workbookWindows();

// ---------------------------------------------------------------- hooks

struct NavigationHooks {
  std::function<void()> ChangeFractionationFactor;   // IsotopeCorCal
  std::function<void()> InterferenceCorrectionCR;    // IsotopeCorCal
  std::function<void(int mode)> LoadDataForInclusion;  // Inclusion
  std::function<void()> RescaleSignalCharts;         // chart rescaling
  std::function<void()> UpdateConcordiaAgeLabels;    // chart rescaling
  // The common-Pb window's controls for the current analysis: corrected or
  // not, and the model age of the analysis sheet's F14 (empty: leave the box).
  std::function<void(bool corrected, const Variant& modelAge)> ShowCommonPbState;
  std::function<void()> DrawReportSequencePlot;      // report-sheet plots
  std::function<void()> DrawEpsilonHfPlot;           // report-sheet plots
};
NavigationHooks& navigationHooks();
void resetNavigationHooks();

// ---------------------------------------------------------------- switching

// The switch to the analysis selected in the window's list `Analyses`.
// Calculation is manual and the guard box "CA" ticked from its start to its
// end; both are restored also when a step fails (the failure then passes on).
void SelectAnalysis(ui::Window& w);
// U-Th-Pb state of the current analysis (menu caption, 207Pb/206Pb age,
// common-Pb window, concordance box).
void RefreshAnalysisState(ui::Window& w);
// Limits and positions of the six interval bars from the current analysis sheet.
void SyncIntervalBarsFromSheet(ui::Window& w);
// Keeps the current analysis in view in the companion summary workbook.
void ScrollFigureWindowToAnalysis();
// Whether "Load Data" can load analysis n's raw file in an on-line run: its
// sheet holds no readings yet, or its status is not "Ready".
bool CanLoadAnalysisData(int n);
// After an interval change in U-Th-Pb runs: the concordance box and the
// 207Pb/206Pb ages around the current analysis.
void CalConcordance(ui::Window& w);
// The warning for an analysis of the isotope standard whose 206Pb/238U lies
// more than 10 % from the mean of that standard.
void CheckZirconStandard();

// ---------------------------------------------------------------- charts

// Chart width and height (points) from the spreadsheet window for the
// calculation type; switches the spreadsheet to full-screen display.
void GetChartSize(Variant& width, Variant& height);

// The chart of a ChartObjectIndex entry (1 .. 6) on "SignalSelection", or
// none (null) when the run did not draw it (the entry is 0) or the sheet is missing.
sheet::Chart* findChart(int entry);

// The charts of "SignalSelection", their grid and "Information" D90:I90 (C87).
void DrawSignalSelectionPlots();
// Places the report-sheet plots (ChartObjectIndex 5 .. count + 4).
void ArrangeChartObject(int count);
// A chart whose series would pass the file format's limit (sheet::kMaxChartSeries)
// shows one page of them: the signal chart the page of the chosen channel, the
// REE pattern chart the page of the shown analysis, each named in its title.
// Brings those pages to the channel and analysis shown now.
void FollowChartPages();

// The time-axis span of the signal charts for a largest time t (s):
// 10 x round-half-even((t + 5) / 10).
double TimeAxisSpan(double totalTime);

// ---------------------------------------------------------------- report-sheet plots

// The sequence plot of the first result ratio of every analysis with its
// reference values and the active analysis; ChartObjectIndex entry 5.
void DrawReportSequencePlot();
// The age-εHf(t) plot of Hf runs with the depleted-mantle and crust lines;
// ChartObjectIndex entry 6.
void DrawEpsilonHfPlot();

// ---------------------------------------------------------------- rescaling and the active analysis

// Fits the value axes of the ratio chart and of the sequence plot to the
// shown analysis.
void RescaleSignalCharts();
// Rewrites the age labels of the concordia chart when the age window of the
// concordia block has moved.
void UpdateConcordiaAgeLabels();
// Takes the shown analysis out of the REE patterns (on "Figures") or of the
// U-Th-Pb results, and puts it back.
void HideActiveAnalysis();
void ShowActiveAnalysis();
// The bounds last given to the sequence plot (empty and 0 at program start).
struct SequenceScale {
  Variant min;
  double max = 0;
};
SequenceScale& sequenceScale();

}  // namespace peltrix::navigation
