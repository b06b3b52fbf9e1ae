// The services around the end of the work, on a calculation workbook made by
// the workbook frame: result names, saving twice, the REE export, the
// calibration-mode notice, the recalibration and the help box.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tests/run_fixture.h"
#include "sheet/chart.h"
#include "sheet/decor.h"

namespace peltrix::testing {
namespace {

class SessionServices : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    ASSERT_EQ(start(), -1);
    RunState& r = run();
    r.DataKind = DataKind::Laser;
    r.RawDataFolder = raw_.string();
    frame::CreateWorkbook();
    frame::InitInformationSheet();
    r.RunName = std::string("2025ECLA25");
    r.FilePrefix = std::string("S2301");
  }
  std::vector<std::string> prompts() const {
    std::vector<std::string> p;
    for (const auto& m : ui::app().headless().shown()) p.push_back(m.request.prompt);
    return p;
  }
};

TEST_F(SessionServices, ResultNamesFollowTheDataKind) {
  EXPECT_EQ(app::ResultFilePath(), dir_ / "LA" / "2025ECLA25_DataSummary.xlsx");
  run().DataKind = DataKind::Solution;
  EXPECT_EQ(app::ResultFilePath(), dir_ / "SOL" / "S2301_CalibratedData.xlsx");
  run().FilePrefix = std::string("../S2301");
  EXPECT_THROW(app::ResultFilePath(), app::SaveFailure);
}

// The first save writes the result name and renames the workbook; the second
// writes the same file in place.
TEST_F(SessionServices, SavingTwiceWritesTheSameFile) {
  app::SaveWorkingWorkbook();
  const fs::path file = dir_ / "LA" / "2025ECLA25_DataSummary.xlsx";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(run().WorkbookName, "2025ECLA25_DataSummary.xlsx");
  EXPECT_EQ(run().ExcelBook->name(), "2025ECLA25_DataSummary.xlsx");
  run().ExcelBook->sheet("Report")->setValue(1, 1, Variant("second"));
  run().LaserOutputFolder = (dir_ / "elsewhere").string();  // in place: the folder is not looked at again
  app::SaveWorkingWorkbook();
  sheet::Application app;
  EXPECT_EQ(sheet::openWorkbook(app, file.string()).sheet("Report")->value(1, 1), Variant("second"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

TEST_F(SessionServices, TheReeExportCitesTheNormalisingValues) {
  sheet::Sheet& figures = *run().ExcelBook->sheet("Figures");
  figures.setValue(1, 2, Variant("La"));
  figures.setValue(2, 2, Variant(12.5));
  // An REE pattern of one row of "Report", which the export does not hold.
  sheet::Sheet& report = *run().ExcelBook->sheet("Report");
  report.setValue(1000, 5, Variant("La"));
  report.setValue(1000, 6, Variant("Ce"));
  report.setValue(1001, 2, Variant("HK12"));
  report.setValue(1001, 5, Variant(54.7));
  report.setValue(1001, 6, Variant(""));
  sheet::Chart ree;
  ree.type = sheet::ChartType::Line;
  sheet::ChartSeries row;
  row.name.ref = "Report!$B$1001";
  row.x.ref = "Report!$E$1000:$F$1000";
  row.y.ref = "Report!$E$1001:$F$1001";
  ree.series.push_back(row);
  figures.decor().charts.push_back(ree);
  run().SaveFolder = raw_.string();
  app::ExportREEFigures();
  const fs::path file = raw_ / "2025ECLA25_REE_Figures.xlsx";
  ASSERT_TRUE(fs::exists(file));
  sheet::Application app;
  sheet::Sheet& copy = *sheet::openWorkbook(app, file.string()).sheet("Figures");
  EXPECT_EQ(copy.value(1, 1), Variant("CI values from Taylor and McLennan (1985)"));
  EXPECT_EQ(copy.text(2, 1).rfind("Taylor, S.R. and McLennan, S.M., 1985.", 0), 0u);
  EXPECT_EQ(copy.value(3, 2), Variant("La"));
  EXPECT_EQ(copy.value(4, 2), Variant(12.5));
  // The chart keeps the values it showed.
  ASSERT_EQ(copy.decor().charts.size(), 1u);
  const sheet::ChartSeries& kept = copy.decor().charts[0].series.at(0);
  EXPECT_EQ(kept.name.literal, "HK12");
  EXPECT_EQ(kept.x.texts, (std::vector<std::string>{"La", "Ce"}));
  ASSERT_EQ(kept.y.numbers.size(), 2u);
  EXPECT_EQ(kept.y.numbers[0], 54.7);
  EXPECT_TRUE(kept.y.ref.empty());
  EXPECT_EQ(figures.visibility(), sheet::Visibility::VeryHidden);
  EXPECT_EQ(run().ExcelApp->workbookCount(), 1u);
  EXPECT_TRUE(frame::spreadsheetView().screenUpdating);
  // A folder that does not exist: reported, the calculation workbook stays.
  run().SaveFolder = (dir_ / "nowhere").string();
  ui::app().headless().queueAnswer(ui::MsgOK);
  app::ExportREEFigures();
  ASSERT_EQ(prompts().size(), 1u);
  EXPECT_NE(prompts()[0].find("could not be saved"), std::string::npos);
  EXPECT_EQ(run().ExcelApp->workbookCount(), 1u);
}

// The question for the normalising element where none is set or the contents
// have no basis (the reason in "ElementSummary" D3), else the note of the
// strategy in force; nothing in a solution run, nor in a laser run without an
// element reference material (it calibrated no contents).
TEST_F(SessionServices, TheCalibrationModeNotice) {
  struct Case {
    const char* kind;
    CalibrationStrategy strategy;
    const char* internalStandard;
    int answer;           // queued answer, 0 = no box expected
    const char* prompt;   // start of the prompt
    int elementStandards = 2;  // the blank and one reference material
    const char* withoutBasis = "";
  };
  const char* zircon =
      "normalised to 100 %, they need the major elements of the sample (Zircon: Si, Zr), and the run measures none of "
      "them";
  const std::vector<Case> cases = {
      {"LaserData", CalibrationStrategy::InternalStandard, "", 6, "You forget to set the normalizing (IS) element"},
      {"LaserData", CalibrationStrategy::None, "", 7, "You forget to set the normalizing (IS) element"},
      {"LaserData", CalibrationStrategy::Simple, "", 1, "Element contents were simply calibrated"},
      {"LaserData", CalibrationStrategy::AllComponents, "Si", 1,
       "Element contents were calibrated against multiple reference materials without"},
      {"LaserData", CalibrationStrategy::InternalStandard, "Si", 1,
       "Element contents were calibrated against multiple reference materials and"},
      {"LaserData", CalibrationStrategy::None, "Si", 0, ""},
      {"SolutionData", CalibrationStrategy::Simple, "", 0, ""},
      {"LaserData", CalibrationStrategy::AllComponents, "U238", 7, "You forget to set the normalizing (IS) element", 2,
       zircon},
      {"LaserData", CalibrationStrategy::AllComponents, "", 0, "", 1},
      {"LaserData", CalibrationStrategy::Simple, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::string(kindText(c.strategy)) + " " + c.internalStandard + " " +
                 std::to_string(c.elementStandards) + " " + c.withoutBasis);
    ui::app().headless().clear();
    RunState& r = run();
    r.DataKind = kindNamed<DataKind>(c.kind).value();
    r.CalibrationStrategy = c.strategy;
    r.InternalStandard = std::string(c.internalStandard);
    r.EleStdNum = c.elementStandards;
    r.ExcelBook->sheet("ElementSummary")->setValue(3, 4, Variant(c.withoutBasis));
    r.ISCheckAnswer = 99.0;
    if (c.answer) ui::app().headless().queueAnswer(c.answer);
    app::ShowCalibrationModeNotice();
    if (c.answer == 0) {
      EXPECT_TRUE(prompts().empty());
      EXPECT_EQ(r.ISCheckAnswer, 99);
      continue;
    }
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0].rfind(c.prompt, 0), 0u) << prompts()[0];
    EXPECT_EQ(r.ISCheckAnswer, c.answer);
  }
}

TEST_F(SessionServices, RecalibrationSetsTheStandardAndRecalculates) {
  std::vector<std::pair<int, int>> calls;
  app::isotopeStandardCalibrationHook() = [&](int flag, int mode) { calls.emplace_back(flag, mode); };
  app::RecalibrateByIsotopeStandard("NIST SRM 987", "entry", 1);
  app::RecalibrateByIsotopeStandard2("JNdi-1", "entry", 2);
  app::isotopeStandardCalibrationHook() = nullptr;
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));
  EXPECT_EQ(run().QCIsotope.name, "JNdi-1");
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
}

// The help box: the version, where the user guide lies, and whom to ask.
TEST_F(SessionServices, TheHelpMenuShowsTheHelpBoxUnderTheProgramTitle) {
  const std::string help = app::HelpInformationText();
  std::string quoted;
  for (char c : help) quoted += c == '\n' ? std::string("\\n") : c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  ASSERT_EQ(script("answer OK \"" + quoted + "\"\nmenu WelcomeF Help\n"), -1);
  ASSERT_EQ(ui::app().headless().shown().size(), 1u);
  EXPECT_EQ(ui::app().headless().shown()[0].request.title, "Peltrix");
  EXPECT_EQ(help.rfind("Peltrix 11.8\n", 0), 0u) << help;
  for (const char* names : {"README.md", "docs/windows.md", "docs/first-start.md"})
    EXPECT_NE(help.find(names), std::string::npos) << names << " in " << help;
  // The folder it names holds the guide, also for a program folder copied
  // away from the source tree (read from the English text).
  run().Messages = RunState::OwnMessages{};
  for (const std::string& program : std::vector<std::string>{run().AppFolder, (std::filesystem::temp_directory_path() / "peltrix_copied_program").string()}) {
    run().AppFolder = program;
    const std::string text = app::HelpInformationText();
    const std::string lead = "with the folder docs/ in ";
    const std::size_t at = text.find(lead), end = text.find(": docs/windows.md");
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos && end > at) << text;
    const std::filesystem::path guide = text.substr(at + lead.size(), end - at - lead.size());
    EXPECT_TRUE(guide.is_absolute() && std::filesystem::is_regular_file(guide / "README.md") && std::filesystem::is_directory(guide / "docs"))
        << "the guide named: " << guide;
  }
}

}  // namespace
}  // namespace peltrix::testing
