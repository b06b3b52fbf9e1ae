/*
 * Looks up a workbook sheet by name, failing with a statement that names it, and gives a value's
 * exact comparison text.
 */
#include "solution/detail.h"

#include <stdexcept>

#include "ui/failure.h"

namespace peltrix::solution::detail {

Sheet& sheetOf(sheet::Workbook& book, std::string_view name) {
  Sheet* s = book.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

std::string exactText(const Variant& v) { return variantIsBlank(v) ? std::string() : variantText(v); }

}  // namespace peltrix::solution::detail
