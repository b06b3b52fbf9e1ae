// The instrument makes whose solution unification reads an export, told by
// the export's layout alone: each make writes its own (an Agilent batch table
// with its column titles in row 2, a Thermo X Series II summary with the
// channel labels in row 1 from column B, Varian's block of channel rows per
// sample, Optimass' labels in row 2 from column D, the Elan and POEMS3 table
// already in the unified layout, labels in row 1 from column E).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::import {

// The makes, as the instrument list names them ("Agilent", "Thermo X Series II",
// "Varian", "Optimass", "Elan" and "POEMS3"), whose unification reads the table
// of `exported` whose top-left cell is A1 of that table (the export's used range
// pasted there, as the run pastes it); empty when the layout is none of them.
std::vector<std::string> solutionExportMakes(sheet::Sheet& exported);
// The same for an export file: its first visible sheet, opened as a solution run
// opens it. Throws sheet::FileError when the file cannot be read.
std::vector<std::string> solutionExportMakes(const std::filesystem::path& file);

// The makes for a message: "Thermo X Series II", "Elan or POEMS3".
std::string makesText(const std::vector<std::string>& makes);

}  // namespace peltrix::import
