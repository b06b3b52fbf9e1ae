// Dirty marking and the entry calculations of manual mode: a change marks every
// formula it reaches (through any chain) dirty; formulas entered in manual mode
// get their owed entry calculation before anything could tell the difference.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "sheet/calc/evaluator.h"
#include "sheet/engine.h"

namespace peltrix::sheet::detail {

namespace {

// False when certainly nothing depends on rows row1..row2 of the column: the common case
// while building.
bool mayHaveDependents(const SheetData& s, std::int32_t row1, std::int32_t row2, std::int32_t col) {
  if (!s.wideRanges.empty()) return true;
  if (std::size_t(col) > s.cols.size()) return false;
  const Column& c = s.cols[col - 1];
  if (!c.ranges.empty() || !c.runs.empty()) return true;
  const std::int32_t last = std::min<std::int32_t>(row2, std::int32_t(c.deps.size()));
  for (std::int32_t r = row1; r <= last; ++r)
    if (c.deps[r - 1] != 0) return true;
  return false;
}
bool mayHaveDependents(const SheetData& s, std::int32_t row, std::int32_t col) {
  return mayHaveDependents(s, row, row, col);
}

// A round of marking on at least this many sheets is marked side by side.
constexpr std::size_t kMarkSideBySideMin = 8;

// A thread's buffer kept for the next marking gives its memory back once a large marking has
// grown it past this many entries (a few threads each holding megabytes raised the peak).
constexpr std::size_t kKeptEntries = std::size_t(1) << 14;
template <class T>
void release(std::vector<T>& v) {
  if (v.capacity() > kKeptEntries) std::vector<T>().swap(v);
}

// The work of a marking: runs of rows of one column whose dependents are to be marked.
struct MarkItem {
  SheetData* s;
  std::int32_t c, r1, r2;
};

// The formulas of `fresh` (all of sheet s) as runs of rows of one column, column by column,
// each column's rows in order, pushed on `work`; `fresh` is emptied.
void pushRuns(SheetData& s, std::vector<FCell*>& fresh, std::vector<MarkItem>& work) {
  if (fresh.empty()) return;
  std::int32_t lo = fresh.front()->col, hi = lo;
  for (const FCell* f : fresh) {
    lo = std::min(lo, f->col);
    hi = std::max(hi, f->col);
  }
  static thread_local std::vector<std::uint32_t> at;
  static thread_local std::vector<FCell*> byColumn;
  at.assign(std::size_t(hi - lo) + 2, 0);
  for (const FCell* f : fresh) ++at[std::size_t(f->col - lo) + 1];
  for (std::size_t c = 1; c < at.size(); ++c) at[c] += at[c - 1];
  byColumn.resize(fresh.size());
  for (FCell* f : fresh) byColumn[at[std::size_t(f->col - lo)]++] = f;
  fresh.clear();
  std::size_t i = 0;
  while (i < byColumn.size()) {
    std::size_t end = i + 1;
    bool ordered = true;
    while (end < byColumn.size() && byColumn[end]->col == byColumn[i]->col) {
      ordered = ordered && byColumn[end]->row > byColumn[end - 1]->row;
      ++end;
    }
    if (!ordered)
      std::sort(byColumn.begin() + std::ptrdiff_t(i), byColumn.begin() + std::ptrdiff_t(end),
                [](const FCell* x, const FCell* y) { return x->row < y->row; });
    while (i < end) {
      const std::int32_t row1 = byColumn[i]->row;
      std::int32_t row2 = row1;
      for (++i; i < end && byColumn[i]->row <= row2 + 1; ++i) row2 = byColumn[i]->row;
      work.push_back({&s, byColumn[i - 1]->col, row1, row2});
    }
  }
  release(at);
  release(byColumn);
}

// Marks what depends on the rows of `work`, and on the formulas of `fresh` (dirty already).
// `keep`: the marking keeps to s (another thread marks each other sheet): what it marks of
// s is listed on s's staged list, what it reaches of other sheets on s's foreign list; the
// formulas it marks are gathered and their dependents looked up by runs of rows of one
// column (a sheet whose rows each read another row, or another sheet, is marked a column
// at a time, not a cell at a time).
void markFromWork(SheetData& s, std::vector<MarkItem>& work, std::vector<FCell*>& fresh, bool keep) {
  AppData& app = appOf(s);
  auto touch = [&](FCell* f) {
    if (keep && f->sheet != &s) {
      s.staged.foreignDirty.push_back({f, f->sheet});
      return;
    }
    if (f->state == FCell::Clean) {
      f->state = FCell::Dirty;
      if (keep) {
        s.staged.dirty.push_back(f);
        fresh.push_back(f);
        return;
      }
      app.dirty.push_back(f);
      // The row below the last item's run extends it.
      if (!work.empty()) {
        MarkItem& last = work.back();
        if (last.s == f->sheet && last.c == f->col && last.r2 + 1 == f->row) {
          last.r2 = f->row;
          return;
        }
      }
      work.push_back({f->sheet, f->col, f->row, f->row});
    }
  };
  auto touchRange = [&](RangeNode* rn, std::int32_t r1, std::int32_t r2, std::int32_t c) {
    if (rn->dirty) return;
    if (r2 < rn->rect.row1 || r1 > rn->rect.row2 || c < rn->rect.col1 || c > rn->rect.col2) return;
    rn->dirty = true;
    for (FCell* f : rn->deps) touch(f);
  };
  pushRuns(s, fresh, work);
  while (!work.empty()) {
    while (!work.empty()) {
      const MarkItem it = work.back();
      work.pop_back();
      SheetData& t = *it.s;
      if (std::size_t(it.c) <= t.cols.size()) {
        Column& c = t.cols[it.c - 1];
        const std::int32_t lastDep = std::min<std::int32_t>(it.r2, std::int32_t(c.deps.size()));
        for (std::int32_t r = it.r1; r <= lastDep; ++r)
          for (std::uint32_t e = c.deps[r - 1]; e; e = t.edges[e - 1].next) touch(t.edges[e - 1].f);
        if (!c.runs.empty()) forEachRunDependentOf(t, c, it.r1, it.r2, touch);
        c.ranges.forEachMeeting(it.r1, it.r2, [&](RangeNode* rn) { touchRange(rn, it.r1, it.r2, it.c); });
      }
      t.wideRanges.forEachMeeting(it.r1, it.r2, [&](RangeNode* rn) { touchRange(rn, it.r1, it.r2, it.c); });
    }
    pushRuns(s, fresh, work);
  }
}

// Marks what depends on rows row1..row2 of column col of s (see markFromWork).
void markFromRows(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, bool keep) {
  static thread_local std::vector<MarkItem> work;
  static thread_local std::vector<FCell*> fresh;
  work.clear();
  fresh.clear();
  work.push_back({&s, col, row1, row2});
  markFromWork(s, work, fresh, keep);
  release(work);
  release(fresh);
}

void markFrom(SheetData& s, std::int32_t row, std::int32_t col, bool keep) { markFromRows(s, col, row, row, keep); }

}  // namespace

void markDependentsDirty(SheetData& s, std::int32_t row, std::int32_t col) {
  if (!mayHaveDependents(s, row, col)) return;
  // While sheets are written in parallel the marking keeps to this sheet: the formulas of
  // other sheets it reaches are marked (with what depends on them) at the finish.
  markFrom(s, row, col, appOf(s).parallelWrites);
}

void markRowsDependentsDirty(SheetData& s, std::int32_t row1, std::int32_t row2, std::int32_t col) {
  if (mayHaveDependents(s, row1, row2, col)) markFromRows(s, col, row1, row2, appOf(s).parallelWrites);
}

void markChangeDirty(SheetData& s, std::int32_t row, std::int32_t col) {
  if (!mayHaveDependents(s, row, col)) return;
  AppData& app = appOf(s);
  if (app.parallelWrites || app.enteredCount) {
    markFrom(s, row, col, app.parallelWrites);
    return;
  }
  app.pendingMarks.push_back({&s, row, col});
}

namespace {

// What a round marks, grouped by sheet (the sheets in the order of their first root, each
// with its roots in order): cells that changed (their dependents are marked) and formulas
// reached from other sheets (marked, with their dependents, when still clean).
struct MarkRoots {
  struct Cell {
    std::int32_t row, col;
  };
  // Entries begin..end of held[list]: formulas reached, all of one sheet.
  struct Run {
    std::uint32_t list, begin, end;
  };
  // A sheet's roots: the cells that changed and the runs of formulas reached (read where the
  // round before listed them: a round reaching hundreds of thousands of formulas copied them
  // onto fresh memory, on the program's thread).
  struct SheetRoots {
    std::vector<Cell> cells;
    std::vector<Run> reached;
    std::size_t reachedCount = 0;
  };
  std::vector<SheetData*> sheets;
  std::vector<SheetRoots> roots;
  std::vector<ChunkList<StagedWrites::ForeignMark, 8>> held;  // the lists the runs read
  std::unordered_map<SheetData*, std::size_t> index;
  std::size_t count = 0;
  SheetData* last = nullptr;  // the sheet of the last root, and where it is listed
  std::size_t lastAt = 0;
  void addCell(SheetData* s, Cell c) {
    if (s != last) {
      auto [it, added] = index.try_emplace(s, sheets.size());
      if (added) {
        sheets.push_back(s);
        roots.emplace_back();
      }
      last = s;
      lastAt = it->second;
    }
    roots[lastAt].cells.push_back(c);
    ++count;
  }
  bool empty() const { return sheets.empty(); }
};

// Rounds with at least this many roots are marked side by side (when they span two sheets or more).
constexpr std::size_t kMarkSideBySideRoots = 1024;

// The roots of the next round: the formulas of other sheets that the marked sheets reached
// (StagedWrites::foreignDirty), in the sheets' order, as runs of the lists they were listed
// on, which the roots hold. The sheets' staged lists are emptied.
MarkRoots foreignRoots(const std::vector<SheetData*>& sheets) {
  MarkRoots next;
  next.held.reserve(sheets.size());
  for (SheetData* s : sheets) {
    if (!s->staged.foreignDirty.empty()) {
      const auto list = std::uint32_t(next.held.size());
      const auto& reached = next.held.emplace_back(std::move(s->staged.foreignDirty));
      MarkRoots::SheetRoots* to = nullptr;
      const SheetData* last = nullptr;
      for (std::size_t j = 0; j < reached.size(); ++j) {
        const StagedWrites::ForeignMark& m = reached[j];
        if (m.sheet != last) {
          auto [it, added] = next.index.try_emplace(m.sheet, next.sheets.size());
          if (added) {
            next.sheets.push_back(m.sheet);
            next.roots.emplace_back();
          }
          last = m.sheet;
          to = &next.roots[it->second];
          to->reached.push_back({list, std::uint32_t(j), std::uint32_t(j)});
        }
        ++to->reached.back().end;
        ++to->reachedCount;
      }
      next.count += reached.size();
    }
    s->staged = StagedWrites();
  }
  return next;
}

// Marks what the roots reach, in rounds: each round marks every sheet of its roots keeping
// to that sheet (side by side on threads when there is much to mark), then what they reached
// on other sheets is the next round's roots. A change read by every analysis sheet is thus
// marked on all of them at once rather than one sheet after another. The dirty formulas
// are the same as one marking after another gives, and so is their order in the list
// whatever the number of threads (it differs from a marking crossing the sheets' borders,
// which no value depends on).
void markInRounds(AppData& app, MarkRoots roots) {
  while (!roots.empty()) {
    const std::vector<SheetData*>& sheets = roots.sheets;
    auto markSheet = [&](std::size_t k) {
      SheetData& s = *sheets[k];
      // Formulas reached from other sheets (a sheet reading every analysis sheet is reached
      // in every row of its columns) are listed dirty as they come; what depends on them is
      // marked after, a column's run of rows at a time: the same formulas end dirty.
      static thread_local std::vector<MarkItem> work;
      static thread_local std::vector<FCell*> fresh;
      work.clear();
      fresh.clear();
      for (const MarkRoots::Cell& c : roots.roots[k].cells) work.push_back({&s, c.col, c.row, c.row});
      fresh.reserve(roots.roots[k].reachedCount);  // at once: hundreds of thousands grown step by step were copied
      for (const MarkRoots::Run& run : roots.roots[k].reached)
        for (std::uint32_t j = run.begin; j < run.end; ++j) {
          FCell* f = roots.held[run.list][j].f;
          if (f->prog && f->state == FCell::Clean) {
            f->state = FCell::Dirty;
            s.staged.dirty.push_back(f);
            fresh.push_back(f);
          }
        }
      markFromWork(s, work, fresh, true);
      release(work);
      release(fresh);
    };
    const bool wide = sheets.size() >= kMarkSideBySideMin || (sheets.size() >= 2 && roots.count >= kMarkSideBySideRoots);
    const unsigned threads = wide ? calculationThreads(app) : 1;
    if (threads < 2) {
      for (std::size_t k = 0; k < sheets.size(); ++k) markSheet(k);
    } else {
      sheetsSideBySide(sheets.size(), threads, markSheet);
    }
    joinStagedDirty(app, sheets, threads);
    roots = foreignRoots(sheets);
  }
}

}  // namespace

void markPending(AppData& app) {
  std::vector<AppData::PendingMark> marks;
  marks.swap(app.pendingMarks);
  MarkRoots roots;
  for (const AppData::PendingMark& m : marks) roots.addCell(m.sheet, {m.row, m.col});
  markInRounds(app, std::move(roots));
}

void joinStagedDirty(AppData& app, const std::vector<SheetData*>& sheets, unsigned threads) {
  std::vector<std::size_t> at(sheets.size());
  std::size_t joining = 0;
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    at[k] = joining;
    joining += sheets[k]->staged.dirty.size();
  }
  // The list's new chunks made side by side too (a large file's formulas fill megabytes).
  const std::size_t first = app.dirty.grow(joining, [&](std::size_t count, auto&& make) {
    sheetsSideBySide(count, threads, make);
  });
  for (std::size_t& a : at) a += first;
  sheetsSideBySide(sheets.size(), threads, [&](std::size_t k) {
    const auto& list = sheets[k]->staged.dirty;
    for (std::size_t i = 0; i < list.size(); ++i) app.dirty[at[k] + i] = list[i];
  });
}

void markForeignReached(AppData& app, const std::vector<SheetData*>& sheets) {
  // The rounds mark through the staged lists of the sheets they reach.
  markInRounds(app, foreignRoots(sheets));
}

std::uint32_t freshStamp(AppData& app) {
  if (++app.stamp == 0) {  // the marks wrapped around: start afresh
    for (auto& b : app.books)
      for (auto& sh : b->data().sheets) {
        for (FCell& f : sh->data().fpool) f.stamp = 0;
        for (auto& [r, rn] : sh->data().rangeNodes) rn->stamp = 0;
      }
    app.stamp = 1;
  }
  return app.stamp;
}

void settleEnteredFor(SheetData& s, std::int32_t row, std::int32_t col) {
  flushPendingMarks(appOf(s));
  // A constant nothing reads: no owed calculation can see its change.
  if (!s.formulaAt(row, col) && !mayHaveDependents(s, row, col)) return;
  AppData& app = appOf(s);
  const std::uint32_t stamp = freshStamp(app);
  // Past this many cells all owed calculations are simply run: that is always right.
  constexpr std::size_t kBudget = 1u << 15;
  std::size_t visits = 0;
  struct Item {
    SheetData* s;
    std::int32_t r, c;
  };
  static thread_local std::vector<Item> work;
  static thread_local std::vector<FCell*> hits;
  work.clear();
  hits.clear();
  bool tooMany = false;
  if (FCell* f = s.formulaAt(row, col)) {
    f->stamp = stamp;
    if (f->entered) hits.push_back(f);
  }
  work.push_back({&s, row, col});
  // Every formula that depends on the cell, through any chain; the owed ones among them.
  auto visit = [&](FCell* f) {
    if (!f || f->stamp == stamp) return;
    f->stamp = stamp;
    if (f->entered) hits.push_back(f);
    if (++visits > kBudget) tooMany = true;
    else work.push_back({f->sheet, f->row, f->col});
  };
  auto visitRange = [&](RangeNode* rn, std::int32_t r, std::int32_t c) {
    if (rn->stamp == stamp) return;
    if (r < rn->rect.row1 || r > rn->rect.row2 || c < rn->rect.col1 || c > rn->rect.col2) return;
    rn->stamp = stamp;
    for (FCell* f : rn->deps) visit(f);
  };
  while (!work.empty() && !tooMany) {
    Item it = work.back();
    work.pop_back();
    SheetData& t = *it.s;
    if (std::size_t(it.c) <= t.cols.size()) {
      Column& c = t.cols[it.c - 1];
      if (std::size_t(it.r) <= c.deps.size())
        for (std::uint32_t e = c.deps[it.r - 1]; e; e = t.edges[e - 1].next) visit(t.edges[e - 1].f);
      if (!c.runs.empty()) forEachRunDependent(t, c, it.r, visit);
      c.ranges.forEachHolding(it.r, [&](RangeNode* rn) { visitRange(rn, it.r, it.c); });
    }
    t.wideRanges.forEachHolding(it.r, [&](RangeNode* rn) { visitRange(rn, it.r, it.c); });
  }
  work.clear();
  if (tooMany) {
    flushEntered(app);
    return;
  }
  if (hits.empty()) return;
  // Only these owed calculations can see the change; the others stay owed (nothing they
  // read changes, and what these calculate on the way is calculated as theirs would).
  Evaluator& ev = *app.eval;
  ev.clearCaches();
  for (FCell* f : hits) {
    f->entered = false;
    --app.enteredCount;
  }
  for (FCell* f : hits)
    if (f->prog) ev.evaluate(f);
  ev.clearCaches();
  hits.clear();
}

void flushEntered(AppData& app) {
  flushPendingMarks(app);
  Evaluator& ev = *app.eval;
  ev.clearCaches();
  calculateEnteredInRounds(app);
  // Entry order or not gives the same values: what they read is as it was at entry.
  // Evaluating only appends to the list (never while calculating), so indexes stay put.
  for (std::size_t i = app.enteredFrom; i < app.dirty.size() && app.enteredCount; ++i) {
    FCell* f = app.dirty[i];
    if (!f->entered) continue;
    f->entered = false;
    --app.enteredCount;
    if (f->prog) ev.evaluate(f);
  }
  app.enteredCount = 0;
  ev.clearCaches();
}

}  // namespace peltrix::sheet::detail
