// The real laser U-Pb session beside the repository (../shared/data/real/
// zircon-upb-agilent, 68 analyses KJA001 to KJA068), as its result workbooks
// must hold it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "sheet/workbook.h"

namespace peltrix::testing {

// Every file of the session's list imported, in its order, none marked: its
// row of "Information" and its sheet; no row beyond them.
inline void expectEveryRealSessionFileImported(sheet::Workbook& wb) {
  sheet::Sheet& info = *wb.sheet("Information");
  for (int a = 1; a <= 68; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "KJA%03d", a);
    EXPECT_EQ(info.text(100 + a, 1), name);
    EXPECT_EQ(info.text(100 + a, 13), "") << name;
    EXPECT_NE(wb.sheet(name), nullptr) << name;
  }
  EXPECT_EQ(info.text(169, 1), "");
}

}  // namespace peltrix::testing
