// What the benches on a generated batch share: the batch of each size, written
// once into a temporary folder and removed again at the end, the run state of
// a laser import of it, the analysis sheets, and the counters they report.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "common/run_state.h"
#include "common/services.h"
#include "import/isotope_labels.h"
#include "import/run_bridge.h"
#include "sheet/workbook.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/huge_pages.h"

namespace peltrix::bench {

namespace fs = std::filesystem;

struct GeneratedBatch {
  fs::path folder;
  samplegen::Batch batch;
};

// The batches generated so far, by number of analyses.
inline std::map<int, GeneratedBatch>& generatedBatches() {
  static std::map<int, GeneratedBatch> batches;
  return batches;
}

// The batch of `analyses` analyses, generated on first use into a temporary
// folder named after the bench ("peltrix_<bench>_bench_<pid>_<analyses>").
inline const GeneratedBatch& generatedBatch(const std::string& bench, int analyses) {
  auto& batches = generatedBatches();
  if (auto it = batches.find(analyses); it != batches.end()) return it->second;
  samplegen::Options o;
  o.analyses = analyses;
  o.outDir = fs::temp_directory_path() /
             ("peltrix_" + bench + "_bench_" + std::to_string(::getpid()) + "_" + std::to_string(analyses));
  GeneratedBatch g{o.outDir, samplegen::generateBatch(o)};
  return batches[analyses] = std::move(g);
}

// Removes the folders of the generated batches.
inline void removeGeneratedBatches() {
  for (const auto& [n, g] : generatedBatches()) {
    std::error_code ec;
    fs::remove_all(g.folder, ec);
  }
}

// The list and raw files of the generated batch in `folder` as the files of the run.
inline void useBatchFiles(const fs::path& folder) {
  RunState& rs = run();
  rs.RawDataFolder = folder.string();
  rs.SelectedFileName = "LA25_List.xlsx";
  rs.FilePrefix = "LA25";
  rs.RawDataExt = ".csv";
}

// A fresh run state and services for the element-content import of the batch
// in `folder` into the workbook "Book1" of the given sheets. The run's
// workbook lives as long as the returned application.
inline std::unique_ptr<sheet::Application> laserImportRun(const fs::path& folder,
                                                          std::initializer_list<const char*> sheets) {
  resetRunState();
  resetServices();
  auto app = std::make_unique<sheet::Application>();
  sheet::Workbook& book = app->addWorkbook("Book1");
  for (const char* s : sheets) book.addSheet(s);
  RunState& rs = run();
  rs.ExcelApp = app.get();
  rs.ExcelBook = &book;
  useBatchFiles(folder);
  rs.InstrumentMake = InstrumentMake("Agilent");
  rs.ProDataType = ProDataType::LaserElementContent;
  rs.CalcCode = "EC";
  return app;
}

// The analysis sheets of the imported run of N analyses: the template, the
// "ForFigure" sheet, the statistics of analysis 1, the copy loop over every
// other analysis and the "Calculation" summary.
inline void writeAnalysisSheets(int N) {
  analysis::BuildAnalysisSheetTemplate();
  analysis::WriteForFigureSheet();
  analysis::WriteSignalStatistics(1);
  analysis::CalculateAverageValues(2, N);
  NormalizeIsotopeLabels();
  analysis::SummaryCalculatedData();
}

// The process's peak resident memory in MB.
// A memory figure of this process in MB, by its key in /proc/self/status
// ("VmRSS:" resident now, "VmHWM:" peak resident); 0 when absent.
inline double statusMb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  return 0;
}

inline double peakRssMb() { return statusMb("VmHWM:"); }

// Resets the process's peak resident memory (VmHWM) to the current one.
inline bool resetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// User plus system CPU time of the process, all threads, in seconds.
inline double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The counters "analyses" and "per_analysis" (seconds per analysis).
inline void countAnalyses(benchmark::State& state, int analyses) {
  state.counters["analyses"] = analyses;
  state.counters["per_analysis"] =
      benchmark::Counter(static_cast<double>(analyses), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Takes "--file PATH" (or "--file=PATH") out of the flags, for a bench that also
// measures a file given: its path, "" when not given.
inline std::string takeFileFlag(int& argc, char** argv) {
  std::string given;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) given = argv[++i];
    else if (std::strncmp(argv[i], "--file=", 7) == 0) given = argv[i] + 7;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return given;
}

// The main of a bench: runs the benchmarks the flags select (an unknown flag
// ends it with 1), then removes the generated batches.
inline int runBenchmarks(int argc, char** argv) {
  ui::useHugePages();  // as the programs run
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removeGeneratedBatches();
  return 0;
}

}  // namespace peltrix::bench
