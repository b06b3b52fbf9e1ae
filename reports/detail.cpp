#include "reports/detail.h"
#include "sheet/io/xlsx_common.h"
#include "ui/failure.h"
#include "ui/start_state.h"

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
  if (text.empty()) s.clearContents(sheet::CellRect{row, col, row, col});
  else s.setValue(row, col, sheet::Value(text));
}

bool StepLog::attempt(std::string_view step, const std::function<void()>& statement) {
  return ui::handleFailure(statement, [&](const std::exception& e) { note(step, e.what()); });
}

void StepLog::note(std::string_view step, std::string_view what) {
  std::string line = std::string(step) + ": " + std::string(what);
  for (const std::string& f : failures_)
    if (f == line) return;
  failures_.push_back(std::move(line));
}

StepLog& stepLog() {
  static StepLog log;
  return log;
}

namespace {
const ui::StartState stepLogAtStart(ui::Layer::Steps, [] { stepLog().clear(); });
}  // namespace

int WholeWidthScale(const sheet::Sheet& s) {
  const sheet::PageSetup& p = s.decor().pageSetup;
  const sheet::CellRect area = p.printArea ? *p.printArea : s.usedRange();
  if (area.cols() <= 0) return 100;
  double pixels = 0;
  for (std::int32_t c = area.col1; c <= area.col2; ++c) {
    const auto w = s.decor().columnWidths.find(c);
    pixels += std::floor((w == s.decor().columnWidths.end() ? 8.43 : w->second) * 9.5 + 5);
  }
  // Paper width and height in inches: Letter, else A4.
  const double shortSide = p.paperSize == 1 ? 8.5 : 8.27, longSide = p.paperSize == 1 ? 11.0 : 11.69;
  const double across = p.orientation == sheet::Orientation::Landscape ? longSide : shortSide;
  const double room = (across - p.leftMargin - p.rightMargin) * 96;
  return std::clamp(static_cast<int>(std::floor(100 * room / pixels)), 10, 100);
}

int BlockHeightScale(const sheet::Sheet& s) {
  const sheet::SheetDecor& d = s.decor();
  const sheet::PageSetup& p = d.pageSetup;
  const std::int32_t last = s.usedRange().row2;
  if (last < 1) return 100;
  std::vector<std::int32_t> starts = {1};
  for (std::int32_t b : p.rowBreaks)
    if (b > 1 && b <= last) starts.push_back(b);
  starts.push_back(last + 1);
  double tallest = 0;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    double h = 0;
    for (std::int32_t r = starts[i]; r < starts[i + 1]; ++r) h += sheet::io::rowHeightPoints(d, r);
    tallest = std::max(tallest, h);
  }
  if (tallest <= 0) return 100;
  // Paper height and width in inches: Letter, else A4.
  const double shortSide = p.paperSize == 1 ? 8.5 : 8.27, longSide = p.paperSize == 1 ? 11.0 : 11.69;
  const double down = p.orientation == sheet::Orientation::Landscape ? shortSide : longSide;
  const double room = (down - p.topMargin - p.bottomMargin) * 72;
  return std::clamp(static_cast<int>(std::floor(100 * room / tallest)), 60, 100);
}

}  // namespace peltrix::reports::detail
