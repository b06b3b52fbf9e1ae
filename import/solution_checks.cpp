/*
 * Checks a solution export after it is unified on one sheet: analyses fill rows 4 to N + 3,
 * concentrations fill columns 5 to K + 4, and count rates fill K + 7 to 2K + 6 when the mode row
 * reads "CPS". exportTexts and largeExportValues scan the whole used range and return the row of
 * every text and every out-of-range number. The refuse functions take those lists as line numbers
 * for the same values found in the data block. They ask whether to go on (No ends the run) and
 * then empty the cells. checkAnalysesOfTheExport writes run notes and channel marks. The remaining
 * functions build the notes and messages about a missing or unseen export end and about a text
 * read as a value.
 */
#include "import/solution_checks.h"

#include <cmath>
#include <map>

#include <algorithm>

#include "common/parameter_files.h"
#include "common/services.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "import/material_names.h"
#include "sheet/workbook.h"

namespace peltrix::import {

namespace {

// What a message names one by one before it counts the rest ("and 4 more"):
// values, pairs of analyses, channels of one analysis.
constexpr std::size_t kNamedValues = 20, kNamedPairs = 10;
constexpr int kNamedChannels = 5;

// An analysis of the unified export by its row: "analysis 6 (S2501006.d / HK12)".
std::string analysisOfRow(sheet::Sheet& calc, int r) {
  // Column 2 holds the analysis name; column 3 is added only when it is non-empty and differs. The
  // number is r - 3 because analyses start at row 4, so row 9 gives "analysis 6".
  std::string analysis = calc.text(r, 2);
  if (!calc.text(r, 3).empty() && calc.text(r, 3) != analysis) analysis += " / " + calc.text(r, 3);
  return "analysis " + std::to_string(r - 3) + " (" + analysis + ")";
}

// The export's own mark of a value below the blank: "<" and the bound ("<0.000").
bool belowTheBlankMark(std::string_view text) { return !text.empty() && text.front() == '<'; }

}  // namespace

// Only non-empty text cells are kept, one entry per cell, with its row as the line.
std::vector<ExportText> exportTexts(sheet::Sheet& calc) {
  std::vector<ExportText> out;
  const sheet::CellRect u = calc.usedRange();
  for (int r = 1; r <= u.row2; ++r)
    for (int c = 1; c <= u.col2; ++c)
      if (const sheet::Value v = calc.value(r, c); v.isText() && !v.text().empty()) out.push_back({r, std::string(v.text())});
  return out;
}

void refuseTextsInPlaceOfValues(sheet::Sheet& calc, const ExportRun& run, const std::vector<ExportText>& found,
                                std::string_view file) {
  const int N = run.analyses, K = run.channels;
  // The count-rate block is looked at only when its first column's mode cell reads "CPS".
  const bool counts = calc.text(frame::unified_rows::kModeRow, frame::unified_columns::firstCountsColumn(K)) == "CPS";
  std::multimap<std::string, int> lineOf;
  // Texts are keyed by their content, so a cell of the data block finds its line by an equal text.
  // Each match is erased, so a repeated text takes another entry's line.
  for (const ExportText& t : found) lineOf.emplace(t.text, t.line);
  std::vector<RawLineNote> notes;
  std::vector<sheet::CellRect> cells;
  const auto look = [&](int c1, int c2) {
    for (int r = 4; r <= N + 3; ++r)
      for (int c = c1; c <= c2; ++c) {
        const sheet::Value v = calc.value(r, c);
        // A text starting with "<" is the export's below-the-blank mark: it is neither reported
        // nor cleared.
        if (!v.isText() || v.text().empty() || belowTheBlankMark(v.text())) continue;
        const std::string valueText(v.text());
        int line = 0;
        if (auto it = lineOf.find(valueText); it != lineOf.end()) {
          line = it->second;
          lineOf.erase(it);
        }
        notes.push_back({line, analysisOfRow(calc, r) + ", " + calc.text(frame::unified_rows::kLabelRow, c) +
                                   " reads \"" + valueText + "\", not a number"});
        cells.push_back({r, c, r, c});
      }
  };
  // With K = 3, concentrations are in columns 5 to 7 and count rates in 10 to 12.
  look(5, K + 4);
  if (counts) look(K + 7, 2 * K + 6);
  if (notes.empty()) return;
  std::string text = "Values of the data file " + std::string(file) + " cannot be used as they stand (";
  for (std::size_t i = 0; i < notes.size() && i < kNamedValues; ++i)
    text += (i ? "; " : "") + (notes[i].line > 0 ? "line " + std::to_string(notes[i].line) + ", " : "") + notes[i].what;
  if (notes.size() > kNamedValues) text += "; and " + std::to_string(notes.size() - kNamedValues) + " more";
  text += "): a text in place of a value is no measurement, and a value below the blank reads \"<\" and its bound. "
          "Yes leaves these values out (their cells stay empty: no content); No stops the calculation. Do you want "
          "to continue the following calculation?";
  // The cells are cleared only after the answer; a No ends the run through talk->end() before any
  // cell changes.
  if (!run.talk->yes(text, run.messageTitle)) run.talk->end();
  for (const sheet::CellRect& c : cells) calc.clearContents(c);
}

std::vector<ExportValue> largeExportValues(sheet::Sheet& calc) {
  std::vector<ExportValue> out;
  const double bound = kMaxConcentration;
  const sheet::CellRect u = calc.usedRange();
  for (int r = 1; r <= u.row2; ++r)
    for (int c = 1; c <= u.col2; ++c) {
      const sheet::Value v = calc.value(r, c);
      // The test is written as not-within-bound, so a NaN or an infinite number is reported as
      // well as a large one.
      if (v.isNumber() && !(std::abs(v.number()) <= bound)) out.push_back({r, v.number()});
    }
  return out;
}

void refuseValuesBeyondRange(sheet::Sheet& calc, const ExportRun& run, const std::vector<ExportValue>& found,
                             std::string_view file) {
  // An empty list returns before the data block is read, even though the block is checked against
  // its own bounds below.
  if (found.empty()) return;
  const int N = run.analyses, K = run.channels;
  std::multimap<double, int> lineOf;
  for (const ExportValue& e : found) lineOf.emplace(e.value, e.line);
  struct Hit {
    int row, col;
    std::string text;
  };
  std::vector<Hit> hits;
  // What each kind of value was held to, said once after the values.
  std::vector<std::string> bounds;
  const auto look = [&](int c1, int c2, double bound, const std::string& unit, const std::string& what) {
    const std::size_t before = hits.size();
    for (int r = 4; r <= N + 3; ++r)
      for (int c = c1; c <= c2; ++c) {
        const sheet::Value v = calc.value(r, c);
        if (!v.isNumber()) continue;
        // The same negated test as largeExportValues lets NaN through as a hit.
        if (std::abs(v.number()) <= bound) continue;
        std::string where;
        // The line is looked up by exact equality of the double, so only the very same value read
        // earlier finds its row.
        if (auto it = lineOf.find(v.number()); it != lineOf.end()) {
          where = "line " + std::to_string(it->second) + ", ";
          lineOf.erase(it);
        }
        hits.push_back({r, c,
                        where + analysisOfRow(calc, r) + ", " + calc.text(frame::unified_rows::kLabelRow, c) + ": " +
                            readingText(v.number()) + unit});
      }
    // The explanation of a bound is added only when its block produced hits, so the message
    // explains only the kinds of value it names.
    if (hits.size() > before) bounds.push_back(what);
  };
  // The reported concentrations.
  look(5, K + 4, kMaxConcentration, "",
       "A concentration above " + readingText(kMaxConcentration) + " is more than the whole sample");
  // The count rates an Agilent export adds (which a calibration on counts
  // uses): beyond the detectors' largest count rate, as for a laser reading.
  if (run.make == MakeKind::Agilent &&
      calc.text(frame::unified_rows::kModeRow, frame::unified_columns::firstCountsColumn(K)) == "CPS") {
    // The count-rate limit is read from CommonParameters only for an Agilent export with a "CPS"
    // block; a damaged file is reported through talk->stop.
    double limit = 0;
    try {
      limit = countRateLimit(run.programFolder);
    } catch (const ParameterFileError& e) {
      run.talk->stop(ParameterFileMessage(e), MsgStyle::OKWarning, run.messageTitle);
    }
    // The explanation starts with a capital only when no concentration bound precedes it, since
    // the explanations are joined by "; ".
    look(K + 7, 2 * K + 6, limit, " cps",
         std::string(bounds.empty() ? "A" : "a") + " count rate above " + readingText(limit) +
             " cps is beyond the largest the detectors report (CommonParameters/CountRateLimit.txt)");
  }
  if (hits.empty()) return;
  std::string text = "The data file " + std::string(file) + " holds " +
                     (hits.size() == 1 ? std::string("a value") : std::to_string(hits.size()) + " values") +
                     " beyond the instrument's range, which no measurement gives (a corrupted export, or a value "
                     "written in the wrong unit or column): ";
  for (std::size_t i = 0; i < hits.size() && i < kNamedValues; ++i) text += (i ? "; " : "") + hits[i].text;
  if (hits.size() > kNamedValues) text += "; and " + std::to_string(hits.size() - kNamedValues) + " more";
  text += ". ";
  for (std::size_t i = 0; i < bounds.size(); ++i) text += (i ? "; " : "") + bounds[i];
  text += ". Yes leaves these values out (their cells stay empty); No stops the calculation. Do you want to continue "
          "the following calculation?";
  if (!run.talk->yes(text, run.messageTitle)) run.talk->end();
  for (const Hit& h : hits) calc.clearContents(sheet::CellRect{h.row, h.col, h.row, h.col});
}

// The share of an analysis' channels below 0 beyond which its values are taken
// as negative, and the values other than 0 that two identical analyses hold at
// least (common/thresholds.h).
constexpr double kMostlyNegative = thresholds::kMostlyNegative.value;
// The threshold from common/thresholds.h is truncated to an int by the cast.
constexpr int kLeastIdenticalValues = static_cast<int>(thresholds::kLeastIdenticalValues.value);

void checkAnalysesOfTheExport(sheet::Sheet& calc, const ExportRun& run, std::string_view file) {
  const int N = run.analyses, K = run.channels;
  // Without analyses or channels there is no data block to check, and nothing is noted or asked.
  if (N < 1 || K < 1) return;
  const bool counts = calc.text(frame::unified_rows::kModeRow, frame::unified_columns::firstCountsColumn(K)) == "CPS";
  const auto who = [&](int r) { return analysisOfRow(calc, r); };
  const auto channel = [&](int c) { return calc.text(frame::unified_rows::kLabelRow, c); };
  // The values of each analysis, the count rates after the concentrations.
  std::vector<std::vector<sheet::Value>> rows;
  // Each analysis becomes one vector, concentrations then count rates, so the comparison below
  // covers both blocks.
  for (int r = 4; r <= N + 3; ++r) {
    std::vector<sheet::Value> v;
    for (int c = 5; c <= K + 4; ++c) v.push_back(calc.value(r, c));
    if (counts)
      for (int c = K + 7; c <= 2 * K + 6; ++c) v.push_back(calc.value(r, c));
    rows.push_back(std::move(v));
  }
  const auto numbers = [](const std::vector<sheet::Value>& v) {
    int n = 0;
    for (const auto& x : v) n += x.isNumber() && x.number() != 0;
    return n;
  };

  // Identical analyses.
  std::vector<std::pair<int, int>> same;
  for (int a = 0; a < N; ++a)
    for (int b = a + 1; b < N; ++b)
      if (numbers(rows[a]) >= kLeastIdenticalValues && rows[a] == rows[b]) same.emplace_back(a + 4, b + 4);
  if (!same.empty()) {
    std::string text = "The data file " + std::string(file) +
                       " holds analyses that hold identical readings, the same value in every channel, which no two "
                       "measurements give (one analysis exported twice, or its values copied): ";
    for (std::size_t k = 0; k < same.size() && k < kNamedPairs; ++k)
      text += (k ? "; " : "") + who(same[k].first) + " and " + who(same[k].second);
    if (same.size() > kNamedPairs) text += "; and " + std::to_string(same.size() - kNamedPairs) + " more";
    text += ". At most one analysis of each pair is the one its name says. Do you want to continue the following "
            "calculation?";
    if (!run.talk->yes(text, run.messageTitle)) run.talk->end();
    // Every pair gets its own run note, although the question names at most kNamedPairs of them.
    for (const auto& [a, b] : same)
      frame::addRunNote("Identical readings: " + who(a) + " and " + who(b) + " of the data file " + std::string(file) +
                        "; at most one of them is the analysis its name says.");
  }

  // Negative values; count rates of 0.
  std::vector<std::string> lines;
  for (int r = 4; r <= N + 3; ++r) {
    int negative = 0, values = 0;
    std::string negativeCounts;
    int negativeCountChannels = 0;
    for (int c = 5; c <= K + 4; ++c) {
      const sheet::Value v = calc.value(r, c);
      if (!v.isNumber()) continue;
      ++values;
      negative += v.number() < 0;
      if (!counts) continue;
      // A concentration in column c has its count rate at c + K + 2: with K = 3, column 5 pairs
      // with column 10.
      const sheet::Value n = calc.value(r, c + K + 2);
      // A negative count rate past the fifth is counted but not named. The else branch marks
      // NoSignal only where the count rate is exactly 0 and the concentration is not above 0.
      if (n.isNumber() && n.number() < 0 && ++negativeCountChannels <= kNamedChannels)
        negativeCounts += (negativeCounts.empty() ? "" : ", ") + channel(c) + " " + readingText(n.number()) + " cps";
      else if (n.isNumber() && n.number() == 0 && v.number() <= 0)
        frame::channelMarks().push_back({r - 3, c, frame::ChannelMark::Kind::NoSignal, 0});
    }
    // Mostly negative (a blank reads about half its channels below 0): the
    // analysis' negative concentrations are no contents.
    if (values > 0 && negative > kMostlyNegative * values) {
      lines.push_back(std::string(file) + ", " + who(r) + ": " + std::to_string(negative) + " of its " +
                      std::to_string(values) + " channels read a negative concentration (below the blank)");
      // Channels already marked, such as NoSignal, keep their mark; only the other negative
      // concentrations are marked BelowDetection.
      for (int c = 5; c <= K + 4; ++c)
        if (const sheet::Value v = calc.value(r, c); v.isNumber() && v.number() < 0 && !frame::channelMark(r - 3, c))
          frame::channelMarks().push_back({r - 3, c, frame::ChannelMark::Kind::BelowDetection});
    }
    if (negativeCountChannels > kNamedChannels)
      negativeCounts += " and " + std::to_string(negativeCountChannels - kNamedChannels) + " more channels";
    if (!negativeCounts.empty())
      lines.push_back(std::string(file) + ", " + who(r) + ": negative count rates (a count rate is never negative): " +
                      negativeCounts);
  }
  for (const auto& l : lines) frame::addRunNote(l + ".");
  // The findings are written to the run notes and shown in one notice; no question is asked and
  // the run goes on.
  if (!lines.empty())
    run.talk->notice(frame::notesMessage("Analyses whose values no measurement gives were found (their negative "
                                         "concentrations read \"" + std::string(frame::kBelowDetectionMark) +
                                             "\" in \"Report\"):",
                                         lines),
                MsgStyle::OKWarning, run.messageTitle);
}

void flagThermoExportWithoutClosingLine(sheet::Sheet& pasted, int lastRow, std::string_view file, int analyses,
                                        const std::string& messageTitle, Talk& talk) {
  // The scan runs upward from lastRow and returns at the first closing line found, so a whole
  // export gives no note.
  for (int r = lastRow; r >= 1; --r)
    if (materialKey(pasted.text(r, 1)) == materialKey(kThermoClosingLine)) return;  // blanks and case aside
  const std::string note = "The data file " + std::string(file) + " has no closing \"" + std::string(kThermoClosingLine) +
                           "\" line, which the instrument software writes under every export: it may have been cut "
                           "short after its last whole analysis (" + std::to_string(std::max(analyses, 0)) +
                           " analyses were read).";
  frame::addRunNote(note);
  talk.notice(note + " The results are marked in the notes of \"Report\"; please check the export or export it again.",
              MsgStyle::OKWarning, messageTitle);
}

// Only a run note is written; unlike the Thermo check, no message is shown.
void noteVarianExportEnd(std::string_view file, int analyses, std::string_view lastAnalysis) {
  frame::addRunNote("The data file " + std::string(file) + " shows nothing of its end (no closing line, no count of " +
                    "its analyses): " + std::to_string(analyses) + " analyses were read, the last \"" +
                    std::string(lastAnalysis) + "\"; an export cut after a whole analysis cannot be told from a "
                    "whole one, so please check that it holds the whole batch.");
}

std::string exportTextValueMessage(std::string_view file, int line, std::string_view channel, std::string_view text) {
  // A decimal comma is assumed only when the text holds a comma and nothing but digits, commas,
  // points, signs, e, E and spaces. "1,25" gets the comma hint, while "<LOD" gets the hint about
  // texts in place of values.
  const bool comma = text.find(',') != std::string_view::npos &&
                     text.find_first_not_of("0123456789,.-+eE ") == std::string_view::npos;
  return "The data file " + std::string(file) + ", line " + std::to_string(line) + ": the value of " +
         std::string(channel) + " reads \"" + std::string(text) + "\", which is not a number" +
         (comma ? " (a decimal comma: export the batch with a decimal point)"
                : " (a text the instrument software writes in place of a value, such as \"<LOD\", \"n/a\" or "
                  "\"OVER\": export the values as numbers, leaving a cell empty where there is none)") +
         ". Nothing was calculated.";
}

}  // namespace peltrix::import
