// The time axis of the drift correction: the analyses' acquisition times
// ("Information", column "Acquired", which the import fills from each raw
// file's header), or the analysis numbers where the times cannot carry the
// session. An analysis without a readable time, or whose time breaks the order
// of its neighbours (not after the analysis before it, not before the one
// after it, in the future), is placed between its neighbours by its analysis
// number and named with the reason; the rest of the batch keeps its times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/thresholds.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibration {

// The drift runs along the acquisition times where at least kLeastTimedShare
// of the analyses keep theirs (and two at least); a time more than
// kClockMargin days past the computer's clock lies in the future, and so far
// from the analysis beside it at an end of the batch a date read in the wrong
// order where its day and month the other way round stand within it
// (common/thresholds.h).
inline constexpr double kLeastTimedShare = thresholds::kLeastTimedShare.value;
inline constexpr double kClockMargin = thresholds::kClockMargin.value;

// Why an analysis' time does not place it in the session.
enum class TimeFault : unsigned char {
  Missing,       // its raw file carries none that could be read
  Future,        // it lies in the future
  SameAsBefore,  // the time of the analysis before it
  BeforeEarlier, // before the analysis listed before it
  AfterLater,    // after the analysis listed after it
  // At an end of the batch, more than kClockMargin from the analysis beside it,
  // where its date with day and month the other way round stands beside it.
  DayAndMonth,
};

// An analysis placed between its neighbours by its analysis number.
struct MisplacedTime {
  int analysis = 0;
  std::string name;                // its sheet name
  TimeFault fault = TimeFault::Missing;
  std::optional<double> read;      // the time it carries (a spreadsheet date-time)
  int neighbour = 0;               // the analysis whose time it breaks (0: none)
  std::string neighbourName;
  std::optional<double> neighbourTime;
  // Its date read with day and month the other way round, where that would
  // stand between its neighbours (a date of two numbers read in the order the
  // batch's others do not have).
  std::optional<double> swapped;
  int before = 0, after = 0;       // the kept analyses it is placed between (0: none on that side)
};

struct DriftAxis {
  frame::RunGeometry g;
  bool alongTime = false;
  // The times of analyses 1 to N (index 0 unused): the acquisition time, the
  // place by number of a misplaced one; empty along the analysis numbers.
  std::vector<double> at;
  std::vector<MisplacedTime> misplaced;  // along the times only
  std::vector<std::string> names;        // the sheet names of analyses 1 to N (index 0 unused)
  std::string note;                      // what the notes of "Report" say of the axis

  // The x of analysis a as a formula writes it in a row of its own (the QC
  // list): the number in list row `listRow`, column A, or its acquisition
  // time, or its place between the times of its neighbours.
  std::string ofAnalysis(int a, std::int32_t listRow) const;
  // The x of analysis a in its row of the coefficient block: the number in
  // column A, or its acquisition time by a reference its row shares with the
  // other rows, or its place between its neighbours.
  std::string ofCoefficientRow(int a) const;
  // Whether analysis a keeps its own time (along the analysis numbers: every analysis).
  bool keepsItsTime(int a) const;
  // x of analysis a as a number: its time or its analysis number.
  double x(int a) const { return alongTime ? at[static_cast<std::size_t>(a)] : a; }
};

// The axis of a run whose "Information" lists its N analyses, `now` the
// computer's clock as a spreadsheet date-time.
DriftAxis DriftAxisOf(sheet::Sheet& info, const frame::RunGeometry& g, double now);

// The computer's clock (local time) as a spreadsheet date-time.
double ClockNow();

}  // namespace peltrix::calibration
