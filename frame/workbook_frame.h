// The frame of the calculation workbook: the spreadsheet instance with the
// display settings of a calculation, the named sheets, the "Information" sheet
// with its fixed cells, and the hiding of the working sheets at the end of a run.
#pragma once

#include <memory>
#include <string>

namespace peltrix::sheet {
class Application;
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::frame {

// Settings of the spreadsheet instance and of its active window. The engine
// has no screen of its own: the standard font and the calculation mode take
// effect; everything else is recorded here for the front end that shows the
// workbook.
struct SpreadsheetView {
  bool statusBar = true;
  bool formulaBar = true;
  bool visible = true;
  bool screenUpdating = true;
  bool fullScreen = false;
  bool startupDialog = true;
  int windowState = -4143;        // normal; -4137 maximised
  int referenceStyle = 1;         // A1
  bool fullScreenBarVisible = true;
  bool chartBarVisible = true;
  bool alerts = true;
  std::string standardFont = "Calibri";
  double standardFontSize = 11;
  int sheetsInNewWorkbook = 3;
  // The active window of the instance.
  int activeWindowState = -4143;
  bool horizontalScrollBar = true;
  bool verticalScrollBar = true;
  bool sheetTabs = true;
  double windowWidth = 1024;      // points
  double windowHeight = 640;      // points
  // Name of the active sheet of the calculation workbook.
  std::string activeSheet;
};

SpreadsheetView& spreadsheetView();

// The instance as a run keeps it, on a new calculation workbook and on a
// reopened one alike: no status or formula bar, hidden, no screen updates,
// full screen, no start-up dialog, A1 references, no alerts.
void quietView(SpreadsheetView& view);

// Ends the instance: its workbooks are discarded, ExcelApp and ExcelBook are cleared.
// With `programEnds` (the program ends next) the instance is left to the end of the
// process (LeaveToProgramEnd).
void QuitSpreadsheet(bool programEnds = false);
// An instance the program no longer uses as it ends: kept, out of the run's reach, until
// the process ends and the system takes its memory back at once (freeing a large
// workbook cell by cell costs a tenth of a second). A process that goes on (a test) frees
// it with the next instance made (FreeLeftInstances).
void LeaveToProgramEnd(std::unique_ptr<sheet::Application> instance);
void FreeLeftInstances();

void CreateWorkbook();
void InitInformationSheet();
void HideWorkingSheets();

// A working sheet that a sheet menu shows: visible, with the whole sheet
// within the workbook window's reach (the scroll area "A1" that
// HideWorkingSheets gives the sheets it hides is lifted; another scroll area
// stays). Hidden again: very hidden, with the scroll area "A1" again.
void ShowWorkingSheet(sheet::Sheet& s);
void HideWorkingSheet(sheet::Sheet& s);

}  // namespace peltrix::frame
