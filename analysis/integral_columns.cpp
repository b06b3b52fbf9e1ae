// The integration band, the "INT" flag columns and the plot-scale cells of the
// template sheet.
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"

namespace peltrix::analysis::detail {

using detail::str;
using detail::writeFormula;
using detail::writeValue;
using sheet::Value;

void writeIntegralColumns(frame::AnalysisSheet& t, const IntegralInputs& in) {
  const frame::RunGeometry& g = in.g;
  const int cInt = g.D + g.ff + 5;
  const int flags = g.E + g.ff;  // one flag column per ratio and factor column
  const int first = g.F0, last = g.F0 + g.S - 1;
  const std::string k = str(flags + 1);

  t.setValue(g.H, cInt, Value("Integral"));
  writeFormula(t, first, cInt, last, cInt, "=IF(RC2+RC3=3,R2C,IF(RC2+RC3=1,R2C/5,R1C))");
  // Without ratio or factor columns there is nothing to flag or to scale.
  if (flags <= 0) return;
  writeValue(t, g.H, cInt + 1, g.H, cInt + flags, Value("INTNum"));
  writeFormula(t, first, cInt + 1, last, cInt + flags, "=IF(RC3=0,\"\",IF(RC[-" + k + "]=\"\",\"\",\"INT\"))");

  std::string lower, upper;
  if (in.isotopeAge) {
    lower = "=10^INT(LOG(MIN(R2C[-5]:R2C[-1])))";
    upper = "=10^INT(LOG(MAX(RC[-5]:RC[-1]))+1)";
  } else {
    const std::string low = numberText(in.plotLowFactor);
    const std::string high = numberText(in.plotHighFactor);
    const std::string c5 = str(g.n + 5);
    const int p = in.plotRatioNum;
    if (p == 1) {
      lower = "=" + low + "*R2C" + c5;
      upper = "=" + high + "*R2C" + c5;
    } else {
      const std::string span = "R2C" + c5 + ":R2C" + str(g.n + p + 4);
      lower = "=" + low + "*MIN(" + span + ")";
      upper = "=" + high + "*MAX(" + span + ")";
    }
  }
  writeFormula(t, 1, cInt, lower);
  writeFormula(t, 2, cInt, upper);
}

}  // namespace peltrix::analysis::detail
