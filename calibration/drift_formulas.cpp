/*
 * Writes the drift-correction formulas into the "Calculation" sheet. listQCs copies the analyses
 * named after the QC standard into the QC list, and every later step reads those list rows through
 * the returned QCEntry values. writeQCFactor is called once per QC in list order and carries
 * runStart from call to call. writeFactorsBesideValuesSetAside overwrites some of those factor
 * cells, so it has to run after them. writeDriftCoefficients and writeCorrectedBlocks build on the
 * factor rows with relative R1C1 references, so one formula text can cover many rows.
 */
#include "calibration/drift_formulas.h"

#include <string>
#include <vector>

#include "calibration/host_correction.h"
#include "common/failure.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/sheet_cells.h"
#include "import/standards.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::calibration::drift {

namespace {

using sheet::Sheet;
using frame::fx;
using frame::num;
using frame::putFormula;
namespace cr = frame::calculation_rows;
namespace cc = frame::calculation_columns;

// The straight line through (xA, yA) and (xB, yB) at x, as a formula writes it.
std::string lineThrough(const std::string& yA, const std::string& yB, const std::string& xA, const std::string& xB,
                        const std::string& x) {
  // Example: yA "R5", yB "R9", xA "1", xB "5", x "3" gives "R5+(R9-R5)*(3-1)/(5-1)"; each argument
  // is pasted in as text, so it may be a reference or a whole formula.
  return yA + "+(" + yB + "-" + yA + ")*(" + x + "-" + xA + ")/(" + xB + "-" + xA + ")";
}

std::int32_t row32(long long r) { return static_cast<std::int32_t>(r); }

// The x of QC i of the list as the drift lines run.
std::string xOfQC(const DriftAxis& axis, const QCEntry& e) {
  // Passes both the analysis number and the list row: along the numbers the x is that row's column
  // A cell, along the times the analysis' time or its place between neighbours.
  return axis.ofAnalysis(static_cast<int>(e.analysis), row32(e.listRow));
}

}  // namespace

std::string formulaNumber(double x) { return variantText(Variant(x)); }

void writeLabels(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  // Content runs copy the labels of all K sub-blocks of BO rows into the corrected area, other
  // runs only one block; the coefficient area always gets one block.
  const std::int32_t labelRows = in.contentRun ? g.K * g.BO : g.BO;
  sheet::copy(calc.cells(cr::kFirstAnalysisRow, 1, labelRows, cc::kKind), calc.cell(g.calcCorrectedOffset + 3, 1));
  sheet::copy(calc.cells(cr::kFirstAnalysisRow, 1, g.BO, cc::kKind), calc.cell(g.calcDriftCoefOffset + 3, 1));
  // The symbol row is copied once and pasted above the drift, coefficient and corrected blocks.
  const sheet::CopiedCells header = sheet::copyCells(calc.cells(cr::kSymbolRow, 1, cr::kSymbolRow, g.lastDataCol()));
  for (std::int32_t row : {g.calcDriftRow, g.calcDriftCoefOffset + 1, g.calcCorrectedOffset + 1})
    sheet::paste(header, calc.cell(row, 1));
}

QCList listQCs(Sheet& calc, Sheet& info, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  std::int32_t listed = 0;
  // The sample names of the analysis list stand in "Information" from row 101, 97 below "Calculation"'s rows.
  constexpr std::int32_t kInformationRowsBelow = frame::analysis_columns::kHeaderRow - cr::kFirstAnalysisRow + 1;
  // The first m matches in row order become the QC list; later matches are not copied.
  for (std::int32_t r = cr::kFirstAnalysisRow; r <= g.N + 3; ++r) {
    // Solution runs match the name and kind cells of "Calculation"; other runs match the
    // sample-name column of "Information" on the row shifted down by kInformationRowsBelow.
    const bool named =
        in.solution ? import::countNamed(calc, r, cc::kName, r, cc::kKind, in.qcName, in.materials) > 0
                    : import::countNamed(info, r + kInformationRowsBelow, frame::analysis_columns::kSampleName,
                                         r + kInformationRowsBelow, frame::analysis_columns::kSampleName, in.qcName,
                                         in.materials) > 0;
    if (named && listed < m) sheet::copy(calc.cells(r, 1, r, cc::kKind), calc.cell(g.calcQCListRow + listed++, 1));
  }
  // Finding fewer than qcCount matches stops the run with a RunFailure.
  if (listed < m) throw RunFailure("The QC standard \"" + in.qcName + "\" was not found in the names of the analyses");

  // Holds m + 2 entries so that index 0 exists: writeQCFactor reads it as the "previous" QC of QC
  // 1.
  QCList qc(static_cast<std::size_t>(m) + 2);
  for (long long i = 1; i <= m; ++i) {
    QCEntry& e = qc[static_cast<std::size_t>(i)];
    e.listRow = g.calcQCListRow + i - 1;
    e.analysis = num(calc.value(row32(e.listRow), cc::kNumber));
    // Maps an analysis number to its block-0 row: analysis 1 sits on kFirstAnalysisRow.
    e.block0Row = cr::kFirstAnalysisRow - 1 + e.analysis;
  }
  return qc;
}

void writeQCCheck(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol();
  const auto qcLast = static_cast<std::int32_t>(g.calcQCListRow + in.qcCount - 1);
  const std::string factors = frame::colsR1C1(cc::kFirstChannel, lastCol);
  // Each QC row reads 1 only when every channel factor lies strictly between 1/kQCFactorSpan and
  // kQCFactorSpan; otherwise it reads "QCErr".
  putFormula(calc, g.calcQCListRow, cc::kQCCheck, qcLast, cc::kQCCheck,
             "=IF(Max(" + factors + ")<" + formulaNumber(kQCFactorSpan) + ",if(Min(" + factors + ")>" +
                 formulaNumber(1 / kQCFactorSpan) + ",1,\"QCErr\"),\"QCErr\")");
  sheet::ConditionalFormat cf;
  cf.ranges = {sheet::CellRect{g.calcQCListRow, cc::kFirstChannel, qcLast, lastCol}};
  cf.type = sheet::CfType::CellValue;
  cf.op = sheet::CfOperator::NotBetween;
  cf.formula1 = formulaNumber(1 / kQCFactorSpan);
  cf.formula2 = formulaNumber(kQCFactorSpan);
  cf.interiorColor = 3;
  calc.decor().conditionalFormats.push_back(cf);
}

void writeQCFactor(Sheet& calc, const QCList& qc, long long i, long long& runStart, const frame::RunGeometry& g) {
  const std::int32_t lastCol = g.lastChannelCol(), firstQCRow = g.calcDriftRow + 2;
  const QCEntry& e = qc[static_cast<std::size_t>(i)];
  const std::string first = frame::rowR1C1(firstQCRow), own = frame::rowR1C1(row32(e.block0Row));
  // The first QC's drift row points at its own block-0 row, and every factor divides that value by
  // a QC's value.
  if (i == 1) putFormula(calc, firstQCRow, cc::kFirstChannel, firstQCRow, lastCol, "=" + own);
  const QCEntry& prev = qc[static_cast<std::size_t>(i - 1)];
  // A QC whose analysis directly follows the previous QC's is in the same run: it rewrites the
  // previous QC's factor row and its own with the first QC over the average of the rows from
  // runStart to its own.
  if (i > 1 && e.block0Row - prev.block0Row == 1) {
    const std::string run = frame::rowsR1C1(row32(runStart), row32(e.block0Row));
    putFormula(calc, e.listRow - 1, cc::kFirstChannel, e.listRow, lastCol,
               fx("=IF({}<>0,IF(ISERROR({}/average({}))=TRUE,1,{}/average({})),1)", first, first, run, first, run));
  } else {
    // A zero first value or an error in the division gives the factor 1.
    putFormula(calc, e.listRow, cc::kFirstChannel, e.listRow, lastCol,
               fx("=IF({}<>0,IF(ISERROR({}/{})=TRUE,1,{}/{}),1)", first, first, own, first, own));
    // A QC that does not follow the previous one starts a new run here.
    runStart = e.block0Row;
  }
}

namespace {

// The factors of one column with values set aside (`kept(i)` whether QC i's value is kept).
void factorsBesideOneColumn(Sheet& calc, const QCList& qc, long long m, std::int32_t c,
                            const std::vector<Aside>& why, const DriftAxis& axis, std::int32_t firstQCRow) {
  const auto at = [&](long long i) -> const QCEntry& { return qc[static_cast<std::size_t>(i)]; };
  const auto kept = [&](long long i) { return why[static_cast<std::size_t>(i)] == Aside::No; };
  long long ref = 0;
  // ref is the first kept QC; with none kept the column is left as writeQCFactor wrote it.
  for (long long i = 1; i <= m && ref == 0; ++i)
    if (kept(i)) ref = i;
  if (ref == 0) return;
  // If QC 1 is set aside, the reference row reads the first kept QC's value instead, so every
  // factor divides a kept value.
  if (!kept(1)) calc.setFormula(firstQCRow, c, "=" + frame::rowR1C1(row32(at(ref).block0Row)));
  // Consecutive QCs share the average of their run: a run with a value set
  // aside shares the average of its values kept (none kept: its values lie
  // on the line through the kept QCs beside it). Runs without such a value
  // keep their formulas, which read the reference's cell.
  std::vector<long long> runOf(static_cast<std::size_t>(m) + 1, 0);
  // runOf holds the index of the first QC of each run of consecutive analyses; for QCs at analyses
  // 3, 4 and 9 it is 1, 1, 3.
  for (long long i = 1; i <= m; ++i)
    runOf[static_cast<std::size_t>(i)] = i > 1 && at(i).block0Row - at(i - 1).block0Row == 1
                                             ? runOf[static_cast<std::size_t>(i - 1)]
                                             : i;
  const auto keptOfRun = [&](long long i) {
    std::string cells;
    const long long run = runOf[static_cast<std::size_t>(i)];
    // Collects the block-0 cells of the kept QCs in i's run, comma-separated, for AVERAGE.
    for (long long k = run; k <= m && runOf[static_cast<std::size_t>(k)] == run; ++k)
      if (kept(k)) cells += (cells.empty() ? "" : ",") + frame::rowR1C1(row32(at(k).block0Row));
    return cells;
  };
  std::vector<bool> runTouched(static_cast<std::size_t>(m) + 1, false);
  // Marks each run that holds at least one value set aside.
  for (long long i = 1; i <= m; ++i)
    if (!kept(i)) runTouched[static_cast<std::size_t>(runOf[static_cast<std::size_t>(i)])] = true;
  for (long long i = 1; i <= m; ++i) {
    const QCEntry& e = at(i);
    const std::string runKept = keptOfRun(i);
    // Each QC of such a run, set aside or not, divides by the average of the run's kept values
    // only.
    if (runTouched[static_cast<std::size_t>(runOf[static_cast<std::size_t>(i)])] && !runKept.empty()) {
      const std::string first = frame::rowR1C1(firstQCRow), ratio = first + "/AVERAGE(" + runKept + ")";
      calc.setFormula(row32(e.listRow), c, "=IF(" + first + "<>0,IF(ISERROR(" + ratio + ")=TRUE,1," + ratio + "),1)");
    }
    // Only values set aside whose run keeps no value go on to interpolation.
    if (kept(i) || !runKept.empty()) continue;
    // Finds the nearest kept QCs in list order on each side.
    long long before = 0, after = 0;
    for (long long k = i - 1; k >= 1 && before == 0; --k)
      if (kept(k)) before = k;
    for (long long k = i + 1; k <= m && after == 0; ++k)
      if (kept(k)) after = k;
    // Example: kept QCs at x 10 and x 40, this QC at x 20: its factor is the first kept factor
    // plus a third of the difference between the two.
    if (before != 0 && after != 0) {
      // The line through the kept QC values before and after, at this analysis.
      calc.setFormula(row32(e.listRow), c,
                      "=" + lineThrough(frame::rowR1C1(row32(at(before).listRow)),
                                        frame::rowR1C1(row32(at(after).listRow)), xOfQC(axis, at(before)),
                                        xOfQC(axis, at(after)), xOfQC(axis, e)));
    } else {
      // With kept QCs on one side only, it copies the nearest one's factor; ref being set makes
      // sure one side exists.
      calc.setFormula(row32(e.listRow), c, "=" + frame::rowR1C1(row32(at(before != 0 ? before : after).listRow)));
    }
  }
}

}  // namespace

void writeFactorsBesideValuesSetAside(Sheet& calc, const QCList& qc, long long m, const QCAside& aside,
                                      const DriftAxis& axis, const frame::RunGeometry& g) {
  for (std::int32_t c = cc::kFirstChannel; c <= g.lastChannelCol(); ++c) {
    const auto ci = static_cast<std::size_t>(c);
    // "NoQC" goes into the flag row that unlessSwitchedOff tests, which makes every coefficient of
    // that column 1.
    if (aside.uncorrected[ci]) {
      calc.setValue(g.calcDriftRow + 1, c, Variant("NoQC"));
      continue;
    }
    // Columns with no values set aside keep the formulas of writeQCFactor.
    if (!aside.why[ci].empty()) factorsBesideOneColumn(calc, qc, m, c, aside.why[ci], axis, g.calcDriftRow + 2);
  }
}

void writeDriftCoefficients(Sheet& calc, const QCList& qc, const DriftAxis& axis, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const long long m = in.qcCount;
  const std::int32_t lastCol = g.lastChannelCol();
  const std::int32_t firstRow = g.calcDriftCoefOffset + 3, lastRow = g.calcDriftCoefOffset + g.BO - 2;
  const std::string unlessSwitchedOff = "=IF(" + frame::rowR1C1(g.calcDriftRow + 1) + "=\"NoQC\",1,";
  // The line through the factors of QCs a and b at the analysis of a row
  // (FORECAST over the analysis numbers of their list rows, or the line
  // through their places in time).
  const auto lineText = [&](std::size_t a, std::size_t b, int analysis) {
    const std::int32_t ra = row32(qc[a].listRow), rb = row32(qc[b].listRow);
    // Along the numbers, FORECAST fits the two factor rows against their column A numbers; along
    // the times, the explicit line runs through the two QCs' times.
    const std::string line =
        axis.alongTime ? lineThrough(frame::rowR1C1(ra), frame::rowR1C1(rb), xOfQC(axis, qc[a]), xOfQC(axis, qc[b]),
                                     axis.ofCoefficientRow(analysis))
                       : "FORECAST(" + axis.ofCoefficientRow(analysis) + "," + frame::rowsR1C1(ra, rb) + "," +
                             frame::areaR1C1(ra, cc::kNumber, rb, cc::kNumber) + ")";
    return unlessSwitchedOff + line + ")";
  };
  // The factor of QC i held.
  const auto heldText = [&](std::size_t i) { return unlessSwitchedOff + frame::rowR1C1(row32(qc[i].listRow)) + ")"; };
  // Example: QCs at analyses 3, 10 and 20. Analysis 2 holds QC 1's factor, 5 takes the line of QCs
  // 1 and 2, 10 and 15 take that of QCs 2 and 3, and 25 holds QC 3's factor.
  const auto firstQC = qc[1].analysis, lastQC = qc[static_cast<std::size_t>(m)].analysis;
  const auto textOf = [&](long long a) {
    if (a < firstQC) return heldText(1);
    if (a > lastQC) return heldText(static_cast<std::size_t>(m));
    // The pair that brackets it: QC i and i + 1 with QC i at or before it and QC i + 1 after it; the last
    // two from the last QC on.
    std::size_t i = 1;
    while (i + 1 < static_cast<std::size_t>(m) && qc[i + 1].analysis <= a) ++i;
    return lineText(i, i + 1, static_cast<int>(a));
  };
  // Reads the analysis numbers of column A once; each row's formula depends only on its own
  // number.
  const auto numbers = calc.cells(firstRow, cc::kNumber, lastRow, cc::kNumber).values();
  // Rows of one formula text in a row share it.
  std::int32_t from = firstRow;
  std::string pending;
  // Runs one row past lastRow so that the empty sentinel text flushes the last group of equal
  // formulas.
  for (std::int32_t r = firstRow; r <= lastRow + 1; ++r) {
    const std::string text =
        r <= lastRow ? textOf(num(numbers[static_cast<std::size_t>(r - firstRow)][0])) : std::string();
    if (text == pending) continue;
    // Equal consecutive texts are written as one range, which works because their references are
    // relative.
    if (!pending.empty()) putFormula(calc, from, cc::kFirstChannel, r - 1, lastCol, pending);
    from = r;
    pending = text;
  }
}

std::optional<int> writeCorrectedBlocks(Sheet& calc, const DriftInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t lastCol = g.lastChannelCol();
  calc.setValue(g.calcDriftCoefOffset, 1, Variant("Time-drift corr. coef."));
  calc.setValue(g.calcCorrectedOffset, 1, Variant("Time-drift corrected sample (=Mea.*Cal.Coef.)"));
  const std::string coefficient = frame::rowOffsetR1C1(1 - g.calcCorrectedOffset);
  // A coefficient that is not a number (such as an error) is copied through; otherwise the
  // coefficient multiplies the measured cell BO rows above.
  putFormula(calc, g.calcCorrectedOffset + 3, cc::kFirstChannel, g.calcCorrectedOffset + g.BO - 2, lastCol,
             fx("=IF(ISNUMBER({})=FALSE,{},{}*{})", coefficient, coefficient, coefficient,
                frame::rowOffsetR1C1(-g.BO)));
  // Non-content runs correct only sub-block 0 and report no Kd row.
  if (!in.contentRun) return std::nullopt;
  // The sigma and background-sigma blocks times the same coefficient.
  const auto subBlock = [&](long long k) {
    // Sub-block k multiplies its rows by the same coefficient reference and reads the measured
    // cell (k + 1) * BO rows above.
    putFormula(calc, g.calcCorrectedOffset + k * g.BO + 3, cc::kFirstChannel, g.calcCorrectedOffset + (k + 1) * g.BO - 2,
               lastCol, "=" + coefficient + "*" + frame::rowOffsetR1C1(static_cast<std::int32_t>(-(k + 1) * g.BO)));
  };
  subBlock(1);
  subBlock(2);
  if (!in.inclusion) return std::nullopt;
  // Inclusion runs hand subBlock to writeHostCorrection, whose result is returned as the Kd row.
  return writeHostCorrection(calc, g, subBlock);
}

}  // namespace peltrix::calibration::drift
