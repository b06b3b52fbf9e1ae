// The common main of the three programs: the arguments (--headless,
// --script FILE, --help), the allocator's huge pages, windows on a desktop (Qt,
// where the program is built with it and a display is present: the desktop
// module is loaded then, and only then) or headless, and the one place where
// the program ends (runProgram).
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "ui/frontend.h"
#include "ui/huge_pages.h"
#include "ui/process.h"
#include "ui/program.h"
#include "ui/script.h"
#ifdef PELTRIX_DESKTOP_MODULE
#include "ui/desktop_session.h"
#endif

namespace peltrix::ui {

// What --help prints for every program: the options and the environment the
// three programs share, after the program's own `about` (what it is for) and
// before its `more` (its files, where to read on).
inline std::string programHelp(const std::string& name, const std::string& about, const std::string& more) {
  return "usage: " + name + " [--headless] [--script FILE] [--help]\n\n" + about +
         "\n\n"
         "options:\n"
         "  --headless       no windows (as where no display is): the first window opens and the program ends\n"
         "  --script FILE    runs the UI script FILE against the program's windows, headless\n"
         "                   (the language: docs/ui-scripts.md)\n"
         "  -h, --help       this text\n\n"
         "environment:\n"
         "  PELTRIX_CONFIG_DIR  the settings folder (the interface language, the windows' last choices);\n"
         "                      default $XDG_CONFIG_HOME/VetraApp, else ~/.config/VetraApp\n"
         "  PELTRIX_HEADLESS=1  no windows, also for the programs this one starts\n"
         "  DISPLAY, WAYLAND_DISPLAY\n"
         "                      the desktop the windows open on (Qt 6); without either the program runs headless\n"
         "  PELTRIX_FAILURE_LOG=FILE\n"
         "                      appends every failure the program meets to FILE (for a report of a fault)\n" +
         (more.empty() ? std::string() : "\n" + more + "\n");
}

// `start` installs the program's windows and shows the first one; it returns
// false when the program has nothing more to do (the UI script and the
// desktop's event loop are then skipped). A script is read whole before the
// program starts, so a malformed line is reported before anything happens.
// `help` is what --help prints (programHelp); without it, the usage line.
inline int programMain(int argc, char** argv, const std::string& name, const std::function<bool()>& start,
                       const std::string& help = {}) {
  useHugePages();
  const std::string usage = "usage: " + name + " [--headless] [--script FILE] [--help]";
  std::optional<std::filesystem::path> script;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--script" && i + 1 < argc) {
      script = argv[++i];
    } else if (a == "--headless") {
      // no windows, as where no display is
    } else if (a == "--help" || a == "-h") {
      std::cout << (help.empty() ? usage + "\n" : help);
      return 0;
    } else {
      std::cerr << name << ": unknown argument '" << a << "' (" << usage << ")\n";
      return 2;
    }
  }
#ifdef PELTRIX_DESKTOP_MODULE
  // Windows on a desktop; headless with --headless, --script or no display.
  DesktopStart started = startDesktop(argc, argv);
  if (!started.error.empty()) {
    std::cerr << name << ": the windows cannot be shown: " << started.error
              << " (--headless or --script runs without them)\n";
    return 2;
  }
  std::unique_ptr<DesktopSession> desktop = std::move(started.session);
#endif
  const int code = runProgram([&] {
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
#ifdef PELTRIX_DESKTOP_MODULE
    onDesktop = desktop != nullptr;
    if (desktop) desktop->exec();
#endif
    // A script that ends with a run given up over its input: without a desktop
    // nobody corrects it in the window that came back.
    if (parsed && !parsed->steps.empty() && !onDesktop && app().takeRunWithdrawn())
      endWithdrawnRun(app(), parsed->source + ":" + std::to_string(parsed->steps.back().line) + ": " +
                                 parsed->steps.back().text);
  });
  // Without a desktop the program's run is over when it ends: the companions it
  // started (Ostrelle at every start, Brevilo from a menu), which headless end
  // at once, have ended too, so that none still writes into the program's or
  // the settings folder once its caller (a script, a batch, a test) goes on.
  // On a desktop they are windows of their own and stay open.
#ifdef PELTRIX_DESKTOP_MODULE
  if (desktop) return code;
#endif
  waitForCompanions();
  return code;
}

}  // namespace peltrix::ui
