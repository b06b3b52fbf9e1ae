// The desktop front end, drawn off screen: the widgets mirror the window
// model, code changes reach the widgets without raising handlers again, user
// actions on widgets raise them once, message boxes label their buttons in the
// interface language, the sheet grid shows displayed texts as a spreadsheet
// does (numbers fitted to their column, texts running on) and takes typing
// through the engine, and charts paint.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "sheet/workbook.h"
#include "tests/support/scratch_folder.h"
#include "ui/program.h"
#include "ui/qt/chart_view.h"
#include "ui/qt/qt_frontend.h"
#include "ui/qt/workbook_view.h"

namespace {

using namespace peltrix;
using namespace peltrix::ui;
using qt::QtFrontEnd;

// A QApplication drawing off screen for the length of one test. Each test
// makes its own and ends it: a process holds one application at a time, and
// the desktop tests of this program make theirs on an X server.
class OffscreenTest : public ::testing::Test {
 protected:
  OffscreenTest() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "ui_qt_test";
  static inline char* argv_[] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
struct SheetGrid : OffscreenTest {};
struct Charts : OffscreenTest {};

// One window with every kind of control; counts the handlers run.
struct Fixture : OffscreenTest {
  Application app;
  std::unique_ptr<QtFrontEnd> fe;
  Window w{"TestW", app};
  std::map<std::string, int> runs;
  int afterActions = 0;  // user actions completed (the workbook window reads the sheets again after each)

  void SetUp() override {
    fe = std::make_unique<QtFrontEnd>(app);
    fe->setFailureBoxes(false);
    fe->setAfterAction([this] { ++afterActions; });
    w.setDesign([this](Window& win) {
      win.setCaption("Test window");
      win.setGeometry({0, 0, 9000, 6000});
      auto count = [this](std::string n) { return [this, n] { ++runs[n]; }; };
      auto& label = win.add<Label>("Lab", nullptr, {150, 300, 1500, 300});
      label.setCaption("A label");
      label.setToolTip("the tip");
      auto& text = win.add<TextBox>("Txt", nullptr, {150, 700, 1500, 300});
      text.on(Event::Change, count("Txt Change"));
      auto& button = win.add<CommandButton>("Btn", nullptr, {1800, 300, 1200, 375});
      button.setCaption("Go");
      button.on(Event::Click, count("Btn Click"));
      auto& check = win.add<CheckBox>("Chk", nullptr, {1800, 800, 1500, 300});
      check.setCaption("Tick");
      check.setValue(CheckState::Checked);
      check.on(Event::Click, count("Chk Click"));
      auto& frame = win.add<Frame>("Frm", nullptr, {3300, 300, 2000, 1200});
      frame.setCaption("Group");
      auto& o1 = win.add<OptionButton>("Opt1", &frame, {150, 300, 1500, 300});
      o1.setCaption("One");
      o1.setValue(true);
      o1.on(Event::Click, count("Opt1 Click"));
      auto& o2 = win.add<OptionButton>("Opt2", &frame, {150, 700, 1500, 300});
      o2.setCaption("Two");
      o2.on(Event::Click, count("Opt2 Click"));
      auto& combo = win.add<ComboBox>("Cmb", nullptr, {150, 1200, 1500, 315});
      combo.setStyle(ComboStyle::DropDownList);
      for (const char* s : {"Agilent", "Elan", "Varian"}) combo.addItem(s);
      combo.on(Event::Click, count("Cmb Click"));
      auto& list = win.add<ListBox>("Lst", nullptr, {150, 1700, 1500, 900});
      for (const char* s : {"a", "b", "c"}) list.addItem(s);
      list.on(Event::Click, count("Lst Click"));
      auto& scroll = win.addScrollBar("Scr", false, nullptr, {150, 2700, 3000, 255});
      scroll.setRange(0, 100);
      scroll.on(Event::Change, count("Scr Change"));
      auto& scrollName = win.add<Label>("ScrLab", nullptr, {3300, 2700, 1500, 255});
      scrollName.setCaption("The bar's name");
      scrollName.setForeColor(colors::Blue);
      scrollName.setLabelFor(scroll);
      auto& hidden = win.add<CommandButton>("Hid", nullptr, {150, 3100, 1000, 375});
      hidden.setVisible(false);
      auto& off = win.add<CommandButton>("Off", nullptr, {1300, 3100, 1000, 375});
      off.setEnabled(false);
      win.add<PictureBox>("Pic", nullptr, {5500, 300, 1500, 1000}).print("printed");
      win.add<Image>("Img", nullptr, {5500, 1400, 500, 500});
      win.addLine("Ln", 150, 3600, 3000, 3600);
      win.add<DriveListBox>("Drv", nullptr, {5500, 2000, 1500, 315});
      win.add<DirListBox>("Dir", nullptr, {5500, 2400, 1500, 1000});
      win.add<FileListBox>("Fil", nullptr, {5500, 3500, 1500, 1000});
      MenuItem& top = win.addMenu("MainFun", "&Functions");
      MenuItem& item = top.add("Online", "On-line");
      item.setShortcut("Ctrl+R");
      item.on([this, &win] {
        ++runs["Online Click"];
        MenuItem& m = win.menu("Online");
        m.setChecked(!m.checked());
      });
    });
    w.show();
  }
  void TearDown() override { fe.reset(); }

  template <class T>
  T* widget(std::string_view name) {
    return dynamic_cast<T*>(fe->widgetOf(w.control(name)));
  }
};

TEST_F(Fixture, WidgetTreeMirrorsTheModel) {
  QWidget* top = fe->widgetOf(w);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Test window");
  for (const auto& c : w.controls()) EXPECT_NE(fe->widgetOf(*c), nullptr) << c->name();

  auto* label = widget<QLabel>("Lab");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "A label");
  EXPECT_EQ(label->toolTip(), "the tip");
  EXPECT_EQ(label->geometry(), QRect(10, 20, 100, 20));  // twips / 15
  EXPECT_EQ(widget<QPushButton>("Btn")->geometry(), QRect(120, 20, 80, 25));
  EXPECT_EQ(widget<QPushButton>("Btn")->text(), "Go");
  EXPECT_EQ(widget<QCheckBox>("Chk")->checkState(), Qt::Checked);
  // Options sit in their frame, at frame coordinates.
  auto* o1 = widget<QRadioButton>("Opt1");
  EXPECT_EQ(o1->parentWidget(), widget<QGroupBox>("Frm"));
  EXPECT_EQ(o1->geometry().topLeft(), QPoint(10, 20));
  EXPECT_TRUE(o1->isChecked());
  EXPECT_FALSE(widget<QRadioButton>("Opt2")->isChecked());
  EXPECT_EQ(widget<QComboBox>("Cmb")->count(), 3);
  EXPECT_FALSE(widget<QComboBox>("Cmb")->isEditable());
  EXPECT_EQ(widget<QListWidget>("Lst")->count(), 3);
  EXPECT_EQ(widget<QScrollBar>("Scr")->maximum(), 100);
  EXPECT_TRUE(widget<QPushButton>("Hid")->isHidden());
  EXPECT_FALSE(widget<QPushButton>("Off")->isEnabled());
  QAction* online = fe->actionOf(w.menu("Online"));
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->text(), "On-line");
  EXPECT_EQ(online->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_FALSE(online->isChecked());
}

// A frame as the windows were laid out for it: its title one text line high at
// the top, the border's line through the middle of the title, the inside
// below the title (a row placed one title height down stands clear of it); a
// frame without a border keeps no margin, also when the program takes the
// border away. A text the program puts in a box the analyst is not typing in
// shows from its start.
TEST_F(Fixture, FramesAndBoxesShowAsTheWindowsWereLaidOut) {
  auto* frame = widget<QGroupBox>("Frm");
  ASSERT_NE(frame, nullptr);
  const int title = frame->fontMetrics().height();
  EXPECT_EQ(frame->contentsRect().top(), title);
  EXPECT_LT(frame->contentsRect().left(), 3);
  EXPECT_GE(widget<QRadioButton>("Opt1")->y(), frame->contentsRect().top());
  // The border's left edge: window colour above the title's middle, the line from there down.
  const QImage drawn = frame->grab().toImage();
  const QRgb background = drawn.pixel(frame->width() / 2, frame->height() / 2);
  EXPECT_EQ(drawn.pixel(0, title / 2 - 2), background);
  EXPECT_NE(drawn.pixel(0, title / 2 + 1), background);
  EXPECT_NE(drawn.pixel(0, frame->height() - 2), background);

  w.get<Frame>("Frm").setBorder(false);
  EXPECT_TRUE(frame->isFlat());
  EXPECT_EQ(frame->contentsRect().top(), title);
  EXPECT_EQ(frame->contentsRect().left(), 0);
  w.get<Frame>("Frm").setCaption("");
  EXPECT_EQ(frame->contentsRect(), frame->rect());
  const QImage bare = frame->grab().toImage();
  EXPECT_EQ(bare.pixel(0, frame->height() / 2), bare.pixel(frame->width() / 2, frame->height() / 2));

  const std::string longText = "a text far longer than its box is wide, whose start must show";
  widget<QLineEdit>("Txt")->clearFocus();  // a box the analyst is not typing in
  w.get<TextBox>("Txt").setText(longText);
  EXPECT_EQ(widget<QLineEdit>("Txt")->text().toStdString(), longText);
  EXPECT_EQ(widget<QLineEdit>("Txt")->cursorPosition(), 0);
  // Typing inside a text: the model takes it, the cursor stays after the letter typed.
  QLineEdit* edit = widget<QLineEdit>("Txt");
  w.get<TextBox>("Txt").setText("abcdef");
  edit->setFocus();
  edit->setCursorPosition(2);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(edit, &press);
  EXPECT_EQ(w.get<TextBox>("Txt").text(), "abxcdef");
  EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST_F(Fixture, CodeChangesReachWidgetsAndRaiseOnce) {
  w.get<TextBox>("Txt").setText("S2301");
  w.get<CheckBox>("Chk").setChecked(false);
  w.get<OptionButton>("Opt2").setValue(true);
  w.get<ComboBox>("Cmb").setListIndex(2);
  w.get<ListBox>("Lst").setListIndex(1);
  w.get<ScrollBar>("Scr").setValue(40);
  w.get<Label>("Lab").setCaption("Running");
  w.get<CommandButton>("Off").setEnabled(true);
  w.menu("Online").setChecked(true);
  QApplication::processEvents();

  EXPECT_EQ(widget<QLineEdit>("Txt")->text(), "S2301");
  EXPECT_EQ(widget<QCheckBox>("Chk")->checkState(), Qt::Unchecked);
  EXPECT_TRUE(widget<QRadioButton>("Opt2")->isChecked());
  EXPECT_FALSE(widget<QRadioButton>("Opt1")->isChecked());
  EXPECT_EQ(widget<QComboBox>("Cmb")->currentText(), "Varian");
  EXPECT_EQ(widget<QListWidget>("Lst")->currentRow(), 1);
  EXPECT_EQ(widget<QScrollBar>("Scr")->value(), 40);
  EXPECT_EQ(widget<QLabel>("Lab")->text(), "Running");
  EXPECT_TRUE(widget<QPushButton>("Off")->isEnabled());
  EXPECT_TRUE(fe->actionOf(w.menu("Online"))->isChecked());
  const std::map<std::string, int> once{{"Txt Change", 1}, {"Chk Click", 1}, {"Opt2 Click", 1},
                                        {"Cmb Click", 1},  {"Lst Click", 1}, {"Scr Change", 1}};
  EXPECT_EQ(runs, once);
  EXPECT_EQ(afterActions, 0) << "a change by code was taken for a user action";
}

// A caption is drawn as the control it names: in its colour while the
// control is enabled, in the toolkit's disabled colour while it is not (its
// own flag untouched); a window of a fixed border keeps its size, a sizable one
// may be enlarged.
TEST_F(Fixture, ACaptionIsDrawnAsItsControlAndAFixedWindowKeepsItsSize) {
  const auto bluePoints = [](QWidget* q) {
    const QImage image = q->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        n += qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110;
      }
    return n;
  };
  auto* name = widget<QLabel>("ScrLab");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->isEnabled());
  EXPECT_GT(bluePoints(name), 5);
  w.get<ScrollBar>("Scr").setEnabled(false, "why not");
  EXPECT_FALSE(name->isEnabled());
  EXPECT_EQ(bluePoints(name), 0) << "the name of a disabled bar is drawn in its colour";
  EXPECT_TRUE(w.control("ScrLab").enabled());
  EXPECT_FALSE(w.get<Label>("ScrLab").drawnEnabled());
  w.get<ScrollBar>("Scr").setEnabled(true);
  EXPECT_TRUE(name->isEnabled());
  EXPECT_GT(bluePoints(name), 5);
  // A disabled label of the window's text colour is drawn disabled too.
  w.control("Lab").setEnabled(false);
  QLabel* lab = widget<QLabel>("Lab");
  EXPECT_NE(lab->palette().color(QPalette::Disabled, QPalette::WindowText),
            lab->palette().color(QPalette::Active, QPalette::WindowText));

  QWidget* top = fe->widgetOf(w);
  EXPECT_NE(top->minimumSize(), top->maximumSize()) << "a window of the default sizable border cannot be enlarged";
  w.setBorderStyle(BorderStyle::FixedSingle);
  QApplication::processEvents();
  EXPECT_EQ(top->minimumSize(), top->maximumSize()) << "a window of a fixed border can be enlarged";
  EXPECT_EQ(top->size(), top->minimumSize());
}

TEST_F(Fixture, UserActionsRaiseHandlersOnce) {
  widget<QPushButton>("Btn")->click();
  widget<QCheckBox>("Chk")->click();
  widget<QRadioButton>("Opt2")->click();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(widget<QLineEdit>("Txt"), &key);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(widget<QComboBox>("Cmb"), &down);
  widget<QListWidget>("Lst")->setCurrentRow(2);
  widget<QScrollBar>("Scr")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  fe->actionOf(w.menu("Online"))->trigger();
  QApplication::processEvents();

  EXPECT_FALSE(w.get<CheckBox>("Chk").checked());
  EXPECT_EQ(widget<QCheckBox>("Chk")->checkState(), Qt::Unchecked);
  EXPECT_TRUE(w.get<OptionButton>("Opt2").value());
  EXPECT_FALSE(widget<QRadioButton>("Opt1")->isChecked());
  EXPECT_EQ(w.get<TextBox>("Txt").text(), "a");
  EXPECT_EQ(w.get<ComboBox>("Cmb").text(), "Agilent");
  EXPECT_EQ(w.get<ListBox>("Lst").text(), "c");
  EXPECT_EQ(w.get<ScrollBar>("Scr").value(), 1);
  EXPECT_TRUE(w.menu("Online").checked());
  EXPECT_TRUE(fe->actionOf(w.menu("Online"))->isChecked());
  const std::map<std::string, int> once{{"Btn Click", 1},  {"Chk Click", 1}, {"Opt2 Click", 1},
                                        {"Txt Change", 1}, {"Cmb Click", 1}, {"Lst Click", 1},
                                        {"Scr Change", 1}, {"Online Click", 1}};
  EXPECT_EQ(runs, once);
  EXPECT_EQ(afterActions, 8);

  // A second trigger takes the mark away again (the model keeps it, not the action).
  fe->actionOf(w.menu("Online"))->trigger();
  EXPECT_FALSE(fe->actionOf(w.menu("Online"))->isChecked());
}

// What a window's design declares of its boxes, labels, buttons and pictures
// reaches the widgets; what cannot change once the window stands is refused.
TEST_F(Fixture, DesignedPropertiesReachTheWidgets) {
  const peltrix::testing::ScratchFolder scratch("peltrix-ui-qt");
  const std::filesystem::path png = scratch / "picture.png";
  {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string())));
  }
  Window d("Design", app);
  int escapes = 0, notesChanges = 0;
  d.setDesign([&](Window& win) {
    win.setGeometry({0, 0, 6000, 4000});
    win.setIcon(png.string());
    auto& notes = win.add<TextBox>("Notes", nullptr, {120, 120, 2400, 570});
    notes.setMultiLine(true);
    notes.setAlignment(Alignment::Right);
    notes.on(Event::Change, [&] { ++notesChanges; });
    win.add<TextBox>("Shown", nullptr, {120, 800, 2400, 315}).setLocked(true);
    auto& lockedNotes = win.add<TextBox>("LockedNotes", nullptr, {120, 1200, 2400, 570});
    lockedNotes.setMultiLine(true);
    lockedNotes.setLocked(true);
    win.add<Label>("Over", nullptr, {120, 1900, 1500, 300}).setTransparent(true);
    auto& cancel = win.add<CommandButton>("Cancel", nullptr, {3000, 120, 1200, 375});
    cancel.setCancel(true);
    cancel.on(Event::Click, [&] { ++escapes; });
    auto& pic = win.add<PictureBox>("Pic", nullptr, {3000, 800, 300, 300});
    pic.setAutoSize(true);
    pic.setPicture(png.string());
    win.add<Image>("Img", nullptr, {3000, 2000, 1500, 1500}).setStretch(true);
  });
  d.show();
  auto get = [&](const char* name) { return fe->widgetOf(d.control(name)); };

  auto* notes = qobject_cast<QPlainTextEdit*>(get("Notes"));
  ASSERT_NE(notes, nullptr) << "the multi-line box is a one-line box on the screen";
  EXPECT_EQ(notes->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  notes->insertPlainText("NIST610 drifts\nrerun tomorrow");
  EXPECT_EQ(d.get<TextBox>("Notes").text(), "NIST610 drifts\nrerun tomorrow");
  EXPECT_EQ(notesChanges, 1);
  d.get<TextBox>("Notes").setText("from the sheet");
  EXPECT_EQ(notes->toPlainText(), "from the sheet");

  auto* shown = qobject_cast<QLineEdit*>(get("Shown"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isReadOnly());
  d.get<TextBox>("Shown").setLocked(false);
  EXPECT_FALSE(shown->isReadOnly());
  auto* lockedNotes = qobject_cast<QPlainTextEdit*>(get("LockedNotes"));
  ASSERT_NE(lockedNotes, nullptr);
  EXPECT_TRUE(lockedNotes->isReadOnly());

  EXPECT_FALSE(qobject_cast<QLabel*>(get("Over"))->autoFillBackground()) << "a transparent label paints its back";
  QWidget* top = fe->widgetOf(d);
  for (QShortcut* sc : top->findChildren<QShortcut*>())
    if (sc->key() == QKeySequence(Qt::Key_Escape)) emit sc->activated();
  EXPECT_EQ(escapes, 1) << "Escape does not press the cancel button";
  const int frame = qobject_cast<QFrame*>(get("Pic"))->frameWidth();
  EXPECT_EQ(get("Pic")->size(), QSize(40 + 2 * frame, 30 + 2 * frame)) << "AutoSize: the picture's size";
  EXPECT_FALSE(top->windowIcon().isNull());

  // Several lines are a matter of the design: refused once the window is loaded.
  EXPECT_THROW(d.get<TextBox>("Shown").setMultiLine(true), ControlError);
  d.unload();
  std::filesystem::remove(png);
}

TEST_F(Fixture, ModalWindowAndTheEndOfTheProgram) {
  Window dialog("Dlg", app);
  dialog.setDesign([](Window& d) {
    d.setGeometry({0, 0, 3000, 2000});
    d.add<CommandButton>("Ok", nullptr, {100, 100, 1000, 375}).on(Event::Click, [&d] { d.hide(); });
  });
  std::vector<std::string> steps;
  w.get<CommandButton>("Btn").on(Event::Click, [&] {
    steps.push_back("before");
    QTimer::singleShot(0, [&] {
      steps.push_back(dialog.visible() ? "dialog shown" : "dialog missing");
      static_cast<QPushButton*>(fe->widgetOf(dialog.control("Ok")))->click();
    });
    dialog.show(Modality::Modal);
    steps.push_back("after");
    endProgram(3);
  });
  widget<QPushButton>("Btn")->click();
  try {
    fe->exec();
    FAIL() << "the end of the program did not reach exec";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code(), 3);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"before", "dialog shown", "after"}));

  // The close box is the window's unload, which may cancel.
  bool cancel = true;
  w.onUnload([&](bool& c) { c = cancel; });
  fe->widgetOf(w)->close();
  EXPECT_TRUE(w.loaded());
  cancel = false;
  fe->widgetOf(w)->close();
  EXPECT_FALSE(w.loaded());
  EXPECT_EQ(fe->widgetOf(w), nullptr);
  dialog.unload();
}

// The standard buttons of a box are labelled in the interface language,
// whatever the language of the box's text; the answer stays the same.
TEST_F(Fixture, MessageBoxButtonsSpeakTheInterfaceLanguage) {
  struct Case {
    ButtonLanguage interface;
    const char* prompt;
    QStringList buttons;
  } cases[] = {
      {ButtonLanguage::Chinese, "Save?", {"是(&Y)", "否(&N)", "取消"}},
      {ButtonLanguage::Chinese, "是否保存？", {"是(&Y)", "否(&N)", "取消"}},
      {ButtonLanguage::English, "Save 结果.xlsx?", {"Yes", "No", "Cancel"}},
      {ButtonLanguage::English, "Save?", {"Yes", "No", "Cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    app.setButtonLanguage(c.interface);
    QStringList seen;
    QTimer::singleShot(0, [&seen] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible()) continue;
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box->buttons()) {
          seen << b->text();
          if (b->text() == "否(&N)" || b->text() == "No") no = b;
        }
        if (no) no->click();
        else box->reject();  // a box without "No" ends as Cancel, never waits for a click
      }
    });
    const int answer = fe->messageBox({c.prompt, MsgButtons::YesNoCancel, MsgIcon::None, "提示信息"});
    EXPECT_EQ(answer, MsgNo);
    seen.sort();
    QStringList want = c.buttons;
    want.sort();
    EXPECT_EQ(seen, want);
  }
}

// One box at a time: a notice still open when a question comes goes into the
// question's box, above its text; a notice still open when the program ends
// waits for its OK.
TEST_F(Fixture, ANoticeGoesIntoTheNextBoxAndWaitsAtTheEnd) {
  fe->setFailureBoxes(true);
  const auto shownBoxes = [] {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) texts << box->text();
    return texts;
  };
  fe->showNotice("The results were saved as /data/LA/2026ECLA25_DataSummary.xlsx", "Information", false);
  ASSERT_EQ(shownBoxes().size(), 1);
  QStringList seen;
  QTimer::singleShot(0, [&] {
    seen = shownBoxes();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->isModal()) box->reject();
  });
  EXPECT_EQ(fe->messageBox({"Do you want to save the results? ", MsgButtons::YesNoCancel, MsgIcon::None, "Information"}),
            MsgCancel);
  ASSERT_EQ(seen.size(), 1) << seen.join(" | ").toStdString();
  EXPECT_EQ(seen[0], "The results were saved as /data/LA/2026ECLA25_DataSummary.xlsx\n\nDo you want to save the results? ");

  // The end of the program with a notice open: the notice waits for its OK.
  fe->showNotice("The report was saved as /data/LA/Report.xlsx", "Information", false);
  bool waited = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->isModal()) {
        waited = box->text() == "The report was saved as /data/LA/Report.xlsx";
        box->accept();
      }
  });
  fe->act([] { endProgram(0); });
  EXPECT_THROW(fe->exec(), ProgramEnd);
  EXPECT_TRUE(waited) << "the notice did not wait for its OK";
  EXPECT_TRUE(shownBoxes().isEmpty());
}

TEST_F(SheetGrid, DisplayedTextsTypingAndVisibleSheets) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& report = book.addSheet("Report");
  book.addSheet("Hidden").setVisibility(sheet::Visibility::Hidden);
  book.addSheet("Deep").setVisibility(sheet::Visibility::VeryHidden);
  book.addSheet("Figures");
  report.setValue(1, 1, 0.123456);
  report.decor().setNumberFormat({1, 1, 1, 1}, "0.00");
  report.setFormula(1, 2, "=RC[-1]*2");
  report.decor().setNumberFormat({1, 2, 1, 2}, "0.0000");
  report.setValue(2, 1, "Sample");

  qt::WorkbookView view;
  view.setWorkbook(&book);
  ASSERT_EQ(view.tabs()->count(), 2);
  EXPECT_EQ(view.tabs()->tabText(0), "Report");
  EXPECT_EQ(view.tabs()->tabText(1), "Figures");
  qt::SheetTableModel& m = *view.model();
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "0.12");
  EXPECT_EQ(m.data(m.index(0, 1)).toString(), "0.2469");
  EXPECT_EQ(m.data(m.index(1, 0)).toString(), "Sample");

  // Typing: a number recalculates the dependent; a typed "=" stays text.
  EXPECT_TRUE(m.setData(m.index(0, 0), "1.5"));
  EXPECT_EQ(m.data(m.index(0, 1)).toString(), "3.0000");
  EXPECT_TRUE(m.setData(m.index(2, 0), "=A1*2"));
  EXPECT_FALSE(report.hasFormula(3, 1));
  EXPECT_EQ(report.value(3, 1), sheet::Value("=A1*2"));
  // Editing a formula cell without changing it keeps the formula.
  EXPECT_FALSE(m.setData(m.index(0, 1), m.data(m.index(0, 1), Qt::EditRole)));
  EXPECT_TRUE(report.hasFormula(1, 2));

  // A sheet shown later, a sheet hidden later.
  book.sheet("Hidden")->setVisibility(sheet::Visibility::Visible);
  report.setVisibility(sheet::Visibility::Hidden);
  view.refresh();
  ASSERT_EQ(view.tabs()->count(), 2);
  EXPECT_EQ(view.tabs()->tabText(0), "Hidden");
  EXPECT_FALSE(view.showSheet("Report"));

  // The charts of a sheet leave the screen with their tab at once, and a
  // workbook let go leaves nothing behind (its sheets may be gone next).
  sheet::Chart chart;
  chart.placement = {10, 10, 200, 120};
  book.sheet("Figures")->decor().charts.push_back(chart);
  ASSERT_TRUE(view.showSheet("Figures"));
  ASSERT_EQ(view.charts().size(), 1u);
  qt::ChartView* shown = view.charts().front();
  ASSERT_TRUE(view.showSheet("Hidden"));
  EXPECT_TRUE(view.charts().empty());
  EXPECT_TRUE(shown->isHidden());
  view.setWorkbook(nullptr);
  EXPECT_EQ(view.tabs()->count(), 0);
  EXPECT_EQ(view.model()->sheet(), nullptr);
  EXPECT_EQ(view.model()->data(view.model()->index(0, 0)), QVariant());
}

// Frozen rows and columns stay on the screen however far the grid scrolls:
// each point of the grid shows the cell of the pane on top there.
TEST_F(SheetGrid, FrozenPanesKeepTheirCellsInView) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& s = book.addSheet("Data");
  for (int c = 1; c <= 60; ++c) s.setValue(1, c, "head");
  for (int r = 1; r <= 400; ++r) s.setValue(r, 1, "name");
  s.decor().frozenRows = 2;
  s.decor().frozenColumns = 1;
  s.decor().columnWidths[1] = 20;

  qt::WorkbookView view;
  view.resize(640, 400);
  view.setWorkbook(&book);
  view.show();
  QApplication::processEvents();
  QTableView* grid = view.table();
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  const QPoint origin = grid->viewport()->geometry().topLeft();
  const int frozenWidth = grid->columnWidth(0), frozenHeight = grid->rowHeight(0) + grid->rowHeight(1);
  const int farRow = grid->rowAt(frozenHeight + 10), farCol = grid->columnAt(frozenWidth + 10);
  ASSERT_GT(farRow, 300);
  ASSERT_GT(farCol, 40);

  struct Case {
    QPoint at;  // in the grid's viewport
    QTableView* pane;
    int row, col;
  } cases[] = {
      {{5, 5}, view.frozenCorner(), 0, 0},
      {{5, frozenHeight - 5}, view.frozenCorner(), 1, 0},
      {{frozenWidth + 10, 5}, view.frozenRows(), 0, farCol},
      {{5, frozenHeight + 10}, view.frozenColumns(), farRow, 0},
      {{frozenWidth + 10, frozenHeight + 10}, grid, farRow, farCol},
  };
  for (const Case& c : cases) {
    const QPoint p = origin + c.at;
    QWidget* top = grid->childAt(p);
    ASSERT_EQ(top, c.pane->viewport()) << c.at.x() << "," << c.at.y();
    const QModelIndex i = c.pane->indexAt(c.pane->viewport()->mapFrom(grid, p));
    EXPECT_EQ(i.row(), c.row) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(i.column(), c.col) << c.at.x() << "," << c.at.y();
  }
  EXPECT_EQ(view.frozenRows()->model()->data(view.frozenRows()->indexAt({5, 5})).toString(), "head");

  // A cell the keyboard reaches is never left under a frozen pane.
  grid->scrollTo(grid->model()->index(farRow - 1, farCol - 1));
  const QRect cell = grid->visualRect(grid->model()->index(farRow - 1, farCol - 1));
  EXPECT_GE(cell.top(), frozenHeight);
  EXPECT_GE(cell.left(), frozenWidth);

  // Nothing frozen: no pane over the grid.
  s.decor().frozenRows = s.decor().frozenColumns = 0;
  ASSERT_TRUE(view.showSheet("Data"));
  view.setWorkbook(&book);
  for (QTableView* pane : {view.frozenRows(), view.frozenColumns(), view.frozenCorner()}) EXPECT_FALSE(pane->isVisible());
}

// The grid ends with the scroll area: the rows and columns beyond it are
// hidden (frozen ones stay), also when the grid grows with the used range;
// those before it stay in view but take no selection or typing; a new area
// set by the program takes effect on the next refresh.
TEST_F(SheetGrid, ScrollAreaBoundsTheGrid) {
  struct Case {
    const char* area;
    int frozenRows;
    std::vector<int> shownRows;  // 1-based
    std::vector<int> shownCols;
  } cases[] = {
      {"A1:C5", 0, {1, 2, 3, 4, 5}, {1, 2, 3}},
      {"$B$3:$C$4", 0, {1, 2, 3, 4}, {1, 2, 3}},
      {"A4:A6", 2, {1, 2, 3, 4, 5, 6}, {1}},
      {"A1", 2, {1, 2}, {1}},
  };
  const auto shown = [](const QTableView* grid) {
    std::pair<std::vector<int>, std::vector<int>> out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (!grid->isRowHidden(r)) out.first.push_back(r + 1);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      if (!grid->isColumnHidden(c)) out.second.push_back(c + 1);
    return out;
  };
  for (const Case& c : cases) {
    sheet::Application xl;
    sheet::Workbook& book = xl.addWorkbook("Calc");
    sheet::Sheet& s = book.addSheet("Report");
    s.setValue(200, 40, 1.0);  // used far beyond the area
    s.decor().frozenRows = c.frozenRows;
    s.setScrollArea(c.area);
    qt::WorkbookView view;
    view.setWorkbook(&book);
    const QTableView* grid = view.table();
    EXPECT_EQ(shown(grid), std::make_pair(c.shownRows, c.shownCols)) << c.area;
    s.setValue(400, 60, 2.0);  // the grid grows
    view.refresh();
    ASSERT_GE(grid->model()->rowCount(), 400);
    EXPECT_EQ(shown(grid), std::make_pair(c.shownRows, c.shownCols)) << c.area;

    // The program narrows the area while the sheet is shown, then lifts it.
    s.setScrollArea("B2");
    view.refresh();
    EXPECT_EQ(shown(grid).second, (std::vector<int>{1, 2})) << c.area;
    // Only the cells of the area take a selection and typing.
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsSelectable);
    s.setScrollArea("");
    view.refresh();
    EXPECT_EQ(shown(grid).first.size(), static_cast<std::size_t>(grid->model()->rowCount())) << c.area;
    EXPECT_EQ(shown(grid).second.size(), static_cast<std::size_t>(grid->model()->columnCount())) << c.area;
  }
}

// The formula bar shows the current cell's address and what it holds (its
// formula in A1 notation, its constant as typed, not as formatted); an entry
// there is typing into the cell: a number recalculates its dependents, a
// typed "=..." stays text, an entry over a formula leaves its mark, and Ctrl+Z
// brings the formula back. Escape drops the entry. Cells out of reach and a
// chart sheet leave the bar read-only.
TEST_F(SheetGrid, TheFormulaBarShowsAndTakesTheCurrentCell) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& s = book.addSheet("Report");
  s.setValue(1, 1, 0.123456);
  s.decor().setNumberFormat({1, 1, 1, 1}, "0.00");
  s.setFormula(1, 2, "=RC[-1]*2");
  s.setValue(2, 1, "Sample");
  s.setScrollArea("A1:D10");
  sheet::Sheet& chartSheet = book.addSheet("CaliFigure");
  chartSheet.decor().chartSheet = true;
  chartSheet.decor().charts.push_back(sheet::Chart{});

  qt::WorkbookView view;
  view.resize(640, 400);
  view.setWorkbook(&book);
  view.show();
  QApplication::processEvents();
  QTableView* grid = view.table();
  QLineEdit* bar = view.formulaText();
  const auto select = [&](int row, int col) {
    grid->setCurrentIndex(grid->model()->index(row - 1, col - 1));
    QApplication::processEvents();
  };
  struct Shown {
    int row, col;
    const char* address;
    const char* text;
    bool readOnly;
  } shown[] = {
      {1, 1, "A1", "0.123456", false},  // the value, not the "0.12" the cell shows
      {1, 2, "B1", "=A1*2", false},
      {2, 1, "A2", "Sample", false},
      {10, 4, "D10", "", false},   // the scroll area's last cell
      {11, 4, "D11", "", true},    // one row beyond it
      {10, 5, "E10", "", true},    // one column beyond it
  };
  for (const Shown& c : shown) {
    select(c.row, c.col);
    EXPECT_EQ(view.formulaAddress()->text().toStdString(), c.address);
    EXPECT_EQ(bar->text().toStdString(), c.text) << c.address;
    EXPECT_EQ(bar->isReadOnly(), c.readOnly) << c.address;
  }

  // Typed into the bar: a number, and its dependent with it.
  const auto press = [](QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QApplication::processEvents();
  };
  // Typed as the analyst types: the old text selected and replaced.
  const auto type = [&](const char* text) {
    bar->setFocus();
    bar->selectAll();
    bar->insert(text);
  };
  const auto enter = [&](const char* text) {
    type(text);
    press(bar, Qt::Key_Return);
  };
  select(1, 1);
  enter("1.5");
  EXPECT_EQ(s.value(1, 1), sheet::Value(1.5));
  EXPECT_EQ(s.value(1, 2), sheet::Value(3.0));
  EXPECT_EQ(bar->text().toStdString(), "1.5");
  // Over the formula: the value, the mark; "=..." typed stays text.
  select(1, 2);
  enter("=A1*3");
  EXPECT_FALSE(s.hasFormula(1, 2));
  EXPECT_EQ(s.value(1, 2), sheet::Value("=A1*3"));
  ASSERT_NE(s.decor().comment(1, 2), nullptr);
  EXPECT_EQ(s.decor().comment(1, 2)->text, "Typed over the formula =A1*2");
  // Ctrl+Z in the grid: the formula back, in the bar too.
  grid->setFocus();
  press(grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(s.hasFormula(1, 2));
  EXPECT_EQ(s.decor().comment(1, 2), nullptr);
  EXPECT_EQ(bar->text().toStdString(), "=A1*2");
  // Escape: nothing entered, the formula back in the bar.
  type("7");
  press(bar, Qt::Key_Escape);
  EXPECT_TRUE(s.hasFormula(1, 2));
  EXPECT_EQ(bar->text().toStdString(), "=A1*2");
  // An entry the cell already holds changes nothing.
  enter("=A1*2");
  EXPECT_TRUE(s.hasFormula(1, 2));
  EXPECT_EQ(s.decor().comment(1, 2), nullptr);

  // A chart sheet: no cell, nothing to type.
  ASSERT_TRUE(view.showSheet("CaliFigure"));
  QApplication::processEvents();
  EXPECT_EQ(view.formulaAddress()->text(), "");
  EXPECT_EQ(bar->text(), "");
  EXPECT_TRUE(bar->isReadOnly());
}

// A number takes as many digits as its column holds, as General shows it in
// a narrow column; "####" when even its integer part does not fit, or when a
// number with a set format does not fit. (Widths here in characters.)
TEST_F(SheetGrid, NumbersFitTheirColumnAsGeneralShowsThem) {
  struct Case {
    double value;
    const char* format;
    std::size_t width;
    const char* shown;
  } cases[] = {
      {460.681234567, "General", 20, "460.681234567"},
      {460.681234567, "General", 7, "460.681"},
      {460.681234567, "General", 4, "461"},
      {460.681234567, "General", 3, "461"},
      {460.681234567, "General", 2, "##"},
      {-0.0869123, "General", 7, "-0.0869"},
      {0.99996, "General", 4, "1"},
      {70.899123, "", 5, "70.9"},
      {12345678, "General", 6, "######"},
      {0.0000123456, "General", 7, "1.2E-05"},  // more significant digits than 0.00001
      {0.00123456, "General", 7, "0.00123"},
      {1.23456789012346e16, "General", 8, "1.23E+16"},
      {0.123456, "0.00", 4, "0.12"},
      {1234.5, "0.00", 6, "######"},
      {45728.375, "yyyy-mm-dd hh:mm:ss", 19, "2025-03-12 09:00:00"},
      {45728.375, "yyyy-mm-dd hh:mm:ss", 18, "##################"},
      {-1, "yyyy-mm-dd", 12, "############"},  // no date: the whole cell
  };
  for (const Case& c : cases) {
    const auto fits = [&c](std::string_view t) { return t.size() <= c.width; };
    EXPECT_EQ(qt::FitNumberText(c.value, c.format, fits, std::string(c.width, '#')), c.shown)
        << c.value << " in " << c.width;
  }
}

// A text wider than its cell runs on into the empty cells to its right, over
// their grid lines, and is cut at the next filled cell; no cell is elided.
TEST_F(SheetGrid, TextRunsOnIntoEmptyCells) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& s = book.addSheet("Information");
  const char* text = "Peltrix 11.8 collects the information for correction";
  s.setValue(1, 1, text);
  s.setValue(2, 1, text);
  s.setValue(2, 2, 5.0);  // the run-on stops here
  qt::WorkbookView view;
  view.resize(800, 300);
  view.setWorkbook(&book);
  view.show();
  QApplication::processEvents();
  QTableView* grid = view.table();
  const QImage image = grid->viewport()->grab().toImage();
  // Dark pixels of the text inside a cell's rectangle.
  const auto inked = [&image, grid](int row, int col) {
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    int n = 0;
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
      for (int x = r.left() + 1; x < r.right(); ++x)
        if (qGray(image.pixel(x, y)) < 100) ++n;
    return n;
  };
  EXPECT_GT(inked(0, 0), 0);
  EXPECT_GT(inked(0, 1), 0) << "the text does not run on into B1";
  EXPECT_GT(inked(0, 2), 0) << "the text does not run on into C1";
  EXPECT_GT(inked(1, 0), 0);
  // B2 holds 5: it shows "5" alone, right-aligned, with the text cut at its edge.
  const QRect b2 = grid->visualRect(grid->model()->index(1, 1));
  int leftInk = 0;
  for (int y = b2.top() + 2; y < b2.bottom() - 1; ++y)
    for (int x = b2.left() + 1; x < b2.left() + b2.width() / 2; ++x)
      if (qGray(image.pixel(x, y)) < 100) ++leftInk;
  EXPECT_EQ(leftInk, 0) << "the text of A2 runs over the filled B2";
  EXPECT_EQ(inked(1, 2), 0);
  EXPECT_EQ(grid->textElideMode(), Qt::ElideNone);
}

TEST_F(Charts, LogScatterWithErrorBarsLabelsAndLegendPaints) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& s = book.addSheet("R.V.");
  // Values over five decades, with a zero and a text the log axis must skip.
  const std::vector<sheet::Value> xs{1.0, 10.0, 100.0, 1000.0, 0.0, 5e4};
  const std::vector<sheet::Value> ys{0.02, 0.5, 3.0, 40.0, 2.0, sheet::Value("n.d.")};
  for (int i = 0; i < 6; ++i) {
    s.setValue(200 + i, 3, xs[static_cast<std::size_t>(i)]);
    s.setValue(200 + i, 4, ys[static_cast<std::size_t>(i)]);
  }
  s.setValue(199, 4, "Zircon");
  sheet::Chart c;
  c.type = sheet::ChartType::XYScatter;
  c.title = "Calibration";
  c.xAxis.logScale = true;
  c.yAxis.logScale = true;
  c.yAxis.majorGridlines = true;
  sheet::ChartSeries ser;
  ser.name.ref = "'R.V.'!$D$199";
  ser.x.ref = "'R.V.'!$C$200:$C$205";
  ser.y.ref = "'R.V.'!$D$200:$D$205";
  ser.yErrorBars = sheet::ErrorBars{};
  ser.yErrorBars->type = sheet::ErrorBarType::Percent;
  ser.yErrorBars->amount = 10;
  ser.labels = sheet::DataLabel{};
  ser.labels->showValue = true;
  ser.pointLabels.push_back({2, false, false, false, std::string("NIST610"), sheet::LabelPosition::Above, 0});
  c.series.push_back(ser);

  const qt::ResolvedChart data = qt::resolveChart(book, c);
  ASSERT_EQ(data.series.size(), 1u);
  EXPECT_EQ(data.series[0].name, "Zircon");
  ASSERT_EQ(data.series[0].y.size(), 6u);
  EXPECT_TRUE(std::isnan(data.series[0].y[5]));

  QImage img(480, 288, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    qt::paintChart(p, QRectF(0, 0, 480, 288), c, data);
  }
  int dark = 0, coloured = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor px = img.pixelColor(x, y);
      if (px.lightness() < 100) ++dark;
      if (px.saturation() > 100) ++coloured;
    }
  EXPECT_GT(dark, 200);      // axes, ticks, texts
  EXPECT_GT(coloured, 20);   // the markers and error bars of the series

  // A chart whose reference cannot be read draws its frame and nothing else.
  c.series[0].y.ref = "Nowhere!$A$1:$A$3";
  const qt::ResolvedChart none = qt::resolveChart(book, c);
  EXPECT_TRUE(none.series[0].y.empty());
  QPainter p(&img);
  qt::paintChart(p, QRectF(0, 0, 480, 288), c, none);
}

// The signal chart as the program builds it (41 channels of automatic colour,
// the interval curve and the highlighted channel in red and blue, placed over
// the chart's whole width): every series in its colour from the shared series
// palette, numbered log axis, and the value axis' title in a strip of its own
// left of the tick labels.
TEST_F(Charts, SignalChartDrawsEverySeriesWithNumbersAndTitlesOutside) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Sheet& s = book.addSheet("ForFigure");
  const int channels = 41, readings = 200;
  for (int r = 0; r < readings; ++r) {
    const double t = r * 0.3;
    s.setValue(r + 1, 1, t);
    for (int k = 0; k < channels; ++k)
      s.setValue(r + 1, k + 2, std::pow(10.0, 1.5 + 3.5 * k / (channels - 1)) * (t > 15 && t < 45 ? 1.0 : 0.03));
    s.setValue(r + 1, channels + 2, t >= 20 && t <= 40 ? 1e6 : 1.0);
  }
  auto colName = [](int c) {
    std::string n;
    for (; c > 0; c = (c - 1) / 26) n.insert(n.begin(), static_cast<char>('A' + (c - 1) % 26));
    return n;
  };
  auto column = [&](int c) { return "ForFigure!$" + colName(c) + "$1:$" + colName(c) + "$" + std::to_string(readings); };
  sheet::Chart c;
  c.type = sheet::ChartType::XYScatterLinesNoMarkers;
  c.placement = sheet::Placement{0, 0, 460, 330};
  for (int k = 0; k < channels; ++k) {
    sheet::ChartSeries ser;
    ser.name.literal = "Ch" + std::to_string(k + 1);
    ser.x.ref = column(1);
    ser.y.ref = column(k + 2);
    c.series.push_back(ser);
  }
  sheet::ChartSeries interval;
  interval.x.ref = column(1);
  interval.y.ref = column(channels + 2);
  interval.line = sheet::LineFormat{sheet::LineStyle::Continuous, 3, sheet::LineWeight::Thick};
  c.series.push_back(interval);
  sheet::ChartSeries highlighted = c.series[20];
  highlighted.line = sheet::LineFormat{sheet::LineStyle::Continuous, 5, sheet::LineWeight::Thick};
  c.series.push_back(highlighted);
  c.yAxis.logScale = true;
  c.yAxis.title = "Signal";
  c.yAxis.numberFormat = "0E+00";
  c.xAxis.title = "Time (s)";
  c.xAxis.maximum = 60.0;
  c.xAxis.majorUnit = 10.0;
  c.legend.visible = false;
  c.plotArea.placement = sheet::Placement{0, 0.05 * 330, 460, 0.9 * 330};

  const int W = 920, H = 660;  // twice the chart's size: lines 2 pixels wide
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    qt::paintChart(p, QRectF(0, 0, W, H), c, qt::resolveChart(book, c));
  }
  if (const char* keep = std::getenv("PELTRIX_KEEP_QT_CHART")) img.save(keep);
  std::map<QRgb, int> count;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ++count[img.pixel(x, y) & 0xFFFFFF];
  for (std::size_t i = 0; i < sheet::kSeriesPaletteSize; ++i)
    EXPECT_GE(count[static_cast<QRgb>(sheet::seriesColor(i))], 20) << "channel colour " << std::hex << sheet::seriesColor(i);
  EXPECT_GE(count[0xFF0000], 200) << "the interval curve";
  EXPECT_GE(count[0x0000FF], 200) << "the highlighted channel";

  // Columns left of the plot's frame (its left edge: the first column mostly
  // grey) that hold dark pixels within the plot's height: the title's
  // columns, a gap, then the tick labels' columns.
  int frame = -1;
  for (int x = 0; x < W / 2 && frame < 0; ++x) {
    int grey = 0;
    for (int y = 0; y < H; ++y) {
      const QColor px = img.pixelColor(x, y);
      if (px.lightness() < 180 && px.saturation() < 40) ++grey;
    }
    if (grey > H / 3) frame = x;
  }
  ASSERT_GT(frame, 0) << "no plot frame";
  std::vector<bool> inked(static_cast<std::size_t>(frame), false);
  for (int x = 0; x < frame - 4; ++x)
    for (int y = H / 10; y < H * 9 / 10; ++y)
      if (qGray(img.pixel(x, y)) < 128) inked[static_cast<std::size_t>(x)] = true;
  int groups = 0;
  for (int x = 0; x < frame; ++x)
    if (inked[static_cast<std::size_t>(x)] && (x == 0 || !inked[static_cast<std::size_t>(x - 1)])) ++groups;
  EXPECT_GE(groups, 2) << "the axis title and the tick labels run into each other (or one is missing)";
}

}  // namespace

namespace {
// Pixels of the image within `tolerance` (per channel) of the colour rgb.
int pixelsNear(const QImage& img, std::int32_t rgb, int tolerance = 40) {
  const QColor want(static_cast<QRgb>(rgb));
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
          std::abs(c.blue() - want.blue()) <= tolerance)
        ++n;
    }
  return n;
}
}  // namespace

// Whether a series joins its points, as the saved file has it: a markers-only
// scatter draws a series' line only when the series has a line of its own
// (as the reference lines of the epsilon-Hf plot), never one left as it comes.
TEST_F(Charts, ALineOnlyWhereTheChartAndTheSeriesAskForOne) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  struct Case {
    const char* what;
    sheet::ChartType type;
    sheet::LineFormat line;
    bool line_drawn;
  } cases[] = {
      {"markers-only scatter, line as it comes", sheet::ChartType::XYScatter, sheet::LineFormat{}, false},
      {"markers-only scatter, a line of its own", sheet::ChartType::XYScatter,
       sheet::LineFormat{sheet::LineStyle::Continuous, sheet::kColorAutomatic, sheet::LineWeight::Medium}, true},
      {"scatter with lines, line as it comes", sheet::ChartType::XYScatterLines, sheet::LineFormat{}, true},
      {"scatter with lines, no line", sheet::ChartType::XYScatterLines, sheet::LineFormat{sheet::LineStyle::None}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    sheet::Chart c;
    c.type = k.type;
    c.legend.visible = false;
    sheet::ChartSeries s;
    s.x.numbers = {1, 5, 10};
    s.y.numbers = {1, 8, 2};
    s.line = k.line;
    s.marker = sheet::Marker{sheet::MarkerStyle::Square, 5, 5, 5};  // blue markers, the line in the series colour
    c.series.push_back(s);
    QImage img(480, 288, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      qt::paintChart(p, QRectF(0, 0, 480, 288), c, qt::resolveChart(book, c));
    }
    if (const char* keep = std::getenv("PELTRIX_KEEP_QT_CHART")) img.save(QString(keep) + k.what + ".png");
    const int linePixels = pixelsNear(img, sheet::seriesColor(0), 20);
    if (k.line_drawn) EXPECT_GT(linePixels, 150);
    else EXPECT_LT(linePixels, 5);
    EXPECT_GT(pixelsNear(img, 0x0000FF, 10), 30) << "the markers";
  }
}

// Tick labels turned upward where the chart asks for it (the calibration and
// report charts): they stand below the axis as tall as the longest text, and
// the plot area gives them the room.
TEST_F(Charts, TurnedTickLabelsStandBelowTheAxis) {
  sheet::Application xl;
  sheet::Workbook& book = xl.addWorkbook("Calc");
  sheet::Chart c;
  c.type = sheet::ChartType::Line;
  c.legend.visible = false;
  c.xAxis.tickLabelSpacing = 1;
  sheet::ChartSeries s;
  s.x.texts = {"LA25001-NIST610", "LA25002-BCR2G", "LA25003-unknown", "LA25004-NIST612"};
  s.y.numbers = {3, 4, 2, 5};
  s.line.color = 3;
  c.series.push_back(s);
  const QString longest = "LA25001-NIST610";
  // Rows below the plot frame's lowest row that hold ink, and that row.
  struct Measured {
    int frameBottom = -1, inkRows = 0;
  };
  auto measure = [&](int rotation) {
    c.xAxis.tickLabelRotation = rotation;
    QImage img(480, 360, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      qt::paintChart(p, QRectF(0, 0, 480, 360), c, qt::resolveChart(book, c));
    }
    Measured m;
    for (int y = img.height() - 1; y >= 0 && m.frameBottom < 0; --y) {
      int grey = 0;
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 180) ++grey;
      if (grey > img.width() / 2) m.frameBottom = y;
    }
    int first = -1, last = -1;
    for (int y = m.frameBottom + 4; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    m.inkRows = first < 0 ? 0 : last - first + 1;
    return m;
  };
  QFont f("Sans Serif");
  f.setPixelSize(static_cast<int>(std::lround(c.fontSize * 480 / c.placement.width)));
  const double textWidth = QFontMetricsF(f).horizontalAdvance(longest);
  const Measured level = measure(0), upward = measure(90);
  ASSERT_GT(level.frameBottom, 0);
  ASSERT_GT(upward.frameBottom, 0);
  EXPECT_LT(level.inkRows, textWidth / 2) << "level labels are one line high";
  EXPECT_GT(upward.inkRows, textWidth * 0.8) << "upward labels stand as tall as their text";
  EXPECT_LT(upward.frameBottom, level.frameBottom - textWidth / 2) << "the plot area makes room for them";
}
