#include "app/reopen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "analysis/run_bridge.h"
#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibration/run_bridge.h"
#include "calibration/strategy_cells.h"
#include "common/run_state.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "import/analysis_rows.h"
#include "import/run_bridge.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::app {

namespace {

struct ReopenState {
  std::unique_ptr<sheet::Application> instance;
  const sheet::Workbook* book = nullptr;
  int zoom = 100;
};
// Kept for the life of the process: a program that ends with the reopened result still open
// leaves its memory to the system, as the run's instance does (frame::LeaveToProgramEnd),
// rather than freeing a workbook of a million cells on its way out.
ReopenState& state() {
  static ReopenState* s = new ReopenState;
  return *s;
}

std::unique_ptr<ui::Window>& windowSlot() {
  ui::app();  // constructed first, so the application outlives the window
  static std::unique_ptr<ui::Window> w;
  return w;
}

const ui::StartState reopeningAtStart(ui::Layer::Programs, [] {
  windowSlot().reset();
  ReleaseReopenedInstance();
  state() = ReopenState{};
});

template <class T>
T& C(std::string_view name) {
  return ChangeCalibratedData().get<T>(name);
}

std::string laserFolder() { return run().LaserOutputFolder.string(); }

void showFolder(const std::string& folder) {
  C<ui::DriveListBox>("Drive1").setDrive(folder);
  C<ui::DirListBox>("Dir1").setPath(folder);
}

// The laser results, at the window's load as on "LA-ICP-MS Analysis": every
// result the program saved, the numbered ones beside a first (_2, _3, ...) too.
void showLaserResults() {
  showFolder(laserFolder());
  C<ui::FileListBox>("File1").setPattern("*DataSummary*");
}

// ---------------------------------------------------------------- cell conversions

// The numeric conversion of a cell value; a text that is no number fails.
double numberOf(const Variant& v) {
  if (v.isText()) {
    const std::string t(v.text());
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    const char* rest = end;
    if (t.empty() || rest == t.c_str() || std::any_of(rest, t.c_str() + t.size(), [](char c) { return c != ' '; }))
      throw ui::StatementFailure("type mismatch: \"" + t + "\" is not a number");
    return d;
  }
  if (v.isError()) throw ui::StatementFailure("type mismatch: an error value is not a number");
  return variantNumber(v);
}

// A value of the result that the program never saved so: bad input, named by the
// caller with the file.
ui::InputFailure savedFault(const std::string& what) { return ui::InputFailure("", what); }

// A stored index or marker: the program saves these as whole numbers of 16
// bits, so a value beyond -32768..32767 is not one it saved.
int integerOf(const Variant& v) {
  const double d = std::nearbyint(numberOf(v));  // to the nearest, halves to even
  if (!(d >= std::numeric_limits<std::int16_t>::min() && d <= std::numeric_limits<std::int16_t>::max()))
    throw savedFault("overflow: " + variantText(v) + " is beyond an integer");
  return static_cast<int>(d);
}

// A stored count or row of the run (analyses, channels, the label row): a whole number, never negative.
int countOf(const Variant& v) {
  const double d = std::nearbyint(numberOf(v));
  if (d < 0) throw savedFault("a negative count: " + variantText(v));
  if (!(d <= std::numeric_limits<int>::max())) throw savedFault("overflow: " + variantText(v) + " is beyond a count");
  return static_cast<int>(d);
}

// A saved row or count of a standards table: empty stays empty.
std::optional<int> savedRow(const Variant& v) {
  if (variantIsBlank(v)) return std::nullopt;
  return countOf(v);
}

std::size_t indexOf(const Variant& v) {
  const double d = numberOf(v);
  if (d < 0) throw savedFault("a negative count: " + variantText(v));
  return static_cast<std::size_t>(std::nearbyint(d));
}

class Reader {
 public:
  explicit Reader(sheet::Workbook& wb) : wb_(wb) {}
  sheet::Sheet& sheet(const char* name) {
    sheet::Sheet* s = wb_.sheet(name);
    if (s == nullptr) throw ui::StatementFailure(std::string("the workbook has no sheet \"") + name + "\"");
    return *s;
  }
  // A fixed cell through the cell map: its value, or for a name the text it shows.
  Variant cell(frame::CellId id) { return frame::readCell(wb_, id); }
  // A fixed cell that holds one of the texts of a kind; any other text is bad input.
  template <class Kind>
  Kind kind(frame::CellId id) {
    return kindFrom<Kind>(cell(id), "cell " + frame::a1(id) + " of \"Information\"");
  }
  // A cell of the tables of "Information" (analysis rows, chart indices, standards).
  Variant info(int row, int col) { return sheet("Information").value(row, col); }

 private:
  sheet::Workbook& wb_;
};

// Steps 8 to 15 of the reopening: the run state from "Information", the
// isotope-ratio parameters, the block anchors.
void restoreRunState(Reader& rd, const fs::path& folder) {
  using frame::CellId;
  RunState& r = run();
  r.DataKind = rd.kind<DataKind>(CellId::DataKind);
  r.ProDataType = rd.kind<ProDataType>(CellId::ProDataType);
  r.RunName = variantText(rd.cell(CellId::RunName));
  r.OxideCorrOn = integerOf(rd.cell(CellId::OxideCorrOn));
  r.SaveFolder = variantText(rd.cell(CellId::RawDataFolder));
  r.SampleOwner = variantText(rd.cell(CellId::SampleOwner));
  r.AnalyzerName = variantText(rd.cell(CellId::AnalyzerName));
  r.InstrumentMake = InstrumentMake::fromCell(rd.cell(CellId::InstrumentMake));
  r.ReopenedWorkbookFolder = folder;
  r.FilePrefix = variantText(rd.cell(CellId::FilePrefix));

  frame::IstopeRatioParameterInit();

  r.IsotopeNum = countOf(rd.cell(CellId::IsotopeNum));
  r.DataColNum = r.IsotopeNum + r.RatioNum;
  r.BlankNum = integerOf(rd.cell(CellId::BlankNum));
  r.SampleType = SampleType::fromCell(rd.cell(CellId::SampleType));
  r.StdAnalysisNum = integerOf(rd.cell(CellId::StdAnalysisNum));
  r.StdNum = integerOf(rd.cell(CellId::StdNum));
  r.EleStdNum = integerOf(rd.cell(CellId::EleStdNum));
  r.EleStdAnalysisNum = integerOf(rd.cell(CellId::EleStdAnalysisNum));
  r.IsoStdNum = integerOf(rd.cell(CellId::IsoStdNum));
  r.IsoStdAnalysesCounted = !rd.cell(CellId::IsoStdAnalysisNum).isEmpty();
  r.IsoStdAnalysisNum = integerOf(rd.cell(CellId::IsoStdAnalysisNum));
  // The element of the system, or "SPData" for a single-pulse run (read below).
  const bool singlePulse = rd.cell(CellId::IsotopeSystem) == Variant("SPData");
  r.IsotopeSystem = singlePulse ? IsotopeSystem::None : rd.kind<IsotopeSystem>(CellId::IsotopeSystem);
  r.QCAnalysisNum = integerOf(rd.cell(CellId::QCAnalysisNum));
  r.AnalysisNum = countOf(rd.cell(CellId::AnalysisNum));
  const Variant reported = rd.cell(CellId::ReportedSampleNum);
  r.ReportedSampleNum = variantIsBlank(reported) ? std::nullopt : std::optional<int>(integerOf(reported));
  r.QCIsotope.name = variantText(rd.cell(CellId::QCIsotopeName));
  r.QCIsotope.count = integerOf(rd.cell(CellId::QCIsotopeCount));
  r.QCElement.count = integerOf(rd.cell(CellId::QCElementCount));
  r.QCElement.name = variantText(rd.cell(CellId::QCElementName));
  r.HeaderRow = countOf(rd.cell(CellId::HeaderRow));
  const Variant rows = rd.cell(CellId::DataRowCount);
  r.DataRowCount = variantIsBlank(rows) ? std::nullopt : std::optional<int>(countOf(rows));
  r.TotalTime = numberUnlessEmpty(rd.cell(CellId::TotalTime));
  r.ActiveStdNum = integerOf(rd.cell(CellId::ActiveStdNum));
  r.ActiveEleCol = integerOf(rd.cell(CellId::ActiveEleCol));
  r.ActiveSampNum = integerOf(rd.cell(CellId::ActiveSampNum));
  // The first host-subtraction element of inclusion runs (its position).
  r.HostElement1 = static_cast<int>(variantNumber(rd.cell(CellId::HostRatioNumeratorIndex)));
  // CalibrationStrategy, InternalStandard and InternalStdIndex.
  calibration::loadCalibrationStrategy();
  r.FixedIntegrationTime = numberUnlessEmpty(rd.cell(CellId::FixedIntegrationTime));
  r.ReadingRate = static_cast<Single>(numberOf(rd.cell(CellId::ReadingRate)));
  if (singlePulse) r.SinglePulseMode = true;

  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.fullScreen = true;
  view.formulaBar = false;
  view.statusBar = false;

  // The window height recorded when the workbook was created sets the zoom.
  const Variant recorded = rd.cell(frame::CellId::WindowHeight);
  const double present = view.windowHeight;
  const double reference = variantIsBlank(recorded) ? present : numberOf(recorded);
  if (reference == 0) throw ui::StatementFailure("division by zero: the recorded window height (D13) is 0");
  state().zoom = static_cast<int>(std::floor(present * 100 / reference));

  import::ComputeCalibrationBlockRows();
  import::WriteAnalysisTable();
  r.Captions[Caption::NIS] =
      r.Captions[r.CalibrationStrategy == CalibrationStrategy::AllComponents ? Caption::NormalizingEle
                                                                             : Caption::InternalStdEle];
  if (r.ExcelApp != nullptr) r.ExcelApp->setCalculation(sheet::CalcMode::Automatic);
}

// Step 16: the tables.
void restoreTables(Reader& rd) {
  RunState& r = run();
  for (std::size_t k = 1; k <= 6; ++k) r.ChartObjectIndex(k) = integerOf(rd.info(90, 3 + static_cast<int>(k)));

  const auto analyses = static_cast<std::size_t>(r.AnalysisNum);
  if (analyses > 500) throw savedFault("more than 500 analyses");
  for (std::size_t i = 1; i <= analyses; ++i) {
    const int row = 100 + static_cast<int>(i);
    if (variantIsBlank(rd.info(row, frame::analysis_columns::kSheetName))) {
      // The analysis rows of "Calculation" hold the ordinal in A, the analysis
      // name in B and the sample name in C.
      sheet::Sheet& calc = rd.sheet("Calculation");
      r.AnalysisTable(i).name = variantText(calc.value(3 + static_cast<int>(i), 2));
      r.AnalysisTable(i).sample = variantText(calc.value(3 + static_cast<int>(i), 3));
    } else {
      r.AnalysisTable(i).name = variantText(rd.info(row, frame::analysis_columns::kSheetName));
      r.AnalysisTable(i).sample = variantText(rd.info(row, frame::analysis_columns::kSampleName));
    }
  }

  const auto columns = static_cast<std::size_t>(r.DataColNum);
  if (columns > 200) throw savedFault("more than 200 channels");
  sheet::Sheet& calc = rd.sheet("Calculation");
  // The channels named as the run named them (kept in "Information"); a result
  // saved without their names, and the ratio columns, by element and mass.
  sheet::Sheet& info = rd.sheet("Information");
  for (std::size_t i = 1; i <= columns; ++i) {
    const int col = 4 + static_cast<int>(i);
    IsotopeEntry& e = r.IsotopeTable(i);
    e.symbol = variantText(calc.value(frame::calculation_rows::kSymbolRow, col));
    e.mass = variantText(calc.value(frame::calculation_rows::kChannelRow, col));
    namespace names = frame::channel_names;
    const int k = static_cast<int>(i);
    const std::string kept =
        k <= r.IsotopeNum ? variantText(info.value(names::kRow, names::kFirstColumn + k - 1)) : std::string();
    e.label = kept.empty() ? e.symbol + e.mass : kept;
  }

  const std::size_t standards = indexOf(r.IsoStdNum);
  // The table sized from the saved counts of analyses per material.
  if (standards > analyses) throw savedFault("more isotope standards than analyses");
  std::vector<std::size_t> counts(standards + 1, 0);
  std::size_t most = 1;
  for (std::size_t s = 1, o = 0; s <= standards; ++s) {
    counts[s] = indexOf(rd.info(905, 5 + static_cast<int>(o)));
    if (o + counts[s] > analyses) throw savedFault("more isotope-standard analyses than analyses");
    most = std::max(most, counts[s]);
    o += counts[s];
  }
  r.IsoStdTable.resize(std::max<std::size_t>(standards, 1), most);
  int offset = 0;
  for (std::size_t s = 1; s <= standards; ++s) {
    const std::size_t n = counts[s];
    for (std::size_t j = 1; j <= n; ++j) {
      const int col = 4 + static_cast<int>(j) + offset;
      IsoStdEntry& e = r.IsoStdTable(s, j);
      e.name = variantText(rd.info(901, col));
      e.analysis = savedRow(rd.info(902, col));
      e.label = rd.info(903, col);
      e.calcRow = savedRow(rd.info(904, col));
      e.count = savedRow(rd.info(905, col));
      e.used = !variantIsBlank(rd.info(907, col)) && numberOf(rd.info(907, col)) != 0;
      e.firstBlockRow = savedRow(rd.info(908, col));
    }
    offset += static_cast<int>(n);
  }
}

// Step 17: the result window of the run.
void showResultWindow(Reader& rd, const Variant& timeDriftMarker) {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  if (timeDriftMarker == Variant("TDCorr")) {
    // A drift-only result has a "LastReport" once a report was made from it.
    if (sheet::Sheet* last = r.ExcelBook->sheet("LastReport")) {
      last->setVisibility(sheet::Visibility::Visible);
      view.activeSheet = last->name();
    }
    ShowResultWindow("CaliFigure");
    return;
  }
  if (r.DataKind == DataKind::Solution) {
    if (sheet::Sheet* chart = r.ExcelBook->sheet("CaliFigure")) chart->setVisibility(sheet::Visibility::Visible);
    ShowResultWindow("CaliFigure");
    return;
  }
  // A result whose analysis sheets were deleted keeps the recorded time.
  if (r.TotalTime.value_or(0) == 0 && r.ExcelBook->sheet(r.AnalysisTable(1).name) != nullptr) {
    sheet::Sheet& first = rd.sheet(r.AnalysisTable(1).name.c_str());
    double largest = 0;
    bool any = false;
    const int r1 = r.FirstDataRow, r2 = r.LastDataRow;
    for (int row = r1; row <= r2; ++row) {
      const Variant v = first.value(row, frame::analysis_sheet_columns::kTime);
      if (!v.isNumber()) continue;
      largest = any ? std::max(largest, v.number()) : v.number();
      any = true;
    }
    r.TotalTime = largest;
  }
  rd.sheet("SignalSelection").setVisibility(sheet::Visibility::Visible);
  ShowResultWindow("ChooseIntegral");
}

void endReopening() {
  ForgetWorkbookFiles();
  ReleaseReopenedInstance();
}

// What keeps a workbook from being reopened as a result, or "": a result says
// in "Information" which kind it is and holds the sheets its run made.
std::string missingResultParts(sheet::Workbook& wb) {
  const std::string damaged = ": it is not a result of Peltrix, or it was damaged";
  if (wb.sheet("Information") == nullptr) return "it has no sheet \"Information\"" + damaged;
  const sheet::Value saved = frame::readCell(wb, frame::CellId::DataKind);
  const std::optional<DataKind> kind = saved.isText() ? kindNamed<DataKind>(saved.text()) : std::nullopt;
  const bool laser = kind == DataKind::Laser;
  if (!laser && kind != DataKind::Solution)
    return "its sheet \"Information\" does not say which kind of result it is (cell " + frame::a1(frame::CellId::DataKind) +
           " holds \"" + variantText(saved) + "\" where a result holds \"" + std::string(kindText(DataKind::Laser)) +
           "\" or \"" + std::string(kindText(DataKind::Solution)) + "\")" + damaged;
  std::vector<const char*> sheets = {"Information", "Calculation", "R.V.", "Calibration", "Figures", "Report"};
  if (laser) sheets.insert(sheets.end(), {"ForFigure", "SignalSelection", "ElementSummary"});
  std::string missing, all;
  int count = 0;
  for (const char* name : sheets) {
    all += std::string(all.empty() ? "" : ", ") + "\"" + name + "\"";
    if (wb.sheet(name) != nullptr) continue;
    missing += std::string(missing.empty() ? "" : ", ") + "\"" + name + "\"";
    ++count;
  }
  if (count == 0) return {};
  return std::string("it has no sheet") + (count > 1 ? "s " : " ") + missing + " (a " + (laser ? "laser" : "solution") +
         " result holds the sheets " + all + ")" + damaged;
}

// ---------------------------------------------------------------- the window

void design(ui::Window& w) {
  using namespace ui;
  w.setCaption("Select the calibrated data file");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 10155, 6435});
  w.setStartPosition(StartPosition::CenterScreen);
  w.setFont({"Times New Roman", 9});
  w.add<DriveListBox>("Drive1", nullptr, {240, 240, 4575, 315});
  w.add<DirListBox>("Dir1", nullptr, {240, 660, 4575, 4500});
  w.add<FileListBox>("File1", nullptr, {5040, 240, 4815, 4920});
  w.add<CommandButton>("GotoLastFolder", nullptr, {240, 5400, 2055, 495}).setCaption("The last folder");
  auto& laser = w.add<OptionButton>("LAICPMSAnalysis", nullptr, {2520, 5280, 2535, 300});
  laser.setCaption("LA-ICP-MS Analysis");
  laser.setValue(true);  // design time: raises nothing
  w.add<OptionButton>("SolutionAnalysis", nullptr, {2520, 5640, 2535, 300}).setCaption("Solution-ICP-MS Analysis");
  w.add<CommandButton>("Command1", nullptr, {7800, 5400, 2055, 495}).setCaption("Next");

  w.get<DriveListBox>("Drive1").on(Event::Change, [] {
    C<DirListBox>("Dir1").setPath(C<DriveListBox>("Drive1").drive());
  });
  w.get<DirListBox>("Dir1").on(Event::Change, [] {
    const std::string path = C<DirListBox>("Dir1").path();
    C<FileListBox>("File1").setPath(path);
    if (path != laserFolder()) ui::saveSetting(shell::kSettingsApp, shell::kSettingsSection, "openChangefilepath", path);
  });
  w.get<CommandButton>("GotoLastFolder").on(Event::Click, [] {
    const std::string last = ui::getSetting(shell::kSettingsApp, shell::kSettingsSection, "openChangefilepath");
    // A folder that is gone (or none remembered) leaves the lists where they stand.
    std::error_code ec;
    if (fs::path(last).is_absolute()) C<DriveListBox>("Drive1").setDrive(last);
    if (!last.empty() && fs::is_directory(last, ec)) C<DirListBox>("Dir1").setPath(last);
  });
  laser.on(Event::Click, [] { showLaserResults(); });
  w.get<OptionButton>("SolutionAnalysis").on(Event::Click, [] {
    showFolder(run().SolutionOutputFolder.string());
    C<FileListBox>("File1").setPattern("*CalibratedData*");
  });
  w.get<CommandButton>("Command1").on(Event::Click, [] {
    const std::string name = C<FileListBox>("File1").fileName();
    if (name.empty()) ui::failProgram("Reopen a calculated result", "no file is selected");
    const fs::path folder = C<DirListBox>("Dir1").path();
    ReopenResultWorkbook(folder / name);
  });
}

void load(ui::Window& w) {
  if (!shell::EnglishInterface()) shell::ApplyChineseCaptions(w);
  ui::handleFailure(
      [&] { showLaserResults(); },
      [&](const std::exception&) {
        ui::msgBox(
            "The folder for saving the calculated data was not existed! Please correct the setting in the file of "
            "<\\Peltrix\\PersonalizedSetting\\Setting.txt>!",
            ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
        ui::endProgram(1);
      });
}

}  // namespace

void InstallReopenWindow() {
  windowSlot().reset();
  windowSlot() = std::make_unique<ui::Window>("ChangeCalibratedData");
  ui::Window& w = *windowSlot();
  w.setDesign(design);
  w.onLoad([&w] { load(w); });
  w.onUnload([](bool&) {});
}

ui::Window& ChangeCalibratedData() {
  if (!windowSlot()) throw ui::StatementFailure("the reopening window is not installed");
  return *windowSlot();
}

bool IsReopenedWorkbook(const sheet::Workbook& wb) { return state().book == &wb; }

void ReleaseReopenedInstance(bool programEnds) {
  RunState& r = run();
  if (state().instance && r.ExcelApp == state().instance.get()) {
    r.ExcelApp = nullptr;
    r.ExcelBook = nullptr;
  }
  state().book = nullptr;
  if (programEnds) frame::LeaveToProgramEnd(std::move(state().instance));
  state().instance.reset();
}

int ReopenedZoom() { return state().zoom; }

void ReopenResultWorkbook(const fs::path& file) {
  RunState& r = run();
  r.ReopenFlag = true;
  if (ui::Window* w = ui::app().findWindow("ChangeCalibratedData"); w != nullptr && w->loaded()) w->hide();

  Variant timeDriftMarker;
  std::unique_ptr<Reader> reader;
  ui::handleFailure(
      [&] {
        // The new instance first: its screen updating can only be switched off once it exists.
        endReopening();
        frame::FreeLeftInstances();
        state().instance = std::make_unique<sheet::Application>();
        r.ExcelApp = state().instance.get();
        frame::SpreadsheetView& view = frame::spreadsheetView();
        view = frame::SpreadsheetView{};
        view.screenUpdating = false;

        sheet::Workbook& wb = sheet::openWorkbook(*r.ExcelApp, file.string());
        r.ExcelBook = &wb;
        state().book = &wb;
        RememberWorkbookFile(wb, file);

        frame::quietView(view);
        view.activeWindowState = -4137;
        for (int i = 0; i < wb.sheetCount(); ++i)
          if (wb.sheetAt(i).visibility() == sheet::Visibility::Visible) {
            view.activeSheet = wb.sheetAt(i).name();
            break;
          }

        // A workbook that is no result (or lost a sheet of one) is never taken
        // for one and saved back: it is named with what it lacks and left alone.
        if (const std::string missing = missingResultParts(wb); !missing.empty()) {
          endReopening();
          ui::app().frontEnd().reportFailure(file.string() + " cannot be reopened: " + missing +
                                             ". The file was left as it is.");
          ui::endProgram(1);
        }

        // Formulas the engine can no longer read (edited elsewhere into text that
        // does not parse) would be saved back as they stand, their cells showing
        // errors: the result is named with the first of them and left alone. One
        // that reads but names a function or name the engine does not calculate
        // keeps its text and the value the file holds, and is saved back as it was.
        std::vector<sheet::UnreadableFormula> unreadable = wb.unreadableFormulas();
        std::erase_if(unreadable, [](const sheet::UnreadableFormula& f) { return f.readable; });
        if (!unreadable.empty()) {
          const sheet::UnreadableFormula& f = unreadable.front();
          endReopening();
          ui::app().frontEnd().reportFailure(
              file.string() + " cannot be reopened: " + std::to_string(unreadable.size()) +
              (unreadable.size() == 1 ? " formula" : " formulas") + " can no longer be read (" + f.sheet + "!" +
              f.address + ": \"" + f.formula + "\", " + f.problem + "). The file was left as it is.");
          ui::endProgram(1);
        }

        r.WorkbookName = wb.name();
        reader = std::make_unique<Reader>(wb);
        timeDriftMarker = reader->cell(frame::CellId::TimeDriftMarker);
        restoreRunState(*reader, file.parent_path());
      },
      [&](const std::exception& e) {
        endReopening();
        ui::failProgram("Reopen " + file.filename().string(), e.what());
      });

  ui::handleFailure(
      [&] {
        restoreTables(*reader);
        // The reading rows as the run had them, from its first analysis sheet.
        analysis::RestoreReadingRows();
        showResultWindow(*reader, timeDriftMarker);
      },
      [&](const std::exception&) {
        ui::msgBox("No calculated data was found to be changed!", ui::MsgButtons::OK, ui::MsgIcon::Exclamation,
                   r.MsgTitle);
        endReopening();
        ui::endProgram(1);
      });
  frame::spreadsheetView().screenUpdating = true;
}

}  // namespace peltrix::app
