// The clean-up of a save's temporary files: a save removes from its folder
// only what a save of this program left there when it was cut off (its
// temporary names, or the earlier versions' names with the bytes of a cut-off
// save of this program), never a file the analyst named, whatever its name or
// age, and never a file another save is still writing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/io/atomic_file.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

namespace peltrix::sheet {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The hidden files of a folder (a save's temporary files are hidden).
std::vector<fs::path> hiddenFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') out.push_back(e.path());
  return out;
}

// A workbook of random numbers, whose saved package is several megabytes:
// more than a save holds before it writes to its file.
void fillWithRandomNumbers(Workbook& wb) {
  Sheet& s = wb.addSheet("Readings");
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> value(0, 1e6);
  for (int r = 1; r <= 4000; ++r)
    for (int c = 1; c <= 50; ++c) s.setValue(r, c, value(rng));
}

// What a save of this program leaves when it is cut off: the workbook saved
// to `target` by a child process that the kernel kills while it writes (its
// file may grow no further than `limit` bytes: SIGXFSZ). Returns the file the
// save left.
enum class Road { Replace, Beside };  // saveWorkbook over the target; saveXlsxBeside, for a new name
fs::path leftoverOfAKilledSave(Workbook& wb, const fs::path& target, rlim_t limit, Road road = Road::Replace) {
  const std::vector<fs::path> before = hiddenFiles(target.parent_path());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit noCore{0, 0}, fileSize{limit, limit};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    std::signal(SIGXFSZ, SIG_DFL);
    try {
      if (road == Road::Replace) saveWorkbook(wb, target.string());
      else (void)saveXlsxBeside(wb, target.string());
    } catch (...) {
    }
    ::_exit(0);  // the save was not cut off
  }
  int status = 0;
  EXPECT_TRUE(testing::waitForChild(pid, std::chrono::seconds(60), &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed, status " << status;
  EXPECT_FALSE(fs::exists(target));
  fs::path left;
  int files = 0;
  for (const fs::path& p : hiddenFiles(target.parent_path()))
    if (std::find(before.begin(), before.end(), p) == before.end()) {
      left = p;
      ++files;
    }
  EXPECT_FALSE(left.empty()) << "the killed save left no file";
  EXPECT_LE(files, 1) << "the killed save left more files than its one temporary file";
  return left;
}

void makeOld(const fs::path& p) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(3));
}

// The analyst's hidden files beside a result stay; a real leftover of a killed
// save of this program goes, all three hours old.
TEST(StaleTemporaryFiles, TheAnalystsFilesStayAndAKilledSavesLeftoverGoes) {
  testing::ScratchFolder dir("peltrix-stale");
  Application app;
  Workbook& big = app.addWorkbook();
  fillWithRandomNumbers(big);
  constexpr rlim_t kCutAt = 256 << 10;
  const fs::path leftover = leftoverOfAKilledSave(big, dir / "2024ECLA25_DataSummary.xlsx", kCutAt);
  ASSERT_FALSE(leftover.empty());
  EXPECT_EQ(fs::file_size(leftover), kCutAt);

  // Notes of the analyst's under a name of the earlier versions' pattern, and
  // a copy of a whole result of this program kept as a revision.
  const fs::path notes = dir / ".MyNotes.xlsx.backup";
  write(notes, "PK\x03\x04 the analyst's notes");
  Workbook& result = app.addWorkbook();
  result.addSheet("Report").setValue(1, 1, Value("the result of revision 1"));
  saveWorkbook(result, (dir / "X.xlsx").string());
  const fs::path revision = dir / ".X.xlsx.Rev001";
  fs::rename(dir / "X.xlsx", revision);
  const std::string notesBytes = contents(notes), revisionBytes = contents(revision);
  for (const fs::path& p : {notes, revision, leftover}) makeOld(p);

  saveWorkbook(result, (dir / "2024ECLA25_DataSummary.xlsx").string());
  EXPECT_EQ(contents(notes), notesBytes);
  EXPECT_EQ(contents(revision), revisionBytes);
  EXPECT_FALSE(fs::exists(leftover)) << leftover;
  EXPECT_EQ(hiddenFiles(dir.path()).size(), 2u);
}

// Ten saves and ten saves killed while they write, on both roads of a save (over
// the result, and to a new name beside it): each killed save leaves its one
// temporary file, under the one name a save writes (never a temporary file's
// own temporary file), which the next save removes once it is old; the
// analyst's hidden files beside the result stay as they were, among them a
// hidden copy of a cut-off result ten minutes old.
TEST(StaleTemporaryFiles, TenSavesAndTenKilledSavesLeaveTheAnalystsFiles) {
  testing::ScratchFolder dir("peltrix-stale");
  Application app;
  Workbook& big = app.addWorkbook();
  fillWithRandomNumbers(big);
  Workbook& small = app.addWorkbook();
  small.addSheet("Report").setValue(1, 1, Value("a result"));
  const fs::path result = dir / "2025ECLA25_DataSummary.xlsx";
  const std::string cutOff = contents(leftoverOfAKilledSave(big, result, 64 << 10));
  for (const fs::path& p : hiddenFiles(dir.path())) fs::remove(p);
  saveWorkbook(small, (dir / "X.xlsx").string());
  const std::string whole = contents(dir / "X.xlsx");
  fs::remove(dir / "X.xlsx");
  const std::vector<std::pair<std::string, std::string>> analysts = {
      {".Cut.xlsx.bak001", cutOff},
      {".2025ECLA25_DataSummary.xlsx.Rev001", whole},
      {".2025ECLA25_DataSummary.xlsx.aB3dE9", cutOff},
      {"..2025ECLA25_DataSummary.xlsx.peltrix-save.aB3dE9.peltrix-save.Zz09yX", cutOff},
      {".MyNotes.xlsx.backup", "PK\x03\x04 the analyst's notes"},
      {".notes.txt", "notes"},
  };
  for (const auto& [name, bytes] : analysts) {
    write(dir / name, bytes);
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  }
  const std::regex oneName(R"(\.2025ECLA25_DataSummary\.xlsx\.peltrix-save\.[A-Za-z0-9]{6})");
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const Road road = k % 2 == 0 ? Road::Replace : Road::Beside;
    fs::remove(result);
    const fs::path left = leftoverOfAKilledSave(big, result, 64 << 10, road);
    EXPECT_TRUE(std::regex_match(left.filename().string(), oneName)) << left;
    makeOld(left);
    if (road == Road::Replace) {
      saveWorkbook(small, result.string());
    } else {
      const std::string temp = saveXlsxBeside(small, result.string());
      fs::rename(temp, result);
    }
    EXPECT_FALSE(fs::exists(left)) << left;
    EXPECT_EQ(contents(result), whole);
    for (const auto& [name, bytes] : analysts) EXPECT_EQ(contents(dir / name), bytes) << name;
    EXPECT_EQ(hiddenFiles(dir.path()).size(), analysts.size());
  }
}

// Each name and content a temporary file can have, old or fresh: what a save
// of this program left (the one temporary name it writes, with nothing in it,
// or bytes a save of it began) goes once nobody has written it for two
// minutes; everything else stays, the names of its earlier versions too.
TEST(StaleTemporaryFiles, GoOnlyWhenTheNameAndTheBytesAreASavesOfThisProgram) {
  testing::ScratchFolder dir("peltrix-stale");
  Application app;
  Workbook& big = app.addWorkbook();
  fillWithRandomNumbers(big);
  const std::string cutOff = contents(leftoverOfAKilledSave(big, dir / "cut.xlsx", 256 << 10));
  Workbook& small = app.addWorkbook();
  small.addSheet("Sheet1").setValue(1, 1, 2.5);
  saveWorkbook(small, (dir / "whole.xlsx").string());
  const std::string whole = contents(dir / "whole.xlsx");
  fs::remove(dir / "whole.xlsx");
  // A workbook another program began (its zip header dated, as spreadsheet programs write it).
  std::string foreign = cutOff;
  foreign[10] = '\x21';
  for (const fs::path& p : hiddenFiles(dir.path())) fs::remove(p);

  struct Case {
    const char* name;
    std::string bytes;
    bool old;
    bool stays;
  };
  const std::vector<Case> cases = {
      // This program's temporary names.
      {".R.xlsx.peltrix-save.aB3dE9", cutOff, true, false},
      {".R.xlsx.peltrix-save.aB3dE9", cutOff, false, true},  // a save still writing it
      {".R.xlsx.peltrix-save.Zz09yX", "", true, false},      // cut off before its first write
      {".R.xlsx.peltrix-save.Q1w2E3", whole, true, false},   // cut off just before its rename
      {".Report_Zhang.xlsx.peltrix-save.aB3dE9", "", true, false},
      {".R.xlsx.peltrix-save.aB3dE9", "the analyst's own bytes", true, true},
      {".R.xlsx.peltrix-save.aB3dE9", foreign, true, true},
      {".R.xlsx.peltrix-save.aB3dE", cutOff, true, true},  // five characters: no name of a save
      {".R.csv.peltrix-save.aB3dE9", cutOff, true, true},
      // Names the program no longer writes (its earlier versions', a temporary
      // file's own temporary file) and the analyst's, whatever their bytes.
      {"..R.xlsx.peltrix-save.aB3dE9.peltrix-save.Zz09yX", cutOff, true, true},
      {".R.xlsx.aB3dE9", cutOff, true, true},
      {"..R.xlsx.aB3dE9.Zz09yX", cutOff, true, true},
      {".Cut.xlsx.bak001", cutOff, true, true},
      {".R.xlsx.aB3dE9", "", true, true},
      {".R.xlsx.aB3dE9", whole, true, true},
      {".notes.txt.aB3dE9", cutOff, true, true},
      {"R.xlsx.aB3dE9", cutOff, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.old ? ", old" : ", fresh"));
    const fs::path p = dir / c.name;
    write(p, c.bytes);
    if (c.old) makeOld(p);
    io::removeStaleTemporaryFiles(dir.path().string());
    EXPECT_EQ(fs::exists(p), c.stays);
    if (c.stays) {
      EXPECT_EQ(contents(p), c.bytes);
    }
    fs::remove(p);
  }
  // Two minutes untouched, on each side.
  const fs::path p = dir / ".R.xlsx.peltrix-save.aB3dE9";
  for (const auto& [age, stays] : {std::pair{io::kStaleTemporaryFileAge - std::chrono::seconds(5), true},
                                  std::pair{io::kStaleTemporaryFileAge + std::chrono::seconds(5), false}}) {
    write(p, "");
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    io::removeStaleTemporaryFiles(dir.path().string());
    EXPECT_EQ(fs::exists(p), stays) << age.count() << " s";
  }
}

// A save's temporary file carries the mark of the program's saves; a file
// of that name that is a link stays, whatever it points to.
TEST(StaleTemporaryFiles, ASavesTemporaryFileCarriesTheMarkAndLinksStay) {
  testing::ScratchFolder dir("peltrix-stale");
  const io::TemporaryFile t = io::createTemporaryBeside((dir / "R.xlsx").string());
  ASSERT_GE(t.fd, 0);
  ::close(t.fd);
  const std::string name = fs::path(t.path).filename().string();
  EXPECT_EQ(name.rfind(".R.xlsx.peltrix-save.", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string(".R.xlsx.peltrix-save.").size() + 6);
  fs::remove(t.path);

  const fs::path target = dir / "kept.xlsx";
  write(target, "");
  makeOld(target);
  const fs::path link = dir / ".R.xlsx.peltrix-save.aB3dE9";
  fs::create_symlink(target, link);
  io::removeStaleTemporaryFiles(dir.path().string());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
}  // namespace peltrix::sheet
