// The failure policies of the run steps: a statement whose failure is ignored
// (the procedure goes on with the next one), and a failure passed to the caller
// (an exception). Both are the window layer's (ui/failure.h): a step throws
// RunFailure("what went wrong") and the run driver names the step.
#pragma once

#include <functional>
#include <initializer_list>

#include "ui/failure.h"

namespace peltrix {

using ui::RunFailure;

// Runs one statement; its failure is swallowed and the procedure goes on.
using ui::ignoreFailure;

// Runs statements in their order, each as ignoreFailure does: one that fails
// is skipped and the next one goes on (a procedure whose every statement
// ignores its failure, written as one table).
inline void eachIgnoringFailure(std::initializer_list<std::function<void()>> statements) {
  for (const std::function<void()>& statement : statements) ignoreFailure(statement);
}

}  // namespace peltrix
