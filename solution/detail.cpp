#include "solution/detail.h"

#include <stdexcept>

#include "common/services.h"
#include "frame/workbook_frame.h"
#include "ui/frontend.h"
#include "ui/program.h"

namespace peltrix::solution::detail {

Sheet& sheetOf(std::string_view name) { return calculationSheet(name); }

std::string programTitle() { return ui::app().title(); }

void stopRun(const std::string& message, const std::string& title, MsgStyle style) {
  showMessage(message, style, title);
  frame::QuitSpreadsheet();
  ui::endProgram(1);
}

std::string exactText(const Variant& v) { return variantIsBlank(v) ? std::string() : variantText(v); }

}  // namespace peltrix::solution::detail
