// The C library allocator's huge pages for a whole process, which the programs (and the
// benchmarks that time the engine as the programs run it) turn on at their start.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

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
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
  const std::string with = tunables.empty() ? "glibc.malloc.hugetlb=1" : tunables + ":glibc.malloc.hugetlb=1";
  if (setenv("GLIBC_TUNABLES", with.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: on with the small pages, the environment as it was.
  if (old) setenv("GLIBC_TUNABLES", old, 1);
  else unsetenv("GLIBC_TUNABLES");
}

}  // namespace peltrix::ui
