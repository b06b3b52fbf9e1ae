#include "shell/main_setting.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/counted_list_file.h"
#include "common/main_window_options.h"
#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/services.h"
#include "common/text_file.h"
#include "frame/workbook_frame.h"
#include "import/list_text.h"
#include "shell/captions.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::shell {

namespace {


ui::Window& W() { return PeltrixM(); }
template <class T>
T& C(std::string_view name) {
  return PeltrixM().get<T>(name);
}
ui::ComboBox& combo(std::string_view name) { return C<ui::ComboBox>(name); }
ui::OptionButton& option(std::string_view name) { return C<ui::OptionButton>(name); }
ui::CheckBox& check(std::string_view name) { return C<ui::CheckBox>(name); }

std::string saved(std::string_view key) { return ui::getSetting(kSettingsApp, kSettingsSection, key); }
void save(std::string_view key, const std::string& value) {
  ui::saveSetting(kSettingsApp, kSettingsSection, key, value);
}
// A choice remembered for the next start on the way: a settings file that
// cannot be written loses the memory, never the window's work.
void remember(std::string_view key, const std::string& value) {
  ui::ignoreFailure([&] { save(key, value); });
}

void warning(const std::string& text) {
  ui::msgBox(text, ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
}

bool isLaserData() { return run().DataKind == DataKind::Laser; }

// ---------------------------------------------------------------- the window's procedures

void SaveProDataType() { frame::CalcTypeWindow::SaveProDataTypeFile(); }

// The format box set by the program (instrument defaults, loading): its
// change handling is the analyst's typing only.
int programFormatWrites = 0;
void setFormatText(const std::string& text) {
  ++programFormatWrites;
  struct Done {
    ~Done() { --programFormatWrites; }
  } done;
  combo("RawdataFormat").setText(text);
}

void DisableSolutionOptions() {
  option("InterStandard").setEnabled(false);
  option("MultiEleSolut").setEnabled(false);
  option("TimeDrifCorr").setEnabled(false);
  check("OxideCor").setEnabled(false);
  combo("InSTD").setVisible(false);
}

// The make the instrument box names: its text as it stands, a make of the
// laboratory's own included.
InstrumentMake chosenMake() { return InstrumentMake(combo("DataForm").text()); }

void ApplyInstrumentDefaults() {
  RunState& r = run();
  r.InstrumentMake = chosenMake();
  const InstrumentMake make = r.InstrumentMake;
  auto& format = combo("RawdataFormat");
  auto& aios = check("AllInOneSheet");
  // The Thermo X2 keeps the remembered text as it is (none stays none).
  std::optional<std::string> rememberedAllInOne;
  if (make == MakeKind::ThermoX2) {
    setFormatText(saved("RawDataFormO") == "csv" ? "csv" : "fin2");
    aios.setVisible(true);
    rememberedAllInOne = saved("AllInOneS");
    r.AllInOneS = variantNumber(*rememberedAllInOne) == 1;
    aios.setChecked(r.AllInOneS);
  } else {
    r.AllInOneS = false;
    aios.setVisible(false);
    {
      std::string text;
      if (make == MakeKind::Agilent || make == MakeKind::Attom) text = "csv";
      else if (make == MakeKind::Elan) text = "xl";
      else if (make == MakeKind::NuPlasma) text = "run";
      else if (make.text().substr(0, 6) == "Thermo") text = "csv";
      else if (make == MakeKind::Optimass) text = "tms";
      else if (make == MakeKind::Neptune) text = "exp";
      else if (make == MakeKind::Varian) { text = "prn"; r.AllInOneS = true; }
      else if (make == MakeKind::ICapQ) text = "csv";
      if (!text.empty()) setFormatText(text);
    }
  }
  r.RawDataExt = "." + format.text();
  remember("AllInOneS", rememberedAllInOne.value_or(r.AllInOneS ? "1" : "0"));
}

void prefixRule() {
  RunState& r = run();
  const std::string text = C<ui::TextBox>("prefile").text();
  if (isLaserData()) {
    r.FilePrefix = text;
  } else {
    r.FilePrefix = firstChars(text, r.SolPrefixLength);
    r.RunName = text;
  }
}

void fileClick() {
  RunState& r = run();
  const std::string name = C<ui::FileListBox>("File1").fileName();
  if (!check("FirstF").checked()) SetDataFile(name);
  r.SelectedFileName = name;
  if (r.DataKind == DataKind::Solution)
    warning("Please confirm that the samples in " + name + " are correctly displayed by TIME! ");
}

// The remembered choice: the list file rewritten with the picked entry first.
// A program folder the analyst cannot write (a shared, read-only installation)
// keeps its files as they are: the choice counts for this calculation, the
// list keeps its order at the next start, and nothing is said, as for
// ProDataType.txt.
void rewriteMostRecentFirst(const char* combo_, fs::path file) {
  auto& c = combo(combo_);
  // The order is a convenience for the next start: a file that cannot be
  // written keeps its old order.
  ui::ignoreFailure([&] { writeCountedListMostRecentFirst(file, c.items(), c.text()); });
}

void initialiseCalcType() {
  frame::IstopeRatioInit(PeltrixMCalcType());
  frame::IstopeRatioParameterInit();
}

void solutionSetUp() {
  RunState& r = run();
  remember("CalDataType", "SolutionEle");
  combo("ICPQCEle").setText("QC");
  r.DataKind = DataKind::Solution;
  combo("SampleType").setText("Whole rock");
  r.ProDataType = ProDataType::Concentration;
  check("OxideCor").setChecked(true);
  r.InternalStandard = combo("InSTD").text();
  combo("InSTD").setVisible(true);
  check("OxideCor").setEnabled(true);
  r.PbRatioNum = 0; r.HfNdRatioNum = 0; r.LiRatioNum = 0; r.SrRatioNum = 0; r.SpareRatioNum = 0; r.OsRatioNum = 0;
  r.RatioNum = 0;
  r.RatioCountsSet = true;
  option("InterStandard").setEnabled(true);
  option("MultiEleSolut").setEnabled(true);
  option("TimeDrifCorr").setEnabled(true);
  C<ui::Frame>("ExtCP").setVisible(true);
  combo("ICPQCIso").setEnabled(false);
  // The prefix from the chosen file's name, when it has one.
  const std::string n = C<ui::FileListBox>("File1").fileName();
  std::optional<std::string> prefix;
  if (!n.empty() && (n[0] == 'S' || n[0] == 's')) {
    if (const auto dot = n.find('.'); dot != std::string::npos) prefix = n.substr(0, dot);
  } else if (n.size() >= 4) {
    prefix = n.substr(0, n.size() - 4);
  }
  if (prefix) C<ui::TextBox>("prefile").setText(*prefix);
  SaveProDataType();
  if (!r.SelectedFileName.empty())
    warning("Please confirm that the samples in " + r.SelectedFileName +
            " are correctly displayed by TIME! ");
}

void calculateFractFactor() {
  initialiseCalcType();
  auto& st = combo("SampleType");
  for (int i = 0; i < st.listCount(); ++i) {
    st.setListIndex(i);
    if (st.text() == "Silicate") break;
  }
}

void fillList(ui::ListControl& list, const std::vector<std::string>& items) {
  for (const auto& item : items) list.addItem(item);
}

// The list files of the window: those without which a calculation cannot be
// set up must hold items; the personal lists may be empty.
void reportListFiles() {
  struct ListFile {
    fs::path file;
    const char* list;
    bool mustHoldItems;
  };
  const ListFile files[] = {
      {personalizedSettingFile("Analyzer.txt"), "analysts", false},
      {commonParameterFile("SampleType.txt"), "sample types", true},
      {commonParameterFile("ICPMSInstrument.txt"), "instrument makes", true},
      {personalizedSettingFile("IsotopeStandard.txt"), "isotope standards", false},
      {personalizedSettingFile("QCforElement.txt"), "QC standards", false},
      {commonParameterFile("RawdataFormat.txt"), "raw-data formats", true},
  };
  std::string problems;
  for (const ListFile& f : files) {
    try {
      checkCountedList(f.file, f.mustHoldItems);
    } catch (const ParameterFileError& e) {
      problems += "\n" + f.file.string() + ": " +
                  (e.line() > 0 ? "line " + std::to_string(e.line()) + " " : std::string("the file ")) + e.problem() +
                  " (the list of " + f.list + " stays empty).";
    }
  }
  if (!problems.empty())
    warning("The lists of this window cannot be filled from these files:" + problems +
            "\nPlease correct the files (or put back the files shipped with the program).");
}

// A settings or list file's lines; none when it is missing or cannot be read
// (the list or the setting it holds stays as it starts, and reportListFiles
// names a list file that cannot fill its list).
std::optional<std::vector<std::string>> linesOfFile(const fs::path& f) {
  std::error_code ec;
  if (!fs::is_regular_file(f, ec)) return std::nullopt;
  std::optional<std::vector<std::string>> lines;
  ui::ignoreFailure([&] { lines = readTextLines(f); });
  return lines;
}

// Sections 2 and 3 of the loading: the lists from their files.
void fillLists(RunState& r) {
  for (const char* n : {"Analyzer", "SampleType", "DataForm", "ICPQCIso"}) combo(n).clear();
  {
    const CountedList l = readCountedList(personalizedSettingFile("Analyzer.txt"), 20);
    fillList(combo("Analyzer"), l.items);
    for (std::size_t i = 0; i < l.items.size(); ++i) r.AnalyzerList(i + 1) = l.items[i];
  }
  fillList(combo("SampleType"), readCountedList(commonParameterFile("SampleType.txt"), 50).items);
  {
    const CountedList l = readCountedList(commonParameterFile("ICPMSInstrument.txt"), 50);
    fillList(combo("DataForm"), l.items);
    for (std::size_t i = 0; i < l.items.size(); ++i) r.InstrumentList(i + 1) = l.items[i];
  }
  {
    const CountedList l = readCountedList(personalizedSettingFile("IsotopeStandard.txt"), 50);
    fillList(combo("ICPQCIso"), l.items);
    for (std::size_t i = 0; i < l.items.size(); ++i) r.IsotopeStandardList(i + 1) = l.items[i];
  }
  {
    const CountedList l = readCountedList(personalizedSettingFile("QCforElement.txt"), 50);
    fillList(combo("ICPQCEle"), l.items);
    for (std::size_t i = 0; i < l.items.size(); ++i) r.QCElementList(i + 1) = l.items[i];
  }
  // The format list has no bound; a count beyond its lines repeats the last item.
  const std::optional<std::vector<std::string>> lines = linesOfFile(commonParameterFile("RawdataFormat.txt"));
  if (!lines || lines->empty()) return;
  // A damaged count line cannot make the window add millions of entries.
  const double n = std::min(leadingNumber((*lines)[0]), 10000.0);
  std::string last;
  for (long i = 1; i <= static_cast<long>(n); ++i) {
    if (static_cast<std::size_t>(i) < lines->size()) last = (*lines)[static_cast<std::size_t>(i)];
    combo("RawdataFormat").addItem(last);
  }
}

// Sections 5 and 6: the solution prefix length and the processing data type
// of the last run.
void readRunFiles(RunState& r) {
  if (const auto lines = linesOfFile(personalizedSettingFile("DataFileNameSetting.txt")))
    r.SolPrefixLength = lines->size() >= 2 ? static_cast<int>(roundHalfEven(leadingNumber((*lines)[1]))) : 0;
  else if (!fs::exists(personalizedSettingFile("DataFileNameSetting.txt")))
    r.SolPrefixLength = 0;
  // The remembered type stands until an option is chosen, which sets the type
  // anew; a line that names no type remembers none.
  if (const auto lines = linesOfFile(commonParameterFile("ProDataType.txt")))
    r.ProDataType = lines->empty() ? ProDataType::None
                                   : kindNamed<ProDataType>((*lines)[0]).value_or(ProDataType::None);
}

// Sections 7 to 10: the remembered texts, the all-in-one box, the instrument
// defaults and the default texts.
void showRememberedTexts(RunState& r) {
  combo("IsoRatioN").setText(saved("IsotopeRatioName"));
  combo("DataForm").setText(saved("InstrumentName"));
  setFormatText(saved("RawDataFormO"));
  r.AllInOneS = variantNumber(saved("AllInOneS")) == 1;
  if (combo("DataForm").text() == "Thermo X2") {
    check("AllInOneSheet").setVisible(true);
    check("AllInOneSheet").setChecked(r.AllInOneS);
  }
  if (combo("RawdataFormat").text().empty()) {
    ApplyInstrumentDefaults();
  } else {
    r.InstrumentMake = chosenMake();
    r.RawDataExt = "." + combo("RawdataFormat").text();
  }
  auto& st = combo("SampleType");
  st.setText(st.listCount() > 0 ? st.list(0) : std::string());
  combo("ICPQCIso").setText(r.IsotopeStandardList(1));
  combo("ICPQCEle").setText(r.QCElementList(1));
}

// Section 11: the raw-data folder. None saved yet (a first start), or a
// folder that is gone (or a drive not attached): the lists stay where they stand.
void showRawDataFolder() {
  const std::string folder = saved("openfilepath");
  if (!folder.empty()) {
    std::error_code ec;
    if (fs::path(folder).is_absolute()) C<ui::DriveListBox>("Drive1").setDrive(folder);
    if (fs::is_directory(folder, ec)) C<ui::DirListBox>("Dir1").setPath(folder);
  }
  C<ui::FileListBox>("File1").setPattern("*.xls; *.txt");
}

void loadWindow() {
  RunState& r = run();
  ui::Window& w = W();
  // 1. Language.
  if (!EnglishInterface()) {
    ChinesePeltrixM(w);
    combo("Analyzer").setHint("选填");
    C<ui::TextBox>("ICPsname").setHint("选填");
  }
  fillLists(r);
  // 4. Fixed items.
  for (const char* e : {"Li", "Sr", "Nd", "Hf", "Os", "Pb"}) combo("IsoRatioN").addItem(e);
  for (const char* e : {"In", "Rh"}) combo("InSTD").addItem(e);
  readRunFiles(r);
  showRememberedTexts(r);
  showRawDataFolder();
  // 12. Calculation type: choosing it sets the run up from the parameter
  // files, which may fail (the window then opens without a type chosen).
  ui::ignoreFailure([] {
    const std::string type = saved("CalDataType");
    const char* name = type == "LaserIsoAge"       ? "LaserIsoAge"
                       : type == "LaserEleContent" ? "LaserEleContent"
                       : type == "IsotopicRatio"   ? "IsotopicRatio"
                       : type == "SolutionEle"     ? "SolutionEle"
                                                   : nullptr;
    if (name) option(name).setValue(true);
  });
  // 13. Background subtraction.
  r.SubtractBKG = check("SubtractBKG").checked();
  // 14. Enable the calculation options.
  for (const char* n : {"LaserIsoAge", "LaserEleContent", "IsotopicRatio", "CalFF", "SolutionEle"})
    option(n).setEnabled(true);
  check("SinP").setEnabled(true);
  check("OxideCor").setEnabled(true);
  C<ui::Frame>("ExtCP").setEnabled(true);
  SyncMainWindowOptions();
  // 15. A list file that cannot fill its list is named, once per loading.
  reportListFiles();
}

// ---------------------------------------------------------------- the run command

void runCommand() {
  RunState& r = run();
  if (chosenMake() == MakeKind::None) {
    warning("Please select the instrument type for your analysis!");
    ui::focusIfAble(combo("DataForm"));
    return;
  }
  if (C<ui::TextBox>("prefile").text().empty()) {
    warning("Please select the file of analysis list (*_List.xls)!");
    ui::focusIfAble(C<ui::TextBox>("prefile"));
    return;
  }
  if (option("IsotopicRatio").value() &&
      kindNamed<IsotopeSystem>(combo("IsoRatioN").text()).value_or(IsotopeSystem::None) == IsotopeSystem::None) {
    warning("Please select the element name!");
    ui::focusIfAble(combo("IsoRatioN"));
    return;
  }
  const bool solution = option("SolutionEle").value();
  const std::function<void()>& driver =
      solution ? runDrivers().RunSolutionCalculation : runDrivers().RunLaserCalculation;
  // A road this program does not carry says so; the window stays open.
  if (!driver) {
    warning(std::string(solution ? "The solution run" : "The laser run") +
            " is not part of this program: nothing was calculated.");
    return;
  }
  r.SampleType = SampleType(combo("SampleType").text());
  r.SampleOwner = C<ui::TextBox>("ICPsname").text();
  r.AnalyzerName = combo("Analyzer").text();
  r.InstrumentMake = chosenMake();
  r.QCElement.name = combo("ICPQCEle").text();
  r.QCIsotope.name = combo("ICPQCIso").text();
  const bool isotopeRatio = option("IsotopicRatio").value();
  SyncMainWindowOptions();
  // What the window and its choices made of the run state, for a run given up
  // before anything is calculated.
  const RunState chosen = r;
  W().hide();
  setProgress("Load Parameters for Calibration!");
  // A new calculation is never a reopened one.
  r.ReopenFlag = false;

  std::string step = "isotope-ratio initialisation";
  try {
    ui::handleFailure(
        [&] {
          if (isotopeRatio) {
            ui::runStep(step, [] {
              frame::IstopeRatioInit(PeltrixMCalcType());
              frame::IstopeRatioParameterInit();
              SyncMainWindowOptions();
            });
          }
          step = "CreateWorkbook";
          ui::runStep(step, [] { frame::CreateWorkbook(); });
          step = solution ? "CalculateSolutionData" : "CalculateLaserData";
          driver();
        },
        [&](const std::exception& e) {
          frame::QuitSpreadsheet();
          if (const auto* failed = dynamic_cast<const ui::RunFailure*>(&e))
            ui::failProgram(failed->step().empty() ? step : failed->step(), failed->detail());
          ui::failProgram(step, e.what());
        });
  } catch (const ui::StepAborted& e) {
    // A failure no step has by design: the calculation is dropped unsaved.
    frame::QuitSpreadsheet();
    ui::failProgram(e.step(), e.detail());
  } catch (const ui::RunWithdrawn&) {
    // The analysis list, a raw file or the format to correct (the message was
    // shown): back to this window, with everything as the analyst left it.
    frame::QuitSpreadsheet();
    run() = chosen;
    setProgress("");
    W().show();
    ui::app().noteRunWithdrawn();
  }
}

// ---------------------------------------------------------------- design

// An option button of the window, with its tooltip where it has one.
ui::OptionButton& addOption(ui::Window& w, const char* name, const char* caption, ui::Rect g, const char* tip,
                            ui::Container* parent) {
  auto& o = w.add<ui::OptionButton>(name, parent, g);
  o.setCaption(caption);
  if (tip) o.setToolTip(tip);
  return o;
}

// The frame "Calibration Information": the instrument and its format, the
// calculation types, the background and the solution's options.
void designCalibrationFrame(ui::Window& w, ui::Frame& cal) {
  using namespace ui;
  auto& dataForm = w.add<ComboBox>("DataForm", &cal, {240, 400, 2055, 345});
  dataForm.setBackColor(colors::White);
  dataForm.setToolTip("Instrument");
  w.add<ComboBox>("RawdataFormat", &cal, {2280, 400, 735, 345});
  auto& aios = w.add<CheckBox>("AllInOneSheet", &cal, {2280, 750, 735, 255});
  aios.setCaption("AiOS");
  aios.setToolTip("Indicating if all data are in one sheet");
  aios.setVisible(false);
  w.addLine("Line1", 120, 1050, 3000, 1050, &cal).setBorderColor(colors::Green);
  addOption(w, "LaserIsoAge", "U-Pb Age / Ele. Cont.", {240, 1200, 2175, 350},
            "Calculating U-Th-Pb isotopic ratios and element contents", &cal).setEnabled(false);
  // A little right of where the windows were laid out: the option's caption,
  // in the fonts here, ends right before it otherwise; ending inside the
  // frame's border, so that the Chinese caption ("单脉冲") is not cut by it.
  auto& sinp = w.add<CheckBox>("SinP", &cal, {2250, 1200, 855, 375});
  sinp.setCaption("SP");
  sinp.setToolTip("Calculating isotopic ratios with average cps (for single pulse)");
  sinp.setEnabled(false);
  addOption(w, "LaserEleContent", "TRA Element Content", {240, 1550, 2295, 350}, "Calculating element contents", &cal)
      .setEnabled(false);
  addOption(w, "IsotopicRatio", "TRA Isotope Ratio", {240, 1900, 1935, 350}, "Calculating isotopic ratios", &cal)
      .setEnabled(false);
  auto& isoRatioN = w.add<ComboBox>("IsoRatioN", &cal, {2200, 1900, 735, 345});
  isoRatioN.setText("Li");
  isoRatioN.setEnabled(false);
  auto& calff = addOption(w, "CalFF", "Calculate Fract. Factor", {240, 2250, 2415, 350}, "Calculating fractionation factor", &cal);
  calff.setForeColor(colors::Blue);
  calff.setEnabled(false);
  auto& bkg = w.add<CheckBox>("SubtractBKG", &cal, {240, 3000, 2295, 375});
  bkg.setCaption("Subtract Background");
  bkg.setChecked(true);
  w.addLine("Line4", 120, 3450, 3000, 3450, &cal).setBorderColor(colors::Red);
  addOption(w, "SolutionEle", "Solution Anal.", {240, 3550, 1815, 350}, "Calculating SN-ICP-MS data", &cal).setEnabled(false);
  auto& solution = w.add<Frame>("SolutionAnalysis", &cal, {100, 3500, 2895, 1800});
  solution.setBorder(false);
  solution.setCaption("");
  // "Time-drift correction" is chosen together with "Solution Anal.", so it
  // stands in a group of its own inside the solution frame.
  addOption(w, "TimeDrifCorr", "Time-drift correction", {140, 1500, 2325, 225}, nullptr, &solution).setEnabled(false);
  auto& inSTD = w.add<ComboBox>("InSTD", &solution, {2040, 240, 735, 345});
  inSTD.setText("In");
  auto& oxide = w.add<CheckBox>("OxideCor", &solution, {150, 600, 2745, 300});
  oxide.setCaption("Oxide/Hydroxide Interfer. Corr.");
  oxide.setToolTip("Oxide interference correction");
  oxide.setEnabled(false);
  // The standards' group ends above "Time-drift correction".
  auto& ext = w.add<Frame>("ExtCP", &solution, {120, 900, 2500, 580});
  ext.setBorder(false);
  ext.setCaption("");
  ext.setEnabled(false);
  auto& inter = addOption(w, "InterStandard", "Rock standards", {300, 0, 1575, 300}, nullptr, &ext);
  inter.setEnabled(false);
  inter.setValue(true);
  addOption(w, "MultiEleSolut", "Multi-element solution", {300, 270, 2055, 300}, nullptr, &ext).setEnabled(false);
}

// The frame "Analysis Information": sample type, QC standards, analyst and owner,
// the prefix of the file names.
void designAnalysisFrame(ui::Window& w, ui::Frame& info) {
  using namespace ui;
  auto addLabel = [&](const char* name, const char* caption, int left, int top) {
    auto& l = w.add<Label>(name, &info, {left, top, 0, 0});
    l.setCaption(caption);
    l.setAutoSize(true);
  };
  addLabel("Label1", "Sample type", 200, 350);
  auto& sampleType = w.add<ComboBox>("SampleType", &info, {200, 620, 1575, 345});
  sampleType.setText("Optional");
  sampleType.setBackColor(Color::rgb(255, 192, 192));
  addLabel("Label2", "Element QC", 2000, 350);
  w.add<ComboBox>("ICPQCEle", &info, {2000, 620, 1575, 345}).setBackColor(colors::Green);
  addLabel("Label3", "QC standard for isotope ratios", 200, 1000);
  auto& qcIso = w.add<ComboBox>("ICPQCIso", &info, {200, 1250, 1575, 345});
  qcIso.setBackColor(colors::Green);
  qcIso.setEnabled(false);
  addLabel("Label4", "Analyzer", 200, 1600);
  // The analyst and the owner may be left empty: "Optional" is a hint in the
  // empty box, never a name that a run saves.
  auto& analyzer = w.add<ComboBox>("Analyzer", &info, {200, 1840, 1575, 345});
  analyzer.setHint("Optional");
  analyzer.setBackColor(Color::rgb(192, 192, 255));
  addLabel("Label5", "Sample owner", 2000, 1600);
  auto& owner = w.add<TextBox>("ICPsname", &info, {2000, 1840, 1575, 350});
  owner.setHint("Optional");
  owner.setBackColor(Color::rgb(255, 255, 192));
  w.addLine("Line2", 120, 2400, 3600, 2400, &info).setBorderColor(colors::InactiveBorder);
  auto& option1 = addOption(w, "Option1", "Prefix of Filename", {120, 2500, 1935, 255}, nullptr, &info);
  option1.setForeColor(colors::Blue);
  option1.setValue(true);
  w.add<CheckBox>("FirstF", &info, {1900, 2500, 1600, 225}).setCaption("Name of First file");
  auto& prefile = w.add<TextBox>("prefile", &info, {1900, 2800, 1650, 375});
  prefile.setBackColor(colors::Yellow);
  prefile.setFont({"Calibri", 9});
  prefile.setToolTip("激光分析数据文件名的文件头");
}

// A file the list offers: a workbook, or a text that holds a table (an
// analysis list or an instrument's export saved as text, its fields split by
// tabs, semicolons or commas: import/list_text.h). A text of prose beside the
// data (a licence, notes) is no analysis list and is not offered.
bool readsAsTable(const fs::path& file) { return offeredAsTable(file); }

// The controls of the window.
void designControls(ui::Window& w) {
  using namespace ui;
  w.setCaption("Peltrix - Initial Setting ");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 10485, 5970});
  w.setStartPosition(StartPosition::CenterOwner);
  w.setFont({"Times New Roman", 9});

  w.add<DriveListBox>("Drive1", nullptr, {240, 360, 2895, 345});
  w.add<DirListBox>("Dir1", nullptr, {240, 720, 2895, 2895});
  auto& label6 = w.add<Label>("Label6", nullptr, {240, 3720, 2775, 255});
  label6.setCaption("File of Analysis List");
  label6.setForeColor(colors::Blue);
  auto& file = w.add<FileListBox>("File1", nullptr, {240, 4000, 2895, 1665});
  file.setToolTip("Raw data of SN-ICP-MS OR analysis list of LA-ICP-MS");
  file.setFilter(readsAsTable, [](const fs::path& f) { return whyNotOffered(f); });
  auto& cal = w.add<Frame>("Frame3", nullptr, {3240, 240, 3135, 5440});
  cal.setCaption("Calibration Information");
  cal.setForeColor(colors::Blue);
  auto& info = w.add<Frame>("Frame1", nullptr, {6480, 240, 3750, 3375});
  info.setCaption("Analysis Information");
  info.setForeColor(colors::Blue);
  w.add<CommandButton>("DataCalibration", nullptr, {6480, 4880, 3735, 800}).setCaption("Calibration + Correction");
  designCalibrationFrame(w, cal);
  designAnalysisFrame(w, info);
}

// The handlers of the folder, the analysis list and the instrument.
void attachFolderHandlers(ui::Window& w) {
  using namespace ui;
  auto& file = w.get<FileListBox>("File1");
  auto& dataForm = w.get<ComboBox>("DataForm");
  auto& aios = w.get<CheckBox>("AllInOneSheet");
  w.get<DirListBox>("Dir1").on(Event::Change, [] {
    const std::string path = C<DirListBox>("Dir1").path();
    run().RawDataFolder = path;
    C<FileListBox>("File1").setPath(path);
    save("openfilepath", path);
  });
  w.get<DriveListBox>("Drive1").on(Event::Change, [] {
    std::error_code ec;
    if (const std::string drive = C<DriveListBox>("Drive1").drive(); fs::is_directory(drive, ec))
      C<DirListBox>("Dir1").setPath(drive);
  });
  file.on(Event::Click, [] { fileClick(); });
  dataForm.on(Event::Click, [] {
    ApplyInstrumentDefaults();
    save("InstrumentName", combo("DataForm").text());
    save("RawDataFormO", combo("RawdataFormat").text());
    SyncMainWindowOptions();
  });
  w.get<ComboBox>("RawdataFormat").on(Event::Click, [] {
    RunState& r = run();
    const std::string text = combo("RawdataFormat").text();
    save("RawDataFormO", text);
    r.RawDataExt = "." + text;
    warning("Please consult the laboratory manager if you want to change the data type! ");
  });
  // A typed format counts as a picked one (without the warning at every key).
  w.get<ComboBox>("RawdataFormat").on(Event::Change, [] {
    if (programFormatWrites > 0) return;
    const std::string text = combo("RawdataFormat").text();
    remember("RawDataFormO", text);
    run().RawDataExt = "." + text;
  });
  aios.on(Event::Click, [] {
    RunState& r = run();
    r.AllInOneS = check("AllInOneSheet").checked();
    save("AllInOneS", r.AllInOneS ? "1" : "0");
  });
}

// The handlers of the calculation types and their options.
void attachCalculationTypeHandlers(ui::Window& w) {
  using namespace ui;
  auto& sinp = w.get<CheckBox>("SinP");
  auto& isoRatioN = w.get<ComboBox>("IsoRatioN");
  auto& calff = w.get<OptionButton>("CalFF");
  auto& bkg = w.get<CheckBox>("SubtractBKG");
  auto& inSTD = w.get<ComboBox>("InSTD");
  auto& oxide = w.get<CheckBox>("OxideCor");
  auto& inter = w.get<OptionButton>("InterStandard");
  w.get<OptionButton>("LaserIsoAge").on(Event::Click, [] {
    save("CalDataType", "LaserIsoAge");
    initialiseCalcType();
    SyncMainWindowOptions();
  });
  w.get<OptionButton>("LaserEleContent").on(Event::Click, [] {
    save("CalDataType", "LaserEleContent");
    initialiseCalcType();
    SyncMainWindowOptions();
  });
  w.get<OptionButton>("IsotopicRatio").on(Event::Click, [] {
    save("CalDataType", "IsotopicRatio");
    combo("ICPQCEle").setEnabled(false);
    combo("ICPQCIso").setEnabled(true);
    combo("IsoRatioN").setEnabled(true);
    DisableSolutionOptions();
    SyncMainWindowOptions();
  });
  calff.on(Event::Click, [] {
    calculateFractFactor();
    SyncMainWindowOptions();
  });
  w.get<OptionButton>("SolutionEle").on(Event::Click, [] {
    solutionSetUp();
    SyncMainWindowOptions();
  });
  w.get<OptionButton>("TimeDrifCorr").on(Event::Click, [] { SyncMainWindowOptions(); });
  isoRatioN.on(Event::Click, [] { save("IsotopeRatioName", combo("IsoRatioN").text()); });
  inter.on(Event::Click, [] {
    RunState& r = run(); r.ProDataType = ProDataType::CountsInterStandard; SyncMainWindowOptions(); });
  w.get<OptionButton>("MultiEleSolut").on(Event::Click, [] {
    RunState& r = run();
    r.ProDataType = ProDataType::CountsMEleStand;
    SyncMainWindowOptions();
  });
  oxide.on(Event::Click, [] {
    RunState& r = run();
    r.OxideCorrOn = check("OxideCor").checked() ? 1 : 0;
    SyncMainWindowOptions();
  });
  inSTD.on(Event::Change, [] {
    RunState& r = run(); r.InternalStandard = combo("InSTD").text(); });
  sinp.on(Event::Click, [] {
    RunState& r = run();
    if (check("SinP").checked()) {
      r.SinglePulseMode = true;
      r.SPDataSumLastRow = 5;
    } else {
      r.SinglePulseMode = false;
    }
  });
  bkg.on(Event::Click, [] {
    RunState& r = run(); r.SubtractBKG = check("SubtractBKG").checked(); });
}

// The handlers of the analysis information and of the run's button.
void attachAnalysisInfoHandlers(ui::Window& w) {
  using namespace ui;
  auto& sampleType = w.get<ComboBox>("SampleType");
  auto& qcIso = w.get<ComboBox>("ICPQCIso");
  auto& option1 = w.get<OptionButton>("Option1");
  auto& prefile = w.get<TextBox>("prefile");
  sampleType.on(Event::Click, [] { rewriteMostRecentFirst("SampleType", commonParameterFile("SampleType.txt")); });
  w.get<ComboBox>("ICPQCEle").on(Event::Click, [] {
    rewriteMostRecentFirst("ICPQCEle", personalizedSettingFile("QCforElement.txt"));
  });
  qcIso.on(Event::Click, [] {
    rewriteMostRecentFirst("ICPQCIso", personalizedSettingFile("IsotopeStandard.txt"));
    SyncMainWindowOptions();
  });
  w.get<CheckBox>("FirstF").on(Event::Click, [] {
    RunState& r = run(); r.UseFirstFileName = check("FirstF").checked(); });
  option1.on(Event::Click, [] {
    RunState& r = run();
    r.UseFirstFileName = false;
    auto& files = C<FileListBox>("File1");
    files.setPattern("*.xls; *.txt");
    // An empty folder has no first file to take the prefix from.
    if (files.listCount() > 0) {
      files.setListIndex(0);
      SetDataFile(files.fileName());
    }
  });
  prefile.on(Event::Change, [] { prefixRule(); });
  w.get<CommandButton>("DataCalibration").on(Event::Click, [] { runCommand(); });
}

// The handlers of the window's controls.
void attachMainSettingHandlers(ui::Window& w) {
  attachFolderHandlers(w);
  attachCalculationTypeHandlers(w);
  attachAnalysisInfoHandlers(w);
}

void design(ui::Window& w) {
  designControls(w);
  attachMainSettingHandlers(w);
}

class PeltrixMAdapter : public frame::CalcTypeWindow {
 public:
  frame::CalcOption chosenOption() const override {
    if (option("LaserEleContent").value()) return frame::CalcOption::TRAElementContent;
    if (option("CalFF").value()) return frame::CalcOption::CalculateFractFactor;
    if (option("LaserIsoAge").value()) return frame::CalcOption::UPbAgeEleCont;
    if (option("IsotopicRatio").value()) return frame::CalcOption::TRAIsotopeRatio;
    return frame::CalcOption::None;
  }
  std::string isoRatioElementText() const override { return combo("IsoRatioN").text(); }
  void setSampleTypeText(const std::string& t) override { combo("SampleType").setText(t); }
  void setQCEleText(const std::string& t) override { combo("ICPQCEle").setText(t); }
  void setQCEleEnabled(bool e) override { combo("ICPQCEle").setEnabled(e); }
  void setQCIsoText(const std::string& t) override { combo("ICPQCIso").setText(t); }
  void setQCIsoEnabled(bool e) override { combo("ICPQCIso").setEnabled(e); }
  void disableSolutionOptions() override { DisableSolutionOptions(); }
  void saveProDataType() override { SaveProDataType(); }
};

}  // namespace

RunDrivers& runDrivers() {
  static RunDrivers d;
  return d;
}

namespace {
const ui::StartState runDriversAtStart(ui::Layer::Windows, [] { runDrivers() = RunDrivers{}; });
}  // namespace

frame::CalcTypeWindow& PeltrixMCalcType() {
  static PeltrixMAdapter adapter;
  return adapter;
}

void SetDataFile(const std::string& fileName) {
  std::string prefix;
  const auto underscore = fileName.find('_');
  if (underscore != std::string::npos) {
    prefix = fileName.substr(0, underscore);
  } else {
    const auto dot = fileName.find('.');
    if (dot == std::string::npos) return;
    prefix = fileName.substr(0, dot);
  }
  C<ui::TextBox>("prefile").setText(prefix);
}

void SyncMainWindowOptions() {
  ui::Window& w = W();
  if (!w.loaded()) return;
  MainWindowOptions& o = mainWindowOptions();
  o.SolutionEle = option("SolutionEle").value();
  o.LaserEleContent = option("LaserEleContent").value();
  o.MultiEleSolut = option("MultiEleSolut").value();
  o.OxideCor = check("OxideCor").checked();
  o.TimeDrifCorr = o.SolutionEle && option("TimeDrifCorr").value();
  o.IsotopicRatio = option("IsotopicRatio").value();
  o.CalFF = option("CalFF").value();
  o.ICPQCIsoText = combo("ICPQCIso").text();
  o.DataFormText = combo("DataForm").text();
}

void DefinePeltrixM(ui::Window& w) {
  w.setDesign(design);
  w.onLoad([] { loadWindow(); });
  w.onUnload([](bool&) {});
}

}  // namespace peltrix::shell
