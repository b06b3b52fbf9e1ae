// The isotope steps as the run drivers and the windows call them: each reads
// the run record into its step's inputs, runs the step on the run's workbook
// and stores its result back. The only file of isotopes/ that reaches the run
// record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/variant.h"
#include "isotopes/common_pb.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/isotope_settings.h"
#include "isotopes/uncertainty_settings.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::isotopes {

// A sheet of the run's workbook; null when there is no workbook or no such sheet.
sheet::Sheet* runSheet(std::string_view name);

// ---- the calibration of the isotope ratios (isotope_calibration.h) on the run's workbook

// caller 1: the call within a run (headings and, except in U-Th-Pb runs, the
// default "NoQC"/"NoEs" flags; "No" to a missing isotope standard ends the
// run); any other value: a recalibration. mark: the standard mark written for
// the used analyses of the material (an empty cell for none).
void CalibrateIsotopeRatioByStandard(int caller, std::optional<StandardMark> mark);
// The inputs of that calibration as the run record holds them.
IsotopeCalibrationInputs isotopeCalibrationInputs(int caller, std::optional<StandardMark> mark);
// The run's calibration of its ratios after the drift step (caller 1, the
// run's standard mark): what the laser road gives calibration::CorrectTimeDrift.
void CalibrateIsotopeRatiosAfterDrift();
std::string PreferredRatioUncertaintyFormula();
void IsotopicFractionFactorExtCal(int first, int last);
void CalculateRbReRatioBySTD();
Variant IsotopeReferenceValue(const std::string& material, int k);
bool RatiosWithoutInternalCorrection();
int InterferingElementRatioColumn();
bool CarriesInterferingElement(const std::string& material);

// ---- the uncertainty settings (uncertainty_settings.h) on the run's workbook
UncertaintyCells uncertaintyCells();
void SetSigmaLevel(int level);
void RecalcAgeUncertainties();
UncertaintyScale UncertaintyScaleOf(peltrix::ProDataType proDataType);
bool WriteScrollBarUncertainty(int v);
void UseScrollBarUncertainty();
void UsePreferredRatioUncertainty();
void WriteDecayConstantUncertainties(bool considered);

// ---- the isotope settings (isotope_settings.h) on the run's workbook
SettingsSheets settingsSheets();
void WriteCalibrationState(CalibrationState s);
CalibrationState ReadCalibrationState();
void WriteStandardMarks(StandardMark k);
void SetInterferenceCorrectionIgnored(sheet::Sheet& analysisSheet, bool ignored);
bool InterferenceCorrectionIgnored(sheet::Sheet& analysisSheet);

// ---- the common-Pb correction (common_pb.h) on the run's workbook
CommonPbSheets commonPbSheets();
PbMassBias CommonPbMassBias(int analysis);
std::string MeasuredChannelLabel(const std::string& isotope);
std::optional<Common204> Common204Signal(sheet::Sheet& analysisSheet, HgMonitor monitor);
std::optional<double> CommonPbShare(sheet::Sheet& analysisSheet);
std::optional<double> Radiogenic207(sheet::Sheet& analysisSheet);
void WriteCommonPbLookups(sheet::Sheet& analysisSheet, HgMonitor monitor);
void ApplyCommonPbOffsets(sheet::Sheet& analysisSheet, int analysis, const CommonPbSettings& settings);
void RemoveCommonPbOffsets(sheet::Sheet& analysisSheet, int analysis);
bool CommonPbCorrected(int analysis);
void RecomputePb76Age(int analysis);

// Why an analysis is not corrected for common lead: it is "SRM 610" or an
// element reference material of the run. Empty when it may be corrected (the
// isotope standard too: a calcite primary carries common lead, and a zircon
// standard's 204 is refused as noise).
std::string CommonPbExclusion(int analysis);

// ---- the isotope standards of the run record

// The column of "Information" rows 31 to 34 and 900 to 908 that holds
// analysis j of isotope reference material s (all materials one after the
// other from column E); 0 when (s, j) is not in the table.
int IsotopeStandardColumn(int s, int j);

// Sets the use flag of analysis j of material s in the run state and in
// "Information" row 907, which a reopening reads back.
void SetIsotopeStandardUseFlag(int s, int j, bool used);

// Makes material s (1-based, the window's list position + 1) the isotope
// standard in force: "Information" C33, D33 and D34, QCIsotope.
void SetIsotopeStandardInForce(int s);

// The named material becomes the QCIsotope material (with its number of analyses)
// and the ratios are recalibrated against it with mark `mode`; screen updating
// is off meanwhile and "SignalSelection" is selected afterwards.
void RecalibrateByIsotopeStandard(const std::string& material, StandardMark mode);

// The material's 1-based index in the isotope-standard table whose name is
// exactly `name`; 0 when none.
int IsotopeStandardIndex(const std::string& name);

// The number of analyses of material s in the table.
int IsotopeStandardCount(int s);

}  // namespace peltrix::isotopes
