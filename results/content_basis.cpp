/*
 * Works out whether the calibrated element contents of "ElementSummary" lack a basis or carry a
 * caveat. ReadMatrixMajors reads the non-trace elements of each matrix from ElementsName.csv. The
 * formula builders turn them into nested IFs keyed on the normalisation code and the sample type,
 * and WriteContentBasis stores those formulas in the factor column of the basis and caveat rows.
 * The note functions read those two cells back as text, so their notes stay empty until one of the
 * writers has filled the cells.
 */
#include "results/content_basis.h"

#include <algorithm>
#include <string_view>

#include "common/parameter_files.h"
#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "results/sheet_access.h"
#include "sheet/workbook.h"

namespace peltrix::results {

namespace {

using enum frame::CellId;
namespace es_rows = frame::summary_rows;
namespace es_cols = frame::summary_columns;

// The rows of the element classes in ElementsName.csv: "Element class in <matrix>" in field 1, the matrix in field 2.
constexpr std::string_view kClassProperty = "Element class in";
// Any other non-empty class makes the element a major of that matrix; the comparison ignores case.
constexpr std::string_view kTraceClass = "Trace";
// The matrix of the element classes for a matrix name the table has no row of.
constexpr std::string_view kFallbackMatrix = "Silicate";

// Strips spaces, tabs and carriage returns at both ends, so the last field of a CRLF line compares
// equal to its plain text.
std::string trimmedField(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string listedNames(const std::vector<std::string>& names) {
  std::string out;
  // Joins with ", ": {"Si","Al"} gives "Si, Al", and an empty list gives an empty string.
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A text as a string of a formula.
std::string asFormulaText(const std::string& text) { return "\"" + text + "\""; }

// Why the internal-standard normalisation has no basis.
constexpr const char* kNoInternalStandard = "internal-standard normalisation without an internal-standard element";

}  // namespace

std::vector<MatrixMajors> ReadMatrixMajors(const ProgramFolder& folder) {
  std::vector<MatrixMajors> out;
  try {
    const ParameterTable t = readParameterTable(folder.commonParameterFile("ElementsName.csv"), false);
    if (t.lineCount() < 1) return out;
    // The first line holds the element symbols, and field f of a class row belongs to symbols[f -
    // 1], so fields 1 and 2 (the property and the matrix) name no element.
    const std::vector<std::string>& symbols = t.lines[0];
    for (std::size_t n = 2; n <= t.lineCount(); ++n) {
      if (trimmedField(t.field(n, 1)).rfind(kClassProperty, 0) != 0) continue;
      MatrixMajors m{trimmedField(t.field(n, 2)), {}};
      for (std::size_t f = 3; f <= symbols.size(); ++f) {
        const std::string cls = trimmedField(t.field(n, f));
        if (!cls.empty() && !sheet::textEqualsIgnoreCase(cls, kTraceClass)) m.elements.push_back(trimmedField(symbols[f - 1]));
      }
      out.push_back(std::move(m));
    }
  } catch (const ParameterFileError&) {
    // A table that can't be read gives no matrices at all rather than a partial list, and
    // perMatrix then yields only an empty text.
    out.clear();
  }
  return out;
}

namespace {

// The majors of the matrix that the run does not measure.
std::vector<std::string> unmeasuredMajors(const MatrixMajors& majors, const std::vector<std::string>& channelElements) {
  std::vector<std::string> missing;
  for (const std::string& e : majors.elements)
    if (std::find(channelElements.begin(), channelElements.end(), e) == channelElements.end()) missing.push_back(e);
  return missing;
}

// A text of each matrix for a run that measures `channelElements`, as an
// expression of the matrix in force: the fallback matrix's text unless the
// matrix has a text of its own.
using MatrixText = std::string (*)(const MatrixMajors&, const std::vector<std::string>&);
// The first matrix's test ends up outermost. For A ("a"), Silicate ("s") and B ("b"), the walk
// gives IF(type="B","b","s"), skips Silicate and then gives IF(type="A","a",IF(type="B","b","s")).
std::string perMatrix(const std::vector<MatrixMajors>& matrices, const std::vector<std::string>& channelElements,
                      MatrixText textOf) {
  std::string fallback;
  for (const MatrixMajors& m : matrices)
    if (sheet::textEqualsIgnoreCase(m.matrix, kFallbackMatrix)) fallback = textOf(m, channelElements);
  const std::string matrix = frame::ref(SampleType);
  std::string out = asFormulaText(fallback);
  for (auto m = matrices.rbegin(); m != matrices.rend(); ++m) {
    const std::string text = textOf(*m, channelElements);
    // A matrix whose text equals the fallback needs no branch of its own.
    if (text != fallback) out = "IF(" + matrix + "=" + asFormulaText(m->matrix) + "," + asFormulaText(text) + "," + out + ")";
  }
  return out;
}

}  // namespace

std::string UnmeasuredMajorsReason(const MatrixMajors& majors, const std::vector<std::string>& channelElements) {
  const std::vector<std::string> missing = unmeasuredMajors(majors, channelElements);
  // A reason exists only when the matrix has majors and the run measures none of them.
  // UnmeasuredMajorsCaveat covers the partial case, so at most one of the two texts is non-empty
  // for a matrix.
  if (missing.empty() || missing.size() < majors.elements.size()) return "";
  return "normalised to 100 %, they need the major elements of the sample (" + majors.matrix + ": " +
         listedNames(majors.elements) + "), and the run measures none of them";
}

std::string UnmeasuredMajorsCaveat(const MatrixMajors& majors, const std::vector<std::string>& channelElements) {
  const std::vector<std::string> missing = unmeasuredMajors(majors, channelElements);
  if (missing.empty() || missing.size() == majors.elements.size()) return "";
  const bool one = missing.size() == 1;
  return "normalised to 100 % without " + listedNames(missing) + ", which the run does not measure: the contents read " +
         "high by " + (one ? "that element's" : "those elements'") + " share of the sample";
}

std::string ContentBasisFormula(const std::vector<MatrixMajors>& matrices,
                                const std::vector<std::string>& channelElements) {
  const std::string code = frame::r1c1(NormalizationCode);
  // Under AYCF the reason depends on the sample's matrix, and SEC never lacks a basis. Any other
  // code lacks one only when no internal-standard element is set.
  return "=IF(" + code + "=\"AYCF\"," + perMatrix(matrices, channelElements, UnmeasuredMajorsReason) + ",IF(" + code +
         "=\"SEC\",\"\",IF(" + frame::ref(InternalStandard) + "=\"\"," + asFormulaText(kNoInternalStandard) +
         ",\"\")))";
}

std::string ContentCaveatFormula(const std::vector<MatrixMajors>& matrices,
                                 const std::vector<std::string>& channelElements) {
  // A caveat arises only under AYCF; every other code gives an empty text.
  return "=IF(" + frame::r1c1(NormalizationCode) + "=\"AYCF\"," +
         perMatrix(matrices, channelElements, UnmeasuredMajorsCaveat) + ",\"\")";
}

void WriteContentBasis(sheet::Workbook& book, const frame::RunGeometry& g, const std::vector<MatrixMajors>& matrices) {
  Sheet* es = book.sheet(frame::kElementSummarySheet);
  if (es == nullptr) return;
  std::vector<std::string> elements;
  // The run's elements are the symbols over the channel columns. They are matched against the
  // majors exactly, case included.
  for (std::int32_t c = es_cols::kFirstElement; c <= g.lastChannelCol(); ++c)
    elements.push_back(es->text(es_rows::kSymbolRow, c));
  es->setFormula(es_rows::kBasisRow, es_cols::kFactor, ContentBasisFormula(matrices, elements));
  es->setFormula(es_rows::kCaveatRow, es_cols::kFactor, ContentCaveatFormula(matrices, elements));
}

void WriteContentsWithoutElementReferenceMaterial(sheet::Workbook& book) {
  // Puts a fixed text in place of the basis formula, so ContentsWithoutBasis reports it whatever
  // the normalisation code.
  if (Sheet* es = book.sheet(frame::kElementSummarySheet))
    es->setValue(es_rows::kBasisRow, es_cols::kFactor, Variant(kNoElementReferenceMaterial));
}

std::string ContentsWithoutBasis(sheet::Workbook& book) {
  Sheet* es = book.sheet(frame::kElementSummarySheet);
  // An empty text means the contents have a basis; without the sheet there is nothing to report.
  return es == nullptr ? std::string() : es->text(es_rows::kBasisRow, es_cols::kFactor);
}

std::string ContentsWithoutBasisNote(sheet::Workbook& book) {
  const std::string why = ContentsWithoutBasis(book);
  if (why.empty()) return "";
  return "Element contents are not calibrated: " + why +
         ". Their columns are empty; the calibration window gives them an internal standard or a normalisation "
         "that fits.";
}

std::string ContentsCaveatNote(sheet::Workbook& book) {
  Sheet* es = book.sheet(frame::kElementSummarySheet);
  const std::string caveat = es == nullptr ? std::string() : es->text(es_rows::kCaveatRow, es_cols::kFactor);
  return caveat.empty() ? "" : "Element contents " + caveat + ".";
}

}  // namespace peltrix::results
