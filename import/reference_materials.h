// The reference tables of a run ("R.V."): the element properties, the
// normalising values, the reference materials and, for isotope runs, the
// isotope reference table, checked and imported from `CommonParameters`; the
// run's reference materials read from them.
#pragma once

#include <string>
#include <vector>

#include "common/main_window_options.h"
#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::import {

// What the reference tables take: the analyst's choices of the main setting
// window, the calculation type, the isotope table of the run's system (its
// file name without ".csv", empty for none), the run's isotope system, the
// isotope standard chosen ("Isotope QC"), the laboratory's isotope standards
// (`PersonalizedSetting/IsotopeStandard.txt`), the program folder and the
// title and talk of the run's messages.
struct ReferenceMaterialsInputs {
  MainWindowOptions options;
  peltrix::ProDataType proDataType = ProDataType::None;
  std::string isotopeRatioFile;
  peltrix::IsotopeSystem isotopeSystem = IsotopeSystem::None;
  std::string isotopeQC;
  std::vector<std::string> isotopeStandards;
  ProgramFolder programFolder;  // the tables lie in its CommonParameters
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// The table files and the cell of "R.V." each is imported at.
std::vector<ParameterFileEntry> referenceTableFiles(const ReferenceMaterialsInputs& in);

// Checks every table (a missing or malformed one stops the run naming its
// file and line), imports them into "R.V." and returns the reference materials
// of the run's technique (kind, name, alternative name), in table order, then
// the isotope reference materials of the isotope table: a material of the
// isotope table (its "_Ref" line, of the run's system: U-Pb in a U-Pb run) that
// the laboratory's isotope standards name, or that is the isotope standard
// chosen, is one also where the reference-material table keeps it as an
// element reference material (a glass that calibrates an apatite's Pb/U): it
// then stands twice, once of each kind.
// Without the calculation workbook the tables are checked, then the step fails.
std::vector<RefMaterialEntry> loadReferenceMaterials(sheet::Workbook* book, const ReferenceMaterialsInputs& in,
                                                     const std::vector<ParameterFileEntry>& files);

}  // namespace peltrix::import
