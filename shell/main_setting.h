// The main setting window PeltrixM: instrument, raw-data folder and file, list
// prefix, sample type, QC standards and the calculation type with its options.
// It fills its lists from the parameter list files, restores the last choices
// from the persisted settings, remembers new choices at once, and starts a run
// from its button "Calibration + Correction".
#pragma once

#include <functional>
#include <string>

#include "frame/isotope_init.h"

namespace peltrix::ui {
class Window;
}

namespace peltrix::shell {

// The two run drivers behind the button "Calibration + Correction". The run
// command checks the window, copies its choices into the run state, hides the
// window, creates the calculation workbook and calls the driver of the chosen
// road. A road whose driver is not set says so in a message, and the window
// stays open with nothing changed.
struct RunDrivers {
  std::function<void()> RunLaserCalculation;
  std::function<void()> RunSolutionCalculation;
};
RunDrivers& runDrivers();

ui::Window& PeltrixM();
// Attaches the window's design and its load handler.
void DefinePeltrixM(ui::Window& w);

// Public methods of the window.
void SetDataFile(const std::string& fileName);
frame::CalcTypeWindow& PeltrixMCalcType();  // what IstopeRatioInit reads and sets

// Copies the options and boxes that run steps read directly into
// mainWindowOptions() (the window does this after every choice).
void SyncMainWindowOptions();

}  // namespace peltrix::shell
