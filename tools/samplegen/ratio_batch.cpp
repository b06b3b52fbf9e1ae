// The isotope-ratio batches of the sample generator beside zircon Hf: Sr, Pb,
// Li, Nd and Os, as multi-collector laser sessions record them. Each system
// brackets its unknowns with the isotope standard whose published ratios the
// reference-data folder holds (NIST SRM 987, NIST SRM 981, L-SVEC, JNdi-1,
// DROsS); the normalising and interference ratios come from the same folder.
// What the instrument adds is applied here and has to be taken out again by
// the reduction: exponential-law mass bias drifting across the session,
// isobaric interferences (87Rb on 87Sr, 204Hg on 204Pb, 144Sm on 144Nd,
// 187Re on 187Os), gas-blank backgrounds (Kr on 84 and 86, Hg on 202 and 204),
// a continuously aspirated Tl monitor in Pb sessions, sensitivity drift and
// counting noise.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen::detail {
namespace {

struct RatioIsotope {
  double abundance = 0;
  double mass = 0;  // u
};

// A material of the batch: its true ratios (truth.csv) and the atoms of every
// isotope it carries, relative to the system's reference isotope.
struct RatioMaterial {
  std::string sample;
  std::string role;
  std::vector<std::pair<std::string, double>> truth;
  std::map<std::pair<std::string, int>, double> atoms;
};

// One isotope system: the measured channels (element, mass), the element whose
// mass bias the others follow, the gas blank of each channel, the standard and
// the other materials.
struct RatioSystem {
  std::string method;
  std::vector<std::pair<std::string, int>> channels;
  bool massFirst = true;
  double signal = 0;         // cps of the reference isotope at full signal (atoms 1)
  double beta0 = 0, betaDrift = 0;  // exponential-law mass bias: beta0 + betaDrift * session position
  std::vector<double> blank;  // cps per channel in the gas blank
  // A monitor aspirated continuously with the aerosol (Pb: Tl): element and
  // count rate of its isotopes; the mass bias of the session applies to it.
  std::string monitor;
  std::map<int, double> monitorRate;
  std::vector<RatioMaterial> materials;  // materials[0] is the isotope standard
};

// A value of a reference-data table whose key fields match and, when given,
// whose source field contains `source`.
double tableValue(const std::vector<std::vector<std::string>>& rows, std::size_t k1, const std::string& v1,
                  std::size_t k2, const std::string& v2, std::size_t valueCol, const std::string& file,
                  const std::string& source = "") {
  for (const auto& r : rows) {
    if (r.size() <= std::max({k1, k2, valueCol}) || r[k1] != v1 || r[k2] != v2 || r[valueCol].empty()) continue;
    if (!source.empty() && r.back().find(source) == std::string::npos) continue;
    return std::stod(r[valueCol]);
  }
  throw std::runtime_error("no " + v1 + " " + v2 + " in " + file);
}

class ReferenceData {
 public:
  explicit ReferenceData(const fs::path& dir)
      : constants_(readCsv(dir / "isotope-constants.csv")), standards_(readCsv(dir / "isotope-standards.csv")) {
    for (const auto& r : readCsv(dir / "isotopes.csv"))
      if (r.size() >= 5) iso_[{r[0], std::stoi(r[2])}] = {std::stod(r[3]), std::stod(r[4])};
  }
  RatioIsotope isotope(const std::string& el, int m) const {
    auto it = iso_.find({el, m});
    if (it == iso_.end()) throw std::runtime_error("no isotope " + el + std::to_string(m) + " in isotopes.csv");
    return it->second;
  }
  double abundanceRatio(const std::string& el, int upper, int lower) const {
    return isotope(el, upper).abundance / isotope(el, lower).abundance;
  }
  double constant(const std::string& category, const std::string& quantity) const {
    return tableValue(constants_, 0, category, 1, quantity, 2, "isotope-constants.csv");
  }
  double standard(const std::string& material, const std::string& ratio, const std::string& source = "") const {
    return tableValue(standards_, 1, material, 2, ratio, 3, "isotope-standards.csv", source);
  }

 private:
  std::vector<std::vector<std::string>> constants_, standards_;
  std::map<std::pair<std::string, int>, RatioIsotope> iso_;
};

// ---- the systems ----------------------------------------------------------------

// Sr: Rb takes the mass bias of Sr, as the correction assumes when it takes the
// Sr factor for Rb. Unknowns (simulated): a marine carbonate, a plagioclase
// with some Rb, and a Rb-rich material a laboratory may keep as its own
// Rb-Sr reference material ("LAB-RbSr").
RatioSystem strontium(const ReferenceData& d, bool standard) {
  RatioSystem s;
  s.method = "LA_Sr_MC";
  s.channels = {{"Sr", 84}, {"Rb", 85}, {"Sr", 86}, {"Sr", 87}, {"Sr", 88}};
  s.signal = 2.4e7;  // 86Sr
  s.beta0 = 1.9;
  s.betaDrift = 0.15;
  s.blank = {3000, 40, 1000, 40, 60};  // Kr on 84 and 86
  const double r8886 = d.constant("normalising ratio", "88Sr/86Sr");
  const double r8486 = d.abundanceRatio("Sr", 84, 86);
  const double rb8785 = d.constant("interference ratio", "87Rb/85Rb");
  const auto material = [&](const std::string& sample, const std::string& role, double r8786, double rb85sr86) {
    RatioMaterial m{sample, role, {{"87Sr/86Sr", r8786}, {"84Sr/86Sr", r8486}, {"85Rb/86Sr", rb85sr86}}, {}};
    m.atoms = {{{"Sr", 84}, r8486}, {{"Sr", 86}, 1.0}, {{"Sr", 87}, r8786}, {{"Sr", 88}, r8886}};
    if (rb85sr86 > 0) {
      m.atoms[{"Rb", 85}] = rb85sr86;
      m.atoms[{"Rb", 87}] = rb85sr86 * rb8785;
    }
    return m;
  };
  const double srm987 = d.standard("NIST SRM 987", "87Sr/86Sr", "Thirlwall");  // normalised to 86Sr/88Sr = 0.1194
  if (standard) s.materials.push_back(material("NIST SRM 987", "ExternalStandard", srm987, 0));
  s.materials.push_back(material("CARB-1", "Unknown", 0.709175, 0.001));
  s.materials.push_back(material("PLAG-2", "Unknown", 0.70350, 0.02));
  s.materials.push_back(material("LAB-RbSr", "Unknown", 0.71200, 0.5));
  return s;
}

// Pb: the certified absolute ratios of NIST SRM 981 (Catanzaro et al. 1968);
// unknowns (simulated) of Stacey-Kramers composition at three ages; Hg in the
// gas blank and a little in every unknown (204Hg/202Hg natural); Tl aspirated
// with the aerosol.
RatioSystem lead(const ReferenceData& d, bool standard) {
  RatioSystem s;
  s.method = "LA_Pb_MC";
  s.massFirst = false;  // "Pb206": the label style that has Tl labels too
  s.channels = {{"Hg", 202}, {"Tl", 203}, {"Pb", 204}, {"Tl", 205}, {"Pb", 206}, {"Pb", 207}, {"Pb", 208}};
  s.signal = 1.2e6;  // 204Pb
  s.beta0 = 1.6;
  s.betaDrift = 0.12;
  const double hg42 = d.constant("interference ratio", "204Hg/202Hg");
  const double hgBlank = 700;  // 202Hg cps in the gas blank
  s.blank = {hgBlank, 15, hgBlank * hg42 + 20, 15, 30, 25, 60};
  s.monitor = "Tl";
  s.monitorRate = {{203, 4.0e6 * d.isotope("Tl", 203).abundance}, {205, 4.0e6 * d.isotope("Tl", 205).abundance}};
  const auto material = [&](const std::string& sample, const std::string& role, double r64, double r74, double r84,
                            double hg) {
    RatioMaterial m{sample,
                    role,
                    {{"207Pb/206Pb", r74 / r64},
                     {"208Pb/206Pb", r84 / r64},
                     {"206Pb/204Pb", r64},
                     {"207Pb/204Pb", r74},
                     {"208Pb/204Pb", r84}},
                    {}};
    m.atoms = {{{"Pb", 204}, 1.0}, {{"Pb", 206}, r64}, {{"Pb", 207}, r74}, {{"Pb", 208}, r84}};
    if (hg > 0) {  // 202Hg atoms per 204Pb
      m.atoms[{"Hg", 202}] = hg;
      m.atoms[{"Hg", 204}] = hg * hg42;
    }
    return m;
  };
  const std::string certified = "Catanzaro";
  if (standard)
    s.materials.push_back(material("NIST SRM 981", "ExternalStandard", d.standard("NIST SRM 981", "206Pb/204Pb", certified),
                                   d.standard("NIST SRM 981", "207Pb/204Pb", certified),
                                   d.standard("NIST SRM 981", "208Pb/204Pb", certified), 0));
  // Stacey-Kramers second stage at an age (Ma), from the model's parameters.
  const double l238 = d.constant("decay constant", "lambda 238U"), l235 = d.constant("decay constant", "lambda 235U"),
               l232 = d.constant("decay constant", "lambda 232Th"), u85 = d.constant("uranium", "238U/235U");
  const auto sk = [&](const std::string& q) { return d.constant("Stacey-Kramers 1975", q); };
  const double T = sk("stage 2 start age") * 1e6, mu = sk("stage 2 238U/204Pb (mu2)"),
               omega = sk("stage 2 232Th/204Pb (omega2)");
  const auto skAt = [&](const std::string& sample, double ageMa, double hg) {
    const double t = ageMa * 1e6;
    return material(sample, "Unknown",
                    sk("stage 2 initial 206Pb/204Pb") + mu * (std::exp(l238 * T) - std::exp(l238 * t)),
                    sk("stage 2 initial 207Pb/204Pb") + mu / u85 * (std::exp(l235 * T) - std::exp(l235 * t)),
                    sk("stage 2 initial 208Pb/204Pb") + omega * (std::exp(l232 * T) - std::exp(l232 * t)), hg);
  };
  s.materials.push_back(skAt("KFS-0", 0, 0.02));
  s.materials.push_back(skAt("GAL-400", 400, 0.005));
  s.materials.push_back(skAt("KFS-1200", 1200, 0.02));
  return s;
}

// Li: L-SVEC (7Li/6Li 12.1729) brackets IRMM-016 (its delta7Li against
// L-SVEC, Brand et al. 2014) and three simulated unknowns given as delta7Li.
RatioSystem lithium(const ReferenceData& d, bool standard) {
  RatioSystem s;
  s.method = "LA_Li_MC";
  s.massFirst = false;  // "Li6", "Li7"
  s.channels = {{"Li", 6}, {"Li", 7}};
  s.signal = 1.2e7;  // 6Li
  s.beta0 = 1.8;
  s.betaDrift = 0.02;  // 3 permil on 7Li/6Li over the session
  s.blank = {25, 300};
  const double lsvec = d.standard("L-SVEC (NIST RM 8545)", "7Li/6Li");
  const auto material = [&](const std::string& sample, const std::string& role, double delta) {
    const double r = lsvec * (1 + delta / 1000);
    RatioMaterial m{sample, role, {{"7Li/6Li", r}, {"d7Li permil", delta}}, {}};
    m.atoms = {{{"Li", 6}, 1.0}, {{"Li", 7}, r}};
    return m;
  };
  if (standard) s.materials.push_back(material("L-SVEC", "ExternalStandard", 0.0));
  s.materials.push_back(material("IRMM-016", "QC", d.standard("IRMM-016", "delta7Li permil vs L-SVEC")));
  s.materials.push_back(material("BAS-4", "Unknown", 4.0));
  s.materials.push_back(material("ALT-10", "Unknown", 10.4));
  s.materials.push_back(material("SPD-M2", "Unknown", -2.5));
  return s;
}

// Nd: JNdi-1 (normalised to 146Nd/144Nd = 0.7219, the normalising ratio of
// the same folder); 145Nd/144Nd of the natural abundances; simulated monazite,
// apatite and titanite with their Sm. Sm takes the mass bias of Nd and ionises
// as Nd does, so that 147Sm/144Nd needs no elemental calibration.
RatioSystem neodymium(const ReferenceData& d, bool standard) {
  RatioSystem s;
  s.method = "LA_Nd_MC";
  s.channels = {{"Nd", 143}, {"Nd", 144}, {"Nd", 145}, {"Nd", 146}, {"Sm", 147}, {"Sm", 149}};
  s.signal = 6.0e7;  // 144Nd
  s.beta0 = 1.7;
  s.betaDrift = 0.12;
  s.blank = {30, 30, 30, 30, 20, 20};
  const double r146 = d.constant("normalising ratio", "146Nd/144Nd");
  const double r145 = d.abundanceRatio("Nd", 145, 144);
  const double sm4749 = d.constant("interference ratio", "147Sm/149Sm");
  const double sm4449 = d.constant("interference ratio", "144Sm/149Sm");
  const auto material = [&](const std::string& sample, const std::string& role, double r143, double smNd) {
    RatioMaterial m{sample, role, {{"143Nd/144Nd", r143}, {"147Sm/144Nd", smNd}, {"145Nd/144Nd", r145}}, {}};
    m.atoms = {{{"Nd", 143}, r143}, {{"Nd", 144}, 1.0}, {{"Nd", 145}, r145}, {{"Nd", 146}, r146}};
    if (smNd > 0) {
      const double sm149 = smNd / sm4749;
      m.atoms[{"Sm", 147}] = smNd;
      m.atoms[{"Sm", 149}] = sm149;
      m.atoms[{"Sm", 144}] = sm149 * sm4449;
    }
    return m;
  };
  if (standard) s.materials.push_back(material("JNdi-1", "ExternalStandard", d.standard("JNdi-1", "143Nd/144Nd"), 0));
  s.materials.push_back(material("MNZ-1", "Unknown", 0.51190, 0.10));
  s.materials.push_back(material("AP-2", "Unknown", 0.51250, 0.20));
  s.materials.push_back(material("TTN-3", "Unknown", 0.51230, 0.15));
  return s;
}

// Os: DROsS; simulated sulfides with their Re (187Re/185Re natural); Re takes
// the mass bias of Os and ionises as Os does.
RatioSystem osmium(const ReferenceData& d, bool standard) {
  RatioSystem s;
  s.method = "LA_Os_MC";
  s.channels = {{"Re", 185}, {"Os", 187}, {"Os", 188}, {"Os", 189}};
  s.signal = 4.0e6;  // 188Os
  s.beta0 = 1.5;
  s.betaDrift = 0.1;
  s.blank = {15, 15, 15, 15};
  const double r189 = d.constant("normalising ratio", "189Os/188Os");
  const double re75 = d.constant("interference ratio", "187Re/185Re");
  const auto material = [&](const std::string& sample, const std::string& role, double r187, double re187os188) {
    RatioMaterial m{sample, role, {{"187Os/188Os", r187}, {"187Re/187Os", re187os188 / r187}}, {}};
    m.atoms = {{{"Os", 187}, r187}, {{"Os", 188}, 1.0}, {{"Os", 189}, r189}};
    if (re187os188 > 0) {
      m.atoms[{"Re", 187}] = re187os188;
      m.atoms[{"Re", 185}] = re187os188 / re75;
    }
    return m;
  };
  if (standard) s.materials.push_back(material("DROsS", "ExternalStandard", d.standard("DROsS", "187Os/188Os"), 0));
  s.materials.push_back(material("PN-1", "Unknown", 0.1250, 0.02));
  s.materials.push_back(material("PO-2", "Unknown", 0.1450, 0.3));
  s.materials.push_back(material("CP-3", "Unknown", 0.1900, 1.2));
  return s;
}

RatioSystem systemOf(Kind kind, const ReferenceData& d, bool standard) {
  switch (kind) {
    case Kind::Sr: return strontium(d, standard);
    case Kind::Pb: return lead(d, standard);
    case Kind::Li: return lithium(d, standard);
    case Kind::Nd: return neodymium(d, standard);
    case Kind::Os: return osmium(d, standard);
    default: break;
  }
  throw std::runtime_error("not an isotope-ratio kind");
}

constexpr double kDwell = 0.25;   // s: every cup integrates the whole reading
constexpr double kSweep = 0.3012;

}  // namespace

Batch generateRatioBatch(const Options& opts) {
  const fs::path dataDir = opts.dataDir.empty() ? defaultDataDir() : opts.dataDir;
  const ReferenceData d(dataDir);
  const RatioSystem sys = systemOf(opts.kind, d, !opts.withoutIsotopeStandard);

  Batch batch;
  for (const auto& [el, m] : sys.channels) batch.channels.push_back({el, m, d.isotope(el, m).abundance, sys.massFirst});
  const std::size_t nc = batch.channels.size();

  // Measuring order: the standard twice, then five analyses of the other
  // materials in turn between standards; the batch closes with the standard
  // twice. Without the standard every analysis is one of the other materials.
  const int n = opts.analyses;
  const bool hasStandard = !opts.withoutIsotopeStandard;
  const std::size_t others = hasStandard ? sys.materials.size() - 1 : sys.materials.size();
  std::vector<const RatioMaterial*> order(static_cast<std::size_t>(n));
  int next = 0;
  for (int p = 0; p < n; ++p) {
    if (hasStandard && (p < 2 || p >= n - 2 || (p - 1) % 6 == 0)) order[p] = &sys.materials[0];
    else order[p] = &sys.materials[(hasStandard ? 1 : 0) + static_cast<std::size_t>(next++) % others];
  }

  fs::create_directories(opts.outDir);
  const std::time_t t0 = sessionStart();
  double sessionClock = 0;
  const double sweep = readingInterval(opts, kSweep);
  batch.reading = sweep;
  const std::vector<double> dwells(nc, scaledDwell(opts, kSweep, kDwell));
  // The mass of an element's isotope, relative to which the exponential law is
  // taken (a common mass for the whole system: inter-element ratios carry the
  // same law as ratios within an element).
  const double refMass = d.isotope(sys.channels.front().first, sys.channels.front().second).mass;

  for (int a = 0; a < n; ++a) {
    const RatioMaterial& mat = *order[static_cast<std::size_t>(a)];
    Random rng(mix(opts.seed, 0x15A000ULL + static_cast<std::uint64_t>(a) + 1));
    Random features(mix(opts.seed, 0xFEA715A000ULL + static_cast<std::uint64_t>(a) + 1));
    char nameBuf[64];
    std::snprintf(nameBuf, sizeof nameBuf, "%s%03d", opts.prefix.c_str(), a + 1);
    AnalysisTruth truth{nameBuf, mat.sample, mat.role, 0, {}, mat.truth};

    const double blankEnd = 20.0 + rng.uniform(-0.8, 0.8);
    const double ablationEnd = blankEnd + 40.0 + rng.uniform(-0.5, 0.5);
    const double total = ablationEnd + 15.0 + rng.uniform(-1.5, 1.5);
    const AnalysisPlan plan = planAnalysis(opts, a, {blankEnd, ablationEnd, total, sweep}, features);
    truth.readings = plan.readings;
    truth.timeline = plan.shape.tl;
    std::vector<PlannedSpike> planned =
        opts.spikes ? planSpikes(plan, sweep, static_cast<int>(nc), features) : std::vector<PlannedSpike>{};

    // Session position u (0..1): the sensitivity falls, the mass bias drifts
    // along a straight line.
    const double u = n > 1 ? static_cast<double>(a) / (n - 1) : 0.0;
    const double drift = 1.0 - 0.12 * u;
    const double yield = 1.0 + 0.05 * rng.normal();
    const double beta = sys.beta0 + sys.betaDrift * u;
    const auto bias = [&](const std::string& el, int m) { return std::pow(d.isotope(el, m).mass / refMass, beta); };

    std::vector<double> blank(nc), full(nc, 0.0);
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      blank[k] = sys.blank[k] * (1.0 + 0.05 * rng.normal());
      if (ch.element == sys.monitor) blank[k] += sys.monitorRate.at(ch.mass) * bias(ch.element, ch.mass);
      // Every element's isotope on the channel's mass (the isobars add up).
      for (const auto& [key, atoms] : mat.atoms)
        if (key.second == ch.mass) full[k] += atoms * sys.signal * drift * yield * bias(key.first, key.second);
    }

    if (opts.channelSpike) {
      const auto strongest = std::max_element(full.begin(), full.end()) - full.begin();
      addChannelSpike(planned, plan, sweep, static_cast<int>(strongest), features);
    }
    const std::vector<bool> dead = deadChannels(opts, a, batch.channels);

    const std::time_t acquired = t0 + static_cast<std::time_t>(sessionClock);
    truth.acquired = isoTime(acquired);
    ExportFile file(opts, {truth.name, opts.prefix, acquired, plan.total, sys.method}, batch.channels, dwells);
    SpikeWriter spikes(planned, features);
    for (int j = 0; j < plan.readings; ++j) {
      const double t = (j + 1) * sweep;
      const double shape = plan.shape(t);
      truth.shape.push_back(shape);
      const double flicker = shape > 0 ? std::max(0.0, 1.0 + 0.025 * rng.normal()) : 1.0;
      file.beginReading(t);
      for (std::size_t k = 0; k < nc; ++k) {
        const double signal = full[k] * shape * flicker;
        std::int64_t counts = rng.poisson((blank[k] + signal) * dwells[k]);
        counts += spikes.counts(j, static_cast<int>(k), full[k], signal, dwells[k]);
        const double cps = static_cast<double>(counts) / dwells[k];
        // A Neptune writes the volts of each Faraday cup.
        file.value(dead[k] ? 0.0 : opts.layout == Layout::Neptune ? cps / kIonsPerSecondPerVolt : cps);
      }
      spikes.readingDone(j, truth.spikes);
      file.endReading();
    }
    file.write();

    sessionClock += plan.total + 30.0 + rng.uniform(0, 20);
    batch.analyses.push_back(std::move(truth));
  }

  return finishIsotopeBatch(opts, std::move(batch));
}

}  // namespace peltrix::samplegen::detail
