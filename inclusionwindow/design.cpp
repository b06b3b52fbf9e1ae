// The window Inclusion: its controls, menus and their design states, its load
// and unload, and the helpers its handlers share.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/run_state.h"
#include "common/text_file.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "inclusionwindow/detail.h"
#include "inclusionwindow/inclusion_window.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/window_slot.h"
#include "ui/workbook_display.h"

namespace peltrix::inclusionwindow {

using namespace peltrix::ui;
namespace inc = peltrix::inclusions;

namespace {

// Counts the Filling objects alive at once. A function-local static is created on first use, so it
// exists before any Filling constructor reads it.
int& fillDepth() {
  static int depth = 0;
  return depth;
}

// The lambda handed to the slot zeroes the fill depth. Whenever the slot runs it, filling() reads
// false until a new Filling is made.
WindowSlot slot([] { fillDepth() = 0; });

// The dim text colour of the disabled labels; the grey below is the back colour of the disabled
// host-proportion box.
constexpr Color kDimText = Color::rgb(64, 64, 64);
constexpr Color kGrey = Color::rgb(224, 224, 224);

// autoSize defaults to true. Callers pass false where the given width must hold, such as the
// empty, centred Label1.
Label& label(Window& w, const char* name, const char* caption, Rect g, bool autoSize = true) {
  Label& l = w.add<Label>(name, nullptr, g);
  if (autoSize) l.setAutoSize(true);
  l.setCaption(caption);
  return l;
}

// Every box made here centres its text. HostProportion is made directly because it is
// right-aligned.
TextBox& box(Window& w, const char* name, Rect g) {
  TextBox& t = w.add<TextBox>(name, nullptr, g);
  t.setAlignment(Alignment::Center);
  return t;
}

}  // namespace

// The caption "Melt/Fluid inclusion" is also a state. FormLoad enables Element3 only when a
// recognised inclusion type has replaced this caption.
void DesignInclusion(Window& w) {
  w.setCaption("Melt/Fluid inclusion");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setFont(Font{"Times New Roman", 9});
  // Client area 6015 x 3105 twips; the outer size adds border, title and menu bar.
  w.setGeometry({0, 0, 6015 + kWindowBorderWidth, 3105 + kWindowTitleAndMenuHeight});

  // ---- the upper band: the normalising component and Fe2+/TFe
  label(w, "Label4", "Component for normalization", {240, 120, 2175, 255}, false);
  // Disabled at design time; FormLoad decides whether it is enabled.
  auto& element3 = w.add<ComboBox>("Element3", nullptr, {240, 393, 1100, 345});
  element3.setEnabled(false);
  auto& label3 = label(w, "Label3", "Given value", {1515, 453, 855, 225});
  label3.setEnabled(false);
  label3.setForeColor(kDimText);
  box(w, "FIISCon", {2400, 400, 1380, 330});
  label(w, "FeState", "Fe2+/TFe", {4080, 453, 720, 225});
  box(w, "MIFe3", {4920, 400, 825, 330}).setText("0.5");  // design time: raises nothing
  label(w, "Label5", "BulkSal = Bulk salinity:   BulkCom = Bulk component", {240, 840, 3945, 225});
  Line& line2 = w.addLine("Line2", 120, 1200, 5520, 1200);
  line2.setBorderStyle(LineStyle::Dot);
  line2.setBorderColor(colors::Blue);

  // ---- the lower band: the host subtraction
  label(w, "Label2", "Elements for subtracting host", {240, 1320, 2115, 225});
  // An empty caption with auto size off keeps the fixed width, so text set later stays centred
  // over the value box.
  auto& label1 = label(w, "Label1", "", {2400, 1320, 1455, 255}, false);
  label1.setAlignment(Alignment::Center);
  label(w, "Label10", "Host/(Host+MI)", {4560, 1320, 1230, 225}).setForeColor(colors::Red);
  w.add<ComboBox>("Element1", nullptr, {240, 1560, 1100, 345}).setToolTip("Element List1");
  auto& label13 = label(w, "Label13", "Meas. value", {1500, 1620, 870, 225});
  label13.setEnabled(false);
  label13.setForeColor(kDimText);
  auto& measured = box(w, "ContentRatio", {2400, 1560, 1380, 330});
  measured.setToolTip("Original value");
  measured.setEnabled(false);
  measured.setBackColor(colors::ButtonFace);
  w.add<CheckBox>("OxideEleC", nullptr, {3840, 1560, 735, 375}).setCaption("Oxide");
  auto& host = w.add<TextBox>("HostProportion", nullptr, {4950, 1560, 795, 330});
  host.setAlignment(Alignment::Right);
  host.setToolTip("Host Proportion");
  host.setFont(Font{"宋体", 9, false, false, false, 134});
  host.setEnabled(false);
  host.setBackColor(kGrey);
  // Line1 and Element2 start hidden. For a fluid inclusion FormLoad hides them again, together
  // with OxideEleC.
  Line& line1 = w.addLine("Line1", 1320, 1920, 240, 1935);
  line1.setBorderWidth(2);
  line1.setBorderColor(colors::Red);
  line1.setVisible(false);
  auto& element2 = w.add<ComboBox>("Element2", nullptr, {240, 1980, 1100, 345});
  element2.setToolTip("Element List2");
  element2.setVisible(false);
  label(w, "Label14", "Given value", {1515, 2040, 855, 225}).setForeColor(colors::Red);
  auto& given = box(w, "ContentRatioInput", {2400, 1980, 1380, 330});
  given.setToolTip("Please input value here.");
  given.setText("Input value");
  given.setBackColor(colors::Yellow);
  w.add<CommandButton>("FindProportion", nullptr, {4410, 2040, 1335, 400}).setCaption("Subtract host");
  w.add<CheckBox>("SameMatrix", nullptr, {240, 2400, 3975, 375}).setCaption("Use same matrix for all inclusion");
  w.add<CommandButton>("RecoverCalculate", nullptr, {4410, 2520, 1335, 400}).setCaption("Recover");

  // ---- menus
  MenuItem& type = w.addMenu("Inclusiontype", "Inclusion type");
  type.add("SilicateI", "Silicate");
  type.add("CarbonateI", "Carbonate");
  type.add("SulfideI", "Sulfide");
  type.add("FluidI", "Fluid inclusion");
  MenuItem& method = w.addMenu("MatrixSubtractMethod1", "Subtracting host");
  // The five items are listed in the order of inc::Method. FormLoad picks an item by the method's
  // enum value, so a new item must go at the matching place.
  method.add("Elementcount", "Element count(cps)");
  method.add("Elementcontent", "Element content");
  method.add("Elementratio", "Element ratio");
  method.add("KdElement", "Kd(Element)");
  method.add("KdFeMg", "Kd(Fe/Mg)");
  w.addMenu("HelpIS", "Help");

  // Attached last, once every named control and menu that the handlers look up exists.
  detail::attachSettingHandlers(w);
  detail::attachHostHandlers(w);
}

void InstallInclusionWindow() {
  Window& w = slot.install("Inclusion");
  w.setDesign([](Window& win) { DesignInclusion(win); });
  // The lambda holds a reference to the slot's window, so the load runs on that same window each
  // time.
  w.onLoad([&w] { detail::FormLoad(w); });
  w.onUnload([](bool&) { detail::FormUnload(); });
}

// Passes the installer so the slot can build and design the window when it has none.
Window& Inclusion() { return slot.get(InstallInclusionWindow); }

void ShowInclusionWindow() { Inclusion().show(Modality::Modeless); }

namespace detail {

// Filling objects nest. FormLoad holds one (depth 1); another taken during the load raises the
// depth to 2, and handlers stay silent until both are gone.
Filling::Filling() { ++fillDepth(); }
Filling::~Filling() { --fillDepth(); }
bool filling() { return fillDepth() > 0; }

int current() { return run().ActiveSampNum; }

// Reads only the leading number, so "0.3x" gives 0.3 and a text without a number gives 0.
double boxNumber(std::string_view text) { return leadingNumber(text); }

// A number is formatted with the pattern, so 0.5 with "0.00" shows "0.50"; text and other values
// pass through as their text.
std::string boxText(const Variant& v, const char* pattern) {
  if (v.isNumber()) return sheet::formatValue(v, pattern);
  return variantText(v);
}

std::string title() { return run().MsgTitle; }

std::optional<inc::Method> checkedMethod() {
  Window& w = Inclusion();
  const std::pair<const char*, inc::Method> items[] = {
      {"Elementcount", inc::Method::ElementCount}, {"Elementcontent", inc::Method::ElementContent},
      {"Elementratio", inc::Method::ElementRatio}, {"KdElement", inc::Method::KdElement},
      {"KdFeMg", inc::Method::KdFeMg}};
  // The first checked item in enum order wins; with none checked the result is empty.
  for (const auto& [item, m] : items)
    if (w.menu(item).checked()) return m;
  return std::nullopt;
}

std::optional<inc::Method> cellMethod() {
  return inc::methodOfText(variantText(frame::readCell(calculationBook(), frame::CellId::HostSubtractionMethod)));
}

std::string symbolOf(int channel) {
  const frame::RunGeometry geo = frame::runGeometry();
  // A channel outside 1..n, such as 0 or n+1, returns "" before the isotope table is indexed.
  if (channel < 1 || channel > geo.n) return {};
  return run().IsotopeTable(static_cast<std::size_t>(channel)).symbol;
}

// Turns the list's index into a 1-based position, so a list that shows nothing gives 0.
int shownPosition(const ComboBox& list) { return list.listIndex() + 1; }

void showInformationSheet() {
  RunState& r = run();
  sheet::Sheet* info = runSheetIfAny("Information");
  // Without a workbook or an "Information" sheet, nothing is shown and nothing fails.
  if (info == nullptr) return;
  info->setVisibility(sheet::Visibility::Visible);
  // The active sheet is set before the display is called, so "Information" is the sheet in front.
  frame::spreadsheetView().activeSheet = info->name();
  ShowWorkbookDisplay(r.ExcelBook, info->name());
}

sheet::Sheet* runSheetIfAny(std::string_view name) {
  sheet::Workbook* wb = run().ExcelBook;
  return wb != nullptr ? wb->sheet(name) : nullptr;
}

std::optional<Variant> bookCell(frame::CellId id) {
  const frame::FrameCell& c = frame::frameCell(id);
  // Returns empty when the workbook or the cell's sheet is missing, so FormLoad can skip that
  // setting instead of failing.
  if (sheet::Sheet* s = runSheetIfAny(c.sheet)) return frame::readCell(*s, id);
  return std::nullopt;
}

void guarded(std::string_view action, const std::function<void()>& handler) {
  // Any std::exception from the handler ends in one OK box that names the action and quotes
  // e.what(); nothing is thrown further.
  ui::handleFailure(handler, [&](const std::exception& e) {
    msgBox(std::string(action) + " failed: " + e.what() + "\nThe calculation stays open.", MsgButtons::OK,
           MsgIcon::Exclamation, title());
  });
}

bool ihRatioChecked() {
  Window* signal = app().findWindow("ChooseIntegral");
  // A window that is missing or not loaded counts as unchecked. The window is only looked up, not
  // loaded.
  if (signal == nullptr || !signal->loaded()) return false;
  MenuItem* item = signal->findMenu("CalculateIHRatio");
  return item != nullptr && item->checked();
}

// ---------------------------------------------------------------- load and unload

void FormLoad(Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  // Held for the whole load, so the checks, texts and list items set below do not trigger the
  // analyst's handlers.
  Filling fill;
  if (!shell::EnglishInterface()) {
    shell::ChineseInclusion(w);
  } else {
    // The English help texts (the Chinese caption set brings its own).
    r.Captions[Caption::HostSubtractHelpText] =
        "Choose, to subtract the host mineral, elements that the inclusion holds very little of.";
    r.Captions[Caption::InclusionSetupHelpText] =
        "Choose the type of inclusion and the method of subtracting the host mineral first.";
  }

  // The inclusion type from I10.
  const std::optional<Variant> form = bookCell(frame::CellId::InclusionMatrixForm);
  // A form text that names no known type checks no type item and keeps the default caption, which
  // leaves Element3 disabled below.
  if (const auto type = form ? inc::inclusionTypeOfForm(variantText(*form)) : std::nullopt) {
    const inc::InclusionTypeInfo& t = inc::inclusionTypeInfo(*type);
    w.menu(t.menuItem).setChecked(true);
    w.setCaption(t.caption);
    // A fluid inclusion gets a given value of "0", hides the second element and the oxide box, and
    // leaves only the count and content methods enabled.
    if (*type == inc::InclusionType::Fluid) {
      w.get<TextBox>("ContentRatioInput").setText("0");
      for (const char* c : {"Element2", "Line1", "OxideEleC"}) w.control(c).setVisible(false);
      for (const char* m : {"Elementratio", "KdElement", "KdFeMg"}) w.menu(m).setEnabled(false);
    } else if (*type == inc::InclusionType::Sulfide) {
      w.get<Label>("FeState").setCaption(t.feCaption);
    }
  }

  // The method from G81.
  if (const std::optional<Variant> method = bookCell(frame::CellId::HostSubtractionMethod))
    if (const auto m = inc::methodOfText(variantText(*method))) {
      // The method's enum value indexes this array; for example, ElementRatio (2) checks
      // "Elementratio".
      const char* items[] = {"Elementcount", "Elementcontent", "Elementratio", "KdElement", "KdFeMg"};
      w.menu(items[static_cast<int>(*m)]).setChecked(true);
    }

  // The element lists.
  {
    auto& e1 = w.get<ComboBox>("Element1");
    auto& e2 = w.get<ComboBox>("Element2");
    auto& e3 = w.get<ComboBox>("Element3");
    // Entries are added in channel order, so list position i is channel i, the value that
    // shownPosition gives.
    const int m = geo.n;
    for (int i = 1; i <= m; ++i) {
      const std::string labelText = r.IsotopeTable(static_cast<std::size_t>(i)).label;
      e1.addItem(labelText);
      e2.addItem(labelText);
      e3.addItem(labelText);
    }
    // The two bulk entries follow the n channels, at positions n+1 and n+2 of Element3 only.
    e3.addItem("BulkSal");
    e3.addItem("BulkCom");
  }
  // The normalising component in use, as H50 shows it.
  if (const std::optional<Variant> normalizer = bookCell(frame::CellId::InclusionNormalizer)) {
    auto& e3 = w.get<ComboBox>("Element3");
    // The text is set only when the list accepts it; otherwise Element3 keeps its empty choice.
    if (e3.takesText(variantText(*normalizer))) e3.setText(variantText(*normalizer));
  }
  w.control("Element3").setEnabled(w.caption() != "Melt/Fluid inclusion");
  // Only a blank method cell disables Element1; a missing cell leaves it enabled.
  if (const std::optional<Variant> method = bookCell(frame::CellId::HostSubtractionMethod); method && variantIsBlank(*method))
    w.control("Element1").setEnabled(false);
  // Runs while the fill is still held, so the data it shows raises no handler.
  LoadDataForInclusion(1);
}

void FormUnload() {
  Window* signal = app().findWindow("ChooseIntegral");
  // Clears the "CalculateIHRatio" check that ihRatioChecked reads, but only on a loaded signal
  // window.
  if (signal == nullptr || !signal->loaded()) return;
  if (MenuItem* item = signal->findMenu("CalculateIHRatio")) item->setChecked(false);
}

}  // namespace detail

}  // namespace peltrix::inclusionwindow
