#include "charts/run_bridge.h"

#include <algorithm>

#include "calibration/run_bridge.h"
#include "calibration/calibration_figure.h"
#include "calibration/external_calibration.h"
#include "common/run_state.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "results/concordia.h"
#include "ui/failure.h"

namespace peltrix::charts {

namespace {

sheet::Workbook& runBook() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *rs.ExcelBook;
}

bool solutionRun() { return run().DataKind == DataKind::Solution; }

}  // namespace

NormalizedDataInputs normalizedDataInputs() {
  const frame::RunGeometry geo = frame::runGeometry();
  return NormalizedDataInputs{solutionRun(), geo.N, run().EleStdNum};
}

ReeSpiderInputs reeSpiderInputs() {
  const frame::RunGeometry geo = frame::runGeometry();
  const RunState& rs = run();
  // The block's own count of reference materials is taken where it is the
  // larger, so no row is left out.
  return ReeSpiderInputs{solutionRun(), geo.N, std::max<long long>(rs.StdNum, rs.EleStdNum)};
}

CalibrationPlotInputs calibrationPlotInputs() {
  const frame::RunGeometry geo = frame::runGeometry();
  const RunState& rs = run();
  CalibrationPlotInputs in;
  in.solution = solutionRun();
  if (geo.n >= 1) in.firstElement = rs.IsotopeTable(1).label;
  in.analyses = geo.N;
  in.channels = geo.n;
  in.dataColumns = geo.D;
  in.standards = geo.M;
  in.qcAnalyses = rs.QCElement.count;
  in.mirrorColumn = calibration::chartMirrorColumn();
  in.obtainedUsedRow = rs.CaliObtainedUsedRow;
  in.givenUsedRow = rs.CaliGivenUsedRow;
  in.useFlagRow = rs.CaliUseFlagRow;
  in.fitLineRow = geo.caliFitLineRow;
  in.driftRow = geo.calcDriftRow;
  return in;
}

void WriteNormalizedDataForFigures() {
  sheet::Workbook& book = runBook();
  const frame::FigureDataRows rows = WriteNormalizedDataForFigures(sheetOf(book, "Report"), normalizedDataInputs());
  // The element pattern of the concordia window's active analysis reads the block where it now stands.
  if (run().ProDataType == ProDataType::LaserIsotopeAge && !frame::isotopeRatioType())
    results::PointActiveAnalysisPattern(book, rows);
}

void DrawREEAndSpiderDiagrams() {
  DrawREEAndSpiderDiagrams(runBook(), frame::spreadsheetView(), reeSpiderInputs());
}

void DrawContentCalibrationPlot() {
  sheet::Workbook& book = runBook();
  const CalibrationPlotInputs in = calibrationPlotInputs();
  DrawContentCalibrationPlot(book, calibration::EnsureCalibrationFigureSheet(), frame::spreadsheetView(), in);
}

}  // namespace peltrix::charts
