#include "calibration/external_calibration.h"

#include <string>

#include "calibration/standard_checks.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "import/analysis_rows.h"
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

long long chartMirrorColumn(const frame::RunGeometry& g) {
  // The solution oxide step uses the columns n + 6 to n + 8.
  return g.n + 8 < 81 ? 81 : g.n + 9;
}

namespace {

// The first rows of the blocks of "Calibration": the standards' obtained (B0)
// and given (B1) values, the pairs in use (B2, B3), the deviations (B4, B5),
// weights (B6), weighted slopes (B7, B8), the use flags (B9) and the results
// of the standards (B10).
struct Blocks {
  long long B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10;
};

}  // namespace

std::string instrumentCalibrationText(const std::vector<std::string>& standards) {
  std::string list;
  for (std::size_t i = 0; i < standards.size(); ++i)
    list += (i == 0 ? "" : i + 1 == standards.size() ? " and " : ", ") + standards[i];
  return "the instrument software calibrated the export's concentrations on its calibration standards (" + list +
         ", of the type \"CalStd\")";
}

namespace {

Blocks blocksOf(const frame::RunGeometry& g) {
  const std::int32_t h = g.M + 2;
  const long long B0 = cal_rows::kFirstStandardRow;
  return {B0, B0 + h, B0 + 2 * h, B0 + 3 * h, g.caliObtainedDevRow, g.caliGivenDevRow, g.caliWeightRow,
          g.caliWeightedSlopeRow, g.caliWeightedAveSlopeRow, g.caliUseFlagRow, g.caliStdResultRow};
}

// No external standards: "Report" shows the drift-corrected values. An export
// the instrument software calibrated is told that its concentrations stand as
// calibrated there.
void sayWithoutStandards(sheet::Workbook& book, const ExternalCalibrationInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t last = g.n + 4;
  const auto stdNum = in.standards.size();
  if (in.standardAnalyses == 0 && stdNum == 0 && !in.hfRun) {
    Sheet* reportSheet = book.sheet("Report");
    if (reportSheet == nullptr) throw RunFailure("The workbook has no \"Report\" sheet");
    Sheet& report = *reportSheet;
    putFormula(report, frame::report_rows::kTitleRow, frame::report_columns::kNumber, g.BO, last,
               frame::calculationMirror(frame::rowOffset(g.calcCorrectedOffset), frame::kOwnCol));
    namespace rep_rows = frame::report_rows;
    namespace rep_cols = frame::report_columns;
    putValue(report, rep_rows::kTitleRow, rep_cols::kNumber, rep_rows::kMassRow, rep_cols::kAnalysisNo, Variant(""));
    if (!in.instrumentCalibrationStandards.empty())
      in.talk->notice("No reference material of the tables stands in this run, but " +
                          instrumentCalibrationText(in.instrumentCalibrationStandards) +
                          ": the run calibrates them no further, and \"Report\" holds them as the export gives them "
                          "(corrected for the drift where the run found its QC analyses).",
                      MsgStyle::OKQuestion, in.messageTitle);
    else
      in.talk->notice("External standards for element content calibration was not found!", MsgStyle::OKQuestion,
                      in.messageTitle);
  } else if (in.laser && in.elementContentRun && stdNum == 1 && in.standardAnalyses == 1 &&
             in.standards.front().name == "Blank") {
    // A laser element-content run whose list names no reference material of
    // element contents: only the blank pseudo-standard stands in the
    // calibration, every content is the spreadsheet's division error, and the
    // run says why.
    in.talk->notice("External standards for element content calibration was not found!", MsgStyle::OKQuestion,
                    in.messageTitle);
  }

}

// The header rows: the matrix factors, the channel labels, the element and the mass.
void writeHeaderRows(Sheet& cal, std::int32_t last) {
  cal.setFormula(cal_rows::kFactorRow, cal_cols::kMatrixKey, "=" + ref(MatrixKey));
  putFormula(cal, cal_rows::kFactorRow, cal_cols::kFirstElement, cal_rows::kFactorRow, last,
             "=" + frame::matrixFormValue(cellR1C1(cal_rows::kFactorRow, cal_cols::kMatrixKey)));
  putFormula(cal, cal_rows::kChannelRow, cal_cols::kFirstElement, cal_rows::kChannelRow, last,
             "=" + rowR1C1(cal_rows::kElementRow) + "&" + rowR1C1(cal_rows::kMassRow));
  // Rows 1 and 2 of "Calculation": the element and the mass.
  putFormula(cal, cal_rows::kElementRow, cal_cols::kFirstElement, cal_rows::kMassRow, last,
             frame::calculationMirror(frame::rowOffset(frame::calculation_rows::kSymbolRow - cal_rows::kElementRow),
                                      frame::kOwnCol));

}

// The standard rows of every block, each standard analysis in its row; returns the count of them.
long long writeStandardRows(Sheet& cal, Sheet& rv, const Blocks& b, const ExternalCalibrationInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t last = g.n + 4;
  const auto [B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10] = b;
  long long o = 0;
  for (const CalibrationStandard& k : in.standards) {
    const std::string& name = k.name;
    const std::string& label = k.label;
    const auto count = static_cast<long long>(k.analyses.size());
    const long long v = k.refValueRow;
    for (long long j = 1; j <= count; ++j) {
      const CalibrationStandard::Analysis& e = k.analyses[static_cast<std::size_t>(j - 1)];
      const long long s = o + j - 1;
      const long long a = e.number.value_or(0);
      const long long c = e.calcRow.value_or(0);
      const auto row = [&](long long block) { return static_cast<std::int32_t>(block + s); };
      for (const long long block : {B0, B1, B2, B3, B9}) {
        cal.setValue(row(block), cal_cols::kNumber, Variant(static_cast<double>(s + 1)));
        cal.setValue(row(block), cal_cols::kStandardName, Variant(name));
      }
      for (const long long block : {B0, B2, B9}) cal.setValue(row(block), cal_cols::kLabel, Variant(label));
      for (const long long block : {B1, B3}) cal.setValue(row(block), cal_cols::kLabel, Variant("Given"));
      cal.setFormula(row(B0), cal_cols::kAnalysisKey, "=" + frame::colR1C1(cal_cols::kNumber) + "&\"_\"&" +
                                                          frame::colR1C1(cal_cols::kStandardName));
      cal.setFormula(row(B2), cal_cols::kUseSwitch, "=" + frame::rowOffsetR1C1(B3 - B2));
      cal.setValue(row(B3), cal_cols::kUseSwitch, Variant("UAll"));
      rv.setValue(static_cast<std::int32_t>(700 + s), 4, Variant(name));

      // The blank pseudo-standard (laser runs, and solution runs with element
      // reference materials): no analysis, the point (0, 0).
      if (name == "Blank" && (in.laser || !e.number)) {
        for (const long long block : {B0, B1}) putValue(cal, block + s, cal_cols::kFirstElement, block + s, last, 0.0);
      } else {
        putFormula(cal, B0 + s, 5, B0 + s, last, "=" + frame::calculationRef(c));
        const std::string factor = frame::colR1C1(cal_cols::kGivenFactor);
        // The material's reference value in the formula's own column.
        const std::string given = frame::referenceRowRef(static_cast<std::int32_t>(v));
        if (in.solution) {
          const std::string kind = frame::calculationRef(frame::calculation_rows::kKindRow);
          cal.setFormula(row(B1), cal_cols::kGivenFactor,
                         "=IF(ISNUMBER(" + frame::analysisRowRef(frame::analysis_columns::kDilution, a) + ")=TRUE," +
                             frame::analysisRowRef(frame::analysis_columns::kDilution, a) + ",1)");
          putFormula(cal, B1 + s, 5, B1 + s, last,
                     fx("=IF({}=\"\",\"\",if({}=\"Counts\",{}/{},{}))", given, kind, given, factor, given));
        } else {
          // The internal standard's reference value: its channel's column of the material's row.
          const std::string materialRow =
              std::string(frame::kReferenceSheet) + "!" +
              frame::r1c1(frame::atRow(static_cast<std::int32_t>(v)), frame::atCol(frame::reference_columns::kFirstValue),
                          frame::atRow(static_cast<std::int32_t>(v)), frame::colOffset(g.n));
          cal.setFormula(row(B1), cal_cols::kGivenFactor,
                         "=IF(" + ref(InternalStandard) + "=\"\",1,INDEX(" + materialRow + "," + ref(InternalStdIndex) +
                             "))");
          const std::string matrixFactor = rowR1C1(cal_rows::kFactorRow);
          putFormula(cal, B1 + s, 5, B1 + s, last,
                     fx("=IF(ISERROR({}*{}/{})=TRUE,0,{}*{}/{})", given, matrixFactor, factor, given, matrixFactor,
                        factor));
        }
      }
      // The use flags of the analysis: any text keeps the pair in use.
      putValue(cal, B9 + s, 5, B9 + s, last, Variant(std::to_string(s + 1) + name));
    }
    o += count;
  }

  return o;
}

// The pairs in use, all standard analyses at once; a solution run's dilution factors flagged.
void writePairsInUse(Sheet& cal, const Blocks& b, long long o, const ExternalCalibrationInputs& in) {
  const std::int32_t last = in.geometry.n + 4;
  const auto [B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10] = b;
  const std::string dropped = frame::colR1C1(cal_cols::kUseSwitch) + "=\"DAll\"";
  const std::string blank = frame::colR1C1(cal_cols::kStandardName) + "=\"Blank\"";
  using frame::rowOffsetR1C1;
  const std::string obtained = rowOffsetR1C1(B0 - B2);
  putFormula(cal, B2, 5, B2 + o - 1, last,
             fx("=IF({},\"\",IF({}=\"\",\"\",IF({},0,If({}=0,\"\",{}))))", dropped, rowOffsetR1C1(B9 - B2), blank,
                obtained, obtained));
  const std::string given = rowOffsetR1C1(B1 - B3);
  putFormula(cal, B3, 5, B3 + o - 1, last,
             fx("=IF({}=\"\",\"\",IF({},\"\",IF({}=\"\",\"\",If({}=0,IF({},0,\"\"),{}))))",
                rowOffsetR1C1(B2 - B3), dropped, rowOffsetR1C1(B9 - B3), given, blank, given));

  if (in.solution) {
    cal.setValue(static_cast<std::int32_t>(B1 - 1), cal_cols::kGivenFactor, Variant("Dilution Factor"));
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

}

// The summary rows: correlation, slope, intercept, fit line, range and averages.
void writeSummaryRows(Sheet& cal, const Blocks& b, const frame::RunGeometry& g) {
  const std::int32_t last = g.n + 4;
  const auto [B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10] = b;
  cal.setValue(g.caliSummaryRow + 8, 1, Variant("Ave(Obtained)"));
  cal.setValue(g.caliSummaryRow + 9, 1, Variant("Ave(Given)"));
  putValue(cal, g.caliSummaryRow + 11, 1, g.caliSummaryRow + 12, 1, Variant("I0"));
  using frame::rowsR1C1;
  putFormula(cal, g.caliSummaryRow, 5, g.caliSummaryRow, last,
             fx("=correl({},{})", rowsR1C1(B2, B2 + g.M - 1), rowsR1C1(B3, B3 + g.M - 1)));
  putFormula(cal, g.caliSummaryRow + 1, 5, g.caliSummaryRow + 1, last, "=" + rowR1C1(B8));
  putFormula(cal, g.caliSummaryRow + 2, 5, g.caliSummaryRow + 2, last,
             fx("=IF({}=\"Normal\",IF({}=\"I0\",0,{}-{}*R[-1]C),0)",
                cellR1C1(g.caliSummaryRow + 11, cal_cols::kInterceptSwitch), rowR1C1(cal_rows::kZeroInterceptRow),
                rowR1C1(g.caliSummaryRow + 9), rowR1C1(g.caliSummaryRow + 8)));
  putValue(cal, g.caliSummaryRow + 3, 5, g.caliSummaryRow + 3, last, Variant("FitLine"));
  putFormula(cal, g.caliSummaryRow + 4, 5, g.caliSummaryRow + 4, last, "=R[2]C*R[-3]C+R[-2]C");
  putFormula(cal, g.caliSummaryRow + 5, 5, g.caliSummaryRow + 5, last, "=R[2]C*R[-4]C+R[-3]C");
  const std::string obtainedInUse = rowsR1C1(B2, B2 + g.M), givenInUse = rowsR1C1(B3, B3 + g.M);
  putFormula(cal, g.caliSummaryRow + 6, 5, g.caliSummaryRow + 6, last, fx("=Min({})", obtainedInUse));
  putFormula(cal, g.caliSummaryRow + 7, 5, g.caliSummaryRow + 7, last, fx("=Max({})", obtainedInUse));
  putFormula(cal, g.caliSummaryRow + 8, 5, g.caliSummaryRow + 8, last, fx("=average({})", obtainedInUse));
  putFormula(cal, g.caliSummaryRow + 9, 5, g.caliSummaryRow + 9, last, fx("=average({})", givenInUse));
  const std::string ownIntercept = "=if(" + frame::colR1C1(cal_cols::kInterceptSwitch) + "=\"Normal\",R[-3]C,0)";
  putFormula(cal, g.caliSummaryRow + 11, 5, g.caliSummaryRow + 11, last, ownIntercept);
  putFormula(cal, g.caliSummaryRow + 12, 5, g.caliSummaryRow + 12, last, ownIntercept);

}

// The deviation, weight and slope blocks.
void writeSlopeBlocks(Sheet& cal, const Blocks& b, const frame::RunGeometry& g) {
  const std::int32_t last = g.n + 4;
  const auto [B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10] = b;
  const std::int32_t e = g.M - 1;  // last standard row of a block, relative to its first
  cal.setValue(static_cast<std::int32_t>(B4 - 1), 1, Variant("Obtained-Ave"));
  using frame::rowOffsetR1C1;
  using frame::rowsR1C1;
  // The pair's value of the block starting at row `block`, from the formula's own row of the block at `at`.
  const auto inBlock = [](long long block, long long at) { return rowOffsetR1C1(block - at); };
  // Each standard's deviation from the average: its value in use less the average (with the intercept switch).
  const auto deviation = [&](long long at, long long inUse, long long average) {
    const std::string value = inBlock(inUse, at);
    return fx("=IF({}<>\"Blank\",IF({}<>\"\",IF({}=\"0\",\"\",{})-{},\"\"),\"\")",
              frame::colR1C1(cal_cols::kStandardName), value, value, value, rowR1C1(average));
  };
  putFormula(cal, B4, 1, B4 + e, 1, "=" + rowR1C1(g.caliSummaryRow + 8));
  putFormula(cal, B4, 2, B4 + e, 3, "=" + inBlock(B2, B4));
  putFormula(cal, B4, 5, B4 + e, last, deviation(B4, B2, g.caliSummaryRow + 11));
  cal.setValue(static_cast<std::int32_t>(B5 - 1), 1, Variant("Given-Ave"));
  putFormula(cal, B5, 1, B5 + e, 1, "=" + rowR1C1(g.caliSummaryRow + 9));
  putFormula(cal, B5, 2, B5 + e, 3, "=" + inBlock(B3, B5));
  putFormula(cal, B5, 5, B5 + e, last, deviation(B5, B3, g.caliSummaryRow + 12));
  cal.setValue(static_cast<std::int32_t>(B6 - 1), 1, Variant("Weight of Each Standard"));
  putFormula(cal, B6, 1, B6 + e, 1, "=" + inBlock(B3, B6));
  putFormula(cal, B6, 3, B6 + e, 3, "=" + inBlock(B3, B6));
  putFormula(cal, B6, 5, B6 + e, last,
             fx("=IF({}=\"\",0,{}/Sum({}))", inBlock(B3, B6), inBlock(B3, B6), rowsR1C1(B3, B3 + g.M)));
  cal.setValue(static_cast<std::int32_t>(B7 - 1), 1, Variant("Weighted Slope (Given/Obtained) of Each Standard"));
  putFormula(cal, B7, 1, B7 + e, 1, "=" + inBlock(B3, B7));
  putFormula(cal, B7, 3, B7 + e, 3, "=" + inBlock(B3, B7));
  putFormula(cal, B7, 5, B7 + e, last,
             fx("=IF({}=\"\",\"\",IF({}=\"\",\"\",{}*({}/{})))", inBlock(B5, B7), inBlock(B4, B7), inBlock(B6, B7),
                inBlock(B5, B7), inBlock(B4, B7)));
  cal.setValue(static_cast<std::int32_t>(B8), 1, Variant("Content Weighted Average Slope"));
  putFormula(cal, B8, 5, B8, last, fx("=Sum({})", rowsR1C1(B7, B7 + g.M)));

}

// The chart mirror: the chosen element's value of every row.
void writeChartMirror(Sheet& cal, const Blocks& b, const ExternalCalibrationInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t last = g.n + 4;
  const long long stdNum = static_cast<long long>(in.standards.size());
  const long long stdAnalysisNum = in.standardAnalyses;
  const long long B9 = b.B9, B10 = b.B10;
  const long long cc = chartMirrorColumn(g);
  cal.setValue(cal_rows::kChannelRow, static_cast<std::int32_t>(cc), Variant(1.0));
  const std::string span = frame::colsR1C1(cal_cols::kFirstElement, cc == 81 ? 80 : last);
  const std::string shown = cellR1C1(cal_rows::kChannelRow, static_cast<std::int32_t>(cc));
  putFormula(cal, cal_rows::kElementRow, cc, B10 + stdAnalysisNum + stdNum + 2, cc,
             "=IF(INDEX(" + span + "," + shown + ")<>\"\",INDEX(" + span + "," + shown + "),0)");
  // The use flags in the mirror name the calibration chart's points in its
  // legend: the running number and the reference material apart ("1 Blank",
  // not the flag's "1Blank"), empty while the pair is out of use.
  if (g.M > 0)
    putFormula(cal, B9, cc, B9 + g.M - 1, cc,
               "=IF(INDEX(" + span + "," + shown + ")<>\"\"," + frame::colR1C1(cal_cols::kNumber) + "&\" \"&" +
                   frame::colR1C1(cal_cols::kStandardName) + ",\"\")");
}

}  // namespace

ExternalCalibrationResult MakeExternalCalibration(sheet::Workbook& book, const ExternalCalibrationInputs& in) {
  setProgress("Making External Calibration for Element Content!");
  const frame::RunGeometry& g = in.geometry;
  const Blocks b = blocksOf(g);
  ExternalCalibrationResult result;
  result.obtainedUsedRow = static_cast<int>(b.B2);
  result.givenUsedRow = static_cast<int>(b.B3);

  sayWithoutStandards(book, in);

  Sheet* calSheet = book.sheet("Calibration");
  Sheet* rvSheet = book.sheet("R.V.");
  if (calSheet == nullptr || rvSheet == nullptr)
    throw RunFailure("The workbook has no \"Calibration\" or no \"R.V.\" sheet");
  Sheet& cal = *calSheet;
  result.activeSheet = cal.name();

  writeHeaderRows(cal, g.n + 4);
  const long long o = writeStandardRows(cal, *rvSheet, b, in);
  writePairsInUse(cal, b, o, in);
  writeSummaryRows(cal, b, g);
  writeSlopeBlocks(cal, b, g);
  writeChartMirror(cal, b, in);

  result.checks = CheckStandardsOfEachElement(book, {g, in.standards, in.messageTitle, in.talk});
  return result;
}

}  // namespace peltrix::calibration
