// The three programs as the laboratory has them in its program folder: the
// exit status of the folder set-up Ostrelle says whether it wrote the result
// folders; a viewer menu of Peltrix without Brevilo beside it says where
// Brevilo is missing; a program with windows to show loads the desktop module
// beside it; scripts/demo.sh builds all three (and the command that sets the
// administrator code).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/program_files.h"
#include "tests/support/run_fixture.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

class CompanionPrograms : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshScratchFolder("companions"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs `program` of the folder `dir_`/program on a script; its exit code.
  int runScript(const std::string& program, const std::string& text) {
    std::ofstream(dir_ / "script.ui") << text;
    const std::string cmd = "cd " + dir_.string() + " && PELTRIX_CONFIG_DIR=" + (dir_ / "config").string() + " " +
                            (dir_ / "program" / program).string() + " --script " + (dir_ / "script.ui").string() +
                            " 2>" + (dir_ / "stderr.txt").string();
    const int status = runCommand(cmd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

// A set-up that answered an error box, or was cancelled, wrote nothing and
// says so by its exit status; the one that wrote the folders ends with 0.
TEST_F(CompanionPrograms, OstrelleExitStatusSaysWhetherTheFoldersWereWritten) {
  fs::create_directories(dir_ / "program" / "PersonalizedSetting");
  fs::copy_file(binFolder() / "Ostrelle", dir_ / "program" / "Ostrelle");
  // The English interface, whose close question the roads answer.
  fs::create_directories(dir_ / "config" / "VetraApp");
  std::ofstream(dir_ / "config" / "VetraApp" / "settings.ini") << "[Startup]\nCEV=English\n";
  const fs::path setting = dir_ / "program" / "PersonalizedSetting" / "Setting.txt";
  struct Road {
    const char* name;
    std::string script;
    int code;
  };
  const Road roads[] = {
      {"a folder that is not a full path, its box answered",
       "set SetupPeltrix.LaserDir results/laser\nanswer OK\nclick SetupPeltrix.SetupPeltrixP\n", 1},
      {"Cancel", "click SetupPeltrix.Command1\n", 1},
      {"the close box, OK to closing", "answer OK \"Do you want to close the window?\"\nclose SetupPeltrix\n", 1},
      {"Next with the offered folders", "click SetupPeltrix.SetupPeltrixP\n", 0},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    EXPECT_EQ(runScript("Ostrelle", road.script), road.code) << readAll(dir_ / "stderr.txt");
    EXPECT_EQ(fs::exists(setting), road.code == 0);
    if (road.code != 0) {
      EXPECT_NE(readAll(dir_ / "stderr.txt").find("the result folders were not written"), std::string::npos)
          << readAll(dir_ / "stderr.txt");
    }
  }
}

// The viewer menus of the start-up window start Brevilo from the program
// folder; where it is missing, the menu says so, naming the folder.
TEST_F(CompanionPrograms, AViewerMenuWithoutBreviloSaysWhereItIsMissing) {
  const fs::path program = installPrograms(dir_);  // Peltrix and Ostrelle, no Brevilo
  ASSERT_FALSE(fs::exists(program / "Brevilo"));
  const std::string says = "The content viewer Brevilo, which shows this window, could not be started (" +
                           (program / "Brevilo").string() + ": No such file or directory). It belongs in the "
                           "program folder " + program.string() + ", beside Peltrix.";
  EXPECT_EQ(runScript("Peltrix", "answer OK \"" + says + "\"\nmenu WelcomeF Tips\n" + "answer OK \"" + says +
                                     "\"\nmenu WelcomeF Reference\n"),
            0)
      << readAll(dir_ / "stderr.txt");
}

// A script run ends only once the companion the program started at its start
// has ended: its caller may remove or reuse the folders at once. Ostrelle here
// is a stand-in that takes half a second and then leaves a mark.
TEST_F(CompanionPrograms, AScriptRunEndsAfterTheCompanionItStarted) {
  const fs::path program = installPrograms(dir_);
  fs::remove(program / "Ostrelle");  // a link to the built program: replaced, never written through
  const fs::path mark = dir_ / "ostrelle-ended";
  std::ofstream(program / "Ostrelle") << "#!/bin/sh\nsleep 0.5\necho ended > \"" << mark.string() << "\"\n";
  fs::permissions(program / "Ostrelle", fs::perms::owner_all);
  EXPECT_EQ(runScript("Peltrix", "wait WelcomeF\n"), 0) << readAll(dir_ / "stderr.txt");
  EXPECT_TRUE(fs::exists(mark)) << "Peltrix ended while the Ostrelle it started still ran";
}

// The desktop module beside the programs: each program exports every piece of
// ours the module takes from it, so the module loads in each; a program with
// windows to show loads it (Ostrelle here, whose folders are already set: it
// ends at once), and says so where the module is missing instead of starting
// without windows. Runs without windows never need it (every script test).
TEST_F(CompanionPrograms, EveryProgramCanLoadTheDesktopModule) {
  const fs::path module = binFolder() / "libpeltrix_desktop.so";
  if (!fs::exists(module)) GTEST_SKIP() << "built without the desktop";
  const auto output = [&](const std::string& command) {
    const int status = runCommand(command + " >" + (dir_ / "out.txt").string() + " 2>&1");
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(dir_ / "out.txt"));
  };
  // The symbols of ours (namespace peltrix) the module leaves to the program, and those a program exports.
  const auto symbols = [&](const fs::path& file, const char* which) {
    const auto [code, text] = output("nm -D -P " + std::string(which) + " " + file.string());
    EXPECT_EQ(code, 0) << text;
    std::set<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (const std::string name = line.substr(0, line.find(' ')); name.find("7peltrix") != std::string::npos)
        out.insert(name);
    return out;
  };
  const std::set<std::string> needed = symbols(module, "--undefined-only");
  EXPECT_FALSE(needed.empty());
  for (const char* program : {"Peltrix", "Brevilo", "Ostrelle"}) {
    const std::set<std::string> exported = symbols(binFolder() / program, "--defined-only");
    for (const std::string& name : needed) EXPECT_TRUE(exported.count(name)) << program << " does not export " << name;
  }

  const fs::path folder = dir_ / "program";
  fs::create_directories(folder / "PersonalizedSetting");
  fs::create_directories(dir_ / "laser");
  fs::create_directories(dir_ / "solution");
  std::ofstream(folder / "PersonalizedSetting" / "Setting.txt")
      << (dir_ / "laser").string() << "\r\n" << (dir_ / "solution").string() << "\r\n";
  fs::copy_file(binFolder() / "Ostrelle", folder / "Ostrelle");
  const std::string withWindows = "cd " + dir_.string() + " && env -u PELTRIX_HEADLESS QT_QPA_PLATFORM=offscreen " +
                                  "PELTRIX_CONFIG_DIR=" + (dir_ / "config").string() + " " +
                                  (folder / "Ostrelle").string();
  const auto [missing, says] = output(withWindows);
  EXPECT_EQ(missing, 2) << says;
  EXPECT_NE(says.find("Ostrelle: the windows cannot be shown: " + (folder / "libpeltrix_desktop.so").string()),
            std::string::npos)
      << says;
  fs::copy_file(module, folder / "libpeltrix_desktop.so");
  const auto [code, text] = output(withWindows);
  EXPECT_EQ(code, 0) << text;
  EXPECT_EQ(text.find("cannot be shown"), std::string::npos) << text;
}

// The demo builds every program that the README says it builds.
TEST_F(CompanionPrograms, TheDemoBuildsAllThreePrograms) {
  std::string demo = readAll(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.sh");
  demo = std::regex_replace(demo, std::regex("\\\\\\n"), " ");
  std::smatch build;
  ASSERT_TRUE(std::regex_search(demo, build, std::regex("cmake --build [^\\n]*--target([^\\n]*)")));
  const std::string targets = build[1].str() + " ";
  // With the report template's generator, which the docs name.
  for (const char* program : {"Peltrix", "Ostrelle", "Brevilo", "peltrix-admin-code", "peltrix-report-template"})
    EXPECT_NE(targets.find(" " + std::string(program) + " "), std::string::npos) << program << ":" << targets;
}

// --help names the options, the environment and where to read on; a script
// that cannot be read is named with the system's reason.
TEST_F(CompanionPrograms, HelpAndAnUnreadableScriptSayWhatTheyNeed) {
  const auto output = [&](const std::string& command) {
    const int status = runCommand(command + " >" + (dir_ / "out.txt").string() + " 2>&1");
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(dir_ / "out.txt"));
  };
  const auto [code, help] = output((binFolder() / "Peltrix").string() + " --help");
  EXPECT_EQ(code, 0);
  for (const char* says : {"usage: Peltrix [--headless] [--script FILE] [--help]", "--headless", "--script FILE",
                           "PELTRIX_CONFIG_DIR", "PELTRIX_HEADLESS=1", "DISPLAY", "PersonalizedSetting/Setting.txt",
                           "scripts/batch.sh", "README.md", "docs/ui-scripts.md"})
    EXPECT_NE(help.find(says), std::string::npos) << says << " in\n" << help;
  for (const char* program : {"Ostrelle", "Brevilo"}) {
    const auto [c, text] = output((binFolder() / program).string() + " --help");
    EXPECT_EQ(c, 0) << program;
    EXPECT_NE(text.find("usage: " + std::string(program)), std::string::npos) << text;
    EXPECT_NE(text.find("PELTRIX_CONFIG_DIR"), std::string::npos) << text;
  }
  const auto [failed, why] = output((binFolder() / "Peltrix").string() + " --script " + (dir_ / "no-such.ui").string());
  EXPECT_NE(failed, 0);
  EXPECT_NE(why.find("no-such.ui: cannot read the script: No such file or directory"), std::string::npos) << why;
}

}  // namespace
}  // namespace peltrix::testing
