#include "import/reference_materials.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/main_window_options.h"
#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/services.h"
#include "common/thresholds.h"
#include "frame/cell_map.h"
#include "frame/reference_cells.h"
#include "import/isotope_table_checks.h"
#include "import/material_names.h"
#include "import/table_text.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::import {

namespace {

// The bounds of a reference material's composition (common/thresholds.h).
constexpr double kMaxOxideTotal = thresholds::kMaxOxideTotal.value;  // wt %
constexpr double kContentFloor = thresholds::kContentFloor.value;    // µg/g

// Whole rows r1..r2 (columns c1..c2) of a table go; what lies below (right)
// moves up (left).
void deleteRowsOf(sheet::Sheet& s, std::int32_t r1, std::int32_t r2) { s.deleteRows(r1, r2 - r1 + 1); }

void deleteColumnsOf(sheet::Sheet& s, std::int32_t c1, std::int32_t c2) { s.deleteColumns(c1, c2 - c1 + 1); }

bool cellIsText(const Variant& v, std::string_view text) {
  return !v.isEmpty() && !v.isError() && sheet::textEqualsIgnoreCase(variantText(v), text);
}

bool blankLine(const std::vector<std::string>& fields) {
  for (const auto& f : fields)
    if (!trimmed(f).empty()) return false;
  return true;
}

// ", field 30 (Sr), reads \"abc\", which is not a number"
std::string notANumber(std::size_t f, const std::string& label, const std::string& value) {
  std::string where = ", field " + std::to_string(f);
  if (!trimmed(label).empty()) where += " (" + trimmed(label) + ")";
  return where + ", reads \"" + value + "\", which is not a number (leave the field empty where there is no value)";
}

// " (Sr)": the name its header gives a field, where it gives one.
std::string fieldNameOf(const ParameterTable& t, std::size_t headerLine, std::size_t f) {
  const std::string name = trimmed(t.field(headerLine, f));
  return name.empty() ? std::string() : " (" + name + ")";
}

// Every line of the table holds as many fields as its header line: a field
// deleted or added in one line (or in the header) moves every value after it
// into the next element's column. Fields beyond the header's that hold nothing
// carry no value (a spreadsheet may write them); blank lines are no lines.
void checkFieldCounts(const ParameterTable& t, std::size_t headerLine) {
  const std::size_t width = t.lines[headerLine - 1].size();
  for (std::size_t n = 1; n <= t.lineCount(); ++n) {
    const auto& fields = t.lines[n - 1];
    if (n == headerLine || blankLine(fields)) continue;
    if (fields.size() < width)
      t.fail(static_cast<int>(n), "holds " + std::to_string(fields.size()) + " fields where its header (line " +
                                      std::to_string(headerLine) + ") names " + std::to_string(width) +
                                      " columns (from field " + std::to_string(fields.size() + 1) + fieldNameOf(t, headerLine, fields.size() + 1) +
                                      " on it has none): a value left out, or a column deleted, moves every value "
                                      "after it under the next column's name");
    for (std::size_t f = width + 1; f <= fields.size(); ++f)
      if (!trimmed(fields[f - 1]).empty())
        t.fail(static_cast<int>(n), ", field " + std::to_string(f) + ", holds \"" + trimmed(fields[f - 1]) +
                                        "\" beyond the " + std::to_string(width) + " columns its header (line " +
                                        std::to_string(headerLine) +
                                        ") names: a column missing from the header, or a value added to the line, "
                                        "moves the values under the wrong element");
  }
}

// The element of each value column of the header line `headerLine`, from
// field `first`: a symbol or a compound form of the element table
// (`elementNames`), spaces at its ends aside. A column with another name ("Sf",
// a typo of Sr) would give no element its values, and the element it meant
// none: its contents would read 0. A column without a name may stay empty.
void checkElementNames(const ParameterTable& t, std::size_t headerLine, std::size_t first,
                       const std::set<std::string>& elementNames, const std::filesystem::path& elementTable) {
  if (elementNames.empty()) return;
  const auto& header = t.lines[headerLine - 1];
  for (std::size_t f = first; f <= header.size(); ++f) {
    const std::string name = trimmed(header[f - 1]);
    if (name.empty()) {
      for (std::size_t n = headerLine + 1; n <= t.lineCount(); ++n)
        if (!trimmed(t.field(n, f)).empty())
          t.fail(static_cast<int>(headerLine),
                 ", field " + std::to_string(f) + ", names no element, while line " + std::to_string(n) +
                     " holds a value there (\"" + trimmed(t.field(n, f)) + "\"): name the element of the column");
      continue;
    }
    if (elementNames.count(name) == 0)
      t.fail(static_cast<int>(headerLine),
             ", field " + std::to_string(f) + ", reads \"" + header[f - 1] +
                 "\", which is no element symbol or compound of the element table " +
                 elementTable.string() + ": its values would stand for no element");
  }
}

// Value fields from `first` on: a number or nothing, named by the label of line `labelLine`.
void checkNumbers(const ParameterTable& t, std::size_t n, std::size_t first, std::size_t labelLine) {
  const auto& fields = t.lines[n - 1];
  for (std::size_t f = first; f <= fields.size(); ++f)
    if (!ParameterTable::numberOrEmpty(fields[f - 1]))
      t.fail(static_cast<int>(n), notANumber(f, t.field(labelLine, f), fields[f - 1]));
}

// The reference materials: line 1 the header with the element symbols from
// field 7; every further line one material, its name in field 5 when field 4
// marks it "Ref", from field 7 its reference values (a number or nothing).
//
// A material is a composition: its contents as oxides (the factors
// `oxideFactors` of the element table) add up to at most 105 % (analyses of
// glasses give 98 to 101 %), and no content lies below 10^-6 µg/g (1 pg/g,
// below what any ICP-MS measures: a value written with a wrong exponent).
void checkReferenceMaterialTable(const std::filesystem::path& file, const std::map<std::string, double>& oxideFactors,
                                 const std::set<std::string>& elementNames, const std::filesystem::path& elementTable) {
  const ParameterTable t = readParameterTable(file);
  if (t.lines[0].size() < 7)
    t.fail(1, "holds " + std::to_string(t.lines[0].size()) +
                  " fields: the header names the element of each value column from field 7 on");
  checkElementNames(t, 1, 7, elementNames, elementTable);
  checkFieldCounts(t, 1);
  bool material = false;
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    if (blankLine(t.lines[n - 1])) continue;
    material = true;
    if (sheet::textEqualsIgnoreCase(t.field(n, 4), "Ref") && trimmed(t.field(n, 5)).empty())
      t.fail(static_cast<int>(n), "marks a material \"Ref\" (field 4) without its name in field 5");
    checkNumbers(t, n, 7, 1);
    // A reference value is a content: above 0 and at most the whole (kMaxContent).
    const auto& fields = t.lines[n - 1];
    const std::string material = "the material " + trimmed(t.field(n, 5));
    double oxides = 0;  // µg/g
    for (std::size_t f = 7; f <= fields.size(); ++f) {
      const std::string v = trimmed(fields[f - 1]);
      double x = 0;
      if (v.empty() || !sheet::parseNumber(v, x)) continue;
      if (x > 0 && x < kContentFloor) {
        std::string where = "(" + material + "), field " + std::to_string(f);
        if (!trimmed(t.field(1, f)).empty()) where += " (" + trimmed(t.field(1, f)) + ")";
        t.fail(static_cast<int>(n), where + ", reads \"" + v +
                                        "\", below " + thresholds::thresholdText(thresholds::kContentFloor) +
                                        " (1 pg/g), which no reference material is characterised at: a value with a "
                                        "wrong exponent?");
      }
      const auto factor = oxideFactors.find(trimmed(t.field(1, f)));
      oxides += x * (factor == oxideFactors.end() ? 1.0 : factor->second);
      if (!(x > 0) || x > thresholds::kMaxContent.value) {
        std::string where = ", field " + std::to_string(f);
        if (!trimmed(t.field(1, f)).empty()) where += " (" + trimmed(t.field(1, f)) + ")";
        t.fail(static_cast<int>(n), where + ", reads \"" + v +
                                        "\", which is not a content (a reference value lies above 0 and at most at " +
                                        thresholds::thresholdText(thresholds::kMaxContent) +
                                        "; leave the field empty where there is no value)");
      }
    }
    constexpr double kMicrogramsPerGramInAWtPercent = 1e4;
    if (oxides > kMaxOxideTotal * kMicrogramsPerGramInAWtPercent) {
      char total[32];
      std::snprintf(total, sizeof total, "%.1f", oxides / kMicrogramsPerGramInAWtPercent);
      t.fail(static_cast<int>(n), "(" + material + ") adds up to " + std::string(total) +
                                      " % as oxides, more than a composition holds (at most " +
                                      thresholds::thresholdNumber(thresholds::kMaxOxideTotal) +
                                      " %): a value in the wrong unit or with a wrong exponent?");
    }
  }
  if (!material) t.fail(0, "holds no reference material, only its header line");
}

// The element properties: line 1 two labels and the element symbols from
// field 3; every further line one property, its key in field 2; the
// compound/element mass factors ("Oxide/Ele", ...) and the atomic numbers and
// weights are numbers; the keys the run looks up are there.
// Returns the "Oxide/Ele" factor of every element that has one, and the names
// a column of the other tables may carry: the symbols and the compound forms.
struct ElementTable {
  std::map<std::string, double> oxideFactors;
  std::set<std::string> names;
};
ElementTable checkElementPropertyTable(const std::filesystem::path& file, const std::vector<std::string>& requiredKeys) {
  const ParameterTable t = readParameterTable(file);
  ElementTable out;
  std::map<std::string, double>& oxideFactors = out.oxideFactors;
  if (t.lines[0].size() < 3 || trimmed(t.field(1, 3)).empty())
    t.fail(1, "does not name the elements: the header holds two labels and the element symbols from field 3 on");
  checkFieldCounts(t, 1);
  for (std::size_t f = 3; f <= t.lines[0].size(); ++f)
    if (const std::string symbol = trimmed(t.field(1, f)); !symbol.empty()) out.names.insert(symbol);
  std::vector<std::string> keys;
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    if (blankLine(t.lines[n - 1])) continue;
    const std::string key = trimmed(t.field(n, 2));
    if (key.empty()) t.fail(static_cast<int>(n), "has no property key in field 2");
    keys.push_back(key);
    if (key.ends_with("/Ele") || key == "AtomicNumber" || key == "AtomicWeight") checkNumbers(t, n, 3, 1);
    if (key == "Oxide/Ele")
      for (std::size_t f = 3; f <= t.lines[n - 1].size(); ++f) {
        double x = 0;
        if (sheet::parseNumber(trimmed(t.field(n, f)), x) && x > 0) oxideFactors[trimmed(t.field(1, f))] = x;
      }
    if (key.ends_with("Form"))
      for (std::size_t f = 3; f <= t.lines[n - 1].size(); ++f)
        if (const std::string form = trimmed(t.field(n, f)); !form.empty()) out.names.insert(form);
  }
  for (const std::string& k : requiredKeys) {
    bool found = false;
    for (const auto& have : keys) found = found || sheet::textEqualsIgnoreCase(have, k);
    if (!found) t.fail(0, "holds no line with the property key \"" + k + "\" in field 2, which this calculation looks up");
  }
  return out;
}

// The normalising sets: line `headerLine` (2) names the element of each value
// column from field 5; every further line one set, its name in field 1 and its
// values (a number or nothing) from field 5.
void checkNormalizingTable(const std::filesystem::path& file, int headerLine, const std::set<std::string>& elementNames,
                           const std::filesystem::path& elementTable) {
  const ParameterTable t = readParameterTable(file);
  const auto h = static_cast<std::size_t>(headerLine);
  if (t.lineCount() < h || trimmed(t.field(h, 5)).empty())
    t.fail(headerLine, "does not name the elements: line " + std::to_string(headerLine) +
                           " names the element of each value column from field 5 on");
  checkElementNames(t, h, 5, elementNames, elementTable);
  checkFieldCounts(t, h);
  for (std::size_t n = h + 1; n <= t.lineCount(); ++n) {
    if (blankLine(t.lines[n - 1])) continue;
    if (trimmed(t.field(n, 1)).empty()) t.fail(static_cast<int>(n), "has no name of the normalising set in field 1");
    checkNumbers(t, n, 5, 2);
  }
}

// The isotope reference table: line 1 the header; every further line one
// entry, its key in field 3 and its values (a number or nothing) from field 5,
// each a ratio (or its 1s) that agrees with the ratios it is related to
// (isotope_table_checks.h).
void checkIsotopeReferenceTable(const std::filesystem::path& file) {
  const ParameterTable t = readParameterTable(file);
  checkFieldCounts(t, 1);
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    if (blankLine(t.lines[n - 1])) continue;
    if (trimmed(t.field(n, 3)).empty()) t.fail(static_cast<int>(n), "has no key (the standard's name and _Ref or _1s) in field 3");
    checkNumbers(t, n, 5, 1);
  }
  checkIsotopeRatioValues(t);
}

// The property keys the run looks up by name: the compound factor and form of
// the sample's matrix (and of the inclusion matrix) as "Information" holds
// them, the oxides otherwise.
std::vector<std::string> requiredPropertyKeys(sheet::Workbook* book) {
  std::vector<std::string> keys = {"Oxide/Ele", "OxideForm"};
  if (book == nullptr || book->sheet("Information") == nullptr) return keys;
  for (const frame::CellId id : {frame::CellId::MatrixKey, frame::CellId::MatrixForm, frame::CellId::InclusionMatrixKey,
                                 frame::CellId::InclusionMatrixForm}) {
    const sheet::Value v = frame::readCell(*book, id);
    if (v.isText() && !v.text().empty()) {
      bool have = false;
      for (const auto& k : keys) have = have || k == v.text();
      if (!have) keys.emplace_back(v.text());
    }
  }
  return keys;
}

// The materials of the isotope reference table in "R.V." (rows 120 to 160:
// system, material, key "<material>_Ref") that are isotope reference materials
// of the run beyond the n materials already listed (rows 601 on: kind, use,
// name, alternative name), in table order: those the reference-material table
// does not name (`tabled`, letter case aside, for either technique: a
// laboratory's own primary, its "_Ref" line added to the isotope table);
// where `system` is given (an isotope-ratio run), every material of that
// system, also where the reference-material table keeps it to the other
// technique (NIST SRM 987 of a laser Sr run); and every material that
// `standard` says is one of the laboratory's isotope standards or the one
// chosen (given the system of its line and its name), also where the
// reference-material table keeps it as an element reference material (a
// glass). A material already listed as an isotope reference material is not
// listed again.
std::vector<std::string> isotopeTableMaterials(
    sheet::Sheet& rv, std::int32_t n, const std::vector<std::string>& tabled, const std::string& system,
    const std::function<bool(const std::string& lineSystem, const std::string& name)>& standard) {
  std::vector<std::string> out;
  const auto among = [](const std::vector<std::string>& names, const std::string& name) {
    for (const auto& t : names)
      if (sheet::textEqualsIgnoreCase(t, name)) return true;
    return false;
  };
  for (std::int32_t r = 120; r <= 160; ++r) {
    const std::string key = trimmed(variantText(rv.value(r, 3)));
    constexpr std::string_view suffix = "_Ref";
    if (key.size() <= suffix.size() ||
        !sheet::textEqualsIgnoreCase(key.substr(key.size() - suffix.size()), suffix))
      continue;
    const std::string name = key.substr(0, key.size() - suffix.size());
    const bool ofSystem = !system.empty() && cellIsText(rv.value(r, 1), system);
    if (among(out, name) || (!ofSystem && among(tabled, name) && !standard(variantText(rv.value(r, 1)), name))) continue;
    bool listed = false;
    for (std::int32_t i = 601; i <= 600 + n; ++i)
      listed = listed || (cellIsText(rv.value(i, 1), "Isotope") &&
                          (cellIsText(rv.value(i, 3), name) || cellIsText(rv.value(i, 4), name)));
    if (!listed) out.push_back(name);
  }
  return out;
}

// The names of a table's header line as the checks read them, spaces at their
// ends aside ("Sr " is Sr): the run looks its columns up by these names (on
// the table's header line).
void trimHeaderNames(sheet::Sheet& rv, const ParameterFileEntry& f) {
  const std::string& cell = f.targetCell;
  const std::size_t digits = cell.find_first_of("0123456789");
  if (digits == std::string::npos) return;
  const std::int32_t row = std::stoi(cell.substr(digits)) + f.headerLine - 1;
  const std::int32_t last = rv.usedRange().col2;
  for (std::int32_t c = 1; c <= last; ++c) {
    const Variant v = rv.value(row, c);
    if (!v.isText()) continue;
    const std::string name = trimmed(v.text());
    if (name.size() != v.text().size()) rv.setValue(row, c, Variant(name));
  }
}

// Every table is checked before any is placed: a missing, empty, cut or
// malformed one stops the run with its file and line named.
void checkTables(sheet::Workbook* book, const std::vector<ParameterFileEntry>& files,
                 const ReferenceMaterialsInputs& in) {
  const MainWindowOptions& options = in.options;
  try {
    const ElementTable elements = checkElementPropertyTable(in.programFolder.commonParameterFile(files[0].file), requiredPropertyKeys(book));
    const std::filesystem::path elementTable = in.programFolder.commonParameterFile("ElementsName.csv");
    checkNormalizingTable(in.programFolder.commonParameterFile(files[1].file), files[1].headerLine, elements.names,
                          elementTable);
    checkReferenceMaterialTable(in.programFolder.commonParameterFile(files[2].file), elements.oxideFactors,
                                elements.names, elementTable);
    if (files.size() == 4) checkIsotopeReferenceTable(in.programFolder.commonParameterFile(files[3].file));
    if (options.OxideCor && options.SolutionEle)
      (void)readParameterTable(in.programFolder.commonParameterFile("OxideInterferenceCorrection.csv"), false, 936);
  } catch (const ParameterFileError& e) {
    in.talk->stop(ParameterFileMessage(e), MsgStyle::OKWarning, in.messageTitle);
  }
}

// The materials of the chosen technique marked "Ref" (header first, in file
// order) to rows 600 on of "R.V.", the staging rows and columns dropped;
// returns every material of the table, of either technique (name and
// alternative name).
std::vector<std::string> stageTechniqueMaterials(sheet::Sheet& rv, const std::string& technique) {
  std::int32_t nonEmpty = 0;
  const std::int32_t lastUsed = std::max(rv.usedRange().row2, 702);
  for (std::int32_t r = 702; r <= std::min(lastUsed, 10000); ++r)
    if (!variantIsBlank(rv.value(r, 2))) ++nonEmpty;
  const std::int32_t L = nonEmpty + 703;
  const std::int32_t lastCol = rv.usedRange().col2;
  std::vector<std::int32_t> rows = {701};
  std::vector<std::string> tabled;
  for (std::int32_t r = 702; r <= L; ++r) {
    if (cellIsText(rv.value(r, 2), technique) && cellIsText(rv.value(r, 4), "Ref")) rows.push_back(r);
    for (std::int32_t c : {5, 6})
      if (!variantIsBlank(rv.value(r, c))) tabled.push_back(trimmed(variantText(rv.value(r, c))));
  }
  std::vector<std::vector<Variant>> copied;
  for (std::int32_t r : rows) {
    std::vector<Variant> line;
    for (std::int32_t c = 1; c <= lastCol; ++c) line.push_back(rv.value(r, c));
    copied.push_back(std::move(line));
  }
  for (std::size_t i = 0; i < copied.size() && 600 + static_cast<std::int32_t>(i) <= 700; ++i)
    for (std::int32_t c = 1; c <= lastCol; ++c) rv.setValue(600 + static_cast<std::int32_t>(i), c, copied[i][c - 1]);
  deleteRowsOf(rv, 700, L + 1000);
  deleteColumnsOf(rv, 1, 2);
  return tabled;
}

}  // namespace

std::vector<ParameterFileEntry> referenceTableFiles(const ReferenceMaterialsInputs& in) {
  const MainWindowOptions& options = in.options;
  namespace anchors = frame::table_anchors;
  std::vector<ParameterFileEntry> files = {
      {"ElementsName.csv", frame::anchorA1(anchors::kElementProperties)},
      {"NormalizedParameters.csv", frame::anchorA1(anchors::kNormalizing), 2},  // its header below a title line
      {options.MultiEleSolut ? "InternationalMaterials_SSV.csv" : "InternationalMaterials_RCV.csv",
       frame::anchorA1(anchors::kMaterials)},
  };
  // The fractionation-factor type sets no isotope table of its own: it loads none.
  const bool isotopeTable = !options.LaserEleContent && !options.SolutionEle && in.proDataType != ProDataType::CalFractFactor &&
                            !in.isotopeRatioFile.empty();
  if (isotopeTable) files.push_back({in.isotopeRatioFile + ".csv", frame::anchorA1(anchors::kIsotopeReference)});
  return files;
}

std::vector<RefMaterialEntry> loadReferenceMaterials(sheet::Workbook* book, const ReferenceMaterialsInputs& in,
                                                     const std::vector<ParameterFileEntry>& files) {
  const MainWindowOptions& options = in.options;
  setProgress("Loading the List of External Reference Materials!");
  checkTables(book, files, in);

  if (book == nullptr) throw ui::StatementFailure("no calculation workbook");
  sheet::Sheet* rvp = book->sheet("R.V.");
  if (rvp == nullptr) throw ui::StatementFailure("no sheet R.V.");
  sheet::Sheet& rv = *rvp;
  sheet::TextQuerySettings tables;  // tab and comma, double-quote qualifier, trailing minus numbers
  tables.tab = true;
  tables.comma = true;
  for (const ParameterFileEntry& f : files) {
    sheet::TextQueryImport(rv, f.targetCell, in.programFolder.commonParameterFile(f.file).string(), tables);
    trimHeaderNames(rv, f);
  }

  const std::vector<std::string> tabled = stageTechniqueMaterials(rv, options.SolutionEle ? "Solution" : "Laser");
  std::int32_t n = 0;
  for (std::int32_t r = 601; r <= 700; ++r)
    if (!variantIsBlank(rv.value(r, 2))) ++n;
  // The isotope reference table's own materials (see isotopeTableMaterials):
  // their analyses calibrate the ratios.
  if (files.size() == 4) {
    const std::string system =
        isIsoRatioTypeOf(in.proDataType, in.isotopeSystem) ? std::string(kindText(in.isotopeSystem)) : std::string();
    // The laboratory's isotope standards and the one chosen, in any spelling of
    // the material, with a line of the run's system (U-Pb lines for a U-Pb
    // run: NIST SRM 981's Pb line makes no U-Pb standard).
    std::vector<std::string> standards = in.isotopeStandards;
    standards.push_back(in.isotopeQC);
    const std::string runSystem =
        in.proDataType == ProDataType::LaserIsotopeAge ? std::string(frame::kUPbSystem) : system;
    // The aliases file read once for the table's lines; a damaged one stops the run as the tables do.
    std::vector<std::vector<std::string>> aliases;
    if (!runSystem.empty()) {
      try {
        aliases = MaterialMatcher::readAliases(in.programFolder);
      } catch (const ParameterFileError& e) {
        in.talk->stop(ParameterFileMessage(e), MsgStyle::OKWarning, in.messageTitle);
      }
    }
    const auto standard = [&](const std::string& lineSystem, const std::string& name) {
      if (runSystem.empty() || !sheet::textEqualsIgnoreCase(trimmed(lineSystem), runSystem)) return false;
      const MaterialMatcher matcher = MaterialMatcher::withAliases({{name}}, aliases);
      for (const std::string& s : standards)
        if (!materialKey(s).empty() && matcher.sameMaterial(s, name)) return true;
      return false;
    };
    for (const std::string& name : isotopeTableMaterials(rv, n, tabled, system, standard)) {
      if (n >= 100) break;
      ++n;
      rv.setValue(600 + n, 1, Variant("Isotope"));
      rv.setValue(600 + n, 2, Variant("Ref"));
      rv.setValue(600 + n, 3, Variant(name));
      rv.setValue(600 + n, 4, Variant(name));
    }
  }
  std::vector<RefMaterialEntry> materials;
  for (std::int32_t i = 1; i <= n; ++i)
    materials.push_back(
        {materialKindOf(rv.value(600 + i, 1)), variantText(rv.value(600 + i, 3)), variantText(rv.value(600 + i, 4))});

  // The oxide parameters belong to solution runs only: the box stays ticked
  // (disabled) after a switch to a laser type, and a laser run never reads them.
  if (options.OxideCor && options.SolutionEle) {
    sheet::TextQuerySettings oxide;
    oxide.tab = false;
    oxide.comma = true;
    oxide.codePage = 936;
    sheet::TextQueryImport(rv, frame::anchorA1(frame::table_anchors::kOxideInterference),
                           in.programFolder.commonParameterFile("OxideInterferenceCorrection.csv").string(), oxide);
  }
  return materials;
}

}  // namespace peltrix::import
