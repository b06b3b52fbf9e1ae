#include "results/concordia.h"

#include <cstdint>
#include <string>

#include "common/isotope_constants.h"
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
  const auto gridTo = [](std::int32_t col, std::string text) {
    return formulaTo(cr::kFirstGridRow, col, cr::kLastGridRow, col, std::move(text));
  };
  const auto ticksTo = [](std::int32_t col, std::string text) {
    return formulaTo(cr::kFirstGridRow, col, cr::kLastTickRow, col, std::move(text));
  };
  const std::string age = frame::colR1C1(cc::kAge), x = frame::colR1C1(cc::kX), y = frame::colR1C1(cc::kY);
  // The decay constants of 235U and 238U per Ma.
  const std::string l235 = formulaText(constants::kLambda235U), l238 = formulaText(constants::kLambda238U);
  const std::string xAbove = frame::r1c1(frame::rowOffset(-1), frame::atCol(cc::kX));
  const std::string yAbove = frame::r1c1(frame::rowOffset(-1), frame::atCol(cc::kY));
  applyWrites(
      rv, {
              // Age grid and the curve, cut just beyond the largest 207Pb/235U.
              valueAt(cr::kWindowRow, cc::kAge, 0.0),
              gridTo(cc::kAge, "=R[-1]C+if(R[-1]C<10,1, if(R[-1]C<100,10,if(R[-1]C<4800,100,0)))"),
              gridTo(cc::kX, fx("=IF((Exp({}*{})-1)<{}+IF({}>1000,1,0.5),(Exp({}*{})-1),R[-1]C)", l235, age, maxX,
                                age, l235, age)),
              gridTo(cc::kY, fx("=IF((Exp({}*{})-1)<{}+IF({}>1000,1,0.5),(Exp({}*{})-1),R[-1]C)", l235, age, maxX,
                                age, l238, age)),

              // Window of the plotted curve against the bounds typed into E197:F198.
              valueAt(cr::kLowerBoundRow, cc::kBoundCaption, "Min"),
              valueAt(cr::kWindowRow, cc::kBelowX, "Min"),
              valueAt(cr::kWindowRow, cc::kBelowY, "Min"),
              valueAt(cr::kUpperBoundRow, cc::kBoundCaption, "Max"),
              valueAt(cr::kWindowRow, cc::kAboveX, "Max"),
              valueAt(cr::kWindowRow, cc::kAboveY, "Max"),
              gridTo(cc::kBelowX, "=IF(" + x + "<" + lowerX + ",1,0)"),
              gridTo(cc::kAboveX, "=IF(" + x + "<" + upperX + ",IF(" + x + "<>" + xAbove + ",1,0),0)"),
              gridTo(cc::kBelowY, "=IF(" + y + "<" + lowerY + ",1,0)"),
              gridTo(cc::kAboveY, "=IF(" + y + "<" + upperY + ",IF(" + y + "<>" + yAbove + ",1,0),0)"),
              valueAt(cr::kWindowRow, cc::kTick, 0.0),
              formulaAt(cr::kWindowRow, cc::kBoundX,
                        "=IF(ISERROR(INDEX(" + ages + ",MIN(" + below + ")))=TRUE,0, IF(" + lowerX + "=0,0,INDEX(" +
                            ages + ",MIN(" + below + "))))"),
              formulaAt(cr::kWindowRow, cc::kBoundY,
                        "=IF(" + frame::rowR1C1(cr::kUpperBoundRow) + "=0,INDEX(" + ages + ",MATCH(MAX(" + xs + ")," +
                            xs + ",0)),INDEX(" + ages + ",MAX(" + above + ")))"),

              // Ticks.
              ticksTo(cc::kTick, "=INT((" + cellR1C1(cr::kWindowRow, cc::kBoundY) + "-" +
                                     cellR1C1(cr::kWindowRow, cc::kBoundX) + ")/100)*10+R[-1]C"),
              ticksTo(cc::kTickX, fx("=(EXP({}*{})-1)", l235, frame::colR1C1(cc::kTick))),
              ticksTo(cc::kTickY, fx("=(EXP({}*{})-1)", l238, frame::colR1C1(cc::kTick))),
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
  const std::int32_t vertical = cr::kVerticalBarRow, horizontal = cr::kHorizontalBarRow;
  applyWrites(
      rv, {
              // The active analysis.
              formulaAt(cr::kWindowRow, cc::kActiveName, "=" + ref(ActiveSampleName)),
              formulaAt(cr::kWindowRow, cc::kActiveNumber, "=" + ref(ActiveSampNum)),

              // Error cross.
              formulaAt(vertical, cc::kCrossX, "=" + x0),
              formulaAt(vertical + 1, cc::kCrossX, "=R[-1]C"),
              formulaAt(horizontal, cc::kCrossY, "=" + y0),
              formulaAt(horizontal + 1, cc::kCrossY, "=R[-1]C"),
              formulaAt(vertical, cc::kCrossY, "=" + y0 + "-" + sy),
              formulaAt(vertical + 1, cc::kCrossY, "=" + y0 + "+" + sy),
              formulaAt(horizontal, cc::kCrossX, "=" + x0 + "-" + sx),
              formulaAt(horizontal + 1, cc::kCrossX, "=" + x0 + "+" + sx),

              // Error ellipse: x = x0 + sx sin(a), y = y0 + sy (rho sin(a) + sqrt(1 - rho^2) cos(a)),
              // the 1-sigma ellipse of the correlated pair.
              formulaAt(cr::kEllipseCentreRow, cc::kEllipseX, "=" + x0),
              formulaAt(cr::kEllipseCentreRow, cc::kEllipseY, "=" + y0),
              formulaAt(cr::kEllipseSigmaRow, cc::kEllipseX, "=" + sx),
              formulaAt(cr::kEllipseSigmaRow, cc::kEllipseY, "=" + sy),
              formulaAt(cr::kEllipseRhoRow, cc::kEllipseY, "=IF(ISNUMBER(" + rho + ")=FALSE,0,MAX(-1,MIN(1," + rho + ")))"),
              valueAt(cr::kEllipseCaptionRow, cc::kEllipseAngle, 0.0),
              formulaAt(cr::kEllipseCaptionRow, cc::kEllipseAngle + 1, "=90"),
              valueAt(cr::kEllipseCaptionRow, cc::kEllipseX, "X"),
              valueAt(cr::kEllipseCaptionRow, cc::kEllipseY, "Y"),
          });
}

// The ellipse's points, 5 degrees apart.
void writeEllipsePoints(Sheet& rv) {
  const std::int32_t first = cr::kFirstEllipseRow;
  rv.setFormula(first, cc::kEllipseAngle, "=R[-1]C+5");
  rv.setFormula(first, cc::kEllipseAngle + 1, "=R[-1]C+5");
  const std::string sigma = frame::rowR1C1(cr::kEllipseSigmaRow), rhoCell = cellR1C1(cr::kEllipseRhoRow, cc::kEllipseY);
  rv.setFormula(first, cc::kEllipseX,
                "=" + cellR1C1(cr::kEllipseCentreRow, cc::kEllipseX) + "+" + sigma + "*SIN(RC[-2]*PI()/180)");
  rv.setFormula(first, cc::kEllipseY,
                "=" + cellR1C1(cr::kEllipseCentreRow, cc::kEllipseY) + "+" + sigma + "*(" + rhoCell +
                    "*SIN(RC[-3]*PI()/180)+SQRT(1-" + rhoCell + "^2)*SIN(RC[-2]*PI()/180))");
  sheet::autoFill(rv.cells(first, cc::kEllipseAngle, first, cc::kEllipseY),
                  rv.cells(first, cc::kEllipseAngle, cr::kLastEllipseRow, cc::kEllipseY));
}

}  // namespace

void PointActiveAnalysisPattern(sheet::Workbook& book, const frame::FigureDataRows& rows) {
  Sheet* rv = book.sheet(frame::kReferenceSheet);
  if (rv == nullptr) return;
  // The labels of "Report" columns E to R and the active analysis' values in
  // them: the block's header row and analysis rows, the pattern's columns
  // standing ten to the right of the results'.
  const frame::ColPart results = frame::colOffset(frame::report_columns::kFirstElement - cc::kFirstPattern);
  const std::string report = std::string(frame::kReportSheet) + "!";
  applyWrites(*rv, {
                       formulaTo(cr::kWindowRow, cc::kFirstPattern, cr::kWindowRow, cc::kLastPattern,
                                 "=" + report + frame::r1c1(frame::atRow(rows.header), results)),
                       formulaTo(cr::kPatternRow, cc::kFirstPattern, cr::kPatternRow, cc::kLastPattern,
                                 "=INDEX(" + report +
                                     frame::r1c1(frame::atRow(rows.analysisRow(1)), results,
                                                 frame::atRow(rows.analysisRow(kMaxAnalyses)), results) +
                                     "," + frame::referenceCellRef(cr::kWindowRow, cc::kActiveNumber) + ")"),
                   });
}

void BuildConcordiaCurve(sheet::Workbook& book, const frame::RunGeometry& g) {
  Sheet* rvp = book.sheet(frame::kReferenceSheet);
  if (rvp == nullptr) return;
  Sheet& rv = *rvp;
  writeCurve(rv, g);
  writeActiveAnalysis(rv, g);
  writeEllipsePoints(rv);
  // The block stands where the results leave room for it; "Report" holds no results yet.
  if (const Sheet* report = book.sheet(frame::kReportSheet)) PointActiveAnalysisPattern(book, frame::figureDataRows(*report));
}

}  // namespace peltrix::results
