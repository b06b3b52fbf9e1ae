// A talk of a test's own (common/talk.h): it keeps what a step said and asked,
// answers each question with the next answer given (then `otherwise`), and
// ends the run by throwing Stopped with how the step ended it: a step runs
// without windows, message boxes or the program's end behind it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/talk.h"

namespace peltrix::testing {

class ScriptedTalk final : public Talk {
 public:
  struct Said {
    std::string text;
    MsgStyle style = MsgStyle::OK;
    std::string title;
    bool question = false;
    bool inform = false;  // a word that asks for nothing (Talk::inform)
    bool note = false;    // a note of the run (Talk::note)
  };
  // The end of the run, thrown in place of the program's end.
  struct Stopped {
    RunEnd how;
  };

  explicit ScriptedTalk(std::deque<int> answers = {}, int otherwise = kAnswerOK)
      : answers_(std::move(answers)), otherwise_(otherwise) {}

  void notice(const std::string& text, MsgStyle style, const std::string& title) override {
    said.push_back({text, style, title, false});
  }
  void inform(const std::string& text, const std::string& title) override {
    said.push_back({text, MsgStyle::OK, title, false, true});
  }
  void note(const std::string& text) override { said.push_back({text, MsgStyle::OK, "", false, false, true}); }
  int ask(const std::string& question, MsgStyle style, const std::string& title) override {
    said.push_back({question, style, title, true});
    if (answers_.empty()) return otherwise_;
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // The texts said and asked, in their order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Said& s : said) out.push_back(s.text);
    return out;
  }

  std::vector<Said> said;

 protected:
  void finish(RunEnd how) override { throw Stopped{how}; }

 private:
  std::deque<int> answers_;
  int otherwise_;
};

}  // namespace peltrix::testing
