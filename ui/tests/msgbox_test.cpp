// Message boxes answered from the headless queue; failures and the end of the
// program; the progress line.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/program.h"

using namespace peltrix::ui;

namespace {
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app().reset();
    app().headless().setFailureStream(&err);
  }
  void TearDown() override { app().reset(); }
  HeadlessFrontEnd& h() { return app().headless(); }
  std::ostringstream err;
};
}  // namespace

TEST_F(MsgBoxTest, AnswersComeFromTheQueueWithSpreadsheetCodes) {
  struct Case {
    MsgButtons buttons;
    int queued;
    int expected;
  };
  const Case cases[] = {
      {MsgButtons::OK, MsgOK, 1},
      {MsgButtons::OKCancel, MsgCancel, 2},
      {MsgButtons::AbortRetryIgnore, MsgAbort, 3},
      {MsgButtons::AbortRetryIgnore, MsgRetry, 4},
      {MsgButtons::AbortRetryIgnore, MsgIgnore, 5},
      {MsgButtons::YesNo, MsgYes, 6},
      {MsgButtons::YesNoCancel, MsgNo, 7},
      {MsgButtons::CancelTryContinue, MsgTryAgain, 10},
      {MsgButtons::CancelTryContinue, MsgContinue, 11},
      {MsgButtons::RetryCancel, MsgRetry, 4},
      // Closing the box: Cancel where it has one, OK for a lone OK.
      {MsgButtons::YesNoCancel, HeadlessFrontEnd::kCloseBox, 2},
      {MsgButtons::OK, HeadlessFrontEnd::kCloseBox, 1},
  };
  for (const auto& c : cases) {
    h().queueAnswer(c.queued);
    EXPECT_EQ(msgBox("Question?", c.buttons, MsgIcon::Question, "Information"), c.expected)
        << buttonsName(c.buttons) << " answered " << c.queued;
  }
  ASSERT_EQ(h().shown().size(), std::size(cases));
  EXPECT_EQ(h().shown()[5].request.title, "Information");
  EXPECT_EQ(h().shown()[5].request.icon, MsgIcon::Question);
  EXPECT_EQ(h().shown()[5].answer, MsgYes);
}

TEST_F(MsgBoxTest, EveryBoxIsRecordedWithTheProgramTitleByDefault) {
  app().setTitle("Peltrix 11.8");
  h().queueAnswer(MsgOK);
  msgBox("Nothing!");
  ASSERT_EQ(h().shown().size(), 1u);
  EXPECT_EQ(h().shown()[0].request.prompt, "Nothing!");
  EXPECT_EQ(h().shown()[0].request.title, "Peltrix 11.8");
}

// A box under the program's message title carries the title of the
// interface language, whatever the language of its text (an English prompt
// in the Chinese interface, a Chinese file name in the English one); other
// titles stay as given, an empty one is the program's own.
TEST_F(MsgBoxTest, TheMessageTitleFollowsTheInterfaceLanguage) {
  app().setMessageTitles("Information", "提示信息");
  const struct {
    ButtonLanguage interface;
    const char* text;
    const char* title;
    const char* shown;
  } cases[] = {{ButtonLanguage::Chinese, "Do you want to save the results? ", "提示信息", "提示信息"},
               {ButtonLanguage::Chinese, "Do you want to save the results? ", "Information", "提示信息"},
               {ButtonLanguage::English, "The result file /data/激光结果/2026ECLA25_DataSummary.xlsx exists already.",
                "提示信息", "Information"},
               {ButtonLanguage::English, "结果文件已经存在。", "Information", "Information"},
               {ButtonLanguage::Chinese, "Nothing!", "Peltrix", "Peltrix"},
               {ButtonLanguage::English, "结果", "", "Peltrix"}};
  for (const auto& c : cases) {
    app().setButtonLanguage(c.interface);
    h().queueAnswer(MsgOK);
    msgBox(c.text, MsgButtons::OK, MsgIcon::None, c.title);
    EXPECT_EQ(h().shown().back().request.title, c.shown) << c.text << " under " << c.title;
  }
  EXPECT_TRUE(hasChineseText("提示"));
  EXPECT_TRUE(hasChineseText("a，b"));  // full-width punctuation
  EXPECT_FALSE(hasChineseText("µg/g, ±5 %, δ7Li"));
}

TEST_F(MsgBoxTest, AnUnexpectedBoxFailsNamingItsText) {
  try {
    msgBox("Do you want to save the results? ", MsgButtons::YesNoCancel);
    FAIL() << "no failure";
  } catch (const UnexpectedMessageBox& e) {
    EXPECT_NE(std::string(e.what()).find("\"Do you want to save the results? \""), std::string::npos) << e.what();
  }
  ASSERT_EQ(h().shown().size(), 1u);  // recorded although it failed
  EXPECT_EQ(h().shown()[0].answer, 0);
}

TEST_F(MsgBoxTest, QueuedAnswerMustFitTheBox) {
  h().queueAnswer(MsgYes, std::string("Please ensure that you have made a complete analysis list!"));
  EXPECT_THROW(msgBox("Another question?", MsgButtons::YesNo), UnexpectedMessageBox);  // other text
  h().queueAnswer(MsgYes);
  EXPECT_THROW(msgBox("Note", MsgButtons::OK), UnexpectedMessageBox);  // no Yes button
  h().queueAnswer(HeadlessFrontEnd::kCloseBox);
  EXPECT_THROW(msgBox("Sure?", MsgButtons::YesNo), UnexpectedMessageBox);  // cannot be closed
}

TEST_F(MsgBoxTest, FailurePoliciesNeverSwallowHarnessFaultsOrTheEnd) {
  int after = 0;
  EXPECT_FALSE(ignoreFailure([] { throw RunFailure("Loading Analysis List!", "missing file"); }));
  EXPECT_TRUE(ignoreFailure([&] { ++after; }));
  EXPECT_EQ(after, 1);
  // An unanswered box inside an ignored statement still stops the test.
  EXPECT_THROW(ignoreFailure([] { msgBox("Surprise"); }), UnexpectedMessageBox);
  EXPECT_THROW(ignoreFailure([] { endProgram(0); }), ProgramEnd);
}

TEST_F(MsgBoxTest, TheProgramEndsInOnePlaceAndNeverSilentlyAfterAFailure) {
  struct Case {
    std::function<void()> body;
    int code;
    const char* message;  // "" = nothing reported
  };
  const Case cases[] = {
      {[] {}, 0, ""},
      {[] { endProgram(0); }, 0, ""},
      {[] { failProgram("Creating the calculation workbook", "no sheet"); }, 1,
       "the step \"Creating the calculation workbook\" failed: no sheet"},
      {[] { throw RunFailure("Loading Analysis List!", "AB12_List.xls missing"); }, 1,
       "\"Loading Analysis List!\" failed: AB12_List.xls missing"},
      {[] { throw RunFailure("no reading time"); }, 1, "the step \"unknown\" failed: no reading time"},
      {[] { throw std::runtime_error("disk full"); }, 1, "disk full"},
      {[] { msgBox("Unplanned"); }, 2, "\"Unplanned\""},
  };
  for (const auto& c : cases) {
    err.str("");
    EXPECT_EQ(runProgram(c.body), c.code) << c.message;
    if (*c.message) EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    else EXPECT_EQ(err.str(), "");
  }
}

TEST(ProgramEndDeath, HeadlessFailureExitsNonZeroWithMessageOnStderr) {
  EXPECT_EXIT(std::exit(runProgram([] { failProgram("Unifying Data Format!", "bad header"); })),
              ::testing::ExitedWithCode(1), "Unifying Data Format!.*bad header");
}

TEST(ProgressLineTest, StepsReplaceTheTextAndObserversHearIt) {
  ProgressLine p;
  std::vector<std::string> heard;
  int id = p.subscribe([&](const std::string& t) { heard.push_back(t); });
  p.set("Loading Analysis List!");
  p.set("Loading Analyses (1 of 3 was FINISHED!)");
  EXPECT_EQ(p.text(), "Loading Analyses (1 of 3 was FINISHED!)");
  p.unsubscribe(id);
  std::ostringstream echo;
  p.setEcho(&echo);
  p.set("Collecting Standard Information!");
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(echo.str(), "Collecting Standard Information!\n");
}
