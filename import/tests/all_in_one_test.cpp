#include "import/all_in_one.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "common/thresholds.h"
#include "frame/run_talk.h"
#include "import/laser_raw_file.h"
#include "import/tests/import_fixture.h"
#include "tests/support/scripted_talk.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

class AllInOne : public ImportFixture {
 protected:
  void batch(const fs::path& folder, const std::string& make, const std::string& prefix, const std::string& ext,
             const std::vector<std::pair<std::string, std::string>>& list) {
    laserBatch(folder, make, prefix, ext, list);
    run().AllInOneS = true;
  }
};

TEST_F(AllInOne, VarianBlocksFromD21) {
  batch(dataDir() / "varian", "Varian", "VA01", ".prn",
        {{"VA01001", "SRM 610"}, {"VA01002", "BCR-2G"}, {"VA01003", "HK12"}});
  LoadAnalyses();
  EXPECT_EQ(run().IsotopeNum, 5);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    sheet::Sheet& s = sheetNamed("VA0100" + std::to_string(i));
    // File row 1 of the block at row 21, column B at D: the name row, the labels, 35 readings.
    EXPECT_EQ(s.value(22, 4), Value(i == 1 ? "SRM 610" : i == 2 ? "BCR-2G" : "HK12"));
    EXPECT_EQ(s.value(23, 4), Value("Time (s)"));
    EXPECT_EQ(s.value(23, 5), Value("Li7"));
    EXPECT_EQ(s.value(24, 5), Value(100.0 * i));
    EXPECT_EQ(s.value(58, 4), Value(10.5));  // reading 35
    EXPECT_TRUE(s.value(59, 4).isEmpty());
  }
  EXPECT_EQ(run().SliceNum, 35);
  EXPECT_EQ(run().DataRowCount, 40);  // distance of the first two names
  EXPECT_EQ(book->sheet("Temp2"), nullptr);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(run().CurrentDataPath, (dataDir() / "varian" / "VA01.prn").string());
}

TEST_F(AllInOne, ThermoX2BlocksWithExchangedRowsAndNameCheck) {
  // The fixture writes the time of each reading beside its number: the times
  // go to column D (the time axis), the channels from E, and each block ends
  // with its last reading (the next block's sample line stays out).
  batch(dataDir() / "thermox2", "Thermo X2", "TX01", ".csv",
        {{"TX01001", "SRM 610"}, {"TX01002", "ab-7"}, {"TX01003", "BHVO-2G"}});
  LoadAnalyses();
  EXPECT_EQ(run().IsotopeNum, 5);
  sheet::Sheet& s1 = sheetNamed("TX01001");
  EXPECT_EQ(s1.value(25, 4), Value("SRM 610"));  // the block's first row
  EXPECT_EQ(s1.value(27, 4), Value("Time"));
  EXPECT_EQ(s1.value(27, 5), Value("7Li"));
  EXPECT_EQ(s1.value(29, 4), Value(0.0));  // the first reading's time
  EXPECT_EQ(s1.value(29, 5), Value(1000.0));
  EXPECT_EQ(s1.value(75, 4), Value(13.8));  // file row 51: the block's last reading
  EXPECT_TRUE(s1.value(76, 4).isEmpty());
  EXPECT_TRUE(s1.value(76, 5).isEmpty());
  sheet::Sheet& s2 = sheetNamed("TX01002");
  EXPECT_EQ(s2.value(25, 4), Value("AB-7 rim"));  // "ab-7" passes the name check
  // The last block: its length from the largest reading number.
  EXPECT_EQ(run().SliceNum, 49);
  ASSERT_EQ(shown().size(), 1u);  // BCR-2G stands where BHVO-2G is listed; SRM 610 is not checked
  EXPECT_EQ(shown()[0].prompt, sampleNameMismatchMessage("BHVO-2G", "TX01003"));
  EXPECT_EQ(run().DataRowCount, 49);
}

TEST_F(AllInOne, ThermoX2WithoutTimeColumnRenumbersItsReadings) {
  // "Reading,<labels>": the reading numbers, renumbered from 1, are the time
  // axis; the first channel stands in column E.
  writeFile(tmp / "TX04.csv",
            "title\nSample,NIST SRM 610\nReading,7Li,24Mg\n,cps,cps\n0,10,20\n1,11,21\n2,12,22\n"
            "Sample,AB-7\nReading,7Li,24Mg\n,cps,cps\n0,30,40\n1,31,41\n2,32,42\n3,33,43\n");
  batch(tmp, "Thermo X2", "TX04", ".csv", {{"TX04001", "SRM 610"}, {"TX04002", "AB-7"}});
  LoadAnalyses();
  sheet::Sheet& s1 = sheetNamed("TX04001");
  EXPECT_EQ(s1.value(27, 5), Value("7Li"));
  EXPECT_EQ(s1.value(29, 4), Value(1.0));
  EXPECT_EQ(s1.value(29, 5), Value(10.0));
  EXPECT_EQ(s1.value(31, 5), Value(12.0));
  EXPECT_TRUE(s1.value(32, 5).isEmpty());  // the next block's sample line is no reading
  EXPECT_EQ(sheetNamed("TX04002").value(32, 6), Value(43.0));
  // "NIST SRM 610" in the block, "SRM 610" in the list: one material, no warning.
  EXPECT_TRUE(shown().empty());
}

// The next block's head names its sample by a number ("Sample,91500"): it
// ends the block before it as any head does, never its last reading (a time
// of 91500 with no values, silently in the background or the signal).
TEST_F(AllInOne, ThermoX2BlockBeforeASampleNamedByANumberEndsWithItsLastReading) {
  writeFile(tmp / "TX05.csv",
            "title\nSample,NIST SRM 610\nReading,Time,7Li,24Mg\n,(s),cps,cps\n0,0.3,10,20\n1,0.6,11,21\n"
            "2,0.9,12,22\nSample,91500\nReading,Time,7Li,24Mg\n,(s),cps,cps\n0,0.3,30,40\n1,0.6,31,41\n"
            "2,0.9,32,42\n");
  batch(tmp, "Thermo X2", "TX05", ".csv", {{"TX05001", "SRM 610"}, {"TX05002", "91500"}});
  LoadAnalyses();
  sheet::Sheet& s1 = sheetNamed("TX05001");
  EXPECT_EQ(s1.value(29, 4), Value(0.3));
  EXPECT_EQ(s1.value(31, 4), Value(0.9));
  EXPECT_EQ(s1.value(31, 5), Value(12.0));
  EXPECT_TRUE(s1.value(32, 4).isEmpty()) << "the next block's head read as a reading";
  EXPECT_EQ(sheetNamed("TX05002").value(31, 5), Value(32.0));
  EXPECT_TRUE(shown().empty());
}

// The batch's one file cut inside its last line ("3,33,4" where the instrument
// wrote "3,33,43"): the question names the file and the line; Yes leaves the
// line out, No ends the run before anything is named. A file whose last line
// ends is asked nothing (above).
TEST_F(AllInOne, ThermoX2FileCutInsideItsLastLine) {
  for (const int answer : {kAnswerYes, kAnswerNo}) {
    SCOPED_TRACE(answer == kAnswerYes ? "Yes" : "No");
    writeFile(tmp / "TX05.csv",
              "title\nSample,NIST SRM 610\nReading,7Li,24Mg\n,cps,cps\n0,10,20\n1,11,21\n2,12,22\n"
              "Sample,AB-7\nReading,7Li,24Mg\n,cps,cps\n0,30,40\n1,31,41\n2,32,42\n3,33,4");
    batch(tmp, "Thermo X2", "TX05", ".csv", {{"TX05001", "SRM 610"}, {"TX05002", "AB-7"}});
    answers = {answer};
    if (answer == kAnswerNo) {
      EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
      EXPECT_EQ(book->sheet("TX05002"), nullptr);
    } else {
      LoadAnalyses();
      sheet::Sheet& s2 = sheetNamed("TX05002");
      EXPECT_EQ(s2.value(31, 6), Value(42.0));
      EXPECT_TRUE(s2.value(32, 5).isEmpty());
      EXPECT_TRUE(s2.value(32, 6).isEmpty());
    }
    expectOneQuestion(rawFileCutInsideLineQuestion(tmp / "TX05.csv", 14));
    if (answer == kAnswerYes) restartRun();  // a fresh run for the other answer
  }
}

// The last block is read to its last reading however the file ends: at that
// reading's line end (no blank line after it), under a blank line, a line of
// empty fields or a closing text (a file ending inside its last line is asked
// about, above). Its four readings (numbers 0 to 3) are two more than the two
// of the block before it, renumbered 1 and 2: a head numbered on with them
// would hold 3, the last block's largest reading number, and end it there.
TEST_F(AllInOne, ThermoX2LastBlockReadToItsLastReadingWhateverEndsTheFile) {
  const std::string blocks =
      "title\r\nSample,NIST SRM 610\r\nReading,Time,7Li,24Mg\r\n,(s),cps,cps\r\n0,0.3,10,20\r\n1,0.6,11,21\r\n"
      "Sample,AB-7\r\nReading,Time,7Li,24Mg\r\n,(s),cps,cps\r\n0,0.3,30,40\r\n1,0.6,31,41\r\n2,0.9,32,42\r\n"
      "3,1.2,33,43";
  const struct {
    const char* what;
    const char* end;
  } cases[] = {
      {"the last reading's line end", "\r\n"},
      {"a blank line", "\r\n\r\n"},
      {"a line of empty fields", "\r\n,,,\r\n"},
      {"a closing text", "\r\n\r\nEnd of export,,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(tmp / "TX06.csv", blocks + c.end);
    batch(tmp, "Thermo X2", "TX06", ".csv", {{"TX06001", "SRM 610"}, {"TX06002", "AB-7"}});
    LoadAnalyses();
    sheet::Sheet& s1 = sheetNamed("TX06001");
    EXPECT_EQ(s1.value(30, 5), Value(11.0));
    EXPECT_TRUE(s1.value(31, 4).isEmpty());
    sheet::Sheet& s2 = sheetNamed("TX06002");
    EXPECT_EQ(s2.value(25, 4), Value("AB-7"));
    EXPECT_EQ(s2.value(29, 4), Value(0.3));
    EXPECT_EQ(s2.value(32, 4), Value(1.2));  // the fourth reading
    EXPECT_EQ(s2.value(32, 6), Value(43.0));
    EXPECT_TRUE(s2.value(33, 5).isEmpty());
    EXPECT_TRUE(shown().empty()) << shown().front().prompt;
    restartRun();
  }
}

// A long ablation: blocks of more readings than the rows A1:A1000 are read to
// their ends, the first ended by the next block's head (Varian: the name after
// it, found below row 1000), the last by the file.
TEST_F(AllInOne, BlocksLongerThanAThousandRowsAreReadWhole) {
  constexpr int kReadings = 1200;
  // Reading k (1-based) at k seconds, 100 + k cps, as each make writes it.
  const auto readings = [](const std::function<std::string(int)>& line) {
    std::string out;
    for (int k = 1; k <= kReadings; ++k) out += line(k);
    return out;
  };
  const std::string x2Block = "Reading,Time,7Li\r\n,(s),cps\r\n" + readings([](int k) {
    return std::to_string(k - 1) + "," + std::to_string(k) + "," + std::to_string(100 + k) + "\r\n";
  });
  const std::string varianBlock =
      ",Time (s),Li7\n" + readings([](int k) { return "," + std::to_string(k) + "," + std::to_string(100 + k) + "\n"; }) +
      "Summary,Mean,\n\nReplicate set,,\n";
  const struct {
    const char* make;
    const char* ext;
    std::string text;
    int firstReadingRow;  // of the analysis sheet
  } cases[] = {
      {"Thermo X2", ".csv", "title\r\nSample,NIST SRM 610\r\n" + x2Block + "Sample,AB-7\r\n" + x2Block, 29},
      {"Varian", ".prn", "Varian 820-MS Time Resolved Analysis,,\nLB01001,SRM 610\n" + varianBlock + "LB01002,AB-7\n" + varianBlock,
       24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    writeFile(tmp / (std::string("LB01") + c.ext), c.text);
    batch(tmp, c.make, "LB01", c.ext, {{"LB01001", "SRM 610"}, {"LB01002", "AB-7"}});
    EXPECT_NO_THROW(LoadAnalyses());
    for (const char* name : {"LB01001", "LB01002"}) {
      SCOPED_TRACE(name);
      sheet::Sheet* s = book->sheet(name);
      EXPECT_NE(s, nullptr);
      if (!s) continue;
      const int lastRow = c.firstReadingRow + kReadings - 1;
      EXPECT_EQ(s->value(lastRow, 4), Value(static_cast<double>(kReadings)));
      EXPECT_EQ(s->value(lastRow, 5), Value(100.0 + kReadings));
      EXPECT_TRUE(s->value(lastRow + 1, 4).isEmpty());
    }
    EXPECT_TRUE(shown().empty()) << shown().front().prompt;
    restartRun();
  }
}

TEST_F(AllInOne, ThermoX2FirstBlockCut) {
  // The worked instance: 0 rows at 5 and 55 give 48 readings; Temp2 loses rows 2 to 51.
  AllInOneSplit split({"TX01001", "TX01002"}, {"SRM 610", ""}, "TX01", "Peltrix", frame::runTalk());
  split.setChannelCount(5);
  split.setTemp2(readDelimitedText(dataDir() / "thermox2" / "TX01.csv", {}));
  const std::size_t before = split.temp2().size();
  sheet::Sheet& s = book->addSheet("TX01001");
  EXPECT_EQ(split.thermoX2Block(1, s), 48);
  EXPECT_EQ(split.temp2().size(), before - 50);
  EXPECT_EQ(split.temp2()[1][1], Value("AB-7 rim"));
}

TEST_F(AllInOne, FileIsReadInCodePage936) {
  // The sample name "样品" in GBK bytes.
  writeFile(tmp / "TX03.csv",
            "header\nSample,\xD1\xF9\xC6\xB7 1\nReading,Time,7Li\n,(s),cps\n0,0.1,10\n1,0.2,11\n2,0.3,12\n");
  batch(tmp, "Thermo X2", "TX03", ".csv", {{"TX03001", "\xE6\xA0\xB7\xE5\x93\x81"}});
  LoadAnalyses();
  EXPECT_EQ(sheetNamed("TX03001").value(25, 4), Value("\xE6\xA0\xB7\xE5\x93\x81 1"));
  EXPECT_TRUE(shown().empty());  // the name check passes on the converted text
}

TEST_F(AllInOne, AVarianSearchThatFindsNothingStopsNamingTheBlock) {
  // A Varian list name the file does not hold.
  batch(dataDir() / "varian", "Varian", "VA01", ".prn", {{"VA01001", "SRM 610"}, {"VA01009", "x"}});
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, blockNotFoundMessage("VA01001", "VA01.prn"));
}

TEST_F(AllInOne, AThermoX2SearchThatFindsNothingStopsNamingTheBlock) {
  // A Thermo X2 file without a reading 0 in A1:A50.
  writeFile(tmp / "TX02.csv", "header\nSample,AB-1\nReading,Time,7Li\n,(s),cps\n5,0.1,10\n6,0.2,11\n");
  batch(tmp, "Thermo X2", "TX02", ".csv", {{"TX02001", "AB-1"}});
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, blockNotFoundMessage("TX02001", "TX02.csv"));
}

// A reading line written twice or two lines exchanged inside a block: the
// times (or, without a time column, the reading numbers) do not follow each
// other, and the run stops naming the file and the line, as for a file of one
// analysis; the clean files of the tests above pass the same check.
TEST_F(AllInOne, BlockTimesThatDoNotIncreaseStopTheRun) {
  struct Case {
    const char* what;
    const char* make;
    const char* ext;
    std::string text;
    RawLineNote said;
  };
  const std::vector<Case> cases = {
      {"Varian, two lines exchanged", "Varian", ".prn",
       "Varian 820-MS Time Resolved Analysis,,\nAB01001,SRM 610\n,Time (s),Li7,Mg24\n,0.30,100,101\n"
       ",0.90,102,103\n,0.60,101,102\n,1.20,103,104\nSummary,Mean,\n",
       {6, "the time 0.6 comes before the time 0.9 of line 5"}},
      {"Thermo X2, a line written twice", "Thermo X2", ".csv",
       "title\nSample,SRM 610,\nReading,Time,7Li,24Mg\n,(s),cps,cps\n0,0.30,10,20\n1,0.60,11,21\n1,0.60,11,21\n"
       "2,0.90,12,22\n",
       {7, "the time 0.6 repeats the time 0.6 of line 6"}},
      {"Thermo X2 without a time column, the second block", "Thermo X2", ".csv",
       "title\nSample,SRM 610\nReading,7Li,24Mg\n,cps,cps\n0,10,20\n1,11,21\n"
       "Sample,AB-7\nReading,7Li,24Mg\n,cps,cps\n0,30,40\n2,32,42\n1,31,41\n",
       {12, "the time 1 comes before the time 2 of line 11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = tmp / (std::string("AB01") + c.ext);
    writeFile(file, c.text);
    batch(tmp, c.make, "AB01", c.ext, {{"AB01001", "SRM 610"}, {"AB01002", "AB-7"}});
    EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prompt, rawFileTimeMessage(file, c.said));
    EXPECT_EQ(book->sheet("AB01001"), nullptr);
    restartRun();
  }
}

// A reading whose value is no number (a text, a number with its minus after
// the digits, which no instrument writes and which is never read as negative,
// a missing value) or whose time is none: named with the file, the line and
// the value in the question of such readings, as in a raw file of one
// analysis. Yes leaves a value that is no number out alone (its cell empty,
// the reading's other channels kept) and a reading without a time, or with
// more values than the channels, out of its block (the others stand in
// consecutive rows, the block's reading count one less each, a block without a
// time column keeping the numbers of its readings); No ends the run before any
// analysis is placed.
TEST_F(AllInOne, UnusableReadingsAreNamedAndLeftOut) {
  struct Cell {
    int analysis, reading, column;  // the analysis (1, 2), the reading of its block (from 0), the sheet column
  };
  struct Case {
    const char* what;
    const char* make;
    const char* ext;
    std::string text;
    std::vector<RawLineNote> said;
    int firstReadingRow;                  // the sheet row of a block's first reading
    std::vector<double> firstTimes;       // the first block's times (column D) on Yes
    std::vector<double> secondLastValue;  // the second block's last channel on Yes (NaN: left out alone)
    std::vector<Cell> leftOut;            // the values left out alone
  };
  const double none = std::nan("");
  const std::vector<Case> cases = {
      {"Varian", "Varian", ".prn",
       "Varian 820-MS Time Resolved Analysis,,\nAB01001,SRM 610\n,Time (s),Li7,Mg24\n,0.30,100,101\n"
       ",0.60,101-,102\n,0.90,102,103\nSummary,Mean,\n\nReplicate set,,\nAB01002,AB-7\n,Time (s),Li7,Mg24\n"
       ",0.30,200,201\n,0.60,201,n.a.\n,0.90,202,\n,1.20,203,204\nSummary,Mean,\n",
       {{5, "Li7 reads \"101-\", not a number (a minus after the digits: a damaged value)"},
        {13, "Mg24 reads \"n.a.\", not a number"},
        {14, "no value for Mg24"}},
       24, {0.3, 0.6, 0.9}, {201, none, none, 204}, {{1, 1, 5}, {2, 1, 6}, {2, 2, 6}}},
      {"Thermo X2", "Thermo X2", ".csv",
       "title\nSample,SRM 610,\nReading,Time,7Li,24Mg\n,(s),cps,cps\n0,0.30,10,20\n1,0.60-,11,21\n2,0.90,12,22\n"
       "Sample,AB-7,\nReading,Time,7Li,24Mg\n,(s),cps,cps\n0,0.30,30,40\n1,0.60,31,41,7\n2,0.90,32,500.00-\n"
       "3,1.20,33,43\n",
       {{6, "Time reads \"0.60-\", not a number (a minus after the digits: a damaged value)"},
        {12, "more values than the 2 channel labels"},
        {13, "24Mg reads \"500.00-\", not a number (a minus after the digits: a damaged value)"}},
       29, {0.3, 0.9}, {40, none, 43}, {{2, 1, 6}}},
      {"Thermo X2 without a time column", "Thermo X2", ".csv",
       "title\nSample,SRM 610\nReading,7Li,24Mg\n,cps,cps\n0,10,20\n1-,11,21\n2,12,22\n"
       "Sample,AB-7\nReading,7Li,24Mg\n,cps,cps\n0,30,40\n1,31,<LOD\n2,32,42\n3,33,43\n",
       {{6, "Reading reads \"1-\", not a number (a minus after the digits: a damaged value)"},
        {12, "24Mg reads \"<LOD\", not a number"}},
       29, {1, 3}, {40, none, 42, 43}, {{2, 1, 6}}},
  };
  for (const Case& c : cases)
    for (const int answer : {kAnswerYes, kAnswerNo}) {
      SCOPED_TRACE(std::string(c.what) + (answer == kAnswerYes ? ", Yes" : ", No"));
      const fs::path file = tmp / (std::string("AB01") + c.ext);
      writeFile(file, c.text);
      batch(tmp, c.make, "AB01", c.ext, {{"AB01001", "SRM 610"}, {"AB01002", "AB-7"}});
      answers = {answer};
      if (answer == kAnswerNo) {
        EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
        EXPECT_EQ(book->sheet("AB01001"), nullptr);
      } else {
        LoadAnalyses();
        sheet::Sheet& first = sheetNamed("AB01001");
        sheet::Sheet& second = sheetNamed("AB01002");
        const int r = c.firstReadingRow;
        for (std::size_t k = 0; k < c.firstTimes.size(); ++k)
          EXPECT_EQ(first.value(r + static_cast<int>(k), 4), Value(c.firstTimes[k])) << k;
        EXPECT_TRUE(first.value(r + static_cast<int>(c.firstTimes.size()), 4).isEmpty());
        const int lastChannel = 6;  // column F: 24Mg (Mg24)
        for (std::size_t k = 0; k < c.secondLastValue.size(); ++k)
          if (!std::isnan(c.secondLastValue[k])) {
            EXPECT_EQ(second.value(r + static_cast<int>(k), lastChannel), Value(c.secondLastValue[k])) << k;
          }
        EXPECT_TRUE(second.value(r + static_cast<int>(c.secondLastValue.size()), 4).isEmpty());
        // Nothing of the readings left out stands in the sheets: each reading
        // holds its numbers, but for the values left out alone.
        for (const int a : {1, 2}) {
          sheet::Sheet& s = a == 1 ? first : second;
          for (int row = r; row < r + 4 && !s.value(row, 4).isEmpty(); ++row)
            for (int col = 4; col <= lastChannel; ++col) {
              const bool alone = std::any_of(c.leftOut.begin(), c.leftOut.end(), [&](const Cell& x) {
                return x.analysis == a && r + x.reading == row && x.column == col;
              });
              EXPECT_EQ(s.value(row, col).isNumber(), !alone) << a << ": " << row << "," << col;
              if (alone) { EXPECT_TRUE(s.value(row, col).isEmpty()) << a << ": " << row << "," << col; }
            }
        }
      }
      expectOneQuestion(readingsLeftOutQuestion(file, c.said));
      restartRun();
    }
}

// A reading with a minus put before it among the positive readings of its
// block is named in the question of such readings, as in a raw file of one
// analysis: Yes leaves that value out (its cell empty, the reading's 7Li
// kept). The small negatives of readings at about zero are readings.
TEST_F(AllInOne, NegativeReadingAmongPositiveOnesIsNamedAndLeftOut) {
  std::string text = "title\n";
  for (const char* sample : {"SRM 610", "AB-7"}) {
    text += std::string("Sample,") + sample + ",\nReading,Time,7Li,24Mg\n,(s),cps,cps\n";
    for (int k = 0; k < 45; ++k) {
      const bool flipped = std::string(sample) == "AB-7" && k == 30;
      text += std::to_string(k) + "," + std::to_string(0.3 * (k + 1)) + "," + (k == 3 ? "-2.5" : "0") + "," +
              (flipped ? "-" : "") + std::to_string(5000 + k) + "\n";
    }
  }
  const fs::path file = tmp / "AB01.csv";
  writeFile(file, text);
  batch(tmp, "Thermo X2", "AB01", ".csv", {{"AB01001", "SRM 610"}, {"AB01002", "AB-7"}});
  answers = {kAnswerYes};
  LoadAnalyses();
  // Line 83: the title, the first block's three head lines and 45 readings, the second's three head lines, 30 readings.
  expectOneQuestion(readingsLeftOutQuestion(
      file, {{83, "24Mg reads -5030 where the readings around it stand at about 5019.5 (a negative reading among "
                  "positive ones: a damaged value)"}}));
  EXPECT_EQ(sheetNamed("AB01001").value(29 + 3, 5), Value(-2.5));
  // The second block's 45 readings kept, each positive but the one left out.
  for (int row = 29; row < 29 + 45; ++row)
    if (row != 29 + 30) { EXPECT_GT(sheetNamed("AB01002").value(row, 6).number(), 0) << row; }
  EXPECT_TRUE(sheetNamed("AB01002").value(29 + 30, 6).isEmpty());
  EXPECT_EQ(sheetNamed("AB01002").value(29 + 30, 5), Value(0.0));
  EXPECT_FALSE(sheetNamed("AB01002").value(29 + 45, 6).isNumber());
}

// The first two analysis names of the file give the readings' count to come
// where they stand kLeastBlockRows (10) rows apart or more; nearer, the row of
// the file's largest reading number less 2 does. Names in column A (rows 2 and
// 2 + apart), each above its line of labels and its readings numbered from 1
// in column A: the first block's apart - 2, the second's 30 (its 30 in row
// apart + 33).
TEST_F(AllInOne, TheNamesGiveTheBlocksLengthFromTheirLimitApart) {
  const int least = static_cast<int>(thresholds::kLeastBlockRows.value);
  for (const int apart : {least - 1, least}) {
    SCOPED_TRACE(apart);
    const auto block = [](const std::string& name, int readings) {
      std::string out = name + ",x\n,Time (s),Li7\n";
      for (int k = 1; k <= readings; ++k) out += std::to_string(k) + "," + std::to_string(k) + ",100\n";
      return out;
    };
    writeFile(tmp / "AB.prn", "title\n" + block("A1", apart - 2) + block("A2", 30));
    testing::ScriptedTalk talk;
    AllInOneSplit split({"A1", "A2"}, {"x", "x"}, "AB", "title", talk);
    EXPECT_EQ(split.prepare(tmp / "AB.prn", std::nullopt), apart >= least ? apart : apart + 31);
    EXPECT_TRUE(talk.texts().empty());
  }
}

// No file named after the prefix with the data format: the message names the
// file that is missing, and the run goes back to the main setting window.
TEST_F(AllInOne, FileNotNamedAfterThePrefix) {
  batch(dataDir() / "varian", "Varian", "VA02", ".prn", {{"VA02001", "SRM 610"}});
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, allInOneFileMissingMessage(dataDir() / "varian" / "VA02.prn"));
  EXPECT_NE(shown()[0].prompt.find("VA02.prn does not exist"), std::string::npos);
  EXPECT_EQ(shown()[0].style, MsgStyle::OKWarning);
}

// A file of the batch without channel labels in its third line.
TEST_F(AllInOne, FileWithoutChannelLabels) {
  writeFile(tmp / "TX03.csv", "header\nSample,AB-1\n\n0,0.1,10\n");
  batch(tmp, "Thermo X2", "TX03", ".csv", {{"TX03001", "AB-1"}});
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, "Please change your datafile name to be TX03");
}

}  // namespace
}  // namespace peltrix
