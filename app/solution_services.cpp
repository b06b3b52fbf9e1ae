#include "app/solution_services.h"

#include "app/laser_run.h"
#include "charts/run_bridge.h"
#include "frame/program_hooks.h"
#include "shell/main_setting.h"
#include "solution/run_bridge.h"
#include "solutionwindow/setting_isfig.h"

namespace peltrix::app {

void InstallSolutionServices() {
  shell::runDrivers().RunSolutionCalculation = [] { solution::CalculateSolutionData(); };
  solution::calibrationWindowHook() = [] { ShowResultWindow("CaliFigure"); };
  solution::SolutionChartSteps& steps = solution::solutionChartSteps();
  steps.WriteNormalizedDataForFigures = [] { charts::WriteNormalizedDataForFigures(); };
  steps.DrawREEAndSpiderDiagrams = [] { charts::DrawREEAndSpiderDiagrams(); };
  steps.DrawContentCalibrationPlot = [] { charts::DrawContentCalibrationPlot(); };
  solutionwindow::InstallSettingISFig();
  frame::programHooks().showSolutionSettings = [] { solutionwindow::ShowSettingISFig(); };
}

}  // namespace peltrix::app
