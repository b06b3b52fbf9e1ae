// The main of every test program: each test starts from the program's state
// at its start and leaves nothing behind, so that the tests of a program pass
// in any order in one process as well as each in a process of its own.
//
// Before a test's fixture: a run state of its own and the failure guard's
// counts reset. After its fixture: the test fails when the guard met an
// unexpected failure (the guard passes one on; a run's step turns it into a
// message naming the step, which the test need not see); then every part puts back
// its windows, hooks, spreadsheet and view (ui/start_state.h), the
// environment variables (the display, the settings folder, ...) are as at the
// start again, and the run state is dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "common/run_state.h"
#include "ui/failure.h"
#include "ui/start_state.h"

extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

Environment currentEnvironment() {
  Environment e;
  for (char** v = environ; v != nullptr && *v != nullptr; ++v) {
    const std::string entry = *v;
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) e.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return e;
}

void restoreEnvironment(const Environment& start) {
  for (const auto& [name, value] : currentEnvironment()) {
    const auto it = start.find(name);
    if (it == start.end()) {
      ::unsetenv(name.c_str());
    } else if (it->second != value) {
      ::setenv(name.c_str(), it->second.c_str(), 1);
    }
  }
  for (const auto& [name, value] : start) ::setenv(name.c_str(), value.c_str(), 0);
}

class FreshProgramPerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshProgramPerTest(Environment start) : start_(std::move(start)) {}

  void OnTestStart(const ::testing::TestInfo&) override {
    state_.emplace();
    peltrix::ui::resetSwallowedFailures();
  }

  // Runs before the result is printed (gtest calls the listeners of a test's
  // end in reverse order), so a failure added here is the test's.
  void OnTestEnd(const ::testing::TestInfo&) override {
    const peltrix::ui::SwallowedFailures met = peltrix::ui::swallowedFailures();
    if (met.unexpected != 0) {
      std::string list;
      for (const std::string& m : met.unexpectedMessages) list += "\n  " + m;
      ADD_FAILURE() << met.unexpected << " unexpected failure(s) met by the failure guard:" << list;
    }
    try {
      peltrix::ui::restoreStartState();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "putting back the program's state at its start failed: " << e.what();
    }
    restoreEnvironment(start_);
    state_.reset();
  }

 private:
  Environment start_;
  std::optional<peltrix::FreshRunState> state_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramPerTest(currentEnvironment()));
  return RUN_ALL_TESTS();
}
