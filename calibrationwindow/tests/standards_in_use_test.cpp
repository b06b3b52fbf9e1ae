// The standards in use: the use flags of one analysis for one element or for
// every element, all analyses of a reference material, the Blank point, "Add
// all" and "Recover", the "UAll"/"DAll" switch typed into the sheet, the
// option captions with the standard's name, and the time-drift flag.
#include <cmath>

#include "calibration/run_bridge.h"
#include "calibration/element_choices.h"
#include "calibrationwindow/tests/window_fixture.h"

namespace peltrix::calibrationwindow::testing {
namespace {

class StandardsInUse : public CaliWindowTest {
 protected:
  // Standard rows: 1 Blank, 2-3 NIST610, 4-6 BCR, 7 GSE.
  Value flag(long long stdIndex, int col) {
    return S("Calibration").value(static_cast<int>(calibration::UseFlagRow(stdIndex)), col);
  }
  Value obtainedInUse(long long stdIndex, int col) {
    const long long M = row(run().CaliStdAnalysisNum);
    return S("Calibration").value(static_cast<int>(31 + 2 * (M + 2) + stdIndex - 1), col);
  }
  double slope(int col) {
    return S("Calibration").value(static_cast<int>(row(run().CaliSlopeRow)), col).number();
  }
  double content(int analysis, int col) {
    return S("ElementSummary").value(static_cast<int>(row(run().SummaryValueRow)) + analysis - 1, col).number();
  }
  void confirmWith(const char* option) {
    C<ui::OptionButton>(option).userClick();
    C<ui::CommandButton>("ConfirmEleC").userClick();
  }
};

TEST_F(StandardsInUse, OneAnalysisForOneElementOrForAll) {
  buildLaser();
  open();
  ASSERT_EQ(C<ui::ComboBox>("Standards").listCount(), 7);
  EXPECT_EQ(C<ui::ComboBox>("Standards").list(0), "1_Blank");
  EXPECT_EQ(C<ui::ComboBox>("Standards").list(3), "4_BCR");
  pickElement("La139");
  pickStandard(3);
  EXPECT_EQ(C<ui::OptionButton>("DeloneSoneE").caption(), "Delete 4_BCR/La139");
  EXPECT_EQ(C<ui::OptionButton>("DelOneSallE").caption(), "Delete 4_BCR/all elements");
  EXPECT_EQ(C<ui::OptionButton>("DeleteoneEallS").caption(), "Delete allBCR/La139");
  EXPECT_EQ(C<ui::OptionButton>("AddoneEallS").caption(), "Add all STD/La139");

  const double before = slope(7), unknownBefore = content(3, 7);
  confirmWith("DeloneSoneE");
  EXPECT_TRUE(flag(4, 7).isEmpty());
  EXPECT_EQ(flag(4, 8), Value("4BCR"));
  EXPECT_EQ(obtainedInUse(4, 7), Value(""));
  EXPECT_NE(slope(7), before);
  EXPECT_NE(content(3, 7), unknownBefore);  // the contents follow at once
  confirmWith("AddoneSoneE");
  EXPECT_EQ(flag(4, 7), Value("4BCR"));
  EXPECT_DOUBLE_EQ(slope(7), before);

  // Completely: columns E to CA of the row, whatever the number of elements.
  S("Calibration").setValue(static_cast<int>(calibration::UseFlagRow(4)), 79, Value("x"));
  confirmWith("DelOneSallE");
  for (int c = 5; c <= 79; ++c) EXPECT_TRUE(flag(4, c).isEmpty()) << c;
  // Recover writes exactly the element columns.
  confirmWith("RoverAllStd");
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(flag(4, c), Value("4BCR"));
  EXPECT_TRUE(flag(4, 9).isEmpty());
  EXPECT_TRUE(S("Calibration").value(static_cast<int>(calibration::UseFlagRow(8)), 5).isEmpty());  // the empty row stays
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "CaliFigure");
  EXPECT_DOUBLE_EQ(slope(7), before);
}

TEST_F(StandardsInUse, EveryAnalysisOfAMaterialAndAddAll) {
  buildLaser();
  open();
  pickElement("Ca43");
  pickStandard(4);  // 5_BCR
  confirmWith("DeleteoneEallS");
  for (long long k : {4, 5, 6}) {
    EXPECT_TRUE(flag(k, 6).isEmpty()) << k;
    EXPECT_FALSE(flag(k, 7).isEmpty()) << k;
  }
  EXPECT_EQ(flag(2, 6), Value("2NIST610"));

  // "All Ele." widens it to every element, and the caption says so.
  pickElement("Si29");
  C<ui::OptionButton>("DeleteoneEallS").userClick();
  C<ui::CheckBox>("DelAllEle").userClick();
  EXPECT_EQ(C<ui::OptionButton>("DeleteoneEallS").caption(), "Delete allBCR");
  C<ui::CommandButton>("ConfirmEleC").userClick();
  for (long long k : {4, 5, 6})
    for (int c = 5; c <= 8; ++c) EXPECT_TRUE(flag(k, c).isEmpty()) << k << " " << c;
  EXPECT_FALSE(C<ui::CheckBox>("DelAllEle").checked());
  EXPECT_EQ(C<ui::OptionButton>("DeleteoneEallS").caption(), "Delete allBCR/Si29");

  // "Add all STD of one element" brings back every analysis of the element,
  // also those removed for every element.
  confirmWith("AddoneEallS");
  for (long long k = 1; k <= 7; ++k) EXPECT_FALSE(flag(k, 5).isEmpty()) << k;
  EXPECT_TRUE(flag(4, 6).isEmpty());
  EXPECT_TRUE(S("Calibration").value(static_cast<int>(calibration::UseFlagRow(8)), 5).isEmpty());
}

TEST_F(StandardsInUse, TheBlankPointAndTheDAllSwitch) {
  buildLaser();
  open();
  pickElement("Ce140");
  C<ui::OptionButton>("SimpleLinearFit").userClick();
  const double withBlank = S("Calibration").value(static_cast<int>(row(run().CaliInterceptRow)), 8).number();
  pickStandard(0);
  EXPECT_EQ(run().SelectedStandardName, "Blank");
  C<ui::OptionButton>("DeloneSoneE").userClick();
  C<ui::OptionButton>("SimpleLinearFit").userClick();
  EXPECT_EQ(obtainedInUse(1, 8), Value(""));
  EXPECT_NE(S("Calibration").value(static_cast<int>(row(run().CaliInterceptRow)), 8).number(), withBlank);

  // "DAll" typed into column D of an analysis' given row takes it out for every
  // element; "UAll" brings it back.
  const long long M = row(run().CaliStdAnalysisNum);
  const int given = static_cast<int>(31 + 3 * (M + 2) + 6);  // GSE, the 7th standard row
  EXPECT_EQ(S("Calibration").value(given, 4), Value("UAll"));
  const double siSlope = slope(5);
  S("Calibration").setValue(given, 4, Value("DAll"));
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(obtainedInUse(7, c), Value("")) << c;
  EXPECT_NE(slope(5), siSlope);
  S("Calibration").setValue(given, 4, Value("UAll"));
  EXPECT_DOUBLE_EQ(slope(5), siSlope);
}

TEST_F(StandardsInUse, TheStandardNameComesFromTheWholeRunningNumber) {
  buildLaser();
  open();
  auto& list = C<ui::ComboBox>("Standards");
  list.addItem("123_NIST610");
  list.pick(list.listCount() - 1);
  EXPECT_EQ(run().SelectedStandardName, "NIST610");
  EXPECT_EQ(row(run().ActiveStdNum), 8);
  EXPECT_EQ(C<ui::OptionButton>("DeleteoneEallS").caption(), "Delete allNIST610/Si29");

  // A choice while another sheet is in front changes nothing.
  frame::spreadsheetView().activeSheet = "Report";
  list.pick(0);
  EXPECT_EQ(row(run().ActiveStdNum), 8);
  EXPECT_EQ(run().SelectedStandardName, "NIST610");
}

TEST_F(StandardsInUse, TimeDriftCorrectionPerElement) {
  buildLaser();
  open();
  const long long flagRow = row(run().CalcDriftRow) + 1;
  pickElement("La139");
  ASSERT_TRUE(C<ui::CheckBox>("TDCor").checked());
  const double corrected = content(3, 7);
  C<ui::CheckBox>("TDCor").userClick();
  EXPECT_EQ(S("Calculation").value(static_cast<int>(flagRow), 7), Value("NoQC"));
  EXPECT_NE(content(3, 7), corrected);
  // Another element and back: the box shows the element's own flag.
  pickElement("Ce140");
  EXPECT_TRUE(C<ui::CheckBox>("TDCor").checked());
  pickElement("La139");
  EXPECT_FALSE(C<ui::CheckBox>("TDCor").checked());
  EXPECT_EQ(S("Calculation").value(static_cast<int>(flagRow), 7), Value("NoQC"));
  C<ui::CheckBox>("TDCor").userClick();
  EXPECT_TRUE(S("Calculation").value(static_cast<int>(flagRow), 7).isEmpty());
  EXPECT_DOUBLE_EQ(content(3, 7), corrected);
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing
