// A file written under a temporary name beside its target and renamed over
// it only once everything is on disk, so a failed write never leaves a
// half-written file. Every failure is a FileError naming the target.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "sheet/side_by_side.h"

namespace peltrix::sheet::io {

struct TemporaryFile;

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder.
  explicit AtomicFile(std::string path);
  // Writes into a temporary file created beside `path` already
  // (createTemporaryBeside), which it takes over: the file keeps its one name.
  AtomicFile(std::string path, TemporaryFile created);
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Flushes, syncs and renames the temporary file over the target.
  void commit();
  // Flushes, syncs and closes the temporary file, which keeps its name: the
  // caller gives it the target's (or removes it). Its path.
  std::string keep();
  const std::string& path() const { return path_; }

 private:
  void flush();
  void syncAndClose();
  void writeAll(std::string_view bytes);
  void startSyncBeside();
  void awaitSyncBeside();
  std::string path_, tmp_;
  int fd_ = -1;
  std::string buffer_;
  std::size_t written_ = 0, handedToDisk_ = 0;  // bytes written; of them, handed to the disk's writeback
  // A large file's bytes made durable as it grows, by a sync on a thread of its own while the
  // rest is written (the sync of commit() then finds little left): the thread, whether its
  // sync has returned, and its failure (an errno, reported by commit()).
  Beside syncBeside_;
  std::atomic<bool> syncBesideDone_{true};
  int syncBesideError_ = 0;
};

// A new empty file beside `target` under a temporary name of this program's
// saves, which carries their mark: "." + the target's name + ".peltrix-save." +
// six letters or digits; created with mode 0644, its descriptor closed on exec.
// Throws FileError naming the target.
struct TemporaryFile {
  std::string path;
  int fd = -1;
};
TemporaryFile createTemporaryBeside(const std::string& target);

// Removes from `folder` the temporary files that saves of workbooks (".xlsx")
// left there when they were cut off (the program killed, the machine down), each
// only when nobody has written it for `age` (a save writes its file without
// pause; a save running beside this one keeps its files fresh) and only what a
// save of this program writes: a name with the mark of createTemporaryBeside,
// "." + a workbook's name + ".peltrix-save." + six letters or digits, whose
// bytes are none (cut off before its first write) or begin as this program
// begins a workbook (its zip writer's first part, kContentTypesPart). Every
// other file stays, whatever its name, bytes or age (".Cut.xlsx.bak001", a
// hidden copy of a cut-off result; ".X.xlsx.Rev001"; the names earlier versions
// of the program wrote); failures are ignored.
inline constexpr std::chrono::seconds kStaleTemporaryFileAge{120};
void removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds age = kStaleTemporaryFileAge);

}  // namespace peltrix::sheet::io
