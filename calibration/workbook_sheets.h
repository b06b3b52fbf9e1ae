// A sheet of the calculation workbook that a step needs, by name: a
// StatementFailure naming it when the workbook (or the sheet) is missing.
#pragma once

#include <string>
#include <string_view>

#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

inline sheet::Sheet& requiredSheet(sheet::Workbook* book, std::string_view name) {
  if (book == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  sheet::Sheet* s = book->sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

inline sheet::Sheet& requiredSheet(sheet::Workbook& book, std::string_view name) { return requiredSheet(&book, name); }

}  // namespace peltrix::calibration
