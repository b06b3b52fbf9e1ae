// The formula scanner (scanner.h) and the name rules that rest on it.
#include "sheet/formula/scanner.h"

#include <cstring>

#include "sheet/formula/program.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

bool scanR1C1(std::string_view s, std::size_t& j, Corner& out) {
  std::size_t k = j;
  Corner c;
  auto part = [&](bool& has, bool& abs, std::int32_t& v) -> bool {
    has = true;
    ++k;
    if (k < s.size() && s[k] == '[') {
      ++k;
      bool neg = false;
      if (k < s.size() && (s[k] == '-' || s[k] == '+')) neg = s[k++] == '-';
      if (k >= s.size() || !isDigit(s[k])) return false;
      long long n = 0;
      while (k < s.size() && isDigit(s[k])) {
        n = n * 10 + (s[k++] - '0');
        if (n > 10000000) return false;
      }
      if (k >= s.size() || s[k] != ']') return false;
      ++k;
      abs = false;
      v = std::int32_t(neg ? -n : n);
    } else if (k < s.size() && isDigit(s[k])) {
      long long n = 0;
      while (k < s.size() && isDigit(s[k])) {
        n = n * 10 + (s[k++] - '0');
        if (n > 10000000) return false;
      }
      abs = true;
      v = std::int32_t(n);
    } else {
      abs = false;
      v = 0;
    }
    return true;
  };
  if (k < s.size() && upper(s[k]) == 'R') {
    if (!part(c.hasR, c.rAbs, c.r)) return false;
  }
  if (k < s.size() && upper(s[k]) == 'C') {
    if (!part(c.hasC, c.cAbs, c.c)) return false;
  }
  if (!c.hasR && !c.hasC) return false;
  if (k < s.size() && (isNameChar(static_cast<unsigned char>(s[k])) || s[k] == '(' || s[k] == '!' || s[k] == '[' ||
                       s[k] == '\''))
    return false;
  if (c.rAbs && (c.r < 1 || c.r > kMaxRows)) return false;
  if (c.cAbs && (c.c < 1 || c.c > kMaxCols)) return false;
  out = c;
  j = k;
  return true;
}

bool scanA1(std::string_view s, std::size_t& j, Corner& out, bool allowPartial) {
  std::size_t k = j;
  Corner c;
  bool cDollar = false, rDollar = false;
  if (k < s.size() && s[k] == '$') { cDollar = true; ++k; }
  std::size_t ls = k;
  std::int64_t col = 0;
  while (k < s.size() && isAlpha(s[k]) && k - ls < 4) col = col * 26 + (upper(s[k++]) - 'A' + 1);
  bool hasLetters = k > ls;
  if (hasLetters) {
    if (k - ls > 3 || col > kMaxCols) return false;
    c.hasC = true;
    c.cAbs = cDollar;
    c.c = std::int32_t(col);
    if (k < s.size() && s[k] == '$') { rDollar = true; ++k; }
  } else {
    rDollar = cDollar;
  }
  std::size_t ds = k;
  std::int64_t row = 0;
  while (k < s.size() && isDigit(s[k]) && k - ds < 9) row = row * 10 + (s[k++] - '0');
  if (k > ds) {
    if (row < 1 || row > kMaxRows) return false;
    c.hasR = true;
    c.rAbs = rDollar;
    c.r = std::int32_t(row);
  } else if (rDollar && hasLetters) {
    return false;
  }
  if (!c.hasR && !c.hasC) return false;
  if (k < s.size() && (isNameChar(static_cast<unsigned char>(s[k])) || s[k] == '(' || s[k] == '!' || s[k] == '['))
    return false;
  if (!(c.hasR && c.hasC) && !allowPartial) return false;
  out = c;
  j = k;
  return true;
}

bool scanErrorLiteral(std::string_view s, std::size_t& j, ErrorCode& e) {
  static const char* const texts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  static const ErrorCode codes[] = {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref,
                                    ErrorCode::Name, ErrorCode::Num,  ErrorCode::NA};
  for (int k = 0; k < 7; ++k) {
    const std::size_t len = std::strlen(texts[k]);
    if (j > s.size() || s.size() - j < len) continue;
    bool eq = true;
    for (std::size_t m = 0; m < len && eq; ++m) eq = upper(s[j + m]) == texts[k][m];
    if (eq) {
      j += len;
      e = codes[k];
      return true;
    }
  }
  return false;
}

std::size_t quotedEnd(std::string_view s, std::size_t j, char q) {
  for (std::size_t k = j + 1;; ++k) {
    if (k >= s.size()) return std::string_view::npos;
    if (s[k] == q) {
      if (k + 1 < s.size() && s[k + 1] == q) {
        ++k;
        continue;
      }
      return k + 1;
    }
  }
}

bool scanStringLiteral(std::string_view s, std::size_t& j, std::string& out) {
  const std::size_t end = quotedEnd(s, j, '"');
  if (end == std::string_view::npos) {
    j = s.size();
    return false;
  }
  out.clear();
  for (std::size_t k = j + 1; k + 1 < end; ++k) {
    out += s[k];
    if (s[k] == '"') ++k;  // a doubled quote
  }
  j = end;
  return true;
}

bool scanNumber(std::string_view s, std::size_t& j) {
  std::size_t i = j;
  const std::size_t st = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i == st || (i == st + 1 && s[st] == '.')) {
    j = i;
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k >= s.size() || !isDigit(s[k])) {
      j = i;
      return false;
    }
    while (k < s.size() && isDigit(s[k])) ++k;
    i = k;
  }
  j = i;
  return !(i < s.size() && (isAlpha(s[i]) || s[i] == '_'));
}

bool scanSheetPrefix(std::string_view s, std::size_t& j, std::string& book, std::string& sheet) {
  std::size_t k = j;
  book.clear();
  sheet.clear();
  if (k < s.size() && s[k] == '\'') {
    const std::size_t end = quotedEnd(s, k, '\'');
    if (end == std::string_view::npos || end >= s.size() || s[end] != '!') return false;
    std::string content;
    for (std::size_t m = k + 1; m + 1 < end; ++m) {
      content += s[m];
      if (s[m] == '\'') ++m;  // a doubled quote
    }
    k = end + 1;
    if (!content.empty() && content[0] == '[') {
      const auto close = content.find(']');
      if (close == std::string::npos) return false;
      book = content.substr(1, close - 1);
      sheet = content.substr(close + 1);
    } else {
      sheet = content;
    }
  } else {
    if (k < s.size() && s[k] == '[') {
      const auto close = s.find(']', k);
      if (close == std::string_view::npos) return false;
      book = std::string(s.substr(k + 1, close - k - 1));
      k = close + 1;
    }
    const std::size_t st = k;
    while (k < s.size() && isNameChar(static_cast<unsigned char>(s[k]))) ++k;
    if (k == st || k >= s.size() || s[k] != '!') return false;
    sheet = std::string(s.substr(st, k - st));
    ++k;
  }
  if (sheet.empty()) return false;
  j = k;
  return true;
}

bool readsAsReferenceInOtherNotation(std::string_view name, bool a1) {
  std::size_t k = 0;
  Corner c;
  if (a1) return scanR1C1(name, k, c) && k == name.size();
  return scanA1(name, k, c, false) && k == name.size();
}

bool shapedLikeR1C1Reference(std::string_view n) {
  std::size_t k = 0;
  auto digits = [&] {
    std::size_t st = k;
    while (k < n.size() && isDigit(n[k])) ++k;
    return k > st;
  };
  bool any = false;
  if (k < n.size() && upper(n[k]) == 'R') {
    ++k;
    any = digits() || any;
  }
  if (k < n.size() && upper(n[k]) == 'C') {
    ++k;
    any = digits() || any;
  }
  return any && k == n.size();
}

}  // namespace peltrix::sheet::detail
