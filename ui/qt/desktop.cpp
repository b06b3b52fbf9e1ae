#include "ui/qt/desktop.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "ui/desktop_session.h"
#include "ui/qt/workbook_view.h"
#include "ui/workbook_display.h"

namespace peltrix::ui::qt {

// Calls back once the windows it watches have stood still for a moment after
// moving or changing size: after the last of a run of moves (a window
// manager's, or the analyst's dragging a window), not in the middle of it.
class StillAfterMoving : public QObject {
 public:
  explicit StillAfterMoving(std::function<void()> then) {
    still_.setSingleShot(true);
    still_.setInterval(kStillMs);
    QObject::connect(&still_, &QTimer::timeout, this, std::move(then));
  }
  void watch(QWidget* top) { top->installEventFilter(this); }  // once, however often asked

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) still_.start();
    return QObject::eventFilter(watched, event);
  }

 private:
  // Longer than the pauses within a window manager's run of moves, short
  // enough that a window out of place is not seen for long.
  static constexpr int kStillMs = 200;
  QTimer still_;
};

std::unique_ptr<Desktop> Desktop::start(int& argc, char** argv) {
  if (!desktopWanted(argc, argv)) {
    // Companion programs started from here run headless too.
    ::setenv("PELTRIX_HEADLESS", "1", 1);
    return nullptr;
  }
  return std::unique_ptr<Desktop>(new Desktop(argc, argv));
}

Desktop::Desktop(int& argc, char** argv) {
  qapp_ = std::make_unique<QApplication>(argc, argv);
  // Qt sets the C library's locale from the environment (setlocale(LC_ALL, "")). Numbers
  // keep their point whatever the analyst's language: under a locale that writes decimals
  // with a comma the C library would read "0.5" in a formula, an .xlsx file or an
  // instrument's export as 0 and write 0.5 as "0,5".
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);  // the model decides when the program ends
  if (QStyle* s = QStyleFactory::create("Fusion")) QApplication::setStyle(s);
  frontEnd_ = std::make_unique<QtFrontEnd>(ui::app());
  ui::WorkbookDisplay& display = ui::workbookDisplay();
  display.show = [this](sheet::Workbook& book, const std::string& active) { showWorkbook(book, active); };
  display.close = [this] { closeWorkbook(); };
  frontEnd_->setAfterAction([this] { refreshWorkbookSoon(); });
  placedMoved_ = std::make_unique<StillAfterMoving>([this] { holdOnScreen(); });
}

Desktop::~Desktop() {
  placedMoved_.reset();
  ui::workbookDisplay() = {};
  workbookWindow_.reset();
  frontEnd_.reset();
  qapp_.reset();
}

void Desktop::showWorkbook(sheet::Workbook& book, const std::string& activeSheet) {
  if (!workbookWindow_) {
    workbookWindow_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(workbookWindow_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    workbookView_ = new WorkbookView(workbookWindow_.get());
    // A tab the analyst chooses becomes the program's active sheet.
    workbookView_->setSheetChosen([this](const std::string& name) {
      programSheet_ = name;
      if (workbookDisplay().sheetChosen) workbookDisplay().sheetChosen(name);
    });
    layout->addWidget(workbookView_);
    workbookWindow_->resize(1000, 640);
  }
  if (workbookView_->workbook() != &book) workbookView_->setWorkbook(&book);
  else workbookView_->refresh();
  if (!activeSheet.empty()) workbookView_->showSheet(activeSheet);
  programSheet_ = activeSheet;
  updateWorkbookTitle();
  // Behind the result window that made it visible.
  workbookWindow_->show();
  workbookWindow_->lower();
  arrangeWindows();
}

void Desktop::arrangeWindows() {
  if (!workbookWindow_ || !workbookWindow_->isVisible()) return;
  QScreen* screen = QApplication::primaryScreen();
  if (screen == nullptr) return;
  // The program's windows beside the workbook: shown, not modal, not the
  // start-up window the result windows hide; in the order they came on the
  // screen (the result window first); the windows gone since leave the list.
  std::erase_if(shownOrder_, [](const QPointer<QWidget>& top) { return top.isNull(); });
  for (ui::Window* w : ui::app().windows()) {
    QWidget* top = frontEnd_->widgetOf(*w);
    if (top != nullptr && top->isVisible() && !w->modal() &&
        std::find(shownOrder_.begin(), shownOrder_.end(), top) == shownOrder_.end())
      shownOrder_.emplace_back(top);
  }
  std::vector<QWidget*> beside;
  std::string shown;
  for (const QPointer<QWidget>& top : shownOrder_) {
    if (top == nullptr || !top->isVisible()) continue;
    beside.push_back(top);
    shown += std::to_string(reinterpret_cast<std::uintptr_t>(top.data())) + ";";
  }
  if (shown == arranged_) return;
  arranged_ = shown;
  placeSideBySide(beside);
  // Once more when the window manager has framed the windows (their title
  // bars and borders are known then, and it has placed them as it places new
  // windows), however long that takes on a busy machine: looked at every
  // tenth of a second, for up to half a minute.
  auto* wait = new QTimer(workbookWindow_.get());
  auto tries = std::make_shared<int>(0);
  QObject::connect(wait, &QTimer::timeout, wait, [this, wait, tries] {
    std::vector<QWidget*> again;
    bool framed = workbookWindow_->windowHandle() && workbookWindow_->windowHandle()->isExposed() &&
                  workbookWindow_->frameGeometry() != workbookWindow_->geometry();
    for (const QPointer<QWidget>& top : shownOrder_)
      if (top != nullptr && top->isVisible()) {
        again.push_back(top);
        framed = framed && top->windowHandle() && top->windowHandle()->isExposed() &&
                 top->frameGeometry() != top->geometry();
      }
    if (!framed && ++*tries < 300) return;
    placeSideBySide(again);
    wait->stop();
    wait->deleteLater();
  });
  wait->start(100);
}

namespace {

// The frame the window manager draws around a window once it has framed it.
QMargins frameMarginsOf(const QWidget* top) {
  const QRect outer = top->frameGeometry(), inner = top->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

bool framed(const QWidget* top) { return top->frameGeometry() != top->geometry(); }

// Where a frame's top left corner brings it within the room, moved no
// further than it must (its top left corner in the room where it is larger).
QPoint within(const QRect& frame, const QRect& room) {
  return {std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())),
          std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()))};
}

// The frame the window manager draws around the program's windows, as it
// drew it around one of them framed already, shown or hidden since (none
// before it has framed one, or without a window manager).
QMargins framesOfTheDesktop() {
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top->isWindow() && framed(top)) return frameMarginsOf(top);
  return {};
}

}  // namespace

void Desktop::placeSideBySide(const std::vector<QWidget*>& beside) {
  QScreen* screen = QApplication::primaryScreen();
  if (screen == nullptr || !workbookWindow_) return;
  const QRect room = screen->availableGeometry();
  // A window not framed yet is placed within the frame it is about to get:
  // its inside where the inside of that frame will stand (a window framed
  // already moves by its frame).
  const QMargins frames = framesOfTheDesktop();
  const auto frameOf = [&frames](const QWidget* top) {
    return framed(top) ? top->frameGeometry() : top->geometry().marginsAdded(frames);
  };
  const auto moveFrame = [&frames](QWidget* top, QPoint at) {
    top->move(framed(top) ? at : at + QPoint(frames.left(), frames.top()));
  };
  // The first window (the result window) at the right edge, at its height on
  // the screen; each further one (a settings window it opened) below the
  // last where there is room, else in a column of its own left of the
  // column, never over another.
  int columnRight = room.right() + 1;  // the right edge of the column being filled
  int columnLeft = columnRight;        // the left edge of the windows right of the workbook
  int y = room.top();
  bool first = true;
  for (QWidget* top : beside) {
    const QRect frame = frameOf(top);
    if (first) {
      y = within(frame, room).y();
      first = false;
    } else if (y + frame.height() > room.bottom() + 1) {
      columnRight = columnLeft;
      y = room.top();
    }
    const int left = std::max(room.left(), columnRight - frame.width());
    moveFrame(top, {left, y});
    columnLeft = std::min(columnLeft, left);
    y += frame.height();
  }
  const int right = room.right() + 1 - columnLeft;  // the room the windows beside it take
  // The workbook window takes the room left of them, its frame included.
  const QMargins frame = framed(workbookWindow_.get()) ? frameMarginsOf(workbookWindow_.get()) : frames;
  const int frameW = frame.left() + frame.right(), frameH = frame.top() + frame.bottom();
  const int width = std::max(320, room.width() - right - frameW - 2);
  moveFrame(workbookWindow_.get(), room.topLeft());
  workbookWindow_->resize(width, std::max(240, room.height() - frameH));
  // A window whose frame stands off the screen's top (placed before it was
  // framed) comes down into the screen.
  for (QWidget* top : beside)
    if (top->frameGeometry().top() < room.top()) top->move(top->frameGeometry().left(), room.top());
  // And stays on the screen: a window manager that frames a window placed
  // before may put it back where it was made, and tell so late on a busy
  // machine (the desktop's move looked done by then, and is not made again).
  placedMoved_->watch(workbookWindow_.get());
  for (QWidget* top : beside) placedMoved_->watch(top);
}

void Desktop::holdOnScreen() {
  QScreen* screen = QApplication::primaryScreen();
  if (screen == nullptr || !workbookWindow_) return;
  const QRect room = screen->availableGeometry();
  std::vector<QWidget*> placed = {workbookWindow_.get()};
  for (const QPointer<QWidget>& top : shownOrder_)
    if (top != nullptr) placed.push_back(top);
  // A window not framed yet is judged once it is (the frame it gets moves it).
  for (QWidget* top : placed)
    if (top->isVisible() && framed(top) && !room.contains(top->frameGeometry()))
      top->move(within(top->frameGeometry(), room));
}

void Desktop::closeWorkbook() {
  if (!workbookWindow_) return;
  workbookWindow_->hide();
  workbookView_->setWorkbook(nullptr);
}

void Desktop::refreshWorkbookSoon() {
  // Once per pass of the event loop, however many actions ran in it.
  if (refreshQueued_ || !workbookWindow_ || !workbookWindow_->isVisible()) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, workbookWindow_.get(), [this] {
    refreshQueued_ = false;
    if (workbookView_->workbook() != nullptr) {
      workbookView_->refresh();
      followActiveSheet();
      updateWorkbookTitle();  // saved: the file's name
      arrangeWindows();
    }
  });
}

void Desktop::followActiveSheet() {
  const WorkbookDisplay& display = workbookDisplay();
  if (!display.activeSheet) return;
  const std::string name = display.activeSheet();
  if (name == programSheet_) return;  // the analyst's own tab stays in front
  programSheet_ = name;
  if (!name.empty()) workbookView_->showSheet(name);  // a hidden sheet leaves the window as it is
}

void Desktop::updateWorkbookTitle() {
  sheet::Workbook* book = workbookView_ ? workbookView_->workbook() : nullptr;
  if (book == nullptr) return;
  const WorkbookDisplay& display = workbookDisplay();
  const std::string title = display.title ? display.title(*book) : book->name();
  workbookWindow_->setWindowTitle(QString::fromStdString(title.empty() ? book->name() : title));
}

}  // namespace peltrix::ui::qt
