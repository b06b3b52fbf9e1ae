#include "results/hf_isotopes.h"

#include <string>

#include "common/isotope_constants.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/calibrated_report.h"
#include "results/isotope_ratios.h"
#include "results/sheet_access.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;
namespace rep_rows = frame::report_rows;

namespace {

namespace c = constants;

// The texts of the constants as the formulas write them (common/isotope_constants.h):
// λ(176Lu) per year, CHUR, its uncertainties and its relative 176Hf/177Hf
// uncertainty (computed in single precision), the depleted mantle and the
// average crust.
struct HfConstants {
  std::string lambda = formulaText(c::kLambda176Lu);
  std::string lambdaDecimals = decimalText(c::kLambda176Lu);
  std::string churHf = formulaText(c::kChurHf176Hf177), churLu = formulaText(c::kChurLu176Hf177);
  std::string churHfSigma = formulaText(c::kChurHf176Hf177.uncertainty);
  std::string churLuSigma = formulaText(c::kChurLu176Hf177.uncertainty);
  std::string churHfRelative = formulaText(static_cast<float>(c::kChurHf176Hf177.uncertainty) /
                                           static_cast<float>(c::kChurHf176Hf177.value));
  std::string mantleHf = formulaText(c::kDepletedMantleHf176Hf177);
  std::string mantleLu = formulaText(c::kDepletedMantleLu176Hf177);
  std::string crustLu = formulaText(c::kCrustLu176Hf177);
};

// TDM2 takes the crust's fLu/Hf as -0.65 and the depleted mantle's as 0.16:
// fLu/Hf of the analysis and the crust's over their difference, written in
// single precision ("-0.65", "-0.8099999").
constexpr float kTdm2CrustF = -0.65f, kTdm2MantleF = 0.16f;

// The age of the depleted mantle's point on its evolution line (Ma) until the
// analyst gives another.
constexpr double kMantlePointAge = 2700.0;

// The last column of the scroll area, Z: the evolution rows below the
// analyses lie outside it.
constexpr std::int32_t kLastScrolledColumn = 26;

// e^(λt) - 1 of the age `age` (Ma, an address) with λ of 176Lu per year as
// `lambda` writes it.
std::string growth(const std::string& lambda, const std::string& age) {
  return fx("(EXP({}*{}*10^6)-1)", lambda, age);
}

// εHf(0) of a 176Hf/177Hf: its deviation from CHUR in parts of 10^4.
std::string epsilon0(const HfConstants& k, const std::string& hf) { return fx("=({}/{}-1)*10000", hf, k.churHf); }

// The initial 176Hf/177Hf of a ratio pair with the growth `g`, and CHUR's.
std::string initial(const std::string& hf, const std::string& lu, const std::string& g) {
  return fx("({}-{}*{})", hf, lu, g);
}
std::string churThen(const HfConstants& k, const std::string& g) { return initial(k.churHf, k.churLu, g); }

// εHf(t): the initial ratio's deviation from CHUR's of that time.
std::string epsilonT(const HfConstants& k, const std::string& hf, const std::string& lu, const std::string& g) {
  return fx("=({}/{}-1)*10000", initial(hf, lu, g), churThen(k, g));
}

// The "Calculation" column that mirrors "ElementSummary" column Q: the first
// column right of everything "Calculation" holds when it is written (a fixed
// column would overwrite the value columns of runs with many isotopes).
long long hfLinkColumn(Sheet* calc) {
  if (calc == nullptr) return 23;
  const sheet::CellRect used = calc->usedRange();
  return used.rows() <= 0 ? 23 : used.col2 + 1;
}

// The evolution lines of the depleted mantle and of the average crust below
// the analyses (rows from g.BO): two points each, and their averages.
void writeEvolutionLines(Sheet& report, const frame::RunGeometry& g, const HfConstants& hfc) {
  namespace ev = frame::hf_evolution;
  const auto R = [&](long long k) { return i32(g.BO + k); };
  const auto at = [&](long long k, std::int32_t col) { return frame::reportRef(R(k), col); };
  const std::int32_t dm = ev::kMantleRow, cc = ev::kCrustRow;
  const auto decay = [&](const std::string& ageCell) { return growth(hfc.lambdaDecimals, ageCell); };
  const char* heads[] = {"Age", "176Lu/177Hf", "176Hf/177Hf", "εHf(0)", "εHf(t)"};
  for (int k = 0; k < 5; ++k) report.setValue(R(ev::kHeaderRow), ev::kAge + k, Variant(heads[k]));
  report.setValue(R(dm), ev::kModel, Variant("DM"));
  report.setValue(R(cc), ev::kModel, Variant("CC"));
  report.setValue(R(dm), ev::kAge, Variant(0.0));
  report.setValue(R(dm), ev::kLuHf, Variant(constants::kDepletedMantleLu176Hf177.value));
  report.setValue(R(dm), ev::kHfHf, Variant(constants::kDepletedMantleHf176Hf177.value));
  report.setFormula(R(dm), ev::kEpsilon0, epsilon0(hfc, at(dm, ev::kHfHf)));
  report.setFormula(R(dm), ev::kEpsilonT, "=" + at(dm, ev::kEpsilon0));
  report.setValue(R(dm + 1), ev::kAge, Variant(kMantlePointAge));
  report.setFormula(R(dm + 1), ev::kHfHf, fx("={}-{}*{}", hfc.mantleHf, hfc.mantleLu, decay(at(dm + 1, ev::kAge))));
  report.setFormula(R(dm + 1), ev::kEpsilonT,
                    epsilonT(hfc, at(dm, ev::kHfHf), at(dm, ev::kLuHf), decay(at(dm + 1, ev::kAge))));
  report.setValue(R(cc), ev::kAge, Variant(0.0));
  report.setFormula(R(cc), ev::kHfHf,
                    fx("={}+{}*{}", at(dm + 1, ev::kHfHf), hfc.crustLu, decay(frame::cellR1C1(R(dm + 1), ev::kAge))));
  report.setFormula(R(cc), ev::kEpsilon0, epsilon0(hfc, at(cc, ev::kHfHf)));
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
}

}  // namespace

void AddHfIsotopeColumns(Sheet& report, Sheet* calculation, const frame::RunGeometry& g) {
  const std::int32_t last = g.N + 2;
  namespace hc = frame::hf_report_columns;
  // The values formed from a ratio that no isotope standard calibrates say so
  // in their headings, as the ratio does under its name (row 2).
  const auto notCalibrated = [&](std::int32_t ratioColumn) {
    return "&" + NotCalibratedWordsFormula(frame::cellR1C1(rep_rows::kRatioSubtitleRow, ratioColumn));
  };
  const auto heading = [&](std::int32_t col, const char* text, std::int32_t ratioColumn) {
    report.setFormula(rep_rows::kTitleRow, col, fx("=\"{}\"{}", text, notCalibrated(ratioColumn)));
  };

  putFormula(report, rep_rows::kTitleRow, 2 * g.E + 14, rep_rows::kTitleRow, 2 * g.E + 14,
             "=" + ref(SigmaLevel) + " & \"σ\"" + notCalibrated(hc::kHfHf));
  putFormula(report, rep_rows::kTitleRow, 2 * g.E + 16, rep_rows::kTitleRow, 2 * g.E + 16,
             "=" + ref(SigmaLevel) + " & \"σ\"" + notCalibrated(hc::kHfHf));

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
  const HfConstants hfc;
  const std::string hf = frame::colR1C1(hc::kHfHf), hfSigma = frame::colR1C1(hc::kHfHfSigma);
  const std::string lu = frame::colR1C1(hc::kLuHf), luSigma = frame::colR1C1(hc::kLuHfSigma);
  const std::int32_t age = 2 * g.E + 12, tdm1 = 2 * g.E + 17, fLuHf = 2 * g.E + 19;
  const std::string G = growth(hfc.lambda, frame::colR1C1(age));
  heading(2 * g.E + 13, "εHf(0)", hc::kHfHf);
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 13, last, 2 * g.E + 13, epsilon0(hfc, hf));
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 14, last, 2 * g.E + 14,
             fx("=10000*SQRT(({})^2+({}/{})^2)*{}/{}", hfc.churHfRelative, hfSigma, hf, hf, hfc.churHf));

  heading(2 * g.E + 15, "εHf(t)", hc::kHfHf);
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 15, last, 2 * g.E + 15, epsilonT(hfc, hf, lu, G));
  // The initial ratio's uncertainty (the ratio's and g times the 176Lu/177Hf's,
  // added) and CHUR's of that time, relative, added in quadrature.
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 16, last, 2 * g.E + 16,
             fx("=sqrt((({}+{}*{})/{})^2+(({}+{}*{})/{})^2)*{}/{}*10000", hfSigma, luSigma, G, initial(hf, lu, G),
                hfc.churHfSigma, hfc.churLuSigma, G, churThen(hfc, G), initial(hf, lu, G), churThen(hfc, G)));

  heading(fLuHf, "fLu/Hf", hc::kLuHf);
  putFormula(report, rep_rows::kRatioFirstRow, fLuHf, last, fLuHf, fx("={}/{}-1", lu, hfc.churLu));
  heading(tdm1, "TDM1", hc::kHfHf);
  putFormula(report, rep_rows::kRatioFirstRow, tdm1, last, tdm1,
             fx("=1/{}*LN(1+({}-{})/({}-{}))/10^6", hfc.lambda, hf, hfc.mantleHf, lu, hfc.mantleLu));
  heading(2 * g.E + 18, "TDM2", hc::kHfHf);
  const std::string t1 = frame::colR1C1(tdm1);
  putFormula(report, rep_rows::kRatioFirstRow, 2 * g.E + 18, last, 2 * g.E + 18,
             fx("={}-({}-{})*(({}-{})/({}))", t1, t1, frame::colR1C1(age), formulaText(kTdm2CrustF),
                frame::colR1C1(fLuHf), formulaText(kTdm2CrustF - kTdm2MantleF)));

  // "Calculation" mirrors "ElementSummary" column Q in a column of its own.
  if (Sheet* calc = calculation) {
    const long long col = hfLinkColumn(calc);
    const std::int32_t first = frame::calculation_rows::kFirstAnalysisRow;
    putFormula(*calc, first, col, g.BO - 1, col,
               "=" + std::string(frame::kElementSummarySheet) + "!" +
                   frame::r1c1(frame::rowOffset(frame::summary_rows::kFirstAnalysisRow - first),
                               frame::atCol(frame::summary_columns::kHfMirrored)));
  }

  writeEvolutionLines(report, g, hfc);
  // The results of the analysis on show, under the evolution lines.
  const std::int32_t active = i32(g.BO + frame::hf_evolution::kActiveRow);
  putFormula(report, active, 1, active, fLuHf,
             "=INDEX(" + frame::reportRef(rep_rows::kRatioFirstRow) + ":" + frame::rowR1C1(g.BO) + "," +
                 ref(ActiveSampNum) + ",0)");

  report.setScrollArea(frame::a1Area(sheet::CellRect{1, 1, g.N + 4, kLastScrolledColumn}));
}

}  // namespace peltrix::results
