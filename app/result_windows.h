// What the program gives its result windows: the switch between the signal
// selection window and the calibration window, the disabling of the signal
// window's interval controls once the analysis sheets are deleted, saving,
// help and the REE export through frame::programHooks(), and the typing into
// a cell of the workbook window behind the script command "cell".
#pragma once

#include <string>

namespace peltrix::app {

// Sets the hooks of frame::programHooks() that the result windows use, and
// the application's cell action.
void InstallResultWindowHooks();

// Types a text into a cell of the calculation workbook as the workbook window
// takes typing: a number text becomes a number, "TRUE"/"FALSE" a boolean, other
// text stays text (also a text that begins with "="), an empty text clears the
// cell; the dependent cells recalculate. Only a visible sheet of the shown
// workbook takes typing, and only inside the sheet's scroll area; anything else
// fails with std::runtime_error naming the reason. In "Information" a cell may
// also be given by its column and an analysis, "H@AB26007": the cell of that
// column in the analysis' row of the table of analyses (its name in column A,
// or the name the list gives it in column BB), and "H@*" is that cell of
// every analysis where it is empty or 0.
void TypeIntoWorkbookCell(const std::string& sheet, const std::string& cell, const std::string& text);

}  // namespace peltrix::app
