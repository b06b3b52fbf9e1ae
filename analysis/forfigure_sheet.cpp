// The "ForFigure" sheet: a formula mirror of the analysis on show, from which
// the signal and ratio charts take their series.
#include "analysis/forfigure_sheet.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "ui/failure.h"

namespace peltrix::analysis {

using detail::str;
using detail::writeFormula;
using detail::writeValue;
using sheet::Value;

namespace {

// A sheet of the run's workbook; fails naming it where it is missing.
sheet::Sheet& workbookSheet(sheet::Workbook* book, std::string_view name) {
  if (!book) throw RunFailure("no calculation workbook");
  sheet::Sheet* s = book->sheet(name);
  if (!s) throw RunFailure("no sheet named " + std::string(name));
  return *s;
}

namespace fr = frame::forfigure_rows;
namespace fc = frame::forfigure_columns;

// A multi-collector's ratio run: the channels' readings (from E to the band
// column `band`, rows from F0 to `last`) mirrored times each channel's scale
// (row kScaleRow: the largest signal over the channel's, in thirds, so that
// every curve shows beside the largest), their headers with the scale.
void writeScaledChannels(sheet::Sheet& ff, const std::string& q, const frame::RunGeometry& g, int band, int last) {
  const int n = g.n, H = g.H, F0 = g.F0;
  const std::string shown = frame::rowR1C1(fr::kCurveFlagRow);  // the column's flag: empty where it is hidden
  const std::string scale = frame::rowR1C1(fr::kScaleRow);
  // The channels' signals (row 2 of the analysis sheet, from E).
  const std::string signals =
      q + "!" +
      frame::areaR1C1(frame::statistics_rows::kSignal, frame::analysis_sheet_columns::kFirstChannel,
                      frame::statistics_rows::kSignal, n + 4);
  writeFormula(ff, fr::kScaleRow, fc::kLowestSignal, "=MIN(" + signals + ")");
  writeFormula(ff, fr::kScaleRow, fc::kLargestSignal, "=MAX(" + signals + ")");
  writeFormula(ff, H, 5, H, g.D + g.ff + 4,
               "=IF(" + shown + "=\"\",\"\"," + q + "!RC)&IF(" + scale + "<>1,\"*\"&" + scale + ",\"\")");
  writeFormula(ff, F0, 5, last, band,
               "=IF(" + shown + "=\"\",\"\",IF(ISNUMBER(" + q + "!RC)=TRUE," + q + "!RC*" + scale + ",\"\"))");
  writeValue(ff, fr::kScaleRow, n + 5, fr::kScaleRow, band, Value(1));
  writeFormula(ff, fr::kScaleRow, 5, fr::kScaleRow, n + 4,
               "=IF(" + frame::colR1C1(fc::kRawSignalFlag) + "=1,1,IF(" +
                   frame::statisticsRowRef(q, frame::statistics_rows::kBackgroundMean) + " + " +
                   frame::statisticsRowRef(q, frame::statistics_rows::kSignal) + "<=0,1,int(" +
                   frame::cellR1C1(frame::forfigure_rows::kScaleRow, frame::forfigure_columns::kLargestSignal) + "/" +
                   frame::statisticsRowRef(q, frame::statistics_rows::kSignal) + "/3)+1))");
}

// The means of the mirrored readings flagged as background (1), signal (3)
// and, in inclusion runs, host (2), over rows F0 to `end`: their time and value
// for the charts' marks.
void writeFlaggedMeans(sheet::Sheet& ff, int F0, int end, bool inclusion) {
  // The mean of the readings whose flag (flagOffset columns away) is `flag`.
  const auto mean = [&](int row, int col, int flagOffset, int flag) {
    writeFormula(ff, row, col,
                 "=Averageif(" +
                     frame::r1c1(frame::atRow(F0), frame::colOffset(flagOffset), frame::atRow(end),
                                 frame::colOffset(flagOffset)) +
                     "," + str(flag) + "," + frame::rowsR1C1(F0, end) + ")");
  };
  const int background = fr::kFirstMeanRow, host = fr::kFirstMeanRow + 1, signal = fr::kLastMeanRow;
  mean(background, fc::kMeanTime, -2, 1);
  mean(background, fc::kMeanValue, 1, 1);
  mean(signal, fc::kMeanTime, -1, 3);
  mean(signal, fc::kMeanValue, 2, 3);
  if (inclusion) {
    mean(host, fc::kMeanTime, -2, 2);
    mean(host, fc::kMeanValue, 1, 2);
  }
}

}  // namespace

ForFigureResult writeForFigureSheet(sheet::Workbook* book, const ForFigureInputs& in) {
  ForFigureResult out;
  ui::handleFailure(
      [&] {
        sheet::Sheet& ff = workbookSheet(book, "ForFigure");
        sheet::Sheet& info = workbookSheet(book, "Information");
        const frame::RunGeometry& g = in.g;
        const int n = g.n, dc = g.D, ffNum = g.ff, H = g.H, F0 = g.F0;
        const int band = dc + ffNum + 5;
        const int curveCol = dc + ffNum + 6;
        const bool firstCall = !variantEquals(frame::readCell(info, frame::CellId::ForFigureMarker), Value("New"));
        if (firstCall) out.activeAnalysis = 1;
        const int active = out.activeAnalysis.value_or(in.activeAnalysis);
        if (active < 1) throw RunFailure("no analysis on show");
        const std::string name =
            active <= static_cast<int>(in.analyses.size()) ? in.analyses[static_cast<std::size_t>(active - 1)] : "";
        const std::string q = quotedSheet(name);
        // The mirror ends with the last reading of the analysis on show.
        const int last = F0 + g.S - 1;

        const InstrumentMake& make = in.make;
        const bool ratioTypes = in.ratioTypes;
        const bool scaled = ratioTypes && (make == MakeKind::Neptune || make == MakeKind::NuPlasma);
        const bool unscaledRatio = ratioTypes && !scaled;
        // The band of the unscaled ratio mode stands in the band column of the
        // analysis sheets, where the ratio chart takes it from (dc + 5 when there
        // is no fractionation-factor column).
        const std::string shown = frame::rowR1C1(fr::kCurveFlagRow);  // the column's flag: empty where it is hidden
        const std::string bandMirror = "=IF(" + shown + "=\"\",\"\"," + q + "!" + frame::colR1C1(band) + ")";

        if (firstCall) {
          writeValue(ff, fr::kCurveFlagRow, 1, fr::kCurveFlagRow, band, Value(1));
          ff.setValue(H, curveCol, Value(5));
          writeFormula(ff, H - 1, curveCol,
                       "=INDEX(" + frame::areaR1C1(H, 1, H, dc + 4) + ",," + frame::rowR1C1(H) + ")");

          writeFormula(ff, H, 1, H, dc + 4, "=IF(" + shown + "=\"\",\"\"," + q + "!RC)");
          writeFormula(ff, H, unscaledRatio ? band : dc + 5, bandMirror);
          frame::writeCell(info, frame::CellId::ForFigureMarker, Value("New"));
        }

        const std::string plain = "=IF(" + shown + "=\"\",\"\",IF(ISNUMBER(" + q + "!RC)=TRUE," + q + "!RC,\"\"))";
        if (scaled) {
          writeFormula(ff, F0, 1, last, 4, plain);
          writeScaledChannels(ff, q, g, band, last);
        } else if (unscaledRatio) {
          writeFormula(ff, F0, 1, last, n + 4, plain);
          writeFormula(ff, F0, n + 5, last, dc + 4, "=IF(" + shown + "=\"\",\"\"," + q + "!RC)");
          writeFormula(ff, F0, band, last, band, bandMirror);
        } else {
          // The channels' readings go to a log axis: one it cannot draw (0 or
          // less) is #N/A, a gap in the curve, so no spreadsheet draws a line
          // across it.
          writeFormula(ff, F0, 1, last, 4, plain);
          writeFormula(ff, F0, 5, last, n + 4,
                       "=IF(" + shown + "=\"\",\"\",IF(ISNUMBER(" + q + "!RC)=TRUE,IF(" + q + "!RC>0," + q +
                           "!RC,NA()),\"\"))");
        }

        const std::string pick = "INDEX(" + frame::colsR1C1(1, dc + 4) + ",," + frame::rowR1C1(H) + ")";
        writeFormula(ff, F0, curveCol, last, curveCol, "=IF(" + pick + "=0,\"\"," + pick + ")");
        const int clearTo = H + in.dataRowCount.value_or(0) + 50;
        if (clearTo > last) sheet::clear(ff.range(str(last + 1) + ":" + str(clearTo)));

        writeFlaggedMeans(ff, F0, std::max(last, H + in.dataRowCount.value_or(0)), in.inclusion);
      },
      [&](const std::exception&) {
        in.talk->notice("Wrong was found in WriteForFigureSheet!", MsgStyle::OKWarning, in.messageTitle);
      });
  return out;
}

}  // namespace peltrix::analysis
