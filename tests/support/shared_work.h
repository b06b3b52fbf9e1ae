// Work that the test processes of one test program share. ctest runs every
// test case in a process of its own, so a fixture set up once per test suite
// is still set up once per test case; sharedWork() does the work once per
// build: the first process to ask does it in a folder under the temporary
// folder, the others wait for it (a file lock) and then read what it left.
// The folder's name holds the test program's path, size and time, those of
// the programs beside it that the work starts (Peltrix), the newest time of
// the shipped parameter files and the demo's script: a rebuilt program, a
// changed parameter file or script does the work anew, and the folders of
// older builds of the same program go. A process that dies in the middle leaves no finished mark: the
// next one starts over. sharedFolder() does the same for work that every test
// program shares (LibreOffice's set-up profile, tests/support/office_profile.h).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "tests/support/program_files.h"

namespace peltrix::testing {

namespace shared_work_detail {

inline std::string hexHash(const std::string& text) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016zx", std::hash<std::string>{}(text));
  return buf;
}

// Size and time of a file ("-" when it is not there).
inline std::string stamp(const std::filesystem::path& p) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return "-";
  const auto time = std::filesystem::last_write_time(p, ec);
  return std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count());
}

// The newest time of the files under a folder of the source tree.
inline std::string newestUnder(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_time_type newest{};
  long files = 0;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto t = fs::last_write_time(it->path(), ec);
    if (!ec && t > newest) newest = t;
    ++files;
  }
  return std::to_string(files) + "@" + std::to_string(newest.time_since_epoch().count());
}

}  // namespace shared_work_detail

// The folder `family` + a hash of `identity` under the temporary folder, made
// by `make` once: the first process to ask makes it, the others wait for it (a
// file lock, given back should `make` throw) and then find it finished. The
// folders of the same family with another identity go.
inline std::filesystem::path sharedFolder(const std::string& family, const std::string& identity,
                                          const std::function<void(const std::filesystem::path&)>& make) {
  namespace fs = std::filesystem;
  namespace d = shared_work_detail;
  const fs::path tmp = fs::temp_directory_path();
  const fs::path folder = tmp / (family + d::hexHash(identity));
  const fs::path done = folder / ".finished";

  struct Lock {
    int fd;
    explicit Lock(const fs::path& file) : fd(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
      if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
      if (fd < 0) return;
      ::flock(fd, LOCK_UN);
      ::close(fd);
    }
  } lock(tmp / (family + "lock"));
  if (!fs::exists(done)) {
    std::error_code ec;
    // What older builds left, and a half-done try of this one.
    for (const auto& e : fs::directory_iterator(tmp, ec))
      if (e.path().filename().string().rfind(family, 0) == 0 && e.path() != tmp / (family + "lock"))
        fs::remove_all(e.path(), ec);
    fs::create_directories(folder);
    make(folder);
    std::ofstream(done) << identity << "\n";
  }
  return folder;
}

inline std::filesystem::path sharedWork(const std::string& name,
                                        const std::function<void(const std::filesystem::path&)>& make) {
  namespace fs = std::filesystem;
  namespace d = shared_work_detail;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::string identity = d::stamp(self) + "|" + d::stamp(binFolder() / "Peltrix") + "|" +
                         d::stamp(binFolder() / "Ostrelle");
  for (const char* folder : {"CommonParameters", "PersonalizedSetting"})
    identity += "|" + d::newestUnder(fs::path(PELTRIX_SOURCE_DIR) / folder);
  identity += "|" + d::stamp(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.ui");  // the script large runs take
  return sharedFolder("peltrix_shared_" + d::hexHash(self.string() + "|" + name) + "_", identity, make);
}

}  // namespace peltrix::testing
