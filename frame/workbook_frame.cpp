#include "frame/workbook_frame.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/isotope_constants.h"
#include "common/main_window_options.h"
#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/start_state.h"
#include "ui/workbook_display.h"

namespace peltrix::frame {

namespace {

// The lines of CommonParameters/InformationSheet.csv that hold labels: the
// template reaches line 92 ("Isotope standard for fractionation factors").
constexpr std::size_t kInformationTemplateLines = 92;

std::unique_ptr<sheet::Application>& instanceSlot() {
  static std::unique_ptr<sheet::Application> app;
  return app;
}

// Never destroyed, so that what it holds stays reachable to the end (no leak to a checker).
std::vector<sheet::Application*>& leftInstances() {
  static auto* left = new std::vector<sheet::Application*>;
  return *left;
}

sheet::Sheet& sheetOf(sheet::Workbook& wb, std::string_view name) {
  sheet::Sheet* s = wb.sheet(name);
  if (s == nullptr) throw sheet::SheetError("no sheet " + std::string(name));
  return *s;
}

// Adds a sheet before the active sheet and makes it active.
void addSheetBeforeActive(sheet::Workbook& wb, const std::string& name) {
  SpreadsheetView& view = spreadsheetView();
  int pos = 0;
  if (sheet::Sheet* active = wb.sheet(view.activeSheet)) pos = wb.sheetIndex(*active);
  wb.addSheet(name, pos);
  view.activeSheet = name;
}

sheet::Comment shownComment(std::string text, double height, double offsetTop) {
  sheet::Comment c;
  c.text = std::move(text);
  c.visible = true;
  c.height = height;
  c.offsetTop = offsetTop;
  return c;
}

sheet::Comment hiddenComment(std::string text) {
  sheet::Comment c;
  c.text = std::move(text);
  return c;
}

}  // namespace

SpreadsheetView& spreadsheetView() {
  static SpreadsheetView view;
  return view;
}

void quietView(SpreadsheetView& view) {
  view.statusBar = false;
  view.formulaBar = false;
  view.visible = false;
  view.screenUpdating = false;
  view.fullScreen = true;
  view.startupDialog = false;
  view.referenceStyle = 1;
  view.alerts = false;
}

void QuitSpreadsheet(bool programEnds) {
  // A workbook window on the desktop lets go of the workbook before it ends.
  ui::CloseWorkbookDisplay();
  run().ExcelBook = nullptr;
  run().ExcelApp = nullptr;
  if (programEnds) LeaveToProgramEnd(std::move(instanceSlot()));
  instanceSlot().reset();
}

void LeaveToProgramEnd(std::unique_ptr<sheet::Application> instance) {
  if (instance) leftInstances().push_back(instance.release());
}

void FreeLeftInstances() {
  for (sheet::Application* a : leftInstances()) delete a;
  leftInstances().clear();
}

namespace {
// No spreadsheet and the view as at the start.
const ui::StartState spreadsheetAtStart(ui::Layer::Frame, [] {
  QuitSpreadsheet();
  FreeLeftInstances();
  spreadsheetView() = SpreadsheetView{};
});
}  // namespace

void CreateWorkbook() {
  RunState& rs = run();
  clearRunNotes();  // a new calculation begins without the notes of another
  SpreadsheetView& view = spreadsheetView();
  const bool solution = rs.DataKind == DataKind::Solution;
  const int sheetCount = solution ? 6 : 9;

  FreeLeftInstances();
  instanceSlot() = std::make_unique<sheet::Application>();
  rs.ExcelApp = instanceSlot().get();
  // The display settings are a record for the front end: setting them cannot fail.
  view = SpreadsheetView{};
  quietView(view);
  view.windowState = -4137;
  view.fullScreenBarVisible = false;
  view.chartBarVisible = false;
  view.standardFont = "Times New Roman";
  view.standardFontSize = 9;
  view.sheetsInNewWorkbook = sheetCount;
  rs.ExcelApp->setCalculation(sheet::CalcMode::Automatic);

  // A new instance with a new workbook: its sheets take their names without fail.
  sheet::Workbook& wb = rs.ExcelApp->addWorkbook();
  rs.ExcelBook = &wb;
  for (int i = 1; i <= view.sheetsInNewWorkbook; ++i) wb.addSheet("Sheet" + std::to_string(i));
  view.activeSheet = wb.sheetAt(0).name();
  static const std::array<const char*, 9> kNames = {"Information", "Calculation", "R.V.", "Calibration", "Figures",
                                                    "Report",      "ForFigure",   "SignalSelection", "ElementSummary"};
  const int named = solution ? 6 : 9;
  for (int i = 0; i < named; ++i) {
    sheet::Sheet& s = wb.sheetAt(i);
    if (i == 0 && view.activeSheet == s.name()) view.activeSheet = kNames[0];
    s.rename(kNames[i]);
  }
}

namespace {

// The template of "Information" is checked before it is read: a missing, empty,
// garbled or cut one stops the run naming it.
void checkInformationTemplate(const std::filesystem::path& infoTemplate) {
  // The program's own template always ends its last line: a file that
  // stops inside a line was cut (labels of the lines after it would be lost).
  const ParameterTable t = readParameterTable(infoTemplate);
  if (!t.endsWithLineEnd)
    t.fail(static_cast<int>(t.lineCount()), "is cut short: the file ends inside it, without a line end");
  // Cut at a line end, it ends early: the labels of its last lines would be lost.
  std::size_t last = 0;
  for (std::size_t n = 1; n <= t.lineCount(); ++n)
    for (const auto& f : t.lines[n - 1])
      if (f.find_first_not_of(" \t") != std::string::npos) last = n;
  if (last < kInformationTemplateLines)
    t.fail(0, "ends after line " + std::to_string(last) +
                  ", while the \"Information\" sheet takes its labels down to line " +
                  std::to_string(kInformationTemplateLines) + ": the file was cut short (lines " +
                  std::to_string(last + 1) + " to " + std::to_string(kInformationTemplateLines) +
                  " are missing)");
}

// The cells of "Information" written by the frame: the shared ones through the cell map
// (frame/cell_map.h), the captions and the starting values that only this sheet reads
// by their address.
struct InfoCells {
  sheet::Sheet& info;
  void put(CellId id, const Variant& v) { info.range(a1(id)).setValue(v); }
  void formula(CellId id, std::string_view f, sheet::Notation n = sheet::Notation::R1C1) {
    info.range(a1(id)).setFormula(f, n);
  }
  void putAt(const char* address, const Variant& v) { info.range(address).setValue(v); }
  void formulaAt(const char* address, std::string_view f) { info.range(address).setFormula(f); }
};

// The run's settings, the window block and the starting values of every run.
void writeRunCells(InfoCells& c, const RunState& rs, SpreadsheetView& view, const MainWindowOptions& options) {
  sheet::Sheet& info = c.info;
  // The label of the window block in the interface's language.
  c.putAt("A13", Variant(rs.UILanguage == "English" ? "Window information" : "窗口信息"));
  view.fullScreen = true;
  view.formulaBar = false;
  view.statusBar = false;
  c.put(CellId::WindowWidth, view.windowWidth);
  c.put(CellId::WindowHeight, view.windowHeight);
  info.decor().setNumberFormat(info.range(a1(CellId::FilePrefix)).areas().front(), "@");
  // The date of the last report prints as a date, not as its serial number.
  info.decor().setNumberFormat(info.range(a1(CellId::ReportDate)).areas().front(), "yyyy-mm-dd");

  c.put(CellId::DataKind, kindCell(rs.DataKind));
  if (options.TimeDrifCorr) c.put(CellId::TimeDriftMarker, Variant("TDCorr"));
  c.put(CellId::ProDataType, kindCell(rs.ProDataType));
  if (options.IsotopicRatio) c.put(CellId::IsotopeSystem, kindCell(rs.IsotopeSystem));

  c.put(CellId::StartupCaption, Variant(services().startupCaption ? services().startupCaption() : std::string()));
  c.put(CellId::WorkbookName, rs.WorkbookName);
  c.put(CellId::FilePrefix, Variant(rs.FilePrefix));
  c.put(CellId::RawDataFolder, Variant(rs.RawDataFolder.string()));
  c.put(CellId::BatchPrefix, Variant(rs.FilePrefix));
  c.put(CellId::SampleOwner, rs.SampleOwner);
  c.put(CellId::SampleType, rs.SampleType.cell());
  c.put(CellId::AnalyzerName, rs.AnalyzerName);
  c.put(CellId::CalibrationStrategy, kindCell(rs.CalibrationStrategy));
  c.put(CellId::OxideCorrOn, rs.OxideCorrOn);
  c.put(CellId::RunWorkbookName, rs.WorkbookName);
  c.put(CellId::InstrumentMake, rs.InstrumentMake.cell());
  c.put(CellId::QCElementName, rs.QCElement.name);
  c.put(CellId::QCIsotopeName, rs.QCIsotope.name);
  c.formula(CellId::BlankNum, "=COUNTIF(D29:T29,\"BLANK\")", sheet::Notation::A1);
  c.put(CellId::ElementSummaryOption, Variant("ShowEleSum"));
  c.put(CellId::ShowElementSummary, Variant());
  c.put(CellId::InclusionNormalizer, 50);
  c.put(CellId::InclusionNormalizerIndex, 10);
  c.put(CellId::SampleISConc, 10);
  c.putAt("J52", Variant("Method for calculating FF (Interferernce Ele, e.g.,Rb, Re, Yb）"));
  c.formulaAt("C52", "=MATCH(R52C4,R31C5:R31C50,0)-1");
  // The ratio columns of each system, empty while no calculation type has set them.
  const auto ratioCount = [&](int n) { return rs.RatioCountsSet ? Variant(n) : Variant(); };
  c.put(CellId::PbRatioNum, ratioCount(rs.PbRatioNum));
  c.put(CellId::HfNdRatioNum, ratioCount(rs.HfNdRatioNum));
  c.put(CellId::LiRatioNum, ratioCount(rs.LiRatioNum));
  c.put(CellId::SrRatioNum, ratioCount(rs.SrRatioNum));
  c.put(CellId::SpareRatioNum, ratioCount(rs.SpareRatioNum));
  c.put(CellId::OsRatioNum, ratioCount(rs.OsRatioNum));
  c.formula(CellId::U238U235, "137.9");  // typed: the number 137.9
  c.putAt("D78", Variant("考虑半衰期不确定度(Vireve et al., 1971)"));
  c.put(CellId::Lambda235Uncertainty, static_cast<double>(relativeUncertainty(constants::kLambda235U)));
  c.put(CellId::Lambda238Uncertainty, static_cast<double>(relativeUncertainty(constants::kLambda238U)));
  c.put(CellId::SigmaLevel, 1);
  c.putAt("E79", 0.005);
  c.putAt("A80", Variant("当前样品序号"));
  c.putAt("B80", Variant("ActiveSampNum"));
  c.put(CellId::ActiveSampNum, rs.ActiveSampNum);
  c.put(CellId::ActiveEleCol, rs.ActiveEleCol);
  c.putAt("D81", 3);
  c.put(CellId::FixedInterval, Variant("Yes"));
  c.put(CellId::IntervalDelay, 2);
  c.put(CellId::FixedIntegrationTime, 50);
  c.putAt("G82", 8);
  c.putAt("C84", Variant("List"));
  c.put(CellId::ViewSelector, Variant("Age"));
  // The analysis names stand in rows 101 to 600 (up to 500 analyses).
  c.formulaAt("C89", "=Match(R89C2,R101C1:R600C1,0)");
  c.putAt("J91", Variant("Method for calculating FF (Analyte, e.g.,Hf）"));
}

// The matrix of the sample type and the header row of the table of the analyses
// (laser runs).
void writeMatrixAndHeader(InfoCells& c, const RunState& rs) {
  sheet::Sheet& info = c.info;
  auto is = [&](SampleKind k) { return rs.SampleType.is(k); };
  if (is(SampleKind::Carbonate)) {
    c.put(CellId::MatrixKey, Variant("Carbonate/Ele"));
    c.put(CellId::MatrixForm, Variant("CarbonateForm"));
  } else if (is(SampleKind::Sulfide)) {
    c.put(CellId::MatrixKey, Variant("Sulfide/Ele"));
    c.put(CellId::MatrixForm, Variant("SulfideForm"));
    c.putAt("G100", Variant("S/Fe Ratio"));
  } else if (is(SampleKind::Metal)) {
    c.put(CellId::MatrixKey, Variant("Metal/Ele"));
    c.put(CellId::MatrixForm, Variant("MetalForm"));
  } else if (is(SampleKind::Fluoride)) {
    c.put(CellId::MatrixKey, Variant("Fluoride/Ele"));
    c.put(CellId::MatrixForm, Variant("FluorideForm"));
  } else {
    c.put(CellId::MatrixKey, Variant("Oxide/Ele"));
    c.put(CellId::MatrixForm, Variant("OxideForm"));
    c.putAt("G100", Variant("Fe2+/total Fe"));
  }

  c.putAt("A100", Variant("Ana. Num."));
  c.putAt("B100", Variant("Sam. Name"));
  c.putAt("C100", Variant("Ref. Mat."));
  c.putAt("F100", Variant("Normalized to:"));
  info.decor().setComment(100, 8, shownComment("Internal standard (%) for Mineral/Glass", 40, -40));
  c.putAt("M100", Variant("Comments"));
  c.putAt("K100", Variant("Common Pb Corr."));
  c.putAt("N100", Variant("FileName"));
  c.putAt("O100", Variant("StdNote"));
  c.putAt("P100", Variant("Window"));
  c.putAt("Q100", Variant("BKS"));
  c.putAt("R100", Variant("BKE"));
  c.putAt("S100", Variant("SigS"));
  c.putAt("T100", Variant("SigE"));
  c.putAt("U100", Variant("InclS"));
  c.putAt("V100", Variant("InclE"));
  // The internal standard's channel and matrix factor (its position among the element columns).
  const auto channels = [](std::int32_t row) {
    return calibrationRef(row, calibration_columns::kFirstElement) + ":" + cellR1C1(row, 200);
  };
  c.formulaAt("I100", "=INDEX(" + channels(calibration_rows::kChannelRow) + ",R50C3)&\"(ppm)\"");
  c.formulaAt("J100", "=1/INDEX(" + channels(calibration_rows::kFactorRow) + ",R50C3)");
}

// The matrix and the columns of an inclusion run.
void writeInclusionCells(InfoCells& c) {
  sheet::Sheet& info = c.info;
  c.put(CellId::InclusionMatrixKey, Variant("Oxide/Ele"));
  c.put(CellId::InclusionMatrixForm, Variant("OxideForm"));
  info.decor().setComment(50, 9, hiddenComment("IS of Fluid inclusion"));
  info.decor().setComment(50, 8, hiddenComment("IS or AYFC for Fluid inclusion"));
  info.decor().setComment(80, 8, shownComment("Matrix used for all inclusions", 40, 0));
  c.put(CellId::FixedInterval, Variant());
  // The inclusion window's columns of the analysis rows; the host
  // proportion and the targets have their own, beside the active-analysis
  // marker and value (AA, AB) of every laser run.
  namespace ic = inclusion_columns;
  info.setValue(ic::kLabelRow, ic::kGivenValue, Variant("ISInclusion"));
  info.setValue(ic::kLabelRow, ic::kTargetRecord, Variant("SubMatrixEleRatio"));
  info.setValue(ic::kHeaderRow, ic::kNormalizingContent, Variant("IN Normalized to:"));
  info.setValue(ic::kHeaderRow, ic::kFeRatio, Variant("Fe2+/TFe(IN)"));
  info.decor().setComment(ic::kHeaderRow, ic::kGivenValue,
                          shownComment("Internal standard for Inclusion (ppm)", 40, -40));
  info.setValue(ic::kHeaderRow, ic::kHostProportion, Variant("Host/(Host + Inclusion)"));
}

// The isotope standard of the fractionation factors and the interference set-up of
// the calculation type.
void writeIsotopeSetUp(InfoCells& c, const RunState& rs) {
  // The isotope QC chosen in the main setting window is the standard whose
  // mean fractionation factors D93 and E93 show, until the analyst picks
  // another (the window's box shows its list's first item again by now).
  const auto ffStandard = [&] {
    c.putAt("D92", rs.QCIsotope.name);
    c.putAt("E92", rs.QCIsotope.name);
  };
  if (rs.ProDataType == ProDataType::SrIsoRatio) {
    ffStandard();
    LoadRbSrInterference();
  } else if (rs.ProDataType == ProDataType::NdIsoRatio) {
    c.putAt("D91", Variant("146Nd/144Nd"));
    ffStandard();
    LoadSmNdInterference();
  } else if (rs.ProDataType == ProDataType::HfIsoRatio) {
    c.putAt("A91", Variant("Fractionation Factors"));
    c.putAt("D91", Variant("179Hf/177Hf"));
    ffStandard();
    LoadLuYbHfInterference();
  } else if (rs.ProDataType == ProDataType::OsIsoRatio) {
    ffStandard();
    LoadReOsInterference();
    // As in Sr runs: the interference method "CR" that the analysis sheets
    // record, taken from a reference material by average, so that the
    // settings window shows it.
    c.put(CellId::InterfFitMode, 3);
  }
  if (rs.SinglePulseMode) c.put(CellId::IsotopeSystem, Variant("SPData"));
}

}  // namespace

void InitInformationSheet() {
  RunState& rs = run();
  SpreadsheetView& view = spreadsheetView();
  const MainWindowOptions& options = mainWindowOptions();
  ui::handleFailure(
      [&] {
        setProgress("Collecting Information for Correction/Calibration!");
        view.activeWindowState = -4137;
        view.horizontalScrollBar = false;
        view.verticalScrollBar = false;
        view.sheetTabs = false;

        if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
        sheet::Workbook& wb = *rs.ExcelBook;
        const bool solution = rs.DataKind == DataKind::Solution;

        rs.WorkbookName = wb.name();
        rs.SaveFolder = rs.RawDataFolder;
        rs.CalibrationStrategy = CalibrationStrategy::AllComponents;
        rs.ActiveSampNum = 1;
        rs.ActiveEleCol = 5;
        rs.Captions[Caption::NIS] = rs.Captions[solution ? Caption::InternalStdEle : Caption::NormalizingEle];

        if (rs.SinglePulseMode) addSheetBeforeActive(wb, "SPDataSum");
        if (rs.ProDataType == ProDataType::LaserIsotopeAge || isIsoRatioTypeOf(rs.ProDataType, rs.IsotopeSystem))
          addSheetBeforeActive(wb, "AllBK");

        sheet::Sheet& info = sheetOf(wb, "Information");
        sheet::TextQuerySettings importSettings;  // tab and comma, trailing minus numbers
        importSettings.tab = true;
        importSettings.comma = true;
        // The template is checked first: a missing, empty, garbled or cut one
        // stops the run naming it (below).
        const std::filesystem::path infoTemplate = commonParameterFile("InformationSheet.csv");
        checkInformationTemplate(infoTemplate);
        sheet::TextQueryImport(info, "A1", infoTemplate.string(), importSettings);

        InfoCells cells{info};
        writeRunCells(cells, rs, view, options);
        if (!solution) {
          writeMatrixAndHeader(cells, rs);
          if (rs.SampleType.is(SampleKind::Inclusion)) writeInclusionCells(cells);
          writeIsotopeSetUp(cells, rs);
        }
        info.setScrollArea("A99:BB600");
      },
      [&](const std::exception& e) {
        // A parameter file of the frame (the template, an interference file) that
        // cannot be used: the run stops here, before anything is computed.
        if (const auto* file = dynamic_cast<const ParameterFileError*>(&e)) StopRunForParameterFile(*file, rs.MsgTitle);
        showMessage("Error was found in Initialization!", MsgStyle::OKWarning, rs.MsgTitle);
      });
}

namespace {
// The scroll area of a hidden working sheet: nothing beyond its first cell.
constexpr const char* kHiddenSheetScrollArea = "A1";
}  // namespace

void ShowWorkingSheet(sheet::Sheet& s) {
  s.setVisibility(sheet::Visibility::Visible);
  if (s.scrollArea() == kHiddenSheetScrollArea) s.setScrollArea("");
}

void HideWorkingSheet(sheet::Sheet& s) {
  s.setVisibility(sheet::Visibility::VeryHidden);
  if (s.scrollArea().empty()) s.setScrollArea(kHiddenSheetScrollArea);
}

void HideWorkingSheets() {
  RunState& rs = run();
  SpreadsheetView& view = spreadsheetView();
  if (rs.ExcelBook == nullptr) return;
  sheet::Workbook& wb = *rs.ExcelBook;
  writeRunNotes(wb);
  static const std::array<std::string_view, 5> kShown = {"SignalSelection", "CaliFigure", "Report", "Information",
                                                         "Figures"};
  if (const sheet::Sheet* info = wb.sheet("Information")) view.activeSheet = info->name();
  // Ten times: hide the active sheet unless it is one of the shown ones, else
  // select the following sheet (a step does nothing when there is none, or it is
  // hidden).
  for (int step = 0; step < 10; ++step) {
    [&] {
      sheet::Sheet* active = wb.sheet(view.activeSheet);
      if (active == nullptr) return;
      const int idx = wb.sheetIndex(*active);
      const bool keep = std::any_of(kShown.begin(), kShown.end(), [&](std::string_view n) {
        return sheet::textEqualsIgnoreCase(n, active->name());
      });
      if (!keep) {
        active->setScrollArea(kHiddenSheetScrollArea);
        active->setVisibility(sheet::Visibility::VeryHidden);
        // The spreadsheet activates the next visible sheet, or the one before.
        for (int i = idx + 1; i < wb.sheetCount(); ++i)
          if (wb.sheetAt(i).visibility() == sheet::Visibility::Visible) {
            view.activeSheet = wb.sheetAt(i).name();
            return;
          }
        for (int i = idx - 1; i >= 0; --i)
          if (wb.sheetAt(i).visibility() == sheet::Visibility::Visible) {
            view.activeSheet = wb.sheetAt(i).name();
            return;
          }
        return;
      }
      if (idx + 1 >= wb.sheetCount()) return;
      sheet::Sheet& next = wb.sheetAt(idx + 1);
      if (next.visibility() != sheet::Visibility::Visible) return;
      view.activeSheet = next.name();
    }();
  }
}

}  // namespace peltrix::frame
