// The one window of its kind that a part of the program keeps: made anew by
// install (the former one goes), found by get (installed first where there is
// none), and gone again when the program's start state is put back
// (restoreStartState, after every test). A part keeps its slot at namespace
// scope:
//
//   ui::WindowSlot signalWindow;
//   Window& ChooseIntegral() { return signalWindow.get(InstallSignalSelectionWindow); }
//
// The application is constructed before the slot and outlives it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::ui {

class WindowSlot {
 public:
  // `alsoAtStart`: more of the part's state, put back with the window.
  explicit WindowSlot(std::function<void()> alsoAtStart = {})
      : atStart_(Layer::Windows, [this, also = std::move(alsoAtStart)] {
          window_.reset();
          if (also) also();
        }) {
    app();
  }
  WindowSlot(const WindowSlot&) = delete;
  WindowSlot& operator=(const WindowSlot&) = delete;

  // A new window of that name in place of the one there was.
  Window& install(std::string name) {
    window_.reset();
    window_ = std::make_unique<Window>(std::move(name));
    return *window_;
  }
  // The window; `installer` runs first where none is installed.
  Window& get(const std::function<void()>& installer) {
    if (!window_) installer();
    return *window_;
  }
  explicit operator bool() const { return window_ != nullptr; }

 private:
  std::unique_ptr<Window> window_;
  StartState atStart_;
};

}  // namespace peltrix::ui
