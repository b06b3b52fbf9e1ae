// The inclusion window's handlers, case by case: what each action of the
// analyst writes into "Information", what the window then shows, and which
// message comes; the refresh of an analysis switch; closing and reopening.
#include <gtest/gtest.h>

#include <cmath>

#include "inclusionwindow/tests/window_fixture.h"
#include "sheet/numfmt.h"

namespace peltrix::inclusionwindow::testing {
namespace {

using frame::CellId;

// ---------------------------------------------------------------- load

TEST_F(InclusionWindowTest, FirstOpeningOfARunIsASilicateInclusionWithoutMethod) {
  // The frame's start: I10 "OxideForm", H50 50 and I50 10, no method.
  info().setValue(50, 8, 50.0);
  // I50 is the position of the normalising component in the Element3 list. Position 10 lies past
  // the list's eight entries, so the box can select no entry and shows H50's text instead.
  info().setValue(50, 9, 10.0);
  // The signal window's mark is ticked in SetUp, so this load also runs the refresh for analysis
  // 4.
  ui::Window& w = open();
  // I10 still holds the frame's "OxideForm", which the load reads as a silicate inclusion.
  EXPECT_EQ(w.caption(), "Silicate inclusion");
  EXPECT_TRUE(M("SilicateI").checked());
  // No method is recorded yet, so none of the five method items may carry a tick.
  for (const char* m : {"Elementcount", "Elementcontent", "Elementratio", "KdElement", "KdFeMg"})
    EXPECT_FALSE(M(m).checked()) << m;
  // Element3 is usable as soon as there is a type, while Element1 stays disabled until a method is
  // clicked. The method tests expect it enabled after any method item.
  EXPECT_TRUE(C<ui::ComboBox>("Element3").enabled());
  EXPECT_EQ(C<ui::ComboBox>("Element3").text(), "50");  // no entry of the list
  EXPECT_FALSE(C<ui::ComboBox>("Element1").enabled());
  // The list() index counts from 0 and the stored positions count from 1. So "BulkCom", which is
  // position 8 in the component tests, is list(7).
  EXPECT_EQ(C<ui::ComboBox>("Element1").listCount(), 6);
  EXPECT_EQ(C<ui::ComboBox>("Element3").listCount(), 8);
  EXPECT_EQ(C<ui::ComboBox>("Element3").list(7), "BulkCom");
  // MIFe3 mirrors row 104 of the current analysis 4, and the load fills nothing into it.
  EXPECT_EQ(C<ui::TextBox>("MIFe3").text(), "");  // Y of analysis 4 is still empty
  // Opening a fresh run must not ask the analyst anything.
  EXPECT_EQ(shownCount(), 0u);
  // Picking "BulkCom" and cancelling shows position 10 again, which lies
  // beyond this run's list: the box shows H50 as it stands.
  answer(ui::MsgCancel, "Do you want to change component in the inclusion for normalization?");
  // The Cancel queued just above answers the change question that this pick raises.
  pick("Element3", "BulkCom");
  // The cancel restores position 10, which matches no entry, so no entry stays selected.
  EXPECT_EQ(C<ui::ComboBox>("Element3").listIndex(), -1);
  EXPECT_EQ(C<ui::ComboBox>("Element3").text(), "50");
  // A cancelled change leaves H50 untouched.
  EXPECT_EQ(cell(50, 8), Value(50.0));
}

TEST_F(InclusionWindowTest, FluidInclusionsOpenWithoutTheRatioAndKdMethods) {
  // With I10 set to "ChlorideForm", the load recognises a fluid inclusion, as in the FluidI type
  // case.
  info().setValue(10, 9, Value("ChlorideForm"));
  // Without the signal window's mark the load's own fill stays (no refresh
  // replaces the given value's "0" by the cell's).
  signal_->menu("CalculateIHRatio").setChecked(false);
  // The load's own fill of the given value stays, because the refresh only runs under the mark.
  ui::Window& w = open();
  EXPECT_EQ(w.caption(), "Fluid inclusion");
  EXPECT_TRUE(M("FluidI").checked());
  EXPECT_EQ(C<ui::TextBox>("ContentRatioInput").text(), "0");
  // A fluid hides the second element, its line and the oxide box. The ratio and Kd methods are
  // disabled at load only.
  for (const char* c : {"Element2", "Line1", "OxideEleC"}) EXPECT_FALSE(w.control(c).visible()) << c;
  for (const char* m : {"Elementratio", "KdElement", "KdFeMg"}) EXPECT_FALSE(M(m).enabled()) << m;
  // A sulfide inclusion names x of FexS instead of Fe2+/TFe.
  info().setValue(10, 9, Value("SulfideForm"));
  Inclusion().unload();
  open();
  EXPECT_EQ(C<ui::Label>("FeState").caption(), "x of FexS");
  // Leaving the fluid type lifts the restriction on the ratio method at this opening.
  EXPECT_TRUE(M("Elementratio").enabled());
}

TEST_F(InclusionWindowTest, ClosingRemovesTheMarkAndReopeningShowsTheSettingsOfTheCells) {
  open();
  // The type, the method and the normalising component are set here so that the reopening has to
  // read all three back from the cells.
  M("CarbonateI").click();
  M("Elementratio").click();
  answer(ui::MsgOK, "Do you want to change component in the inclusion for normalization?");
  pick("Element3", "BulkCom");
  // Unloading clears the signal window's "Calculate inclusion/host ratio" mark.
  Inclusion().unload();
  EXPECT_FALSE(signal_->menu("CalculateIHRatio").checked());
  // The mark is ticked again, as the analyst's next opening from the signal window would do.
  signal_->menu("CalculateIHRatio").setChecked(true);
  ui::Window& w = open();
  EXPECT_EQ(w.caption(), "Carbonate inclusion");
  EXPECT_TRUE(M("CarbonateI").checked());
  EXPECT_TRUE(M("Elementratio").checked());
  EXPECT_EQ(C<ui::ComboBox>("Element3").text(), "BulkCom");
  // Under the element ratio method the load makes the second element list visible again.
  EXPECT_TRUE(C<ui::ComboBox>("Element2").visible());
}

// ---------------------------------------------------------------- type menus

struct TypeCase {
  // item is the type menu item clicked. key and form are the expected frame cells of the inclusion
  // matrix. caption is the window's expected title and feCaption the FeState label's.
  const char* item;
  const char* key;
  const char* form;
  const char* caption;
  const char* feCaption;
  double inclusionFe;  // default Fe2+/TFe of an inclusion (a standard has 0.5)
};

class TypeMenus : public InclusionWindowTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeMenus, WriteTheMatrixAndReplaceEveryFeRatio) {
  const TypeCase& c = GetParam();
  open();
  // A ratio typed earlier for analysis 5 must be overwritten too, not only the empty ones.
  info().setValue(105, ic::kFeRatio, 0.9);  // typed before
  M(c.item).click();
  EXPECT_EQ(frameCell(CellId::InclusionMatrixKey), Value(c.key));
  EXPECT_EQ(frameCell(CellId::InclusionMatrixForm), Value(c.form));
  // Each inclusion row gets the type's default ratio, whatever it held before.
  EXPECT_EQ(cell(104, ic::kFeRatio), Value(c.inclusionFe));
  EXPECT_EQ(cell(105, ic::kFeRatio), Value(c.inclusionFe));
  // Row 102 is the NIST610 standard, which keeps the 0.5 of a standard.
  EXPECT_EQ(cell(102, ic::kFeRatio), Value(0.5));  // NIST610
  for (const char* item : {"SilicateI", "CarbonateI", "SulfideI", "FluidI"})
    EXPECT_EQ(M(item).checked(), std::string(item) == c.item) << item;
  EXPECT_EQ(Inclusion().caption(), c.caption);
  EXPECT_EQ(C<ui::Label>("FeState").caption(), c.feCaption);
  EXPECT_TRUE(C<ui::ComboBox>("Element3").enabled());
  // The box shows analysis 4's new ratio with two decimals: 1.0 gives "1.00" and 0.75 gives
  // "0.75".
  EXPECT_EQ(C<ui::TextBox>("MIFe3").text(), c.inclusionFe == 1 ? "1.00" : "0.75");
  // The fluid restrictions follow the type only at the next opening.
  EXPECT_TRUE(M("KdFeMg").enabled());
  EXPECT_EQ(shownCount(), 0u);
}

// Each case is named after its menu item, so a failure points at the type concerned.
INSTANTIATE_TEST_SUITE_P(
    EachType, TypeMenus,
    ::testing::Values(
        TypeCase{"SilicateI", "Oxide/Ele", "OxideForm", "Silicate inclusion", "Fe2+/TFe", 0.75},
        TypeCase{"CarbonateI", "Carbonate/Ele", "CarbonateForm", "Carbonate inclusion", "Fe2+/TFe", 0.75},
        TypeCase{"SulfideI", "Sulfide/Ele", "SulfideForm", "Sulfide inclusion", "x of FexS", 1.0},
        TypeCase{"FluidI", "Chloride/Ele", "ChlorideForm", "Fluid inclusion", "Fe2+/TFe", 1.0}),
    [](const auto& i) { return std::string(i.param.item); });

// ---------------------------------------------------------------- method menus

struct MethodCase {
  // item is the method menu item. g81 is compared with the HostSubtractionMethod frame cell, and
  // oxide is the expected enabled state of OxideEleC.
  const char* item;
  const char* g81;
  bool oxide;
  const char* message;  // the refresh's question, with Fe57 as element 1
};

class MethodMenus : public InclusionWindowTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(MethodMenus, RecordTheMethodAndClearTheGivenValues) {
  const MethodCase& c = GetParam();
  open();
  // Every analysis row gets a given value, so the method change must visibly clear all ten.
  for (int a = 101; a <= 110; ++a) info().setValue(a, ic::kGivenValue, 12.5);
  info().setValue(81, 8, Value("Fe57"));  // element 1 chosen before: Kd(Fe/Mg) asks for both
  // I81 is not empty, so the refresh counts element 1 as chosen and asks its question. The later
  // refresh test shows that no prompt comes once I81 is emptied.
  info().setValue(81, 9, 5.0);
  // A null message means this method's refresh asks nothing, so no answer is queued.
  if (c.message != nullptr) answer(ui::MsgOK, c.message);
  M(c.item).click();
  EXPECT_EQ(frameCell(CellId::HostSubtractionMethod), Value(c.g81));
  for (const char* item : {"Elementcount", "Elementcontent", "Elementratio", "KdElement", "KdFeMg"})
    EXPECT_EQ(M(item).checked(), std::string(item) == c.item) << item;
  EXPECT_TRUE(C<ui::ComboBox>("Element1").enabled());
  EXPECT_EQ(C<ui::CheckBox>("OxideEleC").enabled(), c.oxide);
  for (int a = 101; a <= 110; ++a) EXPECT_TRUE(cell(a, ic::kGivenValue).isEmpty()) << a;
  // The element list shows H81's element after the method change.
  EXPECT_EQ(C<ui::ComboBox>("Element1").text(), "Fe57");
  // No queued answer may be left, which proves the refresh asked exactly when a message was
  // expected.
  EXPECT_EQ(headless().pendingAnswers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachMethod, MethodMenus,
                         ::testing::Values(
                             MethodCase{"Elementcount", "Element count", true, nullptr},
                             MethodCase{"Elementcontent", "Element content", true,
                                        "Please input Fe (ppm) in the RANGE of Z101:Z110 for subtracting matrix!"},
                             MethodCase{"Elementratio", "Element ratio", false, nullptr},
                             MethodCase{"KdElement", "Kd(Element)", false, nullptr},
                             MethodCase{"KdFeMg", "Kd(Fe/Mg)", false,
                                        "Please select the elements of Mg and Fe in the two ELEMENT LISTS!"}),
                         [](const auto& i) { return std::string(i.param.item); });

// ---------------------------------------------------------------- typed entries

struct EntryCase {
  const char* name;
  std::vector<const char*> keys;  // the box's text after each key
  Value stored;                   // Y of the current analysis afterwards
  // messages is the number of range warnings expected, and one OK is queued for each.
  std::size_t messages;
};

class FeRatioEntries : public InclusionWindowTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(FeRatioEntries, StoreOnlyRatiosAboveZeroUpToOne) {
  const EntryCase& c = GetParam();
  open();
  // Analysis 4 starts at 0.75, so a refused entry shows as Y keeping 0.75.
  info().setValue(104, ic::kFeRatio, 0.75);
  for (std::size_t i = 0; i < c.messages; ++i) answer(ui::MsgOK, "The ratio of Fe2+/TFe must be <=1 and >0!");
  // Every key is a user change that runs the handler, so each intermediate text is judged on its
  // own.
  for (const char* k : c.keys) type("MIFe3", k);
  EXPECT_EQ(cell(104, ic::kFeRatio), c.stored);
  EXPECT_EQ(shownCount(), c.messages);
}

// "KeyByKey" is traced here: "0" is refused (1 box), "0." reads as 0 and is refused (2 boxes), and
// "0.7" is stored. "Empty" refuses 5 as above one and then the empty text, which also makes 2
// boxes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeRatioEntries,
    ::testing::Values(EntryCase{"One", {"1"}, Value(1.0), 0}, EntryCase{"Zero", {"0"}, Value(0.75), 1},
                      EntryCase{"Empty", {"5", ""}, Value(0.75), 2}, EntryCase{"AboveOne", {"1.01"}, Value(0.75), 1},
                      EntryCase{"Negative", {"-0.5"}, Value(0.75), 1}, EntryCase{"NoNumber", {"abc"}, Value(0.75), 1},
                      EntryCase{"NumberWithText", {"0.7x"}, Value(0.75), 1},
                      EntryCase{"KeyByKey", {"0", "0.", "0.7"}, Value(0.7), 2}),
    [](const auto& i) { return std::string(i.param.name); });

struct KdCase {
  // text is typed into ContentRatioInput, and warns says whether the usual-range warning for
  // Kd(Fe/Mg) comes.
  const char* name;
  const char* text;
  bool warns;
  Value z;   // the given value of the current analysis afterwards (it held 0.31)
  Value ae;  // the record of the target
};

class KdFeMgTargets : public InclusionWindowTest, public ::testing::WithParamInterface<KdCase> {};

TEST_P(KdFeMgTargets, WarnOutsideTheUsualRangeAndStoreAllTheSame) {
  const KdCase& c = GetParam();
  open();
  // Choosing KdFeMg first asks for both elements. Picking Mg before Fe then brings the "did not
  // select Fe" warning, and picking Fe brings the prompt for Z.
  answer(ui::MsgOK, "Please select the elements of Mg and Fe in the two ELEMENT LISTS!");
  M("KdFeMg").click();
  answer(ui::MsgOK, "You did not select Fe! Please try again.");
  pick("Element2", "Mg24");
  answer(ui::MsgOK, "Please input Kd(Fe/Mg) of inclusion in the RANGE of Z101:Z110!");
  pick("Element1", "Fe57");
  info().setValue(104, ic::kGivenValue, 0.31);
  // Only the messages after this count are checked, since setting up the method showed three
  // boxes.
  const std::size_t before = shownCount();
  if (c.warns) answer(ui::MsgOK, "Value of Kd(Fe/Mg) range is generally 0.3+/-0.03 for Ol, Cpx and Opx.");
  type("ContentRatioInput", c.text);
  EXPECT_EQ(shownCount() - before, c.warns ? 1u : 0u);
  EXPECT_EQ(cell(104, ic::kGivenValue), c.z);
  EXPECT_EQ(cell(104, ic::kTargetRecord), c.ae);
  // The active analysis' marker and value keep their formulas.
  EXPECT_TRUE(info().hasFormula(104, 27));
  EXPECT_TRUE(info().hasFormula(104, 28));
}

// Values from 0.2 to 0.4 pass silently, and so do 0 and "0.". 0.15, 0.45 and 3 warn but are still
// stored. "." is stored as text, and an emptied box keeps Z's 0.31 while emptying the record.
INSTANTIATE_TEST_SUITE_P(Cases, KdFeMgTargets,
                         ::testing::Values(KdCase{"Usual", "0.25", false, Value(0.25), Value(0.25)},
                                           KdCase{"High", "0.45", true, Value(0.45), Value(0.45)},
                                           KdCase{"Low", "0.15", true, Value(0.15), Value(0.15)},
                                           KdCase{"Three", "3", true, Value(3.0), Value(3.0)},
                                           KdCase{"ZeroPoint", "0.", false, Value(0.0), Value(0.0)},
                                           KdCase{"Point", ".", false, Value("."), Value(".")},
                                           KdCase{"Zero", "0", false, Value(0.0), Value(0.0)},
                                           KdCase{"Emptied", "", false, Value(0.31), Value()}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(InclusionWindowTest, TargetsWithoutTheKdElementsOrOfFluidsAreOnlyRecorded) {
  open();
  answer(ui::MsgOK, "Please select the elements of Mg and Fe in the two ELEMENT LISTS!");
  // KdFeMg is ticked with neither element chosen, so a typed target has nothing to correct with.
  M("KdFeMg").click();
  info().setValue(104, ic::kGivenValue, 0.31);
  answer(ui::MsgOK, "Please correctly set the two elements used for correction!");
  type("ContentRatioInput", "0.3");
  // The refused target is wiped from the box, and neither the record nor Z changes.
  EXPECT_EQ(C<ui::TextBox>("ContentRatioInput").text(), "");
  EXPECT_TRUE(cell(104, ic::kTargetRecord).isEmpty());
  EXPECT_EQ(cell(104, ic::kGivenValue), Value(0.31));
  // With the fluid type ticked a typed target reaches the record only.
  M("FluidI").click();
  type("ContentRatioInput", "4.5");
  EXPECT_EQ(cell(104, ic::kTargetRecord), Value(4.5));
  EXPECT_EQ(cell(104, ic::kGivenValue), Value(0.31));
}

TEST_F(InclusionWindowTest, NormalizingContentIsStoredAsTyped) {
  open();
  type("FIISCon", "71234.5");
  EXPECT_EQ(cell(104, ic::kNormalizingContent), Value(71234.5));
  // Text that is no number is stored as 0, not refused.
  type("FIISCon", "abc");
  EXPECT_EQ(cell(104, ic::kNormalizingContent), Value(0.0));
}

// ---------------------------------------------------------------- normalising component

struct ComponentCase {
  // entry is the Element3 entry picked, and position is its place counted from 1. messages are the
  // prompts that follow the change question, each answered OK.
  const char* entry;
  int position;
  std::vector<const char*> messages;
  bool lookup;           // X holds the reference lookup of the channel
  Value inclusionX;      // X of an inclusion afterwards
};

class Components : public InclusionWindowTest, public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(Components, KeepThePreviousColumnAndFillX) {
  const ComponentCase& c = GetParam();
  open();
  // The X header names the component in use before the change, so the copy to AC can be checked by
  // its header.
  info().setValue(100, ic::kNormalizingContent, Value("Ca43"));
  answer(ui::MsgOK, "Do you want to change component in the inclusion for normalization?");
  for (const char* m : c.messages) answer(ui::MsgOK, m);
  pick("Element3", c.entry);
  // The previous column, header included, as values in AC.
  EXPECT_EQ(cell(100, ic::kPreviousValues), Value("Ca43"));
  // Analysis 4's Ca content moves into AC as a plain value, so it survives X being rewritten.
  EXPECT_EQ(cell(104, ic::kPreviousValues), Value(kMelt[kCa - 1]));
  EXPECT_FALSE(info().hasFormula(104, ic::kPreviousValues));
  EXPECT_EQ(frameCell(CellId::InclusionNormalizer), Value(c.entry));
  EXPECT_EQ(frameCell(CellId::InclusionNormalizerIndex), Value(c.position));
  EXPECT_EQ(frameCell(CellId::InclusionNormalizerRecord), Value(c.entry));
  EXPECT_EQ(frameCell(CellId::InclusionNormalizerIndexRecord), Value(c.position));
  EXPECT_EQ(cell(100, ic::kNormalizingContent), Value(c.entry));
  EXPECT_EQ(cell(104, ic::kNormalizingContent), c.inclusionX);
  // Only a channel makes X of the standards a formula that looks up the reference. For Al27 at
  // position 3 this is kNist[2].
  EXPECT_EQ(info().hasFormula(102, ic::kNormalizingContent), c.lookup);
  if (c.lookup) { EXPECT_EQ(cell(102, ic::kNormalizingContent), Value(kNist[c.position - 1])); }  // NIST610
  // BulkCom leaves a sheet other than "Information" active, while the other components activate
  // it.
  EXPECT_EQ(frame::spreadsheetView().activeSheet == "Information", std::string(c.entry) != "BulkCom");
  EXPECT_EQ(headless().pendingAnswers(), 0u);
}

// BulkCom fills every inclusion with 100 and asks nothing. BulkSal empties X and asks for
// salinities, and a channel leaves empty text for typing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Components,
    ::testing::Values(
        ComponentCase{"BulkCom", 8, {}, false, Value(100.0)},
        ComponentCase{"BulkSal", 7, {"Please input the bulk salinity for your inclusion sample in the RANGE of X101:X110!"},
                      false, Value()},
        ComponentCase{"Al27", 3, {"Please input the contents of Al in inclusions in the RANGE of X101:X110!"}, true,
                      Value("")}),
    [](const auto& i) { return std::string(i.param.entry) == "Al27" ? std::string("Channel") : i.param.entry; });

TEST_F(InclusionWindowTest, TheComponentInUseOrACancelChangesNothing) {
  open();  // H50 holds "Ca43"
  // Picking the component that is already in use raises no question at all.
  pick("Element3", "Ca43");
  EXPECT_EQ(shownCount(), 0u);
  answer(ui::MsgCancel, "Do you want to change component in the inclusion for normalization?");
  pick("Element3", "BulkSal");
  EXPECT_EQ(C<ui::ComboBox>("Element3").text(), "Ca43");  // position 4 of I50 again
  EXPECT_EQ(frameCell(CellId::InclusionNormalizer), Value("Ca43"));
  // After the cancel, X keeps the melt's Ca, and AC receives no copy.
  EXPECT_EQ(cell(104, ic::kNormalizingContent), Value(kMelt[kCa - 1]));
  EXPECT_TRUE(cell(104, ic::kPreviousValues).isEmpty());
}

// ---------------------------------------------------------------- elements

TEST_F(InclusionWindowTest, ElementOneUnderElementContentLooksTheGivenValuesUp) {
  open();
  // The content method is ticked first, so the pick of element 1 follows its rules.
  M("Elementcontent").click();
  // The Z header and the value of analysis 4 are prepared so that the copy to AC can be checked.
  info().setValue(100, ic::kGivenValue, Value("old"));
  info().setValue(104, ic::kGivenValue, 123.0);
  answer(ui::MsgOK, "Please input Mg (ppm) of inclusion in the RANGE of Z101:Z110!");
  pick("Element1", "Mg24");
  // Choosing Mg under the content method marks its ElementSummary column as "trace", that is, in
  // ppm.
  EXPECT_EQ(sheetNamed("ElementSummary").value(8, 4 + kMg), Value("trace"));
  EXPECT_EQ(frameCell(CellId::HostRatioNumerator), Value("Mg24"));
  EXPECT_EQ(frameCell(CellId::HostRatioNumeratorIndex), Value(kMg));
  EXPECT_EQ(run().HostElement1, kMg);
  EXPECT_EQ(cell(100, ic::kGivenValue), Value("Mg (ppm)"));
  EXPECT_EQ(cell(100, ic::kPreviousValues), Value("old"));
  EXPECT_EQ(cell(104, ic::kPreviousValues), Value(123.0));
  // The standard's Z becomes NIST610's Mg, while inclusion rows get empty text to be typed over.
  EXPECT_EQ(cell(102, ic::kGivenValue), Value(kNist[kMg - 1]));  // NIST610's Mg
  EXPECT_EQ(cell(104, ic::kGivenValue), Value(""));
  EXPECT_EQ(C<ui::Label>("Label1").caption(), "Mg (ppm)");
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Information");

  // Another element: the question; Cancel leaves everything and shows Mg again.
  answer(ui::MsgCancel, "Do you want to change the ELEMENT for subtracting matrix?");
  // The Cancel queued above answers the question about changing the element.
  pick("Element1", "Al27");
  EXPECT_EQ(C<ui::ComboBox>("Element1").text(), "Mg24");
  EXPECT_EQ(run().HostElement1, kMg);
  EXPECT_EQ(frameCell(CellId::HostRatioNumerator), Value("Mg24"));
  EXPECT_EQ(cell(104, ic::kPreviousValues), Value(123.0));
  EXPECT_EQ(sheetNamed("ElementSummary").value(8, 4 + kAl), Value("trace"));  // the class changed before the question
  // The element H81 names already: no question, no message.
  const std::size_t before = shownCount();
  // Picking the element already in H81 repeats nothing, because the handler compares it first.
  pick("Element1", "Mg24");
  EXPECT_EQ(shownCount(), before);
}

TEST_F(InclusionWindowTest, ElementCountRecordsATargetOfZero) {
  open();
  M("Elementcount").click();
  answer(ui::MsgOK, "Please input Ni60 (cps) of inclusion in the RANGE of Z101:Z110!");
  pick("Element1", "Ni60");
  // The count method aims at no remaining signal, so the target is recorded as 0.
  EXPECT_EQ(cell(104, ic::kTargetRecord), Value(0.0));
  EXPECT_EQ(C<ui::TextBox>("ContentRatioInput").text(), "0");
  EXPECT_FALSE(C<ui::CheckBox>("OxideEleC").visible());
  EXPECT_EQ(C<ui::Label>("Label1").caption(), "Ni (cps)");  // the refresh names the symbol
}

TEST_F(InclusionWindowTest, ElementRatioShowsBothElementsAndTheirRatio) {
  open();
  M("Elementratio").click();
  // Element 2 is still empty, so the prompt reads "Al/" with nothing after the slash.
  answer(ui::MsgOK, "Please input Al/ of inclusion in the RANGE of Z101:Z110!");
  pick("Element1", "Al27");
  EXPECT_TRUE(C<ui::ComboBox>("Element2").visible());
  EXPECT_TRUE(Inclusion().control("Line1").visible());
  answer(ui::MsgOK, "Please input the contents of Al/Mg of inclusion in the RANGE of Z101:Z110!");
  pick("Element2", "Mg24");
  EXPECT_EQ(frameCell(CellId::HostRatioDenominator), Value("Mg24"));
  EXPECT_EQ(frameCell(CellId::HostRatioDenominatorIndex), Value(kMg));
  EXPECT_EQ(cell(100, ic::kGivenValue), Value("Al/Mg"));
  // The box shows this ElementSummary cell, three rows under the inclusion value row, in the
  // format "0.00".
  const double ratio = sheetNamed("ElementSummary")
                           .value(static_cast<int>(variantNumber(run().SummaryInclValueRow)) + 3, 11)
                           .number();
  EXPECT_EQ(C<ui::TextBox>("ContentRatio").text(), sheet::formatValue(Value(ratio), "0.00"));
}

// ---------------------------------------------------------------- Subtract host and Recover

TEST_F(InclusionWindowTest, SubtractHostSolvesTheCurrentAnalysisUntilRecover) {
  open();
  M("Elementcount").click();
  // An OK without text answers whatever prompt the pick of element 1 raises.
  answer(ui::MsgOK);
  pick("Element1", "Ni60");
  switchTo(6);
  press("FindProportion");
  // The solve writes F for the active analysis 6 only, and the box shows it rounded to two
  // decimals.
  EXPECT_NEAR(cell(106, ic::kHostProportion).number(), 0.55, 1e-9);
  EXPECT_EQ(C<ui::TextBox>("HostProportion").text(), "0.55");
  EXPECT_EQ(cell(106, ic::kGivenValue), Value(0.0));  // the remaining Ni signal
  // A solved analysis locks Subtract host until Recover, and that lock also holds after switching
  // away and back.
  EXPECT_FALSE(C<ui::CommandButton>("FindProportion").enabled());
  EXPECT_TRUE(info().hasFormula(106, 27));  // the active-analysis marker stays
  switchTo(7);
  EXPECT_TRUE(C<ui::CommandButton>("FindProportion").enabled());
  EXPECT_EQ(C<ui::TextBox>("HostProportion").text(), "");
  switchTo(6);
  EXPECT_FALSE(C<ui::CommandButton>("FindProportion").enabled());
  // Recover sets F back to 0, so the box shows "0.00" rather than empty, and solving is possible
  // again.
  press("RecoverCalculate");
  EXPECT_EQ(cell(106, ic::kHostProportion), Value(0.0));
  EXPECT_TRUE(C<ui::CommandButton>("FindProportion").enabled());
  EXPECT_EQ(C<ui::TextBox>("HostProportion").text(), "0.00");
  // The single box is the pick's prompt, since a successful solve shows no message.
  EXPECT_EQ(shownCount(), 1u);
}

struct RefusalCase {
  const char* name;
  int analysis;
  const char* given;  // the given-value box's text
  const char* message;
};

class Refusals : public InclusionWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ChangeNoHostProportion) {
  const RefusalCase& c = GetParam();
  open();
  M("KdElement").click();
  answer(ui::MsgOK);
  pick("Element1", "Mg24");
  // The switch runs the refresh, so the given-value box is set afterwards under the guard.
  switchTo(c.analysis);
  {
    detail::Filling guard;  // the box's text as it stands, without the change handler
    C<ui::TextBox>("ContentRatioInput").setText(c.given);
  }
  answer(ui::MsgOK);
  press("FindProportion");
  // The message is compared as a prefix, because a missed goal goes on with the closest value
  // reached.
  EXPECT_EQ(boxes().back().rfind(c.message, 0), 0u) << boxes().back();
  EXPECT_TRUE(cell(100 + c.analysis, ic::kHostProportion).isEmpty());
  // A refusal leaves the button enabled, so the analyst can try again.
  EXPECT_TRUE(C<ui::CommandButton>("FindProportion").enabled());
  EXPECT_EQ(headless().pendingAnswers(), 0u);
}

// Analysis 2 is refused as reference material whatever value is given. A text that is not a number
// is treated like an empty box.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"ReferenceMaterial", 2, "8",
                    "Matrix cannot be subtracted for reference material! Please calculate the next analysis."},
        RefusalCase{"EmptyBox", 5, "", "Please input the value that you want, and try again!"},
        RefusalCase{"InputValue", 5, "Input value", "Please input the value that you want, and try again!"},
        RefusalCase{"MissedGoal", 5, "-3",
                    "The host proportion of A5 (MI5) was not solved: the goal seek did not reach -3 (closest "}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(InclusionWindowTest, AMissedGoalIsReportedForItsAnalysisAndTheOthersGoOn) {
  open();
  M("KdElement").click();
  answer(ui::MsgOK);
  pick("Element1", "Mg24");
  // This is the Kd that the fixture's host and melt Mg give, so solving for it should recover the
  // fixture's host proportions.
  const double kd = kHost[kMg - 1] / kMelt[kMg - 1];
  switchTo(5);
  type("ContentRatioInput", "-3");
  answer(ui::MsgOK);
  press("FindProportion");
  ASSERT_NE(boxes().back().find("The host proportion of A5 (MI5) was not solved"), std::string::npos)
      << boxes().back();
  EXPECT_TRUE(cell(105, ic::kHostProportion).isEmpty());
  for (int n : {4, 6}) {
    switchTo(n);
    // std::to_string prints six decimals, so the record holds that rounded text's value rather
    // than kd itself.
    type("ContentRatioInput", std::to_string(kd));
    press("FindProportion");
    // After the failure on analysis 5, analyses 4 and 6 still solve to the fixture's proportions
    // within 1e-4.
    EXPECT_NEAR(cell(100 + n, ic::kHostProportion).number(), run_.hostProportion[n - 1], 1e-4) << n;
    EXPECT_EQ(cell(100 + n, ic::kTargetRecord), Value(std::stod(std::to_string(kd))));
  }
  EXPECT_EQ(headless().pendingAnswers(), 0u);
}

TEST_F(InclusionWindowTest, AReachedValueFarFromTheGivenValueIsQuestioned) {
  open();
  M("Elementcount").click();
  answer(ui::MsgOK);
  pick("Element1", "Ni60");
  switchTo(4);
  info().setValue(104, ic::kGivenValue, 50.0);  // a remaining Ni signal that the count cannot give
  // A reached value far from Z brings this question, but F is still written.
  answer(ui::MsgOK, "The given value could be incorrect, please try another!");
  press("FindProportion");
  EXPECT_NEAR(cell(104, ic::kHostProportion).number(), 0.35, 1e-9);  // F stays
  // The button is locked as after any solve, even though the question came.
  EXPECT_FALSE(C<ui::CommandButton>("FindProportion").enabled());
  EXPECT_EQ(cell(104, ic::kGivenValue), Value(50.0));
}

TEST_F(InclusionWindowTest, WithoutAMethodSubtractHostSolvesTheKdOfElementOne) {
  open();
  // With no method menu ticked, only H81 and its index I81 name element 1.
  info().setValue(81, 8, Value("Mg24"));
  info().setValue(81, 9, Value(kMg));
  switchTo(7);
  // This target is host Mg over melt Mg, so the solve treats it as the Kd of element 1.
  type("ContentRatioInput", std::to_string(kHost[kMg - 1] / kMelt[kMg - 1]));
  press("FindProportion");
  EXPECT_NEAR(cell(107, ic::kHostProportion).number(), 0.65, 1e-4);
}

// ---------------------------------------------------------------- refresh

TEST_F(InclusionWindowTest, WithoutTheMarkTheRefreshChangesNothing) {
  open();
  M("Elementcount").click();
  // The mark is cleared after the method click, so the refresh below has to do nothing.
  signal_->menu("CalculateIHRatio").setChecked(false);
  info().setValue(105, ic::kGivenValue, 7.0);
  {
    // The guard sets the text without running the change handler, so "keep" stays out of Z.
    detail::Filling guard;
    C<ui::TextBox>("ContentRatioInput").setText("keep");
  }
  run().ActiveSampNum = 5;
  // The refresh is called directly here, because switchTo would call it with 1.
  LoadDataForInclusion(2);
  EXPECT_EQ(cell(105, ic::kGivenValue), Value(7.0));
  EXPECT_EQ(C<ui::TextBox>("ContentRatioInput").text(), "keep");
}

TEST_F(InclusionWindowTest, ARefreshUnderElementContentAsksForTheGivenValues) {
  open();
  info().setValue(81, 8, Value("Mg24"));
  info().setValue(81, 9, Value(kMg));
  // J81 holds an old second element, which the content method must clear.
  info().setValue(81, 10, Value("Al27"));
  for (int a = 101; a <= 110; ++a) info().setValue(a, ic::kGivenValue, 5.0);
  // The prompt names Mg from H81 because I81 counts it as chosen.
  answer(ui::MsgOK, "Please input Mg (ppm) in the RANGE of Z101:Z110 for subtracting matrix!");
  M("Elementcontent").click();
  EXPECT_TRUE(cell(104, ic::kGivenValue).isEmpty());
  EXPECT_EQ(C<ui::TextBox>("ContentRatioInput").text(), "");
  EXPECT_TRUE(frameCell(CellId::HostRatioDenominator).isEmpty());
  EXPECT_TRUE(C<ui::CheckBox>("OxideEleC").visible());
  // With no element chosen there is no prompt.
  info().setValue(81, 9, Value());
  M("Elementcount").click();
  M("Elementcontent").click();
  EXPECT_EQ(shownCount(), 1u);
}

TEST_F(InclusionWindowTest, AKdOfFeOverMgThatIsAnErrorShowsError) {
  open();
  info().setValue(81, 8, Value("Fe57"));
  info().setValue(81, 9, Value(kFe));
  info().setValue(81, 10, Value("Mg24"));
  info().setValue(81, 11, Value(kMg));
  info().setValue(104, ic::kHostProportion, 5.0);  // over-subtracts: no inclusion signal left
  M("KdFeMg").click();
  // A failed ratio appears as the text "Error", not as a number or a message box.
  EXPECT_EQ(C<ui::TextBox>("ContentRatio").text(), "Error");
  EXPECT_EQ(C<ui::ComboBox>("Element2").text(), "Mg24");
  EXPECT_EQ(cell(100, ic::kGivenValue), Value("Kd(Fe/Mg)"));
}

TEST_F(InclusionWindowTest, TheOxideBoxShowsATraceElementAsOxide) {
  open();
  M("Elementcontent").click();
  answer(ui::MsgOK);
  pick("Element1", "Mg24");  // Mg is now "trace"
  {
    // 30000 is put in as a ppm content without the handler, so the oxide tick is the only
    // conversion applied.
    detail::Filling guard;
    C<ui::TextBox>("ContentRatio").setText("30000.00");
  }
  C<ui::CheckBox>("OxideEleC").userClick();
  // For example, 30000 ppm divided by 10000 is 3 %, which is then multiplied by Mg's oxide factor
  // and shown with two decimals.
  EXPECT_EQ(C<ui::TextBox>("ContentRatio").text(), sheet::formatValue(Value(30000 * kOxideFactor[kMg - 1] / 10000), "0.00"));
  EXPECT_EQ(C<ui::Label>("Label1").caption(), "Mg24 (oxide%)");
  // Cleared, the refresh shows the content again.
  C<ui::CheckBox>("OxideEleC").userClick();
  EXPECT_EQ(C<ui::Label>("Label1").caption(), "Mg (ppm)");
}

// ---------------------------------------------------------------- same matrix, help

TEST_F(InclusionWindowTest, SameMatrixNamesTheHostAnalysis) {
  open();
  switchTo(6);
  // Ticking the box records the active analysis, 6, as the host of all inclusions.
  C<ui::CheckBox>("SameMatrix").userClick();
  EXPECT_EQ(frameCell(CellId::HostAnalysis), Value(6.0));
  EXPECT_EQ(C<ui::CheckBox>("SameMatrix").caption(), "Use the same matrix (A6)");
  C<ui::CheckBox>("SameMatrix").userClick();
  EXPECT_TRUE(frameCell(CellId::HostAnalysis).isEmpty());
  EXPECT_EQ(C<ui::CheckBox>("SameMatrix").caption(), "Use the same matrix for all inclusions");
  // H80 is set directly, as a saved result would hold it.
  info().setValue(80, 8, 3.0);
  switchTo(7);
  EXPECT_TRUE(C<ui::CheckBox>("SameMatrix").checked());
  // The refresh ticks the box from H80 but keeps 3 instead of writing the active 7.
  EXPECT_EQ(frameCell(CellId::HostAnalysis), Value(3.0));  // the refresh only shows it
}

TEST_F(InclusionWindowTest, HelpExplainsTheSetUpOrTheElementsOfFluids) {
  open();
  // Before a fluid type is chosen, the help explains the set-up.
  answer(ui::MsgOK, "Choose the type of inclusion and the method of subtracting the host mineral first.");
  M("HelpIS").click();
  M("FluidI").click();
  // After the fluid type is chosen, the help turns to the elements used for subtracting.
  answer(ui::MsgOK, "Choose, to subtract the host mineral, elements that the inclusion holds very little of.");
  M("HelpIS").click();
  EXPECT_EQ(headless().shown().back().request.icon, ui::MsgIcon::Question);
  EXPECT_EQ(headless().shown().back().request.title, "Information");
}

TEST_F(InclusionWindowTest, ChineseCaptionsBringTheirHelpTexts) {
  run().UILanguage = "Chinese";
  ui::Window& w = open();
  EXPECT_EQ(w.get<ui::CommandButton>("FindProportion").caption(), "扣除计算");
  // The type recognised from I10 gives the English caption in both languages.
  EXPECT_EQ(w.caption(), "Silicate inclusion");
  // The help box answered here carries the Chinese text of the set-up help.
  answer(ui::MsgOK, "请先选择包裹体类型和寄主矿物扣除方法.");
  M("HelpIS").click();
}

TEST_F(InclusionWindowTest, AFailureOfAnActionIsReportedAndTheProgramGoesOn) {
  open();
  sheet::Workbook* wb = run().ExcelBook;
  run().ExcelBook = nullptr;  // the workbook gone under the open window
  // Every handler reports its own failure with the reason and keeps the program running, and each
  // report is answered OK.
  answer(ui::MsgOK, "The inclusion type failed: no calculation workbook is open\nThe calculation stays open.");
  M("CarbonateI").click();
  answer(ui::MsgOK, "Subtract host failed: no calculation workbook is open\nThe calculation stays open.");
  press("FindProportion");
  // The workbook is restored before the check reads the frame cell through it.
  run().ExcelBook = wb;
  EXPECT_EQ(headless().pendingAnswers(), 0u);
  // The failed type change wrote nothing, so the matrix form is still the frame's "OxideForm".
  EXPECT_EQ(frameCell(CellId::InclusionMatrixForm), Value("OxideForm"));
}

}  // namespace
}  // namespace peltrix::inclusionwindow::testing
