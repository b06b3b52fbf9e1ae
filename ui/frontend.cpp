/*
 * Implements the message-box tables, text measuring, the Application singleton and the headless
 * front end. msgBox resolves the title through Application::boxTitle and hands the request to the
 * current front end. In headless runs, HeadlessFrontEnd::messageBox first tries answerUnattended,
 * then takes the next queued answer, checking its expected text and that the buttons offer it.
 * Application tracks registered windows, a modal stack and how deeply handlers are nested.
 * Controls buried during a handler are kept until the outermost handler returns. ProgressLine
 * holds the current progress text and tells its subscribers.
 */
#include "ui/frontend.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "ui/headless.h"

namespace peltrix::ui {

// ---------------------------------------------------------------- message boxes

std::vector<int> answersOf(MsgButtons b) {
  // Answers come in the order the buttons appear. Headless messageBox checks a requested answer
  // against this list, and answerUnattended uses a standing answer only if it is in the list.
  switch (b) {
    case MsgButtons::OK: return {MsgOK};
    case MsgButtons::OKCancel: return {MsgOK, MsgCancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAbort, MsgRetry, MsgIgnore};
    case MsgButtons::YesNoCancel: return {MsgYes, MsgNo, MsgCancel};
    case MsgButtons::YesNo: return {MsgYes, MsgNo};
    case MsgButtons::RetryCancel: return {MsgRetry, MsgCancel};
    case MsgButtons::CancelTryContinue: return {MsgCancel, MsgTryAgain, MsgContinue};
  }
  // Reached only for a value outside the enumerators; an empty list makes any answer rejected.
  return {};
}

// The answer a box gives when closed without a button (kCloseBox in the headless queue): OK for a
// lone OK box, Cancel where Cancel is offered, and 0 where neither is offered, which messageBox
// turns into an UnexpectedMessageBox.
int closeAnswerOf(MsgButtons b) {
  switch (b) {
    case MsgButtons::OK: return MsgOK;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
    case MsgButtons::CancelTryContinue: return MsgCancel;
    case MsgButtons::AbortRetryIgnore:
    case MsgButtons::YesNo: return 0;
  }
  return 0;
}

// A number that is no answer gives an empty view; messageBox then prints the number itself.
std::string_view answerName(int a) {
  switch (a) {
    case MsgOK: return "OK";
    case MsgCancel: return "Cancel";
    case MsgAbort: return "Abort";
    case MsgRetry: return "Retry";
    case MsgIgnore: return "Ignore";
    case MsgYes: return "Yes";
    case MsgNo: return "No";
    case MsgTryAgain: return "Try Again";
    case MsgContinue: return "Continue";
    default: return "";
  }
}

// In these captions, the letter after "&" marks the keyboard accelerator, as in Qt and Windows
// button captions.
std::string_view answerCaption(int a, ButtonLanguage language) {
  if (language == ButtonLanguage::English) return answerName(a);
  switch (a) {
    case MsgOK: return "确定";
    case MsgCancel: return "取消";
    case MsgAbort: return "中止(&A)";
    case MsgRetry: return "重试(&R)";
    case MsgIgnore: return "忽略(&I)";
    case MsgYes: return "是(&Y)";
    case MsgNo: return "否(&N)";
    case MsgTryAgain: return "重试(&T)";
    case MsgContinue: return "继续(&C)";
    default: return "";
  }
}

std::string_view buttonsName(MsgButtons b) {
  switch (b) {
    case MsgButtons::OK: return "OK";
    case MsgButtons::OKCancel: return "OK/Cancel";
    case MsgButtons::AbortRetryIgnore: return "Abort/Retry/Ignore";
    case MsgButtons::YesNoCancel: return "Yes/No/Cancel";
    case MsgButtons::YesNo: return "Yes/No";
    case MsgButtons::RetryCancel: return "Retry/Cancel";
    case MsgButtons::CancelTryContinue: return "Cancel/Try Again/Continue";
  }
  return "";
}

// Example: if kTwipsPerPoint is 20, a 10-point font gives lround(10 × 20 × 1.15) = 230 twips.
int FrontEnd::lineHeight(const Font& f) const {
  // A line is about 1.15 times the font size; the Qt front end measures.
  return static_cast<int>(std::lround(f.size * kTwipsPerPoint * 1.15));
}

// An estimate only; a font size of 0 or less falls back to 8 points.
int FrontEnd::textHeight(const Font& f, int widthTwips, std::string_view text) const {
  // Half the font size a Latin character, the whole size a wide (CJK) one.
  const double size = (f.size > 0 ? f.size : 8.0) * kTwipsPerPoint;
  double width = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++lines;
      continue;
    }
    // Continuation bytes are skipped, so each character is counted once, by its lead byte. A lead
    // byte of 0xE0 or more (three- and four-byte characters) counts the full size; ASCII and
    // two-byte characters count half.
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    width += c >= 0xE0 ? size : size * 0.5;
  }
  // The width is summed over the whole text and not reset at a newline. Example: 8 ASCII
  // characters at size S give width 4S; with widthTwips = 3S, one line is added to the one
  // counted, 2 in all. A widthTwips of 0 or less counts only the newlines.
  if (widthTwips > 0) lines += static_cast<int>(width / widthTwips);
  return lines * lineHeight(f);
}

// The ranges are the Unicode CJK Symbols and Punctuation block, the span from CJK Extension A to
// the end of the Unified Ideographs, and the Halfwidth and Fullwidth Forms.
bool hasChineseText(std::string_view text) {
  // Every character meant here takes three bytes in UTF-8 (1110xxxx 10xxxxxx 10xxxxxx).
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xF0) != 0xE0) continue;
    // The loop bound keeps text[i + 2] inside the text. Example: U+4E2D is the bytes E4 B8 AD,
    // giving (0x4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D, which lies inside 0x3400–0x9FFF.
    const char32_t cp = (static_cast<char32_t>(b & 0x0F) << 12) |
                        (static_cast<char32_t>(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                        (static_cast<char32_t>(static_cast<unsigned char>(text[i + 2]) & 0x3F));
    if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
      return true;
  }
  return false;
}

void Application::setMessageTitles(std::string english, std::string chinese) {
  englishMessageTitle_ = std::move(english);
  chineseMessageTitle_ = std::move(chinese);
}

// An empty title gives the program's title. A title equal to either stored message title is
// swapped for the one in the current button language, so callers may pass either; this happens
// only after setMessageTitles has set a non-empty English title.
std::string Application::boxTitle(std::string_view title) const {
  if (title.empty()) return title_;
  if (!englishMessageTitle_.empty() && (title == englishMessageTitle_ || title == chineseMessageTitle_))
    return buttonLanguage_ == ButtonLanguage::Chinese ? chineseMessageTitle_ : englishMessageTitle_;
  return std::string(title);
}

// In headless runs the answer comes from HeadlessFrontEnd::messageBox, which throws
// UnexpectedMessageBox when nothing answers the box.
int msgBox(std::string_view prompt, MsgButtons buttons, MsgIcon icon, std::string_view title) {
  Application& a = app();
  MessageBoxRequest r{std::string(prompt), buttons, icon, a.boxTitle(title)};
  return a.frontEnd().messageBox(r);
}

// ---------------------------------------------------------------- progress line

void ProgressLine::set(std::string text) {
  text_ = std::move(text);
  if (echo_) *echo_ << text_ << '\n' << std::flush;
  auto copy = observers_;  // an observer may unsubscribe
  // An observer added during this loop is first called on the next set.
  for (auto& [id, o] : copy) o(text_);
}
// Ids only grow, so no later observer reuses an id; unsubscribing an unknown id does nothing.
int ProgressLine::subscribe(Observer o) {
  observers_.emplace_back(nextId_, std::move(o));
  return nextId_++;
}
void ProgressLine::unsubscribe(int id) {
  std::erase_if(observers_, [id](const auto& p) { return p.first == id; });
}
// Drops the observers and the echo stream as well as the text.
void ProgressLine::reset() {
  text_.clear();
  observers_.clear();
  echo_ = nullptr;
}

// ---------------------------------------------------------------- application

Application::Application() : headless_(std::make_unique<HeadlessFrontEnd>()), frontEnd_(headless_.get()) {}
Application::~Application() = default;

// A null front end restores the owned headless one, so frontEnd_ never stays null.
void Application::setFrontEnd(FrontEnd* f) { frontEnd_ = f ? f : headless_.get(); }

Window* Application::findWindow(std::string_view name) const {
  for (Window* w : windows_)
    if (w->name() == name) return w;
  return nullptr;
}
// Unlike findWindow, a missing window here is a ControlError.
Window& Application::window(std::string_view name) const {
  if (Window* w = findWindow(name)) return *w;
  throw ControlError("no window " + std::string(name));
}

void Application::registerWindow(Window* w) {
  // A duplicate name throws NoSuchControl, which the guard in failure.cpp treats as a programming
  // error and never swallows.
  if (findWindow(w->name())) throw NoSuchControl("a window named " + w->name() + " exists already");
  windows_.push_back(w);
}
void Application::unregisterWindow(Window* w) { std::erase(windows_, w); }
void Application::popModal(Window* w) { std::erase(modalStack_, w); }

// Hidden windows are skipped, not removed; only popModal removes them.
Window* Application::activeModal() const {
  for (auto it = modalStack_.rbegin(); it != modalStack_.rend(); ++it)
    if ((*it)->visible()) return *it;
  return nullptr;
}

// While a visible modal window is open, only that window accepts input; the windows beneath it get
// false until it is hidden or popped.
bool Application::acceptsInput(const Window& w) const {
  if (!w.loaded() || !w.visible()) return false;
  Window* m = activeModal();
  return !m || m == &w;
}

// While any handler runs, removed controls and menu items are kept until the outermost handler
// returns, so nothing a running handler may still use is freed under it. With no handler running,
// the by-value vectors free them on return.
void Application::bury(std::vector<std::unique_ptr<Control>> controls, std::vector<std::unique_ptr<MenuItem>> menus) {
  if (depth_ == 0) return;  // no handler runs: free them now
  for (auto& c : controls) graveControls_.push_back(std::move(c));
  for (auto& m : menus) graveMenus_.push_back(std::move(m));
}

void Application::dispatch(std::string traceName, const Handler& h) {
  // A handler nested too deep fails as a ControlError naming it, instead of running.
  if (depth_ >= kMaxHandlerDepth)
    throw ControlError("Out of stack space (handlers nested deeper than " + std::to_string(kMaxHandlerDepth) +
                       " at " + traceName + ")");
  trace_.record(std::move(traceName), depth_);
  // The destructor also runs when h throws, so depth_ always comes back down and the graves are
  // emptied when the outermost handler ends.
  struct Depth {
    Application& a;
    explicit Depth(Application& app) : a(app) { ++a.depth_; }
    ~Depth() {
      if (--a.depth_ == 0) {
        a.graveControls_.clear();
        a.graveMenus_.clear();
      }
    }
  } guard(*this);
  h();
}

// Windows stay registered. Headless answers, trace, progress, modal stack, actions, language and
// titles go back to their start values.
void Application::reset() {
  headless_->clear();
  frontEnd_ = headless_.get();
  trace_.clear();
  progress_.reset();
  modalStack_.clear();
  saveAction_ = nullptr;
  cellAction_ = nullptr;
  buttonLanguage_ = ButtonLanguage::English;
  englishMessageTitle_.clear();
  chineseMessageTitle_.clear();
  title_ = kProgramTitle;
  runWithdrawn_ = false;
}

Application& app() {
  static Application instance;
  return instance;
}

// ---------------------------------------------------------------- headless

void HeadlessFrontEnd::queueAnswer(int answer, std::optional<std::string> expected, std::string origin) {
  queue_.push_back({answer, std::move(expected), std::move(origin)});
}

// The modal driver is dropped as well, so a modal window shown after clear throws until a new
// driver is set.
void HeadlessFrontEnd::clear() {
  queue_.clear();
  standing_.clear();
  passNotices_ = false;
  shown_.clear();
  failures_.clear();
  modalDriver_ = nullptr;
  failureStream_ = nullptr;
}

// No event loop runs headless, so the driver must hide or unload the window before it returns.
void HeadlessFrontEnd::runModal(Window& w) {
  if (!modalDriver_)
    throw HarnessError("modal window " + w.name() + " shown with nothing to drive it");
  modalDriver_(w);
  if (w.loaded() && w.visible())
    throw HarnessError("modal window " + w.name() + " is still open when its driver returned");
}

int HeadlessFrontEnd::answerUnattended(const MessageBoxRequest& request) {
  // A queued answer that names this box's text keeps it.
  if (!queue_.empty() && queue_.front().expected == request.prompt) return 0;
  const auto offered = answersOf(request.buttons);
  int answer = 0;
  // Standing answers are tried in order; the first whose text is part of the prompt and whose
  // answer the buttons offer is taken. Example: a standing Yes for "overwrite" answers a Yes/No
  // box mentioning overwrite, but not an OK box.
  for (const StandingAnswer& a : standing_)
    if (request.prompt.find(a.part) != std::string::npos &&
        std::find(offered.begin(), offered.end(), a.answer) != offered.end()) {
      answer = a.answer;
      break;
    }
  // With passNotices_ set, a box offering only OK is answered OK and logged as a notice.
  const bool notice = answer == 0 && passNotices_ && request.buttons == MsgButtons::OK;
  if (notice) answer = MsgOK;
  if (answer == 0) return 0;
  // One line per box; the lines of a box of several lines follow indented.
  std::string text = request.prompt;
  // The search resumes three characters on, past the newline and the two inserted spaces; "a\nb"
  // becomes "a\n  b".
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3)) text.insert(at + 1, "  ");
  std::ostream& out = failureStream_ ? *failureStream_ : std::cerr;
  out << (notice ? std::string("notice") : "answered " + std::string(answerName(answer))) << ": " << text << '\n'
      << std::flush;
  return answer;
}

void HeadlessFrontEnd::note(std::string_view text) {
  if (!passNotices_) return;
  std::ostream& out = failureStream_ ? *failureStream_ : std::cerr;
  out << "note: " << text << '\n' << std::flush;
}

int HeadlessFrontEnd::messageBox(const MessageBoxRequest& request) {
  // Every box is recorded before it is answered, with answer 0 until one is found, so a box that
  // throws is still listed in shown_.
  shown_.push_back({request, 0});
  if (const int answer = answerUnattended(request)) {
    shown_.back().answer = answer;
    return answer;
  }
  std::string quoted = "\"" + request.prompt + "\"";
  if (queue_.empty())
    throw UnexpectedMessageBox("unexpected message box " + quoted + " (" + std::string(buttonsName(request.buttons)) +
                               ", title \"" + request.title + "\")");
  // The queued answer is consumed before it is checked, so a mismatch does not leave it for the
  // next box.
  QueuedAnswer q = queue_.front();
  queue_.pop_front();
  std::string from = q.origin.empty() ? std::string() : q.origin + ": ";
  // A queued answer without expected text answers any box.
  if (q.expected && *q.expected != request.prompt)
    throw UnexpectedMessageBox(from + "expected message box \"" + *q.expected + "\" but " + quoted + " was shown");
  int answer = q.answer;
  if (answer == kCloseBox) {
    answer = closeAnswerOf(request.buttons);
    if (answer == 0)
      throw UnexpectedMessageBox(from + "message box " + quoted + " (" + std::string(buttonsName(request.buttons)) +
                                 ") cannot be closed without an answer");
  }
  auto offered = answersOf(request.buttons);
  if (std::find(offered.begin(), offered.end(), answer) == offered.end())
    throw UnexpectedMessageBox(from + "message box " + quoted + " offers " +
                               std::string(buttonsName(request.buttons)) + ", not " +
                               std::string(answerName(answer).empty() ? std::to_string(answer) : answerName(answer)));
  shown_.back().answer = answer;
  return answer;
}

// Failures are kept and also written to failureStream_, or to std::cerr when none is set.
void HeadlessFrontEnd::reportFailure(std::string_view text) {
  failures_.emplace_back(text);
  std::ostream& out = failureStream_ ? *failureStream_ : std::cerr;
  out << text << '\n' << std::flush;
}

}  // namespace peltrix::ui
