// A small calculation workbook for the signal selection window: the named
// sheets, N synthetic analysis sheets with their interval cells, the run state
// of a laser run and the window installed afresh in a reset application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/save_close.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/run_fixture.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace peltrix::testing {

using sheet::Value;

// Header row of every analysis sheet. Readings start on row 29, and rows 26 and 27 turn the
// interval cells into sheet rows.
inline constexpr int kHeader = 28;

// Shape of a synthetic run. The defaults give an Agilent element-content silicate run of three
// analyses of 200 readings over three channels.
struct RunShape {
  peltrix::ProDataType type = ProDataType::LaserElementContent;
  std::string system;
  std::string sampleType = "Silicate";
  std::string make = "Agilent";
  int analyses = 3;
  // Analyses beyond the vector's size get 200 readings; an entry of 0 gives an analysis sheet with
  // no readings.
  std::vector<int> readings;  // per analysis; default 200 each
  int channels = 3;
  bool fixedIntegration = false;  // "Information" C82 "Yes"
  int online = 0;
  int singlePulse = 0;
};

// Each test builds its own workbook and window. SetUp and TearDown reset the global application,
// hooks and views so that no state passes between tests.
class SignalFixture : public RunWorkbookTest {
 protected:
  void SetUp() override {
    resetServices();
    navigation::resetNavigationHooks();
    navigation::workbookWindows().clear();
    ui::app().reset();
    frame::spreadsheetView() = frame::SpreadsheetView{};
    // The program's close question, as the program sets it at start.
    frame::programHooks().askCloseQuestion = app::AskCloseQuestion;
    // A new Application for each test; the companion workbooks are opened in it.
    excel = std::make_unique<sheet::Application>();
  }
  void TearDown() override {
    // Installing again drops the loaded window before the application and the hooks are reset.
    signalwindow::InstallSignalSelectionWindow();  // drops the loaded window
    ui::app().reset();
    navigation::resetNavigationHooks();
    RunWorkbookTest::TearDown();
  }

  // The workbook of a run of the given shape; analysis i has readings 0.1 s
  // apart, background before reading 30, signal after it, and the intervals
  // background 5-20, signal 40-90.
  void build(const RunShape& shape) {
    // The eight fixed sheets come first, and addAnalysis appends A1 to AN after them.
    openRunWorkbook("Run1", {"Information", "Calculation", "R.V.", "ForFigure", "ElementSummary", "Report",
                             "SignalSelection", "Figures"});
    RunState& r = run();
    r.WorkbookName = "Run1";
    r.ProDataType = shape.type;
    r.IsotopeSystem = kindNamed<IsotopeSystem>(shape.system).value();
    r.SampleType = SampleType(shape.sampleType);
    r.InstrumentMake = InstrumentMake(shape.make);
    r.OnlineMode = shape.online != 0;
    r.SinglePulseMode = shape.singlePulse != 0;
    r.UILanguage = "English";
    r.Captions[Caption::IntegratingTime] = "Integrating time: ";
    r.Captions[Caption::ShowEleStandards] = "Show element standards";
    r.Captions[Caption::ShowIsoStandards] = "Show isotope standards";
    r.Captions[Caption::ShowActiveAnalysis] = "Show active analysis";
    r.Captions[Caption::HideActiveAnalysis] = "Hide active analysis";
    r.ScrollThreshold = shape.type == ProDataType::LaserIsotopeAge ? 30 : 10;
    const int N = shape.analyses, n = shape.channels;
    // Ratio columns are 5 for a U-Pb age run, 1 when an isotope system is named, and 0 otherwise.
    // A U-Pb run with 3 channels therefore has DataColNum 8.
    const int ratios = shape.type == ProDataType::LaserIsotopeAge ? 5 : (shape.system.empty() ? 0 : 1);
    r.AnalysisNum = N;
    r.BlockOffset = N + 4;
    r.IsotopeNum = n;
    r.RatioNum = ratios;
    r.DataColNum = n + ratios;
    r.FFNum = 0;
    r.PlotRatioNum = shape.type == ProDataType::LaserIsotopeAge || shape.type == ProDataType::PbIsoRatio ? 5 : 1;
    r.RatioName(1) = shape.system.empty() ? "" : "87Sr/86Sr";
    r.HeaderRow = kHeader;
    r.FirstDataRow = kHeader + 1;
    // For N = 3 the summary value row is 18 and the uncertainty row is 25, each N + 4 rows below
    // the one before it.
    r.SummaryValueRow = 11 + N + 4;
    r.SummaryUncertRow = 11 + 2 * (N + 4);
    r.ReadingRate = 10;
    r.FixedIntegrationTime = 5;
    r.ActiveSampNum = 1;
    r.ActiveEleCol = 5;
    sheet::Sheet& inf = info();
    inf.setValue(81, 3, Value(5));
    // C82 "Yes" turns on fixed integration. R82C5 holds its length in seconds, and R84C4 holds the
    // U-Pb view selector.
    inf.setValue(82, 3, Value(shape.fixedIntegration ? "Yes" : ""));
    inf.setValue(82, 4, Value(2));
    inf.setValue(82, 5, Value(5));
    inf.setValue(84, 4, Value("Age"));
    for (int k = 1; k <= n; ++k) r.IsotopeTable(static_cast<std::size_t>(k)).label = "Ch" + std::to_string(k);
    int longest = 0;
    for (int i = 1; i <= N; ++i) {
      const int readings = i <= static_cast<int>(shape.readings.size()) ? shape.readings[i - 1] : 200;
      longest = std::max(longest, readings);
      addAnalysis(i, readings, n);
    }
    // DataRowCount follows the longest analysis, while SliceNum and TotalTime follow the first
    // one: 200 readings give 20 s.
    r.DataRowCount = longest;
    r.SliceNum = shape.readings.empty() ? 200 : shape.readings[0];
    r.TotalTime = 0.1 * r.SliceNum;
  }

  // Adds analysis sheet "A<i>" with time in column D in 0.1 s steps and channel c in column 4 + c.
  // Each reading is 100 times c plus j before reading 30 and 5000 times c plus j from reading 30
  // on: channel 1 gives 129 at reading 29 and 5030 at reading 30.
  sheet::Sheet& addAnalysis(int i, int readings, int channels) {
    const std::string name = "A" + std::to_string(i);
    sheet::Sheet& s = book->addSheet(name);
    s.setValue(kHeader, 4, Value("Time [Sec]"));
    for (int k = 0; k < channels; ++k) s.setValue(kHeader, 5 + k, Value("Ch" + std::to_string(k + 1)));
    std::vector<std::vector<Value>> block;
    for (int j = 1; j <= readings; ++j) {
      std::vector<Value> row{Value(0.1 * j)};
      for (int k = 0; k < channels; ++k) row.push_back(Value((j < 30 ? 100.0 : 5000.0) * (k + 1) + j));
      block.push_back(std::move(row));
    }
    // With no readings the range would end above its first row, so the block is skipped.
    if (readings > 0) s.cells(kHeader + 1, 4, kHeader + readings, 4 + channels).setValues(block);
    s.setValue(14, 3, Value(5));
    // The background end is Information R82C8 when that cell is set, otherwise 20.
    s.setFormula(15, 3, "=if('Information'!R82C8=\"\",20,'Information'!R82C8)");
    s.setValue(14, 2, Value(40));
    s.setValue(16, 2, Value(40));
    s.setValue(17, 2, Value(90));
    // R16C3 and R17C3 hold the signal interval in use. Without C82 they take the free bars R16C2
    // and R17C2. With C82 they take the start R14C2 and an end INT(R82C5 × 10) readings later, so
    // 5 s gives 40 + 50 = 90.
    s.setFormula(16, 3, "=IF('Information'!R82C3=\"\",R16C2,R14C2)");
    s.setFormula(17, 3, "=IF('Information'!R82C3=\"\",R17C2,INT('Information'!R82C5*10)+R16C3)");
    // Rows 26 and 27 add kHeader to turn reading indices into sheet rows, so background start 5
    // becomes row 33.
    s.setFormula(kHeader - 2, 2, "=R14C3+" + std::to_string(kHeader));
    s.setFormula(kHeader - 1, 2, "=R15C3+" + std::to_string(kHeader));
    s.setFormula(kHeader - 2, 3, "=R16C3+" + std::to_string(kHeader));
    s.setFormula(kHeader - 1, 3, "=R17C3+" + std::to_string(kHeader));
    s.setValue(kHeader - 2, 1, Value(kHeader + 100));
    s.setValue(kHeader - 1, 1, Value(kHeader + 150));
    run().AnalysisTable(static_cast<std::size_t>(i)).name = name;
    run().AnalysisTable(static_cast<std::size_t>(i)).sample = "S" + std::to_string(i);
    // Information row 100 + i lists the sheet name and the sample name; the isotope-ratio
    // companion reads this block.
    info().setValue(100 + i, 1, Value(name));
    info().setValue(100 + i, 2, Value("S" + std::to_string(i)));
    return s;
  }

  // Installs and loads the window (its set-up runs).
  ui::Window& open() {
    signalwindow::InstallSignalSelectionWindow();
    ui::Window& w = signalwindow::ChooseIntegral();
    w.load();
    return w;
  }

  sheet::Sheet& info() { return sheetNamed("Information"); }
  ui::ScrollBar& bar(ui::Window& w, const char* name) { return w.get<ui::ScrollBar>(name); }
  // The headless front end queues the answers for message boxes and records the boxes it shows.
  ui::HeadlessFrontEnd& boxes() { return ui::app().headless(); }
};

}  // namespace peltrix::testing
