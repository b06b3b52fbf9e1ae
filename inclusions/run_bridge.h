// The host subtraction on the run: the one place of inclusions/ that reads the
// run record. It gives the steps of host_subtraction.h the run's calculation
// workbook and the places of its analyses (the run's geometry), under the
// names the inclusion window calls.
#pragma once

#include <string>
#include <string_view>

#include "common/variant.h"
#include "inclusions/host_subtraction.h"

namespace peltrix::inclusions {

// Where the analyses of the run stand (its counts and anchor rows).
Places places();
// The steps on the run's workbook; a ui::StatementFailure when none is open.
InclusionSteps runSteps();
// A sheet of the run's workbook; a ui::StatementFailure when it or the workbook is missing.
sheet::Sheet& runSheet(std::string_view name);

// The steps of InclusionSteps on the run's workbook and places.
void WriteInclusionType(InclusionType t);
void WriteMethod(Method m);
void WriteNormalizingComponent(const std::string& text, int p);
void WriteNormalizingContent(int n, double value);
void WriteFeRatio(int n, double value);
void WriteTarget(int n, std::string_view text, bool recordOnly);
bool MarkElementTrace(int channel);
void KeepGivenValues();
void WriteGivenLookup(int channel);
void ClearGivenValues();
void WriteGivenCaption(const std::string& caption);
void WriteHostElement1(const std::string& label, int channel);
void WriteHostElement2(const std::string& label, int channel);
void ClearHostElement2(bool position);
Variant HostProportion(int n);
bool HostProportionOpen(int n);
bool IsReferenceMaterial(int n);
Variant CountOfElement(int n, int channel);
Variant InclusionRatio(int n);
Variant KdOfElement1(int n);
Variant KdFeMg(int n);
SolveOutcome SolveHostProportion(int n, Method m, double target, int channel1);
void RecoverHostProportion(int n);

}  // namespace peltrix::inclusions
