/*
 * Builds the internal-standard content column of the analysis rows on "Information". Each row gets
 * a lookup formula that takes the reference value of a known material or a default content. With
 * keepTyped, contents the analyst typed are left in place. Helpers count typed contents and list
 * analyses without a positive content. A count formula is written into its own cell. The matrix
 * form of the material is written as three cells and read back from the stored form name.
 */
#include "calibration/strategy_choices.h"

#include <stdexcept>
#include <vector>

#include "frame/formula_text.h"
#include "calibration/workbook_sheets.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

using frame::fx;
namespace ac = frame::analysis_columns;
using frame::num;
using frame::putFormula;
using frame::putValue;

// A zircon's Si and Zr (wt %), the internal-standard contents a zircon run takes unless given.
constexpr double kZirconSi = 15.3, kZirconZr = 48.97;

double DefaultInternalStandardContent(const std::string& label, const std::string& sampleType) {
  if (sampleType != "Zircon") return 0;
  if (label == "Si29") return kZirconSi;
  if (label == "Zr90" || label == "Zr91") return kZirconZr;
  return 0;
}

std::string InternalStandardContentFormula(int index, double d) {
  // The two zircon defaults are written as fixed decimal text; any other default is written as its
  // variant text.
  const std::string dt = d == kZirconSi ? "15.3" : d == kZirconZr ? "48.97" : variantText(Variant(d));
  // Index 1 gives column 5, the first isotope column of the reference table.
  const long long col = 4 + index;
  // The sample name of the analysis in the formula's row.
  const std::string match =
      "MATCH(" + frame::analysisOwnRowRef(ac::kSampleName) + "," + frame::materialNamesRef() + ",0)";

  const std::string values = frame::referenceRef(frame::reference_rows::kMaterials, static_cast<std::int32_t>(col));
  // If the sample name is not among the material names, the formula yields the default. A
  // reference value of 0 gives 0. Any other reference value is divided by 10000, so 153000 becomes
  // 15.3.
  return "=IF(ISERROR(" + match + ")=TRUE," + dt + ",IF(INDEX(" + values + "," + match + ")=0,0,INDEX(" + values +
         "," + match + ")/10000))";
}

void WriteInternalStandardContents(sheet::Workbook& book, int N, int index, const std::string& label,
                                   const std::string& sampleType, bool keepTyped) {
  // An index below 1 names no isotope column, so nothing is written.
  if (index < 1) throw std::out_of_range("no internal-standard element is chosen");
  sheet::Sheet& info = requiredSheet(book, "Information");
  const std::string formula = InternalStandardContentFormula(index, DefaultInternalStandardContent(label, sampleType));
  // Without keepTyped, every row from analysis 1 through N gets the same formula in one range,
  // replacing typed contents too.
  if (!keepTyped) {
    putFormula(info, frame::analysisRow(1), ac::kInternalStd, frame::analysisRow(N), ac::kInternalStd, formula);
    return;
  }
  // The rows between typed contents, written as one range (one pass over what depends on them).
  std::vector<sheet::CellRect> rows;
  for (int a = 1; a <= N; ++a) {
    const std::int32_t row = frame::analysisRow(a);
    const bool typed =
        !info.hasFormula(row, ac::kInternalStd) && !variantIsBlank(info.storedValue(row, ac::kInternalStd));
    if (typed) continue;
    // Consecutive untyped rows are merged into one rectangle. With N = 5 and only analysis 3
    // typed, the rectangles cover analyses 1–2 and 4–5. If every row is typed, nothing is written.
    if (!rows.empty() && rows.back().row2 == row - 1) rows.back().row2 = row;
    else rows.push_back({row, ac::kInternalStd, row, ac::kInternalStd});
  }
  if (!rows.empty()) sheet::Range(info, std::move(rows)).setFormula(formula);
}

int TypedInternalStandardContents(sheet::Workbook& book, int N) {
  sheet::Sheet& info = requiredSheet(book, "Information");
  int typed = 0;
  // A typed content is a constant: its stored value is what it holds, and counting them
  // need not calculate what the choice of the element has just changed.
  for (int a = 1; a <= N; ++a)
    if (!info.hasFormula(frame::analysisRow(a), ac::kInternalStd) &&
        !variantIsBlank(info.storedValue(frame::analysisRow(a), ac::kInternalStd)))
      ++typed;
  return typed;
}

std::vector<int> AnalysesWithoutInternalStandardContent(sheet::Workbook& book, int N) {
  sheet::Sheet& info = requiredSheet(book, "Information");
  std::vector<int> out;
  for (int a = 1; a <= N; ++a) {
    const sheet::Value v = info.value(frame::analysisRow(a), ac::kInternalStd);
    // The calculated value is read here, not the stored one. Text, errors, zero, negatives and NaN
    // all fail the test and list the analysis.
    if (!v.isNumber() || !(v.number() > 0)) out.push_back(a);
  }
  return out;
}

std::string InternalStandardCountFormula(int N) {
  const frame::ColPart contents = frame::atCol(ac::kInternalStd);
  // N minus the blank cells of the column. With N = 8 and two empty contents the cell shows 6.
  return fx("={}-COUNTIF({},\"\")", N,
            frame::r1c1(frame::atRow(frame::analysisRow(1)), contents, frame::atRow(frame::analysisRow(N)), contents));
}

void WriteInternalStandardCount(sheet::Workbook& book, int N) {
  const frame::FrameCell& c = frame::frameCell(frame::CellId::InternalStdCount);
  requiredSheet(book, c.sheet).setFormula(c.row, c.col, InternalStandardCountFormula(N));
}

std::optional<double> InternalStandardCount(sheet::Workbook& book) {
  const Variant v = frame::readCell(book, frame::CellId::InternalStdCount);
  // An empty cell, text or an error all read as no count.
  if (!v.isNumber()) return std::nullopt;
  return v.number();
}

SampleMatrixCells SampleMatrixCellsOf(SampleMatrix m) {
  switch (m) {
    // Silicate shares the oxide form key and form name. Only the name in C10 tells the two apart.
    case SampleMatrix::Silicate: return {"Silicate", "Oxide/Ele", "OxideForm"};
    case SampleMatrix::Metal: return {"Metal", "Metal/Ele", "MetalForm"};
    case SampleMatrix::Oxide: return {"Oxide", "Oxide/Ele", "OxideForm"};
    case SampleMatrix::Sulfide: return {"Sulfide", "Sulfide/Ele", "SulfideForm"};
    case SampleMatrix::Fluoride: return {"Fluoride", "Fluoride/Ele", "FluorideForm"};
    case SampleMatrix::Carbonate: return {"Carbonate", "Carbonate/Ele", "CarbonateForm"};
  }
  // Reached only for a value outside the listed enumerators.
  throw std::invalid_argument("unknown sample matrix");
}

void SetSampleMatrix(sheet::Workbook& book, SampleMatrix m) {
  const SampleMatrixCells c = SampleMatrixCellsOf(m);
  frame::writeCell(book, frame::CellId::SampleType, Variant(c.name));
  frame::writeCell(book, frame::CellId::MatrixKey, Variant(c.formKey));
  frame::writeCell(book, frame::CellId::MatrixForm, Variant(c.formName));
}

// Because a silicate is stored with the oxide form, "OxideForm" maps back to Oxide. Silicate is
// never returned.
std::optional<SampleMatrix> SampleMatrixOfForm(const std::string& form) {
  if (form == "MetalForm") return SampleMatrix::Metal;
  if (form == "OxideForm") return SampleMatrix::Oxide;
  if (form == "SulfideForm") return SampleMatrix::Sulfide;
  if (form == "FluorideForm") return SampleMatrix::Fluoride;
  if (form == "CarbonateForm") return SampleMatrix::Carbonate;
  return std::nullopt;
}

}  // namespace peltrix::calibration
