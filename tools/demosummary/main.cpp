// peltrix-demo-summary: what a saved laser result workbook holds (run name,
// analyses, channels, calibration strategy), read back through the engine,
// and, given the truth table of a generated batch, how well the contents of
// its unknowns in "Report" recover the true contents.
//
//   peltrix-demo-summary RESULT.xlsx [truth.csv]
//
// Exit code 0 when the workbook was read (and, with a truth table, when
// "Report" holds contents of the unknowns), 1 otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "ui/help_option.h"
#include "ui/huge_pages.h"

using namespace peltrix::sheet;

namespace {

struct Truth {
  std::string sample, role;
  std::map<std::string, double> content;  // channel label ("Li7") -> µg/g
};

std::map<std::string, Truth> readTruth(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::map<std::string, Truth> out;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, ',')) f.push_back(x);
    if (f.size() < 7) continue;
    Truth& t = out[f[0]];
    t.sample = f[1];
    t.role = f[2];
    t.content[f[4] + f[5]] = std::stod(f[6]);
  }
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

}  // namespace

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
    Sheet* summary = wb.sheet("ElementSummary");
    if (!info || !report || !calc || !summary) throw std::runtime_error("not a Peltrix laser result workbook");
    const int N = static_cast<int>(info->value(5, 3).number());
    const int n = static_cast<int>(info->value(3, 3).number());
    std::cout << "Result workbook: " << argv[1] << "\n"
              << "Run name:        " << info->text(17, 5) << "\n"
              << "Analyses:        " << N << "\n"
              << "Channels:        " << n << " (" << calc->text(1, 5) << calc->text(2, 5) << " ... "
              << calc->text(1, n + 4) << calc->text(2, n + 4) << ")\n"
              << "Calibration:     " << info->text(16, 5) << ", " << report->text(2, 2) << "\n";
    if (argc < 3) return 0;

    const auto truth = readTruth(argv[2]);
    int unknowns = 0, withContents = 0;
    std::vector<double> all;
    std::cout << "Recovery of the unknowns (measured / true content, channels above 1 ug/g):\n";
    for (int a = 1; a <= N; ++a) {
      std::string name = report->text(4 + a, 2);
      auto t = truth.find(name);
      // A listed name the run shortened for its sheet ("LA25001 RN" as LA25_1) stands in "Information" BB.
      if (t == truth.end()) {
        name = info->text(100 + a, 54);
        t = truth.find(name);
      }
      if (t == truth.end() || t->second.role != "Unknown") continue;
      ++unknowns;
      std::vector<double> ratios;
      for (int k = 1; k <= n; ++k) {
        const std::string label = calc->text(1, 4 + k) + calc->text(2, 4 + k);
        const auto c = t->second.content.find(label);
        if (c == t->second.content.end() || c->second < 1) continue;
        const Value v = report->value(4 + a, 4 + k);
        if (!v.isNumber()) continue;
        double ugg = v.number();
        // Majors stand as oxide wt%: back to element µg/g with the oxide factor.
        if (report->text(4, 4 + k) == "wt%") ugg = ugg * 10000 / summary->value(9, 4 + k).number();
        ratios.push_back(ugg / c->second);
      }
      if (ratios.empty()) continue;
      ++withContents;
      all.insert(all.end(), ratios.begin(), ratios.end());
      int within = 0;
      for (double r : ratios) within += std::abs(r - 1) <= 0.1;
      std::printf("  %-8s %-6s median %.3f, %d of %zu channels within 10%%\n", name.c_str(), t->second.sample.c_str(),
                  median(ratios), within, ratios.size());
    }
    if (withContents == 0) {
      std::cout << "  \"Report\" holds no contents of the " << unknowns << " unknowns yet.\n";
      return 1;
    }
    int within = 0;
    for (double r : all) within += std::abs(r - 1) <= 0.1;
    std::printf("  all %d unknowns: median %.3f, %d of %zu values within 10%% of the truth\n", withContents,
                median(all), within, all.size());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "peltrix-demo-summary: " << e.what() << "\n";
    return 1;
  }
}
