// Whole files read into memory: in slices side by side (readFileSideBySide) the bytes
// are those of the file, whatever its size against the slices, as read in one piece
// (readFileBytes); the size limit holds on both sides; a missing file or a folder is
// a FileError saying so.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "sheet/io/files.h"
#include "tests/support/scratch_folder.h"

using namespace peltrix::sheet;

namespace {

std::string writeFile(const peltrix::testing::ScratchFolder& folder, const std::string& name,
                      const std::string& bytes) {
  const std::string p = (folder / name).string();
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string reasonOf(const std::string& path, std::uint64_t maxBytes) {
  try {
    readFileSideBySide(path, maxBytes);
  } catch (const FileError& e) {
    return e.reason();
  }
  return "";
}

}  // namespace

TEST(FileRead, SlicesSideBySideGiveTheFileAsReadWhole) {
  constexpr std::size_t kMiB = std::size_t(1) << 20;
  const peltrix::testing::ScratchFolder folder("peltrix-read");
  std::mt19937 rng(11);
  for (std::size_t size : {std::size_t(0), std::size_t(1), kMiB - 1, kMiB + 1, 2 * kMiB, 5 * kMiB + 3, 17 * kMiB + 5}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    const std::string p = writeFile(folder, "f" + std::to_string(size), bytes);
    const FileBytes read = readFileSideBySide(p, size);
    ASSERT_EQ(read.size, size);
    EXPECT_TRUE(std::string_view(read.data.get(), read.size) == bytes);
    EXPECT_EQ(readFileBytes(p, size), bytes);
    if (size > 0) {
      EXPECT_EQ(reasonOf(p, size - 1), "the file is too large");
    }
  }
  EXPECT_EQ(reasonOf((folder / "missing").string(), 100), "the file does not exist");
  EXPECT_EQ(reasonOf(folder.path().string(), 100), "not a regular file");
}
