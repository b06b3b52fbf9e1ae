// The solution driver's own steps: the list of mixed standards, the formulas
// of "Calculation", the dilution check, the order of the steps and the end of
// a run without a calibration window.
#include <gtest/gtest.h>

#include <fstream>

#include "solution/tests/solution_fixture.h"

namespace peltrix::solution::testing {
namespace {

class Driver : public SolutionRunTest {
 protected:
  void mixedList(const std::string& text) {
    std::ofstream(program / "PersonalizedSetting" / "MixedMultiEleSTD.txt", std::ios::binary) << text;
  }
  // Runs a step that may end the program; true when it ended it.
  static bool ends(const std::function<void()>& step) {
    try {
      step();
    } catch (const ui::ProgramEnd&) {
      return true;
    }
    return false;
  }
};

TEST_F(Driver, MixedStandardListIsReadOrEachFaultIsReported) {
  unifiedTable({{"Li", 7}}, {{Variant("a"), Variant("a"), Variant(1.0), {1}, {1}}});
  mixedList(" 2\r\nSTD1\r\nSTD 2\r\nnot read\r\n");
  ReadMixedStandardList();
  EXPECT_EQ(run().MixedMultiEleSTD(1), " 2");
  EXPECT_EQ(run().MixedMultiEleSTD(2), "STD1");
  EXPECT_EQ(run().MixedMultiEleSTD(3), "STD 2");
  EXPECT_TRUE(run().MixedMultiEleSTD(4).empty());
  mixedList("0\n");
  ReadMixedStandardList();
  EXPECT_TRUE(run().MixedMultiEleSTD(2).empty());
  EXPECT_TRUE(messages.empty());

  std::string twenty = "20\n";
  for (int i = 1; i <= 20; ++i) twenty += "M" + std::to_string(i) + "\n";
  const struct {
    const char* text;  // nullptr: no file
    std::string problem;
  } faults[] = {
      {nullptr, "was not found."},
      {"two\nSTD1\n", "does not hold a number of names on line 1."},
      {"", "does not hold a number of names on line 1."},
      {"3.5\nA\nB\nC\nD\n", "does not hold a number of names on line 1."},
      {"99999999999999999999\nA\n", "does not hold a number of names on line 1."},
      {twenty.c_str(), "lists 20 names; at most 19 can be used."},
      {"3\nSTD1\nSTD2\n", "lists 3 names on line 1 but holds only 2."},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.problem);
    messages.clear();
    if (f.text) mixedList(f.text);
    else fs::remove(program / "PersonalizedSetting" / "MixedMultiEleSTD.txt");
    if (!run().ExcelApp) startFrame();
    EXPECT_TRUE(ends([] { ReadMixedStandardList(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], mixedStandardListMessage(personalizedSettingFile("MixedMultiEleSTD.txt"), f.problem));
    EXPECT_EQ(run().ExcelApp, nullptr) << "the spreadsheet instance is quit";
  }
}

TEST_F(Driver, FormulasNormaliseToTheInternalStandardAndFollowTheChannelMode) {
  // Two analyses, three channels: Li, In (internal standard), U.
  unifiedTable({{"Li", 7}, {"In", 115}, {"U", 238}},
               {{Variant("S001.d"), Variant("HK12"), Variant(1000.0), {4.8, 10.0, 0.41}, {48000, 250000, 21000}},
                {Variant("S002.d"), Variant("TB03"), Variant(2000.0), {9.6, 10.0, 0.82}, {96000, 0, 42000}}});
  sheet::Sheet& calc = sheetOf("Calculation");
  sheet::Sheet& info = sheetOf("Information");
  WriteSolutionFormulas();
  // N = 2, n = 3, R = 6: the copy block from row 10, the counts from column 10.
  EXPECT_EQ(calc.formula(4, 4), "=IF(Information!R50C3=\"\",1,INDEX(R[6]C10:R[6]C12,Information!R50C3))");
  EXPECT_EQ(calc.formula(5, 10), "=IF(R[6]C=\"\",\"\",IF(ISERROR(R[6]C/RC4)=TRUE,\"\",R[6]C/RC4))");
  EXPECT_EQ(calc.formula(4, 5),
            "=IF(R3C=\"OxideCorCon\",R[6]C4*RC[5]*R14C[5],IF(R3C=\"Counts\",IF(R[6]C[5]=\"\",\"\",R[6]C[5]),"
            "IF(R[6]C=\"\",\"\",R[6]C)))");
  EXPECT_EQ(calc.value(10, 4), Variant(1000.0));  // the copy keeps the dilution factors
  // Without an internal standard: factor 1, plain count rates.
  EXPECT_EQ(calc.value(4, 4), Variant(1.0));
  EXPECT_EQ(calc.value(5, 12), Variant(42000.0));
  // With one: count rate / the internal standard's; a rate of 0 leaves the row empty.
  info.setValue(50, 3, Variant(2.0));
  EXPECT_EQ(calc.value(4, 4), Variant(250000.0));
  EXPECT_DOUBLE_EQ(calc.value(4, 10).number(), 48000.0 / 250000.0);
  EXPECT_EQ(calc.value(5, 10), Variant(""));
  // An internal standard that is not among the channels: an error in D, empty rates.
  info.setValue(50, 3, Variant(sheet::ErrorCode::NA));
  EXPECT_TRUE(calc.value(4, 4).isError());
  EXPECT_EQ(calc.value(4, 10), Variant(""));
  info.setValue(50, 3, Variant());
  // The channel modes.
  EXPECT_EQ(calc.value(4, 5), Variant(4.8));
  calc.setValue(3, 5, Variant("Counts"));
  EXPECT_EQ(calc.value(4, 5), Variant(48000.0));
  calc.setValue(3, 5, Variant("OxideCorCon"));
  calc.setValue(14, 10, Variant(1e-4));  // the fit slope of Li
  EXPECT_DOUBLE_EQ(calc.value(4, 5).number(), 1000.0 * 48000.0 * 1e-4);
  // The names of the drift-corrected block.
  const int corrected = static_cast<int>(variantNumber(run().CalcCorrectedOffset));
  EXPECT_EQ(calc.value(corrected + 4, 3), Variant("TB03"));
}

TEST_F(Driver, DilutionFactorOfEveryAnalysisIsChecked) {
  const std::vector<Analysis> rows = {{Variant("S001.d"), Variant("BLK"), Variant(1.0), {1}, {1}},
                                      {Variant("S002.d"), Variant("HK12"), Variant(1000.0), {1}, {1}},
                                      {Variant("S003.d"), Variant("TB03"), Variant(), {1}, {1}},
                                      {Variant("S004.d"), Variant("TB08"), Variant("n/a"), {1}, {1}}};
  unifiedTable({{"Li", 7}}, rows);
  WriteSolutionFormulas();
  EXPECT_TRUE(ends([] { CheckDilutionFactors(); }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], dilutionMissingMessage(3, "S003.d"));
  EXPECT_EQ(run().ExcelApp, nullptr);

  // Exports that carry no dilution factors are not checked.
  for (const char* make : {"Thermo X Series II", "Varian", "Optimass"}) {
    SCOPED_TRACE(make);
    messages.clear();
    unifiedTable({{"Li", 7}}, rows, make);
    WriteSolutionFormulas();
    EXPECT_FALSE(ends([] { CheckDilutionFactors(); }));
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(Driver, StepsInTheirOrderAndTheirConditions) {
  std::vector<std::string> called;
  std::vector<SolutionRunStep> steps = solutionRunSteps(roadProgram);
  for (SolutionRunStep& s : steps) s.call = [&called, name = s.name] { called.push_back(name); };
  CalculateSolutionData(steps);
  const std::vector<std::string> all = {
      "InitInformationSheet", "LoadReferenceMaterials", "UnifySolutionData", "NormalizeIsotopeLabels",
      "MarkQCSamples", "ClassifySolutionList", "WriteAnalysisTable", "ReadMixedStandardList",
      "WriteSolutionFormulas", "CheckDilutionFactors", "CorrectTimeDrift", "CollectStandardInformation",
      "MakeExternalCalibration", "BuildCalibratedReport", "BuildSolutionReport", "WriteNormalizedDataForFigures",
      "DrawREEAndSpiderDiagrams", "DrawContentCalibrationPlot", "HideWorkingSheets", "CaliFigure"};
  EXPECT_EQ(called, all);
  // With the oxide option both oxide steps; with "Time-drift correction" the
  // run goes from the drift correction to the calibration window.
  called.clear();
  run().OxideCorrOn = 1;
  CalculateSolutionData(steps);
  std::vector<std::string> withOxide = all;
  withOxide.insert(withOxide.begin() + 3, "CheckOxideInterferenceTable");
  withOxide.insert(withOxide.begin() + 11, "OxideInterferenceCorrection");
  withOxide.insert(withOxide.begin() + 15, "OxideInterferenceCorrection2");
  EXPECT_EQ(called, withOxide);
  called.clear();
  mainWindowOptions().TimeDrifCorr = true;
  CalculateSolutionData(steps);
  EXPECT_EQ(std::vector<std::string>(called.end() - 3, called.end()),
            (std::vector<std::string>{"CorrectTimeDrift", "HideWorkingSheets", "CaliFigure"}));
  EXPECT_TRUE(missingSolutionRunSteps().empty());
}

TEST_F(Driver, WithoutACalibrationWindowTheRunSaysSoAndDoesNotEndWithZero) {
  roadProgram.showCalibrationWindow = nullptr;
  unifiedTable({{"Li", 7}}, {{Variant("a"), Variant("a"), Variant(1.0), {1}, {1}}});
  std::vector<SolutionRunStep> steps = solutionRunSteps(roadProgram);
  for (SolutionRunStep& s : steps)
    if (s.name != "CaliFigure") s.call = [] {};
  try {
    CalculateSolutionData(steps);
    ADD_FAILURE() << "the run went on";
  } catch (const ui::ProgramEnd& e) {
    EXPECT_NE(e.code(), 0);
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], noCalibrationWindowMessage());
}

}  // namespace
}  // namespace peltrix::solution::testing
