// Inserting and deleting rows and columns: cells move, and every reference of
// every open workbook that points into the sheet follows them the way the
// spreadsheet adjusts references (ranges grow and shrink, references into
// deleted cells become #REF!).
#include <algorithm>
#include <cctype>

#include "sheet/engine.h"

namespace peltrix::sheet {

using namespace detail;

namespace {

// One structural change along one axis of one sheet.
struct Shift {
  SheetData* sheet;
  bool rows;            // rows (true) or columns
  std::int32_t first;   // first inserted / deleted index
  std::int32_t count;
  bool insert;
  std::int32_t last() const { return first + count - 1; }
  // Where a cell of the sheet at index i goes; false when it is deleted.
  bool move(std::int32_t i, std::int32_t& out) const {
    if (insert) {
      out = i >= first ? i + count : i;
      return out <= (rows ? kMaxRows : kMaxCols);
    }
    if (i < first) out = i;
    else if (i > last()) out = i - count;
    else return false;
    return true;
  }
};

bool refersTo(const Program& p, const SheetData* s) {
  for (const RefSpec& r : p.refs)
    if (r.slot && !r.slot->dead && r.slot->sheet && &r.slot->sheet->data() == s) return true;
  return false;
}

// Adjusts one axis (a1 / a2 with their absolute flags) of a reference.
// Returns false when the reference loses all its cells.
bool adjustAxis(std::int32_t& v1, bool abs1, std::int32_t& v2, bool abs2, std::int32_t oldPos, std::int32_t newPos,
                bool targetsShiftedSheet, const Shift* sh, bool single) {
  std::int32_t t1 = abs1 ? v1 : oldPos + v1;
  std::int32_t t2 = abs2 ? v2 : oldPos + v2;
  if (targetsShiftedSheet && sh) {
    if (single) {
      std::int32_t n;
      if (!sh->move(t1, n)) return false;
      t1 = t2 = n;
    } else {
      bool swapped = t1 > t2;
      std::int32_t lo = std::min(t1, t2), hi = std::max(t1, t2);
      if (sh->insert) {
        std::int32_t n;
        if (!sh->move(lo, n)) return false;
        lo = n;
        if (!sh->move(hi, n)) n = (sh->rows ? kMaxRows : kMaxCols);
        hi = n;
      } else {
        if (lo >= sh->first && hi <= sh->last()) return false;
        lo = lo < sh->first ? lo : (lo <= sh->last() ? sh->first : lo - sh->count);
        hi = hi < sh->first ? hi : (hi <= sh->last() ? sh->first - 1 : hi - sh->count);
      }
      t1 = swapped ? hi : lo;
      t2 = swapped ? lo : hi;
    }
  }
  v1 = abs1 ? t1 : t1 - newPos;
  v2 = abs2 ? t2 : t2 - newPos;
  return true;
}

// The program of a formula that moved from (orow, ocol) to (nrow, ncol) while
// the shift happened. Null when nothing changes.
std::unique_ptr<Program> adjustProgram(const Program& p, const SheetData* own, std::int32_t orow, std::int32_t ocol,
                                       std::int32_t nrow, std::int32_t ncol, const Shift& sh) {
  std::vector<RefSpec> refs = p.refs;
  bool changed = false;
  for (RefSpec& r : refs) {
    if (r.refError) continue;
    const SheetData* target = own;
    if (r.slot) target = (r.slot->dead || !r.slot->sheet) ? nullptr : &r.slot->sheet->data();
    if (!target) continue;
    bool onSheet = target == sh.sheet;
    RefSpec before = r;
    bool single = r.kind == RefSpec::Cell;
    bool ok = true;
    if (r.kind != RefSpec::Cols)
      ok = adjustAxis(r.r1, r.flags & RefSpec::R1Abs, r.r2, r.flags & RefSpec::R2Abs, orow, nrow, onSheet,
                      sh.rows ? &sh : nullptr, single);
    if (ok && r.kind != RefSpec::Rows)
      ok = adjustAxis(r.c1, r.flags & RefSpec::C1Abs, r.c2, r.flags & RefSpec::C2Abs, ocol, ncol, onSheet,
                      sh.rows ? nullptr : &sh, single);
    if (!ok) {
      r = before;
      r.refError = true;
    }
    if (r.refError != before.refError || r.r1 != before.r1 || r.r2 != before.r2 || r.c1 != before.c1 ||
        r.c2 != before.c2)
      changed = true;
  }
  if (!changed) return nullptr;
  auto np = std::make_unique<Program>(p);
  np->refs = std::move(refs);
  markRepeatedRefs(*np);
  return np;
}

// Formula text the engine could not read has no references it knows to adjust: the
// cell keeps its text as it stands and is marked as not adjusted (listed so by
// Workbook::unreadableFormulas), rather than guessing at the text.
// R1C1 text (whose relative references would follow the cell as it moves, as in a
// copy, and could even leave the sheet) is fixed as the A1 text it showed where it stood.
const Program* markedNotAdjusted(FCell& f) {
  const Program& p = *f.prog;
  if (p.kept->notAdjusted && p.kept->a1) return &p;
  auto np = std::make_unique<Program>(p);
  auto k = std::make_shared<KeptText>(*p.kept);
  k->notAdjusted = true;
  std::string a1;
  if (!k->a1 && r1c1ToA1(k->text, f.row, f.col, a1)) {
    k->text = std::move(a1);
    k->a1 = true;
    k->row = f.row;
    k->col = f.col;
  }
  np->kept = std::move(k);
  const Program* out = np.get();
  f.sheet->book->data().programs.push_back(std::move(np));
  return out;
}

// Whether kept formula text names the sheet in front of a "!" (S!A1, 'Ana 01'!A1,
// [Book]S!A1, '[Book]O''Neil'!A1), outside text in double quotes; case-insensitive,
// as sheet names are.
bool mayName(std::string_view t, std::string_view sheet) {
  auto lower = [](std::string_view v) {
    std::string out(v);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string want = lower(sheet);
  auto same = [&](std::string n) {
    const std::size_t close = n.rfind(']');
    if (close != std::string::npos) n.erase(0, close + 1);
    return lower(n) == want;
  };
  auto nameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; };
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"' || c == '\'') {  // text, or a quoted sheet name ('' and "" stand for one quote)
      std::string inner;
      std::size_t k = i + 1;
      for (; k < t.size(); ++k) {
        if (t[k] == c) {
          if (k + 1 < t.size() && t[k + 1] == c) {
            inner += c;
            ++k;
            continue;
          }
          break;
        }
        inner += t[k];
      }
      if (c == '\'' && k + 1 < t.size() && t[k + 1] == '!' && same(inner)) return true;
      i = k + 1;
    } else if (nameChar(static_cast<unsigned char>(c)) || c == '[') {
      std::size_t k = i;
      while (k < t.size() && (nameChar(static_cast<unsigned char>(t[k])) || t[k] == '[' || t[k] == ']')) ++k;
      if (k < t.size() && t[k] == '!' && same(std::string(t.substr(i, k - i)))) return true;
      i = k;
    } else {
      ++i;
    }
  }
  return false;
}

// A formula's new position and program, computed before anything moves.
struct FormulaPlan {
  FCell* f;
  std::int32_t row, col;
  bool removed;
  const Program* prog;
};

std::vector<FormulaPlan> planFormulas(const Shift& sh, const std::vector<FCell*>& affected) {
  SheetData& X = *sh.sheet;
  std::vector<FormulaPlan> plans;
  plans.reserve(affected.size());
  for (FCell* f : affected) {
    FormulaPlan pl{f, f->row, f->col, false, f->prog};
    if (f->sheet == &X) {
      std::int32_t& axis = sh.rows ? pl.row : pl.col;
      std::int32_t n;
      if (!sh.move(axis, n)) pl.removed = true;
      else axis = n;
    }
    if (!pl.removed && f->prog->kept) {
      pl.prog = markedNotAdjusted(*f);
    } else if (!pl.removed) {
      if (auto np = adjustProgram(*f->prog, f->sheet, f->row, f->col, pl.row, pl.col, sh)) {
        BookData& bd = f->sheet->book->data();
        std::string key = printFormula(*np, false, pl.row, pl.col, f->sheet->book).substr(1);
        auto it = bd.intern.find(key);
        if (it != bd.intern.end()) {
          pl.prog = it->second;
        } else {
          pl.prog = np.get();
          bd.intern.emplace(std::move(key), np.get());
          bd.programs.push_back(std::move(np));
        }
      }
    }
    plans.push_back(pl);
  }
  return plans;
}

// The cells of the sheet moved: rows within each column, or whole columns.
void moveCells(const Shift& sh) {
  SheetData& X = *sh.sheet;
  if (sh.rows) {
    for (Column& c : X.cols) {
      std::size_t n = c.vals.size();
      if (n < std::size_t(sh.first)) continue;
      std::size_t at = std::size_t(sh.first - 1);
      if (sh.insert) {
        c.vals.insert(c.vals.begin() + at, std::size_t(sh.count), Value());
        // The formula slots reach the column's last formula at least, perhaps not its last value.
        if (c.fcs.size() > at) c.fcs.insert(c.fcs.begin() + at, std::size_t(sh.count), nullptr);
        if (c.vals.size() > std::size_t(kMaxRows)) c.vals.resize(kMaxRows);
        if (c.fcs.size() > std::size_t(kMaxRows)) c.fcs.resize(kMaxRows);
      } else {
        std::size_t end = std::min(n, at + std::size_t(sh.count));
        c.vals.erase(c.vals.begin() + at, c.vals.begin() + end);
        if (c.fcs.size() > at) c.fcs.erase(c.fcs.begin() + at, c.fcs.begin() + std::min(end, c.fcs.size()));
      }
    }
    X.maxRow = 0;
    for (const Column& c : X.cols) X.maxRow = std::max(X.maxRow, std::int32_t(c.vals.size()));
  } else {
    std::size_t at = std::size_t(sh.first - 1);
    if (X.cols.size() > at) {
      if (sh.insert) {
        X.cols.insert(X.cols.begin() + at, std::size_t(sh.count), Column());
        if (X.cols.size() > std::size_t(kMaxCols)) X.cols.resize(kMaxCols);
      } else {
        std::size_t end = std::min(X.cols.size(), at + std::size_t(sh.count));
        X.cols.erase(X.cols.begin() + at, X.cols.begin() + end);
      }
    }
  }
}

// Formulas take their new places and programs (those moved off the sheet are freed),
// registered again and calculated anew with what reads them.
void placeFormulas(AppData& app, SheetData& X, const std::vector<FormulaPlan>& plans) {
  for (const FormulaPlan& pl : plans) {
    FCell* f = pl.f;
    if (pl.removed || (f->sheet == &X && (pl.row > kMaxRows || pl.col > kMaxCols))) {
      f->prog = nullptr;
      f->state = FCell::Free;
      X.ffree.push_back(f);
      continue;
    }
    f->row = pl.row;
    f->col = pl.col;
    f->prog = pl.prog;
  }
  for (Column& c : X.cols) {
    c.formulaCount = 0;
    for (FCell* f : c.fcs) c.formulaCount += f != nullptr;
  }
  for (const FormulaPlan& pl : plans) {
    FCell* f = pl.f;
    if (!f->prog) continue;
    registerDependencies(f);
    if (f->state != FCell::Dirty) {
      f->state = FCell::Dirty;
      app.dirty.push_back(f);
    }
  }
  for (const FormulaPlan& pl : plans)
    if (pl.f->prog) markDependentsDirty(*pl.f->sheet, pl.f->row, pl.f->col);
  // Values that moved are read through references that were all re-registered above;
  // constants that other formulas read through the moved cells are covered the same way.
}

void shiftSheet(const Shift& sh) {
  SheetData& X = *sh.sheet;
  AppData& app = appOf(X);
  beforeStructureChange(app);

  // Every formula whose references or position the change can touch.
  std::vector<FCell*> affected;
  for (auto& b : app.books)
    for (auto& s : b->data().sheets)
      for (FCell& f : s->data().fpool)
        if (f.prog && (f.sheet == &X || (f.prog->crossSheet && refersTo(*f.prog, &X)))) affected.push_back(&f);
  for (FCell* f : affected) unregisterDependencies(f);
  for (auto& b : app.books)
    for (auto& s : b->data().sheets)
      for (FCell& f : s->data().fpool)
        if (f.prog && f.prog->kept && f.sheet != &X && mayName(f.prog->kept->text, X.name))
          f.prog = markedNotAdjusted(f);

  const std::vector<FormulaPlan> plans = planFormulas(sh, affected);

  // Nothing of the sheet is registered any more: its dependency structures start afresh.
  X.edges.clear();
  X.edgeFree = 0;
  X.rangeNodes.clear();
  X.wideRanges.clear();
  for (Column& c : X.cols) {
    c.deps.clear();
    c.ranges.clear();
    c.runs.clear();
  }

  moveCells(sh);
  placeFormulas(app, X, plans);
}

void checkSpan(std::int32_t first, std::int32_t count, std::int32_t max) {
  if (first < 1 || count < 1 || first > max || count > max - first + 1)
    throw SheetError("rows or columns outside the sheet");
}

}  // namespace

void Sheet::insertRows(std::int32_t row, std::int32_t count) {
  checkSpan(row, count, kMaxRows);
  shiftSheet(Shift{d_.get(), true, row, count, true});
  d_->decor.shiftRows(row, count);
}
void Sheet::deleteRows(std::int32_t row, std::int32_t count) {
  checkSpan(row, count, kMaxRows);
  shiftSheet(Shift{d_.get(), true, row, count, false});
  d_->decor.shiftRows(row, -count);
}
void Sheet::insertColumns(std::int32_t col, std::int32_t count) {
  checkSpan(col, count, kMaxCols);
  shiftSheet(Shift{d_.get(), false, col, count, true});
  d_->decor.shiftColumns(col, count);
}
void Sheet::deleteColumns(std::int32_t col, std::int32_t count) {
  checkSpan(col, count, kMaxCols);
  shiftSheet(Shift{d_.get(), false, col, count, false});
  d_->decor.shiftColumns(col, -count);
}

}  // namespace peltrix::sheet
