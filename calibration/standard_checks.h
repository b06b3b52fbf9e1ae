// The standards of every element checked against one another once the
// "Calibration" sheet stands: an analysis whose channel reads 0 while the
// material holds the element (a dead detector channel, a wrong mass), and an
// analysis whose sensitivity (obtained / given) lies more than ten times away
// from the median of the element's other standards (a value corrupted, a wrong
// unit, a wrong reference value), are left out of that element's calibration
// (their use flags cleared), named in one message and kept as notes of the
// run. Both are judged only where the signal is a hundredth of the standards'
// usual one or more: near the detection limit counting noise goes that far. A channel that no standard shows a signal for cannot be calibrated: its
// contents are left empty and its note reads "No signal".
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/talk.h"
#include "common/thresholds.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// A reference material of the element calibration with its analyses, in the
// order of the run's standard list (the rows of "Calibration" follow it).
struct CalibrationStandard {
  std::string name;      // the material
  std::string label;     // the label of its first analysis
  int refValueRow = 0;   // its row of reference values in "R.V." (0: none)
  struct Analysis {
    std::optional<int> number;   // the analysis number (none: the blank pseudo-standard of a solution run)
    std::optional<int> calcRow;  // its row in the drift-corrected block of "Calculation"
    std::string label;           // the label beside the name in the list
    std::string name;            // the analysis' name ("" in a solution run without one)
  };
  std::vector<Analysis> analyses;
};

struct StandardCheckInputs {
  frame::RunGeometry geometry;
  std::vector<CalibrationStandard> standards;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

struct StandardCheckResult {
  // The element columns ("Calibration" and "Calculation" column numbers) that
  // no standard gave a signal for.
  std::vector<int> uncalibratedChannels;
};

// The factor beyond which a standard's sensitivity is no longer that of the
// others, judged among kLeastStandardsCompared standards with a signal or more;
// a standard's signal is judged against the others' only where it is
// kJudgedSignalShare of the standards' usual signal or more (common/thresholds.h).
inline constexpr double kStandardOutlierFactor = thresholds::kStandardOutlierFactor.value;
inline constexpr double kJudgedSignalShare = thresholds::kJudgedSignalShare.value;
inline constexpr std::size_t kLeastStandardsCompared =
    static_cast<std::size_t>(thresholds::kLeastStandardsCompared.value);
// The note (Calibration row 26) of a channel that cannot be calibrated.
inline constexpr const char* kNoSignalNote = "No signal";

// Checks the standards of "Calibration" in `book` (which also holds
// "Information", where a left-out analysis says so in its comment). Nothing is
// checked without that sheet.
StandardCheckResult CheckStandardsOfEachElement(sheet::Workbook& book, const StandardCheckInputs& in);

// Whether standards read alike (within kSpikeAlike) while their given values
// span kSpikeSpan or more: an internal standard spiked into every solution,
// which carries no content of the material (pairs of obtained and given
// values; those not above 0 aside).
bool ReadAlikeWhateverTheirContents(const std::vector<std::pair<double, double>>& obtainedAndGiven);

// ---- A standard off the line the other standards give

// In a calibration on several reference materials, a material whose
// sensitivity for an element (obtained / given, the mean of its analyses in
// the element's fit) lies off the others' mean by more than their scatter
// allows moves every content of the element by its share of the fit, while
// its own contents stay well within the tolerance of the reference check (a
// value typed 1.3 times into the reference table reads 0.85 times): a mistyped
// reference value, or an interference that the material alone carries.
//
// Never named within kOffTheLineFloor of the others' line, nor within
// kOffTheLineSpreads times the spread the others' line allows a material: the
// others' scatter about their mean (at least the scatter of every material
// about its line in the run, so that two others that agree by chance allow no
// less than the run's materials show), the uncertainty of their mean, and the
// material's own (its analyses' scatter, its counting statistics). The others
// that make a line: kLeastOtherStandards. Their reasons: common/thresholds.h.
inline constexpr double kOffTheLineFloor = thresholds::kOffTheLineFloor.value;
inline constexpr double kOffTheLineSpreads = thresholds::kOffTheLineSpreads.value;
inline constexpr int kLeastOtherStandards = static_cast<int>(thresholds::kLeastOtherStandards.value);

// A material's sensitivity for one element: the mean of its analyses', and its
// relative uncertainty.
struct StandardSensitivity {
  double value = 0;
  double uncertainty = 0;
};
// How one material stands against the line of the others.
struct AgainstTheOthers {
  bool judged = false;     // the others make a line (kLeastOtherStandards)
  double ratio = 1;        // its sensitivity over the others' mean
  double scatter = 0;      // the scatter the limit took (relative): the others', or the run's
  double allowed = 0;      // how far the ratio may lie from 1
  bool off() const { return judged && std::abs(ratio - 1) > allowed; }
};
// Material k of `materials` against the others, `runScatter` the relative
// scatter of every material about its line in the run.
AgainstTheOthers JudgeAgainstTheOthers(const std::vector<StandardSensitivity>& materials, std::size_t k,
                                       double runScatter);

// A material off the others' line for an element.
struct StandardOffTheLine {
  int column = 0;              // the element column of "Calibration"
  std::string channel;         // "Sr88"
  std::string material;
  std::vector<int> analyses;   // its analyses in the element's fit
  std::vector<std::string> others;  // the materials of the line
  AgainstTheOthers judged;
};

struct OffTheLineInputs {
  frame::RunGeometry geometry;
  // The analysis of each standard row of "Calibration" (none: a solution run's blank).
  std::vector<std::optional<int>> rowAnalyses;
  // The relative counting uncertainty of an analysis' value of a column (0 where none is known).
  std::function<double(int analysis, int column)> countingUncertainty = [](int, int) { return 0.0; };
  // Whether a column is judged (a deleted isotope, the internal standard's spike are not).
  std::function<bool(int column)> judgedColumn = [](int) { return true; };
};

// The materials of the calibration in `book` off the line of the others, by
// element column, then in the order of the standard rows. Each element takes
// the standard analyses in its fit whose signal is a hundredth of the
// standards' usual one or more (near the detection limit counting noise goes
// further); a column whose materials read alike whatever their reference
// contents (an internal standard spiked into every solution) holds no line.
std::vector<StandardOffTheLine> StandardsOffTheirLine(sheet::Workbook& book, const OffTheLineInputs& in);

}  // namespace peltrix::calibration
