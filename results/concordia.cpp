#include "results/concordia.h"

#include <cstdint>
#include <string>

#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "import/analysis_list.h"
#include "results/sheet_access.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::results {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::areaR1C1;
using frame::cellR1C1;
using frame::ref;
namespace cr = frame::concordia_rows;
namespace cc = frame::concordia_columns;

namespace {

// The age grid and the curve (cut just beyond the largest 207Pb/235U), the window of
// the plotted curve against the bounds typed in, and the ticks.
void writeCurve(Sheet& rv, const frame::RunGeometry& g) {
  const std::string maxX =
      "Max(" + frame::summaryRef(g.summaryValueRow, g.n + 6, g.summaryValueRow + g.N, g.n + 6) + ")";
  // The columns of the grid, the bounds typed in and the window found from them.
  const auto grid = [](std::int32_t col) { return areaR1C1(cr::kFirstGridRow, col, cr::kLastGridRow, col); };
  const std::string ages = grid(cc::kAge), xs = grid(cc::kX);
  const std::string lowerX = cellR1C1(cr::kLowerBoundRow, cc::kBoundX),
                    lowerY = cellR1C1(cr::kLowerBoundRow, cc::kBoundY);
  const std::string upperX = cellR1C1(cr::kUpperBoundRow, cc::kBoundX),
                    upperY = cellR1C1(cr::kUpperBoundRow, cc::kBoundY);
  const std::string below = "SUM(" + grid(cc::kBelowX) + "),SUM(" + grid(cc::kBelowY) + ")";
  const std::string above = "SUM(" + grid(cc::kAboveX) + "),SUM(" + grid(cc::kAboveY) + ")";
  applyWrites(
      rv, {
              // Age grid and the curve, cut just beyond the largest 207Pb/235U.
              valueAt(199, 1, 0.0),
              formulaTo(200, 1, 265, 1, "=R[-1]C+if(R[-1]C<10,1, if(R[-1]C<100,10,if(R[-1]C<4800,100,0)))"),
              formulaTo(200, 2, 265, 2,
                        "=IF((Exp(0.00098485*RC1)-1)<" + maxX + "+IF(RC1>1000,1,0.5),(Exp(0.00098485*RC1)-1),R[-1]C)"),
              formulaTo(200, 3, 265, 3,
                        "=IF((Exp(0.00098485*RC1)-1)<" + maxX + "+IF(RC1>1000,1,0.5),(Exp(0.000155125*RC1)-1),R[-1]C)"),

              // Window of the plotted curve against the bounds typed into E197:F198.
              valueAt(197, 4, "Min"),
              valueAt(199, 7, "Min"),
              valueAt(199, 9, "Min"),
              valueAt(198, 4, "Max"),
              valueAt(199, 8, "Max"),
              valueAt(199, 10, "Max"),
              formulaTo(200, 7, 265, 7, "=IF(RC2<" + lowerX + ",1,0)"),
              formulaTo(200, 8, 265, 8, "=IF(RC2<" + upperX + ",IF(RC2<>R[-1]C2,1,0),0)"),
              formulaTo(200, 9, 265, 9, "=IF(RC3<" + lowerY + ",1,0)"),
              formulaTo(200, 10, 265, 10, "=IF(RC3<" + upperY + ",IF(RC3<>R[-1]C3,1,0),0)"),
              valueAt(199, 4, 0.0),
              formulaAt(199, 5,
                        "=IF(ISERROR(INDEX(" + ages + ",MIN(" + below + ")))=TRUE,0, IF(" + lowerX + "=0,0,INDEX(" +
                            ages + ",MIN(" + below + "))))"),
              formulaAt(199, 6,
                        "=IF(" + frame::rowR1C1(cr::kUpperBoundRow) + "=0,INDEX(" + ages + ",MATCH(MAX(" + xs + ")," +
                            xs + ",0)),INDEX(" + ages + ",MAX(" + above + ")))"),

              // Ticks.
              formulaTo(200, 4, 209, 4,
                        "=INT((" + cellR1C1(cr::kWindowRow, cc::kBoundY) + "-" + cellR1C1(cr::kWindowRow, cc::kBoundX) +
                            ")/100)*10+R[-1]C"),
              formulaTo(200, 5, 209, 5, "=(EXP(0.00098485*RC4)-1)"),
              formulaTo(200, 6, 209, 6, "=(EXP(0.000155125*RC4)-1)"),
          });
}

// The active analysis: its name and number, its error cross, its element pattern
// and the centre, axes and correlation of its error ellipse.
void writeActiveAnalysis(Sheet& rv, const frame::RunGeometry& g) {
  // INDEX of the active analysis in a column of result block 1 (or 2).
  const std::string activeNumber = cellR1C1(cr::kWindowRow, cc::kActiveNumber);
  const auto active = [&](std::int32_t firstRow, std::int32_t col) {
    return "INDEX(" + frame::summaryRef(firstRow, col, firstRow + g.N, col) + "," + activeNumber + ")";
  };
  // The active analysis' point, its 1-sigma bars (its uncertainties of block 2)
  // and the error correlation that the report computes from the readings
  // (block 1, column DataColNum + 12; 0 until then).
  const std::string x0 = active(g.summaryValueRow, g.n + 6), y0 = active(g.summaryValueRow, g.n + 7);
  const std::string sx = active(g.summaryUncertRow, g.n + 6), sy = active(g.summaryUncertRow, g.n + 7);
  const std::string rho = active(g.summaryValueRow, g.D + 12);
  applyWrites(
      rv, {
              // The active analysis.
              formulaAt(199, 12, "=" + ref(ActiveSampleName)),
              formulaAt(199, 13, "=" + ref(ActiveSampNum)),

              // Error cross.
              formulaAt(200, 12, "=" + x0),
              formulaAt(201, 12, "=R[-1]C"),
              formulaAt(203, 13, "=" + y0),
              formulaAt(204, 13, "=R[-1]C"),
              formulaAt(200, 13, "=" + y0 + "-" + sy),
              formulaAt(201, 13, "=" + y0 + "+" + sy),
              formulaAt(203, 12, "=" + x0 + "-" + sx),
              formulaAt(204, 12, "=" + x0 + "+" + sx),

              // Error ellipse: x = x0 + sx sin(a), y = y0 + sy (rho sin(a) + sqrt(1 - rho^2) cos(a)),
              // the 1-sigma ellipse of the correlated pair.
              formulaAt(399, 4, "=" + x0),
              formulaAt(399, 5, "=" + y0),
              formulaAt(400, 4, "=" + sx),
              formulaAt(400, 5, "=" + sy),
              formulaAt(401, 5, "=IF(ISNUMBER(" + rho + ")=FALSE,0,MAX(-1,MIN(1," + rho + ")))"),
              valueAt(402, 2, 0.0),
              formulaAt(402, 3, "=90"),
              valueAt(402, 4, "X"),
              valueAt(402, 5, "Y"),
          });
}

// The ellipse's points, 5 degrees apart.
void writeEllipsePoints(Sheet& rv) {
  rv.setFormula(403, 2, "=R[-1]C+5");
  rv.setFormula(403, 3, "=R[-1]C+5");
  const std::string sigma = frame::rowR1C1(cr::kEllipseSigmaRow), rhoCell = cellR1C1(cr::kEllipseRhoRow, cc::kEllipseY);
  rv.setFormula(403, 4, "=" + cellR1C1(cr::kEllipseCentreRow, cc::kEllipseX) + "+" + sigma + "*SIN(RC[-2]*PI()/180)");
  rv.setFormula(403, 5,
                "=" + cellR1C1(cr::kEllipseCentreRow, cc::kEllipseY) + "+" + sigma + "*(" + rhoCell +
                    "*SIN(RC[-3]*PI()/180)+SQRT(1-" + rhoCell + "^2)*SIN(RC[-2]*PI()/180))");
  sheet::autoFill(rv.cells(403, 2, 403, 5), rv.cells(403, 2, 475, 5));
}

}  // namespace

void PointActiveAnalysisPattern(sheet::Workbook& book, const frame::FigureDataRows& rows) {
  Sheet* rv = book.sheet("R.V.");
  if (rv == nullptr) return;
  // The labels of "Report" columns E to R and the active analysis' values in them.
  applyWrites(*rv, {
                       formulaTo(199, 15, 199, 28, "=" + frame::reportRef(rows.header) + "[-10]"),
                       formulaTo(200, 15, 200, 28,
                                 fx("=INDEX(Report!R{}C[-10]:R{}C[-10],", rows.analysisRow(1),
                                    rows.analysisRow(kMaxAnalyses)) +
                                     frame::referenceCellRef(cr::kWindowRow, cc::kActiveNumber) + ")"),
                   });
}

void BuildConcordiaCurve(sheet::Workbook& book, const frame::RunGeometry& g) {
  Sheet* rvp = book.sheet("R.V.");
  if (rvp == nullptr) return;
  Sheet& rv = *rvp;
  writeCurve(rv, g);
  writeActiveAnalysis(rv, g);
  writeEllipsePoints(rv);
  // The block stands where the results leave room for it; "Report" holds no results yet.
  if (const Sheet* report = book.sheet("Report")) PointActiveAnalysisPattern(book, frame::figureDataRows(*report));
}

}  // namespace peltrix::results
