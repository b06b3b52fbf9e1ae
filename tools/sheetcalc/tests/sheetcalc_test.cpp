// sheetcalc names every formula it cannot read and exits non-zero, while the file it
// writes still holds those formulas as their text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "sheet/io/files.h"
#include "sheet/tests/xlsx_fixture.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

// The folder of the running test binary, read from /proc/self/exe; sheetcalc is expected beside
// it. readlink does not terminate the text, hence the 0 written after it; on failure an empty path
// comes back.
fs::path programDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return fs::path(buf).parent_path();
}

struct Outcome {
  int status = -1;
  std::string stderrText;
};

// Each path is single-quoted for the shell, and sheetcalc's stderr goes to errFile, which is read
// back whole afterwards. A run that did not exit normally gets status -1.
Outcome runSheetcalc(const std::string& in, const std::string& out, const fs::path& errFile) {
  const std::string cmd = "'" + (programDir() / "sheetcalc").string() + "' '" + in + "' '" + out + "' 2>'" +
                          errFile.string() + "'";
  Outcome r;
  const int st = peltrix::testing::runCommand(cmd);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::FILE* f = std::fopen(errFile.c_str(), "r");
  if (f) {
    std::array<char, 512> b;
    std::size_t k;
    while ((k = std::fread(b.data(), 1, b.size(), f)) > 0) r.stderrText.append(b.data(), k);
    std::fclose(f);
  }
  return r;
}

TEST(Sheetcalc, NamesUnreadableFormulasAndFails) {
  std::string t = (fs::temp_directory_path() / "peltrix-sheetcalc-XXXXXX").string();
  // mkdtemp replaces the XXXXXX of t in place, so it needs the writable buffer.
  const fs::path dir = mkdtemp(t.data());
  const std::string in = (dir / "in.xlsx").string(), out = (dir / "out.xlsx").string();
  // C1 holds a formula the test expects the engine to refuse, and D1 one it can calculate. Both
  // carry a stored value of 3.
  testfixture::writeBytes(in, testfixture::xlsxWithSheetData(
                                  R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c>)"
                                  R"(<c r="C1"><f>SUM((A1,B1))</f><v>3</v></c><c r="D1"><f>A1+B1</f><v>3</v></c></row>)"));
  Outcome r = runSheetcalc(in, out, dir / "err.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderrText.find("Data!C1"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("=SUM((A1,B1))"), std::string::npos) << r.stderrText;
  Application app;
  Sheet& s = *openWorkbook(app, out).sheet("Data");
  // The refused formula stays in the output as its text, and D1 keeps its value.
  EXPECT_EQ(s.formula(1, 3, Notation::A1), "=SUM((A1,B1))");
  EXPECT_EQ(s.value(1, 4), Value(3.0));

  // A workbook the engine reads whole: exit status 0.
  testfixture::writeBytes(in, testfixture::xlsxWithSheetData(
                                  R"(<row r="1"><c r="A1"><v>1</v></c><c r="D1"><f>A1+1</f><v>2</v></c></row>)"));
  // Reuses in and out, overwriting the first run's files.
  EXPECT_EQ(runSheetcalc(in, out, dir / "err.txt").status, 0);
  fs::remove_all(dir);
}

}  // namespace
