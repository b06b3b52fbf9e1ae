#include "import/decimal_comma.h"

#include <algorithm>

#include "common/thresholds.h"

namespace peltrix {

namespace {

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
  // Lines of three fields or more (kDecimalCommaFields), split at semicolons (or tabs), every field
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
    if (!numbers || !comma || fields < thresholds::kDecimalCommaFields.value) continue;
    if (found++ == 0) first = {line, std::string(l.substr(0, std::min<std::size_t>(l.find_last_not_of("\r") + 1, 40)))};
    if (found == enough) return first;
  }
  return {};
}

}  // namespace peltrix
