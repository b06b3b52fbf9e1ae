#include "sheet/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "sheet/io/files.h"

namespace peltrix::sheet::io {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
// Written bytes handed to the disk as the file grows, so that the sync before the
// rename waits for the last few megabytes only, not for the whole file (a result of
// 500 analyses, 22 MB: 30-60 ms at the end of the save).
constexpr std::size_t kWritebackBytes = std::size_t(4) << 20;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  namespace fs = std::filesystem;
  fs::path target(path_);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  tmp_ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);
  if (fd_ < 0) throw FileError(path_, std::string("cannot create a file in the folder: ") + std::strerror(errno));
  ::fchmod(fd_, 0644);
  buffer_.reserve(kBufferBytes);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
}

void AtomicFile::writeAll(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw FileError(path_, std::string("cannot write the file: ") + std::strerror(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  written_ += bytes.size();
  if (written_ - handedToDisk_ >= kWritebackBytes) {
    // Started, not waited for; a failure shows in the sync of commit().
    ::sync_file_range(fd_, off_t(handedToDisk_), off_t(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
  }
}

void AtomicFile::flush() {
  writeAll(buffer_);
  buffer_.clear();
}

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) throw FileError(path_, "the file is closed");
  if (buffer_.size() + bytes.size() > kBufferBytes) flush();
  if (bytes.size() >= kBufferBytes) writeAll(bytes);
  else buffer_.append(bytes);
}

void AtomicFile::commit() {
  if (fd_ < 0) throw FileError(path_, "the file is closed");
  flush();
  bool synced = ::fsync(fd_) == 0;
  int e = errno;
  bool closed = ::close(fd_) == 0;
  if (!closed) e = errno;
  fd_ = -1;
  if (!synced || !closed) {
    ::unlink(tmp_.c_str());
    throw FileError(path_, std::string("cannot write the file: ") + std::strerror(e));
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    int e2 = errno;
    ::unlink(tmp_.c_str());
    throw FileError(path_, std::string("cannot replace the file: ") + std::strerror(e2));
  }
}

void removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds age) {
  namespace fs = std::filesystem;
  static const std::regex pattern(R"(\.\.?[^/]+\.xlsx\.[A-Za-z0-9]{6}(\.[A-Za-z0-9]{6})?)");
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path p = it->path();
    if (!std::regex_match(p.filename().string(), pattern)) continue;
    std::error_code e2;
    if (!fs::is_regular_file(fs::symlink_status(p, e2))) continue;
    const auto written = fs::last_write_time(p, e2);
    if (e2 || now - written < age) continue;
    fs::remove(p, e2);
  }
}

}  // namespace peltrix::sheet::io
