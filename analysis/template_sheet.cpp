// The template of the analysis sheets, built on the sheet of analysis 1.
#include "analysis/template_sheet.h"

#include <cmath>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/failure.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/reference_cells.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"

namespace peltrix::analysis::detail {

using frame::AnalysisCell;
using frame::CellId;
using frame::r1c1;
using sheet::Value;
namespace wf = sheet::worksheet_function;
namespace col = frame::analysis_sheet_columns;
namespace stat = frame::statistics_rows;

namespace {

constexpr int kLabelScanLastCol = 208;  // GZ

// A label of the channel row: at most five characters, and exactly one of its
// first and last characters is a decimal digit ("7Li", "Li7", "Pb206"); of an
// ICP-MS/MS channel ("Mg24 -> 24", "Ti47 -> 113") its isotope before the arrow.
bool looksLikeLabel(const Value& v) {
  constexpr std::size_t kLongest = 5;  // "Pb206"
  std::string t = variantText(v);
  if (const std::size_t arrow = t.find("->"); arrow != std::string::npos) {
    t = t.substr(0, arrow);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  }
  if (t.empty() || t.size() > kLongest) return false;
  const bool first = t.front() >= '0' && t.front() <= '9';
  const bool last = t.back() >= '0' && t.back() <= '9';
  return first != last;
}

[[noreturn]] void stopUnlocated(const TemplateInputs& in, const std::string& what) {
  in.talk->stop("The readings of analysis " + in.name + " could not be located (" + what +
                    ")! The calculation stops.",
                MsgStyle::OKWarning, in.messageTitle);
}

// Half away from zero to two decimals, as the "0.00" format rounds.
float readingRate(double slices, double totalTime) {
  const double r = slices / totalTime;
  return static_cast<float>(std::floor(r * 100.0 + 0.5) / 100.0);
}

// The number of a worksheet function's result; none where it is an error or
// no number.
std::optional<double> numberOf(const Value& v) {
  if (!v.isNumber()) return std::nullopt;
  return v.number();
}

// The template under construction: its inputs, sheet and name, its geometry,
// the texts its sections share and what it sets of the run.
struct TemplateBuild {
  const TemplateInputs& in;
  sheet::Sheet& t;
  std::string q;
  TemplateResult out;
  int F0 = 0, H = 0, n = 0, E = 0, S = 0, L = 0, base = 0;
  std::string rate, d2, signalStart, signalEnd;
  int startRow = 0, endRow = 0;
};

// A caption in its cell.
void writeCaption(sheet::Sheet& t, int row, int column, const char* text) {
  t.cells(row, column, row, column).setValue(Value(text));
}

// ---- 1. geometry: the first reading and the label row, the readings, the
// reading rate and the channels.
void locateGeometry(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const TemplateInputs& in = b.in;
  // ---- 1. geometry ----------------------------------------------------------
  int& F0 = b.F0;
  F0 = firstReadingRow(t).value_or(0);
  if (F0 < frame::first_reading_search::kFirstRow) stopUnlocated(in, "no first reading in D21:D100");
  int& H = b.H;
  for (int i = 1; i <= 5 && F0 - i >= 1; ++i) {
    if (looksLikeLabel(t.value(F0 - i, col::kFirstChannel))) {
      H = F0 - i;
      break;
    }
  }
  if (H == 0 && in.make == MakeKind::Attom) H = F0 - 2;
  if (H == 0) stopUnlocated(in, "no channel label row above the first reading");
  frame::RunGeometry& g = b.out.g;
  g.F0 = F0;
  g.H = H;

  const std::string dRange = frame::areaR1C1(F0, col::kTime, lastReadingRow(F0, in.dataRowCount), col::kTime);
  // COUNT is a number; MAX is an error where the time column holds one: the
  // acquisition then stays as it was, and so does the reading rate without one.
  g.S = static_cast<int>(fnNumber(wf::count(t.range(dRange))));
  b.out.totalTime = numberOf(wf::max(t.range(dRange)));
  const double total = b.out.totalTime.value_or(in.run.totalTime);
  // The readings the acquisition made in that time: those of the sheet and the
  // ones its time column shows left out (a line of the raw file that could not
  // be used), so that a reading left out moves neither the rate nor a length.
  const std::vector<double> times = readingTimes(t, F0, lastReadingRow(F0, in.dataRowCount));
  const int made = g.S + readingsLeftOut(times, 1, static_cast<int>(times.size()));
  b.out.readingRate = total != 0 ? readingRate(made, total) : in.run.readingRate;
  writeFormula(t, AnalysisCell::ReadingCount, "=Count(" + dRange + ")");
  writeFormula(t, AnalysisCell::LargestTime, "=Max(" + dRange + ")");

  int& n = b.n;
  const auto countLabels = [&](int row) {
    return static_cast<int>(fnNumber(wf::counta(t.cells(row, col::kFirstChannel, row, kLabelScanLastCol))));
  };
  if (in.run.isotopeRatioType) {
    // The channels end before the first label longer than seven characters.
    constexpr std::size_t kLongestChannelLabel = 7;
    n = -1;
    for (int c = col::kFirstChannel; c <= 25 && n < 0; ++c)
      if (variantText(t.value(H, c)).size() > kLongestChannelLabel) n = c - col::kFirstChannel;
    if (n < 0) n = countLabels(H);
  } else {
    n = countLabels(H);
    const int below = countLabels(H + 1);
    if (below != 0 && below != n) n = below;
  }
  g.n = n;
  const int E = b.E = g.E;
  g.D = n + E;
  const int S = b.S = g.S;
  // The last reading row: F0 + S - 1, which is H + S when the labels stand
  // right above the first reading.
  const int L = b.L = F0 + S - 1;
  g.L = L;
  sheet::clear(t.cells(H, n + 5, std::max(L, H), n + 25));

  b.base = F0 - 1;  // position p stands for row base + p
  b.rate = singleText(b.out.readingRate);
}

// ---- 2. labels, criteria, D1/D2, the proposal, interval cells and rows.
void writeIntervalCells(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, H = b.H, n = b.n, L = b.L, base = b.base;
  const std::string& rate = b.rate;
  // ---- 2. labels, criteria, D1/D2, the proposal, interval cells and rows -----
  // The captions, each in the label column of its statistics row (the
  // thresholds' beside them), and the criteria of the statistics.
  const auto caption = [&](int row, int column, const char* text) { writeCaption(t, row, column, text); };
  const std::pair<int, const char*> labels[] = {
      {stat::kBackgroundMean, "Bg Ave(cps)"}, {stat::kSignal, "Sig-Bg(cps)"},   {stat::kBackgroundSigma, "Bg 1 sigma"},
      {stat::kBackgroundStd, "BgSTD"},        {stat::kBackgroundNum, "BgNum"},  {stat::kSignalSigma, "Sig 1 sigma"},
      {stat::kSignalStd, "SigSTD"},           {stat::kSignalNum, "SigNum"},     {stat::kBackgroundPeaks, "BGPeaks"}};
  for (const auto& [row, text] : labels) caption(row, col::kLabel, text);
  caption(stat::kBackgroundPeaks, col::kLabel + 1, "Thresh (2sigma)");
  caption(stat::kSignalPeaks, col::kLabel, "SigPeaks");
  caption(stat::kSignalPeaks, col::kLabel + 1, "Thresh (2sigma)");
  for (const auto& [row, text] : {std::pair{stat::kSignalFilterTimes, "SigFilterTimes"},
                                  {stat::kMaxSignalLabel, "MaxSignal"},
                                  {stat::kSignalStartLabel, "SigStart"},
                                  {stat::kSignalEndLabel, "SigEnd"}})
    caption(row, col::kLabel, text);
  for (const auto& [cell, text] : {std::pair{AnalysisCell::BackgroundCriterionField, "BgSig"},
                                   {AnalysisCell::SignalCriterionField, "Sig"}})
    caption(frame::rowOf(cell), frame::colOf(cell), text);
  writeCell(t, AnalysisCell::BackgroundCriterion, Value(1));
  writeCell(t, AnalysisCell::SignalCriterion, Value(3));
  t.setValue(H, col::kBand, Value("Integral"));
  t.setValue(H, col::kBackgroundFlag, Value("BgSig"));
  t.setValue(H, col::kSignalFlag, Value("Sig"));
  writeFormula(t, AnalysisCell::LargestReading, "=LARGE(" + frame::areaR1C1(F0, col::kFirstChannel, L, n + 4) + ",1)");
  const std::string is = frame::quotedRef(CellId::InternalStdIndex);
  b.d2 = "=IF(" + is + "=\"\",1,INDEX(" + frame::colsR1C1(col::kFirstChannel, n + 5) + ",," + is + "))";
  writeFormula(t, AnalysisCell::InternalStdSignal, b.d2);

  // The interval proposal on the located geometry. It may fail on readings it
  // cannot read (no flagged reading, a level over an error): the template then
  // goes on with the interval cells as they stand, and the run's integration
  // length stays as it was.
  ProposalRun run = b.in.run;
  run.g = b.out.g;
  run.lastRow = lastReadingRow(F0, b.in.dataRowCount);
  run.readingRate = b.out.readingRate;
  run.totalTime = b.out.totalTime.value_or(b.in.run.totalTime);
  if (run.subtractBackground) run.batchGasBlank = batchGasBlankFor(t, run);
  ProposalResult proposal;
  if (skip([&] { proposeIntervals(t, ProposalCall::Template, run, proposal); })) b.out.proposal = proposal;

  // The signal end: the start plus the run's integration length, but never
  // beyond the sheet's own last reading (A18, its reading count): the length
  // is the run's, the sheet may hold fewer readings or rise later.
  // Nor beyond the end of its own ablation (C18, the proposal's): a fixed length
  // longer than the ablation would integrate the washout and the gas blank.
  const std::string fixedEnd = runLengthSignalEnd(rate);
  const std::string fixedOn = frame::quotedRef(CellId::FixedInterval);
  b.signalStart = r1c1(AnalysisCell::SignalStart);
  b.signalEnd = r1c1(AnalysisCell::SignalEnd);
  const std::string& signalStart = b.signalStart;
  const std::string& signalEnd = b.signalEnd;
  const std::string fixedStart = r1c1(AnalysisCell::FixedSignalStart);
  b.startRow = frame::intervalStartRow(H);
  b.endRow = frame::intervalEndRow(H);
  const int startRow = b.startRow, endRow = b.endRow;
  writeFormula(t, AnalysisCell::PersonalSignalStart, "=" + fixedStart);
  writeFormula(t, AnalysisCell::PersonalSignalEnd, "=" + fixedEnd);
  writeFormula(t, AnalysisCell::SignalStart,
               "=IF(" + fixedOn + "=\"\"," + r1c1(AnalysisCell::PersonalSignalStart) + "," + fixedStart + ")");
  writeFormula(t, AnalysisCell::SignalEnd,
               "=IF(" + fixedOn + "=\"\"," + r1c1(AnalysisCell::PersonalSignalEnd) + "," + fixedEnd + ")");
  writeFormula(t, startRow, col::kBackgroundFlag, "=" + r1c1(AnalysisCell::BackgroundStart) + "+" + str(base));
  writeFormula(t, endRow, col::kBackgroundFlag, "=" + r1c1(AnalysisCell::BackgroundEnd) + "+" + str(base));
  writeFormula(t, startRow, col::kSignalFlag, "=" + signalStart + "+" + str(base));
  writeFormula(t, endRow, col::kSignalFlag, "=" + signalEnd + "+" + str(base));

}

// ---- 3. the layout of the flag columns by the run's type.
void writeLayout(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, H = b.H, n = b.n, L = b.L, base = b.base;
  // ---- 3. the layout -----------------------------------------------------------
  const auto caption = [&](int row, int column, const char* text) { writeCaption(t, row, column, text); };
  const int startRow = b.startRow, endRow = b.endRow;
  const std::string& signalStart = b.signalStart;
  const std::string& signalEnd = b.signalEnd;
  const std::string& d2 = b.d2;
  const std::string& q = b.q;
  // A reading row within the interval of a column: from the start row to the end row above the header
  // (column A the host or first half, B the background, C the signal).
  const int hostColumn = col::kBand;
  const auto within = [&](int column) {
    return "ROW()<=" + frame::cellR1C1(endRow, column) + ",IF(ROW()>=" + frame::cellR1C1(startRow, column);
  };
  // A reading is one of the sheet's by its time (as the signal flags judge
  // it): a value of the first channel left out takes no other channel's.
  const std::string colB2 = "=IF(" + frame::colR1C1(col::kTime) + "=\"\",\"\",IF(" +
                            within(col::kBackgroundFlag) + ",1,0),IF(" + within(hostColumn) + ",2,0),0)))";
  const auto secondCriteria = [&] {
    writeCell(t, AnalysisCell::HostCriterionField, Value("BgSig"));
    writeCell(t, AnalysisCell::HostCriterion, Value("2"));
  };
  sheet::Workbook& book = *b.in.run.book;
  const bool ownBackgroundCells = b.in.inclusion || b.in.fractionFactor;
  if (b.in.inclusion) {
    const std::string labelsRow =
        q + "!" + frame::cellR1C1(H, col::kFirstChannel) + ":" + q + "!" + frame::cellR1C1(H, n + 4);
    writeCellFormula(book, CellId::HostRatioNumeratorIndex,
                             "=Match(" + r1c1(CellId::HostRatioNumerator) + "," + labelsRow + ",0)");
    writeCellFormula(book, CellId::HostRatioDenominatorIndex,
                             "=Match(" + r1c1(CellId::HostRatioDenominator) + "," + labelsRow + ",0)");
    for (const auto& [row, text] : {std::pair{stat::kSignal, "Host-Bg(cps)"}, {stat::kSecond, "Mixed-Bg(cps)"},
                                    {stat::kBackgroundNum, "Mixed 1 sigma"}, {stat::kSignalSigma, "Host 1 sigma"}})
      caption(row, col::kLabel, text);
    secondCriteria();
    writeFormula(t, startRow, col::kBand,
                 "=" + frame::r1c1(frame::rowOffset(1), frame::atCol(col::kBackgroundFlag)) + "+2");
    writeFormula(t, endRow, col::kBand, "=" + frame::r1c1(frame::rowOffset(-1), frame::atCol(col::kSignalFlag)) + "-2");
    writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag, colB2);
  } else if (b.in.fractionFactor) {
    writeFormula(t, AnalysisCell::InternalStdSignalLastHalf, d2);
    for (const auto& [row, text] : {std::pair{stat::kSignal, "First Half"}, {stat::kSecond, "Last Half"},
                                    {stat::kBackgroundStd, "Fract.Factor"}, {stat::kBackgroundNum, "First half 1 sigma"},
                                    {stat::kSignalSigma, "Last half 1 sigma"}})
      caption(row, col::kLabel, text);
    secondCriteria();
    const std::string halfLength = "int((" + signalEnd + "-" + signalStart + ")/2)";
    writeFormula(t, startRow, col::kBand, "=" + signalStart + "+" + str(base));
    writeFormula(t, endRow, col::kBand,
                 "=int(" + signalStart + "+(" + signalEnd + "-" + signalStart + ")/2)+" + str(base));
    writeFormula(t, startRow, col::kSignalFlag, "=" + frame::r1c1(frame::rowOffset(1), frame::atCol(col::kBand)) + "+1");
    writeFormula(t, endRow, col::kSignalFlag, "=R[-1]C+" + halfLength);
    // The half signal's readings where both bounds are numbers (no signal interval proposed: none).
    const std::optional<double> from = numberOf(t.value(startRow, col::kSignalFlag));
    const std::optional<double> to = numberOf(t.value(endRow, col::kSignalFlag));
    if (from && to) writeCellValue(book, CellId::HalfSignalReadings, Value(*to - *from + 1));
    writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag, colB2);
  } else {
    writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag,
                 "=IF(" + frame::colR1C1(col::kTime) + "=\"\",\"\",IF(" + within(col::kBackgroundFlag) + ",1,0),0))");
  }
  if (ownBackgroundCells) {
    // The background deviation and count of these layouts (rows 5 and 6 hold
    // the layout's own quantities).
    caption(stat::kOwnBackgroundStd, col::kLabel, "BgSTD");
    caption(stat::kOwnBackgroundNum, col::kLabel, "BgNum");
  }
  writeFormula(t, F0, col::kSignalFlag, L, col::kSignalFlag,
               "=IF(" + frame::colR1C1(col::kTime) + "=\"\",\"\",IF(" + within(col::kSignalFlag) + ",3,0),0))");

}

// ---- 4. C1 and the chart band.
void writeChartBand(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, n = b.n, L = b.L;
  // ---- 4. C1 and the chart band ------------------------------------------------
  const InstrumentMake make = b.in.make;
  const bool nuOrNeptune = make == MakeKind::NuPlasma || make == MakeKind::Neptune;
  // C1: the lowest positive reading among the first 51 above the zeros (a
  // multi-collector's: the lowest of its first six readings, where that is a
  // number); none found, C1 stays as it is.
  if (!nuOrNeptune) {
    const sheet::Range block = t.cells(F0, col::kFirstChannel, L, n + 4);
    const int k0 = 1 + static_cast<int>(fnNumber(wf::countif(block, 0)));
    for (int k = k0; k <= k0 + 50; ++k) {
      const Value v = wf::small(block, k);
      if (v.isNumber() && v.number() > 0) {
        writeCell(t, AnalysisCell::LowestReading, v);
        break;
      }
    }
  } else if (const std::optional<double> lowest = numberOf(wf::min(t.cells(F0, col::kFirstChannel, F0 + 5, n + 4)))) {
    writeCell(t, AnalysisCell::LowestReading, Value(*lowest));
  }
  const std::string band = str(b.in.intBandFactor);
  const std::string lowest = r1c1(AnalysisCell::LowestReading), largest = r1c1(AnalysisCell::LargestReading);
  const std::string low = nuOrNeptune ? lowest : "ABS(" + lowest + ")/5";
  const std::string flags = frame::colR1C1(col::kBackgroundFlag) + "+" + frame::colR1C1(col::kSignalFlag);
  writeFormula(t, F0, col::kBand, L, col::kBand,
               "=IF(" + frame::colR1C1(col::kTime) + "=\"\",\"\",IF(" + flags + "=1,0.5*" + largest + ",IF(" + flags +
                   "=2," + largest +
                   ",IF(" + flags + "=3," + band + "* " + largest + "," + low + "))))");

}

// ---- 5. to 7. the isotope-system columns, the reference cells of
// "Information" and "Calculation", the integration columns.
void writeTypeColumns(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const TemplateInputs& in = b.in;
  sheet::Workbook& book = *in.run.book;
  const int n = b.n;
  // ---- 5. the isotope-system columns --------------------------------------------
  bool typeKept = true;
  const int E = b.E;
  const peltrix::ProDataType type = in.proDataType;
  if (type != ProDataType::LaserElementContent && type != ProDataType::CalFractFactor) {
    IsotopeInputs iso = in.isotopes;
    iso.book = &book;
    iso.g = b.out.g;
    typeKept = writeIsotopeSystemColumns(t, iso, b.out.isotopes);
  }

  if (typeKept) {
    // ---- 6. reference cells of "Information" and "Calculation" -----------------
    const int N = b.out.g.N;
    if (type == ProDataType::SrIsoRatio || type == ProDataType::OsIsoRatio) {
      namespace rv_cols = frame::reference_columns;
      writeCellValue(book, CellId::InterfMethod, Value("CR"));
      const std::string name = r1c1(CellId::InterfStdName);
      const frame::ReferenceTable table = frame::reference_rows::kIsotopeReference;
      writeCellFormula(book, CellId::InterfRefValue,
                       "=IF(" + name + "=\"\",\"\",INDEX(" + frame::quotedReferenceRef(table, rv_cols::kRatioBase + 1) +
                           ",MATCH(" + name + "&\"_Ref\"," +
                           frame::quotedReferenceRef(table, rv_cols::kMaterialName) + ",0)))");
      writeFormula(sheetNamed(book, frame::kCalculationSheet), frame::calculation_rows::kKindRow, n + 2 * E + 6,
                   "=" + frame::quotedRef(CellId::InterfStdName));
    }
    if (type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::HfIsoRatio || type == ProDataType::OsIsoRatio) {
      const std::string crit =
          frame::quotedCalculationRef(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kKind,
                                      N + 3, frame::calculation_columns::kKind);
      // The mean factor of the standard named above it in "Information".
      static_assert(frame::frameCell(CellId::FFStdName).col == frame::frameCell(CellId::FFStdMean1).col &&
                    frame::frameCell(CellId::FFStdName2).col == frame::frameCell(CellId::FFStdMean2).col &&
                    frame::frameCell(CellId::FFStdName).row == frame::frameCell(CellId::FFStdName2).row);
      const std::string standard = frame::rowR1C1(frame::frameCell(CellId::FFStdName).row);
      const int first = frame::calculation_rows::kFirstAnalysisRow;
      writeCellFormula(book, CellId::FFStdMean1,
                       "=AVERAGEIF(" + crit + "," + standard + "," +
                           frame::quotedCalculationRef(first, n + E + 5, N + 3, n + E + 5) + ")");
      writeCellFormula(book, CellId::FFStdMean2,
                       "=AVERAGEIF(" + crit + "," + standard + "," +
                           frame::quotedCalculationRef(first, n + E + 6, N + 3, n + E + 6) + ")");
    }
    // ---- 7. integration columns ------------------------------------------------
    if (type != ProDataType::LaserElementContent) {
      IntegralInputs integral = in.integral;
      integral.g = b.out.g;
      writeIntegralColumns(t, integral);
    }
  }

}

// ---- 8. the run's counts in "Information".
void writeRunCounts(const TemplateBuild& b) {
  const int n = b.n, H = b.H;
  const std::string& rate = b.rate;
  // ---- 8. the run's counts in "Information" ------------------------------------
  sheet::Workbook& book = *b.in.run.book;
  const peltrix::ProDataType type =
      b.out.isotopes.elementContent ? peltrix::ProDataType::LaserElementContent : b.in.proDataType;
  writeCellValue(book, CellId::IsotopeNum, Value(n));
  writeCellValue(book, CellId::ProDataType, Value(std::string(kindText(type))));
  writeCellValue(book, CellId::HeaderRow, Value(H));
  writeCellValue(book, CellId::ReadingRate, Value(std::stod(rate)));
  writeCellValue(book, CellId::TotalTime, Value(b.out.totalTime.value_or(b.in.run.totalTime)));
}

}  // namespace

}  // namespace peltrix::analysis::detail

namespace peltrix::analysis {

// The row of the first reading: the smallest time in D21:D100 (the second
// smallest where that is 0, a first reading at t = 0), found in D21:D3000.
// None where the column holds no such time (or an error value).
std::optional<int> firstReadingRow(frame::AnalysisSheet& t) {
  using namespace detail;
  namespace fs = frame::first_reading_search;
  const sheet::Range times = t.cells(fs::kFirstRow, col::kTime, fs::kLastTimeRow, col::kTime);
  const std::optional<double> m = numberOf(wf::min(times));
  if (!m) return std::nullopt;
  const std::optional<double> v = *m == 0 ? numberOf(wf::small(times, 2)) : m;
  if (!v) return std::nullopt;
  const std::optional<double> at = numberOf(wf::match(*v, t.cells(fs::kFirstRow, col::kTime, fs::kLastRow, col::kTime), 0));
  if (!at) return std::nullopt;
  return fs::kFirstRow - 1 + static_cast<int>(*at);
}

TemplateResult buildTemplate(const TemplateInputs& in) {
  using namespace detail;
  if (!in.run.book) throw RunFailure("no calculation workbook");
  TemplateBuild b{in, sheetNamed(*in.run.book, in.name), quotedSheet(in.name), {}};
  b.out.g = in.run.g;
  b.out.readingRate = in.run.readingRate;
  locateGeometry(b);
  writeIntervalCells(b);
  writeLayout(b);
  writeChartBand(b);
  writeTypeColumns(b);
  writeRunCounts(b);
  return b.out;
}

}  // namespace peltrix::analysis
