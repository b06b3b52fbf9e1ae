#include "import/analysis_rows.h"

#include <stdexcept>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::import {

namespace {

sheet::Sheet& infoSheet() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  sheet::Sheet* s = rs.ExcelBook->sheet("Information");
  if (s == nullptr) throw ui::StatementFailure("no sheet Information");
  return *s;
}

void highlightZero(sheet::Sheet& s, std::int32_t col, std::int32_t lastRow, int colorIndex) {
  sheet::ConditionalFormat cf;
  cf.ranges = {sheet::CellRect{101, col, lastRow, col}};
  cf.type = sheet::CfType::CellValue;
  cf.op = sheet::CfOperator::Equal;
  cf.formula1 = "0";
  cf.interiorColor = colorIndex;
  s.decor().conditionalFormats.push_back(cf);
}

}  // namespace

void WriteAnalysisTable() {
  RunState& rs = run();
  const int N = rs.AnalysisNum;
  const double R = N + 4;
  rs.BlockOffset = static_cast<int>(R);
  const bool inclusion = rs.SampleType.is(SampleKind::Inclusion);
  const double K = inclusion ? 6 : 3;
  rs.SummaryBlockCount = static_cast<int>(K);
  rs.CalcDriftCoefOffset = static_cast<int>((inclusion ? 8 : 5) * R);
  rs.CalcCorrectedOffset = static_cast<int>((inclusion ? 9 : 6) * R);
  const double corrected = variantNumber(rs.CalcCorrectedOffset);
  rs.CalcFirstRow = static_cast<int>(corrected + 3);
  rs.CalcDriftRow = static_cast<int>(K * R + 4);
  rs.CalcQCListRow = static_cast<int>(K * R + 8);
  rs.KdRowOffset = static_cast<int>(corrected + 3 * R + 2);
  rs.SummaryValueRow = static_cast<int>(R + 11);
  rs.SummaryUncertRow = static_cast<int>(2 * R + 11);
  rs.SummaryLODRow = static_cast<int>(3 * R + 11);
  rs.SummaryInclValueRow = static_cast<int>(4 * R + 11);
  rs.SummaryInclUncertRow = static_cast<int>(5 * R + 11);
  rs.SummaryHostRow = static_cast<int>(6 * R + 11);
  if (rs.ReopenFlag) return;

  sheet::Sheet& info = infoSheet();
  frame::writeCell(info, frame::CellId::CorrectedOffset, corrected);
  frame::writeCell(info, frame::CellId::AnalysisNum, N);
  const auto last = static_cast<std::int32_t>(N + 100);
  if (last < 101) return;  // no analysis rows
  highlightZero(info, 26, last, 4);
  info.cells(101, 6, last, 6).setValue(100);
  if (rs.SampleType.is(SampleKind::Sulfide))
    info.cells(101, 7, last, 7).setFormula("=IF(RC3=\"EleSTD\",1,2)");
  else
    info.cells(101, 7, last, 7)
        .setFormula("=IF(RC3<>\"EleSTD\",IF(" + frame::r1c1(frame::CellId::MatrixForm) + "=\"SulfideForm\",1,0.75),0.5)");
  info.cells(101, 9, last, 9).setFormula("=RC8*10000");
  highlightZero(info, 8, last, 6);
  if (rs.DataKind == DataKind::Solution) {
    // The kind of solution by its name. Where the export brings an identifier
    // (column B) and a sample name (column C), a blank or mixed standard is
    // named "BLK…" or "STD…" in either (the Chinese Agilent export names the
    // blank "BLK" in B, the English one in C); a rock standard, "S1…" or
    // "ELE…", by its sample name only (an identifier "S1…" is the batch prefix).
    const int sample = frame::solutionSampleNameColumn(rs.InstrumentMake);
    const std::string name = "RC" + std::to_string(sample);
    std::string blankOrStandard = "left(" + name + ",3)=\"STD\",left(" + name + ",3)=\"BLK\"";
    if (sample != frame::analysis_columns::kSampleName) blankOrStandard += ",left(RC2,3)=\"STD\",left(RC2,3)=\"BLK\"";
    info.cells(101, 8, last, 8)
        .setFormula("=if(OR(" + blankOrStandard + ")," + frame::r1c1(frame::CellId::InclusionNormalizer) +
                    ",IF(OR(left(" + name + ",2)=\"S1\",left(" + name + ",3)=\"ELE\")," +
                    frame::r1c1(frame::CellId::InclusionNormalizerIndex) + "," +
                    frame::r1c1(frame::CellId::SampleISConc) + "))");
  }
}

void ComputeCalibrationBlockRows() {
  RunState& rs = run();
  rs.CaliStdAnalysisNum = static_cast<int>(variantNumber(frame::readCell(infoSheet(), frame::CellId::CaliStdAnalysisNum)));
  const double M = rs.CaliStdAnalysisNum;
  const double S = 31 + 4 * (M + 2);
  rs.CaliSummaryRow = static_cast<int>(S);
  rs.CaliSlopeRow = static_cast<int>(S + 1);
  rs.CaliInterceptRow = static_cast<int>(S + 2);
  rs.CaliFitLineRow = static_cast<int>(S + 4);
  rs.CaliAveObtainedRow = static_cast<int>(S + 8);
  rs.CaliAveGivenRow = static_cast<int>(S + 9);
  rs.CaliObtainedOffsetRow = static_cast<int>(S + 11);
  rs.CaliGivenOffsetRow = static_cast<int>(S + 12);
  rs.CaliObtainedDevRow = static_cast<int>(47 + 4 * (M + 2));
  rs.CaliGivenDevRow = static_cast<int>(47 + 5 * (M + 2));
  rs.CaliWeightRow = static_cast<int>(47 + 6 * (M + 2));
  rs.CaliWeightedSlopeRow = static_cast<int>(47 + 7 * (M + 2));
  rs.CaliWeightedAveSlopeRow = static_cast<int>(47 + 8 * (M + 2));
  rs.CaliUseFlagRow = static_cast<int>(47 + 9 * (M + 2));
  rs.CaliStdResultRow = static_cast<int>(47 + 10 * (M + 2));
}

}  // namespace peltrix::import
