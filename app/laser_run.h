// The laser run driver CalculateLaserData and the connection of the run,
// saving and reopening services to the program's windows.
//
// The driver calls the steps of a laser run in a fixed order, from the
// "Information" sheet to the signal selection window. The order lives in one
// table, laserRunSteps(): a step whose procedure is not part of the program
// yet stands in the table without a procedure and is skipped (and listed by
// missingLaserRunSteps()), so adding it later is one line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace peltrix::ui {
class Window;
}

namespace peltrix::app {

struct LaserRunStep {
  std::string name;              // the procedure's name, also the failed-step name
  std::function<bool()> when;    // empty: always
  std::function<void()> call;    // empty: not part of the program yet
};

// The steps of a laser run in their order (tests may replace the calls).
std::vector<LaserRunStep>& laserRunSteps();
// Back to the program's own table.
void ResetLaserRunSteps();
// Names of the steps in the table that have no procedure yet.
std::vector<std::string> missingLaserRunSteps();

// Runs the steps whose condition holds. A failing step passes to the run
// command as ui::RunFailure naming the step; a stop of a step (the end of the
// program) passes unchanged.
void CalculateLaserData();

// The result windows of a run: "ChooseIntegral" (the signal selection window)
// or "CaliFigure" (the calibration window), shown modeless; on a desktop the
// workbook appears beside it.
ui::Window& ShowResultWindow(const std::string& name);

// Connects the run to the program's windows: the laser driver behind the run
// command, the window "ChangeCalibratedData" (reopening), the help box of the
// start-up window, the program's save action (script command "save"), the
// typing into the workbook window (script command "cell") and the hooks
// through which the result windows reach each other and the program.
// Called by the main program after InstallShellWindows.
void InstallRunServices();
// The services of the program that the signal selection window's menus call
// besides the result-window hooks (the calibration-mode notice); part of
// InstallRunServices.
void InstallSignalWindowLinks();

}  // namespace peltrix::app
