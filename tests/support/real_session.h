// The real laser U-Pb session beside the repository (../shared/data/real/
// zircon-upb-agilent, 68 analyses KJA001 to KJA068), as its result workbooks
// must hold it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"

namespace peltrix::testing {

// Every file of the session's list imported, in its order, none marked: its
// row of "Information" and its sheet; no row beyond them.
inline void expectEveryRealSessionFileImported(sheet::Workbook& wb) {
  sheet::Sheet& info = *wb.sheet("Information");
  for (int a = 1; a <= 68; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "KJA%03d", a);
    EXPECT_EQ(info.text(100 + a, 1), name);
    EXPECT_EQ(info.text(100 + a, 13), "") << name;
    EXPECT_NE(wb.sheet(name), nullptr) << name;
  }
  EXPECT_EQ(info.text(169, 1), "");
}

// Splits a line of a CSV file (fields in double quotes may hold commas).
inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) out.emplace_back();
    else if (c != '\r') out.back() += c;
  }
  return out;
}

// The published 206Pb/238U age of a material: zircon-upb-standards.csv of the
// reference data where it holds one, else the session's README ("GJ-1 600.4 Ma (...").
inline double publishedAge(const std::filesystem::path& data, const std::filesystem::path& session,
                           const std::string& material) {
  std::ifstream csv(data / "zircon-upb-standards.csv");
  for (std::string line; std::getline(csv, line);) {
    const auto f = csvFields(line);
    if (f.size() > 2 && f[0] == material && f[1] == "206Pb/238U age Ma") return std::stod(f[2]);
  }
  const std::string readme = readAll(session / "README.md");
  std::smatch m;
  if (std::regex_search(readme, m, std::regex("206Pb/238U ages:[^\\n]*?" + material + " ([0-9.]+) Ma")))
    return std::stod(m[1]);
  return 0;
}

// The 206Pb/238U ages of "Report" (the ratio's title over "Age (Ma)"), per
// sample, of the first block of the session's analyses (KJA…); `seen` the analyses.
inline std::map<std::string, std::vector<double>> firstBlockAges(sheet::Sheet& report,
                                                                 std::map<std::string, bool>& seen) {
  std::map<std::string, std::vector<double>> ages;
  int ageCol = 0;
  for (int c = 1; c <= report.usedRange().col2 && ageCol == 0; ++c)
    if (report.text(2, c) == "206Pb/238U" && report.text(3, c) == "Age (Ma)") ageCol = c;
  EXPECT_GT(ageCol, 0) << "no 206Pb/238U age column in Report";
  if (ageCol == 0) return ages;
  for (int r = 4; r <= report.usedRange().row2; ++r) {
    const std::string analysis = report.text(r, 2);
    if (analysis.rfind("KJA", 0) != 0 || seen[analysis]) continue;  // the first block only
    seen[analysis] = true;
    const sheet::Value v = report.value(r, ageCol);
    if (v.isNumber()) ages[report.text(r, 3)].push_back(v.number());
  }
  return ages;
}

}  // namespace peltrix::testing
