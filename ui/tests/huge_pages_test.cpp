// The allocator settings the programs set at their start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "ui/huge_pages.h"

extern char** environ;

namespace {

using peltrix::ui::AllocatorPlan;
using peltrix::ui::allocatorPlan;

TEST(HugePagesTest, SetsOnlyWhatTheEnvironmentLeaves) {
  struct Case {
    std::string given;
    bool hugePages, topPad, mmapThreshold, arenaMax, trimThreshold;
    int heaps;
  };
  const Case cases[] = {
      {"", true, true, true, true, true, 8},
      // The environment's own choice stands (small pages kept), the rest is the program's.
      {"glibc.malloc.hugetlb=0", false, true, true, true, true, 8},
      {"glibc.malloc.arena_max=2:glibc.cpu.hwcaps=-AVX2", true, true, true, false, true, 2},
      {"glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432:"
       "glibc.malloc.arena_max=8:glibc.malloc.trim_threshold=131072",
       false, false, false, false, false, 8},
      // A name that merely begins like one of them is another setting; a count not read is not guessed.
      {"glibc.malloc.hugetlbx=1:glibc.malloc.arena_max=many", true, true, true, false, true, 0},
  };
  for (const Case& c : cases) {
    const AllocatorPlan p = allocatorPlan(c.given);
    EXPECT_EQ(p.hugePages, c.hugePages) << c.given;
    EXPECT_EQ(p.topPad, c.topPad) << c.given;
    EXPECT_EQ(p.mmapThreshold, c.mmapThreshold) << c.given;
    EXPECT_EQ(p.arenaMax, c.arenaMax) << c.given;
    EXPECT_EQ(p.trimThreshold, c.trimThreshold) << c.given;
    EXPECT_EQ(p.heaps, c.heaps) << c.given;
  }
}

// The mapping of /proc/self/smaps that holds `p`: its name and whether it is
// advised for huge pages ("hg" among its VmFlags).
struct Mapping {
  bool found = false;
  std::string name;
  bool hugePages = false;
};

Mapping mappingOf(std::uintptr_t at) {
  std::ifstream smaps("/proc/self/smaps");
  Mapping m;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      const std::uintptr_t from = std::stoull(line.substr(0, dash), nullptr, 16);
      const std::uintptr_t to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      inside = from <= at && at < to;
      if (inside) {
        std::istringstream fields(line);
        std::string skip;
        for (int i = 0; i < 5; ++i) fields >> skip;
        fields >> m.name;
        m.found = true;
      }
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      m.hugePages = line.find(" hg") != std::string::npos;
      return m;
    }
  }
  return m;
}

// The resident bytes of the program's own heap (the mappings named "[heap]").
std::size_t heapResident() {
  std::ifstream smaps("/proc/self/smaps");
  std::size_t kb = 0;
  bool heap = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("Rss:", 0) == 0) {
      if (heap) kb += std::stoull(line.substr(4));
    } else if (line.find('-') < line.find(' ') && line.find_first_not_of("0123456789abcdef") == line.find('-')) {
      heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
    }
  }
  return kb << 10;
}

// Run in a process of its own (the settings are the whole process's, and must be
// set before its threads): what the allocator does after the program's start.
TEST(HugePagesChild, Facts) {
  if (std::getenv("PELTRIX_HUGE_PAGES_CHILD") == nullptr) GTEST_SKIP() << "run by AllocatorAsTheProgramsSetIt";
  peltrix::ui::useHugePages();
  void* const ownThread = std::malloc(std::size_t(8) << 20);
  void* const large = std::malloc(std::size_t(16) << 20);
  bool threadHuge = false;
  std::thread([&] {
    void* const p = std::malloc(std::size_t(1) << 20);
    threadHuge = mappingOf(reinterpret_cast<std::uintptr_t>(p)).hugePages;
    std::free(p);
  }).join();
  // Sixteen threads allocating at once: how many heaps serve them.
  std::vector<std::uintptr_t> seen(16);
  {
    std::mutex m;
    std::condition_variable cv;
    int ready = 0;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] {
        void* const p = std::malloc(64);
        const Mapping where = mappingOf(reinterpret_cast<std::uintptr_t>(p));
        seen[i] = where.name == "[heap]" ? 0 : reinterpret_cast<std::uintptr_t>(p) >> 26;
        std::unique_lock lock(m);
        ++ready;
        cv.notify_all();
        cv.wait(lock, [&] { return ready == int(seen.size()); });
        lock.unlock();
        std::free(p);
      });
    for (std::thread& t : threads) t.join();
  }
  // The program's start grows its own heap (the run's tables, the windows) before it asks
  // for the heap's top ahead: the growth takes the top pad along, which leaves the free top.
  std::vector<void*> started;
  for (char* const end = static_cast<char*>(sbrk(0)); sbrk(0) == end && started.size() < (std::size_t(1) << 16);)
    started.push_back(std::malloc(1024));
  // The heap's free top made resident ahead of use: 16 MB of it, no more.
  const std::size_t before = heapResident();
  peltrix::ui::detail::populateOwnHeap(std::size_t(16) << 20);
  const std::size_t prepared = (heapResident() - before) >> 20;
  // Asked again on a thread of its own, and the heap's free top given back at once: the
  // release waits for that thread, then the pages made resident ahead go back to the system.
  peltrix::ui::prepareOwnHeap(std::size_t(16) << 20);
  const std::size_t ahead = heapResident();
  peltrix::ui::releaseFreeMemory();
  const std::size_t released = (ahead - std::min(ahead, heapResident())) >> 20;
  void* const after = std::malloc(std::size_t(4) << 20);  // the heap grows again
  std::memset(after, 1, std::size_t(4) << 20);
  std::free(after);
  const Mapping main = mappingOf(reinterpret_cast<std::uintptr_t>(ownThread));
  const Mapping big = mappingOf(reinterpret_cast<std::uintptr_t>(large));
  std::cout << "FACTS main_huge=" << main.hugePages << " thread_huge=" << threadHuge
            << " large_in_heap=" << (big.name == "[heap]")
            << " prepared_mb=" << prepared << " released_mb=" << released << " heaps=" << std::set<std::uintptr_t>(seen.begin(), seen.end()).size() << " END\n";
  std::free(large);
  std::free(ownThread);
  for (void* p : started) std::free(p);
}

std::string runChild(const std::string& tunables) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("peltrix-huge-pages-" + std::to_string(::getpid()) + ".txt");
  std::vector<std::string> env = {"PELTRIX_HUGE_PAGES_CHILD=1"};
  if (!tunables.empty()) env.push_back("GLIBC_TUNABLES=" + tunables);
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string e = *v;
    if (e.rfind("GLIBC_TUNABLES=", 0) != 0 && e.rfind("GTEST_", 0) != 0) env.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=HugePagesChild.Facts";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, self.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  std::string facts;
  if (started == 0) {
    int status = 0;
    if (!peltrix::testing::waitForChild(pid, std::chrono::minutes(2), &status)) facts += " (the child did not end)";
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("FACTS ", 0) == 0) facts = line.substr(6);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) facts += " (the child failed)";
  }
  std::filesystem::remove(out);
  return facts;
}

TEST(HugePagesTest, AllocatorAsTheProgramsSetIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator: the programs leave it as it is";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "a sanitizer's allocator: the programs leave it as it is";
#endif
#endif
  // The program's own settings: the heaps advised for huge pages, requests up to
  // 32 MB from the heaps (the allocator's default maps one of 128 KB apart), at most
  // eight heaps.
  const std::string own = runChild("");
  EXPECT_NE(own.find("main_huge=1 thread_huge=1 large_in_heap=1"), std::string::npos) << own;
  // The environment's choices stand: small pages, a low threshold, two heaps, a heap
  // given back to the system above 128 KB free.
  const std::string given = runChild(
      "glibc.malloc.hugetlb=0:glibc.malloc.mmap_threshold=131072:glibc.malloc.arena_max=2:"
      "glibc.malloc.trim_threshold=131072");
  EXPECT_NE(given.find("main_huge=0 thread_huge=0 large_in_heap=0"), std::string::npos) << given;
  auto number = [](const std::string& facts, const std::string& name) {
    const std::size_t at = facts.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atoi(facts.c_str() + at + name.size() + 2);
  };
  auto heaps = [&](const std::string& facts) { return number(facts, "heaps"); };
  // The heap's free top made resident on request: the 16 MB asked (a huge page more
  // or less at its ends), with small pages as with huge ones, its pages written where
  // the heap is never trimmed (the program's settings) and asked of the system where it
  // may be (the environment's threshold).
  for (const std::string& facts : {own, given}) {
    EXPECT_GE(number(facts, "prepared_mb"), 14) << facts;
    EXPECT_LE(number(facts, "prepared_mb"), 18) << facts;
  }
  // Given back at the end of a session under the program's settings: what was made
  // resident ahead, and unused; under the environment's threshold the allocator gives
  // the heap's top back itself, and the release leaves it be.
  EXPECT_GE(number(own, "released_mb"), 14) << own;
  EXPECT_EQ(number(given, "released_mb"), 0) << given;
  EXPECT_GE(heaps(own), 1);
  EXPECT_LE(heaps(own), 8) << own;
  EXPECT_GE(heaps(given), 1);
  EXPECT_LE(heaps(given), 2) << given;
}

}  // namespace
