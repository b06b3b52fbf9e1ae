// A laser isotope-ratio or U-Th-Pb run up to the drift step: channels and ratio
// columns in the stacked blocks of "Calculation", the isotope reference table
// of "R.V.", the isotope-standard table, and formula texts compared as the
// engine prints them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"
#include "common/run_state.h"
#include "sheet/workbook.h"

namespace peltrix::isotope_testing {

using namespace calibration::testing;

struct RatioAnalysis {
  std::string sample;
  std::vector<double> ratios;  // block 0, one per ratio column
  double relSigma = 0.01;      // block 1 = ratio * relSigma
};

// N analyses on `channels` with the ratio columns of the calculation type.
inline void ratioRun(peltrix::ProDataType type, const std::vector<std::string>& channels,
                     const std::vector<std::string>& ratioLabels, const std::vector<RatioAnalysis>& analyses) {
  Batch b;
  b.proDataType = type;
  b.channels = channels;
  for (const auto& a : analyses) {
    std::vector<double> cps;
    for (std::size_t c = 0; c < channels.size(); ++c) cps.push_back(1000.0 + 10.0 * static_cast<double>(c));
    b.analyses.push_back({a.sample, cps});
  }
  buildBatch(b);
  RunState& rs = run();
  rs.IsotopeSystem = isoRatioSystem(type);
  const int N = static_cast<int>(analyses.size());
  const int n = static_cast<int>(channels.size());
  const int BO = N + 4;
  sheet::Sheet& calc = sheetNamed("Calculation");
  sheet::Sheet& es = sheetNamed("ElementSummary");
  for (std::size_t k = 0; k < ratioLabels.size(); ++k) {
    calc.setValue(1, n + 5 + static_cast<int>(k), Variant(ratioLabels[k]));
    es.setValue(1, n + 5 + static_cast<int>(k), Variant(ratioLabels[k]));
  }
  for (int a = 1; a <= N; ++a) {
    const RatioAnalysis& x = analyses[static_cast<std::size_t>(a - 1)];
    for (std::size_t k = 0; k < x.ratios.size(); ++k) {
      calc.setValue(a + 3, n + 5 + static_cast<int>(k), x.ratios[k]);
      calc.setValue(a + 3 + BO, n + 5 + static_cast<int>(k), x.ratios[k] * x.relSigma);
    }
  }
  // The uncertainty defaults of "Information" (relative decay-constant uncertainties, sigma level).
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(78, 5, 0.00068);
  info.setValue(78, 6, 0.00054);
  info.setValue(79, 4, 1);
  (void)rs;
}

// The isotope standard in force and its analyses (all used), with its lines
// in the isotope reference table of "R.V." (keys in C from row 120, values from E).
inline void isotopeStandard(const std::string& name, const std::vector<int>& analyses, const std::vector<Variant>& ref,
                            const std::vector<Variant>& oneSigma, int rvRow = 120) {
  RunState& rs = run();
  rs.QCIsotope.name = name;
  rs.QCIsotope.count = static_cast<int>(analyses.size());
  rs.IsoStdNum = 1;
  rs.IsoStdAnalysisNum = static_cast<double>(analyses.size());
  rs.IsoStdTable(1, 1).name = name;
  rs.IsoStdTable(1, 1).count = static_cast<int>(analyses.size());
  for (std::size_t j = 0; j < analyses.size(); ++j) {
    rs.IsoStdTable(1, j + 1).name = name;
    rs.IsoStdTable(1, j + 1).analysis = analyses[j];
    rs.IsoStdTable(1, j + 1).label = Variant("A" + std::to_string(analyses[j]));
    rs.IsoStdTable(1, j + 1).used = true;
    rs.AnalysisTable(static_cast<std::size_t>(analyses[j])).standardKind = StandardKind::Isotope;
  }
  sheetNamed("Information").setValue(33, 4, Variant(name));
  sheet::Sheet& rv = sheetNamed("R.V.");
  rv.setValue(rvRow, 3, Variant(name + "_Ref"));
  rv.setValue(rvRow + 1, 3, Variant(name + "_1s"));
  for (std::size_t k = 0; k < ref.size(); ++k) rv.setValue(rvRow, 5 + static_cast<int>(k), ref[k]);
  for (std::size_t k = 0; k < oneSigma.size(); ++k) rv.setValue(rvRow + 1, 5 + static_cast<int>(k), oneSigma[k]);
}

// The text the engine prints for `text` written at (row, col) of `sheetName`.
inline std::string engineText(const char* sheetName, int row, int col, const std::string& text) {
  sheet::Workbook& wb = *run().ExcelBook;
  sheet::Sheet* scratch = wb.sheet("ScratchForText");
  if (scratch == nullptr) scratch = &wb.addSheet("ScratchForText");
  (void)sheetName;
  scratch->setFormula(row, col, text);
  const std::string printed = scratch->formula(row, col);
  scratch->clearContents(sheet::CellRect{row, col, row, col});
  return printed;
}

struct Expected {
  const char* sheet;
  int row;
  int col;
  std::string text;
};
inline void expectFormulas(const std::vector<Expected>& table) {
  for (const auto& g : table) {
    SCOPED_TRACE(std::string(g.sheet) + " R" + std::to_string(g.row) + "C" + std::to_string(g.col));
    EXPECT_EQ(sheetNamed(g.sheet).formula(g.row, g.col), engineText(g.sheet, g.row, g.col, g.text));
  }
}

inline double value(const char* sheetName, int row, int col) {
  const Variant v = sheetNamed(sheetName).value(row, col);
  EXPECT_TRUE(v.isNumber()) << sheetName << " R" << row << "C" << col << " holds " << variantText(v);
  return v.number();
}

}  // namespace peltrix::isotope_testing
