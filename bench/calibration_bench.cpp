// The whole element-content run on a generated batch, up to "Report": the
// import, the analysis sheets and summaries, the QC tags and block anchors,
// then the drift correction, the calibration against SRM 610 with 29Si as
// internal standard, the element contents and the "Report" mirror.
//
//   calibration_bench [benchmark flags]
//
// Cases: WholeRun/30 and WholeRun/500 (analyses of ~250 readings x 41
// channels). Counters: calibration_s (seconds of the drift, calibration,
// contents and report steps alone), standards_out (SRM 610 analyses marked
// "DAll" because their internal-standard signal came out as 0), analyses,
// peak_rss_mb.
// InternalStandardChoice/100 … /500: on the finished run, the cells the
// calibration window writes when the analyst ticks the internal-standard
// element (the element cells, the heading and the lookup of every analysis'
// content, after the count of typed contents), then the report read again,
// which calculates what they changed. Counters: per_analysis (seconds), so a
// flat figure over the sizes is a choice linear in the analyses.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/element_run.h"
#include "calibration/run_bridge.h"
#include "calibration/strategy_choices.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/workbook_frame.h"

namespace {

namespace bench = peltrix::bench;
using peltrix::Variant;

void WholeRun(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const bench::GeneratedBatch& g = bench::generatedWithParameters("calibration", analyses);
  double calibrationSeconds = 0;
  int outOfUse = 0;
  for (auto _ : state) {
    const bench::ElementRun r = bench::runElementContents(g);
    const int N = r.analyses;
    const Variant probe = r.probe;
    calibrationSeconds = r.calibrationSeconds;
    outOfUse = r.outOfUse;
    benchmark::DoNotOptimize(probe);
    state.PauseTiming();
    const std::string messages =
        peltrix::services().shownMessages.empty() ? "" : peltrix::services().shownMessages.front().prompt;
    peltrix::frame::QuitSpreadsheet();
    state.ResumeTiming();
    if (N != analyses || !probe.isNumber()) {
      state.SkipWithError(("the run did not complete: " + std::to_string(N) + " analyses, probe " + peltrix::variantText(probe) + "; " + messages).c_str());
      break;
    }
  }
  state.counters["analyses"] = analyses;
  state.counters["calibration_s"] = calibrationSeconds;
  state.counters["standards_out"] = outOfUse;
  state.counters["peak_rss_mb"] = bench::peakRssMb();
}
BENCHMARK(WholeRun)->Arg(30)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

void InternalStandardChoice(benchmark::State& state) {
  const int analyses = static_cast<int>(state.range(0));
  const bench::GeneratedBatch& g = bench::generatedWithParameters("calibration", analyses);
  const bench::ElementRun r = bench::runElementContents(g);
  if (r.analyses != analyses || !r.probe.isNumber()) {
    state.SkipWithError("the run did not complete");
    peltrix::frame::QuitSpreadsheet();
    return;
  }
  int si = 0;
  for (std::size_t k = 0; k < g.batch.channels.size(); ++k)
    if (g.batch.channels[k].element == "Si") si = static_cast<int>(k);
  const std::string label = g.batch.channels[si].label();
  auto& book = *peltrix::run().ExcelBook;
  auto& report = *book.sheet("Report");
  namespace frame = peltrix::frame;
  int typed = 0;
  for (auto _ : state) {
    frame::writeCell(book, frame::CellId::InternalStandard, Variant(label));
    frame::writeCell(book, frame::CellId::InternalStdIndex, Variant(si + 1));
    book.sheet("Information")->setValue(100, 8, Variant(label + "(wt%)"));
    typed = peltrix::calibration::TypedInternalStandardContents();
    peltrix::calibration::WriteInternalStandardContents(si + 1, label, "Silicate", false);
    benchmark::DoNotOptimize(report.value(5, 6));
  }
  peltrix::frame::QuitSpreadsheet();
  state.counters["typed"] = typed;
  bench::countAnalyses(state, analyses);
}
BENCHMARK(InternalStandardChoice)->Arg(100)->Arg(200)->Arg(350)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
