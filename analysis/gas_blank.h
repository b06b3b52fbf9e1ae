// Readings that begin with the signal, apart from the sheet: whether an
// analysis holds no gas blank before its ablation (the laser on from the first
// reading, as a multi-collector's baseline-subtracted cycles or a session that
// keeps its gas blanks in files of their own begin), measured against the gas
// blank of the batch's other analyses, and where such a signal ends.
// Positions count readings from 1.
#pragma once

#include <span>
#include <vector>

#include "common/thresholds.h"

namespace peltrix::analysis {

// The plateau of a signal: its highest median of kPlateauReadings (five)
// readings in a row (a spike of one or two readings does not move it); 0 with
// fewer (interval_rule.h). A window followed down from its plateau's end holds
// as many readings before it at least.
double signalPlateau(std::span<const double> x);

// The level of the first readings: the median of the first three.
double startLevel(std::span<const double> trace);

// Half the plateau: where a signal's rise begins and its fall ends
// (common/thresholds.h, with its reason).
inline constexpr double kHalfPlateau = thresholds::kHalfPlateau.value;

// How far above the batch's gas blank the first readings of an analysis
// without one stand, at least (a file cut in its gas blank stands at it).
inline constexpr double kAboveGasBlank = thresholds::kAboveGasBlank.value;
// The readings a trace needs before it is judged for a gas blank.
inline constexpr std::size_t kLeastGasBlankReadings =
    static_cast<std::size_t>(thresholds::kLeastGasBlankReadings.value);

// Whether the readings begin with the signal: the median of the first three
// readings already reaches half of the plateau, so no reading before the
// ablation lies at a blank level, or the first reading stands inside the rise
// of the main ablation (a file whose acquisition began after the laser fired:
// its first reading on the rise is signal, no background); and, where the
// batch's other analyses show their gas blank (`batchGasBlank`, the size of the
// trace's level there; NaN where no analysis of the batch has one), those first
// readings stand kAboveGasBlank times above it: readings of a gas blank alone (a
// file cut in it) begin with their own "plateau" too. Inside the rise: where
// the batch's gas blank is known, every reading (the robust trace's) up to the
// signal's onset stands kAboveGasBlank times above it; where it is not, every
// reading up to the main ablation stands above the trace's own gas blank's
// band (riseStartOf's) and the first kAboveGasBlank times above its lowest
// level (the washout's end). A trace without a positive plateau (no signal)
// counts as having a gas blank.
bool beginsWithoutGasBlank(std::span<const double> trace, double batchGasBlank);

// The first reading of the signal: the first whose median with its two
// neighbours reaches half of the plateau (1 when none does).
int signalOnset(std::span<const double> trace);

// Where the signal of readings without a gas blank leaves its plateau:
// plateauEndOf from the onset over `blank` (the batch's gas blank, 0 for
// baseline-subtracted readings), the washout below kAblationThreshold (a
// tenth) of the way from it to the plateau, as the main ablation of every
// analysis ends; the last reading when it never falls (a spot whole to the end).
int plateauEndWithoutGasBlank(std::span<const double> trace, int onset, double blank = 0);

// How far an isotope-ratio analysis' window follows its falling signal: from
// where the signal leaves its plateau (`plateauEnd`, plateauEndOf's) down to its
// last reading at half its plateau, where the fall is a spot drilling through
// its grain and not a washout, and no further than the first reading of
// another phase. A washout (the laser stopped: the cell empties within a second
// or so) follows a steady signal (at the plateau's end still kSteadyShare of the level
// of the kPlateauWindow readings before its last kPlateauWindow) and reaches
// half the plateau within kWashoutReadings readings of the plateau's end; a
// grain that the pit breaks through thins over seconds, slowly at first (its
// fall either leaves the plateau's band early and takes longer, or, slow, stays
// in the band long and falls there already). Another phase: a channel's ratio
// to the strongest channel that leaves the window's scatter (kPhaseSigmas of
// its robust scatter from `onset` to kPlateauWindow readings before
// `plateauEnd`, grown with the counting error as the signal falls), or a
// channel that rises above its level there (by kPhaseSigmas of its readings'
// robust scatter); each judged on the median of a reading and its two
// neighbours, from there on: the window then ends before the first. The
// readings kept are counts of the same grain: a ratio of one element holds
// through them. `trace` is the mean of the channels per reading, `background`
// its gas blank's level (0 without one); `channels` holds each channel's
// readings less its own background ([channel][position - 1]). `plateauEnd`
// where the signal does not fall so. With `corrected`, the ratio of the
// system corrected for its isobaric interferences is judged as a channel's
// ratio is, and the channels it corrects with (the analyte's and the
// interfering elements') only through it, and the ratios of the analyte
// element's other isotopes too: a grain zoned in an interfering element (Yb in
// a zircon) moves their ratios, and a signal that falls moves the mass bias of
// the isotopes of one element (a real Neptune spot's 178Hf/180Hf by 0.26 % as
// its grain thinned out to half), not the corrected one, where another grain
// or phase moves that too.
// The limits' reasons: common/thresholds.h.
inline constexpr int kWashoutReadings = static_cast<int>(thresholds::kWashoutReadings.value);
inline constexpr double kPhaseSigmas = thresholds::kPhaseSigmas.value;
inline constexpr double kSteadyShare = thresholds::kSteadyShare.value;
// A ratio corrected for its isobars, of channels at positions of `channels`:
// (analyte - sum of monitor_j x trueRatio_j x massRatio_j^beta) / reference,
// as the ratio blocks correct it, beta the mass bias of the reading (the
// exponential law: a measured ratio is the true one times its mass ratio to the
// beta) from biasUpper / reference against its true ratio, the median over the
// window; judgedThrough: the channels judged through the corrected ratio alone;
// ratiosThrough: the channels whose ratios are judged through it and their
// levels on their own (the analyte element's other isotopes: the ratio of two
// of them carries the instrument's mass bias alone, which follows the signal's
// load as a grain thins out, where another phase moves the corrected ratio).
struct CorrectedRatio {
  struct Isobar {
    std::size_t monitor;
    double trueRatio, massRatio;  // the isobar over its monitor
  };
  std::size_t analyte = 0, reference = 0, biasUpper = 0;
  double biasTrueRatio = 0, biasMassRatio = 0;
  std::vector<Isobar> isobars;
  std::vector<std::size_t> judgedThrough;
  std::vector<std::size_t> ratiosThrough;
};
int followedSignalEnd(std::span<const double> trace, double background, const std::vector<std::vector<double>>& channels,
                      int onset, int plateauEnd, const CorrectedRatio* corrected = nullptr);

}  // namespace peltrix::analysis
