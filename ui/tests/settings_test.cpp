// Persisted settings in a temporary configuration folder (never the real home).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/child_process.h"
#include "ui/settings.h"

namespace fs = std::filesystem;
using namespace peltrix::ui;

namespace {

// Gives each test its own temporary folder and points the settings lookup at it through the
// environment, so no test reads or writes the user's configuration.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder unique, so two runs at once, or two tests
    // in one run, never share files.
    base_ = fs::temp_directory_path() / ("peltrix_ui_settings_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier, interrupted run of the same test may have left, so each test starts
    // with no settings file.
    fs::remove_all(base_);
    // Only the home folder is made here; the configuration folder must be created by the first
    // save.
    fs::create_directories(base_ / "home");
    ::setenv("PELTRIX_CONFIG_DIR", (base_ / "config").c_str(), 1);
    ::setenv("HOME", (base_ / "home").c_str(), 1);  // a stray write would land here, not in a real home
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    // A file in the home folder means a save went by HOME instead of PELTRIX_CONFIG_DIR.
    EXPECT_TRUE(fs::is_empty(base_ / "home"));
    fs::remove_all(base_);
  }
  fs::path base_;
};

}  // namespace

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
  EXPECT_EQ(getSetting("VetraApp", "Startup", "CEV"), "");  // never saved: empty
  // A default given to getSetting comes back while the key has no saved value.
  EXPECT_EQ(getSetting("VetraApp", "Startup", "CEV", "English"), "English");
  const std::pair<const char*, const char*> values[] = {
      {"CEV", "English"},
      {"openfilepath", "/data/run 7/[raw]=1"},
      {"ShowContent", ""},
      {"InstrumentName", "  Thermo X2  "},
      {"Multi", "line1\nline2\\end"},
      {"#odd=key]", "value"},
      {"UILabel", "提示信息"},
  };
  // The values hold brackets, '=', '#', a newline, a backslash, blanks at the edges, an empty
  // value and non-ASCII text, and each must come back unchanged.
  for (auto [k, v] : values) saveSetting("VetraApp", "Startup", k, v);
  saveSetting("VetraApp", "Other", "CEV", "Chinese");
  for (auto [k, v] : values) EXPECT_EQ(getSetting("VetraApp", "Startup", k), v) << k;
  EXPECT_EQ(getSetting("VetraApp", "Other", "CEV"), "Chinese");
  // Keys and sections compare without letter case, as the registry did.
  EXPECT_EQ(getSetting("VetraApp", "startup", "cev"), "English");
  // Saving under names in other letter case overwrites the existing entry instead of adding a
  // second one.
  saveSetting("VetraApp", "STARTUP", "cev", "Chinese");
  EXPECT_EQ(getSetting("VetraApp", "Startup", "CEV"), "Chinese");
  EXPECT_TRUE(fs::exists(base_ / "config" / "VetraApp" / "settings.ini"));
  // An application name that climbs out of the configuration folder is refused with SettingsError.
  EXPECT_THROW(saveSetting("../x", "Startup", "CEV", "x"), SettingsError);
}

// A value the file holds already leaves the file as it is (not written and synced again: a
// window saves its choices as it opens); another value, or a new key, replaces it.
TEST_F(SettingsTest, AValueTheFileHoldsIsNotWrittenAgain) {
  const fs::path file = base_ / "config" / "VetraApp" / "settings.ini";
  // A file replaced by a newly written one gets a new inode, so an unchanged inode shows the save
  // left the file alone.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  saveSetting("VetraApp", "Startup", "CEV", "English");
  const auto first = inode();
  saveSetting("VetraApp", "Startup", "CEV", "English");
  saveSetting("VetraApp", "startup", "cev", "English");
  EXPECT_EQ(inode(), first);
  // Values compare with letter case, so "english" is a change and the file is written again.
  saveSetting("VetraApp", "Startup", "CEV", "english");
  EXPECT_NE(inode(), first);
  EXPECT_EQ(getSetting("VetraApp", "Startup", "CEV"), "english");
  const auto second = inode();
  saveSetting("VetraApp", "Startup", "Other", "english");
  EXPECT_NE(inode(), second);
  EXPECT_EQ(getSetting("VetraApp", "Startup", "Other"), "english");
}

// The folder comes from PELTRIX_CONFIG_DIR first, then XDG_CONFIG_HOME, then HOME/.config.
TEST_F(SettingsTest, FolderFollowsTheEnvironment) {
  EXPECT_EQ(settingsFile("VetraApp"), base_ / "config" / "VetraApp" / "settings.ini");
  ::unsetenv("PELTRIX_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", (base_ / "xdg").c_str(), 1);
  EXPECT_EQ(settingsFile("VetraApp"), base_ / "xdg" / "VetraApp" / "settings.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(settingsFile("VetraApp"), base_ / "home" / ".config" / "VetraApp" / "settings.ini");
}

TEST_F(SettingsTest, AFailedWriteIsReported) {
  fs::create_directories(base_ / "config");
  // A plain file where the application's folder must go makes the save fail.
  std::ofstream(base_ / "config" / "VetraApp") << "a file where the folder should be";
  EXPECT_THROW(saveSetting("VetraApp", "Startup", "CEV", "English"), SettingsError);
}

// Two forked children each save 150 keys of their own and keep overwriting one shared key; every
// key must survive, which fails if one save rewrites the file from a copy read before the other
// save landed.
TEST_F(SettingsTest, TwoProcessesWritingAtOnceKeepEveryKey) {
  constexpr int kWriters = 2, kKeys = 150;
  saveSetting("VetraApp", "Startup", "Shared", "before");
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        for (int k = 0; k < kKeys; ++k) {
          saveSetting("VetraApp", "Startup", "W" + std::to_string(w) + "K" + std::to_string(k), std::to_string(k));
          saveSetting("VetraApp", "Startup", "Shared", "writer" + std::to_string(w));
          // A reader in the middle never sees a half-written file.
          if (getSetting("VetraApp", "Startup", "W" + std::to_string(w) + "K0") != "0") rc = 3;
        }
      } catch (...) {
        // Exit codes tell failures apart: 3 when a child's own first key has gone, 4 when a
        // settings call threw.
        rc = 4;
      }
      ::_exit(rc);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // The two-minute limit keeps a hung writer from stalling the run.
    ASSERT_TRUE(peltrix::testing::waitForChild(pid, std::chrono::minutes(2), &status)) << "a writer did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      ASSERT_EQ(getSetting("VetraApp", "Startup", "W" + std::to_string(w) + "K" + std::to_string(k)),
                std::to_string(k));
  std::string shared = getSetting("VetraApp", "Startup", "Shared");
  // Either writer may have saved last.
  EXPECT_TRUE(shared == "writer0" || shared == "writer1") << shared;
  // No temporary file of a save may be left in the folder once the writers have ended.
  for (const auto& e : fs::directory_iterator(base_ / "config" / "VetraApp"))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
}
