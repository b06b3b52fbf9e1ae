#include "results/element_contents.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "calibration/standard_checks.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "results/sheet_access.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::analysisRef;
using frame::ref;
namespace ac = frame::analysis_columns;
namespace ic = frame::inclusion_columns;

namespace {

// Replaces every "{Fe}", "{S}" and "{O}" of a text by the atomic weight.
std::string weights(std::string t) {
  const std::pair<const char*, const char*> subs[] = {{"{Fe}", kFeWeight}, {"{S}", kSWeight}, {"{O}", kOWeight}};
  for (const auto& [key, value] : subs)
    for (std::size_t p = t.find(key); p != std::string::npos; p = t.find(key, p + std::strlen(value)))
      t.replace(p, std::strlen(key), value);
  return t;
}

// The raw-content formula of the host rows (the compound content in wt%).
std::string rawContentFormula(long long calcOffset, long long slopeRow, long long interceptRow) {
  return fx("=IF(ISERROR((Calculation!R[{}]C*Calibration!R{}C+Calibration!R{}C))=TRUE,0,(Calculation!R[{}]C*"
            "Calibration!R{}C+Calibration!R{}C)/10000)",
            calcOffset, slopeRow, interceptRow, calcOffset, slopeRow, interceptRow);
}

// The heading and unit rows above a result block.
void blockHeadings(Sheet& es, long long first, long long last) {
  putFormula(es, first - 3, 5, first - 3, last, "=IF(R8C=\"Trace\",R1C,R10C)");
  putFormula(es, first - 1, 5, first - 1, last, "=IF(R8C=\"Trace\",\"ppm\",\"wt%\")");
}

void inclusionStep(Sheet& es, Sheet& calc) {
  RunState& rs = run();
  const frame::RunGeometry g = frame::runGeometry();
  const std::int32_t last = g.n + 4;

  putFormula(es, 6, 5, 6, last, "=INDEX(R.V.!R52C:R92C,MATCH(" + ref(InclusionMatrixForm) + ",R.V.!R52C4:R92C4,0))");
  putFormula(es, 7, 5, 7, last,
             "=IF(ISERROR(INDEX(R.V.!R52C:R92C,MATCH(" + ref(InclusionMatrixKey) + ",R.V.!R52C4:R92C4,0)))=TRUE,0,"
             "INDEX(R.V.!R52C:R92C,MATCH(" + ref(InclusionMatrixKey) + ",R.V.!R52C4:R92C4,0)))");
  const std::int32_t inclRow = g.calcFirstRow + 3 * g.BO;
  const std::int32_t inclSigmaRow = g.calcFirstRow + 4 * g.BO;
  rs.CalcInclusionRow = static_cast<int>(inclRow);
  es.setFormula(g.summaryValueRow - 3, 2, "=\"Element contents in hosts (\"&R10C4&\")\"");

  // Block 6: raw inclusion contents and their normalisation factors.
  es.setValue(g.summaryHostRow - 2, 1, Variant("Model component (%)"));
  es.setValue(g.summaryHostRow - 2, 4, Variant("K values"));
  putFormula(es, g.summaryHostRow - 2, 5, g.summaryHostRow - 2, last, "=R6C");
  putFormula(es, g.summaryHostRow, 1, g.summaryHostRow + g.N - 1, 1,
             fx("=Calculation!R[{}]C1", g.calcFirstRow - g.summaryHostRow));

  // The inclusions' normalising component and its position among the value columns.
  const std::string component = ref(InclusionNormalizer), componentAt = ref(InclusionNormalizerIndex);
  const Variant na = sheet::worksheet_function::match(Variant("Na"), es.range("A1:AA1"), 0);
  std::string saltTerm;
  if (na.isNumber()) {
    saltTerm = analysisRef(ic::kNormalizingContent, frame::analysisRow(1) - g.summaryHostRow) +
               fx("/((SUM(RC5:RC{})+RC{})/2)", g.n + 4, num(na));
  } else {
    showMessage("Na was not found among the first value columns (A1:AA1 of \"ElementSummary\")! The inclusions "
                "cannot be normalised to their bulk salinity.",
                MsgStyle::OKWarning, rs.MsgTitle);
    saltTerm = "\"NoNa\"";
  }
  const std::string content = analysisRef(ic::kNormalizingContent, frame::analysisRow(1) - g.summaryHostRow);
  putFormula(es, g.summaryHostRow, 4, g.summaryHostRow + g.N - 1, 4,
             "=IF(" + component + "=\"BulkSal\"," + saltTerm +
                 fx(",IF(" + component + "=\"BulkCom\"," + content +
                        "/SUM(RC5:RC{}),"
                        "INDEX(Calibration!R1C5:R1C{}," +
                        componentAt + ")*(" + content + "/INDEX(Calculation!R[{}]C5:R[{}]C{}," + componentAt +
                        ")/INDEX(Calibration!R{}C5:R{}C{}," + componentAt + "))))",
                    g.n + 4, g.n + 4, inclRow - g.summaryHostRow, inclRow - g.summaryHostRow, g.n + 4, g.caliSlopeRow,
                    g.caliSlopeRow, g.n + 4));
  putFormula(es, g.summaryHostRow, 5, g.summaryHostRow + g.N - 1, last,
             rawContentFormula(inclRow - g.summaryHostRow, g.caliSlopeRow, g.caliInterceptRow) + "/R9C*R7C");

  // Block 4: inclusion contents and the element ratio of the host subtraction.
  es.setValue(g.summaryInclValueRow - 3, 1, Variant("Element contents in inclusions"));
  putFormula(es, g.summaryInclValueRow - 3, 5, g.summaryInclValueRow - 3, last, "=IF(R8C=\"Trace\",R1C,R6C)");
  putFormula(es, g.summaryInclValueRow - 2, 5, g.summaryInclValueRow - 2, last, "=R2C");
  putFormula(es, g.summaryInclValueRow - 1, 5, g.summaryInclValueRow - 1, last, "=IF(R8C=\"Trace\",\"ppm\",\"wt%\")");
  sheet::copy(calc.cells(4, 1, g.N + 3, 3), es.cell(g.summaryInclValueRow, 1));
  putFormula(es, g.summaryInclValueRow, 5, g.summaryInclValueRow + g.N - 1, last,
             fx("=R[{}]C*R[{}]C4*IF(R8C=\"Trace\",10000/R7C,1)", g.summaryHostRow - g.summaryInclValueRow,
                g.summaryHostRow - g.summaryInclValueRow));

  // Block 5: their uncertainties, which scale with the slope only.
  es.setFormula(g.summaryInclUncertRow - 3, 1, "=\"Uncertainty for inclusions (\"&" + ref(SigmaLevel) + "&\" Sigma)\"");
  putFormula(es, g.summaryInclUncertRow - 3, 5, g.summaryInclUncertRow - 3, last, "=IF(R8C=\"Trace\",R1C,R6C)");
  putFormula(es, g.summaryInclUncertRow - 2, 5, g.summaryInclUncertRow - 2, last, "=R2C");
  putFormula(es, g.summaryInclUncertRow - 1, 5, g.summaryInclUncertRow - 1, last, "=IF(R8C=\"Trace\",\"ppm\",\"wt%\")");
  sheet::copy(calc.cells(4, 1, g.N + 3, 3), es.cell(g.summaryInclUncertRow, 1));
  putFormula(es, g.summaryInclUncertRow, 5, g.summaryInclUncertRow + g.N - 1, last,
             fx("=Calculation!R[{}]C*Calibration!R{}C*R[{}]C4/R9C*IF(R8C=\"major\",R7C/10000,1)",
                inclSigmaRow - g.summaryInclUncertRow, g.caliSlopeRow, g.summaryHostRow - g.summaryInclUncertRow));

  es.setFormula(g.summaryInclValueRow - 3, g.n + 5,
                "=" + ref(HostRatioNumerator) + "&\"/\"&" + ref(HostRatioDenominator));
  es.setValue(g.summaryInclValueRow - 3, g.n + 6, Variant("Host/(Host+MI)"));
  putFormula(es, g.summaryInclValueRow, g.n + 5, g.summaryInclValueRow + g.N - 1, g.n + 5,
             fx("=index(RC5:RC{}, " + ref(HostRatioNumeratorIndex) + ")/IF(" + ref(HostRatioDenominator) +
                    "=\"\",1,index(RC5:RC{}, " + ref(HostRatioDenominatorIndex) + "))",
                g.n + 4, g.n + 4));
}

// The column of Fe: the cell of row 1 that shows "Fe" (0 when none).
std::int32_t feColumn(Sheet& es) {
  std::int32_t fe = 0;
  ignoreFailure([&] {
    const long long lastCol = es.usedRange().col2;
    sheet::FindOptions o;
    o.after = es.cell(1, 1);
    o.lookIn = sheet::LookIn::Values;
    o.lookAt = sheet::LookAt::Whole;
    o.order = sheet::SearchOrder::ByRows;
    if (auto hit = sheet::find(es.cells(1, 1, 1, i32(std::max<long long>(lastCol, 2))), "Fe", o))
      fe = hit->areas().front().col1;
  });
  return fe;
}

void feStep(Sheet& es, std::int32_t fe) {
  RunState& rs = run();
  const frame::RunGeometry g = frame::runGeometry();
  const long long inclRow = num(rs.CalcInclusionRow);
  const auto fcol = static_cast<std::int32_t>(feFactorColumn());
  const std::string rc = fx("RC{}", fcol);
  if (fe == 0) return;

  const std::int32_t V = g.summaryValueRow, last = V + g.N - 1;
  const std::string raw = rawContentFormula(g.calcFirstRow - 11, g.caliSlopeRow, g.caliInterceptRow) + "*" + rc;
  const std::string form = ref(MatrixForm);
  // Rows 11 on stand beside the rows of the analyses.
  const std::string feRatio = analysisRef(ac::kFeRatio, frame::analysisRow(1) - 11);
  if (rs.SampleType.is(SampleKind::Sulfide)) {
    applyWrites(es, {
        valueAt(10, fcol, "FeSx/Fe"),
        valueAt(5, fe, "FeSx"),
        formulaTo(11, fcol, g.N + 10, fcol, weights("=(" + feRatio + "*{S}+{Fe})/{Fe}")),
        formulaTo(11, fe, g.N + 10, fe, raw),
        formulaTo(V, fe, last, fe,
                  fx("=R[{}]C*R[{}]C4*IF(R8C=\"Trace\",10000/R[{}]C{},1)", 11 - V, 11 - V, 11 - V, fcol)),
    });
  } else {
    ignoreFailure([&] { frame::writeCell(*rs.ExcelBook, FeRatioMarker, Variant("Fe2Fe3")); });
    applyWrites(es, {
        formulaAt(10, fcol, "=IF(" + form + "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)/FeO\",\"Other\")"),
        formulaAt(5, fe, "=IF(" + form + "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)\",\"\")"),
        formulaTo(11, fe, g.N + 10, fe, raw),
        formulaTo(V, fe, last, fe,
                  fx("=R[{}]C*R[{}]C4/R[{}]C{}*IF(R8C=\"Trace\",10000/R9C,1)", 11 - V, 11 - V, 11 - V, fcol)),
        formulaTo(11, fcol, g.N + 10, fcol,
                  weights("=if(" + form +
                          "=\"SulfideForm\",(" + feRatio + "*{Fe}+{S})/(" + feRatio + "*({Fe}+{S})),if(" + form +
                          "=\"OxideForm\",(" + feRatio + "*({Fe}+{O})+(1-" + feRatio + ")*({Fe}+{O}*1.5))/"
                          "({Fe}+{O}),1))")),
    });
  }
  if (!rs.SampleType.is(SampleKind::Inclusion)) return;

  // The inclusions: their matrix form, and the Fe ratio Y of each inclusion (column Y of its analysis row).
  const std::int32_t H = g.summaryHostRow, I = g.summaryInclValueRow;
  const std::string inclusionForm = ref(InclusionMatrixForm);
  const std::string y = analysisRef(ic::kFeRatio, frame::analysisRow(1) - H);
  std::string factor = "=if(" + inclusionForm + "=\"SulfideForm\",(Y*{Fe}+{S})/(Y*({Fe}+{S})),if(" + inclusionForm +
                       "=\"OxideForm\",(Y*({Fe}+{O})+(1-Y)*({Fe}+{O}*1.5))/({Fe}+{O}),1))";
  for (std::size_t p = factor.find('Y'); p != std::string::npos; p = factor.find('Y', p + y.size()))
    factor.replace(p, 1, y);
  applyWrites(es, {
      formulaAt(H - 2, fcol,
                "=IF(" + inclusionForm + "=\"SulfideForm\",\"FexS/(FeS)x\",IF(" + inclusionForm +
                    "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)/FeO\",\"Other\"))"),
      formulaTo(H, fcol, H + g.N - 1, fcol, weights(factor)),
      formulaAt(H - 2, fe,
                "=IF(" + inclusionForm + "=\"SulfideForm\",\"FexS\",IF(" + inclusionForm +
                    "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)\",R6C))"),
      formulaTo(H, fe, H + g.N - 1, fe,
                rawContentFormula(inclRow - H, g.caliSlopeRow, g.caliInterceptRow) + "/R9C*R7C*" + rc),
      formulaTo(I, fe, I + g.N - 1, fe,
                fx("=R[{}]C{}*R[{}]C4/R[{}]C{}*IF(R8C=\"Trace\",10000/R7C,1)", H - I, fe, H - I, H - I, fcol)),
  });
}

// Row 4: which isotopes enter the total of the normalisation to 100 %, one
// per element: the first isotope of the element whose matrix factor is in
// place ("Delete isotope" empties it, and the next isotope of the element
// takes its place). Two isotopes of one element would count its compound twice.
void totalWeights(Sheet& es, Sheet& calc, std::int32_t last) {
  es.setValue(4, 4, Variant("In the total"));
  for (std::int32_t c = 5; c <= last; ++c) {
    const std::string element = calc.text(1, c);
    std::string earlier;
    for (std::int32_t p = 5; p < c && !element.empty(); ++p)
      if (calc.text(1, p) == element) earlier += fx(",Calibration!R1C{}<>\"\"", p);
    es.setFormula(4, c, earlier.empty() ? "=IF(Calibration!R1C=\"\",0,1)"
                                        : "=IF(OR(Calibration!R1C=\"\"" + earlier + "),0,1)");
  }
}

}  // namespace

long long feFactorColumn() {
  const frame::RunGeometry geo = frame::runGeometry();
  // The result columns of an element-content run end at DataColNum + 6.
  const long long lastUsed = geo.D + 6;
  return lastUsed < 151 ? 151 : lastUsed + 1;
}

void CalculateElementContents() {
  RunState& rs = run();
  setProgress("Calculating Element Contents!");
  const frame::RunGeometry g = frame::runGeometry();
  const std::int32_t last = g.n + 4;
  const std::int32_t sigmaRow = g.calcFirstRow + g.BO, bkgSigmaRow = g.calcFirstRow + 2 * g.BO;
  rs.CalcSigmaRow = static_cast<int>(sigmaRow);
  rs.CalcBkgSigmaRow = static_cast<int>(bkgSigmaRow);

  Sheet& es = *rs.ExcelBook->sheet("ElementSummary");
  Sheet& calc = *rs.ExcelBook->sheet("Calculation");

  const bool fresh = variantIsBlank(es.value(1, 5));
  if (fresh) sheet::copy(calc.range("1:2"), es.cell(1, 1));
  // Row 1 is complete here and nothing below writes it. Looking for Fe reads its
  // values, which calculates what is dirty: done before the formulas below are
  // written, they are calculated once, after the Fe columns changed them.
  const std::int32_t fe = rs.ProDataType == "LaserElementContent" ? feColumn(es) : 0;
  if (fresh) {
    sheet::copy(calc.range("2:2"), es.cell(g.summaryValueRow - 2, 1));
    putFormula(es, 8, 5, 8, last,
               "=if(iserror(INDEX(R.V.!R52C:R92C,MATCH(" + ref(SampleType) + ",R.V.!R52C4:R92C4,0)))=true,"
               "INDEX(R.V.!R52C:R92C,MATCH(\"Silicate\",R.V.!R52C4:R92C4,0)),INDEX(R.V.!R52C:R92C,"
               "MATCH(" + ref(SampleType) + ",R.V.!R52C4:R92C4,0)))");
    es.setValue(9, 1, Variant("Cstandard*Isample/Istandard"));
    es.setValue(9, 4, Variant("K values"));
    es.setValue(10, 4, Variant("AYCF"));
    putFormula(es, 9, 5, 9, last,
               "=IF(ISERROR(INDEX(R.V.!R52C:R92C,MATCH(" + ref(MatrixKey) + ",R.V.!R52C4:R92C4,0)))=TRUE,0,"
               "INDEX(R.V.!R52C:R92C,MATCH(" + ref(MatrixKey) + ",R.V.!R52C4:R92C4,0)))");
    es.setValue(10, 1, Variant("Model component (%)"));
    putFormula(es, 10, 5, 10, last, "=INDEX(R.V.!R52C:R92C,MATCH(" + ref(MatrixForm) + ",R.V.!R52C4:R92C4,0))");
    sheet::copy(calc.cells(4, 1, g.N + 3, 2), es.cell(11, 1));
    putFormula(es, 11, 3, g.N + 10, 3,
               fx("=IF(Calculation!R[{}]C>0,Calculation!R[{}]C,\"\") & IF(RC{}=1,\"std\",IF(RC{}=2,\"QCS\",\"\"))",
                  g.calcFirstRow - 11, g.calcFirstRow - 11, g.D + 5, g.D + 5));
    putFormula(es, 11, g.D + 5, g.N + 10, g.D + 5,
               "=IF(Calculation!R[-7]C3=" + ref(QCIsotopeName) + "," + variantText(rs.IsoStdMark) + ",\"\")");
    const std::string element = ref(InternalStdIndex);  // the normalising element's position
    const long long toAnalysis = frame::analysisRow(1) - 11;  // from rows 11 on
    // Internal-standard normalisation of an analysis without a positive content
    // of the element gives #N/A, never a content of 0 with a detection limit of 0.
    const std::string content = analysisRef(ac::kInternalStdPpm, toAnalysis);
    putFormula(
        es, 11, 4, g.N + 10, 4,
        fx("=IF(R10C=\"SEC\",1,IF(R10C=\"AYCF\"," + analysisRef(ac::kNormalizedTo, toAnalysis) +
               "/SUMPRODUCT(RC5:RC[{}],R4C5:R4C{}),IF(ISNUMBER(" + content + "),IF(" + content +
               ">0,INDEX(Calibration!R1C5:R1C{}," + element + ")*(" + content +
               "/INDEX(Calculation!R[{}]C5:R[{}]C{}," + element +
               ")/INDEX(Calibration!R{}C5:R{}C{}," + element + ")),NA()),NA())))",
           g.n, g.n + 4, g.n + 4, g.calcFirstRow - 11, g.calcFirstRow - 11, g.n + 4, g.caliSlopeRow, g.caliSlopeRow,
           g.n + 4));
    totalWeights(es, calc, last);
    putFormula(es, 11, 5, g.N + 10, last, rawContentFormula(g.calcFirstRow - 11, g.caliSlopeRow, g.caliInterceptRow));

    // Block 1: the normalised contents.
    es.setValue(g.summaryValueRow - 4, 2, Variant("Peltrix 11.8"));
    // The block's title names the calibration strategy in force in words.
    es.setFormula(g.summaryValueRow - 3, 2,
                  "=\"Contents (\"&IF(R10C4=\"AYCF\",\"100% total\",IF(R10C4=\"ESIS\",\"int. std.\",IF(R10C4=\"SEC\","
                  "\"ext. cal.\",R10C4)))&\")\"");
    putFormula(es, g.summaryValueRow, 1, g.summaryValueRow + g.N - 1, 3,
               fx("=IF(R[-{}]C<>\"\",R[-{}]C,\"\")", g.summaryValueRow - 11, g.summaryValueRow - 11));
    blockHeadings(es, g.summaryValueRow, last);
    putFormula(es, g.summaryValueRow, 5, g.summaryValueRow + g.N - 1, last,
               fx("=R[{}]C*R[{}]C4*IF(R8C=\"Trace\",10000/R9C,1)", 11 - g.summaryValueRow, 11 - g.summaryValueRow));

    if (rs.ProDataType == "LaserElementContent" || rs.ProDataType == "LaserIsotopeAge") {
      // Block 2: uncertainties; block 3: detection limits. Both scale with the
      // slope only: the intercept is a content offset, not a spread.
      es.setFormula(g.summaryUncertRow - 3, 2, "=\"Uncertainty (\"&" + ref(SigmaLevel) + "&\" Sigma)\"");
      sheet::copy(calc.range("2:2"), es.cell(g.summaryUncertRow - 2, 1));
      sheet::copy(calc.cells(4, 1, g.N + 3, 3), es.cell(g.summaryUncertRow, 1));
      blockHeadings(es, g.summaryUncertRow, last);
      putFormula(es, g.summaryUncertRow, 5, g.summaryUncertRow + g.N - 1, last,
                 fx("=Calculation!R[{}]C*Calibration!R{}C*R[{}]C4/IF(R8C=\"Trace\",R9C,10000)",
                    sigmaRow - g.summaryUncertRow, g.caliSlopeRow, 11 - g.summaryUncertRow));

      es.setValue(g.summaryLODRow - 3, 2, Variant("Detection Limit"));
      sheet::copy(calc.range("2:2"), es.cell(g.summaryLODRow - 2, 1));
      sheet::copy(calc.cells(4, 1, g.N + 3, 3), es.cell(g.summaryLODRow, 1));
      blockHeadings(es, g.summaryLODRow, last);
      putFormula(es, g.summaryLODRow, 5, g.summaryLODRow + g.N - 1, last,
                 fx("=3*Calculation!R[{}]C*Calibration!R{}C*R[{}]C4/IF(R8C=\"Trace\",R9C,10000)",
                    bkgSigmaRow - g.summaryLODRow, g.caliSlopeRow, 11 - g.summaryLODRow));
    }
  }

  if (rs.SampleType.is(SampleKind::Inclusion)) inclusionStep(es, calc);
  if (rs.ProDataType == "LaserElementContent") feStep(es, fe);

  // A channel that no standard shows a signal for has no content: its columns
  // stay empty and say why, never 0 with a detection limit of 0.
  for (const int c : calibration::uncalibratedChannels()) {
    for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow}) {
      if (first <= 1) continue;
      es.clearContents(sheet::CellRect{first, c, first + g.N - 1, c});
      es.setValue(first - 1, c, Variant(calibration::kNoSignalNote));
    }
    es.clearContents(sheet::CellRect{11, c, g.N + 10, c});
  }
}

}  // namespace peltrix::results
