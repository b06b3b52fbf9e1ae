// The channels of every analysis checked once its intervals stand, before the
// contents are calculated: what a channel of one analysis cannot carry.
//
// - A channel that reads one value (0) in every reading of the analysis, its
//   gas blank included, has no signal: its content, uncertainty and detection
//   limit read frame::kNoSignalMark (never 0 with an uncertainty of 0), and a standard
//   so marked is left out of that channel's calibration; a note of the run
//   names it. Where the batch's other analyses count strongly in that channel
//   (their median above 10^4 cps) its detector was likely dead: one notice
//   names the analyses (an element a mineral lacks, which the others barely
//   show, is no such case). So is a channel none of whose readings holds a
//   number (each value left out, as the import's notice named them): its own
//   note of the run says so.
// - A channel whose background or signal readings are negative beyond their
//   counting noise (their mean below 0 by more than three standard errors) is
//   named in one notice with its file and its share of negative readings, and
//   kept as a note of the run.
// - A channel whose readings at its top scatter far below their counting
//   statistics over ten consecutive readings or more has a flat top, as a
//   saturated detector gives: its highest count rate repeated, or readings
//   within half the least counting scatter of that rate below it, a clipped
//   detector's one count or two. The scatter is that of the channel's own
//   dwell (sqrt(rate / dwell)) where its readings are whole counts of one (its
//   gas blank counts none and one), at any count rate: two counts of wobble at
//   540 counts a reading are named. Otherwise (volts, rates corrected beyond
//   their counts) it is sqrt(rate / the reading's seconds), and only the
//   repeated highest counts where a reading there holds under 1000 counts.
//   Real plateaus scatter by their counting statistics and more. Named in the
//   notice with its file, analysis and run of readings, kept as a note of the
//   run, and the analysis' comment says "Flat top: <channel>".
// - A channel whose signal does not rise above its background (the net signal
//   of the statistics row "Sig-Bg" is 0) gives no content: its content and
//   uncertainty read frame::kBelowDetectionMark while that holds, never 0.
// The marks are the run's (frame/run_notes.h), dropped with its notes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/run_types.h"
#include "common/talk.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}

namespace peltrix::analysis {

// What the check takes: the batch's analyses and channel labels (analysis i,
// channel k at i - 1, k - 1), the geometry (N, n, F0) and the last reading
// row, the layout (not an inclusion run), where the raw files stand, and the
// title of its notice.
struct ChannelCheckInputs {
  std::vector<std::string> analyses;
  std::vector<std::string> channels;
  frame::RunGeometry g;
  int lastRow = 0;
  bool standardLayout = true;
  std::filesystem::path rawFolder;
  std::string rawDataExt;
  InstrumentMake make;
  std::string messageTitle;

  std::string analysisName(int i) const;  // "" beyond the batch
  std::string channel(int column) const;  // the label of the channel in a sheet column
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The check of every analysis of a laser element-content or U-Pb run.
void checkChannelsOfEachAnalysis(sheet::Workbook& book, const ChannelCheckInputs& in);

// The raw file of analysis i (`name`) as the import took it from `rawFolder`
// (the list's name from "Information" where the import renamed the analysis);
// the name where no file can be told.
std::string rawFileOfAnalysis(sheet::Sheet* info, int i, const std::string& name,
                              const std::filesystem::path& rawFolder, const std::string& rawDataExt,
                              const InstrumentMake& make);

}  // namespace peltrix::analysis
