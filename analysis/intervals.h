// The proposal of the background and signal intervals of the analysis sheets:
// the run as it takes it, the proposal of one sheet by its caller, the
// batch's gas blank it judges readings against, and what it sets of the run.
// The proposal's arithmetic apart from the sheet: interval_rule.h; its limits
// and their reasons: common/thresholds.h.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/reading_limits.h"
#include "common/talk.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::analysis {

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
// What the proposal sets of the run: the fixed integration length ("Information" E82).
struct ProposalResult {
  std::optional<int> fixedIntegrationTime;
};
int proposeIntervals(frame::AnalysisSheet& s, ProposalCall call, const ProposalRun& run, ProposalResult& out);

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
// The notice of the analyses of the run that hold no gas blank before their
// ablation (their sheets' note D19), named once after the proposals of the batch.
void noticeAnalysesWithoutGasBlank(const ProposalRun& run, const std::string& title, Talk& talk);

// After the copy loop over the whole batch: the run's integration length from
// the useful lengths of all analyses (the template's proposal in Information
// E82 and `lengths` of the others), with background subtraction only.
void proposeBatchIntegrationLength(const std::vector<int>& lengths, const ProposalRun& run, ProposalResult& out);

// A window that covers less than this share of its ablation says so on its
// sheet (D18) and, through "Information" column P, in the comments of "Report"
// (common/thresholds.h).
inline constexpr double kWindowShare = thresholds::kWindowShare.value;

}  // namespace peltrix::analysis
