// Ostrelle, the folder-setup program: it ends at once when the result folders
// are set; otherwise it shows its window (driven by a UI script when headless).
// A run that shows the window and writes no folders ends with exit code 1.
#include <csignal>
#include <iostream>

#include "setup/folder_setup.h"
#include "ui/program_main.h"

int main(int argc, char** argv) {
  // A file-size limit reached while writing (ulimit -f) is a failed write like a
  // full disk, answered with a message, never the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);
  using namespace peltrix;
  const int code = ui::programMain(argc, argv, "Ostrelle", [] {
    setup::InstallSetupWindow();
    return setup::StartFolderSetup();
  }, ui::programHelp("Ostrelle",
                     "Ostrelle records Peltrix's laser and solution result folders: it ends at once when they are "
                     "set, otherwise it\nshows its window \"Setting Peltrix\". A run that writes no folders ends "
                     "with exit code 1.",
                     "files: PersonalizedSetting/Setting.txt beside the program: line 1 the laser result folder, "
                     "line 2 the solution\n  result folder (full paths); without windows, write it by hand.\n"
                     "The user guide: docs/first-start.md of the source tree."));
  if (code == 0 && setup::FolderSetupLeftUndone()) {
    std::cerr << "Ostrelle: the result folders were not written (PersonalizedSetting/Setting.txt is unchanged)\n";
    return 1;
  }
  return code;
}
