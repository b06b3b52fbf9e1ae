// Building the R1C1 texts that the steps write: the addresses a formula names
// (one typed builder, r1c1() below, from whose parts every address outside
// frame/ and sheet/ is made), run-state numbers spliced into a fixed text,
// one text to a whole range, and a builder's writes as a table applied in
// order.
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

// ---- R1C1 addresses ----------------------------------------------------------
// A row or a column of an address: a place on the sheet (R12, C4), an offset
// from the formula's own cell (R[-1], C[2]; an offset of 0 is the formula's
// own) or the formula's own row or column (R, C). Rows and columns are of
// types of their own, so that the one cannot stand for the other. A place
// comes from a map of frame/ or from the run's geometry; scripts/check_cells.py
// refuses an address whose row or column stands in the text as digits, or
// that is spliced together from pieces of text.
enum class AxisKind : std::uint8_t { Own, At, Offset };
struct RowPart {
  AxisKind kind;
  std::int32_t n;
};
struct ColPart {
  AxisKind kind;
  std::int32_t n;
};
constexpr RowPart atRow(std::int32_t row) { return {AxisKind::At, row}; }
constexpr RowPart rowOffset(std::int32_t offset) { return {AxisKind::Offset, offset}; }
inline constexpr RowPart kOwnRow{AxisKind::Own, 0};
constexpr ColPart atCol(std::int32_t col) { return {AxisKind::At, col}; }
constexpr ColPart colOffset(std::int32_t offset) { return {AxisKind::Offset, offset}; }
inline constexpr ColPart kOwnCol{AxisKind::Own, 0};

namespace detail {
inline void appendAxis(std::string& out, char letter, AxisKind kind, std::int32_t n) {
  out += letter;
  if (kind == AxisKind::At) {
    out += std::to_string(n);
  } else if (kind == AxisKind::Offset && n != 0) {
    out += '[';
    out += std::to_string(n);
    out += ']';
  }
}
}  // namespace detail

// One cell: "R12C4", "RC4" (column D of the formula's row), "R12C" (row 12 of
// the formula's column), "R[-1]C", "R12C[-2]".
inline std::string r1c1(RowPart row, ColPart col) {
  std::string out;
  detail::appendAxis(out, 'R', row.kind, row.n);
  detail::appendAxis(out, 'C', col.kind, col.n);
  return out;
}
// A block from one corner to the other: "R12C4:R20C4", "RC5:RC20".
inline std::string r1c1(RowPart row1, ColPart col1, RowPart row2, ColPart col2) {
  return r1c1(row1, col1) + ":" + r1c1(row2, col2);
}

// The common shapes. A cell by its place ("R1C2"), a row in the formula's own
// column ("R29C"), a column in the formula's own row ("RC4"); a block of cells
// ("R52C4:R92C4"), of rows in the formula's own column ("R52C:R92C"), of
// columns in the formula's own row ("RC5:RC20").
inline std::string cellR1C1(std::int32_t row, std::int32_t col) { return r1c1(atRow(row), atCol(col)); }
inline std::string rowR1C1(std::int32_t row) { return r1c1(atRow(row), kOwnCol); }
inline std::string colR1C1(std::int32_t col) { return r1c1(kOwnRow, atCol(col)); }
inline std::string areaR1C1(std::int32_t row1, std::int32_t col1, std::int32_t row2, std::int32_t col2) {
  return r1c1(atRow(row1), atCol(col1), atRow(row2), atCol(col2));
}
inline std::string rowsR1C1(std::int32_t row1, std::int32_t row2) {
  return r1c1(atRow(row1), kOwnCol, atRow(row2), kOwnCol);
}
inline std::string colsR1C1(std::int32_t col1, std::int32_t col2) {
  return r1c1(kOwnRow, atCol(col1), kOwnRow, atCol(col2));
}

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
