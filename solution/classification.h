// The replicate analyses of a solution run: analyses of the same solution
// measured more than once in the batch are marked "Rep" & k in column E of the
// analysis list of "Information" (rows 101 on), and each group is recorded in
// "Information" rows 35 and 36 (C35 the number of groups).
#pragma once

#include <string>

#include "common/run_state.h"

namespace peltrix::solution {

void ClassifySolutionList();

// The column of the analysis list that names the solution of an analysis: C
// (the sample name) for the makes whose export has an identifier and a sample
// name (Agilent, Elan, POEMS3), B for the makes with one name column.
int replicateKeyColumn(InstrumentMake make);

}  // namespace peltrix::solution
