// The sheet and display menus (one state machine for the six sheet menus),
// administrator mode, the way back to the signal selection window, saving,
// help and closing through the program's hooks, the set-up of a solution run,
// and the Chinese captions.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "calibrationwindow/detail.h"
#include "calibrationwindow/tests/window_fixture.h"
#include "shell/admin.h"
#include "sheet/numfmt.h"
#include "shell/welcome.h"

namespace peltrix::calibrationwindow::testing {
namespace {

using sheet::Visibility;

class Menus : public CaliWindowTest {
 protected:
  Visibility vis(const char* name) { return S(name).visibility(); }
  std::string active() { return frame::spreadsheetView().activeSheet; }
};

TEST_F(Menus, SheetMenusShowAndHideTheirSheets) {
  buildLaser();
  open();
  EXPECT_EQ(active(), "CaliFigure");
  EXPECT_EQ(vis("CaliFigure"), Visibility::Visible);
  S("Calibration").setVisibility(Visibility::VeryHidden);
  S("Calculation").setVisibility(Visibility::VeryHidden);
  S("Information").setVisibility(Visibility::VeryHidden);
  // Shown to the analyst without administrator mode: "Calculation" and "LastReport".
  EXPECT_TRUE(M("SHCSheet").visible());
  EXPECT_FALSE(M("SHCiSheet").visible());

  S("Calibration").setScrollArea("A1");  // as the run hides it
  M("SHCiSheet").click();  // as a click would, once shown
  EXPECT_EQ(vis("Calibration"), Visibility::Visible);
  EXPECT_EQ(S("Calibration").scrollArea(), "");  // the whole sheet within reach
  EXPECT_EQ(active(), "Calibration");
  EXPECT_EQ(M("SHCiSheet").caption(), "Hide CALIBRATION sheet");
  EXPECT_TRUE(M("SHCiSheet").checked());
  M("SHCiSheet").click();
  EXPECT_EQ(vis("Calibration"), Visibility::VeryHidden);
  EXPECT_EQ(S("Calibration").scrollArea(), "A1");
  EXPECT_EQ(active(), "CaliFigure");
  EXPECT_EQ(M("SHCiSheet").caption(), "Show CALIBRATION sheet");
  EXPECT_FALSE(M("SHCiSheet").checked());

  // Another menu resets the first without hiding its sheet.
  M("SHISheet").click();
  M("SHCSheet").choose();
  EXPECT_EQ(vis("Information"), Visibility::Visible);
  EXPECT_EQ(vis("Calculation"), Visibility::Visible);
  EXPECT_EQ(M("SHISheet").caption(), "Show INFORMATION sheet");
  EXPECT_FALSE(M("SHISheet").checked());
  EXPECT_EQ(M("SHCSheet").caption(), "Hide CALCULATION sheet");
  EXPECT_TRUE(M("SHCSheet").checked());

  // A laser workbook has no "LastReport": its menu has nothing to act on.
  EXPECT_FALSE(M("SHLRSheet").enabled());
  M("ShowCaliFigure").choose();
  EXPECT_EQ(M("SHCSheet").caption(), "Show CALCULATION sheet");
  EXPECT_EQ(active(), "CaliFigure");
  EXPECT_FALSE(C<ui::ComboBox>("Analyses").visible());

  // "ElementSummary" hides back to the signal chart.
  M("SHESSheet").click();
  EXPECT_EQ(active(), "ElementSummary");
  M("SHESSheet").click();
  EXPECT_EQ(active(), "SignalSelection");

  M("ShowReport").choose();
  EXPECT_EQ(active(), "Report");
}

TEST_F(Menus, ActiveAnalysisInTheReePatterns) {
  buildLaser();
  open();
  // The REE patterns wait for the charts of "Figures".
  EXPECT_FALSE(M("ShowREE").enabled());
  C<ui::ComboBox>("Analyses").setListIndex(2);
  EXPECT_EQ(row(run().ActiveSampNum), 3);
  EXPECT_EQ(M("SHActiveAnalysis").caption(), "Show active analysis");
  M("SHActiveAnalysis").click();  // "Report" in front: nothing
  EXPECT_TRUE(S("Report").value(1003, 4).isEmpty());
  M("ShowREE").click();
  EXPECT_EQ(active(), "Figures");
  EXPECT_TRUE(C<ui::ComboBox>("Analyses").visible());
  M("SHActiveAnalysis").click();
  EXPECT_EQ(S("Report").value(1003, 4), Value(1));
  EXPECT_EQ(M("SHActiveAnalysis").caption(), "Hide active analysis");
  M("SHActiveAnalysis").click();
  EXPECT_TRUE(S("Report").value(1003, 4).isEmpty());
  EXPECT_EQ(M("SHActiveAnalysis").caption(), "Show active analysis");
}

class AdminMode : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("peltrix_caliadmin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("PELTRIX_CONFIG_DIR", dir_.c_str(), 1);
    // The dialog loads the start-up window, which reads the result folders from the program
    // folder: give it one of its own, never the build's shared one.
    const std::filesystem::path program = dir_ / "program";
    std::filesystem::create_directories(program / "PersonalizedSetting");
    std::ofstream(program / "PersonalizedSetting" / "Setting.txt")
        << (dir_ / "LA").string() << "\r\n" << (dir_ / "SOL").string() << "\r\n";
    shell::shellEnvironment().programFolder = [program] { return program; };
    shell::InstallShellWindows();
    shell::SaveAdminCode("qrs2024");
    using namespace std::chrono;
    shell::SetAdminDateSource([] { return 2026y / March / 5d; });
  }
  void TearDown() override {
    shell::SetAdminDateSource(nullptr);
    headless().setModalDriver(nullptr);
    shell::ResetShellEnvironment();
    Menus::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The dialog answers with this code (empty: closed with its close box).
  void dialogTypes(const std::string& code) {
    headless().setModalDriver([code](ui::Window& d) {
      if (code.empty()) {
        d.unload();
        return;
      }
      d.get<ui::TextBox>("AdminPassword").userSet(code);
      d.get<ui::CommandButton>("ConfirmPassword").userClick();
    });
  }
  std::vector<bool> sheetMenus() {
    std::vector<bool> v;
    for (const char* m : {"SHISheet", "SHRVSheet", "SHCSheet", "SHCiSheet", "SHESSheet", "Deletesheets"})
      v.push_back(M(m).visible());
    return v;
  }
  std::filesystem::path dir_;
};

TEST_F(AdminMode, LevelsOneAndTwoAndOff) {
  buildLaser();
  open();
  EXPECT_EQ(sheetMenus(), (std::vector<bool>{false, false, true, false, false, false}));
  dialogTypes("");
  M("Admin").choose();
  EXPECT_FALSE(M("Admin").checked());
  EXPECT_EQ(sheetMenus(), (std::vector<bool>{false, false, true, false, false, false}));

  dialogTypes("qrs20245");
  M("Admin").choose();
  EXPECT_TRUE(M("Admin").checked());
  EXPECT_EQ(sheetMenus(), (std::vector<bool>{true, false, true, true, false, true}));
  M("SHISheet").choose();
  EXPECT_EQ(vis("Information"), Visibility::Visible);

  M("Admin").choose();  // off: the menus go, the shown sheet stays
  EXPECT_FALSE(M("Admin").checked());
  EXPECT_EQ(sheetMenus(), (std::vector<bool>{false, false, false, false, false, false}));
  EXPECT_EQ(vis("Information"), Visibility::Visible);
  EXPECT_EQ(shell::ConfirmAdminstrator().get<ui::TextBox>("Usertype").text(), "0");

  dialogTypes("qrs202453");
  M("Admin").choose();
  EXPECT_EQ(sheetMenus(), (std::vector<bool>{true, true, true, true, true, true}));
}

TEST_F(Menus, BackToTheSignalWindowSaveHelpAndClose) {
  buildLaser();
  int element = -2, saves = 0, helps = 0, closes = 0;
  bool signal = true;
  frame::programHooks().showSignalSelectionWindow = [&](int i) { element = i; };
  frame::programHooks().saveWorkbook = [&] { return ++saves, true; };
  frame::programHooks().showHelp = [&] { ++helps; };
  frame::programHooks().askCloseQuestion = [&](ui::Window&, bool s, bool& cancel) {
    ++closes, signal = s, cancel = true;
  };
  ui::Window& w = open();
  pickElement("La139");
  M("ShowChooseInte").choose();
  EXPECT_EQ(element, 2);
  EXPECT_FALSE(w.visible());
  EXPECT_EQ(vis("SignalSelection"), Visibility::Visible);
  EXPECT_EQ(vis("CaliFigure"), Visibility::VeryHidden);
  EXPECT_EQ(active(), "SignalSelection");
  EXPECT_EQ(frame::spreadsheetView().activeWindowState, -4137);

  // Shown again: no new set-up, the choices as they were.
  w.show();
  EXPECT_EQ(C<ui::ComboBox>("ElementName").text(), "La139");
  M("SaveCalData").choose();
  M("HelpInfor").choose();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(helps, 1);
  EXPECT_FALSE(w.unload());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(signal);
  EXPECT_TRUE(w.visible());
  // Waiting for other parts of the program: disabled, not silent.
  for (const char* m : {"ExportReport", "ExportREE", "SettingP", "SHRDSheet"})
    EXPECT_FALSE(M(m).enabled()) << m;
  EXPECT_TRUE(M("ExportIntensity").enabled()) << "the intensity export is part of the program";
}

TEST_F(Menus, ASolutionRunSetsUpItsOwnWay) {
  buildSolution();
  S("Calibration").setValue(28, 81, Value(3));  // the element last shown
  int element = -2, settings = 0;
  frame::programHooks().showSignalSelectionWindow = [&](int i) { element = i; };
  frame::programHooks().showSolutionSettings = [&] { ++settings; };
  open();
  EXPECT_TRUE(M("SettingP").enabled());
  M("SettingP").choose();
  EXPECT_EQ(settings, 1);
  EXPECT_FALSE(M("TRAAnalysis").enabled());
  EXPECT_FALSE(M("ModelComponent").enabled());
  EXPECT_TRUE(M("SHCiSheet").visible());
  EXPECT_TRUE(M("ShowStandResult").visible());
  EXPECT_FALSE(M("ExportIntensity").visible());
  EXPECT_TRUE(C<ui::CheckBox>("CorrOxideAll").enabled());
  auto& unit = C<ui::ComboBox>("EleUnit");
  ASSERT_EQ(unit.listCount(), 3);
  EXPECT_EQ(unit.list(2), "OxideCorCon");
  EXPECT_EQ(C<ui::ComboBox>("ElementName").text(), "La139");
  EXPECT_EQ(row(run().ActiveEleCol), 7);
  EXPECT_EQ(S("CaliFigure").text(1, 1), "Calibration Figure of La139");
  M("ShowChooseInte").click();
  EXPECT_EQ(element, -2);
  EXPECT_TRUE(CaliFigure().visible());
  M("Deletesheets").click();  // no raw-data sheets in a solution run: not even the question
  M("DeleteEle").click();
  EXPECT_TRUE(boxes().empty());
  // No "ElementSummary" in a solution workbook; "LastReport" waits for the first report.
  EXPECT_FALSE(M("SHESSheet").enabled());
  ASSERT_TRUE(M("SHLRSheet").enabled());
  answer(ui::MsgOK);
  M("SHLRSheet").choose();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("no sheet \"LastReport\" yet"), std::string::npos) << boxes()[0];
  EXPECT_EQ(M("SHLRSheet").caption(), "Show LASTREPORT sheet");
  run().ExcelBook->addSheet("LastReport");
  M("SHLRSheet").choose();
  EXPECT_EQ(active(), "LastReport");
  EXPECT_EQ(M("SHLRSheet").caption(), "Hide LASTREPORT sheet");
}

TEST_F(Menus, ChineseCaptions) {
  buildLaser();
  run().UILanguage = "Chinese";
  open();
  EXPECT_EQ(CaliFigure().caption(), "多外标校正设置");
  EXPECT_EQ(M("Deletesheets").caption(), "删除工作表");
  EXPECT_EQ(M("Admin").caption(), "管理员");
  EXPECT_EQ(C<ui::Label>("MSCLabel6").caption(), "标准样品分析结果");  // the table's last row
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing

namespace peltrix::calibrationwindow::testing {
namespace {

// The set-up shows the element of the signal window with its own values,
// also when that element is the current one already.
TEST_F(Menus, TheSetUpShowsTheCurrentElementsValues) {
  buildLaser();
  S("Calculation").setValue(static_cast<int>(row(run().CalcDriftRow)) + 1, 5, Value("NoQC"));
  open();
  EXPECT_EQ(C<ui::ComboBox>("ElementName").text(), "Si29");
  const double slope = S("Calibration").value(static_cast<int>(row(run().CaliSlopeRow)), 5).number();
  EXPECT_EQ(C<ui::TextBox>("SlopeValue").text(), detail::boxText(Value(slope)));
  EXPECT_EQ(C<ui::ComboBox>("EleUnit").text(), S("ElementSummary").text(8, 5));
  EXPECT_FALSE(C<ui::CheckBox>("TDCor").checked());
  EXPECT_EQ(S("CaliFigure").text(1, 1), "Calibration Figure of Si29");
  EXPECT_EQ(S("Calibration").value(28, 81), Value(1));
  EXPECT_EQ(S("Calibration").text(29, 81), "Si29");
}

// Comments and matrix items go to the calculation workbook, whichever
// workbook the spreadsheet holds beside it.
TEST_F(Menus, WritesGoToTheCalculationWorkbook) {
  buildLaser();
  sheet::Workbook& companion = run().ExcelApp->addWorkbook("Companion");
  for (const char* name : {"Calibration", "Information"}) companion.addSheet(name);
  open();
  pickElement("Ce140");
  C<ui::TextBox>("Ccomments").userSet("drift checked");
  M("Sulfide").choose();
  EXPECT_EQ(S("Calibration").text(26, 8), "drift checked");
  EXPECT_EQ(S("Information").text(10, 3), "Sulfide");
  EXPECT_TRUE(companion.sheet("Calibration")->value(26, 8).isEmpty());
  EXPECT_TRUE(companion.sheet("Information")->value(10, 3).isEmpty());
}

// A handler that cannot do its work says so; the window and the program stay.
TEST_F(Menus, AFailingHandlerIsReportedAndTheWindowStays) {
  buildLaser();
  open();
  run().ExcelBook->removeSheet(S("Report"));
  answer(ui::MsgOK);
  M("ShowReport").choose();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("Showing the sheet \"Report\" failed"), std::string::npos) << boxes()[0];
  EXPECT_NE(boxes()[0].find("The calculation stays open."), std::string::npos);
  run().ExcelBook->removeSheet(S("ElementSummary"));
  answer(ui::MsgOK);
  M("ESISData").choose();  // B50 empty: the warning first
  pickElement("Ca43");
  C<ui::CheckBox>("ChooseNIS").userClick();
  answer(ui::MsgOK);
  M("AYCFData").choose();
  EXPECT_NE(boxes().back().find("Choosing the calibration strategy failed"), std::string::npos) << boxes().back();
  EXPECT_TRUE(CaliFigure().visible());
  EXPECT_EQ(headless().pendingAnswers(), 0u);
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing
