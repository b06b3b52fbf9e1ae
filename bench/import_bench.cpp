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
// SplitAndParse/0/500 (agilent), SplitAndParse/1/500 (qtegra): the text of every raw file of a
// 500-analysis batch (the demo's MassHunter layout; the realistic batch's
// Qtegra layout with pre-ablation shots and spikes), held in memory, split into
// its fields and each field read into the column its sheet takes (numbers as
// numbers), on one thread: the import's split and number parsing alone, in
// bytes of text a second.
// Counters: per_analysis (seconds per analysis), analyses; SplitAndParse: MB/s
// (bytes_per_second), fields_per_s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/generated_batch.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "import/raw_lines.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "tools/samplegen/batch_generator.h"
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

// The texts of the raw files of a 500-analysis batch of the layout, generated once.
const std::vector<std::string>& rawTexts(bool realistic, int analyses) {
  static std::map<std::pair<bool, int>, std::vector<std::string>> texts;
  if (auto it = texts.find({realistic, analyses}); it != texts.end()) return it->second;
  peltrix::samplegen::Options o;
  o.analyses = analyses;
  o.seed = 7;
  if (realistic) {
    o.layout = peltrix::samplegen::Layout::Qtegra;
    o.preAblationShot = true;
    o.spikes = true;
  }
  o.outDir = std::filesystem::temp_directory_path() /
             ("peltrix_split_bench_" + std::to_string(::getpid()) + (realistic ? "_qtegra" : "_agilent"));
  peltrix::samplegen::generateBatch(o);
  std::vector<std::string>& out = texts[{realistic, analyses}];
  for (const auto& e : std::filesystem::recursive_directory_iterator(o.outDir))
    if (e.is_regular_file() && e.path().extension() == ".csv")
      out.push_back(peltrix::sheet::readFileBytes(e.path().string(), 1 << 30));
  std::error_code ec;
  std::filesystem::remove_all(o.outDir, ec);
  return out;
}

void SplitAndParse(benchmark::State& state) {
  const std::vector<std::string>& texts = rawTexts(state.range(0) == 1, static_cast<int>(state.range(1)));
  std::size_t bytes = 0, fields = 0;
  for (const std::string& t : texts) bytes += t.size();
  for (auto _ : state) {
    fields = 0;
    for (const std::string& t : texts) {
      peltrix::sheet::ColumnBlock block;
      const peltrix::RawLines lines = peltrix::splitIntoLines(t, block, 24);
      for (int k = 0; k < lines.count(); ++k) fields += lines.size(k);
      benchmark::DoNotOptimize(block.cols.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["text_bytes"] = static_cast<double>(bytes);  // of one iteration
  state.SetLabel(state.range(0) == 1 ? "qtegra" : "agilent");
  state.counters["fields_per_s"] =
      benchmark::Counter(static_cast<double>(fields) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Arguments: the layout (0 MassHunter, 1 the realistic Qtegra), the analyses
// (30: small enough for an instruction count under valgrind --tool=callgrind).
BENCHMARK(SplitAndParse)->Args({0, 500})->Args({1, 500})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SplitAndParse)->Args({1, 30})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  peltrix::ui::useHugePages();  // as the programs run
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::removeGeneratedBatches();
  return 0;
}
