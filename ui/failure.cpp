#include "ui/failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <typeinfo>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "ui/model.h"

namespace peltrix::ui {

namespace {

constexpr std::size_t kKeptMessages = 20;

struct GuardState {
  std::mutex mutex;
  SwallowedFailures swallowed;
};

GuardState& guard() {
  static GuardState g;
  return g;
}

std::string kindOf(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string kind = status == 0 && name != nullptr ? name : mangled;
  std::free(name);
  return kind;
}

// A failure a statement may have by design: the project's StatementFailure
// (a control that refuses, a failed step, ...) and the spreadsheet's errors.
bool byDesign(const std::exception& f) {
  return dynamic_cast<const StatementFailure*>(&f) != nullptr || dynamic_cast<const sheet::SheetError*>(&f) != nullptr ||
         dynamic_cast<const sheet::FormulaError*>(&f) != nullptr || dynamic_cast<const sheet::FileError*>(&f) != nullptr;
}

// A programming error: never swallowed.
bool programmingError(const std::exception& f) {
  return dynamic_cast<const std::logic_error*>(&f) != nullptr || dynamic_cast<const NoSuchControl*>(&f) != nullptr;
}

}  // namespace

SwallowedFailures swallowedFailures() {
  GuardState& g = guard();
  std::lock_guard<std::mutex> lock(g.mutex);
  return g.swallowed;
}

void resetSwallowedFailures() {
  GuardState& g = guard();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.swallowed = SwallowedFailures{};
}

namespace {

// What the guard makes of a failure: swallowed (a failure by design), passed
// on as unexpected, or passed on untouched (a programming error).
enum class Met { Swallowed, Unexpected, Passed };

// Counts a failure the guard meets. With PELTRIX_FAILURE_LOG naming a file,
// every one is appended to it: "swallowed", "unexpected" or "passed", its kind
// and what().
Met note(const std::exception& failure) {
  const Met met = programmingError(failure) ? Met::Passed : byDesign(failure) ? Met::Swallowed : Met::Unexpected;
  const std::string kind = kindOf(failure);
  if (const char* log = std::getenv("PELTRIX_FAILURE_LOG"); log != nullptr && *log != '\0') {
    const char* what = met == Met::Passed ? "passed" : met == Met::Swallowed ? "swallowed" : "unexpected";
    std::ofstream(log, std::ios::app) << what << '\t' << kind << '\t' << failure.what() << '\n';
  }
  GuardState& g = guard();
  std::lock_guard<std::mutex> lock(g.mutex);
  if (met == Met::Swallowed) {
    ++g.swallowed.total;
    ++g.swallowed.byKind[kind];
  } else if (met == Met::Unexpected) {
    ++g.swallowed.unexpected;
    if (g.swallowed.unexpectedMessages.size() < kKeptMessages)
      g.swallowed.unexpectedMessages.push_back(kind + ": " + failure.what());
  }
  return met;
}

}  // namespace

namespace detail {

void absorbFailure(const std::exception& failure) {
  if (note(failure) != Met::Swallowed) throw;
}

}  // namespace detail

std::string failureReason(const std::exception& failure) {
  if (const auto* file = dynamic_cast<const sheet::FileError*>(&failure)) return file->reason();
  return failure.what();
}

void runStep(const std::string& step, const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& failure) {
    switch (note(failure)) {
      case Met::Passed: throw;
      case Met::Unexpected: {
        const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
        throw StepAborted(step, (memory ? std::string("the memory ran out") : std::string(failure.what())) + " (" +
                                    kindOf(failure) + ")");
      }
      case Met::Swallowed: break;
    }
    const auto* failed = dynamic_cast<const RunFailure*>(&failure);
    if (failed != nullptr && !failed->step().empty()) throw;
    throw RunFailure(step, failed != nullptr ? failed->detail() : std::string(failure.what()));
  }
}

}  // namespace peltrix::ui
