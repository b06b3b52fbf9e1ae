// The calibration window on a desktop: Peltrix with its Qt windows on an X
// server of its own (Xvfb; skipped without it). A generated batch runs to the
// signal selection window, "Multi-standards calibration" brings the
// calibration window, the analyst picks 29Si and makes it the normalising
// element; the window's widgets show it and its picture goes to
// desktop_shots/calibration-window.png beside the test. Closing with "Yes"
// saves the result workbook and ends the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QImage>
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
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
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
#include "sheet/workbook.h"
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

TEST(CalibrationWindowDesktop, TheWindowOnTheScreen) {
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::unsetenv("PELTRIX_HEADLESS");

  // A program folder, result folders, settings and a batch of seven analyses.
  const fs::path dir = fs::temp_directory_path() / ("peltrix_calidesk_" + std::to_string(::getpid()));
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
  o.analyses = 7;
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
    QWidget* top = fe.widgetOf(w);
    ASSERT_TRUE(waitShown(top));
    EXPECT_FALSE(fe.widgetOf(signalwindow::ChooseIntegral())->isVisible());
    auto& elements = w.get<ui::ComboBox>("ElementName");
    elements.pick(elements.findItem("Si29"));
    w.control("ChooseNIS").userClick();
    QApplication::processEvents();

    // The widgets show what the model holds.
    auto* nis = qobject_cast<QAbstractButton*>(fe.widgetOf(w.control("ChooseNIS")));
    ASSERT_NE(nis, nullptr);
    EXPECT_TRUE(nis->isChecked());
    EXPECT_EQ(nis->text().toStdString(), "Selecting normalizing element/Si29");
    auto* element = qobject_cast<QComboBox*>(fe.widgetOf(w.control("ElementName")));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->currentText().toStdString(), "Si29");
    auto* slope = qobject_cast<QLineEdit*>(fe.widgetOf(w.control("SlopeValue")));
    ASSERT_NE(slope, nullptr);
    EXPECT_FALSE(slope->isEnabled());
    EXPECT_EQ(slope->text().toStdString(), w.get<ui::TextBox>("SlopeValue").text());
    // The results of the standards lie below the window's lower edge.
    EXPECT_GE(fe.widgetOf(w.control("ShowElement"))->y(), top->height() - 60);
    // 6270 twips of client area: about 418 pixels wide.
    EXPECT_NEAR(top->width(), 6270 / 15, 40);

    const fs::path shots = binFolder() / "desktop_shots";
    fs::create_directories(shots);
    const QImage image = top->grab().toImage();
    image.save(QString::fromStdString((shots / "calibration-window.png").string()));
    EXPECT_GT(colourCount(image), 8);
    if (QWidget* book = desktop->workbookWindow()) {
      const QImage sheet = book->grab().toImage();
      sheet.save(QString::fromStdString((shots / "calibration-workbook.png").string()));
    }
    // The notes box takes several lines.
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(fe.widgetOf(w.control("Ccomments"))), nullptr);
    // The workbook window followed the program to the calibration chart sheet.
    ASSERT_NE(desktop->workbookView(), nullptr);
    ASSERT_NE(desktop->workbookView()->currentSheet(), nullptr);
    EXPECT_EQ(desktop->workbookView()->currentSheet()->name(), "CaliFigure");

    // "TRA signal selection": the signal window again, in its time-resolved
    // view (the workbook on "SignalSelection", the page bar on the current
    // analysis, "Filter" available), on the element last worked on here, and
    // its "Shown" box as the chart's flag cell of that element has it.
    ui::Window& signal = signalwindow::ChooseIntegral();
    auto& page = signal.get<ui::ScrollBar>("ChangPage");
    const int current = static_cast<int>(variantNumber(run().ActiveSampNum)) + 2;
    page.setValue(page.min() != current ? page.min() : page.max());
    fe.actionOf(w.menu("ShowChooseInte"))->trigger();
    QWidget* signalTop = fe.widgetOf(signal);
    ASSERT_TRUE(waitShown(signalTop));
    EXPECT_FALSE(top->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(signal.get<ui::ComboBox>("ElementList").text(), "Si29");
    EXPECT_EQ(page.value(), current);
    EXPECT_TRUE(signal.menu("FiltePeak").enabled());
    ASSERT_NE(desktop->workbookView()->currentSheet(), nullptr);
    EXPECT_EQ(desktop->workbookView()->currentSheet()->name(), "SignalSelection");
    auto* shownBox = qobject_cast<QAbstractButton*>(fe.widgetOf(signal.control("SHElement")));
    ASSERT_NE(shownBox, nullptr);
    const sheet::Value flag = run().ExcelBook->sheet("ForFigure")->value(1, static_cast<int>(variantNumber(run().ActiveEleCol)));
    const bool flagEmpty = flag.isEmpty() || (flag.isText() && flag.text().empty());
    EXPECT_EQ(signal.get<ui::CheckBox>("SHElement").checked(), flagEmpty);
    EXPECT_EQ(shownBox->isChecked(), flagEmpty) << "the box on the screen differs from the window's state";
    EXPECT_TRUE(shownBox->isEnabled());

    shown = true;
    signal.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(code, 0);
  for (const std::string& u : unexpected) ADD_FAILURE() << "unexpected message: " << u;
  bool saved = false;
  for (const auto& e : fs::directory_iterator(laser)) saved |= e.path().filename().string().ends_with("_DataSummary.xlsx");
  EXPECT_TRUE(saved);
  desktop.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
