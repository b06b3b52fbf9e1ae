#include "calibration/drift_axis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/sheet_cells.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

namespace {

namespace ac = frame::analysis_columns;
namespace cc = frame::calculation_columns;

// Day 0 of the spreadsheets' date-times, 1899-12-30, lies 25569 days before 1970-01-01.
constexpr double kUnixEpochDay = 25569;
constexpr double kSecondsADay = 86400;

// The analyses that keep their times: the longest run of analyses, in list
// order, whose times rise strictly, the first such run where several are as
// long (so that of two equal times the later one is the one out of order).
// `times` holds analyses 1 to N (index 0 unused), none where an analysis has no
// usable time.
std::vector<bool> inOrder(const std::vector<std::optional<double>>& times) {
  const std::size_t n = times.size();
  // longest[i]: the length of the longest rising run that starts at i.
  std::vector<int> longest(n, 0);
  int best = 0;
  for (std::size_t i = n; i-- > 1;) {
    if (!times[i]) continue;
    int l = 1;
    for (std::size_t j = i + 1; j < n; ++j)
      if (times[j] && *times[j] > *times[i]) l = std::max(l, longest[j] + 1);
    longest[i] = l;
    best = std::max(best, l);
  }
  std::vector<bool> kept(n, false);
  std::optional<double> last;
  for (std::size_t i = 1; i < n && best > 0; ++i)
    if (times[i] && longest[i] == best && (!last || *times[i] > *last)) {
      kept[i] = true;
      last = times[i];
      --best;
    }
  return kept;
}

// A date-time's day and month the other way round, where both are months.
std::optional<double> dayAndMonthSwapped(double t) {
  using namespace std::chrono;
  const double days = std::floor(t);
  const sys_days day{std::chrono::days{static_cast<long long>(days - kUnixEpochDay)}};
  const year_month_day ymd{day};
  const unsigned d = static_cast<unsigned>(ymd.day()), m = static_cast<unsigned>(ymd.month());
  if (d > 12 || d == m) return std::nullopt;
  const year_month_day other{ymd.year(), month{d}, std::chrono::day{m}};
  if (!other.ok()) return std::nullopt;
  return static_cast<double>(sys_days{other}.time_since_epoch().count()) + kUnixEpochDay + (t - days);
}

std::string placeText(int a, int p, int q) {
  // (a - p) / (q - p) as a formula prints it.
  return "(" + std::to_string(a) + "-" + std::to_string(p) + ")/(" + std::to_string(q) + "-" +
         std::to_string(p) + ")";
}

}  // namespace

double ClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The local time's fields as if they were UTC: the day count and the clock of the local date.
  const auto day = std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} /
                                         static_cast<unsigned>(local.tm_mon + 1) / static_cast<unsigned>(local.tm_mday)};
  return static_cast<double>(day.time_since_epoch().count()) + kUnixEpochDay +
         (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / kSecondsADay;
}

bool DriftAxis::keepsItsTime(int a) const {
  return std::none_of(misplaced.begin(), misplaced.end(), [a](const MisplacedTime& m) { return m.analysis == a; });
}

namespace {

// The place by number of a misplaced analysis between the times of the kept
// analyses p and q (p < q), as a formula: on the line through their times at
// its analysis number (between them, or beyond one of them where it has kept
// analyses on one side only).
std::string placedBetween(int a, int p, int q) {
  const std::string tp = frame::analysisRowRef(ac::kAcquired, p), tq = frame::analysisRowRef(ac::kAcquired, q);
  return "(" + tp + "+(" + tq + "-" + tp + ")*" + placeText(a, p, q) + ")";
}

const MisplacedTime* misplacedOf(const std::vector<MisplacedTime>& all, int a) {
  for (const MisplacedTime& m : all)
    if (m.analysis == a) return &m;
  return nullptr;
}

// The two kept analyses a misplaced one is placed by: those before and after
// it, or the two nearest on its one side.
std::pair<int, int> placingPair(const MisplacedTime& m, const std::vector<bool>& kept) {
  if (m.before != 0 && m.after != 0) return {m.before, m.after};
  const int n = static_cast<int>(kept.size()) - 1;
  if (m.after != 0) {
    int second = 0;
    for (int k = m.after + 1; k <= n && second == 0; ++k)
      if (kept[static_cast<std::size_t>(k)]) second = k;
    return {m.after, second};
  }
  int second = 0;
  for (int k = m.before - 1; k >= 1 && second == 0; --k)
    if (kept[static_cast<std::size_t>(k)]) second = k;
  return {second, m.before};
}

}  // namespace

std::string DriftAxis::ofAnalysis(int a, std::int32_t listRow) const {
  if (!alongTime) return frame::cellR1C1(listRow, cc::kNumber);
  const MisplacedTime* m = misplacedOf(misplaced, a);
  if (m == nullptr) return frame::analysisRowRef(ac::kAcquired, a);
  std::vector<bool> kept(static_cast<std::size_t>(g.N) + 1, false);
  for (int k = 1; k <= g.N; ++k) kept[static_cast<std::size_t>(k)] = keepsItsTime(k);
  const auto [p, q] = placingPair(*m, kept);
  return placedBetween(a, p, q);
}

std::string DriftAxis::ofCoefficientRow(int a) const {
  if (!alongTime) return frame::colR1C1(cc::kNumber);
  if (keepsItsTime(a))
    return frame::analysisRef(ac::kAcquired, frame::analysisRow(0) - (g.calcDriftCoefOffset + 2));
  return ofAnalysis(a, 0);
}

namespace {

// The times of a run's analyses 1 to N (index 0 unused): those read, and those
// that can carry the session (not in the future).
struct ReadTimes {
  std::vector<std::optional<double>> read, usable;
};

// The kept analyses at the batch's ends, each against the kept one beside it:
// more than kClockMargin from it, and within it with its day and month the
// other way round. Those it finds are kept no more; returns them.
std::vector<bool> endsReadTheOtherWay(const ReadTimes& times, std::vector<bool>& kept) {
  std::vector<bool> found(kept.size(), false);
  std::vector<int> order;
  for (std::size_t a = 1; a < kept.size(); ++a)
    if (kept[a]) order.push_back(static_cast<int>(a));
  // An end taken away leaves two kept analyses at least.
  if (order.size() < 3) return found;
  const auto readTheOtherWay = [&](int end, int beside) {
    const double t = *times.usable[static_cast<std::size_t>(end)], u = *times.usable[static_cast<std::size_t>(beside)];
    const std::optional<double> other = dayAndMonthSwapped(t);
    return std::abs(t - u) > kClockMargin && other && std::abs(*other - u) <= kClockMargin &&
           (end < beside ? *other < u : *other > u);
  };
  for (const auto& [end, beside] : {std::pair{order.front(), order[1]}, std::pair{order.back(), order[order.size() - 2]}})
    if (readTheOtherWay(end, beside)) kept[static_cast<std::size_t>(end)] = false, found[static_cast<std::size_t>(end)] = true;
  return found;
}

// Analysis a, kept out of the times' order: its reason, the kept analyses
// beside it, the one whose time it breaks, and its date with day and month
// the other way round where that would stand between them.
MisplacedTime misplacedTime(int a, const ReadTimes& times, const std::vector<bool>& kept, bool dayAndMonth,
                            const std::vector<std::string>& names) {
  const auto i = static_cast<std::size_t>(a);
  const int n = static_cast<int>(kept.size()) - 1;
  MisplacedTime m;
  m.analysis = a;
  m.name = names[i];
  m.read = times.read[i];
  for (int k = a - 1; k >= 1 && m.before == 0; --k)
    if (kept[static_cast<std::size_t>(k)]) m.before = k;
  for (int k = a + 1; k <= n && m.after == 0; ++k)
    if (kept[static_cast<std::size_t>(k)]) m.after = k;
  const auto timeOf = [&](int k) { return k == 0 ? std::optional<double>() : times.usable[static_cast<std::size_t>(k)]; };
  if (!m.read) {
    m.fault = TimeFault::Missing;
  } else if (dayAndMonth) {
    m.fault = TimeFault::DayAndMonth;
    m.neighbour = m.before != 0 ? m.before : m.after;
  } else if (!times.usable[i]) {
    m.fault = TimeFault::Future;
  } else if (m.before != 0 && *m.read <= *timeOf(m.before)) {
    m.fault = *m.read == *timeOf(m.before) ? TimeFault::SameAsBefore : TimeFault::BeforeEarlier;
    m.neighbour = m.before;
  } else {
    m.fault = TimeFault::AfterLater;
    m.neighbour = m.after;
  }
  if (m.neighbour != 0) {
    m.neighbourName = names[static_cast<std::size_t>(m.neighbour)];
    m.neighbourTime = timeOf(m.neighbour);
  }
  if (m.read && m.fault != TimeFault::SameAsBefore) {
    const std::optional<double> swapped = dayAndMonthSwapped(*m.read);
    const bool fits = swapped && (m.before == 0 || *swapped > *timeOf(m.before)) &&
                      (m.after == 0 || *swapped < *timeOf(m.after));
    if (fits) m.swapped = swapped;
  }
  return m;
}

const std::string kAlong = "The drift correction runs along the ";

// The note of a run whose drift runs along its analysis numbers, the
// analyses whose times do not carry it named.
std::string numbersNote(const ReadTimes& times, const std::vector<bool>& kept, const std::vector<std::string>& names) {
  if (std::none_of(times.read.begin(), times.read.end(), [](const auto& t) { return t.has_value(); }))
    return kAlong + "analysis numbers: the run holds no acquisition time of its analyses.";
  constexpr int kNamed = 3;
  const int n = static_cast<int>(kept.size()) - 1;
  std::string listed;
  int out = 0;
  for (int a = 1; a <= n; ++a) {
    if (kept[static_cast<std::size_t>(a)]) continue;
    if (out < kNamed) listed += (out ? ", " : "") + names[static_cast<std::size_t>(a)];
    ++out;
  }
  if (out > kNamed) listed += " and " + std::to_string(out - kNamed) + " more";
  return kAlong + "analysis numbers: the acquisition times of " + std::to_string(out) + " of " + std::to_string(n) +
         " analyses are missing or out of the order of the list (" + listed + ").";
}

// The note of a run whose drift runs along its times, the analyses placed by number named.
std::string timesNote(const std::vector<MisplacedTime>& misplaced) {
  std::string note = kAlong + "acquisition times of the analyses (\"Information\", column \"Acquired\")";
  if (!misplaced.empty()) {
    std::string names;
    for (std::size_t k = 0; k < misplaced.size(); ++k)
      names += (k == 0 ? "" : k + 1 == misplaced.size() ? " and " : ", ") + misplaced[k].name;
    const bool one = misplaced.size() == 1;
    note += ", " + names + " placed between " + (one ? "its" : "their") + " neighbours by " +
            (one ? "its analysis number" : "their analysis numbers");
  }
  return note + ".";
}

}  // namespace

DriftAxis DriftAxisOf(sheet::Sheet& info, const frame::RunGeometry& g, double now) {
  DriftAxis axis{g};
  const int n = g.N;
  axis.names.assign(static_cast<std::size_t>(n) + 1, "");
  ReadTimes times{std::vector<std::optional<double>>(static_cast<std::size_t>(n) + 1),
                  std::vector<std::optional<double>>(static_cast<std::size_t>(n) + 1)};
  for (int a = 1; a <= n; ++a) {
    const auto i = static_cast<std::size_t>(a);
    axis.names[i] = info.text(frame::analysisRow(a), ac::kSheetName);
    const sheet::Value t = info.value(frame::analysisRow(a), ac::kAcquired);
    if (!t.isNumber()) continue;
    times.read[i] = t.number();
    if (t.number() <= now + kClockMargin) times.usable[i] = t.number();
  }
  std::vector<bool> kept = inOrder(times.usable);
  const std::vector<bool> dayAndMonth = endsReadTheOtherWay(times, kept);
  const int keptCount = static_cast<int>(std::count(kept.begin(), kept.end(), true));
  axis.alongTime = n >= 1 && keptCount >= 2 && keptCount >= kLeastTimedShare * n;
  if (!axis.alongTime) {
    axis.note = numbersNote(times, kept, axis.names);
    return axis;
  }
  for (int a = 1; a <= n; ++a)
    if (!kept[static_cast<std::size_t>(a)])
      axis.misplaced.push_back(misplacedTime(a, times, kept, dayAndMonth[static_cast<std::size_t>(a)], axis.names));
  // The kept analyses at their times, each misplaced one at its place by number.
  axis.at.assign(static_cast<std::size_t>(n) + 1, 0.0);
  for (int a = 1; a <= n; ++a)
    if (kept[static_cast<std::size_t>(a)]) axis.at[static_cast<std::size_t>(a)] = *times.usable[static_cast<std::size_t>(a)];
  for (const MisplacedTime& m : axis.misplaced) {
    const auto [p, q] = placingPair(m, kept);
    const double tp = axis.at[static_cast<std::size_t>(p)], tq = axis.at[static_cast<std::size_t>(q)];
    axis.at[static_cast<std::size_t>(m.analysis)] = tp + (tq - tp) * (m.analysis - p) / static_cast<double>(q - p);
  }
  axis.note = timesNote(axis.misplaced);
  return axis;
}

}  // namespace peltrix::calibration
