// peltrix-solution-summary: what a saved solution result workbook holds (run,
// make, analyses, channels, the standards of the calibration) read back
// through the engine, and, given the truth table of a generated solution
// batch, how well the calibrated contents of every unknown in "Report"
// recover the true contents.
//
//   peltrix-solution-summary RESULT.xlsx [truth.csv]
//
// Exit code 0 when the workbook was read (and, with a truth table, when
// "Report" holds contents of the unknowns), 1 otherwise.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tools/samplegen/solution_truth.h"
#include "ui/help_option.h"

using namespace peltrix;

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-solution-summary RESULT.xlsx [truth.csv]\n"
      "  what a saved solution result holds (instrument, analyses, channels, standards) and, with the\n"
      "  truth table of a generated solution batch, how well the unknowns' contents recover the true ones\n";
  if (ui::printedHelp(argc, argv, usage)) return 0;
  if (argc < 2 || argc > 3) {
    std::cerr << usage;
    return 1;
  }
  try {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, argv[1]);
    sheet::Sheet* info = wb.sheet("Information");
    sheet::Sheet* report = wb.sheet("Report");
    sheet::Sheet* calc = wb.sheet("Calculation");
    if (!info || !report || !calc || info->text(16, 3) != "SolutionData")
      throw std::runtime_error("not a Peltrix solution result workbook");
    const int N = static_cast<int>(info->value(5, 3).number());
    const int n = static_cast<int>(info->value(3, 3).number());
    std::string standards;
    for (int c = 4; c <= 40 && !info->text(27, c).empty(); ++c) standards += (standards.empty() ? "" : ", ") + info->text(27, c);
    std::cout << "Result workbook: " << argv[1] << "\n"
              << "Instrument:      " << info->text(19, 3) << "\n"
              << "Analyses:        " << N << "\n"
              << "Channels:        " << n << " (" << calc->text(1, 5) << calc->text(2, 5) << " ... "
              << calc->text(1, n + 4) << calc->text(2, n + 4) << ")\n"
              << "Standards:       " << (standards.empty() ? "none" : standards) << "\n"
              << "Oxide correction: " << (info->value(16, 8).number() == 1 ? "on" : "off") << "\n";
    if (argc < 3) return 0;

    const auto truth = solutionsummary::readTruth(argv[2]);
    const auto rec = solutionsummary::unknownRecoveries(*report, truth);
    if (rec.empty()) {
      std::cout << "  \"Report\" holds no contents of the unknowns.\n";
      return 1;
    }
    std::cout << "Recovery of the unknowns (calibrated / true content):\n";
    std::map<int, std::vector<const solutionsummary::Recovery*>> byAnalysis;
    for (const auto& r : rec) byAnalysis[r.analysis].push_back(&r);
    std::vector<double> all;
    int within = 0;
    double worst = 0;
    for (const auto& [analysis, list] : byAnalysis) {
      std::vector<double> ratios;
      double largest = 0;
      std::string where;
      for (const auto* r : list) {
        ratios.push_back(r->ratio());
        if (std::abs(r->ratio() - 1) > largest) {
          largest = std::abs(r->ratio() - 1);
          where = r->channel;
        }
        within += std::abs(r->ratio() - 1) <= 0.01;
      }
      all.insert(all.end(), ratios.begin(), ratios.end());
      worst = std::max(worst, largest);
      std::printf("  analysis %2d  %-6s median %.4f, largest deviation %.2f %% (%s), %zu channels\n", analysis,
                  list.front()->sample.c_str(), solutionsummary::median(ratios), 100 * largest, where.c_str(),
                  ratios.size());
    }
    std::printf("  all %zu unknowns: median %.4f, %d of %zu contents within 1 %% of the truth, largest deviation "
                "%.2f %%\n",
                byAnalysis.size(), solutionsummary::median(all), within, all.size(), 100 * worst);
    // Channels with a molecular interference of more than 1 %.
    std::vector<double> interfered;
    for (const auto& r : rec)
      if (r.interference > 0.01) interfered.push_back(r.ratio());
    if (!interfered.empty()) {
      double largest = 0;
      for (double x : interfered) largest = std::max(largest, std::abs(x - 1));
      std::printf("  %zu contents carry more than 1 %% oxide or hydroxide interference: median %.4f, largest "
                  "deviation %.2f %%\n",
                  interfered.size(), solutionsummary::median(interfered), 100 * largest);
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "peltrix-solution-summary: " << e.what() << "\n";
    return 1;
  }
}
