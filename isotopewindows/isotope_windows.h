// The isotope windows of a laser isotope-ratio or U-Th-Pb run, opened from the
// signal selection window: the isotope settings window IsotopeCorCal (the
// isotope QC or external standard and its analyses, the calibration flags, the
// fractionation-factor and interference methods), the common-Pb correction
// CommonPbCorr, the uncertainty settings UncertaintySetting, and the two
// parameter windows ParameterIsotopeRatio and CorrParameterInfoUPb.
//
// Each window is one instance for the program run, registered in the current
// ui::Application under its name and created the first time anything touches
// it. All their state lives in the run state and in cells of the calculation
// workbook, so a reopened result shows the same settings.
#pragma once

#include "common/variant.h"

namespace peltrix::ui {
class Window;
}

namespace peltrix::isotopewindows {

// Creates the five windows afresh in the current application (replacing
// earlier ones); the program calls it once at start-up, tests before each case.
void InstallIsotopeWindows();

ui::Window& IsotopeCorCal();
ui::Window& CommonPbCorr();
ui::Window& UncertaintySetting();
ui::Window& ParameterIsotopeRatio();
ui::Window& CorrParameterInfoUPb();

// Shows a window modeless (its first showing loads it). The signal selection
// window checks its menu "Isotope ratio setting" after showing IsotopeCorCal:
// the check mark arms the settings window's handlers.
void ShowIsotopeCorCal();
void ShowCommonPbCorr();
void ShowUncertaintySetting();
// "Parameter": ParameterIsotopeRatio in isotope-ratio runs, CorrParameterInfoUPb
// in U-Th-Pb runs.
void ShowParameterWindow();

// Public methods of IsotopeCorCal.
// The fractionation factors of the standard and of the current analysis in the
// window (while the settings window is armed) and, in isotope-ratio runs, the
// current analysis' calibrated ratio in the signal selection window.
void ChangeFractionationFactor();
// Writes the state of the two calibration boxes into the workbook.
void ExternalCalibrationTimedriftCorrection();
// Recomputes the interfering element's values from its reference material.
void InterferenceCorrectionCR();
// Restores the standard list position and the method options from the workbook.
void LoadingFractionationFactors();

// The common-Pb window follows the current analysis: corrected or not, and the
// model age of its sheet (empty: leave the age box).
void ShowCommonPbState(bool corrected, const Variant& modelAge);
// The analysis sheets were deleted: the correction can no longer act.
void RawDataSheetsDeleted();

// UncertaintySetting.SettingSigma: the sigma level of every reported uncertainty.
void SettingSigma(int level);

}  // namespace peltrix::isotopewindows
