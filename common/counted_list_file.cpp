#include "common/counted_list_file.h"

#include <cerrno>
#include <cstring>
#include <cmath>
#include <fstream>

#include "common/parameter_files.h"
#include "common/text_file.h"

namespace peltrix {

CountedList readCountedList(const std::filesystem::path& file, std::size_t bound) {
  CountedList list;
  std::ifstream in(file, std::ios::binary);
  if (!in) return list;
  std::string line;
  if (!std::getline(in, line)) return list;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  list.found = true;
  double n = leadingNumber(line);
  if (!(n > 0)) return list;
  list.count = static_cast<std::size_t>(std::lrint(std::min(n, 1e9)));
  // An unbounded list stops at kUnboundedLimit items, so a damaged count line
  // cannot make the reader pad millions of empty items.
  constexpr std::size_t kUnboundedLimit = 10000;
  std::size_t take = std::min(list.count, bound == 0 ? kUnboundedLimit : bound);
  list.items.reserve(std::min<std::size_t>(take, 100000));
  for (std::size_t i = 0; i < take; ++i) {
    std::string item;
    if (std::getline(in, item)) {
      if (!item.empty() && item.back() == '\r') item.pop_back();
    } else {
      item.clear();
    }
    list.items.push_back(std::move(item));
  }
  return list;
}

void checkCountedList(const std::filesystem::path& file, bool mustHoldItems) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw ParameterFileError(file, 0, "is missing");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int reason = errno;
    throw ParameterFileError(file, 0, std::string("cannot be read (") + std::strerror(reason) + ")");
  }
  std::string line;
  if (!std::getline(in, line) && line.empty()) throw ParameterFileError(file, 0, "is empty");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (const std::string problem = leadingNumberProblem(line); !problem.empty())
    throw ParameterFileError(file, 1, problem + ": it should hold the number of items");
  if (mustHoldItems && !(leadingNumber(line) >= 1))
    throw ParameterFileError(file, 1, "(\"" + line + "\") gives no item: it should hold the number of items");
}

std::vector<std::string> mostRecentFirst(const std::vector<std::string>& listItems,
                                         const std::string& chosen) {
  std::vector<std::string> out;
  out.reserve(listItems.size() + 1);
  out.push_back(chosen);
  for (const auto& item : listItems)
    if (item != chosen) out.push_back(item);
  return out;
}

void writeCountedListMostRecentFirst(const std::filesystem::path& file,
                                     const std::vector<std::string>& listItems,
                                     const std::string& chosen) {
  std::vector<std::string> lines;
  lines.push_back(printNumber(static_cast<double>(listItems.size())));
  for (auto& item : mostRecentFirst(listItems, chosen)) lines.push_back(std::move(item));
  writeTextLines(file, lines);
}

}  // namespace peltrix
