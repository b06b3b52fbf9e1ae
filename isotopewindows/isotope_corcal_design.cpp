// The window IsotopeCorCal ("Setting for isotope analysis "): its controls and
// their design states.
#include "isotopewindows/detail.h"
#include "ui/model.h"

namespace peltrix::isotopewindows::detail {

using namespace peltrix::ui;

namespace {

// kGrey is the background of the UsedExternalStandard label, and kPanelBlue is the background of
// the InputFF box, which starts hidden.
constexpr Color kGrey = Color::rgb(224, 224, 224);
constexpr Color kPanelBlue = Color::rgb(224, 240, 255);

// Adds a Label to the window, inside parent when one is given, and sets its caption. It returns
// the new control so callers can chain more setters, as the FF column headings do with
// setAlignment.
Label& label(Window& w, const char* name, const char* caption, Rect g, Container* parent = nullptr) {
  Label& l = w.add<Label>(name, parent, g);
  l.setCaption(caption);
  return l;
}

// Unlike label and frame, parent has no default, so every option button here is placed in one of
// the named frames.
OptionButton& option(Window& w, const char* name, const char* caption, Rect g, Container* parent) {
  OptionButton& o = w.add<OptionButton>(name, parent, g);
  o.setCaption(caption);
  return o;
}

Frame& frame(Window& w, const char* name, const char* caption, Rect g, Container* parent = nullptr) {
  Frame& f = w.add<Frame>(name, parent, g);
  f.setCaption(caption);
  return f;
}

// Builds one of the four display boxes of the FF grid. They are disabled so the user cannot type a
// factor, and the tooltip tells whether the value comes from the standard or the sample.
TextBox& ffBox(Window& w, const char* name, const char* tip, Rect g, Container* parent) {
  TextBox& t = w.add<TextBox>(name, parent, g);
  t.setEnabled(false);
  t.setAlignment(Alignment::Center);
  t.setToolTip(tip);
  return t;
}

}  // namespace

// Adds every control of IsotopeCorCal with its starting state, then attaches the two handler sets.
// Attaching comes last so that every control named here already exists when the handlers are
// wired.
void DesignIsotopeCorCal(Window& w) {
  w.setCaption("Setting for isotope analysis ");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setFont(Font{"Times New Roman", 9});
  w.setGeometry({0, 0, 6780, 5085});

  label(w, "Label1", "Isotope STD List", {120, 165, 1440, 255});
  // IsoStdList sits at window level, beside Label1, and uses the drop-down-list style with a green
  // background.
  auto& list = w.add<ComboBox>("IsoStdList", nullptr, {1560, 120, 2160, 315});
  list.setStyle(ComboStyle::DropDownList);
  list.setBackColor(colors::Green);

  // ---- the standard in force and the calibration
  Frame& cal = frame(w, "Frame1", "Calibration and Correction", {120, 540, 3180, 1500});
  auto& ext = w.add<CheckBox>("ExternalCalibration", &cal, {150, 270, 2880, 270});
  ext.setCaption("External calibration");
  ext.setToolTip("If you want to calibrate the sample against the standard, please use this option!");
  auto& drift = w.add<CheckBox>("TimeDriftCorr", &cal, {150, 570, 2880, 270});
  drift.setCaption("Time-drift correction");
  drift.setToolTip("If signals drift significantly with time, please use this option!");
  // The caption starts empty and is filled outside this function. It shows in blue on kGrey,
  // centred across the frame width.
  auto& used = label(w, "UsedExternalStandard", "", {150, 870, 2880, 255}, &cal);
  used.setAlignment(Alignment::Center);
  used.setForeColor(colors::Blue);
  used.setBackColor(kGrey);
  // The tooltip refers to Hf isotope QC, although the button sits in the general calibration
  // frame.
  auto& reset = w.add<CommandButton>("ResetExternalStandards", &cal, {150, 1140, 2880, 315});
  reset.setCaption("Reset isotope QC/ExtSTD");
  reset.setToolTip("Reset Hf isotope QC for time-drift correction");

  // ---- the analyses of the standard that take part
  Frame& del = frame(w, "DelAddExtSTD", "Delete/Add ExtSTD", {3420, 540, 3120, 1500});
  auto& analyses = w.add<ComboBox>("StandardList", &del, {150, 300, 2820, 315});
  analyses.setStyle(ComboStyle::DropDownList);
  analyses.setToolTip("Zircon standard list");
  // The control names DeleteStd and AddStd differ from their captions "Cancel" and "Validate", and
  // handlers find controls by name. The two 1350-wide buttons side by side (150 to 1500 and 1620
  // to 2970) fill the 2820 width of the StandardList box above them.
  w.add<CommandButton>("DeleteStd", &del, {150, 870, 1350, 420}).setCaption("Cancel");
  w.add<CommandButton>("AddStd", &del, {1620, 870, 1350, 420}).setCaption("Validate");

  // ---- the fractionation factor of the analysed element
  const Font frameFont{"Times New Roman", 8};
  // The FF frame starts hidden, and nothing in this function makes it visible.
  Frame& ff = frame(w, "FFComparison", "Fractionation factor of measured element (FF)", {120, 2100, 3300, 2160});
  ff.setFont(frameFont);
  ff.setVisible(false);
  // The grid has a standard column at x 1170 and a sample column at x 2220, with rows at y 390
  // (FF1) and y 690 (FF2). Ele1, Ele2, IsoFF1 and IsoFF2 are placeholder captions.
  label(w, "STDName", "Ele1", {1170, 180, 1020, 255}, &ff).setAlignment(Alignment::Center);
  label(w, "SampleName", "Ele2", {2220, 180, 1020, 255}, &ff).setAlignment(Alignment::Center);
  label(w, "FF1Name", "IsoFF1", {90, 435, 1080, 255}, &ff);
  label(w, "FF2Name", "IsoFF2", {90, 735, 1080, 255}, &ff);
  const char* stdTip = "Fractionation factor calculated according to the standard";
  const char* samTip = "Fractionation factor calculated according to the sample";
  ffBox(w, "STDFF1", stdTip, {1170, 390, 1020, 300}, &ff);
  ffBox(w, "SamFF1", samTip, {2220, 390, 1020, 300}, &ff);
  ffBox(w, "STDFF2", stdTip, {1170, 690, 1020, 300}, &ff);
  ffBox(w, "SamFF2", samTip, {2220, 690, 1020, 300}, &ff);
  // The method frame is nested in the FF frame below the grid. Its three options are stacked 210
  // apart, at y 180, 390 and 600.
  Frame& group = frame(w, "FractionCorrGroup", "Method for obtaining FF", {60, 1005, 3180, 1110}, &ff);
  group.setFont(frameFont);
  option(w, "CorrInsFF", "Using synchronous FF", {120, 180, 2940, 225}, &group);
  option(w, "CorrAveFF", "Using average FF", {120, 390, 2940, 225}, &group);
  option(w, "ApplyFFofSTD", "Measured by STD", {120, 600, 2940, 225}, &group);
  // This borderless frame holds the LinearFit1/Average1 pair in a container of its own, indented
  // under "Measured by STD" at y 810.
  Frame& fit1 = frame(w, "LinearAve1", "", {360, 810, 2700, 225}, &group);
  fit1.setBorder(false);
  option(w, "LinearFit1", "LinearFit", {0, 0, 1260, 225}, &fit1);
  option(w, "Average1", "Average", {1320, 0, 1260, 225}, &fit1);

  // ---- the fractionation factor or ratio of the interfering element
  Frame& interf = frame(w, "InterferenceEleIsoR", "Method for obtaining FF", {3480, 2100, 3060, 2160});
  interf.setFont(frameFont);
  option(w, "AnalyteFF", "Using synchronous FF", {120, 270, 2820, 255}, &interf);
  option(w, "MeasuredbySTD", "Measured using pure STD", {120, 570, 2820, 255}, &interf);
  option(w, "CalculatedbySTD", "Calculated using RM", {120, 870, 1740, 255}, &interf);
  // The borderless RorFGroup puts the FF/Ratio pair on the same row as "Calculated using RM", to
  // its right.
  Frame& rorf = frame(w, "RorFGroup", "", {1800, 810, 1200, 330}, &interf);
  rorf.setBorder(false);
  option(w, "RorFF", "FF", {0, 45, 480, 225}, &rorf);
  option(w, "RorFR", "Ratio", {480, 45, 720, 225}, &rorf);
  // Unlike LinearAve1, this frame keeps its border.
  Frame& fit2 = frame(w, "LinearAve2", "", {120, 1230, 2820, 450}, &interf);
  option(w, "LinearFit2", "LinearFit", {120, 150, 1200, 225}, &fit2);
  option(w, "Average2", "Average", {1440, 150, 1200, 225}, &fit2);
  // InputFF starts hidden, with "Input FF" as its text.
  auto& input = w.add<TextBox>("InputFF", &interf, {120, 1770, 1500, 315});
  input.setText("Input FF");
  input.setAlignment(Alignment::Center);
  input.setBackColor(kPanelBlue);
  input.setVisible(false);

  // This checkbox is at window level at y 4290, below both 2160-high frames, which end at 4260.
  // Its width of 6420 spans both of them.
  auto& ignore = w.add<CheckBox>("NoInterferenceCorr", nullptr, {120, 4290, 6420, 255});
  ignore.setCaption("Ignore interferences");

  attachIsotopeCorCalHandlers(w);
  attachFractionationHandlers(w);
}

}  // namespace peltrix::isotopewindows::detail
