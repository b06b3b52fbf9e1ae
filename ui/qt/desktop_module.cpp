// The module's entry point: the program loads libpeltrix_desktop.so only when
// it shows windows (ui/desktop_session.h) and starts the Qt desktop here.
#include <memory>

#include "ui/desktop_session.h"
#include "ui/qt/desktop.h"

namespace {

class Session final : public peltrix::ui::DesktopSession {
 public:
  explicit Session(std::unique_ptr<peltrix::ui::qt::Desktop> desktop) : desktop_(std::move(desktop)) {}
  void exec() override { desktop_->exec(); }

 private:
  std::unique_ptr<peltrix::ui::qt::Desktop> desktop_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) peltrix::ui::DesktopSession* peltrix_desktop_start(int* argc,
                                                                                                     char** argv) {
  auto desktop = peltrix::ui::qt::Desktop::start(*argc, argv);
  return desktop ? new Session(std::move(desktop)) : nullptr;
}
