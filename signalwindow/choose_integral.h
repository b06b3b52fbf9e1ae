// The signal selection window ChooseIntegral, the result window of a laser
// run: its controls and menus, its set-up per calculation type and sample type
// with the companion summary workbook, the six interval bars and the close
// question.
//
// The window is one instance for the program run, registered in the current
// ui::Application under the name "ChooseIntegral", so that the laser run
// driver's ShowResultWindow("ChooseIntegral") and the reopening show it. It is
// created (its set-up runs) the first time anything touches it.
#pragma once

#include <functional>
#include <string>

namespace peltrix::ui {
class Window;
}

namespace peltrix::signalwindow {

// Creates the window afresh in the current application (replacing an earlier
// one); the program calls it once at start-up, tests before each case.
void InstallSignalSelectionWindow();
// The window (installing it when that has not happened yet).
ui::Window& ChooseIntegral();

// The controls, menus and handlers (design time).
void DesignChooseIntegral(ui::Window& w);

// Public methods of the window.
void ChangeInter();
void UpdateIntegratingTimeLabel();
// The time (s) and reading of each interval bar, in the labels right of the bars.
void ShowBarPositions();
// "Multi-standards calibration": hides this window and shows the calibration window.
void ShowCalibrationFigure();
// Puts the readings removed by the peak filter back into the interval of
// the given kind (2 background, 3 signal) of analyses first..last.
void UnFilterPeak(int first, int last, int kind);
// Resets the check marks and captions of the sheet menus.
void InitialMenu();
// Back to the time-resolved view on "SignalSelection".
void ShowTRAFigure();
// The analysis sheets are gone: the interval bars, the integration time, the
// element display, the analysis list and its page bar and the loading of an
// analysis, which would act on them, are disabled (their tips say why).
void DisableControlsOfDeletedRawSheets();

// The windows and services of other parts of the program that this window's
// menus open or call. app/ sets those that the program has; a menu item whose
// entry point is not set stays disabled (the window's README lists them).
// Saving and the help box come through frame::programHooks().
struct SignalWindowLinks {
  std::function<void()> showIsotopeSettings;         // "Isotope ratio setting": IsotopeCorCal
  std::function<void()> showUncertaintySettings;     // "Setting uncertainty": UncertaintySetting
  std::function<void()> showCommonPbCorrection;      // "Common Pb correction": CommonPbCorr
  std::function<void()> showInclusionWindow;         // "Calculate inclusion/host ratio": Inclusion
  std::function<void()> showIsotopeRatioParameters;  // "Parameter" of isotope-ratio runs
  std::function<void()> showUPbParameters;           // "Parameter" of U-Th-Pb runs
  std::function<void()> showReportWindow;            // "Export report": OutputReport
  std::function<void()> exportSignalIntensity;       // "Export intensity"
  std::function<void()> exportREEPatterns;           // "Export REE patterns"
  std::function<void()> showSinglePulseExport;       // "Export single pulse data": ExportSPData
  // Before a laser report: the calibration-mode notice, whose answer goes to
  // ISCheckAnswer (6: the analyst wants to set the internal-standard element).
  std::function<void()> showCalibrationModeNotice;
};
SignalWindowLinks& signalWindowLinks();

// The companion summary workbook's formulas for a calculation workbook name
// (the pieces joined as the window writes them).
std::string CompanionMirrorFormula(const std::string& workbookName);
std::string CompanionActiveFlagFormula(const std::string& workbookName);

}  // namespace peltrix::signalwindow
