// The raw files read ahead of the import: each comes to the import in the order
// of the list, whatever the threads, the window and the bound on what the files
// read ahead hold; a file that cannot be located or is missing says so.
#include "import/raw_file_prefetch.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "import/tests/import_fixture.h"

namespace peltrix {
namespace {

using testing::ImportFixture;
namespace fs = std::filesystem;

class RawFilePrefetchTest : public ImportFixture {
 protected:
  static constexpr std::size_t kFiles = 40;
  static constexpr std::size_t kUnlocated = 7, kMissing = 11;
  // File k holds k + 2 readings; file kUnlocated cannot be located, kMissing is not there.
  void SetUp() override {
    ImportFixture::SetUp();
    for (std::size_t k = 0; k < kFiles; ++k) {
      if (k == kMissing) continue;
      std::string text = "Time [Sec],Li7,Sr88\r\n";
      for (std::size_t r = 0; r < k + 2; ++r)
        text += std::to_string(0.3 * static_cast<double>(r + 1)) + "," + std::to_string(100 + k) + ",200\r\n";
      writeFile(path(k), text);
    }
  }
  fs::path path(std::size_t k) const { return tmp / "raw" / ("A" + std::to_string(k) + ".csv"); }
  RawFilePrefetch::Locate locate() const {
    return [this](std::size_t k) {
      if (k == kUnlocated) throw std::runtime_error("no file for A7");
      return path(k);
    };
  }
};

TEST_F(RawFilePrefetchTest, EveryFileComesInTheOrderOfTheList) {
  struct Case {
    std::size_t threads, ahead, aheadBytes;
  };
  // One thread and one file ahead; a few threads held to one file ahead by what it holds; the import's own.
  for (const Case c : {Case{1, 1, 0}, Case{4, 3, 1}, Case{7, 64, std::size_t{64} << 20}}) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", ahead " + std::to_string(c.ahead) + ", bytes " +
                 std::to_string(c.aheadBytes));
    RawFilePrefetch prefetch(kFiles, locate(), c.threads, c.ahead, c.aheadBytes, RawFileLimits{});
    for (std::size_t k = 0; k < kFiles; ++k) {
      if (k == kUnlocated) {
        EXPECT_THROW((void)prefetch.file(k), std::runtime_error);
        continue;
      }
      const fs::path file = prefetch.file(k);
      EXPECT_EQ(file, path(k));
      EXPECT_EQ(prefetch.isRegularFile(k, file), k != kMissing);
      if (k == kMissing) continue;
      LaserRawFile raw = prefetch.take(k, file);
      EXPECT_EQ(raw.readings, static_cast<int>(k + 2));
      prefetch.giveBack(k, std::move(raw));
    }
  }
}

TEST_F(RawFilePrefetchTest, AnotherFileIsReadWhereItIsAskedForAndARunEndedEarlyStopsTheThreads) {
  {
    RawFilePrefetch prefetch(kFiles, locate(), 4, 8, std::size_t{1} << 20, RawFileLimits{});
    // The import asks for another file than the one located: read there and then.
    EXPECT_EQ(prefetch.take(0, path(5)).readings, 7);
    EXPECT_EQ(prefetch.take(1, path(1)).readings, 3);
    // The run ends here, files read ahead and threads waiting for room: the prefetch ends with it.
  }
}

}  // namespace
}  // namespace peltrix
