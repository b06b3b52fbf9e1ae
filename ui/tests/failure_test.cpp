// The failure guard: which failures a statement may have by design (swallowed
// and counted by kind), which pass through (programming errors, the harness,
// the end of the program), and the unexpected ones (the memory running out, a
// runtime error no statement has by design): counted and passed on, a run's
// step ending on them with its name.
#include <gtest/gtest.h>

#include <functional>
#include <new>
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
  void SetUp() override { resetSwallowedFailures(); }
  // The unexpected failures met here are the test's own.
  void TearDown() override { resetSwallowedFailures(); }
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
      {"the memory ran out", [] { throw std::bad_alloc(); }, Outcome::Unexpected, "std::bad_alloc"},
  };
  return list;
}

TEST_F(FailureGuard, SwallowsOnlyFailuresByDesign) {
  long swallowed = 0, unexpected = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    switch (c.outcome) {
      case Outcome::Unexpected:
        ++unexpected;
        [[fallthrough]];
      case Outcome::PassesThrough:
        EXPECT_ANY_THROW(ignoreFailure(c.statement));
        EXPECT_ANY_THROW(valueOr(7, [&] {
          c.statement();
          return 3;
        }));
        break;
      case Outcome::Swallowed:
        ++swallowed;
        EXPECT_FALSE(ignoreFailure(c.statement));
        EXPECT_GE(swallowedFailures().byKind[c.kind], 1) << c.kind;
        break;
    }
  }
  // The unexpected ones are counted apart (twice each: ignoreFailure, valueOr), never as swallowed.
  const SwallowedFailures met = swallowedFailures();
  EXPECT_EQ(met.total, swallowed);
  EXPECT_EQ(met.unexpected, 2 * unexpected);
  ASSERT_EQ(met.unexpectedMessages.size(), 4u);
  EXPECT_EQ(met.unexpectedMessages[0], "std::runtime_error: what was that");
  EXPECT_EQ(met.unexpectedMessages[2], "std::bad_alloc: std::bad_alloc");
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
// reaches the handler (a step's comes out naming the step), an unexpected one ends
// the step (StepAborted naming it, never a failure the guard would swallow), the
// rest pass untouched.
TEST_F(FailureGuard, AHandlerAndARunStepMeetOnlyTheFailuresTheGuardSwallows) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    std::string handed;
    if (c.outcome == Outcome::Swallowed) {
      EXPECT_FALSE(handleFailure(c.statement, [&](const std::exception& e) { handed = e.what(); }));
      EXPECT_FALSE(handed.empty());
      try {
        runStep("Load", c.statement);
        ADD_FAILURE() << "the step did not fail";
      } catch (const RunFailure& e) {
        // A failure that names its own step keeps it; any other is named with this one.
        EXPECT_EQ(e.step(), std::string(c.what) == "a failed step" ? "step" : "Load");
      }
      continue;
    }
    EXPECT_ANY_THROW(handleFailure(c.statement, [&](const std::exception& e) { handed = e.what(); }));
    EXPECT_TRUE(handed.empty()) << "a " << c.what << " was handed to the handler";
    bool aborted = false;
    try {
      runStep("Load", c.statement);
    } catch (const RunFailure& e) {
      ADD_FAILURE() << "relabelled as " << e.what();
    } catch (const StepAborted& e) {
      aborted = true;
      EXPECT_EQ(e.step(), "Load");
      EXPECT_EQ(e.detail(), std::string(c.what) == "the memory ran out" ? "the memory ran out (std::bad_alloc)"
                                                                         : "what was that (std::runtime_error)");
    } catch (...) {
    }
    EXPECT_EQ(aborted, c.outcome == Outcome::Unexpected);
  }
  // Inside a step, statements under the guard do not swallow it: the step ends there.
  std::string done;
  EXPECT_THROW(runStep("CorrectTimeDrift",
                       [&] {
                         eachIgnoringFailure({[&] { done += "a"; }, [] { throw std::bad_alloc(); },
                                              [&] { done += "b"; }});
                         ignoreFailure([&] { done += "c"; });
                       }),
               StepAborted);
  EXPECT_EQ(done, "a");
  // A step ended so passes every guard and handler on the way out.
  EXPECT_THROW(ignoreFailure([] { runStep("Inner", [] { throw std::runtime_error("x"); }); }), StepAborted);
  EXPECT_EQ(valueOr(7, [] { return 3; }), 3);
  EXPECT_EQ(valueOr(7, []() -> int { throw InputFailure("", "no number"); }), 7);
  EXPECT_EQ(failureReason(sheet::FileError("a.xlsx", "cannot be read")), "cannot be read");
}

TEST_F(FailureGuard, HarnessFaultsAndTheEndOfTheProgramPassThrough) {
  EXPECT_THROW(ignoreFailure([] { throw ProgramEnd(0); }), ProgramEnd);
  EXPECT_THROW(ignoreFailure([] { throw HarnessError("unanswered box"); }), HarnessError);
  EXPECT_EQ(swallowedFailures().total, 0);
}

}  // namespace
}  // namespace peltrix::ui
