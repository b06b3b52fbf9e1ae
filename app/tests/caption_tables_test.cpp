// The caption tables against the program's own windows: every window with a
// Chinese caption set, designed as the program designs it, holds every control
// and menu its table names, shows the table's English caption at design and
// takes its whole Chinese set (a row naming a control the window lacks would
// stop the set and leave the rows after it in English).
#include "app/tests/run_fixture.h"

#include "calibrationwindow/califigure.h"
#include "shell/captions.h"
#include "signalwindow/choose_integral.h"

namespace peltrix::testing {
namespace {

std::string captionOf(ui::Window& w, const shell::CaptionRow& row) {
  const std::string_view kind = row.kind;
  if (kind == "Form") return w.caption();
  if (kind == "Menu") return w.menu(row.control).caption();
  return dynamic_cast<ui::CaptionedControl&>(w.control(row.control)).caption();
}

// A control named twice in a table (the signal window's filter menus) shows its last row.
bool namedAgainLater(std::span<const shell::CaptionRow> rows, std::size_t i) {
  for (std::size_t j = i + 1; j < rows.size(); ++j)
    if (std::string_view(rows[j].control) == rows[i].control && std::string_view(rows[j].kind) == rows[i].kind)
      return true;
  return false;
}

class CaptionTables : public RunTest {};

TEST_F(CaptionTables, EveryProgramWindowTakesItsWholeSet) {
  signalwindow::InstallSignalSelectionWindow();
  calibrationwindow::InstallCalibrationWindow();
  for (std::string_view table : shell::CaptionTableWindows()) {
    const std::string name(table);
    SCOPED_TRACE(name);
    ui::Window* w = ui::app().findWindow(name);
    ASSERT_NE(w, nullptr) << "the program has no window " << name;
    // The design alone: the windows' loads need a run.
    w->onLoad([] {});
    w->load();
    const auto rows = shell::CaptionTable(name);
    for (const shell::CaptionRow& row : rows) {
      EXPECT_NO_THROW(EXPECT_EQ(captionOf(*w, row), row.english) << (*row.control ? row.control : "(title)"))
          << row.control;
    }
    EXPECT_NO_THROW(shell::ApplyChineseCaptions(*w)) << "a row names a control the window lacks";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (namedAgainLater(rows, i)) continue;
      EXPECT_NO_THROW(EXPECT_EQ(captionOf(*w, rows[i]), rows[i].chinese) << rows[i].control);
    }
  }
}

}  // namespace
}  // namespace peltrix::testing
