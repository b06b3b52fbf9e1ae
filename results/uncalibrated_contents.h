// Element contents of an isotope-ratio or U-Th-Pb run that has no element
// reference material: they cannot be calibrated, so their columns stay empty
// (not a division error in every cell) and the analyst is told once.
#pragma once

namespace peltrix::results {

// True when the run's standards bookkeeping found no element reference
// material (the blank is the only element standard).
bool HasNoElementReferenceMaterial();
// Empties the content columns of "ElementSummary" (the raw contents with their
// factors, and the result blocks of contents, uncertainties and detection
// limits) and says so, when the run has no element reference material.
void LeaveUncalibratedContentsEmpty();

}  // namespace peltrix::results
