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
#include <utility>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/failure.h"
#include "sheet/value.h"

namespace peltrix::analysis::detail {

std::vector<double> readingsTrace(const frame::AnalysisSheet& s, const frame::RunGeometry& g) {
  // The mean of the numbers among the channels of each reading (a value left
  // out at its channel's level beside it: the straight line between its
  // nearest numbers before and after it among the readings, the nearest one
  // alone at an end, none where the channel holds no number); an error among
  // them, or no number at all, is an error value (NaN). A channel at a time,
  // the number after a run of values left out looked for once for the run: a
  // long run costs its length, not its square.
  const int S = std::max(0, g.S);
  const int first = g.F0;
  std::vector<double> sum(static_cast<std::size_t>(S), 0.0), count(static_cast<std::size_t>(S), 0.0);
  std::vector<char> error(static_cast<std::size_t>(S), 0);
  for (int c = 5; c <= g.n + 4; ++c) {
    int before = -1;  // the last reading so far that holds a number
    int after = -1;   // the first reading after the run of values left out that holds one (S: none)
    for (int i = 0; i < S; ++i) {
      const sheet::Value& x = s.storedValue(first + i, c);
      const auto k = static_cast<std::size_t>(i);
      if (x.isNumber()) {
        before = i;
        if (!error[k]) sum[k] += x.number(), count[k] += 1;
      } else if (x.isError()) {
        error[k] = 1;
      } else if (x.isEmpty() && !error[k]) {
        if (after < i) {
          after = i + 1;
          while (after < S && !s.storedValue(first + after, c).isNumber()) ++after;
        }
        if (before < 0 && after >= S) continue;  // the channel holds no number
        const double a = before >= 0 ? s.storedValue(first + before, c).number() : 0;
        const double b = after < S ? s.storedValue(first + after, c).number() : 0;
        sum[k] += after >= S ? a : before < 0 ? b : a + (b - a) * (i - before) / static_cast<double>(after - before);
        count[k] += 1;
      }
    }
  }
  std::vector<double> trace(static_cast<std::size_t>(S));
  for (std::size_t k = 0; k < trace.size(); ++k) {
    const double mean = error[k] || count[k] == 0 ? std::numeric_limits<double>::quiet_NaN() : sum[k] / count[k];
    trace[k] = std::isfinite(mean) ? mean : std::numeric_limits<double>::quiet_NaN();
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
