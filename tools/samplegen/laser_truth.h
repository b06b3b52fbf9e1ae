// The truth table of a generated laser batch and the recovery of its unknowns'
// contents in the "Report" sheet of a saved laser result. Shared by
// peltrix-demo-summary and the tests that read a large batch's result once.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "tools/samplegen/truth_table.h"

namespace peltrix::lasersummary {

struct Truth {
  std::string sample, role;
  std::map<std::string, double> content;  // channel label ("Li7") -> µg/g
};

// The truth table of a generated laser batch, by data-file name.
inline std::map<std::string, Truth> readTruth(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::map<std::string, Truth> out;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = truthtable::fields(line);
    if (f.size() < 7) continue;
    Truth& t = out[f[0]];
    t.sample = f[1];
    t.role = f[2];
    t.content[f[4] + f[5]] = std::stod(f[6]);
  }
  return out;
}

using truthtable::median;

// A recovered content near its truth: within a tenth of it.
inline constexpr double kNearTruth = 0.1;
// The channels recovered: those whose true content is 1 µg/g or more.
inline constexpr double kLeastRecoveredContent = 1;
// A major's content in wt% of its oxide is this many µg/g of the oxide.
inline constexpr double kMicrogramsPerGramPerWtPercent = 10000;

// The ratios within 10 % of the truth.
inline int withinTenPercent(const std::vector<double>& ratios) {
  return static_cast<int>(
      std::count_if(ratios.begin(), ratios.end(), [](double r) { return std::abs(r - 1) <= kNearTruth; }));
}

// An unknown's measured / true contents, its channels above 1 µg/g with a number in "Report".
struct AnalysisRecovery {
  std::string name, sample;
  std::vector<double> ratios;
};

struct Recovery {
  int unknowns = 0;                        // the unknowns of the truth found in "Report"
  std::vector<AnalysisRecovery> analyses;  // those with contents, in the order of "Report"
  std::vector<double> all() const {
    std::vector<double> ratios;
    for (const AnalysisRecovery& a : analyses) ratios.insert(ratios.end(), a.ratios.begin(), a.ratios.end());
    return ratios;
  }
};

// The recovery of the unknowns of a laser result (its sheets "Information",
// "Report", "Calculation" and "ElementSummary"; std::runtime_error when one is
// missing) against the truth.
inline Recovery unknownRecoveries(sheet::Workbook& wb, const std::map<std::string, Truth>& truth) {
  sheet::Sheet* info = wb.sheet("Information");
  sheet::Sheet* report = wb.sheet("Report");
  sheet::Sheet* calc = wb.sheet("Calculation");
  sheet::Sheet* summary = wb.sheet("ElementSummary");
  if (!info || !report || !calc || !summary) throw std::runtime_error("not a Peltrix laser result workbook");
  const int N = static_cast<int>(info->value(5, 3).number());
  const int n = static_cast<int>(info->value(3, 3).number());
  Recovery out;
  for (int a = 1; a <= N; ++a) {
    std::string name = report->text(4 + a, 2);
    auto t = truth.find(name);
    // A listed name the run shortened for its sheet ("LA25001 RN" as LA25_1) stands in "Information" BB.
    if (t == truth.end()) {
      name = info->text(100 + a, 54);
      t = truth.find(name);
    }
    if (t == truth.end() || t->second.role != "Unknown") continue;
    ++out.unknowns;
    AnalysisRecovery recovered{name, t->second.sample, {}};
    for (int k = 1; k <= n; ++k) {
      const std::string label = calc->text(1, 4 + k) + calc->text(2, 4 + k);
      const auto c = t->second.content.find(label);
      if (c == t->second.content.end() || c->second < kLeastRecoveredContent) continue;
      const sheet::Value v = report->value(4 + a, 4 + k);
      if (!v.isNumber()) continue;
      double ugg = v.number();
      // Majors stand as oxide wt%: back to element µg/g with the oxide factor.
      if (report->text(4, 4 + k) == "wt%")
        ugg = ugg * kMicrogramsPerGramPerWtPercent / summary->value(9, 4 + k).number();
      recovered.ratios.push_back(ugg / c->second);
    }
    if (!recovered.ratios.empty()) out.analyses.push_back(std::move(recovered));
  }
  return out;
}

}  // namespace peltrix::lasersummary
