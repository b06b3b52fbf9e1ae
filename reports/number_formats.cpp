#include "reports/number_formats.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "common/services.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "reports/detail.h"
#include "reports/report_facts.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

using detail::sheetOf;
namespace rep_rows = frame::report_rows;

namespace {

// The number a cell's value stands for, when it stands for one.
bool numberOf(const sheet::Value& v, double& out) {
  if (v.isNumber()) {
    out = v.number();
    return true;
  }
  if (v.isText()) return sheet::parseNumber(v.text(), out);
  return false;
}

void setFormat(sheet::Sheet& s, std::int32_t row, std::int32_t col, std::string_view code) {
  s.decor().formatAt(row, col).numberFormat = std::string(code);
}

void progressLine(std::int32_t done, std::int32_t last) {
  const long long pct = last > 0 ? static_cast<long long>(100.0 * done / last) : 100;
  setProgress("Formating Data in REPORT (" + std::to_string(pct) + "% was FINISHED)");
}

// Times New Roman 9 on every cell the sheet uses.
void reportFont(sheet::Sheet& s) {
  const sheet::CellRect used = s.usedRange();
  if (used.rows() == 0) return;
  s.decor().applyFormat(used, [](sheet::CellFormat& f) {
    f.font.name = "Times New Roman";
    f.font.size = 9;
  });
}

}  // namespace

namespace {

// The classes of the magnitude rule, largest first: the least size of each
// and the decimals it prints (none for the smallest: two significant digits).
struct MagnitudeClass {
  double least;
  int decimals;
  std::string_view format;
};
constexpr MagnitudeClass kClasses[] = {{100, 0, kFormat0},     {10, 1, kFormat1},     {0.1, 2, kFormat2},
                                       {0.01, 3, kFormat3},    {0.001, 4, kFormat4},  {0.0001, 5, kFormat5},
                                       {0, -1, kFormatTiny}};

}  // namespace

std::string_view MagnitudeFormat(double v) {
  const double a = std::fabs(v);
  if (a == 0 || !std::isfinite(a)) return kFormat0;
  std::size_t k = 0;
  while (a < kClasses[k].least) ++k;
  // A value that its class rounds up to the least size of the class above
  // prints as that size does (0.00099996 as 0.001, "0.0010", not "0.00100"):
  // one number, one way. The smallest class rounds to two significant digits.
  const int decimals = kClasses[k].decimals >= 0 ? kClasses[k].decimals
                                                 : 1 - static_cast<int>(std::floor(std::log10(a)));
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(a * scale) / scale;
  if (k > 0 && rounded >= kClasses[k - 1].least) --k;
  return kClasses[k].format;
}

void SetNumberFormatByMagnitude(sheet::Sheet& s, std::int32_t row, std::int32_t col) {
  double v = 0;
  if (!numberOf(s.value(row, col), v)) return;
  setFormat(s, row, col, MagnitudeFormat(v));
}

void SetNumberFormatByMagnitude(sheet::Sheet& s, std::string_view address) {
  const sheet::CellRect cell = s.range(address).areas().front();
  SetNumberFormatByMagnitude(s, cell.row1, cell.col1);
}

void FormatLaserReportSheet(sheet::Sheet& report, peltrix::ProDataType proDataType, std::int32_t N, std::int32_t n,
                            std::int32_t blocks, std::int32_t referenceRows) {
  const std::int32_t firstRow =
      proDataType == ProDataType::HfIsoRatio ? rep_rows::kRatioFirstRow : rep_rows::kSummaryFirstAnalysisRow;
  const std::int32_t lastRow = blocks * (N + 4) + referenceRows;
  // The headings over the numbers: right-aligned as the numbers are.
  if (proDataType != ProDataType::HfIsoRatio)
    for (std::int32_t b = 0; b < blocks; ++b)
      for (std::int32_t r = b * (N + 4) + 2; r <= b * (N + 4) + 4; ++r)
        for (std::int32_t k = 5; k <= n + 17; ++k)
          if (!report.text(rep_rows::kNoteRow, k).empty() && !report.text(r, k).empty())
            report.decor().formatAt(r, k).horizontal = sheet::HAlign::Right;
  for (std::int32_t r = firstRow; r <= lastRow; ++r) {
    if (variantIsBlank(report.value(r, 3))) continue;  // no result in this row
    for (std::int32_t k = 5; k <= n + 17; ++k) {
      const sheet::Value v = report.value(r, k);
      const std::string kind = report.text(rep_rows::kNoteRow, k);
      if (kind.empty()) {
        report.decor().formatAt(r, k).font.color = 2;  // the sheet's working columns
        continue;
      }
      if (v.isError() || variantIsBlank(v)) continue;  // an error stays visible; nothing to format
      double x = 0;
      if (!numberOf(v, x)) continue;
      if (proDataType == ProDataType::HfIsoRatio && report.text(rep_rows::kTitleRow, k) != "RE (ppm)") {
        setFormat(report, r, k, kFormat6);
      } else if (kind.starts_with("Ratio") || kind == "Raw ratio") {
        // A ratio whatever its calibration says after the kind ("Ratio vs NIST-612",
        // "Ratio not calibrated (as measured)"), and so its age.
        setFormat(report, r, k, kRatioFormat);
      } else if (kind.starts_with("Age (Ma)")) {
        // Whole above 100 Ma, one decimal above 0.1 Ma, a younger age as it stands.
        constexpr double kWholeAbove = 100, kOneDecimalAbove = 0.1;
        if (x > kWholeAbove) setFormat(report, r, k, kFormat0);
        else if (x > kOneDecimalAbove) setFormat(report, r, k, kFormat1);
      } else {
        setFormat(report, r, k, MagnitudeFormat(x));
      }
    }
    progressLine(r, lastRow);
  }
}

void BuildLastReport(sheet::Workbook& calc, std::int32_t N, std::int32_t n, std::int32_t S) {
  sheet::Sheet& report = sheetOf(calc, "Report");
  // One column per row of "Report": its analyses and reference-value rows.
  // The table ends at its last labelled row above the normalised data for the
  // figures, which "Report" keeps below its results and which is no part of it.
  std::int32_t lastK = N + S + 3;
  const sheet::CellRect used = report.usedRange();
  const std::optional<frame::FigureDataRows> figures = frame::findFigureDataRows(report);
  const std::int32_t lastTableRow = figures ? std::min(used.row2, figures->index - 1) : used.row2;
  for (std::int32_t k = lastK + 1; used.rows() > 0 && k <= lastTableRow; ++k)
    for (std::int32_t c = 1; c <= 3; ++c)
      if (!report.text(k, c).empty()) lastK = k;

  // A "LastReport" left from an earlier report of this workbook is built anew.
  if (sheet::Sheet* old = calc.sheet("LastReport")) calc.removeSheet(*old);
  sheet::Sheet& last = calc.addSheet("LastReport", calc.sheetIndex(report));
  frame::writeCell(calc, frame::CellId::ReportedMark, Variant("Reported"));

  for (std::int32_t r = 1; r <= n + 5; ++r) {
    for (std::int32_t k = 1; k <= lastK; ++k) {
      const std::string ref = frame::reportRef(k, r);
      last.setFormula(r, k, "=IF(" + ref + "=\"\",\"\"," + ref + ")");
      const sheet::Value v = last.value(r, k);
      if ((v.isText() && v.text().empty()) || k < 3 || r < 4) continue;
      if (v.isError()) continue;  // printed as it is: the reader sees that the value failed
      SetNumberFormatByMagnitude(last, r, k);
    }
    progressLine(r, n + 5);
  }
}

std::string FormatDataInReport(sheet::Workbook& calc, const ReportInputs& in) {
  const frame::RunGeometry& geo = in.geometry;
  std::string active = "Report";
  if (in.solution) {
    BuildLastReport(calc, geo.N, geo.n, in.referenceMaterials);
    active = "LastReport";
  } else if (in.laser) {
    // Inclusion runs add two result blocks; they print in the same formats.
    // Below the blocks the reference values of the reference materials
    // ("Ref.", one row each after a blank row) print in the same formats.
    FormatLaserReportSheet(sheetOf(calc, "Report"), in.calculationType, geo.N, geo.n, in.inclusion ? 5 : 3,
                           static_cast<std::int32_t>(in.elementStandards) + 2);
  }
  sheet::Sheet& sheet = sheetOf(calc, active);
  reportFont(sheet);
  if (in.view != nullptr && sheet.visibility() == sheet::Visibility::Visible) in.view->activeSheet = sheet.name();
  return in.saveCalculation ? in.saveCalculation() : std::string();
}

}  // namespace peltrix::reports
