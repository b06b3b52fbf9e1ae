// Every program, tool and script answers --help with its usage and nothing
// else: run in an empty folder (with a home and settings folder inside it
// that nothing may create), each exits 0, prints its usage on standard output
// and leaves the folder as it was. The table is every program of the build's
// program folder (not the test programs) and every script of scripts/,
// tools/, bench/ and fuzz/ (a file that begins with "#!"): a new one is in it
// at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_files.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// A usage is printed at once; two minutes leave room for a machine under load.
constexpr std::chrono::seconds kHelpLimit{120};

struct Command {
  std::string name;  // as the failure names it
  std::string line;  // the shell's command, without "--help"
};

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The programs of the program folder: executable files, not the test
// programs nor the desktop module.
std::vector<Command> programs() {
  std::vector<Command> out;
  for (const auto& e : fs::directory_iterator(binFolder())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || ::access(e.path().c_str(), X_OK) != 0) continue;
    if (endsWith(name, "_test") || endsWith(name, "_tests") || name.find(".so") != std::string::npos) continue;
    out.push_back({name, e.path().string()});
  }
  return out;
}

// The scripts: files of scripts/, tools/, bench/ and fuzz/ that begin with
// "#!", run by the interpreter their first line names.
std::vector<Command> scripts() {
  std::vector<Command> out;
  const fs::path root = PELTRIX_SOURCE_DIR;
  for (const char* folder : {"scripts", "tools", "bench", "fuzz"})
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path());
      std::string first;
      std::getline(in, first);
      if (first.rfind("#!", 0) != 0) continue;
      std::string interpreter = first.substr(2);
      if (interpreter.rfind("/usr/bin/env ", 0) == 0) interpreter = interpreter.substr(13);
      out.push_back({fs::relative(e.path(), root).string(), interpreter + " " + e.path().string()});
    }
  return out;
}

std::string readAllOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What a folder holds, every file and folder under it.
std::vector<std::string> contents(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Help, EveryProgramAndScriptPrintsItsUsageAndWritesNothing) {
  std::vector<Command> commands = programs();
  const std::vector<Command> found = scripts();
  commands.insert(commands.end(), found.begin(), found.end());
  for (const char* expected : {"Peltrix", "Brevilo", "Ostrelle", "peltrix-report-template", "peltrix-demo-summary",
                               "peltrix-solution-summary", "scripts/test.sh", "scripts/batch.sh"})
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const Command& c) { return c.name == expected; }))
        << expected << " is not in the table";
  const fs::path base = fs::temp_directory_path() / ("peltrix_help_" + std::to_string(::getpid()));
  fs::remove_all(base);
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const fs::path work = base / "work", said = base / "said";
    fs::remove_all(base);
    fs::create_directories(work / "home");
    fs::create_directories(said);
    const std::vector<std::string> before = contents(work);
    // Headless, its home and settings inside the folder, no display to open a window on.
    const std::string cmd = "cd " + work.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" +
                            (work / "home").string() + " XDG_CONFIG_HOME=" + (work / "home" / ".config").string() +
                            " PELTRIX_CONFIG_DIR=" + (work / "config").string() + " " + c.line +
                            " --help >" + (said / "out").string() + " 2>" + (said / "err").string() + " </dev/null";
    const int status = runCommand(cmd, kHelpLimit);
    const std::string out = readAllOf(said / "out"), err = readAllOf(said / "err");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n" << out << err;
    std::string lower = out;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // The benchmark programs print the benchmark library's own usage.
    EXPECT_TRUE(lower.find("usage") != std::string::npos || out.find("--benchmark_filter") != std::string::npos)
        << "no usage on standard output: " << out.substr(0, 300) << err.substr(0, 300);
    EXPECT_EQ(contents(work), before) << "it wrote into its folder";
  }
  if (!HasFailure()) fs::remove_all(base);
}

}  // namespace
}  // namespace peltrix::testing
