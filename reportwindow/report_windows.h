// The report windows.
//
// OutputReport ("Information for Report"): what a report prints about the
// job (owner and contact, analyst, date, sample type, preparation by the
// owner), the folder and file name of the report workbook and the three
// switches of the cover, the laser number formats and the charging notice.
// Every control writes its value at once into its cell of "Information" and
// its member of the run state; in solution runs the laboratory's register of
// analysis requests offers its batches. "Next" checks the file name, asks
// before it overwrites the last report, and starts the report driver.
//
// ExportSPData ("Save the selected single pulse data"): "Save one SPData"
// appends the active analysis to "SPDataSum", "Export last report" writes the
// sheet as <RunName>_SPDData.xlsx.
#pragma once

namespace peltrix::ui {
class Window;
}

namespace peltrix::reportwindow {

// Create the windows afresh in the current application (the program calls
// them once at start-up, tests before each case).
void InstallReportWindows();
ui::Window& OutputReport();
ui::Window& ExportSPData();
// Shown modeless; a hidden OutputReport comes back with the values of the last report.
void ShowOutputReport();
void ShowExportSPData();

void DesignOutputReport(ui::Window& w);
void DesignExportSPData(ui::Window& w);

// OutputReport.LoadAnalysisBatch: the batches of the register of analysis
// requests (PersonalizedSetting/AnalyzedRecordFileName.txt names it; the
// workbook lies in the solution result folder).
void LoadAnalysisBatch();

}  // namespace peltrix::reportwindow
