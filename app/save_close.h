// The end of the work on a calculation workbook and the small services the
// result windows call around it: saving under the result name (or in place),
// the close question and the close of the session, the REE-figure export, the
// calibration-mode notice, the recalibration by an isotope standard and the
// help box.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "ui/failure.h"

namespace peltrix::ui {
class Window;
}
namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::app {

// A save that did not happen: the file (when known) and the reason.
class SaveFailure : public ui::StatementFailure {
 public:
  SaveFailure(std::string path, const std::string& reason)
      : ui::StatementFailure(path.empty() ? reason : path + ": " + reason), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file each open workbook was opened from or last saved to ("in place").
void RememberWorkbookFile(const sheet::Workbook& wb, const std::filesystem::path& file);
const std::filesystem::path* WorkbookFile(const sheet::Workbook& wb);
void ForgetWorkbookFile(const sheet::Workbook& wb);
// Forgets every file (and that a save failed): the session's end.
void ForgetWorkbookFiles();

// The file of the result of the current run: LaserOutputFolder/RunName
// "_DataSummary.xlsx" (laser) or SolutionOutputFolder/FilePrefix
// "_CalibratedData.xlsx" (solution). Throws SaveFailure when the name would
// leave its folder (a separator, "." or "..") or is empty.
std::filesystem::path ResultFilePath();

// Saves the calculation workbook: in place for a reopened result, else under
// its result name the first time and in place afterwards. Throws SaveFailure.
std::filesystem::path SaveWorkingWorkbook();
// The same for the menus and the program's save action: a failure is shown
// in a message box and the session stays open. False when it failed. A
// solution run with the oxide correction on and no element reported
// oxide-corrected says so after the save.
bool SaveWorkingWorkbookReported();
// The same for a report, which names the file in its own message: the file
// (not said here), "" when the save failed (said).
std::string SaveWorkingWorkbookForReport();
// Whether the oxide correction is on in a solution run whose elements all
// keep another unit than "OxideCorCon" (their contents are uncorrected),
// though its mixed standards calibrated it (without them it said so).
bool OxideCorrectionUnused();
// The message of a failed save.
std::string SaveFailedMessage(const SaveFailure& f);
// Whether the last save of this program run failed (and the analyst has not
// saved or discarded the work since): the program then ends with a non-zero
// exit code.
bool SaveFailedSinceLastSave();

// Results are never replaced unasked: a result file that exists and is neither
// the one this program run reopened nor one it saved itself (and unchanged
// since) is replaced only when the analyst answers Yes to this question; No
// keeps it and saves the results under the next free name
// (<RunName>_DataSummary_2.xlsx, _3, ...; the same for _CalibratedData).
std::string ReplaceQuestion(const std::filesystem::path& file, const std::filesystem::path& nextFree);

// The close question of the result windows ("Do you want to save the
// results? "), asked from a result window's close box. Yes: where the laser
// run's contents still have no basis, first the question for a normalising or
// internal-standard element (its Yes cancels the close and leads from the
// signal selection window to the calibration window); then the signal
// selection window hides itself, then CloseSession; No: the spreadsheet quits
// and the program ends; Cancel: the close is cancelled. A failed save on Yes
// is reported and cancels the close, so the session stays open.
void AskCloseQuestion(ui::Window& window, bool signalWindow, bool& cancel);

// Tidies the sheets, closes the companion summary workbook, saves, quits the
// spreadsheet and ends the program. When the save fails, it is reported, the
// spreadsheet stays open and CloseSession returns false.
bool CloseSession();

// Copies "Figures" into a workbook of its own with the citation of the
// normalising values, saved as SaveFolder/RunName "_REE_Figures.xlsx".
void ExportREEFigures();

// Before a laser report: the calibration-mode notice or the question for the
// missing normalising element (also asked where the contents have no basis);
// the answer goes to ISCheckAnswer. Nothing in a run that calibrated no
// contents (no element reference material).
void ShowCalibrationModeNotice();

// The external standard of the isotope ratios: sets QCIsotope.name and
// recalculates through the isotope correction (mode 1 or 2).
using IsotopeStandardCalibration = std::function<void(int buildFlag, int mode)>;
IsotopeStandardCalibration& isotopeStandardCalibrationHook();
void RecalibrateByIsotopeStandard(const std::string& standardName, const std::string& entry, int mode);
void RecalibrateByIsotopeStandard2(const std::string& standardName, const std::string& entry, int mode);

// The help message of the start-up window and of the result windows.
std::string HelpInformationText();
void ShowHelpInformation();

}  // namespace peltrix::app
