// A template sheet prepared for one isotope block: channel labels in row 28,
// readings from row 29, background means in row 1 and the geometry members of
// the run state, so that a block can be run on its own.
#pragma once

#include <functional>
#include <map>

#include "analysis/isotope_columns.h"
#include "analysis/tests/analysis_fixture.h"
#include "analysis/run_bridge.h"
#include "ui/program.h"

namespace peltrix::testing {

class IsotopeFixture : public AnalysisFixture {
 protected:
  static constexpr int kH = 28, kF0 = 29;

  // Per reading i (0-based) the count rate of each channel above its background.
  using Signal = std::function<std::map<std::string, double>(int)>;

  void SetUp() override {
    AnalysisFixture::SetUp();
    RunState& rs = run();
    // The reference ratios of the interference parameter files (CommonParameters).
    rs.Hf179Hf177Ref = 0.7325;
    rs.Lu176Lu175Ref = 0.02668;
    rs.Yb176Yb173Ref = 0.80699;
    rs.Yb172Yb171Ref = 1.53954;
    rs.Yb173Yb171Ref = 1.14319;
    rs.Yb173Yb172Ref = 0.74255f;
    rs.Sr88Sr86Ref = 8.375209f;
    rs.Rb87Rb85Ref = 0.385706;
    rs.Os189Os188Ref = 1.21922;
    rs.Re187Re185Ref = 1.67394;
    rs.Nd146Nd144Ref = 0.7219;
    rs.Sm147Sm149Ref = 1.08536f;
    rs.Sm144Sm149Ref = 0.22266;
  }

  // The analysis sheet "A1" with the labels and S readings; background b(c) of
  // channel c (0-based) added to every reading and written into row 1.
  sheet::Sheet& prepare(peltrix::ProDataType type, const std::string& system, const std::vector<std::string>& labels,
                        int S, const Signal& signal = nullptr,
                        const std::function<double(int)>& background = [](int c) { return 10.0 * (c + 1); }) {
    setType(type, system);
    Readings r;
    r.labels = labels;
    for (int i = 0; i < S; ++i) {
      r.time.push_back(0.3 * (i + 1));
      std::vector<double> row;
      const auto sig = signal ? signal(i) : std::map<std::string, double>{};
      for (std::size_t c = 0; c < labels.size(); ++c) {
        const auto it = sig.find(labels[c]);
        row.push_back(background(int(c)) + (it == sig.end() ? 1000.0 * (c + 1) * (1 + 0.1 * i) : it->second));
      }
      r.counts.push_back(row);
    }
    sheet::Sheet& t = addAnalysis(1, "A1", r, kH);
    for (std::size_t c = 0; c < labels.size(); ++c) t.setValue(1, 5 + int(c), Value(background(int(c))));
    RunState& rs = run();
    const int n = static_cast<int>(labels.size());
    rs.IsotopeNum = n;
    rs.HeaderRow = kH;
    rs.FirstDataRow = kF0;
    rs.SliceNum = S;
    rs.LastDataRow = kH + S;
    rs.DataColNum = n + rs.RatioNum;
    return t;
  }

  // Runs the block of the type; true when the run kept its type.
  bool runBlock() { return analysis::WriteIsotopeSystemColumns(sheetNamed("A1")); }

  // Runs the block expecting the program to end after one stop message.
  void expectStop(const std::string& message) {
    EXPECT_THROW(runBlock(), ui::ProgramEnd);
    ASSERT_EQ(services().shownMessages.size(), 1u);
    EXPECT_EQ(services().shownMessages[0].prompt, message);
    EXPECT_EQ(services().shownMessages[0].style, MsgStyle::OKWarning);
    EXPECT_EQ(services().shownMessages[0].title, "Information");
  }

  // Every reading row of column c holds the formula text.
  void expectColumn(int c, const std::string& text, int S) {
    expectFormula(sheetNamed("A1"), kF0, c, kF0 + S - 1, c, text);
    EXPECT_FALSE(sheetNamed("A1").hasFormula(kF0 + S, c)) << "C" << c;
  }

  // Value of a reading cell, failing on anything but a number.
  double at(int i, int c) { return number(sheetNamed("A1"), kF0 + i, c); }

  static void expectRel(double got, double want, double tol = 1e-9) {
    EXPECT_NEAR(got, want, std::abs(want) * tol) << "got " << got << " want " << want;
  }
};

}  // namespace peltrix::testing
