#include "import/all_in_one.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "import/laser_raw_file.h"
#include "import/material_names.h"
#include "import/value_grid.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "common/services.h"
#include "common/thresholds.h"

namespace peltrix {
namespace {

using sheet::Value;

constexpr int kHHColumn = 216;
// The rows of column A whose largest number gives the start value of the
// data-row count (A1:A1000).
constexpr int kSearchedRows = 1000;

std::string shownText(const Variant& v) {
  if (v.isError()) return std::string(sheet::errorText(v.error()));
  return variantText(v);
}

// A cell whose whole content is the text, letter case ignored, as the search
// for a whole cell sees it.
bool wholeCellIs(const Variant& v, std::string_view what) {
  if (what.empty()) return false;
  return sheet::textEqualsIgnoreCase(shownText(v), what);
}

// Search of column A from row first to row last, starting after row `after`
// and wrapping around (the cell `after` is looked at last). 0 when not found.
template <typename Pred>
int findInColumnA(const ValueGrid& g, int first, int last, int after, Pred pred) {
  for (int r = after + 1; r <= last; ++r)
    if (pred(cellAt(g, r, 1))) return r;
  for (int r = first; r <= after && r <= last; ++r)
    if (pred(cellAt(g, r, 1))) return r;
  return 0;
}

// What the readings of the file's blocks show, checked as the readings of a
// raw file of one analysis are: the readings that cannot be used as they stand
// (a time or a value that is no number, a missing value, more values than the
// channels, a negative reading among positive ones; each with its line, a
// value left out alone with its place in the line: RawLineNote::field), and
// the first reading whose time does not follow the time before it (a reading
// line written twice, two lines exchanged; line 0 where there is none).
struct BlockReadings {
  std::vector<RawLineNote> unusable;
  RawLineNote timeNotIncreasing;
};

// A block's readings follow its line of labels: the times stand in the column
// labelled as a time (Varian "Time (s)", Thermo X2 "Time"), or, in a Thermo X2
// block without one, the reading numbers under "Reading"; the values of the
// run's `channels` follow, up to column channels + 2, the last the split takes.
// A unit line above the first reading holds no number; a head line (Varian's
// "Summary", the next sample's name; Thermo X2's "Sample") or a blank line
// after them ends the block's readings.
BlockReadings checkBlockReadings(const ValueGrid& g, int channels, bool valuesAlone) {
  BlockReadings out;
  const int lastColumn = channels + 2;
  int column = 0, labelRow = 0, previousLine = 0;
  bool started = false;
  double previous = 0;
  const auto label = [&](int c) {
    const std::string text = shownText(cellAt(g, labelRow, c));
    return text.empty() ? "column " + std::to_string(c) : text;
  };
  std::vector<int> blockRows;  // the block's readings kept (their values left out alone aside)
  // Negative readings among positive ones, channel by channel, at the end of each block.
  const auto judgeNegatives = [&] {
    std::vector<std::size_t> channels;
    for (int c = column + 1; c <= lastColumn && column > 0; ++c) channels.push_back(static_cast<std::size_t>(c));
    const auto value = [&](std::size_t i, std::size_t c) {
      const Variant v = cellAt(g, blockRows[i], static_cast<int>(c));
      return v.isNumber() ? v.number() : std::numeric_limits<double>::quiet_NaN();
    };
    for (const DamagedNegative& d : damagedNegatives(blockRows.size(), channels, value, valuesAlone)) {
      const int r = blockRows[d.reading], c = static_cast<int>(d.channel);
      out.unusable.push_back(
          {r, negativeReadingFault(label(c), cellAt(g, r, c), d.level), valuesAlone ? d.channel - 1 : 0});
    }
    blockRows.clear();
  };
  for (int r = 1; r <= static_cast<int>(g.size()); ++r) {
    const bool timeLabel = isTimeLabel(cellAt(g, r, 2));
    if (timeLabel || wholeCellIs(cellAt(g, r, 1), "Reading")) {
      judgeNegatives();
      column = timeLabel ? 2 : 1;
      labelRow = r;
      started = false;
      previousLine = 0;
      continue;
    }
    if (column == 0) continue;
    const std::vector<Variant>& row = g[static_cast<std::size_t>(r - 1)];
    const Variant first = cellAt(g, r, 1);
    const bool blank = std::all_of(row.begin(), row.end(), [](const Variant& v) { return variantIsBlank(v); });
    if ((first.isText() && !first.text().empty() && !minusAfterTheDigits(first.text())) || (blank && started)) {
      judgeNegatives();
      column = 0;
      continue;
    }
    if (blank) continue;
    const Variant time = cellAt(g, r, column);
    if (!time.isNumber()) {
      bool values = false;
      for (int c = column + 1; c <= lastColumn && !values; ++c) values = cellAt(g, r, c).isNumber();
      if (!started && !values) continue;  // the unit line
      out.unusable.push_back({r, readingValueFault(label(column), time)});
      started = true;
      continue;
    }
    started = true;
    // The label is read for a value that is not a number only. Such values are
    // left out alone where the run does so and the reading keeps another value
    // (the line's first fault names a line left out whole).
    std::vector<RawLineNote> values;
    for (int c = column + 1; c <= lastColumn; ++c)
      if (const Variant v = cellAt(g, r, c); !v.isNumber())
        values.push_back({r, readingValueFault(label(c), v), static_cast<std::size_t>(c - 1)});
    std::string what = values.empty() ? std::string() : values.front().what;
    const bool moreValues = static_cast<int>(row.size()) > lastColumn;
    if (what.empty() && moreValues) what = moreValuesThanLabelsNote(static_cast<std::size_t>(lastColumn - column));
    if (!what.empty() &&
        (!valuesAlone || moreValues || values.size() == static_cast<std::size_t>(lastColumn - column))) {
      out.unusable.push_back({r, what});
      continue;
    }
    for (RawLineNote& v : values) out.unusable.push_back(std::move(v));
    blockRows.push_back(r);
    if (out.timeNotIncreasing.line == 0) {
      if (previousLine > 0 && !(time.number() > previous))
        out.timeNotIncreasing = {r, timeOrderNote(time, previous, previousLine)};
      previous = time.number();
      previousLine = r;
    }
  }
  judgeNegatives();
  std::stable_sort(out.unusable.begin(), out.unusable.end(),
                   [](const RawLineNote& a, const RawLineNote& b) { return a.line < b.line; });
  return out;
}

// The first row of column A holding the name, searched over the whole file: a
// block of more readings than A1:A1000 holds (a long ablation) is no block
// that the search for the name after it misses.
int findName(const ValueGrid& g, std::string_view name) {
  return findInColumnA(g, 1, static_cast<int>(g.size()), 1, [&](const Variant& v) { return wholeCellIs(v, name); });
}

// MATCH(x, A1:A<last>, 0) of a number: the first row holding it; 0 when none.
int matchNumber(const ValueGrid& g, double x, int last) {
  for (int r = 1; r <= last; ++r) {
    const Variant v = cellAt(g, r, 1);
    if (v.isNumber() && v.number() == x) return r;
  }
  return 0;
}

// Largest number of A3:A<last>; false when the range holds none.
bool largestNumber(const ValueGrid& g, double& out, int last) {
  bool any = false;
  for (int r = 3; r <= last; ++r) {
    const Variant v = cellAt(g, r, 1);
    if (v.isNumber() && (!any || v.number() > out)) {
      out = v.number();
      any = true;
    }
  }
  return any;
}

// Values of rows r1..row2, columns c1..col2 of the grid, but the rows `leftOut` marks.
ValueGrid sub(const ValueGrid& g, int r1, int r2, int c1, int c2, const std::vector<bool>& leftOut = {}) {
  ValueGrid out;
  for (int r = r1; r <= r2; ++r) {
    if (r >= 1 && static_cast<std::size_t>(r) <= leftOut.size() && leftOut[static_cast<std::size_t>(r - 1)]) continue;
    std::vector<Variant> row;
    for (int c = c1; c <= c2; ++c) row.push_back(cellAt(g, r, c));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

AllInOneSplit::AllInOneSplit(std::vector<std::string> names, std::vector<std::string> samples, std::string prefix,
                             std::string messageTitle, Talk& talk,
                             std::function<import::MaterialMatcher()> materials)
    : names_(std::move(names)),
      samples_(std::move(samples)),
      prefix_(std::move(prefix)),
      title_(std::move(messageTitle)),
      talk_(talk),
      makeMaterials_(std::move(materials)) {}

const std::string& AllInOneSplit::name(int i) const {
  static const std::string none;
  return i >= 1 && i <= static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(i - 1)] : none;
}

void AllInOneSplit::stop(const std::string& message) const {
  talk_.stop(message, MsgStyle::OKWarning, title_);
}

void AllInOneSplit::setTemp2(ValueGrid g) {
  temp2_ = std::move(g);
  leftOut_.assign(temp2_.size(), false);
}

void AllInOneSplit::deleteRows(int r1, int r2) {
  r1 = std::max(r1, 1);
  r2 = std::min(r2, static_cast<int>(temp2_.size()));
  if (r2 < r1) return;
  temp2_.erase(temp2_.begin() + (r1 - 1), temp2_.begin() + r2);
  leftOut_.resize(std::max(leftOut_.size(), static_cast<std::size_t>(r2)), false);
  leftOut_.erase(leftOut_.begin() + (r1 - 1), leftOut_.begin() + r2);
}

int AllInOneSplit::leftOutAmong(int r1, int r2) const {
  int n = 0;
  for (int r = std::max(r1, 1); r <= r2 && static_cast<std::size_t>(r) <= leftOut_.size(); ++r)
    n += leftOut_[static_cast<std::size_t>(r - 1)];
  return n;
}

std::string channelLabelsMissingMessage(std::string_view prefix) {
  return "Please change your datafile name to be " + std::string(prefix);
}

std::string allInOneFileMissingMessage(const std::filesystem::path& file) {
  return "The data file " + file.string() +
         " does not exist: the analyses of the batch stand in one file named after the list prefix, with the "
         "data format of the main setting window. Please check the prefix and the format.";
}

std::string blockNotFoundMessage(std::string_view analysisName, std::string_view fileName) {
  return "The block of analysis " + std::string(analysisName) + " was not found in the data file " +
         std::string(fileName) + ". Please check the data file and the analysis list!";
}

std::string sampleNameMismatchMessage(std::string_view sample, std::string_view analysisName) {
  return "The NAME (" + std::string(sample) + ") of " + std::string(analysisName) +
         " in your DATABASE disagrees with the analysis LIST! Please check you database later!";
}

std::optional<int> AllInOneSplit::prepare(const std::filesystem::path& file, std::optional<int> dataRowCount) {
  fileName_ = file.filename().string();
  // A file that is not there is said as such, not as labels that are missing.
  if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) {
    talk_.stop(allInOneFileMissingMessage(file), MsgStyle::OKWarning, title_, RunEnd::Withdrawn);
  }
  temp2_.clear();
  // A file that cannot be read as text holds no labels: the message below names the prefix.
  try {
    temp2_ = readDelimitedText(file, TextImportSettings{true, true, true});
  } catch (const sheet::FileError&) {
    temp2_.clear();
  }
  leaveOutLineCutAtTheEnd(temp2_, file, title_, talk_);
  leftOut_.assign(temp2_.size(), false);

  // Start value of DataRowCount: the distance of the first two analysis names
  // in column A where they stand kLeastBlockRows apart or more, else the row of
  // the largest reading number less 2.
  {
    const int r2 = findName(temp2_, name(2));
    const int r1 = findName(temp2_, name(1));
    if (r1 && r2) dataRowCount = r2 - r1;
  }
  if (dataRowCount.value_or(0) < thresholds::kLeastBlockRows.value) {
    double big = 0;
    if (largestNumber(temp2_, big, kSearchedRows))
      if (const int row = matchNumber(temp2_, big, kSearchedRows)) dataRowCount = row - 2;
  }

  int labels = 0;
  for (int c = 3; c <= kHHColumn; ++c)
    if (!variantIsBlank(cellAt(temp2_, 3, c))) ++labels;
  // A Thermo X Series II export writes the time of each reading beside its
  // number ("Reading,Time,7Li,…"): that column is the time axis.
  {
    std::string b3 = shownText(cellAt(temp2_, 3, 2));
    while (!b3.empty() && b3.back() == ' ') b3.pop_back();
    timeColumn_ = sheet::textEqualsIgnoreCase(b3.substr(0, std::min<std::size_t>(b3.size(), 4)), "Time");
  }
  channels_ = labels;
  if (labels == 0) stop(channelLabelsMissingMessage(prefix_));
  {
    std::vector<std::string> texts;
    for (int c = 3; c <= kHHColumn; ++c) texts.push_back(shownText(cellAt(temp2_, 3, c)));
    if (const auto twice = labelledTwice(texts)) stop(channelLabelledTwiceMessage(file, texts, *twice));
  }

  // The readings, as those of a raw file of one analysis: times that do not
  // increase end the run; readings that cannot be used as they stand are named
  // in the question of such readings, and Yes leaves them out of their blocks.
  const BlockReadings readings = checkBlockReadings(temp2_, labels, valuesAlone_);
  if (readings.timeNotIncreasing.line > 0) stop(rawFileTimeMessage(file, readings.timeNotIncreasing));
  if (!readings.unusable.empty()) {
    if (!talk_.yes(readingsLeftOutQuestion(file, readings.unusable), title_)) talk_.end();
    for (const RawLineNote& n : readings.unusable) {
      if (n.field > 0) setCell(temp2_, n.line, static_cast<int>(n.field) + 1, Variant());
      else leftOut_[static_cast<std::size_t>(n.line - 1)] = true;
    }
  }
  return dataRowCount;
}

int AllInOneSplit::varianBlock(int i, sheet::Sheet& target) {
  const int n = channels_;
  const int count = static_cast<int>(names_.size());
  const std::string& name = this->name(i);

  int m = 0;
  if (i < count) {
    m = findName(temp2_, this->name(i + 1));
    if (!m) stop(blockNotFoundMessage(name, fileName_));
  } else {
    // The last block reaches to the last reading of the file.
    int last = 0;
    for (int r = 1; r <= static_cast<int>(temp2_.size()); ++r)
      if (cellAt(temp2_, r, 2).isNumber() || cellAt(temp2_, r, 3).isNumber()) last = r;
    if (last < 4 && !wholeCellIs(cellAt(temp2_, 2, 1), name)) stop(blockNotFoundMessage(name, fileName_));
    m = last + 4;
  }
  const int r = m - 4;
  // (The readings left out are no rows of the block.)
  const int leftOut = leftOutAmong(1, r);
  if (r >= 1) {
    const ValueGrid block = sub(temp2_, 1, r, 2, n + 2, leftOut_);
    target.cells(21, 4, 20 + static_cast<int>(block.size()), 4 + n).setValues(block);
  }
  deleteRows(1, r + 2);
  return m - 7 - leftOut;
}

int AllInOneSplit::thermoX2Block(int i, sheet::Sheet& target) {
  const int n = channels_;
  const std::string& name = this->name(i);
  const std::string sample =
      i >= 1 && i <= static_cast<int>(samples_.size()) ? samples_[static_cast<std::size_t>(i - 1)] : std::string();
  auto isZero = [](const Variant& v) {
    return (v.isNumber() && v.number() == 0) || (v.isText() && v.text() == "0");
  };

  const int r = findInColumnA(temp2_, 1, 50, 1, isZero);
  if (!r) stop(blockNotFoundMessage(name, fileName_));
  // The block's end is searched over the whole file: a block of more
  // readings than A1:A1000 holds (a long ablation) is read to its end, never
  // cut at row 1000 (the last block) nor ended at the next block's search.
  const int fileRows = static_cast<int>(temp2_.size());
  const int m = findInColumnA(temp2_, r, fileRows, r, isZero);
  int slices = m - r - 2;
  if (slices < 2) {
    double big = 0;
    largestNumber(temp2_, big, fileRows);  // MAX of no numbers is 0
    const int row = matchNumber(temp2_, big, fileRows);
    if (!row) stop(blockNotFoundMessage(name, fileName_));
    slices = row - 2;
  }

  // The block reaches to its last reading: the next block's head (its sample
  // line, which the reading count of the file's layout takes in) stays out of
  // it, where its text would stand among the readings. A head is a line whose
  // first cell is a text ("Sample"), whatever its sample's name (a number such
  // as 91500 too).
  int last = r + slices - 1;
  for (int q = r + 1; q <= r + slices - 1; ++q) {
    const Variant first = cellAt(temp2_, q, 1);
    if (first.isText() && !first.text().empty() && !minusAfterTheDigits(first.text())) {
      last = q - 1;
      break;
    }
  }
  while (last > r && !cellAt(temp2_, last, 2).isNumber()) --last;

  // The block's readings numbered on from the cell above its first reading.
  // The next block's head keeps its text: once this block's rows are gone it
  // stands in row 2, where a number (this block's count) could be taken for
  // the largest reading number of the block after it and end that block at
  // its head.
  for (int q = r; q <= last; ++q) {
    const Variant above = q > 1 ? cellAt(temp2_, q - 1, 1) : Variant(sheet::ErrorCode::Ref);
    if (above.isError()) setCell(temp2_, q, 1, above);
    else if (above.isNumber()) setCell(temp2_, q, 1, Variant(above.number() + 1));
    else if (variantIsBlank(above)) setCell(temp2_, q, 1, Variant(1));
    else setCell(temp2_, q, 1, Variant(sheet::ErrorCode::Value));
  }

  // The readings left out are no rows of the block (their numbers stay
  // counted: a block without a time column keeps its time axis).
  const int leftOut = leftOutAmong(r, r + slices - 1);
  if (timeColumn_) {
    // Reading numbers, times and channels: the time column to D, the channels from E.
    ValueGrid block = sub(temp2_, 1, last, 2, n + 2, leftOut_);
    if (block.size() >= 2) std::swap(block[0], block[1]);
    target.cells(25, 4, 24 + static_cast<int>(block.size()), 4 + n).setValues(block);
  } else if (last >= 1) {
    ValueGrid block = sub(temp2_, 1, last, 1, n + 2, leftOut_);
    if (block.size() >= 2) std::swap(block[0], block[1]);  // the block's first row above the file header
    target.cells(25, 4, 24 + static_cast<int>(block.size()), 6 + n).setValues(block);
  }

  // The sample name of the block (column B of its first row) against the
  // list's; SRM 610, in any spelling of the list, is not checked.
  if (!materials_)
    materials_ = std::make_unique<import::MaterialMatcher>(makeMaterials_ ? makeMaterials_() : import::MaterialMatcher());
  const import::MaterialMatcher& materials = *materials_;
  const std::string srm610 = materials.materialOf("SRM 610");
  const bool exempt = sample == "SRM 610" || (!srm610.empty() && materials.materialOf(sample) == srm610);
  if (!exempt) {
    const std::string named = shownText(cellAt(temp2_, 2, 2));
    const std::string head = named.substr(0, std::min(named.size(), sample.size()));
    const bool same = (sheet::textEqualsIgnoreCase(head, sample) && head.size() == sample.size()) ||
                      (!materials.materialOf(named).empty() && materials.materialOf(named) == materials.materialOf(sample));
    if (!same) talk_.notice(sampleNameMismatchMessage(sample, name), MsgStyle::OKWarning, title_);
  }
  deleteRows(2, slices + 3);
  return slices - leftOut;
}

}  // namespace peltrix
