// The integration band, the "INT" flag columns and the plot-scale cells of the
// template sheet.
#include "analysis/integral_columns.h"

#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "frame/formula_text.h"

namespace peltrix::analysis {

void writeIntegralColumns(frame::AnalysisSheet& t, const IntegralInputs& in) {
  using detail::str;
  using detail::writeFormula;
  using detail::writeValue;
  using sheet::Value;
  const frame::RunGeometry& g = in.g;
  const int cInt = g.D + g.ff + 5;
  const int flags = g.E + g.ff;  // one flag column per ratio and factor column
  const int first = g.F0, last = g.F0 + g.S - 1;

  namespace sc = frame::analysis_sheet_columns;
  namespace br = frame::band_rows;
  const std::string flagSum = frame::colR1C1(sc::kBackgroundFlag) + "+" + frame::colR1C1(sc::kSignalFlag);
  const std::string lowerBound = frame::rowR1C1(br::kPlotLowerRow), upperBound = frame::rowR1C1(br::kPlotUpperRow);
  t.setValue(g.H, cInt, Value("Integral"));
  writeFormula(t, first, cInt, last, cInt,
               "=IF(" + flagSum + "=3," + upperBound + ",IF(" + flagSum + "=1," + upperBound + "/5," + lowerBound +
                   "))");
  // Without ratio or factor columns there is nothing to flag or to scale.
  if (flags <= 0) return;
  writeValue(t, g.H, cInt + 1, g.H, cInt + flags, Value("INTNum"));
  writeFormula(t, first, cInt + 1, last, cInt + flags,
               "=IF(" + frame::colR1C1(sc::kSignalFlag) + "=0,\"\",IF(" +
                   frame::r1c1(frame::kOwnRow, frame::colOffset(-(flags + 1))) + "=\"\",\"\",\"INT\"))");

  // The ratio means stand in the signal row of the ratio columns.
  const int means = frame::statistics_rows::kSignal;
  std::string lower, upper;
  if (in.isotopeAge) {
    lower = "=10^INT(LOG(MIN(" +
            frame::r1c1(frame::atRow(means), frame::colOffset(-5), frame::atRow(means), frame::colOffset(-1)) + ")))";
    upper = "=10^INT(LOG(MAX(RC[-5]:RC[-1]))+1)";
  } else {
    const std::string low = numberText(in.plotLowFactor);
    const std::string high = numberText(in.plotHighFactor);
    const int p = in.plotRatioNum;
    if (p == 1) {
      lower = "=" + low + "*" + frame::cellR1C1(means, g.n + 5);
      upper = "=" + high + "*" + frame::cellR1C1(means, g.n + 5);
    } else {
      const std::string span = frame::areaR1C1(means, g.n + 5, means, g.n + p + 4);
      lower = "=" + low + "*MIN(" + span + ")";
      upper = "=" + high + "*MAX(" + span + ")";
    }
  }
  writeFormula(t, br::kPlotLowerRow, cInt, lower);
  writeFormula(t, br::kPlotUpperRow, cInt, upper);
}

}  // namespace peltrix::analysis
