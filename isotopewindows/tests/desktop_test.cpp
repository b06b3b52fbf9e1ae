// The isotope windows on a desktop: Peltrix with its Qt windows on an X server
// of its own (Xvfb; skipped without it). A generated Hf batch and a generated
// U-Pb batch run to the signal selection window; its menus open each isotope
// window, whose widgets show what the model holds, and each window's picture
// goes to desktop_shots/ beside the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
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
#include "calibrationwindow/califigure.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "isotopewindows/isotope_windows.h"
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

// A program folder, result folders, settings (English) and a batch of the kind.
class IsotopeDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (x_.display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
    ::setenv("DISPLAY", x_.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("PELTRIX_HEADLESS");
    dir_ = fs::temp_directory_path() / ("peltrix_isodesk_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    program_ = dir_ / "program";
    fs::create_directories(program_);
    for (const char* d : {"CommonParameters", "PersonalizedSetting"})
      fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program_ / d, fs::copy_options::recursive);
    fs::create_directories(dir_ / "LA");
    fs::create_directories(dir_ / "SOL");
    std::ofstream(program_ / "PersonalizedSetting" / "Setting.txt")
        << (dir_ / "LA").string() << "\r\n" << (dir_ / "SOL").string() << "\r\n";
    fs::create_directories(dir_ / "config");
    ::setenv("PELTRIX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ui::saveSetting("VetraApp", "Startup", "CEV", "English");
    resetRunState();
    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    ui::app().reset();
    shell::ResetShellEnvironment();
    shell::shellEnvironment().programFolder = [this] { return program_; };
    shell::shellEnvironment().startCompanion = [](std::string_view) {
      ui::StartResult r;
      r.started = true;
      return r;
    };
    shots_ = binFolder() / "desktop_shots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // The run up to the signal selection window, through the windows.
  void runTo(samplegen::Kind kind, const char* option, const char* element) {
    samplegen::Options o;
    o.analyses = 30;
    o.outDir = dir_ / "batch";
    o.kind = kind;
    if (kind == samplegen::Kind::UPb) o.commonPbPercent = 5;
    samplegen::generateBatch(o);
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    shell::WelcomeF().show();
    shell::WelcomeF().menu("CalRawData").choose();
    ui::Window& m = shell::PeltrixM();
    m.get<ui::ComboBox>("DataForm").pick(m.get<ui::ComboBox>("DataForm").findItem("Agilent"));
    m.control(option).userClick();
    if (element != nullptr) m.get<ui::ComboBox>("IsoRatioN").pick(m.get<ui::ComboBox>("IsoRatioN").findItem(element));
    m.control("Dir1").userSet((dir_ / "batch").string());
    m.control("File1").userSet("LA25_List.xlsx");
    m.control("ICPQCIso").userSet("91500");
    m.control("DataCalibration").userClick();
    ASSERT_TRUE(signalwindow::ChooseIntegral().visible());
  }

  QWidget* shoot(ui::qt::QtFrontEnd& fe, ui::Window& w, const char* file) {
    QWidget* top = fe.widgetOf(w);
    EXPECT_TRUE(waitShown(top)) << file;
    if (top == nullptr) return nullptr;
    QApplication::processEvents();
    const QImage image = top->grab().toImage();
    image.save(QString::fromStdString((shots_ / file).string()));
    EXPECT_GT(colourCount(image), 8) << file;
    return top;
  }

  Xvfb x_;
  fs::path dir_, program_, shots_;
};

// Hf: the settings window with its two method frames, the uncertainty
// settings and the Lu-Yb-Hf parameters.
TEST_F(IsotopeDesktop, HfWindows) {
  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  auto desktop = ui::qt::Desktop::start(argc, argv);
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  fe.setFailureBoxes(false);
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt.rfind("No element reference material", 0) == 0) return static_cast<int>(ui::MsgOK);
    unexpected.push_back(r.prompt);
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
    EXPECT_EQ(used->text().toStdString(), "91500 as QC/ExtSTD");
    auto* ignore = qobject_cast<QAbstractButton*>(fe.widgetOf(w.control("NoInterferenceCorr")));
    ASSERT_NE(ignore, nullptr);
    EXPECT_EQ(ignore->text().toStdString(), "Ignore 176Yb176Lu interferences on 176Hf");
    EXPECT_FALSE(fe.widgetOf(w.control("CalculatedbySTD"))->isVisible());
    // 6780 twips: about 452 pixels wide.
    QWidget* top = shoot(fe, w, "isotope-settings-hf.png");
    ASSERT_NE(top, nullptr);
    EXPECT_NEAR(top->width(), 6780 / 15, 40);

    ci.menu("Settinguncertainty").choose();
    shoot(fe, isotopewindows::UncertaintySetting(), "uncertainty-settings-hf.png");
    ci.menu("Information").choose();
    ui::Window& p = isotopewindows::ParameterIsotopeRatio();
    shoot(fe, p, "parameters-hf.png");
    auto* iso1 = qobject_cast<QLabel*>(fe.widgetOf(p.control("Iso1")));
    ASSERT_NE(iso1, nullptr);
    EXPECT_EQ(iso1->text().toStdString(), run().InterfCorrText(1, 2));
    shown = true;
    ui::endProgram(0);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  desktop.reset();
}

// U-Pb: the settings window without the method frames, the common-Pb window
// after a correction, and the decay constants.
TEST_F(IsotopeDesktop, UPbWindows) {
  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  auto desktop = ui::qt::Desktop::start(argc, argv);
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  fe.setFailureBoxes(false);
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt.rfind("No element reference material", 0) == 0 || r.prompt.rfind("The isotope reference table", 0) == 0)
      return static_cast<int>(ui::MsgOK);
    unexpected.push_back(r.prompt);
    return static_cast<int>(ui::MsgOK);
  });
  bool shown = false;
  ui::runProgram([&] {
    runTo(samplegen::Kind::UPb, "LaserIsoAge", nullptr);
    ui::Window& ci = signalwindow::ChooseIntegral();
    ci.menu("IsoRSetting").choose();
    shoot(fe, isotopewindows::IsotopeCorCal(), "isotope-settings-upb.png");

    auto& analyses = ci.get<ui::ComboBox>("Analyses");
    analyses.pick(analyses.findItem("LA25004"));  // Plešovice with common lead
    ci.menu("CommonPbCorrection").choose();
    ui::Window& c = isotopewindows::CommonPbCorr();
    auto& method = c.get<ui::ComboBox>("CPbCorrMethod");
    method.pick(method.findItem("204Pb"));
    c.control("STMTime").userSet("337");
    c.control("CommPbCorr").userClick();
    QApplication::processEvents();
    auto* button = qobject_cast<QAbstractButton*>(fe.widgetOf(c.control("CommPbCorr")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Cancel Pb Correction");
    auto* r64 = qobject_cast<QLineEdit*>(fe.widgetOf(c.control("CommPb64")));
    ASSERT_NE(r64, nullptr);
    EXPECT_EQ(r64->text().toStdString(), c.get<ui::TextBox>("CommPb64").text());
    shoot(fe, c, "common-pb-upb.png");

    ci.menu("Information").choose();
    shoot(fe, isotopewindows::CorrParameterInfoUPb(), "parameters-upb.png");
    shown = true;
    ui::endProgram(0);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  desktop.reset();
}

}  // namespace
