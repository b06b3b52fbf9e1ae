// The C library allocator's huge pages and thresholds for a whole process, which the
// programs (and the benchmarks that time the engine as the programs run it) set at
// their start.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>

#include <condition_variable>
#include <mutex>
#endif

#include "sheet/side_by_side.h"

namespace peltrix::ui {

// A run fills hundreds of megabytes of cells, formulas and file text, which the
// C library's allocator takes from the system a 4 KB page at a time: a page fault
// each. With huge pages (transparent huge pages of 2 MB, where the system gives
// them on request) the run of 500 analyses took a fifth less time and a tenth less
// processor time (bench/README.md).
//
// The threads' own heaps (the allocator's arenas, where the raw files are read
// into columns and the analysis sheets are written side by side) take huge pages
// only where a heap is mapped whole at its start: grown a few pages at a time,
// each growth is mapped anew in small pages (a page fault per 4 KB, about a third
// of the import's processor time). So a thread's heap is mapped at its full 64 MB
// at once (`top_pad`; only the pages touched are resident), requests up to 32 MB
// come from the heaps (`mmap_threshold`, the most the allocator would itself raise
// it to), and at most eight heaps are shared by the threads (`arena_max`, as many
// as the engine's threads: with four, the threads waited for each other's heaps,
// the 500-analysis run a tenth longer; with more, each keeps its partly used huge
// pages and the peak grows).
//
// All of it is set from within the process (`mallopt` and the heaps advised for
// huge pages as they are made), not by starting the program again with the
// allocator's settings in its environment (GLIBC_TUNABLES): a start loads some
// fifty libraries (Qt's among them), about 45 ms that the second start paid again. A
// setting the environment's GLIBC_TUNABLES names stands as given
// (GLIBC_TUNABLES=glibc.malloc.hugetlb=0 keeps the small pages). Nothing changes
// under a sanitizer's allocator.
inline constexpr std::size_t kTopPad = std::size_t(64) << 20;
inline constexpr std::size_t kMmapThreshold = std::size_t(32) << 20;
inline constexpr int kArenaMax = 8;
// The main heap (the program's own thread) grows in one piece of address space that
// is advised for huge pages once: a growth beyond it would be mapped anew in small
// pages. Only the pages touched are resident; a 500-analysis run uses about 85 MB.
inline constexpr std::size_t kMainHeapReserve = std::size_t(1) << 30;
// A thread's heap: 64 MB, aligned to its size (the C library's heaps for threads
// on 64-bit systems).
inline constexpr std::size_t kThreadHeapSize = std::size_t(64) << 20;

// Whether a sanitizer's allocator serves the process: the programs leave it as it is.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitizerAllocator = true;
#else
inline constexpr bool kSanitizerAllocator = false;
#endif
#else
inline constexpr bool kSanitizerAllocator = false;
#endif

// What the program sets itself, given the environment's GLIBC_TUNABLES: each
// setting the environment names is left as the environment gives it.
struct AllocatorPlan {
  bool hugePages = true;      // advise the heaps for huge pages (glibc.malloc.hugetlb not named)
  bool topPad = true;         // glibc.malloc.top_pad
  bool mmapThreshold = true;  // glibc.malloc.mmap_threshold
  bool arenaMax = true;       // glibc.malloc.arena_max
  bool trimThreshold = true;  // glibc.malloc.trim_threshold
  int heaps = kArenaMax;      // the heaps in all (the main heap one of them); 0 where unknown
};

inline AllocatorPlan allocatorPlan(std::string_view tunables) {
  AllocatorPlan plan;
  auto named = [&](std::string_view name, std::string_view* value = nullptr) {
    std::size_t from = 0;
    while (from <= tunables.size()) {
      std::size_t to = tunables.find(':', from);
      if (to == std::string_view::npos) to = tunables.size();
      const std::string_view item = tunables.substr(from, to - from);
      if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=') {
        if (value) *value = item.substr(name.size() + 1);
        return true;
      }
      from = to + 1;
    }
    return false;
  };
  plan.hugePages = !named("glibc.malloc.hugetlb");
  plan.topPad = !named("glibc.malloc.top_pad");
  plan.mmapThreshold = !named("glibc.malloc.mmap_threshold");
  plan.trimThreshold = !named("glibc.malloc.trim_threshold");
  std::string_view arenas;
  plan.arenaMax = !named("glibc.malloc.arena_max", &arenas);
  if (!plan.arenaMax) {
    int n = 0;
    for (const char c : arenas) {
      if (c < '0' || c > '9' || n > 1000) {
        n = 0;
        break;
      }
      n = n * 10 + (c - '0');
    }
    plan.heaps = n;  // 0: the allocator's own count, not known here
  }
  return plan;
}

#if defined(__GLIBC__) && defined(__linux__)
namespace detail {

// The main heap grown at once by kMainHeapReserve of address space, which is
// advised for huge pages; then never trimmed, so that the heap keeps that one
// piece (memory it frees stays the program's, taken again without a fresh page).
inline void reserveMainHeap() {
  if (mallopt(M_TOP_PAD, static_cast<int>(kMainHeapReserve)) == 0) return;
  // More than the heap's free top: the heap grows, by the request and the pad.
  const std::size_t request = mallinfo2().keepcost + 4096;
  if (request < kMmapThreshold) {
    char* const before = static_cast<char*>(sbrk(0));
    void* const probe = std::malloc(request);
    char* const after = static_cast<char*>(sbrk(0));
    if (probe != nullptr && before != reinterpret_cast<char*>(-1) && after > before) {
      // From the heap's free top on (the probe was taken from it), the part before the growth included.
      const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
      const auto top = std::min(reinterpret_cast<std::uintptr_t>(probe), reinterpret_cast<std::uintptr_t>(before));
      const std::uintptr_t from = top & ~(page - 1);
      const auto to = reinterpret_cast<std::uintptr_t>(after);
      if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(probe);
  }
  mallopt(M_TOP_PAD, static_cast<int>(kTopPad));
}

// The heap of a thread's allocation `p` advised for huge pages: a chunk of a
// thread's heap is marked so in its size word (the allocator's NON_MAIN_ARENA bit,
// not IS_MMAPPED), and the heap is aligned to its size.
inline void adviseHeapOf(std::uintptr_t p) {
  if (p == 0) return;
  const std::size_t sizeWord = *reinterpret_cast<const volatile std::size_t*>(p - sizeof(std::size_t));
  if ((sizeWord & 0x4) == 0 || (sizeWord & 0x2) != 0) return;  // the main heap, or a mapping of its own
  const std::uintptr_t heap = p & ~(std::uintptr_t(kThreadHeapSize) - 1);
  // The heap's first 2 MB, touched as the heap was made, stay in small pages (making
  // them one huge page at once, MADV_COLLAPSE, took 80-100 ms at the start).
  madvise(reinterpret_cast<void*>(heap), kThreadHeapSize, MADV_HUGEPAGE);
}

// The threads' heaps made now, each by a thread of its own (the threads alive
// together, so that each gets a heap of its own), and advised for huge pages; the
// threads the program starts later take these heaps (the allocator hands a heap
// whose thread has ended to the next thread first).
inline void adviseThreadHeaps(int count) {
  if (count <= 0) return;
  std::mutex m;
  std::condition_variable cv;
  int ready = 0, alive = count;  // alive: the threads started (fewer where the system gives no more)
  sheet::Beside threads;
  const unsigned started = threads.start(unsigned(count), [&](unsigned) {
    void* const p = std::malloc(64);  // the thread's first allocation: a heap of its own
    adviseHeapOf(reinterpret_cast<std::uintptr_t>(p));
    {
      std::unique_lock lock(m);
      ++ready;
      cv.notify_all();
      cv.wait(lock, [&] { return ready >= alive; });
    }
    std::free(p);
  });
  if (started < unsigned(count)) {
    // No further thread to be had: the heaps made so far are advised, the rest are not.
    std::lock_guard lock(m);
    alive = int(started);
    cv.notify_all();
  }
  threads.end();
}

}  // namespace detail
#endif

namespace detail {

// Set once the allocator never gives the main heap's top back to the system (its trim
// threshold set by useHugePages): a page of the heap's free top stays mapped (releaseFreeMemory,
// at the end of a session, has it given back only once no page of it is being made resident).
inline std::atomic<bool> mainHeapKept{false};

// Set once the main heap keeps the top pad the program sets (kTopPad, not the environment's).
inline std::atomic<bool> ownTopPad{false};

// The threads making the program's heap resident (prepareOwnHeap) that have not finished.
inline std::atomic<int> populating{0};

// The next `bytes` of the program's own heap's free top made resident (see
// prepareOwnHeap), on the calling thread.
inline void populateOwnHeap([[maybe_unused]] std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (bytes == 0) return;
  const std::size_t freeTop = mallinfo2().keepcost;
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (end == std::uintptr_t(-1) || freeTop == 0 || freeTop >= end) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (end - freeTop + page - 1) & ~(page - 1);
  const std::uintptr_t to = std::min<std::uintptr_t>(end, from + bytes) & ~(page - 1);
  if (to <= from) return;
#if defined(__x86_64__)
  // Each page written once with a locked "or" of nothing: the byte stays as it is, and the
  // write is one with the program's own (the top may be handed out meanwhile). A page
  // fault holds no lock of the whole address space (where the system locks one mapping at
  // a time); asking the system for the pages (MADV_POPULATE_WRITE) held that lock for
  // each 2 MB made resident, and every thread that mapped, unmapped or protected memory
  // meanwhile waited: after another program's exit, when the host had taken the memory
  // back, the run was 50-110 ms longer. Only while the heap is never trimmed: a page
  // given back to the system meanwhile would not be there to write.
  if (mainHeapKept.load(std::memory_order_acquire)) {
    for (std::uintptr_t at = from; at < to; at += page)
      asm volatile("lock orb $0, %0" : "+m"(*reinterpret_cast<char*>(at)) : : "memory");
    return;
  }
#endif
  // Otherwise asked of the system, a huge page at a time: it holds the process's map of
  // its memory for the whole of one call, and every other thread that maps, unmaps or
  // protects memory meanwhile (a thread's heap growing, a thread starting) waits for it.
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPiece = std::uintptr_t(2) << 20;
  for (std::uintptr_t at = from; at < to; at += kPiece)
    madvise(reinterpret_cast<void*>(at), std::min(kPiece, to - at), kPopulateWrite);
#endif
}

}  // namespace detail

// The program's own heap (where its own thread allocates) made resident for the
// next `bytes` of its free top on a thread of its own, while the program's thread
// goes on: a page touched for the first time costs (on a virtual machine whose host
// took the memory back, several times more), and the steps that write the summary
// sheets on the program's thread would otherwise pay for each of their fresh pages
// themselves, with the other cores idle. Only the heap's free top is touched, and
// no more of it than asked; nothing where the heap is not the allocator's main heap
// (nor, where the pages are asked of the system, where it cannot: MADV_POPULATE_WRITE,
// Linux 5.14). A request is an estimate from the run's size: at most kMostPrepared is
// made resident ahead, so that a batch whose estimate overshoots holds no more than
// that unused.
inline constexpr std::size_t kMostPrepared = std::size_t(256) << 20;
inline void prepareOwnHeap(std::size_t bytes) {
  bytes = std::min(bytes, kMostPrepared);
  if (bytes == 0) return;
  detail::populating.fetch_add(1);
  const auto finished = [] {
    detail::populating.fetch_sub(1);
    detail::populating.notify_all();
  };
  // No thread to be had: the program's thread takes its pages as it goes.
  if (!sheet::leaveRunning([bytes, finished] {
        detail::populateOwnHeap(bytes);
        finished();
      }))
    finished();
}

// The program's own heap's free top given back to the system, at the end of a session
// (before its last save): pages made resident ahead (prepareOwnHeap) and the memory of the
// windows' and checks' last steps stay resident there unused, while the save writes its
// pieces on the threads' heaps (into what they freed, which stays as it is). The run's
// peak resident memory is then that of the run before the save, or the save's own (the
// realistic 500-analysis run's peak about 4 MiB lower; bench/README.md). The allocator
// trims its heap's top itself, under its own lock, when a block of 64 KB or more is freed
// with the top above its trim threshold, keeping its top pad: both are 0 for one such
// free, then the program's again; the heap grows in small pages after it. Only under the
// program's own settings (an environment's threshold or pad leaves the heap to the
// allocator). Waits for the heap's pages being made resident, which write into its free
// top; called on the program's thread, which alone asks for them. Nothing under a
// sanitizer's allocator.
inline void releaseFreeMemory() {
  if constexpr (kSanitizerAllocator) return;
#if defined(__GLIBC__) && defined(__linux__)
  if (!detail::mainHeapKept.load(std::memory_order_acquire) || !detail::ownTopPad.load(std::memory_order_acquire))
    return;
  for (int n = detail::populating.load(); n != 0; n = detail::populating.load()) detail::populating.wait(n);
  constexpr std::size_t kTrimmingFree = std::size_t(256) << 10;
  mallopt(M_TOP_PAD, 0);
  mallopt(M_TRIM_THRESHOLD, 0);
  void* volatile block = std::malloc(kTrimmingFree);
  std::free(block);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_TOP_PAD, static_cast<int>(kTopPad));
#endif
}

// The allocator's settings for the whole process, called first thing in main.
inline void useHugePages() {
  if constexpr (kSanitizerAllocator) return;
#if defined(__GLIBC__) && defined(__linux__)
  const char* const given = std::getenv("GLIBC_TUNABLES");
  const AllocatorPlan plan = allocatorPlan(given ? given : "");
  if (plan.mmapThreshold) mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
  if (plan.arenaMax) mallopt(M_ARENA_MAX, kArenaMax);
  if (plan.trimThreshold && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1)
    detail::mainHeapKept.store(true, std::memory_order_release);
  if (plan.hugePages && plan.topPad) detail::reserveMainHeap();
  if (plan.topPad && mallopt(M_TOP_PAD, static_cast<int>(kTopPad)) == 1)
    detail::ownTopPad.store(true, std::memory_order_release);
  if (plan.hugePages) detail::adviseThreadHeaps(plan.heaps - 1);
#endif
}

}  // namespace peltrix::ui
