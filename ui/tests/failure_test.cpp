// The failure guard: which failures a statement may have by design (swallowed
// and counted by kind), which pass through (programming errors, the harness,
// the end of the program), and the strict mode for unexpected ones.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/model.h"
#include "ui/program.h"

namespace peltrix::ui {
namespace {

class FailureGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSwallowedFailures();
    setStrictFailures(false);
  }
  void TearDown() override {
    setStrictFailures(false);
    resetSwallowedFailures();
  }
};

enum class Outcome { Swallowed, Unexpected, PassesThrough };

struct Case {
  const char* what;
  std::function<void()> statement;
  Outcome outcome;
  const char* kind;  // as counted, for the swallowed ones
};

const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      {"a statement that failed by design", [] { throw StatementFailure("no sheet"); }, Outcome::Swallowed,
       "peltrix::ui::StatementFailure"},
      {"a failed step", [] { throw RunFailure("step", "detail"); }, Outcome::Swallowed, "peltrix::ui::RunFailure"},
      {"bad input", [] { throw InputFailure("a.txt", "a.txt line 3: no number"); }, Outcome::Swallowed,
       "peltrix::ui::InputFailure"},
      {"a control that refuses a value", [] { throw ControlError("Invalid property value"); }, Outcome::Swallowed,
       "peltrix::ui::ControlError"},
      {"the spreadsheet: no such sheet", [] { throw sheet::SheetError("no sheet X"); }, Outcome::Swallowed,
       "peltrix::sheet::SheetError"},
      {"the spreadsheet: a formula it refuses", [] { throw sheet::FormulaError("bad"); }, Outcome::Swallowed,
       "peltrix::sheet::FormulaError"},
      {"the spreadsheet: a file", [] { throw sheet::FileError("a.xlsx", "cannot be read"); }, Outcome::Swallowed,
       "peltrix::sheet::FileError"},
      {"an array index out of bounds", [] { throw std::out_of_range("array index beyond its bound"); },
       Outcome::PassesThrough, ""},
      {"a logic error", [] { throw std::logic_error("unknown placeholder"); }, Outcome::PassesThrough, ""},
      {"an invalid argument", [] { throw std::invalid_argument("stoi"); }, Outcome::PassesThrough, ""},
      {"a misspelt control name", [] { throw NoSuchControl("window W has no control Nmae"); },
       Outcome::PassesThrough, ""},
      {"some other failure", [] { throw std::runtime_error("what was that"); }, Outcome::Unexpected,
       "std::runtime_error"},
  };
  return list;
}

TEST_F(FailureGuard, SwallowsFailuresByDesignAndLetsProgrammingErrorsThrough) {
  long swallowed = 0, unexpected = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    switch (c.outcome) {
      case Outcome::PassesThrough:
        EXPECT_ANY_THROW(ignoreFailure(c.statement));
        break;
      case Outcome::Unexpected:
        ++unexpected;
        [[fallthrough]];
      case Outcome::Swallowed:
        ++swallowed;
        EXPECT_FALSE(ignoreFailure(c.statement));
        EXPECT_GE(swallowedFailures().byKind[c.kind], 1) << c.kind;
        break;
    }
  }
  const SwallowedFailures met = swallowedFailures();
  EXPECT_EQ(met.total, swallowed);
  EXPECT_EQ(met.unexpected, unexpected);
  ASSERT_EQ(met.unexpectedMessages.size(), 1u);
  EXPECT_EQ(met.unexpectedMessages[0], "std::runtime_error: what was that");
}

TEST_F(FailureGuard, StrictModePassesUnexpectedFailuresOnAndStillSwallowsTheExpectedOnes) {
  setStrictFailures(true);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    if (c.outcome == Outcome::Swallowed)
      EXPECT_FALSE(ignoreFailure(c.statement));
    else
      EXPECT_ANY_THROW(ignoreFailure(c.statement));
  }
  // The unexpected one is recorded although it was not swallowed.
  EXPECT_EQ(swallowedFailures().unexpected, 1);
}

TEST_F(FailureGuard, ATableSkipsTheFailedStatementAndGoesOn) {
  std::string done;
  eachIgnoringFailure({
      [&] { done += "a"; },
      [&] {
        throw sheet::SheetError("no sheet");
        done += "x";
      },
      [&] { done += "b"; },
  });
  EXPECT_EQ(done, "ab");
  EXPECT_EQ(swallowedFailures().total, 1);
  // A programming error in a table stops the table and the procedure.
  EXPECT_THROW(eachIgnoringFailure({[&] { done += "c"; }, [] { throw std::out_of_range("index"); },
                                    [&] { done += "d"; }}),
               std::out_of_range);
  EXPECT_EQ(done, "abc");
}

// The failures a handler or a run's step meets are the guard's: the one it swallows
// reaches the handler (a step's comes out naming the step), the rest pass untouched.
TEST_F(FailureGuard, AHandlerAndARunStepMeetOnlyTheFailuresTheGuardSwallows) {
  for (const bool strict : {false, true}) {
    setStrictFailures(strict);
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(c.what) + (strict ? " (strict)" : ""));
      const bool reaches = c.outcome == Outcome::Swallowed || (c.outcome == Outcome::Unexpected && !strict);
      std::string handed;
      if (reaches) {
        EXPECT_FALSE(handleFailure(c.statement, [&](const std::exception& e) { handed = e.what(); }));
        EXPECT_FALSE(handed.empty());
        try {
          runStep("Load", c.statement);
          ADD_FAILURE() << "the step did not fail";
        } catch (const RunFailure& e) {
          // A failure that names its own step keeps it; any other is named with this one.
          EXPECT_EQ(e.step(), c.outcome == Outcome::Swallowed && std::string(c.what) == "a failed step" ? "step" : "Load");
        }
      } else {
        EXPECT_ANY_THROW(handleFailure(c.statement, [&](const std::exception& e) { handed = e.what(); }));
        EXPECT_TRUE(handed.empty()) << "a " << c.what << " was handed to the handler";
        // Never relabelled as the step's failure.
        try {
          runStep("Load", c.statement);
        } catch (const RunFailure& e) {
          ADD_FAILURE() << "relabelled as " << e.what();
        } catch (...) {
        }
      }
    }
  }
  EXPECT_EQ(valueOr(7, [] { return 3; }), 3);
  EXPECT_EQ(valueOr(7, []() -> int { throw InputFailure("", "no number"); }), 7);
  EXPECT_THROW(valueOr(7, []() -> int { throw std::out_of_range("index"); }), std::out_of_range);
  EXPECT_EQ(failureReason(sheet::FileError("a.xlsx", "cannot be read")), "cannot be read");
}

TEST_F(FailureGuard, HarnessFaultsAndTheEndOfTheProgramPassThrough) {
  EXPECT_THROW(ignoreFailure([] { throw ProgramEnd(0); }), ProgramEnd);
  EXPECT_THROW(ignoreFailure([] { throw HarnessError("unanswered box"); }), HarnessError);
  EXPECT_EQ(swallowedFailures().total, 0);
}

}  // namespace
}  // namespace peltrix::ui
