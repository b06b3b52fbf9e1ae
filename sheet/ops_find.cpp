// Find, find-next and replace, with the search settings the application
// remembers from one search to the next.
#include <memory>

#include "sheet/engine.h"
#include "sheet/functions/text_util.h"
#include "sheet/operations.h"
#include "sheet/ops_util.h"

namespace peltrix::sheet {

using namespace opsutil;

namespace {

FindSettings& settingsOf(Application& app) {
  auto& p = app.data().findSettings;
  if (!p) p = std::make_shared<FindSettings>();
  return *static_cast<FindSettings*>(p.get());
}

// Lower-case fold that keeps every character's UTF-8 length, so byte offsets
// found in the folded text hold in the original.
std::string fold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    char32_t c = textutil::nextCodePoint(s, i);
    char32_t f = textutil::foldLower(c);
    if (f == c)
      out.append(s.substr(start, i - start));
    else
      textutil::appendUtf8(out, f);
  }
  return out;
}

class Matcher {
 public:
  Matcher(std::string_view what, LookAt at, bool matchCase)
      : at_(at), matchCase_(matchCase), what_(matchCase ? std::string(what) : fold(what)) {}
  bool matches(std::string_view text) const {
    if (what_.empty()) return false;
    const std::string folded = matchCase_ ? std::string() : fold(text);
    std::string_view t = matchCase_ ? text : std::string_view(folded);
    return at_ == LookAt::Whole ? t == what_ : t.find(what_) != std::string_view::npos;
  }
  // The text with every occurrence replaced (Part) or the replacement when the
  // whole text matches (Whole); nullopt when nothing matches.
  std::optional<std::string> replaced(std::string_view text, std::string_view replacement) const {
    if (what_.empty()) return std::nullopt;
    const std::string folded = matchCase_ ? std::string() : fold(text);
    std::string_view t = matchCase_ ? text : std::string_view(folded);
    if (at_ == LookAt::Whole) {
      if (t != what_) return std::nullopt;
      return std::string(replacement);
    }
    std::size_t pos = t.find(what_);
    if (pos == std::string_view::npos) return std::nullopt;
    std::string out;
    std::size_t from = 0;
    while (pos != std::string_view::npos) {
      out.append(text.substr(from, pos - from));
      out.append(replacement);
      from = pos + what_.size();
      pos = t.find(what_, from);
    }
    out.append(text.substr(from));
    return out;
  }

 private:
  LookAt at_;
  bool matchCase_;
  std::string what_;
};

std::string lookText(Sheet& s, std::int32_t r, std::int32_t c, LookIn in) {
  if (in == LookIn::Formulas) return s.formula(r, c, Notation::A1);
  return s.text(r, c);
}

std::optional<Range> search(const Range& where, const std::optional<Range>& after, const FindSettings& st,
                            SearchDirection dir) {
  Sheet& s = where.sheet();
  const auto& areas = where.areas();
  if (areas.empty() || st.what.empty()) return std::nullopt;
  std::int32_t ar = areas[0].row1, ac = areas[0].col1;
  if (after) {
    const CellRect& a = firstArea(*after);
    ar = a.row1;
    ac = a.col1;
  }
  std::size_t ia = areas.size();
  for (std::size_t k = 0; k < areas.size(); ++k)
    if (contains(areas[k], ar, ac)) {
      ia = k;
      break;
    }
  if (ia == areas.size()) throw SheetError("the cell to search after lies outside the searched range");

  const bool byRows = st.order == SearchOrder::ByRows;
  const bool forward = dir == SearchDirection::Next;
  auto keyOf = [&](const CellRect& a, std::int32_t r, std::int32_t c) -> std::int64_t {
    return byRows ? std::int64_t(r - a.row1) * a.cols() + (c - a.col1) : std::int64_t(c - a.col1) * a.rows() + (r - a.row1);
  };
  const std::int64_t ka = keyOf(areas[ia], ar, ac);
  const CellRect used = s.usedRange();
  const Matcher m(st.what, st.lookAt, st.matchCase);

  // Visits the cells of area k in search order whose key passes `take`.
  auto scan = [&](std::size_t k, auto take) -> std::optional<Range> {
    const CellRect& a = areas[k];
    auto part = intersect(a, used);
    if (!part) return std::nullopt;
    const std::int32_t o1 = byRows ? part->row1 : part->col1, o2 = byRows ? part->row2 : part->col2;
    const std::int32_t i1 = byRows ? part->col1 : part->row1, i2 = byRows ? part->col2 : part->row2;
    for (std::int32_t o = forward ? o1 : o2; forward ? o <= o2 : o >= o1; o += forward ? 1 : -1) {
      for (std::int32_t i = forward ? i1 : i2; forward ? i <= i2 : i >= i1; i += forward ? 1 : -1) {
        const std::int32_t r = byRows ? o : i, c = byRows ? i : o;
        if (!take(keyOf(a, r, c))) continue;
        if (isBlank(s, r, c)) continue;
        if (m.matches(lookText(s, r, c, st.lookIn))) return s.cell(r, c);
      }
    }
    return std::nullopt;
  };
  auto all = [](std::int64_t) { return true; };
  // After the after-cell within its area, then the other areas, then the start of its area.
  if (auto hit = forward ? scan(ia, [&](std::int64_t k) { return k > ka; })
                         : scan(ia, [&](std::int64_t k) { return k < ka; }))
    return hit;
  const std::size_t n = areas.size();
  for (std::size_t step = 1; step < n; ++step) {
    const std::size_t k = forward ? (ia + step) % n : (ia + n - step) % n;
    if (auto hit = scan(k, all)) return hit;
  }
  return forward ? scan(ia, [&](std::int64_t k) { return k <= ka; })
                 : scan(ia, [&](std::int64_t k) { return k >= ka; });
}

Application& appOf(const Range& r) { return r.sheet().workbook().application(); }

}  // namespace

FindSettings lastFindSettings(Application& app) { return settingsOf(app); }

std::optional<Range> find(const Range& where, std::string_view what, const FindOptions& o) {
  FindSettings& st = settingsOf(appOf(where));
  st.what = std::string(what);
  if (o.lookIn) st.lookIn = *o.lookIn;
  if (o.lookAt) st.lookAt = *o.lookAt;
  if (o.order) st.order = *o.order;
  if (o.matchCase) st.matchCase = *o.matchCase;
  return search(where, o.after, st, o.direction);
}

std::optional<Range> findNext(const Range& where, const Range& after) {
  return search(where, after, settingsOf(appOf(where)), SearchDirection::Next);
}

std::optional<Range> findPrevious(const Range& where, const Range& before) {
  return search(where, before, settingsOf(appOf(where)), SearchDirection::Previous);
}

std::int64_t replace(const Range& where, std::string_view what, std::string_view replacement,
                     const ReplaceOptions& o) {
  FindSettings& st = settingsOf(appOf(where));
  if (o.lookAt) st.lookAt = *o.lookAt;
  if (o.order) st.order = *o.order;
  if (o.matchCase) st.matchCase = *o.matchCase;
  Sheet& s = where.sheet();
  const Matcher m(what, st.lookAt, st.matchCase);
  const CellRect used = s.usedRange();
  std::int64_t changed = 0;
  for (const CellRect& area : where.areas()) {
    auto part = intersect(area, used);
    if (!part) continue;
    for (std::int32_t r = part->row1; r <= part->row2; ++r) {
      for (std::int32_t c = part->col1; c <= part->col2; ++c) {
        if (isBlank(s, r, c)) continue;
        const bool formula = s.hasFormula(r, c);
        const std::string text = s.formula(r, c, Notation::A1);
        auto next = m.replaced(text, replacement);
        if (!next || *next == text) continue;
        if (formula) {
          try {
            s.setFormula(r, c, *next, Notation::A1);
          } catch (const FormulaError&) {
            continue;  // the spreadsheet refuses a replacement that breaks a formula
          }
        } else if (!next->empty() && (*next)[0] == '=') {
          s.setValue(r, c, Value(*next));  // data never turns into a formula
        } else {
          s.setFormula(r, c, *next);  // entered as typed: numbers become numbers
        }
        ++changed;
      }
    }
  }
  return changed;
}

}  // namespace peltrix::sheet
