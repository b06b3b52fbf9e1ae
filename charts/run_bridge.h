// The result charts of the run: the one place of charts/ that reads the run
// record. Each function reads the record into the inputs of its step of
// result_charts.h, gives it the run's calculation workbook and view, and
// draws; the run drivers call these.
#pragma once

#include "charts/result_charts.h"

namespace peltrix::charts {

// The run's inputs of each step.
NormalizedDataInputs normalizedDataInputs();
ReeSpiderInputs reeSpiderInputs();
CalibrationPlotInputs calibrationPlotInputs();

// The steps on the run's calculation workbook (a ui::StatementFailure when none is open).
void WriteNormalizedDataForFigures();
void DrawREEAndSpiderDiagrams();
void DrawContentCalibrationPlot();

}  // namespace peltrix::charts
