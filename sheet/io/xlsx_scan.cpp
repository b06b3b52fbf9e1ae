// Reading a worksheet part's rows and cells from its text (xlsx_scan.h). Every rule
// here keeps to what the document reader (pugixml, parse_default) makes of the same
// text; where the two could differ the scan stops and the document decides.
#include "sheet/io/xlsx_scan.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "sheet/functions/text_util.h"
#include "sheet/io/files.h"
#include "sheet/value.h"

namespace peltrix::sheet::io {

namespace {

// Markup the scan leaves to the document reader.
struct NotPlain {};

void expect(bool plain) {
  if (!plain) throw NotPlain{};
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters of names: those a name may start with, and those it may go on with.
enum : unsigned char { kNameStart = 1, kNameChar = 2 };
constexpr std::array<unsigned char, 256> kNameClass = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    const bool more = start || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
    t[c] = static_cast<unsigned char>((start ? kNameStart : 0) | (more ? kNameChar : 0));
  }
  return t;
}();
bool isNameStart(char c) { return kNameClass[static_cast<unsigned char>(c)] & kNameStart; }
bool isNameChar(char c) { return kNameClass[static_cast<unsigned char>(c)] & kNameChar; }

// Where a value's text stops being plain: its end, an entity, a carriage return.
constexpr std::array<bool, 256> kTextStop = [] {
  std::array<bool, 256> t{};
  t['<'] = t['&'] = t['\r'] = true;
  return t;
}();

// An element's or attribute's name, and its local part ("x:row" -> "row").
struct Name {
  std::string_view qualified, local;
};

// Whether a name is the word `w` (its length compared first: most names here are a letter or two).
template <std::size_t N>
bool is(std::string_view name, const char (&w)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), w, N - 1) == 0;
}

// An attribute value the cell reader uses: as it stands, which the document reader
// would change where it holds an entity or white space other than blanks.
std::string_view plain(std::string_view value) {
  for (char c : value) expect(c != '&' && c != '<' && c != '\t' && c != '\n' && c != '\r');
  return value;
}

// At most nine decimal digits: the number every reading of them gives.
constexpr std::size_t kPlainDigits = 9;
unsigned plainNumber(std::string_view digits) {
  expect(!digits.empty() && digits.size() <= kPlainDigits);
  unsigned n = 0;
  for (char c : digits) {
    expect(isDigit(c));
    n = n * 10 + unsigned(c - '0');
  }
  return n;
}

// As the document reader takes a boolean attribute: by its first character.
bool flag(std::string_view value) {
  if (value.empty()) return false;
  const char c = value[0];
  return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// A number attribute in plain decimals (digits and a point): the double the document
// reader's strtod reads from it too (both give the double nearest the decimal); any other
// shape (a sign, an exponent, blanks, "%") is left to the document.
double decimal(std::string_view value) {
  double x = 0;
  expect(value.find_first_not_of("0123456789.") == std::string_view::npos && parseNumber(value, x));
  return x;
}

// A numeric character reference's code point (the text between "&#" and ";"): decimal,
// or hexadecimal after a lower-case x, as the document reader reads them.
constexpr std::size_t kRefDigits = 6;
constexpr unsigned kLastCodePoint = 0x10FFFF, kSurrogates = 0xD800, kSurrogatesEnd = 0xDFFF;
unsigned codePoint(std::string_view ref) {
  const bool hex = !ref.empty() && ref[0] == 'x';
  if (hex) ref.remove_prefix(1);
  expect(!ref.empty() && ref.size() <= kRefDigits);
  unsigned cp = 0;
  for (char c : ref) {
    const unsigned lower = unsigned(c | 0x20);
    unsigned digit;
    if (isDigit(c)) digit = unsigned(c - '0');
    else if (hex && lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
    else throw NotPlain{};
    cp = cp * (hex ? 16 : 10) + digit;
  }
  expect(cp >= 1 && cp <= kLastCodePoint && (cp < kSurrogates || cp > kSurrogatesEnd));
  return cp;
}

// An element's text with its entities replaced (into `room`).
std::string_view decoded(std::string_view raw, std::string& room) {
  std::size_t amp = raw.find('&');
  room.clear();
  std::size_t from = 0;
  for (; amp != std::string_view::npos; amp = raw.find('&', from)) {
    room.append(raw.substr(from, amp - from));
    const std::size_t semi = raw.find(';', amp);
    expect(semi != std::string_view::npos);
    const std::string_view name = raw.substr(amp + 1, semi - amp - 1);
    if (is(name, "lt")) room += '<';
    else if (is(name, "gt")) room += '>';
    else if (is(name, "amp")) room += '&';
    else if (is(name, "quot")) room += '"';
    else if (is(name, "apos")) room += '\'';
    else if (!name.empty() && name[0] == '#') textutil::appendUtf8(room, codePoint(name.substr(1)));
    else throw NotPlain{};
    from = semi + 1;
  }
  room.append(raw.substr(from));
  return room;
}

class Scanner {
 public:
  Scanner(std::string_view part, SheetDataSink& sink)
      : p_(part.data()), begin_(part.data()), end_(part.data() + part.size()), sink_(sink) {}

  void run(SheetDataSpan& span) {
    expect(std::memchr(begin_, '\0', std::size_t(end_ - begin_)) == nullptr);
    // The prolog: white space and processing instructions (the declaration) only.
    for (;;) {
      while (p_ < end_ && isSpace(*p_)) ++p_;
      openMarkup();
      if (*p_ != '?') break;
      skipInstruction();
    }
    expect(is(name().local, "worksheet"));
    expect(!attributes([](std::string_view, std::string_view) {}));
    // The worksheet's elements up to <sheetData> (its <dimension> noted).
    bool dimensionSeen = false;
    std::string_view dimension;
    for (;;) {
      nextMarkup();
      expect(*p_ != '/');  // a worksheet without <sheetData>: left to the document
      if (skippedMarkup()) continue;
      const Name n = name();
      const std::string_view local = n.local;
      if (is(local, "sheetData")) {
        const bool empty = attributes([](std::string_view, std::string_view) {});
        span.begin = span.end = std::size_t(p_ - begin_);
        sink_.sheetData(dimension);
        if (!empty) sheetData(n.qualified, span);
        return;
      }
      const bool isDimension = is(local, "dimension") && !dimensionSeen;
      dimensionSeen = dimensionSeen || isDimension;
      bool refSeen = false;
      const bool closed = attributes([&](std::string_view a, std::string_view v) {
        if (!isDimension || a != "ref" || refSeen) return;
        refSeen = true;
        if (v.find('&') == std::string_view::npos) dimension = v;  // only a hint: left out where not plain
      });
      if (!closed) skipContent(n.qualified);
    }
  }

 private:
  // After the next '<' (which must come), with something after it.
  void nextMarkup() {
    const void* lt = std::memchr(p_, '<', std::size_t(end_ - p_));
    expect(lt != nullptr);
    p_ = static_cast<const char*>(lt);
    openMarkup();
  }
  void openMarkup() {
    expect(p_ < end_ && *p_ == '<');
    ++p_;
    expect(p_ < end_);
  }

  // After '<': a comment, CDATA section or processing instruction skipped (true), as the
  // document reader keeps none of them as an element.
  bool skippedMarkup() {
    if (*p_ == '?') {
      skipInstruction();
      return true;
    }
    if (*p_ != '!') return false;
    if (startsWith("!--")) skipPast(3, "-->");
    else if (startsWith("![CDATA[")) skipPast(8, "]]>");
    else throw NotPlain{};
    return true;
  }
  void skipInstruction() {
    ++p_;
    expect(p_ < end_ && isNameStart(*p_));
    skipPast(1, "?>");
  }
  bool startsWith(std::string_view s) const { return startsAt(p_, s); }
  bool startsAt(const char* at, std::string_view s) const {
    return std::size_t(end_ - at) >= s.size() && std::memcmp(at, s.data(), s.size()) == 0;
  }
  // Past the first `s` after the `opened` characters at p_.
  void skipPast(std::size_t opened, std::string_view s) {
    const std::string_view rest(p_, std::size_t(end_ - p_));
    const std::size_t at = rest.find(s, opened);
    expect(at != std::string_view::npos);
    p_ += at + s.size();
  }

  Name name() {
    expect(p_ < end_ && isNameStart(*p_));
    const char* start = p_;
    const char* local = p_;
    for (; p_ < end_ && isNameChar(*p_); ++p_)
      if (*p_ == ':' && local == start) local = p_ + 1;  // after the first colon, as the document's readers take it
    return {{start, std::size_t(p_ - start)}, {local, std::size_t(p_ - local)}};
  }

  // After an element's name: its attributes, each given to `take(localName, value)` as
  // written; true where the tag closes the element itself.
  template <class Take>
  bool attributes(Take&& take) {
    for (;;) {
      const char* before = p_;
      while (p_ < end_ && isSpace(*p_)) ++p_;
      expect(p_ < end_);
      if (*p_ == '>') {
        ++p_;
        return false;
      }
      if (*p_ == '/') {
        ++p_;
        expect(p_ < end_ && *p_ == '>');
        ++p_;
        return true;
      }
      expect(p_ != before);
      const Name n = name();
      while (p_ < end_ && isSpace(*p_)) ++p_;
      expect(p_ < end_ && *p_ == '=');
      ++p_;
      while (p_ < end_ && isSpace(*p_)) ++p_;
      expect(p_ < end_ && (*p_ == '"' || *p_ == '\''));
      const char quote = *p_++;
      const void* close = std::memchr(p_, quote, std::size_t(end_ - p_));
      expect(close != nullptr);
      const char* stop = static_cast<const char*>(close);
      take(n.local, std::string_view(p_, std::size_t(stop - p_)));
      p_ = stop + 1;
    }
  }

  // After "</": the end tag of the element named `open`.
  void endTag(std::string_view open) {
    const std::size_t n = open.size();
    expect(std::size_t(end_ - p_) > n && !isNameChar(p_[n]));
    for (std::size_t k = 0; k < n; ++k) expect(p_[k] == open[k]);
    p_ += n;
    while (p_ < end_ && isSpace(*p_)) ++p_;
    expect(p_ < end_ && *p_ == '>');
    ++p_;
  }

  // The content of the element named `open` and its end tag, skipped.
  void skipContent(std::string_view open) {
    const std::size_t base = openNames_.size();
    openNames_.push_back(open);
    while (openNames_.size() > base) {
      nextMarkup();
      if (*p_ == '/') {
        ++p_;
        endTag(openNames_.back());
        openNames_.pop_back();
      } else if (!skippedMarkup()) {
        const Name n = name();
        if (!attributes([](std::string_view, std::string_view) {})) openNames_.push_back(n.qualified);
      }
    }
  }

  // Where a text from `from` on stops being plain: its end, an entity, a carriage return.
  const char* plainTextEnd(const char* from) const {
    while (from < end_ && !kTextStop[static_cast<unsigned char>(*from)]) ++from;
    return from;
  }

  // The text of the element named `open` up to its end tag: text alone.
  // Its entities replaced (in `room` where it holds any); line ends, which the document
  // reader rewrites, are left to it.
  std::string_view text(std::string_view open, std::string& room) {
    const char* start = p_;
    bool entities = false;
    for (;; ++p_) {
      p_ = plainTextEnd(p_);
      expect(p_ < end_ && *p_ != '\r');
      if (*p_ == '<') break;
      entities = true;
    }
    const std::string_view raw(start, std::size_t(p_ - start));
    ++p_;
    expect(p_ < end_ && *p_ == '/');
    ++p_;
    endTag(open);
    return entities ? decoded(raw, room) : raw;
  }

  // The children of the element named `open` (not closed by its start tag): each element
  // given to `element(name)`, which reads it whole.
  template <class Element>
  void children(std::string_view open, Element&& element) {
    for (;;) {
      nextMarkup();
      if (*p_ == '/') {
        ++p_;
        endTag(open);
        return;
      }
      if (!skippedMarkup()) element(name());
    }
  }

  void skipElement(const Name& n) {
    if (!attributes([](std::string_view, std::string_view) {})) skipContent(n.qualified);
  }

  void sheetData(std::string_view open, SheetDataSpan& span) {
    for (;;) {
      nextMarkup();
      if (*p_ == '/') {
        span.end = std::size_t(p_ - 1 - begin_);
        ++p_;
        endTag(open);
        return;
      }
      if (skippedMarkup()) continue;
      const Name n = name();
      if (is(n.local, "row")) row(n.qualified);
      else skipElement(n);
    }
  }

  void row(std::string_view open) {
    RowMarkup r;
    bool numberSeen = false, hiddenSeen = false, customSeen = false;
    const bool closed = attributes([&](std::string_view a, std::string_view v) {
      if (is(a, "r") && !numberSeen) {
        numberSeen = r.hasNumber = true;
        r.number = int(plainNumber(plain(v)));
      } else if (is(a, "hidden") && !hiddenSeen) {
        hiddenSeen = true;
        r.hidden = flag(plain(v));
      } else if (is(a, "customHeight") && !customSeen) {
        customSeen = true;
        r.customHeight = flag(plain(v));
      } else if (is(a, "ht") && !r.hasHeight) {
        r.hasHeight = true;
        r.height = decimal(plain(v));
      }
    });
    sink_.row(r);
    if (closed) return;
    children(open, [&](const Name& n) {
      if (is(n.local, "c")) cell(n.qualified);
      else skipElement(n);
    });
  }

  void cell(std::string_view open) {
    CellMarkup c;
    if (plainCell(open, c)) {
      sink_.cell(c);
      return;
    }
    bool styleSeen = false, typeSeen = false;
    const bool closed = attributes([&](std::string_view a, std::string_view v) {
      if (is(a, "r") && !c.hasAddress) {
        c.hasAddress = true;
        c.address = plain(v);
      } else if (is(a, "t") && !typeSeen) {
        typeSeen = true;
        c.type = plain(v);
      } else if (is(a, "s") && !styleSeen) {
        styleSeen = true;
        c.style = plainNumber(plain(v));
      }
    });
    if (!closed) {
      children(open, [&](const Name& n) {
        const std::string_view local = n.local;
        if (is(local, "v") && !c.hasValue) value(n.qualified, c);
        else if (is(local, "f") && !c.hasFormula) formula(n.qualified, c);
        else if (is(local, "is")) throw NotPlain{};  // rich text: read from the document
        else skipElement(n);
      });
    }
    if (is(c.type, "s") && c.hasValue) c.valueIndex = plainNumber(c.value);
    sink_.cell(c);
  }

  // The cells most parts hold most of, read at once after their name: a value alone, or
  // with the address and a further cell of a shared formula before it,
  //   <c[ r="ADDRESS"]>[<f t="shared" si="DIGITS"/>]<v>TEXT</v></c>
  // written just so (no prefix, no other attribute or white space; the address in letters,
  // digits and "$", the text without an entity or carriage return): the cell the reading
  // below makes of it. Anything else is left to that reading (false, nothing read).
  bool plainCell(std::string_view open, CellMarkup& c) {
    static constexpr std::string_view kAddress = " r=\"", kShared = "<f t=\"shared\" si=\"", kSharedEnd = "\"/>",
                                      kValue = "<v>", kEnd = "</v></c>";
    if (open.size() != 1) return false;
    const char* at = p_;
    std::string_view address;
    const bool addressed = startsAt(at, kAddress);
    if (addressed) {
      address = stretch(at + kAddress.size(), isAddressChar);
      at = address.data() + address.size();
      if (at == end_ || *at != '"') return false;
      ++at;
    }
    if (at == end_ || *at != '>') return false;
    ++at;
    std::string_view shared;
    const bool sharedFormula = startsAt(at, kShared);
    if (sharedFormula) {
      shared = stretch(at + kShared.size(), isDigit);
      at = shared.data() + shared.size();
      if (shared.empty() || !startsAt(at, kSharedEnd)) return false;
      at += kSharedEnd.size();
    }
    if (!startsAt(at, kValue)) return false;
    const char* const text = at + kValue.size();
    const char* const stop = plainTextEnd(text);
    if (!startsAt(stop, kEnd)) return false;
    c.hasAddress = addressed;
    c.address = address;
    if (sharedFormula) {
      c.hasFormula = true;
      c.formulaType = "shared";
      c.formulaShared = shared;
    }
    c.hasValue = true;
    c.value = std::string_view(text, std::size_t(stop - text));
    p_ = stop + kEnd.size();
    return true;
  }
  // The characters from `from` on that `is` takes.
  template <class Is>
  std::string_view stretch(const char* from, Is&& is) const {
    const char* to = from;
    while (to < end_ && is(*to)) ++to;
    return std::string_view(from, std::size_t(to - from));
  }
  static bool isAddressChar(char ch) {
    return isDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '$';
  }

  void value(std::string_view open, CellMarkup& c) {
    c.hasValue = true;
    if (!attributes([](std::string_view, std::string_view) {})) c.value = text(open, valueRoom_);
  }

  void formula(std::string_view open, CellMarkup& c) {
    c.hasFormula = true;
    bool typeSeen = false, sharedSeen = false;
    const bool closed = attributes([&](std::string_view a, std::string_view v) {
      if (is(a, "t") && !typeSeen) {
        typeSeen = true;
        c.formulaType = plain(v);
      } else if (is(a, "si") && !sharedSeen) {
        sharedSeen = true;
        c.formulaShared = plain(v);
      }
    });
    if (!closed) c.formulaText = text(open, formulaRoom_);
  }

  const char* p_;
  const char* begin_;
  const char* end_;
  SheetDataSink& sink_;
  std::vector<std::string_view> openNames_;
  std::string valueRoom_, formulaRoom_;  // texts with entities replaced
};

}  // namespace

bool scanSheetData(std::string_view part, SheetDataSink& sink, SheetDataSpan& span) {
  try {
    Scanner(part, sink).run(span);
    return true;
  } catch (const NotPlain&) {
    return false;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace peltrix::sheet::io
