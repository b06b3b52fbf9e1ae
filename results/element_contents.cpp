#include "results/element_contents.h"

#include <algorithm>
#include <map>
#include <string>

#include "analysis/analysis_sheets.h"
#include "calibration/standard_checks.h"
#include "common/failure.h"
#include "common/services.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "results/content_basis.h"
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
namespace cal_rows = frame::calibration_rows;
namespace es_rows = frame::summary_rows;
namespace es_cols = frame::summary_columns;

namespace {

// The header rows of the element columns, as the formulas of "ElementSummary" read them in their own column.
const std::string kEsSymbol = frame::rowR1C1(es_rows::kSymbolRow);                    // R1C
const std::string kEsChannel = frame::rowR1C1(es_rows::kChannelRow);                  // R2C
const std::string kEsInTotal = frame::rowR1C1(es_rows::kInTotalRow);                  // R4C
const std::string kEsInclusionForm = frame::rowR1C1(es_rows::kInclusionFormRow);      // R6C
const std::string kEsInclusionKValue = frame::rowR1C1(es_rows::kInclusionKValueRow);  // R7C
const std::string kEsClass = frame::rowR1C1(es_rows::kClassRow);                      // R8C
const std::string kEsKValue = frame::rowR1C1(es_rows::kKValueRow);                    // R9C
const std::string kEsForm = frame::rowR1C1(es_rows::kFormRow);                        // R10C
// The first cell of the in-total row (E4), and the normalisation code (D10).
const std::string kEsInTotalFirst = frame::cellR1C1(es_rows::kInTotalRow, es_cols::kFirstElement);
const std::string kEsCode = frame::r1c1(frame::CellId::NormalizationCode);
// Why the contents have no basis (D3), empty while they have one; what the
// majors the run does not measure mean for them (D5), empty where nothing.
const std::string kEsBasis = frame::cellR1C1(es_rows::kBasisRow, es_cols::kFactor);
const std::string kEsCaveat = frame::cellR1C1(es_rows::kCaveatRow, es_cols::kFactor);

// The factor F of the analysis `offset` rows away (column D), the element
// columns of the formula's row (from E), of the row of "Calculation" `offset`
// rows away and of a row of "Calibration", to the column lastCol.
std::string factorAt(long long offset) {
  return frame::r1c1(frame::rowOffset(static_cast<std::int32_t>(offset)), frame::atCol(es_cols::kFactor));
}
std::string ownValues(long long lastCol) {
  return frame::colsR1C1(es_cols::kFirstElement, static_cast<std::int32_t>(lastCol));
}
std::string calculationValues(long long offset, long long lastCol) {
  const frame::RowPart row = frame::rowOffset(static_cast<std::int32_t>(offset));
  return std::string(frame::kCalculationSheet) + "!" +
         frame::r1c1(row, frame::atCol(frame::calculation_columns::kFirstChannel), row,
                     frame::atCol(static_cast<std::int32_t>(lastCol)));
}
std::string calibrationValues(long long row, long long lastCol) {
  return std::string(frame::kCalibrationSheet) + "!" +
         frame::areaR1C1(static_cast<std::int32_t>(row), frame::calibration_columns::kFirstElement,
                         static_cast<std::int32_t>(row), static_cast<std::int32_t>(lastCol));
}
// The value of the formula's column `offset` rows away, and of the column `col` there.
std::string above(long long offset) { return frame::r1c1(frame::rowOffset(static_cast<std::int32_t>(offset)), frame::kOwnCol); }
std::string above(long long offset, long long col) {
  return frame::r1c1(frame::rowOffset(static_cast<std::int32_t>(offset)), frame::atCol(static_cast<std::int32_t>(col)));
}

// Why the column holds no contents (row 3 of its own column), empty while it
// holds them.
const std::string kEsColumnBasis = frame::rowR1C1(es_rows::kColumnBasisRow);  // R3C

// A formula that stays empty while the contents have no basis: the factor of
// its analysis (`offset` rows away) is then empty, and so is every content,
// uncertainty and detection limit of the analysis; and while its column has
// none (an isotope deleted from the calibration, no reference value). A raw
// content or factor reads the basis itself.
std::string withFactor(long long offset, const std::string& formula) {
  return "=IF(OR(" + factorAt(offset) + "=\"\"," + kEsColumnBasis + "<>\"\"),\"\"," + formula.substr(1) + ")";
}
std::string withBasis(const std::string& formula) {
  return "=IF(" + kEsBasis + "<>\"\",\"\"," + formula.substr(1) + ")";
}
// A formula that stays empty while its column holds no contents.
std::string withColumnBasis(const std::string& formula) {
  return "=IF(" + kEsColumnBasis + "<>\"\",\"\"," + formula.substr(1) + ")";
}

// Whole rows of "Calculation".
sheet::Range calculationRows(Sheet& calc, std::int32_t first, std::int32_t last) {
  return calc.cells(first, 1, last, sheet::kMaxCols);
}

// The matrix factors of "Calibration", from column E to the column lastCol.
std::string matrixFactors(std::int32_t lastCol) {
  return frame::calibrationRef(cal_rows::kFactorRow, frame::calibration_columns::kFirstElement) + ":" +
         frame::cellR1C1(cal_rows::kFactorRow, lastCol);
}

// The Fe factor of a matrix form `form` with the Fe ratio `x` (an address):
// the sulfide form's (Fe'x + S') / (x (Fe' + S')), the oxide form's
// (x (Fe + O) + (1 - x) (Fe + 1.5 O)) / (Fe + O) with Fe the atomic weight
// `oxideFe`, else 1.
std::string feFactor(const std::string& form, const std::string& x, const char* oxideFe) {
  return fx("=if({}=\"SulfideForm\",({}*{}+{})/({}*({}+{})),if({}=\"OxideForm\",({}*({}+{})+(1-{})*({}+{}*1.5))/"
            "({}+{}),1))",
            form, x, kFeWeightSulfideForm, kSWeightSulfideForm, x, kFeWeightSulfideForm, kSWeightSulfideForm, form, x,
            oxideFe, kOWeight, x, oxideFe, kOWeight, oxideFe, kOWeight);
}

// The raw-content formula of the host rows (the compound content in wt%).
std::string rawContentFormula(long long calcOffset, long long slopeRow, long long interceptRow) {
  const std::string content =
      frame::calculationRef(frame::rowOffset(i32(calcOffset)), frame::kOwnCol) + "*" +
      frame::calibrationRef(i32(slopeRow)) + "+" + frame::calibrationRef(i32(interceptRow));
  return fx("=IF(ISERROR(({}))=TRUE,0,({})/10000)", content, content);
}

// The unit of a column's contents, or why it holds none.
const std::string kEsUnit =
    "=IF(" + kEsColumnBasis + "<>\"\"," + kEsColumnBasis + ",IF(" + kEsClass + "=\"Trace\",\"ppm\",\"wt%\"))";

// The heading and unit rows above a result block.
void blockHeadings(Sheet& es, long long first, long long last) {
  putFormula(es, first - 3, 5, first - 3, last, "=IF(" + kEsClass + "=\"Trace\"," + kEsSymbol + "," + kEsForm + ")");
  putFormula(es, first - 1, 5, first - 1, last, kEsUnit);
}

// The inclusion blocks (inclusion runs): the raw inclusion contents and their
// normalisation factors, the inclusion contents, their uncertainties and the
// element ratio of the host subtraction.
void inclusionStep(Sheet& es, Sheet& calc, const ElementContentsInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t last = g.n + 4;

  putFormula(es, es_rows::kInclusionFormRow, es_cols::kFirstElement, es_rows::kInclusionFormRow, last,
             "=" + frame::matrixFormValue(ref(InclusionMatrixForm)));
  putFormula(es, es_rows::kInclusionKValueRow, es_cols::kFirstElement, es_rows::kInclusionKValueRow, last,
             "=IF(ISERROR(" + frame::matrixFormValue(ref(InclusionMatrixKey)) + ")=TRUE,0," +
                 frame::matrixFormValue(ref(InclusionMatrixKey)) + ")");
  const std::int32_t inclRow = g.calcFirstRow + 3 * g.BO;
  const std::int32_t inclSigmaRow = g.calcFirstRow + 4 * g.BO;
  es.setFormula(g.summaryValueRow - 3, 2, "=\"Element contents in hosts (\"&" + kEsCode + "&\")\"");

  // Block 6: raw inclusion contents and their normalisation factors.
  es.setValue(g.summaryHostRow - 2, 1, Variant("Model component (%)"));
  es.setValue(g.summaryHostRow - 2, 4, Variant("K values"));
  putFormula(es, g.summaryHostRow - 2, 5, g.summaryHostRow - 2, last, "=" + kEsInclusionForm);
  putFormula(es, g.summaryHostRow, 1, g.summaryHostRow + g.N - 1, 1,
             "=" + std::string(frame::kCalculationSheet) + "!" +
                 above(g.calcFirstRow - g.summaryHostRow, frame::calculation_columns::kNumber));

  // The inclusions' normalising component and its position among the value columns.
  const std::string component = ref(InclusionNormalizer), componentAt = ref(InclusionNormalizerIndex);
  const Variant na = sheet::worksheet_function::match(
      Variant("Na"), es.cells(es_rows::kSymbolRow, es_cols::kNumber, es_rows::kSymbolRow, 27), 0);
  std::string saltTerm;
  if (na.isNumber()) {
    saltTerm = analysisRef(ic::kNormalizingContent, frame::analysisRow(1) - g.summaryHostRow) +
               "/((SUM(" + ownValues(g.n + 4) + ")+" + frame::colR1C1(static_cast<std::int32_t>(num(na))) + ")/2)";
  } else {
    in.talk->notice("Na was not found among the first value columns (A1:AA1 of \"ElementSummary\")! The inclusions "
                    "cannot be normalised to their bulk salinity.",
                    MsgStyle::OKWarning, in.messageTitle);
    saltTerm = "\"NoNa\"";
  }
  const std::string content = analysisRef(ic::kNormalizingContent, frame::analysisRow(1) - g.summaryHostRow);
  putFormula(
      es, g.summaryHostRow, 4, g.summaryHostRow + g.N - 1, 4,
      "=IF(" + component + "=\"BulkSal\"," + saltTerm + ",IF(" + component + "=\"BulkCom\"," + content + "/SUM(" +
          ownValues(g.n + 4) + "),INDEX(" + matrixFactors(g.n + 4) + "," + componentAt + ")*(" + content + "/INDEX(" +
          calculationValues(inclRow - g.summaryHostRow, g.n + 4) + "," + componentAt + ")/INDEX(" +
          calibrationValues(g.caliSlopeRow, g.n + 4) + "," + componentAt + "))))");
  putFormula(es, g.summaryHostRow, 5, g.summaryHostRow + g.N - 1, last,
             rawContentFormula(inclRow - g.summaryHostRow, g.caliSlopeRow, g.caliInterceptRow) + "/" + kEsKValue + "*" +
                 kEsInclusionKValue);

  // Block 4: inclusion contents and the element ratio of the host subtraction.
  es.setValue(g.summaryInclValueRow - 3, 1, Variant("Element contents in inclusions"));
  putFormula(es, g.summaryInclValueRow - 3, 5, g.summaryInclValueRow - 3, last,
             "=IF(" + kEsClass + "=\"Trace\"," + kEsSymbol + "," + kEsInclusionForm + ")");
  putFormula(es, g.summaryInclValueRow - 2, 5, g.summaryInclValueRow - 2, last, "=" + kEsChannel);
  putFormula(es, g.summaryInclValueRow - 1, 5, g.summaryInclValueRow - 1, last,
             kEsUnit);
  sheet::copy(calc.cells(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kNumber, g.N + 3,
                         frame::calculation_columns::kKind),
              es.cell(g.summaryInclValueRow, 1));
  putFormula(es, g.summaryInclValueRow, 5, g.summaryInclValueRow + g.N - 1, last,
             withColumnBasis("=" + above(g.summaryHostRow - g.summaryInclValueRow) + "*" +
                             factorAt(g.summaryHostRow - g.summaryInclValueRow) + "*IF(" + kEsClass +
                             "=\"Trace\",10000/" + kEsInclusionKValue + ",1)"));

  // Block 5: their uncertainties, which scale with the slope only.
  es.setFormula(g.summaryInclUncertRow - 3, 1, "=\"Uncertainty for inclusions (\"&" + ref(SigmaLevel) + "&\" Sigma)\"");
  putFormula(es, g.summaryInclUncertRow - 3, 5, g.summaryInclUncertRow - 3, last,
             "=IF(" + kEsClass + "=\"Trace\"," + kEsSymbol + "," + kEsInclusionForm + ")");
  putFormula(es, g.summaryInclUncertRow - 2, 5, g.summaryInclUncertRow - 2, last, "=" + kEsChannel);
  putFormula(es, g.summaryInclUncertRow - 1, 5, g.summaryInclUncertRow - 1, last,
             kEsUnit);
  sheet::copy(calc.cells(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kNumber, g.N + 3,
                         frame::calculation_columns::kKind),
              es.cell(g.summaryInclUncertRow, 1));
  putFormula(es, g.summaryInclUncertRow, 5, g.summaryInclUncertRow + g.N - 1, last,
             withColumnBasis("=" + std::string(frame::kCalculationSheet) + "!" +
                             above(inclSigmaRow - g.summaryInclUncertRow) + "*" +
                             frame::calibrationRef(g.caliSlopeRow) + "*" +
                             factorAt(g.summaryHostRow - g.summaryInclUncertRow) + "/" + kEsKValue + "*IF(" +
                             kEsClass + "=\"major\"," + kEsInclusionKValue + "/10000,1)"));

  es.setFormula(g.summaryInclValueRow - 3, g.n + 5,
                "=" + ref(HostRatioNumerator) + "&\"/\"&" + ref(HostRatioDenominator));
  es.setValue(g.summaryInclValueRow - 3, g.n + 6, Variant("Host/(Host+MI)"));
  putFormula(es, g.summaryInclValueRow, g.n + 5, g.summaryInclValueRow + g.N - 1, g.n + 5,
             "=index(" + ownValues(g.n + 4) + ", " + ref(HostRatioNumeratorIndex) + ")/IF(" +
                 ref(HostRatioDenominator) + "=\"\",1,index(" + ownValues(g.n + 4) + ", " +
                 ref(HostRatioDenominatorIndex) + "))");
}

// The column of Fe: the cell of row 1 that shows "Fe" (0 when none).
std::int32_t feColumn(Sheet& es) {
  const long long lastCol = es.usedRange().col2;
  sheet::FindOptions o;
  o.after = es.cell(es_rows::kSymbolRow, es_cols::kNumber);
  o.lookIn = sheet::LookIn::Values;
  o.lookAt = sheet::LookAt::Whole;
  o.order = sheet::SearchOrder::ByRows;
  const auto hit = sheet::find(
      es.cells(es_rows::kSymbolRow, es_cols::kNumber, es_rows::kSymbolRow, i32(std::max<long long>(lastCol, 2))), "Fe",
      o);
  return hit ? hit->areas().front().col1 : 0;
}

// The Fe speciation (element-content runs): the factor of each analysis in its
// own column and the Fe contents through it; in inclusion runs the
// inclusions' factors too.
void feStep(sheet::Workbook& book, Sheet& es, std::int32_t fe, const ElementContentsInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long inclRow = g.calcFirstRow + 3 * g.BO;
  const auto fcol = static_cast<std::int32_t>(feFactorColumn(g));
  const std::string rc = frame::colR1C1(fcol);
  if (fe == 0) return;

  const std::int32_t V = g.summaryValueRow, last = V + g.N - 1;
  const std::string raw =
      rawContentFormula(g.calcFirstRow - es_rows::kFirstAnalysisRow, g.caliSlopeRow, g.caliInterceptRow) + "*" + rc;
  const std::string form = ref(MatrixForm);
  // Rows 11 on stand beside the rows of the analyses.
  const std::string feRatio = analysisRef(ac::kFeRatio, frame::analysisRow(1) - es_rows::kFirstAnalysisRow);
  const std::int32_t A = es_rows::kFirstAnalysisRow;
  if (in.sulfide) {
    applyWrites(es, {
        valueAt(es_rows::kFormRow, fcol, "FeSx/Fe"),
        valueAt(es_rows::kFeSpeciesRow, fe, "FeSx"),
        formulaTo(A, fcol, g.N + 10, fcol, fx("=({}*{}+{})/{}", feRatio, kSWeight, kFeWeight, kFeWeight)),
        formulaTo(A, fe, g.N + 10, fe, withBasis(raw)),
        formulaTo(V, fe, last, fe,
                  withFactor(A - V, "=" + above(A - V) + "*" + factorAt(A - V) + "*IF(" + kEsClass +
                                        "=\"Trace\",10000/" + above(A - V, fcol) + ",1)")),
    });
  } else {
    // The marker's cell lies on a sheet of the frame that a reduced workbook may lack.
    if (book.sheet(frame::frameCell(FeRatioMarker).sheet) != nullptr)
      frame::writeCell(book, FeRatioMarker, Variant("Fe2Fe3"));
    applyWrites(es, {
        formulaAt(es_rows::kFormRow, fcol, "=IF(" + form + "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)/FeO\",\"Other\")"),
        formulaAt(es_rows::kFeSpeciesRow, fe, "=IF(" + form + "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)\",\"\")"),
        formulaTo(A, fe, g.N + 10, fe, withBasis(raw)),
        formulaTo(V, fe, last, fe,
                  withFactor(A - V, "=" + above(A - V) + "*" + factorAt(A - V) + "/" + above(A - V, fcol) + "*IF(" +
                                        kEsClass + "=\"Trace\",10000/" + kEsKValue + ",1)")),
        formulaTo(A, fcol, g.N + 10, fcol, feFactor(form, feRatio, kFeWeight)),
    });
  }
  if (!in.inclusion) return;

  // The inclusions: their matrix form, and the Fe ratio Y of each inclusion (column Y of its analysis row).
  const std::int32_t H = g.summaryHostRow, I = g.summaryInclValueRow;
  const std::string inclusionForm = ref(InclusionMatrixForm);
  const std::string y = analysisRef(ic::kFeRatio, frame::analysisRow(1) - H);
  applyWrites(es, {
      formulaAt(H - 2, fcol,
                "=IF(" + inclusionForm + "=\"SulfideForm\",\"FexS/(FeS)x\",IF(" + inclusionForm +
                    "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)/FeO\",\"Other\"))"),
      formulaTo(H, fcol, H + g.N - 1, fcol, feFactor(inclusionForm, y, kFeWeightSulfideForm)),
      formulaAt(H - 2, fe,
                "=IF(" + inclusionForm + "=\"SulfideForm\",\"FexS\",IF(" + inclusionForm +
                    "=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)\"," + kEsInclusionForm + "))"),
      formulaTo(H, fe, H + g.N - 1, fe,
                rawContentFormula(inclRow - H, g.caliSlopeRow, g.caliInterceptRow) + "/" + kEsKValue + "*" +
                    kEsInclusionKValue + "*" + rc),
      formulaTo(I, fe, I + g.N - 1, fe,
                "=" + above(H - I, fe) + "*" + factorAt(H - I) + "/" + above(H - I, fcol) + "*IF(" + kEsClass +
                    "=\"Trace\",10000/" + kEsInclusionKValue + ",1)"),
  });
}

// Row 4: which isotopes enter the total of the normalisation to 100 %, one
// per element: the first isotope of the element whose matrix factor is in
// place ("Delete isotope" empties it, and the next isotope of the element
// takes its place). Two isotopes of one element would count its compound twice.
void totalWeights(Sheet& es, Sheet& calc, std::int32_t last) {
  es.setValue(es_rows::kInTotalRow, es_cols::kFactor, Variant("In the total"));
  for (std::int32_t c = 5; c <= last; ++c) {
    const std::string element = calc.text(frame::calculation_rows::kSymbolRow, c);
    std::string earlier;
    for (std::int32_t p = 5; p < c && !element.empty(); ++p)
      if (calc.text(frame::calculation_rows::kSymbolRow, p) == element) earlier += "," + frame::calibrationRef(cal_rows::kFactorRow, p) + "<>\"\"";
    const std::string factor = frame::calibrationRef(cal_rows::kFactorRow);
    es.setFormula(es_rows::kInTotalRow, c,
                  earlier.empty() ? "=IF(" + factor + "=\"\",0,1)" : "=IF(OR(" + factor + "=\"\"" + earlier + "),0,1)");
  }
}

// The channels the check of each analysis marked: a channel without signal
// reads kNoSignalMark in the analysis' content, uncertainty and detection
// limit; a content whose signal does not rise above its background reads
// kBelowDetectionMark (content and uncertainty) while its net signal is 0,
// the formula kept for when it rises. Only the marked cells change.
void markChannelsOfEachAnalysis(Sheet& es, const ElementContentsInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  // Without an element reference material nothing is calibrated: no content to mark.
  if (!in.elementsCalibrated) return;
  const std::vector<int>& uncalibrated = in.uncalibratedChannels;
  const auto analysisName = [&](int a) {
    return a >= 1 && a <= static_cast<int>(in.analysisNames.size()) ? in.analysisNames[static_cast<std::size_t>(a - 1)]
                                                                      : std::string();
  };
  // The analyses each mark concerns, by channel: one note of the run for each kind.
  std::map<int, std::vector<int>> silent, unreadable, below;
  for (const frame::ChannelMark& m : frame::channelMarks()) {
    if (m.analysis < 1 || m.analysis > g.N || m.column < frame::analysis_sheet_columns::kFirstChannel ||
        m.column > g.lastChannelCol())
      continue;
    if (std::find(uncalibrated.begin(), uncalibrated.end(), m.column) != uncalibrated.end()) continue;
    const std::int32_t off = m.analysis - 1;
    (m.kind != frame::ChannelMark::Kind::NoSignal ? below : m.unreadable ? unreadable : silent)[m.column].push_back(
        m.analysis);
    // The marks, as the contents, stay empty while the contents have no basis.
    const auto factorOf = [&](std::int32_t first) { return es_rows::kFirstAnalysisRow - first; };
    if (m.kind == frame::ChannelMark::Kind::NoSignal) {
      for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow})
        if (first > 1)
          es.setFormula(first + off, m.column,
                        withFactor(factorOf(first), "=\"" + std::string(frame::kNoSignalMark) + "\""));
      continue;
    }
    const std::string net = analysis::quotedSheet(analysisName(m.analysis)) + "!" +
                            frame::r1c1(frame::atRow(frame::statistics_rows::kSignal), frame::atCol(m.column));
    for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow}) {
      if (first <= 1 || !es.hasFormula(first + off, m.column)) continue;
      const std::string body = es.formula(first + off, m.column).substr(1);
      es.setFormula(first + off, m.column,
                    withFactor(factorOf(first), "=IF(ISNUMBER(" + net + "),IF(" + net + "<=0,\"" +
                                                    frame::kBelowDetectionMark + "\"," + body + ")," + body + ")"));
    }
  }
  const auto channel = [&](int c) {
    const int k = c - frame::analysis_sheet_columns::kFirstChannel;
    return k < static_cast<int>(in.channelLabels.size()) ? in.channelLabels[static_cast<std::size_t>(k)] : std::string();
  };
  const auto names = [&](const std::vector<int>& analyses) {
    constexpr std::size_t kNamed = 10;  // the analyses a note names, the others counted
    std::string out;
    for (std::size_t k = 0; k < analyses.size() && k < kNamed; ++k)
      out += (k ? ", " : "") + analysisName(analyses[k]);
    if (analyses.size() > kNamed) out += " and " + std::to_string(analyses.size() - kNamed) + " more";
    return out;
  };
  const auto marked = [&](const std::vector<int>& analyses) {
    return std::string(analyses.size() == 1 ? "its content reads" : "their contents read") + " \"" +
           frame::kNoSignalMark + "\".";
  };
  for (const auto& [c, analyses] : silent)
    frame::addRunNote(channel(c) + ": no signal in " + names(analyses) +
                      " (every reading the same, the gas blank included); " + marked(analyses));
  for (const auto& [c, analyses] : unreadable)
    frame::addRunNote(channel(c) + ": no readable value in " + names(analyses) +
                      " (every reading of it left out, as the raw file's notice named); " + marked(analyses));
  if (!below.empty()) {
    std::string list;
    for (const auto& [c, analyses] : below) list += (list.empty() ? "" : "; ") + channel(c) + " in " + names(analyses);
    frame::addRunNote(std::string("Contents marked \"") + frame::kBelowDetectionMark +
                      "\" (below the detection limit: the signal does not rise above the background): " + list + ".");
  }
}

}  // namespace

long long feFactorColumn(const frame::RunGeometry& geo) {
  // The result columns of an element-content run end at DataColNum + 6.
  const long long lastUsed = geo.D + 6;
  return lastUsed < 151 ? 151 : lastUsed + 1;
}

namespace {

// One formula to rows r1..r2 of columns c1..c2 but column `skip` (0: none), which the
// Fe speciation writes a formula of its own into: written once, never written and taken
// back (taking back one formula of a column that reads one cell is a search through
// that cell's readers, so a column taken back costs as the square of its rows).
void putFormulaBut(Sheet& es, std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2,
                   std::int32_t skip, const std::string& text) {
  if (skip < c1 || skip > c2) {
    putFormula(es, r1, c1, r2, c2, text);
    return;
  }
  putFormula(es, r1, c1, r2, skip - 1, text);
  putFormula(es, r1, skip + 1, r2, c2, text);
}

// The frame of a fresh "ElementSummary": the header rows (class, K values,
// form), the analysis rows with their normalisation factors and raw contents
// (but for the column `fe` of the Fe speciation, 0 when none).
void writeSummaryFrame(Sheet& es, Sheet& calc, const ElementContentsInputs& in, std::int32_t fe) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t last = g.n + 4;
  sheet::copy(calculationRows(calc, frame::calculation_rows::kChannelRow, frame::calculation_rows::kChannelRow), es.cell(g.summaryValueRow - 2, 1));
  putFormula(es, es_rows::kClassRow, es_cols::kFirstElement, es_rows::kClassRow, last,
             "=if(iserror(" + frame::matrixFormValue(ref(SampleType)) + ")=true," +
                 frame::matrixFormValue("\"Silicate\"") + "," + frame::matrixFormValue(ref(SampleType)) + ")");
  es.setValue(es_rows::kKValueRow, es_cols::kNumber, Variant("Cstandard*Isample/Istandard"));
  es.setValue(es_rows::kKValueRow, es_cols::kFactor, Variant("K values"));
  frame::writeCell(es, NormalizationCode, Variant("AYCF"));
  putFormula(es, es_rows::kKValueRow, es_cols::kFirstElement, es_rows::kKValueRow, last,
             "=IF(ISERROR(" + frame::matrixFormValue(ref(MatrixKey)) + ")=TRUE,0," +
                 frame::matrixFormValue(ref(MatrixKey)) + ")");
  es.setValue(es_rows::kFormRow, es_cols::kNumber, Variant("Model component (%)"));
  putFormula(es, es_rows::kFormRow, es_cols::kFirstElement, es_rows::kFormRow, last,
             "=" + frame::matrixFormValue(ref(MatrixForm)));
  sheet::copy(calc.cells(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kNumber, g.N + 3,
                         frame::calculation_columns::kName),
              es.cell(es_rows::kFirstAnalysisRow, es_cols::kNumber));
  // The analysis' name in "Calculation", and its use flag (1 a standard, 2 a QC standard).
  const std::string name =
      frame::calculationRef(frame::rowOffset(g.calcFirstRow - es_rows::kFirstAnalysisRow), frame::kOwnCol);
  const std::string use = frame::colR1C1(g.D + 5);
  putFormula(es, es_rows::kFirstAnalysisRow, es_cols::kSampleName, g.N + 10, es_cols::kSampleName,
             fx("=IF({}>0,{},\"\") & IF({}=1,\"std\",IF({}=2,\"QCS\",\"\"))", name, name, use, use));
  putFormula(es, es_rows::kFirstAnalysisRow, g.D + 5, g.N + 10, g.D + 5,
             "=IF(" + std::string(frame::kCalculationSheet) + "!" +
                 above(frame::calculation_rows::kFirstAnalysisRow - es_rows::kFirstAnalysisRow,
                       frame::calculation_columns::kKind) +
                 "=" + ref(QCIsotopeName) + "," + in.isotopeStandardMark + ",\"\")");
  const std::string element = ref(InternalStdIndex);  // the normalising element's position
  const long long toAnalysis = frame::analysisRow(1) - es_rows::kFirstAnalysisRow;  // from rows 11 on
  // Internal-standard normalisation of an analysis without a positive content
  // of the element gives #N/A, never a content of 0 with a detection limit of 0.
  const std::string content = analysisRef(ac::kInternalStdPpm, toAnalysis);
  // The normalisation code (D10) in the factor column's own rows.
  const std::string code = frame::rowR1C1(frame::frameCell(NormalizationCode).row);
  putFormula(es, es_rows::kFirstAnalysisRow, es_cols::kFactor, g.N + 10, es_cols::kFactor,
             withBasis("=IF(" + code + "=\"SEC\",1,IF(" + code + "=\"AYCF\"," + analysisRef(ac::kNormalizedTo, toAnalysis) +
                 "/SUMPRODUCT(" +
                 frame::r1c1(frame::kOwnRow, frame::atCol(es_cols::kFirstElement), frame::kOwnRow,
                             frame::colOffset(g.n)) +
                 "," + kEsInTotalFirst + ":" + frame::cellR1C1(es_rows::kInTotalRow, g.n + 4) + "),IF(ISNUMBER(" +
                 content + "),IF(" + content + ">0,INDEX(" + matrixFactors(g.n + 4) + "," + element + ")*(" + content +
                 "/INDEX(" + calculationValues(g.calcFirstRow - es_rows::kFirstAnalysisRow, g.n + 4) + "," + element +
                 ")/INDEX(" + calibrationValues(g.caliSlopeRow, g.n + 4) + "," + element + ")),NA()),NA())))"));
  totalWeights(es, calc, last);
  putFormulaBut(es, es_rows::kFirstAnalysisRow, es_cols::kFirstElement, g.N + 10, last, fe,
                withBasis(rawContentFormula(g.calcFirstRow - es_rows::kFirstAnalysisRow, g.caliSlopeRow,
                                            g.caliInterceptRow)));

}

// Block 1: the normalised contents (but for the column `fe` of the Fe speciation).
void writeContentBlock(Sheet& es, const frame::RunGeometry& g, std::int32_t fe) {
  const std::int32_t last = g.n + 4;
  es.setValue(g.summaryValueRow - 4, 2, Variant("Peltrix 11.8"));
  // The block's title names the calibration strategy in force in words and
  // the caveat of its basis, or why the contents have no basis.
  es.setFormula(g.summaryValueRow - 3, 2,
                "=IF(" + kEsBasis + "<>\"\",\"" + kContentsWithoutBasisTitle + "\"&" + kEsBasis +
                    ",\"Contents (\"&IF(" + kEsCode + "=\"AYCF\",\"100% total\",IF(" + kEsCode +
                    "=\"ESIS\",\"int. std.\",IF(" + kEsCode +
                    "=\"SEC\","
                    "\"ext. cal.\"," +
                    kEsCode + ")))&\")\"&IF(" + kEsCaveat + "<>\"\",\"" + kContentsCaveatSeparator + "\"&" +
                    kEsCaveat + ",\"\"))");
  // Columns A to C of the analysis' row from row 11: its number, name and sample.
  const std::string listed = above(es_rows::kFirstAnalysisRow - g.summaryValueRow);
  putFormula(es, g.summaryValueRow, 1, g.summaryValueRow + g.N - 1, 3, fx("=IF({}<>\"\",{},\"\")", listed, listed));
  blockHeadings(es, g.summaryValueRow, last);
  const long long toFactor = es_rows::kFirstAnalysisRow - g.summaryValueRow;
  putFormulaBut(es, g.summaryValueRow, 5, g.summaryValueRow + g.N - 1, last, fe,
                withFactor(toFactor, "=" + above(toFactor) + "*" + factorAt(toFactor) + "*IF(" + kEsClass +
                                         "=\"Trace\",10000/" + kEsKValue + ",1)"));

}

// Block 2: uncertainties; block 3: detection limits. Both scale with the
// slope only: the intercept is a content offset, not a spread.
void writeUncertaintyBlocks(Sheet& es, Sheet& calc, const frame::RunGeometry& g, std::int32_t sigmaRow,
                            std::int32_t bkgSigmaRow) {
  const std::int32_t last = g.n + 4;
  // The analysis names and channel labels of "Calculation" above a block of one
  // formula: `factor` times the spread of "Calculation" row `spreadRow` on.
  const auto block = [&](std::int32_t top, const std::string& factor, std::int32_t spreadRow) {
    sheet::copy(calculationRows(calc, frame::calculation_rows::kChannelRow, frame::calculation_rows::kChannelRow), es.cell(top - 2, 1));
    sheet::copy(calc.cells(frame::calculation_rows::kFirstAnalysisRow, frame::calculation_columns::kNumber, g.N + 3,
                           frame::calculation_columns::kKind),
                es.cell(top, 1));
    blockHeadings(es, top, last);
    const long long toFactor = es_rows::kFirstAnalysisRow - top;
    putFormula(es, top, 5, top + g.N - 1, last,
               withFactor(toFactor, "=" + factor + std::string(frame::kCalculationSheet) + "!" +
                                        above(spreadRow - top) + "*" + frame::calibrationRef(g.caliSlopeRow) + "*" +
                                        factorAt(toFactor) + "/IF(" + kEsClass + "=\"Trace\"," + kEsKValue +
                                        ",10000)"));
  };
  es.setFormula(g.summaryUncertRow - 3, 2, "=\"Uncertainty (\"&" + ref(SigmaLevel) + "&\" Sigma)\"");
  block(g.summaryUncertRow, "", sigmaRow);
  es.setValue(g.summaryLODRow - 3, 2, Variant("Detection Limit"));
  block(g.summaryLODRow, "3*", bkgSigmaRow);
}

// Row 3 of each element column: why it holds no contents, from the cells of
// "Calibration" that say so (its matrix factor, its slope, the mean of the
// given values in use), empty while it holds them.
void writeColumnBases(Sheet& es, const frame::RunGeometry& g) {
  const std::string factor = frame::calibrationRef(cal_rows::kFactorRow);
  const std::string slope = frame::calibrationRef(g.caliSlopeRow);
  const std::string given = frame::calibrationRef(g.caliAveGivenRow);
  const auto text = [](const char* t) { return "\"" + std::string(t) + "\""; };
  const std::string noSlope = "IF(ISNUMBER(" + given + "),IF(" + given + ">0," + text(kNoCalibrationSlope) + "," +
                              text(kNoReferenceValueInUse) + ")," + text(kNoReferenceValueInUse) + ")";
  putFormula(es, es_rows::kColumnBasisRow, es_cols::kFirstElement, es_rows::kColumnBasisRow, g.n + 4,
             "=IF(" + factor + "=\"\"," + text(kDeletedFromCalibration) + ",IF(ISNUMBER(" + slope + "),IF(" + slope +
                 "<>0,\"\"," + noSlope + ")," + noSlope + "))");
}

// A channel that no standard shows a signal for has no content: its columns
// stay empty and say why, never 0 with a detection limit of 0.
void leaveUncalibratedEmpty(Sheet& es, const ElementContentsInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  for (const int c : in.uncalibratedChannels) {
    for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow}) {
      if (first <= 1) continue;
      es.clearContents(sheet::CellRect{first, c, first + g.N - 1, c});
      es.setValue(first - 1, c, Variant(calibration::kNoSignalNote));
    }
    es.clearContents(sheet::CellRect{es_rows::kFirstAnalysisRow, c, g.N + 10, c});
  }
}

}  // namespace

ElementContentsResult CalculateElementContents(sheet::Workbook& book, const ElementContentsInputs& in) {
  setProgress("Calculating Element Contents!");
  const frame::RunGeometry& g = in.geometry;
  ElementContentsResult result;
  const std::int32_t sigmaRow = g.calcFirstRow + g.BO, bkgSigmaRow = g.calcFirstRow + 2 * g.BO;
  result.calcSigmaRow = sigmaRow;
  result.calcBkgSigmaRow = bkgSigmaRow;

  Sheet* esSheet = book.sheet("ElementSummary");
  Sheet* calcSheet = book.sheet("Calculation");
  if (esSheet == nullptr || calcSheet == nullptr)
    throw RunFailure("The workbook has no \"ElementSummary\" or no \"Calculation\" sheet");
  Sheet& es = *esSheet;
  Sheet& calc = *calcSheet;

  const bool fresh = variantIsBlank(es.value(es_rows::kSymbolRow, es_cols::kFirstElement));
  if (fresh) sheet::copy(calculationRows(calc, frame::calculation_rows::kSymbolRow, frame::calculation_rows::kChannelRow), es.cell(es_rows::kSymbolRow, es_cols::kNumber));
  // Row 1 is complete here and nothing below writes it. Looking for Fe reads its
  // values, which calculates what is dirty: done before the formulas below are
  // written, they are calculated once, after the Fe columns changed them.
  const std::int32_t fe = in.elementContentRun ? feColumn(es) : 0;
  // The Fe column's raw contents and contents are the speciation's own (written below).
  const std::int32_t feOwn = in.elementContentRun && fe != 0 ? fe : 0;
  if (fresh) {
    if (in.elementsCalibrated) writeColumnBases(es, g);
    writeSummaryFrame(es, calc, in, feOwn);
    writeContentBlock(es, g, feOwn);
    if (in.contentRun) writeUncertaintyBlocks(es, calc, g, sigmaRow, bkgSigmaRow);
  }

  if (in.inclusion) {
    inclusionStep(es, calc, in);
    result.calcInclusionRow = g.calcFirstRow + 3 * g.BO;
  }
  if (in.elementContentRun) feStep(book, es, fe, in);
  leaveUncalibratedEmpty(es, in);
  markChannelsOfEachAnalysis(es, in);
  return result;
}

}  // namespace peltrix::results
