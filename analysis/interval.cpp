// The proposal of the background and signal intervals of one analysis sheet.
// The moving-deviation rule is the arithmetic of five spare work columns of
// the sheet (trace, flags, moving deviation), computed as the spreadsheet
// computes their formulas (analysis/interval_columns.cpp) and cleared. Its proposal stands where it finds the main ablation of the trace;
// where it does not (a pre-ablation shot, a spike taken for the onset), the
// same rule runs on the trace from the clean gas blank on, without spikes
// (analysis/interval_rule.h).
#include "analysis/intervals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/failure.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/isotope_init.h"
#include "sheet/operations.h"

namespace peltrix::analysis {

using frame::AnalysisCell;
using frame::CellId;
using frame::r1c1;
using detail::str;
using detail::writeFormula;
using sheet::Value;

namespace {

// The template's background starts after the first second's readings where its
// onset lies at this share of the readings or later (common/thresholds.h).
constexpr double kFirstSecondOnsetShare = thresholds::kFirstSecondOnsetShare.value;

// The readings of the first second: A18 readings over B18 seconds.
std::string firstSecond() {
  return "Int(1*" + r1c1(AnalysisCell::ReadingCount) + "/" + r1c1(AnalysisCell::LargestTime) + ")";
}

// C15 on the background start above it, in the same column ("=R14C").
std::string backgroundOfOneReading() {
  static_assert(frame::colOf(AnalysisCell::BackgroundStart) == frame::colOf(AnalysisCell::BackgroundEnd));
  return "=" + frame::rowR1C1(frame::rowOf(AnalysisCell::BackgroundStart));
}

// The run's fixed integration length and, beside it, the delay of 2 % of it.
void writeFixedLength(sheet::Sheet& info, int seconds, ProposalResult& out) {
  constexpr const frame::FrameCell& length = frame::frameCell(CellId::FixedIntegrationTime);
  constexpr const frame::FrameCell& delay = frame::frameCell(CellId::IntervalDelay);
  static_assert(length.row == delay.row, "the delay's formula reads the length in its own row");
  out.fixedIntegrationTime = seconds;
  info.setValue(length.row, length.col, Value(seconds));
  writeFormula(info, delay.row, delay.col,
               "=Int(" + frame::colR1C1(length.col) + "*" + numberText(thresholds::kIntervalDelayShare.value) + ")");
}

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.number() : fallback; }

// The readings of the first second of a sheet (A18 readings over B18 seconds),
// from the readings themselves (the two cells count and bound them).
int firstSecondReadings(const ReadingSpan& span) {
  const double a = span.count, b = span.maxError ? 0 : span.max;
  return b > 0 ? static_cast<int>(std::floor(a / b)) : 1;
}

// The background start of the run's default: reading 1, or the readings of
// the first second (the formula, evaluated on each sheet).
void writeBackgroundStart(frame::AnalysisSheet& s, bool afterFirstSecond, int cleanStart) {
  if (cleanStart > 0) {
    // After an earlier signal: from the clean gas blank on.
    if (afterFirstSecond)
      writeFormula(s, AnalysisCell::BackgroundStart, "=MAX(" + firstSecond() + "," + str(cleanStart) + ")");
    else
      writeCell(s, AnalysisCell::BackgroundStart, Value(cleanStart));
  } else if (afterFirstSecond) {
    writeFormula(s, AnalysisCell::BackgroundStart, "=" + firstSecond());
  } else {
    writeCell(s, AnalysisCell::BackgroundStart, Value(1));
  }
}

// The sheet's end of ablation (C18, a reading position that bounds the signal
// end) and, beside it (D18), the note where it cuts the run's fixed length
// short, or where the window covers less than kWindowShare of the ablation
// (from the proposed start B14 to C18): "Window 37 s of its 74-s ablation
// (the run's integration length)", the lengths in seconds, or "(set by the
// analyst)" where the window ends elsewhere than the run's length takes it
// (its end moved by hand).
// 0: no ablation found; the last reading bounds the signal.
void writeAblationEnd(frame::AnalysisSheet& s, int position, const std::string& rateText) {
  const std::string end = r1c1(AnalysisCell::AblationEnd);
  if (position > 0)
    writeCell(s, AnalysisCell::AblationEnd, Value(position));
  else
    writeFormula(s, AnalysisCell::AblationEnd, "=" + r1c1(AnalysisCell::ReadingCount));
  const std::string start = r1c1(AnalysisCell::SignalStart), stop = r1c1(AnalysisCell::SignalEnd);
  const std::string window = "(" + stop + "-" + start + "+1)";
  const std::string ablation = "(" + end + "-" + r1c1(AnalysisCell::FixedSignalStart) + "+1)";
  const std::string runLength = "int(" + frame::quotedRef(CellId::FixedIntegrationTime) + "*" + rateText + ")+" + start;
  const std::string runEnd = detail::runLengthSignalEnd(rateText);
  writeFormula(s, AnalysisCell::SignalEndNote,
               "=IF(AND(" + stop + "=" + end + "," + end + "<" + runLength + "),\"Signal ends with the ablation at reading \"&" +
                   end + ",IF(" + window + "<" + numberText(kWindowShare) + "*" + ablation + ",\"" +
                   detail::kWindowNoteStart + "\"&ROUND(" + window + "/" + rateText + ",1)&\" s of its \"&ROUND(" + ablation +
                   "/" + rateText + ",1)&\"-s ablation \"&IF(" + stop + "=" + runEnd +
                   ",\"(the run's integration length)\",\"(set by the analyst)\"),\"\"))");
}

// The sheet's note on its background (D19): an analysis without a gas blank
// before the ablation subtracts none, or the background the analyst chose
// with the bars (the note follows the interval cells).
void writeBackgroundNote(frame::AnalysisSheet& s, bool noGasBlank, bool multiCollector) {
  if (noGasBlank) {
    const std::string start = r1c1(AnalysisCell::BackgroundStart), end = r1c1(AnalysisCell::BackgroundEnd);
    writeFormula(s, AnalysisCell::NoGasBlankNote,
                 "=\"" + std::string(detail::kNoGasBlankNoteStart) + "\"&IF(" + end + "<" + start +
                     ",\"no background is subtracted (" +
                     (multiCollector ? "the instrument subtracted its baseline" : "its gas blank stays in the signal") +
                     ")\",\"the background the analyst chose, readings \"&" + start + "&\" to \"&" + end +
                     "&\", is subtracted\")");
  } else {
    const std::int32_t row = frame::rowOf(AnalysisCell::NoGasBlankNote), col = frame::colOf(AnalysisCell::NoGasBlankNote);
    s.clearContents(sheet::CellRect{row, col, row, col});
  }
}

// A sheet of the run's workbook; fails naming it where it is missing.
sheet::Sheet& sheetOf(const ProposalRun& run, std::string_view name) {
  sheet::Sheet* s = run.book ? run.book->sheet(name) : nullptr;
  if (!s) throw RunFailure("no sheet named " + std::string(name));
  return *s;
}

}  // namespace

namespace detail {

bool runStartsAfterFirstSecond(const ProposalRun& run) {
  if (!run.book || run.analyses.empty()) return false;
  sheet::Sheet* t = run.book->sheet(run.analyses.front());
  return t && holdsFormula(*t, AnalysisCell::BackgroundStart);
}

IntervalInputs copyLoopInputs(const frame::RunGeometry& g, const ReadingSpan& span, bool firstSecond,
                              const ProposalRun& run) {
  IntervalInputs in;
  in.g = g;
  in.c0 = run.isotopeRatioType ? g.interferenceCol() + 14 : g.D + g.ff + 14;
  in.firstSecondStart = firstSecondReadings(span);
  in.firstSecond = firstSecond;
  gasBlankInputs(in, run);
  return in;
}

IntervalInputs intervalInputs(frame::AnalysisSheet& s, ProposalCall call, const frame::RunGeometry& g,
                              const ProposalRun& run) {
  // The template finds its own background start; the copy loop and a reset take the run's.
  const bool firstSecond = call != ProposalCall::Template && runStartsAfterFirstSecond(run);
  IntervalInputs in = copyLoopInputs(g, readingSpan(s, g.F0, run.lastRow), firstSecond, run);
  if (call == ProposalCall::Reset)
    in.resetStart = static_cast<int>(numberOr(readCell(s, AnalysisCell::BackgroundStart), 1));
  return in;
}

IntervalPlan planIntervals(const frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in) {
  return planIntervals(s, call, in, readingsTrace(s, in.g));
}

IntervalPlan planIntervals(const frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in,
                           std::vector<double> readings) {
  const int S = in.g.S;
  const bool templateCall = call == ProposalCall::Template;
  SheetRule sheetRule = movingDeviationRuleOnTrace(std::move(readings), S);
  const std::vector<double> trace = std::move(sheetRule.trace);
  IntervalPlan p;
  if (planWithoutGasBlank(in, trace, p)) {
    p.ablationEnd = followedAblationEnd(s, in, trace, nullptr, p.onset, p.ablationEnd);
    p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
    return p;
  }
  p.bgEnd = sheetRule.bgEnd;
  p.onset = sheetRule.onset;
  p.signalLength = sheetRule.signalLength;

  // Does the rule's proposal lie in the main ablation of the trace? Its
  // background starts where the run's default puts it.
  const RuleResult rule{p.bgEnd, p.onset, p.signalLength, true};
  const MainAblation ablation = findMainAblation(trace);
  bool firstSecond = false;
  int defaultStart = 1;
  switch (call) {
    case ProposalCall::Template:
      firstSecond = !(p.onset < kFirstSecondOnsetShare * S);
      defaultStart = firstSecond ? in.firstSecondStart : 1;
      break;
    case ProposalCall::CopyLoop:
      firstSecond = in.firstSecond;
      defaultStart = firstSecond ? in.firstSecondStart : 1;
      break;
    case ProposalCall::Reset:
      firstSecond = in.firstSecond;
      defaultStart = in.resetStart;
      break;
  }
  int cleanStart = 0;
  const bool stands =
      ruleFindsTheAblation(rule, ablation, defaultStart, S) && (!templateCall || p.signalLength > 0);
  if (!stands) {
    IntervalProposal m = mendedProposal(trace, S, ablation, defaultStart);
    if (templateCall && firstSecond != !(m.onset < kFirstSecondOnsetShare * S)) {
      // The template's default background start follows its (mended) onset.
      firstSecond = !firstSecond;
      defaultStart = firstSecond ? in.firstSecondStart : 1;
      m = mendedProposal(trace, S, ablation, defaultStart);
    }
    p.bgEnd = m.bgEnd;
    p.onset = m.onset;
    p.signalLength = m.signalLength;
    cleanStart = m.bgStart;
  }

  // The signal ends with the ablation: the useful length runs from the onset
  // to the last reading before the laser stops, not to the first peak of the
  // moving relative deviation (uneven early signals put it in the first seconds).
  if (ablation.found) {
    p.ablationEnd = followedAblationEnd(s, in, trace, &ablation, p.onset, ablationEndOf(trace, ablation, p.onset));
    p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
  }
  // The background lies in the clean gas blank with enough readings for a
  // deviation: never on the tail of an earlier signal or a washout.
  const int bgFrom = cleanStart > 0 ? cleanStart : defaultStart;
  const Background bg = cleanBackground(trace, ablation, bgFrom, p.bgEnd, defaultStart);
  if (bg.ok) {
    p.bgEnd = bg.end;
    if (bg.start != bgFrom) cleanStart = bg.start > defaultStart ? bg.start : 0;
  }
  // No background reading stands on the rise: the background ends a margin
  // of readings before the rise's first reading (on the robust trace).
  const int bgStart = bg.ok ? bg.start : bgFrom;
  if (ablation.found) {
    const int limit = riseStartOf(trace, ablation) - 1 - kBackgroundMargin;
    if (p.bgEnd > limit) p.bgEnd = std::max(limit, std::min(bgStart, p.bgEnd));
  }
  p.firstSecond = firstSecond;
  p.cleanStart = cleanStart;
  // A background of one reading only where the gas blank holds no more.
  p.oneReadingBackground = p.onset < thresholds::kOneReadingBackgroundShare.value * S && !(bg.ok && bg.end > bg.start);
  // A gas blank that ends before the background's first reading (the run's
  // start, after the first second's readings where the run starts there, or the
  // clean gas blank's): a rise within the margin of it (at reading 3 of 40) leaves
  // no background reading, and an empty background would subtract nothing
  // unnamed. Such an analysis is one without a gas blank, named and planned so.
  const int firstBackgroundReading = cleanStart > 0 ? cleanStart : (firstSecond ? in.firstSecondStart : 1);
  if (!p.oneReadingBackground && p.bgEnd < firstBackgroundReading) {
    planAsWithoutGasBlank(in, trace, p);
    p.ablationEnd = followedAblationEnd(s, in, trace, nullptr, p.onset, p.ablationEnd);
    p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
  }
  return p;
}

int writeIntervals(frame::AnalysisSheet& s, ProposalCall call, const IntervalInputs& in, const IntervalPlan& p,
                   const ProposalRun& run, ProposalResult& out) {
  const double rate = static_cast<double>(run.readingRate);
  const std::string rateText = singleText(run.readingRate);
  // The useful length in whole seconds: the window's readings and those its time
  // column shows left out (a reading left out shortens no length).
  const int leftOut =
      p.signalLength > 0
          ? readingsLeftOut(readingTimes(s, in.g.F0, in.g.F0 + in.g.S - 1), p.onset, p.onset + p.signalLength - 1)
          : 0;
  const int seconds = static_cast<int>(std::floor((p.signalLength + leftOut) / rate));
  const int workTop = frame::rowOf(AnalysisCell::NoGasBlankNote);  // the work columns, from row 19 down
  sheet::clear(s.cells(workTop, in.c0, std::max(workTop, in.g.F0 + in.g.S), in.c0 + 4));
  writeBackgroundNote(s, p.noGasBlank, run.multiCollectorMake);
  // The background start: the template's default; the copy loop gives each
  // sheet the run's default again (the template's may start after its own
  // earlier signal); the reset command keeps the analyst's unless the sheet
  // has an earlier signal of its own. Without a gas blank the background is
  // empty: it ends (0) before it starts (1), and nothing is subtracted.
  if (p.noGasBlank)
    writeCell(s, AnalysisCell::BackgroundStart, Value(1));
  else if (call != ProposalCall::Reset || p.cleanStart > 0)
    writeBackgroundStart(s, p.firstSecond, p.cleanStart);
  if (call == ProposalCall::Template) writeFixedLength(sheetOf(run, "Information"), seconds, out);
  if (p.noGasBlank)
    writeCell(s, AnalysisCell::BackgroundEnd, Value(0));
  else if (p.oneReadingBackground)
    writeFormula(s, AnalysisCell::BackgroundEnd, backgroundOfOneReading());
  else
    writeFormula(s, AnalysisCell::BackgroundEnd,
                 "=if(" + frame::quotedRef(CellId::FixedBackgroundEnd) + "=\"\"," + str(p.bgEnd) + "," +
                     frame::quotedRef(CellId::FixedBackgroundEnd) + ")");
  // The start stays on one of the sheet's own readings (A18 holds their count).
  writeFormula(s, AnalysisCell::FixedSignalStart,
               "=MIN(int(" + frame::quotedRef(CellId::IntervalDelay) + "*" + rateText + ")+" + str(p.onset) + "," +
                   r1c1(AnalysisCell::ReadingCount) + ")");
  writeAblationEnd(s, p.ablationEnd, rateText);
  return p.signalLength > 0 ? seconds : -1;
}

std::string runLengthSignalEnd(const std::string& rateText) {
  return "MIN(int(" + frame::quotedRef(CellId::FixedIntegrationTime) + "*" + rateText + ")+" +
         r1c1(AnalysisCell::SignalStart) + "," + r1c1(AnalysisCell::ReadingCount) + "," +
         r1c1(AnalysisCell::AblationEnd) + ")";
}

}  // namespace detail

namespace {

// "Reset integrate interval" in personalised integration (Information C82 not
// "Yes"): the window the analyst set by hand (B16, B17) follows the proposal
// again, as it does before any change.
void restorePersonalWindow(frame::AnalysisSheet& s, const ProposalRun& run) {
  constexpr const frame::FrameCell& c82 = frame::frameCell(CellId::FixedInterval);
  if (sheetOf(run, "Information").text(c82.row, c82.col) == "Yes") return;
  writeFormula(s, AnalysisCell::PersonalSignalStart, "=" + r1c1(AnalysisCell::FixedSignalStart));
  writeFormula(s, AnalysisCell::PersonalSignalEnd, "=" + detail::runLengthSignalEnd(singleText(run.readingRate)));
}

}  // namespace

int proposeIntervals(frame::AnalysisSheet& s, ProposalCall call, const ProposalRun& run, ProposalResult& out) {
  if (call == ProposalCall::Reset) restorePersonalWindow(s, run);
  const frame::RunGeometry& g = run.g;
  if (!run.subtractBackground) {
    sheet::Sheet& info = sheetOf(run, "Information");
    const std::string rateText = singleText(run.readingRate);
    writeCell(s, AnalysisCell::BackgroundStart, Value(1));
    writeFormula(s, AnalysisCell::BackgroundEnd, backgroundOfOneReading());
    // 90 % of the acquisition; an isotope-ratio run all of it (its window
    // ends where its signal leaves its plateau, C18).
    const double share = run.isotopeRatioType ? 1.0 : thresholds::kAcquisitionShare.value;
    writeFixedLength(info, static_cast<int>(std::floor(share * g.S / static_cast<double>(run.readingRate))), out);
    writeFormula(s, AnalysisCell::FixedSignalStart, "=int(" + frame::quotedRef(CellId::IntervalDelay) + "*" + rateText + ")");
    // The signal ends where it leaves its plateau, as with background subtraction.
    detail::IntervalInputs in;
    in.g = g;
    detail::gasBlankInputs(in, run);
    writeAblationEnd(s, detail::signalEndWithoutBackground(s, in), rateText);
    return -1;
  }
  const detail::IntervalInputs in = detail::intervalInputs(s, call, g, run);
  return detail::writeIntervals(s, call, in, detail::planIntervals(s, call, in), run, out);
}

void proposeBatchIntegrationLength(const std::vector<int>& lengths, const ProposalRun& run, ProposalResult& out) {
  if (!run.subtractBackground) return;
  sheet::Sheet& info = sheetOf(run, "Information");
  constexpr const frame::FrameCell& e82Cell = frame::frameCell(CellId::FixedIntegrationTime);
  const Value e82 = info.value(e82Cell.row, e82Cell.col);
  const int first = e82.isNumber() ? static_cast<int>(e82.number()) : -1;
  std::vector<int> all = lengths;
  all.push_back(first);
  int length = batchIntegrationLength(all, first);
  // No analysis integrates less than half its ablation: the length reaches
  // past half the longest useful length (shorter ablations end with themselves).
  const int longest = *std::max_element(all.begin(), all.end());
  if (length >= 1 && longest >= 1)
    length = std::max(length, (longest + 1) / 2 + static_cast<int>(thresholds::kPastHalfSeconds.value));
  // An isotope-ratio run integrates every analysis' whole signal: the ratios
  // of one element hold through it, so the length reaches past the longest
  // ablation and each window ends with its own (C18).
  if (run.isotopeRatioType && longest >= 1) length = longest + 1;
  // Never beyond the first analysis' acquisition: the run's total time bounds
  // the length the signal window offers.
  const double total = run.totalTime;
  if (total >= 1) length = std::min(length, static_cast<int>(std::floor(total)));
  if (length >= 1 && length != first) writeFixedLength(info, length, out);
}

namespace detail {

namespace {

std::string secondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

}  // namespace

void checkShortAblations(const ProposalRun& run, const std::vector<SheetReadings>& readings) {
  if (!run.subtractBackground) return;
  const int N = static_cast<int>(run.analyses.size());
  const double rate = static_cast<double>(run.readingRate);
  if (N < 2 || !(rate > 0)) return;
  struct Ablation {
    sheet::Sheet* s = nullptr;
    int start = 0, end = 0, readings = 0;
  };
  // Each analysis' ablation from its signal start (B14) to its end (C18, a
  // position where one was found).
  std::vector<Ablation> all;
  std::vector<double> lengths;
  for (int i = 1; i <= N; ++i) {
    sheet::Sheet* s = run.book ? run.book->sheet(run.analyses[static_cast<std::size_t>(i - 1)]) : nullptr;
    Ablation a;
    if (s == nullptr || holdsFormula(*s, AnalysisCell::AblationEnd)) {
      all.push_back(a);
      continue;
    }
    const Value start = readCell(*s, AnalysisCell::FixedSignalStart), end = readCell(*s, AnalysisCell::AblationEnd),
                count = readCell(*s, AnalysisCell::ReadingCount);
    if (end.isNumber() && start.isNumber() && count.isNumber()) {
      a = {s, static_cast<int>(start.number()), static_cast<int>(end.number()), static_cast<int>(count.number())};
      if (a.end >= a.start) lengths.push_back(a.end - a.start + 1);
    }
    all.push_back(a);
  }
  const double limit = shortAblationLimit(lengths);
  const std::string median = secondsText(limit / thresholds::kShortAblationShare.value / rate);
  sheet::Sheet& info = sheetOf(run, "Information");
  for (int i = 1; i <= N; ++i) {
    const Ablation& a = all[static_cast<std::size_t>(i - 1)];
    if (a.s == nullptr || a.end < a.start || !(a.end - a.start + 1 < limit)) continue;
    // Checked again on its trace (as the proposal read it, where it did): an
    // end where the laser went on after it moves on.
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const bool read = k < readings.size() && readings[k].read;
    std::vector<double> own;
    if (!read) {
      frame::RunGeometry g = run.g;
      g.S = a.readings;
      own = readingsTrace(*a.s, g);
    }
    const std::vector<double>& x = read ? readings[k].trace : own;
    const int end = recheckedAblationEnd(x, findMainAblation(x), a.start, a.end);
    if (end != a.end) {
      writeCell(*a.s, AnalysisCell::AblationEnd, Value(end));
      if (end - a.start + 1 >= limit) continue;
    }
    // It stands: the sheet and the comment (which the reports show) say so;
    // a note of why the signal ends there (a spot drilled through) stays.
    const std::string note =
        "Short ablation (" + secondsText((end - a.start + 1) / rate) + " s; the batch's median " + median + " s)";
    if (readFormula(*a.s, AnalysisCell::SignalEndNote).find("Signal ends with the ablation at reading") != std::string::npos)
      writeFormula(*a.s, AnalysisCell::SignalEndNote,
                   "=\"" + note + ": the signal ends with it at reading \"&" + r1c1(AnalysisCell::AblationEnd));
    const std::int32_t row = frame::analysisRow(i);
    const std::string comment = info.text(row, frame::analysis_columns::kComment);
    if (comment.find("Short ablation") == std::string::npos)
      info.setValue(row, frame::analysis_columns::kComment, Value(comment.empty() ? note : comment + "; " + note));
  }
}

}  // namespace detail

}  // namespace peltrix::analysis
