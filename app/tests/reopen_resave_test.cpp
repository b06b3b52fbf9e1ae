// A saved result reopened ("MainFunctions" > "Change calculated data") in a
// fresh program and saved again without a change, its windows opened as the
// analyst opens them, is the workbook the run saved, cell for cell: the run's
// choices (strategy, normalising or internal-standard element and contents,
// standards, drift and unit of an element, the analysis on show and its
// interval) come back, the channels keep the names the raw data gave them, and
// the reading rows are those of the run. Element contents of a Thermo iCAP Q
// (Qtegra) batch normalised to 29Si and with 43Ca as internal standard, U-Pb
// ages, Sr isotope ratios and a solution run, each driven through Peltrix by UI
// scripts as a laboratory drives it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/program_files.h"
#include "tests/support/workbook_compare.h"
#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// The scripts of one run type: the main setting window's lines of the run, the
// choices made in its result windows, and what the reopened windows show.
struct Scripts {
  std::string run;                  // from the make to "Calibration + Correction"
  std::string signalWindow;         // laser runs: choices in the signal selection window
  std::string calibrationWindow;    // choices in the calibration window
  std::string reopenedSignal;       // checks of the reopened signal selection window
  std::string reopenedCalibration;  // checks of the reopened calibration window
};

struct ResaveCase {
  const char* name;
  bool solution;
  // Writes the batch into the folder and gives the scripts; channels are named
  // by the generator's labels of the raw data.
  std::function<Scripts(const fs::path&)> prepare;
};

// The main setting window's lines of a laser run of the generated batch in `folder`.
std::string laserRun(const fs::path& folder, const std::string& make, const std::string& type) {
  return "pick PeltrixM.DataForm \"" + make + "\"\n" + type + "set PeltrixM.Dir1 \"" + folder.string() +
         "\"\npick PeltrixM.File1 LA25_List.xlsx\nset PeltrixM.prefile LA25\n";
}

// The channel label of the generated batch for an element and mass ("29Si" in a Qtegra export).
std::string channelLabel(const samplegen::Batch& b, const std::string& element, int mass) {
  for (const samplegen::Channel& c : b.channels)
    if (c.element == element && c.mass == mass) return c.label();
  ADD_FAILURE() << "the batch measures no " << element << mass;
  return element + std::to_string(mass);
}

// A Thermo iCAP Q batch of element contents run against BCR-2G, with the analysis
// on show and its signal start chosen in the signal window, `strategy` in the
// calibration window and, after it, another element's unit, drift correction and
// standards, the chart left on a third element with its own calibration mode.
Scripts icapQ(const fs::path& folder, const std::function<std::string(const samplegen::Batch&)>& strategy,
              const std::string& reopenedStrategy) {
  samplegen::Options o;
  o.analyses = 12;
  o.layout = samplegen::Layout::Qtegra;
  o.outDir = folder;
  const samplegen::Batch b = samplegen::generateBatch(o);
  const std::string shown = channelLabel(b, "La", 139);
  Scripts s;
  s.run = laserRun(folder, "iCAP Q", "click PeltrixM.LaserEleContent\n") +
          "pick PeltrixM.SampleType Silicate\nset PeltrixM.ICPQCEle BCR-2G\n";
  s.signalWindow = "pick ChooseIntegral.Analyses LA25003\nset ChooseIntegral.SignalStart 80\n";
  s.calibrationWindow = strategy(b) + "pick CaliFigure.ElementName \"" + channelLabel(b, "Ba", 137) +
                        "\"\n"
                        "pick CaliFigure.EleUnit major\n"
                        "click CaliFigure.TDCor\n"
                        "pick CaliFigure.Standards 1_Blank\n"
                        "click CaliFigure.DeloneSoneE\n"
                        "click CaliFigure.ConfirmEleC\n"
                        "pick CaliFigure.ElementName \"" +
                        shown + "\"\nclick CaliFigure.SimpleLinearFit\n";
  s.reopenedSignal = "check ChooseIntegral.Analyses LA25003\ncheck ChooseIntegral.SignalStart 80\n";
  s.reopenedCalibration = "check CaliFigure.ElementName \"" + shown + "\"\ncheck CaliFigure.ChooseNIS 1\n" +
                          reopenedStrategy + "\n";
  return s;
}

const ResaveCase kCases[] = {
    {"IcapQNormalisedTo29Si", false,
     [](const fs::path& folder) {
       return icapQ(
           folder,
           [](const samplegen::Batch& b) {
             return "check CaliFigure.AYCFData.Checked 1\npick CaliFigure.ElementName \"" + channelLabel(b, "Si", 29) +
                    "\"\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n";
           },
           "check CaliFigure.AYCFData.Checked 1\ncheck CaliFigure.ChooseNIS.Caption \"Selecting normalizing "
           "element/29Si\"");
     }},
    {"IcapQWith43CaAsInternalStandard", false,
     [](const fs::path& folder) {
       return icapQ(
           folder,
           [](const samplegen::Batch& b) {
             return "pick CaliFigure.ElementName \"" + channelLabel(b, "Ca", 43) +
                    "\"\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n"
                    "cell Information!H@* 7.5\n"
                    "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                    "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                    "check CaliFigure.ESISData.Checked 1\n";
           },
           "check CaliFigure.ESISData.Checked 1\ncheck CaliFigure.ChooseNIS.Caption \"Selecting internal standard "
           "element/43Ca\"");
     }},
    {"UPbAges", false,
     [](const fs::path& folder) {
       samplegen::Options o;
       o.analyses = 14;
       o.kind = samplegen::Kind::UPb;
       o.outDir = folder;
       samplegen::generateBatch(o);
       Scripts s;
       s.run = laserRun(folder, "Agilent", "click PeltrixM.LaserIsoAge\n") +
               "pick PeltrixM.SampleType Zircon\nset PeltrixM.ICPQCIso 91500\n";
       s.signalWindow = "pick ChooseIntegral.Analyses LA25004\n";
       s.reopenedSignal = "check ChooseIntegral.Analyses LA25004\n";
       return s;
     }},
    {"SrIsotopeRatios", false,
     [](const fs::path& folder) {
       samplegen::Options o;
       o.analyses = 20;
       o.kind = samplegen::Kind::Sr;
       o.outDir = folder;
       samplegen::generateBatch(o);
       Scripts s;
       s.run = laserRun(folder, "Agilent", "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Sr\n") +
               "set PeltrixM.ICPQCIso \"NIST SRM 987\"\n";
       return s;
     }},
    {"Solution", true,
     [](const fs::path& folder) {
       samplegen::SolutionOptions o;
       o.outDir = folder;
       const samplegen::SolutionBatch b = samplegen::generateSolutionBatch(o);
       const std::string file = b.exportPath.filename().string();
       Scripts s;
       s.run = "pick PeltrixM.DataForm Agilent\nclick PeltrixM.SolutionEle\nclick PeltrixM.OxideCor\n"
               "set PeltrixM.Dir1 \"" + folder.string() +
               "\"\n"
               "answer OK \"Please confirm that the samples in " + file +
               " are correctly displayed by TIME! \"\n"
               "pick PeltrixM.File1 \"" + file + "\"\n";
       return s;
     }},
};

class ReopenResave : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("peltrix_resave_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(GetParam()));
    fs::remove_all(dir_);
    installPrograms(dir_);
    // The English interface, whose captions the checks name.
    fs::create_directories(dir_ / "config" / "VetraApp");
    std::ofstream(dir_ / "config" / "VetraApp" / "settings.ini") << "[Startup]\nCEV=English\n";
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }
  // Runs a script; its exit code, with what the program said in said_.
  int script(const std::string& name, const std::string& text) {
    const int code = runPeltrixScript(dir_, name, text, {"config", name + ".out", true});
    said_ = readAll(dir_ / (name + ".out"));
    return code;
  }
  fs::path dir_;
  std::string said_;
};

TEST_P(ReopenResave, AResultReopenedAndSavedWithoutAChangeIsTheSavedOne) {
  const ResaveCase& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  const Scripts s = c.prepare(dir_ / "batch");
  const std::string save = "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n";
  const std::string toCalibration =
      c.solution ? "" : "wait ChooseIntegral\n" + s.signalWindow + "menu ChooseIntegral mainmenu > ShowCaliFigure\n";
  ASSERT_EQ(script("run.ui", "notices pass\nmenu WelcomeF MainFun > CalRawData\nwait PeltrixM\n" + s.run +
                                 "click PeltrixM.DataCalibration\n" + toCalibration + "wait CaliFigure\n" +
                                 s.calibrationWindow + save),
            0)
      << said_;
  const fs::path folder = dir_ / "results" / (c.solution ? "solution" : "laser");
  std::vector<fs::path> results;
  for (const auto& e : fs::directory_iterator(folder)) results.push_back(e.path());
  ASSERT_EQ(results.size(), 1u) << said_;
  const fs::path result = results[0], saved = dir_ / "saved.xlsx";
  fs::copy_file(result, saved);
  const auto stamp = fs::last_write_time(result);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // A fresh program: the result reopened, its windows opened, saved on closing.
  const std::string reopenedWindows =
      c.solution ? "" : "wait ChooseIntegral\n" + s.reopenedSignal + "menu ChooseIntegral mainmenu > ShowCaliFigure\n";
  ASSERT_EQ(script("reopen.ui", "notices pass\nmenu WelcomeF MainFun > ChangeCalData\n" +
                                    std::string(c.solution ? "click ChangeCalibratedData.SolutionAnalysis\n" : "") +
                                    "pick ChangeCalibratedData.File1 \"" + result.filename().string() +
                                    "\"\nclick ChangeCalibratedData.Command1\n" + reopenedWindows +
                                    "wait CaliFigure\n" + s.reopenedCalibration + save),
            0)
      << said_;
  EXPECT_NE(said_.find("The results were saved as " + result.string()), std::string::npos) << said_;
  EXPECT_GT(fs::last_write_time(result), stamp);

  const WorkbookDifferences d = compareWorkbooks(saved, result);
  std::string shown;
  for (const std::string& line : d.first) shown += line + "\n";
  EXPECT_EQ(d.count, 0) << d.count << " differences in " << d.cells << " cells, the first:\n" << shown;
  EXPECT_GT(d.cells, 100000);
}

INSTANTIATE_TEST_SUITE_P(RunTypes, ReopenResave, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kCases[i.param].name); });

// A result saved unattended by scripts/batch.sh, whose run never opens the
// calibration window: reopened, its windows opened as the analyst opens them
// (the calibration window shows the element the run left on its chart), and
// saved without a change, it is the workbook the route saved, cell for cell.
struct BatchCase {
  const char* name;
  samplegen::Kind kind;
  const char* options;  // of scripts/batch.sh, after the folder
};

const BatchCase kBatchCases[] = {
    {"UPbAges", samplegen::Kind::UPb, " --prefix LA25 --run upb"},
    {"SrIsotopeRatios", samplegen::Kind::Sr, " --prefix LA25 --run ratio --system Sr"},
    {"ElementContents", samplegen::Kind::ElementContent, " --prefix LA25 --qc BCR-2G"},
};

class BatchResultReopenResave : public ReopenResave {};

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TEST_P(BatchResultReopenResave, IsTheSavedOne) {
  const BatchCase& c = kBatchCases[GetParam()];
  SCOPED_TRACE(c.name);
  samplegen::Options o;
  o.analyses = 14;
  o.kind = c.kind;
  o.outDir = dir_ / "batch";
  samplegen::generateBatch(o);
  // The route's build folder: the programs of this test's own program folder.
  fs::create_directories(dir_ / "build");
  fs::create_directory_symlink(dir_ / "program", dir_ / "build" / "bin");
  const std::string route = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) + " && unset DISPLAY WAYLAND_DISPLAY && BUILD_DIR=" +
                            shellQuoted((dir_ / "build").string()) + " bash scripts/batch.sh " +
                            shellQuoted((dir_ / "batch").string()) + c.options + " >" +
                            shellQuoted((dir_ / "route.txt").string()) + " 2>&1 </dev/null";
  const int status = runCommand(route);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll(dir_ / "route.txt");
  std::vector<fs::path> results;
  for (const auto& e : fs::directory_iterator(dir_ / "results" / "laser"))
    if (e.path().extension() == ".xlsx") results.push_back(e.path());
  ASSERT_EQ(results.size(), 1u) << readAll(dir_ / "route.txt");
  const fs::path result = results[0], saved = dir_ / "saved.xlsx";
  fs::copy_file(result, saved);
  // The chart's element, as the route saved it: its index k (among the
  // channels) and its label as the run names channel k ("Information" row 73)
  // in the chart mirror of "Calibration" (rows 28 and 29) and in the helper
  // cells of "Calculation", which stand in a column of their own: the last
  // of rows 1 and 2, after an empty one.
  {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
    sheet::Sheet& cal = *wb.sheet("Calibration");
    sheet::Sheet& calc = *wb.sheet("Calculation");
    const sheet::Value k = cal.value(28, 81);
    ASSERT_TRUE(k.isNumber() && k.number() >= 1);
    const std::string label = wb.sheet("Information")->text(73, 4 + static_cast<int>(k.number()));
    ASSERT_FALSE(label.empty());
    EXPECT_EQ(cal.text(29, 81), label);
    const int helper = std::max(calc.usedRange({1, 1, 1, sheet::kMaxCols}).col2,
                                calc.usedRange({2, 1, 2, sheet::kMaxCols}).col2);
    EXPECT_EQ(calc.text(1, helper), label);
    EXPECT_EQ(calc.value(2, helper), k);
    EXPECT_TRUE(calc.value(1, helper - 1).isEmpty() && calc.value(2, helper - 1).isEmpty())
        << "the helper cells stand beside the headers";
  }

  const std::string save = "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n";
  ASSERT_EQ(script("reopen.ui", "notices pass\nmenu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 \"" +
                                    result.filename().string() +
                                    "\"\nclick ChangeCalibratedData.Command1\nwait ChooseIntegral\n"
                                    "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n" + save),
            0)
      << said_;
  EXPECT_NE(said_.find("The results were saved as " + result.string()), std::string::npos) << said_;

  // Compared once, by the program that compares two saves (the comparison of
  // tests/support/workbook_compare.h): equal, and over more than 10,000 cells.
  const fs::path compared = dir_ / "compare.txt";
  const std::string compare = shellQuoted((binFolder() / "peltrix-wbcompare").string()) + " " +
                              shellQuoted(saved.string()) + " " + shellQuoted(result.string()) + " >" +
                              shellQuoted(compared.string());
  EXPECT_EQ(runCommand(compare), 0) << readAll(compared);
  long cells = 0;
  const std::string said = readAll(compared);
  const std::size_t equal = said.rfind("equal: ");
  ASSERT_NE(equal, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + equal, "equal: %*d sheets, %ld cells", &cells), 1) << said;
  EXPECT_GT(cells, 10000);
}

INSTANTIATE_TEST_SUITE_P(RunTypes, BatchResultReopenResave,
                         ::testing::Range(0, static_cast<int>(std::size(kBatchCases))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kBatchCases[i.param].name); });

}  // namespace
}  // namespace peltrix::testing
