// Element contents of an isotope-ratio or U-Th-Pb run that has no element
// reference material: they cannot be calibrated, so their columns stay empty
// (not a division error in every cell) under a heading that says why, in
// every such run; a notice only where the analyst asks for contents
// (results/run_bridge.h, ContentsWithoutBasisNote).
#pragma once

#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::results {

// What the emptying needs: whether the run has an element reference material
// (the blank alone is none), the run's geometry and kind.
struct UncalibratedContents {
  bool noElementReferenceMaterial = false;
  frame::RunGeometry geometry;
  bool ageRun = false;  // a U-Th-Pb run: its uncertainties and detection limits too
};

// Empties the content columns of "ElementSummary" (the raw contents with their
// factors, and the result blocks of contents, uncertainties and detection
// limits) and gives the reason to its basis cell, which their heading shows,
// when the run has no element reference material.
void LeaveUncalibratedContentsEmpty(sheet::Workbook& book, const UncalibratedContents& in);

}  // namespace peltrix::results
