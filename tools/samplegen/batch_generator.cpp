// The element-content batches: trace elements of glasses (the default),
// of carbonates with Ca as internal standard, and of melt inclusions in
// olivine, all calibrated against the NIST glasses. The materials of the
// carbonate and inclusion batches come from element_materials.cpp.
#include "tools/samplegen/batch_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "tools/samplegen/element_materials.h"
#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen {
namespace {

namespace fs = std::filesystem;
using namespace detail;

// The channels of the simulated method: 41 isotopes from 7Li to 238U, with
// 29Si and 43Ca for internal standardisation.
const std::vector<std::pair<const char*, int>> kMethod = {
    {"Li", 7},    {"Na", 23},   {"Mg", 24},   {"Al", 27},   {"Si", 29},   {"P", 31},
    {"K", 39},    {"Ca", 43},   {"Sc", 45},   {"Ti", 47},   {"V", 51},    {"Cr", 53},
    {"Mn", 55},   {"Fe", 57},   {"Co", 59},   {"Ni", 60},   {"Cu", 63},   {"Zn", 66},
    {"Rb", 85},   {"Sr", 88},   {"Y", 89},    {"Zr", 90},   {"Nb", 93},   {"Cs", 133},
    {"Ba", 137},  {"La", 139},  {"Ce", 140},  {"Pr", 141},  {"Nd", 146},  {"Sm", 147},
    {"Eu", 153},  {"Gd", 157},  {"Dy", 163},  {"Er", 166},  {"Yb", 172},  {"Lu", 175},
    {"Hf", 178},  {"Ta", 181},  {"Pb", 208},  {"Th", 232},  {"U", 238}};

// The carbonate method: the elements of carbonate work, with both 43Ca and
// 44Ca for the internal standard.
const std::vector<std::pair<const char*, int>> kCarbonateMethod = {
    {"Li", 7},    {"B", 11},    {"Na", 23},   {"Mg", 24},   {"Al", 27},   {"P", 31},
    {"Ca", 43},   {"Ca", 44},   {"Mn", 55},   {"Fe", 57},   {"Zn", 66},   {"Rb", 85},
    {"Sr", 88},   {"Y", 89},    {"Ba", 137},  {"La", 139},  {"Ce", 140},  {"Pr", 141},
    {"Nd", 146},  {"Sm", 147},  {"Eu", 153},  {"Gd", 157},  {"Dy", 163},  {"Er", 166},
    {"Yb", 172},  {"Lu", 175},  {"Pb", 208},  {"Th", 232},  {"U", 238}};

// Gas-blank count rates (cps): polyatomic and plasma-gas backgrounds on the
// light masses, a few cps elsewhere. 44Ca sits under 12C16O2+ from the CO2 of
// the gas.
double gasBlank(const Channel& ch) {
  static const std::map<std::string, double> table = {
      {"Li", 15},   {"Na", 900},  {"Mg", 40},  {"Al", 60},  {"Si", 6500}, {"P", 2800},
      {"K", 9000},  {"Ca", 120},  {"Sc", 180}, {"Ti", 50},  {"V", 12},    {"Cr", 350},
      {"Mn", 35},   {"Fe", 2400}, {"Co", 6},   {"Ni", 25},  {"Cu", 18},   {"Zn", 30},
      {"B", 150}};
  if (ch.element == "Ca" && ch.mass == 44) return 2500;
  auto it = table.find(ch.element);
  return it == table.end() ? 2.0 : it->second;
}

// Relative ionisation yield: elements with a high first ionisation potential
// ionise poorly in the argon plasma.
double ionisation(const std::string& el) {
  static const std::map<std::string, double> table = {
      {"P", 0.12}, {"Zn", 0.35}, {"Si", 0.6}, {"As", 0.3}, {"Li", 0.9}, {"B", 0.25}};
  auto it = table.find(el);
  return it == table.end() ? 1.0 : it->second;
}

// Mass-dependent transmission of the quadrupole: poor for light ions, best
// around the middle masses, a little lower towards uranium.
double massResponse(int m) {
  const double x = m;
  return (1.0 - std::exp(-x / 45.0)) * (1.0 - 0.12 * std::max(0.0, (x - 150.0) / 90.0));
}

constexpr double kSweep = 0.3012;        // s per reading (one sweep over every channel)
constexpr double kDwell = 0.006;         // s per channel and sweep
constexpr double kBaseSensitivity = 2600;  // cps per µg/g of a pure isotope at the best mass
constexpr double kInclusionAblation = 60;  // s: host, then host with inclusion, then host again

// The majors a glass-only session's trace-element method leaves out: Na and Si.
bool isGlassMajorLeftOut(const std::string& element) { return element == "Na" || element == "Si"; }

const char* methodName(Kind kind) {
  switch (kind) {
    case Kind::Carbonate: return "LA_Carbonate";
    case Kind::Inclusion: return "LA_MeltInclusion";
    default: return "LA_TraceElements";
  }
}

}  // namespace

fs::path defaultDataDir() {
  // The tables the build lays beside the programs, else those of the source
  // tree; both come with the project.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_regular_file(exe.parent_path() / "samplegen-data" / "isotopes.csv", ec))
    return exe.parent_path() / "samplegen-data";
#ifdef PELTRIX_SOURCE_DIR
  return fs::path(PELTRIX_SOURCE_DIR) / "tools" / "samplegen" / "data";
#else
  return fs::path("tools") / "samplegen" / "data";
#endif
}

bool hasRealExportFeatures(const Options& o) {
  return o.layout != Layout::Agilent || o.headerEncoding != HeaderEncoding::Ascii ||
         o.closingLine != ClosingLine::Plain || o.preAblationShot ||
         o.lateShot || o.gasBlank > 0 || o.withoutGasBlank || o.washout >= 0 || o.qcAtStart || o.surfacePb || o.spikes ||
         o.ablationMax > 0 || o.longAnalysis > 0 || o.glassSpots > 0 || !o.zirconChannel.empty() || o.commonPbPercent > 0 ||
         o.drillThrough || o.reading > 0 || o.channelSpike || o.onsetPeak > 0 || o.washoutTail || o.heterogeneous ||
         o.neptuneStatColumn || o.glassQC || o.pauseMinutes > 0 || o.qcBlock || o.badTimeAnalysis > 0 ||
         o.kind == Kind::Carbonate || o.kind == Kind::Inclusion || o.kind == Kind::CarbonateUPb ||
         o.earlyYbZoning != 1 || o.loadBias != 0 || o.cutIntoRiseAnalysis > 0;
}

namespace {

void checkOptions(const Options& o) {
  if (o.analyses < 1 || o.analyses > kMaxAnalyses)
    throw std::runtime_error("the number of analyses must lie between 1 and " + std::to_string(kMaxAnalyses));
  if (o.prefix.empty() || o.prefix.find_first_of("/\\:*?\"<>|[] .") != std::string::npos)
    throw std::runtime_error("the prefix must be a plain name");
  if (o.ablationMax > 0 && !(o.ablationMin >= 1.0 && o.ablationMin <= o.ablationMax && o.ablationMax <= 600))
    throw std::runtime_error("ablation lengths must lie between 1 and 600 s, the shortest first");
  if (o.longAnalysis < 0 || o.longAnalysis > o.analyses)
    throw std::runtime_error("the long analysis must be one of the batch's analyses (1 to " +
                             std::to_string(o.analyses) + ")");
  if (o.longAnalysis > 0 && (o.longReadings < 100 || o.longReadings > 2000000))
    throw std::runtime_error("a long analysis holds 100 to 2000000 readings");
  if (o.glassSpots < 0 || o.glassSpots > o.analyses)
    throw std::runtime_error("the glass spots must be between 0 and the number of analyses");
  if (o.glassSpots > 0 && o.kind != Kind::UPb) throw std::runtime_error("glass spots open U-Pb batches only");
  if (o.glassQC && (o.kind != Kind::UPb || o.analyses < 4))
    throw std::runtime_error("the glass QC opens and closes U-Pb batches of 4 analyses or more");
  if (o.glassQC && o.glassSpots > 0)
    throw std::runtime_error("the glass QC and the glass spots are both NIST SRM 610: choose one");
  if (!o.fewCountsChannel.empty() && !o.glassQC)
    throw std::runtime_error("a QC channel at a few counts a reading belongs to the glass QC (--glass-qc)");
  if (o.pauseMinutes < 0 || o.pauseMinutes > 24 * 60)
    throw std::runtime_error("a pause lasts up to 24 hours (1440 minutes)");
  if (o.pauseMinutes > 0 && (o.kind != Kind::ElementContent || o.analyses < 9 || o.qcAtStart))
    throw std::runtime_error("a pause belongs to element batches of 9 analyses or more, their QC glass measured "
                             "through the session");
  if (o.qcBlock && (o.kind != Kind::UPb || o.glassQC || o.glassSpots > 0 || o.analyses < 14 || o.analyses > 45))
    throw std::runtime_error("the QC block closes U-Pb batches of 14 to 45 analyses, without the glass QC or glass spots");
  if ((o.badTimeAnalysis > 0) != (o.badTime != Options::BadTime::None) || o.badTimeAnalysis < 0 ||
      o.badTimeAnalysis > o.analyses)
    throw std::runtime_error("a bad acquisition time belongs to one analysis of the batch (1 to " +
                             std::to_string(o.analyses) + ")");
  if (o.badTimeAnalysis > 0 && (o.kind != Kind::ElementContent || (o.layout != Layout::Agilent && o.layout != Layout::MsMs)))
    throw std::runtime_error("a bad acquisition time is written into the Agilent exports of element batches");
  if (o.badTime == Options::BadTime::SameAsBefore && o.badTimeAnalysis < 2)
    throw std::runtime_error("the time of the analysis before it needs an analysis before it");
  if (!o.zirconChannel.empty() && (o.kind != Kind::UPb || (o.zirconChannel != "Si29" && o.zirconChannel != "Zr90" &&
                                                          o.zirconChannel != "Zr91")))
    throw std::runtime_error("the zircon channel of a U-Pb batch is Si29, Zr90 or Zr91");
  if (o.commonPbPercent < 0 || o.commonPbPercent > 50)
    throw std::runtime_error("the common-Pb share must lie between 0 and 50 %");
  if (o.commonPbPercent > 0 && o.kind != Kind::UPb) throw std::runtime_error("common Pb applies to U-Pb batches only");
  if (o.surfacePb && o.kind != Kind::UPb) throw std::runtime_error("surface Pb applies to U-Pb batches only");
  if (o.withoutIsotopeStandard && !isRatioKind(o.kind))
    throw std::runtime_error("a batch without its isotope standard is a Sr, Pb, Li, Nd or Os batch");
  if (o.qcAtStart && (o.kind == Kind::UPb || o.kind == Kind::Hf || o.kind == Kind::CarbonateUPb || isRatioKind(o.kind) ||
                      o.analyses < 6))
    throw std::runtime_error("the QC at the start applies to element batches of 6 analyses or more");
  if (o.preAblationShot && o.lateShot) throw std::runtime_error("a batch has an early or a late pre-ablation shot, not both");
  if (o.gasBlank > 0 && (o.preAblationShot || o.lateShot))
    throw std::runtime_error("the gas blank of a batch with a pre-ablation shot follows from the shot");
  if (o.gasBlank > 600 || o.washout > 600) throw std::runtime_error("gas blank and washout last at most 600 s");
  if (o.onsetPeak != 0 && !(o.onsetPeak >= 1 && o.onsetPeak <= 10))
    throw std::runtime_error("the opening peak of an ablation lies between 1 and 10 times its level");
  if (o.reading != 0 && !(o.reading >= 0.05 && o.reading <= 5))
    throw std::runtime_error("the time between readings must lie between 0.05 and 5 s");
  const bool multiCollector = o.layout == Layout::Neptune || o.layout == Layout::NuPlasma;
  if (multiCollector && o.kind != Kind::Hf && !(o.layout == Layout::Neptune && o.kind == Kind::Sr))
    throw std::runtime_error("the multi-collector layouts (neptune, nu-plasma) hold Hf batches (--kind hf), "
                             "the Neptune's Sr batches too (--kind sr)");
  if (o.neptuneStatColumn && o.layout != Layout::Neptune)
    throw std::runtime_error("the statistics column belongs to Neptune exports (--layout neptune)");
  if (multiCollector && (o.preAblationShot || o.lateShot))
    throw std::runtime_error("the multi-collector layouts have no pre-ablation shot");
  if (o.drillThrough && o.kind != Kind::Hf) throw std::runtime_error("drilled-through spots apply to Hf batches only");
  for (int r : o.drillThroughAt)
    if (r < 2 || r > 100000) throw std::runtime_error("a spot drills through its grain at a reading from 2 on");
  if (!o.drillThroughAt.empty() && !o.drillThrough)
    throw std::runtime_error("the readings where spots drill through go with the drilled-through spots");
  if (o.glassOnly && o.kind != Kind::ElementContent) throw std::runtime_error("a glass-only batch is an element batch");
  if (!(o.ybZoning > 0 && o.ybZoning <= 10)) throw std::runtime_error("the Yb zoning lies between 0 and 10 times");
  if (o.ybZoning != 1 && !o.drillThrough) throw std::runtime_error("the Yb zoning goes with the drilled-through spots");
  if (o.drillFall != 0 && !(o.drillThrough && o.drillFall >= 1 && o.drillFall <= 60))
    throw std::runtime_error("the drilled-through grains thin out over 1 to 60 s, with the drilled-through spots");
  if (!(o.earlyYbZoning > 0 && o.earlyYbZoning <= 10))
    throw std::runtime_error("the early Yb zoning lies between 0 and 10 times");
  if ((o.earlyYbZoning != 1 || o.loadBias != 0) && o.kind != Kind::Hf)
    throw std::runtime_error("the early Yb zoning and the mass bias that follows the load apply to Hf batches");
  if (!(o.loadBias >= 0 && o.loadBias <= 2)) throw std::runtime_error("the mass bias follows the load by 0 to 2");
  if (o.cutIntoRiseAnalysis != 0 &&
      (o.cutIntoRiseAnalysis < 1 || o.cutIntoRiseAnalysis > o.analyses || o.cutIntoRiseReading < 1 ||
       o.cutIntoRiseReading > 50 || o.withoutGasBlank || o.layout == Layout::ThermoX2 ||
       (o.kind != Kind::ElementContent && o.kind != Kind::Carbonate)))
    throw std::runtime_error("a file cut into its rise is one analysis of an element or carbonate batch with its own "
                             "files and a gas blank, beginning with the 1st to 50th reading of its rise");
  if (o.heterogeneous && o.kind != Kind::ElementContent && o.kind != Kind::Carbonate)
    throw std::runtime_error("heterogeneous unknowns apply to element and carbonate batches");
  const bool elementLayout = o.layout == Layout::ThermoX2 || o.layout == Layout::Fin2 || o.layout == Layout::MsMs;
  if (elementLayout && o.kind != Kind::ElementContent && (o.kind != Kind::Carbonate || o.layout == Layout::MsMs) &&
      !(o.kind == Kind::UPb && o.layout == Layout::Fin2))
    throw std::runtime_error("the layouts x2 and fin2 hold element batches (--kind element or carbonate), fin2 also "
                             "U-Pb batches (--kind upb), msms glass batches (--kind element)");
  if (o.withoutGasBlank && o.kind != Kind::ElementContent && o.kind != Kind::Carbonate && o.kind != Kind::UPb &&
      o.kind != Kind::CarbonateUPb)
    throw std::runtime_error("a session without gas blank is an element or U-Pb batch (--kind element, carbonate, "
                             "upb or carbonate-upb)");
  if (o.withoutGasBlank && (o.preAblationShot || o.lateShot))
    throw std::runtime_error("a session without gas blank has no pre-ablation shot");
}

}  // namespace

namespace {
// The two parts of the drift: the session's, and the mass-dependent one.
double sessionDrift(double u) { return 1.0 - 0.16 * u + 0.04 * std::sin(3.0 * M_PI * u); }
double massDrift(double u, double mass) { return 1.0 + 0.10 * u * (mass - 120.0) / 120.0; }
}  // namespace

double sensitivityDrift(double u, double mass) { return sessionDrift(u) * massDrift(u, mass); }

namespace {
// The "Acquired" date and time of an Agilent export as the damage writes them
// ("" leaves the line out), `before` the time of the analysis listed before it.
std::string badTimeText(Options::BadTime damage, std::time_t acquired, std::time_t before) {
  std::tm tm{};
  localtime_r(&acquired, &tm);
  char buf[64];
  switch (damage) {
    case Options::BadTime::Missing: return "";
    case Options::BadTime::MonthFirst: std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm); return buf;
    case Options::BadTime::Future:
      std::strftime(buf, sizeof buf, "%d/%m/", &tm);
      return buf + std::to_string(tm.tm_year + 1900 + 100) + localTime(acquired, " %H:%M:%S");
    case Options::BadTime::SameAsBefore: return localTime(before, "%d/%m/%Y %H:%M:%S");
    case Options::BadTime::UsClock: {
      const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
      std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour12,
                    tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
      return buf;
    }
    case Options::BadTime::None: break;
  }
  return localTime(acquired, "%d/%m/%Y %H:%M:%S");
}
}  // namespace

double clockSensitivityDrift(double hours, double mass) {
  constexpr double kFallPerHour = 0.10, kHeavyRisePerHour = 0.17, kLightest = 7, kHeaviest = 238;
  return (1.0 - kFallPerHour * hours) * (1.0 + kHeavyRisePerHour * hours * (mass - kLightest) / (kHeaviest - kLightest));
}

Batch generateBatch(const Options& opts) {
  checkOptions(opts);
  if (opts.kind == Kind::UPb || opts.kind == Kind::Hf || opts.kind == Kind::CarbonateUPb)
    return detail::generateIsotopeBatch(opts);
  if (isRatioKind(opts.kind)) return detail::generateRatioBatch(opts);
  const fs::path dataDir = opts.dataDir.empty() ? defaultDataDir() : opts.dataDir;
  const bool carbonate = opts.kind == Kind::Carbonate;
  const bool inclusion = opts.kind == Kind::Inclusion;

  Batch batch;
  // Channels with their abundances from isotopes.csv.
  std::map<std::pair<std::string, int>, double> abundance;
  for (const auto& r : readCsv(dataDir / "isotopes.csv"))
    if (r.size() >= 4) abundance[{r[0], std::stoi(r[2])}] = std::stod(r[3]);
  for (const auto& [el, m] : carbonate ? kCarbonateMethod : kMethod) {
    if (opts.glassOnly && isGlassMajorLeftOut(el)) continue;
    auto it = abundance.find({el, m});
    if (it == abundance.end())
      throw std::runtime_error(std::string("no abundance for ") + el + std::to_string(m));
    const bool massFirst =
        opts.layout == Layout::Qtegra || opts.layout == Layout::ThermoX2 || opts.layout == Layout::Fin2;
    Channel ch{el, m, it->second, massFirst};
    if (opts.layout == Layout::MsMs) {
      // Ti mass-shifted (its NH3 cluster); Lu on mass and mass-shifted.
      ch.product = ch.element == std::string("Ti") ? 113 : m;
      if (ch.element == std::string("Lu")) {
        ch.twin = true;
        batch.channels.push_back(ch);
        ch.product = 257;
      }
    }
    batch.channels.push_back(ch);
  }
  const std::size_t nc = batch.channels.size();

  // Reference contents from reference-glasses.csv.
  std::map<std::string, std::map<std::string, double>> glass;
  for (const auto& r : readCsv(dataDir / "reference-glasses.csv"))
    if (r.size() >= 3 && !r[2].empty()) glass[r[0]][r[1]] = std::stod(r[2]);
  auto reference = [&](const std::string& file, const std::string& sample, const std::string& role,
                       double yield) {
    Material mat{sample, role, yield, {}};
    for (const auto& ch : batch.channels) {
      auto it = glass[file].find(ch.element);
      if (it == glass[file].end())
        throw std::runtime_error("no reference value of " + ch.element + " for " + file);
      mat.content.push_back(it->second);
    }
    return mat;
  };
  // SRM 610 calibrates; a QC glass and three more reference glasses measured
  // as unknowns. The carbonate batch takes SRM 612 as its QC (BHVO-2G has no
  // published B).
  std::vector<Material> refs;
  if (carbonate) {
    refs = {reference("NIST-610", "NIST-610", "ExternalStandard", 1.0),
            reference("NIST-612", "NIST-612", "QC", 1.0),
            reference("BCR-2G", "BCR-2G", "ReferenceGlass", 0.86),
            reference("GSE-1G", "GSE-1G", "ReferenceGlass", 0.95),
            reference("NIST-614", "NIST-614", "ReferenceGlass", 1.0)};
  } else if (opts.glassOnly) {
    const Material low = reference("NIST-614", "NIST-614", "ReferenceGlass", 1.0);
    refs = {reference("NIST-610", "NIST-610", "ExternalStandard", 1.0), reference("NIST-612", "NIST-612", "QC", 1.0),
            low, low, low};
  } else {
    refs = {reference("NIST-610", "NIST-610", "ExternalStandard", 1.0),
            reference("BCR-2G", "BCR-2G", "QC", 0.86),
            reference("NIST-612", "NIST-612", "ReferenceGlass", 1.0),
            reference("BHVO-2G", "BHVO-2G", "ReferenceGlass", 0.9),
            reference("GSE-1G", "GSE-1G", "ReferenceGlass", 0.95)};
  }
  // The unknowns. The glass batch: a few natural-looking basaltic glasses
  // between BCR-2G and BHVO-2G, with their trace elements scattered as natural
  // samples scatter. The major elements scatter too, but a glass stays a
  // whole: their total is that of the mixture, so the unknowns add up as their
  // end members do instead of exceeding 100 %.
  std::vector<Material> unknowns;
  if (carbonate) {
    unknowns = carbonateUnknowns(batch.channels, atomicWeights(dataDir), opts.seed);
  } else if (opts.glassOnly) {
    unknowns = {refs[2]};
  } else if (!inclusion) {
    Random matRng(mix(opts.seed, 0xC0FFEE));
    for (const char* name : {"HK12", "HK17", "TB03", "TB08"}) {
      const double w = matRng.uniform(0.15, 0.85);
      Material mat{name, "Unknown", matRng.uniform(0.78, 0.95), {}};
      double majorBase = 0, majorScattered = 0;
      std::vector<bool> isMajor;
      for (std::size_t k = 0; k < nc; ++k) {
        const double base = w * refs[1].content[k] + (1 - w) * refs[3].content[k];
        const bool major = base > 5000;
        const double scatter = major ? 1 + 0.03 * matRng.normal() : std::exp(0.35 * matRng.normal());
        mat.content.push_back(base * scatter);
        isMajor.push_back(major);
        if (major) {
          majorBase += base;
          majorScattered += base * scatter;
        }
      }
      for (std::size_t k = 0; k < nc; ++k)
        if (isMajor[k]) mat.content[k] *= majorBase / majorScattered;
      // The second channel of an isotope measures the same content.
      for (std::size_t k = 1; k < nc; ++k)
        if (batch.channels[k].twin && batch.channels[k - 1].twin) mat.content[k] = mat.content[k - 1];
      unknowns.push_back(std::move(mat));
    }
  }
  // Melt inclusions: every inclusion analysis its own inclusion, in one of a
  // few olivine crystals.
  std::deque<Material> inclusions;
  std::unique_ptr<InclusionSet> inclusionSet;
  if (inclusion)  // between BCR-2G and BHVO-2G, as the glass unknowns
    inclusionSet = std::make_unique<InclusionSet>(batch.channels, atomicWeights(dataDir), refs[1], refs[3], opts.seed);

  // Measuring order: SRM 610 twice, the QC glass, then unknowns with one more
  // reference glass in each group of ten; the batch closes with the QC glass
  // and SRM 610 twice, as a bracketed session does.
  const int n = opts.analyses;
  std::vector<const Material*> order(n);
  int unknownNext = 0, refNext = 0;
  for (int p = 0; p < n; ++p) {
    const int c = p % 10;
    if (c <= 1) order[p] = &refs[0];
    else if (c == 2) order[p] = &refs[1];
    else if (c == 6) order[p] = &refs[2 + (refNext++ % 3)];
    else if (inclusion) order[p] = &inclusions.emplace_back(inclusionSet->next());
    else order[p] = &unknowns[(unknownNext++) % unknowns.size()];
  }
  if (n >= 6) {
    order[n - 1] = &refs[0];
    order[n - 2] = &refs[0];
    order[n - 3] = &refs[1];
  }
  if (opts.pauseMinutes > 0) {
    // Two QC pairs: after the first two calibrants and before the last two,
    // the unknowns between them.
    for (int p = 0; p < n; ++p) order[p] = &unknowns[(unknownNext++) % unknowns.size()];
    order[0] = order[1] = order[n - 2] = order[n - 1] = &refs[0];
    order[2] = order[3] = order[n - 4] = order[n - 3] = &refs[1];
  }
  if (opts.qcAtStart) {
    // The QC glass measured three times back to back after the first
    // calibrants, and nowhere else: its analyses span the session's start only.
    for (int p = 0; p < n; ++p)
      if (order[p] == &refs[1])
        order[p] = inclusion ? &inclusions.emplace_back(inclusionSet->next()) : &unknowns[(unknownNext++) % unknowns.size()];
    for (int p = 2; p < 5; ++p) order[p] = &refs[1];
  }

  fs::create_directories(opts.outDir);
  const std::time_t t0 = sessionStart();
  double sessionClock = 0;  // s since the session start
  std::time_t acquiredBefore = t0;  // the acquisition time of the analysis before
  const double sweep = readingInterval(opts, kSweep);
  batch.reading = sweep;
  const std::vector<double> dwells(nc, scaledDwell(opts, kSweep, kDwell));

  for (int a = 0; a < n; ++a) {
    const Material& mat = *order[a];
    Random rng(mix(opts.seed, static_cast<std::uint64_t>(a) + 1));
    Random features(mix(opts.seed, 0xFEA7000000ULL + static_cast<std::uint64_t>(a) + 1));
    char nameBuf[64];
    std::snprintf(nameBuf, sizeof nameBuf, opts.layout == Layout::Fin2 ? "%s%03d RN" : "%s%03d", opts.prefix.c_str(),
                  a + 1);
    AnalysisTruth truth{nameBuf, mat.sample, mat.role, 0, mat.content};
    // The damage of this analysis: a channel without its ablation, an element off its material's content.
    std::vector<bool> flat(nc, false);
    for (std::size_t k = 0; k < nc; ++k) {
      if (opts.flatChannelAnalysis == a + 1 && batch.channels[k].label() == opts.flatChannel) flat[k] = true;
      if (opts.offAnalysis == a + 1 && batch.channels[k].element == opts.offElement) truth.content[k] *= opts.offFactor;
    }

    // Time line: ~20 s gas blank, ~40 s ablation, washout to the end.
    const double blankEnd = 20.0 + rng.uniform(-0.8, 0.8);
    const double ablationEnd = blankEnd + 40.0 + rng.uniform(-0.5, 0.5);
    const double total = ablationEnd + 15.0 + rng.uniform(-1.5, 1.5);
    const bool mixed = !mat.hostContent.empty();
    // Inclusion analyses ablate longer: host, host with inclusion, host again.
    const double ownAblation =
        mixed && opts.ablationMax <= 0 ? kInclusionAblation + (ablationEnd - blankEnd - 40.0) : 0;
    AnalysisPlan plan = planAnalysis(opts, a, {blankEnd, ablationEnd, total, sweep}, features, ownAblation);
    if (mixed) {
      // The ablation rate stays steady, so that the mixture's count rates are
      // the host's and the inclusion's in their proportion.
      Timeline& tl = plan.shape.tl;
      const double length = tl.ablationEnd - tl.ablationStart;
      tl.mixedStart = tl.ablationStart + 0.40 * length;
      tl.mixedEnd = tl.mixedStart + 0.33 * length;
      plan.shape.declineOver = std::numeric_limits<double>::infinity();
      plan.shape.endLevel = 1.0;
      truth.hostContent = mat.hostContent;
      truth.hostProportion = mat.hostProportion;
    }
    const int readings = plan.readings;
    truth.readings = readings;
    truth.timeline = plan.shape.tl;
    std::vector<PlannedSpike> planned =
        opts.spikes ? planSpikes(plan, sweep, static_cast<int>(nc), features) : std::vector<PlannedSpike>{};

    // The closing group of a paused session: the instrument left idle first.
    if (opts.pauseMinutes > 0 && a == n - 4) sessionClock += 60 * opts.pauseMinutes;
    // Sensitivity drift across the session (u from 0 to 1), slightly different
    // for light and heavy masses (along the clock in a paused session), and
    // the spot's ablation yield.
    const double u = n > 1 ? static_cast<double>(a) / (n - 1) : 0.0;
    const double drift = sessionDrift(u);
    const double yield = mat.matrixYield * (1.0 + 0.05 * rng.normal());
    std::vector<double> sensitivity(nc), blank(nc);
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      const double response = kBaseSensitivity * ch.abundance * massResponse(ch.mass) * ionisation(ch.element);
      sensitivity[k] = opts.pauseMinutes > 0 ? response * clockSensitivityDrift(sessionClock / 3600, ch.mass) * yield
                                             : response * drift * massDrift(u, ch.mass) * yield;
      if (ch.product > 0 && ch.product != ch.mass) sensitivity[k] *= 0.3;  // a shifted product ion
      blank[k] = gasBlank(ch) * (1.0 + 0.05 * rng.normal());
    }
    if (opts.channelSpike) {
      std::size_t strongest = 0;
      for (std::size_t k = 1; k < nc; ++k)
        if (mat.content[k] * sensitivity[k] > mat.content[strongest] * sensitivity[strongest]) strongest = k;
      addChannelSpike(planned, plan, sweep, static_cast<int>(strongest), features);
    }

    // Heterogeneous unknowns: each trace element's content changes with depth
    // (a trend and a wave along the ablation), the internal-standard element
    // (Ca, Si) and the majors excepted; the truth is the content of the whole
    // ablation, as a reduction over all its readings gives it.
    std::vector<double> depthAmplitude(nc, 0.0), depthTrend(nc, 0.0), depthPhase(nc, 0.0);
    if (opts.heterogeneous && mat.role == "Unknown" && !mixed) {
      Random het(mix(opts.seed, 0x4E7E00000000ULL + static_cast<std::uint64_t>(a) + 1));
      for (std::size_t k = 0; k < nc; ++k) {
        const Channel& ch = batch.channels[k];
        if (ch.element == "Ca" || ch.element == "Si" || mat.content[k] > 5000) continue;
        depthAmplitude[k] = het.uniform(0.1, 0.35);
        depthTrend[k] = het.uniform(-1.0, 1.0);
        depthPhase[k] = het.uniform(0.0, 2.0 * M_PI);
      }
    }
    const auto depthFactor = [&](std::size_t k, double t) {
      if (depthAmplitude[k] == 0) return 1.0;
      const Timeline& tl = plan.shape.tl;
      const double x = std::clamp((t - tl.ablationStart) / (tl.ablationEnd - tl.ablationStart), 0.0, 1.0);
      return std::exp(depthAmplitude[k] * (depthTrend[k] * (2 * x - 1) + std::sin(3.0 * M_PI * x + depthPhase[k])));
    };
    // The analysis' own content before depth (the material's, or off it where damaged).
    const std::vector<double> ownContent = truth.content;
    if (opts.heterogeneous) {
      std::vector<double> weighted(nc, 0.0);
      double weight = 0;
      for (int j = 0; j < readings; ++j) {
        const double t = (j + 1) * sweep;
        if (t < plan.shape.tl.ablationStart || t > plan.shape.tl.ablationEnd) continue;
        const double w = plan.shape(t);
        weight += w;
        for (std::size_t k = 0; k < nc; ++k) weighted[k] += w * depthFactor(k, t);
      }
      if (weight > 0)
        for (std::size_t k = 0; k < nc; ++k) truth.content[k] = ownContent[k] * weighted[k] / weight;
    }

    // A file cut into its rise: the readings before the rise's cutIntoRiseReading-th
    // are not written, its times count from its first reading on, and its time
    // line with them.
    int firstWritten = 0;
    if (opts.cutIntoRiseAnalysis == a + 1) {
      const int rise = static_cast<int>(std::ceil(plan.shape.tl.ablationStart / sweep - 1e-9)) - 1;
      firstWritten = std::clamp(rise + opts.cutIntoRiseReading - 1, 0, readings - 1);
      const double shift = firstWritten * sweep;
      for (double* at : {&truth.timeline.gasBlankStart, &truth.timeline.gasBlankEnd, &truth.timeline.ablationStart,
                         &truth.timeline.ablationEnd, &truth.timeline.preShotStart, &truth.timeline.preShotEnd})
        *at -= shift;
      truth.readings = readings - firstWritten;
    }
    const std::time_t acquired = t0 + static_cast<std::time_t>(sessionClock);
    truth.acquired = isoTime(acquired);
    ExportFile::Header header{truth.name, opts.prefix, acquired, plan.total - firstWritten * sweep,
                              methodName(opts.kind), mat.sample, a + 1};
    if (opts.badTimeAnalysis == a + 1) header.acquiredText = badTimeText(opts.badTime, acquired, acquiredBefore);
    acquiredBefore = acquired;
    ExportFile file(opts, header, batch.channels, dwells);
    // A heterogeneous unknown (thin, uneven chamber walls) ablates unevenly
    // from one reading to the next as well.
    const bool uneven = depthAmplitude != std::vector<double>(nc, 0.0);
    const double flickerSize = mixed ? 0.005 : uneven ? 0.12 : 0.025;
    SpikeWriter spikes(planned, features);
    const std::vector<bool> dead = deadChannels(opts, a, batch.channels);
    // The readings written with a minus before them: around the middle of the ablation.
    const int middle = static_cast<int>((plan.shape.tl.ablationStart + plan.shape.tl.ablationEnd) / 2 / sweep) - 1;
    const auto minusBefore = [&](int j, std::size_t k) {
      return opts.minusAnalysis == a + 1 && batch.channels[k].label() == opts.minusChannel &&
             std::abs(j - middle) <= kMinusReadings / 2;
    };
    for (int j = 0; j < readings; ++j) {
      const double t = (j + 1) * sweep;
      const double shape = plan.shape(t);
      const bool written = j >= firstWritten;
      if (written) truth.shape.push_back(shape);
      const double flicker = shape > 0 ? std::max(0.0, 1.0 + flickerSize * rng.normal()) : 1.0;
      const double share = mixed ? inclusionShare(plan.shape.tl, mat.hostProportion, t) : 0.0;
      if (written) file.beginReading((j - firstWritten + 1) * sweep);
      for (std::size_t k = 0; k < nc; ++k) {
        const double own = flat[k] ? 0.0 : ownContent[k];
        const double content = mixed ? (1.0 - share) * mat.hostContent[k] + share * own : own * depthFactor(k, t);
        const double rate = blank[k] + content * sensitivity[k] * shape * flicker;
        const double dwell = dwells[k];
        std::int64_t counts = rng.poisson(rate * dwell);
        if (rng.uniform() < 0.0006) {  // a rare spike of the detector
          counts += 20 + rng.poisson(rate * dwell * 4 + 60);
          truth.spikes.push_back({j + 1, static_cast<int>(k)});
        }
        counts += spikes.counts(j, static_cast<int>(k), content * sensitivity[k],
                                content * sensitivity[k] * shape * flicker, dwell);
        const double cps = dead[k] ? 0.0 : static_cast<double>(counts) / dwell;
        if (written) file.value(minusBefore(j, k) ? -cps : cps);
      }
      spikes.readingDone(j, truth.spikes);
      if (written) file.endReading();
    }
    if (firstWritten > 0) {  // the spikes by the readings of the file
      std::erase_if(truth.spikes, [&](const Spike& x) { return x.reading <= firstWritten; });
      for (Spike& x : truth.spikes) x.reading -= firstWritten;
    }
    file.write();
    if (opts.layout == Layout::Fin2 && opts.withoutGasBlank) {
      // The gas blank and the washout in files of their own, from a stream of their own.
      Random apart(mix(opts.seed, 0xB1A4C0000000ULL + static_cast<std::uint64_t>(a) + 1));
      std::vector<double> endRate(nc);
      const double atEnd = plan.shape(plan.shape.tl.ablationEnd - 1e-9);
      for (std::size_t k = 0; k < nc; ++k) endRate[k] = (flat[k] ? 0.0 : ownContent[k]) * sensitivity[k] * atEnd;
      writeBlankAndWashFiles(opts, a + 1, acquired, plan.total, batch.channels, dwells, std::vector<bool>(nc, false),
                             blank, endRate, sweep, apart);
    }

    sessionClock += plan.total + 30.0 + rng.uniform(0, 20);  // stage move and wash between spots
    batch.analyses.push_back(std::move(truth));
  }

  writeContentTruth(opts, batch);
  batch.listPath = opts.outDir / (opts.prefix + "_List.xlsx");
  writeAnalysisList(batch.listPath, batch.analyses);
  return batch;
}

}  // namespace peltrix::samplegen
