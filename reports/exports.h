// The intensity and single-pulse exports: values of the calculation workbook
// in stand-alone workbooks named after the run, in the export folder
// (SaveFolder; ReopenedWorkbookFolder when that save fails). Files are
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

namespace peltrix::reports {

// The file written, or empty when the export failed (and was told).
std::filesystem::path ExportSignalIntensity();
void SaveOneSPData();
std::filesystem::path ExportLastSPReport();

}  // namespace peltrix::reports
