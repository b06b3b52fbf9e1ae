// The result charts on a desktop: Peltrix with its Qt windows on an X server
// of its own (Xvfb; skipped without it). A generated batch runs to the signal
// selection window, "Multi-standards calibration" brings the calibration
// window with the sheet "CaliFigure", the analyst picks La139, and "Display" >
// "REE patterns" shows the sheet "Figures". The workbook window draws the
// calibration chart (every standard analysis in its colour, the blue fit
// line) and the REE patterns (every analysis of a chart in its colour); their
// pictures go to desktop_shots/ beside the test and, with
// PELTRIX_UPDATE_DOCS=1, to docs/.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
#include "charts/result_charts.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/workbook_frame.h"
#include "sheet/chart.h"
#include "sheet/workbook.h"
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

// An X server on a free display; the display number comes back through -displayfd.
class Xvfb {
 public:
  Xvfb() {
    std::string binary;
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
      if (::access((fs::path(dir) / "Xvfb").c_str(), X_OK) == 0) binary = (fs::path(dir) / "Xvfb").string();
    if (binary.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: by default the server resets when its last client leaves, and a
      // program that connects during the reset is refused (Qt then aborts); the
      // a test may start the program more than once on the same server.
      ::execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset",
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

std::map<QRgb, int> colours(const QImage& image) {
  std::map<QRgb, int> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++out[image.pixel(x, y) & 0xFFFFFF];
  return out;
}

// The chart's picture as the workbook window draws it, saved for the docs.
QImage shot(ui::qt::ChartView* view, const std::string& name) {
  QApplication::processEvents();
  const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const fs::path shots = binFolder() / "desktop_shots";
  fs::create_directories(shots);
  image.save(QString::fromStdString((shots / (name + ".png")).string()));
  const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
  if (docs && std::string(docs) == "1")
    image.save(QString::fromStdString((fs::path(PELTRIX_SOURCE_DIR) / "docs" / (name + ".png")).string()));
  return image;
}

int near(const std::map<QRgb, int>& counts, std::int32_t rgb) {
  int n = 0;
  for (const auto& [c, count] : counts) {
    const int dr = static_cast<int>((c >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
    const int dg = static_cast<int>((c >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
    const int db = static_cast<int>(c & 0xFF) - (rgb & 0xFF);
    if (std::abs(dr) + std::abs(dg) + std::abs(db) <= 60) n += count;  // antialiased edges blend
  }
  return n;
}

TEST(ResultChartsDesktop, CalibrationChartAndREEPatternsOnTheScreen) {
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("PELTRIX_HEADLESS");

  const fs::path dir = fs::temp_directory_path() / ("peltrix_chartdesk_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path program = dir / "program", laser = dir / "LA", batchDir = dir / "batch";
  fs::create_directories(program);
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program / d, fs::copy_options::recursive);
  fs::create_directories(laser);
  fs::create_directories(dir / "SOL");
  std::ofstream(program / "PersonalizedSetting" / "Setting.txt") << laser.string() << "\r\n"
                                                                 << (dir / "SOL").string() << "\r\n";
  fs::create_directories(dir / "config");
  ::setenv("PELTRIX_CONFIG_DIR", (dir / "config").c_str(), 1);
  ui::saveSetting("VetraApp", "Startup", "CEV", "English");
  samplegen::Options o;
  o.analyses = 12;
  o.outDir = batchDir;
  samplegen::generateBatch(o);
  resetRunState();
  resetServices();
  mainWindowOptions() = MainWindowOptions{};
  ui::app().reset();
  shell::ResetShellEnvironment();
  shell::shellEnvironment().programFolder = [program] { return program; };
  shell::shellEnvironment().startCompanion = [](std::string_view) {
    ui::StartResult r;
    r.started = true;
    return r;
  };

  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  auto desktop = ui::qt::Desktop::start(argc, argv);
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  fe.setFailureBoxes(false);
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt == "Do you want to save the results? ") return static_cast<int>(ui::MsgYes);
    unexpected.push_back(r.prompt);
    return static_cast<int>(ui::MsgOK);
  });

  bool shown = false;
  const int code = ui::runProgram([&] {
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    shell::WelcomeF().show();
    shell::WelcomeF().menu("CalRawData").choose();
    ui::Window& m = shell::PeltrixM();
    m.get<ui::ComboBox>("DataForm").pick(m.get<ui::ComboBox>("DataForm").findItem("Agilent"));
    m.control("LaserEleContent").userClick();
    m.control("Dir1").userSet(batchDir.string());
    m.control("File1").userSet("LA25_List.xlsx");
    m.get<ui::ComboBox>("SampleType").pick(m.get<ui::ComboBox>("SampleType").findItem("Silicate"));
    m.control("ICPQCEle").userSet("BCR-2G");
    m.control("DataCalibration").userClick();
    ASSERT_TRUE(signalwindow::ChooseIntegral().visible());
    signalwindow::ChooseIntegral().menu("ShowCaliFigure").choose();
    ui::Window& w = calibrationwindow::CaliFigure();
    auto& elements = w.get<ui::ComboBox>("ElementName");
    elements.pick(elements.findItem("La139"));
    // A standard other than the first highlighted, so the first shows its own colour.
    auto& standards = w.get<ui::ComboBox>("Standards");
    if (standards.listCount() > 2) standards.pick(2);
    QApplication::processEvents();

    ui::qt::WorkbookView* book = desktop->workbookView();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->showSheet("CaliFigure"));
    QApplication::processEvents();
    ASSERT_FALSE(book->charts().empty());
    ui::qt::ChartView* calibration = book->charts().front();
    const QImage calibrationImage = shot(calibration, "desktop-calibration-chart");
    const auto calibrationColours = colours(calibrationImage);
    const std::size_t M = calibration->chart().series.size() - 1;
    EXPECT_GT(M, 3u);
    for (std::size_t k = 1; k <= M; ++k) {
      if (static_cast<int>(k) == static_cast<int>(variantNumber(run().ActiveStdNum))) continue;  // highlighted in red
      const std::int32_t rgb = sheet::paletteColor(charts::calibrationStandardColor(static_cast<long long>(k)));
      EXPECT_GT(near(calibrationColours, rgb), 10) << "standard analysis " << k;
    }
    EXPECT_GT(near(calibrationColours, 0x0000FF), 200) << "the fit line";

    w.menu("ShowREE").choose();
    EXPECT_EQ(frame::spreadsheetView().activeSheet, "Figures");
    ASSERT_TRUE(book->showSheet("Figures"));
    QApplication::processEvents();
    ASSERT_FALSE(book->charts().empty());
    ui::qt::ChartView* ree = book->charts().front();
    EXPECT_EQ(ree->chart().series.size(), 10u);
    const auto reeColours = colours(shot(ree, "desktop-ree-diagram"));
    for (std::size_t s = 0; s < 10; ++s)
      EXPECT_GT(near(reeColours, sheet::seriesColor(s)), 5) << "REE slot " << s + 1;  // its legend entry at least
    shown = true;
    w.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(unexpected.empty()) << (unexpected.empty() ? "" : unexpected.front());
  desktop.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
