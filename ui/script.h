// UI scripts: a plain-text list of user actions that drives any program of the
// project headless (tests, the demo run). See notes/ui-readme.md for the format.
//
//   # comment
//   answer Yes "Please ensure that you have made a complete analysis list!"
//   notices pass
//   default No "No data was found for analysis of "
//   menu WelcomeF MainFun > CalRawDataontime
//   set PeltrixM.prefile AB12
//   pick PeltrixM.DataForm "Agilent"
//   click PeltrixM.DataCalibration
//   check PeltrixM.prefile.Enabled 1
//   wait ChooseIntegral
//   cell Information!H105 52.3
//   save
//   close ChooseIntegral
//
// The whole script is read before the first action runs, so a malformed line
// is reported (with its line number) before anything happens.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "ui/frontend.h"

namespace peltrix::ui {

// A malformed script line ("demo.txt:7: unknown action 'clik'").
class ScriptSyntaxError : public HarnessError {
 public:
  using HarnessError::HarnessError;
};

// An action that could not be carried out, or a check that did not hold
// ("demo.txt:9: click PeltrixM.DataCalibration: the control is disabled").
class ScriptFailure : public HarnessError {
 public:
  using HarnessError::HarnessError;
};

struct ScriptStep {
  enum class Verb { Set, Pick, Click, Menu, Answer, Default, Notices, Wait, Save, Close, Check, Cell };
  Verb verb = Verb::Click;
  int line = 0;
  std::string text;     // the line as written, for messages
  std::string window;   // target window; cell: the sheet
  std::string control;  // target control or menu item ("" for window actions); cell: the A1 address
  std::string property; // check: the property ("" for the value)
  std::string value;    // set, pick, check: the value; save: its argument
  std::vector<std::string> menuPath;  // menu: names or captions, top first
  int answer = 0;                     // answer, default: code, or HeadlessFrontEnd::kCloseBox
  std::optional<std::string> prompt;  // answer: the box's text, when given; default: a part of it
  bool pass = false;                  // notices: pass (true) or strict
};

struct Script {
  std::string source;  // file name for messages
  std::vector<ScriptStep> steps;
};

Script parseScript(std::istream& in, std::string source);
Script parseScriptFile(const std::filesystem::path& file);

// Runs a script in the application through its headless front end. While a
// modal window is open, the following lines drive it until it closes.
class ScriptRunner {
 public:
  explicit ScriptRunner(Application& app) : app_(app) {}
  void run(const Script& script);

 private:
  void runStep(const ScriptStep& s);
  void act(const ScriptStep& s);
  void actOnControl(const ScriptStep& s);
  void chooseMenu(const ScriptStep& s);
  void checkProperty(const ScriptStep& s);
  void pump(Window& modal);
  void checkAnswersUsed(const ScriptStep& after);
  [[noreturn]] void fail(const ScriptStep& s, const std::string& why) const;
  Window& targetWindow(const ScriptStep& s) const;

  Application& app_;
  const Script* script_ = nullptr;
  std::size_t next_ = 0;
  int nesting_ = 0;
};

void runScript(Application& app, const Script& script);

// A headless run given up over its input (an analysis list or a raw file to
// correct, named in the message box shown last) ends as a stopped run: the
// failure names the place in the script and that message; exit code 1.
[[noreturn]] void endWithdrawnRun(Application& app, const std::string& where);

}  // namespace peltrix::ui
