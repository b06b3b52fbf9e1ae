// The Sr, Pb, Li, Nd and Os batches of the generator: their standards carry
// the published ratios of the reference-data folder, the readings carry the
// mass bias, interferences and monitors that the reduction has to take out,
// and the same seed writes the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/tests/batch_files.h"

namespace peltrix {
namespace {

namespace fs = std::filesystem;
using testing::slurp;

class RatioBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("peltrix_ratio_batch_" + std::to_string(::getpid()));
    fs::remove_all(tmp);
  }
  void TearDown() override { fs::remove_all(tmp); }
  samplegen::Batch make(samplegen::Kind kind, const std::string& dir, std::uint64_t seed = 1, bool standard = true) {
    o.outDir = tmp / dir;
    o.kind = kind;
    o.seed = seed;
    o.withoutIsotopeStandard = !standard;
    return samplegen::generateBatch(o);
  }
  // The mean count rate of a channel over the ablation (less its first two
  // seconds) less its mean over the gas blank.
  double net(const samplegen::AnalysisTruth& a, const std::string& label) {
    const testing::Readings r = testing::readReadings(samplegen::dataFilePath(o, a.name));
    const int k = r.channel(label);
    return r.mean(k, a.timeline.ablationStart + 2, a.timeline.ablationEnd) - r.mean(k, 1, a.timeline.ablationStart - 1);
  }
  fs::path tmp;
  samplegen::Options o;
};

struct Expected {
  samplegen::Kind kind;
  std::vector<std::string> labels;
  std::string standard, quantity;
  double value;  // published, isotope-standards.csv
};

TEST_F(RatioBatch, ChannelsStandardsAndBracketing) {
  const std::vector<Expected> kinds = {
      {samplegen::Kind::Sr, {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr"}, "NIST SRM 987", "87Sr/86Sr", 0.710248},
      {samplegen::Kind::Pb,
       {"Hg202", "Tl203", "Pb204", "Tl205", "Pb206", "Pb207", "Pb208"},
       "NIST SRM 981",
       "206Pb/204Pb",
       16.937},
      {samplegen::Kind::Li, {"Li6", "Li7"}, "L-SVEC", "7Li/6Li", 12.1729},
      {samplegen::Kind::Nd, {"143Nd", "144Nd", "145Nd", "146Nd", "147Sm", "149Sm"}, "JNdi-1", "143Nd/144Nd", 0.512115},
      {samplegen::Kind::Os, {"185Re", "187Os", "188Os", "189Os"}, "DROsS", "187Os/188Os", 0.160924},
  };
  for (const Expected& e : kinds) {
    SCOPED_TRACE(e.standard);
    const samplegen::Batch b = make(e.kind, e.standard);
    std::vector<std::string> labels;
    for (const auto& c : b.channels) labels.push_back(c.label());
    EXPECT_EQ(labels, e.labels);
    ASSERT_EQ(b.analyses.size(), 30u);
    int since = 0, standards = 0;
    for (std::size_t i = 0; i < b.analyses.size(); ++i) {
      const auto& a = b.analyses[i];
      if (i < 2 || i >= 28) { EXPECT_EQ(a.sample, e.standard) << a.name; }
      if (a.sample == e.standard) {
        ++standards;
        EXPECT_EQ(a.role, "ExternalStandard");
        EXPECT_EQ(a.ratio(e.quantity), e.value);
      }
      since = a.sample == e.standard ? 0 : since + 1;
      EXPECT_LE(since, 5) << a.name;
    }
    EXPECT_EQ(standards, 8);
    // Without the standard every analysis is one of the other materials.
    for (const auto& a : make(e.kind, e.standard + "-none", 1, false).analyses) EXPECT_NE(a.sample, e.standard);
  }
}

// What the readings carry: exponential-law mass bias (beta about 1.5 to 2.1,
// heavy over light enhanced), 87Rb under 87Sr, Tl aspirated with the aerosol,
// 187Re under 187Os, 144Sm under 144Nd; the truth of IRMM-016 is its published
// delta7Li against L-SVEC.
TEST_F(RatioBatch, ReadingsCarryMassBiasAndInterferences) {
  // Masses of isotopes.csv (AME 2020).
  const double m84 = 83.913419118, m85 = 84.91178973604, m86 = 85.90926072473, m87 = 86.90887749454,
               m88 = 87.905612253;
  const auto beta = [](double measured, double truth, double mu, double ml) {
    return std::log(measured / truth) / std::log(mu / ml);
  };
  const samplegen::Batch sr = make(samplegen::Kind::Sr, "sr");
  for (const auto& a : sr.analyses) {
    if (a.sample != "PLAG-2" && a.sample != "NIST SRM 987") continue;
    SCOPED_TRACE(a.name + " " + a.sample);
    const double n86 = net(a, "86Sr"), b = beta(net(a, "88Sr") / n86, 1 / 0.1194, m88, m86);
    EXPECT_GT(b, 1.8);
    EXPECT_LT(b, 2.1);
    const double bias87 = std::pow(m87 / m86, b);
    const double rb = a.ratio("85Rb/86Sr");
    if (rb > 0)
      EXPECT_NEAR(net(a, "85Rb") / n86 / (rb * std::pow(m85 / m86, b)), 1.0, 0.01);
    else
      EXPECT_LT(std::fabs(net(a, "85Rb") / n86), 1e-5);
    // Mass 87: 87Sr and the 87Rb of the natural 87Rb/85Rb (0.385706), both with the session's bias.
    EXPECT_NEAR(net(a, "87Sr") / n86 / ((a.ratio("87Sr/86Sr") + rb * 0.385706) * bias87), 1.0, 5e-4);
    EXPECT_NEAR(net(a, "84Sr") / n86 / (a.ratio("84Sr/86Sr") * std::pow(m84 / m86, b)), 1.0, 3e-3);
  }

  const samplegen::Batch pb = make(samplegen::Kind::Pb, "pb");
  for (const auto& a : pb.analyses) {
    const testing::Readings r = testing::readReadings(samplegen::dataFilePath(o, a.name));
    // Tl with its natural 205Tl/203Tl (0.70476 / 0.29524) in the gas blank too, mass-biased.
    const double tl = r.mean(r.channel("Tl205"), 1, a.timeline.ablationStart - 1) /
                      r.mean(r.channel("Tl203"), 1, a.timeline.ablationStart - 1);
    const double b = beta(tl, 0.70476 / 0.29524, 204.974427318, 202.972344098);
    EXPECT_GT(b, 1.5);
    EXPECT_LT(b, 1.8);
    // 206Pb/204Pb of the readings: the truth raised by the bias of two mass
    // units (1.6 %), lowered a little by the 204Hg of the sample.
    const double raw = net(a, "Pb206") / net(a, "Pb204") / a.ratio("206Pb/204Pb");
    EXPECT_GT(raw, 1.008);
    EXPECT_LT(raw, 1.02);
  }

  const samplegen::Batch li = make(samplegen::Kind::Li, "li");
  for (const auto& a : li.analyses) {
    SCOPED_TRACE(a.name + " " + a.sample);
    if (a.sample == "IRMM-016") { EXPECT_EQ(a.ratio("d7Li permil"), 0.14); }
    EXPECT_NEAR(a.ratio("7Li/6Li"), 12.1729 * (1 + a.ratio("d7Li permil") / 1000), 1e-12);
    // The raw 7Li/6Li lies about 30 % above the truth.
    const double raw = net(a, "Li7") / net(a, "Li6") / a.ratio("7Li/6Li");
    EXPECT_GT(raw, 1.30);
    EXPECT_LT(raw, 1.34);
  }

  const samplegen::Batch os = make(samplegen::Kind::Os, "os");
  for (const auto& a : os.analyses) {
    if (a.sample != "CP-3") continue;
    // Mass 187 is mostly 187Re (187Re/187Os of about 6): 185Re over 188Os gives
    // it, with the bias that 189Os/188Os shows.
    const double re = a.ratio("187Re/187Os") * a.ratio("187Os/188Os");
    const double m185 = 184.952958320, m188 = 187.955837292, m189 = 188.958145949;
    const double b = beta(net(a, "189Os") / net(a, "188Os"), 1.21922, m189, m188);
    EXPECT_GT(b, 1.4);
    EXPECT_LT(b, 1.7);
    EXPECT_NEAR(net(a, "185Re") / net(a, "188Os") / (re / 1.67394 * std::pow(m185 / m188, b)), 1.0, 3e-3);
    EXPECT_GT(net(a, "187Os") / net(a, "188Os"), 5 * a.ratio("187Os/188Os"));
  }

  const samplegen::Batch nd = make(samplegen::Kind::Nd, "nd");
  for (const auto& a : nd.analyses) {
    if (a.sample != "AP-2") continue;
    // 144Sm (144Sm/149Sm 0.22266) adds about 4 % to mass 144 of AP-2 (147Sm/144Nd 0.2).
    const double sm144 = a.ratio("147Sm/144Nd") / 1.08536 * 0.22266;
    EXPECT_NEAR(sm144, 0.041, 0.001);
    // Sm carries the mass bias that 146Nd/145Nd shows.
    const double b = beta(net(a, "146Nd") / net(a, "145Nd"), 0.7219 / (0.08293 / 0.23798), 145.913122459, 144.912579151);
    EXPECT_GT(b, 1.6);
    EXPECT_LT(b, 1.9);
    EXPECT_NEAR(net(a, "149Sm") / net(a, "147Sm") / (std::pow(148.917191211 / 146.914904401, b) / 1.08536), 1.0, 2e-3);
  }
}

TEST_F(RatioBatch, SameSeedSameFilesAndTheirOptions) {
  for (const auto kind :
       {samplegen::Kind::Sr, samplegen::Kind::Pb, samplegen::Kind::Li, samplegen::Kind::Nd, samplegen::Kind::Os}) {
    make(kind, "a", 5);
    make(kind, "b", 5);
    make(kind, "c", 6);
    for (const char* f : {"LA25_List.xlsx", "truth.csv", "LA25003.D/LA25003.csv"})
      EXPECT_EQ(slurp(tmp / "a" / f), slurp(tmp / "b" / f)) << f;
    EXPECT_NE(slurp(tmp / "a" / "LA25003.D/LA25003.csv"), slurp(tmp / "c" / "LA25003.D/LA25003.csv"));
    EXPECT_EQ(slurp(tmp / "a" / "truth.csv"), slurp(tmp / "c" / "truth.csv"));
    for (const char* d : {"a", "b", "c"}) fs::remove_all(tmp / d);
  }
  samplegen::Options bad;
  bad.outDir = tmp / "bad";
  bad.withoutIsotopeStandard = true;  // an element batch has no isotope standard to leave out
  EXPECT_THROW(samplegen::generateBatch(bad), std::runtime_error);
  samplegen::Options cli;
  bool help = false;
  EXPECT_EQ(samplegen::parseCommandLine({"--kind", "os", "--without-standard"}, cli, help), "");
  EXPECT_EQ(cli.kind, samplegen::Kind::Os);
  EXPECT_TRUE(cli.withoutIsotopeStandard);
}

// The options of the other kinds hold in the ratio batches and in the U-Pb
// and Hf ones: readings 0.5 s apart, one reading of the strongest channel at
// twice its level in each ablation, a channel dead in one analysis only.
TEST_F(RatioBatch, ReadingSpikeAndDeadChannelOptions) {
  const std::vector<std::pair<samplegen::Kind, std::string>> kinds = {
      {samplegen::Kind::Sr, "86Sr"}, {samplegen::Kind::Os, "188Os"},
      {samplegen::Kind::UPb, "Pb206"}, {samplegen::Kind::Hf, "177Hf"}};
  for (const auto& [kind, dead] : kinds) {
    SCOPED_TRACE(dead);
    o = samplegen::Options{};
    o.analyses = 4;
    o.reading = 0.5;
    o.channelSpike = true;
    o.deadChannel = dead;
    o.deadChannelAnalysis = 2;
    const samplegen::Batch b = make(kind, "opt");
    for (std::size_t a = 0; a < b.analyses.size(); ++a) {
      const testing::Readings r = testing::readReadings(samplegen::dataFilePath(o, b.analyses[a].name));
      ASSERT_GT(r.time.size(), 2u);
      EXPECT_NEAR(r.time[1] - r.time[0], 0.5, 1e-6);
      const int k = r.channel(dead);
      ASSERT_GE(k, 0);
      const double ablation = r.mean(k, b.analyses[a].timeline.ablationStart + 2, b.analyses[a].timeline.ablationEnd);
      if (a == 1) EXPECT_EQ(ablation, 0.0);
      else EXPECT_GT(ablation, 0.0);
      EXPECT_FALSE(b.analyses[a].spikes.empty());
    }
    fs::remove_all(tmp / "opt");
  }
}

}  // namespace
}  // namespace peltrix
