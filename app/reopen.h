// Reopening a saved result: the window ChangeCalibratedData picks a result
// workbook ("*DataSummary*" in the laser result folder, "*CalibratedData*" in
// the solution result folder); "Next" opens it in a new spreadsheet instance,
// restores the run state from the fixed cells of "Information" (the channels'
// names from its row 73) and from the analysis names and channel rows of
// "Calculation", the first reading row from the first analysis sheet,
// recomputes the block anchors and shows the result window the run ended with. Saving afterwards
// writes the workbook back in place.
#pragma once

#include <filesystem>

namespace peltrix::ui {
class Window;
}
namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::app {

// Creates the window ChangeCalibratedData afresh in the current application.
void InstallReopenWindow();
ui::Window& ChangeCalibratedData();

// The reopening behind "Next" for one file (the folder of the file becomes
// ReopenedWorkbookFolder). Ends the program after its report when the file
// cannot be opened or read back.
void ReopenResultWorkbook(const std::filesystem::path& file);

// Whether wb is the workbook a reopening opened.
bool IsReopenedWorkbook(const sheet::Workbook& wb);
// Ends the spreadsheet instance of a reopening (nothing when there is none); with
// `programEnds`, leaves it to the end of the process (frame::LeaveToProgramEnd).
void ReleaseReopenedInstance(bool programEnds = false);
// The zoom the reopening gave the workbook window.
int ReopenedZoom();

}  // namespace peltrix::app
