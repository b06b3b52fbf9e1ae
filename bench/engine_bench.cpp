// Engine benchmarks on the analysis-sheet workload (see workload.h).
//
//   engine_bench [--sizes=100x300x30,100x600x30] [--large] [benchmark flags]
//
// Cases per size NxSxn (analyses x readings x channels):
//   BuildAndCalculate  build the workbook through the API, then calculate every formula
//   CalculateFull      calculate every formula of a built workbook (F9 with force)
//   Recalculate        set C14 on every analysis sheet, then calculate what is dirty
// Default sizes: 100x300x30, 100x600x30, 100x1200x30 (linear growth in readings);
// --large adds 500x600x40. Every case checks the calculated values against the
// workload's expected values and the program exits non-zero on a mismatch.
// Counters: build_s / calc_s (BuildAndCalculate), ns_per_cell (time over the
// formula + number cells), RSS_MiB (resident size with the workbook built),
// peak_RSS_MiB (process peak so far: sizes run smallest first).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "ui/huge_pages.h"

namespace {

using peltrix::bench::Expectation;
using peltrix::bench::WorkloadSize;
using peltrix::sheet::Application;
using peltrix::sheet::CalcMode;
using peltrix::sheet::Workbook;
using Clock = std::chrono::steady_clock;

bool g_failed = false;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double valueCells(const WorkloadSize& s) {
  const double N = s.analyses, S = s.readings, n = s.channels;
  const double perSheet = 2 * S + n * S + 4 * n  // formulas
                          + S * (n + 1) + 4;      // numbers
  return N * perSheet + N * n;
}

// Reports a wrong result: the case fails and the program exits non-zero.
void fail(benchmark::State& state, const char* caseName, const WorkloadSize& size,
          const std::string& what) {
  std::fprintf(stderr, "VALUE MISMATCH in %s/%s: %s\n", caseName, size.label().c_str(),
               what.c_str());
  g_failed = true;
  state.SkipWithError(what.c_str());
}

struct Built {
  WorkloadSize size;
  std::unique_ptr<Application> app;
  Workbook* wb = nullptr;
  peltrix::bench::WorkloadData data;
  const Expectation& expect() const { return data.expect; }
  bool calculated = false;
  bool changed = false;  // C14 holds the moved interval end
};

// One built workbook kept between the cases of a size (building takes seconds).
std::unique_ptr<Built> g_built;

Built& builtWorkload(const WorkloadSize& size) {
  if (!g_built || g_built->size.label() != size.label()) {
    g_built.reset();  // free the previous size first
    auto b = std::make_unique<Built>();
    b->size = size;
    b->app = std::make_unique<Application>();
    b->app->setCalculation(CalcMode::Manual);
    b->wb = &b->app->addWorkbook("Workload");
    b->data = peltrix::bench::generateWorkload(size);
    peltrix::bench::buildWorkload(*b->wb, b->data);
    g_built = std::move(b);
  }
  return *g_built;
}

void BuildAndCalculate(benchmark::State& state, WorkloadSize size) {
  g_built.reset();
  const peltrix::bench::WorkloadData data = peltrix::bench::generateWorkload(size);
  double buildSum = 0, calcSum = 0, rss = 0;
  bool checked = false;
  for (auto _ : state) {
    auto app = std::make_unique<Application>();
    app->setCalculation(CalcMode::Manual);
    Workbook& wb = app->addWorkbook("Workload");
    auto t0 = Clock::now();
    peltrix::bench::buildWorkload(wb, data);
    auto t1 = Clock::now();
    app->calculateFull();
    auto t2 = Clock::now();
    state.SetIterationTime(seconds(t0, t2));
    buildSum += seconds(t0, t1);
    calcSum += seconds(t1, t2);
    state.PauseTiming();
    rss = peltrix::bench::currentRssMiB();
    if (!checked) {
      checked = true;
      std::string err = peltrix::bench::checkValues(wb, size, data.expect, false);
      if (!err.empty()) fail(state, "BuildAndCalculate", size, err);
    }
    app.reset();
    state.ResumeTiming();
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["build_s"] = buildSum / it;
  state.counters["calc_s"] = calcSum / it;
  state.counters["ns_per_cell"] = (buildSum + calcSum) / it * 1e9 / valueCells(size);
  state.counters["RSS_MiB"] = rss;
  state.counters["peak_RSS_MiB"] = peltrix::bench::peakRssMiB();
}

void CalculateFull(benchmark::State& state, WorkloadSize size) {
  Built& b = builtWorkload(size);
  double sum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    b.app->calculateFull();
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    sum += seconds(t0, t1);
  }
  b.calculated = true;
  std::string err = peltrix::bench::checkValues(*b.wb, size, b.expect(), b.changed);
  if (!err.empty()) fail(state, "CalculateFull", size, err);
  state.counters["ns_per_cell"] = sum / static_cast<double>(state.iterations()) * 1e9 /
                                  valueCells(size);
  state.counters["RSS_MiB"] = peltrix::bench::currentRssMiB();
  state.counters["peak_RSS_MiB"] = peltrix::bench::peakRssMiB();
}

// Each iteration moves the background interval end on every analysis sheet (to the
// changed value and back, alternately) and recalculates what the change reaches.
void Recalculate(benchmark::State& state, WorkloadSize size) {
  Built& b = builtWorkload(size);
  if (!b.calculated) {
    b.app->calculateFull();
    b.calculated = true;
  }
  double sum = 0;
  bool checked = false;
  for (auto _ : state) {
    auto t0 = Clock::now();
    b.changed = !b.changed;
    peltrix::bench::applyIntervalChange(*b.wb, size, b.changed);
    b.app->calculate();
    auto t1 = Clock::now();
    state.SetIterationTime(seconds(t0, t1));
    sum += seconds(t0, t1);
    if (!checked) {
      state.PauseTiming();
      checked = true;
      std::string err = peltrix::bench::checkValues(*b.wb, size, b.expect(), b.changed);
      if (!err.empty()) fail(state, "Recalculate", size, err);
      state.ResumeTiming();
    }
  }
  std::string err = peltrix::bench::checkValues(*b.wb, size, b.expect(), b.changed);
  if (!err.empty()) fail(state, "Recalculate", size, err);
  state.counters["ns_per_cell"] = sum / static_cast<double>(state.iterations()) * 1e9 /
                                  valueCells(size);
  state.counters["RSS_MiB"] = peltrix::bench::currentRssMiB();
  state.counters["peak_RSS_MiB"] = peltrix::bench::peakRssMiB();
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t p = 0;
  for (std::size_t q; (q = s.find(sep, p)) != std::string::npos; p = q + 1)
    out.push_back(s.substr(p, q - p));
  out.push_back(s.substr(p));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  peltrix::ui::useHugePages();  // the engine as the programs run it
  std::vector<std::string> sizes = {"100x300x30", "100x600x30", "100x1200x30"};
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--sizes=", 0) == 0)
      sizes = split(a.substr(8), ',');
    else if (a == "--large")
      sizes.push_back("500x600x40");
    else
      rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;

  for (const auto& text : sizes) {
    WorkloadSize size;
    try {
      size = WorkloadSize::parse(text);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bad size '%s': %s\n", text.c_str(), e.what());
      return 2;
    }
    const std::string tag = std::string("/").append(size.label());
    for (auto [name, fn] : {std::pair{"BuildAndCalculate", &BuildAndCalculate},
                            std::pair{"CalculateFull", &CalculateFull},
                            std::pair{"Recalculate", &Recalculate}})
      benchmark::RegisterBenchmark(std::string(name).append(tag).c_str(), fn, size)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_built.reset();
  if (g_failed) {
    std::fprintf(stderr, "engine_bench: calculated values differ from the expected ones\n");
    return 1;
  }
  return 0;
}
