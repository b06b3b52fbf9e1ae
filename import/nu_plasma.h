// Nu Plasma exports brought into the common raw layout before the import:
// ".run" exports get the laboratory's channel labels, Hf ".csv" exports get
// labels from the masses of their header row; each converted file is saved
// beside the export as "Re" & analysis name and the analysis takes that name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/laser_import.h"

namespace peltrix {

inline constexpr std::string_view kNuPlasmaMarker = "Edited by Peltrix";
// The closing line under the cycles of a whole ".run" export ("Run complete",
// then "End of data"); in the converted copy it stands in the second field.
inline constexpr std::string_view kNuPlasmaEndLine = "End of data";

// The export of an analysis: <name><ext> when it exists, else the first file
// (in name order) of the folder whose name begins with the name and ends with
// the extension. Empty when there is none.
std::filesystem::path findNuPlasmaExport(const std::filesystem::path& folder, std::string_view name,
                                         std::string_view ext);

// The label of one Hf header cell: its last six characters read as a number,
// rounded to a whole mass, looked up in the collectors' masses ("176Hf"); "" when
// no mass matches or the characters are no number.
// The masses of the collectors of the Hf ".csv" exports and their elements.
using NuPlasmaMasses = std::vector<std::pair<int, std::string>>;
const NuPlasmaMasses& hfCollectorMasses();
std::string nuPlasmaMassLabel(const Variant& headerCell, const NuPlasmaMasses& masses);

// The conversions on the table of one export (in place).
void convertRunExport(ValueGrid& g, const std::vector<std::string>& labelLines);  // ".run": labels from the list
// Hf ".csv": cycleRow 0 = not found yet; the column labels read from the first export.
void convertHfCsvExport(ValueGrid& g, int& cycleRow, std::vector<std::string>& columnLabels,
                        const NuPlasmaMasses& masses);

// What the conversion takes: the make and export extension, the raw-data
// folder, the analyses' names (in list order), the calculation type, the
// column labels of a conversion before (empty for none) and the title of its
// messages.
struct NuPlasmaInputs {
  InstrumentMake make;
  std::string rawDataExt;
  std::filesystem::path rawFolder;
  std::vector<std::string> analyses;
  peltrix::ProDataType proDataType = ProDataType::None;
  std::vector<std::string> columnLabels;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  ProgramFolder programFolder;  // the label lists of the exports lie in it
};
// The analyses' names after the conversion (a converted export is saved as
// "Re<name>"), the label lines of the ".run" exports, the collectors' masses
// and the column labels of the Hf ".csv" exports.
struct NuPlasmaResult {
  std::vector<std::string> names;
  std::optional<std::vector<std::string>> labelLines;
  std::optional<NuPlasmaMasses> masses;
  std::vector<std::string> columnLabels;
};
// Converts the Nu Plasma exports of the batch (".run", Hf ".csv") into files
// the import reads; other makes only set the progress. A batch it cannot
// convert ends the run with a message.
NuPlasmaResult formatNuPlasmaData(const NuPlasmaInputs& in);


}  // namespace peltrix
