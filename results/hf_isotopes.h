// εHf(0), εHf(t), the depleted-mantle model ages TDM1 and TDM2 and fLu/Hf of an
// Hf run on the "Report" sheet, with the evolution lines of the εHf(t)-age chart
// and the mirror row of the active analysis.
#pragma once

#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::results {

// Writes the columns into `report`; "Calculation" (where the workbook has it)
// mirrors the active analysis' column Q in a column of its own.
void AddHfIsotopeColumns(sheet::Sheet& report, sheet::Sheet* calculation, const frame::RunGeometry& g);

}  // namespace peltrix::results
