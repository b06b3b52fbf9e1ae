// The lines of a raw file as the reader takes them: the bytes of its first
// lines read from the file (no further than an analysis sheet takes), split
// into fields straight into the columns they are placed in, numbers as numbers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "import/raw_file_messages.h"
#include "sheet/textimport.h"
#include "common/variant.h"

namespace peltrix {

// The fields of the lines of a raw file, held in the columns they are placed in: line k
// (0-based) in entry base + k of each column, the line's fields after its last non-blank
// one dropped.
class RawLines {
 public:
  explicit RawLines(sheet::ColumnBlock& block, std::size_t base) : cols_(block.cols), base_(base) {}
  int count() const { return static_cast<int>(len_.size()); }
  std::size_t size(int k) const { return len_[static_cast<std::size_t>(k)]; }
  // (A column whose every field so far was blank holds no entries yet.)
  const Variant& at(int k, std::size_t j) const {
    static const Variant kEmpty;
    const std::size_t at = base_ + static_cast<std::size_t>(k);
    if (j >= size(k) || j >= cols_.size() || at >= cols_[j].size()) return kEmpty;
    return cols_[j][at];
  }
  // Field j of the lines kept as a column: line k in entry base + k (a line
  // without field j holds an empty entry there, or none).
  const std::vector<Variant>& column(std::size_t j) const {
    static const std::vector<Variant> kNone;
    return j < cols_.size() ? cols_[j] : kNone;
  }
  std::size_t base() const { return base_; }
  // Empties field j of line k: a value left out alone, the line's others kept.
  void blank(int k, std::size_t j) {
    const std::size_t at = base_ + static_cast<std::size_t>(k);
    if (j < cols_.size() && at < cols_[j].size()) cols_[j][at] = Variant();
  }
  bool isBlank(int k) const { return size(k) == 0; }
  bool isNumber(int k, std::size_t j) const { return at(k, j).isNumber(); }
  // Text fields after the first: a line of labels (or a header line).
  bool hasTextAfterFirst(int k) const {
    for (std::size_t j = 1; j < size(k); ++j)
      if (at(k, j).isText() && !at(k, j).text().empty()) return true;
    return false;
  }
  // A time and at least one value: a reading, complete or not.
  bool startsReading(int k) const {
    if (!isNumber(k, 0)) return false;
    for (std::size_t j = 1; j < size(k); ++j)
      if (at(k, j).isNumber()) return true;
    return false;
  }
  // Reading the lines: the value of field j of the current line, then the line's end. A
  // column takes room for `capacity` lines once, when it is first needed, and holds
  // entries only as far as its last value (the lines above without one empty).
  void put(std::size_t j, Variant v, std::size_t capacity) {
    if (variantIsBlank(v)) return;
    column(j, capacity).push_back(std::move(v));
    lineLen_ = std::max(lineLen_, j + 1);
  }
  // A number, which is never blank (inline: the reader's every reading takes this way).
  [[gnu::always_inline]] void putNumber(std::size_t j, double x, std::size_t capacity) {
    std::vector<Variant>* col = j < cols_.size() ? &cols_[j] : nullptr;
    // A column filled to this line, with room (taken once for every line): the value goes at its end.
    if (col && col->size() == at_ && col->size() < col->capacity()) col->emplace_back(x);
    else column(j, capacity).emplace_back(x);
    if (lineLen_ <= j) lineLen_ = j + 1;
  }
  // A field beyond the widest a line of the file can take: counted, never held.
  void countField(std::size_t j) { lineLen_ = std::max(lineLen_, j + 1); }
  void limitWidth(std::size_t widest) { widest_ = widest; }
  void endLine() {
    len_.push_back(lineLen_);
    lineLen_ = 0;
    ++at_;
  }
  // Keeps the lines not left out, in consecutive entries; every column as long as the
  // kept lines reach, as many columns as the longest kept line.
  int keep(const std::vector<bool>& leaveOut) {
    std::size_t kept = 0, width = 0;
    std::vector<std::size_t> from;
    from.reserve(len_.size());
    for (std::size_t k = 0; k < len_.size(); ++k)
      if (!leaveOut[k]) {
        from.push_back(k);
        width = std::max(width, len_[k]);
      }
    kept = from.size();
    cols_.resize(std::min(width, widest_));
    for (auto& col : cols_) {
      if (col.empty()) {
        col.resize(base_ + kept);
        continue;
      }
      if (col.size() < base_ + len_.size()) col.resize(base_ + len_.size());
      for (std::size_t m = 0; m < kept; ++m)
        if (from[m] != m) col[base_ + m] = std::move(col[base_ + from[m]]);
      col.resize(base_ + kept);
    }
    return static_cast<int>(kept);
  }

 private:
  // Column j, its entries up to the current line (room for `capacity` lines taken once).
  std::vector<Variant>& column(std::size_t j, std::size_t capacity) {
    if (cols_.size() <= j) cols_.resize(j + 1);
    auto& col = cols_[j];
    const std::size_t at = at_;
    if (col.size() != at) {
      if (col.capacity() == 0) col.reserve(std::max(base_ + capacity, at + 1));
      if (col.size() < at) col.resize(at);
    }
    return col;
  }
  std::vector<std::vector<Variant>>& cols_;
  std::size_t base_;
  std::size_t at_ = base_;  // the entry of the current line: base + the lines ended
  std::vector<std::size_t> len_;
  std::size_t lineLen_ = 0;
  std::size_t widest_ = static_cast<std::size_t>(-1);
};

// The bytes of the file's first `maxLines` lines; `more` tells whether the
// file goes on after them. The rest of the file is never read. A line of
// labels above the first reading with more than `maxLabels` labels after its
// first field ends the reading there, its line and count in `wide`: the
// readings of so wide a file would take more memory than a run can use.
std::string readFirstLines(const std::filesystem::path& file, int maxLines, bool& more, std::size_t maxLabels,
                           RawLineNote& wide);

// The fields of the text, straight into the columns of `block` from entry
// `base` (tab and comma delimiters, the double quote as text qualifier, a
// minus after the digits a damaged value, not a number); a line end (or a
// carriage return alone) ends a line, so their count bounds the lines. The
// lines take room for their usual width (at least 256 fields): only a file
// with a line wider than that is measured for it, and split again. A text
// without a double quote is split in one pass, each plain decimal read as
// its digits are scanned; every value is the one the general reading of
// numbers gives.
RawLines splitIntoLines(const std::string& text, sheet::ColumnBlock& block, std::size_t base);

// A line's fields joined as the file wrote them (with commas).
std::string joinedLine(const RawLines& lines, int k);

}  // namespace peltrix
