// The laser driver behind "Calibration + Correction": which steps it calls, in
// which order, for the calculation options, the channel count, the make and
// on-line mode; and what happens when a step fails.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "app/tests/run_fixture.h"
#include "common/failure.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

const std::vector<std::string> kFront = {
    "InitInformationSheet", "LoadReferenceMaterials", "LoadAnalysisList", "FormatNuPlasmaData", "LoadAnalyses",
    "CheckRunLimits",
    "MarkQCSamples", "WriteAnalysisTable", "BuildAnalysisSheetTemplate", "WriteForFigureSheet",
    "WriteSignalStatistics"};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class DriverOrder : public RunTest {
 protected:
  // Every step records its name instead of running; the template step sets the
  // channel count (as the real one does) and the import sets the make.
  void recordSteps(int isotopeNum, const std::string& make) {
    for (app::LaserRunStep& s : app::laserRunSteps()) {
      const std::string name = s.name;
      s.call = [this, name, isotopeNum, make] {
        calls_.push_back(name);
        if (name == "BuildAnalysisSheetTemplate") run().IsotopeNum = isotopeNum;
        if (name == "LoadAnalyses") run().InstrumentMake = InstrumentMake(make);
      };
    }
  }
  std::vector<std::string> calls_;
};

struct OrderCase {
  const char* title;
  const char* option;
  bool online;
  int isotopeNum;
  const char* make;
  std::vector<std::string> expected;
};

TEST_F(DriverOrder, StepsFollowTheOptionsOfTheRun) {
  const std::vector<std::string> averages = {"CalculateAverageValues"};
  const std::vector<std::string> summary = {"NormalizeIsotopeLabels", "SummaryCalculatedData"};
  const std::vector<std::string> calibration = {"CollectStandardInformation", "CorrectTimeDrift",
                                                "MakeExternalCalibration", "CalculateElementContents"};
  const std::vector<std::string> report = {"BuildCalibratedReport"};
  const std::vector<std::string> ree = {"WriteNormalizedDataForFigures", "DrawREEAndSpiderDiagrams"};
  const std::vector<std::string> tail = {"DrawContentCalibrationPlot", "DrawSignalSelectionPlots",
                                         "HideWorkingSheets", "ChooseIntegral"};
  const std::vector<std::string> signalOnly = {"DrawSignalSelectionPlots", "HideWorkingSheets", "ChooseIntegral"};
  const std::vector<OrderCase> cases = {
      {"element content, 41 channels", "LaserEleContent", false, 41, "Agilent",
       concat({kFront, averages, summary, calibration, report, ree, tail})},
      {"14 channels draw no REE charts", "LaserEleContent", false, 14, "Agilent",
       concat({kFront, averages, summary, calibration, report, tail})},
      {"15 channels draw them", "LaserEleContent", false, 15, "Agilent",
       concat({kFront, averages, summary, calibration, report, ree, tail})},
      {"the make Neptune draws none", "LaserEleContent", false, 41, "Neptune",
       concat({kFront, averages, summary, calibration, report, tail})},
      {"fractionation factor: no calibration, no results", "CalFF", false, 41, "Agilent",
       concat({kFront, averages, summary, signalOnly})},
      {"on-line mode: only the first analysis", "LaserEleContent", true, 41, "Agilent",
       concat({kFront, summary, calibration, report, ree, tail})},
      {"U-Pb ages", "LaserIsoAge", false, 20, "Agilent",
       concat({kFront, averages, summary, calibration, {"CalculateUThPbAges", "BuildConcordiaCurve"}, report, ree,
               tail})},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.title);
    restartProgram();
    app::ResetLaserRunSteps();
    calls_.clear();
    recordSteps(c.isotopeNum, c.make);
    ASSERT_EQ(start(), -1);
    std::string text;
    if (c.online)
      text = "answer Yes \"Please ensure that you have made a complete analysis list!\"\n"
             "menu WelcomeF MainFun > CalRawDataontime\n";
    text += "menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM." +
            std::string(c.option) + "\nset PeltrixM.prefile LA25\nclick PeltrixM.DataCalibration\n";
    ASSERT_EQ(script(text), -1);
    EXPECT_EQ(calls_, c.expected);
    // The workbook was created before the driver ran.
    ASSERT_NE(run().ExcelBook, nullptr);
    EXPECT_EQ(run().ExcelBook->sheetCount(), 9);
  }
}

TEST_F(DriverOrder, IsotopeRatioRunsCalculateTheirRatios) {
  recordSteps(20, "Agilent");
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nset PeltrixM.prefile LA25\n"
                   "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Sr\nclick PeltrixM.DataCalibration\n"),
            -1);
  EXPECT_EQ(run().ProDataType, ProDataType::SrIsoRatio);
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "CalculateIsotopicRatios"), calls_.end());
  EXPECT_EQ(std::find(calls_.begin(), calls_.end(), "CalculateUThPbAges"), calls_.end());
}

// A step that fails ends the program with a report naming it; the spreadsheet
// instance is gone and nothing after the step ran. A step's own RunFailure
// carries only what went wrong: the driver names the step, as for bad input.
TEST_F(DriverOrder, AFailingStepEndsTheProgramNamingIt) {
  const std::function<void()> failures[] = {[] { throw ui::InputFailure("QC.txt", "the QC list is damaged"); },
                                            [] { throw RunFailure("the QC list is damaged"); }};
  for (const std::function<void()>& fail : failures) {
    restartProgram();
    calls_.clear();
    recordSteps(41, "Agilent");
    for (app::LaserRunStep& s : app::laserRunSteps())
      if (s.name == "MarkQCSamples") s.call = fail;
    ASSERT_EQ(start(), -1);
    EXPECT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.LaserEleContent\n"
                     "set PeltrixM.prefile LA25\nclick PeltrixM.DataCalibration\n"),
              1);
    ASSERT_FALSE(ui::app().headless().failures().empty());
    const std::string report = ui::app().headless().failures().back();
    EXPECT_NE(report.find("the step \"MarkQCSamples\" failed: the QC list is damaged"), std::string::npos) << report;
    EXPECT_EQ(calls_.back(), "CheckRunLimits");
    EXPECT_EQ(run().ExcelApp, nullptr);
  }
}

// A failure no statement has by design, met by a statement under the guard
// deep inside a step (the memory running out, a runtime error the program does
// not expect), is not swallowed: the step ends there, the program ends with a
// report naming the step, the calculation is dropped (the spreadsheet instance
// gone) and nothing is saved.
TEST_F(DriverOrder, AnUnexpectedFailureInsideAStepEndsTheRunUnsaved) {
  struct Injected {
    std::function<void()> fail;
    const char* report;
  };
  const Injected injected[] = {
      {[] { throw std::bad_alloc(); }, "the step \"CorrectTimeDrift\" failed: the memory ran out (std::bad_alloc)"},
      {[] { throw std::runtime_error("a regex too complex"); },
       "the step \"CorrectTimeDrift\" failed: a regex too complex (std::runtime_error)"},
  };
  for (const Injected& in : injected) {
    SCOPED_TRACE(in.report);
    restartProgram();
    calls_.clear();
    recordSteps(41, "Agilent");
    for (app::LaserRunStep& s : app::laserRunSteps())
      if (s.name == "CorrectTimeDrift")
        s.call = [this, fail = in.fail] {
          calls_.push_back("CorrectTimeDrift");
          ui::ignoreFailure(fail);
          calls_.push_back("the step went on");
        };
    ASSERT_EQ(start(), -1);
    EXPECT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\n"
                     "click PeltrixM.LaserEleContent\nset PeltrixM.prefile LA25\nclick PeltrixM.DataCalibration\n"),
              1);
    ASSERT_FALSE(ui::app().headless().failures().empty());
    const std::string report = ui::app().headless().failures().back();
    EXPECT_NE(report.find(in.report), std::string::npos) << report;
    EXPECT_EQ(calls_.back(), "CorrectTimeDrift");
    EXPECT_EQ(run().ExcelApp, nullptr);
    EXPECT_TRUE(fs::is_empty(laserOut()));
    EXPECT_GE(ui::swallowedFailures().unexpected, 1);  // met by the guard in the step and by the step's own
    ui::resetSwallowedFailures();                       // the injected failure is this test's own
  }
}

TEST_F(DriverOrder, EveryStepHasItsProcedure) {
  EXPECT_TRUE(app::missingLaserRunSteps().empty());
}

}  // namespace
}  // namespace peltrix::testing
