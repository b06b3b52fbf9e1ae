#include "common/talk.h"

#include <stdexcept>

#include "ui/failure.h"

namespace peltrix {

void Talk::stop(const std::string& text, MsgStyle style, const std::string& title, RunEnd how) {
  notice(text, style, title);
  end(how);
}

void Talk::end(RunEnd how) {
  finish(how);
  throw ui::ProgramEnd(1);
}

namespace {

class NoTalk final : public Talk {
 public:
  void notice(const std::string& text, MsgStyle, const std::string&) override { fail(text); }
  void inform(const std::string& text, const std::string&) override { fail(text); }
  void note(const std::string& text) override { fail(text); }
  int ask(const std::string& question, MsgStyle, const std::string&) override { fail(question); }

 protected:
  void finish(RunEnd) override { fail("the end of the run"); }

 private:
  [[noreturn]] static void fail(const std::string& what) {
    throw std::logic_error("a step was given no talk for: " + what);
  }
};

}  // namespace

Talk& noTalk() {
  static NoTalk none;
  return none;
}

}  // namespace peltrix
