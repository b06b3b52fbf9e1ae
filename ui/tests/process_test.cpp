// The program folder and companion programs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/child_process.h"
#include "ui/process.h"

namespace fs = std::filesystem;
using namespace peltrix::ui;

TEST(ProcessTest, AppFolderIsTheFolderOfTheRunningExecutable) {
  fs::path folder = appFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_NE(folder.string().back(), '/');
  EXPECT_TRUE(fs::exists(folder / "ui_tests"));
}

TEST(ProcessTest, MissingOrInvalidCompanionIsReportedNotFatal) {
  StartResult r = startCompanion("NoSuchCompanionProgram");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("NoSuchCompanionProgram"), std::string::npos) << r.error;
  for (const char* bad : {"", "..", "../bin/sh", "/bin/sh"}) {
    StartResult b = startCompanion(bad);
    EXPECT_FALSE(b) << bad;
    EXPECT_FALSE(b.error.empty());
  }
}

TEST(ProcessTest, SiblingStartsWithoutShellAndWithoutWaiting) {
  fs::path dir = fs::temp_directory_path() / ("peltrix_ui_process_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path prog = dir / "Brevilo";
  fs::path out = dir / "ran.txt";
  fs::path go = dir / "go";
  {
    std::ofstream s(prog);
    // The companion waits for a sign that the caller has gone on: a caller
    // that waited for it would never give that sign.
    s << "#!/bin/sh\ncd \"" << dir.string() << "\"\ni=0\n"
      << "while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
      << "if [ -e go ]; then echo \"$1\" > ran.tmp; else echo 'caller waited' > ran.tmp; fi\n"
      << "mv ran.tmp ran.txt\n";
  }
  fs::permissions(prog, fs::perms::owner_all);
  StartResult r = startProgramIn(dir, "Brevilo", {"two words; $(no shell)"});
  ASSERT_TRUE(r) << r.error;
  EXPECT_GT(r.pid, 0);
  std::ofstream(go) << "go";
  // Waits for the companion's answer, up to two minutes on a machine under load.
  for (int i = 0; i < 2400 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "two words; $(no shell)");  // one argument, passed verbatim
  fs::remove_all(dir);
}

// The tests' own children (tests/support/child_process.h): one that ends in
// time gives its status; one that ignores the request to end is killed once
// the grace has passed, and the wait ends with it.
TEST(ProcessTest, ATestWaitsForItsChildrenWithALimit) {
  const auto spawn = [](const char* script) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  };
  int status = -1;
  EXPECT_TRUE(peltrix::testing::waitForChild(spawn("exit 3"), std::chrono::seconds(60), &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;

  const pid_t stubborn = spawn("trap '' TERM; while :; do sleep 1; done");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its trap set
  const auto start = std::chrono::steady_clock::now();
  peltrix::testing::endChild(stubborn, std::chrono::milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(::kill(stubborn, 0), -1) << "the child outlived the wait";
  EXPECT_FALSE(peltrix::testing::waitForChild(spawn("sleep 30"), std::chrono::milliseconds(100)));
}

// A command a test runs through the shell (tests/support/child_process.h, in
// place of std::system): its exit status comes back as std::system gives it;
// one still running at its limit is killed with the processes it started, and
// the test fails with a message naming it.
TEST(ProcessTest, ATestsCommandEndsWithinItsLimit) {
  const int status = peltrix::testing::runCommand("exit 3");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;

  const fs::path dir = fs::temp_directory_path() / ("peltrix_ui_command_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string hung = "sleep 600 & echo $! > " + (dir / "sleeper").string() + "; wait";
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter intercepted(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    EXPECT_EQ(peltrix::testing::runCommand(hung, std::chrono::milliseconds(300)), -1);
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.GetTestPartResult(0).failed());
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(hung), std::string::npos)
      << failures.GetTestPartResult(0).message();
  // The background sleep went with its shell: gone, or a zombie its new parent has not reaped yet.
  pid_t sleeper = 0;
  std::ifstream(dir / "sleeper") >> sleeper;
  ASSERT_GT(sleeper, 0);
  const auto running = [sleeper] {
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid, name, state;
    return static_cast<bool>(stat >> pid >> name >> state) && state != "Z";
  };
  for (int i = 0; i < 600 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(running()) << "the command's background process outlived it";
  fs::remove_all(dir);
}

// A program is found on the PATH as the shell's `command -v` finds it.
TEST(ProcessTest, ATestFindsAProgramOnThePath) {
  EXPECT_TRUE(peltrix::testing::onPath("sh"));
  EXPECT_FALSE(peltrix::testing::onPath("peltrix-no-such-program"));
}
