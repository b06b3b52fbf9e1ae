// Inside the report library: what the builders share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/variant.h"
#include "sheet/workbook.h"

namespace peltrix::reports::detail {

// A sheet of a workbook by name; std::runtime_error naming it when missing.
sheet::Sheet& sheetOf(sheet::Workbook& wb, std::string_view name);

// Today's date as the spreadsheet's date value (days since 30 December 1899).
double todaySerial();

// A text from outside the program (the laboratory's files, the owner, a
// register cell) into a cell: always a text value, never a formula or a
// number read from it.
void putText(sheet::Sheet& s, std::int32_t row, std::int32_t col, const std::string& text);

// A cell's number as a whole count.
inline long long whole(const Variant& v) { return static_cast<long long>(variantNumber(v)); }

// The steps of a report whose statements failed: the builders go on after a
// failing statement and note it in the failures of their result ("<step>:
// <why>", each once, in their order); the driver tells the analyst at the end.
class StepLog {
 public:
  explicit StepLog(std::vector<std::string>& failures) : failures_(failures) {}
  // Runs a statement; a failure is noted under the step's name and ignored.
  bool attempt(std::string_view step, const std::function<void()>& statement);
  void note(std::string_view step, std::string_view what);
  // The failures another step noted, each once.
  void noteAll(const std::vector<std::string>& failures);
  const std::vector<std::string>& failures() const { return failures_; }
  void clear() { failures_.clear(); }

 private:
  void noteLine(std::string line);
  std::vector<std::string>& failures_;
};

}  // namespace peltrix::reports::detail
