#include "import/standards.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "import/material_names.h"
#include "sheet/workbook.h"
#include "ui/program.h"

namespace peltrix::import {

using frame::CellId;
using frame::writeCell;

namespace {

sheet::Sheet& sheetNamed(std::string_view name) {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  sheet::Sheet* s = rs.ExcelBook->sheet(name);
  if (s == nullptr) throw ui::StatementFailure("no sheet " + std::string(name));
  return *s;
}

MaterialMatcher runMatcher() {
  const RunState& rs = run();
  std::vector<std::vector<std::string>> names;
  for (int k = 1; k <= rs.RefMaterialNum; ++k)
    names.push_back({variantText(rs.RefMaterialTable(k).name), variantText(rs.RefMaterialTable(k).alternativeName)});
  return MaterialMatcher::withAliases(std::move(names));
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

}  // namespace

int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name,
               const MaterialMatcher& materials) {
  int n = 0;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c)
      if (matchesName(s.value(r, c), name, materials)) ++n;
  return n;
}

int countNamed(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view name) {
  return countNamed(s, r1, c1, r2, c2, name, runMatcher());
}

void unifyMaterialNames(sheet::Sheet& calc, int N, const MaterialMatcher& materials) {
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
  RunState& rs = run();
  const std::string source = "the data file " + variantText(rs.SelectedFileName);
  if (const std::string notice = unmatchedMaterialNotice(unmatched, source); !notice.empty())
    showMessage(notice, MsgStyle::OKWarning, rs.MsgTitle);
}

void MarkQCSamples() {
  RunState& rs = run();
  const auto N = rs.AnalysisNum;
  const MaterialMatcher materials = runMatcher();
  if (rs.DataKind == DataKind::Solution) {
    rs.QCElement.name = Variant("ElementQC");
    sheet::Sheet& calc = sheetNamed("Calculation");
    unifyMaterialNames(calc, N, materials);
    ignoreFailure([&] {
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
    });
    rs.QCElement.count = N >= 1 ? countNamed(calc, 4, 2, N + 3, 3, variantText(rs.QCElement.name), materials) : 0;
    sheet::Sheet& info = sheetNamed("Information");
    for (std::int32_t r = 4; r <= N + 3; ++r)
      for (std::int32_t c = 1; c <= 4; ++c) info.setValue(r + 97, c, calc.value(r, c));
  } else {
    sheet::Sheet& info = sheetNamed("Information");
    // The chosen QC standards as the reference-material table writes them,
    // whatever their spelling (the list's names are written so): in the run
    // state and in the cells of "Information" that the formulas compare with.
    for (auto [qc, cell] :
         {std::pair{&rs.QCElement, CellId::QCElementName}, std::pair{&rs.QCIsotope, CellId::QCIsotopeName}})
      if (const std::string m = materials.materialOf(variantText(qc->name)); !m.empty() && m != variantText(qc->name)) {
        qc->name = Variant(m);
        writeCell(info, cell, qc->name);
      }
    rs.QCElement.count = N >= 1 ? countNamed(info, 101, 2, 100 + N, 2, variantText(rs.QCElement.name), materials) : 0;
    rs.QCIsotope.count = N >= 1 ? countNamed(info, 101, 2, 100 + N, 2, variantText(rs.QCIsotope.name), materials) : 0;
  }
  rs.QCAnalysisNum = rs.QCIsotope.count + rs.QCElement.count;
  sheet::Sheet& info = sheetNamed("Information");
  writeCell(info, CellId::QCElementCount, rs.QCElement.count);
  writeCell(info, CellId::QCAnalysisNum, rs.QCAnalysisNum);
}

int ElementMaterialsInList() {
  RunState& rs = run();
  const auto N = static_cast<std::size_t>(std::max(0, rs.AnalysisNum));
  const MaterialMatcher matcher = runMatcher();
  int materials = 0;
  for (int i = 1; i <= rs.RefMaterialNum; ++i) {
    const std::string name = variantText(rs.RefMaterialTable(i).name);
    if (!variantEquals(rs.RefMaterialTable(i).kind, Variant("Element")) || name.empty() ||
        name == variantText(rs.RefMaterialTable(i - 1).name))
      continue;
    for (std::size_t a = 1; a <= N; ++a)
      if (matchesName(rs.AnalysisTable(a).sample, name, matcher)) {
        ++materials;
        break;
      }
  }
  return materials;
}

void CheckStandardLimits() {
  RunState& rs = run();
  const int materials = ElementMaterialsInList();
  if (materials <= kMaxElementMaterials) return;
  showMessage("The analysis list holds analyses of " + std::to_string(materials) +
                  " element reference materials, more than a run takes: at most " +
                  std::to_string(kMaxElementMaterials) + ". Please split the batch! The calculation stops.",
              MsgStyle::OKWarning, rs.MsgTitle);
  ui::endProgram(1);
}

void CollectStandardInformation() {
  RunState& rs = run();
  const bool solution = rs.DataKind == DataKind::Solution;
  const auto N = rs.AnalysisNum;
  const int correctedOffset = rs.CalcCorrectedOffset;

  setProgress("Collecting Standard Information!");
  rs.StdAnalysisNum = 0;
  if (!solution) {
    rs.EleStdNum = 1;
    rs.IsoStdNum = 0;
    rs.IsoStdAnalysisNum = 0;
    rs.IsoStdAnalysesCounted = false;  // counted only once an isotope standard is found
    rs.EleStdAnalysisNum = 1;
    rs.BlankNum = 1;
  } else {
    rs.EleStdNum = 0;
    rs.IsoStdNum = 0;
    rs.IsoStdAnalysisNum = 0;
    rs.IsoStdAnalysesCounted = true;
    rs.EleStdAnalysisNum = 0;
  }
  // The standards tables, sized for the materials present (a laser run's blank
  // is element material 1 with its one entry; so is a solution run's, once
  // the run has an element reference material: the pseudo-material "Blank"
  // heads the standards of the solution "Report" with its "Ref" row).
  bool solutionBlank = false;
  const auto sizeTables = [&](std::size_t elements, std::size_t mostElement, std::size_t isotopes,
                              std::size_t mostIsotope) {
    rs.EleStdTable.resize(std::max<std::size_t>(elements, 1), std::max<std::size_t>(mostElement, 1));
    rs.IsoStdTable.resize(std::max<std::size_t>(isotopes, 1), std::max<std::size_t>(mostIsotope, 1));
    if (!solution || solutionBlank) {
      rs.EleStdTable(1, 1).name = "Blank";
      rs.EleStdTable(1, 1).count = 1;
    }
  };
  sizeTables(1, 1, 1, 1);
  sheet::Sheet* rvp = nullptr;
  sheet::Sheet* infop = nullptr;
  eachIgnoringFailure({
      [&] { rvp = &sheetNamed("R.V."); },
      [&] { infop = &sheetNamed("Information"); },
  });
  if (rvp == nullptr || infop == nullptr) return;
  sheet::Sheet& rv = *rvp;
  sheet::Sheet& info = *infop;

  if (rs.RefMaterialNum >= 1) rv.cells(601, 2, 600 + rs.RefMaterialNum, 2).clearContents();

  const sheet::CellRect S{100, 2, N + 300, 3};  // rows 100..N+300, columns B..C
  const MaterialMatcher materials = runMatcher();

  // The materials present and their analyses, counted first: the standards
  // tables are sized from them, so every analysis counted is also stored.
  std::vector<int> present(static_cast<std::size_t>(std::max(0, static_cast<int>(rs.RefMaterialNum))) + 1, 0);
  {
    std::size_t elements = solution ? 0 : 1, isotopes = 0;  // a laser run's blank is element material 1
    std::size_t mostElement = 1, mostIsotope = 1;  // at least the blank's one entry
    for (int i = 1; i <= rs.RefMaterialNum; ++i) {
      ignoreFailure([&] {
        const std::string name = variantText(rs.RefMaterialTable(i).name);
        const int c = countNamed(info, S.row1, S.col1, S.row2, S.col2, name, materials);
        if (c == 0 || name == variantText(rs.RefMaterialTable(i - 1).name)) return;
        present[static_cast<std::size_t>(i)] = c;
        const Variant kind = rs.RefMaterialTable(i).kind;
        if (variantEquals(kind, Variant("Element"))) {
          ++elements;
          mostElement = std::max(mostElement, static_cast<std::size_t>(c));
        } else if (variantEquals(kind, Variant("Isotope"))) {
          ++isotopes;
          mostIsotope = std::max(mostIsotope, static_cast<std::size_t>(c));
        }
      });
    }
    if (solution && elements > 0) {
      solutionBlank = true;
      ++elements;
      rs.EleStdNum = 1;
      rs.EleStdAnalysisNum = 1;
    }
    sizeTables(elements, mostElement, isotopes, mostIsotope);
  }

  int r = 1;
  // Element ordinals of the element materials and isotope ordinals, to number
  // their rows in "R.V." once the kinds are sorted.
  std::vector<std::pair<int, int>> elementEntries;  // (k, ordinal among real element materials)
  int realElements = 0;
  std::vector<int> isotopeEntries;
  for (int i = 1; i <= rs.RefMaterialNum; ++i) {
    ignoreFailure([&] {
      const std::string name = variantText(rs.RefMaterialTable(i).name);
      const Variant kind = rs.RefMaterialTable(i).kind;
      const int c = present[static_cast<std::size_t>(i)];
      if (c == 0) return;
      ++r;
      auto matches = [&](Cell cell) { return matchesName(info.value(cell.row, cell.col), name, materials); };
      auto locate = [&](std::int32_t& row) -> Cell {
        auto first = findNext(S, Cell{row, 2}, true, matches);
        if (!first) throw ui::StatementFailure("not found");
        auto second = findNext(S, Cell{row, first->col}, true, matches);
        if (!second) throw ui::StatementFailure("not found");
        row = second->row;
        return *second;
      };
      if (variantEquals(kind, Variant("Element"))) {
        ++rs.EleStdNum;
        const auto k = static_cast<std::size_t>(rs.EleStdNum);
        rs.EleStdAnalysisNum += c;
        elementEntries.emplace_back(static_cast<int>(k), ++realElements);
        std::int32_t row = 100;
        for (int j = 1; j <= c; ++j) {
          Cell found = locate(row);
          const std::int32_t n = row - 100;
          eachIgnoringFailure({
              [&] {
                rs.EleStdTable(k, j).name = name;
                rs.EleStdTable(k, j).analysis = n;
                rs.EleStdTable(k, j).label = variantText(info.value(found.row, found.col - 1));
                rs.EleStdTable(k, j).calcRow = correctedOffset + 2 + n;
                rs.EleStdTable(k, j).count = c;
              },
              [&] { rs.AnalysisTable(n).standardKind = Variant("EleSTD"); },
          });
          if (!solution) info.setValue(row, frame::analysis_columns::kMarker, Variant("EleSTD"));
        }
      } else if (variantEquals(kind, Variant("Isotope"))) {
        rs.IsoStdNum += 1;
        const auto s = static_cast<std::size_t>(rs.IsoStdNum);
        rs.IsoStdAnalysisNum += c;
        rs.IsoStdAnalysesCounted = true;
        isotopeEntries.push_back(static_cast<int>(s));
        std::int32_t row = 100;
        for (int j = 1; j <= c; ++j) {
          Cell found = locate(row);
          const std::int32_t n = row - 100;
          eachIgnoringFailure({
              [&] {
                rs.IsoStdTable(s, j).name = Variant(name);
                rs.IsoStdTable(s, j).analysis = n;
                rs.IsoStdTable(s, j).label = info.value(found.row, found.col - 1);
                rs.IsoStdTable(s, j).calcRow = correctedOffset + 2 + n;
                rs.IsoStdTable(s, j).count = c;
                rs.IsoStdTable(s, j).used = true;
                rs.IsoStdTable(s, j).firstBlockRow = n + 3;
              },
              [&] { rs.AnalysisTable(n).standardKind = Variant("IsoSTD"); },
          });
          info.setValue(row, frame::analysis_columns::kMarker, Variant("IsoSTD"));
        }
      }
      rv.setValue(600 + i, 2, r);
    });
  }

  // Field 6: the material's row in "R.V." after the sort by kind, whatever the
  // order of the reference-material table (element materials first, in the
  // order found; then the isotope materials).
  for (const auto& [k, ordinal] : elementEntries)
    for (std::size_t j = 1; j <= rs.EleStdTable.analyses(); ++j)
      if (!rs.EleStdTable(k, j).name.empty()) rs.EleStdTable(k, j).refValueRow = 1 + ordinal;
  for (std::size_t t = 0; t < isotopeEntries.size(); ++t) {
    const int s = isotopeEntries[t];
    for (std::size_t j = 1; j <= rs.IsoStdTable.analyses(); ++j)
      if (!variantIsBlank(rs.IsoStdTable(s, j).name))
        rs.IsoStdTable(s, j).refValueRow = 1 + realElements + static_cast<int>(t) + 1;
  }

  rs.StdNum = rs.IsoStdNum + rs.EleStdNum;
  rs.StdAnalysisNum = rs.IsoStdAnalysisNum + rs.EleStdAnalysisNum;
  rs.CaliStdAnalysisNum = rs.EleStdAnalysisNum;

  // Element list of "Information".
  {
    int o = 0;
    const int eleNum = rs.EleStdNum;
    for (int k = 1; k <= eleNum; ++k) {
      info.setValue(27, 3 + k, typedValue(rs.EleStdTable(k, 1).name));
      const int count = rs.EleStdTable(k, 1).count;
      for (int j = 1; j <= count; ++j) {
        info.setValue(28, 3 + o + j, typedValue(rs.EleStdTable(k, j).label));
        info.setValue(29, 3 + o + j, typedValue(rs.EleStdTable(k, j).name));
        const std::optional<int> calcRow = rs.EleStdTable(k, j).calcRow;
        info.setValue(30, 3 + o + j, typedValue(calcRow ? numberText(*calcRow) : std::string()));
      }
      o += count;
    }
  }
  // Isotope list of "Information" and the isotope-standard rows 900 to 908.
  {
    int o = 0;
    const int isoNum = rs.IsoStdNum;
    for (int s = 1; s <= isoNum; ++s) {
      info.setValue(31, 4 + s, rs.IsoStdTable(s, 1).name);
      const int count = rs.IsoStdTable(s, 1).count.value_or(0);
      for (int j = 1; j <= count; ++j) {
        const int col = 4 + o + j;
        const IsoStdEntry& e = rs.IsoStdTable(s, j);
        info.setValue(32, col, e.label);
        info.setValue(33, col, numberCell(e.calcRow));
        info.setValue(34, col, e.name);
        info.setValue(900, col, e.name);
        info.setValue(901, col, e.name);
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

  // A solution run counts no blank, and leaves both cells empty while it has no element material.
  writeCell(info, CellId::BlankNum, solution ? Variant() : Variant(rs.BlankNum));
  writeCell(info, CellId::StdNum, rs.StdNum);
  writeCell(info, CellId::EleStdNum, solution && rs.EleStdNum == 0 ? Variant() : Variant(rs.EleStdNum));
  writeCell(info, CellId::EleStdAnalysisNum, rs.EleStdAnalysisNum);
  writeCell(info, CellId::CaliStdAnalysisNum, rs.EleStdAnalysisNum);
  writeCell(info, CellId::BlankMarker, Variant("BLANK"));
  writeCell(info, CellId::StdAnalysisNum, rs.StdAnalysisNum);
  writeCell(info, CellId::ActiveSampleName, rs.AnalysisTable(1).name);
  const std::string system = std::string(kindText(rs.IsotopeSystem));
  // A solution run without an isotope material leaves its count of materials empty.
  if (rs.IsoStdAnalysesCounted &&
      (rs.ProDataType == system + "IsoRatio" || rs.ProDataType == "LaserIsotopeAge")) {
    writeCell(info, CellId::IsoStdNum, solution && rs.IsoStdNum == 0 ? Variant() : Variant(rs.IsoStdNum));
    writeCell(info, CellId::IsoStdAnalysisNum, rs.IsoStdAnalysisNum);
  }

  // "R.V.": drop the rows of absent materials, then sort the rest by kind.
  {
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
      for (std::int32_t c = 1; c <= lastCol; ++c)
        rv.setValue(601 + static_cast<std::int32_t>(i), c, rows[i][c - 1]);
  }

  const auto isotopeCols = rs.IsotopeNum + 4;
  const std::int32_t eleRows = rs.EleStdNum + 1;
  if (isotopeCols >= 5) rv.cells(1, 5, 1, isotopeCols).setFormula("=Calculation!R1C");
  // With no element material (a solution run without one) rows 2 onward stay empty.
  if (eleRows >= 2) rv.cells(2, 1, eleRows, 4).setFormula("=IF(R[599]C=\"\",\"\",R[599]C)");
  if (eleRows >= 2 && isotopeCols >= 5)
    rv.cells(2, 5, eleRows, isotopeCols)
        .setFormula(
            "=IF(INDEX(R[599]C5:R[599]C200,MATCH(R1C,R600C5:R600C200,0))=\"\",\"\",INDEX(R[599]C5:R[599]C200,MATCH(R1C,R600C5:R600C200,0)))");
  rv.cells(52, 1, 85, 4).setFormula("=IF(R[449]C=\"\",\"\",R[449]C)");
  if (isotopeCols >= 5)
    rv.cells(52, 5, 85, isotopeCols)
        .setFormula(
            "=IF(RC4=\"\",\"\",IF(R500C=\"\",\"\",INDEX(R[449]C5:R[449]C154,MATCH(R1C,R500C5:R500C154,0))))");
  // Freeze rows 1 to 200 to values, then drop the staging rows.
  eachIgnoringFailure({
      [&] {
        const sheet::CellRect used = rv.usedRange();
        const std::int32_t lastCol = std::max(used.col2, 1);
        for (std::int32_t row = 1; row <= 200; ++row)
          for (std::int32_t c = 1; c <= lastCol; ++c)
            if (rv.hasFormula(row, c)) rv.setValue(row, c, rv.value(row, c));
      },
      [&] {
        const std::int32_t lastCol = std::max(rv.usedRange().col2, 1);
        rv.cells(400, 1, 800, lastCol).clearContents();
      },
  });
}

}  // namespace peltrix::import
