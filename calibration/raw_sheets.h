// Deleting the raw-data (analysis) sheets of a laser calculation workbook: the
// per-analysis values that "Calculation" takes from the analysis sheets are
// frozen into plain values, the division by the internal-standard element
// stays live on a stored copy of them (a later choice of another internal
// standard still renormalises every analysis), every other formula that reads
// an analysis sheet is frozen too, and the analysis sheets are deleted.
#pragma once

#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// The analysis sheets the deletion would remove: the sheets named in
// "Information" A101 downward (up to the first empty cell) that exist in the
// calculation workbook, never one of its own sheets ("Information",
// "Calculation", "Report" ...).
std::vector<std::string> RawDataSheets(sheet::Workbook& book);

// Whether a sheet name is one of the calculation workbook's own sheets.
bool IsCoreSheet(const std::string& name);

// Freezes, renormalises and deletes the sheets of RawDataSheets(); marks the
// workbook (RawSheetsDeleted of the cell map, "DELRaw"); the run name stays.
// `summaryBlocks` is the count of stacked blocks of "Calculation" (three,
// six in inclusion runs). Returns the names of the deleted sheets and the
// counts of analyses and channels read from their cells.
struct RawSheetDeletion {
  std::vector<std::string> names;
  int analyses = 0;
  int channels = 0;
};
RawSheetDeletion DeleteRawDataSheets(sheet::Workbook& book, int summaryBlocks);

// The marker of a workbook whose analysis sheets were deleted.
bool RawDataSheetsDeleted(sheet::Workbook& book);

}  // namespace peltrix::calibration
