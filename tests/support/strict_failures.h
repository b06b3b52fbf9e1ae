// The failure guard's strict mode for the tests of whole runs: an unexpected
// failure (one that is neither a failure a statement may have by design nor a
// programming error, see ui/failure.h) is not swallowed but passes on, and the
// test fails when the guard met one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/failure.h"

namespace peltrix::testing {

// For the length of one test (a fixture member): strict mode in this process
// and in the programs the test starts (PELTRIX_STRICT_FAILURES), and at the end
// a check that no unexpected failure was met.
class StrictFailures {
 public:
  StrictFailures() {
    ::setenv("PELTRIX_STRICT_FAILURES", "1", 1);
    ui::resetSwallowedFailures();
    ui::setStrictFailures(true);
  }
  ~StrictFailures() {
    const ui::SwallowedFailures met = ui::swallowedFailures();
    std::string list;
    for (const std::string& m : met.unexpectedMessages) list += "\n  " + m;
    EXPECT_EQ(met.unexpected, 0) << "unexpected failures met by the failure guard:" << list;
    ui::setStrictFailures(false);
    ::unsetenv("PELTRIX_STRICT_FAILURES");
  }
  StrictFailures(const StrictFailures&) = delete;
  StrictFailures& operator=(const StrictFailures&) = delete;
};

// For a whole suite whose programs run in SetUpTestSuite: strict mode in the
// programs it starts from now on.
inline void strictFailuresInStartedPrograms() { ::setenv("PELTRIX_STRICT_FAILURES", "1", 1); }

}  // namespace peltrix::testing
