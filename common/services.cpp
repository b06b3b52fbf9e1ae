#include "common/services.h"
#include "ui/start_state.h"

namespace peltrix {

namespace {
Services makeDefaults() {
  Services s;
  s.startupCaption = [] { return std::string("Peltrix"); };
  return s;
}
}  // namespace

Services& services() {
  static Services s = makeDefaults();
  return s;
}

void resetServices() { services() = makeDefaults(); }

namespace {
const ui::StartState servicesAtStart(ui::Layer::Frame, resetServices);
}  // namespace

void setProgress(const std::string& text) {
  Services& s = services();
  s.lastProgress = text;
  if (s.progress) s.progress(text);
}

int showMessage(const std::string& prompt, MsgStyle style, const std::string& title) {
  Services& s = services();
  s.shownMessages.push_back({prompt, style, title});
  if (s.message) return s.message(prompt, style, title);
  return kAnswerOK;
}

}  // namespace peltrix
