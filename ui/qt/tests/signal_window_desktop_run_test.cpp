// The signal selection window on a real X server of its own (Xvfb): after the
// laser run of a generated batch the window stands beside the signal chart,
// so the whole signal is in view; its menus open with their items usable.
// Pictures of the screen, of the window with its "Filter" menu open and of the
// chart go to signal_shots/ beside the test (and to docs/ with
// PELTRIX_UPDATE_DOCS=1).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/laser_run.h"
#include "app/reopen.h"
#include "app/save_close.h"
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
#include "ui/qt/chart_view.h"
#include "ui/qt/desktop.h"
#include "ui/qt/workbook_view.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

class SignalWindowDesktop : public DesktopTest {
 protected:
  SignalWindowDesktop() : DesktopTest("signal_desktop", "1600x1000x24") {}
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped()) return;
    makeBatch({.analyses = 9});
    shots_ = binFolder() / "signal_shots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    desktop_.reset();
    DesktopTest::TearDown();
  }
  void save(const QImage& image, const std::string& name) { savePicture(image, shots_ / (name + ".png"), name); }

  std::unique_ptr<ui::qt::Desktop> desktop_;
  fs::path shots_;
};

TEST_F(SignalWindowDesktop, TheWindowStandsBesideTheWholeSignal) {
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt == "Do you want to save the results? ") return ui::MsgNo;
    if (r.prompt.rfind("Some elements of QC", 0) == 0) return ui::MsgOK;
    unexpected.push_back(r.prompt);
    return ui::MsgOK;
  });
  bool reached = false;
  const int code = ui::runProgram([&] {
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    shell::WelcomeF().show();
    // The main setting window's choices of a laser run of the batch.
    shell::WelcomeF().menu("CalRawData").choose();
    ui::Window& m = shell::PeltrixM();
    const auto pick = [&](const char* c, const std::string& text) {
      auto& l = m.get<ui::ListControl>(c);
      l.pick(l.findItem(text));
    };
    pick("DataForm", "Agilent");
    m.control("LaserEleContent").userClick();
    m.control("Dir1").userSet(folders_.batch.string());
    pick("File1", "LA25_List.xlsx");
    pick("SampleType", "Silicate");
    m.control("ICPQCEle").userSet("BCR-2G");
    m.control("DataCalibration").userClick();
    ui::Window& w = signalwindow::ChooseIntegral();
    QWidget* window = fe.widgetOf(w);
    ASSERT_TRUE(waitShown(window));
    QWidget* book = desktop_->workbookWindow();
    ASSERT_TRUE(waitShown(book));
    ui::qt::WorkbookView* view = desktop_->workbookView();
    ASSERT_TRUE(view->showSheet("SignalSelection"));
    ASSERT_TRUE(waitUntil([&] { return !view->charts().empty() && view->charts().front()->isVisible(); }));
    ASSERT_TRUE(waitFramed(window, hasWindowManager()) && waitFramed(book, hasWindowManager()));
    // The window and the signal chart do not overlap on the screen, once the
    // desktop has placed the framed windows again (it does so when the window
    // manager has framed them, however long that takes).
    QRect chartOnScreen, windowOnScreen;
    const auto measure = [&] {
      QWidget* chart = view->charts().front();
      chartOnScreen = QRect(chart->mapToGlobal(QPoint(0, 0)), chart->size());
      windowOnScreen = window->frameGeometry();
      return !chartOnScreen.intersects(windowOnScreen);
    };
    waitUntil(measure);
    EXPECT_FALSE(chartOnScreen.intersects(windowOnScreen))
        << "chart " << chartOnScreen.x() << "," << chartOnScreen.y() << " " << chartOnScreen.width() << "x"
        << chartOnScreen.height() << "; window " << windowOnScreen.x() << "," << windowOnScreen.y();
    window->raise();
    EXPECT_TRUE(waitUntil([window, book] { return paintedOnScreen(window) && paintedOnScreen(book); }))
        << "the windows are not painted on the screen";
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_GT(colourCount(screen), 8);
    save(screen, "desktop-signal-screen");
    EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});

    // The "Filter" menu open: its items are usable.
    QAction* filter = fe.actionOf(w.menu("FiltePeak"));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->menu(), nullptr);
    QMenu* signalMenu = nullptr;
    QAction* signalItem = nullptr;
    for (QAction* a : filter->menu()->actions())
      if (a->menu() && a->text() == "Sample Signal") signalItem = a;
    ASSERT_NE(signalItem, nullptr);
    signalMenu = signalItem->menu();
    for (QAction* a : signalMenu->actions())
      if (a->text().trimmed() == "Removing Peak") {
        EXPECT_TRUE(a->isEnabled());
      }
    // Below its title on the menu bar, as a click on the title opens it.
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    filter->menu()->popup(bar->mapToGlobal(bar->actionGeometry(filter).bottomLeft()));
    ASSERT_TRUE(waitUntil([&] { return filter->menu()->isVisible(); }));
    // The submenu beside its item, to the left where the screen ends on the
    // right (as the menu opens it), so that it covers no item of the menu.
    QPoint at = filter->menu()->mapToGlobal(filter->menu()->actionGeometry(signalItem).topRight());
    const int width = signalMenu->sizeHint().width();
    if (at.x() + width > QGuiApplication::primaryScreen()->geometry().right())
      at.setX(filter->menu()->geometry().left() - width);
    signalMenu->popup(at);
    ASSERT_TRUE(waitUntil([&] { return signalMenu->isVisible(); }));
    EXPECT_FALSE(signalMenu->geometry().intersects(filter->menu()->geometry())) << "the submenu covers the menu";
    // Both drawn on the screen before the picture is taken.
    EXPECT_TRUE(waitUntil([&] { return paintedOnScreen(filter->menu()) && paintedOnScreen(signalMenu); }))
        << "the menus are not painted on the screen";
    const QRect around =
        windowOnScreen.united(signalMenu->geometry()).united(filter->menu()->geometry()).adjusted(-4, -4, 4, 4);
    const QImage menuShot =
        QGuiApplication::primaryScreen()->grabWindow(0, around.x(), around.y(), around.width(), around.height()).toImage();
    EXPECT_GT(colourCount(menuShot), 8);
    save(menuShot, "desktop-signal-window-filter");
    signalMenu->hide();
    filter->menu()->hide();
    QApplication::processEvents();
    reached = true;
    window->close();
    desktop_->exec();
  });
  EXPECT_TRUE(reached);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

}  // namespace
