// The channels an isotope system's run cannot go without: those whose absence
// stops (or leaves empty) its block of the template sheet. Each system's list
// comes from the table its block's stops read (isotope_scheme.cpp for Sr, Nd,
// Os and Hf, isotope_upb.cpp for Pb, isotope_li.cpp for Li), so that
// scripts/batch.sh, which refuses a batch that does not fit a system before
// its run (peltrix-batch-list --needs), cannot say otherwise than the run.
#pragma once

#include <string>
#include <vector>

#include "common/run_types.h"

namespace peltrix::analysis {

// One need: the isotopes ("173Yb", as the blocks look them up) of which at
// least one must be measured (one isotope, or a choice: "171Yb", "172Yb").
using ChannelNeed = std::vector<std::string>;

// The needs of an isotope-ratio run of `type` (LiIsoRatio ... PbIsoRatio): the
// isotopes every run needs, by mass, then the choices, in the order the block
// tries them. A need that the isotopes needed anyway meet is left out (the
// Hf run's Yb pair "173Yb/171Yb, 172Yb/171Yb or 173Yb/172Yb", with 173Yb
// needed anyway, is a choice of 171Yb or 172Yb). Empty for other types.
std::vector<ChannelNeed> ChannelsTheRunNeeds(peltrix::ProDataType type);

}  // namespace peltrix::analysis
