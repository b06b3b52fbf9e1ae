#include "sheet/io/zip.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <new>

#include "sheet/io/files.h"

namespace peltrix::sheet::io {

namespace {
zip_t* Z(void* p) { return static_cast<zip_t*>(p); }

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A deflated part whose packed size, unpacked size and checksum the archive states (and
// which is not encrypted): unpacked by libdeflate in one call (unpackWhole), about
// twice as fast as libzip's zlib.
bool wholeDeflated(const zip_stat_t& st) {
  constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                                  ZIP_STAT_ENCRYPTION_METHOD;
  return (st.valid & needed) == needed && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE;
}

// Into `out`, sized for the part: false where the packed bytes do not unpack to
// exactly that size with the stated checksum.
// (Each call's decompressor and packed bytes its own, freed when it returns: nothing held by
// a thread from one part to the next, which a leak check between two reads would take for a
// leak.)
bool unpackWhole(zip_t* z, std::uint64_t index, const zip_stat_t& st, std::string& out) {
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  zip_file_t* f = zip_fopen_index(z, index, ZIP_FL_COMPRESSED);
  if (!f) return false;
  // The packed bytes copied into memory not cleared first (the copy writes every byte).
  const std::size_t packedSize = static_cast<std::size_t>(st.comp_size);
  const auto packed = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(packedSize, 1));
  std::size_t have = 0;
  while (have < packedSize) {
    const zip_int64_t got = zip_fread(f, packed.get() + have, packedSize - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  zip_fclose(f);
  if (have != packedSize) return false;
  std::size_t written = 0;
  const libdeflate_result r =
      libdeflate_deflate_decompress(decompressor.get(), packed.get(), packedSize, out.data(), out.size(), &written);
  return r == LIBDEFLATE_SUCCESS && written == out.size() &&
         libdeflate_crc32(0, out.data(), out.size()) == static_cast<std::uint32_t>(st.crc);
}
}  // namespace

void* ZipReader::openHandle() {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &err);
  if (!src) {
    zip_error_fini(&err);
    throw FileError(path_, "cannot read the file container");
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    std::string why = zip_error_strerror(&err);
    zip_source_free(src);
    zip_error_fini(&err);
    throw FileError(path_, "not a valid workbook file (zip archive: " + why + ")");
  }
  zip_error_fini(&err);
  return za;
}

ZipReader::ZipReader(std::string path, std::string bytes)
    : path_(std::move(path)), heldText_(std::move(bytes)), bytes_(heldText_) {
  index();
}

ZipReader::ZipReader(std::string path, FileBytes bytes)
    : path_(std::move(path)), heldFile_(std::move(bytes)), bytes_(heldFile_.data.get(), heldFile_.size) {
  index();
}

void ZipReader::index() {
  zip_t* za = Z(openHandle());
  zip_ = za;
  zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (name) index_.emplace(name, static_cast<std::uint64_t>(i));
  }
}

ZipReader::~ZipReader() {
  for (void* z : idle_) zip_discard(Z(z));
  if (zip_) zip_discard(Z(zip_));
}

bool ZipReader::has(std::string_view name) const { return index_.find(name) != index_.end(); }

std::vector<std::string> ZipReader::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : index_) out.push_back(k);
  return out;
}

std::uint64_t ZipReader::statedSize(std::string_view name) {
  auto it = index_.find(name);
  if (it == index_.end()) return 0;
  std::lock_guard<std::mutex> lock(idleMutex_);  // zip_ serves one caller at a time
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(Z(zip_), it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

void* ZipReader::takeHandle() {
  {
    std::lock_guard<std::mutex> lock(idleMutex_);
    if (!idle_.empty()) {
      void* z = idle_.back();
      idle_.pop_back();
      return z;
    }
  }
  return openHandle();
}

void ZipReader::giveBack(void* z) {
  std::lock_guard<std::mutex> lock(idleMutex_);
  idle_.push_back(z);
}

std::string ZipReader::read(std::string_view name) {
  std::string out;
  read(name, out);
  return out;
}

void ZipReader::read(std::string_view name, std::string& out) {
  auto it = index_.find(name);
  if (it == index_.end()) throw FileError(path_, "the part " + std::string(name) + " is missing");
  void* z = takeHandle();
  try {
    readWith(z, name, it->second, out);
    giveBack(z);
  } catch (...) {
    zip_discard(Z(z));  // a handle that failed is not used again
    throw;
  }
}

void ZipReader::readWith(void* z, std::string_view name, std::uint64_t index, std::string& out) {
  const ReadLimits& lim = readLimits();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(Z(z), index, 0, &st) != 0)
    throw FileError(path_, "the part " + std::string(name) + " cannot be read");
  if ((st.valid & ZIP_STAT_SIZE) && st.size > lim.maxPartBytes)
    throw FileError(path_, "the part " + std::string(name) + " is too large when unpacked");
  const std::string damaged = "the part " + std::string(name) + " is damaged or truncated";
  auto count = [&](std::uint64_t got) {
    if (totalRead_.fetch_add(got) + got > lim.maxTotalBytes)
      throw FileError(path_, "the file unpacks to more data than allowed");
  };
  // A deflated part's size is known and bounded by its packed size (deflate packs at
  // most about 1032:1): unpacked straight into the part's text, by libdeflate where the
  // archive states its checksum (checked after), else by libzip, where one more read
  // makes sure nothing follows (and lets libzip check the checksum). Other parts are
  // read piece by piece.
  const bool sized = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) &&
                     (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
  // (No part holds more packed bytes than the whole file.)
  if (sized && (st.size / 1100 > st.comp_size + 1 || st.comp_size > bytes_.size())) throw FileError(path_, damaged);
  if (sized) {
    const std::size_t size = static_cast<std::size_t>(st.size);
    count(size);
    out.resize(size);  // only what lies beyond the text held before is cleared
    if (wholeDeflated(st)) {
      if (!unpackWhole(Z(z), index, st, out)) throw FileError(path_, damaged);
      return;
    }
  }
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(Z(z), index, 0), &zip_fclose);
  if (!f) throw FileError(path_, "the part " + std::string(name) + " cannot be unpacked");
  if (sized) {
    std::size_t have = 0;
    while (have < out.size()) {
      zip_int64_t got = zip_fread(f.get(), out.data() + have, out.size() - have);
      if (got <= 0) throw FileError(path_, damaged);
      have += static_cast<std::size_t>(got);
    }
    char extra;
    if (zip_fread(f.get(), &extra, 1) != 0) throw FileError(path_, damaged);
    return;
  }
  out.clear();
  char buf[65536];
  for (;;) {
    zip_int64_t got = zip_fread(f.get(), buf, sizeof buf);
    if (got < 0) throw FileError(path_, damaged);
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
    count(static_cast<std::uint64_t>(got));
    if (out.size() > lim.maxPartBytes) throw FileError(path_, "the file unpacks to more data than allowed");
  }
}

}  // namespace peltrix::sheet::io
