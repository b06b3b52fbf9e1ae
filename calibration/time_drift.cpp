#include "calibration/time_drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/side_by_side.h"
#include "common/main_window_options.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_notes.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "import/standards.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;

namespace {

using sheet::Sheet;
namespace cr = frame::calculation_rows;
namespace cc = frame::calculation_columns;

// The title of the row of the first QC's count rates, which only a drift
// correction against two QC analyses or more lays out.
constexpr const char* kFirstQCTitle = "Cps of first QC for element";

// A QC's factors against the first QC lie within kQCFactorSpan either way; a
// QC value kQCOutlierFactor or more off the median of kLeastQCsCompared QC
// analyses or more is an outlier (common/thresholds.h).
constexpr double kQCFactorSpan = thresholds::kQCFactorSpan.value;
constexpr double kQCOutlierFactor = thresholds::kQCOutlierFactor.value;
constexpr long long kLeastQCsCompared = static_cast<long long>(thresholds::kLeastQCsCompared.value);

bool withinQCFactorSpan(double factor) { return factor > 1 / kQCFactorSpan && factor < kQCFactorSpan; }

// A number in a formula text, as the formula language prints it ("0.5", "1.2").
std::string formulaNumber(double x) { return variantText(Variant(x)); }

// A channel of "Calculation" by its element and mass ("Sr88").
std::string channelName(Sheet& calc, std::int32_t c) {
  return calc.text(cr::kSymbolRow, c) + calc.text(cr::kChannelRow, c);
}

// A question that may stop the run: Yes quits the spreadsheet and ends the run.
void askToStop(Talk& talk, const std::string& question, const std::string& title) {
  if (talk.yes(question, title)) talk.end(RunEnd::QuitSpreadsheet);
}

// One QC of the list: its QC-list row, analysis number and row in stacked block 0.
struct QCEntry {
  long long listRow = 0;
  long long analysis = 0;
  long long block0Row = 0;
};

// The straight line through (xA, yA) and (xB, yB) at x, as a formula writes it.
std::string lineThrough(const std::string& yA, const std::string& yB, const std::string& xA, const std::string& xB,
                        const std::string& x) {
  return yA + "+(" + yB + "-" + yA + ")*(" + x + "-" + xA + ")/(" + xB + "-" + xA + ")";
}

// What the drift lines run along: the analyses' acquisition times ("Information",
// column "Acquired") where every analysis of the batch carries one and they
// follow the analysis list, so that a pause, a failed spot left out of the list
// or blocks of unequal length move no analysis; else the analysis numbers
// (column A of the QC list and of the coefficient block). `note` says which,
// and why not the times.
struct DriftAxis {
  frame::RunGeometry g;
  bool alongTime = false;
  std::string note;
  // The x of a QC of the list, as a formula refers to it.
  std::string ofQC(const QCEntry& e) const {
    return alongTime ? frame::analysisRowRef(frame::analysis_columns::kAcquired, e.analysis)
                     : frame::cellR1C1(static_cast<std::int32_t>(e.listRow), cc::kNumber);
  }
  // The x of the analysis of a row of the coefficient block, from that row.
  std::string ofCoefficientRow() const {
    return alongTime ? frame::analysisRef(frame::analysis_columns::kAcquired,
                                          frame::analysisRow(0) - (g.calcDriftCoefOffset + 2))
                     : frame::colR1C1(cc::kNumber);
  }
};

DriftAxis driftAxis(Sheet& info, const frame::RunGeometry& g) {
  namespace ac = frame::analysis_columns;
  DriftAxis axis{g};
  std::vector<std::string> without;
  std::string backwards, previousName;
  double previous = 0;
  for (std::int32_t a = 1; a <= g.N; ++a) {
    const Variant t = info.value(frame::analysisRow(a), ac::kAcquired);
    const std::string name = info.text(frame::analysisRow(a), ac::kSheetName);
    if (!t.isNumber()) {
      without.push_back(name);
      continue;
    }
    if (backwards.empty() && !previousName.empty() && !(t.number() > previous))
      backwards = name + " acquired before " + previousName;
    previous = t.number();
    previousName = name;
  }
  axis.alongTime = g.N >= 1 && without.empty() && backwards.empty();
  const std::string along = "The drift correction runs along the ";
  if (axis.alongTime) {
    axis.note = along + "acquisition times of the analyses (\"Information\", column \"Acquired\").";
  } else if (static_cast<std::int32_t>(without.size()) == g.N) {
    axis.note = along + "analysis numbers: the run holds no acquisition time of its analyses.";
  } else if (!without.empty()) {
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t k = 0; k < without.size() && k < kNamed; ++k) names += (k ? ", " : "") + without[k];
    if (without.size() > kNamed) names += " and " + std::to_string(without.size() - kNamed) + " more";
    axis.note = along + "analysis numbers: the raw files of " + names + " carry no acquisition time.";
  } else {
    axis.note = along + "analysis numbers: the acquisition times do not follow the analysis list (" + backwards + ").";
  }
  return axis;
}

// Solution runs: the internal-standard values from the first QC analysis on
// must lie within kInternalStandardSpread of their mean. The first QC is the analysis named
// "MIXQC(QC)" (a QC solution "MIXQC" in an export with a data-file and a
// sample-name column), or else the first analysis the QC tagging relabelled:
// the exports with one name column (Thermo X Series II, Varian, Optimass)
// carry the QC only as its tag.
void checkInternalStandard(Sheet& calc, long long n, const DriftInputs& in) {
  const sheet::CellRect used = calc.usedRange();
  std::optional<long long> first;
  if (used.rows() > 0) {
    sheet::Range where = calc.cells(cr::kSymbolRow, 1, used.row2, std::max<std::int32_t>(used.col2, cc::kName));
    sheet::FindOptions o;
    o.after = calc.cell(cr::kSymbolRow, cc::kName);
    o.lookIn = sheet::LookIn::Values;
    o.lookAt = sheet::LookAt::Whole;
    o.order = sheet::SearchOrder::ByColumns;
    if (const auto hit = sheet::find(where, "MIXQC(QC)", o)) first = hit->areas().front().row1;
  }
  const std::string& tag = in.qcName;
  for (long long r = cr::kFirstAnalysisRow; !first && !tag.empty() && r <= n; ++r)
    if (calc.text(static_cast<std::int32_t>(r), cc::kName) == tag || calc.text(static_cast<std::int32_t>(r), cc::kKind) == tag)
      first = r;
  if (!first) {
    const std::string names = tag.empty() ? "\"MIXQC(QC)\"" : "\"MIXQC(QC)\" or \"" + tag + "\"";
    in.talk->notice("No QC analysis (" + names +
                        ") was found in the \"Calculation\" sheet! The check of the internal standard values is skipped.",
                    MsgStyle::OKWarning, in.messageTitle);
    return;
  }
  const long long f = *first;
  const long long last = n;  // last analysis row N + 3
  const std::string values = frame::areaR1C1(static_cast<std::int32_t>(f), cc::kInternalStd,
                                             static_cast<std::int32_t>(last), cc::kInternalStd);
  const double spread = thresholds::kInternalStandardSpread.value;
  calc.setFormula(cr::kSymbolRow, cc::kInternalStdCheck,
                  "=IF(MAX(" + values + ")<AVERAGE(" + values + ")*" + formulaNumber(1 + spread) + ",IF(MIN(" + values +
                      ")>AVERAGE(" + values + ")*" + formulaNumber(1 - spread) + ",\"OK\",\"ISErr\"),\"ISErr\")");
  if (calc.text(cr::kSymbolRow, cc::kInternalStdCheck) != "OK")
    askToStop(*in.talk,
              "Internal standard value could be wrong for one or more samples! Do you want to stop the following "
              "calculation?",
              in.messageTitle);
}

// The QC factors of a QC row outside 1 / kQCFactorSpan to kQCFactorSpan (0.5
// to 2: the elements the "QCErr" check of column D finds), with the QC's value
// and the first QC's, as "Sr88 (factor 0.17: 4.1E+04 where the first QC reads
// 7000)". With `noiseRows` (laser runs: the block-2 rows, background 1 sigma,
// of the QC and of the first QC), a channel whose signal stands below its
// detection limit (kDetectionSigmas times that sigma) in either QC is left
// aside: its factor is counting noise, no drift.
struct NoiseRows {
  std::int32_t own = 0, first = 0;
};
std::string qcFactorDetails(Sheet& calc, std::int32_t row, std::int32_t block0Row, std::int32_t firstQCRow,
                            std::int32_t lastCol, std::optional<NoiseRows> noiseRows = std::nullopt) {
  std::string out;
  for (std::int32_t c = 5; c <= lastCol; ++c) {
    const Variant f = calc.value(row, c);
    if (!f.isNumber()) {
      // No factor at all (the QC's or the first QC's value is no number).
      if (!f.isEmpty())
        out += (out.empty() ? "" : ", ") + channelName(calc, c) + " (no factor: " + calc.text(row, c) + ")";
      continue;
    }
    if (withinQCFactorSpan(f.number())) continue;
    const Variant own = calc.value(block0Row, c), first = calc.value(firstQCRow, c);
    if (noiseRows) {
      const auto detected = [&](const Variant& signal, std::int32_t sigmaRow) {
        const Variant sigma = calc.value(sigmaRow, c);
        return signal.isNumber() && sigma.isNumber() &&
               signal.number() > thresholds::kDetectionSigmas.value * sigma.number();
      };
      if (!detected(own, noiseRows->own) || !detected(first, noiseRows->first)) continue;
    }
    char buf[32], rates[96];
    std::snprintf(buf, sizeof buf, "%.3G", f.number());
    rates[0] = '\0';
    if (own.isNumber() && first.isNumber())
      std::snprintf(rates, sizeof rates, ": %.4G where the first QC reads %.4G", own.number(), first.number());
    out += (out.empty() ? "" : ", ") + channelName(calc, c) + " (factor " + buf + rates + ")";
  }
  return out.empty() ? out
                     : " Elements outside " + formulaNumber(1 / kQCFactorSpan) + " to " + formulaNumber(kQCFactorSpan) +
                           " of the first QC: " + out + ".";
}

// The readings of an analysis' windows on its analysis sheet, per channel
// (index c - kFirstChannel), in measuring order: those its signal takes (3 in
// the signal flags of column C) and those its background takes (1 in the
// flags of column B).
struct WindowReadings {
  std::vector<std::vector<double>> signal, background;
};
std::optional<WindowReadings> windowReadings(Sheet& calc, Sheet& info, const frame::RunGeometry& g, int analysis) {
  namespace col = frame::analysis_sheet_columns;
  Sheet* s = calc.workbook().sheet(info.text(frame::analysisRow(analysis), frame::analysis_columns::kSheetName));
  if (s == nullptr || g.F0 < 1 || g.n < 1) return std::nullopt;
  const Variant count = frame::readCell(*s, frame::AnalysisCell::ReadingCount);
  const int readings = count.isNumber() ? static_cast<int>(count.number()) : 0;
  if (readings < 1) return std::nullopt;
  // The cell read above calculated what the windows hold (entered formulas, in manual mode): the cells are read
  // as they stand, a channel's column at a time, each row's windows from its flags.
  const auto flagged = [](const Variant& v, double flag) { return v.isNumber() && v.number() == flag; };
  constexpr double kBackgroundFlag = 1, kSignalFlag = 3;
  std::vector<std::int32_t> signalRows, backgroundRows;
  for (std::int32_t r = g.F0; r < g.F0 + readings; ++r) {
    if (flagged(s->storedValue(r, col::kSignalFlag), kSignalFlag)) signalRows.push_back(r);
    if (flagged(s->storedValue(r, col::kBackgroundFlag), kBackgroundFlag)) backgroundRows.push_back(r);
  }
  const auto numbersIn = [&](const std::vector<std::int32_t>& rows, std::int32_t c, std::vector<double>& out) {
    out.reserve(rows.size());
    for (const std::int32_t r : rows)
      if (const Variant& v = s->storedValue(r, c); v.isNumber()) out.push_back(v.number());
  };
  WindowReadings w;
  w.signal.resize(static_cast<std::size_t>(g.n));
  w.background.resize(static_cast<std::size_t>(g.n));
  for (std::size_t k = 0; k < w.signal.size(); ++k) {
    const std::int32_t c = col::kFirstChannel + static_cast<std::int32_t>(k);
    numbersIn(signalRows, c, w.signal[k]);
    numbersIn(backgroundRows, c, w.background[k]);
  }
  return w;
}

// The noise of column c's value from the blocks of "Calculation": the
// standard errors of signal (block 1, at the run's sigma level) and
// background (block 2) over the signal (block 0).
QCValueNoise blocksNoise(Sheet& calc, Sheet& info, const frame::RunGeometry& g, int analysis, std::int32_t c) {
  const Variant level = frame::readCell(info, SigmaLevel);
  const double sigmaLevel = level.isNumber() && level.number() > 0 ? level.number() : 1.0;
  const std::int32_t row = cr::kFirstAnalysisRow - 1 + analysis;  // its row of block 0
  const Variant x = calc.value(row, c), sigma = calc.value(row + g.BO, c), background = calc.value(row + 2 * g.BO, c);
  QCValueNoise out;
  if (!x.isNumber() || !(x.number() > 0)) {
    out.relative = out.scatter = std::numeric_limits<double>::infinity();
    return out;
  }
  const double signalError = sigma.isNumber() ? sigma.number() / sigmaLevel : 0;
  const double backgroundError = background.isNumber() ? background.number() : 0;
  out.relative = out.scatter = std::hypot(signalError, backgroundError) / x.number();
  return out;
}

// The noise of column c's value from the readings where they stand, else
// from the blocks of "Calculation".
QCValueNoise noiseOf(const std::optional<WindowReadings>& readings, Sheet& calc, Sheet& info,
                     const frame::RunGeometry& g, int analysis, std::int32_t c) {
  if (!readings) return blocksNoise(calc, info, g, analysis, c);
  const auto k = static_cast<std::size_t>(c - cc::kFirstChannel);
  return WindowNoise(readings->signal[k], readings->background[k]);
}

// Per element column, the QC analyses whose value lies kQCOutlierFactor or
// more away from the median of the QC analyses, of kLeastQCsCompared or more
// (out[c][i]; empty columns have none).
using QCOutliers = std::vector<std::vector<bool>>;
QCOutliers outlyingQCs(Sheet& calc, const std::vector<QCEntry>& qc, long long m, std::int32_t lastCol) {
  QCOutliers out(static_cast<std::size_t>(lastCol) + 1);
  if (m < kLeastQCsCompared) return out;
  for (std::int32_t c = 5; c <= lastCol; ++c) {
    std::vector<double> v(static_cast<std::size_t>(m) + 1, 0), positive;
    for (long long i = 1; i <= m; ++i) {
      const Variant x = calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(i)].block0Row), c);
      v[static_cast<std::size_t>(i)] = x.isNumber() ? x.number() : 0;
      if (x.isNumber() && x.number() > 0) positive.push_back(x.number());
    }
    if (positive.size() < static_cast<std::size_t>(kLeastQCsCompared)) continue;
    std::sort(positive.begin(), positive.end());
    const double median = positive[positive.size() / 2];
    std::vector<bool> col(static_cast<std::size_t>(m) + 1, false);
    bool any = false;
    for (long long i = 1; i <= m; ++i) {
      const double r = v[static_cast<std::size_t>(i)] / median;
      if (v[static_cast<std::size_t>(i)] > 0 && (r > kQCOutlierFactor || r < 1 / kQCOutlierFactor))
        col[static_cast<std::size_t>(i)] = any = true;
    }
    if (any) out[static_cast<std::size_t>(c)] = std::move(col);
  }
  return out;
}

// Whether the QC factors of a row lie within 0.5 to 2 (kQCFactorSpan) in every
// column without an outlying QC (the "QCErr" check of column D, those columns aside).
bool factorsFitBesideOutliers(Sheet& calc, std::int32_t row, std::int32_t lastCol, const QCOutliers& outliers) {
  bool anyOutlier = false;
  for (const auto& col : outliers) anyOutlier = anyOutlier || !col.empty();
  if (!anyOutlier) return false;
  for (std::int32_t c = 5; c <= lastCol; ++c) {
    if (!outliers[static_cast<std::size_t>(c)].empty()) continue;
    const Variant f = calc.value(row, c);
    if (f.isError() || (f.isNumber() && !withinQCFactorSpan(f.number()))) return false;
  }
  return true;
}

// The noise of each QC's value, per element column (noise[c][i], QC i from 1
// to m), in laser content runs, whose QC analyses have their readings on
// their analysis sheets. Empty in other runs, and in a column whose QC values
// all read the same (the normalising or internal-standard channel, each of its
// values its signal over itself): its factors are 1, whatever the noise.
using QCNoise = std::vector<std::vector<QCValueNoise>>;
QCNoise qcNoise(Sheet& calc, Sheet& info, const std::vector<QCEntry>& qc, long long m, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol();
  QCNoise out(static_cast<std::size_t>(lastCol) + 1);
  if (in.solution || !in.contentRun || g.K != 3) return out;
  const auto valueOf = [&](long long i, std::int32_t c) {
    return calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(i)].block0Row), c);
  };
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    bool moves = false;
    for (long long i = 2; i <= m && !moves; ++i) moves = valueOf(i, c) != valueOf(1, c);
    if (moves) out[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(m) + 1, QCValueNoise{});
  }
  std::vector<std::int32_t> moving;
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c)
    if (!out[static_cast<std::size_t>(c)].empty()) moving.push_back(c);
  if (moving.empty()) return out;
  std::vector<int> analyses;
  for (long long i = 1; i <= m; ++i) analyses.push_back(static_cast<int>(qc[static_cast<std::size_t>(i)].analysis));
  const std::vector<std::vector<QCValueNoise>> noise = QCValueNoisesOf(calc, info, g, analyses, moving);
  for (std::size_t i = 0; i < analyses.size(); ++i)
    for (std::size_t k = 0; k < moving.size(); ++k) out[static_cast<std::size_t>(moving[k])][i + 1] = noise[i][k];
  return out;
}

// Why a QC value is kept out of an element's drift correction: far from what
// the other QC analyses read (a corrupted value), or too noisy to tell a drift
// from counting noise.
enum class Aside : unsigned char { No, FarOff, Noisy };

// Per element column, why each QC value is set aside (empty columns set none
// aside), and the columns whose drift is not corrected at all.
struct QCAside {
  std::vector<std::vector<Aside>> why;  // [c][i], QC i from 1 to m
  std::vector<bool> uncorrected;        // [c]: fewer than two QC values left that can tell a drift
  // Set aside for either reason (an element not corrected: every QC), as the
  // check of column D leaves them aside.
  QCOutliers any(long long m) const {
    QCOutliers out(why.size());
    for (std::size_t c = 0; c < why.size(); ++c)
      if (uncorrected[c]) out[c].assign(static_cast<std::size_t>(m) + 1, true);
      else
        for (const Aside a : why[c]) out[c].push_back(a != Aside::No);
    return out;
  }
};

QCAside qcValuesAside(const QCOutliers& outliers, const QCNoise& noise, long long m, std::int32_t lastCol) {
  QCAside out;
  out.why.resize(static_cast<std::size_t>(lastCol) + 1);
  out.uncorrected.assign(static_cast<std::size_t>(lastCol) + 1, false);
  for (std::int32_t c = 5; c <= lastCol; ++c) {
    const auto cc = static_cast<std::size_t>(c);
    std::vector<Aside>& col = out.why[cc];
    col.assign(static_cast<std::size_t>(m) + 1, Aside::No);
    bool any = false, noisy = false;
    long long kept = 0;
    for (long long i = 1; i <= m; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      if (!outliers[cc].empty() && outliers[cc][ii]) col[ii] = Aside::FarOff;
      else if (!noise[cc].empty() && !(noise[cc][ii].relative <= kQCNoiseLimit)) col[ii] = Aside::Noisy;
      any = any || col[ii] != Aside::No;
      noisy = noisy || col[ii] == Aside::Noisy;
      kept += col[ii] == Aside::No;
    }
    // One QC value or none that can tell a drift: no correction of the element.
    if (noisy && kept < 2) out.uncorrected[cc] = true;
    if (out.uncorrected[cc] || !any) col.clear();
  }
  return out;
}

// How the notes and comments on a channel's noisy QC values begin: "Sr88: QC
// ", "Sr88: the drift of Sr88 is not corrected: ", "Left out of the drift
// correction of Sr88 (".
std::string noisyLine(const std::string& channel) { return channel + ": QC "; }
std::string uncorrectedLine(const std::string& channel) {
  return channel + ": the drift of " + channel + " is not corrected: ";
}
std::string noisyComment(const std::string& channel) { return "Left out of the drift correction of " + channel + " ("; }

// A QC value's noise as the notices say it: "±12 %, 1.3 counts a reading"
// where its signal is too low ("±140 %, its signal within its noise" where
// its readings show no count), "±7.3 %, the scatter of its readings" else
// ("no signal").
std::string noiseText(const QCValueNoise& n) {
  if (!std::isfinite(n.relative)) return PlusMinusPercent(n.relative);
  if (!n.signalTooLow()) return PlusMinusPercent(n.relative) + ", the scatter of its readings";
  if (!(n.countsPerReading > 0)) return PlusMinusPercent(n.relative) + ", its signal within its noise";
  char counts[32];
  std::snprintf(counts, sizeof counts, "%.2g", n.countsPerReading);
  return PlusMinusPercent(n.relative) + ", " + counts + " counts a reading";
}

// The QC values set aside in each column take the factor of the line through
// the QCs beside them that are kept, at their own analysis (its number or its
// acquisition time, as the drift lines run; the nearest kept
// QC's factor before the first and after the last of them), and the first
// QC's place as the reference passes to the first QC kept, so that the value
// moves no analysis. An element whose QC values cannot tell a drift from
// noise (fewer than two kept) is not corrected: its flag reads "NoQC", which
// the analyst can clear in the calibration window. Each is named in a message
// of its kind and kept as a note of the run; each QC set aside says so in its
// comment.
void setAsideQCValues(Sheet& calc, const std::vector<QCEntry>& qc, long long m, const QCAside& aside,
                      const QCNoise& noise, const DriftAxis& axis, Sheet* info, const DriftInputs& in) {
  const bool solution = in.solution;
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t firstQCRow = g.calcDriftRow + 2, lastCol = g.lastChannelCol();
  std::vector<std::string> farOffLines, noisyLines;
  const auto nameOf = [&](const QCEntry& e) {
    return solution ? "analysis " + std::to_string(e.analysis) + " (" +
                          calc.text(static_cast<std::int32_t>(e.listRow), cc::kName) + ")"
                    : calc.text(static_cast<std::int32_t>(e.listRow), cc::kName);
  };
  const auto comment = [&](const QCEntry& e, const std::string& text) {
    if (info != nullptr && e.analysis > 0) frame::addAnalysisComment(*info, static_cast<int>(e.analysis), text);
  };
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    const std::string channel = channelName(calc, c);
    if (aside.uncorrected[ci]) {
      calc.setValue(g.calcDriftRow + 1, c, Variant("NoQC"));
      const auto relative = [&](long long i) { return noise[ci][static_cast<std::size_t>(i)].relative; };
      long long at = 0;  // the QC value known best (0: none has a signal)
      for (long long i = 1; i <= m; ++i)
        if (std::isfinite(relative(i)) && (at == 0 || relative(i) < relative(at))) at = i;
      std::string line = uncorrectedLine(channel);
      if (at == 0) {
        line += "its QC signal is too low to tell a drift from counting noise (no QC analysis has a signal";
      } else {
        // Too low a signal where every value beyond the limit has too low a one.
        bool tooLow = true;
        for (long long i = 1; i <= m; ++i)
          if (relative(i) > kQCNoiseLimit) tooLow = tooLow && noise[ci][static_cast<std::size_t>(i)].signalTooLow();
        line += std::string(tooLow ? "its QC signal is too low to tell a drift from counting noise"
                                   : "its QC readings scatter too much to tell a drift") +
                " (fewer than two QC analyses within " + PlusMinusPercent(kQCNoiseLimit) + "; at best " +
                PlusMinusPercent(relative(at)) + ", " + nameOf(qc[static_cast<std::size_t>(at)]);
      }
      line += "). Its drift correction can be ticked in the calibration window.";
      noisyLines.push_back(line);
      frame::addRunNote(line);
      continue;
    }
    const std::vector<Aside>& why = aside.why[ci];
    if (why.empty()) continue;
    const auto kept = [&](long long i) { return why[static_cast<std::size_t>(i)] == Aside::No; };
    long long ref = 0;
    for (long long i = 1; i <= m && ref == 0; ++i)
      if (kept(i)) ref = i;
    if (ref == 0) continue;
    if (!kept(1)) calc.setFormula(firstQCRow, c, "=" + frame::rowR1C1(qc[static_cast<std::size_t>(ref)].block0Row));
    // Consecutive QCs share the average of their run: a run with a value set
    // aside shares the average of its values kept (none kept: its values lie
    // on the line through the kept QCs beside it). Runs without such a value
    // keep their formulas, which read the reference's cell.
    std::vector<long long> runOf(static_cast<std::size_t>(m) + 1, 0);
    for (long long i = 1; i <= m; ++i)
      runOf[static_cast<std::size_t>(i)] =
          i > 1 && qc[static_cast<std::size_t>(i)].block0Row - qc[static_cast<std::size_t>(i - 1)].block0Row == 1
              ? runOf[static_cast<std::size_t>(i - 1)]
              : i;
    const auto keptOfRun = [&](long long i) {
      std::string cells;
      const long long run = runOf[static_cast<std::size_t>(i)];
      for (long long k = run; k <= m && runOf[static_cast<std::size_t>(k)] == run; ++k)
        if (kept(k)) cells += (cells.empty() ? "" : ",") + frame::rowR1C1(qc[static_cast<std::size_t>(k)].block0Row);
      return cells;
    };
    std::vector<bool> runTouched(static_cast<std::size_t>(m) + 1, false);
    for (long long i = 1; i <= m; ++i)
      if (!kept(i)) runTouched[static_cast<std::size_t>(runOf[static_cast<std::size_t>(i)])] = true;
    std::vector<std::string> noisyHere;
    const auto valueOf = [&](long long k) {
      return variantNumber(calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(k)].block0Row), c));
    };
    // The median of the column's QC values, taken once, at its first QC far off it.
    std::optional<double> median;
    for (long long i = 1; i <= m; ++i) {
      const QCEntry& e = qc[static_cast<std::size_t>(i)];
      const auto row = static_cast<std::int32_t>(e.listRow);
      const std::string runKept = keptOfRun(i);
      if (runTouched[static_cast<std::size_t>(runOf[static_cast<std::size_t>(i)])] && !runKept.empty()) {
        const std::string first = frame::rowR1C1(firstQCRow), ratio = first + "/AVERAGE(" + runKept + ")";
        calc.setFormula(row, c, "=IF(" + first + "<>0,IF(ISERROR(" + ratio + ")=TRUE,1," + ratio + "),1)");
      }
      if (kept(i)) continue;
      if (runKept.empty()) {
        long long before = 0, after = 0;
        for (long long k = i - 1; k >= 1 && before == 0; --k)
          if (kept(k)) before = k;
        for (long long k = i + 1; k <= m && after == 0; ++k)
          if (kept(k)) after = k;
        const long long b = qc[static_cast<std::size_t>(before)].listRow,
                        a = qc[static_cast<std::size_t>(after)].listRow;
        if (before != 0 && after != 0) {
          // The line through the kept QC values before and after, at this analysis.
          calc.setFormula(row, c,
                          "=" + lineThrough(frame::rowR1C1(static_cast<std::int32_t>(b)),
                                            frame::rowR1C1(static_cast<std::int32_t>(a)),
                                            axis.ofQC(qc[static_cast<std::size_t>(before)]),
                                            axis.ofQC(qc[static_cast<std::size_t>(after)]), axis.ofQC(e)));
        } else {
          calc.setFormula(row, c, "=" + frame::rowR1C1(static_cast<std::int32_t>(before != 0 ? b : a)));
        }
      }
      if (why[static_cast<std::size_t>(i)] == Aside::Noisy) {
        const QCValueNoise& n = noise[ci][static_cast<std::size_t>(i)];
        noisyHere.push_back(nameOf(e) + " (" + noiseText(n) + ")");
        comment(e, noisyComment(channel) + (n.signalTooLow() ? "its signal too low to tell a drift)"
                                                          : "its readings scatter too much to tell a drift)"));
        continue;
      }
      if (!median) {
        std::vector<double> positive;
        for (long long k = 1; k <= m; ++k)
          if (valueOf(k) > 0) positive.push_back(valueOf(k));
        std::sort(positive.begin(), positive.end());
        median = positive[positive.size() / 2];
      }
      char buf[32], times[32];
      std::snprintf(buf, sizeof buf, "%.4G", valueOf(i));
      std::snprintf(times, sizeof times, "%.3G", valueOf(i) / *median);
      const std::string note = "QC " + nameOf(e) + ": " + channel + " reads " + buf + ", " + times +
                               " times the median of the QC analyses; it is left out of the drift correction of " +
                               channel + ".";
      farOffLines.push_back(note);
      frame::addRunNote(note);
      // The QC analysis says so in its comment, which the reports show beside its results.
      comment(e, "Left out of the drift correction of " + channel);
    }
    if (!noisyHere.empty()) {
      std::string list;
      for (std::size_t k = 0; k < noisyHere.size(); ++k)
        list += (k == 0 ? "" : k + 1 == noisyHere.size() ? " and " : ", ") + noisyHere[k];
      const std::string line = noisyLine(channel) + list + " left out of its drift correction, the factor there " +
                               "taken from the QC analyses beside " + (noisyHere.size() == 1 ? "it." : "them.");
      noisyLines.push_back(line);
      frame::addRunNote(line);
    }
  }
  if (!farOffLines.empty())
    in.talk->notice(frame::notesMessage("QC values far outside what the other QC analyses read were found:", farOffLines),
                MsgStyle::OKWarning, in.messageTitle);
  if (!noisyLines.empty())
    in.talk->notice(frame::notesMessage("QC values too noisy to tell a drift (signal and background known to worse "
                                        "than " + PlusMinusPercent(kQCNoiseLimit) +
                                            " of the signal, by their counts or by the scatter of their readings) "
                                            "drive no drift correction:",
                                        noisyLines),
                    MsgStyle::OKWarning, in.messageTitle);
}

}  // namespace


namespace {

// The labels of the coefficient and corrected blocks, and the header row above each.
void writeLabels(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t labelRows = in.contentRun ? g.K * g.BO : g.BO;
  sheet::copy(calc.cells(cr::kFirstAnalysisRow, 1, labelRows, cc::kKind), calc.cell(g.calcCorrectedOffset + 3, 1));
  sheet::copy(calc.cells(cr::kFirstAnalysisRow, 1, g.BO, cc::kKind), calc.cell(g.calcDriftCoefOffset + 3, 1));
  const sheet::CopiedCells header = sheet::copyCells(calc.cells(cr::kSymbolRow, 1, cr::kSymbolRow, g.lastDataCol()));
  for (std::int32_t row : {g.calcDriftRow, g.calcDriftCoefOffset + 1, g.calcCorrectedOffset + 1})
    sheet::paste(header, calc.cell(row, 1));
}

// The QC list: the analyses of block 0 named after the QC standard, found by
// the lookup that counted them (the sample names of the analysis list; in
// solution runs the name cells of "Calculation"), in list order. Entry i (1 to
// m) of the table is QC i; entries 0 and m + 1 stay empty.
std::vector<QCEntry> listQCs(Sheet& calc, Sheet& info, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  std::int32_t listed = 0;
  for (std::int32_t r = 4; r <= g.N + 3; ++r) {
    const bool named = in.solution ? import::countNamed(calc, r, 2, r, 3, in.qcName, in.materials) > 0
                                   : import::countNamed(info, r + 97, 2, r + 97, 2, in.qcName, in.materials) > 0;
    if (named && listed < m) sheet::copy(calc.cells(r, 1, r, 3), calc.cell(g.calcQCListRow + listed++, 1));
  }
  if (listed < m) throw RunFailure("The QC standard \"" + in.qcName + "\" was not found in the names of the analyses");

  std::vector<QCEntry> qc(static_cast<std::size_t>(m) + 2);
  for (long long i = 1; i <= m; ++i) {
    QCEntry& e = qc[static_cast<std::size_t>(i)];
    e.listRow = g.calcQCListRow + i - 1;
    e.analysis = num(calc.value(static_cast<std::int32_t>(e.listRow), 1));
    e.block0Row = cr::kFirstAnalysisRow - 1 + e.analysis;
  }
  return qc;
}

// The QC check of column D and its conditional format.
void writeQCCheck(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol();
  const auto qcLast = static_cast<std::int32_t>(g.calcQCListRow + in.qcCount - 1);
  const std::string factors = frame::colsR1C1(cc::kFirstChannel, lastCol);
  putFormula(calc, g.calcQCListRow, cc::kQCCheck, qcLast, cc::kQCCheck,
             "=IF(Max(" + factors + ")<" + formulaNumber(kQCFactorSpan) + ",if(Min(" + factors + ")>" +
                 formulaNumber(1 / kQCFactorSpan) + ",1,\"QCErr\"),\"QCErr\")");
  sheet::ConditionalFormat cf;
  cf.ranges = {sheet::CellRect{g.calcQCListRow, 5, qcLast, lastCol}};
  cf.type = sheet::CfType::CellValue;
  cf.op = sheet::CfOperator::NotBetween;
  cf.formula1 = formulaNumber(1 / kQCFactorSpan);
  cf.formula2 = formulaNumber(kQCFactorSpan);
  cf.interiorColor = 3;
  calc.decor().conditionalFormats.push_back(cf);
}

// A QC whose factors leave 0.5 to 2 beside its outlying values is named: in
// solution runs always, in laser runs where a channel whose signal both QCs
// detect moved. The QC of an element-content run is named once its contents
// stand (when the results are saved), with every element beyond its reference
// value: the drift correction takes count rates that moved.
void checkQCFactors(Sheet& calc, const std::vector<QCEntry>& qc, const QCEntry& e, const QCOutliers& outliers,
                    const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol(), firstQCRow = g.calcDriftRow + 2;
  const auto row = static_cast<std::int32_t>(e.listRow);
  const Variant check = calc.value(row, 4);
  if ((check.isNumber() && check.number() == 1.0) || factorsFitBesideOutliers(calc, row, lastCol, outliers)) return;
  if (in.solution) {
    in.talk->notice("Some elements of QC (" + variantText(calc.value(row, 1)) + ") could be wrong! Please check it later." +
                        qcFactorDetails(calc, row, static_cast<std::int32_t>(e.block0Row), firstQCRow, lastCol),
                    MsgStyle::OKWarning, in.messageTitle);
    calc.setVisibility(sheet::Visibility::Visible);
  } else if (!in.elementContentRun) {
    const std::string name = variantText(calc.value(row, 2));
    const std::string details = qcFactorDetails(
        calc, row, static_cast<std::int32_t>(e.block0Row), firstQCRow, lastCol,
        in.contentRun ? std::optional<NoiseRows>(NoiseRows{static_cast<std::int32_t>(e.block0Row + 2 * g.BO),
                                                           static_cast<std::int32_t>(qc[1].block0Row + 2 * g.BO)})
                      : std::nullopt);
    if (!details.empty())
      in.talk->notice("Some elements of QC (" + name + ") could be wrong! Please check the integration interval of " +
                          name + " later." + details,
                      MsgStyle::OKWarning, in.messageTitle);
  }
}

// The QC factors: each QC over the first (consecutive QCs share the average of
// their run). A QC value far from what the other QC analyses read of the
// element (ten times or more: a corrupted value, not drift) is kept out of the
// drift correction of that element, and said once for all (not as a QC to check).
void writeQCFactors(Sheet& calc, Sheet& info, const std::vector<QCEntry>& qc, const DriftAxis& axis,
                    const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  const std::int32_t lastCol = g.lastChannelCol(), firstQCRow = g.calcDriftRow + 2;
  const QCNoise noise = qcNoise(calc, info, qc, m, in);
  const QCAside aside = qcValuesAside(outlyingQCs(calc, qc, m, lastCol), noise, m, lastCol);
  const QCOutliers outliers = aside.any(m);
  long long s = 0;
  for (long long i = 1; i <= m; ++i) {
    const QCEntry& e = qc[static_cast<std::size_t>(i)];
    const std::string first = frame::rowR1C1(firstQCRow), own = frame::rowR1C1(e.block0Row);
    if (i == 1) putFormula(calc, firstQCRow, 5, firstQCRow, lastCol, "=" + own);
    const QCEntry& prev = qc[static_cast<std::size_t>(i - 1)];
    if (i > 1 && e.block0Row - prev.block0Row == 1) {
      const std::string run = frame::rowsR1C1(s, e.block0Row);
      putFormula(calc, e.listRow - 1, 5, e.listRow, lastCol,
                 fx("=IF({}<>0,IF(ISERROR({}/average({}))=TRUE,1,{}/average({})),1)", first, first, run, first, run));
    } else {
      putFormula(calc, e.listRow, 5, e.listRow, lastCol,
                 fx("=IF({}<>0,IF(ISERROR({}/{})=TRUE,1,{}/{}),1)", first, first, own, first, own));
      s = e.block0Row;
    }
    checkQCFactors(calc, qc, e, outliers, in);
  }
  setAsideQCValues(calc, qc, m, aside, noise, axis, &info, in);
}

// Drift coefficients: the line through the factors of the two QCs that
// bracket each analysis (the first two before QC 2, the last two from the
// last QC on), along the analysis numbers or the acquisition times. Rows that
// use the same pair share one formula text.
void writeDriftCoefficients(Sheet& calc, const std::vector<QCEntry>& qc, const DriftAxis& axis, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  const std::int32_t lastCol = g.lastChannelCol();
  const std::int32_t lastRow = g.calcDriftCoefOffset + g.BO - 2;
  // The line through the factors of QCs a and b (FORECAST over the analysis
  // numbers of their list rows, or the line through their acquisition times).
  const auto coefText = [&](std::size_t a, std::size_t b) {
    const auto ra = static_cast<std::int32_t>(qc[a].listRow), rb = static_cast<std::int32_t>(qc[b].listRow);
    const std::string line =
        axis.alongTime ? lineThrough(frame::rowR1C1(ra), frame::rowR1C1(rb), axis.ofQC(qc[a]), axis.ofQC(qc[b]),
                                     axis.ofCoefficientRow())
                       : "FORECAST(" + axis.ofCoefficientRow() + "," + frame::rowsR1C1(ra, rb) + "," +
                             frame::areaR1C1(ra, cc::kNumber, rb, cc::kNumber) + ")";
    return "=IF(" + frame::rowR1C1(g.calcDriftRow + 1) + "=\"NoQC\",1," + line + ")";
  };
  std::vector<long long> analysisOf(static_cast<std::size_t>(lastRow - g.calcDriftCoefOffset + 1), 0);
  {
    const auto col = calc.cells(g.calcDriftCoefOffset + 3, 1, lastRow, 1).values();
    for (std::size_t k = 0; k < col.size(); ++k) analysisOf[k + 3] = num(col[k][0]);
  }
  long long cursor = g.calcDriftCoefOffset + 3;
  for (long long i = 1; i <= m; ++i) {
    const long long nextQC = i < m ? qc[static_cast<std::size_t>(i + 1)].analysis : 0;
    long long runStart = 0, runPair = 0;  // pending group of rows with the same pair (1: i, 2: last)
    const auto flush = [&](long long endRow) {
      if (runPair == 1)
        putFormula(calc, runStart, 5, endRow, lastCol,
                   coefText(static_cast<std::size_t>(i), static_cast<std::size_t>(i + 1)));
      if (runPair == 2)
        putFormula(calc, runStart, 5, endRow, lastCol,
                   coefText(static_cast<std::size_t>(m - 1), static_cast<std::size_t>(m)));
      runPair = 0;
    };
    long long r = cursor;
    for (; r <= lastRow; ++r) {
      const long long a = analysisOf[static_cast<std::size_t>(r - g.calcDriftCoefOffset)];
      long long pair = 0;
      if (a < nextQC)
        pair = 1;
      else if (a >= qc[static_cast<std::size_t>(m)].analysis)
        pair = 2;
      else
        break;
      if (pair != runPair) {
        flush(r - 1);
        runStart = r;
        runPair = pair;
      }
    }
    flush(r - 1);
    cursor = r;
  }
}

// Inclusion runs: the host-corrected inclusion rates (mixture less the host
// times its proportion F), their sigma blocks and the Kd cells. Returns the Kd row.
int writeHostCorrection(Sheet& calc, const frame::RunGeometry& g, const std::function<void(long long)>& subBlock) {
  const std::int32_t lastCol = g.lastChannelCol();
  const std::int32_t kd = g.calcCorrectedOffset + 3 * g.BO + 2;
  calc.setValue(kd, 1, Variant("Host-corrected inclusion (Mix-Host*F)"));
  calc.setValue(g.calcCorrectedOffset, 1, Variant("Time-drift corrected host (=Mea.*Cal.Coef.)"));
  // The host-subtraction cells of "Information": the host analysis, the
  // method, and the two elements of the host ratio with their positions.
  const std::string host = ref(HostAnalysis), method = ref(HostSubtractionMethod);
  const std::string upper = ref(HostRatioNumerator), upperAt = ref(HostRatioNumeratorIndex);
  const std::string lower = ref(HostRatioDenominator), lowerAt = ref(HostRatioDenominatorIndex);
  putFormula(calc, kd, 5, kd, lastCol,
             fx("=IF({}=\"\",0,INDEX({}:{},{},0))", host, frame::rowOffsetR1C1(1 - 3 * g.BO),
                frame::rowOffsetR1C1(-(2 * g.BO + 2)), host));
  const std::int32_t P = g.calcCorrectedOffset - 1;
  const std::int32_t h = frame::analysis_columns::kHeaderRow - kd;
  // The host proportion F of analysis i: "Information" row 100 + i, in the
  // column of its own beside the active-analysis marker.
  const std::string F = frame::analysisRef(frame::inclusion_columns::kHostProportion, h);
  // The corrected mixture less F times the host's signal (the analysis' own, or
  // the host analysis' of the Kd row), not below 0.
  const std::string correctedMixture = frame::rowOffsetR1C1(-P) + "*" + frame::rowOffsetR1C1(-4 * g.BO);
  const auto lessHost = [&](const std::string& hostSignal) {
    const std::string net = correctedMixture + "-" + hostSignal + "*" + F;
    return "IF(" + net + "<0,0," + net + ")";
  };
  putFormula(calc, kd + 1, 5, g.calcCorrectedOffset + 4 * g.BO - 2, lastCol,
             fx("=IF({}=\"\",{},{})", host, lessHost(frame::rowOffsetR1C1(-3 * g.BO)), lessHost(frame::rowR1C1(kd))));
  subBlock(4);
  subBlock(5);
  // The partition coefficients (host/inclusion) of the two host-subtraction
  // elements: the own host signal over the inclusion's signal. The corrected
  // signal is the inclusion's share (1 - F) of the mixture, so it is divided
  // by 1 - F to give the inclusion's own signal.
  namespace kc = frame::kd_columns;
  const std::int32_t first = cc::kFirstChannel;
  const std::string own = frame::colsR1C1(first, lastCol);
  const std::string mixture =
      frame::r1c1(frame::rowOffset(-3 * g.BO), frame::atCol(first), frame::rowOffset(-3 * g.BO), frame::atCol(lastCol));
  putFormula(calc, kd + 1, kc::kUpperPartition, kd + g.N, kc::kUpperPartition,
             "=IF(" + upper + "=0,1,Index(" + mixture + ",," + upperAt + ")*(1-" + F + ")/Index(" + own + ",," +
                 upperAt + "))");
  putFormula(calc, kd + 1, kc::kLowerPartition, kd + g.N, kc::kLowerPartition,
             "=IF(" + lower + "=0,1,Index(" + mixture + ",," + lowerAt + ")*(1-" + F + ")/Index(" + own + ",," +
                 lowerAt + "))");
  putFormula(calc, kd + 1, kc::kKd, kd + g.N, kc::kKd,
             "=IF(" + method + "=\"Kd(Fe/Mg)\"," + frame::colR1C1(kc::kUpperPartition) + "/" +
                 frame::colR1C1(kc::kLowerPartition) + ",INDEX(" + own + ",," + upperAt + ")/IF(" + host +
                 "=\"\",INDEX(" + mixture + ",," + upperAt + "),INDEX(" + frame::areaR1C1(kd, first, kd, lastCol) +
                 ",," + upperAt + ")))");
  return kd;
}

// The corrected blocks: sub-block 0 the measured rates times their
// coefficient, in content runs the sigma and background-sigma blocks too (and
// the host correction of inclusion runs). Returns the Kd row of an inclusion run.
std::optional<int> writeCorrectedBlocks(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol();
  calc.setValue(g.calcDriftCoefOffset, 1, Variant("Time-drift corr. coef."));
  calc.setValue(g.calcCorrectedOffset, 1, Variant("Time-drift corrected sample (=Mea.*Cal.Coef.)"));
  const std::string coefficient = frame::rowOffsetR1C1(1 - g.calcCorrectedOffset);
  putFormula(calc, g.calcCorrectedOffset + 3, 5, g.calcCorrectedOffset + g.BO - 2, lastCol,
             fx("=IF(ISNUMBER({})=FALSE,{},{}*{})", coefficient, coefficient, coefficient,
                frame::rowOffsetR1C1(-g.BO)));
  if (!in.contentRun) return std::nullopt;
  // The sigma and background-sigma blocks times the same coefficient.
  const auto subBlock = [&](long long k) {
    putFormula(calc, g.calcCorrectedOffset + k * g.BO + 3, 5, g.calcCorrectedOffset + (k + 1) * g.BO - 2, lastCol,
               "=" + coefficient + "*" + frame::rowOffsetR1C1(static_cast<std::int32_t>(-(k + 1) * g.BO)));
  };
  subBlock(1);
  subBlock(2);
  if (!in.inclusion) return std::nullopt;
  return writeHostCorrection(calc, g, subBlock);
}

}  // namespace

std::string PlusMinusPercent(double u) {
  if (!std::isfinite(u)) return "no signal";
  char buf[32];
  std::snprintf(buf, sizeof buf, u < 0.1 ? "±%.2g %%" : "±%.0f %%", 100 * u);
  return buf;
}

namespace {

double meanOf(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The variance of one reading about the window's trend: half the mean square
// step from one reading to the next (a trend moves neighbours alike; 0 for
// fewer than two readings).
double trendFreeVariance(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  double sum = 0;
  for (std::size_t k = 1; k < v.size(); ++k) sum += (v[k] - v[k - 1]) * (v[k] - v[k - 1]);
  return sum / (2.0 * static_cast<double>(v.size() - 1));
}

// One count in count rates of these readings: their smallest step between two
// values, where a reading of one count stands among them (its rate that step,
// within half a count); 0 where none does (readings of many counts each,
// rates the instrument scaled, volts), and the counts make no noise to tell.
double oneCount(const std::vector<double>& signal, const std::vector<double>& background) {
  std::vector<double> values(signal);
  values.insert(values.end(), background.begin(), background.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  double step = 0;
  for (std::size_t k = 1; k < values.size(); ++k)
    if (step == 0 || values[k] - values[k - 1] < step) step = values[k] - values[k - 1];
  const auto smallest = std::upper_bound(values.begin(), values.end(), 0.0);
  constexpr double kHalfACount = 0.5;
  return smallest != values.end() && *smallest <= (1 + kHalfACount) * step ? step : 0;
}

}  // namespace

QCValueNoise WindowNoise(const std::vector<double>& signal, const std::vector<double>& background) {
  QCValueNoise out;
  const double gross = meanOf(signal), blank = meanOf(background), net = gross - blank;
  if (signal.empty() || !(net > 0)) {
    out.relative = out.counting = out.scatter = std::numeric_limits<double>::infinity();
    return out;
  }
  const auto squaredError = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : trendFreeVariance(v) / static_cast<double>(v.size());
  };
  out.scatter = std::sqrt(squaredError(signal) + squaredError(background)) / net;
  // Poisson: a mean of n readings of r counts per second, at c counts per
  // second a count, has the variance c r / n.
  if (const double count = oneCount(signal, background); count > 0) {
    const double blankPart =
        background.empty() ? 0.0 : count * std::max(0.0, blank) / static_cast<double>(background.size());
    out.counting = std::sqrt(count * std::max(0.0, gross) / static_cast<double>(signal.size()) + blankPart) / net;
    out.countsPerReading = net / count;
  }
  out.relative = std::max(out.scatter, out.counting);
  return out;
}

std::vector<std::vector<QCValueNoise>> QCValueNoisesOf(Sheet& calc, Sheet& info, const frame::RunGeometry& g,
                                                       const std::vector<int>& analyses,
                                                       const std::vector<std::int32_t>& columns) {
  std::vector<std::vector<QCValueNoise>> out(analyses.size(), std::vector<QCValueNoise>(columns.size()));
  // An inclusion run's blocks hold the host's statistics, by windows the
  // analyst sets after this step: no uncertainty of the signal to judge by.
  if (g.K != 3) return out;
  const auto noisesOf = [&](std::size_t i) {
    const std::optional<WindowReadings> readings = windowReadings(calc, info, g, analyses[i]);
    for (std::size_t k = 0; k < columns.size(); ++k)
      out[i][k] = noiseOf(readings, calc, info, g, analyses[i], columns[k]);
  };
  // Each analysis reads its own sheet and "Calculation", which nobody writes meanwhile.
  sheet::Application& app = calc.workbook().application();
  if (app.calculation() == sheet::CalcMode::Automatic) {
    app.calculate();
    sideBySide(analyses.size(), noisesOf);
  } else {
    for (std::size_t i = 0; i < analyses.size(); ++i) noisesOf(i);
  }
  return out;
}

void ForgetQCNoiseOf(sheet::Workbook& book, std::int32_t column) {
  Sheet* calc = book.sheet("Calculation");
  Sheet* info = book.sheet("Information");
  if (calc == nullptr || info == nullptr || column < cc::kFirstChannel) return;
  const std::string channel = channelName(*calc, column);
  frame::dropRunNotes([&](const std::string& note) {
    return note.starts_with(noisyLine(channel)) || note.starts_with(uncorrectedLine(channel));
  });
  namespace ac = frame::analysis_columns;
  const std::string said = noisyComment(channel), separator = "; ";
  for (std::int32_t row = frame::analysisRow(1); !info->text(row, ac::kSheetName).empty(); ++row) {
    std::string comment = info->text(row, ac::kComment), kept;
    if (comment.find(said) == std::string::npos) continue;
    for (std::size_t from = 0; from <= comment.size();) {
      const std::size_t end = std::min(comment.find(separator, from), comment.size());
      const std::string part = comment.substr(from, end - from);
      if (!part.starts_with(said)) kept += (kept.empty() ? "" : separator) + part;
      from = end + separator.size();
    }
    info->setValue(row, ac::kComment, kept.empty() ? Variant() : Variant(kept));
  }
}

DriftCorrection DriftCorrectionOf(Sheet& calc, const frame::RunGeometry& g, std::int32_t column) {
  if (g.calcDriftRow < 1 || calc.text(g.calcDriftRow + 2, cc::kNumber) != kFirstQCTitle)
    return DriftCorrection::FewerThanTwoQCs;
  return calc.text(g.calcDriftRow + 1, column) == "NoQC" ? DriftCorrection::SwitchedOff : DriftCorrection::Corrected;
}

DriftResult CorrectTimeDrift(sheet::Workbook& book, const DriftInputs& in) {
  DriftResult result;
  setProgress("Correcting Time-Dependent Sensitivity Drift!");
  Sheet* calcSheet = book.sheet("Calculation");
  if (calcSheet == nullptr) throw RunFailure("The workbook has no \"Calculation\" sheet");
  Sheet& calc = *calcSheet;
  result.activeSheet = calc.name();
  const frame::RunGeometry& g = in.geometry;

  // Internal-standard stability of solution runs.
  if (in.solution) checkInternalStandard(calc, g.N + 3, in);

  writeLabels(calc, in);

  if (in.qcCount >= 2) {
    calc.setValue(g.calcDriftRow + 2, 1, Variant(kFirstQCTitle));
    Sheet* infoSheet = book.sheet("Information");
    if (infoSheet == nullptr) throw RunFailure("The workbook has no \"Information\" sheet");
    const std::vector<QCEntry> qc = listQCs(calc, *infoSheet, in);
    writeQCCheck(calc, in);
    std::vector<DriftQC>& listed = result.qcs.emplace();
    for (long long i = 1; i <= in.qcCount; ++i) {
      const QCEntry& e = qc[static_cast<std::size_t>(i)];
      listed.push_back({static_cast<int>(e.listRow), static_cast<int>(e.analysis), static_cast<int>(e.block0Row)});
    }
    const DriftAxis axis = driftAxis(*infoSheet, g);
    frame::addRunNote(axis.note);
    writeQCFactors(calc, *infoSheet, qc, axis, in);
    writeDriftCoefficients(calc, qc, axis, in);
  } else {
    putValue(calc, g.calcDriftCoefOffset + 3, 5, g.calcDriftCoefOffset + 2 + g.N, g.lastChannelCol(), Variant(1.0));
    // A U-Th-Pb run without any element reference material has no element
    // contents to calibrate and no element QC by design: nothing to ask.
    if ((in.solution || in.contentRun) && in.elementsCalibrated)
      askToStop(*in.talk, "The number of QC for element analysis is less than 2! Do you want to stop the following calculation?",
                          in.messageTitle);
  }

  result.kdRowOffset = writeCorrectedBlocks(calc, in);
  return result;
}

void MirrorDriftCorrectedBlock(Sheet& report, const frame::RunGeometry& g) {
  putFormula(report, frame::report_rows::kTitleRow, frame::report_columns::kNumber, g.BO, g.lastChannelCol(),
             frame::calculationMirror(frame::rowOffset(g.calcCorrectedOffset), frame::kOwnCol));
}

}  // namespace peltrix::calibration
