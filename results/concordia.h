// The concordia block of "R.V." in U-Th-Pb runs: the Wetherill concordia on a
// fixed age grid cut beyond the data, the age ticks, the error cross and the
// error ellipse of the active analysis and its normalised element pattern.
#pragma once

#include "frame/run_geometry.h"
#include "frame/summary_cells.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

// Writes the block into "R.V." of `book` (nothing without that sheet).
void BuildConcordiaCurve(sheet::Workbook& book, const frame::RunGeometry& g);

// Points the element pattern of the active analysis (R.V. O199:AB200) at the
// block of normalised data of "Report" in `rows` (its header row and the
// analyses below it): the block's writer calls it once the block stands
// below the results.
void PointActiveAnalysisPattern(sheet::Workbook& book, const frame::FigureDataRows& rows);

}  // namespace peltrix::results
