// The workbook model: application, workbooks, sheets, ranges and cell writes.
#include "sheet/workbook.h"
#include "sheet/numfmt.h"

#include <algorithm>
#include <optional>

#include "sheet/engine.h"

namespace peltrix::sheet {

using namespace detail;

namespace {

bool nameEq(std::string_view a, std::string_view b) { return textEqualsIgnoreCase(a, b); }

// The key of a name of ASCII characters only: the name in lower case (two such names are equal
// as names exactly when their keys are); false for a name with any other character.
bool asciiNameKey(std::string_view name, std::string& key) {
  key.resize(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) return false;
    key[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return true;
}

// A sheet's name joins (or leaves) its workbook's index of names.
void indexSheetName(BookData& b, Sheet& s, bool add) {
  std::string key;
  if (!asciiNameKey(s.name(), key)) {
    if (add) ++b.otherNames;
    else --b.otherNames;
  } else if (add) {
    b.asciiNames[key] = &s;
  } else {
    b.asciiNames.erase(key);
  }
}

void validateSheetName(const std::string& name) {
  if (name.empty()) throw SheetError("a sheet name cannot be empty");
  std::size_t chars = 0;
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) ++chars;
  if (chars > 31) throw SheetError("sheet name longer than 31 characters: " + name);
  if (name.find_first_of(":\\/?*[]") != std::string::npos)
    throw SheetError("sheet name contains one of : \\ / ? * [ ]: " + name);
  if (name.front() == '\'' || name.back() == '\'') throw SheetError("sheet name begins or ends with ': " + name);
}

template <class Fn>
void forEachFormula(AppData& app, Fn&& fn) {
  for (auto& b : app.books)
    for (auto& s : b->data().sheets)
      for (FCell& f : s->data().fpool)
        if (f.prog) fn(&f);
}

void clearInterns(AppData& app) {
  for (auto& b : app.books) b->data().intern.clear();
}

Workbook* ownerOf(AppData& app, const BookData* bd) {
  for (auto& b : app.books)
    if (&b->data() == bd) return b.get();
  return nullptr;
}

// Binds references written before their sheet existed. Dependencies are rebuilt
// once for all formulas, which is rare (a sheet added after formulas named it).
// `onlyName`: a sheet of that name was added, so only slots naming it can bind
// (empty: every slot is looked up again, as after a rename of a workbook or sheet).
void bindPending(AppData& app, std::string_view onlyName = {}) {
  std::vector<std::pair<SheetSlot*, Sheet*>> binds;
  for (auto& p : app.pending) {
    if (p->sheet || p->dead) continue;
    if (!onlyName.empty() && !nameEq(p->name, onlyName)) continue;
    Workbook* wb = p->ownerBook ? ownerOf(app, p->ownerBook) : app.self->workbook(p->bookName);
    if (!wb) continue;
    if (Sheet* sh = wb->sheet(p->name)) binds.emplace_back(p.get(), sh);
  }
  if (binds.empty()) return;
  beforeStructureChange(app);  // formulas naming the sheet change their values
  // Only formulas naming one of the slots change; their other references are
  // re-registered with them.
  std::vector<FCell*> hit;
  forEachFormula(app, [&](FCell* f) {
    if (!f->prog->crossSheet) return;
    for (const RefSpec& r : f->prog->refs)
      for (auto& [slot, sh] : binds)
        if (r.slot.get() == slot) {
          hit.push_back(f);
          return;
        }
  });
  for (FCell* f : hit) unregisterDependencies(f);
  for (auto& [slot, sh] : binds) slot->sheet = sh;
  for (FCell* f : hit) {
    registerDependencies(f);
    if (f->state != FCell::Dirty) {
      f->state = FCell::Dirty;
      app.dirty.push_back(f);
    }
  }
  for (FCell* f : hit) markDependentsDirty(*f->sheet, f->row, f->col);
}

std::shared_ptr<SheetSlot> resolveSlot(AppData& app, BookData& own, std::string_view book, std::string_view sheet) {
  Workbook* wb = book.empty() ? own.self : app.self->workbook(book);
  if (wb) {
    if (Sheet* sh = wb->sheet(sheet)) return sh->data().slot;
  }
  for (auto& p : app.pending) {
    if (p->sheet || p->dead || !nameEq(p->name, sheet)) continue;
    if (book.empty() ? p->ownerBook == &own : (!p->ownerBook && nameEq(p->bookName, book))) return p;
  }
  auto p = std::make_shared<SheetSlot>();
  p->ownerBook = book.empty() ? &own : nullptr;
  p->bookName = std::string(book);
  p->name = std::string(sheet);
  app.pending.push_back(p);
  return p;
}

// A sheet disappears: what refers to it recalculates (to #REF!), its own formulas
// leave the dependency structures of other sheets.
void detachSheet(AppData& app, Sheet& s) {
  SheetData& d = s.data();
  for (std::size_t i = 0; i < d.edges.size(); ++i)
    if (const Edge& e = d.edges[i]; e.f && e.f->sheet != &d) {
      FCell* f = e.f;
      if (f->state == FCell::Clean) {
        f->state = FCell::Dirty;
        app.dirty.push_back(f);
        markDependentsDirty(*f->sheet, f->row, f->col);
      }
    }
  for (auto& [r, rn] : d.rangeNodes)
    for (FCell* f : rn->deps)
      if (f->sheet != &d && f->state == FCell::Clean) {
        f->state = FCell::Dirty;
        app.dirty.push_back(f);
        markDependentsDirty(*f->sheet, f->row, f->col);
      }
  for (FCell& f : d.fpool)
    if (f.prog) unregisterDependencies(&f);
  d.slot->dead = true;
  d.slot->sheet = nullptr;
  for (auto& p : app.pending)
    if (p->sheet == &s) {
      p->sheet = nullptr;
      p->dead = true;
    }
  app.dirty.eraseIf([&](FCell* f) { return f->sheet == &d; });
  clearInterns(app);
}

// Writes formulas in manual mode: each is calculated as entered (see AppData::enteredCount).
// `write` sets the cells; `each` visits them afterwards.
template <class Write, class Each>
void enterFormulas(AppData& app, Write&& write, Each&& each) {
  flushPendingMarks(app);  // what was dirty before the writes is known
  std::size_t mark = app.dirty.size();
  std::vector<FCell*> wasDirty;  // already listed before `mark`: listed again
  write(wasDirty);
  for (FCell* f : wasDirty)
    if (f->prog && f->state == FCell::Dirty) app.dirty.push_back(f);
  if (app.enteredCount == 0) app.enteredFrom = mark;
  each([&](FCell* f) {
    if (!f || f->entered) return;
    f->entered = true;
    ++app.enteredCount;
  });
}

Value typedEntry(std::string_view text) {
  if (text.empty()) return Value();
  if (text[0] == '\'') return Value(text.substr(1));
  double d;
  if (parseNumber(text, d)) return Value(d);
  if (nameEq(text, "TRUE")) return Value(true);
  if (nameEq(text, "FALSE")) return Value(false);
  ErrorCode e;
  if (parseErrorText(text, e)) return Value(e);
  return Value(text);
}

std::string constantText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty: return "";
    case Value::Type::Number: return formatGeneralNumber(v.number());
    case Value::Type::Text: return std::string(v.text());
    case Value::Type::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case Value::Type::Error: return std::string(errorText(v.error()));
  }
  return "";
}

void checkCell(std::int32_t row, std::int32_t col) {
  if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
    throw SheetError("cell R" + std::to_string(row) + "C" + std::to_string(col) + " is outside the sheet");
}

}  // namespace

// --- engine operations -------------------------------------------------------

namespace detail {

const Value& SheetData::emptyValue() {
  static const Value empty;
  return empty;
}

AppData& appOf(const SheetData& s) { return s.book->application().data(); }

void refuseWhileParallel(const AppData& app, const char* what) {
  if (app.parallelWrites)
    throw SheetError(std::string(what) + " must wait until the sheets written in parallel are finished");
}

namespace {

// Sets or replaces the formula of a cell; `registerRefs(f)` registers the new formula's references.
// `state`: Dirty (listed, to be calculated), or Clean for a formula read from a file with the
// value it holds (keepSavedValues).
template <class Register>
void placeProgram(SheetData& s, std::int32_t row, std::int32_t col, const Program* prog, Register&& registerRefs,
                  bool markDependents, FCell::State state = FCell::Dirty) {
  AppData& app = appOf(s);
  flushPendingMarks(app);  // the marks go by the dependencies as they were
  beforeCellChange(app, s, row, col);
  FCell* f = s.formulaAt(row, col);
  Column& c = s.ensure(row, col, prog != nullptr);
  if (f) unregisterDependencies(f);
  if (!prog) {
    if (f) {
      f->prog = nullptr;
      f->state = FCell::Free;
      s.ffree.push_back(f);
      c.fcs[row - 1] = nullptr;
      --c.formulaCount;
    }
  } else {
    if (!f) {
      if (!s.ffree.empty()) {
        f = s.ffree.back();
        s.ffree.pop_back();
      } else {
        f = &s.fpool.emplace_back();
        f->sheet = &s;  // for good: a cell of the pool stays the sheet's (read by other sheets' writers)
      }
      f->row = row;
      f->col = col;
      f->state = FCell::Free;
      c.fcs[row - 1] = f;
      ++c.formulaCount;
    }
    f->prog = prog;
    registerRefs(f);
    if (state == FCell::Clean) {
      f->state = FCell::Clean;
    } else if (f->state != FCell::Dirty) {
      f->state = FCell::Dirty;
      listDirty(app, s, f);
    }
  }
  if (markDependents) markDependentsDirty(s, row, col);
}

}  // namespace

void setCellProgram(SheetData& s, std::int32_t row, std::int32_t col, const Program* prog, std::uint64_t skip,
                    bool markDependents) {
  placeProgram(s, row, col, prog, [skip](FCell* f) { registerDependencies(f, skip); }, markDependents);
}

void setCellProgram(SheetData& s, std::int32_t row, std::int32_t col, const Program* prog, const ResolvedAhead& ahead,
                    std::size_t k, std::uint64_t skip, bool markDependents) {
  placeProgram(s, row, col, prog, [&ahead, k, skip](FCell* f) { ahead.registerCell(f, k, skip); }, markDependents);
}

void setCellValue(SheetData& s, std::int32_t row, std::int32_t col, Value v) {
  if (v.isEmpty() && !s.formulaAt(row, col)) {
    if (s.get(row, col).isEmpty()) return;
  }
  beforeCellChange(appOf(s), s, row, col);
  if (s.formulaAt(row, col)) setCellProgram(s, row, col, nullptr);
  Column& c = s.ensure(row, col, false);
  c.vals[row - 1] = cellNumber(std::move(v));
  markChangeDirty(s, row, col);
}

bool adoptColumnValues(SheetData& s, std::int32_t col, std::vector<Value>& values) {
  if (col < 1 || col > kMaxCols || values.empty() || values.size() > std::size_t(kMaxRows)) return false;
  if (!s.wideRanges.empty()) return false;
  if (std::size_t(col) <= s.cols.size()) {
    const Column& c = s.cols[col - 1];
    if (!c.vals.empty() || !c.fcs.empty() || !c.deps.empty() || !c.ranges.empty() || !c.runs.empty()) return false;
  }
  if (std::size_t(col) > s.cols.size()) s.cols.resize(col);
  s.cols[col - 1].vals = std::move(values);
  values.clear();
  s.maxRow = std::max(s.maxRow, std::int32_t(s.cols[col - 1].vals.size()));
  return true;
}

void loadFormulaBlock(SheetData& s, const CellRect& r, const Program* prog,
                      const std::function<bool(std::int32_t row, std::int32_t col, Value& value)>* saved) {
  // What reads a column of the block is marked once for its rows, after they are written
  // (nothing reads or calculates meanwhile), not once per cell.
  for (std::int32_t c = r.col1; c <= r.col2; ++c) {
    s.reserveRows(r.row2, c, true);
    const ColumnShares shares = columnShares(s, c, r.row1, r.row2, prog);
    if (!saved) {
      for (std::int32_t row = r.row1; row <= r.row2; ++row) setCellProgram(s, row, c, prog, shares.skip(), false);
      registerColumnShares(s, c, r.row1, r.row2, prog, shares);
      markRowsDependentsDirty(s, r.row1, r.row2, c);
      continue;
    }
    Value v;
    for (std::int32_t row = r.row1; row <= r.row2; ++row) {
      // A volatile formula is calculated as the file opens, whatever it holds.
      const bool held = (*saved)(row, c, v) && !prog->isVolatile;
      placeProgram(s, row, c, prog, [skip = shares.skip()](FCell* f) { registerDependencies(f, skip); }, false,
                   held ? FCell::Clean : FCell::Dirty);
      if (held) s.cols[c - 1].vals[row - 1] = cellNumber(std::move(v));
    }
    registerColumnShares(s, c, r.row1, r.row2, prog, shares);
  }
}

void keepSavedValues(AppData& app) {
  flushPendingMarks(app);
  std::vector<FCell*> unsaved;
  for (std::size_t i = 0; i < app.dirty.size(); ++i)
    if (FCell* f = app.dirty[i]; f->prog && f->state == FCell::Dirty) unsaved.push_back(f);
  std::vector<SheetData*> sheets;
  for (auto& b : app.books)
    for (auto& sh : b->data().sheets) sheets.push_back(&sh->data());
  // A rectangle counts as calculated (its mark clear) unless it holds a formula still dirty;
  // one that does keeps its mark, and every formula reading it is dirty (the marks' rule).
  std::vector<FCell*> reached;
  for (SheetData* t : sheets)
    for (auto& [rect, rn] : t->rangeNodes) {
      if (!rn->dirty) continue;
      bool holdsDirty = false;
      if (!unsaved.empty()) {
        const std::int32_t lastCol = std::min<std::int32_t>(rect.col2, std::int32_t(t->cols.size()));
        for (std::int32_t c = rect.col1; c <= lastCol && !holdsDirty; ++c) {
          const Column& column = t->cols[c - 1];
          if (column.formulaCount == 0) continue;
          const std::int32_t lastRow = std::min<std::int32_t>(rect.row2, std::int32_t(column.fcs.size()));
          for (std::int32_t row = rect.row1; row <= lastRow && !holdsDirty; ++row)
            holdsDirty = column.fcs[row - 1] && column.fcs[row - 1]->state == FCell::Dirty;
        }
      }
      if (!holdsDirty) {
        rn->dirty = false;
        continue;
      }
      for (FCell* f : rn->deps)
        if (f->state == FCell::Clean) reached.push_back(f);
    }
  // The formulas without a value, and those reading a rectangle that holds one: what reads
  // them is marked.
  for (FCell* f : reached)
    if (f->state == FCell::Clean) {
      f->state = FCell::Dirty;
      app.dirty.push_back(f);
      unsaved.push_back(f);
    }
  for (FCell* f : unsaved) markDependentsDirty(*f->sheet, f->row, f->col);
}

bool valuesCurrent(Workbook& wb) {
  AppData& app = wb.application().data();
  if (app.parallelWrites || !app.pendingMarks.empty() || app.enteredCount) return false;
  const BookData* book = &wb.data();
  for (std::size_t i = 0; i < app.dirty.size(); ++i)
    if (const FCell* f = app.dirty[i]; f->prog && f->state == FCell::Dirty && &f->sheet->book->data() == book)
      return false;
  return true;
}

namespace {

// The program of formula text `body` (without its "="), read outside the formula cache's lock:
// the sheets it names are looked up directly (they do not change while formulas are written);
// only a slot for a sheet not open yet is made under the lock.
std::unique_ptr<Program> readFormula(SheetData& s, std::string_view body, Notation n, std::int32_t row,
                                     std::int32_t col) {
  BookData& b = s.book->data();
  AppData& app = appOf(s);
  SlotResolver resolver = [&](std::string_view book, std::string_view sheet) {
    if (Workbook* wb = book.empty() ? b.self : app.self->workbook(book))
      if (Sheet* sh = wb->sheet(sheet)) return sh->data().slot;
    std::lock_guard<std::shared_mutex> lock(app.compileMutex);
    return resolveSlot(app, b, book, sheet);
  };
  return parseFormula(body, n == Notation::A1, row, col, resolver);
}

}  // namespace

const Program* compileFor(SheetData& s, std::string_view text, Notation n, std::int32_t row, std::int32_t col) {
  BookData& b = s.book->data();
  AppData& app = appOf(s);
  std::string_view body = text;
  if (!body.empty() && body[0] == '=') body.remove_prefix(1);
  std::string converted;
  if (n == Notation::A1 && a1ToR1C1(body, row, col, converted)) {
    body = converted;
    n = Notation::R1C1;
  }
  // Most texts were compiled before (the same formulas on every analysis sheet, written
  // side by side): those are looked up by the writers together. A new text is read outside
  // the lock; only its entry is made under it.
  if (n == Notation::R1C1) {
    std::shared_lock<std::shared_mutex> reading(app.compileMutex);
    auto it = b.intern.find(body);
    if (it != b.intern.end()) return it->second;
  }
  auto prog = readFormula(s, body, n, row, col);
  std::string key = n == Notation::R1C1 ? std::string(body) : printFormula(*prog, false, row, col, s.book).substr(1);
  std::lock_guard<std::shared_mutex> lock(app.compileMutex);
  // (Another writer may have compiled the same text meanwhile: its program is the one kept.)
  if (auto it = b.intern.find(key); it != b.intern.end()) return it->second;
  const Program* p = prog.get();
  b.programs.push_back(std::move(prog));
  b.intern.emplace(std::move(key), p);
  return p;
}

void compileAhead(SheetData& s, std::span<const std::string> texts) {
  BookData& b = s.book->data();
  AppData& app = appOf(s);
  // The texts not compiled yet, looked up together; each read outside the lock; their
  // entries made under one taking of it (a lock taken for each new text, by several
  // threads reading texts side by side, kept them waiting on each other).
  std::vector<std::string_view> fresh;
  {
    std::shared_lock<std::shared_mutex> reading(app.compileMutex);
    for (const std::string& t : texts) {
      if (t.size() < 2 || t[0] != '=') continue;
      std::string_view body = std::string_view(t).substr(1);
      if (!b.intern.contains(body)) fresh.push_back(body);
    }
  }
  std::vector<std::unique_ptr<Program>> programs;
  programs.reserve(fresh.size());
  for (std::string_view body : fresh) programs.push_back(readFormula(s, body, Notation::R1C1, 1, 1));
  std::lock_guard<std::shared_mutex> lock(app.compileMutex);
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    auto [it, added] = b.intern.try_emplace(std::string(fresh[k]), programs[k].get());
    if (added) b.programs.push_back(std::move(programs[k]));
  }
}

}  // namespace detail

// --- Application -------------------------------------------------------------

Application::Application() : d_(std::make_unique<AppData>()) { d_->self = this; }

Application::~Application() {
  d_->tearingDown = true;
  d_->dirty.clear();
  d_->pendingMarks.clear();
  d_->books.clear();
}

Workbook& Application::addWorkbook(std::string name) {
  refuseWhileParallel(*d_, "adding a workbook");
  if (name.empty()) {
    do {
      name = "Book" + std::to_string(d_->nextBookNumber++);
    } while (workbook(name));
  } else if (workbook(name)) {
    throw SheetError("a workbook named " + name + " is already open");
  }
  d_->books.emplace_back(new Workbook(*this, std::move(name)));
  Workbook& wb = *d_->books.back();
  bindPending(*d_);
  return wb;
}

Workbook* Application::workbook(std::string_view name) {
  for (auto& b : d_->books)
    if (nameEq(b->name(), name)) return b.get();
  return nullptr;
}

std::size_t Application::workbookCount() const { return d_->books.size(); }
Workbook& Application::workbookAt(std::size_t i) { return *d_->books.at(i); }

void Application::closeWorkbook(Workbook& wb) {
  beforeStructureChange(*d_);
  BookData& bd = wb.data();
  for (auto& s : bd.sheets) detachSheet(*d_, *s);
  std::erase_if(d_->pending, [&](const std::shared_ptr<SheetSlot>& p) {
    if (p->ownerBook == &bd) {
      p->dead = true;
      return true;
    }
    return false;
  });
  std::erase_if(d_->books, [&](const std::unique_ptr<Workbook>& b) { return b.get() == &wb; });
}

namespace {

// Threads for work over many sheets: one per core (at most 8), or 1 for a little work.
unsigned sideBySideThreads(std::size_t cells, std::size_t sheets) {
  if (cells < 100000 || sheets < 2) return 1;
  return loopThreads(sheets);
}

}  // namespace

CalcMode Application::calculation() const { return d_->mode; }
void Application::setCalculation(CalcMode m) {
  refuseWhileParallel(*d_, "changing the calculation mode");
  d_->mode = m;
  if (m == CalcMode::Automatic) calculateDirty(*d_);
}
void Application::calculate() {
  refuseWhileParallel(*d_, "calculating");
  calculateDirty(*d_);
}
void Application::setCalculationThreads(int n) { d_->threads = std::max(0, n); }
void Application::calculateFull() {
  refuseWhileParallel(*d_, "calculating");
  flushPendingMarks(*d_);
  // Every formula dirty and listed, sheet by sheet in the workbooks' order; the sheets side
  // by side when there are many formulas (counted first, then listed in place).
  std::vector<SheetData*> sheets;
  std::size_t cells = 0;
  for (auto& b : d_->books)
    for (auto& s : b->data().sheets) {
      sheets.push_back(&s->data());
      cells += s->data().fpool.size();
    }
  const unsigned threads = sideBySideThreads(cells, sheets.size());
  std::vector<std::size_t> fresh(sheets.size(), 0);
  sheetsSideBySide(sheets.size(), threads, [&](std::size_t k) {
    for (FCell& f : sheets[k]->fpool) fresh[k] += f.prog && f.state != FCell::Dirty;
  });
  std::vector<std::size_t> at(sheets.size());
  for (std::size_t k = 0; k < sheets.size(); ++k) at[k] = d_->dirty.grow(fresh[k]);
  sheetsSideBySide(sheets.size(), threads, [&](std::size_t k) {
    SheetData& sd = *sheets[k];
    for (auto& [r, rn] : sd.rangeNodes) rn->dirty = true;
    std::size_t i = at[k];
    for (FCell& f : sd.fpool)
      if (f.prog && f.state != FCell::Dirty) {
        f.state = FCell::Dirty;
        d_->dirty[i++] = &f;
      }
  });
  calculateDirty(*d_);
}

// --- ParallelWrites ----------------------------------------------------------

ParallelWrites::ParallelWrites(Application& app) : app_(&app) {
  AppData& d = app.data();
  if (d.parallelWrites) throw SheetError("sheets are already being written in parallel");
  // No entry calculation may be owed: writers cannot settle them (they reach other sheets).
  flushPendingMarks(d);
  if (d.enteredCount) flushEntered(d);
  d.parallelWrites = true;
}

ParallelWrites::~ParallelWrites() {
  if (app_) finish();
}

void ParallelWrites::finish() {
  if (!app_) return;
  AppData& app = app_->data();
  app_ = nullptr;
  app.parallelWrites = false;
  std::vector<SheetData*> sheets;
  for (auto& b : app.books)
    for (auto& sh : b->data().sheets)
      if (!sh->data().staged.empty()) sheets.push_back(&sh->data());
  // References to other sheets: first those of the formulas replaced, then those written.
  settleCrossSheet(sheets, calculationThreads(app));
  // Each sheet on its own (side by side when there are many formulas): its dirty formulas that
  // still are (a mark on each, for the entries below), and those written in manual mode, which
  // owe their entry calculation; those not among its dirty ones were listed before the writes
  // and are listed again, since the owed ones are listed from `mark` on.
  const std::size_t mark = app.dirty.size();
  const std::uint32_t stamp = freshStamp(app);
  std::vector<std::vector<FCell*>> listedBefore(sheets.size());
  std::vector<std::size_t> owed(sheets.size(), 0);
  auto settleSheet = [&](std::size_t k) {
    StagedWrites& st = sheets[k]->staged;
    st.dirty.eraseIf([&](FCell* f) {
      if (!f->prog || f->state != FCell::Dirty) return true;
      f->stamp = stamp;
      return false;
    });
    for (FCell* f : st.entered) {
      if (!f || !f->prog || f->state != FCell::Dirty || f->entered) continue;
      f->entered = true;
      ++owed[k];
      if (f->stamp != stamp) listedBefore[k].push_back(f);
    }
  };
  std::size_t stagedCount = 0;
  for (SheetData* s : sheets) stagedCount += s->staged.dirty.size() + s->staged.entered.size();
  const unsigned threads = sideBySideThreads(stagedCount, sheets.size());
  sheetsSideBySide(sheets.size(), threads, settleSheet);
  // The dirty formulas join the application's list, sheet by sheet in the workbooks' order.
  joinStagedDirty(app, sheets, threads);
  // What the writes reached on other sheets, and what depends on that.
  markForeignReached(app, sheets);
  // Manual mode: the formulas written owe their entry calculation, run before any read.
  std::size_t owedNow = 0;
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    owedNow += owed[k];
    for (FCell* f : listedBefore[k]) app.dirty.push_back(f);
  }
  if (owedNow) {
    if (app.enteredCount == 0) app.enteredFrom = mark;
    app.enteredCount += owedNow;
  }
  for (SheetData* s : sheets) s->staged = StagedWrites();
}

// --- Workbook ----------------------------------------------------------------

Workbook::Workbook(Application& app, std::string name) : d_(std::make_unique<BookData>()) {
  d_->app = &app;
  d_->self = this;
  d_->name = std::move(name);
}
Workbook::~Workbook() = default;

const std::string& Workbook::name() const { return d_->name; }
void Workbook::setName(std::string name) {
  if (name.empty()) throw SheetError("a workbook name cannot be empty");
  Workbook* other = d_->app->workbook(name);
  if (other && other != this) throw SheetError("a workbook named " + name + " is already open");
  beforeStructureChange(d_->app->data());
  d_->name = std::move(name);
  clearInterns(d_->app->data());
  bindPending(d_->app->data());
}
Application& Workbook::application() { return *d_->app; }

DateSystem Workbook::dateSystem() const { return d_->dates; }
void Workbook::setDateSystem(DateSystem system) { d_->dates = system; }

Sheet& Workbook::addSheet(std::string name, int position) {
  refuseWhileParallel(d_->app->data(), "adding a sheet");
  validateSheetName(name);
  if (sheet(name)) throw SheetError("a sheet named " + name + " already exists");
  std::unique_ptr<Sheet> s(new Sheet(*this, std::move(name)));
  Sheet& ref = *s;
  if (position < 0 || position >= int(d_->sheets.size())) d_->sheets.push_back(std::move(s));
  else d_->sheets.insert(d_->sheets.begin() + position, std::move(s));
  indexSheetName(*d_, ref, true);
  bindPending(d_->app->data(), ref.name());
  return ref;
}

Sheet* Workbook::sheet(std::string_view name) {
  std::string key;
  if (asciiNameKey(name, key)) {
    if (auto it = d_->asciiNames.find(key); it != d_->asciiNames.end()) return it->second;
    if (d_->otherNames == 0) return nullptr;
  }
  for (auto& s : d_->sheets)
    if (nameEq(s->name(), name)) return s.get();
  return nullptr;
}
int Workbook::sheetCount() const { return int(d_->sheets.size()); }
Sheet& Workbook::sheetAt(int index0) { return *d_->sheets.at(std::size_t(index0)); }
int Workbook::sheetIndex(const Sheet& s) const {
  for (std::size_t i = 0; i < d_->sheets.size(); ++i)
    if (d_->sheets[i].get() == &s) return int(i);
  return -1;
}
void Workbook::moveSheet(Sheet& s, int position) {
  int i = sheetIndex(s);
  if (i < 0) throw SheetError("the sheet is not part of this workbook");
  beforeStructureChange(d_->app->data());
  auto p = std::move(d_->sheets[i]);
  d_->sheets.erase(d_->sheets.begin() + i);
  position = std::clamp(position, 0, int(d_->sheets.size()));
  d_->sheets.insert(d_->sheets.begin() + position, std::move(p));
}
void Workbook::removeSheet(Sheet& s) {
  int i = sheetIndex(s);
  if (i < 0) throw SheetError("the sheet is not part of this workbook");
  beforeStructureChange(d_->app->data());
  detachSheet(d_->app->data(), s);
  indexSheetName(*d_, s, false);
  d_->sheets.erase(d_->sheets.begin() + i);
}

std::vector<UnreadableFormula> Workbook::unreadableFormulas() {
  std::vector<UnreadableFormula> out;
  for (auto& sh : d_->sheets) {
    std::vector<UnreadableFormula> mine;
    for (FCell& f : sh->data().fpool)
      if (f.prog && f.prog->kept) {
        const KeptText& k = *f.prog->kept;
        std::string problem = k.problem;
        if (k.notAdjusted)
          problem += "; rows or columns were inserted or deleted since, and its references were not adjusted";
        mine.push_back(UnreadableFormula{sh->name(), f.row, f.col, columnLetters(f.col) + std::to_string(f.row),
                                         sh->formula(f.row, f.col, Notation::A1), std::move(problem), k.readable,
                                         k.notAdjusted});
      }
    std::sort(mine.begin(), mine.end(),
              [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    out.insert(out.end(), mine.begin(), mine.end());
  }
  return out;
}

// --- Sheet -------------------------------------------------------------------

Sheet::Sheet(Workbook& wb, std::string name) : d_(std::make_unique<SheetData>()) {
  d_->self = this;
  d_->book = &wb;
  d_->name = std::move(name);
  d_->slot = std::make_shared<SheetSlot>();
  d_->slot->sheet = this;
}
Sheet::~Sheet() = default;

const std::string& Sheet::name() const { return d_->name; }
void Sheet::rename(std::string name) {
  validateSheetName(name);
  Sheet* other = d_->book->sheet(name);
  if (other && other != this) throw SheetError("a sheet named " + name + " already exists");
  AppData& app = d_->book->application().data();
  beforeStructureChange(app);
  BookData& book = d_->book->data();
  indexSheetName(book, *this, false);
  d_->name = std::move(name);
  indexSheetName(book, *this, true);
  clearInterns(app);
  bindPending(app);
}
Workbook& Sheet::workbook() { return *d_->book; }
const Workbook& Sheet::workbook() const { return *d_->book; }
Visibility Sheet::visibility() const { return d_->visibility; }
void Sheet::setVisibility(Visibility v) { d_->visibility = v; }
const std::string& Sheet::scrollArea() const { return d_->scrollArea; }
void Sheet::setScrollArea(std::string a1) { d_->scrollArea = std::move(a1); }
SheetDecor& Sheet::decor() { return d_->decor; }
const SheetDecor& Sheet::decor() const { return d_->decor; }

Value Sheet::value(std::int32_t row, std::int32_t col) {
  // Calculating changes only formulas: a constant is read as it stands, and reads of
  // constants between writes leave the dirty formulas for one calculation later.
  if (d_->formulaAt(row, col)) ensureCalculated(appOf(*d_));
  return d_->get(row, col);
}

const Value& Sheet::storedValue(std::int32_t row, std::int32_t col) const { return d_->get(row, col); }

void Sheet::setValue(std::int32_t row, std::int32_t col, Value v) {
  checkCell(row, col);
  setCellValue(*d_, row, col, std::move(v));
}

namespace {

// Writes a compiled formula into one cell (calculated as entered in manual mode).
void enterProgram(SheetData& d, std::int32_t row, std::int32_t col, const Program* p) {
  AppData& app = appOf(d);
  if (app.mode != CalcMode::Manual) {
    setCellProgram(d, row, col, p);
    return;
  }
  if (app.parallelWrites) {  // its entry calculation runs after the finish
    setCellProgram(d, row, col, p);
    d.staged.entered.push_back(d.formulaAt(row, col));
    return;
  }
  enterFormulas(
      app,
      [&](std::vector<FCell*>& wasDirty) {
        FCell* old = d.formulaAt(row, col);
        if (old && old->state == FCell::Dirty) wasDirty.push_back(old);
        setCellProgram(d, row, col, p);
      },
      [&](auto&& enter) { enter(d.formulaAt(row, col)); });
}

}  // namespace

void Sheet::setFormula(std::int32_t row, std::int32_t col, std::string_view text, Notation n) {
  checkCell(row, col);
  if (text.size() > 1 && text[0] == '=') {
    enterProgram(*d_, row, col, compileFor(*d_, text, n, row, col));
    return;
  }
  setCellValue(*d_, row, col, typedEntry(text));
}

void Sheet::prepareFormulas(std::span<const std::string> texts) { compileAhead(*d_, texts); }

void Sheet::keepUnreadableFormula(std::int32_t row, std::int32_t col, std::string_view text, Notation n,
                                  std::string problem, const Value& cached, bool readable) {
  checkCell(row, col);
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  auto kept = std::make_shared<KeptText>();
  std::string r1c1;
  if (n == Notation::R1C1) {
    kept->text = std::string(text);
  } else if (a1ToR1C1(text, row, col, r1c1)) {
    kept->text = std::move(r1c1);
  } else {
    kept->text = std::string(text);
    kept->a1 = true;
    kept->row = row;
    kept->col = col;
  }
  kept->problem = std::move(problem);
  kept->readable = readable;
  auto prog = std::make_unique<Program>();
  Node err{Node::Error};
  err.a = std::uint32_t(ErrorCode::Name);
  prog->nodes.push_back(std::move(err));
  if (cached.isEmpty()) {
    prog->code.push_back(Instr{Op::Err, false, 0, std::uint32_t(ErrorCode::Name)});
  } else {
    prog->strs.push_back(cached);  // the value the file holds, pushed as a constant
    prog->code.push_back(Instr{Op::Str, false, 0, 0});
  }
  prog->maxStack = 2;
  prog->kept = std::move(kept);
  const Program* p = prog.get();
  {
    std::lock_guard<std::shared_mutex> lock(appOf(*d_).compileMutex);
    d_->book->data().programs.push_back(std::move(prog));
  }
  enterProgram(*d_, row, col, p);
}

bool Sheet::hasUnreadableFormula(std::int32_t row, std::int32_t col) const {
  FCell* f = d_->formulaAt(row, col);
  return f && f->prog->kept;
}

std::string Sheet::formula(std::int32_t row, std::int32_t col, Notation n) const {
  if (FCell* f = d_->formulaAt(row, col)) return printFormula(*f->prog, n == Notation::A1, row, col, d_->book);
  return constantText(d_->get(row, col));
}

bool Sheet::hasFormula(std::int32_t row, std::int32_t col) const { return d_->formulaAt(row, col) != nullptr; }

// The displayed text: the value rendered through the cell's number format.
std::string Sheet::text(std::int32_t row, std::int32_t col) {
  const Value v = value(row, col);
  if (v.isEmpty()) return {};  // under any format: its cell's format not looked up
  return formatValue(v, d_->decor.numberFormat(row, col), d_->book->dateSystem());
}

void Sheet::clearContents(const CellRect& r) {
  std::int32_t c2 = std::min<std::int32_t>(r.col2, std::int32_t(d_->cols.size()));
  for (std::int32_t c = std::max(1, r.col1); c <= c2; ++c) {
    std::int32_t r2 = std::min<std::int32_t>(r.row2, d_->usedRowsOfColumn(c));
    for (std::int32_t rr = std::max(1, r.row1); rr <= r2; ++rr) {
      if (d_->formulaAt(rr, c) || !d_->get(rr, c).isEmpty()) setCellValue(*d_, rr, c, Value());
    }
  }
}

CellRect Sheet::usedRange() const { return usedRange(CellRect{1, 1, kMaxRows, kMaxCols}); }

CellRect Sheet::usedRange(const CellRect& within) const {
  CellRect u{1, 1, 0, 0};
  bool any = false;
  // Per column only its first and last cell that holds something: from each end inwards.
  const std::int32_t lastCol = std::min(within.col2, std::int32_t(d_->cols.size()));
  for (std::int32_t c = std::max(1, within.col1); c <= lastCol; ++c) {
    const Column& col = d_->cols[c - 1];
    const auto holds = [&col](std::int32_t r) {
      return !col.vals[r - 1].isEmpty() || (std::size_t(r) <= col.fcs.size() && col.fcs[r - 1]);
    };
    const std::int32_t n = std::min(within.row2, std::int32_t(col.vals.size()));
    std::int32_t first = std::max(1, within.row1);
    while (first <= n && !holds(first)) ++first;
    if (first > n) continue;
    std::int32_t last = n;
    while (!holds(last)) --last;
    if (!any) {
      u = CellRect{first, c, last, c};
      any = true;
    } else {
      u.row1 = std::min(u.row1, first);
      u.row2 = std::max(u.row2, last);
      u.col2 = c;
    }
  }
  return u;
}

Range Sheet::range(std::string_view address) {
  std::vector<CellRect> areas;
  std::size_t start = 0;
  while (start <= address.size()) {
    std::size_t comma = address.find(',', start);
    std::string_view part = address.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    CellRect r;
    if (!parseAddress(part, r.row1, r.col1, r.row2, r.col2))
      throw SheetError("invalid address \"" + std::string(address) + "\"");
    areas.push_back(r);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return Range(*this, std::move(areas));
}

Range Sheet::cells(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2) {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  checkCell(r1, c1);
  checkCell(r2, c2);
  return Range(*this, {CellRect{r1, c1, r2, c2}});
}
Range Sheet::cell(std::int32_t row, std::int32_t col) { return cells(row, col, row, col); }

// --- Range -------------------------------------------------------------------

Range::Range(Sheet& s, std::vector<CellRect> areas) : sheet_(&s), areas_(std::move(areas)) {
  if (areas_.empty()) throw SheetError("a range needs at least one area");
}

std::int64_t Range::count() const {
  std::int64_t n = 0;
  for (const auto& a : areas_) n += std::int64_t(a.rows()) * a.cols();
  return n;
}

std::string columnLetters(std::int32_t col) {
  std::string out;
  while (col > 0) {
    int m = (col - 1) % 26;
    out.insert(out.begin(), char('A' + m));
    col = (col - 1) / 26;
  }
  return out;
}

std::string Range::address(Notation n) const {
  std::string out;
  for (const auto& a : areas_) {
    if (!out.empty()) out += ',';
    bool wholeCols = a.row1 == 1 && a.row2 == kMaxRows, wholeRows = a.col1 == 1 && a.col2 == kMaxCols;
    if (n == Notation::A1) {
      if (wholeCols) {
        out += "$" + columnLetters(a.col1) + ":$" + columnLetters(a.col2);
      } else if (wholeRows) {
        out += "$" + std::to_string(a.row1) + ":$" + std::to_string(a.row2);
      } else {
        out += "$" + columnLetters(a.col1) + "$" + std::to_string(a.row1);
        if (a.rows() > 1 || a.cols() > 1) out += ":$" + columnLetters(a.col2) + "$" + std::to_string(a.row2);
      }
    } else {
      if (wholeCols) {
        out += "C" + std::to_string(a.col1);
        if (a.cols() > 1) out += ":C" + std::to_string(a.col2);
      } else if (wholeRows) {
        out += "R" + std::to_string(a.row1);
        if (a.rows() > 1) out += ":R" + std::to_string(a.row2);
      } else {
        out += "R" + std::to_string(a.row1) + "C" + std::to_string(a.col1);
        if (a.rows() > 1 || a.cols() > 1) out += ":R" + std::to_string(a.row2) + "C" + std::to_string(a.col2);
      }
    }
  }
  return out;
}

Value Range::value() { return sheet_->value(areas_[0].row1, areas_[0].col1); }
std::string Range::text() { return sheet_->text(areas_[0].row1, areas_[0].col1); }
std::string Range::formula(Notation n) { return sheet_->formula(areas_[0].row1, areas_[0].col1, n); }

std::vector<std::vector<Value>> Range::values() {
  SheetData& d = sheet_->data();
  ensureCalculated(appOf(d));
  const CellRect& a = areas_[0];
  std::int32_t rows = std::min<std::int32_t>(a.rows(), std::max(0, d.maxRow - a.row1 + 1));
  if (a.row2 < kMaxRows) rows = a.rows();
  std::vector<std::vector<Value>> out(std::size_t(std::max(rows, 0)));
  for (std::int32_t r = 0; r < rows; ++r) {
    out[r].reserve(a.cols());
    for (std::int32_t c = 0; c < a.cols(); ++c) out[r].push_back(d.get(a.row1 + r, a.col1 + c));
  }
  return out;
}

void Range::setValue(const Value& v) {
  SheetData& d = sheet_->data();
  if (!v.isEmpty())
    for (const auto& a : areas_)
      for (std::int32_t c = a.col1; c <= a.col2; ++c) d.reserveRows(a.row2, c, false);
  for (const auto& a : areas_)
    for (std::int32_t c = a.col1; c <= a.col2; ++c)
      for (std::int32_t r = a.row1; r <= a.row2; ++r) setCellValue(d, r, c, v);
}

void Range::setValues(const std::vector<std::vector<Value>>& block) {
  SheetData& d = sheet_->data();
  const CellRect& a = areas_[0];
  if (!block.empty()) {
    std::size_t width = 0;
    for (const auto& row : block) width = std::max(width, row.size());
    std::int32_t lastRow = std::min<std::int64_t>(std::int64_t(a.row1) + block.size() - 1, kMaxRows);
    std::int32_t lastCol = std::min<std::int64_t>(std::int64_t(a.col1) + std::int64_t(width) - 1, kMaxCols);
    for (std::int32_t c = a.col1; c <= lastCol; ++c) d.reserveRows(lastRow, c, false);
  }
  for (std::size_t r = 0; r < block.size(); ++r)
    for (std::size_t c = 0; c < block[r].size(); ++c) {
      std::int32_t rr = a.row1 + std::int32_t(r), cc = a.col1 + std::int32_t(c);
      if (rr > kMaxRows || cc > kMaxCols) continue;
      setCellValue(d, rr, cc, block[r][c]);
    }
}

namespace {

// Areas of at least this many cells have their references resolved ahead on several threads,
// this many cells at a time (32 bytes a reference: a chunk of formulas of ten references each
// holds 1.3 MB).
constexpr std::size_t kResolveAheadMin = 2048;
constexpr std::size_t kResolveAheadChunk = 4096;

// The references of a large area's cells, taken in order, resolved a chunk at a time: the
// first chunk on the engine's threads and this one, each next on the engine's threads alone
// while this thread registers the cells of the chunk before.
class AheadByChunks {
 public:
  AheadByChunks(const Program& p, SheetData& d, const CellRect& area, unsigned threads)
      : p_(p), d_(d), area_(area), cells_(std::size_t(area.rows()) * std::size_t(area.cols())), threads_(threads) {}
  AheadByChunks(const AheadByChunks&) = delete;
  AheadByChunks& operator=(const AheadByChunks&) = delete;
  ~AheadByChunks() {
    for (int i = 0; i < 2; ++i) {
      buffer(i).abandon();  // nothing out but after a failure of the write
      buffer(i).release();
    }
  }
  // The resolved references of cell k; called for k = 0, 1, … in turn.
  const ResolvedAhead& cell(std::size_t k) {
    if (k == resolvedTo_) advance(k);
    return buffer(current_);
  }

 private:
  static ResolvedAhead& buffer(int i) {
    static thread_local ResolvedAhead buffers[2];
    return buffers[i];
  }
  void advance(std::size_t k) {
    const std::size_t chunk = std::min(kResolveAheadChunk, cells_ - k);
    if (k == 0) {
      buffer(current_).resolve(p_, d_, area_, 0, chunk, threads_);
    } else {
      current_ ^= 1;
      buffer(current_).wait();
    }
    resolvedTo_ = k + chunk;
    if (resolvedTo_ < cells_)
      buffer(current_ ^ 1).resolveBeside(p_, d_, area_, resolvedTo_, std::min(kResolveAheadChunk, cells_ - resolvedTo_),
                                         threads_ - 1);
  }
  const Program& p_;
  SheetData& d_;
  const CellRect area_;
  const std::size_t cells_;
  const unsigned threads_;
  std::size_t resolvedTo_ = 0;
  int current_ = 0;
};

}  // namespace

void Range::setFormula(std::string_view text, Notation n) {
  SheetData& d = sheet_->data();
  if (!(text.size() > 1 && text[0] == '=')) {
    setValue(typedEntry(text));
    return;
  }
  const Program* p = compileFor(d, text, n, areas_[0].row1, areas_[0].col1);
  AppData& app = appOf(d);
  // Storage sized once per column for the whole range.
  for (const auto& a : areas_)
    for (std::int32_t c = a.col1; c <= a.col2; ++c) d.reserveRows(a.row2, c, true);
  // Each column of an area is written whole, then the references its formulas share by
  // column go in once for the column (registerColumnShares). Until then nothing could reach
  // through them: the written cells are dirty and owe no entry calculation yet.
  // In automatic mode (nothing calculated as it is entered) what reads the column is marked
  // once for its rows, after they are written, instead of once per cell.
  // A large area written by the program's thread has its references resolved ahead on the
  // engine's threads, a chunk of cells at a time, the next chunk while the cells of one are
  // registered (the writers of parallel writes resolve their own: the engine's threads may
  // be theirs).
  const unsigned threads = app.parallelWrites ? 1 : calculationThreads(app);
  auto writeColumns = [&](std::vector<FCell*>* wasDirty, bool markByColumn) {
    for (const auto& a : areas_) {
      const std::size_t cells = std::size_t(a.rows()) * std::size_t(a.cols());
      std::optional<AheadByChunks> ahead;
      if (threads >= 2 && cells >= kResolveAheadMin && !(p->refs.empty() && p->hulls.empty()))
        ahead.emplace(*p, d, a, threads);
      std::size_t k = 0;
      for (std::int32_t c = a.col1; c <= a.col2; ++c) {
        const ColumnShares shares = columnShares(d, c, a.row1, a.row2, p);
        for (std::int32_t r = a.row1; r <= a.row2; ++r, ++k) {
          if (wasDirty) {
            FCell* old = d.formulaAt(r, c);
            if (old && old->state == FCell::Dirty) wasDirty->push_back(old);
          }
          if (ahead)
            setCellProgram(d, r, c, p, ahead->cell(k), k, shares.skip(), !markByColumn);
          else
            setCellProgram(d, r, c, p, shares.skip(), !markByColumn);
        }
        registerColumnShares(d, c, a.row1, a.row2, p, shares);
        if (markByColumn) markRowsDependentsDirty(d, a.row1, a.row2, c);
      }
    }
  };
  if (app.mode != CalcMode::Manual) {
    writeColumns(nullptr, app.enteredCount == 0);
    return;
  }
  if (app.parallelWrites) {  // their entry calculations run after the finish
    writeColumns(nullptr, false);
    for (const auto& a : areas_)
      for (std::int32_t c = a.col1; c <= a.col2; ++c)
        for (std::int32_t r = a.row1; r <= a.row2; ++r) d.staged.entered.push_back(d.formulaAt(r, c));
    return;
  }
  enterFormulas(
      app, [&](std::vector<FCell*>& wasDirty) { writeColumns(&wasDirty, false); },
      [&](auto&& enter) {
        for (const auto& a : areas_)
          for (std::int32_t c = a.col1; c <= a.col2; ++c)
            for (std::int32_t r = a.row1; r <= a.row2; ++r) enter(d.formulaAt(r, c));
      });
}

void Range::clearContents() {
  for (const auto& a : areas_) sheet_->clearContents(a);
}

}  // namespace peltrix::sheet
