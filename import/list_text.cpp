#include "import/list_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "import/raw_text.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"

namespace peltrix {
namespace fs = std::filesystem;

namespace {

// The lines of the text up to kTableLinesRead, their line ends dropped.
std::vector<std::string_view> firstLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size() && static_cast<int>(lines.size()) < kTableLinesRead) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

// A field that is one word holding a digit ("LA25001", "12"), blanks and
// quotes around it aside.
bool wordWithADigit(std::string_view f) {
  while (!f.empty() && (f.front() == ' ' || f.front() == '"')) f.remove_prefix(1);
  while (!f.empty() && (f.back() == ' ' || f.back() == '"')) f.remove_suffix(1);
  if (f.empty() || f.find(' ') != std::string_view::npos) return false;
  return std::any_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How the line splits at `separator` (outside double quotes): into two fields
// or more (kSplits), one of them a word holding a digit (kSplitsWithADigit); 0
// where it does not split.
constexpr int kSplits = 1, kSplitsWithADigit = 2;
int splitsIntoAListLine(std::string_view line, char separator) {
  bool quoted = false, word = false;
  int fields = 1;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= line.size(); ++k) {
    if (k < line.size() && line[k] == '"') quoted = !quoted;
    if (k < line.size() && (quoted || line[k] != separator)) continue;
    word = word || wordWithADigit(line.substr(start, k - start));
    if (k < line.size()) ++fields;
    start = k + 1;
  }
  return fields < 2 ? 0 : word ? kSplitsWithADigit : kSplits;
}

bool isWorkbook(const fs::path& file) {
  const std::string ext = sheet::lowerCaseExtension(file.string());
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".xls";
}

}  // namespace

char tableSeparator(std::string_view text, bool tabs) {
  const std::vector<std::string_view> lines = firstLines(text);
  if (tabs && std::any_of(lines.begin(), lines.end(), [](std::string_view l) { return l.find('\t') != l.npos; }))
    return '\t';
  // The lines a separator splits, and those of them with a word holding a digit: a table's.
  const auto count = [&](char separator) {
    std::pair<int, int> split{0, 0};
    for (std::string_view l : lines)
      if (const int how = splitsIntoAListLine(l, separator); how > 0) {
        ++split.second;
        split.first += how == kSplitsWithADigit;
      }
    return split;
  };
  const std::pair<int, int> semicolons = count(';'), commas = count(',');
  const bool bySemicolons = semicolons >= commas;
  const std::pair<int, int>& most = bySemicolons ? semicolons : commas;
  if (most.first < thresholds::kListLines.value) return 0;
  return bySemicolons ? ';' : ',';
}

std::string textOfFile(const fs::path& file, std::uint64_t maxBytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw sheet::FileError(file.string(), "the file cannot be opened");
  std::string bytes(static_cast<std::size_t>(maxBytes), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return beyondAscii(bytes) || isUtf16Text(bytes) ? decodeRawText(bytes) : bytes;
}

bool offeredAsTable(const fs::path& file) {
  if (sheet::lowerCaseExtension(file.string()) != ".txt") return true;
  try {
    // The lines looked at stand within their first 64 KB.
    return tableSeparator(textOfFile(file, 1 << 16)) != 0;
  } catch (const sheet::FileError&) {
    return false;  // a file that cannot be read offers nothing to read
  }
}

std::string whyNotOffered(const fs::path& file) {
  if (sheet::lowerCaseExtension(file.string()) != ".txt") return {};
  try {
    return notAListReason(textOfFile(file, 1 << 16));
  } catch (const sheet::FileError& e) {
    return "cannot be read: " + e.reason();
  }
}

std::string notAListReason(std::string_view text) {
  if (tableSeparator(text) != 0) return {};
  return "holds no list: none of its first " + std::to_string(kTableLinesRead) +
         " lines splits at tabs, semicolons or commas into a data-file name and the sample beside it";
}

sheet::Workbook& openTableFile(sheet::Application& app, const fs::path& file, bool tableOnly) {
  if (isWorkbook(file)) return sheet::openWorkbook(app, file.string());
  std::string bytes = sheet::readFileBytes(file.string(), sheet::readLimits().maxFileBytes);
  const bool utf16 = isUtf16Text(bytes);
  const std::string text = beyondAscii(bytes) || utf16 ? decodeRawText(bytes) : std::move(bytes);
  // A .csv is a table of commas unless its lines split at semicolons (its tabs are no separators).
  const bool csv = sheet::lowerCaseExtension(file.string()) == ".csv";
  const char separator = tableSeparator(text, !csv);
  if (separator == 0 && tableOnly && !csv) throw sheet::FileError(file.string(), "it " + notAListReason(text));
  // Tabs in a text, commas in a .csv (or no table at all): as the spreadsheet opens them.
  if (!utf16 && (separator == 0 || separator == (csv ? ',' : '\t'))) return sheet::openWorkbook(app, file.string());
  return sheet::openDelimitedText(app, file.string(), text, separator);
}

}  // namespace peltrix
