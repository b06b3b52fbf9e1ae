// The allocator settings the programs start themselves again with.
#include <gtest/gtest.h>

#include "ui/huge_pages.h"

using peltrix::ui::withAllocatorTunables;

TEST(HugePagesTest, AddsOnlyTheSettingsTheEnvironmentLacks) {
  const std::string all =
      "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432:"
      "glibc.malloc.arena_max=8";
  struct Case {
    std::string given, expected;
  };
  const Case cases[] = {
      {"", all},
      // The environment's own choice stands (small pages kept), the rest is added after it.
      {"glibc.malloc.hugetlb=0",
       "glibc.malloc.hugetlb=0:glibc.malloc.top_pad=67108864:glibc.malloc.mmap_threshold=33554432:"
       "glibc.malloc.arena_max=8"},
      {"glibc.malloc.arena_max=2:glibc.cpu.hwcaps=-AVX2",
       "glibc.malloc.arena_max=2:glibc.cpu.hwcaps=-AVX2:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:"
       "glibc.malloc.mmap_threshold=33554432"},
      // Everything there already: nothing to start again for (no endless restarts).
      {all, ""},
      {"glibc.malloc.top_pad=0:glibc.malloc.mmap_threshold=1:glibc.malloc.arena_max=8:glibc.malloc.hugetlb=0", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withAllocatorTunables(c.given), c.expected) << c.given;
}
