// The signal of an isotope-ratio analysis apart from the sheet: whether the
// readings of a multi-collector begin without a gas blank (the laser on from
// the first cycle, the instrument's own baseline already subtracted), and
// where such a signal ends. Positions count readings from 1.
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

// Where the signal of readings without a gas blank (the baseline already
// subtracted: a background of 0) leaves its plateau: plateauEndOf from the
// onset, the washout below a tenth of the plateau; the last reading when it
// never falls (a spot whole to the end).
int plateauEndWithoutGasBlank(std::span<const double> trace, int onset);

}  // namespace peltrix::analysis
