// The result charts on a desktop: Peltrix with its Qt windows on an X server
// of its own (Xvfb; skipped without it). A generated batch runs to the signal
// selection window, "Multi-standards calibration" brings the calibration
// window with the sheet "CaliFigure", the analyst picks La139, and "Display" >
// "REE patterns" shows the sheet "Figures". The workbook window draws the
// calibration chart (every standard analysis in its colour, the blue fit
// line) and the REE patterns (every analysis of a chart in its colour); their
// pictures go to desktop_shots/ beside the test and, with
// PELTRIX_UPDATE_DOCS=1, to docs/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTableView>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <algorithm>
#include <string>

#include "app/laser_run.h"
#include "app/save_close.h"
#include "calibrationwindow/califigure.h"
#include "charts/result_charts.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/workbook_frame.h"
#include "sheet/chart.h"
#include "sheet/workbook.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/desktop_fixture.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/chart_view.h"
#include "ui/qt/desktop.h"
#include "ui/qt/workbook_view.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

std::map<QRgb, int> colours(const QImage& image) {
  std::map<QRgb, int> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++out[image.pixel(x, y) & 0xFFFFFF];
  return out;
}

// The chart's picture as the workbook window draws it, saved for the docs.
QImage shot(ui::qt::ChartView* view, const std::string& name) {
  QApplication::processEvents();
  const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const fs::path shots = binFolder() / "desktop_shots";
  fs::create_directories(shots);
  savePicture(image, shots / (name + ".png"), name);
  return image;
}

int near(const std::map<QRgb, int>& counts, std::int32_t rgb) {
  int n = 0;
  for (const auto& [c, count] : counts) {
    const int dr = static_cast<int>((c >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
    const int dg = static_cast<int>((c >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
    const int db = static_cast<int>(c & 0xFF) - (rgb & 0xFF);
    if (std::abs(dr) + std::abs(dg) + std::abs(db) <= 60) n += count;  // antialiased edges blend
  }
  return n;
}

class ResultChartsDesktop : public DesktopTest {
 protected:
  ResultChartsDesktop() : DesktopTest("chartdesk", "1600x1200x24") {}
};

TEST_F(ResultChartsDesktop, CalibrationChartAndREEPatternsOnTheScreen) {
  makeBatch({.analyses = 12});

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
    auto& elements = w.get<ui::ComboBox>("ElementName");
    elements.pick(elements.findItem("La139"));
    // A standard other than the first highlighted, so the first shows its own colour.
    auto& standards = w.get<ui::ComboBox>("Standards");
    if (standards.listCount() > 2) standards.pick(2);
    QApplication::processEvents();

    ui::qt::WorkbookView* book = desktop->workbookView();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->showSheet("CaliFigure"));
    QApplication::processEvents();
    ASSERT_FALSE(book->charts().empty());
    ui::qt::ChartView* calibration = book->charts().front();
    const QImage calibrationImage = shot(calibration, "desktop-calibration-chart");
    const auto calibrationColours = colours(calibrationImage);
    const std::size_t M = calibration->chart().series.size() - 1;
    EXPECT_GT(M, 3u);
    for (std::size_t k = 1; k <= M; ++k) {
      if (static_cast<int>(k) == run().ActiveStdNum) continue;  // highlighted in red
      const std::int32_t rgb = sheet::paletteColor(charts::calibrationStandardColor(static_cast<long long>(k)));
      EXPECT_GT(near(calibrationColours, rgb), 10) << "standard analysis " << k;
    }
    EXPECT_GT(near(calibrationColours, 0x0000FF), 200) << "the fit line";

    w.menu("ShowREE").choose();
    EXPECT_EQ(frame::spreadsheetView().activeSheet, "Figures");
    ASSERT_TRUE(book->showSheet("Figures"));
    QApplication::processEvents();
    ASSERT_FALSE(book->charts().empty());
    ui::qt::ChartView* ree = book->charts().front();
    EXPECT_EQ(ree->chart().series.size(), 10u);
    const auto reeColours = colours(shot(ree, "desktop-ree-diagram"));
    for (std::size_t s = 0; s < 10; ++s)
      EXPECT_GT(near(reeColours, sheet::seriesColor(s)), 5) << "REE slot " << s + 1;  // its legend entry at least
    shown = true;
    w.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(unexpected.empty()) << (unexpected.empty() ? "" : unexpected.front());
  desktop.reset();
}

// Where the standards' points stand on the calibration chart's picture: the
// right and top ends of the pixels in their colours above the legend, as
// shares of the picture's width and height from its left and bottom edge.
struct Spread {
  double right = 0, top = 0;
  int pixels = 0;
};
Spread standardsSpread(const QImage& image, std::size_t standards) {
  std::vector<std::int32_t> rgb;
  for (std::size_t k = 1; k <= standards; ++k)
    rgb.push_back(sheet::paletteColor(charts::calibrationStandardColor(static_cast<long long>(k))));
  Spread s;
  const int above = static_cast<int>(0.85 * image.height());  // the legend below
  for (int y = 0; y < above; ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      for (std::int32_t want : rgb) {
        const int d = std::abs(qRed(c) - ((want >> 16) & 0xFF)) + std::abs(qGreen(c) - ((want >> 8) & 0xFF)) +
                      std::abs(qBlue(c) - (want & 0xFF));
        if (d > 30) continue;
        ++s.pixels;
        s.right = std::max(s.right, static_cast<double>(x) / image.width());
        s.top = std::max(s.top, 1.0 - static_cast<double>(y) / image.height());
        break;
      }
    }
  return s;
}

// The analyst normalises the calibration (contents to the analysis total,
// 29Si the normalising element, as the main job does) through the window's
// controls: the chart's axes follow, and the standards' points stand spread
// over the plot, not heaped at its origin.
TEST_F(ResultChartsDesktop, CalibrationChartFollowsTheNormalisation) {
  makeBatch({.analyses = 12});
  auto desktop = startDesktop();
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler(saveOnYes(unexpected));

  bool checked = false;
  const int code = ui::runProgram([&] {
    ASSERT_TRUE(runToSignalWindow(folders_.batch, {"LaserEleContent", "", "Silicate", "ICPQCEle", "BCR-2G"},
                                  calibrationwindow::InstallCalibrationWindow));
    signalwindow::ChooseIntegral().menu("ShowCaliFigure").choose();
    ui::Window& w = calibrationwindow::CaliFigure();
    ASSERT_TRUE(waitShown(fe.widgetOf(w)));
    // The workbook window shows the chart of the element the window opened with.
    ui::qt::WorkbookView* book = desktop->workbookView();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->showSheet("CaliFigure"));
    ASSERT_TRUE(waitUntil([&] { return !book->charts().empty() && book->charts().front()->isVisible(); }));
    const QImage before = book->charts().front()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto* elements = qobject_cast<QComboBox*>(fe.widgetOf(w.control("ElementName")));
    ASSERT_NE(elements, nullptr);
    const int si = elements->findText("Si29");
    ASSERT_GE(si, 0);
    elements->setCurrentIndex(si);
    emit elements->activated(si);
    QWidget* normalise = fe.widgetOf(w.control("ChooseNIS"));
    ASSERT_NE(normalise, nullptr);
    QTest::mouseClick(normalise, Qt::LeftButton, {}, normalise->rect().center());
    ASSERT_TRUE(w.get<ui::CheckBox>("ChooseNIS").checked());

    // The desktop redraws after the action's events (waited for, under any
    // load): the picture changes, the points spread over the plot.
    Spread spread;
    std::size_t standards = 0;
    const bool spreadOut = waitUntil(
        [&] {
          if (book->charts().empty()) return false;
          ui::qt::ChartView* chart = book->charts().front();
          standards = chart->chart().series.size() - 1;
          const QImage now = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
          if (now == before) return false;
          spread = standardsSpread(now, standards);
          return spread.pixels > 0 && spread.right > 0.45 && spread.top > 0.45;
        });
    EXPECT_GT(standards, 3u);
    EXPECT_TRUE(spreadOut) << "the points reach " << spread.right << " of the width and " << spread.top
                           << " of the height (" << spread.pixels << " pixels)";
    checked = true;
    w.unload();  // "Yes": saved, the program ends
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(unexpected.empty()) << (unexpected.empty() ? "" : unexpected.front());
  desktop.reset();
}

// The charts of a sheet fill the workbook window's view: their right and
// bottom edges reach the view's (within a few pixels), none reaches beyond it,
// none covers another. Empty when they do; else what is wrong.
std::string chartsFill(ui::qt::WorkbookView* book) {
  const QRect port(QPoint(0, 0), book->table()->viewport()->size());
  QRect all;
  std::string wrong;
  const auto& charts = book->charts();
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const QRect g = charts[i]->geometry();
    all = all.united(g);
    if (!port.adjusted(-2, -2, 2, 2).contains(g)) wrong += " a chart leaves the view;";
    for (std::size_t j = i + 1; j < charts.size(); ++j)
      if (g.intersected(charts[j]->geometry()).width() > 1 && g.intersected(charts[j]->geometry()).height() > 1)
        wrong += " two charts overlap;";
  }
  const int across = port.width() - all.right(), down = port.height() - all.bottom();
  if (std::max(across, down) > 6)
    wrong += " the charts end " + std::to_string(across) + " px short of the view's right edge and " +
             std::to_string(down) + " px short of its bottom (view " + std::to_string(port.width()) + " x " +
             std::to_string(port.height()) + ")";
  return wrong;
}

// The smallest text of the charts of the sheet shown, pixels.
int smallestChartText(ui::qt::WorkbookView* book) {
  int smallest = 1000;
  for (ui::qt::ChartView* c : book->charts())
    smallest = std::min(smallest, ui::qt::chartTextPixels(c->chart(), QSizeF(c->size())));
  return smallest;
}

class ChartsOnScreen : public DesktopTest, public ::testing::WithParamInterface<const char*> {
 protected:
  ChartsOnScreen() : DesktopTest("chartscreen", std::string(GetParam()) + "x24") {}
};
INSTANTIATE_TEST_SUITE_P(Screens, ChartsOnScreen, ::testing::Values("1366x768", "1920x1080"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A U-Pb run: its charts of "SignalSelection" (the signal, the ratios, the
// concordia and the REE patterns where the run draws them) beside the signal selection
// window, then the calibration chart beside the calibration window, each sheet
// filling the workbook window as the desktop places it; shrunk to 900 x 650 the
// charts still fill it and their texts stay at kMinChartTextPixels at least.
TEST_P(ChartsOnScreen, ChartsFillTheWorkbookWindowAndKeepReadableLabels) {
  const std::string size = GetParam();
  makeBatch({.analyses = 20, .kind = samplegen::Kind::UPb});
  auto desktop = startDesktop();
  ASSERT_NE(desktop, nullptr);
  ui::qt::QtFrontEnd& fe = desktop->frontEnd();
  fe.setMessageBoxHandler([](const ui::MessageBoxRequest& r) {
    return r.buttons == ui::MsgButtons::OK ? static_cast<int>(ui::MsgOK) : static_cast<int>(ui::MsgNo);
  });
  const fs::path shots = binFolder() / "desktop_shots";
  fs::create_directories(shots);
  bool checked = false;
  const int code = ui::runProgram([&] {
    ASSERT_TRUE(runToSignalWindow(folders_.batch, {"LaserIsoAge", "", "", "ICPQCIso", "91500"},
                                  calibrationwindow::InstallCalibrationWindow));
    QWidget* window = desktop->workbookWindow();
    ASSERT_TRUE(window != nullptr && waitShown(window));
    QWidget* signal = fe.widgetOf(signalwindow::ChooseIntegral());
    ASSERT_TRUE(waitFramed(window, hasWindowManager()) && waitFramed(signal, hasWindowManager()));
    ui::qt::WorkbookView* book = desktop->workbookView();
    // Placed beside the signal selection window (waited for, under any load).
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(waitUntil(
        [&] {
          return !window->frameGeometry().intersects(signal->frameGeometry()) &&
                 window->frameGeometry().width() + signal->frameGeometry().width() > screen.width() - 40;
        }))
        << "the workbook window does not take the room beside the signal selection window";
    ASSERT_TRUE(book->showSheet("SignalSelection"));
    ASSERT_TRUE(waitUntil([&] { return book->charts().size() >= 3; }));
    EXPECT_TRUE(waitUntil([&] { return chartsFill(book).empty(); }))
        << "U-Pb charts at " << size << ":" << chartsFill(book);
    EXPECT_GE(smallestChartText(book), ui::qt::kMinChartTextPixels);
    saveShot(window->grab(), shots / ("upb-charts-" + size + ".png"));

    // Shrunk: the charts still fill the window, their texts readable.
    window->resize(900, 650);
    EXPECT_TRUE(waitUntil([&] { return window->width() <= 900 && chartsFill(book).empty(); }))
        << "U-Pb charts at 900 x 650:" << chartsFill(book);
    EXPECT_GE(smallestChartText(book), ui::qt::kMinChartTextPixels);
    saveShot(window->grab(), shots / ("upb-charts-900x650-" + size + ".png"));

    // The calibration window and its chart, the workbook window laid out beside it anew.
    signalwindow::ChooseIntegral().menu("ShowCaliFigure").choose();
    QWidget* calibration = fe.widgetOf(calibrationwindow::CaliFigure());
    ASSERT_TRUE(waitShown(calibration) && waitFramed(calibration, hasWindowManager()));
    ASSERT_TRUE(book->showSheet("CaliFigure"));
    ASSERT_TRUE(waitUntil([&] { return !book->charts().empty(); }));
    EXPECT_TRUE(waitUntil(
        [&] {
          return !window->frameGeometry().intersects(calibration->frameGeometry()) && window->width() > 900 &&
                 chartsFill(book).empty();
        }))
        << "the calibration chart at " << size << ":" << chartsFill(book);
    EXPECT_GE(smallestChartText(book), ui::qt::kMinChartTextPixels);
    saveShot(window->grab(), shots / ("calibration-chart-" + size + ".png"));
    checked = true;
    calibrationwindow::CaliFigure().unload();  // "No" to the save: the program ends
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 0);
  desktop.reset();
}

}  // namespace
