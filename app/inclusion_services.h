// The inclusion road of the program: the inclusion window that the signal
// selection window's "Calculate inclusion/host ratio" opens, and its refresh
// at every change of analysis.
#pragma once

namespace peltrix::app {

// Called by InstallRunServices.
void InstallInclusionServices();

}  // namespace peltrix::app
