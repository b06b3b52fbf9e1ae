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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/real_session.h"
#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/solution_batch.h"
#include "tools/samplegen/solution_truth.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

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
    // The route tells a solution export's make by this program.
    std::error_code linked;
    fs::create_hard_link(binFolder() / "peltrix-export-make", dir_ / "program" / "peltrix-export-make", linked);
    if (linked) fs::copy_file(binFolder() / "peltrix-export-make", dir_ / "program" / "peltrix-export-make");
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
  int batch(const std::string& args) {
    const std::string cmd = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) + " && unset DISPLAY WAYLAND_DISPLAY && BUILD_DIR=" +
                            shellQuoted((dir_ / "build").string()) + " timeout 600 bash scripts/batch.sh " + args +
                            " >" + shellQuoted((dir_ / "out.txt").string()) + " 2>" +
                            shellQuoted((dir_ / "err.txt").string()) + " </dev/null";
    const int status = std::system(cmd.c_str());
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
  // The median of the unknowns' measured / true contents, as peltrix-demo-summary reports it.
  double unknownsMedian(const fs::path& truth) const {
    const std::string summary = (dir_ / "summary.txt").string();
    const std::string cmd = shellQuoted((binFolder() / "peltrix-demo-summary").string()) + " " +
                            shellQuoted(result().string()) + " " + shellQuoted(truth.string()) + " >" +
                            shellQuoted(summary);
    if (std::system(cmd.c_str()) != 0) return 0;
    std::smatch m;
    const std::string text = readAll(summary);
    return std::regex_search(text, m, std::regex(R"(unknowns: median ([0-9.]+))")) ? std::stod(m[1]) : 0;
  }

  fs::path dir_;
  std::string out_, err_;
};

// Every laser make of the generator (Agilent MassHunter; Thermo Qtegra files,
// read as iCAP Q and as Thermo X2, whose window offers .fin2 first; Thermo X2's
// one file for the batch, with its time column and without; Thermo FIN2 files
// under their header, named with a space, with the extension in either case;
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
// FIN2 files named with the extension in lower case.
void lowerCaseExtension(const fs::path& batch) {
  for (const auto& e : fs::directory_iterator(batch))
    if (e.path().extension() == ".FIN2") fs::rename(e.path(), fs::path(e.path()).replace_extension(".fin2"));
}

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
  EXPECT_NEAR(unknownsMedian(dir_ / "batch" / "truth.csv"), 1.0, 0.05) << said();

  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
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

// A batch run as a type it does not fit stops with a message that says so
// and saves nothing: a glass batch as U-Pb ages, an Hf batch as Sr ratios.
TEST_F(BatchScript, ABatchOfAnotherRunTypeIsRefused) {
  samplegen::Options glass;
  glass.analyses = 8;
  generate("glass", glass);
  EXPECT_EQ(batch(shellQuoted((dir_ / "glass").string()) + " --run upb --prefix LA25"), 2) << said();
  EXPECT_NE(err_.find("holds no U-Pb data"), std::string::npos) << said();
  EXPECT_NE(err_.find("--run elements"), std::string::npos) << said();
  samplegen::Options hf;
  hf.analyses = 8;
  hf.kind = samplegen::Kind::Hf;
  generate("hf", hf);
  EXPECT_EQ(batch(shellQuoted((dir_ / "hf").string()) + " --run ratio --system Sr --prefix LA25"), 2) << said();
  EXPECT_NE(err_.find("Sr88"), std::string::npos) << said();
  EXPECT_NE(err_.find("no result was saved"), std::string::npos) << said();
  EXPECT_TRUE(fs::is_empty(dir_ / "results" / "laser"));
}

// An isotope standard the batch does not hold stops the route, naming it, and
// saves nothing: a U-Pb batch run on Temora 2 (its 91500 offered in place and
// declined, as the route declines every question of the kind), a Sr batch
// without its NIST SRM 987 (no isotope standard left).
TEST_F(BatchScript, AnIsotopeStandardTheBatchLacksIsNamed) {
  struct Case {
    const char* sub;
    samplegen::Kind kind;
    bool withoutStandard;
    std::string args, material;
  };
  const Case cases[] = {
      {"zircon", samplegen::Kind::UPb, false, " --run upb --prefix LA25 --isotope-qc 'Temora 2'", "Temora 2"},
      {"sr", samplegen::Kind::Sr, true, " --run ratio --system Sr --prefix LA25", "NIST SRM 987"},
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

// Isotope-ratio batches of the generator (Hf on 91500, Sr on NIST SRM 987, Pb
// on NIST SRM 981) as isotope runs with no answer: every unknown's ratios of
// the system, as "Report" saves them, within a few hundred ppm of the truth.
struct RatioCase {
  const char* system;
  samplegen::Kind kind;
  std::vector<std::string> ratios;
  double bound;  // relative
};
void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.system; }
class IsotopeRatioRun : public BatchScript, public ::testing::WithParamInterface<RatioCase> {};
INSTANTIATE_TEST_SUITE_P(
    BatchScript, IsotopeRatioRun,
    ::testing::Values(RatioCase{"Hf", samplegen::Kind::Hf, {"176Hf/177Hf"}, 2e-4},
                      RatioCase{"Sr", samplegen::Kind::Sr, {"87Sr/86Sr", "84Sr/86Sr"}, 4e-4},
                      RatioCase{"Pb", samplegen::Kind::Pb,
                                {"207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"}, 1e-3}),
    [](const ::testing::TestParamInfo<RatioCase>& i) { return std::string(i.param.system); });

TEST_P(IsotopeRatioRun, RecoversItsTruth) {
  const RatioCase& c = GetParam();
  samplegen::Options o;
  o.analyses = 20;
  o.prefix = "LA26";
  o.kind = c.kind;
  const samplegen::Batch b = generate("batch", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --run ratio --system " + c.system + " --prefix LA26"), 0)
      << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_EQ(err_.find("answered "), std::string::npos) << said();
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
// correction asked for, which every make but Agilent's cannot take (it carries
// no count rates) and an Agilent export without the laboratory's mixed
// standards neither, each said; every unknown's content within 1 % of the
// truth.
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
    ASSERT_EQ(batch(shellQuoted(o.outDir.string()) + " --run solution --file " + b.exportPath.filename().string()), 0)
        << said();
    ASSERT_TRUE(fs::is_regular_file(result())) << said();
    EXPECT_NE(out_.find("batch: running Peltrix (" + std::string(c.instrument) + ", "), std::string::npos) << said();
    EXPECT_NE(out_.find("--oxide-correction yes: " + b.exportPath.filename().string() + " cannot be corrected"),
              std::string::npos)
        << said();
    EXPECT_EQ(err_.find("answered "), std::string::npos) << said();
    const SolutionResult r = solutionResult(o.outDir / "truth.csv");
    EXPECT_EQ(r.make, c.instrument);
    ASSERT_GT(r.truthContents, 0u);
    EXPECT_EQ(r.recoveries.size(), r.truthContents);
    for (const auto& x : r.recoveries) EXPECT_NEAR(x.ratio(), 1, 0.01) << x.sample << " " << x.channel;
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

// The project's own Thermo X2 fixture, one file for three analyses with a time
// column, listed in a text list: with the default normalising channel (its
// 29Si) the run reaches its saved result, the reference glass listed as
// "SRM 610" passes the name check of its block.
TEST_F(BatchScript, ThermoX2FixtureRunsToItsResult) {
  const fs::path folder = dir_ / "tx01";
  fs::create_directories(folder);
  fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "import" / "tests" / "data" / "thermox2" / "TX01.csv", folder / "TX01.csv");
  std::ofstream(folder / "TX01_List.txt", std::ios::binary) << "TX01001\tSRM 610\r\nTX01002\tAB-7 rim\r\nTX01003\tBCR-2G\r\n";
  ASSERT_EQ(batch(shellQuoted(folder.string()) + " --make \"Thermo X2\" --list TX01_List.txt --prefix TX01"),
            0)
      << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_EQ(err_.find("disagrees with the analysis LIST"), std::string::npos) << said();
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  app.calculateFull();
  sheet::Sheet& report = *wb.sheet("Report");
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(report.text(4 + a, 2), "TX0100" + std::to_string(a));
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(report.value(4 + a, 4 + k).isNumber()) << a << " " << k;
  }
}

// The QC glass measured only at the session's start: the drift notice does not
// stop the run; it stands on standard error and in the notices beside the result.
// So does the note of an Agilent file without the closing line its batch carries.
TEST_F(BatchScript, NoticesPassToStandardErrorAndStayWithTheResult) {
  samplegen::Options o;
  o.analyses = 12;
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
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G"), 0) << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  const fs::path notices = fs::path(result().string().substr(0, result().string().size() - 5) + "_Notices.txt");
  ASSERT_TRUE(fs::is_regular_file(notices)) << said();
  const std::string kept = readAll(notices);
  for (const std::string& text : std::vector<std::string>{"notice: The QC analyses of ", "span analyses",
                                                          "without the closing \"Printed:\" line", cut.string()}) {
    EXPECT_NE(err_.find(text), std::string::npos) << text << "\n" << said();
    EXPECT_NE(kept.find(text), std::string::npos) << text << "\n" << kept;
  }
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
// values, and the route says so with material, element and ratio.
TEST_F(BatchScript, QCFarFromItsReferenceValuesIsNamed) {
  ASSERT_EQ(carbonateRun("--normalise Ca43"), 0) << said();
  EXPECT_NE(err_.find("more than 20 % from their reference values"), std::string::npos) << said();
  EXPECT_TRUE(std::regex_search(err_, std::regex(R"(NIST-612 \(QC\), Li7: [0-9.e+]+ / 40.2 µg/g = 2\.[0-9]+)"))) << said();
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
    EXPECT_NEAR(unknownsMedian(dir_ / "batch" / "truth.csv"), 1.0, 0.05) << said();
    fs::remove(result());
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

// Two runs of one batch started together: each saves a result of its own
// under a name of its own, and says which.
TEST_F(BatchScript, TwoRunsOfOneBatchStartedTogetherSaveTwoResults) {
  samplegen::Options o;
  o.analyses = 12;
  generate("batch", o);
  const std::string run = "cd " + shellQuoted(PELTRIX_SOURCE_DIR) + " && unset DISPLAY WAYLAND_DISPLAY && BUILD_DIR=" +
                          shellQuoted((dir_ / "build").string()) + " timeout 600 bash scripts/batch.sh " +
                          shellQuoted((dir_ / "batch").string()) + " --prefix LA25 --qc BCR-2G";
  const auto redirect = [&](int k) {
    return " >" + shellQuoted((dir_ / ("out" + std::to_string(k) + ".txt")).string()) + " 2>&1 </dev/null";
  };
  ASSERT_EQ(std::system(("(" + run + redirect(1) + ") & (" + run + redirect(2) + ") & wait").c_str()), 0);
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
      {"--prefix LA25 --run upb --is Ca43", {"--is-contents: for a run of the type elements only"}},
      {"--prefix LA25 --common-pb x.csv", {"--common-pb: for a run of the type upb only"}},
      {"--run solution", {"--file"}},
      {"--prefix LA25 --missing-file maybe", {"--missing-file is stop or skip"}},
      {"--prefix LA25 --same-readings maybe", {"--same-readings is go-on or stop"}},
      {"--prefix LA25 --unknown-channels go-on", {"--unknown-channels is leave-out or stop"}},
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
