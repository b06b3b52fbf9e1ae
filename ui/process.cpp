#include "ui/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>

#include "sheet/side_by_side.h"

extern char** environ;

namespace fs = std::filesystem;

namespace peltrix::ui {

namespace {

// The companions this program started that have not ended yet. Never
// destroyed: a reaper may still run while the program ends on a desktop.
struct Companions {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

Companions& companions() {
  static Companions* c = new Companions;
  return *c;
}

}  // namespace

fs::path appFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

StartResult startProgramIn(const fs::path& folder, std::string_view name, const std::vector<std::string>& args) {
  StartResult r;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    r.error = "invalid program name \"" + std::string(name) + "\"";
    return r;
  }
  fs::path program = folder / std::string(name);
  if (::access(program.c_str(), X_OK) != 0) {
    r.error = program.string() + ": " + std::strerror(errno);
    return r;
  }
  std::vector<std::string> argvStore;
  argvStore.push_back(program.string());
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    r.error = program.string() + ": " + std::strerror(rc);
    return r;
  }
  // The caller goes on at once; a detached reaper collects the companion when
  // it ends, so that it leaves no zombie behind, and counts it as ended.
  Companions& c = companions();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    ++c.running;
  }
  const auto ended = [&c] {
    std::lock_guard<std::mutex> hold(c.lock);
    --c.running;
    c.ended.notify_all();
  };
  bool reaping = false;
  try {
    reaping = sheet::leaveRunning([pid, ended] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      ended();
    });
  } catch (...) {
    ended();  // no reaper: nobody would count the companion as ended
    throw;
  }
  if (!reaping) {
    ended();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread to collect " + program.string() + " when it ends");
  }
  r.started = true;
  r.pid = pid;
  return r;
}

StartResult startCompanion(std::string_view name, const std::vector<std::string>& args) {
  return startProgramIn(appFolder(), name, args);
}

void waitForCompanions() {
  Companions& c = companions();
  std::unique_lock<std::mutex> hold(c.lock);
  c.ended.wait(hold, [&c] { return c.running == 0; });
}

}  // namespace peltrix::ui
