// A folder of a test's own under the temporary folder: a new name each time
// (mkdtemp), so that two test runs at once, from two checkouts or two
// processes, never share a file; removed with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace peltrix::testing {

class ScratchFolder {
 public:
  // `prefix` begins the folder's name ("peltrix-xls" makes /tmp/peltrix-xls-Ab12Cd).
  explicit ScratchFolder(const std::string& prefix = "peltrix") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace peltrix::testing
