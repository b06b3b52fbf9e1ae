// One measured run of the engine on one workload size, in a fresh process, timed the
// way the peer engines are (../shared/bench): build, calculate all, recalculate after
// the interval change; peak RSS of the process.
//
//   engine_run NxSxn [--expected DIR/expected.json] [--values-out FILE.json] [--automatic] [--threads N]
//
// The workbook is built in manual calculation mode (as the program writes its
// workbooks); --automatic builds it in automatic mode without reading anything, so
// the formulas stay dirty until the calculation.
// Prints one JSON line:
//   {"anchor":"peltrix","N":..,"S":..,"n":..,"build":{"wall_s":..,"cpu_s":..},
//    "calc_all":{..},"recompute":{..},"peak_rss_mb":..,"check":"ok"}
// The values are checked against the expected values computed from the readings and,
// with --expected, against the generator's expected.json; any mismatch is printed
// and the exit status is 1. --values-out writes the Calculation values before and
// after the change and the statistics cells in the format compare.py reads.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/workload.h"
#include "ui/help_option.h"
#include "ui/huge_pages.h"

namespace {

using peltrix::bench::Expectation;
using peltrix::bench::WorkloadSize;

struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = cpuNow();
  static double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
  }
  std::string json() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "{\"wall_s\":%.3f,\"cpu_s\":%.3f}",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                  cpuNow() - cpu);
    return buf;
  }
};

void writeMatrix(std::ofstream& out, const std::vector<std::vector<double>>& m) {
  out << "[";
  for (std::size_t i = 0; i < m.size(); ++i) {
    out << (i ? ",[" : "[");
    for (std::size_t j = 0; j < m[i].size(); ++j) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", m[i][j]);
      out << (j ? "," : "") << (m[i][j] == m[i][j] ? buf : "NaN");
    }
    out << "]";
  }
  out << "]";
}

void writeStats(std::ofstream& out, const std::string& name, const Expectation::Stats& s,
                const std::string& lastCell) {
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "\"%s\":{\"E1\":%.17g,\"E2\":%.17g,\"E4\":%.17g,\"E5\":%.17g,\"%s\":%.17g}",
                name.c_str(), s.e1, s.e2, s.e4, s.e5, lastCell.c_str(), s.lastCh4);
  out << buf;
}

const char* kUsage =
    "usage: engine_run NxSxn [--expected expected.json] [--values-out FILE] [--automatic] [--threads N]\n"
    "  the engine on the workload of N analyses, S readings and n channels (bench/README.md)\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (peltrix::ui::printedHelp(argc, argv, kUsage)) return 0;
  if (argc < 2) return usage();
  peltrix::ui::useHugePages();  // the engine as the programs run it
  WorkloadSize size;
  std::string expectedPath, valuesOut;
  bool automatic = false;
  int threads = 0;  // writing the analysis sheets: 0 one per core (at most 8), 1 one after another
  try {
    size = WorkloadSize::parse(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "engine_run: %s\n", e.what());
    return usage();
  }
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--expected" && i + 1 < argc)
      expectedPath = argv[++i];
    else if (a == "--values-out" && i + 1 < argc)
      valuesOut = argv[++i];
    else if (a == "--automatic")
      automatic = true;
    else if (a == "--threads" && i + 1 < argc)
      threads = std::atoi(argv[++i]);
    else
      return usage();
  }

  using namespace peltrix;
  // The readings are drawn before the clock starts: the build times the engine only.
  const bench::WorkloadData data = bench::generateWorkload(size);
  const Expectation& oracle = data.expect;
  auto app = std::make_unique<sheet::Application>();
  if (!automatic) app->setCalculation(sheet::CalcMode::Manual);
  sheet::Workbook& wb = app->addWorkbook("Workload");

  Stopwatch sw;
  bench::buildWorkload(wb, data, threads);
  const std::string build = sw.json();
  // The change below is timed like the peers': calculation off, write, calculate.
  app->setCalculation(sheet::CalcMode::Manual);

  sw = Stopwatch();
  app->calculateFull();
  const std::string calcAll = sw.json();
  const auto before = bench::readCalculation(wb, size);
  const auto firstStats = bench::readStats(wb, size, 1);
  const auto lastStats = bench::readStats(wb, size, size.analyses);
  std::string problems = bench::checkValues(wb, size, oracle, false);

  sw = Stopwatch();
  bench::applyIntervalChange(wb, size, true);
  app->calculate();
  const std::string recompute = sw.json();
  const auto after = bench::readCalculation(wb, size);
  if (problems.empty()) problems = bench::checkValues(wb, size, oracle, true);

  double worstVsFile = -1;
  if (!expectedPath.empty()) {
    try {
      Expectation file = bench::loadExpectedJson(expectedPath, size);
      worstVsFile = std::max(bench::maxRelDiff(before, file.calculationBefore),
                             bench::maxRelDiff(after, file.calculationAfter));
      if (worstVsFile > 1e-9 && problems.empty())
        problems = "Calculation values differ from " + expectedPath + " (max rel diff " +
                   std::to_string(worstVsFile) + ")";
    } catch (const std::exception& e) {
      problems = e.what();
    }
  }

  if (!valuesOut.empty()) {
    std::ofstream out(valuesOut);
    const std::string lastCell = sheet::columnLetters(4 + size.channels) + "4";
    out << "{\"anchor\":\"peltrix\",\"calculation_before\":";
    writeMatrix(out, before);
    out << ",\"calculation_after\":";
    writeMatrix(out, after);
    out << ",\"stats_before\":{";
    writeStats(out, bench::analysisSheetName(1, size.analyses), firstStats, lastCell);
    if (size.analyses > 1) {
      out << ",";
      writeStats(out, bench::analysisSheetName(size.analyses, size.analyses), lastStats,
                 lastCell);
    }
    out << "}}\n";
  }

  char head[160];
  std::snprintf(head, sizeof head, "{\"anchor\":\"peltrix\",\"N\":%d,\"S\":%d,\"n\":%d,",
                size.analyses, size.readings, size.channels);
  std::printf("%s\"build\":%s,\"calc_all\":%s,\"recompute\":%s,\"peak_rss_mb\":%.0f,"
              "\"max_rel_diff_vs_expected_json\":%.3g,\"check\":\"%s\"}\n",
              head, build.c_str(), calcAll.c_str(), recompute.c_str(), bench::peakRssMiB(),
              worstVsFile, problems.empty() ? "ok" : "MISMATCH");
  std::fflush(stdout);
  if (!problems.empty()) {
    std::fprintf(stderr, "engine_run: VALUE MISMATCH: %s\n", problems.c_str());
    return 1;
  }
  return 0;
}
