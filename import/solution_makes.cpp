#include "import/solution_makes.h"

#include <algorithm>
#include <regex>

#include "import/laser_import.h"
#include "import/list_text.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::import {

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A channel label of an export: symbol and mass (Li7, "Li 7", Sr(88)), mass and
// symbol (7Li, "89  Y") or a mass alone.
bool isChannelLabel(const std::string& text) {
  static const std::regex label(
      R"(([A-Z][a-z]?\s*[0-9]{1,3})|([A-Z][a-z]?\s*\(\s*[0-9]{1,3}\s*\))|([0-9]{1,3}\s*[A-Z][a-z]?)|([0-9]{1,3}))");
  return std::regex_match(text, label);
}

// The export's table as the run pastes it: cell (r, c) of the table is cell
// (row0 + r - 1, col0 + c - 1) of the sheet.
class Table {
 public:
  explicit Table(sheet::Sheet& s) : s_(s), used_(s.usedRange()) {}
  std::string at(int r, int c) const {
    if (r > rows() || c > used_.cols()) return {};
    return trimmed(s_.text(used_.row1 + r - 1, used_.col1 + c - 1));
  }
  int rows() const { return used_.rows(); }
  int cols() const { return used_.cols(); }

 private:
  sheet::Sheet& s_;
  sheet::CellRect used_;
};

// Agilent: the column titles in row 2, the sample name's ("Sample Name",
// "样品名称") and a concentration's ("Concentration Mean", "浓度", "Conc.").
bool agilentLayout(const Table& t) {
  bool name = false, concentration = false;
  for (int c = 1; c <= t.cols(); ++c) {
    const std::string title = t.at(2, c);
    name = name || title == "Sample Name" || title == "样品名称";
    std::string lower = title;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    concentration = concentration || lower.find("concentration mean") != std::string::npos ||
                    lower.find("conc.") != std::string::npos || title.find("浓度") != std::string::npos;
  }
  return name && concentration;
}

// Thermo X Series II: the channel labels in row 1 from column B; below them
// rows of a sample's name in column B (column A empty) and rows of values
// (column C not empty).
bool thermoLayout(const Table& t) {
  if (!isChannelLabel(t.at(1, 2))) return false;
  bool names = false, values = false;
  for (int r = 2; r <= std::min(t.rows(), 1000) && !(names && values); ++r) {
    names = names || (t.at(r, 1).empty() && !t.at(r, 2).empty());
    values = values || !t.at(r, 3).empty();
  }
  return names && values;
}

// Varian: from row 3 one block of rows per sample, its name in column A of
// each, one channel label a row in column B.
bool varianLayout(const Table& t) {
  return !t.at(3, 1).empty() && t.at(3, 1) == t.at(4, 1) && isChannelLabel(t.at(3, 2)) && isChannelLabel(t.at(4, 2));
}

// Optimass: the channel labels in row 2 from column D, the sample names in
// column B from row 3.
bool optimassLayout(const Table& t) { return isChannelLabel(t.at(2, 4)) && !t.at(3, 2).empty(); }

// Elan and POEMS3: the unified layout itself, the channel labels in row 1 from
// column E, the analyses' names in column B from row 4.
bool unifiedLayout(const Table& t) {
  return isChannelLabel(t.at(1, 5)) && !isChannelLabel(t.at(1, 2)) && !t.at(4, 2).empty();
}

}  // namespace

std::vector<std::string> solutionExportMakes(sheet::Sheet& exported) {
  const Table t(exported);
  std::vector<std::string> makes;
  if (t.rows() == 0) return makes;
  if (agilentLayout(t)) makes.push_back("Agilent");
  if (thermoLayout(t)) makes.push_back("Thermo X Series II");
  if (varianLayout(t)) makes.push_back("Varian");
  if (optimassLayout(t)) makes.push_back("Optimass");
  if (unifiedLayout(t)) {
    makes.push_back("Elan");
    makes.push_back("POEMS3");
  }
  return makes;
}

std::vector<std::string> solutionExportMakes(const std::filesystem::path& file) {
  refuseOversizedSheetParts(file);
  sheet::Application app;
  sheet::Workbook& book = openTableFile(app, file, false);
  for (int i = 0; i < book.sheetCount(); ++i)
    if (book.sheetAt(i).visibility() == sheet::Visibility::Visible) return solutionExportMakes(book.sheetAt(i));
  return {};
}

std::string makesText(const std::vector<std::string>& makes) {
  std::string text;
  for (std::size_t k = 0; k < makes.size(); ++k)
    text += (k == 0 ? "" : k + 1 == makes.size() ? " or " : ", ") + makes[k];
  return text;
}

}  // namespace peltrix::import
