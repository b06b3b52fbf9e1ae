/*
 * Holds helpers the report builders share. `sheetOf` looks up a sheet by name and throws when it
 * is missing. `todaySerial` gives today's local date as a spreadsheet day count. `putText` writes
 * text or clears a cell. `StepLog` runs statements through the failure handler and appends "step:
 * why" lines, each once, to a vector the caller owns.
 */
#include "reports/detail.h"
#include "ui/failure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace peltrix::reports::detail {

sheet::Sheet& sheetOf(sheet::Workbook& wb, std::string_view name) {
  sheet::Sheet* s = wb.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the workbook " + wb.name() + " has no sheet \"" + std::string(name) + "\"");
  return *s;
}

// The time of day is dropped, counting whole days from 30 December 1899. For example, 1 January
// 1900 gives 2.
double todaySerial() {
  using namespace std::chrono;
  const std::time_t now = system_clock::to_time_t(system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  const sys_days today{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                       day{static_cast<unsigned>(local.tm_mday)}};
  constexpr sys_days origin{year{1899} / December / 30};
  return static_cast<double>((today - origin).count());
}

void putText(sheet::Sheet& s, std::int32_t row, std::int32_t col, const std::string& text) {
  // An empty text clears the cell instead of storing an empty string.
  if (text.empty()) s.clearContents(sheet::CellRect{row, col, row, col});
  else s.setValue(row, col, sheet::Value(text));
}

bool StepLog::attempt(std::string_view step, const std::function<void()>& statement) {
  // Returns what the failure handler returns, noting the exception's message under the step's
  // name.
  return ui::handleFailure(statement, [&](const std::exception& e) { note(step, e.what()); });
}

void StepLog::note(std::string_view step, std::string_view what) {
  noteLine(std::string(step) + ": " + std::string(what));
}

void StepLog::noteAll(const std::vector<std::string>& failures) {
  for (const std::string& f : failures) noteLine(f);
}

void StepLog::noteLine(std::string line) {
  // A line already noted is dropped, so the first occurrence keeps its place in the order.
  for (const std::string& f : failures_)
    if (f == line) return;
  failures_.push_back(std::move(line));
}

}  // namespace peltrix::reports::detail
