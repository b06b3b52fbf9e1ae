#include "import/nu_plasma.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/counted_list_file.h"
#include "common/paths.h"
#include "common/text_file.h"
#include "import/value_grid.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "common/services.h"
#include "ui/failure.h"

namespace peltrix {
namespace fs = std::filesystem;

namespace {

int width(const ValueGrid& g) {
  std::size_t w = 0;
  for (const auto& r : g) w = std::max(w, r.size());
  return static_cast<int>(w);
}

// The search of the exports: column by column, from the cell after F1 to
// the end of the table, then around from A1 back to F1.
template <typename Pred>
bool findFromF1(const ValueGrid& g, Pred pred, int& fr, int& fc) {
  const int rows = static_cast<int>(g.size());
  const int cols = std::max(width(g), 6);
  std::vector<std::pair<int, int>> order;
  for (int c = 6; c <= cols; ++c)
    for (int r = (c == 6 ? 2 : 1); r <= rows; ++r) order.emplace_back(r, c);
  for (int c = 1; c <= 6; ++c)
    for (int r = 1; r <= (c == 6 ? std::min(rows, 1) : rows); ++r) order.emplace_back(r, c);
  for (const auto& [r, c] : order)
    if (pred(cellAt(g, r, c))) {
      fr = r;
      fc = c;
      return true;
    }
  return false;
}

void clearColumn(ValueGrid& g, int c) {
  for (auto& row : g)
    if (c <= static_cast<int>(row.size())) row[c - 1] = Variant();
}

void deleteColumn(ValueGrid& g, int c) {
  for (auto& row : g)
    if (c <= static_cast<int>(row.size())) row.erase(row.begin() + (c - 1));
}

void deleteNuRows(ValueGrid& g, int r1, int r2) {
  r1 = std::max(r1, 1);
  r2 = std::min(r2, static_cast<int>(g.size()));
  if (r2 >= r1) g.erase(g.begin() + (r1 - 1), g.begin() + r2);
}

// A stop of the conversion: its message names the file and what is wrong, and
// the run ends before anything is saved.
[[noreturn]] void stopConversion(const std::string& message, const NuPlasmaInputs& in) {
  in.talk->stop(message, MsgStyle::OKWarning, in.messageTitle);
}

void saveTabText(const ValueGrid& g, const fs::path& file) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  sheet::Sheet& s = wb.addSheet("Sheet1");
  placeGrid(s, 1, 1, g);
  sheet::saveDelimited(s, file.string(), '\t');
}

}  // namespace

fs::path findNuPlasmaExport(const fs::path& folder, std::string_view name, std::string_view ext) {
  const std::string exact = std::string(name) + std::string(ext);
  const fs::path direct = fileInFolder(folder, exact);
  std::error_code ec;
  if (fs::is_regular_file(direct, ec)) return direct;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string f = e.path().filename().string();
    if (f.size() >= name.size() + ext.size() && f.compare(0, name.size(), name) == 0 &&
        f.compare(f.size() - ext.size(), ext.size(), ext) == 0)
      names.push_back(f);
  }
  if (names.empty()) return {};
  std::sort(names.begin(), names.end());
  return folder / names.front();
}

const NuPlasmaMasses& hfCollectorMasses() {
  static const NuPlasmaMasses table = {{180, "Hf"}, {179, "Hf"}, {178, "Hf"}, {177, "Hf"}, {176, "Hf"},
                                       {175, "Lu"}, {174, "Hf"}, {173, "Yb"}, {172, "Yb"}, {171, "Yb"}};
  return table;
}

std::string nuPlasmaMassLabel(const Variant& headerCell, const NuPlasmaMasses& masses) {
  const std::string text = variantText(headerCell);
  const std::string tail = text.size() > 6 ? text.substr(text.size() - 6) : text;
  double d;
  if (tail.empty() || !sheet::parseNumber(tail, d)) return {};
  const long mass = roundHalfEven(d);
  for (const auto& [m, element] : masses)
    if (m == mass) return std::to_string(mass) + element;
  return {};
}

void convertRunExport(ValueGrid& g, const std::vector<std::string>& labelLines) {
  int r = 0, c = 0;
  const bool found = findFromF1(g, [](const Variant& v) {
    return (v.isNumber() && v.number() == 10) || (v.isText() && v.text() == "10");
  }, r, c);
  if (!found) throw ui::StatementFailure("no cell holds 10");
  // Column c + 1 (the cycle's time) is cleared, and the columns after it (the
  // export's column of zeros), which are no collectors; column c moves in
  // front of column A.
  for (int k = c + 1, w = width(g); k <= w; ++k) clearColumn(g, k);
  for (auto& row : g) {
    Variant moved = c <= static_cast<int>(row.size()) ? row[c - 1] : Variant();
    if (c <= static_cast<int>(row.size())) row.erase(row.begin() + (c - 1));
    row.insert(row.begin(), moved);
  }
  // The label row: just above the first 1 in A5:A2000.
  int h = 0;
  for (int q = 5; q <= 2000 && !h; ++q) {
    const Variant v = cellAt(g, q, 1);
    if (v.isNumber() && v.number() == 1) h = q - 1;
  }
  if (!h) throw ui::StatementFailure("no reading 1 in A5:A2000");
  for (std::size_t k = 0; k < labelLines.size() && k < 20; ++k) {
    if (labelLines[k].empty()) break;
    setCell(g, h, static_cast<int>(k) + 2, Variant(labelLines[k]));
  }
  setCell(g, 1, 1, Variant(std::string(kNuPlasmaMarker)));
}

void convertHfCsvExport(ValueGrid& g, int& cycleRow, std::vector<std::string>& columnLabels,
                        const NuPlasmaMasses& masses) {
  columnLabels.resize(10);
  if (columnLabels[0].empty()) {
    int r = 0, c = 0;
    if (!findFromF1(g, [](const Variant& v) { return v.isText() && sheet::textEqualsIgnoreCase(v.text(), "Cycle"); },
                    r, c))
      throw ui::StatementFailure("no cell holds \"Cycle\"");
    cycleRow = r;
    for (int k = 1; k <= 10; ++k)
      columnLabels[static_cast<std::size_t>(k - 1)] = nuPlasmaMassLabel(cellAt(g, r, k + 2), masses);
  }
  const int r = cycleRow;
  for (int k = 1; k <= 10; ++k) {
    const std::string& label = columnLabels[static_cast<std::size_t>(k - 1)];
    setCell(g, r, k + 2, label.empty() ? Variant() : Variant(label));
  }
  for (int c = 13; c <= 16; ++c) clearColumn(g, c);
  if (r - 2 >= 9) deleteNuRows(g, 9, r - 2);
  deleteColumn(g, 1);
  setCell(g, 1, 1, Variant(std::string(kNuPlasmaMarker)));
}

namespace {

// The label list of the ".run" exports of the calculation type (at most 20 labels).
std::vector<std::string> runExportLabels(const NuPlasmaInputs& in) {
  std::string listName;
  if (in.proDataType == ProDataType::LaserIsotopeAge) listName = "AnalyzedElementUThPb.txt";
  else if (in.proDataType == ProDataType::HfIsoRatio) listName = "AnalyzedElementHf.txt";
  else if (in.proDataType == ProDataType::PbIsoRatio) listName = "AnalyzedElementPb.txt";
  else
    stopConversion("Nu Plasma exports (.run) are given their channel labels from the label list of the "
                   "calculation type (AnalyzedElementUThPb.txt for LaserIsotopeAge, AnalyzedElementHf.txt for "
                   "HfIsoRatio, AnalyzedElementPb.txt for PbIsoRatio); the calculation type " + std::string(kindText(in.proDataType)) +
                   " has none. Please choose the instrument make of these files or the calculation type in the "
                   "main setting window!",
                   in);
  const fs::path listFile = in.programFolder.personalizedSettingFile(listName);
  const CountedList list = readCountedList(listFile);
  if (!list.found)
    stopConversion("The label list of the Nu Plasma exports " + listFile.string() + " is missing!", in);
  if (list.count > 20)
    stopConversion("The label list of the Nu Plasma exports " + listFile.string() +
                       " holds more than 20 labels; at most 20 are read!",
                   in);
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < list.items.size() && k < 20; ++k) lines.push_back(list.items[k]);
  return lines;
}

}  // namespace

NuPlasmaResult formatNuPlasmaData(const NuPlasmaInputs& in) {
  NuPlasmaResult out;
  out.names = in.analyses;
  out.columnLabels = in.columnLabels;
  setProgress("Formating the NuPlasma Data for Reduction!");
  if (in.make != MakeKind::NuPlasma) return out;
  const bool runFiles = in.rawDataExt == ".run";
  const bool csvFiles = in.rawDataExt == ".csv";
  if (!runFiles && !csvFiles) return out;

  const fs::path& folder = in.rawFolder;
  const TextImportSettings settings{true, true, true};
  fs::path current;  // the export being converted
  auto openExport = [&](std::size_t i) {
    const std::string& name = out.names[i];
    // A name that cannot name a file names no export either.
    const fs::path file =
        fileNameFault(name + in.rawDataExt).empty() ? findNuPlasmaExport(folder, name, in.rawDataExt) : fs::path();
    if (file.empty())
      stopConversion("The Nu Plasma export of " + name + " (" + (folder / (name + "*" + in.rawDataExt)).string() +
                         ") was not found. Please check the raw-data folder and the analysis list!",
                     in);
    current = file;
    ValueGrid grid;
    ui::handleFailure([&] { grid = readDelimitedText(file, settings); },
                      [&](const std::exception& e) {
                        stopConversion("The Nu Plasma export " + file.string() + " cannot be read: " + e.what(),
                                       in);
                      });
    // The converted copy ends every line: a cut in the export's last line is asked about here.
    leaveOutLineCutAtTheEnd(grid, file, in.messageTitle, *in.talk);
    return grid;
  };
  // An export without the cells the conversion looks for is no Nu Plasma export.
  auto convert = [&](auto&& step) {
    ui::handleFailure(
        [&] { step(); },
        [&](const std::exception& e) {
          stopConversion("The file " + current.string() + " does not look like a Nu Plasma export (" + e.what() +
                             "). Please choose the instrument make of these files in the main setting window!",
                         in);
        });
  };
  auto saveConverted = [&](std::size_t i, const ValueGrid& g) {
    out.names[i] = "Re" + out.names[i];
    saveTabText(g, fileInFolder(folder, out.names[i] + in.rawDataExt));
  };

  if (runFiles) {
    out.labelLines = runExportLabels(in);
    for (std::size_t i = 0; i < out.names.size(); ++i) {
      ValueGrid g = openExport(i);
      if (variantText(cellAt(g, 1, 1)) == kNuPlasmaMarker) continue;
      convert([&] { convertRunExport(g, *out.labelLines); });
      saveConverted(i, g);
    }
    return out;
  }

  out.masses = hfCollectorMasses();
  int cycleRow = 0;
  for (std::size_t i = 0; i < out.names.size(); ++i) {
    ValueGrid g = openExport(i);
    convert([&] { convertHfCsvExport(g, cycleRow, out.columnLabels, *out.masses); });
    saveConverted(i, g);
  }
  return out;
}

}  // namespace peltrix
