// The analyst's calibration choices for one element, as the cells of the
// "Calibration" and "Calculation" sheets that hold them: how the element's
// slope and intercept are obtained (the calibration mode), which standard
// analyses take part in its fit (the use flags), whether its signal is
// corrected for time drift, and whether it takes part in the matrix sum.
//
// Every choice is a formula, a constant or a flag; the spreadsheet then
// recomputes the element's contents without any further call. Elements are
// named by their sheet column (5 for the first isotope column E).
#pragma once

#include <string>
#include <vector>

#include "common/variant.h"

namespace peltrix::calibration {

// ---------------------------------------------------------------- modes

enum class CalibrationMode {
  Unchanged,        // slope and intercept stay as they are
  Typed,            // the analyst's slope and intercept, as constants
  SimpleLinearFit,  // least-squares line through the pairs in use
  NoCalibration,    // slope 1, intercept 0
  ContentWeighted,  // the content-weighted average slope, as the sheet is built
};

// The slope and intercept of the mode Typed: numbers, written as they are.
struct TypedFit {
  Variant slope;
  Variant intercept;
};

// Writes the slope and intercept cells of the element in column col. With
// NoCalibration and allElements, every element column gets slope 1 and
// intercept 0.
void ApplyCalibrationMode(CalibrationMode mode, long long col, const TypedFit& typed = {}, bool allElements = false);

// The formula texts of a column: the least-squares slope and intercept, and
// the content-weighted slope and intercept.
std::string SimpleFitSlopeFormula(long long col);
std::string SimpleFitInterceptFormula(long long col);
std::string ContentWeightedSlopeFormula(long long col);
std::string ContentWeightedInterceptFormula(long long col);

// ---------------------------------------------------------------- standards in use

enum class StandardAction {
  None,
  RemoveFromElement,      // the chosen analysis leaves the element's fit
  AddToElement,           // the chosen analysis rejoins the element's fit
  RemoveFromAllElements,  // the chosen analysis leaves every element's fit
  AddAllToElement,        // every analysis rejoins the element's fit
  RemoveMaterial,         // every analysis of the chosen reference material leaves the fit
  RecoverAll,             // every analysis rejoins every element's fit
};

// Applies a standards action. stdIndex is the 1-based position of the chosen
// standard analysis among the standard rows of "Calibration" (the Blank first
// in laser runs); material is its reference material's name; allElements
// widens RemoveMaterial to every element.
void ApplyStandardAction(StandardAction action, long long col, long long stdIndex, const std::string& material,
                         bool allElements);

// The use-flag row of the stdIndex-th standard analysis.
long long UseFlagRow(long long stdIndex);
// The flag that keeps a standard row in use: its running number (column A)
// followed by its reference material (column C); "" for a row without them.
std::string UseFlagText(long long row);

// ---------------------------------------------------------------- time drift

// Switches the element's drift correction on (empty flag) or off ("NoQC").
void SetTimeDriftCorrection(long long col, bool on);
bool TimeDriftCorrectionOn(long long col);
// Every element's drift correction on or off at once.
void SetTimeDriftCorrectionForAll(bool on);

// An element whose drift correction extrapolates: its QC analyses (those with
// a count rate of it) span less than a quarter of the session, so its line
// through them reaches far beyond them. first and last are analysis numbers.
struct ShortDriftSpan {
  long long col = 0;
  long long first = 0, last = 0;
};
// The elements of an element-content laser run whose drift correction is on
// and extrapolates so; empty in other runs and where fewer than two QCs stand.
std::vector<ShortDriftSpan> ShortDriftSpans();

// ---------------------------------------------------------------- matrix sum

// Whether the element has its matrix factor ("Calibration" row 1).
bool IsotopeInCalibration(long long col);
// Empties the element's matrix factor: it leaves the calibration and the sum.
void RemoveIsotopeFromCalibration(long long col);
// Writes the matrix-factor lookup of the element again.
void RestoreIsotopeToCalibration(long long col);
std::string MatrixFactorFormula(long long col);

}  // namespace peltrix::calibration
