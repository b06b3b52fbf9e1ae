// What the program keeps for the whole process besides the run state: the
// windows each part installs, the hooks through which the layers reach one
// another, the spreadsheet view, the front end's settings. Each part that
// keeps such state says beside it how to put it back as it was when the
// program started (a StartState at namespace scope, registered as the part is
// linked into a program); restoreStartState puts back every part of the
// program, the higher layers first, so that a window goes before the hooks
// and the application it uses.
//
// The program never calls it (one process serves one program run): a test
// program does after every test (tests/support/test_main.cpp), so that no test
// sees what another left behind.
#pragma once

#include <functional>

namespace peltrix::ui {

// The layers of layers.txt, lowest first.
enum class Layer { Platform, Frame, Steps, Windows, Programs };

class StartState {
 public:
  // Registers `restore`, which puts the part's state back as at the start.
  StartState(Layer layer, std::function<void()> restore);
  StartState(const StartState&) = delete;
  StartState& operator=(const StartState&) = delete;
};

// Puts back the state of every registered part, the highest layer first.
void restoreStartState();

}  // namespace peltrix::ui
