#include "isotopes/common_pb.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "calibration/workbook_sheets.h"
#include "common/isotope_constants.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "results/sheet_access.h"
#include "results/uthpb_ages.h"
#include "sheet/numfmt.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::isotopes {

using frame::AnalysisCell;
using frame::num;
namespace col = frame::analysis_sheet_columns;
namespace stat = frame::statistics_rows;
using results::i32;
using sheet::Sheet;

namespace {

// The decay constants (per Ma) as single-precision numbers widened to double.
const double kL238 = singleValue(constants::kLambda238U);
const double kL235 = singleValue(constants::kLambda235U);
const double kL232 = singleValue(constants::kLambda232Th);

Sheet& sheetNamed(const CommonPbSheets& at, const char* name) { return calibration::requiredSheet(at.book, name); }

// A sheet of the workbook; null when there is none or no such sheet.
Sheet* sheetOf(const CommonPbSheets& at, const std::string& name) {
  return at.book != nullptr ? at.book->sheet(name) : nullptr;
}

// The offset cells in the order they are written: (row offset from the header
// row, column offset from n + 5, composition row).
struct OffsetCell {
  int rowsAboveHeader;
  int column;
  AnalysisCell composition;
};
constexpr OffsetCell kOffsets[] = {{1, 0, AnalysisCell::CommonPb64},
                                   {2, 0, AnalysisCell::CommonPb74},
                                   {2, 1, AnalysisCell::CommonPb74},
                                   {2, 2, AnalysisCell::CommonPb64},
                                   {2, 3, AnalysisCell::CommonPb84}};

// The three label styles of the analysis sheets.
const char* const kStyles[][3] = {
    {"201Hg", "Hg201", "Hg(201)"}, {"202Hg", "Hg202", "Hg(202)"}, {"204Pb", "Pb204", "Pb(204)"}};

// Row r of an analysis sheet across its n channels (from column E).
std::string channelsOfRow(long long r, long long n) {
  const frame::RowPart row = frame::atRow(i32(r));
  return frame::r1c1(row, frame::atCol(col::kFirstChannel), row, frame::atCol(i32(n + 4)));
}

}  // namespace

CommonPbComposition StaceyKramersComposition(double t) {
  using namespace constants;
  const double mu = kStaceyKramersMu2.value, omega = kStaceyKramersOmega2.value;
  return {kStaceyKramersPb206Pb204.value - (std::exp(kL238 * t) - 1.0) * mu,
          kStaceyKramersPb207Pb204.value - (std::exp(kL235 * t) - 1.0) * mu / kU238U235,
          kStaceyKramersPb208Pb204.value - (std::exp(kL232 * t) - 1.0) * omega};
}

std::string CompositionText(double ratio) {
  return sheet::formatGeneralNumber(std::nearbyint(ratio * 1000.0) / 1000.0);
}

double MonitorFactor(HgMonitor m) {
  switch (m) {
    case HgMonitor::Hg201: return 13.22;
    case HgMonitor::Hg202: return 29.8;
    case HgMonitor::None: return 0;
  }
  return 0;
}

std::string CommonPbOffsetFormula(long long n, HgMonitor monitor, int compositionRow, double massBias) {
  const std::string row2 = frame::statisticsRowRef(stat::kSignal) + std::to_string(col::kFirstChannel) + ":" +
                           frame::statisticsRowRef(stat::kSignal) + std::to_string(n + 4);
  const std::string pb204 = frame::r1c1(AnalysisCell::Pb204Position), hg = frame::r1c1(AnalysisCell::HgMonitorPosition);
  const std::string least = sheet::formatGeneralNumber(kCommonPbMin204);
  const std::string p = "IF(INDEX(" + row2 + "," + pb204 + ")<" + least + ",0,INDEX(" + row2 + "," + pb204 + "))";
  std::string estimate;
  if (monitor == HgMonitor::None)
    estimate = "(" + p + ")";
  else
    estimate = "(" + p + "-(IF(ISERROR(INDEX(" + row2 + "," + hg + "))=TRUE,0,INDEX(" + row2 + "," + hg + "))*6.85)/" +
               sheet::formatGeneralNumber(MonitorFactor(monitor)) + ")";
  static_assert(frame::colOf(AnalysisCell::CommonPb64) == frame::colOf(AnalysisCell::CommonPb84));
  std::string product =
      estimate + "*" + frame::cellR1C1(static_cast<std::int32_t>(compositionRow), frame::colOf(AnalysisCell::CommonPb64));
  if (massBias != 1.0) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.6f", massBias);
    product += std::string("*") + factor;
  }
  return "=IF(" + product + "<0,0," + product + ")";
}

PbMassBias CommonPbMassBias(const CommonPbSheets& at, int analysis) {
  // AME2020 (Wang et al. 2021), as the isotope table of the reference data gives them.
  constexpr double m204 = 203.973043506, m206 = 205.974465210, m207 = 206.975896821, m208 = 207.976652005;
  PbMassBias out;
  const frame::RunGeometry& g = at.geometry;
  Sheet* calc = sheetOf(at, "Calculation");
  if (calc == nullptr || analysis < 1 || analysis > g.N) return out;
  const auto col = i32(g.n + 5);
  // Calibrated against the reference value only where neither flag stands.
  if (!calc->text(i32(g.calcDriftRow + 1), col).empty() || !calc->text(i32(g.calcDriftRow + 2), col).empty()) return out;
  const Variant measured = calc->value(i32(analysis + 3), col);
  const Variant calibrated = calc->value(i32(g.calcCorrectedOffset + 2 + analysis), col);
  if (!measured.isNumber() || !calibrated.isNumber() || !(measured.number() > 0) || !(calibrated.number() > 0))
    return out;
  const double beta = -std::log(calibrated.number() / measured.number()) / std::log(m207 / m206);
  // No mass bias of an ICP-MS (common/thresholds.h): leave it.
  if (!std::isfinite(beta) || std::abs(beta) > thresholds::kLargestMassBiasExponent.value) return out;
  out.f64 = std::pow(m206 / m204, beta);
  out.f74 = std::pow(m207 / m204, beta);
  out.f84 = std::pow(m208 / m204, beta);
  return out;
}

std::string MeasuredChannelLabel(const CommonPbSheets& at, const std::string& isotope) {
  Sheet* first = sheetOf(at, at.firstAnalysis);
  const long long n = at.geometry.n, H = at.geometry.H;
  if (first == nullptr || n <= 0 || H <= 0) return {};
  for (const auto& style : kStyles) {
    if (isotope != style[0]) continue;
    for (long long c = col::kFirstChannel; c <= n + 4; ++c) {
      const std::string label = first->text(i32(H), i32(c));
      for (const char* candidate : style)
        if (label == candidate) return label;
    }
  }
  return {};
}

namespace {

// The channel column of an isotope on the header row of an analysis sheet, in
// any of the label styles ("207Pb", "Pb207", "Pb(207)"); 0 when not measured.
int channelColumn(const CommonPbSheets& at, Sheet& s, const std::string& element, int mass) {
  const long long n = at.geometry.n, H = at.geometry.H;
  const std::string m = std::to_string(mass);
  for (long long c = col::kFirstChannel; c <= n + 4; ++c) {
    const std::string label = s.text(i32(H), i32(c));
    if (label == m + element || label == element + m || label == element + "(" + m + ")") return static_cast<int>(c);
  }
  return 0;
}

std::optional<double> number(Sheet& s, int row, int col) {
  const sheet::Value v = s.value(row, col);
  if (!v.isNumber()) return std::nullopt;
  return v.number();
}

}  // namespace

std::string Common204RefusalMessage(const std::string& name, const Common204& c) {
  const auto cps = [](double v) {
    constexpr double kOneDecimal = 0.05;  // from here one decimal, below two digits
    if (v == 0 || std::fabs(v) >= kOneDecimal) return sheet::formatValue(Variant(v), "0.0");
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", v);
    return std::string(text);
  };
  const std::string errors = thresholds::thresholdNumber(thresholds::kDetectionSigmas) + " standard errors: " +
                             cps(thresholds::kDetectionSigmas.value * c.standardError) + " cps";
  return name +
         (c.net < 0 ? ": its 204 signal lies below its background (net " + cps(c.net) + " cps; " + errors + ")."
                    : ": its 204 signal (" + cps(c.net) + " cps) is not significant above its background (" + errors +
                          ").") +
         " The analysis is not corrected for common Pb.";
}

std::optional<Common204> Common204Signal(const CommonPbSheets& at, Sheet& s, HgMonitor monitor) {
  const int c = channelColumn(at, s, "Pb", 204);
  if (c == 0) return std::nullopt;
  // Row 2 the background-subtracted mean; rows 8 and 9 the scatter and count of
  // the signal readings, rows 5 and 6 those of the background.
  const auto mean = number(s, stat::kSignal, c), sigSd = number(s, stat::kSignalStd, c),
             sigN = number(s, stat::kSignalNum, c), bgSd = number(s, stat::kBackgroundStd, c),
             bgN = number(s, stat::kBackgroundNum, c);
  if (!mean || !sigSd || !sigN || !bgSd || !bgN || *sigN < 1 || *bgN < 1) return std::nullopt;
  Common204 out;
  out.net = *mean;
  double variance = *sigSd * *sigSd / *sigN + *bgSd * *bgSd / *bgN;
  if (monitor != HgMonitor::None) {
    const int m = channelColumn(at, s, "Hg", monitor == HgMonitor::Hg201 ? 201 : 202);
    if (m != 0) {
      const double k = 6.85 / MonitorFactor(monitor);
      const auto hg = number(s, stat::kSignal, m), hgSd = number(s, stat::kSignalStd, m),
                 hgN = number(s, stat::kSignalNum, m);
      if (hg) out.net -= *hg * k;
      if (hgSd && hgN && *hgN >= 1) variance += k * k * *hgSd * *hgSd / *hgN;
    }
  }
  out.standardError = std::sqrt(variance);
  return out;
}

std::optional<double> CommonPbShare(const CommonPbSheets& at, Sheet& s) {
  const HgMonitor monitor = !MeasuredChannelLabel(at, "201Hg").empty()   ? HgMonitor::Hg201
                            : !MeasuredChannelLabel(at, "202Hg").empty() ? HgMonitor::Hg202
                                                                     : HgMonitor::None;
  const auto common = Common204Signal(at, s, monitor);
  const int c206 = channelColumn(at, s, "Pb", 206);
  if (!common || c206 == 0 || !Common204Significant(*common)) return std::nullopt;
  const auto pb206 = number(s, stat::kSignal, c206);
  if (!pb206 || !(*pb206 > 0)) return std::nullopt;
  return common->net * StaceyKramersComposition(0).r64 / *pb206;
}

std::optional<double> Radiogenic207(const CommonPbSheets& at, Sheet& s) {
  const long long n = at.geometry.n, H = at.geometry.H;
  const int c = channelColumn(at, s, "Pb", 207);
  if (c == 0) return std::nullopt;
  const auto signal = number(s, stat::kSignal, c);
  if (!signal) return std::nullopt;
  const sheet::Value common = s.value(frame::intervalStartRow(i32(H)), i32(n + 5));
  return *signal - (common.isNumber() ? common.number() : 0.0);
}

void WriteCommonPbLookups(const CommonPbSheets& at, Sheet& s, HgMonitor monitor) {
  const frame::RunGeometry& geo = at.geometry;
  const long long n = geo.n, H = geo.H;
  const std::string header = channelsOfRow(H, n);
  std::string hg;
  if (monitor != HgMonitor::None) {
    const char* isotope = monitor == HgMonitor::Hg201 ? "201Hg" : "202Hg";
    hg = MeasuredChannelLabel(at, isotope);
    if (hg.empty()) hg = monitor == HgMonitor::Hg201 ? "Hg201" : "Hg202";
  }
  std::string pb = MeasuredChannelLabel(at, "204Pb");
  if (pb.empty()) pb = "Pb204";
  writeFormula(s, AnalysisCell::HgMonitorPosition, "=MATCH(\"" + hg + "\"," + header + ",0)");
  writeFormula(s, AnalysisCell::Pb204Position, "=MATCH(\"" + pb + "\"," + header + ",0)");
}

namespace {

int channelColumn(const CommonPbSheets& at, Sheet& s, const std::string& element, int mass);
int channelColumnOf(const CommonPbSheets& at, Sheet& s, int pbMass) { return channelColumn(at, s, "Pb", pbMass); }

// The ratio columns the correction reaches (from n + 5: 207Pb/206Pb,
// 207Pb/235U, 206Pb/238U, 208Pb/232Th) and the isotope of each numerator.
constexpr int kNumeratorMass[] = {207, 207, 206, 208};

// The 1 sigma formulas of a corrected analysis. H16: the relative standard
// error of the common 204 it takes, from the scatter and count of the 204
// readings of the signal and of the background and the monitor's. Row 13 of
// each ratio column: the 1 sigma that the correction adds to the ratio, from
// that error and the composition's relative 1 sigma (kCommonPbCompositionSigma),
// each through the common Pb it subtracts: for 207Pb/206Pb, with the common
// 206 and 207 (c6, c7) and the radiogenic 206 (D6 = 206 - c6),
// sqrt(((c6 R - c7) s)^2 + (c7 u)^2 + (c6 R u)^2) / D6; for the others
// R c sqrt(s^2 + u^2) / (P - c) with the numerator's common Pb c and signal P.
// Row 7 (the ratio's 1 sigma) then adds it in quadrature to the readings' own.
void writeCommonPbSigmas(const CommonPbSheets& sheets, Sheet& s, HgMonitor monitor) {
  const frame::RunGeometry& geo = sheets.geometry;
  const long long n = geo.n, H = geo.H;
  const auto row = [&](int r) { return channelsOfRow(r, n); };
  const std::string pb = frame::r1c1(AnalysisCell::Pb204Position), hg = frame::r1c1(AnalysisCell::HgMonitorPosition);
  const auto at = [&](int r, const std::string& position) { return "INDEX(" + row(r) + "," + position + ")"; };
  const std::string least = sheet::formatGeneralNumber(kCommonPbMin204);
  std::string net = "IF(" + at(stat::kSignal, pb) + "<" + least + ",0," + at(stat::kSignal, pb) + ")";
  std::string variance = at(stat::kSignalStd, pb) + "^2/" + at(stat::kSignalNum, pb) + "+" +
                         at(stat::kBackgroundStd, pb) + "^2/" + at(stat::kBackgroundNum, pb);
  if (monitor != HgMonitor::None) {
    const std::string k = "(6.85/" + sheet::formatGeneralNumber(MonitorFactor(monitor)) + ")";
    net += "-IF(ISERROR(" + at(stat::kSignal, hg) + ")=TRUE,0," + at(stat::kSignal, hg) + ")*" + k;
    variance += "+IF(ISERROR(" + at(stat::kSignalStd, hg) + ")=TRUE,0," + k + "^2*" + at(stat::kSignalStd, hg) + "^2/" +
                at(stat::kSignalNum, hg) + ")";
  }
  writeFormula(s, AnalysisCell::Common204Error,
               "=IF((" + net + ")<=0,0,SQRT(" + variance + ")/(" + net + "))");
  const std::string e = frame::r1c1(AnalysisCell::Common204Error);
  const std::string common = frame::rowR1C1(i32(H - 2)), common206 = frame::rowR1C1(i32(H - 1));
  const auto u = [](double v) { return sheet::formatGeneralNumber(v); };
  // The mean of the column's signal readings (the ratio's), and of a channel's.
  const std::string mean = frame::statisticsRowRef(stat::kSignal);
  const CommonPbCompositionSigma sigma = kCommonPbCompositionSigma;
  for (int j = 0; j < 4; ++j) {
    const long long c = n + 5 + j;
    const int numerator = channelColumnOf(sheets, s, kNumeratorMass[j]);
    std::string f;
    if (j == 0) {
      const int c206 = channelColumnOf(sheets, s, 206);
      f = "=SQRT(((" + common206 + "*" + mean + "-" + common + ")*" + e + ")^2+(" + common + "*" + u(sigma.r74) +
          ")^2+(" + common206 + "*" + mean + "*" + u(sigma.r64) + ")^2)/(" + frame::cellR1C1(stat::kSignal, c206) + "-" +
          common206 + ")";
    } else {
      const double r = j == 1 ? sigma.r74 : j == 2 ? sigma.r64 : sigma.r84;
      f = "=ABS(" + mean + ")*" + common + "*SQRT(" + e + "^2+" + u(r) + "^2)/(" +
          frame::cellR1C1(stat::kSignal, numerator) + "-" + common + ")";
    }
    if (numerator == 0) f = "";
    s.setFormula(i32(stat::kCommonPbSigma), i32(c), f);
    const std::string commonPbSigma = frame::statisticsRowRef(stat::kCommonPbSigma);
    s.setFormula(i32(stat::kSignalSigma), i32(c),
                 f.empty() ? "=R[1]C/SQRT(R[2]C)" : frame::fx("=SQRT((R[1]C/SQRT(R[2]C))^2+{}^2)", commonPbSigma));
  }
}

}  // namespace

void ApplyCommonPbOffsets(const CommonPbSheets& at, Sheet& s, int analysis, const CommonPbSettings& settings) {
  const frame::RunGeometry& geo = at.geometry;
  const long long n = geo.n, H = geo.H;
  // Typed entries: a number text becomes a number, as the boxes' own writes do.
  writeFormula(s, AnalysisCell::CommonPbAge,
               settings.ageText.empty() || settings.ageText.front() == '=' ? "" : settings.ageText);
  const std::pair<AnalysisCell, const std::string*> texts[] = {{AnalysisCell::CommonPb64, &settings.r64},
                                                               {AnalysisCell::CommonPb74, &settings.r74},
                                                               {AnalysisCell::CommonPb84, &settings.r84}};
  for (const auto& [cell, text] : texts) writeFormula(s, cell, text->empty() || text->front() == '=' ? "" : *text);
  for (const OffsetCell& c : kOffsets) {
    const double bias = c.composition == AnalysisCell::CommonPb64   ? settings.massBias.f64
                        : c.composition == AnalysisCell::CommonPb74 ? settings.massBias.f74
                                                                    : settings.massBias.f84;
    s.setFormula(i32(H - c.rowsAboveHeader), i32(n + 5 + c.column),
                 CommonPbOffsetFormula(n, settings.monitor, frame::rowOf(c.composition), bias));
  }
  writeCommonPbSigmas(at, s, settings.monitor);
  sheetNamed(at, "Information").setValue(frame::analysisRow(analysis), frame::analysis_columns::kCommonPb, Variant("CorComPb"));
}

void RemoveCommonPbOffsets(const CommonPbSheets& at, Sheet& s, int analysis) {
  const frame::RunGeometry& geo = at.geometry;
  const long long n = geo.n, H = geo.H;
  for (const OffsetCell& c : kOffsets) {
    const auto r = i32(H - c.rowsAboveHeader), col = i32(n + 5 + c.column);
    s.clearContents(sheet::CellRect{r, col, r, col});
  }
  // The ratios' 1 sigma of their readings alone again.
  const std::int32_t er = frame::rowOf(AnalysisCell::Common204Error), ec = frame::colOf(AnalysisCell::Common204Error);
  s.clearContents(sheet::CellRect{er, ec, er, ec});
  s.clearContents(sheet::CellRect{stat::kCommonPbSigma, i32(n + 5), stat::kCommonPbSigma, i32(n + 8)});
  for (long long c = n + 5; c <= n + 8; ++c) s.setFormula(stat::kSignalSigma, i32(c), "=R[1]C/SQRT(R[2]C)");
  Sheet& info = sheetNamed(at, "Information");
  const std::int32_t row = frame::analysisRow(analysis), column = frame::analysis_columns::kCommonPb;
  info.clearContents(sheet::CellRect{row, column, row, column});
}

bool CommonPbCorrected(const CommonPbSheets& at, int analysis) {
  Sheet* info = sheetOf(at, "Information");
  return info != nullptr && info->text(frame::analysisRow(analysis), frame::analysis_columns::kCommonPb) == "CorComPb";
}

void RecomputePb76Age(const CommonPbSheets& at, int analysis) {
  const frame::RunGeometry& g = at.geometry;
  Sheet& es = sheetNamed(at, "ElementSummary");
  const std::int32_t v = g.summaryValueRow + analysis - 1, u = g.summaryUncertRow + analysis - 1;
  const Variant r = es.value(v, g.n + 5);
  const Variant sigma = es.value(u, g.n + 5);
  es.setValue(v, g.D + 6, results::Pb76AgeCell(r));
  es.setValue(u, g.D + 6, results::Pb76AgeErrorCell(r, sigma));
}

}  // namespace peltrix::isotopes
