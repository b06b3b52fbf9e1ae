#include "solution/detail.h"

#include <stdexcept>

#include "common/services.h"
#include "frame/workbook_frame.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/program.h"

namespace peltrix::solution::detail {

Sheet& sheetOf(sheet::Workbook& book, std::string_view name) {
  Sheet* s = book.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

std::string programTitle() { return ui::app().title(); }

void stopRun(const std::string& message, const std::string& title, MsgStyle style) {
  showMessage(message, style, title);
  frame::QuitSpreadsheet();
  ui::endProgram(1);
}

std::string exactText(const Variant& v) { return variantIsBlank(v) ? std::string() : variantText(v); }

}  // namespace peltrix::solution::detail
