// The own-batch route, scripts/batch.sh, as a laboratory runs it on its
// batches: generated batches of every laser make the sample generator writes
// run to their result without an answer; the run's notices (a QC bunched at
// the session's start, a file without its closing line) go to standard error
// and are kept beside the result; the internal standard scales the contents to
// the given contents; a wrong option is named with the valid names, never
// with a line of the script the route writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/drift_oracle.h"
#include "tests/support/office_profile.h"
#include "tests/support/program_files.h"
#include "tests/support/real_session.h"
#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/laser_truth.h"
#include "tools/samplegen/solution_batch.h"
#include "tools/samplegen/solution_truth.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// What the route says only of damaged input: readings that cannot be used (a
// minus before a reading among positive ones), two channels of one label, rows
// of the list below its end, a sample name in merged cells, a line one value short.
const char* const kDamagedInputMarks[] = {"cannot be used as they stand", "a negative reading among positive ones",
                                          "labels two channels", "all the same. ", "merged cells", "one value fewer"};

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class BatchScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    dir_ = fs::temp_directory_path() / ("peltrix_batch_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // The route's build folder: the programs and the parameter folders, with
    // result folders of this test's own.
    installPrograms(dir_);
    // The route tells a solution export's make, and whether a batch holds its isotope standard, by these programs.
    for (const char* helper : {"peltrix-export-make", "peltrix-batch-list"}) {
      std::error_code linked;
      fs::create_hard_link(binFolder() / helper, dir_ / "program" / helper, linked);
      if (linked) fs::copy_file(binFolder() / helper, dir_ / "program" / helper);
    }
    fs::create_directories(dir_ / "build");
    fs::create_directory_symlink(dir_ / "program", dir_ / "build" / "bin");
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }

  // A generated batch in dir_/<sub>.
  samplegen::Batch generate(const std::string& sub, samplegen::Options o) {
    o.outDir = dir_ / sub;
    return samplegen::generateBatch(o);
  }

  // bash scripts/batch.sh with the arguments; its exit code, standard output and error.
  // Runs the route's own script as the desktop would, in English, with the printed
  // report (cover and data, "Zircon") made into dir_/reports before the results are
  // saved, after `before` (script lines answering what the report asks first).
  // Returns the program's exit code.
  int runWithPrintedReport(std::string script, const std::string& before = "") {
    const std::string save = "answer Yes \"Do you want to save the results? \"";
    const std::size_t at = script.find(save);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no save in the script:\n" << script;
      return -1;
    }
    fs::create_directories(dir_ / "reports");
    script.insert(at, before + "menu ChooseIntegral SaveExport > ExportReport\nwait OutputReport\n"
                               "set OutputReport.SYRen Zircon\nset OutputReport.Dir1 \"" +
                          (dir_ / "reports").string() +
                          "\"\nclick OutputReport.FormatCover\nclick OutputReport.FormatData\n"
                          "click OutputReport.Command1\n");
    fs::create_directories(dir_ / "config" / "VetraApp");
    std::ofstream(dir_ / "config" / "VetraApp" / "settings.ini") << "[Startup]\nCEV=English\n";
    return runPeltrixScript(dir_, "desktop.ui", script, {.withStdout = true});
  }
  // (`env`: variables set for the route, "NAME=value ...", quoted as the shell reads them.)
  int batch(const std::string& args, const std::string& env = "") {
    const std::string cmd = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) + " && unset DISPLAY WAYLAND_DISPLAY && " + env +
                            " BUILD_DIR=" +
                            shellQuoted((dir_ / "build").string()) + " bash scripts/batch.sh " + args +
                            " >" + shellQuoted((dir_ / "out.txt").string()) + " 2>" +
                            shellQuoted((dir_ / "err.txt").string()) + " </dev/null";
    const int status = runCommand(cmd);
    out_ = readAll(dir_ / "out.txt");
    err_ = readAll(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A generated batch of carbonates calibrated on NIST glasses (NIST-612 the QC), in
  // dir_/carbonate, run with the contents scaled as `scaling` says.
  int carbonateRun(const std::string& scaling) {
    samplegen::Options o;
    o.analyses = 16;
    o.kind = samplegen::Kind::Carbonate;
    o.prefix = "CB25";
    generate("carbonate", o);
    return batch(shellQuoted((dir_ / "carbonate").string()) + " --prefix CB25 --matrix Carbonate --qc NIST-612 " +
                 scaling);
  }
  std::string said() const { return "--- stdout:\n" + out_ + "--- stderr:\n" + err_; }
  // The notices kept beside the result the route named ("" where it kept none).
  std::string notices() const {
    const std::string r = result().string();
    return r.size() > 5 ? readAll(fs::path(r.substr(0, r.size() - 5) + "_Notices.txt")) : std::string();
  }
  // The text stands once on standard error.
  void expectSaidOnce(const std::string& text) const {
    const std::size_t at = err_.find(text);
    EXPECT_NE(at, std::string::npos) << text << "\n" << said();
    EXPECT_EQ(err_.find(text, at + 1), std::string::npos) << text << "\n" << said();
  }
  // The contents of a solution result's unknowns against the generator's truth
  // (every unknown content of the truth, each with a number in "Report"), and
  // the make the result keeps ("Information" C19).
  struct SolutionResult {
    std::vector<solutionsummary::Recovery> recoveries;
    std::size_t truthContents = 0;
    std::string make;
  };
  SolutionResult solutionResult(const fs::path& truthFile) const {
    SolutionResult out;
    const auto truth = solutionsummary::readTruth(truthFile.string());
    for (const auto& t : truth) out.truthContents += t.role == "Unknown" && t.unit == "ug/g" && t.content > 0;
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    out.recoveries = solutionsummary::unknownRecoveries(*wb.sheet("Report"), truth);
    out.make = wb.sheet("Information")->text(19, 3);
    return out;
  }
  // The result the route names at its end ("" when none).
  fs::path result() const {
    const std::string mark = "batch: the result is ";
    const std::size_t at = out_.rfind(mark);
    if (at == std::string::npos) return {};
    std::string path = out_.substr(at + mark.size());
    return path.substr(0, path.find('\n'));
  }
  // The median of the unknowns' measured / true contents of a laser result
  // opened as `wb` (the values it holds, before any recalculation), by
  // peltrix-demo-summary's own code (tools/samplegen/laser_truth.h): the test
  // reads the result once, not the summary program again; 0 without contents.
  static double unknownsMedian(sheet::Workbook& wb, const fs::path& truth) {
    const lasersummary::Recovery recovery = lasersummary::unknownRecoveries(wb, lasersummary::readTruth(truth.string()));
    return recovery.analyses.empty() ? 0 : lasersummary::median(recovery.all());
  }
  // The same of the result the route named.
  double unknownsMedian(const fs::path& truth) const {
    sheet::Application app;
    return unknownsMedian(sheet::openWorkbook(app, result().string()), truth);
  }

  fs::path dir_;
  std::string out_, err_;
};

// Every laser make of the generator (Agilent MassHunter; Thermo Qtegra files,
// read as iCAP Q and as Thermo X2, whose window offers .fin2 first; Thermo X2's
// one file for the batch, with its time column and without; Thermo FIN2 files
// under their header, named with a space, with the extension in any case;
// Agilent ICP-MS/MS channels, Lu on two), with the closing lines the real
// exports have, the normalising channel by default or given by its isotope in
// either form or whole: no answer, exit 0, the result saved with the run's Si
// channel as the raw files label it, nothing unexpected on standard error.
struct MakeCase {
  const char* name;
  samplegen::Layout layout;
  const char* make;
  const char* silicon;  // --normalise ("": the default)
  const char* label;    // the run's channel of it
  void (*alter)(const fs::path& batch) = nullptr;  // the batch as another export of the make writes it
};
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }

// A Thermo X2 batch file without its time column: "Reading,<labels>", the readings numbered.
void withoutTimeColumn(const fs::path& batch) {
  const fs::path file = batch / "AB26.csv";
  std::istringstream in(readAll(file));
  std::string out, line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!header && line.rfind("Sample,", 0) != 0) {
      const std::size_t a = line.find(','), b = line.find(',', a + 1);
      if (a != std::string::npos && b != std::string::npos) line.erase(a, b - a);
    }
    header = false;
    out += line + "\n";
  }
  std::ofstream(file, std::ios::binary) << out;
}
// FIN2 files named with the extension in lower case, or in mixed case (a copy's "…RN.Fin2").
void renameExtension(const fs::path& batch, const char* extension) {
  for (const auto& e : fs::directory_iterator(batch))
    if (e.path().extension() == ".FIN2") fs::rename(e.path(), fs::path(e.path()).replace_extension(extension));
}
void lowerCaseExtension(const fs::path& batch) { renameExtension(batch, ".fin2"); }
void mixedCaseExtension(const fs::path& batch) { renameExtension(batch, ".Fin2"); }

class EveryLaserMake : public BatchScript, public ::testing::WithParamInterface<MakeCase> {};
INSTANTIATE_TEST_SUITE_P(
    BatchScript, EveryLaserMake,
    ::testing::Values(MakeCase{"Agilent", samplegen::Layout::Agilent, "Agilent", "", "Si29"},
                      MakeCase{"iCAPQ", samplegen::Layout::Qtegra, "iCAP Q", "", "29Si"},
                      MakeCase{"ThermoX2", samplegen::Layout::Qtegra, "Thermo X2", "Si29", "29Si"},
                      MakeCase{"ThermoX2AllInOne", samplegen::Layout::ThermoX2, "Thermo X2", "", "29Si"},
                      MakeCase{"ThermoX2AllInOneWithoutTime", samplegen::Layout::ThermoX2, "Thermo X2", "29Si", "29Si",
                               withoutTimeColumn},
                      MakeCase{"Fin2", samplegen::Layout::Fin2, "Thermo X2", "", "29Si"},
                      MakeCase{"Fin2LowerCase", samplegen::Layout::Fin2, "Thermo X2", "Si29", "29Si", lowerCaseExtension},
                      MakeCase{"Fin2MixedCase", samplegen::Layout::Fin2, "Thermo X2", "", "29Si", mixedCaseExtension},
                      MakeCase{"MsMs", samplegen::Layout::MsMs, "Agilent", "29Si", "Si29"},
                      MakeCase{"MsMsWholeLabel", samplegen::Layout::MsMs, "Agilent", "Si29 -> 29", "Si29"}),
    [](const ::testing::TestParamInfo<MakeCase>& i) { return std::string(i.param.name); });

TEST_P(EveryLaserMake, RunsToItsResultWithoutAnAnswer) {
  const MakeCase& c = GetParam();
  samplegen::Options o;
  o.analyses = 12;
  o.prefix = "AB26";
  o.layout = c.layout;
  o.closingLine = samplegen::ClosingLine::Indented;
  generate("batch", o);
  if (c.alter) c.alter(dir_ / "batch");
  const std::string normalise = *c.silicon ? " --normalise " + shellQuoted(c.silicon) : "";
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --make " + shellQuoted(c.make) +
                  " --prefix AB26 --matrix Silicate" + normalise + " --qc BCR-2G"),
            0)
      << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_EQ(result().parent_path(), dir_ / "results" / "laser");
  EXPECT_NE(out_.find(std::string("normalised to the analysis total with ") + c.label + ","), std::string::npos) << said();
  EXPECT_EQ(err_.find("unexpected"), std::string::npos) << said();
  EXPECT_EQ(err_.find("batch.ui"), std::string::npos) << said();
  EXPECT_EQ(err_.find("disagrees with the analysis LIST"), std::string::npos) << said();
  for (const char* mark : {"No gas blank", "flat top", "time column"})
    EXPECT_EQ(err_.find(mark), std::string::npos) << mark << "\n" << said();
  for (const char* mark : kDamagedInputMarks) EXPECT_EQ(err_.find(mark), std::string::npos) << mark << "\n" << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  EXPECT_NEAR(unknownsMedian(wb, dir_ / "batch" / "truth.csv"), 1.0, 0.05) << said();

  app.calculateFull();
  sheet::Sheet& calc = *wb.sheet("Calculation");
  sheet::Sheet& report = *wb.sheet("Report");
  const int n = static_cast<int>(wb.sheet("Information")->value(3, 3).number());
  // No analysis of "Report" divides by nothing (an interval proposal gone astray).
  for (int a = 1; a <= 12; ++a)
    for (int k = 1; k <= n; ++k) {
      const sheet::Value v = report.value(4 + a, 4 + k);
      EXPECT_FALSE(v.isError() && v.error() == sheet::ErrorCode::Div0) << "Report row " << 4 + a << ", channel " << k;
    }
  if (c.layout != samplegen::Layout::MsMs) return;
  // Lu on two channels, kept apart by their product masses; each recovers the truth.
  std::vector<std::string> lu;
  for (int k = 1; k <= n; ++k)
    if (calc.text(1, 4 + k) == "Lu") lu.push_back(calc.text(2, 4 + k));
  EXPECT_EQ(lu, (std::vector<std::string>{"175 -> 175", "175 -> 257"}));
  // Ti measured mass-shifted ("Ti47 -> 113") on one channel: Ti, 47.
  int ti = 0;
  for (int k = 1; k <= n && !ti; ++k)
    if (calc.text(1, 4 + k) == "Ti") ti = 4 + k;
  ASSERT_GT(ti, 0);
  EXPECT_EQ(calc.text(2, ti), "47");
}

// A batch of another make's raw files (iCAP Q's Qtegra files) run without
// --make, or with the wrong one, is told to name its make with --make, not to
// choose it in a window the route does not show; no result.
TEST_F(BatchScript, RawFilesOfAnotherMakeAskForMake) {
  samplegen::Options o;
  o.analyses = 6;
  o.prefix = "AB26";
  o.layout = samplegen::Layout::Qtegra;
  generate("batch", o);
  const std::string folder = shellQuoted((dir_ / "batch").string()) + " --prefix AB26 --qc BCR-2G";
  for (const std::string make : {"", " --make Agilent"}) {
    SCOPED_TRACE(make);
    EXPECT_EQ(batch(folder + make), 2) << said();
    EXPECT_NE(err_.find("with --make"), std::string::npos) << said();
    EXPECT_EQ(err_.find("main setting window"), std::string::npos) << said();
    EXPECT_EQ(result(), fs::path()) << said();
  }
  EXPECT_NE(err_.find("AB26001.csv stands where another make keeps its exports"), std::string::npos) << said();
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));
}

// A make of the laboratory's own, added to the instrument list ("iCAP RQ"):
// its batch of one csv file per analysis (Qtegra files) runs through the route
// as under the make "iCAP Q" (the format the one the folder holds), to the same
// workbook cell for cell, save the make's text, which the result keeps in
// "Information" C19.
TEST_F(BatchScript, ALaboratorysOwnMakeRunsAsOneFilePerAnalysis) {
  samplegen::Options o;
  o.analyses = 12;
  o.prefix = "AB26";
  o.layout = samplegen::Layout::Qtegra;
  generate("batch", o);
  const fs::path list = dir_ / "program" / "CommonParameters" / "ICPMSInstrument.txt";
  const std::string makes = readAll(list);
  const std::size_t count = std::stoul(makes);
  std::ofstream(list, std::ios::binary) << " " << count + 1 << makes.substr(makes.find('\n')) << "iCAP RQ\n";
  const auto runAs = [&](const std::string& make, const fs::path& keep) {
    ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --make " + shellQuoted(make) +
                    " --prefix AB26 --matrix Silicate --normalise 29Si --qc BCR-2G"),
              0)
        << said();
    ASSERT_FALSE(result().empty()) << said();
    fs::rename(result(), keep);
  };
  runAs("iCAP Q", dir_ / "known.xlsx");
  runAs("iCAP RQ", dir_ / "own.xlsx");
  if (HasFatalFailure()) return;

  sheet::Application app;
  sheet::Workbook& known = sheet::openWorkbook(app, (dir_ / "known.xlsx").string());
  known.setName("known");
  sheet::Workbook& own = sheet::openWorkbook(app, (dir_ / "own.xlsx").string());
  EXPECT_EQ(known.sheet("Information")->text(19, 3), "iCAP Q");
  EXPECT_EQ(own.sheet("Information")->text(19, 3), "iCAP RQ");
  ASSERT_EQ(known.sheetCount(), own.sheetCount());
  int differences = 0;
  for (int i = 0; i < known.sheetCount(); ++i) {
    sheet::Sheet& a = known.sheetAt(i);
    sheet::Sheet& b = own.sheetAt(i);
    ASSERT_EQ(a.name(), b.name());
    const sheet::CellRect ua = a.usedRange(), ub = b.usedRange();
    for (std::int32_t r = 1; r <= std::max(ua.row2, ub.row2); ++r)
      for (std::int32_t c = 1; c <= std::max(ua.col2, ub.col2); ++c) {
        if (a.name() == "Information" && r == 19 && c == 3) continue;
        if (a.formula(r, c) == b.formula(r, c) && a.value(r, c) == b.value(r, c)) continue;
        if (++differences <= 5) ADD_FAILURE() << a.name() << "!R" << r << "C" << c;
      }
  }
  EXPECT_EQ(differences, 0);
}

// The real U-Pb session beside the repository (Agilent MassHunter exports as
// the instrument wrote them): as an element-content batch it is refused (its
// list names no reference material of element contents: nothing to calibrate
// on), exit 2 and no result kept; as a U-Pb run with no answer it saves every
// file's ages, GJ-1 and Plešovice within 1.1 % of their published 206Pb/238U
// ages (read from the reference data).
TEST_F(BatchScript, RealSessionRefusedForContentsAndRunForItsAges) {
  const fs::path session = realExportsFolder() / "zircon-upb-agilent";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  EXPECT_EQ(batch(shellQuoted(session.string()) + " --prefix KJA --matrix Zircon"), 2) << said();
  EXPECT_NE(err_.find("names no reference material of element contents"), std::string::npos) << said();
  EXPECT_NE(err_.find("--run upb"), std::string::npos) << said();
  EXPECT_EQ(result(), fs::path()) << said();
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser")) << "a refused run keeps no result";

  ASSERT_EQ(batch(shellQuoted(session.string()) + " --run upb --prefix KJA"), 0) << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_NE(result().filename().string().find("UPbKJA_DataSummary"), std::string::npos) << result();
  EXPECT_EQ(err_.find("answered "), std::string::npos) << said();  // notices only: no question
  EXPECT_EQ(err_.find("batch.ui"), std::string::npos) << said();
  // A clean session: every analysis with its gas blank, no flat top, its time in seconds.
  for (const char* mark : {"No gas blank", "Flat top", "flat top", "time column"})
    EXPECT_EQ(err_.find(mark), std::string::npos) << mark << "\n" << said();
  for (const char* mark : kDamagedInputMarks) EXPECT_EQ(err_.find(mark), std::string::npos) << mark << "\n" << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  expectEveryRealSessionFileImported(wb);
  std::map<std::string, bool> seen;
  auto ages = firstBlockAges(*wb.sheet("Report"), seen);
  EXPECT_EQ(seen.size(), 68u);
  for (const std::string material : {"GJ-1", "Plesovice"}) {
    SCOPED_TRACE(material);
    const double published = publishedAge(realExportsFolder().parent_path(), session, material);
    ASSERT_GT(published, 0) << "no published 206Pb/238U age of " << material;
    const auto& found = ages[material];
    ASSERT_EQ(found.size(), 20u);
    double mean = 0;
    for (double t : found) mean += t / static_cast<double>(found.size());
    EXPECT_NEAR(mean / published, 1.0, 0.011);
  }
}

// The real Neptune session of two unknown zircons beside the repository
// (../shared/data/real/hf-neptune-zircon: no Hf reference material in it).
// The route refuses it as it stands (the run's isotope standard 91500 is not
// in the batch: exit 2, nothing run); with --isotope-qc none it goes on as
// the desktop does when the analyst answers Yes: HF17002, drilled through its
// grain, keeps its window to its last cycle at half its plateau (46 to 48),
// HF17001 all its 200 cycles; every ratio and its sigma, and every value
// formed from them (εHf, TDM, fLu/Hf), says "not calibrated (as measured)" in
// "ElementSummary" and "Report"; the run is named after the session's year
// (2017), not the year the files were copied. A batch that holds 91500 is
// refused with none: it is run on its standard.
TEST_F(BatchScript, ARealHfSessionWithoutItsStandardGoesOnNotCalibratedWithIsotopeQcNone) {
  const fs::path session = realExportsFolder() / "hf-neptune-zircon";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  const std::string args = shellQuoted(session.string()) + " --prefix HF17 --make Neptune --run ratio --system Hf";
  EXPECT_EQ(batch(args), 2) << said();
  expectSaidOnce("batch: --isotope-qc 91500: the batch holds no analysis of 91500");
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));

  ASSERT_EQ(batch(args + " --isotope-qc none"), 0) << said();
  EXPECT_EQ(out_.rfind("batch: running Peltrix (Neptune, prefix HF17, Hf isotope ratios not calibrated (--isotope-qc "
                       "none)) on ",
                       0),
            0u)
      << said();
  expectSaidOnce("answered Yes: The selected standard (91500) for isotopic ratio correction was not found! Would you "
                 "like to continue?");
  EXPECT_NE(out_.find("batch: --isotope-qc none: the isotope ratios are not calibrated against an isotope standard"),
            std::string::npos)
      << said();
  EXPECT_EQ(result().filename(), "2017HfHF17_DataSummary.xlsx") << said();
  // No notice: the readings begin with the signal, as the Neptune exports them
  // (its baseline subtracted), which is a note of the run in its notices file.
  EXPECT_EQ(err_.find("notice:"), std::string::npos) << said();
  EXPECT_NE(notices().find("note: No gas blank before the ablation in 2 analyses: their readings begin with the signal "
                      "(HF17001, HF17002). No background is subtracted from them, none is taken from their signal: "
                      "the instrument subtracted its baseline."),
            std::string::npos)
      << notices();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  // The windows: their signal end (C17), a cycle each.
  ASSERT_NE(wb.sheet("HF17001"), nullptr);
  ASSERT_NE(wb.sheet("HF17002"), nullptr);
  EXPECT_EQ(wb.sheet("HF17001")->value(17, 3).number(), 200);
  EXPECT_GE(wb.sheet("HF17002")->value(17, 3).number(), 46);
  EXPECT_LE(wb.sheet("HF17002")->value(17, 3).number(), 48);
  // The headings: no plain "Ratio" over a ratio as measured.
  const std::string words = " not calibrated (as measured)";
  sheet::Sheet& es = *wb.sheet("ElementSummary");
  int ratios = 0, sigmas = 0;
  for (int r = 1; r <= es.usedRange().row2; ++r)
    for (int c = 1; c <= es.usedRange().col2; ++c) {
      const std::string t = es.text(r, c);
      EXPECT_NE(t, "Ratio") << "ElementSummary R" << r << "C" << c;
      ratios += t == "Ratio" + words;
      sigmas += t == "1sigma" + words;
    }
  EXPECT_EQ(ratios, 3);
  EXPECT_EQ(sigmas, 3);
  sheet::Sheet& report = *wb.sheet("Report");
  std::set<std::string> headed;
  for (int c = 5; c <= report.usedRange().col2; ++c) {
    const std::string name = report.text(1, c);
    SCOPED_TRACE("Report C" + std::to_string(c) + " " + name);
    const bool ratio = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) &&
                       name.find('/') != std::string::npos;
    if (ratio && report.text(2, c) != "Ref") {
      EXPECT_EQ(report.text(2, c), "Ratio" + words);
      EXPECT_EQ(report.text(1, c + 1), "1σ" + words);
      headed.insert(name);
    }
    for (const char* formed : {"εHf(0)", "εHf(t)", "TDM1", "TDM2", "fLu/Hf"})
      if (name.rfind(formed, 0) == 0) {
        EXPECT_EQ(name, formed + words);
        headed.insert(formed);
      }
  }
  EXPECT_EQ(headed, (std::set<std::string>{"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf", "εHf(0)", "εHf(t)", "TDM1",
                                           "TDM2", "fLu/Hf"}));
  // The reference ratio of the table and its sigma are published values: as they were.
  for (int c = 5; c <= report.usedRange().col2; ++c)
    if (report.text(2, c) == "Ref" && report.text(1, c).find('/') != std::string::npos) {
      EXPECT_EQ(report.text(1, c + 1), "1σ");
    }

  // A batch that holds the run's isotope standard is run on it: none refuses it before the run.
  samplegen::Options o;
  o.kind = samplegen::Kind::Hf;
  o.analyses = 8;
  generate("hf", o);
  const fs::path kept = result();
  EXPECT_EQ(batch(shellQuoted((dir_ / "hf").string()) + " --prefix LA25 --run ratio --system Hf --isotope-qc none"), 2)
      << said();
  EXPECT_NE(err_.find("--isotope-qc none: " + (dir_ / "hf" / "LA25_List.xlsx").string() + " holds "),
            std::string::npos)
      << said();
  EXPECT_NE(err_.find(" analyses of 91500, the isotope standard of the run: leave --isotope-qc none out"),
            std::string::npos)
      << said();
  std::size_t results = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir_ / "results" / "laser")) ++results;
  EXPECT_EQ(results, 2u) << "the session's result and its notices, nothing more: " << kept;
}

// A U-Pb session with --isotope-qc none: where its list names no isotope
// standard (91500, GJ-1 and Plešovice listed as zircons of the session) the
// run goes on with every ratio and age heading "not calibrated (as
// measured)"; where it names one the run would calibrate on (GJ-1, the
// batch's 91500 listed otherwise), none is refused naming it, nothing saved.
TEST_F(BatchScript, AUPbSessionWithoutAnIsotopeStandardGoesOnWithIsotopeQcNone) {
  samplegen::Options o;
  o.kind = samplegen::Kind::UPb;
  o.analyses = 12;
  const samplegen::Batch b = generate("zircon", o);
  // The analysis list as text, the standards' names given as `rename` says.
  const auto list = [&](const std::string& file, const std::map<std::string, std::string>& rename) {
    std::string text = "Analysis list\r\nNo.,Data file,Sample\r\n";
    for (std::size_t k = 0; k < b.analyses.size(); ++k) {
      const auto it = rename.find(b.analyses[k].sample);
      text += std::to_string(k + 1) + "," + b.analyses[k].name + "," +
              (it == rename.end() ? b.analyses[k].sample : it->second) + "\r\n";
    }
    std::ofstream(dir_ / "zircon" / file, std::ios::binary) << text;
  };
  list("LA25_Gj1.txt", {{"91500", "Zrn-A"}});
  const std::string args = shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix LA25 --isotope-qc none --list ";
  EXPECT_EQ(batch(args + "LA25_Gj1.txt"), 2) << said();
  expectSaidOnce("batch: --isotope-qc none: " + (dir_ / "zircon" / "LA25_Gj1.txt").string() +
                 " holds GJ-1, an isotope standard of the run: give it with --isotope-qc \"GJ-1\"");
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));

  list("LA25_Zircons.txt", {{"91500", "Zrn-A"}, {"GJ-1", "Zrn-B"}, {"Plesovice", "Zrn-C"}});
  ASSERT_EQ(batch(args + "LA25_Zircons.txt"), 0) << said();
  expectSaidOnce("answered Yes: The selected standard (91500) for isotopic ratio correction was not found!");
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& es = *wb.sheet("ElementSummary");
  int ratios = 0, ages = 0;
  for (int r = 1; r <= es.usedRange().row2; ++r)
    for (int c = 1; c <= es.usedRange().col2; ++c) {
      const std::string t = es.text(r, c);
      EXPECT_TRUE(t != "Ratio" && t != "Age (Ma)") << "ElementSummary R" << r << "C" << c;
      ratios += t == "Ratio not calibrated (as measured)";
      ages += t == "Age (Ma) not calibrated (as measured)";
    }
  EXPECT_GE(ratios, 4);
  EXPECT_GE(ages, 3);
}

// A generated U-Pb batch whose unknowns carry common Pb on every second spot:
// --common-pb names those analyses with the ages of their zircons, and each
// is corrected by 204Pb, its 206Pb/238U age within 0.5 % of the truth.
TEST_F(BatchScript, UPbRunCorrectsTheNamedAnalysesForCommonPb) {
  samplegen::Options o;
  o.analyses = 24;
  o.seed = 3;
  o.kind = samplegen::Kind::UPb;
  o.commonPbPercent = 10;
  const samplegen::Batch b = generate("batch", o);
  std::ofstream csv(dir_ / "common.csv");
  csv << "Data file,Age (Ma)\n";
  std::map<std::string, double> affected;
  for (const auto& a : b.analyses)
    if (a.ratio("f206 common") > 0) {
      affected[a.name] = a.ratio("206Pb/238U age Ma");
      csv << a.name << "," << std::lround(affected[a.name]) << "\n";
    }
  csv.close();
  ASSERT_GE(affected.size(), 6u);
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --run upb --prefix LA25 --common-pb " +
                  shellQuoted((dir_ / "common.csv").string())),
            0)
      << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  int ageCol = 0;
  for (int c = 1; c <= report.usedRange().col2 && ageCol == 0; ++c)
    if (report.text(2, c) == "206Pb/238U" && report.text(3, c) == "Age (Ma)") ageCol = c;
  ASSERT_GT(ageCol, 0);
  std::map<std::string, double> found;
  for (int r = 4; r <= report.usedRange().row2; ++r)
    if (affected.count(report.text(r, 2)) && !found.count(report.text(r, 2)) && report.value(r, ageCol).isNumber())
      found[report.text(r, 2)] = report.value(r, ageCol).number();
  ASSERT_EQ(found.size(), affected.size());
  for (const auto& [name, age] : found) EXPECT_NEAR(age / affected[name], 1.0, 0.005) << name;
}

// A U-Pb batch that opens with four NIST SRM 610 spots run with the route's
// defaults: its channels (Hg, Pb, Th, U) are no basis for contents (a total of
// 100 % needs a zircon's Si or Zr), so no sheet holds a content of them; the
// run asks for a basis as "Export report" does (answered No), and says why in
// one notice, in the heading of "Report" and in its notes. Generated with a Si
// or a Zr channel and given it as internal standard (--is), the contents stand:
// the glass' U within 5 % of its reference value (reference-glasses.csv), each
// zircon's within 5 % of the truth; normalised to the total with the Si alone
// (--normalise), they stand under a heading that names the Zr not measured.
// The options answer the question: neither run asks it.
TEST_F(BatchScript, UPbContentsStandOnlyOnABasis) {
  const auto contentCells = [](sheet::Sheet& s, int N, int firstChannel, int lastChannel) {
    std::vector<std::string> found;
    for (const int top : {5, N + 9, 2 * N + 13})
      for (int r = top; r < top + N; ++r)
        for (int c = firstChannel; c <= lastChannel; ++c)
          if (!s.text(r, c).empty()) found.push_back(s.text(r, c));
    return found;
  };
  samplegen::Options o;
  o.analyses = 20;
  o.prefix = "ZR26";
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 4;
  generate("zircon", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix ZR26"), 0) << said();
  const std::string notice = "notice: Element contents are not calibrated: ";
  const std::string question = "You forget to set the normalizing (IS) element";
  expectSaidOnce("answered No: " + question);
  expectSaidOnce(notice);
  {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    EXPECT_TRUE(report.text(2, 2).starts_with("Contents not calibrated: ")) << report.text(2, 2);
    EXPECT_NE(report.text(2, 2).find("(Zircon: Si, Zr)"), std::string::npos) << report.text(2, 2);
    EXPECT_EQ(report.text(2, 11), "U");  // Hg202, 204Pb to 208Pb, 232Th, 238U from column E
    EXPECT_EQ(contentCells(report, 20, 5, 11), std::vector<std::string>{});
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2; ++r)
      noted = noted || report.text(r, 1).starts_with("Element contents are not calibrated: ");
    EXPECT_TRUE(noted) << "the notes of Report say why";
  }

  std::map<std::string, double> glass;
  const fs::path data = realExportsFolder().parent_path() / "reference-glasses.csv";
  if (!fs::is_regular_file(data)) GTEST_SKIP() << "the reference data are not beside the repository";
  for (std::ifstream in(data); in;) {
    std::string line;
    std::getline(in, line);
    if (line.starts_with("NIST-610,")) {
      const std::string element = line.substr(9, line.find(',', 9) - 9);
      glass[element] = std::stod(line.substr(line.find(',', 9) + 1));
    }
  }
  ASSERT_GT(glass.count("U"), 0u);
  const struct {
    const char* channel;
    const char* option;
    const char* heading;
  } runs[] = {{"Si29", "--is", "Contents (int. std.)"},
              {"Zr91", "--is", "Contents (int. std.)"},
              {"Si29", "--normalise",
               "Contents (100% total): normalised to 100 % without Zr, which the run does not measure: the contents "
               "read high by that element's share of the sample"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(std::string(r.option) + " " + r.channel);
    o.zirconChannel = r.channel;
    o.prefix = "ZS26";
    const std::string folder = std::string("zircon") + r.channel;
    const samplegen::Batch b = generate(folder, o);
    ASSERT_EQ(batch(shellQuoted((dir_ / folder).string()) + " --run upb --prefix ZS26 " + r.option + " " + r.channel), 0)
        << said();
    EXPECT_EQ(err_.find(notice), std::string::npos) << said();
    EXPECT_EQ(err_.find(question), std::string::npos) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    EXPECT_EQ(report.text(2, 2), r.heading);
    if (std::string(r.option) == "--normalise") continue;  // read high, as the heading says
    ASSERT_EQ(report.text(2, 12), "U");  // the zircon channel first
    int glasses = 0, zircons = 0;
    for (std::size_t a = 0; a < b.analyses.size(); ++a) {
      const samplegen::AnalysisTruth& t = b.analyses[a];
      SCOPED_TRACE(t.name + " " + t.sample);
      const sheet::Value u = report.value(5 + static_cast<int>(a), 12);
      ASSERT_TRUE(u.isNumber()) << report.text(5 + static_cast<int>(a), 12);
      const double truth = t.role == "ReferenceGlass" ? glass.at("U") : t.ratio("U ug/g");
      EXPECT_NEAR(u.number() / truth, 1.0, 0.05);
      (t.role == "ReferenceGlass" ? glasses : zircons)++;
    }
    EXPECT_EQ(glasses, 4);
    EXPECT_EQ(zircons, 16);
  }
}

// A U-Pb batch calibrated on its NIST 610 glass spots, as a laboratory
// calibrates on a glass: the glass' line added to the isotope reference table
// and the glass chosen with --isotope-qc, nothing else (the README's
// laboratory's own standard). The glass, an element reference material of the
// run too, is its isotope standard: the ratios are calibrated ("Ratio" over
// each column), the glass spots back at their line and the zircons'
// 207Pb/206Pb at the truth within 0.5 % (the Pb mass bias the glass gives).
// Their Pb/U reads up to 8 % high: the generator's Pb/U drifts by 5 % over the
// session and rises 6 % down a 40-s hole, which glass spots of 5 s at the
// session's start share neither of (uncalibrated it would read 16 % low). The
// line's values are the generator's glass (the data folder holds no Pb isotope
// composition nor Pb/U ratio of NIST SRM 610, only its contents).
TEST_F(BatchScript, UPbRunCalibratedOnItsGlassSpots) {
  samplegen::Options o;
  o.analyses = 24;
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 4;
  const samplegen::Batch b = generate("batch", o);
  const samplegen::AnalysisTruth& glass = b.analyses[0];
  ASSERT_EQ(glass.sample, "NIST-610");
  const char* kRatios[] = {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"};
  {
    std::ofstream table(dir_ / "program" / "CommonParameters" / "PbIsotopeRatios.csv", std::ios::app);
    table << "U-Pb,NIST-610,NIST-610_Ref,reference value";
    char v[32];
    for (const char* q : kRatios) {
      std::snprintf(v, sizeof v, ",%.6g", glass.ratio(q));
      table << v;
    }
    table << "\n";
  }
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --run upb --prefix LA25 --isotope-qc NIST-610"), 0)
      << said();
  EXPECT_EQ(err_.find("is no isotope reference material"), std::string::npos) << said();
  EXPECT_EQ(err_.find("carries common Pb"), std::string::npos) << said();  // a glass' Pb is as its line gives it
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  std::map<std::string, int> col;
  for (int c = 1; c <= report.usedRange().col2; ++c)
    if (!col.count(report.text(2, c))) col[report.text(2, c)] = c;
  std::map<std::string, std::map<std::string, std::vector<double>>> off;  // ratio, material: measured over true
  for (const char* q : {"207Pb/206Pb", "206Pb/238U", "207Pb/235U"}) {
    SCOPED_TRACE(q);
    ASSERT_TRUE(col.count(q));
    EXPECT_EQ(report.text(3, col[q]), "Ratio");
    for (std::size_t a = 0; a < b.analyses.size(); ++a) {
      const samplegen::AnalysisTruth& t = b.analyses[a];
      const sheet::Value v = report.value(5 + static_cast<int>(a), col[q]);
      ASSERT_TRUE(v.isNumber()) << t.name << ": " << report.text(5 + static_cast<int>(a), col[q]);
      off[q][t.sample].push_back(v.number() / t.ratio(q));
    }
  }
  for (const auto& [q, materials] : off)
    for (const auto& [material, ratios] : materials) {
      double m = 0;
      for (double x : ratios) m += x / static_cast<double>(ratios.size());
      std::printf("  %s of %s: %+.2f %% of the truth (%zu spots)\n", q.c_str(), material.c_str(), 100 * (m - 1),
                  ratios.size());
      if (material == "NIST-610") EXPECT_NEAR(m, 1.0, 0.005) << q;
      else if (q == "207Pb/206Pb") EXPECT_NEAR(m, 1.0, 0.005) << material;
      else EXPECT_TRUE(m > 1.0 && m < 1.08) << q << " of " << material << ": " << m;
    }
}

// An isotope standard named on the route that stands in the batch but has no
// line of the run's system in its isotope reference table cannot calibrate a
// ratio: the route stops before anything is saved, naming the material, the
// table and the line it needs, as for a material the batch lacks (a zircon
// session named on its NIST SRM 610 glass spots, a calcite session on its
// primary). On the desktop, where the analyst answers Yes and goes on, every
// ratio and age heading and its sigma's says "not calibrated (as measured)" in
// the summary, "Report" and the printed report, whose method page says the
// ratios were not calibrated, 91500 keeps its standard mark and the notes of
// "Report" say why.
TEST_F(BatchScript, AnIsotopeStandardWithoutItsTableLineStopsTheRouteOrGoesOnNotCalibrated) {
  samplegen::Options zircon;
  zircon.kind = samplegen::Kind::UPb;
  zircon.analyses = 20;
  zircon.glassSpots = 4;
  const samplegen::Batch glass = generate("zircon", zircon);
  samplegen::Options calcite;
  calcite.kind = samplegen::Kind::CarbonateUPb;
  calcite.analyses = 16;
  const samplegen::Batch primary = generate("calcite", calcite);
  std::string calr;
  for (const auto& a : primary.analyses)
    if (a.role == "ExternalStandard") calr = a.sample;
  ASSERT_FALSE(calr.empty());
  const std::string table = (dir_ / "build" / "bin" / "CommonParameters" / "PbIsotopeRatios.csv").string();
  for (const auto& [sub, material] : {std::pair<std::string, std::string>{"zircon", "NIST-610"}, {"calcite", calr}}) {
    SCOPED_TRACE(sub);
    EXPECT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --run upb --prefix LA25 --isotope-qc " + material), 2)
        << said();
    expectSaidOnce("batch: --isotope-qc " + material + ": " + material + " is no isotope reference material of this run: " +
                   table + " has no line of it (U-Pb," + material + "," + material +
                   "_Ref,reference value, then its reference ratios), which the calibration on it needs; no result "
                   "was saved.");
    EXPECT_EQ(err_.find("exit code"), std::string::npos) << said();
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));

  // The desktop: the route's own script, the question answered Yes, the printed report made before the save.
  ASSERT_EQ(batch(shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix LA25 --isotope-qc NIST-610 --script-only"),
            0)
      << said();
  std::string script = out_;
  const std::string declined = "default No \"is no isotope reference material of this run: \"";
  const std::size_t at = script.find(declined);
  ASSERT_NE(at, std::string::npos) << script;
  script.replace(at, declined.size(), "default Yes \"is no isotope reference material of this run: \"");
  ASSERT_EQ(runWithPrintedReport(script), 0) << readAll(dir_ / "stderr.txt");
  fs::path saved;
  for (const auto& f : fs::directory_iterator(dir_ / "results" / "laser"))
    if (f.path().extension() == ".xlsx") saved = f.path();
  ASSERT_FALSE(saved.empty()) << readAll(dir_ / "stderr.txt");
  const std::string notCalibrated = "not calibrated (as measured)";
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  app.calculateFull();
  // The summary: no plain "Ratio" or "Age (Ma)" left, each heading of the five ratios and four ages says so.
  sheet::Sheet& es = *wb.sheet("ElementSummary");
  int ratioHeadings = 0, ageHeadings = 0;
  for (int r = 1; r <= es.usedRange().row2; ++r)
    for (int c = 1; c <= es.usedRange().col2; ++c) {
      const std::string t = es.text(r, c);
      EXPECT_TRUE(t != "Ratio" && t != "Age (Ma)") << "ElementSummary R" << r << "C" << c;
      ratioHeadings += t == "Ratio " + notCalibrated;
      ageHeadings += t == "Age (Ma) " + notCalibrated;
    }
  EXPECT_EQ(ratioHeadings, 5);
  EXPECT_EQ(ageHeadings, 4);
  // "Report": every column of the value and the uncertainty block with a ratio's name over it.
  sheet::Sheet& report = *wb.sheet("Report");
  const int N = static_cast<int>(glass.analyses.size());
  int headings = 0;
  for (const int block : {0, N + 4})
    for (int c = 5; c <= report.usedRange().col2; ++c) {
      if (report.text(block + 2, c).find('/') == std::string::npos) continue;
      EXPECT_NE(report.text(block + 3, c).find(notCalibrated), std::string::npos)
          << "Report R" << block + 3 << "C" << c << ": " << report.text(block + 3, c);
      ++headings;
    }
  EXPECT_EQ(headings, 2 * (5 + 4));
  for (int a = 1; a <= N; ++a) {
    const samplegen::AnalysisTruth& t = glass.analyses[static_cast<std::size_t>(a - 1)];
    EXPECT_EQ(report.text(4 + a, 3), t.sample + (t.sample == "91500" ? "std" : "")) << t.name;
  }
  bool noted = false;
  for (int r = 1; r <= report.usedRange().row2; ++r)
    noted = noted || report.text(r, 1).rfind("NIST-610 is no isotope reference material of this run "
                                             "(PbIsotopeRatios.csv has no line U-Pb,NIST-610,NIST-610_Ref,reference "
                                             "value,",
                                             0) == 0;
  EXPECT_TRUE(noted) << "the notes of Report";
  // The printed report: the "Age" sheet, every ratio's and age's column with its sigma.
  sheet::Application printedApp;
  sheet::Workbook& printed = sheet::openWorkbook(printedApp, (dir_ / "reports" / "LA25_Report_Zircon.xlsx").string());
  sheet::Sheet* age = printed.sheet("Age");
  ASSERT_NE(age, nullptr);
  int printedHeadings = 0;
  for (int c = 5; c <= age->usedRange().col2; ++c) {
    if (age->text(2, c).find('/') == std::string::npos) continue;
    EXPECT_NE(age->text(3, c).find(notCalibrated), std::string::npos) << "Age C" << c << ": " << age->text(3, c);
    ++printedHeadings;
  }
  EXPECT_GE(printedHeadings, 2 * (4 + 4));
  // Its method page says so too, and claims no calibration on 91500, which stays in force for its mark.
  sheet::Sheet* cover = printed.sheet("Cover");
  ASSERT_NE(cover, nullptr);
  std::string method;
  for (int r = 1; r <= cover->usedRange().row2; ++r) method += cover->text(r, 1) + "\n";
  EXPECT_NE(method.find("U-Pb isotope ratios were not calibrated (as measured)"), std::string::npos) << method;
  EXPECT_EQ(method.find("calibrated against the reference material 91500"), std::string::npos) << method;
  EXPECT_EQ(method.find("以标准物质91500外标校正"), std::string::npos) << method;
}

// An Hf batch with one grain of 91500 zoned in Yb where the spot drills
// through it (its 176Yb/177Hf three times the others' near its bottom): each
// analysis of the standard is judged against the median of the standard's,
// which that one spot cannot pull, so only it is named ("Maybe wrong!" and one
// notice), though it pulled the material's mean so far that every analysis of
// 91500 lay 10 % off it. The same batch drilled through without the zoning,
// and the clean batch, name none.
TEST_F(BatchScript, OneZonedStandardAnalysisAloneIsNamed) {
  struct Case {
    const char* what;
    bool drill;
    double zoning;
  };
  for (const Case& c : {Case{"clean", false, 1}, Case{"drilled through", true, 1}, Case{"zoned", true, 3}}) {
    SCOPED_TRACE(c.what);
    samplegen::Options o;
    o.kind = samplegen::Kind::Hf;
    o.analyses = 30;
    o.drillThrough = c.drill;
    o.ybZoning = c.zoning;
    const samplegen::Batch b = generate(c.what, o);
    std::vector<std::string> zoned;
    for (const auto& a : b.analyses)
      if (a.sample == "91500" && a.timeline.drillThrough == a.timeline.drillThrough && c.zoning > 1) zoned.push_back(a.name);
    ASSERT_EQ(zoned.size(), c.zoning > 1 ? 1u : 0u);
    ASSERT_EQ(batch(shellQuoted((dir_ / c.what).string()) + " --run ratio --system Hf --prefix LA25"), 0) << said();
    const std::string wrong = "for external calibration could be wrong";
    std::size_t named = 0;
    for (std::size_t at = err_.find(wrong); at != std::string::npos; at = err_.find(wrong, at + 1)) ++named;
    EXPECT_EQ(named, zoned.size()) << said();
    for (const std::string& name : zoned)
      expectSaidOnce("notice: Isotopic reference material " + name + "(91500) " + wrong);
  }
}

// An isotope-ratio run leaves its ratios as measured unless the analyst switches the
// calibration on in the isotope settings: its printed method page says so, and names
// the standard as analysed beside them, not as calibrating them.
TEST_F(BatchScript, TheMethodPageOfAnHfRunSaysItsRatiosAreAsMeasured) {
  samplegen::Options o;
  o.kind = samplegen::Kind::Hf;
  o.analyses = 8;
  generate("hf", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "hf").string()) + " --run ratio --system Hf --prefix LA25 --script-only"), 0)
      << said();
  ASSERT_EQ(runWithPrintedReport(out_, "answer Yes \"Have you inputed the ages for calculations of εHf(t)?\"\n"), 0)
      << readAll(dir_ / "stderr.txt");
  sheet::Application app;
  sheet::Workbook& printed = sheet::openWorkbook(app, (dir_ / "reports" / "LA25_Report_Zircon.xlsx").string());
  sheet::Sheet* cover = printed.sheet("Cover");
  ASSERT_NE(cover, nullptr);
  std::string method;
  for (int r = 1; r <= cover->usedRange().row2; ++r) method += cover->text(r, 1) + "\n";
  EXPECT_NE(method.find("Hf isotope ratios are as measured, not calibrated against a reference material"),
            std::string::npos)
      << method;
  EXPECT_EQ(method.find("calibrated against the reference material 91500"), std::string::npos) << method;
}

// A zircon session's NIST SRM 610 spots, the contents normalised to 100 %
// over the few elements the session measures (Si, Hg, Pb, Th, U: 70 % of the
// glass as compounds): each glass analysis reads about 1.43 times its values
// in every element, which the U-Pb route names with its cause, the
// normalisation, as the element route does.
TEST_F(BatchScript, AGlassOffByTheNormalisationIsNamedOnTheUPbRoute) {
  samplegen::Options o;
  o.kind = samplegen::Kind::UPb;
  o.analyses = 20;
  o.glassSpots = 4;
  o.zirconChannel = "Si29";
  const samplegen::Batch b = generate("zircon", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix LA25 --normalise Si29"), 0) << said();
  for (int a = 0; a < 4; ++a) {
    const std::string line = "  " + b.analyses[static_cast<std::size_t>(a)].name +
                             " (NIST-610, QC): every element reads about 1.4";
    EXPECT_NE(err_.find(line), std::string::npos) << line << "\n" << said();
  }
  EXPECT_NE(err_.find("Likely cause: the normalisation to the analysis total (100 %) does not fit NIST-610: the elements "
                      "measured make up 69.8 % of it as compounds"),
            std::string::npos)
      << said();
}

// A U-Pb or isotope-ratio batch whose list names its isotope standard once:
// nothing brackets the unknowns, no drift can be corrected, every ratio (and
// age) rests on that one spot. The run says so in a notice and in the notes of
// "Report"; the clean batch says nothing of it.
TEST_F(BatchScript, IsotopeStandardMeasuredOnceIsNamed) {
  struct Case {
    const char* name;
    samplegen::Kind kind;
    const char* args;
    const char* standard;
  };
  const Case cases[] = {{"UPb", samplegen::Kind::UPb, " --run upb", "91500"},
                        {"Sr", samplegen::Kind::Sr, " --run ratio --system Sr", "NIST SRM 987"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    samplegen::Options o;
    o.analyses = 20;
    o.prefix = "LA26";
    o.kind = c.kind;
    const samplegen::Batch b = generate(c.name, o);
    const std::string args = shellQuoted((dir_ / c.name).string()) + c.args + " --prefix LA26";
    ASSERT_EQ(batch(args), 0) << said();
    EXPECT_EQ(err_.find("is measured once"), std::string::npos) << said();
    // The list keeps the standard's first analysis only.
    std::vector<samplegen::AnalysisTruth> listed;
    std::string first;
    for (const auto& a : b.analyses)
      if (a.sample != c.standard || first.empty()) {
        if (a.sample == c.standard) first = a.name;
        listed.push_back(a);
      }
    ASSERT_FALSE(first.empty());
    samplegen::writeAnalysisList(b.listPath, listed);
    ASSERT_EQ(batch(args), 0) << said();
    const std::string notice =
        "The isotope standard " + std::string(c.standard) + " is measured once in this run (" + first + ")";
    EXPECT_NE(err_.find("notice: " + notice + ": no drift correction is possible"), std::string::npos) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    sheet::Sheet& report = *wb.sheet("Report");
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2 && !noted; ++r) noted = report.text(r, 1).rfind(notice, 0) == 0;
    EXPECT_TRUE(noted) << "the notes of Report";
  }
}

// A batch run as a type it does not fit stops with a message that says so
// and saves nothing: a glass batch as U-Pb ages. An isotope system whose
// channels the batch does not measure is refused before the run starts, in
// one line naming the channels the system needs and the system the batch
// fits (an Hf batch as Sr ratios, a Sr batch as Hf ratios: no notice of the
// run, such as NIST SRM 987 matching no table of an Hf run, and no exit code
// of the program); where the route cannot read the raw files' channels (a Nu
// Plasma's unlabelled collectors), the run's own stop is the refusal.
TEST_F(BatchScript, ABatchOfAnotherRunTypeIsRefused) {
  samplegen::Options glass;
  glass.analyses = 8;
  generate("glass", glass);
  EXPECT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --run upb --prefix LA25"), 2) << said();
  EXPECT_NE(err_.find("holds no U-Pb data"), std::string::npos) << said();
  EXPECT_NE(err_.find("--run elements"), std::string::npos) << said();
  struct Case {
    const char* sub;
    samplegen::Kind kind;
    samplegen::Layout layout;
    std::string args, said;
  };
  const Case cases[] = {
      {"hf", samplegen::Kind::Hf, samplegen::Layout::Agilent, " --run ratio --system Sr",
       "batch: --system Sr: " + (dir_ / "hf" / "LA25_List.xlsx").string() +
           " does not fit the Sr isotope-ratio run, which needs the channels Sr84, Rb85, Sr86, Sr87 and Sr88: its raw "
           "files lack Sr84, Rb85, Sr86, Sr87 and Sr88 (their channels: 171Yb, 172Yb, 173Yb, 175Lu, 176Hf, 177Hf, "
           "178Hf, 179Hf); nothing was run. Its channels fit --system Hf\n"},
      {"sr", samplegen::Kind::Sr, samplegen::Layout::Agilent, " --run ratio --system Hf",
       "batch: --system Hf: " + (dir_ / "sr" / "LA25_List.xlsx").string() +
           " does not fit the Hf isotope-ratio run, which needs the channels Yb173, Lu175, Hf176, Hf177, Hf179 and "
           "Yb171 or Yb172: its raw files lack Yb173, Lu175, Hf176, Hf177, Hf179, Yb171 and Yb172 (their channels: "
           "84Sr, 85Rb, 86Sr, 87Sr, 88Sr); nothing was run. Its channels fit --system Sr\n"},
      {"nu", samplegen::Kind::Hf, samplegen::Layout::NuPlasma, " --run ratio --system Sr --make 'Nu Plasma'",
       "batch: --system Sr: " + (dir_ / "nu" / "LA25_List.xlsx").string() +
           " does not fit the Sr isotope-ratio run: Nu Plasma exports (.run) are given their channel labels from the "
           "label list of the calculation type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    samplegen::Options o;
    o.analyses = 8;
    o.kind = c.kind;
    o.layout = c.layout;
    generate(c.sub, o);
    EXPECT_EQ(batch(shellQuoted((dir_ / c.sub).string()) + c.args + " --prefix LA25"), 2) << said();
    expectSaidOnce(c.said);
    for (const char* wrong : {"exit code", "match none of the tables"})
      EXPECT_EQ((out_ + err_).find(wrong), std::string::npos) << wrong << "\n" << said();
    // Refused before the run where the route reads the channels.
    EXPECT_EQ(out_.find("running Peltrix") == std::string::npos, c.layout != samplegen::Layout::NuPlasma) << said();
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));
}

// An analysis list saved as text with commas or semicolons runs as the same
// list saved with tabs; a text of prose given as the list is named, with why.
TEST_F(BatchScript, TextListsOfEverySeparatorRunAndProseIsNamed) {
  samplegen::Options o;
  o.analyses = 8;
  const samplegen::Batch b = generate("glass", o);
  for (const auto& [file, sep] : {std::pair{"LA25_Commas.txt", ","}, std::pair{"LA25_Semicolons.txt", ";"}}) {
    SCOPED_TRACE(file);
    std::string text = std::string("Analysis list\r\nNo.") + sep + "Data file" + sep + "Sample\r\n";
    for (std::size_t k = 0; k < b.analyses.size(); ++k)
      text += std::to_string(k + 1) + sep + b.analyses[k].name + sep + b.analyses[k].sample + "\r\n";
    std::ofstream(dir_ / "glass" / file, std::ios::binary) << text;
    EXPECT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --prefix LA25 --list " + file), 0) << said();
    EXPECT_NE(out_.find("The results were saved as "), std::string::npos) << said();
  }
  std::ofstream(dir_ / "glass" / "LA25_notes.txt", std::ios::binary)
      << "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
         "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n";
  EXPECT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --prefix LA25 --list LA25_notes.txt"), 2) << said();
  expectSaidOnce("--list LA25_notes.txt: no entry \"LA25_notes.txt\" (it holds no list: none of its first 50 lines "
                 "splits at tabs, semicolons or commas into a data-file name and the sample beside it)");
}

// A sector-field instrument's export (its channel names on the first line,
// "Trace for Mass:" then "Na23(LR)", "Mg25(LR)", …, over "Time", "Intensity",
// "Intensity", …) is refused with one message naming that line and the
// suffixes; nothing is saved.
TEST_F(BatchScript, ASectorFieldExportIsRefusedNamingItsLineOfNames) {
  const fs::path folder = dir_ / "sector";
  fs::create_directories(folder);
  std::string list = "No.,Data file,Sample\r\n";
  for (int a = 1; a <= 3; ++a) {
    std::string text = "Trace for Mass:\tNa23(LR)\tMg25(LR)\tSi29(MR)\r\nTime\tIntensity\tIntensity\tIntensity\r\n";
    for (int r = 1; r <= 30; ++r)
      text += std::to_string(0.2 * r) + "\t" + std::to_string(1000 + r) + "\t" + std::to_string(500 + a) + "\t" +
              std::to_string(900 + r * a) + "\r\n";
    const std::string name = "SF2500" + std::to_string(a);
    std::ofstream(folder / (name + ".csv"), std::ios::binary) << text;
    list += std::to_string(a) + "," + name + "," + (a == 2 ? "BCR-2G" : "NIST-610") + "\r\n";
  }
  std::ofstream(folder / "SF25_List.txt", std::ios::binary) << list;
  EXPECT_EQ(batch(shellQuoted(folder.string()) + " --prefix SF25 --list SF25_List.txt --make \"iCAP Q\""), 2)
      << said();
  expectSaidOnce("does not name its channels on its line of labels (line 2: \"Time\", \"Intensity\"");
  expectSaidOnce("their names stand on line 1 above it (\"Na23(LR)\", \"Mg25(LR)\", \"Si29(MR)\") with the "
                 "resolution suffixes (LR), (MR), which the program cannot read");
  EXPECT_EQ(err_.find("labels two channels"), std::string::npos) << said();
  EXPECT_NE(err_.find("no result was saved"), std::string::npos) << said();
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));
}

// An isotope standard the batch does not hold stops the route, naming it, and
// saves nothing, where the run rests on it: a U-Pb batch run on Temora 2 (its
// 91500 offered in place and declined, as the route declines every question of
// the kind), a Pb batch without its NIST SRM 981 (no isotope standard left).
TEST_F(BatchScript, AnIsotopeStandardTheBatchLacksIsNamed) {
  struct Case {
    const char* sub;
    samplegen::Kind kind;
    bool withoutStandard;
    std::string args, material;
  };
  const Case cases[] = {
      {"zircon", samplegen::Kind::UPb, false, " --run upb --prefix LA25 --isotope-qc 'Temora 2'", "Temora 2"},
      {"pb", samplegen::Kind::Pb, true, " --run ratio --system Pb --prefix LA25", "NIST SRM 981"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    samplegen::Options o;
    o.analyses = 12;
    o.kind = c.kind;
    o.withoutIsotopeStandard = c.withoutStandard;
    generate(c.sub, o);
    EXPECT_EQ(batch(shellQuoted((dir_ / c.sub).string()) + c.args), 2) << said();
    EXPECT_NE(err_.find("--isotope-qc " + c.material + ": the batch holds no analysis of " + c.material),
              std::string::npos)
        << said();
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));
}

// A Sr batch without NIST SRM 987: its run corrects each analysis' mass bias by
// its own 88Sr/86Sr and needs no standard, so the route runs it with no answer,
// the run says once that the ratios are not calibrated against a standard, and
// each material's mean 87Sr/86Sr lies within 50 ppm of the truth (each analysis
// within its counting noise, 400 ppm).
TEST_F(BatchScript, SrBatchWithoutItsStandardRunsOnItsOwnMassBias) {
  samplegen::Options o;
  o.analyses = 20;
  o.prefix = "SR26";
  o.kind = samplegen::Kind::Sr;
  o.withoutIsotopeStandard = true;
  const samplegen::Batch b = generate("sr", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "sr").string()) + " --run ratio --system Sr --prefix SR26"), 0) << said();
  EXPECT_EQ(err_.find("answered "), std::string::npos) << said();
  expectSaidOnce("The Sr isotope ratios are not calibrated against an isotope standard");
  // The route's first line names no standard the batch lacks.
  EXPECT_EQ(out_.rfind("batch: running Peltrix (Agilent, prefix SR26, Sr isotope ratios) on ", 0), 0u) << said();
  EXPECT_EQ(out_.find("NIST SRM 987"), std::string::npos) << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  ASSERT_EQ(report.text(1, 5), "87Sr/86Sr");
  std::map<std::string, std::vector<double>> measured;
  std::map<std::string, double> truth;
  for (std::size_t a = 0; a < b.analyses.size(); ++a) {
    const samplegen::AnalysisTruth& t = b.analyses[a];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(report.text(static_cast<int>(a) + 3, 2), t.name);
    const sheet::Value v = report.value(static_cast<int>(a) + 3, 5);
    ASSERT_TRUE(v.isNumber());
    EXPECT_NEAR(v.number() / t.ratio("87Sr/86Sr"), 1.0, 4e-4);
    measured[t.sample].push_back(v.number());
    truth[t.sample] = t.ratio("87Sr/86Sr");
  }
  EXPECT_GE(measured.size(), 2u);
  for (const auto& [sample, values] : measured) {
    SCOPED_TRACE(sample);
    double sum = 0;
    for (double v : values) sum += v;
    EXPECT_NEAR(sum / static_cast<double>(values.size()) / truth[sample], 1.0, 50e-6);
  }
}

// Isotope-ratio batches of the generator (Hf on 91500, Sr on NIST SRM 987, Pb
// on NIST SRM 981) as isotope runs with no answer: every unknown's ratios of
// the system, as "Report" saves them, within a few hundred ppm of the truth.
// A Neptune's Sr export whose first cycles carry a statistics column that the
// label line names ("Ratio 8 StdErr (abs)", a real LA-MC Sr export) stops the
// run naming it; told to leave unknown channels out, the column goes with its
// values, present or missing, and the run recovers the same truth.
struct RatioCase {
  const char* name;
  const char* system;
  samplegen::Kind kind;
  std::vector<std::string> ratios;
  double bound;  // relative
  samplegen::Layout layout = samplegen::Layout::Agilent;
  bool statColumn = false;
};
void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }
class IsotopeRatioRun : public BatchScript, public ::testing::WithParamInterface<RatioCase> {};
INSTANTIATE_TEST_SUITE_P(
    BatchScript, IsotopeRatioRun,
    ::testing::Values(RatioCase{"Hf", "Hf", samplegen::Kind::Hf, {"176Hf/177Hf"}, 2e-4},
                      RatioCase{"Sr", "Sr", samplegen::Kind::Sr, {"87Sr/86Sr", "84Sr/86Sr"}, 4e-4},
                      RatioCase{"Pb", "Pb", samplegen::Kind::Pb,
                                {"207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"}, 1e-3},
                      RatioCase{"SrNeptuneWithAStatisticsColumn", "Sr", samplegen::Kind::Sr, {"87Sr/86Sr", "84Sr/86Sr"},
                                4e-4, samplegen::Layout::Neptune, true}),
    [](const ::testing::TestParamInfo<RatioCase>& i) { return std::string(i.param.name); });

TEST_P(IsotopeRatioRun, RecoversItsTruth) {
  const RatioCase& c = GetParam();
  samplegen::Options o;
  o.analyses = 20;
  o.prefix = "LA26";
  o.kind = c.kind;
  o.layout = c.layout;
  o.neptuneStatColumn = c.statColumn;
  const samplegen::Batch b = generate("batch", o);
  std::string args = shellQuoted((dir_ / "batch").string()) + " --run ratio --system " + c.system + " --prefix LA26";
  if (c.layout == samplegen::Layout::Neptune) args += " --make Neptune";
  const std::string statColumn = "names a channel \"Ratio 8 StdErr (abs)\"";
  if (c.statColumn) {
    EXPECT_EQ(batch(args), 2) << said();
    EXPECT_NE(err_.find("answered No: The data file " + (dir_ / "batch" / "LA26001.exp").string() + " " + statColumn),
              std::string::npos)
        << said();
    EXPECT_EQ(err_.find("cannot be used as they stand"), std::string::npos) << said();
    args += " --unknown-channels leave-out";
  }
  ASSERT_EQ(batch(args), 0) << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  // The route's first line names the standard the batch holds.
  const std::map<std::string, std::string> standard = {{"Hf", "91500"}, {"Sr", "NIST SRM 987"}, {"Pb", "NIST SRM 981"}};
  EXPECT_NE(out_.find(", " + std::string(c.system) + " isotope ratios on " + standard.at(c.system) + ") on "),
            std::string::npos)
      << said();
  // No question but the label's, answered as told; no reading refused.
  const std::size_t answered = err_.find("answered ");
  if (c.statColumn) {
    EXPECT_EQ(err_.find("answered Yes: The data file"), answered) << said();
    EXPECT_NE(err_.find(statColumn), std::string::npos) << said();
    EXPECT_EQ(err_.find("answered ", answered + 1), std::string::npos) << said();
  } else {
    EXPECT_EQ(answered, std::string::npos) << said();
  }
  EXPECT_EQ(err_.find("No gas blank"), std::string::npos) << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  int checked = 0;
  for (const std::string& ratio : c.ratios) {
    int col = 0;
    for (int k = 5; k <= 30 && !col; k += 2)
      if (report.text(1, k) == ratio) col = k;
    ASSERT_GT(col, 0) << ratio << " is no column of Report";
    for (std::size_t a = 0; a < b.analyses.size(); ++a) {
      const samplegen::AnalysisTruth& t = b.analyses[a];
      if (t.role != "Unknown") continue;
      SCOPED_TRACE(t.name + " " + t.sample + " " + ratio);
      EXPECT_EQ(report.text(static_cast<int>(a) + 3, 2), t.name);
      const sheet::Value v = report.value(static_cast<int>(a) + 3, col);
      ASSERT_TRUE(v.isNumber());
      EXPECT_NEAR(v.number() / t.ratio(ratio), 1.0, c.bound);
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

// A solution run of a generated export: saved in the solution result folder.
TEST_F(BatchScript, SolutionRunSavesInTheSolutionFolder) {
  samplegen::SolutionOptions o;
  o.prefix = "S2602";
  o.outDir = dir_ / "solution";
  samplegen::generateSolutionBatch(o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "solution").string()) +
                  " --run solution --file S2602_agilent.xlsx --oxide-correction no"),
            0)
      << said();
  EXPECT_EQ(result(), dir_ / "results" / "solution" / "S2602_CalibratedData.xlsx") << said();
  EXPECT_TRUE(fs::is_regular_file(result())) << said();
}

// Solution exports of every make the generator writes, run with the route's
// defaults: the make told by the export's layout (no --make), the oxide
// correction as the export allows it, which every make but Agilent's does not
// (it carries no count rates) and an Agilent export without the laboratory's
// mixed standards neither: the run goes without it and says nothing of it, no
// notice at all; every unknown's content within 1 % of the truth. Asked for,
// the correction such an export cannot take is said.
TEST_F(BatchScript, SolutionExportsOfEveryMakeRunWithTheDefaults) {
  const struct {
    samplegen::SolutionMake make;
    const char* instrument;
  } cases[] = {{samplegen::SolutionMake::Agilent, "Agilent"},
               {samplegen::SolutionMake::AgilentChinese, "Agilent"},
               {samplegen::SolutionMake::ThermoXSeriesII, "Thermo X Series II"},
               {samplegen::SolutionMake::Varian, "Varian"},
               {samplegen::SolutionMake::Optimass, "Optimass"},
               {samplegen::SolutionMake::Elan, "Elan"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instrument);
    samplegen::SolutionOptions o;
    o.make = c.make;
    o.prefix = "S2603";
    o.outDir = dir_ / "solution";
    fs::remove_all(o.outDir);
    const samplegen::SolutionBatch b = samplegen::generateSolutionBatch(o);
    const std::string file = b.exportPath.filename().string();
    ASSERT_EQ(batch(shellQuoted(o.outDir.string()) + " --run solution --file " + file), 0) << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    EXPECT_NE(out_.find("batch: running Peltrix (" + std::string(c.instrument) + ", "), std::string::npos) << said();
    EXPECT_NE(out_.find("oxide correction no)"), std::string::npos) << said();
    EXPECT_EQ(out_.find("--oxide-correction"), std::string::npos) << said();
    EXPECT_EQ(err_, "") << said();
    const SolutionResult r = solutionResult(o.outDir / "truth.csv");
    EXPECT_EQ(r.make, c.instrument);
    ASSERT_GT(r.truthContents, 0u);
    EXPECT_EQ(r.recoveries.size(), r.truthContents);
    for (const auto& x : r.recoveries) EXPECT_NEAR(x.ratio(), 1, 0.01) << x.sample << " " << x.channel;
    fs::remove(result());
    ASSERT_EQ(batch(shellQuoted(o.outDir.string()) + " --run solution --file " + file + " --oxide-correction yes"), 0)
        << said();
    EXPECT_NE(out_.find("--oxide-correction yes: " + file + " cannot be corrected"), std::string::npos) << said();
    EXPECT_NE(err_.find("notice: "), std::string::npos) << said();
    fs::remove(result());
  }
}

// An Agilent export with oxide and hydroxide interferences and the
// laboratory's mixed standards, the table of its instrument in the program's
// CommonParameters: with the defaults every unknown's content lies within 1 %
// of the truth, also those the interferences raise by more than 1 %; with
// --oxide-correction no these stay raised, and so they do with the shipped
// table, which has no production coefficients (the route says so).
TEST_F(BatchScript, OxideInterferencesAreCorrectedByDefault) {
  samplegen::SolutionOptions o;
  o.oxide = true;
  o.prefix = "S2604";
  o.outDir = dir_ / "oxide";
  const samplegen::SolutionBatch b = samplegen::generateSolutionBatch(o);
  const fs::path table = dir_ / "program" / "CommonParameters" / "OxideInterferenceCorrection.csv";
  const struct {
    const char* what;
    bool instrumentsTable;
    const char* options;
    bool corrected;
    const char* says;  // on standard output ("": nothing of the correction)
  } cases[] = {
      {"the defaults", true, "", true, ""},
      {"--oxide-correction no", true, " --oxide-correction no", false, ""},
      {"the shipped table", false, "", false, "gives no production for some of the interferences"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(c.instrumentsTable ? b.oxideTablePath : fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" /
                                                              "OxideInterferenceCorrection.csv",
                  table, fs::copy_options::overwrite_existing);
    ASSERT_EQ(batch(shellQuoted(o.outDir.string()) + " --run solution --file " + b.exportPath.filename().string() +
                    c.options),
              0)
        << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    EXPECT_EQ(out_.find("cannot be corrected"), std::string::npos) << said();
    if (*c.says) { EXPECT_NE(out_.find(c.says), std::string::npos) << said(); }
    else { EXPECT_EQ(out_.find("batch: --oxide-correction"), std::string::npos) << said(); }
    const SolutionResult r = solutionResult(o.outDir / "truth.csv");
    EXPECT_EQ(r.recoveries.size(), r.truthContents);
    int interfered = 0, off = 0;
    for (const auto& x : r.recoveries) {
      if (x.interference > 0.01) ++interfered;
      if (std::fabs(x.ratio() - 1) > 0.01) ++off;
      if (c.corrected) { EXPECT_NEAR(x.ratio(), 1, 0.01) << x.sample << " " << x.channel; }
    }
    EXPECT_GE(interfered, 30);
    if (!c.corrected) { EXPECT_GE(off, interfered / 2); }
    fs::remove(result());
  }
}

// A make given that cannot read a solution export is named with the makes
// that can; an export in no make's layout, without --make, is refused. No
// result either way.
TEST_F(BatchScript, ASolutionMakeThatCannotReadTheExportNamesTheOnesThatCan) {
  for (const auto make : {samplegen::SolutionMake::ThermoXSeriesII, samplegen::SolutionMake::Varian}) {
    samplegen::SolutionOptions o;
    o.make = make;
    o.prefix = "S2605";
    o.outDir = dir_ / "solution";
    samplegen::generateSolutionBatch(o);
  }
  const std::string folder = shellQuoted((dir_ / "solution").string()) + " --run solution";
  const struct {
    std::string args;
    std::vector<std::string> says;
  } cases[] = {
      {" --file S2605_thermo.txt --make \"iCAP Q\"",
       {"--make iCAP Q cannot read S2605_thermo.txt", "Thermo X Series II", "leave --make out"}},
      {" --file S2605_varian.txt --make Agilent", {"--make Agilent cannot read S2605_varian.txt", "Varian"}},
      {" --file truth.csv", {"has the layout of no solution export", "Thermo X Series II", "--make"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(batch(folder + c.args), 2) << said();
    for (const std::string& part : c.says) EXPECT_NE(err_.find(part), std::string::npos) << part << "\n" << said();
    EXPECT_EQ(result(), fs::path()) << said();
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "solution"));
}

// The saved results as a laboratory's Python scripts read them: a laser element
// run, a U-Pb run and a solution run load in Debian's openpyxl with every
// formula (those written once for a run of cells too), and LibreOffice computes
// from the formulas openpyxl gives the values each result holds
// (tests/openpyxl_check.py says how).
TEST_F(BatchScript, SavedResultsLoadInOpenpyxlWithFormulasThatGiveTheirValues) {
  if (!onPath("soffice")) GTEST_SKIP() << "soffice absent";
  std::vector<fs::path> results;
  samplegen::Options laser;
  laser.analyses = 12;
  laser.prefix = "AB26";
  generate("laser", laser);
  ASSERT_EQ(batch(shellQuoted((dir_ / "laser").string()) + " --prefix AB26 --matrix Silicate --qc BCR-2G"), 0)
      << said();
  results.push_back(result());
  samplegen::Options upb;
  upb.analyses = 12;
  upb.prefix = "ZR26";
  upb.kind = samplegen::Kind::UPb;
  generate("upb", upb);
  ASSERT_EQ(batch(shellQuoted((dir_ / "upb").string()) + " --run upb --prefix ZR26"), 0) << said();
  results.push_back(result());
  samplegen::SolutionOptions solution;
  solution.prefix = "S2603";
  solution.outDir = dir_ / "solution";
  samplegen::generateSolutionBatch(solution);
  ASSERT_EQ(batch(shellQuoted((dir_ / "solution").string()) +
                  " --run solution --file S2603_agilent.xlsx --oxide-correction no"),
            0)
      << said();
  results.push_back(result());

  officeProfile(dir_ / "profile");
  std::string cmd = "/usr/bin/python3 " + shellQuoted(std::string(PELTRIX_SOURCE_DIR) + "/tests/openpyxl_check.py") +
                    " --profile " + shellQuoted((dir_ / "profile").string());
  for (const fs::path& r : results) {
    ASSERT_TRUE(fs::is_regular_file(r)) << r;
    cmd += " " + shellQuoted(r.string());
  }
  const fs::path out = dir_ / "openpyxl.txt";
  const int status = runCommand(cmd + " >" + shellQuoted(out.string()) + " 2>&1");
  const std::string said = readAll(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  // One line per result, and every result's formula cells compared.
  for (const fs::path& r : results)
    EXPECT_NE(said.find(r.string() + ": openpyxl reads its formulas and LibreOffice computes its values"),
              std::string::npos)
        << said;
}

// The project's own Thermo X2 fixture, one file for three analyses with a time
// column, listed in a text list: the run reaches its saved result, the
// reference glass listed as "SRM 610" passes the name check of its block.
// Every content is a number: with its 29Si as internal standard, and with the
// default normalisation to the total (its 29Si), over its five channels (Li,
// Mg, Si, Ca, U), under a heading that names the silicate's majors it does not
// measure.
TEST_F(BatchScript, ThermoX2FixtureRunsToItsResult) {
  const fs::path folder = dir_ / "tx01";
  fs::create_directories(folder);
  fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "import" / "tests" / "data" / "thermox2" / "TX01.csv", folder / "TX01.csv");
  std::ofstream(folder / "TX01_List.txt", std::ios::binary) << "TX01001\tSRM 610\r\nTX01002\tAB-7 rim\r\nTX01003\tBCR-2G\r\n";
  for (const bool internalStandard : {false, true}) {
    SCOPED_TRACE(internalStandard ? "--is 29Si" : "the default normalisation");
    ASSERT_EQ(batch(shellQuoted(folder.string()) + " --make \"Thermo X2\" --list TX01_List.txt --prefix TX01" +
                    (internalStandard ? " --is 29Si --is-content 23" : "")),
              0)
        << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    EXPECT_EQ(err_.find("disagrees with the analysis LIST"), std::string::npos) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    EXPECT_EQ(report.text(2, 2),
              internalStandard ? "Contents (int. std.)"
                               : "Contents (100% total): normalised to 100 % without Na, Al, P, K, Ti, Mn, Fe, which "
                                 "the run does not measure: the contents read high by those elements' share of the "
                                 "sample");
    for (int a = 1; a <= 3; ++a) {
      EXPECT_EQ(report.text(4 + a, 2), "TX0100" + std::to_string(a));
      for (int k = 1; k <= 5; ++k) EXPECT_TRUE(report.value(4 + a, 4 + k).isNumber()) << a << " " << k;
    }
  }
}

// The fields of a line of a raw file (split at commas, the line end left out).
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> f;
  std::size_t p = 0;
  for (std::size_t q; (q = line.find(',', p)) != std::string::npos; p = q + 1) f.push_back(line.substr(p, q - p));
  f.push_back(line.substr(p, line.find_first_of("\r\n", p) - p));
  return f;
}

// A batch in one file (Thermo X2 with its time column and without, Varian)
// with a value written with its minus after the digits in one analysis and a
// value that is no number in another. --bad-readings skip names both readings
// (the file, the line, the value) and leaves those values out alone: each
// damaged analysis keeps every reading in its place, the damaged one with its
// time and its other channels, that channel's cell empty, and the result is
// saved; --bad-readings stop ends the run naming them, and nothing is saved.
TEST_F(BatchScript, UnusableReadingsOfABatchInOneFileAreLeftOutOrStopTheRun) {
  struct Case {
    const char* name;
    bool varian;
    bool withoutTime;
  };
  struct Damage {
    int block;          // the analysis (its block of the file, from 1)
    int reading;        // its reading (from 0)
    const char* label;  // the channel
    bool minusAfter;    // the value written with its minus after the digits, else as "n.a."
  };
  for (const Case& c : {Case{"ThermoX2AllInOne", false, false}, Case{"ThermoX2AllInOneWithoutTime", false, true},
                        Case{"Varian", true, false}}) {
    const fs::path folder = dir_ / c.name;
    fs::path file;
    std::string prefix, make, list;
    std::vector<Damage> damages;
    std::vector<int> readings;  // the readings of each analysis as written
    if (c.varian) {
      // The project's own Varian fixture: three analyses of 35 readings.
      prefix = "VA01", make = "Varian", list = " --list VA01_List.txt";
      fs::create_directories(folder);
      file = folder / "VA01.prn";
      fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "import" / "tests" / "data" / "varian" / "VA01.prn", file);
      std::ofstream(folder / "VA01_List.txt", std::ios::binary) << "VA01001\tSRM 610\r\nVA01002\tBCR-2G\r\nVA01003\tHK12\r\n";
      damages = {{2, 6, "Mg24", true}, {3, 20, "Ca43", false}};
      readings = {35, 35, 35};
    } else {
      samplegen::Options o;
      o.analyses = 12;
      o.prefix = prefix = "AB26";
      o.layout = samplegen::Layout::ThermoX2;
      const samplegen::Batch b = generate(c.name, o);
      make = "Thermo X2";
      file = folder / "AB26.csv";
      if (c.withoutTime) withoutTimeColumn(folder);
      // Two unknowns: HK17 (analysis 5) and TB08 (analysis 8).
      damages = {{5, 30, "23Na", true}, {8, 40, "27Al", false}};
      for (const auto& a : b.analyses) readings.push_back(a.readings);
    }
    // The damage, and what the question says of each reading: "line N: <label> reads "<value>", …".
    std::vector<std::string> lines;
    {
      std::istringstream in(readAll(file));
      for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::vector<std::string> named;
    std::vector<double> timeOf;  // per damage: the time axis (column D) of its reading
    for (const Damage& d : damages) {
      int labelLine = -1;
      std::size_t field = 0;
      for (int k = 0, blocks = 0; k < static_cast<int>(lines.size()) && labelLine < 0; ++k) {
        const std::vector<std::string> f = fieldsOf(lines[k]);
        const auto at = std::find(f.begin(), f.end(), d.label);
        if (at != f.end() && ++blocks == d.block) labelLine = k, field = static_cast<std::size_t>(at - f.begin());
      }
      ASSERT_GE(labelLine, 0) << d.label;
      int line = labelLine, seen = -1;
      while (seen < d.reading) {
        ++line;
        char* end = nullptr;
        const std::string v = fieldsOf(lines[line])[field];
        std::strtod(v.c_str(), &end);
        if (!v.empty() && *end == '\0') ++seen;
      }
      std::vector<std::string> f = fieldsOf(lines[line]);
      const std::string value = d.minusAfter ? f[field] + "-" : "n.a.";
      f[field] = value;
      std::string rewritten;
      for (std::size_t k = 0; k < f.size(); ++k) rewritten += (k ? "," : "") + f[k];
      lines[line] = rewritten + (c.varian ? "" : "\r");
      named.push_back("line " + std::to_string(line + 1) + ": " + d.label + " reads \"" + value + "\", not a number" +
                      (d.minusAfter ? " (a minus after the digits: a damaged value)" : ""));
      // The time of the reading; without a time column its reading number, renumbered from 1.
      timeOf.push_back(c.withoutTime ? d.reading + 1 : std::stod(fieldsOf(lines[line])[1]));
    }
    {
      std::ofstream out(file, std::ios::binary);
      for (const std::string& l : lines) out << l << "\n";
    }
    const std::string question = "Readings of the raw file " + file.string() + " cannot be used as they stand (" +
                                 named[0] + "; " + named[1] + "); they are left out.";
    const std::string args = shellQuoted(folder.string()) + " --make " + shellQuoted(make) + " --prefix " + prefix + list;
    {
      SCOPED_TRACE(std::string(c.name) + ", stop");
      EXPECT_EQ(batch(args + " --bad-readings stop"), 2) << said();
      EXPECT_NE(err_.find("answered No: " + question), std::string::npos) << question << "\n" << said();
      EXPECT_NE(err_.find("no result was saved"), std::string::npos) << said();
      EXPECT_EQ(result(), fs::path()) << said();
    }
    SCOPED_TRACE(std::string(c.name) + ", skip");
    ASSERT_EQ(batch(args + " --bad-readings skip"), 0) << said();
    EXPECT_NE(err_.find("answered Yes: " + question), std::string::npos) << question << "\n" << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    // The analysis sheets: a reading's time in column D, its channels from E; Varian's first reading at
    // row 24, Thermo X2's at row 29.
    const int first = c.varian ? 24 : 29;
    const int channels = static_cast<int>(wb.sheet("Information")->value(3, 3).number());
    for (std::size_t k = 0; k < damages.size(); ++k) {
      const Damage& d = damages[k];
      char name[16];
      std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), d.block);
      SCOPED_TRACE(name);
      sheet::Sheet* s = wb.sheet(name);
      ASSERT_NE(s, nullptr);
      int column = 0;  // the damaged channel's, by its label above the readings
      for (int r = first - 5; r < first && column == 0; ++r)
        for (int col = 5; col <= 4 + channels; ++col)
          if (s->text(r, col) == d.label) column = col;
      ASSERT_GT(column, 0) << d.label;
      int kept = 0;
      while (s->value(first + kept, 4).isNumber()) {
        for (int col = 5; col <= 4 + channels; ++col)
          EXPECT_EQ(s->value(first + kept, col).isNumber(), kept != d.reading || col != column)
              << "row " << first + kept << ", column " << col;
        ++kept;
      }
      EXPECT_TRUE(s->value(first + d.reading, column).isEmpty());
      EXPECT_EQ(kept, readings[static_cast<std::size_t>(d.block - 1)]);
      EXPECT_EQ(s->value(first + d.reading, 4), sheet::Value(timeOf[k]));
    }
  }
}

// The notices and answered questions of the route's last run, each whole
// (its first line and the lines under it).
std::vector<std::string> noticesOf(const std::string& err) {
  std::vector<std::string> said;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("notice: ") || line.starts_with("answered ")) said.push_back(line);
    else if (line.starts_with("  ") && !said.empty()) said.back() += "\n" + line;
  }
  return said;
}

// Clean runs through the route say nothing that holds for every run: no
// notice (nor answered question) of a clean run stands word for word in a
// clean run of another batch, whether the demo's batch against a generated
// element batch, a zircon batch against one that opens with glass spots, or
// solution exports of three layouts against each other; the notices that were
// said of every such run are gone (the isotope table's fact, the oxide
// correction a default asked of exports that cannot take it, the spaces in
// file names).
TEST_F(BatchScript, CleanRunsShareNoNotice) {
  struct Run {
    std::string what, args;
    std::vector<std::string> said = {};
  };
  samplegen::Options element;
  element.analyses = 14;
  element.prefix = "EL26";
  generate("element", element);
  samplegen::Options zircon;
  zircon.kind = samplegen::Kind::UPb;
  zircon.analyses = 20;
  zircon.prefix = "ZR26";
  generate("zircon", zircon);
  samplegen::Options glass = zircon;
  glass.analyses = 24;
  glass.glassSpots = 4;
  glass.prefix = "ZG26";
  generate("glass", glass);
  std::vector<Run> groups[3];
  groups[0] = {{"the demo", shellQuoted((fs::path(PELTRIX_SOURCE_DIR) / "samples" / "demo").string()) +
                                " --prefix LA25 --qc BCR-2G"},
               {"an element batch", shellQuoted((dir_ / "element").string()) + " --prefix EL26 --qc BCR-2G"}};
  groups[1] = {{"a zircon batch", shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix ZR26"},
               {"glass spots", shellQuoted((dir_ / "glass").string()) + " --run upb --prefix ZG26"}};
  for (const auto make : {samplegen::SolutionMake::Agilent, samplegen::SolutionMake::AgilentChinese,
                          samplegen::SolutionMake::ThermoXSeriesII}) {
    samplegen::SolutionOptions o;
    o.make = make;
    o.prefix = "S2606";
    o.outDir = dir_ / ("solution_" + samplegen::solutionMakeName(make));
    const samplegen::SolutionBatch b = samplegen::generateSolutionBatch(o);
    groups[2].push_back({samplegen::solutionMakeName(make), shellQuoted(o.outDir.string()) + " --run solution --file " +
                                                              b.exportPath.filename().string()});
  }
  for (auto& group : groups)
    for (Run& r : group) {
      SCOPED_TRACE(r.what);
      ASSERT_EQ(batch(r.args), 0) << said();
      ASSERT_TRUE(fs::is_regular_file(result())) << said();
      fs::remove(result());
      r.said = noticesOf(err_);
      for (const char* everyRun : {"has no reference value of 91500 for 208Pb/232Th", "Mixed multi-element standard",
                                   "holds no count rates", "no space in your data file name",
                                   "No element reference material was analysed"})
        EXPECT_EQ(err_.find(everyRun), std::string::npos) << everyRun << "\n" << said();
    }
  for (const auto& group : groups)
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j)
        for (const std::string& notice : group[i].said)
          EXPECT_EQ(std::find(group[j].said.begin(), group[j].said.end(), notice), group[j].said.end())
              << group[i].what << " and " << group[j].what << " both say:\n" << notice;
}

// The QC glass measured only at the session's start: the notice of the
// analyses beyond the QC analyses does not stop the run; it stands on standard
// error and in the notices beside the result. So does the note of an Agilent
// file without the closing line its batch carries.
TEST_F(BatchScript, NoticesPassToStandardErrorAndStayWithTheResult) {
  samplegen::Options o;
  o.analyses = 20;
  o.qcAtStart = true;
  o.closingLine = samplegen::ClosingLine::Indented;
  const samplegen::Batch b = generate("batch", o);
  samplegen::Options written = o;
  written.outDir = dir_ / "batch";
  const fs::path cut = samplegen::dataFilePath(written, b.analyses[5].name);
  {
    std::string text = readAll(cut);
    text.erase(text.find("\r\n\r\n          Printed:") + 2);
    std::ofstream(cut, std::ios::binary) << text;
  }
  // The route's own folder (its settings, its script) is made in TMPDIR and gone once it ends; a
  // TMPDIR that cannot hold it stops the route before the run, saying so.
  const fs::path temp = dir_ / "tmp";
  fs::create_directories(temp);
  EXPECT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G",
                  "TMPDIR=" + shellQuoted((dir_ / "none").string())),
            2)
      << said();
  EXPECT_NE(err_.find("no folder of the run's own can be made in " + (dir_ / "none").string()), std::string::npos)
      << said();
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G",
                  "TMPDIR=" + shellQuoted(temp.string())),
            0)
      << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  const fs::path notices = fs::path(result().string().substr(0, result().string().size() - 5) + "_Notices.txt");
  ASSERT_TRUE(fs::is_regular_file(notices)) << said();
  const std::string kept = readAll(notices);
  for (const std::string& text : std::vector<std::string>{"notice: The QC analyses span analyses 3 to 5 of 20",
                                                          "without the closing \"Printed:\" line", cut.string()}) {
    EXPECT_NE(err_.find(text), std::string::npos) << text << "\n" << said();
    EXPECT_NE(kept.find(text), std::string::npos) << text << "\n" << kept;
  }
  EXPECT_TRUE(!kept.empty() && kept.back() == '\n') << kept;
  // (Removed beside the route's end: given a few seconds.)
  for (int k = 0; k < 50 && !fs::is_empty(temp); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::is_empty(temp)) << fs::directory_iterator(temp)->path();
}

// The internal standard: the reference materials' contents from the tables,
// the unknowns' from the option, one value for all (carbonates of pure
// calcite, 40.04 % Ca) or a file of data-file name and content; either way the
// contents of the unknowns come out as their truth.
TEST_F(BatchScript, InternalStandardScalesToTheGivenContents) {
  ASSERT_EQ(carbonateRun("--is Ca43 --is-content 40.04"), 0) << said();
  EXPECT_NEAR(unknownsMedian(dir_ / "carbonate" / "truth.csv"), 1.0, 0.05) << said();
  EXPECT_EQ(err_.find("more than 20 % from their reference values"), std::string::npos) << said();

  samplegen::Options g;
  g.analyses = 12;
  const samplegen::Batch glass = generate("glass", g);
  // The true Ca of each unknown, in wt %.
  std::ofstream csv(dir_ / "calcium.csv");
  csv << "Data file,Ca (wt%)\n";
  std::size_t ca = 0;
  while (ca < glass.channels.size() && glass.channels[ca].label() != "Ca43") ++ca;
  ASSERT_LT(ca, glass.channels.size());
  for (const auto& a : glass.analyses)
    if (a.role == "Unknown") csv << a.name << "," << a.content[ca] / 10000 << "\n";
  csv.close();
  ASSERT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --prefix LA25 --is Ca43 --is-contents " +
                  shellQuoted((dir_ / "calcium.csv").string()) + " --qc BCR-2G"),
            0)
      << said();
  EXPECT_NEAR(unknownsMedian(dir_ / "glass" / "truth.csv"), 1.0, 0.03) << said();

  // Without the unknowns' content the internal standard cannot be applied: the route says which option gives it.
  EXPECT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --prefix LA25 --is Ca43 --qc BCR-2G"), 2) << said();
  EXPECT_NE(err_.find("batch: --is Ca43"), std::string::npos) << said();
  EXPECT_NE(err_.find("--is-content"), std::string::npos) << said();
}

// Carbonates normalised to the analysis total with Ca, the glasses they are
// calibrated on read as carbonates: the QC glass comes out far from its
// values in every element by one factor, and the route says so with material,
// factor and the normalisation as its cause.
TEST_F(BatchScript, QCFarFromItsReferenceValuesIsNamed) {
  ASSERT_EQ(carbonateRun("--normalise Ca43"), 0) << said();
  EXPECT_NE(err_.find("more than 20 % from their reference values"), std::string::npos) << said();
  EXPECT_TRUE(std::regex_search(err_, std::regex(R"(NIST-612 \(QC\), every element reads about 2\.[0-9]+ times its )"
                                                 R"(reference value .*Likely cause: the normalisation to the analysis )"
                                                 R"(total \(100 %\) does not fit NIST-612)")))
      << said();
}

// A carbonate batch without --normalise or --is: its default normalising
// channel is its Ca43 (a carbonate has no Si), the carbonates of each analysis
// make up its total, and the unknowns come out as their truth.
TEST_F(BatchScript, CarbonateBatchIsNormalisedWithItsCaByDefault) {
  ASSERT_EQ(carbonateRun(""), 0) << said();
  EXPECT_NE(out_.find("element contents normalised to the analysis total with Ca43, Carbonate"), std::string::npos)
      << said();
  EXPECT_NEAR(unknownsMedian(dir_ / "carbonate" / "truth.csv"), 1.0, 0.02) << said();
}

// A silicate batch whose method does not measure P and Mn (a few tenths of a
// percent of a basalt), normalised to the total by default: the contents
// stand, under a heading and with a note that name P and Mn and what their
// absence means; the unknowns within a few percent of the truth. Against the
// same batch with every channel, each content of an analysis reads high by
// exactly the share of P2O5 and MnO the full run gives it: 100 / (100 - P2O5 -
// MnO). Nothing of it is a notice.
TEST_F(BatchScript, SilicateRunWithoutSomeMajorsKeepsItsContentsNamingThem) {
  samplegen::Options o;
  o.analyses = 12;
  o.prefix = "AB26";
  const samplegen::Batch b = generate("full", o);
  fs::copy(dir_ / "full", dir_ / "partial", fs::copy_options::recursive);
  samplegen::Options partial = o;
  partial.outDir = dir_ / "partial";
  for (const auto& a : b.analyses) {
    const fs::path file = samplegen::dataFilePath(partial, a.name);
    std::istringstream in(readAll(file));
    std::string out;
    std::vector<std::size_t> dropped;
    std::size_t fields = 0;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f = fieldsOf(line);
      if (f.front() == "Time [Sec]") {
        fields = f.size();
        for (std::size_t k = f.size(); k-- > 0;)
          if (f[k] == "P31" || f[k] == "Mn55") dropped.push_back(k);
      }
      if (fields > 0 && f.size() == fields) {
        for (const std::size_t k : dropped) f.erase(f.begin() + static_cast<long>(k));
        line.clear();
        for (const std::string& x : f) line += (line.empty() ? "" : ",") + x;
      }
      out += line + "\n";
    }
    ASSERT_EQ(dropped.size(), 2u) << file;
    std::ofstream(file, std::ios::binary) << out;
  }
  // Each run's "Report": the content of each analysis (its name in column B) by channel (symbol and mass).
  using Contents = std::map<std::string, std::map<std::string, double>>;
  const auto contentsOf = [&](const std::string& folder) {
    EXPECT_EQ(batch(shellQuoted((dir_ / folder).string()) + " --prefix AB26 --qc BCR-2G"), 0) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    Contents out;
    for (int r = 5; r < 5 + static_cast<int>(b.analyses.size()); ++r)
      for (int c = 5; !report.text(3, c).empty(); ++c)
        if (report.value(r, c).isNumber())
          out[report.text(r, 2)][report.text(2, c) + report.text(3, c)] = report.value(r, c).number();
    return std::make_pair(out, report.text(2, 2));
  };
  const auto [full, fullHeading] = contentsOf("full");
  EXPECT_EQ(fullHeading, "Contents (100% total)");
  const auto [without, heading] = contentsOf("partial");
  const std::string caveat = "normalised to 100 % without P, Mn, which the run does not measure: the contents read "
                             "high by those elements' share of the sample";
  EXPECT_EQ(heading, "Contents (100% total): " + caveat);
  EXPECT_EQ(err_.find("without P, Mn"), std::string::npos) << "a notice\n" << said();
  {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    sheet::Sheet& report = *wb.sheet("Report");
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2; ++r) noted = noted || report.text(r, 1) == "Element contents " + caveat + ".";
    EXPECT_TRUE(noted) << "the notes of Report say it";
    EXPECT_NEAR(unknownsMedian(wb, dir_ / "partial" / "truth.csv"), 1.0, 0.03) << said();
  }
  int compared = 0;
  for (const auto& a : b.analyses) {
    SCOPED_TRACE(a.name + " " + a.sample);
    const auto& f = full.at(a.name);
    ASSERT_TRUE(f.count("P2O531") && f.count("MnO55")) << "the majors as oxides in wt %";
    const double high = 100 / (100 - f.at("P2O531") - f.at("MnO55"));
    EXPECT_GT(high, 1.0);
    for (const auto& [channel, content] : without.at(a.name)) {
      EXPECT_NEAR(content / f.at(channel), high, 1e-6 * high) << channel;
      ++compared;
    }
  }
  EXPECT_GT(compared, 12 * 30);
}

// A run without an element reference material calibrates no contents: the
// heading of its empty contents says so, and no notice of every such run does
// (a Sr run, a zircon batch); where the analyst asks for contents (--is), the
// run says that none can be calibrated, once.
TEST_F(BatchScript, ContentsWithoutAnElementReferenceMaterialAreSaidWhereAskedFor) {
  const std::string notice =
      "notice: No element reference material was analysed in this run: element contents cannot be calibrated, and "
      "their columns stay empty.";
  samplegen::Options sr;
  sr.analyses = 12;
  sr.prefix = "SR26";
  sr.kind = samplegen::Kind::Sr;
  generate("sr", sr);
  ASSERT_EQ(batch(shellQuoted((dir_ / "sr").string()) + " --run ratio --system Sr --prefix SR26"), 0) << said();
  EXPECT_EQ(err_.find(notice), std::string::npos) << said();
  samplegen::Options zircon;
  zircon.analyses = 14;
  zircon.prefix = "ZS26";
  zircon.kind = samplegen::Kind::UPb;
  zircon.zirconChannel = "Si29";
  generate("zircon", zircon);
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "--is Si29" : "the defaults");
    ASSERT_EQ(batch(shellQuoted((dir_ / "zircon").string()) + " --run upb --prefix ZS26" + (asked ? " --is Si29" : "")),
              0)
        << said();
    if (asked) expectSaidOnce(notice);
    else EXPECT_EQ(err_.find(notice), std::string::npos) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    EXPECT_EQ(wb.sheet("Report")->text(2, 2),
              "Contents not calibrated: no element reference material was analysed in this run");
    fs::remove(result());
  }
}

// A raw file of the list that is missing, or that holds no readings: by
// default the route stops, naming the file, and saves nothing; with
// --missing-file skip the run goes on without that analysis, named in the
// notices and in the notes of "Report", the others calibrated as before.
TEST_F(BatchScript, RawFileMissingOrWithoutReadings) {
  samplegen::Options o;
  o.analyses = 12;
  const samplegen::Batch b = generate("batch", o);
  samplegen::Options written = o;
  written.outDir = dir_ / "batch";
  const std::string gone = b.analyses[4].name;  // an unknown
  ASSERT_EQ(b.analyses[4].role, "Unknown");
  const fs::path missing = samplegen::dataFilePath(written, gone);
  const fs::path empty = samplegen::dataFilePath(written, b.analyses[5].name);
  for (const bool isMissing : {true, false}) {
    SCOPED_TRACE(isMissing ? "missing" : "without readings");
    generate("batch", o);
    const fs::path file = isMissing ? missing : empty;
    const std::string analysis = isMissing ? gone : b.analyses[5].name;
    if (isMissing) {
      fs::remove(file);
    } else {
      std::string text = readAll(file);
      std::size_t cut = 0;
      for (int line = 0; line < 4; ++line) cut = text.find('\n', cut) + 1;
      std::ofstream(file, std::ios::binary) << text.substr(0, cut);
    }
    EXPECT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25"), 2) << said();
    EXPECT_NE(err_.find(file.string() + (isMissing ? " does not exist" : " holds no readings")), std::string::npos)
        << said();
    EXPECT_NE(err_.find("no result was saved"), std::string::npos) << said();
    EXPECT_NE(err_.find("--missing-file skip"), std::string::npos) << said();
    EXPECT_EQ(result(), fs::path()) << said();

    ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G --missing-file skip"), 0)
        << said();
    EXPECT_NE(err_.find("The run goes on without 1 analysis of the list"), std::string::npos) << said();
    EXPECT_NE(err_.find("  " + analysis + ": "), std::string::npos) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    EXPECT_NEAR(unknownsMedian(wb, dir_ / "batch" / "truth.csv"), 1.0, 0.05) << said();
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    sheet::Sheet& info = *wb.sheet("Information");
    EXPECT_EQ(info.value(5, 3), sheet::Value(11.0));  // the analyses of the run
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2; ++r) {
      EXPECT_NE(report.text(r, 2), analysis) << "the analysis without data has no row of results";
      noted = noted || report.text(r, 1).find("No data: left out of the run: " + analysis) == 0;
    }
    EXPECT_TRUE(noted) << "Report notes the analysis the run went on without";
    fs::remove(result());
  }
}

// The readings of an Agilent raw file rewritten: `edit(time, fields)` gets
// each reading line's time and fields (the time first) and returns whether
// the line stays; the other lines stay as they are.
void rewriteReadings(const fs::path& file, const std::function<bool(double, std::vector<std::string>&)>& edit) {
  std::istringstream in(readAll(file));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    for (std::size_t p = 0;;) {
      const std::size_t q = line.find(',', p);
      f.push_back(line.substr(p, q == std::string::npos ? q : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    char* end = nullptr;
    const double t = std::strtod(f[0].c_str(), &end);
    if (!f[0].empty() && *end == '\0') {
      if (!edit(t, f)) continue;
      line.clear();
      for (std::size_t k = 0; k < f.size(); ++k) line += (k ? "," : "") + f[k];
    }
    out += line + "\n";
  }
  std::ofstream(file, std::ios::binary) << out;
}

// The column of a channel in an Agilent raw file's label line.
std::size_t labelColumn(const fs::path& file, const std::string& label) {
  std::istringstream in(readAll(file));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Time [Sec]", 0) == 0) {
      std::size_t k = 0;
      for (std::size_t p = 0; p != std::string::npos; p = line.find(',', p + 1), ++k)
        if (line.compare(p == 0 ? 0 : p + 1, label.size() + 1, label + ",") == 0) return k;
    }
  return 0;
}

std::string number2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Sessions whose files begin with the ablation (no gas blank before it): an
// element batch, a U-Pb batch and a Neptune's U-Pb session as FIN2 files that
// hold the ablation only (206Pb, 232Th and 238U in volts, a half-mass channel
// "223.25" the run leaves out). Each recovers its truth through the route,
// as the same session with its gas blanks does: nothing of the signal is taken
// for a background. One notice names every analysis, "Report" marks each.
TEST_F(BatchScript, SessionsWithoutGasBlankRecoverTheirTruthEachAnalysisMarked) {
  struct Case {
    const char* name;
    samplegen::Kind kind;
    samplegen::Layout layout;
    std::string args;
  };
  const Case cases[] = {
      {"Elements", samplegen::Kind::ElementContent, samplegen::Layout::Agilent, "--qc BCR-2G"},
      {"UPb", samplegen::Kind::UPb, samplegen::Layout::Agilent, "--run upb"},
      {"UPbNeptuneFin2AblationOnly", samplegen::Kind::UPb, samplegen::Layout::Fin2,
       "--run upb --make 'Thermo X2' --unknown-channels leave-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    samplegen::Options o;
    o.analyses = 20;
    o.kind = c.kind;
    o.layout = c.layout;
    o.withoutGasBlank = true;
    if (c.layout == samplegen::Layout::Fin2) o.washout = 0;
    const samplegen::Batch b = generate(c.name, o);
    ASSERT_EQ(batch(shellQuoted((dir_ / c.name).string()) + " --prefix LA25 " + c.args), 0) << said();
    EXPECT_NE(err_.find("notice: No gas blank before the ablation in 20 analyses: their readings begin with the signal ("),
              std::string::npos)
        << said();
    EXPECT_NE(err_.find("No background is subtracted from them, none is taken from their signal"), std::string::npos);
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    // As the clean batch: the unknowns' median within 2 % of the truth.
    if (c.kind == samplegen::Kind::ElementContent) {
      EXPECT_NEAR(unknownsMedian(wb, dir_ / c.name / "truth.csv"), 1.0, 0.02) << said();
    }
    app.calculateFull();
    sheet::Sheet& report = *wb.sheet("Report");
    for (int a = 1; a <= 20; ++a)
      EXPECT_NE(report.text(4 + a, 4).find("No gas blank"), std::string::npos) << "analysis " << a;
    if (c.kind == samplegen::Kind::ElementContent) {
      // A reference analysis (a material's mean) reading above its reference
      // value names first what the run knows of it: no background subtracted,
      // its gas blank left in its signal; one reading below names the rest.
      std::istringstream lines(err_);
      std::string line;
      int high = 0;
      const std::regex reads(R"(^  (\S+): \S+ \([^)]*\) reads [0-9.]+ µg/g, ([0-9.]+) times its reference value)"),
          mean(R"(^    [^,]*\([^)]*\), (\S+): [0-9.]+ / [0-9.]+ µg/g = ([0-9.]+)\. )");
      while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, reads) && !std::regex_search(line, m, mean)) continue;
        const bool above = std::stod(m[2]) > 1;
        high += above;
        const std::string cause = "Likely cause: no background subtracted (";
        const std::string blank = "no gas blank before the ablation: the gas blank of " + std::string(m[1]) + " stays in";
        EXPECT_EQ(line.find(cause) != std::string::npos && line.find(blank) != std::string::npos, above) << line;
      }
      EXPECT_GT(high, 0) << said();
      continue;
    }
    // Every spot's 206Pb/238U age within 2 % of the truth, the primary's spots
    // within their own scatter (a background taken from the signal puts them
    // 18 to 80 % off their mean, the unknowns a thousand Ma and more).
    int ageCol = 0;
    for (int k = 1; k <= report.usedRange().col2 && ageCol == 0; ++k)
      if (report.text(2, k) == "206Pb/238U" && report.text(3, k) == "Age (Ma)") ageCol = k;
    ASSERT_GT(ageCol, 0);
    for (int a = 1; a <= 20; ++a) {
      const samplegen::AnalysisTruth& t = b.analyses[static_cast<std::size_t>(a - 1)];
      SCOPED_TRACE(t.name + " " + t.sample);
      const sheet::Value age = report.value(4 + a, ageCol);
      ASSERT_TRUE(age.isNumber());
      EXPECT_NEAR(age.number() / t.ratio("206Pb/238U age Ma"), 1.0, 0.02);
    }
  }
}

// Damage a laboratory meets in its sessions, through the route: a detector
// saturated in a calibrant (Na23 of the first NIST 610 flat at 60 % of its
// peak, 133 of its 249 readings), one analysis whose file begins with its
// ablation, one file or every file with its time in minutes. Each ends in a
// notice or message that names the analysis, the file and the cause; the
// clean demo batch names none of them.
TEST_F(BatchScript, DamagedSessionsAreNamedTheCleanOneNamesNone) {
  const fs::path demo = fs::path(PELTRIX_SOURCE_DIR) / "samples" / "demo";
  const auto file = [](const fs::path& batch, const std::string& name) { return batch / (name + ".D") / (name + ".csv"); };
  const auto inMinutes = [](const fs::path& f) {
    rewriteReadings(f, [](double t, std::vector<std::string>& v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.6f", t / 60);
      v[0] = buf;
      return true;
    });
  };
  // A minus put before five readings of LA25005's Sr88 signal (around the middle of its
  // readings above half its highest count rate).
  const auto minusBeforeSignalReadings = [&](const fs::path& b) {
    const fs::path f = file(b, "LA25005");
    const std::size_t sr = labelColumn(f, "Sr88");
    std::vector<double> values;
    rewriteReadings(f, [&](double, std::vector<std::string>& v) { return values.push_back(std::stod(v[sr])), true; });
    const double highest = *std::max_element(values.begin(), values.end());
    std::vector<int> signal;
    for (std::size_t k = 0; k < values.size(); ++k)
      if (values[k] > highest / 2) signal.push_back(static_cast<int>(k));
    const int middle = signal[signal.size() / 2];
    int k = 0;
    rewriteReadings(f, [&](double, std::vector<std::string>& v) {
      if (std::abs(k++ - middle) <= 2) v[sr] = "-" + v[sr];
      return true;
    });
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    int code;
    std::vector<std::string> says;
    std::function<void(sheet::Sheet& report)> check = {};
    std::string options = "";  // the route's options beside the batch's own
  };
  std::vector<std::string> named = {"No gas blank", "Flat top", "time column"};
  named.insert(named.end(), std::begin(kDamagedInputMarks), std::end(kDamagedInputMarks));
  const std::vector<Case> cases = {
      {"Clean", {}, 0, {}, [](sheet::Sheet& report) {
         for (int a = 1; a <= 30; ++a) EXPECT_EQ(report.text(4 + a, 4).find("No gas blank"), std::string::npos);
       }},
      {"SaturatedCalibrant",
       [&](const fs::path& b) {
         const fs::path f = file(b, "LA25001");
         const std::size_t na = labelColumn(f, "Na23");
         double peak = 0;
         rewriteReadings(f, [&](double, std::vector<std::string>& v) { return peak = std::max(peak, std::stod(v[na])), true; });
         rewriteReadings(f, [&](double, std::vector<std::string>& v) {
           if (std::stod(v[na]) > 0.6 * peak) v[na] = number2(0.6 * peak);
           return true;
         });
       },
       0,
       {"LA25001.csv (LA25001), Na23: its highest count rate", "repeats over 133 consecutive readings",
        "a flat top, as a saturated detector gives"},
       [](sheet::Sheet& report) {
         EXPECT_EQ(report.text(5, 4).rfind("Flat top: Na23", 0), 0u) << report.text(5, 4);
         EXPECT_EQ(report.text(6, 4).find("Flat top"), std::string::npos);
       }},
      {"OneAnalysisBeginsWithItsAblation",
       [&](const fs::path& b) {
         // LA25005's readings from 21 s on, its times from the first reading's.
         double from = -1;
         rewriteReadings(file(b, "LA25005"), [&](double t, std::vector<std::string>& v) {
           if (t < 21) return false;
           if (from < 0) from = t - 0.3012;
           v[0] = number2(t - from);
           return true;
         });
       },
       0, {"notice: No gas blank before the ablation in 1 analysis: their readings begin with the signal (LA25005)"},
       [](sheet::Sheet& report) {
         for (int a = 1; a <= 30; ++a)
           EXPECT_EQ(report.text(4 + a, 4).find("No gas blank") != std::string::npos, a == 5) << "analysis " << a;
       }},
      {"OneFileInMinutes", [&](const fs::path& b) { inMinutes(file(b, "LA25005")); }, 2,
       {"The time column of these raw files cannot be seconds", "LA25005.csv: 2", "readings at times from 0.00502",
        "60 times shorter than the step of the batch's analyses (a reading every 0.3012 s): its time in another unit",
        "no result was saved"}},
      {"EveryFileInMinutes",
       [&](const fs::path& b) {
         for (int a = 1; a <= 30; ++a) {
           char name[16];
           std::snprintf(name, sizeof name, "LA25%03d", a);
           inMinutes(file(b, name));
         }
       },
       2,
       {"The time column of these raw files cannot be seconds", "LA25001.csv: ", "LA25025.csv: ",
        "where the integration takes whole seconds (at least 2 s)",
        "no result was saved"}},
      // Negative count rates among the positive ones of a signal: damaged values that
      // --bad-readings leaves out (the default) or that stop the run.
      {"MinusBeforeSignalReadings", minusBeforeSignalReadings, 0,
       {"answered Yes: Readings of the raw file", "LA25005.csv cannot be used as they stand", "Sr88 reads -",
        "(a negative reading among positive ones: a damaged value)"}},
      {"MinusBeforeSignalReadingsStop", minusBeforeSignalReadings, 2,
       {"answered No: Readings of the raw file", "LA25005.csv cannot be used as they stand",
        "(a negative reading among positive ones: a damaged value)", "no result was saved"},
       {}, " --bad-readings stop"},
      // Every Sr88 reading of LA25005 unreadable, each value left out: its Sr content reads
      // "No signal" (never 0, which the total would take), the others' stay numbers.
      {"OneChannelUnreadable",
       [&](const fs::path& b) {
         const fs::path f = file(b, "LA25005");
         const std::size_t sr = labelColumn(f, "Sr88");
         rewriteReadings(f, [&](double, std::vector<std::string>& v) { return v[sr] = "n/a", true; });
       },
       0, {"answered Yes: Readings of the raw file", "LA25005.csv cannot be used as they stand", "Sr88 reads \"n/a\""},
       [](sheet::Sheet& report) {
         int sr = 0;
         for (int c = 5; c <= 80 && sr == 0; ++c)
           if (report.text(2, c) == "Sr") sr = c;
         ASSERT_GT(sr, 0);
         for (int a = 1; a <= 30; ++a) {
           if (a == 5) EXPECT_EQ(report.text(4 + a, sr), "No signal");
           else EXPECT_TRUE(report.value(4 + a, sr).isNumber()) << "analysis " << a << ": " << report.text(4 + a, sr);
         }
         // The run's notes, in column A below the sheet's blocks.
         bool noted = false;
         for (int r = 1; r <= report.usedRange().row2 && !noted; ++r)
           noted = report.text(r, 1).rfind("Sr88: no readable value in LA25005 (every reading of it left out", 0) == 0;
         EXPECT_TRUE(noted);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path b = dir_ / c.name;
    fs::copy(demo, b, fs::copy_options::recursive);
    if (c.damage) c.damage(b);
    ASSERT_EQ(batch(shellQuoted(b.string()) + " --prefix LA25 --qc BCR-2G" + c.options), c.code) << said();
    for (const std::string& part : c.says) EXPECT_NE(err_.find(part), std::string::npos) << part << "\n" << said();
    // The marks of the other classes of damage are not named.
    for (const std::string& mark : named) {
      const bool expected =
          std::any_of(c.says.begin(), c.says.end(), [&](const std::string& p) { return p.find(mark) != std::string::npos; });
      if (!expected) {
        EXPECT_EQ(err_.find(mark), std::string::npos) << mark << "\n" << said();
      }
    }
    if (c.code != 0) {
      EXPECT_EQ(result(), fs::path()) << said();
      EXPECT_EQ(err_.find("failed"), std::string::npos) << said();
      continue;
    }
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    if (c.check) c.check(*wb.sheet("Report"));
    fs::remove(result());
  }
}

// The contents of a laser result's analyses in "Report" (row 4 + a, the
// channels from column 5 on): each channel's number, NaN where it holds none.
std::vector<std::vector<double>> reportContents(const fs::path& result, int analyses) {
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  const int n = static_cast<int>(wb.sheet("Information")->value(3, 3).number());
  std::vector<std::vector<double>> out(static_cast<std::size_t>(analyses));
  for (int a = 1; a <= analyses; ++a)
    for (int k = 1; k <= n; ++k) {
      const sheet::Value v = report.value(4 + a, 4 + k);
      out[static_cast<std::size_t>(a - 1)].push_back(v.isNumber() ? v.number() : std::nan(""));
    }
  return out;
}

// Files that begin inside their rise (the acquisition started late): in a
// paused session of 20 analyses, the unknown LA25009's file begins with the
// 1st, 2nd or 5th reading of its rise (the generator's cut, its times from
// its first reading), or without its first 68 readings (the times as written;
// its first reading at 9 % of its plateau). Its readings are signal from the
// first on: "No gas blank" in "Report" and in the notice, no notice of a file
// cut short or ending before its signal (where its file is cut during its
// signal too, the notice says so), its contents within 5 % of the clean
// batch's (where both are numbers; but for a channel whose clean gas blank
// holds a detector spike, by the generator's truth: Gd157's at reading 41
// puts the clean batch's Gd 14 % low, the file begun in its rise holds none),
// every other analysis' contents the clean batch's to the bit.
TEST_F(BatchScript, FilesBeginningInsideTheirRiseHaveNoGasBlank) {
  samplegen::Options o;
  o.analyses = 20;
  o.pauseMinutes = 60;
  const samplegen::Batch generated = generate("Clean", o);
  const samplegen::AnalysisTruth& truth = generated.analyses[8];
  std::set<std::size_t> spiked;  // the channels with a spike in the clean file's gas blank
  for (const samplegen::Spike& k : truth.spikes)
    if (k.reading * generated.reading < truth.timeline.ablationStart) {
      if (k.channel < 0) {
        for (std::size_t c = 0; c < generated.channels.size(); ++c) spiked.insert(c);
      } else {
        spiked.insert(static_cast<std::size_t>(k.channel));
      }
    }
  ASSERT_LT(spiked.size(), 5u);
  ASSERT_EQ(batch(shellQuoted((dir_ / "Clean").string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
  EXPECT_EQ(err_.find("No gas blank"), std::string::npos) << said();
  const std::vector<std::vector<double>> clean = reportContents(result(), 20);
  fs::remove(result());
  struct Case {
    const char* name;
    int riseReading;  // the generator's cut (0: the first 68 readings removed)
    bool endsInSignal = false;  // its file cut during its signal too (its last 100 readings removed)
  };
  for (const Case c : {Case{"FirstReadingOfTheRise", 1}, Case{"SecondReadingOfTheRise", 2},
                       Case{"FifthReadingOfTheRise", 5}, Case{"First68ReadingsRemoved", 0},
                       Case{"CutDuringItsSignalToo", 1, true}}) {
    SCOPED_TRACE(c.name);
    samplegen::Options cut = o;
    if (c.riseReading > 0) {
      cut.cutIntoRiseAnalysis = 9;
      cut.cutIntoRiseReading = c.riseReading;
    }
    const samplegen::Batch b = generate(c.name, cut);
    const fs::path file = dir_ / c.name / "LA25009.D" / "LA25009.csv";
    if (c.riseReading == 0) {
      int k = 0;
      rewriteReadings(file, [&](double, std::vector<std::string>&) { return k++ >= 68; });
    }
    if (c.endsInSignal) {
      int k = 0;
      rewriteReadings(file, [&](double, std::vector<std::string>&) { return k++ < b.analyses[8].readings - 100; });
    }
    ASSERT_EQ(batch(shellQuoted((dir_ / c.name).string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
    EXPECT_NE(err_.find("notice: No gas blank before the ablation in 1 analysis: their readings begin with the signal "
                        "(LA25009)"),
              std::string::npos)
        << said();
    EXPECT_EQ(err_.find("ends before any signal rises above its gas blank"), std::string::npos) << said();
    if (c.endsInSignal) {
      EXPECT_NE(err_.find("LA25009.csv holds 78 readings, where the batch's analyses hold 250, and ends while its signal "
                          "stands far above its gas blank"),
                std::string::npos)
          << said();
      continue;
    }
    EXPECT_EQ(err_.find("may have been cut short"), std::string::npos) << said();
    {
      sheet::Application app;
      sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
      app.calculateFull();
      for (int a = 1; a <= 20; ++a)
        EXPECT_EQ(wb.sheet("Report")->text(4 + a, 4).find("No gas blank") != std::string::npos, a == 9) << a;
    }
    const std::vector<std::vector<double>> contents = reportContents(result(), 20);
    for (std::size_t a = 0; a < 20; ++a)
      for (std::size_t k = 0; k < clean[a].size(); ++k) {
        const double x = contents[a][k], y = clean[a][k];
        if (a != 8) {
          EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << "analysis " << a + 1 << ", channel " << k + 1;
        } else if (!std::isnan(x) && !std::isnan(y) && !spiked.count(k)) {
          EXPECT_NEAR(x / y, 1.0, 0.05) << "channel " << k + 1;
        }
      }
    fs::remove(result());
  }
}

// Five Sr88 readings written with a minus before them (a damaged export) in
// the first NIST 610 calibrant (the template, which sets the run's reading rate
// and integration length) or in an unknown: the import names them and leaves
// out those Sr88 values alone, the readings' other channels kept, and each
// channel's statistics count the readings it holds. With the internal
// standard Ca43 every content of the batch but that analysis' Sr equals the
// clean batch's to the bit, and Sr too in every other analysis where the
// damaged one is an unknown (a calibrant's Sr moves the others' through the
// calibration); the run's rate and length stay the clean batch's. Where the
// Sr88 readings' lines were left out whole, 1170 of the 1200 other contents
// moved, up to 0.12 %; of the unknown, 39 of its contents, up to 1.3 %.
// Normalised to the analysis total, the damaged analysis' other contents move
// with its Sr's share of the total alone (6E-5 %), the other analyses' within
// 1E-6 of the clean batch's.
TEST_F(BatchScript, NegatedReadingsMoveOnlyTheirChannel) {
  samplegen::Options o;
  o.analyses = 30;
  const samplegen::Batch truth = generate("Clean", o);
  std::size_t ca = 0, sr = 0;
  for (std::size_t k = 0; k < truth.channels.size(); ++k) {
    if (truth.channels[k].label() == "Ca43") ca = k;
    if (truth.channels[k].label() == "Sr88") sr = k;
  }
  {
    std::ofstream csv(dir_ / "is.csv");
    for (const auto& a : truth.analyses)
      if (a.role == "Unknown") csv << a.name << "," << a.content[ca] / 10000 << "\n";
  }
  const std::string is = " --is Ca43 --is-contents " + shellQuoted((dir_ / "is.csv").string());
  // The contents of "Report" and the run's length and rate of a batch run.
  struct Run {
    std::vector<std::vector<double>> contents;
    double length = 0, rate = 0;
  };
  const auto runOf = [&](const std::string& sub, const std::string& args) {
    Run r;
    EXPECT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --prefix LA25 --qc BCR-2G" + args), 0) << said();
    r.contents = reportContents(result(), 30);
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    r.length = wb.sheet("Information")->value(82, 5).number();
    r.rate = wb.sheet("Information")->value(82, 9).number();
    fs::remove(result());
    return r;
  };
  const Run clean = runOf("Clean", is), cleanTotal = runOf("Clean", "");
  for (const int damaged : {1, 5}) {
    SCOPED_TRACE("Sr88 of analysis " + std::to_string(damaged) + " (" + truth.analyses[damaged - 1].role + ")");
    const std::string sub = "Damaged" + std::to_string(damaged);
    o.minusChannel = "Sr88";
    o.minusAnalysis = damaged;
    generate(sub, o);
    const Run r = runOf(sub, is);
    char file[16];
    std::snprintf(file, sizeof file, "LA25%03d.csv", damaged);
    EXPECT_NE(err_.find(std::string(file) + " cannot be used as they stand (line"), std::string::npos) << said();
    EXPECT_NE(err_.find("Sr88 reads -"), std::string::npos) << said();
    EXPECT_EQ(r.length, clean.length);
    EXPECT_EQ(r.rate, clean.rate);
    const bool calibrant = truth.analyses[damaged - 1].role == "ExternalStandard";
    for (std::size_t a = 0; a < 30; ++a)
      for (std::size_t k = 0; k < clean.contents[a].size(); ++k) {
        const double x = r.contents[a][k], y = clean.contents[a][k];
        ASSERT_EQ(std::isnan(x), std::isnan(y)) << "analysis " << a + 1 << ", channel " << k + 1;
        if (std::isnan(y)) continue;
        if (k == sr && (a + 1 == static_cast<std::size_t>(damaged) || calibrant)) {
          EXPECT_NEAR(x / y, 1.0, a + 1 == static_cast<std::size_t>(damaged) ? 0.005 : 0.0005)
              << "analysis " << a + 1 << ", Sr";
        } else {
          EXPECT_EQ(x, y) << "analysis " << a + 1 << ", channel " << k + 1;
        }
      }
    const Run total = runOf(sub, "");
    for (std::size_t a = 0; a < 30; ++a)
      for (std::size_t k = 0; k < cleanTotal.contents[a].size(); ++k) {
        const double x = total.contents[a][k], y = cleanTotal.contents[a][k];
        ASSERT_EQ(std::isnan(x), std::isnan(y)) << "analysis " << a + 1 << ", channel " << k + 1;
        if (std::isnan(y) || k == sr) continue;
        EXPECT_NEAR(x / y, 1.0, a + 1 == static_cast<std::size_t>(damaged) ? 1e-5 : 1e-6)
            << "normalised: analysis " << a + 1 << ", channel " << k + 1;
      }
  }
}

// A generated batch in which one unknown's internal standard (Ca43) reads its
// gas blank through the ablation and one calibrant (NIST-612, analysis 7)
// holds twice its table's Fe: both named, the unknown's contents read "No
// internal-standard signal" in "Report"; the same batch undamaged names neither.
TEST_F(BatchScript, InternalStandardWithoutSignalAndACalibrantOffTheirValuesAreNamed) {
  const auto runWith = [&](const std::string& sub, samplegen::Options o) {
    o.analyses = 30;
    const samplegen::Batch b = generate(sub, o);
    std::size_t ca = 0;
    while (ca < b.channels.size() && b.channels[ca].label() != "Ca43") ++ca;
    std::ofstream csv(dir_ / (sub + ".csv"));
    for (const auto& a : b.analyses)
      if (a.role == "Unknown") csv << a.name << "," << a.content[ca] / 10000 << "\n";
    csv.close();
    return batch(shellQuoted((dir_ / sub).string()) + " --prefix LA25 --is Ca43 --is-contents " +
                 shellQuoted((dir_ / (sub + ".csv")).string()) + " --qc BCR-2G");
  };
  samplegen::Options damaged;
  damaged.flatChannel = "Ca43";
  damaged.flatChannelAnalysis = 5;
  damaged.offElement = "Fe";
  damaged.offAnalysis = 7;
  damaged.offFactor = 2;
  ASSERT_EQ(runWith("damaged", damaged), 0) << said();
  EXPECT_NE(err_.find("LA25005 (HK17): the internal-standard channel Ca43 reads"), std::string::npos) << said();
  EXPECT_NE(err_.find("not above its detection limit"), std::string::npos) << said();
  EXPECT_TRUE(std::regex_search(err_, std::regex(R"(NIST-612 \(calibrant\), Fe57: [0-9.]+ / 51 µg/g = 1\.[89][0-9]*)")))
      << said();
  {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    EXPECT_EQ(wb.sheet("Report")->text(4 + 5, 5), "No internal-standard signal");
    EXPECT_EQ(wb.sheet("Report")->text(4 + 5, 4), "No internal-standard signal");
  }
  ASSERT_EQ(runWith("clean", {}), 0) << said();
  EXPECT_EQ(err_.find("internal-standard"), std::string::npos) << said();
  EXPECT_EQ(err_.find("more than 20 %"), std::string::npos) << said();
  EXPECT_EQ(err_.find("beyond the whole sample"), std::string::npos) << said();
  EXPECT_EQ(err_.find("could be wrong"), std::string::npos) << said();
}

// What a saved result says of its analyses: the notes under "Report" and the
// comments of "Information" (column M), one text.
std::string notesAndComments(const fs::path& result) {
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
  std::string all;
  for (const char* name : {"Report", "Information"})
    if (sheet::Sheet* s = wb.sheet(name)) {
      const int last = s->usedRange().row2;
      for (int r = 1; r <= last; ++r)
        for (int c : {1, 13})
          if (const std::string t = s->text(r, c); !t.empty()) all += t + "\n";
    }
  return all;
}

// Each analysis of a reference material is held against its reference values
// by itself: one of the eight NIST-610 analyses of a laser batch at 2.2 or 1.5
// times its table's Sr, or with Na23 flat at 60 % of its peak over half its
// readings (a saturated detector), moves every unknown's content while the
// material's mean stays within 20 %; a standard of a solution export read at
// twice its Sr alike, or in the wrong unit (then left out of the calibration). Each
// is named with analysis, channel and ratio and with the calibration it
// entered, on standard error, in the notes of the saved "Report" and in the
// analysis' comment; the clean batches name none.
TEST_F(BatchScript, OneReferenceAnalysisOffItsValuesIsNamed) {
  const std::string heading = "Analyses of reference materials lie more than 20 % from their reference values";
  struct Case {
    const char* name;
    std::function<void(samplegen::Options&)> options;  // a laser batch (none: a solution export)
    double solutionSr = 1;                              // Sr88 of the export's analysis 4, BHVO-2G, times this
    std::function<void(const fs::path& batch)> damage = {};
    std::vector<std::string> says = {};  // empty: the clean batch, nothing named
    std::string comment = {};
  };
  const auto off = [](double factor) {
    return [factor](samplegen::Options& o) {
      o.offElement = "Sr";
      o.offAnalysis = 1;
      o.offFactor = factor;
    };
  };
  const std::vector<Case> cases = {
      {"LaserClean", [](samplegen::Options&) {}},
      {"CalibrantAtTwiceItsSr", off(2.2), 1, {},
       // (2.2 times its Sr read 2.13 times: the analysis, before the first QC, takes the first QC's drift factor.)
       {"Sr88: LA25001 (NIST-610, calibrant) reads 1", ", 2.1", " times its reference value 515.5 µg/g; it entered the "
        "calibration of Sr88, which every content of Sr88 rests on."},
       "Off its reference value: Sr88 2.1"},
      {"CalibrantAtOneAndAHalfItsSr", off(1.5), 1, {},
       {"Sr88: LA25001 (NIST-610, calibrant) reads 7", ", 1.4", "it entered the calibration of Sr88"},
       "Off its reference value: Sr88 1.4"},
      {"CalibrantWithASaturatedChannel", [](samplegen::Options&) {}, 1,
       [](const fs::path& batch) {
         // Na23 of LA25001 flat at 60 % of its peak wherever it would stand above it.
         const fs::path file = batch / "LA25001.D" / "LA25001.csv";
         std::istringstream in(readAll(file));
         std::vector<std::string> lines;
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         std::size_t col = 0;
         double peak = 0;
         const auto split = [](const std::string& l) {
           std::vector<std::string> f;
           std::stringstream ss(l);
           for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
           return f;
         };
         for (int pass = 0; pass < 2; ++pass)
           for (std::string& l : lines) {
             std::vector<std::string> f = split(l);
             if (l.rfind("Time [Sec]", 0) == 0) {
               col = static_cast<std::size_t>(std::find(f.begin(), f.end(), "Na23") - f.begin());
             } else if (col > 0 && f.size() > col && std::isdigit(static_cast<unsigned char>(l[0]))) {
               const double v = std::stod(f[col]);
               if (pass == 0) peak = std::max(peak, v);
               if (pass == 1 && v > 0.6 * peak) {
                 char buf[32];
                 std::snprintf(buf, sizeof buf, "%.2f", 0.6 * peak);
                 f[col] = buf;
                 l.clear();
                 for (std::size_t k = 0; k < f.size(); ++k) l += (k ? "," : "") + f[k];
               }
             }
           }
         std::string out;
         for (const std::string& l : lines) out += l + "\n";
         std::ofstream(file, std::ios::binary) << out;
       },
       {"Na23: LA25001 (NIST-610, calibrant) reads", ", 0.7", "times its reference value 99410 µg/g",
        "it entered the calibration of Na23"},
       "Off its reference value: Na23 0.7"},
      {"SolutionClean", nullptr},
      {"SolutionStandardAtTwiceItsSr", nullptr, 2, {},
       {"Sr88: analysis 4 (S2501004.d) (BHVO-2G, calibrant) reads", "times its reference value 396",
        "it entered the calibration of Sr88"},
       "Off its reference value: Sr88 1."},
      {"SolutionStandardInTheWrongUnit", nullptr, 1000, {},
       {"Sr88: analysis 4 (S2501004.d) (BHVO-2G, calibrant) reads", "it is left out of the calibration of Sr88"},
       "Off its reference value: Sr88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.options) {
      samplegen::Options o;
      c.options(o);
      generate(c.name, o);
      if (c.damage) c.damage(dir_ / c.name);
      ASSERT_EQ(batch(shellQuoted((dir_ / c.name).string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
    } else {
      samplegen::SolutionOptions o;
      o.outDir = dir_ / c.name;
      if (c.solutionSr != 1) {
        o.damagedAnalysis = 4;
        o.damagedChannel = "Sr88";
        o.scaleBy = c.solutionSr;
      }
      samplegen::generateSolutionBatch(o);
      ASSERT_EQ(batch(shellQuoted((dir_ / c.name).string()) +
                      " --run solution --file S2501_agilent.xlsx --oxide-correction no"),
                0)
          << said();
    }
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    const std::string saved = notesAndComments(result());
    if (c.says.empty()) {
      EXPECT_EQ(err_.find(heading), std::string::npos) << said();
      EXPECT_EQ(saved.find("times its reference value"), std::string::npos) << saved;
      continue;
    }
    const std::size_t at = err_.find("notice: " + heading);
    ASSERT_NE(at, std::string::npos) << said();
    const std::string notice = err_.substr(at, err_.find("Please check", at) - at);
    for (const std::string& part : c.says) EXPECT_NE(notice.find(part), std::string::npos) << part << "\n" << notice;
    // The one analysis, no other: the material's other analyses read its values.
    int named = 0;
    for (std::size_t k = notice.find("times its reference value"); k != std::string::npos;
         k = notice.find("times its reference value", k + 1))
      ++named;
    EXPECT_EQ(named, 1) << notice;
    EXPECT_NE(saved.find(c.says[0]), std::string::npos) << saved;
    EXPECT_NE(saved.find(c.comment), std::string::npos) << saved;
  }
}

// The clean sessions of every layout the generator writes name no analysis
// of a reference material off its values, nor any material's mean: an
// ICP-MS/MS session (U238 of BHVO-2G over a detector spike in its gas blank,
// Cs133 of a QC over two), a glass session of NIST 614 in every other place
// (a score of trace elements near their gas blank), an iCAP Q's, a Thermo
// X2's batch file and FIN2 files. Each names the calibrant whose Sr reads 1.5
// times its content, and no other analysis.
TEST_F(BatchScript, CleanSessionsOfEveryLayoutNameNoReferenceAnalysisADamagedOneIsNamed) {
  const std::string heading = "Analyses of reference materials lie more than 20 % from their reference values";
  struct Session {
    const char* name;
    samplegen::Layout layout;
    bool glassOnly;
    const char* args;
  };
  const Session sessions[] = {
      {"MsMs", samplegen::Layout::MsMs, false, " --qc BCR-2G --normalise Si29"},
      {"GlassOnly", samplegen::Layout::Agilent, true, " --is Ca43 --qc NIST-612"},
      {"iCAPQ", samplegen::Layout::Qtegra, false, " --make 'iCAP Q' --qc BCR-2G"},
      {"ThermoX2AllInOne", samplegen::Layout::ThermoX2, false, " --make 'Thermo X2' --qc BCR-2G"},
      {"Fin2", samplegen::Layout::Fin2, false, " --make 'Thermo X2' --qc BCR-2G"},
  };
  for (const Session& s : sessions)
    for (const double sr : {1.0, 1.5}) {
      SCOPED_TRACE(std::string(s.name) + (sr == 1 ? ", clean" : ", Sr of analysis 1 at 1.5 times"));
      samplegen::Options o;
      o.layout = s.layout;
      o.glassOnly = s.glassOnly;
      if (sr != 1) {
        o.offElement = "Sr";
        o.offAnalysis = 1;
        o.offFactor = sr;
      }
      const std::string folder = std::string(s.name) + (sr == 1 ? "Clean" : "Damaged");
      generate(folder, o);
      ASSERT_EQ(batch(shellQuoted((dir_ / folder).string()) + " --prefix LA25" + s.args), 0) << said();
      ASSERT_TRUE(fs::is_regular_file(result())) << said();
      EXPECT_EQ(err_.find("Reference materials of this run lie more than 20 %"), std::string::npos) << said();
      const std::size_t at = err_.find("notice: " + heading);
      if (sr == 1) {
        EXPECT_EQ(at, std::string::npos) << said();
        continue;
      }
      ASSERT_NE(at, std::string::npos) << said();
      const std::string notice = err_.substr(at, err_.find("Please check", at) - at);
      const std::regex named(R"(\n  Sr88: \S+ \(NIST-610, calibrant\) reads [0-9.]+ µg/g, (1\.[0-9]+) times its reference )"
                             R"(value 515\.5 µg/g; it entered the calibration of Sr88)");
      std::smatch m;
      ASSERT_TRUE(std::regex_search(notice, m, named)) << notice;
      EXPECT_NEAR(std::stod(m[1]), sr, 0.2) << notice;
      EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 2) << "one line, and its heading\n" << notice;
    }
}

// The QC glass holds some trace elements (Lu, Ta, Cs, ...) at a level where
// one spike of the detector in a QC analysis' gas blank or signal moves its
// rate by 10 to 60 %: such a value (its standard error, signal and background,
// beyond 5 % of it by the scatter of its readings) drives no drift correction,
// or it would move every analysis beside it by as much; the notice names the
// note names it with its noise. Seeds whose QC analyses carry such spikes
// (each named calibrants 20 to 30 % off before, their coefficients up to 19 %
// off): the drift coefficients follow the generator's drift of each channel
// against Si29 within 12 % over the whole session (a QC value known to ±3 %
// that its counting noise moves by 4 of that, Hf178 of seed 3's last QC, is
// extrapolated by 11 % to the session's last analysis), the values set aside
// are named in a note beside the notices and in the notes of "Report", and the
// route says no notice at all (no analysis of a reference material named off
// its values).
TEST_F(BatchScript, QCValuesTooNoisyToTellADriftMoveNoAnalysis) {
  struct Case {
    unsigned seed;
    std::string says;  // a line of the drift notice
  };
  const Case cases[] = {
      {3, "Lu175: QC LA25003 too noisy to use (±31 %); its drift factor taken from the QC analyses beside it"},
      {5, "Lu175: QC LA25028 too noisy to use (±24 %); its drift factor taken from the QC analyses beside it"},
      {6, "Cs133: QC LA25003 (±9.1 %) and LA25023 (±12 %) too noisy to use; their drift factors taken from the QC "
          "analyses beside them"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    samplegen::Options o;
    o.seed = c.seed;
    const std::string sub = "seed" + std::to_string(c.seed);
    const samplegen::Batch generated = generate(sub, o);
    ASSERT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    // A note, beside the notices and in "Report": no notice on the route's output.
    EXPECT_EQ(err_.find("notice: "), std::string::npos) << said();
    EXPECT_NE(notices().find("note: " + c.says + "\n"), std::string::npos) << notices();
    EXPECT_NE(notesAndComments(result()).find(c.says), std::string::npos);

    // The coefficients times the generator's drift against Si29: one value per
    // channel over the session.
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    sheet::Sheet& calc = *wb.sheet("Calculation");
    int title = 0;
    for (int r = 1; r <= calc.usedRange().row2 && title == 0; ++r)
      if (calc.text(r, 1) == "Time-drift corr. coef.") title = r;
    ASSERT_GT(title, 0);
    const int N = static_cast<int>(generated.analyses.size());
    double worst = 0;
    std::string where;
    for (std::size_t k = 0; k < generated.channels.size(); ++k) {
      const int col = 5 + static_cast<int>(k);
      ASSERT_EQ(calc.text(1, col), generated.channels[k].element);
      std::vector<double> e;
      for (int a = 1; a <= N; ++a) {
        const double u = static_cast<double>(a - 1) / (N - 1);
        e.push_back(calc.value(title + 2 + a, col).number() * samplegen::sensitivityDrift(u, generated.channels[k].mass) /
                    samplegen::sensitivityDrift(u, 29));
      }
      std::vector<double> sorted = e;
      std::sort(sorted.begin(), sorted.end());
      const double median = sorted[sorted.size() / 2];
      for (int a = 1; a <= N; ++a)
        if (std::abs(e[a - 1] / median - 1) > worst) {
          worst = std::abs(e[a - 1] / median - 1);
          where = generated.channels[k].label() + " of " + generated.analyses[a - 1].name;
        }
    }
    EXPECT_LT(worst, 0.12) << where;
  }
}

// The drift coefficients of a saved result ("Calculation", the block below
// "Time-drift corr. coef."), the QC factors of its QC list, and its drift
// flags, per channel column.
struct DriftBlocks {
  int flags = 0, list = 0, coef = 0;  // the rows of the flags, the first QC, analysis 1's coefficients less 1
  sheet::Sheet* calc = nullptr;
  double coefficient(int a, int col) const { return calc->value(coef + a, col).number(); }
  std::string flag(int col) const { return calc->text(flags, col); }
};
DriftBlocks driftBlocks(sheet::Workbook& wb) {
  DriftBlocks d;
  d.calc = wb.sheet("Calculation");
  for (int r = 1; r <= d.calc->usedRange().row2; ++r) {
    const std::string t = d.calc->text(r, 1);
    if (t == "Cps of first QC for element") d.flags = r - 1, d.list = r + 2;
    if (t == "Time-drift corr. coef.") d.coef = r + 2;
  }
  return d;
}

// A U-Pb session whose QC is NIST SRM 610, a 45-s spot opening the session and
// one closing it, 238U falling fivefold from 1e5 cps inside each: the drift
// correction of every channel the glass holds stands, along the acquisition
// times (the line through the two QCs' factors at each analysis' time); with
// its Th232 at a few counts a reading, that channel's correction is dropped
// and named as counting noise in a note, and only that one of them.
TEST_F(BatchScript, AGlassQCFallingInItsWindowDrivesTheDriftCorrectionUnlessItsCountsAreFew) {
  for (const std::string few : {"", "Th232"}) {
    SCOPED_TRACE(few);
    samplegen::Options o;
    o.kind = samplegen::Kind::UPb;
    o.analyses = 16;
    o.glassQC = true;
    o.fewCountsChannel = few;
    const std::string sub = "upb" + few;
    const samplegen::Batch b = generate(sub, o);
    ASSERT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --run upb --prefix LA25 --qc NIST-610"), 0) << said();
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    app.calculateFull();
    const DriftBlocks d = driftBlocks(wb);
    ASSERT_GT(d.flags, 0);
    ASSERT_GT(d.coef, 0);
    const int N = static_cast<int>(b.analyses.size());
    const double first = clockDays(b.analyses.front().acquired), last = clockDays(b.analyses.back().acquired);
    // The glass' U, Th and Pb on their main isotopes (204Pb, its share of the Pb some 1.4 % beside the
    // 204Hg of the gas, stands at its counting noise's edge).
    for (const char* channel : {"Pb206", "Pb207", "Pb208", "Th232", "U238"}) {
      SCOPED_TRACE(channel);
      int col = 0;
      for (int c = 5; c <= 4 + static_cast<int>(b.channels.size()); ++c)
        if (d.calc->text(1, c) + d.calc->text(2, c) == channel) col = c;
      ASSERT_GT(col, 0);
      const std::string line = "note: " + std::string(channel) +
                               ": drift not corrected, its QC signal too low to tell a drift from counting noise";
      if (channel == few) {
        EXPECT_EQ(d.flag(col), "NoQC");
        EXPECT_NE(notices().find(line), std::string::npos) << notices();
        continue;
      }
      EXPECT_EQ(d.flag(col), "") << said();
      EXPECT_EQ(err_.find(std::string("  ") + channel + ":"), std::string::npos) << said();
      // The line through the two QCs' factors, at each analysis' time.
      const double f1 = d.calc->value(d.list, col).number(), f2 = d.calc->value(d.list + 1, col).number();
      for (int a = 1; a <= N; ++a) {
        const double t = clockDays(b.analyses[static_cast<std::size_t>(a - 1)].acquired);
        EXPECT_NEAR(d.coefficient(a, col), f1 + (f2 - f1) * (t - first) / (last - first), 1e-9) << a;
      }
    }
  }
}

// The demo's batch as a copy of it stands (its files written in December):
// its "Acquired" dates between slashes ("12/03/2025") read as the closing
// "Printed:Wed Mar 12 09:01:40 2025" lines say, in March ("Information" AF).
TEST_F(BatchScript, ACopiedBatchReadsItsAcquisitionDatesAsItsPrintedLinesSay) {
  samplegen::Options o;
  o.analyses = 8;
  const samplegen::Batch b = generate("copied", o);
  samplegen::Options written = o;
  written.outDir = dir_ / "copied";
  const std::chrono::sys_seconds december = std::chrono::sys_days{std::chrono::year{2025} / std::chrono::December / 3};
  for (const auto& a : b.analyses)
    fs::last_write_time(samplegen::dataFilePath(written, a.name), std::chrono::file_clock::from_sys(december));
  ASSERT_EQ(batch(shellQuoted((dir_ / "copied").string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  sheet::Sheet& info = *wb.sheet("Information");
  constexpr int kAcquiredColumn = 32;  // AF
  // Day 0 of the spreadsheets' dates, 1899-12-30, lies 25569 days before 1970-01-01.
  constexpr double kSpreadsheetEpoch = 25569;
  for (int a = 1; a <= static_cast<int>(b.analyses.size()); ++a)
    EXPECT_NEAR(info.value(100 + a, kAcquiredColumn).number(),
                clockDays(b.analyses[static_cast<std::size_t>(a - 1)].acquired) + kSpreadsheetEpoch, 1e-9)
        << a;
}

// A batch with a one-reading spike in some channels of every analysis: the QC
// values the spikes move are left out, each named with its noise in a note
// (its counts are many: no "counts a reading"). A spike in a QC's Si29 (seed
// 2) is named by none of the route, the notices and the saved result once Si29
// is the normalising channel (chosen in the calibration window), each of its
// values its signal over itself and its factors 1.
TEST_F(BatchScript, SpikedQCValuesAreNamedWithTheirNoiseAndTheNormalisingChannelNot) {
  samplegen::Options o;
  o.analyses = 16;
  o.spikes = true;
  o.seed = 2;
  generate("spiked", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "spiked").string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
  EXPECT_NE(notices().find(" too noisy to use (±"), std::string::npos) << notices();
  EXPECT_EQ(notices().find("counts a reading"), std::string::npos) << notices();
  EXPECT_EQ(notices().find("too low to tell a drift from counting noise"), std::string::npos) << notices();
  const std::string saved = notesAndComments(result());
  EXPECT_NE(saved.find("Eu153: QC LA25013"), std::string::npos) << saved;
  for (const std::string& where : {err_, notices(), saved}) {
    EXPECT_EQ(where.find("Si29: QC"), std::string::npos) << where;
    EXPECT_EQ(where.find("drift correction of Si29"), std::string::npos) << where;
  }
}

// Two QC pairs two hours apart, the unknowns listed between them but measured
// minutes after the first pair, the sensitivity drifting along the clock: the
// drift lines run along the acquisition times, and every unknown comes within
// 2 % of its truth (the median over its channels). The same batch without its
// times keeps the lines along the analysis numbers (FORECAST over the QC
// factors at the analysis numbers, as before) and says so in the notes of
// "Report".
TEST_F(BatchScript, APausedSessionsDriftRunsAlongTheClock) {
  samplegen::Options o;
  o.analyses = 12;
  o.pauseMinutes = 120;
  const samplegen::Batch b = generate("paused", o);
  const std::string folder = shellQuoted((dir_ / "paused").string());
  ASSERT_EQ(batch(folder + " --prefix LA25 --qc BCR-2G"), 0) << said();
  EXPECT_NE(notesAndComments(result()).find("The drift correction runs along the acquisition times of the analyses"),
            std::string::npos);
  const std::string summary = (dir_ / "summary.txt").string();
  ASSERT_EQ(runCommand(shellQuoted((binFolder() / "peltrix-demo-summary").string()) + " " + shellQuoted(result().string()) +
                       " " + shellQuoted((dir_ / "paused" / "truth.csv").string()) + " >" + shellQuoted(summary)),
            0);
  const std::string text = readAll(summary);
  int unknowns = 0;
  const std::regex line(R"((LA25\d+) +\S+ +median ([0-9.]+))");
  for (std::sregex_iterator m(text.begin(), text.end(), line), end; m != end; ++m, ++unknowns)
    EXPECT_NEAR(std::stod((*m)[2]), 1.0, 0.02) << (*m)[1] << "\n" << text;
  EXPECT_EQ(unknowns, 4) << text;

  // Without the times: the analysis numbers.
  samplegen::Options written = o;
  written.outDir = dir_ / "paused";
  for (const auto& a : b.analyses) {
    const fs::path file = samplegen::dataFilePath(written, a.name);
    std::string bytes = readAll(file);
    const std::size_t at = bytes.find("Acquired");
    bytes.erase(at, bytes.find('\n', at) + 1 - at);
    std::ofstream(file, std::ios::binary) << bytes;
  }
  ASSERT_EQ(batch(folder + " --prefix LA25 --qc BCR-2G"), 0) << said();
  EXPECT_NE(notesAndComments(result()).find(
                "The drift correction runs along the analysis numbers: the run holds no acquisition time of its analyses."),
            std::string::npos);
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  const DriftBlocks d = driftBlocks(wb);
  ASSERT_GT(d.coef, 0);
  // QCs 3, 4, 9, 10: analyses before 3 at QC 3's factor, 3 on the line through QCs 3 and 4, from 4 to 8 through
  // 4 and 9, 9 and 10 through the last two, those after 10 at QC 10's factor.
  const std::vector<int> qcs = {3, 4, 9, 10};
  for (int col = 5; col <= 4 + static_cast<int>(b.channels.size()); ++col) {
    if (d.flag(col) == "NoQC") continue;
    std::vector<double> f;
    for (std::size_t i = 0; i < qcs.size(); ++i) f.push_back(d.calc->value(d.list + static_cast<int>(i), col).number());
    for (int a = 1; a <= 12; ++a) {
      const std::size_t lo = a < 4 ? 0 : a < 9 ? 1 : 2;
      const double want = a < qcs.front()  ? f.front()
                          : a > qcs.back() ? f.back()
                                           : f[lo] + (f[lo + 1] - f[lo]) * (a - qcs[lo]) / (qcs[lo + 1] - qcs[lo]);
      EXPECT_NEAR(d.coefficient(a, col), want, 1e-9) << "analysis " << a << ", column " << col;
    }
  }
}

// --drift off and --drift <channels> leave the result the calibration window
// leaves when the analyst switches the drift correction there element by
// element: the same flags, coefficients and contents, cell by cell.
TEST_F(BatchScript, TheDriftOptionGivesTheWindowsChoices) {
  samplegen::Options o;
  o.analyses = 12;
  const samplegen::Batch b = generate("batch", o);
  const std::string folder = shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G";
  ASSERT_EQ(batch(folder + " --script-only"), 0) << said();
  const std::string plain = out_;
  fs::create_directories(dir_ / "config" / "VetraApp");
  std::ofstream(dir_ / "config" / "VetraApp" / "settings.ini") << "[Startup]\nCEV=English\n";
  struct Case {
    std::string option;
    std::set<std::string> on;
  };
  const Case cases[] = {{"off", {}}, {"Fe57,60Ni", {"Fe57", "Ni60"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(batch(folder + " --drift " + c.option), 0) << said();
    const fs::path byOption = result();
    // The window's box of each element, one element after another.
    std::string choices;
    for (const auto& ch : b.channels)
      choices += "pick CaliFigure.ElementName \"" + ch.label() + "\"\nset CaliFigure.TDCor " +
                 (c.on.count(ch.label()) ? "1" : "0") + "\n";
    std::string script = plain;
    const std::string save = "answer Yes \"Do you want to save the results? \"";
    script.insert(script.find(save), choices);
    ASSERT_EQ(runPeltrixScript(dir_, "window.ui", script, {.err = "window.txt", .withStdout = true}), 0)
        << readAll(dir_ / "window.txt");
    std::smatch m;
    const std::string said = readAll(dir_ / "window.txt");
    ASSERT_TRUE(std::regex_search(said, m, std::regex("The results were saved as ([^\n]+)"))) << said;
    sheet::Application app;
    sheet::Workbook& option = sheet::openWorkbook(app, byOption.string());
    sheet::Workbook& window = sheet::openWorkbook(app, m[1].str());
    app.calculateFull();
    int flagsOff = 0;
    for (const char* name : {"Calculation", "ElementSummary", "Report"}) {
      sheet::Sheet& x = *option.sheet(name);
      sheet::Sheet& y = *window.sheet(name);
      const sheet::CellRect used = x.usedRange();
      // "Calculation": its channels' columns (beside them the element the window shows).
      const int last = std::string(name) == "Calculation" ? 4 + static_cast<int>(b.channels.size()) : used.col2;
      for (int r = 1; r <= used.row2; ++r)
        for (int col = 1; col <= last; ++col) {
          ASSERT_EQ(x.value(r, col), y.value(r, col))
              << name << " R" << r << "C" << col << ": " << x.text(r, col) << " | " << y.text(r, col);
          flagsOff += std::string(name) == "Calculation" && x.value(r, col) == sheet::Value("NoQC");
        }
    }
    EXPECT_EQ(flagsOff, static_cast<int>(b.channels.size() - c.on.size()));
  }
}

// On an ICP-MS/MS batch --drift names a channel as the run does: an isotope measured on one
// channel by the isotope, in any form ("Ti47->113", "24Mg"); one measured on two ("Lu175 -> 175",
// "Lu175 -> 257") by the whole label of the one meant, the isotope alone refused naming the run's
// channels. (The check took the raw files' labels for the run's channels and refused "Ti47".)
TEST_F(BatchScript, TheDriftOptionNamesICPMSMSChannelsAsTheRunDoes) {
  samplegen::Options o;
  o.analyses = 12;
  o.layout = samplegen::Layout::MsMs;
  generate("msms", o);
  struct Case {
    std::string drift;
    std::vector<std::string> picked;  // the drift's channels picked in the window, in order
  };
  const Case cases[] = {{" Ti47->113 , 24Mg, Lu175 -> 257", {"Ti47", "Mg24", "Lu175 -> 257"}},
                        {"Lu 175 -> 175", {"Lu175 -> 175"}},
                        {"Lu175", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drift);
    const int code = batch(shellQuoted((dir_ / "msms").string()) + " --prefix LA25 --script-only --drift " +
                           shellQuoted(c.drift));
    if (c.picked.empty()) {
      EXPECT_EQ(code, 2) << said();
      EXPECT_NE(err_.find("Lu175 is no channel of the run; its channels: "), std::string::npos) << said();
      EXPECT_NE(err_.find("Ti47, "), std::string::npos) << said();
      EXPECT_NE(err_.find("Lu175 -> 175, Lu175 -> 257"), std::string::npos) << said();
      continue;
    }
    ASSERT_EQ(code, 0) << said();
    const std::string drift = out_.substr(out_.find("# The drift correction"));
    std::vector<std::string> picked;
    const std::regex pick("pick CaliFigure.ElementName \"([^\"]+)\"");
    for (std::sregex_iterator it(drift.begin(), drift.end(), pick), end; it != end; ++it) picked.push_back((*it)[1]);
    EXPECT_EQ(picked, c.picked);
  }
}

// A QC glass measured at the session's start only: the analyses after it take
// its factor, their drift beyond it not corrected. The route says which in a
// notice (the QC analyses span less than a quarter of the session, fifteen
// analyses after them), the
// notices beside the result keep it, with the note of every analysis outside
// the QC analyses, which "Report" keeps too; with --drift off none of it.
TEST_F(BatchScript, AnalysesBeyondTheQCAnalysesAreSaidOnTheRoute) {
  samplegen::Options o;
  o.analyses = 20;
  o.qcAtStart = true;
  generate("batch", o);
  const std::string folder = shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G";
  ASSERT_EQ(batch(folder), 0) << said();
  const std::string notice =
      "notice: The QC analyses span analyses 3 to 5 of 20 (", beyond =
      " of the session's time): LA25001 and LA25002 before them take the drift factor of the first QC analysis, "
      "LA25003; analyses 6 to 20 (LA25006 to LA25020) after them take that of the last QC analysis, LA25005. Their "
      "drift beyond the QC analyses is not corrected.";
  const std::string note =
      "Analyses outside the QC analyses (LA25003 to LA25005): LA25001 and LA25002 before them, analyses 6 to 20 "
      "(LA25006 to LA25020) after them; each takes the drift factor of the nearest QC analysis (no drift line reaches "
      "beyond the QC analyses)";
  expectSaidOnce(notice);
  EXPECT_NE(err_.find(beyond), std::string::npos) << said();
  EXPECT_NE(notices().find(notice), std::string::npos) << notices();
  EXPECT_NE(notices().find("note: " + note + "\n"), std::string::npos) << notices();
  EXPECT_EQ(err_.find(note), std::string::npos) << said();  // a note: in the notices' file alone
  EXPECT_NE(notesAndComments(result()).find(note), std::string::npos);
  ASSERT_EQ(batch(folder + " --drift off"), 0) << said();
  EXPECT_EQ(err_.find("The QC analyses span"), std::string::npos) << said();
  EXPECT_EQ(notices().find("Analyses outside the QC analyses"), std::string::npos) << notices();
  EXPECT_EQ(notesAndComments(result()).find("Analyses outside the QC analyses"), std::string::npos);
}

// A real zircon day (the generator's --qc-block): the zircons 115 to 50
// minutes before the QC block of 14 minutes that closes the session, NIST SRM
// 610 the QC at every other of its spots. No analysis outside the QC analyses
// takes a factor from a line beyond them: each before the first QC holds that
// QC's factor, channel by channel, and its U content is what the held factor
// gives, the generator's truth times the drift of U against Si (its internal
// standard) from its own time to the first QC's, which stays uncorrected (the
// generator's drift along the day's clock). The route names those analyses in
// a notice (the block spans 11 % of the day's time), the notices beside the
// result keep the note of them, and so does "Report", whose comments mark
// exactly them "(outside the QCs)".
TEST_F(BatchScript, AZirconDaysAnalysesBeforeItsQCBlockHoldTheFirstQCsFactor) {
  samplegen::Options o;
  o.kind = samplegen::Kind::UPb;
  o.qcBlock = true;
  o.zirconChannel = "Si29";
  o.gasBlank = 6;
  o.ablationMin = o.ablationMax = 24;
  o.washout = 0;
  const samplegen::Batch b = generate("day", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "day").string()) + " --run upb --prefix LA25 --qc NIST-610 --is Si29"), 0)
      << said();
  const int N = static_cast<int>(b.analyses.size());
  int first = 0;
  while (first < N && b.analyses[static_cast<std::size_t>(first)].role != "QC") ++first;
  ++first;  // the first QC analysis, from 1
  ASSERT_EQ(first, N - samplegen::kQCBlockSpots + 1);
  expectSaidOnce("notice: The QC analyses span analyses " + std::to_string(first) + " to " + std::to_string(N) +
                 " of " + std::to_string(N) + " (11 % of the session's time): analyses 1 to " +
                 std::to_string(first - 1) + " (LA25001 to LA250" + std::to_string(first - 1) +
                 ") before them take the drift factor of the first QC analysis, LA250" + std::to_string(first) + ".");
  const std::string note = "Analyses outside the QC analyses (LA250" + std::to_string(first) + " to LA250" +
                           std::to_string(N) + "): analyses 1 to " + std::to_string(first - 1);
  EXPECT_NE(notices().find("note: " + note), std::string::npos) << notices();
  EXPECT_NE(notesAndComments(result()).find(note), std::string::npos);

  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  const DriftBlocks d = driftBlocks(wb);
  ASSERT_GT(d.coef, 0);
  int corrected = 0;
  for (int col = 5; col <= 4 + static_cast<int>(b.channels.size()); ++col) {
    if (d.flag(col) == "NoQC") continue;
    ++corrected;
    for (int a = 1; a < first; ++a)
      EXPECT_EQ(d.coefficient(a, col), d.calc->value(d.list, col).number()) << "analysis " << a << ", column " << col;
  }
  EXPECT_GE(corrected, 6);
  // The U contents of "Report" (element row 2, mass row 3; analysis a in row 4 + a).
  sheet::Sheet& report = *wb.sheet("Report");
  // Its comments mark exactly the analyses before the QC block "(outside the QCs)", as the note names them (the
  // U-Pb calibration lists its 91500 analyses below the QC analyses, which the marks once took for the QCs').
  for (int a = 1; a <= N; ++a)
    EXPECT_EQ(report.text(4 + a, 4).find("(outside the QCs)") != std::string::npos, a < first)
        << b.analyses[static_cast<std::size_t>(a - 1)].name << ": " << report.text(4 + a, 4);
  int u = 0;
  for (int col = 5; col <= report.usedRange().col2 && u == 0; ++col)
    if (report.text(2, col) == "U" && report.text(3, col) == "238") u = col;
  ASSERT_GT(u, 0);
  const double t0 = clockDays(b.analyses.front().acquired);
  const double day = (samplegen::kQCBlockLead + samplegen::kQCBlockMinutes) / (24 * 60);
  const auto uOfSi = [&](int a) {
    const double x = (clockDays(b.analyses[static_cast<std::size_t>(a - 1)].acquired) - t0) / day;
    return samplegen::sensitivityDrift(x, 238) / samplegen::sensitivityDrift(x, 29);
  };
  for (int a = 1; a < first; ++a) {
    const samplegen::AnalysisTruth& t = b.analyses[static_cast<std::size_t>(a - 1)];
    const double held = t.ratio("U ug/g") * uOfSi(a) / uOfSi(first);
    EXPECT_NEAR(report.value(4 + a, u).number() / held, 1.0, 0.02) << t.name << " U " << report.text(4 + a, u);
  }
}

// One bad acquisition time in a session paused for an hour (20 analyses, the
// QC pairs at 3 and 4 and after the pause at 17 and 18), as the generator
// writes it (--bad-time): a file without its "Acquired" line, a date a
// century ahead, the time of the analysis before it, "3/12/2025 10:30:44 AM"
// (month first) among dates written day first; and a QC's date written month
// first. Only that analysis is placed by its number: it alone is named, with
// its reason, in the route's notice, the notes of "Report" and its comment;
// every other content equals the clean batch's (those beside a QC so placed
// move by the drift over the seconds its place by number lies from its time).
TEST_F(BatchScript, EachBadTimeIsConfinedToItsAnalysis) {
  samplegen::Options o;
  o.analyses = 20;
  o.pauseMinutes = 60;
  const samplegen::Batch b = generate("clean", o);
  const int N = o.analyses, n = static_cast<int>(b.channels.size());
  const auto contents = [&] {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
    sheet::Sheet& report = *wb.sheet("Report");
    std::vector<std::vector<double>> out(static_cast<std::size_t>(N) + 1);
    for (int a = 1; a <= N; ++a)
      for (int col = 5; col <= 4 + n; ++col) {
        const sheet::Value v = report.value(4 + a, col);
        out[static_cast<std::size_t>(a)].push_back(v.isNumber() ? v.number() : 0.0);
      }
    return out;
  };
  ASSERT_EQ(batch(shellQuoted((dir_ / "clean").string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
  EXPECT_EQ(err_.find("An acquisition time"), std::string::npos) << said();
  const std::vector<std::vector<double>> clean = contents();
  using Bad = samplegen::Options::BadTime;
  struct Case {
    int analysis;
    Bad damage;
    std::string why;    // the notice's line on it, after its name
    double others;      // how far the other contents may move
  };
  const Case cases[] = {
      {10, Bad::Missing, "its raw file carries no acquisition time", 0},
      {10, Bad::Future, ", in the future", 0},
      {10, Bad::SameAsBefore, "acquired at the same time as LA25009 listed before it (", 0},
      {10, Bad::UsClock, ", after LA25011 listed after it (", 0},
      {4, Bad::MonthFirst, ", after LA25005 listed after it (", 5e-4},
  };
  for (const Case& c : cases) {
    const std::string name = "LA250" + std::string(c.analysis < 10 ? "0" : "") + std::to_string(c.analysis);
    SCOPED_TRACE(name + " " + std::to_string(static_cast<int>(c.damage)));
    samplegen::Options damaged = o;
    damaged.badTimeAnalysis = c.analysis;
    damaged.badTime = c.damage;
    const std::string sub = "bad" + std::to_string(static_cast<int>(c.damage));
    generate(sub, damaged);
    ASSERT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
    const std::size_t at = err_.find("notice: An acquisition time that does not place its analysis in the session");
    ASSERT_NE(at, std::string::npos) << said();
    const std::string notice = err_.substr(at, err_.find("\n", err_.find("\n", at) + 1) - at);
    EXPECT_NE(notice.find("\n  " + name + ": "), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.why), std::string::npos) << notice;
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;  // one analysis named
    const std::string saved = notesAndComments(result());
    EXPECT_NE(saved.find(name + ": "), std::string::npos) << saved;
    EXPECT_NE(saved.find("Acquisition time not used ("), std::string::npos) << saved;
    const std::vector<std::vector<double>> got = contents();
    // Its rows of "Report" (contents, uncertainties, detection limits) hold no error value: a file without its
    // "Acquired" line, a line shorter above its labels, stands with its labels where every file's stand.
    {
      sheet::Application app;
      sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
      sheet::Sheet& report = *wb.sheet("Report");
      int rows = 0;
      for (int r = 1; r <= report.usedRange().row2; ++r) {
        if (report.text(r, 2) != name) continue;
        ++rows;
        for (int col = 5; col <= 4 + n; ++col)
          EXPECT_FALSE(report.value(r, col).isError()) << "Report R" << r << "C" << col << ": " << report.text(r, col);
      }
      EXPECT_GE(rows, 3);
    }
    for (int a = 1; a <= N; ++a)
      for (int k = 0; k < n; ++k) {
        const double x = clean[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)],
                     y = got[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)];
        if (!(x > 0)) continue;
        // Its own contents move by the drift over the seconds between its time and its place by number.
        const double allowed = a == c.analysis ? 1e-2 : std::max(c.others, 1e-9);
        EXPECT_NEAR(y / x, 1.0, allowed) << "analysis " << a << ", channel " << b.channels[static_cast<std::size_t>(k)].label();
      }
  }
}

// Clean generated element batches of every make the route reads: the route
// says no notice. The QC values the drift correction leaves out as too noisy
// (named in notes beside the notices) are those a spike of the detector moved:
// each carries one of the generator's spikes in its channel; no clean QC value
// is judged too noisy.
TEST_F(BatchScript, CleanBatchesOfEveryMakeSayNoNoticeAndLeaveOutOnlySpikedQCValues) {
  struct Case {
    samplegen::Layout layout;
    const char* make;
  };
  const Case cases[] = {{samplegen::Layout::Agilent, "Agilent"},
                        {samplegen::Layout::Qtegra, "iCAP Q"},
                        {samplegen::Layout::ThermoX2, "Thermo X2"},
                        {samplegen::Layout::Fin2, "Thermo X2"},
                        {samplegen::Layout::MsMs, "Agilent"}};
  int named = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    samplegen::Options o;
    o.layout = c.layout;
    const std::string sub = "make" + std::to_string(static_cast<int>(c.layout));
    const samplegen::Batch b = generate(sub, o);
    ASSERT_EQ(batch(shellQuoted((dir_ / sub).string()) + " --prefix LA25 --qc BCR-2G --make " + shellQuoted(c.make)), 0)
        << said();
    EXPECT_EQ(err_.find("notice: "), std::string::npos) << said();
    // "note: <channel>: QC <name> too noisy to use (±…)", or "<name> (±…) and <name> (±…) too noisy to use".
    const std::string kept = notices();
    const std::regex line("note: (.+?): QC (.+?) too noisy to use");
    for (std::sregex_iterator m(kept.begin(), kept.end(), line), end; m != end; ++m) {
      const std::string channel = (*m)[1], names = (*m)[2];
      std::size_t k = 0;
      while (k < b.channels.size() && b.channels[k].element + b.channels[k].massName() != channel) ++k;
      ASSERT_LT(k, b.channels.size()) << channel;
      for (const auto& a : b.analyses) {
        if (names.find(a.name) == std::string::npos) continue;
        ++named;
        const bool spiked = std::any_of(a.spikes.begin(), a.spikes.end(), [&](const samplegen::Spike& s) {
          return s.channel == -1 || s.channel == static_cast<int>(k);
        });
        EXPECT_TRUE(spiked) << a.name << " " << channel;
      }
    }
  }
  EXPECT_GT(named, 0);
}

// Two runs of one batch started together: each saves a result of its own
// under a name of its own, and says which.
TEST_F(BatchScript, TwoRunsOfOneBatchStartedTogetherSaveTwoResults) {
  samplegen::Options o;
  o.analyses = 12;
  generate("batch", o);
  const std::string run = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) + " && unset DISPLAY WAYLAND_DISPLAY && BUILD_DIR=" +
                          shellQuoted((dir_ / "build").string()) + " bash scripts/batch.sh " +
                          shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G";
  const auto redirect = [&](int k) {
    return " >" + shellQuoted((dir_ / ("out" + std::to_string(k) + ".txt")).string()) + " 2>&1 </dev/null";
  };
  ASSERT_EQ(runCommand("(" + run + redirect(1) + ") & (" + run + redirect(2) + ") & wait"), 0);
  std::vector<std::string> results;
  for (int k = 1; k <= 2; ++k) {
    const std::string said = readAll(dir_ / ("out" + std::to_string(k) + ".txt"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(said, m, std::regex("batch: the result is ([^\n]+)"))) << said;
    results.push_back(m[1]);
    EXPECT_TRUE(fs::is_regular_file(results.back())) << said;
  }
  EXPECT_NE(results[0], results[1]);
  std::vector<fs::path> saved;
  for (const auto& e : fs::directory_iterator(dir_ / "results" / "laser"))
    if (e.path().extension() == ".xlsx") saved.push_back(e.path());
  EXPECT_EQ(saved.size(), 2u);
}

// The raw file of one analysis copied under the next one's name: the route
// stops, naming both, unless told to go on.
TEST_F(BatchScript, IdenticalReadingsStopTheRunUnlessToldToGoOn) {
  samplegen::Options o;
  o.analyses = 8;
  const samplegen::Batch b = generate("batch", o);
  samplegen::Options written = o;
  written.outDir = dir_ / "batch";
  fs::copy_file(samplegen::dataFilePath(written, b.analyses[4].name), samplegen::dataFilePath(written, b.analyses[5].name),
                fs::copy_options::overwrite_existing);
  const std::string folder = shellQuoted((dir_ / "batch").string());
  EXPECT_EQ(batch(folder + " --prefix LA25"), 2) << said();
  EXPECT_NE(err_.find("hold identical readings"), std::string::npos) << said();
  EXPECT_NE(err_.find("LA25005 ("), std::string::npos) << said();
  EXPECT_EQ(result(), fs::path()) << said();
  EXPECT_EQ(batch(folder + " --prefix LA25 --same-readings go-on"), 0) << said();
  EXPECT_TRUE(fs::is_regular_file(result())) << said();
}

// Wrong options name the option and the valid names; --help prints the usage.
TEST_F(BatchScript, WrongOptionsAreNamedWithTheValidNames) {
  EXPECT_EQ(batch("--help"), 0);
  EXPECT_NE(out_.find("usage: bash scripts/batch.sh FOLDER --prefix P"), std::string::npos) << said();
  EXPECT_NE(out_.find("--is-contents"), std::string::npos) << said();
  EXPECT_NE(out_.find("--drift on|off|CH,CH"), std::string::npos) << said();

  samplegen::Options o;
  o.analyses = 6;
  generate("batch", o);
  const std::string folder = shellQuoted((dir_ / "batch").string());
  struct Case {
    std::string args;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"--prefix LA25 --make Agilnt", {"--make Agilnt", "Agilent, Attom", "iCAP Q"}},
      {"--prefix LA25 --matrix Basalt", {"--matrix Basalt", "Silicate, Zircon"}},
      {"--prefix LA25 --normalise 30Si", {"--normalise 30Si", "Si29", "Ca43"}},
      {"--prefix LA25 --qc BCR2", {"--qc BCR2", "BCR-2G", "NIST-612"}},
      {"--prefix LA25 --is Ca43 --normalise Si29", {"exclude each other"}},
      {"--prefix LA25 --is Ca43 --is-content 140", {"--is-content 140"}},
      {"--prefix LA25 --list LA25_Lists.xlsx", {"LA25_Lists.xlsx", "--list"}},
      {"--prefix LA25 --run ages", {"--run is elements, upb, ratio or solution"}},
      {"--prefix LA25 --run ratio", {"--system Hf, Sr, Nd, Pb, Li or Os"}},
      {"--prefix LA25 --run ratio --system Ca", {"--system is Hf"}},
      {"--prefix LA25 --run ratio --system Sr --is Ca43", {"--is-contents: for a run of the type elements upb only"}},
      {"--prefix LA25 --common-pb x.csv", {"--common-pb: for a run of the type upb only"}},
      {"--run solution", {"--file"}},
      {"--prefix LA25 --missing-file maybe", {"--missing-file is stop or skip"}},
      {"--prefix LA25 --same-readings maybe", {"--same-readings is go-on or stop"}},
      {"--prefix LA25 --unknown-channels go-on", {"--unknown-channels is leave-out or stop"}},
      {"--prefix LA25 --drift maybe", {"--drift is on, off or the channels to correct", "Fe57, Co59", "not maybe"}},
      {"--prefix LA25 --drift Fe57,Zr91", {"--drift Fe57,Zr91: Zr91 is no channel of the run", "Zr90"}},
      {"--prefix LA25 --run upb --drift off", {"--drift: a U-Pb run's element contents", "--normalise or --is"}},
      {"--prefix LA25 --run ratio --system Sr --drift off", {"--drift: for a run of the type elements upb only"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(batch(folder + " " + c.args), 2) << said();
    for (const std::string& part : c.says) EXPECT_NE(err_.find(part), std::string::npos) << part << "\n" << said();
    EXPECT_EQ(err_.find("batch.ui"), std::string::npos) << said();
    EXPECT_EQ(err_.find("提示"), std::string::npos) << said();
  }
}

}  // namespace
}  // namespace peltrix::testing
