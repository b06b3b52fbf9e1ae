/*
 * Finds the block of normalised figure data in a "Report" sheet by its caption typed in column A.
 * It looks at the fixed header row first, then scans column A below it. The block's index and
 * normalising rows are the two rows above the caption.
 */
#include "frame/summary_cells.h"

#include "sheet/workbook.h"

namespace peltrix::frame {

namespace {

bool holdsCaption(const sheet::Sheet& report, std::int32_t row) {
  // A formula that only shows the caption, such as "=R1C1", does not mark a block.
  if (report.hasFormula(row, report_columns::kNumber)) return false;
  const sheet::Value& v = report.storedValue(row, report_columns::kNumber);
  return v.isText() && v.text() == kFigureDataCaption;
}

}  // namespace

std::optional<FigureDataRows> findFigureDataRows(const sheet::Sheet& report) {
  // Where most runs have it; else below, past the results of a larger run.
  if (holdsCaption(report, kFirstFigureDataRows.header)) return kFirstFigureDataRows;
  const sheet::CellRect used = report.usedRange(
      sheet::CellRect{kFirstFigureDataRows.header + 1, report_columns::kNumber, sheet::kMaxRows, report_columns::kNumber});
  for (std::int32_t r = used.row1; r <= used.row2; ++r)
    if (holdsCaption(report, r)) return FigureDataRows{r - 2, r - 1, r};
  return std::nullopt;
}

FigureDataRows figureDataRows(const sheet::Sheet& report) {
  return findFigureDataRows(report).value_or(kFirstFigureDataRows);
}

}  // namespace peltrix::frame
