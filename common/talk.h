// What a step says to the analyst, what it asks, and how it ends the run: the
// one way a step talks. A step's inputs carry a Talk (`talk`); its bridge puts
// the run's there (frame::runTalk(): the windows' message boxes and the end of
// the program), a test or another driver its own. No file of a step folder
// shows a message box or ends the program itself (scripts/check_layers.py).
//
// A step converts a message box to its talk one for one, with the same text,
// style and title, in the same place (the order of the messages stays):
//   showMessage(text, MsgStyle::OKWarning, in.messageTitle);
//   in.talk->notice(text, MsgStyle::OKWarning, in.messageTitle);
// A question: `in.talk->ask(...)` gives the answer, `in.talk->yes(question,
// title)` whether it was Yes. A message that ends the run:
// `in.talk->stop(text, style, title)`; the end alone (after a question):
// `in.talk->end()`. What asks for no answer at all (ui::notify, where a save
// went): `in.talk->inform(text, title)`. A finding the run keeps as a note of
// "Report" and the analyst need not act on: `in.talk->note(text)`.
#pragma once

#include <string>

#include "common/services.h"

namespace peltrix {

// How a step ends the run.
enum class RunEnd {
  Program,          // the program ends (exit code 1)
  QuitSpreadsheet,  // the calculation's spreadsheet is quit without saving, then the program ends
  Withdrawn,        // the run is given up before anything was calculated: the window it was started
                    // from takes the analyst back (ui::RunWithdrawn)
};

class Talk {
 public:
  virtual ~Talk() = default;

  // A message after which the step goes on (its answer, an OK, is not needed).
  virtual void notice(const std::string& text, MsgStyle style, const std::string& title) = 0;
  // A word that asks for nothing, not even an OK (where a save went): the
  // run's talk prints it, and a desktop shows it in a box that needs no answer.
  virtual void inform(const std::string& text, const std::string& title) = 0;
  // A note of the run (the step keeps it in the notes of "Report"), told where
  // it costs nothing: an unattended run writes it beside its notices, a desktop
  // shows no box. A talk with nowhere to tell it lets it pass.
  virtual void note(const std::string& text) { static_cast<void>(text); }
  // A question: the answer (kAnswerYes, kAnswerNo, kAnswerOK, kAnswerCancel).
  virtual int ask(const std::string& question, MsgStyle style, const std::string& title) = 0;
  // Whether the Yes/No question (a question icon) is answered Yes.
  bool yes(const std::string& question, const std::string& title) {
    return ask(question, MsgStyle::YesNoQuestion, title) == kAnswerYes;
  }

  // The message, then the end of the run.
  [[noreturn]] void stop(const std::string& text, MsgStyle style, const std::string& title,
                         RunEnd how = RunEnd::Program);
  // The end of the run.
  [[noreturn]] void end(RunEnd how = RunEnd::Program);

 protected:
  // Ends the run as `how` says, by throwing (the end of the program, a
  // withdrawn run, a test's own stop). Should it return, the program ends.
  virtual void finish(RunEnd how) = 0;
};

// The talk of a step given none: any use of it is a programming error
// (std::logic_error naming what the step wanted to say).
Talk& noTalk();

}  // namespace peltrix
