#include "import/raw_file_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/laser_raw_file.h"
#include "import/nu_plasma.h"
#include "sheet/value.h"

namespace peltrix {
namespace fs = std::filesystem;

std::string shortText(std::string t) {
  constexpr std::size_t kLongest = 40;  // characters a message quotes of a text
  if (t.size() > kLongest) t = t.substr(0, kLongest - 3) + "...";
  return "\"" + t + "\"";
}

namespace {

std::string listNotes(const std::vector<RawLineNote>& notes, std::size_t most = 5) {
  std::string out;
  for (std::size_t k = 0; k < notes.size() && k < most; ++k)
    out += (k ? "; " : "") + std::string("line ") + std::to_string(notes[k].line) + ": " + notes[k].what;
  if (notes.size() > most) out += "; and " + std::to_string(notes.size() - most) + " more";
  return out;
}

}  // namespace

std::string readingText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6G", v);
  return buf;
}

std::string timeOrderNote(const Variant& time, double previousTime, int previousLine) {
  return "the time " + variantText(time) + (time.number() == previousTime ? " repeats" : " comes before") +
         " the time " + variantText(Variant(previousTime)) + " of line " + std::to_string(previousLine);
}

std::string rawFileSkippedNote(const fs::path& file, const std::vector<RawLineNote>& skipped) {
  return "The raw file " + file.string() + " holds lines without a reading among its readings; they were left out (" +
         listNotes(skipped) + ").";
}

bool minusAfterTheDigits(std::string_view t) {
  double x = 0;
  return t.size() > 1 && t.back() == '-' && sheet::parseNumber(t.substr(0, t.size() - 1), x);
}

std::string readingValueFault(std::string_view label, const Variant& value) {
  if (value.isNumber()) return {};
  if (variantIsBlank(value)) return "no value for " + std::string(label);
  const std::string text = variantText(value);
  return std::string(label) + " reads " + shortText(text) +
         (minusAfterTheDigits(text) ? ", not a number (a minus after the digits: a damaged value)" : ", not a number");
}

std::string countRateFault(std::string_view label, double value, double maxCountRate) {
  if (!(maxCountRate > 0) || !(std::fabs(value) > maxCountRate)) return {};
  return std::string(label) + " reads " + readingText(value) + ", beyond the instrument's range (at most " +
         readingText(maxCountRate) + " counts per second)";
}

std::string negativeReadingFault(std::string_view label, const Variant& value, double level) {
  return std::string(label) + " reads " + variantText(value) + " where the readings around it stand at about " +
         readingText(level) + " (a negative reading among positive ones: a damaged value)";
}

std::string moreValuesThanLabelsNote(std::size_t labels) {
  return "more values than the " + std::to_string(labels) + " channel labels";
}

std::string readingsLeftOutQuestion(const fs::path& file, const std::vector<RawLineNote>& notes) {
  return "Readings of the raw file " + file.string() + " cannot be used as they stand (" + listNotes(notes) +
         "); they are left out. Do you want to continue the following calculation?";
}

namespace {

constexpr const char* kEndsInsideLine = "the file ends inside the line, before its line end (it was cut short)";

}  // namespace

std::string rawFileProblemQuestion(const fs::path& file, const LaserRawFile& raw) {
  std::vector<RawLineNote> notes = raw.badReadings;
  if (raw.truncatedLine)
    notes.push_back({raw.truncatedLine, raw.endsInsideLine
                                            ? kEndsInsideLine
                                            : "the line ends before its last value (the file was cut short)"});
  return readingsLeftOutQuestion(file, notes);
}

std::string rawFileCutInsideLineQuestion(const fs::path& file, int line) {
  return readingsLeftOutQuestion(file, {{line, kEndsInsideLine}});
}

std::string rawFilesWithoutClosingLineNote(const std::vector<fs::path>& files, int withLine, std::string_view make) {
  const std::string closing = make == "Neptune"     ? "the closing \"***\" summary lines"
                              : make == "Nu Plasma" ? "the closing \"" + std::string(kNuPlasmaEndLine) + "\" line"
                                                    : "the closing \"Printed:\" line";
  std::string text = std::to_string(files.size()) + (files.size() == 1 ? " raw file ends" : " raw files end") +
                     " without " + closing + " that " + std::to_string(withLine) +
                     (withLine == 1 ? " file" : " files") +
                     " of the batch carry: each ends with a whole reading, so a file cut short at a line end "
                     "cannot be told from a shorter acquisition. Their analyses are marked \"" +
                     kNoClosingLineComment + "\" (comment and Report); please check their signals:";
  const std::size_t shown = std::min<std::size_t>(files.size(), 20);
  for (std::size_t k = 0; k < shown; ++k) text += "\n  " + files[k].string();
  if (shown < files.size()) text += "\n  … and " + std::to_string(files.size() - shown) + " more";
  return text;
}

std::string rawFileUnlabelledMessage(const fs::path& file, int line) {
  return "The raw file " + file.string() + " holds readings (from line " + std::to_string(line) +
         ") without a line of channel labels above them: the head of the file is lost, and its values cannot be "
         "assigned to the channels of the run.";
}

std::string rawFileTimeMessage(const fs::path& file, const RawLineNote& note) {
  return "The times of the readings of the raw file " + file.string() + " do not increase (line " +
         std::to_string(note.line) + ": " + note.what +
         "): the readings cannot be placed in time. Please export the analysis again! The calculation stops.";
}

std::string rawFileDecimalCommaMessage(const fs::path& file, const RawLineNote& note) {
  return "The raw file " + file.string() + " writes its readings with decimal commas (line " +
         std::to_string(note.line) + ": \"" + note.what +
         "\"): the program reads readings with a decimal point, their values separated by commas or tabs. Please "
         "export the batch with a decimal point! The calculation stops.";
}

std::string rawFileTooLongMessage(const fs::path& file, std::string_view analysis, int maxLines) {
  return "The raw file " + file.string() + " of the analysis " + std::string(analysis) + " holds more than " +
         std::to_string(maxLines) +
         " lines, more than an analysis takes (rows 25 to 10000 of its sheet); it was read no further. Please "
         "shorten or split the analysis! The calculation stops.";
}

std::string resolutionSuffix(std::string_view label) {
  while (!label.empty() && (label.back() == ' ' || label.back() == '"')) label.remove_suffix(1);
  if (label.size() < 5 || label[label.size() - 4] != '(' || label.back() != ')') return {};
  const std::string_view inside = label.substr(label.size() - 3, 2);
  for (const char* r : {"LR", "MR", "HR"})
    if (sheet::textEqualsIgnoreCase(inside, r)) return std::string(label.substr(label.size() - 4));
  return {};
}

namespace {

// At most `most` texts, quoted, then how many more.
std::string someQuoted(const std::vector<std::string>& texts, std::size_t most) {
  std::string out;
  for (std::size_t k = 0; k < texts.size() && k < most; ++k) out += (k ? ", " : "") + shortText(texts[k]);
  if (texts.size() > most) out += ", … (" + std::to_string(texts.size()) + " of them)";
  return out;
}

}  // namespace

std::string unreadableChannelNamesMessage(const fs::path& file, int labelLine, const std::vector<std::string>& labels,
                                          int namesLine, const std::vector<std::string>& names,
                                          const std::vector<std::string>& suffixes) {
  std::string suffixText;
  for (std::size_t k = 0; k < suffixes.size(); ++k) suffixText += (k ? ", " : "") + suffixes[k];
  const std::string where =
      namesLine == labelLine
          ? "The raw file " + file.string() + " names its channels on its line of labels (line " +
                std::to_string(labelLine) + ": " + someQuoted(names, 4) + ")"
          : "The raw file " + file.string() + " does not name its channels on its line of labels (line " +
                std::to_string(labelLine) + ": \"Time\", " + someQuoted(labels, 3) +
                "): their names stand on line " + std::to_string(namesLine) + " above it (" + someQuoted(names, 4) +
                ")";
  return where + (suffixText.empty() ? "" : " with the resolution suffixes " + suffixText) +
         ", which the program cannot read: it reads exports whose line of labels, headed by the time, names each "
         "channel by its element and mass (\"Na23\" or \"23Na\"), and the instrument makes of the main setting "
         "window write them so (a sector-field instrument's export is not among them). The calculation stops.";
}

std::optional<std::pair<std::size_t, std::size_t>> labelledTwice(const std::vector<std::string>& labels) {
  for (std::size_t b = 1; b < labels.size(); ++b)
    for (std::size_t a = 0; a < b; ++a)
      if (!labels[b].empty() && labels[a] == labels[b]) return std::pair{a, b};
  return std::nullopt;
}

std::string channelLabelledTwiceMessage(const fs::path& file, const std::vector<std::string>& labels,
                                        std::pair<std::size_t, std::size_t> twice) {
  return "The raw file " + file.string() + " labels two channels \"" + labels[twice.first] + "\" (channels " +
         std::to_string(twice.first + 1) + " and " + std::to_string(twice.second + 1) +
         " of its line of labels): the values of the two cannot be told apart. Please export the analyses with "
         "each channel labelled once! The calculation stops.";
}

std::string channelMismatchMessage(const fs::path& file, const std::vector<std::string>& labels,
                                   const std::vector<std::string>& runLabels, std::string_view firstAnalysis) {
  auto has = [](const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  std::string what;
  std::string missing, extra;
  for (const auto& l : runLabels)
    if (!has(labels, l)) {
      missing = l;
      break;
    }
  for (const auto& l : labels)
    if (!has(runLabels, l)) {
      extra = l;
      break;
    }
  if (!missing.empty() && !extra.empty() && labels.size() == runLabels.size()) {
    what = "the channel " + missing + " of the run is labelled " + extra + " in it";
  } else if (!missing.empty()) {
    what = "the channel " + missing + " of the run is missing";
  } else if (!extra.empty()) {
    what = "it holds the channel " + extra + ", which the run does not measure";
  } else {
    for (std::size_t k = 0; k < runLabels.size() && k < labels.size(); ++k)
      if (labels[k] != runLabels[k]) {
        what = "its channels stand in another order (" + labels[k] + " where the run has " + runLabels[k] + ")";
        break;
      }
    if (what.empty()) what = "it holds the channel " + labels.back() + " twice";
  }
  return "The channels of the raw file " + file.string() + " differ from those of the run (the channels of " +
         std::string(firstAnalysis) + "): " + what +
         ". Its values cannot be assigned by their position. Please correct the raw file or the analysis list!";
}

std::string wrongMakeMessage(std::string_view analysis, std::string_view make, const fs::path& expected,
                             const fs::path& found) {
  return "The raw data of " + std::string(analysis) + " do not look like an export of " + std::string(make) + ": " +
         expected.string() + " is missing, and " + found.string() +
         " stands where another make keeps its exports. Please choose the instrument make of these files in the "
         "main setting window!";
}

}  // namespace peltrix
