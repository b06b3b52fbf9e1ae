// The external-standard (bracketing) calibration of the isotope-ratio columns
// against an isotope reference material measured in the same batch, with drift
// interpolation and propagated uncertainties, and the standard-derived
// fractionation factors and interference ratios of the analysis sheets. Each
// step works on the workbook it is given and on typed inputs;
// isotopes/run_bridge.h reads them from the run record, under the steps' old
// names, and writes the result back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/run_types.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/run_geometry.h"
#include "import/material_names.h"

namespace peltrix::sheet {
class Range;
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::isotopes {

// What the calibration of the ratio columns works from.
struct IsotopeCalibrationInputs {
  // The run's first calibration (after the drift step): the headings, the
  // default "NoQC"/"NoEs" flags (but in U-Th-Pb runs), the standard's analyses
  // judged, and a missing material's "No" ends the run. Otherwise a
  // recalibration of the windows, which keeps the analyst's choices.
  bool firstOfRun = false;
  std::optional<StandardMark> mark;  // the standard mark written for the used analyses (none: empty cells)
  frame::RunGeometry geometry;
  peltrix::ProDataType calculationType = ProDataType::None;
  peltrix::IsotopeSystem isotopeSystem = IsotopeSystem::None;
  std::string isotopeRatioFile;  // the isotope reference table of the run, without ".csv" ("" for none)
  std::string material;          // the isotope reference material in force (QCIsotope)
  int materialAnalyses = 0;      // its analyses in the run (0: not found)
  int elementQCAnalyses = 0;     // the element QC's analyses: the isotope QC list starts below theirs
  // The isotope reference materials of the run (IsoStdNum of them) with their
  // analyses and use flags, and the rows of the last isotope QC list.
  StandardTable<IsoStdEntry> standards{0, 0};
  int standardMaterials = 0;
  int listedAnalyses = 0;
  int materialIndex = 0;                   // the table entry of the material in force, as the run holds it
  int fractionFactorColumns = 0;           // FFNum: the interference ratio's column of Sr and Os runs
  std::vector<std::string> analysisNames;  // the sheet of analysis i at i - 1
  // Analysis i at i - 1: never corrected for common Pb (an element reference
  // material, such as a glass standard), so never said to carry it.
  std::vector<bool> commonPbExcluded;
  // The run's reference-material matcher (a missing material's replacement is counted by it).
  std::function<import::MaterialMatcher()> materials;
  // The key of the last warning about missing reference values: a
  // recalibration against the same material does not repeat it.
  std::string lastReferenceWarning;
  // The key of the last notice of a standard that calibrates the run with one
  // analysis: a recalibration in the same state does not repeat it.
  std::string lastSingleStandardNotice;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// What the calibration leaves for the run.
struct IsotopeCalibrationResult {
  std::string material;      // the material in force, and its analyses (the run's first
  int materialAnalyses = 0;  // isotope reference material where the analyst took it for a missing one)
  int materialIndex = 0;     // its table entry
  std::vector<std::pair<int, int>> leftOut;  // the analyses (s, j) whose use flags it cleared
  // The isotope QC list where it was written: the used analyses in order and
  // the first analysis of the material; the list's row (CalcQCListRow: its
  // first row, the row after it once written).
  std::optional<std::vector<IsoStdAnalysisEntry>> listed;
  std::optional<int> firstAnalysis;
  std::optional<int> qcListRow;
  std::optional<StandardMark> standardMark;  // Calibrated where a Pb or Li run starts calibrated on the standard
  std::string lastReferenceWarning, lastSingleStandardNotice;
};

// Calibrates the ratio columns of "Calculation" of `book` (with "Information",
// "ElementSummary" and "R.V.") against the material in force. Without those
// sheets, analyses or ratio columns nothing happens.
IsotopeCalibrationResult CalibrateIsotopeRatioByStandard(sheet::Workbook& book, const IsotopeCalibrationInputs& in);

// The formula of the reference-uncertainty cells (row CalcDriftRow + 3, the
// uncertainty columns): the relative 1s of the material's preferred ratios, or
// with "NoEs" above the 1SE of its first used analysis relative to its ratio.
std::string PreferredRatioUncertaintyFormula(const frame::RunGeometry& g, int elementQCAnalyses);

// The fit modes of the standard's factors as "Information" holds them.
inline constexpr int kLinearFit = 2, kAverageFit = 3;
// What the standard-derived factors and ratios take: the run's geometry, its
// fractionation-factor columns, its calculation type, the fit of the
// standard's factors (kAverageFit, otherwise linear fit) and the standard in
// force (none when the run holds no entry of it).
struct StandardFactorInputs {
  frame::RunGeometry geometry;
  int fractionFactorColumns = 0;
  peltrix::ProDataType calculationType = ProDataType::None;
  int fitMode = 0;
  std::optional<std::string> standard;
};

// Standard-derived fractionation factors, index 0 the analyte, 1 the
// interfering element, by the run's fit mode (3 average, otherwise linear fit).
void IsotopicFractionFactorExtCal(sheet::Workbook& book, const StandardFactorInputs& in, int first, int last);

// The interfering element's isotope ratio calibrated on the isotope standard
// (Sr and Os runs), by the fit of Information K52; from a material that
// carries the interfering element only (CarriesInterferingElement), else the
// calibrated column is emptied and the analyses take the natural ratio.
void CalculateRbReRatioBySTD(sheet::Workbook& book, const StandardFactorInputs& in);

// How far, in per cent, `value` lies from the median of the analyses of
// `material`: the numbers of `values` in the rows whose cell of `criteria` (the
// sample names, one column beside it) matches `material` as COUNTIF matches
// it; |m - x| * 100 / m, empty where the median is no number or 0 or the
// value is no number (a number cell only). One analysis far off (a grain zoned where the others
// are not) cannot pull the median as it pulls the material's mean, which set
// every other analysis off with it: the odd one alone lies off.
Variant RelDeviationFromMaterialMedian(sheet::Range criteria, sheet::Range values, const Variant& value,
                                       const Variant& material);

// A material's reference value of ratio column k (1-based, in the run's order)
// in the isotope reference table (rows 120 to 160 of "R.V." `rv`); an empty
// value when the table has none.
Variant IsotopeReferenceValue(sheet::Sheet* rv, const std::string& material, int k);

// Whether the ratios of the calculation type carry no mass-bias correction of
// their own on the analysis sheets (Pb and Li): the external calibration on
// the isotope standard is their correction, without it they are raw.
bool RatiosWithoutInternalCorrection(peltrix::ProDataType calculationType);

// The ratio by which each analysis of a Sr, Nd or Os run corrects its own mass
// bias (88Sr/86Sr, 146Nd/144Nd, 189Os/188Os); "" in other runs. Such a run needs
// no isotope standard unless the analyst chooses one: its ratios start
// uncalibrated against the standard and take the natural ratio of the
// interfering element, so a batch without the standard runs on and says so once.
std::string OwnMassBiasRatio(peltrix::ProDataType calculationType);

// The interfering element of a Sr, Os or Nd run and the ratio column in which
// the isotope reference table gives a material's share of it (85Rb/86Sr,
// 187Re/187Os, 147Sm/144Nd); 0 in other runs.
int InterferingElementRatioColumn(peltrix::ProDataType calculationType);

// Whether the material carries the interfering element of the run (Rb, Re,
// Sm): its line in the isotope reference table of "R.V." `rv` gives that share
// above 0. Only such a material can give the interfering element's factor or
// ratio. True in runs without such a column.
bool CarriesInterferingElement(sheet::Sheet* rv, peltrix::ProDataType calculationType,
                               const std::string& material);

// The column of "Information" rows 31 to 34 and 900 to 908 that holds
// analysis j of isotope reference material s of `standards` (the run's
// `materials` of them one after the other from column E); 0 when (s, j) is not
// in the table.
int IsotopeStandardColumn(const StandardTable<IsoStdEntry>& standards, int materials, int s, int j);

// The number of analyses of material s in the table.
int IsotopeStandardCount(const StandardTable<IsoStdEntry>& standards, int s);

// Sets the use flag of analysis j of material s in `standards` (the run's
// `materials` of them) and in row 907 of "Information" `info`, which a
// reopening reads back; throws std::out_of_range when (s, j) is not in the
// table.
void SetIsotopeStandardUseFlag(StandardTable<IsoStdEntry>& standards, int materials, sheet::Sheet& info, int s,
                               int j, bool used);

}  // namespace peltrix::isotopes
