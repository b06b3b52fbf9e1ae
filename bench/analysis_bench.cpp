// The analysis sheets of a generated batch: the template, the "ForFigure"
// sheet, the statistics of analysis 1, the copy loop over every other
// analysis and the "Calculation" summary, after the import (not timed).
//
//   analysis_bench [benchmark flags]
//
// Cases: AnalysisSheets/30 and AnalysisSheets/500 (analyses of ~250 readings
// x 41 channels, background subtraction on). Counters: per_analysis (seconds
// per analysis), analyses, peak_rss_mb (the process's peak resident memory).
#include <benchmark/benchmark.h>

#include "bench/generated_batch.h"
#include "common/run_state.h"
#include "common/services.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "sheet/workbook.h"

namespace {

using peltrix::run;
using peltrix::sheet::Value;
namespace bench = peltrix::bench;

void AnalysisSheets(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const auto& folder = bench::generatedBatch("analysis", analyses).folder;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = bench::laserImportRun(folder, {"Information", "Report", "Calculation", "R.V.", "ForFigure"});
    auto& rs = run();
    rs.SubtractBKG = true;
    rs.IntBandFactor = 2;
    rs.RatioNum = 0;
    rs.FFNum = 0;
    peltrix::LoadAnalysisList();
    peltrix::LoadAnalyses();
    const int n = rs.AnalysisNum;
    rs.BlockOffset = n + 4;
    state.ResumeTiming();

    bench::writeAnalysisSheets(n);
    benchmark::DoNotOptimize(rs.ExcelBook->sheet("Calculation")->value(4, 5));

    state.PauseTiming();
    if (n != analyses || !peltrix::services().shownMessages.empty()) state.SkipWithError("the run did not complete");
    app.reset();
    state.ResumeTiming();
  }
  bench::countAnalyses(state, analyses);
  state.counters["peak_rss_mb"] = bench::peakRssMb();
}
BENCHMARK(AnalysisSheets)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
