// The window ChooseIntegral: controls, menus, and which handler each event runs.
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "frame/program_hooks.h"
#include "navigation/navigation.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/window_slot.h"

namespace peltrix::signalwindow {

using namespace peltrix::ui;

namespace {

// Holds the window installed under "ChooseIntegral". ChooseIntegral reads it through slot.get with
// InstallSignalSelectionWindow, and InitialMenu and ShowTRAFigure reach the window through that
// call.
WindowSlot slot;

// Background of the boxes the analyst types into: Comments, DelayTime, Text1, Text3 and FixedBGL.
constexpr Color kLightYellow = Color::rgb(255, 255, 192);
constexpr Color kTooltipYellow = Color::rgb(255, 255, 225);

// A heading of a menu list: a disabled caption.
MenuItem& heading(MenuItem& parent, const char* name, const char* caption) {
  // Has the same body as later. The two names only tell the reader whether an item is a heading
  // such as "SELECTED ANALYSIS" or an item with no procedure.
  MenuItem& m = parent.add(name, caption);
  m.setEnabled(false);
  return m;
}

// An item without a procedure of its own: disabled, so that the analyst
// cannot choose it.
MenuItem& later(MenuItem& parent, const char* name, const char* caption) {
  MenuItem& m = parent.add(name, caption);
  m.setEnabled(false);
  return m;
}

// Width and height are given as 0 because AutoSize sizes the label from its caption. A null parent
// places the label on the window; otherwise it sits in the given frame, as the Fe and
// fixed-background labels do.
Label& label(Window& w, const char* name, const char* caption, int left, int top, Color fore,
             Container* parent = nullptr) {
  Label& l = w.add<Label>(name, parent, {left, top, 0, 0});
  l.setAutoSize(true);
  l.setCaption(caption);
  l.setForeColor(fore);
  return l;
}

ScrollBar& hbar(Window& w, const char* name, Rect g, int max, int value, int largeChange) {
  ScrollBar& b = w.addScrollBar(name, false, nullptr, g);
  b.setRange(1, max);
  b.setValue(value);
  b.setLargeChange(largeChange);
  return b;
}

}  // namespace

namespace {

// The boxes of the analysis on show: notes, the element and its integration, the
// matrix of an oxide normalisation, the analysis list and the concordance.
void designAnalysisControls(Window& w) {
  auto& comments = w.add<TextBox>("Comments", nullptr, {240, 120, 4905, 405});
  comments.setText("Please write note here!");
  comments.setBackColor(kLightYellow);
  comments.setToolTip("Write notes/comments for the sample");

  // Starts with the caption "Shown". shElementClick later swaps this caption between the Shown and
  // Hidden captions and writes or empties the chosen element's flag in row 1 of "ForFigure".
  auto& shElement = w.add<CheckBox>("SHElement", nullptr, {240, 600, 850, 255});
  shElement.setCaption("Shown");
  shElement.setToolTip("隐藏或显示指定元素");
  auto& shEleName = w.add<Label>("SHEleName", nullptr, {1080, 600, 1185, 225});
  shEleName.setForeColor(colors::Red);
  shEleName.setAlignment(Alignment::Right);
  label(w, "CheckTime", "Integrating time", 3000, 600, colors::Blue);

  auto& elementList = w.add<ComboBox>("ElementList", nullptr, {240, 840, 2055, 345});
  elementList.setToolTip("Element list");
  // Hidden from the start, with the placeholder caption "Check1".
  auto& rb85 = w.add<CheckBox>("Rb85", nullptr, {2280, 840, 255, 375});
  rb85.setCaption("Check1");
  rb85.setVisible(false);
  rb85.setToolTip("No BKG subtraction for this ISOTOPE!");
  auto& delay = w.add<TextBox>("DelayTime", nullptr, {2640, 840, 300, 350});
  delay.setBackColor(kLightYellow);
  delay.setForeColor(colors::Red);
  delay.setAlignment(Alignment::Center);
  // Two characters at most, so a typed delay has at most two digits, for example 0 to 99.
  delay.setMaxLength(2);
  delay.setToolTip("Delay time for the signal integration");
  hbar(w, "InteTime", {3000, 840, 2160, 350}, 60, 10, 1);

  // The oxide-normalisation frame starts hidden and borderless. Fe3 and TotalMetalOxide sit inside
  // it, with "0.5" and "100" as their starting texts.
  auto& fe = w.add<Frame>("FeTotalOxide", nullptr, {240, 1265, 2450, 840});
  fe.setBorder(false);
  fe.setVisible(false);
  label(w, "SampleAgeFe", "Fe2+/total Fe", 0, 100, colors::ButtonText, &fe);
  auto& fe3 = w.add<TextBox>("Fe3", &fe, {1200, 50, 800, 330});
  fe3.setText("0.5");
  fe3.setForeColor(colors::Red);
  fe3.setAlignment(Alignment::Center);
  label(w, "DMBCCAgeBulk", "Normalized to", 0, 460, colors::ButtonText, &fe);
  auto& tmo = w.add<TextBox>("TotalMetalOxide", &fe, {1200, 400, 800, 330});
  tmo.setText("100");
  tmo.setAlignment(Alignment::Center);
  tmo.setToolTip("Normalized total metal oxides to the number");
  label(w, "Bulk", "%", 2055, 460, colors::ButtonText, &fe);

  // A drop-down list, so only listed analyses can be chosen. changPageChange sets its index to the
  // page value minus 3 while "SignalSelection" is in front. For example, page value 5 selects
  // index 2, but only if the list has at least 3 entries.
  auto& analyses = w.add<ComboBox>("Analyses", nullptr, {2700, 1320, 2470, 345});
  analyses.setStyle(ComboStyle::DropDownList);
  analyses.setBackColor(colors::Green);
  analyses.setToolTip("Analysis List");
  auto& concT = w.add<Label>("ConcordanceT", nullptr, {2640, 1740, 1170, 225});
  concT.setCaption("Concordance");
  concT.setAlignment(Alignment::Right);
  // Disabled, so the concordance is only shown and cannot be typed over. It starts at "100%".
  auto& conc = w.add<TextBox>("Concordance", nullptr, {3885, 1680, 1260, 345});
  conc.setText("100%");
  conc.setEnabled(false);
  conc.setAlignment(Alignment::Center);
  conc.setToolTip("Concordance of U-Pb age");

}

// The interval bars of the background and the signal (and of the host matrix),
// their steps and fixed lengths, and where each bar stands.
void designIntervalControls(Window& w) {
  label(w, "Label1", "BG Start", 240, 2340, colors::Red);
  // The four interval bars share the range 1..120 and the step 5. Text1 and Text3 start at "5",
  // matching that step.
  hbar(w, "BKStart", {960, 2280, 2300, 350}, 120, 1, 5);
  auto& text1 = w.add<TextBox>("Text1", nullptr, {4300, 2280, 700, 330});
  text1.setText("5");
  text1.setBackColor(kLightYellow);
  text1.setAlignment(Alignment::Center);
  text1.setToolTip("Reset the max step for changing BG");
  label(w, "Label2", "BG End", 240, 2700, colors::Red);
  hbar(w, "BKEnd", {960, 2640, 2300, 350}, 120, 1, 5);
  // Its frame, BackgroundLength, spans x 1400–3950 and y 2661–2965. This lies over the BKEnd bar
  // at x 960–3260 and y 2640–2990, and the frame starts hidden.
  auto& fixedBKG = w.add<CheckBox>("FixedBKG", nullptr, {4240, 2630, 1040, 255});
  fixedBKG.setCaption("FixedBG");
  fixedBKG.setToolTip("Applying fixed integrate time for Background");
  auto& bgLen = w.add<Frame>("BackgroundLength", nullptr, {1400, 2661, 2550, 304});
  bgLen.setBorder(false);
  bgLen.setBackColor(colors::Yellow);
  bgLen.setVisible(false);
  auto& label3 = label(w, "Label3", "Fixed background", 360, 45, colors::ButtonText, &bgLen);
  label3.setBackColor(colors::TooltipBackground);
  label3.setAlignment(Alignment::Center);
  auto& fixedBGL = w.add<TextBox>("FixedBGL", &bgLen, {1900, 0, 600, 330});
  fixedBGL.setBackColor(kLightYellow);
  fixedBGL.setAlignment(Alignment::Center);
  // Has no caption; it stands just left of GrandAveBK, whose caption "ABG" reads for both boxes.
  auto& allSam = w.add<CheckBox>("AllSamABG", nullptr, {4300, 2934, 255, 225});
  allSam.setToolTip("Using the grand average of all selected backgrounds for all samples!");
  auto& grand = w.add<CheckBox>("GrandAveBK", nullptr, {4560, 2934, 720, 225});
  grand.setCaption("ABG");
  grand.setToolTip("Using the grand average of all selected backgrounds for the selected sample!");

  label(w, "SigSLab", "SIG Start", 240, 3063, colors::Blue);
  // The host-matrix label and bar share the exact place of the signal label and bar, but run
  // 1..100 in steps of 1. They start hidden, so the SIG pair is what shows.
  label(w, "Label5", "HM Start", 240, 3063, colors::ButtonText).setVisible(false);
  hbar(w, "SignalStart", {960, 3000, 2300, 350}, 120, 1, 5);
  hbar(w, "HostStart", {960, 3000, 2300, 350}, 100, 1, 1).setVisible(false);
  auto& text3 = w.add<TextBox>("Text3", nullptr, {4300, 3237, 700, 330});
  text3.setText("5");
  text3.setBackColor(kLightYellow);
  text3.setAlignment(Alignment::Center);
  text3.setToolTip("Reset the max step for changing SIG");
  label(w, "SigELab", "SIG End", 240, 3423, colors::Blue);
  label(w, "Label9", "HM End", 240, 3423, colors::ButtonText).setVisible(false);
  hbar(w, "SignalEnd", {960, 3360, 2300, 350}, 120, 1, 5);
  hbar(w, "HostEnd", {960, 3360, 2300, 350}, 100, 1, 1).setVisible(false);
  // Where each interval bar stands: its time and reading, right of the bar.
  for (const auto& [name, top, bar] : {std::tuple{"BKStartAt", 2340, "BKStart"}, {"BKEndAt", 2700, "BKEnd"},
                                       {"SignalStartAt", 3063, "SignalStart"}, {"SignalEndAt", 3423, "SignalEnd"}}) {
    // Each reading label takes the same top as its bar's name label, for example 2340 for BKStart.
    // Its right edge is 3265 + 900 = 4165, left of FixedBKG at 4240.
    auto& at = w.add<Label>(name, nullptr, {3265, top, 900, 225});  // ends clear of "FixedBG"
    at.setAlignment(Alignment::Right);
    at.setToolTip("Time (s) and reading of the bar");
    at.setLabelFor(w.control(bar));
  }
  // Each bar's name is drawn disabled while its bar is.
  for (const auto& [name, bar] : {std::pair{"Label1", "BKStart"}, {"Label2", "BKEnd"}, {"SigSLab", "SignalStart"},
                                  {"SigELab", "SignalEnd"}, {"Label5", "HostStart"}, {"Label9", "HostEnd"}})
    w.get<Label>(name).setLabelFor(w.control(bar));
}

// The page bar, the standard and analysis switches and the filter proportion.
void designPageControls(Window& w) {
  auto& checkSTD = w.add<CheckBox>("CheckSTD", nullptr, {4300, 3720, 855, 255});
  checkSTD.setCaption("STD");
  checkSTD.setVisible(false);
  // Hidden but checked from the start. reePatternClick unchecks it when the REE patterns are
  // shown.
  auto& ca = w.add<CheckBox>("ChangeAnalysis", nullptr, {5280, 3720, 735, 255});
  ca.setCaption("CA");
  ca.setVisible(false);
  ca.setValue(CheckState::Checked);
  // The vertical page bar is 3600 twips high, and its value 3 is the origin everywhere. On
  // "Figures", changPageChange resets the scroll to A1 at 3. ShowTRAFigure moves the bar to
  // activeAnalysis() + 2, and reePatternClick sets it back to 3.
  auto& page = w.addScrollBar("ChangPage", true, nullptr, {5280, 120, 495, 3600});
  page.setRange(3, 200);
  page.setValue(3);
  // The bar switches the analysis shown: its name stands under it (the set-up
  // places it under the bar as the run's layout leaves it).
  auto& pageName = w.add<Label>("ChangPageLab", nullptr, {5145, 3750, 765, 225});
  pageName.setCaption("Analysis");
  pageName.setAlignment(Alignment::Center);
  pageName.setLabelFor(page);
  // Hidden from the start.
  auto& load = w.add<CommandButton>("LoadOneNewData", nullptr, {3720, 4080, 2055, 495});
  load.setCaption("Load Data");
  load.setVisible(false);
  label(w, "RFP", "Ratio of Filter/(Filter+Particle)", 240, 4750, colors::Red);
  w.add<Label>("FPValue", nullptr, {2580, 4755, 690, 225});
  // The proportion runs 0..100 from 0, and a trough click moves it by 10.
  auto& fp = w.addScrollBar("FilterProportion", false, nullptr, {3360, 4680, 1575, 375});
  fp.setRange(0, 100);
  fp.setValue(0);
  fp.setLargeChange(10);
  w.get<Label>("RFP").setLabelFor(fp);
  w.add<CheckBox>("FRValFixed", nullptr, {5040, 4680, 735, 375}).setCaption("Fixed");
}

// The controls of the window: boxes, interval bars and their labels, the page bar.
void designControls(Window& w) {
  designAnalysisControls(w);
  designIntervalControls(w);
  designPageControls(w);
}

// The menus (items that hand the work to other parts of the program are
// enabled by enableLinkedMenus when their entry point is there).
void designMenus(Window& w) {
  // Items created with setVisible(false) still exist, so their handlers can be attached and they
  // can be shown later.
  MenuItem& setting = w.addMenu("mainmenu", "Setting");
  setting.add("CalculateIHRatio", "Calculate inclusion/host ratio").setVisible(false);
  setting.add("FixedInteTime", "Fixed integrate interval");
  setting.add("ResetIntervalInterval", "Reset integrate interval");
  setting.add("ExportSPD", "Export single pulse data").setVisible(false);
  setting.add("ShowRawTRA", "Show raw TRA data").setVisible(false);
  setting.add("IsoRSetting", "Isotope ratio setting");
  setting.add("CommonPbCorrection", "Common Pb correction").setVisible(false);
  setting.add("Settinguncertainty", "Setting uncertainty");
  setting.add("DelRedundantData", "Delete redundant data");
  setting.add("ShowCaliFigure", "Multi-standards calibration");

  MenuItem& display = w.addMenu("ShowTF", "Display");
  // Starts hidden with the "Hide" caption. shActiveAnalysisClick compares the caption with the
  // ShowActiveAnalysis caption to choose between showing and hiding. ShowTRAFigure enables this
  // item and the two standards items for every data type except LaserElementContent.
  display.add("SHActiveAnalysis", "Hide active analysis").setVisible(false);
  display.add("SHIStandards", "Hide isotope standards").setVisible(false);
  display.add("SHEStandards", "Hide element standards").setVisible(false);
  display.add("TRAFigure", "TRA Figures");
  MenuItem& rae = display.add("RatioAgeError", "Ratio/Age/Uncertainty");
  // Age starts ticked, and resultView keeps exactly one of Age, Ratio and AgeUncertainty ticked.
  rae.add("Age", "U-Th-Pb age").setChecked(true);
  rae.add("Ratio", "Isotope ratio");
  rae.add("AgeUncertainty", "Age uncertainty");
  MenuItem& ree = display.add("REEPattern", "REE patterns");
  // Disabled at the start, although its handler is attached in attachViewHandlers.
  ree.setEnabled(false);
  ree.add("HAnalysisREE", "Hide selected analysis");
  ree.add("SAnalysisREE", "Show selected analysis");
  // ageeHfPlotClick swaps this caption between the Hf-ratio and Age-eHf captions and moves chart 6
  // by 1000 to the left or right.
  display.add("AgeeHfPlot", "Plot of measured 176/177Hf ratios vs. reference values").setVisible(false);
  display.add("ShowReport", "Results");
  // Five sheet items that nothing shows: hidden, without a handler.
  later(display, "SHRVSheet", "Show R.V. sheet").setVisible(false);
  // The only visible sheet item. Its handler treats "Information" as a required sheet, while
  // SHCSheet treats "Calculation" as optional. InitialMenu resets the captions and ticks of all
  // seven SH items.
  display.add("SHISheet", "Show INFORMATION sheet");
  display.add("SHCSheet", "Show CALCULATION sheet").setVisible(false);
  later(display, "SHCiSheet", "Show CALIBRATION sheet").setVisible(false);
  later(display, "SHESSheet", "Show ELEMENTSUMMARY sheet").setVisible(false);
  later(display, "SHFFSheet", "Show FORFIGURE sheet").setVisible(false);
  later(display, "SHASheet", "Show rawdata of selected analysis").setVisible(false);

  MenuItem& filter = w.addMenu("FiltePeak", "Filter");
  MenuItem& rules = filter.add("Low2Blank", "Filtering rules");
  // The 2 sigma rule starts ticked, and the 3 sigma rule starts unticked.
  rules.add("sigma2rule", "2 sigma rule").setChecked(true);
  rules.add("sigma3rule", "3 sigma rule");
  MenuItem& sam0 = filter.add("SAM0", "Sample Signal");
  heading(sam0, "Selectedsample", "SELECTED ANALYSIS");
  sam0.add("FilterPeakSig", "    Removing Peak");
  sam0.add("UnFilterPeakSig", "    Recovering Peak");
  heading(sam0, "Allsamples", "ALL ANALYSES");
  sam0.add("FilterPeakSigAll", "    Removing Peak");
  sam0.add("UnFilterPeakSigAll", "    Recovering Peak");
  MenuItem& sam1 = filter.add("SAM1", "Background Signal");
  heading(sam1, "ALL0", "SELECTED ANALYSIS");
  sam1.add("FilterPeakBG", "    Removing Peak");
  sam1.add("UnFilterPeakBG", "    Recovering Peak");
  heading(sam1, "ALL1", "ALL ANALYSES");
  sam1.add("FilterPeakBGAll", "    Removing Peak");
  sam1.add("UnFilterPeakBGAll", "    Recovering Peak");

  MenuItem& save = w.addMenu("SaveExport", "SaveExp");
  save.add("SaveCalData", "Save the calculated data");
  save.add("ExportReport", "Export report");
  save.add("ExportIntensity", "Export intensity");
  save.add("ExportREE", "Export REE patterns");
  later(save, "ExportPbRatio", "Export Pb Ratio").setVisible(false);

  // A top-level menu with no items under it.
  w.addMenu("Information", "Parameter");
  MenuItem& help = w.addMenu("Helpm", "Help");
  help.add("Help", "Help information");
  later(help, "Admin", "Editor").setVisible(false);
}

}  // namespace

// Every attach call looks controls and menu items up by name. For that reason they run only after
// designControls and designMenus have added all of them.
void DesignChooseIntegral(Window& w) {
  w.setCaption("Signal Selection");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setFont(Font{"Times New Roman", 9});
  // Client area 5910 x 3840 twips; the outer size adds border, title and menu bar.
  w.setGeometry({0, 0, 5910 + kBorderWidth, 3840 + kFrameHeight});

  designControls(w);
  designMenus(w);
  attachHandlers(w);
  attachOptionHandlers(w);
  attachPeakHandlers(w);
  attachValueHandlers(w);
  attachViewHandlers(w);
  attachMenuHandlers(w);
  attachCalibrationSwitch(w);
}

void InstallSignalSelectionWindow() {
  // The design, load and unload callbacks are registered on the window; only the design callback
  // runs DesignChooseIntegral, and onLoad runs FormLoad.
  Window& w = slot.install("ChooseIntegral");
  w.setDesign([](Window& win) { DesignChooseIntegral(win); });
  w.onLoad([&w] { FormLoad(w); });
  // With no askCloseQuestion hook set, cancel is left as it came and the unload goes on. The hook
  // is passed the window and true, and it may set cancel.
  w.onUnload([&w](bool& cancel) {
    if (frame::programHooks().askCloseQuestion) frame::programHooks().askCloseQuestion(w, true, cancel);
  });
}

// InitialMenu and ShowTRAFigure in views.cpp call this to reach the window's menus and page bar.
Window& ChooseIntegral() { return slot.get(InstallSignalSelectionWindow); }

}  // namespace peltrix::signalwindow
