#include "import/laser_raw_file.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "import/neptune.h"
#include "import/nu_plasma.h"

#include "sheet/functions/text_util.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"

namespace peltrix {
namespace fs = std::filesystem;

namespace {

// Windows-1252 at 0x80-0x9F (0 where the code page leaves the byte unused:
// Latin-1's control character stands there).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

using sheet::textutil::appendUtf8;

std::string fromLatin1(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  for (unsigned char c : in) {
    unsigned cp = c;
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
    appendUtf8(out, cp);
  }
  return out;
}

// Every byte above 0x7F pairs with the next into a character of code page 936
// from its Chinese rows (lead 0x81-0xFE, trail 0xA1-0xFE).
bool looksLikeGbk(std::string_view in) {
  bool any = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) continue;
    if (c < 0x81 || c > 0xFE || i + 1 >= in.size()) return false;
    const auto t = static_cast<unsigned char>(in[i + 1]);
    if (t < 0xA1 || t > 0xFE) return false;
    ++i;
    any = true;
  }
  return any;
}

// The fields of the lines of a raw file, held in the columns they are placed in: line k
// (0-based) in entry base + k of each column, the line's fields after its last non-blank
// one dropped.
class RawLines {
 public:
  explicit RawLines(sheet::ColumnBlock& block, std::size_t base) : cols_(block.cols), base_(base) {}
  int count() const { return static_cast<int>(len_.size()); }
  std::size_t size(int k) const { return len_[static_cast<std::size_t>(k)]; }
  // (A column whose every field so far was blank holds no entries yet.)
  const Variant& at(int k, std::size_t j) const {
    static const Variant kEmpty;
    const std::size_t at = base_ + static_cast<std::size_t>(k);
    if (j >= size(k) || j >= cols_.size() || at >= cols_[j].size()) return kEmpty;
    return cols_[j][at];
  }
  // Field j of the lines kept as a column: line k in entry base + k (a line
  // without field j holds an empty entry there, or none).
  const std::vector<Variant>& column(std::size_t j) const {
    static const std::vector<Variant> kNone;
    return j < cols_.size() ? cols_[j] : kNone;
  }
  std::size_t base() const { return base_; }
  bool isBlank(int k) const { return size(k) == 0; }
  bool isNumber(int k, std::size_t j) const { return at(k, j).isNumber(); }
  // Text fields after the first: a line of labels (or a header line).
  bool hasTextAfterFirst(int k) const {
    for (std::size_t j = 1; j < size(k); ++j)
      if (at(k, j).isText() && !at(k, j).text().empty()) return true;
    return false;
  }
  // A time and at least one value: a reading, complete or not.
  bool startsReading(int k) const {
    if (!isNumber(k, 0)) return false;
    for (std::size_t j = 1; j < size(k); ++j)
      if (at(k, j).isNumber()) return true;
    return false;
  }
  // Reading the lines: the value of field j of the current line, then the line's end. A
  // column takes room for `capacity` lines once, when it is first needed, and holds
  // entries only as far as its last value (the lines above without one empty).
  void put(std::size_t j, Variant v, std::size_t capacity) {
    if (variantIsBlank(v)) return;
    if (cols_.size() <= j) cols_.resize(j + 1);
    auto& col = cols_[j];
    const std::size_t at = base_ + len_.size();
    if (col.capacity() == 0) col.reserve(std::max(base_ + capacity, at + 1));
    if (col.size() < at) col.resize(at);
    col.push_back(std::move(v));
    lineLen_ = std::max(lineLen_, j + 1);
  }
  // A field beyond the widest a line of the file can take: counted, never held.
  void countField(std::size_t j) { lineLen_ = std::max(lineLen_, j + 1); }
  void limitWidth(std::size_t widest) { widest_ = widest; }
  void endLine() {
    len_.push_back(lineLen_);
    lineLen_ = 0;
  }
  // Keeps the lines not left out, in consecutive entries; every column as long as the
  // kept lines reach, as many columns as the longest kept line.
  int keep(const std::vector<bool>& leaveOut) {
    std::size_t kept = 0, width = 0;
    std::vector<std::size_t> from;
    from.reserve(len_.size());
    for (std::size_t k = 0; k < len_.size(); ++k)
      if (!leaveOut[k]) {
        from.push_back(k);
        width = std::max(width, len_[k]);
      }
    kept = from.size();
    cols_.resize(std::min(width, widest_));
    for (auto& col : cols_) {
      if (col.empty()) {
        col.resize(base_ + kept);
        continue;
      }
      if (col.size() < base_ + len_.size()) col.resize(base_ + len_.size());
      for (std::size_t m = 0; m < kept; ++m)
        if (from[m] != m) col[base_ + m] = std::move(col[base_ + from[m]]);
      col.resize(base_ + kept);
    }
    return static_cast<int>(kept);
  }

 private:
  std::vector<std::vector<Variant>>& cols_;
  std::size_t base_;
  std::vector<std::size_t> len_;
  std::size_t lineLen_ = 0;
  std::size_t widest_ = static_cast<std::size_t>(-1);
};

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

// Whether a byte of the text lies beyond ASCII (eight bytes at a time).
bool beyondAscii(std::string_view t) {
  std::uint64_t any = 0;
  std::size_t k = 0;
  for (; k + 8 <= t.size(); k += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, t.data() + k, sizeof w);
    any |= w;
  }
  for (; k < t.size(); ++k) any |= static_cast<unsigned char>(t[k]);
  return (any & 0x8080808080808080ull) != 0;
}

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

std::string shortText(std::string t) {
  if (t.size() > 40) t = t.substr(0, 37) + "...";
  return "\"" + t + "\"";
}

// A line's fields joined as the file wrote them.
std::string joinedLine(const RawLines& lines, int k) {
  std::string t;
  for (std::size_t j = 0; j < lines.size(k); ++j) t += (j ? "," : "") + variantText(lines.at(k, j));
  return t;
}

std::string lineText(const RawLines& lines, int k) { return shortText(joinedLine(lines, k)); }

// The acquisition time of the header lines above the labels.
std::optional<import::AcquisitionStamp> headerStamp(const RawLines& lines, int label) {
  std::vector<std::string> header;
  for (int k = 0; k < label; ++k) header.push_back(joinedLine(lines, k));
  return import::acquisitionStamp(header);
}

std::string listNotes(const std::vector<RawLineNote>& notes, std::size_t most = 5) {
  std::string out;
  for (std::size_t k = 0; k < notes.size() && k < most; ++k)
    out += (k ? "; " : "") + std::string("line ") + std::to_string(notes[k].line) + ": " + notes[k].what;
  if (notes.size() > most) out += "; and " + std::to_string(notes.size() - most) + " more";
  return out;
}

// The first line of a Thermo FIN2 export.
bool isFin2Title(const Variant& v) {
  if (!v.isText()) return false;
  std::string_view t = v.text();
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.remove_suffix(1);
  return sheet::textEqualsIgnoreCase(t, "Thermo Fisher Raw Data");
}

}  // namespace

// The label of the time column: "Time", "Time [Sec]", "Time (s)".
bool isTimeLabel(const Variant& v) {
  if (!v.isText()) return false;
  std::string_view t = v.text();
  while (!t.empty() && (t.front() == ' ' || t.front() == '"')) t.remove_prefix(1);
  if (t.size() < 4 || !sheet::textEqualsIgnoreCase(t.substr(0, 4), "Time")) return false;
  t.remove_prefix(4);
  while (!t.empty() && (t.front() == ' ' || t.back() == ' ' || t.back() == '"')) {
    if (t.front() == ' ') t.remove_prefix(1);
    else t.remove_suffix(1);
  }
  // Nothing more, or a unit in brackets ("[Sec]", "(s)"): not a header such as "Time Resolved Analysis".
  return t.empty() || ((t.front() == '[' && t.back() == ']') || (t.front() == '(' && t.back() == ')'));
}

std::string readingText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6G", v);
  return buf;
}

std::string_view encodingName(RawTextEncoding e) {
  switch (e) {
    case RawTextEncoding::Utf8: return "UTF-8";
    case RawTextEncoding::Gbk: return "GBK";
    case RawTextEncoding::Latin1: return "Latin-1";
    case RawTextEncoding::Utf16Le: return "UTF-16LE";
    case RawTextEncoding::Utf16Be: return "UTF-16BE";
  }
  return "";
}

namespace {

// The byte order of UTF-16 text: its mark, else the places of its zero bytes
// among the first kUtf16Probe bytes (a quarter of the characters or more with
// a zero byte on one side, none on the other).
constexpr std::size_t kUtf16Probe = 512;
enum class ByteOrder { None, Little, Big };
ByteOrder utf16ByteOrder(std::string_view b) {
  if (b.substr(0, 2) == "\xFF\xFE") return ByteOrder::Little;
  if (b.substr(0, 2) == "\xFE\xFF") return ByteOrder::Big;
  const std::size_t pairs = std::min(b.size(), kUtf16Probe) / 2;
  std::size_t low = 0, high = 0;  // zero bytes first and second in a pair
  for (std::size_t k = 0; k < pairs; ++k) {
    low += b[2 * k] == '\0';
    high += b[2 * k + 1] == '\0';
  }
  if (pairs == 0 || (low > 0 && high > 0)) return ByteOrder::None;
  if (4 * high >= pairs) return ByteOrder::Little;
  if (4 * low >= pairs) return ByteOrder::Big;
  return ByteOrder::None;
}

// UTF-16 text as UTF-8 (its byte-order mark dropped; a lone surrogate, or a
// last byte without its pair, as U+FFFD).
std::string fromUtf16(std::string_view b, ByteOrder order) {
  constexpr unsigned kReplacement = 0xFFFD;
  const auto unit = [&](std::size_t k) {
    const auto lo = static_cast<unsigned char>(b[order == ByteOrder::Little ? k : k + 1]);
    const auto hi = static_cast<unsigned char>(b[order == ByteOrder::Little ? k + 1 : k]);
    return static_cast<unsigned>(hi << 8 | lo);
  };
  std::string out;
  out.reserve(b.size() / 2 + b.size() / 8);
  std::size_t k = (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF") ? 2 : 0;
  for (; k + 1 < b.size(); k += 2) {
    unsigned cp = unit(k);
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 3 < b.size() && unit(k + 2) >= 0xDC00 && unit(k + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 2) - 0xDC00);
      k += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  if (k < b.size()) appendUtf8(out, kReplacement);
  return out;
}

}  // namespace

bool isUtf16Text(std::string_view bytes) { return utf16ByteOrder(bytes) != ByteOrder::None; }

std::string decodeRawText(const std::string& bytes, RawTextEncoding* found) {
  auto set = [&](RawTextEncoding e) {
    if (found) *found = e;
  };
  if (const ByteOrder order = utf16ByteOrder(bytes); order != ByteOrder::None) {
    set(order == ByteOrder::Little ? RawTextEncoding::Utf16Le : RawTextEncoding::Utf16Be);
    return fromUtf16(bytes, order);
  }
  set(RawTextEncoding::Utf8);
  try {
    return sheet::decodeText(bytes, 65001, "");
  } catch (const sheet::FileError&) {  // not valid UTF-8
  }
  if (looksLikeGbk(bytes)) {
    try {
      std::string text = sheet::decodeText(bytes, 936, "");
      set(RawTextEncoding::Gbk);
      return text;
    } catch (const sheet::FileError&) {  // not valid GBK
    }
  }
  set(RawTextEncoding::Latin1);
  return fromLatin1(bytes);
}

namespace {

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

// The bytes of the file's first `maxLines` lines; `more` tells whether the
// file goes on after them. The rest of the file is never read. A line of
// labels above the first reading with more than `maxLabels` labels after its
// first field ends the reading there, its line and count in `wide`: the
// readings of so wide a file would take more memory than a run can use.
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

// Whether a field is a number written with a decimal comma ("0,524",
// "-12,5"), or a whole number.
bool decimalCommaField(std::string_view f, bool& comma) {
  while (!f.empty() && (f.front() == ' ' || f.front() == '"')) f.remove_prefix(1);
  while (!f.empty() && (f.back() == ' ' || f.back() == '"' || f.back() == '\r')) f.remove_suffix(1);
  if (!f.empty() && (f.front() == '-' || f.front() == '+')) f.remove_prefix(1);
  if (f.empty()) return false;
  bool digits = false, sep = false;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] >= '0' && f[k] <= '9') {
      digits = true;
    } else if (f[k] == ',' && !sep && k > 0 && k + 1 < f.size()) {
      sep = true;
    } else {
      return false;
    }
  }
  comma = comma || sep;
  return digits;
}

}  // namespace

RawLineNote decimalCommaReadings(std::string_view text) {
  // Lines of three fields or more, split at semicolons (or tabs), every field
  // a number and some of them written with a decimal comma: kDecimalCommaLines
  // (three) such lines among the first kDecimalCommaLinesRead (200) make a file
  // of decimal commas.
  const int lines = static_cast<int>(thresholds::kDecimalCommaLinesRead.value);
  const int enough = static_cast<int>(thresholds::kDecimalCommaLines.value);
  int found = 0, line = 0;
  RawLineNote first;
  std::size_t at = 0;
  while (at < text.size() && line < lines) {
    ++line;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view l = text.substr(at, end - at);
    at = end + 1;
    const char sep = l.find(';') != std::string_view::npos ? ';' : '\t';
    if (l.find(sep) == std::string_view::npos) continue;
    bool comma = false, numbers = true;
    int fields = 0;
    for (std::size_t p = 0; p <= l.size() && numbers;) {
      std::size_t q = l.find(sep, p);
      if (q == std::string_view::npos) q = l.size();
      numbers = decimalCommaField(l.substr(p, q - p), comma) || (q == l.size() && l.substr(p).find_first_not_of(" \r") == std::string_view::npos);
      ++fields;
      p = q + 1;
    }
    if (!numbers || !comma || fields < 3) continue;
    if (found++ == 0) first = {line, std::string(l.substr(0, std::min<std::size_t>(l.find_last_not_of("\r") + 1, 40)))};
    if (found == enough) return first;
  }
  return {};
}

double countRateLimit(const ProgramFolder& folder) {
  const fs::path file = folder.commonParameterFile("CountRateLimit.txt");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw ParameterFileError(file, 0, "is missing");
  const std::string text = sheet::readFileBytes(file.string(), 1 << 16);
  std::size_t at = 0;
  int lineNo = 0;
  while (at < text.size()) {
    ++lineNo;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    double v = 0;
    if (!line.empty() && line[0] != '#' && sheet::parseNumber(line, v)) {
      if (!(v > 0) || !std::isfinite(v))
        throw ParameterFileError(file, lineNo, "reads \"" + line + "\", which is no positive count rate");
      return v;
    }
    at = end + 1;
  }
  throw ParameterFileError(file, 0, "holds no count rate");
}

namespace {

// The fields of the text, straight into the columns they are placed in from
// D25, no line wider than `widest` fields held; false (the columns then
// partly written) where a line is wider than `stopAt` fields.
bool splitWithin(const std::string& text, std::size_t capacity, std::size_t widest, std::size_t stopAt,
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

// The fields of the text, straight into the columns of `block` from D25; a
// line end (or a carriage return alone) ends a line, so their count bounds the
// lines. The lines take room for their usual width (at least 256 fields): only
// a file with a line wider than that is measured for it, and split again.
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

// The line of labels and the first reading: a time and values within five
// lines below a line of labels. A line of labels headed by the time ("Time",
// "Time [Sec]") is the line of labels wherever it stands: header lines above
// it (Thermo's FIN2 title, its dated line, file name, reading count and
// channel types) are no labels and no readings. -1 where there is none.
std::pair<int, int> labelsAndFirstReading(const RawLines& lines) {
  const int count = lines.count();
  int label = -1, first = -1;
  for (int k = 0; k < count && first < 0; ++k) {
    if (!isTimeLabel(lines.at(k, 0)) || !lines.hasTextAfterFirst(k)) continue;
    for (int j = k + 1; j < count && j - k <= 5 && first < 0; ++j)
      if (lines.startsReading(j)) {
        label = k;
        first = j;
      }
  }
  for (int k = 0; k < count && first < 0; ++k) {
    if (lines.startsReading(k) && label >= 0 && k - label <= 5)
      first = k;
    else if (!lines.isNumber(k, 0) && lines.hasTextAfterFirst(k))
      label = k;
  }
  return {label, first};
}

}  // namespace

std::string timeOrderNote(const Variant& time, double previousTime, int previousLine) {
  return "the time " + variantText(time) + (time.number() == previousTime ? " repeats" : " comes before") +
         " the time " + variantText(Variant(previousTime)) + " of line " + std::to_string(previousLine);
}

namespace {

// The last field of a reading that holds a channel the run keeps (a label it
// leaves out takes its values with it): a reading without it is cut short; 0
// where the run keeps none.
std::size_t lastKeptField(const LaserRawFile& f) {
  std::size_t last = f.labels.size();
  while (last > 0 && std::find(f.leftOutLabels.begin(), f.leftOutLabels.end(), last - 1) != f.leftOutLabels.end())
    --last;
  return last;
}

// The value of label `label` (from 1) of reading k when the value of label
// `missing` is left out of the line and those after it stand one to the left
// (0: none, or no number).
double valueWithout(const RawLines& lines, int k, std::size_t label, std::size_t missing) {
  if (label == missing) return 0;
  const Variant& v = lines.at(k, label < missing ? label : label - 1);
  return v.isNumber() ? v.number() : 0;
}

// Whether the ratio columns a multi-collector adds ("176Hf/177Hf (1)", each
// the quotient of two channels of the line) all stand next to their quotients
// (within kRatioAgreement) when the value of label `missing` is the one left
// out of reading k; false where no ratio can be compared.
constexpr double kRatioAgreement = thresholds::kRatioAgreement.value;
bool ratiosAgreeWithout(const RawLines& lines, int k, const std::vector<std::string>& labels, std::size_t missing) {
  const auto labelOf = [&](std::string_view isotope) -> std::size_t {
    for (std::size_t j = 0; j < labels.size(); ++j)
      if (labels[j] == isotope) return j + 1;
    return 0;
  };
  int compared = 0;
  for (std::size_t j = 1; j <= labels.size(); ++j) {
    const auto [top, bottom] = ratioIsotopes(labels[j - 1]);
    const std::size_t a = top.empty() ? 0 : labelOf(top), b = bottom.empty() ? 0 : labelOf(bottom);
    const double ratio = valueWithout(lines, k, j, missing);
    const double x = a ? valueWithout(lines, k, a, missing) : 0, y = b ? valueWithout(lines, k, b, missing) : 0;
    if (!(ratio > 0 && x > 0 && y > 0)) continue;
    if (std::fabs(std::log(ratio / (x / y))) > std::log(kRatioAgreement)) return false;
    ++compared;
  }
  return compared > 0;
}

// A reading whose line ends before its channel label `firstMissing` (from 1).
// Where one value is missing and the line carries a multi-collector's ratio
// columns, the ratios show which: the one whose leaving out puts every ratio
// next to the quotient of its channels (the values after it stand one label to
// the left). Without such columns the first label without a value is named,
// as an empty value at the end of the line is.
std::string shortReadingFault(const RawLines& lines, int k, const std::vector<std::string>& labels,
                              std::size_t firstMissing) {
  const std::size_t n = labels.size();
  const bool ratios = std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return isInstrumentRatioLabel(l); });
  if (!ratios || lines.size(k) != n) return readingValueFault(labels[firstMissing - 1], Variant());
  std::vector<std::size_t> fitting;
  for (std::size_t missing = 1; missing <= n; ++missing)
    if (ratiosAgreeWithout(lines, k, labels, missing)) fitting.push_back(missing);
  if (fitting.size() == 1 && fitting[0] == n) return readingValueFault(labels[n - 1], Variant());
  if (fitting.size() == 1)
    return readingValueFault(labels[fitting[0] - 1], Variant()) +
           " (the line holds one value fewer than the channel labels; its ratios show this one missing, the values "
           "after it one label to the left)";
  return "one value fewer than the " + std::to_string(n) +
         " channel labels; which one is missing, the line does not show (the values after it stand one label to the "
         "left)";
}

// Negative readings among positive ones (negativesAmongPositive), channel by
// channel among the readings kept: each names its line as a reading that cannot
// be used, and is left out. The clock times and the ratio columns a
// multi-collector adds are no readings of a channel.
void judgeNegativeReadings(const RawLines& lines, int first, int lastReading, const std::vector<bool>& judged,
                           std::size_t clockColumn, LaserRawFile& out, std::vector<bool>& leaveOut) {
  std::vector<int> kept;
  for (int k = first; k <= lastReading; ++k)
    if (!leaveOut[static_cast<std::size_t>(k)]) kept.push_back(k);
  std::vector<std::size_t> channels;
  for (std::size_t c = 1; c <= out.labels.size(); ++c)
    if (judged[c] && c != clockColumn && !isInstrumentRatioLabel(out.labels[c - 1])) channels.push_back(c);
  for (const DamagedNegative& d : damagedNegatives(kept.size(), channels, [&](std::size_t i, std::size_t c) {
         return lines.at(kept[i], c).number();
       })) {
    const int k = kept[d.reading];
    out.badReadings.push_back({k + 1, negativeReadingFault(out.labels[d.channel - 1], lines.at(k, d.channel), d.level)});
    leaveOut[static_cast<std::size_t>(k)] = true;
    --out.readings;
  }
}

// The readings from `first` to `lastReading`: blank lines, lines of text, a
// last line cut short (before its last value, or anywhere in a file that ends
// inside it: `lastLineCut`) and readings that cannot be used are left out and
// named; the times are checked to increase.
void checkReadings(const RawLines& lines, int first, int lastReading, int lastNonBlank, bool lastLineCut,
                   std::size_t clockColumn, const RawFileLimits& limits, LaserRawFile& out,
                   std::vector<bool>& leaveOut) {
  const std::size_t n = out.labels.size();
  // The fields judged: the channels the run keeps (a label it leaves out takes its values with it).
  std::vector<bool> judged(n + 1, true);
  for (const std::size_t k : out.leftOutLabels)
    if (k < n) judged[k + 1] = false;
  const std::size_t lastJudged = lastKeptField(out);  // the last field a whole reading holds
  double previousTime = 0;
  int previousTimeLine = 0;
  for (int k = first; k <= lastReading; ++k) {
    const int line = k + 1;
    const std::size_t size = lines.size(k);
    if (size == 0) {
      out.skipped.push_back({line, "a blank line"});
      leaveOut[k] = true;
      continue;
    }
    if (!lines.isNumber(k, 0)) {
      out.skipped.push_back({line, "a line of text " + lineText(lines, k)});
      leaveOut[k] = true;
      continue;
    }
    if ((size < lastJudged + 1 || lastLineCut) && k == lastNonBlank) {
      out.truncatedLine = line;
      out.endsInsideLine = lastLineCut;
      leaveOut[k] = true;
      continue;
    }
    std::string what;
    for (std::size_t c = 1; c <= n && what.empty(); ++c) {
      const Variant& v = lines.at(k, c);
      if (!judged[c]) continue;
      if (c == clockColumn && v.isText() && isClockTime(v.text())) continue;
      if (c >= size)
        what = shortReadingFault(lines, k, out.labels, c);
      else if (!v.isNumber())
        what = readingValueFault(out.labels[c - 1], v);
      else
        what = countRateFault(out.labels[c - 1], v.number(), limits.maxCountRate);
    }
    if (what.empty() && size > n + 1) what = moreValuesThanLabelsNote(n);
    if (!what.empty()) {
      out.badReadings.push_back({line, what});
      leaveOut[k] = true;
      continue;
    }
    ++out.readings;
    // The time of each reading follows the one before it.
    if (out.timeNotIncreasing.line == 0) {
      const double t = lines.at(k, 0).number();
      if (previousTimeLine > 0 && !(t > previousTime))
        out.timeNotIncreasing = {line, timeOrderNote(lines.at(k, 0), previousTime, previousTimeLine)};
      previousTime = t;
      previousTimeLine = line;
    }
  }
  judgeNegativeReadings(lines, first, lastReading, judged, clockColumn, out, leaveOut);
  std::stable_sort(out.badReadings.begin(), out.badReadings.end(),
                   [](const RawLineNote& a, const RawLineNote& b) { return a.line < b.line; });
}

// What the kept readings show of the file as a whole: their fingerprint, and
// the summed count rate at their start, at their end and at its highest.
void measureReadings(const RawLines& lines, int first, int lastReading, const std::vector<bool>& leaveOut,
                     LaserRawFile& out) {
  const std::size_t n = out.labels.size();
  std::vector<int> kept;
  for (int k = first; k <= lastReading; ++k)
    if (!leaveOut[static_cast<std::size_t>(k)]) kept.push_back(k);
  // The summed count rate of each kept reading, then their running sum; the
  // ratio columns a multi-collector adds are no signal (in a gas blank they
  // are ratios of noise, of any size).
  std::vector<bool> signal(n + 1, true);
  for (std::size_t c = 1; c <= n; ++c) signal[c] = !isInstrumentRatioLabel(out.labels[c - 1]);
  for (const std::size_t k : out.leftOutLabels)
    if (k < n) signal[k + 1] = false;
  // Every value of the readings, the times included, in one fingerprint (a
  // column after another): each value's bits mixed in whole (a multiply, and
  // the high bits folded back down so that every bit of a value reaches every
  // bit of the fingerprint). The summed count rate of each kept reading adds
  // its channels in their order.
  std::uint64_t h = 1469598103934665603ull;
  std::vector<double> sums(kept.size(), 0.0);
  for (std::size_t c = 0; c <= n; ++c) {
    const std::vector<Variant>& col = lines.column(c);
    const bool summed = c >= 1 && signal[c];
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const std::size_t at = lines.base() + static_cast<std::size_t>(kept[i]);
      const double x = at < col.size() && col[at].isNumber() ? col[at].number() : 0.0;
      std::uint64_t bits = 0;
      std::memcpy(&bits, &x, sizeof bits);
      h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
      if (summed) sums[i] += std::fabs(x);
    }
  }
  // Only readings enough to tell two measurements apart: a few readings of
  // low count rates may agree by chance.
  out.readingsFingerprint = kept.size() < kFingerprintReadings ? 0 : h;
  std::vector<double> upTo(kept.size() + 1, 0.0);
  for (std::size_t i = 0; i < kept.size(); ++i) upTo[i + 1] = upTo[i] + sums[i];
  const auto level = [&](std::size_t from, std::size_t to) {
    return to > from ? (upTo[to] - upTo[from]) / static_cast<double>(to - from) : 0.0;
  };
  if (kept.size() >= 8) {
    out.startLevel = level(0, 5);
    out.endLevel = level(kept.size() - 3, kept.size());
    for (std::size_t i = 0; i + 3 <= kept.size(); ++i) out.peakLevel = std::max(out.peakLevel, level(i, i + 3));
  }
}

// A line's first field that is not empty, where it is a text ("" else).
std::string_view firstText(const RawLines& lines, int k) {
  std::size_t f = 0;
  while (f + 1 < lines.size(k) && variantIsBlank(lines.at(k, f))) ++f;
  if (lines.size(k) == 0 || !lines.at(k, f).isText()) return {};
  return lines.at(k, f).text();
}

// The line after the readings that closes the export (the last such line); -1 for none.
int closingLineOf(const RawLines& lines, int lastReading) {
  int closing = -1;
  for (int k = lastReading + 1; k < lines.count(); ++k) {
    const std::string_view first = firstText(lines, k);
    if (isClosingLine(first) || isNeptuneSummaryLine(first) || first == kNuPlasmaEndLine) closing = k;
  }
  return closing;
}

}  // namespace

LaserRawFile readLaserRawFile(const fs::path& file, const RawFileLimits& limits) {
  LaserRawFile out;
  std::string text = readFirstLines(file, limits.maxLines, out.tooLong, limits.maxLabels, out.tooManyLabels);
  if (out.tooLong || out.tooManyLabels.line > 0) return out;
  // ASCII reads alike in every encoding (and carries no byte-order mark): no copy of it.
  if (beyondAscii(text) || isUtf16Text(text)) text = decodeRawText(text, &out.encoding);
  // Readings with decimal commas cannot be read by fields at commas: named as such.
  if (out.decimalComma = decimalCommaReadings(text); out.decimalComma.line > 0) return out;
  out.lines.row1 = kRawFileFirstRow;
  const std::size_t base = static_cast<std::size_t>(kRawFileFirstRow - 1);
  RawLines lines = splitIntoLines(text, out.lines, base);
  // Every instrument ends each line it writes: a file that ends inside a line
  // was cut there, perhaps inside its last value.
  const bool endsInsideLine = textEndsInsideLine(text);
  text = std::string();
  const int count = lines.count();
  std::vector<bool> leaveOut(static_cast<std::size_t>(count), false);
  // The columns readied for their sheet here, on the reading thread.
  auto place = [&] {
    out.lines.rows = lines.keep(leaveOut);
    sheet::prepareColumns(out.lines);
  };

  const auto [label, first] = labelsAndFirstReading(lines);
  // Thermo's FIN2 header, above its line of labels, is left aside: its numbers
  // (the reading count, the channel types) would read as readings in the sheet.
  if (first >= 0 && isFin2Title(lines.at(0, 0)))
    for (int k = 0; k < label; ++k) leaveOut[static_cast<std::size_t>(k)] = true;
  if (first < 0) {
    // A file that begins with readings (its head lost); a head of any other
    // form (labels the reader does not know) stays for the sheet to place.
    for (int k = 0; k < count; ++k)
      if (!lines.isBlank(k)) {
        if (lines.startsReading(k)) out.unlabelledReading = k + 1;
        break;
      }
    place();
    return out;
  }
  out.labelLine = label + 1;
  out.acquired = headerStamp(lines, label);
  for (std::size_t j = 1; j < lines.size(label); ++j) out.labels.push_back(variantText(lines.at(label, j)));
  const std::size_t n = out.labels.size();
  if (limits.leftOutLabels && n <= limits.maxLabels) out.leftOutLabels = limits.leftOutLabels(out.labels);
  // The field of the clock times (0: none).
  std::size_t clockColumn = 0;
  for (std::size_t c = 1; c <= n && limits.clockTimes && !clockColumn; ++c)
    if (sheet::textEqualsIgnoreCase(out.labels[c - 1], "Time")) clockColumn = c;

  // The readings end with the last line that begins like one; the lines after
  // it (a closing line of the export, blank lines) stay as they are.
  int lastReading = first;
  for (int k = first; k < count; ++k)
    if (lines.startsReading(k)) lastReading = k;
  int lastNonBlank = lastReading;
  for (int k = lastReading + 1; k < count; ++k)
    if (!lines.isBlank(k)) lastNonBlank = k;

  const bool lastLineCut = endsInsideLine && lastReading == count - 1;
  checkReadings(lines, first, lastReading, lastNonBlank, lastLineCut, clockColumn, limits, out, leaveOut);
  measureReadings(lines, first, lastReading, leaveOut, out);
  if (const int closing = closingLineOf(lines, lastReading); closing >= 0) {
    out.closingLine = true;
    // Agilent's "Printed:" line tells the order of day and month of its "Acquired" date.
    if (out.acquired && isClosingLine(firstText(lines, closing)))
      out.acquired->printed = import::printedDateTime(joinedLine(lines, closing));
  }
  // A last line cut within its first values begins with a number and no more.
  if (!out.truncatedLine && lastNonBlank > lastReading && lines.isNumber(lastNonBlank, 0) &&
      lines.size(lastNonBlank) < lastKeptField(out) + 1) {
    out.truncatedLine = lastNonBlank + 1;
    leaveOut[lastNonBlank] = true;
  }
  place();
  return out;
}

bool isClosingLine(std::string_view field) {
  auto skipBlanks = [&] {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  };
  skipBlanks();
  if (field.substr(0, 7) != "Printed") return false;
  field.remove_prefix(7);
  skipBlanks();
  return !field.empty() && field.front() == ':';
}

std::string rawFileSkippedNote(const fs::path& file, const std::vector<RawLineNote>& skipped) {
  return "The raw file " + file.string() + " holds lines without a reading among its readings; they were left out (" +
         listNotes(skipped) + ").";
}

bool minusAfterTheDigits(std::string_view t) {
  double x = 0;
  return t.size() > 1 && t.back() == '-' && sheet::parseNumber(t.substr(0, t.size() - 1), x);
}

std::string readingValueFault(std::string_view label, const Variant& value) {
  if (value.isNumber()) return {};
  if (variantIsBlank(value)) return "no value for " + std::string(label);
  const std::string text = variantText(value);
  return std::string(label) + " reads " + shortText(text) +
         (minusAfterTheDigits(text) ? ", not a number (a minus after the digits: a damaged value)" : ", not a number");
}

std::string countRateFault(std::string_view label, double value, double maxCountRate) {
  if (!(maxCountRate > 0) || !(std::fabs(value) > maxCountRate)) return {};
  return std::string(label) + " reads " + readingText(value) + ", beyond the instrument's range (at most " +
         readingText(maxCountRate) + " counts per second)";
}

namespace {

// The standard deviation of normal scatter, from its median absolute deviation.
constexpr double kSigmaPerMedianDeviation = 1.4826;
// A reading this far below zero, as a share of the level around it, is that
// level with a minus before it (with the level's flicker), not a reading
// that fell to zero and a little below.
constexpr double kFlippedShare = thresholds::kFlippedShare.value;

double medianOf(std::vector<double>& v) {
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 == 1) return upper;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

}  // namespace

std::vector<NegativeAmongPositive> negativesAmongPositive(const std::vector<double>& values) {
  std::vector<NegativeAmongPositive> out;
  std::vector<double> side, deviations;
  // The level of the readings from..to (a side of the reading), where they
  // stand above zero beyond their scatter; 0 where they do not.
  const auto levelBeyondScatter = [&](std::size_t from, std::size_t to) {
    side.assign(values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(to));
    const double level = medianOf(side);
    deviations.clear();
    for (const double v : side) deviations.push_back(std::fabs(v - level));
    return level > kLevelBeyondScatter * kSigmaPerMedianDeviation * medianOf(deviations) ? level : 0.0;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!(values[i] < 0)) continue;
    double level = 0;
    if (i >= kNeighbourReadings) level = levelBeyondScatter(i - kNeighbourReadings, i);
    if (i + kNeighbourReadings < values.size())
      level = std::max(level, levelBeyondScatter(i + 1, i + 1 + kNeighbourReadings));
    if (level > 0 && values[i] <= -kFlippedShare * level) out.push_back({i, level});
  }
  return out;
}

std::vector<DamagedNegative> damagedNegatives(std::size_t readings, const std::vector<std::size_t>& channels,
                                              const std::function<double(std::size_t, std::size_t)>& value) {
  std::vector<DamagedNegative> out;
  std::vector<bool> named(readings, false);
  std::vector<double> values(readings);
  for (const std::size_t c : channels) {
    bool anyNegative = false;
    for (std::size_t i = 0; i < readings; ++i) {
      values[i] = value(i, c);
      anyNegative = anyNegative || values[i] < 0;
    }
    if (!anyNegative) continue;
    for (const NegativeAmongPositive& f : negativesAmongPositive(values))
      if (!named[f.at]) {
        named[f.at] = true;
        out.push_back({f.at, c, f.level});
      }
  }
  return out;
}

std::string negativeReadingFault(std::string_view label, const Variant& value, double level) {
  return std::string(label) + " reads " + variantText(value) + " where the readings around it stand at about " +
         readingText(level) + " (a negative reading among positive ones: a damaged value)";
}

std::string moreValuesThanLabelsNote(std::size_t labels) {
  return "more values than the " + std::to_string(labels) + " channel labels";
}

std::string readingsLeftOutQuestion(const fs::path& file, const std::vector<RawLineNote>& notes) {
  return "Readings of the raw file " + file.string() + " cannot be used as they stand (" + listNotes(notes) +
         "); they are left out. Do you want to continue the following calculation?";
}

namespace {

constexpr const char* kEndsInsideLine = "the file ends inside the line, before its line end (it was cut short)";

}  // namespace

std::string rawFileProblemQuestion(const fs::path& file, const LaserRawFile& raw) {
  std::vector<RawLineNote> notes = raw.badReadings;
  if (raw.truncatedLine)
    notes.push_back({raw.truncatedLine, raw.endsInsideLine
                                            ? kEndsInsideLine
                                            : "the line ends before its last value (the file was cut short)"});
  return readingsLeftOutQuestion(file, notes);
}

std::string rawFileCutInsideLineQuestion(const fs::path& file, int line) {
  return readingsLeftOutQuestion(file, {{line, kEndsInsideLine}});
}

bool textEndsInsideLine(std::string_view text) {
  if (text.empty()) return false;
  const auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
  // UTF-16 text (little endian) ends its line end with a zero byte.
  if (text.back() == '\0' && text.size() >= 2) return !lineEnd(text[text.size() - 2]);
  return !lineEnd(text.back());
}

bool fileEndsInsideLine(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.seekg(0, std::ios::end)) return false;
  const std::streamoff size = in.tellg();
  if (size <= 0) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, 2);
  char last[2] = {0, 0};
  if (!in.seekg(size - tail) || !in.read(last, tail)) return false;
  return textEndsInsideLine(std::string_view(last, static_cast<std::size_t>(tail)));
}

std::string rawFilesWithoutClosingLineNote(const std::vector<fs::path>& files, int withLine, std::string_view make) {
  const std::string closing = make == "Neptune"     ? "the closing \"***\" summary lines"
                              : make == "Nu Plasma" ? "the closing \"" + std::string(kNuPlasmaEndLine) + "\" line"
                                                    : "the closing \"Printed:\" line";
  std::string text = std::to_string(files.size()) + (files.size() == 1 ? " raw file ends" : " raw files end") +
                     " without " + closing + " that " + std::to_string(withLine) +
                     (withLine == 1 ? " file" : " files") +
                     " of the batch carry: each ends with a whole reading, so a file cut short at a line end "
                     "cannot be told from a shorter acquisition. Their analyses are marked \"" +
                     kNoClosingLineComment + "\" (comment and Report); please check their signals:";
  const std::size_t shown = std::min<std::size_t>(files.size(), 20);
  for (std::size_t k = 0; k < shown; ++k) text += "\n  " + files[k].string();
  if (shown < files.size()) text += "\n  … and " + std::to_string(files.size() - shown) + " more";
  return text;
}

std::string rawFileUnlabelledMessage(const fs::path& file, int line) {
  return "The raw file " + file.string() + " holds readings (from line " + std::to_string(line) +
         ") without a line of channel labels above them: the head of the file is lost, and its values cannot be "
         "assigned to the channels of the run.";
}

std::string rawFileTimeMessage(const fs::path& file, const RawLineNote& note) {
  return "The times of the readings of the raw file " + file.string() + " do not increase (line " +
         std::to_string(note.line) + ": " + note.what +
         "): the readings cannot be placed in time. Please export the analysis again! The calculation stops.";
}

std::string rawFileDecimalCommaMessage(const fs::path& file, const RawLineNote& note) {
  return "The raw file " + file.string() + " writes its readings with decimal commas (line " +
         std::to_string(note.line) + ": \"" + note.what +
         "\"): the program reads readings with a decimal point, their values separated by commas or tabs. Please "
         "export the batch with a decimal point! The calculation stops.";
}

std::string rawFileTooLongMessage(const fs::path& file, std::string_view analysis, int maxLines) {
  return "The raw file " + file.string() + " of the analysis " + std::string(analysis) + " holds more than " +
         std::to_string(maxLines) +
         " lines, more than an analysis takes (rows 25 to 10000 of its sheet); it was read no further. Please "
         "shorten or split the analysis! The calculation stops.";
}

std::optional<std::pair<std::size_t, std::size_t>> labelledTwice(const std::vector<std::string>& labels) {
  for (std::size_t b = 1; b < labels.size(); ++b)
    for (std::size_t a = 0; a < b; ++a)
      if (!labels[b].empty() && labels[a] == labels[b]) return std::pair{a, b};
  return std::nullopt;
}

std::string channelLabelledTwiceMessage(const fs::path& file, const std::vector<std::string>& labels,
                                        std::pair<std::size_t, std::size_t> twice) {
  return "The raw file " + file.string() + " labels two channels \"" + labels[twice.first] + "\" (channels " +
         std::to_string(twice.first + 1) + " and " + std::to_string(twice.second + 1) +
         " of its line of labels): the values of the two cannot be told apart. Please export the analyses with "
         "each channel labelled once! The calculation stops.";
}

std::string channelMismatchMessage(const fs::path& file, const std::vector<std::string>& labels,
                                   const std::vector<std::string>& runLabels, std::string_view firstAnalysis) {
  auto has = [](const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  std::string what;
  std::string missing, extra;
  for (const auto& l : runLabels)
    if (!has(labels, l)) {
      missing = l;
      break;
    }
  for (const auto& l : labels)
    if (!has(runLabels, l)) {
      extra = l;
      break;
    }
  if (!missing.empty() && !extra.empty() && labels.size() == runLabels.size()) {
    what = "the channel " + missing + " of the run is labelled " + extra + " in it";
  } else if (!missing.empty()) {
    what = "the channel " + missing + " of the run is missing";
  } else if (!extra.empty()) {
    what = "it holds the channel " + extra + ", which the run does not measure";
  } else {
    for (std::size_t k = 0; k < runLabels.size() && k < labels.size(); ++k)
      if (labels[k] != runLabels[k]) {
        what = "its channels stand in another order (" + labels[k] + " where the run has " + runLabels[k] + ")";
        break;
      }
    if (what.empty()) what = "it holds the channel " + labels.back() + " twice";
  }
  return "The channels of the raw file " + file.string() + " differ from those of the run (the channels of " +
         std::string(firstAnalysis) + "): " + what +
         ". Its values cannot be assigned by their position. Please correct the raw file or the analysis list!";
}

std::string wrongMakeMessage(std::string_view analysis, std::string_view make, const fs::path& expected,
                             const fs::path& found) {
  return "The raw data of " + std::string(analysis) + " do not look like an export of " + std::string(make) + ": " +
         expected.string() + " is missing, and " + found.string() +
         " stands where another make keeps its exports. Please choose the instrument make of these files in the "
         "main setting window!";
}

}  // namespace peltrix
