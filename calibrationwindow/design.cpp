// The window CaliFigure: its controls, menus and their design states.
#include <memory>
#include <string>

#include "calibrationwindow/califigure.h"
#include "calibrationwindow/detail.h"
#include "frame/program_hooks.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/window_slot.h"

namespace peltrix::calibrationwindow {

using namespace peltrix::ui;

namespace {

WindowSlot slot;

constexpr Color kGrey = Color::rgb(224, 224, 224);
constexpr Color kLightYellow = Color::rgb(255, 255, 128);
const Font kFrameFont{"宋体", 9, false, false, false, 134};

Frame& frame(Window& w, const char* name, Rect g) {
  Frame& f = w.add<Frame>(name, nullptr, g);
  f.setCaption("");
  f.setFont(kFrameFont);
  return f;
}

Label& label(Window& w, const char* name, const char* caption, Rect g, Container* parent) {
  Label& l = w.add<Label>(name, parent, g);
  l.setCaption(caption);
  return l;
}

TextBox& fitBox(Window& w, const char* name, const char* text, const char* tip, Rect g, Container* parent) {
  TextBox& t = w.add<TextBox>(name, parent, g);
  t.setText(text);
  t.setBackColor(kGrey);
  t.setAlignment(Alignment::Center);
  t.setToolTip(tip);
  t.setEnabled(false);
  return t;
}

OptionButton& option(Window& w, const char* name, const char* caption, const char* tip, Rect g, Container* parent) {
  OptionButton& o = w.add<OptionButton>(name, parent, g);
  o.setCaption(caption);
  if (tip != nullptr) o.setToolTip(tip);
  return o;
}

CheckBox& check(Window& w, const char* name, const char* caption, const char* tip, Rect g, Container* parent) {
  CheckBox& c = w.add<CheckBox>(name, parent, g);
  c.setCaption(caption);
  if (tip != nullptr) c.setToolTip(tip);
  return c;
}

}  // namespace

namespace {

// The fit values; the element, its unit and the standard on show.
void designFitControls(Window& w) {
  // ---- the fit values
  Frame& fit = frame(w, "FitFrame", {120, 120, 2415, 1455});
  label(w, "MSCLabel1", "Corr. Coef.", {120, 195, 1000, 255}, &fit);
  label(w, "MSCLabel2", "Intercept", {120, 615, 1000, 255}, &fit);
  label(w, "MSCLabel3", "Slope", {120, 1035, 1000, 255}, &fit);
  fitBox(w, "Correlation", "1.0000", "Correlation coefficient", {1080, 150, 1215, 330}, &fit);
  fitBox(w, "Intercept", "0.0000", "Intercept of the linear fit", {1080, 570, 1215, 330}, &fit);
  fitBox(w, "SlopeValue", "1.0000", "Slope of the linear fit", {1080, 990, 1215, 330}, &fit);

  // ---- element, unit and standard
  Frame& ele = frame(w, "ElementFrame", {2640, 120, 3495, 1455});
  label(w, "MSCLabel4", "Element", {120, 195, 735, 255}, &ele);
  auto& element = w.add<ComboBox>("ElementName", &ele, {840, 150, 1125, 315});
  element.setText("Element");
  element.setToolTip("Element list");
  auto& unit = w.add<ComboBox>("EleUnit", &ele, {2040, 150, 1335, 315});
  unit.setText("Type");
  unit.setToolTip("Set unit for the reported content of the selected element ");
  label(w, "MSCLabel5", "Standard", {120, 615, 735, 255}, &ele);
  auto& standards = w.add<ComboBox>("Standards", &ele, {840, 570, 2535, 315});
  standards.setText("Standard");
  standards.setBackColor(Color::rgb(0, 255, 255));
  standards.setToolTip("List of all analyzed external standards");
  auto& nis = check(w, "ChooseNIS", "Used ELE as IS/Normalizing element", nullptr, {120, 1020, 3255, 300}, &ele);
  nis.setValue(CheckState::Checked);  // design time: raises nothing
  nis.setEnabled(false);
}

// The calibration mode and the standards in use.
void designModeControls(Window& w) {
  // ---- calibration mode
  Frame& mode = frame(w, "ModeFrame", {60, 1560, 2550, 2055});
  option(w, "NoCal", "No Calibration", "No calibration", {120, 120, 1575, 300}, &mode).setEnabled(false);
  check(w, "NoCalAll", "All", "No calibration for all elements", {1740, 120, 615, 300}, &mode).setEnabled(false);
  option(w, "RevisedbyHand", "Experiential Correct", "根据经验进行校正", {120, 450, 2200, 300}, &mode);
  option(w, "SimpleLinearFit", "Simple Linear Fit", "Calibrated according to simple linear fit",
         {120, 780, 2200, 300}, &mode);
  option(w, "NormalCal", "Content-weighted", "Calibrated according to content-weighted linear fit",
         {120, 1110, 2200, 300}, &mode);
  auto& na1 = option(w, "Noaction1", "NA", nullptr, {120, 1440, 600, 300}, &mode);
  na1.setValue(true);  // design time: raises nothing
  na1.setVisible(false);
  // Its long caption a little left, "All" clear of it and of the frame's border.
  check(w, "TDCor", "Time-drift correction", nullptr, {70, 1440, 1860, 300}, &mode);
  check(w, "TDCorAll", "All", "Time-drift correction on or off for all elements", {1960, 1440, 520, 300}, &mode);
  check(w, "CorrOxideAll", "Corr oxideinterfer of all", "Correct oxide interferences", {120, 1740, 2200, 270}, &mode)
      .setEnabled(false);

  // ---- standards in use
  Frame& std = frame(w, "StandardsFrame", {2640, 1560, 3495, 2055});
  option(w, "DeloneSoneE", "Delete one STD of one element",
         "Delete the selected external standard for the selected element", {120, 120, 3255, 300}, &std);
  option(w, "AddoneSoneE", "Add one STD of one element", "Add the selected external standard for the selected element",
         {120, 435, 3255, 300}, &std);
  option(w, "DelOneSallE", "Delete one STD completely", "Delete the selected external standard for all elements",
         {120, 750, 3255, 300}, &std);
  option(w, "DeleteoneEallS", "Delete all one STD", nullptr, {120, 1065, 2200, 300}, &std);
  check(w, "DelAllEle", "All Ele.", nullptr, {2320, 1065, 1150, 300}, &std);
  option(w, "AddoneEallS", "Add all STD of one element", "Add all external standards for the selected element",
         {120, 1380, 3255, 300}, &std);
  option(w, "RoverAllStd", "Recover to default", "Apply all external standards for calibration for all elements",
         {120, 1695, 3255, 300}, &std);
  auto& na2 = option(w, "Noaction2", "NA", nullptr, {2520, 1695, 600, 300}, &std);
  na2.setValue(true);
  na2.setVisible(false);
}

// Notes and confirm, and the results of the standards.
void designResultControls(Window& w) {
  // ---- notes, confirm, the analysis list of the REE view
  auto& notes = w.add<TextBox>("Ccomments", nullptr, {120, 3720, 2415, 570});
  notes.setMultiLine(true);
  notes.setText("Comments");
  notes.setBackColor(kLightYellow);
  notes.setToolTip("Write notes for the element");
  auto& confirm = w.add<CommandButton>("ConfirmEleC", nullptr, {4560, 3720, 1575, 570});
  confirm.setCaption("Confirm");
  auto& analyses = w.add<ComboBox>("Analyses", nullptr, {2640, 3960, 1815, 315});
  analyses.setStyle(ComboStyle::DropDownList);
  analyses.setBackColor(colors::Green);
  analyses.setToolTip("Analysis list");
  analyses.setVisible(false);
  auto& changeEle = check(w, "ChangeEle", "CE", nullptr, {2640, 3720, 615, 255}, nullptr);
  changeEle.setVisible(false);

  // ---- results of the standards
  auto& results = label(w, "MSCLabel6", "Results of Standards", {120, 4560, 2415, 255}, nullptr);
  results.setForeColor(colors::Blue);
  Frame& table = w.add<Frame>("ShowElement", nullptr, {120, 4920, 5055, 3015});
  table.setCaption("ElementName");
  table.setFont(kFrameFont);
  label(w, "Label13", "Name", {120, 300, 1455, 255}, &table);
  label(w, "Label10", "Cor.Value", {1680, 300, 1095, 255}, &table);
  label(w, "Label11", "Ref. Value", {2880, 300, 1095, 255}, &table);
  label(w, "Label12", "RE%", {4080, 300, 855, 255}, &table);
  for (int j = 1; j <= 6; ++j) {
    const int top = 600 + (j - 1) * 390;
    const std::string n = std::to_string(j);
    label(w, ("Stand" + n).c_str(), "", {120, top + 45, 1455, 255}, &table);
    for (const auto& [suffix, left, width] : {std::tuple{"CV", 1680, 1095}, {"Ref", 2880, 1095}, {"RE", 4080, 855}}) {
      auto& box = w.add<TextBox>("S" + n + suffix, &table, {left, top, width, 330});
      box.setAlignment(Alignment::Center);
    }
  }
  w.add<CommandButton>("ShowUp5", nullptr, {5280, 5040, 855, 1200}).setCaption("Back");
  w.add<CommandButton>("ShowDown5", nullptr, {5280, 6480, 855, 1200}).setCaption("Forward");
}

// The controls: the fit values, element, unit and standard, the calibration
// mode, the standards in use, notes and confirm, the results of the standards.
void designControls(Window& w) {
  designFitControls(w);
  designModeControls(w);
  designResultControls(w);
}

void designMenus(Window& w) {
  MenuItem& tra = w.addMenu("TRAAnalysis", "TRAnalysis");
  MenuItem& method = tra.add("ChooseCaliType", "Calibration method");
  method.add("AYCFData", "MRMC-AYC Calibration").setChecked(true);
  method.add("ESISData", "MRMC-ISN Calibration");
  method.add("SESData", "SimpMRMC Calibration");
  tra.add("DeleteEle", "Delete isotope");
  tra.add("Deletesheets", "Delete rawdata sheets").setVisible(false);
  tra.add("ShowChooseInte", "TRA signal selection");

  MenuItem& display = w.addMenu("DisplayREECalRep", "Display");
  // The results of the standards belong to solution runs; the set-up shows the menu there.
  display.add("ShowStandResult", "Show results of standards").setVisible(false);
  display.add("ShowCaliFigure", "Calibration Figure");
  MenuItem& ree = display.add("ShowREE", "REE patterns");
  ree.add("SHActiveAnalysis", "Hide analysis");
  display.add("ShowReport", "Report");
  display.add("SHRVSheet", "Show R.V. sheet").setVisible(false);
  display.add("SHISheet", "Show INFORMATION sheet").setVisible(false);
  display.add("SHCSheet", "Show CALCULATION sheet");
  display.add("SHCiSheet", "Show CALIBRATION sheet").setVisible(false);
  display.add("SHESSheet", "Show ELEMENTSUMMARY sheet").setVisible(false);
  display.add("SHLRSheet", "Show LASTREPORT sheet");
  // The raw data of an analysis is not shown from this window: the item has no action.
  display.add("SHRDSheet", "Show RAWDATA sheet").setEnabled(false);

  MenuItem& save = w.addMenu("Report", "SaveExp");
  save.add("SaveCalData", "Save the calculated data");
  // The set-up enables the report and the exports the program offers.
  save.add("ExportReport", "Export report").setEnabled(false);
  save.add("ExportIntensity", "Export intensity").setEnabled(false);
  save.add("ExportREE", "Export REE patterns").setEnabled(false);

  MenuItem& model = w.addMenu("ModelComponent", "ModelComp");
  model.setEnabled(false);
  for (const char* m : {"Silicate", "Metal", "Oxide", "Sulfide", "Fluoride", "Carbonate"}) model.add(m, m);

  // The solution settings window (SettingISFig), reached through the program's
  // hook; the set-up enables the menu in solution runs.
  w.addMenu("SettingP", "OxideCorr")
      .on([] {
        if (frame::programHooks().showSolutionSettings) frame::programHooks().showSolutionSettings();
      });
  w.menu("SettingP").setEnabled(false);
  MenuItem& help = w.addMenu("Help", "Help");
  help.add("HelpInfor", "Help information");
  help.add("Admin", "Administrator");
}

}  // namespace

void DesignCaliFigure(Window& w) {
  w.setCaption("Multi-standard calibration");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setFont(Font{"Times New Roman", 9});
  // Client area 6270 x 4875 twips; the outer size adds border, title and menu bar.
  w.setGeometry({0, 0, 6270 + kWindowBorderWidth, 4875 + kWindowTitleAndMenuHeight});

  designControls(w);
  designMenus(w);
  detail::attachHandlers(w);
}

void InstallCalibrationWindow() {
  Window& w = slot.install("CaliFigure");
  w.setDesign([](Window& win) { DesignCaliFigure(win); });
  w.onLoad([&w] { detail::FormLoad(w); });
  w.onUnload([&w](bool& cancel) { detail::FormUnload(w, cancel); });
  detail::typedBoxes() = detail::TypedBoxes{};
}

Window& CaliFigure() { return slot.get(InstallCalibrationWindow); }

void ShowCalibrationWindow() { CaliFigure().show(Modality::Modeless); }

}  // namespace peltrix::calibrationwindow
