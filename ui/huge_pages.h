// The C library allocator's huge pages for a whole process, which the programs (and the
// benchmarks that time the engine as the programs run it) turn on at their start.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace peltrix::ui {

// A run fills hundreds of megabytes of cells, formulas and file text, which the
// C library's allocator takes from the system a 4 KB page at a time: a page fault
// each. With its huge pages (transparent huge pages of 2 MB, where the system
// gives them on request) the run of 500 analyses took a fifth less time and a
// tenth less processor time (bench/README.md). The
// allocator reads that setting from the environment only, as the program starts:
// the program starts itself once more with it, unless the environment already
// says (GLIBC_TUNABLES=glibc.malloc.hugetlb=0 keeps the small pages). Nothing
// changes where the start fails, nor under a sanitizer's allocator.
//
// The threads' own heaps (the allocator's arenas, where the raw files are read
// into columns and the analysis sheets are written side by side) take huge pages
// only where a heap is mapped whole at its start: grown a few pages at a time,
// each growth is mapped anew in small pages (a page fault per 4 KB, about a third
// of the import's processor time). So a thread's heap is mapped at its full 64 MB
// at once (`top_pad`; only the pages touched are resident), which fixes the
// allocator's thresholds: requests up to 32 MB come from the heaps (`mmap_threshold`,
// the most the allocator would itself raise it to), and at most eight heaps are
// shared by the threads (`arena_max`, as many as the engine's threads: with four,
// the threads waited for each other's heaps, the 500-analysis run a tenth longer;
// with more, each keeps its partly used huge pages and the peak grows). Each of
// these the environment may set otherwise.
inline constexpr const char* kAllocatorTunables[] = {
    "glibc.malloc.hugetlb=1", "glibc.malloc.top_pad=67108864", "glibc.malloc.mmap_threshold=33554432",
    "glibc.malloc.arena_max=8"};

// The tunables the environment's GLIBC_TUNABLES (`given`) lacks added to it:
// "" when it holds every one already (nothing to start again for).
inline std::string withAllocatorTunables(const std::string& given) {
  std::string with = given;
  bool added = false;
  for (const std::string_view t : kAllocatorTunables) {
    const std::string_view name = t.substr(0, t.find('=') + 1);  // "glibc.malloc.hugetlb="
    if (given.find(name) != std::string::npos) continue;
    with += (with.empty() ? "" : ":") + std::string(t);
    added = true;
  }
  return added ? with : std::string();
}

inline void useHugePages(char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return;
#endif
#endif
  const char* old = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = old ? old : "";
  const std::string with = withAllocatorTunables(tunables);
  if (with.empty()) return;
  if (setenv("GLIBC_TUNABLES", with.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: on with the small pages, the environment as it was.
  if (old) setenv("GLIBC_TUNABLES", old, 1);
  else unsetenv("GLIBC_TUNABLES");
}

}  // namespace peltrix::ui
