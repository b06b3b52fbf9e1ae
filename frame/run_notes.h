// What a run could not prove right and did not stop on: a standard left out of
// an element's calibration, a channel that cannot be calibrated, a raw file
// that may be cut short. Each note is said once in a message by the step that
// finds it, and kept with the result: the "Report" sheet of the calculation
// workbook lists the notes of the run under its results ("Notes"), so that no
// number that such a note concerns is saved as a plain result.
#pragma once

#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::frame {

// Adds a note of the run (a note given twice is kept once).
void addRunNote(std::string note);
const std::vector<std::string>& runNotes();
void clearRunNotes();

// One message for several notes found by one step: `title`, then a note a line,
// at most 25 (the others counted and left to the notes of "Report").
std::string notesMessage(const std::string& title, const std::vector<std::string>& notes);

// Writes the notes into "Report": the title "Notes" two rows below what the
// sheet holds, one note a row below it in column A (a block written before is
// replaced). Nothing when the run has no note or the workbook no "Report".
void writeRunNotes(sheet::Workbook& wb);

}  // namespace peltrix::frame
