// The switch from the signal selection window to the calibration window (menu
// "Multi-standards calibration"). The calibration window is shown through the
// program's hook; its menu "TRA signal selection" comes back the same way.
#include "calibration/run_bridge.h"
#include "calibration/calibration_figure.h"
#include "common/run_state.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/failure.h"
#include "ui/model.h"

namespace peltrix::signalwindow {

void ShowCalibrationFigure() {
  ui::Window& w = ChooseIntegral();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  w.menu("ShowCaliFigure").setChecked(true);
  view.screenUpdating = false;
  // Without the run's workbook there is no figure to show.
  if (run().ExcelBook != nullptr) {
    sheet::Sheet& figure = calibration::EnsureCalibrationFigureSheet();
    figure.setVisibility(sheet::Visibility::Visible);
    view.activeSheet = figure.name();
  }
  if (sheet::Sheet* selection = navigation::findCalculationSheet("SignalSelection"))
    selection->setVisibility(sheet::Visibility::VeryHidden);
  view.activeWindowState = -4137;
  w.hide();
  if (frame::programHooks().showCalibrationWindow) frame::programHooks().showCalibrationWindow();
  view.screenUpdating = true;
}

void attachCalibrationSwitch(ui::Window& w) {
  w.menu("ShowCaliFigure").on([] { ShowCalibrationFigure(); });
}

}  // namespace peltrix::signalwindow
