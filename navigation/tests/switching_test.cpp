// The switch's helpers that stand on their own: the companion window scroll,
// the 207Pb/206Pb refresh around an analysis and the zircon-standard check.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class Switching : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices();
    navigation::workbookWindows().clear();
    ui::app().reset();
    excel = std::make_unique<sheet::Application>();
    book = &excel->addWorkbook("Run1");
    for (const char* s : {"Information", "ElementSummary", "Calculation"}) book->addSheet(s);
    run().ExcelApp = excel.get();
    run().ExcelBook = book;
    run().WorkbookName = "Run1";
    run().MsgTitle = "Information";
  }
  void TearDown() override {
    window.reset();
    ui::app().reset();
  }
  // The two members of the window that CalConcordance uses.
  ui::Window& signalWindow(bool ageUncertainty) {
    window = std::make_unique<ui::Window>("ChooseIntegral");
    window->setDesign([ageUncertainty](ui::Window& w) {
      w.add<ui::TextBox>("Concordance");
      w.addMenu("RatioAgeError", "x").add("AgeUncertainty", "Age uncertainty").setChecked(ageUncertainty);
    });
    window->load();
    return *window;
  }
  std::unique_ptr<sheet::Application> excel;
  sheet::Workbook* book = nullptr;
  std::unique_ptr<ui::Window> window;
};

TEST_F(Switching, CompanionWindowScrollVectors) {
  excel->addWorkbook("16TempFileForIsotopeRatios1");
  run().CompanionWorkbookName = "16TempFileForIsotopeRatios1";
  run().ScrollThreshold = 10;
  // The window's first row follows the analysis alone (the analysis and the
  // ten before it in view), so a switch and the switch back cancel out.
  struct Step {
    int to;
    int firstRow;  // rows scrolled from the top
  };
  const Step steps[] = {{25, 15}, {12, 2}, {5, 0}, {3, 0}, {5, 0}, {11, 1}, {10, 0}, {11, 1}, {25, 15}, {11, 1}};
  for (const Step& s : steps) {
    run().ActiveSampNum = s.to;
    navigation::ScrollFigureWindowToAnalysis();
    EXPECT_EQ(navigation::workbookWindows()["16TempFileForIsotopeRatios1"].scrolledRows, s.firstRow) << "to " << s.to;
    EXPECT_EQ(run().PrevActiveSampNum, s.to);
  }
  // Without a companion workbook nothing scrolls, and the previous analysis is kept.
  run().CompanionWorkbookName.clear();
  run().ActiveSampNum = 40;
  navigation::ScrollFigureWindowToAnalysis();
  EXPECT_EQ(run().PrevActiveSampNum, 40);
}

// Analyses 1..50 of a U-Th-Pb run in "ElementSummary" with every analysis'
// 207Pb/206Pb ratio; CalConcordance writes ages only where the rules say.
class Concordance : public Switching {
 protected:
  static constexpr int N = 50, n = 20, D = 25, U = 100, V = 200;
  void SetUp() override {
    Switching::SetUp();
    RunState& r = run();
    r.AnalysisNum = N;
    r.IsotopeNum = n;
    r.DataColNum = D;
    r.SummaryValueRow = U;
    r.SummaryUncertRow = V;
    sheet::Sheet& es = *book->sheet("ElementSummary");
    for (int m = 1; m <= N; ++m) {
      es.setValue(U + m - 1, n + 5, Value(0.0725));
      es.setValue(V + m - 1, n + 5, Value(0.001));
      es.setValue(U + m - 1, D + 5, Value(m % 2 == 0 ? 1 : 0));  // even analyses plotted
      es.setValue(U + m - 1, D + 11, Value("C" + std::to_string(m)));
    }
  }
  std::set<int> aged() {
    std::set<int> out;
    sheet::Sheet& es = *book->sheet("ElementSummary");
    for (int m = 1; m <= N; ++m)
      if (!es.value(U + m - 1, D + 6).isEmpty()) out.insert(m);
    return out;
  }
};

struct RangeCase {
  int n;
  bool standard;
  std::set<int> expected;
};
class RangesAroundAnIsotopeStandard : public Concordance, public ::testing::WithParamInterface<RangeCase> {};
INSTANTIATE_TEST_SUITE_P(Concordance, RangesAroundAnIsotopeStandard,
                         ::testing::Values(RangeCase{3, true, {2, 4, 6, 8, 10, 12}},       // 13 down to 1, plotted only
                                           RangeCase{48, true, {40, 42, 44, 46, 48, 50}},  // 50 down to 39
                                           RangeCase{7, false, {7}}));  // only itself, although not plotted

TEST_P(RangesAroundAnIsotopeStandard, Case) {
  const RangeCase& c = GetParam();
  sheet::Sheet& es = *book->sheet("ElementSummary");
  es.setValue(10 + c.n, D + 5, c.standard ? Value(1) : Value(""));
  run().ActiveSampNum = c.n;
  ui::Window& w = signalWindow(false);
  navigation::CalConcordance(w);
  EXPECT_EQ(aged(), c.expected) << "analysis " << c.n;
  EXPECT_EQ(w.get<ui::TextBox>("Concordance").text(), "C" + std::to_string(c.n));
  // Without the age-uncertainty view the uncertainties are left alone.
  EXPECT_TRUE(es.value(V + c.n - 1, D + 6).isEmpty());
}

TEST_F(Concordance, UncertaintyOnlyInTheAgeUncertaintyView) {
  run().ActiveSampNum = 7;
  navigation::CalConcordance(signalWindow(true));
  sheet::Sheet& es = *book->sheet("ElementSummary");
  EXPECT_TRUE(es.value(V + 6, D + 6).isNumber());
  EXPECT_TRUE(es.value(U + 6, D + 6).isNumber());
}

// 206Pb/238U of the standard's analyses (scaled so that the per cent is exact
// in binary): the mean is 160; the analysis tested deviates by exactly 10 %
// (176) or by 10.01 % (176.016).
struct ZirconCase {
  double value;
  bool warned;
};
class ZirconStandardWarning : public Switching, public ::testing::WithParamInterface<ZirconCase> {};
INSTANTIATE_TEST_SUITE_P(Switching, ZirconStandardWarning,
                         ::testing::Values(ZirconCase{176, false}, ZirconCase{176.016, true}));

TEST_P(ZirconStandardWarning, AboveTenPerCent) {
  const ZirconCase& c = GetParam();
  RunState& r = run();
  const int n = 5, N = 4;
  r.AnalysisNum = N;
  r.IsotopeNum = n;
  r.ActiveSampNum = 4;
  r.QCIsotope.name = "91500";
  sheet::Sheet& calc = *book->sheet("Calculation");
  // The tested analysis has another name, so the mean stays 160 whatever its value.
  const char* names[] = {"91500", "91500", "Plesovice", "91500x"};
  const double ratios[] = {150, 170, 340, c.value};
  for (int i = 0; i < N; ++i) {
    calc.setValue(4 + i, 3, Value(names[i]));
    calc.setValue(4 + i, n + 7, Value(ratios[i]));
  }
  book->sheet("ElementSummary")->setValue(10 + 4, n + 10, Value(1));
  if (c.warned)
    ui::app().headless().queueAnswer(ui::MsgOK,
                                     std::string("The selected zircon standard for U-Pb dating could be wrong!"));
  navigation::CheckZirconStandard();
  EXPECT_EQ(ui::app().headless().shown().size(), c.warned ? 1u : 0u) << c.value;
  if (c.warned) { EXPECT_EQ(ui::app().headless().shown()[0].request.icon, ui::MsgIcon::Exclamation); }
}

TEST_F(Switching, NoZirconCheckForOtherAnalyses) {
  run().AnalysisNum = 2;
  run().IsotopeNum = 5;
  run().ActiveSampNum = 1;
  book->sheet("Calculation")->setValue(4, 3, Value("91500"));
  book->sheet("Calculation")->setValue(4, 12, Value(5.0));
  navigation::CheckZirconStandard();  // no box queued: a box would fail the test
  EXPECT_TRUE(ui::app().headless().shown().empty());
}

}  // namespace
// What a handler reaches without failing: a sheet or a fixed cell of the
// calculation workbook is there or is none (never a failure), and a bar takes
// a position only inside its range.
TEST_F(Switching, AHandlerFindsWhatIsThereAndABarTakesOnlyItsOwnPositions) {
  EXPECT_EQ(navigation::findCalculationSheet("Information"), book->sheet("Information"));
  EXPECT_EQ(navigation::findCalculationSheet("NoSuchSheet"), nullptr);
  EXPECT_TRUE(navigation::setCalculationCell(frame::CellId::FixedInterval, Value("Yes")));
  ASSERT_TRUE(navigation::calculationCell(frame::CellId::FixedInterval).has_value());
  EXPECT_EQ(*navigation::calculationCell(frame::CellId::FixedInterval), Value("Yes"));

  ui::Window w("Bars");
  w.setDesign([](ui::Window& d) { d.addScrollBar("Bar", true, nullptr, {0, 0, 100, 20}).setRange(1, 100); });
  w.load();
  auto& bar = w.get<ui::ScrollBar>("Bar");
  bar.setValue(5);
  struct Case {
    std::optional<int> position;
    bool taken;
    int after;
  };
  for (const Case& c : {Case{std::nullopt, false, 5}, Case{0, false, 5}, Case{101, false, 5}, Case{1, true, 1},
                        Case{100, true, 100}, Case{50, true, 50}}) {
    EXPECT_EQ(navigation::moveBarTo(bar, c.position), c.taken) << c.position.value_or(-1);
    EXPECT_EQ(bar.value(), c.after) << c.position.value_or(-1);
  }

  // Without a calculation workbook nothing is there, and nothing is written.
  run().ExcelApp = nullptr;
  run().ExcelBook = nullptr;
  EXPECT_EQ(navigation::openCalculationWorkbook(), nullptr);
  EXPECT_EQ(navigation::findCalculationSheet("Information"), nullptr);
  EXPECT_FALSE(navigation::calculationCell(frame::CellId::FixedInterval).has_value());
  EXPECT_FALSE(navigation::setCalculationCell(frame::CellId::FixedInterval, Value("")));
}

}  // namespace peltrix::testing
