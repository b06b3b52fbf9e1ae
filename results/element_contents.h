// The element contents of a laser run in "ElementSummary": the frame (header
// rows, analysis rows and result blocks), the normalisation factor of every
// analysis, contents, uncertainties and detection limits; in inclusion runs the
// inclusion blocks; in element-content runs the Fe speciation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/talk.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

// What the contents are computed from: the run's geometry and kind, its
// analyses and channels by name, and what the calibration found.
struct ElementContentsInputs {
  frame::RunGeometry geometry;
  bool elementContentRun = false;  // a laser element-content run: the Fe speciation
  bool contentRun = false;         // element contents or U-Th-Pb ages: uncertainties and detection limits
  bool sulfide = false;            // the sulfide sample type
  bool inclusion = false;          // an inclusion run: the inclusion blocks
  bool elementsCalibrated = false;   // an element reference material stands in the calibration
  std::string isotopeStandardMark;   // the mark of the isotope standard's analyses
  std::vector<int> uncalibratedChannels;  // element columns no standard gave a signal for
  std::vector<std::string> analysisNames;  // analysis i at i - 1
  std::vector<std::string> channelLabels;  // the channel of column c at c - 5
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

struct ElementContentsResult {
  int calcSigmaRow = 0;     // the first rows of the sigma and background-sigma blocks of "Calculation"
  int calcBkgSigmaRow = 0;
  std::optional<int> calcInclusionRow;  // inclusion runs: the first row of the inclusion block
};

// Why a column of a run that calibrates its contents holds none (row 3 of
// its column in "ElementSummary", which the unit rows of its result blocks
// show): the isotope deleted from the calibration ("Delete isotope" of the
// calibration window empties its matrix factor); no standard in use with a
// reference value of the element (a channel the reference table has no
// column of, as a zircon session's Hg); no slope (typed empty or 0). Its
// contents, uncertainties and detection limits are empty, never 0, and
// come back as they were when the reason no longer holds.
inline constexpr const char* kDeletedFromCalibration = "deleted from the calibration";
inline constexpr const char* kNoReferenceValueInUse = "no reference value in the standards in use";
inline constexpr const char* kNoCalibrationSlope = "no calibration slope";

// Writes "ElementSummary" of `book` (which also holds "Calculation").
ElementContentsResult CalculateElementContents(sheet::Workbook& book, const ElementContentsInputs& in);

// The atomic weights of the Fe speciation factors, as the laboratory's
// formulas carry them: the sulfide sample type and the host's oxide form use
// Fe 55.847, S 32.066 and O 16; the host's sulfide form and every inclusion
// factor use Fe 55.88 and S 32 (and O 16).
inline constexpr const char* kFeWeight = "55.847";
inline constexpr const char* kSWeight = "32.066";
inline constexpr const char* kOWeight = "16";
inline constexpr const char* kFeWeightSulfideForm = "55.88";
inline constexpr const char* kSWeightSulfideForm = "32";

// The column of the Fe factor (EU, 151, unless the result columns reach it;
// then the first column after them).
long long feFactorColumn(const frame::RunGeometry& g);

}  // namespace peltrix::results
