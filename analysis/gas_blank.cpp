// Readings that begin with the signal: analyses without a gas blank before
// their ablation, whose background stays empty (nothing of the signal is taken
// for a background), told against the gas blank of the batch's other analyses;
// their signal ends where it leaves its plateau, by the rule of every analysis
// (interval_rule.h), over the batch's gas blank (a multi-collector's baseline).
#include "analysis/gas_blank.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detail.h"
#include "analysis/interval_rule.h"
#include "common/talk.h"
#include "common/side_by_side.h"
#include "frame/analysis_cells.h"
#include "frame/isotope_init.h"
#include "sheet/value.h"

namespace peltrix::analysis {

namespace {

bool allFinite(std::span<const double> x) {
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

// The median and the robust scatter (1.4826 times the median absolute
// deviation) of the finite values; both NaN without one.
struct Spread {
  double median = std::numeric_limits<double>::quiet_NaN(), sigma = std::numeric_limits<double>::quiet_NaN();
};
Spread spreadOf(std::vector<double> v) {
  std::erase_if(v, [](double x) { return !std::isfinite(x); });
  if (v.empty()) return {};
  Spread s;
  s.median = medianOf(v);
  for (double& x : v) x = std::abs(x - s.median);
  s.sigma = 1.4826 * medianOf(std::move(v));
  return s;
}

// The median of a value at positions p - 1, p and p + 1 (those that exist and are finite).
template <class At>
double medianOfThree(At at, int p, int n) {
  std::vector<double> v;
  for (int q = std::max(1, p - 1); q <= std::min(n, p + 1); ++q)
    if (const double x = at(q); std::isfinite(x)) v.push_back(x);
  if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

double signalPlateau(std::span<const double> x) {
  const int n = static_cast<int>(x.size());
  if (n < kPlateauReadings) return 0;
  const std::vector<double> medians = slidingMedians(x, kPlateauReadings);
  return *std::max_element(medians.begin(), medians.end());
}

double startLevel(std::span<const double> trace) { return trace.empty() ? 0 : windowMedian(trace, 0, 2); }

namespace {

// Whether a trace long enough and finite, whose signal plateau is `plateau`, begins at that level (see
// beginsWithoutGasBlank).
bool beginsAtPlateau(std::span<const double> trace, double plateau, double batchGasBlank) {
  const double start = startLevel(trace);
  if (!(plateau > 0 && start >= kHalfPlateau * plateau)) return false;
  return std::isnan(batchGasBlank) || start > kAboveGasBlank * std::abs(batchGasBlank);
}

// Whether a trace long enough and finite begins inside the rise of its main
// ablation (see beginsWithoutGasBlank): against the batch's gas blank where it
// is known, else against the trace's own (its washout's end).
bool beginsInRise(std::span<const double> trace, double batchGasBlank) {
  if (!std::isnan(batchGasBlank)) {
    // Every reading up to the signal's onset far above the batch's gas blank.
    const std::vector<double> r = robustTrace(trace);
    const int onset = signalOnset(trace);
    for (int p = 1; p <= std::max(1, onset - 1); ++p)
      if (!(r[static_cast<std::size_t>(p - 1)] > kAboveGasBlank * std::abs(batchGasBlank))) return false;
    return true;
  }
  const MainAblation ablation = findMainAblation(trace);
  if (!ablation.found || riseStartOf(trace, ablation) != 1) return false;
  return trace.front() > kAboveGasBlank * std::abs(ablation.background);
}

// Whether a trace long enough and finite, whose signal plateau is `plateau`,
// begins with its signal: at its plateau or inside its rise.
bool beginsWithSignal(std::span<const double> trace, double plateau, double batchGasBlank) {
  return beginsAtPlateau(trace, plateau, batchGasBlank) || (plateau > 0 && beginsInRise(trace, batchGasBlank));
}

}  // namespace

bool beginsWithoutGasBlank(std::span<const double> trace, double batchGasBlank) {
  if (trace.size() < kLeastGasBlankReadings || !allFinite(trace)) return false;
  return beginsWithSignal(trace, signalPlateau(trace), batchGasBlank);
}

int signalOnset(std::span<const double> trace) {
  const double plateau = signalPlateau(trace);
  for (int p = 0; p < static_cast<int>(trace.size()); ++p)
    if (windowMedian(trace, p - 1, p + 1) >= kHalfPlateau * plateau) return p + 1;
  return 1;
}

int plateauEndWithoutGasBlank(std::span<const double> trace, int onset, double blank) {
  const int n = static_cast<int>(trace.size());
  if (n < kPlateauReadings || !allFinite(trace)) return n;
  const double plateau = signalPlateau(trace);
  if (!std::isfinite(blank) || !(plateau > blank)) blank = 0;
  if (!(plateau > 0)) return n;
  // Over the gas blank (0 where the instrument subtracted its baseline): the
  // signal has washed out below a tenth of the way to its plateau.
  return plateauEndOf(trace, blank, blank + kAblationThreshold * (plateau - blank), onset, n);
}

namespace {

using Channels = std::vector<std::vector<double>>;

// What tells another phase from the grain of a window: each channel's level
// and its ratio to the strongest channel, and the corrected ratio where one is
// given (the channels it corrects with judged through it alone), their medians
// and robust scatters over the window's readings `onset` to `judged`.
class PhaseWatch {
 public:
  PhaseWatch(const Channels& channels, int n, int onset, int judged, const CorrectedRatio* corrected)
      : channels_(channels), n_(n), corrected_(corrected), own_(channels.size(), true),
        ownRatio_(channels.size(), true) {
    if (corrected_) {
      for (const std::size_t k : corrected_->judgedThrough)
        if (k < own_.size()) own_[k] = ownRatio_[k] = false;
      for (const std::size_t k : corrected_->ratiosThrough)
        if (k < own_.size()) ownRatio_[k] = false;
    }
    levels_.resize(channels.size());
    ratios_.resize(channels.size());
    const auto over = [&](auto value) {
      std::vector<double> v;
      for (int p = onset; p <= judged; ++p) v.push_back(value(p));
      return spreadOf(std::move(v));
    };
    for (std::size_t k = 0; k < channels.size(); ++k) {
      if (!own_[k]) continue;
      levels_[k] = over([&](int p) { return channel(k, p); });
      if (!own_[strongest_] || levels_[k].median > levels_[strongest_].median) strongest_ = k;
    }
    for (std::size_t k = 0; k < channels.size(); ++k)
      if (ownRatio_[k]) ratios_[k] = over([&](int p) { return ratio(k, p); });
    if (corrected_) {
      // The mass bias of the window (its median ratio against the true one).
      const double measured = over([&](int p) {
        return quotient(channel(corrected_->biasUpper, p), channel(corrected_->reference, p));
      }).median;
      const double beta = std::log(measured / corrected_->biasTrueRatio) / std::log(corrected_->biasMassRatio);
      for (const CorrectedRatio::Isobar& i : corrected_->isobars)
        shares_.push_back(i.trueRatio * std::pow(i.massRatio, std::isfinite(beta) ? beta : 0.0));
      correctedSpread_ = over([&](int p) { return correctedAt(p); });
    }
  }

  // Whether reading p leaves the window (each quantity judged on the median of
  // the reading and its two neighbours): a channel above its level by
  // kPhaseSigmas of its scatter, or a ratio off its median by kPhaseSigmas of
  // its scatter grown by `grown` (counting errors grow as the signal falls).
  bool departs(int p, double grown) const {
    const auto off = [&](const Spread& spread, auto value) {
      return spread.sigma > 0 &&
             std::abs(medianOfThree(value, p, n_) - spread.median) > kPhaseSigmas * spread.sigma * grown;
    };
    for (std::size_t k = 0; k < channels_.size(); ++k) {
      if (!own_[k]) continue;
      const double x = medianOfThree([&](int q) { return channel(k, q); }, p, n_);
      if (levels_[k].sigma > 0 && x > levels_[k].median + kPhaseSigmas * levels_[k].sigma) return true;
      if (k != strongest_ && ownRatio_[k] && off(ratios_[k], [&](int q) { return ratio(k, q); })) return true;
    }
    return corrected_ && off(correctedSpread_, [&](int q) { return correctedAt(q); });
  }

 private:
  static double quotient(double a, double b) { return b > 0 ? a / b : std::numeric_limits<double>::quiet_NaN(); }
  double channel(std::size_t k, int p) const { return channels_[k][static_cast<std::size_t>(p - 1)]; }
  double ratio(std::size_t k, int p) const { return quotient(channel(k, p), channel(strongest_, p)); }
  double correctedAt(int p) const {
    double analyte = channel(corrected_->analyte, p);
    for (std::size_t j = 0; j < shares_.size(); ++j) analyte -= shares_[j] * channel(corrected_->isobars[j].monitor, p);
    return quotient(analyte, channel(corrected_->reference, p));
  }

  const Channels& channels_;
  int n_;
  const CorrectedRatio* corrected_;
  std::vector<bool> own_;       // judged on its own level
  std::vector<bool> ownRatio_;  // judged on its own ratio to the strongest
  std::size_t strongest_ = 0;
  std::vector<Spread> levels_, ratios_;
  std::vector<double> shares_;  // each isobar's share of its monitor, the mass bias applied
  Spread correctedSpread_;
};

// followedSignalEnd, with the channels asked of `channelsOf` only once the
// trace shows a fall to follow (`anyChannel`: whether there are any).
template <class ChannelsOf>
int followSignalEnd(std::span<const double> trace, double background, bool anyChannel, ChannelsOf&& channelsOf,
                    int onset, int plateauEnd, const CorrectedRatio* corrected) {
  const int n = static_cast<int>(trace.size());
  if (onset < 1 || plateauEnd < onset + kPlateauReadings - 1 || plateauEnd >= n || !anyChannel) return plateauEnd;
  if (!allFinite(trace.subspan(static_cast<std::size_t>(onset - 1)))) return plateauEnd;
  const std::vector<double> r = robustTrace(trace);
  const auto level = [&](int p) { return r[static_cast<std::size_t>(p - 1)] - background; };
  const double plateau = signalPlateau(trace) - background;
  if (!(plateau > 0)) return plateauEnd;
  // The first reading below half the plateau (n + 1: the signal holds to the end).
  int below = n + 1;
  for (int p = plateauEnd + 1; p <= n && below > n; ++p)
    if (level(p) < kHalfPlateau * plateau) below = p;
  if (below - 1 <= plateauEnd) return plateauEnd;
  // A washout: the signal steady until the plateau's end (kSteadyShare of the level of
  // the kPlateauWindow readings before the last kPlateauWindow; a window too
  // short to tell counts as steady), then at half the plateau within a few
  // readings. A signal already falling there (a grain thinning out slowly
  // stays in the plateau's band long) is followed.
  const auto medianLevel = [&](int a, int b) {
    std::vector<double> v;
    for (int p = std::max(onset, a); p <= b; ++p) v.push_back(level(p));
    return spreadOf(std::move(v)).median;
  };
  const double before = medianLevel(plateauEnd - 2 * kPlateauWindow + 1, plateauEnd - kPlateauWindow);
  const bool steady = !std::isfinite(before) || level(plateauEnd) >= kSteadyShare * before;
  if (below <= n && below - plateauEnd <= kWashoutReadings && steady) return plateauEnd;
  const Channels& channels = channelsOf();
  for (const std::vector<double>& x : channels)
    if (static_cast<int>(x.size()) < n) return plateauEnd;
  // The window's ratios and levels, on its readings before the plateau's last
  // kPlateauWindow (where a slow fall may already have begun): those and the
  // readings followed are judged.
  const int judged =
      plateauEnd - kPlateauWindow >= onset + kPlateauReadings - 1 ? plateauEnd - kPlateauWindow : plateauEnd;
  const PhaseWatch watch(channels, n, onset, judged, corrected);
  const double windowLevel = medianLevel(onset, judged);
  for (int p = judged + 1; p < below; ++p)
    if (watch.departs(p, std::sqrt(std::max(1.0, windowLevel / level(p))))) return p - 1;
  return below - 1;
}

}  // namespace

int followedSignalEnd(std::span<const double> trace, double background, const Channels& channels, int onset,
                      int plateauEnd, const CorrectedRatio* corrected) {
  return followSignalEnd(
      trace, background, !channels.empty(), [&]() -> const Channels& { return channels; }, onset, plateauEnd,
      corrected);
}

namespace detail {

void gasBlankInputs(IntervalInputs& in, const ProposalRun& run) {
  in.batchGasBlank = run.batchGasBlank;
  in.followsFallingSignal = run.isotopeRatioType;
  in.hf = run.hf;
}

namespace {

// The element of an isotope's label ("Yb" of "173Yb" or "Yb173").
std::string elementOf(std::string_view label) {
  std::string element;
  for (const char c : label)
    if (std::isalpha(static_cast<unsigned char>(c))) element += c;
  return element;
}

// The Hf run's interference-corrected 176Hf/177Hf over the sheet's channels,
// found by their labels in its label row as the Hf block finds them; none where
// one it takes is missing. The channels of 176 and of Yb and Lu (the block's
// monitors and its Yb mass bias) are judged through it alone.
std::optional<CorrectedRatio> hfCorrectedRatio(const frame::AnalysisSheet& s, const IntervalInputs& in) {
  if (!in.hf) return std::nullopt;
  std::vector<std::string> labels;
  for (int c = 5; c <= in.g.n + 4; ++c) {
    const sheet::Value& v = s.storedValue(in.g.H, c);
    labels.emplace_back(v.isText() ? v.text() : std::string_view());
  }
  const auto at = [&](std::string_view label) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < labels.size(); ++k)
      if (sheet::textEqualsIgnoreCase(labels[k], label)) return k;
    return std::nullopt;
  };
  const auto hf176 = at("176Hf"), hf177 = at("177Hf"), hf179 = at("179Hf"), yb173 = at("173Yb"), lu175 = at("175Lu");
  if (!hf176 || !hf177 || !hf179 || !yb173 || !lu175) return std::nullopt;
  CorrectedRatio r;
  r.analyte = *hf176;
  r.reference = *hf177;
  r.biasUpper = *hf179;
  r.biasTrueRatio = in.hf->hf179Hf177;
  r.biasMassRatio = kMass179Hf177Hf;
  r.isobars = {{*yb173, in.hf->yb176Yb173, kMass176Yb173Yb}, {*lu175, in.hf->lu176Lu175, kMass176Lu175Lu}};
  const frame::InterferenceSystem& hf = *frame::interferenceSystem(ProDataType::HfIsoRatio);
  r.judgedThrough.push_back(*hf176);
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const std::string element = elementOf(labels[k]);
    if (std::find(hf.interfering.begin(), hf.interfering.end(), element) != hf.interfering.end())
      r.judgedThrough.push_back(k);
    else if (k != *hf176 && sheet::textEqualsIgnoreCase(element, "Hf"))
      r.ratiosThrough.push_back(k);
  }
  return r;
}

}  // namespace

int followedAblationEnd(const frame::AnalysisSheet& s, const IntervalInputs& in, std::span<const double> trace,
                        const MainAblation* ablation, int onset, int end) {
  if (!in.followsFallingSignal || end < 1) return end;
  const int n = static_cast<int>(trace.size());
  // The gas blank's readings (none without one): its start to the margin before the rise.
  int blank1 = 1, blank2 = 0;
  if (ablation != nullptr && ablation->found) {
    blank1 = ablation->gasBlankStart;
    blank2 = riseStartOf(trace, *ablation) - 1 - kBackgroundMargin;
  }
  // The channels, less their gas blank's median: read only where the signal's fall is followed.
  std::vector<std::vector<double>> channels;
  const auto channelsOf = [&]() -> const std::vector<std::vector<double>>& {
    for (int c = 5; c <= in.g.n + 4; ++c) {
      std::vector<double> x;
      x.reserve(static_cast<std::size_t>(n));
      for (int p = 1; p <= n; ++p) {
        const sheet::Value& v = s.storedValue(in.g.F0 + p - 1, c);
        x.push_back(v.isNumber() ? v.number() : std::numeric_limits<double>::quiet_NaN());
      }
      std::vector<double> blank;
      for (int p = std::max(1, blank1); p <= std::min(n, blank2); ++p)
        blank.push_back(x[static_cast<std::size_t>(p - 1)]);
      const double b = blank.empty() ? 0.0 : spreadOf(std::move(blank)).median;
      if (std::isfinite(b))
        for (double& v : x) v -= b;
      channels.push_back(std::move(x));
    }
    return channels;
  };
  const double background = ablation != nullptr && ablation->found ? ablation->background : 0.0;
  const std::optional<CorrectedRatio> corrected = hfCorrectedRatio(s, in);
  return followSignalEnd(trace, background, in.g.n >= 1, channelsOf, onset, end, corrected ? &*corrected : nullptr);
}

void planAsWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p) {
  p = IntervalPlan{};
  p.noGasBlank = true;
  p.onset = signalOnset(trace);
  p.ablationEnd = plateauEndWithoutGasBlank(trace, p.onset, in.batchGasBlank);
  p.signalLength = std::max(1, p.ablationEnd - p.onset + 1);
}

bool planWithoutGasBlank(const IntervalInputs& in, std::span<const double> trace, IntervalPlan& p) {
  if (!beginsWithoutGasBlank(trace, in.batchGasBlank)) return false;
  planAsWithoutGasBlank(in, trace, p);
  return true;
}

int signalEndWithoutBackground(const frame::AnalysisSheet& s, const IntervalInputs& in) {
  const std::vector<double> trace = readingsTrace(s, in.g);
  if (beginsWithoutGasBlank(trace, in.batchGasBlank)) {
    const int onset = signalOnset(trace);
    return followedAblationEnd(s, in, trace, nullptr, onset, plateauEndWithoutGasBlank(trace, onset, in.batchGasBlank));
  }
  const MainAblation ablation = findMainAblation(trace);
  return ablation.found ? followedAblationEnd(s, in, trace, &ablation, ablation.start,
                                              ablationEndOf(trace, ablation, ablation.start))
                        : 0;
}

SheetReadings sheetReadings(const frame::AnalysisSheet& s, const ProposalRun& run) {
  SheetReadings r;
  r.read = true;
  r.span = readingSpan(s, run.g.F0, run.lastRow);
  frame::RunGeometry g = run.g;
  g.S = r.span.count;
  r.trace = readingsTrace(s, g);
  const std::vector<double>& trace = r.trace;
  if (trace.size() >= kLeastGasBlankReadings && allFinite(trace)) {
    const double plateau = signalPlateau(trace);
    r.beginsAtSignal = beginsWithSignal(trace, plateau, std::numeric_limits<double>::quiet_NaN());
    if (!r.beginsAtSignal && plateau > 0) r.gasBlankLevel = std::abs(startLevel(trace));
  }
  return r;
}

namespace {

// The batch's analyses: analysis i's sheet at i - 1 (none where it is missing).
std::vector<const sheet::Sheet*> batchSheets(const ProposalRun& run) {
  std::vector<const sheet::Sheet*> sheets(run.analyses.size(), nullptr);
  if (run.book != nullptr)
    for (std::size_t k = 0; k < sheets.size(); ++k) sheets[k] = run.book->sheet(run.analyses[k]);
  return sheets;
}

// Reads the analyses at positions [from, to) that are not read yet, side by
// side: each thread reads its own sheets only.
void readAnalyses(const ProposalRun& run, const std::vector<const sheet::Sheet*>& sheets, std::size_t from,
                  std::size_t to, std::vector<SheetReadings>& readings) {
  sideBySide(to - from, [&](std::size_t j) {
    const std::size_t k = from + j;
    if (sheets[k] != nullptr && !readings[k].read) readings[k] = sheetReadings(*sheets[k], run);
  });
}

bool beginsAtSignalLevel(const SheetReadings& r) { return r.read && r.beginsAtSignal; }

// The first readings' levels of the analyses read whose readings rise from a
// gas blank, and their median (NaN where there are none).
std::vector<double> gasBlankLevels(const std::vector<SheetReadings>& readings, double& median) {
  std::vector<double> levels;
  for (const SheetReadings& r : readings)
    if (r.read && !std::isnan(r.gasBlankLevel)) levels.push_back(r.gasBlankLevel);
  median = levels.empty() ? std::numeric_limits<double>::quiet_NaN() : medianOf(levels);
  return levels;
}

// Whether some analysis read begins far above the others' gas blank: kAboveGasBlank
// times their median (a file begun inside its rise that its own readings do not
// tell, without a washout).
bool beginsFarAboveTheGasBlanks(const std::vector<SheetReadings>& readings) {
  double median = 0;
  const std::vector<double> levels = gasBlankLevels(readings, median);
  return median > 0 && std::any_of(levels.begin(), levels.end(), [&](double l) { return l > kAboveGasBlank * median; });
}

// The highest size of the first readings' level among the analyses whose
// readings rise from a gas blank, those that stand kAboveGasBlank times above
// their median or more left out (no gas blank: a file begun inside its rise):
// readings around 0 (a baseline subtracted) stand below and above it by their
// noise. NaN where none rises from one.
double highestGasBlankLevel(const std::vector<SheetReadings>& readings) {
  double median = 0;
  double highest = std::numeric_limits<double>::quiet_NaN();
  for (const double l : gasBlankLevels(readings, median))
    if (!(median > 0 && l > kAboveGasBlank * median)) highest = std::isnan(highest) ? l : std::max(highest, l);
  return highest;
}

}  // namespace

}  // namespace detail

double batchGasBlank(const ProposalRun& run) {
  using namespace detail;
  const std::vector<const sheet::Sheet*> sheets = batchSheets(run);
  std::vector<SheetReadings> readings(sheets.size());
  readAnalyses(run, sheets, 0, sheets.size(), readings);
  return highestGasBlankLevel(readings);
}

double batchGasBlankFor(const frame::AnalysisSheet& s, const ProposalRun& run) {
  using namespace detail;
  // Only readings that begin high need the batch's gas blank to tell them from a gas blank alone.
  if (!beginsWithoutGasBlank(readingsTrace(s, run.g), std::numeric_limits<double>::quiet_NaN()))
    return std::numeric_limits<double>::quiet_NaN();
  return batchGasBlank(run);
}

namespace detail {

BatchReadings batchReadings(const ProposalRun& run, int first, int last) {
  const std::vector<const sheet::Sheet*> sheets = batchSheets(run);
  BatchReadings out;
  out.analyses.resize(sheets.size());
  const int N = static_cast<int>(sheets.size());
  const int from = std::max(1, first), to = std::min(N, last);
  if (from > to) return out;
  // The proposals' own analyses: their traces serve the proposals as well.
  readAnalyses(run, sheets, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to), out.analyses);
  if (std::none_of(out.analyses.begin(), out.analyses.end(), beginsAtSignalLevel) &&
      !beginsFarAboveTheGasBlanks(out.analyses))
    return out;
  // One of them begins at its signal's level: the gas blank of every analysis of the batch.
  readAnalyses(run, sheets, 0, sheets.size(), out.analyses);
  out.gasBlank = highestGasBlankLevel(out.analyses);
  return out;
}

namespace {

// The one notice of a run whose analyses hold no gas blank before their
// ablation: which, and what the run subtracted instead. A multi-collector's
// session none of whose analyses holds one is as its instrument exports it
// (the baseline subtracted before the readings were written): a note of the
// run, not a notice that every such run would show.
void showWithoutGasBlankNotice(const std::vector<std::string>& names, bool multiCollector, bool everyAnalysis,
                               const std::string& title, Talk& talk) {
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) list += (k ? ", " : "") + names[k];
  const std::string what = names.size() == 1 ? "1 analysis" : std::to_string(names.size()) + " analyses";
  const std::string text =
      "No gas blank before the ablation in " + what + ": their readings begin with the signal (" + list +
      "). No background is subtracted from them, none is taken from their signal: " +
      (multiCollector ? "the instrument subtracted its baseline."
                      : "their gas blank stays in their signal, and their detection limits are those of "
                        "their counts alone.") +
      " Gas blanks kept in files of their own are not read; a background where the readings hold one "
      "(after the ablation) is chosen with the bars of the signal selection window. \"Report\" marks "
      "each \"" + std::string(kNoGasBlankMark) + "\".";
  if (multiCollector && everyAnalysis)
    talk.note(text);
  else
    talk.notice(text, MsgStyle::OKWarning, title);
}

}  // namespace

}  // namespace detail

void noticeAnalysesWithoutGasBlank(const ProposalRun& run, const std::string& title, Talk& talk) {
  using namespace detail;
  if (run.book == nullptr) return;
  std::vector<std::string> names;
  for (const std::string& name : run.analyses)
    if (const sheet::Sheet* s = run.book->sheet(name); s != nullptr && holdsFormula(*s, frame::AnalysisCell::NoGasBlankNote))
      names.push_back(name);
  if (!names.empty())
    showWithoutGasBlankNotice(names, run.multiCollectorMake, names.size() == run.analyses.size(), title, talk);
}

}  // namespace peltrix::analysis
