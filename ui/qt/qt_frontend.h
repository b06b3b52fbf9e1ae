// The desktop front end: every window of the model becomes a top-level widget
// and every control one widget, placed by its twips geometry (15 twips a
// pixel). The model stays the one truth: a user action on a widget goes to the
// control's user action (which raises the handler once), and every change the
// model reports is copied onto the widget with its signals blocked, so a change
// made by code never comes back as a second user action.
//
// A handler that fails, or that ends the program, must not unwind through the
// toolkit: the failure is kept, every event loop ends, and exec() (or the
// modal window's loop) throws it again where the program can handle it.
#pragma once

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/frontend.h"

class QAction;
class QColor;
class QComboBox;
class QEventLoop;
class QFont;
class QMessageBox;
class QWidget;

namespace peltrix::ui::qt {

// Twips to pixels at 96 dots per inch, rounded.
int twipsToPixels(int twips);
QColor toQColor(const Color& c);
QFont toQFont(const Font& f);

struct WindowView;

class QtFrontEnd : public FrontEnd {
 public:
  // Needs a QApplication. Installs itself as the application's front end;
  // the destructor returns the application to the headless front end.
  explicit QtFrontEnd(Application& app);
  ~QtFrontEnd() override;
  QtFrontEnd(const QtFrontEnd&) = delete;
  QtFrontEnd& operator=(const QtFrontEnd&) = delete;

  void windowLoaded(Window& w) override;
  void windowUnloaded(Window& w) override;
  void windowChanged(Window& w, Property p) override;
  void controlChanged(Control& c, Property p) override;
  void menuChanged(MenuItem& m, Property p) override;
  void runModal(Window& w) override;
  int messageBox(const MessageBoxRequest& request) override;
  void reportFailure(std::string_view text) override;
  // The desktop's notices (ui/notice.h): a notice that asks nothing stands in
  // a box of its own that needs no answer, until a message box comes (the
  // notices still open then go into that box, above its text: one box at a
  // time) or the program ends (a notice still open then waits for its OK).
  void showNotice(std::string_view text, std::string_view title, bool ending);
  int lineHeight(const Font& f) const override;
  int textHeight(const Font& f, int widthTwips, std::string_view text) const override;

  // Runs the event loop while a window is shown. Returns when the last window
  // is hidden; a failure or the end of the program raised by a handler is
  // thrown again here.
  void exec();

  // Runs a user action (a widget's signal): a failure ends the event loops
  // and is kept for exec() or the open modal window.
  void act(const std::function<void()>& action);

  // The widgets of the model (nullptr while not loaded), for tests and the
  // screenshots: the window's top-level widget, a control's widget, a menu
  // item's action.
  QWidget* widgetOf(const Window& w) const;
  QWidget* widgetOf(const Control& c) const;
  QAction* actionOf(const MenuItem& m) const;

  // Message boxes and failure reports ask this function instead of showing a
  // box when it is set (automation); it returns the answer code.
  void setMessageBoxHandler(std::function<int(const MessageBoxRequest&)> h) { boxHandler_ = std::move(h); }
  // Failure reports are written to stderr; with boxes on (the default) they
  // are also shown in a box.
  void setFailureBoxes(bool on) { failureBoxes_ = on; }
  // Called after every user action that completed (the workbook window reads
  // the sheets again after the handlers changed them).
  void setAfterAction(std::function<void()> f) { afterAction_ = std::move(f); }

 private:
  WindowView* view(const Window& w) const;
  void buildControl(WindowView& v, Control& c);
  QWidget* createWidget(Control& c, QWidget* parent);
  void syncControl(WindowView& v, Control& c, QWidget* widget, Property p);
  void syncContent(Control& c, QWidget* widget, Property p);
  void syncComboBox(ComboBox& cb, QComboBox* box);
  void buildMenuBar(WindowView& v);
  void syncMenu(WindowView& v, MenuItem& m);
  void syncWindow(WindowView& v, Property p);
  void quitLoops();
  // The texts of the notices still open, one a line, their boxes closed.
  QString takeNotices();
  // A box's text `shown` under the texts of the notices still open (their
  // boxes closed): one box at a time.
  QString afterNotices(const QString& shown);
  bool anyWindowShown() const;

  Application& app_;
  std::map<const Window*, std::unique_ptr<WindowView>> views_;
  struct ModalLoop {
    Window* window;
    QEventLoop* loop;
  };
  std::vector<ModalLoop> modalLoops_;
  QEventLoop* mainLoop_ = nullptr;
  std::exception_ptr pending_;
  std::function<int(const MessageBoxRequest&)> boxHandler_;
  bool failureBoxes_ = true;
  std::function<void()> afterAction_;
  std::vector<QPointer<QMessageBox>> notices_;
};

}  // namespace peltrix::ui::qt
