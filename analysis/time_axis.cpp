// The time column of every analysis, checked before anything is computed: the
// run reads it in seconds (the readings of the first second start each
// background, the integration length is whole seconds), so a file whose time
// cannot be seconds as the batch's others are (exported in minutes or in
// milliseconds) stops the run with its file and cause, instead of an empty
// background and detection limits of #DIV/0!, or a signal window that cannot be set.
#include "analysis/reading_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/side_by_side.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"

namespace peltrix::analysis {

namespace {

namespace asc = frame::analysis_sheet_columns;

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// The times of an analysis sheet's readings (the rows whose time and first
// channel are numbers): how many, the last, and the usual step between them.
struct TimeAxis {
  int readings = 0;
  double first = 0, last = 0, interval = 0;
};

TimeAxis timeAxisOf(const sheet::Sheet& s) {
  TimeAxis a;
  std::vector<double> steps;
  double previous = 0;
  const int rows = s.usedRange().row2;
  for (int r = 1; r <= rows; ++r) {
    const sheet::Value& t = s.storedValue(r, asc::kTime);
    if (!t.isNumber() || !s.storedValue(r, asc::kFirstChannel).isNumber()) continue;
    if (a.readings == 0) a.first = t.number();
    else steps.push_back(t.number() - previous);
    previous = t.number();
    a.last = std::max(a.readings == 0 ? t.number() : a.last, t.number());
    ++a.readings;
  }
  a.interval = medianOf(std::move(steps));
  return a;
}

// Ends the run with the message of the files whose time the run cannot read as seconds.
[[noreturn]] void stopOnTimeAxes(const std::vector<std::string>& lines, const std::string& title, Talk& talk) {
  constexpr std::size_t kShown = 25;
  std::string text = "The time column of these raw files cannot be seconds, as the run reads it:";
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n  " + lines[i];
  if (lines.size() > kShown) text += "\n  … and " + std::to_string(lines.size() - kShown) + " more files";
  talk.stop(text + "\nPlease export these analyses with their time in seconds. The calculation stops.",
            MsgStyle::OKWarning, title);
}

}  // namespace

void checkTimeAxes(sheet::Workbook& book, const TimeAxisInputs& in) {
  const std::size_t N = in.analyses.size();
  std::vector<const sheet::Sheet*> sheets(N);
  for (std::size_t k = 0; k < N; ++k) sheets[k] = book.sheet(in.analyses[k]);
  // Each sheet's time column read on its own thread: the sheets are only read here.
  std::vector<TimeAxis> axes(N);
  sideBySide(N, [&](std::size_t k) {
    if (sheets[k] != nullptr) axes[k] = timeAxisOf(*sheets[k]);
  });
  std::vector<double> intervals, perReading;
  for (std::size_t k = 0; k < N; ++k) {
    if (axes[k].readings >= 2 && axes[k].interval > 0 && axes[k].last > 0) {
      intervals.push_back(axes[k].interval);
      perReading.push_back(axes[k].last / axes[k].readings);
    }
  }
  const double usualInterval = medianOf(intervals), usualPerReading = medianOf(perReading);
  const auto off = [](double v, double usual) {
    return usual > 0 && (v > kTimeAxisFactor * usual || v < usual / kTimeAxisFactor);
  };
  const auto times = [](double v, double usual) {
    return number(v > usual ? v / usual : usual / v) + " times " + (v > usual ? "longer" : "shorter");
  };
  // The likely unit of a time axis whose steps are too long or too short for seconds.
  const auto unit = [](bool tooLong) {
    return std::string(": its time in another unit (") + (tooLong ? "milliseconds" : "minutes") + "?)";
  };
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < N; ++k) {
    const TimeAxis& a = axes[k];
    if (a.readings < 2) continue;  // no readings: the import's own question named it
    std::string why;
    if (!(a.interval > 0)) {
      why = ": its times do not increase from one reading to the next";
    } else if (off(a.interval, usualInterval)) {
      why = ", " + times(a.interval, usualInterval) + " than the step of the batch's analyses (a reading every " +
            number(usualInterval) + " s)" + unit(a.interval > usualInterval);
    } else if (a.interval > kLongestReadingStep) {
      why = ": " + number(a.interval) + " s from one reading to the next, where a laser acquisition reads every " +
            number(kLongestReadingStep) + " s or faster" + unit(true);
    } else if (a.last > 0 && off(a.last / a.readings, usualPerReading)) {
      // The steps fit, the span does not: the times do not start with the
      // acquisition, or jump (the run's readings per second are its readings over its last time).
      why = ": " + number(a.last) + " s over its readings, " + times(a.last / a.readings, usualPerReading) +
            " a reading than the batch's analyses (" + number(usualPerReading) +
            " s a reading): its times do not start with the acquisition, or jump";
    } else if (a.last < kShortestAcquisition) {
      why = ": an acquisition of " + number(a.last) + " s, where the integration takes whole seconds (at least " +
            number(kShortestAcquisition) + " s)" + unit(false);
    }
    if (why.empty()) continue;
    std::string file = in.fileOf ? in.fileOf(k) : std::string();
    if (file.empty()) file = in.analyses[k];
    lines.push_back(file + ": " + std::to_string(a.readings) + " readings at times from " + number(a.first) + " to " +
                    number(a.last) + ", one every " + number(a.interval) + why);
  }
  if (lines.empty()) return;
  stopOnTimeAxes(lines, in.messageTitle, *in.talk);
}

}  // namespace peltrix::analysis
