#include "import/analysis_list.h"

#include <algorithm>

#include "common/paths.h"
#include "common/services.h"
#include "import/laser_import.h"
#include "sheet/io/files.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of needle in hay, ASCII letters compared without case; npos when absent.
std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && lowerAscii(hay[i + j]) == lowerAscii(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Every occurrence of the prefix, in any letter case, written as the prefix.
void unifyPrefixCase(std::string& cell, std::string_view prefix) {
  std::size_t pos = 0;
  while ((pos = findNoCase(cell, prefix, pos)) != std::string::npos) {
    cell.replace(pos, prefix.size(), prefix);
    pos += prefix.size();
  }
}

}  // namespace

std::string analysisNameFault(std::string_view name) {
  // First what the file lookup refuses, in its words; then what a sheet name cannot hold.
  if (std::string fault = fileNameFault(name); !fault.empty()) return fault;
  if (name.find("..") != std::string_view::npos) return "holds \"..\"";
  for (char c : {'[', ']'})
    if (name.find(c) != std::string_view::npos)
      return "holds the character \"" + std::string(1, c) + "\", which a sheet name cannot hold";
  if (name.front() == '\'' || name.back() == '\'') return "begins or ends with an apostrophe, which a sheet name cannot";
  return {};
}

bool isSafeAnalysisName(std::string_view name) { return analysisNameFault(name).empty(); }

std::string prefixNotFoundMessage(std::string_view prefix) {
  const std::string p(prefix);
  return "Letters of " + p + " (prefix of the datafile name) was not found. Please check the Excel file of " +
         p + "_List!";
}

std::string beyondReadAreaNote(std::pair<int, int> lastUsed) {
  if (lastUsed.first <= kListRows && lastUsed.second <= kListCols) return {};
  return " The list is read in its first " + std::to_string(kListRows) + " rows and columns A to " +
         sheet::columnLetters(kListCols) + ", where the prefix was looked for; its sheet holds cells down to row " +
         std::to_string(lastUsed.first) + " and to column " + sheet::columnLetters(lastUsed.second) +
         ": the analyses must stand within the first " + std::to_string(kListRows) + " rows.";
}

std::string listFailureMessage(std::string_view prefix) {
  return "Please check the analysis list (" + std::string(prefix) +
         "_.XLS), Or one file name of analysis list is wrong!";
}

std::string listTooLongMessage(std::string_view prefix) {
  return "The analysis list " + std::string(prefix) + "_List holds more than " + std::to_string(kMaxAnalyses) +
         " analyses! Please split the batch into runs of at most " + std::to_string(kMaxAnalyses) + " analyses.";
}

std::string unsafeNameMessage(std::string_view name, int row) {
  return "The data file name \"" + std::string(name) + "\" in row " + std::to_string(row) +
         " of the analysis list cannot name a file or a sheet: it " + analysisNameFault(name) +
         ". Please correct the analysis list!";
}

std::string duplicateNameMessage(std::string_view list, std::string_view name, int row, int firstRow) {
  return "The data file name \"" + std::string(name) + "\" stands twice in the analysis list " + std::string(list) +
         ": in row " + std::to_string(firstRow) + " and in row " + std::to_string(row) +
         ". Every analysis needs a data file of its own: please correct the analysis list!";
}

ListReading readAnalysisEntries(std::vector<std::vector<std::string>> cells, std::string_view prefix,
                                bool useFirstFileName, const import::MaterialMatcher& materials) {
  ListReading out;
  if (cells.size() > static_cast<std::size_t>(kListRows)) cells.resize(kListRows);
  for (auto& row : cells)
    if (row.size() > static_cast<std::size_t>(kListCols)) row.resize(kListCols);
  auto cell = [&](int r, int c) -> std::string {
    if (r < 1 || c < 1 || r > static_cast<int>(cells.size())) return {};
    const auto& row = cells[r - 1];
    return c <= static_cast<int>(row.size()) ? row[c - 1] : std::string();
  };

  // The prefix in one letter case.
  for (auto& row : cells)
    for (auto& s : row) unifyPrefixCase(s, prefix);

  // The first entry: the first cell, row by row, whose text contains the prefix.
  int r0 = 0, c0 = 0;
  for (int r = 1; r <= static_cast<int>(cells.size()) && !r0; ++r)
    for (int c = 1; c <= static_cast<int>(cells[r - 1].size()); ++c)
      if (!prefix.empty() && cells[r - 1][c - 1].find(prefix) != std::string::npos) {
        r0 = r;
        c0 = c;
        break;
      }
  if (!r0) {
    out.status = ListReading::Status::PrefixNotFound;
    return out;
  }

  // Reference-material names: whole cells, in any spelling the matcher knows, to the table's name.
  for (auto& row : cells)
    for (auto& s : row)
      if (const std::string m = materials.materialOf(s); !m.empty()) s = m;

  // The entries down the column.
  for (;;) {
    if (static_cast<int>(out.entries.size()) >= kMaxAnalyses) {
      out.status = ListReading::Status::TooMany;
      return out;
    }
    const int r = r0 + static_cast<int>(out.entries.size());
    ListEntry e{cell(r, c0), cell(r, c0 + 1), r};
    if (!isSafeAnalysisName(e.name)) {
      out.status = ListReading::Status::UnsafeName;
      out.badRow = r;
      out.badName = e.name;
      return out;
    }
    for (const ListEntry& earlier : out.entries)
      if (sheet::textEqualsIgnoreCase(earlier.name, e.name)) {
        out.status = ListReading::Status::DuplicateName;
        out.badRow = r;
        out.firstRow = earlier.row;
        out.badName = e.name;
        return out;
      }
    if (materials.looksLikeMaterial(e.sample)) out.unmatchedMaterials.emplace_back(e.sample, "row " + std::to_string(r));
    out.entries.push_back(std::move(e));
    const std::string next = cell(r + 1, c0);
    if (next.empty()) break;
    if (!useFirstFileName && next.compare(0, prefix.size(), prefix) != 0) break;
  }
  return out;
}

std::vector<ListEntry> loadAnalysisList(const AnalysisListInputs& in) {
  const std::string& prefix = in.filePrefix;
  setProgress("Loading Analysis List!");

  auto fail = [&](const std::string& message) {
    in.talk->stop(message, MsgStyle::OKWarning, in.messageTitle, RunEnd::Withdrawn);
  };

  ListReading reading;
  std::pair<int, int> lastUsed{0, 0};
  std::filesystem::path path;
  ui::handleFailure(
      [&] {
        path = fileInFolder(in.rawFolder, in.listFile);
        std::vector<std::vector<std::string>> cells = readListSheetTexts(path, kListRows, kListCols, &lastUsed);
        reading = readAnalysisEntries(std::move(cells), prefix, in.useFirstFileName, in.materials);
      },
      [&](const std::exception& e) {
        // A list that cannot be read (missing, damaged, no workbook): the file and why.
        if (const auto* file = dynamic_cast<const sheet::FileError*>(&e))
          fail("The analysis list " + file->path() + " cannot be read: " + file->reason() + ". " +
               listFailureMessage(prefix));
        fail(listFailureMessage(prefix));
      });

  switch (reading.status) {
    case ListReading::Status::PrefixNotFound:
      fail(prefixNotFoundMessage(prefix) + beyondReadAreaNote(lastUsed));
      break;
    case ListReading::Status::TooMany:
      fail(listTooLongMessage(prefix));
      break;
    case ListReading::Status::UnsafeName:
      fail(unsafeNameMessage(reading.badName, reading.badRow));
      break;
    case ListReading::Status::DuplicateName:
      fail(duplicateNameMessage(path.string(), reading.badName, reading.badRow, reading.firstRow));
      break;
    case ListReading::Status::Ok:
      break;
  }
  if (const std::string notice = import::unmatchedMaterialNotice(reading.unmatchedMaterials, "the analysis list");
      !notice.empty())
    in.talk->notice(notice, MsgStyle::OKWarning, in.messageTitle);
  return std::move(reading.entries);
}

}  // namespace peltrix
