#include "sheet/functions/criteria.h"

#include "sheet/functions/text_util.h"

namespace peltrix::sheet {

namespace {

constexpr char32_t kStar = 0xFFFFFFFF;
constexpr char32_t kAny = 0xFFFFFFFE;

void compilePattern(std::string_view s, std::vector<char32_t>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = textutil::nextCodePoint(s, i);
    if (c == '~' && i < s.size()) {
      out.push_back(textutil::foldLower(textutil::nextCodePoint(s, i)));
    } else if (c == '*') {
      if (out.empty() || out.back() != kStar) out.push_back(kStar);
    } else if (c == '?') {
      out.push_back(kAny);
    } else {
      out.push_back(textutil::foldLower(c));
    }
  }
}

// Greedy match with backtracking to the last star; linear in practice.
bool matchCompiled(const std::vector<char32_t>& pat, std::string_view text) {
  const std::size_t np = pat.size();
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < np && pat[p] == kStar) {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < np) {
      std::size_t t2 = t;
      char32_t c = textutil::foldLower(textutil::nextCodePoint(text, t2));
      if (pat[p] == kAny || pat[p] == c) {
        ++p;
        t = t2;
        continue;
      }
    }
    if (starP != std::string_view::npos) {
      p = starP;
      textutil::nextCodePoint(text, starT);
      t = starT;
      continue;
    }
    return false;
  }
  while (p < np && pat[p] == kStar) ++p;
  return p == np;
}

bool hasWildcardChars(std::string_view s) { return s.find_first_of("*?~") != std::string_view::npos; }

inline bool applyOrder(Criterion::Op op, int c) {
  switch (op) {
    case Criterion::Op::Lt: return c < 0;
    case Criterion::Op::Le: return c <= 0;
    case Criterion::Op::Gt: return c > 0;
    case Criterion::Op::Ge: return c >= 0;
    default: return c == 0;
  }
}

}  // namespace

TextPattern::TextPattern(std::string_view pattern) { compilePattern(pattern, tokens_); }
TextPattern TextPattern::startingWith(std::string_view pattern) {
  TextPattern p(pattern);
  if (p.tokens_.empty() || p.tokens_.back() != kStar) p.tokens_.push_back(kStar);
  return p;
}
bool TextPattern::matches(std::string_view text) const { return matchCompiled(tokens_, text); }
bool TextPattern::hasWildcards(std::string_view text) { return hasWildcardChars(text); }

bool wildcardMatch(std::string_view pattern, std::string_view text) { return TextPattern(pattern).matches(text); }

std::string literalCriterion(std::string_view text) {
  std::string out = "=";
  for (char c : text) {
    if (c == '*' || c == '?' || c == '~') out += '~';
    out += c;
  }
  return out;
}

Criterion Criterion::parse(std::string_view s, Style style) {
  Criterion k;
  std::string_view operand = s;
  bool explicitOp = true;
  if (s.starts_with("<=")) {
    k.op_ = Op::Le, operand = s.substr(2);
  } else if (s.starts_with(">=")) {
    k.op_ = Op::Ge, operand = s.substr(2);
  } else if (s.starts_with("<>")) {
    k.op_ = Op::Ne, operand = s.substr(2);
  } else if (s.starts_with("<")) {
    k.op_ = Op::Lt, operand = s.substr(1);
  } else if (s.starts_with(">")) {
    k.op_ = Op::Gt, operand = s.substr(1);
  } else if (s.starts_with("=")) {
    k.op_ = Op::Eq, operand = s.substr(1);
  } else {
    explicitOp = false;
  }

  double d;
  ErrorCode e;
  if (operand.empty() && (k.op_ == Op::Eq || k.op_ == Op::Ne)) {
    k.kind_ = explicitOp ? Kind::Blank : Kind::BlankOrEmptyText;
  } else if (parseValueText(operand, d)) {
    k.kind_ = Kind::Number;
    k.number_ = d;
  } else if (textEqualsIgnoreCase(operand, "TRUE") || textEqualsIgnoreCase(operand, "FALSE")) {
    k.kind_ = Kind::Boolean;
    k.boolean_ = textEqualsIgnoreCase(operand, "TRUE");
  } else if (parseErrorText(operand, e)) {
    k.kind_ = Kind::Error;
    k.error_ = e;
  } else {
    k.kind_ = Kind::Text;
    k.text_ = std::string(operand);
    if (!explicitOp && style == Style::Database) {  // the cells that begin with it
      k.wildcard_ = true;
      k.pattern_ = TextPattern(k.text_ + "*");
    } else if ((k.op_ == Op::Eq || k.op_ == Op::Ne) && hasWildcardChars(operand)) {
      k.wildcard_ = true;
      k.pattern_ = TextPattern(operand);
    }
  }
  k.settle();
  return k;
}

Criterion Criterion::fromValue(const Value& v, Style style) {
  Criterion k;
  switch (v.type()) {
    case Value::Type::Text: return parse(v.text(), style);
    case Value::Type::Number:
      k.kind_ = Kind::Number;
      k.number_ = v.number();
      break;
    case Value::Type::Empty:
      k.kind_ = Kind::Number;
      k.number_ = 0;
      break;
    case Value::Type::Boolean:
      k.kind_ = Kind::Boolean;
      k.boolean_ = v.boolean();
      break;
    case Value::Type::Error:
      k.kind_ = Kind::Error;
      k.error_ = v.error();
      break;
  }
  k.settle();
  return k;
}

bool Criterion::matchesText(std::string_view s) const {
  if (wildcard_) return pattern_.matches(s);
  return textEqualsIgnoreCase(s, text_);
}

bool Criterion::matchesPositive(const Value& cell) const {
  const Op op = op_ == Op::Ne ? Op::Eq : op_;
  switch (kind_) {
    case Kind::Number:
      if (cell.isNumber()) {
        const double x = cell.number();
        return applyOrder(op, x < number_ ? -1 : (x > number_ ? 1 : 0));
      }
      if (op == Op::Eq && cell.isText()) {  // "3" in a cell equals the criterion 3
        double x;
        return parseNumber(cell.text(), x) && x == number_;
      }
      return false;
    case Kind::Text:
      if (!cell.isText()) return false;
      if (op == Op::Eq) return matchesText(cell.text());
      return applyOrder(op, textCompareIgnoreCase(cell.text(), text_));
    case Kind::Boolean:
      if (!cell.isBoolean()) return false;
      return applyOrder(op, cell.boolean() == boolean_ ? 0 : (cell.boolean() ? 1 : -1));
    case Kind::Error:
      return op == Op::Eq && cell.isError() && cell.error() == error_;
    case Kind::Blank:
      return cell.isEmpty();
    case Kind::BlankOrEmptyText:
      return cell.isEmpty() || (cell.isText() && cell.text().empty());
  }
  return false;
}

void Criterion::settle() {
  numberEq_ = kind_ == Kind::Number && op_ == Op::Eq;
  matchesEmpty_ = matches(Value());
}

bool Criterion::matchesSlow(const Value& cell) const {
  const bool m = matchesPositive(cell);
  return op_ == Op::Ne ? !m : m;
}

}  // namespace peltrix::sheet
