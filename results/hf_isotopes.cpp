#include "results/hf_isotopes.h"

#include <string>

#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/calibrated_report.h"
#include "results/sheet_access.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;
namespace rep_rows = frame::report_rows;

namespace {

// e^(λt) - 1 of the age in the column `age` of the same row (λ of 176Lu per year).
std::string growth(std::int32_t age) { return "(EXP(1.867E-11*" + frame::colR1C1(age) + "*10^6)-1)"; }

std::string withG(std::string t, const std::string& g) {
  for (std::size_t p = t.find("{g}"); p != std::string::npos; p = t.find("{g}", p)) t.replace(p, 3, g);
  return t;
}

// The "Calculation" column that mirrors "ElementSummary" column Q: the first
// column right of everything "Calculation" holds when it is written (a fixed
// column would overwrite the value columns of runs with many isotopes).
long long hfLinkColumn(Sheet* calc) {
  if (calc == nullptr) return 23;
  const sheet::CellRect used = calc->usedRange();
  return used.rows() <= 0 ? 23 : used.col2 + 1;
}

}  // namespace

void AddHfIsotopeColumns(Sheet& report, Sheet* calculation, const frame::RunGeometry& g) {
  const std::int32_t last = g.N + 2;

  putFormula(report, rep_rows::kTitleRow, 2 * g.E + 14, rep_rows::kTitleRow, 2 * g.E + 14,
             "=" + ref(SigmaLevel) + " & \"σ\"");
  putFormula(report, rep_rows::kTitleRow, 2 * g.E + 16, rep_rows::kTitleRow, 2 * g.E + 16,
             "=" + ref(SigmaLevel) + " & \"σ\"");

  // Ages typed by the analyst; 0 until then, highlighted.
  report.setValue(rep_rows::kTitleRow, 2 * g.E + 12, Variant("Age (Ma)"));
  putValue(report, rep_rows::kRatioFirstRow, 2 * g.E + 12, last, 2 * g.E + 12, Variant(0.0));
  if (last >= rep_rows::kRatioFirstRow) {
    sheet::ConditionalFormat cf;
    cf.ranges = {sheet::CellRect{rep_rows::kRatioFirstRow, 2 * g.E + 12, last, 2 * g.E + 12}};
    cf.type = sheet::CfType::CellValue;
    cf.op = sheet::CfOperator::Equal;
    cf.formula1 = "0";
    cf.interiorColor = 6;
    report.decor().conditionalFormats.push_back(cf);
  }

  // The ratios of the analysis (and their uncertainties), and the columns of the results.
  namespace hc = frame::hf_report_columns;
  const std::string hf = frame::colR1C1(hc::kHfHf), hfSigma = frame::colR1C1(hc::kHfHfSigma);
  const std::string lu = frame::colR1C1(hc::kLuHf), luSigma = frame::colR1C1(hc::kLuHfSigma);
  const std::int32_t age = 2 * g.E + 12, tdm1 = 2 * g.E + 17, fLuHf = 2 * g.E + 19;
  const std::string G = growth(age);
  report.setValue(rep_rows::kTitleRow, 2 * g.E + 13, Variant("εHf(0)"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 13, last, 2 * g.E + 13, "=(" + hf + "/0.282772-1)*10000");
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 14, last, 2 * g.E + 14,
             "=10000*SQRT((5.127806E-05)^2+(" + hfSigma + "/" + hf + ")^2)*" + hf + "/0.282772");

  report.setValue(rep_rows::kTitleRow, 2 * g.E + 15, Variant("εHf(t)"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 15, last, 2 * g.E + 15,
             withG("=((" + hf + "-" + lu + "*{g})/(0.282772-0.0332*{g})-1)*10000", G));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 16, last, 2 * g.E + 16,
             withG("=sqrt(((" + hfSigma + "+" + luSigma + "*{g})/(" + hf + "-" + lu +
                       "*{g}))^2+((1.45E-05+0.0001*{g})/(0.282772-0.0332*{g}))^2)*(" + hf + "-" + lu +
                       "*{g})/(0.282772-0.0332*{g})*10000",
                   G));

  report.setValue(rep_rows::kTitleRow, fLuHf, Variant("fLu/Hf"));
  putFormula(report, rep_rows::kRatioFirstRow, fLuHf, last, fLuHf, "=" + lu + "/0.0332-1");
  report.setValue(rep_rows::kTitleRow, tdm1, Variant("TDM1"));
  putFormula(report, rep_rows::kRatioFirstRow, tdm1, last, tdm1,
             "=1/1.867E-11*LN(1+(" + hf + "-0.28325)/(" + lu + "-0.0384))/10^6");
  report.setValue(rep_rows::kTitleRow, 2 * g.E + 18, Variant("TDM2"));
  const std::string t1 = frame::colR1C1(tdm1);
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 18, last, 2 * g.E + 18,
             "=" + t1 + "-(" + t1 + "-" + frame::colR1C1(age) + ")*((-0.65-" + frame::colR1C1(fLuHf) +
                 ")/(-0.8099999))");

  // "Calculation" mirrors "ElementSummary" column Q in a column of its own.
  if (Sheet* calc = calculation) {
    const long long col = hfLinkColumn(calc);
    const std::int32_t first = frame::calculation_rows::kFirstAnalysisRow;
    putFormula(*calc, first, col, g.BO - 1, col,
               "=" + std::string(frame::kElementSummarySheet) + "!" +
                   frame::r1c1(frame::rowOffset(frame::summary_rows::kFirstAnalysisRow - first),
                               frame::atCol(frame::summary_columns::kHfMirrored)));
  }

  // Evolution lines of the depleted mantle and of the average crust: two points each below the analyses.
  namespace ev = frame::hf_evolution;
  const auto R = [&](long long k) { return i32(g.BO + k); };
  const auto at = [&](long long k, std::int32_t col) { return frame::reportRef(R(k), col); };
  const std::int32_t dm = ev::kMantleRow, cc = ev::kCrustRow;
  const auto decay = [](const std::string& ageCell) { return "(EXP(0.00000000001867*" + ageCell + "*10^6)-1)"; };
  const char* heads[] = {"Age", "176Lu/177Hf", "176Hf/177Hf", "εHf(0)", "εHf(t)"};
  for (int k = 0; k < 5; ++k) report.setValue(R(ev::kHeaderRow), ev::kAge + k, Variant(heads[k]));
  report.setValue(R(dm), ev::kModel, Variant("DM"));
  report.setValue(R(cc), ev::kModel, Variant("CC"));
  report.setValue(R(dm), ev::kAge, Variant(0.0));
  report.setValue(R(dm), ev::kLuHf, Variant(0.0384));
  report.setValue(R(dm), ev::kHfHf, Variant(0.28325));
  report.setFormula(R(dm), ev::kEpsilon0, "=(" + at(dm, ev::kHfHf) + "/0.282772-1)*10000");
  report.setFormula(R(dm), ev::kEpsilonT, "=" + at(dm, ev::kEpsilon0));
  report.setValue(R(dm + 1), ev::kAge, Variant(2700.0));
  report.setFormula(R(dm + 1), ev::kHfHf, "=0.28325-0.0384*" + decay(at(dm + 1, ev::kAge)));
  report.setFormula(R(dm + 1), ev::kEpsilonT,
                    "=((" + at(dm, ev::kHfHf) + "-" + at(dm, ev::kLuHf) + "*" + decay(at(dm + 1, ev::kAge)) +
                        ")/(0.282772-0.0332*" + decay(at(dm + 1, ev::kAge)) + ")-1)*10000");
  report.setValue(R(cc), ev::kAge, Variant(0.0));
  report.setFormula(R(cc), ev::kHfHf,
                    "=" + at(dm + 1, ev::kHfHf) + "+0.015*" + decay(frame::cellR1C1(R(dm + 1), ev::kAge)));
  report.setFormula(R(cc), ev::kEpsilon0, "=(" + at(cc, ev::kHfHf) + "/0.282772-1)*10000");
  report.setFormula(R(cc), ev::kEpsilonT, "=" + at(cc, ev::kEpsilon0));
  report.setFormula(R(cc + 1), ev::kAge, "=" + at(dm + 1, ev::kAge));
  report.setFormula(R(cc + 1), ev::kEpsilonT, "=" + at(dm + 1, ev::kEpsilonT));
  report.setValue(R(dm), ev::kAverageModel, Variant("DM"));
  report.setValue(R(dm + 1), ev::kAverageModel, Variant("BCC"));
  const auto average = [&](long long k, std::int32_t col) {
    return "=AVERAGE(" + frame::areaR1C1(R(k), col, R(k + 1), col) + ")";
  };
  report.setFormula(R(dm), ev::kAverageAge, average(dm, ev::kAge));
  report.setFormula(R(dm + 1), ev::kAverageAge, average(cc, ev::kAge));
  report.setFormula(R(dm), ev::kAverageEpsilonT, average(dm, ev::kEpsilonT));
  report.setFormula(R(dm + 1), ev::kAverageEpsilonT, average(cc, ev::kEpsilonT));
  // The results of the analysis on show.
  putFormula(report, R(ev::kActiveRow), 1, R(ev::kActiveRow), fLuHf,
             "=INDEX(" + frame::reportRef(rep_rows::kRatioFirstRow) + ":" + frame::rowR1C1(g.BO) + "," +
                 ref(ActiveSampNum) + ",0)");

  report.setScrollArea("A1:Z" + std::to_string(g.N + 4));
}

}  // namespace peltrix::results
