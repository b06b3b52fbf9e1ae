// Unification of a solution run's export: the batch result table of the chosen
// instrument make is pasted at A1 of "Calculation" and rearranged into the
// solution analysis rows (channel labels in row 1 from column E, the value
// kind in row 3, analysis j in row j + 3 with ordinal, name, sample name and
// dilution factor in A to D and the channel values from column E; an Agilent
// export adds its count rates from column IsotopeNum + 7). The counts of the
// run (AnalysisNum, IsotopeNum, DataColNum) are set from that table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"

namespace peltrix::sheet {
class Application;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix {

namespace import {

// What the unification takes of the run: the spreadsheet application, the
// calculation workbook (its "Calculation" and "Information"), the export's
// folder and file name, the file prefix of the analyses' identifiers
// (Agilent), the make, whether the oxide correction is on, and the title of
// the messages.
struct SolutionExportInputs {
  sheet::Application* app = nullptr;
  sheet::Workbook* book = nullptr;
  std::string rawFolder;
  std::string fileName;
  std::string filePrefix;
  InstrumentMake make;
  bool oxideCorrection = false;
  std::string messageTitle;
  std::string programTitle;  // the program's own title, of the stop for a make without a solution export
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  ProgramFolder programFolder;  // its CountRateLimit.txt bounds an Agilent export's count rates
};
// What it sets of the run: the analyses and channels of the unified table,
// the internal standard an Agilent export names, and whether the oxide
// correction goes off (an export without count rates: of every make but
// Agilent, or an Agilent export without them).
struct SolutionExportResult {
  int analyses = 0;
  int channels = 0;
  std::optional<std::string> internalStandard;
  bool oxideCorrectionOff = false;
  // The sample names of the analyses the instrument software calibrated the
  // export's concentrations on (an Agilent export's type "CalStd"), each once.
  std::vector<std::string> instrumentCalibrationStandards;
};
// The unification of the export (UnifySolutionData below).
SolutionExportResult unifySolutionExport(const SolutionExportInputs& in);

}  // namespace import

// Opens the export RawDataFolder/SelectedFileName, pastes its active sheet at
// A1 of "Calculation" and hands it to the unifier of InstrumentMake. A make
// without a unifier stops the run with unsupportedMakeMessage() (program's
// title). An export that cannot be opened passes its failure to the caller;
// an empty export, or one in which no analysis or no channel is found, stops
// the run with a message that names the file.
// The run record's entry point (import/run_bridge.cpp): reads the inputs from
// the record and writes back what the unification sets, DataColNum the
// channels and the ratio columns.
void UnifySolutionData();

// Messages of the unification.
inline constexpr std::string_view kUnsupportedMakeMessage =
    "The data is not for TRACE ELEMENT analysis. Please check if you selected a CORRECT instrument!";
// A Thermo X Series II export whose labels, cut at their first space, name
// analyses of different labels alike: (label, the name it is cut to).
std::string thermoNamesCutMessage(std::string_view fileName,
                                  const std::vector<std::pair<std::string, std::string>>& cut);
std::string emptyExportMessage(std::string_view fileName);
std::string noAnalysisMessage(std::string_view fileName);
std::string noChannelMessage(std::string_view fileName);
std::string agilentNoIdentifierMessage(std::string_view fileName, std::string_view prefix);
std::string oxideCorrectionOffMessage(std::string_view fileName);
// What a stop adds where the export's layout is that of other makes (`readers`,
// "Thermo X Series II", "Elan or POEMS3") than the one chosen.
std::string wrongMakeNote(std::string_view make, std::string_view readers);
std::string tooManyAnalysesMessage(std::string_view fileName);
std::string varianBlockMessage(std::string_view fileName);
std::string exportCutShortMessage(std::string_view fileName, std::string_view what);

}  // namespace peltrix
