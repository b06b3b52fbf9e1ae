// The reference materials of a laser element-content or U-Th-Pb run, calibrants, QC and
// those measured as unknowns (secondary reference materials), held against their reference
// values: a material whose mean content of an element lies more than
// kReferenceTolerance from its reference value is named with the element and
// the ratio found / reference, in the "Report" sheet and in one notice. Each
// analysis of them is held against its values by itself too (and each standard
// analysis of a solution run): one analysis off among several right ones moves
// the calibration, and with it every unknown, while the material's mean stays
// within the tolerance.
//
// Each names its likely cause. Every element of an analysis (or of a material's
// mean) off by about the same factor is the analysis' own: the normalisation
// or the internal standard does not fit the material (a glass of a carbonate
// session normalised to 100 % as carbonates reads about twice its values in
// every element), said once for the analysis with what to choose instead; one
// element or a few off are theirs: first what the run already knows of the
// analysis where it raises a content (no gas blank before its ablation, so no
// background subtracted from it), then the analysis' interval, an interference
// or the reference value. An isotope deleted from the calibration ("Delete
// isotope") is not held against its values. A U-Th-Pb run's contents, where it
// calibrated them on a basis, are held against their values as an
// element-content run's are (a glass normalised to 100 % over the few elements
// a zircon session measures reads about 1.4 times its values: the normalisation).
//
// A standard of a calibration on several materials whose sensitivity lies off
// the line of the others (calibration/standard_checks.h) is named the same way,
// however close to its reference values it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calibration/standard_checks.h"
#include "calibration/time_drift.h"
#include "common/thresholds.h"
#include "results/saved_contents.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}

namespace peltrix::results {

// How far a content may lie from its reference value before it is named, and
// beyond how many counting uncertainties (CountingNoiseMultiple: as many as
// leave counting noise kCountingNoiseChance over all the contents a run
// judges, at least kOneContentNoiseMultiple: 3.9 uncertainties for 600
// contents, 4.1 for 1200); every element of an analysis is off by the same
// factor when the median of its found / reference lies beyond
// kReferenceTolerance of 1 and kCommonFactorShare of its elements lie within
// kReferenceTolerance of that median (or within their counting noise), judged
// only where it holds kCommonFactorElements elements against their values.
// Their reasons: common/thresholds.h.
inline constexpr double kReferenceTolerance = thresholds::kReferenceTolerance.value;
inline constexpr double kCountingNoiseChance = thresholds::kCountingNoiseChance.value;
inline constexpr double kOneContentNoiseMultiple = thresholds::kOneContentNoiseMultiple.value;
// (Beyond this many no normal deviate is ever met: the search's bound.)
inline constexpr double kLargestNoiseMultiple = 40;
double CountingNoiseMultiple(std::size_t contents);
inline constexpr double kCommonFactorShare = thresholds::kCommonFactorShare.value;
inline constexpr int kCommonFactorElements = static_cast<int>(thresholds::kCommonFactorElements.value);

// A content held against its reference value (in one unit), with its counting
// uncertainty at one sigma (0 where none is known): within `noiseMultiple`
// times it no deviation shows.
struct ChannelReading {
  double found = 0, reference = 0, uncertainty = 0;
};
// What the contents of one analysis (or one material's means) say together.
struct ChannelsJudged {
  double commonFactor = 1;  // every element off by about it (1: they share none beyond the tolerance)
  int elements = 0;         // the contents judged
  int sharing = 0;          // of them, those within kReferenceTolerance of their median
  // The contents off by themselves: beyond kReferenceTolerance of the common
  // factor and beyond `noiseMultiple` times their uncertainty of it (indices into the readings).
  std::vector<std::size_t> offByThemselves;
};
ChannelsJudged JudgeChannels(const std::vector<ChannelReading>& readings,
                             double noiseMultiple = kOneContentNoiseMultiple);

// What every element off by about the same factor says of an analysis or a material.
struct CommonFactor {
  double factor = 1;  // 1: none
  int elements = 0, sharing = 0;
  std::string cause;  // the likely cause and what to choose instead
  bool any() const { return factor != 1; }
};

struct ReferenceDeviation {
  std::string material;
  bool qc = false;         // the run's QC material
  bool calibrant = false;  // a calibration standard of the run (neither: a reference material measured as an unknown)
  int analyses = 0;      // its analyses with a content of the element
  std::string isotope;   // the channel's element and mass ("Ca43", "Lu175 -> 257"); "" for every element (`common`)
  double found = 0;      // mean content, µg/g of the element
  double reference = 0;  // reference value, µg/g
  CommonFactor common;   // every element of the material off by about one factor
  std::string cause;     // a channel off by itself: its likely cause
};

// The relative counting uncertainties of a laser run's analyses, by analysis
// and channel column (calibration::QCValueNoise::relative), each read once for
// every check that judges by them: the checks of one close read them from a
// workbook whose windows none of them moves.
class CountingNoises {
 public:
  // Reads those of these analyses in these columns not read yet: each
  // analysis' windows once, the analyses side by side.
  void readAhead(sheet::Sheet& calc, sheet::Sheet& info, const frame::RunGeometry& g,
                 const std::vector<int>& analyses, const std::vector<std::int32_t>& columns);
  // That of analysis a in column c (read now where it was not read ahead).
  double relativeOf(sheet::Sheet& calc, sheet::Sheet& info, const frame::RunGeometry& g, int a, std::int32_t c);

 private:
  std::map<std::pair<int, std::int32_t>, double> relative_;
};

// The deviations of the calculation workbook of a laser element-content run,
// from its calculated "ElementSummary" contents and the reference values of
// "R.V.": the analyses of every reference material (calibrant, QC or
// secondary), per material and element with a reference value, beyond
// kReferenceTolerance and beyond the counting noise of the mean (the counting
// uncertainties of its analyses' signals and backgrounds, CountingNoiseMultiple
// of the run's means); a material whose elements share a factor
// once for every element, with the elements off that factor. Empty for other runs.
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, const SavedContentsRun& in);
// The same with the counting uncertainties another check of the same close read already.
std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, const SavedContentsRun& in,
                                                    CountingNoises& noises);

// The notice of the QC material among the deviations: "Some elements of QC
// (<its analyses>) could be wrong! Please check the integration interval of
// <its analyses> later." followed by each element beyond kReferenceTolerance
// with its obtained (the mean of the analyses) and reference contents (µg/g);
// where every element shares one factor, that factor and its cause in place
// of the interval. Empty while the QC lies within it.
std::string QCNotice(sheet::Workbook& wb, const SavedContentsRun& in, const std::vector<ReferenceDeviation>& deviations);

// The notice naming them (at most 30 lines, then how many more).
std::string ReferenceDeviationNotice(const std::vector<ReferenceDeviation>& deviations);

// Writes them below the contents of "Report" under the heading
// ReferenceCheckHeading() (one line each: material, isotope or "every element",
// found, reference, their ratio, the likely cause), replacing what an earlier
// save wrote there; with none, that block is removed.
std::string ReferenceCheckHeading();
void WriteReferenceDeviations(sheet::Workbook& wb, const std::vector<ReferenceDeviation>& deviations);

// One analysis of a reference material more than kReferenceTolerance from its
// reference value for an element: laser runs, each analysis of a calibrant, the
// QC or a secondary material, beyond its own counting noise too (the counting
// uncertainty of its signal and background, CountingNoiseMultiple of the run's
// contents; µg/g of the element); solution runs, each
// analysis of a standard of the calibration ("Report": its analysis rows above
// the material's "Ref" row, in the report's unit; the internal standard, spiked
// into every solution, aside). Every element of the analysis off by about one
// factor is one deviation of the whole analysis (`channel` empty, `common`).
// A material off the others' line for an element (`offTheLine`) is one
// deviation of its first analysis, naming all of them (`analyses`).
struct AnalysisDeviation {
  int analysis = 0;       // 1-based
  std::string name;       // "LA25001"; a solution run's "analysis 4 (S2501004.d / BHVO-2G)"
  std::string material;
  enum class Role { Calibrant, QC, Secondary } role = Role::Secondary;
  std::string element;    // "Sr"
  std::string channel;    // "Sr88"; "" for the whole analysis
  double found = 0, reference = 0;
  std::string unit;       // "µg/g", or "" where the report names none
  bool inCalibration = false;  // a calibrant whose use flag in the calibration of the channel is set
  double qcNoise = 0;          // a QC value too noisy to drive the drift correction: its relative counting uncertainty
  CommonFactor common;         // the whole analysis: its factor; a channel of such an analysis: the factor it is off
  std::string cause;           // a channel off by itself: its likely cause
  bool offTheLine = false;     // off the line the other standards give (`judged`, `others`, `analyses`)
  calibration::AgainstTheOthers judged;
  std::vector<std::string> others;
  std::vector<int> analyses;   // every analysis of the material in the element's fit
  // A QC analysis: whether the drift correction of the channel stands.
  calibration::DriftCorrection drift = calibration::DriftCorrection::Corrected;
};
std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in);
// The same with the counting uncertainties another check of the same close read already.
std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in,
                                                  CountingNoises& noises);

// What one of them says (the note of the run, one line of the notice):
// "Sr88: LA25001 (NIST-610, calibrant) reads 1.1E+03 µg/g, 2.14 times its reference value 515.5; it entered
// the calibration of Sr88, which every content of Sr88 rests on. Likely cause: its interval (...), ...".
std::string AnalysisDeviationText(const AnalysisDeviation& d);
// The notice naming them (at most 25 lines of each kind, the rest left to the notes of "Report").
std::string AnalysisDeviationNotice(const std::vector<AnalysisDeviation>& deviations);
// Keeps each as a note of the run and says it in the analysis' comment of
// "Information" ("Off its reference value: Sr88 2.14 times"), which "Report" shows beside its results.
void MarkAnalysisDeviations(sheet::Workbook& wb, const std::vector<AnalysisDeviation>& deviations);

}  // namespace peltrix::results
