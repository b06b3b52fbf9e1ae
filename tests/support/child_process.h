// The children of the tests, never waited for without a limit: a command the
// shell runs (in place of std::system), a program a test starts itself. A
// child that does not end in time is killed, with every process it started,
// and the test fails naming it, so a hung LibreOffice, X server, window
// manager or program run fails its test instead of holding the whole run.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace peltrix::testing {

// The limit of a command a test runs: far above the slowest child of the tests
// on a machine under load (the openpyxl check of three saved results beside
// LibreOffice, about 30 s at a load of 15 on 8 cores), and well inside the
// limit of the test itself (ctest's 1500 s).
inline constexpr std::chrono::seconds kCommandLimit{600};

namespace child_detail {

// Waits up to `limit` for the child to end and reaps it (its wait status to
// *status); false when it is still running then. A descriptor of the process
// wakes the wait the moment it ends; where the system has none, the child is
// looked at every few milliseconds.
inline bool reapedWithin(pid_t pid, std::chrono::milliseconds limit, int* status) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + limit;
  // The system call itself: Debian 12's C library declares its wrapper without C linkage for C++.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid || r < 0) break;  // ended, or no such child (reaped already)
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (fd >= 0) {
      pollfd ended{fd, POLLIN, 0};
      ::poll(&ended, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (fd >= 0) ::close(fd);
  return true;
}

}  // namespace child_detail

// Waits up to `limit` for the child to end; its status goes to *status. A
// child still running then is killed (SIGKILL) and reaped (for a few seconds
// at most). Returns whether it ended by itself within the limit.
inline bool waitForChild(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  int st = 0;
  const bool ended = child_detail::reapedWithin(pid, limit, &st);
  if (!ended) {
    ::kill(pid, SIGKILL);
    child_detail::reapedWithin(pid, std::chrono::seconds(10), &st);
  }
  if (status != nullptr) *status = st;
  return ended;
}

// Ends a child: SIGTERM, up to `grace` for it to end, then SIGKILL.
inline void endChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(10)) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  waitForChild(pid, grace);
}

// Runs `command` with /bin/sh, as std::system does, and waits up to `limit`
// for it. Its wait status, as std::system gives it; -1 when no shell started.
// A command still running at the limit is killed with every process it started
// (the shell runs in a process group of its own), and the test fails with a
// message naming the command.
inline int runCommand(const std::string& command, std::chrono::milliseconds limit = kCommandLimit) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    ADD_FAILURE() << "could not start the shell for: " << command;
    return -1;
  }
  int status = 0;
  if (child_detail::reapedWithin(pid, limit, &status)) return status;
  ::kill(-pid, SIGKILL);
  child_detail::reapedWithin(pid, std::chrono::seconds(10), &status);
  ADD_FAILURE() << "did not end within " << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                << " s and was killed: " << command;
  return -1;
}

// The file the shell's `command -v` finds for a program of that name on the
// PATH (found without starting a shell); empty where there is none.
inline std::string pathOf(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + std::string(program);
    struct stat file {};
    if (::stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

// Whether a program of that name is on the PATH.
inline bool onPath(std::string_view program) { return !pathOf(program).empty(); }

}  // namespace peltrix::testing
