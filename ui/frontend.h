// The front-end interface and the application object. The model calls the
// front end for every change; a front end renders (Qt) or records (headless).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/model.h"

namespace peltrix::ui {

// ---------------------------------------------------------------- message boxes

enum class MsgButtons : std::uint8_t {
  OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel, CancelTryContinue
};
enum class MsgIcon : std::uint8_t { None, Critical, Question, Exclamation, Information };

// Answers, numbered as the spreadsheet programs number them.
enum MsgAnswer : int {
  MsgOK = 1, MsgCancel = 2, MsgAbort = 3, MsgRetry = 4, MsgIgnore = 5, MsgYes = 6,
  MsgNo = 7, MsgTryAgain = 10, MsgContinue = 11
};

struct MessageBoxRequest {
  std::string prompt;
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  std::string title;
};

// The answers a box offers, in button order.
std::vector<int> answersOf(MsgButtons b);
// What closing the box (Esc, close box) answers: Cancel where the box has it,
// OK for a box with OK alone, 0 where the box cannot be closed (Yes/No,
// Abort/Retry/Ignore).
int closeAnswerOf(MsgButtons b);
std::string_view answerName(int answer);  // "Yes", "Try Again", ... ; "" when unknown
std::string_view buttonsName(MsgButtons b);

// The language the standard buttons of a box are labelled in on the screen
// (the program sets it with its interface language). Answers and scripts keep
// the English names above.
enum class ButtonLanguage : std::uint8_t { English, Chinese };
// The label of an answer's button: "Yes", "Cancel", ... or "是(&Y)", "取消", ...
// ("&" marks the access key); "" when unknown.
std::string_view answerCaption(int answer, ButtonLanguage language);
// Whether a text holds Chinese (CJK ideographs or full-width punctuation).
bool hasChineseText(std::string_view text);

// ---------------------------------------------------------------- front end

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void windowLoaded(Window&) {}
  virtual void windowUnloaded(Window&) {}
  virtual void windowChanged(Window&, Property) {}
  virtual void controlChanged(Control&, Property) {}
  virtual void menuChanged(MenuItem&, Property) {}
  // A modal window was shown: return when it is hidden or unloaded.
  virtual void runModal(Window& w) = 0;
  virtual int messageBox(const MessageBoxRequest& request) = 0;
  // The program ends after a failure: tell the user (once).
  virtual void reportFailure(std::string_view text) = 0;
  // Height of one printed line in the font, twips.
  virtual int lineHeight(const Font& f) const;
  // Height of the text wrapped at the width (twips) in the font, as a label
  // with word wrap shows it, twips. Headless: an estimate from the font size.
  virtual int textHeight(const Font& f, int widthTwips, std::string_view text) const;
};

// ---------------------------------------------------------------- progress line

// The one progress text of a run: each step replaces it, nothing clears it.
// Observers (the start-up window's label) hear every replacement; headless
// runs print it only when asked (setEcho).
class ProgressLine {
 public:
  using Observer = std::function<void(const std::string&)>;
  const std::string& text() const { return text_; }
  void set(std::string text);
  int subscribe(Observer o);
  void unsubscribe(int id);
  void setEcho(std::ostream* out) { echo_ = out; }
  void reset();

 private:
  std::string text_;
  std::vector<std::pair<int, Observer>> observers_;
  int nextId_ = 1;
  std::ostream* echo_ = nullptr;
};

class HeadlessFrontEnd;

// ---------------------------------------------------------------- application

// One per program: the windows by name, the front end, the trace of handlers,
// the progress line and the program's own title (the title of the few message
// boxes that do not carry MsgTitle).
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  FrontEnd& frontEnd() { return *frontEnd_; }
  // Installs another front end (not owned); nullptr returns to the built-in
  // headless one.
  void setFrontEnd(FrontEnd* f);
  HeadlessFrontEnd& headless() { return *headless_; }

  EventTrace& trace() { return trace_; }
  ProgressLine& progress() { return progress_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  // The interface language of the message boxes (English until set): their
  // standard buttons, and the program's message title of a box titled with it
  // in either language, whatever the language of the box's text.
  ButtonLanguage buttonLanguage() const { return buttonLanguage_; }
  void setButtonLanguage(ButtonLanguage l) { buttonLanguage_ = l; }
  // The program's message title in its two languages ("Information",
  // "提示信息").
  void setMessageTitles(std::string english, std::string chinese);
  // The title a box shows: the program's own title for an empty one, the
  // message title of the interface language for either message title, any
  // other as given.
  std::string boxTitle(std::string_view title) const;

  Window* findWindow(std::string_view name) const;
  Window& window(std::string_view name) const;  // ControlError when absent
  const std::vector<Window*>& windows() const { return windows_; }

  // The innermost modal window that is shown (user input goes only to it).
  Window* activeModal() const;
  // Whether the user can act on this window now (shown, not behind a modal one).
  bool acceptsInput(const Window& w) const;

  // Runs a handler: records it in the trace, counts the nesting, and fails
  // with "Out of stack space" when handlers nest deeper than the limit
  // instead of overflowing the stack.
  void dispatch(std::string traceName, const Handler& h);
  int handlerDepth() const { return depth_; }
  static constexpr int kMaxHandlerDepth = 400;

  // The action behind the script command "save" (the program's own save).
  void setSaveAction(std::function<void(const std::string&)> a) { saveAction_ = std::move(a); }
  const std::function<void(const std::string&)>& saveAction() const { return saveAction_; }
  // The action behind the script command "cell": typing a text into a cell of
  // the program's workbook window (sheet name, A1 address, the typed text).
  // It fails with std::exception when the window would not take the typing.
  using CellAction = std::function<void(const std::string& sheet, const std::string& cell, const std::string& text)>;
  void setCellAction(CellAction a) { cellAction_ = std::move(a); }
  const CellAction& cellAction() const { return cellAction_; }

  // A run given up before anything was calculated (RunWithdrawn), noted by the
  // window that takes the analyst back. A UI script line that fails right after
  // it, and a headless program whose script ends there, end as a stopped run
  // (exit code 1), not as a faulty script.
  void noteRunWithdrawn() { runWithdrawn_ = true; }
  bool takeRunWithdrawn() { return std::exchange(runWithdrawn_, false); }

  // For tests: back to the headless front end with an empty answer queue,
  // an empty trace, an empty progress line, no modal window, English buttons,
  // the program's own title and no run given up.
  void reset();

 private:
  friend class Window;
  void registerWindow(Window* w);
  void unregisterWindow(Window* w);
  void pushModal(Window* w) { modalStack_.push_back(w); }
  void popModal(Window* w);
  void bury(std::vector<std::unique_ptr<Control>> controls, std::vector<std::unique_ptr<MenuItem>> menus);

  std::unique_ptr<HeadlessFrontEnd> headless_;
  FrontEnd* frontEnd_;
  EventTrace trace_;
  ProgressLine progress_;
  static constexpr const char* kProgramTitle = "Peltrix";
  std::string title_ = kProgramTitle;
  ButtonLanguage buttonLanguage_ = ButtonLanguage::English;
  std::string englishMessageTitle_, chineseMessageTitle_;
  std::vector<Window*> windows_;
  std::vector<Window*> modalStack_;
  int depth_ = 0;
  // Controls of a window unloaded inside a handler live until the outermost
  // handler returns, so a handler may unload its own window.
  std::vector<std::unique_ptr<Control>> graveControls_;
  std::vector<std::unique_ptr<MenuItem>> graveMenus_;
  std::function<void(const std::string&)> saveAction_;
  CellAction cellAction_;
  bool runWithdrawn_ = false;
};

// The current application (one per process).
Application& app();

// Shows a message box through the current front end and returns the answer
// code. An empty title means the program's own title.
int msgBox(std::string_view prompt, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
           std::string_view title = {});

}  // namespace peltrix::ui
