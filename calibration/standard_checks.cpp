#include "calibration/standard_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "common/run_state.h"
#include "common/services.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

namespace cal_rows = frame::calibration_rows;

namespace {

std::vector<int>& deadColumns() {
  static std::vector<int> columns;
  return columns;
}

std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4G", v);
  return buf;
}

}  // namespace

const std::vector<int>& uncalibratedChannels() { return deadColumns(); }

void CheckStandardsOfEachElement() {
  RunState& rs = run();
  deadColumns().clear();
  if (rs.ExcelBook == nullptr) return;
  sheet::Sheet* calp = rs.ExcelBook->sheet("Calibration");
  if (calp == nullptr) return;
  sheet::Sheet& cal = *calp;
  const frame::RunGeometry g = frame::runGeometry();
  const std::int32_t h = g.M + 2;
  const std::int32_t B0 = cal_rows::kFirstStandardRow, B1 = B0 + h, B9 = g.caliUseFlagRow;
  if (g.M <= 0 || B9 <= 0) return;

  // The analysis of each standard row, in the order the sheet lists them.
  std::vector<std::string> analysisOf;
  std::vector<std::optional<int>> analysisNumber;
  for (int k = 1; k <= rs.EleStdNum; ++k) {
    const int count = rs.EleStdTable(static_cast<std::size_t>(k), 1).count;
    for (int j = 1; j <= count; ++j) {
      // Laser runs name the analysis; solution runs have its label (the data
      // file, or the ordinal of an export with one name column).
      const EleStdEntry& e = rs.EleStdTable(static_cast<std::size_t>(k), static_cast<std::size_t>(j));
      std::string name = e.analysis ? variantText(rs.AnalysisTable(*e.analysis).name) : std::string();
      analysisOf.push_back(name.empty() ? e.label : name);
      analysisNumber.push_back(e.analysis);
    }
  }
  analysisOf.resize(static_cast<std::size_t>(std::max(g.M, 0)));
  analysisNumber.resize(analysisOf.size());
  // The channels each analysis is left out of the calibration of.
  std::map<int, std::vector<std::string>> leftOut;
  std::vector<std::string> lines;
  for (std::int32_t c = frame::calibration_columns::kFirstElement; c <= g.n + 4; ++c) {
    const std::string channel = cal.text(cal_rows::kElementRow, c) + cal.text(cal_rows::kMassRow, c);
    struct Point {
      std::int32_t s;
      double obtained, given;
    };
    std::vector<Point> points;
    for (std::int32_t s = 0; s < g.M; ++s) {
      if (cal.text(B0 + s, 3) == "Blank" || cal.text(B9 + s, c).empty()) continue;
      const Variant o = cal.value(B0 + s, c), gv = cal.value(B1 + s, c);
      if (!o.isNumber() || !gv.isNumber() || !(gv.number() > 0)) continue;
      points.push_back({s, o.number(), gv.number()});
    }
    if (points.empty()) continue;
    const auto who = [&](std::int32_t s) {
      return cal.text(B0 + s, 3) + " (analysis " + analysisOf[static_cast<std::size_t>(s)] + ")";
    };
    std::vector<std::int32_t> out;
    // A standard whose channel the check of each analysis marked (no signal, or
    // none above its background) carries no calibration of it.
    std::vector<std::pair<std::int32_t, const frame::ChannelMark*>> marked;
    std::erase_if(points, [&](const Point& p) {
      const auto a = analysisNumber[static_cast<std::size_t>(p.s)];
      const frame::ChannelMark* mark = a ? frame::channelMark(*a, c) : nullptr;
      if (mark != nullptr) marked.emplace_back(p.s, mark);
      return mark != nullptr;
    });
    std::vector<double> ratios;
    for (const Point& p : points)
      if (p.obtained > 0) ratios.push_back(p.obtained / p.given);
    if (ratios.empty()) {
      // Not one standard shows a signal: the channel cannot be calibrated.
      deadColumns().push_back(c);
      cal.setValue(cal_rows::kNoteRow, c, Variant(kNoSignalNote));
      const std::string note = channel + ": no standard shows a signal (the channel reads 0 in every standard "
                                         "analysis); it cannot be calibrated and its contents are left empty.";
      lines.push_back(note);
      frame::addRunNote(note);
      continue;
    }
    // Said in the message where the standard's reference content and the
    // others' sensitivity imply a signal it cannot miss (a hundredth of the
    // standards' usual one or more); kept as a note of the run either way.
    std::vector<double> sortedRatios = ratios;
    std::sort(sortedRatios.begin(), sortedRatios.end());
    const double typical = sortedRatios[sortedRatios.size() / 2];
    double usual = 0;
    {
      std::vector<double> signals;
      for (const Point& p : points)
        if (p.obtained > 0) signals.push_back(p.obtained);
      std::sort(signals.begin(), signals.end());
      usual = signals[signals.size() / 2];
    }
    for (const auto& [s, mark] : marked) {
      out.push_back(s);
      const std::string note =
          channel + ": " + who(s) +
          (mark->kind == frame::ChannelMark::Kind::NoSignal
               ? " reads " + numberText(mark->value) + " in every reading (its channel shows no signal)"
               : " shows no signal above its background") +
          " and is left out of the calibration of " + channel + ".";
      const Variant given = cal.value(B1 + s, c);
      if (given.isNumber() && given.number() * typical >= 0.01 * usual) lines.push_back(note);
      frame::addRunNote(note);
    }
    // A standard reading 0 where the others imply a signal it cannot miss (a
    // hundredth of the standards' usual signal or more): its channel is dead.
    // An element the material holds too little of to show is no such case.
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    const double median = m % 2 ? sorted[m / 2] : std::sqrt(sorted[m / 2 - 1] * sorted[m / 2]);
    std::vector<double> signals;
    for (const Point& p : points)
      if (p.obtained > 0) signals.push_back(p.obtained);
    std::sort(signals.begin(), signals.end());
    const double usualSignal = signals[signals.size() / 2];
    for (const Point& p : points)
      if (p.obtained == 0 && p.given * median >= 0.01 * usualSignal) {
        out.push_back(p.s);
        const std::string note = channel + ": " + who(p.s) +
                                 " reads 0 (its channel shows no signal) and is left out of the calibration of " +
                                 channel + ".";
        lines.push_back(note);
        frame::addRunNote(note);
      }
    // The standards of a spiked internal standard read alike whatever their
    // reference contents: such a channel carries no calibration to compare with.
    double loO = 0, hiO = 0, loG = 0, hiG = 0;
    for (const Point& p : points) {
      if (!(p.obtained > 0)) continue;
      loO = loO == 0 ? p.obtained : std::min(loO, p.obtained);
      hiO = std::max(hiO, p.obtained);
      loG = loG == 0 ? p.given : std::min(loG, p.given);
      hiG = std::max(hiG, p.given);
    }
    const bool spiked = hiO < 1.5 * loO && hiG > 10 * loG;
    if (m >= 3 && !spiked) {
      for (const Point& p : points) {
        if (!(p.obtained > 0)) continue;
        const double f = p.obtained / p.given / median;
        if (f <= kStandardOutlierFactor && f >= 1 / kStandardOutlierFactor) continue;
        // Near the detection limit counting noise alone goes that far: only a
        // signal that the standards' usual one would show is judged.
        if (std::max(p.given * median, p.obtained) < 0.01 * usualSignal) continue;
        out.push_back(p.s);
        const std::string note = channel + ": " + who(p.s) + " reads " + numberText(p.obtained) + ", " +
                                 numberText(f) +
                                 " times what its reference content and the other standards imply; it is left out "
                                 "of the calibration of " + channel + ".";
        lines.push_back(note);
        frame::addRunNote(note);
      }
    }
    for (std::int32_t s : out) {
      cal.clearContents(sheet::CellRect{B9 + s, c, B9 + s, c});
      if (const auto a = analysisNumber[static_cast<std::size_t>(s)]) leftOut[*a].push_back(channel);
    }
  }
  if (lines.empty()) return;
  // Each such analysis says so in its comment, which the reports show beside its results.
  if (sheet::Sheet* info = rs.ExcelBook->sheet("Information"))
    for (const auto& [a, channels] : leftOut) {
      std::string note = "Left out of the calibration of";
      for (std::size_t i = 0; i < channels.size(); ++i) note += (i ? ", " : " ") + channels[i];
      frame::addAnalysisComment(*info, a, note);
    }
  const std::string text =
      frame::notesMessage("Standards that do not fit the calibration were found:", lines);
  showMessage(text, MsgStyle::OKWarning, rs.MsgTitle);
}

}  // namespace peltrix::calibration
