// What the tests that run the programs share: the folder the programs are
// built into (beside the test executables), a whole file read as bytes, a
// program folder of a test's own and a script run by Peltrix in it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace peltrix::testing {

// The folder of the running test executable (build/bin, beside the programs).
inline std::filesystem::path binFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path();
}

// The whole file as bytes ("" when it cannot be read).
inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The folder of the real instrument exports, ../shared/data/real beside the
// repository, looked for from the source tree up (a worktree may lie a level
// deeper than the checkout beside the shared data); empty when there is none.
inline std::filesystem::path realExportsFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::path at = fs::absolute(PELTRIX_SOURCE_DIR, ec); !at.empty(); at = at.parent_path()) {
    const fs::path candidate = at.parent_path() / "shared" / "data" / "real";
    if (fs::is_directory(candidate, ec)) return candidate;
    if (at == at.parent_path()) break;
  }
  return {};
}

// A program folder of its own, `dir`/program: the two programs (hard links to
// the built ones where the file system allows) and the
// parameter folders beside them, with a Setting.txt (CRLF, as Ostrelle writes
// it) sending laser results to `laser` and solution results to `solution`
// (by default `dir`/results/laser and `dir`/results/solution), both created.
// The program folder.
inline std::filesystem::path installPrograms(const std::filesystem::path& dir, std::filesystem::path laser = {},
                                             std::filesystem::path solution = {}) {
  namespace fs = std::filesystem;
  if (laser.empty()) laser = dir / "results" / "laser";
  if (solution.empty()) solution = dir / "results" / "solution";
  const fs::path program = dir / "program";
  fs::create_directories(program);
  // Linked, not copied, where the file system allows: a copy writes 31 MB afresh
  // for every test that runs the programs (about 0.1 CPU s of the system's time
  // each). Nothing writes to the program files.
  for (const char* p : {"Peltrix", "Ostrelle"}) {
    std::error_code ec;
    fs::create_hard_link(binFolder() / p, program / p, ec);
    if (ec) fs::copy_file(binFolder() / p, program / p);
  }
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, program / d, fs::copy_options::recursive);
  fs::create_directories(laser);
  fs::create_directories(solution);
  std::ofstream(program / "PersonalizedSetting" / "Setting.txt") << laser.string() << "\r\n"
                                                                 << solution.string() << "\r\n";
  return program;
}

// Where a script run writes what the program says.
struct ScriptRunFiles {
  std::string config = "config";  // the settings folder under the run's folder
  std::string err = "stderr.txt"; // the file that takes stderr
  bool withStdout = false;        // stdout into the same file
};

// Runs `dir`/program/Peltrix on the script text `text` (saved as `dir`/`name`),
// in `dir`, with a settings folder of its own; the exit code (-1 when the
// program did not exit).
inline int runPeltrixScript(const std::filesystem::path& dir, const std::string& name, const std::string& text,
                            const ScriptRunFiles& files = {}) {
  std::ofstream(dir / name) << text;
  const std::string out = (dir / files.err).string();
  const std::string cmd = "cd " + dir.string() + " && PELTRIX_CONFIG_DIR=" + (dir / files.config).string() + " " +
                          (dir / "program" / "Peltrix").string() + " --script " + (dir / name).string() +
                          (files.withStdout ? " >" + out + " 2>&1" : " 2>" + out);
  const int status = runCommand(cmd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace peltrix::testing
