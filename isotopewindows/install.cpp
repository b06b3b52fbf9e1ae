// The five windows: their slots in the application, showing them, and the
// helpers their handlers share.
#include <memory>
#include <stdexcept>
#include <string>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "signalwindow/choose_integral.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::isotopewindows {

using ui::Window;

namespace {

struct Slots {
  std::unique_ptr<Window> corCal, commonPb, uncertainty, parameters, parametersUPb;
};

// Calling ui::app() before the static below is constructed makes the application finish
// construction first, so it is destroyed after the slots at program exit.
Slots& slots() {
  ui::app();  // the application is constructed first and outlives the windows
  static Slots s;
  return s;
}

// When the Windows layer starts, every slot is replaced by an empty one, which destroys any built
// windows; the next accessor call rebuilds all five through ensure.
const ui::StartState isotopeWindowsAtStart(ui::Layer::Windows, [] { slots() = Slots{}; });

// A null load or unload pointer registers no handler. The handlers capture the raw pointer p,
// taken before ownership leaves this function; moving the unique_ptr out does not move the Window,
// so p keeps naming it. The unload handler's bool argument is ignored.
std::unique_ptr<Window> makeWindow(const char* name, void (*design)(Window&), void (*load)(Window&),
                                   void (*unload)(Window&)) {
  auto w = std::make_unique<Window>(name);
  Window* p = w.get();
  w->setDesign([design](Window& win) { design(win); });
  if (load != nullptr) w->onLoad([p, load] { load(*p); });
  if (unload != nullptr) w->onUnload([p, unload](bool&) { unload(*p); });
  return w;
}

}  // namespace

// Each old window is reset before any new one is made. Without the resets, each assignment would
// build the new window while the old one still existed, and only then destroy the old one.
void InstallIsotopeWindows() {
  Slots& s = slots();
  s.corCal.reset();
  s.commonPb.reset();
  s.uncertainty.reset();
  s.parameters.reset();
  s.parametersUPb.reset();
  s.corCal = makeWindow("IsotopeCorCal", detail::DesignIsotopeCorCal, detail::IsotopeCorCalLoad,
                        detail::IsotopeCorCalUnload);
  s.commonPb = makeWindow("CommonPbCorr", detail::DesignCommonPbCorr, detail::CommonPbCorrLoad,
                          detail::CommonPbCorrUnload);
  s.uncertainty = makeWindow("UncertaintySetting", detail::DesignUncertaintySetting,
                             detail::UncertaintySettingLoad, nullptr);
  s.parameters = makeWindow("ParameterIsotopeRatio", detail::DesignParameterIsotopeRatio,
                            detail::ParameterIsotopeRatioLoad, nullptr);
  s.parametersUPb = makeWindow("CorrParameterInfoUPb", detail::DesignCorrParameterInfoUPb,
                               detail::CorrParameterInfoUPbLoad, nullptr);
}

namespace {
// A single empty slot reinstalls all five windows, so any window already built is replaced. After
// the call the slot that w refers to is filled, so the dereference is valid.
Window& ensure(std::unique_ptr<Window>& w) {
  if (!w) InstallIsotopeWindows();
  return *w;
}
}  // namespace

Window& IsotopeCorCal() { return ensure(slots().corCal); }
Window& CommonPbCorr() { return ensure(slots().commonPb); }
Window& UncertaintySetting() { return ensure(slots().uncertainty); }
Window& ParameterIsotopeRatio() { return ensure(slots().parameters); }
Window& CorrParameterInfoUPb() { return ensure(slots().parametersUPb); }

void ShowIsotopeCorCal() { IsotopeCorCal().show(ui::Modality::Modeless); }
// While the common-Pb window is open the signal window's menu carries its
// check mark, and an analysis switch shows the new analysis' correction in it.
void ShowCommonPbCorr() {
  CommonPbCorr().show(ui::Modality::Modeless);
  // If the signal window has no such menu, the window still opens and nothing is checked.
  if (ui::MenuItem* m = signalwindow::ChooseIntegral().findMenu("CommonPbCorrection")) m->setChecked(true);
}
void ShowUncertaintySetting() { UncertaintySetting().show(ui::Modality::Modeless); }

// LaserIsotopeAge is tested first, so a U-Th-Pb age run gets the U-Pb window even if
// frame::isotopeRatioType() is also true. A run of neither kind raises a StatementFailure instead
// of showing a window.
void ShowParameterWindow() {
  const RunState& r = run();
  if (r.ProDataType == ProDataType::LaserIsotopeAge)
    CorrParameterInfoUPb().show(ui::Modality::Modeless);
  else if (frame::isotopeRatioType())
    ParameterIsotopeRatio().show(ui::Modality::Modeless);
  else
    throw ui::StatementFailure("the run has no isotope parameters to show");
}

namespace detail {

sheet::Workbook& activateWorkbook() { return navigation::calculationWorkbook(); }

// Every cell helper goes through the calculation workbook that navigation supplies.
Variant cell(frame::CellId id) { return frame::readCell(activateWorkbook(), id); }
void setCell(frame::CellId id, const Variant& v) { frame::writeCell(activateWorkbook(), id, v); }

sheet::Sheet& sheetOf(const std::string& name) { return navigation::calculationSheet(name); }

int activeAnalysis() { return run().ActiveSampNum; }

// The sheet is named by the signal window's "Analyses" box when it has text, otherwise by the
// ActiveSampNum entry of AnalysisTable. The result is null when the workbook has no sheet of that
// name.
sheet::Sheet* findCurrentAnalysisSheet() {
  Window& ci = signalwindow::ChooseIntegral();
  if (ui::Control* c = ci.findControl("Analyses")) {
    const std::string name = static_cast<ui::ComboBox*>(c)->text();
    if (!name.empty()) return navigation::findCalculationSheet(name);
  }
  return navigation::findCalculationSheet(run().AnalysisTable(static_cast<std::size_t>(activeAnalysis())).name);
}

// Picks the sheet the same way as findCurrentAnalysisSheet, but returns a reference through
// sheetOf instead of a pointer that may be null.
sheet::Sheet& currentAnalysisSheet() {
  Window& ci = signalwindow::ChooseIntegral();
  if (ui::Control* c = ci.findControl("Analyses")) {
    const std::string name = static_cast<ui::ComboBox*>(c)->text();
    if (!name.empty()) return sheetOf(name);
  }
  return sheetOf(run().AnalysisTable(static_cast<std::size_t>(activeAnalysis())).name);
}

// Handlers act only while the signal window's IsoRSetting menu is checked. The result is false if
// the menu does not exist.
bool guardOn() {
  ui::MenuItem* m = signalwindow::ChooseIntegral().findMenu("IsoRSetting");
  return m != nullptr && m->checked();
}

// The constructor and destructor pair turns screen updating back on when the scope ends, including
// when a failure is thrown.
ScreenOff::ScreenOff() { frame::spreadsheetView().screenUpdating = false; }
ScreenOff::~ScreenOff() { frame::spreadsheetView().screenUpdating = true; }

bool englishInterface() { return shell::EnglishInterface(); }

// Gives "<FFMethod caption> (<kind>)", or "<FFMethod caption> (<kind> | name)" when name is not
// empty.
std::string analyteCaption(const std::string& name) {
  const RunState& r = run();
  return r.Captions[Caption::FFMethod] + " (" + std::string(kindText(r.IsotopeSystem)) +
         (name.empty() ? "" : " | " + name) + ")";
}

// Same pattern as analyteCaption, but with the first three interference elements joined in place
// of the isotope-system kind.
std::string interferenceCaption(const std::string& name) {
  const RunState& r = run();
  return r.Captions[Caption::FFMethod] + " (" + r.InterfElement(1) + r.InterfElement(2) + r.InterfElement(3) +
         (name.empty() ? "" : " | " + name) + ")";
}

}  // namespace detail

}  // namespace peltrix::isotopewindows
