// The signal of an isotope-ratio analysis apart from the sheet: whether the
// readings of a multi-collector begin without a gas blank (the laser on from
// the first cycle, the instrument's own baseline already subtracted), and
// where the signal of the ratio's denominator ends (a spot that drills
// through its grain). Positions count readings from 1.
#pragma once

#include <span>

namespace peltrix::analysis {

// The plateau of a signal: its highest median of five readings in a row
// (a spike of one or two readings does not move it); 0 with fewer than five.
double signalPlateau(std::span<const double> x);

// Whether the readings begin with the signal: the median of the first three
// readings already reaches half of the plateau, so no reading before the
// ablation lies at the blank level of baseline-subtracted readings. A trace
// without a positive plateau (no signal) counts as having a gas blank.
bool beginsWithoutGasBlank(std::span<const double> trace);

// The first reading of the signal: the first whose median with its two
// neighbours reaches half of the plateau (1 when none does).
int signalOnset(std::span<const double> trace);

// Where the signal of the ratio's denominator ends: the last reading before
// the first three in a row below a tenth of its plateau (the plateau from
// `onset` on), sought from the first reading at half of the plateau on (an
// onset on the rise ends nothing); 0 when it never falls so (or only within
// the last two readings).
int denominatorEnd(std::span<const double> denominator, int onset);

}  // namespace peltrix::analysis
