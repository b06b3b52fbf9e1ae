#include "import/acquisition_time.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <regex>

#include "common/thresholds.h"

namespace peltrix::import {
namespace {

// The years a stamp may name: a version number such as "2.10.4345" is no date.
constexpr int kFirstYear = static_cast<int>(thresholds::kEarliestYear.value),
              kLastYear = static_cast<int>(thresholds::kLatestYear.value);
constexpr int kSecondsPerDay = 86400;

bool yearFits(int y) { return y >= kFirstYear && y <= kLastYear; }

// A clock time of the line ("10:10:22", "9:00 AM", "09:00:00.5 PM"): seconds since midnight.
std::optional<int> clockTime(const std::string& line) {
  static const std::regex time(R"((^|[^\d:])(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?(?!\d|:\d)\s*([AaPp][Mm])?)");
  std::smatch m;
  if (!std::regex_search(line, m, time)) return std::nullopt;
  int hour = std::stoi(m[2]);
  const int minute = std::stoi(m[3]), second = m[4].matched ? std::stoi(m[4]) : 0;
  if (m[5].matched) {
    if (hour < 1 || hour > 12) return std::nullopt;
    const bool pm = std::toupper(static_cast<unsigned char>(m[5].str()[0])) == 'P';
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

int monthNamed(const std::string& name) {
  static const std::array<const char*, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string key;
  for (char c : name.substr(0, 3)) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto it = std::find(months.begin(), months.end(), key);
  return it == months.end() ? 0 : static_cast<int>(it - months.begin()) + 1;
}

// A date of the line, in any of the forms instruments write.
std::optional<AcquisitionStamp> dateOf(const std::string& line) {
  static const std::regex iso(R"((?:^|\D)(\d{4})-(\d{1,2})-(\d{1,2})(?!\d))");
  static const std::regex dots(R"((?:^|[^\d.])(\d{1,2})\.(\d{1,2})\.(\d{4})(?![\d.]))");
  static const std::regex slashes(R"((?:^|[^\d/])(\d{1,2})/(\d{1,2})/(\d{4})(?![\d/]))");
  // The year first between slashes ("2025/3/12", as a Chinese Windows locale writes it) is always year, month, day.
  static const std::regex yearSlashes(R"((?:^|[^\d/])(\d{4})/(\d{1,2})/(\d{1,2})(?![\d/]))");
  static const std::regex monthFirst(R"(\b([A-Za-z]{3,9})\.?\s+(\d{1,2}),?\s*(\d{4})(?!\d))");
  static const std::regex dayFirst(R"((?:^|\D)(\d{1,2})\s+([A-Za-z]{3,9})\.?,?\s*(\d{4})(?!\d))");
  // The C library's form, the clock time between day and year: "Wed Mar 12 09:01:40 2025".
  static const std::regex clockBetween(R"(\b([A-Za-z]{3,9})\s+(\d{1,2})\s+\d{1,2}:\d{2}(?::\d{2})?\s+(\d{4})(?!\d))");
  std::smatch m;
  const auto stamp = [](int y, int first, int second, DateOrder order) -> std::optional<AcquisitionStamp> {
    if (!yearFits(y)) return std::nullopt;
    return AcquisitionStamp{y, first, second, order, 0};
  };
  if (std::regex_search(line, m, iso))
    return stamp(std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[2]), DateOrder::Fixed);
  if (std::regex_search(line, m, dots))
    return stamp(std::stoi(m[3]), std::stoi(m[1]), std::stoi(m[2]), DateOrder::Fixed);
  if (std::regex_search(line, m, yearSlashes))
    return stamp(std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[2]), DateOrder::Fixed);
  if (std::regex_search(line, m, slashes)) {
    const int a = std::stoi(m[1]), b = std::stoi(m[2]);
    const DateOrder order = a > 12 ? DateOrder::DayFirst : b > 12 ? DateOrder::MonthFirst : DateOrder::Either;
    return stamp(std::stoi(m[3]), a, b, order);
  }
  if (std::regex_search(line, m, monthFirst) && monthNamed(m[1]) > 0)
    return stamp(std::stoi(m[3]), std::stoi(m[2]), monthNamed(m[1]), DateOrder::Fixed);
  if (std::regex_search(line, m, dayFirst) && monthNamed(m[2]) > 0)
    return stamp(std::stoi(m[3]), std::stoi(m[1]), monthNamed(m[2]), DateOrder::Fixed);
  if (std::regex_search(line, m, clockBetween) && monthNamed(m[1]) > 0)
    return stamp(std::stoi(m[3]), std::stoi(m[2]), monthNamed(m[1]), DateOrder::Fixed);
  return std::nullopt;
}

// The day of a civil date counted from 1970-01-01, and the year of such a day (the
// proleptic Gregorian calendar, as the spreadsheet's serial dates count it).
long long daysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}.time_since_epoch().count();
}

int civilYear(long long days) {
  using namespace std::chrono;
  return static_cast<int>(year_month_day{sys_days{std::chrono::days{days}}}.year());
}

bool validDate(int y, int m, int d) {
  using namespace std::chrono;
  return m >= 1 && d >= 1 && (year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}).ok();
}

// The stamp's date-time with a batch's order of day and month; none where it names no date so.
std::optional<double> dateTime(const AcquisitionStamp& s, DateOrder batchOrder) {
  const bool monthFirst =
      s.order == DateOrder::MonthFirst || (s.order == DateOrder::Either && batchOrder == DateOrder::MonthFirst);
  const int day = monthFirst ? s.second : s.first, month = monthFirst ? s.first : s.second;
  if (!validDate(s.year, month, day)) return std::nullopt;
  // Day 0 of the spreadsheets' dates is 1899-12-30.
  const long long days = daysFromCivil(s.year, month, day) - daysFromCivil(1899, 12, 30);
  return static_cast<double>(days) + static_cast<double>(s.secondsOfDay) / kSecondsPerDay;
}

// The span of a batch's times in one order of day and month (days), and how
// far its first time lies from `near`; none where a date between slashes
// reads as no date in that order, or is written in the other.
struct BatchSpan {
  double days = 0, away = 0;
};
std::optional<BatchSpan> batchSpan(const std::vector<std::optional<AcquisitionStamp>>& stamps, DateOrder order,
                                   std::optional<double> near) {
  bool any = false;
  double first = 0, last = 0, start = 0;
  for (const auto& s : stamps) {
    if (!s) continue;
    const std::optional<double> t = dateTime(*s, order);
    if (s->order != DateOrder::Fixed && (!t || (s->order != DateOrder::Either && s->order != order)))
      return std::nullopt;
    if (!t) continue;
    if (!any) start = *t;
    first = any ? std::min(first, *t) : *t;
    last = any ? std::max(last, *t) : *t;
    any = true;
  }
  return BatchSpan{last - first, near ? std::fabs(start - *near) : 0};
}

// An instrument prints or writes an export as its analysis ends: on the
// acquisition's day, or the next for a batch that runs past midnight.
constexpr double kWrittenWithinDays = thresholds::kWrittenWithinDays.value;

// Whether a date-time lies on the day `written` or shortly before it.
bool writtenShortlyAfter(std::optional<double> t, std::optional<double> written) {
  if (!t || !written) return false;
  const double days = std::floor(*written) - std::floor(*t);
  return days >= 0 && days <= kWrittenWithinDays;
}

// Whether the stamp's date read in `order` lies on the day it was printed or
// shortly before.
bool printedShortlyAfter(const AcquisitionStamp& s, DateOrder order) {
  return writtenShortlyAfter(dateTime(s, order), s.printed);
}

// The order of day and month the printed dates of a batch's ambiguous stamps
// settle: the one order whose date lies on or shortly before each file's
// printed date. None where no file settles it, or files settle both orders.
std::optional<DateOrder> orderThePrintedDatesSettle(const std::vector<std::optional<AcquisitionStamp>>& stamps) {
  std::optional<DateOrder> settled;
  for (const auto& s : stamps) {
    if (!s || s->order != DateOrder::Either || !s->printed) continue;
    const bool dayFirst = printedShortlyAfter(*s, DateOrder::DayFirst),
               monthFirst = printedShortlyAfter(*s, DateOrder::MonthFirst);
    if (dayFirst == monthFirst) continue;
    const DateOrder order = dayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
    if (settled && *settled != order) return std::nullopt;
    settled = order;
  }
  return settled;
}

}  // namespace

std::optional<AcquisitionStamp> acquisitionStamp(const std::vector<std::string>& headerLines) {
  for (std::size_t k = 0; k < headerLines.size(); ++k) {
    const std::optional<int> time = clockTime(headerLines[k]);
    if (!time) continue;
    for (std::size_t j = k + 1; j-- > 0;)
      if (std::optional<AcquisitionStamp> date = dateOf(headerLines[j])) {
        date->secondsOfDay = *time;
        return date;
      }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> printedDateTime(const std::string& line) {
  std::optional<AcquisitionStamp> date = dateOf(line);
  const std::optional<int> time = clockTime(line);
  if (!date || !time || date->order == DateOrder::Either) return std::nullopt;
  date->secondsOfDay = *time;
  // The date's own order holds; the batch's is not asked.
  return dateTime(*date, DateOrder::DayFirst);
}

BatchTimes batchAcquisitionTimes(const std::vector<std::optional<AcquisitionStamp>>& stamps,
                                 const BatchDateHints& hints) {
  BatchTimes out;
  out.times.resize(stamps.size());
  // The orders of day and month that every stamp fits, and the span each gives.
  const std::optional<BatchSpan> dayFirst = batchSpan(stamps, DateOrder::DayFirst, hints.near),
                                 monthFirst = batchSpan(stamps, DateOrder::MonthFirst, hints.near);
  if (!dayFirst && !monthFirst) return out;
  const auto either = std::find_if(stamps.begin(), stamps.end(),
                                   [](const auto& s) { return s && s->order == DateOrder::Either; });
  const auto firstTime = [&](DateOrder order) -> std::optional<double> {
    for (const auto& s : stamps)
      if (s)
        if (const std::optional<double> t = dateTime(*s, order)) return t;
    return std::nullopt;
  };
  const auto chosen = [&]() -> DateOrder {
    // A date that reads one way only (a day above 12), or none that needs an order.
    if (!dayFirst || !monthFirst) return dayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
    if (either == stamps.end()) return DateOrder::DayFirst;
    if (const std::optional<DateOrder> printed = orderThePrintedDatesSettle(stamps)) return *printed;
    if (hints.makeOrder == DateOrder::DayFirst || hints.makeOrder == DateOrder::MonthFirst) return hints.makeOrder;
    constexpr double kSecond = 1.0 / kSecondsPerDay;
    if (std::fabs(dayFirst->days - monthFirst->days) > kSecond)
      return dayFirst->days < monthFirst->days ? DateOrder::DayFirst : DateOrder::MonthFirst;
    const bool writtenDayFirst = writtenShortlyAfter(firstTime(DateOrder::DayFirst), hints.near),
               writtenMonthFirst = writtenShortlyAfter(firstTime(DateOrder::MonthFirst), hints.near);
    if (writtenDayFirst != writtenMonthFirst) return writtenDayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
    // Nothing tells: the order nearer the files' time, else day first, said as unsettled.
    out.unsettled = **either;
    return monthFirst->away < dayFirst->away ? DateOrder::MonthFirst : DateOrder::DayFirst;
  }();
  out.order = either == stamps.end() && dayFirst && monthFirst ? DateOrder::Fixed : chosen;
  for (std::size_t k = 0; k < stamps.size(); ++k)
    if (stamps[k]) out.times[k] = dateTime(*stamps[k], chosen);
  return out;
}

std::vector<std::optional<double>> acquisitionTimes(const std::vector<std::optional<AcquisitionStamp>>& stamps,
                                                    std::optional<double> near) {
  return batchAcquisitionTimes(stamps, {DateOrder::Either, near}).times;
}

std::optional<int> batchYear(const std::vector<std::optional<double>>& times) {
  std::vector<double> known;
  for (const std::optional<double>& t : times)
    if (t) known.push_back(*t);
  if (known.empty()) return std::nullopt;
  // The lower median: a batch of two takes its first date.
  const auto median = known.begin() + static_cast<std::ptrdiff_t>((known.size() - 1) / 2);
  std::nth_element(known.begin(), median, known.end());
  return civilYear(static_cast<long long>(std::floor(*median)) + daysFromCivil(1899, 12, 30));
}

std::string unsettledDateOrderNote(const AcquisitionStamp& date, DateOrder taken) {
  static const std::array<const char*, 12> months = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
  const auto named = [&](int day, int month) {
    return std::to_string(day) + " " + months[static_cast<std::size_t>(month - 1)] + " " + std::to_string(date.year);
  };
  const std::string dayFirst = named(date.first, date.second), monthFirst = named(date.second, date.first);
  const bool tookDayFirst = taken != DateOrder::MonthFirst;
  return "The acquisition dates of the raw files read as day/month and as month/day alike (" +
         std::to_string(date.first) + "/" + std::to_string(date.second) + "/" + std::to_string(date.year) + ": " +
         dayFirst + " or " + monthFirst +
         "), and nothing of the batch tells which (no day above 12, no printed date, the make's order not known, "
         "the files written on neither day): they were taken as " +
         (tookDayFirst ? dayFirst + " (day first)" : monthFirst + " (month first)") +
         " in the column \"Acquired\" of \"Information\"; the times of day hold either way.";
}

std::optional<double> modificationDateTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return dateTime({tm.tm_year + 1900, tm.tm_mday, tm.tm_mon + 1, DateOrder::Fixed,
                   tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec},
                  DateOrder::DayFirst);
}

}  // namespace peltrix::import
