// A laser element-content run of a generated batch driven through the windows,
// saved, reopened in a fresh program run and continued; the close question;
// failed saves; the reopening's own failures.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "app/tests/run_fixture.h"
#include "calibration/run_bridge.h"
#include "calibration/strategy_cells.h"
#include "calibrationwindow/califigure.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "tests/support/run_fixture.h"

namespace peltrix::testing {
namespace {

using Snapshot = std::vector<std::pair<std::string, Variant>>;

// Every member the reopening restores (and the anchors it recomputes).
Snapshot restoredMembers() {
  const RunState& r = run();
  Snapshot s = {
      {"DataKind", kindCell(r.DataKind)}, {"ProDataType", kindCell(r.ProDataType)}, {"RunName", Variant(r.RunName)},
      {"OxideCorrOn", Variant(double(r.OxideCorrOn))}, {"SaveFolder", Variant(r.SaveFolder.string())},
      {"SampleOwner", Variant(r.SampleOwner)}, {"AnalyzerName", Variant(r.AnalyzerName)}, {"InstrumentMake", r.InstrumentMake.cell()},
      {"FilePrefix", Variant(r.FilePrefix)}, {"IsotopeNum", r.IsotopeNum}, {"DataColNum", r.DataColNum},
      {"BlankNum", r.BlankNum}, {"SampleType", r.SampleType.cell()}, {"StdAnalysisNum", r.StdAnalysisNum},
      {"StdNum", r.StdNum}, {"EleStdNum", r.EleStdNum}, {"EleStdAnalysisNum", r.EleStdAnalysisNum},
      {"IsoStdNum", r.IsoStdNum}, {"IsoStdAnalysisNum", r.IsoStdAnalysisNum}, {"IsotopeSystem", kindCell(r.IsotopeSystem)},
      {"QCAnalysisNum", r.QCAnalysisNum}, {"AnalysisNum", r.AnalysisNum},
      {"ReportedSampleNum", r.ReportedSampleNum ? Variant(*r.ReportedSampleNum) : Variant()}, {"QCIsotope.name", r.QCIsotope.name}, {"QCIsotope.count", r.QCIsotope.count},
      {"QCElement.name", r.QCElement.name}, {"QCElement.count", r.QCElement.count}, {"HeaderRow", r.HeaderRow},
      {"DataRowCount", r.DataRowCount ? Variant(*r.DataRowCount) : Variant()}, {"TotalTime", numberCell(r.TotalTime)}, {"FirstDataRow", r.FirstDataRow},
      {"LastDataRow", r.LastDataRow}, {"ActiveStdNum", r.ActiveStdNum}, {"ActiveEleCol", r.ActiveEleCol},
      {"ActiveSampNum", r.ActiveSampNum}, {"InternalStandard", Variant(r.InternalStandard)},
      {"InternalStdIndex", r.InternalStdIndex ? Variant(*r.InternalStdIndex) : Variant()}, {"CalibrationStrategy", kindCell(r.CalibrationStrategy)},
      {"FixedIntegrationTime", numberCell(r.FixedIntegrationTime)}, {"ReadingRate", Variant(double(r.ReadingRate))},
      {"SinglePulseMode", Variant(double(r.SinglePulseMode))}, {"NISCaption", r.Captions[Caption::NIS]},
      {"BlockOffset", r.BlockOffset}, {"CalcFirstRow", r.CalcFirstRow}, {"CalcDriftRow", r.CalcDriftRow},
      {"SummaryValueRow", r.SummaryValueRow}, {"SummaryLODRow", r.SummaryLODRow}, {"CaliSlopeRow", r.CaliSlopeRow},
      {"CaliInterceptRow", r.CaliInterceptRow}};
  for (std::size_t k = 1; k <= 6; ++k)
    s.push_back({"ChartObjectIndex(" + std::to_string(k) + ")", Variant(double(r.ChartObjectIndex(k)))});
  const auto N = static_cast<std::size_t>(r.AnalysisNum);
  for (std::size_t i = 1; i <= N; ++i) {
    s.push_back({"AnalysisTable(" + std::to_string(i) + ").name", r.AnalysisTable(i).name});
    s.push_back({"AnalysisTable(" + std::to_string(i) + ").sample", r.AnalysisTable(i).sample});
  }
  const auto n = static_cast<std::size_t>(r.DataColNum);
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string entry = "IsotopeTable(" + std::to_string(i) + ").";
    s.push_back({entry + "label", Variant(r.IsotopeTable(i).label)});
    s.push_back({entry + "symbol", Variant(r.IsotopeTable(i).symbol)});
    s.push_back({entry + "mass", Variant(r.IsotopeTable(i).mass)});
  }
  return s;
}

class LaserRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    batch_ = generate(12);
  }
  // Starts the program and runs the batch up to the signal selection window.
  void runBatch() {
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1);
  }
  fs::path resultFile() const { return laserOut() / (run().RunName + "_DataSummary.xlsx"); }
  // A fresh program run reopening the named result.
  int reopen(const std::string& fileName, const std::string& answers = "") {
    restartProgram();
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 \"" + fileName + "\"\n" +
                  answers + "click ChangeCalibratedData.Command1\n");
  }
  double content(int analysis, int channel) {
    return sheetOf("ElementSummary")
        .value(static_cast<int>(variantNumber(run().SummaryValueRow)) + analysis - 1, 4 + channel)
        .number();
  }
  samplegen::Batch batch_;
};

TEST_F(LaserRun, TheRunEndsInTheSignalWindowWithContentsInReport) {
  runBatch();
  EXPECT_FALSE(shell::WelcomeF().visible());
  EXPECT_TRUE(frame::spreadsheetView().visible);
  EXPECT_EQ(ui::app().progress().text(), "Drawing Plots for Signal Selection!");
  EXPECT_EQ(run().AnalysisNum, 12);
  // Report row 4 + a mirrors analysis a; an unknown has numeric contents.
  int unknown = 0;
  for (std::size_t a = 0; a < batch_.analyses.size(); ++a)
    if (batch_.analyses[a].role == "Unknown") unknown = static_cast<int>(a) + 1;
  ASSERT_GT(unknown, 0);
  sheet::Sheet& report = sheetOf("Report");
  EXPECT_EQ(report.text(4 + unknown, 2), batch_.analyses[unknown - 1].name);
  EXPECT_TRUE(report.value(4 + unknown, 5).isNumber());
  EXPECT_GT(report.value(4 + unknown, 5).number(), 0);
  // The working sheets are very hidden; the result sheets stay.
  EXPECT_EQ(sheetOf("Calculation").visibility(), sheet::Visibility::VeryHidden);
  EXPECT_EQ(sheetOf("Report").visibility(), sheet::Visibility::Visible);
}

TEST_F(LaserRun, SaveReopenRestoresTheRunStateAndTheRunContinues) {
  runBatch();
  Snapshot before = restoredMembers();
  ASSERT_EQ(script("save\n"), -1);
  const fs::path file = resultFile();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(run().WorkbookName, file.filename().string());

  ASSERT_EQ(reopen(file.filename().string()), -1);
  EXPECT_TRUE(ui::app().window("ChooseIntegral").visible());
  EXPECT_TRUE(run().ReopenFlag);
  EXPECT_EQ(run().ReopenedWorkbookFolder.string(), laserOut().string());
  EXPECT_EQ(run().WorkbookName, file.filename().string());
  EXPECT_EQ(sheetOf("SignalSelection").visibility(), sheet::Visibility::Visible);
  // LastDataRow is the last reading row of the analysis processed last; the
  // reopening sets it from the longest analysis (FirstDataRow + DataRowCount).
  // ActiveStdNum is the signal selection window's; until that window keeps it,
  // "Information" D41 holds the frame's default 1.
  std::map<std::string, Variant> saved(before.begin(), before.end());
  for (auto& [name, value] : before) {
    if (name == "LastDataRow") value = variantNumber(saved["FirstDataRow"]) + variantNumber(saved["DataRowCount"]);
    if (name == "ActiveStdNum" && variantNumber(value) == 0) value = 1.0;
  }
  const Snapshot after = restoredMembers();
  ASSERT_EQ(after.size(), before.size());
  // Compared as the run state compares its members (an empty cell equals 0 and "").
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(variantEquals(after[i].second, before[i].second))
        << after[i].first << ": reopened \"" << variantText(after[i].second) << "\", before \""
        << variantText(before[i].second) << "\"";

  // Continue: a narrower signal interval of an unknown changes its contents;
  // saving writes the same file in place.
  int a = 0;
  for (std::size_t i = 0; i < batch_.analyses.size(); ++i)
    if (batch_.analyses[i].role == "Unknown") a = static_cast<int>(i) + 1;
  const int H = run().HeaderRow;
  sheet::Sheet& analysisSheet = sheetOf(run().AnalysisTable(a).name.c_str());
  const double first = analysisSheet.value(H - 2, 3).number(), last = analysisSheet.value(H - 1, 3).number();
  ASSERT_GT(last - first, 40);
  const double old = content(a, 1);
  analysisSheet.setValue(H - 1, 3, Variant(first + 15));
  const double changed = content(a, 1);
  EXPECT_NE(changed, old);
  const auto stamp = fs::last_write_time(file);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(script("save\n"), -1);
  EXPECT_GT(fs::last_write_time(file), stamp);
  EXPECT_EQ(std::distance(fs::directory_iterator(laserOut()), fs::directory_iterator{}), 1);

  ASSERT_EQ(reopen(file.filename().string()), -1);
  EXPECT_DOUBLE_EQ(content(a, 1), changed);
}

// Every cell of the cell map holds what its kind says, survives saving and
// opening the file, and the reopening reads it back: the strategy cells too,
// with a strategy other than the frame's default.
TEST_F(LaserRun, EveryMapCellSurvivesSavingAndReopening) {
  runBatch();
  const std::string element = run().IsotopeTable(3).label;
  calibration::setCalibrationStrategy(CalibrationStrategy::InternalStandard, element, 3);
  sheet::Workbook& book = *run().ExcelBook;
  struct Entry {
    Variant value;
    std::string formula;
  };
  auto entry = [](sheet::Workbook& wb, const frame::FrameCell& c) {
    return Entry{frame::readCell(wb, c.id), wb.sheet(c.sheet)->formula(c.row, c.col)};
  };
  std::vector<Entry> before;
  int filled = 0;
  for (const frame::FrameCell& c : frame::kFrameCells) {
    SCOPED_TRACE(std::string(c.name) + " " + frame::a1(c.id));
    const Entry e = entry(book, c);
    before.push_back(e);
    if (!variantIsBlank(e.value)) ++filled;
    switch (c.kind) {
      case frame::CellKind::Number: EXPECT_TRUE(e.value.isNumber() || e.value.isEmpty()); break;
      case frame::CellKind::Text: EXPECT_TRUE(e.value.isText() || e.value.isEmpty()); break;
      case frame::CellKind::ShownName: EXPECT_TRUE(e.value.isText()); break;
      case frame::CellKind::Value: break;
    }
  }
  EXPECT_GE(filled, 50);
  EXPECT_EQ(frame::ref(frame::CellId::QCIsotopeName), "Information!R33C4");
  EXPECT_EQ(frame::a1(frame::CellId::NormalizationCode), "D10");

  ASSERT_EQ(script("save\n"), -1);
  const fs::path file = resultFile();
  auto compare = [&](sheet::Workbook& wb) {
    for (std::size_t i = 0; i < frame::kFrameCells.size(); ++i) {
      const frame::FrameCell& c = frame::kFrameCells[i];
      const Entry e = entry(wb, c);
      EXPECT_EQ(e.value, before[i].value) << c.name << ": \"" << variantText(e.value) << "\" after, \""
                                          << variantText(before[i].value) << "\" before";
      EXPECT_EQ(e.formula, before[i].formula) << c.name;
    }
  };
  {
    sheet::Application other;
    SCOPED_TRACE("opened");
    compare(sheet::openWorkbook(other, file.string()));
  }
  ASSERT_EQ(reopen(file.filename().string()), -1);
  SCOPED_TRACE("reopened");
  compare(*run().ExcelBook);
  EXPECT_EQ(run().CalibrationStrategy, CalibrationStrategy::InternalStandard);
  EXPECT_EQ(run().InternalStandard, element);
  EXPECT_EQ(run().InternalStdIndex, 3);
}

// The main setting window may still be open when a reopening starts; a
// calculation started from it afterwards is a new run: it writes its analysis
// rows and saves under its own result name, not over the reopened file.
TEST_F(LaserRun, ANewCalculationAfterAReopeningIsANewRun) {
  runBatch();
  ASSERT_EQ(script("save\n"), -1);
  const fs::path fresh = resultFile(), old = laserOut() / "Old_DataSummary.xlsx";
  fs::rename(fresh, old);
  restartProgram();
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 " +
                   old.filename().string() + "\nclick ChangeCalibratedData.Command1\nwait ChooseIntegral\n"),
            -1);
  ASSERT_TRUE(run().ReopenFlag);
  const auto oldStamp = fs::last_write_time(old);
  ASSERT_EQ(script("click PeltrixM.DataCalibration\nsave\n"), -1);
  EXPECT_FALSE(run().ReopenFlag);
  EXPECT_EQ(sheetOf("Information").value(101, 1), Variant(batch_.analyses[0].name));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_EQ(fs::last_write_time(old), oldStamp);
}

TEST_F(LaserRun, CloseQuestionYesSavesNoDiscardsCancelStays) {
  runBatch();
  const std::string q = "answer %s \"Do you want to save the results? \"\nclose ChooseIntegral\n";
  const auto line = [&](const char* answer) {
    std::string s = q;
    s.replace(s.find("%s"), 2, answer);
    return s;
  };
  EXPECT_EQ(script(line("Cancel")), -1);
  EXPECT_TRUE(ui::app().window("ChooseIntegral").visible());
  EXPECT_NE(run().ExcelBook, nullptr);
  EXPECT_FALSE(fs::exists(resultFile()));

  EXPECT_EQ(script(line("Yes")), 0);
  EXPECT_TRUE(fs::exists(resultFile()));
  EXPECT_EQ(run().ExcelApp, nullptr);
  EXPECT_FALSE(frame::spreadsheetView().fullScreen);
  EXPECT_TRUE(frame::spreadsheetView().alerts);

  const fs::path saved = resultFile();
  restartProgram();
  fs::remove(saved);
  runBatch();
  EXPECT_EQ(script(line("No")), 0);
  EXPECT_FALSE(fs::exists(resultFile()));
  EXPECT_EQ(run().ExcelApp, nullptr);
}

// A save that cannot happen is reported and the work stays open; once the
// folder exists, closing with Yes saves.
TEST_F(LaserRun, AFailedSaveIsReportedAndTheSessionStaysOpen) {
  runBatch();
  run().LaserOutputFolder = (dir_ / "missing").string();
  ui::app().headless().clear();  // the run's notices
  ASSERT_EQ(script("save\n"), 2) << "an unanswered message box shows that the failure was reported";
  ASSERT_EQ(ui::app().headless().shown().size(), 1u);
  const std::string message = ui::app().headless().shown().back().request.prompt;
  EXPECT_NE(message.find("missing"), std::string::npos) << message;
  EXPECT_NE(message.find("stays open"), std::string::npos) << message;

  // The script's save fails with it (answered or not); the close saves and
  // fails too, and the work stays open.
  ui::app().headless().clear();
  EXPECT_EQ(script("answer OK\nsave\n"), 2);
  EXPECT_TRUE(app::SaveFailedSinceLastSave());
  EXPECT_EQ(script("answer Yes \"Do you want to save the results? \"\nanswer OK\nclose ChooseIntegral\n"), -1);
  EXPECT_TRUE(ui::app().window("ChooseIntegral").visible());
  ASSERT_NE(run().ExcelBook, nullptr);

  fs::create_directories(dir_ / "missing");
  EXPECT_EQ(script("answer Yes \"Do you want to save the results? \"\nclose ChooseIntegral\n"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "missing" / (run().RunName + "_DataSummary.xlsx")));
  EXPECT_FALSE(app::SaveFailedSinceLastSave());
}

TEST_F(LaserRun, AResultNameCannotLeaveItsFolder) {
  runBatch();
  for (const char* name : {"../escape", "a/b", "x\\y"}) {
    SCOPED_TRACE(name);
    run().RunName = std::string(name);
    ui::app().headless().clear();
    EXPECT_EQ(script("answer OK\nsave\n"), 2);
    ASSERT_EQ(ui::app().headless().shown().size(), 1u);
    EXPECT_NE(ui::app().headless().shown()[0].request.prompt.find("must not contain"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "escape_DataSummary.xlsx"));
  EXPECT_EQ(std::distance(fs::directory_iterator(laserOut()), fs::directory_iterator{}), 0);
}

// The reopening's own failures and the rules of its restore.
TEST_F(LaserRun, ReopeningCases) {
  runBatch();
  ASSERT_EQ(script("save\n"), -1);
  const fs::path file = resultFile();
  const auto variant = [&](const std::string& name, const std::function<void(sheet::Workbook&)>& change) {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, file.string());
    change(wb);
    sheet::saveWorkbook(wb, (laserOut() / name).string());
    return name;
  };
  // More analyses than the tables hold: the message, the instance quits, the program ends.
  const std::string tooMany = variant("TooMany_DataSummary.xlsx", [](sheet::Workbook& wb) {
    wb.sheet("Information")->setValue(5, 3, Variant(501.0));
  });
  EXPECT_EQ(reopen(tooMany, "answer OK \"No calculated data was found to be changed!\"\n"), 1);
  EXPECT_EQ(run().ExcelApp, nullptr);

  // The recorded window height sets the zoom; an empty total time is the
  // longest time of the first analysis; an empty analysis row takes its names
  // from "Calculation".
  const std::string zoom = variant("Zoom_DataSummary.xlsx", [](sheet::Workbook& wb) {
    sheet::Sheet& info = *wb.sheet("Information");
    info.setValue(13, 4, Variant(800.0));
    info.setValue(82, 6, Variant(0.0));
    info.setValue(102, 1, Variant());
    info.setValue(102, 2, Variant());
  });
  ASSERT_EQ(reopen(zoom), -1);
  EXPECT_EQ(app::ReopenedZoom(), 80);  // 640 / 800
  EXPECT_GT(run().TotalTime.value_or(0), 60);
  EXPECT_EQ(run().AnalysisTable(2).name, batch_.analyses[1].name);
  EXPECT_EQ(run().AnalysisTable(2).sample, batch_.analyses[1].sample);

  // A result saved before the channels' names were kept in "Information" names
  // them by element and mass; one without its first analysis sheet takes the
  // reading after the label row as the first.
  const std::string older = variant("Older_DataSummary.xlsx", [&](sheet::Workbook& wb) {
    const std::int32_t names = frame::channel_names::kRow;
    wb.sheet("Information")->clearContents(sheet::CellRect{names, 1, names, 210});
    wb.removeSheet(*wb.sheet(batch_.analyses[0].name));
  });
  // The signal window, which opens on the first analysis, says it cannot show it.
  ASSERT_EQ(reopen(older, "answer OK \"The workbook has no analysis sheet \\\"" + batch_.analyses[0].name +
                              "\\\": its signal cannot be shown.\"\n"),
            -1);
  EXPECT_EQ(run().FirstDataRow, run().HeaderRow + 1);
  for (std::size_t k = 1; k <= batch_.channels.size(); ++k)
    EXPECT_EQ(run().IsotopeTable(k).label,
              batch_.channels[k - 1].element + std::to_string(batch_.channels[k - 1].mass));

  // A workbook without "Information": the program ends with a report.
  const std::string broken = variant("Broken_DataSummary.xlsx", [](sheet::Workbook& wb) {
    wb.sheet("Information")->rename("Info2");
  });
  EXPECT_EQ(reopen(broken), 1);
  ASSERT_FALSE(ui::app().headless().failures().empty());
  EXPECT_NE(ui::app().headless().failures().back().find("Information"), std::string::npos);

  // A count of analyses that is no whole number the program saves (a text, below
  // zero): the reopening stops with a report naming it instead of taking 0.
  for (const Variant& bad : {Variant("twelve"), Variant(-3.0)}) {
    SCOPED_TRACE(variantText(bad));
    const std::string badCount = variant("BadCount_DataSummary.xlsx", [&](sheet::Workbook& wb) {
      wb.sheet("Information")->setValue(5, 3, bad);
    });
    EXPECT_EQ(reopen(badCount), 1);
    ASSERT_FALSE(ui::app().headless().failures().empty());
    EXPECT_NE(ui::app().headless().failures().back().find(variantText(bad)), std::string::npos);
  }

  // A make of the laboratory's own stands in C19 as it was written: the
  // reopening keeps its text.
  const std::string ownMake = variant("OwnMake_DataSummary.xlsx", [](sheet::Workbook& wb) {
    wb.sheet("Information")->range("C19").setValue(Variant("iCAP RQ"));
  });
  ASSERT_EQ(reopen(ownMake), -1);
  EXPECT_EQ(run().InstrumentMake.text(), "iCAP RQ");
  EXPECT_EQ(run().InstrumentMake.kind(), MakeKind::Other);

  // An isotope system, a calculation type or a calibration strategy that the
  // program never writes: the reopening stops with a report naming the cell
  // and the text instead of taking none.
  for (const auto& [cell, text] : {std::pair{"G16", "sr"}, {"D16", "LaserElementcontent"}, {"E16", "MCF data"}}) {
    SCOPED_TRACE(cell);
    const std::string badKind = variant(std::string("BadKind") + cell + "_DataSummary.xlsx", [&](sheet::Workbook& wb) {
      wb.sheet("Information")->range(cell).setValue(Variant(text));
    });
    EXPECT_EQ(reopen(badKind), 1);
    ASSERT_FALSE(ui::app().headless().failures().empty());
    const std::string& said = ui::app().headless().failures().back();
    EXPECT_NE(said.find("cell " + std::string(cell) + " of \"Information\" holds \"" + text + "\""),
              std::string::npos)
        << said;
  }

  // "Next" without a file.
  restartProgram();
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(script("menu WelcomeF MainFun > ChangeCalData\nclick ChangeCalibratedData.Command1\n"), 1);
}

TEST_F(LaserRun, TheReopeningWindowBrowsesTheResultFolders) {
  ASSERT_EQ(start(), -1);
  fs::create_directories(dir_ / "elsewhere");
  // Every result the program saves in a folder, a first one and those saved
  // beside it (_2, _3), and nothing else, from the window's opening on and
  // again after the solution results.
  for (const char* file : {"R_DataSummary.xlsx", "R_DataSummary_2.xlsx", "R_DataSummary_3.xlsx", "notes.txt"})
    std::ofstream(laserOut() / file) << "x";
  const std::string laserResults =
      "check ChangeCalibratedData.File1.ListCount 3\n"
      "pick ChangeCalibratedData.File1 R_DataSummary.xlsx\n"
      "pick ChangeCalibratedData.File1 R_DataSummary_2.xlsx\n"
      "pick ChangeCalibratedData.File1 R_DataSummary_3.xlsx\n";
  ASSERT_EQ(script("menu WelcomeF MainFun > ChangeCalData\n"
                   "check ChangeCalibratedData.Dir1 \"" + laserOut().string() + "\"\n"
                   "check ChangeCalibratedData.File1.Pattern *DataSummary*\n" + laserResults +
                   "click ChangeCalibratedData.SolutionAnalysis\n"
                   "check ChangeCalibratedData.Dir1 \"" + (dir_ / "SOL").string() + "\"\n"
                   "check ChangeCalibratedData.File1.Pattern *CalibratedData*\n"
                   "set ChangeCalibratedData.Dir1 \"" + (dir_ / "elsewhere").string() + "\"\n"
                   "click ChangeCalibratedData.LAICPMSAnalysis\n"
                   "check ChangeCalibratedData.Dir1 \"" + laserOut().string() + "\"\n"
                   "check ChangeCalibratedData.File1.Pattern *DataSummary*\n" + laserResults),
            -1);
  EXPECT_EQ(setting("openChangefilepath"), (dir_ / "elsewhere").string());
  // A later program run returns to it.
  restartProgram();
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(script("menu WelcomeF MainFun > ChangeCalData\nclick ChangeCalibratedData.GotoLastFolder\n"
                   "check ChangeCalibratedData.Dir1 \"" + (dir_ / "elsewhere").string() + "\"\n"),
            -1);
  // A laser result folder that does not exist ends the program after the message.
  restartProgram();
  ASSERT_EQ(start(), -1);
  fs::remove_all(laserOut());
  EXPECT_EQ(script("answer OK \"The folder for saving the calculated data was not existed! Please correct the setting "
                   "in the file of <\\\\Peltrix\\\\PersonalizedSetting\\\\Setting.txt>!\"\n"
                   "menu WelcomeF MainFun > ChangeCalData\n"),
            1);
}

// Program runs one after another in one process (each a fresh program, as a
// new process starts it) of batches whose files bear the same names in two
// folders: a carbonate session, then a glass session with other channels and
// an unknown's Sr at half its material's content. Each run's calibration
// window lists its own batch's channels, and each saved result holds its own
// batch's numbers: the readings of its raw files, and the unknown's Sr as its
// truth has it.
TEST_F(LaserRun, EachProgramRunInOneProcessHoldsItsOwnBatch) {
  struct Session {
    const char* folder;
    samplegen::Kind kind;
    const char* sampleType;
    const char* qc;
    const char* normalising;
    double unknownSr;  // the unknown's Sr, times its material's
  };
  const Session sessions[] = {{"carbonate", samplegen::Kind::Carbonate, "Carbonate", "NIST-612", "Ca43", 1},
                              {"glass", samplegen::Kind::ElementContent, "Silicate", "BCR-2G", "Si29", 0.5}};
  constexpr int kUnknown = 5;  // HK17 in a batch of twelve
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.folder);
    restartProgram();
    fs::remove_all(laserOut());
    fs::create_directories(laserOut());
    samplegen::Options o;
    o.analyses = 12;
    o.kind = s.kind;
    o.outDir = raw_ / s.folder;
    if (s.unknownSr != 1) {
      o.offElement = "Sr";
      o.offAnalysis = kUnknown;
      o.offFactor = s.unknownSr;
    }
    const samplegen::Batch batch = samplegen::generateBatch(o);
    ASSERT_EQ(batch.analyses[kUnknown - 1].role, "Unknown");

    std::string choices = laserRunChoices();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{raw_.string() + "\"", o.outDir.string() + "\""},
                                   {"SampleType Silicate", std::string("SampleType ") + s.sampleType},
                                   {"ICPQCEle BCR-2G", std::string("ICPQCEle ") + s.qc}})
      choices.replace(choices.find(from), from.size(), to);
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(script("notices pass\n" + choices + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n" +
                     "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"),
              -1);
    std::vector<std::string> channels;
    for (const samplegen::Channel& ch : batch.channels) channels.push_back(ch.label());
    EXPECT_EQ(calibrationwindow::CaliFigure().get<ui::ComboBox>("ElementName").items(), channels);
    ASSERT_EQ(script(std::string("check CaliFigure.AYCFData.Checked 1\npick CaliFigure.ElementName ") + s.normalising +
                     "\nclick CaliFigure.ChooseNIS\nanswer Yes \"Do you want to save the results? \"\n"
                     "close CaliFigure\n"),
              0);

    sheet::Application app;
    sheet::Workbook& saved = sheet::openWorkbook(app, resultFile().string());
    app.calculateFull();
    // The first reading of the first analysis, below its row of labels: the
    // time and every channel as its raw file has them.
    namespace columns = frame::analysis_sheet_columns;
    sheet::Sheet& first = *saved.sheet(batch.analyses[0].name);
    const std::vector<double> reading = readRawReadings(samplegen::dataFilePath(o, batch.analyses[0].name)).at(0);
    int labels = 1;
    while (labels < frame::first_reading_search::kLastTimeRow && first.text(labels, columns::kTime).rfind("Time", 0) != 0)
      ++labels;
    for (std::size_t k = 0; k < reading.size(); ++k)
      EXPECT_DOUBLE_EQ(first.value(labels + 1, columns::kTime + static_cast<int>(k)).number(), reading[k])
          << "column " << k;
    // The unknown's Sr within 10 % of its truth (half its material's in the glass session).
    sheet::Sheet& calc = *saved.sheet("Calculation");
    sheet::Sheet& es = *saved.sheet("ElementSummary");
    std::size_t sr = 0;
    while (sr < batch.channels.size() && batch.channels[sr].element != std::string("Sr")) ++sr;
    ASSERT_LT(sr, batch.channels.size());
    const int column = frame::summary_columns::kFirstElement + static_cast<int>(sr);
    ASSERT_EQ(calc.text(1, column), "Sr");
    EXPECT_NEAR(es.value(static_cast<int>(variantNumber(run().SummaryValueRow)) + kUnknown - 1, column).number() /
                    batch.analyses[kUnknown - 1].content[sr],
                1, 0.1);
  }
}

}  // namespace
}  // namespace peltrix::testing
