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
  });
  if (code == 0 && setup::FolderSetupLeftUndone()) {
    std::cerr << "Ostrelle: the result folders were not written (PersonalizedSetting/Setting.txt is unchanged)\n";
    return 1;
  }
  return code;
}
