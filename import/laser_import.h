// Import of a laser batch: one analysis sheet per analysis of the list, with
// the analysis's time-resolved readings from cell D25, the naming of the
// sheets, the "Information" rows of the analyses and the run name. Also the
// pieces the other import steps share: the question about a text cut inside
// its last line, the placement of delimited text. The steps take their inputs as values and
// return what they found; import/run_bridge.h reads them from the run record
// and writes the results back.
#pragma once

#include <exception>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
struct CellRect;
}  // namespace peltrix::sheet

namespace peltrix::import {
class MaterialMatcher;
}

namespace peltrix {

// ---- Shared by the import steps ---------------------------------------------

// The import steps end a run through the Talk of their inputs (common/talk.h):
// `end()` after a message or a question answered No; `end(RunEnd::Withdrawn)`
// over input the analyst corrects in the main setting window (the analysis
// list, a raw file, the data format): nothing was calculated, and the window
// comes back with what was chosen in it.


// The settings of a text import that differ between callers.
struct TextImportSettings {
  bool tab = true;
  bool comma = true;
  bool codePage936 = false;  // GB2312/GBK text
};

// The fields of a delimited text file (an instrument's export) as the text
// query delivers them: numbers as numbers, other fields as texts, empty fields
// empty; the double quote is the text qualifier. A number with its minus after
// the digits ("500.00-"), which no instrument writes, stays a text: a damaged
// value, never a negative number. grid[k][j] is
// line k + 1, field j + 1. Throws when the file cannot be read.
using ValueGrid = std::vector<std::vector<Variant>>;
ValueGrid readDelimitedText(const std::filesystem::path& file, const TextImportSettings& settings);

// A text file read whole into `grid` that ends inside its last line (a cell of it
// not empty) was cut there, perhaps inside its last value: the question names the
// file and the line; No ends the run, Yes leaves the line out of the grid.
void leaveOutLineCutAtTheEnd(ValueGrid& grid, const std::filesystem::path& file, const std::string& title, Talk& talk);

// Places a delimited text file into a sheet with its first line and field at
// (row, col), overwriting what stands there. Throws when the file cannot be read.
void placeDelimitedText(sheet::Sheet& s, int row, int col, const std::filesystem::path& file,
                        const TextImportSettings& settings = {});
void placeCommaText(sheet::Sheet& s, int row, int col, const std::filesystem::path& file);

// Writes a grid into a sheet from (row, col).
void placeGrid(sheet::Sheet& s, int row, int col, const ValueGrid& grid);

// The displayed texts of the active (first visible) sheet of a workbook file
// (.xlsx, .xls or delimited text), rows 1..rows and columns 1..cols. An .xlsx
// list is refused first when a sheet part is larger than an input takes.
// `lastUsed`, when given, receives the last row and column the sheet holds
// (beyond those read, where the list reaches further); `merges`, when given,
// the sheet's merged areas (a merged area shows its text in its first cell only).
std::vector<std::vector<std::string>> readListSheetTexts(const std::filesystem::path& file, int rows,
                                                         int cols, std::pair<int, int>* lastUsed = nullptr,
                                                         std::vector<sheet::CellRect>* merges = nullptr);

// An input workbook (an analysis list, a solution export) whose parts that
// are read as text (its sheets, shared strings, styles and the like) unpack to
// more than kMaxInputSheetPart bytes together (what each part itself states,
// and what the zip reader holds it to) is refused before it is read: throws
// sheet::FileError naming the file and its largest part. A list of 500
// analyses takes well under 1 MB; reading a sheet part takes about twelve
// times its size in memory, so the bound keeps a read under 1 GB however the
// text is shared among the parts.
inline constexpr std::uint64_t kMaxInputSheetPart = 64ull << 20;
void refuseOversizedSheetParts(const std::filesystem::path& file);

// ---- The laser import ---------------------------------------------------------

// The analysis name after the naming rules. listedName is kept for
// "Information" column BB when the name changed.
struct AnalysisNaming {
  std::string name;
  bool renamed = false;
};
AnalysisNaming analysisSheetName(std::string_view listedName, int i, std::string_view filePrefix,
                                 bool useFirstFileName, peltrix::ProDataType proDataType);

// The raw-data file of an analysis: Agilent keeps each analysis in a folder
// <name>.D; other makes write <name><ext> into the raw-data folder. A name
// that cannot name a file (fileNameFault) is refused (ui::InputFailure).
std::filesystem::path laserDataFile(const std::filesystem::path& rawFolder, std::string_view name,
                                    std::string_view ext, const InstrumentMake& make);

// The four-digit year of a file's modification time (local time); "" when the
// file's time cannot be read.
std::string acquisitionYear(const std::filesystem::path& file);

// RunName = year & code & prefix; Hf isotope-ratio runs drop a leading "Hf" of the prefix.
std::string makeRunName(std::string_view year, std::string_view calcCode, std::string_view filePrefix,
                        peltrix::ProDataType proDataType);

// A name the spreadsheet accepts for a new sheet of the workbook: 1 to 31
// characters, none of : \ / ? * [ ], no apostrophe at its ends.
bool isValidSheetName(std::string_view name);

// Messages of the import.
std::string noDataQuestion(std::string_view analysisName);
// The note of "Report" for an analysis of the list whose raw file is missing
// or holds no readings, which the run went on without.
inline constexpr const char* kNoDataComment = "No data: left out of the run";
std::string sheetNameRefusedMessage(std::string_view analysisName);

// An analysis of the list as the import takes it: its name and sample name.
struct ListedAnalysis {
  std::string name;
  std::string sample;
};

// What the import of a laser batch takes: the analysis list, the analyst's
// choices of the main setting window and what the run holds so far.
struct LaserImportInputs {
  std::vector<ListedAnalysis> analyses;  // analysis i of the list is analyses[i - 1]
  InstrumentMake make;
  bool allInOne = false;  // one export file for the batch
  std::string filePrefix;
  std::filesystem::path rawFolder;
  std::string rawDataExt;
  bool useFirstFileName = false;
  bool onlineMode = false;  // analyses loaded one by one as they are measured
  peltrix::ProDataType proDataType = ProDataType::None;
  std::string listFile;  // the analysis list, as the messages name it
  std::string calcCode;
  std::string acquisitionYear;      // kept where neither an acquisition date nor the first raw file's year can be read
  std::optional<int> dataRowCount;  // the longest reading count so far
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  ProgramFolder programFolder;  // its CountRateLimit.txt bounds the readings
  // The run's reference-material matcher, built where a Thermo X2 batch file checks its sample names.
  std::function<import::MaterialMatcher()> materials;
};

// What the import found: the analyses the run keeps, in list order, each with
// its position in the list and the sheet name the naming rules gave it (none
// where its name stays as listed), and the run's counts and names.
struct LaserImportResult {
  struct Kept {
    int listed = 0;
    std::optional<std::string> name;
  };
  std::vector<Kept> kept;
  int loadedAnalysisCount = 1;
  std::optional<int> templateSliceNum;  // the readings of the last analysis kept
  std::optional<int> dataRowCount;      // the readings of the longest analysis
  std::optional<int> isotopeNum;        // the channels of a batch file
  std::optional<int> sliceNum;          // the readings of the last block of a batch file
  std::string currentDataPath, runName;
  std::optional<std::string> fileYear;  // the year of the first raw file, where it can be read
};

// Imports every analysis of the list into its own sheet of `book` (in front of
// the sheets there), writes the analysis rows of "Information", the run name
// and the longest reading count. Analyses without data leave the run where
// the analyst agrees.
LaserImportResult importLaserBatch(sheet::Workbook& book, const LaserImportInputs& in);

}  // namespace peltrix
