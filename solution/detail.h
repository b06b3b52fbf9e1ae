// What the solution steps share: the sheets of a workbook by name, messages
// with the program's title, and the clean end of a run that cannot go on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.h"
#include "common/services.h"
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

// The program's own title (stops and short notes carry it).
std::string programTitle();

// Shows the message and ends the run cleanly: the spreadsheet instance is quit
// (nothing is saved) and the program ends with a code that is not 0.
[[noreturn]] void stopRun(const std::string& message, const std::string& title, MsgStyle style = MsgStyle::OK);

// The text of a value as the spreadsheet compares it exactly (numbers in
// General form); empty for an empty cell.
std::string exactText(const Variant& v);

}  // namespace peltrix::solution::detail
