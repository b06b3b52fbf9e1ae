// The reports bridge on the run record: the steps take their inputs from the
// record and what they count is kept there (the steps' own tests drive their
// typed functions).
#include "reports/run_bridge.h"

#include <gtest/gtest.h>

#include "reports/tests/fixture.h"

namespace peltrix::testing {
namespace {

class ReportsBridge : public SolutionReportFixture {};

// The marking takes the record's pairs and keeps its count of samples: 10
// analyses less the blank's and BCR-2G's, the QC and the mixed standard, and
// one of the complete pair.
TEST_F(ReportsBridge, TheMarkingTakesThePairsOfTheRecordAndKeepsItsSampleCount) {
  pairs({{"HK12", "HK12b"}});
  reports::BuildLastReport(*book_);
  EXPECT_EQ(reports::MarkDuplicateSamples(*book_).reportedSamples, 5);
  EXPECT_EQ(run().ReportedSampleNum, 5);
}

}  // namespace
}  // namespace peltrix::testing
