// IsotopeCorCal: the options for the fractionation factor of the analysed
// element and of the interfering element, the typed factor, the question on
// replacing the interference reference material, and InterferenceCorrectionCR.
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/run_bridge.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "sheet/workbook.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::isotopewindows {

using namespace peltrix::ui;
using enum frame::CellId;
using frame::num;

namespace detail {

namespace {


int listPosition() { return corCal<ComboBox>("IsoStdList").listIndex(); }
std::string listText() { return corCal<ComboBox>("IsoStdList").text(); }

std::string materialName(int s) {
  if (s < 1 || s > static_cast<int>(run().IsoStdTable.materials())) return {};
  return run().IsoStdTable(static_cast<std::size_t>(s), 1).name;
}

// Columns of "Calculation" (n IsotopeNum, E RatioNum, F FFNum).
long long analyteStdColumn() { return run().IsotopeNum + 2 * run().RatioNum + 5; }
long long interferenceStdColumn() { return analyteStdColumn() + 1; }
long long typedFFColumn() {
  return 4 * run().IsotopeNum + run().RatioNum + run().FFNum + 7;
}

// Row 3 of a standard column of "Calculation": the material whose analyses it shows.
void nameStandardColumn(long long col, const std::string& name) {
  sheetOf("Calculation").setValue(frame::calculation_rows::kKindRow, static_cast<int>(col), Variant(name));
}

void setInterfCaption(const std::string& name) {
  corCal<Frame>("InterferenceEleIsoR").setCaption(interferenceCaption(name));
}

// What the interference methods that take a factor or ratio from a material
// need of it, per system: the interfering element, its share in the isotope
// reference table, the interference and what corrects it without the material.
struct InterferenceRoad {
  peltrix::ProDataType type;
  const char* element;
  const char* share;
  const char* interference;
  const char* analyte;
  const char* natural;  // the ratio the analyses keep ("" for none)
};
constexpr InterferenceRoad kRoads[] = {
    {ProDataType::SrIsoRatio, "Rb", "85Rb/86Sr", "87Rb on 87Sr", "Sr", "87Rb/85Rb"},
    {ProDataType::OsIsoRatio, "Re", "187Re/187Os", "187Re on 187Os", "Os", "187Re/185Re"},
    {ProDataType::NdIsoRatio, "Sm", "147Sm/144Nd", "144Sm on 144Nd", "Nd", ""},
};

// The material and method last told of, empty again when the program starts over.
std::string& toldLackingMaterial() {
  static std::string said;
  return said;
}
const ui::StartState toldLackingMaterialAtStart(ui::Layer::Windows, [] { toldLackingMaterial().clear(); });

// Said once per material and method: the material chosen for the interfering
// element carries none of it, so the road takes nothing from it and the
// analyses keep the correction they can have.
void tellWhenMaterialLacksInterferingElement() {
  const RunState& r = run();
  const std::string material = materialName(r.IsoStdIndex);
  if (material.empty() || isotopes::CarriesInterferingElement(material)) return;
  std::string& said = toldLackingMaterial();
  for (const InterferenceRoad& road : kRoads) {
    if (r.ProDataType != road.type) continue;
    const std::string key = std::string(kindText(r.ProDataType)) + "|" + material + "|" + variantText(cell(InterfMethod));
    if (key == said) return;
    said = key;
    const std::string file = r.IsotopeRatioFile + ".csv";
    msgBox(material + " carries no " + road.element + ": " + file + " gives it no " + road.share + ", so no " +
               road.element + " factor or ratio is taken from it. The " + road.interference + " is corrected with the " +
               road.analyte + " mass bias" + (*road.natural ? std::string(" and the natural ") + road.natural : "") +
               ", or with a factor typed under \"" + r.Captions[Caption::MeasuredbySTD] +
               "\". To take it from a reference material, measure one that carries " + road.element +
               " in the batch, with its " + road.share + " in " + file + ", and choose it in the list.",
           MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
    return;
  }
}

// ---------------------------------------------------------------- analyte group

void analyteSimple(int k91) {
  if (!guardOn()) return;
  activateWorkbook();
  corCal<Frame>("LinearAve1").setVisible(false);
  corCal<Frame>("FractionCorrGroup").setCaption(analyteCaption());
  setCell(AnalyteFFMethod, Variant(static_cast<double>(k91)));
  ChangeFractionationFactor();
}

void analyteFit(int k91) {
  if (!guardOn()) return;
  activateWorkbook();
  setCell(AnalyteFFMethod, Variant(static_cast<double>(k91)));
  run().STDFFFitMode = static_cast<int>(k91);
  isotopes::IsotopicFractionFactorExtCal(0, 0);
  ChangeFractionationFactor();
}

void applyFFofSTDClick() {
  if (!guardOn()) return;
  corCal<Frame>("LinearAve1").setVisible(true);
  const std::string name = listText();
  if (name.empty()) return;
  ScreenOff screen;
  activateWorkbook();
  setCell(FFStdName, Variant(name));
  nameStandardColumn(analyteStdColumn(), name);
  corCal<Frame>("FractionCorrGroup").setCaption(analyteCaption(name));
  if (run().STDFFFitMode == 3) {
    corCal<OptionButton>("Average1").setValue(true);
    setCell(AnalyteFFMethod, Variant(3.0));
  } else {
    corCal<OptionButton>("LinearFit1").setValue(true);
    setCell(AnalyteFFMethod, Variant(2.0));
  }
  isotopes::IsotopicFractionFactorExtCal(0, 0);
  ChangeFractionationFactor();
}

// ---------------------------------------------------------------- interference group

// The interfering element's factor of each reading: no workbook write while
// the window is not armed (the restore at load selects this option whenever
// K52 is empty, and must not change the recorded method).
void analyteFFClick() {
  corCal<Frame>("LinearAve2").setVisible(false);
  corCal<TextBox>("InputFF").setVisible(false);
  corCal<Frame>("RorFGroup").setVisible(false);
  setInterfCaption("");
  if (!guardOn()) return;
  activateWorkbook();
  setCell(InterfMethod, Variant(""));
  setCell(InterfFitMode, Variant(""));
  ChangeFractionationFactor();
}

void measuredbySTDClick() {
  ScreenOff screen;
  corCal<TextBox>("InputFF").setVisible(true);
  corCal<Frame>("RorFGroup").setVisible(false);
  corCal<Frame>("LinearAve2").setVisible(true);
  if (!guardOn()) return;
  activateWorkbook();
  RunState& r = run();
  sheet::Sheet& calc = sheetOf("Calculation");
  const auto col = static_cast<int>(typedFFColumn());
  namespace tf = frame::typed_factor_rows;
  const std::string saved = calc.text(tf::kTextRow, col);
  if (!variantIsBlank(calc.value(tf::kTextRow, col))) {
    corCal<TextBox>("InputFF").setText(saved);
  } else {
    corCal<TextBox>("InputFF").setText("");
    calc.clearContents(sheet::CellRect{tf::kMarkRow, col, tf::kMarkRow, col});
  }
  const int pos = listPosition();
  r.IsoStdIndex = static_cast<int>(pos + 1);
  nameStandardColumn(interferenceStdColumn(), listText());
  setCell(InterfStdPosition, Variant(static_cast<double>(pos)));
  setCell(InterfStdName, Variant(materialName(r.IsoStdIndex)));
  setCell(InterfMethod, Variant("M"));
  setCell(InterfFitMode, Variant(1.0));
  isotopes::IsotopicFractionFactorExtCal(1, 1);
  ChangeFractionationFactor();
  setInterfCaption(listText());
  tellWhenMaterialLacksInterferingElement();
}

// The typed factor of the interfering element, as typed, into every analysis
// row, row 2 (kept for the next opening) and the marker "Input" in row 1.
void inputFFChange() {
  const long long N = run().AnalysisNum;
  const auto col = static_cast<int>(typedFFColumn());
  std::string text = corCal<TextBox>("InputFF").text();
  sheet::Sheet& calc = sheetOf("Calculation");
  const auto write = [&](int r1, int r2) {
    // Typed text is a value, never a formula.
    if (!text.empty() && text.front() == '=')
      calc.cells(r1, col, r2, col).setValue(Variant(text));
    else
      calc.cells(r1, col, r2, col).setFormula(text);
  };
  namespace tf = frame::typed_factor_rows;
  if (N >= 1) write(frame::calculation_rows::kFirstAnalysisRow, static_cast<int>(N + 3));
  write(tf::kTextRow, tf::kTextRow);
  calc.setValue(tf::kMarkRow, col, Variant("Input"));
}

void calculatedbySTDClick() {
  corCal<Frame>("RorFGroup").setVisible(true);
  corCal<Frame>("LinearAve2").setVisible(true);
  corCal<TextBox>("InputFF").setVisible(false);
  if (!guardOn()) return;
  ScreenOff screen;
  setInterfCaption(listText());
  activateWorkbook();
  RunState& r = run();
  const int pos = listPosition();
  r.IsoStdIndex = static_cast<int>(pos + 1);
  nameStandardColumn(interferenceStdColumn(), listText());
  setCell(InterfStdPosition, Variant(static_cast<double>(pos)));
  setCell(InterfStdName, Variant(materialName(pos + 1)));
  setCell(InterfMethod, Variant("CR"));
  setCell(InterfFitMode, Variant(3.0));
  InterferenceCorrectionCR();
  ChangeFractionationFactor();
  tellWhenMaterialLacksInterferingElement();
}

// The question when the material chosen in the list is not the one recorded
// for the interference. False: go on without a material (none was recorded).
bool replaceQuestion() {
  RunState& r = run();
  const Variant recorded = cell(InterfStdPosition);
  if (recorded.isNumber() && static_cast<int>(recorded.number()) + 1 == r.IsoStdIndex) return true;
  const int answer = msgBox("Replacing " + r.InterfStd(1) + " with " + r.IsoQCStdNames(2) +
                                " for correcting interference?",
                            MsgButtons::YesNo, MsgIcon::Question, r.MsgTitle);
  if (answer == MsgYes) {
    setCell(InterfStdPosition, Variant(static_cast<double>(listPosition())));
    const std::string name = materialName(r.IsoStdIndex);
    setCell(InterfStdName, Variant(name));
    // The standard-only columns follow the new material.
    nameStandardColumn(interferenceStdColumn(), name);
    return true;
  }
  if (!recorded.isNumber()) return false;
  r.IsoStdIndex = static_cast<int>(recorded.number() + 1);
  return true;
}

enum class Member { RorFF, RorFR, LinearFit2, Average2 };

void familyClick(Member m) {
  if (!guardOn()) return;
  RunState& r = run();
  struct BackToList {
    ~BackToList() { run().IsoStdIndex = static_cast<int>(listPosition() + 1); }
  } back;
  if (!replaceQuestion()) return;
  const bool screenSwitch = m == Member::RorFF || m == Member::RorFR;
  if (screenSwitch) frame::spreadsheetView().screenUpdating = false;
  struct ScreenOn {
    bool on;
    ~ScreenOn() {
      if (on) frame::spreadsheetView().screenUpdating = true;
    }
  } screenOn{screenSwitch};
  setInterfCaption(materialName(r.IsoStdIndex));
  activateWorkbook();
  const auto compute = [] {
    if (corCal<OptionButton>("RorFR").value())
      isotopes::CalculateRbReRatioBySTD();
    else if (corCal<OptionButton>("MeasuredbySTD").value() || corCal<OptionButton>("RorFF").value())
      isotopes::IsotopicFractionFactorExtCal(1, 1);
  };
  switch (m) {
    case Member::RorFF:
      setCell(InterfMethod, Variant("CF"));
      isotopes::IsotopicFractionFactorExtCal(1, 1);
      break;
    case Member::RorFR:
      setCell(InterfMethod, Variant("CR"));
      isotopes::CalculateRbReRatioBySTD();
      break;
    case Member::LinearFit2:
    case Member::Average2: {
      const int mode = m == Member::LinearFit2 ? 2 : 3;
      setCell(InterfFitMode, Variant(static_cast<double>(mode)));
      r.STDFFFitMode = static_cast<int>(mode);
      compute();
      break;
    }
  }
  ChangeFractionationFactor();
  tellWhenMaterialLacksInterferingElement();
}

}  // namespace

void attachFractionationHandlers(Window& w) {
  w.get<OptionButton>("CorrInsFF").on(Event::Click, [] { analyteSimple(0); });
  w.get<OptionButton>("CorrAveFF").on(Event::Click, [] { analyteSimple(1); });
  w.get<OptionButton>("LinearFit1").on(Event::Click, [] { analyteFit(2); });
  w.get<OptionButton>("Average1").on(Event::Click, [] { analyteFit(3); });
  w.get<OptionButton>("ApplyFFofSTD").on(Event::Click, [] { applyFFofSTDClick(); });
  w.get<OptionButton>("AnalyteFF").on(Event::Click, [] { analyteFFClick(); });
  w.get<OptionButton>("MeasuredbySTD").on(Event::Click, [] { measuredbySTDClick(); });
  w.get<TextBox>("InputFF").on(Event::Change, [] { inputFFChange(); });
  w.get<OptionButton>("CalculatedbySTD").on(Event::Click, [] { calculatedbySTDClick(); });
  w.get<OptionButton>("RorFF").on(Event::Click, [] { familyClick(Member::RorFF); });
  w.get<OptionButton>("RorFR").on(Event::Click, [] { familyClick(Member::RorFR); });
  w.get<OptionButton>("LinearFit2").on(Event::Click, [] { familyClick(Member::LinearFit2); });
  w.get<OptionButton>("Average2").on(Event::Click, [] { familyClick(Member::Average2); });
}

}  // namespace detail

void InterferenceCorrectionCR() {
  if (!detail::guardOn()) return;
  const auto opt = [](const char* name) { detail::corCal<OptionButton>(name).setValue(true); };
  opt(run().STDFFFitMode == 2 ? "LinearFit2" : "Average2");
  if (variantText(detail::cell(InterfMethod)) == "CR") {
    opt("RorFR");
    isotopes::CalculateRbReRatioBySTD();
  } else {
    opt("RorFF");
    isotopes::IsotopicFractionFactorExtCal(1, 1);
  }
}

}  // namespace peltrix::isotopewindows
