#include "sheet/io/zip.h"

#include <zip.h>

#include "sheet/io/files.h"

namespace peltrix::sheet::io {

namespace {
zip_t* Z(void* p) { return static_cast<zip_t*>(p); }
}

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

ZipReader::ZipReader(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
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
  zip_file_t* f = zip_fopen_index(Z(z), index, 0);
  if (!f) throw FileError(path_, "the part " + std::string(name) + " cannot be unpacked");
  auto fail = [&](const std::string& why) {
    zip_fclose(f);
    throw FileError(path_, why);
  };
  auto count = [&](std::uint64_t got) {
    if (totalRead_.fetch_add(got) + got > lim.maxTotalBytes) fail("the file unpacks to more data than allowed");
  };
  // A deflated part's size is known and bounded by its packed size (deflate packs at
  // most about 1032:1): unpacked straight into the part's text, then one more read
  // makes sure nothing follows (and lets libzip check the checksum). Other parts
  // are read piece by piece.
  const bool sized = (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) &&
                     (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
  if (sized && st.size / 1100 > st.comp_size + 1) fail("the part " + std::string(name) + " is damaged or truncated");
  if (sized) {
    const std::size_t size = static_cast<std::size_t>(st.size);
    count(size);
    out.resize(size);  // only what lies beyond the text held before is cleared
    std::size_t have = 0;
    while (have < size) {
      zip_int64_t got = zip_fread(f, out.data() + have, size - have);
      if (got <= 0) fail("the part " + std::string(name) + " is damaged or truncated");
      have += static_cast<std::size_t>(got);
    }
    char extra;
    zip_int64_t got = zip_fread(f, &extra, 1);
    if (got != 0) fail("the part " + std::string(name) + " is damaged or truncated");
    zip_fclose(f);
    return;
  }
  out.clear();
  char buf[65536];
  for (;;) {
    zip_int64_t got = zip_fread(f, buf, sizeof buf);
    if (got < 0) fail("the part " + std::string(name) + " is damaged or truncated");
    if (got == 0) break;
    out.append(buf, static_cast<std::size_t>(got));
    count(static_cast<std::uint64_t>(got));
    if (out.size() > lim.maxPartBytes) fail("the file unpacks to more data than allowed");
  }
  zip_fclose(f);
}

}  // namespace peltrix::sheet::io
