// The inclusion window on a desktop: Peltrix with its Qt windows on an X
// server of its own (Xvfb; skipped without it). A generated batch of melt
// inclusions runs to the signal selection window; "Calculate inclusion/host
// ratio" opens the inclusion window, the analyst chooses Kd(Fe/Mg) with Fe57
// and Mg24, types the target of an inclusion and presses "Subtract host"; the
// widgets show the host proportion, and the window's picture goes to
// desktop_shots/inclusion-window.png beside the test (with
// PELTRIX_UPDATE_DOCS=1 also to docs/desktop-inclusion-window.png). Closing the signal
// selection window with "Yes" saves the result and ends the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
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
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/desktop.h"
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
      ::execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1000x24", "-nolisten", "tcp", "-noreset",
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

bool waitShown(QWidget* top) {
  return QTest::qWaitFor(
      [top] { return top != nullptr && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed(); },
      5000);
}

TEST(InclusionWindowDesktop, TheWindowOnTheScreen) {
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("PELTRIX_HEADLESS");

  // A program folder, result folders, settings and a batch of melt inclusions.
  const fs::path dir = fs::temp_directory_path() / ("peltrix_incldesk_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path program = dir / "program", laser = dir / "LA", batchDir = dir / "batch";
  fs::create_directories(program);
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program / d, fs::copy_options::recursive);
  fs::create_directories(laser);
  fs::create_directories(dir / "SOL");
  std::ofstream(program / "PersonalizedSetting" / "Setting.txt")
      << laser.string() << "\r\n" << (dir / "SOL").string() << "\r\n";
  fs::create_directories(dir / "config");
  ::setenv("PELTRIX_CONFIG_DIR", (dir / "config").c_str(), 1);
  ui::saveSetting("VetraApp", "Startup", "CEV", "English");
  samplegen::Options o;
  o.kind = samplegen::Kind::Inclusion;
  o.analyses = 14;
  o.outDir = batchDir;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const samplegen::AnalysisTruth& mi = batch.analyses[3];  // LA25004, an inclusion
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
  std::vector<std::string> boxes;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    boxes.push_back(r.prompt);
    if (r.prompt == "Do you want to save the results? ") return static_cast<int>(ui::MsgYes);
    return static_cast<int>(ui::MsgOK);
  });

  bool shown = false;
  const int code = ui::runProgram([&] {
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    inclusionwindow::InstallInclusionWindow();
    shell::WelcomeF().show();
    shell::WelcomeF().menu("CalRawData").choose();
    ui::Window& m = shell::PeltrixM();
    m.get<ui::ComboBox>("DataForm").pick(m.get<ui::ComboBox>("DataForm").findItem("Agilent"));
    m.control("LaserEleContent").userClick();
    m.control("Dir1").userSet(batchDir.string());
    m.control("File1").userSet("LA25_List.xlsx");
    m.get<ui::ComboBox>("SampleType").pick(m.get<ui::ComboBox>("SampleType").findItem("Inclusion"));
    m.control("ICPQCEle").userSet("BCR-2G");
    m.control("DataCalibration").userClick();
    ui::Window& signal = signalwindow::ChooseIntegral();
    ASSERT_TRUE(signal.visible());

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
    EXPECT_EQ(top->windowTitle().toStdString(), "Silicate inclusion");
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
    image.save(QString::fromStdString((shots / "inclusion-window.png").string()));
    const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
    if (docs && std::string(docs) == "1")
      image.save(QString::fromStdString((fs::path(PELTRIX_SOURCE_DIR) / "docs" / "desktop-inclusion-window.png").string()));
    EXPECT_GT(colourCount(image), 8);
    shown = true;
    w.unload();
    EXPECT_FALSE(signal.menu("CalculateIHRatio").checked());
    signal.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(code, 0);
  bool saved = false;
  for (const auto& e : fs::directory_iterator(laser)) saved |= e.path().filename().string().ends_with("_DataSummary.xlsx");
  EXPECT_TRUE(saved);
  for (const std::string& b : boxes)
    EXPECT_TRUE(b.rfind("Please", 0) == 0 || b.rfind("You did not select", 0) == 0 ||
                b.rfind("Value of Kd(Fe/Mg)", 0) == 0 || b == "Do you want to save the results? ")
        << b;
  desktop.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
