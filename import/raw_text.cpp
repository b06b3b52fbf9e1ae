#include "import/raw_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "common/thresholds.h"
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

}  // namespace

// Eight bytes at a time.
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
// a zero byte on one side, none on the other: kUtf16ZeroShare).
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
  const double least = thresholds::kUtf16ZeroShare.value * static_cast<double>(pairs);
  if (static_cast<double>(high) >= least) return ByteOrder::Little;
  if (static_cast<double>(low) >= least) return ByteOrder::Big;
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

}  // namespace peltrix
