// .xls analysis lists open with their values; unreadable ones give a FileError.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/scratch_folder.h"

using namespace peltrix::sheet;

namespace {
std::string xlsDataFile(const std::string& name) { return std::string(PELTRIX_SOURCE_DIR) + "/sheet/tests/data/" + name; }

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(Xls, ListFileOpensWithItsValues) {
  Application app;
  Workbook& wb = openWorkbook(app, xlsDataFile("analysis_list.xls"));
  EXPECT_EQ(wb.name(), "analysis_list.xls");
  ASSERT_EQ(wb.sheetCount(), 1);
  Sheet& s = wb.sheetAt(0);
  EXPECT_EQ(s.usedRange(), (CellRect{1, 1, 4, 3}));
  EXPECT_EQ(s.value(1, 1), Value("File"));
  EXPECT_EQ(s.value(2, 1), Value("AB12001"));
  EXPECT_EQ(s.value(2, 2), Value("SRM 610"));
  EXPECT_EQ(s.value(3, 2), Value("锆石 91500"));
  EXPECT_EQ(s.value(2, 3), Value(1.25));
  EXPECT_EQ(s.value(4, 3), Value(-3.0));
}

TEST(Xls, UnreadableFilesGiveFileError) {
  namespace fs = std::filesystem;
  const peltrix::testing::ScratchFolder scratch("peltrix-xls");
  const fs::path dir = scratch.path();
  std::ifstream in(xlsDataFile("analysis_list.xls"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case { const char* name; std::string content; };
  const Case cases[] = {
      {"empty.xls", ""},
      {"text.xls", "File\tSample\nAB1\tx\n"},
      {"truncated.xls", bytes.substr(0, bytes.size() / 3)},
  };
  Application app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = (dir / c.name).string();
    std::ofstream(p, std::ios::binary) << c.content;
    EXPECT_THROW(openWorkbook(app, p), FileError);
    EXPECT_EQ(app.workbookCount(), 0u);
  }
  EXPECT_THROW(openWorkbook(app, (dir / "missing.xls").string()), FileError);
}

// Damaged files are refused with a FileError naming the file and the problem,
// whether the structure check finds the damage or the library's reading of
// the file fails (files the fuzzer found to crash FreeXL or make it read past
// its buffers); the program goes on and leaves no workbook and no process behind.
TEST(Xls, DamagedFilesAreRefusedAndTheProgramGoesOn) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("peltrix-xls-damaged-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string good = fileBytes(xlsDataFile("analysis_list.xls"));
  auto patched = [&](std::size_t at, std::string_view with) {
    std::string b = good;
    b.replace(at, with.size(), with);
    return b;
  };
  // The first record after the workbook header: its length made larger than a record may be.
  const std::size_t bof = good.find(std::string("\x09\x08\x10\x00\x00\x06", 6));
  ASSERT_NE(bof, std::string::npos);
  struct Case { const char* name; std::string content; const char* reason; };
  const Case cases[] = {
      {"thirty_bytes.xls", good.substr(0, 30), "the file is truncated"},
      {"not_compound.xls", std::string(600, 'x'), "not an .xls workbook"},
      {"byte_order.xls", patched(0x1C, "\x01\x02"), "the file is damaged (wrong byte order mark)"},
      {"sector_size.xls", patched(0x1E, "\x0A\x00"), "sector size"},
      // The sector table makes the directory chain point at itself.
      {"circular_chain.xls", patched(512 + 4 * 8, std::string("\x08\x00\x00\x00", 4)), "runs in a circle"},
      {"record_too_long.xls", patched(bof + 22, std::string("\xFF\x7F", 2)), "a record runs past the end"},
      {"directory_outside.xls", fileBytes(xlsDataFile("xls_damaged/directory_outside.xls")), "the file is damaged"},
      {"freexl_segv.xls", fileBytes(xlsDataFile("xls_damaged/freexl_segv.xls")), "the workbook is damaged"},
      {"freexl_heap_overflow.xls", fileBytes(xlsDataFile("xls_damaged/freexl_heap_overflow.xls")), "the file is damaged"},
      // A sound workbook (saved by LibreOffice) the library cannot read: it holds a chart.
      {"with_chart.xls", fileBytes(xlsDataFile("list_with_chart.xls")), "save it as .xlsx"},
  };
  Application app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = (dir / c.name).string();
    std::ofstream(p, std::ios::binary) << c.content;
    try {
      openWorkbook(app, p);
      ADD_FAILURE() << "opened";
    } catch (const FileError& e) {
      EXPECT_EQ(e.path(), p);
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
    }
    EXPECT_EQ(app.workbookCount(), 0u);
  }
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no reader process left
  EXPECT_EQ(errno, ECHILD);
  // The sound list still opens after all of them.
  EXPECT_EQ(openWorkbook(app, xlsDataFile("analysis_list.xls")).sheetAt(0).value(2, 1), Value("AB12001"));
  fs::remove_all(dir);
}
