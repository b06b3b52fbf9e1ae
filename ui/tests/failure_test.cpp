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

TEST_F(FailureGuard, HarnessFaultsAndTheEndOfTheProgramPassThrough) {
  EXPECT_THROW(ignoreFailure([] { throw ProgramEnd(0); }), ProgramEnd);
  EXPECT_THROW(ignoreFailure([] { throw HarnessError("unanswered box"); }), HarnessError);
  EXPECT_EQ(swallowedFailures().total, 0);
}

}  // namespace
}  // namespace peltrix::ui
