// The single-pulse export window ExportSPData, and the installation of the
// report windows.
#include <memory>
#include <stdexcept>

#include "common/run_state.h"
#include "reports/run_bridge.h"
#include "reportwindow/report_windows.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/window_slot.h"

namespace peltrix::reportwindow {

using namespace peltrix::ui;

namespace detail {
// Builds the OutputReport window; InstallReportWindows calls it before it registers ExportSPData.
void installOutputReport();
}

namespace {

// Holds the ExportSPData window that InstallReportWindows registers.
WindowSlot slot;

void saveOneClick() {
  // A failure while saving is shown to the analyst with the exception's text and goes no further
  // than this handler.
  ui::handleFailure([&] { reports::SaveOneSPData(); },
                    [&](const std::exception& e) {
                      msgBox(std::string("The single pulse data of the analysis could not be saved: ") + e.what(),
                             MsgButtons::OK, MsgIcon::Exclamation, run().MsgTitle);
                    });
}

}  // namespace

void DesignExportSPData(Window& w) {
  w.setCaption("Save the selected single pulse data");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setFont({"Arial", 9});
  w.setGeometry({0, 0, 4200, 1500});
  auto& one = w.add<CommandButton>("ExportSPData", nullptr, {240, 240, 1740, 495});
  one.setCaption("Save one SPData");
  one.setToolTip("Save the selected pulse data to one sheet.");
  auto& all = w.add<CommandButton>("ExportSPDReport", nullptr, {2160, 240, 1740, 495});
  all.setCaption("Export last report");
  all.setToolTip("Save all SP data as one separated file.");
  one.on(Event::Click, saveOneClick);
  // The second button calls the export directly, with no handler of its own for failures.
  all.on(Event::Click, [] { reports::ExportLastSPReport(); });
}

// InstallReportWindows is handed to the slot along with the request for the window.
Window& ExportSPData() { return slot.get(InstallReportWindows); }

void ShowExportSPData() { ExportSPData().show(Modality::Modeless); }

// Installing OutputReport first and then registering ExportSPData under its name with
// DesignExportSPData rebuilds both report windows together.
void InstallReportWindows() {
  detail::installOutputReport();
  slot.install("ExportSPData").setDesign(DesignExportSPData);
}

}  // namespace peltrix::reportwindow
