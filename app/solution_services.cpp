#include "app/solution_services.h"

#include "app/laser_run.h"
#include "charts/run_bridge.h"
#include "frame/program_hooks.h"
#include "shell/main_setting.h"
#include "solution/run_bridge.h"
#include "solutionwindow/setting_isfig.h"

namespace peltrix::app {

namespace {

// The result charts and the calibration window of the solution road.
solution::SolutionProgram solutionProgram() {
  solution::SolutionProgram program;
  program.charts.WriteNormalizedDataForFigures = [] { charts::WriteNormalizedDataForFigures(); };
  program.charts.DrawREEAndSpiderDiagrams = [] { charts::DrawREEAndSpiderDiagrams(); };
  program.charts.DrawContentCalibrationPlot = [] { charts::DrawContentCalibrationPlot(); };
  program.showCalibrationWindow = [] { ShowResultWindow("CaliFigure"); };
  return program;
}

}  // namespace

void InstallSolutionServices() {
  shell::runDrivers().RunSolutionCalculation = [] {
    solution::CalculateSolutionData(solution::solutionRunSteps(solutionProgram()));
  };
  solutionwindow::InstallSettingISFig();
  frame::programHooks().showSolutionSettings = [] { solutionwindow::ShowSettingISFig(); };
}

}  // namespace peltrix::app
