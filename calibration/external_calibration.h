// The "Calibration" sheet: obtained and given values of every standard analysis,
// the pairs in use, the content-weighted slope, intercept, correlation and fit
// line of every element, and the mirror column of the calibration chart.
#pragma once

#include <string>
#include <vector>

#include "calibration/standard_checks.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// What the external calibration works from: the run's geometry (with the rows
// of the calibration blocks laid out), its element reference materials and
// the kind of run.
struct ExternalCalibrationInputs {
  frame::RunGeometry geometry;
  std::vector<CalibrationStandard> standards;
  int standardAnalyses = 0;        // the analyses of the element reference materials
  bool laser = false;              // a laser run (the blank pseudo-standard always the point (0, 0))
  bool solution = false;           // a solution run (dilution factors, given values per dilution)
  bool hfRun = false;              // an Hf isotope run: no element standard expected
  bool elementContentRun = false;  // a laser element-content run
  // Solution runs: the analyses the instrument software calibrated the
  // export's concentrations on (its "CalStd"), by sample name.
  std::vector<std::string> instrumentCalibrationStandards;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

struct ExternalCalibrationResult {
  int obtainedUsedRow = 0;  // the first rows of the pairs in use
  int givenUsedRow = 0;
  StandardCheckResult checks;  // the standards checked once the sheet stands
  std::string activeSheet;     // the sheet the workbook's window shows afterwards ("Calibration")
};

// Writes "Calibration" of `book` (and the names of the materials into "R.V.",
// "Report" where no standard stands), then checks the standards.
ExternalCalibrationResult MakeExternalCalibration(sheet::Workbook& book, const ExternalCalibrationInputs& in);

// What the instrument software did with the export's calibration standards
// (their sample names): "the instrument software calibrated the export's
// concentrations on its calibration standards (Std 1 and Std 10, of the type
// "CalStd")".
std::string instrumentCalibrationText(const std::vector<std::string>& standards);

// The column of the chart mirror of "Calibration" (CC, 81, while the element
// columns and the oxide columns beside them end before it; else the first column
// after them).
long long chartMirrorColumn(const frame::RunGeometry& g);

}  // namespace peltrix::calibration
