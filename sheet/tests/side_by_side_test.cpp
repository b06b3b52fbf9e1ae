// Work side by side (side_by_side.h): every item or job once, failures handed to the waiting
// thread as a loop would have thrown them, items taken in order while done in another,
// threads beside the caller and a thread left to itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sheet/side_by_side.h"

namespace peltrix::sheet {
namespace {

// Every item runs once, call after call on the kept threads; an item's failure reaches
// the caller after all items ran, the first item's in order when several fail; each item
// keeps its own.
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
  const Failures each = eachSideBySide(50, [](std::size_t k) {
    if (k % 7 == 3) throw std::runtime_error("item " + std::to_string(k));
  });
  for (std::size_t k = 0; k < 50; ++k) {
    ASSERT_EQ(each.failed(k), k % 7 == 3) << k;
    if (!each.failed(k)) continue;
    try {
      each.rethrow(k);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "item " + std::to_string(k));
    }
  }
}

// A call from within an item, and calls from several threads at once (the kept threads
// busy), finish every item.
TEST(SideBySide, NestedAndConcurrentCalls) {
  std::vector<std::atomic<int>> inner(64 * 16);
  sideBySide(64, [&](std::size_t k) { sideBySide(16, [&](std::size_t j) { ++inner[k * 16 + j]; }); });
  for (const std::atomic<int>& r : inner) ASSERT_EQ(r.load(), 1);

  std::vector<std::atomic<long>> sums(4);
  Beside callers;
  callers.start(unsigned(sums.size()), [&](unsigned c) {
    for (int call = 0; call < 20; ++call) sideBySide(200, [&](std::size_t k) { sums[c] += long(k); });
  });
  callers.join();
  for (const std::atomic<long>& s : sums) EXPECT_EQ(s.load(), 20L * 199 * 200 / 2);
}

// Jobs: each once, job 0 on the calling thread; the lowest job's failure once all ended.
TEST(SideBySide, JobsOnThreadsOfTheirOwn) {
  for (const unsigned n : {1u, 2u, 5u, 8u, 12u}) {
    std::vector<std::atomic<int>> runs(n);
    std::thread::id first;
    onThreads(n, [&](unsigned t) {
      ++runs[t];
      if (t == 0) first = std::this_thread::get_id();
    });
    EXPECT_EQ(first, std::this_thread::get_id()) << n;
    for (unsigned t = 0; t < n; ++t) EXPECT_EQ(runs[t], 1) << "job " << t << " of " << n;
  }
  std::atomic<int> ended{0};
  try {
    onThreads(6, [&](unsigned t) {
      ++ended;
      if (t == 4 || t == 2) throw std::runtime_error("job " + std::to_string(t));
    });
    FAIL() << "no failure thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 2");
  }
  EXPECT_EQ(ended.load(), 6);
}

// Items done in an order of their own (the last first here) while this thread takes them in
// the loop's order: then(k) on this thread for k = 0, 1, … after item k is done; every item
// once, each on a thread whose slot is its own (slot 0 this thread). A failure stops it
// where this thread comes to it: then() not called from there on, the failure thrown.
TEST(SideBySide, ItemsTakenInOrderWhileDoneInAnother) {
  constexpr std::size_t kCount = 300;
  std::vector<std::size_t> lastFirst(kCount);
  for (std::size_t k = 0; k < kCount; ++k) lastFirst[k] = kCount - 1 - k;
  const std::thread::id self = std::this_thread::get_id();
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(kCount);
    std::vector<std::thread::id> slotThread(threads);
    slotThread[0] = self;
    std::mutex m;
    bool slotsOwn = true;
    std::vector<std::size_t> taken;
    bool thenHere = true;
    sideBySideInOrder(
        kCount,
        [&](std::size_t k, unsigned slot) {
          ++runs[k];
          std::lock_guard<std::mutex> lock(m);
          if (slot >= threads) {
            slotsOwn = false;
            return;
          }
          if (slotThread[slot] == std::thread::id()) slotThread[slot] = std::this_thread::get_id();
          slotsOwn = slotsOwn && slotThread[slot] == std::this_thread::get_id();
        },
        [&](std::size_t k) {
          thenHere = thenHere && std::this_thread::get_id() == self;
          EXPECT_EQ(runs[k].load(), 1) << "item " << k << " taken before it was done";
          taken.push_back(k);
        },
        lastFirst, threads);
    EXPECT_TRUE(slotsOwn);
    EXPECT_TRUE(thenHere);
    ASSERT_EQ(taken.size(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(taken[k], k);
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);

    taken.clear();
    try {
      sideBySideInOrder(
          kCount,
          [&](std::size_t k) {
            if (k == 40 || k == 200) throw std::runtime_error("item " + std::to_string(k));
          },
          [&](std::size_t k) {
            if (k == 120) throw std::runtime_error("then " + std::to_string(k));
            taken.push_back(k);
          },
          lastFirst, threads);
      FAIL() << "no failure thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 40");  // item 200 failed first in time, not in this thread's order
    }
    EXPECT_EQ(taken.size(), 40u);
  }
}

// Threads beside the caller: each work once on a thread of its own while the caller goes on;
// join() throws the lowest work's failure, end() drops it; a thread left to itself runs.
TEST(SideBySide, ThreadsBesideAndLeftRunning) {
  Beside beside;
  EXPECT_FALSE(beside.running());
  std::atomic<int> started{0};
  std::atomic<bool> go{false};
  std::vector<std::thread::id> ids(4);
  ASSERT_EQ(beside.start(4, [&](unsigned t) {
    ids[t] = std::this_thread::get_id();
    ++started;
    while (!go) std::this_thread::yield();  // all four at once, the caller going on meanwhile
  }), 4u);
  EXPECT_TRUE(beside.running());
  while (started < 4) std::this_thread::yield();
  go = true;
  beside.join();
  EXPECT_FALSE(beside.running());
  for (const std::thread::id& id : ids) EXPECT_NE(id, std::this_thread::get_id());

  beside.start(3, [](unsigned t) {
    if (t > 0) throw std::runtime_error("work " + std::to_string(t));
  });
  try {
    beside.join();
    FAIL() << "no failure thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "work 1");
  }
  beside.start(2, [](unsigned) { throw std::runtime_error("dropped"); });
  beside.end();
  EXPECT_FALSE(beside.running());

  std::atomic<bool> ran{false};
  std::thread::id where;
  ASSERT_TRUE(leaveRunning([&] {
    where = std::this_thread::get_id();
    ran = true;
  }));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ran && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(ran);
  EXPECT_NE(where, std::this_thread::get_id());
}

}  // namespace
}  // namespace peltrix::sheet
