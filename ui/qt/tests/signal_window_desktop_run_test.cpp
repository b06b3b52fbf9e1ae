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
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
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

fs::path binFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return fs::path(buf).parent_path();
}

// An X server on a free display, ended with the test.
class Xvfb {
 public:
  Xvfb() {
    const char* binary = nullptr;
    for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb", "/bin/Xvfb"})
      if (::access(p, X_OK) == 0) binary = p;
    if (binary == nullptr) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: by default the server resets when its last client leaves, and a
      // program that connects during the reset is refused (Qt then aborts); the
      // a test may start the program more than once on the same server.
      ::execl(binary, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

int colourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

class SignalWindowDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    x_ = std::make_unique<Xvfb>();
    if (x_->display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
    ::setenv("DISPLAY", x_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("PELTRIX_HEADLESS");
    dir_ = fs::temp_directory_path() / ("peltrix_signal_desktop_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    const fs::path program = dir_ / "program";
    fs::create_directories(program);
    for (const char* d : {"CommonParameters", "PersonalizedSetting"})
      fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program / d, fs::copy_options::recursive);
    fs::create_directories(dir_ / "LA");
    fs::create_directories(dir_ / "SOL");
    std::ofstream(program / "PersonalizedSetting" / "Setting.txt")
        << (dir_ / "LA").string() << "\r\n" << (dir_ / "SOL").string() << "\r\n";
    fs::create_directories(dir_ / "config");
    ::setenv("PELTRIX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ui::saveSetting("VetraApp", "Startup", "CEV", "English");
    samplegen::Options o;
    o.analyses = 9;
    o.outDir = dir_ / "batch";
    samplegen::generateBatch(o);
    app::ForgetWorkbookFiles();
    frame::QuitSpreadsheet();
    app::ResetLaserRunSteps();
    resetRunState();
    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    ui::app().reset();
    shell::ResetShellEnvironment();
    shell::runDrivers() = shell::RunDrivers{};
    shell::shellEnvironment().programFolder = [program] { return program; };
    shell::shellEnvironment().startCompanion = [](std::string_view) {
      ui::StartResult r;
      r.started = true;
      return r;
    };
    shots_ = binFolder() / "signal_shots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    desktop_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool waitShown(QWidget* top) {
    return QTest::qWaitFor(
        [top] { return top != nullptr && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed(); },
        5000);
  }
  void save(const QImage& image, const std::string& name) {
    image.save(QString::fromStdString((shots_ / (name + ".png")).string()));
    const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
    if (docs && std::string(docs) == "1")
      image.save(QString::fromStdString((fs::path(PELTRIX_SOURCE_DIR) / "docs" / (name + ".png")).string()));
  }

  std::unique_ptr<Xvfb> x_;
  std::unique_ptr<ui::qt::Desktop> desktop_;
  fs::path dir_, shots_;
};

TEST_F(SignalWindowDesktop, TheWindowStandsBesideTheWholeSignal) {
  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  desktop_ = ui::qt::Desktop::start(argc, argv);
  ASSERT_NE(desktop_, nullptr);
  ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
  fe.setFailureBoxes(false);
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
    m.control("Dir1").userSet((dir_ / "batch").string());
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
    book->resize(1100, 900);
    QApplication::processEvents();
    QTest::qWait(200);
    ASSERT_FALSE(view->charts().empty());
    // The window and the signal chart do not overlap on the screen.
    QWidget* chart = view->charts().front();
    const QRect chartOnScreen(chart->mapToGlobal(QPoint(0, 0)), chart->size());
    const QRect windowOnScreen = window->frameGeometry();
    EXPECT_FALSE(chartOnScreen.intersects(windowOnScreen))
        << "chart " << chartOnScreen.x() << "," << chartOnScreen.y() << " " << chartOnScreen.width() << "x"
        << chartOnScreen.height() << "; window " << windowOnScreen.x() << "," << windowOnScreen.y();
    window->raise();
    QTest::qWait(100);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_GT(colourCount(screen), 8);
    save(screen, "desktop-signal-screen");

    // The "Filter" menu open: its items are usable.
    QAction* filter = fe.actionOf(w.menu("FiltePeak"));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->menu(), nullptr);
    QMenu* signalMenu = nullptr;
    for (QAction* a : filter->menu()->actions())
      if (a->menu() && a->text() == "Sample Signal") signalMenu = a->menu();
    ASSERT_NE(signalMenu, nullptr);
    for (QAction* a : signalMenu->actions())
      if (a->text().trimmed() == "Removing Peak") EXPECT_TRUE(a->isEnabled());
    filter->menu()->popup(window->mapToGlobal(QPoint(120, 0)));
    QTest::qWait(150);
    signalMenu->popup(filter->menu()->geometry().topRight() + QPoint(0, 20));
    QTest::qWait(150);
    const QRect around = windowOnScreen.united(signalMenu->geometry()).adjusted(-4, -4, 4, 4);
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
