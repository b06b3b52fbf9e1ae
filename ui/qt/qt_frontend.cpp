#include "ui/qt/qt_frontend.h"

#include "ui/notice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "ui/headless.h"

namespace peltrix::ui::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// Non-client parts of a window as the model's outer geometry counts them:
// the caption bar and the borders, and the menu bar when there is one.
constexpr int kCaptionPixels = 30;
constexpr int kBorderPixels = 8;
constexpr int kMenuPixels = 20;

// The part of a window where its controls stand; paints the window's picture
// and the text printed on it.
class ClientArea : public QWidget {
 public:
  ClientArea(Window& w, QWidget* parent) : QWidget(parent), window_(w) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!window_.picture().empty()) {
      QPixmap pix(qs(window_.picture()));
      if (!pix.isNull()) p.drawPixmap(0, 0, pix);
    }
    for (const PrintedLine& line : window_.printed()) {
      QFont f = toQFont(line.font);
      p.setFont(f);
      p.setPen(toQColor(line.color));
      QFontMetrics fm(f);
      p.drawText(twipsToPixels(line.x), twipsToPixels(line.y) + fm.ascent(), qs(line.text));
    }
  }

 private:
  Window& window_;
};

}  // namespace

// One model window on the screen.
struct WindowView {
  Window* model = nullptr;
  QWidget* top = nullptr;
  QMenuBar* bar = nullptr;
  ClientArea* client = nullptr;
  std::map<const Control*, QWidget*> widgets;
  std::map<const MenuItem*, QAction*> actions;
  std::vector<QObject*> menuObjects;  // what the menu bar was built from
  bool positioned = false;
};

namespace {

// The top-level widget: its close box is the model's unload (which may cancel).
class TopWindow : public QWidget {
 public:
  TopWindow(QtFrontEnd& fe, Window& w) : fe_(fe), window_(w) { setAttribute(Qt::WA_DeleteOnClose, false); }
  bool closing = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (dead) return;
    // Hidden by the model already (hide/unload): let it go.
    if (!window_.loaded() || !window_.visible()) return;
    e->ignore();
    Window* w = &window_;
    fe_.act([w] { w->unload(); });
  }

 public:
  bool dead = false;

 private:
  QtFrontEnd& fe_;
  Window& window_;
};

// A click on a label, an image, a frame or a picture box.
class ClickFilter : public QObject {
 public:
  ClickFilter(QtFrontEnd& fe, Control& c, QObject* parent) : QObject(parent), fe_(fe), control_(c) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        control_.hasHandler(Event::Click)) {
      Control* c = &control_;
      fe_.act([c] { c->userClick(); });
      return true;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QtFrontEnd& fe_;
  Control& control_;
};

class CheckWidget : public QCheckBox {
 public:
  CheckWidget(QtFrontEnd& fe, CheckBox& c, QWidget* parent) : QCheckBox(parent), fe_(fe), control_(c) {}

 protected:
  // The model decides the new state (a click toggles it and raises Click once).
  void nextCheckState() override {
    CheckBox* c = &control_;
    fe_.act([c] { c->userClick(); });
  }

 private:
  QtFrontEnd& fe_;
  CheckBox& control_;
};

class OptionWidget : public QRadioButton {
 public:
  OptionWidget(QtFrontEnd& fe, OptionButton& c, QWidget* parent) : QRadioButton(parent), fe_(fe), control_(c) {
    setAutoExclusive(false);  // the model keeps the groups
  }

 protected:
  void nextCheckState() override {
    OptionButton* c = &control_;
    fe_.act([c] { c->userClick(); });
  }

 private:
  QtFrontEnd& fe_;
  OptionButton& control_;
};

// The controls drawn as the windows were laid out for them. Frames: the title
// at the top left, one text line high, the border's line through the middle
// of the title, the inside below the title and within the border (the
// platform styles draw the border below the title and keep a margin inside,
// which puts the first row of a frame into its title); a frame without a
// border draws none and keeps no margin. Combo boxes: their text to a narrow
// arrow. Scroll bars: a disabled one faded, its handle and arrows too (the
// platform style draws it as an enabled one).
class ControlStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // The style of the controls of the application running now (made with it,
  // ending with it).
  static QStyle* instance() {
    static QPointer<QStyle> style;
    if (!style) {
      style = new ControlStyle(QStyleFactory::create(QApplication::style()->name()));
      style->setParent(QCoreApplication::instance());
    }
    return style;
  }

  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override {
    if (cc == CC_ComboBox) return comboBoxRect(opt, sc, w);
    const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
    if (cc != CC_GroupBox || g == nullptr) return QProxyStyle::subControlRect(cc, opt, sc, w);
    const QRect r = g->rect;
    const int title = g->text.isEmpty() ? 0 : g->fontMetrics.height();
    const int border = (g->features & QStyleOptionFrame::Flat) ? 0 : kBorder;
    switch (sc) {
      case SC_GroupBoxFrame: return r.adjusted(0, title / 2, 0, 0);
      case SC_GroupBoxContents: return r.adjusted(border, std::max(title, border), -border, -border);
      case SC_GroupBoxLabel: {
        if (title == 0) return {};
        const int width = g->fontMetrics.horizontalAdvance(g->text) + 2 * kTitlePad;
        return QRect(r.left() + kTitleLeft - kTitlePad, r.top(), std::min(width, r.width() - kTitleLeft), title);
      }
      default: return {};
    }
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    if (cc == CC_ScrollBar && !(opt->state & State_Enabled)) {
      QProxyStyle::drawComplexControl(cc, opt, p, w);
      QColor wash = opt->palette.color(QPalette::Disabled, QPalette::Window);
      wash.setAlpha(kDisabledWash);
      p->fillRect(opt->rect, wash);
      return;
    }
    const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
    if (cc != CC_GroupBox || g == nullptr) return QProxyStyle::drawComplexControl(cc, opt, p, w);
    const QRect label = subControlRect(cc, opt, SC_GroupBoxLabel, w);
    if (!(g->features & QStyleOptionFrame::Flat)) {
      p->save();
      if (!label.isEmpty()) p->setClipRegion(QRegion(g->rect) - QRegion(label));
      qDrawShadeRect(p, subControlRect(cc, opt, SC_GroupBoxFrame, w), g->palette, true, 1, 0);
      p->restore();
    }
    if (!label.isEmpty())
      drawItemText(p, label.adjusted(kTitlePad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                   g->palette, (g->state & State_Enabled) != 0, g->text, QPalette::WindowText);
  }

 private:
  // A box's text from its outline to a narrow arrow (the platform style keeps
  // a wider arrow and a margin either side of the text, which cuts a word that
  // fills the box as it was laid out, "Concentration" in its 89 pixels).
  QRect comboBoxRect(const QStyleOptionComplex* opt, SubControl sc, const QWidget* w) const {
    const QRect r = opt->rect;
    switch (sc) {
      case SC_ComboBoxArrow:
        return visualRect(opt->direction, r, QRect(r.right() - kArrow + 1, r.top(), kArrow, r.height()));
      case SC_ComboBoxEditField:
        return visualRect(opt->direction, r,
                          QRect(r.left() + kBoxLine, r.top() + kBoxLine, r.width() - kArrow - 2 * kBoxLine,
                                r.height() - 2 * kBoxLine));
      default: return QProxyStyle::subControlRect(CC_ComboBox, opt, sc, w);
    }
  }

  static constexpr int kDisabledWash = 150;  // of 255: how far a disabled scroll bar fades into the window
  static constexpr int kArrow = 15;     // a box's arrow
  static constexpr int kBoxLine = 1;    // a box's outline
  static constexpr int kBorder = 2;     // the etched line, two pixels wide
  static constexpr int kTitleLeft = 8;  // where the title's text starts
  static constexpr int kTitlePad = 2;   // the gap in the border either side of the title
};

// A picture box: its picture and the text printed on it; a container.
class PictureWidget : public QFrame {
 public:
  PictureWidget(PictureBox& c, QWidget* parent) : QFrame(parent), control_(c) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.fillRect(rect(), toQColor(control_.backColor()));
    if (!control_.picture().empty()) {
      QPixmap pix(qs(control_.picture()));
      if (!pix.isNull()) p.drawPixmap(0, 0, pix);
    }
    for (const PrintedLine& line : control_.printed()) {
      QFont f = toQFont(line.font);
      p.setFont(f);
      p.setPen(toQColor(line.color));
      p.drawText(twipsToPixels(line.x), twipsToPixels(line.y) + QFontMetrics(f).ascent(), qs(line.text));
    }
    p.end();
    QFrame::paintEvent(e);
  }

 private:
  PictureBox& control_;
};

class ImageWidget : public QWidget {
 public:
  ImageWidget(Image& c, QWidget* parent) : QWidget(parent), control_(c) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (control_.picture().empty()) return;
    QPixmap pix(qs(control_.picture()));
    if (pix.isNull()) return;
    QPainter p(this);
    if (control_.stretch()) p.drawPixmap(rect(), pix);
    else p.drawPixmap(0, 0, pix);
  }

 private:
  Image& control_;
};

// A line: drawn over its bounding box (widened by the pen), deaf to the mouse.
class LineWidget : public QWidget {
 public:
  LineWidget(Line& c, QWidget* parent) : QWidget(parent), control_(c) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  int margin() const { return control_.borderWidth(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPen pen(toQColor(control_.borderColor()));
    pen.setWidth(control_.borderWidth());
    switch (control_.borderStyle()) {
      case LineStyle::Solid: pen.setStyle(Qt::SolidLine); break;
      case LineStyle::Dash: pen.setStyle(Qt::DashLine); break;
      case LineStyle::Dot: pen.setStyle(Qt::DotLine); break;
      case LineStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
      case LineStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    }
    p.setPen(pen);
    const int left = std::min(control_.x1(), control_.x2()), top = std::min(control_.y1(), control_.y2());
    auto pt = [&](int x, int y) { return QPoint(twipsToPixels(x - left) + margin(), twipsToPixels(y - top) + margin()); };
    p.drawLine(pt(control_.x1(), control_.y1()), pt(control_.x2(), control_.y2()));
  }

 private:
  Line& control_;
};

// A list of files, or a list box: a click picks (also the selected entry).
class PickList : public QListWidget {
 protected:
  void mousePressEvent(QMouseEvent* e) override {
    picked_ = false;
    QListWidget::mousePressEvent(e);
  }

 public:
  PickList(QtFrontEnd& fe, ListControl& c, QWidget* parent) : QListWidget(parent) {
    ListControl* lc = &c;
    connect(this, &QListWidget::currentRowChanged, this, [this, &fe, lc](int row) {
      if (row < 0 || row == lc->listIndex()) return;
      picked_ = true;
      fe.act([lc, row] { lc->pick(row); });
    });
    connect(this, &QListWidget::itemClicked, this, [this, &fe, lc](QListWidgetItem* item) {
      const int row = this->row(item);
      if (picked_) {
        picked_ = false;
        return;
      }
      if (row >= 0) fe.act([lc, row] { lc->pick(row); });
    });
  }

 private:
  bool picked_ = false;
};

QPalette::ColorRole backRole(ControlKind k) {
  switch (k) {
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::FileListBox:
    case ControlKind::DirListBox:
    case ControlKind::DriveListBox: return QPalette::Base;
    case ControlKind::CommandButton: return QPalette::Button;
    default: return QPalette::Window;
  }
}
QPalette::ColorRole foreRole(ControlKind k) {
  switch (k) {
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::FileListBox:
    case ControlKind::DirListBox:
    case ControlKind::DriveListBox: return QPalette::Text;
    case ControlKind::CommandButton: return QPalette::ButtonText;
    default: return QPalette::WindowText;
  }
}

Qt::Alignment qtAlignment(Alignment a) {
  switch (a) {
    case Alignment::Left: return Qt::AlignLeft;
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Center: return Qt::AlignHCenter;
  }
  return Qt::AlignLeft;
}

// The items put in place of the shown ones unless they are the same; whether they were replaced.
bool setItemsIfChanged(QComboBox* box, const std::vector<std::string>& items) {
  bool same = box->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == qs(items[static_cast<std::size_t>(i)]);
  if (same) return false;
  box->clear();
  for (const auto& s : items) box->addItem(qs(s));
  return true;
}

bool setItemsIfChanged(QListWidget* list, const std::vector<std::string>& items) {
  bool same = list->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < list->count(); ++i)
    same = list->item(i)->text() == qs(items[static_cast<std::size_t>(i)]);
  if (same) return false;
  list->clear();
  for (const auto& s : items) list->addItem(qs(s));
  return true;
}

// The open list of a combo box as wide as its widest entry ("Precipitation
// particle" in a box laid out for "Silicate"), never narrower than the box;
// measured when its entries or its font change.
void fitOpenList(QComboBox* box) {
  if (QAbstractItemView* list = box->view()) {
    const int widest = list->sizeHintForColumn(0);
    const int frame = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + 8;
    list->setMinimumWidth(widest > 0 ? widest + frame : 0);
  }
}

// A folder list: the folder's ancestors, the folder, its subfolders; a double
// click opens a folder.
void fillFolders(QListWidget* list, const DirListBox& d) {
  list->clear();
  namespace fs = std::filesystem;
  std::vector<fs::path> chain;
  for (fs::path p(d.path());; p = p.parent_path()) {
    chain.insert(chain.begin(), p);
    if (p == p.parent_path() || p.empty()) break;
  }
  int depth = 0;
  for (const fs::path& p : chain) {
    std::string name = p.filename().string();
    if (name.empty()) name = p.string();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + "[" + qs(name) + "]", list);
    item->setData(Qt::UserRole, qs(p.string()));
    ++depth;
  }
  list->setCurrentRow(list->count() - 1);
  for (const std::string& sub : d.subfolders()) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + qs(sub), list);
    item->setData(Qt::UserRole, qs((fs::path(d.path()) / sub).string()));
  }
}

// A label one line high does not wrap; its text may reach past its width
// (the fonts here run wider than those the windows were laid out with).
void fitLabel(QLabel* l, const Label& lab) {
  const Rect& g = lab.geometry();
  if (lab.autoSize()) {
    l->setWordWrap(false);
    l->move(twipsToPixels(g.left), twipsToPixels(g.top));
    l->adjustSize();
    if (l->text().isEmpty()) l->resize(0, l->height());  // an empty caption takes no room
    return;
  }
  const int w = twipsToPixels(g.width), h = twipsToPixels(g.height);
  const bool oneLine = h < 2 * l->fontMetrics().height();
  l->setWordWrap(!oneLine);
  const int need = oneLine ? l->fontMetrics().horizontalAdvance(l->text()) + 4 : w;
  l->setGeometry(twipsToPixels(g.left), twipsToPixels(g.top), std::max(w, need), h);
}

// AutoSize: a picture box takes its picture's size (and its border's).
void fitPicture(QFrame* f, const PictureBox& pb) {
  if (!pb.autoSize() || pb.picture().empty()) return;
  const QPixmap pix(qs(pb.picture()));
  if (!pix.isNull()) f->resize(pix.size() + QSize(2 * f->frameWidth(), 2 * f->frameWidth()));
}

}  // namespace

// ---------------------------------------------------------------- helpers

int twipsToPixels(int twips) { return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel))); }

QColor toQColor(const Color& c) {
  if (c.kind == Color::Kind::Rgb) return QColor(c.r, c.g, c.b);
  const QPalette pal = QApplication::palette();
  using S = Color::SystemColor;
  switch (c.system) {
    case S::ButtonFace: return pal.color(QPalette::Button);
    case S::ButtonText: return pal.color(QPalette::ButtonText);
    case S::WindowBackground: return pal.color(QPalette::Base);
    case S::WindowText: return pal.color(QPalette::Text);
    case S::TooltipBackground: return pal.color(QPalette::ToolTipBase);
    case S::TooltipText: return pal.color(QPalette::ToolTipText);
    case S::InactiveBorder: return pal.color(QPalette::Window);
    case S::Highlight: return pal.color(QPalette::Highlight);
    case S::HighlightText: return pal.color(QPalette::HighlightedText);
    case S::GrayText: return pal.color(QPalette::Disabled, QPalette::Text);
  }
  return pal.color(QPalette::Window);
}

QFont toQFont(const Font& f) {
  // The windows name the fonts of another platform; the nearest families here.
  // The metric-compatible families first, then narrow ones, so that captions
  // fit the space the windows give them.
  QStringList families{qs(f.name)};
  if (f.name == "MS Sans Serif" || f.name == "Microsoft Sans Serif" || f.name == "Tahoma" || f.name == "Arial")
    families = {"Liberation Sans", "Arimo", "DejaVu Sans Condensed", "Sans Serif"};
  else if (f.name == "Times New Roman")
    families = {"Liberation Serif", "Tinos", "DejaVu Serif Condensed", "Serif"};
  else if (f.name == "Clarendon Blk BT")  // a slab serif most systems lack: an installed serif in its place
    families = {"Clarendon Blk BT", "DejaVu Serif", "Liberation Serif", "Serif"};
  QFont q;
  q.setFamilies(families);
  if (f.name == "Clarendon Blk BT") q.setStyleHint(QFont::Serif);
  q.setPointSizeF(f.size > 0 ? f.size : 8.0);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  return q;
}

// ---------------------------------------------------------------- front end

QtFrontEnd::QtFrontEnd(Application& app) : app_(app) {
  app_.setFrontEnd(this);
  noticeShower() = [this](std::string_view text, std::string_view title, bool ending) {
    showNotice(text, title, ending);
  };
}

QtFrontEnd::~QtFrontEnd() {
  noticeShower() = nullptr;
  app_.setFrontEnd(nullptr);
  for (auto& [w, v] : views_) {
    static_cast<TopWindow*>(v->top)->dead = true;
    delete v->top;
  }
}

WindowView* QtFrontEnd::view(const Window& w) const {
  auto it = views_.find(&w);
  return it == views_.end() ? nullptr : it->second.get();
}

QWidget* QtFrontEnd::widgetOf(const Window& w) const {
  WindowView* v = view(w);
  return v ? v->top : nullptr;
}
QWidget* QtFrontEnd::widgetOf(const Control& c) const {
  WindowView* v = view(c.window());
  if (!v) return nullptr;
  auto it = v->widgets.find(&c);
  return it == v->widgets.end() ? nullptr : it->second;
}
QAction* QtFrontEnd::actionOf(const MenuItem& m) const {
  WindowView* v = view(m.window());
  if (!v) return nullptr;
  auto it = v->actions.find(&m);
  return it == v->actions.end() ? nullptr : it->second;
}

void QtFrontEnd::act(const std::function<void()>& action) {
  if (pending_) return;
  try {
    action();
  } catch (...) {
    pending_ = std::current_exception();
    quitLoops();
    return;
  }
  if (afterAction_) afterAction_();
  if (mainLoop_ && modalLoops_.empty() && app_.handlerDepth() == 0 && !anyWindowShown()) mainLoop_->quit();
}

void QtFrontEnd::quitLoops() {
  for (auto& m : modalLoops_) m.loop->quit();
  if (mainLoop_) mainLoop_->quit();
}

bool QtFrontEnd::anyWindowShown() const {
  for (const Window* w : app_.windows())
    if (w->loaded() && w->visible()) return true;
  return false;
}

void QtFrontEnd::exec() {
  if (!pending_ && anyWindowShown()) {
    QEventLoop loop;
    mainLoop_ = &loop;
    loop.exec();
    mainLoop_ = nullptr;
  }
  // The program ends: a notice still open (where the results were saved)
  // stays until the user's OK, so that it is read.
  for (const QPointer<QMessageBox>& n : notices_)
    if (n != nullptr && n->isVisible()) {
      n->setAttribute(Qt::WA_DeleteOnClose, false);
      n->exec();
      delete n.data();
    }
  notices_.clear();
  if (pending_) {
    std::exception_ptr e = pending_;
    pending_ = nullptr;
    std::rethrow_exception(e);
  }
}

void QtFrontEnd::runModal(Window& w) {
  if (!w.loaded() || !w.visible()) return;
  QEventLoop loop;
  modalLoops_.push_back({&w, &loop});
  if (!pending_) loop.exec();
  modalLoops_.pop_back();
  if (pending_) {
    std::exception_ptr e = pending_;
    pending_ = nullptr;
    std::rethrow_exception(e);
  }
}

QString QtFrontEnd::takeNotices() {
  QStringList texts;
  for (const QPointer<QMessageBox>& n : notices_)
    if (n != nullptr && n->isVisible()) {
      texts << n->text();
      n->close();
    }
  notices_.clear();
  return texts.join("\n");
}

QString QtFrontEnd::afterNotices(const QString& shown) {
  const QString notices = takeNotices();
  return notices.isEmpty() ? shown : notices + "\n\n" + shown;
}

int QtFrontEnd::messageBox(const MessageBoxRequest& r) {
  if (boxHandler_) return boxHandler_(r);
  QMessageBox box;
  box.setWindowTitle(qs(r.title));
  // One box at a time: notices still open go into this box, above its text.
  box.setText(afterNotices(qs(r.prompt)));
  switch (r.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
  }
  std::map<QAbstractButton*, int> answers;
  const int closeAnswer = closeAnswerOf(r.buttons);
  for (int a : answersOf(r.buttons)) {
    QMessageBox::ButtonRole role = QMessageBox::ActionRole;
    if (a == MsgOK || a == MsgYes || a == MsgRetry || a == MsgTryAgain) role = QMessageBox::AcceptRole;
    if (a == MsgCancel || a == MsgNo || a == MsgAbort) role = QMessageBox::RejectRole;
    QPushButton* b = box.addButton(qs(std::string(answerCaption(a, app_.buttonLanguage()))), role);
    answers[b] = a;
    if (a == closeAnswer) box.setEscapeButton(b);
  }
  for (;;) {
    box.exec();
    auto it = answers.find(box.clickedButton());
    if (it != answers.end()) return it->second;
    if (closeAnswer) return closeAnswer;
  }
}

void QtFrontEnd::reportFailure(std::string_view text) {
  std::cerr << text << '\n' << std::flush;
  if (boxHandler_) {
    boxHandler_({std::string(text), MsgButtons::OK, MsgIcon::Critical, app_.title()});
    return;
  }
  if (!failureBoxes_) return;
  QMessageBox box(QMessageBox::Critical, qs(app_.title()),
                  afterNotices(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
  box.addButton(qs(std::string(answerCaption(MsgOK, app_.buttonLanguage()))), QMessageBox::AcceptRole);
  box.exec();
}

void QtFrontEnd::showNotice(std::string_view text, std::string_view title, bool ending) {
  const std::string t = title.empty() ? app_.title() : std::string(title);
  if (boxHandler_) {  // the tests answer the boxes themselves
    if (ending) boxHandler_({std::string(text), MsgButtons::OK, MsgIcon::Information, t});
    return;
  }
  if (!failureBoxes_) return;
  // One box at a time: notices still open go into this one, above its text.
  auto* box = new QMessageBox(QMessageBox::Information, qs(t),
                              afterNotices(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
  box->addButton(qs(std::string(answerCaption(MsgOK, app_.buttonLanguage()))), QMessageBox::AcceptRole);
  if (ending) {
    // In front of the windows of the programs started just before (the
    // folder set-up takes the focus when it opens), until the user's OK.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
    delete box;
    return;
  }
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  box->raise();
  notices_.emplace_back(box);
}

int QtFrontEnd::lineHeight(const Font& f) const {
  return QFontMetrics(toQFont(f)).lineSpacing() * kTwipsPerPixel;
}

int QtFrontEnd::textHeight(const Font& f, int widthTwips, std::string_view text) const {
  // As a word-wrapping label lays its plain text out.
  const QRect r = QFontMetrics(toQFont(f)).boundingRect(QRect(0, 0, twipsToPixels(widthTwips), 100000),
                                                        Qt::TextWordWrap, QString::fromUtf8(text.data(), text.size()));
  return r.height() * kTwipsPerPixel;
}

// ---------------------------------------------------------------- windows

void QtFrontEnd::windowLoaded(Window& w) {
  if (views_.count(&w)) windowUnloaded(w);
  auto v = std::make_unique<WindowView>();
  v->model = &w;
  auto* top = new TopWindow(*this, w);
  v->top = top;
  auto* layout = new QVBoxLayout(top);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  v->client = new ClientArea(w, top);
  layout->addWidget(v->client);
  WindowView& ref = *v;
  views_[&w] = std::move(v);
  for (const auto& c : w.controls()) buildControl(ref, *c);
  buildMenuBar(ref);
  for (Property p : {Property::Caption, Property::Colors, Property::Font, Property::Picture, Property::Style,
                     Property::Geometry})
    syncWindow(ref, p);
}

void QtFrontEnd::windowUnloaded(Window& w) {
  auto it = views_.find(&w);
  if (it == views_.end()) return;
  std::unique_ptr<WindowView> v = std::move(it->second);
  views_.erase(it);
  // The widgets may be inside one of their own signals: silence them now and
  // free them when the event loop returns.
  auto* top = static_cast<TopWindow*>(v->top);
  top->dead = true;
  for (QObject* o : top->findChildren<QObject*>()) o->blockSignals(true);
  top->hide();
  top->deleteLater();
  for (auto& m : modalLoops_)
    if (m.window == &w) m.loop->quit();
}

void QtFrontEnd::windowChanged(Window& w, Property p) {
  WindowView* v = view(w);
  if (!v) return;
  syncWindow(*v, p);
  if (p == Property::Visible && !w.visible())
    for (auto& m : modalLoops_)
      if (m.window == &w) m.loop->quit();
}

void QtFrontEnd::syncWindow(WindowView& v, Property p) {
  Window& w = *v.model;
  QWidget* top = v.top;
  switch (p) {
    case Property::Caption: top->setWindowTitle(qs(w.caption())); break;
    case Property::Colors: {
      QPalette pal = v.client->palette();
      pal.setColor(QPalette::Window, toQColor(w.backColor()));
      // The text of the controls on it while they are enabled: a disabled
      // caption (a label, a box's text) keeps the toolkit's disabled colour.
      for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, toQColor(w.foreColor()));
      v.client->setPalette(pal);
      v.client->setAutoFillBackground(true);
      break;
    }
    case Property::Font: v.client->setFont(toQFont(w.font())); break;
    case Property::Surface: v.client->update(); break;
    case Property::Picture:
      top->setWindowIcon(w.icon().empty() ? QIcon() : QIcon(qs(w.icon())));
      v.client->update();
      break;
    case Property::Children: buildMenuBar(v); [[fallthrough]];
    case Property::Style:
    case Property::Geometry: {
      const Rect& g = w.geometry();
      const bool menus = !w.menuBar().empty();
      int cw = twipsToPixels(g.width) - kBorderPixels;
      int ch = twipsToPixels(g.height) - kCaptionPixels - (menus ? kMenuPixels : 0);
      // A control that the platform's narrower frame left inside the window
      // stays inside it here (controls parked far outside stay out).
      const QRect r = v.client->childrenRect();
      if (g.width <= 0 || g.height <= 0) {
        cw = std::max(cw, r.right() + 8);
        ch = std::max(ch, r.bottom() + 8);
      } else {
        if (r.right() >= cw && r.right() < cw + 40) cw = r.right() + 4;
        if (r.bottom() >= ch && r.bottom() < ch + 40) ch = r.bottom() + 4;
      }
      v.client->setFixedSize(std::max(cw, 40), std::max(ch, 20));
      Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      const BorderStyle b = w.borderStyle();
      if (b == BorderStyle::FixedToolWindow || b == BorderStyle::SizableToolWindow) flags |= Qt::Tool;
      else if (b == BorderStyle::FixedDialog) flags |= Qt::Dialog;
      if (w.minButton()) flags |= Qt::WindowMinimizeButtonHint;
      if (w.maxButton() && (b == BorderStyle::Sizable || b == BorderStyle::SizableToolWindow))
        flags |= Qt::WindowMaximizeButtonHint;
      if (b == BorderStyle::None) flags = Qt::Window | Qt::FramelessWindowHint;
      if (top->windowFlags() != flags) {
        const bool wasShown = top->isVisible();
        top->setWindowFlags(flags);
        if (wasShown) top->show();
      }
      // A window of a fixed border keeps the size its controls were laid out
      // for (enlarged, it would only put its inside in the middle of a larger
      // frame); a sizable one may be enlarged.
      const bool sizable = b == BorderStyle::Sizable || b == BorderStyle::SizableToolWindow;
      top->layout()->setSizeConstraint(sizable ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
      top->adjustSize();
      if (w.startPosition() == StartPosition::Manual) top->move(twipsToPixels(g.left), twipsToPixels(g.top));
      break;
    }
    case Property::Visible:
      if (w.visible()) {
        top->setWindowModality(w.modal() ? Qt::ApplicationModal : Qt::NonModal);
        if (!v.positioned) {
          v.positioned = true;
          const StartPosition sp = w.startPosition();
          QScreen* screen = QApplication::primaryScreen();
          if (screen && (sp == StartPosition::CenterScreen || sp == StartPosition::CenterOwner)) {
            top->adjustSize();
            QRect s = screen->availableGeometry();
            top->move(s.center() - QPoint(top->width() / 2, top->height() / 2));
          }
        }
        top->show();
        top->raise();
        top->activateWindow();
      } else {
        top->hide();
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- controls

// The widget of a control's kind, its user's actions connected to the control.
QWidget* QtFrontEnd::createWidget(Control& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.kind()) {
    case ControlKind::Label: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      w = l;
      break;
    }
    case ControlKind::TextBox: {
      auto& t = static_cast<TextBox&>(c);
      if (t.multiLine()) {
        auto* e = new QPlainTextEdit(parent);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this, e, &t] {
          const std::string text = ss(e->toPlainText());
          act([&t, text] { t.userSet(text); });
        });
        w = e;
      } else {
        auto* e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textEdited, e, [this, &t](const QString& s) {
          const std::string text = ss(s);
          act([&t, text] { t.userSet(text); });
        });
        w = e;
      }
      break;
    }
    case ControlKind::CommandButton: {
      auto& b = static_cast<CommandButton&>(c);
      auto* pb = new QPushButton(parent);
      QObject::connect(pb, &QPushButton::clicked, pb, [this, &b] { act([&b] { b.userClick(); }); });
      w = pb;
      break;
    }
    case ControlKind::CheckBox: w = new CheckWidget(*this, static_cast<CheckBox&>(c), parent); break;
    case ControlKind::OptionButton: w = new OptionWidget(*this, static_cast<OptionButton&>(c), parent); break;
    case ControlKind::Frame:
      w = new QGroupBox(parent);
      w->setStyle(ControlStyle::instance());
      break;
    case ControlKind::ComboBox: {
      auto& cb = static_cast<ComboBox&>(c);
      auto* box = new QComboBox(parent);
      box->setStyle(ControlStyle::instance());
      box->setInsertPolicy(QComboBox::NoInsert);
      QObject::connect(box, &QComboBox::activated, box, [this, &cb](int i) {
        if (i >= 0) act([&cb, i] { cb.pick(i); });
      });
      w = box;
      break;
    }
    case ControlKind::ListBox:
    case ControlKind::FileListBox: w = new PickList(*this, static_cast<ListControl&>(c), parent); break;
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
      auto& sb = static_cast<ScrollBar&>(c);
      auto* bar = new QScrollBar(sb.vertical() ? Qt::Vertical : Qt::Horizontal, parent);
      bar->setStyle(ControlStyle::instance());
      QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, &sb](int value) {
        act([&sb, value] { sb.userSet(std::to_string(value)); });
      });
      w = bar;
      break;
    }
    case ControlKind::PictureBox: w = new PictureWidget(static_cast<PictureBox&>(c), parent); break;
    case ControlKind::Image: w = new ImageWidget(static_cast<Image&>(c), parent); break;
    case ControlKind::Line: w = new LineWidget(static_cast<Line&>(c), parent); break;
    case ControlKind::DriveListBox: {
      auto* box = new QComboBox(parent);
      box->addItem("/");
      w = box;
      break;
    }
    case ControlKind::DirListBox: {
      auto& d = static_cast<DirListBox&>(c);
      auto* list = new QListWidget(parent);
      QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this, &d](QListWidgetItem* item) {
        const std::string path = ss(item->data(Qt::UserRole).toString());
        act([&d, path] { d.userSet(path); });
      });
      w = list;
      break;
    }
  }
  return w;
}

void QtFrontEnd::buildControl(WindowView& v, Control& c) {
  QWidget* parent = v.client;
  if (auto* pc = dynamic_cast<Control*>(&c.parent())) {
    auto it = v.widgets.find(pc);
    if (it != v.widgets.end()) parent = it->second;
  }
  QWidget* w = createWidget(c, parent);
  w->setObjectName(qs(c.name()));
  if (c.kind() == ControlKind::Label || c.kind() == ControlKind::Image || c.kind() == ControlKind::Frame ||
      c.kind() == ControlKind::PictureBox)
    w->installEventFilter(new ClickFilter(*this, c, w));
  if (auto* b = dynamic_cast<CommandButton*>(&c)) {
    auto* sc = new QShortcut(QKeySequence(Qt::Key_Escape), v.top);
    QObject::connect(sc, &QShortcut::activated, sc, [this, b, w] {
      if (b->isCancel() && w->isEnabled() && w->isVisible()) act([b] { b->userClick(); });
    });
  }
  v.widgets[&c] = w;
  for (Property p : {Property::Font, Property::Colors, Property::Style, Property::Caption, Property::Text,
                     Property::List, Property::Range, Property::Value, Property::ListIndex, Property::Path,
                     Property::ToolTip, Property::Enabled, Property::Visible, Property::Geometry})
    syncControl(v, c, w, p);
}

void QtFrontEnd::controlChanged(Control& c, Property p) {
  WindowView* v = view(c.window());
  if (!v) return;
  auto it = v->widgets.find(&c);
  if (it == v->widgets.end()) {
    if (p == Property::Children) buildControl(*v, c);
    return;
  }
  syncControl(*v, c, it->second, p);
}

namespace {

// A control's place and size (a line's box widened by its margin, a label
// fitted to its caption, a picture to its frame).
void syncGeometry(Control& c, QWidget* w) {
  const Rect& g = c.geometry();
  if (auto* l = dynamic_cast<LineWidget*>(w)) {
    const int m = l->margin();
    w->setGeometry(twipsToPixels(g.left) - m, twipsToPixels(g.top) - m, twipsToPixels(g.width) + 2 * m + 1,
                   twipsToPixels(g.height) + 2 * m + 1);
  } else if (auto* lab = dynamic_cast<Label*>(&c)) {
    fitLabel(static_cast<QLabel*>(w), *lab);
  } else {
    w->setGeometry(twipsToPixels(g.left), twipsToPixels(g.top), twipsToPixels(g.width), twipsToPixels(g.height));
    if (auto* pb = dynamic_cast<PictureBox*>(&c)) fitPicture(static_cast<QFrame*>(w), *pb);
  }
}

// The colour of a role while the widget is enabled (active or not); disabled,
// the toolkit's own colour of the role stays, so that a disabled control
// looks disabled whatever colours it was given.
void setEnabledColor(QPalette& pal, QPalette::ColorRole role, const QColor& color) {
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) pal.setColor(group, role, color);
}

// A control's back and fore colours (a label's back filled unless transparent).
void syncColors(Control& c, QWidget* w) {
  QPalette pal = w->palette();
  if (c.kind() == ControlKind::Label) {
    pal.setColor(backRole(c.kind()), toQColor(c.backColor()));  // a label's ground stays when it is disabled
    setEnabledColor(pal, foreRole(c.kind()), toQColor(c.foreColor()));
  } else if (c.kind() != ControlKind::Line) {
    setEnabledColor(pal, backRole(c.kind()), toQColor(c.backColor()));
    setEnabledColor(pal, foreRole(c.kind()), toQColor(c.foreColor()));
  }
  w->setPalette(pal);
  if (auto* lab = dynamic_cast<Label*>(&c)) w->setAutoFillBackground(!lab->transparent());
  w->update();
}

// A text box's text, length limit, echo, lock, hint and alignment.
void syncTextBox(TextBox& t, QWidget* w) {
  if (auto* e = dynamic_cast<QLineEdit*>(w)) {
    // A text set by the program shows from its start in a box the
    // analyst is not typing in; the cursor of one being typed in stays
    // (a new length limit sets the text anew: only when it changes).
    const int limit = t.maxLength() > 0 ? t.maxLength() : 32767;
    if (e->maxLength() != limit) e->setMaxLength(limit);
    if (e->text() != qs(t.text())) {
      e->setText(qs(t.text()));
      if (!e->hasFocus()) e->setCursorPosition(0);
    }
    e->setEchoMode(t.passwordChar().empty() ? QLineEdit::Normal : QLineEdit::Password);
    e->setReadOnly(t.locked());
    e->setPlaceholderText(qs(t.hint()));
    e->setAlignment(qtAlignment(t.alignment()) | Qt::AlignVCenter);
  } else if (auto* pe = dynamic_cast<QPlainTextEdit*>(w)) {
    if (pe->toPlainText() != qs(t.text())) pe->setPlainText(qs(t.text()));
    pe->setReadOnly(t.locked());
    QTextOption option = pe->document()->defaultTextOption();
    option.setAlignment(qtAlignment(t.alignment()));
    pe->document()->setDefaultTextOption(option);
  }
}

}  // namespace

// A combo box's editing, items, pick and text.
void QtFrontEnd::syncComboBox(ComboBox& cb, QComboBox* box) {
  if (box->isEditable() != cb.editable()) {
    box->setEditable(cb.editable());
    if (QLineEdit* e = box->lineEdit()) {
      ComboBox* model = &cb;
      QObject::connect(e, &QLineEdit::textEdited, e, [this, model](const QString& s) {
        const std::string text = ss(s);
        act([model, text] { model->userSet(text); });
      });
    }
  }
  if (setItemsIfChanged(box, cb.items())) fitOpenList(box);
  bool shownAnew = box->currentIndex() != cb.listIndex();
  if (shownAnew) box->setCurrentIndex(cb.listIndex());
  if (cb.editable()) {
    const QSignalBlocker editBlock(box->lineEdit());
    if (box->currentText() != qs(cb.text())) {
      box->setEditText(qs(cb.text()));
      shownAnew = true;
    }
    // A text set by the program shows from its start.
    if (shownAnew && !box->lineEdit()->hasFocus()) box->lineEdit()->setCursorPosition(0);
    box->lineEdit()->setPlaceholderText(qs(cb.hint()));
  }
}

// What a control shows: its caption, text, value, list, range, path or picture.
void QtFrontEnd::syncContent(Control& c, QWidget* w, Property p) {
  switch (c.kind()) {
    case ControlKind::Label: {
      auto& lab = static_cast<Label&>(c);
      auto* l = static_cast<QLabel*>(w);
      l->setText(qs(lab.caption()));
      l->setAlignment(qtAlignment(lab.alignment()) | Qt::AlignTop);
      l->setAutoFillBackground(!lab.transparent());
      fitLabel(l, lab);
      // The progress line changes while a long step runs: paint it now.
      if (p == Property::Caption && app_.handlerDepth() > 0 && l->isVisible()) l->repaint();
      break;
    }
    case ControlKind::TextBox: syncTextBox(static_cast<TextBox&>(c), w); break;
    case ControlKind::CommandButton: {
      auto& b = static_cast<CommandButton&>(c);
      auto* pb = static_cast<QPushButton*>(w);
      pb->setText(qs(b.caption()));
      pb->setDefault(b.isDefault());
      pb->setAutoDefault(false);
      break;
    }
    case ControlKind::CheckBox: {
      auto& cb = static_cast<CheckBox&>(c);
      auto* q = static_cast<QCheckBox*>(w);
      q->setText(qs(cb.caption()));
      q->setTristate(cb.value() == CheckState::Grayed);
      q->setCheckState(cb.value() == CheckState::Checked   ? Qt::Checked
                       : cb.value() == CheckState::Grayed ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
      break;
    }
    case ControlKind::OptionButton: {
      auto& o = static_cast<OptionButton&>(c);
      auto* q = static_cast<QRadioButton*>(w);
      q->setText(qs(o.caption()));
      q->setChecked(o.value());
      break;
    }
    case ControlKind::Frame: {
      auto& f = static_cast<Frame&>(c);
      auto* g = static_cast<QGroupBox*>(w);
      const bool flat = !f.border();
      const bool changed = g->isFlat() != flat;
      g->setTitle(qs(f.caption()));
      g->setFlat(flat);
      if (changed) {
        // The group box measures its inside again on a change of style only.
        QEvent styleChange(QEvent::StyleChange);
        QApplication::sendEvent(g, &styleChange);
      }
      break;
    }
    case ControlKind::ComboBox: syncComboBox(static_cast<ComboBox&>(c), static_cast<QComboBox*>(w)); break;
    case ControlKind::ListBox:
    case ControlKind::FileListBox: {
      auto& lc = static_cast<ListControl&>(c);
      auto* list = static_cast<QListWidget*>(w);
      setItemsIfChanged(list, lc.items());
      if (list->currentRow() != lc.listIndex()) list->setCurrentRow(lc.listIndex());
      break;
    }
    case ControlKind::HScrollBar:
    case ControlKind::VScrollBar: {
      auto& sb = static_cast<ScrollBar&>(c);
      auto* bar = static_cast<QScrollBar*>(w);
      bar->setRange(std::min(sb.min(), sb.max()), std::max(sb.min(), sb.max()));
      bar->setInvertedAppearance(sb.min() > sb.max());
      bar->setInvertedControls(sb.min() > sb.max());
      bar->setSingleStep(sb.smallChange());
      bar->setPageStep(sb.largeChange());
      if (bar->value() != sb.value()) bar->setValue(sb.value());
      break;
    }
    case ControlKind::DirListBox: fillFolders(static_cast<QListWidget*>(w), static_cast<DirListBox&>(c)); break;
    case ControlKind::PictureBox: {
      auto& pb = static_cast<PictureBox&>(c);
      static_cast<QFrame*>(w)->setFrameStyle(pb.border() ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
      fitPicture(static_cast<QFrame*>(w), pb);
      w->update();
      break;
    }
    case ControlKind::Image:
    case ControlKind::Line:
    case ControlKind::DriveListBox: w->update(); break;
  }
}

void QtFrontEnd::syncControl(WindowView& v, Control& c, QWidget* w, Property p) {
  (void)v;
  const QSignalBlocker block(w);
  switch (p) {
    case Property::Geometry: syncGeometry(c, w); break;
    case Property::Enabled: {
      // A caption is drawn as the control it names is (a bar's name faded with its bar).
      const auto* lab = dynamic_cast<const Label*>(&c);
      w->setEnabled(lab != nullptr ? lab->drawnEnabled() : c.enabled());
      break;
    }
    case Property::Visible: w->setVisible(c.visible()); break;
    case Property::ToolTip: w->setToolTip(qs(c.shownToolTip())); break;
    case Property::Font:
      w->setFont(toQFont(c.font()));
      if (auto* lab = dynamic_cast<Label*>(&c)) fitLabel(static_cast<QLabel*>(w), *lab);
      if (c.kind() == ControlKind::ComboBox) fitOpenList(static_cast<QComboBox*>(w));
      break;
    case Property::Colors: syncColors(c, w); break;
    case Property::Caption:
    case Property::Style:
    case Property::Text:
    case Property::Value:
    case Property::List:
    case Property::ListIndex:
    case Property::Range:
    case Property::Path:
    case Property::Pattern:
    case Property::Picture:
    case Property::Surface:
      syncContent(c, w, p);
      break;
    case Property::Focus:
      if (c.hasFocus()) w->setFocus();
      break;
    case Property::Checked:
    case Property::Shortcut:
    case Property::Children: break;
  }
}

// ---------------------------------------------------------------- menus

void QtFrontEnd::buildMenuBar(WindowView& v) {
  Window& w = *v.model;
  for (QObject* o : v.menuObjects) {
    if (auto* a = qobject_cast<QAction*>(o)) a->setVisible(false);
    o->blockSignals(true);
    o->deleteLater();
  }
  v.menuObjects.clear();
  v.actions.clear();
  if (v.bar) {
    v.bar->clear();
  }
  if (w.menuBar().empty()) {
    if (v.bar) v.bar->hide();
    return;
  }
  if (!v.bar) {
    v.bar = new QMenuBar(v.top);
    static_cast<QVBoxLayout*>(v.top->layout())->setMenuBar(v.bar);
  }
  v.bar->show();
  std::function<void(QWidget*, MenuItem&)> add = [&](QWidget* into, MenuItem& m) {
    QAction* a = nullptr;
    if (m.isSeparator()) {
      a = new QAction(into);
      a->setSeparator(true);
      into->addAction(a);
    } else if (!m.items().empty()) {
      auto* menu = new QMenu(qs(m.caption()), into);
      v.menuObjects.push_back(menu);
      a = menu->menuAction();
      into->addAction(a);
      for (const auto& sub : m.items()) add(menu, *sub);
      // Opening a submenu is its Click, as the window model has it.
      MenuItem* item = &m;
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, item] {
        if (item->hasHandler()) act([item] { item->choose(); });
      });
    } else {
      a = new QAction(qs(m.caption()), into);
      MenuItem* item = &m;
      Window* win = &w;
      const std::string name = m.name();
      QObject::connect(a, &QAction::triggered, a, [this, item, win, name] {
        act([item] { item->choose(); });
        // The model keeps the check mark (a checkable action toggled itself);
        // the handler may have unloaded the window and its menus.
        if (WindowView* now = view(*win))
          if (MenuItem* again = win->findMenu(name)) syncMenu(*now, *again);
      });
      into->addAction(a);
    }
    v.menuObjects.push_back(a);
    v.actions[&m] = a;
    syncMenu(v, m);
  };
  for (const auto& top : w.menuBar()) add(v.bar, *top);
}

void QtFrontEnd::syncMenu(WindowView& v, MenuItem& m) {
  auto it = v.actions.find(&m);
  if (it == v.actions.end()) return;
  QAction* a = it->second;
  const QSignalBlocker block(a);
  if (!m.isSeparator()) {
    if (a->menu()) a->menu()->setTitle(qs(m.caption()));
    else a->setText(qs(m.caption()));
  }
  a->setCheckable(m.checked());
  a->setChecked(m.checked());
  a->setEnabled(m.enabled());
  a->setVisible(m.visible());
  if (!a->menu()) a->setShortcut(QKeySequence::fromString(qs(m.shortcut())));
}

void QtFrontEnd::menuChanged(MenuItem& m, Property p) {
  WindowView* v = view(m.window());
  if (!v) return;
  if (p == Property::Children) buildMenuBar(*v);
  else syncMenu(*v, m);
}

}  // namespace peltrix::ui::qt
