// What internal-standard normalisation cannot carry, checked where the
// strategy is put in force and when a laser element-content run is saved:
//
// - An analysis whose internal-standard channel is not above its detection
//   limit (its net signal no more than kDetectionSigmas times its background's 1 sigma)
//   would be scaled by noise: its normalisation factor, contents,
//   uncertainties and detection limits read kNoInternalStandardSignalMark
//   while that holds and the strategy is internal standardisation; it is
//   named in a notice, in the notes of "Report" and in its comment.
// - An analysis whose contents, as compounds, add up to more than 100 % by
//   more than their uncertainty allows (kTotalAllowance, the few per cent that
//   the reference values, the calibration and a given internal-standard
//   content leave, plus the counting uncertainty of the total), or with one
//   element above 100 wt %, is named in "Report" (under
//   kContentsBeyondTheWholeHeading) and in a notice.
#pragma once

#include <string>
#include <vector>

#include "common/thresholds.h"
#include "results/saved_contents.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

inline constexpr const char* kNoInternalStandardSignalMark = "No internal-standard signal";
// wt % (absolute) by which a total may exceed 100 % beyond its counting
// uncertainty (common/thresholds.h).
inline constexpr double kTotalAllowance = thresholds::kTotalAllowance.value;

// Marks the analyses of the calculation workbook found without an
// internal-standard signal that were not marked yet; returns one line for
// each (analysis, sample, channel, its net signal and detection limit), each
// also kept as a note of the run. Nothing outside internal standardisation.
std::vector<std::string> MarkAnalysesWithoutInternalStandardSignal(sheet::Workbook& wb, const SavedContentsRun& in);
std::string NoInternalStandardSignalNotice(const std::vector<std::string>& lines);

struct ContentBeyondTheWhole {
  std::string analysis, sample;
  double total = 0, uncertainty = 0;  // wt %, as compounds; uncertainty at the run's sigma level
  std::string element;                // an element above 100 wt % ("" when the total is named)
  double elementContent = 0;          // wt % of that element
};
std::vector<ContentBeyondTheWhole> ContentsBeyondTheWhole(sheet::Workbook& wb, const SavedContentsRun& in);
std::string ContentsBeyondTheWholeNotice(const std::vector<ContentBeyondTheWhole>& found);
inline constexpr const char* kContentsBeyondTheWholeHeading =
    "Analyses whose contents add up to more than the whole sample (total as compounds, wt %):";
// Writes them below what "Report" holds (an earlier block of the kind replaced).
void WriteContentsBeyondTheWhole(sheet::Workbook& wb, const std::vector<ContentBeyondTheWhole>& found);

}  // namespace peltrix::results
