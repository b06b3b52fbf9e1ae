// Peltrix with windows on a real X server of its own (Xvfb): the program's
// start-up (Desktop::start, the program's windows, the start-up window) runs
// in this process as the program's main runs it, and the test acts on the
// widgets as the analyst would: it chooses the menu, picks and types in the
// main setting window, clicks "Calibration + Correction", and the laser run of
// a generated batch ends in the result window beside the calculation workbook.
// Closing the result window with "Yes" saves the result workbook and ends the
// program.
// The same run in the English and in the Chinese interface leaves screenshots
// of the start-up, main setting and signal selection windows, the workbook on
// "Report" and "Information" and the content viewer's windows in
// desktop_shots/ beside the test, each under a title bar with the window's
// title (the X server here has no window manager to draw one); with
// PELTRIX_UPDATE_DOCS=1 they also replace the pictures in docs/.
// In the result window a click beside an interval bar's handle moves the
// interval, and the engine's result and the workbook window follow. The same
// run driven by a UI script headless saves the same workbook, cell by cell.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QGroupBox>
#include <QAbstractButton>
#include <QHeaderView>
#include <QPainter>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/laser_run.h"
#include "calibrationwindow/califigure.h"
#include "app/reopen.h"
#include "app/save_close.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/workbook_frame.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "reportwindow/report_windows.h"
#include "setup/folder_setup.h"
#include "shell/admin.h"
#include "shell/captions.h"
#include "shell/main_setting.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/workbook_compare.h"
#include "tools/samplegen/batch_generator.h"
#include "ui/model.h"
#include "ui/program.h"
#include "ui/qt/chart_view.h"
#include "ui/qt/desktop.h"
#include "ui/qt/workbook_view.h"
#include "ui/script.h"
#include "ui/settings.h"
#include "viewer/content_viewer.h"

namespace {

namespace fs = std::filesystem;
using namespace peltrix;
using namespace peltrix::testing;

class DesktopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (findXvfb().empty()) GTEST_SKIP() << "no Xvfb binary (apt-get install xvfb)";
    // A laptop's screen, with a window manager where one is installed.
    x_ = std::make_unique<Xvfb>(screen() + "x24");
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    ASSERT_FALSE(x_->windowManagerFailed()) << "the window manager did not take the screen";
    x_->use();

    dir_ = fs::temp_directory_path() / ("peltrix_desktop_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    freshProgram();

    shots_ = binFolder() / "desktop_shots";
    fs::create_directories(shots_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The X server's screen ("1366x768").
  virtual std::string screen() const { return "1366x768"; }

  // A program run from scratch: the program folder, the result folders, the
  // settings and the generated batch made anew at the same paths, and the run
  // state, the windows and the services of the program as at its start.
  // `language`: the persisted interface language ("" as on a fresh configuration).
  void freshProgram(const std::string& language = "English") {
    const fs::path run = dir_ / "run";
    freshProgramState(run / "program");
    makeProgramFolders(run, language);
    // Seven analyses: the reference glasses that open and close the session
    // and one unknown (LA25004) between them.
    samplegen::Options o;
    o.analyses = 7;
    o.outDir = batch();
    batch_ = samplegen::generateBatch(o);
  }
  fs::path laser() const { return dir_ / "run" / "LA"; }
  fs::path batch() const { return dir_ / "run" / "batch"; }
  // The result workbook the run saved ("" when none).
  fs::path savedResult() const {
    for (const auto& e : fs::directory_iterator(laser()))
      if (e.path().filename().string().ends_with("_DataSummary.xlsx")) return e.path();
    return {};
  }
  // An unknown whose content stands in "Report" (row 4 + analysis, column E); 0 when none.
  int unknownAnalysis() const {
    sheet::Sheet* report = run().ExcelBook->sheet("Report");
    for (std::size_t a = 0; a < batch_.analyses.size(); ++a)
      if (batch_.analyses[a].role == "Unknown" && report->value(5 + static_cast<int>(a), 5).isNumber())
        return static_cast<int>(a) + 1;
    return 0;
  }

  // The program with windows up to the result window, driven as the analyst
  // drives it: the menu, the main setting window, "Calibration + Correction".
  // Returns the result window's widget (nullptr after a failed step). With a
  // language tag, pictures of the windows on the way are taken; `onShown`
  // is called with the start-up and the main setting window once each is shown.
  QWidget* runToResultWindow(const std::string& shots = {}, const std::function<void(QWidget*)>& onShown = {}) {
    ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
    ui::app().setTitle("Peltrix");
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    shell::WelcomeF().show();
    QWidget* welcome = fe.widgetOf(shell::WelcomeF());
    EXPECT_TRUE(waitShown(welcome));
    if (onShown) onShown(welcome);
    if (!shots.empty()) {
      EXPECT_TRUE(titledShot(welcome, "desktop-startup-" + shots));
    }

    // Menu "MainFun" > "Calculate raw data off-line".
    QAction* calRaw = fe.actionOf(shell::WelcomeF().menu("CalRawData"));
    EXPECT_NE(calRaw, nullptr);
    if (calRaw == nullptr) return nullptr;
    calRaw->trigger();
    ui::Window& m = shell::PeltrixM();
    QWidget* mainWindow = fe.widgetOf(m);
    EXPECT_TRUE(waitShown(mainWindow));
    if (onShown) onShown(mainWindow);
    pick(m, "DataForm", "Agilent");
    click(m, "LaserEleContent");
    chooseFolder(m, "Dir1", batch());
    pick(m, "File1", "LA25_List.xlsx");
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(m, "prefile"))->text().toStdString(), "LA25");
    pick(m, "SampleType", "Silicate");
    type(m, "ICPQCEle", "BCR-2G");
    if (!shots.empty()) {
      EXPECT_TRUE(titledShot(mainWindow, "desktop-main-setting-" + shots));
      // The open list of the sample types shows its entries whole ("Precipitation particle").
      for (const char* control : {"SampleType"}) {
        auto* box = qobject_cast<QComboBox*>(widget(m, control));
        if (box == nullptr) continue;
        box->showPopup();
        QAbstractItemView* list = box->view();
        EXPECT_TRUE(waitUntil([list] { return list->isVisible(); })) << control << ": the list does not open";
        for (int i = 0; i < box->count(); ++i) {
          const int need = list->fontMetrics().horizontalAdvance(box->itemText(i));
          EXPECT_LE(need + 4, list->viewport()->width()) << control << ": \"" << box->itemText(i).toStdString()
                                                         << "\" cut in its list";
        }
        saveShot(list->window()->grab(), shots_ / ("sample-types-" + shots + ".png"));
        box->hidePopup();
      }
    }
    if (::testing::Test::HasFatalFailure()) return nullptr;
    click(m, "DataCalibration");

    ui::Window* result = ui::app().findWindow("ChooseIntegral");
    EXPECT_NE(result, nullptr);
    if (result == nullptr) return nullptr;
    QWidget* resultWindow = fe.widgetOf(*result);
    EXPECT_TRUE(waitShown(resultWindow));
    return resultWindow;
  }

  // Clicks a scroll bar beside its handle (on the page area after it, or
  // before it), as the analyst clicks the bar to move it by a page; returns
  // the actions the bar reported for the click.
  std::vector<int> clickBesideHandle(QScrollBar* bar, bool after) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    const QStyle::SubControl part = after ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage;
    const QRect area = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
    EXPECT_FALSE(area.isEmpty()) << "no page area beside the handle";
    std::vector<int> actions;
    const auto c = QObject::connect(bar, &QAbstractSlider::actionTriggered, [&actions](int a) { actions.push_back(a); });
    QTest::mouseClick(bar, Qt::LeftButton, {}, area.center());
    QApplication::processEvents();
    QObject::disconnect(c);
    return actions;
  }
  // A key press on a scroll bar (the arrow keys move it by a step).
  std::vector<int> pressKey(QScrollBar* bar, Qt::Key key) {
    std::vector<int> actions;
    const auto c = QObject::connect(bar, &QAbstractSlider::actionTriggered, [&actions](int a) { actions.push_back(a); });
    QTest::keyClick(bar, key);
    QApplication::processEvents();
    QObject::disconnect(c);
    return actions;
  }

  QWidget* widget(ui::Window& w, const char* control) {
    QWidget* q = desktop_->frontEnd().widgetOf(w.control(control));
    EXPECT_NE(q, nullptr) << control;
    return q;
  }
  // Types the text as the analyst pastes it (one change).
  void type(ui::Window& w, const char* control, const std::string& text) {
    QWidget* q = widget(w, control);
    QLineEdit* edit = qobject_cast<QLineEdit*>(q);
    if (auto* box = qobject_cast<QComboBox*>(q)) edit = box->lineEdit();
    ASSERT_NE(edit, nullptr) << control << " takes no typing";
    edit->setFocus();
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
  }
  // Picks an entry of a drop-down list or a list by its text.
  void pick(ui::Window& w, const char* control, const std::string& text) {
    QWidget* q = widget(w, control);
    const QString t = QString::fromStdString(text);
    if (auto* box = qobject_cast<QComboBox*>(q)) {
      const int i = box->findText(t);
      ASSERT_GE(i, 0) << control << " has no entry " << text;
      box->setCurrentIndex(i);
      emit box->activated(i);  // what choosing it in the open list sends
      return;
    }
    auto* list = qobject_cast<QListWidget*>(q);
    ASSERT_NE(list, nullptr) << control << " is no list";
    const auto items = list->findItems(t, Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << control << " has no entry " << text;
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
  }
  // Opens the folder in a folder list: a double click on each folder on the way.
  void chooseFolder(ui::Window& w, const char* control, const fs::path& folder) {
    auto* list = qobject_cast<QListWidget*>(widget(w, control));
    ASSERT_NE(list, nullptr) << control << " is no folder list";
    fs::path step;
    for (const fs::path& part : folder) {
      step /= part;
      QListWidgetItem* found = nullptr;
      for (int i = 0; i < list->count() && !found; ++i)
        if (fs::path(list->item(i)->data(Qt::UserRole).toString().toStdString()) == step) found = list->item(i);
      if (!found)
        for (int i = 0; i < list->count(); ++i) std::cerr << "  [" << list->item(i)->data(Qt::UserRole).toString().toStdString() << "]\n";
      ASSERT_NE(found, nullptr) << control << " does not list " << step;
      list->scrollToItem(found);
      const QPoint at = list->visualItemRect(found).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
  }
  void click(ui::Window& w, const char* control) {
    QWidget* q = widget(w, control);
    ASSERT_TRUE(q->isEnabled() && q->isVisible()) << control;
    QTest::mouseClick(q, Qt::LeftButton, {}, q->rect().center());
  }
  // The window's picture under a title bar bearing its title, saved as
  // desktop_shots/<name>.png (and docs/<name>.png when asked); false when it
  // came out blank.
  bool titledShot(QWidget* top, const std::string& name) {
    QApplication::processEvents();
    const QImage window = top->grab().toImage();
    if (window.isNull()) return false;
    if (x_->hasWindowManager()) {
      // The window as the screen shows it, in the frame and title bar the
      // window manager draws, in front of the other windows.
      top->raise();
      top->activateWindow();
      EXPECT_TRUE(waitUntil([top] { return paintedOnScreen(top); })) << name << ": not painted on the screen";
      const QRect frame = top->frameGeometry();
      const QImage framed = QApplication::primaryScreen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage();
      if (!framed.isNull()) {
        savePicture(framed, shots_ / (name + ".png"), name);
        return colourCount(window) > 8;
      }
    }
    const int bar = 26;
    QImage image(window.width(), window.height() + bar, QImage::Format_RGB32);
    image.fill(QColor(0x3c, 0x3f, 0x41));
    QPainter p(&image);
    QFont font = QApplication::font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, window.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, top->windowTitle());
    p.drawImage(0, bar, window);
    p.end();
    savePicture(image, shots_ / (name + ".png"), name);
    return colourCount(window) > 8;
  }

  std::unique_ptr<Xvfb> x_;
  fs::path dir_, shots_;
  samplegen::Batch batch_;
  std::unique_ptr<ui::qt::Desktop> desktop_;
};

// Mean of channel column c of an analysis sheet over the readings first..last (inclusive).
double meanOver(sheet::Sheet& s, int c, int first, int last) {
  const int H = run().HeaderRow;
  double sum = 0;
  for (int k = first; k <= last; ++k) sum += s.value(H + k, c).number();
  return sum / (last - first + 1);
}

TEST_F(DesktopRun, RunsTheBatchToTheResultWindowBesideTheWorkbookAndSavesOnYes) {
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr) << "the display was not taken for windows";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
  std::vector<std::string> unexpected;
  int saveQuestions = 0;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt == "Do you want to save the results? ") {
      ++saveQuestions;
      return ui::MsgYes;
    }
    unexpected.push_back(r.prompt);
    return ui::MsgOK;
  });

  bool reachedResult = false;
  std::int32_t typedRow = 0;
  const int code = ui::runProgram([&] {
    // The run ends in the result window with the workbook beside it.
    QWidget* resultWindow = runToResultWindow();
    ASSERT_NE(resultWindow, nullptr);
    ui::Window& result = signalwindow::ChooseIntegral();
    QWidget* book = desktop_->workbookWindow();
    ASSERT_NE(book, nullptr) << "the workbook was not shown";
    ASSERT_TRUE(waitShown(book));
    ui::qt::WorkbookView* view = desktop_->workbookView();
    ASSERT_EQ(view->workbook(), run().ExcelBook);
    std::vector<std::string> tabs;
    for (int i = 0; i < view->tabs()->count(); ++i) tabs.push_back(view->tabs()->tabText(i).toStdString());
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "Report"), tabs.end());
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "Calculation"), tabs.end()) << "a working sheet is shown";
    // The "Shown" box as the chart's flag cell of the current element has it,
    // on the screen too.
    {
      const sheet::Value flag = run().ExcelBook->sheet("ForFigure")->value(1, run().ActiveEleCol);
      const bool shownFlag = !(flag.isEmpty() || (flag.isText() && flag.text().empty()));
      EXPECT_EQ(result.get<ui::CheckBox>("SHElement").checked(), shownFlag);
      auto* box = qobject_cast<QAbstractButton*>(widget(result, "SHElement"));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isChecked(), shownFlag);
      EXPECT_EQ(box->text().toStdString(), shownFlag ? "Shown" : "Hidden");
    }
    // The window follows the sheet the program makes active (after the
    // action that made it so), and a tab the analyst clicks becomes the
    // program's active sheet.
    fe.act([] { frame::spreadsheetView().activeSheet = "Information"; });
    EXPECT_TRUE(waitUntil([view] { return view->currentSheet() && view->currentSheet()->name() == "Information"; }))
        << "the workbook window stays on " << (view->currentSheet() ? view->currentSheet()->name() : "(none)");
    const auto reportTab = std::find(tabs.begin(), tabs.end(), "Report") - tabs.begin();
    QTest::mouseClick(view->tabs(), Qt::LeftButton, {}, view->tabs()->tabRect(static_cast<int>(reportTab)).center());
    EXPECT_EQ(frame::spreadsheetView().activeSheet, "Report");
    fe.act([] {});  // an action that leaves the active sheet: the analyst's tab stays
    QApplication::processEvents();
    ASSERT_EQ(view->currentSheet()->name(), "Report");
    // The screen of the X server: the result window before the workbook.
    QApplication::processEvents();
    EXPECT_GT(colourCount(QGuiApplication::primaryScreen()->grabWindow(0).toImage()), 8);
    reachedResult = true;

    // An unknown chosen in the list; a click after the handle of the signal
    // start bar moves the signal a page (the bar's large change) later.
    const int a = unknownAnalysis();
    ASSERT_GT(a, 0);
    const std::string analysis = run().AnalysisTable(static_cast<std::size_t>(a)).name;
    pick(result, "Analyses", analysis);
    ASSERT_EQ(result.get<ui::ComboBox>("Analyses").text(), analysis);
    sheet::Sheet& s = *run().ExcelBook->sheet(analysis);
    sheet::Sheet& report = *run().ExcelBook->sheet("Report");
    const int other = a == 1 ? 2 : 1;
    const sheet::Value otherBefore = report.value(4 + other, 5);
    const sheet::Value contentBefore = report.value(4 + a, 5);
    const double signalBefore = s.value(2, 5).number();
    QTableView* table = view->table();
    const QModelIndex content = view->model()->index(3 + a, 4);  // E(4 + a) of "Report"
    table->scrollTo(content);
    // The cell as the X server shows it, with the workbook window in front.
    book->raise();
    QApplication::processEvents();
    const QRect cellRect = table->visualRect(content);
    const QRect onScreen(table->viewport()->mapToGlobal(cellRect.topLeft()), cellRect.size());
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(onScreen)) << "the cell is off the screen";
    const auto screenCell = [&onScreen] {
      return QGuiApplication::primaryScreen()
          ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
          .toImage();
    };
    const QString shownBefore = view->model()->data(content).toString();
    ASSERT_TRUE(waitUntil([&] { return colourCount(screenCell()) > 1; })) << "the cell shows no text";
    const QImage cellBefore = screenCell();

    auto* signalStart = qobject_cast<QScrollBar*>(widget(result, "SignalStart"));
    ASSERT_NE(signalStart, nullptr);
    const int start0 = result.get<ui::ScrollBar>("SignalStart").value();
    ASSERT_EQ(signalStart->value(), start0);
    ASSERT_EQ(signalStart->pageStep(), result.get<ui::ScrollBar>("SignalStart").largeChange());
    const int newStart = std::min(start0 + signalStart->pageStep(), signalStart->maximum());
    ASSERT_NE(newStart, start0);
    EXPECT_EQ(clickBesideHandle(signalStart, true), std::vector<int>{QAbstractSlider::SliderPageStepAdd});
    EXPECT_EQ(result.get<ui::ScrollBar>("SignalStart").value(), newStart);
    EXPECT_EQ(s.value(16, 3), sheet::Value(newStart)) << "the move was not taken";
    const int sigS = static_cast<int>(s.value(16, 3).number()), sigE = static_cast<int>(s.value(17, 3).number());
    const int bgS = static_cast<int>(s.value(14, 3).number()), bgE = static_cast<int>(s.value(15, 3).number());
    const double direct = meanOver(s, 5, sigS, sigE) - meanOver(s, 5, bgS, bgE);
    EXPECT_NEAR(s.value(2, 5).number(), direct, 1e-9 * std::fabs(direct));
    EXPECT_NE(s.value(2, 5).number(), signalBefore);
    ASSERT_TRUE(report.value(4 + a, 5).isNumber());
    EXPECT_NE(report.value(4 + a, 5), contentBefore);
    EXPECT_EQ(report.value(4 + other, 5), otherBefore);

    // The workbook window was read again after the action: the new content on the screen.
    waitUntil([&] { return view->model()->data(content).toString() != shownBefore && screenCell() != cellBefore; });
    const QString shownAfter = view->model()->data(content).toString();
    EXPECT_NE(shownAfter, shownBefore);
    EXPECT_TRUE(screenCell() != cellBefore) << "the screen still shows " << shownBefore.toStdString();

    // Typing into the grid goes into the sheet (and the workbook is saved with it):
    // an empty cell of column A on the last row the sheet's scroll area lets the
    // user reach.
    const sheet::CellRect area = run().ExcelBook->sheet("Report")->range(
        run().ExcelBook->sheet("Report")->scrollArea()).areas()[0];
    typedRow = area.row2;
    ASSERT_TRUE(report.value(typedRow, 1).isEmpty()) << "row " << typedRow << " of \"Report\" is not empty";
    const QModelIndex cell = view->model()->index(typedRow - 1, 0);
    ASSERT_FALSE(table->isRowHidden(typedRow - 1));
    table->setCurrentIndex(cell);
    table->setFocus();
    table->edit(cell);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no cell editor";
    QTest::keyClicks(editor, "checked on the desktop");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the grid takes the entry once the key is handled
    EXPECT_EQ(run().ExcelBook->sheet("Report")->text(typedRow, 1), "checked on the desktop");

    // Saved (the program's save action, as a user action), the workbook's
    // window bears the file's name.
    EXPECT_EQ(book->windowTitle().toStdString(), run().RunName);
    fe.act([] { ui::app().saveAction()(""); });
    const std::string savedTitle = run().RunName + "_DataSummary.xlsx";
    waitUntil([&] { return book->windowTitle().toStdString() == savedTitle; });
    EXPECT_EQ(book->windowTitle().toStdString(), savedTitle);

    // Closing the result window asks the close question; Yes saves and ends the program.
    resultWindow->close();
    EXPECT_FALSE(book->isVisible()) << "the workbook window outlived the workbook";
    desktop_->exec();
  });
  EXPECT_TRUE(reachedResult);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(saveQuestions, 1);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();

  const fs::path saved = savedResult();
  ASSERT_FALSE(saved.empty()) << "no result workbook was saved";
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  ASSERT_NE(wb.sheet("Report"), nullptr);
  EXPECT_EQ(wb.sheet("Report")->text(typedRow, 1), "checked on the desktop");
  desktop_.reset();
}

// The same run twice: with windows, driven through the widgets, and headless,
// driven by a UI script with the same choices and the same bar positions. Both
// saved workbooks, opened again, hold the same sheets and the same cells.
TEST_F(DesktopRun, TheSameRunSavesTheSameWorkbookHeadlessAndWithWindows) {
  struct Move {
    std::string bar;
    int value;
  };
  std::vector<Move> moves;
  std::string analysis;

  // With windows.
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
    if (r.prompt == "Do you want to save the results? ") return ui::MsgYes;
    unexpected.push_back(r.prompt);
    return ui::MsgOK;
  });
  const int desktopCode = ui::runProgram([&] {
    QWidget* resultWindow = runToResultWindow();
    ASSERT_NE(resultWindow, nullptr);
    ui::Window& result = signalwindow::ChooseIntegral();
    const int a = unknownAnalysis();
    ASSERT_GT(a, 0);
    analysis = run().AnalysisTable(static_cast<std::size_t>(a)).name;
    pick(result, "Analyses", analysis);
    // Every position a bar reports to the program is a move the script repeats.
    std::vector<QMetaObject::Connection> record;
    for (const char* b : {"SignalStart", "SignalEnd", "BKStart", "BKEnd"}) {
      auto* bar = qobject_cast<QScrollBar*>(widget(result, b));
      ASSERT_NE(bar, nullptr) << b;
      record.push_back(QObject::connect(bar, &QAbstractSlider::valueChanged,
                                        [&moves, b](int v) { moves.push_back({b, v}); }));
    }
    auto* signalStart = qobject_cast<QScrollBar*>(widget(result, "SignalStart"));
    auto* bkStart = qobject_cast<QScrollBar*>(widget(result, "BKStart"));
    EXPECT_EQ(clickBesideHandle(signalStart, true), std::vector<int>{QAbstractSlider::SliderPageStepAdd});
    EXPECT_EQ(pressKey(bkStart, Qt::Key_Right), std::vector<int>{QAbstractSlider::SliderSingleStepAdd});
    for (auto& c : record) QObject::disconnect(c);
    resultWindow->close();
    desktop_->exec();
  });
  desktop_.reset();
  ASSERT_EQ(desktopCode, 0);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  ASSERT_EQ(moves.size(), 2u) << "a click or a key press moved no bar, or moved more than one";
  EXPECT_EQ(moves[0].bar, "SignalStart");
  EXPECT_EQ(moves[1].bar, "BKStart");
  // The result kept aside under its own name: the headless run saves at the same place.
  const fs::path desktopFolder = dir_ / "desktop";
  const fs::path desktopSaved = savedResult();
  ASSERT_FALSE(desktopSaved.empty()) << "no result workbook was saved with windows";
  fs::create_directories(desktopFolder);
  fs::rename(desktopSaved, desktopFolder / desktopSaved.filename());

  // Headless, from scratch at the same paths.
  freshProgram();
  std::ostringstream text;
  text << "menu WelcomeF MainFun > CalRawData\n"
          "pick PeltrixM.DataForm Agilent\n"
          "click PeltrixM.LaserEleContent\n"
          "set PeltrixM.Dir1 \""
       << batch().string()
       << "\"\n"
          "pick PeltrixM.File1 LA25_List.xlsx\n"
          "pick PeltrixM.SampleType Silicate\n"
          "set PeltrixM.ICPQCEle BCR-2G\n"
          "click PeltrixM.DataCalibration\n"
          "wait ChooseIntegral\n"
          "pick ChooseIntegral.Analyses \""
       << analysis << "\"\n";
  for (const Move& m : moves) text << "set ChooseIntegral." << m.bar << " " << m.value << "\n";
  text << "answer Yes \"Do you want to save the results? \"\n"
          "close ChooseIntegral\n";
  std::istringstream in(text.str());
  const ui::Script script = ui::parseScript(in, "same_run.txt");
  const int headlessCode = ui::runProgram([&] {
    ui::app().setTitle("Peltrix");
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    shell::WelcomeF().show();
    ui::runScript(ui::app(), script);
  });
  ASSERT_EQ(headlessCode, 0) << text.str();
  const fs::path headlessSaved = savedResult();
  ASSERT_FALSE(headlessSaved.empty()) << "no result workbook was saved headless";

  // Both opened through the engine, each in a spreadsheet of its own (they bear one name).
  EXPECT_EQ(headlessSaved.filename(), desktopSaved.filename());
  const fs::path fromDesktop = desktopFolder / desktopSaved.filename();
  sheet::Application appDesktop, appHeadless;
  sheet::Workbook& withWindows = sheet::openWorkbook(appDesktop, fromDesktop.string());
  sheet::Workbook& headless = sheet::openWorkbook(appHeadless, headlessSaved.string());
  ASSERT_GT(headless.sheetCount(), 5);
  const WorkbookDifferences diff = compareWorkbooks(withWindows, headless, 12);
  std::string listed;
  for (const std::string& d : diff.first) listed += "\n  " + d;
  EXPECT_EQ(diff.count, 0) << "with windows / headless:" << listed;
  // The moves reached the saved workbook.
  sheet::Sheet* s = headless.sheet(analysis);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->value(16, 2), sheet::Value(moves[0].value));
  EXPECT_EQ(s->value(14, 3), sheet::Value(moves[1].value));
}

// What a widget shows as the caption of a row of a caption table: the
// window's title, a menu item's text or a control's caption.
std::string shownCaption(ui::qt::QtFrontEnd& fe, ui::Window& w, const shell::CaptionRow& row) {
  const std::string_view kind = row.kind;
  if (kind == "Form") return fe.widgetOf(w)->windowTitle().toStdString();
  if (kind == "Menu") {
    QAction* a = fe.actionOf(w.menu(row.control));
    return a ? a->text().toStdString() : "(no menu item)";
  }
  QWidget* q = fe.widgetOf(w.control(row.control));
  if (auto* l = qobject_cast<QLabel*>(q)) return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(q)) return b->text().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(q)) return g->title().toStdString();
  return "(no widget)";
}

// The captions of a window in the Chinese interface that are English words
// (a word of four Latin letters or more, and no Chinese), other than names
// that stand as they are in both languages (elements, channels, units, the
// program's and the reference materials' names).
std::vector<std::string> englishCaptions(QWidget* top) {
  static const std::regex word(R"([A-Za-z]{4,})");
  static const std::set<std::string> names = {"Peltrix", "Agilent", "Thermo", "Neptune", "Optimass", "Varian",
                                              "Elan", "Plasma", "Attom", "POEMS3", "BulkSal", "BulkCom", "Blank",
                                              "Sigma", "Brevilo", "Ostrelle", "English", "Zircon", "Silicate"};
  std::vector<std::string> out;
  const auto look = [&](const QString& q) {
    const std::string t = q.toStdString();
    if (t.empty() || ui::hasChineseText(t)) return;
    for (std::sregex_iterator it(t.begin(), t.end(), word), end; it != end; ++it)
      if (!names.count(it->str())) {
        out.push_back(t);
        return;
      }
  };
  look(top->windowTitle());
  for (QWidget* q : top->findChildren<QWidget*>()) {
    // The progress line shows the run's progress texts, which have no Chinese.
    if (!q->isVisibleTo(top) || q->objectName() == "RunIndicator") continue;
    if (auto* l = qobject_cast<QLabel*>(q)) look(l->text());
    else if (auto* b = qobject_cast<QAbstractButton*>(q)) look(b->text());
    else if (auto* g = qobject_cast<QGroupBox*>(q)) look(g->title());
  }
  for (QAction* a : top->findChildren<QAction*>())
    if (a->isVisible() && !a->text().isEmpty()) look(a->text());
  return out;
}

// Every row of every caption table, in both languages, as the program's
// windows show it on the screen after a laser run, the windows its menus open
// included; every message box in the language's title. The windows of other
// run types (isotope and solution settings, inclusions) wait in a list of their own: the
// program's design of each is checked against its table headless
// (app/tests/caption_tables_test.cpp).
TEST_F(DesktopRun, EveryCaptionOfTheCaptionTablesInBothLanguages) {
  const std::set<std::string> notOpened = {"IsotopeCorCal", "SettingISFig", "Inclusion"};
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "Chinese" : "English");
    freshProgram(chinese ? "" : "English");
    desktop_ = startDesktop();
    ASSERT_NE(desktop_, nullptr);
    ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
    std::vector<std::string> titles;
    fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
      titles.push_back(r.title);
      return r.buttons == ui::MsgButtons::OK ? ui::MsgOK : ui::MsgNo;
    });
    const int code = ui::runProgram([&] {
      QWidget* resultWindow = runToResultWindow();
      ASSERT_NE(resultWindow, nullptr);
      // The on-line question, answered No; the reopening window.
      fe.actionOf(shell::WelcomeF().menu("CalRawDataontime"))->trigger();
      fe.actionOf(shell::WelcomeF().menu("ChangeCalData"))->trigger();
      // The windows the signal selection window's menus open: the
      // uncertainty settings, the report window, the calibration window.
      calibrationwindow::InstallCalibrationWindow();
      ui::Window& signal = *ui::app().findWindow("ChooseIntegral");
      const std::pair<const char*, const char*> opens[] = {
          {"Settinguncertainty", "UncertaintySetting"}, {"ExportReport", "OutputReport"}, {"ShowCaliFigure", "CaliFigure"}};
      for (const auto& [item, window] : opens) {
        QAction* a = fe.actionOf(signal.menu(item));
        ASSERT_NE(a, nullptr) << item;
        ASSERT_TRUE(a->isEnabled() && a->isVisible()) << item;
        a->trigger();
        const auto loaded = [w = window] {
          const ui::Window* x = ui::app().findWindow(w);
          return x != nullptr && x->loaded();
        };
        EXPECT_TRUE(waitUntil(loaded)) << item << " did not open " << window;
      }
      for (std::string_view table : shell::CaptionTableWindows()) {
        const std::string window(table);
        SCOPED_TRACE(window);
        ui::Window* w = ui::app().findWindow(window);
        if (w == nullptr || !w->loaded()) {
          EXPECT_TRUE(notOpened.count(window)) << "the run did not load " << window;
          continue;
        }
        EXPECT_FALSE(notOpened.count(window)) << window << " is opened now: take it out of the list";
        const auto rows = shell::CaptionTable(window);
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const shell::CaptionRow& row = rows[i];
          // A control named twice shows its last row.
          bool later = false;
          for (std::size_t j = i + 1; j < rows.size(); ++j)
            later |= std::string_view(rows[j].control) == row.control && std::string_view(rows[j].kind) == row.kind;
          if (later) continue;
          std::string want = chinese ? row.chinese : row.english;
          // Captions the window rewrites at run time: the title names the
          // sample, the integration time label leads with the shared prefix.
          std::string shown = shownCaption(fe, *w, row);
          if (window == "ChooseIntegral" && std::string_view(row.kind) == "Form")
            want += " - " + run().AnalysisTable(static_cast<std::size_t>(run().ActiveSampNum)).sample;
          if (window == "ChooseIntegral" && std::string_view(row.control) == "CheckTime") {
            want = run().Captions[Caption::IntegratingTime];
            EXPECT_EQ(want, chinese ? "积分时间: " : "Integrating time: ");
            shown = shown.substr(0, want.size());
          }
          // The calibration window's menu of the active analysis says its state
          // and its normalising box leads with the shared stem, both in the
          // interface language.
          if (window == "CaliFigure" && std::string_view(row.control) == "SHActiveAnalysis") {
            const std::string hide = run().Captions[Caption::HideActiveAnalysis];
            const std::string show = run().Captions[Caption::ShowActiveAnalysis];
            EXPECT_TRUE(shown == hide || shown == show) << shown;
            EXPECT_EQ(hide, chinese ? "隐藏当前分析" : "Hide active analysis");
            continue;
          }
          if (window == "CaliFigure" && std::string_view(row.control) == "ChooseNIS") {
            want = run().Captions[Caption::NormalizingEle];
            EXPECT_EQ(want, chinese ? "选作归一化元素" : "Selecting normalizing element");
            shown = shown.substr(0, want.size());
          }
          // "Shown" says the state of the current element's curve, as the set-up found it.
          if (window == "ChooseIntegral" && std::string_view(row.control) == "SHElement")
            want = run().Captions[w->get<ui::CheckBox>("SHElement").checked() ? Caption::Shown : Caption::Hidden];
          EXPECT_EQ(shown, want) << (*row.control ? row.control : "(window title)");
        }
      }
      EXPECT_EQ(run().MsgTitle, chinese ? "提示信息" : "Information");
      // The windows without a caption table the run reaches (the single-pulse
      // export, the administrator's code) in either interface: each caption
      // whole and clear of the others, in every window shown then.
      reportwindow::ShowExportSPData();
      shell::ConfirmAdminstrator().show();
      QApplication::processEvents();
      for (const char* window : {"ExportSPData", "ConfirmAdminstrator"}) {
        const ui::Window* w = ui::app().findWindow(window);
        ASSERT_NE(w, nullptr) << window;
        EXPECT_TRUE(fe.widgetOf(*w) != nullptr && fe.widgetOf(*w)->isVisible()) << window;
      }
      EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});
      shell::ConfirmAdminstrator().hide();
      ui::app().findWindow("ExportSPData")->hide();
      // No caption cut by its control or standing over another, in either
      // language; no English caption left in the Chinese interface. Each
      // window's picture goes to desktop_shots/captions-<window>-<language>.png.
      for (std::string_view table : shell::CaptionTableWindows()) {
        ui::Window* w = ui::app().findWindow(std::string(table));
        if (w == nullptr || !w->loaded() || fe.widgetOf(*w) == nullptr) continue;
        SCOPED_TRACE(std::string(table));
        if (fe.widgetOf(*w)->isVisible())
          saveShot(fe.widgetOf(*w)->grab(),
                   shots_ / ("captions-" + std::string(table) + (chinese ? "-zh" : "-en") + ".png"));
        EXPECT_EQ(cutCaptions(fe.widgetOf(*w)), std::vector<std::string>{});
        EXPECT_EQ(crossedCaptions(fe.widgetOf(*w)), std::vector<std::string>{});
        if (chinese) {
          EXPECT_EQ(englishCaptions(fe.widgetOf(*w)), std::vector<std::string>{});
        }
      }
      // The calibration window is the result window now: closing it (No to
      // saving) ends the run.
      ui::Window* calibration = ui::app().findWindow("CaliFigure");
      QWidget* last = calibration != nullptr && calibration->visible() ? fe.widgetOf(*calibration) : nullptr;
      (last != nullptr ? last : resultWindow)->close();
      desktop_->exec();
    });
    EXPECT_EQ(code, 0);
    ASSERT_GE(titles.size(), 2u);  // the on-line question and the close question
    // Each box under the message title of the interface language.
    for (const std::string& t : titles) EXPECT_EQ(t, chinese ? "提示信息" : "Information");
    desktop_.reset();
  }
}

// The analyst types 999 over the formula of "Report" E5 in the workbook
// window: the cell holds 999, its comment names the formula and the cell
// shows the comment's red corner. Ctrl+Z brings the formula back with its
// value, the comment as it was; the saved result holds the formula.
TEST_F(DesktopRun, CtrlZBringsBackAFormulaTypedOver) {
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
  std::vector<std::string> unexpected;
  fe.setMessageBoxHandler(saveOnYes(unexpected));
  std::string formula;
  sheet::Value computed;
  bool undone = false;
  const int code = ui::runProgram([&] {
    QWidget* resultWindow = runToResultWindow();
    ASSERT_NE(resultWindow, nullptr);
    QWidget* book = desktop_->workbookWindow();
    ASSERT_TRUE(book != nullptr && waitShown(book));
    ui::qt::WorkbookView* view = desktop_->workbookView();
    ASSERT_TRUE(view->showSheet("Report"));
    sheet::Sheet& report = *run().ExcelBook->sheet("Report");
    ASSERT_TRUE(report.hasFormula(5, 5)) << "Report E5 holds no formula";
    formula = report.formula(5, 5, sheet::Notation::A1);
    computed = report.value(5, 5);
    ASSERT_TRUE(computed.isNumber());
    const QString shown = view->model()->data(view->model()->index(4, 4)).toString();

    // Clicked, the cell shows its address and its formula in the formula bar.
    QTableView* table = view->table();
    const QModelIndex e5 = view->model()->index(4, 4);
    book->raise();
    table->scrollTo(e5);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(e5).center());
    EXPECT_EQ(view->formulaAddress()->text().toStdString(), "E5");
    EXPECT_EQ(view->formulaText()->text().toStdString(), formula);
    EXPECT_EQ(formula.front(), '=');

    // Typed in, as the analyst types: the cell's editor, "999", Return.
    table->setCurrentIndex(e5);
    table->setFocus();
    table->edit(e5);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no cell editor";
    editor->selectAll();
    QTest::keyClicks(editor, "999");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(report.hasFormula(5, 5));
    EXPECT_EQ(report.value(5, 5), sheet::Value(999.0));
    ASSERT_NE(report.decor().comment(5, 5), nullptr);
    EXPECT_EQ(report.decor().comment(5, 5)->text, "Typed over the formula " + formula);
    EXPECT_EQ(view->model()->data(e5, Qt::ToolTipRole).toString().toStdString(), "Typed over the formula " + formula);
    // The red corner of a cell with a comment, on the screen.
    const QRect rect = table->visualRect(e5);
    const QImage cell = table->viewport()->grab(rect).toImage();
    bool red = false;
    for (int x = cell.width() - 4; x < cell.width(); ++x)
      red = red || (qRed(cell.pixel(x, 1)) > 180 && qGreen(cell.pixel(x, 1)) < 80 && qBlue(cell.pixel(x, 1)) < 80);
    EXPECT_TRUE(red) << "no red corner on the cell";

    // Ctrl+Z in the window.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    undone = report.hasFormula(5, 5);
    EXPECT_TRUE(undone) << "Ctrl+Z did not bring the formula back";
    EXPECT_EQ(report.formula(5, 5, sheet::Notation::A1), formula);
    EXPECT_EQ(report.value(5, 5), computed);
    EXPECT_EQ(report.decor().comment(5, 5), nullptr);
    EXPECT_EQ(view->model()->data(e5).toString(), shown);
    // Nothing more to undo: the run's own cells stay.
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(report.formula(5, 5, sheet::Notation::A1), formula);

    // The same entry typed into the formula bar, undone the same way.
    QLineEdit* bar = view->formulaText();
    bar->setFocus();
    bar->selectAll();
    QTest::keyClicks(bar, "999");
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_FALSE(report.hasFormula(5, 5));
    EXPECT_EQ(report.value(5, 5), sheet::Value(999.0));
    ASSERT_NE(report.decor().comment(5, 5), nullptr);
    EXPECT_EQ(report.decor().comment(5, 5)->text, "Typed over the formula " + formula);
    EXPECT_EQ(view->formulaText()->text().toStdString(), "999");
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(report.formula(5, 5, sheet::Notation::A1), formula);
    EXPECT_EQ(view->formulaText()->text().toStdString(), formula);
    resultWindow->close();  // "Yes": saved, the program ends
    desktop_->exec();
  });
  desktop_.reset();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(undone);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  const fs::path saved = savedResult();
  ASSERT_FALSE(saved.empty());
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, saved.string());
  EXPECT_EQ(wb.sheet("Report")->formula(5, 5, sheet::Notation::A1), formula);
  EXPECT_EQ(wb.sheet("Report")->decor().comment(5, 5), nullptr);
}

// The spread of grey levels in a picture: a control drawn faded spans less.
int greySpread(const QImage& image) {
  int low = 255, high = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int g = qGray(image.pixel(x, y));
      low = std::min(low, g);
      high = std::max(high, g);
    }
  return high - low;
}

// In "Fixed integrate interval" mode (ticked by default) the signal's end
// follows its start: on the screen its bar is drawn disabled (fainter than
// the start's bar beside it), the mouse over it shows the tip that says why,
// and a click beside its handle moves nothing. The integrating time of the
// interval, moved by its start, is the fixed length, or, where the analysis
// ends it sooner, the readings it integrates and why, as the sheet's interval
// holds them.
TEST_F(DesktopRun, TheSignalEndOfAFixedIntervalIsDrawnDisabledAndSaysWhy) {
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  std::vector<std::string> unexpected;
  desktop_->frontEnd().setMessageBoxHandler(closeQuestionAnswered(ui::MsgNo, unexpected));
  const int code = ui::runProgram([&] {
    QWidget* resultWindow = runToResultWindow();
    ASSERT_NE(resultWindow, nullptr);
    ui::Window& result = signalwindow::ChooseIntegral();
    ASSERT_TRUE(result.menu("FixedInteTime").checked());
    auto* end = qobject_cast<QScrollBar*>(widget(result, "SignalEnd"));
    auto* start = qobject_cast<QScrollBar*>(widget(result, "SignalStart"));
    ASSERT_TRUE(end != nullptr && start != nullptr);
    EXPECT_FALSE(end->isEnabled());
    EXPECT_TRUE(start->isEnabled());
    ASSERT_EQ(end->size(), start->size());

    // Drawn disabled, as the X server shows it in front, the window active.
    resultWindow->raise();
    resultWindow->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return resultWindow->isActiveWindow() && paintedOnScreen(resultWindow); }))
        << "the result window is not in front on the screen";
    const auto onScreen = [](QWidget* w) {
      const QPoint at = w->mapToGlobal(QPoint(0, 0));
      return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
    };
    const QImage endShown = onScreen(end), startShown = onScreen(start);
    saveShot(endShown, shots_ / "signal-end-disabled.png");
    EXPECT_GT(greySpread(startShown), 100) << "the start's bar is not on the screen";
    EXPECT_LT(greySpread(endShown), greySpread(startShown) / 2) << "the end's bar is drawn as an enabled one";
    // Its name and its position beside it drawn disabled with it: "SIG End"
    // not in the blue of "SIG Start".
    const auto bluePoints = [](const QImage& image) {
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb p = image.pixel(x, y);
          n += qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110;
        }
      return n;
    };
    EXPECT_GT(bluePoints(onScreen(widget(result, "SigSLab"))), 5) << "\"SIG Start\" is not drawn blue";
    EXPECT_EQ(bluePoints(onScreen(widget(result, "SigELab"))), 0) << "\"SIG End\" is drawn as an enabled caption";
    EXPECT_FALSE(widget(result, "SigELab")->isEnabled());
    EXPECT_FALSE(widget(result, "SignalEndAt")->isEnabled());
    EXPECT_TRUE(widget(result, "SigSLab")->isEnabled() && widget(result, "SignalStartAt")->isEnabled());

    // The mouse over it: the tip says why it does not move.
    const std::string why = "Fixed integrate interval: the end follows the start";
    EXPECT_EQ(end->toolTip().toStdString(), why);
    QTest::mouseMove(end, end->rect().center());
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); })) << "no tip over the disabled bar";
    EXPECT_EQ(QToolTip::text().toStdString(), why);

    // A click beside its handle moves nothing.
    const int endBefore = result.get<ui::ScrollBar>("SignalEnd").value();
    EXPECT_TRUE(clickBesideHandle(end, false).empty());
    EXPECT_EQ(result.get<ui::ScrollBar>("SignalEnd").value(), endBefore);

    // The integrating time after the start moved a page later, then far later
    // (to the end of the ablation or of the readings), each in one move, as
    // the analyst drags the bar: cut short, the readings of the fixed length
    // it integrates, its tip why; whole in the window, clear of the page bar.
    const std::set<std::string> whys = {"The interval ends with the ablation, before its fixed length",
                                        "The interval ends with the last reading, before its fixed length"};
    sheet::Sheet& s = *run().ExcelBook->sheet(result.get<ui::ComboBox>("Analyses").text());
    auto* label = qobject_cast<QLabel*>(widget(result, "CheckTime"));
    const int fixed = result.get<ui::ScrollBar>("InteTime").value();
    const double total = run().TotalTime.value_or(0), slices = run().SliceNum;
    ASSERT_GT(total, 0);
    const int fixedReadings = static_cast<int>(std::floor(slices * fixed / total));
    const std::string prefix = "Integrating time: ";
    bool cut = false;
    for (const int steps : {start->pageStep(), 100}) {
      start->setValue(start->value() + steps * start->singleStep());
      QApplication::processEvents();
      const int readings = static_cast<int>(s.value(17, 3).number() - s.value(16, 3).number());
      const std::string shown = label->text().toStdString();
      SCOPED_TRACE(shown);
      if (readings == fixedReadings) {
        EXPECT_EQ(shown, prefix + std::to_string(fixed) + "s (" + std::to_string(fixedReadings) + ")");
        EXPECT_TRUE(label->toolTip().isEmpty()) << label->toolTip().toStdString();
      } else {
        cut = true;
        ASSERT_LT(readings, fixedReadings);
        const std::string seconds = std::to_string(static_cast<int>(std::floor(total * readings / slices)));
        EXPECT_EQ(shown, prefix + seconds + "s (" + std::to_string(readings) + "/" + std::to_string(fixedReadings) + ")");
        EXPECT_TRUE(whys.count(label->toolTip().toStdString())) << label->toolTip().toStdString();
      }
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
      EXPECT_EQ(captionFaultsOfShownWindows(desktop_->frontEnd()), std::vector<std::string>{});
    }
    EXPECT_TRUE(cut) << "the interval never met the end of the analysis";
    resultWindow->close();  // "No": the program ends unsaved
    desktop_->exec();
  });
  desktop_.reset();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

// A message box as the X server shows it: its text, its title and its buttons.
struct BoxOnScreen {
  std::string prompt, title;
  std::vector<std::string> buttons;
};

// Answers the message boxes that come on the screen while it lives, as the
// analyst does: each visible box is noted, looked at by `inspect` (when set)
// and answered by the button `choose` names for it (its text as the box shows
// it); a box without that button is closed (its Cancel, or OK).
class ScreenBoxes {
 public:
  explicit ScreenBoxes(std::function<QString(const BoxOnScreen&)> choose,
                       std::function<void(QMessageBox*)> inspect = {})
      : choose_(std::move(choose)), inspect_(std::move(inspect)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(50);
  }
  const std::vector<BoxOnScreen>& seen() const { return seen_; }

 private:
  void look() {
    if (looking_) return;  // an inspection runs the event loop
    looking_ = true;
    lookAtBoxes();
    looking_ = false;
  }
  void lookAtBoxes() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (box == nullptr || !box->isVisible() || box->windowHandle() == nullptr || !box->windowHandle()->isExposed())
        continue;
      BoxOnScreen b{box->text().toStdString(), box->windowTitle().toStdString(), {}};
      for (QAbstractButton* button : box->buttons()) b.buttons.push_back(button->text().toStdString());
      std::sort(b.buttons.begin(), b.buttons.end());  // in the order of the platform's layout: compared as a set
      if (inspect_) inspect_(box);
      const QString want = choose_ ? choose_(b) : QString();
      QAbstractButton* chosen = nullptr;
      for (QAbstractButton* button : box->buttons())
        if (button->text() == want) chosen = button;
      seen_.push_back(b);
      if (chosen != nullptr) chosen->click();
      else box->reject();
    }
  }
  std::function<QString(const BoxOnScreen&)> choose_;
  std::function<void(QMessageBox*)> inspect_;
  std::vector<BoxOnScreen> seen_;
  QTimer timer_;
  bool looking_ = false;
};

// The message boxes speak the interface language whatever the language of
// their text: in the Chinese interface the close question (an English text)
// stands under "提示信息" with 是/否/取消; in the English interface the
// question whether to replace a result file in a folder with a Chinese name
// stands under "Information" with Yes/No. Read from the boxes on the screen.
TEST_F(DesktopRun, MessageBoxesSpeakTheInterfaceLanguageWhateverTheirText) {
  // The Chinese interface of a fresh configuration; "否" ends the program unsaved.
  freshProgram("");
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  int code = -1;
  std::size_t before = 0;  // the boxes of the run, before its result window is closed
  std::vector<BoxOnScreen> chinese;
  {
    ScreenBoxes boxes([](const BoxOnScreen& b) { return QString::fromUtf8(b.prompt.rfind("Do you", 0) == 0 ? "否(&N)" : ""); });
    code = ui::runProgram([&] {
      QWidget* resultWindow = runToResultWindow();
      ASSERT_NE(resultWindow, nullptr);
      ASSERT_EQ(run().MsgTitle, "提示信息");
      before = boxes.seen().size();  // the run's own notices, if any
      resultWindow->close();
      desktop_->exec();
    });
    chinese.assign(boxes.seen().begin() + static_cast<std::ptrdiff_t>(before), boxes.seen().end());
  }
  desktop_.reset();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(chinese.size(), 1u);
  EXPECT_EQ(chinese[0].prompt, "Do you want to save the results? ");
  EXPECT_EQ(chinese[0].title, "提示信息");
  EXPECT_EQ(chinese[0].buttons, (std::vector<std::string>{"取消", "否(&N)", "是(&Y)"}));
  EXPECT_TRUE(savedResult().empty()) << "saved on No";

  // The English interface, the laser results going to a folder with a Chinese
  // name that holds a result of the run's name already: "Yes" to saving asks
  // whether to replace it; "No" keeps it and saves beside it.
  freshProgram("English");
  const fs::path chineseFolder = dir_ / "run" / "激光结果";
  fs::create_directories(chineseFolder);
  std::ofstream(dir_ / "run" / "program" / "PersonalizedSetting" / "Setting.txt")
      << chineseFolder.string() << "\r\n" << (dir_ / "run" / "SOL").string() << "\r\n";
  desktop_ = startDesktop();
  ASSERT_NE(desktop_, nullptr);
  fs::path existing;
  std::vector<BoxOnScreen> english;
  {
    ScreenBoxes boxes([](const BoxOnScreen& b) {
      if (b.prompt.rfind("Do you", 0) == 0) return QString("Yes");
      if (b.prompt.rfind("The result file", 0) == 0) return QString("No");
      return QString("OK");
    });
    code = ui::runProgram([&] {
      QWidget* resultWindow = runToResultWindow();
      ASSERT_NE(resultWindow, nullptr);
      ASSERT_EQ(run().MsgTitle, "Information");
      existing = app::ResultFilePath();
      ASSERT_EQ(existing.parent_path(), chineseFolder);
      std::ofstream(existing) << "a result of an earlier run";
      before = boxes.seen().size();
      resultWindow->close();
      desktop_->exec();
    });
    english.assign(boxes.seen().begin() + static_cast<std::ptrdiff_t>(before), boxes.seen().end());
  }
  desktop_.reset();
  EXPECT_EQ(code, 0);
  ASSERT_EQ(english.size(), 2u);
  EXPECT_EQ(english[0].title, "Information");
  EXPECT_EQ(english[0].buttons, (std::vector<std::string>{"Cancel", "No", "Yes"}));
  EXPECT_EQ(english[1].prompt.rfind("The result file " + existing.string() + " exists already", 0), 0u)
      << english[1].prompt;
  EXPECT_TRUE(ui::hasChineseText(english[1].prompt));
  EXPECT_EQ(english[1].title, "Information");
  EXPECT_EQ(english[1].buttons, (std::vector<std::string>{"No", "Yes"}));
  // "No" kept the earlier file and saved beside it.
  std::ifstream kept(existing);
  std::string firstLine;
  std::getline(kept, firstLine);
  EXPECT_EQ(firstLine, "a result of an earlier run");
  EXPECT_TRUE(fs::exists(chineseFolder / (existing.stem().string() + "_2.xlsx")));
}

// Every label of a window shows its whole text: a wrapped one is tall enough
// for its lines, a one-line one wide enough. Returns the texts cut.
std::vector<std::string> cutLabels(QWidget* top) {
  std::vector<std::string> cut;
  for (QLabel* l : top->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    const bool fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                    : l->fontMetrics().horizontalAdvance(l->text()) <= l->width();
    const QRect inWindow(l->mapTo(top, QPoint(0, 0)), l->size());
    if (!fits || !top->rect().contains(inWindow)) cut.push_back(l->text().toStdString());
  }
  return cut;
}

// The laser run in the English and in the Chinese interface (a fresh
// configuration starts in Chinese): the captions, the workbook window's title,
// the message titles of each language, and the pictures of the windows; then
// the content viewer's three windows, whose texts are all shown.
// The same on a laptop's screen and on a large one: the pictures of the
// docs are taken on both (the large one's named "-1920").
class DesktopRunOnScreen : public DesktopRun, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string screen() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Screens, DesktopRunOnScreen, ::testing::Values("1366x768", "1920x1080"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_P(DesktopRunOnScreen, WindowsReadAsTheyShouldInBothLanguages) {
  const bool large = screen() == "1920x1080";
  const std::string size = large ? "-1920" : "";
  struct Language {
    std::string persisted, tag, msgTitle, startMenu;
  } languages[] = {{"English", "en", "Information", "MainFunctions"}, {"", "zh", "提示信息", "主要功能"}};
  for (const Language& lang : languages) {
    SCOPED_TRACE(lang.tag);
    if (lang.tag != "en") freshProgram(lang.persisted);
    desktop_ = startDesktop();
    ASSERT_NE(desktop_, nullptr);
    ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
    std::vector<std::string> unexpected, titles;
    fe.setMessageBoxHandler([&](const ui::MessageBoxRequest& r) {
      titles.push_back(r.title);
      if (r.prompt == "Do you want to save the results? ") return ui::MsgNo;
      unexpected.push_back(r.prompt);
      return ui::MsgOK;
    });
    bool reached = false;
    const int code = ui::runProgram([&] {
      QWidget* resultWindow = runToResultWindow(lang.tag);
      ASSERT_NE(resultWindow, nullptr);
      EXPECT_EQ(fe.actionOf(shell::WelcomeF().menu("MainFun"))->text().toStdString(), lang.startMenu);
      // The signal selection window: every caption whole, clear of the
      // others and of the controls (the docs show the laptop's picture).
      if (!large) {
        EXPECT_TRUE(titledShot(resultWindow, "desktop-signal-window-" + lang.tag));
      } else {
        saveShot(resultWindow->grab(), shots_ / ("desktop-signal-window-" + lang.tag + size + ".png"));
      }
      EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});
      // The integrating time follows the interval the analyst moves (here to
      // the analysis' last reading, where fewer readings than the fixed
      // length are integrated), whole in its label and in the window.
      {
        ui::Window& ci = *ui::app().findWindow("ChooseIntegral");
        auto* label = qobject_cast<QLabel*>(widget(ci, "CheckTime"));
        auto* end = qobject_cast<QScrollBar*>(widget(ci, "SignalEnd"));
        ASSERT_TRUE(label != nullptr && end != nullptr);
        const QString before = label->text();
        auto* start = qobject_cast<QScrollBar*>(widget(ci, "SignalStart"));
        // A hundred readings on in one move, as the analyst drags the bar (each
        // move recalculates the analysis).
        const int from = start->value();
        start->setValue(from + 100 * start->singleStep());
        EXPECT_TRUE(waitUntil(
            [&] {
              return label->text() != before &&
                     label->text().toStdString() == ci.get<ui::Label>("CheckTime").caption() &&
                     label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
            }))
            << "the label reads \"" << label->text().toStdString() << "\" in " << label->width() << " px, was \""
            << before.toStdString() << "\"; the window's caption \"" << ci.get<ui::Label>("CheckTime").caption()
            << "\", the end at " << ci.get<ui::ScrollBar>("SignalEnd").value() << " (" << end->value() << " on the screen)";
        EXPECT_EQ(captionFaultsOfShownWindows(fe), std::vector<std::string>{});
        saveShot(resultWindow->grab(), shots_ / ("signal-window-interval-cut-" + lang.tag + size + ".png"));
        // Back where it was, and the label with it (the pictures show the proposal).
        start->setValue(from);
        EXPECT_TRUE(waitUntil([&] { return label->text() == before; })) << label->text().toStdString();
      }
      QWidget* book = desktop_->workbookWindow();
      ASSERT_NE(book, nullptr);
      ASSERT_TRUE(waitShown(book));
      // The workbook's window bears the run's name until it is saved.
      const std::string runName = run().RunName;
      ASSERT_FALSE(runName.empty());
      EXPECT_EQ(book->windowTitle().toStdString(), runName);
      // On the screen the result window and the workbook window stand side by
      // side, each whole on the screen, the workbook window taking the room
      // from the screen's left edge to the result window, once the desktop
      // has placed them in their frames (waited for, under any load); the
      // signal chart fills the workbook window, across and down, on the large
      // screen as on the laptop's; the picture of the whole screen shows both.
      {
        ASSERT_TRUE(waitFramed(resultWindow, x_->hasWindowManager()) && waitFramed(book, x_->hasWindowManager()));
        ui::qt::WorkbookView* view = desktop_->workbookView();
        ASSERT_TRUE(view->showSheet("SignalSelection"));
        const QRect screen = QApplication::primaryScreen()->geometry();
        const auto chartFills = [&] {
          if (view->charts().empty()) return false;
          const QSize port = view->table()->viewport()->size(), chart = view->charts().front()->size();
          return chart.width() >= 0.97 * port.width() && chart.height() >= 0.97 * port.height();
        };
        (void)waitUntil(
            [&] {
              const QRect result = resultWindow->frameGeometry(), workbook = book->frameGeometry();
              // Framed by the window manager, where there is one, and placed after that.
              const bool framed = !x_->hasWindowManager() || (result != resultWindow->geometry() &&
                                                              workbook != book->geometry() && result.top() >= screen.top());
              return framed && !result.intersects(workbook) && screen.contains(result) && screen.contains(workbook) &&
                     workbook.left() <= screen.left() + 2 && workbook.right() >= result.left() - 12 && chartFills();
            });
        const QRect result = resultWindow->frameGeometry(), workbook = book->frameGeometry();
        EXPECT_FALSE(result.intersects(workbook)) << "the result window covers the workbook window by "
                                                  << result.intersected(workbook).width() << " px";
        EXPECT_TRUE(screen.contains(result)) << "the result window leaves the screen";
        EXPECT_TRUE(screen.contains(workbook)) << "the workbook window leaves the screen";
        EXPECT_LE(workbook.left(), screen.left() + 2) << "the workbook window leaves room at the screen's left edge";
        EXPECT_GE(workbook.right(), result.left() - 12) << "the workbook window leaves room beside the result window";
        EXPECT_TRUE(chartFills()) << "the signal chart does not fill its window";
        // Every window drawn at its place before the picture is taken.
        EXPECT_TRUE(waitUntil([&] { return paintedOnScreen(resultWindow) && paintedOnScreen(book); }))
            << "the windows are not painted on the screen";
        const QImage whole = QApplication::primaryScreen()->grabWindow(0).toImage();
        savePicture(whole, shots_ / ("desktop-screen-" + lang.tag + size + ".png"), "desktop-screen-" + lang.tag + size);
      }
      ui::qt::WorkbookView* view = desktop_->workbookView();
      book->resize(1100, 640);
      ASSERT_TRUE(view->showSheet("Report"));
      QApplication::processEvents();
      // Each number in view shows digits, not "####": the columns of
      // "Report" hold at least their integer parts.
      QTableView* table = view->table();
      const QFontMetrics fm(table->font());
      // The rows and columns in view (to the grid's end where it ends inside the view).
      const auto lastInView = [](int at, int count) { return at >= 0 ? at : count - 1; };
      const int lastRow = lastInView(table->rowAt(table->viewport()->height() - 1), view->model()->rowCount());
      const int lastCol = lastInView(table->columnAt(table->viewport()->width() - 1), view->model()->columnCount());
      // What a number's cell shows in its column's width ("#" where it does not fit).
      const auto shownNumber = [&](const QModelIndex& i) {
        const int room = table->columnWidth(i.column()) - 6;
        return ui::qt::FitNumberText(
            i.data(ui::qt::NumberRole).toDouble(), i.data(ui::qt::FormatRole).toString().toStdString(),
            [&fm, room](std::string_view t) { return fm.horizontalAdvance(QString::fromUtf8(t.data(), t.size())) <= room; },
            "#", static_cast<sheet::DateSystem>(i.data(ui::qt::DateSystemRole).toInt()));
      };
      int numbers = 0;
      for (int r = table->rowAt(0); r >= 0 && r <= lastRow; ++r)
        for (int c = table->columnAt(0); c >= 0 && c <= lastCol; ++c) {
          const QModelIndex i = view->model()->index(r, c);
          if (i.data(ui::qt::CellKindRole).toInt() != static_cast<int>(ui::qt::CellKind::Number)) continue;
          ++numbers;
          EXPECT_NE(shownNumber(i), "#") << "Report R" << r + 1 << "C" << c + 1;
        }
      EXPECT_GT(numbers, 50);
      // The first content of the first analysis chosen: the formula bar shows its address and formula.
      table->setCurrentIndex(view->model()->index(4, 4));
      EXPECT_EQ(view->formulaAddress()->text().toStdString(), "E5");
      EXPECT_EQ(view->formulaText()->text().toStdString(),
                run().ExcelBook->sheet("Report")->formula(5, 5, sheet::Notation::A1));
      EXPECT_TRUE(view->formulaText()->text().startsWith('='));
      if (!large) {
        EXPECT_TRUE(titledShot(book, "desktop-workbook-report-" + lang.tag));
      }
      // "Information" opens at its top left corner.
      table->scrollTo(view->model()->index(120, 10));
      ASSERT_TRUE(view->showSheet("Information"));
      QApplication::processEvents();
      EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->minimum());
      EXPECT_EQ(table->horizontalScrollBar()->value(), table->horizontalScrollBar()->minimum());
      EXPECT_EQ(table->rowAt(0), 0);
      EXPECT_EQ(table->columnAt(0), 0);
      if (!large) {
        EXPECT_TRUE(titledShot(book, "desktop-workbook-information-" + lang.tag));
      }
      // Its column "Acquired" shows each analysis' acquisition time as a date
      // and a time of day, whole in the column's width; the time of day is the
      // one the generator wrote into the file.
      {
        namespace ac = frame::analysis_columns;
        EXPECT_EQ(view->model()->index(ac::kHeaderRow - 1, ac::kAcquired - 1).data().toString(), "Acquired");
        for (std::size_t a = 0; a < batch_.analyses.size(); ++a) {
          const QModelIndex i = view->model()->index(frame::analysisRow(static_cast<int>(a) + 1) - 1, ac::kAcquired - 1);
          const std::string shown = shownNumber(i), truth = batch_.analyses[a].acquired;
          EXPECT_EQ(i.data().toString().toStdString(), shown) << batch_.analyses[a].name;
          EXPECT_TRUE(std::regex_match(shown, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << shown;
          EXPECT_EQ(shown.substr(shown.size() - 8), truth.substr(truth.size() - 8)) << batch_.analyses[a].name;
        }
        if (!large) {
          table->scrollTo(view->model()->index(frame::analysisRow(1) - 1, ac::kAcquired - 1));
          QApplication::processEvents();
          saveShot(book->grab(), shots_ / ("workbook-acquired-" + lang.tag + ".png"));
        }
      }
      if (view->showSheet("SignalSelection")) {
        // The signal chart fits the window, on a laptop's 1366 x 768 screen
        // too, and grows with it; Ctrl and the wheel zoom it, the wheel and
        // the scroll bars then move it.
        ASSERT_FALSE(view->charts().empty()) << "the signal charts are missing";
        ui::qt::ChartView* chart = view->charts().front();
        const auto inView = [&] {
          QApplication::processEvents();
          const QRect port(QPoint(0, 0), view->table()->viewport()->size());
          return port.adjusted(-2, -2, 2, 2).contains(chart->geometry());
        };
        book->resize(1300, 640);
        EXPECT_TRUE(inView()) << "the chart is cut at 1300 x 640";
        const int smallWidth = chart->width();
        // Maximised on the screen (sized here should no window manager do it).
        book->setWindowState(book->windowState() | Qt::WindowMaximized);
        book->resize(QApplication::primaryScreen()->availableGeometry().size() - QSize(0, 28));
        EXPECT_TRUE(inView());
        EXPECT_GT(chart->width(), smallWidth) << "the chart does not grow with its window";
        QWheelEvent zoom(QPointF(50, 50), chart->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240),
                         Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &zoom);
        QApplication::processEvents();
        EXPECT_NEAR(view->chartZoom(), 1.5625, 1e-9);
        QScrollBar* down = view->chartScrollBar(Qt::Vertical);
        ASSERT_TRUE(down->isVisible()) << "no scroll bar for the zoomed chart";
        QWheelEvent scroll(QPointF(50, 50), chart->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &scroll);
        QApplication::processEvents();
        EXPECT_GT(down->value(), 0) << "the wheel does not move the zoomed chart";
        view->setChartZoom(1);
        EXPECT_TRUE(inView());
        book->setWindowState(book->windowState() & ~Qt::WindowMaximized);
        book->resize(1100, 640);
        EXPECT_TRUE(inView());
        if (!large) {
          EXPECT_TRUE(titledShot(book, "desktop-signal-chart-" + lang.tag));
        }
      }
      reached = true;
      // Closing the result window asks to save; No ends the program.
      resultWindow->close();
      desktop_->exec();
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_FALSE(titles.empty());
    for (const std::string& t : titles) EXPECT_EQ(t, lang.msgTitle);
    desktop_.reset();
  }
  if (large) return;

  // The content viewer.
  ui::app().reset();
  int argc = 1;
  static char viewerName[] = "Brevilo";
  static char* viewerArgv[] = {viewerName, nullptr};
  desktop_ = ui::qt::Desktop::start(argc, viewerArgv);
  ASSERT_NE(desktop_, nullptr);
  viewer::InstallViewerWindows();
  struct Shown {
    ui::Window& window;
    const char* picture;
  } shown[] = {{viewer::ElementOxideT(), "brevilo-element-oxide"},
               {viewer::ImportantInformation(), "brevilo-tips"},
               {viewer::ReferenceList(), "brevilo-references"}};
  for (const Shown& v : shown) {
    SCOPED_TRACE(v.window.name());
    v.window.show();
    QWidget* top = desktop_->frontEnd().widgetOf(v.window);
    ASSERT_TRUE(waitShown(top));
    QApplication::processEvents();
    const std::vector<std::string> cut = cutLabels(top);
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut, the first: " << cut.front();
    EXPECT_EQ(captionFaultsOfShownWindows(desktop_->frontEnd()), std::vector<std::string>{});
    EXPECT_TRUE(titledShot(top, v.picture));
    v.window.unload();
  }
  desktop_.reset();

  // The folder window of the first start (Ostrelle's).
  ui::app().reset();
  static char setupName[] = "Ostrelle";
  static char* setupArgv[] = {setupName, nullptr};
  desktop_ = ui::qt::Desktop::start(argc, setupArgv);
  ASSERT_NE(desktop_, nullptr);
  setup::InstallSetupWindow();
  setup::SetupPeltrix().show();
  QWidget* setupTop = desktop_->frontEnd().widgetOf(setup::SetupPeltrix());
  ASSERT_TRUE(waitShown(setupTop));
  QApplication::processEvents();
  EXPECT_EQ(captionFaultsOfShownWindows(desktop_->frontEnd()), std::vector<std::string>{});
  setup::SetupPeltrix().hide();
  desktop_.reset();
}

// Every window the analyst meets on the screen, in both languages, whole and
// painted: its frame (the title bar and borders the window manager draws)
// inside the screen's available area, and what the X server shows inside it
// (grabbed from the screen, not drawn by the window) the picture the window
// paints, once each is shown: the start-up and the main setting window, the
// result window and the workbook window (its sheet tabs at the bottom), the
// windows the result window's menus open, a tip of a control and the close
// question's message box.
TEST_P(DesktopRunOnScreen, EveryWindowIsWholeOnTheScreenAndPainted) {
  struct Language {
    std::string persisted, tag;
    QString no;
  } languages[] = {{"English", "en", "No"}, {"", "zh", QString::fromUtf8("否(&N)")}};
  for (const Language& lang : languages) {
    SCOPED_TRACE(lang.tag);
    freshProgram(lang.persisted);
    desktop_ = startDesktop();
    ASSERT_NE(desktop_, nullptr);
    ui::qt::QtFrontEnd& fe = desktop_->frontEnd();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Whole and painted, in front of the others (a tip where it stands).
    const auto expectWholeAndPainted = [&](QWidget* top, const std::string& what, bool inFront = true) {
      ASSERT_NE(top, nullptr) << what;
      if (inFront) {
        top->raise();
        top->activateWindow();
      }
      // Once the desktop has placed it (waited for, under any load).
      // The two looked at together, at one moment: a window that repaints
      // meanwhile (a chart redrawn) differs from its grab for that moment only.
      bool painted = false, inside = false;
      if (waitUntil([&] {
            painted = paintedOnScreen(top);
            inside = room.contains(frameOnScreen(top));
            return painted && inside;
          }))
        return;
      EXPECT_TRUE(painted) << what << " is not painted on the screen";
      const QRect frame = frameOnScreen(top);
      EXPECT_TRUE(inside) << what << " leaves the screen: its frame " << frame.x() << "," << frame.y() << " "
                          << frame.width() << "x" << frame.height() << " on " << room.width() << "x" << room.height();
    };
    int boxes = 0;
    std::unique_ptr<ScreenBoxes> answers;
    const int code = ui::runProgram([&] {
      // The run's own boxes (its notices), the questions of the menus and the
      // close question, on the screen: "No" to each question (to saving: the
      // program ends), OK to a notice.
      answers = std::make_unique<ScreenBoxes>(
          [&lang](const BoxOnScreen& b) {
            const bool question = std::find(b.buttons.begin(), b.buttons.end(), lang.no.toStdString()) != b.buttons.end();
            return question ? lang.no : QString();
          },
          [&](QMessageBox* box) {
            ++boxes;
            expectWholeAndPainted(box, "the box \"" + box->text().toStdString() + "\"");
          });
      QWidget* resultWindow = runToResultWindow({}, [&](QWidget* w) {
        expectWholeAndPainted(w, w->windowTitle().toStdString());
      });
      ASSERT_NE(resultWindow, nullptr);
      QWidget* book = desktop_->workbookWindow();
      ASSERT_TRUE(book != nullptr && waitShown(book));
      expectWholeAndPainted(resultWindow, "the result window");
      expectWholeAndPainted(book, "the workbook window");
      // Moved off the screen by the window manager afterwards (as one that
      // frames a window placed before may do, late on a busy machine), it
      // comes back. (Asked again until the toolkit hears of the move: a busy
      // manager may let a request pass.)
      if (x_->hasWindowManager()) {
        bool seenOff = false;
        const OnMove watch(book, [&] { seenOff = seenOff || !room.contains(frameOnScreen(book)); });
        const QPoint off = room.topLeft() - QPoint(40, 60);
        EXPECT_TRUE(waitUntil([&] {
          if (!seenOff) moveOnTheServer(book, off);
          return seenOff;
        })) << "the window manager did not move it";
        expectWholeAndPainted(book, "the workbook window the window manager moved off the screen");
      }
      QTabBar* tabs = desktop_->workbookView()->tabs();
      const QRect tabsOnScreen(tabs->mapToGlobal(QPoint(0, 0)), tabs->size());
      EXPECT_TRUE(room.contains(tabsOnScreen)) << "the sheet tabs leave the screen at " << tabsOnScreen.bottom();

      // A control's tip, the mouse over it in the active window.
      ui::Window& signal = signalwindow::ChooseIntegral();
      QWidget* tipped = widget(signal, "SignalEnd");
      resultWindow->activateWindow();
      ASSERT_TRUE(waitUntil([resultWindow] { return resultWindow->isActiveWindow(); }));
      QTest::mouseMove(tipped, tipped->rect().center());
      ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); })) << "no tip";
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible()) expectWholeAndPainted(top, "the tip", false);

      // The windows the result window's menus open, each with those shown already.
      calibrationwindow::InstallCalibrationWindow();
      for (const char* item : {"Settinguncertainty", "ExportReport", "ShowCaliFigure"}) {
        QAction* a = fe.actionOf(signal.menu(item));
        ASSERT_TRUE(a != nullptr && a->isEnabled()) << item;
        a->trigger();
        QApplication::processEvents();
        std::vector<std::pair<std::string, QWidget*>> shown = {{"the workbook window", book}};
        for (const ui::Window* w : ui::app().windows())
          if (QWidget* top = w->loaded() && w->visible() ? fe.widgetOf(*w) : nullptr; top != nullptr)
            shown.emplace_back(w->name(), top);
        for (const auto& [name, top] : shown) expectWholeAndPainted(top, std::string(item) + ": " + name);
        // Side by side: none covers another, once the desktop has placed them.
        const auto coverNone = [&shown] {
          for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
              if (frameOnScreen(shown[i].second).intersects(frameOnScreen(shown[j].second))) return false;
          return true;
        };
        (void)waitUntil(coverNone);
        for (std::size_t i = 0; i < shown.size(); ++i)
          for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(frameOnScreen(shown[i].second).intersects(frameOnScreen(shown[j].second)))
                << item << ": " << shown[i].first << " and " << shown[j].first << " cover each other";
      }
      saveShot(QGuiApplication::primaryScreen()->grabWindow(0),
               shots_ / ("screen-windows-" + lang.tag + "-" + screen() + ".png"));
      // The calibration window is the result window now: closing it asks the close question.
      fe.widgetOf(*ui::app().findWindow("CaliFigure"))->close();
      desktop_->exec();
    });
    answers.reset();
    EXPECT_EQ(code, 0);
    EXPECT_GE(boxes, 1) << "no message box came on the screen";
    desktop_.reset();
  }
}

}  // namespace
