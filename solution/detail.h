// What the solution steps share: the sheets of a workbook by name and the
// program's title of their messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/talk.h"
#include "frame/formula_text.h"
#include "sheet/workbook.h"

namespace peltrix::solution::detail {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using sheet::Sheet;

// The sheet `name` of a workbook; a ui::StatementFailure naming it when the workbook has none.
Sheet& sheetOf(sheet::Workbook& book, std::string_view name);

inline std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

// The text of a value as the spreadsheet compares it exactly (numbers in
// General form); empty for an empty cell.
std::string exactText(const Variant& v);

}  // namespace peltrix::solution::detail
