#include "solution/solution_report.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "calibration/standard_checks.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "sheet/operations.h"
#include "solution/detail.h"

namespace peltrix::solution {

using namespace detail;
namespace rep_rows = frame::report_rows;
namespace rep_cols = frame::report_columns;

std::string correctedEuFormula(long long n) {
  const long long L = n + 4;
  // The element symbols of the title row.
  const std::string symbols = frame::cellR1C1(rep_rows::kTitleRow, rep_cols::kFirstElement) + ":" +
                              frame::cellR1C1(rep_rows::kTitleRow, static_cast<std::int32_t>(L));
  const std::string eu = "MATCH(\"Eu\"," + symbols + ",0)";
  const std::string ba = "MATCH(\"Ba\"," + symbols + ",0)";
  const std::string values = frame::colsR1C1(rep_cols::kFirstElement, static_cast<std::int32_t>(L));
  const std::string euValue = "INDEX(" + values + "," + eu + ")";
  const std::string baValue = "INDEX(" + values + "," + ba + ")";
  const std::string rate = frame::calibrationRef(
      frame::calibration_rows::kFactorRow, frame::calibration_columns::oxideRateColumn(static_cast<std::int32_t>(n)));
  return "=IF(ISERROR(" + eu + "),\"\",IF(" + euValue + "=\"\",\"\",IF(OR(" + frame::colR1C1(rep_cols::kSampleName) +
         "=\"Ref\",ISERROR(" + ba + ")),"
         + euValue + "," + euValue + "-IF(ISNUMBER(" + baValue + ")," + baValue + ",0)*IF(ISNUMBER(" + rate + "),"
         + rate + ",0))))";
}

void BuildSolutionReport(sheet::Workbook& book, const SolutionReportInputs& in) {
  Sheet& report = sheetOf(book, "Report");
  const long long N = in.analyses, n = in.channels;
  const long long S = static_cast<long long>(in.standards.size()), A = in.standardAnalyses;
  // Without element standards the report mirrors the drift-corrected values.
  if (S <= 0) return;
  const long long X = in.standardResultRow;
  const long long slope = in.slopeRow, intercept = in.interceptRow;

  // The sample name stands under "Sample Name" (B), the analysis's identifier
  // under "Analysis No." (C). The exports with a data-file and a sample-name
  // column (Agilent, Elan, POEMS3) bring the identifier in column B of the
  // list and the sample name in C: their rows change the two round. The makes
  // with one name column have the name in B already.
  if (in.swapNames) {
    for (long long r = 4; r <= N + 3; ++r) {
      const Variant id = report.value(i32(r), 2), name = report.value(i32(r), 3);
      report.setValue(i32(r), 2, name);
      report.setValue(i32(r), 3, id);
    }
  }

  // 1. Room for the standards block.
  report.insertRows(4, i32(S + A));
  // 2. One row per analysis of each material, then its reference row. The
  // rows this step empties or leaves unused are removed in step 3, nothing else.
  std::set<long long> emptied;
  long long o = 0;
  for (const ReportStandard& material : in.standards) {
    const long long cnt = static_cast<long long>(material.analyses.size());
    for (long long j = 1; j <= cnt; ++j) {
      const ReportStandardAnalysis& entry = material.analyses[static_cast<std::size_t>(j - 1)];
      const long long r = o + j + 3;
      const std::optional<int> a = entry.analysis;
      if (!a) {  // a pseudo-material without analyses (the blank)
        emptied.insert(r);
        continue;
      }
      const long long analysis = *a;
      report.setValue(i32(r), 1, Variant(static_cast<double>(analysis)));
      // The material's name as the list writes it, and the analysis's label
      // beside it there (its identifier or its number).
      report.setValue(i32(r), 2, Variant(entry.name));
      report.setValue(i32(r), 3, Variant(entry.label));
      report.setFormula(i32(r), 4,
                        "=IF(ISNUMBER(" + frame::analysisRowRef(frame::analysis_columns::kDilution, analysis) + ")=TRUE," +
                            frame::analysisRowRef(frame::analysis_columns::kDilution, analysis) + ",1)");
      const long long calcRow = entry.calcRow.value_or(0);
      const std::string value = frame::calculationRef(i32(calcRow));
      putFormula(report, r, 5, r, n + 4,
                 fx("=IF({}=\"\",\"\",({}*{}+{})*IF({}=\"Counts\",{},1))", value, value,
                    frame::calibrationRef(i32(slope)), frame::calibrationRef(i32(intercept)),
                    frame::calculationRef(frame::calculation_rows::kKindRow), frame::colR1C1(rep_cols::kDilution)));
      const long long listRow = analysis + S + A + 3;
      report.clearContents(sheet::CellRect{i32(listRow), 2, i32(listRow), 2});
      emptied.insert(listRow);
    }
    const long long ref = o + cnt + 4;
    report.setValue(i32(ref), 2, Variant("Ref"));
    report.setValue(i32(ref), 3, Variant(material.analyses.front().name));
    const long long rvRow = material.refValueRow;
    if (rvRow > 0) putFormula(report, ref, 5, ref, n + 4, "=" + frame::referenceRowRef(i32(rvRow)));
    o += cnt + 1;
  }
  // 3. The emptied rows go, from the bottom up.
  for (auto it = emptied.rbegin(); it != emptied.rend(); ++it) report.deleteRows(i32(*it), 1);
  const long long lastRow = N + S + A + 3 - static_cast<long long>(emptied.size());
  // 4. The scrolling area.
  constexpr std::int32_t kColumnEE = 135;
  report.setScrollArea(frame::a1Area(sheet::CellRect{1, 1, i32(S + N + 10), kColumnEE}));
  // 5. Corrected Eu.
  report.setValue(rep_rows::kTitleRow, i32(n + 5), Variant("Corrected Eu"));
  putFormula(report, rep_rows::kFirstAnalysisRow, n + 5, lastRow, n + 5, correctedEuFormula(n));
  // 6. The results of standards in "Calibration" repeat the head of the report.
  Sheet& cal = sheetOf(book, "Calibration");
  const std::string reported = frame::rowOffsetR1C1(i32(1 - X));
  putFormula(cal, X, 1, X + S + A + 2, n + 4, fx("=if(Report!{}=\"\",\"\",Report!{})", reported, reported));
  // 7. A channel no standard shows a signal for has no content: empty under
  // its note "No signal" (row 3), never 0; the "Ref" rows keep the reference values.
  for (const int c : in.uncalibratedChannels)
    for (long long r = 4; r <= lastRow; ++r)
      if (report.text(i32(r), 2) != "Ref") report.clearContents(sheet::CellRect{i32(r), c, i32(r), c});
}

}  // namespace peltrix::solution
