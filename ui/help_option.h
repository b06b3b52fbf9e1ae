// --help (or -h) among a tool's arguments: its usage on standard output, exit
// code 0, nothing else done, wherever the option stands. The programs read it
// among their other options (program_main.h); the tools, the report template
// writer, the administrator code and the benchmarks take it here before they
// read any other argument.
#pragma once

#include <cstdio>
#include <string_view>

namespace peltrix::ui {

// Whether an argument is "--help" or "-h".
inline bool asksForHelp(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Prints `usage` on standard output where an argument asks for it; the tool
// then returns 0 (true).
inline bool printedHelp(int argc, char** argv, std::string_view usage) {
  if (!asksForHelp(argc, argv)) return false;
  std::fwrite(usage.data(), 1, usage.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace peltrix::ui
