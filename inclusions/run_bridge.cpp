/*
 * Connects the host-subtraction steps to the current run. Each free function builds a new
 * InclusionSteps over the run's open calculation workbook and the places read from the run
 * geometry, then forwards one call to it. Nothing is kept between calls, so every call reads the
 * geometry and the workbook pointer again. With no workbook open, every step throws
 * ui::StatementFailure before any cell is read or written. runSheet makes the same check and then
 * hands the lookup to sheetOf.
 */
#include "inclusions/run_bridge.h"

#include "common/run_state.h"
#include "frame/run_geometry.h"
#include "ui/failure.h"

namespace peltrix::inclusions {

// Copies four fields of the geometry into Places in the order N, n, kdRowOffset,
// summaryInclValueRow. The geometry is read at each call, so a changed run is picked up by the
// next step.
Places places() {
  const frame::RunGeometry geo = frame::runGeometry();
  return Places{geo.N, geo.n, geo.kdRowOffset, geo.summaryInclValueRow};
}

InclusionSteps runSteps() {
  RunState& rs = run();
  // The check comes before *rs.ExcelBook is dereferenced, so an empty run fails with a message
  // instead of a null dereference.
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return InclusionSteps(*rs.ExcelBook, places());
}

sheet::Sheet& runSheet(std::string_view name) {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return sheetOf(*rs.ExcelBook, name);
}

// Each wrapper builds its own InclusionSteps, so no steps object lives from one call to the next.
void WriteInclusionType(InclusionType t) { runSteps().WriteInclusionType(t); }
void WriteMethod(Method m) { runSteps().WriteMethod(m); }
void WriteNormalizingComponent(const std::string& text, int p) { runSteps().WriteNormalizingComponent(text, p); }
void WriteNormalizingContent(int n, double value) { runSteps().WriteNormalizingContent(n, value); }
void WriteFeRatio(int n, double value) { runSteps().WriteFeRatio(n, value); }
void WriteTarget(int n, std::string_view text, bool recordOnly) { runSteps().WriteTarget(n, text, recordOnly); }
bool MarkElementTrace(int channel) { return runSteps().MarkElementTrace(channel); }
void KeepGivenValues() { runSteps().KeepGivenValues(); }
void WriteGivenLookup(int channel) { runSteps().WriteGivenLookup(channel); }
void ClearGivenValues() { runSteps().ClearGivenValues(); }
void WriteGivenCaption(const std::string& caption) { runSteps().WriteGivenCaption(caption); }
void WriteHostElement1(const std::string& label, int channel) { runSteps().WriteHostElement1(label, channel); }
void WriteHostElement2(const std::string& label, int channel) { runSteps().WriteHostElement2(label, channel); }
void ClearHostElement2(bool position) { runSteps().ClearHostElement2(position); }
Variant HostProportion(int n) { return runSteps().HostProportion(n); }
bool HostProportionOpen(int n) { return runSteps().HostProportionOpen(n); }
bool IsReferenceMaterial(int n) { return runSteps().IsReferenceMaterial(n); }
Variant CountOfElement(int n, int channel) { return runSteps().CountOfElement(n, channel); }
Variant InclusionRatio(int n) { return runSteps().InclusionRatio(n); }
Variant KdOfElement1(int n) { return runSteps().KdOfElement1(n); }
Variant KdFeMg(int n) { return runSteps().KdFeMg(n); }
// A goal that is not reached comes back as a status and a problem text in the outcome. It is not
// thrown, so the caller decides how to show it.
SolveOutcome SolveHostProportion(int n, Method m, double target, int channel1) {
  return runSteps().SolveHostProportion(n, m, target, channel1);
}
void RecoverHostProportion(int n) { runSteps().RecoverHostProportion(n); }

}  // namespace peltrix::inclusions
