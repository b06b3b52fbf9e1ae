// Element contents of an isotope-ratio or U-Th-Pb run that has no element
// reference material: they cannot be calibrated, so their columns stay empty
// (not a division error in every cell) and the analyst is told once.
#pragma once

#include <string>

#include "common/talk.h"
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
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// Empties the content columns of "ElementSummary" (the raw contents with their
// factors, and the result blocks of contents, uncertainties and detection
// limits) and says so, when the run has no element reference material.
void LeaveUncalibratedContentsEmpty(sheet::Workbook& book, const UncalibratedContents& in);

}  // namespace peltrix::results
