#include "import/laser_import.h"
#include "import/run_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <ctime>

#include "import/analysis_list.h"
#include "import/isotope_labels.h"
#include "import/laser_raw_file.h"
#include "import/neptune.h"
#include "import/tests/import_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_talk.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

TEST(AnalysisNaming, Rules) {
  struct Case {
    const char* listed;
    int i;
    bool useFirst;
    peltrix::ProDataType type;
    const char* name;
    bool renamed;
  } cases[] = {
      {"AB12001", 1, false, ProDataType::LaserElementContent, "AB12001", false},         // 7 = 4 + 3 characters
      {"AB12001_spot1", 1, false, ProDataType::LaserElementContent, "AB12_1", true},
      {"AB120017", 12, false, ProDataType::LaserElementContent, "AB12_12", true},
      {"AB12001", 3, true, ProDataType::LaserIsotopeAge, "LaserIsotopeAge3", true},
      {"ReA01", 2, false, ProDataType::HfIsoRatio, "ReA01", false},
  };
  for (const auto& c : cases) {
    const AnalysisNaming n = analysisSheetName(c.listed, c.i, "AB12", c.useFirst, c.type);
    EXPECT_EQ(n.name, c.name) << c.listed;
    EXPECT_EQ(n.renamed, c.renamed) << c.listed;
  }
}

TEST(RunName, YearCodeAndPrefix) {
  EXPECT_EQ(makeRunName("2019", "Hf", "Hf0315", ProDataType::HfIsoRatio), "2019Hf0315");
  EXPECT_EQ(makeRunName("2019", "EC", "AB12", ProDataType::LaserElementContent), "2019ECAB12");
  EXPECT_EQ(makeRunName("2019", "EC", "Hf0315", ProDataType::LaserElementContent), "2019ECHf0315");
  EXPECT_EQ(makeRunName("2019", "Hf", "hf0315", ProDataType::HfIsoRatio), "2019Hfhf0315");
  EXPECT_EQ(makeRunName("", "EC", "AB12", ProDataType::LaserElementContent), "ECAB12");
}

TEST(RunName, YearOfTheModificationTimeWhateverTheLocale) {
  const peltrix::testing::ScratchFolder scratch("peltrix-year-probe");
  const fs::path p = scratch / "probe.csv";
  std::ofstream(p) << "x\n";
  std::tm tm{};
  tm.tm_year = 2019 - 1900;
  tm.tm_mon = 6;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
  EXPECT_EQ(acquisitionYear(p), "2019");
  fs::remove(p);
  EXPECT_EQ(acquisitionYear(p), "");
}

class LoadLaser : public ImportFixture {
 protected:
  void batch(const fs::path& folder, const std::string& make, const std::string& prefix,
             const std::vector<std::pair<std::string, std::string>>& list, const std::string& ext = ".csv") {
    laserBatch(folder, make, prefix, ext, list);
    for (std::size_t k = 0; k < list.size(); ++k) run().AnalysisTable(k + 1).ordinal = static_cast<int>(k + 1);
  }
  sheet::Sheet& info() { return sheetNamed("Information"); }
};

TEST_F(LoadLaser, AgilentBatchFromItsFolders) {
  const fs::path folder = copyFixture("agilent");
  batch(folder, "Agilent", "AB12", {{"AB12001", "SRM 610"}, {"AB12002", "BCR-2G"}, {"AB12003", "basalt"}});
  LoadAnalyses();

  sheet::Sheet& s1 = sheetNamed("AB12001");
  EXPECT_EQ(s1.value(25, 4), Value("D:\\MassHunter\\Data\\AB12\\AB12001.D\\AB12001.csv"));
  EXPECT_EQ(s1.value(26, 4), Value("Intensity Vs Time"));
  EXPECT_EQ(s1.value(26, 5), Value("CPS"));
  EXPECT_EQ(s1.value(28, 4), Value("Time [Sec]"));
  EXPECT_EQ(s1.value(28, 5), Value("Li7"));
  EXPECT_EQ(s1.value(28, 10), Value("U238"));
  EXPECT_EQ(s1.value(29, 4), Value(0.3012));
  EXPECT_TRUE(s1.value(29, 5).isNumber());
  EXPECT_TRUE(s1.value(24, 4).isEmpty());
  EXPECT_TRUE(s1.value(25, 3).isEmpty());

  // Tab order N..1 in front of the sheets that stood there before.
  EXPECT_EQ(book->sheetAt(0).name(), "AB12003");
  EXPECT_EQ(book->sheetAt(2).name(), "AB12001");
  EXPECT_EQ(book->sheetAt(3).name(), "Information");

  EXPECT_EQ(info().value(101, 1), Value("AB12001"));
  EXPECT_EQ(info().value(103, 2), Value("basalt"));
  EXPECT_TRUE(info().value(101, 54).isEmpty());
  EXPECT_EQ(info().value(100, 27), Value("ActiveSam"));
  EXPECT_TRUE(sheet::textEqualsIgnoreCase(info().formula(102, 27), "=if(RC1=R80C4,1,0)"));
  EXPECT_EQ(info().value(102, 27), Value(0.0));
  info().setValue(80, 4, Value("AB12002"));
  EXPECT_EQ(info().value(102, 27), Value(1.0));
  // The readings of the longest file (16) and the run name: the year the files were acquired in ("Acquired :
  // 12/03/2025"), not the year of the copy the test made of them.
  EXPECT_EQ(run().DataRowCount, 16);
  EXPECT_EQ(info().value(72, 3), Value(16));
  EXPECT_NE(acquisitionYear(folder / "AB12001.D" / "AB12001.csv"), "2025");
  EXPECT_EQ(run().RunName, "2025ECAB12");
  EXPECT_EQ(info().value(17, 5), Value("2025ECAB12"));
  EXPECT_EQ(services().lastProgress, "Loading Analyses (3 of 3 was FINISHED!)");
  EXPECT_TRUE(shown().empty());

  // The channel labels of the first analysis into "Calculation" rows 1 and 2.
  run().HeaderRow = 28;
  run().IsotopeNum = 6;
  run().DataKind = DataKind::Laser;
  NormalizeIsotopeLabels();
  sheet::Sheet& calc = sheetNamed("Calculation");
  const char* symbols[] = {"Li", "Mg", "Si", "Ca", "Sr", "U"};
  const double masses[] = {7, 24, 29, 43, 88, 238};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(calc.value(1, 5 + k), Value(symbols[k]));
    EXPECT_EQ(calc.value(2, 5 + k), Value(masses[k]));
  }
}

struct LayoutCase {
  const char* sub;
  const char* name;
  int headerRow;
  const char* firstSymbol;
  const char* firstMass;
};
class QtegraAndPlainLayouts : public LoadLaser, public ::testing::WithParamInterface<LayoutCase> {};
INSTANTIATE_TEST_SUITE_P(LoadLaser, QtegraAndPlainLayouts,
                         ::testing::Values(LayoutCase{"qtegra", "QT001", 32, "Li", "7"},
                                           LayoutCase{"plain", "PL001", 25, "Li", "7"}));

TEST_P(QtegraAndPlainLayouts, GiveTheirChannelLabels) {
  const LayoutCase& c = GetParam();
  SCOPED_TRACE(c.sub);
  batch(dataDir() / c.sub, "iCAP Q", c.name, {{c.name, "SRM 610"}});
  LoadAnalyses();
  sheet::Sheet& s = sheetNamed(c.name);
  EXPECT_EQ(s.value(c.headerRow, 4), Value("Time"));
  EXPECT_GT(run().DataRowCount.value_or(0), 9);
  // The label row as the template finds it, then the split.
  run().HeaderRow = c.headerRow;
  int n = 0;
  while (!s.value(c.headerRow, 5 + n).isEmpty()) ++n;
  run().IsotopeNum = n;
  NormalizeIsotopeLabels();
  EXPECT_EQ(sheetNamed("Calculation").value(1, 5), Value(c.firstSymbol));
  EXPECT_EQ(sheetNamed("Calculation").value(2, 5), Value(std::stod(c.firstMass)));
}

TEST_F(LoadLaser, LongNames) {
  const fs::path folder = tmp / "raw";
  writeFile(folder / "AB12001_spot1.csv", "Time,Li7\n0.3,5\n0.6,7\n");
  writeFile(folder / "AB12002.csv", "Time,Li7\n0.3,5\n");
  batch(folder, "Attom", "AB12", {{"AB12001_spot1", "x"}, {"AB12002", "y"}});
  LoadAnalyses();
  EXPECT_EQ(run().AnalysisTable(1).name, "AB12_1");
  EXPECT_EQ(sheetNamed("AB12_1").value(26, 5), Value(5.0));
  EXPECT_EQ(info().value(101, 54), Value("AB12001_spot1"));
  EXPECT_TRUE(info().value(102, 54).isEmpty());
  // The run name takes the year of the first file under its listed name.
  EXPECT_EQ(run().CurrentDataPath, (folder / "AB12001_spot1.csv").string());
}

TEST_F(LoadLaser, TheFirstFileOption) {
  writeFile(tmp / "raw" / "AB12001.csv", "Time,Li7\n0.3,5\n");
  writeFile(tmp / "raw" / "AB12002.csv", "Time,Li7\n0.3,5\n");
  batch(tmp / "raw", "Attom", "AB12", {{"AB12001", "x"}, {"AB12002", "y"}});
  run().UseFirstFileName = true;
  LoadAnalyses();
  EXPECT_NE(book->sheet("LaserElementContent1"), nullptr);
  EXPECT_NE(book->sheet("LaserElementContent2"), nullptr);
  EXPECT_EQ(info().value(102, 54), Value("AB12002"));
}

TEST_F(LoadLaser, FileWithoutReadingsAsksTheNoDataQuestionYes) {
  const fs::path folder = copyFixture("plain");
  batch(folder, "Attom", "PL", {{"PL001", "a"}, {"PL002", "no readings"}});
  answers = {kAnswerYes};
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 2u);
  // The question says what is wrong with the file, then asks as ever.
  EXPECT_EQ(noDataQuestion("PL002"),
            "No data was found for analysis of PL002! Do you want to continue the following calculation?");
  EXPECT_EQ(shown()[0].style, MsgStyle::YesNoQuestion);
  EXPECT_EQ(shown()[0].prompt, "The raw file " + (folder / "PL002.csv").string() +
                                   " holds no readings (no line with a time and values below a line of channel "
                                   "labels). " + noDataQuestion("PL002"));
  // Yes: the run goes on without the analysis (its sheet gone, the analyses
  // after it moved up), named once after the import and in the notes of "Report".
  EXPECT_EQ(book->sheet("PL002"), nullptr);
  EXPECT_EQ(run().AnalysisNum, 1);
  EXPECT_EQ(info().value(101, 1), Value("PL001"));
  EXPECT_TRUE(info().value(102, 1).isEmpty());
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_NE(shown()[1].prompt.find("The run goes on without 1 analysis of the list that holds no data"),
            std::string::npos)
      << shown()[1].prompt;
  EXPECT_NE(shown()[1].prompt.find("  PL002: The raw file "), std::string::npos) << shown()[1].prompt;
  EXPECT_EQ(run().TemplateSliceNum, 10);
  EXPECT_EQ(run().DataRowCount, 10);
}

// A missing raw file: the same question, naming the file; the analyses after
// it keep their order and their numbers move up.
TEST_F(LoadLaser, MissingFileAsksAndTheRunGoesOnWithoutIt) {
  const fs::path folder = copyFixture("plain");
  batch(folder, "Attom", "PL", {{"PL009", "lost"}, {"PL001", "a"}});
  answers = {kAnswerYes};
  LoadAnalyses();
  ASSERT_GE(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt,
            "The raw file " + (folder / "PL009.csv").string() + " does not exist. " + noDataQuestion("PL009"));
  EXPECT_EQ(run().AnalysisNum, 1);
  EXPECT_EQ(run().AnalysisTable(1).name, "PL001");
  EXPECT_EQ(run().AnalysisTable(1).ordinal, 1);
  EXPECT_EQ(info().value(101, 1), Value("PL001"));
  // The run is named after the first analysis that holds data.
  EXPECT_EQ(run().CurrentDataPath, (folder / "PL001.csv").string());
}

// No analysis of the list holds data: nothing is left to calculate, and the
// run is given up with a message.
TEST_F(LoadLaser, NoAnalysisWithReadingsGivesTheRunUp) {
  const fs::path folder = copyFixture("plain");
  batch(folder, "Attom", "PL", {{"PL002", "no readings"}});
  answers = {kAnswerYes};
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_NE(shown()[1].prompt.find("holds data: nothing is left to calculate"), std::string::npos);
}

// "No" to the question of a file without readings, or of a missing file,
// gives the run up before anything is calculated.
TEST_F(LoadLaser, TheNoDataQuestionNoWithdrawsTheRun) {
  batch(copyFixture("plain"), "Attom", "PL", {{"PL002", "no readings"}, {"PL001", "a"}});
  answers = {kAnswerNo};
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);
  EXPECT_EQ(book->sheet("PL001"), nullptr);

  const fs::path folder = copyFixture("plain");
  batch(folder, "Attom", "PL", {{"PL001", "a"}, {"PL009", "missing"}});
  answers = {kAnswerNo};
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[1].style, MsgStyle::YesNoQuestion);
  EXPECT_EQ(shown()[1].prompt,
            "The raw file " + (folder / "PL009.csv").string() + " does not exist. " + noDataQuestion("PL009"));
}

TEST_F(LoadLaser, OnlinePlaceholders) {
  const fs::path folder = copyFixture("plain");
  batch(folder, "Attom", "PL", {{"PL001", "a"}, {"PL003", "b"}, {"PL004", "c"}});
  run().OnlineMode = true;
  LoadAnalyses();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(info().value(101, 3).isEmpty(), true);
  // Analyses not loaded yet carry no status until "Load Data" brings them in.
  EXPECT_TRUE(info().value(102, 3).isEmpty());
  EXPECT_TRUE(info().value(103, 3).isEmpty());
  EXPECT_TRUE(sheetNamed("PL004").usedRange().rows() <= 0);
  EXPECT_EQ(run().LoadedAnalysisCount, 1);
}

TEST_F(LoadLaser, NeptuneHeaderFix) {
  const fs::path folder = tmp / "raw";
  writeFile(folder / "NP001.exp", "Cycle\tTime\t202Hg\t204Pb+Hg\t206Pb\t207Pb(1)\n1\t0.5\t10\t20\t30\t40\n2\t1.0\t11\t21\t31\t41\n");
  batch(folder, "Neptune", "NP", {{"NP001", "91500"}}, ".exp");
  LoadAnalyses();
  sheet::Sheet& s = sheetNamed("NP001");
  EXPECT_EQ(s.value(25, 4), Value("Cycle"));
  EXPECT_EQ(s.value(25, 5), Value("202Hg"));
  EXPECT_EQ(s.value(25, 6), Value("204Pb"));
  EXPECT_EQ(s.value(25, 8), Value("207Pb"));
  EXPECT_EQ(s.value(26, 5), Value(10.0));
  EXPECT_TRUE(s.value(25, 9).isEmpty());
}

// A Neptune Plus export as the instrument writes it: fifteen header lines and
// a blank line, each padded with tabs; "Cycle", the clock time of every cycle,
// the cups, the ratio columns the instrument adds; a tab closing every line;
// the "***" summary lines under the readings.
std::string neptuneExport(const std::vector<std::string>& cups, const std::vector<std::string>& ratios, int cycles) {
  const std::size_t width = 2 + cups.size() + ratios.size();
  const std::string pad(width, '\t');
  std::string t;
  for (const char* line : {"Neptune Analysis Data Report", "Run-Number-View", "Filename: C:\\Data\\NP001.dat",
                           "Date: 7/3/2017", "Sample ID: 91500", "Method Name:", "Wheel ID: ", "Run number: 1",
                           "Analysis date: 6/30/2017", "Analysis time: 1:54:51 PM", "Operator:", "Instrument: SN",
                           "Comment: ", "Data Version: 3.2.1.14 ", "Export Version: 3.2.1.14 "})
    t += line + pad + "\r\n";
  t += pad + "\r\n";
  t += "Cycle\tTime\t";
  for (const auto& c : cups) t += c + "\t";
  for (const auto& r : ratios) t += r + "\t";
  t += "\r\n";
  for (int k = 1; k <= cycles; ++k) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "13:55:%02d:%03d", k / 8, (k % 8) * 125 + 10);
    t += std::to_string(k) + "\t" + clock + "\t";
    for (std::size_t c = 0; c < cups.size(); ++c) t += std::to_string(c + 1) + ".5000000000000000e-001\t";
    for (std::size_t r = 0; r < ratios.size(); ++r) t += "3.0692274522422669e-001\t";
    t += "\r\n";
  }
  for (const char* title : {"Cup", "Info", "Mean", "StdErr (%)", "StdErr (abs)", "StdDev (%)", "StdDev (abs)"}) {
    t += std::string("***\t") + title + "\t";
    for (std::size_t c = 0; c < width - 2; ++c) t += std::string(title) == "Cup" ? "L1\t" : "1.2e-001\t";
    t += "\r\n";
  }
  t += "***\tValid Values\t";
  for (std::size_t c = 0; c < width - 2; ++c) t += std::to_string(cycles) + " (" + std::to_string(cycles) + ")\t";
  t += "\r\n" + pad + "\r\n";
  return t;
}

// Read as exported: nothing asked, the cycle number the time axis, the cups
// the channels, and neither the instrument's ratios nor its summary lines
// among them, in isotope runs and in element runs alike.
struct NeptuneRun {
  peltrix::ProDataType type;
  const char* name;
  std::vector<std::string> cups, ratios;
  const char* lastSymbol;
};
void PrintTo(const NeptuneRun& r, std::ostream* os) { *os << kindText(r.type); }
class NeptuneExports : public LoadLaser, public ::testing::WithParamInterface<NeptuneRun> {};
INSTANTIATE_TEST_SUITE_P(
    LoadLaser, NeptuneExports,
    ::testing::Values(NeptuneRun{ProDataType::HfIsoRatio, "HF17001",
                                 {"172Yb", "173Yb", "175Lu", "176Hf", "177Hf", "178Hf", "179Hf", "180Hf"},
                                 {"176Hf/177Hf (1)", "179Hf/177Hf (2)", "178Hf/177Hf (3)", "180Hf/177Hf (4)"},
                                 "Hf"},
                      NeptuneRun{ProDataType::LaserElementContent, "EL17002", {"Li7", "U238"}, {"U238/Li7 (1)"}, "U"}));

TEST_P(NeptuneExports, ReadAsExported) {
  const NeptuneRun& c = GetParam();
  SCOPED_TRACE(kindText(c.type));
  writeFile(tmp / "raw" / (std::string(c.name) + ".exp"), neptuneExport(c.cups, c.ratios, 12));
  batch(tmp / "raw", "Neptune", std::string(c.name).substr(0, 4), {{c.name, "91500"}}, ".exp");
  run().ProDataType = c.type;
  LoadAnalyses();
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0].prompt);
  sheet::Sheet& s = sheetNamed(c.name);
  // File line 17, the labels, in row 41; the cycles below it.
  EXPECT_EQ(s.value(41, 4), Value("Cycle"));
  EXPECT_EQ(s.value(42, 4), Value(1.0));
  EXPECT_EQ(s.value(53, 4), Value(12.0));
  std::vector<std::string> labels;
  for (int col = 5; !s.value(41, col).isEmpty(); ++col) labels.push_back(s.text(41, col));
  EXPECT_EQ(labels, c.cups);
  EXPECT_EQ(s.value(42, 5), Value(0.15));
  // Nothing under the readings: the summary's means are no readings.
  EXPECT_EQ(run().DataRowCount, 12);
  for (int r = 54; r <= 70; ++r) EXPECT_TRUE(s.value(r, 4).isEmpty() && s.value(r, 5).isEmpty()) << "row " << r;
  // The channels split into symbols and masses: each element as measured, U once.
  run().HeaderRow = 41;
  const int n = static_cast<int>(labels.size());
  run().IsotopeNum = n;
  run().DataKind = DataKind::Laser;
  NormalizeIsotopeLabels();
  EXPECT_EQ(sheetNamed("Calculation").value(1, 4 + n), Value(c.lastSymbol));
  EXPECT_TRUE(sheetNamed("Calculation").value(1, 5 + n).isEmpty());
}

// A clock time that is no clock reading is named as before (in the Hf run the
// line is left out: a ratio run leaves its readings out whole).
TEST_F(LoadLaser, NeptuneTimesThatAreNoClockReadingsAreNamed) {
  std::string text = neptuneExport({"176Hf", "177Hf"}, {}, 4);
  text.replace(text.find("13:55:00:135"), 12, "13:55:00:1x5");
  writeFile(tmp / "raw" / "HF17001.exp", text);
  batch(tmp / "raw", "Neptune", "HF17", {{"HF17001", "91500"}}, ".exp");
  run().ProDataType = ProDataType::HfIsoRatio;
  answers = {kAnswerYes};
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(shown()[0].prompt.find("line 18: Time reads \"13:55:00:1x5\", not a number"), std::string::npos)
      << shown()[0].prompt;
  EXPECT_EQ(run().DataRowCount, 3);
}

TEST(NeptuneDialect, ClockTimesAndRatioLabels) {
  for (const char* t : {"13:55:00:260", "00:51:30:167", "9:05:03:7", "23:59:59"}) EXPECT_TRUE(isClockTime(t)) << t;
  for (const char* t : {"13:55", "24:00:00:000", "13:60:00:000", "13:55:00:2600", "1.5", "", "13:55:00:", "a:b:c"})
    EXPECT_FALSE(isClockTime(t)) << t;
  for (const char* t : {"176Hf/177Hf (1)", "U238/Li7 (1)", "179Hf/177Hf (12)", "206Pb/238U"})
    EXPECT_TRUE(isInstrumentRatioLabel(t)) << t;
  for (const char* t : {"176Hf", "207Pb(1)", "Date: 7/3/2017", "Hf/Hf (1)", "176Hf/ (1)", "a/b", "L1 | C"})
    EXPECT_FALSE(isInstrumentRatioLabel(t)) << t;
}

TEST_F(LoadLaser, NamesASheetCannotTakeStopTheRun) {
  const fs::path folder = copyFixture("plain");
  // The same file twice: the second sheet name is already in use.
  batch(folder, "Attom", "PL", {{"PL001", "a"}, {"PL001", "again"}});
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, sheetNameRefusedMessage("PL001"));
}

// A listed name that would leave the raw-data folder reads nothing (the list
// refuses such names; the import never reaches outside either).
TEST_F(LoadLaser, NamesThatLeaveTheRawDataFolderReadNothing) {
  batch(copyFixture("plain"), "Attom", "PL", {{"../plain/PL001", "a"}});
  answers = {kAnswerYes};
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);  // no analysis left with data
  ASSERT_GE(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, "The name \"../plain/PL001\" cannot name a file: it holds the character \"/\". " +
                                   noDataQuestion("PL_1"));
}

// A file of a batch clearly shorter than its others, ending in its signal, may
// have been cut after a line end: shorter than kCutShortShare (90 %) of the
// batch's median, and kLengthQuartileSpreads (3) times the spread of the middle
// half below its lower quartile, where that middle half agrees within
// kUsualLengthSpread (5 %) of the median, among kLeastLengthsCompared (4) files
// or more. Each limit on both sides, through the import of a batch (the typed
// step and its talk): every file 20 readings of gas blank, then its signal to
// its end; the last one listed the one judged.
TEST_F(LoadLaser, AFileClearlyShorterThanTheBatchsMayBeCut) {
  const struct Case {
    const char* what;
    std::vector<int> lengths;  // readings of each file
    bool marked;               // the last file named as maybe cut short
    std::size_t flat = 0;      // the files at the end whose readings never rise above their gas blank
  } cases[] = {
      {"89 readings of 100", {100, 100, 100, 100, 100, 100, 100, 89}, true},
      {"90 readings of 100", {100, 100, 100, 100, 100, 100, 100, 90}, false},
      // The middle half 98 to 103 (5 % of the median 100), or 98 to 104 (6 %).
      {"the batch's lengths 5 % apart", {98, 98, 100, 100, 100, 103, 103, 80}, true},
      {"the batch's lengths 6 % apart", {98, 98, 100, 100, 100, 104, 104, 80}, false},
      // The middle half 98 to 102: below 98 - 3 x 4 = 86, where 90 % of the median lies higher.
      {"85 readings, the middle half 4 apart", {98, 98, 100, 100, 100, 102, 102, 85}, true},
      {"87 readings, the middle half 4 apart", {98, 98, 100, 100, 100, 102, 102, 87}, false},
      {"four files", {100, 100, 100, 50}, true},
      {"three files", {100, 100, 50}, false},
      // A file ending before any signal, where more than kRisingBatchShare (half) of the batch's files
      // rise above their gas blank (three of four), or half of them (two of four: no gas blanks to judge).
      {"three of four files rise", {100, 100, 100, 50}, true, 1},
      {"two of four files rise", {100, 100, 100, 50}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restartRun();
    const fs::path folder = tmp / "cut";
    LaserImportInputs in;
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
      const std::string name = "CU" + std::to_string(101 + k);
      std::string text = "Time,Li7,Si29\n";
      for (int r = 1; r <= c.lengths[k]; ++r) {
        const bool signal = r > 20 && k + c.flat < c.lengths.size();
        // Readings of their own in each file (no two alike).
        const int own = signal ? 90000 + r + 7 * static_cast<int>(k) : 100 + r % 3;
        text += std::to_string(0.25 * r) + "," + (signal ? "5000" : "10") + "," + std::to_string(own) + "\n";
      }
      writeFile(folder / (name + ".csv"), text);
      in.analyses.push_back({name, "glass"});
    }
    in.make = InstrumentMake("Attom");
    in.filePrefix = "CU";
    in.rawFolder = folder;
    in.rawDataExt = ".csv";
    in.proDataType = ProDataType::LaserElementContent;
    in.calcCode = "EC";
    in.programFolder = ProgramFolder{tmp};
    testing::ScriptedTalk talk;
    in.talk = &talk;
    try {
      importLaserBatch(*book, in);
    } catch (const testing::ScriptedTalk::Stopped&) {
      ADD_FAILURE() << "the import stopped: " << (talk.said.empty() ? "" : talk.said.back().text);
    }
    std::string said;
    for (const std::string& t : talk.texts()) said += t + "\n";
    const std::string last = (folder / ("CU" + std::to_string(100 + c.lengths.size()) + ".csv")).string();
    EXPECT_EQ(said.find("These raw files may have been cut short") != std::string::npos, c.marked) << said;
    EXPECT_EQ(said.find(last + " holds " + std::to_string(c.lengths.back()) + " readings") != std::string::npos,
              c.marked)
        << said;
  }
}

// Two raw files whose readings agree value for value are one acquisition under
// two names only where they hold kFingerprintReadings (20) readings or more:
// the reader gives fewer readings no fingerprint, so that they are never
// taken for one another.
TEST_F(LoadLaser, ReadingsTellOneAcquisitionFromAnotherFromTwentyOn) {
  for (const int readings : {19, 20}) {
    SCOPED_TRACE(readings);
    std::string text = "Time,Li7,Si29\n";
    for (int r = 1; r <= readings; ++r) text += std::to_string(0.25 * r) + ",5," + std::to_string(100 + r) + "\n";
    writeFile(tmp / "A.csv", text);
    writeFile(tmp / "B.csv", text);
    const LaserRawFile a = readLaserRawFile(tmp / "A.csv"), b = readLaserRawFile(tmp / "B.csv");
    ASSERT_EQ(a.readings, readings);
    EXPECT_EQ(a.readingsFingerprint, b.readingsFingerprint);
    EXPECT_EQ(a.readingsFingerprint != 0, readings >= 20);
  }
}

}  // namespace
}  // namespace peltrix

// A grid of rows of differing lengths placed over cells that hold something: each row
// as read, the cells right of a shorter row (within the widest) cleared, those beyond
// the widest row and below the grid left as they were.
TEST(PlaceGrid, ShortRowsClearTheRestOfTheBlock) {
  peltrix::sheet::Application app;
  peltrix::sheet::Sheet& s = app.addWorkbook("Book1").addSheet("S");
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) s.setValue(r, c, 100.0 * r + c);
  s.setFormula(2, 3, "=R1C1+1");
  const peltrix::ValueGrid grid = {{1.0, 2.0, 3.0}, {4.0}, {}, {peltrix::Variant("t"), 5.0}};
  peltrix::placeGrid(s, 1, 2, grid);
  const char* expected[5][5] = {{"101", "1", "2", "3", "105"},
                                {"201", "4", "", "", "205"},
                                {"301", "", "", "", "305"},
                                {"401", "t", "5", "", "405"},
                                {"501", "502", "503", "504", "505"}};
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(s.text(r, c), expected[r - 1][c - 1]) << r << "," << c;
  EXPECT_FALSE(s.hasFormula(2, 3));
}
