// The solution road on the run: the one place of solution/ that reads the
// run record. It holds the driver CalculateSolutionData, which calls the steps
// of a solution run in a fixed order (solutionRunSteps()): import,
// classification, the driver's own formulas (internal-standard normalisation
// and channel modes of "Calculation"), the dilution check, the oxide
// correction when the option is on, the time-drift correction and, unless
// "Time-drift correction" is chosen, the standards, the calibration, the Ba/Eu
// oxide production, the reports and the charts (the program's, SolutionProgram);
// it always ends by hiding the working sheets and showing the calibration
// window. A step whose procedure is not part of the program yet stands in the
// table without one and is skipped (missingSolutionRunSteps()).
//
// Each step of this folder is called here under its old name: the record is
// read into the step's inputs, the step works on the run's workbook, and its
// result goes back into the record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/run_state.h"
#include "solution/classification.h"
#include "solution/oxide_correction.h"
#include "solution/solution_report.h"
#include "solution/solution_run.h"

namespace peltrix::solution {

struct SolutionRunStep {
  std::string name;            // the procedure's name, also the failed-step name
  std::function<bool()> when;  // empty: always
  std::function<void()> call;  // empty: not part of the program yet
};

// The result charts of the run (the normalised data for the figures, the REE
// and spider diagrams, the calibration chart) are steps of a layer above this
// one, which the program gives. A run that reaches one not given fails, naming
// the step.
struct SolutionChartSteps {
  std::function<void()> WriteNormalizedDataForFigures;
  std::function<void()> DrawREEAndSpiderDiagrams;
  std::function<void()> DrawContentCalibrationPlot;
};
// What the program gives the road of the layers above this one: the charts,
// and the calibration window CaliFigure, where the run ends (without it the
// run says so and ends with a code that is not 0).
struct SolutionProgram {
  SolutionChartSteps charts;
  std::function<void()> showCalibrationWindow;
};

// The steps of the road in their order, the program's among them.
std::vector<SolutionRunStep> solutionRunSteps(const SolutionProgram& program);
std::vector<std::string> missingSolutionRunSteps();

// Runs the steps whose condition holds. A failing step passes to the run
// command as ui::RunFailure naming the step; a stop (the end of the program)
// passes unchanged.
void CalculateSolutionData(const std::vector<SolutionRunStep>& steps);

// The column of the analysis list that names the solution of an analysis: C
// (the sample name) for the makes whose export has an identifier and a sample
// name (Agilent, Elan, POEMS3), B for the makes with one name column.
int replicateKeyColumn(InstrumentMake make);
// Whether the export of a make carries a dilution factor per analysis.
bool exportHasDilutionFactors(InstrumentMake make);
// The number of mixed standards of the table ("R.V." C231); 0 when the oxide
// correction is off.
long long mixedStandardCount();

// The steps on the run.
void ClassifySolutionList();
void ReadMixedStandardList();   // PersonalizedSetting/MixedMultiEleSTD.txt into MixedMultiEleSTD
void WriteSolutionFormulas();   // the copy block, internal standard, normalised rates, channel modes
void CheckDilutionFactors();    // every analysis of a make whose export has dilution factors
void CheckOxideInterferenceTable();
void OxideInterferenceCorrection();
void OxideInterferenceCorrection2();
void BuildSolutionReport();

}  // namespace peltrix::solution
