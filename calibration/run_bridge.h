// The calibration steps as the run drivers and the windows call them: each
// reads the run record into its step's inputs, runs the step on the run's
// workbook and stores its result back in the record. The only file of
// calibration/ that reaches the run record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_figure.h"
#include "calibration/element_choices.h"
#include "calibration/external_calibration.h"
#include "calibration/raw_sheets.h"
#include "calibration/standard_checks.h"
#include "calibration/standard_results.h"
#include "calibration/strategy_cells.h"
#include "calibration/strategy_choices.h"
#include "calibration/time_drift.h"

namespace peltrix::calibration {

// The drift step's inputs as the run record holds them.
DriftInputs driftInputs();
// The drift correction of the run; in isotope-ratio and U-Th-Pb runs
// `calibrateRatios` follows it, the run's calibration of its ratios on the
// isotope standard (a step of isotopes/, above this folder: none leaves them
// as the drift step left them); in drift-only runs "Report" mirrors the
// corrected block.
void CorrectTimeDrift(const std::function<void()>& calibrateRatios = {});
// At the save of the run's result: the drift notes that still hold once the
// analyst's choices stand, told through the run's talk (SettleDriftNotes).
void SettleDriftNotes();

// ---- external calibration
// The element reference materials of the run with their analyses.
std::vector<CalibrationStandard> calibrationStandards();
// Lays out the rows of the calibration blocks, writes "Calibration" and checks the standards.
void MakeExternalCalibration();
// The check of the standards alone (once "Calibration" stands).
void CheckStandardsOfEachElement();
// The element columns that no standard gave a signal for in this run.
const std::vector<int>& uncalibratedChannels();
// The mirror column of the chart of "Calibration" in this run.
long long chartMirrorColumn();
// The results of the standards of a solution run for the current element.
std::vector<StandardResult> CollectStandardResults();

// ---- the analyst's choices of an element (element_choices.h), on the run's workbook
ChoiceSheets choiceSheets();
void ApplyCalibrationMode(CalibrationMode mode, long long col, const TypedFit& typed = {}, bool allElements = false);
std::string SimpleFitSlopeFormula(long long col);
std::string SimpleFitInterceptFormula(long long col);
std::string ContentWeightedSlopeFormula(long long col);
std::string ContentWeightedInterceptFormula(long long col);
void ApplyStandardAction(StandardAction action, long long col, long long stdIndex, const std::string& material, bool allElements);
long long UseFlagRow(long long stdIndex);
std::string UseFlagText(long long row);
void SetTimeDriftCorrection(long long col, bool on);
bool TimeDriftCorrectionOn(long long col);
void SetTimeDriftCorrectionForAll(bool on);
std::vector<ShortDriftSpan> ShortDriftSpans();
bool IsotopeInCalibration(long long col);
void RemoveIsotopeFromCalibration(long long col);
void RestoreIsotopeToCalibration(long long col);

// ---- the strategy cells (strategy_cells.h), mirrored into the run record
void setCalibrationStrategy(peltrix::CalibrationStrategy strategy, const std::string& elementLabel, int elementIndex);
void loadCalibrationStrategy();

// ---- the internal-standard contents and the matrix (strategy_choices.h), on the run's workbook
void WriteInternalStandardContents(int index, const std::string& elementLabel, const std::string& sampleType,
                                   bool keepTyped);
int TypedInternalStandardContents();
std::vector<int> AnalysesWithoutInternalStandardContent();
void WriteInternalStandardCount();
std::optional<double> InternalStandardCount();
void SetSampleMatrix(SampleMatrix m);

// ---- the raw-data sheets (raw_sheets.h) of the run's workbook; the deletion
// takes the run's counts of analyses and channels from their cells
std::vector<std::string> RawDataSheets();
std::vector<std::string> DeleteRawDataSheets();
bool RawDataSheetsDeleted();

// ---- the sheet "CaliFigure" (calibration_figure.h) of the run's workbook
sheet::Sheet& EnsureCalibrationFigureSheet();
void SetCalibrationFigureTitle(const std::string& elementLabel);

}  // namespace peltrix::calibration
