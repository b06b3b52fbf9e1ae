// Building the R1C1 texts that the steps write: the addresses a formula names
// (one typed builder, r1c1() below, from whose parts every address outside
// frame/ and sheet/ is made, and the A1 texts of conditional formats and scroll
// areas made of the same parts), formulas made of a fixed text and the
// addresses and numbers put into it (fx), one text to a whole range, and a
// builder's writes as a table applied in order.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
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

// A row at an offset from the formula's own, in its own column ("R[-3]C"), and
// a column at an offset in its own row ("RC[2]").
inline std::string rowOffsetR1C1(std::int32_t offset) { return r1c1(rowOffset(offset), kOwnCol); }
inline std::string colOffsetR1C1(std::int32_t offset) { return r1c1(kOwnRow, colOffset(offset)); }

// ---- A1 addresses ---------------------------------------------------------------
// Two texts of a sheet stand in A1 notation: the formula of a conditional format
// and the scroll area. A conditional format's formula is written for the first
// cell of the range it formats and moves from cell to cell with it, as an R1C1
// formula moves with its own cell; its addresses are made of the same typed
// parts, taken from that first cell: a place (atRow, atCol) is anchored ("$BA",
// "$3"), an offset from the first cell (rowOffset, colOffset) and the first
// cell's own row or column (kOwnRow, kOwnCol) are relative ("E205", "E5").
namespace detail {
inline std::string a1Column(std::int32_t firstCol, ColPart col) {
  if (col.kind == AxisKind::At) return "$" + sheet::columnLetters(col.n);
  return sheet::columnLetters(col.kind == AxisKind::Offset ? firstCol + col.n : firstCol);
}
inline std::string a1Row(std::int32_t firstRow, RowPart row) {
  if (row.kind == AxisKind::At) return "$" + std::to_string(row.n);
  return std::to_string(row.kind == AxisKind::Offset ? firstRow + row.n : firstRow);
}
}  // namespace detail

// A cell as the formula of a conditional format on `formatted` names it:
// a1Ref(E5:T40, kOwnRow, kOwnCol) "E5", a1Ref(A1:AA33, kOwnRow, atCol(53)) "$BA1",
// a1Ref(E5:T40, rowOffset(200), kOwnCol) "E205".
inline std::string a1Ref(const sheet::CellRect& formatted, RowPart row, ColPart col) {
  return detail::a1Column(formatted.col1, col) + detail::a1Row(formatted.row1, row);
}

// A block of cells as a scroll area names it: "A1:Z14", "A3:A15".
inline std::string a1Area(const sheet::CellRect& area) {
  return sheet::columnLetters(area.col1) + std::to_string(area.row1) + ":" + sheet::columnLetters(area.col2) +
         std::to_string(area.row2);
}

// ---- Formulas from a template ----------------------------------------------------
// fx("=IF({}=\"\",0,{}/{})", a, b, n): the template with each "{}" replaced,
// in order, by the next piece: a text (an address the builder above made, a
// sheet's name, a part of a formula) or a whole number (a count, a position in
// a list), whose decimal text it puts in (a minus sign when negative).
//
// An address is always one piece: a "{}" that is a part of an address ("R{}C",
// "RC{}", "R[-{}]C", "R12C[{}]", "{}C4") is refused when the template is
// compiled, so that no bare number stands for a row or a column and the one
// cannot take the other's place; so is a template whose "{}" are not one to a
// piece. The template is a literal: a text put together at run time is a piece.

// Why a template cannot be filled with a number of pieces.
enum class TemplateFault : std::uint8_t {
  None,
  PlaceholderInAddress,  // a "{}" touches a row or column letter of an address
  PiecesMiscounted,      // the "{}" and the pieces differ in number
};

namespace detail {
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isWordChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Whether the text before a "{}" ends within an address: at its row or column
// letter, or at the bracket of an offset ("R", "RC", "R12C", "R[", "C[-").
// "QC" or "ERR" is a word and "C-" a subtraction, neither an address.
constexpr bool endsInAddress(std::string_view before) {
  if (before.ends_with("[-"))
    before.remove_suffix(2);
  else if (before.ends_with('['))
    before.remove_suffix(1);
  if (before.empty()) return false;
  const char letter = before.back();
  const char prior = before.size() > 1 ? before[before.size() - 2] : ' ';
  if (letter == 'R') return !isWordChar(prior);
  if (letter == 'C') return prior == 'R' || !isLetter(prior);
  return false;
}

// Whether the text after a "{}" goes on with an address's column ("C", "C4",
// "C[-1]"; not "Counts").
constexpr bool goesOnInAddress(std::string_view after) {
  return after.starts_with(']') || (after.starts_with('C') && (after.size() == 1 || !isLetter(after[1])));
}

template <typename T>
concept Character = std::same_as<T, char> || std::same_as<T, signed char> || std::same_as<T, unsigned char> ||
                    std::same_as<T, wchar_t> || std::same_as<T, char8_t> || std::same_as<T, char16_t> ||
                    std::same_as<T, char32_t>;

// Not constexpr: a template refused while it is compiled ends in a call of
// one of these, which the compiler's error names.
inline void a_formula_template_puts_a_number_or_text_into_an_address() {}
inline void a_formula_template_has_not_one_placeholder_to_a_piece() {}
}  // namespace detail

constexpr TemplateFault templateFault(std::string_view text, std::size_t pieces) {
  std::size_t placeholders = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) {
    if (detail::endsInAddress(text.substr(0, at)) || detail::goesOnInAddress(text.substr(at + 2)))
      return TemplateFault::PlaceholderInAddress;
    ++placeholders;
  }
  return placeholders == pieces ? TemplateFault::None : TemplateFault::PiecesMiscounted;
}

// What fx puts in for a "{}": a text, or a whole number that is neither a
// truth value nor a character.
template <typename T>
concept FormulaPiece = std::convertible_to<const T&, std::string_view> ||
                       (std::integral<T> && !std::same_as<T, bool> && !detail::Character<T>);

// The template of fx, checked while it is compiled against the pieces given beside it.
template <FormulaPiece... Pieces>
class FormulaTemplate {
 public:
  template <typename Text>
    requires std::convertible_to<const Text&, std::string_view>
  consteval FormulaTemplate(const Text& text) : text_(text) {  // NOLINT(implicit)
    switch (templateFault(text_, sizeof...(Pieces))) {
      case TemplateFault::None:
        break;
      case TemplateFault::PlaceholderInAddress:
        detail::a_formula_template_puts_a_number_or_text_into_an_address();
        break;
      case TemplateFault::PiecesMiscounted:
        detail::a_formula_template_has_not_one_placeholder_to_a_piece();
        break;
    }
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

namespace detail {
template <FormulaPiece T>
std::string pieceText(const T& piece) {
  if constexpr (std::integral<T>)
    return std::to_string(piece);
  else
    return std::string(std::string_view(piece));
}
}  // namespace detail

template <FormulaPiece... Pieces>
std::string fx(FormulaTemplate<std::type_identity_t<Pieces>...> tmpl, const Pieces&... pieces) {
  const std::string texts[] = {detail::pieceText(pieces)..., std::string()};
  const std::string_view text = tmpl.text();
  std::string out;
  std::size_t from = 0, next = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", from)) {
    out.append(text.substr(from, at - from)).append(texts[next++]);
    from = at + 2;
  }
  return out.append(text.substr(from));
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
