// The formula scanner: the tokens of R1C1 and A1 formula text read at a
// position, apart from the grammar (parser.cpp) and the token-by-token
// rewriting between the notations (address.cpp). Each scan takes the text and
// a position; on success it moves the position past the token, otherwise it
// leaves the position as it was (scanNumber and scanStringLiteral, which the
// parser reports, leave it where the token went wrong).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/value.h"

namespace peltrix::sheet::detail {

// Characters of a name (a function, a sheet, a defined name): letters, digits,
// "_", "." and every byte of a UTF-8 sequence.
inline bool isNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c >= 0x80;
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// One corner of a reference as written.
struct Corner {
  bool hasR = false, hasC = false;
  bool rAbs = false, cAbs = false;
  std::int32_t r = 0, c = 0;  // number when absolute, offset when relative
};

// An R1C1 corner at s[j]: "R", "R5", "R[-1]", "C", "C3", "C[2]" and their
// combinations, within the sheet, not followed by a name character, "(",
// "!", "[" or "'".
bool scanR1C1(std::string_view s, std::size_t& j, Corner& out);

// An A1 corner at s[j]: "$B$14", "E" (column only) or "5" (row only), within
// the sheet, not followed by a name character, "(", "!" or "[". Column-only
// and row-only corners only when allowPartial (inside "E:E" / "5:5").
bool scanA1(std::string_view s, std::size_t& j, Corner& out, bool allowPartial);

// An error value at s[j] ("#DIV/0!", any case).
bool scanErrorLiteral(std::string_view s, std::size_t& j, ErrorCode& e);

// The position after the quoted text that opens at s[j] (quote character q,
// doubled inside), npos when it is not closed.
std::size_t quotedEnd(std::string_view s, std::size_t j, char q);

// A text literal at s[j] ("a""b"): its content in out. False when it is not
// closed (j is then the end of the text).
bool scanStringLiteral(std::string_view s, std::size_t& j, std::string& out);

// A number literal at s[j] ("12", ".5", "1.867E-11"), not followed by a letter
// or "_". False when it is malformed (j is then where it went wrong).
bool scanNumber(std::string_view s, std::size_t& j);

// A sheet prefix at s[j]: "Name!", "'Name x'!", "[Book]Name!", "'[Book]Name'!"
// (book "" when none).
bool scanSheetPrefix(std::string_view s, std::size_t& j, std::string& book, std::string& sheet);

}  // namespace peltrix::sheet::detail
