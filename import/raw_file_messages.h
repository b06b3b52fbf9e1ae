// The notes, questions and messages about a raw file and its readings, each
// naming the file and the line (or the channel) it concerns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/variant.h"

namespace peltrix {

// A line of the file (1-based) and what is wrong with it.
struct RawLineNote {
  int line = 0;
  std::string what;
  // The place in its line (from 0, the line's first field) of a value left out
  // alone, its line's other values kept; 0 where the note concerns the whole
  // line (a line's first field, its time, is never such a value).
  std::size_t field = 0;
};

// A text in a message, quoted, cut to 40 characters ("…" after 37).
std::string shortText(std::string text);
std::string rawFileSkippedNote(const std::filesystem::path& file, const std::vector<RawLineNote>& skipped);
std::string rawFileSkippedNote(const std::filesystem::path& file, const std::vector<RawLineNote>& skipped);
// A number written with its minus after the digits ("500.00-"), which no
// instrument writes: a damaged value, never a negative number.
bool minusAfterTheDigits(std::string_view text);
// What keeps a value of a reading from being used, as the question about the
// readings names it ("" for a number): "no value for Na23", "Na23 reads
// \"<LOD\", not a number", "Na23 reads \"500.00-\", not a number (a minus
// after the digits: a damaged value)".
std::string readingValueFault(std::string_view label, const Variant& value);
// What keeps count rate `value` of channel `label` from being used: beyond the
// instrument's range, above `maxCountRate` in size ("Na23 reads 2E+11, beyond
// the instrument's range (at most 1E+10 counts per second)"); "" within it or
// without a bound (0). The import and the on-line loading judge by it alike.
std::string countRateFault(std::string_view label, double value, double maxCountRate);
// "Sr88 reads -812666.67 where the readings around it stand at about 805000
// (a negative reading among positive ones: a damaged value)".
std::string negativeReadingFault(std::string_view label, const Variant& value, double level);
// A reading with more values than the channel labels: "more values than the 41 channel labels".
std::string moreValuesThanLabelsNote(std::size_t labels);
// The question about readings of a raw file (a batch in one file too) that
// cannot be used as they stand, each named by its line: Yes leaves them out,
// No ends the run.
std::string readingsLeftOutQuestion(const std::filesystem::path& file, const std::vector<RawLineNote>& notes);
// A reading's time that does not follow the one before it (line `previousLine`):
// "the time 0.9 repeats the time 0.9 of line 12", "… comes before …".
std::string timeOrderNote(const Variant& time, double previousTime, int previousLine);
// The question for a file (a batch in one file) that ends inside its last line,
// `line`, which is left out on Yes.
std::string rawFileCutInsideLineQuestion(const std::filesystem::path& file, int line);
// A reading or an exported value in a message: six significant digits, large
// ones in exponent form as a spreadsheet column shows them ("1E+12", not
// "1000000000000").
std::string readingText(double v);
// The files of an Agilent, Neptune or Nu Plasma batch without the closing line (lines)
// that the batch's other files carry: each ends with a whole reading, so a
// file cut at a line end cannot be told from a shorter acquisition. The note of
// the batch, the note of each analysis (its comment and its sheet).
std::string rawFilesWithoutClosingLineNote(const std::vector<std::filesystem::path>& files, int withLine,
                                           std::string_view make = "Agilent");
inline constexpr const char* kNoClosingLineComment = "No closing line: maybe cut short";
// The comment of an analysis whose file is clearly shorter than the batch's
// others and ends during its signal or before any.
inline constexpr const char* kMayBeCutComment = "Shorter than the batch's acquisitions: maybe cut short";
std::string rawFileUnlabelledMessage(const std::filesystem::path& file, int line);
std::string rawFileDecimalCommaMessage(const std::filesystem::path& file, const RawLineNote& note);
std::string rawFileTimeMessage(const std::filesystem::path& file, const RawLineNote& note);
std::string rawFileTooLongMessage(const std::filesystem::path& file, std::string_view analysis, int maxLines);
// The resolution suffix a sector-field instrument writes after a channel's
// name, "(LR)", "(MR)" or "(HR)" as written ("Na23(LR)", "Mg25 (MR)"); "" for
// a label without one.
std::string resolutionSuffix(std::string_view label);
// The message of a raw file whose channel names the reader cannot take: on
// line `namesLine` (the line of labels `labelLine` itself, or a line above it
// that names the channels the line of labels does not), with the resolution
// suffixes the labels of a run do not carry.
std::string unreadableChannelNamesMessage(const std::filesystem::path& file, int labelLine,
                                          const std::vector<std::string>& labels, int namesLine,
                                          const std::vector<std::string>& names,
                                          const std::vector<std::string>& suffixes);
// The first label that the labels hold twice (blank labels aside): its two
// places among them (from 0); none where every label is the only one of its text.
std::optional<std::pair<std::size_t, std::size_t>> labelledTwice(const std::vector<std::string>& labels);
// The message of a raw file (a batch in one file) whose line of labels names
// one channel twice: the values of the two columns cannot be told apart.
std::string channelLabelledTwiceMessage(const std::filesystem::path& file, const std::vector<std::string>& labels,
                                        std::pair<std::size_t, std::size_t> twice);
std::string channelMismatchMessage(const std::filesystem::path& file, const std::vector<std::string>& labels,
                                   const std::vector<std::string>& runLabels, std::string_view firstAnalysis);
std::string wrongMakeMessage(std::string_view analysis, std::string_view make, const std::filesystem::path& expected,
                             const std::filesystem::path& found);

}  // namespace peltrix
