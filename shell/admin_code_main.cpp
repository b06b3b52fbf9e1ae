// peltrix-admin-code: sets the laboratory's administrator code. The code is
// read from standard input (never from the command line, where other users and
// the shell's history would see it); the settings keep only its salted record.
//   peltrix-admin-code             the new code, three letters and four digits, on standard input
//   peltrix-admin-code --default   the built-in default code is in force again
#include <iostream>
#include <string>

#include "shell/admin.h"
#include "ui/help_option.h"
#include "ui/settings.h"

int main(int argc, char** argv) {
  using namespace peltrix;
  const std::string usage =
      "usage: peltrix-admin-code [--default]\n"
      "  reads the new administrator code (three letters and four digits) from standard input\n";
  if (ui::printedHelp(argc, argv, usage + "  --default   the built-in default code is in force again\n")) return 0;
  const std::string settings = ui::settingsFile("VetraApp").string();
  try {
    if (argc == 2 && std::string(argv[1]) == "--default") {
      shell::ForgetAdminCode();
      std::cout << "The built-in administrator code is in force again (" << settings << ").\n";
      return 0;
    }
    if (argc != 1) {
      std::cerr << usage;
      return 2;
    }
    std::string code;
    if (!std::getline(std::cin, code)) {
      std::cerr << "peltrix-admin-code: no code on standard input\n" << usage;
      return 2;
    }
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!shell::IsAdminCodeForm(code)) {
      std::cerr << "peltrix-admin-code: an administrator code is three letters followed by four digits "
                   "(for example abc1234); nothing was changed\n";
      return 2;
    }
    shell::SaveAdminCode(code);
    std::cout << "The administrator code was set: its salted record is kept in " << settings << ".\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "peltrix-admin-code: the code could not be saved in " << settings << ": " << e.what() << "\n";
    return 1;
  }
}
