// The laser import on a generated batch: the analysis list and one Agilent
// file per analysis into a calculation workbook.
//
//   import_bench [benchmark flags]
//
// Cases: ImportBatch/30 and ImportBatch/500 (analyses of ~250 readings x 41
// channels, written once by the sample generator into a temporary folder): the
// list and the import, raw files read ahead on the other cores.
// ReadRawFiles/500: the reader alone, every raw file of the batch on one
// thread, into the columns the import places (what each read-ahead thread does
// per file).
// Counters: per_analysis (seconds per analysis), analyses.
#include <benchmark/benchmark.h>

#include "bench/generated_batch.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "sheet/workbook.h"
#include "ui/huge_pages.h"

namespace {

namespace bench = peltrix::bench;

void ImportBatch(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const auto& folder = bench::generatedBatch("import", analyses).folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = bench::laserImportRun(folder, {"Information", "Report", "Calculation", "R.V."});
    state.ResumeTiming();

    peltrix::LoadAnalysisList();
    peltrix::LoadAnalyses();

    state.PauseTiming();
    if (peltrix::run().ExcelBook->sheetCount() != analyses + 4) state.SkipWithError("not every analysis was imported");
    app.reset();
    state.ResumeTiming();
  }
  bench::countAnalyses(state, analyses);
}
BENCHMARK(ImportBatch)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

void ReadRawFiles(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const auto& folder = bench::generatedBatch("import", analyses).folder;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".csv" && e.path().stem().string().find("_List") == std::string::npos)
      files.push_back(e.path());
  if (files.size() < static_cast<std::size_t>(analyses)) state.SkipWithError("the batch holds fewer raw files than analyses");
  std::size_t readings = 0;
  for (auto _ : state) {
    readings = 0;
    for (const auto& f : files) readings += static_cast<std::size_t>(peltrix::readLaserRawFile(f).readings);
    benchmark::DoNotOptimize(readings);
  }
  if (readings == 0) state.SkipWithError("no readings were read");
  bench::countAnalyses(state, analyses);
}
BENCHMARK(ReadRawFiles)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  peltrix::ui::useHugePages();  // as the programs run
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::removeGeneratedBatches();
  return 0;
}
