#include "import/analysis_rows.h"

#include <stdexcept>
#include <string>

#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::import {

namespace {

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

SummaryRows summaryRows(int analyses, bool inclusion) {
  const double R = analyses + 4;
  const double K = inclusion ? 6 : 3;
  SummaryRows out;
  out.blockOffset = static_cast<int>(R);
  out.summaryBlockCount = static_cast<int>(K);
  out.calcDriftCoefOffset = static_cast<int>((inclusion ? 8 : 5) * R);
  out.calcCorrectedOffset = static_cast<int>((inclusion ? 9 : 6) * R);
  const double corrected = out.calcCorrectedOffset;
  out.calcFirstRow = static_cast<int>(corrected + 3);
  out.calcDriftRow = static_cast<int>(K * R + 4);
  out.calcQCListRow = static_cast<int>(K * R + 8);
  out.kdRowOffset = static_cast<int>(corrected + 3 * R + 2);
  out.summaryValueRow = static_cast<int>(R + 11);
  out.summaryUncertRow = static_cast<int>(2 * R + 11);
  out.summaryLODRow = static_cast<int>(3 * R + 11);
  out.summaryInclValueRow = static_cast<int>(4 * R + 11);
  out.summaryInclUncertRow = static_cast<int>(5 * R + 11);
  out.summaryHostRow = static_cast<int>(6 * R + 11);
  return out;
}

void writeAnalysisTable(sheet::Sheet& info, const AnalysisTableInputs& in) {
  const int N = in.analyses;
  frame::writeCell(info, frame::CellId::CorrectedOffset, static_cast<double>(in.correctedOffset));
  frame::writeCell(info, frame::CellId::AnalysisNum, N);
  const std::int32_t last = frame::analysisRow(N);
  if (N < 1) return;  // no analysis rows
  highlightZero(info, 26, last, 4);
  info.cells(101, 6, last, 6).setValue(100);
  namespace ac = frame::analysis_columns;
  const std::string marker = frame::colR1C1(ac::kMarker);
  if (in.sampleType.is(SampleKind::Sulfide))
    info.cells(101, 7, last, 7).setFormula("=IF(" + marker + "=\"EleSTD\",1,2)");
  else
    info.cells(101, 7, last, 7)
        .setFormula("=IF(" + marker + "<>\"EleSTD\",IF(" + frame::r1c1(frame::CellId::MatrixForm) +
                    "=\"SulfideForm\",1,0.75),0.5)");
  info.cells(101, 9, last, 9).setFormula("=" + frame::colR1C1(ac::kInternalStd) + "*10000");
  highlightZero(info, 8, last, 6);
  if (in.solution) {
    // The kind of solution by its name. Where the export brings an identifier
    // (column B) and a sample name (column C), a blank or mixed standard is
    // named "BLK…" or "STD…" in either (the Chinese Agilent export names the
    // blank "BLK" in B, the English one in C); a rock standard, "S1…" or
    // "ELE…", by its sample name only (an identifier "S1…" is the batch prefix).
    const int sample = frame::solutionSampleNameColumn(in.make);
    const std::string name = frame::colR1C1(sample);
    std::string blankOrStandard = "left(" + name + ",3)=\"STD\",left(" + name + ",3)=\"BLK\"";
    if (sample != ac::kSampleName) {
      const std::string identifier = frame::colR1C1(ac::kFirstName);
      blankOrStandard += ",left(" + identifier + ",3)=\"STD\",left(" + identifier + ",3)=\"BLK\"";
    }

    info.cells(101, 8, last, 8)
        .setFormula("=if(OR(" + blankOrStandard + ")," + frame::r1c1(frame::CellId::InclusionNormalizer) +
                    ",IF(OR(left(" + name + ",2)=\"S1\",left(" + name + ",3)=\"ELE\")," +
                    frame::r1c1(frame::CellId::InclusionNormalizerIndex) + "," +
                    frame::r1c1(frame::CellId::SampleISConc) + "))");
  }
}

CalibrationRows calibrationRows(int calibrationAnalyses) {
  const double M = calibrationAnalyses;
  const double S = 31 + 4 * (M + 2);
  CalibrationRows out;
  out.summary = static_cast<int>(S);
  out.slope = static_cast<int>(S + 1);
  out.intercept = static_cast<int>(S + 2);
  out.fitLine = static_cast<int>(S + 4);
  out.aveObtained = static_cast<int>(S + 8);
  out.aveGiven = static_cast<int>(S + 9);
  out.obtainedOffset = static_cast<int>(S + 11);
  out.givenOffset = static_cast<int>(S + 12);
  out.obtainedDev = static_cast<int>(47 + 4 * (M + 2));
  out.givenDev = static_cast<int>(47 + 5 * (M + 2));
  out.weight = static_cast<int>(47 + 6 * (M + 2));
  out.weightedSlope = static_cast<int>(47 + 7 * (M + 2));
  out.weightedAveSlope = static_cast<int>(47 + 8 * (M + 2));
  out.useFlag = static_cast<int>(47 + 9 * (M + 2));
  out.stdResult = static_cast<int>(47 + 10 * (M + 2));
  return out;
}

}  // namespace peltrix::import
