// The bytecode interpreter: operators with the spreadsheet's coercions, implicit
// intersection, element-wise array operations, function calls with their argument
// forms, and the per-pass caches of range results.
#include "sheet/calc/interpreter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "sheet/arithmetic.h"

namespace peltrix::sheet::detail {

namespace {

// A reference to cells of a sheet, as functions receive it.
class RefBlock final : public Block {
 public:
  // Holds a pointer to the sheet's data and a rectangle and owns neither, so a block taken from a
  // formula's reference reads the cells as they stand when it is read, not when it was built.
  RefBlock(const SheetData* s, CellRect r) : s_(s), r_(r) {}
  std::int32_t rows() const override { return r_.rows(); }
  std::int32_t cols() const override { return r_.cols(); }
  Value at(std::int32_t r, std::int32_t c) const override { return s_->get(r_.row1 + r, r_.col1 + c); }
  // Counts rows from row1 down to the sheet's maxRow, clamped to the block: a 20-row block from
  // row 5 on a sheet used to row 10 gives 6, and one starting at row 12 gives 0, not a negative
  // count.
  std::int32_t usedRows() const override {
    std::int32_t n = s_->maxRow - r_.row1 + 1;
    return std::clamp(n, 0, rows());
  }
  // Counts columns the same way, against the number of columns the sheet stores, clamped to
  // between 0 and cols().
  std::int32_t usedCols() const override {
    std::int32_t n = std::int32_t(s_->cols.size()) - r_.col1 + 1;
    return std::clamp(n, 0, cols());
  }
  const Sheet* sheet() const override { return s_->self; }
  CellRect rect() const override { return r_; }
  // Returns the stored values of block column c from the block's first row, with `stored` set to
  // how many of them exist. For example, row1 = 3, 10 stored values and a 20-row block give stored
  // = 8. Rows past `stored` are not in the array.
  const Value* columnCells(std::int32_t c, std::int32_t& stored) const override {
    const std::int32_t col = r_.col1 + c;
    stored = 0;
    // A column outside the sheet, or a first row past the stored values, gives stored = 0 and
    // points at the shared empty value.
    if (col < 1 || std::size_t(col) > s_->cols.size()) return &SheetData::emptyValue();
    const std::vector<Value>& vals = s_->cols[col - 1].vals;
    if (std::size_t(r_.row1) > vals.size()) return &SheetData::emptyValue();
    stored = std::min<std::int32_t>(std::int32_t(vals.size()) - r_.row1 + 1, rows());
    return vals.data() + (r_.row1 - 1);
  }
  std::shared_ptr<const Block> subBlock(std::int32_t r0, std::int32_t c0, std::int32_t rows,
                                        std::int32_t cols) const override {
    // r0 and c0 are offsets from the block's own corner: in a block at row 5, column 2, r0 = 1, c0
    // = 0 with 3 rows and 1 column gives rows 6–8 of column 2.
    CellRect sub{r_.row1 + r0, r_.col1 + c0, r_.row1 + r0 + rows - 1, r_.col1 + c0 + cols - 1};
    return std::make_shared<RefBlock>(s_, sub);
  }

 private:
  const SheetData* s_;
  CellRect r_;
};

// Const: a text constant of the formula, read where the program holds it (`text`), not
// copied: a constant many formulas compare ("Trace") would otherwise be counted out and
// back on every thread at each push. The program outlives the run that pushes it.
struct Operand {
  // Val keeps its value in v; Const points at the program's text; Ref is a rectangle of `sheet`;
  // Arr is an array block; Missing is an argument left out of a call.
  enum Kind : std::uint8_t { Val, Ref, Arr, Missing, Const };
  Kind k = Val;
  Value v;
  const Value* text = nullptr;  // Const
  SheetData* sheet = nullptr;
  CellRect rect;
  std::shared_ptr<const Block> arr;
};

// The most elements an element-wise operation builds (four whole columns); a larger
// result is #NUM! at once rather than gigabytes of memory.
constexpr std::int64_t kMaxArrayElements = std::int64_t(1) << 22;

// Relies on Add through Pow being declared one after another in Op.
bool isArith(Op op) { return op >= Op::Add && op <= Op::Pow; }

// Addition and subtraction; `settle` for the formula's final operation.
inline double sum(double a, double b, bool settle) { return settle ? settledSum(a, b) : a + b; }

// An error operand comes back unchanged, the left one first. Arithmetic coerces both sides with
// toNumber and Concat with toText. Comparisons use approxEqual for two numbers and compareValues
// otherwise. `settle` affects only Add and Sub.
Value scalarBinary(Op op, const Value& a, const Value& b, bool settle = false) {
  if (a.isError()) return a;
  if (b.isError()) return b;
  if (isArith(op)) {
    double x, y;
    ErrorCode e;
    if (!toNumber(a, x, e)) return Value(e);
    if (!toNumber(b, y, e)) return Value(e);
    switch (op) {
      case Op::Add: return numberResult(sum(x, y, settle));
      case Op::Sub: return numberResult(sum(x, -y, settle));
      case Op::Mul: return numberResult(x * y);
      case Op::Div:
        if (y == 0) return Value(ErrorCode::Div0);
        return numberResult(x / y);
      case Op::Pow:
        // 0^0 is #NUM!, and 0 raised to a negative power is #DIV/0!. Other powers go to std::pow
        // and numberResult.
        if (x == 0 && y == 0) return Value(ErrorCode::Num);
        if (x == 0 && y < 0) return Value(ErrorCode::Div0);
        return numberResult(std::pow(x, y));
      default: break;
    }
  }
  if (op == Op::Concat) return Value(toText(a) + toText(b));
  int c;
  // Two numbers that approxEqual accepts count as equal, so a rounding difference in the last bits
  // makes neither < nor > true.
  if (a.isNumber() && b.isNumber()) c = approxEqual(a.number(), b.number()) ? 0 : (a.number() < b.number() ? -1 : 1);
  else c = compareValues(a, b);
  switch (op) {
    case Op::Eq: return Value(c == 0);
    case Op::Ne: return Value(c != 0);
    case Op::Lt: return Value(c < 0);
    case Op::Le: return Value(c <= 0);
    case Op::Gt: return Value(c > 0);
    case Op::Ge: return Value(c >= 0);
    default: return Value(ErrorCode::Value);
  }
}

Value scalarUnary(Op op, const Value& a) {
  if (a.isError()) return a;
  double x;
  ErrorCode e;
  if (!toNumber(a, x, e)) return Value(e);
  switch (op) {
    case Op::Neg: return Value(x == 0 ? 0.0 : -x);  // no negative zero
    // For example, 50% gives 0.5. Plus takes the default branch, so its only effect is toNumber's
    // coercion or error.
    case Op::Percent: return Value(x / 100.0);
    default: return Value(x);
  }
}

// Function-call results cached for one calculation pass: a column of identical
// aggregate calls over the same ranges costs one evaluation.
struct MemoArg {
  // One argument of a cached call. A range is named by its sheet and rectangle, not by its
  // contents, which holds because the cache lasts one pass and cells stay calculated within a
  // pass.
  Arg::Kind kind;
  const SheetData* sheet;
  CellRect rect;
  Value scalar;
  // Scalar arguments must be equal values, so SUM(A1:A9,1) and SUM(A1:A9,2) are cached apart.
  bool operator==(const MemoArg& o) const {
    return kind == o.kind && sheet == o.sheet && rect == o.rect && scalar == o.scalar;
  }
};
struct MemoKey {
  const FunctionInfo* fi;
  std::vector<MemoArg> args;
  bool operator==(const MemoKey& o) const { return fi == o.fi && args == o.args; }
};
// Mixes the function pointer and each argument's kind, sheet, rectangle and scalar payload by
// multiply and xor. An empty scalar adds nothing beyond its other fields.
struct MemoHash {
  std::size_t operator()(const MemoKey& k) const noexcept {
    std::size_t h = std::hash<const void*>()(k.fi);
    RectHash rh;
    for (const auto& a : k.args) {
      h = h * 1000003 ^ std::size_t(a.kind);
      h = h * 1000003 ^ std::hash<const void*>()(a.sheet);
      h = h * 1000003 ^ rh(a.rect);
      switch (a.scalar.type()) {
        case Value::Type::Number: h = h * 1000003 ^ std::hash<double>()(a.scalar.number()); break;
        case Value::Type::Text: h = h * 1000003 ^ std::hash<std::string_view>()(a.scalar.text()); break;
        case Value::Type::Boolean: h = h * 1000003 ^ std::size_t(a.scalar.boolean()); break;
        case Value::Type::Error: h = h * 1000003 ^ std::size_t(a.scalar.error()); break;
        default: break;
      }
    }
    return h;
  }
};

// Running aggregates down one column from a fixed first row, so a column of
// growing ranges (MAX(R25C:RC), SUM(R1C:R[-1]C)) costs one pass, not rows².
// They add in the same order as the function library (top to bottom), so the
// results are identical to a full evaluation.
enum class Agg : std::uint8_t { None, Sum, Max, Min, Count, CountA, Average };
// `acc` is the running sum, maximum or minimum. `n` counts the numbers seen, or the non-empty
// cells for CountA. After the first error, hasErr holds it and later cells change nothing.
struct AggState {
  double acc = 0, n = 0;
  ErrorCode err = ErrorCode::Value;
  bool hasErr = false;
};
// The last row is not part of the key, so every range of one kind that starts at the same cell of
// a column shares one list of running states, however far down it reaches.
struct AggKey {
  Agg kind;
  const SheetData* sheet;
  std::int32_t col, row1;
  bool operator==(const AggKey&) const = default;
};
struct AggHash {
  std::size_t operator()(const AggKey& k) const noexcept {
    return (std::hash<const void*>()(k.sheet) * 31 + std::size_t(k.kind)) * 1000003 + std::size_t(k.col) * 7919 +
           std::size_t(k.row1);
  }
};

}  // namespace

// The interpreter's working state. It reuses the operand stack, the argument list and the probe
// key between runs so they need no new allocation, and it keeps the two per-pass caches.
struct Interpreter::State {
  std::vector<Operand> stack;
  std::vector<Arg> args;
  std::unordered_map<MemoKey, Value, MemoHash> memo;
  std::unordered_map<AggKey, std::vector<AggState>, AggHash> prefix;
  MemoKey probe;
  // Indexed by Agg, so slot 0 (None) is empty and slot k holds the function that Agg(k) stands
  // for.
  const FunctionInfo* aggFns[7] = {nullptr, findFunction("SUM"), findFunction("MAX"), findFunction("MIN"),
                                   findFunction("COUNT"), findFunction("COUNTA"), findFunction("AVERAGE")};

  // Both caches are keyed by position, not by contents, so they must be cleared before any cell
  // they cover can change.
  void clearCaches() {
    memo.clear();
    prefix.clear();
  }

  // A linear search over the six aggregate functions, returning Agg(k) for the slot that matches.
  Agg aggKind(const FunctionInfo* fi) const {
    for (int k = 1; k < 7; ++k)
      if (aggFns[k] == fi) return Agg(k);
    return Agg::None;
  }

  // st[i] is the state after rows row1 through row1+i, and the list grows only as far as a call
  // needs. For example, SUM over A1:A100 with A used to row 40 gives need = 39, builds st[0..39]
  // and returns st[39]. A later SUM over A1:A120 reuses that list unchanged.
  Value prefixAggregate(Agg kind, const SheetData* s, const CellRect& r) {
    std::vector<AggState>& st = prefix[AggKey{kind, s, r.col1, r.row1}];
    // Rows past the column's used rows are empty, so they cannot change a sum, maximum, minimum or
    // count.
    std::int32_t lastRow = std::min(r.row2, std::int32_t(s->usedRowsOfColumn(r.col1)));
    std::int64_t need = std::int64_t(lastRow) - r.row1;  // index of the state wanted (-1: no cells)
    // Each new state starts as a copy of the previous one and takes in the next row, row1 +
    // st.size().
    while (std::int64_t(st.size()) <= need) {
      AggState a = st.empty() ? AggState{} : st.back();
      const Value& v = s->get(r.row1 + std::int32_t(st.size()), r.col1);
      switch (kind) {
        case Agg::Count: a.n += v.isNumber(); break;
        case Agg::CountA: a.n += !v.isEmpty(); break;
        default:
          // Only the first error from the top counts, as in a full evaluation that meets it first.
          if (a.hasErr) break;
          if (v.isError()) {
            a.hasErr = true;
            a.err = v.error();
          } else if (v.isNumber()) {
            double d = v.number();
            // The first number seen (n == 0) becomes the maximum or minimum outright, so a
            // negative first value is not compared against the starting 0.
            if (kind == Agg::Max) a.acc = (a.n == 0 || d > a.acc) ? d : a.acc;
            else if (kind == Agg::Min) a.acc = (a.n == 0 || d < a.acc) ? d : a.acc;
            else a.acc += d;
            a.n += 1;
          }
      }
      st.push_back(a);
    }
    // When need is -1 (no used row in the range), the state is the initial one. That gives 0 for
    // SUM, MAX, MIN, COUNT and COUNTA, and #DIV/0! for AVERAGE.
    AggState a = need >= 0 ? st[std::size_t(need)] : AggState{};
    if (kind == Agg::Count || kind == Agg::CountA) return Value(a.n);
    if (a.hasErr) return Value(a.err);
    if (kind == Agg::Average) return a.n == 0 ? Value(ErrorCode::Div0) : numberResult(a.acc / a.n);
    return numberResult(a.acc);
  }

  // Current cell.
  SheetData* sheet = nullptr;
  // The row and column of the formula cell being run, read by implicit intersection and passed to
  // functions as their context.
  std::int32_t row = 1, col = 1;

  // A reference with no slot reads the formula's own sheet. A dead slot, or one with no sheet,
  // gives null, which pushRef turns into #REF!.
  SheetData* targetOf(const RefSpec& r) const {
    if (!r.slot) return sheet;
    if (r.slot->dead || !r.slot->sheet) return nullptr;
    return &r.slot->sheet->data();
  }

  // Implicit intersection. A formula in C5 that reads A1:A10 as one value gets A5, and the same
  // formula in C12 gets #VALUE!. A single row picks the current column, and a 2-D rectangle needs
  // the current cell inside it.
  Value intersect(const SheetData* s, const CellRect& r) const {
    if (r.row1 == r.row2 && r.col1 == r.col2) return s->get(r.row1, r.col1);
    if (r.col1 == r.col2) {
      if (row >= r.row1 && row <= r.row2) return s->get(row, r.col1);
      return Value(ErrorCode::Value);
    }
    if (r.row1 == r.row2) {
      if (col >= r.col1 && col <= r.col2) return s->get(r.row1, col);
      return Value(ErrorCode::Value);
    }
    if (row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2) return s->get(row, col);
    return Value(ErrorCode::Value);
  }

  // Reduces any operand to one value. An array gives its top-left element, or #VALUE! when empty,
  // and a reference goes through implicit intersection.
  Value scalarOf(const Operand& o) const {
    switch (o.k) {
      case Operand::Val: return o.v;
      case Operand::Const: return *o.text;
      case Operand::Missing: return Value();
      case Operand::Arr:
        if (o.arr->rows() > 0 && o.arr->cols() > 0) return o.arr->at(0, 0);
        return Value(ErrorCode::Value);
      case Operand::Ref: return intersect(o.sheet, o.rect);
    }
    return Value();
  }

  // Dimensions and element access of an operand in array mode.
  static void dims(const Operand& o, std::int32_t& r, std::int32_t& c) {
    // Values, constants and Missing count as 1×1.
    if (o.k == Operand::Ref) r = o.rect.rows(), c = o.rect.cols();
    else if (o.k == Operand::Arr) r = o.arr->rows(), c = o.arr->cols();
    else r = c = 1;
  }
  // Broadcasting: an operand of one row or one column repeats it across the result, and a position
  // past its real size is #N/A. For example, a 3×1 with a 2×2 gives a 3×2 result whose row 2 has
  // #N/A for the 2×2 side.
  static Value element(const Operand& o, std::int32_t r, std::int32_t c, std::int32_t R, std::int32_t C) {
    std::int32_t rr, cc;
    dims(o, rr, cc);
    if (rr == 1) r = 0;
    if (cc == 1) c = 0;
    if (r >= rr || c >= cc) return Value(ErrorCode::NA);
    (void)R;
    (void)C;
    switch (o.k) {
      case Operand::Ref: return o.sheet->get(o.rect.row1 + r, o.rect.col1 + c);
      case Operand::Arr: return o.arr->at(r, c);
      case Operand::Missing: return Value();
      case Operand::Const: return *o.text;
      default: return o.v;
    }
  }
  // A one-cell reference is not multi, so in array mode it still takes the scalar path.
  static bool isMulti(const Operand& o) {
    if (o.k == Operand::Arr) return true;
    if (o.k == Operand::Ref) return o.rect.rows() > 1 || o.rect.cols() > 1;
    return false;
  }

  // Pushes a plain Val operand.
  void pushValue(Value v) {
    stack.emplace_back();
    stack.back().v = std::move(v);
  }

  // The fast path runs outside array mode, or in array mode when neither operand holds more than
  // one value. A multi-cell reference makes peek return null, so outside array mode it falls
  // through to implicit intersection further down.
  void binary(Op op, bool arrMode, bool settle) {
    {
      // Two values or single cells, in place: plain numbers (the common case) at once, the
      // rest read where they stand (a text many formulas read is not counted out and back).
      Operand& a = stack[stack.size() - 2];
      Operand& b = stack.back();
      if (!arrMode || !(isMulti(a) || isMulti(b))) {
        const Value* px = peek(a);
        const Value* py = peek(b);
        if (px && py) {
          Value r;
          if (px->isNumber() && py->isNumber()) {
            const double x = px->number(), y = py->number();
            switch (op) {
              case Op::Add: r = numberResult(sum(x, y, settle)); break;
              case Op::Sub: r = numberResult(sum(x, -y, settle)); break;
              case Op::Mul: r = numberResult(x * y); break;
              case Op::Div: r = y == 0 ? Value(ErrorCode::Div0) : numberResult(x / y); break;
              // Pow and the comparisons go through scalarBinary. Settle matters only for Add and
              // Sub, which are handled above.
              default: r = scalarBinary(op, *px, *py); break;
            }
          } else {
            r = scalarBinary(op, *px, *py, settle);
          }
          // r is built before b is popped, because py may point into b. Popping the last element
          // leaves the reference `a` valid.
          stack.pop_back();
          a.k = Operand::Val;
          a.v = std::move(r);
          return;
        }
      }
    }
    // The slow path moves b off the stack and writes the result over a, which keeps the stack one
    // operand shorter.
    Operand b = std::move(stack.back());
    stack.pop_back();
    Operand& a = stack.back();
    if (arrMode && (isMulti(a) || isMulti(b))) {
      std::int32_t ra, ca, rb, cb;
      dims(a, ra, ca);
      dims(b, rb, cb);
      std::int32_t R = std::max(ra, rb), C = std::max(ca, cb);
      // A 3000×3000 result would be 9,000,000 elements, above the limit of 4,194,304, so it
      // becomes #NUM! before anything is allocated.
      if (std::int64_t(R) * C > kMaxArrayElements) {  // e.g. a whole row times a whole column
        a = Operand{};
        a.v = Value(ErrorCode::Num);
        return;
      }
      auto out = std::make_shared<ArrayBlock>(R, C);
      for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < C; ++c)
          out->ref(r, c) = scalarBinary(op, element(a, r, c, R, C), element(b, r, c, R, C), settle);
      a = Operand{};
      a.k = Operand::Arr;
      a.arr = std::move(out);
      return;
    }
    // Outside array mode, each side is reduced by scalarOf, so a range reads through implicit
    // intersection.
    Value x = scalarOf(a), y = scalarOf(b);
    a = Operand{};
    a.v = scalarBinary(op, x, y, settle);
  }

  // The value of a scalar operand or a one-cell reference, without a copy.
  const Value* peek(const Operand& o) const {
    // Gives a pointer to the value without copying it. Ranges, arrays and Missing give null and
    // send the caller to the copying path.
    if (o.k == Operand::Val) return &o.v;
    if (o.k == Operand::Const) return o.text;
    if (o.k == Operand::Ref && o.rect.row1 == o.rect.row2 && o.rect.col1 == o.rect.col2)
      return &o.sheet->get(o.rect.row1, o.rect.col1);
    return nullptr;
  }

  // The same pattern as binary: element-wise over a multi operand in array mode, otherwise on its
  // scalar in place.
  void unary(Op op, bool arrMode) {
    Operand& a = stack.back();
    if (arrMode && isMulti(a)) {
      std::int32_t R, C;
      dims(a, R, C);
      if (std::int64_t(R) * C > kMaxArrayElements) {
        a = Operand{};
        a.v = Value(ErrorCode::Num);
        return;
      }
      auto out = std::make_shared<ArrayBlock>(R, C);
      for (std::int32_t r = 0; r < R; ++r)
        for (std::int32_t c = 0; c < C; ++c) out->ref(r, c) = scalarUnary(op, element(a, r, c, R, C));
      a = Operand{};
      a.k = Operand::Arr;
      a.arr = std::move(out);
      return;
    }
    Value x = scalarOf(a);
    a = Operand{};
    a.v = scalarUnary(op, x);
  }

  // A function of single values given a range or an array where arrays are taken (an
  // argument of SUMPRODUCT, say): applied to each element, as an operator is there, into an
  // array of its results; false (nothing done) where no argument holds more than one value.
  bool eachElement(const FunctionInfo* fi, std::uint16_t argc) {
    // The arguments are the top argc operands. The result size is the largest of the multi
    // arguments, and scalar arguments are repeated through element.
    const std::size_t base = stack.size() - argc;
    std::int32_t R = 1, C = 1;
    bool any = false;
    for (std::size_t k = base; k < stack.size(); ++k) {
      if (!isMulti(stack[k])) continue;
      std::int32_t r, c;
      dims(stack[k], r, c);
      R = std::max(R, r);
      C = std::max(C, c);
      any = true;
    }
    if (!any) return false;
    // An oversized result replaces all the arguments with one #NUM!.
    if (std::int64_t(R) * C > kMaxArrayElements) {
      stack.resize(base);
      pushValue(Value(ErrorCode::Num));
      return true;
    }
    auto out = std::make_shared<ArrayBlock>(R, C);
    const CallContext ctx{sheet ? sheet->self : nullptr, row, col};
    std::vector<Arg> one;
    for (std::int32_t r = 0; r < R; ++r)
      for (std::int32_t c = 0; c < C; ++c) {
        // Each element gets its own call with scalar arguments only; an omitted argument stays
        // missing in every call.
        one.clear();
        for (std::size_t k = base; k < stack.size(); ++k)
          one.push_back(stack[k].k == Operand::Missing ? Arg::missing()
                                                       : Arg::ofScalar(element(stack[k], r, c, R, C)));
        FnResult res = fi->impl(ctx, std::span<const Arg>(one.data(), one.size()));
        // A function that returns a block contributes its top-left value to the element, or
        // #VALUE! if the block is empty.
        if (!res.block) out->ref(r, c) = std::move(res.value);
        else if (res.block->rows() > 0 && res.block->cols() > 0) out->ref(r, c) = res.block->at(0, 0);
        else out->ref(r, c) = Value(ErrorCode::Value);
      }
    stack.resize(base);
    Operand& o = stack.emplace_back();
    o.k = Operand::Arr;
    o.arr = std::move(out);
    return true;
  }

  // Tries three paths in turn before a plain call: element-wise calls in array mode for a function
  // that takes no blocks, the running aggregate, then the per-pass memo.
  void call(const FunctionInfo* fi, std::uint16_t argc, bool arrMode) {
    if (arrMode && fi->blockArgs == 0 && eachElement(fi, argc)) return;
    std::size_t base = stack.size() - argc;
    // For example, SUM(A1:A20) qualifies: one argument, a single-column reference of at least 16
    // rows. SUM(A1:A5) and SUM(A1:B20) do not.
    if (argc == 1 && stack[base].k == Operand::Ref && stack[base].rect.col1 == stack[base].rect.col2 &&
        stack[base].rect.rows() >= 16) {
      Agg kind = aggKind(fi);
      if (kind != Agg::None) {
        Value v = prefixAggregate(kind, stack[base].sheet, stack[base].rect);
        stack.resize(base);
        pushValue(std::move(v));
        return;
      }
    }
    args.clear();
    // Results are cached only for non-volatile calls with at least one multi-cell range reference.
    // Array arguments rule caching out, because their contents are not part of the key.
    bool memoOk = !fi->isVolatile && argc > 0;
    bool anyRange = false;
    for (std::uint16_t k = 0; k < argc; ++k) {
      Operand& o = stack[base + k];
      // Arguments past the 31st all share bit 31, so argument 40 counts as a block argument
      // exactly when argument 31 does.
      std::uint32_t bit = k < 31 ? (1u << k) : (1u << 31);
      bool blk = (fi->blockArgs & bit) != 0;
      if (o.k == Operand::Missing) {
        args.push_back(Arg::missing());
      } else if (o.k == Operand::Val) {
        // The value is moved out, because the stack is cut back to base after the call.
        args.push_back(Arg::ofScalar(std::move(o.v)));
      } else if (o.k == Operand::Const) {
        args.push_back(Arg::ofScalar(*o.text));
      } else if (blk) {
        if (o.k == Operand::Ref) {
          args.push_back(Arg::ofBlock(std::make_shared<RefBlock>(o.sheet, o.rect)));
          if (o.rect.rows() > 1 || o.rect.cols() > 1) anyRange = true;
        } else {
          // An array or another non-reference operand is handed over as its block.
          args.push_back(Arg::ofBlock(std::move(o.arr)));
          memoOk = false;
        }
      } else {
        args.push_back(Arg::ofScalar(scalarOf(o)));
      }
    }
    // Scalar-only calls are left out, since rebuilding them is cheap.
    memoOk = memoOk && anyRange;
    if (memoOk) {
      // The probe is refilled in place and copied into the map only when a result is stored.
      probe.fi = fi;
      probe.args.clear();
      for (const Arg& a : args) {
        MemoArg m{a.kind, nullptr, CellRect{}, Value()};
        if (a.kind == Arg::Kind::Block) {
          // Block arguments here come only from references, so the block's sheet and rectangle
          // name the range.
          m.sheet = &a.block->sheet()->data();
          m.rect = a.block->rect();
        } else if (a.kind == Arg::Kind::Scalar) {
          m.scalar = a.scalar;
        }
        probe.args.push_back(std::move(m));
      }
      auto it = memo.find(probe);
      if (it != memo.end()) {
        stack.resize(base);
        pushValue(it->second);
        return;
      }
    }
    CallContext ctx{sheet ? sheet->self : nullptr, row, col};
    FnResult res = fi->impl(ctx, std::span<const Arg>(args.data(), args.size()));
    args.clear();
    stack.resize(base);
    // A block that belongs to a sheet becomes a reference operand again, so it can later be
    // intersected or spanned with ":". Block results are never cached.
    if (res.block) {
      Operand o;
      if (const Sheet* s = res.block->sheet()) {
        o.k = Operand::Ref;
        o.sheet = &const_cast<Sheet*>(s)->data();
        o.rect = res.block->rect();
      } else {
        o.k = Operand::Arr;
        o.arr = std::move(res.block);
      }
      stack.push_back(std::move(o));
      return;
    }
    // Only scalar results are cached, keyed by a copy of the probe.
    if (memoOk) memo.emplace(probe, res.value);
    pushValue(std::move(res.value));
  }

  // The first formula cell of the rectangle that is not calculated, or null.
  static FCell* uncalculatedIn(const SheetData* t, const CellRect& rect) {
    // Dirty and Visiting cells both count as not calculated. Columns past the sheet's stored
    // columns, and rows past a column's formula slots, hold no formula and are skipped.
    const std::int32_t lastCol = std::min<std::int32_t>(rect.col2, std::int32_t(t->cols.size()));
    for (std::int32_t cc = rect.col1; cc <= lastCol; ++cc) {
      const Column& column = t->cols[cc - 1];
      if (column.formulaCount == 0) continue;
      const std::int32_t lastRow = std::min<std::int32_t>(rect.row2, std::int32_t(column.fcs.size()));
      for (std::int32_t rr = rect.row1; rr <= lastRow; ++rr)
        if (FCell* g = column.fcs[rr - 1]; g && g->state != FCell::Clean) return g;
    }
    return nullptr;
  }

  // The ":" operator: the rectangle spanning two references of one sheet.
  void rangeOf() {
    // An error value on either side, the left one first, becomes the result. Otherwise both sides
    // must be references to the same sheet, or the result is #VALUE!.
    Operand b = std::move(stack.back());
    stack.pop_back();
    Operand& a = stack.back();
    const Value* err = a.k == Operand::Val && a.v.isError() ? &a.v : (b.k == Operand::Val && b.v.isError() ? &b.v : nullptr);
    if (err) {
      Value e = *err;
      a = Operand{};
      a.v = std::move(e);
      return;
    }
    if (a.k != Operand::Ref || b.k != Operand::Ref || a.sheet != b.sheet) {
      a = Operand{};
      a.v = Value(ErrorCode::Value);
      return;
    }
    // The bounding rectangle of both sides: B2 and A5 give rows 2–5, columns 1–2, in whichever
    // order they were written.
    a.rect = CellRect{std::min(a.rect.row1, b.rect.row1), std::min(a.rect.col1, b.rect.col1),
                      std::max(a.rect.row2, b.rect.row2), std::max(a.rect.col2, b.rect.col2)};
  }

  // A reference operand, false (the stack cleared, *blocked set) when a formula of its
  // rectangle is still to be calculated.
  [[gnu::always_inline]] bool pushRef(const RefSpec& rs, std::int32_t r, std::int32_t c, FCell** blocked) {
    // An unresolvable reference pushes #REF! and the run goes on. Only when `blocked` is given is
    // the rectangle checked for uncalculated formulas, and only when this instruction is reached,
    // so a reference in a branch not taken never blocks.
    SheetData* t = targetOf(rs);
    CellRect rect;
    if (!t || !rs.resolve(r, c, rect.row1, rect.col1, rect.row2, rect.col2)) {
      pushValue(Value(ErrorCode::Ref));
      return true;
    }
    // On a block the stack is cleared and run returns an empty Value, which the caller discards
    // because *blocked is set.
    if (blocked) {
      if (FCell* g = uncalculatedIn(t, rect)) {
        *blocked = g;
        stack.clear();
        return false;
      }
    }
    Operand& o = stack.emplace_back();
    o.k = Operand::Ref;
    o.sheet = t;
    o.rect = rect;
    return true;
  }

  // The ":" operator, false (the stack cleared, *blocked set) when a formula of the
  // spanned rectangle is still to be calculated.
  [[gnu::always_inline]] bool pushRange(FCell** blocked) {
    rangeOf();
    // ":" can span cells that neither endpoint covers. For A1:A10, pushRef checked only A1 and
    // A10, and this checks A2 through A9.
    if (blocked && stack.back().k == Operand::Ref) {
      if (FCell* g = uncalculatedIn(stack.back().sheet, stack.back().rect)) {
        *blocked = g;
        stack.clear();
        return false;
      }
    }
    return true;
  }

  // IF's condition: the instruction to go on with (the false branch at in.a, the end at
  // in.b with the condition's error).
  [[gnu::always_inline]] std::size_t ifCondition(const Instr& in, std::size_t pc) {
    // Pops the condition. True goes on at pc, the true branch that follows. False jumps to in.a.
    // An error, or a value toBoolean rejects, is pushed as the result and jumps to the end at
    // in.b.
    Value v = scalarOf(stack.back());
    stack.pop_back();
    bool b;
    ErrorCode e;
    if (v.isError()) {
      pushValue(v);
      return in.b;
    }
    if (!toBoolean(v, b, e)) {
      pushValue(Value(e));
      return in.b;
    }
    return b ? pc : in.a;
  }

  // CHOOSE's index: the instruction of the chosen value, or the end with an error.
  [[gnu::always_inline]] std::size_t chooseBranch(const Program& p, const Instr& in) {
    // p.jumps[in.a + k - 1] is where value k starts and p.jumps[in.a + argc] is the end. The index
    // is floored, so 2.7 with three values picks the second, and an index below 1 or above argc
    // gives #VALUE!.
    Value v = scalarOf(stack.back());
    stack.pop_back();
    double d;
    ErrorCode e;
    const std::size_t end = p.jumps[in.a + in.argc];
    if (v.isError()) {
      pushValue(v);
      return end;
    }
    if (!toNumber(v, d, e)) {
      pushValue(Value(e));
      return end;
    }
    const double idx = std::floor(d);
    if (idx < 1 || idx > in.argc) {
      pushValue(Value(ErrorCode::Value));
      return end;
    }
    return p.jumps[in.a + std::uint32_t(idx) - 1];
  }

  // IFERROR and IFNA: on the error they catch, the fallback that follows; otherwise the
  // value, and on past the fallback (in.a).
  [[gnu::always_inline]] std::size_t ifErrorBranch(const Instr& in, std::size_t pc) {
    // IfError catches every error and IfNa only #N/A. On a hit the value is popped and the
    // fallback that follows runs. Otherwise the top is replaced by its scalar, so a reference
    // becomes a value, and the fallback is jumped over.
    Value v = scalarOf(stack.back());
    const bool hit = v.isError() && (in.op == Op::IfError || v.error() == ErrorCode::NA);
    if (hit) {
      stack.pop_back();
      return pc;
    }
    stack.back() = Operand{};
    stack.back().v = std::move(v);
    return in.a;
  }

  Value run(const Program& p, SheetData* s, std::int32_t r, std::int32_t c, FCell** blocked) {
    // Every run sets the current cell and empties the stack first, so one State can serve formula
    // after formula.
    sheet = s;
    row = r;
    col = c;
    stack.clear();
    const Instr* code = p.code.data();
    std::size_t n = p.code.size();
    std::size_t pc = 0;
    while (pc < n) {
      const Instr& in = code[pc++];
      switch (in.op) {
        case Op::Num: pushValue(Value(p.nums[in.a])); break;
        case Op::Str: {
          Operand& o = stack.emplace_back();
          o.k = Operand::Const;
          o.text = &p.strs[in.a];
          break;
        }
        case Op::Bool: pushValue(Value(in.a != 0)); break;
        case Op::Err: pushValue(Value(ErrorCode(in.a))); break;
        case Op::Ref:
          // A blocked run stops at once with an empty Value, and the caller reads *blocked
          // instead.
          if (!pushRef(p.refs[in.a], r, c, blocked)) return Value();
          break;
        case Op::Range:
          if (!pushRange(blocked)) return Value();
          break;
        case Op::Array: {
          Operand o;
          o.k = Operand::Arr;
          o.arr = p.arrays[in.a].block;
          stack.push_back(std::move(o));
          break;
        }
        case Op::Missing: {
          Operand o;
          o.k = Operand::Missing;
          stack.push_back(std::move(o));
          break;
        }
        case Op::Neg:
        case Op::Plus:
        case Op::Percent: unary(in.op, in.array); break;
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Pow: case Op::Concat:
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
          // in.b marks an operation whose result settles a sum.
          binary(in.op, in.array, in.b != 0);
          break;
        case Op::Call: call(p.fns[in.a], in.argc, in.array); break;
        case Op::NameError:
          // Drops the call's arguments and pushes #NAME? in their place.
          stack.resize(stack.size() - in.argc);
          pushValue(Value(ErrorCode::Name));
          break;
        case Op::IfCond: pc = ifCondition(in, pc); break;
        // Placed at the end of a branch, so the branch that ran skips the others.
        case Op::Jump: pc = in.a; break;
        case Op::Choose: pc = chooseBranch(p, in); break;
        case Op::IfError:
        case Op::IfNa: pc = ifErrorBranch(in, pc); break;
      }
    }
    // An empty program result, or a final empty value such as a lone reference to a blank cell,
    // becomes 0.
    if (stack.empty()) return Value(0.0);
    Value v = scalarOf(stack.back());
    stack.clear();
    if (v.isEmpty()) return Value(0.0);
    return v;
  }
};

// The destructor is defaulted here, where State is a complete type, as unique_ptr needs to delete
// it.
Interpreter::Interpreter() : st_(std::make_unique<State>()) {}
Interpreter::~Interpreter() = default;

// Forwards to the State. A non-null `blocked` makes the run stop at the first reference to an
// uncalculated formula.
Value Interpreter::run(const Program& p, SheetData* s, std::int32_t row, std::int32_t col, FCell** blocked) {
  return st_->run(p, s, row, col, blocked);
}

void Interpreter::clearCaches() { st_->clearCaches(); }

}  // namespace peltrix::sheet::detail
