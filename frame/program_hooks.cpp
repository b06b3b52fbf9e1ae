#include "frame/program_hooks.h"

#include "ui/start_state.h"

namespace peltrix::frame {

ProgramHooks& programHooks() {
  static ProgramHooks hooks;
  return hooks;
}

namespace {
// No hook set: the programs set theirs when they install their run services.
const ui::StartState programHooksAtStart(ui::Layer::Frame, [] { programHooks() = ProgramHooks{}; });
}  // namespace

}  // namespace peltrix::frame
