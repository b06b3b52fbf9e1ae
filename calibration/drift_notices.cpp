/*
 * Builds the texts the drift correction writes (notes of "Report", notices, and comments on QC
 * analyses) and, at the save, decides which of those notes still hold. Each kind of note starts
 * with a per-channel prefix made by the helpers in the anonymous namespace, and the same helpers
 * recognise those notes later, so the builders in drift and the matchers in SettleDriftNotes and
 * ForgetQCNoiseOf must keep the same prefixes. SpanShare and IsShortQCSpan hold the short-span
 * test that shortSpanNotice and ShortDriftSpans share. Name lists are indexed by analysis number,
 * read from 1 to n where n is size - 1.
 */
#include "calibration/drift_notices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/time_drift.h"
#include "frame/cell_map.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "import/acquisition_time.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

namespace {

using sheet::Sheet;
namespace cr = frame::calculation_rows;
namespace cc = frame::calculation_columns;
namespace ac = frame::analysis_columns;

using drift::kFirstQCTitle;

// How the notes on a channel's QC values begin and what they hold, so that the
// save and the normalising element find them again.
std::string noisyStart(const std::string& channel) { return channel + ": QC "; }
// A noisy note is recognised by its channel prefix together with this mark found anywhere after
// it, so the mark must stay in every text noisyNote builds.
constexpr const char* kNoisyMark = " too noisy to use";
// A prefix only: uncorrectedNote appends one of two reasons after it, and isUncorrectedNote
// matches on this prefix alone.
std::string uncorrectedStart(const std::string& channel) { return channel + ": drift not corrected"; }
// The open parenthesis ends the prefix, so a channel whose name starts with another channel's name
// does not match it.
std::string commentStart(const std::string& channel) { return "Left out of the drift correction of " + channel + " ("; }
// The same prefix is written by outsideSpanNote and matched in SettleDriftNotes to drop or tell
// that note.
constexpr const char* kOutsideStart = "Analyses outside the QC analyses";

// Both tests are needed: "Ni60: QC " also begins notes on this channel that are not about noise.
bool isNoisyNote(const std::string& note, const std::string& channel) {
  return note.starts_with(noisyStart(channel)) && note.find(kNoisyMark) != std::string::npos;
}
bool isUncorrectedNote(const std::string& note, const std::string& channel) {
  return note.starts_with(uncorrectedStart(channel));
}

// A QC value's noise as the notes say it: "±7.3 %", "±12 %, 1.3 counts a
// reading" where its signal is too low ("±140 %, its signal within its
// noise" where its readings show no count), "no signal".
std::string noiseText(const QCValueNoise& n) {
  // Noise that is infinite, or not put down to a low signal, is written as the percentage alone;
  // PlusMinusPercent turns infinity into "no signal".
  if (!std::isfinite(n.relative) || !n.signalTooLow()) return PlusMinusPercent(n.relative);
  // The negated test also catches a NaN count, so an unknown count reads as "within its noise"
  // instead of printing "nan".
  if (!(n.countsPerReading > 0)) return PlusMinusPercent(n.relative) + ", its signal within its noise";
  char counts[32];
  // %.2g keeps two significant digits: 1.34 counts gives "1.3", and 0.456 gives "0.46".
  std::snprintf(counts, sizeof counts, "%.2g", n.countsPerReading);
  return PlusMinusPercent(n.relative) + ", " + counts + " counts a reading";
}

// "LA25001", "LA25001 and LA25002", "LA25001, LA25002 and LA25003", "analyses 1 to 36 (LA25001 to LA25036)".
std::string analysesText(int from, int to, const std::vector<std::string>& names) {
  constexpr int kNamedOneByOne = 3;
  const auto name = [&](int a) { return names[static_cast<std::size_t>(a)]; };
  // More than three analyses are shown as a numbered range. For example, from 1 to 36 gives
  // "analyses 1 to 36 (first name to last name)"; from 4 to 6 lists the three names.
  if (to - from + 1 > kNamedOneByOne)
    return "analyses " + std::to_string(from) + " to " + std::to_string(to) + " (" + name(from) + " to " + name(to) + ")";
  std::string out;
  // The separator goes before each name after the first: ", " between names, and " and " before
  // the last. For example, 4..6 gives "A, B and C".
  for (int a = from; a <= to; ++a) out += (a == from ? "" : a == to ? " and " : ", ") + name(a);
  return out;
}

// A date-time as "Information" shows it: "2025-03-12 09:35:10".
std::string timeText(double t) { return sheet::formatValue(sheet::Value(t), import::kAcquiredFormat); }

// Drops the comments on the QC analyses that say the channel's values were left out as too noisy.
void dropNoisyComments(Sheet& info, const std::string& channel) {
  // Each analysis comment can hold several statements joined by "; ". Only the ones about this
  // channel's drift are removed, and the rest are kept in order.
  const std::string said = commentStart(channel), separator = "; ";
  // The scan stops at the first analysis row whose sheet name is empty, which marks the end of the
  // analysis list.
  for (std::int32_t row = frame::analysisRow(1); !info.text(row, ac::kSheetName).empty(); ++row) {
    std::string comment = info.text(row, ac::kComment), kept;
    if (comment.find(said) == std::string::npos) continue;
    for (std::size_t from = 0; from <= comment.size();) {
      // When no separator is left, find returns npos, and min turns it into the comment's end, so
      // the last part is taken too and the loop then ends.
      const std::size_t end = std::min(comment.find(separator, from), comment.size());
      const std::string part = comment.substr(from, end - from);
      if (!part.starts_with(said)) kept += (kept.empty() ? "" : separator) + part;
      from = end + separator.size();
    }
    // A comment left with nothing in it is cleared, not set to an empty string.
    info.setValue(row, ac::kComment, kept.empty() ? sheet::Value() : sheet::Value(kept));
  }
}

}  // namespace

double SpanShare(const DriftAxis& axis, int first, int last) {
  // There are n analyses, since entry 0 of names is not used. For example, with times 0 to 100 and
  // the QCs at times 20 and 60, the share is 0.4.
  const int n = static_cast<int>(axis.names.size()) - 1;
  const double whole = n >= 2 ? axis.x(n) - axis.x(1) : 0;
  // With fewer than two analyses, or an axis that does not advance, the span counts as the whole
  // session (1), which never reads as short.
  return whole > 0 ? (axis.x(last) - axis.x(first)) / whole : 1;
}

bool IsShortQCSpan(double share, int first, int last, int n) {
  // first - 1 analyses lie before the span and n - last after it. Only the larger side is checked
  // against kAnalysesBeyondQCs.
  return share < kShortQCSpanShare && std::max(first - 1, n - last) > kAnalysesBeyondQCs;
}

std::string PlusMinusPercent(double u) {
  if (!std::isfinite(u)) return "no signal";
  // Two digits below a tenth, whole per cents from there.
  constexpr double kWholePerCents = 0.1;
  char buf[32];
  // Below a tenth the value keeps two significant digits (0.073 gives "±7.3 %", 0.0012 gives
  // "±0.12 %"); from a tenth it is rounded to whole percent (0.4 gives "±40 %").
  std::snprintf(buf, sizeof buf, u < kWholePerCents ? "±%.2g %%" : "±%.0f %%", 100 * u);
  return buf;
}

void SettleDriftNotes(sheet::Workbook& book, const frame::RunGeometry& g, const std::vector<int>& qcs, Talk& talk,
                      const std::string& title) {
  Sheet* calc = book.sheet("Calculation");
  Sheet* info = book.sheet("Information");
  // The first channel's state tells whether the drift block exists at all; with fewer than two QCs
  // there are no drift notes to settle.
  if (calc == nullptr || info == nullptr ||
      DriftCorrectionOf(*calc, g, cc::kFirstChannel) == DriftCorrection::FewerThanTwoQCs)
    return;
  const auto corrected = [&](std::int32_t c) { return DriftCorrectionOf(*calc, g, c) == DriftCorrection::Corrected; };
  bool anyCorrected = false;
  // This is worked out before the loop because each channel's choice of which uncorrected notes to
  // drop depends on whether any channel is corrected.
  for (std::int32_t c = cc::kFirstChannel; c <= g.lastChannelCol(); ++c) anyCorrected = anyCorrected || corrected(c);
  // Without any drift correction (the analyst's), nothing of it holds.
  std::vector<std::string> channels;
  for (std::int32_t c = cc::kFirstChannel; c <= g.lastChannelCol(); ++c) {
    const std::string channel = drift::channelName(*calc, c);
    const bool on = corrected(c);
    frame::dropRunNotes([&](const std::string& note) {
      // A channel that is off loses its noisy notes. An "uncorrected" note goes once the channel
      // is on, and also when nothing is corrected, because then the analyst switched the whole
      // correction off.
      return isNoisyNote(note, channel) ? !on : isUncorrectedNote(note, channel) && (on || !anyCorrected);
    });
    // Comments are removed only for channels that are off. A corrected channel still leaves its
    // noisy QC values out, so their comments stay true.
    if (!on) dropNoisyComments(*info, channel);
    channels.push_back(channel);
  }
  if (!anyCorrected) frame::dropRunNotes([](const std::string& note) { return note.starts_with(kOutsideStart); });
  if (anyCorrected && qcs.size() >= 2) {
    // front and back are the first and last QC analyses in list order. The axis is read from
    // "Information" now, so the times it holds at the save are used.
    const std::string notice = drift::shortSpanNotice(qcs.front(), qcs.back(), DriftAxisOf(*info, g, ClockNow()));
    if (!notice.empty()) talk.notice(notice, MsgStyle::OKWarning, title);
  }
  // This pass runs after every drop, so only the drift notes that survived are told. Run notes of
  // other kinds are skipped.
  for (const std::string& note : frame::runNotes()) {
    const bool drift = note.starts_with(kOutsideStart) || std::any_of(channels.begin(), channels.end(), [&](const auto& ch) {
                         return isNoisyNote(note, ch) || isUncorrectedNote(note, ch);
                       });
    if (drift) talk.note(note);
  }
}

void ForgetQCNoiseOf(sheet::Workbook& book, std::int32_t column) {
  Sheet* calc = book.sheet("Calculation");
  Sheet* info = book.sheet("Information");
  // Columns before the first channel column hold no element, so nothing is dropped for them.
  if (calc == nullptr || info == nullptr || column < cc::kFirstChannel) return;
  const std::string channel = drift::channelName(*calc, column);
  frame::dropRunNotes(
      [&](const std::string& note) { return isNoisyNote(note, channel) || isUncorrectedNote(note, channel); });
  dropNoisyComments(*info, channel);
}

namespace drift {

// Concatenates the symbol row and the channel (mass) row of column c, for example "Sr" and "88"
// give "Sr88".
std::string channelName(Sheet& calc, std::int32_t c) { return calc.text(cr::kSymbolRow, c) + calc.text(cr::kChannelRow, c); }

std::string noisyNote(const std::string& channel, const std::vector<std::string>& names,
                      const std::vector<QCValueNoise>& noises) {
  // With a single name, its noise goes after the mark, and the wording becomes singular. With
  // several names, each one carries its own noise in the list.
  const bool one = names.size() == 1;
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k)
    list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k] +
            (one ? "" : " (" + noiseText(noises[k]) + ")");
  // noises must have an entry for each name (at least entry 0 when there is one name), since they
  // are indexed in parallel.
  return noisyStart(channel) + list + kNoisyMark + (one ? " (" + noiseText(noises[0]) + ")" : "") + "; " +
         (one ? "its drift factor" : "their drift factors") + " taken from the QC analyses beside " +
         (one ? "it" : "them");
}

std::string uncorrectedNote(const std::string& channel, const std::string& bestName, double best, bool tooLow) {
  // An empty bestName means no QC analysis has a signal for the channel, so no noise figure can be
  // given.
  if (bestName.empty())
    return uncorrectedStart(channel) + ", no QC analysis has a signal of it; the calibration window's "
                                       "\"Time-drift correction\" can tick it";
  // A drift takes two QC values known to within the limit: one such (the best), or none.
  const std::string limit = PlusMinusPercent(kQCNoiseLimit);
  // The best value decides the wording. For example, at a limit of ±10 %, best 0.06 gives "only X
  // ... known to within ±10 % (±6.0 %)", while best 0.3 gives "no QC analysis ... (the best, X, to
  // ±30 %)".
  const std::string known =
      best <= kQCNoiseLimit
          ? "only " + bestName + " of the QC analyses is known to within " + limit + " (" + PlusMinusPercent(best) + ")"
          : "no QC analysis is known to within " + limit + " (the best, " + bestName + ", to " +
                PlusMinusPercent(best) + ")";
  return uncorrectedStart(channel) + ", " +
         (tooLow ? "its QC signal too low to tell a drift from counting noise"
                 : "its QC readings scatter too much to tell a drift") +
         ": " + known + ", and a drift takes two; the calibration window's \"Time-drift correction\" can tick it";
}

std::string noisyComment(const std::string& channel, const QCValueNoise& noise) {
  return commentStart(channel) +
         (noise.signalTooLow() ? "its signal too low to tell a drift)" : "its readings scatter too much to tell a drift)");
}

std::string outsideSpanNote(int first, int last, const std::vector<std::string>& names) {
  const int n = static_cast<int>(names.size()) - 1;
  // QCs at analyses 1 and n cover the whole session, and no note is written.
  if (first <= 1 && last >= n) return "";
  std::string where;
  if (first > 1) where = analysesText(1, first - 1, names) + " before them";
  if (last < n) where += (where.empty() ? "" : ", ") + analysesText(last + 1, n, names) + " after them";
  return std::string(kOutsideStart) + " (" + names[static_cast<std::size_t>(first)] + " to " +
         names[static_cast<std::size_t>(last)] + "): " + where +
         "; each takes the drift factor of the nearest QC analysis (no drift line reaches beyond the QC analyses)";
}

std::string shortSpanNotice(int first, int last, const DriftAxis& axis) {
  const std::vector<std::string>& names = axis.names;
  const int n = static_cast<int>(names.size()) - 1;
  const double share = SpanShare(axis, first, last);
  // The rounding below is only reached for a short span. With fewer than two analyses there is no
  // session to share.
  if (n < 2 || !IsShortQCSpan(share, first, last, n)) return "";
  const int percent = static_cast<int>(std::lround(100.0 * share));
  std::string beyond;
  // The two sides are joined by "; ", and when a "before" part exists, the second part says "that
  // of" instead of repeating "the drift factor".
  if (first > 1)
    beyond = analysesText(1, first - 1, names) + " before them take the drift factor of the first QC analysis, " +
             names[static_cast<std::size_t>(first)];
  if (last < n)
    beyond += (beyond.empty() ? "" : "; ") + analysesText(last + 1, n, names) + " after them take " +
              (beyond.empty() ? "the drift factor" : "that") + " of the last QC analysis, " +
              names[static_cast<std::size_t>(last)];
  return "The QC analyses span analyses " + std::to_string(first) + " to " + std::to_string(last) + " of " +
         std::to_string(n) + " (" + std::to_string(percent) + " % of the session" +
         (axis.alongTime ? "'s time" : "") + "): " + beyond + ". Their drift beyond the QC analyses is not corrected.";
}

std::string misplacedLine(const MisplacedTime& m) {
  std::string why;
  // The neighbour's time is shown in parentheses only when it is known.
  const std::string neighbourTime = m.neighbourTime ? " (" + timeText(*m.neighbourTime) + ")" : "";
  switch (m.fault) {
    case TimeFault::Missing: why = "its raw file carries no acquisition time"; break;
    // Every case except Missing and SameAsBefore reads m.read, so for those faults it must hold a
    // time.
    case TimeFault::Future: why = "acquired " + timeText(*m.read) + ", in the future"; break;
    case TimeFault::SameAsBefore:
      why = "acquired at the same time as " + m.neighbourName + " listed before it" + neighbourTime;
      break;
    case TimeFault::BeforeEarlier:
      why = "acquired " + timeText(*m.read) + ", before " + m.neighbourName + " listed before it" + neighbourTime;
      break;
    case TimeFault::AfterLater:
      why = "acquired " + timeText(*m.read) + ", after " + m.neighbourName + " listed after it" + neighbourTime;
      break;
    case TimeFault::DayAndMonth:
      why = "acquired " + timeText(*m.read) + ", far from " + m.neighbourName + " beside it" + neighbourTime;
      break;
  }
  // swapped is set when reading the day and month the other way round would fit the time between
  // the neighbours; that reading is then shown as a hint.
  if (m.swapped) why += "; with its day and month the other way round, " + timeText(*m.swapped) + ", it would fit";
  return m.name + ": " + why;
}

std::string misplacedNote(const MisplacedTime& m, const std::vector<std::string>& names) {
  const auto name = [&](int a) { return names[static_cast<std::size_t>(a)]; };
  // Zero stands for no neighbour on that side. With both neighbours the analysis is placed between
  // them, otherwise before the later one or after the earlier one.
  const std::string place = m.before != 0 && m.after != 0 ? "between " + name(m.before) + " and " + name(m.after)
                            : m.after != 0                ? "before " + name(m.after)
                                                          : "after " + name(m.before);
  return misplacedLine(m) + "; the drift correction places it " + place + " by its analysis number";
}

std::string misplacedComment(const MisplacedTime& m) {
  const std::string line = misplacedLine(m);
  // The "name: " prefix that misplacedLine adds (the name plus two characters) is cut off, because
  // the comment already sits on that analysis's row.
  return "Acquisition time not used (" + line.substr(m.name.size() + 2) +
         "): placed between its neighbours by its analysis number";
}

// The heading switches to singular or plural by the count, and notesMessage puts one misplacedLine
// per analysis under it.
std::string misplacedNotice(const std::vector<MisplacedTime>& misplaced) {
  std::vector<std::string> lines;
  for (const MisplacedTime& m : misplaced) lines.push_back(misplacedLine(m));
  return frame::notesMessage(
      std::string(misplaced.size() == 1 ? "An acquisition time that does not place its analysis"
                                        : "Acquisition times that do not place their analyses") +
          " in the session: the drift correction places each between its neighbours by its analysis number, the "
          "other analyses keep their times.",
      lines);
}

}  // namespace drift

}  // namespace peltrix::calibration
