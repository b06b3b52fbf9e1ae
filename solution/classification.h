// The replicate analyses of a solution run: analyses of the same solution
// measured more than once in the batch are marked "Rep" & k in column E of the
// analysis list of "Information" (rows 101 on), and each group is recorded in
// "Information" rows 35 and 36 (C35 the number of groups).
#pragma once

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::solution {

struct ClassificationInputs {
  long long analyses = 0;  // N: the list's rows 101 to 100 + N
  // The column of the list that names the solution of an analysis: C (the
  // sample name) for the makes whose export has an identifier and a sample
  // name (Agilent, Elan, POEMS3), B for the makes with one name column
  // (replicateKeyColumn of solution/run_bridge.h).
  int keyColumn = 3;
};
struct ClassificationResult {
  int groups = 0;  // the replicate groups (also in "Information" C35)
};

// Marks the replicate groups in the analysis list of "Information" `info`.
ClassificationResult ClassifySolutionList(sheet::Sheet& info, const ClassificationInputs& in);

}  // namespace peltrix::solution
