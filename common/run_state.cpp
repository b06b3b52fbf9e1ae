#include "common/run_state.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix {

namespace {
std::unique_ptr<RunState>& instance() {
  static std::unique_ptr<RunState> state = std::make_unique<RunState>();
  return state;
}
}  // namespace

RunState& run() { return *instance(); }

void resetRunState() { instance() = std::make_unique<RunState>(); }

sheet::Workbook& calculationBook() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *rs.ExcelBook;
}

sheet::Sheet& calculationSheet(std::string_view name) {
  sheet::Sheet* s = calculationBook().sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

}  // namespace peltrix
