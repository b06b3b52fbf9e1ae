// Helpers shared by the function implementations: argument access, the
// coercions of scalar arguments, and iteration over the used part of blocks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "sheet/function_api.h"

namespace peltrix::sheet::fn {

using Args = std::span<const Arg>;

inline FnResult err(ErrorCode e) { return FnResult(Value(e)); }

// The value of an argument taken as a single value: a missing argument is
// empty; a block gives its top-left cell (the evaluator normally reduces
// references before the call; this covers arrays and calls from code).
inline Value scalarOf(const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::Scalar: return a.scalar;
    case Arg::Kind::Missing: return Value();
    case Arg::Kind::Block:
      if (a.block && a.block->rows() > 0 && a.block->cols() > 0) return a.block->at(0, 0);
      return Value(ErrorCode::Value);
  }
  return Value();
}

inline bool isMissing(Args args, std::size_t i) { return i >= args.size() || args[i].kind == Arg::Kind::Missing; }

// Number of an argument (coerced as an operator would); false with e set on failure.
inline bool numberArg(const Arg& a, double& out, ErrorCode& e) { return toNumber(scalarOf(a), out, e); }

inline bool boolArg(const Arg& a, bool& out, ErrorCode& e) { return toBoolean(scalarOf(a), out, e); }

// A result number: infinities and NaN become #NUM!.
inline FnResult num(double d) {
  if (!std::isfinite(d)) return err(ErrorCode::Num);
  return FnResult(Value(d));
}

// The block of an argument; scalars become a 1x1 array.
std::shared_ptr<const Block> blockOf(const Arg& a);

// Rows/columns of a block that can hold values.
inline std::int32_t usedRowsOf(const Block& b) { return std::min(b.usedRows(), b.rows()); }
inline std::int32_t usedColsOf(const Block& b) { return std::min(b.usedCols(), b.cols()); }

// An empty cell, for a row beyond what a block stores.
inline const Value kEmptyCell{};

// Calls f(value) for every cell of the used part, row by row. f returns false to stop.
// A block that keeps its cells by column (a reference of up to 256 columns) is read
// straight from its stored cells (no call and no copy per cell), in the same order.
template <class F>
inline bool forEachUsed(const Block& b, F&& f) {
  const std::int32_t nr = usedRowsOf(b), nc = usedColsOf(b);
  if (nr > 0 && nc > 0 && nc <= 256) {
    const Value* p[256];
    std::int32_t stored[256];
    std::int32_t c = 0;
    while (c < nc && (p[c] = b.columnCells(c, stored[c])) != nullptr) ++c;
    if (c == nc) {
      for (std::int32_t r = 0; r < nr; ++r)
        for (c = 0; c < nc; ++c)
          if (!f(r < stored[c] ? p[c][r] : kEmptyCell)) return false;
      return true;
    }
  }
  for (std::int32_t r = 0; r < nr; ++r)
    for (std::int32_t c = 0; c < nc; ++c)
      if (!f(b.at(r, c))) return false;
  return true;
}

// Column c of a block read cell by cell from the top: straight from the stored cells when
// the block keeps them by column, else through Block::at.
class ColumnReader {
 public:
  ColumnReader(const Block& b, std::int32_t c) : b_(&b), c_(c), p_(b.columnCells(c, stored_)) {}
  // The cell in row r (0-based, within the block): the stored cell itself where the block
  // keeps its cells by column (valid while the block is), else a copy valid until the next
  // call of at.
  const Value& at(std::int32_t r) const {
    if (p_) return r < stored_ ? p_[r] : kEmptyCell;
    copy_ = b_->at(r, c_);
    return copy_;
  }

 private:
  const Block* b_;
  std::int32_t c_;
  std::int32_t stored_ = 0;
  const Value* p_;
  mutable Value copy_;
};

// Linear (row-major) length of the used part of a block: the number of
// positions from the start that may hold a value.
inline std::int64_t usedLinear(const Block& b) {
  const std::int64_t nr = usedRowsOf(b), nc = usedColsOf(b);
  if (nr == 0 || nc == 0) return 0;
  return (nr - 1) * b.cols() + nc;
}

// The cell at linear (row-major) position i.
inline Value atLinear(const Block& b, std::int64_t i) {
  const std::int32_t cols = b.cols();
  return b.at(static_cast<std::int32_t>(i / cols), static_cast<std::int32_t>(i % cols));
}

// The cell at (r, c), empty beyond the block's bounds.
inline Value cellAt(const Block& b, std::int32_t r, std::int32_t c) {
  if (r < 0 || c < 0 || r >= b.rows() || c >= b.cols()) return Value();
  return b.at(r, c);
}

// Visits the numbers of an aggregate's arguments with the spreadsheet's rules:
// in blocks only numbers count (text, booleans and empty cells are skipped,
// errors stop the walk); scalar arguments are coerced (numeric text, booleans)
// and a non-numeric scalar is #VALUE!; a missing argument counts as 0.
// Returns false with e set when an error stops the walk.
template <class F>
inline bool forEachNumber(Args args, F&& f, ErrorCode& e) {
  for (const Arg& a : args) {
    if (a.kind == Arg::Kind::Block) {
      if (!a.block) continue;
      bool ok = forEachUsed(*a.block, [&](const Value& v) {
        if (v.isNumber()) {
          f(v.number());
        } else if (v.isError()) {
          e = v.error();
          return false;
        }
        return true;
      });
      if (!ok) return false;
    } else if (a.kind == Arg::Kind::Missing) {
      f(0.0);
    } else {
      const Value& v = a.scalar;
      if (v.isEmpty()) {
        f(0.0);  // an empty intermediate counts as 0, as in arithmetic
        continue;
      }
      double d;
      if (!toNumber(v, d, e)) return false;
      f(d);
    }
  }
  return true;
}

// Integer argument truncated toward zero (as INDEX, LEFT, ... take them).
inline bool intArg(const Arg& a, double& out, ErrorCode& e) {
  if (!numberArg(a, out, e)) return false;
  out = std::trunc(out);
  return true;
}

}  // namespace peltrix::sheet::fn
