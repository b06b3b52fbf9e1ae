// The formula reader: R1C1 and A1 text into one compiled program.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sheet/formula/program.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

namespace {

bool isNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// One corner of a reference as written.
struct Corner {
  bool hasR = false, hasC = false;
  bool rAbs = false, cAbs = false;
  std::int32_t r = 0, c = 0;  // number when absolute, offset when relative
};

// R1C1 corner at s[j]: "R", "R5", "R[-1]", "C", "C3", "C[2]" and combinations.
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

// A1 corner at s[j]: "$B$14", "E" (column only) or "5" (row only). Column-only and
// row-only corners are accepted only when allowPartial (inside "E:E" / "5:5").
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

}  // namespace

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

namespace {

// Bounds that keep reading, compiling and printing a formula within the stack: levels
// of parentheses, function calls and signs (the spreadsheet allows 64 levels of nested
// functions), and the depth of the formula's tree (a chain of 4096 operators, as in
// "=1+1+...+1", already takes the spreadsheet's 8192 characters).
constexpr int kMaxNesting = 255;
constexpr std::uint32_t kMaxTreeDepth = 4096;

struct Parser {
  std::string_view s;
  std::size_t i = 0;
  bool a1;
  std::int32_t row, col;
  const SlotResolver& resolve;
  Program& p;
  int nesting = 0;
  std::vector<std::uint32_t> depth;  // of each node's subtree

  struct Nest {
    Parser& parser;
    explicit Nest(Parser& pr) : parser(pr) {
      if (++parser.nesting > kMaxNesting)
        parser.fail("the formula is nested too deeply (more than " + std::to_string(kMaxNesting) +
                    " levels of parentheses, functions and signs)");
    }
    ~Nest() { --parser.nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
  };

  [[noreturn]] void fail(const std::string& what) const {
    throw FormulaError(what + " at position " + std::to_string(i + 1) + " of \"" + std::string(s) + "\"");
  }
  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool peek(char c) {
    ws();
    return i < s.size() && s[i] == c;
  }
  bool eat(char c) {
    if (peek(c)) {
      ++i;
      return true;
    }
    return false;
  }
  std::uint32_t add(Node n) {
    std::uint32_t d = 1;
    for (std::uint32_t k : n.kids) d = std::max(d, depth[k] + 1);
    if (d > kMaxTreeDepth)
      fail("the formula is too long a chain of operations (more than " + std::to_string(kMaxTreeDepth) + " deep)");
    depth.push_back(d);
    p.nodes.push_back(std::move(n));
    return std::uint32_t(p.nodes.size() - 1);
  }
  std::uint32_t binary(Op op, std::uint32_t l, std::uint32_t r) {
    Node n{Node::Binary};
    n.op = op;
    n.kids = {l, r};
    return add(std::move(n));
  }

  std::uint32_t parseCompare() {
    Nest nest(*this);
    std::uint32_t l = parseConcat();
    for (;;) {
      ws();
      if (i >= s.size()) return l;
      Op op;
      std::size_t len = 1;
      std::string_view t = s.substr(i);
      if (t.starts_with("<=")) op = Op::Le, len = 2;
      else if (t.starts_with(">=")) op = Op::Ge, len = 2;
      else if (t.starts_with("<>")) op = Op::Ne, len = 2;
      else if (t[0] == '<') op = Op::Lt;
      else if (t[0] == '>') op = Op::Gt;
      else if (t[0] == '=') op = Op::Eq;
      else return l;
      i += len;
      l = binary(op, l, parseConcat());
    }
  }
  std::uint32_t parseConcat() {
    std::uint32_t l = parseAdd();
    while (eat('&')) l = binary(Op::Concat, l, parseAdd());
    return l;
  }
  std::uint32_t parseAdd() {
    std::uint32_t l = parseMul();
    for (;;) {
      if (eat('+')) l = binary(Op::Add, l, parseMul());
      else if (eat('-')) l = binary(Op::Sub, l, parseMul());
      else return l;
    }
  }
  std::uint32_t parseMul() {
    std::uint32_t l = parsePow();
    for (;;) {
      if (eat('*')) l = binary(Op::Mul, l, parsePow());
      else if (eat('/')) l = binary(Op::Div, l, parsePow());
      else return l;
    }
  }
  std::uint32_t parsePow() {
    std::uint32_t l = parseUnary();
    while (eat('^')) l = binary(Op::Pow, l, parseUnary());
    return l;
  }
  std::uint32_t parseUnary() {
    ws();
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
      Op op = s[i] == '-' ? Op::Neg : Op::Plus;
      ++i;
      Node n{Node::Unary};
      n.op = op;
      {
        Nest nest(*this);
        n.kids = {parseUnary()};
      }
      return add(std::move(n));
    }
    std::uint32_t e = parseRangeOperand();
    while (eat('%')) {
      Node n{Node::Percent};
      n.op = Op::Percent;
      n.kids = {e};
      e = add(std::move(n));
    }
    return e;
  }

  // True for an expression whose value may be a reference: a reference, INDEX, CHOOSE,
  // IF, another ":" and such in parentheses; also #REF!, which a reference that left the
  // sheet prints as ("R[-1]C:R[2]C:INDEX(...)" in row 1 is "#REF!:INDEX(...)" in A1).
  bool mayBeReference(std::uint32_t id) const {
    const Node& n = p.nodes[id];
    switch (n.kind) {
      case Node::Ref:
      case Node::Range: return true;
      case Node::Error: return n.a == std::uint32_t(ErrorCode::Ref);
      case Node::Paren: return mayBeReference(n.kids[0]);
      case Node::Call: return n.text == "INDEX" || n.text == "CHOOSE" || n.text == "IF";
      default: return false;
    }
  }

  // The ":" operator between references computed by the formula ("A9:CHOOSE(2,A10,A11)",
  // "INDEX(...):INDEX(...)"); a plain "A1:B2" is one reference (parseReference).
  std::uint32_t parseRangeOperand() {
    const std::uint32_t firstRef = std::uint32_t(p.refs.size());
    std::uint32_t l = parsePrimary();
    while (mayBeReference(l) && peek(':')) {
      ++i;
      std::uint32_t r = parsePrimary();
      if (!mayBeReference(r)) fail("reference expected after ':'");
      Node n{Node::Range};
      n.kids = {l, r};
      l = add(std::move(n));
      // Every sheet the operands' references name gets the rectangle around them.
      const std::uint32_t lastRef = std::uint32_t(p.refs.size());
      for (std::uint32_t k = firstRef; k < lastRef; ++k) {
        bool known = false;
        for (const RangeHull& h : p.hulls)
          if (h.first == firstRef && h.last == lastRef && h.slot == p.refs[k].slot) known = true;
        if (!known) p.hulls.push_back(RangeHull{firstRef, lastRef, p.refs[k].slot});
      }
    }
    return l;
  }

  std::uint32_t parseNumber() {
    std::size_t st = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
    if (i == st || (i == st + 1 && s[st] == '.')) fail("malformed number");
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      std::size_t k = i + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      if (k < s.size() && isDigit(s[k])) {
        while (k < s.size() && isDigit(s[k])) ++k;
        i = k;
      } else {
        fail("malformed number");
      }
    }
    if (i < s.size() && (isAlpha(s[i]) || s[i] == '_')) fail("malformed number");
    Node n{Node::Number};
    n.text = std::string(s.substr(st, i - st));
    n.a = std::uint32_t(p.nums.size());
    double v = std::strtod(n.text.c_str(), nullptr);
    if (std::fabs(v) < DBL_MIN) v = 0;  // below the smallest normal number: 0, as the spreadsheet has no denormals
    p.nums.push_back(v);
    return add(std::move(n));
  }

  std::string parseStringLiteral() {
    ++i;  // opening quote
    std::string out;
    for (;;) {
      if (i >= s.size()) fail("unterminated text");
      if (s[i] == '"') {
        if (i + 1 < s.size() && s[i + 1] == '"') {
          out += '"';
          i += 2;
          continue;
        }
        ++i;
        return out;
      }
      out += s[i++];
    }
  }

  bool scanErrorLiteral(ErrorCode& e) {
    static const char* texts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    static const ErrorCode codes[] = {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref,
                                      ErrorCode::Name, ErrorCode::Num,  ErrorCode::NA};
    for (int k = 0; k < 7; ++k) {
      std::size_t len = std::strlen(texts[k]);
      if (s.size() - i >= len) {
        bool eq = true;
        for (std::size_t m = 0; m < len; ++m)
          if (upper(s[i + m]) != texts[k][m]) eq = false;
        if (eq) {
          i += len;
          e = codes[k];
          return true;
        }
      }
    }
    return false;
  }

  std::uint32_t parseArray() {
    ++i;  // '{'
    ArrayConst ac;
    std::int32_t cols = 0, rowsSeen = 0, inRow = 0;
    for (;;) {
      ws();
      if (i >= s.size()) fail("unterminated array");
      std::size_t st = i;
      Value v;
      if (s[i] == '"') {
        v = Value(parseStringLiteral());
      } else if (s[i] == '#') {
        ErrorCode e;
        if (!scanErrorLiteral(e)) fail("unknown error value");
        v = Value(e);
      } else if (s[i] == '-' || s[i] == '+' || isDigit(s[i]) || s[i] == '.') {
        bool neg = s[i] == '-';
        if (s[i] == '-' || s[i] == '+') ++i;
        std::size_t before = p.nums.size();
        std::uint32_t nn = parseNumber();
        double d = p.nums[p.nodes[nn].a];
        p.nums.resize(before);
        p.nodes.pop_back();
        v = std::isfinite(d) ? Value(neg ? -d : d) : Value(ErrorCode::Num);
      } else {
        std::size_t k = i;
        while (k < s.size() && isAlpha(s[k])) ++k;
        std::string w(s.substr(i, k - i));
        for (char& ch : w) ch = upper(ch);
        if (w == "TRUE" || w == "FALSE") {
          v = Value(w == "TRUE");
          i = k;
        } else {
          fail("invalid array element");
        }
      }
      std::string lit(s.substr(st, i - st));
      ac.values.push_back(v);
      ac.literal.push_back(lit);
      ++inRow;
      ws();
      if (i >= s.size()) fail("unterminated array");
      if (s[i] == ',') {
        ++i;
        continue;
      }
      if (s[i] == ';' || s[i] == '}') {
        if (rowsSeen == 0) cols = inRow;
        else if (inRow != cols) fail("array rows of different lengths");
        ++rowsSeen;
        inRow = 0;
        if (s[i++] == '}') break;
        continue;
      }
      fail("unexpected character in array");
    }
    ac.rows = rowsSeen;
    ac.cols = cols;
    auto blk = std::make_shared<ArrayBlock>(ac.rows, ac.cols);
    for (std::int32_t r = 0; r < ac.rows; ++r)
      for (std::int32_t c = 0; c < ac.cols; ++c) blk->ref(r, c) = ac.values[std::size_t(r) * ac.cols + c];
    ac.block = blk;
    Node n{Node::Array};
    n.a = std::uint32_t(p.arrays.size());
    p.arrays.push_back(std::move(ac));
    return add(std::move(n));
  }

  // Reads a sheet prefix at i ("Name!", "'Name x'!", "[Book]Name!", "'[Book]Name'!").
  // Returns false (and leaves i) when there is none.
  bool scanSheetPrefix(std::string& book, std::string& sheet) {
    std::size_t k = i;
    book.clear();
    sheet.clear();
    if (k < s.size() && s[k] == '\'') {
      ++k;
      std::string content;
      for (;;) {
        if (k >= s.size()) return false;
        if (s[k] == '\'') {
          if (k + 1 < s.size() && s[k + 1] == '\'') {
            content += '\'';
            k += 2;
            continue;
          }
          ++k;
          break;
        }
        content += s[k++];
      }
      if (k >= s.size() || s[k] != '!') return false;
      ++k;
      if (!content.empty() && content[0] == '[') {
        auto close = content.find(']');
        if (close == std::string::npos) return false;
        book = content.substr(1, close - 1);
        sheet = content.substr(close + 1);
      } else {
        sheet = content;
      }
    } else {
      if (k < s.size() && s[k] == '[') {
        auto close = s.find(']', k);
        if (close == std::string_view::npos) return false;
        book = std::string(s.substr(k + 1, close - k - 1));
        k = close + 1;
      }
      std::size_t st = k;
      while (k < s.size() && isNameChar(static_cast<unsigned char>(s[k]))) ++k;
      if (k == st || k >= s.size() || s[k] != '!') return false;
      sheet = std::string(s.substr(st, k - st));
      ++k;
    }
    if (sheet.empty()) return false;
    i = k;
    return true;
  }

  bool scanCorner(Corner& c, bool allowPartial) {
    std::size_t k = i;
    bool ok = a1 ? scanA1(s, k, c, allowPartial) : scanR1C1(s, k, c);
    if (ok) i = k;
    return ok;
  }

  // In A1 a corner holds absolute numbers; the program keeps relative ones as offsets.
  void setCoord(std::int32_t& v, std::uint8_t& flags, std::uint8_t absBit, bool isAbs, std::int32_t n, std::int32_t base) {
    if (isAbs) {
      flags |= absBit;
      v = n;
    } else {
      v = a1 ? n - base : n;
    }
  }

  std::uint32_t parseReference(std::shared_ptr<SheetSlot> slot, bool mustBeRef) {
    Corner c1;
    std::size_t start = i;
    if (!scanCorner(c1, true)) {
      if (mustBeRef) {
        // "Sheet!#REF!"
        ErrorCode e;
        if (i < s.size() && s[i] == '#' && scanErrorLiteral(e) && e == ErrorCode::Ref) {
          RefSpec r;
          r.slot = slot;
          r.refError = true;
          Node n{Node::Ref};
          n.a = std::uint32_t(p.refs.size());
          p.refs.push_back(std::move(r));
          return add(std::move(n));
        }
        fail("reference expected");
      }
      return UINT32_MAX;
    }
    Corner c2 = c1;
    bool range = false;
    std::size_t save = i;
    ws();
    if (i < s.size() && s[i] == ':') {
      ++i;
      ws();
      std::string book, sheet;
      std::size_t beforePrefix = i;
      bool prefixed = scanSheetPrefix(book, sheet);
      if (prefixed) {
        auto other = resolve(book, sheet);
        if (other != slot) {
          i = beforePrefix;
          fail("a range cannot span sheets");
        }
      }
      if (scanCorner(c2, true)) {
        range = true;
      } else if (prefixed || !(c1.hasR && c1.hasC)) {
        fail("reference expected after ':'");
      } else {
        i = save;  // "A9:INDEX(...)": the ":" operator between references (parseRangeOperand)
      }
    } else {
      i = save;
    }
    bool partial1 = !(c1.hasR && c1.hasC), partial2 = !(c2.hasR && c2.hasC);
    RefSpec r;
    r.slot = std::move(slot);
    if (!partial1 && !partial2) {
      r.kind = range ? RefSpec::Area : RefSpec::Cell;
    } else if (c1.hasR && !c1.hasC && c2.hasR && !c2.hasC) {
      r.kind = RefSpec::Rows;
    } else if (c1.hasC && !c1.hasR && c2.hasC && !c2.hasR) {
      r.kind = RefSpec::Cols;
    } else {
      i = start;
      if (a1 && !mustBeRef) return UINT32_MAX;
      fail("malformed reference");
    }
    if (a1 && !range && r.kind != RefSpec::Cell) {
      i = start;
      if (!mustBeRef) return UINT32_MAX;
      fail("malformed reference");
    }
    if (r.kind == RefSpec::Cell || r.kind == RefSpec::Area || r.kind == RefSpec::Rows) {
      setCoord(r.r1, r.flags, RefSpec::R1Abs, c1.rAbs, c1.r, row);
      setCoord(r.r2, r.flags, RefSpec::R2Abs, c2.rAbs, c2.r, row);
    }
    if (r.kind == RefSpec::Cell || r.kind == RefSpec::Area || r.kind == RefSpec::Cols) {
      setCoord(r.c1, r.flags, RefSpec::C1Abs, c1.cAbs, c1.c, col);
      setCoord(r.c2, r.flags, RefSpec::C2Abs, c2.cAbs, c2.c, col);
    }
    if (r.kind == RefSpec::Rows) {
      r.c1 = 1;
      r.c2 = kMaxCols;
      r.flags |= RefSpec::C1Abs | RefSpec::C2Abs;
    }
    if (r.kind == RefSpec::Cols) {
      r.r1 = 1;
      r.r2 = kMaxRows;
      r.flags |= RefSpec::R1Abs | RefSpec::R2Abs;
    }
    Node n{Node::Ref};
    n.a = std::uint32_t(p.refs.size());
    p.refs.push_back(std::move(r));
    return add(std::move(n));
  }

  std::uint32_t parseCall(std::string name) {
    ++i;  // '('
    std::string up = name;
    for (char& ch : up) ch = upper(ch);
    Node n{Node::Call};
    n.text = up;
    ws();
    if (i < s.size() && s[i] == ')') {
      ++i;
    } else {
      for (;;) {
        ws();
        if (i < s.size() && (s[i] == ',' || s[i] == ')')) {
          n.kids.push_back(add(Node{Node::Missing}));
        } else {
          n.kids.push_back(parseCompare());
        }
        ws();
        if (i >= s.size()) fail("missing ')'");
        if (s[i] == ',') {
          ++i;
          continue;
        }
        if (s[i] == ')') {
          ++i;
          break;
        }
        fail("expected ',' or ')'");
      }
    }
    int argc = int(n.kids.size());
    auto need = [&](int lo, int hi) {
      if (argc < lo || (hi >= 0 && argc > hi)) fail("wrong number of arguments to " + up);
    };
    if (up == "IF") need(2, 3);
    else if (up == "CHOOSE") need(2, 255);
    else if (up == "IFERROR" || up == "IFNA") need(2, 2);
    else if (const FunctionInfo* fi = findFunction(up)) {
      need(fi->minArgs, fi->maxArgs);
      n.a = std::uint32_t(p.fns.size());
      p.fns.push_back(fi);
      if (fi->isVolatile) p.isVolatile = true;
    } else {
      n.a = UINT32_MAX;  // unknown: #NAME?
    }
    return add(std::move(n));
  }

  std::uint32_t parsePrimary() {
    ws();
    if (i >= s.size()) fail("operand expected");
    char c = s[i];
    if (c == '(') {
      ++i;
      Node n{Node::Paren};
      n.kids = {parseCompare()};
      if (!eat(')')) fail("missing ')'");
      return add(std::move(n));
    }
    if (c == '"') {
      Node n{Node::String};
      n.text = parseStringLiteral();
      n.a = std::uint32_t(p.strs.size());
      p.strs.emplace_back(n.text);
      return add(std::move(n));
    }
    if (c == '{') return parseArray();
    if (c == '#') {
      ErrorCode e;
      if (!scanErrorLiteral(e)) fail("unknown error value");
      Node n{Node::Error};
      n.a = std::uint32_t(e);
      return add(std::move(n));
    }
    if (isDigit(c) || c == '.') {
      if (a1 && isDigit(c)) {  // "5:5" whole rows
        std::uint32_t r = parseReference(nullptr, false);
        if (r != UINT32_MAX) return r;
      }
      return parseNumber();
    }
    std::string book, sheet;
    if (c == '\'' || c == '[' || isNameChar(static_cast<unsigned char>(c)) || c == '$') {
      std::size_t save = i;
      if (scanSheetPrefix(book, sheet)) {
        auto slot = resolve(book, sheet);
        return parseReference(std::move(slot), true);
      }
      i = save;
      if (c == '\'' || c == '[') fail("malformed sheet name");
      std::uint32_t r = parseReference(nullptr, false);
      if (r != UINT32_MAX) return r;
      if (c == '$') fail("malformed reference");
      std::size_t st = i;
      while (i < s.size() && isNameChar(static_cast<unsigned char>(s[i]))) ++i;
      std::string name(s.substr(st, i - st));
      if (i < s.size() && s[i] == '(') return parseCall(name);
      std::string up = name;
      for (char& ch : up) ch = upper(ch);
      if (up == "TRUE" || up == "FALSE") {
        Node n{Node::Bool};
        n.a = up == "TRUE";
        return add(std::move(n));
      }
      if (!isAlpha(name[0]) && name[0] != '_' && static_cast<unsigned char>(name[0]) < 0x80) fail("unexpected character");
      // A name must read as a name in both notations, as the spreadsheet's rule for
      // names has it: the formula is printed in either and read back (a saved workbook
      // holds A1 text). A name that the other notation reads as a reference ("ZC3",
      // "Dat3" are A1 cells; "R", "RC", "R1C1", "R08C" are R1C1 references) would change
      // meaning on the way, so it is refused. A1 shapes beyond the sheet ("XFE1",
      // "MAXO2", "A0") are names in both, as the spreadsheet reads them; R1C1 shapes
      // beyond it ("R0C1", "RC16385") are a mistake in a reference, refused in both.
      if (shapedLikeR1C1Reference(name)) {
        i = st;
        fail(a1 ? "a name that reads as an R1C1 reference outside the sheet" : "reference outside the sheet");
      }
      if (readsAsReferenceInOtherNotation(name, a1)) {
        i = st;
        fail(std::string("'") + name + "' cannot be a name: it reads as a cell reference in " +
             (a1 ? "R1C1" : "A1") + " notation");
      }
      Node n{Node::Name};
      n.text = name;
      return add(std::move(n));
    }
    fail(std::string("unexpected character '") + c + "'");
  }
};

// --- compiling the tree into bytecode ---

struct Compiler {
  Program& p;
  void emit(Instr in) { p.code.push_back(in); }
  std::uint32_t here() const { return std::uint32_t(p.code.size()); }

  void compile(std::uint32_t id, bool arr) {
    const Node& n = p.nodes[id];
    switch (n.kind) {
      case Node::Number:  // a literal beyond the largest number is #NUM!
        if (std::isfinite(p.nums[n.a])) emit({Op::Num, arr, 0, n.a});
        else emit({Op::Err, arr, 0, std::uint32_t(ErrorCode::Num)});
        break;
      case Node::String: emit({Op::Str, arr, 0, n.a}); break;
      case Node::Bool: emit({Op::Bool, arr, 0, n.a}); break;
      case Node::Error: emit({Op::Err, arr, 0, n.a}); break;
      case Node::Ref: emit({Op::Ref, arr, 0, n.a}); break;
      case Node::Array: emit({Op::Array, arr, 0, n.a}); break;
      case Node::Missing: emit({Op::Missing, arr, 0, 0}); break;
      case Node::Name: emit({Op::NameError, arr, 0, 0}); break;
      case Node::Paren: compile(n.kids[0], arr); break;
      case Node::Unary:
      case Node::Percent:
        compile(n.kids[0], arr);
        emit({n.op, arr, 0, 0});
        break;
      case Node::Binary:
        compile(n.kids[0], arr);
        compile(n.kids[1], arr);
        emit({n.op, arr, 0, 0});
        break;
      case Node::Call: compileCall(n, arr); break;
      case Node::Range:
        compile(n.kids[0], arr);
        compile(n.kids[1], arr);
        emit({Op::Range, arr, 0, 0});
        break;
    }
  }

  void compileCall(const Node& n, bool arr) {
    std::vector<std::uint32_t> kids = n.kids;  // n may move as nodes do not grow here, but be safe
    if (n.text == "IF") {
      compile(kids[0], arr);
      std::uint32_t cond = here();
      emit({Op::IfCond, arr, 0, 0, 0});
      compile(kids[1], arr);
      std::uint32_t jmp = here();
      emit({Op::Jump, arr, 0, 0});
      p.code[cond].a = here();
      if (kids.size() > 2) compile(kids[2], arr);
      else emit({Op::Bool, arr, 0, 0});
      p.code[jmp].a = here();
      p.code[cond].b = here();
      return;
    }
    if (n.text == "CHOOSE") {
      compile(kids[0], arr);
      std::uint32_t table = std::uint32_t(p.jumps.size());
      std::uint16_t opts = std::uint16_t(kids.size() - 1);
      p.jumps.resize(p.jumps.size() + opts + 1);
      emit({Op::Choose, arr, opts, table});
      std::vector<std::uint32_t> ends;
      for (std::size_t k = 1; k < kids.size(); ++k) {
        p.jumps[table + k - 1] = here();
        compile(kids[k], arr);
        ends.push_back(here());
        emit({Op::Jump, arr, 0, 0});
      }
      for (auto e : ends) p.code[e].a = here();
      p.jumps[table + opts] = here();
      return;
    }
    if (n.text == "IFERROR" || n.text == "IFNA") {
      compile(kids[0], arr);
      std::uint32_t at = here();
      emit({n.text == "IFERROR" ? Op::IfError : Op::IfNa, arr, 0, 0});
      compile(kids[1], arr);
      p.code[at].a = here();
      return;
    }
    if (n.a == UINT32_MAX) {
      for (auto k : kids) compile(k, arr);
      emit({Op::NameError, arr, std::uint16_t(kids.size()), 0});
      return;
    }
    const FunctionInfo* fi = p.fns[n.a];
    for (std::size_t k = 0; k < kids.size(); ++k) {
      std::uint32_t bit = k < 31 ? (1u << k) : (1u << 31);
      compile(kids[k], arr || (fi->blockArgs & bit) != 0);
    }
    emit({Op::Call, arr, std::uint16_t(kids.size()), n.a});
  }
};

}  // namespace

std::string unknownNameIn(const Program& p) {
  for (const Node& n : p.nodes)
    if (n.kind == Node::Name || (n.kind == Node::Call && n.a == UINT32_MAX)) return n.text;
  return {};
}

std::unique_ptr<Program> parseFormula(std::string_view text, bool a1, std::int32_t row, std::int32_t col,
                                      const SlotResolver& resolve) {
  auto p = std::make_unique<Program>();
  std::string_view body = text;
  if (!body.empty() && body[0] == '=') body.remove_prefix(1);
  Parser ps{body, 0, a1, row, col, resolve, *p, 0, {}};
  ps.ws();
  if (ps.i >= body.size()) throw FormulaError("empty formula");
  p->root = ps.parseCompare();
  ps.ws();
  if (ps.i < body.size()) {
    if (body[ps.i] == ')') ps.fail("unbalanced ')'");
    ps.fail(std::string("unexpected '") + body[ps.i] + "'");
  }
  Compiler cp{*p};
  cp.compile(p->root, false);
  // A formula whose last operation is an addition or subtraction (not in parentheses)
  // gets the near-zero adjustment of its result.
  const Node& top = p->nodes[p->root];
  if (top.kind == Node::Binary && (top.op == Op::Add || top.op == Op::Sub) && !p->code.empty()) p->code.back().b = 1;
  p->maxStack = std::uint32_t(p->code.size()) + 1;
  for (const RefSpec& r : p->refs)
    if (r.slot) p->crossSheet = true;
  return p;
}

bool parseAddress(std::string_view text, std::int32_t& r1, std::int32_t& c1, std::int32_t& r2, std::int32_t& c2) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  for (int mode = 0; mode < 2; ++mode) {
    Corner a, b;
    std::size_t j = 0;
    bool ok = mode == 0 ? scanA1(text, j, a, true) : scanR1C1(text, j, a);
    if (!ok) continue;
    b = a;
    bool range = false;
    if (j < text.size() && text[j] == ':') {
      ++j;
      ok = mode == 0 ? scanA1(text, j, b, true) : scanR1C1(text, j, b);
      if (!ok) continue;
      range = true;
    }
    if (j != text.size()) continue;
    if (mode == 1 && ((a.hasR && !a.rAbs) || (a.hasC && !a.cAbs) || (b.hasR && !b.rAbs) || (b.hasC && !b.cAbs)))
      continue;
    bool full1 = a.hasR && a.hasC, full2 = b.hasR && b.hasC;
    if (full1 && full2) {
      r1 = a.r, c1 = a.c, r2 = b.r, c2 = b.c;
    } else if (a.hasR && !a.hasC && b.hasR && !b.hasC && (range || mode == 1)) {
      r1 = a.r, r2 = b.r, c1 = 1, c2 = kMaxCols;
    } else if (a.hasC && !a.hasR && b.hasC && !b.hasR && (range || mode == 1)) {
      c1 = a.c, c2 = b.c, r1 = 1, r2 = kMaxRows;
    } else {
      continue;
    }
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    return true;
  }
  return false;
}

bool a1ToR1C1(std::string_view t, std::int32_t row, std::int32_t col, std::string& out) {
  out.clear();
  out.reserve(t.size() + 16);
  auto part = [&](char letter, bool abs, std::int32_t n, std::int32_t base) {
    out += letter;
    if (abs) out += std::to_string(n);
    else if (n != base) out += "[" + std::to_string(n - base) + "]";
  };
  std::size_t i = 0;
  if (!t.empty() && t[0] == '=') out += t[i++];
  while (i < t.size()) {
    char c = t[i];
    unsigned char uc = static_cast<unsigned char>(c);
    if (c == '"') {  // text, copied as written
      std::size_t k = i + 1;
      for (;;) {
        if (k >= t.size()) return false;
        if (t[k] == '"') {
          if (k + 1 < t.size() && t[k + 1] == '"') {
            k += 2;
            continue;
          }
          ++k;
          break;
        }
        ++k;
      }
      out.append(t.substr(i, k - i));
      i = k;
    } else if (c == '\'') {  // quoted sheet name
      std::size_t k = i + 1;
      for (;;) {
        if (k >= t.size()) return false;
        if (t[k] == '\'') {
          if (k + 1 < t.size() && t[k + 1] == '\'') {
            k += 2;
            continue;
          }
          ++k;
          break;
        }
        ++k;
      }
      if (k >= t.size() || t[k] != '!') return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
    } else if (c == '[' || c == '{') {  // book name, array constant
      std::size_t k = t.find(c == '[' ? ']' : '}', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
    } else if (c == '#') {  // an error value, exactly: "#REF!/A1" is "#REF!", "/" and a cell
      static const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
      std::size_t len = 0;
      for (const char* e : errors) {
        const std::size_t n = std::strlen(e);
        bool eq = t.size() - i >= n;
        for (std::size_t m = 0; eq && m < n; ++m) eq = upper(t[i + m]) == e[m];
        if (eq) len = n;
      }
      if (len == 0) return false;  // the full parser reports it
      out.append(t.substr(i, len));
      i += len;
    } else if (isDigit(c) || c == '.') {
      std::size_t k = i;
      while (k < t.size() && (isDigit(t[k]) || t[k] == '.')) ++k;
      if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        while (k < t.size() && isDigit(t[k])) ++k;
      }
      if (k < t.size() && (t[k] == ':' || isAlpha(t[k]) || t[k] == '!')) return false;  // "5:5", "2024!"
      out.append(t.substr(i, k - i));
      i = k;
    } else if (isAlpha(c) || c == '_' || c == '$' || c == '\\' || uc >= 0x80) {
      std::size_t k = i;
      while (k < t.size() && (isNameChar(static_cast<unsigned char>(t[k])) || t[k] == '$')) ++k;
      if (k == i) return false;  // a character no name holds ("\"): the full parser reports it
      std::string_view run = t.substr(i, k - i);
      if (k < t.size() && (t[k] == '!' || t[k] == '(')) {
        if (run.find('$') != std::string_view::npos) return false;
        out.append(run);
        i = k;
        continue;
      }
      std::size_t j = 0;
      Corner cn;
      if (scanA1(run, j, cn, false) && j == run.size()) {
        part('R', cn.rAbs, cn.r, row);
        part('C', cn.cAbs, cn.c, col);
      } else {
        if (run.find('$') != std::string_view::npos) return false;
        std::size_t m = 0;
        while (m < run.size() && isAlpha(run[m])) ++m;
        if (m > 0 && m < run.size() && isDigit(run[m])) return false;  // out-of-sheet cells ("A0", "XFE1") and such
        std::size_t q = 0;
        Corner r1c1;
        if (scanR1C1(run, q, r1c1)) return false;  // a name that R1C1 would read as a reference ("RC", "R1C1")
        // Names, TRUE/FALSE, column-only pieces ("E:E"), unknown words: only plain words pass.
        if (k < t.size() && t[k] == ':') return false;
        if (i > 0 && t[i - 1] == ':') return false;
        out.append(run);
      }
      i = k;
    } else {
      out += c;
      ++i;
    }
  }
  return true;
}

bool r1c1ToA1(std::string_view t, std::int32_t row, std::int32_t col, std::string& out) {
  out.clear();
  out.reserve(t.size() + 16);
  // One corner in A1; false when it leaves the sheet.
  auto corner = [&](const Corner& c, bool wantRow, bool wantCol) {
    if (wantCol) {
      std::int32_t n = c.cAbs ? c.c : col + c.c;
      if (n < 1 || n > kMaxCols) return false;
      if (c.cAbs) out += '$';
      out += columnLetters(n);
    }
    if (wantRow) {
      std::int32_t n = c.rAbs ? c.r : row + c.r;
      if (n < 1 || n > kMaxRows) return false;
      if (c.rAbs) out += '$';
      out += std::to_string(n);
    }
    return true;
  };
  auto skipQuoted = [&](std::size_t k, char q) -> std::size_t {  // index after the closing quote, npos if none
    for (++k;; ++k) {
      if (k >= t.size()) return std::string_view::npos;
      if (t[k] == q) {
        if (k + 1 < t.size() && t[k + 1] == q) {
          ++k;
          continue;
        }
        return k + 1;
      }
    }
  };
  std::size_t i = 0;
  if (!t.empty() && t[0] == '=') out += t[i++];
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"' || c == '\'') {
      std::size_t k = skipQuoted(i, c);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k - i));
      i = k;
      continue;
    }
    if (c == '{') {
      std::size_t k = t.find('}', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
      continue;
    }
    const bool afterName = i > 0 && (isNameChar(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == ']');
    Corner a;
    std::size_t j = i;
    if (!afterName && (upper(c) == 'R' || upper(c) == 'C') && scanR1C1(t, j, a)) {
      Corner b = a;
      bool range = false;
      std::size_t k = j;
      if (k < t.size() && t[k] == ':') {
        std::size_t m = k + 1;
        if (scanR1C1(t, m, b)) {
          range = true;
          k = m;
        }
      }
      const bool full = a.hasR && a.hasC && b.hasR && b.hasC;
      const bool rows = a.hasR && !a.hasC && b.hasR && !b.hasC;
      const bool cols = a.hasC && !a.hasR && b.hasC && !b.hasR;
      if (!full && !rows && !cols) return false;
      std::size_t mark = out.size();
      bool ok = corner(a, !cols, !rows);
      if (range || !full) {
        out += ':';
        ok = ok && corner(b, !cols, !rows);
      }
      if (!ok) {
        out.resize(mark);
        out += "#REF!";
      }
      i = k;
      continue;
    }
    if (c == '[' && !afterName) {  // book name
      std::size_t k = t.find(']', i);
      if (k == std::string_view::npos) return false;
      out.append(t.substr(i, k + 1 - i));
      i = k + 1;
      continue;
    }
    if (isNameChar(static_cast<unsigned char>(c))) {
      std::size_t k = i;
      while (k < t.size() && isNameChar(static_cast<unsigned char>(t[k]))) ++k;
      out.append(t.substr(i, k - i));
      i = k;
      continue;
    }
    out += c;
    ++i;
  }
  return true;
}

}  // namespace peltrix::sheet::detail
