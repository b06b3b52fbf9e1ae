#include "analysis/channel_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/paths.h"
#include "common/side_by_side.h"
#include "common/talk.h"
#include "common/thresholds.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "import/laser_import.h"

namespace peltrix::analysis {

namespace {

namespace asc = frame::analysis_sheet_columns;

std::string percent(double share) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f %%", 100 * share);
  return buf;
}

std::string rate(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4G", v);
  return buf;
}

std::string rawFileOf(int i, sheet::Sheet* info, const ChannelCheckInputs& in) {
  return rawFileOfAnalysis(info, i, in.analysisName(i), in.rawFolder, in.rawDataExt, in.make);
}

// An analysis ablated where a channel's signal stands kAblationRise times above
// its first kStartReadings readings (the gas blank's start) and kCountingRate
// (cps) besides; the batch's usual count
// rate in a channel above which a silent analysis names its channel as likely
// dead (kDeadChannelRate); a mean negative beyond kNegativeMeanErrors standard
// errors (common/thresholds.h).
constexpr int kStartReadings = static_cast<int>(thresholds::kStartReadings.value);
constexpr double kCountingRate = thresholds::kCountingRate.value;
constexpr double kAblationRise = thresholds::kAblationRise.value;
constexpr double kDeadChannelRate = thresholds::kDeadChannelRate.value;
constexpr double kNegativeMeanErrors = thresholds::kNegativeMeanErrors.value;

struct Stats {
  int n = 0;
  double sum = 0, sum2 = 0;
  void add(double v) {
    ++n;
    sum += v;
    sum2 += v * v;
  }
  double mean() const { return n ? sum / n : 0; }
  // The mean lies below 0 by more than kNegativeMeanErrors standard errors of it.
  bool negative() const {
    if (n < 2) return false;
    const double m = mean();
    const double var = std::max(0.0, (sum2 - n * m * m) / (n - 1));
    return m < 0 && -m > kNegativeMeanErrors * std::sqrt(var / n);
  }
};

// What the readings of the batch show per channel.
struct ChannelScan {
  struct Negative {
    int analysis, column;
    double share;
    bool background;
    double mean;
  };
  std::vector<Negative> negatives;
  // Per channel: the analyses without signal, and the mean count rate of the others.
  std::map<int, std::vector<int>> silent;
  std::map<int, std::vector<double>> levels;
  // Per analysis: whether any channel's signal rises far above its first
  // readings (an ablation took place: a file cut in its gas blank shows none).
  std::vector<bool> ablated;
};

// A saturated channel: its readings at the channel's top scatter far below
// the counting statistics of that count rate, over kSaturatedReadings
// consecutive readings or more. A count rate R read over a dwell of d seconds
// counts R d ions, so that its readings scatter by sqrt(R / d) cps at least
// (the aerosol's flicker adds more); a clipped detector repeats its ceiling to
// within a count or two (an exactly flat top, or one that alternates by a
// count, or carries a count or two of noise). A reading is at the top where it
// lies within kClipBand of that least scatter below the channel's highest count
// rate: readings there scatter by a quarter of their counting statistics at
// most. The dwell is the channel's own where its readings are whole counts over
// one (countQuantum: one count, 1 / d, its smallest reading above 0, where some
// readings count none), at any count rate; otherwise the reading's time dt, the longest a dwell can be, and
// only where a reading at the top holds kLeastClipCounts counts or more in it
// (volts of a Faraday cup count no ions, and a rate corrected beyond its counts
// shows no count): there one count is no longer far below the counting
// scatter, and only readings exactly at the top are at it.
// The limits' reasons: common/thresholds.h.
struct FlatTop {
  int column;
  double top;        // the channel's highest count rate
  double low;        // the lowest count rate of the readings at the top
  double scatter;    // the least counting scatter of the top (cps)
  int readings;      // the longest run of readings at the top
  int firstReading;  // the run's first reading (1-based)
};
constexpr int kSaturatedReadings = static_cast<int>(thresholds::kSaturatedReadings.value);
constexpr double kClipBand = thresholds::kClipBand.value;
constexpr double kLeastClipCounts = thresholds::kLeastClipCounts.value;
constexpr double kCountStepShare = thresholds::kCountStepShare.value;

// One count of a channel whose readings are whole counts over its dwell (cps):
// where some readings count none (0: the channel counts single ions at its
// gas blank), its smallest reading above 0, where no two of its readings lie
// closer than that (less kCountStepShare, the rounding of the written values)
// and it is one count of a dwell no longer than the reading (`dt` seconds); 0
// where the readings show no such count (volts, rates corrected beyond their
// counts, a channel that never counts none). In two steps: the count the
// readings would have (countCandidate, one pass), then whether they are whole
// counts of it (wholeCounts, a sort of the readings).
double countCandidate(const std::vector<double>& values, double dt) {
  // The count first: most channels never count none, and need no more.
  bool none = false;
  double count = std::numeric_limits<double>::infinity();
  for (const double x : values)
    if (x == 0) none = true;
    else if (x > 0 && x < count) count = x;
  if (!none || !std::isfinite(count) || !(dt > 0) || count * dt < 1) return 0;
  return count;
}

bool wholeCounts(const std::vector<double>& values, double count) {
  std::vector<double> v;
  for (const double x : values)
    if (std::isfinite(x) && x >= 0) v.push_back(x);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  for (std::size_t k = 1; k < v.size(); ++k)
    if (v[k] - v[k - 1] < (1 - kCountStepShare) * count) return false;
  return true;
}

// The longest run of readings at the channel's top (`values` in reading
// order, NaN where a reading holds no number), read `dt` seconds apart; none
// where it is shorter than kSaturatedReadings or the top is not positive.
std::optional<FlatTop> saturatedTop(int column, const std::vector<double>& values, double dt) {
  double top = -std::numeric_limits<double>::infinity();
  for (const double v : values)
    if (std::isfinite(v)) top = std::max(top, v);
  if (!(top > 0)) return std::nullopt;
  // The least counting scatter of the top: by the channel's own dwell (`count`: one
  // count of it) where its readings count whole ions, else by the reading's time.
  const auto scatterOf = [&](double count) {
    return count > 0 ? std::sqrt(top * count) : dt > 0 ? std::sqrt(top / dt) : 0;
  };
  const auto bandOf = [&](double count) {
    return count > 0 || (dt > 0 && top * dt >= kLeastClipCounts) ? kClipBand * scatterOf(count) : 0;
  };
  // The longest run of readings within `band` of the top.
  const auto longestRun = [&](double band) {
    FlatTop longest{column, top, top, 0, 0, 0};
    int run = 0;
    double low = top;
    for (std::size_t p = 0; p < values.size(); ++p) {
      const double v = values[p];
      if (!(std::isfinite(v) && v >= top - band)) {
        run = 0;
        continue;
      }
      low = run++ == 0 ? v : std::min(low, v);
      if (run > longest.readings) longest = {column, top, low, 0, run, static_cast<int>(p) + 2 - run};
    }
    return longest;
  };
  // Whether the readings are whole counts of their smallest one above 0 takes a sort of
  // them: asked only where the wider of the two bands holds a run long enough (a narrower
  // band holds no longer run than a wider one).
  const double candidate = countCandidate(values, dt);
  if (candidate > 0 && longestRun(std::max(bandOf(candidate), bandOf(0))).readings < kSaturatedReadings)
    return std::nullopt;
  const double count = candidate > 0 && wholeCounts(values, candidate) ? candidate : 0;
  FlatTop longest = longestRun(bandOf(count));
  if (longest.readings < kSaturatedReadings) return std::nullopt;
  longest.scatter = scatterOf(count);
  return longest;
}

// What one analysis' readings show: found side by side for the analyses
// (each reads its own sheet only) and merged in the analyses' order.
struct Findings {
  std::vector<frame::ChannelMark> marks;
  std::vector<int> silent;                     // channel columns without signal
  std::vector<std::pair<int, double>> levels;  // channel column, mean count rate
  std::vector<ChannelScan::Negative> negatives;
  std::vector<FlatTop> flatTops;
  bool ablated = false;
};

// The channels of analysis i on its sheet (its values calculated before): a
// channel of one value is marked without signal, one whose signal does not
// rise above its background below detection; negative means are kept for the
// notice.
Findings scanAnalysis(const sheet::Sheet& s, int i, const ChannelCheckInputs& in) {
  Findings out;
  const int lastCol = asc::kFirstChannel + in.g.n - 1;
  // What each reading row says for every channel, read once: whether it holds a reading
  // (a time), and whether it counts to the background (flag 1) or the signal (flag 3).
  enum : unsigned char { kReading = 1, kBackground = 2, kSignal = 4 };
  const int rows = std::max(0, in.lastRow - in.g.F0 + 1);
  std::vector<unsigned char> row(static_cast<std::size_t>(rows));
  std::vector<double> steps;  // from one reading's time to the next
  double previous = std::numeric_limits<double>::quiet_NaN();
  for (int r = in.g.F0; r <= in.lastRow; ++r) {
    const sheet::Value& t = s.storedValue(r, asc::kTime);
    if (!t.isNumber()) continue;
    if (!std::isnan(previous)) steps.push_back(t.number() - previous);
    previous = t.number();
    const sheet::Value& b = s.storedValue(r, asc::kBackgroundFlag);
    const sheet::Value& f = s.storedValue(r, asc::kSignalFlag);
    row[static_cast<std::size_t>(r - in.g.F0)] = static_cast<unsigned char>(
        kReading | (b.isNumber() && b.number() == asc::kBackgroundMark ? kBackground : 0) |
        (f.isNumber() && f.number() == asc::kSignalMark ? kSignal : 0));
  }
  const double dt = medianOf(std::move(steps));
  std::vector<double> values;  // the channel's readings in order (NaN: no number)
  for (int c = asc::kFirstChannel; c <= lastCol; ++c) {
    Stats all, bg, sig, start;  // start: the first kStartReadings readings (the gas blank's start)
    int negativeReadings = 0;
    bool oneValue = true;
    double first = 0;
    values.clear();
    for (int r = in.g.F0; r <= in.lastRow; ++r) {
      const unsigned char kind = row[static_cast<std::size_t>(r - in.g.F0)];
      if (!(kind & kReading)) continue;
      const sheet::Value& value = s.storedValue(r, c);
      if (!value.isNumber()) {
        values.push_back(std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      const double v = value.number();
      values.push_back(v);
      if (all.n == 0) first = v;
      oneValue = oneValue && v == first;
      all.add(v);
      if (start.n < kStartReadings) start.add(v);
      negativeReadings += v < 0;
      if (kind & kBackground) bg.add(v);
      if (kind & kSignal) sig.add(v);
    }
    if (all.n == 0) {
      // Readings, none of them a number in this channel (each value left out, as the
      // import named): no content can stand on it, never 0.
      if (!values.empty()) out.marks.push_back({i, c, frame::ChannelMark::Kind::NoSignal, 0, true});
      continue;
    }
    if (!oneValue) out.levels.emplace_back(c, all.mean());
    if (sig.n > 0 && sig.mean() > kAblationRise * std::max(start.mean(), 0.0) + kCountingRate) out.ablated = true;
    if (oneValue) {
      out.marks.push_back({i, c, frame::ChannelMark::Kind::NoSignal, first});
      out.silent.push_back(c);
      continue;
    }
    if (const std::optional<FlatTop> flat = saturatedTop(c, values, dt)) out.flatTops.push_back(*flat);
    if (bg.negative() || sig.negative())
      out.negatives.push_back({i, c, static_cast<double>(negativeReadings) / all.n, bg.negative(),
                               bg.negative() ? bg.mean() : sig.mean()});
    // The net signal of the statistics row: 0 where the signal does not rise above the background.
    const sheet::Value& net = s.storedValue(frame::statistics_rows::kSignal, c);
    if (in.standardLayout && net.isNumber() && net.number() <= 0)
      out.marks.push_back({i, c, frame::ChannelMark::Kind::BelowDetection});
  }
  return out;
}

// Dead channels: no signal where the batch's other analyses count strongly
// (their median count rate above kDeadChannelRate), hardly an element one
// sample lacks. Each a note of the run and a line of the notice.
void noteDeadChannels(ChannelScan& scan, const ChannelCheckInputs& in, std::vector<std::string>& lines) {
  for (const auto& [c, analyses] : scan.silent) {
    std::vector<double>& others = scan.levels[c];
    std::sort(others.begin(), others.end());
    bool ablatedAll = true;
    for (const int a : analyses) ablatedAll = ablatedAll && scan.ablated[static_cast<std::size_t>(a)];
    const bool dead = ablatedAll && !others.empty() && others[others.size() / 2] > kDeadChannelRate;
    if (!dead) continue;  // the result sheets name it where they mark a content
    std::string names;
    for (std::size_t k = 0; k < analyses.size(); ++k) names += (k ? ", " : "") + in.analysisName(analyses[k]);
    const std::string note = in.channel(c) + ": no signal in " + names +
                             " (every reading the same, the gas blank included), where the batch's other analyses "
                             "count " + rate(others[others.size() / 2]) +
                             " cps: a dead detector channel, or an element the sample lacks.";
    frame::addRunNote(note);
    lines.push_back(note);
  }
}

}  // namespace

std::string rawFileOfAnalysis(sheet::Sheet* info, int i, const std::string& name,
                              const std::filesystem::path& rawFolder, const std::string& rawDataExt,
                              const InstrumentMake& make) {
  std::string listed = info ? info->text(frame::analysisRow(i), frame::analysis_columns::kListedName) : std::string();
  if (listed.empty()) listed = name;
  // A name that cannot name a file (the list refuses it) names none here either.
  if (!fileNameFault(listed).empty() || !fileNameFault(listed + rawDataExt).empty()) return listed;
  const auto p = laserDataFile(rawFolder, listed, rawDataExt, make);
  return p.empty() ? listed : p.string();
}

std::string ChannelCheckInputs::analysisName(int i) const {
  return i >= 1 && i <= static_cast<int>(analyses.size()) ? analyses[static_cast<std::size_t>(i - 1)] : std::string();
}

std::string ChannelCheckInputs::channel(int column) const {
  const int k = column - asc::kFirstChannel;
  return k >= 0 && k < static_cast<int>(channels.size()) ? channels[static_cast<std::size_t>(k)] : std::string();
}

void checkChannelsOfEachAnalysis(sheet::Workbook& book, const ChannelCheckInputs& in) {
  const int N = in.g.N;
  if (N < 1 || in.g.n < 1 || in.g.F0 < 1) return;
  sheet::Sheet* info = book.sheet("Information");
  std::vector<const sheet::Sheet*> sheets(static_cast<std::size_t>(N));
  for (int i = 1; i <= N; ++i) sheets[static_cast<std::size_t>(i - 1)] = book.sheet(in.analysisName(i));
  // Everything the reads see is calculated once, here; the sheets are then only read.
  sheet::Application& app = book.application();
  if (app.calculation() == sheet::CalcMode::Automatic) app.calculate();
  std::vector<Findings> found(sheets.size());
  sideBySide(found.size(), [&](std::size_t k) {
    if (sheets[k] != nullptr) found[k] = scanAnalysis(*sheets[k], static_cast<int>(k) + 1, in);
  });
  ChannelScan scan;
  scan.ablated.assign(static_cast<std::size_t>(N) + 1, false);
  for (int i = 1; i <= N; ++i) {
    const Findings& f = found[static_cast<std::size_t>(i - 1)];
    for (const frame::ChannelMark& m : f.marks) frame::channelMarks().push_back(m);
    for (const int c : f.silent) scan.silent[c].push_back(i);
    for (const auto& [c, mean] : f.levels) scan.levels[c].push_back(mean);
    scan.negatives.insert(scan.negatives.end(), f.negatives.begin(), f.negatives.end());
    scan.ablated[static_cast<std::size_t>(i)] = f.ablated;
  }

  std::vector<std::string> lines;
  noteDeadChannels(scan, in, lines);
  for (int i = 1; i <= N; ++i)
    for (const FlatTop& f : found[static_cast<std::size_t>(i - 1)].flatTops) {
      const std::string readings = std::to_string(f.readings) + " consecutive readings (from reading " +
                                   std::to_string(f.firstReading) + ")";
      const std::string what =
          f.low == f.top ? ": its highest count rate, " + rate(f.top) + " cps, repeats over " + readings
                         : ": its count rate stays within " + rate(f.top - f.low) + " cps of its highest, " +
                               rate(f.top) + " cps, over " + readings +
                               ", far below the counting scatter of that rate (" + rate(f.scatter) +
                               " cps at least)";
      const std::string note = rawFileOf(i, info, in) + " (" + in.analysisName(i) + "), " + in.channel(f.column) +
                               what + ": a flat top, as a saturated detector gives; the channel reads low there.";
      lines.push_back(note);
      frame::addRunNote(note);
      if (info) frame::addAnalysisComment(*info, i, "Flat top: " + in.channel(f.column));
    }
  for (const ChannelScan::Negative& n : scan.negatives) {
    const std::string note = rawFileOf(n.analysis, info, in) + ", " + in.channel(n.column) + ": " + percent(n.share) +
                             " of the readings are negative, and its " + (n.background ? "background" : "signal") +
                             " reads " + rate(n.mean) +
                             " cps on average, below 0 beyond its counting noise (a count rate is never negative: a "
                             "damaged export, or one the software subtracted a background from).";
    lines.push_back(note);
    frame::addRunNote(note);
    if (info) frame::addAnalysisComment(*info, n.analysis, "Negative count rates: " + in.channel(n.column));
  }
  if (!lines.empty())
    in.talk->notice(frame::notesMessage("Channels that no count rate of theirs can support were found:", lines),
                    MsgStyle::OKWarning, in.messageTitle);
}

}  // namespace peltrix::analysis
