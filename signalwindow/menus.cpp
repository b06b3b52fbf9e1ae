// The menus of the signal selection window that hand the work to other parts
// of the program: saving, the report and the exports, the settings and
// parameter windows, the raw-signal flag and the help box. Each reaches its
// window or service through signalWindowLinks(); an item whose entry point the
// program does not have stays disabled.
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/isotope_init.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::signalwindow {

using navigation::calculationSheet;
using ui::Window;

namespace {

void call(const std::function<void()>& f) {
  if (f) f();
}

void showRawTRAClick(Window& w) {
  ui::MenuItem& menu = w.menu("ShowRawTRA");
  sheet::Sheet& ff = calculationSheet("ForFigure");
  if (menu.checked()) {
    ff.setValue(20, 1, Variant(""));
    menu.setChecked(false);
  } else {
    ff.setValue(20, 1, Variant(1));
    menu.setChecked(true);
  }
}

void saveCalDataClick() {
  // A failed save is reported by the save itself; the work stays open either way.
  if (frame::programHooks().saveWorkbook) frame::programHooks().saveWorkbook();
}

void exportReportClick() {
  RunState& r = run();
  SignalWindowLinks& links = signalWindowLinks();
  r.PreviousSheetName = frame::spreadsheetView().activeSheet;
  if (r.ProDataType == ProDataType::HfIsoRatio) {
    if (ui::msgBox("Have you inputed the ages for calculations of εHf(t)?", ui::MsgButtons::YesNo,
                   ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes) {
      selectSheet("Report");
      ui::msgBox("Please input(or copy/paste) the AGE in the column \"R\"!", ui::MsgButtons::CancelTryContinue,
                 ui::MsgIcon::None, r.MsgTitle);
      return;
    }
    call(links.showReportWindow);
    return;
  }
  // The decision rests on this click's answer alone, never on one given before.
  r.ISCheckAnswer = 0;
  call(links.showCalibrationModeNotice);
  if (r.ISCheckAnswer == 6) {
    ShowCalibrationFigure();
    return;
  }
  call(links.showReportWindow);
}

void isoRSettingClick(Window& w) {
  call(signalWindowLinks().showIsotopeSettings);
  w.menu("IsoRSetting").setChecked(true);
  call(navigation::navigationHooks().ChangeFractionationFactor);
}

void calculateIHRatioClick(Window& w) {
  ui::MenuItem& menu = w.menu("CalculateIHRatio");
  if (menu.checked()) {
    menu.setChecked(false);
    return;
  }
  menu.setChecked(true);
  call(signalWindowLinks().showInclusionWindow);
}

void parameterClick() {
  RunState& r = run();
  SignalWindowLinks& links = signalWindowLinks();
  if (frame::isotopeRatioType()) {
    if (r.InterfCorrText(1).name.empty()) {
      if (r.ProDataType == ProDataType::HfIsoRatio) frame::LoadLuYbHfInterference();
      else if (r.ProDataType == ProDataType::OsIsoRatio) frame::LoadReOsInterference();
    }
    call(links.showIsotopeRatioParameters);
  } else if (r.ProDataType == ProDataType::LaserIsotopeAge) {
    call(links.showUPbParameters);
  } else {
    ui::msgBox("Nothing!", ui::MsgButtons::OK);
  }
}

void enable(Window& w, const char* item, bool available) { w.menu(item).setEnabled(available); }

}  // namespace

SignalWindowLinks& signalWindowLinks() {
  static SignalWindowLinks links;
  return links;
}

namespace {
const ui::StartState signalWindowLinksAtStart(ui::Layer::Windows, [] { signalWindowLinks() = SignalWindowLinks{}; });
}  // namespace

void enableLinkedMenus(Window& w) {
  const RunState& r = run();
  const SignalWindowLinks& links = signalWindowLinks();
  enable(w, "IsoRSetting", static_cast<bool>(links.showIsotopeSettings));
  enable(w, "Settinguncertainty", static_cast<bool>(links.showUncertaintySettings));
  enable(w, "CommonPbCorrection", static_cast<bool>(links.showCommonPbCorrection));
  enable(w, "CalculateIHRatio", static_cast<bool>(links.showInclusionWindow));
  enable(w, "SaveCalData", static_cast<bool>(frame::programHooks().saveWorkbook));
  enable(w, "ExportReport", static_cast<bool>(links.showReportWindow) &&
                                (r.ProDataType == ProDataType::HfIsoRatio || static_cast<bool>(links.showCalibrationModeNotice)));
  enable(w, "ExportIntensity", static_cast<bool>(links.exportSignalIntensity));
  enable(w, "ExportREE", static_cast<bool>(links.exportREEPatterns));
  enable(w, "ExportSPD", static_cast<bool>(links.showSinglePulseExport));
  enable(w, "Help", static_cast<bool>(frame::programHooks().showHelp));
  // "Parameter" shows a window in the isotope-ratio and U-Th-Pb runs and a
  // message in the others.
  bool parameter = true;
  if (frame::isotopeRatioType()) parameter = static_cast<bool>(links.showIsotopeRatioParameters);
  else if (r.ProDataType == ProDataType::LaserIsotopeAge) parameter = static_cast<bool>(links.showUPbParameters);
  enable(w, "Information", parameter);
}

void attachMenuHandlers(Window& w) {
  w.menu("ShowRawTRA").on([&w] { showRawTRAClick(w); });
  w.menu("SaveCalData").on([] { saveCalDataClick(); });
  w.menu("ExportReport").on([] { exportReportClick(); });
  w.menu("ExportIntensity").on([] { call(signalWindowLinks().exportSignalIntensity); });
  w.menu("ExportREE").on([] { call(signalWindowLinks().exportREEPatterns); });
  w.menu("IsoRSetting").on([&w] { isoRSettingClick(w); });
  w.menu("Settinguncertainty").on([] { call(signalWindowLinks().showUncertaintySettings); });
  w.menu("CommonPbCorrection").on([] { call(signalWindowLinks().showCommonPbCorrection); });
  w.menu("CalculateIHRatio").on([&w] { calculateIHRatioClick(w); });
  w.menu("Information").on([] { parameterClick(); });
  w.menu("Help").on([] { call(frame::programHooks().showHelp); });
  enableLinkedMenus(w);
}

}  // namespace peltrix::signalwindow
