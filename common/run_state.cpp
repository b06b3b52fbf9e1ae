#include "common/run_state.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix {

namespace {
// The program's record, and the record run() returns now.
RunState*& current() {
  static RunState program;
  static RunState* state = &program;
  return state;
}
}  // namespace

RunState& run() { return *current(); }

FreshRunState::FreshRunState() : state_(std::make_unique<RunState>()), previous_(current()) {
  current() = state_.get();
}

FreshRunState::~FreshRunState() { current() = previous_; }

void resetRunState() { *current() = RunState{}; }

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
