// The failure policies of the run steps: a statement whose failure is ignored
// (the procedure goes on with the next one), and a failure passed to the caller
// (an exception). Both are the window layer's (ui/failure.h): a step throws
// RunFailure("what went wrong") and the run driver names the step.
#pragma once

#include "ui/failure.h"

namespace peltrix {

using ui::RunFailure;
using ui::StatementFailure;

// Runs one statement; its failure is swallowed and the procedure goes on.
using ui::ignoreFailure;

// Runs statements in their order, each as ignoreFailure does (a table of
// statements whose failures the procedure ignores).
using ui::eachIgnoringFailure;

}  // namespace peltrix
