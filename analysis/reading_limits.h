// Where the readings of the analysis sheets stand and how far they reach: the
// rows the reading counts and ranges end at, the first reading row the
// template finds, the readings of a sheet as its counts give them, and the
// checks before anything is computed (an analysis too long for its sheet, a
// time column that cannot be seconds).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/talk.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::analysis {

// The last row that the counts and ranges of the readings end at in a run of
// ordinary analyses; a run with a longer analysis reaches its last reading
// (LastReadingRow), at most row kReadingRowLimit.
inline constexpr int kLastReadingRow = 3000;
inline constexpr int kReadingRowLimit = 10000;
// The readings of a sheet as its reading count A18 and its time span B18 give
// them (=Count and =Max of the time column D from F0 to LastReadingRow()),
// from the readings as they stand, so that nothing else is calculated first.
struct ReadingSpan {
  int count = 0;
  double max = 0;         // the largest time; 0 without readings
  bool maxError = false;  // an error in the column: =Max gives the error
};
ReadingSpan readingSpan(const frame::AnalysisSheet& s, int F0, int lastRow);
// The times of the sheet's readings: the numbers of its time column from F0 to
// lastRow, in order.
std::vector<double> readingTimes(const frame::AnalysisSheet& s, int F0, int lastRow);
// The last row of the analysis sheets that the reading counts and ranges end
// at: row kLastReadingRow, or the last reading of the run's longest analysis
// (`longest` readings from F0) when that lies further down.
int lastReadingRow(int F0, std::optional<int> longest);
// The row of an analysis sheet's first reading, F0, as the template finds it
// (the smallest time of D21:D100, the second smallest where that is 0): the
// first row of the readings, below the channel labels and any row the export
// writes between them (a Qtegra export's dwell times). None without a time.
std::optional<int> firstReadingRow(frame::AnalysisSheet& t);
// Whether a reading (a number in the time column D) stands below `row`.
bool hasReadingsBelow(frame::AnalysisSheet& s, int row);

// Stops the run before anything is computed when an analysis has readings
// past row kReadingRowLimit of its sheet: a message names the analysis, its
// readings and the limit, and the program ends.
void checkAnalysisLengths(sheet::Workbook& book, const std::vector<std::string>& analyses,
                          const std::string& messageTitle, Talk& talk);

// The time column of every analysis (its readings: the rows whose time and
// first channel are numbers), checked before anything is computed. A file
// whose usual step between readings is more than kTimeAxisFactor times longer
// or shorter than the batch's median step, whose last time over its readings
// (the run's seconds a reading) is that far off the batch's median while the
// steps fit (times that do not start with the acquisition; a long or a cut
// acquisition keeps it), whose times do not increase, whose acquisition is
// shorter than kShortestAcquisition seconds (the integration takes whole
// seconds: a batch exported in minutes) or whose step is longer than
// kLongestReadingStep seconds (a batch exported in milliseconds) cannot be in
// seconds: one message names each file with its times, the cause and its
// likely unit (steps too long: milliseconds; too short: minutes), and the
// program ends. `fileOf`: the raw file of analysis k (from 0; its name where
// none or empty), asked only of the files named.
// The three limits and their reasons: common/thresholds.h.
inline constexpr double kTimeAxisFactor = thresholds::kTimeAxisFactor.value;
inline constexpr double kShortestAcquisition = thresholds::kShortestAcquisition.value;
inline constexpr double kLongestReadingStep = thresholds::kLongestReadingStep.value;
struct TimeAxisInputs {
  std::vector<std::string> analyses;
  std::function<std::string(std::size_t)> fileOf;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
void checkTimeAxes(sheet::Workbook& book, const TimeAxisInputs& in);

}  // namespace peltrix::analysis
