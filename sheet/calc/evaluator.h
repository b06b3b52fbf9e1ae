// The evaluation order: calculates a dirty formula cell after every dirty cell it
// reads (an explicit stack of frames, so chains of any length never recurse), and
// marks the cells of a reference cycle with the circular-reference error. A cycle
// counts only where the values go round it: a formula whose branch not taken names
// its own cell (CHOOSE(2,B40,"x") in B40) is no cycle, as in the spreadsheet.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "sheet/calc/interpreter.h"
#include "sheet/engine.h"

namespace peltrix::sheet::detail {

// Precedents of a formula cell: its references, then the rectangles its ":" operators
// can span. precedentRect is false for one that reads nothing (a sheet gone, a reference
// off the sheet).
inline std::uint32_t precedentCount(const Program& p) { return std::uint32_t(p.refs.size() + p.hulls.size()); }
inline bool precedentRect(const FCell* x, std::uint32_t k, SheetData*& t, CellRect& rect) {
  const Program& p = *x->prog;
  if (k < p.refs.size()) [[likely]] {
    const RefSpec& rs = p.refs[k];
    t = slotTarget(rs.slot, x->sheet);
    return t && rs.resolve(x->row, x->col, rect.row1, rect.col1, rect.row2, rect.col2);
  }
  const RangeHull& h = p.hulls[k - p.refs.size()];
  t = slotTarget(h.slot, x->sheet);
  return t && h.resolve(p.refs, x->row, x->col, rect);
}

class Evaluator {
 public:
  // Calculates f (if dirty) and, first, whatever dirty cells it reads.
  void evaluate(FCell* f);
  // For formulas calculated on several threads at once (scheduler.cpp): calculates f and,
  // first, the dirty cells it reads, unless one of them is being calculated by another
  // thread, lies in a cycle or too deep, or was given up before in this round: then it
  // returns false and leaves f dirty, for a later round or the usual order. Threads read
  // only cells another has finished, so none waits for another. True for a formula
  // already calculated.
  bool calculateShared(FCell* f, unsigned depth = 0);
  // After calculateShared returned false: whether what held f back was a cell another
  // thread was calculating at that moment (directly, or through a formula given up for
  // that reason in this round), which the next round finds calculated; not a cycle, a
  // chain too deep, or an error.
  bool heldUp() const { return heldUp_; }
  void newRound() { gaveUp_.clear(); }
  // Ends a calculation pass (see Interpreter::clearCaches).
  void clearCaches();
  // For a thread that calculates one sheet while others calculate theirs: the clean marks
  // of ranges on other sheets are left as they are (only read).
  void keepTo(const SheetData* sheet) { only_ = sheet; }

 private:
  struct Frame {
    FCell* f;
    std::uint32_t refIdx = 0;  // next precedent: references, then range hulls
    std::int32_t scanCol = 0, scanRow = 0;
    bool started = false;
    // A precedent was passed over because it is being calculated (or had to wait for
    // such a cell): the run checks what the formula really reads.
    bool unsure = false;
    bool hole = false;  // the range being scanned holds such a cell: not known clean
  };
  struct ColumnStart {
    const SheetData* sheet;
    std::int32_t col, row1;
    bool operator==(const ColumnStart&) const = default;
  };
  struct ColumnStartHash {
    std::size_t operator()(const ColumnStart& k) const noexcept {
      return std::hash<const void*>()(k.sheet) * 1000003 + std::size_t(k.col) * 7919 + std::size_t(k.row1);
    }
  };

  FCell* dirtyPrecedent(Frame& fr);
  template <class Ready>
  bool precedentsReady(FCell* x, Ready&& ready);
  void run(FCell* root);
  void circular(FCell* x);
  static void store(FCell* f, Value v) { f->sheet->cols[f->col - 1].vals[f->row - 1] = cellNumber(std::move(v)); }

  Interpreter interp_;
  std::vector<Frame> frames_;
  // Cells whose run read a cell still being calculated further down the stack: they are
  // calculated again once that cell is (waitsOn_: the cell each waits for).
  std::vector<FCell*> waiting_;
  std::unordered_map<FCell*, FCell*> waitsOn_;
  const SheetData* only_ = nullptr;  // keepTo
  static constexpr unsigned kSharedDepth = 256;
  // The cells calculateShared gave up in this round, not tried again before the next (a
  // cycle is given up at the latest at kSharedDepth), each with its heldUp_.
  std::unordered_map<const FCell*, bool> gaveUp_;
  bool heldUp_ = false;  // heldUp()
  bool givenUp(const FCell* x) {
    gaveUp_.emplace(x, heldUp_);
    return false;
  }
  // Per column and first row: the last row known to hold no uncalculated formula in
  // this pass (cells stay calculated within a pass), so a column of growing ranges
  // over formula cells is checked once, not rows² times.
  std::unordered_map<ColumnStart, std::int32_t, ColumnStartHash> cleanTo_;
};

}  // namespace peltrix::sheet::detail
