/*
 * Connects the global run state to the workbook-level isotope functions. Each wrapper builds its
 * inputs from run() and frame::runGeometry() and calls the overload that takes the workbook; most
 * return silently when the run has no ExcelBook. The ratio calibration is the one round trip: its
 * result is copied back into RunState, including the warning keys that stop a later recalibration
 * from repeating a message. The sections cover the ratio calibration, uncertainty settings,
 * isotope settings, common Pb and the isotope standard table.
 */
#include "isotopes/run_bridge.h"

#include "calibration/workbook_sheets.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/run_talk.h"
#include "frame/workbook_frame.h"
#include "import/run_bridge.h"
#include "isotopes/isotope_calibration.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

// Null when the run has no workbook or the workbook has no such sheet; callers pass that null on
// unchanged.
sheet::Sheet* runSheet(std::string_view name) {
  RunState& rs = run();
  return rs.ExcelBook ? rs.ExcelBook->sheet(name) : nullptr;
}

// ---------------------------------------------------------------- the calibration of the ratios

namespace {

StandardFactorInputs standardFactorInputs(const RunState& rs) {
  StandardFactorInputs in;
  in.geometry = frame::runGeometry();
  in.fractionFactorColumns = rs.FFNum;
  in.calculationType = rs.ProDataType;
  in.fitMode = rs.STDFFFitMode;
  // The standard is named only when IsoStdIndex lies in 1 to 15 and within the table's materials;
  // otherwise it stays empty, which the factor steps treat as no standard in force. The name comes
  // from the material's first analysis entry.
  const int s = rs.IsoStdIndex;
  if (s >= 1 && s <= 15 && s <= static_cast<int>(rs.IsoStdTable.materials()))
    in.standard = rs.IsoStdTable(static_cast<std::size_t>(s), 1).name;
  return in;
}

}  // namespace

IsotopeCalibrationInputs isotopeCalibrationInputs(int caller, std::optional<StandardMark> mark) {
  const RunState& rs = run();
  IsotopeCalibrationInputs in;
  // Caller 1 is the step after drift correction; any other value, such as the 2 passed by
  // RecalibrateByIsotopeStandard, makes this a recalibration that keeps the analyst's choices.
  in.firstOfRun = caller == 1;
  in.mark = mark;
  in.geometry = frame::runGeometry();
  in.calculationType = rs.ProDataType;
  in.isotopeSystem = rs.IsotopeSystem;
  in.isotopeRatioFile = rs.IsotopeRatioFile;
  in.material = rs.QCIsotope.name;
  in.materialAnalyses = rs.QCIsotope.count;
  in.elementQCAnalyses = rs.QCElement.count;
  in.standards = rs.IsoStdTable;
  in.standardMaterials = rs.IsoStdNum;
  in.listedAnalyses = rs.IsoStdAnalysisNum;
  in.materialIndex = rs.IsoStdIndex;
  in.fractionFactorColumns = rs.FFNum;
  for (int a = 1; a <= rs.AnalysisNum; ++a) {
    in.analysisNames.push_back(rs.AnalysisTable(static_cast<std::size_t>(a)).name);
    // True when CommonPbExclusion gives a reason, so the vector holds analysis a at a - 1, like
    // the names.
    in.commonPbExcluded.push_back(!CommonPbExclusion(a).empty());
  }
  in.materials = import::runMaterialsWhenAsked();
  in.lastReferenceWarning = rs.LastReferenceWarning;
  in.lastSingleStandardNotice = rs.LastSingleStandardNotice;
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  return in;
}

void CalibrateIsotopeRatioByStandard(int caller, std::optional<StandardMark> mark) {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) return;
  const IsotopeCalibrationResult out =
      CalibrateIsotopeRatioByStandard(*rs.ExcelBook, isotopeCalibrationInputs(caller, mark));
  rs.QCIsotope.name = out.material;
  rs.QCIsotope.count = out.materialAnalyses;
  rs.IsoStdIndex = out.materialIndex;
  // Use flags are only cleared here, never set, so analyses the analyst had excluded stay
  // excluded.
  for (const auto& [s, j] : out.leftOut)
    rs.IsoStdTable(static_cast<std::size_t>(s), static_cast<std::size_t>(j)).used = false;
  // The optional results overwrite the run state only when present; the warning keys below are
  // copied every time.
  if (out.listed) rs.IsoStdAnalysisIndex = *out.listed;
  if (out.firstAnalysis) rs.IsoStdFirstAnalysis = *out.firstAnalysis;
  if (out.qcListRow) rs.CalcQCListRow = *out.qcListRow;
  if (out.standardMark) rs.IsoStdMark = out.standardMark;
  rs.LastReferenceWarning = out.lastReferenceWarning;
  rs.LastSingleStandardNotice = out.lastSingleStandardNotice;
}

void CalibrateIsotopeRatiosAfterDrift() { CalibrateIsotopeRatioByStandard(1, run().IsoStdMark); }

std::string PreferredRatioUncertaintyFormula() {
  return PreferredRatioUncertaintyFormula(frame::runGeometry(), run().QCElement.count);
}

void IsotopicFractionFactorExtCal(int first, int last) {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) return;
  IsotopicFractionFactorExtCal(*rs.ExcelBook, standardFactorInputs(rs), first, last);
}

void CalculateRbReRatioBySTD() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) return;
  CalculateRbReRatioBySTD(*rs.ExcelBook, standardFactorInputs(rs));
}

Variant IsotopeReferenceValue(const std::string& material, int k) {
  return IsotopeReferenceValue(runSheet("R.V."), material, k);
}

bool RatiosWithoutInternalCorrection() { return RatiosWithoutInternalCorrection(run().ProDataType); }

int InterferingElementRatioColumn() { return InterferingElementRatioColumn(run().ProDataType); }

bool CarriesInterferingElement(const std::string& material) {
  return CarriesInterferingElement(runSheet("R.V."), run().ProDataType, material);
}

// ---------------------------------------------------------------- uncertainty settings

UncertaintyCells uncertaintyCells() {
  const RunState& rs = run();
  UncertaintyCells at;
  at.book = rs.ExcelBook;
  at.geometry = frame::runGeometry();
  at.calculationType = rs.ProDataType;
  // An unset scale is passed as 0.
  at.scaleDivisor = rs.StandardUncertaintyScale.value_or(0);
  return at;
}

void SetSigmaLevel(int level) { SetSigmaLevel(uncertaintyCells(), level); }
void RecalcAgeUncertainties() { RecalcAgeUncertainties(uncertaintyCells()); }
UncertaintyScale UncertaintyScaleOf(peltrix::ProDataType proDataType) {
  return UncertaintyScaleOf(proDataType, run().StandardUncertaintyScale.value_or(0));
}
bool WriteScrollBarUncertainty(int v) { return WriteScrollBarUncertainty(uncertaintyCells(), v); }
void UseScrollBarUncertainty() { UseScrollBarUncertainty(uncertaintyCells()); }
void UsePreferredRatioUncertainty() {
  UncertaintyCells at = uncertaintyCells();
  // The formula is built only when the geometry has an uncertainty column and a drift row;
  // otherwise the field keeps its default.
  if (at.geometry.E > 0 && at.geometry.calcDriftRow > 0) at.preferredRatioUncertainty = PreferredRatioUncertaintyFormula();
  UsePreferredRatioUncertainty(at);
}
void WriteDecayConstantUncertainties(bool considered) { WriteDecayConstantUncertainties(calculationBook(), considered); }

// ---------------------------------------------------------------- isotope settings

using enum frame::CellId;

SettingsSheets settingsSheets() {
  const RunState& rs = run();
  return {rs.ExcelBook, frame::runGeometry(), rs.PlotRatioNum};
}

void WriteCalibrationState(CalibrationState s) { WriteCalibrationState(settingsSheets(), s); }
CalibrationState ReadCalibrationState() { return ReadCalibrationState(settingsSheets()); }
void WriteStandardMarks(StandardMark k) { WriteStandardMarks(settingsSheets(), k); }
void SetInterferenceCorrectionIgnored(sheet::Sheet& analysisSheet, bool ignored) {
  SetInterferenceCorrectionIgnored(frame::runGeometry(), analysisSheet, ignored);
}
bool InterferenceCorrectionIgnored(sheet::Sheet& analysisSheet) {
  return InterferenceCorrectionIgnored(frame::runGeometry(), analysisSheet);
}

// ---------------------------------------------------------------- common Pb

CommonPbSheets commonPbSheets() {
  const RunState& rs = run();
  CommonPbSheets at;
  at.book = rs.ExcelBook;
  at.geometry = frame::runGeometry();
  // Left at its default when the run has no analyses, so AnalysisTable(1) is never read out of
  // range.
  if (rs.AnalysisNum >= 1) at.firstAnalysis = rs.AnalysisTable(1).name;
  return at;
}

PbMassBias CommonPbMassBias(int analysis) { return CommonPbMassBias(commonPbSheets(), analysis); }
std::string MeasuredChannelLabel(const std::string& isotope) { return MeasuredChannelLabel(commonPbSheets(), isotope); }
std::optional<Common204> Common204Signal(sheet::Sheet& analysisSheet, HgMonitor monitor) {
  return Common204Signal(commonPbSheets(), analysisSheet, monitor);
}
std::optional<double> CommonPbShare(sheet::Sheet& analysisSheet) { return CommonPbShare(commonPbSheets(), analysisSheet); }
std::optional<double> Radiogenic207(sheet::Sheet& analysisSheet) { return Radiogenic207(commonPbSheets(), analysisSheet); }
void WriteCommonPbLookups(sheet::Sheet& analysisSheet, HgMonitor monitor) {
  WriteCommonPbLookups(commonPbSheets(), analysisSheet, monitor);
}
void ApplyCommonPbOffsets(sheet::Sheet& analysisSheet, int analysis, const CommonPbSettings& settings) {
  ApplyCommonPbOffsets(commonPbSheets(), analysisSheet, analysis, settings);
}
void RemoveCommonPbOffsets(sheet::Sheet& analysisSheet, int analysis) {
  RemoveCommonPbOffsets(commonPbSheets(), analysisSheet, analysis);
}
bool CommonPbCorrected(int analysis) { return CommonPbCorrected(commonPbSheets(), analysis); }
void RecomputePb76Age(int analysis) { RecomputePb76Age(commonPbSheets(), analysis); }

// Returns the reason the analysis is never corrected for common Pb, or an empty string when none
// applies. A sample counts as an element reference material when it is "SRM 610", is marked as an
// element standard, or shares its name with an element-kind entry of the reference-material table.
// An empty sample name never matches that table.
std::string CommonPbExclusion(int analysis) {
  const RunState& rs = run();
  const auto a = static_cast<std::size_t>(analysis);
  const std::string sample = rs.AnalysisTable(a).sample;
  if (sample == "SRM 610" || rs.AnalysisTable(a).standardKind == StandardKind::Element)
    return sample + " is an element reference material";
  for (int i = 1; i <= rs.RefMaterialNum; ++i)
    if (rs.RefMaterialTable(static_cast<std::size_t>(i)).kind == MaterialKind::Element &&
        rs.RefMaterialTable(static_cast<std::size_t>(i)).name == sample && !sample.empty())
      return sample + " is an element reference material";
  return {};
}

// ---------------------------------------------------------------- isotope standards

int IsotopeStandardCount(int s) { return IsotopeStandardCount(run().IsoStdTable, s); }

// 1-based index of the first material whose first entry has this name; 0 for an empty or unknown
// name. With duplicate names the earlier material wins.
int IsotopeStandardIndex(const std::string& name) {
  const RunState& rs = run();
  if (name.empty()) return 0;
  for (std::size_t s = 1; s <= rs.IsoStdTable.materials(); ++s)
    if (rs.IsoStdTable(s, 1).name == name) return static_cast<int>(s);
  return 0;
}

int IsotopeStandardColumn(int s, int j) { return IsotopeStandardColumn(run().IsoStdTable, run().IsoStdNum, s, j); }

void SetIsotopeStandardUseFlag(int s, int j, bool used) {
  RunState& rs = run();
  SetIsotopeStandardUseFlag(rs.IsoStdTable, rs.IsoStdNum, calibration::requiredSheet(rs.ExcelBook, "Information"), s, j,
                            used);
}

// Writes the 0-based position s - 1 together with the name and count, and updates RunState to
// match. It does not recalibrate; RecalibrateByIsotopeStandard does that.
void SetIsotopeStandardInForce(int s) {
  RunState& rs = run();
  const std::string name = rs.IsoStdTable(static_cast<std::size_t>(s), 1).name;
  sheet::Workbook& wb = calculationBook();
  frame::writeCell(wb, QCIsotopePosition, Variant(static_cast<double>(s - 1)));
  frame::writeCell(wb, QCIsotopeName, Variant(name));
  rs.QCIsotope.name = name;
  rs.QCIsotope.count = IsotopeStandardCount(s);
  frame::writeCell(wb, QCIsotopeCount, rs.QCIsotope.count);
}

void RecalibrateByIsotopeStandard(const std::string& material, StandardMark mode) {
  RunState& rs = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  // Turns screen updating back on when the function leaves, whether by return or by exception.
  struct ScreenOn {
    ~ScreenOn() { frame::spreadsheetView().screenUpdating = true; }
  } screenOn;
  rs.QCIsotope.name = material;
  // An unknown material still replaces the name, but the count keeps its previous value, since no
  // table entry gives a new one.
  if (const int s = IsotopeStandardIndex(material)) {
    rs.QCIsotope.count = IsotopeStandardCount(s);
    // The count's cell lies on a sheet of the frame that a reduced workbook may lack.
    if (rs.ExcelBook != nullptr && rs.ExcelBook->sheet(frame::frameCell(QCIsotopeCount).sheet) != nullptr)
      frame::writeCell(*rs.ExcelBook, QCIsotopeCount, rs.QCIsotope.count);
  }
  // Caller 2, so this runs as a recalibration rather than the run's first calibration.
  CalibrateIsotopeRatioByStandard(2, mode);
  // Switches to "SignalSelection" only when the workbook has that sheet.
  if (rs.ExcelBook != nullptr && rs.ExcelBook->sheet("SignalSelection") != nullptr) view.activeSheet = "SignalSelection";
}

}  // namespace peltrix::isotopes
