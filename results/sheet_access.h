// What the result steps write with: the formula texts and range writes of the
// calibration steps, and numbers as cell indices.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/formula_text.h"
#include "sheet/workbook.h"

namespace peltrix::results {

using frame::applyWrites;
using frame::formulaAt;
using frame::formulaTo;
using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using frame::valueAt;
using frame::valueTo;
using sheet::Sheet;

// A run-state number as a row or column index.
inline std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

}  // namespace peltrix::results
