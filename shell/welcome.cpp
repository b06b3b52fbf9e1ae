/*
 * Builds and runs the program's start-up window and installs the shell's main and administrator
 * windows. InstallShellWindows creates fresh windows, points the progress line at the RunIndicator
 * label and wires the Services callbacks. Loading the welcome window runs startupSequence, which
 * reads the saved language, applies captions, starts the companion Ostrelle and reads the two
 * result folders from Setting.txt. When that file is missing or wrong, the program ends with code
 * 1. Menu handlers toggle on-line mode, save ShowContent and start Brevilo, print update records
 * once per run and switch the language. shellAtStart unsubscribes the progress line, drops the
 * windows and restores the environment; WelcomeF, PeltrixM and ConfirmAdminstrator throw while no
 * windows are installed.
 */
#include "shell/welcome.h"

#include <fstream>
#include <memory>
#include <stdexcept>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/services.h"
#include "common/text_file.h"
#include "shell/admin.h"
#include "shell/captions.h"
#include "shell/main_setting.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/notice.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::shell {

namespace {

// showHelp is left unset, so the Help menu does nothing unless something assigns it.
ShellEnvironment defaultEnvironment() {
  ShellEnvironment e;
  e.programFolder = [] { return ui::appFolder(); };
  e.startCompanion = [](std::string_view name) { return ui::startCompanion(name); };
  return e;
}

// One object owns all three windows, so InstallShellWindows and shellAtStart can replace or drop
// them together.
struct ShellWindows {
  ui::Window welcome{"WelcomeF"};
  ui::Window main{"PeltrixM"};
  ui::Window admin{"ConfirmAdminstrator"};
};

std::unique_ptr<ShellWindows>& windows() {
  ui::app();  // constructed first, so the application outlives the windows
  static std::unique_ptr<ShellWindows> w;
  return w;
}

// An id of 0 means there is no subscription; both unsubscribe sites test for it.
int& progressSubscription() {
  static int id = 0;
  return id;
}

// Text that can name a folder: UTF-8 without control characters.
bool validFolderText(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6 (two bytes), 0xE4 >> 4 is
    // 14 (three bytes), and bytes 0x80–0xBF match no case, give 0 and are rejected.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // Each following byte must have the form 10xxxxxx.
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string settingText(std::string_view key) {
  return ui::getSetting(kSettingsApp, kSettingsSection, key);
}

void startViewer(const char* content) {
  // A failure to save ShowContent is ignored, so the viewer is still started.
  ui::ignoreFailure([&] { ui::saveSetting(kSettingsApp, kSettingsSection, "ShowContent", content); });
  // The viewer is a program of its own beside this one: where it is missing,
  // the menu says so instead of doing nothing.
  const ui::StartResult viewer = shellEnvironment().startCompanion("Brevilo");
  if (!viewer)
    ui::msgBox("The content viewer Brevilo, which shows this window, could not be started (" + viewer.error +
                   "). It belongs in the program folder " + shellEnvironment().programFolder().string() +
                   ", beside Peltrix.",
               ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
}

// Design captions are English except the language menu. The Chinese path therefore rewrites the
// welcome captions and sets the menu to "English", while the English path keeps the design
// captions, including "中文版".
void applyLanguageAtLoad(ui::Window& w) {
  if (!EnglishInterface()) {
    ChineseWelcomeF(w);
    ChineseSharedCaptions();
    w.menu("CEVesion").setCaption("English");
  } else {
    EnglishSharedCaptions();
  }
}

void startupSequence(ui::Window& w) {
  RunState& r = run();
  // A failure to read CEV ends the program through failProgram instead of starting with an unknown
  // language.
  ui::handleFailure([&] { r.UILanguage = settingText("CEV"); },
                    [&](const std::exception& e) { ui::failProgram("Read the interface language", e.what()); });
  // Captions and MsgTitle are set before any box below, so the notices use the chosen language.
  applyLanguageAtLoad(w);
  w.setCaption(w.caption() + " " + std::string(kProgramVersion));
  r.AppFolder = shellEnvironment().programFolder().string();
  // The background picture and the picture at its right (a time-resolved
  // signal with its intervals), from the program's parameter folder.
  w.setPicture(commonParameterFile("StartupBackground.png").string());
  w.get<ui::Image>("Picture").setPicture(commonParameterFile("StartupSignal.png").string());

  const ui::StartResult setup = shellEnvironment().startCompanion("Ostrelle");
  if (!setup) ui::failProgram("Start the folder-setup program Ostrelle", setup.error);

  const fs::path settingFile = personalizedSettingFile("Setting.txt");
  // A missing file is caught here, before ReadSaveFolders, so a first start gets guidance instead
  // of a read error.
  if (!fs::exists(settingFile)) {
    // In the interface's language; on a desktop it stands in front of the
    // folder-setup window, headless it says how to write the file by hand.
    ui::reportNotice(FoldersNotSetMessage(settingFile, static_cast<bool>(ui::noticeShower())), r.MsgTitle);
    ui::endProgram(1);
  }
  try {
    ReadSaveFolders();
  } catch (const ParameterFileError& e) {
    // Every check failure in ReadSaveFolders, including an unreadable file, arrives here as a
    // ParameterFileError.
    ui::app().frontEnd().reportFailure(SettingFileMessage(e));
    ui::endProgram(1);
  }
}

void onLineMenu(ui::Window& w) {
  ui::MenuItem& item = w.menu("CalRawDataontime");
  // Unchecking never asks and leaves PeltrixM as it is; only checking needs a Yes.
  if (item.checked()) {
    item.setChecked(false);
    run().OnlineMode = false;
    return;
  }
  if (ui::msgBox("Please ensure that you have made a complete analysis list!", ui::MsgButtons::YesNo,
                 ui::MsgIcon::Question, run().MsgTitle) != ui::MsgYes)
    return;
  item.setChecked(true);
  run().OnlineMode = true;
  PeltrixM().setCaption("Major setting for calculation in time");
  PeltrixM().show();
}

void updateRecords(ui::Window& w) {
  RunState& r = run();
  // Records print at most once per run; resetRunState clears the flag.
  if (r.RecordsShown == 1) return;
  std::ifstream in(commonParameterFile("UpdateRecords.txt"));
  std::string line;
  // Reading stops after nine lines, at end of file or on a stream error.
  for (int i = 1; i <= 9 && in && std::getline(in, line); ++i) {
    // Dropping the trailing '\r' lets CRLF files print without it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    w.print(line);
  }
  r.RecordsShown = 1;
}

// The branch follows the menu's current caption, not the saved setting: "English" on the menu
// means the interface is Chinese now, so the switch goes to English. A save failure is not caught
// here.
void switchLanguage(ui::Window& w) {
  RunState& r = run();
  ui::MenuItem& menu = w.menu("CEVesion");
  if (menu.caption() != "English") {
    r.UILanguage = std::string("Chinese");
    menu.setCaption("English");
    ChineseWelcomeF(w);
    ChineseSharedCaptions();
  } else {
    r.UILanguage = std::string("English");
    menu.setCaption("中文");
    ApplyEnglishCaptions(w);
    EnglishSharedCaptions();
  }
  ui::saveSetting(kSettingsApp, kSettingsSection, "CEV", r.UILanguage);
}

}  // namespace

// Tests can replace members of this shared environment; ResetShellEnvironment and shellAtStart
// restore the real one.
ShellEnvironment& shellEnvironment() {
  static ShellEnvironment e = defaultEnvironment();
  return e;
}

void ResetShellEnvironment() { shellEnvironment() = defaultEnvironment(); }

namespace {
// No window installed, nothing listening to the progress line, the
// environment of the real program.
const ui::StartState shellAtStart(ui::Layer::Windows, [] {
  // The unsubscribe comes first, so the progress line no longer calls WelcomeF, which would throw
  // once the windows are gone.
  if (progressSubscription()) ui::app().progress().unsubscribe(progressSubscription());
  progressSubscription() = 0;
  windows().reset();
  ResetShellEnvironment();
});
}  // namespace

// Two texts per language: one for a desktop, where the folder window can be answered, and one for
// headless use, which explains how to write the file by hand.
std::string FoldersNotSetMessage(const fs::path& settingFile, bool withWindows) {
  const std::string file = settingFile.string();
  if (withWindows) {
    if (!EnglishInterface())
      return "正在设置结果文件夹：" + file +
             " 尚不存在。请在窗口“设置 Peltrix”中选择激光和溶液结果文件夹，点击“下一步”确认，然后重新启动 Peltrix。";
    return "The result folders are being set up: " + file +
           " does not exist yet. Choose the laser and solution result folders in the window "
           "\"Setting Peltrix\" and confirm them with \"Next\", then start Peltrix again.";
  }
  // Without windows nobody can answer the folder window: the file is written by hand.
  if (!EnglishInterface())
    return "结果文件夹尚未设置：" + file +
           " 不存在。无窗口运行时请自行创建该文件：第 1 行为激光结果文件夹的完整路径，第 2 行为溶液结果文件夹的完整路径"
           "（例如 printf '%s\\n' /data/LA /data/SOL > " + file +
           "），或在桌面上启动 Ostrelle 选择文件夹，然后重新启动 Peltrix。";
  return "The result folders are not set: " + file +
         " does not exist yet. Without windows, write that file yourself: line 1 the full path of the laser result "
         "folder, line 2 that of the solution result folder (for example printf '%s\\n' /data/LA /data/SOL > " +
         file + "), or start Ostrelle on a desktop to choose them; then start Peltrix again.";
}

std::string SettingFileMessage(const ParameterFileError& e) {
  return "The result folders cannot be read from " + e.file().string() + ": " +
         (e.line() > 0 ? "line " + std::to_string(e.line()) + " " : std::string("the file ")) + e.problem() +
         ". Correct the file (line 1 the full path of the laser result folder, line 2 that of the solution result "
         "folder), or delete it and start Peltrix again to choose the folders in the window \"Setting Peltrix\".";
}

// Only the first two lines are checked and extra lines are ignored. Each line is checked in order
// for: missing, blank (spaces and tabs only), invalid text, not absolute, and existing but not a
// folder. A path that does not exist is accepted.
void ReadSaveFolders() {
  const fs::path file = personalizedSettingFile("Setting.txt");
  std::vector<std::string> lines;
  ui::handleFailure([&] { lines = readTextLines(file); },
                    [&](const std::exception& e) {
                      throw ParameterFileError(file, 0, std::string("cannot be read (") + e.what() + ")");
                    });
  const char* const what[] = {"the laser result folder", "the solution result folder"};
  for (std::size_t i = 0; i < 2; ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string should = std::string(": it should hold the full path of ") + what[i];
    if (lines.size() <= i) throw ParameterFileError(file, line, "is missing" + should);
    const std::string& text = lines[i];
    if (text.find_first_not_of(" \t") == std::string::npos) throw ParameterFileError(file, line, "is empty" + should);
    if (!validFolderText(text))
      throw ParameterFileError(file, line, "holds characters that no folder name holds (a control character or "
                                           "bytes that are not UTF-8 text)" + should);
    if (!fs::path(text).is_absolute())
      throw ParameterFileError(file, line, "(\"" + text + "\") is not a full folder path" + should);
    std::error_code ec;
    // The error_code overloads do not throw; if a check fails, exists returns false and the line
    // is accepted.
    if (fs::exists(text, ec) && !fs::is_directory(text, ec))
      throw ParameterFileError(file, line, "(\"" + text + "\") names a file, not a folder" + should);
  }
  // The folders are stored only after both lines pass, so a rejected file leaves the earlier
  // values in place. The text is stored untrimmed.
  run().LaserOutputFolder = lines[0];
  run().SolutionOutputFolder = lines[1];
}

void DesignWelcomeF(ui::Window& w) {
  w.setCaption(std::string(kProgramName));
  w.setBorderStyle(ui::BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 10650, 7785});
  w.setStartPosition(ui::StartPosition::CenterScreen);
  w.setFont({"Times New Roman", 9});

  auto& picture = w.add<ui::Image>("Picture", nullptr, {6600, 600, 3750, 4950});
  picture.setStretch(true);
  auto& indicator = w.add<ui::Label>("RunIndicator", nullptr, {900, 6495, 0, 0});
  indicator.setAutoSize(true);
  indicator.setFont({"Times New Roman", 18});
  indicator.setForeColor(ui::colors::Blue);
  indicator.setBackColor(ui::colors::TooltipBackground);

  ui::MenuItem& mainFun = w.addMenu("MainFun", "MainFunctions");
  ui::MenuItem& calRaw = mainFun.add("CalRawData", "Calculate raw data off-line");
  calRaw.setShortcut("Ctrl+R");
  ui::MenuItem& change = mainFun.add("ChangeCalData", "Change calculated data");
  change.setShortcut("Ctrl+C");
  ui::MenuItem& online = mainFun.add("CalRawDataontime", "Calculate raw data on-line");
  ui::MenuItem& oxide = mainFun.add("CalCEleOxi", "Calculation coefficient of element and oxide");
  ui::MenuItem& tips = w.addMenu("Tips", "SignalSelectionTips");
  ui::MenuItem& reference = w.addMenu("Reference", "ReferencesForCitation");
  ui::MenuItem& records = w.addMenu("UpdateRecordM", "UpdateRecords");
  ui::MenuItem& language = w.addMenu("CEVesion", "中文版");
  ui::MenuItem& help = w.addMenu("Help", "Help");

  // The handlers capture w by reference; this is valid because the window lives inside
  // ShellWindows until the next install or reset.
  calRaw.on([] { PeltrixM().show(); });
  change.on([] {
    // This opens the window only if another part of the program has already created it.
    if (ui::Window* reopen = ui::app().findWindow("ChangeCalibratedData")) reopen->show();
  });
  online.on([&w] { onLineMenu(w); });
  oxide.on([] { startViewer("ElementOxide"); });
  tips.on([] { startViewer("ImportantInformation"); });
  reference.on([] { startViewer("ReferenceList"); });
  records.on([&w] { updateRecords(w); });
  language.on([&w] { switchLanguage(w); });
  help.on([] {
    if (shellEnvironment().showHelp) shellEnvironment().showHelp();
  });
}

void InstallShellWindows() {
  // The old subscription is removed before the windows are replaced, so the progress line never
  // updates a destroyed label; the id is overwritten below. The function can be called repeatedly,
  // as the tests do.
  if (progressSubscription()) ui::app().progress().unsubscribe(progressSubscription());
  windows().reset();
  windows() = std::make_unique<ShellWindows>();
  ShellWindows& s = *windows();

  s.welcome.setDesign(DesignWelcomeF);
  s.welcome.onLoad([&w = s.welcome] { startupSequence(w); });
  // Closing the welcome window ends the whole program with code 0.
  s.welcome.onUnload([](bool&) { ui::endProgram(0); });

  DefinePeltrixM(s.main);

  s.admin.setDesign(DesignConfirmAdminstrator);
  s.admin.onLoad([&w = s.admin] { w.get<ui::TextBox>("AdminPassword").setPasswordChar("*"); });

  progressSubscription() = ui::app().progress().subscribe([](const std::string& text) {
    ui::Window& w = WelcomeF();
    // Text that arrives before the welcome window is loaded is not shown on the label.
    if (w.loaded()) w.get<ui::Label>("RunIndicator").setCaption(text);
  });

  Services& sv = services();
  sv.progress = [](const std::string& text) { ui::app().progress().set(text); };
  sv.message = [](const std::string& prompt, MsgStyle style, const std::string& title) {
    ui::MsgButtons b = ui::MsgButtons::OK;
    ui::MsgIcon i = ui::MsgIcon::None;
    // Each style maps to a button set and an icon; for example, YesNoCancel gets no icon and
    // OKWarning gets OK with an exclamation icon.
    switch (style) {
      case MsgStyle::OK: break;
      case MsgStyle::OKQuestion: i = ui::MsgIcon::Question; break;
      case MsgStyle::YesNoQuestion: b = ui::MsgButtons::YesNo; i = ui::MsgIcon::Question; break;
      case MsgStyle::YesNoCancel: b = ui::MsgButtons::YesNoCancel; break;
      case MsgStyle::OKCancelQuestion: b = ui::MsgButtons::OKCancel; i = ui::MsgIcon::Question; break;
      case MsgStyle::OKWarning: i = ui::MsgIcon::Exclamation; break;
    }
    return ui::msgBox(prompt, b, i, title);
  };
  sv.startupCaption = [] { return WelcomeF().caption(); };
}

ui::Window& WelcomeF() {
  // Throwing here stops handlers from reaching a window that shellAtStart has dropped or that was
  // never installed.
  if (!windows()) throw ui::StatementFailure("the program's windows are not installed");
  return windows()->welcome;
}

void HideWelcome() {
  // Before installation, or after the reset, this does nothing instead of throwing.
  if (windows()) windows()->welcome.hide();
}

ui::Window& PeltrixM() {
  if (!windows()) throw ui::StatementFailure("the program's windows are not installed");
  return windows()->main;
}

ui::Window& ConfirmAdminstrator() {
  if (!windows()) throw ui::StatementFailure("the program's windows are not installed");
  return windows()->admin;
}

}  // namespace peltrix::shell
