#include "tools/samplegen/solution_batch.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen {
namespace {

namespace fs = std::filesystem;
using namespace detail;

// The method: a trace-element package from 7Li to 238U with the internal
// standard 115In; Sm, Eu and Gd on the isotopes that oxides of Ba, Ce and Nd
// reach (152Sm, 151Eu, 153Eu, 158Gd) beside the usual ones.
const std::vector<std::pair<const char*, int>> kSolutionMethod = {
    {"Li", 7},    {"Be", 9},    {"Sc", 45},   {"V", 51},    {"Cr", 52},   {"Co", 59},   {"Ni", 60},
    {"Cu", 63},   {"Zn", 66},   {"Ga", 71},   {"Rb", 85},   {"Sr", 88},   {"Y", 89},    {"Zr", 90},
    {"Nb", 93},   {"In", 115},  {"Cs", 133},  {"Ba", 137},  {"La", 139},  {"Ce", 140},  {"Pr", 141},
    {"Nd", 146},  {"Sm", 147},  {"Eu", 151},  {"Sm", 152},  {"Eu", 153},  {"Gd", 157},  {"Gd", 158},
    {"Tb", 159},  {"Dy", 163},  {"Ho", 165},  {"Er", 166},  {"Tm", 169},  {"Yb", 172},  {"Lu", 175},
    {"Hf", 178},  {"Ta", 181},  {"Pb", 208},  {"Th", 232},  {"U", 238}};
constexpr const char* kInternalStandard = "In";

// Simulation settings of the instrument (not reference values): count rate
// per µg/L of a pure isotope at the best mass, integration time per solution
// (the mean of the replicates: counting noise and 0.05 % signal flicker),
// the oxide production CeO/Ce of the session and the production of the other
// oxides relative to it, and the hydroxide production BaOH/Ba.
constexpr double kSolutionSensitivity = 2.0e5;
constexpr double kSolutionIntegration = 30.0;  // s
constexpr double kCeOxide = 0.015;
constexpr double kHydroxide = 4e-4;
const std::map<std::string, double> kRelativeOxide = {{"Ba", 0.06}, {"Ce", 1.0}, {"Nd", 0.6}};
constexpr double kSolutionBackground = 5.0;  // cps

// Mass-dependent transmission of the quadrupole and the lower solutionIonisation of
// high-solutionIonisation-potential elements (as in the laser batch).
double solutionMassResponse(int m) {
  const double x = m;
  return (1.0 - std::exp(-x / 45.0)) * (1.0 - 0.12 * std::max(0.0, (x - 150.0) / 90.0));
}
double solutionIonisation(const std::string& el) {
  static const std::map<std::string, double> table = {{"Zn", 0.35}, {"Be", 0.5}, {"Li", 0.9}};
  auto it = table.find(el);
  return it == table.end() ? 1.0 : it->second;
}

struct SolutionMaterial {
  std::string sample;
  std::string role;
  std::vector<double> content;  // per channel
};

// The internal-standard concentration the laboratory spikes into a solution,
// chosen by the names the run reads it from (columns B and C of the unified
// table): 50 µg/L for a blank or mixed standard, named "STD…" or "BLK…" in
// either, 10 µg/L for all others.
double spikeFor(const std::string& nameInColumnB, const std::string& nameInColumnC) {
  const auto blankOrStandard = [](const std::string& name) {
    const std::string p = name.substr(0, 3);
    return p == "STD" || p == "BLK";
  };
  return blankOrStandard(nameInColumnB) || blankOrStandard(nameInColumnC) ? 50.0 : 10.0;
}

struct ExportLayout {
  std::string make;        // text of the main setting window
  std::string extension;   // of the export
  bool counts = false;     // the export carries count rates
};

ExportLayout layoutOf(SolutionMake m) {
  switch (m) {
    case SolutionMake::Agilent: return {"Agilent", ".xlsx", true};
    case SolutionMake::AgilentChinese: return {"Agilent", ".xlsx", true};
    case SolutionMake::ThermoXSeriesII: return {"Thermo X Series II", ".txt", false};
    case SolutionMake::Varian: return {"Varian", ".txt", false};
    case SolutionMake::Optimass: return {"Optimass", ".xlsx", false};
    case SolutionMake::Elan: return {"Elan", ".xlsx", false};
  }
  return {};
}

// One measured solution of the batch with what the instrument reports for it.
struct Measured {
  SolutionAnalysis truth;
  std::string comment;           // Agilent: the comment column
  std::vector<double> cps;       // per channel, background included
  std::vector<double> cpsRsd;    // per channel, %
  std::vector<double> conc;      // per channel, the reported concentration (µg/L, dilution applied)
};

// A table of cells written as a workbook or as tab-separated text.
using Cells = std::vector<std::vector<sheet::Value>>;

void writeTable(const Cells& rows, const fs::path& path) {
  if (path.extension() == ".txt") {
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c) f << '\t';
        const sheet::Value& v = row[c];
        if (v.isNumber()) f << fmtGeneral(v.number());
        else if (v.isText()) f << v.text();
      }
      f << "\r\n";
    }
    return;
  }
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  sheet::Sheet& s = wb.addSheet("Sheet1");
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].isEmpty()) s.setValue(static_cast<int>(r) + 1, static_cast<int>(c) + 1, rows[r][c]);
  sheet::saveWorkbook(wb, path.string(), sheet::FileFormat::Xlsx);
}

sheet::Value num(double v) { return sheet::Value(std::stod(fmtGeneral(v))); }

std::string massFirst(const Channel& ch) { return std::to_string(ch.mass) + ch.element; }
std::string agilentHeader(const Channel& ch, bool chinese) {
  const std::string label = std::to_string(ch.mass) + "  " + ch.element;
  if (ch.element == kInternalStandard) return label + (chinese ? " ( 内标 )  [ No Gas ] " : " ( ISTD )  [ No Gas ] ");
  return label + "  [ No Gas ] ";
}

Cells agilentEnglish(const std::vector<Channel>& chs, const std::vector<Measured>& ms) {
  Cells rows(3);
  rows[0] = {"Sample", {}, {}, {}, {}, {}, {}, {}};
  rows[1] = {"Rjct", "Data File", "Acq. Date-Time", "Type", "Level", "Sample Name", "Prep Dilution Factor", "Misc Inf"};
  rows[2] = {"Calibration method: Solution_TE.m"};
  for (const Channel& ch : chs) {
    rows[0].push_back(agilentHeader(ch, false));
    rows[0].push_back({});
    rows[1].push_back("CPS");
    rows[1].push_back("CPS RSD");
    if (ch.element != kInternalStandard) {
      rows[0].push_back({});
      rows[1].push_back("Conc. [ ppb ]");
    }
  }
  rows.push_back({"Start of Data"});
  for (std::size_t a = 0; a < ms.size(); ++a) {
    const Measured& m = ms[a];
    const std::string type = m.truth.role == "Blank" ? "CalBlk" : m.truth.role == "MixedStandard" ? "CalStd" : "Sample";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "3/14/2025 %d:%02d", 9 + static_cast<int>(a * 4 / 60), static_cast<int>(a * 4 % 60));
    std::vector<sheet::Value> row = {{}, m.truth.id, stamp, type, {}, m.truth.sample, num(m.truth.dilution), m.comment};
    for (std::size_t k = 0; k < chs.size(); ++k) {
      row.push_back(num(m.cps[k]));
      row.push_back(num(m.cpsRsd[k]));
      if (chs[k].element != kInternalStandard) row.push_back(num(m.conc[k]));
    }
    rows.push_back(row);
  }
  return rows;
}

Cells agilentChinese(const std::vector<Channel>& chs, const std::vector<Measured>& ms) {
  Cells rows(2);
  rows[0] = {{}, {}, {}, {}, {}};
  rows[1] = {"稀释", "样品名称", "数据文件", "采集日期时间", "注释"};
  for (const Channel& ch : chs) {
    rows[0].push_back(agilentHeader(ch, true));
    rows[1].push_back("Counts/CPS Mean");
    if (ch.element != kInternalStandard) {
      rows[0].push_back({});
      rows[1].push_back("浓度 [ ppb ]");
    }
  }
  for (std::size_t a = 0; a < ms.size(); ++a) {
    const Measured& m = ms[a];
    char file[32], stamp[32];
    std::snprintf(file, sizeof file, "%03dSMPL.d", static_cast<int>(a) + 1);
    std::snprintf(stamp, sizeof stamp, "2025/3/14 %d:%02d", 9 + static_cast<int>(a * 4 / 60), static_cast<int>(a * 4 % 60));
    std::vector<sheet::Value> row = {num(m.truth.dilution), m.truth.id, file, stamp, m.comment};
    for (std::size_t k = 0; k < chs.size(); ++k) {
      row.push_back(num(m.cps[k]));
      if (chs[k].element != kInternalStandard) row.push_back(num(m.conc[k]));
    }
    rows.push_back(row);
  }
  return rows;
}

Cells thermo(const std::vector<Channel>& chs, const std::vector<Measured>& ms) {
  Cells rows(3);
  rows[0] = {"Exp. Name"};
  rows[1] = {{}, "Element Full Summary"};
  rows[2] = {"Units"};
  for (const Channel& ch : chs) {
    rows[0].push_back(massFirst(ch));
    rows[2].push_back("ppb");
  }
  for (const Measured& m : ms) {
    rows.push_back({{}, m.truth.sample});
    std::vector<sheet::Value> row = {"Conc. mean"};
    for (std::size_t k = 0; k < chs.size(); ++k) row.push_back(num(m.conc[k]));
    rows.push_back(row);
  }
  rows.push_back({"Report end"});
  return rows;
}

Cells varian(const std::vector<Channel>& chs, const std::vector<Measured>& ms, const std::string& prefix) {
  Cells rows = {{"Varian ICP-MS Report", "Worksheet: " + prefix}, {"Sample", "Isotope", "Units", "Conc."}};
  for (const Measured& m : ms)
    for (std::size_t k = 0; k < chs.size(); ++k)
      rows.push_back({m.truth.sample, chs[k].element + " " + std::to_string(chs[k].mass), "ppb", num(m.conc[k])});
  return rows;
}

Cells optimass(const std::vector<Channel>& chs, const std::vector<Measured>& ms) {
  Cells rows = {{"Optimass 9500 Results"}, {"No.", "Sample", "Type"}};
  for (const Channel& ch : chs) rows[1].push_back(massFirst(ch));
  for (std::size_t a = 0; a < ms.size(); ++a) {
    const Measured& m = ms[a];
    const std::string type = m.truth.role == "Blank" ? "Blank" : m.truth.role == "CalibrationStandard" ? "Std" : "Sample";
    std::vector<sheet::Value> row = {num(static_cast<double>(a + 1)), m.truth.sample, type};
    for (std::size_t k = 0; k < chs.size(); ++k) row.push_back(num(m.conc[k]));
    rows.push_back(row);
  }
  return rows;
}

Cells elan(const std::vector<Channel>& chs, const std::vector<Measured>& ms) {
  Cells rows = {{{}, {}, {}, {}}, {""}, {{}, {}, {}, {}}};
  for (const Channel& ch : chs) {
    rows[0].push_back(ch.element + std::to_string(ch.mass));
    rows[2].push_back("ppb");
  }
  for (std::size_t a = 0; a < ms.size(); ++a) {
    const Measured& m = ms[a];
    std::vector<sheet::Value> row = {num(static_cast<double>(a + 1)), m.truth.id, m.truth.sample, num(m.truth.dilution)};
    for (std::size_t k = 0; k < chs.size(); ++k) row.push_back(num(m.conc[k]));
    rows.push_back(row);
  }
  return rows;
}

// The laboratory's oxide table as the program ships it, read line by line.
std::vector<std::vector<std::string>> readTable(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(splitCsvLine(line));
  return lines;
}

std::string csvField(const std::string& f) {
  if (f.find_first_of(",\"") == std::string::npos) return f;
  std::string q = "\"";
  for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

fs::path shippedOxideTable() {
#ifdef PELTRIX_SOURCE_DIR
  return fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "OxideInterferenceCorrection.csv";
#else
  return fs::path("CommonParameters") / "OxideInterferenceCorrection.csv";
#endif
}

}  // namespace

bool parseSolutionMake(const std::string& t, SolutionMake& m) {
  static const std::map<std::string, SolutionMake> names = {
      {"agilent", SolutionMake::Agilent}, {"agilent-cn", SolutionMake::AgilentChinese},
      {"thermo", SolutionMake::ThermoXSeriesII}, {"varian", SolutionMake::Varian},
      {"optimass", SolutionMake::Optimass}, {"elan", SolutionMake::Elan}};
  auto it = names.find(t);
  if (it == names.end()) return false;
  m = it->second;
  return true;
}

std::string solutionMakeName(SolutionMake m) {
  switch (m) {
    case SolutionMake::Agilent: return "agilent";
    case SolutionMake::AgilentChinese: return "agilent-cn";
    case SolutionMake::ThermoXSeriesII: return "thermo";
    case SolutionMake::Varian: return "varian";
    case SolutionMake::Optimass: return "optimass";
    case SolutionMake::Elan: return "elan";
  }
  return "";
}

SolutionBatch generateSolutionBatch(const SolutionOptions& opts) {
  if (opts.prefix.size() != 5 || opts.prefix.find_first_of("/\\:*?\"<>|[] ._") != std::string::npos)
    throw std::runtime_error("the solution prefix must be a plain name of 5 characters");
  if (opts.unknowns < 1 || opts.unknowns > 200) throw std::runtime_error("the number of unknowns must lie between 1 and 200");
  if (opts.massHunter) {
    if (opts.make != SolutionMake::Agilent) throw std::runtime_error("the MassHunter layout is an Agilent export");
    if (opts.oxide) throw std::runtime_error("the MassHunter layout has no mixed standards");
    return generateMassHunterBatch(opts);
  }
  if (!opts.prefixInNames && opts.make != SolutionMake::Agilent)
    throw std::runtime_error("data-file names without the prefix are a form of the Agilent export");
  const ExportLayout layout = layoutOf(opts.make);
  if (opts.oxide && !layout.counts)
    throw std::runtime_error("the oxide interferences need count rates: only the Agilent exports carry them");
  if (opts.countRate && !layout.counts)
    throw std::runtime_error("a damaged count rate needs count rates: only the Agilent exports carry them");
  const fs::path dataDir = opts.dataDir.empty() ? defaultDataDir() : opts.dataDir;

  SolutionBatch batch;
  batch.instrumentMake = layout.make;
  std::map<std::pair<std::string, int>, double> abundance;
  std::map<std::string, std::vector<std::pair<int, double>>> isotopesOf;
  for (const auto& r : readCsv(dataDir / "isotopes.csv"))
    if (r.size() >= 4) {
      abundance[{r[0], std::stoi(r[2])}] = std::stod(r[3]);
      isotopesOf[r[0]].push_back({std::stoi(r[2]), std::stod(r[3])});
    }
  for (const auto& [el, m] : kSolutionMethod) {
    auto it = abundance.find({el, m});
    if (it == abundance.end()) throw std::runtime_error(std::string("no abundance for ") + el + std::to_string(m));
    batch.channels.push_back({el, m, it->second});
  }
  const std::size_t nc = batch.channels.size();

  std::map<std::string, std::map<std::string, double>> glass;
  for (const auto& r : readCsv(dataDir / "reference-glasses.csv"))
    if (r.size() >= 3 && !r[2].empty()) glass[r[0]][r[1]] = std::stod(r[2]);
  auto rock = [&](const std::string& name) {
    SolutionMaterial mat{name, "CalibrationStandard", {}};
    for (const Channel& ch : batch.channels) {
      if (ch.element == kInternalStandard) {
        mat.content.push_back(0);  // the spike outweighs the rock's own indium: not simulated
        continue;
      }
      auto it = glass[name].find(ch.element);
      if (it == glass[name].end()) throw std::runtime_error("no reference value of " + ch.element + " for " + name);
      mat.content.push_back(it->second);
    }
    return mat;
  };
  const std::vector<SolutionMaterial> standards = {rock("BCR-2G"), rock("BHVO-2G"), rock("GSD-1G")};

  // Unknown rock solutions: basalts between BCR-2G and BHVO-2G with their
  // trace elements scattered as natural samples scatter.
  Random matRng(mix(opts.seed, 0x501u));
  static const char* kNames[] = {"HK12", "HK17", "TB03", "TB08", "YN05", "GZ21", "QL33", "DB40"};
  std::vector<SolutionMaterial> unknowns;
  for (int u = 0; u < opts.unknowns; ++u) {
    std::string name = kNames[u % 8];
    if (u >= 8) name += "-" + std::to_string(u / 8 + 1);
    const double w = matRng.uniform(0.15, 0.85);
    SolutionMaterial mat{name, "Unknown", {}};
    // One scatter per element: every isotope of an element (147Sm and 152Sm,
    // 151Eu and 153Eu, ...) measures the one content the rock has.
    std::map<std::string, double> scatter;
    for (std::size_t k = 0; k < nc; ++k) {
      const double base = w * standards[0].content[k] + (1 - w) * standards[1].content[k];
      const auto [it, first] = scatter.try_emplace(batch.channels[k].element, 1.0);
      if (first) it->second = std::exp(0.3 * matRng.normal());
      mat.content.push_back(base * it->second);
    }
    unknowns.push_back(std::move(mat));
  }

  // The prepared solutions, in µg/L: the blank, the QC solution, and with the
  // oxide option the laboratory's mixed standards of its interference table.
  std::vector<std::vector<std::string>> table;
  std::vector<SolutionMaterial> mixed;
  if (opts.oxide) {
    table = readTable(shippedOxideTable());
    if (table.size() < 32) throw std::runtime_error("the oxide table has no mixed standards");
    const auto& symbols = table[30];
    const int S = std::stoi(table[30].at(2));
    for (int j = 1; j <= S; ++j) {
      const auto& line = table.at(30 + j);
      SolutionMaterial mat{line.at(2), "MixedStandard", std::vector<double>(nc, 0)};
      for (std::size_t k = 0; k < nc; ++k)
        for (std::size_t f = 4; f < symbols.size() && f < line.size(); ++f)
          if (symbols[f] == batch.channels[k].element && !line[f].empty()) mat.content[k] = std::stod(line[f]);
      mixed.push_back(std::move(mat));
    }
  }
  const SolutionMaterial blank{"BLK", "Blank", std::vector<double>(nc, 0)};
  SolutionMaterial qc{"MIXQC", "QC", std::vector<double>(nc, 10.0)};
  for (std::size_t k = 0; k < nc; ++k)
    if (batch.channels[k].element == kInternalStandard) qc.content[k] = 0;

  // Measuring order: the blank, the mixed standards, the QC, the rock
  // standards, then the unknowns three by three between QCs; two unknowns and
  // BHVO-2G are measured again, and a QC closes the batch.
  std::vector<const SolutionMaterial*> order = {&blank};
  for (const SolutionMaterial& m : mixed) order.push_back(&m);
  order.push_back(&qc);
  for (const SolutionMaterial& m : standards) order.push_back(&m);
  std::vector<const SolutionMaterial*> samples;
  for (const SolutionMaterial& m : unknowns) samples.push_back(&m);
  samples.push_back(&unknowns[0]);
  if (unknowns.size() > 1) samples.push_back(&unknowns[1]);
  samples.push_back(&standards[1]);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    order.push_back(samples[i]);
    if (i % 3 == 2 || i + 1 == samples.size()) order.push_back(&qc);
  }
  if (order.size() > 500) throw std::runtime_error("more than 500 analyses");

  // Measure.
  const std::size_t N = order.size();
  std::size_t inIndex = 0;
  for (std::size_t k = 0; k < nc; ++k)
    if (batch.channels[k].element == kInternalStandard) inIndex = k;
  std::vector<double> sensitivity(nc);
  for (std::size_t k = 0; k < nc; ++k) {
    const Channel& ch = batch.channels[k];
    sensitivity[k] = kSolutionSensitivity * ch.abundance * solutionMassResponse(ch.mass) * solutionIonisation(ch.element);
  }
  auto isotopeSensitivity = [&](const std::string& el, int m, double ab) {
    return kSolutionSensitivity * ab * solutionMassResponse(m) * solutionIonisation(el);
  };
  int qcCount = 0;
  std::vector<Measured> measured;
  for (std::size_t a = 0; a < N; ++a) {
    const SolutionMaterial& mat = *order[a];
    // Each make's batch is a session of its own: its own noise.
    Random rng(mix(opts.seed, 0x5000 + a + 0x10000 * static_cast<std::uint64_t>(opts.make)));
    Measured m;
    SolutionAnalysis& t = m.truth;
    t.sample = mat.sample;
    t.role = mat.role;
    t.content = mat.content;
    const bool rockSolution = mat.role == "CalibrationStandard" || mat.role == "Unknown";
    // 50 mg of rock in about 50 to 100 g of solution.
    t.dilution = rockSolution ? std::round(rng.uniform(980.0, 2020.0) * 100) / 100 : 1.0;
    char id[32];
    if (opts.make == SolutionMake::Agilent && !opts.prefixInNames)
      std::snprintf(id, sizeof id, "%03dSMPL", static_cast<int>(a) + 1);
    else
      std::snprintf(id, sizeof id, "%s%03d", opts.prefix.c_str(), static_cast<int>(a) + 1);
    // The identifier as each export names the analysis.
    if (mat.role == "QC") {
      ++qcCount;
      const std::string q = "QC" + std::to_string(qcCount);
      t.id = opts.make == SolutionMake::Agilent ? q + ".D" : q;
      m.comment = "MIXQC";
      if (opts.make != SolutionMake::Agilent && opts.make != SolutionMake::AgilentChinese &&
          opts.make != SolutionMake::Elan)
        t.sample = q;  // one name column: the QC name
    } else if (mat.role == "MixedStandard") {
      t.id = mat.sample;  // the standard's name in both columns
      m.comment = mat.sample;
    } else if (mat.role == "Blank") {
      t.id = opts.make == SolutionMake::AgilentChinese ? "BLK" : std::string(opts.make == SolutionMake::Agilent ? std::string(id) + ".d" : id);
      m.comment = "空白";
      if (opts.make == SolutionMake::ThermoXSeriesII) t.sample = "Std Blank";
    } else {
      t.id = opts.make == SolutionMake::Agilent ? std::string(id) + ".d" : id;
      m.comment = mat.sample;
    }
    // Columns B and C of the unified table name the spike: the identifier and
    // the sample name of the exports that bring both, the one name otherwise.
    const bool twoNames = opts.make == SolutionMake::AgilentChinese || opts.make == SolutionMake::Elan ||
                          opts.make == SolutionMake::Agilent;
    const std::string columnB = twoNames ? (mat.role == "QC" ? std::string("ElementQC") : t.id) : t.sample;
    const std::string columnC = !twoNames ? "" : opts.make == SolutionMake::AgilentChinese ? m.comment : t.sample;
    t.internalStandard = spikeFor(columnB, columnC);
    t.content[inIndex] = 0;
    t.interference.assign(nc, 0);

    // Sensitivity drift over the session, a mass-dependent part that the
    // internal standard does not follow, and the rock matrix's suppression.
    const double u = N > 1 ? static_cast<double>(a) / static_cast<double>(N - 1) : 0.0;
    const double drift = 1.0 - 0.12 * u + 0.03 * std::sin(2.0 * M_PI * u);
    const double matrix = rockSolution ? 0.95 + 0.02 * rng.normal() : 1.0;
    auto residual = [&](int mass) { return 1.0 + 0.04 * u * (mass - 115.0) / 115.0; };
    auto solutionConc = [&](std::size_t k) { return rockSolution ? mat.content[k] * 1000.0 / t.dilution : mat.content[k]; };
    auto concOf = [&](const std::string& el) {
      for (std::size_t k = 0; k < nc; ++k)
        if (batch.channels[k].element == el) return solutionConc(k);
      return 0.0;
    };

    m.cps.assign(nc, 0);
    m.cpsRsd.assign(nc, 0);
    m.conc.assign(nc, 0);
    std::vector<double> expected(nc);
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      const double c = k == inIndex ? t.internalStandard : solutionConc(k);
      double analyte = c * sensitivity[k] * drift * residual(ch.mass) * matrix;
      double molecular = 0;
      if (opts.oxide) {
        for (const auto& [el, rel] : kRelativeOxide)
          for (const auto& [mass, ab] : isotopesOf[el]) {
            const double parent = concOf(el) * isotopeSensitivity(el, mass, ab) * drift * residual(mass) * matrix;
            if (mass + 16 == ch.mass) molecular += parent * rel * kCeOxide;
            if (el == "Ba" && mass + 17 == ch.mass) molecular += parent * kHydroxide;
          }
      }
      if (analyte > 0) t.interference[k] = molecular / analyte;
      expected[k] = analyte + molecular;
      const double flicker = 1.0 + 0.0005 * rng.normal();
      const double rate = (analyte + molecular) * flicker + kSolutionBackground;
      const double counts = static_cast<double>(rng.poisson(rate * kSolutionIntegration));
      m.cps[k] = counts / kSolutionIntegration;
      m.cpsRsd[k] = 100.0 * std::sqrt(std::max(rate, 1.0) * kSolutionIntegration) / std::max(rate * kSolutionIntegration, 1.0) * std::sqrt(3.0);
    }
    // The instrument software's concentrations: internal-standard corrected,
    // blank subtracted, calibrated at the start of the session, dilution applied.
    const double isRatio = m.cps[inIndex] / (t.internalStandard * sensitivity[inIndex] * drift * matrix);
    for (std::size_t k = 0; k < nc; ++k) {
      if (k == inIndex) {
        m.conc[k] = t.internalStandard * isRatio;
        continue;
      }
      // µg/L of the solution times the dilution: ng/g of the rock.
      const double net = m.cps[k] - kSolutionBackground;
      m.conc[k] = t.dilution * net / (sensitivity[k] * drift * matrix * isRatio);
    }
    for (std::size_t k = 0; k < nc; ++k) {
      const Channel& ch = batch.channels[k];
      if ((opts.damagedAnalysis == 0 || opts.damagedAnalysis == static_cast<int>(a) + 1) &&
          opts.damagedChannel == ch.element + std::to_string(ch.mass)) {
        double& v = opts.countRate ? m.cps[k] : m.conc[k];
        v = opts.replaceBy ? *opts.replaceBy : v * opts.scaleBy;
      }
    }
    measured.push_back(std::move(m));
  }

  fs::create_directories(opts.outDir);
  const std::string makeName = solutionMakeName(opts.make);
  batch.exportPath = opts.outDir / (opts.prefix + "_" + makeName + layout.extension);
  Cells cells;
  switch (opts.make) {
    case SolutionMake::Agilent: cells = agilentEnglish(batch.channels, measured); break;
    case SolutionMake::AgilentChinese: cells = agilentChinese(batch.channels, measured); break;
    case SolutionMake::ThermoXSeriesII: cells = thermo(batch.channels, measured); break;
    case SolutionMake::Varian: cells = varian(batch.channels, measured, opts.prefix); break;
    case SolutionMake::Optimass: cells = optimass(batch.channels, measured); break;
    case SolutionMake::Elan: cells = elan(batch.channels, measured); break;
  }
  writeTable(cells, batch.exportPath);
  for (Measured& m : measured) batch.analyses.push_back(m.truth);

  // truth.csv: every analysis and channel.
  {
    std::ofstream f(opts.outDir / "truth.csv", std::ios::binary);
    if (!f) throw std::runtime_error("cannot write truth.csv");
    f << "analysis,id,sample,role,channel,element,mass_number,content,unit,dilution,interference\n";
    for (std::size_t a = 0; a < batch.analyses.size(); ++a) {
      const SolutionAnalysis& t = batch.analyses[a];
      const bool rockSolution = t.role == "CalibrationStandard" || t.role == "Unknown";
      for (std::size_t k = 0; k < nc; ++k) {
        const Channel& ch = batch.channels[k];
        const bool spike = ch.element == kInternalStandard;
        f << a + 1 << ',' << t.id << ',' << t.sample << ',' << t.role << ',' << ch.element << ch.mass << ','
          << ch.element << ',' << ch.mass << ',' << fmtGeneral(spike ? t.internalStandard : t.content[k]) << ','
          << (spike ? "ug/L internal standard" : rockSolution ? "ug/g" : "ug/L") << ',' << fmtGeneral(t.dilution)
          << ',' << fmtGeneral(t.interference[k]) << '\n';
      }
    }
  }

  // The interference table of the simulated instrument: the shipped table
  // with the production of Ba, Ce and Nd oxides, the CeO/Ce and the BaOH/Ba
  // of this session filled in (other oxides are not simulated: 0).
  if (opts.oxide) {
    batch.ceOxideProduction = kCeOxide;
    batch.hydroxideProduction = kHydroxide;
    auto set = [&](std::size_t line, std::size_t field, const std::string& v) {
      auto& l = table.at(line - 1);
      if (l.size() < field) l.resize(field);
      l[field - 1] = v;
    };
    set(10, 2, fmtGeneral(kCeOxide));
    set(12, 2, fmtGeneral(kHydroxide));
    const auto& elements = table.at(13);
    for (std::size_t f = 5; f <= elements.size() && f <= 66; ++f) {
      const std::string& el = elements[f - 1];
      if (el.empty()) continue;
      auto it = kRelativeOxide.find(el);
      set(8, f, "0");
      set(9, f, "0");
      set(10, f, fmtGeneral(it == kRelativeOxide.end() ? 0.0 : it->second));
    }
    table.at(0).at(0) = "Oxide and hydroxide interference correction of the simulated instrument (peltrix-samplegen)";
    batch.oxideTablePath = opts.outDir / "OxideInterferenceCorrection.csv";
    std::ofstream f(batch.oxideTablePath, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + batch.oxideTablePath.string());
    for (const auto& line : table) {
      for (std::size_t i = 0; i < line.size(); ++i) f << (i ? "," : "") << csvField(line[i]);
      f << "\r\n";
    }
  }
  return batch;
}

}  // namespace peltrix::samplegen
