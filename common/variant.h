// The variant conventions of the run state: a member or cell value is a
// sheet::Value (empty, number, text, boolean, error) and compares as the
// spreadsheet compares (an empty value equals 0 and "", texts ignore case).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheet/value.h"

namespace peltrix {

using Variant = sheet::Value;

// Number of a variant as code reads it: empty -> 0, a number as is, TRUE -> 1,
// numeric text -> its number; any other text, and errors, -> 0.
double variantNumber(const Variant& v);

// Text of a variant as "&" prints it (numbers in General form, empty -> "").
std::string variantText(const Variant& v);

// The "=" of the formula language: empty equals 0 and "", texts ignore case.
// Values of different kinds (a number and a text) are unequal; errors are unequal to all.
bool variantEquals(const Variant& a, const Variant& b);

// True for an empty variant and for the empty text.
bool variantIsBlank(const Variant& v);

// A cell's number where the cell holds one: none for a blank cell (empty, or
// the empty text), else variantNumber of its value (for a number member where
// "not given" differs from 0).
std::optional<double> numberUnlessEmpty(const Variant& v);

// The cell value of such a number: empty for none.
Variant numberCell(const std::optional<double>& x);

// The cell value of a text: empty for the empty text.
Variant textCell(const std::string& text);

}  // namespace peltrix
