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

#include <optional>
#include <string>
#include <vector>

#include "common/talk.h"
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

// The factor beyond which a standard's sensitivity is no longer that of the others.
inline constexpr double kStandardOutlierFactor = 10.0;
// The note (Calibration row 26) of a channel that cannot be calibrated.
inline constexpr const char* kNoSignalNote = "No signal";

// Checks the standards of "Calibration" in `book` (which also holds
// "Information", where a left-out analysis says so in its comment). Nothing is
// checked without that sheet.
StandardCheckResult CheckStandardsOfEachElement(sheet::Workbook& book, const StandardCheckInputs& in);

}  // namespace peltrix::calibration
