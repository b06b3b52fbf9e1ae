// The failure types of the program's procedures, apart from the window model
// so that the run steps use them without the windows: a failed run step
// (RunFailure), bad input (InputFailure), the request to end the program
// (ProgramEnd), a statement that failed by design (StatementFailure) and the
// guard of a statement whose failure is ignored (ignoreFailure) or handed on
// (handleFailure). Only the guard and the program's outermost frame catch every
// failure (scripts/check_catches.py). ui/program.h says how the program ends
// on them.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace peltrix::ui {

// A statement that failed by design: the failure the guard is for. A step
// throws it where a statement cannot go on (no sheet of that name, no open
// calculation workbook, a value the statement cannot use).
class StatementFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed run step; what() reads "<step>: <detail>". Inside a step, the
// one-argument form gives only the detail: the run driver, which knows the
// step, names it (what() is the detail until then).
class RunFailure : public StatementFailure {
 public:
  RunFailure(std::string step, std::string detail);
  explicit RunFailure(std::string detail) : RunFailure(std::string(), std::move(detail)) {}
  const std::string& step() const noexcept { return step_; }
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string step_, detail_;
};

// Bad input: a file, a line of one, a cell or a name from outside the program
// that it cannot use. what() is the message that names the input and the
// problem; source() the file or place alone ("" when the message is all there
// is). Never a standard logic error: those are the program's own faults.
class InputFailure : public StatementFailure {
 public:
  InputFailure(std::string source, const std::string& message)
      : StatementFailure(message), source_(std::move(source)) {}
  const std::string& source() const noexcept { return source_; }

 private:
  std::string source_;
};

// The request to end the program, unwound to runProgram. Outside
// std::exception, so that no failure policy of the program swallows it.
class ProgramEnd {
 public:
  explicit ProgramEnd(int code) : code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// A failure that no statement has by design (the memory ran out, a library
// or the system failed in a way the program does not expect) that ended a
// step of a run: the step is given up, the run ends with a message that names
// the step, and nothing of the run is saved. runStep throws it in place of
// the failure; what the step had written stays unsaved. Outside
// std::exception, like ProgramEnd, so that no guard on the way out swallows it.
class StepAborted {
 public:
  StepAborted(std::string step, std::string detail) : step_(std::move(step)), detail_(std::move(detail)) {}
  const std::string& step() const noexcept { return step_; }
  const std::string& detail() const noexcept { return detail_; }

 private:
  std::string step_, detail_;
};

// A run given up before anything was calculated, after its message (an
// analysis list or a raw file that the analyst corrects in the window where
// the run was started): that window takes the analyst back with what was
// chosen there. Outside std::exception, like ProgramEnd; a program without
// such a window ends with exit code 1, and so does a headless UI script whose
// next line fails after it (Application::noteRunWithdrawn).
class RunWithdrawn {};

// ---------------------------------------------------------------- the guard
//
// ignoreFailure runs one statement and ignores the failures a statement may
// have by design: a StatementFailure (and the project's failures derived from
// it: a control that refuses a value, a parameter file, a failed step) and the
// spreadsheet's own errors (a sheet or workbook that is not there, a formula
// text it refuses, a file it cannot read or write). The statement is then
// skipped and the procedure goes on.
//
// Every other failure passes through. Programming errors: std::logic_error
// and everything derived from it (std::out_of_range of an array index,
// std::invalid_argument, ...), a control name that names no control
// (NoSuchControl), and, outside std::exception, harness faults and the end of
// the program. Unexpected failures: any other std::exception (std::bad_alloc
// when the memory runs out, a std::runtime_error no statement has by design);
// counted apart and passed on, so that the step they happen in ends with a
// message naming it (runStep) and a half-calculated result is never saved.
//
// The guard counts what it swallows, by kind, and the unexpected failures it
// passed on (every test fails on one: tests/support/test_main.cpp).

// The failures the guard swallowed since the start (or the last reset), by
// kind (the failure's type, e.g. "peltrix::sheet::SheetError"), and the
// unexpected ones it met and passed on.
struct SwallowedFailures {
  long total = 0;
  long unexpected = 0;
  std::map<std::string, long> byKind;
  std::vector<std::string> unexpectedMessages;  // the first few, "<kind>: <what()>"
};
SwallowedFailures swallowedFailures();
void resetSwallowedFailures();

namespace detail {
// Called inside the guard's handler: counts a failure the guard may swallow,
// or rethrows it (a programming error; an unexpected failure).
void absorbFailure(const std::exception& failure);
}  // namespace detail

// Runs one statement and ignores its failure as above (the statement is
// skipped and the procedure goes on). Returns false when it failed.
template <class F>
bool ignoreFailure(F&& statement) {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (const std::exception& failure) {
    detail::absorbFailure(failure);
    return false;
  }
}

// Runs one statement as ignoreFailure does, and hands a failure the guard
// swallows to onFailure (a message naming the cause, a failure of the caller's
// own kind thrown in its place). Programming errors and unexpected failures
// pass through untouched. Returns false when it failed.
template <class F, class H>
bool handleFailure(F&& statement, H&& onFailure) {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (const std::exception& failure) {
    detail::absorbFailure(failure);
    std::forward<H>(onFailure)(failure);
    return false;
  }
}

// What went wrong, for a message that names the file apart: a file error's
// reason without its path, any other failure's what().
std::string failureReason(const std::exception& failure);

// The value of one statement, or `otherwise` when it fails as ignoreFailure
// lets it fail (a programming error passes through).
template <class T, class F>
T valueOr(T otherwise, F&& statement) {
  T value = std::move(otherwise);
  ignoreFailure([&] { value = std::forward<F>(statement)(); });
  return value;
}

// Runs one step of a run (named `step`): a failure the guard swallows comes out
// as a RunFailure that names the step (a RunFailure that names its own step
// unchanged), an unexpected failure as StepAborted naming the step. A
// programming error passes through as it is.
void runStep(const std::string& step, const std::function<void()>& call);

// Runs statements in their order, each as ignoreFailure does: one that fails
// is skipped and the next one goes on (a procedure whose every statement
// ignores its failure, written as one table).
inline void eachIgnoringFailure(std::initializer_list<std::function<void()>> statements) {
  for (const std::function<void()>& statement : statements) ignoreFailure(statement);
}

}  // namespace peltrix::ui
