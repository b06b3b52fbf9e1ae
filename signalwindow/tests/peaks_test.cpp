// Peak filtering: the k-sigma rule against the raw mean of the interval, the
// kept values, the counters tied to the interval, the pass limit, the
// noise-ratio question, recovery, and the filter proportion.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

constexpr int H = kHeader, F0 = kHeader + 1;

class Peaks : public SignalFixture {
 protected:
  // A run whose analysis sheets carry the flag columns and the counts that
  // the statistics rows keep: column B 1 for background readings, column C
  // 3 for signal readings, rows 6 and 9 the counts less the removed readings.
  ui::Window& openRun(std::vector<int> readings = {}, peltrix::ProDataType type = ProDataType::LaserElementContent,
                      const std::string& system = "") {
    RunShape shape;
    shape.readings = std::move(readings);
    shape.type = type;
    shape.system = system;
    build(shape);
    for (int i = 1; i <= 3; ++i) {
      sheet::Sheet& s = sheetNamed(("A" + std::to_string(i)).c_str());
      const int last = H + static_cast<int>(s.usedRange().row2 - H);
      s.cells(F0, 2, last, 2)
          .setFormula("=IF(RC4=\"\",\"\",IF(ROW()<=R" + std::to_string(H - 1) + "C2,IF(ROW()>=R" +
                      std::to_string(H - 2) + "C2,1,0),0))");
      s.cells(F0, 3, last, 3)
          .setFormula("=IF(RC4=\"\",\"\",IF(ROW()<=R" + std::to_string(H - 1) + "C3,IF(ROW()>=R" +
                      std::to_string(H - 2) + "C3,3,0),0))");
      const std::string range = "R" + std::to_string(F0) + "C%:R" + std::to_string(last) + "C%";
      auto rc = [&](char c) {
        std::string r = range;
        for (auto& ch : r)
          if (ch == '%') ch = c;
        return r;
      };
      s.cells(6, 5, 6, 7).setFormula("=COUNTIF(" + rc('2') + ",1)-R10C");
      s.cells(9, 5, 9, 7).setFormula("=COUNTIF(" + rc('3') + ",3)-R11C");
    }
    return open();
  }
  // Readings from reading `first` on (channel column 5 unless given).
  void put(const char* sheetName, int first, const std::vector<double>& v, int col = 5) {
    sheet::Sheet& s = sheetNamed(sheetName);
    for (std::size_t k = 0; k < v.size(); ++k) s.setValue(H + first + static_cast<int>(k), col, Value(v[k]));
  }
  void filterSignal(ui::Window& w) {
    boxes().queueAnswer(ui::MsgYes, std::string("Are you sure to filter the peaks of sample signal?"));
    w.menu("FilterPeakSig").choose();
  }
  Value cell(const char* s, int reading, int col = 5) { return sheetNamed(s).value(H + reading, col); }
  Value counter(const char* s, int row, int col = 5) { return sheetNamed(s).value(row, col); }
};

// The signal of the fixture (40 to 90) rises steadily: no reading lies more
// than 2 SD from the mean, and nothing moves.
TEST_F(Peaks, NoOutlierMovesNothing) {
  ui::Window& w = openRun();
  filterSignal(w);
  for (int k = 40; k <= 90; ++k) EXPECT_TRUE(cell("A1", k).isNumber()) << k;
  EXPECT_TRUE(counter("A1", 11).isEmpty());
  EXPECT_EQ(counter("A1", 9), Value(51));
  EXPECT_EQ(w.caption(), "Please wait, filtering A1");
}

// One spike: removed in the first pass, kept 2000 rows below its row, counted
// once; the signal count drops by one. The rest of the signal stands far
// above its background (5000 cps over 100): compared with the raw mean of
// the interval, not with the background-subtracted one, no ordinary reading goes.
TEST_F(Peaks, OneSpikeIsRemovedAndKept) {
  ui::Window& w = openRun();
  put("A1", 40, std::vector<double>(51, 5000.0));
  for (int k = 40; k <= 90; ++k) put("A1", k, {5000.0 + (k % 5) * 10});
  put("A1", 60, {90000});
  filterSignal(w);
  EXPECT_TRUE(cell("A1", 60).isEmpty());
  EXPECT_EQ(sheetNamed("A1").value(H + 60 + 2000, 5), Value(90000));
  EXPECT_EQ(counter("A1", 11), Value(1));
  EXPECT_EQ(counter("A1", 9), Value(50));
  int kept = 0;
  for (int k = 40; k <= 90; ++k) kept += cell("A1", k).isNumber();
  EXPECT_EQ(kept, 50);

  // Recovery puts it back; the counter recounts to 0.
  w.menu("UnFilterPeakSig").choose();
  EXPECT_EQ(cell("A1", 60), Value(90000));
  EXPECT_EQ(counter("A1", 11), Value(0));
  EXPECT_EQ(counter("A1", 9), Value(51));
  EXPECT_EQ(w.caption(), "Please wait,recovering A1");
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), w.get<ui::ComboBox>("ElementList").text());
}

// A background exactly 2 population SD from its mean stays; beyond it goes;
// the largest and the smallest go in one pass (counter 2).
TEST_F(Peaks, TheLimitIsStrictAndBothExtremesGoInOnePass) {
  ui::Window& w = openRun();
  // Background readings 5..20 (16): mean 100, population SD 1 exactly, the
  // largest 2 SD above the mean.
  std::vector<double> bg = {102, 99, 99, 99, 101, 100, 100, 100, 102, 99, 99, 99, 101, 100, 100, 100};
  put("A1", 5, bg);
  w.menu("FilterPeakBG").choose();
  for (int k = 5; k <= 20; ++k) EXPECT_TRUE(cell("A1", k).isNumber()) << k;
  EXPECT_TRUE(counter("A1", 10).isEmpty());

  // 3 sigma: both extremes beyond 3 SD.
  w.menu("sigma3rule").choose();
  EXPECT_TRUE(w.menu("sigma3rule").checked());
  EXPECT_FALSE(w.menu("sigma2rule").checked());
  w.menu("sigma3rule").choose();  // the marked item: nothing changes
  EXPECT_TRUE(w.menu("sigma3rule").checked());
  std::vector<double> sig(51, 50000.0);
  for (std::size_t k = 0; k < sig.size(); ++k) sig[k] += static_cast<double>(k % 3);
  sig[10] = 70000;
  sig[30] = 30000;
  put("A1", 40, sig);
  filterSignal(w);
  EXPECT_TRUE(cell("A1", 50).isEmpty());
  EXPECT_TRUE(cell("A1", 70).isEmpty());
  EXPECT_EQ(counter("A1", 11), Value(2));
  EXPECT_EQ(sheetNamed("A1").value(H + 70 + 2000, 5), Value(30000));
}

// A run that still removes readings in its 50th pass stops there and shows
// the signal count beside the element's name.
TEST_F(Peaks, FiftyPassesAtMost) {
  ui::Window& w = openRun({1200, 200, 200});
  sheetNamed("A1").setValue(16, 2, Value(40));
  sheetNamed("A1").setValue(17, 2, Value(1039));
  std::vector<double> sig(1000, 1000.0);
  for (int k = 0; k < 60; ++k) sig[static_cast<std::size_t>(15 * k + 7)] = 1.0e6 + 1000.0 * k;
  put("A1", 40, sig);
  filterSignal(w);
  EXPECT_EQ(counter("A1", 11), Value(50));
  int spikesLeft = 0;
  for (int k = 40; k < 1040; ++k)
    if (cell("A1", k).isNumber() && cell("A1", k).number() > 1.0e5) ++spikesLeft;
  EXPECT_EQ(spikesLeft, 10);
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), w.get<ui::ComboBox>("ElementList").text() + "(950)");
}

// The background question when the signal is over 1000 times the background:
// No in an all-analyses run leaves that analysis and the later ones as they were.
TEST_F(Peaks, NoiseRatioQuestion) {
  ui::Window& w = openRun();
  for (const char* s : {"A1", "A2", "A3"}) {
    put(s, 5, {100, 100, 100, 100, 100, 100, 100, 9000, 100, 100, 100, 100, 100, 100, 100, 100});
    sheetNamed(s).setValue(1, 5, Value(100.0));
    sheetNamed(s).setValue(2, 5, Value(500.0));
  }
  sheetNamed("A2").setValue(2, 5, Value(100001.0));
  boxes().queueAnswer(ui::MsgYes, std::string("Are you sure to filter the blank peaks of ALL SAMPLES?"));
  boxes().queueAnswer(ui::MsgNo,
                      std::string("The noise-signal ratio is >1000, is it necessary to filter the peak of blank?"));
  w.menu("FilterPeakBGAll").choose();
  EXPECT_TRUE(cell("A1", 12).isEmpty());
  EXPECT_EQ(counter("A1", 10), Value(1));
  EXPECT_EQ(cell("A2", 12), Value(9000));
  EXPECT_EQ(cell("A3", 12), Value(9000));
  EXPECT_EQ(boxes().shown().size(), 2u);
}

// Moving the interval recounts: removed readings outside it are not counted,
// and recovery fills only the empty readings inside it.
TEST_F(Peaks, CountersFollowTheInterval) {
  ui::Window& w = openRun();
  std::vector<double> sig(51, 5000.0);
  for (std::size_t k = 0; k < sig.size(); ++k) sig[k] += static_cast<double>(k % 4);
  sig[5] = 50000;   // reading 45
  sig[45] = 60000;  // reading 85
  put("A1", 40, sig);
  filterSignal(w);
  ASSERT_EQ(counter("A1", 11), Value(2));
  // The signal now ends at 70: one removed reading inside.
  bar(w, "SignalEnd").setValue(70);
  EXPECT_EQ(counter("A1", 11), Value(1));
  EXPECT_EQ(counter("A1", 9), Value(30));
  w.menu("UnFilterPeakSig").choose();
  EXPECT_EQ(cell("A1", 45), Value(50000));
  EXPECT_TRUE(cell("A1", 85).isEmpty());
  EXPECT_EQ(counter("A1", 11), Value(0));
  // Back to 90: the reading still removed counts again.
  bar(w, "SignalEnd").setValue(90);
  EXPECT_EQ(counter("A1", 11), Value(1));
  EXPECT_EQ(counter("A1", 9), Value(50));
  // Signal recovery clears rows 12 and 13 of the column.
  sheetNamed("A1").setValue(12, 5, Value(3));
  w.menu("UnFilterPeakSig").choose();
  EXPECT_EQ(cell("A1", 85), Value(60000));
  EXPECT_TRUE(counter("A1", 12).isEmpty());
}

// A sheet whose readings reach beyond 2000 rows below the interval keeps its
// removed readings past its last reading, never on a reading.
TEST_F(Peaks, KeptValuesNeverLandOnReadings) {
  ui::Window& w = openRun({2500, 200, 200});
  std::vector<double> sig(51, 5000.0);
  for (std::size_t k = 0; k < sig.size(); ++k) sig[k] += static_cast<double>(k % 4);
  sig[20] = 70000;  // reading 60
  put("A1", 40, sig);
  const Value below = cell("A1", 2060);
  ASSERT_TRUE(below.isNumber());
  filterSignal(w);
  EXPECT_TRUE(cell("A1", 60).isEmpty());
  EXPECT_EQ(cell("A1", 2060), below);
  EXPECT_EQ(sheetNamed("A1").value(13, 2), Value(4000));
  EXPECT_EQ(sheetNamed("A1").value(H + 60 + 4000, 5), Value(70000));
  EXPECT_EQ(counter("A1", 11), Value(1));
  // The recovery of all analyses asks about recovering.
  boxes().queueAnswer(ui::MsgYes, std::string("Do you want to recover the data peaks of ALL SAMPLES?"));
  w.menu("UnFilterPeakSigAll").choose();
  EXPECT_EQ(cell("A1", 60), Value(70000));
}

// Isotope-ratio runs filter the signal of the main ratio only; the
// background items do nothing while it is chosen; its recovery rebuilds the
// ratio formulas.
TEST_F(Peaks, IsotopeRatioMode) {
  ui::Window& w = openRun({}, ProDataType::SrIsoRatio, "Sr");
  const int ratioCol = 3 + 5;  // after the three channels
  sheet::Sheet& s = sheetNamed("A1");
  s.cells(F0, ratioCol, F0 + 199, ratioCol).setFormula("=RC5/RC6");
  s.setFormula(H + 60, ratioCol, "=RC5/RC6*10");  // a ratio spike at reading 60
  s.cells(9, ratioCol, 9, ratioCol).setFormula("=COUNTIF(R" + std::to_string(F0) + "C3:R" + std::to_string(H + 200) + "C3,3)-R11C");
  // A channel chosen: the notice, nothing changed.
  boxes().queueAnswer(ui::MsgYes, std::string("Are you sure to filter the peaks of sample signal?"));
  boxes().queueAnswer(ui::MsgOK, std::string("Please select 87Sr/86Sr to filter the abnormal data!"));
  w.menu("FilterPeakSig").choose();
  EXPECT_TRUE(s.value(H + 60, ratioCol).isNumber());
  // The main ratio chosen: background items do nothing, without a message.
  auto& list = w.get<ui::ComboBox>("ElementList");
  list.setListIndex(list.listCount() - 1);
  ASSERT_EQ(list.text(), "87Sr/86Sr");
  w.menu("FilterPeakBG").choose();
  w.menu("UnFilterPeakBG").choose();
  EXPECT_EQ(boxes().shown().size(), 2u);
  filterSignal(w);
  EXPECT_TRUE(s.value(H + 60, ratioCol).isEmpty());
  EXPECT_FALSE(s.hasFormula(H + 60, ratioCol));
  w.menu("UnFilterPeakSig").choose();
  EXPECT_EQ(s.formula(H + 60, ratioCol), "=RC5/RC6");
}

// An error value in the interval: nothing moves, and the analysis is named.
TEST_F(Peaks, AnIntervalWithAnErrorIsReported) {
  ui::Window& w = openRun();
  put("A1", 60, {90000});
  sheetNamed("A1").setFormula(H + 70, 5, "=1/0");
  boxes().queueAnswer(ui::MsgYes, std::string("Are you sure to filter the peaks of sample signal?"));
  boxes().queueAnswer(ui::MsgOK);
  w.menu("FilterPeakSig").choose();
  EXPECT_EQ(cell("A1", 60), Value(90000));
  ASSERT_EQ(boxes().shown().size(), 2u);
  EXPECT_NE(boxes().shown()[1].request.prompt.find("A1"), std::string::npos);
}

TEST_F(Peaks, FilterProportion) {
  ui::Window& w = openRun();
  bar(w, "FilterProportion").setValue(37);
  EXPECT_EQ(sheetNamed("A1").value(2, 3), Value(0.37));
  EXPECT_EQ(w.get<ui::Label>("FPValue").caption(), "0.37");
  bar(w, "FilterProportion").setValue(100);
  EXPECT_EQ(sheetNamed("A1").value(2, 3), Value(1.0));
  EXPECT_EQ(w.get<ui::Label>("FPValue").caption(), "1.00");
}

}  // namespace
}  // namespace peltrix::testing
