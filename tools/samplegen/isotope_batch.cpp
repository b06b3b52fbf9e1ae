// The isotope batches of the sample generator: zircon spots for U-Pb dating and
// for Hf isotopes, bracketed by the zircon 91500. The true ratios come from the
// published values in the reference-data folder; everything the instrument
// adds (elemental fractionation, mass bias, isobaric interferences, drift,
// counting noise) is applied here so that the reduction has to take it out
// again. U-Pb batches may open with short NIST SRM 610 spots and may carry
// common Pb of Stacey-Kramers composition on some unknowns. Carbonate U-Pb
// batches date simulated calcites, every spot with much common Pb, against a
// primary calcite, with NIST SRM 612 for the element contents.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>

#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen::detail {
namespace {

// A line of a reference-data table by its first two key fields.
double lookup(const std::vector<std::vector<std::string>>& rows, std::size_t keyCol1, const std::string& key1,
              std::size_t keyCol2, const std::string& key2, std::size_t valueCol, const std::string& file) {
  for (const auto& r : rows)
    if (r.size() > std::max({keyCol1, keyCol2, valueCol}) && r[keyCol1] == key1 && r[keyCol2] == key2 &&
        !r[valueCol].empty())
      return std::stod(r[valueCol]);
  throw std::runtime_error("no " + key1 + " " + key2 + " in " + file);
}

struct Isotope {
  double abundance = 0;
  double mass = 0;  // u
};

// A common-Pb composition: 206Pb/204Pb, 207Pb/204Pb, 208Pb/204Pb.
struct CommonPb {
  double r64, r74, r84;
};

// One zircon of the batch with its true ratios and what the simulation needs.
struct Zircon {
  std::string sample;
  std::string role;
  std::vector<std::pair<std::string, double>> ratios;
  double signal = 0;  // count rate of the main channel at full signal (cps): 238U or 177Hf
  double thU = 0;     // U-Pb: atomic 232Th/238U
  // Glass spots: no radiogenic Pb; all Pb common, atomic 206Pb/238U of the glass.
  bool glass = false;
  double common68 = 0;
  CommonPb commonPb{};
  // Carbonates: every spot's share of common 206Pb, drawn between these, of
  // Stacey-Kramers composition at the carbonate's age; Ca and Sr (µg/g) for
  // the element channels (glasses: their table values).
  bool carbonate = false;
  double f206Min = 0, f206Max = 0;
  double ca = 0, sr = 0;
  // The content (µg/g) of the zircon channel's element (Si or Zr) where the
  // batch measures one: ZrSiO4's, the glass' of its table.
  double zirconElement = 0;
};

// Common Pb of the two-stage model of Stacey & Kramers (1975) at an age, from
// the model's parameters in the data folder.
class StaceyKramers {
 public:
  template <class Constant>
  StaceyKramers(Constant constant, double l238, double l235, double l232, double u85)
      : l238_(l238), l235_(l235), l232_(l232), u85_(u85) {
    const char* cat = "Stacey-Kramers 1975";
    for (int s = 0; s < 2; ++s) {
      const std::string st = s == 0 ? "stage 1 " : "stage 2 ";
      stage_[s] = {constant(cat, st + "start age"),
                   constant(cat, st + "initial 206Pb/204Pb"),
                   constant(cat, st + "initial 207Pb/204Pb"),
                   constant(cat, st + "initial 208Pb/204Pb"),
                   constant(cat, st + "238U/204Pb (mu" + std::to_string(s + 1) + ")"),
                   constant(cat, st + "232Th/204Pb (omega" + std::to_string(s + 1) + ")")};
    }
  }
  CommonPb at(double ageMa) const {
    const Stage& g = ageMa <= stage_[1].start ? stage_[1] : stage_[0];
    const double T = g.start * 1e6, t = ageMa * 1e6;
    return {g.r64 + g.mu * (std::exp(l238_ * T) - std::exp(l238_ * t)),
            g.r74 + g.mu / u85_ * (std::exp(l235_ * T) - std::exp(l235_ * t)),
            g.r84 + g.omega * (std::exp(l232_ * T) - std::exp(l232_ * t))};
  }

 private:
  struct Stage {
    double start, r64, r74, r84, mu, omega;
  };
  Stage stage_[2];
  double l238_, l235_, l232_, u85_;
};

// U-Pb: 202Hg (the 204Hg monitor), the Pb isotopes, 232Th and 238U.
const std::vector<std::pair<const char*, int>> kUPbMethod = {{"Hg", 202}, {"Pb", 204}, {"Pb", 206}, {"Pb", 207},
                                                             {"Pb", 208}, {"Th", 232}, {"U", 238}};
// Dwell per channel (s): long on 207Pb, whose count rate is lowest.
const std::vector<double> kUPbDwell = {0.01, 0.02, 0.04, 0.08, 0.01, 0.01, 0.01};
constexpr double kUPbSweep = 0.2012;
// Carbonate U-Pb: 43Ca and 88Sr for the contents, then the U-Pb channels; long
// dwells on the Pb isotopes of a low-Pb matrix.
const std::vector<std::pair<const char*, int>> kCarbonateUPbMethod = {
    {"Ca", 43}, {"Sr", 88}, {"Hg", 202}, {"Pb", 204}, {"Pb", 206}, {"Pb", 207}, {"Pb", 208}, {"Th", 232}, {"U", 238}};
const std::vector<double> kCarbonateUPbDwell = {0.005, 0.005, 0.01, 0.03, 0.04, 0.08, 0.01, 0.01, 0.02};
// Count rate per µg/g of an element's isotope at abundance 1 (glass; a calcite ablates less).
constexpr double kElementCps = 3000;
// The glass QC: 238U at the laser's start (cps), the ablation (s) and the fall of
// its signal over it; the counts of a reading of its channel at a few counts,
// at the laser's start.
constexpr double kQCGlassU238 = 1e5, kQCGlassAblation = 45, kQCGlassFall = 5;
constexpr double kFewCounts = 1.5;
// The mass whose sensitivity the mass-dependent drift leaves alone (sensitivityDrift).
constexpr double kMiddleMass = 120;
// Count rate of 238U per µg/g of U in a glass (and in a zircon, which ablates as it does).
constexpr double kU238Cps = 6000;
// The gas blank of 29Si (cps): N2 and CO of the gas, as a MassHunter session measures it.
constexpr double kSi29Blank = 2.0e4;
// Dwell of the zircon channel (s).
constexpr double kZirconChannelDwell = 0.01;

// Hf: the Yb and Lu monitors and the Hf isotopes; the 176 channel carries
// 176Yb and 176Lu besides 176Hf. Labels mass first ("176Hf"), as the Hf
// columns look them up.
const std::vector<std::pair<const char*, int>> kHfMethod = {{"Yb", 171}, {"Yb", 172}, {"Yb", 173}, {"Lu", 175},
                                                            {"Hf", 176}, {"Hf", 177}, {"Hf", 178}, {"Hf", 179}};
constexpr double kHfDwell = 0.25;
constexpr double kHfSweep = 0.3012;

// The multi-collectors' cups for Hf: the Neptune Plus of a laboratory from
// 172Yb to 180Hf (no 171Yb), the Nu Plasma in the order of the laboratory's
// label list (PersonalizedSetting/AnalyzedElementHf.txt as shipped), which
// names the unlabelled collector columns of its ".run" files.
const std::vector<std::pair<const char*, int>> kNeptuneHfCups = {{"Yb", 172}, {"Yb", 173}, {"Lu", 175},
                                                                 {"Hf", 176}, {"Hf", 177}, {"Hf", 178},
                                                                 {"Hf", 179}, {"Hf", 180}};
const std::vector<std::pair<const char*, int>> kNuPlasmaHfCups = {{"Yb", 171}, {"Yb", 173}, {"Lu", 175},
                                                                  {"Hf", 176}, {"Hf", 177}, {"Hf", 178},
                                                                  {"Hf", 179}, {"Hf", 180}, {"Yb", 172}};
// A cycle of 0.131 s of integration (0.134 s with the settling), 200 cycles
// an analysis; the Nu Plasma integrates 0.2 s a cycle.
constexpr double kNeptuneCycle = 0.1342, kNeptuneIntegration = 0.131;
constexpr double kNuPlasmaCycle = 0.2, kNuPlasmaIntegration = 0.2;
constexpr int kMultiCollectorCycles = 200;
// How long before it drills through a zoned grain's Yb begins to grow (a
// simulation choice): a pit that crosses into a zone richer in Yb above the
// grain's bottom, as a real Neptune spot's raw 176/177 drifted in the seconds
// before it broke through.
constexpr double kYbZoneSeconds = 3.0;
// The spread of what the baseline measured before the run leaves of each
// cup's zero (V).
constexpr double kBaselineResidual = 3.0e-6;

}  // namespace

Batch generateIsotopeBatch(const Options& opts) {
  const bool carbonates = opts.kind == Kind::CarbonateUPb;
  const bool upb = opts.kind == Kind::UPb || carbonates;
  const fs::path dataDir = opts.dataDir.empty() ? defaultDataDir() : opts.dataDir;

  std::map<std::pair<std::string, int>, Isotope> iso;
  for (const auto& r : readCsv(dataDir / "isotopes.csv"))
    if (r.size() >= 5) iso[{r[0], std::stoi(r[2])}] = {std::stod(r[3]), std::stod(r[4])};
  const auto isotope = [&](const std::string& el, int m) {
    auto it = iso.find({el, m});
    if (it == iso.end()) throw std::runtime_error("no isotope " + el + std::to_string(m) + " in isotopes.csv");
    return it->second;
  };
  const auto constants = readCsv(dataDir / "isotope-constants.csv");
  const auto constant = [&](const std::string& category, const std::string& quantity) {
    return lookup(constants, 0, category, 1, quantity, 2, "isotope-constants.csv");
  };

  // The multi-collectors: volts after the instrument's own baseline, no gas
  // blank (the laser is on from the first cycle) unless one is asked for.
  const bool neptune = opts.layout == Layout::Neptune, nuPlasma = opts.layout == Layout::NuPlasma;
  const bool multiCollector = neptune || nuPlasma;
  // A Neptune's U-Pb session as FIN2 files: 206Pb, 232Th and 238U on Faraday
  // cups (volts, the baseline subtracted), the other isotopes on ion counters
  // (cps), and a half-mass channel "223.25" that no isotope is; every cup and
  // counter integrates the whole cycle.
  const bool fin2 = opts.layout == Layout::Fin2;
  Batch batch;
  // A zircon session's channel of Si or Zr opens its method, as laboratories measure it.
  const bool zirconChannel = upb && !carbonates && !opts.zirconChannel.empty();
  const std::string zirconElement = zirconChannel ? opts.zirconChannel.substr(0, 2) : std::string();
  const int zirconMass = zirconChannel ? std::stoi(opts.zirconChannel.substr(2)) : 0;
  std::vector<std::pair<std::string, int>> method;
  if (zirconChannel) method.emplace_back(zirconElement, zirconMass);
  for (const auto& [el, m] : carbonates ? kCarbonateUPbMethod
                             : upb        ? kUPbMethod
                             : neptune    ? kNeptuneHfCups
                             : nuPlasma   ? kNuPlasmaHfCups
                                          : kHfMethod)
    method.emplace_back(el, m);
  for (const auto& [el, m] : method)
    batch.channels.push_back({el, m, isotope(el, m).abundance, !upb || opts.layout == Layout::Qtegra || fin2});
  if (fin2) {
    Channel half;
    half.ownLabel = "223.25";
    batch.channels.push_back(half);
  }
  const std::size_t nc = batch.channels.size();
  if (!opts.fewCountsChannel.empty() &&
      std::none_of(batch.channels.begin(), batch.channels.end(),
                   [&](const Channel& ch) { return ch.label() == opts.fewCountsChannel; })) {
    std::string labels;
    for (const Channel& ch : batch.channels) labels += (labels.empty() ? "" : ", ") + ch.label();
    throw std::runtime_error("the batch has no channel " + opts.fewCountsChannel + " (its channels: " + labels + ")");
  }
  std::vector<bool> volts(nc, false);
  for (std::size_t k = 0; k < nc && fin2; ++k) {
    const Channel& ch = batch.channels[k];
    volts[k] = ch.mass == 206 || ch.mass == 232 || ch.mass == 238 || !ch.ownLabel.empty();
  }

  // ---- the zircons and their true ratios -------------------------------------------
  std::vector<Zircon> zircons;
  std::unique_ptr<StaceyKramers> staceyKramers;
  Zircon glassSpot;
  CommonPb surfacePb{};
  // Simulation choices (not reference values): signal levels and, for U-Pb, Th/U;
  // for Hf, the Lu and Yb of each zircon where no published value exists.
  if (upb) {
    const double l238 = constant("decay constant", "lambda 238U");
    const double l235 = constant("decay constant", "lambda 235U");
    const double l232 = constant("decay constant", "lambda 232Th");
    const double u85 = constant("uranium", "238U/235U");  // 137.88, as the U-Pb columns use
    const auto standards = readCsv(dataDir / "zircon-upb-standards.csv");
    const auto age = [&](const std::string& material, const std::string& quantity) {
      return lookup(standards, 0, material, 1, quantity, 2, "zircon-upb-standards.csv");
    };
    // Common-Pb-free zircons: 206Pb/238U from the 206Pb/238U age, 207Pb/206Pb
    // from the 207Pb/206Pb age, 207Pb/235U from both. GJ-1 has only its
    // 207Pb/206Pb age in the table and Plešovice only its 206Pb/238U age: each is
    // made concordant at the age it has.
    const auto zircon = [&](const std::string& sample, const std::string& role, double t68, double t76,
                            double signal, double thU) {
      const double r68 = std::expm1(l238 * t68 * 1e6);
      const double r76 = std::expm1(l235 * t76 * 1e6) / std::expm1(l238 * t76 * 1e6) / u85;
      const double r75 = r68 * u85 * r76;
      const double r82 = std::expm1(l232 * t68 * 1e6);
      Zircon z{sample, role, {}, signal, thU};
      z.ratios = {{"207Pb/206Pb", r76},
                  {"207Pb/235U", r75},
                  {"206Pb/238U", r68},
                  {"208Pb/232Th", r82},
                  {"206Pb/238U age Ma", t68},
                  {"207Pb/235U age Ma", std::log1p(r75) / l235 / 1e6},
                  {"207Pb/206Pb age Ma", t76}};
      return z;
    };
    if (carbonates) {
      // Simulated calcites (the data folder holds no carbonate U-Pb reference
      // material): a primary and two unknowns, concordant at their ages, every
      // spot with a share of common Pb drawn per spot. U, Th/U, Sr, the ages and
      // the shares are simulation choices; Ca is that of CaCO3.
      const auto aw = atomicWeights(dataDir);
      const double caco3 = aw.at("Ca") / (aw.at("Ca") + aw.at("C") + 3 * aw.at("O")) * 1e6;
      const auto calcite = [&](const std::string& sample, const std::string& role, double t, double uPpm,
                               double thU, double sr, double fMin, double fMax) {
        Zircon z = zircon(sample, role, t, t, kElementCps * 0.8 * uPpm * isotope("U", 238).abundance, thU);
        z.carbonate = true;
        z.f206Min = fMin;
        z.f206Max = fMax;
        z.ca = caco3;
        z.sr = sr;
        z.ratios.push_back({"U ug/g", uPpm});
        return z;
      };
      zircons.push_back(calcite("CALR-1", "ExternalStandard", 250.0, 14.0, 0.02, 900, 0.30, 0.70));
      zircons.push_back(calcite("CALV-1", "Unknown", 65.0, 20.0, 0.01, 450, 0.20, 0.60));
      zircons.push_back(calcite("CALS-1", "Unknown", 420.0, 8.0, 0.05, 1800, 0.50, 0.90));
    } else {
      zircons.push_back(zircon("91500", "ExternalStandard", age("91500", "206Pb/238U age Ma"),
                               age("91500", "207Pb/206Pb age Ma"), 3.2e6, 0.35));
      const double gj1 = age("GJ-1", "207Pb/206Pb age Ma");
      zircons.push_back(zircon("GJ-1", "Unknown", gj1, gj1, 1.2e7, 0.03));
      const double ples = age("Plesovice", "206Pb/238U age Ma");
      zircons.push_back(zircon("Plesovice", "Unknown", ples, ples, 2.4e7, 0.1));
      if (zirconChannel) {
        // Pure ZrSiO4 (a simulation choice: the data folder holds no zircon's
        // major elements), its U that of its 238U signal at the glass' sensitivity.
        const auto aw = atomicWeights(dataDir);
        const double zrsio4 = aw.at("Zr") + aw.at("Si") + 4 * aw.at("O");
        for (Zircon& z : zircons) {
          z.zirconElement = aw.at(zirconElement) / zrsio4 * 1e6;
          z.ratios.push_back({"U ug/g", z.signal / kU238Cps});
          z.ratios.push_back({zirconElement + " ug/g", z.zirconElement});
        }
      }
    }
    if (opts.commonPbPercent > 0 || carbonates)
      staceyKramers = std::make_unique<StaceyKramers>(constant, l238, l235, l232, u85);
    if (opts.surfacePb)  // modern Pb on the surface of the mounts (a simulation choice)
      surfacePb = {constant("Stacey-Kramers 1975", "present-day 206Pb/204Pb"),
                   constant("Stacey-Kramers 1975", "present-day 207Pb/204Pb"),
                   constant("Stacey-Kramers 1975", "present-day 208Pb/204Pb")};
    if (opts.glassSpots > 0 || opts.glassQC || opts.qcBlock || carbonates) {
      // NIST SRM 610 (zircon sessions) or 612 (carbonate sessions, named in the
      // list as laboratories write it): U, Th and Pb (and Ca, Sr) from the
      // glass table. Its Pb is taken as modern Stacey-Kramers Pb (a simulation
      // choice: the data folder holds no Pb isotope composition of the glass),
      // none of it radiogenic.
      const std::string table = carbonates ? "NIST-612" : "NIST-610";
      std::map<std::string, double> srm610;
      for (const auto& r : readCsv(dataDir / "reference-glasses.csv"))
        if (r.size() >= 3 && r[0] == table && !r[2].empty()) srm610[r[1]] = std::stod(r[2]);
      std::vector<std::string> needed = {"U", "Th", "Pb", "Ca", "Sr"};
      if (zirconChannel) needed.push_back(zirconElement);
      for (const std::string& el : needed)
        if (!srm610.count(el)) throw std::runtime_error("no reference value of " + el + " for " + table);
      const auto aw = atomicWeights(dataDir);
      const CommonPb pb{constant("Stacey-Kramers 1975", "present-day 206Pb/204Pb"),
                        constant("Stacey-Kramers 1975", "present-day 207Pb/204Pb"),
                        constant("Stacey-Kramers 1975", "present-day 208Pb/204Pb")};
      const double x206 = pb.r64 / (1 + pb.r64 + pb.r74 + pb.r84);  // atom fraction of 206Pb in the glass' Pb
      const double uAtoms238 = srm610["U"] / aw.at("U") * isotope("U", 238).abundance;
      glassSpot.sample = carbonates ? "NIST 612" : "NIST-610";
      glassSpot.role = carbonates ? "QC" : "ReferenceGlass";
      glassSpot.glass = true;
      glassSpot.signal = kU238Cps * srm610["U"];  // cps of 238U
      glassSpot.ca = srm610["Ca"];
      glassSpot.sr = srm610["Sr"];
      glassSpot.thU = srm610["Th"] / aw.at("Th") / uAtoms238;
      glassSpot.common68 = srm610["Pb"] / aw.at("Pb") * x206 / uAtoms238;
      glassSpot.commonPb = pb;
      glassSpot.ratios = {{"U ug/g", srm610["U"]},     {"Th ug/g", srm610["Th"]},   {"Pb ug/g", srm610["Pb"]},
                          {"206Pb/204Pb", pb.r64},      {"207Pb/204Pb", pb.r74},      {"208Pb/204Pb", pb.r84}};
      // The glass' ratios of its Pb as it is (no part of it radiogenic), as a
      // laboratory's reference line of the glass gives them.
      const double c68 = glassSpot.common68;
      glassSpot.ratios.insert(glassSpot.ratios.end(), {{"207Pb/206Pb", pb.r74 / pb.r64},
                                                       {"207Pb/235U", c68 * pb.r74 / pb.r64 * u85},
                                                       {"206Pb/238U", c68},
                                                       {"208Pb/232Th", c68 * pb.r84 / pb.r64 / glassSpot.thU},
                                                       {"238U/232Th", 1 / glassSpot.thU}});
      if (carbonates) {
        glassSpot.ratios.push_back({"Ca ug/g", srm610["Ca"]});
        glassSpot.ratios.push_back({"Sr ug/g", srm610["Sr"]});
      }
      if (zirconChannel) {
        glassSpot.zirconElement = srm610[zirconElement];
        glassSpot.ratios.push_back({zirconElement + " ug/g", glassSpot.zirconElement});
      }
    }
  } else {
    const auto standards = readCsv(dataDir / "isotope-standards.csv");
    const auto hf = [&](const std::string& material, const std::string& ratio) {
      return lookup(standards, 1, material, 2, ratio, 3, "isotope-standards.csv");
    };
    const auto zircon = [&](const std::string& sample, const std::string& role, double luHf, double ybHf,
                            double signal) {
      Zircon z{sample, role, {}, signal, 0};
      z.ratios = {{"176Hf/177Hf", hf(sample, "176Hf/177Hf")}, {"176Lu/177Hf", luHf}, {"176Yb/177Hf", ybHf}};
      return z;
    };
    zircons.push_back(zircon("91500", "ExternalStandard", 0.0003, 0.012, 2.0e8));
    zircons.push_back(zircon("GJ-1", "Unknown", hf("GJ-1", "176Lu/177Hf"), 0.008, 2.2e8));
    zircons.push_back(zircon("Plesovice", "Unknown", 0.0001, 0.004, 3.0e8));
    zircons.push_back(zircon("Mud Tank", "Unknown", 0.00002, 0.0009, 2.6e8));
  }

  // The glass as the QC of the element contents: a long spot on a small beam,
  // its pit deepening so that its signal falls fivefold.
  Zircon qcGlass = glassSpot;
  qcGlass.role = "QC";
  qcGlass.signal = kQCGlassU238;
  // The glass as the QC of a real zircon day's closing block: spots of the
  // zircons' length, at the glass' own signal.
  Zircon blockGlass = glassSpot;
  blockGlass.role = "QC";

  // ---- measuring order: the glass spots, then 91500 twice, five unknowns and
  // 91500 in turn; the batch closes with 91500 twice. The glass QC opens the
  // session and closes it.
  const int n = opts.analyses;
  // A carbonate session opens with the element glass twice (and takes the
  // option's spots on top).
  const int g = std::min(n, opts.glassSpots + (carbonates ? 2 : 0) + (opts.glassQC ? 1 : 0));
  const int closing = opts.glassQC ? 1 : 0;
  // A real zircon day closes with its QC block: the glass at every other spot, 91500 between them.
  const int block = opts.qcBlock ? kQCBlockSpots : 0;
  std::vector<const Zircon*> order(n);
  int next = 0;
  for (int p = 0; p < n; ++p) {
    const int q = p - g, m = n - g - closing - block;
    if (opts.glassQC && (p == 0 || p == n - 1)) order[p] = &qcGlass;
    else if (p >= n - block) order[p] = (p - (n - block)) % 2 == 0 ? &blockGlass : &zircons[0];
    else if (p < g) order[p] = &glassSpot;
    else if (q < 2 || q >= m - 2 || (q - 1) % 6 == 0) order[p] = &zircons[0];
    else order[p] = &zircons[1 + (next++) % (zircons.size() - 1)];
  }
  // The clock of a real zircon day (s from its start): the zircons evenly over the hour up to kZirconsEnd
  // minutes before the block, the block's spots evenly over its minutes.
  const auto blockDayClock = [&](int p) {
    const int zircons = n - block;
    if (p < zircons) return 60 * (kQCBlockLead - kZirconsEnd) * p / std::max(1, zircons - 1);
    return 60 * (kQCBlockLead + kQCBlockMinutes * (p - zircons) / (block - 1));
  };

  fs::create_directories(opts.outDir);
  const std::time_t t0 = sessionStart();
  double sessionClock = 0;
  const double kindSweep = upb ? kUPbSweep : neptune ? kNeptuneCycle : nuPlasma ? kNuPlasmaCycle : kHfSweep;
  const double sweep = readingInterval(opts, kindSweep);
  batch.reading = sweep;
  std::vector<double> dwells =
      carbonates ? kCarbonateUPbDwell
      : upb      ? kUPbDwell
                 : std::vector<double>(nc, neptune ? kNeptuneIntegration : nuPlasma ? kNuPlasmaIntegration : kHfDwell);
  if (zirconChannel) dwells.insert(dwells.begin(), kZirconChannelDwell);
  if (fin2) dwells.assign(nc, 0.95 * kindSweep);
  for (double& d : dwells) d = scaledDwell(opts, kindSweep, d);

  // Constants of the physics below.
  const Isotope pb204 = upb ? isotope("Pb", 204) : Isotope{};
  const Isotope pb206 = isotope("Pb", 206), pb207 = isotope("Pb", 207), pb208 = isotope("Pb", 208);
  const Isotope hg202 = isotope("Hg", 202), hg204 = isotope("Hg", 204);
  const Isotope hf177 = isotope("Hf", 177), hf176 = isotope("Hf", 176), hf178 = isotope("Hf", 178),
                hf179 = isotope("Hf", 179), hf180 = isotope("Hf", 180);
  const Isotope yb171 = isotope("Yb", 171), yb172 = isotope("Yb", 172), yb173 = isotope("Yb", 173),
                yb176 = isotope("Yb", 176), lu175 = isotope("Lu", 175), lu176 = isotope("Lu", 176);
  const double hf179177 = upb ? 0 : constant("normalising ratio", "179Hf/177Hf");

  std::map<std::string, int> spotsOf;  // the spots of each material so far
  for (int a = 0; a < n; ++a) {
    const Zircon& z = *order[a];
    Random rng(mix(opts.seed, 0x150000ULL + static_cast<std::uint64_t>(a) + 1));
    Random features(mix(opts.seed, 0xFEA7150000ULL + static_cast<std::uint64_t>(a) + 1));
    char nameBuf[64];
    std::snprintf(nameBuf, sizeof nameBuf, fin2 ? "%s%03d RN" : "%s%03d", opts.prefix.c_str(), a + 1);
    AnalysisTruth truth{nameBuf, z.sample, z.role, 0, {}, z.ratios};

    double blankEnd = 20.0 + rng.uniform(-0.8, 0.8);
    double ablationEnd = blankEnd + 40.0 + rng.uniform(-0.5, 0.5);
    double total = ablationEnd + 15.0 + rng.uniform(-1.5, 1.5);
    if (multiCollector) {
      // The laser fired a second or two before the first cycle and stays on
      // until the last (half a cycle more, so that the last one is whole).
      blankEnd = -features.uniform(0.8, 2.0);
      total = (kMultiCollectorCycles + 0.5) * sweep;
      ablationEnd = total;
    }
    // Glass spots are short: 5 to 6.5 s of ablation; the glass QC's long.
    const bool qcSpot = &z == &qcGlass;
    const double ownAblation =
        qcSpot ? kQCGlassAblation : z.glass && &z != &blockGlass ? features.uniform(5.0, 6.5) : 0;
    AnalysisPlan plan = planAnalysis(opts, a, {blankEnd, ablationEnd, total, sweep}, features, ownAblation);
    if (qcSpot) {
      // An exponential fall to a fifth of the level over the ablation.
      const double length = plan.shape.tl.ablationEnd - plan.shape.tl.ablationStart;
      plan.shape.endLevel = 1.0 / kQCGlassFall;
      plan.shape.fallTau = length / std::log(kQCGlassFall);
    }
    if (opts.drillThrough && a % 3 == 2) {
      // The laser reaches the mount between a quarter and three fifths of the ablation.
      const Timeline& tl = plan.shape.tl;
      const double from = std::max(tl.ablationStart, 0.0);
      const double drawn = from + features.uniform(0.25, 0.6) * (tl.ablationEnd - from);
      // Or at the readings asked for, one drilled spot after the other.
      const std::size_t k = static_cast<std::size_t>(a / 3);
      plan.shape.tl.drillThrough =
          opts.drillThroughAt.empty() ? drawn : opts.drillThroughAt[k % opts.drillThroughAt.size()] * sweep;
      // The grain thins out over 7 to 11 s (from a stream of its own, so that
      // the spot's other draws stay as they were).
      Random thinning(mix(opts.seed, 0xD1711ULL + static_cast<std::uint64_t>(a) + 1));
      plan.shape.drillFall = thinning.uniform(7.0, 11.0);
      if (opts.drillFall > 0) plan.shape.drillFall = opts.drillFall;
    }
    const int readings = plan.readings;
    truth.readings = readings;
    truth.timeline = plan.shape.tl;
    std::vector<PlannedSpike> planned =
        opts.spikes ? planSpikes(plan, sweep, static_cast<int>(nc), features) : std::vector<PlannedSpike>{};

    // Common Pb: every second spot of each unknown zircon carries a share f of
    // common 206Pb, every carbonate spot its own share; of Stacey-Kramers
    // composition at the material's age.
    double f206 = 0;
    CommonPb common{};
    const int spot = spotsOf[z.sample]++;
    if (upb && z.carbonate) {
      f206 = features.uniform(z.f206Min, z.f206Max);
      common = staceyKramers->at(truth.ratio("206Pb/238U age Ma"));
    } else if (upb && !z.glass && z.role == "Unknown" && opts.commonPbPercent > 0 && spot % 2 == 1) {
      f206 = features.uniform(0.25 * opts.commonPbPercent, opts.commonPbPercent) / 100.0;
      common = staceyKramers->at(truth.ratio("206Pb/238U age Ma"));
      // Real common Pb scatters about the model: each ratio by 0.5 % (1
      // sigma), from a stream of its own.
      Random scatter(mix(opts.seed, 0xC0AA0000ULL + static_cast<std::uint64_t>(a) + 1));
      common.r64 *= 1.0 + 0.005 * scatter.normal();
      common.r74 *= 1.0 + 0.005 * scatter.normal();
      common.r84 *= 1.0 + 0.005 * scatter.normal();
    }
    if (upb && (opts.commonPbPercent > 0 || z.carbonate) && !z.glass) {
      truth.ratios.push_back({"f206 common", f206});
      if (f206 > 0) {
        const double r68 = truth.ratio("206Pb/238U"), r76 = truth.ratio("207Pb/206Pb"), r82 = truth.ratio("208Pb/232Th");
        const double c68 = r68 * f206 / (1 - f206);  // common 206Pb per 238U
        truth.ratios.push_back({"common 206Pb/204Pb", common.r64});
        truth.ratios.push_back({"common 207Pb/204Pb", common.r74});
        truth.ratios.push_back({"common 208Pb/204Pb", common.r84});
        truth.ratios.push_back({"total 206Pb/238U", r68 + c68});
        truth.ratios.push_back({"total 207Pb/206Pb", (r68 * r76 + c68 * common.r74 / common.r64) / (r68 + c68)});
        truth.ratios.push_back({"total 208Pb/232Th", r82 + c68 * common.r84 / common.r64 / z.thU});
        truth.ratios.push_back({"total 206Pb/204Pb", common.r64 / f206});
      }
    }

    // Session position u (0..1): the sensitivity falls, the Pb/U fractionation
    // and the mass bias drift slowly (mostly linearly, with a small wave).
    const double u = n > 1 ? static_cast<double>(a) / (n - 1) : 0.0;
    // A real zircon day's sensitivity drifts along its clock (the mass-dependent part below).
    if (opts.qcBlock) sessionClock = blockDayClock(a);
    const double uSensitivity = opts.qcBlock ? sessionClock / (60 * (kQCBlockLead + kQCBlockMinutes)) : u;
    const double drift = 1.0 - 0.16 * uSensitivity + 0.04 * std::sin(3.0 * M_PI * uSensitivity);
    const double yield = 1.0 + 0.05 * rng.normal();
    const double pbU = 0.82 * (1.0 + 0.05 * u + 0.01 * std::sin(2.0 * M_PI * u));
    const double betaPb = 1.4 + 0.2 * u;
    const double betaHf = 1.8 + 0.15 * u + 0.05 * std::sin(2.0 * M_PI * u);
    const double betaYb = betaHf + 0.25;  // Lu takes the bias of Yb, as the Hf columns assume
    std::vector<double> blank(nc);
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      double b = 2.0;
      if (multiCollector || volts[k]) {
        b = 0.0;  // the instrument subtracted its baseline
      } else if (upb) {
        if (ch.element == "Hg") b = 700.0;
        else if (ch.element == "Ca") b = 120.0;
        else if (ch.element == "Si") b = kSi29Blank;
        else if (ch.mass == 204) b = 700.0 * hg204.abundance / hg202.abundance * std::pow(hg204.mass / hg202.mass, 1.4) + 1.0;
        else if (ch.element == "Pb") b = ch.mass == 208 ? 25.0 : 12.0;
      } else {
        b = 20.0;
      }
      blank[k] = b * (1.0 + 0.05 * rng.normal());
    }

    // True count rates at full signal, before shape, flicker and the
    // down-hole Pb/U fractionation; of Hf channels, the part that is Yb.
    std::vector<double> full(nc, 0.0), ybPart(nc, 0.0);
    if (upb) {
      const double u238 = z.signal * drift * yield;
      const double r68 = z.glass ? 0.0 : truth.ratio("206Pb/238U"), r76 = z.glass ? 0.0 : truth.ratio("207Pb/206Pb"),
                   r82 = z.glass ? 0.0 : truth.ratio("208Pb/232Th");
      const double th232 = u238 * z.thU * 1.1;  // Th ionises a little better than U
      // Radiogenic 206Pb and common 206Pb (cps), with the composition of the common Pb.
      const double rad206 = u238 * r68 * pbU;
      double common206 = 0;
      if (z.glass) {
        common = z.commonPb;
        common206 = u238 * z.common68 * pbU;
      } else if (f206 > 0) {
        common206 = rad206 * f206 / (1 - f206);
      }
      // The element channels: the content at the glass' sensitivity, less the
      // calcite's ablation yield (that of its U signal).
      const double yieldOf = z.glass ? 1.0 : 0.8;
      for (std::size_t k = 0; k < nc; ++k) {
        const Channel& ch = batch.channels[k];
        if (ch.element == "Ca") full[k] = z.ca * ch.abundance * kElementCps * yieldOf * drift * yield;
        else if (zirconChannel && k == 0) full[k] = z.zirconElement * ch.abundance * kElementCps * drift * yield;
        else if (ch.element == "Sr") full[k] = z.sr * ch.abundance * kElementCps * yieldOf * drift * yield;
        else if (ch.mass == 238) full[k] = u238;
        else if (ch.mass == 232) full[k] = th232;
        else if (ch.mass == 206) full[k] = rad206 + common206;
        else if (ch.mass == 207)
          full[k] = (rad206 * r76 + (common206 > 0 ? common206 * common.r74 / common.r64 : 0.0)) *
                    std::pow(pb207.mass / pb206.mass, betaPb);
        else if (ch.mass == 208)
          full[k] = (u238 * z.thU * r82 * pbU + (common206 > 0 ? common206 * common.r84 / common.r64 : 0.0)) *
                    std::pow(pb208.mass / pb206.mass, betaPb);
        else if (ch.mass == 204 && common206 > 0)
          full[k] = common206 / common.r64 * std::pow(pb204.mass / pb206.mass, betaPb);
      }
    } else {
      const double s = z.signal * drift * yield;  // 177Hf
      const double r176 = truth.ratio("176Hf/177Hf");
      const double luHf = truth.ratio("176Lu/177Hf"), ybHf = truth.ratio("176Yb/177Hf");
      // Exponential law: a measured ratio is the true ratio times (m_i/m_j)^beta.
      const auto hfRate = [&](double n, const Isotope& i) { return s * n * std::pow(i.mass / hf177.mass, betaHf); };
      // Yb, Lu and Hf are ionised alike (first ionisation potentials of 6.3,
      // 5.4 and 6.8 eV: all but wholly ionised in an argon plasma), as the Hf
      // columns assume when they form 176Lu/177Hf and 176Yb/177Hf from the
      // monitors without an element calibration.
      const double ybSens = 1.0, luSens = 1.0;
      // Yb and Lu with the bias of Yb against 177Hf, as the Hf columns correct
      // 176Yb/177Hf and 176Lu/177Hf.
      const auto ybRate = [&](const Isotope& i) {
        return s * ybSens * ybHf * i.abundance / yb176.abundance * std::pow(i.mass / hf177.mass, betaYb);
      };
      const auto luRate = [&](const Isotope& i) {
        return s * luSens * luHf * i.abundance / lu176.abundance * std::pow(i.mass / hf177.mass, betaYb);
      };
      for (std::size_t k = 0; k < nc; ++k) {
        const Channel& ch = batch.channels[k];
        switch (ch.mass) {
          case 171: full[k] = ybPart[k] = ybRate(yb171); break;
          case 172: full[k] = ybPart[k] = ybRate(yb172); break;
          case 173: full[k] = ybPart[k] = ybRate(yb173); break;
          case 175: full[k] = luRate(lu175); break;
          case 176:
            ybPart[k] = ybRate(yb176);
            full[k] = hfRate(r176, hf176) + ybPart[k] + luRate(lu176);
            break;
          case 177: full[k] = hfRate(1.0, hf177); break;
          case 178: full[k] = hfRate(hf178.abundance / hf177.abundance, hf178); break;
          case 179: full[k] = hfRate(hf179177, hf179); break;
          case 180: full[k] = hfRate(hf180.abundance / hf177.abundance, hf180); break;
          default: break;
        }
      }
    }

    // A real zircon day's heavy masses drift against the light along its clock, as an element batch's do.
    if (opts.qcBlock)
      for (std::size_t k = 0; k < nc; ++k)
        full[k] *= sensitivityDrift(uSensitivity, batch.channels[k].mass) / sensitivityDrift(uSensitivity, kMiddleMass);
    if (qcSpot)
      for (std::size_t k = 0; k < nc; ++k)
        if (batch.channels[k].label() == opts.fewCountsChannel) full[k] = kFewCounts / dwells[k];

    if (opts.channelSpike) {
      const auto strongest = std::max_element(full.begin(), full.end()) - full.begin();
      addChannelSpike(planned, plan, sweep, static_cast<int>(strongest), features);
    }

    const std::time_t acquired = t0 + static_cast<std::time_t>(sessionClock);
    truth.acquired = isoTime(acquired);
    const char* method = carbonates ? "LA_UPb_Carbonate" : upb ? "LA_UPb_Zircon" : "LA_Hf_Zircon";
    ExportFile file(opts, {truth.name, opts.prefix, acquired, plan.total, method, z.sample, a + 1}, batch.channels,
                    dwells);
    file.setVoltColumns(volts);
    Random faraday(mix(opts.seed, 0xFA7ADA150000ULL + static_cast<std::uint64_t>(a) + 1));
    std::vector<double> zero(nc, 0.0);
    for (std::size_t k = 0; k < nc; ++k)
      if (multiCollector || volts[k]) zero[k] = kBaselineResidual * faraday.normal();
    SpikeWriter spikes(planned, features);
    const std::vector<bool> dead = deadChannels(opts, a, batch.channels);
    // A drilled grain zoned in Yb toward its bottom: its Yb's share of the
    // grain holds down to kYbZoneSeconds before the drill-through, then grows
    // ybZoning times by it and on at that rate (the truth keeps the share
    // where the ablation begins).
    // A grain richer in Yb at its surface: earlyYbZoning times its share when
    // the ablation begins, down to it over kEarlyZoneSeconds.
    const double zoneFrom = plan.shape.tl.drillThrough - kYbZoneSeconds;
    const auto ybZone = [&](double t) {
      const double surface =
          1.0 + (opts.earlyYbZoning - 1.0) *
                    std::clamp(1.0 - (t - plan.shape.tl.ablationStart) / kEarlyZoneSeconds, 0.0, 1.0);
      if (std::isnan(zoneFrom) || opts.ybZoning == 1) return surface;
      return surface + (opts.ybZoning - 1.0) * std::max(0.0, t - zoneFrom) / kYbZoneSeconds;
    };
    // The mass bias that follows the load: each channel's rate times its mass
    // over 177Hf's to the change of beta, which the signal's level sets.
    std::vector<double> massOver177(nc, 1.0);
    for (std::size_t k = 0; k < nc && !upb; ++k) {
      const int m = batch.channels[k].mass;
      const Isotope* i = m == 171 ? &yb171 : m == 172 ? &yb172 : m == 173 ? &yb173 : m == 175 ? &lu175
                       : m == 176 ? &hf176 : m == 177 ? &hf177 : m == 178 ? &hf178 : m == 179 ? &hf179
                       : m == 180 ? &hf180 : nullptr;
      if (i != nullptr) massOver177[k] = i->mass / hf177.mass;
    }
    for (int j = 0; j < readings; ++j) {
      const double t = (j + 1) * sweep;
      const double shape = plan.shape(t);
      const double zone = ybZone(t);
      const double betaShift = -opts.loadBias * (1.0 - std::clamp(shape, 0.0, 1.0));
      truth.shape.push_back(shape);
      // Flicker of the aerosol: common to every channel of a reading.
      const double flicker = shape > 0 ? std::max(0.0, 1.0 + 0.025 * rng.normal()) : 1.0;
      // Down-hole fractionation: Pb/U rises by 6 % over the 40 s of ablation
      // (2 % in a calcite, which ablates shallower pits).
      const double depth = std::clamp((t - plan.shape.tl.ablationStart) / 40.0, 0.0, 1.0);
      const double downHole = 1.0 + (z.carbonate ? 0.02 : 0.06) * depth;
      // Common Pb on the zircon's surface, ablated by the first shots and
      // carried out within about a second: 206Pb count rate (cps).
      const double sinceOn = t - plan.shape.tl.ablationStart;
      const double surface = upb && opts.surfacePb && !z.glass && sinceOn >= 0
                                 ? 2.0e5 * (1.0 - std::exp(-sinceOn / 0.15)) * std::exp(-sinceOn / 0.3)
                                 : 0.0;
      file.beginReading(t);
      for (std::size_t k = 0; k < nc; ++k) {
        const Channel& ch = batch.channels[k];
        double signal = (full[k] + ybPart[k] * (zone - 1.0)) * shape * flicker;
        if (betaShift != 0) signal *= std::pow(massOver177[k], betaShift);
        if (upb && ch.element == "Pb") signal *= downHole;
        if (surface > 0 && ch.element == "Pb") {
          // Surface common Pb: 206Pb as surface, the other isotopes in its composition.
          const double r = ch.mass == 206 ? 1.0
                           : ch.mass == 207 ? surfacePb.r74 / surfacePb.r64 * std::pow(pb207.mass / pb206.mass, betaPb)
                           : ch.mass == 208 ? surfacePb.r84 / surfacePb.r64 * std::pow(pb208.mass / pb206.mass, betaPb)
                                            : 1.0 / surfacePb.r64 * std::pow(pb204.mass / pb206.mass, betaPb);
          signal += surface * r;
        }
        std::int64_t counts = rng.poisson((blank[k] + signal) * dwells[k]);
        counts += spikes.counts(j, static_cast<int>(k), full[k], signal, dwells[k]);
        if (dead[k])
          file.value(0.0);
        else if (multiCollector || volts[k])  // volts of the cup, with its amplifier's noise
          file.value(static_cast<double>(counts) / dwells[k] / kIonsPerSecondPerVolt + zero[k] +
                     kFaradayNoise1s / std::sqrt(dwells[k]) * faraday.normal());
        else
          file.value(static_cast<double>(counts) / dwells[k]);
      }
      spikes.readingDone(j, truth.spikes);
      file.endReading();
    }
    file.write();
    if (fin2 && opts.withoutGasBlank) {
      // The gas blank and the washout in files of their own, from a stream of their own.
      Random apart(mix(opts.seed, 0xB1A4C0000000ULL + static_cast<std::uint64_t>(a) + 1));
      std::vector<double> endRate(nc);
      for (std::size_t k = 0; k < nc; ++k) endRate[k] = full[k] * plan.shape(plan.shape.tl.ablationEnd - 1e-9);
      writeBlankAndWashFiles(opts, a + 1, acquired, plan.total, batch.channels, dwells, volts, blank, endRate, sweep,
                             apart);
    }

    sessionClock += plan.total + 30.0 + rng.uniform(0, 20);
    batch.analyses.push_back(std::move(truth));
  }

  return finishIsotopeBatch(opts, std::move(batch));
}

}  // namespace peltrix::samplegen::detail
