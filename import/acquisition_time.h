// The acquisition time an instrument writes into the header of each raw file
// ("Acquired      : 17/05/2016 10:10:22" of Agilent MassHunter, "Started,12.03.2025
// 09:00:00" of Qtegra, the dated line of a FIN2 file, "Analysis date:" and
// "Analysis time:" of a Neptune, the date and time line of a Nu Plasma), as a
// spreadsheet date-time: the drift correction runs along it where every analysis
// of the batch carries one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace peltrix::import {

// How a date names its day and month: fixed by its form (ISO "2016-05-17",
// the year first between slashes "2016/5/17", "17.05.2016", "May 17, 2016"), or two numbers between slashes whose order the
// batch tells ("17/05/2016" is day first, "5/17/2016" month first; "3/12/2025"
// may be either).
enum class DateOrder : unsigned char { Fixed, DayFirst, MonthFirst, Either };

// One file's stamp as written: the year, the first and second number of the
// date (day and month, in the order `order` says; Fixed: day and month), and
// the seconds since midnight.
struct AcquisitionStamp {
  int year = 0, first = 0, second = 0;
  DateOrder order = DateOrder::Fixed;
  int secondsOfDay = 0;
  // When the file was printed (a spreadsheet date-time), where a line of it
  // fixes its own day and month: Agilent's closing "Printed:Wed Mar 12
  // 09:01:40 2025" or "Printed:2026-03-12 15:37:53".
  std::optional<double> printed;
  bool operator==(const AcquisitionStamp&) const = default;
};

// The stamp of a raw file's header lines (the lines above its channel labels):
// the first line that holds a clock time ("10:10:22", "9:00:00 AM"), with the
// date on that line or on the nearest line above it that holds one. None where
// no line holds both.
std::optional<AcquisitionStamp> acquisitionStamp(const std::vector<std::string>& headerLines);

// The date-time of a line whose date fixes its own day and month (a month
// named, the year first, dots, a number beyond 12 between slashes) and that
// holds a clock time; none else ("Printed: 3/12/2025 9:01:40 AM").
std::optional<double> printedDateTime(const std::string& line);

// What settles the order of day and month of a batch whose dates between
// slashes read either way: the make's own order (DayFirst or MonthFirst where
// its exports always write it so, Either where it is not known), and `near`,
// the time the files were written.
struct BatchDateHints {
  DateOrder makeOrder = DateOrder::Either;
  std::optional<double> near;
};

// The times of a batch's stamps as spreadsheet date-times (days since
// 1899-12-30, the time of day the fraction), each in place (none where an
// analysis has none). Dates written with slashes take one order for the
// whole batch: the one every such date fits (a day above 12 anywhere settles
// it); where both fit, the one their printed dates settle (a date that lies on
// its file's printed day or the day before in one order only, and no file that
// says the other); else the make's own order; else the one that gives the
// batch the shorter span (a session lasts hours, not months); else the one
// that puts the batch's first time on the day the files were written or the
// day before (`near`). Where none of these tells (every date one day that reads
// either way: "3/12/2025", and the files written on neither day), the order
// stays unsettled: the one that puts the first time nearer the files' time is
// taken, else day first, and `unsettled` holds a date as written.
struct BatchTimes {
  std::vector<std::optional<double>> times;
  DateOrder order = DateOrder::Fixed;  // the order taken (Fixed: no date of the batch needed one)
  std::optional<AcquisitionStamp> unsettled;
};
BatchTimes batchAcquisitionTimes(const std::vector<std::optional<AcquisitionStamp>>& stamps,
                                 const BatchDateHints& hints = {});
// The times alone (a make of no known order).
std::vector<std::optional<double>> acquisitionTimes(const std::vector<std::optional<AcquisitionStamp>>& stamps,
                                                    std::optional<double> near = std::nullopt);

// The year a batch was acquired in: that of the median of its times (one file
// with a wrong date, a year ahead or an empty clock's, does not move it);
// none where no analysis has a time.
std::optional<int> batchYear(const std::vector<std::optional<double>>& times);

// The note of a batch whose order of day and month stays unsettled: the date
// as written, the two readings of it and the one taken.
std::string unsettledDateOrderNote(const AcquisitionStamp& date, DateOrder taken);

// A file's modification time (local time) as a spreadsheet date-time; none
// where it cannot be read.
std::optional<double> modificationDateTime(const std::filesystem::path& file);

// The number format the "Acquired" column shows its times in.
inline constexpr const char* kAcquiredFormat = "yyyy-mm-dd hh:mm:ss";

}  // namespace peltrix::import
