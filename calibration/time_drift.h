// The time-dependent sensitivity drift of the instrument, corrected element by
// element against the QC analyses of the batch: the QC list and its factors, the
// bracketing drift coefficients (held at the first and the last QC's factor
// beyond them) and the drift-corrected copy of the stacked blocks of
// "Calculation" (inclusion runs also the host-corrected inclusion rates and the
// Kd cells, calibration/host_correction.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calibration/drift_notices.h"
#include "calibration/qc_noise.h"
#include "common/talk.h"
#include "frame/run_geometry.h"
#include "import/material_names.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::calibration {

// What the drift correction works from: the run's geometry and kind, the QC
// standard and the title of the run's messages.
struct DriftInputs {
  frame::RunGeometry geometry;
  bool solution = false;           // a solution run: its internal standard checked, its QCs found by their name cells
  bool contentRun = false;         // element contents or U-Th-Pb ages: the sigma blocks corrected too
  bool elementContentRun = false;  // a laser element-content run: a QC's channels are named with its saved results
  bool inclusion = false;          // host-corrected inclusion rates and the Kd cells
  bool elementsCalibrated = true;  // false in a U-Th-Pb run without element reference material (no QC expected)
  std::string qcName;              // the QC standard
  long long qcCount = 0;           // its analyses
  import::MaterialMatcher materials;  // the run's reference materials, by which the QC analyses are found
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  // The computer's clock as a spreadsheet date-time, which an acquisition time
  // beyond is in the future (none: read it when the step runs).
  std::optional<double> now;
};

// A QC analysis of the correction: its QC-list row, analysis number and row in
// the first block of "Calculation".
struct DriftQC {
  int listRow = 0;
  int analysis = 0;
  int block0Row = 0;
};

struct DriftResult {
  std::optional<std::vector<DriftQC>> qcs;  // set when two QCs or more correct the drift
  std::optional<int> kdRowOffset;           // the Kd row of an inclusion run
  std::string activeSheet;                  // the sheet the workbook's window shows afterwards ("Calculation")
};

// Writes the correction into "Calculation" of `book` (which also holds
// "Information"): the QC factors (calibration/drift_formulas.h), along the
// acquisition times or the analysis numbers (calibration/drift_axis.h), the
// QC values too noisy or too far off to use set aside (calibration/qc_noise.h)
// and named (calibration/drift_notices.h). A question the analyst answers with
// Yes ends the run.
DriftResult CorrectTimeDrift(sheet::Workbook& book, const DriftInputs& in);

// Whether the drift correction of column c of "Calculation" stands: it needs
// two QC analyses or more, and its flag not "NoQC" (the run's or the analyst's).
enum class DriftCorrection : unsigned char { Corrected, SwitchedOff, FewerThanTwoQCs };
DriftCorrection DriftCorrectionOf(sheet::Sheet& calc, const frame::RunGeometry& g, std::int32_t column);

// Drift-only runs: "Report" mirrors the drift-corrected block.
void MirrorDriftCorrectedBlock(sheet::Sheet& report, const frame::RunGeometry& g);

}  // namespace peltrix::calibration
