#include "results/uthpb_ages.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/isotope_constants.h"
#include "common/services.h"
#include "common/thresholds.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/isotope_ratios.h"
#include "results/sheet_access.h"
#include "results/uncalibrated_contents.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;

namespace {

// The number a variant stands for: a number, or a text that reads wholly as one.
bool numericValue(const Variant& v, double& out) {
  if (v.isNumber()) {
    out = v.number();
    return true;
  }
  if (v.isText()) {
    const std::string t(v.text());
    if (t.empty()) return false;
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    while (end && *end == ' ') ++end;
    if (end && *end == '\0' && std::isfinite(d)) {
      out = d;
      return true;
    }
  }
  return false;
}

// The text an age that cannot be had reads as, made where it is returned: a value's
// text is held behind a tagged pointer, which the leak checker of the sanitizer
// builds cannot see, so a value kept for the whole program would be reported as a
// leak whenever the fuzzers' leak check runs.
Variant errorText() { return Variant("error"); }

bool isErrorText(const Variant& v) { return v.isText() && v.text() == "error"; }

}  // namespace

double Pb76ModelRatio(double t) {
  return (std::exp(constants::kLambda235U.value * t) - 1.0) / kU238U235 /
         (std::exp(constants::kLambda238U.value * t) - 1.0);
}

Variant Pb76Age(const Variant& ratio) {
  double r = 0;
  if (!numericValue(ratio, r)) return errorText();
  // Ages from the youngest to the oldest the solver gives, and no ratio of
  // kLargestPb76Ratio or more (common/thresholds.h); the least ratio with an
  // age is that of the youngest.
  double lo = kYoungestPb76Age, hi = kOldestPb76Age;
  if (!(r < thresholds::kLargestPb76Ratio.value)) return errorText();
  if (r <= Pb76ModelRatio(lo) || r >= Pb76ModelRatio(hi)) return errorText();
  // R(t) rises with t: bisection keeps the root inside [lo, hi].
  for (int pass = 0; pass < 200 && hi - lo > 1e-10; ++pass) {
    const double mid = 0.5 * (lo + hi);
    if (Pb76ModelRatio(mid) < r)
      lo = mid;
    else
      hi = mid;
  }
  return Variant(0.5 * (lo + hi));
}

Variant Pb76AgeError(const Variant& ratio, const Variant& sigma) {
  double r = 0, s = 0;
  if (!numericValue(ratio, r) || !numericValue(sigma, s)) return errorText();
  const Variant hi = Pb76Age(Variant(r + s));
  const Variant lo = Pb76Age(Variant(r - s));
  const bool hiBad = isErrorText(hi), loBad = isErrorText(lo);
  if (hiBad && loBad) return errorText();
  if (!hiBad && !loBad) return Variant((hi.number() - lo.number()) / 2.0);
  const Variant mid = Pb76Age(Variant(r));
  if (isErrorText(mid)) return Variant();
  if (hiBad) return Variant(mid.number() - lo.number());
  return Variant(hi.number() - mid.number());
}

Variant Pb76AgeCell(const Variant& ratio) {
  const Variant age = Pb76Age(ratio);
  return isErrorText(age) ? Variant() : age;
}

Variant Pb76AgeErrorCell(const Variant& ratio, const Variant& sigma) {
  if (isErrorText(Pb76Age(ratio))) return Variant();
  const Variant e = Pb76AgeError(ratio, sigma);
  return isErrorText(e) ? Variant() : e;
}

Variant RelDeviationFromMean(const sheet::Range& criteriaRange, const sheet::Range& averageRange,
                             const Variant& value, const Variant& criteria) {
  namespace wf = sheet::worksheet_function;
  const Variant m = wf::averageif(criteriaRange, criteria, averageRange);
  double x = 0;
  if (!m.isNumber() || m.number() == 0 || !numericValue(value, x)) return Variant();
  return Variant(std::fabs(100.0 * (m.number() - x) / m.number()));
}

namespace {

// What an age's uncertainty reads, from its cell in the uncertainty block: the
// age, BO rows up in the value block, the ratio Q columns left of the age
// there, and the ratio's uncertainty Q columns left of its own cell.
struct AgeCells {
  std::string age, ratio, ratioSigma;
};
AgeCells ageCells(const frame::RunGeometry& g, long long Q) {
  const frame::ColPart ratioColumn = frame::colOffset(static_cast<std::int32_t>(-Q));
  return {frame::rowOffsetR1C1(-g.BO), frame::r1c1(frame::rowOffset(-g.BO), ratioColumn),
          frame::r1c1(frame::kOwnRow, ratioColumn)};
}

// The standard marks of the analysis rows, the unit rows cleared right of the
// channels, the corrected ratios of the analysis rows, the switches and the
// use and chart flags.
void writeRatiosAndFlags(Sheet& es, const UThPbInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  // Standard marks.
  for (long long i = 1; i <= g.N && i <= static_cast<long long>(in.standardKinds.size()); ++i) {
    const peltrix::StandardKind kind = in.standardKinds[static_cast<std::size_t>(i - 1)];
    if (kind != StandardKind::None) es.setValue(i32(i + 10), g.D + 6, Variant(kind == StandardKind::Element ? 1.0 : 2.0));
  }

  // The unit rows of the three result blocks hold the channels' masses from
  // the copy of the header rows; right of the channels they stand over the
  // ratio, age and flag columns, which have labels of their own (or none).
  for (long long r : {g.summaryValueRow - 2, g.summaryUncertRow - 2, g.summaryValueRow + 2 * g.BO - 2})
    es.clearContents(sheet::CellRect{i32(r), i32(g.n + 5), i32(r), i32(2 * g.n + 20)});

  // Corrected ratios of the analysis rows: a value that is not a positive number stays empty.
  const std::string ratio =
      frame::calculationRef(frame::rowOffset(g.calcFirstRow - frame::summary_rows::kFirstAnalysisRow), frame::kOwnCol);
  putFormula(es, frame::summary_rows::kFirstAnalysisRow, g.n + 5, g.N + 10, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",IF({}>0,{},\"\"))", ratio, ratio, ratio));

  // The switches of the use flags, rows 1 and 2 of column D+6, are 1 (row 1) or
  // 2 (row 2) or empty. In a run with at least as many channels as ratios the
  // second copy of the channel header rows (from column n+7) reaches them; a
  // label or mass left there would make every use flag #VALUE! or test a mass
  // as a switch, so anything but the switch's own value is cleared.
  namespace sr = frame::summary_rows;
  for (const auto& [r, on] : {std::pair{sr::kHideElementStandardsRow, 1}, std::pair{sr::kHideIsotopeStandardsRow, 2}}) {
    const Variant v = es.value(r, g.D + 6);
    if (!variantIsBlank(v) && !(v.isNumber() && v.number() == on))
      es.clearContents(sheet::CellRect{r, g.D + 6, r, g.D + 6});
  }

  // Use flags and chart flags: empty where the analysis' standard mark (in the
  // analysis rows from row 11) meets a switch that hides its kind.
  const auto hides = [](std::int32_t row) { return frame::r1c1(frame::atRow(row), frame::colOffset(1)); };
  // The analysis' standard mark, in the column right of the formula's in its row from row 11.
  const std::string mark =
      frame::r1c1(frame::rowOffset(sr::kFirstAnalysisRow - g.summaryValueRow), frame::colOffset(1));
  putFormula(es, g.summaryValueRow, g.D + 5, g.summaryValueRow + g.N - 1, g.D + 5,
             fx("=IF({}*{}=1,\"\",IF({}*{}=2,\"\",RC[5]))", hides(sr::kHideElementStandardsRow), mark,
                hides(sr::kHideIsotopeStandardsRow), mark));

  putValue(es, g.summaryValueRow, g.D + 10, g.summaryValueRow + g.N - 1, g.D + 10, Variant(1.0));
}

// The headers, the ratios of result block 1 (the analysis-row ratio of a used
// analysis), the age headers and the ratio uncertainties of block 2 (only
// beside a ratio in block 1).
void writeRatioBlocks(Sheet& es, const frame::RunGeometry& g, long long P) {
  const long long Q = P + 1;
  WriteRatioHeaders(es, g);
  const std::string analysisRatio = frame::rowOffsetR1C1(frame::summary_rows::kFirstAnalysisRow - g.summaryValueRow);
  putFormula(es, g.summaryValueRow, g.n + 5, g.summaryValueRow + g.N - 1, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",IF({}=1,{},\"\"))", analysisRatio, frame::colR1C1(g.D + 5),
                analysisRatio));
  // The ratio of each age column stands Q columns left of it.
  const std::string ratioOfAge = "=" + frame::colOffsetR1C1(static_cast<std::int32_t>(-Q));
  putFormula(es, g.summaryValueRow - 3, g.D + 6, g.summaryValueRow - 3, g.D + 5 + P, ratioOfAge);
  // An age of a ratio not calibrated (its heading Q columns left) is not calibrated either, and says so.
  const std::string ratioHeading = frame::colOffsetR1C1(static_cast<std::int32_t>(-Q));
  putFormula(es, g.summaryValueRow - 2, g.D + 6, g.summaryValueRow - 2, g.D + 4 + P,
             "=\"Age (Ma)\"&" + NotCalibratedWordsFormula(ratioHeading));
  putFormula(es, g.summaryUncertRow - 3, g.D + 6, g.summaryUncertRow - 3, g.D + 5 + P, ratioOfAge);
  putFormula(es, g.summaryUncertRow - 2, g.D + 6, g.summaryUncertRow - 2, g.D + 4 + P,
             "=" + ref(SigmaLevel) + "&\"sigma\"&" +
                 NotCalibratedWordsFormula(frame::r1c1(frame::atRow(i32(g.summaryValueRow - 2)),
                                                       frame::colOffset(static_cast<std::int32_t>(-Q)))));
  // The ratio of the value block, and its uncertainty P columns right of the ratio in "Calculation".
  const std::string value = frame::rowOffsetR1C1(g.summaryValueRow - g.summaryUncertRow);
  const std::string sigma = frame::calculationRef(frame::rowOffset(g.calcFirstRow - g.summaryUncertRow),
                                                  frame::colOffset(static_cast<std::int32_t>(P)));
  putFormula(es, g.summaryUncertRow, g.n + 5, g.summaryUncertRow + g.N - 1, g.D + 4,
             fx("=IF(ISNUMBER({})=FALSE,\"\",IF(ISNUMBER({})=FALSE,\"\",{}))", value, sigma, sigma));
}

// The 207Pb/206Pb ages of ratio column j (age column col): values, empty
// where an analysis cannot be dated ("Report" says why), and their uncertainties.
void writePb76Ages(Sheet& es, const frame::RunGeometry& g, long long j, long long col, long long Q) {
  for (long long i = 1; i <= g.N; ++i) {
    const Variant r = es.value(i32(g.summaryValueRow + i - 1), i32(g.n + 4 + j));
    const Variant s = es.value(i32(g.summaryUncertRow + i - 1), i32(g.n + 4 + j));
    Variant age;
    if (!r.isError() && !s.isError() && !variantIsBlank(r)) age = Pb76AgeCell(r);
    es.setValue(i32(g.summaryValueRow + i - 1), i32(col), age);
  }
  const AgeCells c = ageCells(g, Q);
  const std::string u238u235 = sheet::formatGeneralNumber(kU238U235);
  const std::string l238 = formulaText(constants::kLambda238U), l235 = formulaText(constants::kLambda235U);
  putFormula(es, g.summaryUncertRow, col, g.summaryUncertRow + g.N - 1, col,
             fx("=IF(ISNUMBER({})=FALSE,\"\",sqrt((((EXP({}*{})-1)^2*{}^2)+(({}*EXP({}*{})/{})^2*({}*{})^2)+(({}*{}*"
                "EXP({}*{}))^2*({}*{})^2))/({}*EXP({}*{})/{}-{}*{}*EXP({}*{}))^2))",
                c.age, l238, c.age, c.ratioSigma, c.age, l235, c.age, u238u235, ref(Lambda235Uncertainty), l235,
                c.ratio, c.age, l238, c.age, ref(Lambda238Uncertainty), l238, l235, l235, c.age, u238u235, c.ratio,
                l238, l238, c.age));
}

// Ages, each column by the ratio label above it (238U/232Th has none).
void writeAges(Sheet& es, const frame::RunGeometry& g, long long P) {
  const long long Q = P + 1;
  for (long long j = 1; j <= P; ++j) {
    const long long col = g.D + 5 + j;
    const std::string label = variantText(es.value(g.summaryValueRow - 3, i32(col)));
    if (label == "207Pb/206Pb") {
      writePb76Ages(es, g, j, col, Q);
      continue;
    }
    // The age is Ln(1 + ratio) over the decay constant, written as its digits
    // times a power of ten ("/9.8485*10^4").
    const PhysicalConstant* lambda = nullptr;
    std::string epsilon;
    if (label == "207Pb/235U") {
      lambda = &constants::kLambda235U;
      epsilon = ref(Lambda235Uncertainty);
    } else if (label == "206Pb/238U") {
      lambda = &constants::kLambda238U;
      epsilon = ref(Lambda238Uncertainty);
    } else if (label == "208Pb/232Th") {
      lambda = &constants::kLambda232Th;
      epsilon = ref(Lambda232Uncertainty);
    } else {
      continue;
    }
    const ScientificParts overLambda = scientificParts(*lambda);
    // The ratio stands Q columns left of the age.
    const std::string ratio = frame::colOffsetR1C1(static_cast<std::int32_t>(-Q));
    putFormula(es, g.summaryValueRow, col, g.summaryValueRow + g.N - 1, col,
               fx("=IF(ISNUMBER({})=FALSE,\"\",Ln(1+{})/{}*10^{})", ratio, ratio, overLambda.digits,
                  -overLambda.exponent));
    const AgeCells c = ageCells(g, Q);
    putFormula(es, g.summaryUncertRow, col, g.summaryUncertRow + g.N - 1, col,
               fx("=IF({}=\"\",\"\",{}*SQRT((({}/(1+{}))/LN(1+{}))^2+({})^2))", c.age, c.age, c.ratioSigma, c.ratio,
                  c.ratio, epsilon));
  }
}

// Concordance and the headers of concordance and error correlation; a
// concordance is empty without both ages ("Report" says why), as every value
// that cannot be computed.
void writeConcordance(Sheet& es, const frame::RunGeometry& g) {
  es.setValue(g.summaryValueRow - 2, g.D + 11, Variant("Concordance"));
  es.setValue(g.summaryValueRow - 2, g.D + 12, Variant("Rho"));
  putFormula(es, g.summaryValueRow, g.D + 11, g.summaryValueRow + g.N - 1, g.D + 11,
             "=IF(ISERROR(INT(100*(1-ABS((RC[-4]-RC[-3])/AVERAGE(RC[-4]:RC[-3]))))&\"%\")=TRUE,\"\","
             "INT(100*(1-ABS((RC[-4]-RC[-3])/AVERAGE(RC[-4]:RC[-3]))))&\"%\")");
}

}  // namespace

void CalculateUThPbAges(sheet::Workbook& book, const UThPbInputs& in) {
  setProgress("Calculating U-Th-Pb Isotope Ratio and Age!");
  // Contents without an element reference material: empty columns and one note.
  LeaveUncalibratedContentsEmpty(book, in.uncalibrated);
  Sheet* esp = book.sheet("ElementSummary");
  if (esp == nullptr) return;
  Sheet& es = *esp;

  const frame::RunGeometry& g = in.geometry;
  const long long P = in.pbRatios;
  if (g.N <= 0 || P <= 0) return;
  // The headers stand three rows above each result block.
  if (g.summaryValueRow <= 3 || g.summaryUncertRow <= 3)
    throw RunFailure("The result blocks of \"ElementSummary\" are not laid out");

  writeRatiosAndFlags(es, in);
  writeRatioBlocks(es, g, P);
  writeAges(es, g, P);
  writeConcordance(es, g);
}

}  // namespace peltrix::results
