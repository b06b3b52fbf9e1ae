// The calibration window on a desktop: Peltrix with its Qt windows on an X
// server of its own (Xvfb; skipped without it). A generated batch runs to the
// signal selection window, "Multi-standards calibration" brings the
// calibration window, the analyst picks 29Si and makes it the normalising
// element; the window's widgets show it and its picture goes to
// desktop_shots/calibration-window.png beside the test (with
// PELTRIX_UPDATE_DOCS=1 also to docs/). Closing with "Yes"
// saves the result workbook and ends the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/workbook_frame.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/desktop_fixture.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "sheet/workbook.h"
#include "ui/qt/desktop.h"
#include "ui/qt/workbook_view.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

class CalibrationWindowDesktop : public DesktopTest {
 protected:
  CalibrationWindowDesktop() : DesktopTest("calidesk") {}
};

TEST_F(CalibrationWindowDesktop, TheWindowOnTheScreen) {
  // A batch of seven analyses.
  makeBatch({.analyses = 7});

  auto desktop = startDesktop();
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler(saveOnYes(unexpected));

  bool shown = false;
  const int code = ui::runProgram([&] {
    ASSERT_TRUE(runToSignalWindow(folders_.batch, {"LaserEleContent", "", "Silicate", "ICPQCEle", "BCR-2G"},
                                  calibrationwindow::InstallCalibrationWindow));

    signalwindow::ChooseIntegral().menu("ShowCaliFigure").choose();
    ui::Window& w = calibrationwindow::CaliFigure();
    QWidget* top = fe.widgetOf(w);
    ASSERT_TRUE(waitShown(top));
    EXPECT_FALSE(fe.widgetOf(signalwindow::ChooseIntegral())->isVisible());
    auto& elements = w.get<ui::ComboBox>("ElementName");
    elements.pick(elements.findItem("Si29"));
    w.control("ChooseNIS").userClick();
    QApplication::processEvents();

    // The widgets show what the model holds.
    auto* nis = qobject_cast<QAbstractButton*>(fe.widgetOf(w.control("ChooseNIS")));
    ASSERT_NE(nis, nullptr);
    EXPECT_TRUE(nis->isChecked());
    EXPECT_EQ(nis->text().toStdString(), "Selecting normalizing element/Si29");
    auto* element = qobject_cast<QComboBox*>(fe.widgetOf(w.control("ElementName")));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->currentText().toStdString(), "Si29");
    auto* slope = qobject_cast<QLineEdit*>(fe.widgetOf(w.control("SlopeValue")));
    ASSERT_NE(slope, nullptr);
    EXPECT_FALSE(slope->isEnabled());
    EXPECT_EQ(slope->text().toStdString(), w.get<ui::TextBox>("SlopeValue").text());
    // The results of the standards lie below the window's lower edge.
    EXPECT_GE(fe.widgetOf(w.control("ShowElement"))->y(), top->height() - 60);
    // 6270 twips of client area: about 418 pixels wide.
    EXPECT_NEAR(top->width(), 6270 / 15, 40);

    const fs::path shots = binFolder() / "desktop_shots";
    fs::create_directories(shots);
    const QImage image = top->grab().toImage();
    savePicture(image, shots / "calibration-window.png", "desktop-calibration-window");
    EXPECT_GT(colourCount(image), 8);
    EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});
    if (QWidget* book = desktop->workbookWindow()) {
      const QImage sheet = book->grab().toImage();
      saveShot(sheet, shots / "calibration-workbook.png");
    }
    // The notes box takes several lines.
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(fe.widgetOf(w.control("Ccomments"))), nullptr);
    // The workbook window followed the program to the calibration chart sheet.
    ASSERT_NE(desktop->workbookView(), nullptr);
    ASSERT_NE(desktop->workbookView()->currentSheet(), nullptr);
    EXPECT_EQ(desktop->workbookView()->currentSheet()->name(), "CaliFigure");

    // "TRA signal selection": the signal window again, in its time-resolved
    // view (the workbook on "SignalSelection", the page bar on the current
    // analysis, "Filter" available), on the element last worked on here, and
    // its "Shown" box as the chart's flag cell of that element has it.
    ui::Window& signal = signalwindow::ChooseIntegral();
    auto& page = signal.get<ui::ScrollBar>("ChangPage");
    const int current = run().ActiveSampNum + 2;
    page.setValue(page.min() != current ? page.min() : page.max());
    fe.actionOf(w.menu("ShowChooseInte"))->trigger();
    QWidget* signalTop = fe.widgetOf(signal);
    ASSERT_TRUE(waitShown(signalTop));
    EXPECT_FALSE(top->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(signal.get<ui::ComboBox>("ElementList").text(), "Si29");
    EXPECT_EQ(page.value(), current);
    EXPECT_TRUE(signal.menu("FiltePeak").enabled());
    ASSERT_NE(desktop->workbookView()->currentSheet(), nullptr);
    EXPECT_EQ(desktop->workbookView()->currentSheet()->name(), "SignalSelection");
    auto* shownBox = qobject_cast<QAbstractButton*>(fe.widgetOf(signal.control("SHElement")));
    ASSERT_NE(shownBox, nullptr);
    const sheet::Value flag = run().ExcelBook->sheet("ForFigure")->value(1, run().ActiveEleCol);
    const bool drawn = !(flag.isEmpty() || (flag.isText() && flag.text().empty()));
    EXPECT_EQ(signal.get<ui::CheckBox>("SHElement").checked(), drawn);
    EXPECT_EQ(shownBox->isChecked(), drawn) << "the box on the screen differs from the window's state";
    EXPECT_TRUE(shownBox->isEnabled());

    shown = true;
    signal.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(code, 0);
  for (const std::string& u : unexpected) ADD_FAILURE() << "unexpected message: " << u;
  bool saved = false;
  for (const auto& e : fs::directory_iterator(folders_.laser)) saved |= e.path().filename().string().ends_with("_DataSummary.xlsx");
  EXPECT_TRUE(saved);
  desktop.reset();
}

}  // namespace
