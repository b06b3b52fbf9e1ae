#include "ui/failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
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
  std::optional<bool> strict;  // set by setStrictFailures; else the environment
};

GuardState& guard() {
  static GuardState g;
  return g;
}

bool strictFromEnvironment() {
  const char* v = std::getenv("PELTRIX_STRICT_FAILURES");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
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

bool strictFailures() {
  GuardState& g = guard();
  std::lock_guard<std::mutex> lock(g.mutex);
  if (!g.strict) g.strict = strictFromEnvironment();
  return *g.strict;
}

void setStrictFailures(bool strict) {
  GuardState& g = guard();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.strict = strict;
}

namespace detail {

// With PELTRIX_FAILURE_LOG naming a file, every failure the guard meets is
// appended to it: "swallowed", "unexpected" or "passed", its kind and what().
void absorbFailure(const std::exception& failure) {
  const bool passes = programmingError(failure);
  const bool expected = !passes && byDesign(failure);
  const bool strict = !passes && !expected && strictFailures();
  const std::string kind = kindOf(failure);
  if (const char* log = std::getenv("PELTRIX_FAILURE_LOG"); log != nullptr && *log != '\0')
    std::ofstream(log, std::ios::app) << (passes ? "passed" : expected ? "swallowed" : "unexpected") << '\t' << kind
                                      << '\t' << failure.what() << '\n';
  if (passes) throw;
  {
    GuardState& g = guard();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!expected) {
      ++g.swallowed.unexpected;
      if (g.swallowed.unexpectedMessages.size() < kKeptMessages)
        g.swallowed.unexpectedMessages.push_back(kind + ": " + failure.what());
    }
    if (!strict) {
      ++g.swallowed.total;
      ++g.swallowed.byKind[kind];
    }
  }
  if (strict) throw;
}

}  // namespace detail

std::string failureReason(const std::exception& failure) {
  if (const auto* file = dynamic_cast<const sheet::FileError*>(&failure)) return file->reason();
  return failure.what();
}

void runStep(const std::string& step, const std::function<void()>& call) {
  handleFailure(call, [&](const std::exception& failure) {
    const auto* failed = dynamic_cast<const RunFailure*>(&failure);
    if (failed != nullptr && !failed->step().empty()) throw;
    throw RunFailure(step, failed != nullptr ? failed->detail() : std::string(failure.what()));
  });
}

}  // namespace peltrix::ui
