// The set-up of the calibration window (Form Load), its closing, the helpers
// the handlers share and which handler each event runs.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "calibration/run_bridge.h"
#include "calibration/calibration_figure.h"
#include "calibration/element_choices.h"
#include "calibration/external_calibration.h"
#include "calibration/strategy_cells.h"
#include "calibration/strategy_choices.h"
#include "calibrationwindow/califigure.h"
#include "calibrationwindow/detail.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/program_hooks.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::calibrationwindow {

namespace detail {

using namespace peltrix::ui;

bool laserRun() { return run().DataKind == DataKind::Laser; }
bool solutionRun() { return run().DataKind == DataKind::Solution; }

sheet::Sheet& sheetOf(const std::string& name) { return navigation::calculationSheet(name); }
sheet::Sheet* findSheet(const std::string& name) { return navigation::findCalculationSheet(name); }

bool showUnit(const std::string& unit) {
  auto& box = C<ComboBox>("EleUnit");
  if (!box.takesText(unit)) return false;
  box.setText(unit);
  return true;
}

void selectSheet(const std::string& name) {
  sheet::Sheet& s = sheetOf(name);
  if (s.visibility() != sheet::Visibility::Visible)
    throw ui::StatementFailure("the sheet \"" + name + "\" is hidden and cannot be selected");
  frame::spreadsheetView().activeSheet = s.name();
}

void selectSheetIfShown(const std::string& name) {
  sheet::Sheet* s = findSheet(name);
  if (s != nullptr && s->visibility() == sheet::Visibility::Visible) frame::spreadsheetView().activeSheet = s->name();
}

bool activeSheetIs(const std::string& name) {
  return sheet::textEqualsIgnoreCase(frame::spreadsheetView().activeSheet, name);
}

long long activeColumn() { return static_cast<long long>(run().ActiveEleCol); }

bool reported(std::string_view what, const std::function<void()>& step) {
  return ui::handleFailure(step, [&](const std::exception& e) {
    ui::msgBox(std::string(what) + " failed: " + e.what() + "\nThe calculation stays open.", MsgButtons::OK,
               MsgIcon::Exclamation, run().MsgTitle);
  });
}

bool chooseListEntry(ComboBox& list, int index) {
  if (index < -1 || index >= list.listCount()) return false;
  list.setListIndex(index);
  return true;
}

TypedBoxes& typedBoxes() {
  static TypedBoxes t;
  return t;
}

namespace {
const ui::StartState typedBoxesAtStart(ui::Layer::Windows, [] { typedBoxes() = TypedBoxes{}; });
}  // namespace

void showInBox(const char* box, const std::string& text) {
  ++typedBoxes().programWrites;
  struct Done {
    ~Done() { --typedBoxes().programWrites; }
  } done;
  C<TextBox>(box).setText(text);
}

std::string boxText(const sheet::Value& v) {
  if (!v.isNumber()) return variantText(v);
  // Four significant digits: a slope of 0.008123 reads "0.008123", not "0.008".
  const double a = std::fabs(v.number());
  if (a == 0) return "0";
  if (a >= 1e5 || a < 1e-4) return sheet::formatValue(v, "0.000E+00");
  const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(a))), 0, 7);
  return sheet::formatValue(v, decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0'));
}

namespace {

int asInt(const Variant& v) { return static_cast<int>(variantNumber(v)); }

// Step 7 of the set-up: a solution run.
void solutionSetup(Window& w) {
  RunState& r = run();
  w.menu("SHCiSheet").setVisible(true);
  // A solution workbook has no "ElementSummary" (a laser run's sheet).
  w.menu("SHESSheet").setEnabled(false);
  w.menu("TRAAnalysis").setEnabled(false);
  w.menu("ModelComponent").setEnabled(false);
  w.control("NoCal").setEnabled(true);
  w.control("NoCalAll").setEnabled(true);
  w.menu("ShowStandResult").setVisible(true);
  w.menu("ExportIntensity").setVisible(false);
  w.control("CorrOxideAll").setEnabled(true);
  w.menu("SettingP").setEnabled(static_cast<bool>(frame::programHooks().showSolutionSettings));
  for (const char* u : {"Concentration", "Counts", "OxideCorCon"}) w.get<ComboBox>("EleUnit").addItem(u);
  // The analysis list of the REE view: the rows of the solution "Report"
  // (reference rows are listed under the name the report gives them).
  if (sheet::Sheet* report = findSheet("Report")) {
    auto& analyses = w.get<ComboBox>("Analyses");
    const int rows = r.StdNum + r.AnalysisNum;
    for (int i = 1; i <= rows && i <= 500; ++i) {
      const int row = frame::report_rows::kFirstAnalysisRow - 1 + i;
      std::string name = variantText(report->value(row, frame::report_columns::kSampleName));
      if (report->text(row, frame::report_columns::kNumber) == "Ref") name += "Ref";
      r.AnalysisTable(static_cast<std::size_t>(i)).name = name;
      analyses.addItem(name);
    }
  }
  // The element last shown in the chart (its index in the chart mirror's channel row).
  if (sheet::Sheet* cal = findSheet("Calibration")) {
    const long long cc = calibration::chartMirrorColumn();
    const int index = asInt(cal->value(frame::calibration_rows::kChannelRow, static_cast<std::int32_t>(cc)));
    if (chooseListEntry(w.get<ComboBox>("ElementName"), index - 1)) ChooseElement(true);
  }
}

// Step 8: a laser run.
void laserSetup(Window& w) {
  RunState& r = run();
  w.menu("SettingP").setEnabled(false);
  // A laser workbook has no "LastReport" (a solution report's sheet).
  w.menu("SHLRSheet").setEnabled(false);
  // The results of the standards are a solution run's.
  w.control("MSCLabel6").setVisible(false);
  if (r.ProDataType == ProDataType::LaserElementContent) {
    w.menu("ModelComponent").setEnabled(true);
    if (const std::optional<Variant> form = navigation::calculationCell(frame::CellId::MatrixForm))
      if (const auto m = calibration::SampleMatrixOfForm(variantText(*form)))
        w.menu(calibration::SampleMatrixCellsOf(*m).name).setChecked(true);
  }
  const auto noNormalisation = [&] {
    for (const char* m : {"AYCFData", "ESISData"}) w.menu(m).setChecked(false);
    w.menu("SESData").setChecked(true);
    auto& nis = w.get<CheckBox>("ChooseNIS");
    nis.setChecked(false);
    nis.setEnabled(false);
    nis.setCaption("No normalization was applied");
  };
  if (r.ProDataType != ProDataType::HfIsoRatio)
    w.control("ChooseNIS").setEnabled(true);
  else
    noNormalisation();
  for (const char* u : {"major", "trace"}) w.get<ComboBox>("EleUnit").addItem(u);
  if (navigation::calculationCell(frame::CellId::ShowElementSummary))
    frame::clearCell(navigation::calculationWorkbook(), frame::CellId::ShowElementSummary);
  // The stored strategy marks its item (an Hf run keeps its plain calibration).
  if (r.ProDataType != ProDataType::HfIsoRatio) {
    if (r.CalibrationStrategy == CalibrationStrategy::InternalStandard) {
      w.menu("ESISData").setChecked(true);
      w.menu("AYCFData").setChecked(false);
      w.menu("SESData").setChecked(false);
    } else if (r.CalibrationStrategy == CalibrationStrategy::AllComponents) {
      w.menu("ESISData").setChecked(false);
      w.menu("AYCFData").setChecked(true);
      w.menu("SESData").setChecked(false);
    } else if (r.CalibrationStrategy == CalibrationStrategy::Simple) {
      // The stored plain strategy shows as its own item, with the normalising box off.
      noNormalisation();
    }
  }
  {
    auto& analyses = w.get<ComboBox>("Analyses");
    for (int i = 1; i <= r.AnalysisNum; ++i)
      analyses.addItem(r.AnalysisTable(static_cast<std::size_t>(i)).name);
    chooseListEntry(analyses, r.ActiveSampNum - 1);
  }
  // Where the QC analyses span a short part of the session, the analyses
  // beyond them take the factor of the nearest QC: the run said so when it
  // corrected the drift; a reopened result says it once, on opening: which
  // elements, which span (none without "Calculation").
  const std::vector<calibration::ShortDriftSpan> spans = r.ReopenFlag && findSheet("Calculation") != nullptr
                                                             ? calibration::ShortDriftSpans()
                                                             : std::vector<calibration::ShortDriftSpan>{};
  if (!spans.empty()) {
    std::string text;
    for (std::size_t i = 0; i < spans.size();) {
      std::string names;
      std::size_t j = i;
      for (; j < spans.size() && spans[j].first == spans[i].first && spans[j].last == spans[i].last; ++j)
        names += (j > i ? ", " : "") +
                 r.IsotopeTable(static_cast<std::size_t>(spans[j].col - 4)).label;
      const int percent = static_cast<int>(std::lround(100.0 * spans[i].share));
      text += "The QC analyses of " + names + " span analyses " + std::to_string(spans[i].first) + " to " +
              std::to_string(spans[i].last) + " of " + std::to_string(r.AnalysisNum) + " (" +
              std::to_string(percent) + " % of the session" + (spans[i].alongTime ? "'s time" : "") +
              ").\n";
      i = j;
    }
    text += "The analyses before and after them take the drift factor of the nearest QC analysis: their drift "
            "beyond the QC analyses is not corrected. \"All\" beside \"Time-drift correction\" switches it for "
            "every element at once.";
    ui::msgBox(text, MsgButtons::OK, MsgIcon::Information, r.MsgTitle);
  }
  // The element of the signal selection window; in a reopened result the one
  // its calibration chart showed when it was saved (the chart mirror's index),
  // as the analyst left it. Its refresh always runs, so the boxes, the unit and
  // the chart show that element from the start.
  int index = r.ActiveEleCol - 5;
  if (sheet::Sheet* cal = findSheet("Calibration"); r.ReopenFlag && cal != nullptr) {
    const Variant shown = cal->value(frame::calibration_rows::kChannelRow,
                                     static_cast<std::int32_t>(calibration::chartMirrorColumn()));
    if (shown.isNumber()) index = asInt(shown) - 1;
  }
  if (chooseListEntry(w.get<ComboBox>("ElementName"), index)) ChooseElement(true);
}

}  // namespace

void FormLoad(Window& w) {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  if (!shell::EnglishInterface()) shell::ChineseCaliFigure(w);
  w.menu("ModelComponent").setEnabled(true);
  view.fullScreen = true;
  view.chartBarVisible = false;
  if (r.ExcelBook != nullptr) {  // the figure sheet of the run's workbook
    sheet::Sheet& figure = calibration::EnsureCalibrationFigureSheet();
    figure.setVisibility(sheet::Visibility::Visible);
    view.activeSheet = figure.name();
  }
  // The report (through the program's report window) and the intensity export.
  {
    const frame::ProgramHooks& hooks = frame::programHooks();
    w.menu("ExportReport").setEnabled(hooks.showReportWindow && hooks.showCalibrationModeNotice);
    w.menu("ExportIntensity").setEnabled(true);
  }
  // The REE patterns and their export wait for the charts of "Figures".
  if (sheet::Sheet* figures = findSheet("Figures")) {
    const bool charts = !figures->decor().charts.empty();
    w.menu("ShowREE").setEnabled(charts);
    w.menu("ExportREE").setEnabled(charts && static_cast<bool>(frame::programHooks().exportREEFigures));
  }

  // The normalising element.
  if (const std::optional<Variant> stored = navigation::calculationCell(frame::CellId::InternalStandard)) {
    const std::string label = variantText(*stored);
    r.InternalStandard = label;
    auto& nis = w.get<CheckBox>("ChooseNIS");
    nis.setChecked(!(label.empty() || label == "Element"));
    // A laser result that names its normalising or internal-standard element
    // (a reopened one) shows it, as the box did when it was ticked.
    if (nis.checked() && laserRun()) nis.setCaption(r.Captions[Caption::NIS] + "/" + label);
  }
  {
    auto& elements = w.get<ComboBox>("ElementName");
    for (int i = 1; i <= r.IsotopeNum; ++i) elements.addItem(r.IsotopeTable(static_cast<std::size_t>(i)).label);
  }
  if (sheet::Sheet* cal = findSheet("Calibration")) {
    auto& standards = w.get<ComboBox>("Standards");
    for (int i = 0; i < r.CaliStdAnalysisNum; ++i)
      standards.addItem(
          cal->text(frame::calibration_rows::kFirstStandardRow + i, frame::calibration_columns::kNumber) + "_" +
          cal->text(frame::calibration_rows::kFirstStandardRow + i, frame::calibration_columns::kStandardName));
  }

  if (solutionRun())
    solutionSetup(w);
  else
    laserSetup(w);

  r.ActiveStdNum = 1;
  if (auto& standards = w.get<ComboBox>("Standards"); standards.listIndex() == 0)
    StandardsClick();
  else
    chooseListEntry(standards, 0);
  view.screenUpdating = true;
  w.get<CheckBox>("ChangeEle").setChecked(true);
  view.visible = true;
  shell::HideWelcome();
}

void attachHandlers(Window& w) {
  attachElementHandlers(w);
  attachStrategyHandlers(w);
  attachMenuHandlers(w);
}

void FormUnload(Window& w, bool& cancel) {
  if (frame::programHooks().askCloseQuestion) frame::programHooks().askCloseQuestion(w, false, cancel);
}

}  // namespace detail

}  // namespace peltrix::calibrationwindow
