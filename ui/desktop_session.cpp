#include "ui/desktop_session.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

#include "ui/process.h"

namespace peltrix::ui {

namespace {
bool hasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

bool desktopWanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--headless" || a == "--script") return false;
  }
  if (hasEnv("PELTRIX_HEADLESS")) return false;
  return hasEnv("DISPLAY") || hasEnv("WAYLAND_DISPLAY") || hasEnv("QT_QPA_PLATFORM");
}

DesktopStart startDesktop(int& argc, char** argv) {
  DesktopStart out;
  if (!desktopWanted(argc, argv)) {
    // Companion programs started from here run headless too.
    ::setenv("PELTRIX_HEADLESS", "1", 1);
    return out;
  }
  const std::string path = (appFolder() / kDesktopModule).string();
  // Every symbol at once: a module that does not fit the program is reported
  // here, not at the first window that needs the missing piece.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    out.error = why ? why : path + " cannot be loaded";
    return out;
  }
  auto entry = reinterpret_cast<DesktopEntry>(::dlsym(module, kDesktopEntry));
  if (entry == nullptr) {
    out.error = path + " has no entry " + kDesktopEntry;
    return out;
  }
  out.session.reset(entry(&argc, argv));
  if (!out.session) out.error = path + " did not start the desktop";
  return out;
}

}  // namespace peltrix::ui
