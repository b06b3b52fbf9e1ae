// The engine when the memory runs out: a function that cannot build its array
// fails the calculation with std::bad_alloc, never an error value that would
// read as the formula's result, also where the formula is calculated on
// another thread (the failure reaches the caller; the program does not end).
// The memory runs out on demand: this test program's operator new refuses
// every allocation of at least `refuseFrom` bytes while that is set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "sheet/workbook.h"

namespace {
std::atomic<std::size_t> refuseFrom{0};  // 0: every allocation is served
}  // namespace

// The pointers come from malloc in the operator new below; GCC takes free()
// after an inlined operator new for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  const std::size_t limit = refuseFrom.load(std::memory_order_relaxed);
  if (limit != 0 && n >= limit) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace peltrix::sheet {
namespace {

constexpr int kRows = 50000;
// ROW over kRows rows builds an array of kRows values: the allocation refused.
const std::string kFormula = "=SUM(ROW(R1C1:R" + std::to_string(kRows) + "C1))";
const double kSum = double(kRows) * (kRows + 1) / 2;

// Refuses the array's allocation while it lives.
struct MemoryRunsOut {
  MemoryRunsOut() { refuseFrom = kRows * sizeof(Value); }
  ~MemoryRunsOut() { refuseFrom = 0; }
  MemoryRunsOut(const MemoryRunsOut&) = delete;
  MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;
};

TEST(OutOfMemory, AFormulaWhoseArrayCannotBeBuiltFailsTheCalculation) {
  Application app;
  app.setCalculation(CalcMode::Manual);
  Sheet& s = app.addWorkbook().addSheet("S");
  s.setFormula(1, 2, kFormula);
  app.calculate();
  EXPECT_EQ(s.value(1, 2), Value(kSum));  // the array itself is allowed

  s.setFormula(2, 2, kFormula + "+1");
  {
    MemoryRunsOut out;
    EXPECT_THROW(app.calculate(), std::bad_alloc);
  }
  // With the memory back the same calculation gives the formula's value.
  app.calculateFull();
  EXPECT_EQ(s.value(2, 2), Value(kSum + 1));
}

// Many formulas: in rounds shared by threads (one sheet), and sheets side by side.
TEST(OutOfMemory, AFailureOnACalculationThreadReachesTheCaller) {
  for (const int sheets : {1, 4}) {
    SCOPED_TRACE(std::to_string(sheets) + " sheet(s)");
    Application app;
    app.setCalculation(CalcMode::Manual);
    app.setCalculationThreads(4);
    Workbook& wb = app.addWorkbook();
    for (int k = 1; k <= sheets; ++k) {
      Sheet& s = wb.addSheet("S" + std::to_string(k));
      s.range("R1C2:R6000C2").setFormula(kFormula + "+RC1");
    }
    {
      MemoryRunsOut out;
      EXPECT_THROW(app.calculate(), std::bad_alloc);
    }
  }
}

}  // namespace
}  // namespace peltrix::sheet
