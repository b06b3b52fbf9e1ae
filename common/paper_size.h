// The paper every printed sheet of the program is set up for: the
// laboratory's choice in PersonalizedSetting/PaperSize.txt, the first word of
// line 1 "A4" (the default) or "Letter" (letter case aside; a note may follow). Results (their chart sheets),
// reports (cover, tables, charging notice, contract) and exports print on it.
#pragma once

#include <string>

#include "common/paths.h"

namespace peltrix {

inline constexpr int kPaperA4 = 9;      // the file format's numbers
inline constexpr int kPaperLetter = 1;

struct PaperSize {
  int paperSize = kPaperA4;
  std::string problem;  // why A4 stands for what the file holds ("" when the file is missing or right)
};

// The laboratory's paper; a missing file gives A4, a file that names another
// paper (or cannot be read) gives A4 and says why in `problem`.
PaperSize ReadPaperSize(const ProgramFolder& folder);

}  // namespace peltrix
