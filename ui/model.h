// The window model: windows with named controls, menus and one handler per
// control event, independent of any toolkit. A front end (headless or Qt)
// renders it; the model tells the front end of every change it makes.
//
// Event rules every window relies on:
//  - setting a control's value from code raises its handler synchronously,
//    exactly as the user's action would, and only when the value changes;
//  - setting the text of an editable combo raises only its Change handler;
//  - option buttons directly in one container form one exclusive group;
//  - handlers may re-enter (a handler that sets another control runs that
//    control's handler inside its own call);
//  - every handler run is recorded in the application's trace.
//
// Geometry is in twips (1/1440 inch; 20 twips a point, 15 a pixel at 96 dpi).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/failure.h"

namespace peltrix::ui {

class Application;
class Window;
class Container;
class FrontEnd;

// ---------------------------------------------------------------- failures

// A failing operation on a control (a value out of range, a folder that does
// not exist, focus to a hidden control). It is an ordinary program failure:
// the per-statement guard may ignore it, a caller may catch it.
class ControlError : public StatementFailure {
 public:
  using StatementFailure::StatementFailure;
};

// A control, menu or window the code names and the window does not have (a
// misspelt name, a control of another kind than the code expects, a name
// given twice): a programming error. It is a ControlError for the callers
// that catch those, but the per-statement guard lets it through.
class NoSuchControl : public ControlError {
 public:
  using ControlError::ControlError;
};

// A fault of the test or script harness rather than of the program: a message
// box nobody answered, a malformed script line, a script action on a disabled
// control. It deliberately does not derive from std::exception, so that no
// failure policy of the program ("ignore this statement", "report and go on")
// can swallow it.
class HarnessError {
 public:
  explicit HarnessError(std::string message) : message_(std::move(message)) {}
  virtual ~HarnessError() = default;
  const char* what() const noexcept { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// ---------------------------------------------------------------- look

struct Color {
  enum class Kind : std::uint8_t { Rgb, System };
  // The system colours the windows name; a front end maps them to its palette.
  enum class SystemColor : std::uint8_t {
    ButtonFace, ButtonText, WindowBackground, WindowText, TooltipBackground,
    TooltipText, InactiveBorder, Highlight, HighlightText, GrayText
  };
  Kind kind = Kind::System;
  std::uint8_t r = 0, g = 0, b = 0;
  SystemColor system = SystemColor::ButtonFace;

  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Color c; c.kind = Kind::Rgb; c.r = r; c.g = g; c.b = b; return c;
  }
  static constexpr Color sys(SystemColor s) { Color c; c.kind = Kind::System; c.system = s; return c; }
  bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color Black = Color::rgb(0, 0, 0);
inline constexpr Color White = Color::rgb(255, 255, 255);
inline constexpr Color Red = Color::rgb(255, 0, 0);
inline constexpr Color Green = Color::rgb(0, 255, 0);
inline constexpr Color Blue = Color::rgb(0, 0, 255);
inline constexpr Color Yellow = Color::rgb(255, 255, 0);
inline constexpr Color Cyan = Color::rgb(0, 255, 255);
inline constexpr Color ButtonFace = Color::sys(Color::SystemColor::ButtonFace);
inline constexpr Color ButtonText = Color::sys(Color::SystemColor::ButtonText);
inline constexpr Color WindowBackground = Color::sys(Color::SystemColor::WindowBackground);
inline constexpr Color WindowText = Color::sys(Color::SystemColor::WindowText);
inline constexpr Color TooltipBackground = Color::sys(Color::SystemColor::TooltipBackground);
inline constexpr Color InactiveBorder = Color::sys(Color::SystemColor::InactiveBorder);
}  // namespace colors

struct Font {
  std::string name = "MS Sans Serif";
  double size = 8.0;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int charset = 0;  // 0 default, 134 GB2312
  bool operator==(const Font&) const = default;
};

struct Rect {  // twips, relative to the container's client area
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

inline constexpr int kTwipsPerPoint = 20;
inline constexpr int kTwipsPerPixel = 15;  // at 96 dots per inch
// What a window's outer size adds to its client area, twips, as the windows
// were laid out: the borders left and right together; the title bar with the
// borders top and bottom, without and with a menu bar.
inline constexpr int kWindowBorderWidth = 120;
inline constexpr int kWindowTitleHeight = 450;
inline constexpr int kWindowTitleAndMenuHeight = 720;

enum class Alignment : std::uint8_t { Left, Right, Center };

// What changed, as the model tells the front end.
enum class Property : std::uint8_t {
  Caption, Text, Value, Enabled, Visible, Geometry, Colors, Font, ToolTip, List,
  ListIndex, Range, Path, Pattern, Picture, Checked, Shortcut, Focus, Style, Surface,
  Children
};

// ---------------------------------------------------------------- events

enum class Event : std::uint8_t { Click, DblClick, Change, GotFocus, LostFocus, PathChange, PatternChange };
std::string_view eventName(Event e);

using Handler = std::function<void()>;

// The sequence of handlers run, for tests: "PeltrixM.DataForm Click",
// "PeltrixM.Form Load"; depth 0 is a handler started by the user or by code
// outside any handler, depth 1 one raised inside it, and so on.
struct TraceEntry {
  std::string name;
  int depth = 0;
};

class EventTrace {
 public:
  void clear() { entries_.clear(); }
  const std::vector<TraceEntry>& entries() const { return entries_; }
  std::vector<std::string> names() const;
  void record(std::string name, int depth) { entries_.push_back({std::move(name), depth}); }

 private:
  std::vector<TraceEntry> entries_;
};

// ---------------------------------------------------------------- printed text

struct PrintedLine {
  int x = 0, y = 0;  // twips
  std::string text;
  Font font;
  Color color;
};

// A surface that takes printed text (a window, a picture box): each print
// stands at the current position, and the position moves to the start of the
// next line below it.
class Surface {
 public:
  virtual ~Surface() = default;
  void print(std::string_view text);
  void cls();
  const std::vector<PrintedLine>& printed() const { return printed_; }
  int currentX() const { return currentX_; }
  int currentY() const { return currentY_; }

 protected:
  virtual const Font& surfaceFont() const = 0;
  virtual Color surfaceForeColor() const = 0;
  virtual void surfaceChanged() = 0;
  virtual FrontEnd& surfaceFrontEnd() const = 0;
  void clearSurface() { printed_.clear(); currentX_ = currentY_ = 0; }

 private:
  std::vector<PrintedLine> printed_;
  int currentX_ = 0, currentY_ = 0;
};

// ---------------------------------------------------------------- controls

enum class ControlKind : std::uint8_t {
  Label, TextBox, CommandButton, CheckBox, OptionButton, Frame, ComboBox, ListBox,
  HScrollBar, VScrollBar, PictureBox, Image, Line, DriveListBox, DirListBox, FileListBox
};
std::string_view kindName(ControlKind k);

class Control {
 public:
  Control(Window& window, Container* parent, std::string name, ControlKind kind);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  ControlKind kind() const { return kind_; }
  Window& window() const { return window_; }
  Container& parent() const { return *parent_; }

  const Rect& geometry() const { return geometry_; }
  void setGeometry(const Rect& r);
  void move(int left, int top);
  bool enabled() const { return enabled_; }
  // Disabled with `whyNot`, the reason the analyst reads in its tip while it
  // stays so; enabled (or disabled without a reason), no reason is left.
  void setEnabled(bool e, std::string whyNot = {});
  const std::string& disabledReason() const { return disabledReason_; }
  bool visible() const { return visible_; }
  void setVisible(bool v);
  // Enabled and visible including every container up to the window: a control
  // in a disabled frame cannot be used although its own flag stays set.
  bool usable() const;
  bool shown() const;
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string t);
  // The tip shown: why the control is disabled, else its own tip.
  const std::string& shownToolTip() const { return disabledReason_.empty() ? toolTip_ : disabledReason_; }
  Color foreColor() const { return foreColor_; }
  void setForeColor(Color c);
  Color backColor() const { return backColor_; }
  void setBackColor(Color c);
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  bool hasFocus() const;
  void setFocus();
  // Whether setFocus can give it the focus: a usable, shown control of a kind
  // that takes the focus (never a label, frame, line or image).
  bool canTakeFocus() const;

  void on(Event e, Handler h);
  bool hasHandler(Event e) const { return handlers_.count(e) != 0; }

  // The value as one text (what scripts set and check): a text box's text, a
  // check box's "0"/"1"/"2", an option's "True"/"False", a list's text, a
  // scroll bar's number, a folder list's path, a label's caption.
  virtual std::string valueText() const { return {}; }

  // User actions (a front end or a script calls these; the program never does).
  // They fail with ControlError where the control takes no such action.
  virtual void userClick();
  virtual void userSet(std::string_view value);

 protected:
  void raise(Event e);
  void notify(Property p);
  FrontEnd& frontEnd() const;

 private:
  Window& window_;
  Container* parent_;
  std::string name_;
  ControlKind kind_;
  Rect geometry_;
  bool enabled_ = true;
  bool visible_ = true;
  std::string toolTip_;
  std::string disabledReason_;
  Color foreColor_ = colors::ButtonText;
  Color backColor_ = colors::ButtonFace;
  Font font_;
  std::map<Event, Handler> handlers_;
};

// Gives the control the focus when it can take it; a hidden or disabled
// control is passed over.
inline void focusIfAble(Control& c) {
  if (c.canTakeFocus()) c.setFocus();
}

// A holder of controls: the window itself, a frame, a picture box. Option
// buttons whose direct container is the same form one group.
class Container {
 public:
  virtual ~Container() = default;
  const std::vector<Control*>& children() const { return children_; }
  virtual bool containerUsable() const = 0;
  virtual bool containerShown() const = 0;

 private:
  friend class Window;
  std::vector<Control*> children_;
};

class CaptionedControl : public Control {
 public:
  using Control::Control;
  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);
  std::string valueText() const override { return caption_; }

 private:
  std::string caption_;
};

class Label : public CaptionedControl {
 public:
  Label(Window& w, Container* p, std::string name);
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool a);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a);
  bool transparent() const { return transparent_; }
  void setTransparent(bool t);  // the container shows through the label
  // The control this label is the caption of (a scroll bar's name beside
  // it), of its own window: the label is drawn disabled while that control is.
  Control* labelFor() const { return labelFor_; }
  void setLabelFor(Control& c);
  // Drawn as an enabled caption: enabled itself, and so is the control it names.
  bool drawnEnabled() const { return enabled() && (labelFor_ == nullptr || labelFor_->enabled()); }

 private:
  bool autoSize_ = false;
  Alignment alignment_ = Alignment::Left;
  bool transparent_ = false;
  Control* labelFor_ = nullptr;
};

class TextBox : public Control {
 public:
  TextBox(Window& w, Container* p, std::string name);
  const std::string& text() const { return text_; }
  // From code: raises Change when the text differs. The length limit binds
  // only typing, as in the original platform.
  void setText(std::string t);
  int maxLength() const { return maxLength_; }  // characters; 0 = no limit
  void setMaxLength(int n);
  const std::string& passwordChar() const { return passwordChar_; }
  void setPasswordChar(std::string c);
  // Several lines with wrapping: set in the window's design (the box is
  // another kind of widget on the screen); ControlError once it is loaded.
  bool multiLine() const { return multiLine_; }
  void setMultiLine(bool m);
  // Locked: the analyst cannot type into it (code still sets its text).
  bool locked() const { return locked_; }
  void setLocked(bool l);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a);
  // A hint shown greyed while the box is empty ("Optional"): never its text.
  const std::string& hint() const { return hint_; }
  void setHint(std::string h);
  std::string valueText() const override { return text_; }
  void userClick() override;
  void userSet(std::string_view value) override;  // typing: the limit applies

 private:
  std::string text_;
  std::string hint_;
  int maxLength_ = 0;
  std::string passwordChar_;
  bool multiLine_ = false;
  bool locked_ = false;
  Alignment alignment_ = Alignment::Left;
};

class CommandButton : public CaptionedControl {
 public:
  CommandButton(Window& w, Container* p, std::string name);
  // Pressing from code raises Click every time (a press is not a value).
  void press();
  bool isDefault() const { return default_; }
  void setDefault(bool d);
  bool isCancel() const { return cancel_; }
  void setCancel(bool c);  // Escape in its window presses it

 private:
  bool default_ = false;
  bool cancel_ = false;
};

enum class CheckState : std::uint8_t { Unchecked = 0, Checked = 1, Grayed = 2 };

class CheckBox : public CaptionedControl {
 public:
  CheckBox(Window& w, Container* p, std::string name);
  CheckState value() const { return value_; }
  bool checked() const { return value_ == CheckState::Checked; }
  void setValue(CheckState v);  // raises Click when the value changes
  void setChecked(bool c) { setValue(c ? CheckState::Checked : CheckState::Unchecked); }
  std::string valueText() const override;
  void userClick() override;                      // toggles
  void userSet(std::string_view value) override;  // "0", "1", "2"

 private:
  CheckState value_ = CheckState::Unchecked;
};

class OptionButton : public CaptionedControl {
 public:
  OptionButton(Window& w, Container* p, std::string name);
  bool value() const { return value_; }
  // True: clears the other options of the group (without events) and raises
  // this option's Click, unless it was chosen already. False: clears it
  // silently.
  void setValue(bool v);
  std::string valueText() const override { return value_ ? "True" : "False"; }
  void userClick() override;
  void userSet(std::string_view value) override;

 private:
  bool value_ = false;
};

class Frame : public CaptionedControl, public Container {
 public:
  Frame(Window& w, Container* p, std::string name);
  bool border() const { return border_; }
  void setBorder(bool b);
  bool containerUsable() const override { return usable(); }
  bool containerShown() const override { return shown(); }

 private:
  bool border_ = true;
};

// The entries of a combo or list box, 0-based, and the selected index (-1 none).
class ListControl : public Control {
 public:
  using Control::Control;
  int listCount() const { return static_cast<int>(items_.size()); }
  const std::string& list(int i) const;
  const std::vector<std::string>& items() const { return items_; }
  int listIndex() const { return listIndex_; }
  // From code: raises Click when the index changes; -1 clears the selection.
  void setListIndex(int i);
  void addItem(std::string item, int index = -1);
  void removeItem(int index);
  void clear();
  // The user picks entry i: raises Click even when it was selected already.
  void pick(int i);
  int findItem(std::string_view text) const;  // exact, -1 when absent

 protected:
  virtual void selectionChanged() {}
  void setItems(std::vector<std::string> items);  // replaces all, index -1, no event
  std::vector<std::string> items_;
  int listIndex_ = -1;
};

enum class ComboStyle : std::uint8_t { DropDownCombo, SimpleCombo, DropDownList };

class ComboBox : public ListControl {
 public:
  ComboBox(Window& w, Container* p, std::string name);
  ComboStyle style() const { return style_; }
  void setStyle(ComboStyle s);
  bool editable() const { return style_ != ComboStyle::DropDownList; }
  const std::string& text() const { return text_; }
  // Editable: raises only Change (when the text differs); the selection stays
  // only while the text is the selected entry's. List-only: selects the entry
  // of that text (Click); a text outside the list fails.
  void setText(std::string t);
  // Whether setText takes the text: any text when editable, else an entry of the list.
  bool takesText(std::string_view t) const;
  // A hint shown greyed while an editable combo's text is empty: never its text.
  const std::string& hint() const { return hint_; }
  void setHint(std::string h);
  std::string valueText() const override { return text_; }
  void userClick() override;
  void userSet(std::string_view value) override;  // typing (editable) or a pick by text

 protected:
  void selectionChanged() override;

 private:
  ComboStyle style_ = ComboStyle::DropDownCombo;
  std::string text_;
  std::string hint_;
};

class ListBox : public ListControl {
 public:
  ListBox(Window& w, Container* p, std::string name);
  std::string text() const { return listIndex_ >= 0 ? items_[listIndex_] : std::string(); }
  std::string valueText() const override { return text(); }
  void userClick() override;
  void userSet(std::string_view value) override;  // pick by text
};

class ScrollBar : public Control {
 public:
  ScrollBar(Window& w, Container* p, std::string name, bool vertical);
  bool vertical() const { return kind() == ControlKind::VScrollBar; }
  int value() const { return value_; }
  int min() const { return min_; }
  int max() const { return max_; }
  int smallChange() const { return smallChange_; }
  int largeChange() const { return largeChange_; }
  // Each raises Change when the value changes (a new range moves the value
  // into it). A value outside the range, or a bound outside -32768..32767,
  // fails with "Invalid property value".
  void setValue(int v);
  void setMax(int v);
  void setRange(int lo, int hi);
  void setLargeChange(int v);
  std::string valueText() const override { return std::to_string(value_); }
  void userClick() override;
  void userSet(std::string_view value) override;

 private:
  void clampValue();
  int value_ = 0, min_ = 0, max_ = 32767, smallChange_ = 1, largeChange_ = 1;
};

class PictureBox : public Control, public Container, public Surface {
 public:
  PictureBox(Window& w, Container* p, std::string name);
  const std::string& picture() const { return picture_; }
  void setPicture(std::string path);
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool a);
  bool border() const { return border_; }
  void setBorder(bool b);
  bool containerUsable() const override { return usable(); }
  bool containerShown() const override { return shown(); }

 protected:
  const Font& surfaceFont() const override { return font(); }
  Color surfaceForeColor() const override { return foreColor(); }
  void surfaceChanged() override { notify(Property::Surface); }
  FrontEnd& surfaceFrontEnd() const override { return frontEnd(); }

 private:
  std::string picture_;
  bool autoSize_ = false;
  bool border_ = true;
};

class Image : public Control {
 public:
  Image(Window& w, Container* p, std::string name);
  const std::string& picture() const { return picture_; }
  void setPicture(std::string path);
  bool stretch() const { return stretch_; }
  void setStretch(bool s);  // the picture fills the control

 private:
  std::string picture_;
  bool stretch_ = false;
};

enum class LineStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

class Line : public Control {
 public:
  Line(Window& w, Container* p, std::string name);
  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }
  void setEnds(int x1, int y1, int x2, int y2);
  Color borderColor() const { return foreColor(); }
  void setBorderColor(Color c) { setForeColor(c); }
  int borderWidth() const { return borderWidth_; }
  void setBorderWidth(int w);
  LineStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(LineStyle s);
  void userClick() override;

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int borderWidth_ = 1;
  LineStyle borderStyle_ = LineStyle::Solid;
};

// The drive list of a Linux system holds one entry, the root "/": setting any
// absolute path selects its root, so it never changes and never raises Change.
class DriveListBox : public Control {
 public:
  DriveListBox(Window& w, Container* p, std::string name);
  const std::string& drive() const { return drive_; }
  void setDrive(std::string_view pathOrDrive);  // fails for an empty or relative text
  std::vector<std::string> drives() const { return {"/"}; }
  std::string valueText() const override { return drive_; }
  void userSet(std::string_view value) override;

 private:
  std::string drive_ = "/";
};

// A folder list: its path is an existing folder (the program's current folder
// at creation); setting a folder that does not exist fails ("Path not found").
class DirListBox : public Control {
 public:
  DirListBox(Window& w, Container* p, std::string name);
  const std::string& path() const { return path_; }
  void setPath(std::string_view folder);  // raises Change when the folder changes
  std::vector<std::string> subfolders() const;
  std::string valueText() const override { return path_; }
  void userSet(std::string_view value) override;

 private:
  std::string path_;
};

// A file list: the files of one folder that match a pattern such as
// "*.xls; *.txt" (letter case ignored; a three-letter extension also matches
// longer extensions that begin with it, as the original platform's short file
// names made "*.xls" list book.xlsx too). Hidden (dot) files are not listed,
// nor those a filter set refuses.
class FileListBox : public ListControl {
 public:
  using Filter = std::function<bool(const std::filesystem::path& file)>;
  // Why the filter does not take a file, in words that follow "it " ("" where it gives none).
  using Refusal = std::function<std::string(const std::filesystem::path& file)>;
  FileListBox(Window& w, Container* p, std::string name);
  const std::string& path() const { return path_; }
  void setPath(std::string_view folder);  // PathChange when it changes; fails when missing
  const std::string& pattern() const { return pattern_; }
  void setPattern(std::string p);  // PatternChange when it changes
  // Of the files the pattern matches, only those `f` takes are listed (none
  // set: all); the list is read again. `why` says why it does not take one.
  void setFilter(Filter f, Refusal why = {});
  // Why the list shows no file `fileName` that stands in its folder and that its
  // pattern matches: the filter's words ("" where it shows it, or no such file stands there).
  std::string whyNotListed(std::string_view fileName) const;
  void refresh();
  std::string fileName() const { return listIndex_ >= 0 ? items_[listIndex_] : std::string(); }
  std::string valueText() const override { return fileName(); }
  void userClick() override;
  void userSet(std::string_view value) override;  // pick by file name

  static bool patternMatches(std::string_view pattern, std::string_view fileName);

 private:
  std::string path_;
  std::string pattern_ = "*.*";
  Filter filter_;
  Refusal why_;
};

// ---------------------------------------------------------------- menus

class MenuItem {
 public:
  MenuItem(Window& w, MenuItem* parent, std::string name, std::string caption);
  const std::string& name() const { return name_; }
  Window& window() const { return window_; }
  MenuItem* parent() const { return parent_; }
  const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
  MenuItem& add(std::string name, std::string caption);

  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);
  bool checked() const { return checked_; }
  void setChecked(bool c);  // a mark only: raises nothing
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool visible() const { return visible_; }
  void setVisible(bool v);
  const std::string& shortcut() const { return shortcut_; }  // "Ctrl+R"
  void setShortcut(std::string s);
  bool isSeparator() const { return caption_ == "-"; }

  void on(Handler h) { handler_ = std::move(h); }
  bool hasHandler() const { return static_cast<bool>(handler_); }
  // Raises Click from code (the item need not be reachable).
  void click();
  // The user chooses the item: it and every menu above it must be visible and
  // enabled, else ControlError.
  void choose();
  bool reachable() const;

 private:
  void notify(Property p);
  Window& window_;
  MenuItem* parent_;
  std::string name_;
  std::string caption_;
  bool checked_ = false, enabled_ = true, visible_ = true;
  std::string shortcut_;
  std::vector<std::unique_ptr<MenuItem>> items_;
  Handler handler_;
};

// ---------------------------------------------------------------- windows

enum class BorderStyle : std::uint8_t { None, FixedSingle, Sizable, FixedDialog, FixedToolWindow, SizableToolWindow };
enum class StartPosition : std::uint8_t { Manual, CenterOwner, CenterScreen, WindowsDefault };
enum class Modality : std::uint8_t { Modeless, Modal };

// A window class: `design` creates its controls and menus and attaches their
// handlers (design-time values raise nothing); Form Load runs after it. An
// unloaded window is designed afresh at its next load, so every control comes
// back with its design values. Touching a control of an unloaded window loads
// it, as the original platform did.
class Window : public Container, public Surface {
 public:
  explicit Window(std::string name, Application& app);
  explicit Window(std::string name);  // in the current application
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& name() const { return name_; }
  Application& application() const { return app_; }

  // Design and lifecycle handlers (kept across loads).
  void setDesign(std::function<void(Window&)> d) { design_ = std::move(d); }
  void onLoad(Handler h) { onLoad_ = std::move(h); }
  void onUnload(std::function<void(bool& cancel)> h) { onUnload_ = std::move(h); }

  bool loaded() const { return loaded_; }
  bool visible() const { return visible_; }
  bool modal() const { return modal_; }
  bool designing() const { return designing_; }
  void load();
  // Loads if needed and shows. Modal: returns when the window is hidden or
  // unloaded (the front end runs the nested loop).
  void show(Modality m = Modality::Modeless);
  void hide();
  // Runs Form Unload (which may cancel); false when cancelled. Closing with
  // the close box is the same call.
  bool unload();

  // Window properties.
  const std::string& caption();
  void setCaption(std::string c);
  const Rect& geometry() const { return geometry_; }  // outer size, twips
  void setGeometry(const Rect& r);
  BorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(BorderStyle b);
  bool minButton() const { return minButton_; }
  bool maxButton() const { return maxButton_; }
  void setButtons(bool min, bool max);
  StartPosition startPosition() const { return startPosition_; }
  void setStartPosition(StartPosition p);
  const Font& font() const { return font_; }
  void setFont(const Font& f);
  Color backColor() const { return backColor_; }
  void setBackColor(Color c);
  Color foreColor() const { return foreColor_; }
  void setForeColor(Color c);
  const std::string& icon() const { return icon_; }
  void setIcon(std::string path);
  const std::string& picture() const { return picture_; }
  void setPicture(std::string path);

  // Controls and menus (design time; names are unique in the window).
  template <class T>
  T& add(std::string name, Container* parent = nullptr, Rect geometry = {}) {
    auto c = std::make_unique<T>(*this, parent ? parent : this, name);
    T& ref = *c;
    adopt(std::move(c), geometry);
    return ref;
  }
  Line& addLine(std::string name, int x1, int y1, int x2, int y2, Container* parent = nullptr);
  ScrollBar& addScrollBar(std::string name, bool vertical, Container* parent = nullptr, Rect geometry = {});
  MenuItem& addMenu(std::string name, std::string caption);  // a menu-bar entry
  const std::vector<std::unique_ptr<MenuItem>>& menuBar() const { return menuBar_; }

  Control& control(std::string_view name);  // loads; NoSuchControl when absent
  Control* findControl(std::string_view name);  // no load; nullptr when absent
  template <class T>
  T& get(std::string_view name) {
    Control& c = control(name);
    if (T* t = dynamic_cast<T*>(&c)) return *t;
    throw NoSuchControl("control " + name_ + "." + std::string(name) + " is a " +
                       std::string(kindName(c.kind())));
  }
  MenuItem& menu(std::string_view name);  // loads; NoSuchControl when absent
  MenuItem* findMenu(std::string_view name);
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  Control* focused() const { return focused_; }

  bool containerUsable() const override { return true; }
  bool containerShown() const override { return true; }

 protected:
  const Font& surfaceFont() const override { return font_; }
  Color surfaceForeColor() const override { return foreColor_; }
  void surfaceChanged() override;
  FrontEnd& surfaceFrontEnd() const override;

 private:
  friend class Control;
  friend class MenuItem;
  void adopt(std::unique_ptr<Control> c, Rect geometry);
  void registerMenu(MenuItem& m);
  void notify(Property p);
  void discardContent();

  Application& app_;
  std::string name_;
  std::function<void(Window&)> design_;
  Handler onLoad_;
  std::function<void(bool&)> onUnload_;
  bool loaded_ = false, visible_ = false, modal_ = false, designing_ = false;
  std::string caption_;
  Rect geometry_;
  BorderStyle borderStyle_ = BorderStyle::Sizable;
  bool minButton_ = true, maxButton_ = true;
  StartPosition startPosition_ = StartPosition::WindowsDefault;
  Font font_;
  Color backColor_ = colors::ButtonFace;
  Color foreColor_ = colors::ButtonText;
  std::string icon_, picture_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<std::string, Control*, std::less<>> byName_;
  std::vector<std::unique_ptr<MenuItem>> menuBar_;
  std::map<std::string, MenuItem*, std::less<>> menusByName_;
  Control* focused_ = nullptr;
};

}  // namespace peltrix::ui
