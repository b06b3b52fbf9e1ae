// peltrix-demo-summary: what a saved laser result workbook holds (run name,
// analyses, channels, calibration strategy), read back through the engine,
// and, given the truth table of a generated batch, how well the contents of
// its unknowns in "Report" recover the true contents.
//
//   peltrix-demo-summary RESULT.xlsx [truth.csv]
//
// Exit code 0 when the workbook was read (and, with a truth table, when
// "Report" holds contents of the unknowns), 1 otherwise.
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tools/samplegen/laser_truth.h"
#include "ui/help_option.h"
#include "ui/huge_pages.h"

using namespace peltrix::sheet;
namespace summary = peltrix::lasersummary;

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-demo-summary RESULT.xlsx [truth.csv]\n"
      "  what a saved laser result holds (run name, analyses, channels, calibration) and, with the truth\n"
      "  table of a generated batch, how well the contents of its unknowns recover the true contents\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  if (argc < 2 || argc > 3) {
    std::cerr << usage;
    return 1;
  }
  // The reopen as the programs run it (their allocator's settings): with the C
  // library's defaults a 500-analysis result took about twice the CPU, most of
  // it fresh pages.
  peltrix::ui::useHugePages();
  try {
    Application app;
    Workbook& wb = openWorkbook(app, argv[1]);
    Sheet* info = wb.sheet("Information");
    Sheet* report = wb.sheet("Report");
    Sheet* calc = wb.sheet("Calculation");
    if (!info || !report || !calc || !wb.sheet("ElementSummary"))
      throw std::runtime_error("not a Peltrix laser result workbook");
    const int N = static_cast<int>(info->value(5, 3).number());
    const int n = static_cast<int>(info->value(3, 3).number());
    std::cout << "Result workbook: " << argv[1] << "\n"
              << "Run name:        " << info->text(17, 5) << "\n"
              << "Analyses:        " << N << "\n"
              << "Channels:        " << n << " (" << calc->text(1, 5) << calc->text(2, 5) << " ... "
              << calc->text(1, n + 4) << calc->text(2, n + 4) << ")\n"
              << "Calibration:     " << info->text(16, 5) << ", " << report->text(2, 2) << "\n";
    if (argc < 3) return 0;

    const auto truth = summary::readTruth(argv[2]);
    std::cout << "Recovery of the unknowns (measured / true content, channels above 1 ug/g):\n";
    const summary::Recovery recovery = summary::unknownRecoveries(wb, truth);
    for (const summary::AnalysisRecovery& a : recovery.analyses)
      std::printf("  %-8s %-6s median %.3f, %d of %zu channels within 10%%\n", a.name.c_str(), a.sample.c_str(),
                  summary::median(a.ratios), summary::withinTenPercent(a.ratios), a.ratios.size());
    if (recovery.analyses.empty()) {
      std::cout << "  \"Report\" holds no contents of the " << recovery.unknowns << " unknowns yet.\n";
      return 1;
    }
    const std::vector<double> all = recovery.all();
    std::printf("  all %zu unknowns: median %.3f, %d of %zu values within 10%% of the truth\n", recovery.analyses.size(),
                summary::median(all), summary::withinTenPercent(all), all.size());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "peltrix-demo-summary: " << e.what() << "\n";
    return 1;
  }
}
