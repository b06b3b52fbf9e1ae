// A program folder of its own (copies of the shipped parameter folders and a
// Setting.txt), private settings, and the program's windows installed afresh.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "tests/support/program_files.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/script.h"
#include "ui/settings.h"

namespace peltrix::testing {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("peltrix_shell_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    program_ = dir_ / "program";
    const fs::path source = PELTRIX_SOURCE_DIR;
    fs::create_directories(program_);
    fs::copy(source / "CommonParameters", program_ / "CommonParameters", fs::copy_options::recursive);
    fs::copy(source / "PersonalizedSetting", program_ / "PersonalizedSetting", fs::copy_options::recursive);
    writeFile(program_ / "PersonalizedSetting" / "Setting.txt", (dir_ / "LA").string() + "\r\n" + (dir_ / "SOL").string() + "\r\n");
    raw_ = dir_ / "raw";
    fs::create_directories(raw_);
    fs::create_directories(dir_ / "config");
    ::setenv("PELTRIX_CONFIG_DIR", (dir_ / "config").c_str(), 1);

    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    ui::app().reset();
    shell::ResetShellEnvironment();
    shell::runDrivers() = shell::RunDrivers{};
    useTestEnvironment();
    shell::InstallShellWindows();
  }

  void TearDown() override {
    ui::app().reset();
    shell::ResetShellEnvironment();
    shell::runDrivers() = shell::RunDrivers{};
    fs::remove_all(dir_);
  }

  // The shell's environment of the test: its own program folder, companion
  // programs started as startsSucceed_ says (their names kept in started_).
  void useTestEnvironment() {
    shell::shellEnvironment().programFolder = [this] { return program_; };
    shell::shellEnvironment().startCompanion = [this](std::string_view name) {
      started_.emplace_back(name);
      ui::StartResult r;
      r.started = startsSucceed_;
      if (!r.started) r.error = "not found";
      return r;
    };
  }

  static std::string setting(std::string_view key) { return ui::getSetting("VetraApp", "Startup", key); }
  static void save(std::string_view key, std::string_view value) { ui::saveSetting("VetraApp", "Startup", key, value); }

  // Starts the program (the start-up window); the exit code, -1 when it keeps running.
  int start() {
    int code = -1;
    const int rc = ui::runProgram([&] { shell::WelcomeF().show(); });
    if (!shell::WelcomeF().visible()) code = rc;
    return code;
  }

  // Runs UI script lines; the program's exit code, or -1 while it keeps running.
  int script(const std::string& text) {
    std::istringstream in(text);
    const ui::Script s = ui::parseScript(in, "test.txt");
    bool ended = true;
    const int rc = ui::runProgram([&] {
      ui::runScript(ui::app(), s);
      ended = false;
    });
    return ended ? rc : -1;
  }

  // Starts the program and opens the main setting window off-line.
  void openMainWindow() {
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"), -1);
  }

  ui::Window& main() { return shell::PeltrixM(); }
  template <class T>
  T& control(std::string_view name) {
    return main().get<T>(name);
  }
  std::vector<std::string> shownPrompts() const {
    std::vector<std::string> p;
    for (const auto& m : ui::app().headless().shown()) p.push_back(m.request.prompt);
    return p;
  }

  fs::path dir_, program_, raw_;
  std::vector<std::string> started_;
  bool startsSucceed_ = true;
};

}  // namespace peltrix::testing
