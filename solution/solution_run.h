// The driver's own steps of a solution run: the list of mixed standards, the
// formulas of "Calculation" that normalise to the internal standard and give
// each channel mode its value, and the dilution check. The driver itself,
// CalculateSolutionData, runs every step of the road in order
// (solution/run_bridge.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/talk.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::solution {

// The laboratory's list of mixed standards (PersonalizedSetting/MixedMultiEleSTD.txt):
// line 1 as it stands (the number of names) and the names.
struct MixedStandardList {
  std::string countLine;
  std::vector<std::string> names;
};
// Reads the list from `file`; a list that is missing, unreadable or malformed
// stops the run with a message (titled `title`) that says what is wrong.
MixedStandardList ReadMixedStandardList(const std::filesystem::path& file, const std::string& title, Talk& talk);

struct SolutionFormulaInputs {
  long long analyses = 0;        // N
  long long channels = 0;        // n
  long long blockOffset = 0;     // the rows of one block of "Calculation", N + 4
  long long correctedRow = 0;    // the first row of the drift-corrected block
  long long mixedStandardFitRow = 0;  // the row of the mixed-standard fit (channel mode "OxideCorCon")
};
// The copy block, internal standard, normalised rates and channel modes of "Calculation" `calc`.
void WriteSolutionFormulas(sheet::Sheet& calc, const SolutionFormulaInputs& in);

struct DilutionInputs {
  bool exportHasFactors = false;  // the make's export carries a dilution factor per analysis
  long long analyses = 0;         // N
  long long blockOffset = 0;      // the rows of one block of "Calculation", N + 4
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  std::string programTitle;       // the program's own title, of the stop
};
// Stops the run at the first analysis of `calc` without a positive dilution factor.
void CheckDilutionFactors(sheet::Sheet& calc, const DilutionInputs& in);

// Texts of the driver.
inline constexpr const char* kDilutionMessage = "Please confirm that the dilution factor was included in the datafile!";
std::string dilutionMissingMessage(long long analysis, const std::string& name);
std::string mixedStandardListMessage(const std::filesystem::path& file, const std::string& problem);
std::string noCalibrationWindowMessage();

}  // namespace peltrix::solution
