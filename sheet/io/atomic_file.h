// A file written under a temporary name beside its target and renamed over
// it only once everything is on disk, so a failed write never leaves a
// half-written file. Every failure is a FileError naming the target.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace peltrix::sheet::io {

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder.
  explicit AtomicFile(std::string path);
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Flushes, syncs and renames the temporary file over the target.
  void commit();
  const std::string& path() const { return path_; }

 private:
  void flush();
  void writeAll(std::string_view bytes);
  std::string path_, tmp_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t written_ = 0, handedToDisk_ = 0;  // bytes written; of them, handed to the disk's writeback
};

// Removes from `folder` the temporary files that saves of workbooks left there
// when they were cut off (the program killed, the machine down): "." + a
// workbook's name (".xlsx") + "." + six letters or digits, as AtomicFile and the
// program's result saves name them, and the file an AtomicFile writes for such
// a file (one "." more in front, a second ending) — each only when nobody has
// written it for `age` (a save writes its file without pause; a save running
// beside this one keeps its files fresh). Other files stay; failures are ignored.
inline constexpr std::chrono::seconds kStaleTemporaryFileAge{120};
void removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds age = kStaleTemporaryFileAge);

}  // namespace peltrix::sheet::io
