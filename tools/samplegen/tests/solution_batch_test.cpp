// The solution exports of the sample generator: deterministic, refused
// options said plainly, a truth row for every analysis and channel.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/run_state.h"
#include "import/laser_raw_file.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/run_fixture.h"
#include "tools/samplegen/solution_batch.h"
#include "tools/samplegen/solution_truth.h"

namespace peltrix::samplegen {
namespace {

std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SolutionBatch, SameSeedSameFilesAndATruthRowPerAnalysisAndChannel) {
  const auto dir = testing::freshScratchFolder("solution_gen");
  for (const char* make : {"agilent", "agilent-cn", "thermo", "varian", "optimass", "elan"}) {
    SCOPED_TRACE(make);
    SolutionOptions o;
    ASSERT_TRUE(parseSolutionMake(make, o.make));
    o.outDir = dir / make / "a";
    const SolutionBatch a = generateSolutionBatch(o);
    o.outDir = dir / make / "b";
    const SolutionBatch b = generateSolutionBatch(o);
    EXPECT_EQ(bytes(a.exportPath), bytes(b.exportPath));
    EXPECT_EQ(bytes(dir / make / "a" / "truth.csv"), bytes(dir / make / "b" / "truth.csv"));
    const auto truth = solutionsummary::readTruth((dir / make / "a" / "truth.csv").string());
    EXPECT_EQ(truth.size(), a.analyses.size() * a.channels.size());
    int unknowns = 0, qcs = 0;
    for (const auto& x : a.analyses) {
      unknowns += x.role == "Unknown";
      qcs += x.role == "QC";
      if (x.role == "Unknown") { EXPECT_GT(x.dilution, 900); }
    }
    EXPECT_EQ(unknowns, 8);  // six solutions, two of them measured again
    EXPECT_EQ(qcs, 4);
    // A solution has one content of each element, whichever isotope measures it
    // (147Sm and 152Sm, 151Eu and 153Eu, 157Gd and 158Gd).
    std::map<std::pair<int, std::string>, double> contentOf;
    int shared = 0;
    for (const auto& t : truth) {
      const auto [it, first] = contentOf.try_emplace({t.analysis, t.element}, t.content);
      if (first) continue;
      ++shared;
      EXPECT_EQ(t.content, it->second) << t.sample << " " << t.channel;
    }
    EXPECT_EQ(shared, 3 * static_cast<int>(a.analyses.size()));
  }
  std::filesystem::remove_all(dir);
}

TEST(SolutionBatch, RefusedOptions) {
  SolutionOptions o;
  o.outDir = testing::freshScratchFolder("solution_gen_bad");
  o.make = SolutionMake::Varian;
  o.oxide = true;
  EXPECT_THROW(generateSolutionBatch(o), std::runtime_error);  // no count rates to interfere
  o.oxide = false;
  o.prefix = "S25";
  EXPECT_THROW(generateSolutionBatch(o), std::runtime_error);
  SolutionMake m;
  EXPECT_FALSE(parseSolutionMake("Agilent", m));
  std::filesystem::remove_all(o.outDir);
}

TEST(SolutionBatch, OxideOptionWritesTheInstrumentsTable) {
  SolutionOptions o;
  o.make = SolutionMake::AgilentChinese;
  o.oxide = true;
  o.outDir = testing::freshScratchFolder("solution_gen_oxide");
  const SolutionBatch b = generateSolutionBatch(o);
  ASSERT_TRUE(std::filesystem::exists(b.oxideTablePath));
  const std::string table = bytes(b.oxideTablePath);
  EXPECT_NE(table.find("CeO/Ce (oxide production); coefficient c,0.015"), std::string::npos);
  int mixed = 0;
  double largest = 0;
  for (const auto& a : b.analyses) {
    mixed += a.role == "MixedStandard";
    for (double f : a.interference) largest = std::max(largest, f);
  }
  EXPECT_EQ(mixed, 3);
  EXPECT_GT(largest, 0.05);
  std::filesystem::remove_all(o.outDir);
}

// Every count rate an Agilent export carries lies within the detectors' range
// (CommonParameters/CountRateLimit.txt), which the solution import holds them
// to: the plain and the Chinese exports, the oxide batch's mixed standards,
// and the MassHunter batch table with its most concentrated majors (200
// unknowns, two seeds).
TEST(SolutionBatch, AgilentCountRatesStayWithinTheDetectorsRange) {
  run().AppFolder = PELTRIX_SOURCE_DIR;
  const double limit = countRateLimit(programFolder());
  const auto dir = testing::freshScratchFolder("solution_gen_cps");
  struct Case {
    const char* name;
    SolutionMake make;
    bool oxide, massHunter;
    int unknowns;
    std::uint64_t seed;
  };
  const std::vector<Case> cases = {{"Agilent", SolutionMake::Agilent, false, false, 200, 1},
                                   {"AgilentChinese", SolutionMake::AgilentChinese, false, false, 6, 1},
                                   {"OxideMixedStandards", SolutionMake::AgilentChinese, true, false, 6, 1},
                                   {"MassHunter", SolutionMake::Agilent, false, true, 200, 1},
                                   {"MassHunterOtherSeed", SolutionMake::Agilent, false, true, 200, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolutionOptions o;
    o.make = c.make;
    o.oxide = c.oxide;
    o.massHunter = c.massHunter;
    o.unknowns = c.unknowns;
    o.seed = c.seed;
    o.outDir = dir / c.name;
    const SolutionBatch b = generateSolutionBatch(o);
    sheet::Application app;
    sheet::Sheet& s = sheet::openWorkbook(app, b.exportPath.string()).sheetAt(0);
    const sheet::CellRect u = s.usedRange();
    int rates = 0;
    double largest = 0;
    for (int c2 = 1; c2 <= u.col2; ++c2) {
      if (s.text(2, c2) != "CPS" && s.text(2, c2) != "Counts/CPS Mean") continue;
      for (int r = 3; r <= u.row2; ++r)
        if (const sheet::Value v = s.value(r, c2); v.isNumber()) {
          ++rates;
          largest = std::max(largest, v.number());
          EXPECT_LE(v.number(), limit) << "row " << r << ", " << s.text(1, c2);
        }
    }
    EXPECT_EQ(rates, static_cast<int>(b.analyses.size() * b.channels.size()));
    // The majors of the MassHunter batch reach far up the range.
    if (c.massHunter) { EXPECT_GT(largest, 1e9); }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace peltrix::samplegen
