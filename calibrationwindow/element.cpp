// The element, unit, standard and analysis choice of the calibration window,
// the notes, the calibration-mode and standards options and "Confirm", which
// applies them to the current element.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "calibration/run_bridge.h"
#include "calibration/calibration_figure.h"
#include "calibration/element_choices.h"
#include "calibration/external_calibration.h"
#include "calibrationwindow/califigure.h"
#include "charts/result_charts.h"
#include "calibrationwindow/detail.h"
#include "common/run_state.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/workbook.h"
#include "solution/oxide_correction.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::calibrationwindow::detail {

using namespace peltrix::ui;
using calibration::CalibrationMode;
using calibration::StandardAction;
namespace cal_rows = frame::calibration_rows;

namespace {

std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }
long long rowOf(const Variant& v) { return static_cast<long long>(variantNumber(v)); }


// Whether the run's oxide correction had a mixed standard to calibrate on
// (else its oxide-corrected contents could not be computed), its tables there.
bool oxideCorrectionCalibrated() {
  sheet::Sheet* calc = findSheet("Calculation");
  return calc != nullptr && findSheet("R.V.") != nullptr && solution::MixedStandardsMarked(*calc, run().AnalysisNum);
}

// The position of the element's heading among the headings of the elements
// that have oxide-interference coefficients ("R.V." E226:CC226); 0 when absent.
int oxideHeadingPosition(long long col) {
  sheet::Sheet* calc = findSheet("Calculation");
  sheet::Sheet* rv = findSheet("R.V.");
  if (calc == nullptr || rv == nullptr) return 0;  // no table to look in
  const std::string heading = calc->text(frame::calculation_rows::kSymbolRow, i32(col));
  for (int c = frame::oxide_columns::kFirst; c <= 81; ++c)
    if (!heading.empty() && sheet::textEqualsIgnoreCase(rv->text(frame::oxide_rows::kCorrectableRow, c), heading))
      return c - 4;
  return 0;
}

// That position; 0 also in a run whose correction had no mixed standard to calibrate on.
int oxideCoefficientPosition(long long col) { return oxideCorrectionCalibrated() ? oxideHeadingPosition(col) : 0; }

// A typed number: the whole text (blanks around it allowed) must read as one.
bool parseNumber(const std::string& text, double& out) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::size_t e = text.find_last_not_of(" \t");
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && !t.empty() && std::isfinite(out);
}

// The slope or intercept of the mode "Experiential Correct": the typed number,
// or the full-precision value of the cell when the analyst typed nothing.
bool typedValue(const char* box, bool typed, long long row, long long col, const char* what,
                std::optional<double>& out) {
  if (!typed) {
    const Variant v = sheetOf("Calibration").value(i32(row), i32(col));
    out = v.isNumber() ? std::optional<double>(v.number()) : std::nullopt;  // not a number: the cell stays as it is
    return true;
  }
  const std::string text = C<TextBox>(box).text();
  double d = 0;
  if (!parseNumber(text, d)) {
    ui::msgBox("The " + std::string(what) + " \"" + text +
                   "\" is not a number! Type a number (with a point as decimal separator), or choose another "
                   "calibration mode.",
               MsgButtons::OK, MsgIcon::Exclamation, run().MsgTitle);
    return false;
  }
  out = d;
  return true;
}

// The chart series of a standard analysis (series k of chart object 1 of
// "CaliFigure", or of the chart that continues it).
// None without the figure sheet.
sheet::ChartSeries* standardSeries(long long index) {
  sheet::Sheet* figure = findSheet(calibration::kCalibrationFigureSheet);
  return figure != nullptr ? charts::calibrationStandardSeries(*figure, index) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- element

void ShowFitValues() {
  const RunState& r = run();
  const long long cc = calibration::chartMirrorColumn();
  sheet::Sheet* cal = findSheet("Calibration");
  if (cal == nullptr) return;  // nothing calibrated to show
  showInBox("Correlation", boxText(cal->value(i32(rowOf(r.CaliSummaryRow)), i32(cc))));
  showInBox("Intercept", boxText(cal->value(i32(rowOf(r.CaliInterceptRow)), i32(cc))));
  showInBox("SlopeValue", boxText(cal->value(i32(rowOf(r.CaliSlopeRow)), i32(cc))));
}

void ChooseElement(bool force) {
  RunState& r = run();
  auto& elements = C<ComboBox>("ElementName");
  const int index = elements.listIndex();
  if (index < 0) return;
  if (!force && index + 5 == activeColumn()) return;
  r.ActiveEleCol = index + 5;
  const long long col = index + 5;
  const std::string label = elements.text();

  if (laserRun()) {
    r.BlankNum = 1;
    if (sheet::Sheet* es = findSheet("ElementSummary")) showUnit(es->text(frame::summary_rows::kClassRow, i32(col)));
    M("DeleteEle").setCaption(calibration::IsotopeInCalibration(col) ? r.Captions[Caption::DeleteIsotope]
                                                                        : r.Captions[Caption::AddIsotope]);
  } else {
    std::string unit;
    // The normalising box follows the unit once the unit box shows it.
    if (sheet::Sheet* calc = findSheet("Calculation")) {
      unit = calc->text(frame::calculation_rows::kKindRow, i32(col));
      if (showUnit(unit)) C<CheckBox>("ChooseNIS").setEnabled(unit == "Counts" || unit == "OxideCorCon");
    }
    if (unit != "OxideCorCon" && oxideCoefficientPosition(col) != 0) {
      if (C<CheckBox>("CorrOxideAll").checked()) {
        if (showUnit("OxideCorCon")) EleUnitClick();
      } else {
        ui::msgBox("Oxide interference could be corrected for this element!", MsgButtons::OK, MsgIcon::Exclamation,
                   r.MsgTitle);
        ui::focusIfAble(C<ComboBox>("EleUnit"));
      }
    }
  }
  // The drift switch as the element has it (none to show without "Calculation").
  if (findSheet("Calculation") != nullptr)
    C<CheckBox>("TDCor").setChecked(calibration::TimeDriftCorrectionOn(col));

  // The chart mirror, the figure's title and the helper cells follow the
  // element, in the sheets the workbook has.
  if (sheet::Workbook* book = navigation::openCalculationWorkbook()) {
    const frame::RunGeometry g = frame::runGeometry();
    charts::ShowElementOnCalibrationChart(
        *book, {calibration::chartMirrorColumn(), charts::chartHelperColumn(solutionRun(), g.n, g.D)}, index + 1, label,
        frame::spreadsheetView().activeSheet);
  }
  sheet::Sheet* cal = findSheet("Calibration");
  ShowFitValues();
  if (cal != nullptr) C<TextBox>("Ccomments").setText(cal->text(cal_rows::kNoteRow, i32(col)));
  UpdateStandardOptionCaptions();
  ShowStandardResults();
}

namespace {

// The unit of a solution element: its cells in "Calibration" (unit and chart
// caption) and in "Calculation" row 3, which the formulas read.
void writeSolutionUnit(long long col, const std::string& unit) {
  if (sheet::Sheet* cal = findSheet("Calibration")) {
    cal->setValue(cal_rows::kUnitRow, i32(col), Variant(unit));
    cal->setValue(cal_rows::kCaptionRow, i32(col),
                  Variant("(" + cal->text(cal_rows::kUnitRow, i32(col)) + ") " + cal->text(cal_rows::kNoteRow, i32(col))));
  }
  if (sheet::Sheet* calc = findSheet("Calculation"))
    calc->setValue(frame::calculation_rows::kKindRow, i32(col), Variant(unit));
}

}  // namespace

void EleUnitClick() {
  RunState& r = run();
  const long long col = activeColumn();
  auto& unitBox = C<ComboBox>("EleUnit");
  const std::string unit = unitBox.text();
  if (laserRun()) {
    // The normalising box is for the strategies that normalise.
    C<CheckBox>("ChooseNIS").setEnabled(r.ProDataType != ProDataType::HfIsoRatio &&
                                               r.CalibrationStrategy != CalibrationStrategy::Simple);
    if (sheet::Sheet* es = findSheet("ElementSummary")) es->setValue(frame::summary_rows::kClassRow, i32(col), Variant(unit));
    return;
  }
  if (unit == "OxideCorCon" && oxideCoefficientPosition(col) == 0) {
    ui::msgBox("Oxide interference correction could NOT be made for this element! Please select \"Concentration "
               "or Counts\".",
               MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
    // The element keeps the unit it had, when the box can show it again.
    sheet::Sheet* calc = findSheet("Calculation");
    if (calc != nullptr && showUnit(calc->text(frame::calculation_rows::kKindRow, i32(col)))) return;
  }
  writeSolutionUnit(col, unit);
  C<CheckBox>("ChooseNIS").setEnabled(unit == "Counts" || unit == "OxideCorCon");
  ShowStandardResults();
}

namespace {

// "Corr oxideinterfer of all" ticked: every element of the oxide table takes
// the oxide-corrected content at once (an element picked later while it is
// ticked takes it too).
void CorrOxideAllClick() {
  if (laserRun() || !C<CheckBox>("CorrOxideAll").checked()) return;
  const long long last = run().IsotopeNum + 4;
  // The mixed standards are looked for once: writing the units does not move them.
  const bool calibrated = oxideCorrectionCalibrated();
  for (long long col = 5; col <= last && calibrated; ++col) {
    if (oxideHeadingPosition(col) != 0 &&
        sheetOf("Calculation").text(frame::calculation_rows::kKindRow, i32(col)) != "OxideCorCon")
      writeSolutionUnit(col, "OxideCorCon");
  }
  if (sheet::Sheet* calc = findSheet("Calculation")) {
    const std::string unit = calc->text(frame::calculation_rows::kKindRow, i32(activeColumn()));
    if (showUnit(unit)) C<CheckBox>("ChooseNIS").setEnabled(unit == "Counts" || unit == "OxideCorCon");
  }
  ShowFitValues();
  ShowStandardResults();
}

}  // namespace

// ---------------------------------------------------------------- standard

void UpdateStandardOptionCaptions() {
  RunState& r = run();
  const std::string S = C<ComboBox>("Standards").text();
  const std::string E = C<ComboBox>("ElementName").text();
  // The entry is the running number, "_" and the reference material's name.
  std::size_t digits = 0;
  while (digits < S.size() && std::isdigit(static_cast<unsigned char>(S[digits]))) ++digits;
  r.SelectedStandardName = digits > 0 && digits < S.size() && S[digits] == '_' ? S.substr(digits + 1) : S;
  const std::string& name = r.SelectedStandardName;
  C<OptionButton>("DeloneSoneE").setCaption(r.Captions[Caption::Delete] + S + "/" + E);
  C<OptionButton>("AddoneSoneE").setCaption(r.Captions[Caption::Add] + S + "/" + E);
  C<OptionButton>("DelOneSallE").setCaption(r.Captions[Caption::Delete] + S + "/" + r.Captions[Caption::AllElements]);
  C<OptionButton>("DeleteoneEallS")
      .setCaption(r.Captions[Caption::DeleteAll] + name + (C<CheckBox>("DelAllEle").checked() ? "" : "/" + E));
  C<OptionButton>("AddoneEallS").setCaption(r.Captions[Caption::AddAllStd] + E);
}

void StandardsClick() {
  RunState& r = run();
  if (!activeSheetIs(calibration::kCalibrationFigureSheet)) return;
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  // The series highlighted so far goes back to a plain marker.
  const long long previous = r.ActiveStdNum;
  if (sheet::ChartSeries* shown = standardSeries(previous)) {
    // Index k + 2, unlike its first look; a colour too light for the white chart is made visible.
    const int color = charts::visibleSeriesColor(static_cast<int>(std::min(previous + 2, 1000LL)));
    shown->marker.background = color;
    shown->marker.foreground = color;
    shown->marker.style = sheet::MarkerStyle::Diamond;
    shown->marker.size = 10;
    shown->xErrorBars.reset();
    shown->yErrorBars.reset();
  }
  r.ActiveStdNum = C<ComboBox>("Standards").listIndex() + 1;
  if (sheet::ChartSeries* s = standardSeries(r.ActiveStdNum)) {
    s->marker.background = sheet::kColorNone;
    s->marker.foreground = 3;
    s->marker.style = sheet::MarkerStyle::Circle;
    // No larger than the other points: a spreadsheet that fills the
    // ring would hide the standards beside it under a disc.
    s->marker.size = 12;
    sheet::ErrorBars bars;
    bars.include = sheet::ErrorBarInclude::Both;
    bars.type = sheet::ErrorBarType::Percent;
    bars.amount = 20;
    bars.line.color = 3;
    s->xErrorBars = bars;
    s->yErrorBars = bars;
  }
  UpdateStandardOptionCaptions();
  view.screenUpdating = true;
}

void AnalysesClick() {
  RunState& r = run();
  r.ActiveSampNum = C<ComboBox>("Analyses").listIndex() + 1;
  sheet::Sheet& report = sheetOf("Report");
  const Variant flag =
      report.value(frame::figureDataRows(report).analysisRow(r.ActiveSampNum), frame::report_columns::kFigureFlag);
  M("SHActiveAnalysis")
      .setCaption(flag.isNumber() && flag.number() == 1 ? r.Captions[Caption::HideActiveAnalysis]
                                                       : r.Captions[Caption::ShowActiveAnalysis]);
}

// ---------------------------------------------------------------- confirm

void ApplyElementCalibration() {
  RunState& r = run();
  if (sheet::Sheet* cal = findSheet("Calibration")) cal->setVisibility(sheet::Visibility::Visible);
  if (laserRun()) r.BlankNum = 1;
  const long long c = activeColumn();

  // The calibration mode: the first option chosen decides.
  reported("Applying the calibration mode", [&] {
    if (C<OptionButton>("RevisedbyHand").value()) {
      calibration::TypedFit fit;
      // Checked before anything is written (ConfirmEleCClick).
      typedValue("SlopeValue", typedBoxes().slope, rowOf(r.CaliSlopeRow), c, "slope", fit.slope);
      typedValue("Intercept", typedBoxes().intercept, rowOf(r.CaliInterceptRow), c, "intercept", fit.intercept);
      calibration::ApplyCalibrationMode(CalibrationMode::Typed, c, fit);
    } else if (C<OptionButton>("SimpleLinearFit").value()) {
      calibration::ApplyCalibrationMode(CalibrationMode::SimpleLinearFit, c);
    } else if (C<OptionButton>("NoCal").value()) {
      auto& all = C<CheckBox>("NoCalAll");
      calibration::ApplyCalibrationMode(CalibrationMode::NoCalibration, c, {}, all.checked());
      if (all.checked()) all.setChecked(false);
    } else if (C<OptionButton>("NormalCal").value()) {
      calibration::ApplyCalibrationMode(CalibrationMode::ContentWeighted, c);
    }
  });

  // The standards in use: the first option chosen decides.
  reported("Changing the standards in use", [&] {
    const long long stdIndex = r.ActiveStdNum;
    const std::string& material = r.SelectedStandardName;
    if (C<OptionButton>("DeloneSoneE").value()) {
      calibration::ApplyStandardAction(StandardAction::RemoveFromElement, c, stdIndex, material, false);
    } else if (C<OptionButton>("AddoneSoneE").value()) {
      calibration::ApplyStandardAction(StandardAction::AddToElement, c, stdIndex, material, false);
    } else if (C<OptionButton>("DelOneSallE").value()) {
      calibration::ApplyStandardAction(StandardAction::RemoveFromAllElements, c, stdIndex, material, false);
    } else if (C<OptionButton>("AddoneEallS").value()) {
      calibration::ApplyStandardAction(StandardAction::AddAllToElement, c, stdIndex, material, false);
    } else if (C<OptionButton>("DeleteoneEallS").value()) {
      calibration::ApplyStandardAction(StandardAction::RemoveMaterial, c, stdIndex, material,
                                       C<CheckBox>("DelAllEle").checked());
    } else if (C<OptionButton>("RoverAllStd").value()) {
      frame::SpreadsheetView& view = frame::spreadsheetView();
      view.screenUpdating = false;
      selectSheetIfShown("Calibration");
      calibration::ApplyStandardAction(StandardAction::RecoverAll, c, stdIndex, material, false);
      selectSheetIfShown(calibration::kCalibrationFigureSheet);
      view.screenUpdating = true;
    }
  });

  // The boxes show what the element's cells hold now.
  if (C<ComboBox>("Standards").text().empty() && C<ComboBox>("ElementName").text().empty()) return;
  if (sheet::Sheet* cal = findSheet("Calibration")) {
    showInBox("Correlation", boxText(cal->value(i32(rowOf(r.CaliSummaryRow)), i32(c))));
    showInBox("Intercept", boxText(cal->value(i32(rowOf(r.CaliInterceptRow)), i32(c))));
    showInBox("SlopeValue", boxText(cal->value(i32(rowOf(r.CaliSlopeRow)), i32(c))));
    C<TextBox>("Ccomments").setText(cal->text(cal_rows::kNoteRow, i32(c)));
  }
}

void ConfirmEleCClick() {
  RunState& r = run();
  // Typed slope and intercept must be numbers; nothing is applied otherwise.
  if (C<OptionButton>("RevisedbyHand").value()) {
    std::optional<double> v;
    if (!typedValue("SlopeValue", typedBoxes().slope, rowOf(r.CaliSlopeRow), activeColumn(), "slope", v)) return;
    if (!typedValue("Intercept", typedBoxes().intercept, rowOf(r.CaliInterceptRow), activeColumn(), "intercept", v))
      return;
  }
  ApplyElementCalibration();
  ShowStandardResults();
  C<OptionButton>("Noaction1").setValue(true);
  C<OptionButton>("Noaction2").setValue(true);
  C<TextBox>("Intercept").setEnabled(false);
  C<TextBox>("SlopeValue").setEnabled(false);
  C<OptionButton>("SimpleLinearFit").setValue(false);
  C<CheckBox>("DelAllEle").setChecked(false);
  typedBoxes().slope = typedBoxes().intercept = false;
  ui::focusIfAble(C<ComboBox>("ElementName"));
}

// ---------------------------------------------------------------- handlers

void attachElementHandlers(Window& w) {
  w.get<ComboBox>("ElementName").on(Event::Click, [] { ChooseElement(false); });
  w.get<ComboBox>("EleUnit").on(Event::Click, [] { EleUnitClick(); });
  w.get<CheckBox>("CorrOxideAll").on(Event::Click, [] { CorrOxideAllClick(); });
  w.get<ComboBox>("Standards").on(Event::Click, [] { StandardsClick(); });
  w.get<ComboBox>("Analyses").on(Event::Click, [] { AnalysesClick(); });
  w.get<TextBox>("Ccomments").on(Event::Change, [] {
    const std::string text = C<TextBox>("Ccomments").text();
    sheetOf("Calibration").setValue(cal_rows::kNoteRow, i32(activeColumn()), text.empty() ? Variant() : Variant(text));
  });
  w.get<CommandButton>("ConfirmEleC").on(Event::Click, [] { ConfirmEleCClick(); });

  // Calibration modes: three act at once, the typed one waits for "Confirm".
  w.get<OptionButton>("NoCal").on(Event::Click, [] {
    ConfirmEleCClick();
    ui::focusIfAble(C<ComboBox>("ElementName"));
  });
  w.get<OptionButton>("NormalCal").on(Event::Click, [] { ConfirmEleCClick(); });
  w.get<OptionButton>("SimpleLinearFit").on(Event::Click, [] { ConfirmEleCClick(); });
  w.get<OptionButton>("RevisedbyHand").on(Event::Click, [] {
    typedBoxes().slope = typedBoxes().intercept = false;
    for (const char* box : {"Intercept", "SlopeValue"}) {
      C<TextBox>(box).setEnabled(true);
      C<TextBox>(box).setBackColor(colors::ButtonFace);
    }
    ui::focusIfAble(C<CommandButton>("ConfirmEleC"));
  });
  w.get<TextBox>("SlopeValue").on(Event::Change, [] {
    if (typedBoxes().programWrites == 0) typedBoxes().slope = true;
  });
  w.get<TextBox>("Intercept").on(Event::Change, [] {
    if (typedBoxes().programWrites == 0) typedBoxes().intercept = true;
  });

  // Standards in use: applied by "Confirm".
  for (const char* o : {"DeloneSoneE", "AddoneSoneE", "DelOneSallE", "AddoneEallS", "RoverAllStd"})
    w.get<OptionButton>(o).on(Event::Click, [] { ui::focusIfAble(C<CommandButton>("ConfirmEleC")); });
  w.get<CheckBox>("DelAllEle").on(Event::Click, [] {
    RunState& r = run();
    const std::string text = r.Captions[Caption::DeleteAll] + r.SelectedStandardName;
    C<OptionButton>("DeleteoneEallS")
        .setCaption(C<CheckBox>("DelAllEle").checked() ? text : text + "/" + C<ComboBox>("ElementName").text());
  });
  // The drift switch: the current element's, or with "All" ticked every element's.
  w.get<CheckBox>("TDCor").on(Event::Click, [] {
    reported("Switching the time-drift correction", [] {
      const bool on = C<CheckBox>("TDCor").checked();
      if (C<CheckBox>("TDCorAll").checked())
        calibration::SetTimeDriftCorrectionForAll(on);
      else
        calibration::SetTimeDriftCorrection(activeColumn(), on);
    });
    ShowFitValues();
  });
  // Ticking "All" gives every element the current element's drift switch.
  w.get<CheckBox>("TDCorAll").on(Event::Click, [] {
    if (!C<CheckBox>("TDCorAll").checked()) return;
    reported("Switching the time-drift correction of all elements",
             [] { calibration::SetTimeDriftCorrectionForAll(C<CheckBox>("TDCor").checked()); });
    ShowFitValues();
  });
}

}  // namespace peltrix::calibrationwindow::detail
