// The common main of the three programs: the arguments (--headless,
// --script FILE, --help), the allocator's huge pages, windows on a desktop (Qt,
// where the program is built with it and a display is present) or headless, and
// the one place where the program ends (runProgram).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "ui/frontend.h"
#include "ui/program.h"
#include "ui/script.h"
#ifdef PELTRIX_HAVE_QT
#include "ui/qt/desktop.h"
#endif

namespace peltrix::ui {

// A run fills hundreds of megabytes of cells, formulas and file text, which the
// C library's allocator takes from the system a 4 KB page at a time: a page fault
// each. With its huge pages (transparent huge pages of 2 MB, where the system
// gives them on request) a whole run takes about a fifth less processor time. The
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

// `start` installs the program's windows and shows the first one; it returns
// false when the program has nothing more to do (the UI script and the
// desktop's event loop are then skipped). A script is read whole before the
// program starts, so a malformed line is reported before anything happens.
inline int programMain(int argc, char** argv, const std::string& name, const std::function<bool()>& start) {
  useHugePages(argv);
  const std::string usage = "usage: " + name + " [--headless] [--script FILE]";
  std::optional<std::filesystem::path> script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--headless") {
      // no windows, as where no display is
    } else if (a == "--help" || a == "-h") {
      std::cout << usage << "\n";
      return 0;
    } else {
      std::cerr << name << ": unknown argument '" << a << "' (" << usage << ")\n";
      return 2;
    }
  }
#ifdef PELTRIX_HAVE_QT
  // Windows on a desktop; headless with --headless, --script or no display.
  auto desktop = qt::Desktop::start(argc, argv);
#endif
  return runProgram([&] {
    app().setTitle(name);
    std::optional<Script> parsed;
    if (script) parsed = parseScriptFile(*script);
    if (!start()) {
      // A script is never left unrun: a program with nothing to do fails it.
      if (parsed && !parsed->steps.empty())
        throw ScriptFailure(parsed->source + ":" + std::to_string(parsed->steps.front().line) + ": " +
                            parsed->steps.front().text + ": the program ended at its start (" + name +
                            " had nothing to show), so this line and the rest were not run");
      return;
    }
    if (parsed) runScript(app(), *parsed);
    bool onDesktop = false;
#ifdef PELTRIX_HAVE_QT
    onDesktop = desktop != nullptr;
    if (desktop) desktop->exec();
#endif
    // A script that ends with a run given up over its input: without a desktop
    // nobody corrects it in the window that came back.
    if (parsed && !parsed->steps.empty() && !onDesktop && app().takeRunWithdrawn())
      endWithdrawnRun(app(), parsed->source + ":" + std::to_string(parsed->steps.back().line) + ": " +
                                 parsed->steps.back().text);
  });
}

}  // namespace peltrix::ui
