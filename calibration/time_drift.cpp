#include "calibration/time_drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "calibration/drift_axis.h"
#include "calibration/drift_formulas.h"
#include "calibration/drift_notices.h"
#include "calibration/qc_noise.h"
#include "common/failure.h"
#include "common/main_window_options.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

using frame::putFormula;
using frame::putValue;

namespace {

using sheet::Sheet;
namespace cr = frame::calculation_rows;
namespace cc = frame::calculation_columns;

using drift::kFirstQCTitle;

bool withinQCFactorSpan(double factor) { return factor > 1 / kQCFactorSpan && factor < kQCFactorSpan; }

using drift::formulaNumber;

// A question that may stop the run: Yes quits the spreadsheet and ends the run.
void askToStop(Talk& talk, const std::string& question, const std::string& title) {
  if (talk.yes(question, title)) talk.end(RunEnd::QuitSpreadsheet);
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
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    const Variant f = calc.value(row, c);
    if (!f.isNumber()) {
      // No factor at all (the QC's or the first QC's value is no number).
      if (!f.isEmpty())
        out += (out.empty() ? "" : ", ") + drift::channelName(calc, c) + " (no factor: " + calc.text(row, c) + ")";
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
    out += (out.empty() ? "" : ", ") + drift::channelName(calc, c) + " (factor " + buf + rates + ")";
  }
  return out.empty() ? out
                     : " Elements outside " + formulaNumber(1 / kQCFactorSpan) + " to " + formulaNumber(kQCFactorSpan) +
                           " of the first QC: " + out + ".";
}

// Whether the QC factors of a row lie within 0.5 to 2 (kQCFactorSpan) in every
// column without an outlying QC (the "QCErr" check of column D, those columns aside).
bool factorsFitBesideOutliers(Sheet& calc, std::int32_t row, std::int32_t lastCol, const drift::QCOutliers& outliers) {
  bool anyOutlier = false;
  for (const auto& col : outliers) anyOutlier = anyOutlier || !col.empty();
  if (!anyOutlier) return false;
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    if (!outliers[static_cast<std::size_t>(c)].empty()) continue;
    const Variant f = calc.value(row, c);
    if (f.isError() || (f.isNumber() && !withinQCFactorSpan(f.number()))) return false;
  }
  return true;
}

// A QC whose factors leave 0.5 to 2 beside its outlying values is named: in
// solution runs always, in laser runs where a channel whose signal both QCs
// detect moved. The QC of an element-content run is named once its contents
// stand (when the results are saved), with every element beyond its reference
// value: the drift correction takes count rates that moved.
void checkQCFactors(Sheet& calc, const drift::QCList& qc, const drift::QCEntry& e, const drift::QCOutliers& outliers,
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


// What the step keeps of the QC values it set aside: the notes of "Report"
// (a channel's values too noisy to use, its drift not corrected, a value far
// off the others) and the QC analyses' comments. Values far off the others are
// said in a notice besides (a failed analysis the analyst looks at); noise is
// a note, told with the saved result where it still holds (SettleDriftNotes).
void sayQCValuesAside(Sheet& calc, Sheet& info, const drift::QCList& qc, long long m, const drift::QCAside& aside,
                      const drift::QCNoise& noise, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  std::vector<std::string> farOffLines;
  const auto nameOf = [&](const drift::QCEntry& e) {
    return in.solution ? "analysis " + std::to_string(e.analysis) + " (" +
                             calc.text(static_cast<std::int32_t>(e.listRow), cc::kName) + ")"
                       : calc.text(static_cast<std::int32_t>(e.listRow), cc::kName);
  };
  const auto comment = [&](const drift::QCEntry& e, const std::string& text) {
    if (e.analysis > 0) frame::addAnalysisComment(info, static_cast<int>(e.analysis), text);
  };
  for (std::int32_t c = cc::kFirstChannel; c <= g.lastChannelCol(); ++c) {
    const auto ci = static_cast<std::size_t>(c);
    const std::string channel = drift::channelName(calc, c);
    if (aside.uncorrected[ci]) {
      const auto relative = [&](long long i) { return noise[ci][static_cast<std::size_t>(i)].relative; };
      long long at = 0;  // the QC value known best (0: none has a signal)
      for (long long i = 1; i <= m; ++i)
        if (std::isfinite(relative(i)) && (at == 0 || relative(i) < relative(at))) at = i;
      // Too low a signal where every value beyond the limit has too low a one.
      bool tooLow = true;
      for (long long i = 1; i <= m; ++i)
        if (relative(i) > kQCNoiseLimit) tooLow = tooLow && noise[ci][static_cast<std::size_t>(i)].signalTooLow();
      frame::addRunNote(drift::uncorrectedNote(channel, at == 0 ? "" : nameOf(qc[static_cast<std::size_t>(at)]),
                                               at == 0 ? 0.0 : relative(at), tooLow));
      continue;
    }
    const std::vector<drift::Aside>& why = aside.why[ci];
    if (why.empty()) continue;
    std::vector<std::string> noisyNames;
    std::vector<QCValueNoise> noisyNoises;
    // The median of the column's QC values, taken once, at its first QC far off it.
    std::optional<double> median;
    const auto valueOf = [&](long long k) {
      return variantNumber(calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(k)].block0Row), c));
    };
    for (long long i = 1; i <= m; ++i) {
      const drift::QCEntry& e = qc[static_cast<std::size_t>(i)];
      const drift::Aside a = why[static_cast<std::size_t>(i)];
      if (a == drift::Aside::Noisy) {
        const QCValueNoise& n = noise[ci][static_cast<std::size_t>(i)];
        noisyNames.push_back(nameOf(e));
        noisyNoises.push_back(n);
        comment(e, drift::noisyComment(channel, n));
      }
      if (a != drift::Aside::FarOff) continue;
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
    if (!noisyNames.empty()) frame::addRunNote(drift::noisyNote(channel, noisyNames, noisyNoises));
  }
  if (!farOffLines.empty())
    in.talk->notice(frame::notesMessage("QC values far outside what the other QC analyses read were found:", farOffLines),
                    MsgStyle::OKWarning, in.messageTitle);
}

// The QC factors: each QC over the first (consecutive QCs share the average of
// their run). A QC value far from what the other QC analyses read of the
// element (ten times or more: a corrupted value, not drift), or too noisy to
// tell a drift, is kept out of the drift correction of that element.
void writeQCFactors(Sheet& calc, Sheet& info, const drift::QCList& qc, const DriftAxis& axis, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  const std::int32_t lastCol = g.lastChannelCol();
  const drift::QCNoise noise = drift::qcNoise(calc, info, qc, m, g, !in.solution && in.contentRun);
  const drift::QCAside aside = drift::qcValuesAside(drift::outlyingQCs(calc, qc, m, lastCol), noise, m, lastCol);
  const drift::QCOutliers outliers = aside.any(m);
  long long runStart = 0;
  for (long long i = 1; i <= m; ++i) {
    drift::writeQCFactor(calc, qc, i, runStart, g);
    checkQCFactors(calc, qc, qc[static_cast<std::size_t>(i)], outliers, in);
  }
  drift::writeFactorsBesideValuesSetAside(calc, qc, m, aside, axis, g);
  sayQCValuesAside(calc, info, qc, m, aside, noise, in);
}

// The axis in the notes of "Report", and the analyses it places by number
// where their times do not place them: a notice, a note and a comment each.
void sayAxis(Sheet& info, const DriftAxis& axis, const DriftInputs& in) {
  frame::addRunNote(axis.note);
  if (axis.misplaced.empty()) return;
  in.talk->notice(drift::misplacedNotice(axis.misplaced), MsgStyle::OKWarning, in.messageTitle);
  for (const MisplacedTime& m : axis.misplaced) {
    frame::addRunNote(drift::misplacedNote(m, axis.names));
    frame::addAnalysisComment(info, m.analysis, drift::misplacedComment(m));
  }
}

// The analyses outside the QC analyses' span, which take the factor of the
// nearest QC: a note of "Report" (where the span is short, the save says it
// in a notice too: SettleDriftNotes).
void saySpan(const drift::QCList& qc, const DriftAxis& axis, const DriftInputs& in) {
  const int first = static_cast<int>(qc[1].analysis), last = static_cast<int>(qc[static_cast<std::size_t>(in.qcCount)].analysis);
  const std::string note = drift::outsideSpanNote(first, last, axis.names);
  if (!note.empty()) frame::addRunNote(note);
}

}  // namespace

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

  drift::writeLabels(calc, in);

  if (in.qcCount >= 2) {
    calc.setValue(g.calcDriftRow + 2, 1, Variant(kFirstQCTitle));
    Sheet* infoSheet = book.sheet("Information");
    if (infoSheet == nullptr) throw RunFailure("The workbook has no \"Information\" sheet");
    const drift::QCList qc = drift::listQCs(calc, *infoSheet, in);
    drift::writeQCCheck(calc, in);
    std::vector<DriftQC>& listed = result.qcs.emplace();
    for (long long i = 1; i <= in.qcCount; ++i) {
      const drift::QCEntry& e = qc[static_cast<std::size_t>(i)];
      listed.push_back({static_cast<int>(e.listRow), static_cast<int>(e.analysis), static_cast<int>(e.block0Row)});
    }
    const DriftAxis axis = DriftAxisOf(*infoSheet, g, in.now ? *in.now : ClockNow());
    sayAxis(*infoSheet, axis, in);
    writeQCFactors(calc, *infoSheet, qc, axis, in);
    drift::writeDriftCoefficients(calc, qc, axis, in);
    saySpan(qc, axis, in);
  } else {
    putValue(calc, g.calcDriftCoefOffset + 3, cc::kFirstChannel, g.calcDriftCoefOffset + 2 + g.N, g.lastChannelCol(),
             Variant(1.0));
    // A U-Th-Pb run without any element reference material has no element
    // contents to calibrate and no element QC by design: nothing to ask.
    if ((in.solution || in.contentRun) && in.elementsCalibrated)
      askToStop(*in.talk, "The number of QC for element analysis is less than 2! Do you want to stop the following calculation?",
                          in.messageTitle);
  }

  result.kdRowOffset = drift::writeCorrectedBlocks(calc, in);
  return result;
}

void MirrorDriftCorrectedBlock(Sheet& report, const frame::RunGeometry& g) {
  putFormula(report, frame::report_rows::kTitleRow, frame::report_columns::kNumber, g.BO, g.lastChannelCol(),
             frame::calculationMirror(frame::rowOffset(g.calcCorrectedOffset), frame::kOwnCol));
}

}  // namespace peltrix::calibration
