// The set-up of the signal selection window per calculation type and sample
// type, the cells it writes, the companion summary workbook and the close
// question.
#include <map>
#include <set>
#include <tuple>

#include "signalwindow/tests/signal_fixture.h"
#include "ui/program.h"

namespace peltrix::testing {
namespace {

// One row of the layout table: the run's calculation type, isotope system and sample type, then
// the window state that ControlsMenusAndHeights expects for it.
struct LayoutCase {
  // PrintTo is a friend defined inside the struct, so googletest finds it by argument lookup and
  // prints a failing parameter as "type / sample" rather than as raw bytes.
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << kindText(c.type) << " / " << c.sample; }
  peltrix::ProDataType type;
  // Passed on as RunShape.system; an empty system gives the fixture's run no ratio columns.
  const char* system;
  const char* sample;
  // expected
  int height;
  // Each flag is compared with one visibility or enabled state. Only hostBars governs five
  // controls, and it also moves the signal bars and lengthens the page bar by 720.
  bool feFrame, reeEnabled, isoSetting, concordance, rawTra, hfPlot, rb85, upbMenus, hostBars, ihRatio;
  // The table uses 3 for runs without an isotope system and 4 for the Sr, Hf and Pb runs.
  int elementCount;  // 3 channels (+ the main ratio)
  const char* exportIntensity;
  bool exportReport, settingEnabled, showReport, calcSheetMenu;
  // The test checks the first character, so an empty text skips the lookup of the workbook in the
  // application.
  const char* companion;  // "" for none
  // Expected caption of the SampleAgeFe label; the table uses three texts, chosen by the sample
  // type and by the Hf run.
  const char* sampleAgeFe;
};

// Joins the fixture's workbook and window helpers with a LayoutCase parameter.
class Layout : public SignalFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, ControlsMenusAndHeights) {
  const LayoutCase& c = GetParam();
  // Only the type, the system and the sample type vary. The shape otherwise keeps its defaults of
  // three analyses of 200 readings over three channels, and the common checks below rely on them.
  RunShape shape;
  shape.type = c.type;
  shape.system = c.system;
  shape.sampleType = c.sample;
  build(shape);
  ui::Window& w = open();
  // Every failure in the test then carries the type and the sample, which the bare expectations
  // would not show.
  SCOPED_TRACE(std::string(kindText(c.type)) + " / " + c.sample);

  EXPECT_EQ(w.geometry().height, c.height);
  EXPECT_EQ(w.control("FeTotalOxide").visible(), c.feFrame);
  EXPECT_EQ(w.menu("REEPattern").enabled(), c.reeEnabled);
  EXPECT_EQ(w.menu("IsoRSetting").visible(), c.isoSetting);
  EXPECT_EQ(w.control("Concordance").visible(), c.concordance);
  EXPECT_EQ(w.control("ConcordanceT").visible(), c.concordance);
  EXPECT_EQ(w.menu("ShowRawTRA").visible(), c.rawTra);
  EXPECT_EQ(w.menu("AgeeHfPlot").visible(), c.hfPlot);
  EXPECT_EQ(w.control("Rb85").visible(), c.rb85);
  for (const char* m : {"SHActiveAnalysis", "SHEStandards", "SHIStandards", "CommonPbCorrection"})
    EXPECT_EQ(w.menu(m).visible(), c.upbMenus) << m;
  for (const char* name : {"HostStart", "HostEnd", "Label5", "Label9", "CheckSTD"})
    EXPECT_EQ(w.control(name).visible(), c.hostBars) << name;
  // With the host's bars the signal bars, their label and the page bar shift by 720: SignalStart
  // moves from top 3000 to 3720 and ChangPage grows from 3600 to 4320 high.
  EXPECT_EQ(w.control("SignalStart").geometry().top, c.hostBars ? 3720 : 3000);
  EXPECT_EQ(w.control("SignalEnd").geometry().top, c.hostBars ? 4080 : 3360);
  EXPECT_EQ(w.control("SigSLab").geometry().top, c.hostBars ? 3783 : 3063);
  EXPECT_EQ(w.control("ChangPage").geometry().height, c.hostBars ? 4320 : 3600);
  // The page bar named under it, in the window, its tip saying what it does.
  const ui::Rect page = w.control("ChangPage").geometry(), name = w.control("ChangPageLab").geometry();
  // The label sits 30 below the page bar and must end at least 750 above the window's bottom. With
  // kDefault the bar ends at 120 + 3600 = 3720, the label spans 3750 to 3975, and 4755 - 750 =
  // 4005 leaves room.
  EXPECT_EQ(name.top, page.top + page.height + 30);
  EXPECT_LE(name.top + name.height, c.height - 750);
  // The label must cover the bar's whole width: its left edge is not right of the bar's, and its
  // right edge is not left of the bar's.
  EXPECT_TRUE(name.left <= page.left && name.left + name.width >= page.left + page.width);
  EXPECT_EQ(w.get<ui::Label>("ChangPageLab").caption(), "Analysis");
  // labelFor must return the page bar itself, compared by address.
  EXPECT_EQ(w.get<ui::Label>("ChangPageLab").labelFor(), &w.control("ChangPage"));
  EXPECT_EQ(w.control("ChangPage").toolTip(),
            "Steps through the analyses (the pages of the REE patterns while they are shown)");
  EXPECT_EQ(w.menu("CalculateIHRatio").visible(), c.ihRatio);
  EXPECT_EQ(w.get<ui::ComboBox>("ElementList").listCount(), c.elementCount);
  EXPECT_EQ(w.menu("ExportIntensity").caption(), c.exportIntensity);
  EXPECT_EQ(w.menu("ExportReport").visible(), c.exportReport);
  EXPECT_EQ(w.menu("ExportREE").visible(), c.exportReport);
  EXPECT_EQ(w.menu("mainmenu").enabled(), c.settingEnabled);
  EXPECT_EQ(w.menu("ShowReport").visible(), c.showReport);
  EXPECT_EQ(w.menu("SHCSheet").visible(), c.calcSheetMenu);
  EXPECT_EQ(w.get<ui::Label>("SampleAgeFe").caption(), c.sampleAgeFe);
  // The companion's name is kept in the run state. When a name is expected, the application must
  // also hold an open workbook of that name.
  EXPECT_EQ(run().CompanionWorkbookName, c.companion);
  if (*c.companion) { EXPECT_NE(excel->workbook(c.companion), nullptr); }
  // Common to every layout: the list, the page bar, the guard box and the caption.
  EXPECT_EQ(w.get<ui::ComboBox>("Analyses").listCount(), 3);
  EXPECT_EQ(w.get<ui::ComboBox>("Analyses").listIndex(), 0);
  EXPECT_EQ(bar(w, "ChangPage").max(), 5);
  EXPECT_EQ(bar(w, "ChangPage").value(), 3);
  EXPECT_FALSE(w.get<ui::CheckBox>("ChangeAnalysis").checked());
  EXPECT_EQ(w.caption(), "Signal Selection - S1");
  // After the set-up the spreadsheet view stays visible without its formula bar, and the
  // calculation mode is automatic.
  EXPECT_TRUE(frame::spreadsheetView().visible);
  EXPECT_FALSE(frame::spreadsheetView().formulaBar);
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
}

// The window's outer height: the page bar (120 twips down, 3600 high; 4320 beside
// the host's bars), its name under it (225 high, 30 twips either side) and the
// frame (750), where the layout leaves no more room below.
constexpr int kDefault = 120 + 3600 + 30 + 225 + 30 + 750;
// kDefault comes to 4755 and kHostBars to 5475. The precipitation-particle rows use the literal
// 6150 rather than either.
constexpr int kHostBars = 120 + 4320 + 30 + 225 + 30 + 750;

// Every case runs ControlsMenusAndHeights once, and the lambda turns its type and sample into the
// test's name.
INSTANTIATE_TEST_SUITE_P(
    TypesAndSamples, Layout,
    ::testing::Values(
        //          type                  system sample                    height  fe    ree    isoS   conc   raw    hf     rb85   upb    host   ihr  el  exportIntensity          expRep setEn  showR  cSheet companion                      sampleAgeFe
        LayoutCase{ProDataType::LaserElementContent, "", "Silicate", kDefault, true, true, false, false, false, false, false, false, false, false, 3, "Export intensity", true, true, true, false, "", "Fe2+/total Fe"},
        LayoutCase{ProDataType::LaserElementContent, "", "Sulfide", kDefault, true, true, false, false, false, false, false, false, false, false, 3, "Export intensity", true, true, true, false, "", "S/Fe Ratio"},
        LayoutCase{ProDataType::LaserElementContent, "", "Inclusion", kHostBars, true, true, false, false, false, false, false, false, true, true, 3, "Export intensity", true, true, true, false, "", "Fe2+/total Fe"},
        LayoutCase{ProDataType::LaserElementContent, "", "Precipitation particle", 6150, true, true, false, false, false, false, false, false, true, false, 3, "Export intensity", true, true, true, false, "", "Fe2+/total Fe"},
        LayoutCase{ProDataType::LaserIsotopeAge, "", "Silicate", kDefault, true, true, true, true, false, false, false, true, false, false, 3, "Export intensity", true, true, true, false, "16TempFileForUPbAge1", "Fe2+/total Fe"},
        LayoutCase{ProDataType::LaserIsotopeAge, "", "Inclusion", kHostBars, true, true, true, true, false, false, false, true, true, true, 3, "Export intensity", true, true, true, false, "16TempFileForUPbAge1", "Fe2+/total Fe"},
        LayoutCase{ProDataType::CalFractFactor, "", "Silicate", kDefault, false, false, false, false, false, false, false, false, false, false, 3, "Export intensity(FF)", false, false, false, true, "", "Fe2+/total Fe"},
        LayoutCase{ProDataType::CalFractFactor, "", "Precipitation particle", 6150, false, false, false, false, false, false, false, false, true, false, 3, "Export intensity(FF)", false, false, false, true, "", "Fe2+/total Fe"},
        LayoutCase{ProDataType::SrIsoRatio, "Sr", "Silicate", kDefault, false, false, true, true, true, false, true, false, false, false, 4, "Export intensity", true, true, true, false, "16TempFileForIsotopeRatios1", "Fe2+/total Fe"},
        LayoutCase{ProDataType::HfIsoRatio, "Hf", "Silicate", kDefault, true, false, true, true, true, true, false, false, false, false, 4, "Export intensity", true, true, true, false, "16TempFileForIsotopeRatios1", "Sample Age"},
        LayoutCase{ProDataType::PbIsoRatio, "Pb", "Sulfide", kDefault, false, false, true, true, true, false, false, false, false, false, 4, "Export intensity", true, true, true, false, "16TempFileForIsotopeRatios1", "S/Fe Ratio"}),
    [](const auto& info) {
      // Spaces become underscores because googletest allows only letters, digits and underscores
      // in parameter names, so "Precipitation particle" ends the name as
      // "_Precipitation_particle".
      std::string n = std::string(kindText(info.param.type)) + "_" + info.param.sample;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// ---------------------------------------------------------------- cells written

using CellMap = std::map<std::tuple<std::string, int, int>, std::string>;

// Records every non-empty cell of every sheet, keyed by sheet name, row and column. The text is
// the cell's formula when it has one, otherwise the text of its value. Sheets whose used range has
// no rows add nothing.
CellMap snapshot(sheet::Workbook& wb) {
  CellMap m;
  for (int i = 0; i < wb.sheetCount(); ++i) {
    sheet::Sheet& s = wb.sheetAt(i);
    const sheet::CellRect u = s.usedRange();
    if (u.rows() <= 0) continue;
    for (int r = u.row1; r <= u.row2; ++r)
      for (int c = u.col1; c <= u.col2; ++c) {
        // Because the formula is preferred, a formula cell whose computed value moves but whose
        // formula stays the same counts as unchanged.
        std::string text = s.hasFormula(r, c) ? s.formula(r, c) : variantText(s.value(r, c));
        // Empty texts are left out, so a cell that the set-up empties shows up as a key missing
        // from the later map.
        if (!text.empty()) m[{s.name(), r, c}] = text;
      }
  }
  return m;
}

// Returns the keys whose text differs between the two maps, plus the keys found in only one of
// them. For example, a cell going from "7" to "1" and a newly written cell both appear, while an
// untouched cell does not.
std::set<std::tuple<std::string, int, int>> changed(const CellMap& a, const CellMap& b) {
  std::set<std::tuple<std::string, int, int>> out;
  for (const auto& [k, v] : a)
    if (!b.count(k) || b.at(k) != v) out.insert(k);
  for (const auto& [k, v] : b)
    if (!a.count(k)) out.insert(k);
  return out;
}

// One set-up run whose written cells must match expected exactly. The name serves both as the
// printed parameter and as the test name.
struct WritesCase {
  friend void PrintTo(const WritesCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* make;
  const char* sample;
  bool fixed;
  std::set<std::tuple<std::string, int, int>> expected;
  // The default member initialisers let the brace-initialised cases stop after expected; only the
  // Pb-ratio case gives a type and a system.
  peltrix::ProDataType type = ProDataType::LaserElementContent;
  const char* system = "";
};

class FormLoadWrites : public SignalFixture, public ::testing::WithParamInterface<WritesCase> {};

// Compares the workbook before and after the window opens, so only writes made while the window
// loads and makes its first switch are counted.
TEST_P(FormLoadWrites, OnlyTheListedCells) {
  const WritesCase& c = GetParam();
  RunShape shape;
  shape.make = c.make;
  shape.sampleType = c.sample;
  shape.fixedIntegration = c.fixed;
  shape.type = c.type;
  shape.system = c.system;
  build(shape);
  // A write counts only when it changes a cell's text, so a cell that receives an equal value
  // again stays out of the result. The Pb-ratio case lists these three cells as changed.
  info().setValue(50, 2, Value("Ca43"));
  info().setValue(50, 3, Value(2));
  info().setValue(50, 4, Value("x"));
  info().setValue(80, 3, Value(7));  // stale: the switch rewrites it
  // Taken after build, so the fixture's own cells are never counted.
  const CellMap before = snapshot(*book);
  open();
  std::set<std::tuple<std::string, int, int>> got;
  for (const auto& k : changed(before, snapshot(*book)))
    // The mirror of the shown analysis and its first-run mark belong to the switch's mirror procedure.
    if (std::get<0>(k) != "ForFigure" && k != std::make_tuple(std::string("Information"), 15, 5)) got.insert(k);
  // Set equality makes an extra written cell fail just as a missing one does.
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLoadWrites,
    ::testing::Values(
        WritesCase{"PersonalisedAgilent", "Agilent", "Silicate", false, {{"Information", 80, 3}, {"Information", 80, 4}}},
        WritesCase{"FixedAgilent", "Agilent", "Silicate", true, {{"Information", 80, 3}, {"Information", 80, 4}}},
        // An element run of a multi-collector keeps the strategy of every element run.
        WritesCase{"NeptuneElements", "Neptune", "Silicate", true, {{"Information", 80, 3}, {"Information", 80, 4}}},
        WritesCase{"NeptunePbRatios",
                   "Neptune",
                   "Silicate",
                   true,
                   {{"Information", 80, 3},
                    {"Information", 80, 4},
                    {"Information", 16, 5},
                    {"Information", 50, 2},
                    {"Information", 50, 3},
                    {"Information", 50, 4},
                    {"ElementSummary", 10, 4}},
                   ProDataType::PbIsoRatio,
                   "Pb"},
        WritesCase{"InclusionClearsFixedIntegration",
                   "Agilent",
                   "Inclusion",
                   true,
                   {{"Information", 80, 3}, {"Information", 80, 4}, {"Information", 82, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs with the fixed-integration mark set, once for each sample type listed below.
class FixedIntegrationState : public SignalFixture, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(SignalFixture, FixedIntegrationState, ::testing::Values("Silicate", "Inclusion"));

TEST_P(FixedIntegrationState, FollowsC82AndInclusionTurnsItOff) {
  const char* sample = GetParam();
  RunShape shape;
  shape.fixedIntegration = true;
  shape.sampleType = sample;
  build(shape);
  ui::Window& w = open();
  // Only the silicate run keeps fixed integration; the inclusion run turns it off even though
  // Information C82 holds "Yes".
  const bool fixed = std::string(sample) == "Silicate";
  SCOPED_TRACE(sample);
  EXPECT_EQ(w.menu("FixedInteTime").checked(), fixed);
  EXPECT_EQ(w.control("SignalEnd").enabled(), !fixed);
  EXPECT_EQ(w.control("InteTime").enabled(), fixed);
  EXPECT_EQ(w.control("CheckTime").enabled(), !fixed);
  if (fixed) {
    // The bar shows the 5 s that build stores in Information R82C5. At 10 readings per second that
    // is 50 readings.
    EXPECT_EQ(bar(w, "InteTime").value(), 5);
    EXPECT_EQ(w.get<ui::Label>("CheckTime").caption(), "Integrating time: 5s (50)");
  } else {
    EXPECT_EQ(w.get<ui::Label>("CheckTime").caption(), "Integrating time: 5s (50)");  // 90 - 40 readings
  }
  // Both branches reach the same interval. With C82 set, R16C3 takes R14C2 = 40 and R17C3 gives
  // INT(5 * 10) + 40 = 90. With C82 empty, they take R16C2 = 40 and R17C2 = 90.
  EXPECT_EQ(bar(w, "SignalStart").value(), 40);
  EXPECT_EQ(bar(w, "SignalEnd").value(), fixed ? 90 : 90);
}

// ---------------------------------------------------------------- companion summary workbook

TEST_F(SignalFixture, IsotopeRatioCompanionForThreeAnalyses) {
  RunShape shape;
  shape.type = ProDataType::SrIsoRatio;
  shape.system = "Sr";
  build(shape);
  // Seeds Report cells of the calculation workbook so that the companion's mirror formulas can be
  // seen returning them.
  sheetNamed("Report").setValue(3, 5, Value(0.7101234567));
  sheetNamed("Report").setValue(4, 2, Value("A2"));
  ui::Window& w = open();
  sheet::Workbook* comp = excel->workbook("16TempFileForIsotopeRatios1");
  ASSERT_NE(comp, nullptr);
  sheet::Sheet& s = comp->sheetAt(0);
  // RC refers to the same row and column of Run1's Report sheet; an empty source cell yields an
  // empty string.
  const std::string mirror = "=IF([Run1]Report!RC=\"\",\"\",[Run1]Report!RC)";
  EXPECT_EQ(s.formula(1, 1), mirror);
  // With N = 3 the mirror fills rows 1 to 6 and columns 1 to 27, and row 7 has no formula.
  EXPECT_EQ(s.formula(6, 27), mirror);  // A1:AA(N+3)
  EXPECT_FALSE(s.hasFormula(7, 1));
  EXPECT_EQ(s.value(1, 4), Value("Comments"));
  // Column 53 holds relative references on rows 3 to N + 3. Row 3 plus 98 reads Information row
  // 101, where addAnalysis writes analysis 1.
  EXPECT_EQ(s.formula(3, 53), "=[Run1]Information!R[98]C27");
  EXPECT_EQ(s.formula(6, 53), "=[Run1]Information!R[98]C27");
  EXPECT_FALSE(s.hasFormula(2, 53));
  EXPECT_FALSE(s.hasFormula(7, 53));
  // The mirror reads the calculation workbook.
  EXPECT_EQ(s.value(3, 5), Value(0.7101234567));
  EXPECT_EQ(s.value(4, 2), Value("A2"));
  // The single conditional format tests the hidden column 53 of each row for 1 and paints the row
  // with interior colour 8.
  ASSERT_EQ(s.decor().conditionalFormats.size(), 1u);
  EXPECT_EQ(s.decor().conditionalFormats[0].formula1, "$BA1=1");
  EXPECT_EQ(s.decor().conditionalFormats[0].interiorColor, 8);
  EXPECT_TRUE(s.decor().hiddenColumns.count(53));
  EXPECT_EQ(s.decor().columnWidths.at(4), 12);
  // The Concordance box shows analysis 1's Report R3C5 to six decimals, so 0.7101234567 becomes
  // 0.710123. Its caption is the ratio name that build sets.
  EXPECT_EQ(w.get<ui::TextBox>("Concordance").text(), "0.710123");
  EXPECT_EQ(w.get<ui::Label>("ConcordanceT").caption(), "87Sr/86Sr");
  // Above the calculation workbook, both 3.1 chart widths wide.
  const auto& wins = navigation::workbookWindows();
  EXPECT_EQ(wins.at("16TempFileForIsotopeRatios1").top, 0);
  // The calculation workbook's window starts where the companion's window ends, so the two are
  // stacked.
  EXPECT_DOUBLE_EQ(wins.at("Run1").top, wins.at("16TempFileForIsotopeRatios1").height);
}

TEST_F(SignalFixture, UPbCompanionForThreeAnalysesFollowsTheViewSelector) {
  RunShape shape;
  shape.type = ProDataType::LaserIsotopeAge;
  build(shape);
  RunState& r = run();
  // The defaults give n = 3 channels and D = 3 + 5 = 8 data columns. With N = 3, U = 11 + 7 = 18
  // and V = 11 + 14 = 25.
  const int n = 3, D = 8, U = variantNumber(r.SummaryValueRow), V = variantNumber(r.SummaryUncertRow);
  sheet::Sheet& es = sheetNamed("ElementSummary");
  // So the age sits at R18C14, the ratio at R18C8 and the age uncertainty at R25C14.
  es.setValue(U, D + 6, Value(1000.5));  // age of analysis 1
  es.setValue(U, n + 5, Value(0.0725));  // its 207Pb/206Pb
  es.setValue(V, D + 6, Value(12.25));   // its age uncertainty
  es.setValue(U, 2, Value("A1"));
  open();
  sheet::Workbook* comp = excel->workbook("16TempFileForUPbAge1");
  ASSERT_NE(comp, nullptr);
  sheet::Sheet& s = comp->sheetAt(0);
  // These are offsets from the companion cell R3C3: a = 15 with b = 11 reaches R18C14, c = 5
  // reaches column 8, and u = 22 reaches row 25.
  const int a = U - 3, u = V - 3, b = D + 3, c = n + 2;
  const std::string es1 = "[Run1]ElementSummary!";
  // Row 2 of the same column picks the source: "Age" gives the age, "Ratio" gives the ratio, and
  // anything else gives the uncertainty.
  EXPECT_EQ(s.formula(3, 3), "=IF(R2C=\"Age\"," + es1 + "R[" + std::to_string(a) + "]C[" + std::to_string(b) +
                                 "],IF(R2C=\"Ratio\"," + es1 + "R[" + std::to_string(a) + "]C[" + std::to_string(c) +
                                 "]," + es1 + "R[" + std::to_string(u) + "]C[" + std::to_string(b) + "]))");
  EXPECT_TRUE(s.hasFormula(5, 6));
  // With N = 3 the block ends at row 5.
  EXPECT_FALSE(s.hasFormula(6, 3));  // rows 3 to N + 2 only
  // Row 2 reads the view selector in Information R84C4, which build sets to "Age".
  EXPECT_EQ(s.formula(2, 3), "=[Run1]Information!R84C4");
  EXPECT_EQ(s.value(1, 7), Value("Comment"));
  EXPECT_EQ(s.value(3, 1), Value("A1"));
  EXPECT_EQ(s.value(3, 3), Value(1000.5));
  // Changing the selector recalculates the companion, so "Ratio" now yields 0.0725.
  info().setValue(84, 4, Value("Ratio"));
  EXPECT_EQ(s.value(3, 3), Value(0.0725));
  // A selector formula giving "2s age" is neither "Age" nor "Ratio", so the cell falls through to
  // the uncertainty 12.25.
  info().setFormula(84, 4, "=R79C4 & \"s age\"");
  info().setValue(79, 4, Value(2));
  EXPECT_EQ(s.value(2, 3), Value("2s age"));
  EXPECT_EQ(s.value(3, 3), Value(12.25));
  EXPECT_EQ(s.scrollArea(), "A3:A8");
  ASSERT_EQ(s.decor().conditionalFormats.size(), 1u);
  // The highlight covers the rows of every analysis, 3 to N + 2.
  EXPECT_EQ(s.decor().conditionalFormats[0].ranges[0], (sheet::CellRect{3, 1, 5, 7}));
  EXPECT_TRUE(s.decor().hiddenColumns.count(8));
  // The template file is never touched: the companion is a new workbook.
  EXPECT_EQ(comp->name(), "16TempFileForUPbAge1");
}

// The parameter says whether Information R82C8 holds a stored background end before the window
// opens.
class HfStoredFixedBackground : public SignalFixture, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(SignalFixture, HfStoredFixedBackground, ::testing::Bool());

TEST_P(HfStoredFixedBackground, IsShownWithoutRewritingIt) {
  const bool stored = GetParam();
  RunShape shape;
  shape.type = ProDataType::HfIsoRatio;
  shape.system = "Hf";
  build(shape);
  // Set after build, which writes 10, so the stored end of 40 readings converts to 10 s.
  run().ReadingRate = 4;
  if (stored) info().setValue(82, 8, Value(40));
  ui::Window& w = open();
  SCOPED_TRACE(stored);
  // A stored end ticks FixedBKG, locks the BKEnd bar and shows the background length.
  EXPECT_EQ(w.get<ui::CheckBox>("FixedBKG").checked(), stored);
  EXPECT_EQ(w.control("BKEnd").enabled(), !stored);
  EXPECT_EQ(w.control("BackgroundLength").visible(), stored);
  // The stored end, reading 40 at 4 readings per second: 10 s.
  EXPECT_EQ(w.get<ui::TextBox>("FixedBGL").text(), stored ? "10" : "");
  // The set-up leaves R82C8 as it found it: 40 when stored, empty otherwise.
  EXPECT_EQ(info().value(82, 8), stored ? Value(40) : Value());
}

// The Chinese caption set reaches every control and menu it names (its last
// row included), and the fractionation-factor mark follows the Chinese caption.
TEST_F(SignalFixture, ChineseCaptionsThenTheFFMark) {
  RunShape shape;
  shape.type = ProDataType::CalFractFactor;
  build(shape);
  // Set before open, so the set-up applies the Chinese caption set.
  run().UILanguage = "Chinese";
  ui::Window& w = open();
  // The "(FF)" mark of the fractionation-factor run is added after the Chinese caption has been
  // applied.
  EXPECT_EQ(w.menu("ExportIntensity").caption(), "输出信号强度(FF)");
  EXPECT_EQ(w.get<ui::Label>("Label3").caption(), "固定背景积分长度");
  EXPECT_EQ(w.menu("FilterPeakBGAll").caption(), "    滤掉异常峰值");
}

// ---------------------------------------------------------------- close question

TEST_F(SignalFixture, CloseQuestionCancelKeepsTheWindowNoEndsWithoutSaving) {
  build(RunShape{});
  ui::Window& w = open();
  // The window is shown first so that the later visibility check means something.
  w.show();
  // The headless front end answers the next message box with Cancel; the text is the prompt that
  // box is expected to carry.
  boxes().queueAnswer(ui::MsgCancel, std::string("Do you want to save the results? "));
  // unload returns false when the close is refused, and the window stays loaded and visible.
  EXPECT_FALSE(w.unload());
  EXPECT_TRUE(w.loaded());
  EXPECT_TRUE(w.visible());
  ASSERT_EQ(boxes().shown().size(), 1u);
  EXPECT_EQ(boxes().shown()[0].request.buttons, ui::MsgButtons::YesNoCancel);
  EXPECT_EQ(boxes().shown()[0].request.title, "Information");

  // Answering No ends the program without saving, which the front end signals by throwing
  // ProgramEnd. If unload returns instead, the test fails.
  boxes().queueAnswer(ui::MsgNo, std::string("Do you want to save the results? "));
  try {
    w.unload();
    FAIL() << "the program did not end";
  } catch (const ui::ProgramEnd& e) {
    EXPECT_EQ(e.code(), 0);
  }
}

}  // namespace
}  // namespace peltrix::testing
