// The inclusion window's host subtraction: the choice of the two elements,
// "Subtract host" (solving the host proportion of the current analysis),
// "Recover", and the per-analysis refresh LoadDataForInclusion.
#include <cmath>
#include <string>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "inclusionwindow/detail.h"
#include "inclusionwindow/inclusion_window.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::inclusionwindow {

using namespace peltrix::ui;
namespace inc = peltrix::inclusions;
namespace ic = frame::inclusion_columns;
using namespace detail;

namespace {

// Handles the inclusion window's host-subtraction controls: the two element lists, "Subtract
// host", "Recover" and the refresh behind LoadDataForInclusion. Each handler reads the run state
// and cells of the calculation workbook, writes the analyst's choices through the inclusions
// functions, and sets Label1, whose caption names the given value of the current method. Handlers
// return at once while filling() is true, so boxes and lists filled inside a Filling scope never
// write back. The refresh picks which controls show by the checked method for count and content
// and by the method cell for the others. attachHostHandlers wires the four events, each run under
// guarded with a description.
std::string lastAnalysisRow() {
  const frame::RunGeometry geo = frame::runGeometry();
  // Analyses start at row 101, so a run with geo.N = 14 gives "114" and the prompt range
  // Z101:Z114.
  return std::to_string(100 + geo.N);
}

sheet::Sheet& information() { return inc::runSheet("Information"); }

Variant readCell(frame::CellId id) { return frame::readCell(calculationBook(), id); }

// A label begins with the element when its first two characters are exactly it.
bool beginsWith(const std::string& label, const char* element) { return label.rfind(element, 0) == 0; }

// A position held by a cell (I81, K81); 0 when it holds no position.
int positionIn(frame::CellId id) {
  const Variant v = readCell(id);
  // A blank or text cell gives 0, which showEntry treats as no entry; a stored 3.7 truncates to
  // position 3.
  return v.isNumber() ? static_cast<int>(v.number()) : 0;
}

// Shows the entry at 1-based position p of a list (no entry when p is outside
// the list), as the window's own fill.
void showEntry(ComboBox& list, int p) {
  // While this Filling lives, filling() is true, so the list's own click handler returns instead
  // of reacting to the index change.
  Filling fill;
  // Positions are 1-based and list indexes 0-based, so p = 3 selects index 2; p = 0 or past
  // listCount clears the selection with -1.
  list.setListIndex(p >= 1 && p <= list.listCount() ? p - 1 : -1);
}

// Shows a label in element list 2: its entry when the list has it.
void showLabel(ComboBox& list, const std::string& label) {
  Filling fill;
  const int at = list.findItem(label);
  if (at >= 0) {
    list.setListIndex(at);
  } else {
    // The index is cleared before the text is set, so a label missing from the list still shows as
    // free text.
    list.setListIndex(-1);
    list.setText(label);
  }
}

void showIn(const char* box, const std::string& text) {
  Filling fill;
  C<TextBox>(box).setText(text);
}

std::string caption() { return C<Label>("Label1").caption(); }
void setCaption(const std::string& c) { C<Label>("Label1").setCaption(c); }

// The symbol of whatever position the named list currently shows.
std::string symbolShown(const char* list) { return symbolOf(shownPosition(C<ComboBox>(list))); }

// ---------------------------------------------------------------- element 1

void element1Click() {
  // A fill by the window itself must not write cells or raise prompts.
  if (filling()) return;
  RunState& r = run();
  Window& w = Inclusion();
  auto& list = w.get<ComboBox>("Element1");
  const int p = shownPosition(list);
  const std::string chosen = list.text();
  // The run state takes the new position before any check, which is why the Cancel path below sets
  // it back.
  r.HostElement1 = p;
  if (runSheetIfAny("ElementSummary") != nullptr) inc::MarkElementTrace(p);
  // Choosing again the element already in the numerator cell stops here, after the run state and
  // trace mark are updated.
  if (variantText(readCell(frame::CellId::HostRatioNumerator)) == chosen) return;

  const auto method = checkedMethod();
  const int n = current();
  if (method == inc::Method::ElementCount || method == inc::Method::ElementContent) {
    // The question is asked only when a numerator is already set; on Cancel the list and run state
    // return to the position in the index cell.
    if (!variantIsBlank(readCell(frame::CellId::HostRatioNumerator)) &&
        msgBox("Do you want to change the ELEMENT for subtracting matrix?", MsgButtons::OKCancel, MsgIcon::Question,
               title()) == MsgCancel) {
      const int before = positionIn(frame::CellId::HostRatioNumeratorIndex);
      showEntry(list, before);
      r.HostElement1 = before;
      return;
    }
    inc::KeepGivenValues();
    if (method == inc::Method::ElementCount) {
      // Under the count method, the target of the current analysis becomes "0" and the caption
      // shows counts per second.
      inc::WriteTarget(n, "0", true);
      setCaption(chosen + " (cps)");
    } else {
      inc::WriteGivenLookup(p);
      setCaption(symbolOf(p) + " (ppm)");
    }
  } else if (method == inc::Method::ElementRatio) {
    // The ratio caption uses element 2's shown symbol as denominator.
    setCaption(symbolOf(p) + "/" + symbolShown("Element2"));
  } else if (method == inc::Method::KdElement) {
    setCaption("Kd(" + symbolOf(p) + ")");
  } else if (method == inc::Method::KdFeMg) {
    // Kd(Fe/Mg) needs element 1 to start with "Fe" and element 2 with "Mg"; either failure returns
    // before the caption or element is written.
    if (!beginsWith(chosen, "Fe")) {
      msgBox("You did not select Fe! Please try again.", MsgButtons::OK);
      return;
    }
    if (!beginsWith(w.get<ComboBox>("Element2").text(), "Mg")) {
      msgBox("You did not select Mg! Please try again.", MsgButtons::OK);
      focusIfAble(w.control("Element2"));
      return;
    }
    setCaption("Kd(Fe/Mg)");
  }
  // When none of the branches above matched, the caption left from before is written unchanged.
  inc::WriteGivenCaption(caption());
  inc::WriteHostElement1(chosen, p);
  showInformationSheet();
  msgBox("Please input " + caption() + " of inclusion in the RANGE of Z101:Z" + lastAnalysisRow() + "!",
         MsgButtons::OK, MsgIcon::Question, title());
  // A mode 1 refresh redraws the boxes for the new element without clearing given values.
  LoadDataForInclusion(1);
}

// ---------------------------------------------------------------- element 2

void element2Click() {
  if (filling()) return;
  Window& w = Inclusion();
  auto& list = w.get<ComboBox>("Element2");
  const int q = shownPosition(list);
  const std::string chosen = list.text();
  if (runSheetIfAny("ElementSummary") != nullptr) inc::MarkElementTrace(q);
  // Element 2 is written before the method is checked, so it is stored under every method.
  inc::WriteHostElement2(chosen, q);

  const int n = current();
  const auto method = checkedMethod();
  if (method == inc::Method::ElementRatio) {
    // Without an element 1 shown, the ratio is incomplete, so no caption is set and no prompt
    // appears.
    if (shownPosition(w.get<ComboBox>("Element1")) < 1) return;
    setCaption(symbolShown("Element1") + "/" + symbolOf(q));
    if (runSheetIfAny("ElementSummary") != nullptr) showIn("ContentRatio", boxText(inc::InclusionRatio(n)));
  } else if (method == inc::Method::KdFeMg) {
    if (!beginsWith(w.get<ComboBox>("Element1").text(), "Fe")) {
      msgBox("You did not select Fe! Please try again.", MsgButtons::OK, MsgIcon::Question, title());
      focusIfAble(w.control("Element1"));
      return;
    }
    if (!beginsWith(chosen, "Mg")) {
      msgBox("You did not select Mg! Please try again.", MsgButtons::OK, MsgIcon::Question, title());
      return;
    }
    setCaption("Kd(Fe/Mg)");
    // The Kd(Fe/Mg) value appears with three decimals, only when a Calculation sheet exists.
    if (runSheetIfAny("Calculation") != nullptr) showIn("ContentRatio", boxText(inc::KdFeMg(n), "0.000"));
  }
  inc::WriteGivenCaption(caption());
  showInformationSheet();
  msgBox("Please input the contents of " + caption() + " of inclusion in the RANGE of Z101:Z" + lastAnalysisRow() +
             "!",
         MsgButtons::OK, MsgIcon::Question, title());
}

// ---------------------------------------------------------------- Subtract host

void findProportionClick() {
  Window& w = Inclusion();
  RunState& r = run();
  const int n = current();
  // Reference materials are refused, and focus moves to "Recover" to go on.
  if (inc::IsReferenceMaterial(n)) {
    msgBox("Matrix cannot be subtracted for reference material! Please calculate the next analysis.", MsgButtons::OK,
           MsgIcon::Exclamation, title());
    focusIfAble(w.control("RecoverCalculate"));
    return;
  }
  const std::string given = w.get<TextBox>("ContentRatioInput").text();
  // The placeholder text "Input value" counts as no input.
  if (given.empty() || given == "Input value") {
    msgBox("Please input the value that you want, and try again!", MsgButtons::OK, MsgIcon::Question, title());
    return;
  }
  const double target = boxNumber(given);
  const int p1 = r.HostElement1;

  // Count, content and ratio come from the checked menu; otherwise Kd(Fe/Mg) is taken from the
  // method cell after checking both lists, and anything else solves as KdElement.
  inc::Method method = inc::Method::KdElement;
  if (const auto checked = checkedMethod();
      checked == inc::Method::ElementCount || checked == inc::Method::ElementContent ||
      checked == inc::Method::ElementRatio) {
    method = *checked;
  } else if (cellMethod() == inc::Method::KdFeMg) {
    if (!beginsWith(w.get<ComboBox>("Element1").text(), "Fe") || !beginsWith(w.get<ComboBox>("Element2").text(), "Mg")) {
      msgBox("Please correctly select Fe and Mg in the element lists!", MsgButtons::OK, MsgIcon::Question, title());
      return;
    }
    method = inc::Method::KdFeMg;
  }

  // The solve uses the target typed in the box and element 1's position from the run state.
  const inc::SolveOutcome out = inc::SolveHostProportion(n, method, target, p1);
  // Both boxes are filled before the status is checked, so a failed solve still shows what it
  // reached.
  showIn("ContentRatio", boxText(out.reached));
  showIn("HostProportion", boxText(out.hostProportion));
  if (out.status == inc::SolveOutcome::Status::NotReached) {
    // This analysis keeps its previous host proportion; the others are untouched.
    msgBox("The host proportion of " + r.AnalysisTable(static_cast<std::size_t>(n)).name + " (" +
               r.AnalysisTable(static_cast<std::size_t>(n)).sample + ") was not solved: " + out.problem +
               ". It keeps its previous value; please check its given value and intervals, and try again.",
           MsgButtons::OK, MsgIcon::Exclamation, title());
    // Returning here leaves "Subtract host" enabled for another try.
    return;
  }

  // The check of the solution against the given value of Z.
  sheet::Sheet& info = information();
  const std::int32_t row = inc::analysisRow(n);
  const Variant z = info.value(row, ic::kGivenValue);
  // A non-numeric result counts as 0 in the checks below.
  const double reached = out.reached.isNumber() ? out.reached.number() : 0.0;
  const double f = out.hostProportion.isNumber() ? out.hostProportion.number() : 0.0;
  if (z.isNumber() && z.number() != 0) {
    // A negative proportion or a relative gap over 10 % warns: Z = 0.30 and reached 0.34 give 0.04
    // / 0.30 ≈ 0.133 > 0.1. No cell changes either way.
    if (f < 0 || std::fabs(z.number() - reached) / std::fabs(z.number()) > 0.1)
      msgBox("The given value could be incorrect, please try another!", MsgButtons::OK, MsgIcon::Question, title());
  } else if (z.isEmpty() || (z.isNumber() && z.number() == 0)) {
    // A blank or zero Z takes the reached value, so the given value then matches the solution.
    info.setValue(row, ic::kGivenValue, Variant(reached));
  } else {
    // A Z that holds text is only reported, never overwritten.
    msgBox("The given value could be incorrect, please try another!", MsgButtons::OK, MsgIcon::Question, title());
  }
  // After a solved outcome the button stays disabled until a refresh enables it through
  // HostProportionOpen.
  w.control("FindProportion").setEnabled(false);
  focusIfAble(w.control("RecoverCalculate"));
}

void recoverClick() {
  inc::RecoverHostProportion(current());
  // The refresh after recovering shows the restored proportion and sets the button's state again,
  // so focus can return to it.
  LoadDataForInclusion(1);
  focusIfAble(C<CommandButton>("FindProportion"));
}

}  // namespace

// ---------------------------------------------------------------- refresh

namespace {
// Declared here so LoadDataForInclusion, defined before refresh, can call it.
void refresh(int mode);
}

void LoadDataForInclusion(int mode) {
  if (!ihRatioChecked()) return;
  guarded("The refresh of the inclusion window", [mode] { refresh(mode); });
}

namespace {

void refresh(int mode) {
  RunState& r = run();
  Window& w = Inclusion();
  // One Filling spans the whole refresh, so none of the box writes below reach givenValueChange or
  // the other change handlers.
  Filling fill;
  const int n = current();
  const std::int32_t row = inc::analysisRow(n);
  // Element 1 is read from the index cell, not the run state, and the run state is then brought in
  // line with it.
  const int p1 = positionIn(frame::CellId::HostRatioNumeratorIndex);
  auto& e1 = w.get<ComboBox>("Element1");
  auto& e2 = w.get<ComboBox>("Element2");

  // The workbook and its "Information" are there (the element's position was
  // read from it); "Calculation" and "ElementSummary" are checked where read.
  showEntry(e1, p1);
  showIn("HostProportion", boxText(inc::HostProportion(n)));
  // Clearing comes before the given value is read into its box, so a mode 2 refresh shows the
  // emptied cell.
  if (mode == 2) inc::ClearGivenValues();
  r.HostElement1 = p1;
  // The given value as it stands, in full: "Subtract host" solves to the box's number.
  showIn("ContentRatioInput", variantText(information().value(row, ic::kGivenValue)));
  const bool calculation = runSheetIfAny("Calculation") != nullptr;
  const bool summary = runSheetIfAny("ElementSummary") != nullptr;

  const auto checked = checkedMethod();
  const auto inCell = cellMethod();
  const std::string symbol1 = symbolOf(p1);
  const std::string label2 = variantText(readCell(frame::CellId::HostRatioDenominator));
  // Count and content are tested on the checked menu, the others on the method cell, so a checked
  // count or content menu wins over the cell.
  if (checked == inc::Method::ElementCount) {
    for (const char* c : {"Element2", "Line1", "OxideEleC"}) w.control(c).setVisible(false);
    inc::ClearHostElement2(true);
    if (calculation) showIn("ContentRatio", boxText(inc::CountOfElement(n, p1)));
    // Under count the box shows "0", replacing the cell text shown above.
    showIn("ContentRatioInput", "0");
    setCaption(symbol1 + " (cps)");
  } else if (checked == inc::Method::ElementContent) {
    w.control("Element2").setVisible(false);
    w.control("Line1").setVisible(false);
    w.control("OxideEleC").setVisible(true);
    w.get<CheckBox>("OxideEleC").setChecked(false);
    setCaption(symbol1 + " (ppm)");
    // The prompt appears only on a method change, with an empty given value and an element already
    // chosen.
    if (mode == 2 && w.get<TextBox>("ContentRatioInput").text().empty() && shownPosition(e1) >= 1)
      msgBox("Please input " + caption() + " in the RANGE of Z101:Z" + lastAnalysisRow() + " for subtracting matrix!",
             MsgButtons::OK, MsgIcon::Question, title());
    inc::ClearHostElement2(false);
    if (summary) showIn("ContentRatio", boxText(inc::InclusionRatio(n)));
  } else if (inCell == inc::Method::ElementRatio) {
    e2.setVisible(true);
    showLabel(e2, label2);
    w.control("Line1").setVisible(true);
    // The ratio and KdElement branches write their method back to the method cell.
    inc::WriteMethod(inc::Method::ElementRatio);
    if (summary) showIn("ContentRatio", boxText(inc::InclusionRatio(n)));
    // The denominator symbol comes from the denominator index cell, not from list 2's current
    // entry.
    setCaption(symbol1 + "/" + symbolOf(positionIn(frame::CellId::HostRatioDenominatorIndex)));
  } else if (inCell == inc::Method::KdElement) {
    e2.setVisible(false);
    w.control("Line1").setVisible(false);
    inc::WriteMethod(inc::Method::KdElement);
    if (calculation) showIn("ContentRatio", boxText(inc::KdOfElement1(n)));
    setCaption("Kd(" + symbol1 + ")");
  } else if (inCell == inc::Method::KdFeMg) {
    w.control("Line1").setVisible(true);
    e2.setVisible(true);
    showLabel(e2, label2);
    inc::WriteGivenCaption("Kd(Fe/Mg)");
    if (calculation) {
      const Variant d = inc::KdFeMg(n);
      // An error value from the Kd calculation shows as the word "Error".
      showIn("ContentRatio", d.isError() ? std::string("Error") : boxText(d));
    }
    setCaption("Kd(Fe/Mg)");
    if (!beginsWith(e1.text(), "Fe") || !beginsWith(e2.text(), "Mg"))
      msgBox("Please select the elements of Mg and Fe in the two ELEMENT LISTS!", MsgButtons::OK, MsgIcon::Question,
             title());
  }
  showIn("MIFe3", boxText(information().value(row, ic::kFeRatio)));
  showIn("FIISCon", boxText(information().value(row, ic::kNormalizingContent)));
  // The button is enabled from HostProportionOpen, not from whether a solve just ran.
  w.control("FindProportion").setEnabled(inc::HostProportionOpen(n));
  // A non-blank host analysis cell ticks "SameMatrix"; the refresh never clears the tick.
  if (!variantIsBlank(readCell(frame::CellId::HostAnalysis))) w.get<CheckBox>("SameMatrix").setChecked(true);
}

}  // namespace

namespace detail {

// Each handler runs under guarded with a description of the action, so a failure is reported under
// that name.
void attachHostHandlers(Window& w) {
  w.get<ComboBox>("Element1").on(Event::Click, [] { guarded("The choice of element 1", element1Click); });
  w.get<ComboBox>("Element2").on(Event::Click, [] { guarded("The choice of element 2", element2Click); });
  w.get<CommandButton>("FindProportion").on(Event::Click, [] { guarded("Subtract host", findProportionClick); });
  w.get<CommandButton>("RecoverCalculate").on(Event::Click, [] { guarded("Recover", recoverClick); });
}

}  // namespace detail

}  // namespace peltrix::inclusionwindow
