// Checks of a solution export that look at its values, beside the unifiers of
// the makes: a reported concentration above 10^9 (the whole sample in µg/kg)
// or a count rate above the detectors' largest is no measurement. It is found in the
// pasted export (so that its line is known) and named after the unification
// (so that its analysis and element are known).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "common/thresholds.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::import {

// The largest concentration a solution export can report (µg/kg, ppb): the
// whole sample (common/thresholds.h).
inline constexpr double kMaxConcentration = thresholds::kMaxConcentration.value;

// The unified export as the checks take it: its analyses (rows 4 to N + 3 of
// "Calculation") and channels (columns 5 to K + 4, the count rates from
// K + 7), the make and the title of the messages.
struct ExportRun {
  int analyses = 0;
  int channels = 0;
  InstrumentMake make;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  ProgramFolder programFolder;  // its CountRateLimit.txt bounds an Agilent export's count rates
};

// A value of the pasted export beyond that bound: its line
// (the row of the pasted table: the file's line for a text export) and value.
struct ExportValue {
  int line = 0;
  double value = 0;
};

// The values of the export as pasted at A1 of `calc` that may lie beyond the
// instrument's range (before the make's unifier rearranges them).
std::vector<ExportValue> largeExportValues(sheet::Sheet& calc);

// A text of the pasted export and its line.
struct ExportText {
  int line = 0;
  std::string text;
};
// The texts of the export as pasted at A1 of `calc` (before the make's unifier
// rearranges them), so that a text in place of a value is named with its line.
std::vector<ExportText> exportTexts(sheet::Sheet& calc);

// After the unification: a concentration (or a count rate an Agilent export
// adds) that is a text the run cannot take for a value, any text but the
// export's own mark of a value below the blank ("<0.000", which stays as it
// stands) — "n/a", "N/A", "----" — is named (file, line, analysis, element,
// text) in one question, "Values of the data file … cannot be used as they
// stand": Yes empties those cells (no content for them, never an error value
// in "Report"), No ends the run.
void refuseTextsInPlaceOfValues(sheet::Sheet& calc, const ExportRun& run, const std::vector<ExportText>& found,
                                std::string_view file);

// After the unification: every concentration of the analysis rows beyond
// kMaxConcentration, and every count rate of an Agilent export beyond the
// detectors' largest (CommonParameters/CountRateLimit.txt), is named (file, line, analysis, element, value) in one question with the run's
// "Do you want to continue the following calculation?": Yes empties those
// cells (they read as nothing, never as 0), No ends the run.
void refuseValuesBeyondRange(sheet::Sheet& calc, const ExportRun& run, const std::vector<ExportValue>& found,
                             std::string_view file);

// The Thermo X Series II software closes every export with its line "Report
// end": an export without it may have been cut after its last whole analysis,
// which nothing else in the file shows. Such an export is flagged (one notice,
// a note of the run kept in "Report"), not refused.
inline constexpr std::string_view kThermoClosingLine = "Report end";
void flagThermoExportWithoutClosingLine(sheet::Sheet& pasted, int lastRow, std::string_view file, int analyses,
                                        const std::string& messageTitle, Talk& talk);

// A Varian export writes neither a closing line nor the number of its
// analyses: one cut after its last whole block cannot be told from a whole
// one. The run's results carry a note (in "Report") naming the analyses read
// and the last of them, so that the analyst can check the batch is whole.
void noteVarianExportEnd(std::string_view file, int analyses, std::string_view lastAnalysis);

// After the unification, what the values of single analyses cannot support:
// - two analyses with the same value in every channel (one analysis exported
//   twice, or a row copied): one question naming both (Yes goes on with a note
//   of the run, No ends the run);
// - an analysis whose concentrations are mostly negative (more than 80 % of
//   its channels: a blank reads about half below 0), or a negative count
//   rate: named (file, analysis, channels, share) in one notice and kept as
//   notes; the negative concentrations of such an analysis read
//   frame::kBelowDetectionMark in "Report" (below the blank: below
//   detection), never a negative content;
// - a channel of an analysis whose count rate is 0 (an Agilent export's
//   counts) has no signal: its content reads frame::kNoSignalMark.
void checkAnalysesOfTheExport(sheet::Sheet& calc, const ExportRun& run, std::string_view file);

// The message for a value cell of a text export that holds text where a number
// belongs ("<LOD", "n/a", "OVER", a decimal comma).
std::string exportTextValueMessage(std::string_view file, int line, std::string_view channel, std::string_view text);

}  // namespace peltrix::import
