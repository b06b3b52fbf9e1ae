// The desktop with its windows. A program loads the desktop module and starts
// it there (ui/desktop_session.h, desktop_module.cpp) only when it shows
// windows; the tests start it directly:
//
//   auto desktop = peltrix::ui::qt::Desktop::start(argc, argv);  // nullptr: headless
//   ... install the windows, show the first ...
//   if (desktop) desktop->exec();
//
// Desktop::start is headless (nullptr) where ui::desktopWanted says no windows
// are wanted: with --headless, with --script, when PELTRIX_HEADLESS is set, or
// when there is no display.
//
// With windows, the calculation workbook gets a window of its own: when a
// result window opens the run shows it (the visible sheets as tabs, open to
// typing), it is read again after every user action, and it closes before
// the workbook ends. When the program makes another sheet the active one,
// the window shows it after the action; a tab the analyst picks becomes the
// program's active sheet. The window bears the workbook's title: its file name
// once saved, the run's name before. The windows share the screen: the
// program's modeless windows shown beside the workbook stand at the screen's
// right edge, and the workbook window takes the room left of them, so none
// covers another (also on a 1366 x 768 screen). The windows it placed stay
// within the screen's available area: one moved partly out of it afterwards
// (by the window manager, placing a window once more when it frames it, late
// on a busy machine, or dragged there) comes back in once it stands still.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "ui/qt/qt_frontend.h"

class QApplication;
class QWidget;

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::ui::qt {

class WorkbookView;
class StillAfterMoving;

class Desktop {
 public:
  static std::unique_ptr<Desktop> start(int& argc, char** argv);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The event loop, until the last window is hidden or the program ends.
  void exec() { frontEnd_->exec(); }
  QtFrontEnd& frontEnd() { return *frontEnd_; }

  // The workbook window and its view (nullptr until the run first shows the
  // workbook).
  QWidget* workbookWindow() const { return workbookWindow_.get(); }
  WorkbookView* workbookView() const { return workbookView_; }

 private:
  Desktop(int& argc, char** argv);
  void showWorkbook(sheet::Workbook& book, const std::string& activeSheet);
  void closeWorkbook();
  void refreshWorkbookSoon();
  void updateWorkbookTitle();
  // Brings the sheet the program made active to the front, when it changed.
  void followActiveSheet();
  // The workbook window left, the program's modeless windows right of it, when
  // the windows shown have changed since the last arrangement.
  void arrangeWindows();
  void placeSideBySide(const std::vector<QWidget*>& beside);
  // Brings each window the desktop placed whose frame stands off the screen's
  // available area back into it.
  void holdOnScreen();

  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<QtFrontEnd> frontEnd_;
  std::unique_ptr<QWidget> workbookWindow_;
  WorkbookView* workbookView_ = nullptr;
  std::string programSheet_;  // the program's active sheet the window last followed
  bool refreshQueued_ = false;
  std::string arranged_;  // the windows shown when they were last arranged
  std::vector<QPointer<QWidget>> shownOrder_;  // the windows beside the workbook, in the order they were shown
  std::unique_ptr<StillAfterMoving> placedMoved_;  // the placed windows, standing still after moving
};

}  // namespace peltrix::ui::qt
