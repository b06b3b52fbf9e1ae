// The solution windows on a desktop: Peltrix with its Qt windows on an X
// server of its own (Xvfb; skipped without it). A generated solution batch runs
// through the main setting window to the calibration window, whose menu
// "OxideCorr" opens the solution settings, in the English and in the Chinese
// interface: each caption of the windows shown is whole and clear of the
// others, and each window's picture goes to desktop_shots/ beside the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "app/laser_run.h"
#include "calibrationwindow/califigure.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "solutionwindow/setting_isfig.h"
#include "tests/support/desktop_fixture.h"
#include "tools/samplegen/solution_batch.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

class SolutionDesktop : public DesktopTest {
 protected:
  SolutionDesktop() : DesktopTest("soldesk") {}
};

TEST_F(SolutionDesktop, TheSettingsWindowInBothLanguages) {
  const fs::path shots = binFolder() / "desktop_shots";
  fs::create_directories(shots);
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    if (!english) startOver("");
    samplegen::SolutionOptions o;
    o.outDir = folders_.batch;
    const samplegen::SolutionBatch batch = samplegen::generateSolutionBatch(o);

    auto desktop = startDesktop();
    ASSERT_NE(desktop, nullptr);
    ui::qt::QtFrontEnd& fe = desktop->frontEnd();
    // The run's boxes answered OK (the confirmation of the list's order);
    // No to saving at the end.
    fe.setMessageBoxHandler([](const ui::MessageBoxRequest& r) {
      return static_cast<int>(r.buttons == ui::MsgButtons::OK ? ui::MsgOK : ui::MsgNo);
    });
    const std::string tag = english ? "en" : "zh";
    const auto look = [&](ui::Window& w, const std::string& picture) {
      QWidget* top = fe.widgetOf(w);
      ASSERT_TRUE(waitShown(top)) << picture;
      QApplication::processEvents();
      const QImage image = top->grab().toImage();
      saveShot(image, shots / (picture + "-" + tag + ".png"));
      EXPECT_GT(colourCount(image), 8) << picture;
      EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{}) << picture;
    };
    bool shown = false;
    ui::runProgram([&] {
      shell::InstallShellWindows();
      app::InstallRunServices();
      calibrationwindow::InstallCalibrationWindow();
      shell::WelcomeF().show();
      shell::WelcomeF().menu("CalRawData").choose();
      ui::Window& m = shell::PeltrixM();
      auto& form = m.get<ui::ComboBox>("DataForm");
      form.pick(form.findItem("Agilent"));
      m.control("SolutionEle").userClick();
      m.control("OxideCor").userClick();
      m.control("Dir1").userSet(folders_.batch.string());
      m.control("File1").userSet(batch.exportPath.filename().string());
      look(m, "main-setting-solution");
      m.control("DataCalibration").userClick();
      ui::Window& cali = calibrationwindow::CaliFigure();
      ASSERT_TRUE(cali.visible());
      look(cali, "calibration-window-solution");
      cali.menu("SettingP").choose();
      ui::Window& settings = solutionwindow::SettingISFig();
      ASSERT_TRUE(settings.visible());
      look(settings, "solution-settings");
      shown = true;
      ui::endProgram(0);
    });
    EXPECT_TRUE(shown);
    desktop.reset();
  }
}

}  // namespace
