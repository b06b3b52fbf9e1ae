/*
 * Reads the run record through run() into the input struct of each result step, runs the step on
 * the calculation workbook, and stores what the step returns back in the record. Steps that write
 * to the workbook return early while the record holds no workbook (ExcelBook null). The checks of
 * a saved result rebuild SavedContentsRun from the record on every call.
 * HasNoElementReferenceMaterial, true at one element standard or fewer, decides whether the
 * content-basis texts are read at all.
 */
#include "results/run_bridge.h"

#include <string>

#include "calibration/run_bridge.h"
#include "calibration/workbook_sheets.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"
#include "frame/run_talk.h"
#include "sheet/workbook.h"

namespace peltrix::results {

namespace {

sheet::Workbook& runBook() { return calculationBook(); }

// Analysis a lands at index a - 1, matching SavedContentsRun::analysisName; with AnalysisNum 0 the
// list stays empty.
std::vector<std::string> analysisNames(const RunState& rs) {
  std::vector<std::string> out;
  for (int a = 1; a <= rs.AnalysisNum; ++a) out.push_back(rs.AnalysisTable(a).name);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- inputs

ElementContentsInputs elementContentsInputs() {
  const RunState& rs = run();
  ElementContentsInputs in;
  in.geometry = frame::runGeometry();
  in.elementContentRun = rs.ProDataType == ProDataType::LaserElementContent;
  // A U-Th-Pb age run counts as a content run too, so its contents go through the same
  // calculation.
  in.contentRun = in.elementContentRun || rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.sulfide = rs.SampleType.is(SampleKind::Sulfide);
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  // Needs two or more element standards, the reverse of the test in HasNoElementReferenceMaterial:
  // EleStdNum 1 gives false here and true there.
  in.elementsCalibrated = rs.EleStdNum > 1;
  in.isotopeStandardMark = variantText(standardMarkCell(rs.IsoStdMark));
  in.uncalibratedChannels = calibration::uncalibratedChannels();
  in.analysisNames = analysisNames(rs);
  for (int c = 1; c <= rs.IsotopeNum; ++c) in.channelLabels.push_back(rs.IsotopeTable(c).label);
  in.messageTitle = rs.MsgTitle;
  in.talk = &frame::runTalk();
  return in;
}

UncalibratedContents uncalibratedContents() {
  const RunState& rs = run();
  // Values in the struct's field order: whether the contents stay uncalibrated (the same EleStdNum
  // <= 1 test), the geometry, and whether it is an age run.
  return {rs.EleStdNum <= 1, frame::runGeometry(), rs.ProDataType == ProDataType::LaserIsotopeAge};
}

CalibratedReportInputs calibratedReportInputs() {
  const RunState& rs = run();
  CalibratedReportInputs in;
  in.geometry = frame::runGeometry();
  in.solution = rs.DataKind == DataKind::Solution;
  in.laser = rs.DataKind == DataKind::Laser;
  in.isotopeRatioRun = in.laser && frame::isotopeRatioType();
  in.ageRun = rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.inclusion = rs.SampleType.is(SampleKind::Inclusion);
  in.calculationType = rs.ProDataType;
  // True when this instrument's sample-name column is not the default kSampleName column.
  in.dataFileFirst = frame::solutionSampleNameColumn(rs.InstrumentMake) != frame::analysis_columns::kSampleName;
  // Set only when both the element-standard analyses and the element standards number zero.
  in.withoutElementStandards = rs.EleStdAnalysisNum == 0 && rs.EleStdNum == 0;
  in.elementStandards = rs.EleStdNum;
  in.pbRatios = rs.PbRatioNum;
  in.qcCount = rs.QCElement.count;
  // The first drift QC's list row; the geometry's default row when the run has no drift QC.
  in.qcListRow = rs.DriftQCTable.empty() ? in.geometry.calcQCListRow : rs.DriftQCTable.front().listRow;
  in.analysisNames = analysisNames(rs);
  in.interferingIsotope = rs.IsobarIsotope(2);
  in.firstRatioName = rs.RatioName(1);
  in.uncertaintyScale = variantText(numberCell(rs.StandardUncertaintyScale));
  // IsoMonitorCol is indexed from 1 to IsobarNum.
  for (int i = 1; i <= rs.IsobarNum; ++i) in.isobarMonitorColumns.push_back(rs.IsoMonitorCol(static_cast<std::size_t>(i)));
  return in;
}

SavedContentsRun savedContentsRun() {
  const RunState& rs = run();
  SavedContentsRun in;
  // A laser run needs both the laser data kind and its calculation type; a solution run qualifies
  // by data kind alone, so at most one of the three flags is set.
  in.elementContentRun = rs.DataKind == DataKind::Laser && rs.ProDataType == ProDataType::LaserElementContent;
  in.uThPbRun = rs.DataKind == DataKind::Laser && rs.ProDataType == ProDataType::LaserIsotopeAge;
  in.solutionRun = rs.DataKind == DataKind::Solution;
  // Flattened standard by standard, each standard's analyses in the order calibrationStandards
  // lists them.
  for (const calibration::CalibrationStandard& k : calibration::calibrationStandards())
    for (const calibration::CalibrationStandard::Analysis& e : k.analyses) in.calibrationRows.push_back(e.number);
  in.geometry = frame::runGeometry();
  in.analysisNames = analysisNames(rs);
  in.qcName = rs.QCElement.name;
  // Left empty without an application, so the checks then read the workbook's values as they
  // stand.
  if (sheet::Application* app = rs.ExcelApp) in.calculate = [app] { app->calculate(); };
  return in;
}

// ---------------------------------------------------------------- steps

void CalculateElementContents() {
  const ElementContentsResult result = CalculateElementContents(runBook(), elementContentsInputs());
  RunState& rs = run();
  rs.CalcSigmaRow = result.calcSigmaRow;
  rs.CalcBkgSigmaRow = result.calcBkgSigmaRow;
  // The inclusion row is overwritten only when the step returns one; otherwise the record keeps
  // its earlier value.
  if (result.calcInclusionRow) rs.CalcInclusionRow = *result.calcInclusionRow;
}

void WriteContentBasis() {
  // A run without an element reference material calibrated no contents: they are emptied as such.
  if (run().ExcelBook == nullptr || HasNoElementReferenceMaterial()) return;
  WriteContentBasis(runBook(), frame::runGeometry(), ReadMatrixMajors(programFolder()));
}

void CalculateIsotopicRatios() {
  const RunState& rs = run();
  if (rs.ExcelBook == nullptr) return;
  CalculateIsotopicRatios(runBook(),
                          {frame::runGeometry(), std::string(kindText(rs.IsotopeSystem)), uncalibratedContents()});
}

void CalculateUThPbAges() {
  const RunState& rs = run();
  if (rs.ExcelBook == nullptr) return;
  UThPbInputs in;
  in.geometry = frame::runGeometry();
  in.pbRatios = rs.PbRatioNum;
  for (int a = 1; a <= rs.AnalysisNum; ++a) {
    // standardKinds holds analysis a at index a - 1, like analysisNames.
    in.standardKinds.push_back(rs.AnalysisTable(static_cast<std::size_t>(a)).standardKind);
  }
  in.uncalibrated = uncalibratedContents();
  CalculateUThPbAges(runBook(), in);
}

void BuildConcordiaCurve() {
  const RunState& rs = run();
  // Concordia curves belong only to U-Th-Pb age runs.
  if (rs.ProDataType != ProDataType::LaserIsotopeAge || rs.ExcelBook == nullptr) return;
  BuildConcordiaCurve(*rs.ExcelBook, frame::runGeometry());
}

void BuildCalibratedReport() { BuildCalibratedReport(runBook(), calibratedReportInputs()); }

// ---------------------------------------------------------------- for the windows

long long feFactorColumn() { return feFactorColumn(frame::runGeometry()); }

bool HasNoElementReferenceMaterial() { return run().EleStdNum <= 1; }

namespace {

// What the workbook says of the contents of a run that calibrated them ("" in one that calibrated none).
std::string ofCalibratedContents(std::string (*said)(sheet::Workbook&)) {
  // Both a missing workbook and a run without an element reference material give "", so a caller
  // cannot tell the two apart.
  if (run().ExcelBook == nullptr || HasNoElementReferenceMaterial()) return "";
  return said(runBook());
}

}  // namespace

std::string ContentsWithoutBasis() { return ofCalibratedContents(ContentsWithoutBasis); }
std::string ContentsCaveatNote() { return ofCalibratedContents(ContentsCaveatNote); }

std::string ContentsWithoutBasisNote() {
  // Contents asked for (an internal-standard or normalising element chosen) in
  // a run without an element reference material to calibrate them on.
  if (run().ExcelBook != nullptr && HasNoElementReferenceMaterial())
    return run().InternalStandard.empty() ? "" : kContentsAskedWithoutElementReferenceMaterial;
  // Reached with a reference material, or with no workbook, where ofCalibratedContents returns "".
  return ofCalibratedContents(ContentsWithoutBasisNote);
}

void LeaveUncalibratedContentsEmpty() {
  if (run().ExcelBook == nullptr) return;
  LeaveUncalibratedContentsEmpty(runBook(), uncalibratedContents());
}

void FormatIsotopeRatioColumns(sheet::Sheet& sheet) {
  const RunState& rs = run();
  FormatIsotopeRatioColumns(sheet, {frame::runGeometry(), rs.ProDataType, rs.IsobarNum});
}

std::vector<std::string> MarkAnalysesWithoutInternalStandardSignal(sheet::Workbook& wb) {
  return MarkAnalysesWithoutInternalStandardSignal(wb, savedContentsRun());
}

std::vector<ContentBeyondTheWhole> ContentsBeyondTheWhole(sheet::Workbook& wb) {
  return ContentsBeyondTheWhole(wb, savedContentsRun());
}

// Each wrapper builds a fresh SavedContentsRun, so a check always reads the record as it stands at
// the call.
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb) {
  return ReferenceDeviations(wb, savedContentsRun());
}

std::string QCNotice(sheet::Workbook& wb, const std::vector<ReferenceDeviation>& deviations) {
  return QCNotice(wb, savedContentsRun(), deviations);
}

std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb) {
  return AnalysisDeviations(wb, savedContentsRun());
}

// These overloads share one CountingNoises, so a close that runs both checks reads each analysis'
// counting uncertainties only once.
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, CountingNoises& noises) {
  return ReferenceDeviations(wb, savedContentsRun(), noises);
}

std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, CountingNoises& noises) {
  return AnalysisDeviations(wb, savedContentsRun(), noises);
}

}  // namespace peltrix::results
