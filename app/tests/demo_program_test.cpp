// The main job as the user runs it: the program Peltrix (with the folder-setup
// program beside it) driven by scripts/demo.ui on a generated batch writes the
// result workbook; our reader opens it and "Report" holds the contents of the
// unknowns; LibreOffice opens it too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"
#include "tests/support/program_files.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

class DemoProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("peltrix_demo_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    installPrograms(dir_);
    // A laboratory that prints on Letter.
    std::ofstream(dir_ / "program" / "PersonalizedSetting" / "PaperSize.txt") << "Letter\r\n";
    samplegen::Options o;
    o.analyses = 14;
    o.outDir = dir_ / "batch";
    samplegen::generateBatch(o);
    std::string script = readAll(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.ui");
    for (std::size_t at; (at = script.find("@BATCH@")) != std::string::npos;)
      script.replace(at, 7, (dir_ / "batch").string());
    exitCode_ = runPeltrixScript(dir_, "demo.ui", script);
    for (const auto& e : fs::directory_iterator(dir_ / "results" / "laser")) result_ = e.path();
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static fs::path dir_, result_;
  static int exitCode_;
};
fs::path DemoProgram::dir_, DemoProgram::result_;
int DemoProgram::exitCode_ = -1;

TEST_F(DemoProgram, WritesTheResultWorkbookThatOurReaderOpens) {
  ASSERT_EQ(exitCode_, 0) << readAll(dir_ / "stderr.txt");
  ASSERT_EQ(result_.filename().string().find("_DataSummary.xlsx") != std::string::npos, true) << result_;
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result_.string());
  // Every formula the run wrote is one the engine reads and calculates (no function
  // it lacks, which would leave its cells at #NAME?).
  for (const sheet::UnreadableFormula& f : wb.unreadableFormulas())
    ADD_FAILURE() << f.sheet << "!" << f.address << " " << f.formula << ": " << f.problem;
  sheet::Sheet& info = *wb.sheet("Information");
  EXPECT_EQ(info.value(5, 3), sheet::Value(14.0));
  // The chart sheets print on the laboratory's paper.
  for (const char* name : {"SignalSelection", "CaliFigure", "Figures"}) {
    ASSERT_NE(wb.sheet(name), nullptr) << name;
    EXPECT_EQ(wb.sheet(name)->decor().pageSetup.paperSize, 1) << name;
  }
  EXPECT_EQ(info.value(3, 3), sheet::Value(41.0));
  EXPECT_EQ(result_.filename().string(), info.text(17, 5) + "_DataSummary.xlsx");
  // The summary tool finds contents of the unknowns in "Report" and compares
  // them with the truth.
  const std::string cmd = (binFolder() / "peltrix-demo-summary").string() + " " + result_.string() + " " +
                          (dir_ / "batch" / "truth.csv").string() + " >" + (dir_ / "summary.txt").string();
  EXPECT_EQ(runCommand(cmd), 0) << readAll(dir_ / "summary.txt");
  const std::string summary = readAll(dir_ / "summary.txt");
  EXPECT_NE(summary.find("Analyses:        14"), std::string::npos) << summary;
  const std::size_t all = summary.find("all ");
  ASSERT_NE(all, std::string::npos) << summary;
  // The demo calibrates as an analyst would (29Si as the normalising element):
  // the unknowns come out at the truth.
  double median = 0;
  int within = 0, values = 0;
  ASSERT_EQ(std::sscanf(summary.c_str() + all, "all %*d unknowns: median %lf, %d of %d", &median, &within, &values), 3)
      << summary;
  EXPECT_NEAR(median, 1.0, 0.02) << summary;
  EXPECT_GE(within, 0.95 * values) << summary;
}

TEST_F(DemoProgram, LibreOfficeOpensTheResultWorkbook) {
  if (!onPath("soffice")) GTEST_SKIP() << "soffice absent";
  ASSERT_EQ(exitCode_, 0);
  const fs::path out = dir_ / "lo";
  fs::create_directories(out);
  // Every sheet as text: "Report" names the unknowns and holds their contents.
  const std::string cmd = "cd " + out.string() + " && " + peltrix::testing::officeCommand(dir_ / "profile", 300) +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                          "false,false,-1' --outdir " + out.string() + " " + result_.string() + " >/dev/null 2>&1";
  ASSERT_EQ(runCommand(cmd), 0);
  const std::string csv = readAll(out / (result_.stem().string() + "-Report.csv"));
  EXPECT_NE(csv.find("Contents (100% total)"), std::string::npos) << csv.substr(0, 400);
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result_.string());
  sheet::Sheet& report = *wb.sheet("Report");
  int found = 0;
  for (int row = 5; row <= 18; ++row) {
    if (report.text(row, 3).rfind("HK", 0) != 0) continue;
    // The same line in LibreOffice's text: the analysis name and sample.
    EXPECT_NE(csv.find("," + report.text(row, 2) + "," + report.text(row, 3) + ","), std::string::npos);
    ++found;
  }
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace peltrix::testing
