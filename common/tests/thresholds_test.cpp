// The table of the checks' thresholds: each row read by the code of a check,
// printed as the messages print it, and docs/thresholds.md written from the
// table (PELTRIX_UPDATE_DOCS=1 writes the page again), so that the code, the
// messages and the docs cannot drift apart.
#include "common/thresholds.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace peltrix::thresholds {
namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env && *env ? fs::path(env) : fs::path(PELTRIX_SOURCE_DIR);
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The tables of docs/thresholds.md, one per check in the order of the table.
std::string docsTables() {
  std::string out;
  const Check* check = nullptr;
  for (const Threshold* t : kTable) {
    if (t->check != check) {
      check = t->check;
      out += "\n## " + std::string(check->title) + "\n\nApplied in `" + std::string(check->source) +
             "`.\n\n| Threshold | Value | Reason |\n|---|---|---|\n";
    }
    out += "| `" + std::string(t->name) + "` | " + thresholdText(*t) + " | " + std::string(t->reason) + " |\n";
  }
  return out;
}

constexpr std::string_view kGeneratedMark =
    "<!-- Written from common/thresholds.h by common/tests/thresholds_test.cpp: run it with PELTRIX_UPDATE_DOCS=1 "
    "to write what follows again. -->\n";

TEST(Thresholds, TheDocsPageIsWrittenFromTheTable) {
  const fs::path page = sourceDir() / "docs" / "thresholds.md";
  const std::string text = readAll(page);
  const std::size_t mark = text.find(kGeneratedMark);
  ASSERT_NE(mark, std::string::npos) << page;
  const std::string written = text.substr(0, mark + kGeneratedMark.size()) + docsTables();
  const char* update = std::getenv("PELTRIX_UPDATE_DOCS");
  if (update && std::string(update) == "1" && written != text) std::ofstream(page, std::ios::binary) << written;
  EXPECT_EQ(readAll(page), written) << "run this test with PELTRIX_UPDATE_DOCS=1 to write " << page << " again";
}

// The step folders, whose checks read the table.
constexpr const char* kStepFolders[] = {"import",   "analysis", "calibration", "results", "isotopes",
                                        "solution", "inclusions", "charts",    "reports"};

// The code of the step folders: their production files, or their tests.
std::string stepCode(bool tests) {
  std::string code;
  for (const char* folder : kStepFolders)
    for (const auto& e : fs::recursive_directory_iterator(sourceDir() / folder)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h") &&
          (e.path().parent_path().filename() == "tests") == tests)
        code += readAll(e.path());
    }
  return code;
}

bool namesWord(const std::string& code, std::string_view name) {
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1))
    if ((at == 0 || !word(code[at - 1])) && (at + name.size() == code.size() || !word(code[at + name.size()])))
      return true;
  return false;
}

// Every row names a constant of its own, its reason holds no character that
// would break its line of the page, a count is whole, and some check's code
// reads it (thresholds::<name>, its value or the row): a row no check reads is
// no threshold.
TEST(Thresholds, EveryRowIsReadByACheck) {
  const std::string code = stepCode(false);
  std::set<std::string_view> names;
  const std::set<std::string_view> counts = {"readings",  "files",     "values",      "elements",
                                             "materials", "standards", "QC analyses", "counts"};
  for (const Threshold* t : kTable) {
    SCOPED_TRACE(std::string(t->name));
    EXPECT_TRUE(names.insert(t->name).second) << "named twice";
    EXPECT_EQ(t->name.substr(0, 1), "k");
    EXPECT_FALSE(t->reason.empty());
    EXPECT_EQ(t->reason.find_first_of("|\n"), std::string_view::npos);
    ASSERT_NE(t->check, nullptr);
    if (counts.count(t->unit)) {
      EXPECT_EQ(t->value, static_cast<double>(static_cast<long long>(t->value))) << "a count that is not whole";
    }
    if (t == &kShippedCountRateLimit) continue;  // the shipped file's, held to it below
    EXPECT_TRUE(namesWord(code, "thresholds::" + std::string(t->name))) << "no check reads it";
  }
}

// Every row is named by the tests of the step folders (its name, or the name
// a check's header gives its value), where its limit is tried on both sides
// through the check that applies it; the shipped count-rate limit is the
// file's, held to the row below.
TEST(Thresholds, EveryRowIsNamedByTheTestsOfItsCheck) {
  const std::string tests = stepCode(true);
  for (const Threshold* t : kTable) {
    if (t == &kShippedCountRateLimit) continue;
    EXPECT_TRUE(namesWord(tests, t->name)) << t->name << " is named by no test of the step folders";
  }
}

// The count-rate limit the program ships with is the row's.
TEST(Thresholds, TheShippedCountRateLimitIsTheTables) {
  const std::string text = readAll(sourceDir() / "CommonParameters" / "CountRateLimit.txt");
  std::istringstream lines(text);
  std::string line;
  double shipped = 0;
  while (shipped == 0 && std::getline(lines, line))
    if (!line.empty() && line[0] != '#') shipped = std::stod(line);
  EXPECT_EQ(shipped, kShippedCountRateLimit.value);
}

// A row's value as the messages and the docs print it.
TEST(Thresholds, TextOfARow) {
  const Check check{"a check", "here"};
  const struct {
    double value;
    std::string_view unit;
    const char* text;
  } cases[] = {
      {0.2, "%", "20 %"},
      {0.001, "%", "0.1 %"},
      {2.0 / 3.0, "%", "66.7 %"},
      {5, "times", "5 times"},
      {1.1, "times", "1.1 times"},
      {10, "readings", "10 readings"},
      {1e10, "cps", "10^10 cps"},
      {1e4, "cps", "10^4 cps"},
      {1000, "counts", "1000 counts"},
      {1e-6, "µg/g", "0.000001 µg/g"},
      {105, "wt %", "105 wt %"},
      {2.5e4, "cps", "25000 cps"},
  };
  for (const auto& c : cases) {
    const Threshold t{"kA", c.value, c.unit, &check, "a reason"};
    EXPECT_EQ(thresholdText(t), c.text) << c.value << " " << c.unit;
  }
  EXPECT_EQ(thresholdNumber(kReferenceTolerance), "20");
}

}  // namespace
}  // namespace peltrix::thresholds
