#include "sheet/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <system_error>

#include "sheet/io/files.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/io/zip_writer.h"

namespace peltrix::sheet::io {

namespace {
// The mark of the temporary files of this program's saves, between the
// target's name and the six characters that make each name unique.
constexpr std::string_view kTemporaryMark = ".peltrix-save.";
// The mark as a regular expression matches it: its dots escaped.
constexpr std::string_view kTemporaryMarkPattern = R"(\.peltrix-save\.)";
constexpr bool patternIsTheMark() {
  std::size_t at = 0;
  for (const char c : kTemporaryMarkPattern)
    if (c != '\\' && (at >= kTemporaryMark.size() || kTemporaryMark[at++] != c)) return false;
  return at == kTemporaryMark.size();
}
static_assert(patternIsTheMark(), "the pattern of the temporary files' mark is the mark");
constexpr std::size_t kBufferBytes = 1 << 20;
// Written bytes handed to the disk as the file grows, and made durable by a sync on a
// thread of its own while the rest is written, so that the sync before the rename stores
// the last few megabytes only. Handed to the disk is not yet on it: a disk with a cache of
// its own (a virtual machine's, whose host keeps what it is given in memory) stores what it
// holds when a sync asks, and a sync at the end alone waited for the whole file there (a
// result of 500 analyses, 26.6 MB: 16-18 ms, the last of the save, on no processor; with
// the syncs beside, 0.4-2 ms).
constexpr std::size_t kWritebackBytes = std::size_t(4) << 20;
}

TemporaryFile createTemporaryBeside(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path t(target);
  fs::path dir = t.parent_path();
  if (dir.empty()) dir = ".";
  TemporaryFile out;
  out.path = (dir / ("." + t.filename().string() + std::string(kTemporaryMark) + "XXXXXX")).string();
  out.fd = ::mkostemp(out.path.data(), O_CLOEXEC);
  if (out.fd < 0) throw FileError(target, std::string("cannot create a file in the folder: ") + std::strerror(errno));
  ::fchmod(out.fd, 0644);
  return out;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  TemporaryFile tmp = createTemporaryBeside(path_);
  tmp_ = std::move(tmp.path);
  fd_ = tmp.fd;
}

AtomicFile::AtomicFile(std::string path, TemporaryFile created)
    : path_(std::move(path)), tmp_(std::move(created.path)), fd_(created.fd) {}

AtomicFile::~AtomicFile() {
  awaitSyncBeside();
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
    // Started, not waited for; a failure shows in a sync beside or in that of commit().
    ::sync_file_range(fd_, off_t(handedToDisk_), off_t(written_ - handedToDisk_), SYNC_FILE_RANGE_WRITE);
    handedToDisk_ = written_;
    // One sync beside at a time: while one runs, the next waits for more bytes.
    if (syncBesideDone_.load(std::memory_order_acquire)) startSyncBeside();
  }
}

void AtomicFile::startSyncBeside() {
  awaitSyncBeside();
  if (syncBesideError_ != 0) return;  // commit() reports it
  syncBesideDone_.store(false, std::memory_order_relaxed);
  const unsigned started = syncBeside_.start(1, [this, fd = fd_](unsigned) {
    if (::fdatasync(fd) != 0) syncBesideError_ = errno;
    syncBesideDone_.store(true, std::memory_order_release);
  });
  // No thread to be had: the sync of commit() stores the whole file, as it would anyway.
  if (started == 0) syncBesideDone_.store(true, std::memory_order_relaxed);
}

// The sync beside, if one runs, ended (its failure, which its thread wrote, is read after this).
void AtomicFile::awaitSyncBeside() { syncBeside_.end(); }

void AtomicFile::flush() {
  writeAll(buffer_);
  buffer_.clear();
}

void AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0) throw FileError(path_, "the file is closed");
  if (buffer_.size() + bytes.size() > kBufferBytes) flush();
  if (bytes.size() >= kBufferBytes) {
    writeAll(bytes);
    return;
  }
  // The buffer takes its room when the file is written in pieces, not for one small write.
  if (!buffer_.empty() && buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
  buffer_.append(bytes);
}

void AtomicFile::commit() {
  syncAndClose();
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    int e2 = errno;
    ::unlink(tmp_.c_str());
    throw FileError(path_, std::string("cannot replace the file: ") + std::strerror(e2));
  }
}

std::string AtomicFile::keep() {
  syncAndClose();
  return tmp_;
}

void AtomicFile::syncAndClose() {
  if (fd_ < 0) throw FileError(path_, "the file is closed");
  flush();
  // A failure of a sync beside is reported here: the kernel tells a failed write once, and
  // the sync below, coming after it, would find nothing wrong.
  awaitSyncBeside();
  int e = syncBesideError_;
  bool synced = e == 0;
  if (synced && ::fsync(fd_) != 0) {
    synced = false;
    e = errno;
  }
  bool closed = ::close(fd_) == 0;
  if (!closed) e = errno;
  fd_ = -1;
  if (!synced || !closed) {
    ::unlink(tmp_.c_str());
    throw FileError(path_, std::string("cannot write the file: ") + std::strerror(e));
  }
}

namespace {

// The bytes read at each end of a file: more than the local header of a
// workbook's first part and the record that ends a package take.
constexpr std::size_t kHeadBytes = 64;

// What a file of a temporary name holds, as far as the clean-up asks.
enum class Contents { Nothing, CutOffWorkbook, WholeWorkbook, Other };

Contents contentsOf(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Contents::Other;
  struct stat st {};
  std::string head(kHeadBytes, '\0'), tail(kHeadBytes, '\0');
  const bool statted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const auto readAt = [&](std::string& into, off_t at) {
    const ssize_t n = ::pread(fd, into.data(), into.size(), at);
    into.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  };
  if (statted && st.st_size > 0) {
    readAt(head, 0);
    readAt(tail, std::max<off_t>(0, st.st_size - static_cast<off_t>(tail.size())));
  }
  ::close(fd);
  if (!statted) return Contents::Other;
  if (st.st_size == 0) return Contents::Nothing;
  if (!beginsWithPartWrittenHere(head, kContentTypesPart)) return Contents::Other;
  return endsAsWholePackage(tail) ? Contents::WholeWorkbook : Contents::CutOffWorkbook;
}

}  // namespace

void removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds age) {
  namespace fs = std::filesystem;
  // "." + a workbook's name + the mark + six characters: the one name a save writes.
  static const std::regex marked(R"(\.[^/]+\.xlsx)" + std::string(kTemporaryMarkPattern) + "[A-Za-z0-9]{6}");
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path p = it->path();
    if (!std::regex_match(p.filename().string(), marked)) continue;
    std::error_code e2;
    if (!fs::is_regular_file(fs::symlink_status(p, e2))) continue;
    const auto written = fs::last_write_time(p, e2);
    if (e2 || now - written < age) continue;
    if (contentsOf(p) != Contents::Other) fs::remove(p, e2);
  }
}

}  // namespace peltrix::sheet::io
