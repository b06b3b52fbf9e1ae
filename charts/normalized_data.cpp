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
#include "common/talk.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::charts {

namespace {

using frame::cellR1C1;
using frame::num;
using frame::putFormula;
using frame::rowR1C1;
namespace rep_rows = frame::report_rows;
namespace rep_cols = frame::report_columns;

// The columns of the block: E to DD of the normalising table, column for column.
constexpr long long kFirstColumn = 5, kLastColumn = 108;

// Whether the result rows of "Report" already reach the block's first rows (998 to 1000),
// which it writes over. Not when the block stands there from an earlier write.
bool resultRowsReachTheBlock(const sheet::Sheet& report) {
  if (report.formula(rep_rows::kNormalizedHeaderRow, rep_cols::kNumber) == "Normalized Data For Figures") return false;
  return report.usedRange({rep_rows::kNormalizedIndexRow, 1, rep_rows::kNormalizedHeaderRow, kLastColumn}).rows() > 0;
}

}  // namespace

void WriteNormalizedDataForFigures(sheet::Sheet& report, const NormalizedDataInputs& in) {
  const bool solution = in.solution;
  const long long N = in.analyses;
  const long long K = solution ? N + in.elementStandards : N;
  const long long last = rep_rows::kNormalizedHeaderRow + K;
  // The source row of block row 1000 + k: "Report" row 3 + k (solution) or 4 + k (laser).
  const std::int32_t firstRow = solution ? rep_rows::kFirstAnalysisRow : rep_rows::kSummaryFirstAnalysisRow;
  const std::string up = frame::fx("R[-{}]", rep_rows::kNormalizedHeaderRow + 1 - firstRow);
  const std::string headerRow = "R" + std::to_string(solution ? rep_rows::kTitleRow : rep_rows::kMassRow);
  const std::int32_t firstBlockRow = rep_rows::kNormalizedHeaderRow + 1;
  const std::string header = rowR1C1(rep_rows::kNormalizedHeaderRow);
  const std::string normalizing = rowR1C1(rep_rows::kNormalizingRow);
  // Rows 998 on of "Report" are the block's in every run: a result row already there would
  // show the figures' data under its own labels, unannounced.
  if (resultRowsReachTheBlock(report))
    in.talk->notice("The result rows of \"Report\" reach row " + std::to_string(rep_rows::kNormalizedIndexRow) +
                        ", where the normalised data for the figures are written: from that row on, \"Report\" holds "
                        "those data in place of its own result rows.",
                    MsgStyle::OKWarning, in.messageTitle);

  report.setValue(rep_rows::kNormalizingRow, rep_cols::kNumber, Variant("Values for normalizing"));
  report.setValue(rep_rows::kNormalizingRow, rep_cols::kSampleName, Variant("Taylor and McLennan (1985)"));
  // The normalising values of the table named in B999.
  const std::string table = cellR1C1(rep_rows::kNormalizingRow, rep_cols::kSampleName);
  const std::string tableValue =
      "INDEX(" + frame::normalizingRef() + ",MATCH(" + table + "," + frame::normalizingNamesRef() + ",0),)";
  putFormula(report, rep_rows::kNormalizingRow, kFirstColumn, rep_rows::kNormalizingRow, kLastColumn,
             "=IF(" + tableValue + "=\"\",\"\"," + tableValue + ")");
  report.setValue(rep_rows::kNormalizedHeaderRow, rep_cols::kNumber, Variant("Normalized Data For Figures"));
  const std::string elements =
      std::string(frame::kReferenceSheet) + "!" + rowR1C1(frame::reference_rows::kNormalizingElementRow);
  putFormula(report, rep_rows::kNormalizedHeaderRow, kFirstColumn, rep_rows::kNormalizedHeaderRow, kLastColumn,
             "=IF(" + elements + "=\"\",\"\"," + elements + ")");
  // An element QC analysis carries its mark in column C, or in column B
  // where the tagging found its "QC" name there: either shows the flag 2.
  putFormula(report, firstBlockRow, rep_cols::kFigureFlag, last, rep_cols::kFigureFlag,
             "=IF(OR(" + up + "C2=\"ElementQC\"," + up + "C3=\"ElementQC\"),2,1)");
  putFormula(report, rep_rows::kNormalizedIndexRow, kFirstColumn, rep_rows::kNormalizedIndexRow, kLastColumn,
             "=IF(" + header + "<>\"\",MATCH(" + header + "," + headerRow + "C5:" + headerRow + "C200,0),\"\")");
  putFormula(report, firstBlockRow, rep_cols::kNumber, last, rep_cols::kAnalysisNo,
             "=IF(RC4=1,IF(" + up + "C1=\"Ref\"," + up + "C & \"Ref\"," + up + "C),\"\")");
  const std::string value =
      "INDEX(" + up + "C5:" + up + "C200,," + rowR1C1(rep_rows::kNormalizedIndexRow) + ")/" + normalizing;
  putFormula(report, firstBlockRow, kFirstColumn, last, kLastColumn,
             "=IF(RC4=1,IF(ISERROR(" + value + ")=true,\"\",IF(ISNUMBER(" + normalizing + ")=true,IF(" + value +
                 "<>0," + value + ",\"\"))),\"\")");
}

}  // namespace peltrix::charts
