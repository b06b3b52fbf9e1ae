// A small calculation workbook for the calibration and result steps: the frame
// of the shipped parameter files, analyses with count rates in the stacked
// blocks of "Calculation", reference materials and a matrix-factor row in
// "R.V.", and the standards table as the standards bookkeeping leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "import/analysis_rows.h"
#include "import/run_bridge.h"
#include "sheet/workbook.h"
#include "ui/program.h"

namespace peltrix::calibration::testing {

inline std::filesystem::path sourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env ? std::filesystem::path(env) : std::filesystem::path(PELTRIX_SOURCE_DIR);
}

inline sheet::Sheet& sheetNamed(const char* name) { return *run().ExcelBook->sheet(name); }

// Formula texts compare as the engine keeps them: function names and
// references without regard to case, blanks outside text constants ignored.
inline std::string canonical(const std::string& f) {
  std::string out;
  bool inText = false;
  for (char ch : f) {
    if (ch == '"') inText = !inText;
    if (!inText && ch == ' ') continue;
    out += inText ? ch : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return out;
}

struct Golden {
  const char* sheet;
  int row;
  int col;
  std::string text;
};
inline void expectGolden(const std::vector<Golden>& table) {
  for (const auto& g : table) {
    SCOPED_TRACE(std::string(g.sheet) + " R" + std::to_string(g.row) + "C" + std::to_string(g.col));
    EXPECT_EQ(canonical(sheetNamed(g.sheet).formula(g.row, g.col)), canonical(g.text));
  }
}

// One analysis of the batch.
struct Analysis {
  std::string sample;               // sample name (column C of "Calculation")
  std::vector<double> cps;          // block 0, one per channel
  double sigmaFraction = 0.02;      // block 1 = cps * fraction
  double background = 10;           // block 2 (background sigma)
};

struct Batch {
  std::string dataKind = "LaserData";
  peltrix::ProDataType proDataType = ProDataType::LaserElementContent;
  std::string sampleType = "Silicate";
  std::vector<std::string> channels;  // element symbols of the value columns
  std::vector<Analysis> analyses;
  std::string qcName;                 // QC standard; its analyses are counted
};

// Builds the frame, the analysis rows and the stacked blocks, and sets the anchors.
inline void buildBatch(const Batch& b) {
  resetRunState();
  resetServices();
  mainWindowOptions() = MainWindowOptions{};
  RunState& rs = run();
  rs.AppFolder = sourceDir().string();
  rs.DataKind = kindNamed<DataKind>(b.dataKind).value();
  rs.ProDataType = b.proDataType;
  rs.SampleType = SampleType(b.sampleType);
  rs.MsgTitle = "Information";
  if (b.proDataType == ProDataType::LaserElementContent) mainWindowOptions().LaserEleContent = true;
  if (b.dataKind == "SolutionData") mainWindowOptions().SolutionEle = true;
  frame::IstopeRatioParameterInit();
  frame::CreateWorkbook();

  const int N = static_cast<int>(b.analyses.size());
  const int n = static_cast<int>(b.channels.size());
  rs.AnalysisNum = N;
  rs.IsotopeNum = n;
  rs.DataColNum = n + rs.RatioNum;
  sheet::Sheet& info = sheetNamed("Information");
  sheet::Sheet& calc = sheetNamed("Calculation");
  info.setValue(3, 3, n);
  int qc = 0;
  for (int a = 1; a <= N; ++a) {
    const Analysis& x = b.analyses[a - 1];
    info.setValue(100 + a, 1, Variant("A" + std::to_string(a)));
    info.setValue(100 + a, 2, Variant(x.sample));
    rs.AnalysisTable(a).name = "A" + std::to_string(a);
    if (!b.qcName.empty() && x.sample == b.qcName) ++qc;
  }
  rs.QCElement.name = b.qcName;
  rs.QCElement.count = qc;
  import::WriteAnalysisTable();

  const int BO = N + 4;
  const int K = static_cast<int>(variantNumber(rs.SummaryBlockCount));
  calc.setValue(1, 1, Variant("No."));
  for (int c = 0; c < n; ++c) {
    calc.setValue(1, 5 + c, Variant(b.channels[c]));
    calc.setValue(2, 5 + c, Variant(b.channels[c] + "_ch"));
  }
  for (int k = 0; k < K; ++k) {
    for (int a = 1; a <= N; ++a) {
      const Analysis& x = b.analyses[a - 1];
      const int row = a + 3 + k * BO;
      calc.setValue(row, 1, a);
      calc.setValue(row, 2, Variant("A" + std::to_string(a)));
      calc.setValue(row, 3, Variant(x.sample));
      for (int c = 0; c < n; ++c) {
        double v = x.cps[c];
        if (k == 1 || k == 4) v = x.cps[c] * x.sigmaFraction;
        if (k == 2 || k == 5) v = x.background;
        calc.setValue(row, 5 + c, v);
      }
    }
  }
}

// A reference material in "R.V." row `row` (name in C, contents from E).
inline void referenceMaterial(int row, const std::string& name, const std::vector<Variant>& contents) {
  sheet::Sheet& rv = sheetNamed("R.V.");
  rv.setValue(row, 3, Variant(name));
  for (std::size_t c = 0; c < contents.size(); ++c) rv.setValue(row, static_cast<int>(5 + c), contents[c]);
}

// A matrix-factor row of "R.V." (key in D, entries from E).
inline void matrixRow(int row, const std::string& key, const std::vector<Variant>& entries) {
  sheet::Sheet& rv = sheetNamed("R.V.");
  rv.setValue(row, 4, Variant(key));
  for (std::size_t c = 0; c < entries.size(); ++c) rv.setValue(row, static_cast<int>(5 + c), entries[c]);
}

// The standards table: a blank entry (laser runs), then each standard with its
// analysis numbers and reference-table row.
struct Standard {
  std::string name;
  std::vector<int> analyses;
  int rvRow = 0;
};
inline void standards(const std::vector<Standard>& list, bool blank = true) {
  RunState& rs = run();
  int k = 0, total = 0;
  const long long corr = static_cast<long long>(variantNumber(rs.CalcCorrectedOffset));
  sheet::Sheet& info = sheetNamed("Information");
  if (blank) {
    k = 1;
    total = 1;
    rs.EleStdTable(1, 1).name = "Blank";
    rs.EleStdTable(1, 1).count = 1;
    info.setValue(27, 4, Variant("Blank"));
  }
  for (const auto& s : list) {
    ++k;
    rs.EleStdTable(k, 1).name = s.name;
    rs.EleStdTable(k, 1).label = s.name + "_label";
    rs.EleStdTable(k, 1).count = static_cast<int>(s.analyses.size());
    rs.EleStdTable(k, 1).refValueRow = s.rvRow;
    for (std::size_t j = 0; j < s.analyses.size(); ++j) {
      rs.EleStdTable(k, j + 1).analysis = s.analyses[j];
      rs.EleStdTable(k, j + 1).calcRow = static_cast<int>(corr + s.analyses[j] + 2);
      info.setValue(100 + s.analyses[j], 3, Variant("EleSTD"));
    }
    info.setValue(27, 3 + k, Variant(s.name));
    total += static_cast<int>(s.analyses.size());
  }
  rs.EleStdNum = k;
  rs.EleStdAnalysisNum = total;
  info.setValue(27, 3, k);
  info.setValue(29, 3, total);
}

// Runs a step that may end the program; true when it ended it.
inline bool endsProgram(const std::function<void()>& step) {
  try {
    step();
  } catch (const ui::ProgramEnd&) {
    return true;
  }
  return false;
}

inline std::vector<ShownMessage>& shown() { return services().shownMessages; }

}  // namespace peltrix::calibration::testing
