// The start-up window WelcomeF: the first window of the main program and the
// one that stays for the whole program run. Its load sets the interface
// language, records the program folder, starts the folder-setup program and
// reads the two result folders; its menus begin every task; its label
// RunIndicator is the progress line.
//
// The program's windows live in one set created by InstallShellWindows; the
// accessors below return them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/parameter_files.h"
#include "ui/process.h"

namespace peltrix::ui {
class Window;
}

namespace peltrix::shell {

inline constexpr std::string_view kProgramName = "Peltrix";
inline constexpr std::string_view kProgramVersion = "11.8";
inline constexpr std::string_view kSettingsApp = "VetraApp";
inline constexpr std::string_view kSettingsSection = "Startup";

// What the shell takes from the machine; tests replace these.
struct ShellEnvironment {
  // The folder of the program's executable.
  std::function<std::filesystem::path()> programFolder;
  // Starts a companion program ("Ostrelle", "Brevilo") from the program folder without waiting.
  std::function<ui::StartResult(std::string_view name)> startCompanion;
  // The help box of the start-up window's menu "Help"; nothing when unset.
  std::function<void()> showHelp;
};
ShellEnvironment& shellEnvironment();
void ResetShellEnvironment();

// Creates the program's windows afresh (WelcomeF, PeltrixM, ConfirmAdminstrator)
// in the current application, replacing an earlier set, and connects the run
// steps' services (progress line, message boxes, start-up caption) to them.
void InstallShellWindows();

ui::Window& WelcomeF();
// Hides the start-up window, when the program's windows are installed (a
// window shown on its own, as in a test of it, has none to hide).
void HideWelcome();
void DesignWelcomeF(ui::Window& w);

// Reads PersonalizedSetting/Setting.txt into LaserOutputFolder and
// SolutionOutputFolder. Throws ParameterFileError naming the line when the file
// cannot be read, a line is missing or empty, holds bytes that are not text,
// is not a full folder path, or names a file (a folder that does not exist yet
// is not checked here: the save and the reopening say so).
void ReadSaveFolders();
// The start-up's message for such a file: what is wrong and how to mend it.
std::string SettingFileMessage(const ParameterFileError& e);

// The text of the start-up window's message when the result folders are not
// set yet, in the interface's language: with windows (the folder-setup window
// is open) what to do there; without windows how to write the file by hand.
std::string FoldersNotSetMessage(const std::filesystem::path& settingFile, bool withWindows);

}  // namespace peltrix::shell
