// The batch table of an Agilent ICP-MS MassHunter session as the software
// exports it to .xlsx, with the quirks laboratories send: the "Total Dil."
// title, the cell mode after every channel label, seven internal standards,
// rejected analyses, "<0.000" below the blank and cells left empty.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tools/samplegen/generator_detail.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::samplegen {
namespace {

namespace fs = std::filesystem;
using namespace detail;

struct MethodChannel {
  const char* element;
  int mass;
  const char* mode;  // the label's suffix as the export writes it
  bool internalStandard;
};

// A He-mode method for waters and digests; Se in the H2 and HEHe modes, Be
// without gas; the seven on-line internal standards.
const std::vector<MethodChannel> kMassHunterMethod = {
    {"Li", 7, "  [ He Gas ] ", true},    {"Be", 9, " [No Gas]", false},       {"Na", 23, "  [ He Gas ] ", false},
    {"Mg", 24, "  [ He Gas ] ", false},  {"Al", 27, "  [ He Gas ] ", false},  {"K", 39, "  [ He Gas ] ", false},
    {"Ca", 44, "  [ He Gas ] ", false},  {"Sc", 45, "  [ He Gas ] ", true},   {"V", 51, "  [ He Gas ] ", false},
    {"Cr", 52, "  [ He Gas ] ", false},  {"Mn", 55, "  [ He Gas ] ", false},  {"Fe", 56, "  [ He Gas ] ", false},
    {"Co", 59, "  [ He Gas ] ", false},  {"Ni", 60, "  [ He Gas ] ", false},  {"Cu", 63, "  [ He Gas ] ", false},
    {"Zn", 66, "  [ He Gas ] ", false},  {"Ge", 72, "  [ He Gas ] ", true},   {"As", 75, "  [ He Gas ] ", false},
    {"Se", 78, "  [ H2 Gas ] ", false},  {"Se", 82, "  [ HEHe ]", false},     {"Y", 89, "  [ He Gas ] ", true},
    {"Mo", 95, "  [ He Gas ] ", false},  {"Ag", 107, "  [ He Gas ] ", false}, {"Cd", 111, "  [ He Gas ] ", false},
    {"In", 115, "  [ He Gas ] ", true},  {"Sn", 118, "  [ He Gas ] ", false}, {"Sb", 121, "  [ He Gas ] ", false},
    {"Ba", 137, "  [ He Gas ] ", false}, {"Tb", 159, "  [ He Gas ] ", true},  {"Tl", 205, "  [ He Gas ] ", false},
    {"Pb", 208, "  [ He Gas ] ", false}, {"Bi", 209, "  [ He Gas ] ", true},  {"Th", 232, "  [ He Gas ] ", false},
    {"U", 238, "  [ He Gas ] ", false},
};

// Simulation settings of the instrument (not reference values). The He mode
// of a current instrument: about 8,600 cps per µg/L of 59Co, so that the
// majors of the most concentrated solutions (500 mg/L) reach some 4e9 cps,
// within the range of a real detector's analog mode, which saturates between
// about 1e9 and 1e10 cps.
constexpr double kMassHunterSensitivity = 1.0e4;  // cps per µg/L of a pure isotope at the best mass
constexpr double kMassHunterIntegration = 9.0;    // s per solution (3 replicates of 3 s)
constexpr double kMassHunterBackground = 2.0;     // cps in He mode
constexpr double kSpike = 10.0;         // µg/L of each internal standard, added on line
constexpr double kTopStandard = 100.0;  // µg/L of the traces in the top standard (majors ×100)
const std::vector<const char*> kMajors = {"Na", "Mg", "Al", "K", "Ca", "Fe"};

bool isMajor(const std::string& el) {
  for (const char* m : kMajors)
    if (el == m) return true;
  return false;
}

double massHunterResponse(int m) { return (1.0 - std::exp(-m / 30.0)) * (1.0 - 0.1 * std::max(0.0, (m - 150.0) / 90.0)); }

struct Solution {
  std::string sample, type, role;
  int level = 0;          // calibration level (0: none)
  double dilution = 1;    // the total dilution the laboratory enters
  std::vector<double> content;  // per channel, µg/L of the original sample
};

}  // namespace

SolutionBatch generateMassHunterBatch(const SolutionOptions& opts) {
  const fs::path dataDir = opts.dataDir.empty() ? defaultDataDir() : opts.dataDir;
  SolutionBatch batch;
  batch.instrumentMake = "Agilent";
  std::map<std::pair<std::string, int>, double> abundance;
  for (const auto& r : readCsv(dataDir / "isotopes.csv"))
    if (r.size() >= 4) abundance[{r[0], std::stoi(r[2])}] = std::stod(r[3]);
  for (const MethodChannel& m : kMassHunterMethod) {
    auto it = abundance.find({m.element, m.mass});
    if (it == abundance.end()) throw std::runtime_error(std::string("no abundance for ") + m.element + std::to_string(m.mass));
    batch.channels.push_back({m.element, m.mass, it->second});
    batch.internalStandard.push_back(m.internalStandard);
  }
  const std::size_t nc = batch.channels.size();

  // The solutions, in the order of the batch.
  Random matRng(mix(opts.seed, 0x4D48u));
  const auto level = [&](double traces) {
    std::vector<double> c(nc, 0);
    for (std::size_t k = 0; k < nc; ++k)
      if (!kMassHunterMethod[k].internalStandard) c[k] = isMajor(kMassHunterMethod[k].element) ? traces * 100 : traces;
    return c;
  };
  std::vector<Solution> order;
  order.push_back({"CalBlank", "CalBlk", "Blank", 1, 1, level(0)});
  order.push_back({"Std 1", "CalStd", "CalibrationStandard", 2, 1, level(1)});
  order.push_back({"Std 10", "CalStd", "CalibrationStandard", 3, 1, level(10)});
  order.push_back({"Std 100", "CalStd", "CalibrationStandard", 4, 1, level(kTopStandard)});
  order.push_back({"ICV", "Sample", "QC", 0, 1, level(20)});
  static const double kDilutions[] = {1, 10, 100, 1000, 1, 50, 20, 1000, 5, 200};
  std::vector<Solution> unknowns;
  for (int u = 0; u < opts.unknowns; ++u) {
    char name[32];
    std::snprintf(name, sizeof name, "W-%02d", u + 1);
    Solution s{name, "Sample", "Unknown", 0, kDilutions[u % 10], std::vector<double>(nc, 0)};
    for (std::size_t k = 0; k < nc; ++k) {
      if (kMassHunterMethod[k].internalStandard) continue;
      // Log-uniform contents: traces 0.001 to 50 µg/L of the sample's
      // solution, majors 0.5 to 500 mg/L, times the dilution.
      const double lo = isMajor(kMassHunterMethod[k].element) ? std::log(500.0) : std::log(0.001);
      const double hi = isMajor(kMassHunterMethod[k].element) ? std::log(5e5) : std::log(50.0);
      s.content[k] = std::exp(matRng.uniform(lo, hi)) * s.dilution;
    }
    unknowns.push_back(std::move(s));
  }
  for (std::size_t u = 0; u < unknowns.size(); ++u) {
    order.push_back(unknowns[u]);
    if (u % 5 == 4) order.push_back({"CCV", "Sample", "QC", 0, 1, level(10)});
  }
  order.push_back({"QC Std", "Sample", "QC", 0, 1, level(50)});
  if (!unknowns.empty()) order.push_back(unknowns[0]);  // measured again
  order.push_back({"CCV", "Sample", "QC", 0, 1, level(10)});
  if (order.size() > 500) throw std::runtime_error("more than 500 analyses");

  // Measure: drift of the sensitivity, matrix suppression of the undiluted
  // samples, counting noise; the software corrects each channel by the
  // internal standard nearest in mass and subtracts the blank.
  const std::size_t N = order.size();
  std::vector<double> sens(nc);
  for (std::size_t k = 0; k < nc; ++k)
    sens[k] = kMassHunterSensitivity * batch.channels[k].abundance * massHunterResponse(batch.channels[k].mass);
  const auto nearestStandard = [&](std::size_t k) {
    std::size_t best = k;
    int dist = 1 << 20;
    for (std::size_t j = 0; j < nc; ++j)
      if (kMassHunterMethod[j].internalStandard && std::abs(kMassHunterMethod[j].mass - kMassHunterMethod[k].mass) < dist) {
        dist = std::abs(kMassHunterMethod[j].mass - kMassHunterMethod[k].mass);
        best = j;
      }
    return best;
  };
  std::vector<std::vector<double>> cps(N, std::vector<double>(nc)), rsd(N, std::vector<double>(nc));
  for (std::size_t a = 0; a < N; ++a) {
    const Solution& sol = order[a];
    Random rng(mix(opts.seed, 0x4D480000u + a));
    const double u = N > 1 ? static_cast<double>(a) / static_cast<double>(N - 1) : 0.0;
    const double drift = 1.0 - 0.15 * u;
    const double matrix = sol.dilution < 10 && sol.role == "Unknown" ? 0.9 : 1.0;
    for (std::size_t k = 0; k < nc; ++k) {
      const double c = kMassHunterMethod[k].internalStandard ? kSpike : sol.content[k] / sol.dilution;
      const double rate = c * sens[k] * drift * matrix * (1.0 + 0.002 * rng.normal()) + kMassHunterBackground;
      cps[a][k] = static_cast<double>(rng.poisson(rate * kMassHunterIntegration)) / kMassHunterIntegration;
      rsd[a][k] = 100.0 / std::sqrt(std::max(rate * kMassHunterIntegration, 1.0)) * std::sqrt(3.0);
    }
  }
  // The calibration the software fits: the blank and the standards, through
  // the internal-standard ratios (one sensitivity per channel).
  std::vector<double> slope(nc, 0), blankRatio(nc, 0);
  for (std::size_t k = 0; k < nc; ++k) {
    if (kMassHunterMethod[k].internalStandard) continue;
    const std::size_t is = nearestStandard(k);
    blankRatio[k] = cps[0][k] / cps[0][is];
    double sxy = 0, sxx = 0;
    for (std::size_t a = 1; a <= 3; ++a) {
      const double x = order[a].content[k], y = cps[a][k] / cps[a][is] - blankRatio[k];
      sxy += x * y;
      sxx += x * x;
    }
    slope[k] = sxy / sxx;
  }

  for (std::size_t a = 0; a < N; ++a) {
    const Solution& sol = order[a];
    SolutionAnalysis t;
    char id[32];
    if (opts.prefixInNames)
      std::snprintf(id, sizeof id, "%s%03d.d", opts.prefix.c_str(), static_cast<int>(a) + 1);
    else
      std::snprintf(id, sizeof id, "%03dSMPL.d", static_cast<int>(a) + 1);
    t.id = id;
    t.sample = sol.sample;
    t.role = sol.role;
    t.dilution = sol.dilution;
    t.internalStandard = kSpike;
    t.content = sol.content;
    t.interference.assign(nc, 0);
    t.reported.assign(nc, sheet::Value());
    for (std::size_t k = 0; k < nc; ++k) {
      if (kMassHunterMethod[k].internalStandard) continue;
      const double ratio = cps[a][k] / cps[a][nearestStandard(k)] - blankRatio[k];
      const double conc = std::round(ratio / slope[k] * sol.dilution * 1000.0) / 1000.0;
      if (conc <= 0) {
        t.reported[k] = sheet::Value("<0.000");
      } else if (isMajor(kMassHunterMethod[k].element) && kMassHunterMethod[k].element != std::string("Mg") &&
                 kMassHunterMethod[k].element != std::string("Al") && kMassHunterMethod[k].element != std::string("Fe") &&
                 conc / sol.dilution > 10 * kTopStandard * 100) {
        // Na, K and Ca beyond 10 times the top standard: the software leaves the cell empty.
      } else {
        t.reported[k] = sheet::Value(std::stod(fmtGeneral(conc)));
      }
    }
    batch.analyses.push_back(std::move(t));
  }
  // Two analyses rejected by the analyst: the second calibration standard's
  // neighbour ICV and the first unknown's first measurement (measured again).
  batch.analyses[4].rejected = true;
  if (!unknowns.empty()) batch.analyses[5].rejected = true;

  // The export.
  std::vector<std::vector<sheet::Value>> rows(2);
  rows[0] = {"Sample", {}, {}, {}, {}, {}, {}};
  rows[1] = {"Rjct", "Data File", "Acq. Date-Time", "Type", "Level", "Sample Name", "Total Dil."};
  for (std::size_t k = 0; k < nc; ++k) {
    const Channel& ch = batch.channels[k];
    std::string label = std::to_string(ch.mass) + "  " + ch.element;
    if (kMassHunterMethod[k].internalStandard) label += " ( ISTD )";
    rows[0].push_back(label + kMassHunterMethod[k].mode);
    rows[0].push_back({});
    rows[0].push_back({});
    rows[1].push_back("CPS");
    rows[1].push_back("CPS RSD");
    rows[1].push_back(kMassHunterMethod[k].internalStandard ? "ISTD Recovery %" : "Conc. [ ppb ]");
  }
  for (std::size_t a = 0; a < N; ++a) {
    const SolutionAnalysis& t = batch.analyses[a];
    const Solution& sol = order[a];
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "14/03/2025 %02d:%02d", 9 + static_cast<int>(a * 3 / 60), static_cast<int>(a * 3 % 60));
    std::vector<sheet::Value> row = {t.rejected ? sheet::Value(true) : sheet::Value(), t.id, stamp, sol.type,
                                     sol.level ? sheet::Value(static_cast<double>(sol.level)) : sheet::Value(),
                                     t.sample, sheet::Value(sol.dilution)};
    for (std::size_t k = 0; k < nc; ++k) {
      row.push_back(sheet::Value(std::stod(fmtGeneral(cps[a][k]))));
      row.push_back(sheet::Value(std::stod(fmtGeneral(std::round(rsd[a][k] * 100) / 100))));
      if (kMassHunterMethod[k].internalStandard)
        row.push_back(sheet::Value(std::stod(fmtGeneral(std::round(cps[a][k] / cps[0][k] * 1000) / 10))));
      else
        row.push_back(t.reported[k]);
    }
    rows.push_back(std::move(row));
  }
  fs::create_directories(opts.outDir);
  batch.exportPath = opts.outDir / (opts.prefix + "_masshunter.xlsx");
  {
    sheet::Application app;
    sheet::Workbook& wb = app.addWorkbook();
    sheet::Sheet& s = wb.addSheet("Sheet1");
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].isEmpty()) s.setValue(static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c]);
    // The group title over the sample columns is a merged cell.
    s.decor().merges.push_back(sheet::CellRect{1, 1, 1, 7});
    sheet::saveWorkbook(wb, batch.exportPath.string(), sheet::FileFormat::Xlsx);
  }

  // truth.csv: every analysis and channel, contents in µg/L of the sample.
  std::ofstream f(opts.outDir / "truth.csv", std::ios::binary);
  if (!f) throw std::runtime_error("cannot write truth.csv");
  f << "analysis,id,sample,role,channel,element,mass_number,content,unit,dilution,interference,reported,rejected\n";
  for (std::size_t a = 0; a < N; ++a) {
    const SolutionAnalysis& t = batch.analyses[a];
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      const bool spike = kMassHunterMethod[k].internalStandard;
      const sheet::Value& r = t.reported[k];
      f << a + 1 << ',' << t.id << ',' << t.sample << ',' << t.role << ',' << ch.element << ch.mass << ','
        << ch.element << ',' << ch.mass << ',' << fmtGeneral(spike ? kSpike : t.content[k]) << ','
        << (spike ? "ug/L internal standard" : "ug/L") << ',' << fmtGeneral(t.dilution) << ",0,"
        << (r.isNumber() ? fmtGeneral(r.number()) : r.isText() ? std::string(r.text()) : std::string()) << ','
        << (t.rejected ? 1 : 0) << '\n';
    }
  }
  return batch;
}

}  // namespace peltrix::samplegen
