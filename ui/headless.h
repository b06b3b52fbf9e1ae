// The headless front end: no screen. Message boxes take their answers from a
// queue that a test or a script fills and are all recorded; a modal window is
// driven by a modal driver (the script runner installs one); failures that end
// the program go to stderr.
#pragma once

#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frontend.h"

namespace peltrix::ui {

// A message box for which no answer was queued, or whose text or buttons do
// not fit the queued answer.
class UnexpectedMessageBox : public HarnessError {
 public:
  using HarnessError::HarnessError;
};

struct QueuedAnswer {
  int answer = MsgOK;                   // an answer code, or kCloseBox
  std::optional<std::string> expected;  // the prompt the box must show, when given
  std::string origin;                   // "script.txt:12" for messages
};

// A standing answer: every later box whose text contains `part` and that
// offers the answer takes it (script line `default Yes "text"`).
struct StandingAnswer {
  int answer = MsgOK;
  std::string part;
};

struct ShownMessageBox {
  MessageBoxRequest request;
  int answer = 0;  // 0 when the box failed (nothing fitting was queued)
};

class HeadlessFrontEnd : public FrontEnd {
 public:
  static constexpr int kCloseBox = -1;  // answer by closing the box

  void queueAnswer(int answer, std::optional<std::string> expectedPrompt = std::nullopt,
                   std::string origin = {});
  std::size_t pendingAnswers() const { return queue_.size(); }
  const std::deque<QueuedAnswer>& queue() const { return queue_; }
  const std::vector<ShownMessageBox>& shown() const { return shown_; }

  // Unattended runs: boxes that no queued answer names by their text are
  // answered here, each written to the failure stream (stderr) on a line of its
  // own: a box whose text contains that of a standing answer takes its answer
  // ("answered Yes: <text>"), and with notices passing a box that offers OK
  // alone is answered OK ("notice: <text>"). Every other box goes by the queue
  // as before, so a script without these stays as strict as ever.
  void addStandingAnswer(StandingAnswer a) { standing_.push_back(std::move(a)); }
  void setPassNotices(bool pass) { passNotices_ = pass; }
  bool passNotices() const { return passNotices_; }
  // A note of an unattended run (notices passing), which asks for nothing and
  // shows no box: written to the failure stream as "note: <text>", beside the
  // notices; nothing otherwise.
  void note(std::string_view text);

  void setModalDriver(std::function<void(Window&)> d) { modalDriver_ = std::move(d); }
  const std::function<void(Window&)>& modalDriver() const { return modalDriver_; }
  void setFailureStream(std::ostream* s) { failureStream_ = s; }
  const std::vector<std::string>& failures() const { return failures_; }

  // Empties the queue, the standing answers, the record and the failures;
  // removes the modal driver and the failure stream; notices no longer pass.
  void clear();

  void runModal(Window& w) override;
  int messageBox(const MessageBoxRequest& request) override;
  void reportFailure(std::string_view text) override;

 private:
  // The box answered without the queue (a standing answer or a passing
  // notice), written to the failure stream; 0 when the queue is to answer it.
  int answerUnattended(const MessageBoxRequest& request);

  std::deque<QueuedAnswer> queue_;
  std::vector<StandingAnswer> standing_;
  bool passNotices_ = false;
  std::vector<ShownMessageBox> shown_;
  std::function<void(Window&)> modalDriver_;
  std::ostream* failureStream_ = nullptr;  // nullptr: stderr
  std::vector<std::string> failures_;
};

}  // namespace peltrix::ui
