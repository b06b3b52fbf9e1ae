// Inside the analysis step: what its procedures share (the template's header
// rows, the writes of a sheet's formulas and values, small helpers) and the
// pieces of the interval proposal that the template, the copy loop and the
// reset command put together. The step's typed interface stands in its public
// headers: template_sheet.h, intervals.h, statistics.h, calculation_sheet.h,
// forfigure_sheet.h, integral_columns.h, isotope_systems.h, reading_limits.h,
// channel_checks.h.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/calculation_sheet.h"
#include "analysis/intervals.h"
#include "analysis/reading_limits.h"
#include "analysis/statistics.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "common/thresholds.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::analysis {
struct MainAblation;
}

namespace peltrix::analysis::detail {

// The template's rows 1 to `top`, taken once as a copy of those whole rows
// pastes them, and written onto an analysis sheet as ranges: the rows cleared
// whole (contents, formats, merges, comments), each run of one formula text
// along a row as one write (one program, storage sized once), then the
// constants, formats, merges and comments. The same cells as sheet::copy of
// the rows gives, without printing and reading every formula again per sheet.
// Only where nothing is calculated as it is entered (automatic calculation),
// so that the order of the writes cannot show, and from a sheet without a
// filter hiding rows.
class HeaderRows {
 public:
  HeaderRows(frame::AnalysisSheet& t, int top);
  void writeTo(frame::AnalysisSheet& s) const;

 private:
  struct FormulaRun {
    int row, c1, c2;
    std::string text;
  };
  struct Constant {
    int row, col;
    sheet::Value value;
  };
  int top_;
  std::vector<FormulaRun> formulas_;
  std::vector<Constant> constants_;
  std::vector<std::pair<sheet::CellKey, sheet::CellFormat>> formats_;
  std::vector<std::pair<sheet::CellKey, sheet::Comment>> comments_;
  std::vector<sheet::CellRect> merges_;
};

// The largest analysis index of the analysis table.
inline constexpr int kMaxAnalysisIndex = 500;

// A sheet of the workbook; throws RunFailure naming it when it is missing.
sheet::Sheet& sheetNamed(sheet::Workbook& book, std::string_view name);

// One formula text on the rectangle r1..r2 x c1..c2 (one write). An empty
// rectangle writes nothing.
void writeFormula(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view text);
inline void writeFormula(sheet::Sheet& s, int r, int c, std::string_view text) {
  writeFormula(s, r, c, r, c, text);
}
void writeValue(sheet::Sheet& s, int r1, int c1, int r2, int c2, const sheet::Value& v);
inline void writeValue(sheet::Sheet& s, int r, int c, const sheet::Value& v) { writeValue(s, r, c, r, c, v); }
// A fixed cell of the run (frame/cell_map.h) in the calculation workbook: its
// formula or its value. Throws RunFailure when its sheet is missing.
void writeCellFormula(sheet::Workbook& book, frame::CellId id, std::string_view text);
void writeCellValue(sheet::Workbook& book, frame::CellId id, const sheet::Value& v);

// The formula of the interfering element's ratio on the analyte's mass (Sr and
// Os runs): the ratio calibrated on the interference material (`calibrated`, a
// reference) while the method is "CR" and a positive number stands there;
// otherwise the natural ratio `natural` of the interference parameter file,
// so that the interference is always subtracted.
std::string interferenceRatioFormula(const std::string& calibrated, const std::string& natural);

// The number of a worksheet function's result; throws when it is an error or
// no number (the failure of the function call).
double fnNumber(const sheet::Value& v);

std::string str(int v);

// A statement whose failure is skipped: the procedure goes on with the next
// one. The guard (ui::ignoreFailure) decides: a programming error and the end
// of the program pass through. Returns false when it failed.
template <typename F>
bool skip(F&& statement) {
  return ui::ignoreFailure(std::forward<F>(statement));
}

// The readings of an analysis sheet as its proposal reads them: their span
// (readingSpan from run.g.F0 to run.lastRow) and their trace (readingsTrace
// of that many readings), read once (`read`; a missing sheet is not). With
// them, in the same read, what the batch's gas blank asks of the trace:
// whether it begins at its signal's level (beginsWithoutGasBlank, no gas blank
// known), and otherwise the size of its first readings' level where it rises
// from a gas blank (NaN where it does not).
struct SheetReadings {
  bool read = false;
  ReadingSpan span;
  std::vector<double> trace;
  bool beginsAtSignal = false;
  double gasBlankLevel = std::numeric_limits<double>::quiet_NaN();
};
SheetReadings sheetReadings(const frame::AnalysisSheet& s, const ProposalRun& run);
// The readings of the batch's analyses for the proposals of analyses first to
// last (analysis i at i - 1), read side by side, and the batch's gas blank
// (batchGasBlank, from the same traces), measured only where one of them
// begins at its signal's level, or its first readings stand kAboveGasBlank times
// above the median of the others' (a file begun inside its rise, without a
// washout to tell it by): NaN otherwise, and then no other analysis is read.
struct BatchReadings {
  std::vector<SheetReadings> analyses;
  double gasBlank = std::numeric_limits<double>::quiet_NaN();
};
BatchReadings batchReadings(const ProposalRun& run, int first, int last);

// The moving-deviation rule (interval_rule.h) on the readings of sheet s: the
// trace its work column would hold (the mean of all channels of each reading;
// NaN where the formula gives an error) and the background end, onset and
// signal length in positions from the first reading, as the rule's work
// formulas give them. Throws RunFailure where a worksheet function of the rule
// fails (no flagged reading, a level over an error).
struct SheetRule {
  int bgEnd = 0, onset = 0, signalLength = 0;
  std::vector<double> trace;
};
// On the geometry g (its S readings from F0), reading nothing but the sheet's
// stored cells: sheets side by side on threads while nothing writes.
SheetRule movingDeviationRuleOnSheet(const frame::AnalysisSheet& s, const frame::RunGeometry& g);
// The same on the sheet's trace as readingsTrace gives it (S readings).
SheetRule movingDeviationRuleOnTrace(std::vector<double> trace, int S);

// The proposal of one sheet split in two: what it finds (read from the
// sheet's stored cells and the inputs alone, nothing written or calculated,
// so that the sheets of the copy loop are planned side by side on threads)
// and what it writes afterwards on the calling thread.
struct IntervalInputs {
  frame::RunGeometry g;              // S and L of this sheet
  int c0 = 0;              // the first of the rule's five work columns
  bool firstSecond = false;  // the copy loop and reset: the run's default starts after the first second
  int resetStart = 1;        // the reset command: the analyst's background start (C14)
  int firstSecondStart = 1;  // the readings of the first second (A18 over B18), at least 1
  // The batch's gas blank (ProposalRun::batchGasBlank): readings that begin
  // far above it, at their signal's level, hold no gas blank.
  double batchGasBlank = std::numeric_limits<double>::quiet_NaN();
  // Isotope-ratio runs: the window follows a falling signal (followedSignalEnd),
  // in Hf runs judged on the interference-corrected 176Hf/177Hf.
  bool followsFallingSignal = false;
  std::optional<HfReferences> hf;
};
struct IntervalPlan {
  bool firstSecond = false;
  int cleanStart = 0, bgEnd = 0, onset = 0, signalLength = 0;
  bool oneReadingBackground = false;
  int ablationEnd = 0;  // 0: no ablation found
  // No gas blank before the ablation: the background stays empty.
  bool noGasBlank = false;
};
IntervalInputs intervalInputs(frame::AnalysisSheet& s, ProposalCall call, const frame::RunGeometry& g,
                              const ProposalRun& run);
// Whether the run's default background start is the first second: the template
// (analysis 1) holds it as a formula.
bool runStartsAfterFirstSecond(const ProposalRun& run);
// The copy loop's inputs of a sheet whose readings span `span` (readingSpan from F0 to the
// run's last reading row), the run's default background start given (`firstSecond`),
// reading nothing of the workbook, so that the sheets' inputs are found side by side, each
// by the thread that writes its sheet (intervalInputs gives them from the sheet itself).
IntervalInputs copyLoopInputs(const frame::RunGeometry& g, const ReadingSpan& span, bool firstSecond,
                              const ProposalRun& run);
IntervalPlan planIntervals(const frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in);
// The same on the sheet's trace read before (readingsTrace of in.g's readings).
IntervalPlan planIntervals(const frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in,
                           std::vector<double> trace);

// The part of the proposal for readings that begin with the signal
// (gas_blank.cpp): such an analysis gets no background, the signal from its
// onset to where it leaves its plateau (true: p is that plan). The end of an
// isotope-ratio window then follows a falling signal on the sheet's channels
// (followedSignalEnd, the channels less their gas blank's median: the readings
// from the gas blank's start to the margin before the rise of `ablation`, none
// without one).
void gasBlankInputs(IntervalInputs& in, const ProposalRun& run);
bool planWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p);
// The plan of an analysis without a gas blank, whatever its first readings
// (planWithoutGasBlank's where they begin with the signal; also one whose gas
// blank ends too close before its rise to leave a background reading).
void planAsWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p);
int followedAblationEnd(const frame::AnalysisSheet& s, const IntervalInputs& in, std::span<const double> trace,
                        const MainAblation* ablation, int onset, int end);
// The trace of a sheet's readings as the rule's first work column holds it
// (the mean of all channels per reading; NaN where that is an error). A
// channel's value left out (its cell empty among the readings) takes its
// place in the mean at the level of its nearest readings before and after it
// (their straight line), so that a value left out of a strong channel makes no
// dip of the trace the proposal would take for the signal's end or a spike.
std::vector<double> readingsTrace(const frame::AnalysisSheet& s, const frame::RunGeometry& g);
// Where the signal of a sheet's readings ends, for the runs without
// background subtraction: where it leaves its plateau (also without a gas
// blank), 0 where no ablation is found.
int signalEndWithoutBackground(const frame::AnalysisSheet& s, const IntervalInputs& in);
// Writes the plan (background subtraction on); the useful length in whole seconds or -1.
int writeIntervals(frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in, const IntervalPlan& p,
                   const ProposalRun& run, ProposalResult& out);

// The end the run's integration length gives a sheet's signal window: its
// start plus that length (Information E82, in readings at `rateText` readings
// per second), but never beyond its readings (A18) nor its ablation (C18).
std::string runLengthSignalEnd(const std::string& rateText);

// The window's note on its sheet (D18) begins with kWindowNoteStart (a window
// under kWindowShare of its ablation, intervals.h).
inline constexpr const char* kWindowNoteStart = "Window ";
// The note of an analysis without a gas blank before its ablation (D19), and,
// through "Information" column W, its mark in "Report".
inline constexpr const char* kNoGasBlankNoteStart = "No gas blank before the ablation: ";
inline constexpr const char* kNoGasBlankMark = "No gas blank";

// After the copy loop over the whole batch: every ablation shorter than half
// the batch's median ablation (from the signal start to the end of the
// ablation, C18) is checked again: where the laser went on after its end, the
// end moves on; where it stands, its sheet (D18) and its comment in the
// analysis list of "Information" (which the reports show) say so. An
// ablation is checked again on its trace as the proposals read it
// (`readings`, analysis i at i - 1), read from its sheet where they did not.
void checkShortAblations(const ProposalRun& run, const std::vector<SheetReadings>& readings);

}  // namespace peltrix::analysis::detail
