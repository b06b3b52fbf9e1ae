// Bad input as a laboratory meets it, run through the program's windows: one
// table of cases, each with what is broken, what the analyst does, and what
// must follow: the exit code, the message (naming the file and the problem)
// and what the result folder then holds. Nothing is half-written, and an
// earlier result stays as it was unless the analyst chose to replace it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

#include "app/tests/run_fixture.h"
#include "import/laser_import.h"
#include "sheet/io/zip.h"
#include "sheet/tests/xlsx_fixture.h"
#include "tests/support/child_process.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

// The notices of a save that pass by their text: the reference materials of a
// generated batch this short come out far from some of their values.
const std::string kSaveNotices = "default OK \"from their reference values\"\ndefault OK \"could be wrong!\"\n";

// What the result folder holds after the case.
enum class Results {
  Untouched,    // the earlier result, byte for byte, and nothing else
  SavedBeside,  // the earlier result as it was and the new one under the next free name
  Replaced,     // one result: the new one, in place of the earlier
  NoneSaved,    // no file at all (there was no earlier result)
  Saved,        // the new result (there was no earlier result)
  Kept,         // the one result file, as the case found it
};

class BadInputRun;
struct Case;
void PrintTo(const Case& c, std::ostream* os);

struct Case {
  const char* name;
  bool earlierResult;  // a result of the same name stands in the result folder before the run
  // Breaks the input and acts as the analyst; returns the program's exit code
  // (-1: the program keeps running).
  std::function<int(BadInputRun&)> act;
  int code;
  std::vector<std::string> says;  // parts of the message(s); {laser}, {program}, {raw} stand for the folders
  Results results;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The contents the test writes as the earlier result (any bytes will do: only
// a reopening reads a result).
constexpr const char* kEarlier = "the earlier result of this batch";

class BadInputRun : public RunTest, public ::testing::WithParamInterface<Case> {
 public:
  using RunTest::dir_, RunTest::program_, RunTest::raw_;
  using RunTest::laserOut, RunTest::laserRunChoices, RunTest::restartProgram, RunTest::script, RunTest::start;

  void SetUp() override {
    RunTest::SetUp();
    batch_ = generate(6);
    runName_ = acquisitionYear(dataFile(1)) + "EC" + "LA25";
  }

  // The files of the batch and of the program.
  fs::path dataFile(int i) const {
    const std::string& n = batch_.analyses[i - 1].name;
    return raw_ / (n + ".D") / (n + ".csv");
  }
  fs::path common(const char* name) const { return program_ / "CommonParameters" / name; }
  fs::path result(const std::string& suffix = "") const { return laserOut() / (runName_ + "_DataSummary" + suffix + ".xlsx"); }
  static std::string read(const fs::path& p) { return readAll(p); }
  static void write(const fs::path& p, const std::string& text) { writeFile(p, text); }
  // Replaces field `field` of the reading `line` lines below the channel
  // labels of a raw file (a line beyond the readings is a fault of the case).
  void replaceInReadings(int analysis, int line, int field, const std::string& value) {
    std::string text = read(dataFile(analysis));
    std::size_t at = text.find("Time [Sec]");
    for (int k = 0; k < line; ++k) at = text.find('\n', at) + 1;
    if (at == 0 || at >= text.find("Printed"))
      throw std::out_of_range("the raw file holds no reading " + std::to_string(line) + " lines below its labels");
    for (int f = 1; f < field; ++f) at = text.find(',', at) + 1;
    text.replace(at, text.find_first_of(",\r\n", at) - at, value);
    write(dataFile(analysis), text);
  }

  // What the analyst does: the run up to the signal window, with the answers
  // given before the run command.
  int laserRun(const std::string& answers = "", const std::string& make = "Agilent",
               const std::string& option = "LaserEleContent") {
    return laserRunUntil("wait ChooseIntegral\n", answers, make, option);
  }
  // The run given up over input that the main setting window corrects: the
  // window comes back (the program keeps running, -1).
  int laserRunBack(const std::string& answers = "", const std::string& make = "Agilent") {
    return laserRunUntil("wait PeltrixM\n", answers, make);
  }
  int laserRunUntil(const std::string& then, const std::string& answers, const std::string& make,
                    const std::string& option = "LaserEleContent") {
    if (start() != -1) return -2;
    std::string choices = laserRunChoices(option);
    choices.replace(choices.find("Agilent"), 7, make);
    return script(choices + answers + "click PeltrixM.DataCalibration\n" + then);
  }
  // The run as an Optimass laser run: the raw files copied to <name>.tms
  // (the layout the reader takes is the same), the mass table of the
  // laboratory naming the channels.
  int laserRunAsOptimass(const std::string& answers) {
    for (std::size_t i = 1; i <= batch_.analyses.size(); ++i) {
      const fs::path tms = raw_ / (batch_.analyses[i - 1].name + ".tms");
      fs::copy_file(dataFile(static_cast<int>(i)), tms);
      fs::last_write_time(tms, fs::last_write_time(dataFile(static_cast<int>(i))));
    }
    return laserRun(answers, "Optimass");
  }
  // A U-Pb run whose isotope reference table holds `typed` for 91500's 206Pb/238U (0.17917).
  static std::function<int(BadInputRun&)> upbRunWith91500s206Pb238UTyped(const std::string& typed) {
    return [typed](BadInputRun& t) {
      std::string text = t.read(t.common("PbIsotopeRatios.csv"));
      text.replace(text.find(",0.17917,"), 9, "," + typed + ",");
      t.write(t.common("PbIsotopeRatios.csv"), text);
      return t.laserRun("answer OK\n", "Agilent", "LaserIsoAge");
    };
  }
  // The run with the analysis list given as an .xls file of these bytes.
  int laserRunFromXlsList(const std::string& bytes) {
    fs::remove(batch_.listPath);
    write(raw_ / "LA25_List.xls", bytes);
    if (start() != -1) return -2;
    std::string choices = laserRunChoices();
    choices.replace(choices.find("LA25_List.xlsx"), 14, "LA25_List.xls");
    return script(choices + "answer OK\nclick PeltrixM.DataCalibration\nwait PeltrixM\n");
  }
  // The run, then the close box of the signal window with Yes to the save
  // question and the answers given.
  int laserRunSaved(const std::string& answers = "") {
    const int code = laserRun();
    if (code != -1) return code;
    return script("" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\n" + answers + "close ChooseIntegral\n");
  }

  // A solution run of a generated export of `make`, damaged by `damage`, with
  // the answers given before the run command.
  int solutionRun(samplegen::SolutionMake make, const std::function<void(const fs::path&)>& damage,
                  const std::string& answers) {
    samplegen::SolutionOptions o;
    o.make = make;
    o.outDir = raw_;
    const auto batch = samplegen::generateSolutionBatch(o);
    if (damage) damage(batch.exportPath);
    const std::string file = batch.exportPath.filename().string();
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm \"" + batch.instrumentMake +
                  "\"\nclick PeltrixM.SolutionEle\nclick PeltrixM.OxideCor\nset PeltrixM.Dir1 \"" + raw_.string() +
                  "\"\nanswer OK \"Please confirm that the samples in " + file +
                  " are correctly displayed by TIME! \"\npick PeltrixM.File1 " + file + "\n" + answers +
                  "click PeltrixM.DataCalibration\nwait CaliFigure\n");
  }
  static void cutInHalf(const fs::path& p) {
    const std::string text = readAll(p);
    writeFile(p, text.substr(0, text.size() / 2));
  }

  // Everything the program said: the message boxes and the failures.
  std::string said() const {
    std::string all = outside_;
    for (const auto& m : ui::app().headless().shown()) all += m.request.prompt + "\n";
    for (const auto& f : ui::app().headless().failures()) all += f + "\n";
    return all;
  }
  std::string expand(std::string s) const {
    const std::map<std::string, std::string> tokens = {
        {"{laser}", laserOut().string()}, {"{program}", program_.string()}, {"{raw}", raw_.string()},
        {"{dir}", dir_.string()}, {"@RUN@", runName_}, {"@LINE@", line_}};
    for (const auto& [token, value] : tokens)
      for (std::size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    return s;
  }

  samplegen::Batch batch_;
  std::string runName_;
  std::string line_;     // a line number the case found
  std::string outside_;  // what a program run as its own process printed
};

// A result the program can open: a workbook with "Report".
bool isResultWorkbook(const fs::path& p) {
  try {
    sheet::Application app;
    return sheet::openWorkbook(app, p.string()).sheet("Report") != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `act` while the process cannot write a byte into any file (a file-size
// limit of 0): the way a read-only folder refuses the program, also to the
// superuser the tests may run as.
// The limit and the signal's handling are restored also when `act` throws: the
// tests after it in the same process write files.
int withoutWriting(const std::function<int()>& act) {
  struct NoWrites {
    rlimit old{};
    void (*previous)(int) = nullptr;
    NoWrites() {
      ::getrlimit(RLIMIT_FSIZE, &old);
      previous = std::signal(SIGXFSZ, SIG_IGN);
      rlimit none = old;
      none.rlim_cur = 0;
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoWrites() {
      ::setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, previous);
    }
    NoWrites(const NoWrites&) = delete;
    NoWrites& operator=(const NoWrites&) = delete;
  } noWrites;
  return act();
}

// The analysis list written by hand with formula text from elsewhere beside
// the names: a backslash in A1 text (it once hung the reader) and an array
// operation of 2^34 elements (it once exhausted the memory).
void listWithForeignFormulas(BadInputRun& t) {
  std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Batch of 12 March</t></is></c>)"
                     R"(<c r="F1"><f>A1\2</f><v>0</v></c><c r="G1"><f>SUM(1:1*A:A)</f><v>0</v></c></row>)";
  int r = 2;
  for (const auto& a : t.batch_.analyses) {
    ++r;
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + a.name +
            "</t></is></c><c r=\"C" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + a.sample + "</t></is></c></row>";
  }
  sheet::testfixture::writeBytes(t.batch_.listPath.string(), sheet::testfixture::xlsxWithSheetData(rows, "List"));
}

// Whether bytes are valid UTF-8 (what an XML part must be).
bool validUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The program itself in a program folder of its own (for what only its exit
// code or a second program shows): returns the exit code of `program args`.
int runInstalled(BadInputRun& t, const char* program, const std::string& args) {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  for (const char* p : {"Peltrix", "Ostrelle"}) {
    std::error_code ec;
    fs::create_hard_link(bin / p, t.program_ / p, ec);
    if (ec) fs::copy_file(bin / p, t.program_ / p, fs::copy_options::overwrite_existing);
  }
  const fs::path out = t.dir_ / "out.txt";
  const std::string cmd =
      "cd " + t.dir_.string() + " && " + (t.program_ / program).string() + " " + args + " >" + out.string() + " 2>&1";
  const int status = runCommand(cmd);
  t.outside_ += BadInputRun::read(out);
  fs::remove(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // ---- raw files
      {"RawFileCutShort", true,
       [](BadInputRun& t) {
         const std::string text = t.read(t.dataFile(3));
         t.write(t.dataFile(3), text.substr(0, text.size() / 2 + 7));
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25003.D/LA25003.csv", "cut short", "Do you want to continue"}, Results::Untouched},
      {"RawFileReadingNaN", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 10, 3, "NaN");
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "line 14", "reads \"NaN\""}, Results::Untouched},
      {"RawFileReadingInfinite", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 10, 3, "inf");
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "line 14", "reads \"inf\""}, Results::Untouched},
      {"RawFileReadingBeyondTheLargestNumber", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 10, 3, "1e400");
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "line 14", "reads \"1e400\""}, Results::Untouched},
      {"RawFileReadingText", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 10, 3, "n.d.");
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "line 14", "reads \"n.d.\""}, Results::Untouched},
      {"RawFileChannelMissing", true,
       [](BadInputRun& t) {
         // The Sr88 column taken out of the labels and of every reading.
         std::string text = t.read(t.dataFile(5));
         const std::size_t header = text.find("Time [Sec]");
         const std::string labels = text.substr(header, text.find('\n', header) - header);
         int column = 0;
         for (std::size_t at = 0; at < labels.find(",Sr88,"); at = labels.find(',', at) + 1) ++column;
         std::string out = text.substr(0, header);
         std::size_t at = header;
         while (at < text.size()) {
           const std::size_t end = text.find('\n', at);
           std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
           std::size_t from = 0;
           for (int k = 0; k < column && from != std::string::npos; ++k) from = line.find(',', from) + 1;
           const std::size_t to = line.find(',', from);
           if (from != std::string::npos && to != std::string::npos) line.erase(from, to + 1 - from);
           out += line;
           if (end == std::string::npos) break;
           at = end + 1;
         }
         t.write(t.dataFile(5), out);
         return t.laserRun("answer OK\n");
       },
       1, {"{raw}/LA25005.D/LA25005.csv", "the channel Sr88 of the run is missing"}, Results::Untouched},
      {"RawFileChannelRenamed", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.dataFile(4));
         text.replace(text.find(",Sr88,"), 6, ",Sr86,");
         t.write(t.dataFile(4), text);
         return t.laserRun("answer OK\n");
       },
       1, {"{raw}/LA25004.D/LA25004.csv", "the channel Sr88 of the run is labelled Sr86 in it"}, Results::Untouched},
      {"RawFileChannelsSwapped", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.dataFile(2));
         text.replace(text.find(",Li7,Na23,"), 10, ",Na23,Li7,");
         t.write(t.dataFile(2), text);
         return t.laserRun("answer OK\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "another order (Na23 where the run has Li7)"}, Results::Untouched},
      {"RawFileReadingBeyondTheInstrumentsRange", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 10, 3, "1e12");
         return t.laserRun("answer No\n");
       },
       1, {"{raw}/LA25002.D/LA25002.csv", "line 14", "reads 1E+12, beyond the instrument's range"}, Results::Untouched},
      {"RawFileWithoutItsClosingLine", true,
       [](BadInputRun& t) {
         // Cut exactly at a line end among the readings: every line left is whole, and
         // the file cannot be told from a shorter acquisition. Marked, named, not asked.
         const std::string text = t.read(t.dataFile(3));
         t.write(t.dataFile(3), text.substr(0, text.rfind('\n', text.size() * 6 / 10) + 1));
         return t.laserRun("answer OK\n");
       },
       -1, {"{raw}/LA25003.D/LA25003.csv", "without the closing \"Printed:\" line that 5 files of the batch carry"},
       Results::Untouched},
      {"RawFileTimesAllEqual", true,
       [](BadInputRun& t) {
         const int readings = t.batch_.analyses[3].readings;
         for (int line = 1; line <= readings; ++line) t.replaceInReadings(4, line, 1, "0.5");
         return t.laserRun("answer OK\n");
       },
       1, {"The times of the readings of the raw file {raw}/LA25004.D/LA25004.csv do not increase",
           "line 6: the time 0.5 repeats the time 0.5 of line 5"},
       Results::Untouched},
      {"RawFileWithoutItsChannelLabels", true,
       [](BadInputRun& t) {
         // The head of the file lost down to the first readings.
         const std::string text = t.read(t.dataFile(3));
         t.write(t.dataFile(3), text.substr(text.find('\n', text.find("Time [Sec]")) + 1));
         return t.laserRunBack("answer No\n");
       },
       -1, {"{raw}/LA25003.D/LA25003.csv holds readings (from line 1) without a line of channel labels",
           "No data was found for analysis of LA25003"},
       Results::Untouched},
      {"RawFileTimesReversed", true,
       [](BadInputRun& t) {
         // Readings in the reverse order of their times.
         std::string text = t.read(t.dataFile(4));
         const std::size_t from = text.find('\n', text.find("Time [Sec]")) + 1;
         const std::size_t to = text.find("Printed");
         std::vector<std::string> readings;
         for (std::size_t at = from; at < to;) {
           const std::size_t end = text.find('\n', at) + 1;
           readings.push_back(text.substr(at, end - at));
           at = end;
         }
         std::string reversed;
         for (auto it = readings.rbegin(); it != readings.rend(); ++it) reversed += *it;
         text.replace(from, to - from, reversed);
         t.write(t.dataFile(4), text);
         return t.laserRun("answer OK\n");
       },
       1, {"The times of the readings of the raw file {raw}/LA25004.D/LA25004.csv do not increase", "comes before"},
       Results::Untouched},
      {"RawFileTimesDoubled", true,
       [](BadInputRun& t) {
         // Every reading written twice.
         std::string text = t.read(t.dataFile(4));
         const std::size_t from = text.find('\n', text.find("Time [Sec]")) + 1;
         const std::size_t to = text.find("Printed");
         std::string doubled;
         for (std::size_t at = from; at < to;) {
           const std::size_t end = text.find('\n', at) + 1;
           doubled += text.substr(at, end - at) + text.substr(at, end - at);
           at = end;
         }
         text.replace(from, to - from, doubled);
         t.write(t.dataFile(4), text);
         return t.laserRun("answer OK\n");
       },
       1, {"The times of the readings of the raw file {raw}/LA25004.D/LA25004.csv do not increase", "line 6", "repeats"},
       Results::Untouched},
      {"RawFileOfTooManyReadings", true,
       [](BadInputRun& t) {
         // 10^5 readings (the run refuses at its limit, reading no further).
         std::string text = t.read(t.dataFile(2));
         const std::size_t from = text.find('\n', text.find("Time [Sec]")) + 1;
         const std::size_t end = text.find('\n', from) + 1;
         const std::string reading = text.substr(from, end - from);
         const std::string rest = reading.substr(reading.find(','));
         std::string many = text.substr(0, from);
         many.reserve(many.size() + 100000 * (reading.size() + 4));
         for (int k = 0; k < 100000; ++k) many += std::to_string(k * 0.1).substr(0, 8) + rest;
         t.write(t.dataFile(2), many + text.substr(text.find("Printed")));
         return t.laserRun("answer OK\n");
       },
       1, {"The raw file {raw}/LA25002.D/LA25002.csv of the analysis LA25002 holds more than 9976 lines",
           "read no further"},
       Results::Untouched},
      {"RawFileNegativeCountsAreReadings", true,
       [](BadInputRun& t) {
         t.replaceInReadings(2, 3, 2, "-4.5");
         return t.laserRun();
       },
       -1, {}, Results::Untouched},
      // ---- the analysis list and the instrument make
      {"ListNameWithABar", true,
       [](BadInputRun& t) {
         sheet::Application app;
         sheet::Workbook& wb = sheet::openWorkbook(app, t.batch_.listPath.string());
         sheet::Sheet& s = wb.sheetAt(0);
         for (int r = 1; r <= 20; ++r)
           if (s.text(r, 2) == "LA25002") s.setValue(r, 2, sheet::Value("LA25|002"));
         sheet::saveWorkbook(wb, t.batch_.listPath.string());
         return t.laserRunBack("answer OK\n");
       },
       -1, {"\"LA25|002\"", "cannot name a file or a sheet: it holds the character \"|\""}, Results::Untouched},
      {"ListNameWithATrailingNonBreakingSpace", true,
       [](BadInputRun& t) {
         sheet::Application app;
         sheet::Workbook& wb = sheet::openWorkbook(app, t.batch_.listPath.string());
         sheet::Sheet& s = wb.sheetAt(0);
         for (int r = 1; r <= 20; ++r)
           if (s.text(r, 2) == "LA25003") s.setValue(r, 2, sheet::Value("LA25003\xC2\xA0"));
         sheet::saveWorkbook(wb, t.batch_.listPath.string());
         return t.laserRunBack("answer OK\n");
       },
       -1, {"cannot name a file or a sheet: it ends in a non-breaking space"}, Results::Untouched},
      {"ListXlsOfThirtyBytes", true,
       [](BadInputRun& t) {
         const std::string good = t.read(fs::path(PELTRIX_SOURCE_DIR) / "sheet/tests/data/analysis_list.xls");
         return t.laserRunFromXlsList(good.substr(0, 30));
       },
       -1, {"{raw}/LA25_List.xls", "the file is truncated"}, Results::Untouched},
      {"ListXlsThatCrashedTheReader", true,
       [](BadInputRun& t) {
         return t.laserRunFromXlsList(t.read(fs::path(PELTRIX_SOURCE_DIR) / "sheet/tests/data/xls_damaged/freexl_segv.xls"));
       },
       -1, {"{raw}/LA25_List.xls", "the workbook is damaged"}, Results::Untouched},
      {"ListWithFormulaTextFromElsewhere", true,
       [](BadInputRun& t) {
         listWithForeignFormulas(t);
         return t.laserRun();
       },
       -1, {}, Results::Untouched},
      {"WrongInstrumentMake", true, [](BadInputRun& t) { return t.laserRunBack("answer OK\n", "iCAP Q"); }, -1,
       {"do not look like an export of iCAP Q", "{raw}/LA25001.D/LA25001.csv"}, Results::Untouched},
      // A prefix typed twice (the file click fills it in already): the main
      // setting window comes back with what was typed, and the corrected run
      // goes to its saved result.
      {"PrefixTypedTwiceGoesBackToTheMainSettingWindow", false,
       [](BadInputRun& t) {
         const int code = t.laserRunBack("set PeltrixM.prefile LA25LA25\nanswer OK\n");
         if (code != -1) return code;
         return t.script("check PeltrixM.prefile LA25LA25\ncheck PeltrixM.SampleType Silicate\n"
                         "set PeltrixM.prefile LA25\nclick PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                         "" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n");
       },
       0, {"Letters of LA25LA25 (prefix of the datafile name) was not found"}, Results::Saved},
      // A raw file of the list that is not there: named in the no-data
      // question; "No" goes back to the window, and the run goes through once
      // the file is there again.
      {"RawFileMissingGoesBackToTheMainSettingWindow", false,
       [](BadInputRun& t) {
         const fs::path kept = t.dir_ / "LA25003.csv";
         fs::rename(t.dataFile(3), kept);
         const int code = t.laserRunBack("answer No\n");
         if (code != -1) return code;
         fs::rename(kept, t.dataFile(3));
         return t.script("click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                         "" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n");
       },
       0, {"The raw file {raw}/LA25003.D/LA25003.csv does not exist.", "No data was found for analysis of LA25003"},
       Results::Saved},
      // The format typed into its box is the extension of the raw files, as a picked one is.
      {"FormatTypedIntoItsBox", false,
       [](BadInputRun& t) {
         for (std::size_t i = 1; i <= t.batch_.analyses.size(); ++i) {
           const fs::path csv = t.raw_ / (t.batch_.analyses[i - 1].name + ".csv");
           fs::copy_file(t.dataFile(static_cast<int>(i)), csv);
           fs::last_write_time(csv, fs::last_write_time(t.dataFile(static_cast<int>(i))));
         }
         const int code = t.laserRun("set PeltrixM.RawdataFormat csv\n", "Thermo X2");
         if (code != -1) return code;
         return t.script("" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n");
       },
       0, {}, Results::Saved},
      // All analyses in one file named after the prefix: the typed format
      // names the file looked for, and the message says it is not there.
      {"AllInOneFileMissingWithTheTypedFormat", false,
       [](BadInputRun& t) {
         return t.laserRunBack("set PeltrixM.AllInOneSheet 1\nset PeltrixM.RawdataFormat csv\nanswer OK\n",
                               "Thermo X2");
       },
       -1, {"The data file {raw}/LA25.csv does not exist"}, Results::NoneSaved},
      {"NuPlasmaForALaserContentBatch", true, [](BadInputRun& t) { return t.laserRun("answer OK\n", "Nu Plasma"); }, 1,
       {"the calculation type LaserElementContent has none"}, Results::Untouched},
      // ---- parameter files
      {"ReferenceMaterialsCutInHalf", true,
       [](BadInputRun& t) {
         const std::string text = t.read(t.common("InternationalMaterials_RCV.csv"));
         const std::string half = text.substr(0, text.size() / 2);
         t.write(t.common("InternationalMaterials_RCV.csv"), half);
         t.line_ = std::to_string(std::count(half.begin(), half.end(), '\n') + 1);
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/InternationalMaterials_RCV.csv cannot be used: line @LINE@ is cut short",
           "stopped before anything was computed"},
       Results::Untouched},
      {"ReferenceMaterialsEmpty", true,
       [](BadInputRun& t) {
         t.write(t.common("InternationalMaterials_RCV.csv"), "");
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/InternationalMaterials_RCV.csv cannot be used: the file is empty"},
       Results::Untouched},
      {"ReferenceMaterialsOfAByteOrderMarkAlone", true,  // read as no line at all, past the check of the header
       [](BadInputRun& t) {
         t.write(t.common("InternationalMaterials_RCV.csv"), "\xEF\xBB\xBF");
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/InternationalMaterials_RCV.csv cannot be used: the file is empty"},
       Results::Untouched},
      {"ReferenceValueThatIsNoNumber", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.common("InternationalMaterials_RCV.csv"));
         text.replace(text.find(",683,"), 5, ",6 83,");  // Ba of BCR-2G
         t.write(t.common("InternationalMaterials_RCV.csv"), text);
         return t.laserRun("answer OK\n");
       },
       1, {"InternationalMaterials_RCV.csv cannot be used: line 2, field 51 (Ba), reads \"6 83\", which is not a number"},
       Results::Untouched},
      {"ReferenceValueNegative", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.common("InternationalMaterials_RCV.csv"));
         text.replace(text.find(",515.5,"), 7, ",-468,");  // Sr of NIST-610
         t.write(t.common("InternationalMaterials_RCV.csv"), text);
         return t.laserRun("answer OK\n");
       },
       1, {"InternationalMaterials_RCV.csv cannot be used: line 18, field 37 (Sr), reads \"-468\", which is not a content"},
       Results::Untouched},
      {"ReferenceValueBeyondAnyContent", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.common("InternationalMaterials_RCV.csv"));
         text.replace(text.find(",515.5,"), 7, ",1e308,");
         t.write(t.common("InternationalMaterials_RCV.csv"), text);
         return t.laserRun("answer OK\n");
       },
       1, {"InternationalMaterials_RCV.csv cannot be used: line 18, field 37 (Sr), reads \"1e308\", which is not a content"},
       Results::Untouched},
      // The isotope reference table of a U-Pb run: 91500's 206Pb/238U mistyped,
      // which its 207Pb/206Pb and 207Pb/235U contradict, and a value beyond any ratio.
      {"IsotopeRatioMistyped", true, BadInputRun::upbRunWith91500s206Pb238UTyped("0.1917"), 1,
       {"PbIsotopeRatios.csv cannot be used: line 2 (91500_Ref) holds ratios that contradict each other: "
           "207Pb/235U (field 6) reads 1.8502, while 207Pb/206Pb (field 5) x 206Pb/238U (field 7) x 137.88 gives 1.979",
           "206Pb/238U (field 7) 0.1792: one of them is mistyped", "stopped before anything was computed"},
       Results::Untouched},
      {"IsotopeRatioBeyondAnyRatio", true, BadInputRun::upbRunWith91500s206Pb238UTyped("1e308"), 1,
       {"PbIsotopeRatios.csv cannot be used: line 2, field 7 (206Pb/238U), reads \"1e308\", which is no isotope ratio"},
       Results::Untouched},
      {"ElementPropertiesEmpty", true,
       [](BadInputRun& t) {
         t.write(t.common("ElementsName.csv"), "");
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/ElementsName.csv cannot be used: the file is empty"}, Results::Untouched},
      {"ElementPropertiesWithoutTheOxideFactors", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.common("ElementsName.csv"));
         const std::size_t at = text.find("Compound/element mass factor,Oxide/Ele");
         text.erase(at, text.find('\n', at) + 1 - at);
         t.write(t.common("ElementsName.csv"), text);
         return t.laserRun("answer OK\n");
       },
       1, {"ElementsName.csv cannot be used: the file holds no line with the property key \"Oxide/Ele\""},
       Results::Untouched},
      {"InformationTemplateMissing", true,
       [](BadInputRun& t) {
         fs::remove(t.common("InformationSheet.csv"));
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/InformationSheet.csv cannot be used: the file is missing"}, Results::Untouched},
      {"InformationTemplateCutMidWord", true,
       [](BadInputRun& t) {
         // 32 of its 99 lines, the last one cut inside a word.
         const std::string text = t.read(t.common("InformationSheet.csv"));
         std::size_t at = 0;
         for (int k = 1; k < 32; ++k) at = text.find('\n', at) + 1;
         t.write(t.common("InformationSheet.csv"), text.substr(0, at + 12));
         return t.laserRun("answer OK\n");
       },
       1, {"{program}/CommonParameters/InformationSheet.csv cannot be used: line 32 is cut short"}, Results::Untouched},
      // ---- solution exports
      {"VarianExportCutInHalf", true,
       [](BadInputRun& t) { return t.solutionRun(samplegen::SolutionMake::Varian, BadInputRun::cutInHalf, "answer OK\n"); }, 1,
       {"The data file S2501_varian.txt was cut short"}, Results::Untouched},
      {"ThermoExportCutInHalf", true,
       [](BadInputRun& t) {
         return t.solutionRun(samplegen::SolutionMake::ThermoXSeriesII, BadInputRun::cutInHalf, "answer OK\n");
       },
       1, {"The data file S2501_thermo.txt was cut short"}, Results::Untouched},
      {"VarianExportCutAtALineEnd", true,
       [](BadInputRun& t) {
         return t.solutionRun(
             samplegen::SolutionMake::Varian,
             [](const fs::path& p) {
               const std::string text = readAll(p);
               writeFile(p, text.substr(0, text.rfind('\n', text.size() / 2) + 1));
             },
             "answer OK\n");
       },
       1, {"The data file S2501_varian.txt was cut short: the block of the analysis"}, Results::Untouched},
      {"ThermoExportCutAtALineEnd", true,
       [](BadInputRun& t) {
         // Cut after the line that names an analysis, before its values.
         return t.solutionRun(
             samplegen::SolutionMake::ThermoXSeriesII,
             [](const fs::path& p) {
               const std::string text = readAll(p);
               const std::size_t named = text.find("\r\n\t", text.size() / 2) + 2;
               writeFile(p, text.substr(0, text.find("\r\n", named) + 2));
             },
             "answer OK\n");
       },
       1, {"The data file S2501_thermo.txt was cut short: it names"}, Results::Untouched},
      {"MassTableOfAnOptimassLaserRunEmpty", true,
       [](BadInputRun& t) {
         t.write(t.common("MeaElementMass.csv"), "");
         return t.laserRunAsOptimass("answer OK\n");
       },
       1, {"{program}/CommonParameters/MeaElementMass.csv cannot be used: the file is empty"}, Results::Untouched},
      {"MassesMissingFromTheOptimassTable", false,
       [](BadInputRun& t) {
         // The shipped table lists 31 masses, no REE: the batch's other masses
         // are named, in one message, and the run goes on to its saved result.
         const int code = t.laserRunAsOptimass("answer OK\n");
         if (code != -1) return code;
         int named = 0;
         for (const auto& m : ui::app().headless().shown())
           named += m.request.prompt.find("names no element for") != std::string::npos;
         if (named != 1) return 90 + named;
         return t.script("" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n");
       },
       0, {"{program}/CommonParameters/MeaElementMass.csv names no element for 15 masses of this run: 133 (Cs133), "
           "137 (Ba137), 139 (La139)", "181 (Ta181)"},
       Results::Saved},
      {"MassTableWithAMassThatIsNoNumber", true,
       [](BadInputRun& t) {
         std::string text = t.read(t.common("MeaElementMass.csv"));
         text.replace(text.find(",88,"), 4, ",8 8,");
         t.write(t.common("MeaElementMass.csv"), text);
         return t.laserRunAsOptimass("answer OK\n");
       },
       1, {"MeaElementMass.csv cannot be used: line 2, field 21 (Sr), reads \"8 8\", which is no mass number"},
       Results::Untouched},
      // ---- the program's own files: start-up and the main setting window
      {"SettingFileGarbled", true,
       [](BadInputRun& t) {
         t.write(t.program_ / "PersonalizedSetting" / "Setting.txt", std::string("\x01\xfe\x7f garbage\r\n\x02", 14));
         return t.start();
       },
       1, {"{program}/PersonalizedSetting/Setting.txt: line 1 holds characters that no folder name holds"},
       Results::Untouched},
      {"InstrumentListMissing", true,
       [](BadInputRun& t) {
         fs::remove(t.common("ICPMSInstrument.txt"));
         if (t.start() != -1) return -2;
         return t.script("answer OK\nmenu WelcomeF MainFun > CalRawData\nwait PeltrixM\ncheck PeltrixM.DataForm.ListCount 0\n");
       },
       -1, {"{program}/CommonParameters/ICPMSInstrument.txt: the file is missing (the list of instrument makes stays empty)"},
       Results::Untouched},
      {"SampleTypeListEmpty", true,
       [](BadInputRun& t) {
         t.write(t.common("SampleType.txt"), "");
         if (t.start() != -1) return -2;
         return t.script("answer OK\nmenu WelcomeF MainFun > CalRawData\nwait PeltrixM\n");
       },
       -1, {"{program}/CommonParameters/SampleType.txt: the file is empty (the list of sample types stays empty)"},
       Results::Untouched},
      {"ProgramFolderReadOnly", true,
       [](BadInputRun& t) {
         const std::string before = t.read(t.common("SampleType.txt"));
         if (t.start() != -1) return -2;
         if (t.script(t.laserRunChoices()) != -1) return -3;
         const int code = withoutWriting([&] { return t.script("pick PeltrixM.SampleType Zircon\npick PeltrixM.SampleType Silicate\n"); });
         if (code != -1 || t.read(t.common("SampleType.txt")) != before) return -4;
         return t.script("click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
       },
       -1, {}, Results::Untouched},
      // ---- saving: never over a result unasked, nothing half-written
      {"EarlierResultNotReplacedUnasked", true, [](BadInputRun& t) { return t.laserRunSaved(); }, 2,
       // The question in the interface's language (Chinese here) names both files.
       {"结果文件 {laser}/" "@RUN@_DataSummary.xlsx 已经存在", "本次结果另存为 @RUN@_DataSummary_2.xlsx"},
       Results::Untouched},
      {"EarlierResultKept", true, [](BadInputRun& t) { return t.laserRunSaved("answer No\n"); }, 0,
       {"@RUN@_DataSummary.xlsx 已经存在"}, Results::SavedBeside},
      {"EarlierResultReplacedOnYes", true, [](BadInputRun& t) { return t.laserRunSaved("answer Yes\n"); }, 0,
       {"@RUN@_DataSummary.xlsx 已经存在"}, Results::Replaced},
      {"ResultSavedOverByAnotherProgram", false,
       [](BadInputRun& t) {
         if (t.laserRun() != -1 || t.script("save\n") != -1) return -2;
         t.write(t.result(), kEarlier);  // another program saved a result of the same name since
         // No: saved beside it; the next save goes there without a question.
         return t.script("answer No\nsave\nsave\n");
       },
       -1, {"@RUN@_DataSummary.xlsx 已经存在", "另存为 @RUN@_DataSummary_2.xlsx"},
       Results::SavedBeside},
      {"StaleTemporaryFilesOfACutOffSave", false,
       [](BadInputRun& t) {
         // What saves of this program left when they were cut off: the first half of a
         // workbook it wrote (the batch's list), or nothing written yet, under the one
         // temporary name a save writes.
         const std::string whole = t.read(t.batch_.listPath), cut = whole.substr(0, whole.size() / 2);
         const std::string result = t.result().filename().string();
         const std::vector<std::pair<fs::path, std::string>> goes = {
             {t.laserOut() / ("." + result + ".peltrix-save.aB3dE9"), cut},
             // A report's (any workbook the program saves), cut before its first write.
             {t.laserOut() / ".LA25_Report_Zhang.xlsx.peltrix-save.Zz09yX", ""}};
         // A save still writing its file (modified just now), files of other names, the
         // names the program no longer writes, and the analyst's files whatever their
         // bytes (a hidden copy of a cut-off result among them) stay.
         const fs::path fresh = t.laserOut() / ".Other_DataSummary.xlsx.peltrix-save.Q1w2E3";
         const std::vector<std::pair<fs::path, std::string>> stays = {
             {fresh, cut},
             {t.laserOut() / (".." + result + ".peltrix-save.aB3dE9.peltrix-save.Zz09yX"), cut},
             {t.laserOut() / ("." + result + ".aB3dE9"), cut},
             {t.laserOut() / ".Cut.xlsx.bak001", cut},
             {t.laserOut() / ".notes.txt.aB3dE9", cut},
             {t.laserOut() / ".notes.xlsx.bak", cut},
             {t.laserOut() / ".MyNotes.xlsx.backup", "PK\x03\x04 half a workbook"},
             {t.laserOut() / ".X.xlsx.Rev001", whole}};
         const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
         for (const auto& group : {goes, stays})
           for (const auto& [p, bytes] : group) {
             t.write(p, bytes);
             if (p != fresh) fs::last_write_time(p, old);
           }
         const int code = t.laserRunSaved();
         for (const auto& [p, bytes] : goes)
           if (fs::exists(p)) return -2;
         for (const auto& [p, bytes] : stays)
           if (!fs::exists(p) || t.read(p) != bytes) return -3;
         for (const auto& [p, bytes] : stays) fs::remove(p);
         return code;
       },
       0, {}, Results::Saved},
      {"SaveIntoAMissingFolderFailsTheScript", false,
       [](BadInputRun& t) {
         if (t.laserRun() != -1) return -2;
         run().LaserOutputFolder = (t.dir_ / "gone").string();
         return t.script("answer OK\nsave\n");
       },
       2, {"The results could not be saved: {dir}/gone/@RUN@_DataSummary.xlsx", "The calculation stays open"},
       Results::NoneSaved},
      {"FailedSaveEndsTheProgramNonZero", false,
       [](BadInputRun& t) {
         // The program itself, as a laboratory's script runs it: the laser
         // result folder of Setting.txt does not exist, so the save at the
         // close fails; the failure's message is answered and the script ends.
         t.write(t.program_ / "PersonalizedSetting" / "Setting.txt", (t.dir_ / "gone").string() + "\n/sol\n");
         t.write(t.dir_ / "run.ui", t.laserRunChoices() +
                                        "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                                        "" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nanswer OK\nclose ChooseIntegral\n");
         return runInstalled(t, "Peltrix", "--script " + (t.dir_ / "run.ui").string());
       },
       1, {"Peltrix: the results were not saved"}, Results::NoneSaved},
      {"RawFolderNameNotUtf8", false,
       [](BadInputRun& t) {
         // The raw-data folder named in Latin-1 ("dépôt"), as an older file system keeps it.
         const fs::path latin = t.raw_.parent_path() / "d\xE9p\xF4t";
         fs::rename(t.raw_, latin);
         t.raw_ = latin;
         const int code = t.laserRunSaved();
         if (code != 0) return code;
         // Every part of the saved workbook is UTF-8, as XML must be.
         sheet::io::ZipReader zip(t.result().string(), t.read(t.result()));
         for (const std::string& name : zip.names())
           if (!validUtf8(zip.read(name))) return -10;
         return 0;
       },
       0, {}, Results::Saved},
      {"ReopenedWorkbookWithoutReport", false,
       [](BadInputRun& t) {
         if (t.laserRun() != -1 || t.script("save\n") != -1) return -2;
         {
           sheet::Application app;
           sheet::Workbook& wb = sheet::openWorkbook(app, t.result().string());
           wb.removeSheet(*wb.sheet("Report"));
           sheet::saveWorkbook(wb, t.result().string());
         }
         const std::string before = t.read(t.result());
         t.restartProgram();
         if (t.start() != -1) return -3;
         const int code = t.script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 " +
                                   t.result().filename().string() + "\nclick ChangeCalibratedData.Command1\n");
         return t.read(t.result()) == before ? code : -4;
       },
       1, {"{laser}/@RUN@_DataSummary.xlsx cannot be reopened: it has no sheet \"Report\"", "left as it is"},
       Results::Kept},
      {"ReopenedFormulaThatNoLongerParses", false,
       [](BadInputRun& t) {
         if (t.laserRun() != -1 || t.script("save\n") != -1) return -2;
         {  // edited elsewhere into formula text that does not parse (a bracket left open)
           sheet::Application app;
           sheet::Workbook& wb = sheet::openWorkbook(app, t.result().string());
           wb.sheet("Report")->keepUnreadableFormula(2, 30, "SUM(E4:E6", sheet::Notation::A1, "edited");
           sheet::saveWorkbook(wb, t.result().string());
         }
         const std::string before = t.read(t.result());
         t.restartProgram();
         if (t.start() != -1) return -3;
         const int code = t.script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 " +
                                   t.result().filename().string() + "\nclick ChangeCalibratedData.Command1\n");
         return t.read(t.result()) == before ? code : -4;
       },
       1, {"{laser}/@RUN@_DataSummary.xlsx cannot be reopened: 1 formula can no longer be read", "left as it is"},
       Results::Kept},
      {"ReopenedFormulaOfUnknownNameSavedBack", false,
       [](BadInputRun& t) {
         if (t.laserRun() != -1 || t.script("save\n") != -1) return -2;
         {  // edited elsewhere: a formula naming an unknown function shaped like a cell
           sheet::Application app;
           sheet::Workbook& wb = sheet::openWorkbook(app, t.result().string());
           wb.sheet("Report")->setFormula(2, 30, "=MAXo2+XFE1");
           sheet::saveWorkbook(wb, t.result().string());
         }
         t.restartProgram();
         if (t.start() != -1) return -3;
         if (t.script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 " +
                      t.result().filename().string() + "\nclick ChangeCalibratedData.Command1\nsave\n") != -1)
           return -4;
         sheet::Application app;
         return sheet::openWorkbook(app, t.result().string()).sheet("Report")->formula(2, 30) == "=MAXo2+XFE1" ? -1 : -5;
       },
       -1, {}, Results::Saved},
      // ---- solution results and the first start
      {"EarlierSolutionResultKept", false,
       [](BadInputRun& t) {
         samplegen::SolutionOptions o;
         o.outDir = t.raw_;
         const auto batch = samplegen::generateSolutionBatch(o);
         const std::string file = batch.exportPath.filename().string();
         t.write(t.dir_ / "SOL" / "S2501_CalibratedData.xlsx", kEarlier);
         if (t.start() != -1) return -2;
         const int code = t.script(
             "menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.SolutionEle\n"
             "click PeltrixM.OxideCor\nset PeltrixM.Dir1 \"" + t.raw_.string() + "\"\n"
             "answer OK \"Please confirm that the samples in " + file + " are correctly displayed by TIME! \"\n"
             "pick PeltrixM.File1 " + file + "\nclick PeltrixM.DataCalibration\nwait CaliFigure\n"
             "" + kSaveNotices + "answer Yes \"Do you want to save the results? \"\nanswer No\nclose CaliFigure\n");
         const bool kept = t.read(t.dir_ / "SOL" / "S2501_CalibratedData.xlsx") == kEarlier &&
                           isResultWorkbook(t.dir_ / "SOL" / "S2501_CalibratedData_2.xlsx") &&
                           filesIn(t.dir_ / "SOL").size() == 2;
         return kept ? code : -3;
       },
       0, {"{dir}/SOL/S2501_CalibratedData.xlsx 已经存在", "另存为 S2501_CalibratedData_2.xlsx"},
       Results::NoneSaved},
      {"FirstStartCreatesTheResultFolders", false,
       [](BadInputRun& t) {
         fs::remove(t.program_ / "PersonalizedSetting" / "Setting.txt");
         t.write(t.dir_ / "setup.ui", "click SetupPeltrix.SetupPeltrixP\n");
         const int code = runInstalled(t, "Ostrelle", "--script " + (t.dir_ / "setup.ui").string());
         const bool made = fs::is_directory(t.program_ / "CalibratedData_LA") &&
                           fs::is_directory(t.program_ / "CalibratedData_SOL") &&
                           t.read(t.program_ / "PersonalizedSetting" / "Setting.txt") ==
                               (t.program_ / "CalibratedData_LA").string() + "\r\n" +
                                   (t.program_ / "CalibratedData_SOL").string() + "\r\n";
         return made ? code : -2;
       },
       0, {}, Results::NoneSaved},
  };
  return table;
}

TEST_P(BadInputRun, EndsAsItShould) {
  const Case& c = GetParam();
  if (c.earlierResult) write(result(), kEarlier);
  const int code = c.act(*this);
  EXPECT_EQ(code, c.code) << said();
  const std::string text = said();
  for (std::string part : c.says) {
    part = expand(part);
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nsaid:\n" << text;
  }
  if (c.says.empty() && code > 0) ADD_FAILURE() << "ended without a message";
  if (c.says.empty() && c.code == -1) {
    // Nothing said.
    for (const auto& b : ui::app().headless().shown()) ADD_FAILURE() << b.request.prompt << "\n" << text;
  }

  // The result folder: nothing half-written, the earlier result as the analyst chose.
  const std::vector<std::string> files = filesIn(laserOut());
  const std::string name = result().filename().string(), second = result("_2").filename().string();
  switch (c.results) {
    case Results::Untouched:
      EXPECT_EQ(files, std::vector<std::string>{name});
      EXPECT_EQ(read(result()), kEarlier);
      break;
    case Results::SavedBeside:
      EXPECT_EQ(files, (std::vector<std::string>{name, second}));
      EXPECT_EQ(read(result()), kEarlier);
      EXPECT_TRUE(isResultWorkbook(result("_2")));
      break;
    case Results::Replaced:
    case Results::Saved:
      EXPECT_EQ(files, std::vector<std::string>{name});
      EXPECT_TRUE(isResultWorkbook(result()));
      break;
    case Results::Kept:
      EXPECT_EQ(files, std::vector<std::string>{name});
      break;
    case Results::NoneSaved:
      EXPECT_TRUE(files.empty()) << files.front();
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace peltrix::testing
