#include "import/standards.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/services.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/sheet_cells.h"
#include "import/analysis_list.h"
#include "import/material_names.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/program.h"

namespace peltrix::import {

using frame::CellId;
using frame::writeCell;

namespace {

sheet::Sheet& sheetNamed(sheet::Workbook& book, std::string_view name) {
  sheet::Sheet* s = book.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("no sheet " + std::string(name));
  return *s;
}

bool matchesName(const Variant& v, std::string_view name, const MaterialMatcher& materials) {
  if (v.isError()) return false;
  if (name.empty()) return variantIsBlank(v);
  if (variantIsBlank(v)) return false;
  return materials.sameMaterial(variantText(v), name);
}

std::string numberText(double d) { return sheet::formatGeneralNumber(d); }

// A value that came from a file or a list: a number text becomes a number,
// anything else stays text (never a formula).
Variant typedValue(const std::string& text) {
  double d = 0;
  if (!text.empty() && sheet::parseNumber(text, d)) return d;
  return Variant(text);
}

// A row or count of a standards table as a cell: a number, or empty while it has none.
Variant numberCell(const std::optional<int>& n) { return n ? Variant(static_cast<double>(*n)) : Variant(); }

struct Cell {
  std::int32_t row, col;
};

// The range search of the spreadsheet over a rectangle: the next cell after
// `after` (row by row or column by column, wrapping) whose content satisfies
// `test`; nothing when no cell does.
template <typename Test>
std::optional<Cell> findNext(const sheet::CellRect& area, Cell after, bool byRows, Test test) {
  const std::int64_t rows = area.row2 - area.row1 + 1, cols = area.col2 - area.col1 + 1;
  const std::int64_t total = rows * cols;
  if (total <= 0) return std::nullopt;
  auto linear = [&](Cell c) -> std::int64_t {
    std::int64_t r = std::clamp<std::int64_t>(c.row - area.row1, 0, rows - 1);
    std::int64_t k = std::clamp<std::int64_t>(c.col - area.col1, 0, cols - 1);
    return byRows ? r * cols + k : k * rows + r;
  };
  auto cellAt = [&](std::int64_t i) -> Cell {
    if (byRows) return {static_cast<std::int32_t>(area.row1 + i / cols), static_cast<std::int32_t>(area.col1 + i % cols)};
    return {static_cast<std::int32_t>(area.row1 + i % rows), static_cast<std::int32_t>(area.col1 + i / rows)};
  };
  const std::int64_t start = linear(after);
  for (std::int64_t step = 1; step <= total; ++step) {
    Cell c = cellAt((start + step) % total);
    if (test(c)) return c;
  }
  return std::nullopt;
}

// How many cells of an area name each material, counted in one pass over the
// area: `of(name)` is what countNamed over the same cells gives, for every name
// of the table at the cost of one lookup (the list has hundreds of rows, the
// table a hundred materials and more).
class NamedCounts {
 public:
  NamedCounts(sheet::Sheet& s, const sheet::CellRect& area, const MaterialMatcher& materials) {
    for (std::int32_t r = area.row1; r <= area.row2; ++r)
      for (std::int32_t c = area.col1; c <= area.col2; ++c) {
        const Variant v = s.value(r, c);
        if (v.isError()) continue;
        if (variantIsBlank(v)) {
          ++blanks_;
          continue;
        }
        for (const std::string& key : materials.keysNamed(variantText(v))) ++byKey_[key];
      }
  }
  int of(std::string_view name) const {
    if (name.empty()) return blanks_;
    const auto it = byKey_.find(materialKey(name));
    return it == byKey_.end() ? 0 : it->second;
  }

 private:
  int blanks_ = 0;
  std::unordered_map<std::string, int> byKey_;
};

}  // namespace

int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name,
               const MaterialMatcher& materials) {
  int n = 0;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c)
      if (matchesName(s.value(r, c), name, materials)) ++n;
  return n;
}

void unifyMaterialNames(sheet::Sheet& calc, int N, const MaterialMatcher& materials, const std::string& dataFile,
                        const std::string& messageTitle, Talk& talk) {
  std::vector<std::pair<std::string, std::string>> unmatched;
  for (std::int32_t r = 4; r <= N + 3; ++r)
    for (std::int32_t c = 2; c <= 3; ++c) {
      const Variant v = calc.value(r, c);
      if (!v.isText()) continue;
      const std::string text(v.text());
      if (const std::string m = materials.materialOf(text); !m.empty()) {
        if (m != text) calc.setValue(r, c, Variant(m));
      } else if (materials.looksLikeMaterial(text)) {
        unmatched.emplace_back(text, "analysis " + std::to_string(r - 3));
      }
    }
  const std::string source = "the data file " + dataFile;
  if (const std::string notice = unmatchedMaterialNotice(unmatched, source); !notice.empty())
    talk.notice(notice, MsgStyle::OKWarning, messageTitle);
}

namespace {

// A solution run's QC analyses: the names of "Calculation" (columns B and C)
// that begin with "QC" and are short (at most four characters, or a data file
// "<name>.D" of at most six in the column of the one before) become the tag
// "ElementQC", the other name of the row gets "(QC)".
void tagSolutionQC(sheet::Sheet& calc) {
  Cell active{1, 1};
  std::int32_t p = 0;
  sheet::CellRect used = calc.usedRange();
  sheet::CellRect area{1, 1, std::max(used.row2, 1), std::max(used.col2, 1)};
  for (int round = 0; round < 50; ++round) {
    auto found = findNext(area, active, /*byRows=*/false, [&](Cell c) {
      std::string content = calc.formula(c.row, c.col, sheet::Notation::A1);
      std::string upper = content;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return upper.find("QC") != std::string::npos;
    });
    if (!found) break;
    active = *found;
    const std::string x = calc.text(found->row, found->col);
    const std::int32_t c = found->col;
    const bool qc = x.size() >= 2 && x.compare(0, 2, "QC") == 0;
    const bool shortName = x.size() <= 4;
    const bool dataFile = x.size() <= 6 && x.size() >= 2 && x.compare(x.size() - 2, 2, ".D") == 0 &&
                          (c == p || p == 0);
    if (!qc || !(shortName || dataFile)) break;
    calc.setValue(found->row, c, Variant("ElementQC"));
    if (c == 3) calc.setValue(found->row, 2, Variant(calc.text(found->row, 2) + "(QC)"));
    if (c == 2) calc.setValue(found->row, 3, Variant(calc.text(found->row, 3) + "(QC)"));
    p = c;
  }
}

}  // namespace

QCResult markQCSamples(sheet::Workbook& book, const QCInputs& in, const MaterialMatcher& materials) {
  const int N = in.analyses;
  QCResult out;
  out.qcElement = in.qcElement;
  out.qcIsotope = in.qcIsotope;
  out.qcIsotopeCount = in.qcIsotopeCount;
  if (in.solution) {
    out.qcElement = "ElementQC";
    sheet::Sheet& calc = sheetNamed(book, "Calculation");
    unifyMaterialNames(calc, N, materials, in.dataFile, in.messageTitle, *in.talk);
    tagSolutionQC(calc);
    out.qcElementCount = N >= 1 ? countNamed(calc, 4, 2, N + 3, 3, out.qcElement, materials) : 0;
    sheet::Sheet& info = sheetNamed(book, "Information");
    for (std::int32_t r = 4; r <= N + 3; ++r)
      for (std::int32_t c = 1; c <= 4; ++c) info.setValue(r + 97, c, calc.value(r, c));
  } else {
    sheet::Sheet& info = sheetNamed(book, "Information");
    // The chosen QC standards as the reference-material table writes them,
    // whatever their spelling (the list's names are written so): in the run
    // state and in the cells of "Information" that the formulas compare with.
    for (auto [name, renamed, cell] : {std::tuple{&out.qcElement, &out.qcElementRenamed, CellId::QCElementName},
                                       std::tuple{&out.qcIsotope, &out.qcIsotopeRenamed, CellId::QCIsotopeName}})
      if (const std::string m = materials.materialOf(*name); !m.empty() && m != *name) {
        *name = m;
        *renamed = true;
        writeCell(info, cell, Variant(m));
      }
    out.qcElementCount = N >= 1 ? countNamed(info, 101, 2, 100 + N, 2, out.qcElement, materials) : 0;
    out.qcIsotopeCount = N >= 1 ? countNamed(info, 101, 2, 100 + N, 2, out.qcIsotope, materials) : 0;
  }
  out.qcAnalyses = out.qcIsotopeCount + out.qcElementCount;
  sheet::Sheet& info = sheetNamed(book, "Information");
  writeCell(info, CellId::QCElementCount, out.qcElementCount);
  writeCell(info, CellId::QCAnalysisNum, out.qcAnalyses);
  return out;
}

int elementMaterialsInList(const std::vector<RefMaterialEntry>& table, const std::vector<std::string>& samples,
                           const MaterialMatcher& matcher) {
  int materials = 0;
  for (std::size_t i = 1; i < table.size(); ++i) {
    const std::string& name = table[i].name;
    if (table[i].kind != MaterialKind::Element || name.empty() || name == table[i - 1].name) continue;
    for (const std::string& sample : samples)
      if (!sample.empty() && matcher.sameMaterial(sample, name)) {
        ++materials;
        break;
      }
  }
  return materials;
}

std::string tooManyElementMaterialsMessage(int materials) {
  return "The analysis list holds analyses of " + std::to_string(materials) +
         " element reference materials, more than a run takes: at most " + std::to_string(kMaxElementMaterials) +
         ". Please split the batch! The calculation stops.";
}

namespace {

// The bookkeeping of one pass: the inputs, the sheets it writes, the result
// it fills.
struct StandardsPass {
  const StandardsInputs& in;
  const MaterialMatcher& materials;
  sheet::Sheet& rv;
  sheet::Sheet& info;
  StandardsResult& out;
  bool solutionBlank = false;  // a solution run's blank heads the element materials
  // The area of the analysis list that names the materials: rows 100..N+300, columns B..C.
  sheet::CellRect S;
  std::vector<int> present;  // the analyses of each material of the table, 0 for a material not in the list
  // Element ordinals of the element materials and isotope ordinals, to number
  // their rows in "R.V." once the kinds are sorted.
  std::vector<std::pair<int, int>> elementEntries;  // (k, ordinal among real element materials)
  int realElements = 0;
  std::vector<int> isotopeEntries;

  const std::string& materialName(std::size_t i) const { return in.materials[i].name; }
  int materialCount() const { return static_cast<int>(in.materials.size()) - 1; }
};

// The counts at the start: a laser run's blank is element material 1 with its one analysis.
void resetCounts(const StandardsInputs& in, StandardsResult& out) {
  out.stdAnalysisNum = 0;
  if (!in.solution) {
    out.eleStdNum = 1;
    out.isoStdNum = 0;
    out.isoStdAnalysisNum = 0;
    out.isoStdAnalysesCounted = false;  // counted only once an isotope standard is found
    out.eleStdAnalysisNum = 1;
    out.blankNum = 1;
  } else {
    out.eleStdNum = 0;
    out.isoStdNum = 0;
    out.isoStdAnalysisNum = 0;
    out.isoStdAnalysesCounted = true;
    out.eleStdAnalysisNum = 0;
  }
}

// The standards tables, sized for the materials present (a laser run's blank
// is element material 1 with its one entry; so is a solution run's, once
// the run has an element reference material: the pseudo-material "Blank"
// heads the standards of the solution "Report" with its "Ref" row).
void sizeTables(StandardsResult& out, bool blank, std::size_t elements, std::size_t mostElement, std::size_t isotopes,
                std::size_t mostIsotope) {
  out.eleStdTable.resize(std::max<std::size_t>(elements, 1), std::max<std::size_t>(mostElement, 1));
  out.isoStdTable.resize(std::max<std::size_t>(isotopes, 1), std::max<std::size_t>(mostIsotope, 1));
  if (blank) {
    out.eleStdTable(1, 1).name = "Blank";
    out.eleStdTable(1, 1).count = 1;
  }
}

// The materials present and their analyses, counted first: the standards
// tables are sized from them, so every analysis counted is also stored.
void countPresentMaterials(StandardsPass& pass) {
  const StandardsInputs& in = pass.in;
  pass.present.assign(static_cast<std::size_t>(std::max(0, pass.materialCount())) + 1, 0);
  std::size_t elements = in.solution ? 0 : 1, isotopes = 0;  // a laser run's blank is element material 1
  std::size_t mostElement = 1, mostIsotope = 1;              // at least the blank's one entry
  const NamedCounts counts(pass.info, pass.S, pass.materials);
  for (int i = 1; i <= pass.materialCount(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::string name = pass.materialName(k);
    const int c = counts.of(name);
    if (c == 0 || name == pass.materialName(k - 1)) continue;
    pass.present[k] = c;
    const MaterialKind kind = in.materials[k].kind;
    if (kind == MaterialKind::Element) {
      ++elements;
      mostElement = std::max(mostElement, static_cast<std::size_t>(c));
    } else if (kind == MaterialKind::Isotope) {
      ++isotopes;
      mostIsotope = std::max(mostIsotope, static_cast<std::size_t>(c));
    }
  }
  if (in.solution && elements > 0) {
    pass.solutionBlank = true;
    ++elements;
    pass.out.eleStdNum = 1;
    pass.out.eleStdAnalysisNum = 1;
  }
  sizeTables(pass.out, !in.solution || pass.solutionBlank, elements, mostElement, isotopes, mostIsotope);
}

// The standard kind of analysis n, where n is an analysis the run's tables can hold.
void markStandardKind(StandardsResult& out, int n, peltrix::StandardKind kind) {
  if (n >= 0 && n <= kMaxAnalyses) out.standardKinds.emplace_back(n, kind);
}

// The analyses of material i in the analysis list, into its table; false where
// one of its analyses cannot be located again (the rest of it is left out).
bool collectMaterial(StandardsPass& pass, int i, int r) {
  const StandardsInputs& in = pass.in;
  StandardsResult& out = pass.out;
  sheet::Sheet& info = pass.info;
  const auto idx = static_cast<std::size_t>(i);
  const std::string name = pass.materialName(idx);
  const MaterialKind kind = in.materials[idx].kind;
  const int c = pass.present[idx];
  auto matches = [&](Cell cell) { return matchesName(info.value(cell.row, cell.col), name, pass.materials); };
  // The next analysis of the material after `row`, as the list's search finds it twice over.
  auto locate = [&](std::int32_t& row) -> std::optional<Cell> {
    auto first = findNext(pass.S, Cell{row, 2}, true, matches);
    if (!first) return std::nullopt;
    auto second = findNext(pass.S, Cell{row, first->col}, true, matches);
    if (!second) return std::nullopt;
    row = second->row;
    return *second;
  };
  if (kind == MaterialKind::Element) {
    ++out.eleStdNum;
    const auto k = static_cast<std::size_t>(out.eleStdNum);
    out.eleStdAnalysisNum += c;
    pass.elementEntries.emplace_back(static_cast<int>(k), ++pass.realElements);
    std::int32_t row = 100;
    for (int j = 1; j <= c; ++j) {
      const std::optional<Cell> found = locate(row);
      if (!found) return false;
      const std::int32_t n = row - 100;
      EleStdEntry& e = out.eleStdTable(k, static_cast<std::size_t>(j));
      e.name = name;
      e.analysis = n;
      e.label = variantText(info.value(found->row, found->col - 1));
      e.calcRow = in.correctedOffset + 2 + n;
      e.count = c;
      markStandardKind(out, n, StandardKind::Element);
      if (!in.solution) info.setValue(row, frame::analysis_columns::kMarker, kindCell(StandardKind::Element));
    }
  } else if (kind == MaterialKind::Isotope) {
    out.isoStdNum += 1;
    const auto s = static_cast<std::size_t>(out.isoStdNum);
    out.isoStdAnalysisNum += c;
    out.isoStdAnalysesCounted = true;
    pass.isotopeEntries.push_back(static_cast<int>(s));
    std::int32_t row = 100;
    for (int j = 1; j <= c; ++j) {
      const std::optional<Cell> found = locate(row);
      if (!found) return false;
      const std::int32_t n = row - 100;
      IsoStdEntry& e = out.isoStdTable(s, static_cast<std::size_t>(j));
      e.name = name;
      e.analysis = n;
      e.label = info.value(found->row, found->col - 1);
      e.calcRow = in.correctedOffset + 2 + n;
      e.count = c;
      e.used = true;
      e.firstBlockRow = n + 3;
      // An analysis of a material that is an element reference material of
      // the run too (a glass the isotope table gives) keeps its mark "EleSTD":
      // its element calibration, its matrix and its exclusion from the
      // common-Pb correction go by it.
      const bool element = std::any_of(out.standardKinds.begin(), out.standardKinds.end(), [&](const auto& k) {
        return k.first == n && k.second == StandardKind::Element;
      });
      if (element) continue;
      markStandardKind(out, n, StandardKind::Isotope);
      info.setValue(row, frame::analysis_columns::kMarker, kindCell(StandardKind::Isotope));
    }
  }
  pass.rv.setValue(600 + i, 2, r);
  return true;
}

// Field 6: the material's row in "R.V." after the sort by kind, whatever the
// order of the reference-material table (element materials first, in the
// order found; then the isotope materials).
void numberReferenceValueRows(StandardsPass& pass) {
  StandardsResult& out = pass.out;
  for (const auto& [k, ordinal] : pass.elementEntries)
    for (std::size_t j = 1; j <= out.eleStdTable.analyses(); ++j)
      if (!out.eleStdTable(static_cast<std::size_t>(k), j).name.empty())
        out.eleStdTable(static_cast<std::size_t>(k), j).refValueRow = 1 + ordinal;
  for (std::size_t t = 0; t < pass.isotopeEntries.size(); ++t) {
    const auto s = static_cast<std::size_t>(pass.isotopeEntries[t]);
    for (std::size_t j = 1; j <= out.isoStdTable.analyses(); ++j)
      if (!out.isoStdTable(s, j).name.empty())
        out.isoStdTable(s, j).refValueRow = 1 + pass.realElements + static_cast<int>(t) + 1;
  }
}

// The element and isotope lists of "Information" and the isotope-standard rows 900 to 908.
void writeStandardLists(sheet::Sheet& info, const StandardsResult& out) {
  {
    int o = 0;
    for (int k = 1; k <= out.eleStdNum; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      info.setValue(27, 3 + k, typedValue(out.eleStdTable(kk, 1).name));
      const int count = out.eleStdTable(kk, 1).count;
      for (int j = 1; j <= count; ++j) {
        const EleStdEntry& e = out.eleStdTable(kk, static_cast<std::size_t>(j));
        info.setValue(28, 3 + o + j, typedValue(e.label));
        info.setValue(29, 3 + o + j, typedValue(e.name));
        info.setValue(30, 3 + o + j, typedValue(e.calcRow ? numberText(*e.calcRow) : std::string()));
      }
      o += count;
    }
  }
  int o = 0;
  for (int s = 1; s <= out.isoStdNum; ++s) {
    const auto ss = static_cast<std::size_t>(s);
    info.setValue(31, 4 + s, Variant(out.isoStdTable(ss, 1).name));
    const int count = out.isoStdTable(ss, 1).count.value_or(0);
    for (int j = 1; j <= count; ++j) {
      const int col = 4 + o + j;
      const IsoStdEntry& e = out.isoStdTable(ss, static_cast<std::size_t>(j));
      info.setValue(32, col, e.label);
      info.setValue(33, col, numberCell(e.calcRow));
      info.setValue(34, col, Variant(e.name));
      info.setValue(900, col, Variant(e.name));
      info.setValue(901, col, Variant(e.name));
      info.setValue(902, col, numberCell(e.analysis));
      info.setValue(903, col, e.label);
      info.setValue(904, col, numberCell(e.calcRow));
      info.setValue(905, col, numberCell(e.count));
      // An entry that was never filled has no use flag either.
      info.setValue(907, col, e.analysis ? Variant(e.used ? 1.0 : 0.0) : Variant());
      info.setValue(908, col, numberCell(e.firstBlockRow));
    }
    o += count;
  }
}

// The counts of "Information".
void writeStandardCounts(sheet::Sheet& info, const StandardsInputs& in, const StandardsResult& out) {
  const bool solution = in.solution;
  // A solution run counts no blank, and leaves both cells empty while it has no element material.
  writeCell(info, CellId::BlankNum, solution ? Variant() : Variant(out.blankNum.value_or(0)));
  writeCell(info, CellId::StdNum, out.stdNum);
  writeCell(info, CellId::EleStdNum, solution && out.eleStdNum == 0 ? Variant() : Variant(out.eleStdNum));
  writeCell(info, CellId::EleStdAnalysisNum, out.eleStdAnalysisNum);
  writeCell(info, CellId::CaliStdAnalysisNum, out.eleStdAnalysisNum);
  writeCell(info, CellId::BlankMarker, Variant("BLANK"));
  writeCell(info, CellId::StdAnalysisNum, out.stdAnalysisNum);
  writeCell(info, CellId::ActiveSampleName, textCell(in.firstAnalysisName));
  // A solution run without an isotope material leaves its count of materials empty.
  if (out.isoStdAnalysesCounted &&
      (isIsoRatioTypeOf(in.proDataType, in.isotopeSystem) || in.proDataType == ProDataType::LaserIsotopeAge)) {
    writeCell(info, CellId::IsoStdNum, solution && out.isoStdNum == 0 ? Variant() : Variant(out.isoStdNum));
    writeCell(info, CellId::IsoStdAnalysisNum, out.isoStdAnalysisNum);
  }
}

// "R.V.": drop the rows of absent materials, then sort the rest by kind.
void sortReferenceValueRows(sheet::Sheet& rv) {
  const sheet::CellRect used = rv.usedRange();
  const std::int32_t lastCol = std::max(used.col2, 4);
  for (std::int32_t row = 601; row <= 700; ++row)
    if (variantIsBlank(rv.value(row, 2))) rv.cells(row, 1, row, lastCol).clearContents();
  std::vector<std::vector<Variant>> rows;
  for (std::int32_t row = 601; row <= 750; ++row) {
    std::vector<Variant> line;
    for (std::int32_t c = 1; c <= lastCol; ++c) line.push_back(rv.value(row, c));
    rows.push_back(std::move(line));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const std::vector<Variant>& a, const std::vector<Variant>& b) {
    const bool ea = a[0].isEmpty(), eb = b[0].isEmpty();
    if (ea || eb) return !ea && eb;  // blank keys sort last
    if (a[0].isError() || b[0].isError()) return false;
    return sheet::compareValues(a[0], b[0]) < 0;
  });
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::int32_t c = 1; c <= lastCol; ++c) rv.setValue(601 + static_cast<std::int32_t>(i), c, rows[i][c - 1]);
}

// The reference values and matrix factors of "R.V." rows 1 to 85 for the
// materials present, frozen to values; the staging rows dropped.
void writeReferenceValueTables(sheet::Sheet& rv, int channels, int eleStdNum) {
  const auto isotopeCols = channels + 4;
  const std::int32_t eleRows = eleStdNum + 1;
  namespace rv_rows = frame::reference_rows;
  namespace rv_cols = frame::reference_columns;
  const std::int32_t first = rv_rows::kMaterials.first, channelRow = rv_rows::kChannelRow;
  // The value under the formula's channel (row 1) of the row `offset` rows
  // away, in the table whose header row names the channels to column lastCol.
  const auto valueUnderChannel = [](std::int32_t offset, std::int32_t headerRow, std::int32_t lastCol) {
    const frame::RowPart row = frame::rowOffset(offset);
    return frame::fx("INDEX({},MATCH({},{},0))",
                     frame::r1c1(row, frame::atCol(rv_cols::kFirstValue), row, frame::atCol(lastCol)),
                     frame::rowR1C1(rv_rows::kChannelRow),
                     frame::areaR1C1(headerRow, rv_cols::kFirstValue, headerRow, lastCol));
  };
  if (isotopeCols >= 5)
    rv.cells(channelRow, rv_cols::kFirstValue, channelRow, isotopeCols)
        .setFormula("=" + frame::calculationRef(frame::calculation_rows::kSymbolRow));
  // A material's row mirrors its staged row (601 on), and its value under the
  // channel of row 1 comes from there. With no element material (a solution
  // run without one) rows 2 onward stay empty.
  const std::int32_t staged = rv_rows::kStandardHeaderRow + 1 - first;
  const std::string stagedCell = frame::r1c1(frame::rowOffset(staged), frame::kOwnCol);
  if (eleRows >= 2)
    rv.cells(first, 1, eleRows, rv_cols::kFormKey)
        .setFormula("=IF(" + stagedCell + "=\"\",\"\"," + stagedCell + ")");
  const std::string stagedValue = valueUnderChannel(staged, rv_rows::kStandardHeaderRow, rv_cols::kLastStaged);
  if (eleRows >= 2 && isotopeCols >= 5)
    rv.cells(first, rv_cols::kFirstValue, eleRows, isotopeCols)
        .setFormula("=IF(" + stagedValue + "=\"\",\"\"," + stagedValue + ")");
  // A form's factor under the channel of row 1, from the element property table (rows 501 on).
  const frame::ReferenceTable forms = rv_rows::kFilledForms;
  const std::int32_t property = rv_rows::kElementPropertyRow + 1 - forms.first;
  const std::string propertyCell = frame::r1c1(frame::rowOffset(property), frame::kOwnCol);
  rv.cells(forms.first, 1, forms.last, rv_cols::kFormKey)
      .setFormula("=IF(" + propertyCell + "=\"\",\"\"," + propertyCell + ")");
  if (isotopeCols >= 5)
    rv.cells(forms.first, rv_cols::kFirstValue, forms.last, isotopeCols)
        .setFormula("=IF(" + frame::colR1C1(rv_cols::kFormKey) + "=\"\",\"\",IF(" +
                    frame::rowR1C1(rv_rows::kElementPropertyRow) + "=\"\",\"\"," +
                    valueUnderChannel(property, rv_rows::kElementPropertyRow, rv_cols::kLastProperty) + "))");
  // Freeze rows 1 to 200 to values, then drop the staging rows.
  {
    const sheet::CellRect used = rv.usedRange();
    const std::int32_t lastCol = std::max(used.col2, 1);
    for (std::int32_t row = 1; row <= rv_rows::kLastFrozenRow; ++row)
      for (std::int32_t c = 1; c <= lastCol; ++c)
        if (rv.hasFormula(row, c)) rv.setValue(row, c, rv.value(row, c));
  }
  const std::int32_t lastCol = std::max(rv.usedRange().col2, 1);
  rv.cells(rv_rows::kStagingRows.first, 1, rv_rows::kStagingRows.last, lastCol).clearContents();
}

}  // namespace

StandardsResult collectStandardInformation(sheet::Workbook* book, const StandardsInputs& in,
                                           const MaterialMatcher& materials) {
  setProgress("Collecting Standard Information!");
  StandardsResult out;
  resetCounts(in, out);
  sizeTables(out, !in.solution, 1, 1, 1, 1);
  sheet::Sheet* rv = book ? book->sheet("R.V.") : nullptr;
  sheet::Sheet* info = book ? book->sheet("Information") : nullptr;
  if (rv == nullptr || info == nullptr) return out;

  const int refMaterials = static_cast<int>(in.materials.size()) - 1;
  if (refMaterials >= 1) rv->cells(601, 2, 600 + refMaterials, 2).clearContents();
  StandardsPass pass{in, materials, *rv, *info, out};
  pass.S = sheet::CellRect{100, 2, in.analyses + 300, 3};
  countPresentMaterials(pass);

  int r = 1;
  for (int i = 1; i <= refMaterials; ++i) {
    if (pass.present[static_cast<std::size_t>(i)] == 0) continue;
    ++r;
    collectMaterial(pass, i, r);
  }
  numberReferenceValueRows(pass);

  out.complete = true;
  out.stdNum = out.isoStdNum + out.eleStdNum;
  out.stdAnalysisNum = out.isoStdAnalysisNum + out.eleStdAnalysisNum;
  out.caliStdAnalysisNum = out.eleStdAnalysisNum;

  writeStandardLists(*info, out);
  writeStandardCounts(*info, in, out);
  sortReferenceValueRows(*rv);
  writeReferenceValueTables(*rv, in.channels, out.eleStdNum);
  return out;
}

}  // namespace peltrix::import
