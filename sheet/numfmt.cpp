#include "sheet/numfmt.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "sheet/numfmt_detail.h"

namespace peltrix::sheet {

namespace {

using numfmt_detail::copyChar;
using numfmt_detail::startsWithIgnoreCase;

// A finite non-negative number as decimal digits: value = 0.d1d2d3... * 10^point.
struct Decimal {
  std::string digits;  // no leading zeros; empty for 0
  int point = 0;       // digits before the decimal point
};

Decimal toDecimal(double a) {
  Decimal d;
  if (a == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", a);  // 15 significant digits
  std::string s(buf);
  auto e = s.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.digits += s[i];
  d.point = std::atoi(s.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero, keeping `keep` digits (keep may be <= 0).
void roundDigits(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) { d.digits.clear(); d.point = 0; return; }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i < 0) { d.digits.insert(d.digits.begin(), '1'); ++d.point; }
    else ++d.digits[i];
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

struct Token {
  enum Kind { Literal, Digit, Point, Exponent, Percent, Text, General } kind;
  std::string text;   // Literal text; Digit: '0', '#', '?'; Exponent: "+" or "-"
};

struct Section {
  std::vector<Token> tokens;
  bool thousands = false;
  int scaleThousands = 0;
  int percent = 0;
  bool hasNumber = false;     // any digit placeholder or General
  bool hasExponent = false;
  bool hasCondition = false;
};

std::vector<std::string> splitSections(std::string_view code) {
  std::vector<std::string> out(1);
  bool quote = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quote) { out.back() += c; if (c == '"') quote = false; continue; }
    if (c == '"') quote = true;
    if (c == '\\' && i + 1 < code.size()) { out.back() += c; out.back() += code[++i]; continue; }
    if (c == ';') { out.emplace_back(); continue; }
    out.back() += c;
  }
  return out;
}

Section parseSection(std::string_view s) {
  Section sec;
  auto lit = [&](std::string t) {
    if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal) sec.tokens.back().text += t;
    else sec.tokens.push_back({Token::Literal, std::move(t)});
  };
  bool afterPoint = false;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '"') {
      std::size_t j = s.find('"', i + 1);
      if (j == std::string_view::npos) j = s.size();
      lit(std::string(s.substr(i + 1, j - i - 1)));
      i = j + 1;
    } else if (c == '\\' && i + 1 < s.size()) {
      ++i;
      std::string t;
      copyChar(s, i, t);
      lit(t);
    } else if (c == '_' && i + 1 < s.size()) {
      ++i;
      std::string t;
      copyChar(s, i, t);   // the width of that character: one blank
      lit(" ");
    } else if (c == '*' && i + 1 < s.size()) {
      ++i;
      std::string t;
      copyChar(s, i, t);   // fill character: no fill in a displayed text
    } else if (c == '[') {
      std::size_t j = s.find(']', i);
      if (j == std::string_view::npos) j = s.size();
      std::string_view inner = s.substr(i + 1, j - i - 1);
      if (!inner.empty() && (inner[0] == '<' || inner[0] == '>' || inner[0] == '=')) sec.hasCondition = true;
      i = j + 1;
    } else if (startsWithIgnoreCase(s, i, "General")) {
      sec.tokens.push_back({Token::General, ""});
      sec.hasNumber = true;
      i += 7;
    } else if (c == '0' || c == '#' || c == '?') {
      sec.tokens.push_back({Token::Digit, std::string(1, c)});
      sec.hasNumber = true;
      ++i;
    } else if (c == '.' && !afterPoint && !sec.hasExponent) {
      sec.tokens.push_back({Token::Point, "."});
      afterPoint = true;
      ++i;
    } else if (c == ',' && sec.hasNumber && !afterPoint && !sec.hasExponent) {
      // Between digit placeholders: thousands separators; after the last: scale.
      std::size_t j = i;
      while (j < s.size() && s[j] == ',') ++j;
      bool digitFollows = j < s.size() && (s[j] == '0' || s[j] == '#' || s[j] == '?');
      if (digitFollows) sec.thousands = true;
      else sec.scaleThousands += static_cast<int>(j - i);
      i = j;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') && sec.hasNumber) {
      sec.tokens.push_back({Token::Exponent, std::string(1, s[i + 1])});
      sec.hasExponent = true;
      i += 2;
    } else if (c == '%') {
      sec.tokens.push_back({Token::Percent, "%"});
      ++sec.percent;
      ++i;
    } else if (c == '@') {
      sec.tokens.push_back({Token::Text, "@"});
      ++i;
    } else {
      std::string t;
      copyChar(s, i, t);
      lit(t);
    }
  }
  return sec;
}

std::string group(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    int rest = n - 1 - i;
    if (rest > 0 && rest % 3 == 0) out += ',';
  }
  return out;
}

// Renders a non-negative number through one section.
std::string renderNumber(double a, const Section& sec) {
  for (int i = 0; i < sec.percent; ++i) a *= 100;
  for (int i = 0; i < sec.scaleThousands; ++i) a /= 1000;

  // Placeholders by part.
  std::vector<char> intPh, fracPh, expPh;
  int part = 0;  // 0 integer, 1 fraction, 2 exponent
  for (const auto& t : sec.tokens) {
    if (t.kind == Token::Point) part = 1;
    else if (t.kind == Token::Exponent) part = 2;
    else if (t.kind == Token::Digit) (part == 0 ? intPh : part == 1 ? fracPh : expPh).push_back(t.text[0]);
  }

  std::string intStr, fracStr, expStr;
  bool expNegative = false;
  Decimal d = toDecimal(a);
  if (sec.hasExponent) {
    int nInt = std::max<int>(1, static_cast<int>(intPh.size()));
    int exp10 = 0;
    if (!d.digits.empty()) {
      // Mantissa with nInt integer digits (nInt = 1: normalised 1 <= m < 10).
      exp10 = d.point - nInt;
      roundDigits(d, nInt + static_cast<int>(fracPh.size()));
      if (d.digits.empty()) exp10 = 0;
      else exp10 = d.point - nInt;
      d.point = nInt;
    }
    expNegative = exp10 < 0;
    expStr = std::to_string(std::abs(exp10));
    std::size_t minExp = 0;
    for (char p : expPh) if (p == '0') ++minExp;
    while (expStr.size() < minExp) expStr.insert(expStr.begin(), '0');
  } else {
    roundDigits(d, d.point + static_cast<int>(fracPh.size()));
  }
  // Integer and fraction digits of d.
  for (int i = 0; i < d.point; ++i) intStr += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  for (std::size_t i = 0; i < fracPh.size(); ++i) {
    int idx = d.point + static_cast<int>(i);
    fracStr += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0';
  }

  // Integer part: padded to the placeholders from the first '0'/'?' on.
  std::size_t minInt = 0;
  for (std::size_t i = 0; i < intPh.size(); ++i)
    if (intPh[i] != '#') { minInt = intPh.size() - i; break; }
  std::string padded = intStr;
  std::string pad;
  while (padded.size() + pad.size() < minInt) {
    std::size_t posFromRight = padded.size() + pad.size();  // which placeholder (from the right)
    char ph = intPh[intPh.size() - 1 - posFromRight];
    pad.insert(pad.begin(), ph == '?' ? ' ' : '0');
  }
  std::string digitsOnly;
  for (char ch : pad) if (ch == '0') digitsOnly += ch;
  std::string intOut = sec.thousands ? group(digitsOnly + padded) : digitsOnly + padded;
  std::string blanks;
  for (char ch : pad) if (ch == ' ') blanks += ' ';
  intOut = blanks + intOut;

  // Fraction: trailing '#' drop zeros, trailing '?' show blanks.
  for (int i = static_cast<int>(fracPh.size()) - 1; i >= 0; --i) {
    if (fracStr[i] != '0' || fracPh[i] == '0') break;
    if (fracPh[i] == '#') fracStr.erase(i, 1);
    else fracStr[i] = ' ';
  }

  std::string out;
  bool intDone = false, fracDone = false, expDone = false;
  part = 0;
  for (const auto& t : sec.tokens) {
    switch (t.kind) {
      case Token::Literal: out += t.text; break;
      case Token::Percent: out += '%'; break;
      case Token::Text: break;
      case Token::General: break;
      case Token::Point: part = 1; out += '.'; break;
      case Token::Exponent:
        part = 2;
        out += 'E';
        if (expNegative) out += '-';
        else if (t.text == "+") out += '+';
        break;
      case Token::Digit:
        if (part == 0 && !intDone) { out += intOut; intDone = true; }
        else if (part == 1 && !fracDone) { out += fracStr; fracDone = true; }
        else if (part == 2 && !expDone) { out += expStr; expDone = true; }
        break;
    }
  }
  if (!intDone && (fracDone || part == 1) && !intStr.empty()) {
    // A code such as ".00" shows the integer digits before the point.
    auto p = out.find('.');
    if (p != std::string::npos) out.insert(p, intStr);
  }
  return out;
}

std::string renderGeneralSection(double a, const Section& sec) {
  std::string out;
  for (const auto& t : sec.tokens) {
    if (t.kind == Token::General) out += formatGeneralNumber(a);
    else if (t.kind == Token::Literal) out += t.text;
    else if (t.kind == Token::Percent) out += '%';
  }
  return out;
}

std::string renderText(std::string_view text, const Section& sec) {
  std::string out;
  bool any = false;
  for (const auto& t : sec.tokens) {
    if (t.kind == Token::Text) { out += text; any = true; }
    else if (t.kind == Token::Literal) out += t.text;
  }
  return any ? out : std::string(text);
}

bool isGeneral(std::string_view c) {
  return c.empty() || (c.size() == 7 && startsWithIgnoreCase(c, 0, "General"));
}

}  // namespace

std::string normalizeFormatCode(std::string_view code) {
  if (code == "G/通用格式" || code == "常规" || code == "通用格式") return "General";
  return std::string(code);
}

std::string formatValue(const Value& v, std::string_view rawCode, DateSystem system) {
  switch (v.type()) {
    case Value::Type::Empty: return "";
    case Value::Type::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case Value::Type::Error: return std::string(errorText(v.error()));
    default: break;
  }
  // The General format, most cells' by far, shown without taking its code apart.
  if (isGeneral(rawCode)) return v.isText() ? std::string(v.text()) : formatGeneralNumber(v.number());
  std::string code = normalizeFormatCode(rawCode);
  auto parts = splitSections(code);
  if (v.isText()) {
    if (parts.size() >= 4) return renderText(v.text(), parseSection(parts[3]));
    if (parts.size() == 1) {
      Section s = parseSection(parts[0]);
      for (auto& t : s.tokens) if (t.kind == Token::Text) return renderText(v.text(), s);
    }
    return std::string(v.text());
  }
  double x = v.number();
  if (!std::isfinite(x)) return "#NUM!";
  if (isGeneral(code)) return formatGeneralNumber(x);
  std::size_t idx = 0;
  bool negSection = false;
  if (parts.size() >= 2 && x < 0) { idx = 1; negSection = true; }
  if (parts.size() >= 3 && x == 0) idx = 2;
  if (auto shown = numfmt_detail::formatDateTime(negSection ? std::fabs(x) : x, parts[idx], system)) return *shown;
  Section sec = parseSection(parts[idx]);
  if (!sec.hasNumber) {
    // A section of literals only (e.g. "-" for zeros) or "@" for a number.
    bool text = false;
    for (auto& t : sec.tokens) if (t.kind == Token::Text) text = true;
    if (text) return renderText(formatGeneralNumber(x), sec);
    std::string out;
    for (auto& t : sec.tokens) if (t.kind == Token::Literal) out += t.text;
    return (x < 0 && !negSection ? "-" : "") + out;
  }
  double a = std::fabs(x);
  std::string body;
  bool general = false;
  for (auto& t : sec.tokens) if (t.kind == Token::General) general = true;
  body = general ? renderGeneralSection(a, sec) : renderNumber(a, sec);
  if (x < 0 && !negSection) body.insert(body.begin(), '-');
  return body;
}

namespace {
struct Builtin { int id; std::string_view code; };
// The file format lists 14 as "mm-dd-yy", 22 as "m/d/yy h:mm" and 47 as
// "mmss.0"; spreadsheet programs show 14 and 22 in the reader's date form
// (in English "m/d/yyyy") and 47 with its colon.
constexpr Builtin kBuiltins[] = {
    {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
    {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {14, "m/d/yyyy"}, {15, "d-mmm-yy"}, {16, "d-mmm"},
    {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"}, {48, "##0.0E+0"},
    {49, "@"}};
}  // namespace

std::string_view builtinFormatCode(int id) {
  for (auto& b : kBuiltins) if (b.id == id) return b.code;
  return "";
}

int builtinFormatId(std::string_view code) {
  for (auto& b : kBuiltins) if (b.code == code) return b.id;
  return -1;
}

}  // namespace peltrix::sheet
