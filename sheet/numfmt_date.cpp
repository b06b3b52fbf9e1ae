// Date and time sections of number-format codes: a serial (days, the time of
// day as the fraction) shown through "yyyy-mm-dd hh:mm:ss" and its kin.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "sheet/numfmt_detail.h"

namespace peltrix::sheet::numfmt_detail {

namespace {

enum class DatePart {
  Literal,
  Year,
  Month,
  MonthOrMinute,  // m or mm before the neighbours decide
  Minute,
  Day,
  Hour,
  Second,
  ElapsedHours,
  ElapsedMinutes,
  ElapsedSeconds,
  AmPm,
};

struct DatePiece {
  DatePart part = DatePart::Literal;
  int width = 0;          // letters of the code ("yyyy": 4); elapsed: the digits at least ("[hh]": 2)
  int decimals = 0;       // seconds: the digits of their fraction ("ss.00": 2)
  std::string text;       // a literal's text; AmPm: the morning's marker as written
  std::string afternoon;  // AmPm: the afternoon's marker as written
};

struct DateCode {
  std::vector<DatePiece> pieces;
  bool digitPlaceholders = false;  // "0", "#" or "?" other than a fraction of seconds
};

// The code shows at most milliseconds.
constexpr int kMaxSecondDecimals = 3;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr int kNoon = 12;
// 31 December 9999, the last day either date system shows; the 1904 system
// counts 1462 days fewer (four years and a day) to it.
constexpr std::int64_t kLastSerial1900 = 2958465;
constexpr std::int64_t kDays1900To1904 = 1462;
// The serial of the 29 February 1900 the 1900 system counts.
constexpr std::int64_t kLeapDay1900 = 60;

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
// Short names: the first three letters ("Mar", "Wed").
constexpr std::size_t kShortName = 3;

void addLiteral(DateCode& code, std::string_view text) {
  if (!code.pieces.empty() && code.pieces.back().part == DatePart::Literal) code.pieces.back().text += text;
  else code.pieces.push_back({DatePart::Literal, 0, 0, std::string(text), {}});
}

// The zeros of a fraction of seconds right after `i` (".00"), at most three;
// advances i past them.
int secondDecimals(std::string_view s, std::size_t& i) {
  if (i + 1 >= s.size() || s[i] != '.' || s[i + 1] != '0') return 0;
  int n = 0;
  std::size_t j = i + 1;
  while (j < s.size() && s[j] == '0' && n < kMaxSecondDecimals) ++j, ++n;
  i = j;
  return n;
}

// An elapsed count in brackets ("[h]", "[mm]", "[ss]"); false for another
// bracket (a locale, a colour, a condition).
bool elapsedPiece(std::string_view inner, DatePiece& piece) {
  if (inner.empty()) return false;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
  for (char c : inner)
    if (std::tolower(static_cast<unsigned char>(c)) != letter) return false;
  switch (letter) {
    case 'h': piece.part = DatePart::ElapsedHours; break;
    case 'm': piece.part = DatePart::ElapsedMinutes; break;
    case 's': piece.part = DatePart::ElapsedSeconds; break;
    default: return false;
  }
  piece.width = static_cast<int>(inner.size());
  return true;
}

// A run of one code letter ("yyyy", "mm", "d", "hh", "ss").
DatePiece letterPiece(char letter, int width) {
  switch (letter) {
    case 'y': return {DatePart::Year, width, 0, {}, {}};
    case 'm': return {width <= 2 ? DatePart::MonthOrMinute : DatePart::Month, width, 0, {}, {}};
    case 'd': return {DatePart::Day, width, 0, {}, {}};
    case 'h': return {DatePart::Hour, width, 0, {}, {}};
    default: return {DatePart::Second, width, 0, {}, {}};
  }
}

bool isCodeLetter(char lower) {
  return lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's';
}

bool isClockPart(DatePart p) { return p != DatePart::Literal && p != DatePart::AmPm; }

// m and mm are minutes right after an hour or right before a second (literals
// between them aside), months elsewhere.
void settleMinutes(std::vector<DatePiece>& pieces) {
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].part != DatePart::MonthOrMinute) continue;
    DatePart before = DatePart::Literal, after = DatePart::Literal;
    for (std::size_t j = k; j-- > 0;)
      if (isClockPart(pieces[j].part)) { before = pieces[j].part; break; }
    for (std::size_t j = k + 1; j < pieces.size(); ++j)
      if (isClockPart(pieces[j].part)) { after = pieces[j].part; break; }
    const bool minute = before == DatePart::Hour || before == DatePart::ElapsedHours || after == DatePart::Second ||
                        after == DatePart::ElapsedSeconds;
    pieces[k].part = minute ? DatePart::Minute : DatePart::Month;
  }
}

DateCode parseDateCode(std::string_view s) {
  DateCode code;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      std::size_t j = s.find('"', i + 1);
      if (j == std::string_view::npos) j = s.size();
      addLiteral(code, s.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < s.size()) {
      ++i;
      std::string t;
      copyChar(s, i, t);
      if (c == '\\') addLiteral(code, t);
      else if (c == '_') addLiteral(code, " ");  // the width of that character: one blank
      // '*': a fill character, no fill in a displayed text
    } else if (c == '[') {
      std::size_t j = s.find(']', i);
      if (j == std::string_view::npos) j = s.size();
      DatePiece piece;
      const bool elapsed = elapsedPiece(s.substr(i + 1, j - i - 1), piece);
      i = j + 1;  // otherwise a locale, a colour or a condition: nothing shown
      if (elapsed) {
        if (piece.part == DatePart::ElapsedSeconds) piece.decimals = secondDecimals(s, i);
        code.pieces.push_back(piece);
      }
    } else if (startsWithIgnoreCase(s, i, "AM/PM")) {
      code.pieces.push_back({DatePart::AmPm, 0, 0, std::string(s.substr(i, 2)), std::string(s.substr(i + 3, 2))});
      i += 5;
    } else if (startsWithIgnoreCase(s, i, "A/P")) {
      code.pieces.push_back({DatePart::AmPm, 0, 0, std::string(1, s[i]), std::string(1, s[i + 2])});
      i += 3;
    } else if (isCodeLetter(lower)) {
      std::size_t j = i;
      while (j < s.size() && std::tolower(static_cast<unsigned char>(s[j])) == lower) ++j;
      DatePiece piece = letterPiece(lower, static_cast<int>(j - i));
      i = j;
      if (piece.part == DatePart::Second) piece.decimals = secondDecimals(s, i);
      code.pieces.push_back(piece);
    } else {
      if (c == '0' || c == '#' || c == '?') code.digitPlaceholders = true;
      std::string t;
      copyChar(s, i, t);
      addLiteral(code, t);
    }
  }
  settleMinutes(code.pieces);
  return code;
}

// 0 January 1900 (serial 0 of the 1900 system) counts as a Saturday; the
// system's weekdays run on from it through its 29 February 1900.
constexpr int kWeekdayOfSerial0 = 6;
constexpr int kDaysPerWeek = 7;

struct CalendarDay {
  int year = 0;
  unsigned month = 0;    // 1-12
  unsigned day = 0;      // 0 for serial 0 of the 1900 system
  unsigned weekday = 0;  // 0 Sunday ... 6 Saturday
};

CalendarDay calendarDay(std::int64_t days, DateSystem system) {
  using namespace std::chrono;
  if (system == DateSystem::From1904) {
    const sys_days date = sys_days{1904y / January / 1} + std::chrono::days{days};
    const year_month_day ymd{date};
    return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), weekday{date}.c_encoding()};
  }
  const auto weekday1900 = static_cast<unsigned>((days + kWeekdayOfSerial0) % kDaysPerWeek);
  if (days == 0) return {1900, 1, 0, weekday1900};
  if (days == kLeapDay1900) return {1900, 2, 29, weekday1900};
  // Serial 1 is 1 January 1900; after the day that was not, serial 61 is 1 March 1900.
  const sys_days origin = days < kLeapDay1900 ? sys_days{1899y / December / 31} : sys_days{1899y / December / 30};
  const year_month_day ymd{origin + std::chrono::days{days}};
  return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), weekday1900};
}

std::int64_t lastSerial(DateSystem system) {
  return system == DateSystem::From1900 ? kLastSerial1900 : kLastSerial1900 - kDays1900To1904;
}

std::string padded(std::int64_t n, int width) {
  std::string t = std::to_string(n);
  if (static_cast<int>(t.size()) < width) t.insert(0, static_cast<std::size_t>(width - static_cast<int>(t.size())), '0');
  return t;
}

std::string_view shortName(std::string_view name) { return name.substr(0, kShortName); }

// A serial taken apart, rounded to the shown fraction of a second.
struct Moment {
  CalendarDay date;
  std::int64_t seconds = 0;  // since the serial's origin
  std::string fraction;      // the digits of the fraction of the second, as many as the code shows at most
  bool twelveHour = false;   // the code shows AM/PM or A/P
};

std::string renderPiece(const DatePiece& p, const Moment& t) {
  const std::int64_t ofDay = t.seconds % kSecondsPerDay;
  const std::int64_t hour = ofDay / kSecondsPerHour;
  const std::int64_t minute = ofDay % kSecondsPerHour / kSecondsPerMinute;
  const std::int64_t second = ofDay % kSecondsPerMinute;
  const auto withFraction = [&](std::string whole) {
    return p.decimals == 0 ? whole : whole + "." + t.fraction.substr(0, static_cast<std::size_t>(p.decimals));
  };
  const std::string_view month = kMonthNames[t.date.month - 1];
  const std::string_view day = kDayNames[t.date.weekday];
  switch (p.part) {
    case DatePart::Literal: return p.text;
    case DatePart::Year: return p.width <= 2 ? padded(t.date.year % 100, 2) : std::to_string(t.date.year);
    case DatePart::Month:
      if (p.width <= 2) return padded(t.date.month, p.width);
      return std::string(p.width == 3 ? shortName(month) : p.width == 4 ? month : month.substr(0, 1));
    case DatePart::Day:
      if (p.width <= 2) return padded(t.date.day, p.width);
      return std::string(p.width == 3 ? shortName(day) : day);
    case DatePart::Hour: {
      const std::int64_t shown = !t.twelveHour ? hour : hour % kNoon == 0 ? kNoon : hour % kNoon;
      return padded(shown, std::min(p.width, 2));
    }
    case DatePart::MonthOrMinute:  // settled before: minutes
    case DatePart::Minute: return padded(minute, p.width);
    case DatePart::Second: return withFraction(padded(second, std::min(p.width, 2)));
    case DatePart::ElapsedHours: return padded(t.seconds / kSecondsPerHour, p.width);
    case DatePart::ElapsedMinutes: return padded(t.seconds / kSecondsPerMinute, p.width);
    case DatePart::ElapsedSeconds: return withFraction(padded(t.seconds, p.width));
    case DatePart::AmPm: return hour < kNoon ? p.text : p.afternoon;
  }
  return {};
}

}  // namespace

std::optional<std::string> formatDateTime(double x, std::string_view section, DateSystem system) {
  // Without a letter of a date or time code no section shows one: the number codes pass at once.
  if (section.find_first_of("yYmMdDhHsS") == std::string_view::npos) return std::nullopt;
  const DateCode code = parseDateCode(section);
  bool dated = false;
  int decimals = 0;
  Moment t;
  for (const DatePiece& p : code.pieces) {
    dated |= p.part != DatePart::Literal;
    decimals = std::max(decimals, p.decimals);
    t.twelveHour |= p.part == DatePart::AmPm;
  }
  if (!dated || code.digitPlaceholders) return std::nullopt;

  const bool negative = x < 0;
  const std::int64_t last = lastSerial(system);
  if ((negative && system == DateSystem::From1900) || !(std::fabs(x) < static_cast<double>(last + 1)))
    return std::string(kUnshownSerial);
  std::int64_t ticksPerSecond = 1;
  for (int k = 0; k < decimals; ++k) ticksPerSecond *= 10;
  const std::int64_t ticks = std::llround(std::fabs(x) * static_cast<double>(kSecondsPerDay * ticksPerSecond));
  t.seconds = ticks / ticksPerSecond;
  const std::int64_t days = t.seconds / kSecondsPerDay;
  if (days > last) return std::string(kUnshownSerial);
  t.date = calendarDay(days, system);
  t.fraction = decimals == 0 ? std::string() : padded(ticks % ticksPerSecond, decimals);

  std::string out = negative ? "-" : "";
  for (const DatePiece& p : code.pieces) out += renderPiece(p, t);
  return out;
}

}  // namespace peltrix::sheet::numfmt_detail
