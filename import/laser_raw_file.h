// One laser raw file of an analysis (one file per analysis) as the import
// reads it: the header lines in whatever encoding the instrument wrote them,
// the line of channel labels, and the readings, checked line by line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "common/run_types.h"
#include "common/thresholds.h"
#include "import/acquisition_time.h"
#include "import/decimal_comma.h"
#include "import/laser_import.h"
#include "import/raw_file_messages.h"
#include "import/raw_text.h"
#include "sheet/textimport.h"

namespace peltrix {

// The sheet row of a raw file's first line: the import places the file from D25.
inline constexpr int kRawFileFirstRow = 25;
// The readings a file needs before its readings tell it from another's.
inline constexpr std::size_t kFingerprintReadings = static_cast<std::size_t>(thresholds::kFingerprintReadings.value);

struct LaserRawFile {
  // The lines as the import places them, a column per field from row
  // kRawFileFirstRow (line k in the entry kRawFileFirstRow - 2 + k of each column),
  // but with the lines left out of the readings removed, so that the readings
  // stand in consecutive rows.
  sheet::ColumnBlock lines;
  RawTextEncoding encoding = RawTextEncoding::Utf8;
  int labelLine = 0;                // the line of the channel labels; 0 when there are no readings
  // The first line when the file begins with readings (a time and values)
  // without a line of channel labels: the head of the file is lost, and the
  // values cannot be assigned to channels (0: it does not).
  int unlabelledReading = 0;
  std::vector<std::string> labels;  // the channel labels (the fields after the time's label)
  // Channel names the reader cannot take as labels: names that carry a
  // sector-field instrument's resolution suffix ("Na23(LR)": resolutionSuffix)
  // on the line of labels, or on a line above it whose line of labels repeats
  // one word in their place ("Trace for Mass:", "Na23(LR)", "Mg25(LR)" above
  // "Time", "Intensity", "Intensity"): the line that holds them (0: none), its
  // names and their suffixes, each once.
  struct ChannelNames {
    int line = 0;
    std::vector<std::string> names, suffixes;
  } unreadableNames;
  // The acquisition time its header lines (above the labels) carry, as written.
  std::optional<import::AcquisitionStamp> acquired;
  std::vector<std::size_t> leftOutLabels;  // those of RawFileLimits::leftOutLabels, whose values were not judged
  int readings = 0;                 // readings placed
  // A fingerprint of every value of the readings placed (0: none, or fewer
  // than kFingerprintReadings): two files of two analyses with the same
  // fingerprint hold the same readings.
  std::uint64_t readingsFingerprint = 0;
  // The summed count rate of every channel over the first five readings (the
  // gas blank: kStartReadings), over the last three (kEndReadings), and the
  // highest over any three in a row: an acquisition that ends while the signal
  // stands far above its start stopped during the ablation; one that never
  // rises above it holds no signal (all 0 while a file holds fewer than eight
  // readings: kLeastLevelReadings).
  double startLevel = 0, endLevel = 0, peakLevel = 0;
  // Lines inside the readings that hold no reading and were left out: a blank
  // line, a line of text.
  std::vector<RawLineNote> skipped;
  // Readings that cannot be used as they stand: a value that is not a number
  // (text, NaN, inf, a number beyond the double range), a count rate beyond the
  // instrument's range, a negative reading among positive ones, a missing value,
  // more values than channel labels. Where the limits leave a value out alone
  // (RawFileLimits::valuesAlone) such a value is named with its field and its
  // cell stays empty, the line's other values kept; a line whose values cannot
  // be told apart (one missing, more than the labels) or that holds no usable
  // value, and every such line otherwise, is left out of the readings.
  std::vector<RawLineNote> badReadings;
  // The last line ends before its last value, or the file ends inside it,
  // before its line end (`endsInsideLine`): the file was cut short. The line
  // is left out of the readings.
  int truncatedLine = 0;
  bool endsInsideLine = false;
  // A line after the readings that closes an export (its first field that is
  // not empty): the closing line Agilent MassHunter writes (isClosingLine), a
  // Neptune summary line (isNeptuneSummaryLine), Nu Plasma's kNuPlasmaEndLine.
  bool closingLine = false;
  // The first reading whose time does not follow the time before it (equal,
  // earlier): the readings cannot be placed in time.
  RawLineNote timeNotIncreasing;
  // The file holds more lines than an analysis sheet takes (rows 25 to 10000):
  // it was read no further than that.
  bool tooLong = false;
  // A line of labels above the readings with more labels than a run takes
  // (RawFileLimits::maxLabels): its line and the count of its labels (as
  // text); the file was read no further than it (line 0: none).
  RawLineNote tooManyLabels;
  // The first line of readings written with decimal commas (values separated
  // by semicolons or tabs, "0,524;1200,5"), with its text: such a file is not
  // read further (0: none).
  RawLineNote decimalComma;
};


// The question about the readings of a raw file that cannot be used as they
// stand and its last line cut short (readingsLeftOutQuestion).
std::string rawFileProblemQuestion(const std::filesystem::path& file, const LaserRawFile& raw);

// What the reader refuses: count rates beyond the instrument's range (its
// detector's largest count rate, CommonParameters/CountRateLimit.txt), and
// files longer than an analysis sheet takes, which are read no further.
struct RawFileLimits {
  double maxCountRate = 0;  // 0: no bound
  int maxLines = 10000 - 24;
  // The most channel labels a run takes: a wider line of labels stops the
  // reading at it, before any reading is held.
  std::size_t maxLabels = kMaxChannels;
  // The labels (positions among the labels, from 0) whose channels the run
  // leaves out or ends on (the labels no element of the tables names: the
  // import's question): their values, present or missing, are no part of a
  // reading and are not judged (none: every channel is judged).
  std::function<std::vector<std::size_t>(const std::vector<std::string>&)> leftOutLabels;
  // Neptune exports: the column labelled "Time" holds each cycle's clock time
  // ("13:55:00:260"), which is no count rate; the import leaves it aside.
  bool clockTimes = false;
  // A value that cannot be used leaves out that channel's value alone, its
  // cell empty and the reading's other channels kept (runs that reduce each
  // channel by itself: element contents, U-Pb ages, fractionation factors);
  // false: its reading line is left out whole (isotope-ratio runs, whose every
  // reading's ratios take its channels together). valuesLeftOutAlone.
  bool valuesAlone = true;
};

// Whether a run of `type` leaves a value that cannot be used out alone
// (RawFileLimits::valuesAlone): every run but the isotope-ratio runs.
bool valuesLeftOutAlone(ProDataType type);

// The largest count rate the laboratory's instruments report, from
// CommonParameters/CountRateLimit.txt of the program folder (its first line
// that holds a number). Throws ParameterFileError naming the file when it is
// missing or holds no positive number.
double countRateLimit(const ProgramFolder& folder);

// Reads a raw file (tab and comma delimiters, the double quote as text
// qualifier, a minus after the digits a damaged value, not a number). Throws when the file
// cannot be read.
LaserRawFile readLaserRawFile(const std::filesystem::path& file, const RawFileLimits& limits = {});

// The closing line that Agilent MassHunter writes under an export, as its
// first field reads: "Printed" and a colon, with blanks before either
// ("Printed:2026-03-12 18:08:08", "          Printed:…", "   Printed: 9/30/2015
// 1:33:25 PM"; the trailing commas of some exports are empty fields after it).
bool isClosingLine(std::string_view firstField);

// Negative readings that no noise gives, among the readings of one channel in
// reading order: where the kNeighbourReadings readings before a reading, or
// those after it, stand above zero by more than kLevelBeyondScatter times their
// scatter (the standard deviation their median absolute deviation gives), a
// reading below zero by half their level or more is a reading with a minus put
// before it, a damaged value. A reading that fell to about zero (a pulse the
// laser missed), and the small negatives of readings at about zero that a
// baseline or a background subtraction leaves (volts of Faraday cups,
// background-subtracted exports), are readings; so are the readings of a
// channel negative throughout (named with the channel once the intervals
// stand). Each with its position among `values` and the level beside it.
struct NegativeAmongPositive {
  std::size_t at = 0;
  double level = 0;
};
inline constexpr std::size_t kNeighbourReadings = static_cast<std::size_t>(thresholds::kNeighbourReadings.value);
inline constexpr double kLevelBeyondScatter = thresholds::kLevelBeyondScatter.value;
std::vector<NegativeAmongPositive> negativesAmongPositive(const std::vector<double>& values);
// The readings of a block (`readings` of them, in reading order) that hold such
// a negative reading in one of `channels` (value(reading, channel); NaN where
// the reading holds no number of the channel, which its channel's readings are
// judged without): every such value (`eachValue`), channel by channel, or each
// reading once, by the first of its channels that holds one: its index among
// the readings, that channel and the level beside the reading.
struct DamagedNegative {
  std::size_t reading = 0, channel = 0;
  double level = 0;
};
std::vector<DamagedNegative> damagedNegatives(std::size_t readings, const std::vector<std::size_t>& channels,
                                              const std::function<double(std::size_t, std::size_t)>& value,
                                              bool eachValue = false);
// The label of a time column: "Time", "Time [Sec]", "Time (s)" (not a header
// such as "Time Resolved Analysis").
bool isTimeLabel(const Variant& v);

}  // namespace peltrix
