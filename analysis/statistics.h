// The statistics rows of the analysis sheets and the copy loop that spreads
// the template over the batch's analyses.
#pragma once

#include <optional>
#include <string>

#include "analysis/intervals.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"
#include "frame/run_geometry.h"

namespace peltrix::analysis {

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
// Spreads the template over the analyses first..last, then rebuilds the
// pooled background ("AllBK", Sr runs) and the correction links (Os, Sr, Nd,
// Hf runs). With background subtraction the analyses' readings are read side
// by side first: the proposals plan on those traces and take the batch's gas
// blank from them, and the check of short ablations reads them again. A
// failure shows "Datafile of ... could be wrong!" and ends the program.
AverageResult averageValues(const AverageInputs& in);

}  // namespace peltrix::analysis
