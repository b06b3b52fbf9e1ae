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

#include <optional>
#include <string>
#include <vector>

#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// Where the choices are written: the run's workbook ("Calibration" and
// "Calculation"), its geometry, its blank points and its kind.
struct ChoiceSheets {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry geometry;
  int blanks = 0;                  // the blank points below the standard rows
  bool elementContentRun = false;  // a laser element-content run
  long long qcCount = 0;           // the analyses of the QC standard
};

// ---------------------------------------------------------------- modes

enum class CalibrationMode {
  Unchanged,        // slope and intercept stay as they are
  Typed,            // the analyst's slope and intercept, as constants
  SimpleLinearFit,  // least-squares line through the pairs in use
  NoCalibration,    // slope 1, intercept 0
  ContentWeighted,  // the content-weighted average slope, as the sheet is built
};

// The slope and intercept of the mode Typed: numbers, written as they are
// (none: the cell is emptied).
struct TypedFit {
  std::optional<double> slope;
  std::optional<double> intercept;
};

// Writes the slope and intercept cells of the element in column col. With
// NoCalibration and allElements, every element column gets slope 1 and
// intercept 0.
void ApplyCalibrationMode(const ChoiceSheets& at, CalibrationMode mode, long long col, const TypedFit& typed = {}, bool allElements = false);

// The formula texts of a column: the least-squares slope and intercept, and
// the content-weighted slope and intercept.
std::string SimpleFitSlopeFormula(const ChoiceSheets& at, long long col);
std::string SimpleFitInterceptFormula(const ChoiceSheets& at, long long col);
std::string ContentWeightedSlopeFormula(const ChoiceSheets& at, long long col);
std::string ContentWeightedInterceptFormula(const ChoiceSheets& at, long long col);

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
void ApplyStandardAction(const ChoiceSheets& at, StandardAction action, long long col, long long stdIndex, const std::string& material,
                         bool allElements);

// The use-flag row of the stdIndex-th standard analysis.
long long UseFlagRow(const ChoiceSheets& at, long long stdIndex);
// The flag that keeps a standard row in use: its running number (column A)
// followed by its reference material (column C); "" for a row without them.
std::string UseFlagText(const ChoiceSheets& at, long long row);

// ---------------------------------------------------------------- time drift

// Switches the element's drift correction on (empty flag) or off ("NoQC").
void SetTimeDriftCorrection(const ChoiceSheets& at, long long col, bool on);
bool TimeDriftCorrectionOn(const ChoiceSheets& at, long long col);
// Every element's drift correction on or off at once.
void SetTimeDriftCorrectionForAll(const ChoiceSheets& at, bool on);

// An element whose QC analyses (those with a count rate of it) span less than
// kShortQCSpanShare of the session along the drift's axis, its time or its
// analysis numbers, with more than kAnalysesBeyondQCs analyses beyond them on
// one side (calibration/drift_notices.h): the analyses
// beyond them take the factor of the nearest QC, their drift there is not
// corrected. first and last are analysis numbers.
struct ShortDriftSpan {
  long long col = 0;
  long long first = 0, last = 0;
  double share = 0;  // of the session, along the drift's axis
  bool alongTime = false;  // the axis the acquisition times (else the analysis numbers)
};
// The elements of an element-content laser run whose drift correction is on
// and whose QC analyses span so little; empty in other runs and where fewer
// than two QCs stand.
std::vector<ShortDriftSpan> ShortDriftSpans(const ChoiceSheets& at);

// ---------------------------------------------------------------- matrix sum

// Whether the element has its matrix factor ("Calibration" row 1).
bool IsotopeInCalibration(const ChoiceSheets& at, long long col);
// Empties the element's matrix factor: it leaves the calibration and the sum.
void RemoveIsotopeFromCalibration(const ChoiceSheets& at, long long col);
// Writes the matrix-factor lookup of the element again.
void RestoreIsotopeToCalibration(const ChoiceSheets& at, long long col);
std::string MatrixFactorFormula(long long col);

}  // namespace peltrix::calibration
