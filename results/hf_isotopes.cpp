#include "results/hf_isotopes.h"

#include <string>

#include "frame/cell_map.h"
#include "frame/run_geometry.h"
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

// e^(λt) - 1 of the age in column R of the same row (λ of 176Lu per year).
constexpr const char* kG = "(EXP(1.867E-11*RC18*10^6)-1)";

std::string withG(std::string t) {
  for (std::size_t p = t.find("{g}"); p != std::string::npos; p = t.find("{g}", p)) t.replace(p, 3, kG);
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

  report.setValue(rep_rows::kTitleRow, 2 * g.E + 13, Variant("εHf(0)"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 13, last, 2 * g.E + 13, "=(RC5/0.282772-1)*10000");
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 14, last, 2 * g.E + 14,
             "=10000*SQRT((5.127806E-05)^2+(RC6/RC5)^2)*RC5/0.282772");

  report.setValue(rep_rows::kTitleRow, 2 * g.E + 15, Variant("εHf(t)"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 15, last, 2 * g.E + 15,
             withG("=((RC5-RC7*{g})/(0.282772-0.0332*{g})-1)*10000"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 16, last, 2 * g.E + 16,
             withG("=sqrt(((RC6+RC8*{g})/(RC5-RC7*{g}))^2+((1.45E-05+0.0001*{g})/(0.282772-0.0332*{g}))^2)*"
                   "(RC5-RC7*{g})/(0.282772-0.0332*{g})*10000"));

  report.setValue(rep_rows::kTitleRow, 2 * g.E + 19, Variant("fLu/Hf"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 19, last, 2 * g.E + 19, "=RC7/0.0332-1");
  report.setValue(rep_rows::kTitleRow, 2 * g.E + 17, Variant("TDM1"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 17, last, 2 * g.E + 17,
             "=1/1.867E-11*LN(1+(RC5-0.28325)/(RC7-0.0384))/10^6");
  report.setValue(rep_rows::kTitleRow, 2 * g.E + 18, Variant("TDM2"));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 18, last, 2 * g.E + 18,
             "=RC23-(RC23-RC18)*((-0.65-RC25)/(-0.8099999))");

  // "Calculation" mirrors "ElementSummary" column Q in a column of its own.
  if (Sheet* calc = calculation) {
    const long long col = hfLinkColumn(calc);
    putFormula(*calc, 4, col, g.BO - 1, col, "=ElementSummary!R[7]C17");
  }

  // Evolution lines of the depleted mantle and of the average crust.
  const auto R = [&](long long k) { return i32(g.BO + k); };
  const char* heads[] = {"Age", "176Lu/177Hf", "176Hf/177Hf", "εHf(0)", "εHf(t)"};
  for (int k = 0; k < 5; ++k) report.setValue(R(2), 6 + k, Variant(heads[k]));
  report.setValue(R(3), 5, Variant("DM"));
  report.setValue(R(5), 5, Variant("CC"));
  report.setValue(R(3), 6, Variant(0.0));
  report.setValue(R(3), 7, Variant(0.0384));
  report.setValue(R(3), 8, Variant(0.28325));
  report.setFormula(R(3), 9, fx("=(Report!R{}C8/0.282772-1)*10000", g.BO + 3));
  report.setFormula(R(3), 10, fx("=Report!R{}C9", g.BO + 3));
  report.setValue(R(4), 6, Variant(2700.0));
  report.setFormula(R(4), 8, fx("=0.28325-0.0384*(EXP(0.00000000001867*Report!R{}C6*10^6)-1)", g.BO + 4));
  report.setFormula(R(4), 10,
                    fx("=((Report!R{}C8-Report!R{}C7*(EXP(0.00000000001867*Report!R{}C6*10^6)-1))/(0.282772-0.0332*"
                       "(EXP(0.00000000001867*Report!R{}C6*10^6)-1))-1)*10000",
                       g.BO + 3, g.BO + 3, g.BO + 4, g.BO + 4));
  report.setValue(R(5), 6, Variant(0.0));
  report.setFormula(R(5), 8, fx("=Report!R{}C8+0.015*(EXP(0.00000000001867*R{}C6*10^6)-1)", g.BO + 4, g.BO + 4));
  report.setFormula(R(5), 9, fx("=(Report!R{}C8/0.282772-1)*10000", g.BO + 5));
  report.setFormula(R(5), 10, fx("=Report!R{}C9", g.BO + 5));
  report.setFormula(R(6), 6, fx("=Report!R{}C6", g.BO + 4));
  report.setFormula(R(6), 10, fx("=Report!R{}C10", g.BO + 4));
  report.setValue(R(3), 12, Variant("DM"));
  report.setValue(R(4), 12, Variant("BCC"));
  report.setFormula(R(3), 13, fx("=AVERAGE(R{}C6:R{}C6)", g.BO + 3, g.BO + 4));
  report.setFormula(R(4), 13, fx("=AVERAGE(R{}C6:R{}C6)", g.BO + 5, g.BO + 6));
  report.setFormula(R(3), 14, fx("=AVERAGE(R{}C10:R{}C10)", g.BO + 3, g.BO + 4));
  report.setFormula(R(4), 14, fx("=AVERAGE(R{}C10:R{}C10)", g.BO + 5, g.BO + 6));
  putFormula(report, g.BO + 8, 1, g.BO + 8, 25,
             "=INDEX(" + frame::reportRef(rep_rows::kRatioFirstRow) + fx(":R{}C,", g.BO) + ref(ActiveSampNum) + ",0)");

  report.setScrollArea("A1:Z" + std::to_string(g.N + 4));
}

}  // namespace peltrix::results
