// The spreadsheet's variant and its coercions.
#include "sheet/value.h"

#include "sheet/functions/text_util.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace peltrix::sheet {

// A value packs its type tag and payload into one 64-bit word; a text keeps the address of a
// shared TextRep in the low 48 bits.
static_assert(sizeof(Value) == 8, "Value must stay 8 bytes");
static_assert(sizeof(void*) == 8, "a text's address is kept in a value's lower 48 bits");

// ---------------------------------------------------------------------------
// Errors

std::string_view errorText(ErrorCode e) {
  // An ErrorCode outside the listed ones falls back to "#VALUE!".
  switch (e) {
    case ErrorCode::Null: return "#NULL!";
    case ErrorCode::Div0: return "#DIV/0!";
    case ErrorCode::Value: return "#VALUE!";
    case ErrorCode::Ref: return "#REF!";
    case ErrorCode::Name: return "#NAME?";
    case ErrorCode::Num: return "#NUM!";
    case ErrorCode::NA: return "#N/A";
    case ErrorCode::Circular: return "#CIRC!";
  }
  return "#VALUE!";
}

bool parseErrorText(std::string_view text, ErrorCode& out) {
  // Circular is not in this list, so "#CIRC!" never reads back as an error. Matching ignores case,
  // so "#n/a" gives NA.
  static constexpr ErrorCode kCodes[] = {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref,
                                         ErrorCode::Name, ErrorCode::Num,  ErrorCode::NA};
  // The '#' test turns most texts away before any comparison.
  if (text.empty() || text[0] != '#') return false;
  for (ErrorCode c : kCodes) {
    if (textEqualsIgnoreCase(text, errorText(c))) {
      out = c;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Text storage: a header followed by the characters (not NUL-terminated).

struct Value::TextRep {
  // This count is shared by every Value holding the text, and it is atomic so that copies can be
  // retained and released on different threads.
  std::atomic<std::uint32_t> refs;
  std::uint32_t size;
  // The characters start right after the header, in the same allocation.
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
};

// The header and characters take one allocation. An empty text sets only the tag and no address,
// so text() of it is an empty view.
Value::Value(std::string_view s) : bits_(tagOf(Type::Text)) {
  if (s.empty()) return;  // "" needs no storage
  void* mem = ::operator new(sizeof(TextRep) + s.size());
  auto* rep = new (mem) TextRep;
  rep->refs.store(1, std::memory_order_relaxed);
  rep->size = static_cast<std::uint32_t>(s.size());
  std::memcpy(rep->data(), s.data(), s.size());
  const auto address = reinterpret_cast<std::uintptr_t>(rep);
  // An address beyond the payload bits cannot sit beside the tag, so the allocation is undone and
  // reported as std::bad_alloc.
  if ((address & ~kPayloadMask) != 0) {  // (user-space addresses take at most 48 bits on x86-64 and AArch64)
    rep->~TextRep();
    ::operator delete(mem);
    throw std::bad_alloc();
  }
  bits_ |= address;
}

void Value::retain() const noexcept {
  // Adding with relaxed order is enough because the caller already holds a reference, so the text
  // cannot be freed meanwhile.
  if (TextRep* rep = textRep()) rep->refs.fetch_add(1, std::memory_order_relaxed);
}

void Value::release() noexcept {
  if (TextRep* rep = textRep()) {
    // fetch_sub returns the old count, so 1 means this was the last reference. acq_rel lets this
    // release see every write the other holders made before the text is destroyed.
    if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      rep->~TextRep();
      ::operator delete(static_cast<void*>(rep));
    }
  }
  // The value is left empty whatever it held.
  bits_ = kEmpty;
}

std::string_view Value::text() const noexcept {
  const TextRep* rep = textRep();
  if (!rep) return {};
  return {rep->data(), rep->size};
}

// Values of different types are never equal here, so the number 1 and the text "1" differ. Numbers
// compare exactly, unlike compareValues, and texts compare byte by byte, with case.
bool Value::operator==(const Value& o) const noexcept {
  const Type t = type();
  if (t != o.type()) return false;
  switch (t) {
    case Type::Empty: return true;
    case Type::Number: return number() == o.number();
    case Type::Text: return text() == o.text();
    case Type::Boolean: return boolean() == o.boolean();
    case Type::Error: return error() == o.error();
  }
  return false;
}

// ---------------------------------------------------------------------------
// Numbers <-> text

namespace {

// A decimal's digits as one whole number and its power of ten, gathered as its shape is
// checked: where both are exact in a double (the digits at most 2^53, the power within
// 10^±22) their product or quotient is one correctly rounded operation, the double the text
// names (the fast path of every correct reader of decimals); the standard reader reads the
// others.
struct ExactDecimal {
  // Every integer up to 2^53 is exact in a double.
  static constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
  // 10^22 is the largest power of ten a double holds exactly.
  static constexpr int kMostPower = 22;
  // Exponents of more than four digits are left to from_chars.
  static constexpr std::size_t kMostExponentDigits = 4;
  std::uint64_t digits = 0;
  int power = 0;
  bool exact = true;

  void digit(char c) {
    if (!exact) return;
    // digits is at most 2^53 before each multiply, so digits * 10 + 9 stays within 64 bits. Once
    // it passes 2^53, exact goes false, later digits are ignored and the standard reader takes
    // over.
    digits = digits * 10 + std::uint64_t(c - '0');
    exact = digits <= kExact;
  }
  bool value(double& out) const {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!exact || power < -kMostPower || power > kMostPower) return false;
    // Worked example: "12.5" gathers digits 125 and power -1, giving 125 / 10 = 12.5, and "3e2"
    // gives 3 * 100.
    out = power < 0 ? double(digits) / kPowers[-power] : double(digits) * kPowers[power];
    return true;
  }
};

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// This accepts digits [. digits] [e [sign] digits] with optional blanks, one sign and a trailing
// "%". Thousands separators and words such as "inf" fail the shape check.
bool parseNumber(std::string_view t, double& out) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
  bool percent = false;
  // The percent sign may follow spaces, so "12 %" reads as 0.12.
  if (e > b && t[e - 1] == '%') {
    percent = true;
    --e;
    while (e > b && t[e - 1] == ' ') --e;
  }
  bool neg = false;
  // Only one sign is taken; a second one fails the shape check below.
  if (b < e && (t[b] == '+' || t[b] == '-')) {
    neg = t[b] == '-';
    ++b;
  }
  if (b >= e) return false;
  // Validate the shape: digits [. digits] [e [sign] digits]; at least one mantissa digit.
  ExactDecimal x;
  std::size_t i = b, mantDigits = 0;
  for (; i < e && isDecimalDigit(t[i]); ++i, ++mantDigits) x.digit(t[i]);
  if (i < e && t[i] == '.') {
    for (++i; i < e && isDecimalDigit(t[i]); ++i, ++mantDigits, --x.power) x.digit(t[i]);
  }
  // A single mantissa digit on either side of the point is enough, so ".5" and "5." both read.
  if (mantDigits == 0) return false;
  if (i < e && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < e && t[i] == '-';
    if (i < e && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    int exponent = 0;
    for (; i < e && isDecimalDigit(t[i]); ++i, ++expDigits)
      if (expDigits < ExactDecimal::kMostExponentDigits) exponent = exponent * 10 + (t[i] - '0');
    if (expDigits == 0) return false;
    x.exact = x.exact && expDigits <= ExactDecimal::kMostExponentDigits;
    // The exponent shifts the power gathered from the decimals: "1.5e3" has digits 15 and power -1
    // + 3 = 2, which gives 1500.
    x.power += negative ? -exponent : exponent;
  }
  // Anything left over, as in "12abc" or "1,000", means the text is not a number.
  if (i != e) return false;
  double v = 0;
  if (!x.value(v)) {
    // from_chars reads from after the sign. A result that is out of range or not finite is
    // refused.
    auto res = std::from_chars(t.data() + b, t.data() + e, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != t.data() + e || !std::isfinite(v)) return false;
  }
  if (neg) v = -v;
  // Percent divides after negation, so "-50%" gives -0.5.
  if (percent) v /= 100;
  // v == 0 holds for -0.0 as well, so "-0" returns +0.0.
  out = v == 0 ? 0.0 : v;  // no negative zero
  return true;
}

// ---------------------------------------------------------------------------
// Text that VALUE and arithmetic read as a number beyond the plain forms

namespace {

// This is a cursor over the text. When a reader below fails, it puts i back where it started, so
// the caller can try another form.
struct TextScan {
  std::string_view t;
  std::size_t i = 0;
  bool done() const { return i >= t.size(); }
  char peek() const { return i < t.size() ? t[i] : '\0'; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  void spaces() {
    while (i < t.size() && t[i] == ' ') ++i;
  }
  // Digits as an integer; the count of digits in n (0: none).
  // Up to maxDigits digits as an integer: their count, or 0 (nothing taken) when there
  // are none or more.
  int digits(long long& v, int maxDigits = 9) {
    const std::size_t b = i;
    int n = 0;
    v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && n < maxDigits) v = v * 10 + (t[i++] - '0'), ++n;
    // A run longer than maxDigits is no match at all: "12345" read with maxDigits 4 returns 0 with
    // i unmoved, instead of taking "1234".
    if (n == maxDigits && i < t.size() && t[i] >= '0' && t[i] <= '9') {
      i = b;
      return 0;
    }
    return n;
  }
};

constexpr const char* kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};

// An English month name or its three-letter abbreviation (any case); 1..12, 0 if none.
int monthName(TextScan& s) {
  // The whole run of letters is taken, so "Mayday" matches nothing. A full name, its first three
  // letters, or "sept" are accepted.
  std::size_t b = s.i;
  while (s.i < s.t.size() && ((s.t[s.i] | 0x20) >= 'a' && (s.t[s.i] | 0x20) <= 'z')) ++s.i;
  std::string w(s.t.substr(b, s.i - b));
  for (char& c : w) c = char(c | 0x20);
  if (w.size() >= 3)
    for (int m = 0; m < 12; ++m) {
      std::string_view full = kMonths[m];
      if (w == full || (w.size() == 3 && full.substr(0, 3) == w) || (w == "sept" && m == 8)) return m + 1;
    }
  s.i = b;
  return 0;
}

bool leapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The serial number of a date in the 1900 date system (1 = 1 January 1900; the system
// counts a 29 February 1900, serial 60); false outside 1900..9999 or an invalid day.
bool dateSerial(long long y, long long m, long long d, double& out) {
  // Two-digit years pivot at 30: 0..29 become 2000..2029 and 30..99 become 1930..1999, so
  // "1/31/24" is in 2024.
  if (y >= 0 && y <= 29) y += 2000;
  else if (y >= 30 && y <= 99) y += 1900;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February 1900 gets 29 days too, the leap day this system counts.
  const int dim = days[m - 1] + ((m == 2 && (leapYear(y) || y == 1900)) ? 1 : 0);
  if (d > dim) return false;
  // Days from 1 March 0000 (proleptic Gregorian), a shift that puts leap days last.
  auto civil = [](long long yy, long long mm, long long dd) {
    yy -= mm <= 2;
    const long long era = yy / 400, yoe = yy - era * 400;
    const long long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  // Before March 1900 the base is 31 December 1899, so 1 January is 1 and 28 February is 59. From
  // March on, the base is 30 December, so 1 March 1900 is 61, which leaves 60 for 29 February.
  if (y == 1900 && m <= 2) {
    out = double(civil(y, m, d) - civil(1899, 12, 31));  // the 1900 leap day counts
    if (m == 2 && d == 29) out = 60;
    return true;
  }
  out = double(civil(y, m, d) - civil(1899, 12, 30));
  return true;
}

// A time of day ("16:48", "16:48:00", "4:48:00.5 PM", "4 PM") as a fraction of a day.
bool timeOfDay(TextScan& s, double& out) {
  const std::size_t b = s.i;
  long long h, mi = 0;
  double sec = 0;
  // Hours take up to four digits. Without AM or PM there is no upper limit, so "25:00" gives
  // 25/24, about 1.0417.
  if (!s.digits(h, 4)) return false;
  bool colon = false;
  if (s.eat(':')) {
    colon = true;
    if (s.digits(mi, 2) == 0 || mi > 59) return s.i = b, false;
    if (s.eat(':')) {
      long long ss;
      if (s.digits(ss, 2) == 0 || ss > 59) return s.i = b, false;
      sec = double(ss);
      if (s.eat('.')) {
        std::size_t f = s.i;
        long long frac;
        int n = s.digits(frac, 9);
        if (n == 0) return s.i = b, false;
        // The fraction is divided by ten to the number of its digits, so ".25" adds 25/100.
        sec += double(frac) / std::pow(10.0, double(s.i - f));
      }
    }
  }
  std::size_t beforeSuffix = s.i;
  s.spaces();
  bool pm = false, ampm = false;
  // AM or PM must be these two letters. The suffix alone makes "4 PM" a time, while a bare "4" is
  // refused at the check below.
  if (s.i + 1 < s.t.size() && ((s.t[s.i] | 0x20) == 'a' || (s.t[s.i] | 0x20) == 'p') && (s.t[s.i + 1] | 0x20) == 'm') {
    ampm = true;
    pm = (s.t[s.i] | 0x20) == 'p';
    s.i += 2;
  } else {
    s.i = beforeSuffix;
  }
  if (!colon && !ampm) return s.i = b, false;
  if (ampm) {
    if (h < 1 || h > 12) return s.i = b, false;
    // 12 % 12 is 0, so 12 AM is hour 0 and 12 PM is hour 12, while 4 PM gives 16.
    h = (h % 12) + (pm ? 12 : 0);
  }
  out = (double(h) * 3600 + double(mi) * 60 + sec) / 86400.0;
  return true;
}

// A date with its year: "2024-01-31", "2024/1/31", "1/31/2024", "1-31-24", "2-Feb-2026",
// "2 February 2026", "Feb 2, 2026", "February 2026", "Feb-26".
bool calendarDate(TextScan& s, double& out) {
  // A leading number is tried first, then a leading month name. Any mismatch restores i and
  // returns false, so parseValueText can try a time or an amount next.
  const std::size_t b = s.i;
  long long a, m, c;
  int na = s.digits(a, 4);
  if (na > 0) {
    char sep = s.peek();
    if (sep == '-' || sep == '/' || sep == ' ') {
      ++s.i;
      if (sep == ' ') s.spaces();
      std::size_t monthAt = s.i;
      int mn = monthName(s);
      if (mn > 0) {  // day month year
        // A number before a month name is the day and may have at most two digits, so "2-Feb-2026"
        // calls dateSerial(2026, 2, 2).
        if (na > 2) return s.i = b, false;
        char sep2 = s.peek();
        if (sep2 == '-' || sep2 == '/' || sep2 == ' ') {
          ++s.i;
          s.spaces();
          int ny = s.digits(c, 4);
          if ((ny == 2 || ny == 4) && dateSerial(c, mn, a, out)) return true;
        }
        return s.i = b, false;
      }
      s.i = monthAt;
      // A space after a number is allowed only before a month name, so "1 2 2024" is not a date.
      if (sep == ' ') return s.i = b, false;
      int nm = s.digits(m, 2);
      if (nm == 0 || !s.eat(sep)) return s.i = b, false;
      int nc = s.digits(c, 4);
      if (nc == 0) return s.i = b, false;
      // A four-digit first number means year-month-day. Otherwise the order is month-day-year with
      // a 2- or 4-digit year, so "1/31/24" calls dateSerial(24, 1, 31).
      if (na == 4) {  // year month day
        if (nc <= 2 && dateSerial(a, m, c, out)) return true;
      } else if (na <= 2 && (nc == 2 || nc == 4)) {  // month day year
        if (dateSerial(c, a, m, out)) return true;
      }
      return s.i = b, false;
    }
    return s.i = b, false;
  }
  int mn = monthName(s);
  if (mn == 0) return false;
  char sep = s.peek();
  if (sep != ' ' && sep != '-' && sep != '/') return s.i = b, false;
  ++s.i;
  s.spaces();
  int n1 = s.digits(a, 4);
  if (n1 == 0) return s.i = b, false;
  std::size_t afterFirst = s.i;
  // A one- or two-digit number after "Month " is tried as the day with a year after it. If no year
  // follows, the number is tried as a year with day 1, so "Feb 26" is 1 February 2026.
  if (n1 <= 2 && sep == ' ') {  // "Feb 2, 2026" / "Feb 2 2026"
    s.eat(',');
    s.spaces();
    int ny = s.digits(c, 4);
    if ((ny == 2 || ny == 4) && dateSerial(c, mn, a, out)) return true;
    s.i = afterFirst;
  }
  if ((n1 == 4 || n1 == 2) && dateSerial(a, mn, 1, out)) return true;  // "February 2026", "Feb-26"
  return s.i = b, false;
}

// A plain amount: digits with optional thousands separators in groups of three,
// decimals, exponent; or a mixed fraction "1 1/2".
bool amount(TextScan& s, double& out) {
  // The digits are rebuilt into `plain` without separators, and parseNumber does the reading, so
  // "1,234.5" becomes "1234.5".
  const std::size_t b = s.i;
  std::string plain;
  long long grp;
  std::size_t d0 = s.i;
  int n = s.digits(grp, 18);
  if (n > 0 && s.peek() == ',') {
    // The first group may have one to three digits and every later group exactly three.
    // "12,345,678" passes, while "1234,567" and "1,23" do not.
    if (n > 3) return s.i = b, false;
    plain.append(s.t.substr(d0, s.i - d0));
    while (s.eat(',')) {
      std::size_t g0 = s.i;
      if (s.digits(grp, 3) != 3 || (s.peek() >= '0' && s.peek() <= '9')) return s.i = b, false;
      plain.append(s.t.substr(g0, 3));
    }
  } else if (n > 0 && s.peek() == ' ') {  // "1 1/2"
    std::size_t save = s.i;
    s.spaces();
    long long num, den;
    // A mixed fraction needs a numerator, "/", a positive denominator, and then the end, a space
    // or ")"; "1 1/2" gives 1.5. Otherwise only the first number is kept, and the space is left
    // for the caller.
    if (s.digits(num, 9) > 0 && s.eat('/') && s.digits(den, 9) > 0 && den > 0 &&
        (s.done() || s.peek() == ' ' || s.peek() == ')')) {
      out = double(grp) + double(num) / double(den);
      return true;
    }
    s.i = save;
    plain.append(s.t.substr(d0, s.i - d0));
  } else {
    plain.append(s.t.substr(d0, s.i - d0));
  }
  std::size_t rest = s.i;
  if (s.eat('.')) {
    long long f;
    s.digits(f, 18);
  }
  if ((s.peek() | 0x20) == 'e' && !plain.empty()) {
    std::size_t e0 = s.i;
    ++s.i;
    if (s.peek() == '+' || s.peek() == '-') ++s.i;
    long long ex;
    // An "e" with no exponent digits after it is put back and not taken.
    if (s.digits(ex, 4) == 0) s.i = e0;
  }
  plain.append(s.t.substr(rest, s.i - rest));
  // If parseNumber fails, i goes back to where the amount began.
  return parseNumber(plain, out) || (s.i = b, false);
}

}  // namespace

// The plain form is tried first. Then, after trimming spaces, the readers try in order: a date
// optionally followed by a time, a time alone, and an amount with sign, "$", parentheses and "%".
bool parseValueText(std::string_view text, double& out) {
  if (parseNumber(text, out)) return true;  // the common forms
  TextScan s{text};
  s.spaces();
  std::size_t e = text.size();
  while (e > s.i && text[e - 1] == ' ') --e;
  s.t = text.substr(0, e);
  const std::size_t start = s.i;
  // Dates and times.
  double date = 0, time = 0;
  if (calendarDate(s, date)) {
    if (s.done()) return out = date, true;
    s.spaces();
    // A date followed by anything other than a time is refused outright, so "2024-01-31 x" is no
    // number.
    if (timeOfDay(s, time) && s.done()) return out = date + time, true;
    return false;
  }
  s.i = start;
  if (timeOfDay(s, time) && s.done()) return out = time, true;
  s.i = start;
  // Amounts: sign, currency, parentheses, thousands separators, fractions, percent.
  bool neg = false, paren = false;
  // A sign may stand before or after "$", so "-$5", "$-5" and "($5)" all give -5. A sign inside
  // parentheses, as in "(-5)", is refused.
  if (s.eat('(')) paren = true;
  if (s.peek() == '-' || s.peek() == '+') neg = s.t[s.i++] == '-';
  s.eat('$');
  if (!neg && (s.peek() == '-' || s.peek() == '+')) neg = s.t[s.i++] == '-';
  double v;
  if (!amount(s, v)) return false;
  s.spaces();
  bool percent = s.eat('%');
  if (paren) {
    s.spaces();
    if (!s.eat(')') || neg) return false;
    neg = true;
  }
  if (!s.done()) return false;
  if (percent) v /= 100;
  if (!std::isfinite(v)) return false;
  // A zero result stays +0, so "(0)" gives 0, not -0.
  out = neg && v != 0 ? -v : v;
  return true;
}

std::string formatGeneralNumber(double d) {
  if (!std::isfinite(d)) return "#NUM!";
  if (d == 0) return "0";
  // Fast path: integers that print without exponent.
  if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    return std::string(buf, r.ptr);
  }
  // 15 significant digits; exponent form when the decimal exponent is below -4
  // or at least 15, trailing zeros dropped (the %g rules), exponent with two
  // or more digits and an explicit sign ("1E+15", "1.234E-06").
  char buf[40];
  // %.15g rounds to 15 significant digits, so 0.1 + 0.2 prints "0.3". At 1e15, "1e+15" is
  // rewritten below as "1E+15".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s(buf);
  auto epos = s.find('e');
  if (epos == std::string::npos) return s;
  std::string mant = s.substr(0, epos);
  std::string_view ex(s.c_str() + epos + 1);
  char sign = '+';
  if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
    sign = ex[0];
    ex.remove_prefix(1);
  }
  while (ex.size() > 2 && ex[0] == '0') ex.remove_prefix(1);
  std::string out = mant;
  out += 'E';
  out += sign;
  if (ex.size() < 2) out += '0';
  out += ex;
  return out;
}

// Text goes through parseValueText, so "$1,000" or "1/31/2024" counts as a number. An empty text
// is #VALUE!, while an empty value is 0, and an error passes its own code on.
bool toNumber(const Value& v, double& out, ErrorCode& err) {
  switch (v.type()) {
    case Value::Type::Number: out = v.number(); return true;
    case Value::Type::Empty: out = 0; return true;
    case Value::Type::Boolean: out = v.boolean() ? 1 : 0; return true;
    case Value::Type::Error: err = v.error(); return false;
    case Value::Type::Text:
      if (parseValueText(v.text(), out)) return true;
      err = ErrorCode::Value;
      return false;
  }
  err = ErrorCode::Value;
  return false;
}

// Numbers go through formatGeneralNumber, so NaN or an infinity becomes "#NUM!".
std::string toText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return formatGeneralNumber(v.number());
    case Value::Type::Text: return std::string(v.text());
    case Value::Type::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case Value::Type::Empty: return {};
    case Value::Type::Error: return std::string(errorText(v.error()));
  }
  return {};
}

// Only "TRUE" and "FALSE" in any case read as booleans. The text "1" is #VALUE!, while the number
// 1 is true.
bool toBoolean(const Value& v, bool& out, ErrorCode& err) {
  switch (v.type()) {
    case Value::Type::Number: out = v.number() != 0; return true;
    case Value::Type::Boolean: out = v.boolean(); return true;
    case Value::Type::Empty: out = false; return true;
    case Value::Type::Error: err = v.error(); return false;
    case Value::Type::Text:
      if (textEqualsIgnoreCase(v.text(), "TRUE")) { out = true; return true; }
      if (textEqualsIgnoreCase(v.text(), "FALSE")) { out = false; return true; }
      err = ErrorCode::Value;
      return false;
  }
  err = ErrorCode::Value;
  return false;
}

// ---------------------------------------------------------------------------
// Case-insensitive text

namespace {

using textutil::nextCodePoint;
inline char32_t fold(char32_t c) { return textutil::foldLower(c); }

inline unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

int textCompareIgnoreCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    char32_t fa, fb;
    // When both bytes are ASCII they fold directly and each side moves one byte; otherwise one
    // code point is decoded from each side and folded.
    if ((ca | cb) < 0x80) {
      fa = foldAscii(ca);
      fb = foldAscii(cb);
      ++i, ++j;
    } else {
      fa = fold(nextCodePoint(a, i));
      fb = fold(nextCodePoint(b, j));
    }
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first, so "ab" < "abc".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool textEqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Folding keeps the UTF-8 length of every folded character, so a length
  // difference decides early.
  if (a.size() != b.size()) return false;
  return textCompareIgnoreCase(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Comparison operators

namespace {
// Across types, numbers sort before texts, texts before booleans, and booleans before errors.
// Empty is handled before compareValues reaches the rank comparison.
inline int typeRank(Value::Type t) {
  switch (t) {
    case Value::Type::Number: return 0;
    case Value::Type::Text: return 1;
    case Value::Type::Boolean: return 2;
    case Value::Type::Error: return 3;
    case Value::Type::Empty: return -1;
  }
  return 3;
}
}  // namespace

// The result is always -1, 0 or 1.
int compareValues(const Value& a, const Value& b) {
  Value::Type ta = a.type(), tb = b.type();
  if (ta == Value::Type::Empty && tb == Value::Type::Empty) return 0;
  // Empty takes the neutral value of the other side's type.
  if (ta == Value::Type::Empty) {
    switch (tb) {
      case Value::Type::Number: return 0 < b.number() ? -1 : (0 > b.number() ? 1 : 0);
      case Value::Type::Text: return b.text().empty() ? 0 : -1;
      case Value::Type::Boolean: return b.boolean() ? -1 : 0;
      default: return -1;
    }
  }
  // For an empty right side, the operands are swapped and the result negated, so both orders
  // agree.
  if (tb == Value::Type::Empty) return -compareValues(b, a);
  if (ta != tb) return typeRank(ta) < typeRank(tb) ? -1 : 1;
  switch (ta) {
    case Value::Type::Number: {
      // The spreadsheet compares numbers as it shows them, to 15 significant
      // digits: 0.1+0.2 equals 0.3.
      const double x = a.number(), y = b.number();
      if (x == y) return 0;
      const double scale = std::max(std::fabs(x), std::fabs(y));
      // The tolerance is 1e-15 of the larger magnitude. 0.1 + 0.2 and 0.3 differ by about 5.6e-17,
      // under 3e-16, so they are equal.
      if (std::fabs(x - y) <= scale * 1e-15) return 0;
      return x < y ? -1 : 1;
    }
    case Value::Type::Text: {
      int c = textCompareIgnoreCase(a.text(), b.text());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::Boolean: return a.boolean() == b.boolean() ? 0 : (a.boolean() ? 1 : -1);
    case Value::Type::Error:
      // Errors order by their ErrorCode value.
      return a.error() == b.error() ? 0 : (a.error() < b.error() ? -1 : 1);
    default: return 0;
  }
}

}  // namespace peltrix::sheet
