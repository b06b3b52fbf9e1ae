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
#include "frame/formula_text.h"

namespace peltrix::analysis {

using frame::CellId;
namespace iso {

void WriteFractFactorColumns(Block& b) {
  const IsotopeInputs& in = b.inputs();
  frame::AnalysisSheet& t = b.analysisSheet();
  const frame::RunGeometry& g = b.geometry();
  const std::string H1 = frame::rowR1C1(g.H - 1), H2 = frame::rowR1C1(g.H - 2);
  const int own = g.D + 5, ownInterf = g.D + 6;
  const int cA = g.interferenceCol() + 6, cI = g.interferenceCol() + 7;
  const int last = g.F0 + g.S - 1;
  const int flag = frame::analysis_sheet_columns::kSignalFlag;
  const std::string flags = frame::areaR1C1(g.F0, flag, last, flag);

  t.setValue(g.H, cA, sheet::Value(in.isotopeSystem + " FF_Used"));
  const std::string typed = frame::rowR1C1(frame::factor_rows::kMethodRow);
  detail::writeFormula(t, g.H - 1, cA,
                       "=if(" + typed + "=\"\"," + frame::quotedRef(CellId::AnalyteFFMethod) + "," + typed + ")");
  detail::writeFormula(t, g.F0, cA, last, cA,
                       "=IF(" + H1 + "=0," + frame::colR1C1(own) + ",IF(" + H1 + "=1,SUMIF(" + flags + ",3," +
                           frame::areaR1C1(g.F0, own, last, own) + ")/(COUNTIF(" + flags + ",\"3\")-" +
                           frame::rowR1C1(frame::statistics_rows::kSignalNum) + "),IF(ISNUMBER(" + H2 + ")," + H2 +
                           "," + frame::colR1C1(own) + ")))");
  t.setValue(g.H, cI, sheet::Value(in.interferingElement + " FF_Used"));
  detail::writeFormula(t, g.H - 1, cI, "=" + frame::quotedRef(CellId::InterfMethod));
  detail::writeFormula(t, g.F0, cI, last, cI,
                       "=IF(" + H1 + "=0," + frame::colR1C1(ownInterf) + ",IF(" + H1 + "=\"CR\",RC[-1],IF(ISNUMBER(" +
                           H2 + ")," + H2 + ",RC[-1])))");
}

}  // namespace iso
}  // namespace peltrix::analysis
