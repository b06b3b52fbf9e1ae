// The "Calculation" sheet of a laser run: one row per analysis in each of the
// stacked blocks, linked to the statistics rows of the analysis sheets.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "common/services.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "sheet/side_by_side.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::analysis {

using frame::AnalysisCell;
using frame::CellId;
using frame::statisticsRowRef;
namespace stat = frame::statistics_rows;
using detail::str;
using detail::writeFormula;
using sheet::Value;

namespace {

// The background's 1 sigma of an analysis sheet (row 4: the spread of the
// background readings over the square root of their number), never below the
// counting-statistics floor. A channel without a single count in its gas blank
// has no spread, and three times it would make a detection limit of exactly 0.
// The detection limit of a background of zero counts is, from Poisson
// statistics, L_D = k^2 counts with k = 1.645 (false positives and false
// negatives 5 % each; L_D = k^2 + 2 L_C with the critical level L_C = 0 when
// the blank holds no counts: L. A. Currie, Anal. Chem. 40 (1968) 586-593;
// https://ns.ph.liv.ac.uk/~ajb/radiometrics/statistics/measurement_limits/detection_limit.htm).
// Counted over the signal, L_D counts are L_D / (signal readings x dwell time)
// counts per second. The dwell time of the channel is the export's where it
// writes one (a Qtegra export's "Dwell time (s)" line above the first
// reading); otherwise the time between readings (B18 / A18) over the number of
// channels: where every channel dwells alike this is the longest dwell each can
// have had (a reading's time also holds the settling between channels), so the
// floor is the lowest the counts allow; a channel that dwells longer than the
// others gets a floor above its own limit by that ratio. The detection limit is
// three times the sigma: the floor enters as a third. An analysis without a
// background reading (no gas blank before its ablation: "Report" marks it)
// has no spread to measure: its limit is the floor, the lowest the counts allow.
// The readings are the channel's own (its column on the analysis sheet, the
// column of the formula): a value left out leaves its cell empty. They are
// counted in the statistics rows of the standard layout ("SigNum", "BgNum"),
// in the inclusion layout's "BgNum" row and here for its signal (its "SigNum"
// row holds none).
std::string backgroundSigmaWithFloor(const std::string& q, const frame::RunGeometry& g, bool inclusion) {
  constexpr double k = 1.645;
  namespace sc = frame::analysis_sheet_columns;
  const std::string signalReadings =
      inclusion ? heldReadingsCount(q + "!" + frame::areaR1C1(g.F0, sc::kSignalFlag, g.L, sc::kSignalFlag), 3,
                                            q + "!" + frame::rowsR1C1(g.F0, g.L),
                                            q + "!" + frame::areaR1C1(g.F0, sc::kTime, g.L, sc::kTime))
                : statisticsRowRef(q, stat::kSignalNum);
  const std::string dwellLine = q + "!" + frame::rowR1C1(g.F0 - 1);
  const std::string dwellLabel = q + "!" + frame::cellR1C1(g.F0 - 1, frame::analysis_sheet_columns::kTime);
  const std::string dwell = "IF(AND(ISNUMBER(SEARCH(\"dwell\"," + dwellLabel +
                            ")),ISNUMBER(" + dwellLine + ")," + dwellLine + ">0)," + dwellLine + "," +
                            frame::quotedRef(q, AnalysisCell::LargestTime) + "/" +
                            frame::quotedRef(q, AnalysisCell::ReadingCount) + "/" + str(g.n) + ")";
  const std::string floor = sheet::formatGeneralNumber(k * k / 3) + "/(" + signalReadings + "*" + dwell + ")";
  const std::string sigma = statisticsRowRef(q, stat::kBackgroundSigma);
  const std::string backgroundReadings =
      statisticsRowRef(q, inclusion ? stat::kOwnBackgroundNum : stat::kBackgroundNum);
  return "IF(" + signalReadings + "=0," + sigma + ",IF(" + backgroundReadings + "=0," + floor + ",MAX(" + sigma + "," +
         floor + ")))";
}

// A sheet of the run's workbook; fails naming it where it is missing.
sheet::Sheet& sheetOf(sheet::Workbook* book, std::string_view name) {
  if (!book) throw RunFailure("no calculation workbook");
  sheet::Sheet* s = book->sheet(name);
  if (!s) throw RunFailure("no sheet named " + std::string(name));
  return *s;
}

// The titles and headers of the blocks of "Calculation" by type, and the
// analysis names of its first blocks. Fractionation-factor runs show the two
// halves in blocks 0 to 2, unnormalised.
void writeSummaryTitles(sheet::Workbook* book, sheet::Sheet& calc, sheet::Sheet& info, const SummaryInputs& in) {
  const frame::RunGeometry& g = in.g;
  const int n = g.n, E = g.E, dc = g.D, N = g.N, R = in.blockOffset;
  const peltrix::ProDataType type = in.proDataType;
  const bool ffRun = type == ProDataType::CalFractFactor;
  const auto title = [&](int k, const std::string& text) { calc.setValue(k * R + 3, 1, Value(text)); };
  const auto titleFormula = [&](int k, const std::string& text) { writeFormula(calc, k * R + 3, 1, text); };

  writeFormula(calc, 1, 4, "=" + frame::quotedRef(CellId::InternalStdIndex));
  if (ffRun) {
    title(3, "Last half 1 sigma");
    title(4, "Background 1 sigma");
    title(5, "Fractionation Factor");
    title(2, "Last half intensity");
  } else if (type == ProDataType::LiIsoRatio) {
    title(2, "Background intensity (cps)");
  } else if (in.isotopeRatioType) {
    namespace cr = frame::calculation_rows;
    calc.setValue(cr::kChannelRow, dc + E + 5, Value("Correction factors from standards"));
    for (int c : {dc + E + 5, dc + 5}) calc.setValue(cr::kSymbolRow, c, Value("FF of " + in.isotopeSystem));
    for (int c : {dc + E + 6, dc + 6}) calc.setValue(cr::kSymbolRow, c, Value("FF of " + in.interferingElement));
    calc.setValue(cr::kSymbolRow, dc + E + 7, Value("IsoRatio of " + in.interferingElement));
  }
  if (in.inclusion) {
    if (!ffRun) {
      title(0, "Host intensity (cps)(BKG cor. and normalized)");
      titleFormula(1, "=\"Host \" & " + frame::quotedRef(CellId::SigmaLevel) + " & \" sigma uncertainty (normalized)\"");
    }
    title(3, "Inclusion intensity (cps)(BKG cor. and normalized)");
    title(4, "Inclusion 1 sigma uncertainty");
    title(5, "Background intensity (cps) (normalized)");
  } else if (!ffRun) {
    title(0, "Signal intersity of the sample (normalized)");
    titleFormula(1, "=" + frame::quotedRef(CellId::SigmaLevel) + " & \" sigma uncertainty of sample (normalized)\"");
  }
  if (ffRun) {
    title(0, "First half intensity");
    title(1, "First half 1 sigma");
  }

  const auto copyNames = [&](int k) {
    if (N >= 1) sheet::copy(info.cells(101, 1, 100 + N, 2), calc.cells(k * R + 4, 2, k * R + 4, 2));
  };
  copyNames(0);
  copyNames(1);
  if (type == ProDataType::LaserIsotopeAge || type == ProDataType::LaserElementContent) {
    title(2, "Background 1 sigma uncertainty (normalized)");
    copyNames(2);
  }
  if (dc > n) {
    sheet::Sheet& t = sheetOf(book, in.analysisName(1));
    sheet::copy(t.cells(g.H, n + 5, g.H, dc + 4),
                calc.cells(frame::calculation_rows::kSymbolRow, n + 5, frame::calculation_rows::kSymbolRow, n + 5));
  }
}

// Where the rows of an analysis go: into the sheets, or (texts set) only the texts of
// their formulas gathered, to be read ahead of the writes.
struct RowWriter {
  std::vector<std::string>* texts = nullptr;
  void formula(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string text) const {
    if (r2 < r1 || c2 < c1) return;
    if (texts) texts->push_back(std::move(text));
    else writeFormula(s, r1, c1, r2, c2, text);
  }
  void formula(sheet::Sheet& s, int r, int c, std::string text) const { formula(s, r, c, r, c, std::move(text)); }
  void formula(sheet::Sheet& s, const std::string& address, std::string text) const {
    if (texts) texts->push_back(std::move(text));
    else s.range(address).setFormula(text);
  }
  void value(sheet::Sheet& s, const std::string& address, const Value& v) const {
    if (!texts) s.range(address).setValue(v);
  }
};

// The rows of analysis i in the blocks of "Calculation": its ordinals, its
// signal, uncertainty and background per channel, its ratios and factors.
void writeAnalysisRows(const RowWriter& put, sheet::Sheet& calc, const SummaryInputs& in, int i,
                       const std::string& q) {
  const frame::RunGeometry& g = in.g;
  const int n = g.n, E = g.E, ff = g.ff, dc = g.D, K = g.interferenceCol(), R = in.blockOffset;
  const peltrix::ProDataType type = in.proDataType;
  const bool ffRun = type == ProDataType::CalFractFactor;
  std::vector<int> r(6);
  for (int k = 0; k < 6; ++k) r[k] = k * R + 3 + i;
  const auto ordinals = [&](int blocks) {
    std::string addr;
    for (int k = 0; k < blocks; ++k) addr += (k ? "," : "") + std::string("A") + str(r[k]);
    put.value(calc, addr, Value(i));
  };
  const auto channels = [&](int k, const std::string& text) { put.formula(calc, r[k], 5, r[k], n + 4, text); };

  // A statistics row of the analysis in the channel's column, and the
  // internal-standard signal (D2) of the analysis.
  const auto row = [&](int statisticsRow) { return statisticsRowRef(q, statisticsRow); };
  const std::string is = frame::quotedRef(q, AnalysisCell::InternalStdSignal);
  if (ffRun) {
    ordinals(6);
    channels(3, "=" + row(stat::kSignalSigma));
    channels(4, "=" + row(stat::kBackgroundSigma));
    channels(5, "=" + row(stat::kBackgroundStd));
  } else if (in.inclusion) {
    ordinals(6);
    channels(3, "=" + row(stat::kSecond) + "/" + is);
    channels(4, "=" + row(stat::kBackgroundNum) + "/" + is);
    channels(5, "=" + row(stat::kBackgroundMean) + "/" + is);
  }
  ordinals(type == ProDataType::HfIsoRatio ? 2 : 3);

  put.formula(calc, r[0], 4, "=" + is);
  if (ffRun) {
    channels(0, "=" + row(stat::kSignal));
    channels(1, "=" + row(stat::kBackgroundNum));
    channels(2, "=" + row(stat::kSecond));
  } else {
    channels(0, "=" + row(stat::kSignal) + "/" + is);
    channels(1, "=" + frame::quotedRef(CellId::SigmaLevel) + "*" + row(stat::kSignalSigma) + "/" + is);
    if (type == ProDataType::LiIsoRatio)
      channels(2, "=" + row(stat::kBackgroundMean));
    else if (type == ProDataType::LaserElementContent || type == ProDataType::LaserIsotopeAge)
      channels(2, "=" + backgroundSigmaWithFloor(q, g, in.inclusionLayout) + "/" + is);
  }

  const std::string meanCell = "=IF(ISERROR(" + row(stat::kSignal) + ")=true,0," + row(stat::kSignal) + ")";
  const std::string sigmaCell = "=" + row(stat::kSignalSigma) + "*" + frame::quotedRef(CellId::SigmaLevel);
  if (type == ProDataType::LaserIsotopeAge) {
    put.formula(calc, r[0], n + 5, r[0], dc + ff + 4, meanCell);
    put.formula(calc, r[1], n + 5, r[1], dc + 4, sigmaCell);
  } else if (in.isotopeRatioType) {
    put.formula(calc, r[0], n + 5, r[0], dc + 4, meanCell);
    // A standard's factor where row 3 of its column names the analysis' kind (C).
    const std::string kindOfColumn = frame::rowR1C1(frame::calculation_rows::kKindRow);
    const std::string kind = frame::colR1C1(frame::calculation_columns::kKind);
    const auto factor = [&](int a, int b, int col) {
      const std::string src = q + "!" + frame::cellR1C1(stat::kSignal, col);
      put.formula(calc, frame::cellR1C1(r[0], a) + "," + frame::cellR1C1(r[0], b),
                  "=IF(" + kindOfColumn + "=\"\"," + src + ",IF(" + kind + "=" + kindOfColumn + "," + src + ",\"\"))");
    };
    factor(dc + E + 5, dc + 5, dc + 5);
    factor(dc + E + 6, dc + 6, dc + 6);
    if (type == ProDataType::OsIsoRatio || type == ProDataType::SrIsoRatio) {
      const std::string kindLeft = frame::r1c1(frame::atRow(frame::calculation_rows::kKindRow), frame::colOffset(-1));
      put.formula(calc, r[0], dc + E + ff + 5,
                  "=IF(" + kindLeft + "=0,\"\",IF(" + kind + "=" + kindLeft + "," + q + "!" +
                      frame::cellR1C1(g.H - 2, K + 8) + ",\"\"))");
    }
    put.formula(calc, r[1], n + 5, r[1], dc + 4, sigmaCell);
  }
}

// The analysis' intervals in its row of the table of the analyses of
// "Information": BKS, BKE, SigS, SigE, then the host's rows, and its notes.
void linkAnalysisIntervals(const RowWriter& put, sheet::Sheet& info, const SummaryInputs& in, int i,
                           const std::string& q) {
  const int infoRow = frame::analysisRow(i);
  const int intervals = frame::analysis_columns::kIntervals;
  const AnalysisCell bounds[] = {AnalysisCell::BackgroundStart, AnalysisCell::BackgroundEnd, AnalysisCell::SignalStart,
                                 AnalysisCell::SignalEnd};
  for (int k = 0; k < 4; ++k) put.formula(info, infoRow, intervals + 1 + k, "=" + frame::quotedRef(q, bounds[k]));
  const int band = frame::analysis_sheet_columns::kBand;
  put.formula(info, infoRow, intervals + 5, "=" + q + "!" + frame::cellR1C1(frame::intervalStartRow(in.g.H), band));
  put.formula(info, infoRow, intervals + 6, "=" + q + "!" + frame::cellR1C1(frame::intervalEndRow(in.g.H), band));

  // The analysis' note on a window shorter than its ablation, which the "Report" shows.
  const std::string note = frame::quotedRef(q, AnalysisCell::SignalEndNote);
  put.formula(info, infoRow, frame::analysis_columns::kWindowNote,
              "=IF(LEFT(" + note + "," + str(static_cast<int>(std::string_view(detail::kWindowNoteStart).size())) +
                  ")=\"" + detail::kWindowNoteStart + "\"," + note + ",\"\")");
  // The analysis' note on a missing gas blank, which the "Report" marks.
  put.formula(info, infoRow, frame::analysis_columns::kNoGasBlank,
              "=IF(" + frame::quotedRef(q, AnalysisCell::NoGasBlankNote) + "=\"\",\"\",\"" +
                  detail::kNoGasBlankMark + "\")");
}

// The formulas of the analyses' rows name each its analysis sheet, so that every text is
// new to the workbook: they are read side by side, ahead of the writes, which then find
// them read (the writes themselves go one after another). A text that does not read fails
// here as its write would have.
void readRowFormulasAhead(sheet::Sheet& calc, sheet::Sheet& info, const SummaryInputs& in) {
  const int N = in.g.N;
  const unsigned threads = std::min(sheet::loopThreads(8), static_cast<unsigned>(std::max(1, N / 16)));
  if (threads < 2) return;
  sheet::onThreads(threads, [&](unsigned t) {
    // A thread's share read at once: the cache takes its texts in one go.
    std::vector<std::string> texts;
    const RowWriter gather{&texts};
    for (int i = 1 + static_cast<int>(t); i <= N; i += static_cast<int>(threads)) {
      const std::string q = quotedSheet(in.analysisName(i));
      writeAnalysisRows(gather, calc, in, i, q);
      linkAnalysisIntervals(gather, info, in, i, q);
    }
    calc.prepareFormulas(texts);
  });
}

}  // namespace


std::string SummaryInputs::analysisName(int i) const {
  return i >= 1 && i <= static_cast<int>(analyses.size()) ? analyses[static_cast<std::size_t>(i - 1)] : std::string();
}

void summaryCalculatedData(sheet::Workbook* book, const SummaryInputs& in) {
  ui::handleFailure(
      [&] {
        setProgress("Summarizing All Analyses in One Sheet!");
        sheet::Sheet& calc = sheetOf(book, "Calculation");
        sheet::Sheet& info = sheetOf(book, "Information");
        writeSummaryTitles(book, calc, info, in);
        readRowFormulasAhead(calc, info, in);
        // The rows of the analyses are written inside the engine's parallel-writes scope: the
        // references of their formulas to the analysis sheets join those sheets at its finish,
        // side by side, instead of one formula after another here. The rows of "Calculation"
        // (on this thread) and the links of "Information" are written beside each other, each
        // sheet by one thread, up to the first analysis whose sheet is missing (its rows and
        // links written, as one analysis after another would leave them), which then fails.
        int last = in.g.N;
        for (int i = 1; i <= in.g.N; ++i)
          if (!book->sheet(in.analysisName(i))) {
            last = i;
            break;
          }
        sheet::ParallelWrites writes(calc.workbook().application());
        sheet::onThreads(2, [&](unsigned which) {
          for (int i = 1; i <= last; ++i) {
            const std::string q = quotedSheet(in.analysisName(i));
            if (which == 0) writeAnalysisRows({}, calc, in, i, q);
            else linkAnalysisIntervals({}, info, in, i, q);
          }
        });
        for (int i = 1; i <= last; ++i) {
          sheet::Sheet& s = sheetOf(book, in.analysisName(i));
          s.setScrollArea("A1");
          s.setVisibility(sheet::Visibility::VeryHidden);
        }
        writes.finish();
      },
      [&](const std::exception&) {
        in.talk->notice("Wrong was found in SummaryCalculatedData!", MsgStyle::OKWarning, in.messageTitle);
      });
}


}  // namespace peltrix::analysis
