// The contract between the formula evaluator and the function library.
// The evaluator resolves every argument before the call (IF and CHOOSE are
// evaluated lazily by the evaluator itself and never reach this table) and
// hands a function either a scalar, a block of cells (a reference or an
// evaluated array) or "missing" for an omitted argument such as INDEX(x,,2).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "value.h"

namespace peltrix::sheet {

class Sheet;

// A rectangle of one sheet, 1-based inclusive bounds.
struct CellRect {
  std::int32_t row1 = 1, col1 = 1, row2 = 1, col2 = 1;
  std::int32_t rows() const { return row2 - row1 + 1; }
  std::int32_t cols() const { return col2 - col1 + 1; }
  bool operator==(const CellRect&) const = default;
};

// A rectangular block of values. Positions are 0-based inside the block.
class Block {
 public:
  virtual ~Block() = default;
  virtual std::int32_t rows() const = 0;
  virtual std::int32_t cols() const = 0;
  // Beyond the stored cells this is an empty value, never an error.
  virtual Value at(std::int32_t r, std::int32_t c) const = 0;
  // Rows and columns (from the top-left) that may hold non-empty cells; a
  // whole-column reference reports only its used part so aggregates stay cheap.
  virtual std::int32_t usedRows() const { return rows(); }
  virtual std::int32_t usedCols() const { return cols(); }
  // For references: the sheet and rectangle (ROW(), INDEX returning a
  // reference, caches keyed by range). Null sheet for evaluated arrays.
  virtual const Sheet* sheet() const { return nullptr; }
  virtual CellRect rect() const { return CellRect{1, 1, rows(), cols()}; }
  // A sub-rectangle (0-based offset and size inside this block). References
  // return a reference (so INDEX can yield a cell reference); the default
  // copies the values into an array.
  virtual std::shared_ptr<const Block> subBlock(std::int32_t r0, std::int32_t c0, std::int32_t rows,
                                                std::int32_t cols) const;
  // The stored cells of column c from the block's top: a pointer to the first and how many
  // (at most rows(); the rows below them are empty), for reading a column without a call
  // per cell. Null when the block does not keep its cells by column.
  virtual const Value* columnCells(std::int32_t c, std::int32_t& stored) const {
    (void)c;
    stored = 0;
    return nullptr;
  }
};

// An evaluated array (array constants, array arithmetic, LINEST/TREND results).
class ArrayBlock final : public Block {
 public:
  ArrayBlock(std::int32_t rows, std::int32_t cols) : rows_(rows), cols_(cols), data_(std::size_t(rows) * cols) {}
  std::int32_t rows() const override { return rows_; }
  std::int32_t cols() const override { return cols_; }
  Value at(std::int32_t r, std::int32_t c) const override { return data_[std::size_t(r) * cols_ + c]; }
  Value& ref(std::int32_t r, std::int32_t c) { return data_[std::size_t(r) * cols_ + c]; }

 private:
  std::int32_t rows_, cols_;
  std::vector<Value> data_;
};

// One argument as a function receives it.
struct Arg {
  enum class Kind : std::uint8_t { Scalar, Block, Missing };
  Kind kind = Kind::Missing;
  Value scalar;                         // Kind::Scalar
  std::shared_ptr<const Block> block;   // Kind::Block (a reference or an array)

  static Arg ofScalar(Value v) { Arg a; a.kind = Kind::Scalar; a.scalar = std::move(v); return a; }
  static Arg ofBlock(std::shared_ptr<const Block> b) { Arg a; a.kind = Kind::Block; a.block = std::move(b); return a; }
  static Arg missing() { return Arg{}; }
};

// What a function returns: a value, or an array (the evaluator reduces an
// array to its top-left element where a single value is needed, and INDEX may
// return a reference block, which the evaluator keeps as a reference).
struct FnResult {
  Value value;
  std::shared_ptr<const Block> block;  // set for array or reference results
  FnResult() = default;
  FnResult(Value v) : value(std::move(v)) {}  // NOLINT(implicit)
  static FnResult ofBlock(std::shared_ptr<const Block> b) { FnResult r; r.block = std::move(b); return r; }
};

// Where the call happens: the formula's own cell (for ROW() without argument).
struct CallContext {
  const Sheet* sheet = nullptr;
  std::int32_t row = 1, col = 1;
};

using FunctionImpl = FnResult (*)(const CallContext&, std::span<const Arg>);

struct FunctionInfo {
  std::string_view name;      // upper case, e.g. "AVERAGEIF"
  int minArgs = 0;
  int maxArgs = 0;            // -1: any number
  // Bit i set: argument i is taken as a block (a reference or array stays whole);
  // clear: the evaluator reduces a reference to one value by implicit
  // intersection with the formula's row or column before the call.
  // Bit 31 stands for every argument from 31 on (and for variadic tails).
  std::uint32_t blockArgs = 0;
  FunctionImpl impl = nullptr;
  bool isVolatile = false;
};

// Looks a function up by name, any case. Null when unknown (the formula then
// evaluates to #NAME?).
const FunctionInfo* findFunction(std::string_view name);

// Calls a function by name from code (the WorksheetFunction-style helpers);
// unknown names give #NAME?.
FnResult callFunction(std::string_view name, std::span<const Arg> args, const CallContext& ctx = {});

}  // namespace peltrix::sheet
