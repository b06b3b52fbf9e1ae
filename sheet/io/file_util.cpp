// Reading whole files under a size limit and writing files atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sheet/io/files.h"

namespace peltrix::sheet {

namespace {
ReadLimits& limits() {
  static ReadLimits l;
  return l;
}
}  // namespace

const ReadLimits& readLimits() { return limits(); }
void setReadLimits(const ReadLimits& l) { limits() = l; }

std::string readFileBytes(const std::string& path, std::uint64_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    throw FileError(path, e == ENOENT ? "the file does not exist" : std::string("cannot open the file: ") + std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(path, "not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    throw FileError(path, "the file is too large");
  }
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      throw FileError(path, std::string("cannot read the file: ") + std::strerror(e));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  ::close(fd);
  return out;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(path, std::string("cannot create a file in the folder: ") + std::strerror(errno));
  ::fchmod(fd, 0644);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      throw FileError(path, std::string("cannot write the file: ") + std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  bool synced = ::fsync(fd) == 0;
  int e = errno;
  bool closed = ::close(fd) == 0;
  if (!closed) e = errno;
  if (!synced || !closed) {
    ::unlink(tmpl.c_str());
    throw FileError(path, std::string("cannot write the file: ") + std::strerror(e));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    throw FileError(path, std::string("cannot replace the file: ") + std::strerror(e));
  }
}

}  // namespace peltrix::sheet
