#include "import/raw_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

#include "sheet/io/files.h"

namespace peltrix {
namespace fs = std::filesystem;

namespace {

// The most fields a line of the file is given room for: twice the field count
// most of its lines have (the readings and the line of labels), at least 256.
// A line with more (values beyond the channel labels) is named by its count.
std::size_t widestUsualLine(std::string_view text) {
  std::map<std::size_t, std::size_t> lines;  // field count -> lines
  std::size_t fields = 1;
  bool quoted = false, any = false;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    const char c = k < text.size() ? text[k] : '\n';
    if (c == '"') quoted = !quoted;
    if (quoted && k < text.size()) continue;
    if (c == ',' || c == '\t') {
      ++fields;
    } else if (c == '\n' || c == '\r') {
      if (any || fields > 1) ++lines[fields];
      fields = 1;
      any = false;
      quoted = false;
    } else {
      any = true;
    }
  }
  std::size_t usual = 1, most = 0;
  for (const auto& [n, count] : lines)
    if (count > most || (count == most && n > usual)) {
      usual = n;
      most = count;
    }
  return std::max<std::size_t>(2 * usual, 256);
}
constexpr std::size_t kLeastWidest = 256;

// The most lines the text holds: a line end, or a carriage return alone,
// ends one.
std::size_t lineBound(std::string_view t) {
  std::size_t lines = 1;
  const char* const end = t.data() + t.size();
  for (const char* p = t.data(); p < end && (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
    ++lines;
  for (const char* p = t.data(); p < end && (p = static_cast<const char*>(std::memchr(p, '\r', end - p))); ++p)
    if (p + 1 == end || p[1] != '\n') ++lines;
  return lines;
}

// A field written as the readings are, "1234.5" or "-0.25" (digits on both
// sides of a point, at most 15 of them, no blanks, exponent or sign but a
// leading minus): its number, exactly as the general reading of numbers
// gives it (the digits as a whole number and a power of ten at most 10^15
// are both exact doubles, so their quotient is the correctly rounded value).
// False for every other field, which takes the general reading.
bool plainDecimal(std::string_view f, double& out) {
  static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const std::size_t n = f.size();
  const bool negative = n > 0 && f[0] == '-';
  if (negative) ++i;
  std::uint64_t m = 0;
  int digits = 0, fraction = -1;  // -1: no point yet
  for (; i < n; ++i) {
    const char c = f[i];
    if (c >= '0' && c <= '9') {
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      if (++digits > 15) return false;
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0 && digits > 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || fraction == 0) return false;
  double x = static_cast<double>(m);
  if (fraction > 0) x /= kPow10[fraction];
  out = x == 0 ? 0.0 : (negative ? -x : x);  // no negative zero
  return true;
}

// What a line of a raw file's head is: its fields up to its last one that is
// not blank, whether text stands after its first, and whether it begins like a
// reading (a number, then another).
struct HeadLine {
  std::size_t fields = 0;
  bool text = false;
  bool reading = false;
};
HeadLine headLine(std::string_view line) {
  HeadLine h;
  bool quoted = false, firstNumber = false;
  std::size_t field = 0, start = 0;
  const auto close = [&](std::size_t end) {
    std::string_view f = line.substr(start, end - start);
    while (!f.empty() && (f.front() == ' ' || f.front() == '"')) f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '"' || f.back() == '\r')) f.remove_suffix(1);
    if (!f.empty()) {
      h.fields = field + 1;
      double x = 0;
      const bool number = sheet::parseNumber(f, x);
      if (field == 0) firstNumber = number;
      else if (!number) h.text = true;
      else if (firstNumber) h.reading = true;
    }
    ++field;
    start = end + 1;
  };
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '"') quoted = !quoted;
    else if (!quoted && (line[k] == ',' || line[k] == '\t')) close(k);
  }
  close(line.size());
  return h;
}

// The fields of a text that holds a double quote (a qualified field),
// straight into the columns they are placed in from D25, no line wider than
// `widest` fields held; false (the columns then partly written) where a line
// is wider than `stopAt` fields.
bool splitQuoted(const std::string& text, std::size_t capacity, std::size_t widest, std::size_t stopAt,
                 RawLines& lines) {
  sheet::TextQuerySettings q;
  q.tab = true;
  q.comma = true;
  q.doubleQuoteQualifier = true;
  // No instrument writes a minus after the digits ("500.00-"): such a field is a
  // damaged value, named with its reading, never read as -500.
  q.trailingMinusNumbers = false;
  lines.limitWidth(widest);
  std::size_t field = 0;
  bool wider = false;
  sheet::forEachDelimitedField(
      text, q,
      [&](std::string_view f) {
        // Fields beyond what a line of this file can hold are counted only, so that a
        // line of a million values costs no more memory than its text.
        double x = 0;
        if (field >= stopAt)
          wider = true;
        else if (field < widest && plainDecimal(f, x))
          lines.put(field, Variant(x), capacity);
        else if (field < widest)
          lines.put(field, sheet::importedValue(f, q.trailingMinusNumbers), capacity);
        else
          lines.countField(field);
        ++field;
      },
      [&] {
        lines.endLine();
        field = 0;
      });
  return !wider;
}

// What ends a field of a raw file: a tab or a comma (1), a line end (2).
struct FieldEnds {
  unsigned char kind[256] = {};
  constexpr FieldEnds() {
    kind[static_cast<unsigned char>('\t')] = kind[static_cast<unsigned char>(',')] = 1;
    kind[static_cast<unsigned char>('\r')] = kind[static_cast<unsigned char>('\n')] = 2;
  }
};
constexpr FieldEnds kFieldEnds;

// A field of the form digits [. digits] [e|E [sign] digits] with an optional
// leading minus (`s` the text after the minus), read by the standard library's
// correctly rounded reading: the value the general reading of numbers gives
// such a field (a negative zero as zero); false for any other form, or a value
// beyond the double range.
bool decimalWithExponent(const char* s, const char* end, bool negative, double& out) {
  const char* p = s;
  while (p < end && static_cast<unsigned>(*p - '0') < 10) ++p;
  const char* digitsEnd = p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) ++p;
  }
  if (p - s - (digitsEnd < p) <= 0) return false;  // no digit
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* e = ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* expDigits = p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) ++p;
    if (p == expDigits || e == end) return false;
  }
  if (p != end) return false;
  double x = 0;
  const auto [ptr, ec] = std::from_chars(s, end, x, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(x)) return false;
  out = x == 0 ? 0.0 : (negative ? -x : x);
  return true;
}

// The fields of a text without a double quote, in one pass: each field's
// characters are looked at once, the digits of a plain decimal ("1234.5",
// "-0.25", at most 15 digits: plainDecimal's reading) gathered into its number
// as they are scanned; a number with more digits or an exponent
// ("8.8028272500034449e-002") read by the standard library's correctly rounded
// reading, every other field by the general reading of the import
// (sheet::importedValue). The fields, lines and values are those the general
// split gives (splitQuoted).
bool splitPlain(const std::string& text, std::size_t capacity, std::size_t widest, std::size_t stopAt,
                RawLines& lines) {
  static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  lines.limitWidth(widest);
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t field = 0;
  bool pending = false;  // a field separator since the line began: the line holds fields
  // A field that is no plain decimal (stopAt >= widest: a field within `widest` is within `stopAt`).
  const auto placeOther = [&](const char* start, const char* stop) {
    if (field >= stopAt) return false;
    if (field >= widest) {
      lines.countField(field);
    } else {
      double x = 0;
      const char* digits = start + (start < stop && *start == '-');
      if (digits < stop && static_cast<unsigned>(*digits - '0') < 10 &&
          decimalWithExponent(digits, stop, digits != start, x))
        lines.putNumber(field, x, capacity);
      else
        lines.put(field, sheet::importedValue(std::string_view(start, static_cast<std::size_t>(stop - start)), false),
                  capacity);
    }
    ++field;
    return true;
  };
  for (;;) {
    if (p == end) {
      // A separator at the very end leaves an empty last field on its line.
      if (pending && !placeOther(p, p)) return false;
      if (pending) lines.endLine();
      return true;
    }
    // One field: a plain decimal is read as it is scanned; anything else runs to the field's end.
    const char* start = p;
    const bool negative = *p == '-';
    p += negative;
    std::uint64_t m = 0;
    int fraction = -1;  // -1: no point
    const char* digitsFrom = p;
    // The text ends in the string's terminating zero, which is no digit: the digits need no bound.
    for (unsigned d; (d = static_cast<unsigned>(*p - '0')) < 10; ++p) m = m * 10 + d;
    if (p < end && *p == '.' && p > digitsFrom) {
      const char* point = p++;
      for (unsigned d; (d = static_cast<unsigned>(*p - '0')) < 10; ++p) m = m * 10 + d;
      fraction = static_cast<int>(p - point - 1);
    }
    const int digits = static_cast<int>(p - digitsFrom) - (fraction >= 0);
    const unsigned char ends = p < end ? kFieldEnds.kind[static_cast<unsigned char>(*p)] : 2;
    if (ends != 0 && digits > 0 && digits <= 15 && fraction != 0 && field < widest) {
      double x = static_cast<double>(m);
      if (fraction > 0) x /= kPow10[fraction];
      lines.putNumber(field, x == 0 ? 0.0 : (negative ? -x : x), capacity);  // no negative zero
      ++field;
    } else {
      if (ends == 0)
        while (p < end && kFieldEnds.kind[static_cast<unsigned char>(*p)] == 0) ++p;
      if (!placeOther(start, p)) return false;
    }
    if (p == end) {
      lines.endLine();
      return true;
    }
    if (kFieldEnds.kind[static_cast<unsigned char>(*p)] == 1) {
      pending = true;
      ++p;
      continue;
    }
    // A line end: "\r\n" is one.
    lines.endLine();
    field = 0;
    pending = false;
    p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
  }
}

// The fields of the text, straight into the columns they are placed in from
// D25, no line wider than `widest` fields held; false (the columns then
// partly written) where a line is wider than `stopAt` fields.
bool splitWithin(const std::string& text, std::size_t capacity, std::size_t widest, std::size_t stopAt,
                 RawLines& lines) {
  if (text.find('"') != std::string::npos) return splitQuoted(text, capacity, widest, stopAt, lines);
  return splitPlain(text, capacity, widest, stopAt, lines);
}

}  // namespace

std::string joinedLine(const RawLines& lines, int k) {
  std::string t;
  for (std::size_t j = 0; j < lines.size(k); ++j) t += (j ? "," : "") + variantText(lines.at(k, j));
  return t;
}

std::string readFirstLines(const fs::path& file, int maxLines, bool& more, std::size_t maxLabels, RawLineNote& wide) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw sheet::FileError(file.string(), "the file cannot be opened");
  std::string out;
  const std::uint64_t cap = sheet::readLimits().maxFileBytes;
  std::error_code ec;
  if (const auto size = fs::file_size(file, ec); !ec && size <= cap) out.reserve(static_cast<std::size_t>(size));
  int lines = 0;
  more = false;
  bool head = true;  // no reading yet
  std::size_t lineStart = 0;
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    const char* p = chunk.data();
    const char* end = p + got;
    // Whole lines up to the last one wanted, then only whether anything but line ends follows.
    while (p < end && lines < maxLines) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = nl ? nl + 1 : end;
      out.append(p, static_cast<std::size_t>(stop - p));
      p = stop;
      if (!nl) continue;
      ++lines;
      if (head) {
        const HeadLine h = headLine(std::string_view(out).substr(lineStart, out.size() - lineStart));
        lineStart = out.size();
        if (h.reading) {
          head = false;
        } else if (h.text && h.fields - 1 > maxLabels) {
          wide = {lines, std::to_string(h.fields - 1)};
          return out;
        }
      }
    }
    for (; p < end; ++p)
      if (*p != '\r' && *p != '\n') {
        more = true;
        return out;
      }
    if (out.size() > cap) throw sheet::FileError(file.string(), "the file is larger than a raw file can be");
  }
  return out;
}

RawLines splitIntoLines(const std::string& text, sheet::ColumnBlock& block, std::size_t base) {
  const std::size_t capacity = lineBound(text);
  {
    RawLines lines(block, base);
    if (splitWithin(text, capacity, kLeastWidest, kLeastWidest, lines)) return lines;
  }
  block.cols.clear();
  RawLines lines(block, base);
  splitWithin(text, capacity, widestUsualLine(text), static_cast<std::size_t>(-1), lines);
  return lines;
}

}  // namespace peltrix
