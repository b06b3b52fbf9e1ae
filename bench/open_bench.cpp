// Reopening a run's result (.xlsx): the workbook of the whole element-content
// run (element_run.h) of 30 and 500 analyses, saved once through saveWorkbook,
// then opened through openWorkbook in a fresh application per iteration; or a
// result saved by the program itself (scripts/batch.sh), given with --file.
//
//   open_bench [--file PATH] [benchmark flags]    e.g. --benchmark_repetitions=3
//
// Counters: open_s (wall seconds of the open), open_cpu_s (CPU seconds of all
// the process's threads during it), cpus (their ratio), file_mb, sheets,
// open_peak_rss_mb (the process's peak during the open, the peak reset just
// before it), open_extra_mb (that peak less the memory before).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/element_run.h"
#include "common/services.h"
#include "frame/workbook_frame.h"
#include "sheet/io/files.h"
#include "ui/huge_pages.h"

namespace {

namespace bench = peltrix::bench;
namespace fs = std::filesystem;
using bench::processCpuSeconds;
using bench::resetPeakRss;
using bench::statusMb;
namespace sheet = peltrix::sheet;

std::string givenFile;


void openTimed(benchmark::State& state, const std::string& path) {
  double seconds = 0, cpu = 0, before = 0, peak = 0;
  int sheets = 0;
  bool peakReset = true;
  for (auto _ : state) {
    sheet::Application app;
    before = statusMb("VmRSS:");
    peakReset = resetPeakRss() && peakReset;
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    sheet::Workbook& wb = sheet::openWorkbook(app, path);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = processCpuSeconds() - cpu0;
    peak = statusMb("VmHWM:");
    sheets = wb.sheetCount();
  }
  state.counters["open_s"] = seconds;
  state.counters["open_cpu_s"] = cpu;
  state.counters["cpus"] = seconds > 0 ? cpu / seconds : 0;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / 1e6;
  state.counters["sheets"] = sheets;
  state.counters["open_peak_rss_mb"] = peakReset ? peak : -1;
  state.counters["open_extra_mb"] = peakReset ? peak - before : -1;
}

void OpenResult(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const bench::GeneratedBatch& g = bench::generatedWithParameters("open", analyses);
  const bench::ElementRun r = bench::runElementContents(g);
  if (r.analyses != analyses || !r.probe.isNumber()) {
    state.SkipWithError("the run did not complete");
    peltrix::frame::QuitSpreadsheet();
    return;
  }
  const std::string path = (g.folder / "result.xlsx").string();
  sheet::saveWorkbook(*peltrix::run().ExcelBook, path);
  peltrix::frame::QuitSpreadsheet();
  openTimed(state, path);
}
BENCHMARK(OpenResult)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond);

void OpenFile(benchmark::State& state) {
  if (givenFile.empty()) {
    state.SkipWithError("no --file given");
    return;
  }
  openTimed(state, givenFile);
}

}  // namespace

int main(int argc, char** argv) {
  peltrix::ui::useHugePages();  // the reopen as the programs run it
  // --file PATH (or --file=PATH): the file OpenFile opens; without it only OpenResult runs.
  givenFile = bench::takeFileFlag(argc, argv);
  if (!givenFile.empty()) benchmark::RegisterBenchmark("OpenFile", OpenFile)->Unit(benchmark::kMillisecond);
  return bench::runBenchmarks(argc, argv);
}
