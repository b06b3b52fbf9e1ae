// The formulas of the drift correction in "Calculation": the QC list and its
// check, the QC factors (each QC over the first; the values set aside taking
// their factor from the QCs kept beside them), the drift coefficient of every
// analysis (the line through the factors of the QCs that bracket it, held at
// the factor of the first QC before it and at that of the last after it) and
// the drift-corrected blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calibration/drift_axis.h"
#include "calibration/drift_qcs.h"
#include "calibration/time_drift.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibration::drift {

// A number in a formula text, as the formula language prints it ("0.5", "1.2").
std::string formulaNumber(double x);

// The labels of the coefficient and corrected blocks, and the header row above each.
void writeLabels(sheet::Sheet& calc, const DriftInputs& in);

// The QC list: the analyses of block 0 named after the QC standard, found by
// the lookup that counted them (the sample names of the analysis list; in
// solution runs the name cells of "Calculation"), in list order.
QCList listQCs(sheet::Sheet& calc, sheet::Sheet& info, const DriftInputs& in);

// The QC check of column D and its conditional format.
void writeQCCheck(sheet::Sheet& calc, const DriftInputs& in);

// The QC factor formulas of QC i: its value over the first QC's, consecutive
// QCs sharing the average of their run; `runStart` the block-0 row of the
// run QC i belongs to, which the call moves on.
void writeQCFactor(sheet::Sheet& calc, const QCList& qc, long long i, long long& runStart, const frame::RunGeometry& g);

// The QC values set aside in each column take the factor of the line through
// the QCs beside them that are kept, at their own analysis (its number or its
// place in time, as the drift lines run; the nearest kept QC's factor before
// the first and after the last of them), and the first QC's place as the
// reference passes to the first QC kept, so that the value moves no analysis.
// A run of consecutive QCs with a value set aside shares the average of its
// values kept. An element whose QC values cannot tell a drift from noise
// (fewer than two kept) reads "NoQC" in its flag.
void writeFactorsBesideValuesSetAside(sheet::Sheet& calc, const QCList& qc, long long m, const QCAside& aside,
                                      const DriftAxis& axis, const frame::RunGeometry& g);

// Drift coefficients: the line through the factors of the two QCs that
// bracket each analysis, along the analysis numbers or the acquisition times;
// an analysis before the first QC takes the first QC's factor, one after the
// last QC the last QC's: no line reaches beyond the QC analyses. Rows of one
// formula text share it.
void writeDriftCoefficients(sheet::Sheet& calc, const QCList& qc, const DriftAxis& axis, const DriftInputs& in);

// The corrected blocks: sub-block 0 the measured rates times their
// coefficient, in content runs the sigma and background-sigma blocks too (and
// the host correction of inclusion runs). Returns the Kd row of an inclusion run.
std::optional<int> writeCorrectedBlocks(sheet::Sheet& calc, const DriftInputs& in);

}  // namespace peltrix::calibration::drift
