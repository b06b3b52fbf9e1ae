#include "results/uncalibrated_contents.h"

#include "common/run_state.h"
#include "common/services.h"
#include "frame/run_geometry.h"
#include "results/sheet_access.h"

namespace peltrix::results {

bool HasNoElementReferenceMaterial() { return run().EleStdNum <= 1; }

void LeaveUncalibratedContentsEmpty() {
  RunState& rs = run();
  if (!HasNoElementReferenceMaterial()) return;
  Sheet* es = runSheet("ElementSummary");
  if (es == nullptr) return;
  const frame::RunGeometry g = frame::runGeometry();
  if (g.N <= 0 || g.n <= 0) return;
  const auto clear = [&](std::int32_t row, std::int32_t col1) {
    if (row <= 0) return;
    es->clearContents(sheet::CellRect{row, col1, row + g.N - 1, g.lastChannelCol()});
  };
  clear(11, 4);
  clear(g.summaryValueRow, 5);
  if (rs.ProDataType == "LaserIsotopeAge") {
    clear(g.summaryUncertRow, 5);
    clear(g.summaryLODRow, 5);
  }
  showMessage("No element reference material was analysed in this run: element contents cannot be calibrated, "
              "and their columns stay empty.",
              MsgStyle::OKWarning, rs.MsgTitle);
}

}  // namespace peltrix::results
