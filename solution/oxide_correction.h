// The oxide and hydroxide interference correction of solution runs.
//
// The table OxideInterferenceCorrection.csv stands in "R.V." from row 201
// (OxideInterferenceBlock). The first step, OxideInterferenceCorrection, lays
// out in "Calculation" the isotopes that need correction and the measured
// interfering isotopes, five bands of oxide (MO+, mass + 16) and hydroxide
// (MOH+, mass + 17) count rates, the corrected count rates, the count rates
// normalised to the internal standard, the fit of the mixed multi-element
// standards' contents on them (MixedStandardFitBlock) and the production rates
// of "R.V." row 211. Everything is a formula: an edit of the gas flow, the
// CeO/Ce or the hydroxide production recalculates every corrected value. The
// second step, OxideInterferenceCorrection2, estimates on the calibration
// standards the excess of obtained over given Eu per unit of given Ba.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/talk.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::solution {

// Layout of the correction area for N analyses, n channels, NC correction
// columns and NI interfering columns.
struct OxideLayout {
  long long N = 0, n = 0, NC = 0, NI = 0;
  long long KC() const { return 2 * n + 9; }
  long long KI() const { return 2 * n + 10 + NC; }
  long long KIEnd() const { return 2 * n + 9 + NC + NI; }
  long long band(int k) const { return 2 * n + 10 + k + k * NC + NI; }
};

// The first row of the mixed-standard fit block for N analyses and S
// standards: 2N + 10, or below the drift-corrected block when the block would
// reach the time-drift rows (2S >= N + 6).
long long mixedStandardFitRow(long long N, long long S);
// The number of mixed standards of the table in "R.V." (C231).
long long mixedStandardCount(sheet::Sheet& rv);

// Checks the table in "R.V." before the run uses it; a malformed table stops
// the run with a message (titled `title`) that names the file (of the program
// folder), the line and the field.
struct OxideTableInputs {
  ProgramFolder programFolder;  // the table's file lies in it
  std::string title;            // the title of the run's messages
  Talk* talk = &noTalk();       // the run's messages, questions and end (common/talk.h)
};
void CheckOxideInterferenceTable(sheet::Sheet& rv, const OxideTableInputs& in);

struct OxideCorrectionInputs {
  long long analyses = 0;  // N
  long long channels = 0;  // n
  std::string internalStandard;  // the channel chosen as internal standard ("" for none)
  std::vector<std::string> mixedStandards;  // the names of the laboratory's list of mixed standards
  std::string title;  // the title of the run's messages
  std::string programTitle;  // the program's own title, of the notice of an internal standard not found
  ProgramFolder programFolder;  // the oxide interference table's file lies in it (named in messages)
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
struct OxideCorrectionResult {
  long long markedStandards = 0;  // the analyses marked "MEleSTD"
  // The entries of line 25 of the table (position, mass as text): the isotopes that may need correction.
  std::vector<std::pair<long long, std::string>> correctionIsotopes;
  std::string activeSheet;  // the sheet the workbook's window shows afterwards ("Calculation")
};
// Whether analysis `analysis` of the unified rows of "Calculation" (row
// analysis + 3) is one of the laboratory's mixed standards: its name and its
// sample name are both, letter for letter, a name of the list.
bool NamesMixedStandard(sheet::Sheet& calc, long long analysis, const std::vector<std::string>& mixedStandards);

// Whether the run's oxide correction was calibrated: an analysis of the
// `analyses` rows of "Calculation" is marked "MEleSTD" (without one the
// correction stopped, and no content can be oxide-corrected).
bool MixedStandardsMarked(sheet::Sheet& calc, long long analyses);

// The first step: the correction area of "Calculation" (of `book`, with "R.V."
// and "Information"); see above.
OxideCorrectionResult OxideInterferenceCorrection(sheet::Workbook& book, const OxideCorrectionInputs& in);

struct OxideProductionInputs {
  long long channels = 0;   // n
  long long standards = 0;  // M: the calibration-standard analyses
  long long obtainedDevRow = 0, givenDevRow = 0, slopeRow = 0;  // rows of "Calibration"
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  // The analyses the instrument software calibrated the export's
  // concentrations on (its "CalStd"), by sample name.
  std::vector<std::string> instrumentCalibrationStandards = {};
  std::string programTitle = {};  // the program's own title, of the notice of a skipped production
};
// The second step, on the sheet "Calibration".
void OxideInterferenceCorrection2(sheet::Sheet& cal, const OxideProductionInputs& in);

// Texts of the correction.
inline constexpr const char* kInternalStandardNotFound = "Internal standard is not found! Please choose it later.";
inline constexpr const char* kMixedStandardNotFound =
    "Mixed multi-element standard was not found. Oxide interfernce cannot be corrected!";
inline constexpr const char* kInterferingTitle = "同位素丰度校正后的干扰元素总计数";
std::string oxideTableFaultMessage(const ProgramFolder& folder, int line, int field, const std::string& what);
std::string missingProductionMessage(const ProgramFolder& folder, const std::string& elements, bool oxide,
                                     bool hydroxide);
std::string nothingToCorrectMessage(const ProgramFolder& folder);
std::string noInterferingIsotopeMessage(const ProgramFolder& folder);
std::string oxideProductionSkippedMessage(const std::string& reason);

}  // namespace peltrix::solution
