// The streaming zip writer of the .xlsx package: parts come back whole and in
// order whatever the number of compressing threads (and the bytes are the
// same), a failing output is reported and stops the writer cleanly, and the
// saved workbook never holds a number the file format cannot: a NaN or
// infinite cell value is written as the #NUM! error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "sheet/io/atomic_file.h"
#include "sheet/io/files.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/io/zip.h"
#include "sheet/io/zip_writer.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;
namespace fs = std::filesystem;

namespace {

// Parts like a workbook's: small ones, XML-like text, and incompressible bytes.
std::vector<std::pair<std::string, std::string>> sampleParts() {
  std::vector<std::pair<std::string, std::string>> parts;
  parts.emplace_back("[Content_Types].xml", "<Types/>");
  parts.emplace_back("empty.xml", "");
  std::string rows;
  for (int r = 1; r <= 20000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                                           std::to_string(r * 0.125) + "</v></c></row>";
  parts.emplace_back("xl/worksheets/sheet1.xml", rows);
  std::mt19937 rng(7);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  parts.emplace_back("xl/media/noise.bin", noise);
  for (int i = 2; i <= 40; ++i) parts.emplace_back("xl/worksheets/sheet" + std::to_string(i) + ".xml", rows.substr(0, 997 * i));
  parts.emplace_back("名字/中文.xml", "<x>中文</x>");
  return parts;
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts, unsigned threads, std::size_t inFlight,
                  int level = ZipOptions().level) {
  std::string out;
  ZipOptions o;
  o.level = level;
  o.threads = threads;
  o.maxBytesInFlight = inFlight;
  ZipStreamWriter zip([&](std::string_view b) { out.append(b); }, "test.xlsx", o);
  for (const auto& [name, data] : parts) zip.add(name, data);
  zip.finish();
  return out;
}

// Leaves the stack below the caller holding small numbers (9 in every 16 bits), which a
// compressor reading a field of its state it was never given would take as a setting.
[[gnu::noinline]] void dirtyStack() {
  volatile std::uint16_t words[1 << 17];
  for (auto& w : words) w = 9;
}

}  // namespace

TEST(ZipWriter, PartsComeBackInOrderWhateverTheThreads) {
  const auto parts = sampleParts();
  const std::string one = zipOf(parts, 1, 64u << 20);
  for (unsigned threads : {2u, 4u, 8u})
    for (std::size_t inFlight : {std::size_t{1}, std::size_t{100000}, std::size_t{64} << 20}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(inFlight) + " bytes in flight");
      EXPECT_EQ(zipOf(parts, threads, inFlight), one);
    }
  ZipReader reader("test.xlsx", one);
  for (const auto& [name, data] : parts) EXPECT_EQ(reader.read(name), data) << name;
  EXPECT_EQ(reader.names().size(), parts.size());
}

// Every level of the compressor (and one beyond each end, taken as the nearest)
// gives parts that the reader unpacks to what was written, its checksum checked.
TEST(ZipWriter, EveryLevelGivesThePartsBack) {
  const auto parts = sampleParts();
  for (int level : {-1, 0, 1, 2, 3, 4}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string zip = zipOf(parts, 4, 64u << 20, level);
    ZipReader reader("test.xlsx", zip);
    for (const auto& [name, data] : parts) EXPECT_EQ(reader.read(name), data) << name;
  }
}

// A part's matches reach back across the format's whole window (32 KB) whatever the stack
// held before: letters that come again 20 KB on deflate to about one copy (the window of
// the compressor's state is set, not read from what its memory held, which made the bytes
// of a save differ from one run to the next).
TEST(ZipWriter, MatchesReachAcrossTheWholeWindowWhateverTheStackHeld) {
  std::mt19937 rng(3);
  std::string letters(20000, '\0');
  for (char& c : letters) c = static_cast<char>('a' + rng() % 26);
  const std::string twice = letters + letters;
  dirtyStack();
  const std::string zip = zipOf({{"twice.xml", twice}}, 1, 64u << 20);
  const std::string once = zipOf({{"twice.xml", letters}}, 1, 64u << 20);
  EXPECT_EQ(ZipReader("test.xlsx", zip).read("twice.xml"), twice);
  EXPECT_LT(zip.size(), once.size() + 1000);  // the second copy as matches of 258 bytes at most
}

TEST(ZipWriter, AFailingOutputIsReportedAndTheWriterStops) {
  const auto parts = sampleParts();
  for (unsigned threads : {1u, 4u}) {
    std::size_t written = 0;
    auto failing = [&](std::string_view b) {
      written += b.size();
      if (written > 20000) throw FileError("full.xlsx", "cannot write the file: No space left on device");
    };
    try {
      ZipOptions o;
      o.threads = threads;
      o.maxBytesInFlight = 1;
      ZipStreamWriter zip(failing, "full.xlsx", o);
      for (const auto& [name, data] : parts) zip.add(name, data);
      zip.finish();
      ADD_FAILURE() << "a failed write went unnoticed";
    } catch (const FileError& e) {
      EXPECT_EQ(e.path(), "full.xlsx");
      EXPECT_NE(e.reason().find("No space left"), std::string::npos);
    }
  }
}

TEST(ZipWriter, NonFiniteNumbersAreSavedAsNumError) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  s.setValue(1, 1, nan);
  s.setValue(1, 2, -inf);
  s.setValue(1, 3, 2.5);
  PartList parts;
  Package pkg(parts);
  std::string rels;
  std::string xml = worksheetXml(pkg, s, false, rels);
  EXPECT_NE(xml.find("<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#NUM!</v></c><c t=\"e\"><v>#NUM!</v></c>"
                     "<c><v>2.5</v></c></row>"),
            std::string::npos)
      << xml;
  for (const char* word : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(xml.find(word), std::string::npos) << word;

  std::string dir = (fs::temp_directory_path() / ("peltrix-nonfinite-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  std::string path = dir + "/nonfinite.xlsx";
  saveWorkbook(wb, path);
  Workbook& back = openWorkbook(app, path);
  EXPECT_EQ(back.sheetAt(0).value(1, 1), Value(ErrorCode::Num));
  EXPECT_EQ(back.sheetAt(0).value(1, 2), Value(ErrorCode::Num));
  EXPECT_EQ(back.sheetAt(0).value(1, 3), Value(2.5));
  fs::remove_all(dir);
}

// The file a save writes: every byte given, in order, whatever the sizes of the
// pieces (small ones gathered, large ones written through, the written part handed
// to the disk as the file grows and made durable beside the writing), and the target
// replaced only by commit().
TEST(AtomicFile, ReplacesTheTargetWithTheBytesGivenOnlyAtCommit) {
  const fs::path dir = fs::temp_directory_path() / ("peltrix-atomic-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "result.xlsx").string();
  auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  {
    std::ofstream(target, std::ios::binary) << "the earlier result";
  }
  std::mt19937 rng(11);
  std::string expected;
  {
    AtomicFile file(target);
    const std::size_t sizes[] = {1, 4095, 300000, 1 << 20, 1500000, 7, 3 << 20, 250000, 1, 9 << 20, 5 << 20, 3};
    for (const std::size_t n : sizes) {
      std::string piece(n, '\0');
      for (char& c : piece) c = static_cast<char>(rng());
      expected += piece;
      file.write(piece);
    }
    EXPECT_EQ(contents(target), "the earlier result");
    // The temporary file is closed in any program started meanwhile (a companion does
    // not hold the result open): its descriptor is close-on-exec.
    int open = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const fs::path to = fs::read_symlink(e.path(), ec);
      if (ec || to.parent_path() != dir) continue;
      ++open;
      std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
      std::string key, flags;
      while (info >> key >> flags && key != "flags:") {}
      EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u) << to;
    }
    EXPECT_EQ(open, 1);
    file.commit();
  }
  EXPECT_EQ(contents(target), expected);
  {
    // Given up before commit (a sync beside the writing may still run): the target stays,
    // no temporary file is left.
    AtomicFile file(target);
    file.write(std::string(10 << 20, 'x'));
  }
  EXPECT_EQ(contents(target), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

namespace {

// The zip with a 32-bit field of `name`'s local and central headers changed by `delta`:
// `localAt` and `centralAt` are the field's offsets in either header.
std::string withHeaderField(std::string zip, const std::string& name, std::size_t localAt, std::size_t centralAt,
                            std::uint32_t delta) {
  auto patch = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(zip[at + std::size_t(k)]);
    v += delta;
    for (int k = 0; k < 4; ++k) zip[at + std::size_t(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  constexpr std::size_t kLocalName = 30, kCentralName = 46;
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
    if (zip.compare(at + kLocalName, name.size(), name) == 0) patch(at + localAt);
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
    if (zip.compare(at + kCentralName, name.size(), name) == 0) patch(at + centralAt);
  return zip;
}

}  // namespace

// A deflated part unpacks only to the size and checksum its headers state: a checksum,
// a size one off either way, a packed size beyond the file, a packed byte changed are a
// damaged part; the other parts of the same archive read as written.
TEST(ZipReader, ADeflatedPartUnpacksOnlyToItsStatedSizeAndChecksum) {
  const auto parts = sampleParts();
  const std::string good = zipOf(parts, 2, 64u << 20);
  const std::string damagedPart = "xl/worksheets/sheet1.xml";
  constexpr std::size_t kLocalCrc = 14, kCentralCrc = 16, kLocalPacked = 18, kCentralPacked = 20, kLocalSize = 22,
                        kCentralSize = 24;
  std::string flipped = good;  // a byte of the part's packed data (which follows its name in its local header)
  const std::size_t header = flipped.find(damagedPart);
  ASSERT_NE(header, std::string::npos);
  flipped[header + damagedPart.size() + 500] = static_cast<char>(~flipped[header + damagedPart.size() + 500]);
  const struct {
    const char* what;
    std::string zip;
  } cases[] = {
      {"checksum", withHeaderField(good, damagedPart, kLocalCrc, kCentralCrc, 1)},
      {"size one larger", withHeaderField(good, damagedPart, kLocalSize, kCentralSize, 1)},
      {"size one smaller", withHeaderField(good, damagedPart, kLocalSize, kCentralSize, std::uint32_t(-1))},
      {"packed size beyond the file", withHeaderField(good, damagedPart, kLocalPacked, kCentralPacked, 0x7fffffff)},
      {"packed byte", flipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipReader reader("test.xlsx", c.zip);
    try {
      reader.read(damagedPart);
      ADD_FAILURE() << "read a damaged part";
    } catch (const FileError& e) {
      EXPECT_NE(e.reason().find("damaged"), std::string::npos) << e.reason();
    }
    EXPECT_EQ(reader.read("xl/worksheets/sheet2.xml"), parts[4].second);
  }
}
