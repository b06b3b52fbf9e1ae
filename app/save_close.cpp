#include "app/save_close.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <vector>

#include "app/reopen.h"
#include "calibration/run_bridge.h"
#include "charts/result_charts.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/workbook_frame.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "reports/run_bridge.h"
#include "results/run_bridge.h"
#include "results/internal_standard_checks.h"
#include "results/reference_check.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "solution/oxide_correction.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/huge_pages.h"
#include "ui/model.h"
#include "ui/notice.h"
#include "ui/program.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::app {

namespace {

bool kindIs(DataKind kind) { return run().DataKind == kind; }

// Activates the window of WorkbookName: the workbook of that name in the
// spreadsheet instance.
sheet::Workbook& activateCalculationWorkbook() {
  RunState& r = run();
  if (r.ExcelApp == nullptr) throw ui::StatementFailure("the spreadsheet is not running");
  sheet::Workbook* wb = r.ExcelApp->workbook(r.WorkbookName);
  if (wb == nullptr) throw ui::StatementFailure("no open workbook " + r.WorkbookName);
  return *wb;
}

// folder / name, refused (SaveFailure) when the name would leave the folder.
fs::path resultFile(const fs::path& folder, const std::string& name) {
  if (folder.empty()) throw SaveFailure(name, "no result folder is set");
  try {
    return fileInFolder(folder, name);
  } catch (const ui::InputFailure&) {
    throw SaveFailure(folder.string() + "/" + name,
                      "the result name \"" + name + "\" must not contain a folder separator, \".\" or \"..\"");
  }
}

// ---------------------------------------------------------------- results never replaced unasked

// The identity of a file as a program run last saw it: another program that
// saves over it, or a second run of the same batch, changes it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct KnownFile {
  fs::path path;
  std::optional<FileIdentity> identity;
};
std::map<const sheet::Workbook*, KnownFile>& workbookFiles() {
  static std::map<const sheet::Workbook*, KnownFile> files;
  return files;
}
bool& unsavedAfterFailure() {
  static bool failed = false;
  return failed;
}

const ui::StartState savedFilesAtStart(ui::Layer::Programs, [] {
  workbookFiles().clear();
  unsavedAfterFailure() = false;
  isotopeStandardCalibrationHook() = nullptr;
});

std::optional<FileIdentity> KnownIdentity(const sheet::Workbook& wb) {
  const auto it = workbookFiles().find(&wb);
  return it == workbookFiles().end() ? std::nullopt : it->second.identity;
}

// The workbook written to `path` (replacing a file there at once, never
// half-written), named in a failure as `target`.
void writeWorkbook(sheet::Workbook& wb, const fs::path& path, const fs::path& target) {
  // Every sheet on the laboratory's paper, the shown ones printing what a
  // reader takes from them; the chart sheets each on one page, wherever their
  // charts stand now.
  reports::SetUpResultPages(wb);
  ui::handleFailure([&] { sheet::saveWorkbook(wb, path.string(), sheet::FileFormat::Xlsx); },
                    [&](const std::exception& e) { throw SaveFailure(target.string(), ui::failureReason(e)); });
}

void saveTo(sheet::Workbook& wb, const fs::path& path) {
  writeWorkbook(wb, path, path);
  RememberWorkbookFile(wb, path);
}

bool anyFileAt(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The stem the numbered names grow from: "<RunName>_DataSummary" also for
// "<RunName>_DataSummary_3".
std::string numberingStem(const fs::path& file) {
  std::string stem = file.stem().string();
  static const std::regex numbered("(.*_(DataSummary|CalibratedData))_[0-9]+");
  std::smatch m;
  if (std::regex_match(stem, m, numbered)) stem = m[1];
  return stem;
}

// The first of <stem>_2.xlsx, <stem>_3.xlsx, ... that is free.
fs::path nextFreeName(const fs::path& file) {
  const std::string stem = numberingStem(file);
  for (int k = 2; k < 100000; ++k) {
    const fs::path candidate = file.parent_path() / (stem + "_" + std::to_string(k) + ".xlsx");
    if (!anyFileAt(candidate)) return candidate;
  }
  throw SaveFailure(file.string(), "no free name is left beside it");
}

bool askReplace(const fs::path& file) {
  return ui::msgBox(ReplaceQuestion(file, nextFreeName(file)), ui::MsgButtons::YesNo, ui::MsgIcon::Exclamation,
                    run().MsgTitle) == ui::MsgYes;
}

// A file of the program's temporary names beside `target`
// (sheet::io::createTemporaryBeside), holding the whole workbook: the workbook
// is written into that file itself, which keeps its one name while it is
// written (a save cut off leaves that one file).
fs::path writeTemporaryBeside(sheet::Workbook& wb, const fs::path& target) {
  reports::SetUpResultPages(wb);
  std::string temp;
  ui::handleFailure([&] { temp = sheet::saveXlsxBeside(wb, target.string()); },
                    [&](const std::exception& e) { throw SaveFailure(target.string(), ui::failureReason(e)); });
  return temp;
}

// Gives the written file its name unless a file of that name appeared
// meanwhile (false then). A hard link takes a name only while it is free; on
// a file system without hard links the name is checked just before the rename.
bool nameWithoutReplacing(const fs::path& temp, const fs::path& target) {
  int e = 0;
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return true;
  }
  e = errno;
  if (e == EEXIST) return false;
  if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK) {
    if (anyFileAt(target)) return false;
    if (::rename(temp.c_str(), target.c_str()) == 0) return true;
    e = errno;
  }
  ::unlink(temp.c_str());
  throw SaveFailure(target.string(), std::string("cannot name the file: ") + std::strerror(e));
}

// Saves a result under `target`. A file there is replaced without a question
// only while it is the one this program run opened or saved (`known`);
// otherwise the analyst decides: Yes replaces it, No keeps it and the results
// go to the next free name. A free name is taken only if it is still free once
// the workbook is written. Returns the file saved.
fs::path saveResult(sheet::Workbook& wb, fs::path target, const std::optional<FileIdentity>& known) {
  while (true) {
    if (anyFileAt(target)) {
      const bool ours = known && identityOf(target) == known;
      if (ours || askReplace(target)) {
        writeWorkbook(wb, target, target);  // written beside it, renamed over it
        break;
      }
      target = nextFreeName(target);
    }
    const fs::path temp = writeTemporaryBeside(wb, target);
    if (nameWithoutReplacing(temp, target)) break;
    // Another program took the name while the workbook was written.
    ::unlink(temp.c_str());
  }
  RememberWorkbookFile(wb, target);
  return target;
}

void saveInPlace(sheet::Workbook& wb) {
  const fs::path* file = WorkbookFile(wb);
  if (file == nullptr) throw SaveFailure(wb.name(), "the workbook has not been saved to a file yet");
  const fs::path target = *file;
  const fs::path saved = saveResult(wb, target, KnownIdentity(wb));
  if (saved == target) return;
  // Kept beside a file another program wrote meanwhile: the workbook takes
  // the name it was saved under, and the handlers find it by that name.
  const std::string before = wb.name();
  wb.setName(saved.filename().string());
  if (run().WorkbookName == before) run().WorkbookName = wb.name();
}

// The program ends next (every caller ends it).
void quitSession() {
  ForgetWorkbookFiles();
  frame::QuitSpreadsheet(true);
  ReleaseReopenedInstance(true);
}

void restoreSpreadsheetWindow() {
  frame::SpreadsheetView& v = frame::spreadsheetView();
  v.fullScreen = false;
  v.alerts = true;
  v.formulaBar = true;
  v.windowState = -4137;
}

}  // namespace

void RememberWorkbookFile(const sheet::Workbook& wb, const fs::path& file) {
  workbookFiles()[&wb] = {file, identityOf(file)};
}
const fs::path* WorkbookFile(const sheet::Workbook& wb) {
  const auto it = workbookFiles().find(&wb);
  return it == workbookFiles().end() ? nullptr : &it->second.path;
}
void ForgetWorkbookFile(const sheet::Workbook& wb) { workbookFiles().erase(&wb); }
void ForgetWorkbookFiles() {
  workbookFiles().clear();
  unsavedAfterFailure() = false;
}

fs::path ResultFilePath() {
  const RunState& r = run();
  if (kindIs(DataKind::Solution))
    return resultFile(r.SolutionOutputFolder, r.FilePrefix + "_CalibratedData.xlsx");
  return resultFile(r.LaserOutputFolder, r.RunName + "_DataSummary.xlsx");
}

fs::path SaveWorkingWorkbook() {
  RunState& r = run();
  sheet::Workbook* active = nullptr;
  ui::handleFailure([&] { active = &activateCalculationWorkbook(); },
                    [](const std::exception& e) { throw SaveFailure("", e.what()); });
  // A reopened result goes back to its own file.
  if (!r.ReopenedWorkbookFolder.empty() && IsReopenedWorkbook(*active)) {
    saveInPlace(*active);
    return *WorkbookFile(*active);
  }
  std::string stem;
  if (kindIs(DataKind::Laser)) stem = r.RunName + "_DataSummary";
  else if (kindIs(DataKind::Solution)) stem = r.FilePrefix + "_CalibratedData";
  else {
    saveInPlace(*active);
    return *WorkbookFile(*active);
  }
  if (r.WorkbookName.starts_with(stem) && WorkbookFile(*active) != nullptr) {
    saveInPlace(*active);
    return *WorkbookFile(*active);
  }
  if (r.ExcelBook == nullptr) throw SaveFailure("", "no calculation workbook is open");
  // A new result: never over a file this program run did not save.
  const fs::path saved = saveResult(*r.ExcelBook, ResultFilePath(), std::nullopt);
  const std::string name = saved.filename().string();
  r.ExcelBook->setName(name);
  r.WorkbookName = name;
  return saved;
}

std::string ReplaceQuestion(const fs::path& file, const fs::path& nextFree) {
  return ownMessage(run().Messages.replaceResult, file.string(), nextFree.filename().string());
}

std::string SaveFailedMessage(const SaveFailure& f) {
  return "The results could not be saved: " + std::string(f.what()) +
         "\nThe calculation stays open. Correct the result folder (or free some disk space) and save again.";
}

bool SaveFailedSinceLastSave() { return unsavedAfterFailure(); }

bool OxideCorrectionUnused() {
  const RunState& r = run();
  if (!kindIs(DataKind::Solution) || r.OxideCorrOn != 1 || r.ExcelBook == nullptr) return false;
  sheet::Sheet* calc = r.ExcelBook->sheet("Calculation");
  if (calc == nullptr) return false;
  // A correction without mixed standards to calibrate on has said so already.
  if (!solution::MixedStandardsMarked(*calc, r.AnalysisNum)) return false;
  // The unit row of the element columns: "OxideCorCon" reports the element oxide-corrected.
  for (std::int32_t col = 5; col <= r.IsotopeNum + 4; ++col)
    if (calc->text(frame::calculation_rows::kKindRow, col) == "OxideCorCon") return false;
  return true;
}

namespace {

// The save of the calculation workbook: the file it went to; a failure
// reported (nothing returned).
std::optional<fs::path> saveReportingFailure() {
  try {
    const fs::path saved = SaveWorkingWorkbook();
    unsavedAfterFailure() = false;
    return saved;
  } catch (const SaveFailure& f) {
    unsavedAfterFailure() = true;
    ui::msgBox(SaveFailedMessage(f), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
    return std::nullopt;
  }
}

void tellUnusedOxideCorrection(const fs::path& saved) {
  if (OxideCorrectionUnused())
    ui::notify(ownMessage(run().Messages.oxideUncorrected, saved.filename().string()), run().MsgTitle);
}

int askForAContentBasis() {
  return ui::msgBox(results::kContentBasisQuestion, ui::MsgButtons::YesNo, ui::MsgIcon::Question, run().MsgTitle);
}

// Before a laser run is saved with contents that still have no basis: the
// question for one; Yes leads the analyst to the calibration window (from the
// signal selection window) and keeps the run open.
bool AnalystGivesTheContentsABasis(bool signalWindow) {
  if (results::ContentsWithoutBasis().empty() || askForAContentBasis() != ui::MsgYes) return false;
  if (signalWindow) signalwindow::ShowCalibrationFigure();
  return true;
}

}  // namespace

bool SaveWorkingWorkbookReported() {
  const std::optional<fs::path> saved = saveReportingFailure();
  if (!saved) return false;
  ui::notify(ownMessage(run().Messages.resultsSaved, saved->string()), run().MsgTitle);
  tellUnusedOxideCorrection(*saved);
  return true;
}

std::string SaveWorkingWorkbookForReport() {
  const std::optional<fs::path> saved = saveReportingFailure();
  if (!saved) return {};
  tellUnusedOxideCorrection(*saved);
  return saved->string();
}

void AskCloseQuestion(ui::Window& window, bool signalWindow, bool& cancel) {
  const int answer =
      ui::msgBox("Do you want to save the results? ", ui::MsgButtons::YesNoCancel, ui::MsgIcon::None, run().MsgTitle);
  if (answer == ui::MsgYes) {
    if (AnalystGivesTheContentsABasis(signalWindow)) {
      cancel = true;
      return;
    }
    if (signalWindow) window.hide();
    if (!CloseSession()) {
      // The save failed and was reported: the work stays open.
      cancel = true;
      if (signalWindow) window.show();
    }
    return;
  }
  if (answer == ui::MsgNo) {
    unsavedAfterFailure() = false;  // the analyst chose to discard the work
    frame::spreadsheetView().fullScreen = false;
    frame::spreadsheetView().formulaBar = true;
    quitSession();
    ui::endProgram(0);
  }
  cancel = true;
}

bool CloseSession() {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  // No spreadsheet or no calculation workbook open: nothing of it to tidy.
  sheet::Workbook* wb = r.ExcelApp != nullptr ? r.ExcelApp->workbook(r.WorkbookName) : nullptr;
  const auto sheetOf = [&](const char* name) { return wb != nullptr ? wb->sheet(name) : nullptr; };
  // Either working sheet may be absent (a run that never drew it).
  for (const char* name : {"CaliFigure", "SignalSelection"})
    if (sheet::Sheet* s = sheetOf(name)) s->setVisibility(sheet::Visibility::VeryHidden);
  sheet::Sheet* info = sheetOf("Information");
  sheet::Sheet* summary = sheetOf("ElementSummary");
  if (info != nullptr && summary != nullptr &&
      frame::readCell(*info, frame::CellId::ShowElementSummary) == sheet::Value("ShowEleSum"))
    summary->setVisibility(sheet::Visibility::Visible);
  bool saved = true;
  // The session's last save: the program's heap's free top is given back before it.
  const auto saveLast = [] {
    ui::releaseFreeMemory();
    return SaveWorkingWorkbookReported();
  };
  if (kindIs(DataKind::Solution)) {
    // Standards' analyses far from their reference values: in the notes and comments saved, and in a notice.
    if (wb != nullptr) {
      std::vector<results::AnalysisDeviation> off;
      ui::ignoreFailure([&] {
        off = results::AnalysisDeviations(*wb);
        results::MarkAnalysisDeviations(*wb, off);
        frame::writeRunNotes(*wb);
      });
      if (!off.empty())
        ui::msgBox(results::AnalysisDeviationNotice(off), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
    }
    saved = saveLast();
  } else if (kindIs(DataKind::Laser)) {
    // The companion summary was opened from its template as a new workbook:
    // it is closed without saving, so no shipped file is ever written over.
    if (r.ProDataType != ProDataType::LaserElementContent && !r.CompanionWorkbookName.empty() && r.ExcelApp != nullptr)
      if (sheet::Workbook* companion = r.ExcelApp->workbook(r.CompanionWorkbookName))
        r.ExcelApp->closeWorkbook(*companion);
    // QC and secondary reference materials far from their reference values: named in
    // the "Report" that is saved, and in a notice.
    if (wb != nullptr) {
      // Analyses without an internal-standard signal (marked where the strategy
      // was put in force, or found now), and contents beyond the whole sample.
      std::vector<std::string> withoutSignal;
      std::vector<results::ContentBeyondTheWhole> beyond;
      std::vector<results::AnalysisDeviation> off;
      // The counting uncertainties both reference checks judge by, read once for the two.
      results::CountingNoises noises;
      // Contents without a basis, as the calibration window leaves them: empty, and said why.
      const std::string withoutBasis = results::ContentsWithoutBasisNote();
      if (!withoutBasis.empty()) frame::addRunNote(withoutBasis);
      // Contents normalised to the total without some of the sample's majors: noted with what it means.
      const std::string caveat = results::ContentsCaveatNote();
      if (!caveat.empty()) frame::addRunNote(caveat);
      ui::ignoreFailure([&] {
        // The drift notes that still hold with the analyst's choices, told once.
        calibration::SettleDriftNotes();
        withoutSignal = results::MarkAnalysesWithoutInternalStandardSignal(*wb);
        // Each analysis of a reference material far from its values, by itself.
        off = results::AnalysisDeviations(*wb, noises);
        results::MarkAnalysisDeviations(*wb, off);
        // The notes of the run as they stand now (the calibration window's choices add some).
        frame::writeRunNotes(*wb);
      });
      if (!withoutBasis.empty()) ui::msgBox(withoutBasis, ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
      if (!withoutSignal.empty())
        ui::msgBox(results::NoInternalStandardSignalNotice(withoutSignal), ui::MsgButtons::OK,
                   ui::MsgIcon::Exclamation, r.MsgTitle);
      if (!off.empty())
        ui::msgBox(results::AnalysisDeviationNotice(off), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
      std::vector<results::ReferenceDeviation> far;
      std::string qcNotice;
      ui::ignoreFailure([&] {
        far = results::ReferenceDeviations(*wb, noises);
        results::WriteReferenceDeviations(*wb, far);
        beyond = results::ContentsBeyondTheWhole(*wb);
        results::WriteContentsBeyondTheWhole(*wb, beyond);
        qcNotice = results::QCNotice(*wb, far);
      });
      if (!beyond.empty())
        ui::msgBox(results::ContentsBeyondTheWholeNotice(beyond), ui::MsgButtons::OK, ui::MsgIcon::Exclamation,
                   r.MsgTitle);
      if (!qcNotice.empty()) ui::msgBox(qcNotice, ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
      if (!far.empty())
        ui::msgBox(results::ReferenceDeviationNotice(far), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
    }
    saved = saveLast();
  }
  if (!saved) {
    view.screenUpdating = true;
    return false;
  }
  restoreSpreadsheetWindow();
  quitSession();
  ui::endProgram(0);
}

void ExportREEFigures() {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  sheet::Workbook& wb = activateCalculationWorkbook();
  sheet::Sheet* figures = wb.sheet("Figures");
  if (figures == nullptr) throw ui::StatementFailure("no sheet Figures");
  figures->setVisibility(sheet::Visibility::Visible);
  sheet::Workbook& out = r.ExcelApp->addWorkbook();
  try {
    sheet::Sheet& copy = out.addSheet("Figures");
    const sheet::CellRect used = figures->usedRange();
    if (used.rows() > 0) {
      const sheet::Range from = figures->cells(used.row1, used.col1, used.row2, used.col2);
      sheet::paste(sheet::copyCells(from), copy.cells(used.row1, used.col1, used.row2, used.col2));
    }
    copy.decor() = figures->decor();
    // The charts refer to "Report" of the calculation workbook, which the
    // export does not hold: they keep the values they show now.
    for (sheet::Chart& chart : copy.decor().charts) chart = charts::detachedChart(chart, wb);
    copy.insertRows(1, 2);
    copy.setValue(1, 1, sheet::Value("CI values from Taylor and McLennan (1985)"));
    copy.setValue(2, 1,
                  sheet::Value("Taylor, S.R. and McLennan, S.M., 1985. The continental crust: Its composition and "
                               "evolution. Blackwell Scientific, London, 328 pp."));
    const fs::path file = resultFile(r.SaveFolder, r.RunName + "_REE_Figures.xlsx");
    saveTo(out, file);
    ui::notify(ownMessage(r.Messages.reeSaved, file.string()), r.MsgTitle);
  } catch (const SaveFailure& f) {
    ui::msgBox(SaveFailedMessage(f), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
  }
  ForgetWorkbookFile(out);
  r.ExcelApp->closeWorkbook(out);
  figures->setVisibility(sheet::Visibility::VeryHidden);
  view.screenUpdating = true;
}

void ShowCalibrationModeNotice() {
  RunState& r = run();
  if (!kindIs(DataKind::Laser)) return;
  // A run without an element reference material calibrated no contents: nothing to normalise.
  if (results::HasNoElementReferenceMaterial()) return;
  const peltrix::CalibrationStrategy strategy = r.CalibrationStrategy;
  int answer = 0;
  if ((strategy != CalibrationStrategy::Simple && r.InternalStandard.empty()) ||
      !results::ContentsWithoutBasis().empty()) {
    answer = askForAContentBasis();
  } else {
    std::string text;
    if (strategy == CalibrationStrategy::AllComponents)
      text = "Element contents were calibrated against multiple reference materials without applying an internal standard!";
    else if (strategy == CalibrationStrategy::InternalStandard)
      text = "Element contents were calibrated against multiple reference materials and internal standard normalization!";
    else if (strategy == CalibrationStrategy::Simple)
      text = "Element contents were simply calibrated against multiple reference materials!";
    else
      return;
    // A note that asks nothing: the information icon over its one button.
    answer = ui::msgBox(text, ui::MsgButtons::OK, ui::MsgIcon::Information, r.MsgTitle);
  }
  r.ISCheckAnswer = answer;
}

IsotopeStandardCalibration& isotopeStandardCalibrationHook() {
  static IsotopeStandardCalibration hook;
  return hook;
}

void RecalibrateByIsotopeStandard(const std::string& standardName, const std::string& /*entry*/, int mode) {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  activateCalculationWorkbook();
  r.QCIsotope.name = standardName;
  if (isotopeStandardCalibrationHook()) isotopeStandardCalibrationHook()(2, mode);
  if (r.ExcelBook != nullptr && r.ExcelBook->sheet("SignalSelection") != nullptr) view.activeSheet = "SignalSelection";
  view.screenUpdating = true;
}

void RecalibrateByIsotopeStandard2(const std::string& standardName, const std::string& entry, int mode) {
  RecalibrateByIsotopeStandard(standardName, entry, mode);
}

std::string HelpInformationText() {
  // The user guide lies in the source tree the programs were built from
  // (build/bin/ two folders below it), beside the program folder, or where
  // the programs were built from when the program folder was copied away.
  const RunState& r = run();
  std::string guide = PELTRIX_BUILT_FROM;
  std::error_code ec;
  const fs::path program = r.AppFolder;
  std::vector<fs::path> places;
  if (!program.empty()) places = {program.parent_path().parent_path(), program.parent_path(), program};
  places.emplace_back(PELTRIX_BUILT_FROM);
  for (const fs::path& at : places)
    if (fs::is_regular_file(at / "README.md", ec) && fs::is_directory(at / "docs", ec)) {
      guide = at.string();
      break;
    }
  return ownMessage(r.Messages.help, shell::kProgramVersion, guide);
}

void ShowHelpInformation() { ui::msgBox(HelpInformationText(), ui::MsgButtons::OK, ui::MsgIcon::None, ui::app().title()); }

}  // namespace peltrix::app
