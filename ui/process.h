// The program folder and the companion programs beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace peltrix::ui {

// The folder of the running executable (from /proc/self/exe), without a
// trailing separator. The parameter folders lie beside the executables.
std::filesystem::path appFolder();

struct StartResult {
  bool started = false;
  int pid = 0;
  std::string error;  // why it did not start
  explicit operator bool() const { return started; }
};

// Starts the program `name` from the program folder, without a shell and
// without waiting for it (it inherits the environment). A missing or
// unstartable program is reported in the result, never fatal. `name` is a
// plain file name: a name with a separator, "." or ".." is refused.
StartResult startCompanion(std::string_view name, const std::vector<std::string>& args = {});
// The same from a given folder (used by startCompanion and by tests).
StartResult startProgramIn(const std::filesystem::path& folder, std::string_view name,
                           const std::vector<std::string>& args = {});
// Waits until every program this process started with startProgramIn has
// ended (at once when none runs).
void waitForCompanions();

}  // namespace peltrix::ui
