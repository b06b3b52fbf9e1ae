// The moving-deviation rule on the readings of one analysis sheet: the trace
// of its first work column (=Average(RC5:RC{n+4}) down the readings) read as
// the spreadsheet computes that formula (but for a value left out, which the
// trace takes at its channel's level beside it), and the one rule of interval_rule.h on
// it, which computes the other work columns as their formulas do. Nothing is
// written: the columns would be cleared afterwards, and reading the readings
// as they stand calculates nothing else of the workbook.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/failure.h"
#include "sheet/value.h"

namespace peltrix::analysis::detail {

namespace {

// The level of channel c at reading row r whose cell is empty (a value left
// out): the straight line between its nearest numbers before and after it
// among the readings from row `first` to `last`, the nearest one alone at an
// end; none where the channel holds no number.
std::optional<double> leftOutLevel(const frame::AnalysisSheet& s, int c, int r, int first, int last) {
  int before = r - 1, after = r + 1;
  while (before >= first && !s.storedValue(before, c).isNumber()) --before;
  while (after <= last && !s.storedValue(after, c).isNumber()) ++after;
  const bool hasBefore = before >= first, hasAfter = after <= last;
  if (!hasBefore && !hasAfter) return std::nullopt;
  if (!hasAfter) return s.storedValue(before, c).number();
  if (!hasBefore) return s.storedValue(after, c).number();
  const double a = s.storedValue(before, c).number(), b = s.storedValue(after, c).number();
  return a + (b - a) * (r - before) / static_cast<double>(after - before);
}

}  // namespace

std::vector<double> readingsTrace(const frame::AnalysisSheet& s, const frame::RunGeometry& g) {
  // The mean of the numbers among the channels of each reading (a value left
  // out at its channel's level beside it); an error among them, or no number
  // at all, is an error value (NaN).
  std::vector<double> trace;
  trace.reserve(static_cast<std::size_t>(std::max(0, g.S)));
  const int last = g.F0 + g.S - 1;
  for (int r = g.F0; r <= last; ++r) {
    double sum = 0, k = 0;
    bool error = false;
    for (int c = 5; c <= g.n + 4 && !error; ++c) {
      const sheet::Value& x = s.storedValue(r, c);
      if (x.isNumber()) {
        sum += x.number(), k += 1;
      } else if (x.isError()) {
        error = true;
      } else if (x.isEmpty()) {
        if (const std::optional<double> level = leftOutLevel(s, c, r, g.F0, last)) sum += *level, k += 1;
      }
    }
    const double mean = error || k == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / k;
    trace.push_back(std::isfinite(mean) ? mean : std::numeric_limits<double>::quiet_NaN());
  }
  return trace;
}

SheetRule movingDeviationRuleOnSheet(const frame::AnalysisSheet& s, const frame::RunGeometry& g) {
  return movingDeviationRuleOnTrace(readingsTrace(s, g), g.S);
}

SheetRule movingDeviationRuleOnTrace(std::vector<double> trace, int S) {
  SheetRule out;
  out.trace = std::move(trace);
  const RuleResult rule = movingDeviationRule(out.trace, S);
  if (!rule.ok) throw RunFailure("worksheet function failed");
  out.bgEnd = rule.bgEnd;
  out.onset = rule.onset;
  out.signalLength = rule.signalLength;
  return out;
}

}  // namespace peltrix::analysis::detail
