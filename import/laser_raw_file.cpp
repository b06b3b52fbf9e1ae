#include "import/laser_raw_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "import/neptune.h"
#include "import/nu_plasma.h"
#include "import/raw_lines.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"

namespace peltrix {
namespace fs = std::filesystem;

namespace {

std::string lineText(const RawLines& lines, int k) { return shortText(joinedLine(lines, k)); }

// The acquisition time of the header lines above the labels.
std::optional<import::AcquisitionStamp> headerStamp(const RawLines& lines, int label) {
  std::vector<std::string> header;
  for (int k = 0; k < label; ++k) header.push_back(joinedLine(lines, k));
  return import::acquisitionStamp(header);
}

// The first line of a Thermo FIN2 export.
bool isFin2Title(const Variant& v) {
  if (!v.isText()) return false;
  std::string_view t = v.text();
  while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.remove_suffix(1);
  return sheet::textEqualsIgnoreCase(t, "Thermo Fisher Raw Data");
}

// Channel names the reader cannot take (LaserRawFile::unreadableNames): names
// with a resolution suffix on the line of labels; else, where the line of
// labels names a channel twice (one word in place of the names: "Time",
// "Intensity", "Intensity"), the nearest line above it with text after its
// first field, where that holds two names or more, each once.
LaserRawFile::ChannelNames unreadableNamesOf(const RawLines& lines, int label, const std::vector<std::string>& labels) {
  LaserRawFile::ChannelNames out;
  const auto collect = [&](int k) {
    out = {};
    for (std::size_t j = 1; j < lines.size(k); ++j) {
      const Variant& v = lines.at(k, j);
      if (!v.isText() || v.text().empty()) continue;
      out.names.emplace_back(v.text());
      const std::string suffix = resolutionSuffix(v.text());
      if (!suffix.empty() && std::find(out.suffixes.begin(), out.suffixes.end(), suffix) == out.suffixes.end())
        out.suffixes.push_back(suffix);
    }
  };
  collect(label);
  if (!out.suffixes.empty()) {
    out.line = label + 1;
    return out;
  }
  out = {};
  if (!labelledTwice(labels)) return out;
  for (int k = label - 1; k >= 0; --k) {
    if (!lines.hasTextAfterFirst(k)) continue;
    collect(k);
    if (out.names.size() >= 2 && !labelledTwice(out.names)) out.line = k + 1;
    else out = {};
    break;
  }
  return out;
}

}  // namespace

// The label of the time column: "Time", "Time [Sec]", "Time (s)".
bool isTimeLabel(const Variant& v) {
  if (!v.isText()) return false;
  std::string_view t = v.text();
  while (!t.empty() && (t.front() == ' ' || t.front() == '"')) t.remove_prefix(1);
  if (t.size() < 4 || !sheet::textEqualsIgnoreCase(t.substr(0, 4), "Time")) return false;
  t.remove_prefix(4);
  while (!t.empty() && (t.front() == ' ' || t.back() == ' ' || t.back() == '"')) {
    if (t.front() == ' ') t.remove_prefix(1);
    else t.remove_suffix(1);
  }
  // Nothing more, or a unit in brackets ("[Sec]", "(s)"): not a header such as "Time Resolved Analysis".
  return t.empty() || ((t.front() == '[' && t.back() == ']') || (t.front() == '(' && t.back() == ')'));
}

double countRateLimit(const ProgramFolder& folder) {
  const fs::path file = folder.commonParameterFile("CountRateLimit.txt");
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw ParameterFileError(file, 0, "is missing");
  const std::string text = sheet::readFileBytes(file.string(), 1 << 16);
  std::size_t at = 0;
  int lineNo = 0;
  while (at < text.size()) {
    ++lineNo;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    double v = 0;
    if (!line.empty() && line[0] != '#' && sheet::parseNumber(line, v)) {
      if (!(v > 0) || !std::isfinite(v))
        throw ParameterFileError(file, lineNo, "reads \"" + line + "\", which is no positive count rate");
      return v;
    }
    at = end + 1;
  }
  throw ParameterFileError(file, 0, "holds no count rate");
}

namespace {

// The line of labels and the first reading: a time and values at most
// kReadingsBelowLabels lines below a line of labels. A line of labels headed by
// the time ("Time", "Time [Sec]") is the line of labels wherever it stands:
// header lines above it (Thermo's FIN2 title, its dated line, file name,
// reading count and channel types) are no labels and no readings. -1 where
// there is none.
constexpr int kReadingsBelowLabels = static_cast<int>(thresholds::kReadingsBelowLabels.value);
std::pair<int, int> labelsAndFirstReading(const RawLines& lines) {
  const int count = lines.count();
  int label = -1, first = -1;
  for (int k = 0; k < count && first < 0; ++k) {
    if (!isTimeLabel(lines.at(k, 0)) || !lines.hasTextAfterFirst(k)) continue;
    for (int j = k + 1; j < count && j - k <= kReadingsBelowLabels && first < 0; ++j)
      if (lines.startsReading(j)) {
        label = k;
        first = j;
      }
  }
  for (int k = 0; k < count && first < 0; ++k) {
    if (lines.startsReading(k) && label >= 0 && k - label <= kReadingsBelowLabels)
      first = k;
    else if (!lines.isNumber(k, 0) && lines.hasTextAfterFirst(k))
      label = k;
  }
  return {label, first};
}

}  // namespace

namespace {

// The last field of a reading that holds a channel the run keeps (a label it
// leaves out takes its values with it): a reading without it is cut short; 0
// where the run keeps none.
std::size_t lastKeptField(const LaserRawFile& f) {
  std::size_t last = f.labels.size();
  while (last > 0 && std::find(f.leftOutLabels.begin(), f.leftOutLabels.end(), last - 1) != f.leftOutLabels.end())
    --last;
  return last;
}

// The value of label `label` (from 1) of reading k when the value of label
// `missing` is left out of the line and those after it stand one to the left
// (0: none, or no number).
double valueWithout(const RawLines& lines, int k, std::size_t label, std::size_t missing) {
  if (label == missing) return 0;
  const Variant& v = lines.at(k, label < missing ? label : label - 1);
  return v.isNumber() ? v.number() : 0;
}

// Whether the ratio columns a multi-collector adds ("176Hf/177Hf (1)", each
// the quotient of two channels of the line) all stand next to their quotients
// (within kRatioAgreement) when the value of label `missing` is the one left
// out of reading k; false where no ratio can be compared.
constexpr double kRatioAgreement = thresholds::kRatioAgreement.value;
bool ratiosAgreeWithout(const RawLines& lines, int k, const std::vector<std::string>& labels, std::size_t missing) {
  const auto labelOf = [&](std::string_view isotope) -> std::size_t {
    for (std::size_t j = 0; j < labels.size(); ++j)
      if (labels[j] == isotope) return j + 1;
    return 0;
  };
  int compared = 0;
  for (std::size_t j = 1; j <= labels.size(); ++j) {
    const auto [top, bottom] = ratioIsotopes(labels[j - 1]);
    const std::size_t a = top.empty() ? 0 : labelOf(top), b = bottom.empty() ? 0 : labelOf(bottom);
    const double ratio = valueWithout(lines, k, j, missing);
    const double x = a ? valueWithout(lines, k, a, missing) : 0, y = b ? valueWithout(lines, k, b, missing) : 0;
    if (!(ratio > 0 && x > 0 && y > 0)) continue;
    if (std::fabs(std::log(ratio / (x / y))) > std::log(kRatioAgreement)) return false;
    ++compared;
  }
  return compared > 0;
}

// A reading whose line ends before its channel label `firstMissing` (from 1).
// Where one value is missing and the line carries a multi-collector's ratio
// columns, the ratios show which: the one whose leaving out puts every ratio
// next to the quotient of its channels (the values after it stand one label to
// the left). Without such columns the first label without a value is named,
// as an empty value at the end of the line is.
std::string shortReadingFault(const RawLines& lines, int k, const std::vector<std::string>& labels,
                              std::size_t firstMissing) {
  const std::size_t n = labels.size();
  const bool ratios = std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return isInstrumentRatioLabel(l); });
  if (!ratios || lines.size(k) != n) return readingValueFault(labels[firstMissing - 1], Variant());
  std::vector<std::size_t> fitting;
  for (std::size_t missing = 1; missing <= n; ++missing)
    if (ratiosAgreeWithout(lines, k, labels, missing)) fitting.push_back(missing);
  if (fitting.size() == 1 && fitting[0] == n) return readingValueFault(labels[n - 1], Variant());
  if (fitting.size() == 1)
    return readingValueFault(labels[fitting[0] - 1], Variant()) +
           " (the line holds one value fewer than the channel labels; its ratios show this one missing, the values "
           "after it one label to the left)";
  return "one value fewer than the " + std::to_string(n) +
         " channel labels; which one is missing, the line does not show (the values after it stand one label to the "
         "left)";
}

// Negative readings among positive ones (negativesAmongPositive), channel by
// channel among the readings kept (a channel's values left out alone aside):
// each is named, and left out alone (its cell emptied) or with its line. The
// clock times and the ratio columns a multi-collector adds are no readings of a
// channel.
void judgeNegativeReadings(RawLines& lines, int first, int lastReading, const std::vector<bool>& judged,
                           std::size_t clockColumn, bool valuesAlone, LaserRawFile& out, std::vector<bool>& leaveOut) {
  std::vector<int> kept;
  for (int k = first; k <= lastReading; ++k)
    if (!leaveOut[static_cast<std::size_t>(k)]) kept.push_back(k);
  std::vector<std::size_t> channels;
  for (std::size_t c = 1; c <= out.labels.size(); ++c)
    if (judged[c] && c != clockColumn && !isInstrumentRatioLabel(out.labels[c - 1])) channels.push_back(c);
  const auto value = [&](std::size_t i, std::size_t c) {
    const Variant& v = lines.at(kept[i], c);
    return v.isNumber() ? v.number() : std::numeric_limits<double>::quiet_NaN();
  };
  for (const DamagedNegative& d : damagedNegatives(kept.size(), channels, value, valuesAlone)) {
    const int k = kept[d.reading];
    out.badReadings.push_back({k + 1, negativeReadingFault(out.labels[d.channel - 1], lines.at(k, d.channel), d.level),
                               valuesAlone ? d.channel : 0});
    if (valuesAlone) {
      lines.blank(k, d.channel);
    } else {
      leaveOut[static_cast<std::size_t>(k)] = true;
      --out.readings;
    }
  }
}

// A line of readings kept whose values were all left out alone holds no
// reading: it is left out whole (its values stay named).
void leaveOutLinesWithoutValues(const RawLines& lines, int first, int lastReading, const std::vector<bool>& judged,
                                std::size_t clockColumn, LaserRawFile& out, std::vector<bool>& leaveOut) {
  for (int k = first; k <= lastReading; ++k) {
    if (leaveOut[static_cast<std::size_t>(k)]) continue;
    bool any = false;
    for (std::size_t c = 1; c < judged.size() && !any; ++c)
      any = judged[c] && c != clockColumn && lines.at(k, c).isNumber();
    if (any) continue;
    leaveOut[static_cast<std::size_t>(k)] = true;
    --out.readings;
    for (RawLineNote& note : out.badReadings)
      if (note.line == k + 1) note.field = 0;
  }
}

// The readings from `first` to `lastReading`: blank lines, lines of text, a
// last line cut short (before its last value, or anywhere in a file that ends
// inside it: `lastLineCut`) and readings that cannot be used are left out and
// named (a value that cannot be used alone where the limits say so); the times
// are checked to increase.
void checkReadings(RawLines& lines, int first, int lastReading, int lastNonBlank, bool lastLineCut,
                   std::size_t clockColumn, const RawFileLimits& limits, LaserRawFile& out,
                   std::vector<bool>& leaveOut) {
  const std::size_t n = out.labels.size();
  // The fields judged: the channels the run keeps (a label it leaves out takes its values with it).
  std::vector<bool> judged(n + 1, true);
  for (const std::size_t k : out.leftOutLabels)
    if (k < n) judged[k + 1] = false;
  const std::size_t lastJudged = lastKeptField(out);  // the last field a whole reading holds
  double previousTime = 0;
  int previousTimeLine = 0;
  std::vector<RawLineNote> values;  // the values of a line that cannot be used, each with its field
  for (int k = first; k <= lastReading; ++k) {
    const int line = k + 1;
    const std::size_t size = lines.size(k);
    if (size == 0) {
      out.skipped.push_back({line, "a blank line"});
      leaveOut[k] = true;
      continue;
    }
    if (!lines.isNumber(k, 0)) {
      out.skipped.push_back({line, "a line of text " + lineText(lines, k)});
      leaveOut[k] = true;
      continue;
    }
    if ((size < lastJudged + 1 || lastLineCut) && k == lastNonBlank) {
      out.truncatedLine = line;
      out.endsInsideLine = lastLineCut;
      leaveOut[k] = true;
      continue;
    }
    // The line's first fault, as the question names a line left out, and
    // whether its values stand where their labels say (none missing, none more).
    std::string what;
    bool inPlace = size <= n + 1;
    values.clear();
    for (std::size_t c = 1; c <= n; ++c) {
      const Variant& v = lines.at(k, c);
      if (!judged[c]) continue;
      if (c == clockColumn && v.isText() && isClockTime(v.text())) continue;
      std::string fault;
      if (c >= size) {
        if (what.empty()) what = shortReadingFault(lines, k, out.labels, c);
        inPlace = false;
        break;
      }
      if (!v.isNumber())
        fault = readingValueFault(out.labels[c - 1], v);
      else
        fault = countRateFault(out.labels[c - 1], v.number(), limits.maxCountRate);
      if (fault.empty()) continue;
      if (what.empty()) what = fault;
      values.push_back({line, std::move(fault), c});
    }
    if (what.empty() && size > n + 1) what = moreValuesThanLabelsNote(n);
    if (!what.empty() && !(limits.valuesAlone && inPlace)) {
      out.badReadings.push_back({line, what});
      leaveOut[k] = true;
      continue;
    }
    // Values that cannot be used, each left out alone: the line's others stay.
    for (RawLineNote& v : values) {
      lines.blank(k, v.field);
      out.badReadings.push_back(std::move(v));
    }
    ++out.readings;
    // The time of each reading follows the one before it.
    if (out.timeNotIncreasing.line == 0) {
      const double t = lines.at(k, 0).number();
      if (previousTimeLine > 0 && !(t > previousTime))
        out.timeNotIncreasing = {line, timeOrderNote(lines.at(k, 0), previousTime, previousTimeLine)};
      previousTime = t;
      previousTimeLine = line;
    }
  }
  judgeNegativeReadings(lines, first, lastReading, judged, clockColumn, limits.valuesAlone, out, leaveOut);
  if (limits.valuesAlone) leaveOutLinesWithoutValues(lines, first, lastReading, judged, clockColumn, out, leaveOut);
  std::stable_sort(out.badReadings.begin(), out.badReadings.end(),
                   [](const RawLineNote& a, const RawLineNote& b) { return a.line < b.line; });
}

// What the kept readings show of the file as a whole: their fingerprint, and
// the summed count rate at their start, at their end and at its highest.
void measureReadings(const RawLines& lines, int first, int lastReading, const std::vector<bool>& leaveOut,
                     LaserRawFile& out) {
  const std::size_t n = out.labels.size();
  std::vector<int> kept;
  for (int k = first; k <= lastReading; ++k)
    if (!leaveOut[static_cast<std::size_t>(k)]) kept.push_back(k);
  // The summed count rate of each kept reading, then their running sum; the
  // ratio columns a multi-collector adds are no signal (in a gas blank they
  // are ratios of noise, of any size).
  std::vector<bool> signal(n + 1, true);
  for (std::size_t c = 1; c <= n; ++c) signal[c] = !isInstrumentRatioLabel(out.labels[c - 1]);
  for (const std::size_t k : out.leftOutLabels)
    if (k < n) signal[k + 1] = false;
  // Every value of the readings, the times included, in one fingerprint (a
  // column after another): each value's bits mixed in whole (a multiply, and
  // the high bits folded back down so that every bit of a value reaches every
  // bit of the fingerprint). The summed count rate of each kept reading adds
  // its channels in their order; a value left out alone (its cell empty)
  // stands at its channel's reading before it (the first after it at the
  // start), so that it lowers no level.
  std::uint64_t h = 1469598103934665603ull;
  std::vector<double> sums(kept.size(), 0.0);
  for (std::size_t c = 0; c <= n; ++c) {
    const std::vector<Variant>& col = lines.column(c);
    const bool summed = c >= 1 && signal[c];
    const auto numberAt = [&](std::size_t i) {
      const std::size_t at = lines.base() + static_cast<std::size_t>(kept[i]);
      return at < col.size() && col[at].isNumber() ? std::optional<double>(col[at].number()) : std::nullopt;
    };
    std::optional<double> carried;  // the channel's last number
    bool ahead = false;              // its first number looked for (the channel may hold none)
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const std::optional<double> value = numberAt(i);
      const double x = value.value_or(0.0);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &x, sizeof bits);
      h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
      if (!summed) continue;
      if (value) carried = value;
      for (std::size_t j = i + 1; !carried && !ahead && j < kept.size(); ++j) carried = numberAt(j);
      ahead = true;
      sums[i] += std::fabs(carried.value_or(0.0));
    }
  }
  // Only readings enough to tell two measurements apart: a few readings of
  // low count rates may agree by chance.
  out.readingsFingerprint = kept.size() < kFingerprintReadings ? 0 : h;
  std::vector<double> upTo(kept.size() + 1, 0.0);
  for (std::size_t i = 0; i < kept.size(); ++i) upTo[i + 1] = upTo[i] + sums[i];
  const auto level = [&](std::size_t from, std::size_t to) {
    return to > from ? (upTo[to] - upTo[from]) / static_cast<double>(to - from) : 0.0;
  };
  constexpr auto start = static_cast<std::size_t>(thresholds::kStartReadings.value),
                 run = static_cast<std::size_t>(thresholds::kEndReadings.value),
                 least = static_cast<std::size_t>(thresholds::kLeastLevelReadings.value);
  if (kept.size() >= least) {
    out.startLevel = level(0, start);
    out.endLevel = level(kept.size() - run, kept.size());
    for (std::size_t i = 0; i + run <= kept.size(); ++i) out.peakLevel = std::max(out.peakLevel, level(i, i + run));
  }
}

// A line's first field that is not empty, where it is a text ("" else).
std::string_view firstText(const RawLines& lines, int k) {
  std::size_t f = 0;
  while (f + 1 < lines.size(k) && variantIsBlank(lines.at(k, f))) ++f;
  if (lines.size(k) == 0 || !lines.at(k, f).isText()) return {};
  return lines.at(k, f).text();
}

// The line after the readings that closes the export (the last such line); -1 for none.
int closingLineOf(const RawLines& lines, int lastReading) {
  int closing = -1;
  for (int k = lastReading + 1; k < lines.count(); ++k) {
    const std::string_view first = firstText(lines, k);
    if (isClosingLine(first) || isNeptuneSummaryLine(first) || first == kNuPlasmaEndLine) closing = k;
  }
  return closing;
}

}  // namespace

LaserRawFile readLaserRawFile(const fs::path& file, const RawFileLimits& limits) {
  LaserRawFile out;
  std::string text = readFirstLines(file, limits.maxLines, out.tooLong, limits.maxLabels, out.tooManyLabels);
  if (out.tooLong || out.tooManyLabels.line > 0) return out;
  // ASCII reads alike in every encoding (and carries no byte-order mark): no copy of it.
  if (beyondAscii(text) || isUtf16Text(text)) text = decodeRawText(text, &out.encoding);
  // Readings with decimal commas cannot be read by fields at commas: named as such.
  if (out.decimalComma = decimalCommaReadings(text); out.decimalComma.line > 0) return out;
  out.lines.row1 = kRawFileFirstRow;
  const std::size_t base = static_cast<std::size_t>(kRawFileFirstRow - 1);
  RawLines lines = splitIntoLines(text, out.lines, base);
  // Every instrument ends each line it writes: a file that ends inside a line
  // was cut there, perhaps inside its last value.
  const bool endsInsideLine = textEndsInsideLine(text);
  text = std::string();
  const int count = lines.count();
  std::vector<bool> leaveOut(static_cast<std::size_t>(count), false);
  // The columns readied for their sheet here, on the reading thread.
  auto place = [&] {
    out.lines.rows = lines.keep(leaveOut);
    sheet::prepareColumns(out.lines);
  };

  const auto [label, first] = labelsAndFirstReading(lines);
  // Thermo's FIN2 header, above its line of labels, is left aside: its numbers
  // (the reading count, the channel types) would read as readings in the sheet.
  if (first >= 0 && isFin2Title(lines.at(0, 0)))
    for (int k = 0; k < label; ++k) leaveOut[static_cast<std::size_t>(k)] = true;
  if (first < 0) {
    // A file that begins with readings (its head lost); a head of any other
    // form (labels the reader does not know) stays for the sheet to place.
    for (int k = 0; k < count; ++k)
      if (!lines.isBlank(k)) {
        if (lines.startsReading(k)) out.unlabelledReading = k + 1;
        break;
      }
    place();
    return out;
  }
  out.labelLine = label + 1;
  out.acquired = headerStamp(lines, label);
  for (std::size_t j = 1; j < lines.size(label); ++j) out.labels.push_back(variantText(lines.at(label, j)));
  out.unreadableNames = unreadableNamesOf(lines, label, out.labels);
  const std::size_t n = out.labels.size();
  if (limits.leftOutLabels && n <= limits.maxLabels) out.leftOutLabels = limits.leftOutLabels(out.labels);
  // The field of the clock times (0: none).
  std::size_t clockColumn = 0;
  for (std::size_t c = 1; c <= n && limits.clockTimes && !clockColumn; ++c)
    if (sheet::textEqualsIgnoreCase(out.labels[c - 1], "Time")) clockColumn = c;

  // The readings end with the last line that begins like one; the lines after
  // it (a closing line of the export, blank lines) stay as they are.
  int lastReading = first;
  for (int k = first; k < count; ++k)
    if (lines.startsReading(k)) lastReading = k;
  int lastNonBlank = lastReading;
  for (int k = lastReading + 1; k < count; ++k)
    if (!lines.isBlank(k)) lastNonBlank = k;

  const bool lastLineCut = endsInsideLine && lastReading == count - 1;
  checkReadings(lines, first, lastReading, lastNonBlank, lastLineCut, clockColumn, limits, out, leaveOut);
  measureReadings(lines, first, lastReading, leaveOut, out);
  if (const int closing = closingLineOf(lines, lastReading); closing >= 0) {
    out.closingLine = true;
    // Agilent's "Printed:" line tells the order of day and month of its "Acquired" date.
    if (out.acquired && isClosingLine(firstText(lines, closing)))
      out.acquired->printed = import::printedDateTime(joinedLine(lines, closing));
  }
  // A last line cut within its first values begins with a number and no more.
  if (!out.truncatedLine && lastNonBlank > lastReading && lines.isNumber(lastNonBlank, 0) &&
      lines.size(lastNonBlank) < lastKeptField(out) + 1) {
    out.truncatedLine = lastNonBlank + 1;
    leaveOut[lastNonBlank] = true;
  }
  place();
  return out;
}

bool isClosingLine(std::string_view field) {
  auto skipBlanks = [&] {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  };
  skipBlanks();
  if (field.substr(0, 7) != "Printed") return false;
  field.remove_prefix(7);
  skipBlanks();
  return !field.empty() && field.front() == ':';
}

namespace {

// The standard deviation of normal scatter, from its median absolute deviation.
constexpr double kSigmaPerMedianDeviation = 1.4826;
// A reading this far below zero, as a share of the level around it, is that
// level with a minus before it (with the level's flicker), not a reading
// that fell to zero and a little below.
constexpr double kFlippedShare = thresholds::kFlippedShare.value;

double medianOf(std::vector<double>& v) {
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  const double upper = v[mid];
  if (v.size() % 2 == 1) return upper;
  return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)) + upper) / 2;
}

}  // namespace

std::vector<NegativeAmongPositive> negativesAmongPositive(const std::vector<double>& values) {
  std::vector<NegativeAmongPositive> out;
  std::vector<double> side, deviations;
  // The level of the readings from..to (a side of the reading), where they
  // stand above zero beyond their scatter; 0 where they do not.
  const auto levelBeyondScatter = [&](std::size_t from, std::size_t to) {
    side.assign(values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(to));
    const double level = medianOf(side);
    deviations.clear();
    for (const double v : side) deviations.push_back(std::fabs(v - level));
    return level > kLevelBeyondScatter * kSigmaPerMedianDeviation * medianOf(deviations) ? level : 0.0;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!(values[i] < 0)) continue;
    double level = 0;
    if (i >= kNeighbourReadings) level = levelBeyondScatter(i - kNeighbourReadings, i);
    if (i + kNeighbourReadings < values.size())
      level = std::max(level, levelBeyondScatter(i + 1, i + 1 + kNeighbourReadings));
    if (level > 0 && values[i] <= -kFlippedShare * level) out.push_back({i, level});
  }
  return out;
}

std::vector<DamagedNegative> damagedNegatives(std::size_t readings, const std::vector<std::size_t>& channels,
                                              const std::function<double(std::size_t, std::size_t)>& value,
                                              bool eachValue) {
  std::vector<DamagedNegative> out;
  std::vector<bool> named(readings, false);
  std::vector<double> values;
  std::vector<std::size_t> at;  // the reading of each value
  values.reserve(readings);
  at.reserve(readings);
  for (const std::size_t c : channels) {
    bool anyNegative = false;
    values.clear();
    at.clear();
    for (std::size_t i = 0; i < readings; ++i) {
      const double x = value(i, c);
      if (std::isnan(x)) continue;
      values.push_back(x);
      at.push_back(i);
      anyNegative = anyNegative || x < 0;
    }
    if (!anyNegative) continue;
    for (const NegativeAmongPositive& f : negativesAmongPositive(values)) {
      const std::size_t i = at[f.at];
      if (eachValue || !named[i]) {
        named[i] = true;
        out.push_back({i, c, f.level});
      }
    }
  }
  return out;
}

bool valuesLeftOutAlone(ProDataType type) { return isoRatioSystem(type) == IsotopeSystem::None; }

}  // namespace peltrix
