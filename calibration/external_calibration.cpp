#include "calibration/external_calibration.h"

#include <string>

#include "calibration/standard_checks.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "import/analysis_rows.h"
#include "import/run_bridge.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;
namespace cal_rows = frame::calibration_rows;
namespace cal_cols = frame::calibration_columns;
using frame::cellR1C1;
using frame::rowR1C1;

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using sheet::columnLetters;
using sheet::Sheet;

long long chartMirrorColumn() {
  const frame::RunGeometry g = frame::runGeometry();
  // The solution oxide step uses the columns n + 6 to n + 8.
  return g.n + 8 < 81 ? 81 : g.n + 9;
}

void MakeExternalCalibration() {
  RunState& rs = run();
  setProgress("Making External Calibration for Element Content!");
  import::ComputeCalibrationBlockRows();

  const frame::RunGeometry g = frame::runGeometry();
  const std::int32_t last = g.n + 4;
  const std::int32_t h = g.M + 2;
  const long long B0 = cal_rows::kFirstStandardRow, B1 = B0 + h, B2 = B0 + 2 * h, B3 = B0 + 3 * h;
  rs.CaliObtainedUsedRow = static_cast<int>(B2);
  rs.CaliGivenUsedRow = static_cast<int>(B3);
  const long long B4 = g.caliObtainedDevRow, B5 = g.caliGivenDevRow, B6 = g.caliWeightRow, B7 = g.caliWeightedSlopeRow,
                  B8 = g.caliWeightedAveSlopeRow, B9 = g.caliUseFlagRow, B10 = g.caliStdResultRow;
  const long long stdNum = rs.EleStdNum;
  const long long stdAnalysisNum = rs.EleStdAnalysisNum;
  const bool laser = rs.DataKind == DataKind::Laser;
  const bool solution = rs.DataKind == DataKind::Solution;

  // No external standards: "Report" shows the drift-corrected values.
  if (stdAnalysisNum == 0 && stdNum == 0 && rs.ProDataType != "HfIsoRatio") {
    Sheet& report = *rs.ExcelBook->sheet("Report");
    putFormula(
        report, frame::report_rows::kTitleRow, frame::report_columns::kNumber, g.BO, last,
        fx("=IF(Calculation!R[{}]C=\"\",\"\",Calculation!R[{}]C)", g.calcCorrectedOffset, g.calcCorrectedOffset));
    namespace rep_rows = frame::report_rows;
    namespace rep_cols = frame::report_columns;
    putValue(report, rep_rows::kTitleRow, rep_cols::kNumber, rep_rows::kMassRow, rep_cols::kAnalysisNo, Variant(""));
    showMessage("External standards for element content calibration was not found!", MsgStyle::OKQuestion,
                rs.MsgTitle);
  } else if (laser && rs.ProDataType == "LaserElementContent" && stdNum == 1 && stdAnalysisNum == 1 &&
             rs.EleStdTable(1, 1).name == "Blank") {
    // A laser element-content run whose list names no reference material of
    // element contents: only the blank pseudo-standard stands in the
    // calibration, every content is the spreadsheet's division error, and the
    // run says why.
    showMessage("External standards for element content calibration was not found!", MsgStyle::OKQuestion,
                rs.MsgTitle);
  }

  Sheet& cal = *rs.ExcelBook->sheet("Calibration");
  Sheet& rv = *rs.ExcelBook->sheet("R.V.");
  frame::spreadsheetView().activeSheet = cal.name();

  // Header rows.
  cal.setFormula(cal_rows::kFactorRow, cal_cols::kMatrixKey, "=" + ref(MatrixKey));
  putFormula(
      cal, cal_rows::kFactorRow, cal_cols::kFirstElement, cal_rows::kFactorRow, last,
      "=INDEX(R.V.!R52C:R92C,MATCH(" + cellR1C1(cal_rows::kFactorRow, cal_cols::kMatrixKey) + ",R.V.!R52C4:R92C4,0))");
  putFormula(cal, cal_rows::kChannelRow, cal_cols::kFirstElement, cal_rows::kChannelRow, last,
             "=" + rowR1C1(cal_rows::kElementRow) + "&" + rowR1C1(cal_rows::kMassRow));
  // Rows 1 and 2 of "Calculation": the element and the mass.
  putFormula(cal, cal_rows::kElementRow, cal_cols::kFirstElement, cal_rows::kMassRow, last,
             fx("=IF(Calculation!R[-{}]C=\"\",\"\",Calculation!R[-{}]C)", cal_rows::kElementRow - 1,
                cal_rows::kElementRow - 1));

  // Standard rows.
  long long o = 0;
  for (long long k = 1; k <= stdNum; ++k) {
    const auto entry = [&](long long j) -> const EleStdEntry& {
      return rs.EleStdTable(static_cast<std::size_t>(k), static_cast<std::size_t>(j));
    };
    const std::string name = entry(1).name;
    const std::string label = entry(1).label;
    const long long count = entry(1).count;
    const long long v = entry(1).refValueRow;
    for (long long j = 1; j <= count; ++j) {
      const long long s = o + j - 1;
      const long long a = entry(j).analysis.value_or(0);
      const long long c = entry(j).calcRow.value_or(0);
      const std::string rows5 = fx("A{},A{},A{},A{},A{}", B0 + s, B1 + s, B2 + s, B3 + s, B9 + s);
      cal.range(rows5).setValue(Variant(static_cast<double>(s + 1)));
      cal.range(fx("C{},C{},C{},C{},C{}", B0 + s, B1 + s, B2 + s, B3 + s, B9 + s)).setValue(Variant(name));
      cal.range(fx("B{},B{},B{}", B0 + s, B2 + s, B9 + s)).setValue(Variant(label));
      cal.range(fx("B{},B{}", B1 + s, B3 + s)).setValue(Variant("Given"));
      cal.setFormula(static_cast<std::int32_t>(B0 + s), 4, "=RC1&\"_\"&RC3");
      cal.setFormula(static_cast<std::int32_t>(B2 + s), 4, fx("=R[{}]C", B3 - B2));
      cal.setValue(static_cast<std::int32_t>(B3 + s), 4, Variant("UAll"));
      rv.setValue(static_cast<std::int32_t>(700 + s), 4, Variant(name));

      // The blank pseudo-standard (laser runs, and solution runs with element
      // reference materials): no analysis, the point (0, 0).
      if (name == "Blank" && (laser || !entry(j).analysis)) {
        const std::string lastLetters = columnLetters(last);
        cal.range(fx("E{}:", B0 + s) + lastLetters + std::to_string(B0 + s) + fx(",E{}:", B1 + s) + lastLetters +
                  std::to_string(B1 + s))
            .setValue(Variant(0.0));
      } else {
        putFormula(cal, B0 + s, 5, B0 + s, last, fx("=Calculation!R{}C", c));
        if (solution) {
          cal.setFormula(static_cast<std::int32_t>(B1 + s), 4,
                         "=IF(ISNUMBER(" + frame::analysisRowRef(frame::analysis_columns::kDilution, a) + ")=TRUE," +
                             frame::analysisRowRef(frame::analysis_columns::kDilution, a) + ",1)");
          putFormula(cal, B1 + s, 5, B1 + s, last,
                     fx("=IF(R.V.!R{}C=\"\",\"\",if(Calculation!R3C=\"Counts\",R.V.!R{}C/RC4,R.V.!R{}C))", v, v, v));
        } else {
          cal.setFormula(
              static_cast<std::int32_t>(B1 + s), 4,
              fx("=IF(" + ref(InternalStandard) + "=\"\",1,INDEX(R.V.!R{}C5:R{}C[{}]," + ref(InternalStdIndex) + "))",
                 v, v, g.n));
          putFormula(cal, B1 + s, 5, B1 + s, last,
                     fx("=IF(ISERROR(R.V.!R{}C*" + rowR1C1(cal_rows::kFactorRow) + "/RC4)=TRUE,0,R.V.!R{}C*" +
                            rowR1C1(cal_rows::kFactorRow) + "/RC4)",
                        v, v));
        }
      }
      // The use flags of the analysis: any text keeps the pair in use.
      putValue(cal, B9 + s, 5, B9 + s, last, Variant(std::to_string(s + 1) + name));
    }
    o += count;
  }

  // The pairs in use, all standard analyses at once.
  putFormula(cal, B2, 5, B2 + o - 1, last,
             fx("=IF(RC4=\"DAll\",\"\",IF(R[{}]C=\"\",\"\",IF(RC3=\"Blank\",0,If(R[-{}]C=0,\"\",R[-{}]C))))", B9 - B2,
                B2 - B0, B2 - B0));
  putFormula(cal, B3, 5, B3 + o - 1, last,
             fx("=IF(R[-{}]C=\"\",\"\",IF(RC4=\"DAll\",\"\",IF(R[{}]C=\"\",\"\",If(R[-{}]C=0,IF(RC3=\"Blank\",0,\"\"),"
                "R[-{}]C))))",
                B3 - B2, B9 - B3, B3 - B1, B3 - B1));

  if (solution) {
    cal.setValue(static_cast<std::int32_t>(B1 - 1), 4, Variant("Dilution Factor"));
    if (o > 0) {
      sheet::ConditionalFormat cf;
      cf.ranges = {sheet::CellRect{static_cast<std::int32_t>(B1), 4, static_cast<std::int32_t>(B1 + o - 1), 4}};
      cf.type = sheet::CfType::CellValue;
      cf.op = sheet::CfOperator::Equal;
      cf.formula1 = "1";
      cf.interiorColor = 3;
      cal.decor().conditionalFormats.push_back(cf);
    }
  }

  // Summary rows.
  cal.setValue(g.caliSummaryRow + 8, 1, Variant("Ave(Obtained)"));
  cal.setValue(g.caliSummaryRow + 9, 1, Variant("Ave(Given)"));
  putValue(cal, g.caliSummaryRow + 11, 1, g.caliSummaryRow + 12, 1, Variant("I0"));
  putFormula(cal, g.caliSummaryRow, 5, g.caliSummaryRow, last,
             fx("=correl(R{}C:R{}C,R{}C:R{}C)", B2, B2 + g.M - 1, B3, B3 + g.M - 1));
  putFormula(cal, g.caliSummaryRow + 1, 5, g.caliSummaryRow + 1, last, fx("=R{}C", B8));
  putFormula(cal, g.caliSummaryRow + 2, 5, g.caliSummaryRow + 2, last,
             fx("=IF(R{}C1=\"Normal\",IF(" + rowR1C1(cal_rows::kZeroInterceptRow) + "=\"I0\",0,R{}C-R{}C*R[-1]C),0)",
                g.caliSummaryRow + 11, g.caliSummaryRow + 9, g.caliSummaryRow + 8));
  putValue(cal, g.caliSummaryRow + 3, 5, g.caliSummaryRow + 3, last, Variant("FitLine"));
  putFormula(cal, g.caliSummaryRow + 4, 5, g.caliSummaryRow + 4, last, "=R[2]C*R[-3]C+R[-2]C");
  putFormula(cal, g.caliSummaryRow + 5, 5, g.caliSummaryRow + 5, last, "=R[2]C*R[-4]C+R[-3]C");
  putFormula(cal, g.caliSummaryRow + 6, 5, g.caliSummaryRow + 6, last, fx("=Min(R{}C:R{}C)", B2, B2 + g.M));
  putFormula(cal, g.caliSummaryRow + 7, 5, g.caliSummaryRow + 7, last, fx("=Max(R{}C:R{}C)", B2, B2 + g.M));
  putFormula(cal, g.caliSummaryRow + 8, 5, g.caliSummaryRow + 8, last, fx("=average(R{}C:R{}C)", B2, B2 + g.M));
  putFormula(cal, g.caliSummaryRow + 9, 5, g.caliSummaryRow + 9, last, fx("=average(R{}C:R{}C)", B3, B3 + g.M));
  putFormula(cal, g.caliSummaryRow + 11, 5, g.caliSummaryRow + 11, last, "=if(RC1=\"Normal\",R[-3]C,0)");
  putFormula(cal, g.caliSummaryRow + 12, 5, g.caliSummaryRow + 12, last, "=if(RC1=\"Normal\",R[-3]C,0)");

  // Deviation, weight and slope blocks.
  const std::int32_t e = g.M - 1;  // last standard row of a block, relative to its first
  cal.setValue(static_cast<std::int32_t>(B4 - 1), 1, Variant("Obtained-Ave"));
  putFormula(cal, B4, 1, B4 + e, 1, fx("=R{}C", g.caliSummaryRow + 8));
  putFormula(cal, B4, 2, B4 + e, 3, fx("=R[-{}]C", B4 - B2));
  putFormula(cal, B4, 5, B4 + e, last,
             fx("=IF(RC3<>\"Blank\",IF(R[-{}]C<>\"\",IF(R[-{}]C=\"0\",\"\",R[-{}]C)-R{}C,\"\"),\"\")", B4 - B2, B4 - B2,
                B4 - B2, g.caliSummaryRow + 11));
  cal.setValue(static_cast<std::int32_t>(B5 - 1), 1, Variant("Given-Ave"));
  putFormula(cal, B5, 1, B5 + e, 1, fx("=R{}C", g.caliSummaryRow + 9));
  putFormula(cal, B5, 2, B5 + e, 3, fx("=R[-{}]C", B5 - B3));
  putFormula(cal, B5, 5, B5 + e, last,
             fx("=IF(RC3<>\"Blank\",IF(R[-{}]C<>\"\",IF(R[-{}]C=\"0\",\"\",R[-{}]C)-R{}C,\"\"),\"\")", B5 - B3, B5 - B3,
                B5 - B3, g.caliSummaryRow + 12));
  cal.setValue(static_cast<std::int32_t>(B6 - 1), 1, Variant("Weight of Each Standard"));
  putFormula(cal, B6, 1, B6 + e, 1, fx("=R[-{}]C", B6 - B3));
  putFormula(cal, B6, 3, B6 + e, 3, fx("=R[-{}]C", B6 - B3));
  putFormula(cal, B6, 5, B6 + e, last,
             fx("=IF(R[-{}]C=\"\",0,R[-{}]C/Sum(R{}C:R{}C))", B6 - B3, B6 - B3, B3, B3 + g.M));
  cal.setValue(static_cast<std::int32_t>(B7 - 1), 1, Variant("Weighted Slope (Given/Obtained) of Each Standard"));
  putFormula(cal, B7, 1, B7 + e, 1, fx("=R[-{}]C", B7 - B3));
  putFormula(cal, B7, 3, B7 + e, 3, fx("=R[-{}]C", B7 - B3));
  putFormula(cal, B7, 5, B7 + e, last,
             fx("=IF(R[-{}]C=\"\",\"\",IF(R[-{}]C=\"\",\"\",R[-{}]C*(R[-{}]C/R[-{}]C)))", B7 - B5, B7 - B4, B7 - B6,
                B7 - B5, B7 - B4));
  cal.setValue(static_cast<std::int32_t>(B8), 1, Variant("Content Weighted Average Slope"));
  putFormula(cal, B8, 5, B8, last, fx("=Sum(R{}C:R{}C)", B7, B7 + g.M));

  // The chart mirror: the chosen element's value of every row.
  const long long cc = chartMirrorColumn();
  cal.setValue(cal_rows::kChannelRow, static_cast<std::int32_t>(cc), Variant(1.0));
  const std::string span = cc == 81 ? std::string("RC5:RC80") : fx("RC5:RC{}", last);
  const std::string shown = cellR1C1(cal_rows::kChannelRow, static_cast<std::int32_t>(cc));
  putFormula(cal, cal_rows::kElementRow, cc, B10 + stdAnalysisNum + stdNum + 2, cc,
             "=IF(INDEX(" + span + "," + shown + ")<>\"\",INDEX(" + span + "," + shown + "),0)");
  // The use flags in the mirror name the calibration chart's points in its
  // legend: the running number and the reference material apart ("1 Blank",
  // not the flag's "1Blank"), empty while the pair is out of use.
  if (g.M > 0)
    putFormula(cal, B9, cc, B9 + g.M - 1, cc, "=IF(INDEX(" + span + "," + shown + ")<>\"\",RC1&\" \"&RC3,\"\")");

  CheckStandardsOfEachElement();
}

}  // namespace peltrix::calibration
