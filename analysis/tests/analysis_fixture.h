// A calculation workbook with the sheets the analysis procedures use,
// synthetic analysis sheets, a fresh run state and recorded message boxes.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "frame/isotope_init.h"
#include "tests/support/run_fixture.h"

namespace peltrix::testing {

using sheet::Value;

// The readings of one synthetic analysis.
struct Readings {
  std::vector<std::string> labels;
  std::vector<double> time;
  std::vector<std::vector<double>> counts;  // counts[reading][channel]
};

// A plain signal: background level bg until `rise` readings, then signal
// `sig` per channel (channel k scaled by k + 1), with small deterministic
// wiggles so no two readings tie.
inline Readings stepSignal(int readings, int rise, int channels = 3, double bg = 100, double sig = 5000,
                           double dt = 0.3, double t0 = 0.3) {
  Readings r;
  for (int k = 0; k < channels; ++k) r.labels.push_back(std::string("Ch") + std::to_string(10 + k));
  for (int i = 0; i < readings; ++i) {
    r.time.push_back(t0 + dt * i);
    std::vector<double> row;
    for (int k = 0; k < channels; ++k) {
      const double wiggle = 1 + 0.03 * std::sin(1.7 * i + 0.9 * k) + 0.02 * std::cos(0.37 * i * i + k);
      row.push_back(((i < rise) ? bg : sig) * (k + 1) * wiggle);
    }
    r.counts.push_back(row);
  }
  return r;
}

// The channel labels of a real run of an isotope-ratio calculation type, in
// mass order: every isotope its block needs (so that no block stops on a
// missing isotope) and the neighbours such a run commonly measures.
inline std::vector<std::string> isotopeChannels(peltrix::ProDataType type) {
  if (type == ProDataType::HfIsoRatio) return {"171Yb", "173Yb", "175Lu", "176Hf", "177Hf", "178Hf", "179Hf"};
  if (type == ProDataType::SrIsoRatio) return {"83Kr", "84Sr", "85Rb", "86Sr", "87Sr", "88Sr"};
  if (type == ProDataType::NdIsoRatio) return {"142Nd", "143Nd", "144Nd", "145Nd", "146Nd", "147Sm", "149Sm"};
  if (type == ProDataType::OsIsoRatio) return {"185Re", "187Os", "188Os", "189Os", "190Os", "192Os"};
  if (type == ProDataType::LaserIsotopeAge) return {"202Hg", "204Pb", "206Pb", "207Pb", "208Pb", "232Th", "238U"};
  if (type == ProDataType::PbIsoRatio) return {"202Hg", "204Pb", "206Pb", "207Pb", "208Pb"};
  if (type == ProDataType::LiIsoRatio) return {"6Li", "7Li"};
  throw std::invalid_argument("no isotope-ratio type " + std::string(kindText(type)));
}

// stepSignal readings of a run of the isotope-ratio type: one channel per
// label of isotopeChannels(type), then one per label of `extra` (e.g. the
// doubly-charged monitors "167Er++" and "173Yb++" of a Sr run).
inline Readings isotopeRun(peltrix::ProDataType type, int readings, int rise,
                           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> labels = isotopeChannels(type);
  labels.insert(labels.end(), extra.begin(), extra.end());
  Readings r = stepSignal(readings, rise, static_cast<int>(labels.size()));
  r.labels = std::move(labels);
  return r;
}

class AnalysisFixture : public RunWorkbookTest {
 protected:
  void SetUp() override {
    startRun();
    openRunWorkbook("Book1", {"Information", "Calculation", "R.V.", "ForFigure", "AllBK", "Scratch"});
    RunState& rs = run();
    rs.InstrumentMake = InstrumentMake("Agilent");
    rs.SampleType = SampleType("Silicate");
    rs.SubtractBKG = true;
    // The shipped parameter files (the import reads the instrument's count-rate bound).
    rs.AppFolder = std::string(PELTRIX_SOURCE_DIR);
  }
  // Sets the calculation type and its per-type constants.
  void setType(peltrix::ProDataType type, const std::string& system = "") {
    run().ProDataType = type;
    run().IsotopeSystem = kindNamed<IsotopeSystem>(system).value();
    frame::IstopeRatioParameterInit();
  }

  // Adds analysis sheet i with its raw block: labels in row `headerRow`
  // (column D "Time [Sec]"), readings below; registers it in AnalysisTable
  // and the analysis list of "Information".
  sheet::Sheet& addAnalysis(int i, const std::string& name, const Readings& r, int headerRow = 28,
                            const std::string& sample = "S") {
    sheet::Sheet& s = book->addSheet(name);
    s.setValue(25, 4, Value("D:\\data\\" + name + ".csv"));
    s.setValue(headerRow, 4, Value("Time [Sec]"));
    for (std::size_t k = 0; k < r.labels.size(); ++k) s.setValue(headerRow, 5 + int(k), Value(r.labels[k]));
    std::vector<std::vector<Value>> block;
    for (std::size_t j = 0; j < r.time.size(); ++j) {
      std::vector<Value> row{Value(r.time[j])};
      for (double c : r.counts[j]) row.push_back(Value(c));
      block.push_back(std::move(row));
    }
    if (!block.empty())
      s.cells(headerRow + 1, 4, headerRow + int(block.size()), 4 + int(r.labels.size())).setValues(block);
    run().AnalysisTable(i).name = name;
    run().AnalysisTable(i).sample = sample;
    info().setValue(100 + i, 1, Value(name));
    info().setValue(100 + i, 2, Value(sample));
    run().AnalysisNum = std::max(i, run().AnalysisNum);
    run().BlockOffset = run().AnalysisNum + 4;
    return s;
  }

  sheet::Sheet& info() { return sheetNamed("Information"); }
  sheet::Sheet& calc() { return sheetNamed("Calculation"); }

  // The formula text as the engine keeps it, for comparing with a written cell.
  std::string canon(const std::string& text) {
    sheet::Sheet& s = sheetNamed("Scratch");
    s.setFormula(1, 1, text);
    const std::string f = s.formula(1, 1);
    s.setValue(1, 1, Value());
    return f;
  }
  // Every cell of the rectangle holds the formula text (as the engine keeps it).
  void expectFormula(sheet::Sheet& s, int r1, int c1, int r2, int c2, const std::string& text) {
    const std::string want = canon(text);
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) ASSERT_EQ(s.formula(r, c), want) << s.name() << " R" << r << "C" << c;
  }
  void expectFormula(sheet::Sheet& s, int r, int c, const std::string& text) { expectFormula(s, r, c, r, c, text); }

  int num(const Variant& v) { return static_cast<int>(std::lround(variantNumber(v))); }
  double number(sheet::Sheet& s, int r, int c) {
    const Value v = s.value(r, c);
    EXPECT_TRUE(v.isNumber()) << s.name() << " R" << r << "C" << c;
    return v.number();
  }
};

}  // namespace peltrix::testing
