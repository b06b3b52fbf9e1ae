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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/real_session.h"
#include "tools/samplegen/batch_generator.h"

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
// read as iCAP Q and as Thermo X2, whose window offers .fin2 first), with the
// closing lines the real exports have: no answer, exit 0, the result saved,
// nothing unexpected on standard error.
struct MakeCase {
  const char* name;
  samplegen::Layout layout;
  const char* make;
  const char* silicon;
};
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }
class EveryLaserMake : public BatchScript, public ::testing::WithParamInterface<MakeCase> {};
INSTANTIATE_TEST_SUITE_P(BatchScript, EveryLaserMake,
                         ::testing::Values(MakeCase{"Agilent", samplegen::Layout::Agilent, "Agilent", "Si29"},
                                           MakeCase{"iCAPQ", samplegen::Layout::Qtegra, "iCAP Q", "29Si"},
                                           MakeCase{"ThermoX2", samplegen::Layout::Qtegra, "Thermo X2", "29Si"}),
                         [](const ::testing::TestParamInfo<MakeCase>& i) { return std::string(i.param.name); });

TEST_P(EveryLaserMake, RunsToItsResultWithoutAnAnswer) {
  const MakeCase& c = GetParam();
  samplegen::Options o;
  o.analyses = 12;
  o.prefix = "AB26";
  o.layout = c.layout;
  o.closingLine = samplegen::ClosingLine::Indented;
  generate("batch", o);
  ASSERT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --make " + shellQuoted(c.make) +
                  " --prefix AB26 --matrix Silicate --normalise " + c.silicon + " --qc BCR-2G"),
            0)
      << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_EQ(result().parent_path(), dir_ / "results" / "laser");
  EXPECT_EQ(err_.find("unexpected"), std::string::npos) << said();
  EXPECT_EQ(err_.find("batch.ui"), std::string::npos) << said();
  EXPECT_NEAR(unknownsMedian(dir_ / "batch" / "truth.csv"), 1.0, 0.05) << said();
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
// the instrument wrote them) as an element-content batch: no answer, exit 0,
// every file imported and the result saved; its list names no reference
// material of element contents (a glass without its name, zircons), and the
// run says so on standard error and beside the result.
TEST_F(BatchScript, RealSessionRunsToItsResult) {
  const fs::path session = realExportsFolder() / "zircon-upb-agilent";
  ASSERT_TRUE(fs::is_directory(session)) << "the real exports are not beside the repository (../shared/data/real)";
  ASSERT_EQ(batch(shellQuoted(session.string()) + " --prefix KJA --matrix Zircon"), 0) << said();
  ASSERT_TRUE(fs::is_regular_file(result())) << said();
  EXPECT_EQ(err_.find("batch.ui"), std::string::npos) << said();
  const std::string notice = "notice: External standards for element content calibration was not found!";
  EXPECT_NE(err_.find(notice), std::string::npos) << said();
  const std::string kept = readAll(result().string().substr(0, result().string().size() - 5) + "_Notices.txt");
  EXPECT_NE(kept.find(notice), std::string::npos) << kept;

  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, result().string());
  expectEveryRealSessionFileImported(wb);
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
  EXPECT_TRUE(std::regex_search(err_, std::regex(R"(NIST-612 \(QC\), Li: [0-9.e+]+ / 40.2 µg/g = 2\.[0-9]+)"))) << said();
}

// A raw file that holds no readings: the run cannot go on without it, so the
// route stops, naming the file, and saves nothing.
TEST_F(BatchScript, RawFileWithoutReadingsStopsTheRunNamed) {
  samplegen::Options o;
  o.analyses = 8;
  const samplegen::Batch b = generate("batch", o);
  samplegen::Options written = o;
  written.outDir = dir_ / "batch";
  const fs::path empty = samplegen::dataFilePath(written, b.analyses[5].name);
  {
    std::string text = readAll(empty);
    std::size_t cut = 0;
    for (int line = 0; line < 4; ++line) cut = text.find('\n', cut) + 1;
    std::ofstream(empty, std::ios::binary) << text.substr(0, cut);
  }
  EXPECT_EQ(batch(shellQuoted((dir_ / "batch").string()) + " --prefix LA25"), 2) << said();
  EXPECT_NE(err_.find(empty.string() + " holds no readings"), std::string::npos) << said();
  EXPECT_NE(err_.find("no result was saved"), std::string::npos) << said();
  EXPECT_EQ(result(), fs::path()) << said();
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
  EXPECT_TRUE(std::regex_search(err_, std::regex(R"(NIST-612 \(calibrant\), Fe: [0-9.]+ / 51 µg/g = 1\.[89][0-9]*)")))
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
      {"--prefix LA25 --normalise 29Si", {"--normalise 29Si", "Si29", "Ca43"}},
      {"--prefix LA25 --qc BCR2", {"--qc BCR2", "BCR-2G", "NIST-612"}},
      {"--prefix LA25 --is Ca43 --normalise Si29", {"exclude each other"}},
      {"--prefix LA25 --is Ca43 --is-content 140", {"--is-content 140"}},
      {"--prefix LA25 --list LA25_Lists.xlsx", {"LA25_Lists.xlsx", "--list"}},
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
