// Every example of the README and of its pages in docs/ runs as written. An
// example is a fenced block
// whose language is `sh` (run by bash from the repository root, failing on the
// first failing command) or `ui-script` (run as a UI script by Peltrix,
// headless). A block that cannot run here carries, on the line before its
// fence, the comment `<!-- not run by the README test: the reason -->`; the
// reason must be given. New examples are picked up as they are written.
//
// The examples run as a user runs them on a fresh checkout after the build,
// with three differences that keep them apart from the user's files and from
// tests running beside them: `build` (the folder, or a path in it) stands for
// the build folder of this test (BUILD_DIR names it to the scripts), `/tmp/` for a scratch folder of
// the test, and the settings start empty in a folder of their own
// (PELTRIX_CONFIG_DIR) for every example. No display: the programs run
// headless. When the build folder's program folder has no Setting.txt yet, the
// test writes one with result folders inside the build folder, as
// scripts/demo.sh does.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/program_files.h"

namespace {

namespace fs = std::filesystem;
using peltrix::testing::binFolder;
using peltrix::testing::runCommand;

struct Example {
  std::string file;      // the page, relative to the repository root
  int line = 0;          // of the opening fence
  std::string language;  // "sh" or "ui-script"
  std::string text;
  std::string notRun;    // the reason, for a block marked as not run
  bool marked = false;
};

const std::string kMarker = "<!-- not run by the README test:";

// The sh and ui-script blocks of a Markdown text.
std::vector<Example> examplesOf(std::istream& in) {
  std::vector<Example> out;
  std::string line, previous;
  int number = 0;
  bool inBlock = false, isExample = false;
  Example current;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool fence = line.rfind("```", 0) == 0;
    if (!inBlock && fence) {
      inBlock = true;
      std::istringstream info(line.substr(3));
      std::string language;
      info >> language;
      isExample = language == "sh" || language == "ui-script";
      current = Example{{}, number, language, {}, {}, false};
      const auto at = previous.find(kMarker);
      if (at != std::string::npos) {
        current.marked = true;
        std::string reason = previous.substr(at + kMarker.size());
        const auto end = reason.find("-->");
        if (end != std::string::npos) reason.resize(end);
        reason.erase(0, reason.find_first_not_of(' '));
        reason.erase(reason.find_last_not_of(' ') + 1);
        current.notRun = reason;
      }
    } else if (inBlock && fence) {
      inBlock = false;
      if (isExample) out.push_back(current);
    } else if (inBlock) {
      current.text += line + "\n";
    }
    if (!line.empty()) previous = line;
  }
  return out;
}

// The block as this test runs it: build/ and /tmp/ moved (see above), in one
// pass over the text, so a build folder that itself lies under /tmp/ is not
// moved a second time.
std::string placed(const std::string& text, const fs::path& build, const fs::path& scratch) {
  static const std::regex word(R"((^|[\s"'=(:])(build(?=[/\s"')]|$)|/tmp/))", std::regex::multiline);
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.append(last, m[0].first);
    out += m[1].str();
    out += m[2].str() == "build" ? build.string() : scratch.string() + "/";
    last = m[0].second;
  }
  out.append(last, text.cend());
  return out;
}

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the command with bash; returns its exit code, output in `output`.
int runBash(const std::string& command, const fs::path& outputFile, std::string& output) {
  const std::string full = "bash -c " + shellQuoted(command) + " >" + shellQuoted(outputFile.string()) + " 2>&1 </dev/null";
  const int status = runCommand(full);
  std::ifstream in(outputFile);
  std::stringstream ss;
  ss << in.rdbuf();
  output = ss.str();
  if (output.size() > 4000) output = "...\n" + output.substr(output.size() - 4000);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The README and the pages of docs/, by path relative to the repository root.
std::vector<std::string> guidePages() {
  std::vector<std::string> pages{"README.md"};
  std::vector<std::string> docs;
  for (const auto& e : fs::directory_iterator(fs::path(PELTRIX_SOURCE_DIR) / "docs"))
    if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
  std::sort(docs.begin(), docs.end());
  pages.insert(pages.end(), docs.begin(), docs.end());
  return pages;
}

// The result workbooks in the program folder's result folders.
std::set<fs::path> resultFiles(const fs::path& build) {
  std::set<fs::path> out;
  for (const char* kind : {"laser", "solution"}) {
    std::error_code ec;
    for (fs::directory_iterator it(build / "results" / kind, ec), end; !ec && it != end; it.increment(ec))
      out.insert(it->path());
  }
  return out;
}

class ReadmeExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    readme_ = fs::path(PELTRIX_SOURCE_DIR) / "README.md";
    for (const std::string& page : guidePages()) {
      std::ifstream in(fs::path(PELTRIX_SOURCE_DIR) / page);
      ASSERT_TRUE(in) << "cannot read " << page;
      for (Example& e : examplesOf(in)) {
        e.file = page;
        examples_.push_back(std::move(e));
      }
    }
    build_ = binFolder().parent_path();
    scratch_ = fs::temp_directory_path() / ("peltrix_readme_" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  // The program folder's result folders, as scripts/demo.sh writes them.
  void ensureResultFolders() {
    const fs::path setting = build_ / "bin" / "PersonalizedSetting" / "Setting.txt";
    if (fs::exists(setting)) return;
    fs::create_directories(build_ / "results" / "laser");
    fs::create_directories(build_ / "results" / "solution");
    fs::create_directories(setting.parent_path());
    std::ofstream(setting) << (build_ / "results" / "laser").string() << "\r\n"
                           << (build_ / "results" / "solution").string() << "\r\n";
  }

  // The start of every example's command: the repository root, no display,
  // the settings in a folder of the example's own (created here).
  std::string preamble(const fs::path& dir) const {
    fs::create_directories(dir / "config");
    return "cd " + shellQuoted(PELTRIX_SOURCE_DIR) +
           " && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM"
           " && export PELTRIX_HEADLESS=1 JOBS=4 BUILD_DIR=" + shellQuoted(build_.string()) +
           " PELTRIX_CONFIG_DIR=" + shellQuoted((dir / "config").string()) + " && ";
  }

  fs::path readme_, build_, scratch_;
  std::vector<Example> examples_;
};

TEST_F(ReadmeExamples, AreFoundAndEveryBlockNotRunSaysWhy) {
  int sh = 0, scripts = 0;
  for (const Example& e : examples_) {
    if (e.marked) {
      EXPECT_FALSE(e.notRun.empty()) << e.file << " line " << e.line << ": a block not run must say why";
    } else {
      (e.language == "sh" ? sh : scripts) += 1;
    }
  }
  EXPECT_GT(sh, 0) << "no sh example found in the README or docs/";
  EXPECT_GT(scripts, 0) << "no ui-script example found in the README or docs/";
}

// Each example runs on the program folder's result folders as a user's run
// does; the results it adds there are removed after it, so that running the
// examples again meets no earlier result of theirs.
TEST_F(ReadmeExamples, RunAsWritten) {
  ensureResultFolders();
  int n = 0;
  for (const Example& e : examples_) {
    if (e.marked) continue;
    ++n;
    const fs::path dir = scratch_ / ("example" + std::to_string(n));
    std::string command = preamble(dir);
    if (e.language == "sh") {
      command += "set -eo pipefail\n" + placed(e.text, build_, dir);
    } else {
      const fs::path script = dir / "example.ui";
      std::ofstream(script) << e.text;
      command += shellQuoted((build_ / "bin" / "Peltrix").string()) + " --script " + shellQuoted(script.string());
    }
    const std::set<fs::path> before = resultFiles(build_);
    std::string output;
    const int code = runBash(command, dir / "output.txt", output);
    for (const fs::path& f : resultFiles(build_)) {
      std::error_code ec;
      if (!before.count(f)) fs::remove(f, ec);
    }
    EXPECT_EQ(code, 0) << e.file << " line " << e.line << " (" << e.language << "):\n"
                       << e.text << "--- output:\n"
                       << output;
  }
  EXPECT_GT(n, 0);
}

// Every file and folder below `root`, by relative path: its kind, bytes and
// modification time.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    std::string what = e.is_directory() ? "folder" : "file ";
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      what += ss.str();
    }
    what += " @" + std::to_string(e.last_write_time().time_since_epoch().count());
    out[rel] = what;
  }
  return out;
}

// The own-batch route of the README as written (its first block that runs
// scripts/batch.sh): the block runs up to the line that runs scripts/batch.sh
// (making the batch), then that line; the batch folder (that line's first
// argument) is the same before and after, and the result the script names is
// a saved workbook of the batch.
TEST_F(ReadmeExamples, OwnBatchAsWritten) {
  const Example* block = nullptr;
  for (const Example& e : examples_)
    if (!block && e.language == "sh" && e.text.find("scripts/batch.sh") != std::string::npos) block = &e;
  ASSERT_NE(block, nullptr) << "the README shows no run of scripts/batch.sh";
  ensureResultFolders();
  const fs::path dir = scratch_ / "own-batch";
  const std::string text = placed(block->text, build_, dir);
  const std::size_t call = text.find("scripts/batch.sh");
  const std::size_t lineStart = text.rfind('\n', call) == std::string::npos ? 0 : text.rfind('\n', call) + 1;
  std::istringstream words(text.substr(call + std::string("scripts/batch.sh").size()));
  std::string folderWord;
  words >> folderWord;
  const fs::path folder = folderWord;
  ASSERT_TRUE(folder.is_absolute()) << "the batch folder of the README's run: " << folderWord;

  std::string output;
  ASSERT_EQ(runBash(preamble(dir) + "set -eo pipefail\n" + text.substr(0, lineStart), dir / "make.txt", output), 0)
      << "README line " << block->line << ", making the batch:\n" << output;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const auto before = snapshot(folder);

  const int code = runBash(preamble(dir) + "set -eo pipefail\n" + text.substr(lineStart), dir / "run.txt", output);
  ASSERT_EQ(code, 0) << "README line " << block->line << ":\n" << block->text << "--- output:\n" << output;
  EXPECT_TRUE(snapshot(folder) == before) << "the run changed the batch folder " << folder;

  const std::string said = "batch: the result is ";
  const std::size_t at = output.rfind(said);
  ASSERT_NE(at, std::string::npos) << output;
  std::string result = output.substr(at + said.size());
  result = result.substr(0, result.find_first_of("\r\n"));
  EXPECT_TRUE(fs::is_regular_file(result)) << result;
  EXPECT_NE(fs::path(result).filename().string().find("_DataSummary"), std::string::npos) << result;
  std::error_code ec;
  fs::remove(result, ec);
}

// A heading's anchor as the Markdown renderers make it: lower case, blanks
// as hyphens, other punctuation dropped.
std::string anchorOf(const std::string& heading) {
  std::string out;
  for (unsigned char c : heading) {
    if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) out += static_cast<char>(std::tolower(c));
    else if (c == ' ') out += '-';
  }
  return out;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The guide's laboratory's own isotope standard as written (the block of the
// README or docs/ that adds a "_Ref" line to the isotope table), on a copy of the program folder:
// the block's line goes into the copy's table, the run on the glass saves
// calibrated ratios ("Ratio" over the 207Pb/206Pb and 206Pb/238U columns of
// "Report", a number for every analysis) without a notice that the glass is no
// isotope standard, and the build's own table stays as it was.
TEST_F(ReadmeExamples, LaboratorysOwnStandardAsWritten) {
  const Example* block = nullptr;
  for (const Example& e : examples_)
    if (!block && e.language == "sh" && e.text.find("_Ref,") != std::string::npos) block = &e;
  ASSERT_NE(block, nullptr) << "the guide shows no laboratory's own isotope standard";
  const fs::path dir = scratch_ / "own-standard", build = dir / "build", bin = build / "bin";
  fs::create_directories(bin);
  for (const char* p : {"Peltrix", "Ostrelle", "peltrix-samplegen"}) {
    std::error_code ec;
    fs::create_hard_link(build_ / "bin" / p, bin / p, ec);
    if (ec) fs::copy_file(build_ / "bin" / p, bin / p);
  }
  for (const char* d : {"CommonParameters", "PersonalizedSetting"})
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, bin / d, fs::copy_options::recursive);
  fs::create_directories(build / "results" / "laser");
  fs::create_directories(build / "results" / "solution");
  std::ofstream(bin / "PersonalizedSetting" / "Setting.txt") << (build / "results" / "laser").string() << "\r\n"
                                                              << (build / "results" / "solution").string() << "\r\n";
  const fs::path table = build_ / "bin" / "CommonParameters" / "PbIsotopeRatios.csv";
  const std::string tableBefore = fileText(table);
  fs::create_directories(dir / "config");
  const std::string command = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) +
                              " && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && export PELTRIX_HEADLESS=1 BUILD_DIR=" +
                              shellQuoted(build.string()) + " PELTRIX_CONFIG_DIR=" +
                              shellQuoted((dir / "config").string()) + " && set -eo pipefail\n" +
                              placed(block->text, build, dir);
  std::string output;
  ASSERT_EQ(runBash(command, dir / "output.txt", output), 0)
      << block->file << " line " << block->line << ":\n" << block->text << "--- output:\n" << output;
  EXPECT_EQ(fileText(table), tableBefore) << "the example wrote into the build's own isotope table";
  EXPECT_NE(fileText(bin / "CommonParameters" / "PbIsotopeRatios.csv").find("_Ref,reference value,0."), std::string::npos);
  EXPECT_EQ(output.find("is no isotope reference material"), std::string::npos) << output;

  const std::string said = "batch: the result is ";
  const std::size_t at = output.rfind(said);
  ASSERT_NE(at, std::string::npos) << output;
  std::string result = output.substr(at + said.size());
  result = result.substr(0, result.find_first_of("\r\n"));
  peltrix::sheet::Application app;
  peltrix::sheet::Workbook& wb = peltrix::sheet::openWorkbook(app, result);
  app.calculateFull();
  peltrix::sheet::Sheet& report = *wb.sheet("Report");
  for (const char* ratio : {"207Pb/206Pb", "206Pb/238U"}) {
    SCOPED_TRACE(ratio);
    int col = 0;
    for (int c = 1; c <= report.usedRange().col2 && col == 0; ++c)
      if (report.text(2, c) == ratio) col = c;
    ASSERT_GT(col, 0);
    EXPECT_EQ(report.text(3, col), "Ratio");
    for (int r = 5; r < 5 + 24; ++r) EXPECT_TRUE(report.value(r, col).isNumber()) << report.text(r, 2);
  }
}

// Every link of the README and its pages that points into the repository
// reaches a file, and a link to a heading reaches a heading of that page.
TEST(ReadmeLinks, ReachTheirPagesAndHeadings) {
  static const std::regex link(R"(\]\(([^)\s]*)\))");
  static const std::regex heading(R"(^#+ +(.*)$)", std::regex::multiline);
  int links = 0;
  for (const std::string& page : guidePages()) {
    const fs::path path = fs::path(PELTRIX_SOURCE_DIR) / page;
    const std::string text = fileText(path);
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      std::string target = (*it)[1].str();
      if (target.find("://") != std::string::npos) continue;
      ++links;
      const std::size_t hash = target.find('#');
      const std::string part = hash == std::string::npos ? "" : target.substr(hash + 1);
      target.resize(std::min(hash, target.size()));
      const fs::path file = target.empty() ? path : path.parent_path() / target;
      ASSERT_TRUE(fs::exists(file)) << page << ": the link " << (*it)[1].str() << " reaches no file";
      if (part.empty()) continue;
      const std::string other = fileText(file);
      bool found = false;
      for (std::sregex_iterator h(other.begin(), other.end(), heading); h != end && !found; ++h)
        found = anchorOf((*h)[1].str()) == part;
      EXPECT_TRUE(found) << page << ": the link " << (*it)[1].str() << " reaches no heading";
    }
  }
  EXPECT_GT(links, 0);
}

// The README stays a guide a newcomer reads through (details go to docs/),
// and every picture in docs/ is shown by a page (none left behind when a
// page stops showing it).
TEST(ReadmeLinks, TheReadmeIsShortAndEveryPictureIsShown) {
  const std::string readme = fileText(fs::path(PELTRIX_SOURCE_DIR) / "README.md");
  EXPECT_LT(std::count(readme.begin(), readme.end(), '\n'), 300);
  std::string pages;
  for (const std::string& page : guidePages()) pages += fileText(fs::path(PELTRIX_SOURCE_DIR) / page);
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(fs::path(PELTRIX_SOURCE_DIR) / "docs")) {
    if (e.path().extension() != ".png") continue;
    ++pictures;
    EXPECT_NE(pages.find(e.path().filename().string() + ")"), std::string::npos)
        << "docs/" << e.path().filename().string() << " is shown by no page";
  }
  EXPECT_GT(pictures, 0);
}

// The reader of the blocks, on a small text: languages, markers and reasons.
TEST(ReadmeBlocks, SplitsFencedBlocksAndTheirMarkers) {
  std::istringstream text(
      "intro\n"
      "```sh\n"
      "echo one\n"
      "```\n"
      "<!-- not run by the README test: needs a display -->\n"
      "```sh\n"
      "build/bin/Peltrix\n"
      "```\n"
      "```\n"
      "plain text\n"
      "```\n"
      "```ui-script\n"
      "close PeltrixM\n"
      "```\n");
  const std::vector<Example> blocks = examplesOf(text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].text, "echo one\n");
  EXPECT_FALSE(blocks[0].marked);
  EXPECT_TRUE(blocks[1].marked);
  EXPECT_EQ(blocks[1].notRun, "needs a display");
  EXPECT_EQ(blocks[2].language, "ui-script");
  EXPECT_EQ(blocks[2].line, 12);
  EXPECT_EQ(placed("build/bin/x -o /tmp/a BUILD=build/y\ncmake --build build -j4\n", "/b", "/s"),
            "/b/bin/x -o /s/a BUILD=/b/y\ncmake --build /b -j4\n");
  EXPECT_EQ(placed("cmake -B build-bench; ls mybuild/", "/b", "/s"), "cmake -B build-bench; ls mybuild/");
  // A checkout under /tmp/: the build path put in is not moved again.
  EXPECT_EQ(placed("build/bin/Peltrix -o /tmp/out\n", "/tmp/x/build", "/tmp/s"), "/tmp/x/build/bin/Peltrix -o /tmp/s/out\n");
}

}  // namespace
