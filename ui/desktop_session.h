// The desktop, loaded only when the program shows windows. The Qt front end is
// a module beside the programs (libpeltrix_desktop.so), so that a run without
// windows (a script, a batch, a test, a companion started by one) never loads
// Qt's libraries: every such start is that much shorter.
#pragma once

#include <memory>
#include <string>

namespace peltrix::ui {

// A desktop session the module started: the windows on the screen.
class DesktopSession {
 public:
  virtual ~DesktopSession() = default;
  // The event loop, until the last window is hidden or the program ends.
  virtual void exec() = 0;
};

// Whether the program shows windows: not with --headless or --script, not
// when PELTRIX_HEADLESS is set (a headless run hands it to the companion
// programs it starts), not without a display (neither DISPLAY nor
// WAYLAND_DISPLAY, and no QT_QPA_PLATFORM).
bool desktopWanted(int argc, char** argv);

// The module's file name (in the program folder) and its one entry point:
// extern "C" DesktopSession* peltrix_desktop_start(int* argc, char** argv).
inline constexpr const char* kDesktopModule = "libpeltrix_desktop.so";
inline constexpr const char* kDesktopEntry = "peltrix_desktop_start";
using DesktopEntry = DesktopSession* (*)(int* argc, char** argv);

struct DesktopStart {
  std::unique_ptr<DesktopSession> session;  // none: the run is headless
  std::string error;                        // why the windows cannot be shown (the module missing or broken)
};

// No session when no windows are wanted (PELTRIX_HEADLESS is then set for the
// companion programs); else the module of the program folder loaded and
// started. The module stays loaded until the program ends.
DesktopStart startDesktop(int& argc, char** argv);

}  // namespace peltrix::ui
