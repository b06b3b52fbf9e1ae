// The main of every test program: each test runs on a run state of its own,
// built empty before its fixture and dropped after it, so no test sees what
// another left and none resets the program's record by hand.
#include <gtest/gtest.h>

#include <optional>

#include "common/run_state.h"

namespace {

class RunStatePerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { state_.emplace(); }
  void OnTestEnd(const ::testing::TestInfo&) override { state_.reset(); }

 private:
  std::optional<peltrix::FreshRunState> state_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RunStatePerTest);
  return RUN_ALL_TESTS();
}
