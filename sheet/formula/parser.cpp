// The formula parser: R1C1 and A1 text, read token by token with the scanner
// (scanner.h), into a syntax tree, compiled into one position-independent
// program (bytecode).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sheet/formula/program.h"
#include "sheet/formula/scanner.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

namespace {

// Bounds that keep reading, compiling and printing a formula within the stack: levels
// of parentheses, function calls and signs (the spreadsheet allows 64 levels of nested
// functions), and the depth of the formula's tree (a chain of 4096 operators, as in
// "=1+1+...+1", already takes the spreadsheet's 8192 characters).
constexpr int kMaxNesting = 255;
constexpr std::uint32_t kMaxTreeDepth = 4096;

// Recursive-descent reader. Each parse method returns the index of the node it added to p.nodes,
// and the methods go from lowest precedence (comparison) to highest (primary). Literals,
// references, arrays and functions are appended to the Program's tables, and each node stores its
// table index in n.a.
struct Parser {
  std::string_view s;
  std::size_t i = 0;
  bool a1;
  std::int32_t row, col;
  const SlotResolver& resolve;
  Program& p;
  int nesting = 0;
  // This runs parallel to p.nodes: add pushes to both together, so depth[k] belongs to node k.
  std::vector<std::uint32_t> depth;  // of each node's subtree
  // The sheet a prefix named last: a formula names one sheet many times over
  // ("'A001'!R12C/'A001'!$D$2"), and the workbook does not change while it is read.
  std::string lastBook, lastSheet;
  std::shared_ptr<SheetSlot> lastSlot;

  // Keeps one cached lookup and calls resolve again only when the book or the sheet differs from
  // the previous request.
  std::shared_ptr<SheetSlot> slotOf(const std::string& book, const std::string& sheet) {
    if (!lastSlot || book != lastBook || sheet != lastSheet) {
      lastSlot = resolve(book, sheet);
      lastBook = book;
      lastSheet = sheet;
    }
    return lastSlot;
  }

  // Counts one nesting level for as long as the object lives. The constructor throws FormulaError
  // once the count goes past kMaxNesting.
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

  // The reported position is 1-based, counted from the current index in the text without its
  // leading '='.
  [[noreturn]] void fail(const std::string& what) const {
    throw FormulaError(what + " at position " + std::to_string(i + 1) + " of \"" + std::string(s) + "\"");
  }
  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // Skips whitespace first, so eat also consumes whitespace in front of the character it looks
  // for.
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
  // A node's depth is one more than its deepest child. Children are always added before their
  // parent, so their depths are already stored. In "1+2+3", the first '+' has depth 2 and the
  // second has depth 3.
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

  // Comparisons are left-associative. Two-character operators are tested first so that "<=" is not
  // read as "<" followed by "=". Parentheses and call arguments both come back through here, so
  // the Nest counts them.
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
  // Left-associative, so "1-2-3" is (1-2)-3.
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
  // '^' sits above the signs and is left-associative. "-2^2" is (-2)^2 = 4, and "2^3^2" is (2^3)^2
  // = 64.
  std::uint32_t parsePow() {
    std::uint32_t l = parseUnary();
    while (eat('^')) l = binary(Op::Pow, l, parseUnary());
    return l;
  }
  // Each leading sign is one more nesting level. '%' is postfix and may repeat ("50%%").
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
    // References read from here on, for every operand of this chain, have indices from firstRef up
    // to the current size of p.refs.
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
      // Adds one hull per distinct sheet slot for the span of references. Each further ':' in the
      // chain adds hulls with the same first index and a larger last index.
      for (std::uint32_t k = firstRef; k < lastRef; ++k) {
        bool known = false;
        for (const RangeHull& h : p.hulls)
          if (h.first == firstRef && h.last == lastRef && h.slot == p.refs[k].slot) known = true;
        if (!known) p.hulls.push_back(RangeHull{firstRef, lastRef, p.refs[k].slot});
      }
    }
    return l;
  }

  // A number literal beyond the smallest normal number is 0 (the spreadsheet has
  // no denormals); one beyond the largest stays as written and compiles to #NUM!.
  static double numberValue(const std::string& text) {
    double v = std::strtod(text.c_str(), nullptr);
    if (std::fabs(v) < DBL_MIN) v = 0;
    return v;
  }

  // The literal text is kept on the node for printing, and the value goes to p.nums.
  std::uint32_t parseNumber() {
    const std::size_t st = i;
    if (!scanNumber(s, i)) fail("malformed number");
    Node n{Node::Number};
    n.text = std::string(s.substr(st, i - st));
    n.a = std::uint32_t(p.nums.size());
    p.nums.push_back(numberValue(n.text));
    return add(std::move(n));
  }

  std::string parseStringLiteral() {
    std::string out;
    if (!scanStringLiteral(s, i, out)) fail("unterminated text");
    return out;
  }

  bool scanErrorLiteral(ErrorCode& e) { return detail::scanErrorLiteral(s, i, e); }

  // Reads a constant array in row-major order: ',' separates columns and ';' separates rows, and
  // every row must be as long as the first. "{1,2;3,4}" gives 2 rows, 2 columns and the values 1,
  // 2, 3, 4. A sign is read here because array elements are constants, not expressions.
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
        const std::size_t digits = i;
        if (!scanNumber(s, i)) fail("malformed number");
        const double d = numberValue(std::string(s.substr(digits, i - digits)));
        // A number that overflowed to infinity is stored as #NUM! right away, because array
        // elements are not compiled.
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
    // The block is filled from values row by row, in the same order they were read.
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
  bool scanSheetPrefix(std::string& book, std::string& sheet) { return detail::scanSheetPrefix(s, i, book, sheet); }

  // The index advances only when a corner is read, so a failed attempt leaves i where it was.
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

  // When mustBeRef is true (after a sheet prefix) a failure throws. Otherwise it returns
  // UINT32_MAX with i reset, so the caller can read the text as a number or a name instead.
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
        auto other = slotOf(book, sheet);
        // Both ends of a range must resolve to the same slot.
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
    // In A1 a lone row or column ("5", "A") is not a reference. Only the range forms "5:5" and
    // "A:A" are.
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
    // Whole rows span every column with absolute bounds, so they never shift when the formula
    // moves.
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

  // An empty argument between commas becomes a Missing node, so "IF(A1,,3)" has three children.
  // IF, CHOOSE, IFERROR and IFNA are checked only for their argument count and get no function
  // entry, because the compiler turns them into jumps. Any other unknown name is kept as a call
  // and evaluates to #NAME?.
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

  // Tries, in order: parentheses, text, arrays, error values, numbers (in A1 first as a row
  // range), then a sheet prefix, a reference, a call, TRUE or FALSE, and finally a name.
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
      // "5" alone makes parseReference return UINT32_MAX with i restored, so it is read as a
      // number instead.
      if (a1 && isDigit(c)) {  // "5:5" whole rows
        std::uint32_t r = parseReference(nullptr, false);
        if (r != UINT32_MAX) return r;
      }
      return parseNumber();
    }
    std::string book, sheet;
    if (c == '\'' || c == '[' || isNameChar(static_cast<unsigned char>(c)) || c == '$') {
      std::size_t save = i;
      // After a sheet prefix a reference must follow. Names are not accepted there.
      if (scanSheetPrefix(book, sheet)) {
        auto slot = slotOf(book, sheet);
        return parseReference(std::move(slot), true);
      }
      i = save;
      if (c == '\'' || c == '[') fail("malformed sheet name");
      // Text that is not a reference falls through to the call, boolean and name readings.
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
      // A name must start with a letter, '_' or a non-ASCII byte.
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
  // Emits the tree in postorder into p.code: operands first, then the operation that consumes
  // them. The arr flag is passed down to every instruction of a subtree that is evaluated as an
  // array.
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
      // Names are not looked up, so any name compiles to a #NAME? instruction.
      case Node::Name: emit({Op::NameError, arr, 0, 0}); break;
      // Parentheses only group, so they emit nothing of their own.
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
    // The layout is: condition, IfCond, then-branch, Jump, else-branch. IfCond.a points to the
    // else-branch and IfCond.b to the end, and Jump.a points to the end. With no third argument
    // the else-branch is Bool 0, that is, FALSE.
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
    // Jump table entries table .. table+opts-1 hold the start of each option, and the last entry
    // holds the end. Each option finishes with a Jump to the end. For "CHOOSE(i,a,b)", opts is 2
    // and three table entries are reserved.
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
    // The instruction's a field points past the fallback, so a value without an error can skip it.
    if (n.text == "IFERROR" || n.text == "IFNA") {
      compile(kids[0], arr);
      std::uint32_t at = here();
      emit({n.text == "IFERROR" ? Op::IfError : Op::IfNa, arr, 0, 0});
      compile(kids[1], arr);
      p.code[at].a = here();
      return;
    }
    // The arguments are still compiled, and the argument count is carried on the NameError
    // instruction.
    if (n.a == UINT32_MAX) {
      for (auto k : kids) compile(k, arr);
      emit({Op::NameError, arr, std::uint16_t(kids.size()), 0});
      return;
    }
    const FunctionInfo* fi = p.fns[n.a];
    for (std::size_t k = 0; k < kids.size(); ++k) {
      // Bit k of blockArgs marks argument k as taking an array. All arguments from index 31 on
      // share bit 31, so argument 40 uses bit 31.
      std::uint32_t bit = k < 31 ? (1u << k) : (1u << 31);
      compile(kids[k], arr || (fi->blockArgs & bit) != 0);
    }
    emit({Op::Call, arr, std::uint16_t(kids.size()), n.a});
  }
};

}  // namespace

// Returns the first unknown name in node order, where children come before their parents, or an
// empty string when there is none. A Name keeps the case it was written in, while a Call holds the
// upper-cased name.
std::string unknownNameIn(const Program& p) {
  for (const Node& n : p.nodes)
    if (n.kind == Node::Name || (n.kind == Node::Call && n.a == UINT32_MAX)) return n.text;
  return {};
}

// The leading '=' is optional. Whitespace only is an empty formula, and anything left after the
// top expression is an error. After compiling come, in order: the adjustment flag on the last
// instruction, the stack size, the cross-sheet flag and the marking of repeated references.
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
  // Because of postorder, the last instruction is the top-level Add or Sub. A top-level
  // parenthesis is a Paren node, so it does not qualify.
  if (top.kind == Node::Binary && (top.op == Op::Add || top.op == Op::Sub) && !p->code.empty()) p->code.back().b = 1;
  p->maxStack = std::uint32_t(p->code.size()) + 1;
  for (const RefSpec& r : p->refs)
    if (r.slot) p->crossSheet = true;
  markRepeatedRefs(*p);
  return p;
}

// Marks a reference as repeated when an earlier reference matches it in every field. "A1+A1" gives
// {0, 1}. Only the first 64 references are compared, which keeps the quadratic scan bounded, and
// later references stay 0.
void markRepeatedRefs(Program& p) {
  const std::size_t n = std::min<std::size_t>(p.refs.size(), 64);
  p.repeated.assign(p.refs.size(), 0);
  for (std::size_t i = 1; i < n; ++i) {
    const RefSpec& a = p.refs[i];
    for (std::size_t k = 0; k < i; ++k) {
      const RefSpec& b = p.refs[k];
      if (a.kind == b.kind && a.flags == b.flags && a.r1 == b.r1 && a.c1 == b.c1 && a.r2 == b.r2 && a.c2 == b.c2 &&
          a.slot == b.slot && a.refError == b.refError) {
        p.repeated[i] = 1;
        break;
      }
    }
  }
}

}  // namespace peltrix::sheet::detail
