// The .xls reader: any bytes as an analysis-list workbook. A refusal is a
// FileError naming the file; anything else (a crash, a sanitizer report, an
// exception of another type) is a finding.
//
// FreeXL reads in a child process of the reader, and its faults there are
// contained by design (the parent refuses the file). The child's inherited
// copy of libFuzzer must not report them as findings of this target, so the
// child leaves crashes to the default action; the count of inputs FreeXL
// stopped on is printed at the end.
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace {

std::atomic<unsigned long> stoppedInChild{0};

void quietChild() {
  __sanitizer_set_death_callback(nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) ::signal(sig, SIG_DFL);
}

const bool initialised = [] {
  ::pthread_atfork(nullptr, nullptr, quietChild);
  std::atexit([] {
    std::fprintf(stderr, "fuzz_xls: FreeXL stopped in the child process (contained) in %lu executions\n",
                 stoppedInChild.load());
  });
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  (void)initialised;
  const std::string path =
      fuzz::writeInput("list.xls", {reinterpret_cast<const char*>(data), size}).string();
  sheet::Application app;
  try {
    sheet::Workbook& wb = sheet::openWorkbook(app, path);
    for (int i = 0; i < wb.sheetCount(); ++i) (void)wb.sheetAt(i).usedRange();
  } catch (const sheet::FileError& e) {
    fuzz::noteRefusal(e);
    if (e.path() != path) __builtin_trap();  // a refusal names the file
    if (e.reason().find("the .xls reader stopped on it") != std::string::npos) ++stoppedInChild;
  }
  return 0;
}
