#include "ui/program.h"

#include "ui/frontend.h"

namespace peltrix::ui {

RunFailure::RunFailure(std::string step, std::string detail)
    : StatementFailure(detail.empty() ? step : step + ": " + detail), step_(std::move(step)), detail_(std::move(detail)) {}

void endProgram(int code) { throw ProgramEnd(code); }

namespace {
std::string failureText(std::string_view step, std::string_view detail) {
  std::string t = app().title() + ": the step \"" + std::string(step) + "\" failed";
  if (!detail.empty()) t += ": " + std::string(detail);
  return t;
}
}  // namespace

void failProgram(std::string_view step, std::string_view detail) {
  app().frontEnd().reportFailure(failureText(step, detail));
  throw ProgramEnd(1);
}

int runProgram(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const ProgramEnd& e) {
    return e.code();
  } catch (const RunWithdrawn&) {
    return 1;
  } catch (const StepAborted& e) {
    app().frontEnd().reportFailure(failureText(e.step(), e.detail()));
    return 1;
  } catch (const RunFailure& e) {
    app().frontEnd().reportFailure(failureText(e.step().empty() ? "unknown" : e.step(), e.detail()));
    return 1;
  } catch (const HarnessError& e) {
    app().frontEnd().reportFailure(app().title() + ": " + e.message());
    return 2;
  } catch (const std::exception& e) {
    app().frontEnd().reportFailure(failureText("unknown", e.what()));
    return 1;
  }
}

}  // namespace peltrix::ui
