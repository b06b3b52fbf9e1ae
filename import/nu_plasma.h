// Nu Plasma exports brought into the common raw layout before the import:
// ".run" exports get the laboratory's channel labels, Hf ".csv" exports get
// labels from the masses of their header row; each converted file is saved
// beside the export as "Re" & analysis name and the analysis takes that name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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
// rounded to a whole mass, looked up in NuPlasmaMassTable ("176Hf"); "" when
// no mass matches or the characters are no number.
std::string nuPlasmaMassLabel(const Variant& headerCell);

// The conversions on the table of one export (in place).
void convertRunExport(ValueGrid& g);                 // ".run": labels from NuPlasmaLabelLines
void convertHfCsvExport(ValueGrid& g, int& cycleRow);  // Hf ".csv": cycleRow 0 = not found yet

// Converts every export of the run when the make is "Nu Plasma" and the
// format ".run" or ".csv"; sets the progress text in every laser run.
void FormatNuPlasmaData();

}  // namespace peltrix
