// What the desktop tests share: Peltrix with its Qt windows on an X server of
// its own (Xvfb; the tests skip without it), a program folder with its
// parameter folders, result folders and settings, the program's state as at
// its start, and the pictures the tests take of the windows.
// Only tests linked with Qt (Qt6::Test), the desktop front end and the run
// (peltrix_app) include it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <chrono>
#include <poll.h>
#include <stdlib.h>
#include <utility>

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
#include "tests/support/child_process.h"
#include "tests/support/program_files.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/desktop.h"
#include "ui/settings.h"

namespace peltrix::testing {

// The limit of every wait for the X server, the window manager and the event
// loop: two minutes on a quiet machine, longer in proportion to its load
// beyond one process a core (a machine running other builds and tests slows
// the X server, the window manager and the test alike), measured when a wait
// begins. A wait ends as soon as its condition holds: a passing test waits
// only until its event came; the limit only bounds a wait for an event that
// never comes.
inline constexpr int kDesktopWaitMs = 120000;
inline int desktopWaitLimitMs() {
  double load[1] = {0};
  const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  const double perCore = ::getloadavg(load, 1) == 1 ? load[0] / static_cast<double>(cores) : 0;
  return static_cast<int>(kDesktopWaitMs * std::max(1.0, perCore));
}

// An installed program ("" when it is not installed).
inline std::string findProgram(const char* name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}
// The Xvfb binary ("" when it is not installed).
inline std::string findXvfb() { return findProgram("Xvfb"); }

// An X server on a free display; the display number comes back through -displayfd.
// `screen`: the screen's size and depth, as Xvfb takes it ("1400x1000x24").
// display() is "" when Xvfb is not installed or did not start.
class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "1400x1000x24") {
    const std::string binary = findXvfb();
    if (binary.empty()) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server ends with the test, also when the test dies, and keeps
      // none of the test's output open (the test runner waits for it).
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: by default the server resets when its last client leaves, and a
      // program that connects during the reset is refused (Qt then aborts); a
      // test may start the program more than once on the same server.
      ::execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The display number, read for two minutes at most (a server that hangs
    // before it answers is ended below).
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    for (char c = 0; c != '\n';) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd in{fds[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0 || ::read(fds[0], &c, 1) != 1) {
        if (c != '\n') number.clear();
        break;
      }
      if (c != '\n') number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
    startWindowManager();
  }
  // The window manager, then the server: each asked to end, killed after ten
  // seconds, so that no test run waits on them.
  ~Xvfb() {
    for (pid_t p : {wm_, pid_}) endChild(p);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }
  // A window manager (openbox, where installed) frames the windows with
  // title bars and places them, as on an analyst's desktop.
  bool hasWindowManager() const { return wm_ > 0 && managed_; }
  // A window manager was started but never took the screen (it ended, or the
  // limit of the waits passed): the windows would be neither framed nor
  // placed as on a desktop, and a test of them cannot go on.
  bool windowManagerFailed() const { return wm_ > 0 && !managed_; }
  // The program's windows go to this server (the real X server, not drawn off screen).
  void use() const {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("PELTRIX_HEADLESS");
  }

 private:
  void startWindowManager() {
    const std::string openbox = findProgram("openbox");
    if (display_.empty() || openbox.empty()) return;
    wm_ = ::fork();
    if (wm_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::execl(openbox.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The first window only once the manager has taken the screen (however
    // long that takes on a busy machine): a window mapped while it starts may
    // never be framed nor exposed.
    managed_ = waitUntilManaged();
  }

  // Openbox names its check window on the root window
  // (_NET_SUPPORTING_WM_CHECK) once it redirects the screen's windows to
  // itself; looked at every 20 ms until it does, the manager has ended, or
  // the limit of the waits has passed. Whether it took the screen.
  bool waitUntilManaged() const {
    bool managed = false;
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c) == 0) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
      xcb_intern_atom_reply_t* atom =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(desktopWaitLimitMs());
      while (atom != nullptr && !managed && std::chrono::steady_clock::now() < until &&
             ::waitpid(wm_, nullptr, WNOHANG) == 0) {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        managed = p != nullptr && xcb_get_property_value_length(p) > 0;
        std::free(p);
        if (!managed) ::usleep(20000);
      }
      std::free(atom);
    }
    xcb_disconnect(c);
    return managed;
  }

  static constexpr int kStartLimitMs = 120000;
  pid_t pid_ = -1, wm_ = -1;
  bool managed_ = false;
  std::string display_;
};

// Not blank: the image holds more than a handful of colours (every third pixel counted).
inline int colourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

// Waits (events running) until `done` holds; false when the limit passed first.
inline bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, desktopWaitLimitMs()); }

// Waits (events running) until the window is on the screen.
inline bool waitShown(QWidget* top) {
  return waitUntil(
      [top] { return top != nullptr && top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed(); });
}

// What the X server shows of the window (its inside, grabbed from the
// screen, not drawn by the window) is the picture the window paints: nine in
// ten of its points (every third one looked at) within a few levels of each
// colour (a text caret may blink meanwhile). False for a window not shown.
inline bool paintedOnScreen(QWidget* top) {
  if (top == nullptr || !top->isVisible()) return false;
  const QImage own = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint at = top->mapToGlobal(QPoint(0, 0));
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(0, at.x(), at.y(), top->width(), top->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (own.isNull() || shown.size() != own.size()) return false;
  constexpr int kStep = 3, kLevels = 24;
  long same = 0, all = 0;
  for (int y = 0; y < own.height(); y += kStep)
    for (int x = 0; x < own.width(); x += kStep) {
      const QRgb a = own.pixel(x, y), b = shown.pixel(x, y);
      ++all;
      same += std::abs(qRed(a) - qRed(b)) <= kLevels && std::abs(qGreen(a) - qGreen(b)) <= kLevels &&
              std::abs(qBlue(a) - qBlue(b)) <= kLevels;
    }
  return all > 0 && same * 10 >= all * 9;
}

// The frame of a window on the screen (its inside and the title bar and
// borders a window manager draws around it): as the toolkit knows it once it
// knows it, before that (a message box's, which the toolkit may never learn)
// the inside within the frame the manager draws around the windows of the
// program it has framed (none without a manager).
inline QRect frameOnScreen(QWidget* top) {
  if (top->frameGeometry() != top->geometry()) return top->frameGeometry();
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    const QRect outer = other->frameGeometry(), inner = other->geometry();
    if (outer != inner)
      return top->geometry().adjusted(outer.left() - inner.left(), outer.top() - inner.top(),
                                      outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  return top->geometry();
}

// Moves the window's inside on the X server past the toolkit, as another
// client (a window manager) moves it: the toolkit learns of it when the server
// tells it. Returns once the server has taken the request.
inline void moveOnTheServer(QWidget* top, QPoint inside) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) == 0) {
    const std::uint32_t at[] = {static_cast<std::uint32_t>(inside.x()), static_cast<std::uint32_t>(inside.y())};
    std::free(xcb_request_check(c, xcb_configure_window_checked(c, static_cast<xcb_window_t>(top->winId()),
                                                                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at)));
  }
  xcb_disconnect(c);
}

// Calls back on each move of a window, as the toolkit learns where it stands.
class OnMove : public QObject {
 public:
  OnMove(QWidget* top, std::function<void()> then) : then_(std::move(then)) { top->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move) then_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
};

// Waits until the window manager, where there is one, has framed the window
// (its frame is larger than the window): before that it has not placed it.
inline bool waitFramed(QWidget* top, bool windowManager) {
  return !windowManager || waitUntil([top] { return top->frameGeometry() != top->geometry(); });
}

// Captions that stand over another caption or run into the next one on
// their line (closer than a few pixels), across the edge of a group box
// they do not belong to, over the title or the border of their own group,
// under a control that takes input (a scroll bar, a text or list box), or
// past the edge of the window or picture that holds them (each as the text
// takes room on the screen: a box's indicator and text, a label's text where
// its alignment puts it).
inline std::vector<std::string> crossedCaptions(QWidget* top) {
  struct Drawn {
    QWidget* widget;
    QString text;
    QRect rect;
  };
  std::vector<Drawn> drawn;
  std::vector<QGroupBox*> groups;
  std::vector<QWidget*> inputs;  // the window's controls that take input (named as their controls)
  for (QWidget* q : top->findChildren<QWidget*>()) {
    if (!q->isVisibleTo(top)) continue;
    if ((q->inherits("QAbstractSlider") || q->inherits("QLineEdit") || q->inherits("QAbstractScrollArea") ||
         q->inherits("QComboBox")) &&
        !q->objectName().isEmpty() && !q->objectName().startsWith("qt_"))
      inputs.push_back(q);
    const QFontMetrics fm = q->fontMetrics();
    const QRect at(q->mapTo(top, QPoint(0, 0)), q->size());
    if (auto* g = qobject_cast<QGroupBox*>(q)) groups.push_back(g);
    if (auto* l = qobject_cast<QLabel*>(q)) {
      if (l->text().isEmpty() || l->text().startsWith('<') || l->wordWrap()) continue;
      const QSize text(std::min(fm.horizontalAdvance(l->text()), at.width()), std::min(fm.height(), at.height()));
      drawn.push_back({q, l->text(), QStyle::alignedRect(l->layoutDirection(), l->alignment(), text, at)});
    } else if (auto* b = qobject_cast<QAbstractButton*>(q)) {
      const QString text = QString(b->text()).remove('&');
      if (text.isEmpty()) continue;
      if (!(b->inherits("QCheckBox") || b->inherits("QRadioButton"))) {
        drawn.push_back({q, text, at});
        continue;
      }
      const int indicator = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b);
      const int width = indicator + b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b) +
                        fm.horizontalAdvance(text);
      const int height = std::min(at.height(), std::max(indicator, fm.height()));
      drawn.push_back({q, text, QRect(at.x(), at.y() + (at.height() - height) / 2, std::min(width, at.width()), height)});
    }
  }
  std::vector<std::string> out;
  const auto name = [](const Drawn& d) { return d.widget->objectName().toStdString() + " \"" + d.text.toStdString() + "\""; };
  // A caption ends at least this far before the next one on its line.
  constexpr int kGap = 5;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      const QRect& a = drawn[i].rect;
      const QRect& b = drawn[j].rect;
      if (a.intersects(b)) {
        out.push_back(name(drawn[i]) + " over " + name(drawn[j]));
        continue;
      }
      const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
      const int gap = a.left() < b.left() ? b.left() - a.right() - 1 : a.left() - b.right() - 1;
      if (shared > std::min(a.height(), b.height()) / 2 && gap >= 0 && gap < kGap)
        out.push_back(name(drawn[i]) + " runs into " + name(drawn[j]) + " (" + std::to_string(gap) + " px apart)");
    }
    // A control of a group inside the group's border, below its title.
    if (auto* own = qobject_cast<QGroupBox*>(drawn[i].widget->parentWidget())) {
      const QRect inside(own->mapTo(top, own->contentsRect().topLeft()), own->contentsRect().size());
      const QRect& r = drawn[i].rect;
      if (r.top() < inside.top())
        out.push_back(name(drawn[i]) + " over the " + (own->title().isEmpty() ? "top" : "title") + " of its group " +
                      own->objectName().toStdString() + " (" + std::to_string(inside.top() - r.top()) + " px)");
      const int past = std::max({r.bottom() - inside.bottom(), r.right() - inside.right(), inside.left() - r.left()});
      if (past > 0)
        out.push_back(name(drawn[i]) + " cut by the border of its group " + own->objectName().toStdString() + " (" +
                      std::to_string(past) + " px)");
    }
    for (QGroupBox* g : groups) {
      const QRect box(g->mapTo(top, QPoint(0, 0)), g->size());
      if (!g->isAncestorOf(drawn[i].widget) && drawn[i].rect.intersects(box) && !box.contains(drawn[i].rect))
        out.push_back(name(drawn[i]) + " across the group " + g->objectName().toStdString());
    }
    // Under (or over) a control that takes input beside it: a bar, a box, a list.
    for (QWidget* c : inputs)
      if (c != drawn[i].widget && !c->isAncestorOf(drawn[i].widget) && !drawn[i].widget->isAncestorOf(c)) {
        const QRect box(c->mapTo(top, QPoint(0, 0)), c->size());
        if (drawn[i].rect.intersects(box))
          out.push_back(name(drawn[i]) + " under " + c->objectName().toStdString() + " (" +
                        std::to_string(drawn[i].rect.intersected(box).width()) + " px)");
      }
    // Past the edge of what holds it (a caption wholly outside is not shown).
    if (QWidget* holder = drawn[i].widget->parentWidget();
        holder != nullptr && holder != top && qobject_cast<QGroupBox*>(holder) == nullptr) {
      const QRect room(holder->mapTo(top, QPoint(0, 0)), holder->size());
      if (drawn[i].rect.intersects(room) && !room.contains(drawn[i].rect))
        out.push_back(name(drawn[i]) + " cut by the edge of " +
                      (holder->objectName().isEmpty() ? std::string("the window") : holder->objectName().toStdString()));
    }
  }
  return out;
}

// The captions of a window's controls that their controls cut: a label, a
// check box or option button (less its indicator), a command button (less its
// margins), a frame's title (less its corners) or the text a box shows (less
// its arrow) narrower than its text, or a wrapped label shorter than its lines.
inline std::vector<std::string> cutCaptions(QWidget* top) {
  std::vector<std::string> cut;
  const auto plain = [](QString t) { return t.remove('&'); };
  for (QWidget* q : top->findChildren<QWidget*>()) {
    if (!q->isVisibleTo(top)) continue;
    QString text;
    int room = q->width();
    bool fits = true;
    if (auto* l = qobject_cast<QLabel*>(q)) {
      text = l->text();
      if (l->wordWrap()) fits = l->heightForWidth(l->width()) <= l->height();
      else room = l->width();
    } else if (auto* b = qobject_cast<QAbstractButton*>(q)) {
      text = plain(b->text());
      const bool box = b->inherits("QCheckBox") || b->inherits("QRadioButton");
      room -= box ? b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b)
                  : 6;
    } else if (auto* g = qobject_cast<QGroupBox*>(q)) {
      text = g->title();
      room -= 12;
    } else if (auto* c = qobject_cast<QComboBox*>(q)) {
      // The text a box shows: typed in, within its line's margins of 2 px; picked, within its field.
      text = c->currentText();
      if (c->isEditable()) {
        room = c->lineEdit()->contentsRect().width() - 4;
      } else {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = false;
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
      }
    } else {
      continue;
    }
    if (text.isEmpty() || text.startsWith('<')) continue;
    const int needed = q->fontMetrics().horizontalAdvance(text);
    if (fits && !(qobject_cast<QLabel*>(q) && static_cast<QLabel*>(q)->wordWrap())) fits = needed <= room;
    if (!fits)
      cut.push_back(q->objectName().toStdString() + " \"" + text.toStdString() + "\" (" + std::to_string(needed) +
                    " px in " + std::to_string(room) + ")");
  }
  return cut;
}

// What the two checks above find in the windows of the front end that are
// shown now, each named after its window.
inline std::vector<std::string> captionFaultsOfShownWindows(const ui::qt::QtFrontEnd& fe) {
  std::vector<std::string> out;
  for (const ui::Window* w : ui::app().windows()) {
    QWidget* top = w->loaded() && w->visible() ? fe.widgetOf(*w) : nullptr;
    if (top == nullptr || !top->isVisible()) continue;
    for (std::vector<std::string> found : {cutCaptions(top), crossedCaptions(top)})
      for (std::string& f : found) out.push_back(w->name() + ": " + std::move(f));
  }
  return out;
}

// The quality asked of Qt for the pictures the tests leave in the build
// folder: Qt takes quality q as zlib's level (100 - q) * 9 / 91, here 1, the
// fastest that compresses. On these pictures of windows it writes files about
// as small as the default level does (5.1 against 4.9 MB for the 70 of a run)
// in half the CPU (0.8 against 1.6 s); the pixels are the same.
inline constexpr int kQuickPngQuality = 89;

// Saves a picture (QImage or QPixmap) of a test as the PNG file `file`.
template <class Picture>
inline void saveShot(const Picture& picture, const std::filesystem::path& file) {
  picture.save(QString::fromStdString(file.string()), "PNG", kQuickPngQuality);
}

// Saves the picture as `file`; with PELTRIX_UPDATE_DOCS=1 also as docs/<docsName>.png of the source tree.
inline void savePicture(const QImage& image, const std::filesystem::path& file, const std::string& docsName) {
  saveShot(image, file);
  const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
  if (docs && std::string(docs) == "1")
    image.save(QString::fromStdString((std::filesystem::path(PELTRIX_SOURCE_DIR) / "docs" / (docsName + ".png")).string()));
}

// The folders of a program set up under a folder of its own.
struct ProgramFolders {
  std::filesystem::path program;  // the parameter folders beside the executables
  std::filesystem::path laser;    // LA/: the laser results
  std::filesystem::path batch;    // batch/: for the generated batch (not made here)
};

// Makes `root` afresh: program/ with copies of CommonParameters/ and
// PersonalizedSetting/ (its Setting.txt naming the result folders LA/ and
// SOL/), and config/ as the settings folder (PELTRIX_CONFIG_DIR) holding the
// interface language `language` ("" leaves it unset, as on a fresh configuration).
inline ProgramFolders makeProgramFolders(const std::filesystem::path& root, const std::string& language = "English") {
  namespace fs = std::filesystem;
  fs::remove_all(root);
  const ProgramFolders f{root / "program", root / "LA", root / "batch"};
  fs::create_directories(f.program);
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, f.program / d, fs::copy_options::recursive);
  fs::create_directories(f.laser);
  fs::create_directories(root / "SOL");
  std::ofstream(f.program / "PersonalizedSetting" / "Setting.txt")
      << f.laser.string() << "\r\n" << (root / "SOL").string() << "\r\n";
  fs::create_directories(root / "config");
  ::setenv("PELTRIX_CONFIG_DIR", (root / "config").c_str(), 1);
  if (!language.empty()) ui::saveSetting("VetraApp", "Startup", "CEV", language);
  return f;
}

// The run state, the windows and the services of the program as at its start,
// the program started from `program`; the folder-setup program the start-up
// starts beside it is a program of its own, reported started.
inline void freshProgramState(const std::filesystem::path& program) {
  app::ForgetWorkbookFiles();
  app::ReleaseReopenedInstance();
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
}

// Peltrix's desktop on the display in DISPLAY, failures not shown in boxes
// (the tests answer the message boxes themselves); nullptr when the display
// was not taken for windows.
inline std::unique_ptr<ui::qt::Desktop> startDesktop() {
  static char name[] = "Peltrix";
  static char* argv[] = {name, nullptr};
  static int argc = 1;
  auto desktop = ui::qt::Desktop::start(argc, argv);
  if (desktop) desktop->frontEnd().setFailureBoxes(false);
  return desktop;
}

// The message boxes answered as the analyst ends a run: `save` (Yes or No)
// to saving the results, OK to every other box, whose prompt is noted in
// `unexpected`.
inline std::function<int(const ui::MessageBoxRequest&)> closeQuestionAnswered(int save,
                                                                             std::vector<std::string>& unexpected) {
  return [save, &unexpected](const ui::MessageBoxRequest& r) {
    if (r.prompt == "Do you want to save the results? ") return save;
    unexpected.push_back(r.prompt);
    return static_cast<int>(ui::MsgOK);
  };
}
inline std::function<int(const ui::MessageBoxRequest&)> saveOnYes(std::vector<std::string>& unexpected) {
  return closeQuestionAnswered(ui::MsgYes, unexpected);
}

// A test of the program with windows: an X server of its own (the test skips
// without Xvfb), the program folders made afresh under
// <temporary folder>/peltrix_<name>_<pid> and the program's state as at its
// start; the folders go with the test.
class DesktopTest : public ::testing::Test {
 protected:
  // `screen`: the X server's screen, as Xvfb takes it.
  explicit DesktopTest(std::string name, std::string screen = "1400x1000x24")
      : name_(std::move(name)), screen_(std::move(screen)) {}
  void SetUp() override {
    x_ = std::make_unique<Xvfb>(screen_);
    if (x_->display().empty()) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
    ASSERT_FALSE(x_->windowManagerFailed()) << "the window manager did not take the screen";
    x_->use();
    dir_ = std::filesystem::temp_directory_path() / ("peltrix_" + name_ + "_" + std::to_string(::getpid()));
    folders_ = makeProgramFolders(dir_);
    freshProgramState(folders_.program);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // The program folders and state made afresh, the interface language
  // `language` persisted ("" as on a fresh configuration, which starts in
  // Chinese); a batch made before is gone.
  void startOver(const std::string& language) {
    folders_ = makeProgramFolders(dir_, language);
    freshProgramState(folders_.program);
  }
  // The batch `o` asks for, generated in the batch folder.
  samplegen::Batch makeBatch(samplegen::Options o) const {
    o.outDir = folders_.batch;
    return samplegen::generateBatch(o);
  }
  bool hasWindowManager() const { return x_ && x_->hasWindowManager(); }

  std::filesystem::path dir_;
  ProgramFolders folders_;

 private:
  std::string name_, screen_;
  std::unique_ptr<Xvfb> x_;
};

// The main setting window's choices for a run of the generated batch.
struct RunChoices {
  const char* runOption;      // the option button of the kind of run ("LaserEleContent", "LaserIsoAge", ...)
  std::string isotopeSystem;  // picked in "IsoRatioN" ("" leaves it)
  std::string sampleType;     // picked in "SampleType" ("" leaves it)
  const char* qcControl;      // the box of the QC reference material ("ICPQCEle", "ICPQCIso")
  std::string qc;             // the QC reference material typed there
};

// The analyst's way to the signal selection window, through the model's
// windows: the program's windows and run services installed (and the test's
// own with `installOwn`), the start-up window's "Calculate raw data
// off-line", the main setting window with Agilent data, the choices, the
// batch's list LA25_List.xlsx in `batch`, and "Calibration + Correction".
// Returns whether the signal selection window is shown.
inline bool runToSignalWindow(const std::filesystem::path& batch, const RunChoices& c,
                              const std::function<void()>& installOwn = {}) {
  shell::InstallShellWindows();
  app::InstallRunServices();
  signalwindow::InstallSignalSelectionWindow();
  if (installOwn) installOwn();
  shell::WelcomeF().show();
  shell::WelcomeF().menu("CalRawData").choose();
  ui::Window& m = shell::PeltrixM();
  const auto pick = [&m](const char* control, const std::string& text) {
    auto& box = m.get<ui::ComboBox>(control);
    box.pick(box.findItem(text));
  };
  pick("DataForm", "Agilent");
  m.control(c.runOption).userClick();
  if (!c.isotopeSystem.empty()) pick("IsoRatioN", c.isotopeSystem);
  m.control("Dir1").userSet(batch.string());
  m.control("File1").userSet("LA25_List.xlsx");
  if (!c.sampleType.empty()) pick("SampleType", c.sampleType);
  m.control(c.qcControl).userSet(c.qc);
  m.control("DataCalibration").userClick();
  return signalwindow::ChooseIntegral().visible();
}

}  // namespace peltrix::testing
