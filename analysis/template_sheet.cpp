// The template of the analysis sheets, built on the sheet of analysis 1.
#include <cmath>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/run_bridge.h"
#include "common/failure.h"
#include "common/services.h"
#include "common/run_state.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/reference_cells.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"
#include "ui/program.h"

namespace peltrix::analysis {

using frame::AnalysisCell;
using frame::CellId;
using frame::r1c1;
using detail::skip;
using detail::str;
using detail::writeFormula;
using detail::writeValue;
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
  std::string t = variantText(v);
  if (const std::size_t arrow = t.find("->"); arrow != std::string::npos) {
    t = t.substr(0, arrow);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  }
  if (t.empty() || t.size() > 5) return false;
  const bool first = t.front() >= '0' && t.front() <= '9';
  const bool last = t.back() >= '0' && t.back() <= '9';
  return first != last;
}

[[noreturn]] void stopUnlocated(const std::string& name, const std::string& what) {
  showMessage("The readings of analysis " + name + " could not be located (" + what +
                  ")! The calculation stops.",
              MsgStyle::OKWarning, run().MsgTitle);
  ui::endProgram(1);
}

// Half away from zero to two decimals, as the "0.00" format rounds.
float readingRate(double slices, double totalTime) {
  const double r = slices / totalTime;
  return static_cast<float>(std::floor(r * 100.0 + 0.5) / 100.0);
}

// The template under construction: its sheet and name, its geometry and the
// texts its sections share.
struct TemplateBuild {
  sheet::Sheet& t;
  std::string name, q;
  int F0 = 0, H = 0, n = 0, E = 0, S = 0, L = 0, base = 0;
  std::string time, rate, firstChannel, d2, signalStart, signalEnd;
  int startRow = 0, endRow = 0;
};

// A caption in its cell.
void writeCaption(sheet::Sheet& t, int row, int column, const char* text) {
  skip([&] { t.cells(row, column, row, column).setValue(Value(text)); });
}

// ---- 1. geometry: the first reading and the label row, the readings, the
// reading rate and the channels, into the run state.
void locateGeometry(TemplateBuild& b, RunState& rs) {
  sheet::Sheet& t = b.t;
  b.time = str(col::kTime);
  // ---- 1. geometry ----------------------------------------------------------
  int& F0 = b.F0;
  skip([&] {
    const double m = detail::fnNumber(wf::min(t.range("D21:D100")));
    const double v = m == 0 ? detail::fnNumber(wf::small(t.range("D21:D100"), 2)) : m;
    F0 = 20 + static_cast<int>(detail::fnNumber(wf::match(v, t.range("D21:D3000"), 0)));
  });
  if (F0 <= 20) stopUnlocated(b.name, "no first reading in D21:D100");
  int& H = b.H;
  for (int i = 1; i <= 5 && F0 - i >= 1; ++i) {
    if (looksLikeLabel(t.value(F0 - i, col::kFirstChannel))) {
      H = F0 - i;
      break;
    }
  }
  if (H == 0 && rs.InstrumentMake == MakeKind::Attom) H = F0 - 2;
  if (H == 0) stopUnlocated(b.name, "no channel label row above the first reading");
  rs.FirstDataRow = F0;
  rs.HeaderRow = H;

  const std::string& time = b.time;
  const std::string dRange = "R" + str(F0) + "C" + time + ":R" + str(LastReadingRow()) + "C" + time;
  skip([&] { rs.SliceNum = static_cast<int>(detail::fnNumber(wf::count(t.range(dRange)))); });
  skip([&] { rs.TotalTime = Variant(detail::fnNumber(wf::max(t.range(dRange)))); });
  skip([&] {
    const double total = variantNumber(rs.TotalTime);
    if (total == 0) throw RunFailure("no reading time");
    rs.ReadingRate = readingRate(rs.SliceNum, total);
  });
  skip([&] { writeFormula(t, AnalysisCell::ReadingCount, "=Count(" + dRange + ")"); });
  skip([&] { writeFormula(t, AnalysisCell::LargestTime, "=Max(" + dRange + ")"); });

  int& n = b.n;
  const auto countLabels = [&](int row) {
    return static_cast<int>(detail::fnNumber(wf::counta(t.cells(row, col::kFirstChannel, row, kLabelScanLastCol))));
  };
  skip([&] {
    if (frame::isotopeRatioType()) {
      for (int c = col::kFirstChannel; c <= 25; ++c) {
        if (variantText(t.value(H, c)).size() > 7) {
          n = c - col::kFirstChannel;
          return;
        }
      }
      n = countLabels(H);
    } else {
      n = countLabels(H);
      const int below = countLabels(H + 1);
      if (below != 0 && below != n) n = below;
    }
  });
  rs.IsotopeNum = n;
  const int E = b.E = rs.RatioNum;
  rs.DataColNum = n + E;
  const int S = b.S = rs.SliceNum;
  // The last reading row: F0 + S - 1, which is H + S when the labels stand
  // right above the first reading.
  const int L = b.L = F0 + S - 1;
  rs.LastDataRow = L;
  skip([&] { sheet::clear(t.cells(H, n + 5, std::max(L, H), n + 25)); });

  b.base = F0 - 1;  // position p stands for row base + p
  b.rate = singleText(rs.ReadingRate);
  b.firstChannel = str(col::kFirstChannel);
}

// ---- 2. labels, criteria, D1/D2, the proposal, interval cells and rows.
void writeIntervalCells(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, H = b.H, n = b.n, L = b.L, base = b.base;
  const std::string& rate = b.rate;
  const std::string& firstChannel = b.firstChannel;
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
  skip([&] { writeCell(t, AnalysisCell::BackgroundCriterion, Value(1)); });
  skip([&] { writeCell(t, AnalysisCell::SignalCriterion, Value(3)); });
  skip([&] { t.setValue(H, col::kBand, Value("Integral")); });
  skip([&] { t.setValue(H, col::kBackgroundFlag, Value("BgSig")); });
  skip([&] { t.setValue(H, col::kSignalFlag, Value("Sig")); });
  skip([&] {
    writeFormula(t, AnalysisCell::LargestReading,
                 "=LARGE(R" + str(F0) + "C" + firstChannel + ":R" + str(L) + "C" + str(n + 4) + ",1)");
  });
  const std::string is = frame::quotedRef(CellId::InternalStdIndex);
  b.d2 = "=IF(" + is + "=\"\",1,INDEX(RC" + firstChannel + ":RC" + str(n + 5) + ",," + is + "))";
  skip([&] { writeFormula(t, AnalysisCell::InternalStdSignal, b.d2); });

  skip([&] { SetDefaultIntegrateInterval(b.name, 0); });

  // The signal end: the start plus the run's integration length, but never
  // beyond the sheet's own last reading (A18, its reading count): the length
  // is the run's, the sheet may hold fewer readings or rise later.
  // Nor beyond the end of its own ablation (C18, the proposal's): a fixed length
  // longer than the ablation would integrate the washout and the gas blank.
  const std::string fixedEnd =
      "MIN(int(" + frame::quotedRef(CellId::FixedIntegrationTime) + "*" + rate + ")+" + r1c1(AnalysisCell::SignalStart) +
      "," + r1c1(AnalysisCell::ReadingCount) + "," + r1c1(AnalysisCell::AblationEnd) + ")";
  const std::string fixedOn = frame::quotedRef(CellId::FixedInterval);
  b.signalStart = r1c1(AnalysisCell::SignalStart);
  b.signalEnd = r1c1(AnalysisCell::SignalEnd);
  const std::string& signalStart = b.signalStart;
  const std::string& signalEnd = b.signalEnd;
  const std::string fixedStart = r1c1(AnalysisCell::FixedSignalStart);
  b.startRow = frame::intervalStartRow(H);
  b.endRow = frame::intervalEndRow(H);
  const int startRow = b.startRow, endRow = b.endRow;
  skip([&] { writeFormula(t, AnalysisCell::PersonalSignalStart, "=" + fixedStart); });
  skip([&] { writeFormula(t, AnalysisCell::PersonalSignalEnd, "=" + fixedEnd); });
  skip([&] {
    writeFormula(t, AnalysisCell::SignalStart,
                 "=IF(" + fixedOn + "=\"\"," + r1c1(AnalysisCell::PersonalSignalStart) + "," + fixedStart + ")");
  });
  skip([&] {
    writeFormula(t, AnalysisCell::SignalEnd,
                 "=IF(" + fixedOn + "=\"\"," + r1c1(AnalysisCell::PersonalSignalEnd) + "," + fixedEnd + ")");
  });
  skip([&] { writeFormula(t, startRow, col::kBackgroundFlag, "=" + r1c1(AnalysisCell::BackgroundStart) + "+" + str(base)); });
  skip([&] { writeFormula(t, endRow, col::kBackgroundFlag, "=" + r1c1(AnalysisCell::BackgroundEnd) + "+" + str(base)); });
  skip([&] { writeFormula(t, startRow, col::kSignalFlag, "=" + signalStart + "+" + str(base)); });
  skip([&] { writeFormula(t, endRow, col::kSignalFlag, "=" + signalEnd + "+" + str(base)); });

}

// ---- 3. the layout of the flag columns by the run's type.
void writeLayout(TemplateBuild& b) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, H = b.H, n = b.n, L = b.L, base = b.base;
  const std::string& time = b.time;
  const std::string& firstChannel = b.firstChannel;
  // ---- 3. the layout -----------------------------------------------------------
  const auto caption = [&](int row, int column, const char* text) { writeCaption(t, row, column, text); };
  const int startRow = b.startRow, endRow = b.endRow;
  const std::string& signalStart = b.signalStart;
  const std::string& signalEnd = b.signalEnd;
  const std::string& d2 = b.d2;
  const std::string& q = b.q;
  const std::string hm1 = str(endRow), hm2 = str(startRow);
  const std::string colB2 = "=IF(RC" + firstChannel + "=\"\",\"\",IF(ROW()<=R" + hm1 + "C2,IF(ROW()>=R" + hm2 +
                            "C2,1,0),IF(ROW()<=R" + hm1 + "C1,IF(ROW()>=R" + hm2 + "C1,2,0),0)))";
  const auto secondCriteria = [&] {
    skip([&] { writeCell(t, AnalysisCell::HostCriterionField, Value("BgSig")); });
    skip([&] { writeCell(t, AnalysisCell::HostCriterion, Value("2")); });
  };
  const bool ownBackgroundCells = detail::inclusionLayout() || detail::fractionFactorLayout();
  if (detail::inclusionLayout()) {
    const std::string labelsRow = q + "!R" + str(H) + "C" + firstChannel + ":" + q + "!R" + str(H) + "C" + str(n + 4);
    skip([&] {
      detail::writeCellFormula(CellId::HostRatioNumeratorIndex,
                               "=Match(" + r1c1(CellId::HostRatioNumerator) + "," + labelsRow + ",0)");
    });
    skip([&] {
      detail::writeCellFormula(CellId::HostRatioDenominatorIndex,
                               "=Match(" + r1c1(CellId::HostRatioDenominator) + "," + labelsRow + ",0)");
    });
    for (const auto& [row, text] : {std::pair{stat::kSignal, "Host-Bg(cps)"}, {stat::kSecond, "Mixed-Bg(cps)"},
                                    {stat::kBackgroundNum, "Mixed 1 sigma"}, {stat::kSignalSigma, "Host 1 sigma"}})
      caption(row, col::kLabel, text);
    secondCriteria();
    skip([&] { writeFormula(t, startRow, col::kBand, "=R[1]C" + str(col::kBackgroundFlag) + "+2"); });
    skip([&] { writeFormula(t, endRow, col::kBand, "=R[-1]C" + str(col::kSignalFlag) + "-2"); });
    skip([&] { writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag, colB2); });
  } else if (detail::fractionFactorLayout()) {
    skip([&] { writeFormula(t, AnalysisCell::InternalStdSignalLastHalf, d2); });
    for (const auto& [row, text] : {std::pair{stat::kSignal, "First Half"}, {stat::kSecond, "Last Half"},
                                    {stat::kBackgroundStd, "Fract.Factor"}, {stat::kBackgroundNum, "First half 1 sigma"},
                                    {stat::kSignalSigma, "Last half 1 sigma"}})
      caption(row, col::kLabel, text);
    secondCriteria();
    const std::string halfLength = "int((" + signalEnd + "-" + signalStart + ")/2)";
    skip([&] { writeFormula(t, startRow, col::kBand, "=" + signalStart + "+" + str(base)); });
    skip([&] {
      writeFormula(t, endRow, col::kBand,
                   "=int(" + signalStart + "+(" + signalEnd + "-" + signalStart + ")/2)+" + str(base));
    });
    skip([&] { writeFormula(t, startRow, col::kSignalFlag, "=R[1]C" + str(col::kBand) + "+1"); });
    skip([&] { writeFormula(t, endRow, col::kSignalFlag, "=R[-1]C+" + halfLength); });
    skip([&] {
      const double half =
          detail::fnNumber(t.value(endRow, col::kSignalFlag)) - detail::fnNumber(t.value(startRow, col::kSignalFlag)) + 1;
      detail::writeCellValue(CellId::HalfSignalReadings, Value(half));
    });
    skip([&] { writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag, colB2); });
  } else {
    skip([&] {
      writeFormula(t, F0, col::kBackgroundFlag, L, col::kBackgroundFlag,
                   "=IF(RC" + time + "=\"\",\"\",IF(ROW()<=R" + hm1 + "C" + str(col::kBackgroundFlag) + ",IF(ROW()>=R" +
                       hm2 + "C" + str(col::kBackgroundFlag) + ",1,0),0))");
    });
  }
  if (ownBackgroundCells) {
    // The background deviation and count of these layouts (rows 5 and 6 hold
    // the layout's own quantities).
    caption(stat::kOwnBackgroundStd, col::kLabel, "BgSTD");
    caption(stat::kOwnBackgroundNum, col::kLabel, "BgNum");
  }
  skip([&] {
    const std::string c = str(col::kSignalFlag);
    writeFormula(t, F0, col::kSignalFlag, L, col::kSignalFlag,
                 "=IF(RC" + time + "=\"\",\"\",IF(ROW()<=R" + hm1 + "C" + c + ",IF(ROW()>=R" + hm2 + "C" + c + ",3,0),0))");
  });

}

// ---- 4. C1 and the chart band.
void writeChartBand(TemplateBuild& b, const RunState& rs) {
  sheet::Sheet& t = b.t;
  const int F0 = b.F0, n = b.n, L = b.L;
  const std::string& time = b.time;
  // ---- 4. C1 and the chart band ------------------------------------------------
  const InstrumentMake make = rs.InstrumentMake;
  const bool nuOrNeptune = make == MakeKind::NuPlasma || make == MakeKind::Neptune;
  if (!nuOrNeptune) {
    skip([&] {
      const sheet::Range block = t.cells(F0, col::kFirstChannel, L, n + 4);
      const int k0 = 1 + static_cast<int>(detail::fnNumber(wf::countif(block, 0)));
      for (int k = k0; k <= k0 + 50; ++k) {
        const Value v = wf::small(block, k);
        if (v.isNumber() && v.number() > 0) {
          writeCell(t, AnalysisCell::LowestReading, v);
          break;
        }
      }
    });
  } else {
    skip([&] {
      writeCell(t, AnalysisCell::LowestReading,
                Value(detail::fnNumber(wf::min(t.cells(F0, col::kFirstChannel, F0 + 5, n + 4)))));
    });
  }
  const std::string band = str(rs.IntBandFactor);
  const std::string lowest = r1c1(AnalysisCell::LowestReading), largest = r1c1(AnalysisCell::LargestReading);
  const std::string low = nuOrNeptune ? lowest : "ABS(" + lowest + ")/5";
  const std::string flags = "RC" + str(col::kBackgroundFlag) + "+RC" + str(col::kSignalFlag);
  skip([&] {
    writeFormula(t, F0, col::kBand, L, col::kBand,
                 "=IF(RC" + time + "=\"\",\"\",IF(" + flags + "=1,0.5*" + largest + ",IF(" + flags + "=2," + largest +
                     ",IF(" + flags + "=3," + band + "* " + largest + "," + low + "))))");
  });

}

// ---- 5. to 7. the isotope-system columns, the reference cells of
// "Information" and "Calculation", the integration columns.
void writeTypeColumns(TemplateBuild& b, const RunState& rs) {
  sheet::Sheet& t = b.t;
  const int n = b.n;
  // ---- 5. the isotope-system columns --------------------------------------------
  bool typeKept = true;
  const int E = b.E;
  if (rs.ProDataType != ProDataType::LaserElementContent && rs.ProDataType != ProDataType::CalFractFactor) {
    typeKept = WriteIsotopeSystemColumns(t);
  }

  if (typeKept) {
    // ---- 6. reference cells of "Information" and "Calculation" -----------------
    const peltrix::ProDataType type = rs.ProDataType;
    const int N = rs.AnalysisNum;
    if (type == ProDataType::SrIsoRatio || type == ProDataType::OsIsoRatio) {
      skip([&] { detail::writeCellValue(CellId::InterfMethod, Value("CR")); });
      skip([&] {
        namespace rv_cols = frame::reference_columns;
        const std::string name = r1c1(CellId::InterfStdName);
        const frame::ReferenceTable table = frame::reference_rows::kIsotopeReference;
        detail::writeCellFormula(CellId::InterfRefValue,
                                 "=IF(" + name + "=\"\",\"\",INDEX(" +
                                     frame::quotedReferenceRef(table, rv_cols::kRatioBase + 1) + ",MATCH(" + name +
                                     "&\"_Ref\"," + frame::quotedReferenceRef(table, rv_cols::kMaterialName) + ",0)))");
      });
      skip([&] {
        writeFormula(detail::sheetNamed("Calculation"), 3, n + 2 * E + 6, "=" + frame::quotedRef(CellId::InterfStdName));
      });
    }
    if (type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::HfIsoRatio || type == ProDataType::OsIsoRatio) {
      const std::string crit =
          frame::quotedCalculationRef(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kKind,
                                      N + 3, frame::calculation_columns::kKind);
      skip([&] {
        detail::writeCellFormula(CellId::FFStdMean1,
                     "=AVERAGEIF(" + crit + ",R92C,'Calculation'!R4C" + str(n + E + 5) + ":R" + str(N + 3) + "C" +
                         str(n + E + 5) + ")");
      });
      skip([&] {
        detail::writeCellFormula(CellId::FFStdMean2,
                     "=AVERAGEIF(" + crit + ",R92C,'Calculation'!R4C" + str(n + E + 6) + ":R" + str(N + 3) + "C" +
                         str(n + E + 6) + ")");
      });
    }
    // ---- 7. integration columns ------------------------------------------------
    if (rs.ProDataType != ProDataType::LaserElementContent) skip([&] { WriteIntegralColumns(t); });
  }

}

// ---- 8. the run's counts in "Information".
void writeRunCounts(const TemplateBuild& b, const RunState& rs) {
  const int n = b.n, H = b.H;
  const std::string& rate = b.rate;
  // ---- 8. the run's counts in "Information" ------------------------------------
  skip([&] {
    sheet::Sheet& info = detail::sheetNamed("Information");
    const auto put = [&](CellId id, const Value& v) {
      skip([&] { info.setValue(frame::frameCell(id).row, frame::frameCell(id).col, v); });
    };
    put(CellId::IsotopeNum, Value(n));
    put(CellId::ProDataType, Value(std::string(kindText(rs.ProDataType))));
    put(CellId::HeaderRow, Value(H));
    put(CellId::ReadingRate, Value(std::stod(rate)));
    put(CellId::TotalTime, rs.TotalTime);
  });
}

}  // namespace

void BuildAnalysisSheetTemplate() {
  RunState& rs = run();
  const std::string name = detail::analysisName(1);
  TemplateBuild b{detail::sheetNamed(name), name, quotedSheet(name)};
  locateGeometry(b, rs);
  writeIntervalCells(b);
  writeLayout(b);
  writeChartBand(b, rs);
  writeTypeColumns(b, rs);
  writeRunCounts(b, rs);
}

}  // namespace peltrix::analysis
