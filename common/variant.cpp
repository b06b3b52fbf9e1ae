/*
 * Reads sheet values as numbers, text and equality, and turns optional numbers and texts back into
 * cell values. An error becomes 0 as a number, its error text as text, and is never equal to
 * anything. Blank (empty or "") stands for "not given".
 */
#include "common/variant.h"

namespace peltrix {

double variantNumber(const Variant& v) {
  double d = 0;
  sheet::ErrorCode err{};
  // Errors are handled before conversion, so toNumber never sees one. A conversion that fails also
  // gives 0.
  if (v.isError()) return 0;
  if (!sheet::toNumber(v, d, err)) return 0;
  return d;
}

std::string variantText(const Variant& v) {
  if (v.isError()) return std::string(sheet::errorText(v.error()));
  return sheet::toText(v);
}

bool variantEquals(const Variant& a, const Variant& b) {
  // An error is unequal even to the same error, so comparing a value with itself can be false.
  if (a.isError() || b.isError()) return false;
  return sheet::compareValues(a, b) == 0;
}

bool variantIsBlank(const Variant& v) { return v.isEmpty() || (v.isText() && v.text().empty()); }

std::optional<double> numberUnlessEmpty(const Variant& v) {
  // Only a blank cell gives none. A non-numeric text such as "abc" still passes and gives 0.
  if (variantIsBlank(v)) return std::nullopt;
  return variantNumber(v);
}

Variant numberCell(const std::optional<double>& x) { return x ? Variant(*x) : Variant(); }

Variant textCell(const std::string& text) { return text.empty() ? Variant() : Variant(text); }

}  // namespace peltrix
