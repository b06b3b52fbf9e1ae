// IsotopeCorCal: loading and restoring the window from the workbook, the pick
// of a material, the reset of the isotope QC/external standard, the analyses of
// the standard that take part, the two calibration boxes, the "Ignore
// interferences" box and the display of the fractionation factors.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "isotopes/run_bridge.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/isotope_settings.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "signalwindow/choose_integral.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::isotopewindows {

using namespace peltrix::ui;
using enum frame::CellId;
using frame::num;

namespace detail {

namespace {

Window& W() { return IsotopeCorCal(); }
// static_cast truncates toward zero, so a stored 2.9 gives 2.
int asInt(const Variant& v) { return static_cast<int>(variantNumber(v)); }


// The analyses that StandardList shows, as (material, analysis) of the
// isotope-standard table, in list order.
std::vector<std::pair<int, int>>& standardEntries() {
  // Entry k belongs to item k of StandardList. The list and this vector are always cleared and
  // filled together, and setUseFlagClick relies on that match.
  static std::vector<std::pair<int, int>> e;
  return e;
}
const ui::StartState standardEntriesAtStart(ui::Layer::Windows, [] { standardEntries().clear(); });

// The (material, analysis) of column col of "Information" rows 31 to 34.
std::pair<int, int> entryOfColumn(int col) {
  // Columns begin at 5 (column E), and each material takes as many columns as it has analyses.
  // Example: with counts 3 and 2, columns 5 to 7 give {1,1} to {1,3}, column 8 gives {2,1}, and
  // column 10 is past the end and gives {0,0}.
  const int materials = run().IsoStdNum;
  int first = 5;
  for (int s = 1; s <= materials; ++s) {
    const int count = isotopes::IsotopeStandardCount(s);
    if (col < first + count) return {s, col - first + 1};
    first += count;
  }
  return {0, 0};
}

// These are the run types for which setUpFrames hides the fractionation and interference frames.
bool ratioRunWithoutFrames() {
  const peltrix::ProDataType t = run().ProDataType;
  return t == ProDataType::LaserIsotopeAge || t == ProDataType::LiIsoRatio || t == ProDataType::PbIsoRatio;
}

// The name of the isotope QC/external standard in force, read from its cell.
std::string d33() { return variantText(cell(QCIsotopeName)); }

void setUsedCaption(const std::string& text) { corCal<Label>("UsedExternalStandard").setCaption(text); }

// Form Load, step 4: the analyses of every material whose name begins with the
// name of the isotope QC (the displayed text of row 34 from column E).
void fillStandardListByPrefix() {
  // Items are added without clearing the combo box; only standardEntries is reset here. Each shown
  // label comes from row 32, while the prefix match tests row 34 of the same column.
  auto& list = corCal<ComboBox>("StandardList");
  sheet::Sheet& info = sheetOf("Information");
  const std::string qc = run().QCIsotope.name;
  standardEntries().clear();
  const int count = run().IsoStdAnalysisNum;
  for (int i = 1; i <= count; ++i) {
    const std::string name = info.text(34, 4 + i);
    // A name shorter than the QC name cannot compare equal, so it is skipped.
    if (name.compare(0, qc.size(), qc) != 0) continue;
    list.addItem(info.text(32, 4 + i));
    standardEntries().push_back(entryOfColumn(4 + i));
  }
}

// The calibration boxes from the flag rows (the handlers do not act: the
// window is not armed while it loads).
void restoreCalibrationBoxes() {
  auto& drift = corCal<CheckBox>("TimeDriftCorr");
  auto& ext = corCal<CheckBox>("ExternalCalibration");
  // With no analyses of the standard in force, both boxes are disabled whatever the flag rows say.
  if (run().QCIsotope.count == 0) {
    drift.setChecked(false);
    drift.setEnabled(false);
    ext.setEnabled(false);
    // Why both boxes are off: the standard in force was not measured.
    setUsedCaption("No analysis of " + d33() + " in this run");
    return;
  }
  switch (isotopes::ReadCalibrationState()) {
    case isotopes::CalibrationState::DriftOnly:
      // As ticking "Time-drift correction" leaves it: external calibration can be added.
      ext.setChecked(false);
      ext.setEnabled(true);
      drift.setChecked(true);
      break;
    case isotopes::CalibrationState::Neither:
      ext.setChecked(false);
      ext.setEnabled(false);
      drift.setChecked(false);
      break;
    // Neither box's enabled state is touched in this case, so each keeps its current state.
    case isotopes::CalibrationState::DriftAndExternal:
      drift.setChecked(true);
      ext.setChecked(true);
      break;
  }
}

// Form Load, step 7: the frames and captions of the calculation type.
void setUpFrames() {
  RunState& r = run();
  const peltrix::ProDataType t = r.ProDataType;
  if (ratioRunWithoutFrames()) {
    corCal<Frame>("FFComparison").setVisible(false);
    corCal<Frame>("InterferenceEleIsoR").setVisible(false);
    corCal<CheckBox>("NoInterferenceCorr").setVisible(false);
    // Only the standard's part is shown: the window ends below it.
    Rect g = W().geometry();
    // The window height is set to the standard's part plus the title bar.
    g.height = 2160 + kTitleHeight;
    W().setGeometry(g);
    return;
  }
  corCal<Frame>("FFComparison").setVisible(true);
  corCal<Frame>("InterferenceEleIsoR").setVisible(true);
  corCal<CheckBox>("NoInterferenceCorr").setVisible(true);
  // Sr and Os runs hide the analyte-factor option. Nd and Hf runs hide the "calculated by
  // standard" option and its R-or-F group; for those runs the RorFR caption is not set.
  const bool srOs = t == ProDataType::SrIsoRatio || t == ProDataType::OsIsoRatio;
  const bool ndHf = t == ProDataType::NdIsoRatio || t == ProDataType::HfIsoRatio;
  if (srOs) corCal<OptionButton>("AnalyteFF").setVisible(false);
  if (ndHf) {
    corCal<OptionButton>("CalculatedbySTD").setVisible(false);
    corCal<Frame>("RorFGroup").setVisible(false);
  }
  corCal<Frame>("FractionCorrGroup").setCaption(analyteCaption());
  corCal<OptionButton>("MeasuredbySTD").setCaption(r.Captions[Caption::MeasuredbySTD]);
  corCal<OptionButton>("CalculatedbySTD").setCaption(r.Captions[Caption::CalculatedbySTD]);
  if (!ndHf) corCal<OptionButton>("RorFR").setCaption(r.Captions[Caption::RorFR]);
  const std::string isobars = r.IsobarIsotope(2) + r.IsobarIsotope(3) + r.IsobarIsotope(4);
  auto& ignore = corCal<CheckBox>("NoInterferenceCorr");
  ignore.setCaption("Ignore " + isobars + " interferences on " + r.IsobarIsotope(1));
  ignore.setToolTip("If " + isobars + " content in the sample are too low to be accurately measured, please use this option!");
}

// The pick of a material (Click of IsoStdList).
void isoStdListClick() {
  RunState& r = run();
  auto& list = corCal<ComboBox>("IsoStdList");
  // listIndex is 0-based, while IsoStdIndex and the standard table are 1-based, which is why pos +
  // 1 is used below.
  const int pos = list.listIndex();
  r.IsoQCStdNames(1) = d33();
  r.IsoQCStdNames(2) = list.text();
  // The fractionation-standard cells and the factor display change only while IsoRSetting is
  // checked and the frames are shown.
  if (guardOn() && !ratioRunWithoutFrames()) {
    r.InterfStd(1) = variantText(cell(InterfStdName));
    setCell(FFStdName, Variant(list.text()));
    setCell(FFStdName2, Variant(list.text()));
    setCell(FFStdPosition, Variant(static_cast<double>(pos)));
    corCal<Label>("STDName").setCaption(list.text() + " Ave");
    ChangeFractionationFactor();
  }
  r.IsoStdIndex = static_cast<int>(pos + 1);
  auto& analyses = corCal<ComboBox>("StandardList");
  analyses.clear();
  standardEntries().clear();
  const int s = pos + 1;
  // Lists the picked material's analyses, at most 50, and records each one's (material, analysis)
  // pair.
  for (int j = 1; j <= isotopes::IsotopeStandardCount(s) && j <= 50; ++j) {
    analyses.addItem(variantText(r.IsoStdTable(static_cast<std::size_t>(s), static_cast<std::size_t>(j)).label));
    standardEntries().emplace_back(s, j);
  }
}

const char* kSelectStandard = "Please select the standard that you used for external calibration!";

// "Reset isotope QC/ExtSTD": the picked material becomes the QC/external standard.
void resetExternalStandardsClick() {
  RunState& r = run();
  auto& list = corCal<ComboBox>("IsoStdList");
  // Returns at once when the picked material is already the QC/external standard.
  if (r.IsoQCStdNames(2) == d33()) return;
  if (list.listIndex() < 0) {
    msgBox(kSelectStandard, MsgButtons::OKCancel, MsgIcon::Question, r.MsgTitle);
    return;
  }
  // Screen updating stays off until the function returns.
  ScreenOff screen;
  activateWorkbook();
  isotopes::SetIsotopeStandardInForce(list.listIndex() + 1);
  setUsedCaption("QC/ExtSTD: " + list.text());
  auto& drift = corCal<CheckBox>("TimeDriftCorr");
  auto& ext = corCal<CheckBox>("ExternalCalibration");
  // For LaserIsotopeAge runs the boxes keep their enabled state.
  if (r.ProDataType != ProDataType::LaserIsotopeAge) {
    if (r.QCIsotope.count == 0) {
      drift.setChecked(false);
      drift.setEnabled(false);
      ext.setEnabled(false);
    } else {
      drift.setEnabled(true);
      ext.setEnabled(true);
    }
  }
  // Drift off gives Uncalibrated, whatever the state of the external box. Drift on with external
  // gives Calibrated. Drift on alone gives DriftOnly.
  const StandardMark mode = !drift.checked()  ? StandardMark::Uncalibrated
                            : ext.checked()    ? StandardMark::Calibrated
                                               : StandardMark::DriftOnly;
  isotopes::CalibrateIsotopeRatioByStandard(2, mode);
  sheet::Workbook& wb = activateWorkbook();
  // Brings the SignalSelection sheet to the front when the workbook has one.
  if (wb.sheet("SignalSelection") != nullptr) frame::spreadsheetView().activeSheet = "SignalSelection";
}

// "Validate" (used) and "Cancel" (not used) for the picked analysis of the standard.
void setUseFlagClick(bool used) {
  RunState& r = run();
  auto& list = corCal<ComboBox>("IsoStdList");
  auto& analyses = corCal<ComboBox>("StandardList");
  const int k = analyses.listIndex();
  // k is also checked against standardEntries, so an item without a recorded entry is refused.
  if (k < 0 || list.listIndex() < 0 || k >= static_cast<int>(standardEntries().size())) {
    msgBox(kSelectStandard, MsgButtons::OKCancel, MsgIcon::Question, r.MsgTitle);
    return;
  }
  const auto [s, j] = standardEntries()[static_cast<std::size_t>(k)];
  isotopes::SetIsotopeStandardUseFlag(s, j, used);
  // Unlike the reset, this path never uses Uncalibrated: the external box alone picks between
  // Calibrated and DriftOnly.
  const StandardMark mode =
      corCal<CheckBox>("ExternalCalibration").checked() ? StandardMark::Calibrated : StandardMark::DriftOnly;
  isotopes::RecalibrateByIsotopeStandard(list.text(), mode);
  ChangeFractionationFactor();
}

void noInterferenceCorrClick() {
  activateWorkbook();
  // The flag is written on the sheet of the analysis that the signal window currently shows.
  isotopes::SetInterferenceCorrectionIgnored(currentAnalysisSheet(), corCal<CheckBox>("NoInterferenceCorr").checked());
}

void calibrationBoxClick() {
  // Both calibration boxes share this handler, and it acts only while IsoRSetting is checked.
  if (guardOn()) ExternalCalibrationTimedriftCorrection();
}

}  // namespace

void IsotopeCorCalLoad(Window& w) {
  RunState& r = run();
  if (!englishInterface()) shell::ChineseIsotopeCorCal(w);
  eachIgnoringFailure({
      [&] {
        auto& list = corCal<ComboBox>("IsoStdList");
        const int materials = r.IsoStdNum;
        // At most 15 materials are listed, each by the name in its first table entry.
        for (int s = 1; s <= materials && s <= 15; ++s)
          list.addItem(r.IsoStdTable(static_cast<std::size_t>(s), 1).name);
      },
      [] { fillStandardListByPrefix(); },
      [] { setUsedCaption("QC/ExtSTD: " + d33()); },
      [] { restoreCalibrationBoxes(); },
      [] { setUpFrames(); },
  });
  // Only runs without frames restore the material list's selection from the QC position cell. An
  // out-of-range position leaves the list unselected.
  if (ratioRunWithoutFrames())
    ignoreFailure([&] {
      const int pos = asInt(cell(QCIsotopePosition));
      auto& list = corCal<ComboBox>("IsoStdList");
      if (pos >= 0 && pos < list.listCount()) list.setListIndex(pos);
    });
  // Runs after the material list is filled, because it selects an item by position.
  LoadingFractionationFactors();
}

void IsotopeCorCalUnload(Window&) {
  // Unchecking IsoRSetting turns guardOn off, so the handlers and the factor boxes stop acting
  // once the window closes.
  if (ui::MenuItem* m = signalwindow::ChooseIntegral().findMenu("IsoRSetting")) m->setChecked(false);
}

void attachIsotopeCorCalHandlers(Window& w) {
  w.get<ComboBox>("IsoStdList").on(Event::Click, [] { isoStdListClick(); });
  w.get<CommandButton>("ResetExternalStandards").on(Event::Click, [] { resetExternalStandardsClick(); });
  w.get<CommandButton>("AddStd").on(Event::Click, [] { setUseFlagClick(true); });
  w.get<CommandButton>("DeleteStd").on(Event::Click, [] { setUseFlagClick(false); });
  w.get<CheckBox>("ExternalCalibration").on(Event::Click, [] { calibrationBoxClick(); });
  w.get<CheckBox>("TimeDriftCorr").on(Event::Click, [] { calibrationBoxClick(); });
  w.get<CheckBox>("NoInterferenceCorr").on(Event::Click, [] { noInterferenceCorrClick(); });
}

}  // namespace detail

using detail::asInt;
using detail::corCal;

void LoadingFractionationFactors() {
  RunState& r = run();
  auto& list = corCal<ComboBox>("IsoStdList");
  eachIgnoringFailure({
      [&] {
        // Runs without frames store the material position in the QC cell; the others store it in
        // the fractionation-standard cell. A stored value that is neither a number nor blank
        // selects nothing.
        const Variant stored = detail::cell(detail::ratioRunWithoutFrames() ? QCIsotopePosition : FFStdPosition);
        const int pos = asInt(stored);
        if (stored.isNumber() || variantIsBlank(stored))
          if (pos >= 0 && pos < list.listCount()) list.setListIndex(pos);
      },
      [&] { corCal<Label>("STDName").setCaption(variantText(detail::cell(FFStdName)) + " Ave"); },
      [&] {
        corCal<Label>("SampleName")
            .setCaption(r.AnalysisTable(static_cast<std::size_t>(detail::activeAnalysis())).name);
      },
      [&] { corCal<Label>("FF1Name").setCaption(variantText(detail::cell(FFRatio1Name))); },
      [&] { corCal<Label>("FF2Name").setCaption(variantText(detail::cell(FFRatio2Name))); },
  });
  // A run with one fractionation factor hides the second factor's name, standard box and sample
  // box.
  if (r.FFNum == 1)
    for (const char* name : {"FF2Name", "STDFF2", "SamFF2"}) detail::W().control(name).setVisible(false);
  eachIgnoringFailure({
      [&] {
        // The code maps 0 to CorrInsFF and 1 to CorrAveFF. Any other value picks ApplyFFofSTD with
        // LinearFit1 when it is 2, otherwise Average1; for example, 3 gives ApplyFFofSTD and
        // Average1.
        const int k91 = asInt(detail::cell(AnalyteFFMethod));
        if (k91 == 0) {
          corCal<OptionButton>("CorrInsFF").setValue(true);
        } else if (k91 == 1) {
          corCal<OptionButton>("CorrAveFF").setValue(true);
        } else {
          corCal<OptionButton>("ApplyFFofSTD").setValue(true);
          corCal<OptionButton>(k91 == 2 ? "LinearFit1" : "Average1").setValue(true);
        }
      },
      [&] {
        // Same pattern for the interference fit: 0 gives AnalyteFF and 1 gives MeasuredbySTD.
        // Other values give CalculatedbySTD, RorFR when the method cell reads "CR" (otherwise
        // RorFF), and LinearFit2 only for 2.
        const int k52 = asInt(detail::cell(InterfFitMode));
        if (k52 == 0) {
          corCal<OptionButton>("AnalyteFF").setValue(true);
        } else if (k52 == 1) {
          corCal<OptionButton>("MeasuredbySTD").setValue(true);
        } else {
          corCal<OptionButton>("CalculatedbySTD").setValue(true);
          corCal<OptionButton>(variantText(detail::cell(InterfMethod)) == "CR" ? "RorFR" : "RorFF").setValue(true);
          corCal<OptionButton>(k52 == 2 ? "LinearFit2" : "Average2").setValue(true);
          corCal<Frame>("InterferenceEleIsoR")
              .setCaption(detail::interferenceCaption(variantText(detail::cell(InterfStdName))));
        }
      },
  });
  // If the current analysis has no sheet, the box keeps its state.
  if (!detail::ratioRunWithoutFrames())
    if (sheet::Sheet* s = detail::findCurrentAnalysisSheet())
      corCal<CheckBox>("NoInterferenceCorr").setChecked(isotopes::InterferenceCorrectionIgnored(*s));
}

void ExternalCalibrationTimedriftCorrection() {
  RunState& r = run();
  detail::activateWorkbook();
  auto& drift = corCal<CheckBox>("TimeDriftCorr");
  auto& ext = corCal<CheckBox>("ExternalCalibration");
  const std::string standard = detail::d33();
  // Ticking drift enables the external box. Clearing drift clears and disables it and empties the
  // caption, so external calibration is never left on without drift correction.
  if (drift.checked()) {
    if (ext.checked()) {
      isotopes::WriteCalibrationState(isotopes::CalibrationState::DriftAndExternal);
      detail::setUsedCaption(standard + " as QC/ExtSTD");
    } else {
      isotopes::WriteCalibrationState(isotopes::CalibrationState::DriftOnly);
      detail::setUsedCaption(standard + " as QC");
      ext.setEnabled(true);
    }
  } else {
    if (ext.checked()) ext.setChecked(false);  // its handler comes back here, to the same state
    isotopes::WriteCalibrationState(isotopes::CalibrationState::Neither);
    ext.setEnabled(false);
    detail::setUsedCaption("");
  }
  (void)r;
}

void ChangeFractionationFactor() {
  RunState& r = run();
  const int a = detail::activeAnalysis();
  const auto box = [](const char* name, const Variant& v) {
    // An error value, or the text "ERR", shows as "Error"; anything else is shown with four
    // decimals.
    const bool error = v.isError() || (v.isText() && v.text() == "ERR");
    corCal<TextBox>(name).setText(error ? std::string("Error") : sheet::formatValue(v, "0.0000"));
  };
  if (detail::guardOn()) {
    // Sample factors are read from the Calculation sheet at row a + 3, columns DataColNum + 5 and
    // + 6. For example, a = 2 and DataColNum = 10 give row 5, columns 15 and 16.
    const long long DC = r.DataColNum;
    // Each box shows its cell when the workbook has the cell's sheet.
    sheet::Sheet* calc = navigation::findCalculationSheet("Calculation");
    if (const std::optional<Variant> v = navigation::calculationCell(FFStdMean1)) box("STDFF1", *v);
    if (calc != nullptr) box("SamFF1", calc->value(a + 3, static_cast<int>(DC + 5)));
    if (const std::optional<Variant> v = navigation::calculationCell(FFStdMean2)) box("STDFF2", *v);
    if (calc != nullptr) box("SamFF2", calc->value(a + 3, static_cast<int>(DC + 6)));
  }
  // The calibrated ratio of an isotope-ratio run; a U-Th-Pb run's box holds the concordance.
  if (frame::isotopeRatioType())
    if (sheet::Sheet* report = navigation::findCalculationSheet("Report"))
      signalwindow::ChooseIntegral().get<TextBox>("Concordance").setText(
          sheet::formatValue(report->value(a + 2, 5), "0.000000"));
}

}  // namespace peltrix::isotopewindows
