#include "app/inclusion_services.h"

#include "inclusionwindow/inclusion_window.h"
#include "navigation/navigation.h"

namespace peltrix::app {

void InstallInclusionServices() {
  // The signal selection window's "Calculate inclusion/host ratio" shows the
  // window through its link (InstallSignalWindowLinks).
  inclusionwindow::InstallInclusionWindow();
  navigation::navigationHooks().LoadDataForInclusion = [](int mode) { inclusionwindow::LoadDataForInclusion(mode); };
}

}  // namespace peltrix::app
