// The result steps as the run drivers and the windows call them: each reads
// the run record into its step's inputs, runs the step on the run's workbook
// and stores its result back in the record. The only file of results/ that
// reaches the run record.
#pragma once

#include <string>
#include <vector>

#include "results/calibrated_report.h"
#include "results/concordia.h"
#include "results/content_basis.h"
#include "results/element_contents.h"
#include "results/hf_isotopes.h"
#include "results/internal_standard_checks.h"
#include "results/isotope_ratios.h"
#include "results/reference_check.h"
#include "results/saved_contents.h"
#include "results/uncalibrated_contents.h"
#include "results/uthpb_ages.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::results {

// ---- the inputs as the run record holds them
ElementContentsInputs elementContentsInputs();
UncalibratedContents uncalibratedContents();
CalibratedReportInputs calibratedReportInputs();
SavedContentsRun savedContentsRun();

// ---- the steps of a run
void CalculateElementContents();
// The basis of the contents judged and kept in "ElementSummary" (after CalculateElementContents).
void WriteContentBasis();
void CalculateIsotopicRatios();
void CalculateUThPbAges();
void BuildConcordiaCurve();
void BuildCalibratedReport();

// ---- what the windows and the other steps call
long long feFactorColumn();
bool HasNoElementReferenceMaterial();
// Why the run's calibrated contents stand without a basis ("" while they have
// one, and in a run that calibrated none).
std::string ContentsWithoutBasis();
// The same as the saved result says it ("" while they have one); in a run
// without an element reference material, that no contents can be calibrated,
// where the analyst asked for them (an element chosen for them).
std::string ContentsWithoutBasisNote();
// What the majors the run does not measure mean for its contents, as the
// saved result notes it ("" where nothing, and in a run that calibrated none).
std::string ContentsCaveatNote();
void LeaveUncalibratedContentsEmpty();
void FormatIsotopeRatioColumns(sheet::Sheet& sheet);

// ---- the checks of a saved element-content result, on the run's kind and analyses
std::vector<std::string> MarkAnalysesWithoutInternalStandardSignal(sheet::Workbook& wb);
std::vector<ContentBeyondTheWhole> ContentsBeyondTheWhole(sheet::Workbook& wb);
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb);
std::string QCNotice(sheet::Workbook& wb, const std::vector<ReferenceDeviation>& deviations);
std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb);
// The same two checks of one close, reading the counting uncertainties once for both.
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, CountingNoises& noises);
std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, CountingNoises& noises);

}  // namespace peltrix::results
