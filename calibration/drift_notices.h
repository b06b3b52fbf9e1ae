// What the drift correction says: the texts of its notices, of the notes of
// "Report" and of the QC analyses' comments, and at the save, which of its
// notes still hold and are told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calibration/drift_axis.h"
#include "calibration/qc_noise.h"
#include "common/talk.h"
#include "common/thresholds.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::calibration {

// A span of QC analyses shorter than kShortQCSpanShare of the session, with
// more than kAnalysesBeyondQCs analyses beyond it on one side, is said in a
// notice with the analyses beyond it (common/thresholds.h).
inline constexpr double kShortQCSpanShare = thresholds::kShortQCSpanShare.value;
inline constexpr int kAnalysesBeyondQCs = static_cast<int>(thresholds::kAnalysesBeyondQCs.value);

// A relative uncertainty as the notices write it: "±7.3 %", "±40 %" ("no signal" where infinite).
std::string PlusMinusPercent(double u);

// The notes of the drift correction at the save of a result, once the
// analyst's choices stand: a channel's notes of QC values too noisy to use go
// where its drift correction is off (and their comments on the QC analyses),
// its note "drift not corrected" where it is on; where no channel is
// corrected (the analyst switched the drift correction off), every drift note
// goes, the note of the analyses outside the QC analyses too. Where some
// channel is corrected and the QC analyses span less than kShortQCSpanShare
// of the session, a notice (titled `title`) names the analyses beyond them;
// `qcs` the QC analyses of the drift correction, in list order (the step's
// DriftResult::qcs). Each note that stays is told through `talk` (Talk::note).
void SettleDriftNotes(sheet::Workbook& book, const frame::RunGeometry& g, const std::vector<int>& qcs, Talk& talk,
                      const std::string& title);

// The normalising or internal-standard element, chosen once the run stands
// (in the calibration window): each of its values is its signal over itself,
// its factors are 1, so what the drift step said of its QC values' noise no
// longer holds: those notes of the run and the QC analyses' comments on it go.
void ForgetQCNoiseOf(sheet::Workbook& book, std::int32_t column);

// The share of the session that analyses first to last span along the axis
// (their times, or their numbers), from the first analysis to the last.
double SpanShare(const DriftAxis& axis, int first, int last);

// Whether QC analyses first to last of a session of n analyses span less than
// kShortQCSpanShare of it (`share`, SpanShare's) with more than
// kAnalysesBeyondQCs analyses beyond them on one side: the span the save says
// in a notice and the calibration window shows on reopening.
bool IsShortQCSpan(double share, int first, int last, int n);

namespace drift {

// A channel of "Calculation" by its element and mass ("Sr88").
std::string channelName(sheet::Sheet& calc, std::int32_t c);

// The note on a channel's QC values too noisy to use, each "LA25028 (±7.5 %)":
// "Ni60: QC LA25028 too noisy to use (±7.5 %); its drift factor taken from
// the QC analyses beside it".
std::string noisyNote(const std::string& channel, const std::vector<std::string>& names,
                      const std::vector<QCValueNoise>& noises);
// The note on a channel left without drift correction: no QC value, or one
// alone, known well enough; `best` the best known (its name empty where none
// has a signal), `tooLow` whether the values beyond the limit are so by their
// few counts.
std::string uncorrectedNote(const std::string& channel, const std::string& bestName, double best, bool tooLow);
// The comment on a QC analysis whose value of the channel is too noisy to use.
std::string noisyComment(const std::string& channel, const QCValueNoise& noise);

// The QC analyses' span and the analyses outside it: `first` and `last` the
// first and last QC analyses, `axis` the drift's (with the sheet names of
// analyses 1 to N). The note of "Report" (empty where every analysis lies
// within the span), and the notice where the span is short, with more than
// kAnalysesBeyondQCs analyses beyond it on one side (else empty).
std::string outsideSpanNote(int first, int last, const std::vector<std::string>& names);
std::string shortSpanNotice(int first, int last, const DriftAxis& axis);

// An analysis placed between its neighbours by number: the line of the notice
// ("LA25012: its raw file carries no acquisition time"), the note of "Report"
// and its comment.
std::string misplacedLine(const MisplacedTime& m);
std::string misplacedNote(const MisplacedTime& m, const std::vector<std::string>& names);
std::string misplacedComment(const MisplacedTime& m);
// The notice of the analyses placed by number.
std::string misplacedNotice(const std::vector<MisplacedTime>& misplaced);

}  // namespace drift

}  // namespace peltrix::calibration
