// The isotope windows on a desktop: Peltrix with its Qt windows on an X server
// of its own (Xvfb; skipped without it). A generated Hf batch and a generated
// U-Pb batch run to the signal selection window; its menus open each isotope
// window, whose widgets show what the model holds, and each window's picture
// goes to desktop_shots/ beside the test (the Hf settings and the common-Pb
// window with PELTRIX_UPDATE_DOCS=1 also to docs/), in the English and in the
// Chinese interface.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/laser_run.h"
#include "calibrationwindow/califigure.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "isotopewindows/isotope_windows.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/desktop_fixture.h"
#include "ui/qt/chart_view.h"
#include "ui/qt/workbook_view.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/desktop.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

// The interfaces a test runs in.
struct Language {
  bool english;
  std::string tag;
};
const Language kLanguages[] = {{true, "en"}, {false, "zh"}};

// The program on the desktop, with a batch of the kind the test asks for.
class IsotopeDesktop : public DesktopTest {
 protected:
  // A laptop's screen: the smallest the windows are laid out for.
  IsotopeDesktop() : DesktopTest("isodesk", "1366x768x24") {}
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    shots_ = binFolder() / "desktop_shots";
    fs::create_directories(shots_);
  }

  // The run up to the signal selection window, through the windows.
  void runTo(samplegen::Kind kind, const char* option, const char* element) {
    makeBatch({.analyses = 30, .kind = kind, .commonPbPercent = kind == samplegen::Kind::UPb ? 5.0 : 0.0});
    ASSERT_TRUE(runToSignalWindow(folders_.batch, {option, element ? element : "", "", "ICPQCIso", "91500"},
                                  calibrationwindow::InstallCalibrationWindow));
  }

  // The window's picture in desktop_shots/<file>-<language>.png; with a docs
  // name also the picture of docs/ (PELTRIX_UPDATE_DOCS=1; English only).
  // Every window shown then has each caption whole and clear of the others.
  QWidget* shoot(ui::qt::QtFrontEnd& fe, ui::Window& w, const std::string& file, const Language& lang,
                 const char* docsName = nullptr) {
    QWidget* top = fe.widgetOf(w);
    EXPECT_TRUE(waitShown(top)) << file;
    if (top == nullptr) return nullptr;
    QApplication::processEvents();
    const QImage image = top->grab().toImage();
    const std::string name = file + "-" + lang.tag + ".png";
    if (docsName != nullptr && lang.english)
      savePicture(image, shots_ / name, docsName);
    else
      saveShot(image, shots_ / name);
    EXPECT_GT(colourCount(image), 8) << file;
    EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{}) << file;
    return top;
  }

  fs::path shots_;
};

// Hf: the settings window with its two method frames, the uncertainty
// settings and the Lu-Yb-Hf parameters, in both languages: no caption cut or
// over another, over a group's title or border.
TEST_F(IsotopeDesktop, HfWindows) {
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.tag);
    if (!lang.english) startOver("");
    auto desktop = startDesktop();
    ASSERT_NE(desktop, nullptr);
    ui::qt::QtFrontEnd& fe = desktop->frontEnd();
    std::vector<std::string> unexpected;
    fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
      if (lang.english && r.prompt.rfind("No element reference material", 0) != 0) unexpected.push_back(r.prompt);
      return static_cast<int>(ui::MsgOK);
    });
    bool shown = false;
    ui::runProgram([&] {
      runTo(samplegen::Kind::Hf, "IsotopicRatio", "Hf");
      ui::Window& ci = signalwindow::ChooseIntegral();
      ci.menu("IsoRSetting").choose();
      ui::Window& w = isotopewindows::IsotopeCorCal();
      ASSERT_TRUE(ci.menu("IsoRSetting").checked());
      w.control("TimeDriftCorr").userClick();
      w.control("ExternalCalibration").userClick();
      QApplication::processEvents();
      auto* ext = qobject_cast<QAbstractButton*>(fe.widgetOf(w.control("ExternalCalibration")));
      ASSERT_NE(ext, nullptr);
      EXPECT_TRUE(ext->isChecked());
      auto* used = qobject_cast<QLabel*>(fe.widgetOf(w.control("UsedExternalStandard")));
      ASSERT_NE(used, nullptr);
      auto* ignore = qobject_cast<QAbstractButton*>(fe.widgetOf(w.control("NoInterferenceCorr")));
      ASSERT_NE(ignore, nullptr);
      if (lang.english) {
        EXPECT_EQ(used->text().toStdString(), "91500 as QC/ExtSTD");
        EXPECT_EQ(ignore->text().toStdString(), "Ignore 176Yb176Lu interferences on 176Hf");
      }
      EXPECT_FALSE(fe.widgetOf(w.control("CalculatedbySTD"))->isVisible());
      // 6780 twips: about 452 pixels wide.
      QWidget* top = shoot(fe, w, "isotope-settings-hf", lang, "desktop-isotope-settings");
      ASSERT_NE(top, nullptr);
      EXPECT_NEAR(top->width(), 6780 / 15, 40);
      // "Measured by STD": the row of its two ways shown too.
      w.control("ApplyFFofSTD").userClick();
      QApplication::processEvents();
      EXPECT_TRUE(fe.widgetOf(w.control("LinearAve1"))->isVisible());
      shoot(fe, w, "isotope-settings-hf-by-std", lang);

      ci.menu("Settinguncertainty").choose();
      shoot(fe, isotopewindows::UncertaintySetting(), "uncertainty-settings-hf", lang);
      ci.menu("Information").choose();
      ui::Window& p = isotopewindows::ParameterIsotopeRatio();
      shoot(fe, p, "parameters-hf", lang);
      auto* iso1 = qobject_cast<QLabel*>(fe.widgetOf(p.control("Iso1")));
      ASSERT_NE(iso1, nullptr);
      EXPECT_EQ(iso1->text().toStdString(), run().InterfCorrText(1).caption);
      shown = true;
      ui::endProgram(0);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    desktop.reset();
  }
}

// U-Pb: the settings window without the method frames, the common-Pb window
// after a correction, and the decay constants, in both languages.
TEST_F(IsotopeDesktop, UPbWindows) {
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.tag);
    if (!lang.english) startOver("");
    auto desktop = startDesktop();
    ASSERT_NE(desktop, nullptr);
    ui::qt::QtFrontEnd& fe = desktop->frontEnd();
    std::vector<std::string> unexpected;
    fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
      if (lang.english && r.prompt.rfind("No element reference material", 0) != 0 &&
          r.prompt.rfind("The isotope reference table", 0) != 0)
        unexpected.push_back(r.prompt);
      return static_cast<int>(ui::MsgOK);
    });
    bool shown = false;
    ui::runProgram([&] {
      runTo(samplegen::Kind::UPb, "LaserIsoAge", nullptr);
      ui::Window& ci = signalwindow::ChooseIntegral();
      // "Setting" > the isotope settings, as the analyst chooses it.
      QAction* settingsItem = fe.actionOf(ci.menu("IsoRSetting"));
      ASSERT_NE(settingsItem, nullptr);
      settingsItem->trigger();
      QWidget* settings = shoot(fe, isotopewindows::IsotopeCorCal(), "isotope-settings-upb", lang);
      ASSERT_NE(settings, nullptr);
      // The settings stand beside the signal selection window, not over its
      // controls (the desktop places them once the windows are framed).
      QWidget* signal = fe.widgetOf(ci);
      EXPECT_TRUE(waitUntil([&] { return !settings->frameGeometry().intersects(signal->frameGeometry()); }))
          << "the settings cover the signal selection window by "
          << settings->frameGeometry().intersected(signal->frameGeometry()).width() << " px";
      // The concordia on the laptop's screen: whole in the workbook window,
      // its axis titles within the chart, its numbers plain decimals.
      ui::qt::WorkbookView* book = desktop->workbookView();
      ASSERT_NE(book, nullptr);
      ASSERT_TRUE(book->showSheet("SignalSelection"));
      ASSERT_TRUE(waitUntil([&] { return book->charts().size() >= 3; }));
      ui::qt::ChartView* concordia = book->charts()[2];
      EXPECT_EQ(concordia->chart().xAxis.title, "207Pb/235U");
      EXPECT_EQ(concordia->chart().yAxis.numberFormat, "General");
      EXPECT_TRUE(waitUntil(
          [&] {
            const QRect port(QPoint(0, 0), book->table()->viewport()->size());
            return port.adjusted(-2, -2, 2, 2).contains(concordia->geometry());
          }))
          << "the concordia is cut by the workbook window";
      saveShot(concordia->grab(), shots_ / ("concordia-" + lang.tag + ".png"));

      auto& analyses = ci.get<ui::ComboBox>("Analyses");
      analyses.pick(analyses.findItem("LA25006"));  // Plešovice with common lead
      ci.menu("CommonPbCorrection").choose();
      ui::Window& c = isotopewindows::CommonPbCorr();
      auto& method = c.get<ui::ComboBox>("CPbCorrMethod");
      method.pick(method.findItem("204Pb"));
      c.control("STMTime").userSet("337");
      c.control("CommPbCorr").userClick();
      QApplication::processEvents();
      auto* button = qobject_cast<QAbstractButton*>(fe.widgetOf(c.control("CommPbCorr")));
      ASSERT_NE(button, nullptr);
      if (lang.english) {
        EXPECT_EQ(button->text().toStdString(), "Cancel Pb Correction");
      }
      auto* r64 = qobject_cast<QLineEdit*>(fe.widgetOf(c.control("CommPb64")));
      ASSERT_NE(r64, nullptr);
      EXPECT_EQ(r64->text().toStdString(), c.get<ui::TextBox>("CommPb64").text());
      shoot(fe, c, "common-pb-upb", lang, "desktop-common-pb");

      ci.menu("Information").choose();
      shoot(fe, isotopewindows::CorrParameterInfoUPb(), "parameters-upb", lang);
      shown = true;
      ui::endProgram(0);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    desktop.reset();
  }
}

}  // namespace
