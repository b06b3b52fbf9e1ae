#include "calibration/qc_noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "common/side_by_side.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/sheet_cells.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

namespace {

using sheet::Sheet;
namespace cr = frame::calculation_rows;
namespace cc = frame::calculation_columns;

// A QC value kQCOutlierFactor or more off the median of kLeastQCsCompared QC
// analyses or more is an outlier; a reading of one count shows its count where
// it lies within kOneCountTolerance of one step (common/thresholds.h).
constexpr double kQCOutlierFactor = thresholds::kQCOutlierFactor.value;
constexpr long long kLeastQCsCompared = static_cast<long long>(thresholds::kLeastQCsCompared.value);
constexpr double kOneCountTolerance = thresholds::kOneCountTolerance.value;

double meanOf(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The variance of one reading about the window's trend: half the mean square
// step from one reading to the next (a trend moves neighbours alike; 0 for
// fewer than two readings).
double trendFreeVariance(const std::vector<double>& v) {
  if (v.size() < 2) return 0;
  double sum = 0;
  for (std::size_t k = 1; k < v.size(); ++k) sum += (v[k] - v[k - 1]) * (v[k] - v[k - 1]);
  return sum / (2.0 * static_cast<double>(v.size() - 1));
}

// One count in count rates of these readings: their smallest step between two
// values, where a reading of one count stands among them (its rate that step,
// within kOneCountTolerance of a count); 0 where none does (readings of many
// counts each, rates the instrument scaled, volts), and the counts make no
// noise to tell.
double oneCount(const std::vector<double>& signal, const std::vector<double>& background) {
  std::vector<double> values(signal);
  values.insert(values.end(), background.begin(), background.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  double step = 0;
  for (std::size_t k = 1; k < values.size(); ++k)
    if (step == 0 || values[k] - values[k - 1] < step) step = values[k] - values[k - 1];
  const auto smallest = std::upper_bound(values.begin(), values.end(), 0.0);
  return smallest != values.end() && *smallest <= (1 + kOneCountTolerance) * step ? step : 0;
}

// The readings of an analysis' windows on its analysis sheet, per channel
// (index c - kFirstChannel), in measuring order: those its signal takes (3 in
// the signal flags of column C) and those its background takes (1 in the
// flags of column B).
struct WindowReadings {
  std::vector<std::vector<double>> signal, background;
};
std::optional<WindowReadings> windowReadings(Sheet& calc, Sheet& info, const frame::RunGeometry& g, int analysis) {
  namespace col = frame::analysis_sheet_columns;
  Sheet* s = calc.workbook().sheet(info.text(frame::analysisRow(analysis), frame::analysis_columns::kSheetName));
  if (s == nullptr || g.F0 < 1 || g.n < 1) return std::nullopt;
  const Variant count = frame::readCell(*s, frame::AnalysisCell::ReadingCount);
  const int readings = count.isNumber() ? static_cast<int>(count.number()) : 0;
  if (readings < 1) return std::nullopt;
  // The cell read above calculated what the windows hold (entered formulas, in manual mode): the cells are read
  // as they stand, a channel's column at a time, each row's windows from its flags.
  const auto flagged = [](const Variant& v, double flag) { return v.isNumber() && v.number() == flag; };
  std::vector<std::int32_t> signalRows, backgroundRows;
  for (std::int32_t r = g.F0; r < g.F0 + readings; ++r) {
    if (flagged(s->storedValue(r, col::kSignalFlag), col::kSignalMark)) signalRows.push_back(r);
    if (flagged(s->storedValue(r, col::kBackgroundFlag), col::kBackgroundMark)) backgroundRows.push_back(r);
  }
  const auto numbersIn = [&](const std::vector<std::int32_t>& rows, std::int32_t c, std::vector<double>& out) {
    out.reserve(rows.size());
    for (const std::int32_t r : rows)
      if (const Variant& v = s->storedValue(r, c); v.isNumber()) out.push_back(v.number());
  };
  WindowReadings w;
  w.signal.resize(static_cast<std::size_t>(g.n));
  w.background.resize(static_cast<std::size_t>(g.n));
  for (std::size_t k = 0; k < w.signal.size(); ++k) {
    const std::int32_t c = col::kFirstChannel + static_cast<std::int32_t>(k);
    numbersIn(signalRows, c, w.signal[k]);
    numbersIn(backgroundRows, c, w.background[k]);
  }
  return w;
}

// The noise of column c's value from the blocks of "Calculation": the
// standard errors of signal (block 1, at the run's sigma level) and
// background (block 2) over the signal (block 0).
QCValueNoise blocksNoise(Sheet& calc, Sheet& info, const frame::RunGeometry& g, int analysis, std::int32_t c) {
  const Variant level = frame::readCell(info, frame::CellId::SigmaLevel);
  const double sigmaLevel = level.isNumber() && level.number() > 0 ? level.number() : 1.0;
  const std::int32_t row = cr::kFirstAnalysisRow - 1 + analysis;  // its row of block 0
  const Variant x = calc.value(row, c), sigma = calc.value(row + g.BO, c), background = calc.value(row + 2 * g.BO, c);
  QCValueNoise out;
  if (!x.isNumber() || !(x.number() > 0)) {
    out.relative = out.scatter = std::numeric_limits<double>::infinity();
    return out;
  }
  const double signalError = sigma.isNumber() ? sigma.number() / sigmaLevel : 0;
  const double backgroundError = background.isNumber() ? background.number() : 0;
  out.relative = out.scatter = std::hypot(signalError, backgroundError) / x.number();
  return out;
}

// The noise of column c's value from the readings where they stand, else
// from the blocks of "Calculation".
QCValueNoise noiseOf(const std::optional<WindowReadings>& readings, Sheet& calc, Sheet& info,
                     const frame::RunGeometry& g, int analysis, std::int32_t c) {
  if (!readings) return blocksNoise(calc, info, g, analysis, c);
  const auto k = static_cast<std::size_t>(c - cc::kFirstChannel);
  return WindowNoise(readings->signal[k], readings->background[k]);
}

}  // namespace

QCValueNoise WindowNoise(const std::vector<double>& signal, const std::vector<double>& background) {
  QCValueNoise out;
  const double gross = meanOf(signal), blank = meanOf(background), net = gross - blank;
  if (signal.empty() || !(net > 0)) {
    out.relative = out.counting = out.scatter = std::numeric_limits<double>::infinity();
    return out;
  }
  const auto squaredError = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : trendFreeVariance(v) / static_cast<double>(v.size());
  };
  out.scatter = std::sqrt(squaredError(signal) + squaredError(background)) / net;
  // Poisson: a mean of n readings of r counts per second, at c counts per
  // second a count, has the variance c r / n.
  if (const double count = oneCount(signal, background); count > 0) {
    const double blankPart =
        background.empty() ? 0.0 : count * std::max(0.0, blank) / static_cast<double>(background.size());
    out.counting = std::sqrt(count * std::max(0.0, gross) / static_cast<double>(signal.size()) + blankPart) / net;
    out.countsPerReading = net / count;
  }
  out.relative = std::max(out.scatter, out.counting);
  return out;
}

std::vector<std::vector<QCValueNoise>> QCValueNoisesOf(Sheet& calc, Sheet& info, const frame::RunGeometry& g,
                                                       const std::vector<int>& analyses,
                                                       const std::vector<std::int32_t>& columns) {
  std::vector<std::vector<QCValueNoise>> out(analyses.size(), std::vector<QCValueNoise>(columns.size()));
  // An inclusion run's blocks hold the host's statistics, by windows the
  // analyst sets after this step: no uncertainty of the signal to judge by.
  if (g.K != 3) return out;
  const auto noisesOf = [&](std::size_t i) {
    const std::optional<WindowReadings> readings = windowReadings(calc, info, g, analyses[i]);
    for (std::size_t k = 0; k < columns.size(); ++k)
      out[i][k] = noiseOf(readings, calc, info, g, analyses[i], columns[k]);
  };
  // Each analysis reads its own sheet and "Calculation", which nobody writes meanwhile.
  sheet::Application& app = calc.workbook().application();
  if (app.calculation() == sheet::CalcMode::Automatic) {
    app.calculate();
    sideBySide(analyses.size(), noisesOf);
  } else {
    for (std::size_t i = 0; i < analyses.size(); ++i) noisesOf(i);
  }
  return out;
}

namespace drift {

QCOutliers outlyingQCs(Sheet& calc, const QCList& qc, long long m, std::int32_t lastCol) {
  QCOutliers out(static_cast<std::size_t>(lastCol) + 1);
  if (m < kLeastQCsCompared) return out;
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    std::vector<double> v(static_cast<std::size_t>(m) + 1, 0), positive;
    for (long long i = 1; i <= m; ++i) {
      const Variant x = calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(i)].block0Row), c);
      v[static_cast<std::size_t>(i)] = x.isNumber() ? x.number() : 0;
      if (x.isNumber() && x.number() > 0) positive.push_back(x.number());
    }
    if (positive.size() < static_cast<std::size_t>(kLeastQCsCompared)) continue;
    std::sort(positive.begin(), positive.end());
    const double median = positive[positive.size() / 2];
    std::vector<bool> col(static_cast<std::size_t>(m) + 1, false);
    bool any = false;
    for (long long i = 1; i <= m; ++i) {
      const double r = v[static_cast<std::size_t>(i)] / median;
      if (v[static_cast<std::size_t>(i)] > 0 && (r > kQCOutlierFactor || r < 1 / kQCOutlierFactor))
        col[static_cast<std::size_t>(i)] = any = true;
    }
    if (any) out[static_cast<std::size_t>(c)] = std::move(col);
  }
  return out;
}

QCNoise qcNoise(Sheet& calc, Sheet& info, const QCList& qc, long long m, const frame::RunGeometry& g,
                bool contentRun) {
  const std::int32_t lastCol = g.lastChannelCol();
  QCNoise out(static_cast<std::size_t>(lastCol) + 1);
  if (!contentRun || g.K != 3) return out;
  const auto valueOf = [&](long long i, std::int32_t c) {
    return calc.value(static_cast<std::int32_t>(qc[static_cast<std::size_t>(i)].block0Row), c);
  };
  std::vector<std::int32_t> moving;
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    bool moves = false;
    for (long long i = 2; i <= m && !moves; ++i) moves = valueOf(i, c) != valueOf(1, c);
    if (!moves) continue;
    out[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(m) + 1, QCValueNoise{});
    moving.push_back(c);
  }
  if (moving.empty()) return out;
  std::vector<int> analyses;
  for (long long i = 1; i <= m; ++i) analyses.push_back(static_cast<int>(qc[static_cast<std::size_t>(i)].analysis));
  const std::vector<std::vector<QCValueNoise>> noise = QCValueNoisesOf(calc, info, g, analyses, moving);
  for (std::size_t i = 0; i < analyses.size(); ++i)
    for (std::size_t k = 0; k < moving.size(); ++k) out[static_cast<std::size_t>(moving[k])][i + 1] = noise[i][k];
  return out;
}

QCAside qcValuesAside(const QCOutliers& outliers, const QCNoise& noise, long long m, std::int32_t lastCol) {
  QCAside out;
  out.why.resize(static_cast<std::size_t>(lastCol) + 1);
  out.uncorrected.assign(static_cast<std::size_t>(lastCol) + 1, false);
  for (std::int32_t c = cc::kFirstChannel; c <= lastCol; ++c) {
    const auto ci = static_cast<std::size_t>(c);
    std::vector<Aside>& col = out.why[ci];
    col.assign(static_cast<std::size_t>(m) + 1, Aside::No);
    bool any = false, noisy = false;
    long long kept = 0;
    for (long long i = 1; i <= m; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      if (!outliers[ci].empty() && outliers[ci][ii]) col[ii] = Aside::FarOff;
      else if (!noise[ci].empty() && !(noise[ci][ii].relative <= kQCNoiseLimit)) col[ii] = Aside::Noisy;
      any = any || col[ii] != Aside::No;
      noisy = noisy || col[ii] == Aside::Noisy;
      kept += col[ii] == Aside::No;
    }
    // One QC value or none that can tell a drift: no correction of the element.
    if (noisy && kept < 2) out.uncorrected[ci] = true;
    if (out.uncorrected[ci] || !any) col.clear();
  }
  return out;
}

}  // namespace drift

}  // namespace peltrix::calibration
