// The concordia block of "R.V." in U-Th-Pb runs: the Wetherill concordia on a
// fixed age grid cut beyond the data, the age ticks, the error cross and the
// error ellipse of the active analysis and its normalised element pattern.
#pragma once

#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

// Writes the block into "R.V." of `book` (nothing without that sheet).
void BuildConcordiaCurve(sheet::Workbook& book, const frame::RunGeometry& g);

}  // namespace peltrix::results
