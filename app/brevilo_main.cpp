// Brevilo, the content viewer: it shows the window that ShowContent names
// (driven by a UI script when headless); started alone, it says what it needs
// and ends with exit code 1.
#include "ui/program_main.h"
#include "viewer/content_viewer.h"

int main(int argc, char** argv) {
  using namespace peltrix;
  return ui::programMain(argc, argv, "Brevilo", [] {
    viewer::InstallViewerWindows();
    if (!viewer::ShowSelectedContent()) {
      // Started alone: it says what it is for, and the run is no success.
      ui::app().frontEnd().reportFailure(
          "Brevilo shows one of Peltrix's information windows when Peltrix asks for it: start Peltrix and "
          "choose \"MainFunctions\" > \"Calculation coefficient of element and oxide\", "
          "\"SignalSelectionTips\" or \"ReferencesForCitation\" in its start-up window.");
      ui::endProgram(1);
    }
    return true;
  }, ui::programHelp("Brevilo",
                     "Brevilo, the content viewer, shows the information window that Peltrix's start-up window asks "
                     "for (the element\nand oxide factors, the signal-selection tips, the references); started "
                     "alone it says so and ends with exit code 1.",
                     "The user guide: docs/first-start.md of the source tree."));
}
