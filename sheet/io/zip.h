// Thin zip container access over libzip (deflated parts unpacked by libdeflate where the
// archive states their checksum), with size limits on reading (the
// writer is zip_writer.h). Parts may be read from several threads at once:
// each read takes an archive handle of its own over the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/io/files.h"

namespace peltrix::sheet::io {

class ZipReader {
 public:
  // Opens zip bytes held in memory; throws FileError(path, ...) when they are
  // no zip archive.
  ZipReader(std::string path, std::string bytes);
  ZipReader(std::string path, FileBytes bytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool has(std::string_view name) const;
  // The uncompressed part; throws FileError when missing, corrupt or above the limits.
  std::string read(std::string_view name);
  // The same into `out`, whose memory is used again (a caller reading many parts).
  void read(std::string_view name, std::string& out);
  std::vector<std::string> names() const;
  // The unpacked size the archive states for a part (0 when missing or unknown).
  std::uint64_t statedSize(std::string_view name);

 private:
  void index();        // the first handle and the parts' names
  void* openHandle();  // a fresh archive handle over bytes_
  void* takeHandle();  // an idle handle, or a fresh one
  void giveBack(void* z);
  void readWith(void* z, std::string_view name, std::uint64_t index, std::string& out);

  std::string path_;
  std::string heldText_;  // the bytes, as one of the two
  FileBytes heldFile_;
  std::string_view bytes_;
  void* zip_ = nullptr;
  std::mutex idleMutex_;
  std::vector<void*> idle_;  // handles for the reads of other threads
  std::map<std::string, std::uint64_t, std::less<>> index_;
  std::atomic<std::uint64_t> totalRead_{0};
};

}  // namespace peltrix::sheet::io
