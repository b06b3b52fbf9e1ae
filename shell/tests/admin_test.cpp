// The administrator dialog: the salted code record, the day/month suffix rule
// on an injected date, and the dialog's behaviour.
#include "fixture.h"

#include <sys/wait.h>

#include "shell/admin.h"
#include "tests/support/child_process.h"
#include "tests/support/program_files.h"

namespace peltrix::testing {
namespace {

using namespace std::chrono;

// Checks the hash helper against fixed digests for inputs of 0, 3, 56 and one million bytes. The
// 56-byte input needs a second block once padding is added, and the last one is a long input.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(shell::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(shell::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(shell::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(shell::Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Each test starts with a laboratory code saved through SaveAdminCode. TearDown clears any
// injected date source, so a fixed date never carries into a later test.
class Admin : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    shell::SaveAdminCode("qrs2024");
  }
  void TearDown() override {
    shell::SetAdminDateSource(nullptr);
    ShellTest::TearDown();
  }
};

// The typed text is the code followed by the day of the month without a leading zero, which gives
// level "1", or by the day and then the month, which gives level "2". The whole text may be all
// lower or all upper case; any other text gives "". On 11 February the suffix "112" reads as day
// 11 and month 2, and on 1 December as day 1 and month 12, so both dates give level "2".
TEST_F(Admin, DaySuffixGivesLevelOneAndDayMonthLevelTwo) {
  struct Case {
    year_month_day date;
    const char* typed;
    const char* level;
  };
  const Case cases[] = {
      {2026y / March / 5d, "qrs20245", "1"},
      {2026y / March / 5d, "QRS20245", "1"},
      {2026y / March / 5d, "QRS202453", "2"},
      {2026y / March / 5d, "qrs202405", ""},    // no leading zero
      {2026y / March / 5d, "qrs20240503", ""},
      {2026y / March / 5d, "Qrs20245", ""},     // mixed case
      {2026y / March / 5d, "qrs2024", ""},      // without the date
      {2026y / March / 5d, "qrs20244", ""},     // yesterday
      {2026y / February / 11d, "qrs2024112", "2"},
      {2026y / February / 11d, "qrs202411", "1"},
      {2026y / December / 1d, "qrs2024112", "2"},
      {2026y / December / 1d, "qrs20241", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(shell::AdminUserType(c.typed, c.date), c.level);
  }
}

TEST_F(Admin, RecordHoldsNoCodeAndOnlyItsOwnCodeMatches) {
  // The record starts with the tag "sha256i$" and does not contain the code itself, and only that
  // same code matches it.
  const std::string record = shell::AdminCodeRecord();
  EXPECT_EQ(record.find("qrs2024"), std::string::npos);
  EXPECT_EQ(record.rfind("sha256i$", 0), 0u);
  EXPECT_TRUE(shell::AdminCodeMatches(record, "qrs2024"));
  EXPECT_FALSE(shell::AdminCodeMatches(record, "qrs2025"));
  // The built-in record is another one; a damaged record accepts nothing.
  ui::saveSetting("VetraApp", "Startup", "AdminCode", "");
  // Emptying the saved record makes AdminCodeRecord fall back to a different built-in record,
  // which the laboratory code no longer matches. Records of the wrong shape match nothing.
  EXPECT_NE(shell::AdminCodeRecord(), record);
  EXPECT_FALSE(shell::AdminCodeMatches(shell::AdminCodeRecord(), "qrs2024"));
  EXPECT_FALSE(shell::AdminCodeMatches("sha256i$x$zz$00", "qrs2024"));
  EXPECT_FALSE(shell::AdminCodeMatches("sha256i$1$00$", ""));
}

// The laboratory sets its own code with the command peltrix-admin-code (the
// code on standard input); the settings hold its salted record, never the
// code. Without it the built-in default "abc1234" is in force.
TEST_F(Admin, TheLaboratorySetsItsCodeWithTheCommand) {
  const year_month_day fifthOfMarch = 2026y / March / 5d;
  // Pipes its input through printf into the command and returns the exit status, or -1 when the
  // process did not exit normally.
  const auto command = [](const std::string& input, const std::string& args = "") {
    const std::string cmd = "printf '" + input + "' | " + (binFolder() / "peltrix-admin-code").string() + args +
                            " >/dev/null 2>&1";
    const int status = runCommand(cmd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // After ForgetAdminCode the built-in code is in force, with the same day and day-month suffix
  // rules.
  shell::ForgetAdminCode();
  EXPECT_EQ(shell::AdminUserType("abc12345", fifthOfMarch), "1");
  EXPECT_EQ(shell::AdminUserType("ABC123453", fifthOfMarch), "2");

  EXPECT_EQ(command("lab2026\\n"), 0);
  EXPECT_EQ(shell::AdminUserType("lab20265", fifthOfMarch), "1");
  EXPECT_EQ(shell::AdminUserType("abc12345", fifthOfMarch), "");
  // The settings file is read raw to show that it holds only a salted record and never the typed
  // code.
  const std::string settings = readAll(ui::settingsFile("VetraApp"));
  EXPECT_EQ(settings.find("lab2026"), std::string::npos) << settings;
  EXPECT_NE(settings.find("sha256i$"), std::string::npos) << settings;

  // A text of another form changes nothing.
  for (const char* wrong : {"ab12345\\n", "abcd123\\n", "abc123\\n", "", "abc 1234\\n"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(command(wrong), 2);
    EXPECT_EQ(shell::AdminUserType("lab20265", fifthOfMarch), "1");
  }
  // With --default the built-in code is restored and the laboratory's code stops matching.
  EXPECT_EQ(command("", " --default"), 0);
  EXPECT_EQ(shell::AdminUserType("abc12345", fifthOfMarch), "1");
  EXPECT_EQ(shell::AdminUserType("lab20265", fifthOfMarch), "");
}

TEST_F(Admin, DialogRefusesWithAMessageAndReportsTheLevel) {
  // A fixed date of 5 March makes the accepted suffix known. The script first types yesterday's
  // day, answers the refusal, and sees the box cleared and Usertype "0" while the dialog waits.
  // The code with day and month then hides the dialog and leaves Usertype "2".
  shell::SetAdminDateSource([] { return 2026y / March / 5d; });
  ASSERT_EQ(start(), -1);
  ui::Window& d = shell::ConfirmAdminstrator();
  d.show();
  EXPECT_EQ(d.get<ui::TextBox>("AdminPassword").passwordChar(), "*");
  EXPECT_EQ(script("set ConfirmAdminstrator.AdminPassword qrs20244\n"
                   "answer OK \"You are not the authorized administrator!\"\n"
                   "click ConfirmAdminstrator.ConfirmPassword\n"
                   "check ConfirmAdminstrator.AdminPassword \"\"\n"
                   "check ConfirmAdminstrator.Usertype 0\n"
                   "wait ConfirmAdminstrator\n"
                   "set ConfirmAdminstrator.AdminPassword QRS202453\n"
                   "click ConfirmAdminstrator.ConfirmPassword\n"),
            -1);
  EXPECT_EQ(ui::app().headless().shown().front().request.title, "Peltrix");
  EXPECT_EQ(ui::app().headless().shown().front().request.icon, ui::MsgIcon::None);
  EXPECT_FALSE(d.visible());
  EXPECT_TRUE(d.loaded());
  EXPECT_EQ(d.get<ui::TextBox>("Usertype").text(), "2");
  EXPECT_EQ(d.get<ui::TextBox>("AdminPassword").text(), "");
  // Closed with its close box, the next reader finds "0".
  d.unload();
  // Unloading through the close box resets Usertype to "0", so a reader after a closed dialog
  // never sees an earlier level.
  EXPECT_EQ(d.get<ui::TextBox>("Usertype").text(), "0");
}

}  // namespace
}  // namespace peltrix::testing
