// The spreadsheet's number rules, for the engine's operators and for code that
// computes what a formula would give without writing the formula.
#pragma once

#include <cfloat>
#include <cmath>

#include "sheet/value.h"

namespace peltrix::sheet {

// A result number: an overflow is #NUM!, and a result too small for a normal double is 0
// (the spreadsheet has neither infinities nor denormalized numbers).
inline Value numberResult(double d) {
  const double m = std::fabs(d);
  if (m >= DBL_MIN && m <= DBL_MAX) [[likely]]
    return Value(d);
  if (m < DBL_MIN) return Value(0.0);  // zero or denormalized (NaN fails both tests)
  return Value(ErrorCode::Num);
}

// Equal up to the last few bits (relative 2^-48), as the spreadsheet compares
// numbers: 0.1+0.2=0.3 is TRUE.
inline bool approxEqual(double a, double b) {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  constexpr double e48 = 1.0 / (16777216.0 * 16777216.0);
  const double d = std::fabs(a - b);
  if (!std::isfinite(d)) return false;
  return d < std::fabs(a) * e48 && d < std::fabs(b) * e48;
}

inline bool exactInteger(double x) { return std::fabs(x) <= 9007199254740992.0 && x == std::trunc(x); }

// The last addition or subtraction of a formula: a result within conversion error of
// zero is 0 (=0.5-0.4-0.1 is 0; =1*(0.5-0.4-0.1) and =(0.5-0.4-0.1) are not, as the
// adjustment belongs to the formula's final operation only). Integers carry no
// conversion error: their difference is never rounded away (=(1E+15+1)-1E+15 is 1).
inline double settledSum(double a, double b) {
  const double s = a + b;
  // Only a sum far smaller than its terms can be conversion error.
  if (std::fabs(s) < std::fabs(a) * 3.6e-15 && ((a < 0 && b > 0) || (b < 0 && a > 0)) && approxEqual(a, -b) &&
      !(exactInteger(a) && exactInteger(b)))
    return 0.0;
  return s;
}

}  // namespace peltrix::sheet
