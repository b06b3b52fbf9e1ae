// The normalised data for the figures: a block of R1C1 formulas in rows 998
// to 1000 + K of "Report" that divides the results of every analysis (and, in
// solution runs, every element reference material) by the values of one named
// normalising set of the R.V. table, element by element, in the column order
// of that table. Only three cells are texts; everything else follows the
// results, the show flags and the set name in B999 without being written
// again.
#include <stdexcept>
#include <string>

#include "charts/result_charts.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "sheet/workbook.h"

namespace peltrix::charts {

namespace {

using frame::num;
using frame::putFormula;

sheet::Sheet& reportSheet() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  sheet::Sheet* s = rs.ExcelBook->sheet("Report");
  if (s == nullptr) throw ui::StatementFailure("no sheet Report");
  return *s;
}

// The columns of the block: E to DD of the normalising table, column for column.
constexpr long long kFirstColumn = 5, kLastColumn = 108;

}  // namespace

void WriteNormalizedDataForFigures() {
  const frame::RunGeometry geo = frame::runGeometry();
  const RunState& rs = run();
  const bool solution = rs.DataKind == DataKind::Solution;
  const long long N = geo.N;
  const long long K = solution ? N + rs.EleStdNum : N;
  const long long last = 1000 + K;
  // The source row of block row 1000 + k: "Report" row 3 + k (solution) or 4 + k (laser).
  const std::string up = solution ? "R[-997]" : "R[-996]";
  const std::string headerRow = solution ? "R1" : "R2";

  eachIgnoringFailure({
      [] { reportSheet().setValue(999, 1, Variant("Values for normalizing")); },
      [] { reportSheet().setValue(999, 2, Variant("Taylor and McLennan (1985)")); },
      [] {
        putFormula(reportSheet(), 999, kFirstColumn, 999, kLastColumn,
                   "=IF(INDEX(R.V.!R102C:R170C,MATCH(R999C2,R.V.!R102C1:R170C1,0),)=\"\",\"\","
                   "INDEX(R.V.!R102C:R170C,MATCH(R999C2,R.V.!R102C1:R170C1,0),))");
      },
      [] { reportSheet().setValue(1000, 1, Variant("Normalized Data For Figures")); },
      [] { putFormula(reportSheet(), 1000, kFirstColumn, 1000, kLastColumn, "=IF(R.V.!R101C=\"\",\"\",R.V.!R101C)"); },
  });
  // An element QC analysis carries its mark in column C, or in column B
  // where the tagging found its "QC" name there: either shows the flag 2.
  eachIgnoringFailure({
      [&] {
        putFormula(reportSheet(), 1001, 4, last, 4, "=IF(OR(" + up + "C2=\"ElementQC\"," + up + "C3=\"ElementQC\"),2,1)");
      },
      [&] {
        putFormula(reportSheet(), 998, kFirstColumn, 998, kLastColumn,
                   "=IF(R1000C<>\"\",MATCH(R1000C," + headerRow + "C5:" + headerRow + "C200,0),\"\")");
      },
      [&] {
        putFormula(reportSheet(), 1001, 1, last, 3,
                   "=IF(RC4=1,IF(" + up + "C1=\"Ref\"," + up + "C & \"Ref\"," + up + "C),\"\")");
      },
      [&] {
        const std::string value = "INDEX(" + up + "C5:" + up + "C200,," + "R998C)/R999C";
        putFormula(reportSheet(), 1001, kFirstColumn, last, kLastColumn,
                   "=IF(RC4=1,IF(ISERROR(" + value + ")=true,\"\",IF(ISNUMBER(R999C)=true,IF(" + value + "<>0," + value +
                       ",\"\"))),\"\")");
      },
  });
}

}  // namespace peltrix::charts
