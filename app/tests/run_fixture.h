// The program's windows with the run services installed, a generated sample
// batch in the raw-data folder and the result folders of Setting.txt.
#pragma once

#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

#include "app/laser_run.h"
#include "app/reopen.h"
#include "app/save_close.h"
#include "common/run_state.h"
#include "frame/workbook_frame.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "shell/tests/fixture.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/start_state.h"

namespace peltrix::testing {

class RunTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::create_directories(dir_ / "LA");
    fs::create_directories(dir_ / "SOL");
    app::ForgetWorkbookFiles();
    app::ResetLaserRunSteps();
    app::InstallRunServices();
  }
  void TearDown() override {
    app::ForgetWorkbookFiles();
    app::ReleaseReopenedInstance();
    frame::QuitSpreadsheet();
    app::ResetLaserRunSteps();
    ShellTest::TearDown();
  }

  // A batch of n analyses (prefix LA25) in the raw-data folder.
  samplegen::Batch generate(int n) {
    samplegen::Options o;
    o.analyses = n;
    o.outDir = raw_;
    return samplegen::generateBatch(o);
  }

  // The main setting window's choices of a laser element-content run of the
  // batch.
  std::string laserRunChoices(const std::string& option = "LaserEleContent") const {
    return "menu WelcomeF MainFun > CalRawData\n"
           "pick PeltrixM.DataForm Agilent\n"
           "click PeltrixM." + option + "\n"
           "set PeltrixM.Dir1 \"" + raw_.string() + "\"\n"
           "pick PeltrixM.File1 LA25_List.xlsx\n"
           "pick PeltrixM.SampleType Silicate\n"
           "set PeltrixM.ICPQCEle BCR-2G\n";
  }

  // A fresh program run, as a new process starts it: every part of the
  // program put back as at its start (ui/start_state.h: the windows of the
  // run before, the calibration window with its channel list among them, its
  // hooks, spreadsheet and the files it remembers), an empty run state, the
  // shell in the test's program folder and the run services installed.
  void restartProgram() {
    ui::restoreStartState();
    resetRunState();
    useTestEnvironment();
    shell::InstallShellWindows();
    app::InstallRunServices();
  }

  fs::path laserOut() const { return dir_ / "LA"; }
  static sheet::Sheet& sheetOf(const char* name) {
    sheet::Sheet* s = run().ExcelBook->sheet(name);
    if (s == nullptr) throw std::runtime_error(std::string("no sheet ") + name);
    return *s;
  }
};

// The mean of a list of results (NaN for none).
inline double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? NAN : s / static_cast<double>(v.size());
}

}  // namespace peltrix::testing
