#include "results/reference_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "calibration/element_choices.h"
#include "calibration/strategy_cells.h"
#include "calibration/time_drift.h"
#include "common/run_types.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "results/internal_standard_checks.h"
#include "sheet/workbook.h"

namespace peltrix::results {

namespace {

namespace ac = frame::analysis_columns;
namespace es_rows = frame::summary_rows;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string shortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

// Four digits, a large content whole: 515.5, 99410.
std::string content(double v) {
  constexpr double kWholeFrom = 1e4, kWholeBelow = 1e15;  // five digits and more, to the exact digits of a double
  char buf[48];
  std::snprintf(buf, sizeof buf, std::fabs(v) >= kWholeFrom && std::fabs(v) < kWholeBelow ? "%.0f" : "%.4g", v);
  return buf;
}

// The reference tolerance as the messages write it: "20 %".
std::string toleranceText() { return thresholds::thresholdText(thresholds::kReferenceTolerance); }

// A share as the messages write it: "20 %", "0.4 %".
std::string percent(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2g %%", 100 * share);
  return buf;
}

// How a material is named in the notice and in "Report": " (QC)", " (calibrant)".
std::string roleText(const ReferenceDeviation& d) {
  return d.qc ? " (QC)" : d.calibrant ? " (calibrant)" : "";
}

// The rows of "R.V." that hold the reference materials' values (names in column 3).
constexpr int kFirstReferenceRow = 2, kLastReferenceRow = 50;
constexpr std::int32_t kFirstChannelColumn = frame::summary_columns::kFirstElement;

// The row of "R.V." of each reference material, by its name in capitals.
std::map<std::string, int> referenceRows(sheet::Sheet& rv) {
  std::map<std::string, int> rows;
  for (int r = kFirstReferenceRow; r <= kLastReferenceRow; ++r) {
    const std::string name = rv.text(r, 3);
    if (!name.empty()) rows.emplace(upper(name), r);
  }
  return rows;
}

// What takes a content of "ElementSummary" column c to the unit of the
// reference values: trace elements stand in µg/g of the element (1), majors in
// wt% of their compound (10000 / K, K the compound per element); none for a
// major without its K.
std::optional<double> toReferenceUnit(sheet::Sheet& es, int c) {
  if (upper(es.text(es_rows::kClassRow, c)) == "TRACE") return 1.0;
  const sheet::Value k = es.value(es_rows::kKValueRow, c);
  if (!(k.isNumber() && k.number() > 0)) return std::nullopt;
  return 10000 / k.number();
}

std::optional<double> numberIn(const sheet::Value& v) {
  if (!v.isNumber() || !std::isfinite(v.number())) return std::nullopt;
  return v.number();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size();
  return m % 2 ? v[m / 2] : 0.5 * (v[m / 2 - 1] + v[m / 2]);
}

}  // namespace

double CountingNoiseMultiple(std::size_t contents) {
  // The chance left to each content, and the normal deviate whose two tails
  // hold it (erfc(z / sqrt 2) falls with z): halved until it is found.
  const double each = kCountingNoiseChance / static_cast<double>(std::max<std::size_t>(contents, 1));
  double low = 0, high = kLargestNoiseMultiple;
  for (int i = 0; i < 64; ++i) {
    const double mid = (low + high) / 2;
    (std::erfc(mid / std::sqrt(2.0)) > each ? low : high) = mid;
  }
  return std::max(kOneContentNoiseMultiple, high);
}

ChannelsJudged JudgeChannels(const std::vector<ChannelReading>& readings, double noiseMultiple) {
  ChannelsJudged out;
  out.elements = static_cast<int>(readings.size());
  if (readings.empty()) return out;
  std::vector<double> ratios;
  for (const ChannelReading& r : readings) ratios.push_back(r.found / r.reference);
  const double m = median(ratios);
  // Within the tolerance of a factor, or within its counting noise of it.
  const auto near = [noiseMultiple](const ChannelReading& r, double factor) {
    return std::fabs(r.found / r.reference / factor - 1) <= kReferenceTolerance ||
           std::fabs(r.found - factor * r.reference) <= noiseMultiple * r.uncertainty;
  };
  for (const ChannelReading& r : readings) out.sharing += near(r, m) ? 1 : 0;
  if (out.elements >= kCommonFactorElements && std::fabs(m - 1) > kReferenceTolerance &&
      out.sharing >= kCommonFactorShare * out.elements)
    out.commonFactor = m;
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (!near(readings[i], out.commonFactor)) out.offByThemselves.push_back(i);
  return out;
}

namespace {

// What the likely causes are told from: the run's sheets, its strategy and
// the columns that take part in the calibration.
struct CauseContext {
  sheet::Workbook& wb;
  const SavedContentsRun& in;
  sheet::Sheet* es = nullptr;
  sheet::Sheet* rv = nullptr;
  sheet::Sheet* info = nullptr;
  calibration::StrategyCells strategy;
  std::vector<std::int32_t> columns;  // the element columns held against their values
};

// The element columns of the calibration: an isotope deleted from it ("Delete
// isotope" empties its matrix factor) reads 0 and is no content to hold against
// its reference value.
std::vector<std::int32_t> calibratedColumns(sheet::Workbook& wb, const SavedContentsRun& in) {
  std::vector<std::int32_t> out;
  const bool laser = in.laserContents() && wb.sheet("Calibration") != nullptr;
  const calibration::ChoiceSheets at{&wb, in.geometry};
  for (std::int32_t c = kFirstChannelColumn; c <= in.geometry.lastChannelCol(); ++c)
    if (!laser || calibration::IsotopeInCalibration(at, c)) out.push_back(c);
  return out;
}

CauseContext causeContext(sheet::Workbook& wb, const SavedContentsRun& in) {
  CauseContext ctx{wb, in, wb.sheet("ElementSummary"), wb.sheet("R.V."), wb.sheet("Information"), {}, {}};
  if (ctx.info != nullptr && in.laserContents()) ctx.strategy = calibration::readCalibrationStrategy(wb);
  ctx.columns = calibratedColumns(wb, in);
  return ctx;
}

// "Ca43": the channel of an "ElementSummary" column.
std::string channelOf(sheet::Sheet& es, std::int32_t c) {
  return es.text(es_rows::kSymbolRow, c) + es.text(es_rows::kChannelRow, c);
}

// The content of the element of column c, as its compound, in % of material
// (its "R.V." row): reference value (µg/g of the element) times K / 10000.
std::optional<double> compoundPercent(const CauseContext& ctx, int refRow, std::int32_t c) {
  const std::optional<double> given = numberIn(ctx.rv->value(refRow, c));
  const std::optional<double> k = numberIn(ctx.es->value(es_rows::kKValueRow, c));
  if (!given || !k || !(*given > 0) || !(*k > 0)) return std::nullopt;
  return *given * *k / 10000;
}

// The internal standard to suggest for a material: the run's normalising
// element where the material holds it, else its measured element of the
// largest content (", such as Ca43 (CaO 11.4 % of NIST-610)"); "" where none is known.
std::string suggestedInternalStandard(const CauseContext& ctx, const std::string& material, int refRow) {
  std::int32_t best = 0;
  double most = 0;
  if (const std::optional<int> k = ctx.strategy.internalStdIndex) {
    best = kFirstChannelColumn - 1 + *k;
    most = compoundPercent(ctx, refRow, best).value_or(0);
  }
  if (!(most > 0))
    for (const std::int32_t c : ctx.columns)
      if (const std::optional<double> p = compoundPercent(ctx, refRow, c); p && *p > most) {
        most = *p;
        best = c;
      }
  if (!(most > 0)) return "";
  return ", such as " + channelOf(*ctx.es, best) + " (" + ctx.es->text(es_rows::kFormRow, best) + " " +
         shortNumber(most) + " % of " + material + ")";
}

constexpr const char* kChooseInternalStandard =
    "choose internal standardisation with an element of known content in every analysis (\"MRMC-ISN Calibration\" in "
    "the calibration window, --is of scripts/batch.sh)";
constexpr const char* kOrTheTotal =
    "the normalisation to the analysis total where every major element is measured (\"MRMC-AYC Calibration\")";

// Why every element of analysis a of a material (its "R.V." row) is off by one factor.
std::string commonCause(const CauseContext& ctx, const std::string& material, int refRow, int a) {
  const int row = frame::analysisRow(a);
  if (ctx.in.solutionRun) {
    const std::optional<double> dilution =
        ctx.info != nullptr ? numberIn(ctx.info->value(row, ac::kDilution)) : std::nullopt;
    return "its dilution factor" + (dilution ? " (" + content(*dilution) + ")" : std::string()) +
           " or its internal standard's signal does not fit the other standards'";
  }
  if (ctx.es == nullptr || ctx.rv == nullptr || ctx.info == nullptr) return "the normalisation or the internal standard";
  switch (ctx.strategy.strategy) {
    case CalibrationStrategy::InternalStandard: {
      const std::string is = variantText(ctx.strategy.internalStandard);
      const std::optional<double> given = numberIn(ctx.info->value(row, ac::kInternalStd));
      std::optional<double> reference;
      if (const std::optional<int> k = ctx.strategy.internalStdIndex)
        reference = numberIn(ctx.rv->value(refRow, kFirstChannelColumn - 1 + *k));
      const std::string opening = "the internal standard " + is + " does not fit " + material + ": ";
      constexpr double kMicrogramsPerGramInAWtPercent = 1e4;
      if (given && reference && std::fabs(*given * kMicrogramsPerGramInAWtPercent / *reference - 1) > kReferenceTolerance)
        return opening + "its content given in \"Information\" (column H) reads " + shortNumber(*given) +
               " wt%, its reference value " + shortNumber(*reference / kMicrogramsPerGramInAWtPercent) +
               " wt%; give it its reference value, or choose another internal-standard element";
      return opening + "its content is its reference value, so its signal (its interval, an interference on " + is +
             ") does not follow the other elements'; choose another internal-standard element, or " + kOrTheTotal;
    }
    case CalibrationStrategy::Simple:
      return std::string("the calibration without normalisation (\"SimpMRMC Calibration\") takes each spot's ablation "
                         "yield into every content; ") +
             kChooseInternalStandard + suggestedInternalStandard(ctx, material, refRow) + ", or " + kOrTheTotal;
    case CalibrationStrategy::AllComponents:
    case CalibrationStrategy::None: break;
  }
  double measured = 0;  // % of the material, as compounds
  for (const std::int32_t c : ctx.columns)
    if (numberIn(ctx.es->value(es_rows::kInTotalRow, c)) == 1.0)
      measured += compoundPercent(ctx, refRow, c).value_or(0);
  const double total = numberIn(ctx.info->value(row, ac::kNormalizedTo)).value_or(100);
  return "the normalisation to the analysis total (" + shortNumber(total) + " %) does not fit " + material +
         ": the elements measured make up " + shortNumber(measured) + " % of it as compounds, by its reference " +
         "values; " + kChooseInternalStandard + suggestedInternalStandard(ctx, material, refRow);
}

// "its interval (signal readings 75 to 200, 22.6 to 60.2 s)": the signal
// interval of analysis a (reading positions of "Information", their times on
// its sheet where it stands).
std::string signalInterval(const CauseContext& ctx, int a) {
  if (ctx.info == nullptr) return "its interval";
  const int row = frame::analysisRow(a);
  const std::optional<double> from = numberIn(ctx.info->value(row, ac::kIntervals + 3)),
                              to = numberIn(ctx.info->value(row, ac::kIntervals + 4));
  if (!from || !to) return "its interval";
  std::string text = "its interval (signal readings " + shortNumber(*from) + " to " + shortNumber(*to);
  if (sheet::Sheet* s = ctx.wb.sheet(ctx.info->text(row, ac::kSheetName)); s != nullptr && ctx.in.geometry.H > 0) {
    const auto time = [&](double p) {
      return numberIn(s->value(ctx.in.geometry.H + static_cast<std::int32_t>(p), frame::analysis_sheet_columns::kTime));
    };
    if (const std::optional<double> t0 = time(*from), t1 = time(*to); t0 && t1) {
      char buf[64];
      std::snprintf(buf, sizeof buf, ", %.1f to %.1f s", *t0, *t1);
      text += buf;
    }
  }
  return text + ")";
}

// Whether the run subtracted no background from any of these analyses: each
// has no gas blank before its ablation ("Information" column W, which "Report"
// marks "No gas blank"), as the run has said.
bool withoutBackground(const CauseContext& ctx, const std::vector<int>& analyses) {
  if (ctx.info == nullptr || analyses.empty()) return false;
  for (const int a : analyses)
    if (ctx.info->text(frame::analysisRow(a), ac::kNoGasBlank).empty()) return false;
  return true;
}

// Why one element of analysis a (of a material's analyses, their mean) is off
// by itself: first what the run already knows of them, where it raises a
// content (no background subtracted: the gas blank of the channel stays in the
// signal, which weighs most where the content is low), then the analysis'
// interval, an interference, the reference value.
std::string channelCause(const CauseContext& ctx, const std::vector<int>& analyses, const std::string& element,
                         const std::string& channel, const std::string& material, bool readsHigh) {
  const std::string rest = "an interference on " + channel + " or the reference value of " + element + " in " + material;
  if (ctx.in.solutionRun || analyses.empty()) return rest;
  const bool one = analyses.size() == 1;
  const std::string known =
      readsHigh && withoutBackground(ctx, analyses)
          ? "no background subtracted (" + std::string(one ? "it has" : "its analyses have") +
                " no gas blank before the ablation: the gas blank of " + channel + " stays in " +
                (one ? "its signal" : "their signals") + ", which weighs most where the content is low), "
          : "";
  return known + signalInterval(ctx, analyses.front()) + ", " + rest;
}

// The common factor of a judgement, with its cause.
CommonFactor commonFactorOf(const ChannelsJudged& j, const CauseContext& ctx, const std::string& material, int refRow,
                            int a) {
  if (j.commonFactor == 1) return {};
  return {j.commonFactor, j.elements, j.sharing, commonCause(ctx, material, refRow, a)};
}

// One material's analyses, in the order first measured.
struct Material {
  std::string name;
  bool qc = false;
  bool calibrant = false;
  int row = 0;
  std::vector<int> analyses;
};

// What analysis a of a reference material is to the run: its QC, a calibrant
// (marked an element standard) or a material measured as an unknown.
AnalysisDeviation::Role roleOf(sheet::Sheet& info, int a, const SavedContentsRun& in) {
  const std::string sample = info.text(frame::analysisRow(a), ac::kSampleName);
  if (!in.qcName.empty() && upper(sample) == upper(in.qcName)) return AnalysisDeviation::Role::QC;
  return markedStandardKind(info.text(frame::analysisRow(a), ac::kMarker)) == StandardKind::Element
             ? AnalysisDeviation::Role::Calibrant
             : AnalysisDeviation::Role::Secondary;
}

// The reference materials of the laser run's analyses, each with its analyses
// (its role that of its first).
std::vector<Material> materialsOfTheRun(sheet::Sheet& info, sheet::Sheet& rv, const SavedContentsRun& in) {
  const std::map<std::string, int> referenceRow = referenceRows(rv);
  std::vector<Material> materials;
  for (int a = 1; a <= in.geometry.N; ++a) {
    const std::string sample = info.text(frame::analysisRow(a), ac::kSampleName);
    const auto ref = referenceRow.find(upper(sample));
    if (ref == referenceRow.end()) continue;
    auto m = std::find_if(materials.begin(), materials.end(), [&](const Material& x) { return x.row == ref->second; });
    if (m == materials.end()) {
      const AnalysisDeviation::Role role = roleOf(info, a, in);
      m = materials.insert(materials.end(), Material{sample, role == AnalysisDeviation::Role::QC,
                                                     role == AnalysisDeviation::Role::Calibrant, ref->second, {}});
    }
    m->analyses.push_back(a);
  }
  return materials;
}

// The sheets a laser run's contents are held against their values from; none
// where one is missing or the run holds no analysis, channel or contents
// ("Calculation", whose statistics give the counting uncertainties, may be missing).
struct ContentSheets {
  sheet::Sheet& es;
  sheet::Sheet& info;
  sheet::Sheet& rv;
  sheet::Sheet* calc;
  CountingNoises& noises;
};
std::optional<ContentSheets> contentSheets(sheet::Workbook& wb, const frame::RunGeometry& g, CountingNoises& noises) {
  sheet::Sheet* es = wb.sheet("ElementSummary");
  sheet::Sheet* info = wb.sheet("Information");
  sheet::Sheet* rv = wb.sheet("R.V.");
  if (!es || !info || !rv || g.N < 1 || g.n < 1 || g.summaryValueRow < 1) return std::nullopt;
  return ContentSheets{*es, *info, *rv, wb.sheet("Calculation"), noises};
}

// Reads ahead the relative counting uncertainties of these analyses in these columns.
void readCountingNoises(ContentSheets& s, const frame::RunGeometry& g, const std::vector<int>& analyses,
                        const std::vector<std::int32_t>& columns) {
  if (s.calc != nullptr) s.noises.readAhead(*s.calc, s.info, g, analyses, columns);
}

// The analyses of these materials, in their order.
std::vector<int> analysesOf(const std::vector<Material>& materials) {
  std::vector<int> analyses;
  for (const Material& m : materials) analyses.insert(analyses.end(), m.analyses.begin(), m.analyses.end());
  return analyses;
}

// A content of column c of analysis a in the reference values' unit, with its
// counting uncertainty at one sigma: the standard errors of its signal and of
// its background together, as the drift step judges a QC value by them
// (`relative`, calibration::QCValueNoisesOf). The background
// counts as much as the signal: a content near its gas blank is known no
// better than that blank, and a detector spike in the gas blank moves the
// background as far as it raises its standard error. Infinite where the
// signal is no positive number (a content no count tells); where "Calculation"
// holds no statistics of it (an inclusion run's host), the uncertainty
// "ElementSummary" reports. None for a value that is no number.
struct Content {
  double value = 0, uncertainty = 0, relative = 0;
};
std::optional<Content> contentOf(const ContentSheets& s, const frame::RunGeometry& g, int a, std::int32_t c,
                                 double scale) {
  const std::optional<double> v = numberIn(s.es.value(g.summaryValueRow + a - 1, c));
  if (!v) return std::nullopt;
  const double found = *v * scale;
  const double relative = s.calc != nullptr ? s.noises.relativeOf(*s.calc, s.info, g, a, c) : 0;
  if (relative > 0) return Content{found, std::isinf(relative) ? relative : relative * std::fabs(found), relative};
  const std::optional<double> u = numberIn(s.es.value(g.summaryUncertRow + a - 1, c));
  return Content{found, u ? std::fabs(*u) * scale : 0, 0};
}

// The deviations of every material (the mean of its analyses).
std::vector<ReferenceDeviation> deviations(sheet::Workbook& wb, const SavedContentsRun& in, CountingNoises& noises) {
  std::vector<ReferenceDeviation> out;
  if (!in.laserContents()) return out;
  const frame::RunGeometry& g = in.geometry;
  std::optional<ContentSheets> sheets = contentSheets(wb, g, noises);
  if (!sheets) return out;
  sheet::Sheet *es = &sheets->es, *info = &sheets->info, *rv = &sheets->rv;
  if (in.calculate) in.calculate();
  const CauseContext ctx = causeContext(wb, in);
  const std::vector<Material> runMaterials = materialsOfTheRun(*info, *rv, in);
  readCountingNoises(*sheets, g, analysesOf(runMaterials), ctx.columns);

  // Each material's mean contents, judged together with the run's others.
  struct MaterialMeans {
    Material material;
    std::vector<ChannelReading> readings;
    std::vector<std::int32_t> columns;
    std::vector<int> counts;
  };
  std::vector<MaterialMeans> materials;
  std::size_t means = 0;
  for (const Material& m : runMaterials) {
    MaterialMeans& mm = materials.emplace_back(MaterialMeans{m, {}, {}, {}});
    for (const std::int32_t c : ctx.columns) {
      const std::optional<double> given = numberIn(rv->value(m.row, c));
      const std::optional<double> unit = toReferenceUnit(*es, c);
      if (!given || !(*given > 0) || !unit) continue;
      double sum = 0, variance = 0;
      int count = 0;
      for (int a : m.analyses)
        if (const std::optional<Content> v = contentOf(*sheets, g, a, c, *unit)) {
          sum += v->value;
          variance += v->uncertainty * v->uncertainty;
          ++count;
        }
      if (count == 0) continue;
      mm.readings.push_back({sum / count, *given, std::sqrt(variance) / count});
      mm.columns.push_back(c);
      mm.counts.push_back(count);
    }
    means += mm.readings.size();
  }
  const double noiseMultiple = CountingNoiseMultiple(means);
  for (const MaterialMeans& mm : materials) {
    const Material& m = mm.material;
    const ChannelsJudged j = JudgeChannels(mm.readings, noiseMultiple);
    const CommonFactor common = commonFactorOf(j, ctx, m.name, m.row, m.analyses.front());
    if (common.any())
      out.push_back({m.name, m.qc, m.calibrant, static_cast<int>(m.analyses.size()), "", 0, 0, common, ""});
    for (const std::size_t i : j.offByThemselves) {
      const std::int32_t c = mm.columns[i];
      // Named by its isotope: an element measured on two channels is listed once for each.
      const std::string channel = channelOf(*es, c);
      out.push_back({m.name, m.qc, m.calibrant, mm.counts[i], channel, mm.readings[i].found, mm.readings[i].reference,
                     common,
                     channelCause(ctx, m.analyses, es->text(es_rows::kSymbolRow, c), channel, m.name,
                                  mm.readings[i].found > mm.readings[i].reference)});
    }
  }
  return out;
}

}  // namespace

void CountingNoises::readAhead(sheet::Sheet& calc, sheet::Sheet& info, const frame::RunGeometry& g,
                               const std::vector<int>& analyses, const std::vector<std::int32_t>& columns) {
  std::vector<int> unread;
  for (const int a : analyses)
    if (std::any_of(columns.begin(), columns.end(), [&](std::int32_t c) { return !relative_.contains({a, c}); }))
      unread.push_back(a);
  std::sort(unread.begin(), unread.end());
  unread.erase(std::unique(unread.begin(), unread.end()), unread.end());
  if (unread.empty() || columns.empty()) return;
  const std::vector<std::vector<calibration::QCValueNoise>> noises =
      calibration::QCValueNoisesOf(calc, info, g, unread, columns);
  for (std::size_t i = 0; i < unread.size(); ++i)
    for (std::size_t k = 0; k < columns.size(); ++k) relative_[{unread[i], columns[k]}] = noises[i][k].relative;
}

double CountingNoises::relativeOf(sheet::Sheet& calc, sheet::Sheet& info, const frame::RunGeometry& g, int a,
                                  std::int32_t c) {
  if (const auto ahead = relative_.find({a, c}); ahead != relative_.end()) return ahead->second;
  readAhead(calc, info, g, {a}, {c});
  return relative_.at({a, c});
}

std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, const SavedContentsRun& in,
                                                    CountingNoises& noises) {
  return deviations(wb, in, noises);
}

std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, const SavedContentsRun& in) {
  CountingNoises noises;
  return deviations(wb, in, noises);
}

namespace {

// Whether the standard analysis `a` entered the calibration of column c: its
// use flag in "Calibration" is set.
bool entersCalibration(sheet::Workbook& wb, const SavedContentsRun& in, int a, int c) {
  sheet::Sheet* cal = wb.sheet("Calibration");
  if (cal == nullptr || in.geometry.caliUseFlagRow <= 0) return false;
  for (std::size_t s = 0; s < in.calibrationRows.size(); ++s)
    if (in.calibrationRows[s] == a) return !cal->text(in.geometry.caliUseFlagRow + static_cast<int>(s), c).empty();
  return false;
}

// One analysis' contents held against its reference values (its material's
// row of "R.V."), each reading with its column and its relative counting
// uncertainty (0 where none is known); the deviation a reading would be is made
// only for the readings found off (ChannelDeviation).
struct AnalysisReadings {
  AnalysisDeviation base;
  int refRow = 0;
  std::vector<ChannelReading> readings;
  std::vector<std::int32_t> columns;
  std::vector<double> relative;
  void add(const ChannelReading& reading, std::int32_t column, double relativeUncertainty) {
    readings.push_back(reading);
    columns.push_back(column);
    relative.push_back(relativeUncertainty);
  }
};
// The deviation reading i of an analysis would be.
using ChannelDeviation = std::function<AnalysisDeviation(const AnalysisReadings&, std::size_t)>;

// The deviations of the analyses, each from its readings, judged with the
// counting noise of the run's number of contents: every element by one factor
// (once for the analysis), and those off by themselves.
void addAnalysisDeviations(const std::vector<AnalysisReadings>& analyses, const CauseContext& ctx,
                           const ChannelDeviation& channelDeviation, std::vector<AnalysisDeviation>& out) {
  std::size_t contents = 0;
  for (const AnalysisReadings& a : analyses) contents += a.readings.size();
  const double noiseMultiple = CountingNoiseMultiple(contents);
  for (const AnalysisReadings& a : analyses) {
    const ChannelsJudged j = JudgeChannels(a.readings, noiseMultiple);
    AnalysisDeviation whole = a.base;
    whole.common = commonFactorOf(j, ctx, a.base.material, a.refRow, a.base.analysis);
    if (whole.common.any()) out.push_back(whole);
    for (const std::size_t i : j.offByThemselves) {
      AnalysisDeviation d = channelDeviation(a, i);
      d.common = whole.common;
      d.cause = channelCause(ctx, {d.analysis}, d.element, d.channel, d.material, d.found > d.reference);
      out.push_back(std::move(d));
    }
  }
}

// The analyses of a laser element-content run's reference materials, each by itself.
std::vector<AnalysisDeviation> laserAnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in,
                                                       CountingNoises& noises) {
  std::vector<AnalysisDeviation> out;
  const frame::RunGeometry& g = in.geometry;
  std::optional<ContentSheets> sheets = contentSheets(wb, g, noises);
  if (!sheets) return out;
  sheet::Sheet *es = &sheets->es, *info = &sheets->info, *rv = &sheets->rv;
  const CauseContext ctx = causeContext(wb, in);
  const std::vector<Material> runMaterials = materialsOfTheRun(*info, *rv, in);
  const std::vector<int> referenceAnalyses = analysesOf(runMaterials);
  readCountingNoises(*sheets, g, referenceAnalyses, ctx.columns);
  std::vector<AnalysisReadings> analyses;
  analyses.reserve(referenceAnalyses.size());
  for (const Material& m : runMaterials)
    for (const int a : m.analyses) {
      AnalysisReadings& ar = analyses.emplace_back();
      ar.refRow = m.row;
      AnalysisDeviation& base = ar.base;
      base.analysis = a;
      base.name = info->text(frame::analysisRow(a), ac::kSheetName);
      base.material = info->text(frame::analysisRow(a), ac::kSampleName);
      base.unit = "µg/g";
      base.role = roleOf(*info, a, in);
      for (const std::int32_t c : ctx.columns) {
        const std::optional<double> given = numberIn(rv->value(m.row, c));
        const std::optional<double> unit = toReferenceUnit(*es, c);
        if (!given || !(*given > 0) || !unit) continue;
        const std::optional<Content> v = contentOf(*sheets, g, a, c, *unit);
        if (!v) continue;
        ar.add({v->value, *given, v->uncertainty}, c, v->relative);
      }
    }
  const auto channelDeviation = [&](const AnalysisReadings& ar, std::size_t i) {
    const std::int32_t c = ar.columns[i];
    AnalysisDeviation d = ar.base;
    // A QC value whose signal and background its counting statistics know
    // only to worse than the drift correction takes drives no correction;
    // the drift step names it with that uncertainty, and so does its line.
    if (d.role == AnalysisDeviation::Role::QC && ar.relative[i] > calibration::kQCNoiseLimit)
      d.qcNoise = ar.relative[i];
    d.element = es->text(es_rows::kSymbolRow, c);
    d.channel = channelOf(*es, c);
    d.found = ar.readings[i].found;
    d.reference = ar.readings[i].reference;
    d.inCalibration = d.role == AnalysisDeviation::Role::Calibrant && entersCalibration(wb, in, d.analysis, c);
    if (sheets->calc != nullptr) d.drift = calibration::DriftCorrectionOf(*sheets->calc, g, c);
    return d;
  };
  addAnalysisDeviations(analyses, ctx, channelDeviation, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const AnalysisDeviation& x, const AnalysisDeviation& y) { return x.analysis < y.analysis; });
  return out;
}

namespace rc = frame::report_columns;

// A standard analysis of a solution run's calibration as "Report" shows it:
// its row, the row of its material's reference values, its number and name
// ("analysis 4 (S2501004.d)").
struct SolutionStandard {
  int row, refRow, analysis;
  std::string name;
};

// The analysis rows of each material above its "Ref" row of reference values.
std::vector<SolutionStandard> solutionStandards(sheet::Sheet& report, const SavedContentsRun& in) {
  std::vector<SolutionStandard> standards;
  std::vector<int> group;  // the analysis rows since the last reference row
  const sheet::CellRect used = report.usedRange();
  for (int r = frame::report_rows::kFirstAnalysisRow; r <= used.row2; ++r) {
    const bool refInA = report.text(r, rc::kNumber) == "Ref";
    if (report.text(r, rc::kSampleName) != "Ref" && !refInA) {
      if (report.text(r, rc::kNumber).empty() && report.text(r, rc::kSampleName).empty()) break;  // the end
      if (report.value(r, rc::kNumber).isNumber()) group.push_back(r);
      continue;
    }
    for (const int row : group) {
      const int a = static_cast<int>(report.value(row, rc::kNumber).number());
      const std::string id = report.text(row, rc::kAnalysisNo);
      if (std::find(in.calibrationRows.begin(), in.calibrationRows.end(), std::optional<int>(a)) !=
          in.calibrationRows.end())
        standards.push_back({row, r, a,
                             "analysis " + std::to_string(a) +
                                 (id.empty() || id == std::to_string(a) ? "" : " (" + id + ")")});
    }
    group.clear();
  }
  return standards;
}

// The standards' analyses of a solution run, each by itself.
std::vector<AnalysisDeviation> solutionAnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in) {
  std::vector<AnalysisDeviation> out;
  sheet::Sheet* report = wb.sheet("Report");
  if (report == nullptr) return out;
  const int lastCol = std::min(report->usedRange().col2, in.geometry.n + frame::report_columns::kFirstElement - 1);
  const std::vector<SolutionStandard> standards = solutionStandards(*report, in);
  // The internal standard, spiked into every solution alike, reads the same in
  // every standard whatever their reference contents: no content of the rock.
  std::vector<int> columns;
  for (int c = frame::report_columns::kFirstElement; c <= lastCol; ++c) {
    if (report->text(frame::report_rows::kTitleRow, c).empty()) continue;
    std::vector<std::pair<double, double>> pairs;
    for (const SolutionStandard& st : standards)
      if (const std::optional<double> given = numberIn(report->value(st.refRow, c)),
                                      v = numberIn(report->value(st.row, c));
          given && v)
        pairs.emplace_back(*v, *given);
    if (!calibration::ReadAlikeWhateverTheirContents(pairs)) columns.push_back(c);
  }
  const CauseContext ctx = causeContext(wb, in);
  std::vector<AnalysisReadings> analyses;
  for (const SolutionStandard& st : standards) {
    AnalysisReadings& ar = analyses.emplace_back();
    AnalysisDeviation& base = ar.base;
    base.analysis = st.analysis;
    base.name = st.name;
    // The material beside "Ref" (in the number's column, or in the sample name's).
    base.material =
        report->text(st.refRow, report->text(st.refRow, rc::kNumber) == "Ref" ? rc::kSampleName : rc::kAnalysisNo);
    base.role = AnalysisDeviation::Role::Calibrant;
    for (const int c : columns) {
      const std::optional<double> given = numberIn(report->value(st.refRow, c)), v = numberIn(report->value(st.row, c));
      if (!given || !(*given > 0) || !v) continue;
      ar.add({*v, *given, 0}, c, 0);
    }
  }
  const auto channelDeviation = [&](const AnalysisReadings& ar, std::size_t i) {
    const std::int32_t c = ar.columns[i];
    AnalysisDeviation d = ar.base;
    d.element = report->text(frame::report_rows::kTitleRow, c);
    d.channel = d.element + report->text(frame::report_rows::kMassRow, c);
    d.found = ar.readings[i].found;
    d.reference = ar.readings[i].reference;
    d.inCalibration = entersCalibration(wb, in, d.analysis, c);
    return d;
  };
  addAnalysisDeviations(analyses, ctx, channelDeviation, out);
  // In the order of the analyses.
  std::stable_sort(out.begin(), out.end(),
                   [](const AnalysisDeviation& x, const AnalysisDeviation& y) { return x.analysis < y.analysis; });
  return out;
}

// The materials off the line of the other standards, each as a deviation of
// its first analysis in the fit; not where one of its analyses is named off
// its reference value for the element already (that names the cause).
void addStandardsOffTheirLine(sheet::Workbook& wb, const SavedContentsRun& in, CountingNoises& noises,
                              std::vector<AnalysisDeviation>& out) {
  sheet::Sheet* info = wb.sheet("Information");
  const frame::RunGeometry& g = in.geometry;
  const CauseContext ctx = causeContext(wb, in);
  calibration::OffTheLineInputs lines{g, in.calibrationRows};
  std::optional<ContentSheets> sheets = contentSheets(wb, g, noises);
  if (in.laserContents() && sheets) {
    std::vector<int> standards;
    for (const std::optional<int>& a : in.calibrationRows)
      if (a) standards.push_back(*a);
    readCountingNoises(*sheets, g, standards, ctx.columns);
    lines.countingUncertainty = [&](int a, int c) {
      const std::optional<Content> v = contentOf(*sheets, g, a, c, 1);
      return v && v->value > 0 ? v->uncertainty / v->value : 0.0;
    };
  }
  lines.judgedColumn = [&](int c) { return std::find(ctx.columns.begin(), ctx.columns.end(), c) != ctx.columns.end(); };
  const std::string qc = upper(in.qcName);
  // An analysis by its name: a laser run's sheet, a solution run's number and data file.
  std::map<int, std::string> solutionNames;
  if (sheet::Sheet* report = wb.sheet("Report"); report != nullptr && in.solutionRun)
    for (const SolutionStandard& st : solutionStandards(*report, in)) solutionNames[st.analysis] = st.name;
  const auto nameOf = [&](int a) {
    if (in.solutionRun || info == nullptr)
      return solutionNames.count(a) ? solutionNames[a] : "analysis " + std::to_string(a);
    return info->text(frame::analysisRow(a), ac::kSheetName);
  };
  std::vector<AnalysisDeviation> found;
  for (const calibration::StandardOffTheLine& s : calibration::StandardsOffTheirLine(wb, lines)) {
    const bool named = std::any_of(out.begin(), out.end(), [&](const AnalysisDeviation& d) {
      return d.channel == s.channel && std::find(s.analyses.begin(), s.analyses.end(), d.analysis) != s.analyses.end();
    });
    if (named || s.analyses.empty()) continue;
    AnalysisDeviation d;
    d.analysis = s.analyses.front();
    d.analyses = s.analyses;
    for (const int a : s.analyses) d.name += (d.name.empty() ? "" : ", ") + nameOf(a);
    d.material = s.material;
    d.role = !qc.empty() && upper(s.material) == qc ? AnalysisDeviation::Role::QC : AnalysisDeviation::Role::Calibrant;
    d.channel = s.channel;
    d.inCalibration = true;
    d.offTheLine = true;
    d.judged = s.judged;
    d.others = s.others;
    const std::string element = wb.sheet("Calibration")->text(frame::calibration_rows::kElementRow, s.column);
    d.element = element;
    d.cause = "the reference value of " + element + " in " + s.material + ", or an interference on " + s.channel +
              " that " + s.material + " alone carries";
    found.push_back(std::move(d));
  }
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in,
                                                  CountingNoises& noises) {
  if (!in.laserContents() && !in.solutionRun) return {};
  if (in.calculate) in.calculate();
  std::vector<AnalysisDeviation> out =
      in.solutionRun ? solutionAnalysisDeviations(wb, in) : laserAnalysisDeviations(wb, in, noises);
  addStandardsOffTheirLine(wb, in, noises, out);
  return out;
}

std::vector<AnalysisDeviation> AnalysisDeviations(sheet::Workbook& wb, const SavedContentsRun& in) {
  CountingNoises noises;
  return AnalysisDeviations(wb, in, noises);
}

namespace {

// "LA25001 (NIST-610, calibrant)".
std::string who(const AnalysisDeviation& d) {
  switch (d.role) {
    case AnalysisDeviation::Role::QC: return d.name + " (" + d.material + ", QC)";
    case AnalysisDeviation::Role::Calibrant: return d.name + " (" + d.material + ", calibrant)";
    case AnalysisDeviation::Role::Secondary: break;
  }
  return d.name + " (" + d.material + ", measured as an unknown)";
}

// What the deviation of a channel means for the calibration or the drift correction.
std::string consequence(const AnalysisDeviation& d) {
  if (d.offTheLine)
    return "; it entered the calibration of " + d.channel + ", which every content of " + d.channel + " rests on";
  switch (d.role) {
    case AnalysisDeviation::Role::Calibrant:
      return d.inCalibration ? "; it entered the calibration of " + d.channel + ", which every content of " +
                                   d.channel + " rests on"
                             : "; it is left out of the calibration of " + d.channel;
    case AnalysisDeviation::Role::QC:
      switch (d.drift) {
        case calibration::DriftCorrection::FewerThanTwoQCs:
          return "; " + d.channel + " is not drift-corrected (fewer than two QC analyses)";
        case calibration::DriftCorrection::SwitchedOff: return "; the drift correction of " + d.channel + " is off";
        case calibration::DriftCorrection::Corrected:
          return d.qcNoise > 0 ? "; it is left out of the drift correction of " + d.channel +
                                     " (its signal and background known to " +
                                     calibration::PlusMinusPercent(d.qcNoise) + ")"
                               : "; the drift correction of " + d.channel + " rests on the QC analyses";
      }
      break;
    case AnalysisDeviation::Role::Secondary: break;
  }
  return "";
}

// "every element reads about 6.45 times its reference value (39 of 39 elements within 20 % of that)",
// `whose` leading the parenthesis ("mean of 2 analyses; ").
std::string sharedText(const CommonFactor& c, const std::string& whose = "") {
  return "every element reads about " + shortNumber(c.factor) + " times its reference value (" + whose +
         std::to_string(c.sharing) + " of " + std::to_string(c.elements) + " elements within " +
         toleranceText() + " of that)";
}

// "NIST-612, BHVO-2G and GSE-1G".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return out;
}

}  // namespace

std::string AnalysisDeviationText(const AnalysisDeviation& d) {
  if (d.offTheLine)
    return d.channel + ": " + who(d) + " lies off the line the other standards give: its sensitivity " +
           shortNumber(d.judged.ratio) + " times theirs (" + listed(d.others) + ", scattering by " +
           percent(d.judged.scatter) + ", allow " + percent(d.judged.allowed) + ")" + consequence(d) +
           ". Likely cause: " + d.cause + ".";
  if (d.channel.empty()) return who(d) + ": " + sharedText(d.common) + ". Likely cause: " + d.common.cause + ".";
  const std::string unit = d.unit.empty() ? "" : " " + d.unit;
  std::string text = d.channel + ": " + who(d) + " reads " + content(d.found) + unit + ", " +
                     shortNumber(d.found / d.reference) + " times its reference value " + content(d.reference) + unit;
  if (d.common.any())
    text += ", " + shortNumber(d.found / d.reference / d.common.factor) + " times the " + shortNumber(d.common.factor) +
            " its other elements read";
  return text + consequence(d) + "." + (d.cause.empty() ? "" : " Likely cause: " + d.cause + ".");
}

std::string AnalysisDeviationNotice(const std::vector<AnalysisDeviation>& deviations) {
  std::vector<std::string> off, offTheLine;
  // A cause said for an earlier analysis is referred to by it (the notes keep each line whole).
  std::map<std::string, std::string> saidFor;
  for (const AnalysisDeviation& d : deviations) {
    std::string text = AnalysisDeviationText(d);
    if (d.channel.empty() && !d.offTheLine) {
      const auto [said, first] = saidFor.emplace(d.common.cause, d.name);
      if (!first) text.replace(text.rfind(d.common.cause), d.common.cause.size(), "as for " + said->second);
    }
    (d.offTheLine ? offTheLine : off).push_back(std::move(text));
  }
  std::string text;
  if (!off.empty())
    text = frame::notesMessage("Analyses of reference materials lie more than " + toleranceText() +
                                   " from their reference values (found / reference, each analysis by itself):",
                               off);
  if (!offTheLine.empty())
    text += (text.empty() ? "" : "\n") +
            frame::notesMessage("Standards lie off the line the other standards give, by more than their scatter "
                                "allows and by more than " +
                                    thresholds::thresholdText(thresholds::kOffTheLineFloor) +
                                    " (found / what the others imply):",
                                offTheLine);
  return text + "\nPlease check each as its line says; a calibrant that does not fit can be left out of an element's "
                "calibration in the calibration window.";
}

void MarkAnalysisDeviations(sheet::Workbook& wb, const std::vector<AnalysisDeviation>& deviations) {
  sheet::Sheet* info = wb.sheet("Information");
  // Each analysis' comment: what is off its reference values, then what is off the others' line.
  std::map<int, std::pair<std::string, std::string>> comments;
  for (const AnalysisDeviation& d : deviations) {
    frame::addRunNote(AnalysisDeviationText(d));
    const double ratio = d.offTheLine ? d.judged.ratio : d.channel.empty() ? d.common.factor : d.found / d.reference;
    const std::string what = (d.channel.empty() ? "every element" : d.channel) + " " + shortNumber(ratio) + " times";
    for (const int a : d.analyses.empty() ? std::vector<int>{d.analysis} : d.analyses) {
      std::string& c = d.offTheLine ? comments[a].second : comments[a].first;
      c += (c.empty() ? "" : ", ") + what;
    }
  }
  if (info == nullptr) return;
  for (const auto& [a, comment] : comments) {
    if (!comment.first.empty()) frame::addAnalysisComment(*info, a, "Off its reference value: " + comment.first);
    if (!comment.second.empty()) frame::addAnalysisComment(*info, a, "Off the other standards' line: " + comment.second);
  }
}

std::string QCNotice(sheet::Workbook& wb, const SavedContentsRun& in, const std::vector<ReferenceDeviation>& deviations) {
  std::string details;
  const ReferenceDeviation* shared = nullptr;
  for (const ReferenceDeviation& d : deviations) {
    if (!d.qc) continue;
    if (d.isotope.empty()) {
      shared = &d;
      continue;
    }
    details += (details.empty() ? " " : "; ") + d.isotope + ": obtained " + shortNumber(d.found) + " µg/g" +
               (d.analyses > 1 ? " (mean of " + std::to_string(d.analyses) + " analyses)" : "") + ", reference " +
               shortNumber(d.reference) + " µg/g (" + shortNumber(d.found / d.reference) + " times)";
  }
  if (details.empty() && shared == nullptr) return {};
  // The QC's analyses, by name.
  std::string names;
  if (sheet::Sheet* info = wb.sheet("Information")) {
    const std::string qc = upper(in.qcName);
    for (int a = 1; a <= in.geometry.N; ++a)
      if (upper(info->text(frame::analysisRow(a), ac::kSampleName)) == qc)
        names += (names.empty() ? "" : ", ") + info->text(frame::analysisRow(a), ac::kSheetName);
  }
  const std::string opening = "Some elements of QC (" + names + ") could be wrong!";
  if (shared == nullptr)
    return opening + " Please check the integration interval of " + names + " later." + details + ".";
  std::string every = sharedText(shared->common, "mean of " + std::to_string(shared->analyses) + " analyses; ");
  every.front() = 'E';
  return opening + " " + every + ". Likely cause: " + shared->common.cause + "." +
         (details.empty() ? "" : " Off that factor by themselves:" + details + ".");
}

std::string ReferenceDeviationNotice(const std::vector<ReferenceDeviation>& deviations) {
  std::string text = "Reference materials of this run lie more than " + toleranceText() +
                     " from their reference values (found / reference, mean of their analyses):";
  const std::size_t shown = std::min<std::size_t>(deviations.size(), 30);
  for (std::size_t k = 0; k < shown; ++k) {
    const ReferenceDeviation& d = deviations[k];
    text += "\n  " + d.material + roleText(d) + ", ";
    if (d.isotope.empty())
      text += sharedText(d.common) + ". Likely cause: " + d.common.cause + ".";
    else
      text += d.isotope + ": " + shortNumber(d.found) + " / " + shortNumber(d.reference) +
              " µg/g = " + shortNumber(d.found / d.reference) + ". Likely cause: " + d.cause + ".";
  }
  if (shown < deviations.size()) text += "\n  … and " + std::to_string(deviations.size() - shown) + " more";
  return text + "\nPlease check the calibration, the internal standard and the intervals of these analyses.";
}

std::string ReferenceCheckHeading() {
  return "Reference materials more than " + toleranceText() +
         " from their reference values (found / reference):";
}

void WriteReferenceDeviations(sheet::Workbook& wb, const std::vector<ReferenceDeviation>& deviations) {
  sheet::Sheet* report = wb.sheet("Report");
  if (!report) return;
  // The block of an earlier save: from its heading down (with the block of
  // contents beyond the whole sample that the save writes after it).
  const std::string heading = ReferenceCheckHeading();
  const sheet::CellRect used = report->usedRange();
  for (int r = std::max(1, used.row1); r <= used.row2; ++r)
    if (report->text(r, 2) == heading || report->text(r, 2) == kContentsBeyondTheWholeHeading) {
      report->cells(r, 1, used.row2, std::max(used.col2, 2)).clearContents();
      break;
    }
  if (deviations.empty()) return;
  // Columns B to G: the material, the isotope, found, reference, their ratio, the likely cause.
  enum Column : std::int32_t { kMaterial = 2, kIsotope, kFound, kReference, kRatio, kCause };
  const int top = report->usedRange().row2 + 2;
  report->setValue(top, kMaterial, sheet::Value(heading));
  for (std::size_t k = 0; k < deviations.size(); ++k) {
    const ReferenceDeviation& d = deviations[k];
    const int r = top + 1 + static_cast<int>(k);
    report->setValue(r, kMaterial, sheet::Value(d.material + roleText(d)));
    if (d.isotope.empty()) {
      report->setValue(r, kIsotope, sheet::Value("every element"));
      report->setValue(r, kRatio, sheet::Value(d.common.factor));
      report->setValue(r, kCause, sheet::Value(d.common.cause));
      continue;
    }
    report->setValue(r, kIsotope, sheet::Value(d.isotope));
    report->setValue(r, kFound, sheet::Value(d.found));
    report->setValue(r, kReference, sheet::Value(d.reference));
    report->setValue(r, kRatio, sheet::Value(d.found / d.reference));
    report->setValue(r, kCause, sheet::Value(d.cause));
  }
}

}  // namespace peltrix::results
