#include "ui/start_state.h"

#include <utility>
#include <vector>

#include "ui/frontend.h"
#include "ui/notice.h"
#include "ui/workbook_display.h"

namespace peltrix::ui {

namespace {

struct Registered {
  Layer layer;
  std::function<void()> restore;
};

std::vector<Registered>& registered() {
  static std::vector<Registered> parts;
  return parts;
}

// The window layer's own: the application (front end, answers, trace,
// progress line, title), the desktop's notices and its workbook display.
const StartState windowLayerAtStart(Layer::Platform, [] {
  app().reset();
  noticeShower() = nullptr;
  workbookDisplay() = WorkbookDisplay{};
});

}  // namespace

StartState::StartState(Layer layer, std::function<void()> restore) {
  registered().push_back({layer, std::move(restore)});
}

void restoreStartState() {
  for (Layer layer : {Layer::Programs, Layer::Windows, Layer::Steps, Layer::Frame, Layer::Platform})
    for (const Registered& part : registered())
      if (part.layer == layer) part.restore();
}

}  // namespace peltrix::ui
