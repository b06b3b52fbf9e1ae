// Building the R1C1 texts that the calibration and result steps write: run-state
// numbers are spliced into a fixed text, and one text goes to a whole range;
// a builder's writes as a table applied in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"
#include "common/variant.h"
#include "sheet/workbook.h"

namespace peltrix::frame {

// Replaces each "{}" of the template, in order, by the decimal text of the next
// number (a minus sign when negative, no blanks).
template <typename... Ns>
std::string fx(std::string_view tmpl, Ns... numbers) {
  const long long values[] = {static_cast<long long>(numbers)..., 0};
  std::string out;
  out.reserve(tmpl.size() + 8 * sizeof...(Ns));
  std::size_t next = 0;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && next < sizeof...(Ns)) {
      out += std::to_string(values[next++]);
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

// A sheet's name as a formula names another sheet: in single quotes, a quote
// within it doubled ("'LA25001'!R1C1").
inline std::string quotedSheet(std::string_view name) {
  std::string out = "'";
  for (char c : name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The integer a run-state member holds (empty -> 0).
inline long long num(const Variant& v) { return static_cast<long long>(variantNumber(v)); }

// One formula (or typed text) to the rectangle r1..r2 x c1..c2; nothing when it is empty.
inline void putFormula(sheet::Sheet& s, long long r1, long long c1, long long r2, long long c2,
                       std::string_view text) {
  if (r2 < r1 || c2 < c1) return;
  s.cells(static_cast<std::int32_t>(r1), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(r2),
          static_cast<std::int32_t>(c2))
      .setFormula(text);
}

// One value to the rectangle r1..r2 x c1..c2; nothing when it is empty.
inline void putValue(sheet::Sheet& s, long long r1, long long c1, long long r2, long long c2, const Variant& v) {
  if (r2 < r1 || c2 < c1) return;
  s.cells(static_cast<std::int32_t>(r1), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(r2),
          static_cast<std::int32_t>(c2))
      .setValue(v);
}

// One write of a sheet builder: a formula (or typed text) or a value to the
// rectangle r1..r2 x c1..c2.
struct SheetWrite {
  std::int32_t r1, c1, r2, c2;
  bool isFormula;
  std::string formula;
  Variant value;
};
inline SheetWrite formulaTo(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, std::string text) {
  return {r1, c1, r2, c2, true, std::move(text), Variant()};
}
inline SheetWrite formulaAt(std::int32_t r, std::int32_t c, std::string text) {
  return formulaTo(r, c, r, c, std::move(text));
}
inline SheetWrite valueTo(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2, Variant v) {
  return {r1, c1, r2, c2, false, std::string(), std::move(v)};
}
inline SheetWrite valueAt(std::int32_t r, std::int32_t c, Variant v) { return valueTo(r, c, r, c, std::move(v)); }

// Applies the writes in their order. Each is a statement whose failure is
// ignored: a write that fails is skipped and the next one goes on.
inline void applyWrites(sheet::Sheet& s, std::initializer_list<SheetWrite> writes) {
  for (const SheetWrite& w : writes)
    ignoreFailure([&] {
      if (w.isFormula)
        putFormula(s, w.r1, w.c1, w.r2, w.c2, w.formula);
      else
        putValue(s, w.r1, w.c1, w.r2, w.c2, w.value);
    });
}

}  // namespace peltrix::frame
