// Prints a compiled formula back as R1C1 or A1 text.
#include <cctype>
#include <string>

#include "sheet/formula/program.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

namespace {

// A name character counts as plain when it is a letter, a digit, '_', '.' or any byte at or above
// 0x80; any other byte makes the name need quotes.
bool plainNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; }

// True when the text could be read as a cell reference in either notation.
bool looksLikeReference(std::string_view s) {
  // The A1 shape is one to three letters followed by digits only. For "AB12", k stops at 2 and d
  // reaches 4, the full length, so the text is a reference. "ABCD1" fails because k is 4.
  std::size_t k = 0;
  while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
  // The k < s.size() test sends a bare letter run such as "R" or "C" on to the R1C1 check.
  if (k >= 1 && k <= 3 && k < s.size()) {
    std::size_t d = k;
    while (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) ++d;
    if (d == s.size()) return true;
  }
  // R1C1: R, R5, C, C5, RC, R5C5
  k = 0;
  auto digits = [&] { while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k; };
  // The R1C1 shape is an optional R with digits, then an optional C with digits, consuming the
  // whole text. "RC", "R5" and "C" match, while "RX" does not. The k > 0 check rejects empty text.
  if (k < s.size() && (s[k] == 'R' || s[k] == 'r')) { ++k; digits(); }
  if (k < s.size() && (s[k] == 'C' || s[k] == 'c')) { ++k; digits(); }
  return k == s.size() && k > 0;
}

// Quoting is needed for "Sheet 1" (space), "2024" (leading digit), "true" (boolean literal) and
// "AB12" (reference shape); "Data" prints bare.
bool needsQuotes(std::string_view s) {
  if (s.empty()) return true;
  if (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.') return true;
  for (unsigned char c : s)
    if (!plainNameChar(c)) return true;
  // Uppercasing first makes the comparison with the boolean literals case-insensitive.
  std::string up;
  for (char c : s) up += char(std::toupper(static_cast<unsigned char>(c)));
  if (up == "TRUE" || up == "FALSE") return true;
  return looksLikeReference(s);
}

// Each apostrophe is doubled, so Bob's becomes Bob''s inside the surrounding quotes.
std::string quoteInner(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

// Text accumulates in out. (row, col) is the formula's cell, which A1 output needs to turn offsets
// into numbers. A sheet of ownBook prints without a [Book] prefix.
struct Printer {
  const Program& p;
  bool a1;
  std::int32_t row, col;
  const Workbook* ownBook;
  std::string out;

  // An absolute value prints as R5, a relative one as R[-2], and a zero offset as the bare letter,
  // meaning the formula's own row or column.
  void r1c1Part(char letter, bool abs, std::int32_t v) {
    out += letter;
    if (abs) out += std::to_string(v);
    else if (v != 0) out += "[" + std::to_string(v) + "]";
  }
  // A relative value is added to the formula's row: row 5 with v = -2 prints 3, while row 1 with v
  // = -1 gives 0. That returns false with nothing written.
  bool a1Row(bool abs, std::int32_t v) {
    std::int32_t r = abs ? v : row + v;
    if (r < 1 || r > kMaxRows) return false;
    if (abs) out += '$';
    out += std::to_string(r);
    return true;
  }
  bool a1Col(bool abs, std::int32_t v) {
    std::int32_t c = abs ? v : col + v;
    if (c < 1 || c > kMaxCols) return false;
    if (abs) out += '$';
    out += columnLetters(c);
    return true;
  }

  void ref(const RefSpec& r) {
    if (r.slot) {
      // A removed sheet makes the whole reference #REF!, with no sheet prefix.
      if (r.slot->dead) {
        out += "#REF!";
        return;
      }
      std::string book, sheet;
      // A bound slot prints the sheet's current name, so a rename shows up. The book is named only
      // when the sheet belongs to another workbook.
      if (r.slot->sheet) {
        Sheet* s = r.slot->sheet;
        sheet = s->name();
        if (&s->workbook() != ownBook) book = s->workbook().name();
      } else {
        sheet = r.slot->name;
        book = r.slot->bookName;
      }
      out += quoteSheetName(book, sheet);
      out += '!';
    }
    // This comes after the prefix, so the output reads as "Sheet2!#REF!".
    if (r.refError) {
      out += "#REF!";
      return;
    }
    bool r1a = r.flags & RefSpec::R1Abs, c1a = r.flags & RefSpec::C1Abs;
    bool r2a = r.flags & RefSpec::R2Abs, c2a = r.flags & RefSpec::C2Abs;
    // R1C1 prints offsets without resolving them, so this branch cannot leave the sheet.
    if (!a1) {
      switch (r.kind) {
        case RefSpec::Cell: r1c1Part('R', r1a, r.r1); r1c1Part('C', c1a, r.c1); break;
        case RefSpec::Area:
          r1c1Part('R', r1a, r.r1); r1c1Part('C', c1a, r.c1); out += ':';
          r1c1Part('R', r2a, r.r2); r1c1Part('C', c2a, r.c2);
          break;
        case RefSpec::Rows:
          r1c1Part('R', r1a, r.r1);
          // Identical ends collapse to one part: both absolute 2 prints "R2". Absolute 2 with
          // relative 2 prints "R2:R[2]".
          if (r1a != r2a || r.r1 != r.r2) { out += ':'; r1c1Part('R', r2a, r.r2); }
          break;
        case RefSpec::Cols:
          r1c1Part('C', c1a, r.c1);
          if (c1a != c2a || r.c1 != r.c2) { out += ':'; r1c1Part('C', c2a, r.c2); }
          break;
      }
      return;
    }
    // A coordinate off the sheet truncates back to mark, dropping partial text such as "B3:" but
    // keeping the sheet prefix. The && chains stop at the first failure.
    std::size_t mark = out.size();
    bool ok = true;
    switch (r.kind) {
      // A1 writes the column before the row. Whole rows and columns always print both ends ("3:5",
      // "C:E").
      case RefSpec::Cell: ok = a1Col(c1a, r.c1) && a1Row(r1a, r.r1); break;
      case RefSpec::Area:
        ok = a1Col(c1a, r.c1) && a1Row(r1a, r.r1);
        out += ':';
        ok = ok && a1Col(c2a, r.c2) && a1Row(r2a, r.r2);
        break;
      case RefSpec::Rows: ok = a1Row(r1a, r.r1); out += ':'; ok = ok && a1Row(r2a, r.r2); break;
      case RefSpec::Cols: ok = a1Col(c1a, r.c1); out += ':'; ok = ok && a1Col(c2a, r.c2); break;
    }
    if (!ok) {
      out.resize(mark);
      out += "#REF!";
    }
  }

  // Neg and Plus share their text with Sub and Add; the node kind decides whether the operator is
  // prefix or infix.
  static const char* opText(Op op) {
    switch (op) {
      case Op::Add: return "+";
      case Op::Sub: return "-";
      case Op::Mul: return "*";
      case Op::Div: return "/";
      case Op::Pow: return "^";
      case Op::Concat: return "&";
      case Op::Eq: return "=";
      case Op::Ne: return "<>";
      case Op::Lt: return "<";
      case Op::Le: return "<=";
      case Op::Gt: return ">";
      case Op::Ge: return ">=";
      case Op::Neg: return "-";
      case Op::Plus: return "+";
      default: return "?";
    }
  }

  // An operand of the ":" operator that is whole rows or columns goes in parentheses:
  // bare, it would merge with the operator ("R2" and "R2" as "R2:R2", one reference;
  // "$2:$2" and "$2:$2" as "$2:$2:$2:$2") or not read at all ("R2:R3C3").
  void rangeOperand(std::uint32_t id) {
    const Node& n = p.nodes[id];
    // A whole-row or whole-column reference holding refError prints as #REF!, which cannot merge
    // with ":", so it stays bare.
    const bool whole = n.kind == Node::Ref && !p.refs[n.a].refError &&
                       (p.refs[n.a].kind == RefSpec::Rows || p.refs[n.a].kind == RefSpec::Cols);
    if (whole) out += '(';
    node(id);
    if (whole) out += ')';
  }

  // Output follows the tree in order. Parentheses appear only for Paren nodes and range operands,
  // so precedence relies on the tree as parsed.
  void node(std::uint32_t id) {
    const Node& n = p.nodes[id];
    switch (n.kind) {
      case Node::Number: out += n.text; break;
      case Node::String:
        // Embedded quotes are doubled: a"b prints as "a""b".
        out += '"';
        for (char c : n.text) {
          if (c == '"') out += '"';
          out += c;
        }
        out += '"';
        break;
      case Node::Bool: out += n.a ? "TRUE" : "FALSE"; break;
      case Node::Error: out += errorText(ErrorCode(n.a)); break;
      case Node::Ref: ref(p.refs[n.a]); break;
      case Node::Array: {
        const ArrayConst& ac = p.arrays[n.a];
        out += '{';
        for (std::int32_t r = 0; r < ac.rows; ++r) {
          if (r) out += ';';
          for (std::int32_t c = 0; c < ac.cols; ++c) {
            if (c) out += ',';
            // literal is row-major: a 2x2 array prints as {1,2;3,4}, with entry (r, c) at
            // r*cols+c.
            out += ac.literal[std::size_t(r) * ac.cols + c];
          }
        }
        out += '}';
        break;
      }
      // An omitted argument prints nothing, leaving adjacent commas such as IF(A1,,2).
      case Node::Missing: break;
      case Node::Unary: out += opText(n.op); node(n.kids[0]); break;
      case Node::Percent: node(n.kids[0]); out += '%'; break;
      case Node::Binary: node(n.kids[0]); out += opText(n.op); node(n.kids[1]); break;
      case Node::Paren: out += '('; node(n.kids[0]); out += ')'; break;
      case Node::Name: out += n.text; break;
      case Node::Range: rangeOperand(n.kids[0]); out += ':'; rangeOperand(n.kids[1]); break;
      case Node::Call:
        out += n.text;
        out += '(';
        for (std::size_t k = 0; k < n.kids.size(); ++k) {
          if (k) out += ',';
          node(n.kids[k]);
        }
        out += ')';
        break;
    }
  }
};

}  // namespace

std::string quoteSheetName(std::string_view book, std::string_view sheet) {
  // The sheet gets the full quoting test, while the book only needs to be checked for non-plain
  // characters. Book "Q1 Data" with sheet "Sum" gives '[Q1 Data]Sum'.
  bool q = needsQuotes(sheet);
  for (unsigned char c : book)
    if (!plainNameChar(c)) q = true;
  std::string inner;
  if (!book.empty()) inner = "[" + std::string(book) + "]";
  inner += sheet;
  if (!q) return inner;
  return "'" + quoteInner(inner) + "'";
}

std::string printFormula(const Program& p, bool a1, std::int32_t row, std::int32_t col, const Workbook* ownBook) {
  if (p.kept) {  // text the engine could not read: as it was written
    const KeptText& k = *p.kept;
    std::string out;
    // If converting to the other notation fails, the stored text is printed unchanged.
    if (a1 && !k.a1 && r1c1ToA1(k.text, row, col, out)) return "=" + out;
    if (!a1 && k.a1 && a1ToR1C1(k.text, row, col, out)) return "=" + out;  // A1 text kept where it is
    return "=" + k.text;
  }
  // out starts as "=", so the printed formula always carries the leading "=".
  Printer pr{p, a1, row, col, ownBook, "="};
  pr.node(p.root);
  return pr.out;
}

bool printsShiftedOver(const Program& p, const CellRect& area) {
  if (p.kept) return false;
  // A relative coordinate prints as a number or letters within the sheet, else the
  // reference prints as #REF! (printer above); it moves linearly with the cell, so the
  // area's first and last rows and columns decide.
  const auto inside = [](std::int32_t v, std::int32_t lo, std::int32_t hi, std::int32_t max) {
    // The offset must keep both the area's first and last row or column within 1..max. Offset -2
    // over rows 3..10 passes (1 and 8), but over rows 2..10 it fails (0).
    return lo + v >= 1 && hi + v <= max;
  };
  for (const RefSpec& r : p.refs) {
    if (r.refError || (r.slot && r.slot->dead)) continue;  // #REF! wherever it stands
    // A Rows reference has no column parts and a Cols reference has no row parts. A Cell reference
    // has only its first corner to check.
    const bool rows = r.kind != RefSpec::Cols, cols = r.kind != RefSpec::Rows;
    const bool two = r.kind != RefSpec::Cell;
    if (rows && !(r.flags & RefSpec::R1Abs) && !inside(r.r1, area.row1, area.row2, kMaxRows)) return false;
    if (rows && two && !(r.flags & RefSpec::R2Abs) && !inside(r.r2, area.row1, area.row2, kMaxRows)) return false;
    if (cols && !(r.flags & RefSpec::C1Abs) && !inside(r.c1, area.col1, area.col2, kMaxCols)) return false;
    if (cols && two && !(r.flags & RefSpec::C2Abs) && !inside(r.c2, area.col1, area.col2, kMaxCols)) return false;
  }
  return true;
}

}  // namespace peltrix::sheet::detail
