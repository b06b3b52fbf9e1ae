// The fractionation factor in use per reading: the analyte element's (column
// K+6) by the method of Information K91 (or row 1 of the column), the
// interfering element's (column K+7) by the interference mode of Information F52.
// A factor supplied from "Calculation" (row H-2) that is no number (none could
// be taken from the standard, none was typed) leaves the reading's own analyte
// factor, and for the interfering element the analyte's factor in use, so that
// no choice empties the ratios.
#include <string>

#include "analysis/detail.h"
#include "analysis/isotope_columns.h"
#include "frame/cell_map.h"

namespace peltrix::analysis {

using frame::CellId;
namespace iso {

void WriteFractFactorColumns(Block& b) {
  const detail::IsotopeInputs& in = b.inputs();
  frame::AnalysisSheet& t = b.analysisSheet();
  const frame::RunGeometry& g = b.geometry();
  const std::string H1 = detail::str(g.H - 1), H2 = detail::str(g.H - 2);
  const std::string F0 = detail::str(g.F0), L = detail::str(g.F0 + g.S - 1);
  const std::string own = detail::str(g.D + 5), ownInterf = detail::str(g.D + 6);
  const int cA = g.interferenceCol() + 6, cI = g.interferenceCol() + 7;
  const int last = g.F0 + g.S - 1;

  t.setValue(g.H, cA, sheet::Value(in.isotopeSystem + " FF_Used"));
  detail::writeFormula(t, g.H - 1, cA, "=if(R1C=\"\"," + frame::quotedRef(CellId::AnalyteFFMethod) + ",R1C)");
  detail::writeFormula(t, g.F0, cA, last, cA,
                       "=IF(R" + H1 + "C=0,RC" + own + ",IF(R" + H1 + "C=1,SUMIF(R" + F0 + "C3:R" + L + "C3,3,R" +
                           F0 + "C" + own + ":R" + L + "C" + own + ")/(COUNTIF(R" + F0 + "C3:R" + L +
                           "C3,\"3\")-R9C),IF(ISNUMBER(R" + H2 + "C),R" + H2 + "C,RC" + own + ")))");
  t.setValue(g.H, cI, sheet::Value(in.interferingElement + " FF_Used"));
  detail::writeFormula(t, g.H - 1, cI, "=" + frame::quotedRef(CellId::InterfMethod));
  detail::writeFormula(t, g.F0, cI, last, cI,
                       "=IF(R" + H1 + "C=0,RC" + ownInterf + ",IF(R" + H1 + "C=\"CR\",RC[-1],IF(ISNUMBER(R" + H2 + "C),R" +
                           H2 + "C,RC[-1])))");
}

}  // namespace iso
}  // namespace peltrix::analysis
