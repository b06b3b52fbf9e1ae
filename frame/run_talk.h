// The run's talk: what the bridges put into their steps' inputs (common/talk.h).
// Its messages and questions are the windows' message boxes (common/services.h,
// which the programs connect to their windows and a UI script answers); its
// end of a run ends the program with exit code 1, after quitting the
// calculation's spreadsheet where the step asks for it, or gives the run up
// (ui::RunWithdrawn) for the window it was started from.
#pragma once

#include "common/talk.h"

namespace peltrix::frame {

Talk& runTalk();

}  // namespace peltrix::frame
