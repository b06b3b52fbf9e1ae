// Reads the values of .xls (BIFF) workbooks through FreeXL.
//
// FreeXL is not safe on damaged files: a few malformed bytes make it read
// past its buffers or crash, and it leaks on some failures. So the file is
// first checked here (compound-file header, sector tables and chains, the
// directory, the record structure of the workbook stream), and FreeXL then
// reads the checked bytes in a child process that hands the cells back
// through a pipe. Whatever FreeXL does on a file, the program gets the
// workbook or a FileError naming the file, and keeps running.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/io/loading.h"
#include "sheet/io/xls_check.h"

namespace peltrix::sheet {

// ---- The compound-file check ---------------------------------------------------

namespace io {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kDirEntryBytes = 128;
constexpr std::uint32_t kMiniSectorBytes = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kMaxBiffRecord = 8224;

struct Damaged {
  std::string reason;
};

std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes) : b_(bytes) {}

  std::string workbookStream() {
    readHeader();
    readFat();
    readDirectory();
    return streamOfWorkbook();
  }

 private:
  void readHeader() {
    static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (b_.size() < 8 || std::memcmp(b_.data(), kSignature, 8) != 0)
      throw Damaged{"not an .xls workbook (no compound-file header)"};
    if (b_.size() < kHeaderBytes) throw Damaged{"the file is truncated (compound-file header)"};
    if (u16(b_, 0x1C) != 0xFFFE) throw Damaged{"the file is damaged (wrong byte order mark)"};
    const std::uint16_t major = u16(b_, 0x1A), shift = u16(b_, 0x1E);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
      throw Damaged{"the file is damaged (unknown compound-file version or sector size)"};
    if (u16(b_, 0x20) != 6 || u32(b_, 0x38) != kMiniStreamCutoff)
      throw Damaged{"the file is damaged (unknown mini-sector layout)"};
    sectorBytes_ = std::size_t{1} << shift;
    if (b_.size() < sectorBytes_) throw Damaged{"the file is truncated"};
    sectorCount_ = b_.size() / sectorBytes_ - 1;  // whole sectors after the header
  }

  std::string_view sector(std::uint32_t s) const {
    return b_.substr((static_cast<std::size_t>(s) + 1) * sectorBytes_, sectorBytes_);
  }

  // The sectors of a chain that starts at `start` in `table`; `limit` sectors at most.
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                   std::size_t bound, const char* what) const {
    std::vector<std::uint32_t> out;
    std::vector<bool> seen(table.size(), false);
    for (std::uint32_t s = start; s != kEndOfChain;) {
      if (s >= table.size() || s >= bound)
        throw Damaged{std::string("the file is damaged (the ") + what + " points outside the file)"};
      if (seen[s]) throw Damaged{std::string("the file is damaged (the ") + what + " runs in a circle)"};
      seen[s] = true;
      out.push_back(s);
      s = table[s];
    }
    return out;
  }

  void readFat() {
    const std::uint32_t fatSectors = u32(b_, 0x2C);
    if (fatSectors == 0 || fatSectors > sectorCount_) throw Damaged{"the file is damaged (sector table size)"};
    std::vector<std::uint32_t> fatAt;
    for (std::size_t k = 0; k < 109 && fatAt.size() < fatSectors; ++k) fatAt.push_back(u32(b_, 0x4C + 4 * k));
    std::uint32_t difat = u32(b_, 0x44);
    std::uint32_t difatLeft = u32(b_, 0x48);
    const std::size_t perSector = sectorBytes_ / 4;
    std::vector<bool> seen(sectorCount_, false);
    while (fatAt.size() < fatSectors) {
      if (difatLeft-- == 0 || difat >= sectorCount_ || seen[difat])
        throw Damaged{"the file is damaged (sector table index)"};
      seen[difat] = true;
      const std::string_view d = sector(difat);
      for (std::size_t k = 0; k + 1 < perSector && fatAt.size() < fatSectors; ++k) fatAt.push_back(u32(d, 4 * k));
      difat = u32(d, 4 * (perSector - 1));
    }
    fat_.reserve(fatAt.size() * perSector);
    for (std::uint32_t s : fatAt) {
      if (s >= sectorCount_) throw Damaged{"the file is damaged (a sector table lies outside the file)"};
      const std::string_view d = sector(s);
      for (std::size_t k = 0; k < perSector; ++k) fat_.push_back(u32(d, 4 * k));
    }
  }

  void readDirectory() {
    for (std::uint32_t s : chain(u32(b_, 0x30), fat_, sectorCount_, "directory chain")) dir_ += sector(s);
    const std::size_t entries = dir_.size() / kDirEntryBytes;
    if (entries == 0 || static_cast<unsigned char>(dir_[0x42]) != 5)
      throw Damaged{"the file is damaged (no root directory entry)"};
    for (std::size_t e = 0; e < entries; ++e) {
      const std::string_view d = std::string_view(dir_).substr(e * kDirEntryBytes, kDirEntryBytes);
      const unsigned type = static_cast<unsigned char>(d[0x42]);
      if (type == 0) continue;
      const std::uint16_t nameBytes = u16(d, 0x40);
      if (type > 5 || nameBytes > 64 || nameBytes % 2 != 0)
        throw Damaged{"the file is damaged (directory entry " + std::to_string(e) + ")"};
      for (std::size_t link : {0x44u, 0x48u, 0x4Cu}) {
        const std::uint32_t id = u32(d, link);
        if (id != kNoStream && id >= entries)
          throw Damaged{"the file is damaged (directory entry " + std::to_string(e) + ")"};
      }
      std::string name;
      for (std::size_t k = 0; k + 2 < nameBytes; k += 2) {
        const std::uint16_t ch = u16(d, k);
        name += ch < 128 ? static_cast<char>(std::tolower(ch)) : '?';
      }
      if (type == 2 && (name == "workbook" || name == "book") && workbook_ < 0) workbook_ = static_cast<long>(e);
    }
    if (workbook_ < 0) throw Damaged{"not an .xls workbook (the file holds no workbook stream)"};
  }

  std::string streamOfWorkbook() const {
    const std::string_view root = std::string_view(dir_).substr(0, kDirEntryBytes);
    const std::string_view wb = std::string_view(dir_).substr(static_cast<std::size_t>(workbook_) * kDirEntryBytes,
                                                              kDirEntryBytes);
    const std::uint32_t size = u32(wb, 0x78);
    if (sectorBytes_ == 4096 && u32(wb, 0x7C) != 0) throw Damaged{"the file is damaged (stream size)"};
    if (size > b_.size()) throw Damaged{"the file is damaged (the workbook stream is longer than the file)"};
    std::string out;
    if (size >= kMiniStreamCutoff) {
      const auto sectors = chain(u32(wb, 0x74), fat_, sectorCount_, "workbook stream chain");
      if (sectors.size() * sectorBytes_ < size) throw Damaged{"the file is truncated (workbook stream)"};
      for (std::uint32_t s : sectors) out += sector(s);
    } else {
      // Small streams live in the mini stream (64-byte sectors inside the root entry's chain).
      std::string mini;
      for (std::uint32_t s : chain(u32(root, 0x74), fat_, sectorCount_, "mini stream chain")) mini += sector(s);
      std::string miniFatBytes;
      const std::uint32_t miniFatSectors = u32(b_, 0x40);
      const auto mf = chain(u32(b_, 0x3C), fat_, sectorCount_, "mini sector table chain");
      if (mf.size() < miniFatSectors) throw Damaged{"the file is damaged (mini sector table)"};
      for (std::uint32_t s : mf) miniFatBytes += sector(s);
      std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
      for (std::size_t k = 0; k < miniFat.size(); ++k) miniFat[k] = u32(miniFatBytes, 4 * k);
      const auto sectors = chain(u32(wb, 0x74), miniFat, mini.size() / kMiniSectorBytes, "workbook stream chain");
      if (sectors.size() * kMiniSectorBytes < size) throw Damaged{"the file is truncated (workbook stream)"};
      for (std::uint32_t s : sectors) out += std::string_view(mini).substr(s * kMiniSectorBytes, kMiniSectorBytes);
    }
    out.resize(size);
    return out;
  }

  std::string_view b_;
  std::size_t sectorBytes_ = 512;
  std::size_t sectorCount_ = 0;
  std::vector<std::uint32_t> fat_;
  std::string dir_;
  long workbook_ = -1;
};

// The record structure of a BIFF5/BIFF8 workbook stream: every record lies
// within the stream, the stream begins with a workbook BOF, and every sheet
// record names itself within its record and points at a sheet BOF.
void checkBiff(std::string_view s) {
  constexpr std::uint16_t kBof = 0x0809, kBoundSheet = 0x0085;
  if (s.size() < 12 || u16(s, 0) != kBof || u16(s, 2) < 8)
    throw Damaged{"not an .xls workbook (the workbook stream does not begin with a BIFF5/BIFF8 header)"};
  const std::uint16_t version = u16(s, 4);
  if (version != 0x0500 && version != 0x0600) throw Damaged{"not a BIFF5/BIFF8 workbook (Excel 5 to 2003)"};
  const bool biff8 = version == 0x0600;
  std::vector<std::uint32_t> sheetOffsets;
  std::vector<bool> recordStart(s.size() + 1, false);
  std::size_t pos = 0;
  while (pos + 4 <= s.size()) {
    const std::uint16_t type = u16(s, pos), len = u16(s, pos + 2);
    if (len > kMaxBiffRecord || pos + 4 + len > s.size())
      throw Damaged{"the file is damaged (a record runs past the end of the workbook stream)"};
    recordStart[pos] = true;
    const std::string_view rec = s.substr(pos + 4, len);
    if (type == kBoundSheet) {
      if (len < 8) throw Damaged{"the file is damaged (a sheet record)"};
      const std::size_t chars = static_cast<unsigned char>(rec[6]);
      const std::size_t need = biff8 ? 8 + chars * ((static_cast<unsigned char>(rec[7]) & 1) ? 2 : 1) : 7 + chars;
      if (chars == 0 || need > len) throw Damaged{"the file is damaged (a sheet name)"};
      sheetOffsets.push_back(u32(rec, 0));
    }
    pos += 4 + len;
  }
  if (s.find_first_not_of('\0', pos) != std::string_view::npos)
    throw Damaged{"the file is damaged (a record runs past the end of the workbook stream)"};
  for (std::uint32_t off : sheetOffsets)
    if (off + 4 > s.size() || !recordStart[off] || u16(s, off) != kBof)
      throw Damaged{"the file is damaged (a sheet record points outside the workbook stream)"};
}

}  // namespace

std::string xlsProblem(std::string_view bytes) {
  try {
    checkBiff(CompoundFile(bytes).workbookStream());
    return {};
  } catch (const Damaged& d) {
    return d.reason;
  }
}

}  // namespace io

// ---- Reading in a child process --------------------------------------------------

namespace {

// What the child writes to the pipe, one record after another (native byte order):
//   'N' u32 length, name     a sheet
//   'R' u32 rows, u16 cols   its dimensions
//   'D' u32 row, u16 col, f64 value
//   'T' u32 row, u16 col, u32 length, UTF-8 text
//   'P'                      the workbook is password protected (last record)
//   'F' i32 code, u8 stage   FreeXL refused the file (last record)
//   'Z'                      the end of the workbook
enum Stage : std::uint8_t { kOpen, kSheetCount, kSheetName, kSelect, kDimensions, kUnsupported };

constexpr int kChildSeconds = 60;
constexpr int kChildDone = 0;

class PipeWriter {
 public:
  explicit PipeWriter(int fd) : fd_(fd) {}
  ~PipeWriter() { flush(); }
  template <class T>
  void put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes(b, sizeof(T));
  }
  void bytes(const char* p, std::size_t n) {
    buf_.append(p, n);
    if (buf_.size() >= 1 << 16) flush();
  }
  void flush() {
    std::size_t done = 0;
    while (done < buf_.size()) {
      const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);  // the parent stopped listening
      done += static_cast<std::size_t>(n);
    }
    buf_.clear();
  }

 private:
  int fd_;
  std::string buf_;
};

// The child: FreeXL reads the checked bytes (from a memory file, so that it
// sees exactly what was checked) and the cells go to the pipe.
[[noreturn]] void readInChild(const std::string& bytes, int out) {
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
  const int mem = ::memfd_create("peltrix-xls", 0);
  if (mem < 0) ::_exit(4);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(mem, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(4);
    done += static_cast<std::size_t>(n);
  }
  const std::string memPath = "/proc/self/fd/" + std::to_string(mem);
  {
    PipeWriter w(out);
    auto refuse = [&](int rc, Stage stage) {
      w.put('F');
      w.put(static_cast<std::int32_t>(rc));
      w.put(static_cast<std::uint8_t>(stage));
      w.flush();
      ::_exit(kChildDone);
    };
    const void* h = nullptr;
    if (int rc = freexl_open(memPath.c_str(), &h); rc != FREEXL_OK) refuse(rc, kOpen);
    if (!h) refuse(FREEXL_OK, kUnsupported);  // FreeXL 1.0 "opens" workbooks with charts this way
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
      w.put('P');
      w.flush();
      ::_exit(kChildDone);
    }
    unsigned int sheets = 0;
    if (int rc = freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets); rc != FREEXL_OK) refuse(rc, kSheetCount);
    for (unsigned int i = 0; i < sheets && i < 0xFFFF; ++i) {
      const char* name = nullptr;
      if (int rc = freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name); rc != FREEXL_OK || !name)
        refuse(rc, kSheetName);
      const std::uint32_t len = static_cast<std::uint32_t>(std::strlen(name));
      w.put('N');
      w.put(len);
      w.bytes(name, len);
      if (int rc = freexl_select_active_worksheet(h, static_cast<unsigned short>(i)); rc != FREEXL_OK)
        refuse(rc, kSelect);
      unsigned int rows = 0;
      unsigned short cols = 0;
      if (int rc = freexl_worksheet_dimensions(h, &rows, &cols); rc != FREEXL_OK) refuse(rc, kDimensions);
      w.put('R');
      w.put(static_cast<std::uint32_t>(rows));
      w.put(static_cast<std::uint16_t>(cols));
      if (rows > static_cast<unsigned>(kMaxRows) || cols > kMaxCols) continue;  // the parent refuses it
      for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
          FreeXL_CellValue v;
          if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
          switch (v.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE:
              w.put('D');
              w.put(static_cast<std::uint32_t>(r));
              w.put(static_cast<std::uint16_t>(c));
              w.put(v.type == FREEXL_CELL_INT ? static_cast<double>(v.value.int_value) : v.value.double_value);
              break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
              if (v.value.text_value) {
                const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(v.value.text_value));
                w.put('T');
                w.put(static_cast<std::uint32_t>(r));
                w.put(static_cast<std::uint16_t>(c));
                w.put(n);
                w.bytes(v.value.text_value, n);
              }
              break;
            default: break;
          }
        }
    }
    w.put('Z');
  }
  ::_exit(kChildDone);
}

// Everything the child writes, until it closes the pipe.
enum class Reading { Done, TimedOut, TooLarge };
Reading readAll(int fd, std::string& out, std::size_t limit, std::chrono::steady_clock::time_point deadline) {
  char buf[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Reading::TimedOut;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Reading::TimedOut;
    if (ready < 0) return Reading::Done;  // the parser sees what came
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Reading::Done;
    if (out.size() + static_cast<std::size_t>(n) > limit) return Reading::TooLarge;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

class Records {
 public:
  explicit Records(std::string_view b) : b_(b) {}
  bool more() const { return pos_ < b_.size(); }
  template <class T>
  bool get(T& v) {
    if (b_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&v, b_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool text(std::uint32_t n, std::string_view& t) {
    if (b_.size() - pos_ < n) return false;
    t = b_.substr(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::string_view b_;
  std::size_t pos_ = 0;
};

std::string refusal(std::int32_t rc, std::uint8_t stage) {
  if (stage == kSheetCount && rc == FREEXL_OK) return "the workbook holds no sheet";
  switch (stage) {
    case kOpen: return "not a readable .xls workbook (error " + std::to_string(rc) + ")";
    case kUnsupported:
      return "the .xls reader cannot read this workbook (it holds a chart or another object the reader does "
             "not support); save it as .xlsx and choose that file";
    case kSheetName: return "a sheet name cannot be read";
    default: return "a sheet cannot be read (error " + std::to_string(rc) + ")";
  }
}

}  // namespace

Workbook& openXls(Application& app, const std::string& path) {
  const std::string bytes = readFileBytes(path, readLimits().maxFileBytes);
  if (bytes.empty()) throw FileError(path, "the file is empty");
  if (std::string problem = io::xlsProblem(bytes); !problem.empty()) throw FileError(path, problem);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw FileError(path, std::string("cannot read the file: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw FileError(path, std::string("cannot read the file: ") + std::strerror(e));
  }
  if (pid == 0) {
    ::close(fds[0]);
    readInChild(bytes, fds[1]);
  }
  ::close(fds[1]);
  std::string cells;
  const Reading reading = readAll(fds[0], cells, readLimits().maxPartBytes,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds));
  ::close(fds[0]);
  if (reading != Reading::Done) ::kill(pid, SIGKILL);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reading == Reading::TimedOut)
    throw FileError(path, "the workbook could not be read within " + std::to_string(kChildSeconds) + " seconds");
  if (reading == Reading::TooLarge) throw FileError(path, "the workbook's cells are larger than allowed");
  if (waited == pid && WIFSIGNALED(status))
    throw FileError(path, "the workbook is damaged (the .xls reader stopped on it with signal " +
                              std::to_string(WTERMSIG(status)) + ")");
  if (waited == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != kChildDone))
    throw FileError(path, "the workbook is damaged (the .xls reader stopped on it)");

  Records in(cells);
  io::LoadingBook lb(app, path);
  Sheet* s = nullptr;
  std::uint32_t rows = 0;
  std::uint16_t cols = 0;
  const FileError damaged(path, "the workbook is damaged (the .xls reader stopped on it)");
  for (;;) {
    char kind = 0;
    if (!in.get(kind)) throw damaged;
    if (kind == 'Z') break;
    if (kind == 'P') throw FileError(path, "the workbook is password protected");
    if (kind == 'F') {
      std::int32_t rc = 0;
      std::uint8_t stage = 0;
      if (!in.get(rc) || !in.get(stage)) throw damaged;
      throw FileError(path, refusal(rc, stage));
    }
    if (kind == 'N') {
      std::uint32_t n = 0;
      std::string_view name;
      if (!in.get(n) || !in.text(n, name)) throw damaged;
      s = &lb.addSheet(std::string(name));
      rows = 0;
      cols = 0;
      continue;
    }
    if (kind == 'R') {
      if (!s || !in.get(rows) || !in.get(cols)) throw damaged;
      if (rows > static_cast<std::uint32_t>(kMaxRows) || cols > kMaxCols)
        throw FileError(path, "a sheet is larger than allowed");
      continue;
    }
    std::uint32_t r = 0;
    std::uint16_t c = 0;
    if (!s || !in.get(r) || !in.get(c) || r >= rows || c >= cols) throw damaged;
    const std::int32_t row = static_cast<std::int32_t>(r) + 1, col = c + 1;
    if (kind == 'D') {
      double d = 0;
      if (!in.get(d)) throw damaged;
      s->setValue(row, col, std::isfinite(d) ? Value(d) : Value(ErrorCode::Num));
    } else if (kind == 'T') {
      std::uint32_t n = 0;
      std::string_view t;
      if (!in.get(n) || !in.text(n, t)) throw damaged;
      s->setValue(row, col, Value(t));
    } else {
      throw damaged;
    }
  }
  if (in.more()) throw damaged;
  return lb.finish();
}

}  // namespace peltrix::sheet
