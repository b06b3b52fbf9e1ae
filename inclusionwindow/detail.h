// Inside the inclusion window's library: what the design, the settings
// handlers and the host-subtraction handlers share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/variant.h"
#include "inclusions/run_bridge.h"
#include "inclusionwindow/inclusion_window.h"
#include "ui/model.h"

namespace peltrix::sheet {
class Sheet;
}
namespace peltrix::frame {
enum class CellId : std::uint8_t;
}

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::inclusionwindow::detail {

// A control of the window by name.
template <class T>
T& C(std::string_view name) {
  return Inclusion().get<T>(name);
}
inline ui::MenuItem& M(std::string_view name) { return Inclusion().menu(name); }

// While the window fills its own controls (its load, a type choice, a
// refresh), the handlers of the analyst's actions do nothing: such a fill only
// shows what the cells hold.
class Filling {
 public:
  Filling();
  ~Filling();
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;
};
bool filling();

// The current analysis n (ActiveSampNum).
int current();
// The number of a text as the boxes read it: its leading number, 0 when none.
double boxNumber(std::string_view text);
// A number as the boxes show it ("0.00"); other values as their text.
std::string boxText(const Variant& v, const char* pattern = "0.00");

// The message-box title of the program (MsgTitle).
std::string title();

// The method as the check marks of the menu show it; none when no item is marked.
std::optional<inclusions::Method> checkedMethod();
// The method as "Information" G81 names it.
std::optional<inclusions::Method> cellMethod();

// The element symbol of channel p (IsotopeTable column 2), "" outside the channels.
std::string symbolOf(int channel);
// The 1-based position of the entry a list shows (0 when none).
int shownPosition(const ui::ComboBox& list);

// Brings the calculation workbook forward with "Information" in front (when
// the workbook has it).
void showInformationSheet();

// A sheet of the run's workbook, or nullptr when there is no workbook or no
// such sheet.
sheet::Sheet* runSheetIfAny(std::string_view name);
// A fixed cell of the run's workbook; nothing without the workbook or the
// cell's sheet.
std::optional<Variant> bookCell(frame::CellId id);

// Whether the signal selection window's "Calculate inclusion/host ratio" has its check mark.
bool ihRatioChecked();

// Runs a handler of the analyst's action: a failure that its own steps do not
// handle (a sheet or cell the workbook lacks) is reported in a message box
// naming the action, and the program and the calculation stay open.
void guarded(std::string_view action, const std::function<void()>& handler);

// The handlers (design time) and the steps they share.
void attachSettingHandlers(ui::Window& w);
void attachHostHandlers(ui::Window& w);
void FormLoad(ui::Window& w);
void FormUnload();

}  // namespace peltrix::inclusionwindow::detail
