// CountedListFile: a text file whose line 1 is the item count N and whose lines
// 2 to N+1 hold one item each. Lists that remember the last choice rewrite the
// file with the chosen item first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace peltrix {

struct CountedList {
  bool found = false;              // false: the file is missing or has no count line
  std::size_t count = 0;           // N as line 1 gives it (leading-number rule)
  std::vector<std::string> items;  // items 1..min(N, bound) at [0..]; a missing line gives ""
};

// Reads a counted list file. Items beyond `bound` are neither read nor kept
// (bound 0 means no bound). Never throws: a missing file gives an empty list.
CountedList readCountedList(const std::filesystem::path& file, std::size_t bound = 0);

// Checks that a list file can fill its list: throws ParameterFileError when it
// is missing, cannot be read, is empty, or its line 1 does not begin with the
// number of items; with mustHoldItems also when that number is 0 (or less).
void checkCountedList(const std::filesystem::path& file, bool mustHoldItems);

// Most-recent-first rewrite: line 1 the number of items of the window's list,
// line 2 the chosen item, then every list item that differs from the chosen one,
// in list order. Throws std::runtime_error when the file cannot be written.
void writeCountedListMostRecentFirst(const std::filesystem::path& file,
                                     const std::vector<std::string>& listItems,
                                     const std::string& chosen);

// The item order of that rewrite (without the count line).
std::vector<std::string> mostRecentFirst(const std::vector<std::string>& listItems,
                                         const std::string& chosen);

// The same operations under the name of the file kind.
struct CountedListFile {
  static CountedList read(const std::filesystem::path& file, std::size_t bound = 0) {
    return readCountedList(file, bound);
  }
  static void rewriteMostRecentFirst(const std::filesystem::path& file, const std::vector<std::string>& listItems,
                                     const std::string& chosen) {
    writeCountedListMostRecentFirst(file, listItems, chosen);
  }
};

}  // namespace peltrix
