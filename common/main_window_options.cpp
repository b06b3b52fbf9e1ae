#include "common/main_window_options.h"
#include "ui/start_state.h"

namespace peltrix {

MainWindowOptions& mainWindowOptions() {
  static MainWindowOptions options;
  return options;
}

namespace {
const ui::StartState mainWindowOptionsAtStart(ui::Layer::Frame, [] { mainWindowOptions() = MainWindowOptions{}; });
}  // namespace

}  // namespace peltrix
