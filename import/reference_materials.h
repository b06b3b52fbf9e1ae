// The reference-material and parameter tables of "R.V.": element properties,
// normalising sets, the reference materials of the run's technique and the
// isotope reference table of the calculation type.
#pragma once

namespace peltrix::import {

// Fills "R.V." of the calculation workbook, ParameterFileTable, RefMaterialNum
// and RefMaterialTable. Every table is checked first: a missing, empty, cut or
// malformed one (a value that is not a number, a property key the run looks up
// missing) stops the run with a message naming the file and the line
// (StopRunForParameterFile) before anything is placed.
void LoadReferenceMaterials();

}  // namespace peltrix::import
