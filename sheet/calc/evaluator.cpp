#include "sheet/calc/evaluator.h"

#include <algorithm>
#include <atomic>

namespace peltrix::sheet::detail {

void Evaluator::clearCaches() {
  interp_.clearCaches();
  cleanTo_.clear();
  gaveUp_.clear();
}

// The next precedent of the frame's cell that still needs calculating. Cells being
// calculated further down the stack (the formula's own cell too) are passed over and
// make the frame unsure: they matter only if the formula really reads them.
FCell* Evaluator::dirtyPrecedent(Frame& fr) {
  FCell* x = fr.f;
  const Program& p = *x->prog;
  const std::uint32_t count = precedentCount(p);
  while (fr.refIdx < count) {
    SheetData* t;
    CellRect rect;
    if (!precedentRect(x, fr.refIdx, t, rect)) {
      ++fr.refIdx;
      continue;
    }
    if (rect.row1 == rect.row2 && rect.col1 == rect.col2) {
      ++fr.refIdx;
      FCell* g = t->formulaAt(rect.row1, rect.col1);
      if (!g || g->state == FCell::Clean) continue;
      if (g->state == FCell::Visiting) {
        fr.unsure = true;
        continue;
      }
      return g;
    }
    const bool mine = !only_ || t == only_;  // another thread's sheet: read, never mark
    if (fr.scanCol == 0) {
      auto it = t->rangeNodes.find(rect);
      if (it != t->rangeNodes.end() && !it->second->dirty) {
        ++fr.refIdx;
        continue;
      }
      fr.scanCol = rect.col1;
      fr.scanRow = rect.row1;
      fr.hole = false;
    }
    std::int32_t lastCol = std::min<std::int32_t>(rect.col2, std::int32_t(t->cols.size()));
    for (; fr.scanCol <= lastCol; ++fr.scanCol, fr.scanRow = rect.row1) {
      const Column& column = t->cols[fr.scanCol - 1];
      if (column.formulaCount == 0) continue;
      std::int32_t lastRow = std::min<std::int32_t>(rect.row2, std::int32_t(column.fcs.size()));
      bool tall = rect.rows() >= 64;
      if (tall && fr.scanRow == rect.row1) {
        auto it = cleanTo_.find(ColumnStart{t, fr.scanCol, rect.row1});
        if (it != cleanTo_.end()) fr.scanRow = std::max(fr.scanRow, it->second + 1);
      }
      FCell* const* fcs = column.fcs.data();
      for (std::int32_t rr = fr.scanRow; rr <= lastRow; ++rr) {
        FCell* g = fcs[rr - 1];
        if (!g || g->state == FCell::Clean) continue;
        if (g->state == FCell::Visiting) {
          fr.unsure = true;
          fr.hole = true;
          continue;
        }
        fr.scanRow = rr;
        return g;
      }
      // A column with a cell still being calculated is not known clean yet.
      if (tall && !fr.hole) {
        std::int32_t& w = cleanTo_[ColumnStart{t, fr.scanCol, rect.row1}];
        w = std::max(w, rect.row2);
      }
    }
    if (!fr.hole && mine) {
      auto it = t->rangeNodes.find(rect);
      if (it != t->rangeNodes.end()) it->second->dirty = false;
    }
    fr.scanCol = 0;
    ++fr.refIdx;
  }
  return nullptr;
}

namespace {
// While several threads calculate, a formula's state and a range's clean mark tell the
// others that its value may be read: written after the value, read before it.
FCell::State stateOf(FCell* g) {
  return std::atomic_ref<FCell::State>(g->state).load(std::memory_order_acquire);
}
}  // namespace

// Goes through the cells x reads while `ready(g)` holds for each formula cell g among
// them; false at the first that is not. A range found ready is marked clean (on this
// thread's own sheet when it keeps to one), and the rows of a tall one known calculated
// are kept (cleanTo_), so that the next formula reading them does not look again.
template <class Ready>
bool Evaluator::precedentsReady(FCell* x, Ready&& ready) {
  const Program& p = *x->prog;
  const std::uint32_t count = precedentCount(p);
  for (std::uint32_t k = 0; k < count; ++k) {
    SheetData* t;
    CellRect rect;
    if (!precedentRect(x, k, t, rect)) continue;
    if (rect.row1 == rect.row2 && rect.col1 == rect.col2) {
      FCell* g = t->formulaAt(rect.row1, rect.col1);
      if (g && !ready(g)) return false;
      continue;
    }
    RangeNode* node = nullptr;
    if (auto it = t->rangeNodes.find(rect); it != t->rangeNodes.end()) {
      node = it->second.get();
      if (!std::atomic_ref<bool>(node->dirty).load(std::memory_order_acquire)) continue;
    }
    const std::int32_t lastCol = std::min<std::int32_t>(rect.col2, std::int32_t(t->cols.size()));
    const bool tall = rect.rows() >= 64;
    for (std::int32_t c = rect.col1; c <= lastCol; ++c) {
      const Column& column = t->cols[c - 1];
      if (column.formulaCount == 0) continue;
      const std::int32_t lastRow = std::min<std::int32_t>(rect.row2, std::int32_t(column.fcs.size()));
      std::int32_t from = rect.row1;
      if (tall)
        if (auto known = cleanTo_.find(ColumnStart{t, c, rect.row1}); known != cleanTo_.end())
          from = std::max(from, known->second + 1);
      FCell* const* fcs = column.fcs.data();
      for (std::int32_t r = from; r <= lastRow; ++r)
        if (FCell* g = fcs[r - 1]; g && !ready(g)) {
          if (tall && r > from) {
            std::int32_t& w = cleanTo_.try_emplace(ColumnStart{t, c, rect.row1}, 0).first->second;
            w = std::max(w, r - 1);
          }
          return false;
        }
      if (tall) {
        std::int32_t& w = cleanTo_[ColumnStart{t, c, rect.row1}];
        w = std::max(w, rect.row2);
      }
    }
    if (node && (!only_ || t == only_)) std::atomic_ref<bool>(node->dirty).store(false, std::memory_order_release);
  }
  return true;
}

bool Evaluator::calculateShared(FCell* x, unsigned depth) {
  const FCell::State state = stateOf(x);
  if (state == FCell::Clean) return true;
  // This thread marks a cell Visiting only while it runs that cell's formula, which
  // calculates nothing else: a cell found Visiting is another thread's.
  heldUp_ = state == FCell::Visiting;
  if (state != FCell::Dirty || depth > kSharedDepth) return false;
  if (auto it = gaveUp_.find(x); it != gaveUp_.end()) {
    heldUp_ = it->second;
    return false;
  }
  // precedentsReady stops at the first precedent not ready: heldUp_ tells what held that one.
  if (!precedentsReady(x, [&](FCell* g) { return calculateShared(g, depth + 1); })) return givenUp(x);
  // Another thread may have come to x by another road: one calculates it.
  FCell::State expected = FCell::Dirty;
  if (!std::atomic_ref<FCell::State>(x->state).compare_exchange_strong(expected, FCell::Visiting,
                                                                       std::memory_order_acquire)) {
    heldUp_ = expected == FCell::Visiting;
    return expected == FCell::Clean;
  }
  store(x, interp_.run(*x->prog, x->sheet, x->row, x->col));
  std::atomic_ref<FCell::State>(x->state).store(FCell::Clean, std::memory_order_release);
  return true;
}

void Evaluator::circular(FCell* x) {
  store(x, Value(ErrorCode::Circular));
  x->state = FCell::Clean;
  // The cells waiting for x read it: they take part in the cycle.
  for (FCell* w : waiting_)
    if (auto it = waitsOn_.find(w); it != waitsOn_.end() && it->second == x && w->state == FCell::Dirty) {
      store(w, Value(ErrorCode::Circular));
      w->state = FCell::Clean;
    }
}

void Evaluator::run(FCell* root) {
  frames_.push_back(Frame{root});
  while (!frames_.empty()) {
    Frame& fr = frames_.back();
    FCell* x = fr.f;
    if (!fr.started) {
      if (x->state != FCell::Dirty) {
        frames_.pop_back();
        continue;
      }
      x->state = FCell::Visiting;
      fr.started = true;
    }
    if (FCell* need = dirtyPrecedent(fr)) {
      frames_.push_back(Frame{need});
      continue;
    }
    FCell* blocked = nullptr;
    Value v = interp_.run(*x->prog, x->sheet, x->row, x->col, fr.unsure ? &blocked : nullptr);
    if (blocked) {
      // x really reads a cell that is not calculated: one being calculated further down
      // the stack (or x itself), or one waiting for such a cell.
      FCell* on = blocked;
      if (on->state != FCell::Visiting) {
        auto it = waitsOn_.find(on);
        on = it != waitsOn_.end() ? it->second : nullptr;
      }
      if (on == x) {
        // A cycle that the values really go round: x reads what reads x.
        circular(x);
        frames_.pop_back();
      } else if (on && on->state == FCell::Visiting) {
        // x waits until `on` is calculated (it may never read x: a branch not taken).
        x->state = FCell::Dirty;
        waitsOn_[x] = on;
        waiting_.push_back(x);
        frames_.pop_back();
        Frame& parent = frames_.back();  // `on` is below x, so there is a parent
        parent.unsure = true;
        if (parent.scanCol != 0) {  // x came from a range scan: go on after it
          parent.hole = true;
          ++parent.scanRow;
        }
      } else {
        // A waiting cell whose wait is over: calculate it, then x again.
        waitsOn_.erase(blocked);
        frames_.push_back(Frame{blocked});
      }
      continue;
    }
    store(x, std::move(v));
    x->state = FCell::Clean;
    frames_.pop_back();
  }
}

void Evaluator::evaluate(FCell* root) {
  if (root->state != FCell::Dirty) return;
  // A formula listed after everything it reads (the common case) runs at once, without a frame.
  if (precedentsReady(root, [](const FCell* g) { return g->state == FCell::Clean; })) {
    store(root, interp_.run(*root->prog, root->sheet, root->row, root->col));
    root->state = FCell::Clean;
    return;
  }
  frames_.clear();
  run(root);
  // Cells that waited for a cell being calculated: everything they wait for is done now.
  while (!waiting_.empty()) {
    FCell* w = waiting_.back();
    waiting_.pop_back();
    waitsOn_.erase(w);
    if (w->state == FCell::Dirty) run(w);
  }
}

}  // namespace peltrix::sheet::detail
