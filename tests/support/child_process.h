// Waiting for a child process of a test, never without a limit: a child that
// does not end in time is killed, so a hung X server, window manager or child
// program fails the test instead of holding the whole run.
#pragma once

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace peltrix::testing {

// Waits up to `limit` for the child to end; its status goes to *status. A
// child still running then is killed (SIGKILL) and reaped (for a few seconds
// at most). Returns whether it ended by itself within the limit.
inline bool waitForChild(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
  using Clock = std::chrono::steady_clock;
  int st = 0;
  const auto reaped = [&](Clock::time_point until) {
    for (;;) {
      const pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid || r < 0) return true;  // ended, or no such child (reaped already)
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const bool ended = reaped(Clock::now() + limit);
  if (!ended) {
    ::kill(pid, SIGKILL);
    reaped(Clock::now() + std::chrono::seconds(10));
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

}  // namespace peltrix::testing
