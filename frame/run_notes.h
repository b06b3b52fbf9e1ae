// What a run could not prove right and did not stop on: a standard left out of
// an element's calibration, a channel that cannot be calibrated, a raw file
// that may be cut short. Each note is said once in a message by the step that
// finds it, and kept with the result: the "Report" sheet of the calculation
// workbook lists the notes of the run under its results ("Notes"), so that no
// number that such a note concerns is saved as a plain result.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
class Sheet;
}

namespace peltrix::frame {

// Adds a note of the run (a note given twice is kept once).
void addRunNote(std::string note);
const std::vector<std::string>& runNotes();
void clearRunNotes();  // the channel marks too
// Takes the notes that no longer hold (`drop` true) out of the run's notes.
void dropRunNotes(const std::function<bool(const std::string&)>& drop);

// Adds `note` to the comment of analysis n (its row of "Information", which
// the laser reports show beside its results), after what the comment holds;
// a note the comment holds already is not added again.
void addAnalysisComment(sheet::Sheet& info, int analysis, const std::string& note);

// One message for several notes found by one step: `title`, then a note a line,
// at most 25 (the others counted and left to the notes of "Report").
std::string notesMessage(const std::string& title, const std::vector<std::string>& notes);

// The marks of single contents that an analysis' data cannot support, by
// analysis and channel column (E = 5, the same column in every result sheet):
// set by the import and the check of each analysis, read by the calibration
// (a standard so marked is left out of that channel) and by the result sheets
// (the content reads the mark, never a number).
inline constexpr const char* kNoSignalMark = "No signal";
inline constexpr const char* kBelowDetectionMark = "b.d.l.";
struct ChannelMark {
  enum class Kind { NoSignal, BelowDetection };
  int analysis = 0;  // 1-based
  int column = 0;
  Kind kind = Kind::NoSignal;
  double value = 0;  // the one value of a channel without signal
  bool unreadable = false;  // without signal because no reading of it holds a number (each one left out)
};
std::vector<ChannelMark>& channelMarks();
// The mark of one analysis and channel column (nullptr: none).
const ChannelMark* channelMark(int analysis, int column);

// Writes the notes into "Report": the title "Notes" two rows below what the
// sheet holds, one note a row below it in column A (a block written before is
// replaced). Nothing when the run has no note or the workbook no "Report".
void writeRunNotes(sheet::Workbook& wb);
// The notes as "Report" keeps them (a saved or reopened result too): the rows
// under its title "Notes", none without the block.
std::vector<std::string> savedRunNotes(sheet::Sheet& report);

}  // namespace peltrix::frame
