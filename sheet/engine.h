// Engine internals shared by the model, the recalculation and the file readers.
// Not a public interface: code outside sheet/ uses workbook.h.
//
// Storage: each sheet keeps its cells by column, in flat vectors indexed by
// row (values, formula-cell pointers, head of the dependents list), so reads
// and range scans never touch a hash table or a per-cell heap node.
// A formula cell (FCell) points at a shared Program. Dependencies run from a
// referenced cell to its dependents through a per-sheet edge pool; a range
// reference goes through one RangeNode per distinct rectangle, registered on
// the columns it spans.
#pragma once

#include <cstdint>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/formula/program.h"
#include "sheet/side_by_side.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

static_assert(kMaxRows == 1048576 && kMaxCols == 16384, "RefSpec::resolve (formula/program.h) spells the sheet size out");

struct SheetData;

// A list that grows chunk by chunk: a push never moves what is there (no copying, no
// fresh pages for a bigger copy), and clearing keeps the chunks for the next round.
template <class T, std::size_t Shift = 15>
class ChunkList {
 public:
  void push_back(T v) {
    if (size_ == chunks_.size() * kChunk) chunks_.emplace_back(new T[kChunk]);
    chunks_[size_ >> kShift][size_ & kMask] = v;
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Appends n entries to be set through operator[] (from several threads, each its own
  // entries); the index of the first.
  std::size_t grow(std::size_t n) {
    return grow(n, [](std::size_t count, auto&& make) {
      for (std::size_t k = 0; k < count; ++k) make(k);
    });
  }
  // The same, the chunks it adds made by `each(count, make)`, which calls make(k) once for
  // each k < count: on several threads at once, so that their fresh pages are cleared there
  // rather than all on the calling thread.
  template <class Each>
  std::size_t grow(std::size_t n, Each&& each) {
    const std::size_t first = size_, had = chunks_.size(), needed = (first + n + kChunk - 1) >> kShift;
    if (needed > had) {
      chunks_.resize(needed);
      each(needed - had, [&](std::size_t k) { chunks_[had + k].reset(new T[kChunk]); });
    }
    size_ = first + n;
    return first;
  }
  T& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }
  void clear() { size_ = 0; }
  template <class Pred>
  void eraseIf(Pred&& pred) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < size_; ++i)
      if (!pred((*this)[i])) (*this)[w++] = (*this)[i];
    size_ = w;
  }

 private:
  static constexpr std::size_t kShift = Shift, kChunk = std::size_t(1) << kShift, kMask = kChunk - 1;
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

struct FCell {
  enum State : std::uint8_t { Clean, Dirty, Visiting, Free };
  SheetData* sheet = nullptr;
  std::int32_t row = 0, col = 0;
  const Program* prog = nullptr;
  State state = Free;
  bool entered = false;     // entered in manual mode, its entry calculation still owed (AppData::entered)
  // Written while sheets are written in parallel: its references to other sheets wait for
  // the finish (SheetData::Staged::crossRegister).
  bool crossPending = false;
  std::uint32_t stamp = 0;  // visit mark of reachesEntered
};

// Formula cells of a sheet: allocated in chunks of 256 (8 KB, so that a sheet of a few formulas
// holds little), never moved (cells point at them).
class FCellPool {
  static constexpr std::size_t kShift = 8, kChunk = std::size_t(1) << kShift, kMask = kChunk - 1;

 public:
  FCell& emplace_back() {
    if (size_ == chunks_.size() * kChunk) chunks_.emplace_back(new FCell[kChunk]);
    FCell& f = chunks_[size_ >> kShift][size_ & kMask];
    ++size_;
    return f;
  }
  std::size_t size() const { return size_; }
  template <class P>
  class Iter {
   public:
    Iter(P* pool, std::size_t i) : pool_(pool), i_(i) {}
    FCell& operator*() const { return pool_->chunks_[i_ >> kShift][i_ & kMask]; }
    FCell* operator->() const { return &**this; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return i_ != o.i_; }
    bool operator==(const Iter& o) const { return i_ == o.i_; }

   private:
    P* pool_;
    std::size_t i_;
  };
  Iter<FCellPool> begin() { return {this, 0}; }
  Iter<FCellPool> end() { return {this, size_}; }

 private:
  std::vector<std::unique_ptr<FCell[]>> chunks_;
  std::size_t size_ = 0;
};

struct RangeNode {
  SheetData* sheet = nullptr;
  CellRect rect;
  std::vector<FCell*> deps;  // the formulas reading the rectangle, each once
  // Where each formula stands in deps, kept once deps grows long, so that overwriting a
  // column of formulas over one range costs n, not n² (dependencies.cpp).
  std::unique_ptr<std::unordered_map<const FCell*, std::uint32_t>> depIndex;
  // Where this node stands in the range list of each column it spans (slot(0) for
  // rect.col1 ...), or in the sheet's wideRanges (slot(0)): it leaves those lists in
  // constant time. Most ranges span one column: its slot needs no allocation.
  std::uint32_t firstSlot = 0;
  std::vector<std::uint32_t> moreSlots;
  std::uint32_t& slot(std::size_t i) { return i == 0 ? firstSlot : moreSlots[i - 1]; }
  bool dirty = true;
  std::uint32_t stamp = 0;  // visit mark of reachesEntered
};

// The range nodes of one column, or a sheet's wide ranges. A change visits those holding
// its row; with many nodes (a range per row: row totals, per-row lookups) a scan of the
// whole list per visited cell made marking quadratic, so once the plain scans since the
// last change have cost a few times the list, an index is built: the nodes sorted by first
// row with the highest last row of each subtree above them, which finds the nodes holding a
// row in logarithmic time per node found. Adding or removing a node drops the index.
class RangeList {
 public:
  RangeList() = default;
  RangeList(const RangeList& o) : v_(o.v_) {}  // a copy builds its own index when it needs one
  RangeList& operator=(const RangeList& o) {
    if (this != &o) {
      v_ = o.v_;
      dropIndex();
    }
    return *this;
  }
  RangeList(RangeList&&) noexcept = default;
  RangeList& operator=(RangeList&&) noexcept = default;
  bool empty() const { return v_.empty(); }
  std::size_t size() const { return v_.size(); }
  RangeNode* back() const { return v_.back(); }
  // Appends the node; its position in the list.
  std::uint32_t add(RangeNode* rn) {
    dropIndex();
    v_.push_back(rn);
    return std::uint32_t(v_.size() - 1);
  }
  // Removes the node at pos: the last node takes its place (returned, or null when it was the last).
  RangeNode* removeAt(std::uint32_t pos) {
    dropIndex();
    RangeNode* moved = v_.back();
    v_[pos] = moved;
    v_.pop_back();
    return pos < v_.size() ? moved : nullptr;
  }
  void clear() {
    dropIndex();
    v_.clear();
  }
  // Calls f on every node whose rows hold `row` (and perhaps a few more: f checks the rectangle).
  template <class F>
  void forEachHolding(std::int32_t row, F&& f) {
    forEachMeeting(row, row, std::forward<F>(f));
  }
  // Calls f on every node whose rows meet rows row1..row2 (and perhaps a few more: f checks).
  template <class F>
  void forEachMeeting(std::int32_t row1, std::int32_t row2, F&& f) {
    if (!index_) {
      if (v_.size() < kIndexFrom || (scanned_ += v_.size()) < kScansBeforeIndex * v_.size()) {
        for (std::size_t k = 0; k < v_.size(); ++k) f(v_[k]);
        return;
      }
      buildIndex();
    }
    const Index& x = *index_;
    // Nodes [0, p) begin at or above the last row; of those, the subtrees whose highest last
    // row reaches the first.
    const std::size_t p = std::size_t(
        std::upper_bound(x.firstRows.begin(), x.firstRows.end(), row2) - x.firstRows.begin());
    if (p == 0) return;
    std::uint32_t stack[64];
    std::size_t top = 0;
    stack[top++] = 1;
    while (top) {
      const std::uint32_t node = stack[--top];
      if (x.maxLast[node] < row1) continue;
      // The node covers leaves [lo, lo + width): skip it when it lies wholly past p.
      const std::uint32_t depth = 31u - std::uint32_t(__builtin_clz(node));
      const std::size_t width = x.leaves >> depth;
      const std::size_t lo = (node - (std::size_t(1) << depth)) * width;
      if (lo >= p) continue;
      if (node >= x.leaves) {
        f(x.sorted[node - x.leaves]);
        continue;
      }
      stack[top++] = 2 * node + 1;
      stack[top++] = 2 * node;
    }
  }

 private:
  static constexpr std::size_t kIndexFrom = 32;
  static constexpr std::size_t kScansBeforeIndex = 4;
  struct Index {
    std::vector<RangeNode*> sorted;
    std::vector<std::int32_t> firstRows;  // of sorted
    std::vector<std::int32_t> maxLast;    // the implicit tree: node 1 the root, leaves from `leaves`
    std::size_t leaves = 0;
  };
  void dropIndex() {
    index_.reset();
    scanned_ = 0;
  }
  void buildIndex();

  std::vector<RangeNode*> v_;
  std::unique_ptr<Index> index_;  // only on lists that need one: a column stays small
  std::size_t scanned_ = 0;       // nodes scanned since the last change
};

struct Edge {
  FCell* f;
  std::uint32_t next;  // index + 1 into the edge pool, 0 ends
};

// The single-cell references of one program on its own sheet, for a column of formulas
// written at once (Range::setFormula): one record on the referenced column instead of an
// edge per formula. A formula of rows row1..row2 of `col` counts as a dependent only while
// it holds `prog`: formulas written over it later register their own dependencies.
struct RunDep {
  std::int32_t refLo, refHi;  // referenced rows of this column
  std::int32_t col;           // column of the formulas
  std::int32_t row1, row2;    // their rows
  const Program* prog;
  bool shift;  // the formula in row row1 + k reads row refLo + k; otherwise they all read refLo
};

struct Column {
  std::vector<Value> vals;        // row - 1
  std::vector<FCell*> fcs;        // reaches the last formula (no further than vals); beyond it no formula
  std::vector<std::uint32_t> deps;  // head of the dependents list (index + 1), lazily sized
  RangeList ranges;                 // range nodes spanning this column
  std::vector<RunDep> runs;         // columns of formulas reading cells of this column
  std::int32_t formulaCount = 0;    // formula cells in the column (a range over none is always clean)
};

struct RectHash {
  std::size_t operator()(const CellRect& r) const noexcept {
    std::uint64_t h = std::uint64_t(r.row1) * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t(r.col1) + 0x7f4a7c15) * 0xC2B2AE3D27D4EB4Full;
    h ^= (std::uint64_t(r.row2) << 21) * 0x165667B19E3779F9ull;
    h ^= std::uint64_t(r.col2) * 0x27D4EB2F165667C5ull;
    return std::size_t(h ^ (h >> 29));
  }
};

// What a sheet written in parallel with others (ParallelWrites, workbook.h) keeps for the
// finish, which runs on one thread: everything that would touch the application's lists or
// another sheet's structures.
struct StagedWrites {
  ChunkList<FCell*, 9> dirty;         // formulas of this sheet made dirty (4 KB chunks: a marking round lists some on every sheet)
  std::vector<FCell*> entered;        // formulas written in manual mode: their entry calculation
  std::vector<FCell*> crossRegister;  // formulas whose references to other sheets wait (FCell::crossPending)
  struct Unregister {
    FCell* f;
    const Program* prog;
    std::int32_t row, col;
  };
  std::vector<Unregister> crossUnregister;  // references to other sheets of formulas replaced
  // Formulas of other sheets that this sheet's changes reach, each with its sheet (the round
  // that follows groups them by sheet without reading each formula again); in 4 KB chunks, as
  // the dirty list: a sheet reaching a hundred thousand listed them in a vector grown and
  // copied on fresh pages, two fifths of a large marking's time.
  struct ForeignMark {
    FCell* f;
    SheetData* sheet;
  };
  ChunkList<ForeignMark, 8> foreignDirty;
  bool empty() const {
    return dirty.empty() && entered.empty() && crossRegister.empty() && crossUnregister.empty() &&
           foreignDirty.empty();
  }
};

struct SheetData {
  Sheet* self = nullptr;
  Workbook* book = nullptr;
  std::string name;
  Visibility visibility = Visibility::Visible;
  std::string scrollArea;
  SheetDecor decor;
  std::shared_ptr<SheetSlot> slot;

  std::vector<Column> cols;
  std::int32_t maxRow = 0;  // highest row that ever held a cell (bounds range scans)

  FCellPool fpool;
  std::vector<FCell*> ffree;
  ChunkList<Edge, 9> edges;  // 8 KB chunks: most sheets (an analysis each) hold a few hundred edges
  std::uint32_t edgeFree = 0;  // free list head (index + 1)
  std::unordered_map<CellRect, std::unique_ptr<RangeNode>, RectHash> rangeNodes;
  RangeList wideRanges;  // spanning many columns: checked on every change of the sheet
  StagedWrites staged;   // while sheets are written in parallel

  static const Value& emptyValue();
  const Value& get(std::int32_t row, std::int32_t col) const {
    if (col < 1 || std::size_t(col) > cols.size()) return emptyValue();
    const Column& c = cols[col - 1];
    if (row < 1 || std::size_t(row) > c.vals.size()) return emptyValue();
    return c.vals[row - 1];
  }
  FCell* formulaAt(std::int32_t row, std::int32_t col) const {
    if (col < 1 || std::size_t(col) > cols.size()) return nullptr;
    const Column& c = cols[col - 1];
    if (row < 1 || std::size_t(row) > c.fcs.size()) return nullptr;
    return c.fcs[row - 1];
  }
  // `formula`: the cell is to hold a formula, so the column gets its formula slots.
  Column& ensure(std::int32_t row, std::int32_t col, bool formula) {
    if (std::size_t(col) > cols.size()) cols.resize(col);
    Column& c = cols[col - 1];
    if (std::size_t(row) > c.vals.size()) {
      // Doubling from 64 rows keeps the allocator's work low while sheets fill row by row.
      std::size_t n = std::max<std::size_t>({std::size_t(row), c.vals.size() * 2, 64});
      if (n > std::size_t(kMaxRows)) n = kMaxRows;
      if (n < std::size_t(row)) n = row;
      c.vals.resize(n);
    }
    // The formula slots reach as far as the column's formulas (doubling, within the values):
    // a column of readings with a few formulas at its head keeps only a few slots.
    if (formula && c.fcs.size() < std::size_t(row))
      c.fcs.resize(std::min(c.vals.size(), std::max<std::size_t>({std::size_t(row), c.fcs.size() * 2, 64})), nullptr);
    if (row > maxRow) maxRow = row;
    return c;
  }
  // Sizes the column's storage for rows up to `row` at once (a rectangle about to be
  // written), without counting any row as used; `formula` as for ensure.
  void reserveRows(std::int32_t row, std::int32_t col, bool formula) {
    if (std::size_t(col) > cols.size()) cols.resize(col);
    Column& c = cols[col - 1];
    if (std::size_t(row) > c.vals.size()) c.vals.resize(row);
    if (formula && c.fcs.size() < std::size_t(row)) c.fcs.resize(row, nullptr);
  }
  std::int32_t usedRowsOfColumn(std::int32_t col) const {
    if (col < 1 || std::size_t(col) > cols.size()) return 0;
    return std::int32_t(cols[col - 1].vals.size());
  }
};

// Not noexcept on purpose: the standard library keeps each key's hash beside it only for a
// hash that may throw. Formula texts are long and many (tens of thousands in a run's workbook):
// without the kept hashes a lookup hashed the texts of a bucket's nodes again, and growing
// the table hashed every text again.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct BookData {
  Application* app = nullptr;
  Workbook* self = nullptr;
  std::string name;
  std::vector<std::unique_ptr<Sheet>> sheets;
  // The sheets by name, for names of ASCII characters only (folded to lower case, as the name
  // comparison folds them); a name with other characters is looked for among the sheets.
  std::unordered_map<std::string, Sheet*, TextHash, std::equal_to<>> asciiNames;
  std::size_t otherNames = 0;  // sheets whose names are not in asciiNames
  std::unordered_map<std::string, const Program*, TextHash, std::equal_to<>> intern;  // R1C1 text -> program
  std::vector<std::unique_ptr<Program>> programs;
  DateSystem dates = DateSystem::From1900;
};

class Evaluator;

struct AppData {
  Application* self = nullptr;
  std::vector<std::unique_ptr<Workbook>> books;
  CalcMode mode = CalcMode::Automatic;
  int nextBookNumber = 1;
  int threads = 0;  // calculation threads, 0: as many as the machine has (at most 8)
  bool tearingDown = false;
  ChunkList<FCell*> dirty;                          // formulas waiting for calculation
  // Constants written whose dependents are not marked dirty yet: marked together, the
  // sheets side by side, before anything reads or changes marks or dependencies
  // (flushPendingMarks). Kept as cells, not formulas: nothing they name can go away first.
  struct PendingMark {
    SheetData* sheet;
    std::int32_t row, col;
  };
  std::vector<PendingMark> pendingMarks;
  // Formulas entered in manual mode whose entry calculation has not run yet (FCell::entered).
  // The spreadsheet calculates a formula as it is entered; the engine runs those
  // calculations later, all in one pass, but before anything could tell the difference:
  // before a read, and before a write that reaches one of them (or overwrites one). Until
  // then nothing they read has changed, so the pass gives the values entry would have given.
  // A calculation that comes first takes them along. They are dirty and listed in `dirty`
  // at or after index enteredFrom.
  std::size_t enteredCount = 0;
  std::size_t enteredFrom = 0;
  std::uint32_t stamp = 0;  // visit marks of reachesEntered
  std::vector<std::shared_ptr<SheetSlot>> pending;  // references to sheets not (yet) open
  std::unique_ptr<Evaluator> eval;
  std::size_t lastParallelSheets = 0;  // sheets the last calculation took side by side (diagnostics)
  std::size_t lastShared = 0;          // formulas it calculated in rounds shared by its threads (diagnostics)
  std::shared_ptr<void> findSettings;  // the last find/replace settings (operations.cpp)
  // Sheets are being written from several threads (ParallelWrites): each write keeps to its
  // own sheet and stages the rest in SheetData::staged. Set and cleared with no writer running.
  bool parallelWrites = false;
  // The formula-text cache of every workbook (BookData::intern, programs) and the slots of
  // sheets not open yet (pending): writers of different sheets compile formulas side by side,
  // looking a text up together (shared) and adding one alone.
  std::shared_mutex compileMutex;
  AppData();
  ~AppData();
};

// A value as a cell holds it: a number that is not finite is #NUM!, one too small for a
// normal double (and -0) is 0 (the spreadsheet knows neither), so no file ever gets "inf".
inline Value cellNumber(Value v) {
  if (v.isNumber()) {
    const double d = v.number();
    if (!std::isfinite(d)) return Value(ErrorCode::Num);
    // a denormalized number or a negative zero becomes 0
    if (std::fabs(d) < 2.2250738585072014e-308 && (d != 0 || std::signbit(d))) return Value(0.0);
  }
  return v;
}

// The sheet a formula's reference reads: its own (null slot), or null for a sheet that
// is gone or not open yet.
inline SheetData* slotTarget(const std::shared_ptr<SheetSlot>& slot, SheetData* own) {
  if (!slot) return own;
  if (slot->dead || !slot->sheet) return nullptr;
  return &slot->sheet->data();
}

// --- engine operations (workbook.cpp and calc/: dependencies.cpp, dirty.cpp, scheduler.cpp) ---

// Sets or replaces the formula of a cell (prog null: removes it). Registers dependencies
// and marks the cell and its dependents dirty.
// `skip`: references registered by the caller for the whole column (registerColumnShares).
// `markDependents` false: the caller marks the cell's dependents (markRowsDependentsDirty,
// once for a column of formulas written at once, before anything reads or changes marks).
void setCellProgram(SheetData& s, std::int32_t row, std::int32_t col, const Program* prog, std::uint64_t skip = 0,
                    bool markDependents = true);
class ResolvedAhead;
// The same with the references resolved ahead: cell k of `ahead`.
void setCellProgram(SheetData& s, std::int32_t row, std::int32_t col, const Program* prog, const ResolvedAhead& ahead,
                    std::size_t k, std::uint64_t skip, bool markDependents);
// Writes a constant (removing a formula) and marks dependents dirty.
void setCellValue(SheetData& s, std::int32_t row, std::int32_t col, Value v);
// Puts the constants of one column read from a file (values[row - 1], each as a cell
// holds it: see cellNumber) into a column of s that holds nothing yet and that nothing
// reads, at once; returns false and leaves both untouched otherwise (the caller then
// writes cell by cell).
bool adoptColumnValues(SheetData& s, std::int32_t col, std::vector<Value>& values);
// Writes formulas read from a file: every cell of `r` holds `prog` (as Range::setFormula
// writes them, a column at a time), dirty, with no entry calculation owed in manual mode:
// a workbook being loaded is calculated whole once loading ends. With `saved`, the value
// the file holds for each cell (saved(row, col, value): false where it holds none) is the
// cell's as it stands, clean, and nothing is marked: the file's values were calculated by
// this engine (keepSavedValues follows the load); a cell with none, or of a volatile
// formula, is dirty as above.
void loadFormulaBlock(SheetData& s, const CellRect& r, const Program* prog,
                      const std::function<bool(std::int32_t row, std::int32_t col, Value& value)>* saved = nullptr);
// After a load that took the file's values (loadFormulaBlock with `saved`): the rectangles
// read by formulas count as calculated (their formulas' values are), and what reads a formula
// loaded without a value is marked dirty, so that the marks hold as after a calculation.
void keepSavedValues(AppData& app);
// Whether the values of the workbook's formulas are current: none dirty, no mark or entry
// calculation owed (what a save says in the file, so that a reader may take them).
bool valuesCurrent(Workbook& wb);
// Compiles (or finds) the program of R1C1/A1 text written at (row, col) of sheet s.
const Program* compileFor(SheetData& s, std::string_view text, Notation n, std::int32_t row, std::int32_t col);
// Compiles the R1C1 texts ("=..."; others are passed over) not compiled yet into the cache
// compileFor looks in (Sheet::prepareFormulas).
void compileAhead(SheetData& s, std::span<const std::string> texts);
// Marks everything that depends on (row, col) dirty.
void markDependentsDirty(SheetData& s, std::int32_t row, std::int32_t col);
// The same for rows row1..row2 of the column at once: what reads the column is looked up
// once for the run, not once per cell.
void markRowsDependentsDirty(SheetData& s, std::int32_t row1, std::int32_t row2, std::int32_t col);
// A constant written at (row, col): what depends on it is marked dirty, at once or (no
// entry calculation owed, no parallel writes) with the next flushPendingMarks.
void markChangeDirty(SheetData& s, std::int32_t row, std::int32_t col);
// Marks what the waiting constants reach (AppData::pendingMarks), in rounds: each round
// marks its sheets (side by side when there are many), each thread keeping to its sheet;
// what they reach on other sheets is the next round's.
void markPending(AppData& app);
// The formulas of other sheets that changes reached while each sheet's marking kept to the
// sheet (StagedWrites::foreignDirty): marked dirty, with what depends on them (in rounds, as
// markPending). The sheets' staged lists are emptied.
void markForeignReached(AppData& app, const std::vector<SheetData*>& sheets);
inline void flushPendingMarks(AppData& app) {
  if (!app.pendingMarks.empty()) markPending(app);
}
// The threads a calculation may use: Application::setCalculationThreads, else one per core
// (at most 8).
inline unsigned calculationThreads(const AppData& app) {
  if (app.threads > 0) return unsigned(app.threads);
  return std::min(8u, processors());
}
// Runs job(1) … job(n - 1) on threads the engine keeps between calls and job(0) on this one,
// returning once all have ended; false, with nothing run, when the kept threads are busy (a
// call from another thread, or from one of them). A job that no kept thread is free to take
// is run here after job(0). The jobs must not throw.
bool onKeptThreads(unsigned n, const std::function<void(unsigned)>& job);
// Whether this thread holds the kept threads: it runs one of their jobs, or a call of its own
// (onKeptThreads, KeptJobs) is running on them.
bool holdingKeptThreads();
// Jobs handed to the kept threads while this thread goes on with work of its own: start()
// hands out job(0) … job(n - 1) and returns at once (false, with nothing handed out, when
// the kept threads are busy or jobs of this object are still out); finish(), on the same
// thread, runs the jobs no kept thread has taken yet and waits for the others. Meanwhile a
// call of this thread's own (onKeptThreads) finds the kept threads busy. The jobs must not
// throw; the destructor finishes.
class KeptJobs {
 public:
  KeptJobs() = default;
  KeptJobs(const KeptJobs&) = delete;
  KeptJobs& operator=(const KeptJobs&) = delete;
  ~KeptJobs() { finish(); }
  bool start(unsigned n, std::function<void(unsigned)> job);
  void finish();

 private:
  std::function<void(unsigned)> job_;
  bool running_ = false;
};

// Runs job(k) for k = 0 … n-1 on up to `threads` threads (this one included), each k once
// (the loops of side_by_side.h, on the engine's kept threads where they are free).
template <class Job>
void sheetsSideBySide(std::size_t n, unsigned threads, Job&& job) {
  sideBySide(n, std::forward<Job>(job), std::max(threads, 1u));
}
// The sheets' staged dirty formulas (StagedWrites::dirty) join the application's list, sheet
// by sheet in the order given, copied side by side on up to `threads` threads.
void joinStagedDirty(AppData& app, const std::vector<SheetData*>& sheets, unsigned threads);
// Calculates every dirty formula.
void calculateDirty(AppData& app);
// Runs the owed entry calculations of formulas entered in manual mode.
void flushEntered(AppData& app);
// Many owed entry calculations (at least as many as a calculation shares out) are calculated in
// rounds on the calculation threads first, each with the dirty cells it reads, as its entry
// calculation one after another would: flushEntered then finds them done and calculates the
// rest (long chains, cycles) itself. The marks of owed calculations stay for flushEntered.
void calculateEnteredInRounds(AppData& app);
// A visit mark no formula cell or range node holds yet (FCell::stamp, RangeNode::stamp).
std::uint32_t freshStamp(AppData& app);
// Runs the owed entry calculations a change of (row, col) would otherwise alter: the
// cell's own and those of every formula that depends on it (through any chain).
void settleEnteredFor(SheetData& s, std::int32_t row, std::int32_t col);
// Call before changing the content of (row, col).
inline void beforeCellChange(AppData& app, SheetData& s, std::int32_t row, std::int32_t col) {
  if (app.enteredCount) settleEnteredFor(s, row, col);  // (which marks the waiting changes first)
}
// Throws SheetError when sheets are being written in parallel: `what` must wait for the finish.
void refuseWhileParallel(const AppData& app, const char* what);
// Call before a change that is not one cell's (sheets, names, rows/columns).
inline void beforeStructureChange(AppData& app) {
  if (app.parallelWrites) refuseWhileParallel(app, "changing the structure of a workbook");
  flushPendingMarks(app);
  if (app.enteredCount) flushEntered(app);
}
// Makes sure values are current (automatic mode) and entered formulas calculated (manual mode).
// While sheets are written in parallel nothing is calculated: reads give what cells hold.
inline void ensureCalculated(AppData& app) {
  if (app.parallelWrites) return;
  flushPendingMarks(app);
  if (app.enteredCount) flushEntered(app);
  if (app.mode == CalcMode::Automatic && !app.dirty.empty()) calculateDirty(app);
}

// Which references a registration covers: all, those on the formula's own sheet, or those
// on other sheets (registered later, at the finish of parallel writes).
enum class RefScope : std::uint8_t { All, OwnSheet, OtherSheets };
// Registers the formula's references; those whose bit is set in `skip` (reference index
// in its program) are covered by a RunDep and left out. While sheets are written in
// parallel, references to other sheets wait (FCell::crossPending).
void registerDependencies(FCell* f, std::uint64_t skip = 0, RefScope scope = RefScope::All);
// The references of one program written into many cells of a rectangle, resolved ahead on the
// engine's threads (what registerDependencies resolves for each formula reads nothing that a
// write changes), then registered cell by cell in the order of the writes, each exactly as
// registerDependencies would: the structures come out the same, and the program's thread keeps
// only the registering.
class ResolvedAhead {
 public:
  static constexpr std::uint16_t kHull = 0xFFFF;  // the index of a range hull's rectangle (never skipped)
  // Resolves cells [first, first + count) of `area` taken column by column (each column's rows
  // in order) for `prog` on sheet `own`, in slices on up to `threads` threads (here alone when
  // the engine's threads are busy).
  void resolve(const Program& prog, SheetData& own, const CellRect& area, std::size_t first, std::size_t count,
               unsigned threads);
  // The same on up to `threads` of the engine's threads alone, returning at once, so that this
  // thread registers the cells resolved before meanwhile (resolved here, before it returns,
  // when the engine's threads are busy); wait() before registering any of these cells.
  void resolveBeside(const Program& prog, SheetData& own, const CellRect& area, std::size_t first, std::size_t count,
                     unsigned threads);
  // Waits for resolveBeside's cells (a slice's failure, the memory running out, is thrown here).
  void wait();
  // Waits for them and drops any failure (a write that failed itself leaving).
  void abandon() noexcept;
  // Registers f, cell k of the area (one of the cells last resolved), as registerDependencies(f, skip).
  void registerCell(FCell* f, std::size_t k, std::uint64_t skip) const;
  // Gives back the memory of the cells resolved.
  void release();

 private:
  // Sets out cells [first, first + count) in slices; returns how many slices.
  std::size_t plan(const Program& prog, SheetData& own, const CellRect& area, std::size_t first, std::size_t count,
                   unsigned threads);
  void resolveSlice(std::size_t k);  // a failure is kept in failed_[k]: the engine's threads' jobs must not throw
  void throwFailure();
  struct Ref {
    SheetData* t;
    CellRect r;
    std::uint16_t index;  // of the reference in the program, kHull for a range hull
    bool unique;          // as forEachPrecedent tells it (dependencies.cpp)
  };
  struct Slice {
    std::vector<Ref> refs;
    std::vector<std::uint32_t> ends;  // per cell: the end of its references in refs
  };
  std::vector<Slice> slices_;
  std::size_t first_ = 0, perSlice_ = 1, count_ = 0;
  const Program* prog_ = nullptr;
  SheetData* own_ = nullptr;
  CellRect area_{};
  Failures failed_;
  KeptJobs beside_;
};
// The registration of the references to other sheets that waited (parallel writes).
void registerCrossSheet(FCell* f);
void unregisterCrossSheet(const StagedWrites::Unregister& u);
// At the finish of parallel writes: the references to other sheets of the formulas replaced
// leave, then those of the formulas written join (FCell::crossPending), the sheets they read
// side by side on up to `threads` threads, each sheet's changes in the order of the writes.
void settleCrossSheet(const std::vector<SheetData*>& sheets, unsigned threads);
// Puts a formula on the list of dirty formulas (the application's, or the sheet's staged list).
inline void listDirty(AppData& app, SheetData& s, FCell* f) {
  if (app.parallelWrites) s.staged.dirty.push_back(f);
  else app.dirty.push_back(f);
}
// What a column of one program written at once (rows row1..row2 of column `col`) registers
// for the whole column instead of once per formula, bit per reference index:
// - runs: single cells of its own sheet, one RunDep record per referenced column (none for
//   short columns or full columns);
// - ranges: rectangles of its own sheet that are the same in every row (their rows absolute),
//   which take the column's formulas at once. None when another rectangle of the sheet that
//   the program reads moves with the row: it might meet one of them in some row, and a
//   formula is a rectangle's dependent once.
// The formulas are written with skip() (setCellProgram), then registerColumnShares.
struct ColumnShares {
  std::uint64_t runs = 0, ranges = 0;
  std::uint64_t skip() const { return runs | ranges; }
};
ColumnShares columnShares(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog);
// Registers them once every cell of the column holds `prog` (stale run records for the same
// cells are dropped).
void registerColumnShares(SheetData& s, std::int32_t col, std::int32_t row1, std::int32_t row2, const Program* prog,
                          const ColumnShares& shares);
// Calls fn for every formula a RunDep of column c (of sheet t) says reads one of rows row1..row2
// (a formula reading several of them perhaps more than once).
template <class Fn>
inline void forEachRunDependentOf(SheetData& t, const Column& c, std::int32_t row1, std::int32_t row2, Fn&& fn) {
  for (const RunDep& d : c.runs) {
    const std::int32_t lo = std::max(row1, d.refLo), hi = std::min(row2, d.refHi);
    if (lo > hi || std::size_t(d.col) > t.cols.size()) continue;
    const Column& tc = t.cols[d.col - 1];
    std::int32_t a = d.shift ? d.row1 + (lo - d.refLo) : d.row1;
    std::int32_t b = std::min<std::int32_t>(d.shift ? d.row1 + (hi - d.refLo) : d.row2, std::int32_t(tc.fcs.size()));
    for (std::int32_t r = a; r <= b; ++r)
      if (FCell* f = tc.fcs[r - 1]; f && f->prog == d.prog) fn(f);
  }
}
// Calls fn for every formula a RunDep of column c (of sheet t) says reads row `row`.
template <class Fn>
inline void forEachRunDependent(SheetData& t, const Column& c, std::int32_t row, Fn&& fn) {
  forEachRunDependentOf(t, c, row, row, std::forward<Fn>(fn));
}
void unregisterDependencies(FCell* f);
AppData& appOf(const SheetData& s);

}  // namespace peltrix::sheet::detail
