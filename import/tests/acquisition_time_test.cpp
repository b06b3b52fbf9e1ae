// The acquisition time of each raw file as the makes write it into their
// headers, and the column of the table of the analyses that keeps it.
#include "import/acquisition_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "frame/cell_map.h"
#include "frame/run_notes.h"
#include "import/run_bridge.h"
#include "import/tests/import_fixture.h"
#include "sheet/decor.h"

namespace peltrix::import {
namespace {

using namespace std::chrono;

// The spreadsheet date-time of a civil date and clock time, by the standard
// library's calendar: days since 1899-12-30, the time of day the fraction.
double serial(year_month_day date, int h, int m, int s) {
  const auto days = (sys_days{date} - sys_days{year{1899} / December / 30}).count();
  return static_cast<double>(days) + (h * 3600 + m * 60 + s) / 86400.0;
}

// A header by itself: its stamp read in the batch's terms (one file).
std::optional<double> timeOf(const std::vector<std::string>& header) {
  return acquisitionTimes({acquisitionStamp(header)}).front();
}

struct HeaderCase {
  const char* what;
  std::vector<std::string> header;
  std::optional<double> want;
};

TEST(AcquisitionStamp, EachMakesHeader) {
  const HeaderCase cases[] = {
      {"Agilent MassHunter, a real export",
       {"D:\\Data_Here\\Pieter_Vermeesch\\20260312.b\\GLASS #01.d", "Intensity Vs Time,CPS",
        "Acquired      : 2026-03-12 15:27:50 using Batch 20260312.b"},
       serial(2026y / March / 12, 15, 27, 50)},
      {"Agilent MassHunter, a day-first date",
       {"D:\\MassHunter\\Data\\LA\\A01.D\\A01.csv", "Intensity Vs Time,CPS", "Acquired      : 17/05/2016 10:10:22"},
       serial(2016y / May / 17, 10, 10, 22)},
      {"Thermo Qtegra (its version number no date)",
       {"Qtegra Export,Version 2.10.4345.136,", "Sample Name,LA25001,", "Started,12.03.2025 09:04:26,",
        "Tune,Default LA tune,"},
       serial(2025y / March / 12, 9, 4, 26)},
      {"Thermo FIN2, its dated line",
       {"Thermo Fisher Raw Data", "Wednesday, March 12, 2025 14:00:07", "D:\\Xcalibur\\Data\\LA25\\LA25001 RN.dat",
        "249", "0"},
       serial(2025y / March / 12, 14, 0, 7)},
      {"Neptune: the analysis' date and time, not the export's date",
       {"Neptune Analysis Data Report", "Date: 3/14/2025", "Sample ID: 91500", "Analysis date: 3/13/2025",
        "Analysis time: 11:59:58 PM", "Operator:"},
       serial(2025y / March / 13, 23, 59, 58)},
      {"Nu Plasma: date and time fields", {"Nu Plasma Run File,Version 1.6", "91500", "25/03/2025,12:03:05 AM"},
       serial(2025y / March / 25, 0, 3, 5)},
      {"noon in the afternoon's form", {"Run,12/15/2025 12:00:00 PM"}, serial(2025y / December / 15, 12, 0, 0)},
      {"day and month named", {"Acquired 5 Jan 2024 07:30"}, serial(2024y / January / 5, 7, 30, 0)},
      // A Chinese Windows locale writes the year first between slashes: year, month, day, whatever the batch.
      {"the year first between slashes",
       {"D:\\MassHunter\\Data\\LA\\A01.D\\A01.csv", "Intensity Vs Time,CPS",
        "Acquired      : 2025/3/12 9:30:44 using AcqMethod LA.m"},
       serial(2025y / March / 12, 9, 30, 44)},
      {"the year first between slashes, two digits each", {"Started,2025/12/03 21:05:00,"},
       serial(2025y / December / 3, 21, 5, 0)},
      {"the year first between slashes, no such month", {"Started,2025/13/03 21:05:00,"}, std::nullopt},
      {"Thermo X2 block: no time", {"Sample,LA25001,", "Reading,Time,7Li"}, std::nullopt},
      {"a time without a date", {"Acquired at 10:10:22"}, std::nullopt},
      {"a date without a time", {"Date: 2026-03-12"}, std::nullopt},
      {"no such date", {"Started,31.02.2025 09:00:00"}, std::nullopt},
      // The years kEarliestYear (1970) to kLatestYear (2200), each on both sides.
      {"1970", {"Started,01.01.1970 09:00:00"}, serial(1970y / January / 1, 9, 0, 0)},
      {"1969: no year of an acquisition", {"Started,31.12.1969 09:00:00"}, std::nullopt},
      {"2200", {"Started,31.12.2200 09:00:00"}, serial(2200y / December / 31, 9, 0, 0)},
      {"2201: no year of an acquisition", {"Started,01.01.2201 09:00:00"}, std::nullopt},
      {"no such time", {"Acquired : 2025-03-12 25:10:00"}, std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<double> got = timeOf(c.header);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_NEAR(*got, *c.want, 1e-9);
    }
  }
}

// Dates between slashes take one order for the batch: the one every date
// fits, else the one that gives the shorter session.
TEST(AcquisitionTimes, OneOrderOfDayAndMonthForTheBatch) {
  const auto stamp = [](const std::string& date, const std::string& time) {
    return acquisitionStamp({"Acquired : " + date + " " + time});
  };
  struct Case {
    const char* what;
    std::vector<std::optional<AcquisitionStamp>> stamps;
    std::vector<std::optional<double>> want;
    std::optional<double> near = std::nullopt;  // when the files were written
  };
  const double march12 = serial(2025y / March / 12, 10, 0, 0), december3 = serial(2025y / December / 3, 10, 0, 0);
  const Case cases[] = {
      {"a day beyond 12 makes the batch day first",
       {stamp("12/03/2025", "23:50:00"), stamp("13/03/2025", "00:10:00")},
       {serial(2025y / March / 12, 23, 50, 0), serial(2025y / March / 13, 0, 10, 0)}},
      {"a day beyond 12 in the second place makes it month first",
       {stamp("3/12/2025", "23:50:00"), stamp("3/13/2025", "00:10:00")},
       {serial(2025y / March / 12, 23, 50, 0), serial(2025y / March / 13, 0, 10, 0)}},
      {"either order fits: the shorter session (20 minutes, not a month)",
       {stamp("11/03/2025", "23:50:00"), stamp("12/03/2025", "00:10:00")},
       {serial(2025y / March / 11, 23, 50, 0), serial(2025y / March / 12, 0, 10, 0)}},
      {"one day that reads either way: the files written that day (March)",
       {stamp("3/12/2025", "09:00:00"), stamp("3/12/2025", "09:02:00")},
       {serial(2025y / March / 12, 9, 0, 0), serial(2025y / March / 12, 9, 2, 0)},
       march12},
      {"... (December)",
       {stamp("3/12/2025", "09:00:00"), stamp("3/12/2025", "09:02:00")},
       {serial(2025y / December / 3, 9, 0, 0), serial(2025y / December / 3, 9, 2, 0)},
       december3},
      {"... unknown: day first",
       {stamp("3/12/2025", "09:00:00")},
       {serial(2025y / December / 3, 9, 0, 0)}},
      {"the two orders in one batch: no time is known",
       {stamp("13/03/2025", "09:00:00"), stamp("3/13/2025", "10:00:00")},
       {std::nullopt, std::nullopt}},
      {"a file without its time keeps the others'",
       {stamp("2025-03-12", "09:00:00"), std::nullopt, stamp("2025-03-12", "09:02:00")},
       {serial(2025y / March / 12, 9, 0, 0), std::nullopt, serial(2025y / March / 12, 9, 2, 0)}},
      {"the year first fixes its date; the others' order by the shorter session",
       {stamp("2025/3/12", "09:00:00"), stamp("3/12/2025", "09:02:00")},
       {serial(2025y / March / 12, 9, 0, 0), serial(2025y / March / 12, 9, 2, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::optional<double>> got = acquisitionTimes(c.stamps, c.near);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_EQ(got[k].has_value(), c.want[k].has_value()) << k;
      if (c.want[k]) {
        EXPECT_NEAR(*got[k], *c.want[k], 1e-9) << k;
      }
    }
  }
}

// Dates that read either way take the make's own order, else the order that
// puts the batch on the day its files were written or the day before
// (kWrittenWithinDays, 1 day: each side); where nothing tells, the order
// nearer the files' time (else day first) is taken and the batch says so.
TEST(AcquisitionTimes, TheMakesOrderAndTheFilesTimeSettleWhatTheDatesLeaveOpen) {
  const auto stamp = [](const std::string& date) { return acquisitionStamp({"\"" + date + "\",\"09:00:00 AM\""}); };
  const double march12 = serial(2025y / March / 12, 9, 0, 0), december3 = serial(2025y / December / 3, 9, 0, 0);
  struct Case {
    const char* what;
    std::vector<std::optional<AcquisitionStamp>> stamps;
    BatchDateHints hints;
    double want;  // the first analysis' time
    bool unsettled;
  };
  const Case cases[] = {
      {"the make writes day first, the files written in December", {stamp("12/03/2025"), stamp("12/03/2025")},
       {DateOrder::DayFirst, december3}, march12, false},
      {"the make writes month first, the files written in March", {stamp("3/12/2025")},
       {DateOrder::MonthFirst, march12}, march12, false},
      {"a day above 12 beside them outweighs the make's order", {stamp("12/03/2025"), stamp("13/03/2025")},
       {DateOrder::MonthFirst, std::nullopt}, march12, false},
      {"written the same day", {stamp("12/03/2025")}, {DateOrder::Either, march12 + 0.02}, march12, false},
      {"written the next day", {stamp("12/03/2025")}, {DateOrder::Either, march12 + 1}, march12, false},
      {"written two days after: nearer March, unsettled", {stamp("12/03/2025")}, {DateOrder::Either, march12 + 2},
       march12, true},
      {"written in December, two days after", {stamp("12/03/2025")}, {DateOrder::Either, december3 + 2}, december3,
       true},
      {"nothing known: day first, unsettled", {stamp("3/12/2025")}, {}, december3, true},
      {"dates of one form only: nothing to settle", {acquisitionStamp({"Started,12.03.2025 09:00:00"})}, {}, march12,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchTimes got = batchAcquisitionTimes(c.stamps, c.hints);
    ASSERT_TRUE(got.times.front().has_value());
    EXPECT_NEAR(*got.times.front(), c.want, 1e-9);
    EXPECT_EQ(got.unsettled.has_value(), c.unsettled);
  }
  // The note names the date, both readings and the one taken.
  const std::string note = unsettledDateOrderNote(*stamp("3/12/2025"), DateOrder::DayFirst);
  for (const char* part : {"3/12/2025: 3 December 2025 or 12 March 2025", "taken as 3 December 2025 (day first)",
                           "\"Acquired\""})
    EXPECT_NE(note.find(part), std::string::npos) << note;
}

// The closing line of an Agilent export in its three forms: its date-time
// where the date fixes its day and month (between slashes, only a number
// beyond 12 does).
TEST(PrintedDateTime, OnlyADateThatFixesItsDayAndMonth) {
  const HeaderCase cases[] = {
      {"the month named, the time before the year", {"Printed:Wed Mar 12 09:01:40 2025"},
       serial(2025y / March / 12, 9, 1, 40)},
      {"the year first (MassHunter today)", {"          Printed:2026-03-12 15:37:53"},
       serial(2026y / March / 12, 15, 37, 53)},
      {"between slashes, the day beyond 12", {"   Printed: 9/30/2015 1:33:25 PM,,,,"},
       serial(2015y / September / 30, 13, 33, 25)},
      {"between slashes, either order", {"   Printed: 3/12/2025 9:01:40 AM,,,,"}, std::nullopt},
      {"between slashes, the year first", {"Printed: 2025/3/12 9:01:40"}, serial(2025y / March / 12, 9, 1, 40)},
      {"no clock time", {"Printed:Wed Mar 12 2025"}, std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<double> got = printedDateTime(c.header.front());
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_NEAR(*got, *c.want, 1e-9);
    }
  }
}

// A date between slashes that reads either way takes the order its file's
// printed date settles: the one that lies on the printed day or the day
// before; where none does, or files say both, the batch's own rule holds (the
// files' modification time here in December).
TEST(AcquisitionTimes, ThePrintedDateSettlesTheOrder) {
  const auto stamp = [](const std::string& date, const std::string& printed) {
    std::optional<AcquisitionStamp> s = acquisitionStamp({"Acquired : " + date + " 09:00:00"});
    if (s && !printed.empty()) s->printed = printedDateTime("Printed:" + printed);
    return s;
  };
  const double march12 = serial(2025y / March / 12, 9, 0, 0), december3 = serial(2025y / December / 3, 9, 0, 0);
  struct Case {
    const char* what;
    std::optional<AcquisitionStamp> first, second;
    double want;
  };
  const Case cases[] = {
      {"printed the same day: day first", stamp("12/03/2025", "Wed Mar 12 09:01:40 2025"), std::nullopt, march12},
      {"printed the same day: month first", stamp("3/12/2025", "2025-03-12 09:01:40"), std::nullopt, march12},
      {"printed the next day", stamp("12/03/2025", "Thu Mar 13 00:01:40 2025"), std::nullopt, march12},
      {"printed two days after: not settled", stamp("12/03/2025", "Fri Mar 14 09:01:40 2025"), std::nullopt,
       december3},
      {"no printed line", stamp("12/03/2025", ""), std::nullopt, december3},
      {"a printed date that reads either way", stamp("12/03/2025", "3/12/2025 9:01:40 AM"), std::nullopt, december3},
      {"printed before either date", stamp("12/03/2025", "2024-01-05 10:00:00"), std::nullopt, december3},
      {"files that settle both orders", stamp("12/03/2025", "2025-03-12 09:01:40"),
       stamp("12/03/2025", "2025-12-03 09:01:40"), december3},
      {"a file that settles nothing beside one that does", stamp("12/03/2025", "2025-03-12 09:01:40"),
       stamp("12/03/2025", "2024-01-05 10:00:00"), march12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::optional<double>> got = acquisitionTimes({c.first, c.second}, december3);
    ASSERT_TRUE(got.front().has_value());
    EXPECT_NEAR(*got.front(), c.want, 1e-9);
  }
}

// The year a batch was acquired in, which names the run: its median time's,
// so that one wrong date cannot move it; the year's first and last second
// on their sides.
TEST(BatchYear, TheMedianTimesYear) {
  const double march12 = serial(2025y / March / 12, 9, 0, 0);
  struct Case {
    const char* what;
    std::vector<std::optional<double>> times;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"one analysis", {march12}, 2025},
      {"one date a century ahead", {march12, serial(2125y / March / 12, 9, 0, 0), march12 + 0.01}, 2025},
      {"one date of an empty clock", {serial(1970y / January / 1, 0, 0, 1), march12, march12 + 0.01}, 2025},
      {"files without a time left out", {std::nullopt, march12, std::nullopt}, 2025},
      {"a session past New Year's midnight",
       {serial(2024y / December / 31, 23, 50, 0), serial(2025y / January / 1, 0, 10, 0),
        serial(2025y / January / 1, 0, 20, 0)},
       2025},
      {"the last second of a year", {serial(2024y / December / 31, 23, 59, 59)}, 2024},
      {"the first second of a year", {serial(2025y / January / 1, 0, 0, 0)}, 2025},
      {"a leap day", {serial(2024y / February / 29, 12, 0, 0)}, 2024},
      {"two analyses: the earlier", {serial(2025y / January / 1, 0, 10, 0), serial(2024y / December / 31, 23, 50, 0)},
       2024},
      {"no time at all", {std::nullopt, std::nullopt}, std::nullopt},
      {"no analysis", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(batchYear(c.times), c.want);
  }
}

class AcquiredColumn : public testing::ImportFixture {};

// The import keeps each analysis' time in the column "Acquired" of the
// table of the analyses, shown as a date and time; an analysis whose file
// carries none keeps the cell empty.
TEST_F(AcquiredColumn, TheImportKeepsEachFilesTime) {
  const std::string readings = "Time,7Li,88Sr,\r\nDwell time (s),0.01,0.01,\r\n0.3,100,200,\r\n0.6,110,210,\r\n"
                               "0.9,120,220,\r\n1.2,130,230,\r\n";
  const std::string head = "Qtegra Export,Version 2.10.4345.136,\r\nStarted,";
  writeFile(tmp / "raw" / "A01.csv", head + "12.03.2025 09:00:00,\r\n\r\n" + readings);
  writeFile(tmp / "raw" / "A02.csv", head + ",\r\n\r\n" + readings);
  writeFile(tmp / "raw" / "A03.csv", head + "12.03.2025 10:59:30,\r\n\r\n" + readings);
  laserBatch(tmp / "raw", "iCAP Q", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}, {"A03", "basalt"}});
  LoadAnalyses();
  sheet::Sheet& info = sheetNamed("Information");
  namespace ac = frame::analysis_columns;
  EXPECT_EQ(info.text(ac::kHeaderRow, ac::kAcquired), "Acquired");
  EXPECT_NEAR(info.value(frame::analysisRow(1), ac::kAcquired).number(), serial(2025y / March / 12, 9, 0, 0), 1e-9);
  EXPECT_TRUE(info.value(frame::analysisRow(2), ac::kAcquired).isEmpty());
  EXPECT_NEAR(info.value(frame::analysisRow(3), ac::kAcquired).number(), serial(2025y / March / 12, 10, 59, 30), 1e-9);
  EXPECT_EQ(info.decor().numberFormat(frame::analysisRow(3), ac::kAcquired), kAcquiredFormat);
}

// A raw file without its "Acquired" line has a line fewer above its labels:
// its labels and readings stand where every other file's do, on the rows
// the run takes from its first analysis, whichever file lacks the line (the
// first, or one after it), its lines above them where they stand.
TEST_F(AcquiredColumn, AFileWithoutItsTimeLineKeepsItsLabelsOnTheBatchsRow) {
  for (const int without : {1, 2}) {
    // A batch of its own: its prefix B0 (the first file without its line), C0 (the second).
    const std::string prefix = std::string(1, static_cast<char>('A' + without)) + "0";
    SCOPED_TRACE("the file without its line: " + prefix + std::to_string(without));
    std::vector<std::pair<std::string, std::string>> list;
    for (int a = 1; a <= 3; ++a) {
      const std::string name = prefix + std::to_string(a);
      list.emplace_back(name, a == 1 ? "SRM 610" : "basalt");
      writeFile(tmp / prefix / (name + ".D") / (name + ".csv"),
                "D:\\MassHunter\\Data\\" + prefix + "\\" + name + ".D\\" + name + ".csv\nIntensity Vs Time,CPS\n" +
                    (a == without ? std::string() : "Acquired      : 2025-03-12 09:0" + std::to_string(a) + ":00\n") +
                    "Time [Sec],Li7,Sr88\n0.3,100,200\n0.6,110,210\n0.9,120,220\n1.2,130,230\nPrinted:2025-03-12 "
                    "09:10:00\n");
    }
    laserBatch(tmp / prefix, "Agilent", prefix, ".csv", list);
    LoadAnalyses();
    for (const auto& [name, sample] : list) {
      SCOPED_TRACE(name);
      sheet::Sheet& s = sheetNamed(name);
      EXPECT_EQ(s.text(25, 4).substr(0, 2), "D:");
      EXPECT_EQ(s.text(28, 4), "Time [Sec]");
      EXPECT_EQ(s.text(28, 5), "Li7");
      EXPECT_EQ(s.value(29, 4), sheet::Value(0.3));
      EXPECT_EQ(s.value(32, 6), sheet::Value(230.0));
    }
    namespace ac = frame::analysis_columns;
    for (int a = 1; a <= 3; ++a) {
      if (a != without) {
        EXPECT_NEAR(sheetNamed("Information").value(frame::analysisRow(a), ac::kAcquired).number(),
                    serial(2025y / March / 12, 9, a, 0), 1e-9);
      }
    }
  }
}

// An Agilent batch whose "Acquired" dates read either way, written in
// December: its closing "Printed:" lines name March.
TEST_F(AcquiredColumn, TheClosingLineSettlesTheOrderOfDayAndMonth) {
  for (const char* name : {"A01", "A02"})
    writeFile(tmp / "raw" / (std::string(name) + ".D") / (std::string(name) + ".csv"),
              "D:\\MassHunter\\Data\\A0\\" + std::string(name) + ".D\\" + name +
                  ".csv\nIntensity Vs Time,CPS\nAcquired      : 12/03/2025 09:00:00 using AcqMethod LA.m\n"
                  "Time [Sec],Li7,Sr88\n0.3,100,200\n0.6,110,210\n0.9,120,220\n1.2,130,230\n"
                  "Printed:Wed Mar 12 09:01:40 2025\n");
  const sys_seconds december = sys_days{2025y / December / 3} + 9h;
  std::filesystem::last_write_time(tmp / "raw" / "A01.D" / "A01.csv", file_clock::from_sys(december));
  laserBatch(tmp / "raw", "Agilent", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
  LoadAnalyses();
  sheet::Sheet& info = sheetNamed("Information");
  namespace ac = frame::analysis_columns;
  for (int a : {1, 2})
    EXPECT_NEAR(info.value(frame::analysisRow(a), ac::kAcquired).number(), serial(2025y / March / 12, 9, 0, 0), 1e-9);
}

// A Nu Plasma batch (".run" exports, converted before the import) whose
// header reads "12/03/2025","09:00:00 AM": 12 March, as the make writes its
// dates day first, like every other make of the same batch, though the
// exports were written in December and the converted copies today.
TEST_F(AcquiredColumn, ANuPlasmaBatchReadsItsDatesDayFirst) {
  RunState& rs = run();
  for (int a = 1; a <= 2; ++a) {
    const std::string name = "NU0" + std::to_string(a);
    std::string text = "\"Nu Plasma Run File\",\"Version 1.6\"\r\n\"C:\\Nu\\LA_Hf.nrf\"\r\n\"91500\"\r\n"
                       "\"12/03/2025\",\"09:0" + std::to_string(a) + ":00 AM\"\r\n\"" + name +
                       "\"\r\n\"Zeros measured before the run\"\r\n\"Spare text\"\r\n";
    for (int cycle = 1; cycle <= 12; ++cycle)
      text += "0.1" + std::to_string(cycle) + ",2.5" + std::to_string(cycle) + ",0.7" + std::to_string(a) + "," +
              std::to_string(cycle) + "," + std::to_string(0.2 * cycle) + ",0\r\n";
    const std::filesystem::path file = tmp / "raw" / (name + ".run");
    writeFile(file, text);
    std::filesystem::last_write_time(file, file_clock::from_sys(sys_seconds{sys_days{2025y / December / 3} + 9h}));
  }
  writeFile(tmp / "PersonalizedSetting" / "AnalyzedElementHf.txt", "3\n176Hf\n177Hf\n178Hf\n");
  laserBatch(tmp / "raw", "Nu Plasma", "NU0", ".run", {{"NU01", "91500"}, {"NU02", "91500"}});
  rs.ProDataType = ProDataType::HfIsoRatio;
  FormatNuPlasmaData();
  // The converted copies, written today: dated far from the acquisition, whatever today is.
  for (const char* copy : {"ReNU01.run", "ReNU02.run"})
    std::filesystem::last_write_time(tmp / "raw" / copy, file_clock::from_sys(sys_seconds{sys_days{2031y / June / 1}}));
  LoadAnalyses();
  sheet::Sheet& info = sheetNamed("Information");
  namespace ac = frame::analysis_columns;
  for (int a : {1, 2})
    EXPECT_NEAR(info.value(frame::analysisRow(a), ac::kAcquired).number(), serial(2025y / March / 12, 9, a, 0), 1e-9);
  EXPECT_TRUE(frame::runNotes().empty());
  // The run's name takes the year of those dates, not the year its converted "Re" copies were written.
  ASSERT_GE(rs.RunName.size(), 4u);
  EXPECT_EQ(rs.RunName.substr(0, 4), "2025");
}

}  // namespace
}  // namespace peltrix::import
