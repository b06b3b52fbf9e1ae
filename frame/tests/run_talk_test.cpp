// The run's talk: its messages and questions are the window layer's message
// boxes, and each end of a run ends as the drivers expect it (the program with
// exit code 1, the spreadsheet quit first where asked, a withdrawn run).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/run_state.h"
#include "common/services.h"
#include "common/talk.h"
#include "frame/run_talk.h"
#include "frame/workbook_frame.h"
#include "ui/failure.h"

namespace peltrix::frame {
namespace {

TEST(RunTalk, MessagesAndQuestionsAreTheMessageBoxesInTheirOrder) {
  services().message = [](const std::string& prompt, MsgStyle, const std::string&) {
    return prompt == "Go on?" ? kAnswerNo : kAnswerOK;
  };
  Talk& talk = runTalk();
  talk.notice("First.", MsgStyle::OKWarning, "Title A");
  EXPECT_FALSE(talk.yes("Go on?", "Title B"));
  EXPECT_EQ(talk.ask("Really?", MsgStyle::OKCancelQuestion, "Title C"), kAnswerOK);
  const auto& shown = services().shownMessages;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].prompt, "First.");
  EXPECT_EQ(shown[0].style, MsgStyle::OKWarning);
  EXPECT_EQ(shown[0].title, "Title A");
  EXPECT_EQ(shown[1].prompt, "Go on?");
  EXPECT_EQ(shown[1].style, MsgStyle::YesNoQuestion);
  EXPECT_EQ(shown[1].title, "Title B");
  EXPECT_EQ(shown[2].style, MsgStyle::OKCancelQuestion);
}

TEST(RunTalk, EachEndOfTheRun) {
  // The message comes first; then the program ends with exit code 1, the
  // calculation's spreadsheet quit only where the step asked for it.
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit);
    services().shownMessages.clear();
    CreateWorkbook();
    ASSERT_NE(run().ExcelBook, nullptr);
    try {
      runTalk().stop("Stopped.", MsgStyle::OK, "T", quit ? RunEnd::QuitSpreadsheet : RunEnd::Program);
      ADD_FAILURE() << "the run went on";
    } catch (const ui::ProgramEnd& e) {
      EXPECT_EQ(e.code(), 1);
    }
    ASSERT_EQ(services().shownMessages.size(), 1u);
    EXPECT_EQ(services().shownMessages[0].prompt, "Stopped.");
    EXPECT_EQ(run().ExcelBook == nullptr, quit);
    QuitSpreadsheet();
  }
  EXPECT_THROW(runTalk().end(RunEnd::Withdrawn), ui::RunWithdrawn);
}

// A step given no talk fails as a programming error, naming what it wanted to say.
TEST(RunTalk, NoTalkIsAProgrammingError) {
  try {
    noTalk().notice("The text.", MsgStyle::OK, "T");
    ADD_FAILURE() << "no failure";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("The text."), std::string::npos);
  }
  EXPECT_THROW(noTalk().end(), std::logic_error);
}

}  // namespace
}  // namespace peltrix::frame
