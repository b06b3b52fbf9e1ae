/*
 * Provides one Talk for the whole program. Its notices and questions go to message boxes, its
 * informs go to ui::notify, and its notes go to the headless frontend. finish ends the run in the
 * way each RunEnd asks.
 */
#include "frame/run_talk.h"

#include "frame/workbook_frame.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/notice.h"
#include "ui/program.h"

namespace peltrix::frame {

namespace {

class RunTalk final : public Talk {
 public:
  void notice(const std::string& text, MsgStyle style, const std::string& title) override {
    showMessage(text, style, title);
  }
  int ask(const std::string& question, MsgStyle style, const std::string& title) override {
    return showMessage(question, style, title);
  }
  void inform(const std::string& text, const std::string& title) override { ui::notify(text, title); }
  void note(const std::string& text) override { ui::app().headless().note(text); }

 protected:
  void finish(RunEnd how) override {
    switch (how) {
      case RunEnd::Withdrawn:
        // The throw leaves before endProgram, so a withdrawn run keeps the program running.
        throw ui::RunWithdrawn();
      case RunEnd::QuitSpreadsheet:
        QuitSpreadsheet();
        break;
      case RunEnd::Program:
        break;
    }
    ui::endProgram(1);
  }
};

}  // namespace

// The talk is built on the first call and shared by every caller after that.
Talk& runTalk() {
  static RunTalk talk;
  return talk;
}

}  // namespace peltrix::frame
