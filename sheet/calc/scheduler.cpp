// The calculation of everything dirty on several threads: sheets that do not read each
// other side by side, one thread each; the rest in rounds shared by all threads; what
// those leave (long chains, cycles) in list order on this thread.
#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sheet/calc/evaluator.h"
#include "sheet/engine.h"

namespace peltrix::sheet::detail {

AppData::AppData() : eval(std::make_unique<Evaluator>()) {}
AppData::~AppData() = default;

namespace {

struct RectKey {
  const SheetData* sheet;
  CellRect rect;
  bool operator==(const RectKey&) const = default;
};
struct RectKeyHash {
  std::size_t operator()(const RectKey& k) const noexcept {
    return std::hash<const void*>()(k.sheet) * 1000003 ^ RectHash()(k.rect);
  }
};

// Fewer formulas than this are calculated on the calling thread (starting threads would cost
// more than it saves).
constexpr std::size_t kRoundsMin = 2048;

// Formulas calculated in rounds on several threads: in each round the threads take the
// list piece by piece and calculate each formula with the dirty cells it reads
// (Evaluator::calculateShared); a formula that reads a cell another thread is calculating
// at that moment is passed on to the next round, in order. The rounds end when one
// calculates few: `left` keeps what is still to be calculated (a long chain, a cycle),
// for the caller's usual order. A round that calculated few because its formulas were
// held up by cells another thread was calculating (a cell that many read, slow, or its
// thread taken off the core meanwhile) tells nothing of what is left: the next round
// finds those cells calculated, so such a round does not end them. Each cell is
// calculated once, by one thread, from finished cells only, so the order changes no result.
// Returns how many it calculated.
std::size_t calculateInRounds(std::vector<FCell*>& left, unsigned threads) {
  // A piece of work is one sheet's run of the list (a long run cut in pieces), so that a
  // sheet's formulas, which read each other, are mostly calculated by one thread. The pieces
  // shrink along the list, each a share of what is left after it starts: the threads take
  // them in order, and the last ones, small, leave no thread calculating alone for long at
  // the end of a round (of equal pieces, the last thread's took up to 20 ms after the first
  // had found none left).
  constexpr std::size_t kPieceMin = 256;
  constexpr std::size_t kPiecesPerThreadOfWhatIsLeft = 4;
  // Rounds that calculated few and went on for the formulas held up in them, at most (each
  // calculates at least the cells that held those up, but a sheet whose formulas kept
  // meeting each other's would go round after round).
  constexpr unsigned kHeldUpRoundsMax = 4;
  if (left.size() < kRoundsMin || threads < 2) return 0;
  std::vector<std::unique_ptr<Evaluator>> evs;
  for (unsigned t = 0; t < threads; ++t) evs.push_back(std::make_unique<Evaluator>());
  std::vector<std::size_t> starts, kept, heldUp;
  const std::size_t given = left.size();
  unsigned heldUpRounds = 0;
  while (left.size() >= kRoundsMin) {
    const std::size_t n = left.size();
    starts.clear();
    std::size_t pieceEnd = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (starts.empty() || left[i]->sheet != left[i - 1]->sheet || i >= pieceEnd) {
        starts.push_back(i);
        pieceEnd = i + std::max(kPieceMin, (n - i) / (kPiecesPerThreadOfWhatIsLeft * threads));
      }
    const std::size_t pieces = starts.size();
    starts.push_back(n);
    kept.assign(pieces, 0);
    heldUp.assign(pieces, 0);
    std::atomic<std::size_t> next{0};
    auto worker = [&](Evaluator& e) {
      const SheetData* last = nullptr;
      for (;;) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= pieces) break;
        // The caches serve one sheet's formulas: kept small.
        if (left[starts[k]]->sheet != last) {
          if (last) e.clearCaches();
          last = left[starts[k]]->sheet;
        }
        std::size_t w = starts[k], held = 0;
        for (std::size_t i = starts[k]; i < starts[k + 1]; ++i)
          if (!e.calculateShared(left[i])) {
            held += e.heldUp();
            left[w++] = left[i];
          }
        kept[k] = w - starts[k];
        heldUp[k] = held;
      }
    };
    for (auto& e : evs) e->newRound();
    const unsigned used = unsigned(std::min<std::size_t>(threads, pieces));
    onThreads(used, [&](unsigned t) { worker(*evs[t]); });
    std::size_t out = 0, held = 0;
    for (std::size_t k = 0; k < pieces; ++k) {
      held += heldUp[k];
      std::copy(left.begin() + std::ptrdiff_t(starts[k]), left.begin() + std::ptrdiff_t(starts[k] + kept[k]),
                left.begin() + std::ptrdiff_t(out));
      out += kept[k];
    }
    left.resize(out);
    // A round calculating few ends the rounds, unless it held up many.
    const std::size_t few = std::max(kPieceMin, n / 16);
    if (n - out < few && (n - out + held < few || ++heldUpRounds > kHeldUpRoundsMax)) break;
  }
  return given - left.size();
}

// Sheets side by side. A sheet qualifies when no other sheet of the set reads it and it
// reads no other sheet of the set, and it holds no more than a thread's share of the work;
// what it reads of sheets outside the set (an analysis sheet's few cells of "Information")
// is calculated first (in rounds when there is much of it). Then each sheet of the set is
// calculated by one thread, in list order, touching nothing of any other sheet but reading
// its calculated cells. A sheet that reads many of them (a summary) stays out of the set
// and follows. Each value is a function of what it reads, so the order changes no result.
// Stretches [from, to) of the dirty list.
struct DirtyStretch {
  std::size_t from, to;
};

// The dirty formulas of one sheet, as runs of the dirty list (it is mostly in sheet
// order), not copied.
struct SheetGroup {
  SheetData* sheet;
  std::vector<DirtyStretch> runs;
  std::vector<FCell*> outside;                 // dirty formulas that read another sheet
  std::unordered_set<const SheetData*> reads;  // the other sheets they read
};

struct SheetPairHash {
  std::size_t operator()(const std::pair<SheetData*, SheetData*>& p) const noexcept {
    return std::hash<const void*>()(p.first) * 1000003 ^ std::hash<const void*>()(p.second);
  }
};

// The sheet precedent k of x lies on (see precedentRect), its rectangle not resolved.
SheetData* precedentSheet(const FCell* x, std::uint32_t k) {
  const Program& p = *x->prog;
  if (k < p.refs.size()) return slotTarget(p.refs[k].slot, x->sheet);
  return slotTarget(p.hulls[k - p.refs.size()].slot, x->sheet);
}

// The dirty list grouped by sheet, in list order. It is scanned in slices side by side:
// each slice as stretches of one sheet's formulas (non-dirty entries passed over) and the
// dirty formulas that read other sheets, with the sheets those read (each pair of sheets
// resolved once per slice). With `clearEntered`, the slices also clear the marks of owed
// entry calculations from app.enteredFrom on.
std::vector<SheetGroup> groupDirtyBySheet(AppData& app, unsigned threads, std::size_t parallelMin, bool clearEntered) {
  struct Piece {
    SheetData* sheet;
    std::size_t from, to;
  };
  struct Slice {
    std::vector<Piece> pieces;
    std::vector<FCell*> crossing;
    // The sheets of `crossing`, as runs: a sheet and how many formulas of it follow.
    std::vector<std::pair<SheetData*, std::size_t>> crossingRuns;
    // The other sheets its crossing formulas read, with the sheet of the reader.
    std::unordered_set<std::pair<SheetData*, SheetData*>, SheetPairHash> reads;
  };
  const std::size_t total = app.dirty.size();
  const unsigned scanners = unsigned(std::min<std::size_t>(threads, total / parallelMin + 1));
  std::vector<Slice> slices(scanners);
  auto scan = [&](unsigned k) {
    Slice& sl = slices[k];
    const std::size_t lo = total * k / scanners, hi = total * (k + 1) / scanners;
    SheetData* last = nullptr;
    std::pair<SheetData*, SheetData*> lastRead{nullptr, nullptr};
    const std::size_t owedFrom = clearEntered ? app.enteredFrom : total;
    for (std::size_t i = lo; i < hi; ++i) {
      FCell* f = app.dirty[i];
      // A formula listed twice may lie in two slices: the mark is cleared atomically.
      if (i >= owedFrom) std::atomic_ref<bool>(f->entered).store(false, std::memory_order_relaxed);
      if (f->state != FCell::Dirty) continue;
      if (f->sheet != last) {
        last = f->sheet;
        sl.pieces.push_back(Piece{last, i, i + 1});
      } else {
        sl.pieces.back().to = i + 1;
      }
      if (f->prog->crossSheet) {
        sl.crossing.push_back(f);
        if (sl.crossingRuns.empty() || sl.crossingRuns.back().first != f->sheet) sl.crossingRuns.push_back({f->sheet, 0});
        ++sl.crossingRuns.back().second;
        // A sheet already known to be read by this one needs no rectangle resolved.
        const std::uint32_t n = precedentCount(*f->prog);
        for (std::uint32_t k = 0; k < n; ++k) {
          SheetData* t = precedentSheet(f, k);
          if (t == nullptr || t == f->sheet || (t == lastRead.second && f->sheet == lastRead.first)) continue;
          if (!sl.reads.count({f->sheet, t})) {
            CellRect rect;
            if (!precedentRect(f, k, t, rect)) continue;
            sl.reads.insert({f->sheet, t});
          }
          lastRead = {f->sheet, t};
        }
      }
    }
  };
  onThreads(scanners, scan);
  // Joined in list order: a run goes on while the dirty formulas are of one sheet.
  std::vector<SheetGroup> groups;
  std::unordered_map<SheetData*, std::size_t> index;
  SheetData* last = nullptr;
  std::size_t lastIdx = 0;
  for (const Slice& sl : slices)
    for (const Piece& pc : sl.pieces) {
      if (pc.sheet != last) {
        auto [it, added] = index.try_emplace(pc.sheet, groups.size());
        if (added) groups.push_back(SheetGroup{pc.sheet, {}, {}, {}});
        last = pc.sheet;
        lastIdx = it->second;
        groups[lastIdx].runs.push_back(DirtyStretch{pc.from, pc.to});
      } else {
        groups[lastIdx].runs.back().to = pc.to;
      }
    }
  // Each sheet's formulas reading others, in list order, each list taken at its whole length.
  std::vector<std::size_t> crossingCount(groups.size(), 0);
  for (const Slice& sl : slices)
    for (const auto& [sheet, n] : sl.crossingRuns) crossingCount[index.at(sheet)] += n;
  for (std::size_t g = 0; g < groups.size(); ++g) groups[g].outside.reserve(crossingCount[g]);
  for (const Slice& sl : slices) {
    std::size_t at = 0;
    for (const auto& [sheet, n] : sl.crossingRuns) {
      std::vector<FCell*>& outside = groups[index.at(sheet)].outside;
      outside.insert(outside.end(), sl.crossing.begin() + std::ptrdiff_t(at), sl.crossing.begin() + std::ptrdiff_t(at + n));
      at += n;
    }
    for (const auto& [reader, t] : sl.reads) groups[index.at(reader)].reads.insert(t);
  }
  return groups;
}

// The set of sheets calculated side by side: the least entangled sheets first (read by
// few, reading few), none reading another of the set, none holding more than a thread's
// share of the `total` dirty formulas.
std::vector<std::size_t> chooseIndependentSheets(const std::vector<SheetGroup>& groups, unsigned threads,
                                                 std::size_t total) {
  std::unordered_map<const SheetData*, std::size_t> readers;
  for (const SheetGroup& g : groups)
    for (const SheetData* t : g.reads) ++readers[t];
  std::vector<std::size_t> order(groups.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  auto entangled = [&](std::size_t g) {
    auto it = readers.find(groups[g].sheet);
    return (it == readers.end() ? 0 : it->second) + groups[g].reads.size();
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entangled(a) < entangled(b); });
  std::unordered_set<const SheetData*> inSet, readBySet;
  std::vector<std::size_t> work;
  for (std::size_t g : order) {
    const SheetGroup& gr = groups[g];
    if (readBySet.count(gr.sheet)) continue;
    // A sheet holding more than a thread's share would keep the others waiting.
    std::size_t size = 0;
    for (const DirtyStretch& run : gr.runs) size += run.to - run.from;
    if (size * threads > total) continue;
    bool clash = false;
    for (const SheetData* t : gr.reads) clash = clash || inSet.count(t);
    if (clash) continue;
    inSet.insert(gr.sheet);
    readBySet.insert(gr.reads.begin(), gr.reads.end());
    work.push_back(g);
  }
  return work;
}

// What the chosen sheets read of other sheets, calculated first (each rectangle once).
void settleCrossSheetReads(AppData& app, Evaluator& ev, const std::vector<SheetGroup>& groups,
                           const std::vector<std::size_t>& work, unsigned threads) {
  std::unordered_set<RectKey, RectKeyHash> settled;
  std::vector<FCell*> first;
  for (std::size_t g : work)
    for (FCell* f : groups[g].outside) {
      if (f->state != FCell::Dirty) continue;
      const std::uint32_t n = precedentCount(*f->prog);
      for (std::uint32_t k = 0; k < n; ++k) {
        SheetData* t;
        CellRect rect;
        if (!precedentRect(f, k, t, rect) || t == f->sheet || !settled.insert(RectKey{t, rect}).second) continue;
        const std::int32_t lastCol = std::min<std::int32_t>(rect.col2, std::int32_t(t->cols.size()));
        for (std::int32_t c = rect.col1; c <= lastCol; ++c) {
          const Column& column = t->cols[c - 1];
          if (column.formulaCount == 0) continue;
          const std::int32_t lastRow = std::min<std::int32_t>(rect.row2, std::int32_t(column.fcs.size()));
          for (std::int32_t r = rect.row1; r <= lastRow; ++r)
            if (FCell* h = column.fcs[r - 1]; h && h->state == FCell::Dirty) first.push_back(h);
        }
      }
    }
  app.lastShared += calculateInRounds(first, threads);
  for (FCell* h : first) ev.evaluate(h);
  ev.clearCaches();
}

// The chosen sheets, one thread each at a time, each thread with an evaluator of its own.
void calculateSheetsSideBySide(AppData& app, const std::vector<SheetGroup>& groups,
                               const std::vector<std::size_t>& work, unsigned threads) {
  threads = std::min<unsigned>(threads, unsigned(work.size()));
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    Evaluator own;
    for (;;) {
      std::size_t k = next.fetch_add(1);
      if (k >= work.size()) break;
      const SheetGroup& g = groups[work[k]];
      own.keepTo(g.sheet);
      // Entries of other sheets inside a run are not dirty and belong to no other thread.
      for (const DirtyStretch& run : g.runs)
        for (std::size_t i = run.from; i < run.to; ++i) {
          FCell* f = app.dirty[i];
          if (f->sheet == g.sheet) own.evaluate(f);
        }
      own.clearCaches();
    }
  };
  onThreads(threads, [&](unsigned) { worker(); });
}

// Returns false when it calculated nothing; otherwise `rest` holds, in list order, the
// stretches of the dirty list that may still hold dirty formulas (those of the sheets
// not taken side by side).
// With `clearEntered`, the slices scanned also clear the marks of owed entry calculations
// from app.enteredFrom on (this calculation covers them); `enteredCleared` tells whether they did.
bool calculateSheetsInParallel(AppData& app, Evaluator& ev, std::vector<DirtyStretch>& rest, bool clearEntered,
                               bool& enteredCleared) {
  app.lastParallelSheets = 0;
  constexpr std::size_t kParallelMin = 20000;
  if (app.dirty.size() < kParallelMin) return false;
  const unsigned threads = calculationThreads(app);
  if (threads < 2) return false;
  const std::vector<SheetGroup> groups = groupDirtyBySheet(app, threads, kParallelMin, clearEntered);
  enteredCleared = clearEntered;
  if (groups.size() < 2) return false;
  const std::vector<std::size_t> work = chooseIndependentSheets(groups, threads, app.dirty.size());
  if (work.size() < 2) return false;
  settleCrossSheetReads(app, ev, groups, work, threads);
  app.lastParallelSheets = work.size();
  calculateSheetsSideBySide(app, groups, work, threads);

  // Every formula listed in the stretches of the sheets calculated side by side is calculated
  // now; a formula not dirty when the stretches were taken does not become dirty while
  // calculating. What is left lies in the stretches of the other sheets.
  std::vector<char> taken(groups.size(), 0);
  for (std::size_t g : work) taken[g] = 1;
  rest.clear();
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!taken[g]) rest.insert(rest.end(), groups[g].runs.begin(), groups[g].runs.end());
  std::sort(rest.begin(), rest.end(), [](const DirtyStretch& a, const DirtyStretch& b) { return a.from < b.from; });
  return true;
}

// The formulas still dirty in the stretches of the dirty list (`count` entries in all), in
// list order, found by slices side by side (counted, then written at their places): each
// entry's mark is a read of a formula cell somewhere in memory, a few hundred thousand of
// them after a change read by every analysis.
std::vector<FCell*> stillDirty(AppData& app, const std::vector<DirtyStretch>& stretches, std::size_t count,
                               unsigned threads) {
  const unsigned slices = unsigned(std::min<std::size_t>(threads, count / kRoundsMin + 1));
  // Calls take(f) for every dirty formula of entries [lo, hi) of the stretches one after another.
  auto slice = [&](unsigned k, auto&& take) {
    const std::size_t lo = count * k / slices, hi = count * (k + 1) / slices;
    std::size_t at = 0;  // entries in the stretches before `run`
    for (const DirtyStretch& run : stretches) {
      const std::size_t length = run.to - run.from;
      if (at >= hi) break;
      if (at + length > lo) {
        const std::size_t from = run.from + (lo > at ? lo - at : 0), to = run.from + std::min(length, hi - at);
        for (std::size_t i = from; i < to; ++i)
          if (FCell* f = app.dirty[i]; f->state == FCell::Dirty) take(f);
      }
      at += length;
    }
  };
  std::vector<std::size_t> first(slices + 1, 0);
  onThreads(slices, [&](unsigned k) { slice(k, [&](FCell*) { ++first[k + 1]; }); });
  for (unsigned k = 0; k < slices; ++k) first[k + 1] += first[k];
  std::vector<FCell*> left(first[slices]);
  onThreads(slices, [&](unsigned k) {
    std::size_t at = first[k];
    slice(k, [&](FCell* f) { left[at++] = f; });
  });
  return left;
}

}  // namespace

void calculateEnteredInRounds(AppData& app) {
  const unsigned threads = calculationThreads(app);
  if (app.enteredCount < kRoundsMin || threads < 2) return;
  std::vector<FCell*> owed;
  owed.reserve(app.enteredCount);
  for (std::size_t i = app.enteredFrom; i < app.dirty.size(); ++i) {
    FCell* f = app.dirty[i];
    if (f->entered && f->prog && f->state == FCell::Dirty) owed.push_back(f);
  }
  calculateInRounds(owed, threads);
}

void calculateDirty(AppData& app) {
  flushPendingMarks(app);
  // Formulas whose entry calculation is owed are dirty: this calculation covers them. Their
  // marks are cleared before anything is calculated (by the slices sorting the list into
  // sheets, or here).
  const bool owed = app.enteredCount != 0;
  app.enteredCount = 0;
  app.lastShared = 0;
  Evaluator& ev = *app.eval;
  ev.clearCaches();
  std::vector<DirtyStretch> rest;
  bool enteredCleared = false;
  const bool sideBySide = calculateSheetsInParallel(app, ev, rest, owed, enteredCleared);
  if (owed && !enteredCleared)
    for (std::size_t i = app.enteredFrom; i < app.dirty.size(); ++i) app.dirty[i]->entered = false;
  if (!sideBySide) rest.assign(1, DirtyStretch{0, app.dirty.size()});
  // What is left: in rounds on several threads when there is much of it, then here.
  std::size_t leftCount = 0;
  for (const DirtyStretch& run : rest) leftCount += run.to - run.from;
  const unsigned threads = calculationThreads(app);
  if (leftCount >= kRoundsMin && threads >= 2) {
    std::vector<FCell*> left = stillDirty(app, rest, leftCount, threads);
    app.lastShared += calculateInRounds(left, threads);
    for (FCell* f : left)
      if (f->state == FCell::Dirty) ev.evaluate(f);
  } else {
    for (const DirtyStretch& run : rest)
      for (std::size_t i = run.from; i < run.to; ++i) {
        FCell* f = app.dirty[i];
        if (f->state == FCell::Dirty) ev.evaluate(f);
      }
  }
  app.dirty.clear();
  ev.clearCaches();
}

}  // namespace peltrix::sheet::detail
