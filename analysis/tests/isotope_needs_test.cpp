// The channels an isotope system's run cannot go without, as the route asks for
// them (analysis/isotope_needs.h), held against the blocks themselves: with
// one isotope of each need measured the block neither stops nor asks; without
// any of a need's it stops or asks (a Li block forms no ratio); each isotope
// of a choice alone will do.
#include "analysis/isotope_needs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/tests/isotope_fixture.h"

namespace peltrix::testing {
namespace {

struct SystemCase {
  const char* system;
  peltrix::ProDataType type;
};
void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.system; }

class IsotopeNeeds : public IsotopeFixture, public ::testing::WithParamInterface<SystemCase> {
 protected:
  // The block of the case on channels `labels` (each a reading column); whether it ran through with its ratios.
  bool runsThrough(const std::vector<std::string>& labels) {
    const SystemCase& c = GetParam();
    // Each block on a run and workbook of its own.
    if (ran_) {
      TearDown();
      SetUp();
    }
    ran_ = true;
    prepare(c.type, c.system, labels, 3);
    services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerNo; };
    try {
      if (!runBlock()) return false;
    } catch (const ui::ProgramEnd&) {
      return false;
    }
    if (!services().shownMessages.empty()) return false;
    // A Li block without one of its channels stops nothing but forms no ratio (its column n + 5).
    const int n = static_cast<int>(labels.size());
    return c.type != ProDataType::LiIsoRatio || sheetNamed("A1").hasFormula(kF0, n + 5);
  }
  bool ran_ = false;
};

INSTANTIATE_TEST_SUITE_P(EverySystem, IsotopeNeeds,
                         ::testing::Values(SystemCase{"Hf", ProDataType::HfIsoRatio},
                                           SystemCase{"Sr", ProDataType::SrIsoRatio},
                                           SystemCase{"Nd", ProDataType::NdIsoRatio},
                                           SystemCase{"Os", ProDataType::OsIsoRatio},
                                           SystemCase{"Pb", ProDataType::PbIsoRatio},
                                           SystemCase{"Li", ProDataType::LiIsoRatio}),
                         [](const ::testing::TestParamInfo<SystemCase>& i) { return std::string(i.param.system); });

TEST_P(IsotopeNeeds, AreWhatTheBlockStopsWithout) {
  const std::vector<analysis::ChannelNeed> needs = analysis::ChannelsTheRunNeeds(GetParam().type);
  ASSERT_FALSE(needs.empty());
  // The channels of a batch that meets each need with the given choice of each (k: the isotope of a choice).
  const auto channels = [&](std::size_t without, std::size_t choice) {
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < needs.size(); ++k) {
      if (k == without) continue;
      const analysis::ChannelNeed& need = needs[k];
      labels.push_back(need[need.size() > 1 ? choice % need.size() : 0]);
    }
    labels.push_back("X1");  // a channel of no need
    return labels;
  };
  std::size_t widest = 1;
  for (const analysis::ChannelNeed& need : needs) widest = std::max(widest, need.size());
  for (std::size_t choice = 0; choice < widest; ++choice) {
    SCOPED_TRACE("the choice's isotope " + std::to_string(choice + 1));
    EXPECT_TRUE(runsThrough(channels(needs.size(), choice)));
  }
  for (std::size_t k = 0; k < needs.size(); ++k) {
    SCOPED_TRACE("without " + needs[k].front());
    EXPECT_FALSE(runsThrough(channels(k, 0)));
  }
}

// The Hf run's needs as the route names them: the Yb pair, with 173Yb needed
// anyway, a choice of 171Yb or 172Yb; the others one by one by mass.
TEST(IsotopeNeedsOfHf, TheYbPairIsAChoiceOf171Or172) {
  EXPECT_EQ(analysis::ChannelsTheRunNeeds(ProDataType::HfIsoRatio),
            (std::vector<analysis::ChannelNeed>{{"173Yb"}, {"175Lu"}, {"176Hf"}, {"177Hf"}, {"179Hf"},
                                                {"171Yb", "172Yb"}}));
  EXPECT_TRUE(analysis::ChannelsTheRunNeeds(ProDataType::LaserElementContent).empty());
}

}  // namespace
}  // namespace peltrix::testing
