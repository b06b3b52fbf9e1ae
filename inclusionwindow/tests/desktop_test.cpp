// The inclusion window on a desktop: Peltrix with its Qt windows on an X
// server of its own (Xvfb; skipped without it). A generated batch of melt
// inclusions runs to the signal selection window; "Calculate inclusion/host
// ratio" opens the inclusion window, the analyst chooses Kd(Fe/Mg) with Fe57
// and Mg24, types the target of an inclusion and presses "Subtract host"; the
// widgets show the host proportion, and the window's picture goes to
// desktop_shots/inclusion-window.png beside the test (with
// PELTRIX_UPDATE_DOCS=1 also to docs/desktop-inclusion-window.png). Closing the signal
// selection window with "Yes" saves the result and ends the program. The same
// in the Chinese interface (inclusion-window-zh.png); in both, no caption is
// cut or stands over another.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "inclusionwindow/inclusion_window.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/workbook_frame.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/desktop_fixture.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/desktop.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

class InclusionWindowDesktop : public DesktopTest {
 protected:
  InclusionWindowDesktop() : DesktopTest("incldesk") {}
};

TEST_F(InclusionWindowDesktop, TheWindowOnTheScreen) {
  // In the English interface, then in the Chinese one (a fresh configuration).
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    if (!english) startOver("");
    // A batch of melt inclusions.
    const samplegen::Batch batch = makeBatch({.analyses = 14, .kind = samplegen::Kind::Inclusion});
    const samplegen::AnalysisTruth& mi = batch.analyses[3];  // LA25004, an inclusion

    auto desktop = startDesktop();
    ASSERT_NE(desktop, nullptr);
    ui::qt::QtFrontEnd& fe = desktop->frontEnd();
    std::vector<std::string> boxes;
    fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
      boxes.push_back(r.prompt);
      if (r.prompt == "Do you want to save the results? ") return static_cast<int>(ui::MsgYes);
      return static_cast<int>(ui::MsgOK);
    });

    bool shown = false;
    const int code = ui::runProgram([&] {
      ASSERT_TRUE(runToSignalWindow(folders_.batch, {"LaserEleContent", "", "Inclusion", "ICPQCEle", "BCR-2G"},
                                    inclusionwindow::InstallInclusionWindow));
      ui::Window& signal = signalwindow::ChooseIntegral();

      // The inclusion analysis: its mixed part as signal, the host before it.
      auto& analyses = signal.get<ui::ComboBox>("Analyses");
      analyses.pick(analyses.findItem(mi.name));
      const double sweep = 0.3012;
      const auto reading = [&](double s) { return std::to_string(static_cast<int>(std::lround(s / sweep))); };
      signal.control("SignalStart").userSet(reading(mi.timeline.mixedStart + 3));
      signal.control("SignalEnd").userSet(reading(mi.timeline.mixedEnd - 1));
      signal.control("HostEnd").userSet(reading(mi.timeline.mixedStart - 2));
      signal.control("HostStart").userSet(reading(mi.timeline.ablationStart + 3));

      signal.menu("CalculateIHRatio").choose();
      ui::Window& w = inclusionwindow::Inclusion();
      QWidget* top = fe.widgetOf(w);
      ASSERT_TRUE(waitShown(top));
      EXPECT_TRUE(signal.menu("CalculateIHRatio").checked());
      w.menu("KdFeMg").choose();
      w.get<ui::ComboBox>("Element2").pick(w.get<ui::ComboBox>("Element2").findItem("Mg24"));
      w.get<ui::ComboBox>("Element1").pick(w.get<ui::ComboBox>("Element1").findItem("Fe57"));
      int fe57 = 0, mg24 = 0;
      for (std::size_t k = 0; k < batch.channels.size(); ++k) {
        if (batch.channels[k].label() == "Fe57") fe57 = static_cast<int>(k);
        if (batch.channels[k].label() == "Mg24") mg24 = static_cast<int>(k);
      }
      const double kd = (mi.hostContent[fe57] / mi.hostContent[mg24]) / (mi.content[fe57] / mi.content[mg24]);
      w.control("ContentRatioInput").userSet(std::to_string(kd));
      w.control("FindProportion").userClick();
      QApplication::processEvents();

      // The widgets show what the model holds.
      if (english) {
        EXPECT_EQ(top->windowTitle().toStdString(), "Silicate inclusion");
      }
      auto* host = qobject_cast<QLineEdit*>(fe.widgetOf(w.control("HostProportion")));
      ASSERT_NE(host, nullptr);
      EXPECT_EQ(host->text().toStdString(), w.get<ui::TextBox>("HostProportion").text());
      EXPECT_NEAR(std::stod(host->text().toStdString()), mi.hostProportion, 0.011);
      EXPECT_FALSE(fe.widgetOf(w.control("FindProportion"))->isEnabled());
      EXPECT_TRUE(fe.widgetOf(w.control("Element2"))->isVisible());
      auto* element1 = qobject_cast<QComboBox*>(fe.widgetOf(w.control("Element1")));
      ASSERT_NE(element1, nullptr);
      EXPECT_EQ(element1->currentText().toStdString(), "Fe57");
      // 6015 twips of client area: about 401 pixels wide.
      EXPECT_NEAR(top->width(), 6015 / 15, 40);

      const fs::path shots = binFolder() / "desktop_shots";
      fs::create_directories(shots);
      const QImage image = top->grab().toImage();
      if (english)
        savePicture(image, shots / "inclusion-window.png", "desktop-inclusion-window");
      else
        saveShot(image, shots / "inclusion-window-zh.png");
      EXPECT_GT(colourCount(image), 8);
      // Each caption of the windows shown whole and clear of the others.
      EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});
      shown = true;
      w.unload();
      EXPECT_FALSE(signal.menu("CalculateIHRatio").checked());
      signal.unload();  // "Yes": saved, the program ends
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(code, 0);
    bool saved = false;
    for (const auto& e : fs::directory_iterator(folders_.laser)) saved |= e.path().filename().string().ends_with("_DataSummary.xlsx");
    EXPECT_TRUE(saved);
    // The boxes of the run (their English texts).
    if (english) {
      for (const std::string& b : boxes) {
        EXPECT_TRUE(b.rfind("Please", 0) == 0 || b.rfind("You did not select", 0) == 0 ||
                    b.rfind("Value of Kd(Fe/Mg)", 0) == 0 || b == "Do you want to save the results? " ||
                    b.rfind("Reference materials of this run lie more than 20 %", 0) == 0)
            << b;
      }
    }
    desktop.reset();
  }
}

}  // namespace
