#include "results/isotope_ratios.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/sheet_access.h"
#include "results/uncalibrated_contents.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;

// The headings of the ratio columns above the value and the uncertainty
// blocks; a block not laid out (its row 0) has none.
std::string NotCalibratedWordsFormula(const std::string& titleCell) {
  return fx("IF(OR({}=\"{}\",{}=\"{}\"),\"{}\",\"\")", titleCell, kRawRatioTitle, titleCell,
            kNotCalibratedRatioTitle, kNotCalibratedWords);
}

bool RatiosNotCalibrated(sheet::Workbook& book, const frame::RunGeometry& g) {
  Sheet* calc = book.sheet("Calculation");
  if (calc == nullptr || g.E <= 0 || g.calcDriftRow < 2) return false;
  for (long long k = 1; k <= g.E; ++k)
    if (calc->text(i32(g.calcDriftRow - 1), i32(g.n + 4 + k)) != kNotCalibratedRatioTitle) return false;
  return true;
}

void WriteRatioHeaders(Sheet& es, const frame::RunGeometry& g) {
  if (g.summaryValueRow > 3) {
    putFormula(es, g.summaryValueRow - 3, g.n + 5, g.summaryValueRow - 3, g.D + 4,
               "=" + frame::rowR1C1(frame::summary_rows::kSymbolRow));
    // "Ratio", or the title the calibration gave the column (row D - 1 of
    // "Calculation": "Raw ratio", "Ratio vs NIST 612", "Ratio not calibrated
    // (as measured)").
    if (g.calcDriftRow > 1) {
      const std::string title = frame::calculationRef(g.calcDriftRow - 1);
      putFormula(es, g.summaryValueRow - 2, g.n + 5, g.summaryValueRow - 2, g.D + 4,
                 fx("=IF({}=\"\",\"Ratio\",{})", title, title));
    }
  }
  if (g.summaryUncertRow > 3) {
    putFormula(es, g.summaryUncertRow - 3, g.n + 5, g.summaryUncertRow - 3, g.D + 4,
               "=" + frame::rowR1C1(frame::summary_rows::kSymbolRow));
    // The sigma of a ratio not calibrated says so, as its heading in the value block does.
    const std::string words =
        g.summaryValueRow > 3 ? "&" + NotCalibratedWordsFormula(frame::rowR1C1(g.summaryValueRow - 2)) : "";
    putFormula(es, g.summaryUncertRow - 2, g.n + 5, g.summaryUncertRow - 2, g.D + 4,
               "=" + ref(SigmaLevel) + "&\"sigma\"" + words);
  }
}

void CalculateIsotopicRatios(sheet::Workbook& book, const IsotopeRatiosInputs& in) {
  setProgress("Calculate " + in.systemName + " Isotopic Ratios!");
  // Contents without an element reference material: empty columns and one note.
  LeaveUncalibratedContentsEmpty(book, in.uncalibrated);
  Sheet* esp = book.sheet("ElementSummary");
  if (esp == nullptr) return;
  Sheet& es = *esp;

  const frame::RunGeometry& g = in.geometry;
  if (g.N <= 0 || g.E <= 0) return;

  WriteRatioHeaders(es, g);
  // A ratio that is not a positive number stays empty, and so does its
  // uncertainty; a block not laid out (its row 0) has none.
  const std::int32_t first = frame::summary_rows::kFirstAnalysisRow;
  const std::string ratio = frame::calculationRef(frame::rowOffset(g.calcFirstRow - first), frame::kOwnCol);
  putFormula(es, first, g.n + 5, g.N + 10, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",IF({}>0,{},\"\"))", ratio, ratio, ratio));
  if (g.summaryValueRow < 1) return;
  const std::string positive = frame::rowOffsetR1C1(first - g.summaryValueRow);
  putFormula(es, g.summaryValueRow, g.n + 5, g.summaryValueRow + g.N - 1, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",{})", positive, positive));
  if (g.summaryUncertRow < 1) return;
  // The ratio of the value block, and its uncertainty E columns right of the ratio in "Calculation".
  const std::string value = frame::rowOffsetR1C1(g.summaryValueRow - g.summaryUncertRow);
  const std::string sigma =
      frame::calculationRef(frame::rowOffset(g.calcFirstRow - g.summaryUncertRow), frame::colOffset(g.E));
  putFormula(es, g.summaryUncertRow, g.n + 5, g.summaryUncertRow + g.N - 1, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",IF(ISNUMBER({})=FALSE,\"\",{}))", value, sigma, sigma));
}

namespace {

// The displayed width of a cell's text, for fitting a column.
std::size_t textWidth(Sheet& s, std::int32_t r, std::int32_t c) {
  const std::string t = s.text(r, c);
  std::size_t chars = 0;
  for (unsigned char ch : t)
    if ((ch & 0xC0) != 0x80) ++chars;  // count UTF-8 characters, not bytes
  return chars;
}

}  // namespace

void FormatIsotopeRatioColumns(Sheet& sheet, const RatioFormatInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long I = in.isobars;
  const std::int32_t first = 3, last = g.BO - 2;
  sheet::SheetDecor& decor = sheet.decor();

  const auto fmt = [&](long long c1, long long c2, const char* code) {
    if (last < first || c2 < c1) return;
    decor.setNumberFormat(sheet::CellRect{first, static_cast<std::int32_t>(c1), last, static_cast<std::int32_t>(c2)},
                          code);
  };
  const peltrix::ProDataType type = in.calculationType;
  if (type == ProDataType::LiIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.000_)");
    fmt(2 * g.E + 7, 2 * g.E + 7, "0.00_)");
    fmt(2 * g.E + 9, 2 * g.E + 12, "0.00000_)");
    fmt(2 * g.E + 13, 2 * g.E + 14, "0.0_)");
  } else if (type == ProDataType::SrIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.00000_)");
    fmt(2 * g.E + 7, 2 * g.E + 18, "0.00_)");
  } else if (type == ProDataType::NdIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.000000_)");
    fmt(2 * g.E + 7, 2 * g.E + 7, "0.0_)");
  } else if (type == ProDataType::HfIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.000000_)");
    fmt(2 * g.E + 7, 2 * g.E + 7, "0.0_)");
    fmt(2 * g.E + 13, 2 * g.E + 16, "0.0_)");
    fmt(2 * g.E + 17, 2 * g.E + 18, "0_)");
    fmt(2 * g.E + 19, 2 * g.E + 19, "0.00_)");
  } else if (type == ProDataType::OsIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.0000_)");
    fmt(2 * g.E + 7, 2 * g.E + 7, "0.0_)");
  } else if (type == ProDataType::PbIsoRatio) {
    fmt(5, 2 * g.E + 6, "0.000_)");
  }
  fmt(2 * g.E + 8, 2 * g.E + 7 + I, "0_)");

  // Font of every cell in use, then the column widths fitted to the shown texts.
  const sheet::CellRect used = sheet.usedRange();
  if (used.rows() <= 0) return;
  decor.applyFormat(used, [](sheet::CellFormat& f) {
    f.font.size = 9;
    f.font.name = "Times New Roman";
  });
  for (std::int32_t c = used.col1; c <= used.col2; ++c) {
    std::size_t w = 0;
    for (std::int32_t r = used.row1; r <= used.row2; ++r) w = std::max(w, textWidth(sheet, r, c));
    if (w > 0) decor.columnWidths[c] = static_cast<double>(w) + 1.0;
  }
}

}  // namespace peltrix::results
