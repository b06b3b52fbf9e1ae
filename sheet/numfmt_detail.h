// The number-format engine's own pieces, shared by its number part
// (numfmt.cpp) and its date and time part (numfmt_date.cpp). Not for use
// outside them: the public face is numfmt.h.
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/numfmt.h"

namespace peltrix::sheet::numfmt_detail {

inline bool startsWithIgnoreCase(std::string_view s, std::size_t pos, std::string_view w) {
  if (pos > s.size() || s.size() - pos < w.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[pos + i])) != std::tolower(static_cast<unsigned char>(w[i])))
      return false;
  return true;
}

// Appends one UTF-8 character at s[i] to out, advancing i past it.
inline void copyChar(std::string_view s, std::size_t& i, std::string& out) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  n = std::min(n, s.size() - i);
  out.append(s.substr(i, n));
  i += n;
}

// The text of the serial `x` through a section of a format code (no ";" in
// it) when the section shows a date or a time: it holds a date or time code
// (y, m, d, h, s in any case, elapsed [h] [m] [s], AM/PM, A/P) outside quotes,
// escapes and brackets, and no digit placeholder ("0", "#", "?") other than
// the fraction of seconds ("ss.00"); nothing for any other section (a number
// section keeps such letters as literal text: "0.0 ms"). A serial the date
// system cannot show (negative in the 1900 system, after 31 December 9999 in
// either) gives `kUnshownSerial`; a negative serial of the 1904 system shows
// as its absolute value with a leading minus.
std::optional<std::string> formatDateTime(double x, std::string_view section, DateSystem system);

}  // namespace peltrix::sheet::numfmt_detail
