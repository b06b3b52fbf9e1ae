// The report window OutputReport.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/counted_list_file.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/text_file.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "reports/run_bridge.h"
#include "reports/report_settings.h"
#include "reportwindow/report_windows.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::reportwindow {

using frame::CellId;
using ui::eachIgnoringFailure;
using namespace peltrix::ui;

namespace {

// Light yellow marks the save-path and batch boxes, and light orange marks the file-name box.
constexpr Color kLightYellow = Color::rgb(255, 255, 192);
constexpr Color kLightOrange = Color::rgb(255, 224, 192);
// The window's own font; the front end falls back to an installed serif font.
const ui::Font kWindowFont{"Clarendon Blk BT", 9};
const ui::Font kTextFont{"Times New Roman", 9};
// "宋体" 9, in its standard name, with the Chinese character set.
const ui::Font kChineseFont{"SimSun", 9, false, false, false, 134};

std::unique_ptr<Window>& outputSlot() {
  // Function-local statics are destroyed in reverse order of construction, so building the
  // application before w means w is destroyed first.
  app();  // the application is constructed first and outlives the window
  static std::unique_ptr<Window> w;
  return w;
}

// The start state of Layer::Windows empties the slot; OutputReport builds the window again the
// next time it is asked for.
const StartState outputReportAtStart(Layer::Windows, [] { outputSlot().reset(); });

template <class T>
T& C(std::string_view name) {
  // Going through OutputReport means a control asked for when the slot is empty is looked up in a
  // freshly installed window.
  return OutputReport().get<T>(name);
}

sheet::Workbook& calculationBook() {
  RunState& r = run();
  // The workbook that the Excel application holds under WorkbookName is preferred; ExcelBook is
  // used only when there is no such workbook or no application.
  if (r.ExcelApp != nullptr && !r.WorkbookName.empty())
    if (sheet::Workbook* wb = r.ExcelApp->workbook(r.WorkbookName)) return *wb;
  if (r.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *r.ExcelBook;
}

// The text a cell of "Information" shows.
std::string shownCell(CellId id) {
  // The cell map gives the sheet, row and column of the id. The result is the cell's displayed
  // text, or empty when that sheet is missing from the workbook.
  const frame::FrameCell& c = frame::frameCell(id);
  sheet::Sheet* info = calculationBook().sheet(c.sheet);
  if (info == nullptr) return {};
  return info->text(c.row, c.col);
}

// A text typed by the analyst into its cell: always a text, never a formula.
void writeText(CellId id, const std::string& text) {
  sheet::Workbook& wb = calculationBook();
  // An empty text clears the cell instead of writing an empty string, so a cleared box leaves no
  // value behind.
  if (text.empty()) frame::clearCell(wb, id);
  else frame::writeCell(wb, id, Variant(text));
}

bool solutionRun() { return run().DataKind == DataKind::Solution; }

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  // The format gives ten characters such as 2024-01-31, which with the terminating NUL fit easily
  // in 16 bytes.
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

// ---------------------------------------------------------------- handlers

// A proposed report name: the stem and "_" (nothing for no stem), "Report",
// then "_" and the owner (nothing for no owner or the main setting window's
// placeholder "Optional").
std::string proposedReportName(const std::string& stem, const std::string& owner) {
  // For example, ("S2601", "Demo") gives "S2601_Report_Demo", ("", "Demo") gives "Report_Demo",
  // and ("S2601", "Optional") gives "S2601_Report".
  return (stem.empty() ? std::string() : stem + "_") + "Report" +
         (owner.empty() || owner == "Optional" ? std::string() : "_" + owner);
}

void ownerChange() {
  RunState& r = run();
  const std::string owner = C<TextBox>("SYRen").text();
  writeText(CellId::SampleOwner, owner);
  // The contact goes to its cell together with the owner; batchClick sets r.OwnerContact before it
  // changes the owner box's text.
  writeText(CellId::OwnerContact, r.OwnerContact);
  r.SampleOwner = owner;
  const std::string prefix = shownCell(CellId::FilePrefix);
  // The name is proposed again on every change of the owner, so any hand-edited file name is
  // replaced.
  const std::string name = proposedReportName(prefix, owner);
  C<TextBox>("FileName").setText(name);
  r.ReportFileName = name;
}

void analyzerChange() {
  const std::string analyst = C<TextBox>("Analyzer").text();
  writeText(CellId::AnalyzerName, analyst);
  run().AnalyzerName = analyst;
}

void givenTimeChange() {
  const std::string date = C<TextBox>("GivenTime").text();
  writeText(CellId::SampleGivenTime, date);
  run().SampleGivenTime = date;
}

void sampleTypeClick() {
  const std::string type = C<ComboBox>("SampleType").text();
  run().SampleType = SampleType(type);
  writeText(CellId::SampleType, type);
}

void preparedClick() {
  const bool ticked = C<CheckBox>("ICPctname").checked();
  // Preparation by the owner is kept as the marker text "BySampOwner" or an empty cell, and
  // showRunInformation compares the cell with that marker.
  writeText(CellId::PreparedByOwner, ticked ? "BySampOwner" : "");
  run().PreparedByOwner = ticked;
}

void dirChange() {
  const std::string path = C<DirListBox>("Dir1").path();
  // The save path box and SaveFolder follow the directory list; nextClick later reads the box.
  C<TextBox>("SavePosition").setText(path);
  run().SaveFolder = path;
}

void batchClick() {
  RunState& r = run();
  auto& batch = C<ComboBox>("AnalysisBatch");
  // With no item chosen the index is negative and nothing changes.
  if (batch.listIndex() < 0) return;
  // Item i of the list holds record i + 1, as LoadAnalysisBatch adds them; for example, the third
  // item (index 2) reads record 3.
  const std::size_t record = static_cast<std::size_t>(batch.listIndex()) + 1;
  if (record > 50) return;
  const std::string number = r.AnalysisRecord(record).batchNo;
  const std::string owner = r.AnalysisRecord(record).owner;
  const std::string samples = r.AnalysisRecord(record).samples;
  const std::string contact = r.AnalysisRecord(record).contact;
  auto& ownerBox = C<TextBox>("SYRen");
  // With a real owner already in the box and AddSYRen ticked, the new owner and samples are
  // appended after "&". The contact changes only in the other branch, so appended owners keep the
  // first owner's contact.
  if (!ownerBox.text().empty() && ownerBox.text() != "Optional" && C<CheckBox>("AddSYRen").checked()) {
    ownerBox.setText(ownerBox.text() + "&" + owner + samples);
  } else {
    r.OwnerContact = "Tel: " + contact;
    ownerBox.setText(owner + samples);
  }
  // Only the first six characters of the run's prefix and of the batch number are compared; a
  // mismatch gives a warning, and the selection stays.
  if (firstChars(r.FilePrefix, 6) != firstChars(number, 6))
    msgBox("The selected analysis batch number may be wrong. Be careful!", MsgButtons::OK, MsgIcon::None, r.MsgTitle);
}

void nextClick() {
  RunState& r = run();
  Window& w = OutputReport();
  // The window is hidden before the checks and shown again only when the name is refused or the
  // overwrite is declined.
  w.hide();
  const std::string name = C<TextBox>("FileName").text();
  // The report's file stays in its folder: a name that would leave it is refused.
  if (const std::string fault = fileNameFault(name); !fault.empty()) {
    // fileNameFault returns an empty text for an acceptable name, and otherwise a phrase that
    // completes this message.
    msgBox("The file name \"" + name + "\" cannot name the report: it " + fault + ". Please correct the file name.",
           MsgButtons::OK, MsgIcon::Exclamation, r.MsgTitle);
    w.show();
    return;
  }
  r.ReportFileName = name;
  const std::string folder = C<TextBox>("SavePosition").text();
  // The question is asked only when both the folder and the name equal those recorded for the last
  // report.
  if (folder == shownCell(CellId::LastReportFolder) && name == shownCell(CellId::LastReportFile)) {
    if (msgBox("Do you want to overwrite the previous report?", MsgButtons::YesNo, MsgIcon::None, r.MsgTitle) !=
        MsgYes) {
      w.show();
      return;
    }
  }
  // The folder and name are recorded as the last report's before the report is made; the overwrite
  // check above compares against these cells.
  writeText(CellId::LastReportFolder, folder);
  writeText(CellId::LastReportFile, name);
  Window& welcome = shell::WelcomeF();
  // The welcome window stays shown, with its MainFun menu disabled, while MakeLastReport runs.
  welcome.show();
  welcome.menu("MainFun").setEnabled(false);
  reports::MakeLastReport();
  welcome.hide();
}

// ---------------------------------------------------------------- load

// The sample types, the owner, the analyst, the dates and the report's name
// from the run's workbook; the sample-type box shows the run's own (C10), not
// its design text.
void showRunInformation(Window& w, RunState& r) {
  auto& type = w.get<ComboBox>("SampleType");
  // At most 50 sample types are read from the common parameter file.
  for (const std::string& item : readCountedList(commonParameterFile("SampleType.txt"), 50).items) type.addItem(item);
  // The run's own type replaces the box's text only when it is not empty and the box accepts it.
  if (const std::string own = shownCell(CellId::SampleType); !own.empty() && type.takesText(own)) type.setText(own);
  r.SampleType = SampleType(type.text());
  // The stored contact is loaded here, so ownerChange writes it back unchanged unless a batch is
  // chosen.
  r.OwnerContact = shownCell(CellId::OwnerContact);
  w.get<TextBox>("SYRen").setText(shownCell(CellId::SampleOwner));
  auto& analyst = w.get<TextBox>("Analyzer");
  analyst.setText(shownCell(CellId::AnalyzerName));
  // With no analyst stored, the first entry of AnalyzerList is shown.
  if (analyst.text().empty()) analyst.setText(r.AnalyzerList(1));
  const std::string given = shownCell(CellId::SampleGivenTime);
  // With no date stored, today's date is shown.
  w.get<TextBox>("GivenTime").setText(given.empty() ? todayText() : given);
  auto& prepared = w.get<CheckBox>("ICPctname");
  prepared.setChecked(shownCell(CellId::PreparedByOwner) == "BySampOwner");
  r.PreparedByOwner = prepared.checked();
  auto& file = w.get<TextBox>("FileName");
  // A name is proposed only while the file name box is empty, so a window shown again keeps the
  // name it already holds.
  if (sheet::Sheet* info = r.ExcelBook->sheet("Information"); info != nullptr && file.text().empty()) {
    // The owner's name joins the run's name; the window's placeholder
    // "Optional" (no owner given) does not. A solution run has no run name:
    // its batch prefix stands first, as in its result's name
    // (S2601_CalibratedData, S2601_Report), never "_Report" alone.
    std::string name = frame::readText(*info, CellId::RunName);
    if (name.empty()) name = frame::readText(*info, CellId::FilePrefix);
    file.setText(proposedReportName(name, frame::readText(*info, CellId::SampleOwner)));
    r.ReportFileName = file.text();
  }
}

// The starting folder: the last report's folder, else the result folder of the
// run (the first of them that is there).
void showStartingFolder(Window& w, RunState& r) {
  // Candidates in order: the last report's folder and the raw data folder (both only when a last
  // report file is recorded), then the result folder for the run's kind. The first existing folder
  // is used.
  if (r.ExcelBook == nullptr) return;  // no run to take the folders from
  auto& dir = w.get<DirListBox>("Dir1");
  std::vector<std::string> folders;
  if (!shownCell(CellId::LastReportFile).empty()) {
    folders.push_back(shownCell(CellId::LastReportFolder));
    folders.push_back(shownCell(CellId::RawDataFolder));
  }
  folders.push_back((solutionRun() ? r.SolutionOutputFolder : r.LaserOutputFolder).string());
  for (const std::string& f : folders) {
    std::error_code ec;
    if (f.empty() || !fs::is_directory(f, ec)) continue;
    // The loop stops at a relative folder, so later candidates are not tried either.
    if (!fs::path(f).is_absolute()) break;  // a folder named relative to nothing is not followed
    w.get<DriveListBox>("Drive1").setDrive(f);
    dir.setPath(f);
    // dirChange runs only when the save path box differs from the list's path.
    if (C<TextBox>("SavePosition").text() != dir.path()) dirChange();
    break;
  }
}

void formLoad(Window& w) {
  RunState& r = run();
  // Any interface language other than "English" gets the Chinese captions.
  if (r.UILanguage != "English") shell::ChineseOutputReport(w);
  // The boxes show what the run's workbook holds (nothing without one).
  if (r.ExcelBook != nullptr) showRunInformation(w, r);
  showStartingFolder(w, r);
  // The batch register applies only to solution runs.
  if (solutionRun()) LoadAnalysisBatch();
}

}  // namespace

// ---------------------------------------------------------------- the register

void LoadAnalysisBatch() {
  // The two steps run in order: the first finds the register's name and the second reads its
  // batches.
  RunState& r = run();
  Window& w = OutputReport();
  auto& batch = w.get<ComboBox>("AnalysisBatch");
  eachIgnoringFailure({
      [&] {
        const std::vector<std::string> lines = reports::ReadLaboratoryFile(programFolder(), "AnalyzedRecordFileName.txt");
        // The register's name is the first line of its file, and it is empty when the file has no
        // lines.
        r.AnalyzedRecordName = lines.empty() ? std::string() : lines[0];
      },
      [&] {
        if (r.AnalyzedRecordName.empty() || r.ExcelApp == nullptr) return;
        const fs::path folder = r.SolutionOutputFolder;
        // The .xls file is used when it exists; otherwise the .xlsx file is used.
        fs::path file = fileInFolder(folder, r.AnalyzedRecordName + ".xls");
        std::error_code ec;
        if (!fs::exists(file, ec)) file = fileInFolder(folder, r.AnalyzedRecordName + ".xlsx");
        sheet::Workbook& book = sheet::openWorkbook(*r.ExcelApp, file.string());
        // The guard closes the register workbook on every way out of the step, including the early
        // returns and exceptions.
        struct Closing {
          sheet::Application& app;
          sheet::Workbook& book;
          ~Closing() { app.closeWorkbook(book); }
        } closing{*r.ExcelApp, book};
        sheet::Sheet* sheet = nullptr;
        // The batches are read from the first visible sheet.
        for (int i = 0; i < book.sheetCount() && sheet == nullptr; ++i)
          if (book.sheetAt(i).visibility() == sheet::Visibility::Visible) sheet = &book.sheetAt(i);
        if (sheet == nullptr) return;
        const auto shown = [&](std::int32_t row, std::int32_t col) -> std::string {
          // Column 0, which columnOf returns for a header it does not find, reads as empty text.
          if (col <= 0) return {};
          return sheet->text(row, col);
        };
        // The four fields by their header texts, wherever they stand.
        const sheet::CellRect used = sheet->usedRange();
        // Each header is searched row by row through the used range, and the first cell whose text
        // contains it gives the column.
        const auto columnOf = [&](const std::string& header) -> std::int32_t {
          for (std::int32_t row = used.row1; used.rows() > 0 && row <= used.row2; ++row)
            for (std::int32_t col = used.col1; col <= used.col2; ++col)
              if (shown(row, col).find(header) != std::string::npos) return col;
          return 0;
        };
        const std::int32_t ownerCol = columnOf("送样人姓名"), batchCol = columnOf("分析批号"),
                           samplesCol = columnOf("样品编号"), contactCol = columnOf("联系方式");
        std::size_t n = 1;
        // Rows 2 to 60 are read, and only batch numbers starting with 'S' or 'N' are taken. At
        // most 49 are kept, records 1 to 49, so list item i matches record i + 1.
        for (std::int32_t row = 2; row <= 60; ++row) {
          const std::string number = shown(row, batchCol);
          if (number.empty() || (number[0] != 'S' && number[0] != 'N') || n >= 50) continue;
          const std::string owner = shown(row, ownerCol), samples = shown(row, samplesCol),
                            contact = shown(row, contactCol);
          batch.addItem(number + "_" + owner + "_" + samples + "_" + contact);
          r.AnalysisRecord(n).batchNo = number;
          r.AnalysisRecord(n).owner = owner;
          r.AnalysisRecord(n).samples = samples;
          r.AnalysisRecord(n).contact = contact;
          ++n;
        }
      },
  });
  // The batch caption, box and check box start hidden in the design and are made visible here.
  for (const char* name : {"AnalysisBatch", "AddSYRen", "AnalBatchCaption"})
    w.control(name).setVisible(true);
}

// ---------------------------------------------------------------- design

void DesignOutputReport(Window& w) {
  w.setCaption("Information for Report");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setGeometry({0, 0, 7800, 5160});
  w.setFont(kWindowFont);
  // Labels and text boxes share the text font; text boxes also start with the window background
  // colour.
  auto label = [&](const char* name, const char* caption, Rect g) -> Label& {
    Label& l = w.add<Label>(name, nullptr, g);
    l.setCaption(caption);
    l.setFont(kTextFont);
    return l;
  };
  auto textBox = [&](const char* name, Rect g) -> TextBox& {
    TextBox& t = w.add<TextBox>(name, nullptr, g);
    t.setFont(kTextFont);
    t.setBackColor(colors::WindowBackground);
    return t;
  };
  label("Label1", "Saving path", {120, 150, 1080, 255});
  // The chained calls override the default background for the save path and file name boxes.
  textBox("SavePosition", {1260, 90, 6300, 315}).setBackColor(kLightYellow);
  label("Label2", "File name", {120, 510, 1080, 255});
  textBox("FileName", {1260, 450, 6300, 315}).setBackColor(kLightOrange);
  w.add<DriveListBox>("Drive1", nullptr, {120, 900, 3300, 315});
  w.add<DirListBox>("Dir1", nullptr, {120, 1260, 3300, 2280});

  // The batch controls are created hidden; LoadAnalysisBatch shows them in solution runs.
  auto& caption = label("AnalBatchCaption", "Anal. batch", {3540, 930, 1080, 255});
  caption.setVisible(false);
  auto& batch = w.add<ComboBox>("AnalysisBatch", nullptr, {4680, 900, 2580, 315});
  batch.setText("Batch No.& Name");
  batch.setBackColor(kLightYellow);
  batch.setFont(kChineseFont);
  batch.setVisible(false);
  auto& add = w.add<CheckBox>("AddSYRen", nullptr, {7320, 930, 240, 255});
  add.setCaption("Check1");
  add.setToolTip("Add more name to the datafile name.");
  add.setFont(kChineseFont);
  add.setVisible(false);

  label("Label3", "Owner", {3540, 1350, 1080, 255});
  textBox("SYRen", {4680, 1290, 2880, 315});
  label("Label4", "Analyzer", {3540, 1740, 1080, 255});
  textBox("Analyzer", {4680, 1680, 2880, 315});
  label("Label5", "Date", {3540, 2130, 1080, 255});
  textBox("GivenTime", {4680, 2070, 2880, 315});
  label("Label6", "SampleType", {3540, 2520, 1080, 255});
  auto& type = w.add<ComboBox>("SampleType", nullptr, {4680, 2460, 2880, 315});
  type.setText("Combo1");
  type.setFont(kChineseFont);
  auto& prepared = w.add<CheckBox>("ICPctname", nullptr, {3540, 2910, 4020, 300});
  prepared.setCaption("Samples were prepared by the owner");
  prepared.setFont(kTextFont);

  auto& frame = w.add<Frame>("Frame1", nullptr, {120, 3660, 7440, 720});
  frame.setCaption("Setting of Report");
  const std::pair<const char*, const char*> switches[] = {
      {"FormatCover", "Format Report Cover"}, {"FormatData", "Format Report Data"},
      {"FormatNotice", "Format Charging Notice"}};
  // The three switches stand 2440 apart inside the frame, at left positions 120, 2560 and 5000.
  int left = 120;
  for (const auto& [name, text] : switches) {
    auto& box = w.add<CheckBox>(name, &frame, {left, 300, 2400, 300});
    box.setCaption(text);
    box.setFont(kTextFont);
    left += 2440;
  }
  auto& next = w.add<CommandButton>("Command1", nullptr, {6240, 4500, 1320, 420});
  next.setCaption("Next");
  next.setFont(kTextFont);

  // Handlers.
  w.get<TextBox>("SYRen").on(Event::Change, ownerChange);
  batch.on(Event::Click, batchClick);
  w.get<TextBox>("Analyzer").on(Event::Change, analyzerChange);
  w.get<TextBox>("GivenTime").on(Event::Change, givenTimeChange);
  type.on(Event::Click, sampleTypeClick);
  prepared.on(Event::Click, preparedClick);
  // Choosing a drive moves the directory list to that drive, and the list's own change then
  // reaches dirChange.
  w.get<DriveListBox>("Drive1").on(Event::Change, [] {
    C<DirListBox>("Dir1").setPath(C<DriveListBox>("Drive1").drive());
  });
  w.get<DirListBox>("Dir1").on(Event::Change, dirChange);
  w.get<CheckBox>("FormatCover").on(Event::Click, [] {
    // The three switches set only run-state flags and write nothing to the workbook.
    run().FormatReportCover = C<CheckBox>("FormatCover").checked();
  });
  w.get<CheckBox>("FormatData").on(Event::Click, [] {
    run().FormatReportData = C<CheckBox>("FormatData").checked();
  });
  w.get<CheckBox>("FormatNotice").on(Event::Click, [] {
    run().FormatChargingNotice = C<CheckBox>("FormatNotice").checked();
  });
  next.on(Event::Click, nextClick);
}

Window& OutputReport() {
  // An empty slot, such as after the start state resets it, is filled by installing all report
  // windows again.
  if (!outputSlot()) InstallReportWindows();
  return *outputSlot();
}

void ShowOutputReport() { OutputReport().show(Modality::Modeless); }

namespace detail {
void installOutputReport() {
  // The old window is released before its replacement is created.
  outputSlot().reset();
  outputSlot() = std::make_unique<Window>("OutputReport");
  Window& w = *outputSlot();
  w.setDesign(DesignOutputReport);
  // The load handler captures the window by reference, so it refers to the window that this slot
  // owns.
  w.onLoad([&w] { formLoad(w); });
}
}  // namespace detail

}  // namespace peltrix::reportwindow
