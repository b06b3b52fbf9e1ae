// The truth table of a generated solution batch and the recovery of its
// unknowns' contents in the "Report" sheet of a solution result (a live
// calculation workbook or a saved one). Shared by peltrix-solution-summary
// and the tests of the solution road.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/workbook.h"
#include "tools/samplegen/truth_table.h"

namespace peltrix::solutionsummary {

struct TruthRow {
  int analysis = 0;  // ordinal in the export
  std::string id, sample, role, channel, element;
  int mass = 0;
  double content = 0;  // µg/g of the rock (rock solutions), µg/L (prepared solutions)
  std::string unit;
  double dilution = 1;
  double interference = 0;  // molecular count rate / analyte count rate
};

inline std::vector<TruthRow> readTruth(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<TruthRow> out;
  std::string line;
  std::getline(in, line);
  if (line.rfind("analysis,id,sample,role,channel", 0) != 0)
    throw std::runtime_error(path + " is not the truth table of a solution batch");
  while (std::getline(in, line)) {
    const std::vector<std::string> f = truthtable::fields(line);
    if (f.size() < 11) continue;
    out.push_back({std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5], std::stoi(f[6]), std::stod(f[7]), f[8],
                   std::stod(f[9]), std::stod(f[10])});
  }
  return out;
}

struct Recovery {
  int analysis = 0;
  std::string sample, channel;
  double truth = 0, measured = 0, interference = 0;
  double ratio() const { return measured / truth; }
};

// Every unknown's channel (the internal standard aside) whose "Report" row
// (found by its ordinal in column A) holds a number in that channel's column
// (found by the symbol and mass of rows 1 and 2).
inline std::vector<Recovery> unknownRecoveries(sheet::Sheet& report, const std::vector<TruthRow>& truth) {
  std::map<std::string, int> columnOf;
  for (int c = 5; c <= 400; ++c) {
    const std::string label = report.text(1, c) + report.text(2, c);
    if (report.text(1, c).empty()) break;
    columnOf.emplace(label, c);
  }
  std::map<int, int> rowOf;
  const int last = report.usedRange().row2;
  for (int r = 4; r <= last; ++r) {
    const sheet::Value a = report.value(r, 1);
    if (a.isNumber() && report.text(r, 2) != "Ref") rowOf.emplace(static_cast<int>(a.number()), r);
  }
  std::vector<Recovery> out;
  for (const TruthRow& t : truth) {
    if (t.role != "Unknown" || t.unit != "ug/g" || t.content <= 0) continue;
    const auto c = columnOf.find(t.channel);
    const auto r = rowOf.find(t.analysis);
    if (c == columnOf.end() || r == rowOf.end()) continue;
    const sheet::Value v = report.value(r->second, c->second);
    if (!v.isNumber()) continue;
    out.push_back({t.analysis, t.sample, t.channel, t.content, v.number(), t.interference});
  }
  return out;
}

using truthtable::median;

}  // namespace peltrix::solutionsummary
