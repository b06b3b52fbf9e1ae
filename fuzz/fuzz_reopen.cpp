// The reopening of a saved result ("Change calculated data"): the .xlsx reader
// and the reading back of the run from the result's fixed cells and tables,
// headless, as the program reopens a file. An input that begins with "PK" is
// the result file itself; any other input holds the cells of a result's
// sheets "Information", "Calculation" and of its first analysis, separated by
// the byte 0x01, each as lines of tab-separated values (row 1 first; a field
// that reads as a number is a number), saved as a result beside the sheets
// every result holds, so that the fuzzer reaches the run's cells without going
// through the package. A reopened result shows its window; a result that
// cannot be reopened is named and the program ends (ui::ProgramEnd). A crash,
// a hang, a leak or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

#include "app/laser_run.h"
#include "app/reopen.h"
#include "app/save_close.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/workbook_frame.h"
#include "fuzz/fuzz_util.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "shell/welcome.h"
#include "ui/failure.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;

// The largest sheet area a part of the input fills.
constexpr int kMaxRows = 1000, kMaxCols = 300;

// The program folder (the shipped parameter folders, the result folders of
// Setting.txt) and the settings, in the scratch folder, once.
const fs::path& programFolderOnce() {
  static const fs::path program = [] {
    const fs::path scratch = fuzz::scratchFolder(), p = scratch / "program", source = PELTRIX_SOURCE_DIR;
    fs::remove_all(p);
    fs::create_directories(p);
    for (const char* folder : {"CommonParameters", "PersonalizedSetting"})
      fs::copy(source / folder, p / folder, fs::copy_options::recursive);
    fs::create_directories(scratch / "LA");
    fs::create_directories(scratch / "SOL");
    fuzz::writeInput("program/PersonalizedSetting/Setting.txt",
                     (scratch / "LA").string() + "\r\n" + (scratch / "SOL").string() + "\r\n");
    fs::create_directories(scratch / "config");
    ::setenv("PELTRIX_CONFIG_DIR", (scratch / "config").c_str(), 1);
    return p;
  }();
  return program;
}

// Lets go of what the program made: the reopened result (which the program keeps
// for its life), the run's workbook, the run state and the windows. Each input
// ends with it: the sheets' texts are reached only through tagged values, which
// LeakSanitizer cannot follow, so a result still held when the process ends
// would read as a leak.
void releaseProgram() {
  app::ForgetWorkbookFiles();
  app::ReleaseReopenedInstance();
  frame::QuitSpreadsheet();
  frame::FreeLeftInstances();
  resetRunState();
  resetServices();
  ui::app().reset();
}

// A fresh program: its windows installed anew, an empty run, message boxes
// answered unattended (notices pass, a question takes Yes).
void freshProgram() {
  static std::ostream quiet(nullptr);
  releaseProgram();
  shell::ResetShellEnvironment();
  shell::shellEnvironment().programFolder = [] { return programFolderOnce(); };
  // The folder-setup program is no part of a reopening: its start succeeds at once.
  shell::shellEnvironment().startCompanion = [](std::string_view) {
    ui::StartResult started;
    started.started = true;
    return started;
  };
  shell::InstallShellWindows();
  app::InstallRunServices();
  run().AppFolder = programFolderOnce().string();
  ui::HeadlessFrontEnd& headless = ui::app().headless();
  headless.setPassNotices(true);
  headless.addStandingAnswer({ui::MsgYes, ""});
  // PELTRIX_FUZZ_VERBOSE=1 shows what the program said (fuzz_util.h).
  headless.setFailureStream(std::getenv("PELTRIX_FUZZ_VERBOSE") != nullptr ? &std::cerr : &quiet);
}

// Lines of tab-separated values into the sheet from A1.
void fill(sheet::Sheet& s, std::string_view part) {
  int row = 0;
  while (!part.empty() && row < kMaxRows) {
    ++row;
    const std::size_t end = part.find('\n');
    std::string_view line = part.substr(0, end);
    part.remove_prefix(end == std::string_view::npos ? part.size() : end + 1);
    for (int col = 1; col <= kMaxCols; ++col) {
      const std::size_t tab = line.find('\t');
      const std::string_view field = line.substr(0, tab);
      double x = 0;
      if (sheet::parseNumber(field, x)) s.setValue(row, col, sheet::Value(x));
      else if (!field.empty() && field != "\r") s.setValue(row, col, sheet::Value(std::string(field)));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
  }
}

// The result the parts make: "Information", "Calculation", the first analysis
// (named as "Information" names it, where that name can name a sheet) and the
// other sheets of a laser result, empty.
std::string resultOf(std::string_view in) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook();
  std::string_view parts[3];
  for (std::string_view& part : parts) {
    const std::size_t end = in.find('\x01');
    part = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  }
  sheet::Sheet& info = wb.addSheet("Information");
  fill(info, parts[0]);
  fill(wb.addSheet("Calculation"), parts[1]);
  for (const char* name : {"R.V.", "Calibration", "Figures", "Report", "ForFigure", "SignalSelection", "ElementSummary"})
    wb.addSheet(name);
  std::string first = info.text(frame::analysisRow(1), frame::analysis_columns::kSheetName);
  if (first.empty() || first.size() > 31 || first.find_first_of(":\\/?*[]'") != std::string::npos ||
      wb.sheet(first) != nullptr)
    first = "Analysis 1";
  fill(wb.addSheet(first), parts[2]);
  return sheet::xlsxBytes(wb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  freshProgram();
  const fs::path file = fuzz::scratchFolder() / "LA" / "2026ECAB12_DataSummary.xlsx";
  fs::remove(file);
  try {
    fuzz::writeInput("LA/" + file.filename().string(), in.starts_with("PK") ? std::string(in) : resultOf(in));
    app::ReopenResultWorkbook(file);
    if (std::getenv("PELTRIX_FUZZ_VERBOSE") != nullptr)
      std::fprintf(stderr, "reopened: %d analyses, %d channels\n", run().AnalysisNum, run().IsotopeNum);
  } catch (const ui::ProgramEnd&) {
  } catch (const ui::RunWithdrawn&) {
  } catch (const ui::HarnessError& e) {
    // A box that no unattended answer fits: the harness's end, not the program's.
    (void)e;
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  releaseProgram();
  return 0;
}
