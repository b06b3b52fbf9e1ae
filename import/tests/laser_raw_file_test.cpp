// Laser raw files as instruments write them: header lines in UTF-8, GBK or
// Latin-1, and lines among the readings that hold no reading.
#include "import/laser_raw_file.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <random>

#include <gtest/gtest.h>

#include <array>

#include "common/parameter_files.h"
#include "common/thresholds.h"
#include "import/tests/import_fixture.h"
#include "tests/support/program_files.h"
#include "tests/support/scratch_folder.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

constexpr const char* kReadings =
    "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n0.9,120,220\r\n1.2,130,230\r\n";

class RawFile : public ImportFixture {
 protected:
  // Two analyses A01 and A02 of make "iCAP Q" (files <name>.csv in the raw folder).
  void twoFiles(const std::string& first, const std::string& second) {
    writeFile(tmp / "raw" / "A01.csv", first);
    writeFile(tmp / "raw" / "A02.csv", second);
    laserBatch(tmp / "raw", "iCAP Q", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
  }
  // The numbers of column D from the first reading down, as the template counts them.
  std::vector<double> times(const std::string& sheetName) {
    sheet::Sheet& s = sheetNamed(sheetName);
    std::vector<double> t;
    for (int r = 1; r <= 60; ++r)
      if (s.value(r, 4).isNumber()) t.push_back(s.value(r, 4).number());
    return t;
  }
};

// Header lines in each encoding are read as the text they are; the readings
// come in unchanged and nothing is asked.
struct EncodingCase {
  const char* what;
  std::string header;
  std::string want;
  RawTextEncoding encoding;
};
const EncodingCase kEncodingCases[] = {
    {"UTF-8", "D:\\\xE6\xBF\x80\xE5\x85\x89\xE5\x89\xA5\xE8\x9A\x80\\A01.D,40 \xC2\xB5m", "D:\\激光剥蚀\\A01.D",
     RawTextEncoding::Utf8},
    {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFTune,40 \xC2\xB5m", "Tune", RawTextEncoding::Utf8},
    {"GBK", "D:\\\xBC\xA4\xB9\xE2\xB0\xFE\xCA\xB4\\A01.D", "D:\\激光剥蚀\\A01.D", RawTextEncoding::Gbk},
    {"Latin-1", "Tune,LA 40 \xB5m spot", "Tune", RawTextEncoding::Latin1},
};
class HeaderLines : public RawFile, public ::testing::WithParamInterface<EncodingCase> {};
INSTANTIATE_TEST_SUITE_P(RawFile, HeaderLines, ::testing::ValuesIn(kEncodingCases));

TEST_P(HeaderLines, InUtf8GbkAndLatin1) {
  const EncodingCase& c = GetParam();
  SCOPED_TRACE(c.what);
  twoFiles(c.header + "\r\nAcquired : 12/03/2025 09:00:00\r\n" + kReadings,
           "Second\r\nAcquired : 12/03/2025 09:01:30\r\n" + std::string(kReadings));
  LoadAnalyses();
  EXPECT_TRUE(shown().empty());
  sheet::Sheet& s = sheetNamed("A01");
  EXPECT_EQ(s.value(25, 4), Value(c.want));
  EXPECT_EQ(s.value(26, 4), Value("Acquired : 12/03/2025 09:00:00"));
  EXPECT_EQ(s.value(27, 5), Value("Li7"));
  EXPECT_EQ(s.value(28, 5), Value(100.0));
  EXPECT_EQ(times("A01").size(), 4u);
  EXPECT_EQ(readLaserRawFile(tmp / "raw" / "A01.csv").encoding, c.encoding);
}

// The text as iconv encodes it in `to` ("UTF-16LE", "UTF-16BE").
std::string encoded(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* dst = out.data();
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A raw file saved again as UTF-16 (by an editor or a spreadsheet program),
// with its byte-order mark or without, is read as the text it is: the header
// lines, the labels and every reading, with nothing to ask.
TEST_F(RawFile, Utf16FilesAreReadAsTheirText) {
  const std::string text = "D:\\\xE6\xBF\x80\xE5\x85\x89\xE5\x89\xA5\xE8\x9A\x80\\A01.D,40 \xC2\xB5m\r\n"
                           "Acquired : 12/03/2025 09:00:00\r\n" + std::string(kReadings);
  struct Case {
    const char* what;
    std::string bytes;
    RawTextEncoding encoding;
  };
  const Case cases[] = {
      {"little-endian with its mark", "\xFF\xFE" + encoded(text, "UTF-16LE"), RawTextEncoding::Utf16Le},
      {"big-endian with its mark", "\xFE\xFF" + encoded(text, "UTF-16BE"), RawTextEncoding::Utf16Be},
      {"little-endian without a mark", encoded(text, "UTF-16LE"), RawTextEncoding::Utf16Le},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    twoFiles(c.bytes, "Second\r\nAcquired : 12/03/2025 09:01:30\r\n" + std::string(kReadings));
    LoadAnalyses();
    EXPECT_TRUE(shown().empty());
    sheet::Sheet& s = sheetNamed("A01");
    EXPECT_EQ(s.value(25, 4), Value("D:\\激光剥蚀\\A01.D"));
    EXPECT_EQ(s.value(25, 5), Value("40 µm"));
    EXPECT_EQ(s.value(27, 5), Value("Li7"));
    EXPECT_EQ(times("A01"), times("A02"));
    EXPECT_EQ(s.value(31, 6), Value(230.0));
    EXPECT_EQ(readLaserRawFile(tmp / "raw" / "A01.csv").encoding, c.encoding);
    restartRun();
  }
  EXPECT_FALSE(isUtf16Text(text));
  EXPECT_FALSE(isUtf16Text(""));
}

TEST(RawText, Latin1AndWindows1252) {
  EXPECT_EQ(decodeRawText("40 \xB5m"), "40 µm");
  EXPECT_EQ(decodeRawText("\x80 5"), "€ 5");  // Windows-1252 above Latin-1's controls
}

// A blank line or a line of text among the readings is left out (the readings
// stay in consecutive rows) and named, with its file and line, in one message
// after the import; a closing line after the readings, negative counts and
// blank lines at the end are a file's normal content.
const std::string kHead = "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n";
const std::string kTail = "0.9,120,220\r\n1.2,130,230\r\n";
struct LineCase {
  const char* what;
  std::string file;
  std::vector<double> times;
  std::string note;  // "" when nothing is to be said
};
const LineCase kLineCases[] = {
    {"blank line", kHead + "\r\n" + kTail, {0.3, 0.6, 0.9, 1.2}, "line 4: a blank line"},
    {"line of commas", kHead + ",,\r\n" + kTail, {0.3, 0.6, 0.9, 1.2}, "line 4: a blank line"},
    {"line of text", kHead + "Laser fired\r\n" + kTail, {0.3, 0.6, 0.9, 1.2}, "line 4: a line of text \"Laser fired\""},
    {"closing line", kHead + kTail + "Printed:12/03/2025 09:02:05\r\n\r\n", {0.3, 0.6, 0.9, 1.2}, ""},
    {"negative counts", kHead + "0.9,-3.5,220\r\n1.2,130,-0.7\r\n", {0.3, 0.6, 0.9, 1.2}, ""},
};
class LinesWithoutAReading : public RawFile, public ::testing::WithParamInterface<LineCase> {};
INSTANTIATE_TEST_SUITE_P(RawFile, LinesWithoutAReading, ::testing::ValuesIn(kLineCases));

TEST_P(LinesWithoutAReading, AmongTheReadingsAreLeftOutWithANote) {
  const LineCase& c = GetParam();
  SCOPED_TRACE(c.what);
  twoFiles(kReadings, c.file);
  LoadAnalyses();
  EXPECT_EQ(times("A02"), c.times);
  // Negative counts stay readings as the file holds them.
  if (std::string(c.what) == "negative counts") {
    EXPECT_EQ(sheetNamed("A02").value(28, 5), Value(-3.5));
  }
  if (c.note.empty()) {
    EXPECT_TRUE(shown().empty());
    return;
  }
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].style, MsgStyle::OK);
  EXPECT_NE(shown()[0].prompt.find((tmp / "raw" / "A02.csv").string()), std::string::npos) << shown()[0].prompt;
  EXPECT_NE(shown()[0].prompt.find(c.note), std::string::npos) << shown()[0].prompt;
}

// A blank line in the first analysis' file no longer costs the run: the
// readings stay consecutive, so the template finds all of them.
TEST_F(RawFile, BlankLineInTheFirstFileKeepsItsReadingsTogether) {
  twoFiles("Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n\r\n0.6,110,210\r\n0.9,120,220\r\n", kReadings);
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 1u);
  sheet::Sheet& s = sheetNamed("A01");
  EXPECT_EQ(s.value(26, 4), Value(0.3));
  EXPECT_EQ(s.value(27, 4), Value(0.6));
  EXPECT_EQ(s.value(28, 4), Value(0.9));
  EXPECT_EQ(run().TemplateSliceNum, 4);  // the second file's four readings
}

// A header line whose fields stand apart, with blank fields between them in
// columns no other line fills (a tune line "Run,,,,Operator"): those fields
// read as blank, the header keeps its texts and the readings come in whole.
TEST_F(RawFile, HeaderFieldsApartOverBlankColumns) {
  writeFile(tmp / "raw" / "A01.csv", "Run 7,,,,Operator A\r\n" + std::string(kReadings));
  const LaserRawFile f = readLaserRawFile(tmp / "raw" / "A01.csv");
  EXPECT_EQ(f.labels, (std::vector<std::string>{"Li7", "Sr88"}));
  EXPECT_EQ(f.readings, 4);
  ASSERT_GE(f.lines.cols.size(), 5u);
  const auto& fifth = f.lines.cols[4];
  EXPECT_NE(std::find(fifth.begin(), fifth.end(), Value("Operator A")), fifth.end());
}

// Thermo's FIN2 export: its header above the labels (a dated line with commas,
// the reading count, 0, the channel types) is neither the line of labels nor
// a reading, and stays out of the sheet; the line of labels is the one headed
// by the time. A header that only begins with "Time" is no line of labels.
TEST_F(RawFile, TheLineOfLabelsIsHeadedByTheTime) {
  writeFile(tmp / "raw" / "02-91500-01 RN.FIN2",
            "Thermo Fisher Raw Data\r\nMonday, November 22, 2021 20:05:15\r\nC:\\Xcalibur\\data\\02-91500-01 RN.dat\r\n"
            "3\r\n0\r\n2,2\r\nCPS\r\nTime,206Pb,238U\r\n0.1,10,20\r\n0.2,11,21\r\n0.3,12,22\r\n");
  const LaserRawFile fin2 = readLaserRawFile(tmp / "raw" / "02-91500-01 RN.FIN2");
  EXPECT_EQ(fin2.labels, (std::vector<std::string>{"206Pb", "238U"}));
  EXPECT_EQ(fin2.readings, 3);
  EXPECT_TRUE(fin2.badReadings.empty());
  ASSERT_GE(fin2.lines.cols.size(), 3u);
  EXPECT_EQ(fin2.lines.cols[0][kRawFileFirstRow - 1], Value("Time"));  // the labels from the first row
  EXPECT_EQ(fin2.lines.cols[1][kRawFileFirstRow], Value(10.0));

  writeFile(tmp / "raw" / "A01.csv", "Time resolved,LA,run\r\nSample,A01\r\nTime [Sec],Li7,Sr88\r\n0.1,1,2\r\n0.2,3,4\r\n");
  const LaserRawFile plain = readLaserRawFile(tmp / "raw" / "A01.csv");
  EXPECT_EQ(plain.labelLine, 3);
  EXPECT_EQ(plain.labels, (std::vector<std::string>{"Li7", "Sr88"}));
}

// The first reading stands at most kReadingsBelowLabels (5) lines below the
// line of labels (each side): a line of text further up labels no readings.
TEST_F(RawFile, TheFirstReadingStandsAtMostFiveLinesBelowTheLabels) {
  for (const int below : {5, 6}) {
    SCOPED_TRACE(below);
    std::string text = "Time [Sec],Li7,Sr88\r\n";
    for (int k = 1; k < below; ++k) text += "Dwell\r\n";
    writeFile(tmp / "raw" / "A01.csv", text + "0.1,1,2\r\n0.2,3,4\r\n");
    const LaserRawFile f = readLaserRawFile(tmp / "raw" / "A01.csv");
    EXPECT_EQ(f.labelLine, below <= 5 ? 1 : 0);
    EXPECT_EQ(f.readings, below <= 5 ? 2 : 0);
  }
}

// A file without a byte-order mark is UTF-16 where a zero byte stands on one
// side of kUtf16ZeroShare (a quarter) of its first 256 characters or more, and
// on the other side of none: each side of the share, in each byte order.
TEST(RawText, Utf16WithoutItsMarkByAQuarterOfZeroBytes) {
  const auto text = [](int zeros, bool little) {
    std::string b;
    for (int k = 0; k < 256; ++k) {
      const char other = k < zeros ? '\0' : 'b';
      b += little ? std::string{'a', other} : std::string{other, 'a'};
    }
    return b;
  };
  for (const bool little : {true, false}) {
    EXPECT_TRUE(isUtf16Text(text(64, little))) << little;
    EXPECT_FALSE(isUtf16Text(text(63, little))) << little;
  }
}

// A file is split into the same lines and fields, each the same value, with
// or without a double quote in it (a text with one takes the general split,
// one without the split that reads a plain decimal as it scans it): line ends
// of every kind, tabs and commas, empty fields, a separator closing a line or
// the file, a file that ends inside its last line.
TEST_F(RawFile, TheSplitOfAFileWithoutQuotesIsTheGeneralSplits) {
  const std::string body =
      "Time [Sec]\tLi7,Sr88,,\r\n0.3,100,-2.5e-3\r0.6\t110,1234567890123456\n\n0.9,,130,\r\n"
      "1.2, 7 ,+3,\t\r\nText line,x,\n1.5,140,150,";
  writeFile(tmp / "raw" / "plain.csv", "Header\r\n" + body);
  writeFile(tmp / "raw" / "quoted.csv", "\"Header\"\r\n" + body);
  const LaserRawFile plain = readLaserRawFile(tmp / "raw" / "plain.csv");
  const LaserRawFile quoted = readLaserRawFile(tmp / "raw" / "quoted.csv");
  EXPECT_EQ(plain.readings, quoted.readings);
  EXPECT_EQ(plain.labels, quoted.labels);
  ASSERT_EQ(plain.lines.cols.size(), quoted.lines.cols.size());
  for (std::size_t c = 0; c < plain.lines.cols.size(); ++c) {
    ASSERT_EQ(plain.lines.cols[c].size(), quoted.lines.cols[c].size()) << c;
    for (std::size_t r = kRawFileFirstRow; r < plain.lines.cols[c].size(); ++r)
      EXPECT_EQ(plain.lines.cols[c][r], quoted.lines.cols[c][r]) << c << " " << r;
  }
  EXPECT_EQ(plain.skipped.size(), quoted.skipped.size());
  EXPECT_EQ(plain.truncatedLine, quoted.truncatedLine);
  EXPECT_EQ(plain.badReadings.size(), quoted.badReadings.size());
}

// A file's levels: its start over kStartReadings (5) first readings, its end
// and its peak over kEndReadings (3) in a row, measured from
// kLeastLevelReadings (8) readings on: each on both sides.
TEST_F(RawFile, LevelsOverTheirReadingsFromEightReadingsOn) {
  const auto levels = [&](const std::vector<int>& counts) {
    std::string text = "Time,Li7\r\n";
    for (std::size_t k = 0; k < counts.size(); ++k) text += std::to_string(k + 1) + "," + std::to_string(counts[k]) + "\r\n";
    writeFile(tmp / "raw" / "A01.csv", text);
    const LaserRawFile f = readLaserRawFile(tmp / "raw" / "A01.csv");
    return std::array<double, 3>{f.startLevel, f.endLevel, f.peakLevel};
  };
  // The fifth reading counts in the start, the sixth does not.
  EXPECT_EQ(levels({10, 10, 10, 10, 60, 10, 10, 10})[0], 20);
  EXPECT_EQ(levels({10, 10, 10, 10, 10, 60, 10, 10})[0], 10);
  // The third reading from the end counts in the end, the fourth does not; a peak is three in a row.
  EXPECT_EQ(levels({10, 10, 10, 10, 10, 40, 10, 10})[1], 20);
  EXPECT_EQ(levels({10, 10, 10, 10, 40, 10, 10, 10})[1], 10);
  EXPECT_EQ(levels({10, 10, 10, 10, 40, 10, 10, 10})[2], 20);
  // Seven readings: no levels.
  EXPECT_EQ(levels({10, 10, 10, 10, 10, 10, 10}), (std::array<double, 3>{0, 0, 0}));
}

// A sector-field instrument's export names its channels with a resolution
// suffix, on a line of their own above a line of labels that repeats one word
// ("Trace for Mass:" then Na23(LR), Mg25(LR) over "Time", "Intensity",
// "Intensity"), or with the names copied down into the line of labels: one
// message naming the line that holds them and the suffixes, the run stopped.
// Names above a repeated word without a suffix are named where they stand too.
TEST_F(RawFile, ChannelNamesNotOnTheLineOfLabelsAreNamedWhereTheyStand) {
  const std::string readings = "0.1\t1200\t560\t88\r\n0.2\t1210\t570\t89\r\n0.3\t1190\t565\t87\r\n";
  const struct {
    const char* what;
    std::string head;
    std::vector<std::string> says;
  } cases[] = {
      {"the names on the first line",
       "Trace for Mass:\tNa23(LR)\tMg25(LR)\tAl27(MR)\r\nTime\tIntensity\tIntensity\tIntensity\r\n",
       {"does not name its channels on its line of labels (line 2: \"Time\", \"Intensity\", \"Intensity\", "
        "\"Intensity\")",
        "their names stand on line 1 above it (\"Na23(LR)\", \"Mg25(LR)\", \"Al27(MR)\")",
        "with the resolution suffixes (LR), (MR), which the program cannot read", "The calculation stops."}},
      {"the names copied down", "Trace for Mass:\r\nTime\tNa23(LR)\tMg25(LR)\tAl27(HR)\r\n",
       {"names its channels on its line of labels (line 2: \"Na23(LR)\", \"Mg25(LR)\", \"Al27(HR)\") with the "
        "resolution suffixes (LR), (HR), which the program cannot read"}},
      {"names above without a suffix", "Trace for Mass:\tNa23\tMg25\tAl27\r\nTime\tIntensity\tIntensity\tIntensity\r\n",
       {"their names stand on line 1 above it (\"Na23\", \"Mg25\", \"Al27\"), which the program cannot read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restartRun();
    twoFiles(c.head + readings, c.head + readings);
    EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
    ASSERT_EQ(shown().size(), 1u);
    for (const std::string& part : c.says) EXPECT_NE(shown()[0].prompt.find(part), std::string::npos) << shown()[0].prompt;
    EXPECT_NE(shown()[0].prompt.find((tmp / "raw" / "A01.csv").string()), std::string::npos);
  }
  // A line of labels that names a channel twice below a line of one name stays a label named twice.
  restartRun();
  const std::string twice = "Sample\tA01\r\nTime\tLi7\tLi7\tSr88\r\n" + readings;
  twoFiles(twice, twice);
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(shown()[0].prompt.find("labels two channels \"Li7\""), std::string::npos) << shown()[0].prompt;
  EXPECT_EQ(resolutionSuffix("Mg25 (mr) "), "(mr)");
  EXPECT_EQ(resolutionSuffix("U238"), "");
  EXPECT_EQ(resolutionSuffix("176Hf/177Hf (1)"), "");
}

// Every field of a raw file is the value the general reading of numbers gives
// it as a cell holds it, bit for bit: plain decimals of every length (random ones among them), the
// forms only the general reading takes (exponents, blanks, a plus, more than fifteen digits) and
// texts that look almost like numbers, among them a minus after the digits ("3-"), which no
// instrument writes: a text, never -3.
TEST_F(RawFile, FieldsReadAsTheGeneralReadingOfNumbers) {
  std::vector<std::string> fields = {
      "0",    "0.0",  "-0.0",  "-0",     "000123.4500",      "999999999999999", "9999999999999999", "0.000000000000001",
      "0.30000000000000004", "123456789012345.", ".5",    "5.",     "-.5",   "1e3",    "2.5E-07", " 7",  "7 ",
      "+3",   "3-",   "--3",   "-",      ".",                "1.2.3",           "0x10",             "nan",
      "inf",  "1e400", "4.9e-324", "-123.456", "100%", "12:30", "1 000", "8.8028272500034449e-002", "1E+10",
      "1e",   "1e+",  "-1.5e3", "1.e5", "-0e0", "0.0000000000000000001", "1234567890123456789012", "e5", "-e5",
      "1e5x", "2.5e-7.1"};
  std::mt19937_64 random(20261214);
  for (int k = 0; k < 3000; ++k) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string f = random() % 3 == 0 ? "-" : "";
    for (int d = 0; d < digits; ++d) f += static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) f.insert(f.size() - 1 - random() % static_cast<std::uint64_t>(digits), ".");
    if (f.size() > 1 && (f[0] == '.' || (f[0] == '-' && f[1] == '.'))) f.insert(f[0] == '-' ? 1 : 0, "0");
    fields.push_back(f);
  }
  // Header lines of ten fields each after their first, above the line of labels.
  std::string text;
  std::vector<std::pair<int, std::size_t>> at;  // the line (0-based) and column of each field
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k % 10 == 0) text += (k ? "\r\n" : "") + std::string("Field");
    text += "," + fields[k];
    at.emplace_back(static_cast<int>(k / 10), k % 10 + 1);
  }
  text += "\r\nTime [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n";
  writeFile(tmp / "raw" / "A01.csv", text);
  const LaserRawFile raw = readLaserRawFile(tmp / "raw" / "A01.csv");
  ASSERT_EQ(raw.readings, 2);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const auto [line, col] = at[k];
    ASSERT_LT(col, raw.lines.cols.size());
    const Value& got = raw.lines.cols[col][static_cast<std::size_t>(kRawFileFirstRow - 1 + line)];
    // The general reading as a cell holds it (a number too small for a cell is 0).
    sheet::ColumnBlock one;
    one.rows = 1;
    one.cols = {{sheet::importedValue(fields[k], false)}};
    sheet::prepareColumns(one);
    const Value want = one.cols[0][0];
    ASSERT_EQ(got.type(), want.type()) << fields[k];
    if (want.isNumber())
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.number()), std::bit_cast<std::uint64_t>(want.number())) << fields[k];
    else
      EXPECT_EQ(got, want) << fields[k];
  }
}

// Whether a file ends inside a line, as its last bytes show: in ASCII and UTF-8
// text and in UTF-16 (little endian: a zero byte after each ASCII character).
TEST_F(RawFile, FileEndsInsideLineByItsLastBytes) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.3,100\r\n", false},         {"0.3,100\n", false},  {"0.3,100\r", false},
      {"0.3,100", true},                {"0.3,1", true},       {"", false},
      {"\n", false},                    {"7", true},
      {std::string("0\0,\0" "1\0\r\0\n\0", 10), false}, {std::string("0\0,\0" "1\0", 6), true},
  };
  for (const auto& [text, cut] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    writeFile(tmp / "raw" / "A01.csv", text);
    EXPECT_EQ(fileEndsInsideLine(tmp / "raw" / "A01.csv"), cut);
  }
}

// The closing line as the make writes it: "Printed" and a colon, blanks before
// either, and after it what the export puts there (a date of any form, the
// trailing commas of some exports).
TEST(ClosingLine, AsTheMakeWritesIt) {
  for (const char* line : {"Printed:12/03/2025 09:02:05", "          Printed:2026-03-12 18:08:08",
                           "   Printed: 9/30/2015 1:33:25 PM", "Printed :Wed Mar 12 09:01:25 2025", "\tPrinted:"})
    EXPECT_TRUE(isClosingLine(line)) << line;
  for (const char* line : {"Printed", "Printed by", "Reprinted:12/03/2025", "printed:12/03/2025", "", "  "})
    EXPECT_FALSE(isClosingLine(line)) << line;
}

// The signal level of a file (its gas blank, its highest, its end), which
// shows a file cut inside its gas blank: the channels' sum, without the ratio
// columns a multi-collector adds, which in a gas blank are ratios of noise of
// any size. A Neptune export closes with its "***" summary lines, a Nu Plasma
// with "End of data".
TEST_F(RawFile, SignalLevelsOfTheChannelsAlone) {
  struct Case {
    const char* name;
    std::string labels;
    std::string blank, signal;  // one reading's values after its time
    std::string closing;
    bool closed;
  };
  const std::vector<Case> cases = {
      {"CountRates", "Time [Sec],Li7,Sr88", ",100,120", ",50000,80000", "Printed:2026-03-12 18:08:08\r\n", true},
      {"VoltsWithRatioColumns", "Cycle,176Hf,177Hf,176Hf/177Hf (1)", ",1.2e-5,-3.1e-6,-3870.5", ",0.56,2.0,0.28",
       "***,Cup,H1,H2,\r\n***,Mean,0.56,2.0,0.28\r\n", true},
      {"VoltsCutInTheGasBlank", "Cycle,176Hf,177Hf,176Hf/177Hf (1)", ",1.2e-5,-3.1e-6,-3870.5", "", "", false},
      // A Nu Plasma export as converted: its closing lines in the second field.
      {"NuPlasmaConverted", "Cycle,176Hf,177Hf", ",1.2e-5,-3.1e-6", ",0.56,2.0", ",Run complete\r\n,End of data\r\n,\r\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.labels + "\r\n";
    for (int k = 1; k <= 20; ++k)
      text += std::to_string(k) + (k <= 10 || c.signal.empty() ? c.blank : c.signal) + "\r\n";
    writeFile(tmp / "raw" / "A01.csv", text + c.closing);
    const LaserRawFile f = readLaserRawFile(tmp / "raw" / "A01.csv");
    EXPECT_EQ(f.readings, 20);
    EXPECT_EQ(f.closingLine, c.closed);
    const bool rises = f.peakLevel > 10 * f.startLevel + 1, endsInSignal = f.endLevel > 10 * f.startLevel + 1;
    EXPECT_EQ(rises, !c.signal.empty()) << f.startLevel << " " << f.peakLevel;
    EXPECT_EQ(endsInSignal, !c.signal.empty()) << f.startLevel << " " << f.endLevel;
  }
}

TEST_F(RawFile, ClosingLineWithTrailingCommasIsNoLineOfText) {
  const std::string body = "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n";
  for (const std::string& closing : {std::string("   Printed: 9/30/2015 1:33:25 PM,,,,\r\n"),
                                     std::string("\r\n\r\n          Printed:2026-03-12 18:08:08\r\n")}) {
    writeFile(tmp / "raw" / "A01.csv", body + closing);
    const LaserRawFile f = readLaserRawFile(tmp / "raw" / "A01.csv");
    EXPECT_TRUE(f.closingLine) << closing;
    EXPECT_EQ(f.readings, 2);
    EXPECT_TRUE(f.skipped.empty());
    EXPECT_TRUE(f.badReadings.empty());
    EXPECT_EQ(f.truncatedLine, 0);
  }
}

// The real exports of an Agilent MassHunter session, as the instrument wrote
// them: every file whole, its closing line found, every reading placed. The
// readings are counted in the text itself (lines that begin with a digit).
TEST_F(RawFile, RealAgilentSessionIsReadWholeFileByFile) {
  const fs::path session = testing::realExportsFolder() / "zircon-upb-agilent";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository: " << session;
  const std::vector<std::string> channels = {"Si29",  "Zr91",  "La139", "Ce140", "Sm147", "Eu153", "Yb172",
                                             "Pb206", "Pb207", "Pb208", "Th232", "U235",  "U238"};
  int files = 0;
  for (const auto& folder : fs::directory_iterator(session)) {
    if (folder.path().extension() != ".D") continue;
    const fs::path file = folder.path() / (folder.path().stem().string() + ".csv");
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    int readings = 0;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++readings;
    RawFileLimits limits;
    limits.maxCountRate = countRateLimit(programFolder());
    const LaserRawFile f = readLaserRawFile(file, limits);
    EXPECT_EQ(f.labels, channels);
    EXPECT_EQ(f.readings, readings);
    EXPECT_GT(f.readings, 100);
    EXPECT_TRUE(f.closingLine);
    EXPECT_TRUE(f.skipped.empty());
    EXPECT_TRUE(f.badReadings.empty());
    EXPECT_EQ(f.truncatedLine, 0);
    EXPECT_EQ(f.timeNotIncreasing.line, 0);
    ++files;
  }
  EXPECT_EQ(files, 68);
}

// An Agilent batch whose files carry the closing line, but for one that ends
// with a whole reading without it (cut at a line end, or a shorter
// acquisition: the file cannot tell): no question; the analysis is marked in
// its comment (which the Report shows) and on its sheet, and one note of the
// batch names the file. A batch without any closing line is the export's way:
// nothing is said.
TEST_F(RawFile, AgilentFileWithoutTheClosingLineItsBatchCarriesIsMarkedNotAsked) {
  const std::string body = "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n0.9,120,220\r\n";
  const std::string closing = "\r\n\r\n          Printed:2026-03-12 18:08:08\r\n";
  const auto file = [&](const std::string& name) { return tmp / "raw" / (name + ".D") / (name + ".csv"); };
  writeFile(file("A01"), body + closing);
  writeFile(file("A02"), body);
  writeFile(file("A03"), body + closing);
  laserBatch(tmp / "raw", "Agilent", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}, {"A03", "SRM 610"}});
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].style, MsgStyle::OK);
  EXPECT_NE(shown()[0].prompt.find(file("A02").string()), std::string::npos) << shown()[0].prompt;
  EXPECT_EQ(shown()[0].prompt.find(file("A01").string()), std::string::npos) << shown()[0].prompt;
  sheet::Sheet& info = sheetNamed("Information");
  EXPECT_EQ(info.text(102, 13), kNoClosingLineComment);
  EXPECT_EQ(info.text(101, 13), "");
  const sheet::Comment* note = sheetNamed("A02").decor().comment(kRawFileFirstRow, 4);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text, kNoClosingLineComment);
  EXPECT_EQ(sheetNamed("A01").decor().comment(kRawFileFirstRow, 4), nullptr);
  EXPECT_EQ(times("A02").size(), 3u);
}

TEST_F(RawFile, AgilentBatchWithoutClosingLinesIsTheExportsWay) {
  const std::string body = "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110,210\r\n0.9,120,220\r\n";
  for (const char* name : {"A01", "A02"}) writeFile(tmp / "raw" / (std::string(name) + ".D") / (std::string(name) + ".csv"), body);
  laserBatch(tmp / "raw", "Agilent", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
  LoadAnalyses();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(sheetNamed("Information").text(102, 13), "");
  EXPECT_EQ(times("A02").size(), 3u);
}

}  // namespace
}  // namespace peltrix

namespace peltrix {
namespace {

// The readings of a channel: a gas blank at zero (subtracted noise around it
// where `noise` is given), then a signal at `level` whose readings alternate
// by `scatter` above and below it (their median absolute deviation).
std::vector<double> blankThenSignal(double level, double scatter, int blank = 30, int signal = 60, double noise = 0) {
  std::vector<double> v;
  for (int k = 0; k < blank; ++k) v.push_back(k % 2 ? noise : -noise);
  for (int k = 0; k < signal; ++k) v.push_back(level + (k % 2 ? scatter : -scatter));
  return v;
}

std::vector<std::size_t> positions(const std::vector<NegativeAmongPositive>& found) {
  std::vector<std::size_t> out;
  for (const auto& f : found) out.push_back(f.at);
  return out;
}

// A reading below zero by half the level of the readings beside it or more,
// where those stand above zero by more than five times their scatter, is a
// reading with a minus put before it; each limit on both sides. A reading that
// fell to about zero, the subtracted noise of readings at zero, a channel at
// the level of its noise and a channel negative throughout are readings.
TEST(NegativeReadings, AmongPositiveOnesAreDamagedValues) {
  // The scatter (standard deviation) of readings that alternate by d: 1.4826 d.
  const double atFiveScatters = 100 / (kLevelBeyondScatter * 1.4826);
  struct Case {
    const char* what;
    std::vector<double> values;
    std::vector<std::size_t> found;
  };
  const auto withAt = [](std::vector<double> v, std::initializer_list<std::pair<std::size_t, double>> set) {
    for (const auto& [at, x] : set) v[at] = x;
    return v;
  };
  const std::vector<double> signal = blankThenSignal(100, 10);
  const Case cases[] = {
      {"clean", signal, {}},
      {"five flipped in a row",
       withAt(blankThenSignal(100, 2), {{50, -95}, {51, -105}, {52, -95}, {53, -105}, {54, -95}}),
       {50, 51, 52, 53, 54}},
      {"flipped at the rise (the readings after it)", withAt(signal, {{30, -100}}), {30}},
      {"flipped at the end (the readings before it)", withAt(signal, {{89, -100}}), {89}},
      // kFlippedShare (half) of the level of 100 beside it.
      {"at half the level", withAt(signal, {{60, -100 * thresholds::kFlippedShare.value}}), {60}},
      {"above half the level: a reading that fell to about zero",
       withAt(signal, {{60, -100 * thresholds::kFlippedShare.value + 0.1}, {70, -0.5}}), {}},
      {"level just beyond five scatters", withAt(blankThenSignal(100, atFiveScatters * 0.99), {{60, -100}}), {60}},
      {"level just within five scatters", withAt(blankThenSignal(100, atFiveScatters * 1.01), {{60, -100}}), {}},
      {"subtracted noise around zero", blankThenSignal(100, 10, 30, 60, 7), {}},
      {"a channel at the level of its noise", withAt(blankThenSignal(3, 5), {{60, -3}}), {}},
      {"a channel negative throughout", blankThenSignal(-100, 10), {}},
      // Each side of the reading one reading short of the readings a level takes, or one side whole.
      {"readings too few beside it", withAt(blankThenSignal(100, 10, 0, 2 * kNeighbourReadings - 1), {{19, -100}}), {}},
      {"readings just enough beside it", withAt(blankThenSignal(100, 10, 0, 2 * kNeighbourReadings), {{19, -100}}),
       {19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(positions(negativesAmongPositive(c.values)), c.found);
  }
  const auto found = negativesAmongPositive(withAt(signal, {{60, -100}}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_DOUBLE_EQ(found[0].level, 100);
}

// Readings with decimal commas are told by kDecimalCommaLines (three) lines of
// them among the first kDecimalCommaLinesRead (200) lines: two lines are not
// enough, and a third at line 201 comes too late.
TEST(DecimalCommas, ThreeLinesAmongTheFirstTwoHundred) {
  const auto file = [](int header, int readings) {
    std::string text;
    for (int k = 0; k < header; ++k) text += "Acquired: 2025-03-12\n";
    for (int k = 0; k < readings; ++k) text += "0,3;1200,5;88,25\n";
    return text;
  };
  const struct {
    int header, readings;
    int line;  // the first line of decimal commas named (0: none)
  } cases[] = {{10, 2, 0}, {10, 3, 11}, {197, 3, 198}, {198, 3, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(decimalCommaReadings(file(c.header, c.readings)).line, c.line) << c.header << " " << c.readings;
}

// A line of readings with decimal commas holds kDecimalCommaFields (3) fields
// at least: three lines of two fields are no readings of a laser export.
TEST(DecimalCommas, ALineOfReadingsHoldsThreeFields) {
  const auto lines = [](const std::string& line) { return line + "\n" + line + "\n" + line + "\n"; };
  EXPECT_EQ(decimalCommaReadings(lines("0,3;1200,5;88,25")).line, 1);
  EXPECT_EQ(decimalCommaReadings(lines("0,3;1200,5")).line, 0);
}

// A raw file: each damaged reading named with its line and channel; the small
// negatives of readings at about zero stay. Where values are left out alone
// (the default: runs that reduce each channel by itself) each damaged value is
// named and its cell emptied, the line's other values kept (line 54 keeps its
// Li7); in an isotope-ratio run's reading the line is left out, named once.
TEST_F(RawFile, NegativeReadingsAmongPositiveOnesAreNamedWithTheirLineAndLeftOut) {
  std::string text = "Intensity Vs Time,CPS\r\nTime [Sec],Li7,Sr88,Ba137\r\n";
  for (int k = 0; k < 80; ++k) {
    const bool signal = k >= 30;
    const double sr = signal ? 800000 + (k % 3) * 5000 : 0;
    const char* li = k == 5 ? "-4.5" : k == 10 ? "-0.7" : "0.00";
    std::string srText = std::to_string(sr);
    if (k == 50 || k == 51) srText = "-" + srText;  // a minus put before two readings
    const std::string ba = k == 51 ? "-6000" : k == 60 ? "-9000" : signal ? "9000" : "20";
    text += std::to_string(0.3 * (k + 1)) + "," + li + "," + srText + "," + ba + "\r\n";
  }
  const fs::path file = tmp / "A01.csv";
  writeFile(file, text);
  const std::string sr53 =
      "Sr88 reads -810000 where the readings around it stand at about 805000 (a negative reading among positive "
      "ones: a damaged value)";
  {
    SCOPED_TRACE("values left out alone");
    const LaserRawFile raw = readLaserRawFile(file);
    ASSERT_EQ(raw.badReadings.size(), 4u);
    const std::pair<int, std::size_t> named[] = {{53, 2}, {54, 2}, {54, 3}, {63, 3}};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(raw.badReadings[k].line, named[k].first);
      EXPECT_EQ(raw.badReadings[k].field, named[k].second);
    }
    EXPECT_EQ(raw.badReadings[0].what, sr53);
    EXPECT_NE(raw.badReadings[2].what.find("Ba137 reads -6000"), std::string::npos);
    EXPECT_EQ(raw.readings, 80);
    // Line k in entry kRawFileFirstRow - 2 + k of each column (time, Li7, Sr88, Ba137).
    const auto cell = [&](int line, std::size_t field) {
      return raw.lines.cols[field][static_cast<std::size_t>(kRawFileFirstRow - 2 + line)];
    };
    for (const auto& [line, field] : named) EXPECT_TRUE(variantIsBlank(cell(line, field))) << line << ", " << field;
    EXPECT_EQ(cell(54, 1), Variant(0.0));
    EXPECT_EQ(cell(53, 3), Variant(9000.0));
    EXPECT_EQ(cell(63, 2), Variant(800000.0));
    EXPECT_EQ(cell(8, 1), Variant(-4.5));  // a small negative at about zero
  }
  {
    SCOPED_TRACE("lines left out");
    RawFileLimits lines;
    lines.valuesAlone = false;
    const LaserRawFile raw = readLaserRawFile(file, lines);
    ASSERT_EQ(raw.badReadings.size(), 3u);
    EXPECT_EQ(raw.badReadings[0].line, 53);
    EXPECT_EQ(raw.badReadings[0].what, sr53);
    EXPECT_EQ(raw.badReadings[1].line, 54);  // Sr88 and Ba137 both: named once
    EXPECT_EQ(raw.badReadings[2].line, 63);
    EXPECT_NE(raw.badReadings[2].what.find("Ba137 reads -9000"), std::string::npos);
    for (const RawLineNote& note : raw.badReadings) EXPECT_EQ(note.field, 0u);
    EXPECT_EQ(raw.readings, 77);
  }
}

// The levels a file's readings show (its gas blank's start, its end, its
// peak: a file cut short, or without signal, is told by them) take a value
// left out alone at its channel's reading before it (the first after it at the
// start): the strong channel's values of the first two readings, one of the
// peak and the last two written as "n.d." give the start and the peak of the
// file as written, its end at the level the third last reading holds (where
// the values left out as 0 made the end the gas blank's).
TEST_F(RawFile, ValuesLeftOutLowerNoLevelOfTheFile) {
  const auto file = [](bool damaged) {
    std::string text = "Time [Sec],Li7,Na23\r\n";
    for (int k = 0; k < 40; ++k) {
      const double na = k >= 10 ? 80000 + 1000 * (k % 4) : 200;
      const bool gone = damaged && (k == 0 || k == 1 || k == 21 || k == 38 || k == 39);
      text += std::to_string(0.3 * (k + 1)) + ",5," + (gone ? std::string("n.d.") : std::to_string(na)) + "\r\n";
    }
    return text;
  };
  writeFile(tmp / "A01.csv", file(false));
  writeFile(tmp / "A02.csv", file(true));
  const LaserRawFile whole = readLaserRawFile(tmp / "A01.csv"), damaged = readLaserRawFile(tmp / "A02.csv");
  ASSERT_EQ(damaged.badReadings.size(), 5u);
  EXPECT_EQ(damaged.readings, 40);
  EXPECT_EQ(damaged.startLevel, whole.startLevel);
  EXPECT_EQ(damaged.peakLevel, whole.peakLevel);
  // The last two readings at the third last's level, 81005, where the file wrote 81005, 82005, 83005.
  EXPECT_EQ(damaged.endLevel, 81005.0);
  EXPECT_EQ(whole.endLevel, 82005.0);
}

// A reading whose every value cannot be used holds no reading: its line is
// left out whole, its values named; a reading with one value left out keeps
// its line.
TEST_F(RawFile, AReadingWithoutAUsableValueIsLeftOutWhole) {
  writeFile(tmp / "A01.csv", "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,n.d.,n.d.\r\n0.9,n.d.,220\r\n1.2,130,230\r\n");
  const LaserRawFile raw = readLaserRawFile(tmp / "A01.csv");
  ASSERT_EQ(raw.badReadings.size(), 3u);
  EXPECT_EQ(raw.badReadings[0].line, 3);
  EXPECT_EQ(raw.badReadings[0].field, 0u);
  EXPECT_EQ(raw.badReadings[1].field, 0u);
  EXPECT_EQ(raw.badReadings[2].line, 4);
  EXPECT_EQ(raw.badReadings[2].field, 1u);
  EXPECT_EQ(raw.readings, 3);
}

}  // namespace
}  // namespace peltrix

namespace peltrix {
namespace {

// A reading of a multi-collector's export whose line lacks one value: the
// ratio columns the instrument adds (each the quotient of two channels of the
// line) show which value is missing, the values after it one label to the
// left; where they do not, the message says that the line does not show it.
// A line without ratio columns names its first label without a value.
TEST_F(RawFile, ShortReadingsTheRatiosOfTheLineShowWhichValueIsMissing) {
  const std::string labels = "Time [Sec],176Hf,177Hf,179Hf,176Hf/177Hf (1),179Hf/177Hf (2)\t\r\n";
  const auto reading = [](double t, std::vector<std::string> values) {
    std::string line = std::to_string(t);
    for (const auto& v : values) line += "\t" + v;
    return line + "\t\r\n";
  };
  struct Case {
    const char* what;
    std::vector<std::string> values;
    std::string said;  // "" : a whole reading
  };
  const Case cases[] = {
      {"whole", {"0.9", "3.0", "2.4", "0.3", "0.8"}, ""},
      {"the first ratio left out", {"0.9", "3.0", "2.4", "0.8"},
       "no value for 176Hf/177Hf (1) (the line holds one value fewer than the channel labels; its ratios show this one "
       "missing, the values after it one label to the left)"},
      {"the last ratio left empty", {"0.9", "3.0", "2.4", "0.3", ""}, "no value for 179Hf/177Hf (2)"},
      {"a channel left out", {"0.9", "2.4", "0.3", "0.8"},
       "one value fewer than the 5 channel labels; which one is missing, the line does not show (the values after it "
       "stand one label to the left)"},
      {"two ratios left out", {"0.9", "3.0", "2.4"}, "no value for 176Hf/177Hf (1)"},
      // A ratio stands beside its quotient within kRatioAgreement (1.1 times):
      // 179Hf/177Hf at 1.09 times 2.4 / 3.0 still shows the first ratio
      // missing, at 1.11 times nothing shows.
      {"the first ratio left out, the other 1.09 times its quotient", {"0.9", "3.0", "2.4", "0.872"},
       "no value for 176Hf/177Hf (1) (the line holds one value fewer than the channel labels; its ratios show this one "
       "missing, the values after it one label to the left)"},
      {"the first ratio left out, the other 1.11 times its quotient", {"0.9", "3.0", "2.4", "0.888"},
       "one value fewer than the 5 channel labels; which one is missing, the line does not show (the values after it "
       "stand one label to the left)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = labels;
    for (int k = 0; k < 4; ++k) text += reading(0.2 * (k + 1), {"0.9", "3.0", "2.4", "0.3", "0.8"});
    text += reading(1.0, c.values) + reading(1.2, {"0.9", "3.0", "2.4", "0.3", "0.8"});
    const fs::path file = tmp / "A01.exp";
    writeFile(file, text);
    const LaserRawFile raw = readLaserRawFile(file);
    if (c.said.empty()) {
      EXPECT_TRUE(raw.badReadings.empty());
      continue;
    }
    ASSERT_EQ(raw.badReadings.size(), 1u);
    EXPECT_EQ(raw.badReadings[0].line, 6);
    EXPECT_EQ(raw.badReadings[0].what, c.said);
  }
  // Without ratio columns: the first label without a value.
  const fs::path plain = tmp / "A02.csv";
  writeFile(plain, "Time [Sec],Li7,Sr88\r\n0.3,100,200\r\n0.6,110\r\n0.9,120,220\r\n");
  const LaserRawFile raw = readLaserRawFile(plain);
  ASSERT_EQ(raw.badReadings.size(), 1u);
  EXPECT_EQ(raw.badReadings[0].what, "no value for Sr88");
}

}  // namespace
}  // namespace peltrix

namespace peltrix {
namespace {

// The instrument's largest count rate from CountRateLimit.txt: its first line
// that holds a number; a file missing, without a number or with a number that
// is no count rate stops the run in a message that names the file and says its
// fault once ("the file holds no count rate", never "the file the file …").
TEST(CountRateLimit, IsReadFromItsFileAndItsFaultsAreNamedOnce) {
  testing::ScratchFolder tmp("peltrix-countrate");
  const ProgramFolder folder{tmp.path()};
  fs::create_directories(tmp / "CommonParameters");
  const fs::path file = folder.commonParameterFile("CountRateLimit.txt");
  struct Case {
    const char* text;  // nullptr: no file
    double limit;      // 0: refused
    std::string fault;
  };
  const Case cases[] = {
      {"# the largest count rate\n1e10\n", 1e10, ""},
      {"2.5E9\r\n", 2.5e9, ""},
      {nullptr, 0, "cannot be used: the file is missing."},
      {"# nothing but a remark\n", 0, "cannot be used: the file holds no count rate."},
      {"0\n", 0, "cannot be used: line 1 reads \"0\", which is no positive count rate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    fs::remove(file);
    if (c.text) std::ofstream(file, std::ios::binary) << c.text;
    if (c.limit > 0) {
      EXPECT_EQ(countRateLimit(folder), c.limit);
      continue;
    }
    try {
      (void)countRateLimit(folder);
      ADD_FAILURE() << "no refusal";
    } catch (const ParameterFileError& e) {
      const std::string message = ParameterFileMessage(e);
      EXPECT_NE(message.find(file.string() + " " + c.fault), std::string::npos) << message;
      EXPECT_EQ(message.find("the file the file"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace peltrix
