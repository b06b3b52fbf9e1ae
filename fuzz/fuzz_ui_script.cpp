// The UI-script parser: any text as a script. A malformed line is a
// ScriptSyntaxError naming the line; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "ui/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix::ui;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const Script s = parseScript(in, "fuzz.ui");
    for (const ScriptStep& step : s.steps)
      if (step.line <= 0) __builtin_trap();
  } catch (const ScriptSyntaxError& e) {
    if (std::string_view(e.what()).rfind("fuzz.ui:", 0) != 0) __builtin_trap();  // names the line
  }
  return 0;
}
