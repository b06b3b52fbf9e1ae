// The inclusion window Inclusion ("Melt/Fluid inclusion"): in a laser run of
// sample type "Inclusion" the analyst sets here the kind of inclusion, the
// component that normalises the inclusion contents, Fe2+/TFe, and how the host
// mineral is subtracted from each analysis (method, elements, given value),
// and solves the host proportion of the current analysis ("Subtract host") or
// takes it back ("Recover").
//
// The window keeps no data of its own: every choice goes into cells of
// "Information" (inclusions/host_subtraction.h), which the calculation's
// formulas read. It is opened, modeless, by the signal selection window's menu
// item "Calculate inclusion/host ratio", which carries a check mark while the
// window is open; the analysis switch refreshes it through the navigation hook
// LoadDataForInclusion.
#pragma once

namespace peltrix::ui {
class Window;
}

namespace peltrix::inclusionwindow {

// Creates the window afresh in the current application (replacing an earlier
// one); the program calls it once at start-up, tests before each case.
void InstallInclusionWindow();
// The window (installing it when that has not happened yet).
ui::Window& Inclusion();
// Shows the window modeless; each showing of an unloaded window runs its load.
void ShowInclusionWindow();

// The controls, menus and handlers (design time).
void DesignInclusion(ui::Window& w);

// Public method: fills the per-analysis boxes for the current analysis
// (mode 1), and after a change of method also empties the given values of
// every analysis (mode 2). Does nothing while the signal selection window's
// item "Calculate inclusion/host ratio" has no check mark.
void LoadDataForInclusion(int mode);

}  // namespace peltrix::inclusionwindow
