#include "calibration/standard_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/side_by_side.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

namespace cal_rows = frame::calibration_rows;

bool ReadAlikeWhateverTheirContents(const std::vector<std::pair<double, double>>& obtainedAndGiven) {
  double loO = 0, hiO = 0, loG = 0, hiG = 0;
  for (const auto& [obtained, given] : obtainedAndGiven) {
    if (!(obtained > 0) || !(given > 0)) continue;
    loO = loO == 0 ? obtained : std::min(loO, obtained);
    hiO = std::max(hiO, obtained);
    loG = loG == 0 ? given : std::min(loG, given);
    hiG = std::max(hiG, given);
  }
  return hiO < thresholds::kSpikeAlike.value * loO && hiG > thresholds::kSpikeSpan.value * loG;
}

namespace {

std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4G", v);
  return buf;
}

// The standard rows of "Calibration": the analysis of each, in the order the
// sheet lists them, by name (laser runs; solution runs have its label: the data
// file, or the ordinal of an export with one name column) and number.
struct StandardRows {
  std::vector<std::string> analysisOf;
  std::vector<std::optional<int>> analysisNumber;
};

StandardRows standardRows(const StandardCheckInputs& in) {
  StandardRows rows;
  for (const CalibrationStandard& k : in.standards)
    for (const CalibrationStandard::Analysis& e : k.analyses) {
      rows.analysisOf.push_back(e.name.empty() ? e.label : e.name);
      rows.analysisNumber.push_back(e.number);
    }
  rows.analysisOf.resize(static_cast<std::size_t>(std::max(in.geometry.M, 0)));
  rows.analysisNumber.resize(rows.analysisOf.size());
  return rows;
}

// A standard's pair of one channel: its row s (from the first standard row),
// the obtained and the given value.
struct Point {
  std::int32_t s;
  double obtained, given;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What the check of one channel found: the standards left out, the notes for
// the message (`lines`); every note is kept as a note of the run.
struct ChannelFindings {
  std::vector<std::int32_t> out;
  std::vector<std::string> lines;
  std::vector<std::string> notes;  // the run's notes, added in the channels' order once all are checked
  bool dead = false;
  void note(const std::string& text, bool said) {
    if (said) lines.push_back(text);
    notes.push_back(text);
  }
};

// A spiked internal standard carries no calibration to compare with.
bool readAlikeWhateverTheirContents(const std::vector<Point>& points) {
  std::vector<std::pair<double, double>> pairs;
  for (const Point& p : points) pairs.emplace_back(p.obtained, p.given);
  return ReadAlikeWhateverTheirContents(pairs);
}

// A standard that reads 0 where the others imply a signal it cannot miss (a
// hundredth of the standards' usual signal or more): its channel is dead. An
// element the material holds too little of to show is no such case. The
// standards of a spiked internal standard read alike whatever their reference
// contents: such a channel carries no calibration to compare with; elsewhere a
// standard beyond the outlier factor from the median sensitivity is left out.
void judgeSensitivities(const std::vector<Point>& points, const std::vector<double>& ratios,
                        const std::function<std::string(std::int32_t)>& who, const std::string& channel,
                        ChannelFindings& found) {
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t m = sorted.size();
  const double med = m % 2 ? sorted[m / 2] : std::sqrt(sorted[m / 2 - 1] * sorted[m / 2]);
  std::vector<double> signals;
  for (const Point& p : points)
    if (p.obtained > 0) signals.push_back(p.obtained);
  const double usualSignal = median(signals);
  for (const Point& p : points)
    if (p.obtained == 0 && p.given * med >= kJudgedSignalShare * usualSignal) {
      found.out.push_back(p.s);
      found.note(channel + ": " + who(p.s) + " reads 0 (its channel shows no signal) and is left out of the calibration of " +
                     channel + ".",
                 true);
    }
  if (m < kLeastStandardsCompared || readAlikeWhateverTheirContents(points)) return;
  for (const Point& p : points) {
    if (!(p.obtained > 0)) continue;
    const double f = p.obtained / p.given / med;
    if (f <= kStandardOutlierFactor && f >= 1 / kStandardOutlierFactor) continue;
    // Near the detection limit counting noise alone goes that far: only a
    // signal that the standards' usual one would show is judged.
    if (std::max(p.given * med, p.obtained) < kJudgedSignalShare * usualSignal) continue;
    found.out.push_back(p.s);
    found.note(channel + ": " + who(p.s) + " reads " + numberText(p.obtained) + ", " + numberText(f) +
                   " times what its reference content and the other standards imply; it is left out "
                   "of the calibration of " + channel + ".",
               true);
  }
}

// The check of channel column c.
ChannelFindings checkChannel(sheet::Sheet& cal, std::int32_t c, const StandardRows& rows, const frame::RunGeometry& g) {
  ChannelFindings found;
  const std::int32_t B0 = cal_rows::kFirstStandardRow, B1 = B0 + g.M + 2, B9 = g.caliUseFlagRow;
  const std::string channel = cal.text(cal_rows::kElementRow, c) + cal.text(cal_rows::kMassRow, c);
  std::vector<Point> points;
  for (std::int32_t s = 0; s < g.M; ++s) {
    if (cal.text(B0 + s, 3) == "Blank" || cal.text(B9 + s, c).empty()) continue;
    const Variant o = cal.value(B0 + s, c), gv = cal.value(B1 + s, c);
    if (!o.isNumber() || !gv.isNumber() || !(gv.number() > 0)) continue;
    points.push_back({s, o.number(), gv.number()});
  }
  if (points.empty()) return found;
  const auto who = [&](std::int32_t s) {
    return cal.text(B0 + s, 3) + " (analysis " + rows.analysisOf[static_cast<std::size_t>(s)] + ")";
  };
  // A standard whose channel the check of each analysis marked (no signal, or
  // none above its background) carries no calibration of it.
  std::vector<std::pair<std::int32_t, const frame::ChannelMark*>> marked;
  std::erase_if(points, [&](const Point& p) {
    const auto a = rows.analysisNumber[static_cast<std::size_t>(p.s)];
    const frame::ChannelMark* mark = a ? frame::channelMark(*a, c) : nullptr;
    if (mark != nullptr) marked.emplace_back(p.s, mark);
    return mark != nullptr;
  });
  std::vector<double> ratios;
  for (const Point& p : points)
    if (p.obtained > 0) ratios.push_back(p.obtained / p.given);
  if (ratios.empty()) {
    // Not one standard shows a signal: the channel cannot be calibrated.
    found.dead = true;
    found.note(channel + ": no standard shows a signal (the channel reads 0 in every standard "
                         "analysis); it cannot be calibrated and its contents are left empty.",
               true);
    return found;
  }
  // Said in the message where the standard's reference content and the
  // others' sensitivity imply a signal it cannot miss (a hundredth of the
  // standards' usual one or more); kept as a note of the run either way.
  const double typical = median(ratios);
  std::vector<double> signals;
  for (const Point& p : points)
    if (p.obtained > 0) signals.push_back(p.obtained);
  const double usual = median(signals);
  for (const auto& [s, mark] : marked) {
    found.out.push_back(s);
    const Variant given = cal.value(B1 + s, c);
    const std::string why =
        mark->kind != frame::ChannelMark::Kind::NoSignal ? " shows no signal above its background"
        : mark->unreadable ? " holds no readable value (every reading of its channel left out)"
                           : " reads " + numberText(mark->value) + " in every reading (its channel shows no signal)";
    found.note(channel + ": " + who(s) + why + " and is left out of the calibration of " + channel + ".",
               given.isNumber() && given.number() * typical >= kJudgedSignalShare * usual);
  }
  judgeSensitivities(points, ratios, who, channel, found);
  return found;
}

}  // namespace

StandardCheckResult CheckStandardsOfEachElement(sheet::Workbook& book, const StandardCheckInputs& in) {
  StandardCheckResult result;
  sheet::Sheet* calp = book.sheet("Calibration");
  if (calp == nullptr) return result;
  sheet::Sheet& cal = *calp;
  const frame::RunGeometry& g = in.geometry;
  if (g.M <= 0 || g.caliUseFlagRow <= 0) return result;
  const StandardRows rows = standardRows(in);
  // The channels each analysis is left out of the calibration of.
  std::map<int, std::vector<std::string>> leftOut;
  std::vector<std::string> lines;
  // What the checks read is calculated once, here, and the channels are read side by side;
  // what they find is written after, in the channels' order. No check reads what another's
  // findings change: a channel's use flags and note feed only its own column's formulas.
  const std::int32_t firstColumn = frame::calibration_columns::kFirstElement, lastColumn = g.n + 4;
  std::vector<ChannelFindings> findings(static_cast<std::size_t>(std::max(0, lastColumn - firstColumn + 1)));
  sheet::Application& app = book.application();
  if (app.calculation() == sheet::CalcMode::Automatic) {
    app.calculate();
    sideBySide(findings.size(), [&](std::size_t k) {
      findings[k] = checkChannel(cal, firstColumn + static_cast<std::int32_t>(k), rows, g);
    });
  } else {
    for (std::size_t k = 0; k < findings.size(); ++k)
      findings[k] = checkChannel(cal, firstColumn + static_cast<std::int32_t>(k), rows, g);
  }
  for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
    const ChannelFindings& found = findings[static_cast<std::size_t>(c - firstColumn)];
    for (const std::string& note : found.notes) frame::addRunNote(note);
    if (found.dead) {
      result.uncalibratedChannels.push_back(c);
      cal.setValue(cal_rows::kNoteRow, c, Variant(kNoSignalNote));
    }
    lines.insert(lines.end(), found.lines.begin(), found.lines.end());
    if (found.out.empty()) continue;
    // Read only where a standard is left out: after another channel's flags were cleared,
    // a read calculates again.
    const std::string channel = cal.text(cal_rows::kElementRow, c) + cal.text(cal_rows::kMassRow, c);
    for (std::int32_t s : found.out) {
      cal.clearContents(sheet::CellRect{g.caliUseFlagRow + s, c, g.caliUseFlagRow + s, c});
      if (const auto a = rows.analysisNumber[static_cast<std::size_t>(s)]) leftOut[*a].push_back(channel);
    }
  }
  if (lines.empty()) return result;
  // Each such analysis says so in its comment, which the reports show beside its results.
  if (sheet::Sheet* info = book.sheet("Information"))
    for (const auto& [a, channels] : leftOut) {
      std::string note = "Left out of the calibration of";
      for (std::size_t i = 0; i < channels.size(); ++i) note += (i ? ", " : " ") + channels[i];
      frame::addAnalysisComment(*info, a, note);
    }
  const std::string text = frame::notesMessage("Standards that do not fit the calibration were found:", lines);
  in.talk->notice(text, MsgStyle::OKWarning, in.messageTitle);
  return result;
}

// ---------------------------------------------------------------- off the others' line

AgainstTheOthers JudgeAgainstTheOthers(const std::vector<StandardSensitivity>& materials, std::size_t k,
                                       double runScatter) {
  AgainstTheOthers out;
  std::vector<double> others;
  for (std::size_t i = 0; i < materials.size(); ++i)
    if (i != k) others.push_back(materials[i].value);
  const double n = static_cast<double>(others.size());
  if (others.size() < static_cast<std::size_t>(kLeastOtherStandards)) return out;
  double mean = 0, squares = 0;
  for (double x : others) mean += x / n;
  for (double x : others) squares += (x - mean) * (x - mean);
  out.judged = true;
  out.ratio = materials[k].value / mean;
  out.scatter = std::max(std::sqrt(squares / (n - 1)) / mean, runScatter);
  const double own = materials[k].uncertainty;
  out.allowed = std::max(kOffTheLineFloor,
                         kOffTheLineSpreads * std::sqrt(out.scatter * out.scatter * (1 + 1 / n) + own * own));
  return out;
}

namespace {

// The materials of one element's fit with their analyses.
struct MaterialInFit {
  std::string name;
  std::vector<int> analyses;
  std::vector<double> sensitivities, uncertainties;  // of each analysis (uncertainties relative)
  StandardSensitivity combined() const {
    const double n = static_cast<double>(sensitivities.size());
    double mean = 0, squares = 0, counting = 0;
    for (double x : sensitivities) mean += x / n;
    for (double x : sensitivities) squares += (x - mean) * (x - mean);
    for (double u : uncertainties) counting += u * u;
    // The scatter of its analyses about their mean, or their counting statistics, whichever is larger.
    const double repeat = n > 1 ? std::sqrt(squares / (n - 1) / n) / mean : 0;
    return {mean, std::max(repeat, std::sqrt(counting) / n)};
  }
};

struct ElementFit {
  std::int32_t column = 0;
  std::vector<MaterialInFit> materials;
  std::vector<StandardSensitivity> sensitivities() const {
    std::vector<StandardSensitivity> out;
    for (const MaterialInFit& m : materials) out.push_back(m.combined());
    return out;
  }
};

// The materials in the fit of column c (see StandardsOffTheirLine).
ElementFit elementFit(sheet::Sheet& cal, std::int32_t c, const OffTheLineInputs& in) {
  const frame::RunGeometry& g = in.geometry;
  const std::int32_t B0 = cal_rows::kFirstStandardRow, B1 = B0 + g.M + 2, B9 = g.caliUseFlagRow;
  ElementFit fit{c, {}};
  std::vector<Point> points;
  for (std::int32_t s = 0; s < g.M && static_cast<std::size_t>(s) < in.rowAnalyses.size(); ++s) {
    if (!in.rowAnalyses[static_cast<std::size_t>(s)] || cal.text(B9 + s, c).empty()) continue;
    const Variant o = cal.value(B0 + s, c), gv = cal.value(B1 + s, c);
    if (o.isNumber() && gv.isNumber() && o.number() > 0 && gv.number() > 0)
      points.push_back({s, o.number(), gv.number()});
  }
  if (points.empty() || readAlikeWhateverTheirContents(points)) return fit;
  std::vector<double> signals;
  for (const Point& p : points) signals.push_back(p.obtained);
  const double usual = median(signals);
  for (const Point& p : points) {
    if (p.obtained < kJudgedSignalShare * usual) continue;
    const std::string name = cal.text(B0 + p.s, frame::calibration_columns::kStandardName);
    auto m = std::find_if(fit.materials.begin(), fit.materials.end(),
                          [&](const MaterialInFit& x) { return x.name == name; });
    if (m == fit.materials.end()) m = fit.materials.insert(fit.materials.end(), MaterialInFit{name, {}, {}, {}});
    const int a = *in.rowAnalyses[static_cast<std::size_t>(p.s)];
    m->analyses.push_back(a);
    m->sensitivities.push_back(p.obtained / p.given);
    m->uncertainties.push_back(in.countingUncertainty(a, c));
  }
  return fit;
}

// The scatter of every material about the line of the others in the run: the
// median of their distances from it as a standard deviation (times 1.4826, a
// normal distribution's standard deviation over its median distance from its
// mean), so that a few materials far off move it little.
double runScatter(const std::vector<ElementFit>& fits) {
  constexpr double kMedianToStandardDeviation = 1.4826;
  std::vector<double> distances;
  for (const ElementFit& fit : fits) {
    const std::vector<StandardSensitivity> sensitivities = fit.sensitivities();
    for (std::size_t k = 0; k < sensitivities.size(); ++k)
      if (const AgainstTheOthers j = JudgeAgainstTheOthers(sensitivities, k, 0); j.judged)
        distances.push_back(std::abs(j.ratio - 1));
  }
  return distances.empty() ? 0 : kMedianToStandardDeviation * median(distances);
}

}  // namespace

std::vector<StandardOffTheLine> StandardsOffTheirLine(sheet::Workbook& book, const OffTheLineInputs& in) {
  std::vector<StandardOffTheLine> out;
  sheet::Sheet* cal = book.sheet("Calibration");
  const frame::RunGeometry& g = in.geometry;
  if (cal == nullptr || g.M <= 0 || g.caliUseFlagRow <= 0) return out;
  std::vector<ElementFit> fits;
  for (std::int32_t c = frame::calibration_columns::kFirstElement; c <= g.lastChannelCol(); ++c)
    if (in.judgedColumn(c)) fits.push_back(elementFit(*cal, c, in));
  const double scatter = runScatter(fits);
  for (const ElementFit& fit : fits) {
    const std::vector<StandardSensitivity> sensitivities = fit.sensitivities();
    for (std::size_t k = 0; k < sensitivities.size(); ++k) {
      const AgainstTheOthers j = JudgeAgainstTheOthers(sensitivities, k, scatter);
      if (!j.off()) continue;
      StandardOffTheLine found{fit.column,
                               cal->text(cal_rows::kElementRow, fit.column) + cal->text(cal_rows::kMassRow, fit.column),
                               fit.materials[k].name, fit.materials[k].analyses, {}, j};
      for (std::size_t i = 0; i < fit.materials.size(); ++i)
        if (i != k) found.others.push_back(fit.materials[i].name);
      out.push_back(std::move(found));
    }
  }
  return out;
}

}  // namespace peltrix::calibration
