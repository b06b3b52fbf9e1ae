/*
 * Writes a laser run's uncertainty settings into mapped cells of its calculation workbook and
 * works out the scale of the uncertainty scroll bar. UncertaintyScaleOf turns the type's divisor
 * into the scale that the caption text, the scroll position and WriteScrollBarUncertainty all
 * share, so scroll value v always means v / divisor. SetSigmaLevel records the level and, in
 * U-Th-Pb runs, rewrites the 207Pb/206Pb age uncertainties in "ElementSummary". The two Use
 * functions fill the drift block's reference-uncertainty row and record where it comes from.
 * Functions that go through book() throw when no workbook is set.
 */
#include "isotopes/uncertainty_settings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "calibration/workbook_sheets.h"
#include "common/isotope_constants.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "results/sheet_access.h"
#include "results/uthpb_ages.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

using enum frame::CellId;
using frame::num;
using frame::putFormula;
using results::i32;
using sheet::Sheet;

namespace {

sheet::Workbook& book(const UncertaintyCells& at) {
  if (at.book == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *at.book;
}

// The reference-uncertainty cells: row CalcDriftRow + 3, the uncertainty columns.
void writeReferenceUncertainty(const UncertaintyCells& at, const std::string& formula) {
  const frame::RunGeometry& g = at.geometry;
  // With no ratios or no drift row there is no reference row, so nothing is written.
  if (g.E <= 0 || g.calcDriftRow <= 0) return;
  // One cell per ratio, columns D + 5 to D + E + 4; with D = 10 and E = 3 that is columns 15 to
  // 17.
  putFormula(calibration::requiredSheet(at.book, "Calculation"), g.calcDriftRow + 3, g.D + 5, g.calcDriftRow + 3,
             g.D + g.E + 4, formula);
}

}  // namespace

void RecalcAgeUncertainties(const UncertaintyCells& at) {
  const frame::RunGeometry& g = at.geometry;
  Sheet& es = calibration::requiredSheet(at.book, "ElementSummary");
  // For each analysis i, the ratio and its uncertainty sit i - 1 rows below their block starts in
  // column n + 5; the age error goes to column D + 6 of the uncertainty row.
  for (std::int32_t i = 1; i <= g.N; ++i) {
    const Variant r = es.value(g.summaryValueRow + i - 1, g.n + 5);
    const Variant u = es.value(g.summaryUncertRow + i - 1, g.n + 5);
    es.setValue(g.summaryUncertRow + i - 1, g.D + 6, results::Pb76AgeErrorCell(r, u));
  }
}

void SetSigmaLevel(const UncertaintyCells& at, int level) {
  frame::writeCell(book(at), SigmaLevel, Variant(static_cast<double>(level)));
  // Only a U-Th-Pb run has 207Pb/206Pb ages; elsewhere the column holds other results.
  if (at.calculationType == ProDataType::LaserIsotopeAge) RecalcAgeUncertainties(at);
}

UncertaintyScale UncertaintyScaleOf(peltrix::ProDataType type, double typeDivisor) {
  // The divisor the calculation type sets; U-Th-Pb ratios have 1000 (0.1 % a
  // step), and Pb ratios, which have none, share it.
  double divisor = typeDivisor;
  if (type == ProDataType::LaserIsotopeAge || type == ProDataType::PbIsoRatio) divisor = 1000;
  if (!(divisor > 0)) return {};
  UncertaintyScale s;
  s.divisor = divisor;
  constexpr double kPartsPerMillion = 1e6;  // a divisor of a million or more prints the uncertainty in ppm
  s.ppm = divisor >= kPartsPerMillion;
  // For divisor 1000, log10(1000 / 100) = 1, so one decimal; 100 gives 0, 10000 gives 2, and
  // divisors under 100 are held at 0.
  s.decimals = s.ppm ? 0 : std::max(0, static_cast<int>(std::lround(std::log10(divisor / 100.0))));
  return s;
}

std::string UncertaintyScaleText(const UncertaintyScale& scale, int v) {
  if (scale.divisor <= 0) return {};
  // For divisor 1e6 and v = 25: 25 * 1e6 / 1e6 gives "25 ppm".
  if (scale.ppm) return sheet::formatValue(Variant(v * 1e6 / scale.divisor), "0") + " ppm";
  const std::string code = scale.decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(scale.decimals), '0');
  // For divisor 1000 and v = 5: 5 * 100 / 1000 = 0.5 in format "0.0" gives "0.5%".
  return sheet::formatValue(Variant(v * 100.0 / scale.divisor), code) + "%";
}

int UncertaintyScrollValue(const UncertaintyScale& scale, double relative) {
  if (scale.divisor <= 0 || !std::isfinite(relative)) return 0;
  // For relative 0.0052 and divisor 1000, lround(5.2) = 5; values above 0.1 clamp to 100, and
  // negative values clamp to 0.
  return static_cast<int>(std::clamp<long>(std::lround(relative * scale.divisor), 0, 100));
}

bool WriteScrollBarUncertainty(const UncertaintyCells& at, int v) {
  const UncertaintyScale scale = UncertaintyScaleOf(at.calculationType, at.scaleDivisor);
  if (scale.divisor <= 0) return false;
  // The inverse of UncertaintyScrollValue: v = 5 with divisor 1000 stores 0.005.
  frame::writeCell(book(at), StdUncertaintyValue, Variant(v / scale.divisor));
  return true;
}

void UseScrollBarUncertainty(const UncertaintyCells& at) {
  frame::writeCell(book(at), StdUncertaintySource, Variant("SBAnal"));
  // A reference to the value cell, so later scroll-bar writes reach the drift row without
  // rewriting it.
  writeReferenceUncertainty(at, "=" + frame::ref(StdUncertaintyValue));
}

void UsePreferredRatioUncertainty(const UncertaintyCells& at) {
  writeReferenceUncertainty(at, at.preferredRatioUncertainty);
  frame::writeCell(book(at), StdUncertaintySource, Variant("UVPR"));
}

void WriteDecayConstantUncertainties(sheet::Workbook& wb, bool considered) {
  const auto relative = [&](const PhysicalConstant& c) {
    // When not considered, zeros take the decay-constant terms out of the age uncertainties.
    return Variant(considered ? static_cast<double>(relativeUncertainty(c)) : 0.0);
  };
  frame::writeCell(wb, Lambda235Uncertainty, relative(constants::kLambda235U));
  frame::writeCell(wb, Lambda238Uncertainty, relative(constants::kLambda238U));
  // Written as zero whether or not `considered` is set.
  frame::writeCell(wb, Lambda232Uncertainty, Variant(0.0));
}

}  // namespace peltrix::isotopes
