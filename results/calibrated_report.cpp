#include "results/calibrated_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calibration/workbook_sheets.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/hf_isotopes.h"
#include "results/isotope_ratios.h"
#include "results/sheet_access.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::analysisRef;
using frame::ref;
namespace ac = frame::analysis_columns;
namespace rep_rows = frame::report_rows;
namespace rep_cols = frame::report_columns;
namespace calc_rows = frame::calculation_rows;
namespace calc_cols = frame::calculation_columns;

namespace {
// The comment of the analysis row `rowOffset` rows below, and with it the
// common-Pb marker.
std::string commentRef(long long rowOffset) { return analysisRef(ac::kComment, rowOffset); }
}  // namespace

namespace {

void redRule(Sheet& s, long long r1, long long c, long long r2) {
  if (r2 < r1) return;
  sheet::ConditionalFormat cf;
  cf.ranges = {sheet::CellRect{i32(r1), i32(c), i32(r2), i32(c)}};
  cf.type = sheet::CfType::CellValue;
  cf.op = sheet::CfOperator::Equal;
  cf.formula1 = "1";
  cf.interiorColor = 3;
  s.decor().conditionalFormats.push_back(cf);
}

// The exports with a data-file column and a sample-name column bring the data
// file first (column B of "Calculation"); "Report" shows the sample name under
// "Sample Name".

// The title row and the dilution column that every solution "Report" layout shares.
void titlesAndDilution(Sheet& report, const frame::RunGeometry& g) {
  report.setValue(rep_rows::kTitleRow, rep_cols::kNumber, Variant("Number"));
  report.setValue(rep_rows::kTitleRow, rep_cols::kSampleName, Variant("Sample Name"));
  report.setValue(rep_rows::kTitleRow, rep_cols::kAnalysisNo, Variant("Analysis No."));
  report.setValue(rep_rows::kTitleRow, rep_cols::kDilution, Variant("Dilution Factor"));
  report.setValue(rep_rows::kNoteRow, rep_cols::kSampleName, Variant("Comments"));
  const std::string dilution = analysisRef(ac::kDilution, frame::analysisRow(1) - 4);  // rows 4 on
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kDilution, g.N + 3, rep_cols::kDilution,
             "=IF(ISNUMBER(" + dilution + ")=TRUE," + dilution + ",1)");
  redRule(report, rep_rows::kFirstAnalysisRow, rep_cols::kDilution, g.N + 3);
}

void solutionDriftCorrectedLayout(Sheet& report, Sheet& calc, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  report.clearContents(sheet::CellRect{1, 1, i32(g.BO), i32(g.n + 4)});
  // Analysis i stands in row cco + 2 + i of the corrected block and in row 3 + i here.
  const frame::RowPart corrected = frame::rowOffset(g.calcCorrectedOffset - 1);
  const auto mirror = [&](long long col) { return frame::calculationMirror(corrected, frame::atCol(i32(col))); };
  const bool swap = in.dataFileFirst;
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kNumber, g.N + 3, rep_cols::kNumber,
             mirror(calc_cols::kNumber));
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kSampleName, g.N + 3, rep_cols::kSampleName,
             mirror(swap ? calc_cols::kKind : calc_cols::kName));
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kAnalysisNo, g.N + 3, rep_cols::kAnalysisNo,
             mirror(swap ? calc_cols::kName : calc_cols::kKind));
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kFirstElement, g.N + 3, g.n + 4,
             frame::calculationMirror(corrected, frame::kOwnCol));
  sheet::copy(calc.cells(calc_rows::kSymbolRow, calc_cols::kFirstChannel, calc_rows::kChannelRow, g.n + 4),
              report.cell(rep_rows::kTitleRow, rep_cols::kFirstElement));
  titlesAndDilution(report, g);
}

void solutionLayout(Sheet& report, Sheet& calc, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  // Without element standards there is no calibration line: the report shows
  // the drift-corrected values in the layout of a calibrated report (titles,
  // symbols and masses over the analyses from row 4), so that two isotopes of
  // one element stay apart and every reader of "Report" finds its rows.
  if (in.withoutElementStandards) {
    solutionDriftCorrectedLayout(report, calc, in);
    return;
  }

  sheet::copy(calc.cells(calc_rows::kFirstAnalysisRow, calc_cols::kNumber, g.N + 3, calc_cols::kKind),
              report.cell(rep_rows::kFirstAnalysisRow, rep_cols::kNumber));
  sheet::copy(calc.cells(calc_rows::kSymbolRow, calc_cols::kFirstChannel, calc_rows::kChannelRow, g.n + 4),
              report.cell(rep_rows::kTitleRow, rep_cols::kFirstElement));
  const std::string note = frame::calibrationRef(frame::calibration_rows::kNoteRow);
  putFormula(report, rep_rows::kNoteRow, rep_cols::kFirstElement, rep_rows::kNoteRow, g.n + 4,
             "=if(" + note + "=\"\",\"\"," + note + ")");
  // An empty corrected value stays empty (no text times a number).
  const std::string value = frame::calculationRef(frame::rowOffset(g.calcFirstRow - 4), frame::kOwnCol);
  putFormula(report, rep_rows::kFirstAnalysisRow, rep_cols::kFirstElement, g.N + 3, g.n + 4,
             fx("=IF({}=\"\",\"\",({}*{}+{})*IF({}=\"Counts\",{},1))", value, value,
                frame::calibrationRef(g.caliSlopeRow), frame::calibrationRef(g.caliInterceptRow),
                frame::calculationRef(frame::calculation_rows::kKindRow), frame::colR1C1(rep_cols::kDilution)));
  // The contents the export's values cannot support: a channel without a count
  // reads "No signal", a concentration below the blank "b.d.l." while it is.
  for (const frame::ChannelMark& m : frame::channelMarks()) {
    if (m.analysis < 1 || m.analysis > g.N || m.column < frame::analysis_sheet_columns::kFirstChannel ||
        m.column > g.lastChannelCol())
      continue;
    const std::int32_t row = rep_rows::kFirstAnalysisRow + m.analysis - 1;
    if (m.kind == frame::ChannelMark::Kind::NoSignal) {
      report.setValue(row, m.column, Variant(frame::kNoSignalMark));
      continue;
    }
    const std::string value = frame::calculationRef(m.analysis + 3);
    const std::string body = report.formula(row, m.column).substr(1);
    report.setFormula(row, m.column,
                      "=IF(ISNUMBER(" + value + "),IF(" + value + "<0,\"" + frame::kBelowDetectionMark + "\"," + body +
                          ")," + body + ")");
  }
  titlesAndDilution(report, g);
}

// "raw" over a ratio column of a Pb or Li run that is not calibrated on the
// isotope standard: no external calibration ("NoEs"), or no positive
// reference value or coefficient (the corrected rows keep the measured ratio).
std::string rawMark(const frame::RunGeometry& g, long long calcCol) {
  const frame::ColPart column = frame::atCol(i32(calcCol));
  const auto cell = [&](std::int32_t row) { return frame::calculationRef(frame::atRow(row), column); };
  const std::string factor = cell(g.calcDriftRow + 3) + "*" + cell(g.calcDriftCoefOffset + 3);
  return fx("=IF(OR({}=\"NoEs\",IF(ISNUMBER({}),{}<=0,TRUE)),\"raw\",\"\")", cell(g.calcDriftRow + 2), factor,
            factor);
}

// The analysis columns and the comment of each analysis: the analyst's
// comment and the standard's role, after the analysis' own mark where it had
// no gas blank ("No gas blank; ExtCalStd").
void ratioCommentColumn(Sheet& report, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastRow = g.BO - 2;
  const peltrix::ProDataType type = in.calculationType;
  putFormula(report, rep_rows::kTitleRow, rep_cols::kNumber, lastRow, rep_cols::kAnalysisNo,
             frame::calculationMirror(frame::rowOffset(g.calcCorrectedOffset), frame::kOwnCol));
  const std::string comments =
      "IF(" + commentRef(frame::analysisRow(1) - 3) + "=\"\",\"\"," + commentRef(frame::analysisRow(1) - 3) +
      ")&IF(RIGHT(ElementSummary!R[8]C[-1],3)=\"Std\","
      "\"ExtCalStd\",IF(RIGHT(ElementSummary!R[8]C[-1],3)=\"QCS\",\"QCStd\",\"\"))";
  const std::string noGasBlank = analysisRef(ac::kNoGasBlank, frame::analysisRow(1) - 3);
  const std::string comment =
      "=IF(" + noGasBlank + "=\"\",\"\"," + noGasBlank + "&IF(" + comments + "=\"\",\"\",\"; \"))&" + comments;
  putFormula(report, rep_rows::kRatioFirstRow, 4, lastRow, 4, comment);
  // An analysis whose interference correction the analyst switched off
  // ("Ignore ... interferences", its sheet's switch cell) says so beside its
  // ratios, which then keep the interfering isotope.
  if ((type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::OsIsoRatio) && g.H >= 2 &&
      !in.interferingIsotope.empty()) {
    const long long switchCol = 4 * g.n + g.E + 5 + frame::isotopeBlockShift(g.n, g.E, g.ff);
    const std::string mark = " " + in.interferingIsotope + " not subtracted";
    for (long long i = 1; i <= g.N; ++i)
      report.setFormula(i32(i + 2), 4,
                        comment + "&IF(" + frame::quotedSheet(in.analysisName(static_cast<int>(i))) + "!" +
                            frame::r1c1(frame::atRow(g.H - 1), frame::atCol(i32(switchCol))) +
                            "=\"NoInterferenceCor\",\"" + mark + "\",\"\")");
  }
}

// The ratio columns with their uncertainties, the reference columns (every
// system but Pb) and the isobar monitor columns.
void ratioColumns(Sheet& report, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastRow = g.BO - 2;
  const peltrix::ProDataType type = in.calculationType;
  // Pb and Li ratios have no mass-bias correction of their own: row 2 marks a
  // column that the external calibration does not correct "raw".
  const bool rawRatiosPossible = type == ProDataType::PbIsoRatio || type == ProDataType::LiIsoRatio;
  const frame::RowPart corrected = frame::rowOffset(g.calcCorrectedOffset);
  for (long long k = 1; k <= g.E; ++k) {
    const long long c = 4 + k;
    const long long valueCol = 3 + 2 * k, uncCol = 4 + 2 * k;
    const frame::ColPart ratio = frame::atCol(i32(g.n + c));
    const std::string value = frame::calculationRef(corrected, ratio),
                      sigma = frame::calculationRef(corrected, frame::atCol(i32(g.D + c)));
    putFormula(report, rep_rows::kTitleRow, valueCol, rep_rows::kRatioSubtitleRow, valueCol,
               frame::calculationMirror(corrected, ratio));
    putFormula(report, rep_rows::kRatioFirstRow, valueCol, lastRow, valueCol,
               fx("=IF({}=0,\"\",{})", value, value));
    putFormula(report, rep_rows::kRatioFirstRow, uncCol, lastRow, uncCol,
               fx("=IF(iserror({})=true,\"\",{})", sigma, sigma));
    if (rawRatiosPossible) {
      report.setFormula(rep_rows::kRatioSubtitleRow, i32(valueCol), rawMark(g, g.n + c));
    } else {
      // Under the ratio's name, the title of a ratio that no isotope standard
      // calibrates ("Ratio not calibrated (as measured)": the run went on
      // without one), as "ElementSummary" shows it over "Ratio".
      const std::string title = frame::calculationRef(frame::atRow(i32(g.calcDriftRow - 1)), ratio);
      const std::string below = frame::calculationRef(corrected, ratio);
      report.setFormula(rep_rows::kRatioSubtitleRow, i32(valueCol),
                        fx("=IF({}=\"{}\",{},IF({}=\"\",\"\",{}))", title, kNotCalibratedRatioTitle, title, below,
                           below));
    }
    // The sigma of a ratio not calibrated says so, as its ratio does.
    report.setFormula(rep_rows::kTitleRow, i32(uncCol),
                      "=" + ref(SigmaLevel) + " & \"σ\"&" +
                          NotCalibratedWordsFormula(frame::cellR1C1(rep_rows::kRatioSubtitleRow, i32(valueCol))));
  }
  if (type != ProDataType::PbIsoRatio) {
    const std::int32_t refCol = 2 * g.E + 5;
    report.setValue(rep_rows::kTitleRow, refCol, Variant(in.firstRatioName));
    report.setValue(rep_rows::kTitleRow, refCol + 1, Variant("1σ"));
    report.setValue(rep_rows::kRatioSubtitleRow, refCol, Variant("Ref"));
    report.setValue(rep_rows::kRatioSubtitleRow, refCol + 1, Variant("Ref"));
    const auto refFormula = [](const char* suffix) {
      const std::string key = frame::colR1C1(rep_cols::kMaterial) + " & \"" + suffix + "\"";
      return "=if(iserror(Match(" + key + "," + frame::isotopeKeysRef() + ",0))=false,Index(" +
             frame::isotopeRatioRef(1) + ",Match(" + key + "," + frame::isotopeKeysRef() + ",0),0),\"\")";
    };
    putFormula(report, rep_rows::kRatioFirstRow, refCol, lastRow, refCol, refFormula("_Ref"));
    putFormula(report, rep_rows::kRatioFirstRow, refCol + 1, lastRow, refCol + 1, refFormula("_1s"));
    const std::string& scale = in.uncertaintyScale;
    report.setValue(rep_rows::kTitleRow, refCol + 2, Variant("RE"));
    report.setValue(rep_rows::kRatioSubtitleRow, refCol + 2, Variant("(1/" + scale + ")"));
    const std::string reference = frame::colR1C1(refCol);
    putFormula(report, rep_rows::kRatioFirstRow, refCol + 2, lastRow, refCol + 2,
               fx("=if({}<>\"\",{}*({}-{})/{},\"\")", reference, scale, frame::colR1C1(rep_cols::kFirstElement),
                  reference, reference));
  }
  for (long long i = 1; i <= static_cast<long long>(in.isobarMonitorColumns.size()); ++i) {
    const long long col = 2 * g.E + 7 + i;
    const long long mon = in.isobarMonitorColumns[static_cast<std::size_t>(i - 1)];
    // The isobar monitor's column of the value block of "ElementSummary": its heading over the title, its
    // unit and contents under it. A content left empty (a run without an element reference material) stays
    // empty, never 0.
    const frame::ColPart monitor = frame::atCol(i32(mon));
    report.setFormula(rep_rows::kTitleRow, i32(col),
                      "=ElementSummary!" + frame::r1c1(frame::rowOffset(g.summaryValueRow - 4), monitor));
    const std::string content = "ElementSummary!" + frame::r1c1(frame::rowOffset(g.summaryValueRow - 3), monitor);
    putFormula(report, rep_rows::kRatioSubtitleRow, col, g.N + 2, col,
               fx("=IF({}=\"\",\"\",{})", content, content));
  }
}

// The columns of one system: δ7Li with background and raw signal (Li), the
// channels (Sr), the Hf isotope columns (Hf, with their mirror column of
// "Calculation" where the workbook has that sheet).
void systemColumns(Sheet& report, Sheet* calculation, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const peltrix::ProDataType type = in.calculationType;
  if (type == ProDataType::LiIsoRatio) {
    report.setValue(rep_rows::kTitleRow, rep_cols::kLiDelta, Variant("δ7LiLSVEC(‰)"));
    {
      sheet::CellFormat& f = report.decor().formatAt(1, 15);
      f.runs = {sheet::CharRun{1, 1, sheet::Script::Superscript}, sheet::CharRun{4, 5, sheet::Script::Subscript}};
    }
    // δ7Li against L-SVEC's 7Li/6Li of the run's isotope reference table (the
    // value 12.17 where the table has none), from the ratio as "Report" holds
    // it: calibrated on the isotope standard, or raw and marked so.
    // 7Li/6Li of the analysis and its uncertainty.
    const std::string ratio = frame::colR1C1(rep_cols::kFirstElement);
    const std::string ratioSigma = frame::colR1C1(rep_cols::kFirstElement + 1);
    const std::string lsvec = "IF(ISERROR(MATCH(\"L-SVEC_Ref\"," + frame::isotopeKeysRef() + ",0)),12.17,INDEX(" +
                              frame::isotopeRatioRef(1) + ",MATCH(\"L-SVEC_Ref\"," + frame::isotopeKeysRef() + ",0)))";
    putFormula(report, rep_rows::kRatioFirstRow, rep_cols::kLiDelta, g.N + 2, rep_cols::kLiDelta,
               "=IF(" + ratio + "=\"\",\"\",1000*(" + ratio + "-" + lsvec + ")/" + lsvec + ")");
    report.setFormula(rep_rows::kRatioSubtitleRow, rep_cols::kLiDelta,
                      "=" + frame::cellR1C1(rep_rows::kRatioSubtitleRow, rep_cols::kFirstElement));
    report.setFormula(rep_rows::kTitleRow, rep_cols::kLiDeltaSigma, "=" + ref(SigmaLevel) + " & \"σ\"");
    putFormula(report, rep_rows::kRatioFirstRow, rep_cols::kLiDeltaSigma, g.N + 2, rep_cols::kLiDeltaSigma,
               "=IF(" + ratioSigma + "=\"\",\"\",1000/" + lsvec + "*" + ratioSigma + ")");
    report.setValue(rep_rows::kTitleRow, rep_cols::kLiBackground, Variant("Background"));
    report.setValue(rep_rows::kRatioSubtitleRow, rep_cols::kLiBackground, Variant("6Li"));
    report.setValue(rep_rows::kRatioSubtitleRow, rep_cols::kLiBackground + 1, Variant("7Li"));
    report.setValue(rep_rows::kTitleRow, rep_cols::kLiRawSignal, Variant("Raw Signal"));
    report.setValue(rep_rows::kRatioSubtitleRow, rep_cols::kLiRawSignal, Variant("6Li"));
    report.setValue(rep_rows::kRatioSubtitleRow, rep_cols::kLiRawSignal + 1, Variant("7Li"));
    putFormula(report, rep_rows::kRatioFirstRow, rep_cols::kLiBackground, g.N + 2, rep_cols::kLiBackground + 1,
               "=" + frame::calculationRef(frame::rowOffset(2 * g.BO + 1), frame::colOffset(-6)));
    putFormula(report, rep_rows::kRatioFirstRow, rep_cols::kLiRawSignal, g.N + 2, rep_cols::kLiRawSignal + 1,
               "=Calculation!R[1]C[-8]+RC[-2]");
  } else if (type == ProDataType::SrIsoRatio) {
    for (long long j = 1; j <= g.n; ++j)
      putFormula(report, rep_rows::kTitleRow, 16 + j, g.N + 2, 16 + j,
                 frame::calculationMirror(frame::rowOffset(g.calcCorrectedOffset), frame::atCol(i32(j + 4))));
    // The channel's symbol and label, twelve columns left of its column here.
    const frame::ColPart channel = frame::colOffset(-12);
    putFormula(report, rep_rows::kTitleRow, 17, rep_rows::kTitleRow, 16 + g.n,
               "=" + frame::calculationRef(frame::atRow(frame::calculation_rows::kSymbolRow), channel) + " & " +
                   frame::calculationRef(frame::atRow(frame::calculation_rows::kChannelRow), channel));
  } else if (type == ProDataType::HfIsoRatio) {
    AddHfIsotopeColumns(report, calculation, g);
  }
}

void isotopeRatioLayout(Sheet& report, Sheet* calculation, const CalibratedReportInputs& in) {
  ratioCommentColumn(report, in);
  ratioColumns(report, in);
  systemColumns(report, calculation, in);
}

// The contents that are no plain result carry a mark: red where the content is
// negative, yellow where it lies below its detection limit (block 2 of the
// mirror, 2·BlockOffset rows further down).
void contentMarks(Sheet& report, const frame::RunGeometry& g) {
  const sheet::CellRect contents{5, 5, i32(g.N + 4), i32(g.n + 4)};
  if (g.N < 1 || g.n < 1) return;
  // The content of each cell, and its detection limit 2·BlockOffset rows below.
  const std::string content = frame::a1Ref(contents, frame::kOwnRow, frame::kOwnCol);
  const std::string lod = frame::a1Ref(contents, frame::rowOffset(i32(2 * g.BO)), frame::kOwnCol);
  sheet::ConditionalFormat negative;
  negative.ranges = {contents};
  negative.type = sheet::CfType::Expression;
  negative.formula1 = fx("AND(ISNUMBER({}),{}<0)", content, content);
  negative.interiorColor = 3;
  sheet::ConditionalFormat below = negative;
  below.formula1 = fx("AND(ISNUMBER({}),ISNUMBER({}),{}>=0,{}<{})", content, lod, content, content, lod);
  below.interiorColor = 6;
  report.decor().conditionalFormats.push_back(negative);
  report.decor().conditionalFormats.push_back(below);
}

// The extent of the mirror: its blocks' bottom row and its last column.
struct MirrorExtent {
  long long bottom = 0, L = 0;
};

MirrorExtent mirrorExtent(const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const bool ages = in.ageRun;
  const long long K = in.inclusion && !ages ? 5 : 3;
  return {K * g.BO, ages ? g.D + in.pbRatios + 7 : (in.inclusion ? g.n + 4 : g.n + 6)};
}

// Columns A to C from row 1, the element columns from row 2, and the comment
// of each analysis.
void mirrorBlocks(Sheet& report, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const bool ages = in.ageRun;
  const auto [bottom, L] = mirrorExtent(in);

  // Columns A to C from row 1, the element columns from row 2. The working
  // columns of an age run's result block, the use flags (DataColNum + 5) and
  // the chart flags (DataColNum + 10), stay out of it: "Report" keeps them as
  // empty separators, not a column of 1s under a stray label.
  std::vector<sheet::CellRect> mirrored = {
      sheet::CellRect{rep_rows::kTitleRow, rep_cols::kNumber, i32(bottom), rep_cols::kAnalysisNo}};
  if (ages) {
    for (const auto& [c1, c2] : {std::pair<long long, long long>{rep_cols::kFirstElement, g.D + 4},
                                 {g.D + 6, g.D + 9}, {g.D + 11, L}})
      mirrored.push_back(sheet::CellRect{rep_rows::kMassRow, i32(c1), i32(bottom), i32(c2)});
  } else {
    mirrored.push_back(sheet::CellRect{rep_rows::kMassRow, rep_cols::kFirstElement, i32(bottom), i32(L)});
  }
  const std::string summaryValue = frame::rowOffsetR1C1(g.summaryValueRow - 5);
  sheet::Range(report, mirrored)
      .setFormula(fx("=IF(ElementSummary!{}=\"\",\"\",ElementSummary!{})", summaryValue, summaryValue));
  // The comment of each analysis, and "(outside the QCs)" for an analysis
  // measured before the first or after the last QC analysis: its drift factor
  // is the nearest QC analysis' own, its drift beyond them not corrected.
  const long long qcCount = in.qcCount;
  std::string outside = "\"\"";
  if (qcCount > 0 && in.qcListRow > 0) {
    const std::string qc = frame::calculationRef(i32(in.qcListRow), calc_cols::kNumber,
                                                 i32(in.qcListRow + qcCount - 1), calc_cols::kNumber);
    const std::string number = frame::colR1C1(rep_cols::kNumber);
    outside = "IF(AND(ISNUMBER(" + number + "),COUNT(" + qc + ")>0),IF(OR(" + number + "<MIN(" + qc + ")," + number +
              ">MAX(" + qc + ")),\"(outside the QCs)\",\"\"),\"\")";
  }
  const long long toAnalysis = frame::analysisRow(1) - rep_rows::kSummaryFirstAnalysisRow;  // rows 5 on
  const std::string commonPb = analysisRef(ac::kCommonPb, toAnalysis);
  // Under internal-standard normalisation, an analysis without a positive
  // content of the element: its contents are #N/A, and the row says why.
  const std::string content = analysisRef(ac::kInternalStdPpm, toAnalysis);
  const std::string noContent = "\"" + std::string(kNoInternalStandardContentMark) + "\"";
  const std::string code = ref(NormalizationCode);  // "ElementSummary!R10C4"
  const std::string missing = "IF(OR(" + code + "=\"SEC\"," + code + "=\"AYCF\"),\"\",IF(ISNUMBER(" + content +
                              "),IF(" + content + ">0,\"\"," + noContent + ")," + noContent + "))";
  // A window shorter than its ablation says so with both lengths; an analysis
  // without a gas blank before its ablation is marked "No gas blank".
  const std::string window = analysisRef(ac::kWindowNote, toAnalysis);
  const std::string noGasBlank = analysisRef(ac::kNoGasBlank, toAnalysis);
  // The notes, each after "; ": the analyst's comment (with the run's marks of
  // a damaged analysis), the common-Pb mark, "(outside the QCs)", a missing
  // internal-standard content, "No gas blank", the window's, and in an age run
  // why a ratio, age or concordance of the row is empty.
  std::vector<std::string> notes = {commentRef(toAnalysis), commonPb, outside, missing, noGasBlank, window};
  if (ages) {
    const std::string use =
        "ElementSummary!" + frame::r1c1(frame::rowOffset(g.summaryValueRow - 5), frame::atCol(g.D + 5));
    notes.push_back("IF(" + use + "=1,\"\",\"not in use (hidden): no ratios and ages\")");
    notes.push_back(fx("IF(AND(ISNUMBER({}),NOT(ISNUMBER({}))),\"no 207Pb/206Pb age: the ratio lies outside the "
                       "age equation's range (0.046 to 0.69)\",\"\")",
                       frame::colR1C1(g.n + 5), frame::colR1C1(g.D + 6)));
    // One of the two ages without the other.
    const std::string age235 = frame::colR1C1(g.D + 7), age238 = frame::colR1C1(g.D + 8);
    notes.push_back(fx("IF(AND(OR(ISNUMBER({}),ISNUMBER({})),NOT(AND(ISNUMBER({}),ISNUMBER({})))),\"no "
                       "concordance: it needs both the 207Pb/235U and the 206Pb/238U age\",\"\")",
                       age235, age238, age235, age238));
  }
  std::string joined;
  for (const std::string& n : notes) joined += (joined.empty() ? "" : "&") + ("IF(" + n + "=\"\",\"\",\"; \"&" + n + ")");
  putFormula(report, rep_rows::kSummaryFirstAnalysisRow, 4, g.N + 4, 4, "=MID(" + joined + ",3,4000)");
  contentMarks(report, g);
  // Column C of the header rows and of the rows above the lower blocks' analyses.
  for (const std::int32_t row : {rep_rows::kTitleRow, rep_rows::kMassRow, g.N + 6, 2 * g.N + 10})
    report.clearContents(sheet::CellRect{row, rep_cols::kAnalysisNo, row, rep_cols::kAnalysisNo});
}

// The rows of the reference materials under the mirror, the isotopes the
// normalisation to the total counts, the legend of the marks and the scroll area.
void referenceRows(Sheet& report, Sheet& info, const CalibratedReportInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const auto [bottom, L] = mirrorExtent(in);
  const long long stdNum = in.elementStandards;
  const std::string code = ref(NormalizationCode);
  for (long long i = 1; i <= stdNum - 1; ++i) {
    report.setValue(i32(bottom + 1 + i), 1, Variant("Ref."));
    report.setValue(i32(bottom + 1 + i), 3, Variant(info.text(27, i32(4 + i))));
  }
  if (stdNum - 1 > 0) {
    // A value the reference table does not give (an element it has no column
    // of, such as Hg) is an empty cell, not an error.
    const std::string value = "INDEX(" + frame::materialsRef() + ",MATCH(" + frame::colR1C1(rep_cols::kMaterial) + "," +
                              frame::materialNamesRef() + ",0))";
    putFormula(report, bottom + 2, 5, bottom + stdNum, g.D + 4,
               "=IF(ISNUMBER(" + value + ")," + value + "*IF(" + frame::summaryRef(frame::summary_rows::kClassRow) +
                   "=\"Trace\",1," + frame::summaryRef(frame::summary_rows::kKValueRow) + "/10000),\"\")");
    report.decor().applyFormat(
        sheet::CellRect{i32(bottom + 2), 1, i32(bottom + stdNum), i32(std::max<long long>(L, g.D + 4))},
        [](sheet::CellFormat& f) {
          f.font.color = 3;
          f.font.bold = true;
        });
  }
  // Under the reference rows: which isotope of each element the normalisation
  // to the analysis total counts (one per element), while that strategy is in
  // force; the legend of the marks in the last row.
  const long long totalRow = SummaryReportRows(in).lastRow - 1;
  report.setFormula(i32(totalRow), 1, "=IF(" + code + "=\"AYCF\",\"In the total (one isotope per element)\",\"\")");
  putFormula(report, totalRow, 5, totalRow, g.n + 4,
             "=IF(" + code + "<>\"AYCF\",\"\",IF(" + frame::summaryRef(frame::summary_rows::kInTotalRow) +
                 "=1,\"yes\",\"no\"))");
  // Right-aligned under the contents of their columns, as the numbers stand.
  report.decor().applyFormat(sheet::CellRect{i32(totalRow), 5, i32(totalRow), i32(g.n + 4)},
                             [](sheet::CellFormat& f) { f.horizontal = sheet::HAlign::Right; });
  report.setValue(i32(totalRow + 1), 1,
                  Variant("Marks of the contents: red = negative, yellow = below the detection limit; \"(outside the QCs)\" "
                          "beside an analysis = measured before the first or after the last QC analysis, its drift "
                          "factor that of the nearest QC analysis; \"" +
                          std::string(kNoInternalStandardContentMark) +
                          "\" = internal-standard normalisation without a content of the element for the analysis "
                          "(\"Information\", column H): its contents are #N/A"));
  // The scroll area reaches column CD, or the last mirrored column where it lies beyond.
  constexpr long long kColumnCD = 82;
  report.setScrollArea(frame::a1Area(sheet::CellRect{1, 1, i32(bottom + stdNum + 6), i32(std::max(kColumnCD, L))}));
}

void summaryMirrorLayout(Sheet& report, Sheet& info, const CalibratedReportInputs& in) {
  mirrorBlocks(report, in);
  referenceRows(report, info, in);
}

}  // namespace

SummaryReportExtent SummaryReportRows(const CalibratedReportInputs& in) {
  const auto [bottom, L] = mirrorExtent(in);
  const long long blocks = in.inclusion && !in.ageRun ? 5 : 3;
  return {blocks, in.geometry.BO, bottom + std::max<long long>(in.elementStandards, 1) + 3, L};
}

void BuildCalibratedReport(sheet::Workbook& book, const CalibratedReportInputs& in) {
  Sheet& report = calibration::requiredSheet(book, "Report");
  if (in.solution) {
    solutionLayout(report, calibration::requiredSheet(book, "Calculation"), in);
  } else if (in.laser) {
    if (in.isotopeRatioRun)
      isotopeRatioLayout(report, book.sheet("Calculation"), in);
    else
      summaryMirrorLayout(report, calibration::requiredSheet(book, "Information"), in);
  }
}

}  // namespace peltrix::results
