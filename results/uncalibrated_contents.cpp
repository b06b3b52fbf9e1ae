/*
 * Empties the content cells of "ElementSummary" when a run has no element reference material, then
 * lets WriteContentsWithoutElementReferenceMaterial state why.
 */
#include "results/uncalibrated_contents.h"

#include "results/content_basis.h"
#include "results/sheet_access.h"

namespace peltrix::results {

void LeaveUncalibratedContentsEmpty(sheet::Workbook& book, const UncalibratedContents& in) {
  if (!in.noElementReferenceMaterial) return;
  Sheet* es = book.sheet("ElementSummary");
  if (es == nullptr) return;
  const frame::RunGeometry& g = in.geometry;
  if (g.N <= 0 || g.n <= 0) return;
  const auto clear = [&](std::int32_t row, std::int32_t col1) {
    if (row <= 0) return;
    // Each block spans N analysis rows: with N = 5 from row 11, rows 11 to 15 are cleared up to
    // the last channel column.
    es->clearContents(sheet::CellRect{row, col1, row + g.N - 1, g.lastChannelCol()});
  };
  clear(11, 4);
  clear(g.summaryValueRow, 5);
  if (in.ageRun) {
    clear(g.summaryUncertRow, 5);
    clear(g.summaryLODRow, 5);
  }
  WriteContentsWithoutElementReferenceMaterial(book);
}

}  // namespace peltrix::results
