// The calibration strategy and matrix menus and the normalising box: the cells
// they write, the menu marks and captions, the internal-standard contents (the
// lookups, the zircon defaults, typed contents kept on request), the count of
// analyses with a content in a cell of its own, and deleting and adding an
// isotope.
#include "calibration/element_choices.h"
#include "calibration/strategy_choices.h"
#include "calibrationwindow/tests/window_fixture.h"

namespace peltrix::calibrationwindow::testing {
namespace {

class Strategy : public CaliWindowTest {
 protected:
  std::string info(int r, int c) { return S("Information").text(r, c); }
  std::string code() { return S("ElementSummary").text(10, 4); }
  std::vector<bool> marks() {
    return {M("AYCFData").checked(), M("ESISData").checked(), M("SESData").checked()};
  }
};

// Each call to answer queues the reply, and here also the expected text, for the next message box.
// It must therefore come before the menu choice or click that raises the box, as it does in every
// test below.
TEST_F(Strategy, TheThreeStrategiesAndTheNormalisingElement) {
  buildLaser();
  open();
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").checked());  // B50 empty at set-up
  EXPECT_TRUE(C<ui::CheckBox>("ChooseNIS").enabled());
  // The marks come in the order AYCF, ESIS, SES, so a freshly opened laser run starts with only
  // the all-components strategy marked.
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));

  // ISN without an element: the warning, and the mark stays with the strategy
  // in force, whose tags stay too.
  answer(ui::MsgOK, "Please Choose Internal Standard Element!");
  M("ESISData").choose();
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(info(16, 5), "MCF Data");
  EXPECT_EQ(code(), "AYCF");
  EXPECT_EQ(run().CalibrationStrategy, CalibrationStrategy::AllComponents);

  M("AYCFData").choose();
  // The caption is the fixed text plus "/" and the normalising isotope's label, which stays empty
  // until the box is ticked for a picked element.
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "Selecting normalizing element/");
  pickElement("Si29");
  C<ui::CheckBox>("ChooseNIS").userClick();
  // Ticking the box writes the label and "1" into columns B and C of row 50. It also heads the
  // contents column H at row 100 with the label and "(wt%)", and rows 101 on hold the lookups
  // checked below.
  EXPECT_EQ(info(50, 2), "Si29");
  EXPECT_EQ(info(50, 3), "1");
  EXPECT_EQ(info(100, 8), "Si29(wt%)");
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "Selecting normalizing element/Si29");
  EXPECT_EQ(info(16, 5), "MCF Data");
  EXPECT_EQ(code(), "AYCF");
  // The contents: reference values in wt% for reference materials, 0 for samples.
  EXPECT_EQ(canonical(S("Information").formula(101, 8)), canonical(calibration::InternalStandardContentFormula(1, 0)));
  // Row 102 is a reference material, so its lookup yields the reference value. Row 103 is a
  // sample, and its lookup yields 0.
  EXPECT_DOUBLE_EQ(S("Information").value(102, 8).number(), 32.7);  // NIST610
  EXPECT_DOUBLE_EQ(S("Information").value(103, 8).number(), 0.0);   // S3

  // The samples have no content: the strategy is refused, naming them and their rows.
  answer(ui::MsgOK);
  M("ESISData").choose();
  ASSERT_FALSE(boxes().empty());
  // Every sample row whose content is still 0 is named in the refusal. Row 102 already has a
  // reference value, so it must not appear.
  for (const char* row : {"row 103", "row 104", "row 107", "row 108"})
    EXPECT_NE(boxes().back().find(row), std::string::npos) << boxes().back();
  EXPECT_EQ(boxes().back().find("row 102"), std::string::npos) << boxes().back();
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(info(16, 5), "MCF Data");
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "Selecting normalizing element/Si29");
  // Once each sample row has a typed 24.0, nothing is missing, so ESIS is accepted. The queued No
  // keeps the typed contents.
  for (int r : {103, 104, 107, 108}) S("Information").setValue(r, 8, Value(24.0));
  answer(ui::MsgNo, "Do you want to change the CONTENTS of Internal Standard Element?");
  M("ESISData").choose();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(info(16, 5), "IS Data");
  EXPECT_EQ(code(), "ESIS");
  EXPECT_EQ(run().CalibrationStrategy, CalibrationStrategy::InternalStandard);

  M("SESData").choose();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(info(16, 5), "SEC Data");
  EXPECT_EQ(code(), "SEC");
  // Choosing SES clears B50:D50, empties the run's internal standard, and disables the box with
  // its "No normalization" caption.
  for (int c : {2, 3, 4}) EXPECT_EQ(info(50, c), "") << c;
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").checked());
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").enabled());
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "No normalization was applied");
  EXPECT_EQ(run().InternalStandard, "");
  // A unit choice does not open the box of a strategy without normalisation.
  C<ui::ComboBox>("EleUnit").pick(1);
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").enabled());
  // Picking unit index 1 writes "trace" into ElementSummary row 8, column 5, while the box stays
  // disabled.
  EXPECT_EQ(S("ElementSummary").text(8, 5), "trace");

  M("AYCFData").choose();
  // Going back to AYCF reopens the box, and the caption's label part is empty because SES cleared
  // the normalising element.
  EXPECT_TRUE(C<ui::CheckBox>("ChooseNIS").enabled());
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "Selecting normalizing element/");
}

TEST_F(Strategy, TypedContentsAreReplacedOnlyWhenTheAnalystSaysSo) {
  buildLaser();
  open();
  pickElement("Ca43");
  C<ui::CheckBox>("ChooseNIS").userClick();
  const Value nist610 = S("Information").value(102, 8);
  ASSERT_TRUE(nist610.isNumber());
  EXPECT_GT(nist610.number(), 0);
  // The analyst types the contents of two samples.
  S("Information").setValue(103, 8, Value(7.25));
  S("Information").setValue(104, 8, Value(6.5));
  // Unticking and ticking again with rows 103 and 104 typed asks whether to replace them. The
  // message counts the typed rows, 2 here, and the queued No keeps both values.
  C<ui::CheckBox>("ChooseNIS").userClick();  // off
  answer(ui::MsgNo);
  C<ui::CheckBox>("ChooseNIS").userClick();  // on again: the question
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("of 2 analyses were typed"), std::string::npos) << boxes()[0];
  EXPECT_EQ(S("Information").value(103, 8), Value(7.25));
  EXPECT_EQ(S("Information").value(104, 8), Value(6.5));
  // The lookups before and after the typed rows, each computing for its own row.
  for (int row : {101, 102, 105, 110}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(S("Information").hasFormula(row, 8));
    // Identical formula text in every row only works because the lookup uses relative R1C1
    // references, so each copy reads its own row.
    EXPECT_EQ(canonical(S("Information").formula(row, 8)), canonical(S("Information").formula(101, 8)));
  }
  EXPECT_EQ(S("Information").value(102, 8), nist610);
  answer(ui::MsgYes);
  C<ui::CheckBox>("ChooseNIS").userClick();
  // After the Yes answers, row 103 holds the lookup formula again, and being a sample it evaluates
  // to 0.
  answer(ui::MsgYes);
  C<ui::CheckBox>("ChooseNIS").userClick();
  EXPECT_TRUE(S("Information").hasFormula(103, 8));
  EXPECT_EQ(S("Information").value(103, 8), Value(0.0));
}

TEST_F(Strategy, TheCountHasACellOfItsOwnAndTheContentsStay) {
  buildLaser();
  // The "TDCorr" tag in F16 is set before opening, so the check after the strategy change shows
  // that ESIS writes only E16 and leaves F16 alone.
  S("Information").setValue(16, 6, Value("TDCorr"));
  open();
  pickElement("Si29");
  C<ui::CheckBox>("ChooseNIS").userClick();
  S("Information").setValue(103, 8, Value(24.1));  // typed after the lookups
  for (int r : {104, 107, 108}) S("Information").setValue(r, 8, Value(24.0));
  // Every analysis has a content: no lookups are written over the typed one.
  answer(ui::MsgNo, "Do you want to change the CONTENTS of Internal Standard Element?");
  M("ESISData").choose();
  EXPECT_EQ(info(16, 6), "TDCorr");
  // The count in I16 is 10 minus the blank cells of H101:H110. With all ten rows filled, the
  // result is 10 - 0 = 10.
  EXPECT_EQ(canonical(S("Information").formula(16, 9)), canonical("=10-COUNTIF(R101C8:R110C8,\"\")"));
  EXPECT_EQ(S("Information").value(16, 9), Value(10.0));
  EXPECT_EQ(S("Information").value(103, 8), Value(24.1));
  // Chosen again with every content present: nothing is rewritten.
  answer(ui::MsgYes, "Do you want to change the CONTENTS of Internal Standard Element?");
  M("ESISData").choose();
  EXPECT_EQ(S("Information").value(103, 8), Value(24.1));
  // After the strategy change the Information sheet is left in front and visible.
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Information");
  EXPECT_EQ(S("Information").visibility(), sheet::Visibility::Visible);
}

TEST_F(Strategy, ZirconDefaults) {
  for (const auto& [label, d] : std::vector<std::pair<std::string, double>>{{"Si29", 15.3}, {"Zr90", 48.97},
                                                                            {"Zr91", 48.97}, {"Ca43", 0.0}}) {
    // For a zircon sample type, Si29 defaults to 15.3, both Zr isotopes to 48.97, and Ca43 to 0.
    // For silicate, each of these labels gives 0.
    EXPECT_DOUBLE_EQ(calibration::DefaultInternalStandardContent(label, "Zircon"), d) << label;
    EXPECT_DOUBLE_EQ(calibration::DefaultInternalStandardContent(label, "Silicate"), 0.0) << label;
  }
  buildLaser();
  run().SampleType = SampleType("Zircon");
  open();
  pickElement("Si29");
  C<ui::CheckBox>("ChooseNIS").userClick();
  // The sample row takes the zircon default for Si29, while reference rows 102 and 106 keep their
  // reference values.
  EXPECT_DOUBLE_EQ(S("Information").value(103, 8).number(), 15.3);
  EXPECT_DOUBLE_EQ(S("Information").value(102, 8).number(), 32.7);
  EXPECT_DOUBLE_EQ(S("Information").value(106, 8).number(), 25.0);  // GSE
  pickElement("La139");
  // Unticking and ticking again rewrites the lookups for La139, so reference row 106 now gives
  // La's value instead of Si's.
  C<ui::CheckBox>("ChooseNIS").userClick();
  C<ui::CheckBox>("ChooseNIS").userClick();
  EXPECT_DOUBLE_EQ(S("Information").value(106, 8).number(), 0.0);  // GSE has no La: 0
}

TEST_F(Strategy, MatrixItemsAndTheStoredMatrixAtSetUp) {
  buildLaser();
  // Storing "MetalForm" in E10 before opening makes set-up mark the Metal item.
  S("Information").setValue(10, 5, Value("MetalForm"));
  open();
  EXPECT_TRUE(M("ModelComponent").enabled());
  EXPECT_TRUE(M("Metal").checked());
  // Each row gives the menu item and the texts expected in C10, D10 and E10. Silicate writes the
  // same D10 and E10 texts as Oxide.
  const std::tuple<const char*, const char*, const char*, const char*> rows[] = {
      {"Silicate", "Silicate", "Oxide/Ele", "OxideForm"}, {"Metal", "Metal", "Metal/Ele", "MetalForm"},
      {"Oxide", "Oxide", "Oxide/Ele", "OxideForm"},       {"Sulfide", "Sulfide", "Sulfide/Ele", "SulfideForm"},
      {"Fluoride", "Fluoride", "Fluoride/Ele", "FluorideForm"},
      {"Carbonate", "Carbonate", "Carbonate/Ele", "CarbonateForm"}};
  for (const auto& [item, c10, d10, e10] : rows) {
    M(item).choose();
    EXPECT_EQ(info(10, 3), c10);
    EXPECT_EQ(info(10, 4), d10);
    EXPECT_EQ(info(10, 5), e10);
    // After each choice exactly one matrix item is checked, the one just chosen.
    for (const auto& other : rows) EXPECT_EQ(M(std::get<0>(other)).checked(), std::get<0>(other) == std::string(item));
  }
}

TEST_F(Strategy, DeleteAndAddIsotopeRoundTrip) {
  buildLaser();
  open();
  pickElement("Ca43");
  // Row 1 of column 6 holds Ca43's matrix factor. Its saved text is only checked for non-emptiness
  // at the end.
  const std::string factor = canonical(S("Calibration").formula(1, 6));
  const double caSlope = S("Calibration").value(static_cast<int>(row(run().CaliSlopeRow)), 6).number();
  ASSERT_NE(caSlope, 0.0);
  EXPECT_EQ(M("DeleteEle").caption(), "Delete isotope");
  M("DeleteEle").choose();
  EXPECT_TRUE(S("Calibration").value(1, 6).isEmpty());
  EXPECT_EQ(M("DeleteEle").caption(), "Add isotope");
  // Deleting the isotope empties its factor and drops its slope to 0. The caption flips to "Add
  // isotope" for that element only.
  EXPECT_EQ(S("Calibration").value(static_cast<int>(row(run().CaliSlopeRow)), 6).number(), 0.0);
  pickElement("Si29");
  // The caption follows the picked element: Si29 still has its isotope, and Ca43 still shows it
  // deleted.
  EXPECT_EQ(M("DeleteEle").caption(), "Delete isotope");
  pickElement("Ca43");
  EXPECT_EQ(M("DeleteEle").caption(), "Add isotope");
  M("DeleteEle").choose();
  // Adding the isotope back writes the factor formula again (value 1.399) and brings back the
  // original slope.
  EXPECT_EQ(canonical(S("Calibration").formula(1, 6)), canonical(calibration::MatrixFactorFormula(6)));
  EXPECT_DOUBLE_EQ(S("Calibration").value(1, 6).number(), 1.399);
  EXPECT_DOUBLE_EQ(S("Calibration").value(static_cast<int>(row(run().CaliSlopeRow)), 6).number(), caSlope);
  EXPECT_EQ(M("DeleteEle").caption(), "Delete isotope");
  EXPECT_FALSE(factor.empty());
}

TEST_F(Strategy, HfRunsAndAStoredPlainStrategy) {
  buildLaser();
  run().ProDataType = ProDataType::HfIsoRatio;
  open();
  // A Hf isotope-ratio run opens on the SES strategy with the normalising box disabled, and it
  // must not open with the Metal matrix marked on an enabled component menu.
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").enabled());
  EXPECT_EQ(C<ui::CheckBox>("ChooseNIS").caption(), "No normalization was applied");
  EXPECT_FALSE(M("ModelComponent").enabled() && M("Metal").checked());

  buildLaser();
  // A plain strategy already stored in the run also opens on SES, after a fresh build.
  run().CalibrationStrategy = CalibrationStrategy::Simple;
  open();
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(C<ui::CheckBox>("ChooseNIS").enabled());
}

TEST_F(Strategy, SolutionRunsWriteOnlyTheElementCells) {
  buildSolution(ProDataType::CountsInterStandard);
  open();
  // In a solution run with an internal standard, the TRA and model-component menus are off.
  // Picking the Counts unit is what makes the normalising box usable.
  EXPECT_FALSE(M("TRAAnalysis").enabled());
  EXPECT_FALSE(M("ModelComponent").enabled());
  C<ui::ComboBox>("EleUnit").pick(C<ui::ComboBox>("EleUnit").findItem("Counts"));
  ASSERT_TRUE(C<ui::CheckBox>("ChooseNIS").enabled());
  const std::string h101 = S("Information").formula(101, 8), h100 = info(100, 8);
  C<ui::CheckBox>("ChooseNIS").userClick();
  EXPECT_EQ(info(50, 2), "Si29");
  EXPECT_EQ(info(50, 3), "1");
  // Ticking writes only row 50's label and flag. The H101 lookup and the H100 header keep their
  // earlier text.
  EXPECT_EQ(S("Information").formula(101, 8), h101);
  EXPECT_EQ(info(100, 8), h100);
  // In solution runs the isotope item changes nothing.
  M("DeleteEle").click();
  // The isotope item leaves the solution run's factor formula in row 1 and the caption unchanged.
  EXPECT_TRUE(S("Calibration").hasFormula(1, 5));
  EXPECT_EQ(M("DeleteEle").caption(), "Delete isotope");
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing
