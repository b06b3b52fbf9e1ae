// A sheet of the run's workbook; null when there is no workbook or no such sheet.
#pragma once

#include <string_view>

#include "common/run_state.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

inline sheet::Sheet* runSheet(std::string_view name) {
  RunState& rs = run();
  return rs.ExcelBook ? rs.ExcelBook->sheet(name) : nullptr;
}

}  // namespace peltrix::isotopes
