// The window CommonPbCorr ("Common Pb correction"): the common-lead composition
// from the two-stage model age or typed, the mercury monitor, and the button
// that corrects the current analysis or takes its correction back.
#include <cstdio>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/isotope_constants.h"
#include "common/run_state.h"
#include "common/text_file.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/workbook_frame.h"
#include "isotopes/run_bridge.h"
#include "isotopes/common_pb.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "sheet/numfmt.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::isotopewindows {

using namespace peltrix::ui;
using frame::AnalysisCell;
using isotopes::HgMonitor;

namespace detail {

namespace {

template <class T>
T& pbControl(std::string_view name) {
  return CommonPbCorr().get<T>(name);
}

// The English captions; the design uses kCorrect before the interface language is known, and the
// load localises it.
const char* kCorrect = "Correct Common Pb";
const char* kCancel = "Cancel Pb Correction";
// The button's caption for each state, in the interface language.
std::string correctCaption() { return englishInterface() ? kCorrect : "校正普通Pb"; }
std::string cancelCaption() { return englishInterface() ? kCancel : "取消普通Pb校正"; }

bool rawSheetsDeleted() {
  // Absent from the workbook, or holding any text other than "DELRaw", counts as not deleted.
  const std::optional<Variant> mark = navigation::calculationCell(frame::CellId::RawSheetsDeleted);
  return mark && variantText(*mark) == "DELRaw";
}

// An isotope counts as measured when it has a measured channel label.
bool measured(const char* isotope) { return !isotopes::MeasuredChannelLabel(isotope).empty(); }

// A typed entry into a cell of the current analysis sheet (never a formula).
void typeInto(AnalysisCell cell, const std::string& text) {
  frame::AnalysisSheet& s = currentAnalysisSheet();
  // Text starting with '=' is stored as a plain value so it is not evaluated; anything else goes
  // in as a typed entry through setFormula.
  if (!text.empty() && text.front() == '=')
    writeCell(s, cell, Variant(text));
  else
    s.setFormula(frame::rowOf(cell), frame::colOf(cell), text);
}

void setComposition(const char* box, double ratio) { pbControl<TextBox>(box).setText(isotopes::CompositionText(ratio)); }

void stmTimeChange() {
  RunState& r = run();
  const std::string age = pbControl<TextBox>("STMTime").text();
  const double leading = leadingNumber(age);
  // The warning is given only once a correction method is chosen; without one, an empty or too-old
  // age is passed over silently.
  if (!pbControl<ComboBox>("CPbCorrMethod").text().empty() && (age.empty() || leading > isotopes::kCommonPbMaxAge)) {
    msgBox("The age must be less than 3700 Ma!", MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
    return;
  }
  if (age.empty() || leading > isotopes::kCommonPbMaxAge) return;
  double t = 0;
  // The model composition is only taken when the whole text parses as a number; the leading number
  // serves only for the range check.
  if (sheet::parseNumber(age, t)) {
    const isotopes::CommonPbComposition pb = isotopes::StaceyKramersComposition(t);
    setComposition("CommPb64", pb.r64);
    setComposition("CommPb74", pb.r74);
    setComposition("CommPb84", pb.r84);
  }
  // The age is kept in the analysis' sheet, when there is one.
  if (findCurrentAnalysisSheet() != nullptr) typeInto(AnalysisCell::CommonPbAge, age);
}

// The monitors that were measured can be chosen; the chosen one is measured
// when either is.
void offerMeasuredMonitors() {
  const bool has201 = measured("201Hg"), has202 = measured("202Hg");
  auto& hg201 = pbControl<OptionButton>("Hg201");
  auto& hg202 = pbControl<OptionButton>("Hg202");
  // When neither monitor was measured, the enabled state is left alone.
  if (has201 || has202) {
    if (hg201.enabled() && !has201) hg201.setEnabled(false);
    if (hg202.enabled() && !has202) hg202.setEnabled(false);
  }
  // The selection moves from an unmeasured monitor to a measured one: Hg201 selected with only
  // Hg202 measured selects Hg202.
  if (hg201.value() && !has201 && has202) hg202.setValue(true);
  if (hg202.value() && !has202 && has201) hg201.setValue(true);
}

void methodClick() {
  const bool enabled = pbControl<ComboBox>("CPbCorrMethod").text() == "204Pb";
  // Only "204Pb" enables the controls; any other method also clears the age.
  if (!enabled) pbControl<TextBox>("STMTime").setText("");
  for (const char* name : {"STMTime", "Hg201", "Hg202", "CommPbCorr", "CommPb64", "CommPb74", "CommPb84"})
    CommonPbCorr().control(name).setEnabled(enabled);
  if (enabled) offerMeasuredMonitors();
  // After the raw sheets are gone, the button and the age stay disabled even under "204Pb".
  if (rawSheetsDeleted()) {
    pbControl<CommandButton>("CommPbCorr").setEnabled(false);
    pbControl<TextBox>("STMTime").setEnabled(false);
  }
}

// The monitor of a correction, or nothing when the analyst must choose first.
bool chooseMonitor(HgMonitor& monitor) {
  RunState& r = run();
  const bool has201 = measured("201Hg"), has202 = measured("202Hg");
  const bool pick201 = pbControl<OptionButton>("Hg201").value(), pick202 = pbControl<OptionButton>("Hg202").value();
  // Without a monitor, the correction goes on with monitor None only if the analyst answers Yes.
  if (!has201 && !has202) {
    monitor = HgMonitor::None;
    return msgBox("Neither Hg201 nor Hg202 was measured: the 204Hg under 204Pb cannot be subtracted. Correct the "
                  "analysis with its whole 204 signal taken as common 204Pb?",
                  MsgButtons::YesNo, MsgIcon::Question, r.MsgTitle) == MsgYes;
  }
  // A selected option counts only if its isotope was measured; otherwise the message names the
  // measured one and the correction stops.
  if (pick201 && has201) monitor = HgMonitor::Hg201;
  else if (pick202 && has202) monitor = HgMonitor::Hg202;
  else {
    msgBox(std::string("Please choose the Hg monitor that was measured (") + (has201 ? "Hg201" : "Hg202") + ")!",
           MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
    return false;
  }
  return true;
}

void applyCommonPbCorrection() {
  RunState& r = run();
  activateWorkbook();
  if (pbControl<ComboBox>("CPbCorrMethod").text() != "204Pb") return;
  const int a = activeAnalysis();
  sheet::Sheet& s = currentAnalysisSheet();
  auto& button = pbControl<CommandButton>("CommPbCorr");
  // The same button either corrects or takes the correction back: it applies only to an analysis
  // that is neither excluded nor already corrected.
  const std::string excluded = isotopes::CommonPbExclusion(a);
  const bool corrected = isotopes::CommonPbCorrected(a);
  const bool apply = excluded.empty() && !corrected;
  HgMonitor monitor = HgMonitor::None;
  if (pbControl<OptionButton>("Hg201").value()) monitor = HgMonitor::Hg201;
  // Hg202 is read last, so it decides the monitor if both options read true.
  if (pbControl<OptionButton>("Hg202").value()) monitor = HgMonitor::Hg202;
  if (apply) {
    // The 204Pb and monitor checks guard only the applying branch; taking a correction back needs
    // neither.
    if (!measured("204Pb")) {
      msgBox("No 204Pb was measured: common Pb cannot be corrected.", MsgButtons::OK, MsgIcon::Exclamation,
             r.MsgTitle);
      return;
    }
    if (!chooseMonitor(monitor)) return;
  }
  // The lookups are written in both branches, and before the age check, so a missing age still
  // leaves them in place.
  isotopes::WriteCommonPbLookups(s, monitor);
  if (apply) {
    const std::string age = pbControl<TextBox>("STMTime").text();
    if (age.empty()) {
      msgBox("Please input time!", MsgButtons::OK, MsgIcon::Question, r.MsgTitle);
      return;
    }
    isotopes::CommonPbSettings settings;
    settings.ageText = age;
    settings.r64 = pbControl<TextBox>("CommPb64").text();
    settings.r74 = pbControl<TextBox>("CommPb74").text();
    settings.r84 = pbControl<TextBox>("CommPb84").text();
    settings.monitor = monitor;
    // The analysis' own mass bias goes into the offsets.
    settings.massBias = isotopes::CommonPbMassBias(a);
    const std::string name = r.AnalysisTable(static_cast<std::size_t>(a)).name;
    // A 204 that does not stand out of its background is noise: subtracting
    // it as common lead would move the ages by chance.
    if (const auto common = isotopes::Common204Signal(s, monitor); common && !isotopes::Common204Significant(*common)) {
      msgBox(isotopes::Common204RefusalMessage(name, *common), MsgButtons::OK, MsgIcon::Information, r.MsgTitle);
      return;
    }
    // The offsets go in first because Radiogenic207 reads the corrected sheet.
    isotopes::ApplyCommonPbOffsets(s, a, settings);
    // A correction that leaves no radiogenic 207Pb has no age to give.
    if (const auto radiogenic = isotopes::Radiogenic207(s); radiogenic && !(*radiogenic > 0)) {
      // On refusal the offsets are removed and the age recomputed, returning the sheet to its
      // uncorrected state; the caption keeps "correct".
      isotopes::RemoveCommonPbOffsets(s, a);
      isotopes::RecomputePb76Age(a);
      msgBox(name + ": the common 207Pb of this correction exceeds the measured 207 signal (radiogenic 207Pb " +
                 sheet::formatValue(Variant(*radiogenic), "0.0") +
                 " cps). The correction is refused; choose another age or composition of the common lead.",
             MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
      return;
    }
    button.setCaption(cancelCaption());
  } else {
    // An excluded, uncorrected analysis is told why, and the removal and caption reset still run.
    if (!excluded.empty() && !corrected)
      msgBox(excluded + ": it is not corrected for common Pb.", MsgButtons::OK, MsgIcon::Information, r.MsgTitle);
    isotopes::RemoveCommonPbOffsets(s, a);
    button.setCaption(correctCaption());
  }
  // The 207Pb/206Pb age follows the sheet whichever branch ran.
  isotopes::RecomputePb76Age(a);
}

// The controls show the state of the current analysis: its method and model
// age when corrected (its own composition cells kept as they are).
void showState(bool corrected, const Variant& modelAge) {
  auto& method = pbControl<ComboBox>("CPbCorrMethod");
  auto& age = pbControl<TextBox>("STMTime");
  // For a corrected analysis, a composition box is overwritten only by a non-empty cell of its
  // own, so empty cells leave the box text as it was.
  if (corrected) {
    method.setText("204Pb");
    if (!variantIsBlank(modelAge)) {
      sheet::Sheet& s = currentAnalysisSheet();
      const std::string own[] = {readText(s, AnalysisCell::CommonPb64), readText(s, AnalysisCell::CommonPb74),
                                 readText(s, AnalysisCell::CommonPb84)};
      age.setText(variantText(modelAge));
      const char* boxes[] = {"CommPb64", "CommPb74", "CommPb84"};
      for (int k = 0; k < 3; ++k)
        if (!own[k].empty()) pbControl<TextBox>(boxes[k]).setText(own[k]);
    }
    pbControl<CommandButton>("CommPbCorr").setCaption(cancelCaption());
  } else {
    pbControl<CommandButton>("CommPbCorr").setCaption(correctCaption());
    // Index -1 leaves no method selected, so the controls read as uncorrected.
    method.setListIndex(-1);
    age.setText("");
  }
}

}  // namespace

void DesignCommonPbCorr(Window& w) {
  w.setCaption("Common Pb correction");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setFont(Font{"Times New Roman", 9});
  // Geometry is in twips; the outer size adds the border width and title height to the 4800 by
  // 2340 client area.
  w.setGeometry({0, 0, 4800 + kBorderWidth, 2340 + kTitleHeight});

  auto& comp = w.add<Frame>("Frame1", nullptr, {120, 120, 2160, 1500});
  comp.setCaption("Common Pb compositions");
  const char* labels[] = {"206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"};
  const char* boxes[] = {"CommPb64", "CommPb74", "CommPb84"};
  // The present-day common Pb of the Stacey-Kramers model, to three decimals.
  const PhysicalConstant* today[] = {&constants::kStaceyKramersPb206Pb204, &constants::kStaceyKramersPb207Pb204,
                                     &constants::kStaceyKramersPb208Pb204};
  const AnalysisCell cells[] = {AnalysisCell::CommonPb64, AnalysisCell::CommonPb74, AnalysisCell::CommonPb84};
  for (int k = 0; k < 3; ++k) {
    // Rows are 390 twips apart from 330; each label sits 30 lower than its box to line up with it,
    // and the labels are named Label14 to Label16.
    const int top = 330 + 390 * k;
    auto& l = w.add<Label>(std::string("Label") + std::to_string(14 + k), &comp, {120, top + 30, 1020, 255});
    l.setCaption(labels[k]);
    auto& b = w.add<TextBox>(boxes[k], &comp, {1140, top, 900, 315});
    char text[32];
    // For example, a present-day value is shown as "%.3f", three decimals.
    std::snprintf(text, sizeof text, "%.3f", today[k]->value);
    b.setText(text);
    b.setAlignment(Alignment::Center);
    // The composition boxes stay disabled until methodClick enables them under "204Pb".
    b.setEnabled(false);
    const AnalysisCell cell = cells[k];
    // The cell and the box name are captured by value because the loop's arrays are gone when the
    // handler runs; each box writes only to its own analysis cell.
    b.on(Event::Change, [cell, name = std::string(boxes[k])] { typeInto(cell, pbControl<TextBox>(name).text()); });
  }

  auto& set = w.add<Frame>("CorComPbSet", nullptr, {2400, 120, 2280, 1500});
  set.setCaption("Common Pb Correction");
  set.setForeColor(colors::Blue);
  w.add<Label>("Label6", &set, {120, 360, 1020, 255}).setCaption("Corrected by");
  auto& method = w.add<ComboBox>("CPbCorrMethod", &set, {1140, 315, 1020, 315});
  method.setStyle(ComboStyle::DropDownList);
  method.on(Event::Click, [] { methodClick(); });
  w.add<Label>("Label5", &set, {120, 750, 1020, 255}).setCaption("Corrected at");
  auto& age = w.add<TextBox>("STMTime", &set, {1140, 705, 660, 315});
  age.setToolTip("Age in Ma");
  age.setAlignment(Alignment::Center);
  age.setEnabled(false);
  age.on(Event::Change, [] { stmTimeChange(); });
  w.add<Label>("Label10", &set, {1860, 750, 300, 255}).setCaption("Ma");
  auto& hg201 = w.add<OptionButton>("Hg201", &set, {120, 1110, 1020, 255});
  hg201.setCaption("Hg201");
  hg201.setValue(true);  // design time: raises nothing
  hg201.setEnabled(false);
  auto& hg202 = w.add<OptionButton>("Hg202", &set, {1140, 1110, 1020, 255});
  hg202.setCaption("Hg202");
  hg202.setEnabled(false);

  auto& button = w.add<CommandButton>("CommPbCorr", nullptr, {120, 1770, 4560, 420});
  button.setCaption(kCorrect);
  // The button stays disabled until methodClick enables it under "204Pb".
  button.setEnabled(false);
  button.on(Event::Click, [] { applyCommonPbCorrection(); });
}

void CommonPbCorrLoad(Window& w) {
  frame::spreadsheetView().alerts = false;
  auto& method = pbControl<ComboBox>("CPbCorrMethod");
  // Of these items only "204Pb" enables the correction controls in methodClick.
  for (const char* m : {"204Pb", "208Pb", "Andersen"}) method.addItem(m);
  if (!englishInterface()) {
    w.setCaption("普通Pb校正");
    pbControl<Frame>("Frame1").setCaption("普通Pb组成");
    pbControl<Frame>("CorComPbSet").setCaption("校正设置");
    pbControl<CommandButton>("CommPbCorr").setCaption(correctCaption());
    pbControl<Label>("Label6").setCaption("校正方法");
    pbControl<Label>("Label5").setCaption("校正年龄");
  }
  // The window opens on the state of the current analysis.
  // (A corrected analysis without its sheet has no age to show: the state stays.)
  const bool corrected = isotopes::CommonPbCorrected(activeAnalysis());
  sheet::Sheet* s = corrected ? findCurrentAnalysisSheet() : nullptr;
  // Uncorrected, showState resets the controls; corrected, the age comes from the analysis sheet.
  if (!corrected || s != nullptr) showState(corrected, corrected ? readCell(*s, AnalysisCell::CommonPbAge) : Variant());
}

void CommonPbCorrUnload(Window&) {
  // Closing the window clears the check mark of its menu item; without that item nothing changes.
  if (ui::MenuItem* m = signalwindow::ChooseIntegral().findMenu("CommonPbCorrection")) m->setChecked(false);
}

}  // namespace detail

void ShowCommonPbState(bool corrected, const Variant& modelAge) {
  // Without the loaded window there are no controls to update.
  if (!CommonPbCorr().loaded()) return;
  detail::showState(corrected, modelAge);
}

void RawDataSheetsDeleted() {
  Window& w = CommonPbCorr();
  if (!w.loaded()) return;
  // Only the button and the age are disabled; methodClick keeps them disabled afterwards through
  // rawSheetsDeleted.
  w.control("CommPbCorr").setEnabled(false);
  w.control("STMTime").setEnabled(false);
}

}  // namespace peltrix::isotopewindows
