// The folder-setup program Ostrelle: its window SetupPeltrix asks once for the
// laser and solution result folders, creates them (a folder that is not a full
// path, cannot be created or cannot be written is refused with a message) and
// writes them to PersonalizedSetting/Setting.txt in the program folder (line 1
// the laser result folder, line 2 the solution result folder). After one
// confirmed "Next" every later start ends at once, as long as Setting.txt is
// there: without it the window is shown again.
#pragma once

#include <filesystem>
#include <functional>

namespace peltrix::ui {
class Window;
}

namespace peltrix::setup {

// The folder of the program's executable; tests replace it.
std::function<std::filesystem::path()>& programFolderSource();

// The persisted record that the folders are set (application "Ostrelle",
// section "Setup", key "FoldersSet").
bool FoldersAreSet();

// Creates the window afresh in the current application.
void InstallSetupWindow();
ui::Window& SetupPeltrix();

// Whether the file's first two lines (CR LF or LF ended) each name a full
// folder path, not a file.
bool SettingFileNamesTwoFolders(const std::filesystem::path& file);

// The program's start: shows the window unless Setting.txt names the two
// folders, or the folders are set and Setting.txt is there. Returns whether
// the window was shown.
bool StartFolderSetup();

// Whether this program run showed the window and wrote no folders ("Cancel",
// a confirmed close, a refused folder the run ended on): the program's exit
// status then says that nothing was written.
bool FolderSetupLeftUndone();

}  // namespace peltrix::setup
