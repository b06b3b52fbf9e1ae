// The intensity and single-pulse exports: values of the calculation workbook
// in stand-alone workbooks named after the run, in the export folder
// (the save folder; the folder of a reopened workbook when that save fails). Files are
// written atomically; a failure is told in a message and the program stays open.
//
//   ExportSignalIntensity  "Calculation" rows 1 to ExportBlockNum·(N + 4) as
//                          values, with the internal standard of "Information"
//                          B50 (and B49) blanked while they are taken, so the
//                          count rates are not normalised; labels "Signal
//                          intensity", "1 sigma", "Blank"; column D and A3
//                          cleared. File <RunName>_Intensity.xlsx.
//   SaveOneSPData          the active analysis' row of result block 1 of
//                          "ElementSummary" appended to "SPDataSum" (from row 6).
//   ExportLastSPReport     "SPDataSum" as values. File <RunName>_SPDData.xlsx.
#pragma once

#include <filesystem>
#include <string>

#include "common/talk.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Application;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::reports {

// What an export takes of the run.
struct ExportInputs {
  sheet::Application* spreadsheet = nullptr;  // the run's spreadsheet: the export's workbook is made in it
  sheet::Workbook* calculation = nullptr;     // the calculation workbook (none: the export says so)
  long long analyses = 0;                     // N
  long long blocks = 3;                       // the blocks of "Calculation" the intensities take
  std::string runName;                        // the exports' names begin with it
  std::filesystem::path saveFolder, reopenedFolder;  // the export goes into the first of them that takes it
  std::string savedMessage;                   // the program's own message of a saved export ("%1": the file)
  std::string title;                          // the title of the run's messages
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// The file written, or empty when the export failed (and was told).
std::filesystem::path ExportSignalIntensity(const ExportInputs& in);
std::filesystem::path ExportLastSPReport(const ExportInputs& in);
// Appends row `summaryRow` of "ElementSummary" as values to "SPDataSum", after
// its row `lastRow` (at most 5000); the new last row.
int SaveOneSPData(sheet::Workbook& calc, int summaryRow, int lastRow);

}  // namespace peltrix::reports
