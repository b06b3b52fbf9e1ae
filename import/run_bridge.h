// The import's stage between the run record and its steps: each entry point
// reads the record into the typed inputs of a step (import/*.h), calls the
// step and writes its result back into the record. The only file of import/
// that reaches the record; the run drivers and the windows call these.
#pragma once

#include "import/material_names.h"

namespace peltrix {

// Reads the analysis list (RawDataFolder/SelectedFileName) into AnalysisTable
// and AnalysisNum; a failure shows its warning and withdraws the run.
void LoadAnalysisList();

// Imports every analysis of AnalysisTable into its own sheet of the
// calculation workbook, writes the analysis rows of "Information", the run name
// and the longest reading count; the run's tables keep the analyses with data.
void LoadAnalyses();

}  // namespace peltrix

namespace peltrix::import {

// The matcher of the run's reference materials (RefMaterialTable and the aliases file).
MaterialMatcher runMaterials();

}  // namespace peltrix::import
