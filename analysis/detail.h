// Shared pieces of the analysis-sheet procedures: the geometry of the run's
// analysis sheets, the steps' inputs and results and small writers.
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

// The last row that the counts and ranges of the readings end at in a run of
// ordinary analyses; a run with a longer analysis reaches its last reading
// (LastReadingRow), at most row kReadingRowLimit.
inline constexpr int kLastReadingRow = 3000;
inline constexpr int kReadingRowLimit = 10000;
// The readings of a sheet as its reading count A18 and its time span B18 give
// them (=Count and =Max of the time column D from F0 to LastReadingRow()),
// from the readings as they stand, so that nothing else is calculated first.
struct ReadingSpan {
  int count = 0;
  double max = 0;         // the largest time; 0 without readings
  bool maxError = false;  // an error in the column: =Max gives the error
};
ReadingSpan readingSpan(const frame::AnalysisSheet& s, int F0, int lastRow);
// The times of the sheet's readings: the numbers of its time column from F0 to
// lastRow, in order.
std::vector<double> readingTimes(const frame::AnalysisSheet& s, int F0, int lastRow);
// The last row of the analysis sheets that the reading counts and ranges end
// at: row kLastReadingRow, or the last reading of the run's longest analysis
// (`longest` readings from F0) when that lies further down.
int lastReadingRow(int F0, std::optional<int> longest);
// The row of an analysis sheet's first reading, F0, as the template finds it
// (the smallest time of D21:D100, the second smallest where that is 0): the
// first row of the readings, below the channel labels and any row the export
// writes between them (a Qtegra export's dwell times). None without a time.
std::optional<int> firstReadingRow(frame::AnalysisSheet& t);
// Whether a reading (a number in the time column D) stands below `row`.
bool hasReadingsBelow(frame::AnalysisSheet& s, int row);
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

// Hf runs: the reference ratios of the Hf block's interference correction
// (179Hf/177Hf for the mass bias, 176Yb/173Yb and 176Lu/175Lu for the
// isobars on 176Hf), by which an isotope-ratio window judges a departing phase
// on the interference-corrected 176Hf/177Hf; the block's mass ratios, in single
// precision as its formulas write them.
struct HfReferences {
  double hf179Hf177 = 0, yb176Yb173 = 0, lu176Lu175 = 0;
};
inline constexpr float kMass179Hf177Hf = 1.0113177f;
inline constexpr float kMass176Yb173Yb = 1.0173727f;
inline constexpr float kMass176Lu175Lu = 1.0057272f;

// The interval proposal of one analysis sheet by its caller: the template
// builder, the copy loop (the sheet has just received the template's header
// block) or the signal window's reset command. Returns the analysis' useful
// signal length in whole seconds, -1 when there is none (or without
// background subtraction).
enum class ProposalCall { Template, CopyLoop, Reset };
// The run as the interval proposal takes it: the workbook (its "Information"
// and the template, analysis 1), the batch's analyses, the geometry (S and L
// of the sheet at hand), the last reading row, the reading rate and the
// analyst's choices.
struct ProposalRun {
  sheet::Workbook* book = nullptr;
  std::vector<std::string> analyses;  // analysis i at i - 1; the template is analysis 1
  frame::RunGeometry g;
  int lastRow = kLastReadingRow;
  float readingRate = 0;
  bool subtractBackground = false;
  bool isotopeRatioType = false;
  bool multiCollectorMake = false;  // "Neptune" or "Nu Plasma"
  double totalTime = 0;             // the first analysis' acquisition, in seconds
  // The level of the batch's gas blank in the proposal's trace (the first
  // readings of the analyses that rise from one); NaN where no analysis has
  // one, or before it is measured (batchGasBlank).
  double batchGasBlank = std::numeric_limits<double>::quiet_NaN();
  std::optional<HfReferences> hf;  // Hf runs
};
// The level of the batch's gas blank: the highest size of the first readings'
// level (gas_blank.h) among the analyses of the run whose readings rise from
// a gas blank (of readings around 0, where the instrument subtracted its
// baseline, the size of their noise), read from the sheets as they stand
// (their readings from run.g.F0); NaN where none rises from one.
double batchGasBlank(const ProposalRun& run);
// The same for the proposal of one sheet (of run.g's readings), measured only
// where that sheet's readings begin at their signal's level: NaN otherwise,
// which the proposal then does not need.
double batchGasBlankFor(const frame::AnalysisSheet& s, const ProposalRun& run);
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
// The notice of the analyses of the run that hold no gas blank before their
// ablation (their sheets' note D19), named once after the proposals of the batch.
void noticeAnalysesWithoutGasBlank(const ProposalRun& run, const std::string& title, Talk& talk);
// What the proposal sets of the run: the fixed integration length ("Information" E82).
struct ProposalResult {
  std::optional<int> fixedIntegrationTime;
};
int proposeIntervals(frame::AnalysisSheet& s, ProposalCall call, const ProposalRun& run, ProposalResult& out);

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

// The time column of every analysis (its readings: the rows whose time and
// first channel are numbers), checked before anything is computed. A file
// whose usual step between readings is more than kTimeAxisFactor times longer
// or shorter than the batch's median step, whose last time over its readings
// (the run's seconds a reading) is that far off the batch's median while the
// steps fit (times that do not start with the acquisition; a long or a cut
// acquisition keeps it), whose times do not increase, whose acquisition is
// shorter than kShortestAcquisition seconds (the integration takes whole
// seconds: a batch exported in minutes) or whose step is longer than
// kLongestReadingStep seconds (a batch exported in milliseconds) cannot be in
// seconds: one message names each file with its times, the cause and its
// likely unit (steps too long: milliseconds; too short: minutes), and the
// program ends. `fileOf`: the raw file of analysis k (from 0; its name where
// none or empty), asked only of the files named.
// The three limits and their reasons: common/thresholds.h.
inline constexpr double kTimeAxisFactor = thresholds::kTimeAxisFactor.value;
inline constexpr double kShortestAcquisition = thresholds::kShortestAcquisition.value;
inline constexpr double kLongestReadingStep = thresholds::kLongestReadingStep.value;
struct TimeAxisInputs {
  std::vector<std::string> analyses;
  std::function<std::string(std::size_t)> fileOf;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
void checkTimeAxes(sheet::Workbook& book, const TimeAxisInputs& in);

// A window that covers less than this share of its ablation says so on its
// sheet (D18, beginning with kWindowNoteStart) and, through "Information"
// column P, in the comments of "Report" (common/thresholds.h).
inline constexpr double kWindowShare = thresholds::kWindowShare.value;
inline constexpr const char* kWindowNoteStart = "Window ";
// The note of an analysis without a gas blank before its ablation (D19), and,
// through "Information" column W, its mark in "Report".
inline constexpr const char* kNoGasBlankNoteStart = "No gas blank before the ablation: ";
inline constexpr const char* kNoGasBlankMark = "No gas blank";

// The statistics rows of the run's analysis sheets as its type lays them out.
struct StatisticsLayout {
  bool subtractBackground = false;
  bool inclusion = false;         // SampleType "Inclusion" or "Precipitation particle"
  bool fractionFactor = false;    // not inclusion, "CalFractFactor"
  bool pooledBackground = false;  // the types whose workbook carries "AllBK"
  bool ratioMeans = false;        // isotope-ratio and U-Pb runs, outside single-pulse mode
  // U-Th-Pb, Pb and Li runs (ratios of background-subtracted readings, no
  // correction on the sheet): each ratio's mean is the ratio of its window's
  // mean signals (ratioOfMeansFormula), not the mean of its readings' ratios.
  bool ratioOfMeans = false;
};
// The mean of a ratio column as the ratio of the window's mean signals: its
// reading formula (R1C1) with every channel of the reading (RC<j>, j from 5 to
// lastChannel) in place of that channel's mean over the readings the column
// integrates ("INT" in its flag column, flagOffset columns to its right), rows
// F0 to L. A mean of reading ratios reads high where the denominator holds few
// counts a reading (by about one over its counts: +5 % at 20 counts); the
// ratio of the means does not. "" for a formula that reads anything else of
// the reading (another column of the row, another row), which keeps its mean.
std::string ratioOfMeansFormula(const std::string& reading, int F0, int L, int flagOffset, int lastChannel);
// The count of a channel's readings flagged `flag` in `flags` that hold a
// value (`readings`, the channel's reading rows; `times`, the time column's
// same rows): a value left out (a reading of the raw file that could not be
// used, a peak removed in the signal selection window) leaves its cell empty.
// Where every reading holds one the flags' count (one count for the row's
// channels), else the flagged readings that are not empty.
std::string heldReadingsCount(const std::string& flags, int flag, const std::string& readings, const std::string& times);
// Writes the statistics rows 1 to 9 of an analysis sheet of geometry g (its S and L).
void writeSignalStatistics(frame::AnalysisSheet& s, const frame::RunGeometry& g, const StatisticsLayout& layout);

// What the copy loop over the analyses first..last takes: the run of the
// interval proposal, the statistics layout, the calculation type, the
// interference ratio of the Os and Sr runs (187Re/185Re, 87Rb/85Rb) and the
// title of its message.
struct AverageInputs {
  ProposalRun run;  // g: the run's geometry as it stands before the loop; its gas blank measured by the loop
  StatisticsLayout layout;
  peltrix::ProDataType proDataType = ProDataType::None;
  double interferenceRatio = 0;
  std::string messageTitle;
  int first = 0, last = 0;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// What the loop sets of the run: the template's reading count, the reading
// count and last row of the analysis done last, and what the proposals set.
struct AverageResult {
  std::optional<int> templateSlices;
  std::optional<int> sliceNum, lastDataRow;
  ProposalResult proposal;
};
// Spreads the template over the analyses first..last, then rebuilds the
// pooled background ("AllBK", Sr runs) and the correction links (Os, Sr, Nd,
// Hf runs). With background subtraction the analyses' readings are read side
// by side first (batchReadings): the proposals plan on those traces and take
// the batch's gas blank from them, and the check of short ablations reads them
// again. A failure shows "Datafile of ... could be wrong!" and ends the program.
AverageResult averageValues(const AverageInputs& in);

// What the "Calculation" summary takes: the geometry, the batch's analyses
// (analysis i at i - 1), the rows of one block, the calculation type and its
// isotope system and interfering element, the layout, and the title of its
// message.
struct SummaryInputs {
  frame::RunGeometry g;
  std::vector<std::string> analyses;
  int blockOffset = 0;
  peltrix::ProDataType proDataType = ProDataType::None;
  bool isotopeRatioType = false;
  bool inclusion = false;  // SampleType "Inclusion"
  // The analysis sheets' statistics rows of the inclusion layout (StatisticsLayout::inclusion).
  bool inclusionLayout = false;
  std::string isotopeSystem;
  std::string interferingElement;
  std::string messageTitle;

  std::string analysisName(int i) const;  // "" beyond the batch
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// Fills "Calculation" with the per-analysis blocks, links the interval bounds
// into the analysis list of "Information" and makes the analysis sheets very
// hidden. A failure (no workbook among them) shows its message and returns.
void summaryCalculatedData(sheet::Workbook* book, const SummaryInputs& in);

// What the "ForFigure" mirror takes: the geometry (S of the analysis on
// show), the batch's analyses (analysis i at i - 1), the analysis on show,
// the longest reading count, whether the type shows ratios (isotope-ratio and
// U-Pb runs), the make, the layout and the title of its message.
struct ForFigureInputs {
  frame::RunGeometry g;
  std::vector<std::string> analyses;
  int activeAnalysis = 0;
  std::optional<int> dataRowCount;
  bool ratioTypes = false;
  InstrumentMake make;
  bool inclusion = false;  // SampleType "Inclusion"
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The analysis on show where the first mirror sets it (analysis 1).
struct ForFigureResult {
  std::optional<int> activeAnalysis;
};
// Mirrors the analysis on show into "ForFigure". A failure shows its message and returns.
ForFigureResult writeForFigureSheet(sheet::Workbook* book, const ForFigureInputs& in);

// Stops the run before anything is computed when an analysis has readings
// past row 10000 of its sheet: a message names the analysis, its readings and
// the limit, and the program ends.
void checkAnalysisLengths(sheet::Workbook& book, const std::vector<std::string>& analyses,
                          const std::string& messageTitle, Talk& talk);

// After the copy loop over the whole batch: the run's integration length from
// the useful lengths of all analyses (the template's proposal in Information
// E82 and `lengths` of the others), with background subtraction only.
void proposeBatchIntegrationLength(const std::vector<int>& lengths, const ProposalRun& run, ProposalResult& out);

// After the copy loop over the whole batch: every ablation shorter than half
// the batch's median ablation (from the signal start to the end of the
// ablation, C18) is checked again: where the laser went on after its end, the
// end moves on; where it stands, its sheet (D18) and its comment in the
// analysis list of "Information" (which the reports show) say so. An
// ablation is checked again on its trace as the proposals read it
// (`readings`, analysis i at i - 1), read from its sheet where they did not.
void checkShortAblations(const ProposalRun& run, const std::vector<SheetReadings>& readings);

// The reference ratios of the isotope systems' parameter files that the
// blocks write into their formulas (0 where not given).
struct IsotopeReferences {
  double hf179Hf177 = 0, lu176Lu175 = 0, yb176Yb173 = 0, yb173Yb171 = 0, yb172Yb171 = 0;
  float yb173Yb172 = 0;
  float sr88Sr86 = 0;
  double rb87Rb85 = 0;
  double os189Os188 = 0, re187Re185 = 0;
  double nd146Nd144 = 0, sm144Sm149 = 0;
  float sm147Sm149 = 0;
};
// What the isotope-ratio columns of the template take: the workbook (its
// "Information"), the geometry of the template, the calculation type, the
// element of its isotope system and the interfering element, the
// single-pulse mode, the reference ratios and the title of the messages.
struct IsotopeInputs {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry g;
  peltrix::ProDataType proDataType = peltrix::ProDataType::None;
  std::string isotopeSystem;
  std::string interferingElement;
  bool singlePulse = false;
  IsotopeReferences refs;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The U-Th-Pb block's channel columns (0: not measured).
struct UPbColumns {
  int hg202 = 0, pb204 = 0, pb206 = 0, pb207 = 0, pb208 = 0, u238 = 0, th232 = 0;
};
// What the isotope-ratio columns set of the run: the monitor channels'
// columns (monitor k -> column), the U-Th-Pb block's columns, and whether the
// run became an element-content run (the analyst's answer where no 206Pb was
// measured).
struct IsotopeResult {
  std::map<int, int> monitorCols;
  std::optional<UPbColumns> upb;
  bool elementContent = false;
};
// Writes the isotope-ratio columns of the calculation type on the template
// sheet (U-Th-Pb, Li, Sr, Os, Nd, Hf). Returns false when the run became an
// element-content run.
bool writeIsotopeSystemColumns(frame::AnalysisSheet& t, const IsotopeInputs& in, IsotopeResult& out);

// What the integration band, flag columns and plot-scale cells take: the
// geometry, whether the run calculates U-Pb ages, and the plot factors and
// ratio count of the signal plots.
struct IntegralInputs {
  frame::RunGeometry g;
  bool isotopeAge = false;  // "LaserIsotopeAge"
  double plotLowFactor = 0, plotHighFactor = 0;
  int plotRatioNum = 0;
};
void writeIntegralColumns(frame::AnalysisSheet& t, const IntegralInputs& in);

// What the template builder takes: the workbook and the name of analysis 1,
// the interval proposal's run (its geometry, reading rate and acquisition as
// they stand before the template; the builder sets the geometry it locates),
// the longest reading count, the make, the calculation type and its layout,
// the band factor, the integration columns' and isotope blocks' inputs and
// the title of the messages.
struct TemplateInputs {
  std::string name;
  ProposalRun run;
  std::optional<int> dataRowCount;
  InstrumentMake make;
  peltrix::ProDataType proDataType = peltrix::ProDataType::None;
  bool inclusion = false;       // SampleType "Inclusion" or "Precipitation particle"
  bool fractionFactor = false;  // not inclusion, "CalFractFactor"
  int intBandFactor = 0;
  IntegralInputs integral;    // g set by the builder
  IsotopeInputs isotopes;     // book and g set by the builder
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// What the template sets of the run: the geometry it located (F0, H, n, D, S,
// L), the acquisition (set where its time column gives a largest time) and
// the reading rate, what the proposal and the isotope blocks set.
struct TemplateResult {
  frame::RunGeometry g;
  std::optional<double> totalTime;
  float readingRate = 0;
  ProposalResult proposal;
  IsotopeResult isotopes;
};
// Builds the template on the sheet of analysis 1. Stops the program after a
// message naming the analysis when its readings cannot be located.
TemplateResult buildTemplate(const TemplateInputs& in);

}  // namespace peltrix::analysis::detail
