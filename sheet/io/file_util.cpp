// Reading whole files under a size limit and writing files atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sheet/io/atomic_file.h"
#include "sheet/io/files.h"
#include "sheet/side_by_side.h"

namespace peltrix::sheet {

namespace {
ReadLimits& limits() {
  static ReadLimits l;
  return l;
}
}  // namespace

const ReadLimits& readLimits() { return limits(); }
void setReadLimits(const ReadLimits& l) { limits() = l; }

namespace {

// A regular file open for reading, no larger than the limit it was opened under.
class ReadableFile {
 public:
  ReadableFile(const std::string& path, std::uint64_t maxBytes) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      int e = errno;
      throw FileError(path, e == ENOENT ? "the file does not exist"
                                        : std::string("cannot open the file: ") + std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw FileError(path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
      ::close(fd_);
      throw FileError(path, "the file is too large");
    }
    size_ = static_cast<std::size_t>(st.st_size);
  }
  ~ReadableFile() { ::close(fd_); }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  std::size_t size() const { return size_; }
  // Up to n bytes from `offset` into `out`: how many there were (fewer where the file ends first).
  std::size_t readAt(char* out, std::size_t n, std::size_t offset) const {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw FileError(path_, std::string("cannot read the file: ") + std::strerror(errno));
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace

std::string readFileBytes(const std::string& path, std::uint64_t maxBytes) {
  const ReadableFile file(path, maxBytes);
  std::string out;
  out.resize(file.size());
  out.resize(file.readAt(out.data(), out.size(), 0));
  return out;
}

FileBytes readFileSideBySide(const std::string& path, std::uint64_t maxBytes) {
  // Slices of at least this size, one per core (eight at most).
  constexpr std::size_t kMinSlice = std::size_t(1) << 20;
  constexpr unsigned kMostThreads = 8;
  const ReadableFile file(path, maxBytes);
  FileBytes bytes;
  bytes.data = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(file.size(), 1));
  const std::size_t slices = std::clamp<std::size_t>(file.size() / kMinSlice, 1, loopThreads(file.size(), kMostThreads));
  const std::size_t perSlice = (file.size() + slices - 1) / slices;
  std::vector<std::size_t> got(slices, 0);
  sideBySide(slices, [&](std::size_t k) {
    const std::size_t from = std::min(file.size(), k * perSlice), n = std::min(file.size() - from, perSlice);
    got[k] = file.readAt(bytes.data.get() + from, n, from);
  });
  // A file cut short meanwhile: its bytes up to the first slice that found its end.
  for (std::size_t k = 0; k < slices; ++k) {
    bytes.size += got[k];
    if (got[k] < std::min(file.size() - std::min(file.size(), k * perSlice), perSlice)) break;
  }
  return bytes;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  io::AtomicFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace peltrix::sheet
