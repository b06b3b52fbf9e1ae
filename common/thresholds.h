// The thresholds of the checks of damaged input and of real sessions, in one
// table: each row its name (the constant the check reads), its value, its
// unit and the reason for that value, under the check that applies it. The
// checks take their limits from these rows, their messages print them from
// the rows (thresholdText), and docs/thresholds.md is written from the table
// (common/tests/thresholds_test.cpp holds the page to it).
//
// A share is a fraction (0.2: 20 %); a factor a multiple ("times"); a count
// (readings, analyses, elements) is whole.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace peltrix::thresholds {

// A check that applies thresholds: what it judges, and where it stands.
struct Check {
  std::string_view title;
  std::string_view source;
};

// One row of the table.
struct Threshold {
  std::string_view name;
  double value;
  std::string_view unit;  // "%" for a share (printed as per cent), "times" for a factor, else the unit printed
  const Check* check;
  std::string_view reason;
};

// The value with its unit as the messages and the docs print it: "20 %",
// "5 times", "10 readings", "10^10 cps".
std::string thresholdText(const Threshold& t);
// The value alone as they print it ("20" of a share of 0.2, "10^4", "0.001").
std::string thresholdNumber(const Threshold& t);
// A share in per cent, for a check that compares a value in per cent (10 of a
// share of 0.1).
constexpr double inPercent(const Threshold& t) { return 100 * t.value; }

// ---------------------------------------------------------------- the checks

inline constexpr Check kRawFileReadings{"Raw files: readings that cannot be used", "import/laser_raw_file.h"};
inline constexpr Check kRawFileCopies{"Raw files: one acquisition under two names", "import/laser_raw_file.h"};
inline constexpr Check kRawFileCut{"Raw files: a file cut short after a line end", "import/laser_import.cpp"};
inline constexpr Check kRawFileLayout{"Raw files: their text, line of labels and readings",
                                      "import/raw_text.h, import/laser_raw_file.cpp, import/all_in_one.h"};
inline constexpr Check kRawFileAcquisition{"Raw files: the acquisition time of each", "import/acquisition_time.h"};
inline constexpr Check kChannelLabels{"Channel labels that name no isotope", "import/isotope_labels.h"};
inline constexpr Check kSolutionExports{"Solution exports", "import/solution_checks.h"};
inline constexpr Check kAnalysisLists{"Analysis lists and exports written as text", "import/list_text.h"};
inline constexpr Check kReferenceTables{"Reference tables",
                                        "import/reference_materials.cpp, import/isotope_table_checks.h"};
inline constexpr Check kTimeAxes{"The time axis of each raw file", "analysis/reading_limits.h (checkTimeAxes)"};
inline constexpr Check kGasBlank{"Readings without a gas blank", "analysis/gas_blank.h, analysis/interval_rule.h"};
inline constexpr Check kFallingSignal{"An isotope window following its falling signal", "analysis/gas_blank.h"};
inline constexpr Check kSignalWindow{"The signal window against its ablation", "analysis/interval.cpp"};
inline constexpr Check kIntervalRule{"The interval proposal on the trace of an analysis", "analysis/interval_rule.h"};
inline constexpr Check kChannels{"The channels of each analysis", "analysis/channel_checks.h"};
inline constexpr Check kStandards{"The standards of each element", "calibration/standard_checks.h"};
inline constexpr Check kOffTheLine{"A standard off the other standards' line", "calibration/standard_checks.h"};
inline constexpr Check kDrift{"The QC analyses of the drift correction", "calibration/qc_noise.h, calibration/drift_notices.h"};
inline constexpr Check kDriftAxis{"The time axis of the drift correction", "calibration/drift_axis.h"};
inline constexpr Check kReferenceCheck{"Reference materials against their reference values",
                                       "results/reference_check.h"};
inline constexpr Check kDetection{
    "Signals above their detection limit",
    "calibration/time_drift.cpp, results/internal_standard_checks.h, isotopes/common_pb.h"};
inline constexpr Check kInternalStandard{"Internal-standard signal and contents beyond the whole",
                                         "results/internal_standard_checks.h"};
inline constexpr Check kIsotopeStandards{"Isotope standards of a calibration", "isotopes/isotope_calibration.cpp"};
inline constexpr Check kCommonPb{"The common-Pb correction of U-Th-Pb analyses", "isotopes/common_pb.h"};
inline constexpr Check kPb76Ages{"The 207Pb/206Pb ages", "results/uthpb_ages.h"};
inline constexpr Check kDuplicates{"Duplicate analyses of a solution report", "reports/duplicates.h"};

// ---------------------------------------------------------------- raw files

inline constexpr Threshold kShippedCountRateLimit{
    "kShippedCountRateLimit", 1e10, "cps", &kRawFileReadings,
    "The largest count rate CommonParameters/CountRateLimit.txt holds as shipped (the laboratory's file sets the "
    "run's): pulse-counting and analog modes together reach about 10^10 cps, so a reading above it is no "
    "measurement (a corrupted file, a value in the wrong column). The solution exports' count rates are held to "
    "the same file."};
inline constexpr Threshold kNeighbourReadings{
    "kNeighbourReadings", 20, "readings", &kRawFileReadings,
    "A negative reading is judged against the readings before it, or those after it, this many on each side: "
    "enough for their median and scatter to stand, few enough to stay within one part of an acquisition (its gas "
    "blank or its signal)."};
inline constexpr Threshold kLevelBeyondScatter{
    "kLevelBeyondScatter", 5, "standard deviations", &kRawFileReadings,
    "The readings beside a negative reading stand above zero by more than this many times their scatter (the "
    "standard deviation their median absolute deviation gives) before it can be their level with a minus put "
    "before it: readings at about zero (a subtracted background, a Faraday cup's baseline) scatter across zero "
    "and their small negatives are readings."};
inline constexpr Threshold kFlippedShare{
    "kFlippedShare", 0.5, "%", &kRawFileReadings,
    "A reading below zero by this share of the level beside it or more is that level with a minus put before it "
    "(with the level's flicker); a reading that fell to about zero within a signal (a pulse the laser missed) and a "
    "little below is a reading."};
inline constexpr Threshold kRatioAgreement{
    "kRatioAgreement", 1.1, "times", &kRawFileReadings,
    "A multi-collector's line one value short: the value whose leaving out puts every ratio column within this "
    "factor of the quotient of its two channels is the one missing. A ratio the instrument computed from the same "
    "line agrees with its quotient to its rounding; one value out of place moves a quotient by the ratio of two "
    "channels, far more."};
inline constexpr Threshold kDecimalCommaLines{
    "kDecimalCommaLines", 3, "lines", &kRawFileReadings,
    "A file whose readings are written with decimal commas (\"0,524;1200,5\") shows this many lines of numbers "
    "split at semicolons or tabs, some with a decimal comma: one or two such lines can be a header's, three are "
    "readings."};
inline constexpr Threshold kDecimalCommaLinesRead{
    "kDecimalCommaLinesRead", 200, "lines", &kRawFileReadings,
    "The decimal commas are looked for among this many first lines of a file: every export's header lines and its "
    "first readings stand within them, and a long file is not read through twice."};
inline constexpr Threshold kDecimalCommaFields{
    "kDecimalCommaFields", 3, "fields", &kRawFileReadings,
    "A line of readings with decimal commas holds a time and two values at least (a time and one value is no line "
    "of a laser export, and a header line of two numbers, such as a version and a count, reads so too)."};
inline constexpr Threshold kUtf16ZeroShare{
    "kUtf16ZeroShare", 0.25, "%", &kRawFileLayout,
    "A file without a byte-order mark is UTF-16 text where a zero byte stands on one side of this share of its first "
    "256 characters or more and on the other side of none: an ASCII character's other byte in UTF-16 is zero, and "
    "an instrument writes no zero byte in a text of one byte per character."};
inline constexpr Threshold kReadingsBelowLabels{
    "kReadingsBelowLabels", 5, "lines", &kRawFileLayout,
    "The first reading stands at most this many lines below the line of labels: the makes write a unit or dwell "
    "line, a blank line or two between them, never a header of their own; a line of text further up is no line of "
    "labels of these readings."};
inline constexpr Threshold kLeastBlockRows{
    "kLeastBlockRows", 10, "rows", &kRawFileLayout,
    "The first two analysis names of a file that holds every analysis of a batch (an all-in-one export) stand this "
    "many rows apart or more where each names its block of readings (a name line, a line of labels and readings): "
    "names found nearer, or not found, tell no block's length, and the readings are counted by the largest reading "
    "number of the file instead."};
inline constexpr Threshold kFingerprintReadings{
    "kFingerprintReadings", 20, "readings", &kRawFileCopies,
    "Two files whose readings agree value for value are one acquisition under two names only where each holds this "
    "many readings or more: a few readings of low count rates may agree by chance, twenty in every channel never."};
inline constexpr Threshold kCutShortShare{
    "kCutShortShare", 0.9, "%", &kRawFileCut,
    "A file holding fewer readings than this share of the batch's median (10 % below it), and ending during its "
    "signal or before any, may have been cut after a line end: the acquisitions of one method differ by a few "
    "readings, a cut file by more."};
inline constexpr Threshold kUsualLengthSpread{
    "kUsualLengthSpread", 0.05, "%", &kRawFileCut,
    "Files are held against the batch's median length only where the middle half of the batch agrees within this "
    "share of it (an acquisition method of one length); a batch of acquisitions of their own lengths holds nothing "
    "to compare with."};
inline constexpr Threshold kLengthQuartileSpreads{
    "kLengthQuartileSpreads", 3, "interquartile ranges", &kRawFileCut,
    "A short file lies this many times the spread of the middle half of the lengths below its lower quartile too, "
    "where that lies further down than kCutShortShare: a batch whose lengths spread by a few per cent holds files a "
    "few per cent short that are no cut."};
inline constexpr Threshold kLeastLengthsCompared{
    "kLeastLengthsCompared", 4, "files", &kRawFileCut,
    "The lengths of fewer files have no quartiles of their own (the lower quartile of three is their shortest), "
    "so no usual length to hold a file against."};
inline constexpr Threshold kStartReadings{
    "kStartReadings", 5, "readings", &kRawFileCut,
    "A file's start level (its gas blank, against which an ablation rises) is the mean summed count rate of this "
    "many first readings: a gas blank lasts 15-30 s, these first readings stand within it at any reading rate a "
    "laser export uses. The channel checks judge a channel's ablation (kAblationRise) against the same first "
    "readings."};
inline constexpr Threshold kEndReadings{
    "kEndReadings", 3, "readings", &kRawFileCut,
    "A file's end level (and each level its peak is the highest of) is the mean summed count rate of this many "
    "readings in a row: one reading's spike or dip does not make a level, three readings of a signal stand above "
    "its gas blank however short the spot."};
inline constexpr Threshold kLeastLevelReadings{
    "kLeastLevelReadings", 8, "readings", &kRawFileCut,
    "A file's levels are measured only where it holds this many readings (the start's and the end's, apart): a "
    "shorter file has no start and end of its own to compare."};
inline constexpr Threshold kRisingBatchShare{
    "kRisingBatchShare", 0.5, "%", &kRawFileCut,
    "A file that ends before any signal rises above its gas blank may be cut short only where more than this share "
    "of the batch's files rise above theirs (a session with gas blanks); in a session without gas blanks (the "
    "laser on from the first reading) nothing rises, and no file is so marked."};
inline constexpr Threshold kEarliestYear{
    "kEarliestYear", 1970, "AD", &kRawFileAcquisition,
    "A date of a header names a year from this one on: no laser ablation ICP-MS acquired before it, and a "
    "version number written with dots (\"2.10.4345\") reads as no date."};
inline constexpr Threshold kLatestYear{
    "kLatestYear", 2200, "AD", &kRawFileAcquisition,
    "A date of a header names a year up to this one: a larger number is a version or a count, not the year of an "
    "acquisition."};
inline constexpr Threshold kWrittenWithinDays{
    "kWrittenWithinDays", 1, "days", &kRawFileAcquisition,
    "An instrument prints or writes an export as its acquisition ends: on the acquisition's day, or the next for a "
    "batch that runs past midnight. A date between slashes that reads either way is settled by the printed date, "
    "or by the day the files were written, where it lies on that day or this many days before it in one order only."};
inline constexpr Threshold kIsotopeMassSpan{
    "kIsotopeMassSpan", 8, "u", &kChannelLabels,
    "Every isotope with a natural abundance lies within this of its element's atomic weight (48Ca, 7.9 above Ca's "
    "40.08, the farthest; 120Te, 124Xe and 130Ba 7.3 to 7.6 below theirs), and so do the long-lived nuclides a "
    "laboratory adds as spikes or measures (229Th, 233U, 205Pb, 90Sr, 137Cs): a label of a mass further off "
    "(\"Rb58\") names no isotope of its element, a typo."};

inline constexpr Threshold kLargestMassNumber{
    "kLargestMassNumber", 300, "u", &kChannelLabels,
    "A label's mass number lies from 1 to this (an element the tables give no atomic weight, such as Tc, Pm or Po, is "
    "held to it alone): no nuclide holds more than some 300 nucleons (294, the heaviest made), and a larger number "
    "is no mass number."};

// ---------------------------------------------------------------- solution exports and reference tables

inline constexpr Threshold kTableLinesRead{
    "kTableLinesRead", 50, "lines", &kAnalysisLists,
    "A text file's table (an analysis list, an export) is looked for among this many first lines: a list's or an "
    "export's table begins below a few title lines at most."};
inline constexpr Threshold kListLines{
    "kListLines", 2, "lines", &kAnalysisLists,
    "A text without tabs holds a table of fields split at semicolons or commas where this many of its first lines "
    "at least split so into two fields or more, one of them a single word holding a digit (a data-file name, a "
    "row's number): the lines of two analyses. Prose with commas (a licence, notes) holds such a line seldom (a "
    "licence's \"2007, 2016\"), two hardly ever."};
inline constexpr Threshold kMaxConcentration{
    "kMaxConcentration", 1e9, "µg/kg", &kSolutionExports,
    "A concentration above 10^9 µg/kg (ppb) is more than the whole sample: a corrupted export, or a value in the "
    "wrong column."};
inline constexpr Threshold kMostlyNegative{
    "kMostlyNegative", 0.8, "%", &kSolutionExports,
    "An analysis with more than this share of its concentrations negative reads below its blank throughout, and "
    "its negative concentrations read \"b.d.l.\": a blank itself reads about half its channels below 0."};
inline constexpr Threshold kLeastIdenticalValues{
    "kLeastIdenticalValues", 3, "values", &kSolutionExports,
    "Two analyses are identical (one exported twice, or its values copied) where they hold the same value in every "
    "channel and this many values other than 0 at least: two rows of a few values, or of zeros, may agree by chance."};
inline constexpr Threshold kMaxOxideTotal{
    "kMaxOxideTotal", 105, "wt %", &kReferenceTables,
    "A reference material's contents, as oxides, add up to at most 100 % and the rounding and the volatiles a "
    "composition leaves: more is a value in the wrong unit or with a wrong exponent."};
inline constexpr Threshold kMaxContent{
    "kMaxContent", 1e6, "µg/g", &kReferenceTables,
    "A content is at most the whole sample, 10^6 µg/g (100 %): a reference value above it is in the wrong unit or has "
    "a wrong exponent."};
inline constexpr Threshold kContentFloor{
    "kContentFloor", 1e-6, "µg/g", &kReferenceTables,
    "No reference material is characterised below 1 pg/g: a reference value below it has a wrong exponent."};
inline constexpr Threshold kRatioSpan{
    "kRatioSpan", 1e10, "times", &kReferenceTables,
    "An isotope ratio, or its 1s, that is not 0 lies within this factor of 1 either way: two signals a mass "
    "spectrometer reads at once span no more (a single ion a second to the 10^10 cps of its detectors). A value "
    "beyond (1e308, 1e-12) is a wrong exponent or a stray digit."};
inline constexpr Threshold kRelatedRatioAgreement{
    "kRelatedRatioAgreement", 0.001, "%", &kReferenceTables,
    "How far the related ratios of a material's line may disagree beyond the rounding of their digits: published "
    "ratios are means of separate measurements (91500's three agree to 0.02 %), and some publications take "
    "238U/235U = 137.818 in place of 137.88 (0.045 %). A typo in the third or fourth digit moves a ratio more."};
inline constexpr Threshold kStatedUncertaintyCoverage{
    "kStatedUncertaintyCoverage", 3, "standard deviations", &kReferenceTables,
    "Where the table states the 1s of the related ratios, they may disagree by this many times it besides: ratios "
    "measured apart scatter by their uncertainties, beyond three only by a mistake."};

// ---------------------------------------------------------------- time axis, gas blank, signal window

inline constexpr Threshold kTimeAxisFactor{
    "kTimeAxisFactor", 5, "times", &kTimeAxes,
    "A file whose step between readings (or whose last time over its readings) lies this factor off the batch's "
    "median cannot be in seconds as the others are: another unit moves it 60 times (minutes) or 1000 times "
    "(milliseconds), where the files of one session differ by their dwell settings a few times at most (readings of "
    "0.3 s and 1.2 s)."};
inline constexpr Threshold kShortestAcquisition{
    "kShortestAcquisition", 2, "s", &kTimeAxes,
    "The integration takes whole seconds: an acquisition shorter than this is a batch exported in minutes."};
inline constexpr Threshold kLongestReadingStep{
    "kLongestReadingStep", 10, "s", &kTimeAxes,
    "A laser acquisition reads every second or faster, a multi-collector's longest cycles take some 4 s; in "
    "milliseconds the step of any acquisition that reads every 10 ms or slower lies beyond this."};
inline constexpr Threshold kHalfPlateau{
    "kHalfPlateau", 0.5, "%", &kGasBlank,
    "Half the plateau: midway between no signal and the plateau, a rise passes it within a reading or two and a gas "
    "blank never reaches it, so that readings that begin at it or above begin with the signal, the first reading at "
    "it is the signal's onset, and a grain thinning out is followed down to it (below it the spot holds less of the "
    "grain than of the mount beneath)."};
inline constexpr Threshold kAboveGasBlank{
    "kAboveGasBlank", 10, "times", &kGasBlank,
    "Readings that begin with the signal stand this many times above the gas blank of the batch's other analyses "
    "at least: readings of a gas blank alone (a file cut in it) begin with their own \"plateau\" at the batch's gas "
    "blank, and a gas blank varies from analysis to analysis by far less."};
inline constexpr Threshold kAblationThreshold{
    "kAblationThreshold", 0.1, "%", &kGasBlank,
    "The main ablation lies more than this share of the way from the background to the plateau, and a signal "
    "without a gas blank has washed out below it: a tenth of the way stands clear of the gas blank (the signal is "
    "found at ten times the blank's noise at least) and below every dip of a plateau."};
inline constexpr Threshold kLeastGasBlankReadings{
    "kLeastGasBlankReadings", 12, "readings", &kGasBlank,
    "Readings are judged for a gas blank, and a main ablation is looked for in them, from this many on: the level of "
    "the first three (or a gas-blank window of five) and the plateau of five readings, with a rise between them, "
    "need a dozen to stand apart; fewer count as having a gas blank and keep the moving-deviation rule's proposal."};
inline constexpr Threshold kSteadyShare{
    "kSteadyShare", 0.9, "%", &kFallingSignal,
    "A signal still at this share of its level before the plateau's end is steady, its dips within the aerosol's "
    "flicker (a few per cent a reading, less on the median of eight): its fall is a washout. A grain that already "
    "thins out has lost more."};
inline constexpr Threshold kWashoutReadings{
    "kWashoutReadings", 6, "readings", &kFallingSignal,
    "A washout (the laser stopped: the cell empties within a second or so) reaches half the plateau within this "
    "many readings of the plateau's end; a grain that the pit breaks through thins over seconds."};
inline constexpr Threshold kPhaseSigmas{
    "kPhaseSigmas", 4, "standard deviations", &kFallingSignal,
    "A channel's ratio to the strongest channel (or its level) that leaves the window's robust scatter by this many "
    "times is another phase, and the window ends before it: a reading of the grain's own (judged on the median of "
    "itself and its two neighbours) leaves its scatter by four standard deviations with a chance of some 6e-5, and "
    "a phase of another composition moves a ratio by per cents, many times its scatter."};
inline constexpr Threshold kWindowShare{
    "kWindowShare", 0.8, "%", &kSignalWindow,
    "A signal window that covers less than this share of its ablation says so on its sheet and in the comments of "
    "\"Report\": the window of the run's integration length, or one set by hand, then leaves a fifth of the "
    "ablation or more unused."};
inline constexpr Threshold kShortAblationShare{
    "kShortAblationShare", 0.5, "%", &kSignalWindow,
    "An ablation shorter than this share of the batch's median ablation is short (a spot drilled through its "
    "grain, an ablation stopped early), said in its comment once its end stands checked again: the ablations of "
    "one method differ by far less."};

inline constexpr Threshold kFirstSecondOnsetShare{
    "kFirstSecondOnsetShare", 0.15, "%", &kSignalWindow,
    "The template's background starts after the readings of the first second where its onset lies at this share of "
    "the readings or later: a gas blank that long spares the acquisition's first second; one that rises earlier "
    "keeps every reading from the first for its background."};
inline constexpr Threshold kOneReadingBackgroundShare{
    "kOneReadingBackgroundShare", 0.1, "%", &kSignalWindow,
    "An onset within this share of the readings leaves a gas blank of a few readings: the background is its first "
    "reading alone where no clean stretch of two readings or more holds it."};
inline constexpr Threshold kIntervalDelayShare{
    "kIntervalDelayShare", 0.02, "%", &kSignalWindow,
    "The run's delay: the signal starts this share of the run's integration length after the onset (Information "
    "D82, whole seconds; its formula is written from this row), past the rise's last readings."};
inline constexpr Threshold kAcquisitionShare{
    "kAcquisitionShare", 0.9, "%", &kSignalWindow,
    "Without background subtraction an element or U-Pb run integrates this share of the acquisition of the analysis "
    "proposed last (each window still ends with its ablation); an isotope-ratio run all of it."};
inline constexpr Threshold kPastHalfSeconds{
    "kPastHalfSeconds", 2, "s", &kSignalWindow,
    "The run's integration length reaches this far past half the longest useful length, so that no analysis "
    "integrates less than half its ablation in a batch of ablations from 20 to 60 s."};

// ---------------------------------------------------------------- the interval proposal on a trace

inline constexpr Threshold kForwardWindow{
    "kForwardWindow", 5, "readings", &kIntervalRule,
    "The moving-deviation rule's forward window: the standard deviation of a reading and this many after it peaks "
    "where the window first meets the rise, which ends the background (the original rule's work formulas)."};
inline constexpr Threshold kBackwardWindow{
    "kBackwardWindow", 7, "readings", &kIntervalRule,
    "The rule's backward window (a reading and this many before it, whose standard deviation peaks where the window "
    "last holds the rise: the onset) and the window of its relative forward deviation (the signal's length)."};
inline constexpr Threshold kLongAcquisitionReadings{
    "kLongAcquisitionReadings", 100, "readings", &kIntervalRule,
    "An acquisition of more readings than this takes both windows kLongWindowWidening readings wider: its rise "
    "spans more readings."};
inline constexpr Threshold kLongWindowWidening{
    "kLongWindowWidening", 2, "readings", &kIntervalRule,
    "How much wider the rule's windows are in an acquisition of more than kLongAcquisitionReadings readings (7 and "
    "9 readings)."};
inline constexpr Threshold kRuleBackgroundBack{
    "kRuleBackgroundBack", 3, "readings", &kIntervalRule,
    "The rule's background ends this many readings before the reading its forward deviation peaks at, which already "
    "holds the first of the rise in its window."};
inline constexpr Threshold kRuleFlagDelay{
    "kRuleFlagDelay", 10, "readings", &kIntervalRule,
    "The relative deviation from this many readings after the onset on is flagged against its own largest: the "
    "rise's deviations within them are no end of the signal."};
inline constexpr Threshold kRuleLengthShare{
    "kRuleLengthShare", 0.02, "%", &kIntervalRule,
    "The rule's signal ends this share of the readings before its first largest relative deviation, which the "
    "washout's first readings already move."};
inline constexpr Threshold kOnsetWindows{
    "kOnsetWindows", 2, "windows", &kIntervalRule,
    "The rule's proposal stands where its onset lies within this many backward windows of the main ablation's "
    "start: a rise spans a window or so, and a spike later in the ablation can hold the largest backward deviation."};
inline constexpr Threshold kBackgroundWindows{
    "kBackgroundWindows", 3, "windows", &kIntervalRule,
    "The rule's background ends before the main ablation, but not this many backward windows or more before it: "
    "there its largest forward deviation is a spike's or a shot's, not the rise's."};
inline constexpr Threshold kGasBlankWindowShare{
    "kGasBlankWindowShare", 0.1, "%", &kIntervalRule,
    "The background of a trace is its lowest median over a window of this share of its readings (a gas blank of some "
    "20 s in 75), between kGasBlankWindowLeast and kGasBlankWindowMost readings."};
inline constexpr Threshold kGasBlankWindowLeast{
    "kGasBlankWindowLeast", 5, "readings", &kIntervalRule,
    "The gas-blank window holds this many readings at least: the median of five stands against a spike of two."};
inline constexpr Threshold kGasBlankWindowMost{
    "kGasBlankWindowMost", 15, "readings", &kIntervalRule,
    "The gas-blank window holds this many readings at most: a long acquisition's window stays within its gas blank "
    "(15 readings of 0.3 s: 4.5 s)."};
inline constexpr Threshold kPlateauReadings{
    "kPlateauReadings", 5, "readings", &kIntervalRule,
    "A plateau is the highest median of this many readings in a row, which a spike of one or two readings does not "
    "move; a trace of fewer has no plateau, a window of fewer no scatter of its own."};
inline constexpr Threshold kClearSignalNoises{
    "kClearSignalNoises", 10, "standard deviations", &kIntervalRule,
    "A trace holds a signal where its plateau stands this many times the gas blank's noise above its background: "
    "a tenth of the way to it (kAblationThreshold) then still lies clear of the blank."};
inline constexpr Threshold kAblationDipReadings{
    "kAblationDipReadings", 2, "readings", &kIntervalRule,
    "Dips of this many readings or fewer below the threshold do not end the main ablation: the aerosol flickers, "
    "and a reading the laser missed falls out of a plateau."};
inline constexpr Threshold kSignalReadings{
    "kSignalReadings", 3, "readings", &kIntervalRule,
    "A signal lasts this many readings or more, a spike one or two: before the main ablation an earlier signal (a "
    "pre-ablation shot) from a spike, after a short ablation's end the laser going on from a spike."};
inline constexpr Threshold kBackAtBlankNoises{
    "kBackAtBlankNoises", 3, "standard deviations", &kIntervalRule,
    "An earlier signal has washed out where the readings are back within this many times the gas blank's noise of "
    "its level (the median of three readings)."};
inline constexpr Threshold kWashoutTailReadings{
    "kWashoutTailReadings", 3, "readings", &kIntervalRule,
    "The clean gas blank begins this many readings after an earlier signal is back at the gas blank's level: the "
    "last of its washout."};
inline constexpr Threshold kBandFloorShare{
    "kBandFloorShare", 1e-5, "%", &kIntervalRule,
    "A gas blank's band is at least this share of the trace's range wide: a gas blank of no noise (counts of none) "
    "still leaves its band a width."};
inline constexpr Threshold kRiseBandFloorShare{
    "kRiseBandFloorShare", 1e-4, "%", &kIntervalRule,
    "The band above which a reading is on the rise is at least this share of the trace's range wide: a gas blank's "
    "slow tail stays within it, the rise's first reading lies far above."};
inline constexpr Threshold kSpikeNoises{
    "kSpikeNoises", 6, "standard deviations", &kIntervalRule,
    "A reading that stands this many times the gas blank's noise above the median of the five around it, and "
    "kSpikeShare of that median, is a one-reading spike where the rule runs again on a mended trace."};
inline constexpr Threshold kSpikeShare{
    "kSpikeShare", 0.5, "%", &kIntervalRule,
    "A one-reading spike stands this share of the median around it above it besides kSpikeNoises: a signal's own "
    "flicker moves a reading by a few per cent."};
inline constexpr Threshold kLevelBeforeReadings{
    "kLevelBeforeReadings", 10, "readings", &kIntervalRule,
    "The final fall is where a signal stands below half of its level this many readings and more before: a slow "
    "washout has not lowered that level yet when the signal has halved."};
inline constexpr Threshold kPlateauWindow{
    "kPlateauWindow", 8, "readings", &kIntervalRule,
    "Each reading of a plateau is held against the median of this many readings before it (and an isotope window's "
    "steadiness and phases over as many): enough for a median that flicker does not move, few enough to follow a "
    "down-hole decline."};
inline constexpr Threshold kPlateauBandSpreads{
    "kPlateauBandSpreads", 3, "standard deviations", &kIntervalRule,
    "The plateau's band is this many times its own scatter of a reading against the median before it (robust): a "
    "steady signal, a decline or a heterogeneous grain stays in it, a washout leaves it."};
inline constexpr Threshold kPlateauBandMin{
    "kPlateauBandMin", 0.05, "%", &kIntervalRule,
    "The plateau's band is this wide at least: the aerosol's flicker of a few per cent stays within it."};
inline constexpr Threshold kPlateauBandMax{
    "kPlateauBandMax", 0.2, "%", &kIntervalRule,
    "The plateau's band is this wide at most: a washout, or a spot drilling through its grain, leaves it within a "
    "reading or two, however uneven the plateau."};
inline constexpr Threshold kBlankBandNoises{
    "kBlankBandNoises", 4, "standard deviations", &kIntervalRule,
    "The gas blank's band is its level and this many times its noise (from the steps between its readings, which "
    "a slow tail hardly changes): a reading of the gas blank leaves it once in some 30000."};
inline constexpr Threshold kLeastNoiseSteps{
    "kLeastNoiseSteps", 6, "readings", &kIntervalRule,
    "The gas blank's noise is taken from the steps between its readings where it holds this many of them, else from "
    "the gas-blank window's scatter alone."};
inline constexpr Threshold kBurstShare{
    "kBurstShare", 0.02, "%", &kIntervalRule,
    "A reading of the gas blank this share of the trace's range above its level (and kBlankBandNoises of its "
    "noise) is a burst on every channel, never a background reading, nor are its neighbours."};
inline constexpr Threshold kTailReadings{
    "kTailReadings", 5, "readings", &kIntervalRule,
    "A clean reading's median with its neighbours, this many readings with it in their middle, stays in the gas "
    "blank's band: a tail (of a shot, of a washout) lifts more than half of them above it, a spike of a reading or "
    "two does not."};
inline constexpr Threshold kLeastBackgroundReadings{
    "kLeastBackgroundReadings", 10, "readings", &kIntervalRule,
    "A proposed background stands where it lies in one clean stretch of this many readings or more: enough for its "
    "mean and its deviation (the detection limits take three times it)."};
inline constexpr Threshold kBackgroundMargin{
    "kBackgroundMargin", 3, "readings", &kIntervalRule,
    "The background ends this many readings before the first reading of the rise: the aerosol of the laser's first "
    "shots arrives spread over a reading or two, and no background reading stands on the rise."};
inline constexpr Threshold kRepresentativeLengthShare{
    "kRepresentativeLengthShare", 0.25, "%", &kIntervalRule,
    "The first analysis' useful length stays the run's integration length where it lies within this share of the "
    "batch's median: a representative first analysis changes nothing, a short glass spot first gives way to the "
    "median."};

// ---------------------------------------------------------------- channels of each analysis

inline constexpr Threshold kCountingRate{
    "kCountingRate", 100, "cps", &kChannels,
    "An analysis ablated where a channel's signal stands kAblationRise times above its first readings and this "
    "count rate besides (a channel that counts plainly: a few counts a reading, where a gas blank of no counts "
    "makes ten times nothing): a file cut in its gas blank shows no ablation, and its silent channels say nothing "
    "of their detector."};
inline constexpr Threshold kAblationRise{
    "kAblationRise", 10, "times", &kChannels,
    "An analysis ablated where a channel's signal stands this many times above its first readings (and "
    "kCountingRate besides), and a raw file's readings far above its gas blank (the cut-short check) where they "
    "stand so far above its first readings: an ablation raises the signal of the elements it carries by orders of "
    "magnitude above the gas blank, a gas blank's flicker by far less."};
inline constexpr Threshold kDeadChannelRate{
    "kDeadChannelRate", 1e4, "cps", &kChannels,
    "A channel of one value throughout an ablated analysis names its detector as likely dead where the batch's "
    "other analyses count above this in it (their median): four orders of magnitude above a count a reading, no "
    "element one sample lacks."};
inline constexpr Threshold kNegativeMeanErrors{
    "kNegativeMeanErrors", 3, "standard errors", &kChannels,
    "A channel whose background or signal mean lies below 0 by more than this many standard errors of it is "
    "negative beyond its counting noise (a count rate is never negative: a damaged export, or one a background was "
    "subtracted from); within it, readings at about zero scatter across it."};
inline constexpr Threshold kSaturatedReadings{
    "kSaturatedReadings", 10, "readings", &kChannels,
    "A flat top takes this many consecutive readings at the channel's top: a plateau's readings each lie within the "
    "band with a chance of a few per cent at most (within half its scatter of the highest of them), so that ten in "
    "a row come by chance in no batch, where five would in one 500-analysis batch of some tens (of 5 million "
    "channel readings), and the scatter of ten readings is known to a quarter of itself (1 / sqrt(18)), enough to "
    "call it far below counting; the real and generated exports repeat a count rate two readings in a row at "
    "most."};
inline constexpr Threshold kClipBand{
    "kClipBand", 0.5, "counting standard deviations", &kChannels,
    "A reading is at the top where it lies within this share of the least counting scatter of the top below it "
    "(sqrt(rate / the reading's seconds)): a clipped detector repeats its ceiling to within a count or two, while "
    "readings at the top then scatter by a quarter of their counting statistics at most."};
inline constexpr Threshold kLeastClipCounts{
    "kLeastClipCounts", 1000, "counts", &kChannels,
    "Where a channel's readings show no whole counts of a dwell of their own (volts of a Faraday cup, which count no "
    "ions, or rates corrected beyond their counts) and a reading at the top holds fewer counts in the reading's time, "
    "one count is no longer far below the counting scatter: only readings exactly at the top are at it."};
inline constexpr Threshold kCountStepShare{
    "kCountStepShare", 0.01, "%", &kChannels,
    "A channel whose readings count none (0) at times counts single ions, and its readings are whole counts over its "
    "dwell where no two of them lie closer than its smallest reading above 0 (one count) less this share: their "
    "written values are rounded (to 0.01 cps: a hundredth of a count of a 1-s dwell, less of a shorter one) and a "
    "dead-time correction only widens the steps; a rate not counted (volts, an analog detector) has readings far "
    "closer. Its own dwell then sets its counting scatter at any count rate: a clipped detector of 540 counts a "
    "reading wobbles by a count or two where counting scatters by 23."};

// ---------------------------------------------------------------- standards, drift

inline constexpr Threshold kStandardOutlierFactor{
    "kStandardOutlierFactor", 10, "times", &kStandards,
    "A standard whose sensitivity (obtained / given) lies this factor or more from the median of the element's "
    "standards is left out of the calibration: a value corrupted, a wrong unit or a wrong reference value; matrix "
    "effects and drift move a sensitivity by per cents."};
inline constexpr Threshold kJudgedSignalShare{
    "kJudgedSignalShare", 0.01, "%", &kStandards,
    "A standard's signal is judged against the others' (a zero, an outlying sensitivity) only where it is this "
    "share of the standards' usual signal or more: near the detection limit counting noise moves it further than "
    "either check allows."};
inline constexpr Threshold kLeastStandardsCompared{
    "kLeastStandardsCompared", 3, "standards", &kStandards,
    "A standard is held against the median of the element's standards only where this many show a signal: of two, "
    "nothing tells which is off."};
inline constexpr Threshold kSpikeAlike{
    "kSpikeAlike", 1.5, "times", &kStandards,
    "Standards that read within this factor of each other while their given contents span kSpikeSpan or more carry "
    "an internal standard spiked into every solution, no content of the material: their sensitivities are not "
    "compared."};
inline constexpr Threshold kSpikeSpan{
    "kSpikeSpan", 10, "times", &kStandards,
    "Given contents that span this factor or more show in the signals of a calibration on real contents (they "
    "span as much); standards that read alike (kSpikeAlike) across such a span carry a spike, no content."};
inline constexpr Threshold kOffTheLineFloor{
    "kOffTheLineFloor", 0.05, "%", &kOffTheLine,
    "A material's sensitivity is never named off the others' line within this of it: reference values of well "
    "characterised materials, and the matrix effects between them, differ by a few per cent."};
inline constexpr Threshold kOffTheLineSpreads{
    "kOffTheLineSpreads", 4, "standard deviations", &kOffTheLine,
    "Nor within this many times the spread the others' line allows it (the others' scatter about their mean, at "
    "least that of every material about its line in the run, their mean's uncertainty, and the material's own): at "
    "four standard deviations a run of some 40 elements and 5 materials names none by chance (6e-5 each)."};
inline constexpr Threshold kLeastOtherStandards{
    "kLeastOtherStandards", 2, "materials", &kOffTheLine,
    "The others that make a line: with one other, two materials disagree and nothing tells which of them is off."};
inline constexpr Threshold kQCNoiseLimit{
    "kQCNoiseLimit", 0.05, "%", &kDrift,
    "A laser ICP-MS drifts by a few per cent between two QC analyses (an hour or so apart), so a QC value known to "
    "worse than this cannot tell that drift from its noise and would move the analyses beside it by more than the "
    "drift it corrects: it drives no drift correction, and the drift step names it."};
inline constexpr Threshold kQCOutlierFactor{
    "kQCOutlierFactor", 10, "times", &kDrift,
    "A QC value this factor or more off the median of the session's QC values of its element is an outlier (a value "
    "corrupted, a failed analysis): its column is set aside in the \"QCErr\" check of the QC's other factors, as "
    "a standard so far off is left out of a calibration (kStandardOutlierFactor)."};
inline constexpr Threshold kLeastQCsCompared{
    "kLeastQCsCompared", 3, "QC analyses", &kDrift,
    "A QC value is held against the median of the QC values only where this many QC analyses give one: of two, "
    "nothing tells which is off."};
inline constexpr Threshold kCountingVarianceShare{
    "kCountingVarianceShare", 0.5, "%", &kDrift,
    "A noisy QC value's signal is too low where its counts alone make this share of its variance or more (a spike "
    "of the detector among few counts makes the rest): more counts, not a steadier signal, would mend it."};
inline constexpr Threshold kQCFactorSpan{
    "kQCFactorSpan", 2, "times", &kDrift,
    "A QC whose factor against the first QC reaches this factor either way (0.5 to 2) is marked \"QCErr\": an "
    "instrument drifts by per cents over a session, a QC half or twice the first is another material or a failed "
    "analysis."};
inline constexpr Threshold kInternalStandardSpread{
    "kInternalStandardSpread", 0.2, "%", &kDrift,
    "A solution run's internal-standard values from the first QC on lie within this share of their mean: the spike "
    "is added alike to every solution, and a value further off is a solution spiked wrongly or a matrix the plasma "
    "took differently (\"ISErr\", a question)."};
inline constexpr Threshold kOneCountTolerance{
    "kOneCountTolerance", 0.5, "of a count", &kDrift,
    "A QC value's readings show their count (a pulse counter's count rates: whole counts over its dwell) where their "
    "smallest reading above 0 lies within this of their smallest step between two values: a reading of one count "
    "then stands among them, and that step is one count. Readings of many counts each, or scaled by the instrument, "
    "hold no reading within half a count of one step, and their counts make no noise the readings can tell."};
inline constexpr Threshold kShortQCSpanShare{
    "kShortQCSpanShare", 0.25, "%", &kDrift,
    "QC analyses that span less than this share of the session's analyses leave most of it outside them, where each "
    "analysis takes the drift factor of the nearest QC analysis and its drift beyond them is not corrected: the run "
    "says so in a notice, where kAnalysesBeyondQCs lie beyond them (every run with analyses outside the span says it "
    "in the notes of \"Report\"). A session "
    "whose QC analyses bracket its analyses, the calibrants before the first and after the last aside, spans far more."};
inline constexpr Threshold kAnalysesBeyondQCs{
    "kAnalysesBeyondQCs", 10, "analyses", &kDrift,
    "QC analyses that span a short part of the session (kShortQCSpanShare) are said in a notice only where more "
    "analyses than this lie beyond them on one side: a session brackets its analyses by a QC every ten analyses or "
    "so, and an analysis within that many of a QC lies no further from one than a bracketed analysis does (the "
    "calibrants of a short session around its QC pair, analyses 1, 2 and 5, 6 of six, stand within minutes of it)."};
inline constexpr Threshold kLeastTimedShare{
    "kLeastTimedShare", 0.5, "%", &kDriftAxis,
    "The drift runs along the acquisition times where this share of the analyses or more keep theirs in the order of "
    "the list: a few analyses without a readable time, or with one out of order, are then placed between their "
    "neighbours by their analysis numbers. Where more lack one, the times are no axis of the session (files of "
    "several sessions, a list in another order than the acquisitions) and the drift runs along the analysis numbers."};
inline constexpr Threshold kClockMargin{
    "kClockMargin", 1, "days", &kDriftAxis,
    "An acquisition time more than a day past the computer's clock lies in the future: the instrument's clock, the "
    "computer's and their time zones differ by hours. At either end of the batch an analysis more than a day from "
    "the analysis beside it, whose date with day and month the other way round stands within a day of it, has its "
    "date read in the order the session's other dates do not have: a session's analyses follow within hours."};

inline constexpr Threshold kDetectionSigmas{
    "kDetectionSigmas", 3, "standard deviations", &kDetection,
    "A signal stands above its detection limit where it exceeds this many times its background's 1 sigma (the "
    "detection limit of the run's sheets), a common 204Pb where it stands this many standard errors above zero: "
    "below, a QC factor is counting noise, no drift, an internal standard would scale its analysis by noise, and a "
    "common-Pb correction would subtract noise."};

// ---------------------------------------------------------------- results

inline constexpr Threshold kReferenceTolerance{
    "kReferenceTolerance", 0.2, "%", &kReferenceCheck,
    "How far a content may lie from its reference value before it is named: reference values, matrix effects and "
    "counting statistics of a good analysis of a reference material stay well within it."};
inline constexpr Threshold kCommonFactorShare{
    "kCommonFactorShare", 2.0 / 3.0, "%", &kReferenceCheck,
    "Every element of an analysis is off by the same factor where the median of its found / reference lies beyond "
    "kReferenceTolerance of 1 and this share of its elements lie within kReferenceTolerance of that median (or "
    "within their counting noise): a factor two thirds of its elements share is the "
    "analysis' own (its normalisation, its internal standard), and the elements off it are the few off by "
    "themselves."};
inline constexpr Threshold kCommonFactorElements{
    "kCommonFactorElements", 4, "elements", &kReferenceCheck,
    "A factor every element shares is judged only where this many elements stand against their values: of fewer, "
    "it cannot be told from each element's own."};
inline constexpr Threshold kCountingNoiseChance{
    "kCountingNoiseChance", 0.05, "%", &kReferenceCheck,
    "Counting noise alone names a content of a clean run in at most one run of twenty: a run judges hundreds of "
    "contents (600 in a run of 30 analyses, 1200 in a glass session), and each lies beyond as many counting "
    "uncertainties as leave counting noise this chance over all of them (3.9 uncertainties for 600 contents, 4.1 for "
    "1200)."};
inline constexpr Threshold kOneContentNoiseMultiple{
    "kOneContentNoiseMultiple", 2, "standard deviations", &kReferenceCheck,
    "A content judged alone lies beyond twice its counting uncertainty once in twenty times by counting noise (the "
    "chance kCountingNoiseChance leaves it): within that, however far in per cent (a content near its detection "
    "limit), no deviation shows."};
inline constexpr Threshold kTotalAllowance{
    "kTotalAllowance", 10, "wt %", &kInternalStandard,
    "An analysis' contents, as compounds, may add up to more than 100 % by this much beyond their counting "
    "uncertainty: the few per cent that the reference values, the calibration and a given internal-standard "
    "content leave. More is an internal standard whose content or signal does not fit."};
inline constexpr Threshold kShortWindowShare{
    "kShortWindowShare", 0.5, "%", &kIsotopeStandards,
    "An analysis of the isotope standard whose signal window is shorter than this share of the batch's median "
    "window is measured otherwise than the unknowns: left out of the first calibration."};
inline constexpr Threshold kIsotopeStandardDeviation{
    "kIsotopeStandardDeviation", 0.1, "%", &kIsotopeStandards,
    "An analysis of the isotope standard whose third ratio lies more than this off the median of the material is "
    "\"Maybe wrong!\" (its interval, most likely): the analyses of one standard in one session agree within per "
    "cents, and one far off cannot pull the median of the others as it pulls their mean."};
inline constexpr Threshold kCommonPbShareNamed{
    "kCommonPbShareNamed", 0.01, "%", &kIsotopeStandards,
    "A U-Th-Pb run's isotope standard whose analyses hold this share of their 206Pb as common Pb or more (by their "
    "204Pb) calibrates total Pb, and the run's first calibration says so: a standard free of common Pb (a zircon) "
    "shows less from its 204Pb's blank and counting noise, one that carries it (a calcite primary) more, and every "
    "ratio it calibrates moves by that share."};

// ---------------------------------------------------------------- common Pb, ages, duplicates

inline constexpr Threshold kCommonPbMin204{
    "kCommonPbMin204", 15, "cps", &kCommonPb,
    "A 204 signal below this counts as no common Pb: the offset formulas take it as 0 (their text prints this row), "
    "so that the few counts a second a 204 channel reads without common Pb subtract nothing from the analysis."};
inline constexpr Threshold kLargestMassBiasExponent{
    "kLargestMassBiasExponent", 10, "(exponential law)", &kCommonPb,
    "The common composition is read as the instrument reads it, by the exponent of the exponential law that the "
    "calibration of 207Pb/206Pb gives, only where that exponent lies within this either way: an exponent of 10 moves "
    "207Pb/206Pb by 5 % (the masses lie 0.5 % apart), beyond an ICP-MS's mass bias over one mass unit, so that a "
    "larger one comes of a calibration gone wrong and would scale the common Pb subtracted by a factor the "
    "instrument does not have."};
inline constexpr Threshold kLargestPb76Ratio{
    "kLargestPb76Ratio", 0.69, "(207Pb/206Pb)", &kPb76Ages,
    "A 207Pb/206Pb ratio of this or more gives no 207Pb/206Pb age (\"error\"): it is the ratio of radiogenic Pb of "
    "some 4710 Ma, older than the Earth (4567 Ma: 0.625), where the age solver reaches 4800 Ma (0.735). The "
    "least ratio that gives an age is that of the solver's youngest age, 0.1 Ma (0.04605)."};
inline constexpr Threshold kDuplicateDifference{
    "kDuplicateDifference", 0.1, "%", &kDuplicates,
    "The relative difference of two duplicate analyses (of their mean) beyond this either way is marked blue in the "
    "report's \"RD%\" column: duplicates of one sample agree within a few per cent where both are measured well, "
    "and a difference of a tenth or more asks the reader to look at them."};

// Every row, in the order of the checks.
inline constexpr std::array kTable = {
    &kShippedCountRateLimit,
    &kNeighbourReadings,
    &kLevelBeyondScatter,
    &kFlippedShare,
    &kRatioAgreement,
    &kDecimalCommaLines,
    &kDecimalCommaLinesRead,
    &kDecimalCommaFields,
    &kUtf16ZeroShare,
    &kReadingsBelowLabels,
    &kLeastBlockRows,
    &kFingerprintReadings,
    &kCutShortShare,
    &kUsualLengthSpread,
    &kLengthQuartileSpreads,
    &kLeastLengthsCompared,
    &kStartReadings,
    &kEndReadings,
    &kLeastLevelReadings,
    &kRisingBatchShare,
    &kEarliestYear,
    &kLatestYear,
    &kWrittenWithinDays,
    &kIsotopeMassSpan,
    &kLargestMassNumber,
    &kTableLinesRead,
    &kListLines,
    &kMaxConcentration,
    &kMostlyNegative,
    &kLeastIdenticalValues,
    &kMaxOxideTotal,
    &kMaxContent,
    &kContentFloor,
    &kRatioSpan,
    &kRelatedRatioAgreement,
    &kStatedUncertaintyCoverage,
    &kTimeAxisFactor,
    &kShortestAcquisition,
    &kLongestReadingStep,
    &kHalfPlateau,
    &kAboveGasBlank,
    &kAblationThreshold,
    &kLeastGasBlankReadings,
    &kSteadyShare,
    &kWashoutReadings,
    &kPhaseSigmas,
    &kWindowShare,
    &kShortAblationShare,
    &kFirstSecondOnsetShare,
    &kOneReadingBackgroundShare,
    &kIntervalDelayShare,
    &kAcquisitionShare,
    &kPastHalfSeconds,
    &kForwardWindow,
    &kBackwardWindow,
    &kLongAcquisitionReadings,
    &kLongWindowWidening,
    &kRuleBackgroundBack,
    &kRuleFlagDelay,
    &kRuleLengthShare,
    &kOnsetWindows,
    &kBackgroundWindows,
    &kGasBlankWindowShare,
    &kGasBlankWindowLeast,
    &kGasBlankWindowMost,
    &kPlateauReadings,
    &kClearSignalNoises,
    &kAblationDipReadings,
    &kSignalReadings,
    &kBackAtBlankNoises,
    &kWashoutTailReadings,
    &kBandFloorShare,
    &kRiseBandFloorShare,
    &kSpikeNoises,
    &kSpikeShare,
    &kLevelBeforeReadings,
    &kPlateauWindow,
    &kPlateauBandSpreads,
    &kPlateauBandMin,
    &kPlateauBandMax,
    &kBlankBandNoises,
    &kLeastNoiseSteps,
    &kBurstShare,
    &kTailReadings,
    &kLeastBackgroundReadings,
    &kBackgroundMargin,
    &kRepresentativeLengthShare,
    &kCountingRate,
    &kAblationRise,
    &kDeadChannelRate,
    &kNegativeMeanErrors,
    &kSaturatedReadings,
    &kClipBand,
    &kLeastClipCounts,
    &kCountStepShare,
    &kStandardOutlierFactor,
    &kJudgedSignalShare,
    &kLeastStandardsCompared,
    &kSpikeAlike,
    &kSpikeSpan,
    &kOffTheLineFloor,
    &kOffTheLineSpreads,
    &kLeastOtherStandards,
    &kQCNoiseLimit,
    &kQCOutlierFactor,
    &kLeastQCsCompared,
    &kCountingVarianceShare,
    &kQCFactorSpan,
    &kInternalStandardSpread,
    &kOneCountTolerance,
    &kShortQCSpanShare,
    &kAnalysesBeyondQCs,
    &kLeastTimedShare,
    &kClockMargin,
    &kDetectionSigmas,
    &kReferenceTolerance,
    &kCommonFactorShare,
    &kCommonFactorElements,
    &kCountingNoiseChance,
    &kOneContentNoiseMultiple,
    &kTotalAllowance,
    &kShortWindowShare,
    &kIsotopeStandardDeviation,
    &kCommonPbShareNamed,
    &kCommonPbMin204,
    &kLargestMassBiasExponent,
    &kLargestPb76Ratio,
    &kDuplicateDifference,
};

}  // namespace peltrix::thresholds
