// Peltrix, the main program. On a desktop it shows its windows; headless
// (--headless, or no display) it shows the start-up window and ends, or with
// --script FILE runs a UI script against the program's windows.
#include <csignal>
#include <iostream>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "ui/program_main.h"

int main(int argc, char** argv) {
  // A file-size limit reached while writing (ulimit -f) is a failed write like a
  // full disk: the save says so and keeps the calculation, instead of the
  // signal ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  using namespace peltrix;
  const int code = ui::programMain(argc, argv, "Peltrix", [] {
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    shell::WelcomeF().show();
    return true;
  }, ui::programHelp("Peltrix",
                     "Peltrix " + std::string(shell::kProgramVersion) +
                         " turns the raw data of an ICP-MS session into a geochemistry laboratory's results: a "
                         "laser-ablation\nbatch or a solution export in, a result workbook (.xlsx) of contents, "
                         "ratios and ages and the printed report out.\nOn a desktop it opens its start-up window; "
                         "it starts Ostrelle (the result folders) and Brevilo (information windows).",
                     "files: CommonParameters/ and PersonalizedSetting/ beside the program, the laboratory's tables "
                     "and texts;\n  PersonalizedSetting/Setting.txt: line 1 the laser result folder, line 2 the "
                     "solution result folder (full paths).\n"
                     "A laser batch unattended: scripts/batch.sh FOLDER --prefix P ... (scripts/batch.sh --help "
                     "lists its options).\nThe user guide: README.md and docs/ of the source tree (docs/windows.md: "
                     "every window and menu)."));
  // A program run whose last save failed never ends as a success.
  if (code == 0 && app::SaveFailedSinceLastSave()) {
    std::cerr << "Peltrix: the results were not saved (the last save failed; see its message)\n";
    return 1;
  }
  return code;
}
