// How far the readings of a run's analysis sheets reach: the last reading row
// that counts and ranges end at, and the refusal of an analysis longer than an
// analysis sheet takes.
#include "analysis/reading_limits.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"

namespace peltrix::analysis {

int lastReadingRow(int F0, std::optional<int> longestAnalysis) {
  const int longest = longestAnalysis.value_or(0);
  if (F0 <= 0 || longest <= 0) return kLastReadingRow;
  return std::clamp(F0 + longest - 1, kLastReadingRow, kReadingRowLimit);
}

ReadingSpan readingSpan(const frame::AnalysisSheet& s, int F0, int last) {
  ReadingSpan span;
  bool any = false;
  for (int r = F0; r <= last; ++r) {
    const sheet::Value& v = s.storedValue(r, frame::analysis_sheet_columns::kTime);
    if (v.isError()) span.maxError = true;
    if (!v.isNumber()) continue;
    ++span.count;
    if (!any || v.number() > span.max) span.max = v.number();
    any = true;
  }
  return span;
}

std::vector<double> readingTimes(const frame::AnalysisSheet& s, int F0, int last) {
  std::vector<double> times;
  for (int r = F0; r <= last; ++r)
    if (const sheet::Value& v = s.storedValue(r, frame::analysis_sheet_columns::kTime); v.isNumber())
      times.push_back(v.number());
  return times;
}

bool hasReadingsBelow(frame::AnalysisSheet& s, int row) {
  const sheet::CellRect used = s.usedRange();
  for (int r = used.row2; r > row; --r)
    if (s.value(r, frame::analysis_sheet_columns::kTime).isNumber()) return true;
  return false;
}

void checkAnalysisLengths(sheet::Workbook& book, const std::vector<std::string>& analyses,
                          const std::string& messageTitle, Talk& talk) {
  for (const std::string& name : analyses) {
    sheet::Sheet* s = book.sheet(name);
    if (s == nullptr) continue;
    // Nothing below the limit row: nothing to count (asked first, so that the sheets of a run
    // within the limit are not scanned whole).
    if (s->usedRange(sheet::CellRect{kReadingRowLimit + 1, 1, sheet::kMaxRows, sheet::kMaxCols}).row2 == 0)
      continue;
    // The readings as the import counts them: the numbers of the first channel column.
    const sheet::CellRect used = s->usedRange();
    constexpr int channel = frame::analysis_sheet_columns::kFirstChannel;
    if (used.row2 <= kReadingRowLimit || used.col1 > channel || used.col2 < channel) continue;
    int row = 0, first = 0, lastReading = 0, readings = 0;
    for (const auto& cell : s->cells(1, channel, used.row2, channel).values()) {
      ++row;
      if (cell.empty() || !cell[0].isNumber()) continue;
      if (first == 0) first = row;
      lastReading = row;
      ++readings;
    }
    if (lastReading <= kReadingRowLimit) continue;
    const int limit = kReadingRowLimit - first + 1;
    talk.stop("The analysis " + name + " has " + std::to_string(readings) + " readings, more than an analysis takes: " +
                  "at most " + std::to_string(limit) + " readings (rows " + std::to_string(first) + " to " +
                  std::to_string(kReadingRowLimit) +
                  " of its sheet). Please shorten or split the analysis! The calculation stops.",
              MsgStyle::OKWarning, messageTitle);
  }
}

}  // namespace peltrix::analysis
