// Saving a run's result as .xlsx: the workbook of the whole element-content
// run (element_run.h: import, analysis sheets, calibration, contents,
// "Report") of 30 and 500 analyses, saved through saveWorkbook into a
// temporary file (written atomically, as the program saves); or a result saved
// by the program itself (scripts/batch.sh), given with --file: opened once and
// saved again (SaveFile).
//
//   save_bench [--file PATH] [benchmark flags]    e.g. --benchmark_repetitions=3
//
// The run (or the open) is not timed; each iteration is one save.
// Counters: save_s (wall seconds of the save), save_cpu_s (CPU seconds of
// all the process's threads during the save), file_mb (the saved file),
// xml_mb (its parts unpacked), rss_before_mb (resident memory when the save
// starts), save_peak_rss_mb (the process's peak during the save; the peak is
// reset just before it), save_extra_mb (that peak less the memory before).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/element_run.h"
#include "common/services.h"
#include "sheet/io/files.h"
#include "sheet/io/zip.h"
#include "frame/workbook_frame.h"
#include "ui/huge_pages.h"

namespace {

namespace bench = peltrix::bench;
namespace fs = std::filesystem;
using bench::processCpuSeconds;
using bench::resetPeakRss;
using bench::statusMb;


double unpackedMb(const std::string& path) {
  peltrix::sheet::io::ZipReader zip(path, peltrix::sheet::readFileBytes(path, 1ull << 32));
  double bytes = 0;
  for (const auto& name : zip.names()) bytes += static_cast<double>(zip.read(name).size());
  return bytes / 1e6;
}

std::string givenFile;

void saveTimed(benchmark::State& state, peltrix::sheet::Workbook& book, const std::string& path) {
  double seconds = 0, cpu = 0, before = 0, peak = 0;
  bool peakReset = true;
  for (auto _ : state) {
    before = statusMb("VmRSS:");
    peakReset = resetPeakRss() && peakReset;
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    peltrix::sheet::saveWorkbook(book, path);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = processCpuSeconds() - cpu0;
    peak = statusMb("VmHWM:");
  }
  state.counters["save_s"] = seconds;
  state.counters["save_cpu_s"] = cpu;
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / 1e6;
  state.counters["xml_mb"] = unpackedMb(path);
  state.counters["rss_before_mb"] = before;
  state.counters["save_peak_rss_mb"] = peakReset ? peak : -1;
  state.counters["save_extra_mb"] = peakReset ? peak - before : -1;
}

void SaveResult(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const bench::GeneratedBatch& g = bench::generatedWithParameters("save", analyses);
  const bench::ElementRun r = bench::runElementContents(g);
  if (r.analyses != analyses || !r.probe.isNumber()) {
    const auto& shown = peltrix::services().shownMessages;
    state.SkipWithError(("the run did not complete: " + std::to_string(r.analyses) + " analyses; " +
                         (shown.empty() ? std::string() : shown.front().prompt)).c_str());
    peltrix::frame::QuitSpreadsheet();
    return;
  }
  saveTimed(state, *peltrix::run().ExcelBook, (g.folder / "result.xlsx").string());
  state.counters["analyses"] = analyses;
  peltrix::frame::QuitSpreadsheet();
}
BENCHMARK(SaveResult)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

// The given file, opened and calculated once (not timed), saved into a temporary folder.
void SaveFile(benchmark::State& state) {
  if (givenFile.empty()) {
    state.SkipWithError("no --file given");
    return;
  }
  peltrix::sheet::Application app;
  peltrix::sheet::Workbook& book = peltrix::sheet::openWorkbook(app, givenFile);
  app.calculate();  // (what the open left to calculate is not the save's work)
  const fs::path folder = fs::temp_directory_path() / ("save_bench." + std::to_string(::getpid()));
  fs::create_directories(folder);
  saveTimed(state, book, (folder / "result.xlsx").string());
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  peltrix::ui::useHugePages();
  // --file PATH (or --file=PATH): the file SaveFile saves again; without it only SaveResult runs.
  givenFile = bench::takeFileFlag(argc, argv);
  if (!givenFile.empty()) benchmark::RegisterBenchmark("SaveFile", SaveFile)->Unit(benchmark::kMillisecond)->Iterations(1);
  return bench::runBenchmarks(argc, argv);
}
