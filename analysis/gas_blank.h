// Readings that begin with the signal, apart from the sheet: whether an
// analysis holds no gas blank before its ablation (the laser on from the first
// reading, as a multi-collector's baseline-subtracted cycles or a session that
// keeps its gas blanks in files of their own begin), measured against the gas
// blank of the batch's other analyses, and where such a signal ends.
// Positions count readings from 1.
#pragma once

#include <span>

namespace peltrix::analysis {

// The plateau of a signal: its highest median of five readings in a row
// (a spike of one or two readings does not move it); 0 with fewer than five.
double signalPlateau(std::span<const double> x);

// The level of the first readings: the median of the first three.
double startLevel(std::span<const double> trace);

// How far above the batch's gas blank the first readings of an analysis
// without one stand, at least (a file cut in its gas blank stands at it).
inline constexpr double kAboveGasBlank = 10;

// Whether the readings begin with the signal: the median of the first three
// readings already reaches half of the plateau, so no reading before the
// ablation lies at a blank level, and, where the batch's other analyses show
// their gas blank (`batchGasBlank`, the size of the trace's level there; NaN
// where no analysis of the batch has one), those first readings stand
// kAboveGasBlank times above it: readings of a gas blank alone (a file cut in it) begin
// with their own "plateau" too. A trace without a positive plateau (no
// signal) counts as having a gas blank.
bool beginsWithoutGasBlank(std::span<const double> trace, double batchGasBlank);

// The first reading of the signal: the first whose median with its two
// neighbours reaches half of the plateau (1 when none does).
int signalOnset(std::span<const double> trace);

// Where the signal of readings without a gas blank leaves its plateau:
// plateauEndOf from the onset over `blank` (the batch's gas blank, 0 for
// baseline-subtracted readings), the washout below a tenth of the way from it
// to the plateau; the last reading when it never falls (a spot whole to the end).
int plateauEndWithoutGasBlank(std::span<const double> trace, int onset, double blank = 0);

}  // namespace peltrix::analysis
