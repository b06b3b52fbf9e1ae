// A compiled formula: position independent, so one program serves every cell
// that holds the same R1C1 text. It keeps a small syntax tree (for printing
// back to R1C1 or A1) and flat bytecode (for evaluation).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/function_api.h"
#include "sheet/value.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
namespace detail {

struct BookData;

// A sheet as formulas see it. Formulas hold the slot, not the sheet, so a
// renamed sheet keeps its references and a removed one turns them into #REF!.
// A slot whose sheet does not exist yet (formula written before its sheet)
// is pending and binds when a sheet of that name appears.
struct SheetSlot {
  Sheet* sheet = nullptr;
  bool dead = false;              // the sheet was removed: references are #REF!
  BookData* ownerBook = nullptr;  // pending, unqualified name: the formula's workbook
  std::string bookName;           // pending, [Book]-qualified
  std::string name;               // pending sheet name
};

// One reference of a formula. Each coordinate is either absolute (a row or
// column number) or an offset from the formula's cell.
struct RefSpec {
  enum Kind : std::uint8_t { Cell, Area, Rows, Cols };  // Rows: whole rows; Cols: whole columns
  enum Flag : std::uint8_t { R1Abs = 1, C1Abs = 2, R2Abs = 4, C2Abs = 8 };
  Kind kind = Cell;
  std::uint8_t flags = 0;
  std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  std::shared_ptr<SheetSlot> slot;  // null: the formula's own sheet
  bool refError = false;            // a #REF! written in the formula (or left by a deletion)

  // Absolute rectangle for a formula at (row, col); false when it leaves the sheet.
  [[gnu::always_inline]] bool resolve(std::int32_t row, std::int32_t col, std::int32_t& rr1, std::int32_t& cc1,
                                      std::int32_t& rr2, std::int32_t& cc2) const {
    if (refError) return false;
    rr1 = (flags & R1Abs) ? r1 : row + r1;
    rr2 = (flags & R2Abs) ? r2 : row + r2;
    cc1 = (flags & C1Abs) ? c1 : col + c1;
    cc2 = (flags & C2Abs) ? c2 : col + c2;
    if (rr1 > rr2) std::swap(rr1, rr2);
    if (cc1 > cc2) std::swap(cc1, cc2);
    return rr1 >= 1 && rr2 <= 1048576 && cc1 >= 1 && cc2 <= 16384;  // kMaxRows, kMaxCols
  }
};

enum class Op : std::uint8_t {
  Num, Str, Bool, Err, Ref, Array, Missing,
  Neg, Plus, Percent,
  Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge,
  Range,       // pops two references of one sheet, pushes the rectangle spanning both
  Call,        // a = function index, argc
  NameError,   // unknown function or name: pops argc, pushes #NAME?
  IfCond,      // pops the condition; false -> jump a; error -> push it and jump b
  Jump,        // jump a
  Choose,      // pops the index; jumps to the argc-entry table at jumps[a]
  IfError,     // top not an error -> jump a; else pop and go on
  IfNa,        // same for #N/A only
};

struct Instr {
  Op op;
  bool array = false;       // inside an argument that takes arrays: operate element-wise
  std::uint16_t argc = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;      // Add/Sub: 1 for the formula's final operation (near-zero adjustment)
};

// Syntax tree node, for printing.
struct Node {
  enum Kind : std::uint8_t { Number, String, Bool, Error, Ref, Array, Missing, Unary, Percent, Binary, Call, Paren, Name,
                             Range };  // Range: the ":" operator between references that are not plain cells
  Kind kind;
  Op op = Op::Num;             // Unary / Binary operator
  std::uint32_t a = 0;         // index: ref, array, error code, bool value
  std::string text;            // number literal as written, string content, function/name as written
  std::vector<std::uint32_t> kids;
};

struct ArrayConst {
  std::int32_t rows = 0, cols = 0;
  std::vector<Value> values;                 // row-major
  std::shared_ptr<const Block> block;        // the same as an evaluated array
  std::vector<std::string> literal;          // as written, row-major, for printing
};

// Formula text this engine cannot read or calculate (from a file written elsewhere),
// kept as it stands: the program prints it back and evaluates to the value the file
// held for the cell (#NAME? without one). R1C1 text when the A1
// text could be rewritten token by token (so it moves with its cell when copied), else
// A1 text as written at (row, col); A1 text too once rows or columns were inserted or
// deleted (notAdjusted), so that it stays as it stood.
struct KeptText {
  std::string text;  // without "="
  bool a1 = false;
  std::int32_t row = 0, col = 0;
  std::string problem;  // what the reader found
  // The text reads; only a function or name in it is one this engine does not calculate.
  bool readable = false;
  // Rows or columns were inserted or deleted, on its sheet or on a sheet its text
  // names, after it was kept: its references (as text) did not follow.
  bool notAdjusted = false;
};

// The cells a ":" between computed references can span: the rectangle around the
// references refs[first..last) of one sheet (slot) that its operands hold. It is a
// dependency of the formula like a reference written in it.
struct RangeHull {
  std::uint32_t first = 0, last = 0;
  std::shared_ptr<SheetSlot> slot;  // null: the formula's own sheet

  // The rectangle for a formula at (row, col); false when no such reference resolves.
  bool resolve(const std::vector<RefSpec>& refs, std::int32_t row, std::int32_t col, CellRect& out) const {
    bool any = false;
    for (std::uint32_t k = first; k < last; ++k) {
      if (refs[k].slot != slot) continue;
      CellRect r;
      if (!refs[k].resolve(row, col, r.row1, r.col1, r.row2, r.col2)) continue;
      if (!any) out = r;
      else out = CellRect{std::min(out.row1, r.row1), std::min(out.col1, r.col1), std::max(out.row2, r.row2),
                          std::max(out.col2, r.col2)};
      any = true;
    }
    return any;
  }
};

struct Program {
  std::vector<Node> nodes;      // nodes[root] is the whole formula
  std::uint32_t root = 0;
  std::vector<Instr> code;
  std::vector<double> nums;
  std::vector<Value> strs;
  std::vector<RefSpec> refs;
  // repeated[i]: refs[i] is written as an earlier reference is (the same rectangle wherever the
  // formula stands), so the formula's dependencies skip it. Set by markRepeatedRefs for the
  // first 64 references; empty where nothing set it (every reference then counts).
  std::vector<std::uint8_t> repeated;
  std::vector<RangeHull> hulls;  // after refs, the other cells the formula reads
  std::vector<ArrayConst> arrays;
  std::vector<const FunctionInfo*> fns;
  std::vector<std::uint32_t> jumps;  // CHOOSE tables
  std::shared_ptr<const KeptText> kept;  // set for a formula the engine cannot read
  bool isVolatile = false;
  bool crossSheet = false;  // some reference names a sheet (its own one included)
  std::uint32_t maxStack = 0;
};

// Sets Program::repeated from the program's references (after they are made or changed).
void markRepeatedRefs(Program& p);

// Resolves a sheet name written in a formula ("" book: the formula's own workbook).
// Returns null for "this sheet".
using SlotResolver = std::function<std::shared_ptr<SheetSlot>(std::string_view book, std::string_view sheet)>;

// Parses "=..." or "..." (the leading "=" is optional). For A1 text, (row, col)
// is the cell the formula is written for. Throws FormulaError.
std::unique_ptr<Program> parseFormula(std::string_view text, bool a1, std::int32_t row, std::int32_t col,
                                      const SlotResolver& resolve);

// The first function or name in the formula that this engine does not know (a call of
// it evaluates to #NAME?), as written: "ISREF", "Sales"; "" when there is none.
std::string unknownNameIn(const Program& p);
// Prints the formula with a leading "=". For A1, (row, col) is the formula's cell.
// ownBook is the formula's workbook (its name is left out of references).
std::string printFormula(const Program& p, bool a1, std::int32_t row, std::int32_t col, const Workbook* ownBook);

// True when the formula's A1 text at every cell of `area` is its A1 text at the area's
// first cell with each relative reference moved by the cell's offset (what a shared
// formula of a file means): no relative reference leaves the sheet anywhere in the area.
// False for text the engine cannot read.
bool printsShiftedOver(const Program& p, const CellRect& area);

// Rewrites A1 formula text written at (row, col) as R1C1 text with the same
// meaning, without compiling it (a fast path for loading files: the R1C1 text
// then finds its shared program). False when the text needs the full parser.
bool a1ToR1C1(std::string_view a1, std::int32_t row, std::int32_t col, std::string& out);

// The reverse token by token: R1C1 formula text as A1 text for (row, col), without
// compiling it (for formula text the engine cannot read but keeps). False when the
// text is malformed beyond that (an unterminated string, sheet name or book name).
bool r1c1ToA1(std::string_view r1c1, std::int32_t row, std::int32_t col, std::string& out);

// Sheet-name quoting as formulas need it.
std::string quoteSheetName(std::string_view book, std::string_view sheet);

// True for a name (read in A1 when a1, else in R1C1) that the other notation reads as a
// reference within the sheet: "RC", "R1C1", "R08C" in A1; "ZC3", "Dat3", "A01" in R1C1.
// The readers refuse such names, so that every formula prints in both notations.
bool readsAsReferenceInOtherNotation(std::string_view name, bool a1);

// True for a name shaped like an R1C1 reference beyond the sheet ("R0C1", "RC16385"):
// both readers refuse it.
bool shapedLikeR1C1Reference(std::string_view name);

// Column letters <-> number ("A" = 1, "XFD" = 16384).

// Parses one cell or area address in A1 ("$B$14", "B14:C17", "E:E", "5:5") or absolute
// R1C1 ("R1C1:R3C2", "C5", "R5") form. A1 is tried first. False when invalid.
bool parseAddress(std::string_view text, std::int32_t& r1, std::int32_t& c1, std::int32_t& r2, std::int32_t& c2);

}  // namespace detail
}  // namespace peltrix::sheet
