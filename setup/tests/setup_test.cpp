// The folder-setup program: Setting.txt on "Next", nothing on "Cancel" or a
// confirmed close, and no window once the folders are set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "setup/folder_setup.h"
#include "tests/support/child_process.h"
#include "tests/support/program_files.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"
#include "ui/process.h"
#include "ui/program.h"
#include "ui/script.h"
#include "ui/settings.h"

namespace fs = std::filesystem;
using namespace peltrix;
using peltrix::testing::readAll;

namespace {

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrelle_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    program_ = dir_ / "program";
    fs::create_directories(program_ / "PersonalizedSetting");
    fs::create_directories(dir_ / "config");
    ::setenv("PELTRIX_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    // The English interface, whose texts the tests name (a fresh configuration is Chinese).
    ui::saveSetting("VetraApp", "Startup", "CEV", "English");
    setup::programFolderSource() = [this] { return program_; };
    ui::app().reset();
    setup::InstallSetupWindow();
  }
  void TearDown() override {
    ui::app().reset();
    setup::programFolderSource() = [] { return ui::appFolder(); };
    fs::remove_all(dir_);
  }
  // Starts the program and runs the script; the exit code.
  int start(const std::string& text) {
    std::istringstream in(text);
    const ui::Script s = ui::parseScript(in, "setup.txt");
    return ui::runProgram([&] {
      if (setup::StartFolderSetup()) ui::runScript(ui::app(), s);
    });
  }
  fs::path settingFile() const { return program_ / "PersonalizedSetting" / "Setting.txt"; }
  fs::path dir_, program_;
};

TEST_F(SetupTest, NextCreatesAndWritesTheDefaultFoldersOnceAndLaterStartsEndAtOnce) {
  EXPECT_EQ(start("check SetupPeltrix.LaserDir \"" + (program_ / "CalibratedData_LA").string() +
                  "\"\ncheck SetupPeltrix.Dir1 \"" + program_.string() + "\"\nclick SetupPeltrix.SetupPeltrixP\n"),
            0);
  EXPECT_EQ(readAll(settingFile()),
            (program_ / "CalibratedData_LA").string() + "\r\n" + (program_ / "CalibratedData_SOL").string() + "\r\n");
  // The folders are there for the first save, and hold nothing.
  for (const char* f : {"CalibratedData_LA", "CalibratedData_SOL"}) {
    EXPECT_TRUE(fs::is_directory(program_ / f)) << f;
    EXPECT_TRUE(fs::is_empty(program_ / f)) << f;
  }
  EXPECT_TRUE(setup::FoldersAreSet());

  // A later start shows nothing and leaves the file alone.
  const std::string before = readAll(settingFile());
  setup::InstallSetupWindow();
  EXPECT_EQ(start(""), 0);
  EXPECT_FALSE(setup::SetupPeltrix().visible());
  EXPECT_EQ(readAll(settingFile()), before);

  // Without Setting.txt (deleted to choose the folders anew) the window is shown again.
  fs::remove(settingFile());
  setup::InstallSetupWindow();
  EXPECT_EQ(start("wait SetupPeltrix\nclick SetupPeltrix.SetupPeltrixP\n"), 0);
  EXPECT_EQ(readAll(settingFile()), before);
}

// A folder that cannot hold results is refused with a message naming it and
// why; nothing is written and the window stays open.
TEST_F(SetupTest, FolderThatCannotHoldResultsIsRefused) {
  std::ofstream(dir_ / "a-file") << "x";
  struct Case {
    const char* what;
    std::string folder;
    std::string says;
  } cases[] = {
      {"not a full path", "results/la", "The laser result folder results/la cannot be used: it is not a full folder path."},
      {"a file", (dir_ / "a-file").string(), "cannot be used: it names a file, not a folder."},
      {"below a file", (dir_ / "a-file" / "la").string(), "cannot be used: it cannot be created ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::app().reset();
    setup::InstallSetupWindow();
    EXPECT_EQ(start("set SetupPeltrix.LaserDir \"" + c.folder + "\"\nanswer OK\nclick SetupPeltrix.SetupPeltrixP\n"
                    "wait SetupPeltrix\n"),
              0);
    ASSERT_FALSE(ui::app().headless().shown().empty());
    const std::string& prompt = ui::app().headless().shown().back().request.prompt;
    EXPECT_NE(prompt.find(c.says), std::string::npos) << prompt;
    EXPECT_FALSE(fs::exists(settingFile()));
    EXPECT_FALSE(setup::FoldersAreSet());
    // The other folder was not created either.
    EXPECT_FALSE(fs::exists(program_ / "CalibratedData_SOL"));
  }
}

TEST_F(SetupTest, ClickingABoxTakesTheFolderOfTheListAndTypingEditsIt) {
  fs::create_directories(dir_ / "results" / "la");
  EXPECT_EQ(start("set SetupPeltrix.Dir1 \"" + (dir_ / "results" / "la").string() + "\"\n"
                  "click SetupPeltrix.LaserDir\n"
                  "set SetupPeltrix.SolutionDir \"" + (dir_ / "results" / "sol ").string() + "\"\n"
                  "click SetupPeltrix.SetupPeltrixP\n"),
            0);
  EXPECT_EQ(readAll(settingFile()),
            (dir_ / "results" / "la").string() + "\r\n" + (dir_ / "results" / "sol ").string() + "\r\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "results" / "sol "));
}

TEST_F(SetupTest, EmptyBoxOrFailedWriteKeepsTheWindowOpenAndWritesNothing) {
  EXPECT_EQ(start("set SetupPeltrix.SolutionDir \"\"\n"
                  "answer OK \"Please set the correct folder to save the calculated data!\"\n"
                  "click SetupPeltrix.SetupPeltrixP\n"
                  "wait SetupPeltrix\n"
                  "set SetupPeltrix.SolutionDir \"   \"\n"
                  "answer OK \"Please set the correct folder to save the calculated data!\"\n"
                  "click SetupPeltrix.SetupPeltrixP\n"
                  "wait SetupPeltrix\n"),
            0);
  EXPECT_EQ(ui::app().headless().shown().back().request.title, "Informatoin");
  EXPECT_FALSE(fs::exists(settingFile()));
  EXPECT_FALSE(setup::FoldersAreSet());

  fs::remove_all(program_ / "PersonalizedSetting");
  setup::InstallSetupWindow();
  ui::app().reset();
  EXPECT_EQ(start("answer OK\nclick SetupPeltrix.SetupPeltrixP\nwait SetupPeltrix\n"), 0);
  EXPECT_NE(ui::app().headless().shown().back().request.prompt.find("could not be saved"), std::string::npos);
  EXPECT_FALSE(setup::FoldersAreSet());
}

// The window speaks the interface language Peltrix keeps: a fresh
// configuration (and any language but English) shows it in Chinese, its boxes
// too, with their buttons and title.
TEST_F(SetupTest, AFreshConfigurationShowsTheWindowInChinese) {
  struct Case {
    const char* language;  // "" leaves it unset
    const char* caption;
    const char* next;
    const char* emptyFolder;
    const char* title;
    ui::ButtonLanguage buttons;
  } cases[] = {
      {"", "设置 Peltrix", "下一步", "请设置保存计算数据的正确文件夹！", "提示信息", ui::ButtonLanguage::Chinese},
      {"Chinese", "设置 Peltrix", "下一步", "请设置保存计算数据的正确文件夹！", "提示信息", ui::ButtonLanguage::Chinese},
      {"English", "Setting Peltrix", "Next", "Please set the correct folder to save the calculated data!", "Informatoin",
       ui::ButtonLanguage::English},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.language ? c.language : "unset");
    fs::remove_all(dir_ / "config");
    fs::create_directories(dir_ / "config");
    if (*c.language) ui::saveSetting("VetraApp", "Startup", "CEV", c.language);
    ui::app().reset();
    setup::InstallSetupWindow();
    EXPECT_EQ(start(std::string("set SetupPeltrix.LaserDir \"\"\nanswer OK \"") + c.emptyFolder +
                    "\"\nclick SetupPeltrix.SetupPeltrixP\nwait SetupPeltrix\n"),
              0);
    EXPECT_EQ(setup::SetupPeltrix().caption(), c.caption);
    EXPECT_EQ(setup::SetupPeltrix().get<ui::CommandButton>("SetupPeltrixP").caption(), c.next);
    ASSERT_FALSE(ui::app().headless().shown().empty());
    EXPECT_EQ(ui::app().headless().shown().back().request.title, c.title);
    EXPECT_EQ(ui::app().buttonLanguage(), c.buttons);
    EXPECT_FALSE(fs::exists(settingFile()));
  }
}

TEST_F(SetupTest, CancelAndConfirmedCloseWriteNothing) {
  EXPECT_EQ(start("click SetupPeltrix.Command1\n"), 0);
  EXPECT_FALSE(fs::exists(settingFile()));
  EXPECT_FALSE(setup::FoldersAreSet());

  setup::InstallSetupWindow();
  EXPECT_EQ(start("answer Cancel \"Do you want to close the window?\"\nclose SetupPeltrix\nwait SetupPeltrix\n"
                  "answer OK \"Do you want to close the window?\"\nclose SetupPeltrix\n"),
            0);
  EXPECT_FALSE(fs::exists(settingFile()));
  EXPECT_FALSE(setup::FoldersAreSet());
  // Shown again at the next start.
  setup::InstallSetupWindow();
  EXPECT_EQ(start("wait SetupPeltrix\n"), 0);
}

// A Setting.txt that names two folders is kept whatever the settings say (a
// new user, a new settings folder): no window. One that does not is not.
TEST_F(SetupTest, ValidSettingFileEndsTheStartForNewSettingsToo) {
  struct Case {
    const char* what;
    std::string text;
    bool shown;
  } cases[] = {
      {"CR LF", "/la\r\n/sol\r\n", false},
      {"LF", "/la\n/sol\n", false},
      {"one line", "/la\r\n", true},
      {"relative", "la\r\n/sol\r\n", true},
      {"blank line", "/la\r\n  \r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "config");
    fs::create_directories(dir_ / "config");
    std::ofstream(settingFile(), std::ios::binary) << c.text;
    ui::app().reset();
    setup::InstallSetupWindow();
    EXPECT_EQ(start(""), 0);
    EXPECT_EQ(setup::SetupPeltrix().visible(), c.shown);
    EXPECT_EQ(readAll(settingFile()), c.text);
  }
}

// The program itself, installed in a folder of its own: it ends at once while
// the folders are set and Setting.txt is there, and fails a script it then
// cannot run; without Setting.txt it shows its window again.
TEST_F(SetupTest, ProgramEndsAtOnceWhenTheFoldersAreSet) {
  const fs::path built = ui::appFolder() / "Ostrelle";
  ASSERT_TRUE(fs::exists(built));
  const fs::path installed = dir_ / "installed";
  fs::create_directories(installed / "PersonalizedSetting");
  std::error_code ec;
  fs::create_hard_link(built, installed / "Ostrelle", ec);
  if (ec) fs::copy_file(built, installed / "Ostrelle");
  const fs::path setting = installed / "PersonalizedSetting" / "Setting.txt";
  std::ofstream(setting) << "/la\n/sol\n";
  ui::saveSetting("Ostrelle", "Setup", "FoldersSet", "1");
  const fs::path s = dir_ / "s.txt";
  std::ofstream(s) << "click SetupPeltrix.SetupPeltrixP\n";
  const std::string command = (installed / "Ostrelle").string() + " --script " + s.string();
  EXPECT_EQ(peltrix::testing::runCommand((installed / "Ostrelle").string()), 0);
  const int code = peltrix::testing::runCommand(command + " 2>" + (dir_ / "err.txt").string());
  EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 2) << code;
  EXPECT_NE(readAll(dir_ / "err.txt").find("s.txt:1: click SetupPeltrix.SetupPeltrixP: the program ended at its start"),
            std::string::npos)
      << readAll(dir_ / "err.txt");
  EXPECT_EQ(readAll(setting), "/la\n/sol\n");

  fs::remove(setting);
  EXPECT_EQ(peltrix::testing::runCommand(command), 0);
  EXPECT_EQ(readAll(setting), (installed / "CalibratedData_LA").string() + "\r\n" +
                                  (installed / "CalibratedData_SOL").string() + "\r\n");
  EXPECT_TRUE(fs::is_directory(installed / "CalibratedData_LA"));
}

}  // namespace
