// Reading the golden tables of sheet/tests/golden/ (tools/golden/README.md):
// records of tab-separated fields (tests/support/tab_fields.h).
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/tab_fields.h"

namespace peltrix::testing {

// The path of a golden table (its file name in sheet/tests/golden/), under
// PELTRIX_SOURCE_DIR of the environment when set, else of the build.
inline std::string goldenTablePath(const std::string& file) {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  std::string root = env && *env ? env : PELTRIX_SOURCE_DIR;
  return root + "/sheet/tests/golden/" + file;
}

}  // namespace peltrix::testing
