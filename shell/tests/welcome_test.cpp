// The start-up window: start-up sequence, language switch, on-line mode,
// content-viewer menus, update records and the progress line.
#include "fixture.h"

#include <algorithm>

#include "setup/folder_setup.h"
#include "shell/captions.h"
#include "ui/notice.h"

namespace peltrix::testing {
namespace {

using Welcome = ShellTest;

// On a first start with no saved CEV value, start() returns -1, while the failing starts below
// return 1. The welcome window gets the Chinese captions, with the version joined to its design
// caption by a space. The language menu offers "English", and the two result folders are read as
// dir_/LA and dir_/SOL.
TEST_F(Welcome, FirstStartWithoutSavedLanguageIsChineseAndReadsTheFolders) {
  ASSERT_EQ(start(), -1);
  ui::Window& w = shell::WelcomeF();
  EXPECT_EQ(w.caption(), "Peltrix 11.8");
  EXPECT_EQ(w.menu("MainFun").caption(), "主要功能");
  EXPECT_EQ(w.menu("CalCEleOxi").caption(), "元素和氧化物含量转换系数");
  EXPECT_EQ(w.menu("CEVesion").caption(), "English");
  EXPECT_EQ(run().MsgTitle, "提示信息");
  EXPECT_EQ(run().AppFolder.string(), program_.string());
  EXPECT_EQ(run().LaserOutputFolder.string(), (dir_ / "LA").string());
  EXPECT_EQ(run().SolutionOutputFolder.string(), (dir_ / "SOL").string());
  // Ostrelle is the only companion started during the start-up sequence.
  EXPECT_EQ(started_, std::vector<std::string>{"Ostrelle"});
  // The shortcut comes from DesignWelcomeF and survives the Chinese captions.
  EXPECT_EQ(w.menu("CalRawData").shortcut(), "Ctrl+R");
}

TEST_F(Welcome, MissingOrShortSettingFileEndsWithAMessage) {
  // Without Setting.txt, startupSequence still starts Ostrelle first, then ends the program with
  // code 1.
  fs::remove(program_ / "PersonalizedSetting" / "Setting.txt");
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(started_, std::vector<std::string>{"Ostrelle"});  // the folder setup is open
  // Headless nobody answers the folder window: the message says how to write the file by hand.
  ASSERT_EQ(ui::app().headless().failures().size(), 1u);
  // No notice shower is installed here, so FoldersNotSetMessage takes its without-windows branch,
  // in Chinese because no language was saved.
  EXPECT_NE(ui::app().headless().failures()[0].find("第 1 行为激光结果文件夹的完整路径"), std::string::npos)
      << ui::app().headless().failures()[0];
  // The windows are reinstalled and the app reset so that the second start loads a fresh welcome
  // window and sees only its own failure.
  shell::InstallShellWindows();
  ui::app().reset();
  save("CEV", "English");
  EXPECT_EQ(start(), 1);
  ASSERT_EQ(ui::app().headless().failures().size(), 1u);
  const std::string headless = ui::app().headless().failures()[0];
  EXPECT_NE(headless.find("Without windows, write that file yourself: line 1 the full path of the laser result folder"),
            std::string::npos)
      << headless;
  EXPECT_NE(headless.find((program_ / "PersonalizedSetting" / "Setting.txt").string()), std::string::npos);
  // The without-windows text names no window, because none can be answered headless.
  EXPECT_EQ(headless.find("\"Setting Peltrix\""), std::string::npos) << "no window to point at";
  // Clearing CEV returns the next starts in this test to the Chinese interface.
  save("CEV", "");

  shell::InstallShellWindows();
  ui::app().reset();
  writeFile(program_ / "PersonalizedSetting" / "Setting.txt", "/only/one/line\n");
  EXPECT_EQ(start(), 1);
  ASSERT_EQ(ui::app().headless().failures().size(), 1u);
  EXPECT_NE(ui::app().headless().failures()[0].find("line 2"), std::string::npos);

  // Folders that do not exist are not checked here.
  shell::InstallShellWindows();
  // Absolute paths that do not exist pass, because ReadSaveFolders rejects only existing paths
  // that are not directories.
  writeFile(program_ / "PersonalizedSetting" / "Setting.txt", "/no/such/la\n/no/such/sol\n");
  EXPECT_EQ(start(), -1);
}

// The very first start, folders not set yet, ends in one box saying what to
// do next (choose the folders in Ostrelle's window, confirm, start again), in
// the interface's language with a title in the same language, naming the
// window and its button as they read in that language: a fresh
// configuration's box is Chinese, titled "提示信息" (the folder window's own
// texts are checked against it in setup/tests).
TEST_F(Welcome, FirstStartBoxSpeaksTheInterfaceLanguage) {
  // Each row is one saved language: the box's title and opening words, the window and button names
  // it must contain, and the other language's names it must not contain.
  struct Case {
    const char* persisted;  // CEV; empty: never chosen
    const char* title;
    const char* says;
    const char* window;
    const char* next;
    const char* otherWindow;  // the names of the other language, which the box does not use
    const char* otherNext;
  } cases[] = {{"", "提示信息", "正在设置结果文件夹", "“设置 Peltrix”", "“下一步”", "Setting Peltrix", "Next"},
               {"English", "Information", "The result folders are being set up", "\"Setting Peltrix\"", "\"Next\"",
                "设置 Peltrix", "下一步"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    shell::InstallShellWindows();
    ui::app().reset();
    // An empty value skips the save, so that row runs with CEV never written in this iteration.
    if (*c.persisted) save("CEV", c.persisted);
    fs::remove(program_ / "PersonalizedSetting" / "Setting.txt");
    std::vector<std::pair<std::string, std::string>> boxes;
    // A shower makes startupSequence pass withWindows true to FoldersNotSetMessage. The lambda
    // records the box instead of showing it, and ending must be true because the program ends
    // right after the box.
    ui::noticeShower() = [&](std::string_view text, std::string_view title, bool ending) {
      EXPECT_TRUE(ending);
      boxes.emplace_back(std::string(text), std::string(title));
    };
    EXPECT_EQ(start(), 1);
    // Removing the shower sends later starts back to the headless path.
    ui::noticeShower() = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, c.title);
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // c.says.
    EXPECT_EQ(boxes[0].first.rfind(c.says, 0), 0u) << boxes[0].first;
    for (const char* name : {c.window, c.next}) EXPECT_NE(boxes[0].first.find(name), std::string::npos) << name;
    for (const char* name : {c.otherWindow, c.otherNext})
      EXPECT_EQ(boxes[0].first.find(name), std::string::npos) << name << " in " << boxes[0].first;
    // As Ostrelle's window reads in the same language.
    setup::InstallSetupWindow();
    // Loading the real setup window checks that the box quotes the window's caption and its button
    // caption exactly as that window shows them.
    ui::Window& folders = setup::SetupPeltrix();
    folders.load();
    EXPECT_NE(boxes[0].first.find(folders.caption()), std::string::npos) << folders.caption();
    const std::string next = folders.get<ui::CommandButton>("SetupPeltrixP").caption();
    EXPECT_NE(boxes[0].first.find(next), std::string::npos) << next;
    // The window's tips in that language too.
    for (const char* box : {"SolutionDir", "LaserDir"}) {
      const std::string tip = folders.control(box).toolTip();
      // Every byte below 0x80 means the tip is plain ASCII, which is expected only for the English
      // row.
      const bool ascii = std::all_of(tip.begin(), tip.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
      EXPECT_EQ(ascii, *c.persisted != 0) << box << ": " << tip;
    }
  }
}

TEST_F(Welcome, MissingFolderSetupProgramIsReported) {
  // Every companion start now fails, so failProgram reports Ostrelle and the start ends with 1.
  startsSucceed_ = false;
  EXPECT_EQ(start(), 1);
  ASSERT_EQ(ui::app().headless().failures().size(), 1u);
  EXPECT_NE(ui::app().headless().failures()[0].find("Ostrelle"), std::string::npos);
}

TEST_F(Welcome, LanguageSwitchPersistsAndAppliesCaptions) {
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  ui::Window& w = shell::WelcomeF();
  EXPECT_EQ(w.menu("MainFun").caption(), "MainFunctions");
  EXPECT_EQ(w.menu("CEVesion").caption(), "中文版");
  EXPECT_EQ(run().MsgTitle, "Information");

  // At load the English interface leaves the menu at its design caption "中文版". That is not
  // "English", so the first switch picks Chinese, sets the menu to "English" and saves "Chinese".
  EXPECT_EQ(script("menu WelcomeF CEVesion\n"
                   "check WelcomeF.CEVesion.Caption English\n"
                   "check WelcomeF.MainFun.Caption 主要功能\n"
                   "check WelcomeF.Help.Caption 帮助\n"),
            -1);
  EXPECT_EQ(setting("CEV"), "Chinese");
  EXPECT_EQ(run().MsgTitle, "提示信息");
  EXPECT_EQ(run().Captions[Caption::HideRVSheet], "隐藏标准物质推荐值");
  // A window loaded now takes the Chinese set.
  EXPECT_EQ(script("menu WelcomeF MainFun > CalRawData\ncheck PeltrixM.DataCalibration.Caption 下一步\nclose PeltrixM\n"), -1);
  EXPECT_EQ(main().caption(), "初始设置");

  // The menu now reads "English", so this switch picks English and shows "中文", a caption that
  // differs from the design caption.
  EXPECT_EQ(script("menu WelcomeF CEVesion\n"
                   "check WelcomeF.CEVesion.Caption 中文\n"
                   "check WelcomeF.MainFun.Caption MainFunctions\n"
                   "check WelcomeF.CalCEleOxi.Caption \"Calculation coefficient of element and oxide\"\n"),
            -1);
  EXPECT_EQ(setting("CEV"), "English");
  EXPECT_EQ(run().MsgTitle, "Information");
  EXPECT_EQ(script("menu WelcomeF MainFun > CalRawData\ncheck PeltrixM.DataCalibration.Caption \"Calibration + Correction\"\n"), -1);
  // The trailing space is part of the expected caption.
  EXPECT_EQ(main().caption(), "Peltrix - Initial Setting ");

  // The next start shows the design caption again.
  shell::InstallShellWindows();
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(shell::WelcomeF().menu("CEVesion").caption(), "中文版");
}

TEST_F(Welcome, EnglishInOtherLetterCaseSelectsChinese) {
  // Only "English" in exactly this case selects English; "english" falls back to Chinese.
  save("CEV", "english");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(shell::WelcomeF().menu("MainFun").caption(), "主要功能");
}

TEST_F(Welcome, OnLineMenuAsksAndOpensTheMainWindowWithItsTitle) {
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  // Answering No leaves the item unchecked, OnlineMode at 0 and PeltrixM hidden.
  EXPECT_EQ(script("answer No \"Please ensure that you have made a complete analysis list!\"\n"
                   "menu WelcomeF MainFun > CalRawDataontime\n"
                   "check WelcomeF.CalRawDataontime.Checked 0\n"),
            -1);
  EXPECT_EQ(run().OnlineMode, 0);
  EXPECT_FALSE(main().visible());
  EXPECT_EQ(script("answer Yes \"Please ensure that you have made a complete analysis list!\"\n"
                   "menu WelcomeF MainFun > CalRawDataontime\n"
                   "check WelcomeF.CalRawDataontime.Checked 1\n"
                   "wait PeltrixM\n"),
            -1);
  EXPECT_EQ(ui::app().headless().shown().back().request.title, "Information");
  EXPECT_EQ(run().OnlineMode, 1);
  EXPECT_EQ(main().caption(), "Major setting for calculation in time");
  // Unchecking never asks, and it leaves the main window open with the on-line caption.
  EXPECT_EQ(script("menu WelcomeF MainFun > CalRawDataontime\ncheck WelcomeF.CalRawDataontime.Checked 0\n"), -1);
  EXPECT_EQ(run().OnlineMode, 0);
  EXPECT_TRUE(main().visible());
  EXPECT_EQ(main().caption(), "Major setting for calculation in time");
}

TEST_F(Welcome, ContentViewerMenusSaveTheChoiceAndStartTheViewer) {
  ASSERT_EQ(start(), -1);
  // Clearing the list drops the Ostrelle start, so only viewer starts are counted.
  started_.clear();
  EXPECT_EQ(script("menu WelcomeF Tips\n"), -1);
  EXPECT_EQ(setting("ShowContent"), "ImportantInformation");
  EXPECT_EQ(script("menu WelcomeF Reference\n"), -1);
  EXPECT_EQ(setting("ShowContent"), "ReferenceList");
  // While Brevilo starts, startViewer shows no box.
  EXPECT_TRUE(ui::app().headless().shown().empty());
  startsSucceed_ = false;  // a viewer that cannot start is named, with where it belongs
  // "answer OK" supplies the reply to the box that startViewer shows when Brevilo cannot start.
  EXPECT_EQ(script("answer OK\nmenu WelcomeF MainFun > CalCEleOxi\n"), -1);
  EXPECT_EQ(setting("ShowContent"), "ElementOxide");
  // startViewer tries Brevilo on every menu click, even when the start fails, so there are three
  // entries.
  EXPECT_EQ(started_, (std::vector<std::string>{"Brevilo", "Brevilo", "Brevilo"}));
  ASSERT_EQ(shownPrompts().size(), 1u);
  EXPECT_NE(shownPrompts()[0].find("Brevilo"), std::string::npos) << shownPrompts()[0];
  EXPECT_NE(shownPrompts()[0].find(program_.string()), std::string::npos) << shownPrompts()[0];
}

TEST_F(Welcome, UpdateRecordsPrintAtMostNineLinesOnce) {
  std::string text;
  // Twenty CRLF lines check both the nine-line limit and the stripping of '\r'.
  for (int i = 1; i <= 20; ++i) text += "record " + std::to_string(i) + "\r\n";
  writeFile(program_ / "CommonParameters" / "UpdateRecords.txt", text);
  ASSERT_EQ(start(), -1);
  // The second click prints nothing, because RecordsShown is already 1.
  EXPECT_EQ(script("menu WelcomeF UpdateRecordM\nmenu WelcomeF UpdateRecordM\n"), -1);
  const auto& printed = shell::WelcomeF().printed();
  ASSERT_EQ(printed.size(), 9u);
  EXPECT_EQ(printed[0].text, "record 1");
  EXPECT_EQ(printed[8].text, "record 9");
  EXPECT_GT(printed[1].y, printed[0].y);

  shell::InstallShellWindows();
  // resetRunState clears RecordsShown, so a new start may print again; a four-line file prints all
  // four lines.
  resetRunState();
  writeFile(program_ / "CommonParameters" / "UpdateRecords.txt", "a\nb\nc\nd\n");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(script("menu WelcomeF UpdateRecordM\n"), -1);
  EXPECT_EQ(shell::WelcomeF().printed().size(), 4u);
  EXPECT_EQ(run().RecordsShown, 1);
}

TEST_F(Welcome, ProgressLineAndClosing) {
  ASSERT_EQ(start(), -1);
  // setProgress reaches the RunIndicator label through the progress subscription made in
  // InstallShellWindows.
  setProgress("Loading Analysis List!");
  EXPECT_EQ(shell::WelcomeF().get<ui::Label>("RunIndicator").caption(), "Loading Analysis List!");
  EXPECT_EQ(services().startupCaption(), "Peltrix 11.8");
  // Closing the welcome window runs its unload handler, which ends the program with code 0.
  EXPECT_EQ(script("close WelcomeF\n"), 0);
}

}  // namespace
}  // namespace peltrix::testing
