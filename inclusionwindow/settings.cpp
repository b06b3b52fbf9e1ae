// The inclusion window's settings: the inclusion type, the host-subtraction
// method, the help, the normalising component with its content, Fe2+/TFe, the
// given value, the oxide display and the same-matrix option.
#include <string>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "inclusionwindow/detail.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::inclusionwindow::detail {

using namespace peltrix::ui;
namespace inc = peltrix::inclusions;
namespace ic = frame::inclusion_columns;

namespace {

// Handles the inclusion window's settings: inclusion type and method menus, help, the normalising
// component, the Fe2+/TFe, normalising content and given value boxes, and the oxide and
// same-matrix check boxes. Each handler writes its choice through the inclusions functions or a
// cell of the calculation workbook and returns at once while filling() is true, so values the
// window fills itself are not written back. Menu items are matched to enums by position:
// kTypeItems[i] is InclusionType i and kMethodItems[i] is Method i, both in methodClick's check
// marks and in attachSettingHandlers. A method change ends in LoadDataForInclusion(2), which
// empties the given values of every analysis.
constexpr const char* kTypeItems[] = {"SilicateI", "CarbonateI", "SulfideI", "FluidI"};
constexpr const char* kMethodItems[] = {"Elementcount", "Elementcontent", "Elementratio", "KdElement", "KdFeMg"};

std::string settingsLastAnalysisRow() {
  const frame::RunGeometry geo = frame::runGeometry();
  // Analyses start at row 101, so geo.N = 14 gives "114" for the range X101:X114.
  return std::to_string(100 + geo.N);
}

// The whole text is a number (the cell then holds that number).
bool wholeNumber(std::string_view text, double& v) { return sheet::parseNumber(text, v); }

void typeClick(inc::InclusionType type) {
  if (filling()) return;
  Window& w = Inclusion();
  const inc::InclusionTypeInfo& t = inc::inclusionTypeInfo(type);
  inc::WriteInclusionType(type);
  // Only the item whose name matches the type's menu item keeps its check mark.
  for (const char* item : kTypeItems) w.menu(item).setChecked(std::string_view(item) == t.menuItem);
  w.control("Element3").setEnabled(true);
  w.setCaption(t.caption);
  w.get<Label>("FeState").setCaption(t.feCaption);
  // Filling starts only after the type is written, so filling the Fe2+/TFe box does not run
  // feRatioChange.
  Filling fill;
  if (sheet::Sheet* info = runSheetIfAny("Information"))
    w.get<TextBox>("MIFe3").setText(boxText(info->value(inc::analysisRow(current()), ic::kFeRatio)));
}

void methodClick(inc::Method m) {
  if (filling()) return;
  Window& w = Inclusion();
  inc::WriteMethod(m);
  // Check marks rely on Method's integer values 0 to 4 following the order of kMethodItems.
  for (int i = 0; i < 5; ++i) w.menu(kMethodItems[i]).setChecked(i == static_cast<int>(m));
  w.control("Element1").setEnabled(true);
  w.control("OxideEleC").setEnabled(m == inc::Method::ElementCount || m == inc::Method::ElementContent);
  focusIfAble(w.control("Element1"));
  LoadDataForInclusion(2);
}

void helpClick() {
  const RunState& r = run();
  // The FluidI check mark chooses which of the two help texts is shown.
  const bool fluid = Inclusion().menu("FluidI").checked();
  msgBox(r.Captions[fluid ? Caption::HostSubtractHelpText : Caption::InclusionSetupHelpText], MsgButtons::OK,
         MsgIcon::Question, title());
}

// The analyst picks a normalising component.
void element3Click() {
  const frame::RunGeometry geo = frame::runGeometry();
  if (filling()) return;
  auto& list = C<ComboBox>("Element3");
  const std::string chosen = list.text();
  const std::string inUse = variantText(frame::readCell(calculationBook(), frame::CellId::InclusionNormalizer));
  // Picking the component already in the cell does nothing.
  if (inUse == chosen) return;
  if (msgBox("Do you want to change component in the inclusion for normalization?", MsgButtons::OKCancel,
             MsgIcon::Question, title()) == MsgCancel) {
    Filling fill;
    // On Cancel the list goes back to the component in the cell: blank when none, else the entry
    // at its stored 1-based position.
    if (inUse.empty()) {
      list.setListIndex(-1);
      list.setText("");
    } else {
      const int at = static_cast<int>(variantNumber(frame::readCell(calculationBook(),
                                                                    frame::CellId::InclusionNormalizerIndex)));
      if (at >= 1 && at <= list.listCount()) {
        list.setListIndex(at - 1);
      } else {
        // A position beyond the list (the frame's first 10 in a short run): H50 as it stands.
        list.setListIndex(-1);
        list.setText(inUse);
      }
    }
    return;
  }
  const int p = shownPosition(list);
  inc::WriteNormalizingComponent(chosen, p);
  // A contents prompt appears only for positions from 1 to geo.n; "BulkSal" gets its own prompt
  // and "BulkCom" none.
  const int m = geo.n;
  if (chosen == "BulkSal") {
    msgBox("Please input the bulk salinity for your inclusion sample in the RANGE of X101:X" + settingsLastAnalysisRow() + "!",
           MsgButtons::OK, MsgIcon::Exclamation, title());
  } else if (chosen != "BulkCom" && p >= 1 && p <= m) {
    msgBox("Please input the contents of " + symbolOf(p) + " in inclusions in the RANGE of X101:X" +
               settingsLastAnalysisRow() + "!",
           MsgButtons::OK, MsgIcon::Exclamation, title());
  }
  if (chosen != "BulkCom") showInformationSheet();
  Filling fill;
  if (sheet::Sheet* info = runSheetIfAny("Information"))
    C<TextBox>("FIISCon").setText(boxText(info->value(inc::analysisRow(current()), ic::kNormalizingContent)));
}

// The analyst edits the normalising content of the current analysis.
void normalizingContentChange() {
  if (filling()) return;
  // The typed text is written as boxNumber reads it, without a range check.
  inc::WriteNormalizingContent(current(), boxNumber(C<TextBox>("FIISCon").text()));
}

// The analyst edits Fe2+/TFe (x of FexS) of the current analysis.
void feRatioChange() {
  if (filling()) return;
  const std::string text = C<TextBox>("MIFe3").text();
  double v = 0;
  // Only text that is wholly a number in (0, 1] is written: 0.5 is kept, while 0, 1.2 or "0.5a"
  // bring the message and leave the cell as it was.
  if (wholeNumber(text, v) && v > 0 && v <= 1) {
    inc::WriteFeRatio(current(), v);
    return;
  }
  msgBox("The ratio of Fe2+/TFe must be <=1 and >0!", MsgButtons::OK, MsgIcon::Exclamation, title());
}

// The analyst edits the given value (target) of the current analysis.
void givenValueChange() {
  if (filling()) return;
  Window& w = Inclusion();
  auto& box = w.get<TextBox>("ContentRatioInput");
  const std::string text = box.text();
  const int n = current();
  // An empty box, or any value for a fluid inclusion, is written as typed with no checks.
  if (text.empty() || w.menu("FluidI").checked()) {
    inc::WriteTarget(n, text, true);
    return;
  }
  if (cellMethod() == inc::Method::KdFeMg) {
    // Kd(Fe/Mg) needs both elements; otherwise the box is emptied under Filling, so this handler
    // is not run again, and the target is cleared.
    if (w.get<ComboBox>("Element1").text().empty() || w.get<ComboBox>("Element2").text().empty()) {
      {
        Filling fill;
        box.setText("");
      }
      inc::WriteTarget(n, "", true);
      msgBox("Please correctly set the two elements used for correction!", MsgButtons::OK, MsgIcon::Exclamation,
             title());
      return;
    }
    const double v = boxNumber(text);
    // The partial entries "0", "0." and "." are skipped, so typing "0.31" raises no warning on the
    // way; values outside 0.2 to 0.4 warn but are still written.
    if (text != "0" && text != "0." && text != "." && (v > 0.4 || v < 0.2))
      msgBox("Value of Kd(Fe/Mg) range is generally 0.3+/-0.03 for Ol, Cpx and Opx.", MsgButtons::OK,
             MsgIcon::Exclamation, title());
  }
  inc::WriteTarget(n, text, false);
}

// The analyst ticks or clears "Oxide": the measured value of a trace element
// as oxide per cent.
void oxideClick() {
  if (filling()) return;
  RunState& r = run();
  Window& w = Inclusion();
  const int p1 = r.HostElement1;
  const bool ticked = w.get<CheckBox>("OxideEleC").checked();
  std::string cls;
  // The class comes from column p1 + 4 of the summary's class row; without an ElementSummary sheet
  // it stays empty and no conversion happens.
  if (sheet::Sheet* es = runSheetIfAny("ElementSummary")) cls = es->text(frame::summary_rows::kClassRow, p1 + 4);
  if (ticked && cls == "trace") {
    const auto& e1 = w.get<ComboBox>("Element1");
    const int shown = shownPosition(e1);
    const double factor = shown >= 1 ? r.IsotopeTable(static_cast<std::size_t>(shown)).compoundFactor : 0.0;
    auto& measured = w.get<TextBox>("ContentRatio");
    Filling fill;
    // The shown value is multiplied by the compound factor and divided by 10000: 500 with a factor
    // of 1.5 shows 0.075; the factor is 0 when no element is shown.
    measured.setText(boxText(Variant(boxNumber(measured.text()) * factor / 10000)));
    w.get<Label>("Label1").setCaption(e1.text() + " (oxide%)");
    return;
  }
  // Clearing the tick, or a non-trace element, refreshes the window so the measured value shows
  // unconverted again.
  LoadDataForInclusion(1);
}

// The analyst ticks or clears "Use same matrix for all inclusion".
void sameMatrixClick() {
  if (filling()) return;
  RunState& r = run();
  auto& box = C<CheckBox>("SameMatrix");
  const int n = current();
  if (box.checked()) {
    // The current analysis number is stored as the host analysis; a refresh ticks the box whenever
    // this cell is non-blank.
    frame::writeCell(calculationBook(), frame::CellId::HostAnalysis, Variant(n));
    box.setCaption("Use the same matrix (" + r.AnalysisTable(static_cast<std::size_t>(n)).name + ")");
  } else {
    frame::clearCell(calculationBook(), frame::CellId::HostAnalysis);
    box.setCaption("Use the same matrix for all inclusions");
  }
}

}  // namespace

void attachSettingHandlers(Window& w) {
  // Indexes 0 to 3 become the four inclusion types in the order of kTypeItems.
  for (int i = 0; i < 4; ++i) {
    const auto type = static_cast<inc::InclusionType>(i);
    w.menu(kTypeItems[i]).on([type] { guarded("The inclusion type", [type] { typeClick(type); }); });
  }
  for (int i = 0; i < 5; ++i) {
    const auto m = static_cast<inc::Method>(i);
    w.menu(kMethodItems[i]).on([m] { guarded("The host-subtraction method", [m] { methodClick(m); }); });
  }
  w.menu("HelpIS").on([] { guarded("The help", helpClick); });
  w.get<ComboBox>("Element3").on(Event::Click, [] { guarded("The normalising component", element3Click); });
  w.get<TextBox>("FIISCon").on(Event::Change, [] { guarded("The normalising content", normalizingContentChange); });
  w.get<TextBox>("MIFe3").on(Event::Change, [] { guarded("Fe2+/TFe", feRatioChange); });
  w.get<TextBox>("ContentRatioInput").on(Event::Change, [] { guarded("The given value", givenValueChange); });
  w.get<CheckBox>("OxideEleC").on(Event::Click, [] { guarded("The oxide display", oxideClick); });
  w.get<CheckBox>("SameMatrix").on(Event::Click, [] { guarded("The same matrix", sameMatrixClick); });
}

}  // namespace peltrix::inclusionwindow::detail
