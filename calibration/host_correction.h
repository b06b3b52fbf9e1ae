// Inclusion runs: the host-corrected inclusion rates of "Calculation" (the
// drift-corrected mixture less the host times its proportion F), their sigma
// blocks and the partition coefficients (Kd) of the two host-subtraction
// elements.
#pragma once

#include <functional>

#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibration::drift {

// Writes them below the drift-corrected blocks; `subBlock(k)` writes drift-
// corrected sub-block k. Returns the Kd row.
int writeHostCorrection(sheet::Sheet& calc, const frame::RunGeometry& g, const std::function<void(long long)>& subBlock);

}  // namespace peltrix::calibration::drift
