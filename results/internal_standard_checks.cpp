/*
 * Two checks on a saved element-content run, each calling `in.calculate` (when set) before reading
 * any value. The first finds analyses whose internal-standard net signal is not above its
 * detection limit. It wraps their "ElementSummary" factor and content formulas so they show
 * `kNoInternalStandardSignalMark`, and it records a note and an analysis comment. The second sums
 * each analysis' contents as compounds and flags totals or single elements beyond 100 wt %. Each
 * check returns its findings, which the notice builders turn into messages;
 * `WriteContentsBeyondTheWhole` lists the second check's findings on "Report".
 */
#include "results/internal_standard_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::results {

namespace {

constexpr double kWhole = 100;  // wt %: the whole sample

namespace ac = frame::analysis_columns;
namespace es_rows = frame::summary_rows;
namespace es_cols = frame::summary_columns;
using frame::fx;

// Formats with printf's `format`. The default "%.4G" keeps four significant digits and switches to
// exponent form for large values, e.g. 12345.6 gives "1.235E+04".
std::string number(double v, const char* format = "%.4G") {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Only the normalisation code "ESIS" counts as internal standardisation; any other code leaves the
// run unmarked.
bool internalStandardisation(sheet::Workbook& wb) {
  return variantText(frame::readCell(wb, frame::CellId::NormalizationCode)) == "ESIS";
}

}  // namespace

// Returns one message line per newly marked analysis. It returns none when the run is not an
// element-content run, a sheet is missing, the run is not internally standardised, or there are no
// analyses or channels. It also returns none when the internal-standard index is not a number or
// lies outside 1..n.
std::vector<std::string> MarkAnalysesWithoutInternalStandardSignal(sheet::Workbook& wb, const SavedContentsRun& in) {
  std::vector<std::string> lines;
  if (!in.elementContentRun) return lines;
  sheet::Sheet* es = wb.sheet("ElementSummary");
  sheet::Sheet* calc = wb.sheet("Calculation");
  sheet::Sheet* info = wb.sheet("Information");
  if (!es || !calc || !info || !internalStandardisation(wb)) return lines;
  const frame::RunGeometry& g = in.geometry;
  const Variant index = frame::readCell(wb, frame::CellId::InternalStdIndex);
  if (g.N < 1 || g.n < 1 || !index.isNumber()) return lines;
  // The index is truncated to an int, and channel k sits in "Calculation" column 4 + k.
  const int k = static_cast<int>(index.number());
  if (k < 1 || k > g.n) return lines;
  if (in.calculate) in.calculate();
  const std::string channel = calc->text(frame::calculation_rows::kSymbolRow, 4 + k) +
                              calc->text(frame::calculation_rows::kChannelRow, 4 + k);
  const std::string indexRef = frame::ref(frame::CellId::InternalStdIndex);
  for (int a = 1; a <= g.N; ++a) {
    const std::int32_t factorRow = es_rows::kFirstAnalysisRow + a - 1;
    // Analyses whose factor formula already carries the mark are skipped, so a repeated call does
    // not wrap their formulas twice.
    if (es->formula(factorRow, es_cols::kFactor).find(kNoInternalStandardSignalMark) != std::string::npos) continue;
    const std::string& name = in.analysisName(a);
    sheet::Sheet* s = wb.sheet(name);
    if (s == nullptr) continue;
    // The net signal of the internal standard (D2 of the analysis sheet), and
    // its background's 1 sigma relative to it (block 2 of "Calculation").
    const std::int32_t block2Row = 2 * g.BO + 3 + a;
    using frame::AnalysisCell;
    const sheet::Value net =
        s->value(frame::rowOf(AnalysisCell::InternalStdSignal), frame::colOf(AnalysisCell::InternalStdSignal));
    const sheet::Value sigma = calc->value(block2Row, 4 + k);
    const double detection = thresholds::kDetectionSigmas.value;
    // `sigma` is relative to the net signal, so the detection limit is `detection` * `sigma` *
    // `net`, and the signal is above it exactly when `detection` * `sigma` < 1. For example, with
    // 3 sigmas, a relative sigma of 0.2 gives 0.6 and passes, while 0.4 gives 1.2 and marks the
    // analysis.
    const bool above = net.isNumber() && net.number() > 0 && sigma.isNumber() && detection * sigma.number() < 1;
    if (above) continue;
    // The mark stands while the signal stays where it is: the formulas read the
    // same cells, the internal standard chosen then.
    const std::string q = analysis::quotedSheet(name);
    // INDEX picks the column named by the internal-standard cell when the formula is evaluated,
    // not the column k chosen now.
    const std::string b2 = "INDEX(" +
                           frame::calculationRef(block2Row, frame::calculation_columns::kFirstChannel, block2Row,
                                                 g.n + 4) +
                           ",1," + indexRef + ")";

    const std::string isNet = frame::quotedRef(q, AnalysisCell::InternalStdSignal);
    // This formula is the inverse of `above`. It is TRUE when the net signal is not a number, is
    // not positive, the sigma is not a number, or the limit reaches the signal.
    const std::string cond = "IF(ISNUMBER(" + isNet + "),IF(" + isNet + ">0,IF(ISNUMBER(" + b2 + ")," +
                             thresholds::thresholdNumber(thresholds::kDetectionSigmas) + "*" + b2 +
                             ">=1,TRUE),TRUE),TRUE)";
    const std::string code = frame::r1c1(frame::CellId::NormalizationCode);
    const std::string factor = es->formula(factorRow, es_cols::kFactor);
    // A formula shorter than two characters has no body after its "=" to wrap.
    if (factor.size() < 2) continue;
    // The old formula, without its "=", becomes the else branch, so the factor returns to its
    // computed value once the condition no longer holds.
    es->setFormula(factorRow, es_cols::kFactor,
                   "=IF(AND(" + code + "=\"ESIS\"," + cond + "),\"" + kNoInternalStandardSignalMark + "\"," +
                       factor.substr(1) + ")");
    const std::string factorRef = frame::r1c1(frame::atRow(factorRow), frame::atCol(es_cols::kFactor));
    // Each of the value, uncertainty and detection-limit blocks is handled; a block whose first
    // row is 1 or less is absent. In this analysis' row, each channel formula shows the factor
    // cell's text in place of its result whenever the factor is not a number.
    for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow}) {
      if (first <= 1) continue;
      const std::int32_t row = first + a - 1;
      for (std::int32_t c = 5; c <= g.lastChannelCol(); ++c) {
        if (!es->hasFormula(row, c)) continue;
        const std::string body = es->formula(row, c).substr(1);
        es->setFormula(row, c, "=IF(ISNUMBER(" + factorRef + ")," + body + "," + factorRef + ")");
      }
    }
    const std::string sample = info->text(frame::analysisRow(a), ac::kSampleName);
    // The detection limit in cps is quoted only when both the net signal and its sigma are numbers
    // and the net signal is positive.
    const std::string line =
        name + " (" + sample + "): the internal-standard channel " + channel + " reads " +
        (net.isNumber() ? number(net.number()) + " cps above its background" : std::string("no net signal")) +
        (net.isNumber() && sigma.isNumber() && net.number() > 0
             ? ", not above its detection limit of " + number(detection * sigma.number() * net.number()) + " cps"
             : std::string()) +
        ": its contents read \"" + kNoInternalStandardSignalMark + "\".";
    lines.push_back(line);
    frame::addRunNote(std::string(kNoInternalStandardSignalMark) + ": " + line);
    frame::addAnalysisComment(*info, a, kNoInternalStandardSignalMark);
  }
  return lines;
}

std::string NoInternalStandardSignalNotice(const std::vector<std::string>& lines) {
  return frame::notesMessage(
      "Analyses without an internal-standard signal were found (their contents would be scaled by the noise of "
      "the background):",
      lines);
}

// Returns the analyses whose total (channels with in-total 1) exceeds 100 wt % by more than
// `kTotalAllowance` plus its uncertainty, or which hold any single element above 100 wt %. The
// total's uncertainty is the quadrature sum of the counted channels' uncertainties.
std::vector<ContentBeyondTheWhole> ContentsBeyondTheWhole(sheet::Workbook& wb, const SavedContentsRun& in) {
  std::vector<ContentBeyondTheWhole> out;
  if (!in.elementContentRun) return out;
  sheet::Sheet* es = wb.sheet("ElementSummary");
  sheet::Sheet* info = wb.sheet("Information");
  if (!es || !info) return out;
  const frame::RunGeometry& g = in.geometry;
  if (g.N < 1 || g.n < 1 || g.summaryValueRow < 1 || g.summaryUncertRow < 1) return out;
  if (in.calculate) in.calculate();
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // What each channel's column holds for every analysis: its K value, its class, whether
  // it counts in the total (read once, not once per analysis: nothing changes meanwhile).
  struct Channel {
    sheet::Value k, inTotal;
    bool trace = false;
  };
  std::vector<Channel> channels;
  for (std::int32_t c = 5; c <= g.lastChannelCol(); ++c)
    channels.push_back({es->value(es_rows::kKValueRow, c), es->value(es_rows::kInTotalRow, c),
                        upper(es->text(es_rows::kClassRow, c)) == "TRACE"});
  for (int a = 1; a <= g.N; ++a) {
    double total = 0, variance = 0;
    int counted = 0;
    ContentBeyondTheWhole found;
    found.analysis = in.analysisName(a);
    found.sample = info->text(frame::analysisRow(a), ac::kSampleName);
    for (std::int32_t c = 5; c <= g.lastChannelCol(); ++c) {
      const Channel& ch = channels[std::size_t(c - 5)];
      const sheet::Value v = es->value(g.summaryValueRow + a - 1, c);
      const sheet::Value u = es->value(g.summaryUncertRow + a - 1, c);
      const sheet::Value& k = ch.k;
      // Values that are not finite numbers are skipped, as are channels whose K is not a positive
      // number; the negated comparison also rejects a NaN K.
      if (!v.isNumber() || !std::isfinite(v.number()) || !k.isNumber() || !(k.number() > 0)) continue;
      const bool trace = ch.trace;
      // As compounds (wt %) and as the element (wt %).
      const double compound = trace ? v.number() * k.number() / 10000 : v.number();
      const double element = trace ? v.number() / 10000 : v.number() / k.number();
      // Among elements above 100 wt %, the one with the highest content is reported.
      if (element > kWhole && element > found.elementContent) {
        found.element = es->text(es_rows::kSymbolRow, c);
        found.elementContent = element;
      }
      const sheet::Value& inTotal = ch.inTotal;
      // Only an in-total value of exactly 1 adds the channel to the total and its variance.
      if (!inTotal.isNumber() || inTotal.number() != 1) continue;
      total += compound;
      ++counted;
      // The uncertainty is converted to compound wt % as the value is; an uncertainty that is not
      // a number adds nothing.
      if (u.isNumber() && std::isfinite(u.number())) {
        const double uc = trace ? u.number() * k.number() / 10000 : u.number();
        variance += uc * uc;
      }
    }
    found.total = total;
    found.uncertainty = std::sqrt(variance);
    // A total above 100 % by more than a calibration on reference glasses with a
    // given internal-standard content leaves (kTotalAllowance), beyond its own
    // counting uncertainty.
    if (!found.element.empty() || (counted > 0 && total - kWhole > kTotalAllowance + found.uncertainty))
      out.push_back(found);
  }
  return out;
}

// The total and its uncertainty are printed with one decimal; an element above the whole is
// appended only when one was found.
std::string ContentsBeyondTheWholeNotice(const std::vector<ContentBeyondTheWhole>& found) {
  std::vector<std::string> lines;
  for (const ContentBeyondTheWhole& f : found)
    lines.push_back(f.analysis + " (" + f.sample + "): the contents add up to " + number(f.total, "%.1f") + " ± " +
                    number(f.uncertainty, "%.1f") + " wt % as compounds" +
                    (f.element.empty() ? std::string()
                                       : ", " + f.element + " alone " + number(f.elementContent, "%.4G") + " wt %"));
  return frame::notesMessage("Contents beyond the whole sample were found: please check the internal standard's "
                             "content and signal of these analyses.",
                             lines);
}

// First clears any earlier section, from the heading row down to the last used row, so repeated
// calls do not stack lists. Then it writes the heading two rows below the used range and one row
// per finding in columns 2 to 6.
void WriteContentsBeyondTheWhole(sheet::Workbook& wb, const std::vector<ContentBeyondTheWhole>& found) {
  sheet::Sheet* report = wb.sheet("Report");
  if (!report) return;
  const sheet::CellRect used = report->usedRange();
  for (int r = std::max(1, used.row1); r <= used.row2; ++r)
    if (report->text(r, 2) == kContentsBeyondTheWholeHeading) {
      // The cleared block runs from column 1 to at least column 2, so the heading itself is always
      // cleared.
      report->cells(r, 1, used.row2, std::max(used.col2, 2)).clearContents();
      break;
    }
  if (found.empty()) return;
  // The used range is read again after the clearing, not taken from `used`.
  const int top = report->usedRange().row2 + 2;
  report->setValue(top, 2, sheet::Value(kContentsBeyondTheWholeHeading));
  for (std::size_t k = 0; k < found.size(); ++k) {
    const ContentBeyondTheWhole& f = found[k];
    const int r = top + 1 + static_cast<int>(k);
    report->setValue(r, 2, sheet::Value(f.analysis + " (" + f.sample + ")"));
    report->setValue(r, 3, sheet::Value(f.total));
    report->setValue(r, 4, sheet::Value(f.uncertainty));
    if (!f.element.empty()) {
      report->setValue(r, 5, sheet::Value(f.element));
      report->setValue(r, 6, sheet::Value(f.elementContent));
    }
  }
}

}  // namespace peltrix::results
