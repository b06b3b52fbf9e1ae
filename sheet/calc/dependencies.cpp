// Dependency registration: every reference of a formula is recorded on what it
// reads, so a change finds its dependents (dirty.cpp). A single cell keeps a list
// of edges, a rectangle one shared RangeNode registered on the columns it spans,
// and a column of formulas written at once one RunDep per referenced column.
#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "sheet/engine.h"

namespace peltrix::sheet::detail {

namespace {

SheetData* refTarget(const RefSpec& rs, SheetData* own) { return slotTarget(rs.slot, own); }

// Resolved references of a formula, single cells deduplicated.
// `skip`: references (bit per index) to leave out, after deduplication.
// `scope`: only those on the formula's own sheet, or only those on other sheets.
// fn(t, r), or fn(t, r, unique) where it takes it: `unique` when the reference is known to
// differ from every other of the formula (the deduplication compared it with all of them;
// past 16 distinct references it compares with the first 16 only); or fn(t, r, unique, index)
// with the reference's index in the program (ResolvedAhead::kHull for a range hull).
template <class Fn>
void forEachPrecedent(const Program& p, SheetData* own, std::int32_t row, std::int32_t col, Fn&& fn,
                      std::uint64_t skip = 0, RefScope scope = RefScope::All) {
  auto inScope = [&](const SheetData* t) {
    return scope == RefScope::All || (scope == RefScope::OwnSheet) == (t == own);
  };
  struct Seen {
    SheetData* t;
    CellRect r;
  };
  constexpr int kSeen = 16;
  Seen seen[kSeen];
  int nSeen = 0;
  auto call = [&](SheetData& t, const CellRect& r, bool unique, std::size_t index) {
    if constexpr (std::is_invocable_v<Fn&, SheetData&, const CellRect&, bool, std::size_t>) fn(t, r, unique, index);
    else if constexpr (std::is_invocable_v<Fn&, SheetData&, const CellRect&, bool>) fn(t, r, unique);
    else fn(t, r);
  };
  std::size_t i = 0;
  // A reference written as an earlier one reads the same rectangle: nothing to resolve.
  const bool marked = p.repeated.size() == p.refs.size();
  for (const RefSpec& rs : p.refs) {
    std::size_t index = i++;
    if (marked && p.repeated[index]) continue;
    SheetData* t = refTarget(rs, own);
    CellRect r;
    if (!t || !rs.resolve(row, col, r.row1, r.col1, r.row2, r.col2)) continue;
    bool dup = false;
    for (int k = 0; k < nSeen; ++k)
      if (seen[k].t == t && seen[k].r == r) dup = true;
    if (dup) continue;
    const bool unique = nSeen < kSeen;
    if (unique) seen[nSeen++] = Seen{t, r};
    if (index < 64 && (skip >> index & 1)) continue;
    if (inScope(t)) call(*t, r, unique, index);
  }
  for (const RangeHull& h : p.hulls) {
    SheetData* t = slotTarget(h.slot, own);
    CellRect r;
    if (!t || !h.resolve(p.refs, row, col, r)) continue;
    bool dup = false;
    for (int k = 0; k < nSeen; ++k)
      if (seen[k].t == t && seen[k].r == r) dup = true;
    if (dup) continue;
    const bool unique = nSeen < kSeen;
    if (unique) seen[nSeen++] = Seen{t, r};
    if (inScope(t)) call(*t, r, unique, ResolvedAhead::kHull);
  }
}

constexpr std::int32_t kMinRun = 8;     // shorter columns register edges per formula
constexpr std::size_t kMaxRunsPerColumn = 64;

// The RunDep of reference rs for formulas in rows row1..row2 of column col; false when
// the formulas do not all read one cell each of one column.
bool runOf(const RefSpec& rs, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog,
           std::int32_t& refCol, RunDep& d) {
  if (rs.kind != RefSpec::Cell || rs.slot || rs.refError) return false;
  CellRect a, b;
  if (!rs.resolve(row1, col, a.row1, a.col1, a.row2, a.col2) || !rs.resolve(row2, col, b.row1, b.col1, b.row2, b.col2))
    return false;
  if (a.row1 != a.row2 || a.col1 != a.col2 || b.row1 != b.row2 || b.col1 != b.col2 || a.col1 != b.col1) return false;
  bool shift = !(rs.flags & RefSpec::R1Abs);
  if (shift ? b.row1 - a.row1 != row2 - row1 : a.row1 != b.row1) return false;
  refCol = a.col1;
  d = RunDep{a.row1, b.row1, col, row1, row2, prog, shift};
  return true;
}

// Records of an earlier write that the column now being written replaces.
bool staleFor(const RunDep& d, std::int32_t col, std::int32_t row1, std::int32_t row2) {
  return d.col == col && d.row1 >= row1 && d.row2 <= row2;
}

constexpr std::int32_t kWideRange = 64;
constexpr std::size_t kIndexFrom = 32;  // dependents a range node finds by scanning; beyond, by its index

// The index of where each dependent stands, built once the node holds more than a few (a
// column of formulas joining at once does not build it: only a later single change needs it).
void indexDependents(RangeNode& rn) {
  if (rn.depIndex || rn.deps.size() <= kIndexFrom) return;
  rn.depIndex = std::make_unique<std::unordered_map<const FCell*, std::uint32_t>>();
  rn.depIndex->reserve(rn.deps.size() * 2);
  for (std::uint32_t i = 0; i < rn.deps.size(); ++i) rn.depIndex->emplace(rn.deps[i], i);
}

// `unique`: f is known not to be among the node's dependents (a formula joins a node once, and
// its references were told apart): it is appended without looking, and the index of a node
// is then built only once something needs it (a dependent leaving, or a formula whose
// references could not all be told apart), not as a column of formulas joins.
void addDependent(RangeNode& rn, FCell* f, bool unique = false) {
  if (unique && !rn.depIndex) {
    rn.deps.push_back(f);
    return;
  }
  indexDependents(rn);
  if (rn.depIndex) {
    if (!rn.depIndex->emplace(f, std::uint32_t(rn.deps.size())).second) return;  // already there
    rn.deps.push_back(f);
    return;
  }
  if (std::find(rn.deps.begin(), rn.deps.end(), f) != rn.deps.end()) return;
  rn.deps.push_back(f);
}

void removeDependent(RangeNode& rn, FCell* f) {
  indexDependents(rn);
  std::size_t pos;
  if (rn.depIndex) {
    auto it = rn.depIndex->find(f);
    if (it == rn.depIndex->end()) return;
    pos = it->second;
    rn.depIndex->erase(it);
  } else {
    auto d = std::find(rn.deps.begin(), rn.deps.end(), f);
    if (d == rn.deps.end()) return;
    pos = std::size_t(d - rn.deps.begin());
  }
  FCell* moved = rn.deps.back();
  rn.deps[pos] = moved;
  rn.deps.pop_back();
  if (rn.depIndex && pos < rn.deps.size()) (*rn.depIndex)[moved] = std::uint32_t(pos);
}

// The node joins the range lists of the columns it spans (or the wide list).
void listRange(SheetData& t, RangeNode* rn) {
  const CellRect& r = rn->rect;
  if (r.cols() > kWideRange) {
    rn->firstSlot = t.wideRanges.add(rn);
    return;
  }
  if (std::size_t(r.col2) > t.cols.size()) t.cols.resize(r.col2);
  rn->moreSlots.resize(std::size_t(r.cols() - 1));
  for (std::int32_t c = r.col1; c <= r.col2; ++c) rn->slot(std::size_t(c - r.col1)) = t.cols[c - 1].ranges.add(rn);
}

// ... and leaves them: the last node of each list takes its place.
void unlistRange(SheetData& t, RangeNode* rn) {
  const CellRect& r = rn->rect;
  if (r.cols() > kWideRange) {
    if (RangeNode* moved = t.wideRanges.removeAt(rn->firstSlot)) moved->firstSlot = rn->firstSlot;
    return;
  }
  for (std::int32_t c = r.col1; c <= r.col2; ++c) {
    const std::uint32_t pos = rn->slot(std::size_t(c - r.col1));
    if (RangeNode* moved = t.cols[c - 1].ranges.removeAt(pos)) moved->slot(std::size_t(c - moved->rect.col1)) = pos;
  }
}

// The node of rectangle r of sheet t, made (and listed on its columns) when none reads it yet.
RangeNode& rangeNode(SheetData& t, const CellRect& r) {
  auto& slot = t.rangeNodes[r];
  if (!slot) {
    slot = std::make_unique<RangeNode>();
    slot->sheet = &t;
    slot->rect = r;
    listRange(t, slot.get());
  }
  return *slot;
}

// The references of `prog`, written in rows row1..row2 of column `col`, that can go through
// RunDep records (ColumnShares::runs).
std::uint64_t columnRunRefs(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog) {
  if (row2 - row1 + 1 < kMinRun) return 0;
  std::uint64_t refs = 0;
  std::int32_t added[64];
  std::size_t nAdded = 0;
  for (std::size_t i = 0; i < prog->refs.size() && i < 64; ++i) {
    std::int32_t refCol;
    RunDep d;
    if (!runOf(prog->refs[i], col, row1, row2, prog, refCol, d)) continue;
    // Room on the referenced column, counting what this write replaces and adds.
    std::size_t n = 0;
    if (std::size_t(refCol) <= s.cols.size())
      for (const RunDep& e : s.cols[refCol - 1].runs) n += !staleFor(e, col, row1, row2);
    for (std::size_t k = 0; k < nAdded; ++k) n += added[k] == refCol;
    if (n >= kMaxRunsPerColumn) continue;
    added[nAdded++] = refCol;
    refs |= std::uint64_t(1) << i;
  }
  return refs;
}

// The RunDep records, once every cell of the column holds `prog`.
void registerColumnRun(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog,
                       std::uint64_t refs) {
  if (!refs) return;
  std::int32_t refCols[64];
  RunDep runs[64];
  std::size_t n = 0;
  for (std::size_t i = 0; i < prog->refs.size() && i < 64; ++i)
    if (refs >> i & 1) {
      runOf(prog->refs[i], col, row1, row2, prog, refCols[n], runs[n]);
      ++n;
    }
  std::int32_t maxCol = 0;
  for (std::size_t k = 0; k < n; ++k) maxCol = std::max(maxCol, refCols[k]);
  if (std::size_t(maxCol) > s.cols.size()) s.cols.resize(maxCol);
  for (std::size_t k = 0; k < n; ++k)
    std::erase_if(s.cols[refCols[k] - 1].runs, [&](const RunDep& d) { return staleFor(d, col, row1, row2); });
  for (std::size_t k = 0; k < n; ++k) s.cols[refCols[k] - 1].runs.push_back(runs[k]);
}

// The rectangles of its own sheet that stay put (ColumnShares::ranges).
std::uint64_t columnRangeRefs(const SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2,
                              const Program* prog) {
  if (row2 <= row1 || !prog->hulls.empty() || prog->refs.size() > 64) return 0;
  std::uint64_t refs = 0;
  for (std::size_t i = 0; i < prog->refs.size(); ++i) {
    const RefSpec& rs = prog->refs[i];
    CellRect r;
    if (!rs.resolve(row1, col, r.row1, r.col1, r.row2, r.col2)) continue;
    if (r.row1 == r.row2 && r.col1 == r.col2) continue;  // a cell: an edge (or a run) per formula
    if (rs.slot) {
      // A rectangle of another sheet is registered per formula; one that names this sheet
      // might meet a rectangle of the column's own, which a formula reads once.
      if (slotTarget(rs.slot, nullptr) == &s) return 0;
      continue;
    }
    if (!(rs.flags & RefSpec::R1Abs) || !(rs.flags & RefSpec::R2Abs)) return 0;  // it moves with the row
    refs |= std::uint64_t(1) << i;
  }
  return refs;
}

// The rectangles take the column's formulas, which are new to them.
void registerColumnRanges(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog,
                          std::uint64_t refs) {
  if (!refs) return;
  CellRect done[64];
  std::size_t nDone = 0;
  for (std::size_t i = 0; i < prog->refs.size() && i < 64; ++i) {
    if (!(refs >> i & 1)) continue;
    CellRect r;
    prog->refs[i].resolve(row1, col, r.row1, r.col1, r.row2, r.col2);
    if (std::find(done, done + nDone, r) != done + nDone) continue;  // read once
    done[nDone++] = r;
    RangeNode& rn = rangeNode(s, r);
    // The column's formulas are new to the node: each left the rectangles of what it held
    // before, and no other reference of theirs registers this rectangle of this sheet.
    rn.deps.reserve(rn.deps.size() + std::size_t(row2 - row1 + 1));
    const Column& c = s.cols[col - 1];
    for (std::int32_t row = row1; row <= row2; ++row) {
      FCell* f = c.fcs[row - 1];
      if (rn.depIndex) rn.depIndex->emplace(f, std::uint32_t(rn.deps.size()));
      rn.deps.push_back(f);
    }
  }
}

}  // namespace

ColumnShares columnShares(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog) {
  return ColumnShares{columnRunRefs(s, col, row1, row2, prog), columnRangeRefs(s, col, row1, row2, prog)};
}

void registerColumnShares(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog,
                          const ColumnShares& shares) {
  registerColumnRun(s, col, row1, row2, prog, shares.runs);
  registerColumnRanges(s, col, row1, row2, prog, shares.ranges);
}

namespace {

void addReference(FCell* f, SheetData& t, const CellRect& r, bool unique = false) {
  if (r.row1 == r.row2 && r.col1 == r.col2) {
    if (std::size_t(r.col1) > t.cols.size()) t.cols.resize(r.col1);
    Column& c = t.cols[r.col1 - 1];
    if (std::size_t(r.row1) > c.deps.size()) {
      // Reaching the referenced row, doubling: a column of references grows it a few times,
      // and a few references at the head of a long column of readings keep it short.
      std::size_t n = std::max<std::size_t>({std::size_t(r.row1), 2 * c.deps.size(), 64});
      c.deps.resize(std::min<std::size_t>(std::max<std::size_t>(n, r.row1), kMaxRows), 0);
    }
    std::uint32_t idx;
    if (t.edgeFree) {
      idx = t.edgeFree;
      t.edgeFree = t.edges[idx - 1].next;
    } else {
      t.edges.push_back(Edge{nullptr, 0});
      idx = std::uint32_t(t.edges.size());
    }
    t.edges[idx - 1] = Edge{f, c.deps[r.row1 - 1]};
    c.deps[r.row1 - 1] = idx;
    return;
  }
  addDependent(rangeNode(t, r), f, unique);
}

void removeReference(FCell* f, SheetData& t, const CellRect& r) {
  if (r.row1 == r.row2 && r.col1 == r.col2) {
    if (std::size_t(r.col1) > t.cols.size()) return;
    Column& c = t.cols[r.col1 - 1];
    if (std::size_t(r.row1) > c.deps.size()) return;
    std::uint32_t* link = &c.deps[r.row1 - 1];
    while (*link) {
      Edge& e = t.edges[*link - 1];
      if (e.f == f) {
        std::uint32_t idx = *link;
        *link = e.next;
        e.f = nullptr;
        e.next = t.edgeFree;
        t.edgeFree = idx;
        return;
      }
      link = &e.next;
    }
    return;
  }
  auto it = t.rangeNodes.find(r);
  if (it == t.rangeNodes.end()) return;
  RangeNode* rn = it->second.get();
  removeDependent(*rn, f);
  if (rn->deps.empty()) {
    unlistRange(t, rn);
    t.rangeNodes.erase(it);
  }
}

}  // namespace

namespace {

// Whether `skip` covers every reference of f's program: nothing to register.
bool allSkipped(const FCell* f, std::uint64_t skip) {
  if (!skip) return false;
  const std::size_t n = f->prog->refs.size();
  return n < 64 && skip == (std::uint64_t(1) << n) - 1;
}

// The scope f registers now: while sheets are written in parallel, another sheet's structures
// belong to the thread writing it, and f's references to other sheets wait for the finish.
RefScope scopeNow(FCell* f, RefScope scope) {
  SheetData& own = *f->sheet;
  if (scope != RefScope::All || !f->prog->crossSheet || !appOf(own).parallelWrites) return scope;
  if (!f->crossPending) {
    f->crossPending = true;
    own.staged.crossRegister.push_back(f);
  }
  return RefScope::OwnSheet;
}

}  // namespace

void registerDependencies(FCell* f, std::uint64_t skip, RefScope scope) {
  if (allSkipped(f, skip)) return;  // nothing to resolve
  forEachPrecedent(
      *f->prog, f->sheet, f->row, f->col,
      [f](SheetData& t, const CellRect& r, bool unique) { addReference(f, t, r, unique); }, skip, scopeNow(f, scope));
}

std::size_t ResolvedAhead::plan(const Program& prog, SheetData& own, const CellRect& area, std::size_t first,
                                std::size_t count, unsigned threads) {
  prog_ = &prog;
  own_ = &own;
  area_ = area;
  first_ = first;
  count_ = count;
  perSlice_ = std::max<std::size_t>(1, (count + threads - 1) / std::max(threads, 1u));
  const std::size_t sliceCount = (count + perSlice_ - 1) / perSlice_;
  if (slices_.size() < sliceCount) slices_.resize(sliceCount);
  failed_ = Failures(sliceCount);
  return sliceCount;
}

void ResolvedAhead::resolveSlice(std::size_t k) {
  Slice& sl = slices_[k];
  sl.refs.clear();
  sl.ends.clear();
  const std::size_t rows = std::size_t(area_.rows());
  const std::size_t from = first_ + k * perSlice_, to = std::min(first_ + count_, from + perSlice_);
  failed_.run(k, [&] {
    for (std::size_t i = from; i < to; ++i) {
      const std::int32_t row = area_.row1 + std::int32_t(i % rows), col = area_.col1 + std::int32_t(i / rows);
      forEachPrecedent(*prog_, own_, row, col, [&sl](SheetData& t, const CellRect& r, bool unique, std::size_t index) {
        sl.refs.push_back(Ref{&t, r, std::uint16_t(std::min<std::size_t>(index, kHull)), unique});
      });
      sl.ends.push_back(std::uint32_t(sl.refs.size()));
    }
  });
}

void ResolvedAhead::throwFailure() { failed_.rethrowFirst(); }

void ResolvedAhead::resolve(const Program& prog, SheetData& own, const CellRect& area, std::size_t first,
                            std::size_t count, unsigned threads) {
  const std::size_t sliceCount = plan(prog, own, area, first, count, threads);
  const std::function<void(unsigned)> job = [this](unsigned k) { resolveSlice(k); };
  if (sliceCount < 2 || !onKeptThreads(unsigned(sliceCount), job))
    for (std::size_t k = 0; k < sliceCount; ++k) resolveSlice(k);
  throwFailure();
}

void ResolvedAhead::resolveBeside(const Program& prog, SheetData& own, const CellRect& area, std::size_t first,
                                  std::size_t count, unsigned threads) {
  const std::size_t sliceCount = plan(prog, own, area, first, count, threads);
  if (!beside_.start(unsigned(sliceCount), [this](unsigned k) { resolveSlice(k); }))
    for (std::size_t k = 0; k < sliceCount; ++k) resolveSlice(k);
}

void ResolvedAhead::wait() {
  beside_.finish();
  throwFailure();
}

void ResolvedAhead::abandon() noexcept {
  beside_.finish();
  failed_ = Failures();
}

void ResolvedAhead::registerCell(FCell* f, std::size_t k, std::uint64_t skip) const {
  if (allSkipped(f, skip)) return;
  const RefScope scope = scopeNow(f, RefScope::All);
  const std::size_t at = k - first_;
  const Slice& sl = slices_[at / perSlice_];
  const std::size_t i = at % perSlice_;
  for (std::uint32_t e = i == 0 ? 0 : sl.ends[i - 1]; e < sl.ends[i]; ++e) {
    const Ref& x = sl.refs[e];
    if (x.index < 64 && (skip >> x.index & 1)) continue;
    if (scope == RefScope::OwnSheet && x.t != f->sheet) continue;
    addReference(f, *x.t, x.r, x.unique);
  }
}

void ResolvedAhead::release() {
  // All of it: kept until the next large write, a chunk's references (a megabyte or two,
  // on the threads' heaps) were memory the save could not take again, and the peak grew.
  std::vector<Slice>().swap(slices_);
}

void registerCrossSheet(FCell* f) {
  if (!f->crossPending) return;
  f->crossPending = false;
  if (f->prog)
    forEachPrecedent(
        *f->prog, f->sheet, f->row, f->col, [f](SheetData& t, const CellRect& r) { addReference(f, t, r); }, 0,
        RefScope::OtherSheets);
}

void unregisterCrossSheet(const StagedWrites::Unregister& u) {
  forEachPrecedent(
      *u.prog, u.f->sheet, u.row, u.col, [&u](SheetData& t, const CellRect& r) { removeReference(u.f, t, r); }, 0,
      RefScope::OtherSheets);
}

namespace {

// One reference to another sheet that leaves or joins the sheet it reads.
struct CrossChange {
  FCell* f;
  CellRect r;
  bool add;
};

constexpr std::size_t kCrossSideBySideMin = 20000;  // fewer formulas: one after another
constexpr std::size_t kCrossChunk = 4096;           // formulas resolved per task

}  // namespace

void settleCrossSheet(const std::vector<SheetData*>& sheets, unsigned threads) {
  std::vector<const StagedWrites::Unregister*> leaving;
  for (SheetData* s : sheets)
    for (const auto& u : s->staged.crossUnregister) leaving.push_back(&u);
  // The formulas whose references join, each once (a formula written twice is listed twice):
  // each sheet's list kept to them where it stands, the sheets side by side (a sheet's list
  // holds its own formulas), then taken in the sheets' order (joiningFrom: where each sheet's
  // formulas begin among them all).
  sheetsSideBySide(sheets.size(), threads, [&](std::size_t k) {
    std::erase_if(sheets[k]->staged.crossRegister, [](FCell* f) {
      if (!f->crossPending) return true;
      f->crossPending = false;
      return !f->prog;
    });
  });
  std::vector<std::size_t> joiningFrom(sheets.size() + 1, 0);
  for (std::size_t k = 0; k < sheets.size(); ++k)
    joiningFrom[k + 1] = joiningFrom[k] + sheets[k]->staged.crossRegister.size();
  // Calls fn(f) for the joining formulas [from, to).
  const auto forJoining = [&](std::size_t from, std::size_t to, auto&& fn) {
    const auto after = std::upper_bound(joiningFrom.begin(), joiningFrom.end(), from);
    std::size_t k = std::size_t(after - joiningFrom.begin()) - 1;
    for (std::size_t i = from; i < to; ++i) {
      while (i >= joiningFrom[k + 1]) ++k;
      fn(sheets[k]->staged.crossRegister[i - joiningFrom[k]]);
    }
  };
  const std::size_t total = leaving.size() + joiningFrom.back();
  const auto join = [](FCell* f, auto&& add) {
    forEachPrecedent(
        *f->prog, f->sheet, f->row, f->col, [&](SheetData& t, const CellRect& r) { add(t, r); }, 0,
        RefScope::OtherSheets);
  };
  if (threads < 2 || total < kCrossSideBySideMin) {
    for (const auto* u : leaving) unregisterCrossSheet(*u);
    forJoining(0, joiningFrom.back(), [&](FCell* f) {
      join(f, [f](SheetData& t, const CellRect& r) { addReference(f, t, r); });
    });
    return;
  }
  // Each sheet read takes the changes that reach it in the order of the writes (all that leave
  // before all that join, as one after another), so its edges and range nodes come out as
  // they would have one after another: resolved in chunks side by side, each chunk sorting its
  // own into the sheets read (in its order), then each sheet's applied on its own thread, chunk
  // after chunk. What stays on this thread is the short list of the sheets each chunk reaches.
  struct Bucket {
    SheetData* t;
    std::vector<CrossChange> changes;
  };
  const std::size_t chunks = (total + kCrossChunk - 1) / kCrossChunk;
  std::vector<std::vector<Bucket>> resolved(chunks);
  sheetsSideBySide(chunks, threads, [&](std::size_t k) {
    std::vector<Bucket>& out = resolved[k];
    std::unordered_map<SheetData*, std::size_t> bucketOf;
    SheetData* lastTarget = nullptr;
    std::size_t lastBucket = 0;
    const auto put = [&](SheetData& t, const CrossChange& c) {
      if (&t != lastTarget) {
        auto [it, added] = bucketOf.try_emplace(&t, out.size());
        if (added) out.push_back(Bucket{&t, {}});
        lastTarget = &t;
        lastBucket = it->second;
      }
      out[lastBucket].changes.push_back(c);
    };
    const std::size_t begin = k * kCrossChunk, end = std::min(total, begin + kCrossChunk);
    for (std::size_t i = begin; i < std::min(end, leaving.size()); ++i) {
      const auto& u = *leaving[i];
      forEachPrecedent(
          *u.prog, u.f->sheet, u.row, u.col, [&](SheetData& t, const CellRect& r) { put(t, {u.f, r, false}); }, 0,
          RefScope::OtherSheets);
    }
    if (end > leaving.size())
      forJoining(std::max(begin, leaving.size()) - leaving.size(), end - leaving.size(), [&](FCell* f) {
        join(f, [&](SheetData& t, const CellRect& r) { put(t, {f, r, true}); });
      });
  });
  // The sheets read, and for each the chunks' lists that reach it, in the chunks' order.
  std::unordered_map<SheetData*, std::size_t> targetOf;
  std::vector<SheetData*> targets;
  std::vector<std::vector<std::vector<CrossChange>*>> lists;
  for (std::vector<Bucket>& chunk : resolved)
    for (Bucket& b : chunk) {
      auto [it, added] = targetOf.try_emplace(b.t, targets.size());
      if (added) {
        targets.push_back(b.t);
        lists.emplace_back();
      }
      lists[it->second].push_back(&b.changes);
    }
  sheetsSideBySide(targets.size(), threads, [&](std::size_t k) {
    SheetData& t = *targets[k];
    for (std::vector<CrossChange>* changes : lists[k]) {
      for (const CrossChange& c : *changes) {
        if (c.add) addReference(c.f, t, c.r);
        else removeReference(c.f, t, c.r);
      }
      std::vector<CrossChange>().swap(*changes);
    }
  });
}

void unregisterDependencies(FCell* f) {
  SheetData& own = *f->sheet;
  RefScope scope = RefScope::All;
  if (f->prog->crossSheet && appOf(own).parallelWrites) {
    scope = RefScope::OwnSheet;
    if (f->crossPending) f->crossPending = false;  // never registered: nothing to remove there
    else own.staged.crossUnregister.push_back(StagedWrites::Unregister{f, f->prog, f->row, f->col});
  } else if (f->crossPending) {
    f->crossPending = false;
  }
  forEachPrecedent(*f->prog, &own, f->row, f->col,
                   [f](SheetData& t, const CellRect& r) { removeReference(f, t, r); }, 0, scope);
}

void RangeList::buildIndex() {
  auto x = std::make_unique<Index>();
  x->sorted.assign(v_.begin(), v_.end());
  // Rectangles are unique within a sheet: the order, and so the order of the visits, is fixed.
  std::sort(x->sorted.begin(), x->sorted.end(), [](const RangeNode* a, const RangeNode* b) {
    const CellRect &p = a->rect, &q = b->rect;
    return std::tie(p.row1, p.row2, p.col1, p.col2) < std::tie(q.row1, q.row2, q.col1, q.col2);
  });
  const std::size_t n = x->sorted.size();
  x->firstRows.resize(n);
  for (std::size_t i = 0; i < n; ++i) x->firstRows[i] = x->sorted[i]->rect.row1;
  x->leaves = 1;
  while (x->leaves < n) x->leaves *= 2;
  x->maxLast.assign(2 * x->leaves, std::numeric_limits<std::int32_t>::min());
  for (std::size_t i = 0; i < n; ++i) x->maxLast[x->leaves + i] = x->sorted[i]->rect.row2;
  for (std::size_t k = x->leaves - 1; k >= 1; --k) x->maxLast[k] = std::max(x->maxLast[2 * k], x->maxLast[2 * k + 1]);
  index_ = std::move(x);
}

}  // namespace peltrix::sheet::detail
