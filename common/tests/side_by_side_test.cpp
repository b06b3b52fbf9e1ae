#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/side_by_side.h"

namespace peltrix {
namespace {

// Every item runs once, call after call on the kept threads; an item's failure reaches
// the caller after all items ran, the first item's in order when several fail.
TEST(SideBySide, EveryItemOnceAndTheFirstFailureInOrder) {
  for (int call = 0; call < 3; ++call) {
    std::vector<std::atomic<int>> runs(1000);
    sideBySide(runs.size(), [&](std::size_t k) { ++runs[k]; });
    for (const std::atomic<int>& r : runs) ASSERT_EQ(r.load(), 1);
  }
  std::atomic<int> ran{0};
  try {
    sideBySide(100, [&](std::size_t k) {
      ++ran;
      if (k == 70 || k == 30) throw std::runtime_error("item " + std::to_string(k));
    });
    FAIL() << "no failure thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 30");
  }
  EXPECT_EQ(ran.load(), 100);
}

// A call from within an item, and calls from several threads at once (the kept threads
// busy), run on threads of their own and finish every item.
TEST(SideBySide, NestedAndConcurrentCalls) {
  std::vector<std::atomic<int>> inner(64 * 16);
  sideBySide(64, [&](std::size_t k) { sideBySide(16, [&](std::size_t j) { ++inner[k * 16 + j]; }); });
  for (const std::atomic<int>& r : inner) ASSERT_EQ(r.load(), 1);

  std::vector<std::atomic<long>> sums(4);
  std::vector<std::thread> callers;
  for (std::size_t c = 0; c < sums.size(); ++c)
    callers.emplace_back([&, c] {
      for (int call = 0; call < 20; ++call) sideBySide(200, [&](std::size_t k) { sums[c] += long(k); });
    });
  for (std::thread& t : callers) t.join();
  for (const std::atomic<long>& s : sums) EXPECT_EQ(s.load(), 20L * 199 * 200 / 2);
}

}  // namespace
}  // namespace peltrix
